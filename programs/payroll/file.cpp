// Filing a check: the rights and the check of the screen, the accounting period, a free check
// number under the paycheck file's filing lock, the record written, its entry posted and the
// employee's year-to-date figures, the stored next number, and what the screen does after it
// (print, hand back, copy, show again, a new check). A check filed before and changed is filed
// again: the old check is first taken out of the employee's figures and its entry replaced.
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/probe.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_print.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"
#include "record/journal.h"

namespace {

// pj_file asks for right_change when a loaded check is being changed and for right_add when a new
// one is filed.
constexpr uint32_t rights_class = 16, rights_item = 17, right_add = 2, right_change = 0x40;
// The end key that lets pj_file run the closing steps for a loaded check with no changes.
constexpr uint16_t key_file = 320;
// Bits of the journal entry's state word: the first keeps unpost_paycheck from taking a check out
// twice, the second makes check_paycheck ask before a change.
constexpr uint16_t tj_voided = 0x1, tj_exported = 0x4000;

void release(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

int64_t value_of(const std::string &s) {
  // An empty text or one that starts with a byte of 0x80 or above counts as 0 and is not handed to
  // the number parser.
  if (s.empty() || static_cast<unsigned char>(s[0]) >= 0x80) return 0;
  return sb_text_to_int64(s.c_str());
}

int64_t div_round(int64_t v, int64_t d) {
  // A divisor of 0 returns the value unchanged instead of dividing.
  if (d == 0) return v;
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

uint32_t bits_of(const std::string &letters) {
  return letters.empty() ? 0u : acc_flags_to_bits(letters.substr(0, 199).c_str());
}

std::string rec_text(memory_module *r, int16_t field, int16_t element) {
  return pj_text_of(fld_text(r, field, element));
}

uint16_t u16_item(memory_module *r, int16_t item) {
  // The two bytes start as zero and are read low byte first, so an item that copies nothing reads
  // as 0.
  uint8_t raw[2] = {};
  fld_raw_copy(r, item, raw, 2);
  return get_u16le(raw);
}

void show_mode(pj_block *b, const char *mode) {
  pj_put(b->pmt[pl_mode], 1, mode);
  if (b->pmt[pl_mode]) prompt(0x2000, b->pmt[pl_mode]);
}

// A refusal: said, the cursor on the prompt's first line (p 0: where it is).
int32_t refuse(PWS *w, const char *text, uint16_t p) {
  msg_show(msg_plain, text);
  // Returning 1 lets check_paycheck refuse in one statement. The line is set back to 1 here, so a
  // caller that wants another line must set it after this call.
  w->pws_flags1 |= pws1_stay;
  w->cur_line = 1;
  if (p) w->cur_prompt = p;
  return 1;
}

// The exempt-amount rule: an amount of wage-line codes c.
void exempt_add(pj_block *b, int64_t amount, uint32_t c) {
  // Code 0x1000 stands alone: the amount goes to the pre-tax total and the single-tax bits are not
  // looked at. Without it, the bits from 0x2000 upward pick the taxes: an amount of 500 with code
  // 0x2000 adds 500 to exempt[0].
  if (c & 0x1000) {
    b->tot.pretax_total += amount;
    return;
  }
  for (int i = 0; i < ex_count; ++i)
    if (c & (0x2000u << i)) b->tot.exempt[i] += amount;
}

// A pre-tax deduction of amount (sign applied by the caller) and codes c.
void pretax_add(pj_block *b, int64_t amount, uint32_t c) {
  b->pretax_ded_total += amount;
  static constexpr uint32_t kinds[5] = {0x400, 0x800, 0x1000, 0x2000, 0x4000};
  static constexpr uint32_t adds[5] = {0x22, 0x3E, 0x3E, 0x32, 0x3E};
  // The first kind that matches wins, and it brings the taxes it is exempt from with it. Code
  // 0x400 becomes 0x422, whose bits 2 and 0x20 are the codes for fit and sit in employee.cpp. A
  // line with two kinds is counted under the lower one.
  for (int i = 0; i < 5; ++i)
    if (c & kinds[i]) {
      b->tot.pretax_kind[i] += amount;
      c |= adds[i];
      break;
    }
  // Tested after the kind has added its bits, so a deduction of a known kind lands here only if it
  // also carries bit 1. A deduction without codes counts as pre-tax as a whole.
  if (c == 0 || (c & 1)) b->tot.pretax_total += amount;
  for (int i = 0; i < ex_count; ++i)
    if (c & (2u << i)) b->tot.exempt[i] += amount;
}

// The ticket's lines through the exempt-amount rule (reimbursements to reimb_wages when asked).
void ticket_exempt(pj_block *b, int16_t db, int64_t ticket, bool reimb) {
  const uint16_t file = tt_ticket_file(db);
  memory_module *t =
      ticket && file ? rcredf(db, low_word(ticket), high_word(ticket), file) : nullptr;
  if (!t) return;
  // The divisor comes from the ticket's own flags, not from the check's rate_div.
  const int64_t divisor = pj_ticket_divisor(u16_item(t, tt_field::flag_word));
  for (int16_t k = 1; k < trn_max_lines; ++k) {
    const std::string rate = rec_text(t, tt_field::rates, k);
    if (rate.empty()) break;
    const uint32_t c = bits_of(rec_text(t, tt_field::pay_codes, k));
    const std::string units_text = rec_text(t, tt_field::hours, k);
    int64_t units = static_cast<int32_t>(value_of(units_text));
    // Units are hundredths, so 100 means once the rate. It applies to flat lines (bit 1) and to
    // lines with a code in 0xFF0 whose hours were left blank; hours typed as 0 stay 0.
    if ((c & 1) || (units == 0 && (c & 0xFF0) && units_text.empty())) units = 100;
    const uint64_t product =
        static_cast<uint64_t>(units) * static_cast<uint64_t>(static_cast<int32_t>(value_of(rate)));
    // Two divisions, each rounded: 150 units at 2000 make 300000, then 3000, and a divisor of 2
    // gives 1500. Joining them into one division could round differently.
    const int64_t amount = div_round(div_round(static_cast<int64_t>(product), 100), divisor);
    // A reimbursement is not wages, so it does not reach the exempt amounts. screen_values asks
    // for it to be skipped, stored_values for it to be summed.
    if (c & 0x100) {
      if (reimb) b->tot.reimb_wages += amount;
      continue;
    }
    if (c < 0x1000) continue;
    exempt_add(b, amount, c);
  }
  sb_free_module(t);
}

// The wage lines' hours and exempt amounts: from the screen, or from the stored check.
void wage_lines(pj_block *b, memory_module *rec, bool hours) {
  for (int16_t k = 1; k < trn_max_lines; ++k) {
    const auto line = static_cast<uint16_t>(k);
    // One loop serves both sources: with a record it reads the stored check, with null it reads
    // the prompts.
    const std::string cd =
        rec ? rec_text(rec, pj_field::wage_letters, k) : pj_line(b->pmt[pl_CD], line);
    const std::string rt = rec ? rec_text(rec, pj_field::rates, k) : pj_line(b->pmt[pl_RT], line);
    // The walk ends at the first line where both the letters and the rate are blank; one of the
    // two is enough to go on.
    if (cd.empty() && rt.empty()) break;
    const uint32_t c = bits_of(cd);
    // Skips lines that can add nothing: no exemption bits and none of the sick (0x10), vacation
    // (0x20) or reimbursement (0x100) codes.
    if (c <= 0x400 && !(c & 0x130)) continue;
    const std::string un = rec ? rec_text(rec, pj_field::units, k) : pj_line(b->pmt[pl_UN], line);
    const int64_t units = ((c & 1) || (un.empty() && (c & 0xFF0))) ? 100 : value_of(un);
    // Hours below zero are summed apart from hours above it, so the two do not cancel out within
    // one check.
    if (hours && (c & 0x10))
      (units < 0 ? b->sick_hours_neg : b->sick_hours_pos) += static_cast<int32_t>(units);
    if (hours && (c & 0x20))
      (units < 0 ? b->vac_hours_neg : b->vac_hours_pos) += static_cast<int32_t>(units);
    const int64_t amount =
        div_round(div_round(value_of(rt) * units, 100), b->rate_div ? b->rate_div : 1);
    // Reimbursed and prepaid wages are summed from a stored check only. For the screen they are
    // left as they stand, and screen_values does not reset them either. A prepaid line, unlike a
    // reimbursed one, still goes on to the exempt amounts.
    if (rec && (c & 0x100)) {
      b->tot.reimb_wages += amount;
      continue;
    }
    if (rec && (c & 0x800)) b->tot.prepaid_wages += amount;
    if ((c & 0x100) || c < 0x1000) continue;
    exempt_add(b, amount, c);
  }
}

// The values a filing keeps aside while the old check is taken back.
struct kept_values {
  int64_t emp_mldma, posted_gross;
  int64_t taxes[15];
  int64_t net_pay, pretax_ded_total, aftertax_ded_total, health_ins_amt;
  pj_wage_totals tot;
  int32_t hours[4];
};

// set_aside, put_back and clear_amounts walk this table, and net_pay travels in it with the taxes.
// Another member means changing the 15 here, in kept_values::taxes and in those three loops
// together.
int64_t pj_block::*const tax_members[15] = {
    &pj_block::fit_amt,    &pj_block::eic_amt, &pj_block::fica_amt,   &pj_block::medicare_amt,
    &pj_block::tax16_amt,  &pj_block::sit_amt, &pj_block::sdi_amt,    &pj_block::su_amt,
    &pj_block::su_er_amt,  &pj_block::ot1_amt, &pj_block::ot1_er_amt, &pj_block::ot2_amt,
    &pj_block::ot2_er_amt, &pj_block::lit_amt, &pj_block::net_pay};

// Copies the members that stored_values is about to overwrite with the old check. The employee is
// among them, because the old check may belong to someone else.
kept_values set_aside(pj_block *b) {
  kept_values k{};
  k.emp_mldma = b->emp_mldma;
  k.posted_gross = b->posted_gross;
  for (int i = 0; i < 15; ++i) k.taxes[i] = b->*tax_members[i];
  k.pretax_ded_total = b->pretax_ded_total;
  k.aftertax_ded_total = b->aftertax_ded_total;
  k.health_ins_amt = b->health_ins_amt;
  k.tot = b->tot;
  k.hours[0] = b->vac_hours_neg;
  k.hours[1] = b->vac_hours_pos;
  k.hours[2] = b->sick_hours_neg;
  k.hours[3] = b->sick_hours_pos;
  return k;
}

void put_back(pj_block *b, const kept_values &k) {
  b->emp_mldma = k.emp_mldma;
  b->posted_gross = k.posted_gross;
  for (int i = 0; i < 15; ++i) b->*tax_members[i] = k.taxes[i];
  b->pretax_ded_total = k.pretax_ded_total;
  b->aftertax_ded_total = k.aftertax_ded_total;
  b->health_ins_amt = k.health_ins_amt;
  b->tot = k.tot;
  b->vac_hours_neg = k.hours[0];
  b->vac_hours_pos = k.hours[1];
  b->sick_hours_neg = k.hours[2];
  b->sick_hours_pos = k.hours[3];
}

// stored_values adds to several of these totals rather than setting them, so this has to run first
// or the new check's amounts would be mixed into the old one's.
void clear_amounts(pj_block *b) {
  for (int i = 0; i < 15; ++i) b->*tax_members[i] = 0;
  b->pretax_ded_total = b->aftertax_ded_total = 0;
  b->tot.pretax_total = b->tot.prepaid_wages = b->tot.reimb_wages = 0;
  for (int64_t &x : b->tot.exempt) x = 0;
  for (int64_t &x : b->tot.pretax_kind) x = 0;
  b->vac_hours_neg = b->vac_hours_pos = b->sick_hours_neg = b->sick_hours_pos = 0;
}

// The new values from the screen (the hours, exempt amounts and pre-tax totals).
void screen_values(pj_block *b, int16_t db) {
  // Zeroed here because the helpers below add to these totals; running this twice therefore gives
  // the same result as once.
  b->vac_hours_neg = b->vac_hours_pos = b->sick_hours_neg = b->sick_hours_pos = 0;
  for (int64_t &x : b->tot.pretax_kind) x = 0;
  for (int64_t &x : b->tot.exempt) x = 0;
  b->pretax_ded_total = 0;
  b->tot.pretax_total = 0;
  wage_lines(b, nullptr, true);
  ticket_exempt(b, db, pj_link(b->pmt[pl_TT], 1), false);
  for (uint16_t k = 1; k < trn_max_lines; ++k) {
    const std::string bt = pj_line(b->pmt[pl_BT], k);
    if (bt.empty()) break;
    pretax_add(b, value_of(bt), bits_of(pj_line(b->pmt[pl_PC], k)));
  }
}

// The old values from the stored check and its entry; they stay 0 when it cannot be read.
void stored_values(pj_block *b, int16_t db) {
  memory_module *r = b->chk_rec;
  const int64_t entry = r ? fld_dint(r, pj_field::number, 1) : 0;
  const uint16_t file = dadfil(db, trn_table_name);
  memory_module *tj = entry && file ? rcredf(db, low_word(entry), high_word(entry), file) : nullptr;
  if (!tj) return;
  // The check's record holds line numbers, not amounts; this looks the amount up in the journal
  // entry. A number below 1 or above trn_max_lines gives 0.
  auto amount = [&](int64_t n) -> int64_t {
    if (n <= 0 || n > trn_max_lines) return 0;
    return value_of(rec_text(tj, trn_fld_amounts, static_cast<int16_t>(n)));
  };
  b->tot.prepaid_wages = value_of(rec_text(r, 5, 0));
  b->tot.pretax_total = value_of(rec_text(r, 7, 0));
  const std::pair<int16_t, int64_t pj_block::*> taxes[] = {
      {pj_field::fit_line, &pj_block::fit_amt},
      {pj_field::eic_line, &pj_block::eic_amt},
      {pj_field::sit_line, &pj_block::sit_amt},
      {pj_field::lit_line, &pj_block::lit_amt},
      {pj_field::fica_line, &pj_block::fica_amt},
      {pj_field::medicare_line, &pj_block::medicare_amt},
      {pj_field::tax16_line, &pj_block::tax16_amt},
      {pj_field::sdi_line, &pj_block::sdi_amt},
      {pj_field::su_line, &pj_block::su_amt},
      {pj_field::su_er_line, &pj_block::su_er_amt},
      {pj_field::ot1_line, &pj_block::ot1_amt},
      {pj_field::ot1_er_line, &pj_block::ot1_er_amt},
      {pj_field::ot2_line, &pj_block::ot2_amt},
      {pj_field::ot2_er_line, &pj_block::ot2_er_amt}};
  for (const auto &[field, member] : taxes) {
    const int64_t n = value_of(rec_text(r, field, 0));
    if (!n) continue;
    b->*member = member == &pj_block::eic_amt ? amount(n) : -amount(n);
  }
  wage_lines(b, r, false);
  ticket_exempt(b, db, fld_dint(r, pj_field::ticket, 1), true);
  for (int16_t k = 1; k < trn_max_lines; ++k) {
    const std::string t = rec_text(r, pj_field::pretax_lines, k);
    // A blank ends the list, while a line number of 0 is passed over and the walk goes on.
    if (t.empty()) break;
    if (const int64_t n = value_of(t))
      // The entry holds the deduction as a credit.
      pretax_add(b, -amount(n), bits_of(rec_text(r, pj_field::pretax_letters, k)));
  }
  for (int16_t k = 1; k < trn_max_lines; ++k) {
    const std::string t = rec_text(r, pj_field::aftertax_lines, k);
    if (t.empty()) break;
    if (const int64_t n = value_of(t)) b->aftertax_ded_total += amount(n);
  }
  // The entry's credits were added up with their sign, so the total is turned once at the end.
  b->aftertax_ded_total = -b->aftertax_ded_total;
  b->net_pay = -amount(value_of(rec_text(r, pj_field::net_line, 0)));
  // The gross is rebuilt from its parts: net 70000, fit 10000, fica 5000, pre-tax 10000 and
  // after-tax 5000 give 100000. An eic amount is taken off because it raised the net without being
  // wages. tax16_amt and the members ending in _er_amt have no part in the sum.
  b->posted_gross = b->aftertax_ded_total + b->pretax_ded_total + b->net_pay + b->lit_amt +
                    b->ot2_amt + b->ot1_amt + b->su_amt + b->sdi_amt + b->sit_amt +
                    b->medicare_amt + b->fica_amt + b->fit_amt - b->eic_amt;
  // The employee is taken from the entry's name, not from the screen, so that the old figures come
  // off the person they were posted to. If the name cannot be read, emp_mldma keeps its value.
  const int64_t name = fld_dint(tj, trn_fld_name, 1);
  if (memory_module *n = name ? rcred(db, low_word(name), high_word(name)) : nullptr) {
    b->emp_mldma = fld_dint(n, 3, 1);
    sb_free_module(n);
  }
  sb_free_module(tj);
}

// The first amount line of the check without an account: its prompt (0: every line has one).
uint16_t line_without_account(pj_block *b, uint16_t *line) {
  auto lines = [&](pj_label amount, pj_label account) -> uint16_t {
    for (uint16_t k = 1; k < trn_max_lines; ++k) {
      const std::string v = pj_line(b->pmt[amount], k);
      // A blank amount ends the walk only beyond the prompt's last line, so a gap in the middle
      // does not hide a later line that lacks its account.
      if (v.empty() &&
          k > static_cast<uint16_t>(
                  b->pmt[amount] ? fld_text_count(nullptr, static_cast<int16_t>(b->pmt[amount]))
                                 : 0))
        break;
      // An amount of 0 needs no account.
      if (value_of(v) && !pj_link(b->pmt[account], k)) {
        *line = k;
        return b->pmt[account];
      }
    }
    return 0;
  };
  // The order decides which prompt the cursor goes to when several lack an account. pl_EA is
  // walked twice because its amounts need an account in both pl_EG and pl_EC.
  for (auto [a, g] :
       {std::pair{pl_GP, pl_GA}, {pl_BT, pl_BA}, {pl_OD, pl_OA}, {pl_EA, pl_EG}, {pl_EA, pl_EC}})
    if (uint16_t p = lines(a, g)) return p;
  *line = 1;
  // These lines hold the employee's amount at element 0 and its account at element 1. pl_ME is
  // tested apart since its amount is read at element 1.
  for (pj_label l : {pl_FI, pl_EI, pl_FC, pl_SI, pl_SD, pl_SU, pl_OT1, pl_OT2, pl_LI}) {
    const uint16_t p = b->pmt[l];
    if (value_of(pj_line(p, 0)) && !pj_link(p, 1)) return p;
  }
  if (value_of(pj_line(b->pmt[pl_ME], 1)) && !pj_link(b->pmt[pl_ME], 1)) return b->pmt[pl_ME];
  // An employer's share: its expense side (its liability goes only with an account).
  for (pj_label l : {pl_FC, pl_ME, pl_SD, pl_SU, pl_OT1, pl_OT2}) {
    const uint16_t p = b->pmt[l];
    if (value_of(pj_line(p, 2)) && pj_link(p, 7) && !pj_link(p, 13)) return p;
  }
  if (value_of(pj_line(b->pmt[pl_FC], 3)) && pj_link(b->pmt[pl_FC], 19) &&
      !pj_link(b->pmt[pl_FC], 25))
    return b->pmt[pl_FC];
  if (!pj_link(b->pmt[pl_NA], 0)) return b->pmt[pl_NA];
  return 0;
}

uint16_t day_of(const std::string &t) {
  return t.empty() ? 0 : str_to_date(t.c_str());
}

bool in_period(uint16_t day) {
  uint16_t end = 0;
  const uint16_t start = acc_period_start(&end);
  // An end of 0 means the period is open and runs to the highest day number. Both ends belong to
  // the period.
  const uint32_t last = end ? end : 0xFFFF;
  return day >= start && day <= last;
}

// The date against the period: 0 go on, 1 refused or not confirmed.
int32_t period_test(pj_block *b, uint16_t day, const char *refused, const char *ask) {
  if (in_period(day)) return 0;
  // Depending on doc_period_refuses, a date outside the period is either refused outright or put
  // to the user; answering no counts as a refusal.
  if (doc_period_refuses(b->period_override != 0)) {
    msg_show(msg_plain, refused);
    return 1;
  }
  return msg_ask(msg_yes_no, ask, 0, 0) ? 0 : 1;
}

// The number walk of a new check: a number another check (or, with the disbursements numbered
// alike, a disbursement) holds moves on to the next free one, said with its kind.
void number_walk(PWS *w, pj_block *b, int16_t db) {
  memory_module *index = pj_open_number_index(db);
  // The index is opened just to learn how many bytes of a number are significant. The number is
  // cut to that length, or to 40 for the buffer, so that the walk compares what the index can
  // hold.
  const int32_t sig = index ? index_sig(index) : static_cast<int32_t>(pj_number_length);
  if (index) sb_free_module(index);
  char number[41] = {};
  str_copy(pj_line(b->pmt[pl_NO], 1).c_str(), number, std::min<int32_t>(sig, 40));
  if (!number[0]) return;
  const std::string first = std::string(number).substr(0, 39);
  std::string kind;
  bool moved = false;
  const bool disbursements = globals_block()->system_flags & gb_sys_checks_in_disbursements;
  // Say checks 1001 and 1002 and disbursement 1003 exist and 1001 was typed. The first inner loop
  // moves to 1003, the second to 1004, and as no check holds 1004 the walk ends. The message calls
  // it a Paycheck number, after the first holder met. The counter bounds the walk if numbers keep
  // colliding.
  for (int guard = 0; guard < 100000; ++guard) {
    bool stepped = false;
    // The check's own record does not count as a collision. A nonzero result of acc_next_number
    // means the number cannot be stepped, and the loop gives up.
    for (int64_t at; (at = pj_find_number(db, number)) && at != b->chk_mldma;) {
      if (acc_next_number(number, std::min<int32_t>(sig, 40))) break;
      if (kind.empty()) kind = "Paycheck";
      stepped = moved = true;
    }
    if (disbursements)
      while (pj_find_disbursement(db, number)) {
        if (acc_next_number(number, std::min<int32_t>(sig, 40))) break;
        if (kind.empty()) kind = "Disbursement";
        stepped = moved = true;
      }
    if (!stepped || !disbursements) break;
    // A disbursement's step may land on a check: walk the checks again.
    if (!pj_find_number(db, number)) break;
  }
  if (!moved) return;
  pj_put(b->pmt[pl_NO], 1, number);
  std::string text =
      kind + " number " + first + " has been used.\rAssigning " + number + " instead.";
  if (text.size() > 199) text.resize(199);
  msg_show(msg_plain, text.c_str());
}

// The stored next number after a new check: read and advanced as the sequences say.
void advance_number(int16_t db, const std::string &filed, bool direct) {
  const char *station = globals_block()->station_id;
  char n[40] = {};
  if (direct) smod_next_number(db, "pj", "no", 2, "", n, sizeof n - 1);
  if (!n[0]) smod_next_number(db, "pj", "no", 0, station, n, sizeof n - 1);
  if (!n[0]) smod_next_number(db, "cd", "no", 0, station, n, sizeof n - 1);
  // A number far ahead of the sequence is taken as a one-off: with 1001 stored, filing 5000
  // changes nothing, while filing 1005 stores 1006.
  if (str_doc_number_value(filed.c_str()) - str_doc_number_value(n) >= 100) return;
  char next[64] = {};
  str_copy(filed.c_str(), next, sizeof next - 1);
  if (acc_next_number(next, sizeof next - 1)) return;
  char have[40] = {};
  // The new number goes back to a sequence that already has one: first direct deposit, then this
  // station's. Only when neither has a number is the disbursement sequence written.
  if (direct && smod_next_number(db, "pj", "no", 2, "", have, sizeof have - 1) && have[0]) {
    smod_store_number(db, "pj", "no", 2, "", next);
    return;
  }
  have[0] = 0;
  if (smod_next_number(db, "pj", "no", 0, station, have, sizeof have - 1) && have[0]) {
    smod_store_number(db, "pj", "no", 0, station, next);
    return;
  }
  smod_store_number(db, "cd", "no", 1, "", next);
}

bool direct_deposit(int16_t db, int64_t emp_mldma) {
  // The employee is read afresh, since pj_name has freed its copy by now. A record that cannot be
  // read counts as no direct deposit.
  memory_module *e = emp_mldma ? rcred(db, low_word(emp_mldma), high_word(emp_mldma)) : nullptr;
  if (!e) return false;
  const bool d = emp_direct_deposit(e);
  sb_free_module(e);
  return d;
}

// After filing (or with nothing to file): print, hand back, copy, show again or a new check.
int32_t closing_steps(PWS *w, pj_block *b, int16_t db) {
  b->for_change = 0;
  b->changed = 0;
  if (b->refile_flag) probe_log(b->emp_mldma, b->year_text);
  // A copy or a reload keeps the check on the screen, so neither printing nor handing back applies
  // to it.
  if (!b->copy_req && !b->reload_req) {
    char pim[40] = {};
    up_setting(nullptr, -1, "PIM", pim, sizeof pim - 1);
    if (std::strchr(pim, '2')) {
      doc_print_run run;
      run.program = "zrk106";
      run.screen = "ZRK106";
      run.settle_ms = 250;
      doc_print_through(run);
    }
    // Opened from a line of another document, the check is handed back to it and the program
    // quits. This must come before the branches below, which would prepare the screen for another
    // check.
    if (doc_opened_from_line(w)) {
      doc_hand_back(w, b->chk_mldma, pj_line(b->pmt[pl_NO], 1));
      rcclr(nullptr);
      release(b->tj_rec);
      release(b->chk_rec);
      b->reload_req = 0;
      pj_quit();
      return 0;
    }
  }
  // The screen's contents stay and become a new check: it gets the next number, and after a
  // refiling also the working date. The marks released and zeroed at the end make the next filing
  // add a record instead of replacing this one.
  if (b->copy_req) {
    show_mode(b, "Add:");
    const std::string next = pj_paycheck_number(db);
    if (!next.empty()) pj_put(b->pmt[pl_NO], 1, next);
    if (b->refile_flag) pj_put(b->pmt[pl_DT], 1, b->work_date_text);
    b->copy_req = 0;
    b->changed = 1;
  } else if (b->reload_req) {
    // Both records are let go first and then read again through load_paycheck. The stay flags are
    // set after it, so the load cannot undo them.
    release(b->tj_rec);
    release(b->chk_rec);
    w->pws_flags1 &= ~pws1_value_changed;
    load_paycheck(w, db);
    w->pws_flags1 |= pws1_stay | pws1_keep_line;
    b->reload_req = 0;
    return 0;
  } else {
    str_copy(pj_line(b->pmt[pl_bang], 1).c_str(), b->bang_text, 99);
    str_copy(pj_line(b->pmt[pl_ED], 1).c_str(), b->ed_text, 9);
    str_copy(pj_line(b->pmt[pl_DT], 1).c_str(), b->work_date_text, 9);
    // reset_paycheck empties the screen, so the net-pay account is lifted over it: its text and
    // the links of six prompts in a row. pj_name finds the link set and leaves the account alone.
    const uint16_t na = b->pmt[pl_NA];
    const std::string na_text = pj_line(na, 0);
    int64_t na_links[6] = {};
    for (int i = 0; i < 6 && na; ++i) na_links[i] = pj_link(static_cast<uint16_t>(na + i), 0);
    reset_paycheck(w, db);
    pj_put(na, 0, na_text);
    for (int i = 0; i < 6 && na; ++i) pj_put_link(static_cast<uint16_t>(na + i), 0, na_links[i]);
  }
  release(b->tj_rec);
  release(b->chk_rec);
  b->chk_mldma = 0;
  b->emp_mldma = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  b->reload_req = 0;
  return 0;
}

}  // namespace

// Puts the old check's amounts into the block, replacing those of the screen. A caller that still
// needs the screen's amounts must keep them aside first, as pj_file does.
void pj_stored_totals(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  if (!b) return;
  clear_amounts(b);
  stored_values(b, db);
}

void pj_screen_totals(PWS *w, int16_t db) {
  if (pj_block *b = pj_block_of(w)) screen_values(b, db);
}

// Returns 1 when the check must not be filed, and 0 when it may be. pj_file calls it before the
// first write, so a refusal here leaves the files as they were.
int32_t check_paycheck(PWS *w, int16_t db) {
  (void)db;
  pj_block *b = pj_block_of(w);
  if (ck_required()) return 1;
  if (b->name_err) return refuse(w, "Name error", b->pmt[pl_NM]);
  if (b->acct_err) return refuse(w, "Account error", b->acct_err_prompt);
  if (!pj_link(b->pmt[pl_NM], 0)) return refuse(w, "Name error", b->pmt[pl_NM]);
  if (pj_line(b->pmt[pl_DT], 1).empty()) return refuse(w, "Date error", b->pmt[pl_DT]);
  if (pj_line(b->pmt[pl_NO], 1).empty())
    return refuse(w, "Blank check number is not allowed", b->pmt[pl_NO]);
  // Every amount goes to an account: nothing is written before each line has one.
  uint16_t line = 1;
  if (const uint16_t p = line_without_account(b, &line)) {
    refuse(w, "Account error", p);
    w->cur_line = line;
    return 1;
  }
  // A voided check passes only with reload_req set. The mark is then wiped from the screen and the
  // void bit taken out of the letters in pl_FL, because write_paycheck builds the stored flags
  // from that prompt.
  const bool voided = b->chk_rec && (u16_item(b->chk_rec, pj_field::flag_word) & pj_flag_void);
  if (voided) {
    if (!b->reload_req) {
      msg_show(msg_plain, "Can't alter voided document");
      w->pws_flags1 |= pws1_stay;
      return 1;
    }
    b->void_drawn = b->void_shown = 0;
    if (b->pmt[pl_BV]) vanish(b->pmt[pl_BV], 1);
    prompt(1, 0);
    if (w->cur_prompt) prompt(36, w->cur_prompt);
    char letters[40] = {};
    acc_bits_to_flags(bits_of(pj_line(b->pmt[pl_FL], 1)) & ~uint32_t{pj_flag_void}, letters, 39);
    pj_put(b->pmt[pl_FL], 1, letters);
  }
  const uint32_t f = bits_of(pj_line(b->pmt[pl_FL], 1));
  // Typing the void letter would set the flag without voiding the journal entry, so it is refused
  // here.
  if ((f & pj_flag_void) && !voided)
    return refuse(w, "You must use F8 to void a document", b->pmt[pl_FL]);
  if (b->chk_rec && b->for_change && (f & 0x48) &&
      !msg_ask(msg_yes_no, "?Check has been printed or reconciled - proceed with change", 0, 0))
    return 1;
  if (b->chk_rec && b->tj_rec && (u16_item(b->tj_rec, trn_item_state) & tj_exported) &&
      !msg_ask(msg_yes_no, "Transaction has been exported - change anyway", 0, 0))
    return 1;
  return 0;
}

void write_paycheck(PWS *w, int16_t db) {
  pj_block *b = pj_block_of(w);
  memory_module *r = b->chk_rec;
  for (uint16_t i = 0; i < b->fld.count; ++i) {
    if (!b->fld.prompt[i] || !b->fld.field[i]) continue;
    // Blank prompts and those starting with 0xFF are not copied. On a refiling the record was
    // emptied beforehand, so a prompt cleared by the user leaves its field blank.
    const char *t = fld_text(nullptr, static_cast<int16_t>(b->fld.prompt[i]), 0);
    if (t && t[0] && static_cast<unsigned char>(t[0]) != 0xFF)
      fld_put(r, static_cast<int16_t>(b->fld.field[i]), 0, t);
  }
  w->pws_flags1 |= pws1_new_record;
  // The first write gives the check its address, which the ticket below has to store. The fields
  // put after it reach the file through the second rcwrt, in pj_file.
  b->chk_mldma = rcwrt(db, r);
  fld_put_dint(r, pj_field::period_end, 2, day_of(pj_line(b->pmt[pl_ED], 1).substr(0, 19)), 0);
  uint32_t flags = bits_of(pj_line(b->pmt[pl_FL], 1));
  if (b->refile_flag) flags |= pj_flag_refiled;
  flags |= pj_rate_bits(b->rate_div);
  if (pj_line(b->pmt[pl_TE], 1).rfind('Y', 0) == 0) flags |= pj_flag_final;
  // The field is two bytes wide, so just the low sixteen bits are stored.
  if (flags & 0xFFFF) fld_put_dint(r, pj_field::flag_word, 2, flags & 0xFFFF, 0);
  if (const int64_t t = b->ticket_mldma) {
    fld_put_dint(r, pj_field::ticket, 1, low_word(t), high_word(t));
    const uint16_t file = tt_ticket_file(db);
    if (memory_module *tt = file ? rcredlf(db, low_word(t), high_word(t), file) : nullptr) {
      // The ticket is marked paid and linked back to this check in the same operation, so a failed
      // filing takes both back.
      fld_put_dint(tt, tt_field::flag_word, 2, u16_item(tt, tt_field::flag_word) | tt_flag_paid, 0);
      fld_put_dint(tt, tt_field::hours, 0, low_word(b->chk_mldma), high_word(b->chk_mldma));
      rcwrtd(db, tt);
    }
  }
}

// Takes the posted check out of the employee's figures, then deletes its entry ('D'), voids it
// ('V') or readies it for replacement. The block must already hold the old check's amounts, since
// update_employee_ytd is called here with -1; pj_file runs stored_values just before.
void unpost_paycheck(PWS *w, int16_t db, char mode, memory_module **tj, int64_t *voiding) {
  pj_block *b = pj_block_of(w);
  if (!b) return;
  if (!b->tj_rec && b->chk_rec) {
    const int64_t e = fld_dint(b->chk_rec, pj_field::number, 1);
    const uint16_t file = dadfil(db, trn_table_name);
    if (e && file) b->tj_rec = rcredlf(db, low_word(e), high_word(e), file);
  }
  if (tj) *tj = b->tj_rec;
  if (!b->tj_rec) return;
  int64_t entry = b->chk_rec ? fld_dint(b->chk_rec, pj_field::number, 1) : 0;
  if (!entry) entry = b->tj_mldma;
  const bool voided = u16_item(b->tj_rec, trn_item_state) & tj_voided;
  // Voiding already took the amounts out of the employee's figures. Doing it again for a voided
  // check would subtract them twice.
  if (!voided) {
    b->chk_date = day_of(pj_line(b->pmt[pl_DT], 1));
    pj_put(b->pmt[pl_TE], 1, "");
    update_employee_ytd(w, db, -1);
  }
  if (mode == 'D') {
    trn_delete(db, entry);
    // The entry is gone, so both the block's pointer and the caller's are cleared.
    release(b->tj_rec);
    if (tj) *tj = nullptr;
  } else if (mode == 'V') {
    const int64_t v = trn_void(db, entry);
    if (voiding) *voiding = v;
  } else {
    // A voided entry filed again: its voiding entry goes, as an un-void takes it away, so that
    // nothing of the check stays that its record no longer names.
    trn_entry head{};
    if (voided && trn_read(db, entry, &head, nullptr, 0) == 0 && head.link &&
        !(head.state & trn_state_voiding))
      trn_delete(db, head.link);
    trn_update(db, entry, 0);
  }
}

// The questions and refusals come first, while nothing is written. The writing then runs as one
// operation under the filing lock, and the closing steps follow only if it succeeded.
int32_t pj_file(PWS *w) {
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  // A loaded check without changes is not written again; a copy, a reload or the filing key still
  // gets the closing steps.
  if (b->chk_rec && !b->for_change) {
    if (b->copy_req || b->reload_req || w->pmt_ctl.end_key == key_file)
      return closing_steps(w, b, db);
    b->reload_req = 0;
    return 0;
  }
  // Clears the reload request on the way out, so that a refused filing does not leave it set for
  // the next one, where it would let a voided check through.
  auto done = [&](int32_t rc) {
    b->reload_req = 0;
    return rc;
  };
  const bool held = b->chk_rec && b->for_change;
  // If the record lock was lost, someone else may have changed the check meanwhile. The screen is
  // then reset instead of writing over that change.
  if (!up_has_right(rights_class, rights_item, held ? right_change : right_add) ||
      (held && WeBrokeLock(db, low_word(b->chk_mldma), high_word(b->chk_mldma)))) {
    release(b->chk_rec);
    reset_paycheck(w, db);
    return done(0);
  }
  if (check_paycheck(w, db)) return done(0);
  if (value_of(pj_line(b->pmt[pl_NP], 1)) <= 0 &&
      !msg_ask(msg_yes_no, "?Check amount is less than or equal to zero - file anyway", 0, 0))
    return done(0);
  const uint16_t date = day_of(pj_line(b->pmt[pl_DT], 1));
  if (period_test(b, date, "Document date is outside current period",
                  "Document date is outside current period - file anyway"))
    return done(0);
  // Moving a check into the current period also changes the period it came from, so its original
  // date is tested too. When the new date lies outside, the user has already been asked once and
  // is not asked again.
  if (b->chk_rec && in_period(date)) {
    const int64_t e = fld_dint(b->chk_rec, pj_field::number, 1);
    if (memory_module *old = e ? rcred(db, low_word(e), high_word(e)) : nullptr) {
      const uint16_t day = static_cast<uint16_t>(fld_dint(old, trn_item_date, 2));
      sb_free_module(old);
      if (period_test(b, day, "Original document date is outside current period",
                      "Original document date is outside current period - file anyway"))
        return done(0);
    }
  }
  show_mode(b, "Filing...");

  memory_module *old_copy = nullptr, *old_tj = nullptr;
  const bool refile = b->chk_rec != nullptr;
  if (refile && doc_refile_declined()) {
    show_mode(b, "Change:");
    return done(0);
  }
  const std::string typed = pj_line(b->pmt[pl_NO], 1);
  bool filed = false;
  {
    // These objects end in reverse order: the lock is let go first, then the operation closes,
    // then the delayed writing. op.fail() must therefore be called inside this block, while the
    // operation is still open.
    doc_delayed_write bracket;
    // One operation of the record engine: a failure part way puts back all it wrote.
    rec_op_scope op(db);
    if (!refile) {
      b->chk_rec = rcalc(db, pj_file(db));
      release(b->tj_rec);
      b->refile_flag = 0;
    } else {
      // Copies of the check and its entry as they were, kept for the change events written after
      // filing.
      old_copy = rctmp();
      if (old_copy) rccpy(b->chk_rec, old_copy);
      if (b->tj_rec && (old_tj = rctmp())) rccpy(b->tj_rec, old_tj);
      // The order matters: the new amounts are read and set aside, the block is cleared and loaded
      // with the old ones, those are taken back, and the new ones return for posting. Without the
      // copy, the check would be posted with its old amounts.
      screen_values(b, db);
      const kept_values fresh = set_aside(b);
      clear_amounts(b);
      stored_values(b, db);
      unpost_paycheck(w, db, 'E', &b->tj_rec, nullptr);
      put_back(b, fresh);
      rcclr(b->chk_rec);
      b->refile_flag = 1;
    }
    doc_filing_lock lock(db, pj_file(db));
    if (b->chk_rec && lock.held()) {
      // The walk runs while the lock is held, so a number found free is still free when the check
      // is written. A check being changed keeps its number.
      if (!b->for_change) number_walk(w, b, db);
      write_paycheck(w, db);
      // The steps run left to right and stop at the first that fails. The last write comes after
      // posting so that the record is stored as posting left it.
      if (b->chk_mldma && post_paycheck(w, db) && update_employee_ytd(w, db, +1) &&
          rcwrt(db, b->chk_rec))
        filed = true;
    }
    if (filed) {
      if (b->refile_flag) {
        acc_doc_event(b->chk_rec, old_copy, "PJ", acc_event_filed);
        const uint16_t file = dadfil(db, trn_table_name);
        memory_module *now = old_tj && b->tj_mldma && file
                                 ? rcredf(db, low_word(b->tj_mldma), high_word(b->tj_mldma), file)
                                 : nullptr;
        if (now) {
          acc_doc_event(now, old_tj, "TJ of PJ", acc_event_filed);
          sb_free_module(now);
        }
      }
      const bool direct = direct_deposit(db, b->emp_mldma);
      const std::string number = pj_line(b->pmt[pl_NO], 1);
      doc_keep_last_key(w, number);
      // A refiled check used its number long ago, so it does not move the sequence.
      if (!b->refile_flag && !number.empty()) advance_number(db, number, direct);
    } else {
      op.fail();
    }
  }
  release(old_copy);
  release(old_tj);
  if (!filed) {
    // Nothing of it stays written: the screen keeps what was typed.
    pj_put(b->pmt[pl_NO], 1, typed);
    if (!refile) {
      release(b->chk_rec);
      // The address given to the new check went with the failed operation, so it must not be used
      // again; 0 makes the next attempt start a new record.
      b->chk_mldma = 0;
    } else {
      // The records in memory were already emptied and changed, so they are dropped and
      // load_paycheck reads the check again.
      release(b->chk_rec);
      release(b->tj_rec);
      load_paycheck(w, db);
    }
    msg_show(msg_plain,
             "The check could not be filed: nothing of it was written, and it is kept on the "
             "screen to be filed again.");
    show_mode(b, refile ? "Change:" : "Add:");
    w->pws_flags1 |= pws1_stay;
    return done(0);
  }
  return closing_steps(w, b, db);
}
