// 64-bit numbers as decimal text, and the one rescaling rule of the system: integer division
// rounding half away from zero (rt/rounding.h).
#include <cstdint>
#include <cstring>

#include "bytes.h"
#include "rt/rounding.h"
#include "rt/sysbase.h"

extern "C" {

int64_t sb_text_to_int64(const char *text) {
  if (!text) return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate the magnitude unsigned: INT64_MIN's magnitude does not fit an int64.
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1 : INT64_MAX;
  uint64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    unsigned d = *p - '0';
    if (v > (limit - d) / 10) {
      v = limit;
      break;
    }
    v = v * 10 + d;
  }
  if (!negative) return static_cast<int64_t>(v);
  return v == limit ? INT64_MIN : -static_cast<int64_t>(v);
}

char *sb_int64_to_text(uint32_t lo, uint32_t hi, char *buf, int32_t max) {
  if (!buf) return buf;
  int64_t value = join_i64(lo, hi);
  uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag);
  int32_t len = n + (value < 0 ? 1 : 0);
  if (max < len) {
    if (max >= 0) buf[0] = 0;
    return buf;
  }
  char *out = buf;
  if (value < 0) *out++ = '-';
  while (n) *out++ = digits[--n];
  *out = 0;
  return buf;
}

int sb_div_round(int64_t *value, uint32_t divisor_lo, uint32_t divisor_hi) {
  if (!value) return sb_no_divisor;
  return sb_div_round_wide(*value, join_i64(divisor_lo, divisor_hi), value) ? sb_ok : sb_no_divisor;
}

}  // extern "C"
