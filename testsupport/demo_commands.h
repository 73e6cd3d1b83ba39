// Test support: the command loop of the fixture programs the real-window tests drive. The test
// writes one command a line on the program's standard input; the program answers on its standard
// output ("say") and reports each command that failed on its standard error.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "common/pws.h"

struct session;

// A command of the program's own: true when it took the command, with its result in *rc.
using demo_command =
    std::function<bool(const std::string &command, const std::string &what, int32_t *rc)>;

// Reads commands until the input ends and runs them on screen w of session s:
//   type TEXT     the keys of TEXT ("\t" and "\r" for Tab and Enter)
//   key enter|tab|esc  one key
//   wait          until the screen waits for a key again
//   boxed         until the message box drawn over the screen shows `boxed_text`, then says
//                 "boxed"
//   shot FILE     a picture of the main window
//   text FILE     the screen's text per prompt and line: as the window shows it when shown
//                 (the SDL back-end), else as drawn
//   say TEXT      TEXT on a line of the standard output
// own is asked first. Answers the number of commands that failed.
int demo_command_loop(session *s, PWS *w, bool shown, const std::string &boxed_text,
                      const demo_command &own = {});
