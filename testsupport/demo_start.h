// Test support: how the fixture programs of the real-window tests start. Each takes the command
// line "--sdl | --headless WORK", makes the company "ACME" in the empty folder WORK and starts a
// session on it, on the SDL back-end (a real window) or headless.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/pws.h"

struct session;

struct demo_start {
  bool sdl = false;      // the screens in real windows (SDL back-end), else headless
  session *s = nullptr;  // the session on the company; the program stops it
  int16_t db = 0;        // the company's database, current once the session started
};

// Reads the command line of the program name, makes the company and starts the session. Answers
// 0 with *out filled; else what the program ends with, the reason said on the standard error: 2
// for a wrong command line, 1 when the company was not made or the session did not start.
int demo_begin(int argc, char **argv, const char *name, demo_start *out);

// A right of the clerk: the rights class, the item and its bits.
struct demo_right {
  uint32_t rights_class, item, bits;
};
// The clerk "CLERK" signed on with the access mask and the rights, and the clock held
// (demo_hold_clock).
void demo_sign_on(uint32_t access, std::initializer_list<demo_right> rights);
// The work date set to 12/28/2026 and the clock held at 9:00 a.m. that day (the time of day new
// documents stamp), so that two runs' screens agree however long apart each step is taken.
void demo_hold_clock();

// What a program ends with when its start failed after the session started: what failed (and
// the first message logged) said on the standard error, the session stopped. -> 1.
int demo_fail(session *s, const char *what);
// The screen of w waited for and "open" printed: the test may begin.
void demo_ready(session *s, PWS *w);

// The time-of-day prompt t of the screen of w set to 09:00 and shown again, under the screen's
// handler lock, so that the headless and the window pictures agree whenever each is taken.
// Nothing is done when t is 0 or the screen cannot be held.
void demo_clock_at_nine(PWS *w, uint16_t t);

// The commands "where LABEL N" (prints "at X Y": the middle of line N of the prompt labelled
// LABEL, in the main window's points; N is 1 when left out) and "click LABEL N" (a press and
// release of the left button there, queued to the screen's window) on the screen of w. True
// when command is one of them, with its result in *rc; false for any other.
bool demo_where_or_click(session *s, PWS *w, const std::string &command, const std::string &what,
                         int32_t *rc);

// Records the demo companies are made of, and read back. demo_account: a G/L account (its flag
// word, when not 0, at item -20); its address, or 0 when it was not filed. demo_number_of: the
// number (field 1, element 1) of the record at `at`; "-" when there is none.
int64_t demo_account(int16_t db, const char *number, const char *name, uint32_t flags = 0);
std::string demo_number_of(int16_t db, int64_t at);
