// The deduction lines of a check from the employee's deductions: pre-tax and after-tax
// deductions, employer contributions, and the items that become wage lines (prepaid wages,
// accruals, other pay), each from its formula, within its limit and on its checks of the month.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/biz/withhold.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/rounding.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "payroll.h"
#include "programs/common/deduction_formula.h"
#include "wage_calc.h"

namespace {

constexpr uint16_t ev_line_inserted = 12;
constexpr uint16_t lines_max = 500;
// The room, in cents, given to a deduction that has no limit of its own.
constexpr int64_t no_limit = 999999999;

// Deduction fields of the employee record (element L: deduction L).
namespace ded {
constexpr int16_t formula = 9, checks = 10, kind = 19, limit = 20, taken = 21, codes = 22,
                  description = 36, w2 = 52;
constexpr int16_t expense01 = 3, expense2 = 10, expense3 = 11, expense4 = 12;
constexpr int16_t liability01 = 5, liability2 = 13, liability3 = 14, liability4 = 15;
// These two are read with a width of 2 where the fields above take an element number.
constexpr int16_t last_check_date = -8, checks_in_month = -20;
}  // namespace ded

std::string element(memory_module *e, int16_t f, int32_t l) {
  return pj_text_of(fld_text(e, f, static_cast<int16_t>(l)));
}

std::string letters_of(uint32_t bits) {
  char buf[40] = {};
  return acc_bits_to_flags(bits, buf, sizeof buf - 1) ? std::string(buf) : std::string();
}

// The account and its first center share one field in pairs, the other centers have a field each.
// Deduction 3 has its account in element 5, its first center in element 6, and centers 2 to 4 in
// element 3 of their fields. The job stays 0.
RelGL account(memory_module *e, int32_t l, bool expense) {
  RelGL g{};
  const auto two = static_cast<int16_t>(2 * l);
  const auto el = static_cast<int16_t>(l);
  g.gl_account = fld_dint(e, expense ? ded::expense01 : ded::liability01, two - 1);
  g.center1 = fld_dint(e, expense ? ded::expense01 : ded::liability01, two);
  g.center2 = fld_dint(e, expense ? ded::expense2 : ded::liability2, el);
  g.center3 = fld_dint(e, expense ? ded::expense3 : ded::liability3, el);
  g.center4 = fld_dint(e, expense ? ded::expense4 : ded::liability4, el);
  return g;
}

// The account's text into line `line` of prompt, its links into the 64-bit elements of that
// line of prompt to prompt + count - 1.
void put_account(uint16_t prompt, uint16_t line, const RelGL &g, int count) {
  // Without this test a missing prompt would send the links to prompts 0, 1, 2 and so on.
  if (!prompt) return;
  char t[101] = {};
  pj_put(prompt, line, g.gl_account ? dspaccount(&g, t, 100) : "");
  // Zero links are written too, so an earlier account leaves nothing behind on the line. A count
  // of 5 leaves out the job, 6 includes it.
  const int64_t links[6] = {g.gl_account, g.center1, g.center2, g.center3, g.center4, g.gl_job};
  for (int i = 0; i < count && i < 6; ++i)
    pj_put_link(static_cast<uint16_t>(prompt + i), line, links[i]);
}

// The names of the account's records, link by link while the links are set.
std::string account_names(int16_t db, const RelGL &g) {
  std::string out;
  for (int64_t link : {g.gl_account, g.center1, g.center2, g.center3, g.center4}) {
    // The first zero link or unreadable record ends the list, so a center behind a gap is not
    // named.
    if (!link) break;
    memory_module *r = rcred(db, low_word(link), high_word(link));
    if (!r) break;
    const std::string name = pj_text_of(fld_text(r, 2, 1));
    sb_free_module(r);
    if (!out.empty()) out += ", ";
    out += name;
  }
  if (out.size() > 39) out.resize(39);
  return out;
}

// A formula's value: cents with up to six decimals, read exactly; rounded to whole cents.
int64_t cents_of(const std::string &result) {
  return ded_value_cents(result);
}

// The check of the month this check is: the count of the last check's month goes on when the
// period ends in that month, else it starts again.
int32_t check_of_month(memory_module *e, const std::string &period_end) {
  const auto last = static_cast<uint16_t>(fld_dint(e, ded::last_check_date, 2));
  char date[12] = {};
  str_from_date6(last, date, sizeof date - 1);
  // With a stored count of 2 and both dates beginning with 03 the result is 3. With no last check
  // date, or a different beginning, it is 1.
  const bool same =
      last && period_end.size() >= 2 && std::strncmp(date, period_end.c_str(), 2) == 0;
  return same ? static_cast<int32_t>(fld_dint(e, ded::checks_in_month, 2)) + 1 : 1;
}

bool on_this_check(const std::string &checks, int32_t check) {
  return ded_on_period(checks, check);
}

// The pass that handles a deduction of this kind: 0 pre-tax, 1 after-tax, 2 wage lines, 3 employer
// contributions. Any other kind, an empty one included, counts as after-tax.
int pass_of(const std::string &kind, const std::string &w2) {
  if (kind == "B") return 0;
  if (kind == "E" || kind == "H") return 3;
  if (kind == "P" || kind == "S" || kind == "V" || kind == "W") return 2;
  (void)w2;
  return 1;
}

// The next free wage line: after the last line with a rate or units.
uint16_t free_wage_line(const pj_block *b) {
  uint16_t last = 0;
  for (uint16_t n = 1; n <= lines_max; ++n) {
    if (pj_line(b->pmt[pl_RT], n).empty() && pj_line(b->pmt[pl_UN], n).empty()) continue;
    last = n;
  }
  return static_cast<uint16_t>(last + 1);
}

uint16_t line_marked(const pj_block *b, int32_t l) {
  const uint16_t t1 = b->pmt[pl_T1];
  const int32_t n = t1 ? fld_text_count(nullptr, static_cast<int16_t>(t1)) : 0;
  for (int32_t i = 1; i <= n && i <= lines_max; ++i) {
    const std::string v = pj_line(t1, static_cast<uint16_t>(i));
    // A line the user took over carries a minus sign, so "-3" reads as -3 and no longer matches
    // deduction 3. The result 0 means no line is left to refresh.
    if (!v.empty() && sb_text_to_int64(v.c_str()) == l) return static_cast<uint16_t>(i);
  }
  return 0;
}

}  // namespace

// Makes or refreshes the screen lines of one pass from the employee record, which it reads anew
// and frees before it returns. The wage lines of pass 2 must come before pass 0, since both set
// ded_lines_marked and pass 2 adds lines only while that is clear.
void pj_deduction_setup(PWS *w, int16_t db, int pass) {
  pj_block *b = pj_block_of(w);
  // Pass 2 computes the wages while it runs; a call that comes back here from there must not start
  // another pass or free the record in use.
  if (!b || b->ded_busy) return;
  const bool changed = (w->pws_flags1 & pws1_value_changed) != 0;
  uint16_t *done = pass == 0   ? &b->pretax_done
                   : pass == 1 ? &b->aftertax_done
                   : pass == 3 ? &b->contrib_done
                               : nullptr;
  if (done) {
    // A pass already done runs again only after a value changed. Pass 2 has no such mark and runs
    // at each call.
    if (*done && !changed) return;
    *done = 1;
  }
  const uint16_t file = dadfil(db, get_employee_table);
  if (b->emp_rec) sb_free_module(b->emp_rec);
  b->emp_rec = b->emp_mldma && file
                   ? rcredf(db, low_word(b->emp_mldma), high_word(b->emp_mldma), file)
                   : nullptr;
  if (!b->emp_rec) return;
  const int32_t check = check_of_month(b->emp_rec, pj_line(b->pmt[pl_ED], 1));

  // Only a wage line's own columns change it: the same line number of another prompt does not.
  const uint16_t p = w->cur_prompt;
  const bool on_wage_line =
      p && ((b->pmt[pl_UN] && b->pmt[pl_UD] && p >= b->pmt[pl_UN] && p <= b->pmt[pl_UD]) ||
            p == b->pmt[pl_MW]);
  if (pass == 2 && b->ded_lines_marked && on_wage_line &&
      w->pmt_ctl.exit_code != ev_line_inserted) {
    const uint16_t t1 = b->pmt[pl_T1], line = std::max<uint16_t>(w->cur_line, 1);
    const std::string v = pj_line(t1, line);
    // The marker "3" becomes "-3", which cuts the line off from its deduction. The return ends the
    // whole pass, so no other wage line is refreshed in this call either.
    if (t1 && !v.empty()) {
      // The user changed a line the deductions made: it keeps what he typed.
      if (v[0] != '-') pj_put(t1, line, "-" + v);
      sb_free_module(b->emp_rec);
      b->emp_rec = nullptr;
      return;
    }
  }

  uint16_t next = 0;  // lines made by this pass
  // The record is tested at each turn because it may be gone after the wages were computed below.
  for (int32_t l = 1; l <= lines_max && b->emp_rec; ++l) {
    memory_module *e = b->emp_rec;
    const std::string formula = element(e, ded::formula, l);
    // The first empty formula ends the employee's list.
    if (formula.empty()) break;
    const std::string kind = element(e, ded::kind, l), w2 = element(e, ded::w2, l);
    if (pass_of(kind, w2) != pass) continue;
    const int64_t left =
        ded_limit_left(element(e, ded::limit, l), element(e, ded::taken, l)).value_or(no_limit);
    if (left <= 0) continue;
    if (!on_this_check(element(e, ded::checks, l), check)) continue;

    const pj_wage_totals &t = b->tot;
    // Gathered anew for each deduction, in the order the formula's quantities are numbered. A
    // pre-tax or after-tax line lowers net_before_ded, so with 100000 before a deduction of 5000
    // the next formula sees 95000.
    const int64_t q64[wh_quantity_count] = {b->regular_pay,
                                            b->overtime_pay,
                                            b->salary_pay,
                                            b->gross_pay + b->ticket_pay,
                                            t.pretax_ded_total,
                                            b->hours_total,
                                            b->ytd_wages + b->gross_pay + b->ticket_pay,
                                            b->net_before_ded,
                                            b->hours_total - t.ot_hours,
                                            t.ot_hours,
                                            t.other_hours};
    int32_t q[wh_quantity_count];
    for (int i = 0; i < wh_quantity_count; ++i) q[i] = static_cast<int32_t>(q64[i]);
    std::string value = ded_formula_value(e, q, formula, 99), description;
    // A formula may supply its own description after an exclamation mark: "2500!Dues" gives the
    // amount 2500 and the description "Dues".
    if (const size_t bang = value.find('!'); bang != std::string::npos) {
      description = value.substr(bang + 1, 39);
      value.resize(bang);
    }
    std::string upper = formula;
    for (char &c : upper) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
    // These formulas get no line here. They are left before the line is counted, so no empty line
    // results.
    if (upper.find("CA-SICK") != std::string::npos || upper.find("AZ-SICK") != std::string::npos)
      continue;
    int64_t amount = cents_of(value);
    bool capped = false;
    // With 3000 left of the limit, an amount of 5000 becomes 3000. The flag is needed later,
    // because the formula's text then no longer gives the amount.
    if (amount && amount > left) {
      amount = left;
      capped = true;
    }
    const std::string amount_text = amount ? std::to_string(amount) : "";
    const uint16_t line = ++next;

    if (pass == 0) {
      pj_put(b->pmt[pl_BT], line, amount_text);
      b->net_before_ded -= amount;
      pj_put(b->pmt[pl_W21], line, w2);
      const uint32_t own = acc_flags_to_bits(element(e, ded::codes, l).c_str());
      // Code bit 1 is the default when neither the deduction nor the check has codes; the check's
      // codes are added in every case.
      pj_put(b->pmt[pl_PC], line,
             letters_of(((own == 0 && b->exempt_codes == 0) ? 1u : own) | b->exempt_codes));
      put_account(b->pmt[pl_BA], line, account(e, l, false), 6);
      pj_put(b->pmt[pl_BL], line, std::to_string(l));
    } else if (pass == 1) {
      pj_put(b->pmt[pl_OD], line, amount_text);
      b->net_before_ded -= amount;
      pj_put(b->pmt[pl_W23], line, w2);
      put_account(b->pmt[pl_OA], line, account(e, l, false), 5);
      // The sixth link, not covered by the count of 5, is cleared here. The test keeps a missing
      // prompt from turning into prompt 5.
      if (b->pmt[pl_OA]) pj_put_link(static_cast<uint16_t>(b->pmt[pl_OA] + 5), line, 0);
      pj_put(b->pmt[pl_OL], line, std::to_string(l));
    } else if (pass == 3) {
      pj_put(b->pmt[pl_EA], line, amount_text);
      pj_put(b->pmt[pl_W22], line, w2);
      const RelGL expense = account(e, l, true);
      put_account(b->pmt[pl_EG], line, expense, 6);
      pj_put(b->pmt[pl_EO], line, std::to_string(l));
      put_account(b->pmt[pl_EC], line, account(e, l, false), 6);
      if (kind == "H" || w2 == "DD") {
        description = "Health Ins";
        b->health_ins_amt = amount;
      }
      // A description is sought in turn from the formula, the employee record and the names of the
      // expense account's records. The health insurance text set above comes before them all.
      if (description.empty()) description = element(e, ded::description, l).substr(0, 39);
      if (description.empty()) description = account_names(db, expense);
      pj_put(b->pmt[pl_ES], line, description);
    } else {
      // A wage line of its own: refreshed while it still carries the deduction's number.
      --next;
      uint16_t at;
      // Once lines are marked none is added: a deduction whose marker is gone or negated is passed
      // over.
      if (b->ded_lines_marked) {
        at = line_marked(b, l);
        if (!at) continue;
      } else {
        at = free_wage_line(b);
        pj_put(b->pmt[pl_T1], at, std::to_string(l));
      }
      // The kind is not empty here, since pass 2 takes only P, S, V and W. The deduction's codes
      // are moved up 12 bits to join the check's exempt bits and the kind of pay.
      const char k = kind[0];
      uint32_t bits =
          (acc_flags_to_bits(element(e, ded::codes, l).c_str()) << 12) | b->exempt_bits_a;
      const RelGL expense = account(e, l, true);
      if (k == 'S' || k == 'V') {
        if (!amount) continue;
        // An accrual is entered as negative units without a rate: 400 gives -400. It leaves
        // net_before_ded as it was.
        pj_put(b->pmt[pl_UN], at, std::to_string(-amount));
        pj_put(b->pmt[pl_RT], at, "");
        pj_put(b->pmt[pl_UD], at, k == 'S' ? "Sick Accrual Hours" : "Vacn Accrual Hours");
        bits |= k == 'S' ? pj_kind::sick : pj_kind::vacation;
      } else {
        // The pay in the rate's decimals.
        const int64_t div = b->rate_div < 1 ? 1 : b->rate_div;
        int64_t rate = amount;
        // Uncapped pay is scaled from the formula's text to keep its decimals: with a divisor of
        // 100, "1234.56" becomes 123456. Capped pay has only whole cents, so 3000 becomes 300000.
        if (!capped) {
          char t[120] = {};
          str_copy(value.c_str(), t, sizeof t - 1);
          str_to_scaled(t, div == 100 ? 2 : div == 10 ? 1 : 0, sizeof t - 1);
          rate = sb_text_to_int64(t);
        } else {
          rate = amount * div;
        }
        b->net_before_ded += rate;
        pj_put(b->pmt[pl_UN], at, "");
        pj_put(b->pmt[pl_RT], at, std::to_string(rate));
        bits |= k == 'P' ? pj_kind::prepaid : pj_kind::other;
        std::string ud = k == 'P' ? element(e, ded::description, l) : description;
        if (ud.empty() && k == 'W') ud = element(e, ded::description, l);
        if (ud.empty()) ud = k == 'P' ? "Pre-paid Wages" : account_names(db, expense);
        pj_put(b->pmt[pl_UD], at, ud);
      }
      pj_put(b->pmt[pl_MW], at, std::to_string(l));
      std::string letters;
      // The letters go in without their commas: "A,C" becomes "AC".
      for (char c : letters_of(bits))
        if (c != ',') letters += c;
      pj_put(b->pmt[pl_CD], at, letters);
      const int64_t links[5] = {expense.gl_account, expense.center1, expense.center2,
                                expense.center3, expense.center4};
      // A wage line's account links are kept in the units prompt and the four after it.
      for (uint16_t i = 0; i < 5 && b->pmt[pl_UN]; ++i)
        pj_put_link(static_cast<uint16_t>(b->pmt[pl_UN] + i), at, links[i]);
      // The wages are computed after each line so that the next deduction's formula sees the new
      // totals. ded_busy must be up around the call.
      b->ded_busy = 1;
      b->wages_done = 0;
      pj_compute_wages(w, db);
      b->ded_busy = 0;
      // Computing the wages may have freed the employee record, so it is read again for the next
      // turn.
      if (!b->emp_rec && file)
        b->emp_rec = rcredf(db, low_word(b->emp_mldma), high_word(b->emp_mldma), file);
    }
  }
  if (pass == 0 || pass == 2) b->ded_lines_marked = 1;
  if (b->emp_rec) sb_free_module(b->emp_rec);
  b->emp_rec = nullptr;
}
