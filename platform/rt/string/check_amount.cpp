// A check's amount in words, as printed on the check's amount line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "rt/string.h"

namespace {

// Turns an amount such as "1,234.50" into "ONE THOUSAND TWO HUNDRED THIRTY-FOUR AND 50/100".
// read_amount splits the text into whole dollars and cents without floating point, in_words spells
// the dollars in groups of three digits, and str_check_amount_text adds the cents as a fraction.
// An unreadable amount or a result longer than max empties dst and returns null.
const char *const ones[20] = {"ZERO",    "ONE",     "TWO",       "THREE",    "FOUR",
                              "FIVE",    "SIX",     "SEVEN",     "EIGHT",    "NINE",
                              "TEN",     "ELEVEN",  "TWELVE",    "THIRTEEN", "FOURTEEN",
                              "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
// The first two places are blank because below_thousand takes numbers under 20 from ones.
const char *const tens[10] = {"",      "",      "TWENTY",  "THIRTY", "FORTY",
                              "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
// The index is the power of 1000, so in_words has to start at the last entry, 4.
const char *const scales[] = {"", " THOUSAND", " MILLION", " BILLION", " TRILLION"};

// 1 to 999 in words.
std::string below_thousand(uint32_t n) {
  std::string s;
  if (n >= 100) {
    s = std::string(ones[n / 100]) + " HUNDRED";
    n %= 100;
    if (!n) return s;
    s += ' ';
  }
  if (n < 20) return s + ones[n];
  s += tens[n / 10];
  if (n % 10) s += std::string("-") + ones[n % 10];
  return s;
}

std::string in_words(uint64_t n) {
  if (n == 0) return ones[0];
  std::string s;
  for (int scale = 4; scale >= 0; --scale) {
    uint64_t unit = 1;
    for (int i = 0; i < scale; ++i) unit *= 1000;
    const uint32_t group = static_cast<uint32_t>((n / unit) % 1000);
    // A group of zeros adds neither words nor a scale: 1,000,005 is "ONE MILLION FIVE".
    if (!group) continue;
    if (!s.empty()) s += ' ';
    s += below_thousand(group) + scales[scale];
  }
  return s;
}

// Dollars and cents of an amount text; false when it is none (or too large).
bool read_amount(const char *t, uint64_t *dollars, uint32_t *cents) {
  if (!t) return false;
  while (*t == ' ') ++t;
  if (*t == '+') ++t;
  uint64_t whole = 0;
  int digits = 0;
  for (; (*t >= '0' && *t <= '9') || (*t == ',' && digits); ++t) {
    if (*t == ',') continue;
    whole = whole * 10 + static_cast<uint64_t>(*t - '0');
    // Testing after every digit also keeps whole far from overflowing 64 bits.
    if (whole >= 1000000000000000ull) return false;  // past the trillions: no words for it
    ++digits;
  }
  uint32_t c = 0;
  int places = 0;
  bool round_up = false;
  if (*t == '.') {
    for (++t; *t >= '0' && *t <= '9'; ++t, ++places) {
      if (places < 2) {
        c = c * 10 + static_cast<uint32_t>(*t - '0');
      } else if (places == 2) {
        // Only the third decimal decides the rounding: 1.235 gives 24 cents, 1.2349 gives 23.
        round_up = *t >= '5';
      }
      ++digits;
    }
  }
  while (*t == ' ') ++t;
  // At least one digit is needed, and only blanks may stand before the end or 0xFF, so "-5" and
  // "12X" are refused.
  if (!digits || (*t && static_cast<unsigned char>(*t) != 0xFF)) return false;
  // A single decimal means tens of cents: ".5" is 50.
  if (places == 1) c *= 10;
  if (round_up && ++c == 100) {
    c = 0;
    ++whole;
  }
  *dollars = whole;
  *cents = c;
  return true;
}

}  // namespace

extern "C" {

char *str_check_amount_text(const char *amount, char *dst, int32_t max) {
  if (!dst || max < 0) return nullptr;
  uint64_t dollars = 0;
  uint32_t cents = 0;
  if (!read_amount(amount, &dollars, &cents)) {
    dst[0] = 0;
    return nullptr;
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, " AND %02u/100", cents);
  const std::string text = in_words(dollars) + tail;
  // max leaves out the NUL, so dst needs max + 1 bytes.
  if (text.size() > static_cast<size_t>(max)) {
    dst[0] = 0;
    return nullptr;
  }
  std::memcpy(dst, text.c_str(), text.size() + 1);
  return dst;
}

}  // extern "C"
