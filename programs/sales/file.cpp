// The file handlers of both programs: the right to file and the lock on a changed document, the
// checks, the number (stepped past numbers other documents hold) under the sales-order file's
// filing lock, the record with its links, the next number, and what the user asked for after
// filing. A refused or failed filing keeps the document on the screen as it was typed.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_print.h"
#include "programs/common/order_record.h"
#include "sales.h"

namespace {

memory_module *const running_screen = nullptr;
constexpr uint16_t key_print = 320;
constexpr int32_t doc_event_changed = 1;
constexpr uint16_t key_next = 303;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string first_line(uint16_t p, int16_t line = 1) {
  if (!p) return "";
  const char *t = fld_text(running_screen, static_cast<int16_t>(p), line);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

void show_mode(uint16_t mode, const char *text) {
  sales_put(mode, text);
  if (mode) prompt(0x2000, mode);
}

// The memorize, save and copy requests of savefile hold for this one filing: a refused filing
// does not leave them waiting for the next file key.
struct requests_done {
  uint16_t *requests;
  size_t size;
  ~requests_done() { std::memset(requests, 0, size); }
};

// A number another document holds is stepped until it is free; the user is told.
void free_number(int16_t db, uint16_t p, int64_t self, int32_t chars) {
  char number[64];
  str_copy(first_line(p).c_str(), number, chars);
  const std::string typed = number;
  const auto used = [&](const char *n) {
    return ord_find_number(db, n, ord_find_any, self, nullptr) != 0;
  };
  if (doc_free_number(number, chars, used, 100000) != doc_number_step::assigned) return;
  sales_put(p, number);
  prompt(0x2000, p);
  msg_show(msg_plain, doc_number_used_message(typed, number, 139).c_str());
}

// Runs report program `program` (screen `screen`) and prints the order through it; fill puts
// what the report needs into its prompts first, with its work space the thread's.
void print_through(const char *program, const char *screen, std::function<void()> fill) {
  doc_print_run run;
  run.program = program;
  run.screen = screen;
  run.fill = std::move(fill);
  doc_print_through(run);
}

void print_order(PWS *w, memory_module *defaults, const std::string &number) {
  char pim[40] = {};
  up_setting(defaults, -1, "PIM", pim, sizeof pim - 1);
  const std::string kinds = pim;
  PutPWS(w);
  if (kinds.find('5') != std::string::npos) print_through("zrk185", "ZRK185", [] {});
  if (kinds.find('6') != std::string::npos)
    print_through("zrk155", "ZRK155", [&] {
      fld_put(running_screen, 33, 1, number.c_str());
      fld_put(running_screen, 34, 1, number.c_str());
      fld_put(running_screen, 35, 1, "O");
      fld_put(running_screen, 36, 1, "1");
      prompt(2, 0);
    });
  if (kinds.find('7') != std::string::npos)
    print_through("zrk155", "ZRK155", [] {
      PWS *c = trace_current_pws();
      put_auto_spec_key(c, key_next);
      put_auto_spec_key(c, key_next);
      put_auto_data(c, "O");
      put_auto_spec_key(c, key_next);
      put_auto_data(c, "2");
    });
  PutPWS(w);
}

// The checks before a document is filed: 1 after the first that failed (told, the cursor on
// its prompt).
int32_t check_order(const sales_profile &P, PWS *w, sales_block *b) {
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const bool quote = sales_is_quote(P);
  if (quote) {
    // A quotation may go to the address lines typed for it instead of a customer.
    if (first_line(pm(sl_OO)).empty() &&
        (b->no_customer || !fld_dint(running_screen, static_cast<int16_t>(pm(sl_NM)), 1)))
      return doc_refuse(w, "Name error", pm(sl_NM));
  } else {
    if (ck_required()) return 1;
    if (b->no_customer || (first_line(pm(sl_OO)).empty() &&
                           !fld_dint(running_screen, static_cast<int16_t>(pm(sl_NM)), 1)))
      return doc_refuse(w, "Name error", pm(sl_NM));
    if (b->cust_state) return doc_refuse(w, "Account error", b->account_state);
  }
  if (b->line_state) {
    b->line_state = 0;
    return doc_refuse(w, "Inventory error", pm(sl_IN));
  }
  if (first_line(pm(sl_number)).empty()) return doc_refuse(w, P.number_error, pm(sl_number));
  // A document in a foreign currency needs the rate of its date (the library says which).
  const int16_t db = static_cast<int16_t>(w->db_number);
  if (!sales_currency_check(P, b, db)) return 1;
  if (quote) return 0;
  if (first_line(pm(sl_SD)).empty()) return doc_refuse(w, "Ship date error", pm(sl_SD));
  // The balance and the grand total are both in cents.
  if (b->credit_limit > 0) {
    const int64_t total = sales_to_home(P, b, db, sb_text_to_int64(first_line(pm(sl_GT)).c_str()));
    if (b->cust_balance + total > b->credit_limit &&
        !msg_ask(msg_yes_no, "?Customer exceeds credit limit - file anyway", 0, 0)) {
      w->pws_flags1 |= pws1_stay;
      return 1;
    }
  }
  if (b->customer_word && first_line(pm(sl_PO)).empty())
    return doc_refuse(w, "Customer requires a purchase order", pm(sl_PO));
  return 0;
}

// The gate both handlers pass: a loaded document must be open for change, the user must have
// the right, and the record's lock must still be this screen's.
bool may_file(const sales_profile &P, PWS *w, sales_block *b) {
  if (!sales_may_file(w, P.rights_item, b->edit_mode != 0)) return false;
  // WeBrokeLock tells the user that the changes are lost; the screen starts afresh.
  if (b->edit_mode && WeBrokeLock(static_cast<int16_t>(w->db_number), low_word(b->doc_dma),
                                  high_word(b->doc_dma))) {
    release(&b->doc_rec);
    sales_new_document(P, w->db_number);
    return false;
  }
  return true;
}

// Numbers and writes the document on the screen. false when nothing was written: the screen
// keeps the document, a loaded one keeps its record and lock.
bool number_and_write(const sales_profile &P, PWS *w, sales_block *b) {
  const uint16_t number_prompt = sales_prompt(b, P, sl_number);
  const uint16_t mode = sales_prompt(b, P, sl_mode);
  // The quotation asks before a change is filed again also when it is typed by a program.
  const bool ask_always = sales_is_quote(P);
  const int16_t db = static_cast<int16_t>(w->db_number);
  const bool loaded = b->doc_dma != 0;
  if (loaded) {
    if ((ask_always || !w->auto_mode.load()) && doc_refile_declined()) {
      show_mode(mode, "Change:");
      w->pws_flags1 |= pws1_stay;
      return false;
    }
  }
  doc_delayed_write bracket;
  module_ptr old;
  memory_module *r = nullptr;
  if (loaded) {
    old.reset(rctmp());
    if (!old || !b->doc_rec || !rccpy(b->doc_rec, old.get())) {
      msg_show(msg_plain, "The document could not be filed; it is kept on the screen.");
      show_mode(mode, "Change:");
      return false;
    }
    rcclr(b->doc_rec);
    r = b->doc_rec;
    b->refiling = 1;
  } else {
    r = rcalc(db, ord_file(db));
    b->refiling = 0;
  }
  if (!r) return false;
  // Nothing stored has changed on a way back: the screen keeps what was typed.
  auto not_filed = [&] {
    if (loaded)
      rccpy(old.get(), b->doc_rec);
    else
      sb_free_module(r);
    b->refiling = 0;
    msg_show(msg_plain, "The document could not be filed; it is kept on the screen.");
    show_mode(mode, loaded ? "Change:" : "Add:");
    w->pws_flags1 |= pws1_stay;
    return false;
  };
  doc_filing_lock lock(db, ord_file(db));
  // Without the lock another workstation may be giving out the same number.
  if (!lock.held()) return not_filed();
  if (!b->edit_mode && !first_line(number_prompt).empty())
    free_number(db, number_prompt, b->doc_dma, P.number_chars);
  const int64_t dma = sales_write_order(P, b, db, r, old.get());
  if (!dma) return not_filed();
  if (loaded) acc_doc_event(r, old.get(), "SO", doc_event_changed);
  if (loaded)
    release(&b->doc_rec);
  else
    sb_free_module(r);
  const std::string filed = first_line(number_prompt);
  doc_keep_last_key(w, filed);
  if (!loaded) doc_advance_next_number(db, P.number_key[0], P.number_key[1], filed.c_str());
  return true;
}

}  // namespace

int16_t sales_file(const sales_profile &P) {
  PWS *w = pws_preamble();
  sales_block *b = sales_block_of(w, P);
  if (!b) return 0;
  const bool quote = sales_is_quote(P);
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  requests_done done{b->save_req, sizeof b->save_req};
  bool print = !quote;  // the quotation prints nothing
  if (b->doc_dma && !b->edit_mode) {
    // A stored order shown for looking at is not filed; it may still be printed, saved or copied.
    if (quote || (!b->save_req[1] && !b->save_req[2] && w->pmt_ctl.end_key != key_print)) {
      if (quote) release(&b->doc_rec);
      return 0;
    }
  } else {
    if (!may_file(P, w, b)) return 0;
    if (check_order(P, w, b)) return 0;
    // An order not changed since it was loaded is not written again.
    if (sales_has(P, sales_feature_changed_word) && !b->changed) {
      release(&b->doc_rec);
      print = false;
    } else {
      show_mode(pm(sl_mode), "Filing...");
      if (!number_and_write(P, w, b)) return 0;
    }
  }
  const std::string number = first_line(pm(sl_number));
  const uint16_t db = w->db_number;
  if (b->save_req[0]) {
    w->handoff_dma = b->doc_dma;
    globals_block()->open_arg = str_to_date(first_line(pm(sl_DT)).c_str());
    screen(0x81, 0, 0, "MEMDOCSAVE");
    b->save_req[0] = 0;
  }
  b->changed = 0;
  b->edit_mode = 0;
  if (print) print_order(w, b->shared.sys_defaults, number);
  if (b->save_req[2]) {
    // A copy: the same document again as a new one under the next number.
    show_mode(pm(sl_mode), "Add:");
    char next[40] = {};
    smod_next_number(db, P.number_key[0], P.number_key[1], 0, globals_block()->station_id, next,
                     sizeof next - 1);
    sales_put(pm(sl_number), next);
    if (quote) {
      sales_put(pm(sl_FL), "5");
    } else {
      sales_put(pm(sl_DT), b->date_text);
      for (sales_label l : {sl_SD, sl_LI, sl_FL})
        if (const uint16_t p = pm(l)) fld_put(running_screen, static_cast<int16_t>(p), 0, "");
      b->changed = 1;
    }
    w->cur_prompt = 0;
    b->save_req[2] = 0;
    release(&b->doc_rec);
    b->doc_dma = 0;
    w->pws_flags1 &= ~pws1_stay;
    w->pws_flags6 |= pws6_stay_quiet;
  } else if (b->save_req[1]) {
    release(&b->doc_rec);
    w->pws_flags1 &= ~pws1_value_changed;
    sales_show_document(P, w, b, db);
    w->pws_flags1 |= pws1_stay | pws1_keep_line;  // the shown document keeps the cursor
  } else if (doc_hand_back(w, b->doc_dma, number)) {
    if (pm(sl_NM)) fld_put(running_screen, static_cast<int16_t>(pm(sl_NM)), 0, "");
    sales_quit(P);
  } else {
    if (quote) str_copy(first_line(pm(sl_title)).c_str(), b->title_text, sizeof b->title_text - 1);
    sales_new_document(P, db);
    release(&b->doc_rec);
    b->doc_dma = 0;
    w->pws_flags1 &= ~pws1_stay;
    w->pws_flags6 |= pws6_stay_quiet;
  }
  return 0;
}
