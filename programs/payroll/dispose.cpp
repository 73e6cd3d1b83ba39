// The handler `delet`: the check shown voided, un-voided or deleted. The rights and the
// accounting period come first; then the check's figures are rebuilt from the filed check and
// its entry (as its filing carried them), the time ticket it was made from may be reopened, the
// employee's last-check day is taken back, and the check and its entries are voided, posted
// again or removed.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_void.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"

namespace {

constexpr uint32_t rights_class = 16, rights_item = 17, right_void = 0x8, right_delete = 0x80;
constexpr int16_t defaults_dates = 2, defaults_period_end = 25;

void release(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

uint16_t u16_item(memory_module *r, int16_t item) {
  uint8_t raw[2] = {};
  fld_raw_copy(r, item, raw, 2);
  return get_u16le(raw);
}

uint16_t check_flags(memory_module *r) {
  return r ? u16_item(r, pj_field::flag_word) : 0;
}

void show_mode(pj_block *b, const char *mode) {
  pj_put(b->pmt[pl_mode], 1, mode);
  if (b->pmt[pl_mode]) prompt(0x2000, b->pmt[pl_mode]);
}

// Whether the check may be disposed of in its period: refused, asked or let through.
bool period_allows(pj_block *b, char answer) {
  uint16_t last = 0;
  const uint16_t start = acc_period_start(&last);
  const uint16_t day = start ? str_to_date(pj_line(b->pmt[pl_DT], 1).c_str()) : 0;
  bool outside = false;
  if (start) {
    outside = day < start;
  } else if (b->program.defaults) {
    // The period's end of System Defaults: without a start the check's day counts as 0, so a
    // check is never outside by it.
    const std::string end =
        pj_text_of(fld_text(b->program.defaults, defaults_dates, defaults_period_end));
    if (!end.empty()) outside = day > str_to_date(end.c_str());
  }
  if (!outside) return true;
  return doc_outside_period_allows(answer, b->period_override != 0, msg_plain);
}

// The entries the check's voids made (field 1 from element 2 on) that are still there, removed.
void delete_void_entries(int16_t db, memory_module *chk) {
  const uint16_t file = dadfil(db, trn_table_name);
  const auto last = static_cast<int16_t>(fld_dint_count(chk, pj_field::number));
  for (int16_t e = 2; e <= last; ++e) {
    const int64_t tj = fld_dint(chk, pj_field::number, e);
    if (!tj || !file) continue;
    if (memory_module *r = rcredlf(db, low_word(tj), high_word(tj), file)) {
      sb_free_module(r);
      trn_delete(db, tj);
    }
  }
}

// The time ticket the check was made from: payable again when the user says so.
void offer_ticket(int16_t db, memory_module *chk) {
  const int64_t t = fld_dint(chk, pj_field::ticket, 1);
  const uint16_t file = t ? tt_ticket_file(db) : 0;
  memory_module *tt = file ? rcredlf(db, low_word(t), high_word(t), file) : nullptr;
  if (!tt) return;
  if (msg_ask(msg_yes_no, "Reopen the timeticket for this paycheck", 0, 0)) {
    fld_put_dint(tt, tt_field::flag_word, 2, u16_item(tt, tt_field::flag_word) & ~tt_flag_paid, 0);
    rcwrtd(db, tt);
  } else {
    sb_free_module(tt);
  }
}

// The employee's last-check day, when it is this check's, taken back.
void take_back_last_paid(int16_t db, memory_module *entry) {
  if (!entry) return;
  const int64_t name = fld_dint(entry, trn_fld_name, 1);
  memory_module *n = name ? rcred(db, low_word(name), high_word(name)) : nullptr;
  const int64_t pay = n ? fld_dint(n, 3, 1) : 0;
  release(n);
  memory_module *p = pay ? rcredl(db, low_word(pay), high_word(pay)) : nullptr;
  if (!p) return;
  const auto day = static_cast<uint16_t>(fld_dint(entry, trn_item_date, 2));
  if (day && emp_u16(p, emp_item::last_paid) == day) {
    emp_put_u16(p, emp_item::last_paid, 0);
    rcwrtd(db, p);
  } else {
    sb_free_module(p);
  }
}

// The hold that taking the check for change kept on its lock, given back.
void give_back_lock(int16_t db, int64_t check) {
  if (check) rcdunlok(db, low_word(check), high_word(check));
}

// Void: the entry voided (the figures taken back unless it was voided already), its voiding
// entry listed behind it, the check marked.
void void_check(PWS *w, pj_block *b, int16_t db) {
  int64_t voiding = 0;
  unpost_paycheck(w, db, 'V', nullptr, &voiding);
  memory_module *chk = b->chk_rec;
  fld_put_dint(chk, pj_field::flag_word, 2, check_flags(chk) | pj_flag_void, 0);
  if (voiding) fld_put_dint(chk, pj_field::number, 2, low_word(voiding), high_word(voiding));
  b->chk_rec = nullptr;
  rcwrtd(db, chk);
}

// Un-void: the voids' entries removed, the check's own entry re-applied, then the check shown
// again, written, posted anew and carried into the employee's figures again.
void unvoid_check(PWS *w, pj_block *b, int16_t db) {
  delete_void_entries(db, b->chk_rec);
  if (const int64_t e = fld_dint(b->chk_rec, pj_field::number, 1)) trn_update(db, e, 0);
  const uint16_t old_flags = check_flags(b->chk_rec);
  release(b->chk_rec);
  release(b->tj_rec);
  // Read again for change: the hold kept when it was first taken is given back to be taken anew.
  give_back_lock(db, b->chk_mldma);
  b->changed = 1;
  b->for_change = 1;
  load_paycheck(w, db);
  if (!b->chk_rec) return;
  char letters[40] = {};
  acc_bits_to_flags(static_cast<uint16_t>(old_flags & ~pj_flag_void), letters, 39);
  pj_put(b->pmt[pl_FL], 1, letters);
  b->void_drawn = b->void_shown = 0;
  if (b->pmt[pl_BV]) vanish(b->pmt[pl_BV], 1);
  rcclr(b->chk_rec);
  // Filed again, not new: no final-paycheck question, no number taken.
  b->refile_flag = 1;
  pj_screen_totals(w, db);
  write_paycheck(w, db);
  if (!b->chk_mldma || !post_paycheck(w, db)) return;
  pj_put(b->pmt[pl_TE], 1, "");
  w->pws_flags13 &= ~pws13_takeback;
  update_employee_ytd(w, db, +1);
  memory_module *chk = b->chk_rec;
  b->chk_rec = nullptr;
  rcwrtd(db, chk);
}

// Delete: the entry removed (the figures taken back unless it was voided), the voids' entries,
// then the check.
void delete_check(PWS *w, pj_block *b, int16_t db, char answer) {
  unpost_paycheck(w, db, answer, nullptr, nullptr);
  delete_void_entries(db, b->chk_rec);
  if (rcdel(db, b->chk_rec)) b->chk_rec = nullptr;
}

// The screen put into the new-check state, its heading kept.
void new_check(PWS *w, pj_block *b, int16_t db, int64_t taken) {
  str_copy(pj_line(b->pmt[pl_bang], 1).c_str(), b->bang_text, 99);
  release(b->tj_rec);
  release(b->chk_rec);
  give_back_lock(db, taken);
  b->for_change = 0;
  b->changed = 0;
  reset_paycheck(w, db);
  b->chk_mldma = 0;
  b->emp_mldma = 0;
  b->ticket_mldma = 0;
}

}  // namespace

void pj_delet() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const auto db = static_cast<int16_t>(w->db_number);
  if (!b->chk_mldma || !b->chk_rec || !up_has_right(rights_class, rights_item, right_void)) return;
  const uint16_t kept_changed = b->changed, kept_for_change = b->for_change;
  // The question follows the check as the user sees it; what is done follows the check as
  // locked, which another workstation may have voided or un-voided meanwhile.
  const bool shown_voided = check_flags(b->chk_rec) & pj_flag_void;
  const int64_t check = b->chk_mldma;
  pj_did_it_change();
  // The check held for change: its lock's hold is given back when the handler ends (when it
  // gives up, only a hold it took itself).
  const int64_t taken = b->for_change ? check : 0;
  auto give_up = [&]() {
    // Refused or quit: the check stays shown as it was, its lock given back.
    if (!kept_for_change && b->for_change) {
      b->for_change = 0;
      release(b->chk_rec);
      release(b->tj_rec);
      give_back_lock(db, check);
      load_paycheck(w, db);
    }
    b->changed = kept_changed;
    if (!b->changed) show_mode(b, "Select:");
  };
  if (!b->for_change || !b->chk_rec) {
    // Taken by another workstation, or not the user's to change (said).
    b->for_change = 0;
    give_up();
    return;
  }
  char answer[4] = "Q";
  const char chosen =
      static_cast<char>(shown_voided ? acc_ask_unvoid(answer) : acc_ask_void(answer));
  if (chosen == 'Q' || !period_allows(b, chosen)) {
    give_up();
    return;
  }
  if (!up_has_right(rights_class, rights_item,
                    chosen == 'V' || chosen == 'U' ? right_void : right_delete)) {
    give_up();
    return;
  }
  const bool voided = check_flags(b->chk_rec) & pj_flag_void;
  if ((chosen == 'V' && voided) || (chosen == 'U' && !voided)) {
    msg_show(msg_plain, voided ? "Document already voided" : "Document isn't voided");
    new_check(w, b, db, taken);
    return;
  }
  show_mode(b, chosen == 'V' ? "Voiding..." : chosen == 'U' ? "Un-Voiding..." : "Deleting...");
  {
    doc_delayed_write bracket;
    const int32_t event = doc_void_event(chosen);
    acc_doc_event(b->chk_rec, nullptr, "PJ", event);
    const int64_t e = fld_dint(b->chk_rec, pj_field::number, 1);
    const uint16_t file = dadfil(db, trn_table_name);
    memory_module *entry = e && file ? rcredf(db, low_word(e), high_word(e), file) : nullptr;
    if (entry) acc_doc_event(entry, nullptr, "TJ of PJ", event);

    // The figures of the check as its filing carried them into the employee's record.
    pj_stored_totals(w, db);
    // An un-voided check goes on using its ticket.
    if (chosen != 'U') offer_ticket(db, b->chk_rec);
    w->pws_flags13 |= pws13_takeback;
    if (chosen == 'V')
      void_check(w, b, db);
    else if (chosen == 'U')
      unvoid_check(w, b, db);
    else
      delete_check(w, b, db, chosen);
    w->pws_flags13 &= ~pws13_takeback;
    // The last-check day goes after the figures were taken back (their count of the month's
    // checks reads it); an un-voided check is paid again and keeps it.
    if (chosen != 'U') take_back_last_paid(db, entry);
    release(entry);
    release(b->tj_rec);
    release(b->chk_rec);
  }
  new_check(w, b, db, taken);
}
