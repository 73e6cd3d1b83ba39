// Which orders a run takes by their invoicing cycle, what a row's lines amount to, and the
// quantities and numbers as the order keeps them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ordbatch.h"

namespace {

constexpr uint32_t run_day = 45000;  // the invoice date of the run

struct cycle_case {
  const char *cycle_text;
  const char *code;
  uint32_t days_since_invoiced;
  bool due;
};

TEST(OrdbatchCycle, TakesDueOrdersByTheirCycleCode) {
  const cycle_case cases[] = {
      // ">3": numeric codes of at least 3 once their interval has run out.
      {">3", "3", 3, true},
      {">3", "3", 2, false},
      {">3", "7", 7, true},
      {">3", "7", 10, true},
      {">3", "7", 6, false},
      {">3", "2", 2, false},
      {">3", "2", 400, false},
      // A letter code counts as no number: taken only by equality.
      {">3", "W", 400, false},
      {">W", "W", 1, true},
      {">W", "M", 400, false},
      {"W", "W", 1, true},
      {"W", "7", 400, false},
      // Plain numbers without '>' need the same code.
      {"7", "7", 7, true},
      {"7", "7", 6, false},
      {"7", "14", 20, false},
      // An order invoiced on the run's own day is never taken again.
      {">3", "W", 0, false},
      {"W", "W", 0, false},
      {">0", "5", 5, true},  // a zero limit counts as 1
  };
  for (const cycle_case &c : cases)
    EXPECT_EQ(ob_cycle_due(c.cycle_text, c.code, run_day - c.days_since_invoiced, run_day), c.due)
        << "cycle \"" << c.cycle_text << "\", code \"" << c.code << "\", " << c.days_since_invoiced
        << " days";
}

TEST(OrdbatchCycle, EmptyCycleTextSkipsEveryCycledOrder) {
  EXPECT_TRUE(ob_cycle_due("", "", run_day - 30, run_day));
  for (const char *code : {"3", "W", "0"})
    EXPECT_FALSE(ob_cycle_due("", code, run_day - 400, run_day)) << code;
}

TEST(OrdbatchAmount, LineWithoutQuantityCountsOneUnit) {
  struct amount_case {
    const char *quantity, *unit_price;
    int64_t cents;
  } cases[] = {
      {"", "125000", 1250},    {"  ", "125000", 1250},
      {"3", "125000", 3750},   {"0.5", "125", 1},
      {"2.5", "19999", 500},   {"0", "125000", 0},
      {"-2", "100000", -2000}, {"1000000", "999999900", 9999999000000},
      {"1", "50", 1},          {"-1", "50", -1},
      {"1", "49", 0},
  };
  for (const amount_case &c : cases)
    EXPECT_EQ(ob_line_amount(c.quantity, c.unit_price), c.cents)
        << "\"" << c.quantity << "\" x " << c.unit_price;
}

TEST(OrdbatchQuantity, KeepsFourDecimalsBothWaysWithoutTrailingZeros) {
  struct quantity_case {
    const char *typed;
    int64_t scaled;
    const char *shown;
  } cases[] = {
      {"2.5", 25000, "2.5"},        {" 3 ", 30000, "3"}, {"0.0001", 1, "0.0001"},
      {"-1.25", -12500, "-1.25"},   {"", 0, "0"},        {"x", 0, "0"},
      {"12.3400", 123400, "12.34"},
  };
  for (const quantity_case &c : cases) {
    EXPECT_EQ(ob_scaled_quantity(c.typed), c.scaled) << "\"" << c.typed << "\"";
    EXPECT_EQ(ob_quantity_text(c.scaled), c.shown) << c.scaled;
  }
  EXPECT_EQ(ob_quantity_text(INT64_MIN), "-922337203685477.5808");
  EXPECT_EQ(ob_number_text(-123456789012), "-123456789012");
}

TEST(OrdbatchLines, JoinedLinesGrowPastAnyFieldWidth) {
  std::string joined;
  const std::string long_line(300, 'x');
  for (int i = 0; i < 500; ++i) ob_append_line(joined, long_line);
  EXPECT_EQ(joined.size(), 500u * 301u);
  EXPECT_EQ(joined.front(), '\xFE');
  EXPECT_EQ(joined.substr(joined.size() - 301, 1), "\xFE");
}

TEST(OrdbatchExports, TableHoldsTheSeventeenHandlersByOrdinal) {
  uint32_t count = 0;
  const sb_export *t = ob_export_table(&count);
  ASSERT_EQ(count, 17u);
  const char *names[] = {"ini_G_ordbatch", "select",   "remov", "quit",   "file",
                         "number",         "amount",   "move",  "toggle", "leave_hilited",
                         "resort",         "customer", "item",  "clear",  "mouse_click",
                         "version_info",   "stayfield"};
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(t[i].ordinal, i + 1);
    EXPECT_STREQ(t[i].name, names[i]);
    EXPECT_NE(t[i].fn, nullptr) << names[i];
  }
}

}  // namespace
