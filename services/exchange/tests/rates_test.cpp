// The exchange table of a company database: one currency converts nothing; dated rates convert
// both ways by the rate in effect on the day, rounding half away from zero as the programs'
// money does; a customer's currency makes its documents foreign; a missing rate refuses filing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/pws.h"
#include "common/pws_flags.h"
#include "programs/common/money.h"
#include "rt/error.h"
#include "rt/exchange.h"
#include "rt/field.h"
#include "rt/string.h"
#include "testsupport/company_db.h"

namespace {

uint16_t day_of(int y, int m, int d) {
  return str_date_from_ymd(y, m, d);
}

class Exchange : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(xch_define_table(db_), xch_ok);
  }
  // A company in US dollars whose Canadian dollar is 0.75 from 1 March and 0.80 from 1 April
  // 2026, and whose pound is 1.25 from 1 January.
  void rates() {
    ASSERT_TRUE(put_system_default(db_, xch_home_setting, "usd"));
    ASSERT_EQ(xch_store_rate(db_, "CAD", day_of(2026, 4, 1), 800000), xch_ok);
    ASSERT_EQ(xch_store_rate(db_, "cad", day_of(2026, 3, 1), 750000), xch_ok);
    ASSERT_EQ(xch_store_rate(db_, "GBP", day_of(2026, 1, 1), 1250000), xch_ok);
  }
  int64_t convert(const char *currency, uint16_t day, int64_t amount, int32_t direction,
                  int32_t want = xch_ok) {
    int64_t v = amount;
    EXPECT_EQ(xch_convert_currency(db_, currency, day, &v, direction), want)
        << currency << " " << amount;
    return v;
  }
};

}  // namespace

TEST_F(Exchange, OneCurrencyConvertsNothing) {
  char home[xch_code_max + 1] = "x";
  EXPECT_STREQ(xch_home(db_, home), "");
  for (const char *c : {"", "USD", "CAD", " eur "})
    for (int32_t direction : {xch_home_to_document, xch_document_to_home})
      EXPECT_EQ(convert(c, day_of(2026, 5, 1), 12345, direction), 12345) << c;
  const int16_t bare = new_company("BARE.DB", false);  // no exchange table at all
  int64_t v = 777;
  EXPECT_EQ(xch_convert_currency(bare, "CAD", 1, &v, xch_document_to_home), xch_ok);
  EXPECT_EQ(v, 777);
}

// Amounts in hundredths; the rate in effect is the latest dated on or before the day.
TEST_F(Exchange, DatedRatesConvertBothWaysRoundingHalfAwayFromZero) {
  rates();
  reopen();
  char home[xch_code_max + 1];
  EXPECT_STREQ(xch_home(db_, home), "USD");
  struct Case {
    const char *currency;
    uint16_t day;
    int64_t amount, home, document;  // amount to home, amount to the document's currency
  };
  const uint16_t march = day_of(2026, 3, 15), april = day_of(2026, 4, 1);
  const Case cases[] = {
      {"USD", march, 1001, 1001, 1001},
      {"", march, 1001, 1001, 1001},
      {"CAD", day_of(2026, 3, 1), 10000, 7500, 13333},  // the first day of a rate
      {"CAD", march, 10000, 7500, 13333},               // between two rates: the earlier
      {"CAD", day_of(2026, 3, 31), 10000, 7500, 13333},
      {"CAD", april, 10000, 8000, 12500},  // the later one from its own day on
      {"CAD", day_of(2026, 12, 31), 10000, 8000, 12500},
      {"cad", march, 1, 1, 1},     // 0.75 rounds up, 1.33 down
      {"CAD", march, 2, 2, 3},     // 1.5 and 2.67: half away from zero
      {"CAD", march, -2, -2, -3},  // on both signs
      {"CAD", april, -5, -4, -6},  // -4.0 exactly, -6.25
      {"GBP", march, 2, 3, 2},     // 2.5 away from zero, 1.6 up
      {"GBP", march, 10000, 12500, 8000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.currency) + " " + std::to_string(c.day) + " " +
                 std::to_string(c.amount));
    EXPECT_EQ(convert(c.currency, c.day, c.amount, xch_document_to_home), c.home);
    EXPECT_EQ(convert(c.currency, c.day, c.amount, xch_home_to_document), c.document);
    // One rule with the programs' money.
    int64_t rate = 0;
    ASSERT_EQ(xch_rate(db_, c.currency, c.day, &rate), xch_ok);
    EXPECT_EQ(money_mul_div(c.amount, rate, xch_rate_one), c.home);
  }
}

TEST_F(Exchange, AMissingRateOrAnAmountPastRangeIsRefused) {
  rates();
  const uint16_t february = day_of(2026, 2, 28);
  EXPECT_EQ(convert("CAD", february, 100, xch_document_to_home, xch_not_found), 100);
  EXPECT_EQ(convert("EUR", february, 100, xch_home_to_document, xch_not_found), 100);
  ASSERT_EQ(xch_store_rate(db_, "XAU", 1, 2000000000000), xch_ok);
  EXPECT_EQ(convert("XAU", february, INT64_MAX / 1000, xch_document_to_home, xch_overflow),
            INT64_MAX / 1000);
  // A removed rate leaves the earlier one in effect.
  ASSERT_EQ(xch_store_rate(db_, "CAD", day_of(2026, 4, 1), 0), xch_ok);
  EXPECT_EQ(convert("CAD", day_of(2026, 5, 1), 10000, xch_document_to_home), 7500);
}

TEST_F(Exchange, RefusesWhatCannotBeKept) {
  ASSERT_TRUE(put_system_default(db_, xch_home_setting, "USD"));
  const uint16_t day = day_of(2026, 1, 1);
  EXPECT_EQ(xch_store_rate(db_, "USD", day, 2000000), xch_bad_argument);  // the home rate is 1
  EXPECT_EQ(xch_store_rate(db_, "", day, 2000000), xch_bad_argument);
  EXPECT_EQ(xch_store_rate(db_, "TOOLONGCODE", day, 2000000), xch_bad_argument);
  EXPECT_EQ(xch_store_rate(db_, "*N12", day, 2000000), xch_bad_argument);  // a name's key
  EXPECT_EQ(xch_store_rate(db_, "CAD", day, -1), xch_bad_argument);
  EXPECT_EQ(xch_store_rate(db_, "CAD", 0, 1), xch_bad_argument);
  int64_t v = 1;
  EXPECT_EQ(xch_convert_currency(db_, "CAD", day, nullptr, 0), xch_bad_argument);
  EXPECT_EQ(xch_convert_currency(db_, "CAD", day, &v, 2), xch_bad_argument);
  for (int i = 1; i <= xch_rates_max; ++i)
    ASSERT_EQ(xch_store_rate(db_, "CAD", static_cast<uint16_t>(i), 1000000 + i), xch_ok) << i;
  EXPECT_EQ(xch_store_rate(db_, "CAD", static_cast<uint16_t>(xch_rates_max + 1), 5), xch_full);
  int64_t rate = 0;
  ASSERT_EQ(xch_rate(db_, "CAD", 60000, &rate), xch_ok);
  EXPECT_EQ(rate, 1000000 + xch_rates_max);
}

// A customer billed in Canadian dollars makes its document foreign; the filing check refuses
// a day without a rate, naming the currency and the day.
TEST_F(Exchange, AForeignCustomersDocumentAndItsFilingCheck) {
  rates();
  const int64_t north = 4242, local = 4343;
  ASSERT_EQ(xch_set_name_currency(db_, north, "cad"), xch_ok);
  ASSERT_EQ(xch_set_name_currency(db_, local, "USD"), xch_ok);  // home: kept as none
  char c[xch_code_max + 1];
  EXPECT_STREQ(xch_name_currency(db_, north, c), "CAD");
  EXPECT_STREQ(xch_name_currency(db_, local, c), "");

  EXPECT_EQ(xch_open_document(pws_.get(), db_, local), 0);
  EXPECT_FALSE(pws_->pws_flags7 & pws7_foreign_currency);
  EXPECT_EQ(xch_file_check(db_, day_of(2026, 2, 1)), 1);  // home: nothing to check
  EXPECT_EQ(xch_open_document(pws_.get(), db_, north), 1);
  EXPECT_TRUE(pws_->pws_flags7 & pws7_foreign_currency);
  EXPECT_STREQ(xch_document_currency(pws_.get(), c), "CAD");

  msg_log_clear();
  EXPECT_EQ(xch_file_check(db_, day_of(2026, 3, 1)), 1);
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_EQ(xch_file_check(db_, day_of(2026, 2, 28)), 0);
  ASSERT_EQ(msg_log_count(), 1);
  EXPECT_STREQ(msg_log_text(0),
               "No exchange rate for CAD on 02/28/2026 - enter one in Exchange Rates");

  int64_t v = 10000;
  EXPECT_EQ(xch_convert(db_, day_of(2026, 2, 28), &v, xch_document_to_home), 0);
  EXPECT_EQ(v, 10000);
  EXPECT_EQ(xch_convert(db_, day_of(2026, 3, 2), &v, xch_document_to_home), 1);
  EXPECT_EQ(v, 7500);

  xch_close_document(pws_.get());
  EXPECT_FALSE(pws_->pws_flags7 & pws7_foreign_currency);
  EXPECT_EQ(xch_file_check(db_, day_of(2026, 2, 28)), 1);
}

// The rates screen lists a currency's dated rates by day, however they were stored.
TEST_F(Exchange, ACurrencysRatesAreListedByDay) {
  rates();
  uint16_t days[4] = {};
  int64_t kept[4] = {};
  ASSERT_EQ(xch_rate_list(db_, "cad", days, kept, 4), 2);
  EXPECT_EQ(days[0], day_of(2026, 3, 1));
  EXPECT_EQ(kept[0], 750000);
  EXPECT_EQ(days[1], day_of(2026, 4, 1));
  EXPECT_EQ(kept[1], 800000);
  // Fewer places than rates: the first ones, and how many there are.
  ASSERT_EQ(xch_rate_list(db_, "CAD", days, kept, 1), 2);
  EXPECT_EQ(days[0], day_of(2026, 3, 1));
  EXPECT_EQ(xch_rate_list(db_, "EUR", days, kept, 4), 0);
  EXPECT_EQ(xch_rate_list(db_, "", days, kept, 4), -1);
  EXPECT_EQ(xch_rate_list(db_, "TOOLONGCODE", days, kept, 4), -1);
}
