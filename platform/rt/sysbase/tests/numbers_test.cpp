// 64-bit numbers as text and the rescaling rule: round trips, limits, half away from zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "bytes.h"
#include "rt/sysbase.h"

// The parser skips leading blanks, takes one sign and reads digits until something else comes:
// "12.75" gives 12, cut at the point and not rounded. Text without a leading number gives 0, the
// same result as a real zero or a null pointer.
TEST(Numbers, TextToInt64) {
  struct Case {
    const char *text;
    int64_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"  42", 42},
      {"+17", 17},
      {"-5000", -5000},
      {"123abc", 123},
      {"12.75", 12},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", INT64_MAX},  // saturates
      {"-99999999999999999999", INT64_MIN},
      {"", 0},
      {"-", 0},
      {"abc", 0},
      {"\xFF"
       "12",
       0},
  };
  for (const auto &c : cases) EXPECT_EQ(sb_text_to_int64(c.text), c.value) << c.text;
  EXPECT_EQ(sb_text_to_int64(nullptr), 0);
}

TEST(Numbers, Int64TextRoundTrip) {
  const int64_t values[] = {0, 1, -1, 99, -100, 1234567890123LL, INT64_MAX, INT64_MIN};
  for (int64_t v : values) {
    char buf[24];
    // The value goes in as two 32-bit halves and the caller's own buffer comes back. A limit of 20
    // is just enough for the longest text, INT64_MIN with its sign; the terminator needs a 21st
    // byte.
    ASSERT_EQ(sb_int64_to_text(low_word(v), high_word(v), buf, 20), buf);
    EXPECT_EQ(sb_text_to_int64(buf), v) << buf;
  }
  char buf[24];
  EXPECT_STREQ(sb_int64_to_text(low_word(INT64_MIN), high_word(INT64_MIN), buf, 20),
               "-9223372036854775808");
}

TEST(Numbers, Int64TextNeverPassesMax) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_STREQ(sb_int64_to_text(1234567, 0, buf, 6), "");  // 7 digits do not fit 6
  // The fill at byte 1 is still there, so a refused number leaves an empty string and not its
  // first digits.
  EXPECT_EQ(buf[1], 'x');
  // The limit counts the sign but not the terminator: "-12345" has six characters, so it fits 6
  // and is refused at 5.
  EXPECT_STREQ(sb_int64_to_text(low_word(-12345), high_word(-12345), buf, 6), "-12345");
  EXPECT_STREQ(sb_int64_to_text(low_word(-12345), high_word(-12345), buf, 5), "");
}

TEST(Numbers, DivRoundHalfAwayFromZero) {
  struct Case {
    int64_t value, divisor, quotient;
  };
  const Case cases[] = {
      {5, 2, 3},
      {-5, 2, -3},
      {5, -2, -3},
      {-5, -2, 3},
      {7, 2, 4},
      {4, 3, 1},
      {-4, 3, -1},
      {149, 100, 1},
      {150, 100, 2},
      {-150, 100, -2},
      {-149, 100, -1},
      {0, 7, 0},
      {20000000, 1000000, 20},
      // 2 x 30.00 at four decimals: unit cost -150000 per the journal's own example
      {-300000000000LL, 2000000, -150000},
      {INT64_MAX, 2, INT64_MAX / 2 + 1},
      {INT64_MIN, 2, INT64_MIN / 2},
      {INT64_MIN, INT64_MAX, -1},
      {INT64_MAX, INT64_MIN, -1},
      {INT64_MIN + 1, -1, INT64_MAX},
  };
  for (const auto &c : cases) {
    int64_t v = c.value;
    EXPECT_EQ(sb_div_round(&v, low_word(c.divisor), high_word(c.divisor)), sb_ok);
    EXPECT_EQ(v, c.quotient) << c.value << " / " << c.divisor;
  }
}

TEST(Numbers, DivRoundRefusesWhatHasNoQuotient) {
  int64_t v = 1234;
  EXPECT_EQ(sb_div_round(&v, 0, 0), sb_no_divisor);
  EXPECT_EQ(v, 1234);
  v = INT64_MIN;
  // Two words of all ones make the divisor -1. The quotient of INT64_MIN would be one above
  // INT64_MAX, so it is refused like a zero divisor and the value stays as it was.
  EXPECT_EQ(sb_div_round(&v, 0xFFFFFFFF, 0xFFFFFFFF), sb_no_divisor);
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_EQ(sb_div_round(nullptr, 1, 0), sb_no_divisor);
}
