// preview_demo: a screen whose F3 runs a three-page report to the screen, for the preview's
// real-window test. The report's two heading lines are locked above its rows; the screen's
// report area ("@R", its bars after it) and title prompt ("@S") show them. The commands on the
// standard input wait for the screen, take pictures of the main window and, headless, stand in
// for the user's keys.
//
//   preview_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints
// "open". Commands, one a line:
//   key NAME     f3, f11, up, down, pgup, pgdn, home, end, tab, esc
//   wait         until the screen waits for its keys again
//   spooled      until the whole report is spooled (its rows are then the area's lines)
//   shot PATH    the main window as drawn, as a PNG
//   seen         prints "top N": the report line the preview shows first
//   lines LABEL N  prints "LABEL: a|b|..." of the first N lines of the prompt's value
//   shown LABEL N  prints "shown LABEL: a|b|..." of the first N rows the window shows there
//   thumb        prints "thumb X Y BOTTOM": the vertical bar's thumb centre and the bottom of
//                its track, in the window's pixels
//   pdf FOLDER keep|reject  the next pages sent on to the PDF printer go into FOLDER, the pages
//                to print answered "(ALL)", and the report rejects its pages (reject) or not
//   say TEXT     prints TEXT at once
// At the end of the input a preview still running is left; exit 0 when every command did what
// it says, 1 otherwise.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <chrono>
#include <thread>

#include "common/rptrun.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "prompt_record.h"
#include "pws.h"
#include "report/rptrun/preview.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "testsupport/screen_text.h"

namespace {

const char launcher_screen[] = R"(screen Launcher
number 9393
libraries probe
when (key:313) probe,three_pages
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
prompt @S
  patch 10 40 300 32
  mask 10 40 300 32
  lines 2
prompt @R
  patch 10 40 300 180
  mask 10 40 300 180
prompt HBAR
  text " "
  picture " "
  patch 10 220 300 16
  patch-edges 16 0 16 0
  mask 26 220 20 16
  mask-colours 0x80004C000000
  flags hscroll
prompt VBAR
  text " "
  picture " "
  patch 310 40 16 180
  patch-edges 16 16 0 0
  mask 310 56 16 20
  mask-colours 0x80004C000000
  flags vscroll
)";
constexpr uint16_t vbar_prompt = 5;

// The page heading, locked above the rows while they move.
void heading(rpt_state *, int32_t section, void *) {
  if (section != 0) return;
  rpt_prog_print("Three pages", rpt_kind_col, 0, 0);
  rpt_prog_print("-----------", rpt_kind_col, 0, 0);
}

int32_t three_pages(const char *) {
  rpt_state *rs = rpt_prog_begin(64 * 1024, heading, nullptr);
  if (!rs) return 0;
  set_pagesize(12, 80);
  rpt_env_of(rs)->env_flags = env_no_col0_code | env_fixed_pitch;
  rpt_prog_sections(1, 0, 0);
  rs->to_screen = 1;
  rs->locked_titles = 1;
  for (int p = 1; p <= 3; ++p) {
    for (int l = 0; l < 10; ++l) {
      const std::string text = "Page " + std::to_string(p) + " line " + std::to_string(l);
      rpt_prog_print(text.c_str(), rpt_kind_col, 0, 0);
    }
    if (p < 3) rm_rprint(0, 1);
  }
  rpt_prog_end();
  rpt_prog_release();
  return 0;
}
const sb_export probe_exports[] = {{1, "three_pages", three_pages}};

uint16_t key_code(const std::string &name) {
  static const std::map<std::string, uint16_t> names = {{"f3", uint16_t(ui_key_f1 + 2)},
                                                        {"f11", uint16_t(ui_key_f1 + 10)},
                                                        {"up", ui_key_up},
                                                        {"down", ui_key_down},
                                                        {"pgup", ui_key_page_up},
                                                        {"pgdn", ui_key_page_down},
                                                        {"home", ui_key_home},
                                                        {"end", ui_key_end},
                                                        {"tab", ui_key_tab},
                                                        {"esc", ui_key_escape}};
  auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: preview_demo --sdl | --headless WORK\n");
    return 2;
  }
  if (sb_register_exports(lib_probe, "probe", probe_exports, 1) != sb_ok) return 1;
  const char *sources[] = {launcher_screen};
  if (session_make_company(argv[2], "ACME", sources, 1) != session_ok) {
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
  // The company's settings table, for the PDF folder.
  up_define_store_tables(static_cast<int16_t>(db_current()));
  std::printf("open\n");
  std::fflush(stdout);
  int faults = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what, mode;
    int n = 0;
    in >> command;
    int32_t rc = session_ok;
    if (command == "key" && in >> what && key_code(what)) {
      rc = session_key(s, w, key_code(what));
    } else if (command == "wait") {
      rc = session_wait(s, w, session_wait_ms);
    } else if (command == "spooled") {
      rpt::preview_seen seen = rpt::preview_seen_of(w);
      for (int i = 0; i < 5000 && !(seen.running && seen.spooled && seen.list_prompt); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        seen = rpt::preview_seen_of(w);
      }
      if (!seen.list_prompt) rc = session_timeout;
    } else if (command == "seen") {
      std::printf("top %d\n", rpt::preview_seen_of(w).top_line);
      std::fflush(stdout);
    } else if ((command == "lines" || command == "shown") && in >> what >> n) {
      std::string joined;
      screen_text t;
      if (command == "shown" &&
          screen_text_read(w, &t, sdl ? screen_text_shown : screen_text_drawn) != 0)
        rc = session_refused;
      const uint16_t prompt = session_prompt(s, w, what.c_str());
      for (int l = 1; l <= n; ++l) {
        char value[128];
        joined += l > 1 ? "|" : "";
        joined += command == "lines" ? session_value(s, w, prompt, uint16_t(l), value, sizeof value)
                                     : screen_text_cell(t, what.c_str(), l);
      }
      std::printf("%s%s: %s\n", command == "shown" ? "shown " : "", what.c_str(), joined.c_str());
      std::fflush(stdout);
    } else if (command == "thumb") {
      const prompt_rec *bar = pws_prompt_slot(w, vbar_prompt);
      std::printf("thumb %d %d %d\n", bar->mask.x + bar->mask.width / 2,
                  bar->mask.y + bar->mask.height / 2,
                  bar->patch.y + bar->patch.height - bar->patch.edge_bottom);
      std::fflush(stdout);
    } else if (command == "pdf" && in >> what >> mode && (mode == "keep" || mode == "reject")) {
      // No viewer is started for the PDF made.
      if (up_store_set(nullptr, "PDF FOLDER", what.c_str()) != up_ok ||
          acc_station_set("ACROBAT PATH", "/bin/true") != 0)
        rc = session_refused;
      if (mode == "reject")
        w->pws_flags8.fetch_or(pws8_drop_page);
      else
        w->pws_flags8.fetch_and(~pws8_drop_page);
      msg_script_answer("(ALL)");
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
  if (rpt::preview_seen_of(w).running) {
    session_key(s, w, ui_key_escape);
    session_wait(s, w, session_wait_ms);
  }
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
