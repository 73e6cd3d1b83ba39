// What the order and quotation programs offer beyond their prompts: the match handlers of the
// search, the first change that opens a shown document for change, the weight screen, the
// unit-price texts of two-decimal mode, and the order totals for outside callers.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "platform/rt/workspace/workspace.h"
#include "programs/common/doc_weights.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "sales.h"
#include "screen/drive/drive.h"

namespace {

memory_module *const running_screen = nullptr;

constexpr uint16_t key_f2 = 312, key_f4 = 314;  // leave a prompt without changing it
constexpr uint16_t open_ship_order = 3, open_ship_quote = 4;
constexpr uint16_t screen_by_name = 0x01, screen_load_only = 0x20;
constexpr int32_t text_max = 9999;  // a prompt's whole text kept over the reload

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string element_text(const char *t) {
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return t ? std::string(t, n) : std::string();
}

// The match handlers

// The next document of the number index after key that the program's match routine takes:
// the records of the other program (by the key's flag byte) and those limit salesman view
// hides are passed over. The caller owns the record returned.
memory_module *next_match(const sales_profile &P, PWS *w, sales_block *b, uint16_t database,
                          uint16_t restart) {
  const bool quote = sales_is_quote(P);
  if (restart) {
    std::memset(b->search_key, 0, sizeof b->search_key);
    reset_ctrlc();
  }
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t file = ord_file(db);
  module_ptr h(ord_open_index(db, ord_ix_number));
  if (!h || !file) return nullptr;
  uint8_t *key = reinterpret_cast<uint8_t *>(b->search_key);
  for (;;) {
    const int64_t dma = ixstep(db, h.get(), key, 1);
    b->doc_dma = dma;
    if (!dma || ctrlc()) return nullptr;
    if (((key[ord_number_width] & ord_flag_quote) != 0) != quote) continue;
    if (b->doc_rec) sb_free_module(b->doc_rec);
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), file);
    if (!b->doc_rec) continue;
    if (sales_may_view(w, db, b->doc_rec, b->lsv != 0) && sales_match(P, w, database, 0)) {
      memory_module *r = b->doc_rec;
      b->doc_rec = nullptr;  // the caller's now
      return r;
    }
    sb_free_module(b->doc_rec);
    b->doc_rec = nullptr;
  }
}

// The first change

// A 64-bit value of a prompt kept over the reload.
struct kept_link {
  uint16_t prompt;
  int16_t line;
  int64_t value;
};
constexpr int kept_max = 4;

kept_link keep(uint16_t prompt, int16_t line) {
  return {prompt, line, fld_dint(running_screen, static_cast<int16_t>(prompt), line)};
}

int16_t current_line(const PWS *w) {
  return static_cast<int16_t>(w->cur_line.load() ? w->cur_line.load() : 1);
}

// The links after the account and item prompts that the user's choice left there: the
// receivable account's second link, a line account's next four (the order's), a line item's
// serial.
int kept_links(const sales_profile &P, PWS *w, sales_block *b, kept_link *out) {
  const uint16_t p = w->cur_prompt;
  int n = 0;
  if (!p) return 0;
  if (sales_is_quote(P)) {
    if (p != sales_prompt(b, P, sl_IN)) return 0;
    out[0] = keep(static_cast<uint16_t>(p + 1), current_line(w));
    return 1;
  }
  if (p == sales_prompt(b, P, sl_TA)) {
    out[n++] = keep(static_cast<uint16_t>(p + 1), 0);
  } else if (p == sales_prompt(b, P, sl_IN)) {
    out[n++] = keep(static_cast<uint16_t>(p + 1), current_line(w));
  } else if (p == sales_prompt(b, P, sl_AC)) {
    for (uint16_t k = 1; k <= kept_max; ++k)
      out[n++] = keep(static_cast<uint16_t>(p + k), current_line(w));
  }
  return n;
}

// Opens the document shown for change on the first change of a value: the loader (show) runs
// with the edit-mode word set, so it checks the right and takes the record lock; what the user
// typed into the current prompt is put back. When the loader refused (no right, or the record
// is locked elsewhere) the document is shown again as filed and the change is dropped.
void open_for_change(const sales_profile &P, PWS *w, sales_block *b) {
  const uint16_t p = w->cur_prompt;
  const int16_t line = current_line(w);
  std::string text;
  int64_t link = 0;
  if (p) {
    const char *t = fld_text(running_screen, static_cast<int16_t>(p), 0);
    text.assign(t, std::min<size_t>(std::strlen(t), text_max));
    link = fld_dint(running_screen, static_cast<int16_t>(p), line);
  }
  kept_link kept[kept_max];
  const int kept_count = kept_links(P, w, b, kept);
  b->edit_mode = 1;
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  sales_show_document(P, w, b, w->db_number);
  w->cur_prompt = p;
  w->cur_line = static_cast<uint16_t>(line);
  if (p) {
    fld_put_copy(running_screen, static_cast<int16_t>(p), 0, text.c_str());
    fld_put_dint(running_screen, static_cast<int16_t>(p), line, low_word(link), high_word(link));
    for (int i = 0; i < kept_count; ++i)
      fld_put_dint(running_screen, static_cast<int16_t>(kept[i].prompt), kept[i].line,
                   low_word(kept[i].value), high_word(kept[i].value));
  }
  if (!b->edit_mode) sales_show_document(P, w, b, w->db_number);
}

bool key_leaves_unchanged(const PWS *w) {
  const uint16_t key = w->pmt_ctl.end_key;
  return key >= key_f2 && key <= key_f4;
}

// Unit prices

bool two_decimal_text(const char *text) {
  so_block *b = so_current();
  const unsigned char c = text ? static_cast<unsigned char>(text[0]) : 0;
  return b && b->up_decimals == 2 && c >= 1 && c <= 127;
}

// The order total

std::atomic<uint32_t> total_wait{0};  // ms per handler; 0: the drive's default

// What get_so_total must leave of the caller as it found it: a child work space and the
// handlers run in it write into their parent (hand-over address, launch prompt) and into the
// global block (caption).
struct caller_state {
  PWS *w;
  uint32_t hidden, done;
  PWS *child;
  int64_t handoff;
  uint16_t launch_prompt, launch_line;
  char caption[sizeof global_block::caption];

  explicit caller_state(PWS *caller) : w(caller) {
    hidden = w->pws_flags12 & pws12_load_only;
    done = w->pws_flags14 & pws14_handler_done;
    {
      pws_links_guard links;
      child = w->child_pws;
    }
    handoff = w->handoff_dma;
    launch_prompt = w->launch_prompt;
    launch_line = w->launch_line;
    std::memcpy(caption, globals_block()->caption, sizeof caption);
  }
  void restore() {
    w->pws_flags12 = (w->pws_flags12 & ~pws12_load_only) | hidden;
    w->pws_flags14 = (w->pws_flags14 & ~pws14_handler_done) | done;
    {
      pws_links_guard links;
      w->child_pws = child;
    }
    w->handoff_dma = handoff;
    w->launch_prompt = launch_prompt;
    w->launch_line = launch_line;
    std::memcpy(globals_block()->caption, caption, sizeof caption);
    PutPWS(w);
  }
};

// The hidden order screen: a child work space of the caller with "SO" loaded and not run, its
// data record and prompt records made as a running screen has them. Null when it could not be
// made; the calling thread has the caller as its work space again either way.
PWS *hidden_order_screen(PWS *caller, uint16_t database) {
  PWS *child = CreatePWS(caller);
  if (!child) {
    PutPWS(caller);
    return nullptr;
  }
  pws_use(child, +1);  // kept from the reaper until it is destroyed here
  child->db_number = database;
  // Loading only, not running: neither the child nor its parent may carry the hidden mark
  // while the screen is found, or it would run.
  caller->pws_flags12 &= ~pws12_load_only;
  screen(screen_by_name | screen_load_only, 1, 0, "SO");
  PutPWS(child);
  if (child->screen_rec) {
    child->screen_data = rctmp();
    nullscreenarrays(child->screen_rec);
    std::snprintf(child->screen_name, sizeof child->screen_name, "%s", "SO");
    child->pws_flags12 |= pws12_load_only;  // hidden: nothing painted, no cards, no questions
  }
  PutPWS(caller);
  if (!child->screen_rec || !child->screen_data || !child->maxprompt) {
    pws_use(child, -1);
    if (child->screen_data) sb_free_module(child->screen_data);
    if (child->screen_rec) sb_free_module(child->screen_rec);
    child->screen_data = child->screen_rec = nullptr;
    DestroyPWS(child, nullptr);
    return nullptr;
  }
  return child;
}

void end_hidden_screen(PWS *child) {
  if (child->screen_data) sb_free_module(child->screen_data);
  if (child->screen_rec) sb_free_module(child->screen_rec);
  child->screen_data = child->screen_rec = nullptr;
  pws_use(child, -1);
  DestroyPWS(child, nullptr);
}

// Runs handler by name in the held child and waits (bounded) for its handler-done flag.
bool run_step(scr_drive *d, const char *handler, const char *input) {
  d->target->pws_flags14 &= ~pws14_handler_done;
  if (scr_drive_call(d, "ORDERING", handler, input, nullptr) != drive_ok) return false;
  return scr_drive_wait_flag(d, 14, pws14_handler_done, 1) == drive_ok;
}

int64_t line_1(PWS *child, uint16_t p) {
  return p ? sb_text_to_int64(fld_text(child->screen_data, static_cast<int16_t>(p), 1)) : 0;
}

// The open quantities become the quantities the totals are worked from, every line its own.
void open_quantities(PWS *child, const so_block *b) {
  if (!b->pmt[so_QO] || !b->pmt[so_ND]) return;
  const std::string open(fld_text(child->screen_data, static_cast<int16_t>(b->pmt[so_ND]), 0));
  fld_put_copy(child->screen_data, static_cast<int16_t>(b->pmt[so_QO]), 0, open.c_str());
}

}  // namespace

memory_module *sales_mmd(const sales_profile &P, int32_t database, uint16_t restart) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b) return nullptr;
  return next_match(P, w, b, database < 0 ? w->db_number : static_cast<uint16_t>(database),
                    restart);
}

int16_t sales_did_it_change(const sales_profile &P) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  sales_block *b = sales_block_of(w, P);
  if (b && !key_leaves_unchanged(w)) {
    if (sales_has(P, sales_feature_changed_word)) b->changed = 1;
    if (b->doc_rec && !b->edit_mode) open_for_change(P, w, b);
  }
  // The order total waits for this after running it by name.
  if (sales_has(P, sales_feature_handler_done)) w->pws_flags14 |= pws14_handler_done;
  return 0;
}

// The weight screen learns by the open argument which program opened it; it is set whether or
// not the screen can be opened.
int16_t sales_launch_ship(const sales_profile &P) {
  globals_block()->open_arg = sales_is_quote(P) ? open_ship_quote : open_ship_order;
  doc_weights_hand_over(doc_weights_of_screen("SO"));
  screen(screen_by_name, 1, 0, "INVOICEWEIGHT");
  return 0;
}

char *so_getup(char *text, int32_t max) {
  // A text that would not fit stays as it was (str_to_scaled writes nothing then).
  if (two_decimal_text(text)) str_to_scaled(text, 2, max);
  return text;
}

char *so_putup(char *text, int32_t max) {
  if (!two_decimal_text(text)) return text;
  const int64_t v = sales_money(money_rescale(sb_text_to_int64(text), 4, 2));
  char out[32];
  if (sb_int64_to_text(low_word(v), high_word(v), out, sizeof out - 1)[0] &&
      static_cast<int32_t>(std::strlen(out)) <= max)
    std::memcpy(text, out, std::strlen(out) + 1);
  return text;
}

void so_total_price(uint16_t database, uint32_t dma_lo, int32_t dma_hi, int64_t *total) {
  if (!total) return;
  *total = 0;
  const int16_t db = static_cast<int16_t>(database);
  const uint16_t file = ord_file(db);
  module_ptr r(file ? rcredf(db, dma_lo, static_cast<uint32_t>(dma_hi), file) : nullptr);
  if (!r) return;
  // The rate of the calling work space's order block (none: no tax), in millionths, rounded
  // once, as the order's own totals take it.
  so_block *b = so_current();
  const double rate = b ? b->tax_rate_doc : 0.0;
  const int64_t rate6 = static_cast<int64_t>(std::llround(rate * 1000000.0));
  // As on the screen, a line without a price adds nothing and the lines after it still count:
  // a blank line between groups of lines does not end the order.
  const int32_t last =
      std::min<int32_t>(fld_text_count(r.get(), ord_fld_unit_price), ord_max_lines);
  for (int16_t i = 1; i <= last; ++i) {
    const std::string price = element_text(fld_text(r.get(), ord_fld_unit_price, i));
    if (price.empty()) continue;
    char quantity[24];
    str_copy(fld_text(r.get(), ord_fld_quantity, i), quantity, 19);
    str_to_scaled(quantity, 4, 19);
    int64_t amount = sales_money(
        money_mul_div(sb_text_to_int64(quantity), sb_text_to_int64(price.c_str()), money_one));
    if (fld_text(r.get(), ord_fld_tax, i)[0] != 'N')
      amount = sales_money(money_add(amount, sales_money(money_apply_rate(amount, rate6, 6))));
    *total += amount;
  }
}

void so_set_total_wait(uint32_t ms) {
  total_wait.store(ms);
}

int32_t get_so_total(uint32_t dma_lo, int32_t dma_hi, int64_t result[3]) {
  if (result) result[0] = result[1] = result[2] = 0;
  PWS *w = pws_preamble();
  if (!w || !result) return 0;
  // A caller's thread without a screen of its own reads the current database, as a screen
  // opened from it would.
  const uint16_t database = w->db_number ? w->db_number : globals_block()->current_db;
  const int16_t db = static_cast<int16_t>(database);
  const int64_t dma = static_cast<int64_t>((uint64_t(uint32_t(dma_hi)) << 32) | dma_lo);
  // Only an order: a quotation's number could name an order too.
  if (ord_record_kind(db, dma) != ord_kind_order) return 0;
  std::string number;
  {
    module_ptr r(rcredf(db, dma_lo, static_cast<uint32_t>(dma_hi), ord_file(db)));
    if (!r) return 0;
    number = element_text(fld_text(r.get(), ord_fld_number, 1)).substr(0, 2048);
  }
  if (number.empty()) return 0;

  caller_state kept_state(w);
  w->handoff_dma = 0;  // the hidden screen starts a new order, not the caller's hand-over
  PWS *child = hidden_order_screen(w, database);
  if (!child) {
    kept_state.restore();
    return 0;
  }
  int32_t answer = 0;
  {
    scr_drive_hold hold(child, "N", total_wait.load());
    if (hold.held()) {
      scr_drive *d = hold.get();
      bool ok = run_step(d, "ini", nullptr);
      so_block *b = static_cast<so_block *>(child->lib_data[lib_slot::ordering]);
      ok = ok && b && run_step(d, "order", number.c_str()) && b->doc_dma == dma;
      if (ok) {
        open_quantities(child, b);
        child->cur_prompt = b->pmt[so_QO];
        child->cur_line = 1;
        ok = run_step(d, "did_it_change", nullptr);
        // Opening for change may have been refused and the filed quantities shown again.
        open_quantities(child, b);
        ok = ok && run_step(d, "quantity", nullptr);
      }
      if (ok) {
        result[0] = line_1(child, b->pmt[so_SU]);
        result[1] = line_1(child, b->pmt[so_SX]);
        result[2] = line_1(child, b->pmt[so_GT]);
      }
      // quit releases what the screen holds (its record and lock) whatever came before.
      const bool ended = b && run_step(d, "quit", nullptr);
      answer = ok && ended ? 1 : 0;
      if (!answer) result[0] = result[1] = result[2] = 0;
    }
  }
  end_hidden_screen(child);
  kept_state.restore();
  return answer;
}
