// popup_demo: a screen whose F4 sends a report to a text file, so that the destination set-up
// opens the output-file pop-up ("printtofile") over it, and whose F5 lets the user choose where
// the report goes, for the pop-up's and the question box's real-window test. The
// commands on the standard input stand in for what the test reads off the screens.
//
//   popup_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company (its "docs" folder the user's documents). Once the
// screen waits for its keys it prints "open". Commands, one a line:
//   key NAME   f4 on the screen, or enter on the pop-up
//   click X Y  a click of the left button at X, Y of the pop-up (its pixels)
//   wait       until the screen waits for its keys again
//   popup      until the pop-up waits for its keys; prints "popup NAME PATH", "at X Y" (the
//              place of its window in the screen's), then "button LETTER X Y" for each of its
//              buttons (its centre, in the pop-up's pixels)
//   shot PATH  the main window as drawn, with the pop-up on it, as a PNG
//   gone       until the pop-up ended and the screen waits again; prints "last ERROR WRITTEN":
//              the set-up's print error and whether the file the pop-up named was made (it
//              is then removed)
//   f5         F5 on the screen: the set-up asks where the report goes (a question box, which
//              only the window shows: --sdl)
//   asked      once the question's buttons are up: "button LETTER X Y" for each (in the
//              screen's pixels)
//   chosen     once the set-up is done: "chosen LETTER ERROR", where the report went (F, P, S;
//              "-" given up) and the set-up's print error
//   say TEXT   prints TEXT at once
// exit 0 when every command did what it says, 1 otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/rptrun.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "screen/paint/buttons.h"

namespace {

const char launcher_screen[] = R"(screen Launcher
number 9393
libraries probe
when (key:314) probe,to_file
when (key:315) probe,to_any
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
)";

int print_error = -1;  // what the last set-up left
int32_t to_file(const char *) {
  rpt_setup("F");
  rpt_state *rs = rpt_state_of(pws_preamble());
  print_error = rs ? int(rs->print_error.load()) : -1;
  if (rs && rs->out_file > 0) close(rs->out_file);
  if (rs) rs->out_file = -1;
  rpt_prog_release();
  return 0;
}
// F5: a report that may go to a file, a printer or the screen; the set-up asks where.
char chosen = 0;  // 'F', 'P' or 'S': where it went; '-' given up
int32_t to_any(const char *) {
  chosen = 0;
  rpt_setup("0");
  rpt_state *rs = rpt_state_of(pws_preamble());
  print_error = rs ? int(rs->print_error.load()) : -1;
  chosen = !rs || rs->print_error ? '-' : rs->to_file ? 'F' : rs->to_printer ? 'P' : 'S';
  if (rs && rs->out_file > 0) close(rs->out_file);
  if (rs) rs->out_file = -1;
  rpt_prog_release();
  return 0;
}
const sb_export probe_exports[] = {{1, "to_file", to_file}, {2, "to_any", to_any}};

std::string source(const char *name) {
  std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/data/screens/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: popup_demo --sdl | --headless WORK\n");
    return 2;
  }
  const std::string docs = std::string(argv[2]) + "/docs";
  mkdir(docs.c_str(), 0700);
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  if (sb_register_exports(lib_probe, "probe", probe_exports, 2) != sb_ok) return 1;
  const std::string popup_source = source("printtofile.scr");
  const char *sources[] = {launcher_screen, popup_source.c_str()};
  if (popup_source.empty() || session_make_company(argv[2], "ACME", sources, 2) != session_ok) {
    std::fprintf(stderr, "the company was not made: %s\n", msg_log_text(0));
    return 1;
  }
  session_options o{};
  o.company = argv[2];
  o.backend = sdl ? "sdl" : "headless";
  session *s = nullptr;
  PWS *w = nullptr;
  if (session_start(&o, &s) != session_ok || session_open(s, "Launcher", &w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    if (s) session_stop(s);
    return 1;
  }
  // The window asks its questions in its own box.
  if (sdl) msg_set_backend(host_dialog_backend);
  std::printf("open\n");
  std::fflush(stdout);
  int faults = 0;
  PWS *popup = nullptr;
  std::string path;  // the file the pop-up named
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    int32_t x = 0, y = 0;
    in >> command;
    int32_t rc = session_ok;
    if (command == "key" && in >> what && (what == "f4" || what == "enter")) {
      rc = what == "f4" ? session_key(s, w, uint16_t(ui_key_f1 + 3))
           : popup      ? session_key(s, popup, ui_key_enter)
                        : session_refused;
    } else if (command == "click" && popup && in >> x >> y) {
      auto *win = static_cast<ui_window *>(popup->hwnd.load());
      rc = ui_queue_mouse(win, ui_mouse_left_down, x, y, 0);
      if (rc == ui_ok) rc = ui_queue_mouse(win, ui_mouse_left_up, x, y, 0);
    } else if (command == "f5") {
      rc = session_key(s, w, uint16_t(ui_key_f1 + 4));  // the question comes: no wait here
    } else if (command == "asked") {
      // The question's buttons on the screen, once they are up: as many for 100 ms.
      auto count = [&] {
        int n = 0;
        for (const button_rec *b : w->buttons) n += b != nullptr;
        return n;
      };
      int shown = 0, same = 0;
      for (int i = 0; i < 500 && (!shown || same < 10); ++i) {
        usleep(10000);
        const int now = count();
        same = now == shown ? same + 1 : 0;
        shown = now;
      }
      for (const button_rec *b : w->buttons)
        if (b)
          std::printf("button %c %d %d\n", b->hot_key, b->cell.x + b->cell.width / 2,
                      b->cell.y + b->cell.height / 2);
      std::fflush(stdout);
      if (!shown) rc = session_timeout;
    } else if (command == "chosen") {
      for (int i = 0; i < 500 && !chosen; ++i) usleep(10000);
      rc = session_wait(s, w, session_wait_ms);
      std::printf("chosen %c %d\n", chosen ? chosen : '?', print_error);
      std::fflush(stdout);
    } else if (command == "wait") {
      rc = session_wait(s, w, session_wait_ms);
    } else if (command == "popup") {
      popup = nullptr;
      rc = session_follow(s, w, session_wait_ms, &popup);
      if (rc == session_ok && popup) {
        char v[300] = {};
        session_value(s, popup, session_prompt(s, popup, "PATH"), 1, v, sizeof v);
        path = v;
        std::printf("popup %s %s\n", popup->screen_name, path.c_str());
        // The pop-up's window stands inside the screen's: its place there.
        ui_rect at{};
        if (auto *win = static_cast<ui_window *>(popup->hwnd.load())) ui_window_geometry(win, &at);
        std::printf("at %d %d\n", at.x, at.y);
        for (const button_rec *b : popup->buttons)
          if (b)
            std::printf("button %c %d %d\n", b->hot_key, b->cell.x + b->cell.width / 2,
                        b->cell.y + b->cell.height / 2);
        std::fflush(stdout);
      }
    } else if (command == "shot" && in >> what) {
      rc = session_screenshot(s, nullptr, what.c_str());
    } else if (command == "gone") {
      rc = popup ? session_wait(s, popup, session_wait_ms) : session_refused;
      if (rc == session_ended) rc = session_wait(s, w, session_wait_ms);
      popup = nullptr;
      struct stat st {};
      std::printf("last %d %s\n", print_error, stat(path.c_str(), &st) == 0 ? "yes" : "no");
      std::fflush(stdout);
      unlink(path.c_str());  // the next pop-up names a new file again
    } else if (command == "say") {
      std::getline(in >> std::ws, what);
      std::printf("%s\n", what.c_str());
      std::fflush(stdout);
    } else if (!command.empty()) {
      rc = session_refused;
    }
    if (rc != session_ok && rc != session_idle) {
      std::fprintf(stderr, "\"%s\" failed (%d)\n", line.c_str(), rc);
      ++faults;
    }
  }
  if (sdl) msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
