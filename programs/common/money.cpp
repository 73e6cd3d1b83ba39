// Money: the overflow checks of fixed-point amounts over the system's one rounding division
// (rt/rounding.h); see money.h.
#include "programs/common/money.h"

#include <limits>

#include "rt/rounding.h"

std::optional<int64_t> money_narrow(money_wide v) {
  // The range is tested while v is still wide, because the cast would silently drop the high bits.
  if (v > std::numeric_limits<int64_t>::max() || v < std::numeric_limits<int64_t>::min())
    return std::nullopt;
  return static_cast<int64_t>(v);
}

std::optional<int64_t> money_div_round(money_wide num, money_wide den) {
  int64_t q;
  // q has no value until the division reports success, so it must not be read before this test.
  if (!sb_div_round_wide(num, den, &q)) return std::nullopt;
  return q;
}

std::optional<int64_t> money_mul_div(int64_t a, int64_t b, int64_t c) {
  // One factor is widened before multiplying; a 64-bit product could overflow even where the
  // quotient fits.
  return money_div_round(static_cast<money_wide>(a) * b, c);
}

std::optional<int64_t> money_add(int64_t a, int64_t b) {
  return money_narrow(static_cast<money_wide>(a) + b);
}

std::optional<int64_t> money_sub(int64_t a, int64_t b) {
  return money_narrow(static_cast<money_wide>(a) - b);
}

std::optional<money_wide> money_wide_mul(money_wide a, money_wide b) {
  money_wide p;
  if (__builtin_mul_overflow(a, b, &p)) return std::nullopt;
  return p;
}

bool money_add_product(money_wide &sum, int64_t a, int64_t b) {
  // A product is below 2^126 in magnitude; a sum kept below 2^124 can always take one more.
  constexpr money_wide bound = static_cast<money_wide>(1) << 124;
  // This cannot overflow as long as the sum passed in is itself within the bound, so totals should
  // start at 0 and be changed only here.
  const money_wide next = sum + static_cast<money_wide>(a) * b;
  if (next > bound || next < -bound) return false;
  sum = next;
  return true;
}

int64_t money_pow10(int32_t decimals) {
  // 10^18 still fits 64 bits and 10^19 does not; 0 serves as the refusal that callers test for.
  if (decimals < 0 || decimals > money_max_decimals) return 0;
  int64_t p = 1;
  for (int32_t i = 0; i < decimals; ++i) p *= 10;
  return p;
}

std::optional<int64_t> money_rescale(int64_t v, int32_t from, int32_t to) {
  if (from < 0 || from > money_max_decimals || to < 0 || to > money_max_decimals)
    return std::nullopt;
  // Equal scales divide by 1 and leave v unchanged. From 4 to 2 decimals, -12350 becomes -124.
  if (from >= to) return money_div_round(v, money_pow10(from - to));
  return money_narrow(static_cast<money_wide>(v) * money_pow10(to - from));
}

std::optional<int64_t> money_apply_rate(int64_t amount, int64_t rate, int32_t rate_decimals) {
  const int64_t one = money_pow10(rate_decimals);
  if (!one) return std::nullopt;
  // An amount of 1000000 (100) at rate 82500 with 6 decimals gives 82500, which is 8.25.
  return money_mul_div(amount, rate, one);
}

std::optional<int64_t> money_percent(int64_t amount, int64_t percent, int32_t percent_decimals) {
  // Two decimals are held back for the division by 100, so 16 is the largest count accepted.
  // 200000 (20) at 1250 with 2 decimals is divided by 10^4 and gives 25000 (2.5).
  if (percent_decimals < 0 || percent_decimals > money_max_decimals - 2) return std::nullopt;
  return money_mul_div(amount, percent, money_pow10(percent_decimals + 2));
}
