// The lot and item conversions around the cores, on the seed company: quantities in a record's
// unit, lot costs, prices per a number of units, package to package, unit texts, and the
// seed-count message switch and failure flag as the exports give them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "seedinv.h"
#include "testsupport/seed_company.h"

namespace {

int64_t scaled(double v) {
  return std::llround(v * 10000);
}

class LotUnits : public SeedCompany {
 protected:
  uint32_t lo(const char *name) const { return low_word(seed_[name]); }
  uint32_t hi(const char *name) const { return high_word(seed_[name]); }
};

struct price_case {
  const char *what;
  const char *unit_text;
  double price;
  const char *target;
  double want_fixed, want_double;
};

TEST_F(LotUnits, PricePerANumberOfUnits) {
  const price_case cases[] = {
      {"100L at 50 is 0.5 a pound", "100L", 50, "L", 0.5, 0.5},
      {"2.5L: the fixed twin divides by 2.5, the double twin by 2", "2.5L", 50, "L", 20, 25},
      {"a count of none is one", "L", 50, "L", 50, 50},
      {"a count of 0 is one", "0L", 50, "L", 50, 50},
      {"pounds as P, per kilogram", "100PD", 50, "K", 0.5 * 2.20462262184, 0.5 * 2.20462262184},
      {"no target: the record's unit", "1K", 10, nullptr, 10 / 2.20462262184, 10 / 2.20462262184},
  };
  for (const price_case &c : cases) {
    SCOPED_TRACE(c.what);
    int64_t p = scaled(c.price);
    from_lot_price(&p, c.target, lo("L-100"), hi("L-100"), nullptr, c.unit_text);
    EXPECT_EQ(p, scaled(c.want_fixed));
    double d = c.price;
    FromLotPricef(&d, c.target, lo("L-100"), hi("L-100"), nullptr, c.unit_text);
    EXPECT_NEAR(d, c.want_double, 1e-9);
  }
  // Without a record nothing is converted.
  int64_t p = scaled(50);
  from_lot_price(&p, "L", 0, 0, nullptr, "100L");
  EXPECT_EQ(p, scaled(50));
}

TEST_F(LotUnits, LotCostsThroughTheCostUnit) {
  // The lot is kept in pounds, its costs per each of its package "50LB".
  int64_t first = scaled(100);
  FromLotCost(&first, nullptr, "L", lo("L-103"), hi("L-103"), nullptr, nullptr, nullptr);
  EXPECT_EQ(first, scaled(2)) << "100 a package is 2 a pound";
  double firstf = 100;
  FromLotCostf(&firstf, nullptr, "L", lo("L-103"), hi("L-103"), nullptr, nullptr, nullptr);
  EXPECT_NEAR(firstf, 2, 1e-9);

  int64_t back = scaled(2);
  ToLotCost(&back, nullptr, "L", lo("L-103"), hi("L-103"), nullptr, "50LB", nullptr);
  EXPECT_EQ(back, scaled(100)) << "2 a pound is 100 a 50LB package";
  double backf = 2;
  ToLotCostf(&backf, nullptr, "L", lo("L-103"), hi("L-103"), nullptr, "50LB", nullptr);
  EXPECT_NEAR(backf, 100, 1e-9);

  // A second cost per a unit text of its own: 10 per 25 pounds is 0.4 a pound, and back.
  int64_t second = scaled(10);
  FromLotCost(nullptr, &second, "L", lo("L-103"), hi("L-103"), nullptr, nullptr, "25L");
  EXPECT_EQ(second, scaled(0.4));
  ToLotCost(nullptr, &second, "L", lo("L-103"), hi("L-103"), nullptr, nullptr, "25L");
  EXPECT_EQ(second, scaled(10));

  // An item without a cost unit: its cost is per its unit (pounds) already.
  int64_t item_cost = scaled(3);
  FromLotCost(&item_cost, nullptr, "U", lo("SWEETCORN"), hi("SWEETCORN"), nullptr, "50LB BAG",
              nullptr);
  EXPECT_EQ(item_cost, scaled(150));
  // No record: nothing.
  int64_t none = scaled(100);
  FromLotCost(&none, nullptr, "L", 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(none, scaled(100));
}

TEST_F(LotUnits, QuantitiesInTheRecordsUnit) {
  // SWEETCORN is kept in pounds, packed 50LB BAG.
  int64_t q = scaled(2), p = scaled(100);
  EXPECT_EQ(to_lot_uom(&q, "U", &p, lo("SWEETCORN"), hi("SWEETCORN"), nullptr, nullptr), &q);
  EXPECT_EQ(q, scaled(100));
  EXPECT_EQ(p, scaled(2));
  EXPECT_EQ(from_lot_uom(&q, "U", &p, lo("SWEETCORN"), hi("SWEETCORN"), nullptr, nullptr), &q);
  EXPECT_EQ(q, scaled(2));
  EXPECT_EQ(p, scaled(100));

  double d = 2;
  EXPECT_DOUBLE_EQ(ToLotUOMf(&d, "U", nullptr, lo("SWEETCORN"), hi("SWEETCORN"), nullptr, nullptr),
                   100);
  EXPECT_DOUBLE_EQ(
      FromLotUOMf(&d, "U", nullptr, lo("SWEETCORN"), hi("SWEETCORN"), nullptr, nullptr), 2);
  // OLDCORN stands for SWEETCORN: its 50LB BAG, not its own 10LB BAG.
  d = 100;
  EXPECT_DOUBLE_EQ(FromLotUOMf(&d, "U", nullptr, lo("OLDCORN"), hi("OLDCORN"), nullptr, nullptr),
                   2);
  // No record, no conversion.
  q = scaled(2);
  EXPECT_EQ(to_lot_uom(&q, "U", nullptr, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(q, scaled(2));
  EXPECT_EQ(ToLotUOMf(&d, "U", nullptr, 0, 0, nullptr, nullptr), 0);

  // To and from pounds.
  q = scaled(2);
  EXPECT_EQ(to_pounds(&q, "K", nullptr, 0, 0), &q);
  EXPECT_EQ(q, scaled(2 * 2.20462262184));
  q = scaled(300);
  EXPECT_EQ(from_pounds(&q, "M", lo("L-100"), hi("L-100")), &q);
  EXPECT_EQ(q, scaled(30000));
}

TEST_F(LotUnits, BetweenTwoPackageTexts) {
  struct conv {
    const char *what, *from, *to;
    double quantity, price, want_quantity, want_price;
  };
  const conv cases[] = {
      {"one 4X5LB is two 10LB", "4X5LB", "10LB", 1, 100, 2, 50},
      {"a pound and a half in ounces", "1LB8OZ", "8OZ", 1, 3, 3, 1},
      {"kilograms into pounds", "10KG", "1LB", 1, 0, 22.046, 0},
      {"an inner count of 0 counts as one", "0X5LB", "5LB", 1, 10, 1, 10},
      {"a size of 0 counts as one", "0LB", "1LB", 3, 0, 3, 0},
      {"to an inner count of 0", "10LB", "0X5LB", 1, 0, 2, 0},
  };
  for (const conv &c : cases) {
    SCOPED_TRACE(c.what);
    int64_t q = scaled(c.quantity), p = scaled(c.price);
    conv_uom(&q, c.from, c.to, &p, 0, 0, nullptr, nullptr);
    EXPECT_EQ(q, scaled(c.want_quantity));
    EXPECT_EQ(p, scaled(c.want_price));
  }
  int64_t q = scaled(1);
  conv_uom(&q, "", "10LB", nullptr, 0, 0, nullptr, nullptr);
  EXPECT_EQ(q, scaled(1)) << "an empty text converts nothing";
  // A text without a unit word takes the record's unit (BEANKG: kilograms).
  q = scaled(1);
  conv_uom(&q, "10", "11LB", nullptr, lo("BEANKG"), hi("BEANKG"), nullptr, nullptr);
  EXPECT_EQ(q, scaled(2.0042));
}

TEST_F(LotUnits, UnitTexts) {
  char out[3];
  const struct {
    int32_t n;
    const char *want;
  } cases[] = {{0, "Lb"}, {1, "Lb"}, {2, "Kg"}, {3, "Gm"},
               {4, "Oz"}, {6, "S"},  {12, "E"}, {99, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_STREQ(uomtoa(c.n, out), c.want);
  }
}

TEST_F(LotUnits, MessageSwitchAndFailureFlag) {
  EXPECT_EQ(ConvertErrorOff(), 0);
  EXPECT_EQ(ConvertErrorOff(), 1);
  int64_t q = scaled(500000);
  EXPECT_EQ(to_uom(&q, "S", "L", nullptr, lo("L-102"), hi("L-102"), nullptr, nullptr, nullptr,
                   nullptr, 0),
            nullptr);
  EXPECT_EQ(msg_log_count(), 0) << "the switch is off";
  EXPECT_EQ(GetConvertError(), 1);
  EXPECT_EQ(GetConvertError(), 0);
  ConvertErrorOn();
  EXPECT_EQ(ConvertErrorOff(), 0);
  ConvertErrorOn();
  // to_uom_kdl is quiet by the work space's word, and clears it after.
  double d = 500000;
  EXPECT_EQ(to_uom_kdl(&d, "S", "L", nullptr, lo("L-102"), hi("L-102"), nullptr, nullptr, nullptr,
                       nullptr, nullptr),
            0);
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_EQ(GetConvertError(), 1);
  EXPECT_EQ(seed_block_of(pws_.get())->conv_quiet, 0);
  // A conversion that goes well clears the flag.
  to_uom(&q, "S", "L", nullptr, lo("L-102"), hi("L-102"), nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(msg_log_count(), 1) << "the message is back on";
  q = scaled(3);
  to_uom(&q, "L", "M", nullptr, lo("L-100"), hi("L-100"), nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(GetConvertError(), 0);
}

TEST_F(LotUnits, TheExportsAtTheirOrdinals) {
  uint32_t n = 0;
  const sb_export *table = seed_export_table(&n);
  const struct {
    uint32_t ordinal;
    const char *name;
  } want[] = {{11, "to_pounds"},       {12, "from_pounds"},     {14, "to_uom_kdl"},
              {17, "to_lot_uom"},      {18, "from_lot_uom"},    {23, "FromLotCost"},
              {24, "ToLotCost"},       {25, "to_packages"},     {26, "conv_uom"},
              {27, "uomtoa"},          {28, "ConvertErrorOff"}, {29, "ConvertErrorOn"},
              {30, "GetConvertError"}, {31, "from_lot_price"},  {32, "ParseHowpak"},
              {35, "GetWeight"},       {63, "FromLotPricef"},   {64, "FromLotCostf"},
              {65, "FromLotUOMf"},     {66, "to_packagesf"},    {67, "ToLotUOMf"},
              {68, "ToLotCostf"},      {73, "SeparateHowpak"},  {74, "CombineHowpak"}};
  for (const auto &w : want) {
    bool found = false;
    for (uint32_t i = 0; i < n; ++i)
      if (table[i].ordinal == w.ordinal) found = std::string(table[i].name) == w.name;
    EXPECT_TRUE(found) << w.ordinal << " " << w.name;
  }
}

}  // namespace
