// The arithmetic of a check's pay: the pay of a wage line, the totals by kind, the pre-tax
// deduction totals, the pay of a time ticket and the balancing of an edited distribution. The
// handlers read the screen's lines into these and write the results back.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Kind bits of a wage line (its code letters through acc_flags_to_bits).
namespace pj_kind {
constexpr uint32_t salary = 0x1, overtime = 0xE, sick = 0x10, vacation = 0x20, holiday = 0x40,
                   bonus = 0x80, reimbursement = 0x100, other = 0x200, piece_work = 0x400,
                   prepaid = 0x800, not_taxable = 0x1000, first_exempt = 0x2000, accrual = 0x400000;
}

// The eight amounts exempt from one tax each, in the order of the exemption bits.
enum pj_exempt : int {
  ex_fit,
  ex_fica,
  ex_medicare,
  ex_tax16,
  ex_sit,
  ex_sdi,
  ex_lit,
  ex_su,
  ex_count
};

// An account of a line of kind Other: links 0 to 4.
struct pj_other_account {
  int64_t links[5];
  int64_t amount;
};
constexpr int pj_other_accounts = 10;

struct pj_wage_totals {
  int64_t gross_pay, taxable_wages, pretax_total, exempt[ex_count], prepaid_wages, reimb_wages;
  int64_t pretax_ded_total, pretax_kind[5];  // kinds a to e: 0x400, 0x800, 0x1000, 0x2000, 0x4000
  int64_t hours_total, salary_pay, regular_pay, overtime_pay, ticket_pay;
  int32_t ot_hours, other_hours, regular_amount, overtime_amount, other_amount, leave_amount;
  int32_t vac_hours_neg, vac_hours_pos, sick_hours_neg, sick_hours_pos;
  pj_other_account other_acct[pj_other_accounts];  // an entry with link 0 == 0 is free
};

// units x rate / 100 / rate_div, each division rounded half away from zero.
int64_t pj_pay(int64_t units, int64_t rate, int64_t rate_div);
// The same with both divisions truncating (the one-line-per-wage-line distribution).
int64_t pj_pay_truncated(int64_t units, int64_t rate, int64_t rate_div);

struct pj_wage_line {
  int64_t units = 0;
  bool units_empty = false;  // "UN" holds no text
  int64_t rate = 0;
  uint32_t kind = 0;
  int64_t account[5] = {};  // the 64-bit elements of "UN" to "UN"+4 (kind Other)
};

// A wage line added into the totals; the line's pay (what it adds to the gross before prepaid).
int64_t pj_add_wage_line(pj_wage_totals &t, const pj_wage_line &l, int64_t rate_div);
// A pre-tax deduction line ("BT" amount, "PC" bits) added into the totals.
void pj_add_pretax_line(pj_wage_totals &t, int64_t amount, uint32_t bits);
// The description a line's kind bits give: "Regular", or the kinds joined ("Salary, Sick").
std::string pj_kind_description(uint32_t kind);

// A time ticket's line: hours (hundredths), rate, kind bits.
struct pj_ticket_line {
  int64_t hours = 0;
  bool hours_empty = false;
  int64_t rate = 0;
  uint32_t kind = 0;
};
// The rate divisor of a ticket's flag word (0x2: 10, 0x4: 100, else 1).
int64_t pj_ticket_divisor(uint32_t flags);
// A ticket's lines and per-hour charges (charge, hours) added into the totals; ticket_pay is
// set to the ticket's pay less the charges.
void pj_add_ticket(pj_wage_totals &t, const std::vector<pj_ticket_line> &lines,
                   const std::vector<std::pair<int64_t, int64_t>> &charges, uint32_t flags);

// A distribution after line `line` (1-based) changed from old_value to new_value: amounts[i]
// is line i + 1 (nullopt: empty), marked[i] its "LL" mark. The difference to gross goes to the
// line the rules choose; answers false when the lines already add up.
bool pj_rebalance(std::vector<std::optional<int64_t>> &amounts, const std::vector<bool> &marked,
                  size_t line, int64_t new_value, int64_t old_value, int64_t gross);
