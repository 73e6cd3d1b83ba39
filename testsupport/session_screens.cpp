// Test support: opening, leaving and reading back the screens of a session test.
#include "testsupport/session_screens.h"

#include <gtest/gtest.h>

#include "common/rt/error.h"
#include "common/rt/field.h"

PWS *session_screens::open(const char *screen) {
  PWS *w = nullptr;
  // An ASSERT can't be used in a function that returns a value, so the test goes on and the caller
  // must look for null.
  EXPECT_EQ(session_open(s_, screen, &w), session_ok) << msg_log_text(0);
  return w;
}

void session_screens::leave(PWS *w) {
  // The answer is scripted before Esc is sent, so that a question raised by the key finds it
  // waiting.
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
}

std::string session_screens::value(PWS *w, const char *label, uint16_t line) {
  char v[2100] = {};
  return session_value(s_, w, session_prompt(s_, w, label), line, v, sizeof v);
}

int64_t session_screens::link(PWS *w, const char *label, uint16_t line, int after) {
  return fld_dint(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, label) + after),
                  static_cast<int16_t>(line));
}

std::string session_screens::column(PWS *w, const char *label, uint16_t lines) {
  std::string out;
  // Lines count from 1 and an empty one keeps its place: A, nothing and C give "A||C".
  for (uint16_t l = 1; l <= lines; ++l) out += (l > 1 ? "|" : "") + value(w, label, l);
  return out;
}

bool session_screens::shown(const char *part) {
  return msg_log_find(part) >= 0;
}
