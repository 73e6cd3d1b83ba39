// dbg_demo: the report designer on a form whose free-form code holds a faulty line, for the
// real-window test of the program viewer that Alt+F10 opens. The user signed on has the
// debugger's rights. The commands on the standard input stand in for the user's keys headless,
// wait for the screens, read back what the viewer's window shows and take pictures.
//
//   dbg_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the designer waits for its keys it prints
// "open". Commands, one a line:
//   key CODE     one key code (headless) to the screen the keys go to (368 is Alt+F10)
//   wait         until that screen waits for its keys again
//   follow       the viewer the designer opened takes the keys from here on; prints
//                "follow NAME" (its screen's name)
//   marked       prints "marked MARK|NO|CODE" for each marked row the viewer shows, then
//                "fault TEXT"
//   row          prints "row NO|CODE": the viewer's current line as it shows it
//   ended        waits until the viewer has ended, then acts on the designer again; prints
//                "ended"
//   shot PATH    the main window as drawn, as a PNG
//   say TEXT     prints TEXT at once
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "rptforms.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"

namespace {

constexpr char user[] = "DEBUGGER";

// The designer's form: a name, a title and free-form code in section 1 whose second line the
// front end refuses.
bool fill_form(session *s, PWS *w, const std::string &forms) {
  scr_drive_hold hold(w);
  memory_module *d = session_data(s, w);
  if (!hold.held() || !d) return false;
  fld_put(d, rg_pmt::time, 1, "0900a");
  fld_put(d, rg_pmt::directory, 1, forms.c_str());
  fld_put(d, rg_pmt::file_name, 1, "faulty");
  fld_put(d, rg_pmt::title, 1, "Faulty report");
  fld_put(d, 129, 1, "1");
  fld_put(d, rg_pmt::free_code, 0, "word x\xFFx = = 1\xFF?? \"{{b}}Total\"");
  // The list of the folder's forms made again, as leaving the directory prompt does.
  globals_block()->shared_result |= 1;
  int32_t rc = 0;
  const bool made = scr_drive_call(hold.get(), "rptforms", "working_dir", nullptr, &rc) == drive_ok;
  globals_block()->shared_result &= ~int64_t(1);
  return made;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: dbg_demo --sdl | --headless WORK\n");
    return 2;
  }
  if (session_make_company(argv[2], "ACME", nullptr, 0) != session_ok) {
    std::fprintf(stderr, "the company was not made: %s\n", msg_log_text(0));
    return 1;
  }
  const std::string forms = std::string(argv[2]) + "/forms";
  std::filesystem::create_directories(forms);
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
  up_store_set_access(user, 0x6000000);
  up_store_set_right(user, 0x10000000, 0, 0x8000);
  up_sign_on(user);
  demo_hold_clock();
  PWS *w = nullptr;
  if (session_open(s, "RG_REPORT", &w) != session_ok || !fill_form(s, w, forms)) {
    std::fprintf(stderr, "the designer did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);

  int faults = 0;
  PWS *at_screen = w;  // where keys go: the designer, or the viewer it opened
  const int source = sdl ? screen_text_shown : screen_text_drawn;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    in >> command;
    int32_t rc = session_ok;
    int32_t x = 0;
    if (command == "key" && in >> x) {
      rc = session_key(s, at_screen, static_cast<uint16_t>(x));
    } else if (command == "wait") {
      rc = session_wait(s, at_screen, session_wait_ms);
    } else if (command == "follow") {
      PWS *viewer = nullptr;
      rc = session_follow(s, w, session_wait_ms, &viewer);
      if (rc == session_ok && viewer) at_screen = viewer;
      std::printf("follow %s\n", viewer ? viewer->screen_name : "");
      std::fflush(stdout);
    } else if (command == "marked" || command == "row") {
      screen_text t;
      rc = screen_text_read(at_screen, &t, source) == 0 ? session_ok : session_refused;
      const screen_text_prompt *no = screen_text_find(t, "NO");
      for (size_t i = 0; no && i < no->lines.size(); ++i) {
        const int n = no->top_line + static_cast<int>(i);
        const std::string mark = screen_text_cell(t, "MARK", n);
        if (command == "marked" && !mark.empty())
          std::printf("marked %s|%s|%s\n", mark.c_str(), no->lines[i].text.c_str(),
                      screen_text_cell(t, "CODE", n).c_str());
        if (command == "row" && n == at_screen->cur_line)
          std::printf("row %s|%s\n", no->lines[i].text.c_str(),
                      screen_text_cell(t, "CODE", n).c_str());
      }
      if (command == "marked") std::printf("fault %s\n", screen_text_cell(t, "FAULT").c_str());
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
