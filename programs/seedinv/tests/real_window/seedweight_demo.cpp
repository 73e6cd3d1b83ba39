// seedweight_demo: a seed line whose quantity is weighed on the station's scale, on the seed
// company of testsupport/seed_records.h, for the real-window test of the weight key. The scale is
// a pty of the demo's own, named by the station setting "SCALE PORT".
//
//   seedweight_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen "SEEDWT" waits for its keys it prints
// "open". Its prompts: the lot ("IN"), the unit ("UM"), the package text ("PK") and the quantity
// ("QT"), where Ctrl-S (key 19) runs the weight handler. Commands, one a line:
//   type TEXT    types TEXT ("\t" Tab, "\r" Enter)
//   key NAME     enter, tab
//   scale TEXT   what the scale answers from now on ("12.5 L")
//   weigh        Ctrl-S
//   wait         until the screen waits for its keys again
//   shot PATH    the main window as drawn, as a PNG
//   text PATH    what the screen's window shows, read back as text, into PATH
//   say TEXT     prints TEXT at once
// Exit 0 when every command did what it says, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "seedinv.h"
#include "testsupport/demo_commands.h"
#include "testsupport/pty_scale.h"
#include "testsupport/screen_text.h"
#include "testsupport/seed_records.h"

namespace {

const char screen_source[] = R"(screen SEEDWT
number 9602
when (sn) _seedinv,ini

prompt TITLE
  text "{{B}}Weighing a seed line"
  patch 20 12 360 28
  patch-font-size 20
  mask-font-size 16

prompt IN
  text "Lot"
  patch 20 56 120 24
  picture "************"
  mask 150 56 160 24
  mask-edges 1 1 3 3
  when (tab enter) _seedinv,seedlot

prompt UM
  text "Unit"
  patch 20 88 120 24
  picture "*********"
  mask 150 88 160 24

prompt PK
  text "Package"
  patch 20 120 120 24
  picture "********************"
  mask 150 120 220 24

prompt QT
  text "Quantity"
  patch 20 152 120 24
  picture "************"
  mask 150 152 160 24
  exit-keys "\x13"
  when (exit) _seedinv,GetWeight
)";

seed_records records;

// The lot typed: its address into the line's "IN", where the weight handler finds its record.
int32_t seedlot(const char *) {
  PWS *w = pws_preamble();
  const uint16_t p = w ? pmtlbl("IN") : 0;
  if (!p) return 0;
  const uint16_t line = w->cur_line ? w->cur_line.load() : 1;
  const int64_t at =
      records[fld_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line))];
  fld_put_dint(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(line), low_word(at),
               high_word(at));
  return 0;
}

// The module's table and the screen's handler, under the seed invoice's id.
std::vector<sb_export> exports;

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: seedunits_demo --sdl | --headless WORK\n");
    return 2;
  }
  uint32_t n = 0;
  const sb_export *table = seed_export_table(&n);
  exports.assign(table, table + n);
  exports.push_back({901, "seedlot", seedlot});
  sb_register_exports(lib_seedinv, "_seedinv", exports.data(),
                      static_cast<uint32_t>(exports.size()));

  const char *sources[] = {screen_source};
  // The station's scale, on a pty of its own.
  PtyScale scale;
  if (scale.path().empty()) {
    std::fprintf(stderr, "no pty for the scale\n");
    return 1;
  }
  if (session_make_company(argv[2], "ACME", sources, 1) != session_ok) {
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
  if (!file_seed_records(static_cast<int16_t>(db_current()), &records)) {
    std::fprintf(stderr, "the seed records were not filed: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  if (acc_station_set("SCALE PORT", scale.path().c_str()) != 0) {
    std::fprintf(stderr, "the scale's setting was not stored\n");
    session_stop(s);
    return 1;
  }
  // A person at the window: messages wait in their box for Enter, headless as in the window.
  msg_set_backend(host_dialog_backend);
  host_dialog_show_messages(1);
  PWS *w = nullptr;
  if (session_open(s, "SEEDWT", &w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);

  int faults = demo_command_loop(
      s, w, sdl, "", [&](const std::string &command, const std::string &what, int32_t *rc) {
        if (command == "scale") {
          scale.answer(what);
        } else if (command == "weigh") {
          // The weight key, Ctrl-S.
          *rc = session_key(s, w, static_cast<uint16_t>(ui_key_ctrl_a + ('S' - 'A')));
        } else {
          return false;
        }
        return true;
      });
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
