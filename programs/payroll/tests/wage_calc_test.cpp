// The pay arithmetic of a check: wage lines by kind, pre-tax lines, time tickets and the
// balancing of an edited distribution.
#include "wage_calc.h"

#include <gtest/gtest.h>

namespace {

// The totals start zeroed, so each expectation sees only the lines passed in. The value
// pj_add_wage_line returns is dropped; what a line pays is checked through gross_pay.
pj_wage_totals run(const std::vector<pj_wage_line> &lines, int64_t rate_div = 1) {
  pj_wage_totals t{};
  for (const auto &l : lines) pj_add_wage_line(t, l, rate_div);
  return t;
}

// units_empty stays false and the account links stay 0, so a test that needs empty units or an
// Other account sets them on the line itself.
pj_wage_line line(int64_t units, int64_t rate, uint32_t kind = 0) {
  pj_wage_line l;
  l.units = units;
  l.rate = rate;
  l.kind = kind;
  return l;
}

TEST(PayOfALine, RoundsTwiceHalfAwayFromZeroAndDividesByTheRateDivisor) {
  struct {
    int64_t units, rate, div, pay;
  } cases[] = {
      {800, 1525, 1, 12200},      // 8.00 h at 15.25
      {800, 15250, 10, 12200},    // three decimals
      {800, 152500, 100, 12200},  // four decimals
      {1, 50, 1, 1},              // 0.5 cent up
      {-1, 50, 1, -1},            // and away from zero below it
      {33, 10005, 10, 330},       // 3301.65 -> 3302 -> 330.2 -> 330
      {-800, 1500, 1, -12000},
  };
  for (const auto &c : cases)
    EXPECT_EQ(pj_pay(c.units, c.rate, c.div), c.pay)
        << c.units << " x " << c.rate << " / " << c.div;
  // 33 x 10005 is 330165: truncated to 3301, then to 330, the same result as with rounding.
  EXPECT_EQ(pj_pay_truncated(33, 10005, 10), 330);
  // Here the two differ: 0.99 cent is cut to 0, where pj_pay would give 1.
  EXPECT_EQ(pj_pay_truncated(1, 99, 1), 0);
}

TEST(WageLines, EachKindLandsInItsTotals) {
  // Salary: 1,000.00 whatever its units.
  for (int64_t units : {0, 100, 4000, -300}) {
    // A salary line is always priced at 100 units, that is 1.00 x 100000, so empty, large and
    // negative units all pay the same.
    auto t = run({line(units, 100000, pj_kind::salary)});
    EXPECT_EQ(t.gross_pay, 100000) << units;
    EXPECT_EQ(t.salary_pay, 100000);
    EXPECT_EQ(t.regular_pay, 100000);
  }
  // Sick -8.00 hours: negative sick hours and a negative pay, no worked hours.
  auto sick = run({line(-800, 1500, pj_kind::sick)});
  // The sign of the units picks the field, so negative hours never net against positive ones.
  EXPECT_EQ(sick.sick_hours_neg, -800);
  EXPECT_EQ(sick.sick_hours_pos, 0);
  EXPECT_EQ(sick.gross_pay, -12000);
  EXPECT_EQ(sick.leave_amount, -12000);
  EXPECT_EQ(sick.hours_total, 0);
  EXPECT_EQ(sick.regular_pay, 0);
  // Regular 40 hours and a reimbursement of 50.00: gross up, taxable not.
  auto reimb = run({line(4000, 2000), line(100, 5000, pj_kind::reimbursement)});
  // 80000 + 5000. The 100 units of the reimbursement are a count and not time, which is why
  // hours_total stays at 4000.
  EXPECT_EQ(reimb.gross_pay, 85000);
  EXPECT_EQ(reimb.taxable_wages, 80000);
  EXPECT_EQ(reimb.reimb_wages, 5000);
  EXPECT_EQ(reimb.hours_total, 4000);
  // A prepaid line of 200.00: taxable up, gross not.
  auto pre = run({line(4000, 2000), line(100, 20000, pj_kind::prepaid)});
  // The prepaid amount is added to the gross and taken out again, while the taxable wages keep it:
  // 80000 + 20000.
  EXPECT_EQ(pre.gross_pay, 80000);
  EXPECT_EQ(pre.taxable_wages, 100000);
  EXPECT_EQ(pre.prepaid_wages, 20000);
  // Exempt from FIT only.
  auto fit = run({line(100, 30000, pj_kind::first_exempt)});
  // An exemption is recorded beside the taxable wages and does not lower them; the 30000 appears
  // in both.
  EXPECT_EQ(fit.exempt[ex_fit], 30000);
  for (int i = ex_fica; i < ex_count; ++i) EXPECT_EQ(fit.exempt[i], 0) << i;
  EXPECT_EQ(fit.taxable_wages, 30000);
  EXPECT_EQ(fit.pretax_total, 0);
  // Not taxable at all.
  auto nt = run({line(100, 30000, pj_kind::not_taxable)});
  // A line that is not taxable goes to pretax_total as a whole, with no entry per tax.
  EXPECT_EQ(nt.pretax_total, 30000);
  // Overtime: hours and overtime pay, not regular.
  auto ot = run({line(500, 3000, 0x2)});
  // Any bit of the overtime mask 0xE is enough, here 0x2. regular_amount first takes the pay and
  // then gives it back, so it must end at 0.
  EXPECT_EQ(ot.ot_hours, 500);
  EXPECT_EQ(ot.hours_total, 500);
  EXPECT_EQ(ot.overtime_pay, 15000);
  EXPECT_EQ(ot.overtime_amount, 15000);
  EXPECT_EQ(ot.regular_pay, 0);
  EXPECT_EQ(ot.regular_amount, 0);
  // A bonus with no units typed counts 1.00.
  pj_wage_line bonus = line(0, 25000, pj_kind::bonus);
  // Without this flag the zero units would be taken as typed and the line would add nothing to the
  // gross.
  bonus.units_empty = true;
  auto b = run({bonus});
  EXPECT_EQ(b.gross_pay, 25000);
  EXPECT_EQ(b.other_amount, 25000);
}

TEST(WageLines, RateDecimalsDivideTheRate) {
  // 10.00 units at a rate with three decimals: 1000 x 123450 / 100 = 1234500, then / 10 = 123450.
  // The next case has one more decimal and a divisor of 100, for the same pay.
  EXPECT_EQ(run({line(1000, 123450)}, 10).gross_pay, 123450);
  EXPECT_EQ(run({line(1000, 1234500)}, 100).gross_pay, 123450);
}

TEST(WageLines, OtherAccountsShareAnEntryAndTheTableKeepsTen) {
  // Only link 0 is set. It must not be 0, because an entry whose link 0 is 0 counts as free.
  auto other = [](int64_t acct, int64_t rate) {
    pj_wage_line l = line(100, rate, pj_kind::other);
    l.account[0] = acct;
    return l;
  };
  auto t = run({other(7, 1000), other(7, 2000), other(8, 500)});
  // Both lines for account 7 add up in the first entry, 1000 + 2000, and account 8 opens the
  // second. What the table takes leaves other_amount, hence the 0 below.
  EXPECT_EQ(t.other_acct[0].links[0], 7);
  EXPECT_EQ(t.other_acct[0].amount, 3000);
  EXPECT_EQ(t.other_acct[1].amount, 500);
  EXPECT_EQ(t.other_amount, 0);
  // Eleven different accounts of 1.00 each, one more than the table holds; entries fill in the
  // order the accounts arrive.
  std::vector<pj_wage_line> eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back(other(i, 100));
  auto full = run(eleven);
  for (int i = 0; i < pj_other_accounts; ++i) EXPECT_EQ(full.other_acct[i].links[0], i + 1);
  // The eleventh stays in the other pay (the first distribution line).
  EXPECT_EQ(full.other_amount, 100);
}

TEST(WageLines, DescriptionsFromTheKindBits) {
  EXPECT_EQ(pj_kind_description(0), "Regular");
  EXPECT_EQ(pj_kind_description(0x1), "Salary");
  // 0x2 and 0x4 both belong to the overtime mask and give its name once.
  EXPECT_EQ(pj_kind_description(0x6 | 0x10), "Overtime, Sick");
  // Exemption bits such as 0x2000 have no name and add nothing to the text.
  EXPECT_EQ(pj_kind_description(0x800 | 0x2000), "Pre-paid");
}

// Each amount goes either to pretax_total or to the exemptions its bits select, and to
// pretax_ded_total in both cases. A kind bit such as 0x400 stands for a set of exemptions and also
// fills its own pretax_kind slot; a kind of -1 means no slot.
TEST(PretaxLines, BitsGiveTheirExemptionsAndKinds) {
  struct {
    uint32_t bits;
    int64_t pretax;
    std::vector<int> exempt;
    int kind;
  } cases[] = {
      {0, 1000, {}, -1},
      {0x1, 1000, {}, -1},
      {0x2, 0, {ex_fit}, -1},
      {0x100, 0, {ex_su}, -1},
      {0x400, 0, {ex_fit, ex_sit}, 0},
      {0x800, 0, {ex_fit, ex_fica, ex_medicare, ex_tax16, ex_sit}, 1},
      {0x2000, 0, {ex_fit, ex_tax16, ex_sit}, 3},
  };
  for (const auto &c : cases) {
    pj_wage_totals t{};
    pj_add_pretax_line(t, 1000, c.bits);
    EXPECT_EQ(t.pretax_ded_total, 1000);
    EXPECT_EQ(t.pretax_total, c.pretax) << std::hex << c.bits;
    // All eight exemptions are compared, so one set by mistake fails as surely as one left out.
    for (int i = 0; i < ex_count; ++i) {
      bool want = false;
      for (int e : c.exempt) want = want || e == i;
      EXPECT_EQ(t.exempt[i], want ? 1000 : 0) << std::hex << c.bits << " exempt " << i;
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.pretax_kind[i], i == c.kind ? 1000 : 0);
  }
}

TEST(Tickets, PayHoursAndCharges) {
  pj_wage_totals t{};
  // Flag 0x4 means a divisor of 100: 800 x 152500 / 100 = 1220000, then / 100 = 12200.
  pj_add_ticket(t, {{800, false, 152500, 0}}, {}, 0x4);
  EXPECT_EQ(t.ticket_pay, 12200);
  EXPECT_EQ(t.hours_total, 800);
  EXPECT_EQ(pj_ticket_divisor(0x2), 10);
  // A flag word with neither 0x2 nor 0x4 leaves the rate undivided.
  EXPECT_EQ(pj_ticket_divisor(0x8), 1);

  pj_wage_totals half{};
  // Half an hour is paid in full, 50 x 2000 / 100 = 1000, but hours enter hours_total only when
  // they exceed 100 hundredths.
  pj_add_ticket(half, {{50, false, 2000, 0}}, {}, 0);
  EXPECT_EQ(half.ticket_pay, 1000);
  EXPECT_EQ(half.hours_total, 0);
  EXPECT_EQ(half.regular_pay, 1000);

  pj_wage_totals charged{};
  // A charge is an amount per hour, with the hours in hundredths: 25 x 800 / 100 = 200 off the
  // pay.
  pj_add_ticket(charged, {{800, false, 1500, 0}}, {{25, 800}}, 0);
  EXPECT_EQ(charged.ticket_pay, 12000 - 200);

  pj_wage_totals kinds{};
  // The prepaid line stays out of ticket_pay whatever other kind it carries. The reimbursement
  // stays in, and the sick line takes 400 x 1000 / 100 = 4000 off.
  pj_add_ticket(kinds,
                {{100, false, 5000, pj_kind::prepaid | pj_kind::bonus},
                 {100, false, 3000, pj_kind::reimbursement},
                 {-400, false, 1000, pj_kind::sick}},
                {}, 0);
  EXPECT_EQ(kinds.prepaid_wages, 5000);
  EXPECT_EQ(kinds.ticket_pay, 3000 - 4000);
  EXPECT_EQ(kinds.reimb_wages, 3000);
  EXPECT_EQ(kinds.sick_hours_neg, -400);
}

using amounts = std::vector<std::optional<int64_t>>;

TEST(Distribution, TheDifferenceGoesWhereTheRulesSay) {
  struct {
    const char *what;
    // The amounts with the edit already made: the new value is read out of this list, and only the
    // old one is given apart.
    amounts before;
    std::vector<bool> marked;
    size_t line;
    int64_t old_value;
    amounts after;
  } cases[] = {
      {"lowered: next unmarked line",
       {20000, 20000, 10000},
       {true, false, false},
       1,
       30000,
       {20000, 30000, 10000}},
      {"lowered, next marked: the one after",
       {20000, 20000, 10000},
       {true, true, false},
       1,
       30000,
       {20000, 20000, 20000}},
      {"lowered to 0: line 1",
       {30000, 0, 20000},
       {false, true, false},
       2,
       10000,
       {40000, 0, 20000}},
      {"raised past line 1: line 1 negative",
       {10000, 80000},
       {false, true},
       2,
       50000,
       {-20000, 80000}},
      {"line 1 raised: line 2 takes it, emptied below zero into line 1",
       {70000, 10000},
       {true, false},
       1,
       50000,
       {60000, std::nullopt}},
      {"lowered last line: a new line",
       {30000, 20000},
       {false, true},
       2,
       30000,
       {30000, 20000, 10000}},
  };
  for (auto &c : cases) {
    amounts a = c.before;
    const int64_t gross = 60000;
    // line counts from 1, hence the index less one.
    EXPECT_TRUE(pj_rebalance(a, c.marked, c.line, *a[c.line - 1], c.old_value, gross)) << c.what;
    EXPECT_EQ(a, c.after) << c.what;
  }
  amounts even = {30000, 30000};
  EXPECT_FALSE(pj_rebalance(even, {true, false}, 1, 30000, 20000, 60000));
}

}  // namespace
