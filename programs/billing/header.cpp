// The invoice header: the new-invoice reset, the number prompt "SI" (a filed invoice typed is
// shown), the date prompt, the filing keys, the poll of the stored next number and the coded
// cost display.
#include <atomic>
#include <cstring>
#include <string>

#include "billing.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/screen.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "platform/win/thread.h"
#include "programs/common/money.h"
#include "prompt_record.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "si_prompt.h"

namespace {

constexpr uint16_t ev_exit = 13;
constexpr uint32_t prompt_redisplay = 8, prompt_screen = 1, prompt_current_row = 36;
constexpr uint32_t prompt_status = 4, prompt_value = 0x2000;
constexpr uint32_t number_poll_seconds = 3;
constexpr int32_t number_max = 20;  // characters of an invoice number
constexpr uint16_t key_memorize = 352, key_copy = 368, key_file_321 = 321;

std::string next_number(uint16_t db) {
  char n[64] = "";
  smod_next_number(db, "si", "si", 0, globals_block()->station_id, n, sizeof n - 1);
  return n;
}

// The first `n` characters of an index element's key, without the blanks or NULs that pad it.
std::string key_part(const uint8_t *key, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && key[i]; ++i) s += static_cast<char>(key[i]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The barcode start at the number and date prompts: a scan begins a cash sale's lines.
bool scan_started(PWS *w, si_block *b, int16_t *line) {
  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  if (w->pmt_ctl.exit_code != ev_exit || !ps || !ps->wedge_lead[0] ||
      w->pmt_ctl.end_key != static_cast<unsigned char>(ps->wedge_lead[0]))
    return false;
  b->scan_pending = 1;
  if (si_pmt(b, si_NM) && si_text(b, si_NM).empty()) {
    str_copy("CASH", w->input_buf, sizeof w->input_buf - 1);
    si_put(b, si_NM, "CASH");
    w->cur_prompt = si_pmt(b, si_NM);
    w->cur_line = 1;
    name();
  }
  int16_t last = 0;
  if (const uint16_t in = si_pmt(b, si_IN)) {
    const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(in));
    for (int16_t i = 1; i <= n; ++i)
      if (!si_text(b, si_IN, i).empty()) last = i;
    w->cur_prompt = in;
    w->cur_line = static_cast<uint16_t>(last + 1);
  }
  w->pws_flags1 |= pws1_stay;
  *line = static_cast<int16_t>(last + 1);
  return true;
}

// Only the salesman of an invoice may see it when "LSV" is set: the invoice's salesman is a
// name record whose field 3 lists the signed-on user.
bool salesman_may_view(const si_block *b, uint16_t db, int64_t invoice) {
  if (!b->lsv) return true;
  const si_module_ptr rec =
      si_read(static_cast<int16_t>(db), invoice, si_invoice_file(static_cast<int16_t>(db)));
  const int64_t rep = rec ? fld_dint(rec.get(), 4, 0) : 0;
  if (!rep) return false;
  memory_module *r = rcred(static_cast<int16_t>(db), static_cast<uint32_t>(rep),
                           static_cast<uint32_t>(static_cast<uint64_t>(rep) >> 32));
  if (!r) return false;
  const char *user = globals_block()->user_name;
  bool listed = false;
  const int32_t n = fld_text_count(r, 3);
  for (int16_t i = 1; i <= n && !listed; ++i) {
    char t[80];
    str_copy(fld_text(r, 3, i), t, sizeof t - 1);
    listed = user[0] && std::strcmp(t, user) == 0;
  }
  sb_free_module(r);
  return listed;
}

}  // namespace

void si_new_invoice(uint16_t database) {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return;
  global_block *gb = globals_block();
  unhelp();
  rcclr(nullptr);
  si_open_currency(w, static_cast<int16_t>(database), 0);  // no customer yet: home

  b->doc_date = acc_today(nullptr);  // the work date, else the system date
  si_put(b, si_title, b->title_text);
  str_from_date8(b->doc_date, b->doc_date_text, sizeof b->doc_date_text);
  si_put(b, si_DT, b->doc_date_text);
  si_put(b, si_OD, b->doc_date_text);
  si_put(b, si_SV, si_defaults_text(b, 13));

  char terms[120];
  str_copy(si_defaults_text(b, 2), terms, sizeof terms - 1);
  acc_terms(0, terms, &b->terms_block, terms, 100);
  si_put(b, si_TR, str_upper(terms));

  si_put_account(b, si_TC, b->acct_def_e_text, b->acct_def_e);
  si_put_account(b, si_CC, b->acct_def_h_text, b->acct_def_h);
  str_copy(b->acct_def_a_text, b->acct_tn_text, 39);
  b->acct_tn = b->acct_def_a;
  si_put_account(b, si_TN, b->acct_tn_text, b->acct_tn);

  str_copy(si_defaults_text(b, 12), b->cost_code, 9);
  b->tax_rate_default = str_to_double(si_defaults_text(b, 11)) / 1000000.0;
  b->cur_tax_rate = b->tax_rate_default;

  if (b->rep_code[0]) {
    si_put(b, si_SM, b->rep_code);
    si_put_link(b, si_SM, b->rep_dma);
  }
  if (si_pmt(b, si_today) && si_text(b, si_today).empty()) {
    char today[12];
    si_put(b, si_today, str_from_date8(b->doc_date, today, sizeof today));
    si_put(b, si_now, acc_time_text());
    si_put(b, si_page, std::to_string(acc_goto_page(0)).c_str());
    if (si_pmt(b, si_today)) prompt(prompt_redisplay, si_pmt(b, si_today));
    if (si_pmt(b, si_now)) prompt(prompt_redisplay, si_pmt(b, si_now));
  }
  if (b->void_shown) {
    b->void_painted = b->void_shown = 0;
    if (si_pmt(b, si_BV)) vanish(si_pmt(b, si_BV), 1);
    prompt(prompt_screen, 0);
    if (w->cur_prompt) prompt(prompt_current_row, w->cur_prompt);
  }
  if (si_pmt(b, si_message)) prompt(prompt_status, si_pmt(b, si_message));
  const uint32_t features = si_current_profile().features;
  const bool keep_cursor = features & si_feature_keep_cursor;
  if (keep_cursor) si_put(b, si_mode, "Add:");
  // The first new invoice of a work space keeps the defaults the screen loaded.
  if (b->new_count++ != 0) load_defaults(0);
  if (const uint16_t st = si_pmt(b, si_ST); st && w->screen_rec)
    fld_put_copy(w->screen_rec, scr_field::default_value, static_cast<int16_t>(st), "");
  si_put(b, si_SI, next_number(database).c_str());

  if (gb->default_profit_center) {
    const int64_t pc = gb->default_profit_center;
    memory_module *r = rcred(static_cast<int16_t>(database), static_cast<uint32_t>(pc),
                             static_cast<uint32_t>(static_cast<uint64_t>(pc) >> 32));
    if (r) {
      char t[40];
      str_copy(fld_text(r, 1, 1), t, sizeof t - 1);
      sb_free_module(r);
      si_put(b, si_GP, t);
      si_put_link(b, si_GP, pc);
    }
  }
  // The box build's requests outlive a new invoice: filing consumes them.
  if (!keep_cursor) b->memorize_req = b->savefile_321 = b->copy_req = 0;
  b->credit_warned = b->name_error = b->acct_error = b->inv_error = 0;
  b->entered = b->edit_mode = 0;
  b->paid_typed = 0;
  b->stored_tax_rate = 0;
  b->number_typed = 0;
  b->credit_limit = 0;
  b->discount_pct2 = 0;
  b->paid_amount = 0;
  b->memo_dma = 0;
  std::memset(b->ship_text, 0, sizeof b->ship_text);
  std::memset(b->tax_code, 0, sizeof b->tax_code);
  b->taxable_default = 'Y';

  si_put(b, si_SID, gb->station_id);
  if (!keep_cursor) {
    w->pws_flags1 &= ~pws1_stay;
    w->pws_flags6 |= pws6_stay_quiet;
    w->cur_prompt = 1;
    w->cur_line = 1;
    si_put(b, si_mode, "Add:");
  }
  str_copy(si_current_profile().caption, gb->caption, sizeof gb->caption - 1);

  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  if (ps && ps->pole_port != 0 && ps->pole_port != -1) si_pole_message(3);
}

namespace {

uint32_t system_seconds() {
  return static_cast<uint32_t>(win_unix_seconds());
}

std::atomic<uint32_t (*)()> clock_seconds{system_seconds};

}  // namespace

void si_set_clock(uint32_t (*now)()) {
  clock_seconds.store(now ? now : system_seconds);
}

extern "C" {

void update_si_no() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return;
  const uint32_t now = clock_seconds.load()();
  if (b->doc_dma || b->number_typed || !si_pmt(b, si_SI) || w->cur_prompt == si_pmt(b, si_SI))
    return;
  if (now < b->number_poll_time) b->number_poll_time = now;  // the clock was set back
  if (now - b->number_poll_time < number_poll_seconds) return;
  b->number_poll_time = now;
  const std::string n = next_number(w->db_number);
  if (!n.empty() && n != si_text(b, si_SI)) {
    si_put(b, si_SI, n.c_str());
    prompt(prompt_value, si_pmt(b, si_SI));
  }
}

int16_t invoice() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  int16_t line = 0;
  if (scan_started(w, b, &line)) return line;
  char typed[number_max + 1];
  str_copy(w->input_buf, typed, number_max);
  str_trim(typed);
  if (!typed[0]) {
    b->number_typed = 0;
    return 0;
  }
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  const uint16_t db = w->db_number;
  // The invoice-number index: the typed number as the key, the best element not below it.
  // The standard-file cache's handle when the record engine keeps one, else one of our own.
  auto *index =
      db < gb_databases
          ? static_cast<memory_module *>(globals_block()->std_files[gb_std_sales_inv].index[0][db])
          : nullptr;
  si_module_ptr own;
  if (!index) {
    const uint16_t file = si_invoice_file(static_cast<int16_t>(db));
    if (file) own.reset(idx_open(static_cast<int16_t>(db), static_cast<int16_t>(file), 1));
    index = own.get();
  }
  uint8_t element[96] = {};
  std::memcpy(element, typed, std::strlen(typed));
  const int64_t found = index ? ixbest(static_cast<int16_t>(db), index, element) : 0;
  own.reset();
  if (!found || found == b->doc_dma || key_part(element, number_max) != typed) {
    b->number_typed = 1;
    return 0;
  }
  // Tested before the invoice is shown, so that nothing of one the user may not see is painted.
  if (!salesman_may_view(b, db, found)) {
    msg_show(msg_refusal, "This invoice belongs to another\rsalesman. You may not view it.");
    // What clearing the screen does: a new invoice in its place.
    for (memory_module **m : {&b->doc_rec, &b->tj_rec}) {
      if (*m) sb_free_module(*m);
      *m = nullptr;
    }
    b->doc_dma = b->tj_dma = 0;
    si_new_invoice(db);
    return 0;
  }
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = nullptr;
  b->doc_dma = found;
  b->edit_mode = 0;
  b->number_typed = 0;  // a filed number, not a new one
  w->pws_flags1 &= ~pws1_value_changed;
  si_show_invoice(w, db);
  // The nursery link that typed the number waits for the bit to go.
  if (si_current_profile().features & si_feature_driven) w->pws_flags3 &= ~pws3_driven_busy;
  return 0;
}

int16_t date() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  int16_t line = 0;
  if (scan_started(w, b, &line)) return line;
  const int32_t refused = acc_check_docno(0, w->input_buf);
  if (refused) return static_cast<int16_t>(refused);
  str_copy(w->input_buf, b->doc_date_text, sizeof b->doc_date_text - 1);
  return static_cast<int16_t>(acc_docno_accept(b->doc_date_text));
}

int16_t savefile() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  // The box build has no memorized documents, and files every way to keep the invoice shown.
  const bool memorize = si_current_profile().features & si_feature_memorize;
  if (!memorize) b->savefile_321 = 1;
  switch (w->pmt_ctl.end_key) {
    case key_memorize:
      if (memorize) b->memorize_req = 1;
      break;
    case key_copy:
      if (msg_ask(msg_default_no | msg_yes_no, "Copy this record", 10, 20)) b->copy_req = 1;
      break;
    case key_file_321:
      b->savefile_321 = 1;
      break;
    default:
      break;
  }
  return file();
}

void show_cost() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return;
  const int64_t cost =
      money_div_round(
          sb_text_to_int64(si_text(b, si_HC, static_cast<int16_t>(w->cur_line)).c_str()), 100)
          .value_or(0);
  std::string shown;
  if (cost) {
    shown = b->cost_code[0] ? std::string(1, b->cost_code[0]) : std::string("Q");
    shown += std::to_string(cost);
    if (shown.size() > 19) shown.resize(19);
  }
  si_put(b, si_CU, shown.c_str(), static_cast<int16_t>(w->cur_line));
  // The price takes its decimals as typed digits: the status line says how, so that "12" is not
  // taken for 12.00 without a word.
  if (const uint16_t m = si_pmt(b, si_message)) {
    const bool four = b->up_mode == 4;
    si_put(b, si_message,
           four ? "Unit price: four decimals are implied: 125000 is 12.50; type 12. for 12.0000"
                : "Unit price: two decimals are implied: 1250 is 12.50; type 12. for 12.00");
    prompt(prompt_value, m);
  }
}

}  // extern "C"
