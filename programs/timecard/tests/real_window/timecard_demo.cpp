// timecard_demo: the time-ticket screen for its real-window test. The commands on the standard
// input stand in for the user's keys and clicks headless, answer its questions headless, wait
// for the screen, read back what its window shows and take pictures of it.
//
//   timecard_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints
// "open X Y R": the middle of the hours column's first line in the main window, and how far
// right of it the rate column's first line is. Commands, one a line:
//   type TEXT    keys typed (headless; "\t" is Tab)
//   click X Y    a press and release of the left button at X, Y of the main window (headless)
//   answer TEXT  the answer the next question gets (headless)
//   wait         until the screen waits for its keys again
//   shown LABEL N  prints "shown LABEL a|b|..": lines 1 to N of the column as the window shows them
//   asked TEXT   prints "asked yes" when a question holding TEXT was asked, else "asked no"
//   shot PATH    the main window as drawn, as a PNG
//   say TEXT     prints TEXT at once
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"
#include "timecard.h"

namespace {

std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 't') {
      out += '\t';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool put(session *s, PWS *w, const char *label, uint16_t line, const char *text) {
  scr_drive_hold hold(w);
  memory_module *d = session_data(s, w);
  const uint16_t p = session_prompt(s, w, label);
  if (!hold.held() || !d || !p) return false;
  return fld_put(d, static_cast<int16_t>(p), static_cast<int16_t>(line), text) == fld_ok;
}

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc = demo_begin(argc, argv, "timecard_demo", &d)) return rc;
  const bool sdl = d.sdl;
  session *s = d.s;
  const int16_t db = d.db;
  // In the window the questions are asked there, in a box the user types the answer into.
  if (sdl) msg_set_backend(host_dialog_backend);
  up_define_store_tables(db);
  get_define_tables(db);
  tt_define_tables(db);
  demo_sign_on(0x800000, {{16, 14, 0x1}});
  PWS *w = nullptr;
  // The clock the screen shows is set, so that the headless and the window pictures of a step
  // agree whenever each is taken.
  const bool ready = session_open(s, "TIMETICKET", &w) == session_ok && put(s, w, "@T", 1, "0900a");
  if (!ready) return demo_fail(s, "the screen did not open");
  auto *window = static_cast<ui_window *>(w->hwnd.load());
  ui_rect at{};
  ui_window_geometry(window, &at);
  const prompt_rec *un = w->prompt_recs[session_prompt(s, w, "UN")];
  const int32_t lines = un->page_lines ? un->page_lines : 1;
  const int32_t inner = un->mask.height - un->mask.edge_top - un->mask.edge_bottom;
  const prompt_rec *rt = w->prompt_recs[session_prompt(s, w, "RT")];
  std::printf("open %d %d %d\n", at.x + un->mask.x + un->mask.width / 2,
              at.y + un->mask.y + un->mask.edge_top + inner / lines / 2,
              rt->mask.x + rt->mask.width / 2 - (un->mask.x + un->mask.width / 2));
  std::fflush(stdout);

  int faults = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    in >> command;
    int32_t rc = session_ok;
    int32_t x = 0, y = 0;
    if (command == "type") {
      std::getline(in >> std::ws, what);
      rc = session_keys(s, w, unescape(what).c_str());
    } else if (command == "click" && in >> x >> y) {
      rc = ui_queue_mouse(window, ui_mouse_left_down, x - at.x, y - at.y, 0);
      if (rc == ui_ok) rc = ui_queue_mouse(window, ui_mouse_left_up, x - at.x, y - at.y, 0);
    } else if (command == "answer" && in >> what) {
      msg_script_answer(what.c_str());
    } else if (command == "wait") {
      rc = session_wait(s, w, session_wait_ms);
    } else if (command == "shown" && in >> what >> x) {
      screen_text t;
      rc = screen_text_read(w, &t, sdl ? screen_text_shown : screen_text_drawn) == 0
               ? session_ok
               : session_refused;
      std::string joined;
      for (int32_t l = 1; l <= x; ++l)
        joined += (l > 1 ? "|" : "") + screen_text_cell(t, what.c_str(), l);
      std::printf("shown %s %s\n", what.c_str(), joined.c_str());
      std::fflush(stdout);
    } else if (command == "asked") {
      std::getline(in >> std::ws, what);
      std::printf("asked %s\n", msg_log_find(what.c_str()) >= 0 ? "yes" : "no");
      std::fflush(stdout);
    } else if (command == "shot" && in >> what) {
      rc = session_screenshot(s, nullptr, what.c_str());
    } else if (command == "say") {
      std::getline(in >> std::ws, what);
      std::printf("%s\n", what.c_str());
      std::fflush(stdout);
    } else if (!command.empty()) {
      rc = session_refused;
    }
    if (rc != session_ok) {
      std::fprintf(stderr, "\"%s\" failed (%d)\n", line.c_str(), rc);
      ++faults;
    }
  }
  if (session_stop(s) != 0) ++faults;
  if (sdl) msg_set_backend(nullptr);
  up_sign_on("");
  return faults ? 1 : 0;
}
