// Start-up and the frame of the list: the block, the rights, the labels and the System
// Defaults record shared by the process, and `clear` and `quit`.
#include <mutex>

#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "list.h"
#include "platform/win/heap.h"

namespace {

// ob_ini prepares a work space for the list, ob_clear empties the list and ob_quit ends the
// screen. Each work space keeps its own ordbatch_block in lib_data, while the label numbers and
// the System Defaults module sit in one process_state guarded by its lock. ob_ini copies the
// labels and the default accounts into the block, and the later calls work from there. The labels
// stay for the life of the process; the defaults are freed by ob_quit and read again by the next
// ob_ini that gets past the rights test.
constexpr uint32_t rights_class = 4;
constexpr uint32_t rights_item = 28;
constexpr uint32_t access_orders = 0x200000;
constexpr uint32_t right_start = 0x2;
constexpr uint32_t right_hold = 0x8000;

// Label numbers and the System Defaults record belong to the process: every work space of the
// screen shares them.
struct process_state {
  std::mutex lock;
  bool labels_read = false;
  uint16_t pmt[ob_label_count] = {};
  // Owned here: null until ob_ini reads it, and null again once ob_quit has freed it.
  memory_module *defaults = nullptr;
};
process_state &shared() {
  static process_state s;
  return s;
}

// An account and its center lie in neighbouring elements of field 1: first = 51 takes the account
// from 51 and the center from 52. Without a record both stay zero.
RelGL defaults_account(memory_module *d, int16_t first) {
  RelGL gl{};
  if (d) {
    gl.gl_account = fld_dint(d, 1, first);
    gl.center1 = fld_dint(d, 1, static_cast<int16_t>(first + 1));
  }
  return gl;
}

// System Defaults field 2 element 42, the system's costing choice, as the inventory
// adjustments' flags: the invoices made here cost their stock as the sales invoice's do.
uint16_t costing_flags_of(const char *text) {
  switch (str_to_int(text)) {
    case 2:
      return 0x2;  // newest stock first
    case 3:
      return 0x40;  // average cost
    case 4:
      return 0x80;  // at the item's cost
    case 5:
      return 0x20;  // keep the item's cost
    default:
      // Any other choice, and a company without System Defaults, takes the oldest stock first.
      return 1;
  }
}

void read_defaults(ordbatch_block *b, memory_module *d) {
  acc_defaults_loaded(d);
  b->tax_account = defaults_account(d, 51);
  b->receivable_account = defaults_account(d, 7);
  b->cash_account = defaults_account(d, 1);
  b->settled_account = defaults_account(d, 81);
  b->sales_account = defaults_account(d, 13);
  b->cost_account = defaults_account(d, 11);
  b->inventory_account = defaults_account(d, 9);
  // This order fixes the index in account_text: 0 is the tax account, 4 the sales account. The
  // cost and inventory accounts get no text.
  const RelGL *shown[5] = {&b->tax_account, &b->receivable_account, &b->cash_account,
                           &b->settled_account, &b->sales_account};
  for (int i = 0; i < 5; ++i) dspaccount(shown[i], b->account_text[i], 40);
  str_copy(fld_text(d, 2, 11), b->default_tax_rate, 9);
  str_copy(fld_text(d, 2, 12), b->default_price_level, 1);
  b->costing_flags = costing_flags_of(d ? fld_text(d, 2, 42) : "");
}

void put_next_number(PWS *w, ordbatch_block *b) {
  char next[40] = {};
  smod_next_number(static_cast<int16_t>(w->db_number), "si", "si", 0, globals_block()->station_id,
                   next, sizeof next - 1);
  // When no number comes back the prompt keeps what it holds.
  if (next[0]) ob_put(b->pmt[ob_SI], next);
}

// The work date, or today in a company opened without one: an empty date limit would list no
// order at all.
void work_date_text(ordbatch_block *b) {
  str_from_date8(acc_today(nullptr), b->work_date, sizeof b->work_date - 1);
}

}  // namespace

// Null without a work space and also before ob_ini has made the block, so callers need only the
// one test.
ordbatch_block *ob_block(PWS *w) {
  return w ? static_cast<ordbatch_block *>(w->lib_data[lib_slot::ordbatch]) : nullptr;
}

memory_module *ob_defaults() {
  std::lock_guard<std::mutex> g(shared().lock);
  return shared().defaults;
}

// Label number 0 stands for no prompt and the write is skipped, which lets callers pass labels
// untested. Null text empties the prompt.
void ob_put(uint16_t p, const char *text) {
  if (p) fld_put(nullptr, static_cast<int16_t>(p), 1, text ? text : "");
}

void ob_ini() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->prog_name = "ORDBATCH";
  ordbatch_block *b = ob_block(w);
  if (!b) {
    b = static_cast<ordbatch_block *>(win_heap_alloc(w->priv_heap, sizeof(ordbatch_block), 1));
    if (!b) return;
    *b = ordbatch_block{};
    w->lib_data[lib_slot::ordbatch] = b;
    msg_version("12.2(F)", "ORDBATCH");
  }
  const char *screen = get_screen_name(0);
  // Under any other screen only the block is made; rights, labels and defaults are left alone.
  if (!screen || str_compare_nocase(screen, "ORDBATCH") != 0) return;
  // Both the access and the start right are needed. A refusal marks the screen to end before any
  // shared state is read.
  if (!up_has_access(access_orders) || !up_has_right(rights_class, rights_item, right_start)) {
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;
    return;
  }
  w->pws_flags1 |= pws1_quiet;
  // This right is optional: without it the list still opens, with the hold request left unset.
  if (up_has_right(rights_class, rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  w->pws_flags1 &= ~pws1_quiet;

  memory_module *defaults;
  {
    process_state &s = shared();
    std::lock_guard<std::mutex> g(s.lock);
    // The first work space looks the labels up; later ones just copy the numbers below.
    if (!s.labels_read) {
      w->pws_flags6 |= pws6_quiet_labels;
      for (int i = 0; i < ob_label_count; ++i) s.pmt[i] = pmtlbl(ob_labels[i]);
      w->pws_flags6 &= ~pws6_quiet_labels;
      s.labels_read = true;
    }
    for (int i = 0; i < ob_label_count; ++i) b->pmt[i] = s.pmt[i];
    if (!s.defaults) s.defaults = rcone(static_cast<int16_t>(w->db_number), 10);
    defaults = s.defaults;
  }
  read_defaults(b, defaults);
  if (b->pmt[ob_bang])
    str_copy(fld_text(nullptr, static_cast<int16_t>(b->pmt[ob_bang]), 1), b->bang_text,
             sizeof b->bang_text - 1);

  // Needs the labels copied above, since the number goes to the prompt in pmt[ob_SI].
  put_next_number(w, b);
  w->date_prompt = static_cast<int16_t>(b->pmt[ob_DA]);
  b->grand_total = 0;
  b->customer_restriction = 0;
  b->item_restriction = 0;
  work_date_text(b);
  ob_put(b->pmt[ob_ED], b->work_date);
  ob_put(b->pmt[ob_DI], b->work_date);
  ob_put(b->pmt[ob_date], b->work_date);
  ob_put(b->pmt[ob_time], acc_time_text());
  b->row_count = 0;
  b->current_row = 0;
  b->return_prompt = 0;
  for (uint8_t &k : b->index_key) k = 0;
  if (globals_block()->system_flags & gb_sys_open_transact) trn_open_screen(w->db_number);
}

void ob_clear() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b) return;
  // Both texts are copied into strings because rcclr wipes the screen's fields before they are put
  // back.
  std::string bang =
      b->pmt[ob_bang] ? fld_text(nullptr, static_cast<int16_t>(b->pmt[ob_bang]), 1) : "";
  std::string invoice_date =
      b->pmt[ob_DI] ? fld_text(nullptr, static_cast<int16_t>(b->pmt[ob_DI]), 1) : "";
  rcclr(nullptr);
  ob_put(b->pmt[ob_bang], bang.c_str());
  work_date_text(b);
  ob_put(b->pmt[ob_ED], b->work_date);
  // The user's invoice date survives a clear, whereas the ED limit returns to the work date.
  ob_put(b->pmt[ob_DI], invoice_date.c_str());
  put_next_number(w, b);
  b->grand_total = 0;
  b->customer_restriction = 0;
  b->item_restriction = 0;
  b->current_row = 0;
  b->row_count = 0;
  b->return_prompt = 0;
  for (uint8_t &k : b->index_key) k = 0;
  w->pws_flags1 |= pws1_stay;
  if (b->pmt[ob_ED]) {
    w->cur_prompt = b->pmt[ob_ED];
    w->cur_line = 1;
  }
}

void ob_quit() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b) return;
  if (b->row_count > 0) {
    const std::string question = std::string("There are item lines!") + '\xFE' + "Quit anyway";
    // Declining leaves before anything is freed or ended, so the rows and the defaults stay
    // usable.
    if (!msg_ask(msg_ask_no, question.c_str(), 10, 30)) {
      w->pws_flags1 |= pws1_stay;
      if (b->pmt[ob_LD] && w->cur_prompt == b->pmt[ob_LD]) ob_highlight_list_line(w, b);
      globals_block()->run_state = 0;
      return;
    }
  }
  {
    process_state &s = shared();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.defaults) sb_free_module(s.defaults);
    // Nulled under the same lock, so that ob_defaults cannot hand out the freed module and the
    // next ob_ini reads the record afresh.
    s.defaults = nullptr;
  }
  WarnPWSLockSet();
  w->pws_flags1 |= pws1_end_screen;
  b->serial_warned = 0;
  if (char *pending = trn_pending_text()) pending[0] = 0;
}
