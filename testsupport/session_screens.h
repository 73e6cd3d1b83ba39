// Test support: the screens a session test opens on its company, each named by its work space:
// opening and leaving them, and reading their prompts back as the screens hold them.
#pragma once
#include <cstdint>
#include <string>

#include "host/session.h"

class session_screens {
 protected:
  // Opens the screen; null when it did not open (a test failure, the reason logged).
  PWS *open(const char *screen);
  // Esc leaves the screen of w (a question it asks answered yes); waits until it has gone.
  void leave(PWS *w);

  // Line `line` of the prompt labelled label, as the screen of w shows it.
  std::string value(PWS *w, const char *label, uint16_t line = 1);
  // The 64-bit value of line `line` of the prompt `after` places past the one labelled label.
  int64_t link(PWS *w, const char *label, uint16_t line = 1, int after = 0);
  // Lines 1..lines of the prompt joined by "|".
  std::string column(PWS *w, const char *label, uint16_t lines);
  // True when a message holding part was said.
  static bool shown(const char *part);

  session *s_ = nullptr;  // the session the screens run in
  int16_t db_ = 0;        // the company's database
};
