// The employee's year-to-date figures carried by one check: the year-to-date items, the checks
// of the month and the last check's date, the hours balances, the running totals of the
// employee's deduction entries, the totals by W-2 code and by deduction account, and the
// vacation and sick accruals. Sign +1 adds a check as the screen and the block hold it; sign -1
// takes a filed check back, its lines read from the stored check and its journal entry.
//
// Every change is worked out first and checked against the 32-bit range of the items and texts
// it lands in: a figure that would pass it refuses the whole update, and nothing is written.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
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
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/employee_payroll.h"

namespace {

constexpr char cant_adjust[] = "Can't adjust YTD totals";

// Employee record fields of the deduction entries, codes and accounts.
constexpr int16_t f_vac_balance = 7, f_sick_balance = 8, f_entry_kind = 19, f_entry_total = 21,
                  f_ded_accounts = 6, f_account_totals = 37, f_w2_codes = 66, f_w2_totals = 67;
constexpr int16_t item_checks_in_month = -20, ytd_pretax_ded = -72;
constexpr int max_elements = 999;

int64_t value_of(const std::string &s) {
  if (s.empty() || static_cast<unsigned char>(s[0]) >= 0x80) return 0;
  return sb_text_to_int64(s.c_str());
}

int64_t div_round(int64_t v, int64_t d) {
  if (d == 0) return v;
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

bool fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

std::string rec_text(memory_module *r, int16_t field, int16_t element) {
  return pj_text_of(fld_text(r, field, element));
}

// The changes of one update, gathered before any is made.
struct plan {
  memory_module *emp;
  std::map<int16_t, int64_t> items = {};                      // 4-byte item -> amount added
  std::map<std::pair<int16_t, int16_t>, int64_t> texts = {};  // (field, element) -> amount added
  std::vector<std::pair<std::string, int64_t>> codes = {};    // W-2 code, amount, in order
  std::vector<std::pair<int64_t, int64_t>> accounts = {};     // deduction account, amount, in order
  bool overflow = false;

  void item(int16_t i, int64_t v) { items[i] += v; }
  void text(int16_t f, int16_t e, int64_t v) {
    if (e > 0) texts[{f, e}] += v;
  }
  void code(const std::string &c, int64_t v) {
    if (!c.empty()) codes.push_back({c, v});
  }
  void account(int64_t a, int64_t v) {
    if (a) accounts.push_back({a, v});
  }

  // The W-2 code lists and the account lists resolved into text changes: a code or account
  // found gets its element's total changed, a new one is stored at the first free element.
  void resolve_lists() {
    std::vector<std::string> known;
    for (int16_t e = 1; e <= max_elements; ++e) {
      const std::string c = rec_text(emp, f_w2_codes, e);
      if (c.empty()) break;
      known.push_back(c);
    }
    for (const auto &[c, v] : codes) {
      size_t at = 0;
      while (at < known.size() && known[at] != c) ++at;
      if (at == known.size()) known.push_back(c);
      text(f_w2_totals, static_cast<int16_t>(at + 1), v);
      new_codes.resize(known.size());
      if (at + 1 == known.size()) new_codes[at] = c;
    }
    std::vector<int64_t> held;
    for (int16_t e = 1; e <= max_elements; ++e) {
      int missing = 0;
      const int64_t a = fld_dint_chk(emp, f_ded_accounts, e, &missing);
      if (missing) break;
      held.push_back(a);
    }
    for (const auto &[a, v] : accounts) {
      size_t at = 0;
      while (at < held.size() && held[at] != a) ++at;
      if (at == held.size()) held.push_back(a);
      text(f_account_totals, static_cast<int16_t>(at + 1), v);
      new_accounts.resize(held.size());
      if (at + 1 == held.size()) new_accounts[at] = a;
    }
  }
  std::vector<std::string> new_codes = {};
  std::vector<int64_t> new_accounts = {};

  // Whether every figure stays within 32 bits.
  bool check() const {
    for (const auto &[i, v] : items)
      if (!fits32(emp_i32(emp, i) + v)) return false;
    for (const auto &[k, v] : texts)
      if (!fits32(value_of(rec_text(emp, k.first, k.second)) + v)) return false;
    return true;
  }

  void apply() const {
    for (const auto &[i, v] : items) emp_put_i32(emp, i, emp_i32(emp, i) + v);
    for (size_t e = 0; e < new_codes.size(); ++e)
      if (!new_codes[e].empty())
        fld_put(emp, f_w2_codes, static_cast<int16_t>(e + 1), new_codes[e].c_str());
    for (size_t e = 0; e < new_accounts.size(); ++e)
      if (new_accounts[e])
        fld_put_dint(emp, f_ded_accounts, static_cast<int16_t>(e + 1), low_word(new_accounts[e]),
                     high_word(new_accounts[e]));
    for (const auto &[k, v] : texts) {
      const int64_t n = value_of(rec_text(emp, k.first, k.second)) + v;
      fld_put(emp, k.first, k.second, std::to_string(n).c_str());
    }
  }
};

// The W-2 code of a pre-tax deduction without its own: from its kind bits.
std::string pretax_code(uint32_t bits) {
  if (bits & 0x400) return "D";
  if (bits & 0x800) return "W";
  if (bits & 0x1000) return "";
  if (bits & 0x2000) return "C";
  if (bits & 0x4000) return "T";
  return "";
}

uint32_t bits_of(const std::string &letters) {
  return letters.empty() ? 0u : acc_flags_to_bits(letters.substr(0, 199).c_str());
}

std::string code3(const std::string &c) {
  return c.substr(0, 3);
}

// The TJ amount of line n (cents), 0 when the line is not there.
int64_t tj_amount(memory_module *tj, int64_t n) {
  if (!tj || n <= 0 || n > trn_max_lines) return 0;
  return value_of(pj_text_of(fld_text(tj, trn_fld_amounts, static_cast<int16_t>(n))));
}

// The deduction lines of the screen (+1).
void screen_lines(pj_block *b, plan &p) {
  for (uint16_t n = 1; n <= max_elements; ++n) {
    const std::string bt = pj_line(b->pmt[pl_BT], n);
    if (bt.empty()) break;
    const int64_t v = value_of(bt);
    p.text(f_entry_total, static_cast<int16_t>(value_of(pj_line(b->pmt[pl_BL], n))), v);
    std::string c = code3(pj_line(b->pmt[pl_W21], n));
    if (c.empty()) c = pretax_code(bits_of(pj_line(b->pmt[pl_PC], n)));
    p.code(c, v);
  }
  for (uint16_t n = 1; n <= max_elements; ++n) {
    const std::string od = pj_line(b->pmt[pl_OD], n);
    if (od.empty()) break;
    const int64_t v = value_of(od);
    p.text(f_entry_total, static_cast<int16_t>(value_of(pj_line(b->pmt[pl_OL], n))), v);
    p.code(code3(pj_line(b->pmt[pl_W23], n)), v);
    p.account(pj_link(b->pmt[pl_OA], n), v);
  }
  for (uint16_t n = 1; n <= max_elements; ++n) {
    const std::string ea = pj_line(b->pmt[pl_EA], n);
    if (ea.empty()) break;
    const int64_t v = value_of(ea);
    p.text(f_entry_total, static_cast<int16_t>(value_of(pj_line(b->pmt[pl_EO], n))), v);
    p.code(code3(pj_line(b->pmt[pl_W22], n)), v);
  }
}

// The deduction lines of the stored check and its entry (-1): each taken back.
void stored_lines(int16_t db, pj_block *b, plan &p) {
  memory_module *r = b->chk_rec;
  const int64_t entry = r ? fld_dint(r, pj_field::number, 1) : 0;
  const uint16_t file = dadfil(db, trn_table_name);
  memory_module *tj = entry && file ? rcredf(db, low_word(entry), high_word(entry), file) : nullptr;
  if (!tj) return;
  for (int16_t w = 1; w <= max_elements; ++w) {
    const std::string t = rec_text(r, pj_field::pretax_lines, w);
    if (t.empty()) {
      if (rec_text(r, pj_field::pretax_lines, static_cast<int16_t>(w + 1)).empty()) break;
      continue;
    }
    const int64_t v = -tj_amount(tj, value_of(t));
    p.text(f_entry_total, static_cast<int16_t>(value_of(rec_text(r, pj_field::pretax_numbers, w))),
           -v);
    std::string c = code3(rec_text(r, pj_field::pretax_w2, w));
    if (c.empty()) c = pretax_code(bits_of(rec_text(r, pj_field::pretax_letters, w)));
    p.code(c, -v);
  }
  for (int16_t w = 1; w <= max_elements; ++w) {
    const std::string t = rec_text(r, pj_field::aftertax_lines, w);
    if (t.empty()) break;
    const int64_t L = value_of(t);
    const int64_t v = -tj_amount(tj, L);
    p.text(f_entry_total,
           static_cast<int16_t>(value_of(rec_text(r, pj_field::aftertax_numbers, w))), -v);
    p.code(code3(rec_text(r, pj_field::aftertax_w2, w)), -v);
    if (L > 0 && L <= trn_max_lines)
      p.account(fld_dint(tj, trn_fld_accounts, static_cast<int16_t>(L)), -v);
  }
  for (int16_t w = 1; w <= max_elements; ++w) {
    const std::string t = rec_text(r, pj_field::contrib_lines, static_cast<int16_t>(2 * w - 1));
    if (t.empty()) break;
    const int64_t v = tj_amount(tj, value_of(t));
    p.text(f_entry_total, static_cast<int16_t>(value_of(rec_text(r, pj_field::contrib_numbers, w))),
           -v);
    p.code(code3(rec_text(r, pj_field::contrib_w2, w)), -v);
  }
  sb_free_module(tj);
}

// The entries of a kind letter ("V", "S").
std::vector<int16_t> entries_of(memory_module *emp, const char *kind) {
  std::vector<int16_t> out;
  for (int16_t k = 1; k <= max_elements; ++k) {
    const char *t = fld_text(emp, f_entry_kind, k);
    if (!t || !t[0] || static_cast<unsigned char>(t[0]) == 0xFF) {
      // Elements run to the last one kept.
      if (k > fld_text_count(emp, f_entry_kind)) break;
      continue;
    }
    if (pj_text_of(t) == kind) out.push_back(k);
  }
  return out;
}

bool setting_yes(pj_block *b, const char *key) {
  char v[40] = {};
  up_setting(b->program.defaults, -1, key, v, sizeof v - 1);
  return v[0] == 'Y' || v[0] == 'y';
}

}  // namespace

int32_t update_employee_ytd(PWS *w, int16_t db, int sign) {
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  const int64_t s = sign < 0 ? -1 : 1;
  const uint16_t emp_file = dadfil(db, get_employee_table);
  memory_module *emp = b->emp_mldma && emp_file
                           ? rcredlf(db, low_word(b->emp_mldma), high_word(b->emp_mldma), emp_file)
                           : nullptr;
  if (!emp) {
    msg_show(msg_notice, cant_adjust);
    return 0;
  }
  if (b->emp_rec && b->emp_rec != emp) sb_free_module(b->emp_rec);
  b->emp_rec = emp;
  plan p{emp};

  // The checks of the month and the last check's date.
  const uint16_t last = emp_u16(emp, emp_item::last_paid);
  char d8[12] = {}, l8[12] = {};
  str_from_date8(b->chk_date, d8, 10);
  str_from_date8(last, l8, 10);
  const std::string d = d8, l = l8;
  const std::string dy = d.size() >= 8 ? d.substr(4, 4) : "", dm = d.substr(0, 2);
  const std::string ly = l.size() >= 8 ? l.substr(4, 4) : "", lm = l.substr(0, 2);
  uint16_t checks = emp_u16(emp, item_checks_in_month);
  if (last && dy == ly && dm == lm) {
    checks = static_cast<uint16_t>(sign < 0 ? (checks ? checks - 1 : 0) : checks + 1);
  } else if (!last || dy > ly || (dy == ly && dm > lm)) {
    // A check of a later month (by year, then month) than the last one begins a month.
    checks = 1;
  }
  uint16_t last_paid = last;
  if (sign > 0 && last < b->chk_date) last_paid = b->chk_date;

  // The year-to-date items.
  const std::pair<int16_t, int64_t> items[] = {
      {emp_item::ytd_gross, b->posted_gross},
      {emp_item::ytd_prepaid, b->tot.prepaid_wages},
      {emp_item::ytd_reimbursed, b->tot.reimb_wages},
      {emp_item::ytd_fit, b->fit_amt},
      {emp_item::ytd_eic, b->eic_amt},
      {emp_item::ytd_sit, b->sit_amt},
      {emp_item::ytd_lit, b->lit_amt},
      {emp_item::ytd_fica, b->fica_amt},
      {emp_item::ytd_medicare, b->medicare_amt},
      {emp_item::ytd_tax16, b->tax16_amt},
      {emp_item::ytd_sdi, b->sdi_amt},
      {emp_item::ytd_su, b->su_amt},
      {emp_item::ytd_su_er, b->su_er_amt},
      {emp_item::ytd_ot1, b->ot1_amt},
      {emp_item::ytd_ot1_er, b->ot1_er_amt},
      {emp_item::ytd_ot2, b->ot2_amt},
      {emp_item::ytd_ot2_er, b->ot2_er_amt},
      {ytd_pretax_ded, b->pretax_ded_total},
      {emp_item::ytd_after_tax, b->aftertax_ded_total},
      {emp_item::ytd_fit_exempt, b->tot.pretax_total + b->tot.exempt[ex_fit]},
      {emp_item::ytd_fica_exempt, b->tot.pretax_total + b->tot.exempt[ex_fica]},
      {emp_item::ytd_medicare_exempt, b->tot.pretax_total + b->tot.exempt[ex_medicare]},
      {emp_item::ytd_tax16_exempt, b->tot.pretax_total + b->tot.exempt[ex_tax16]},
      {emp_item::ytd_sit_exempt, b->tot.pretax_total + b->tot.exempt[ex_sit]},
      {emp_item::ytd_sdi_exempt, b->tot.pretax_total + b->tot.exempt[ex_sdi]},
      {emp_item::ytd_su_exempt, b->tot.pretax_total + b->tot.exempt[ex_su]},
      {emp_item::ytd_lit_exempt, b->tot.pretax_total + b->tot.exempt[ex_lit]},
      {emp_item::ytd_pretax_a, b->tot.pretax_kind[0]},
      {emp_item::ytd_pretax_b, b->tot.pretax_kind[1]},
      {emp_item::ytd_pretax_c, b->tot.pretax_kind[2]},
      {emp_item::ytd_pretax_d, b->tot.pretax_kind[3]},
      {emp_item::ytd_pretax_e, b->tot.pretax_kind[4]},
      {emp_item::ytd_health_ins, b->health_ins_amt},
      {emp_item::ytd_net, b->net_pay},
  };
  for (const auto &[item, amount] : items)
    p.item(item, s * static_cast<int32_t>(static_cast<uint32_t>(amount)));

  // The hours balances.
  const int64_t vac = s * (int64_t{b->vac_hours_neg} + b->vac_hours_pos);
  const int64_t sick = s * (int64_t{b->sick_hours_neg} + b->sick_hours_pos);
  if (b->vac_hours_neg || b->vac_hours_pos) p.text(f_vac_balance, 1, -vac);
  if (b->sick_hours_neg || b->sick_hours_pos) p.text(f_sick_balance, 1, -sick);

  // Deduction entries, W-2 codes and deduction accounts.
  if (sign > 0)
    screen_lines(b, p);
  else
    stored_lines(db, b, p);

  // The accrual lines of the screen.
  for (uint16_t n = 1; n <= max_elements; ++n) {
    const std::string mw = pj_line(b->pmt[pl_MW], n);
    if (mw.empty()) break;
    const int64_t k = value_of(mw);
    if (!k || (bits_of(pj_line(b->pmt[pl_CD], n)) & 0x30)) continue;
    const std::string un = pj_line(b->pmt[pl_UN], n), rt = pj_line(b->pmt[pl_RT], n);
    const int64_t units = un.empty() ? 100 : value_of(un);
    const int64_t rate = rt.empty() ? 100 : value_of(rt);
    p.text(f_entry_total, static_cast<int16_t>(k),
           s * div_round(div_round(units * rate, 100), b->rate_div ? b->rate_div : 1));
  }

  // The vacation and sick accrual entries. A check taken back (sign -1, or the take-back of a
  // void or delete) gives back what its filing took.
  const bool takeback = sign < 0 || (w->pws_flags13 & pws13_takeback);
  auto accrual = [&](const char *kind, int32_t neg, int32_t pos, const char *key) {
    const int64_t a = s * neg, bb = s * pos;
    const bool all = setting_yes(b, key);
    if (!((a < 0 && !takeback) || (a > 0 && takeback) || all)) return;
    for (int16_t k : entries_of(emp, kind)) p.text(f_entry_total, k, -(a + (all ? bb : 0)));
  };
  accrual("V", b->vac_hours_neg, b->vac_hours_pos, "ALL VACATION HOURS ACCUMULATE");
  accrual("S", b->sick_hours_neg, b->sick_hours_pos, "ALL SICK HOURS ACCUMULATE");

  p.resolve_lists();
  if (!p.check()) {
    sb_free_module(emp);
    b->emp_rec = nullptr;
    msg_show(msg_notice, cant_adjust);
    return 0;
  }
  p.apply();
  emp_put_u16(emp, item_checks_in_month, checks);
  emp_put_u16(emp, emp_item::last_paid, last_paid);

  // The final paycheck.
  if (sign > 0 && pj_line(b->pmt[pl_TE], 1).rfind('Y', 0) == 0 && !b->refile_flag) {
    const int64_t name = fld_dint(emp, 1, 1);
    std::string who;
    if (memory_module *n = name ? rcred(db, low_word(name), high_word(name)) : nullptr) {
      who = rec_text(n, 2, 1);
      sb_free_module(n);
    }
    std::string q = "!!! Final paycheck for " + who + " !!! Terminate now";
    if (q.size() > 199) q.resize(199);
    if (msg_ask(msg_ask_no, q.c_str(), 0, 0)) {
      emp_put_u16(emp, emp_item::termination, b->chk_date);
      emp_put_u16(emp, emp_item::rehire, 0);
    }
  }
  b->emp_rec = nullptr;
  if (!rcwrtd(db, emp)) {
    msg_show(msg_notice, cant_adjust);
    return 0;
  }
  return 1;
}
