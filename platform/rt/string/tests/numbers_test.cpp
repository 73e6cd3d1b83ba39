// Number readers and writers, scaled decimal texts, document numbers and byte codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "rt/string.h"

namespace {

// Both readers skip leading blanks, take one sign and read digits up to the first other character,
// so "12.9" and "1,234" give 12 and 1. Without digits the result is 0, which a caller cannot tell
// from a real zero. Each stops at the limits of its own type: "-40000" is -32768 in 16 bits but
// fits in 32.
TEST(StrToInt, SixteenAndThirtyTwoBitLimits) {
  struct Case {
    const char *t;
    int16_t i16;
    int32_t i32;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"32767", 32767, 32767},
      {"32768", 32767, 32768},  // saturates, never wraps
      {"-32768", -32768, -32768},
      {"-40000", -32768, -40000},
      {"2147483647", 32767, 2147483647},
      {"2147483648", 32767, 2147483647},
      {"-2147483648", -32768, INT32_MIN},
      {"-99999999999999999999", -32768, INT32_MIN},
      {"  42abc", 42, 42},
      {"+7", 7, 7},
      {"12.9", 12, 12},
      {"1,234", 1, 1},
      {"12\xFF"
       "34",
       12, 12},
      {"", 0, 0},
      {"-", 0, 0},
      {"abc", 0, 0},
      {nullptr, 0, 0},
      {"000123", 123, 123},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(str_to_int(c.t), c.i16) << (c.t ? c.t : "(null)");
    EXPECT_EQ(str_to_long(c.t), c.i32) << (c.t ? c.t : "(null)");
  }
}

// Exponents are not read: "1e3" ends at the e and gives 1. A point may stand first or last, as in
// ".5" and "5.".
TEST(StrToDouble, DecimalTexts) {
  struct Case {
    const char *t;
    double want;
  };
  const Case cases[] = {
      {"12.5", 12.5}, {"-0.25", -0.25}, {".5", 0.5}, {"5.", 5.0},  {" 72500", 72500.0},
      {"1e3", 1.0},   {"abc", 0.0},     {"", 0.0},   {"0.1", 0.1}, {"1234567.891", 1234567.891}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(str_to_double(c.t), c.want) << c.t;
  // 400 nines are far above the largest double, about 1.8e308, so the result is infinity and not a
  // limit value.
  std::string huge(400, '9');
  EXPECT_TRUE(std::isinf(str_to_double(huge.c_str())));
  // The only digit that counts stands at the 401st decimal, below the smallest double, so the
  // value becomes 0.
  std::string tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(str_to_double(tiny.c_str()), 0.0);
}

TEST(StrFromInt, IntegerTexts) {
  char buf[32];
  EXPECT_STREQ(str_from_int(-32768, buf, 31), "-32768");
  EXPECT_STREQ(str_from_int(0, buf, 31), "0");
  EXPECT_STREQ(str_from_long(INT32_MIN, buf, 31), "-2147483648");
  EXPECT_STREQ(str_from_long(INT32_MAX, buf, 31), "2147483647");
  // The low half of the 64-bit number comes first, the high half second. The sign sits in the high
  // half: 0 and 0x80000000 make the smallest value, while 0 and 1 make 2 to the power 32,
  // 4294967296.
  EXPECT_STREQ(str_from_int64(0, 0x80000000u, buf, 31), "-9223372036854775808");
  EXPECT_STREQ(str_from_int64(0xFFFFFFFFu, 0x7FFFFFFFu, buf, 31), "9223372036854775807");
  EXPECT_STREQ(str_from_int64(0xFFFFFFFFu, 0xFFFFFFFFu, buf, 31), "-1");
  EXPECT_STREQ(str_from_int64(0, 1, buf, 31), "4294967296");
  EXPECT_STREQ(str_from_int64(1234, 0, buf, 31), "1234");
}

TEST(StrFromInt, TooSmallABufferGivesEmpty) {
  char buf[8] = "xxxxxxx";
  // max leaves out the NUL, so the seven characters of "-123456" fit with max 7 in these 8 bytes.
  // A number that does not fit is not cut short, since fewer digits would read as another value.
  EXPECT_EQ(str_from_long(-123456, buf, 6), nullptr);  // needs 7
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(str_from_long(-123456, buf, 7), buf);
  EXPECT_STREQ(buf, "-123456");
}

TEST(StrFromDouble, WholeNumbersRoundHalfAwayFromZero) {
  struct Case {
    double v;
    const char *want;
  };
  // -0.4 rounds to zero and must lose its minus sign. 1e20 is beyond a 64-bit integer, so the
  // digits cannot be made by converting to one.
  const Case cases[] = {{1087.5, "1088"},
                        {-2.5, "-3"},
                        {2.4999, "2"},
                        {0.4, "0"},
                        {-0.4, "0"},
                        {0.0, "0"},
                        {1e15, "1000000000000000"},
                        {-1234567890123.0, "-1234567890123"},
                        {1e20, "100000000000000000000"}};
  for (const auto &c : cases) {
    char buf[64];
    EXPECT_STREQ(str_from_double(c.v, buf, 63), c.want) << c.v;
  }
  char buf[8] = "x";
  // NaN and infinity have no digits; both are refused, and the old "x" is cleared from the buffer.
  EXPECT_EQ(str_from_double(std::nan(""), buf, 7), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(str_from_double(HUGE_VAL, buf, 7), nullptr);
}

TEST(StrFromDouble, WithFraction) {
  struct Case {
    double v;
    const char *want;
  };
  // Zero gives an empty text here, unlike the "0" of str_from_double, and so does a value that
  // rounds to zero such as -0.0000001. The sixth decimal is still kept. 0.1 + 0.2 is slightly more
  // than 0.3 as a double, and rounding hides that.
  const Case cases[] = {{1.5, "1.5"},        {2.0, "2"},
                        {0.0, ""},           {-0.0000001, ""},
                        {0.1 + 0.2, "0.3"},  {-1234.5678, "-1234.5678"},
                        {2.9999999999, "3"}, {0.000001, "0.000001"}};
  for (const auto &c : cases) {
    char buf[64];
    EXPECT_STREQ(str_from_double_dec(c.v, buf, 63), c.want) << c.v;
  }
}

// n is the number of decimals that the scaled digits stand for. The str_trim_zeros table shares
// this type, but its test does not use n.
struct ScaledCase {
  const char *in;
  int32_t n;
  const char *want;
};

// The value is multiplied by 10 to the power n and rounded half away from zero: "5.25" with 4
// gives 52500, "0.00005" gives 0.5 and so 1. A carry can add a digit, as in "9.99995" to 100000. A
// result of zero has no sign, an empty or blank text stays empty, text without a number gives 0,
// and a negative n works like 0.
TEST(StrToScaled, DecimalTextToScaledDigits) {
  const ScaledCase cases[] = {
      {"5.25", 4, "52500"},
      {"5", 4, "50000"},
      {"-0.5", 4, "-5000"},
      {"0.00005", 4, "1"},
      {"-0.00005", 4, "-1"},
      {"0.00004", 4, "0"},
      {"1.23449", 4, "12345"},
      {"9.99995", 4, "100000"},
      {"-0.001", 2, "0"},
      {"0", 2, "0"},
      {"", 2, ""},
      {"   ", 2, ""},
      {"abc", 2, "0"},
      {"12.5 lbs", 2, "1250"},
      {"007.5", 1, "75"},
      {"5.", 2, "500"},
      {".5", 2, "50"},
      {"5.5", 0, "6"},
      {"+3.1", 2, "310"},
      {" 12.34", 2, "1234"},
      {"1.5\xFF"
       "9",
       2, "150"},
      {"5.25", -1, "5"},
  };
  for (const auto &c : cases) {
    char buf[32];
    // The functions rewrite their input in place, so each case needs a writable copy with room for
    // a longer result.
    strcpy(buf, c.in);
    EXPECT_EQ(str_to_scaled(buf, c.n, 31), buf) << c.in;
    EXPECT_STREQ(buf, c.want) << c.in << " n=" << c.n;
  }
}

// Unlike the number writers, which empty the buffer on failure, the in-place functions keep the
// input, so the caller still has the value after nullptr.
TEST(StrToScaled, TooLongLeavesTheTextAsItWas) {
  char buf[8] = "123.5";
  EXPECT_EQ(str_to_scaled(buf, 4, 6), nullptr);  // "1235000" has 7 characters
  EXPECT_STREQ(buf, "123.5");
  EXPECT_EQ(str_to_scaled(buf, 4, 7), buf);
  EXPECT_STREQ(buf, "1235000");
}

// Short numbers are padded with zeros, "5" with 4 decimals becoming "0.0005", and extra leading
// zeros go, "000150" becoming "1.50". Text that is not a plain whole number, or has a point
// already, comes back unchanged.
TEST(StrInsertPoint, ScaledDigitsToDecimalText) {
  const ScaledCase cases[] = {
      {"52500", 4, "5.2500"}, {"5", 4, "0.0005"},     {"-5000", 4, "-0.5000"},
      {"0", 2, "0.00"},       {"-0", 2, "0.00"},      {"000150", 2, "1.50"},
      {"5.25", 2, "5.25"},    {"abc", 2, "abc"},      {"", 2, ""},
      {"12", 0, "12"},        {" 1250 ", 2, "12.50"}, {"12a", 2, "12a"},
      {"5", 1, "0.5"},
  };
  for (const auto &c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    EXPECT_EQ(str_insert_point(buf, c.n, 31), buf) << c.in;
    EXPECT_STREQ(buf, c.want) << c.in << " n=" << c.n;
  }
  char small[6] = "52500";
  EXPECT_EQ(str_insert_point(small, 4, 5), nullptr);  // "5.2500" needs 6
  EXPECT_STREQ(small, "52500");
}

// Zeros go only when they follow a point, so "500" keeps its value. If nothing but zeros is left,
// the sign goes too. Text with anything besides a number, such as "1.5 lbs", is left alone.
TEST(StrTrimZeros, FractionZerosAndBarePoint) {
  const ScaledCase cases[] = {
      {"5.2500", 0, "5.25"}, {"5.000", 0, "5"},    {"500", 0, "500"},    {"5.", 0, "5"},
      {"-0.000", 0, "0"},    {".000", 0, "0"},     {"10.10", 0, "10.1"}, {"1.5 lbs", 0, "1.5 lbs"},
      {"0.0", 0, "0"},       {"-2.50", 0, "-2.5"}, {"", 0, ""},
  };
  for (const auto &c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    EXPECT_STREQ(str_trim_zeros(buf), c.want) << c.in;
  }
}

TEST(StrScaled, RoundTripsThroughInsertPoint) {
  const char *texts[] = {"5.25", "0.5", "-0.5", "1234567.1234", "0", "-12", "0.0001", "100"};
  for (int32_t n : {2, 4, 6}) {
    for (const char *t : texts) {
      char buf[40];
      strcpy(buf, t);
      ASSERT_NE(str_to_scaled(buf, n, 39), nullptr);
      // A copy is needed because str_insert_point overwrites buf with the decimal text.
      std::string scaled = buf;
      ASSERT_NE(str_insert_point(buf, n, 39), nullptr);
      char again[40];
      strcpy(again, buf);
      str_to_scaled(again, n, 39);
      EXPECT_EQ(scaled, again) << t << " n=" << n;
      // With n = 2 the text may have been rounded: "0.0001" becomes 0 and cannot come back. The
      // samples have at most four decimals, so 4 and 6 lose nothing: "-0.5" goes through -5000 and
      // "-0.5000" back to "-0.5".
      if (n == 4 || n == 6) {
        EXPECT_STREQ(str_trim_zeros(buf), t) << t << " n=" << n;
      }
    }
  }
}

// Only the last run of digits counts, so "A12B34" is 34, and the search ends at the first 0xFF.
// Larger numbers are held at UINT32_MAX instead of wrapping to a small one.
TEST(StrDocNumberValue, LastRunOfDigits) {
  struct Case {
    const char *t;
    uint32_t want;
  };
  const Case cases[] = {{"12345", 12345},
                        {"INV-00123", 123},
                        {"A12B34", 34},
                        {"ABC", 0},
                        {"", 0},
                        {nullptr, 0},
                        {"4294967295", UINT32_MAX},
                        {"99999999999", UINT32_MAX},
                        {"SO12\xFF"
                         "99",
                         12},
                        {"000", 0}};
  for (const auto &c : cases) EXPECT_EQ(str_doc_number_value(c.t), c.want);
  // Callers take an unsigned difference to see whether two numbers are close.
  EXPECT_LT(str_doc_number_value("SI1050") - str_doc_number_value("SI1001"), 100u);
  // The other way round, 1001 - 1050 wraps to 4294967247, so the order of the operands decides
  // whether the numbers look close.
  EXPECT_GE(str_doc_number_value("SI1001") - str_doc_number_value("SI1050"), 100u);
}

// Values outside 0 to 255 give 0 and are not cut to eight bits: "1000" would otherwise become 232.
// The result 0 therefore means either code 0 or no usable code.
TEST(StrToByte, DecimalCodes) {
  struct Case {
    const char *t;
    uint8_t want;
  };
  const Case cases[] = {{"65", 65}, {"255", 255}, {"256", 0}, {"-1", 0},    {" 27", 27},
                        {"", 0},    {"0", 0},     {"x", 0},   {"0065", 65}, {"1000", 0}};
  for (const auto &c : cases) EXPECT_EQ(str_to_byte(c.t), c.want) << c.t;
}

}  // namespace
