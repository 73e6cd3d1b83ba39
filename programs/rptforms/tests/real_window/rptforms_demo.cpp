// rptforms_demo: the report designer's screen for its real-window test. The commands on the
// standard input stand in for the user's keys and clicks headless, wait for the screen, read
// back what its window shows and take pictures of it.
//
//   rptforms_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints
// "open X Y FX FY": the middle of the report title's and of the file name's input in the main
// window. Commands, one a line:
//   type TEXT    keys typed (headless; "\t" is Tab)
//   key CODE     one key code (headless; 455 is Ctrl-Tab, the next page)
//   click X Y    a press and release of the left button at X, Y of the main window (headless)
//   move X Y     the mouse moved to X, Y of the main window, no button held (headless)
//   wait         until the screen waits for its keys again
//   page         prints "page N": the page shown
//   shown LABEL [N]  prints "shown LABEL text": line 1 of the prompt as the window shows it
//                (line N: "shown LABEL N text")
//   shot PATH    the main window as drawn, as a PNG
//   say TEXT     prints TEXT at once
//   said TEXT    prints "said yes" or "said no": whether a message holding TEXT was shown
//   answer TEXT  the answer the next question gets (headless; in the window the user types it
//                into the question's box)
//   asking       prints "asking yes" or "asking no": whether a box of the window waits for the
//                user on the designer's thread
//   dir          prints "dir PATH": the directory prompt (where the forms are saved)
//   where L N    prints "where X Y": the middle of line N of prompt L's input
//   layout       prints "layout ROW P": the layout's data row and the painted state
//   sample       follows the launch-screen sample the designer opened: type, key, wait and
//                prompt act on it from here on, until it ends; prints "sample N" (its prompt)
//   prompt       prints "prompt N": the current prompt of the screen the keys go to
//   on LABEL     prints "on LABEL yes" or "on LABEL no": whether the prompt of that label is the
//                current prompt of the screen the keys go to
//   value P N    prints "value P N TEXT": line N of the designer's prompt P
//   stored LABEL N  prints "stored LABEL N TEXT": line N of the value the designer's record
//                holds for the prompt of that label (what was typed, once the input has ended)
//   field F      prints "field F TEXT": field F of the screen record for the current prompt of
//                the screen the keys go to (9, 10 patch row, column; 14, 15 mask row, column)
//   ended        waits until the sample has ended, then acts on the designer again; prints
//                "ended"
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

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
#include "rptforms.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"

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

// A box of the window (a message, a question) waits for the user on the work space's thread.
bool box_up(const PWS *w) {
  const global_block *gb = globals_block();
  for (int i = 0; i < gb_threads; ++i) {
    const uint32_t id = gb->thread_ids[i].load();
    if (id == 0xFFFFFFFFu) break;
    if (id && gb->thread_pws[i].load() == w && msg_box_waiting(id)) return true;
  }
  return false;
}

bool put(session *s, PWS *w, uint16_t prompt, const char *text) {
  scr_drive_hold hold(w);
  memory_module *d = session_data(s, w);
  if (!hold.held() || !d) return false;
  return fld_put(d, static_cast<int16_t>(prompt), 1, text) == fld_ok;
}

// The middle of a prompt's input in main-window points.
void middle(PWS *w, session *s, const char *label, const ui_rect &at, int32_t *x, int32_t *y) {
  const prompt_rec *p = w->prompt_recs[session_prompt(s, w, label)];
  *x = at.x + p->mask.x + p->mask.width / 2;
  *y = at.y + p->mask.y + p->mask.height / 2;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: rptforms_demo --sdl | --headless WORK\n");
    return 2;
  }
  if (session_make_company(argv[2], "ACME", nullptr, 0) != session_ok) {
    std::fprintf(stderr, "the company was not made: %s\n", msg_log_text(0));
    return 1;
  }
  session_options o{};
  o.company = argv[2];
  o.backend = sdl ? "sdl" : "headless";
  session *s = nullptr;
  if (session_start(&o, &s) != session_ok) {
    std::fprintf(stderr, "the session did not start: %s\n", msg_log_text(0));
    return 1;
  }
  if (sdl) msg_set_backend(host_dialog_backend);
  up_define_store_tables(static_cast<int16_t>(db_current()));
  demo_hold_clock();
  PWS *w = nullptr;
  // The clock the screen shows is set, so that the headless and the window pictures of a step
  // agree whenever each is taken.
  const bool ready =
      session_open(s, "RG_REPORT", &w) == session_ok && put(s, w, rg_pmt::time, "0900a");
  if (!ready) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  auto *window = static_cast<ui_window *>(w->hwnd.load());
  ui_rect at{};
  ui_window_geometry(window, &at);
  int32_t tx = 0, ty = 0, fx = 0, fy = 0;
  middle(w, s, "TI", at, &tx, &ty);
  middle(w, s, "FN", at, &fx, &fy);
  std::printf("open %d %d %d %d\n", tx, ty, fx, fy);
  std::fflush(stdout);

  int faults = 0;
  PWS *at_screen = w;  // where keys go: the designer, or the sample it opened
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    in >> command;
    int32_t rc = session_ok;
    int32_t x = 0, y = 0;
    if (command == "type") {
      std::getline(in >> std::ws, what);
      rc = session_keys(s, at_screen, unescape(what).c_str());
    } else if (command == "key" && in >> x) {
      rc = session_key(s, at_screen, static_cast<uint16_t>(x));
    } else if (command == "click" && in >> x >> y) {
      rc = ui_queue_mouse(window, ui_mouse_left_down, x - at.x, y - at.y, 0);
      if (rc == ui_ok) rc = ui_queue_mouse(window, ui_mouse_left_up, x - at.x, y - at.y, 0);
    } else if (command == "move" && in >> x >> y) {
      rc = ui_queue_mouse(window, ui_mouse_move, x - at.x, y - at.y, 0);
    } else if (command == "wait") {
      rc = session_wait(s, at_screen, session_wait_ms);
    } else if (command == "page") {
      std::printf("page %d\n", w->cur_page);
      std::fflush(stdout);
    } else if (command == "shown" && in >> what) {
      screen_text t;
      rc = screen_text_read(w, &t, sdl ? screen_text_shown : screen_text_drawn) == 0
               ? session_ok
               : session_refused;
      int32_t n = 1;
      if (!(in >> n)) n = 1;
      if (n == 1)
        std::printf("shown %s %s\n", what.c_str(), screen_text_cell(t, what.c_str(), 1).c_str());
      else
        std::printf("shown %s %d %s\n", what.c_str(), n,
                    screen_text_cell(t, what.c_str(), n).c_str());
      std::fflush(stdout);
    } else if (command == "shot" && in >> what) {
      rc = session_screenshot(s, nullptr, what.c_str());
    } else if (command == "said") {
      std::getline(in >> std::ws, what);
      std::printf("said %s\n", msg_log_find(what.c_str()) >= 0 ? "yes" : "no");
      std::fflush(stdout);
    } else if (command == "where" && in >> what >> x) {
      // The middle of line x of a prompt's input, in main-window points.
      const prompt_rec *p = w->prompt_recs[session_prompt(s, w, what.c_str())];
      const int32_t lines = p && p->page_lines ? p->page_lines : 1;
      std::printf("where %d %d\n", p ? at.x + p->mask.x + p->mask.width / 2 : 0,
                  p ? at.y + p->mask.y + p->mask.height * (2 * x - 1) / (2 * lines) : 0);
      std::fflush(stdout);
    } else if (command == "layout") {
      std::printf("layout %d %d\n", rg().data_row, rg().painted);
      std::fflush(stdout);
    } else if (command == "sample") {
      PWS *sample = nullptr;
      rc = session_follow(s, w, session_wait_ms, &sample);
      if (rc == session_ok && sample) at_screen = sample;
      std::printf("sample %d\n", sample ? sample->cur_prompt.load() : 0);
      std::fflush(stdout);
    } else if (command == "prompt") {
      std::printf("prompt %d\n", at_screen->cur_prompt.load());
      std::fflush(stdout);
    } else if (command == "on" && in >> what) {
      const uint16_t n = session_prompt(s, at_screen, what.c_str());
      std::printf("on %s %s\n", what.c_str(), n && at_screen->cur_prompt == n ? "yes" : "no");
      std::fflush(stdout);
    } else if (command == "value" && in >> x >> y) {
      char v[300] = {};
      std::printf(
          "value %d %d %s\n", x, y,
          session_value(s, w, static_cast<uint16_t>(x), static_cast<uint16_t>(y), v, sizeof v));
      std::fflush(stdout);
    } else if (command == "stored" && in >> what >> x) {
      char v[300] = {};
      const uint16_t n = session_prompt(s, w, what.c_str());
      std::printf("stored %s %d %s\n", what.c_str(), x,
                  n ? session_value(s, w, n, static_cast<uint16_t>(x), v, sizeof v) : "");
      std::fflush(stdout);
    } else if (command == "field" && in >> x) {
      std::string text;
      {
        scr_drive_hold hold(at_screen);
        if (hold.held() && at_screen->screen_rec)
          text = rg_text_of(fld_text(at_screen->screen_rec, static_cast<int16_t>(x),
                                     static_cast<int16_t>(at_screen->cur_prompt.load())));
      }
      std::printf("field %d %s\n", x, text.c_str());
      std::fflush(stdout);
    } else if (command == "ended") {
      if (at_screen != w) {
        rc = session_wait(s, at_screen, session_wait_ms) == session_ended ? session_ok
                                                                          : session_refused;
        at_screen = w;
        if (rc == session_ok) rc = session_wait(s, w, session_wait_ms);
      }
      std::printf("ended\n");
      std::fflush(stdout);
    } else if (command == "dir") {
      char v[300] = {};
      std::printf("dir %s\n", session_value(s, w, rg_pmt::directory, 1, v, sizeof v));
      std::fflush(stdout);
    } else if (command == "asking") {
      std::printf("asking %s\n", box_up(w) ? "yes" : "no");
      std::fflush(stdout);
    } else if (command == "answer" && in >> what) {
      msg_script_answer(what.c_str());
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
  return faults ? 1 : 0;
}
