// The one rounding division of the system (rt/rounding.h): half away from zero, 128-bit
// operands, a quotient that does not fit 64 bits refused.
#include <limits>

#include "rt/rounding.h"

namespace {

using uwide = unsigned __int128;

uwide magnitude(__int128 v) {
  // Through unsigned so that the most negative value has a magnitude too.
  return v < 0 ? uwide(0) - static_cast<uwide>(v) : static_cast<uwide>(v);
}

}  // namespace

extern "C" int32_t sb_div_round_wide(__int128 num, __int128 den, int64_t *out) {
  if (den == 0 || !out) return 0;
  const uwide n = magnitude(num), d = magnitude(den);
  uwide q = n / d;
  const uwide r = n % d;
  // r >= d - r: the remainder is at least half the divisor (no overflow from doubling r).
  if (r != 0 && r >= d - r) ++q;
  const bool negative = (num < 0) != (den < 0);
  constexpr uwide max_positive = static_cast<uwide>(std::numeric_limits<int64_t>::max());
  if (q > max_positive + (negative ? 1 : 0)) return 0;
  if (!negative)
    *out = static_cast<int64_t>(q);
  else
    *out = q == max_positive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(q);
  return 1;
}
