// Money: fixed-point amounts as 64-bit integers, and the one way the programs multiply, divide
// and rescale them. Quantities, prices and amounts carry four implied decimals (10000 = 1),
// rates six; each caller says which scale a number has. Every division rounds half away from
// zero, on both signs, and a result that does not fit 64 bits (or a division by 0) is refused:
// it comes back empty, never wrapped or clamped.
#pragma once
#include <cstdint>
#include <optional>

// A product, or a sum of products, before it is rounded back to 64 bits.
using money_wide = __int128;

constexpr int64_t money_one = 10000;         // 1 at four implied decimals
constexpr int64_t money_rate_one = 1000000;  // a rate of 1 (100 percent) at six decimals
constexpr int32_t money_max_decimals = 18;   // the most decimals a 64-bit number can carry

// Rounding and narrowing
//
// v when it fits 64 bits.
std::optional<int64_t> money_narrow(money_wide v);
// num / den rounded half away from zero (5 / 2 = 3, -5 / 2 = -3); empty when den is 0 or the
// quotient leaves 64 bits.
std::optional<int64_t> money_div_round(money_wide num, money_wide den);
// a x b / c with the product kept whole, rounded as money_div_round.
std::optional<int64_t> money_mul_div(int64_t a, int64_t b, int64_t c);

// Adding
//
// a + b and a - b; empty when the result leaves 64 bits.
std::optional<int64_t> money_add(int64_t a, int64_t b);
std::optional<int64_t> money_sub(int64_t a, int64_t b);
// a x b when the product fits 128 bits, for a fraction kept whole through several steps.
std::optional<money_wide> money_wide_mul(money_wide a, money_wide b);
// sum += a x b, for totals over many lines; false (sum left as it was) once the sum is too
// large to take another product, which a caller treats as a total that does not fit.
bool money_add_product(money_wide &sum, int64_t a, int64_t b);

// Scales
//
// 10^decimals for 0..18 decimals; 0 for any other count.
int64_t money_pow10(int32_t decimals);
// v with from decimals as a number with to decimals (4 to 2: 12345 -> 123, rounded; 2 to 4:
// 123 -> 12300); empty when it does not fit or a count is outside 0..18.
std::optional<int64_t> money_rescale(int64_t v, int32_t from, int32_t to);

// Rates and percents
//
// amount x rate, where rate is a fraction with rate_decimals decimals (a tax rate has 6:
// 82500 is 0.0825, so 8.25% of the amount), the result at amount's own scale.
std::optional<int64_t> money_apply_rate(int64_t amount, int64_t rate, int32_t rate_decimals);
// amount x percent / 100, where percent has percent_decimals decimals (1250 at 2 is 12.5%).
std::optional<int64_t> money_percent(int64_t amount, int64_t percent, int32_t percent_decimals);
