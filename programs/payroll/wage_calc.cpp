// The arithmetic of a check's pay (see wage_calc.h).
#include "wage_calc.h"

#include "common/rt/rounding.h"

namespace {

// With a zero divisor, or when the wide division reports failure, the value comes back undivided.
int64_t div_round(int64_t v, int64_t d) {
  int64_t out = v;
  if (d == 0 || !sb_div_round_wide(static_cast<__int128>(v), static_cast<__int128>(d), &out))
    return v;
  return out;
}

// The eight exemption bits run upward from first_exempt in the order of pj_exempt, so ex_sit (4)
// is 0x2000 << 4 = 0x20000. Reordering the enum would change which tax a bit exempts.
void add_exempt(pj_wage_totals &t, uint32_t kind, int64_t amount) {
  for (int i = 0; i < ex_count; ++i)
    if (kind & (pj_kind::first_exempt << i)) t.exempt[i] += amount;
}

// The Other-account table: the entry with the same links, else the first free one; an
// account past the table's ten is not recorded (false).
bool add_other_account(pj_wage_totals &t, const int64_t links[5], int64_t amount) {
  // Entries fill from the front without gaps, so the first free one ends the search. The caller
  // must pass a link 0 other than 0, or the entry written would still look free.
  for (auto &e : t.other_acct) {
    if (e.links[0] == 0) {
      for (int i = 0; i < 5; ++i) e.links[i] = links[i];
      e.amount = amount;
      return true;
    }
    // All five links have to agree; the same link 0 with another link 1 is a separate account.
    bool same = true;
    for (int i = 0; i < 5; ++i) same = same && e.links[i] == links[i];
    if (same) {
      e.amount += amount;
      return true;
    }
  }
  return false;
}

// For the int32_t fields of the totals; a value must fit 32 bits to be kept whole.
int32_t narrow(int64_t v) {
  return static_cast<int32_t>(v);
}

}  // namespace

// Rounding twice is part of the result: 1 x 1450 with divisor 10 gives 14.5, then 15, then 1.5,
// then 2, while one division by 1000 would give 1.
int64_t pj_pay(int64_t units, int64_t rate, int64_t rate_div) {
  const int64_t cents = div_round(units * rate, 100);
  return rate_div > 1 ? div_round(cents, rate_div) : cents;
}

int64_t pj_pay_truncated(int64_t units, int64_t rate, int64_t rate_div) {
  const int64_t cents = units * rate / 100;
  return rate_div > 1 ? cents / rate_div : cents;
}

// Two sets of totals are kept side by side. The *_amount fields begin with all pay in
// regular_amount and move it out by kind; the *_pay fields and the gross use the pay worked out
// again below, where a line may count as 1.00 unit.
int64_t pj_add_wage_line(pj_wage_totals &t, const pj_wage_line &l, int64_t rate_div) {
  using namespace pj_kind;
  const uint32_t k = l.kind;
  const int64_t u = l.units;
  const int64_t pay = pj_pay(u, l.rate, rate_div);
  if (k & sick) (u < 0 ? t.sick_hours_neg : t.sick_hours_pos) += narrow(u);
  if (k & vacation) (u < 0 ? t.vac_hours_neg : t.vac_hours_pos) += narrow(u);
  t.regular_amount += narrow(pay);
  // Worked hours come from lines with no kind below 0x1000 and from salary or overtime lines, even
  // when these carry further kinds. The tax bits from 0x1000 up play no part.
  if (!(k & 0xFFF) || (k & 0xF)) {
    t.hours_total += u;
    if (k & overtime) {
      t.ot_hours += narrow(u);
      t.overtime_amount += narrow(pay);
      t.regular_amount -= narrow(pay);
    }
  }
  // Sick, vacation, holiday, bonus and other. Reimbursement and piece-work are not in the mask and
  // stay in regular_amount.
  if (k & 0x2F0) {
    t.other_hours += narrow(u);
    const int64_t opay = u == 0 ? pj_pay(100, l.rate, rate_div) : pay;
    t.other_amount += narrow(opay);
    t.regular_amount -= narrow(opay);
    if (k & (sick | vacation | holiday)) t.leave_amount += narrow(opay);
    // Pay the account table accepts leaves other_amount, so it is not counted twice; if the table
    // is full it stays there.
    if ((k & other) && l.account[0] != 0 && add_other_account(t, l.account, opay))
      t.other_amount -= narrow(opay);
  }
  // Salary ignores its units. The kinds from sick to prepaid count 1.00 only when the units hold
  // no text, so a typed 0 pays nothing.
  const bool one = (k & salary) || ((k & 0xFF0) && u == 0 && l.units_empty);
  const int64_t a = pj_pay(one ? 100 : u, l.rate, rate_div);
  t.gross_pay += a;
  t.taxable_wages += a;
  if (k & salary) {
    t.salary_pay += a;
    t.regular_pay += a;
  } else if (k & overtime) {
    t.overtime_pay += a;
  } else if (!(k & 0x3F0)) {
    // Piece-work and prepaid lie outside 0x3F0 and therefore count as regular pay.
    t.regular_pay += a;
  }
  if (k & prepaid) {
    t.prepaid_wages += a;
    t.gross_pay -= a;
  }
  // Reimbursement is tested first, so its line never reaches the exemption bits. Likewise
  // not_taxable wins over single exemptions, since the whole amount is already in pretax_total.
  if (k & reimbursement) {
    t.reimb_wages += a;
    t.taxable_wages -= a;
  } else if (k >= not_taxable) {
    if (k & not_taxable)
      t.pretax_total += a;
    else
      add_exempt(t, k, a);
  }
  return a;
}

void pj_add_pretax_line(pj_wage_totals &t, int64_t amount, uint32_t bits) {
  t.pretax_ded_total += amount;
  // The kinds a to e and the exemptions each counts as.
  static const uint32_t kinds[5] = {0x400, 0x800, 0x1000, 0x2000, 0x4000};
  // Masks in the numbering of the bits parameter, where exemption i is 0x2 << i: 0x22 is ex_fit
  // and ex_sit, 0x3E the first five.
  static const uint32_t counts[5] = {0x22, 0x3E, 0x3E, 0x32, 0x3E};
  uint32_t b = bits;
  for (int i = 0; i < 5; ++i)
    if (bits & kinds[i]) {
      t.pretax_kind[i] += amount;
      // Collected with OR, so an exemption given by two kinds, or by a kind and its own bit, takes
      // the amount once.
      b |= counts[i];
    }
  // With no exemption bit (0x1FE) and no kind bit (0x7C00), the amount is pre-tax for every tax.
  if ((bits & 0x1FE) == 0 && !(bits & 0x7C00)) {
    t.pretax_total += amount;
    return;
  }
  for (int i = 0; i < ex_count; ++i)
    if (b & (0x2u << i)) t.exempt[i] += amount;
}

std::string pj_kind_description(uint32_t kind) {
  if (kind == 0) return "Regular";
  // The order here is the order in the text. A kind with only unnamed bits, such as 0x1000, gives
  // an empty string.
  static const struct {
    uint32_t bits;
    const char *name;
  } names[] = {{0x1, "Salary, "},          {0xE, "Overtime, "}, {0x10, "Sick, "},
               {0x20, "Vacation, "},       {0x40, "Holiday, "}, {0x80, "Bonus, "},
               {0x100, "Reimbursement, "}, {0x200, "Other, "},  {0x400, "Piece-work, "},
               {0x800, "Pre-paid, "}};
  std::string s;
  for (const auto &n : names)
    if (kind & n.bits) s += n.name;
  while (!s.empty() && (s.back() == ' ' || s.back() == ',')) s.pop_back();
  if (s.size() > 99) s.resize(99);
  return s;
}

int64_t pj_ticket_divisor(uint32_t flags) {
  // Tested before 0x2, so a word with both flags divides by 100.
  if (flags & 0x4) return 100;
  if (flags & 0x2) return 10;
  return 1;
}

void pj_add_ticket(pj_wage_totals &t, const std::vector<pj_ticket_line> &lines,
                   const std::vector<std::pair<int64_t, int64_t>> &charges, uint32_t flags) {
  using namespace pj_kind;
  // Only ticket_pay starts afresh; the other totals add to what the wage lines left. The gross and
  // the taxable wages are not touched here.
  t.ticket_pay = 0;
  const int64_t div = pj_ticket_divisor(flags);
  for (const auto &l : lines) {
    const uint32_t k = l.kind;
    const int64_t h = l.hours;
    const int64_t pay = pj_pay(h, l.rate, div);
    t.regular_amount += narrow(pay);
    if (!(k & 0x7F0) && h > 100) {
      t.hours_total += h;
      if (k & overtime) {
        t.ot_hours += narrow(h);
        t.overtime_amount += narrow(pay);
        t.regular_amount -= narrow(pay);
      }
    }
    if (k & sick) (h < 0 ? t.sick_hours_neg : t.sick_hours_pos) += narrow(h);
    if ((k & vacation) && h != 0) t.vac_hours_neg += narrow(h);
    if (k & 0x2F0) {
      t.other_hours += narrow(h);
      t.overtime_amount += narrow(pay);
      t.regular_amount -= narrow(pay);
    }
    const bool one = (k & salary) || ((k & 0xFF0) && h == 0 && l.hours_empty);
    const int64_t a = pj_pay(one ? 100 : h, l.rate, div);
    if (k & prepaid)
      t.prepaid_wages += a;
    else
      t.ticket_pay += a;
    if (k & salary) {
      t.salary_pay += a;
      t.regular_pay += a;
    }
    if (k & overtime) t.overtime_pay += a;
    if (!(k & 0x3F0)) t.regular_pay += a;
    if (k & reimbursement) {
      t.reimb_wages += a;
    } else if (k >= not_taxable) {
      if (k & not_taxable)
        t.pretax_total += a;
      else
        add_exempt(t, k, a);
    }
  }
  int64_t total = 0;
  // Charges are summed first and rounded once, so fractions of a cent from several charges can add
  // up.
  for (const auto &[charge, hours] : charges) total += charge * hours;
  t.ticket_pay -= div_round(total, 100);
}

// amounts must already hold new_value at the edited line; new_value and old_value only tell which
// way the edit went.
bool pj_rebalance(std::vector<std::optional<int64_t>> &amounts, const std::vector<bool> &marked,
                  size_t line, int64_t new_value, int64_t old_value, int64_t gross) {
  int64_t total = 0;
  // The sum stops at the first empty line, so amounts after a gap are not counted.
  size_t n = 0;
  while (n < amounts.size() && amounts[n]) total += *amounts[n++];
  if (total == gross || line == 0) return false;
  const int64_t d = gross - total;
  // Lines past the end of marked count as unmarked, which ends the searches below even when every
  // line is marked.
  auto is_marked = [&](size_t i) { return i < marked.size() && marked[i]; };
  auto add_to = [&](size_t i) {
    // The chosen line may lie past the end; the list then grows and the new line starts from 0.
    if (i >= amounts.size()) amounts.resize(i + 1);
    amounts[i] = amounts[i].value_or(0) + d;
  };
  // A lowered line passes the difference downward only, to the next unmarked line after it.
  if (new_value < old_value && new_value != 0) {
    size_t i = line;  // the line after `line`, 0-based
    while (is_marked(i)) ++i;
    add_to(i);
    return true;
  }
  if (new_value < old_value) {
    add_to(0);
    return true;
  }
  size_t i = line == 1 ? 1 : 0;
  while (is_marked(i)) ++i;
  add_to(i);
  if (i != 0 && *amounts[i] < 0) {
    const int64_t v = *amounts[i];
    amounts[i].reset();
    amounts[0] = amounts[0].value_or(0) + v;
  }
  return true;
}
