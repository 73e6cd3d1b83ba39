// The clocks: a wrapping millisecond counter for intervals and the calendar time in UTC.
#include <time.h>

#include "platform/win/thread.h"

extern "C" {

uint32_t win_time_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return static_cast<uint32_t>(ms);  // wraps after 49.7 days, as callers expect
}

void win_get_system_time(win_system_time *t) {
  if (!t) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts;
  gmtime_r(&ts.tv_sec, &parts);
  t->year = static_cast<uint16_t>(parts.tm_year + 1900);
  t->month = static_cast<uint16_t>(parts.tm_mon + 1);
  t->day_of_week = static_cast<uint16_t>(parts.tm_wday);
  t->day = static_cast<uint16_t>(parts.tm_mday);
  t->hour = static_cast<uint16_t>(parts.tm_hour);
  t->minute = static_cast<uint16_t>(parts.tm_min);
  t->second = static_cast<uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);  // no leap second
  t->milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

int64_t win_unix_seconds() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

}  // extern "C"
