// Today's date and time of day, and the current accounting period from the company settings.
#include <atomic>
#include <ctime>

#include "global_block.h"
#include "rt/access.h"
#include "rt/string.h"
#include "rt/userprefs.h"

namespace {

int64_t system_seconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

std::atomic<int64_t (*)()> clock_seconds{system_seconds};

std::tm local_now() {
  std::time_t t = static_cast<std::time_t>(clock_seconds.load()());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

uint16_t setting_date(const char *key) {
  char text[20];
  up_setting(nullptr, 0, key, text, sizeof text - 1);
  return str_to_date(text);
}

}  // namespace

void acc_set_clock(int64_t (*seconds)()) {
  clock_seconds.store(seconds ? seconds : system_seconds);
}

extern "C" {

uint16_t acc_today(char *buf) {
  uint16_t day = globals_block()->work_date;
  if (!day) {
    std::tm tm = local_now();
    day = str_date_from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  }
  if (buf) str_from_date8(day, buf, 8);
  return day;
}

uint16_t acc_stamp() {
  return acc_today(nullptr);
}

const char *acc_time_text() {
  thread_local char text[8];
  std::tm tm = local_now();
  str_from_time(static_cast<int16_t>(tm.tm_hour * 60 + tm.tm_min), text, sizeof text - 1);
  return text;
}

uint16_t acc_period_start(uint16_t *end) {
  if (end) *end = setting_date("PERIOD END");
  return setting_date("PERIOD START");
}

uint16_t acc_check_date(const char *text) {
  if (!text) return 0;
  // The parts may stand apart ("12/31/2025"); each then has its full width of digits.
  char digits[16];
  size_t n = 0;
  for (const char *p = text; *p && static_cast<unsigned char>(*p) != 0xFF; ++p) {
    if (*p == '/' || *p == '-') continue;
    if (n + 1 >= sizeof digits) return 0;
    digits[n++] = *p;
  }
  digits[n] = 0;
  return str_to_date(digits);
}

void acc_entry_note(const char *) {}

namespace {
thread_local char noted_date[50];
}

void acc_note_date(const char *text) {
  size_t n = 0;
  for (; text && text[n] && n + 1 < sizeof noted_date; ++n) noted_date[n] = text[n];
  noted_date[n] = 0;
}

const char *acc_noted_date() {
  return noted_date;
}

int32_t acc_docno_accept(const char *date_text) {
  acc_entry_note(date_text);
  return 0;
}

int32_t acc_prompt_check() {
  return 0;
}

}  // extern "C"
