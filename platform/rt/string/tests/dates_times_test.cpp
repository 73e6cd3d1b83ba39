// Day numbers and date texts, minutes and time texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rt/string.h"

namespace {

struct DateCase {
  const char *text;
  int32_t year, month, day;  // year 0: no date (the text gives 0)
};

// Six digits are month, day and a two-digit year: 00 to 49 mean 2000 to 2049, 50 to 99 mean 1950
// to 1999. Eight digits carry the century themselves. Blanks around the digits are skipped and
// 0xFF ends the text; 5, 7 or 9 digits, separators and impossible days give 0.
TEST(StrToDate, TextsToCalendarDays) {
  const DateCase cases[] = {
      {"010190", 1990, 1, 1},
      {"010100", 2000, 1, 1},
      {"123149", 2049, 12, 31},
      {"010150", 1950, 1, 1},
      {"123199", 1999, 12, 31},
      {"02292024", 2024, 2, 29},
      {"022924", 2024, 2, 29},
      {"02292000", 2000, 2, 29},
      {"01011900", 1900, 1, 1},
      {"06052079", 2079, 6, 5},
      {" 070424 ", 2024, 7, 4},
      {"070424\xFF"
       "1",
       2024, 7, 4},
      {"02291900", 0, 0, 0},  // 1900 is no leap year
      {"022923", 0, 0, 0},
      {"023124", 0, 0, 0},
      {"133124", 0, 0, 0},
      {"003124", 0, 0, 0},
      {"010024", 0, 0, 0},
      {"000000", 0, 0, 0},
      {"12a524", 0, 0, 0},
      {"12524", 0, 0, 0},
      {"1225202", 0, 0, 0},
      {"06062079", 0, 0, 0},  // past the last day number
      {"12311899", 0, 0, 0},
      {"12/25/24", 0, 0, 0},
      {"", 0, 0, 0},
      {nullptr, 0, 0, 0},
      {"123120241", 0, 0, 0},
  };
  for (const auto &c : cases) {
    uint16_t day = str_to_date(c.text);
    const char *name = c.text ? c.text : "(null)";
    // 0 is not the number of any day, so it can stand for "no date", and there is nothing to
    // convert back.
    if (!c.year) {
      EXPECT_EQ(day, 0) << name;
      continue;
    }
    int32_t y, m, d;
    // ASSERT rather than EXPECT, because y, m and d have no initial values and must not be
    // compared if the conversion fails.
    ASSERT_EQ(str_date_to_ymd(day, &y, &m, &d), 1) << name;
    EXPECT_EQ(y, c.year) << name;
    EXPECT_EQ(m, c.month) << name;
    EXPECT_EQ(d, c.day) << name;
  }
}

// Day 1 is 1 January 1900 and day 65535 is 5 June 2079, so the calendar fills uint16_t exactly,
// with 0 left for "no date".
TEST(StrToDate, DayNumbersAreConsecutive) {
  EXPECT_EQ(str_to_date("01011900"), 1);
  EXPECT_EQ(str_to_date("06052079"), 65535);
  EXPECT_EQ(str_to_date("03012024") - str_to_date("02282024"), 2);  // leap day between
  EXPECT_EQ(str_to_date("03012023") - str_to_date("02282023"), 1);
  EXPECT_EQ(str_to_date("01012025") - str_to_date("01012024"), 366);
  EXPECT_EQ(str_to_date("03012100") - str_to_date("02282100"), 0);  // beyond the range: both 0
}

TEST(StrDate, EveryDayRoundTripsThroughEightDigits) {
  char buf[9];
  // The counter is wider than a day number on purpose: a uint16_t would wrap from 65535 to 0 and
  // the loop would not end.
  for (uint32_t day = 1; day <= 65535; ++day) {
    ASSERT_EQ(str_from_date8(static_cast<uint16_t>(day), buf, 8), buf);
    ASSERT_EQ(strlen(buf), 8u);
    ASSERT_EQ(str_to_date(buf), day) << buf;
  }
}

TEST(StrDate, SixDigitsRoundTripInsideThePivotWindow) {
  char buf[7];
  // These are the first and last days whose two-digit year leads back to the same century.
  uint16_t first = str_date_from_ymd(1950, 1, 1), last = str_date_from_ymd(2049, 12, 31);
  for (uint32_t day = first; day <= last; ++day) {
    ASSERT_EQ(str_from_date6(static_cast<uint16_t>(day), buf, 6), buf);
    ASSERT_EQ(str_to_date(buf), day) << buf;
  }
  // Outside the window six digits name the other century.
  str_from_date6(str_date_from_ymd(1949, 12, 31), buf, 6);
  EXPECT_STREQ(buf, "123149");
  EXPECT_EQ(str_to_date(buf), str_date_from_ymd(2049, 12, 31));
}

TEST(StrDate, NoDateAndShortBuffers) {
  char buf[9] = "xxxxxxxx";
  // No date is a valid input: the result is an empty text and the buffer is returned. A max too
  // small for the digits is a failure and returns nullptr, so callers can tell the two apart.
  EXPECT_EQ(str_from_date8(0, buf, 8), buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(str_from_date6(0, buf, 8), buf);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(str_from_date8(1, buf, 7), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_STREQ(str_from_date6(1, buf, 6), "010100");  // 1900 as six digits
  // Null outputs do no harm for day 0, since there is no year, month or day to store.
  EXPECT_EQ(str_date_to_ymd(0, nullptr, nullptr, nullptr), 0);
}

TEST(StrDate, CalendarDatesToDayNumbers) {
  EXPECT_EQ(str_date_from_ymd(1900, 1, 1), 1);
  // 31 days of January, 28 of February and one more make 60.
  EXPECT_EQ(str_date_from_ymd(1900, 3, 1), 60);  // 1900 had no 29 February
  EXPECT_EQ(str_date_from_ymd(2024, 2, 30), 0);
  EXPECT_EQ(str_date_from_ymd(2024, 0, 1), 0);
  EXPECT_EQ(str_date_from_ymd(1899, 12, 31), 0);
  // This would be day 65536, one more than uint16_t can hold.
  EXPECT_EQ(str_date_from_ymd(2079, 6, 6), 0);
  EXPECT_EQ(str_date_from_ymd(-5, 1, 1), 0);
}

// One or two digits are hours, three or four end in two minute digits: "830" is 8 * 60 + 30 = 510.
// With a colon there must be hours before it and two minute digits after it. The letter a or p
// allows hours up to 12 and turns 12a into 0 and 12p into 720. Bad texts give -1, but an empty
// text gives 0, the same as midnight.
TEST(StrToTime, TextsToMinutes) {
  struct Case {
    const char *t;
    int16_t want;
  };
  const Case cases[] = {
      {"0830", 510},
      {"830", 510},
      {"830a", 510},
      {"830A", 510},
      {"1230p", 750},
      {"1200a", 0},
      {"1200p", 720},
      {"12a", 0},
      {"12p", 720},
      {"1p", 780},
      {"8:30 pm", 1230},
      {"08:30", 510},
      {"2359", 1439},
      {"0000", 0},
      {"7", 420},
      {"1159p", 1439},
      {"0a", 0},
      {"1730\xFF"
       "x",
       1050},
      {"", 0},
      {"   ", 0},
      {nullptr, 0},
      {"2400", -1},
      {"0060", -1},
      {"13p", -1},
      {"1300a", -1},
      {"abc", -1},
      {"12:5", -1},
      {"12345", -1},
      {"8:", -1},
      {":30", -1},
      {"8:30x", -1},
      {"a", -1},
      {"1:2:3", -1},
  };
  for (const auto &c : cases) EXPECT_EQ(str_to_time(c.t), c.want) << (c.t ? c.t : "(null)");
}

// Hours are written as two digits from 01 to 12, with 12 in place of 0: minute 0 is "1200a" and
// minute 780, hour 13, is "0100p".
TEST(StrFromTime, MinutesToTexts) {
  struct Case {
    int16_t minutes;
    const char *want;
  };
  const Case cases[] = {{0, "1200a"},   {1, "1201a"},   {510, "0830a"}, {719, "1159a"},
                        {720, "1200p"}, {780, "0100p"}, {1439, "1159p"}};
  for (const auto &c : cases) {
    char buf[8];
    EXPECT_STREQ(str_from_time(c.minutes, buf, 7), c.want) << c.minutes;
  }
  char buf[8] = "x";
  // The last minute of a day is 1439. A refused value also empties the buffer, so an old text
  // cannot be taken for the result.
  EXPECT_EQ(str_from_time(1440, buf, 7), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(str_from_time(-1, buf, 7), nullptr);
  EXPECT_EQ(str_from_time(0, buf, 4), nullptr);  // five characters needed
}

// Midnight and noon differ in the letter alone: 0 gives "1200a", 720 gives "1200p", and each has
// to read back as its own minute.
TEST(StrTime, EveryMinuteRoundTrips) {
  char buf[8];
  for (int16_t m = 0; m < 1440; ++m) {
    ASSERT_NE(str_from_time(m, buf, 7), nullptr);
    ASSERT_EQ(str_to_time(buf), m) << buf;
  }
}

}  // namespace
