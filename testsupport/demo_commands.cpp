// Test support: the command loop of the real-window fixture programs.
#include "testsupport/demo_commands.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "common/rt/error.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "testsupport/screen_text.h"

namespace {

// Drives a screen from text commands read from standard input. The loop splits each line into a
// command and its argument, offers it to the caller's handler first, then runs the matching
// session call and counts the failures. Typed text is unescaped into keys, and the drawn text is
// read back to find a message box or to dump the screen.
std::string keys_of(const std::string &typed) {
  std::string keys;
  for (size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == '\\' && i + 1 < typed.size()) {
      // After a backslash, t and r become Tab and Enter and any other character stands for itself,
      // so a doubled backslash types one. A single backslash at the end is kept.
      const char e = typed[++i];
      keys += e == 't' ? '\t' : e == 'r' ? '\r' : e;
    } else {
      keys += typed[i];
    }
  }
  return keys;
}

// Reads what the screen shows; the texts inside a box put up over it are read as loose texts,
// not as the prompts' under it.
int read_screen(PWS *w, screen_text *t, int source) {
  gfx_rect box{};
  return screen_text_read(w, t, source, host_dialog_box_on(w, &box) ? &box : nullptr);
}

// The box is up when a text drawn outside the prompts holds the message.
bool box_drawn(PWS *w, const std::string &text) {
  screen_text t;
  if (read_screen(w, &t, screen_text_drawn) != 0) return false;
  for (const screen_text_loose &l : t.outside)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

void say(const std::string &text) {
  std::printf("%s\n", text.c_str());
  // Without the flush, a test reading through a pipe could wait for a line still in the buffer.
  std::fflush(stdout);
}

}  // namespace

int demo_command_loop(session *s, PWS *w, bool shown, const std::string &boxed_text,
                      const demo_command &own) {
  int faults = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    in >> command;
    // Skips the blanks before the argument but keeps those inside it: "type a b" gives "a b".
    std::getline(in >> std::ws, what);
    int32_t rc = session_ok;
    // A command own takes ends the chain here; rc stays session_ok unless own changes it.
    if (own && own(command, what, &rc)) {
    } else if (command == "type") {
      rc = session_keys(s, w, keys_of(what).c_str());
    } else if (command == "key") {
      rc = what == "enter" ? session_key(s, w, ui_key_enter)
           : what == "tab" ? session_key(s, w, ui_key_tab)
           : what == "esc" ? session_key(s, w, ui_key_escape)
                           : session_refused;
    } else if (command == "wait") {
      rc = session_wait(s, w, session_wait_ms);
    } else if (command == "boxed" && !boxed_text.empty()) {
      rc = session_timeout;
      // Gives up after 300 tries 50 ms apart, about 15 seconds, leaving session_timeout in rc.
      for (int i = 0; i < 300 && rc != session_ok; ++i) {
        if (box_drawn(w, boxed_text)) {  // a question is logged only once answered
          rc = session_ok;
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
      if (rc == session_ok) say("boxed");
    } else if (command == "shot") {
      rc = session_screenshot(s, nullptr, what.c_str());
    } else if (command == "text") {
      screen_text t;
      rc = read_screen(w, &t, shown ? screen_text_shown : screen_text_drawn) == 0 ? session_ok
                                                                                  : session_refused;
      std::ofstream(what) << screen_text_dump(t);
    } else if (command == "say") {
      // An empty line reaches no branch and is not counted as a failure.
      say(what);
    } else if (!command.empty()) {
      rc = session_refused;
    }
    if (rc != session_ok) {
      std::fprintf(stderr, "\"%s\" failed (%d)\n", line.c_str(), rc);
      ++faults;
    }
  }
  return faults;
}
