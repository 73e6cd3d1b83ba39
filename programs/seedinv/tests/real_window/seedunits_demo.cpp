// seedunits_demo: a screen that runs the seed unit conversion typed into it, on the seed
// company of testsupport/seed_records.h, for the real-window test of the seed-count message.
// Messages come up in a box over the screen (the host's window back-end) headless too, so that
// the headless picture of a step shows what the real window must come to show.
//
//   seedunits_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen "SEEDCONV" waits for its keys it
// prints "open". Its prompts: the lot or item ("LT"), the quantity ("QT"), the from and to
// units ("FR", "TO") and the result ("RS"); leaving "TO" converts with `to_uom`. Commands, one
// a line:
//   type TEXT    types TEXT ("\t" Tab, "\r" Enter)
//   key NAME     enter, tab
//   wait         until the screen waits for its keys again
//   boxed        until a message box stands over the screen (its text drawn), then "boxed"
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
#include "testsupport/screen_text.h"
#include "testsupport/seed_records.h"

namespace {

const char screen_source[] = R"(screen SEEDCONV
number 9601
when (sn) _seedinv,ini

prompt TITLE
  text "{{B}}Seed unit conversion"
  patch 20 12 360 28
  patch-font-size 20
  mask-font-size 16

prompt LT
  text "Lot or item"
  patch 20 56 120 24
  picture "************"
  mask 150 56 160 24
  mask-edges 1 1 3 3

prompt QT
  text "Quantity"
  patch 20 88 120 24
  picture "************"
  mask 150 88 160 24

prompt FR
  text "From unit"
  patch 20 120 120 24
  picture "*********"
  mask 150 120 160 24

prompt TO
  text "To unit"
  patch 20 152 120 24
  picture "*********"
  mask 150 152 160 24
  when (tab enter) _seedinv,seedconv

prompt RS
  text "Result"
  patch 20 184 120 24
  picture "********************"
  mask 150 184 220 24
)";

seed_records records;

std::string prompt_text(const char *label) {
  PWS *w = pws_preamble();
  const uint16_t p = w ? pmtlbl(label) : 0;
  return p ? fld_text(nullptr, static_cast<int16_t>(p), 1) : "";
}

// The screen's conversion: the quantity typed, from one unit into the other, with the lot or
// item named; the result (or why there is none) into "RS".
int32_t seedconv(const char *) {
  const int64_t rec = records[prompt_text("LT")];
  char digits[40];
  str_copy(prompt_text("QT").c_str(), digits, sizeof digits - 1);
  str_to_scaled(digits, 4, sizeof digits - 1);
  int64_t q = sb_text_to_int64(digits);
  const std::string from = prompt_text("FR"), to = prompt_text("TO");
  std::string result = "no seed count";
  if (to_uom(&q, from.c_str(), to.c_str(), nullptr, low_word(rec), high_word(rec), nullptr, nullptr,
             nullptr, nullptr, 0)) {
    char text[40];
    str_from_int64(low_word(q), high_word(q), text, sizeof text - 1);
    str_insert_point(text, 4, sizeof text - 1);
    str_trim_zeros(text);
    result = text;
  }
  if (const uint16_t p = pmtlbl("RS")) fld_put(nullptr, static_cast<int16_t>(p), 1, result.c_str());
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
  exports.push_back({900, "seedconv", seedconv});
  sb_register_exports(lib_seedinv, "_seedinv", exports.data(),
                      static_cast<uint32_t>(exports.size()));

  const char *sources[] = {screen_source};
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
  // A person at the window: messages wait in their box for Enter, headless as in the window.
  msg_set_backend(host_dialog_backend);
  host_dialog_show_messages(1);
  PWS *w = nullptr;
  if (session_open(s, "SEEDCONV", &w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);

  int faults = demo_command_loop(s, w, sdl, seed_count_message);
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
