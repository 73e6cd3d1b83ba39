// Money: the one rounding rule (half away from zero on both signs) and the one overflow rule
// (refused, never wrapped or clamped), at the largest amounts as well as small ones.
#include "programs/common/money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// The two ends of a 64-bit amount are not symmetric: min64 is -2^63, but max64 is 2^63 - 1.
// Negating min64 therefore has no 64-bit answer, and several tables below turn on that one missing
// value.
constexpr int64_t max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t min64 = std::numeric_limits<int64_t>::min();
// The expected column of each table is an optional, so plain numbers and this value can stand side
// by side. A refusal stays distinct from a true answer of 0.
const std::optional<int64_t> refused = std::nullopt;

std::string shown(const std::optional<int64_t> &v) {
  return v ? std::to_string(*v) : "refused";
}

TEST(MoneyDivRound, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  struct Case {
    money_wide num, den;
    std::optional<int64_t> quotient;
  };
  // All 128 bits set, then the top one cleared, which leaves 2^127 - 1.
  const money_wide max_wide = ~static_cast<money_wide>(0) ^ (static_cast<money_wide>(1) << 127);
  // Reached by way of -max_wide because +2^127 does not exist in this type and so cannot be
  // written and negated.
  const money_wide min_wide = -max_wide - 1;
  // The rows at the 128-bit ends catch a rounding that adds half the divisor or doubles the
  // remainder in the same width: max_wide over max_wide would overflow on the way to its answer of
  // 1. A zero divisor is refused whatever the numerator, 0 included.
  const Case cases[] = {
      {5, 2, 3},
      {-5, 2, -3},
      {5, -2, -3},
      {-5, -2, 3},  // .5 both signs
      {7, 2, 4},
      {-7, 2, -4},
      {4, 3, 1},
      {-4, 3, -1},  // below .5
      {5, 3, 2},
      {-5, 3, -2},  // above .5
      {12345, 100, 123},
      {12350, 100, 124},
      {-12350, 100, -124},
      {-12349, 100, -123},
      {0, 7, 0},
      {1, 3, 0},
      {-1, 3, 0},
      {1, 2, 1},
      {-1, 2, -1},
      {max64, 1, max64},
      {min64, 1, min64},
      {max64, -1, -max64},
      {min64, -1, refused},  // 2^63 is one past the largest amount
      {static_cast<money_wide>(max64) + 1, 1, refused},
      {static_cast<money_wide>(min64) - 1, 1, refused},
      {static_cast<money_wide>(max64) * 2 - 1, 2, max64},    // rounds up to the largest
      {static_cast<money_wide>(max64) * 2 + 1, 2, refused},  // rounds up past it
      {static_cast<money_wide>(min64) * 2 - 1, 2, refused},  // -2^63 - .5 rounds away
      {static_cast<money_wide>(min64) * 2 + 1, 2, min64},    // -2^63 + .5 rounds to -2^63
      {max_wide, max_wide, 1},
      {min_wide, min_wide, 1},
      {min_wide, max_wide, -1},
      {max_wide, 2, refused},
      {min_wide, -1, refused},
      {5, 0, refused},
      {0, 0, refused},
      {min_wide, 0, refused},
  };
  // Streams have no output for a 128-bit integer, hence the casts; a large operand is printed only
  // approximately in a failure message.
  for (const auto &c : cases)
    EXPECT_EQ(money_div_round(c.num, c.den), c.quotient)
        << static_cast<long double>(c.num) << " / " << static_cast<long double>(c.den) << " gave "
        << shown(money_div_round(c.num, c.den));
}

TEST(MoneyMulDiv, KeepsTheWholeProductBeforeRounding) {
  struct Case {
    int64_t a, b, c;
    std::optional<int64_t> result;
  };
  // In the first row 25000 x 15000 = 375000000, and over 10000 that is 37500. The first refused
  // row is the smallest overflow at that scale: 922337203685478 x 10000 = 9223372036854780000,
  // just past max64.
  const Case cases[] = {
      // 2.5 x 1.5 at four decimals is 3.75
      {25000, 15000, money_one, 37500},
      {-25000, 15000, money_one, -37500},
      // 0.0001 x 0.5 = 0.00005: half of the last decimal rounds away from zero
      {1, 5000, money_one, 1},
      {-1, 5000, money_one, -1},
      {1, 4999, money_one, 0},
      // the product leaves 64 bits, the quotient does not
      {max64, max64, max64, max64},
      {min64, max64, max64, min64},
      {max64, 10000, 10000, max64},
      {max64 / 10000 + 1, 10000, 1, refused},
      {max64, 2, 1, refused},
      {min64, -1, 1, refused},
      {max64, 3, 0, refused},
  };
  for (const auto &c : cases)
    EXPECT_EQ(money_mul_div(c.a, c.b, c.c), c.result)
        << c.a << " x " << c.b << " / " << c.c << " gave " << shown(money_mul_div(c.a, c.b, c.c));
}

TEST(MoneyAdd, RefusesASumPastTheLargestAmount) {
  EXPECT_EQ(money_add(max64 - 1, 1), max64);
  EXPECT_EQ(money_add(max64, 1), refused);
  EXPECT_EQ(money_add(min64, -1), refused);
  EXPECT_EQ(money_sub(min64 + 1, 1), min64);
  EXPECT_EQ(money_sub(min64, 1), refused);
  // Subtraction cannot be checked as adding the negated operand: -min64 does not fit, yet -1 -
  // min64 is exactly max64 and must be answered.
  EXPECT_EQ(money_sub(0, min64), refused);
  EXPECT_EQ(money_sub(-1, min64), max64);
}

TEST(MoneyWideMul, RefusesAProductPast128Bits) {
  const money_wide big = static_cast<money_wide>(1) << 100;
  EXPECT_EQ(money_wide_mul(big, 1 << 26), big << 26);
  EXPECT_EQ(money_wide_mul(-big, 1 << 26), -(big << 26));
  EXPECT_EQ(money_wide_mul(big, 1 << 27), std::nullopt);       // 2^127 is one past the largest
  // The expected -2^127 is built as twice -2^126, since the positive 2^127 would overflow before
  // the sign was applied.
  EXPECT_EQ(money_wide_mul(-big, 1 << 27), -(big << 26) * 2);  // -2^127 fits
  EXPECT_EQ(money_wide_mul(big, big), std::nullopt);
  EXPECT_EQ(money_wide_mul(max64, max64), static_cast<money_wide>(max64) * max64);
}

TEST(MoneyAddProduct, StopsBeforeTheSumCanOverflow) {
  money_wide sum = 0;
  EXPECT_TRUE(money_add_product(sum, 25000, 30000));
  EXPECT_TRUE(money_add_product(sum, -5000, 10000));
  EXPECT_EQ(sum, static_cast<money_wide>(25000) * 30000 - 5000 * 10000);
  int adds = 0;
  // Each product is 2^121 - 2^58, so 128 bits hold 64 of them and not a 65th. The bound of 100
  // only keeps the loop finite should nothing be refused.
  money_wide big = 0;
  while (adds < 100 && money_add_product(big, max64, int64_t{1} << 58)) ++adds;
  EXPECT_LT(adds, 100) << "the sum was never refused";
  const money_wide kept = big;
  EXPECT_FALSE(money_add_product(big, max64, int64_t{1} << 58));
  EXPECT_EQ(big, kept) << "a refused product changed the sum";
  // The wide sum may go far past 64 bits while it builds up; it is bringing it back to an amount
  // that refuses it.
  EXPECT_EQ(money_div_round(big, 1), refused);
}

TEST(MoneyRescale, RoundsDownScalesAndRefusesUpScalesThatOverflow) {
  struct Case {
    int64_t v;
    int32_t from, to;
    std::optional<int64_t> result;
  };
  // A scale runs from 0 to 18, as 10^18 is the largest power of ten in 64 bits. The last two rows
  // are refused for the scale itself: going from 4 to 19 needs only 10^15, and the amount is 1.
  const Case cases[] = {
      {12345, 4, 2, 123},
      {12350, 4, 2, 124},
      {-12350, 4, 2, -124},
      {-12349, 4, 2, -123},
      {123, 2, 4, 12300},
      {-123, 2, 4, -12300},
      {5, 1, 0, 1},
      {-5, 1, 0, -1},
      {777, 4, 4, 777},
      {max64, 4, 4, max64},
      {max64, 18, 0, 9},
      {max64, 0, 18, refused},
      {max64 / 100, 2, 4, max64 / 100 * 100},
      {max64 / 100 + 1, 2, 4, refused},
      {min64 / 100 - 1, 2, 4, refused},
      {1, 4, 19, refused},
      {1, -1, 2, refused},
  };
  for (const auto &c : cases)
    EXPECT_EQ(money_rescale(c.v, c.from, c.to), c.result)
        << c.v << " from " << c.from << " to " << c.to << " gave "
        << shown(money_rescale(c.v, c.from, c.to));
}

TEST(MoneyRates, ApplyTaxRatesAndPercents) {
  // Both tables share this type, but the rate is divided by 10^decimals in the first and by a
  // further 100 in the second.
  struct Case {
    int64_t amount, rate;
    int32_t decimals;
    std::optional<int64_t> result;
  };
  // Tax rates: six decimals (82500 = 0.0825, 8.25%).
  const Case rates[] = {
      {10000, 82500, 6, 825},     {-10000, 82500, 6, -825},
      {100, 50000, 6, 5},         {-100, 50000, 6, -5},  // 5% of 1.00 is .05 exactly
      {10, 50000, 6, 1},          {-10, 50000, 6, -1},   // 0.5 hundredth rounds away from zero
      {max64, 1000000, 6, max64}, {max64, 1000001, 6, refused},
      {min64, 1000000, 6, min64}, {100, 82500, 19, refused},
  };
  for (const auto &c : rates)
    EXPECT_EQ(money_apply_rate(c.amount, c.rate, c.decimals), c.result)
        << c.amount << " at " << c.rate;
  // Percents: 1250 at two decimals is 12.5%.
  const Case percents[] = {
      {10000, 1250, 2, 1250},     {4, 1250, 2, 1},
      {-4, 1250, 2, -1},          {2, 2500, 2, 1},
      {-2, 2500, 2, -1},          {max64, 10000, 2, max64},
      {max64, 10001, 2, refused}, {100, 1250, 17, refused},
  };
  // 4 at 12.5% is 4 x 1250 / 10^4 = 0.5, which rounds to 1. Seventeen decimals are refused here
  // because the percent's own two make 19, the count refused for the rates.
  for (const auto &c : percents)
    EXPECT_EQ(money_percent(c.amount, c.rate, c.decimals), c.result)
        << c.amount << " at " << c.rate << "%";
}

}  // namespace
