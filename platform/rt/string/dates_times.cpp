// Dates and times: day numbers from and to MMDDYY and MMDDYYYY texts and calendar dates, and
// minutes after midnight from and to time texts.
#include <cstdio>
#include <cstring>

#include "rt/string.h"

namespace {

// Converts between calendar dates, 16-bit day numbers and minutes after midnight, in both
// directions as texts. Date texts are split into month, day and year, checked by
// str_date_from_ymd, and counted as days from a 400-year-era calendar; the writers go back through
// str_date_to_ymd. Day 0 means no date, so a refused date text and a missing one look alike, while
// a refused time text gives -1 because 0 is midnight. The readers skip blanks and end at a NUL or
// text_sep_element.
const char *or_empty(const char *s) {
  return s ? s : "";
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool ends_text(char c) {
  return c == 0 || static_cast<unsigned char>(c) == text_sep_element;
}

bool is_leap(int32_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table; str_date_from_ymd tests it
// earlier in the same condition.
int32_t days_in_month(int32_t y, int32_t m) {
  static const int8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Days since 1 March of year 0 of the proleptic Gregorian calendar (eras of 400 years).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the month offsets fixed.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Month lengths from March on follow this integer formula: 1 March gives 0 and 1 January gives
  // (153 * 10 + 2) / 5 = 306.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

void civil_from_days(int64_t z, int32_t *y, int32_t *m, int32_t *d) {
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The corrections take out leap days before dividing. On the era's last day, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int32_t>(yoe + era * 400 + (*m <= 2));
}

// Day 0 (no date) stands where 31 December 1899 would be.
const int64_t day_zero = days_from_civil(1899, 12, 31);

int32_t two_digits(const char *p) {
  return (p[0] - '0') * 10 + (p[1] - '0');
}

char *put_text(const char *text, char *dst, int32_t max) {
  if (!dst || max < 0) return nullptr;
  size_t len = strlen(text);
  if (len > static_cast<size_t>(max)) {
    *dst = 0;
    return nullptr;
  }
  memcpy(dst, text, len + 1);
  return dst;
}

char *put_date(uint16_t day, bool four_digit_year, char *dst, int32_t max) {
  int32_t y, m, d;
  // Day 0 writes an empty text and still returns dst, so null here means only a bad or too small
  // buffer.
  if (!str_date_to_ymd(day, &y, &m, &d)) return put_text("", dst, max);
  char buf[16];
  if (four_digit_year)
    snprintf(buf, sizeof buf, "%02d%02d%04d", m, d, y);
  else
    snprintf(buf, sizeof buf, "%02d%02d%02d", m, d, y % 100);
  return put_text(buf, dst, max);
}

}  // namespace

extern "C" {

// Day numbers

uint16_t str_date_from_ymd(int32_t year, int32_t month, int32_t day) {
  if (year < 1899 || year > 2079 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month))
    return 0;
  int64_t n = days_from_civil(year, month, day) - day_zero;
  // 1 January 1900 is 1 and 5 June 2079 is 65535; later days of 2079 pass the year test above but
  // do not fit and give 0.
  return n >= 1 && n <= UINT16_MAX ? static_cast<uint16_t>(n) : 0;
}

int str_date_to_ymd(uint16_t day, int32_t *year, int32_t *month, int32_t *mday) {
  int32_t y = 0, m = 0, d = 0;
  if (day) civil_from_days(day_zero + day, &y, &m, &d);
  if (year) *year = y;
  if (month) *month = m;
  if (mday) *mday = d;
  return day != 0;
}

uint16_t str_to_date(const char *t) {
  t = or_empty(t);
  while (*t == ' ') ++t;
  int32_t n = 0;
  while (is_digit(t[n])) ++n;
  for (const char *p = t + n; !ends_text(*p); ++p)
    if (*p != ' ') return 0;
  if (n != 6 && n != 8) return 0;
  int32_t year = n == 8 ? two_digits(t + 4) * 100 + two_digits(t + 6) : two_digits(t + 4);
  // Two-digit years 00 to 49 become 2000 to 2049, and 50 to 99 become 1950 to 1999.
  if (n == 6) year += year < 50 ? 2000 : 1900;
  return str_date_from_ymd(year, two_digits(t), two_digits(t + 2));
}

char *str_from_date6(uint16_t day, char *dst, int32_t max) {
  return put_date(day, false, dst, max);
}

char *str_from_date8(uint16_t day, char *dst, int32_t max) {
  return put_date(day, true, dst, max);
}

// Times

int16_t str_to_time(const char *t) {
  t = or_empty(t);
  while (*t == ' ') ++t;
  if (ends_text(*t)) return 0;
  char digits[5];
  int32_t n = 0, colon_at = -1;
  for (; is_digit(*t) || (*t == ':' && colon_at < 0 && n > 0); ++t) {
    if (*t == ':') {
      colon_at = n;
      continue;
    }
    // A fifth digit is refused before it is stored, so digits cannot overrun.
    if (n == 4) return -1;
    digits[n++] = *t;
  }
  while (*t == ' ') ++t;
  char half = 0;  // 'a' or 'p'
  if (*t == 'a' || *t == 'A' || *t == 'p' || *t == 'P') {
    half = (*t == 'a' || *t == 'A') ? 'a' : 'p';
    ++t;
    if (*t == 'm' || *t == 'M') ++t;
  }
  while (*t == ' ') ++t;
  if (!ends_text(*t) || n == 0) return -1;

  // Without a colon, one or two digits are an hour alone, and the last two of three or four are
  // minutes: "930" is 9:30.
  int32_t hour_digits = colon_at >= 0 ? colon_at : (n <= 2 ? n : n - 2);
  if (hour_digits < 1 || hour_digits > 2 || (colon_at >= 0 && n - colon_at != 2)) return -1;
  int32_t hour = 0, minute = 0;
  for (int32_t i = 0; i < hour_digits; ++i) hour = hour * 10 + (digits[i] - '0');
  for (int32_t i = hour_digits; i < n; ++i) minute = minute * 10 + (digits[i] - '0');
  if (minute > 59) return -1;
  if (half) {
    if (hour > 12) return -1;
    // 12 wraps to 0 before the half day is added: 12a is 0, 12p is 12 and 1p is 13.
    hour = hour % 12 + (half == 'p' ? 12 : 0);
  } else if (hour > 23) {
    return -1;
  }
  return static_cast<int16_t>(hour * 60 + minute);
}

char *str_from_time(int16_t minutes, char *dst, int32_t max) {
  // Unlike day 0 in the date writers, an invalid time returns null even when the empty text fits.
  if (minutes < 0 || minutes >= 1440) {
    put_text("", dst, max);
    return nullptr;
  }
  int32_t hour = minutes / 60;
  int32_t hour12 = hour % 12 ? hour % 12 : 12;
  char buf[8];
  snprintf(buf, sizeof buf, "%02d%02d%c", hour12, minutes % 60, hour < 12 ? 'a' : 'p');
  return put_text(buf, dst, max);
}

}  // extern "C"
