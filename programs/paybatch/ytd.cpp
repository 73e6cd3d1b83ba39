// The year-to-date update of a filed batch paycheck: the checks of the month, the year-to-date
// items, the amounts taken toward each deduction's limit, the totals by deduction account, the
// vacation and sick balances, and the termination date of a final paycheck. The employee record
// is changed here and written by the filing.
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "paybatch.h"
#include "programs/common/employee_payroll.h"

namespace {

constexpr int16_t f_vacation = 7, f_sick = 8, f_kind = 19, f_taken = 21, f_accounts = 6,
                  f_account_totals = 37;
constexpr int16_t item_checks_in_month = -20;
constexpr int max_elements = 999;

std::string text_of(const char *t) {
  std::string s = t ? t : "";
  return s.substr(0, s.find('\xFF'));
}

int64_t value_of(const std::string &s) {
  return s.empty() ? 0 : sb_text_to_int64(s.c_str());
}

int64_t div_round(int64_t v, int64_t d) {
  if (!d) return v;
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

// Element e of a text field of amounts grows by v.
void grow(memory_module *r, int16_t field, int16_t e, int64_t v) {
  if (e <= 0) return;
  const int64_t n = value_of(text_of(fld_text(r, field, e))) + v;
  fld_put(r, field, e, std::to_string(n).c_str());
}

// The account's year-to-date total: the element of field 6 holding it (from element 1 on)
// gets field 37 of the same element grown; an account not held is appended. An empty list
// (element 1 and element 2 holding 0 or missing) takes the account at element 1; an element
// holding 0 elsewhere is kept as it is.
void account_total(memory_module *emp, int64_t account, int64_t amount) {
  if (!account) return;
  std::vector<int64_t> held;
  for (int16_t e = 1; e <= max_elements; ++e) {
    int missing = 0;
    const int64_t a = fld_dint_chk(emp, f_accounts, e, &missing);
    if (missing) break;
    held.push_back(a);
  }
  const bool empty = held.empty() || (held[0] == 0 && (held.size() < 2 || held[1] == 0));
  int16_t at = 1;
  if (!empty) {
    size_t i = 0;
    while (i < held.size() && held[i] != account) ++i;
    if (i < held.size()) {
      grow(emp, f_account_totals, static_cast<int16_t>(i + 1), amount);
      return;
    }
    if (held.size() >= max_elements) return;
    at = static_cast<int16_t>(held.size() + 1);
  }
  fld_put_dint(emp, f_accounts, at, low_word(account), high_word(account));
  fld_put(emp, f_account_totals, at, std::to_string(amount).c_str());
}

// The employee's deductions of a kind letter ("V", "S").
std::vector<int16_t> deductions_of(memory_module *emp, const char *kind) {
  std::vector<int16_t> out;
  const int32_t count = fld_text_count(emp, f_kind);
  for (int16_t k = 1; k <= count && k <= max_elements; ++k)
    if (text_of(fld_text(emp, f_kind, k)) == kind) out.push_back(k);
  return out;
}

// The hours of a kind accrued and taken: the accrual (negative hours) adds to what each
// deduction of the kind has taken, the balance loses the hours taken and gains those accrued.
void hours_balance(memory_module *emp, const int64_t hours[2], const char *kind, int16_t field) {
  if (hours[0] < 0)
    for (int16_t k : deductions_of(emp, kind)) grow(emp, f_taken, k, -hours[0]);
  if (hours[0] || hours[1]) grow(emp, field, 1, -hours[1] - hours[0]);
}

}  // namespace

bool pb_terminate_now(int16_t db, memory_module *emp) {
  const int64_t name = fld_dint(emp, 1, 0);
  std::string who;
  if (memory_module *n = name ? rcred(db, low_word(name), high_word(name)) : nullptr) {
    who = text_of(fld_text(n, 2, 1));
    sb_free_module(n);
  }
  std::string q = "!!! Final paycheck for " + who + " !!! Terminate now";
  if (q.size() > 199) q.resize(199);
  return msg_ask(msg_ask_no, q.c_str(), 0, 0) != 0;
}

void pb_update_ytd(pb_block *b, memory_module *emp, uint16_t check_day, const pb_paid &paid,
                   bool terminate) {
  const pb_image &im = b->image;

  // 1. The checks of the month: a check of another month (or year) than the last one begins
  // the count.
  const uint16_t last = emp_u16(emp, emp_item::last_paid);
  char d[12] = {}, l[12] = {};
  str_from_date8(check_day, d, 10);
  str_from_date8(last, l, 10);
  const std::string ds = d, ls = l;
  const bool same_month = last && ds.size() >= 8 && ls.size() >= 8 &&
                          ds.substr(0, 2) == ls.substr(0, 2) && ds.substr(4, 4) == ls.substr(4, 4);
  const uint16_t checks = emp_u16(emp, item_checks_in_month);
  emp_put_u16(emp, item_checks_in_month, same_month ? static_cast<uint16_t>(checks + 1) : 1);
  b->month_period = same_month ? static_cast<uint16_t>(checks + 1) : 1;
  emp_put_u16(emp, emp_item::last_paid, check_day);

  // 2. The year-to-date items.
  for (int i = 1; i < static_cast<int>(sizeof paid.items / sizeof paid.items[0]); ++i) {
    if (!paid.items[i]) continue;
    const auto item = static_cast<int16_t>(-2 * (i + 1));
    emp_put_i32(emp, item, emp_i32(emp, item) + paid.items[i]);
  }
  if (paid.health)
    emp_put_i32(emp, emp_item::ytd_health_ins,
                emp_i32(emp, emp_item::ytd_health_ins) + paid.health);

  // 3. The deduction lines: toward their limits, and the totals by account.
  for (int i = 0; i < paid.limit_count; ++i) {
    const pb_paid::limit_line &d = paid.limit_lines[i];
    if (!d.element || !d.amount) continue;
    grow(emp, f_taken, static_cast<int16_t>(d.element), d.amount);
    account_total(emp, d.account, d.amount);
  }

  // 4. Wage lines made by a deduction: their pay toward its limit.
  const int64_t divisor = b->rate_divisor ? b->rate_divisor : 1;
  for (int i = 0; i < pb_wage_lines; ++i) {
    const uint16_t d = im.wage_deduction[i];
    const int64_t rate = im.wage_rate[i];
    if (!d || !rate) continue;
    const uint32_t bits = pb_flags_bits(
        std::string(im.wage_flags[i], strnlen(im.wage_flags[i], sizeof im.wage_flags[i])).c_str());
    int64_t units = im.wage_units[i];
    if (!units) {
      if (!(bits & 0xFFF) || (bits & 0x40E)) continue;
      units = 100;
    }
    if (bits & 0x30) continue;
    grow(emp, f_taken, static_cast<int16_t>(d), div_round(div_round(units * rate, 100), divisor));
  }

  // 5 and 6. Vacation and sick hours.
  hours_balance(emp, paid.vacation_hours, "V", f_vacation);
  hours_balance(emp, paid.sick_hours, "S", f_sick);

  // 7. A final paycheck: the employee terminated when the user said so.
  if (im.final_paycheck && terminate) {
    emp_put_u16(emp, emp_item::termination, check_day);
    emp_put_u16(emp, emp_item::rehire, 0);
  }
}
