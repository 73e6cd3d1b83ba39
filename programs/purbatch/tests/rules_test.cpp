// The processing list's rules: which orders a run takes, which lines a row lists, where a
// received quantity goes, the run's invoice numbers and the sorted rows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rules.h"

namespace {

constexpr uint32_t today = 20000;

TEST(PurbatchSelection, CycleRules) {
  struct row {
    const char *criterion, *code;
    bool recurring;
    uint32_t last;
    bool due;
  } rows[] = {
      {"", "", false, 0, true},    // a plain order
      {"", "30", true, 0, false},  // no criterion never takes a recurring order
      {"", "MONTHLY", true, today - 400, false},
      {">30", "45", true, today - 40, false},  // 45 days not yet run out
      {">30", "45", true, today - 50, true},
      {">30", "20", true, today - 50, false},  // below the minimum
      {">30", "MONTHLY", true, today - 500, false},
      {">30", "", false, 0, false},  // a criterion takes recurring orders alone
      {"45", "45", true, today - 40, false},
      {"45", "45", true, today - 45, true},
      {">30", "45", true, today, false},  // invoiced today already
      {"45", "45", true, today, false},
      {"MONTHLY", "MONTHLY", true, today - 1, true},
      {"WEEKLY", "MONTHLY", true, today - 100, false},
      {">", "45", true, today - 45, true},  // '>' alone: a minimum of 1
  };
  for (const row &r : rows)
    EXPECT_EQ(pb_cycle_due(r.criterion, r.code, r.recurring, r.last, today), r.due)
        << "'" << r.criterion << "' code '" << r.code << "' last " << today - r.last;
}

TEST(PurbatchSelection, ZeroOpenLineKeepsEachQuantityWithItsLine) {
  const std::vector<pb_line> lines =
      pb_open_lines({"5", "0", "2"}, {"BOLTS", "NUTS", "WASHERS"}, {"10000", "20000", "30000"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].origin, 1);
  EXPECT_EQ(lines[0].quantity, "5");
  EXPECT_EQ(lines[0].description, "BOLTS");
  EXPECT_EQ(lines[0].amount, 500);
  EXPECT_EQ(lines[1].origin, 3);
  EXPECT_EQ(lines[1].quantity, "2");
  EXPECT_EQ(lines[1].description, "WASHERS");
  EXPECT_EQ(lines[1].amount, 600);
}

TEST(PurbatchSelection, OpenLines) {
  struct row {
    std::vector<std::string> open, costs;
    std::vector<int32_t> origins;
  } rows[] = {
      {{"0.5", "0"}, {"10000", "10000"}, {1}},    // a fraction of a unit is open
      {{"", "3"}, {"10000", "10000"}, {1, 2}},    // empty counts one unit
      {{"2", "", "4"}, {"10000", "", "1"}, {1}},  // both empty ends the lines
      {{"0", "0.0000"}, {"10000", "10000"}, {}},
  };
  for (const row &r : rows) {
    std::vector<int32_t> got;
    for (const pb_line &l : pb_open_lines(r.open, {}, r.costs)) got.push_back(l.origin);
    EXPECT_EQ(got, r.origins) << r.open[0];
  }
}

TEST(PurbatchFiling, QuantityPlacedOnMatchingLines) {
  struct row {
    int64_t received;
    std::vector<std::string> open, after;
    int64_t left;
  } rows[] = {
      {50000, {"5"}, {"0"}, 0},
      {80000, {"5", "10"}, {"0", "7"}, 0},
      {80000, {"0", "5", "10"}, {"0", "0", "7"}, 0},  // a line with nothing open is passed over
      {25000, {"4"}, {"1.5"}, 0},
      {30000, {""}, {"0"}, 20000},  // an empty open quantity is one unit
      {160000, {"5", "10"}, {"0", "0"}, 10000},
  };
  for (const row &r : rows) {
    int64_t left = -1;
    EXPECT_EQ(pb_place_quantity(r.received, r.open, &left), r.after) << r.received;
    EXPECT_EQ(left, r.left) << r.received;
  }
  EXPECT_FALSE(pb_still_open({"0", "0"}));
  EXPECT_TRUE(pb_still_open({"0", "0.5"}));
}

TEST(PurbatchFiling, RunNumbersStepOverUsedOnes) {
  const std::set<std::string> filed = {"1002"};
  std::string next;
  const std::vector<std::string> numbers = pb_run_numbers(
      "1001", 3, [&](const std::string &n) { return filed.count(n) != 0; }, &next);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1001", "1003", "1004"}));
  EXPECT_EQ(next, "1005");
}

TEST(PurbatchEditing, UnitCostFromAmount) {
  struct row {
    int64_t amount;
    const char *quantity;
    int64_t unit;
  } rows[] = {
      {1000, "4", 25000},  // 10.00 on 4 is 2.5000
      {1000, "", 100000},  // no quantity: one unit
      {1000, "0", 0},      // nothing to divide by
      {100, "3", 3333},   {-1000, "4", -25000},
  };
  for (const row &r : rows) EXPECT_EQ(pb_unit_cost(r.amount, r.quantity), r.unit) << r.quantity;
  EXPECT_EQ(pb_quantity_text(70000), "7");
  EXPECT_EQ(pb_quantity_text(15000), "1.5");
  EXPECT_EQ(pb_quantity_text(0), "0");
}

TEST(PurbatchEditing, SortSwapsWholeRows) {
  std::vector<std::string> rows = {"ZETA", "", "ALPHA", "MIKE", "ALPHA"};
  std::vector<std::string> keys = rows;
  std::vector<int> tags = {1, 2, 3, 4, 5};
  pb_sort_rows(keys, [&](int32_t r, int32_t s) {
    std::swap(rows[size_t(r - 1)], rows[size_t(s - 1)]);
    std::swap(tags[size_t(r - 1)], tags[size_t(s - 1)]);
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"ALPHA", "", "ALPHA", "MIKE", "ZETA"}));
  EXPECT_EQ(tags, (std::vector<int>{3, 2, 5, 4, 1}));
}

}  // namespace
