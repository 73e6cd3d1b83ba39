// Numbers and texts: integer and floating readers and writers, scaled decimal texts, document
// number values and decimal byte codes.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "rt/string.h"

namespace {

// Turns decimal texts into numbers and back, and shifts decimal points within texts without going
// through floating point. Most readers share read_decimal, which splits a text into sign, integer
// digits and fraction, and then apply their own limits. The writers build a text aside and hand it
// to put_text, which stores it whole or not at all. Here max counts characters without the NUL, so
// a buffer needs max + 1 bytes.
const char *or_empty(const char *s) {
  return s ? s : "";
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number as written: sign, integer digits, fraction digits.
struct DecimalText {
  bool negative = false;
  // Tells "0" from a text without digits, since whole is empty for both.
  bool has_digits = false;  // any digit at all
  std::string whole;        // integer digits, leading zeros dropped
  std::string fraction;     // fraction digits as written
};

// Reads [blanks][+|-]digits[.digits]; stops at the first other character (0xFF among them).
DecimalText read_decimal(const char *t, bool with_fraction) {
  DecimalText d;
  t = or_empty(t);
  while (*t == ' ') ++t;
  if (*t == '+' || *t == '-') d.negative = *t++ == '-';
  for (; is_digit(*t); ++t) {
    d.has_digits = true;
    if (!d.whole.empty() || *t != '0') d.whole += *t;
  }
  if (with_fraction && *t == '.')
    for (++t; is_digit(*t); ++t) {
      d.has_digits = true;
      d.fraction += *t;
    }
  return d;
}

// The integer value, held within [lo, hi].
int64_t read_saturated(const char *t, int64_t lo, int64_t hi) {
  DecimalText d = read_decimal(t, false);
  // Negated in 64 bits, so the lower bound's magnitude, such as 2147483648, still fits; an lo of
  // INT64_MIN would not.
  int64_t limit = d.negative ? -lo : hi;
  int64_t v = 0;
  for (char c : d.whole) {
    v = v * 10 + (c - '0');
    // Stopping at the limit keeps v from overflowing however long the text is: for 16 bits,
    // "99999" reaches 99999 >= 32767 and gives 32767.
    if (v >= limit) return d.negative ? lo : hi;
  }
  return d.negative ? -v : v;
}

// Copies a finished number text into dst when it fits; "" and nullptr when not.
char *put_text(const char *text, size_t len, char *dst, int32_t max) {
  if (!dst || max < 0) return nullptr;
  if (len > static_cast<size_t>(max)) {
    *dst = 0;
    return nullptr;
  }
  memmove(dst, text, len);
  dst[len] = 0;
  return dst;
}

char *fail_text(char *dst, int32_t max) {
  if (dst && max >= 0) *dst = 0;
  return nullptr;
}

char *put_integer(int64_t v, char *dst, int32_t max) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no NUL, so the length comes from the end pointer.
  return put_text(buf, static_cast<size_t>(r.ptr - buf), dst, max);
}

// Adds one to a text of decimal digits.
void increment_digits(std::string &digits) {
  // Carries run from the right: "199" becomes "200". When no digit is below 9 the text grows, so
  // "99" becomes "100" and an empty text becomes "1".
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

bool is_blank(const char *t) {
  for (; *t; ++t)
    if (*t != ' ') return false;
  return true;
}

}  // namespace

extern "C" {

// Readers

int16_t str_to_int(const char *t) {
  return static_cast<int16_t>(read_saturated(t, INT16_MIN, INT16_MAX));
}

int32_t str_to_long(const char *t) {
  return static_cast<int32_t>(read_saturated(t, INT32_MIN, INT32_MAX));
}

double str_to_double(const char *t) {
  DecimalText d = read_decimal(t, true);
  if (!d.has_digits) return 0.0;
  // Rebuilt so that digits stand on both sides of the point: ".5" becomes "0.50" and "5" becomes
  // "5.0". An exponent never gets here, because read_decimal stops at the letter, so "1e5" reads
  // as 1.
  std::string text = (d.whole.empty() ? "0" : d.whole) + "." + d.fraction + "0";
  double v = 0.0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars leaves v unchanged when out of range, so the direction is chosen here: without
  // integer digits the value was too small, otherwise too large.
  if (r.ec == std::errc::result_out_of_range) v = d.whole.empty() ? 0.0 : HUGE_VAL;
  return d.negative ? -v : v;
}

// Writers

char *str_from_int(int32_t v, char *dst, int32_t max) {
  return put_integer(v, dst, max);
}

char *str_from_long(int32_t v, char *dst, int32_t max) {
  return put_integer(v, dst, max);
}

char *str_from_int64(uint32_t lo, uint32_t hi, char *dst, int32_t max) {
  // hi is widened before the shift; shifting a 32-bit value by 32 is undefined.
  uint64_t bits = (static_cast<uint64_t>(hi) << 32) | lo;
  return put_integer(static_cast<int64_t>(bits), dst, max);
}

char *str_from_double(double v, char *dst, int32_t max) {
  if (!std::isfinite(v)) return fail_text(dst, max);
  // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. A value such as -0.4 becomes
  // negative zero, which the next test catches.
  double r = std::round(v);
  if (r == 0) return put_text("0", 1, dst, max);  // never "-0"
  char buf[400];                                  // the largest double has 309 digits
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 0);
  if (res.ec != std::errc()) return fail_text(dst, max);
  return put_text(buf, static_cast<size_t>(res.ptr - buf), dst, max);
}

char *str_from_double_dec(double v, char *dst, int32_t max) {
  if (!std::isfinite(v)) return fail_text(dst, max);
  char buf[400];
  // One byte is held back for the NUL that str_trim_zeros needs.
  auto res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, 6);
  if (res.ec != std::errc()) return fail_text(dst, max);
  *res.ptr = 0;
  str_trim_zeros(buf);
  if (strcmp(buf, "0") == 0) buf[0] = 0;  // zero (after rounding) is written as ""
  return put_text(buf, strlen(buf), dst, max);
}

// Scaled decimal texts

char *str_to_scaled(char *t, int32_t n, int32_t max) {
  if (!t) return nullptr;
  if (n < 0) n = 0;
  // A blank text becomes empty rather than "0"; a text with other characters but no digits ends up
  // as "0".
  if (is_blank(t)) return put_text("", 0, t, max);
  DecimalText d = read_decimal(t, true);
  std::string digits = d.whole;
  // Only the first dropped digit decides: with n = 2, "12.345" keeps 1234, sees '5' and becomes
  // "1235". The sign is added later, so negative halves round away from zero.
  bool round_up = static_cast<int32_t>(d.fraction.size()) > n && d.fraction[n] >= '5';
  std::string frac = d.fraction.substr(0, static_cast<size_t>(n));
  // A short fraction is padded, so "12.5" with n = 2 becomes "1250".
  frac.resize(static_cast<size_t>(n), '0');
  digits += frac;
  digits.erase(0, digits.find_first_not_of('0'));
  if (round_up) increment_digits(digits);
  if (digits.empty()) digits.assign(1, '0');
  if (d.negative && digits != "0") digits.insert(digits.begin(), '-');
  // Returning before put_text leaves t as it was; put_text would have emptied it.
  if (max < 0 || digits.size() > static_cast<size_t>(max)) return nullptr;
  return put_text(digits.c_str(), digits.size(), t, max);
}

char *str_insert_point(char *t, int32_t n, int32_t max) {
  if (!t || n <= 0) return t;
  const char *p = t;
  while (*p == ' ') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  std::string digits;
  for (; is_digit(*p); ++p) digits += *p;
  while (*p == ' ') ++p;
  if (digits.empty() || *p) return t;  // not an integer text (or already has a point)
  digits.erase(0, digits.find_first_not_of('0'));
  // Noted before the padding below, so that "-0" with n = 2 comes out as "0.00" without a sign.
  bool zero = digits.empty();
  // Padding to n + 1 digits leaves one before the point: "5" with n = 2 becomes "005" and then
  // "0.05".
  if (digits.size() < static_cast<size_t>(n) + 1)
    digits.insert(0, static_cast<size_t>(n) + 1 - digits.size(), '0');
  digits.insert(digits.size() - static_cast<size_t>(n), 1, '.');
  if (negative && !zero) digits.insert(digits.begin(), '-');
  if (max < 0 || digits.size() > static_cast<size_t>(max)) return nullptr;
  return put_text(digits.c_str(), digits.size(), t, max);
}

char *str_trim_zeros(char *t) {
  if (!t) return t;
  // Only a plain number is touched: [blanks][sign]digits.digits
  char *sign = t;
  while (*sign == ' ') ++sign;
  char *p = sign;
  if (*p == '+' || *p == '-') ++p;
  char *digits = p;
  while (is_digit(*p)) ++p;
  // Without a point the zeros are significant, so "100" is left alone.
  if (*p != '.') return t;
  char *point = p;
  for (++p; is_digit(*p); ++p) {
  }
  if (*p) return t;
  char *end = p;
  while (end > point + 1 && end[-1] == '0') --end;
  // "12.500" ends as "12.5" and "12.00" as "12". No result is longer than its input, which is why
  // no buffer size is needed.
  if (end == point + 1) end = point;  // a bare point goes too
  *end = 0;
  // "-0.00" and ".000" are zero: written plainly as "0"
  if (!strpbrk(digits, "123456789")) strcpy(sign, "0");
  return t;
}

uint32_t str_doc_number_value(const char *t) {
  t = or_empty(t);
  const char *run = nullptr;
  int32_t run_len = 0;
  for (int32_t i = 0; t[i] && static_cast<unsigned char>(t[i]) != text_sep_element; ++i) {
    if (!is_digit(t[i])) continue;
    // A digit after a non-digit starts a new run and drops the earlier one, so the last run
    // counts: "A12-0345" gives 345. A text without digits gives 0.
    if (i == 0 || !is_digit(t[i - 1])) {
      run = t + i;
      run_len = 0;
    }
    ++run_len;
  }
  uint64_t v = 0;
  for (int32_t i = 0; i < run_len; ++i) {
    v = v * 10 + static_cast<uint64_t>(run[i] - '0');
    if (v > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(v);
}

uint8_t str_to_byte(const char *t) {
  DecimalText d = read_decimal(t, false);
  // Leading zeros are already dropped, so "0007" passes. Values over 255 give 0 instead of being
  // held at the limit as in str_to_int.
  if (d.negative || d.whole.size() > 3) return 0;
  int v = 0;
  for (char c : d.whole) v = v * 10 + (c - '0');
  return v <= 255 ? static_cast<uint8_t>(v) : 0;
}

}  // extern "C"
