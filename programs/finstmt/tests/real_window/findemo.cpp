// findemo: a screen that runs a statement from it, for the real-window test of the statement
// engine's messages: the statement form it runs has lines whose accounts the company does not
// have, so fin_1 says "No G/L Accounts Selected." in a box over the screen. Messages come up
// in a box headless too, so that the headless picture of a step shows what the real window
// must come to show.
//
//   findemo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen "FINRUN" waits for its keys it
// prints "open". Its prompt "RN" takes the form's name; leaving it runs the statement and
// writes what came of it into "RS". Commands, one a line:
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
#include "common/get.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "finstmt.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "testsupport/demo_commands.h"
#include "testsupport/screen_text.h"

namespace {

const char screen_source[] = R"(screen FINRUN
number 9602
prompt TITLE
  text "{{B}}Financial statement"
  patch 20 12 360 28
  patch-font-size 20
  mask-font-size 16

prompt RN
  text "Form"
  patch 20 56 120 24
  picture "************"
  mask 150 56 160 24
  mask-edges 1 1 3 3
  when (tab enter) finstmt,finrun

prompt RS
  text "Lines"
  patch 20 88 120 24
  picture "********************"
  mask 150 88 220 24
)";

// The company's accounts: none of them is what the form's lines name.
void file_accounts(int16_t db) {
  const uint16_t file = dadfil(db, get_gl_table);
  if (!file) return;
  for (const char *key : {"1000", "2000", "4000"}) {
    memory_module *m = rcalc(db, file);
    if (!m) continue;
    fld_put(m, 1, 1, key);
    fld_put(m, 2, 1, "ACCOUNT");
    rcwrtd(db, m);
  }
}

// The screen's statement: the report side's block in the work space, a form of two lines
// naming accounts past the company's last, fin_1 on it; the lines it made into "RS".
int32_t finrun(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  stmt_block block{};
  block.line_last = -1;
  w->lib_data[lib_slot::finrpt] = &block;
  memory_module *form = rctmp();
  if (form) {
    fld_put(form, form_fld::spec, 1, "9000 TO 9999");
    fld_put(form, form_fld::spec, 2, "9500");
    fld_put(form, form_fld::text, 1, "Other income");
    fin_1(static_cast<uint16_t>(db_current()), form);
  }
  const std::string result =
      block.line_last < 0 ? "none" : std::to_string(block.line_last) + " lines";
  w->lib_data[lib_slot::finrpt] = nullptr;
  stmt_release(&block);
  sb_free_module(form);
  if (const uint16_t p = pmtlbl("RS")) fld_put(nullptr, static_cast<int16_t>(p), 1, result.c_str());
  return 0;
}

std::vector<sb_export> exports;

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: findemo --sdl | --headless WORK\n");
    return 2;
  }
  uint32_t n = 0;
  const sb_export *table = fin_export_table(&n);
  exports.assign(table, table + n);
  exports.push_back({900, "finrun", finrun});
  sb_register_exports(lib_finstmt, "finstmt", exports.data(),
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
  file_accounts(static_cast<int16_t>(db_current()));
  // A person at the window: messages wait in their box for Enter, headless as in the window.
  msg_set_backend(host_dialog_backend);
  host_dialog_show_messages(1);
  PWS *w = nullptr;
  if (session_open(s, "FINRUN", &w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);

  int faults = demo_command_loop(s, w, sdl, stmt_none_selected);
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
