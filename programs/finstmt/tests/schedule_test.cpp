// Schedule columns: the dated amounts of schedule records spread over their days, the part in
// the column's days booked on the accounts' entries; the name filter; the journal postings
// before the first element in a balance column.
#include <gtest/gtest.h>

#include "statement_ledger.h"

namespace {

class Schedules : public StatementLedger {
 protected:
  void SetUp() override {
    StatementLedger::SetUp();
    for (const char *k : {"1000", "2000", "3000"}) gl(k);
    ASSERT_FALSE(date_text(base).empty());
  }
  // A schedule record named name with one amount element of the days from to to.
  int64_t schedule(const std::string &name, uint16_t from, uint16_t to, int64_t start,
                   int64_t end) {
    return document({{{1, 0}, name},
                     {{2, 1}, date_text(from)},
                     {{3, 1}, date_text(to)},
                     {{4, 1}, std::to_string(start)},
                     {{5, 1}, std::to_string(end)}});
  }
  // Element i of the account: the days from to to, pointing to the schedule record.
  void element(const std::string &account, int16_t i, uint16_t from, uint16_t to, int64_t sched) {
    const int64_t a = dma_.at(account);
    text(a, 3, i, date_text(from));
    text(a, 4, i, date_text(to));
    link(a, 5, i, sched);
  }
  const uint16_t base = 1000;  // day numbers of real dates
};

TEST_F(Schedules, ShareOfTheColumnsDays) {
  struct Case {
    const char *name;
    uint16_t from, to;  // the element's amount days, from base
    uint16_t col_from, col_to;
    int64_t booked;
    int64_t amount = 4000;  // at the element's end, from 0
  };
  const Case cases[] = {
      // 40 days, 10 of them in the column: share 2,500, part 1,000, booked 100,000.
      {"a quarter of the days", 1, 40, 11, 20, 100000},
      {"wholly inside the days", 12, 15, 11, 20, 400000},
      {"the column's first days", 1, 40, 1, 4, 40000},
      {"after the column", 21, 40, 11, 20, 0},
      // Share times amount passes 64 bits on the way.
      {"a large amount", 12, 15, 11, 20, 100000000000000000, 1000000000000000},
  };
  for (const Case &c : cases) {
    const int64_t s = schedule("RENT", base + c.from, base + c.to, 0, c.amount);
    element("1000", 1, base + c.from, base + c.to, s);
    run(form({{"1000", "", "", "2"}, {"2000", "", "", "2"}}),
        {{"5", 0, static_cast<uint16_t>(base + c.col_from),
          static_cast<uint16_t>(base + c.col_to)}});
    EXPECT_EQ(cell(0, "1000"), c.booked) << c.name;
    EXPECT_EQ(cell(0, "2000"), 0) << c.name;
  }
}

TEST_F(Schedules, TheFirstNameMetFixesTheFilter) {
  element("1000", 1, base + 1, base + 10, schedule("RENT", base + 1, base + 10, 0, 10));
  element("2000", 1, base + 1, base + 10, schedule("LEASE", base + 1, base + 10, 0, 20));
  element("3000", 1, base + 1, base + 10, schedule("RENT", base + 1, base + 10, 0, 30));
  struct Case {
    const char *filter;
    int64_t a, b, c;
  };
  for (const Case &c : {Case{"", 1000, 0, 3000}, Case{"LEASE", 0, 2000, 0}}) {
    memory_module *f = form({{"1000", "", "", "2"}, {"2000", "", "", "2"}, {"3000", "", "", "2"}});
    if (*c.filter) fld_put(f, form_fld::schedule_name, 1, c.filter);
    run(f, {{"5", 0, base, static_cast<uint16_t>(base + 20)}});
    EXPECT_EQ(cell(0, "1000"), c.a) << c.filter;
    EXPECT_EQ(cell(0, "2000"), c.b) << c.filter;
    EXPECT_EQ(cell(0, "3000"), c.c) << c.filter;
  }
}

TEST_F(Schedules, BalanceColumnTakesThePostingsBeforeTheFirstElement) {
  post(base - 5, {{700, "1000"}, {-700, "2000"}});
  post(base + 5, {{11, "1000"}, {-11, "2000"}});
  element("1000", 1, base + 1, base + 40, schedule("RENT", base + 1, base + 40, 0, 4000));
  // 'V' makes it a balance column: the postings of days 0 to the element's first day, once.
  run(form({{"1000", "", "", "2"}, {"2000", "", "", "2"}}),
      {{"5V", 0, static_cast<uint16_t>(base + 11), static_cast<uint16_t>(base + 20)}});
  EXPECT_EQ(cell(0, "1000"), 100000 + 700);
  EXPECT_EQ(cell(0, "2000"), -700);
}

}  // namespace
