// The exchange table of a company database: one currency converts nothing, rates per
// currency convert both ways with rounding half away from zero, and what cannot be stored or
// converted is refused.
#include <gtest/gtest.h>

#include <string>

#include "rt/exchange.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

class Exchange : public CompanyDb {
 protected:
  // The base SetUp has to run first, since db_ comes from it. If the ASSERT fails, gtest skips the
  // test body.
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(ex_define_table(db_), ex_ok);
  }
  // ex_to_home writes its result only on success, so a refused conversion returns the -999 put
  // there first.
  int64_t to_home(const char *currency, int64_t amount, int32_t want = ex_ok) {
    int64_t out = -999;
    EXPECT_EQ(ex_to_home(db_, currency, amount, &out), want) << currency << " " << amount;
    return out;
  }
};

}  // namespace

// While no home currency is set, ex_rate answers ex_rate_one for any well-formed code, stored or
// not, so amounts come back unchanged. A missing table reads the same way, because home_of then
// yields "".
TEST_F(Exchange, OneCurrencyConvertsNothing) {
  char home[ex_code_max + 1] = "x";
  EXPECT_STREQ(ex_home(db_, home), "");
  for (const char *c : {"", "USD", "CAD", " eur "}) EXPECT_EQ(to_home(c, 12345), 12345) << c;
  const int16_t bare = new_company("BARE.DB", false);  // no exchange table at all
  int64_t out = 0;
  EXPECT_EQ(ex_to_home(bare, "CAD", 777, &out), ex_ok);
  EXPECT_EQ(out, 777);
}

// Rates are stored in millionths of the home currency, so 750000 is 0.75.
TEST_F(Exchange, RatesConvertBothWays) {
  ASSERT_EQ(ex_set_home(db_, "usd"), ex_ok);
  ASSERT_EQ(ex_store_rate(db_, "CAD", 750000), ex_ok);   // 0.75 USD per CAD
  ASSERT_EQ(ex_store_rate(db_, "GBP", 1250000), ex_ok);  // 1.25 USD per GBP
  reopen();
  char home[ex_code_max + 1];
  EXPECT_STREQ(ex_home(db_, home), "USD");
  struct Case {
    const char *currency;
    // Both results start from amount: home is amount * rate / one, back is amount * one / rate. So
    // back is no round trip: 10000 CAD are 7500 USD, while 10000 USD are 13333 CAD.
    int64_t amount, home, back;
  };
  const Case cases[] = {{"USD", 1001, 1001, 1001},
                        {"", 1001, 1001, 1001},
                        {"CAD", 10000, 7500, 13333},
                        {"cad", 1, 1, 1},  // 0.75 up, 1.33 down
                        {"CAD", -3, -2, -4},
                        {"GBP", 10000, 12500, 8000},
                        {"GBP", 2, 3, 2}};  // 2.5 away from zero, 1.6 up
  for (const auto &c : cases) {
    EXPECT_EQ(to_home(c.currency, c.amount), c.home) << c.currency << " " << c.amount;
    int64_t back = 0;
    EXPECT_EQ(ex_from_home(db_, c.currency, c.amount, &back), ex_ok) << c.currency;
    EXPECT_EQ(back, c.back) << c.currency << " " << c.amount;
  }
  // Once a home currency is set, a currency without a rate is an error instead of converting one
  // to one.
  to_home("EUR", 100, ex_not_found);
  // A rate of 0 is passed on as a null value, which deletes the key.
  ASSERT_EQ(ex_store_rate(db_, "CAD", 0), ex_ok);  // removed
  to_home("CAD", 100, ex_not_found);
}

// The home currency must be set first, or storing a rate for "USD" would be accepted.
TEST_F(Exchange, RefusesWhatCannotBeKept) {
  ASSERT_EQ(ex_set_home(db_, "USD"), ex_ok);
  EXPECT_EQ(ex_store_rate(db_, "USD", 2000000), ex_bad_argument);  // the home rate is 1
  EXPECT_EQ(ex_store_rate(db_, "", 2000000), ex_bad_argument);
  EXPECT_EQ(ex_store_rate(db_, "TOOLONGCODE", 2000000), ex_bad_argument);
  EXPECT_EQ(ex_store_rate(db_, "*HOME", 2000000), ex_bad_argument);
  EXPECT_EQ(ex_store_rate(db_, "CAD", -1), ex_bad_argument);
  ASSERT_EQ(ex_store_rate(db_, "XAU", 2000000000000), ex_ok);
  // The product of amount and rate already leaves the 64-bit range, so scale fails before it
  // divides.
  to_home("XAU", INT64_MAX / 1000, ex_overflow);
  int64_t out = 0;
  // The null result pointer is checked before the rate is looked up, so this isn't ex_not_found
  // although CAD has no rate.
  EXPECT_EQ(ex_to_home(db_, "CAD", 1, nullptr), ex_bad_argument);
  const int16_t bare = new_company("BARE.DB", false);
  // Storing needs the table, but reading a rate doesn't: without one there is no home currency and
  // the rate is one.
  EXPECT_EQ(ex_set_home(bare, "USD"), ex_no_table);
  EXPECT_EQ(ex_rate(bare, "USD", &out), ex_ok);
  EXPECT_EQ(out, ex_rate_one);
}
