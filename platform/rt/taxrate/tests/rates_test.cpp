// The tax table of a company database: jurisdictions with dated rates and their accounts, the
// rate a document takes from its ship-to or its customer, refusals, and the tax on an amount.
#include <gtest/gtest.h>

#include <string>

#include "rt/taxrate.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"

namespace {

// A company with two jurisdictions: "CA" whose rate went up on day 45000, "NV" with one rate.
class Taxes : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    ASSERT_EQ(tax_define_table(db_), tax_ok);
    const tax_rate ca[] = {{72500, 701, 0, 44999}, {82500, 702, 45000, 0}};
    const tax_rate nv[] = {{68500, 711, 0, 0}};
    ASSERT_EQ(tax_store(db_, "CA", ca, 2), tax_ok);
    ASSERT_EQ(tax_store(db_, "nv ", nv, 1), tax_ok);
  }
};

}  // namespace

TEST_F(Taxes, TheRateInForceOnTheDate) {
  struct Case {
    const char *code;
    uint16_t date;
    int32_t rc;
    int64_t rate, account;
  };
  const Case cases[] = {
      {"CA", 1, tax_ok, 72500, 701},       {"CA", 44999, tax_ok, 72500, 701},
      {"ca", 45000, tax_ok, 82500, 702},   {" CA", 65535, tax_ok, 82500, 702},
      {"NV", 45000, tax_ok, 68500, 711},   {"OR", 45000, tax_not_found, 0, 0},
      {"", 45000, tax_bad_argument, 0, 0}, {"C;A", 45000, tax_bad_argument, 0, 0}};
  for (const auto &c : cases) {
    tax_rate r{};
    EXPECT_EQ(tax_find(db_, c.code, c.date, &r), c.rc) << c.code << " " << c.date;
    EXPECT_EQ(r.rate, c.rate) << c.code << " " << c.date;
    EXPECT_EQ(r.account, c.account) << c.code << " " << c.date;
  }
  reopen();  // the next program start reads the same
  tax_rate r{};
  EXPECT_EQ(tax_find(db_, "CA", 45001, &r), tax_ok);
  EXPECT_EQ(r.rate, 82500);
}

TEST_F(Taxes, TheShipToChoosesBeforeTheCustomer) {
  struct Case {
    const char *ship_to, *customer;
    int32_t rc;
    const char *chosen;
    int64_t rate;
  };
  const Case cases[] = {{"NV", "CA", tax_ok, "NV", 68500},
                        {"", "CA", tax_ok, "CA", 82500},
                        {"   ", "CA", tax_ok, "CA", 82500},
                        {nullptr, "nv", tax_ok, "NV", 68500},
                        // A ship-to whose jurisdiction has no rate is not taxed as the customer.
                        {"OR", "CA", tax_not_found, "OR", 0},
                        {"", "", tax_bad_argument, "", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.ship_to ? c.ship_to : "(null)") + "/" + c.customer);
    tax_rate r{};
    char chosen[tax_code_max + 1] = "x";
    EXPECT_EQ(tax_choose(db_, c.ship_to, c.customer, 45000, &r, chosen), c.rc);
    EXPECT_STREQ(chosen, c.chosen);
    EXPECT_EQ(r.rate, c.rate);
  }
}

TEST_F(Taxes, StoresThatCannotHoldAreRefused) {
  const tax_rate overlapping[] = {{1, 1, 100, 200}, {2, 2, 200, 0}};
  const tax_rate backwards[] = {{1, 1, 300, 200}};
  const tax_rate open_twice[] = {{1, 1, 0, 0}, {2, 2, 500, 600}};
  EXPECT_EQ(tax_store(db_, "CA", overlapping, 2), tax_bad_argument);
  EXPECT_EQ(tax_store(db_, "CA", backwards, 1), tax_bad_argument);
  EXPECT_EQ(tax_store(db_, "CA", open_twice, 2), tax_bad_argument);
  EXPECT_EQ(tax_store(db_, "A-CODE-LONGER-THAN-20", open_twice, 1), tax_bad_argument);
  EXPECT_EQ(tax_store(db_, "CA", nullptr, 1), tax_bad_argument);
  tax_rate r{};
  EXPECT_EQ(tax_find(db_, "CA", 45000, &r), tax_ok);  // the refused ones changed nothing
  EXPECT_EQ(r.rate, 82500);
  EXPECT_EQ(tax_store(db_, "CA", nullptr, 0), tax_ok);  // removed
  EXPECT_EQ(tax_find(db_, "CA", 45000, &r), tax_not_found);
  const int16_t bare = new_company("BARE.DB", false);
  EXPECT_EQ(tax_find(bare, "NV", 45000, &r), tax_no_table);
  EXPECT_EQ(tax_store(bare, "NV", &r, 1), tax_no_table);
}

TEST(TaxAmount, RoundsHalfAwayFromZero) {
  struct Case {
    int64_t base, rate;
    int32_t rc;
    int64_t tax;
  };
  const Case cases[] = {
      {10000, 82500, tax_ok, 825},  // 8.25 % of 100.00
      {1000, 82500, tax_ok, 83},    // 82.5 up
      {-1000, 82500, tax_ok, -83},  // a credit rounds the same way
      {999, 82500, tax_ok, 82},     // 82.4175
      {1, 500000, tax_ok, 1},       // half a cent goes up
      {-1, 500000, tax_ok, -1},    {0, 82500, tax_ok, 0}, {INT64_MAX / 2, 82500, tax_overflow, 0}};
  for (const auto &c : cases) {
    int64_t tax = 0;
    EXPECT_EQ(tax_amount(c.base, c.rate, &tax), c.rc) << c.base << " at " << c.rate;
    EXPECT_EQ(tax, c.tax) << c.base << " at " << c.rate;
  }
}
