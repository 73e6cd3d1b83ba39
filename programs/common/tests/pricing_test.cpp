// The pricing rules the invoice and the order programs share: the customer's special-price
// rule that fits an item, the level of a price code and its base price, the price from cost
// and the quantity breaks.
#include "programs/common/pricing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "testsupport/company_db.h"

namespace {

// One text of a scratch record; element is the level or rule number in the lists the pricing
// functions search.
struct text_part {
  int16_t field, element;
  const char *text;
};
// One binary value of a scratch record. width is its size in bytes, up to the 8 that record()
// encodes.
struct raw_part {
  int16_t item, width;
  int64_t value;
};

// The fixture owns every record that record() hands out and frees them all in TearDown, so a test
// must not free one itself.
class Pricing : public CompanyDb {
 protected:
  void TearDown() override {
    for (memory_module *r : records_) sb_free_module(r);
    CompanyDb::TearDown();
  }
  // A scratch record with the texts and raw items given.
  memory_module *record(const std::vector<text_part> &texts,
                        const std::vector<raw_part> &raws = {}) {
    memory_module *r = rctmp();
    EXPECT_NE(r, nullptr);
    for (const text_part &t : texts) fld_put(r, t.field, t.element, t.text);
    for (const raw_part &x : raws) {
      uint8_t bytes[8];
      put_i64le(bytes, x.value);
      // For a raw item the third argument is the width and not an element number. The value is
      // laid out low byte first, so a 4-byte item such as the options takes the low half of the
      // 64-bit value.
      fld_put(r, x.item, x.width, reinterpret_cast<const char *>(bytes));
    }
    records_.push_back(r);
    return r;
  }
  std::vector<memory_module *> records_;
};

// A customer's rule, one per element: type, code, item, from, to, price, discount, price code.
struct rule {
  const char *type = "", *code = "";
  int64_t item = 0;
  // Dates are texts of month, day and year: "12272026" is 27 December 2026, the day before the
  // test's today. An empty date leaves that end open.
  const char *from = "", *to = "", *price = "", *discount = "", *price_code = "";
};

// Rule i is spread over element i of several parallel fields. The search goes up from element 1
// and takes the first rule that fits; one for another item or category, or outside its dates, is
// passed over. Both dates are inclusive. An element with neither item nor type ends the list, even
// when a fitting rule follows.
TEST_F(Pricing, TheFirstRuleThatFitsTheItemOnTheDayApplies) {
  // These are addresses for comparison with the rule's item link; no records are filed under them.
  constexpr int64_t roses = 0x1234, other = 0x5678;
  memory_module *item = record({{25, 1, "part9"}, {26, 1, "flower"}});
  const uint16_t today = str_date_from_ymd(2026, 12, 28);
  struct Case {
    const char *what;
    std::vector<rule> rules;
    int element;  // the rule that applies, 0 none
  };
  const Case cases[] = {
      {"no rules", {}, 0},
      {"category rule", {{"C", "FLOWER", 0, "", "", "9.99"}}, 1},
      {"category rule, case-blind", {{"C", "Flower"}}, 1},
      {"part rule by field 25", {{"P", "PART9"}}, 1},
      {"item rule", {{"", "", other}, {"", "", roses}}, 2},
      {"another category", {{"C", "BOX"}, {"C", "FLOWER"}}, 2},
      {"dated from next month", {{"C", "FLOWER", 0, "01012027"}}, 0},
      {"ended yesterday", {{"C", "FLOWER", 0, "", "12272026"}}, 0},
      {"today is inside", {{"C", "FLOWER", 0, "12282026", "12282026"}}, 1},
      {"the list ends at a rule with no item and no type", {{"", "", 0}, {"C", "FLOWER"}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<text_part> texts;
    memory_module *customer = record({});
    for (size_t i = 0; i < c.rules.size(); ++i) {
      const rule &r = c.rules[i];
      const auto e = static_cast<int16_t>(i + 1);
      // The first pair spells out its type and the braces after it take the same one. All seven
      // texts are put in for each rule, the empty ones too.
      for (const auto &[field, text] : {std::pair<int16_t, const char *>{28, r.type},
                                        {29, r.code},
                                        {45, r.from},
                                        {46, r.to},
                                        {26, r.price},
                                        {30, r.discount},
                                        {25, r.price_code}})
        fld_put(customer, field, e, text);
      // The item link is set just for a rule that names an item, since a rule by category or part
      // has none.
      if (r.item) fld_put_dint(customer, 7, e, low_word(r.item), high_word(r.item));
    }
    const pricing_rule got = pricing_special_rule(customer, item, roses, today);
    EXPECT_EQ(got.element, c.element);
  }
}

TEST_F(Pricing, TheRuleGivesItsPriceDiscountAndCode) {
  memory_module *item = record({{26, 1, "FLOWER"}});
  memory_module *customer =
      record({{28, 1, "C"}, {29, 1, "FLOWER"}, {26, 1, "99000"}, {30, 1, "1000"}, {25, 1, "B"}});
  // The rule has no dates, so even day number 1 lies inside it. Price and discount come back as
  // the stored texts, not converted to numbers.
  const pricing_rule r = pricing_special_rule(customer, item, 1, 1);
  EXPECT_EQ(r.element, 1);
  EXPECT_EQ(r.price, "99000");
  EXPECT_EQ(r.discount, "1000");
  EXPECT_EQ(r.code, "B");
  // No customer record means no special price: element 0, the same answer as when no rule fits.
  EXPECT_EQ(pricing_special_rule(nullptr, item, 1, 1).element, 0);
}

// level is the first level with the code and again the second, so B gives 2 and 4 while A and C
// have no second. D stands at level 6, behind the empty code at 5, and so counts as not found; an
// unknown code is still handed back as given.
TEST_F(Pricing, ThePriceCodeFindsItsLevel) {
  // Levels A, B, C, B, then an empty code ends the list.
  memory_module *R =
      record({{11, 1, "A"}, {11, 2, "B"}, {11, 3, "C"}, {11, 4, "B"}, {11, 5, ""}, {11, 6, "D"}});
  struct Case {
    const char *code;
    int level, again;
    const char *used;
  };
  const Case cases[] = {
      {"A", 1, 0, "A"}, {"B", 2, 4, "B"},
      {"C", 3, 0, "C"}, {"", 1, 0, "A"},  // an empty code takes the first level's
      {"D", 0, 0, "D"},                   // past the first empty code
      {"Z", 0, 0, "Z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const pricing_level l = pricing_level_of(R, c.code);
    EXPECT_EQ(l.level, c.level);
    EXPECT_EQ(l.again, c.again);
    EXPECT_EQ(l.code, c.used);
  }
}

// Percents are in hundredths, and the margin is part of the price: 6.00 at 25 % is 60000 / 0.75 =
// 80000. With the code at two levels, 50 % gives 120000 and 25 % gives 80000, so the second wins
// and its level is reported. When level 1's price stands in, the level stays 2.
TEST_F(Pricing, TheBasePriceFallsBackToLevelOneThenToCost) {
  const std::vector<raw_part> costs = {{pricing_last_cost, 8, 60000}};  // last cost 6.00
  struct Case {
    const char *what;
    std::vector<text_part> texts;
    const char *code;
    int level;
    int64_t price;
  };
  const Case cases[] = {
      {"the level's own price",
       {{11, 1, "A"}, {11, 2, "B"}, {9, 1, "100000"}, {9, 2, "90000"}},
       "B",
       2,
       90000},
      {"level 1's price", {{11, 1, "A"}, {11, 2, "B"}, {9, 1, "100000"}}, "B", 2, 100000},
      {"no price: a margin of 25 % on cost",
       {{11, 1, "A"}, {11, 2, "B"}, {17, 2, "2500"}},
       "B",
       2,
       80000},
      {"the code twice: the lower cost price and its level",
       {{11, 1, "B"}, {11, 2, "B"}, {17, 1, "5000"}, {17, 2, "2500"}},
       "B",
       2,
       80000},
      {"a first cost price of 0 counts as none",
       {{11, 1, "B"}, {11, 2, "B"}, {17, 1, "10000"}, {17, 2, "5000"}},
       "B",
       2,
       120000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memory_module *R = record(c.texts, costs);
    const pricing_base b = pricing_base_price(R, R, pricing_level_of(R, c.code));
    EXPECT_EQ(b.level, c.level);
    EXPECT_EQ(b.price, c.price);
  }
}

TEST_F(Pricing, ThePriceFromCostFollowsTheOptionAndThePercent) {
  struct Case {
    const char *what;
    uint32_t options;
    const char *percent;
    int64_t average, last, standard;
    int64_t price;
  };
  const Case cases[] = {
      {"margin on the average cost", 0, "2000", 80000, 50000, 0, 100000},
      {"margin: no average takes the last cost", 0, "2000", 0, 40000, 0, 50000},
      {"margin: average -1 is none", 0, "2000", -1, 40000, 0, 50000},
      {"margin of 100 % gives no price", 0, "10000", 80000, 0, 0, 0},
      {"margin above 100 % gives no price", 0, "12000", 80000, 0, 0, 0},
      {"percent 0 is the standard cost", 0, "", 80000, 0, 70000, 70000},
      {"percent of the standard cost", pricing_percent_of_standard, "9000", 80000, 0, 70000, 63000},
      {"markup above 100 % on the average cost, whole cents", pricing_markup, "12500", 12345, 0, 0,
       15400},
      {"markup to 100 % on the standard cost", pricing_markup, "9000", 0, 0, 12345, 11100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memory_module *R = record({{17, 1, c.percent}}, {{pricing_item_option, 4, c.options},
                                                     {pricing_average_cost, 8, c.average},
                                                     {pricing_last_cost, 8, c.last},
                                                     {pricing_standard_cost, 8, c.standard}});
    EXPECT_EQ(pricing_cost_price(R, R, 1), c.price);
  }
}

// The lowest price among the breaks reached wins, not the highest quantity: for A, 60 pieces reach
// levels 2, 3 and 4, and level 3 is cheapest at 70000. B occurs twice, so just its own levels
// count and the cheaper level 3 is passed over.
TEST_F(Pricing, TheLowestBreakTheQuantityReachesWins) {
  // Code "B" at levels 2 and 4 with breaks of 10 and 50 pieces; level 3 is code "C".
  memory_module *R = record({{11, 1, "A"},
                             {11, 2, "B"},
                             {11, 3, "C"},
                             {11, 4, "B"},
                             {9, 1, "100000"},
                             {9, 2, "90000"},
                             {9, 3, "70000"},
                             {9, 4, "80000"},
                             {10, 1, ""},
                             {10, 2, "1000"},
                             {10, 3, "2000"},
                             {10, 4, "5000"}});
  // A break level without a price of its own.
  memory_module *unpriced = record({{11, 1, "A"}, {11, 2, "A"}, {9, 1, "100000"}, {10, 2, "500"}});
  // Break quantities carry two decimals and the quantity asked for four: "5000" is 50 pieces,
  // which 500000 just reaches and 490000 does not.
  struct Case {
    const char *what;
    memory_module *R;
    const char *code;
    int64_t quantity;  // 4 decimals
    int level;
    int64_t price;
  };
  const Case cases[] = {
      {"60 pieces of B take level 4", R, "B", 600000, 4, 80000},
      {"exactly 50 reaches the break", R, "B", 500000, 4, 80000},
      {"49 pieces keep level 2's own price", R, "B", 490000, 0, 90000},
      {"code A occurs once: any level's break", R, "A", 600000, 3, 70000},
      {"a break level with no price gives none", unpriced, "A", 600000, 0, 100000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const pricing_level l = pricing_level_of(c.R, c.code);
    const int64_t base = pricing_base_price(c.R, c.R, l).price;
    // The base price is passed in because it is also the answer when no break applies; level 0
    // then says so.
    const pricing_break b = pricing_break_of(c.R, l, c.quantity, base);
    EXPECT_EQ(b.level, c.level);
    EXPECT_EQ(b.price, c.price);
  }
}

// 5 / 2 = 2.5 becomes 3 and -2.5 becomes -3, while 111110.4 goes down to 111110. The last product,
// 1.6e25, does not fit in 64 bits although the quotient does, so the multiplication needs a wider
// intermediate.
TEST(PricingMulDiv, RoundsHalvesAwayFromZeroAndGuardsZero) {
  struct Case {
    int64_t a, b, c, r;
  };
  const Case cases[] = {
      {123456, 9000, 10000, 111110},
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {1, 1, 0, 0},                                                   // no divisor: 0
      {4000000000000, 4000000000000, 1000000000000, 16000000000000},  // past 64 bits inside
  };
  for (const Case &c : cases) EXPECT_EQ(pricing_mul_div(c.a, c.b, c.c), c.r) << c.a;
}

}  // namespace
