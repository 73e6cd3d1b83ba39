// The employee's pay values on a time ticket: the rate, salary, burden, charge rate, default
// description, category and labor account of the payroll record, the employee's base pay-code
// bits, and the job cost and labor charge of a line made from them.
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "programs/common/employee_payroll.h"
#include "timecard.h"

namespace {

constexpr int16_t emp_burden = 68;        // "+v", "*v" or a rate (two decimals)
constexpr int16_t emp_charge = 69;        // the labor-charge rate
constexpr int16_t emp_default_desc = 5;   // the default line description
constexpr int16_t emp_default_cat = 18;   // the default category item number
constexpr int16_t item_charge_field = 9;  // the category's price: its labor-charge rate

// Bits of the payroll flag word (item -10) and the pay-code bits of the employee's regular lines
// each gives.
struct base_bit {
  uint16_t flag;
  uint32_t code;
};
constexpr base_bit base_bits[] = {{0x20, 0x2000},  {0x40, 0x20000},  {0x80, 0x80000},
                                  {0x100, 0xC000}, {0x200, 0x10000}, {0x400, 0x100000},
                                  {0x800, 0x40000}};

std::string element(memory_module *r, int16_t field, int16_t e, size_t max) {
  const char *t = fld_text(r, field, e);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF && n < max) ++n;
  return std::string(t, n);
}

void copy_text(const std::string &from, char *to, size_t room) {
  str_copy(from.c_str(), to, static_cast<int32_t>(room - 1));
}

int64_t two_decimals(std::string text) {
  char buf[40] = {};
  str_copy(text.c_str(), buf, sizeof buf - 1);
  str_to_scaled(buf, 2, sizeof buf - 1);
  return sb_text_to_int64(buf);
}

}  // namespace

int64_t tt_div(int64_t v, int64_t d) {
  if (d == 0) return v;
  sb_div_round(&v, low_word(d), high_word(d));
  return v;
}

int64_t tt_number(const std::string &text) {
  return sb_text_to_int64(text.c_str());
}

int64_t tt_salary_base(const tt_block *b) {
  const int64_t salary = tt_number(b->employee_salary);
  const int64_t hours = tt_number(b->salary_hours);
  return hours ? tt_div(salary * 100, hours) : 0;
}

int64_t tt_burden_of(const tt_block *b, const std::string &text) {
  if (text.empty()) return 0;
  const int64_t base = b->pay_rate ? b->pay_rate : tt_salary_base(b);
  if (text[0] == '+') return base + two_decimals(text.substr(1));
  if (text[0] == '*') return tt_div(base * two_decimals(text.substr(1)), 100);
  return two_decimals(text);
}

void tt_load_employee(tt_block *b, memory_module *pay) {
  b->pay_rate = 0;
  b->employee_rate[0] = b->employee_salary[0] = b->salary_hours[0] = 0;
  b->default_desc[0] = b->default_category[0] = 0;
  b->labor_acct = RelGL{};
  b->labor_acct_text[0] = 0;
  b->burden_rate = b->charge_rate = 0;
  b->base_code_bits = 0;
  if (!pay) return;
  b->pay_rate = emp_i32(pay, emp_item::hourly_rate);
  if (b->pay_rate)
    copy_text(std::to_string(b->pay_rate), b->employee_rate, sizeof b->employee_rate);
  if (const int64_t salary = emp_i32(pay, emp_item::salary)) {
    copy_text(std::to_string(salary), b->employee_salary, sizeof b->employee_salary);
    copy_text(std::to_string(emp_u16(pay, emp_item::std_hours)), b->salary_hours,
              sizeof b->salary_hours);
  }
  std::string burden = element(pay, emp_burden, 1, 39);
  if (burden.empty()) burden = b->program.burden;
  b->burden_rate = tt_burden_of(b, burden);
  b->charge_rate = tt_number(element(pay, emp_charge, 1, 19));
  copy_text(element(pay, emp_default_desc, 1, 39), b->default_desc, sizeof b->default_desc);
  copy_text(element(pay, emp_default_cat, 1, 19), b->default_category, sizeof b->default_category);
  // The wage account: element 1 (or 0, which names the same link) and the centers and job.
  RelGL a = emp_wage_account(pay);
  if (const int64_t first = fld_dint(pay, emp_field::wage_account, 1)) a.gl_account = first;
  b->labor_acct = a;
  if (a.gl_account) {
    char text[44] = {};
    dspaccount(&a, text, 42);
    copy_text(text, b->labor_acct_text, sizeof b->labor_acct_text);
  }
  const uint16_t flags = emp_u16(pay, emp_item::status_low);
  for (const base_bit &x : base_bits)
    if (flags & x.flag) b->base_code_bits |= x.code;
}

int64_t tt_item_cost(memory_module *item) {
  return item ? fld_dint(item, get_item_cost, 8) : 0;
}

int64_t tt_item_charge(memory_module *item) {
  return item ? tt_div(tt_number(element(item, item_charge_field, 1, 39)), 100) : 0;
}

int64_t tt_multiplier(uint32_t code) {
  if (code & 0x2) return 15;
  if (code & 0x4) return 20;
  if (code & 0x8) return 30;
  return 10;
}

void tt_line_amounts(PWS *w, uint16_t line) {
  tt_block *b = tt_block_of(w);
  if (!b) return;
  if (!b->program.charge_in_use) b->program.charge_in_use = b->program.labor_charge;
  const int64_t h = tt_number(tt_line(b->pmt[tt_UN], line));
  const int64_t m = tt_multiplier(tt_bits(tt_line(b->pmt[tt_CD], line).c_str()));
  const int64_t jam = tt_div(h * b->program.charge_in_use, 100);
  const int64_t jcs =
      tt_div(tt_div(b->pay_rate * h * m, 10) + h * (b->cost_rate - b->pay_rate), 100);
  tt_put(b->pmt[tt_JAM], line, std::to_string(jam));
  tt_put(b->pmt[tt_JCS], line, std::to_string(jcs));
}
