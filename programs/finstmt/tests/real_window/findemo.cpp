// findemo: a screen that runs a statement from it, for the real-window test of the statement
// engine's messages: the statement form it runs has lines whose accounts the company does not
// have, so fin_1 says "No G/L Accounts Selected." in a box over the screen. Messages come up
// in a box headless too, so that the headless picture of a step shows what the real window
// must come to show.
//
//   findemo --sdl | --headless WORK [POSTINGS]
//
// WORK is an empty folder for the company. With POSTINGS the company's journal gets that many
// transactions first (two accounts, one a day). Once the screen "FINRUN" waits for its keys it
// prints "open". Its prompt "RN" takes the form's name; leaving it runs the statement and
// writes what came of it into "RS": the form "LEDGER" has six columns over every day of the
// journal, whose scans say their progress in the status text; Esc ends the scan it comes in
// ("RS" says how many of the transactions the columns read, of all that they would have
// read); any other form names accounts the company does not have. Commands, one a line:
//   type TEXT    types TEXT ("\t" Tab, "\r" Enter)
//   key NAME     enter, tab
//   wait         until the screen waits for its keys again
//   boxed        until a message box stands over the screen (its text drawn), then "boxed"
//   shot PATH    the main window as drawn, as a PNG
//   text PATH    what the screen's window shows, read back as text, into PATH
//   say TEXT     prints TEXT at once
//   progress N   until the status text has said the count N, then "progress N"
//   done         as wait, for a statement that takes long
// Exit 0 when every command did what it says, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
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
  picture "******************************"
  mask 150 88 330 24
)";

int64_t accounts[2];
int postings = 0;
// The LEDGER form's columns: each scans the whole journal.
constexpr int ledger_columns = 6;

// The company's accounts: none of them is what the INCOME form's lines name.
void file_accounts(int16_t db) {
  if (!dadfil(db, get_gl_table)) get_define_tables(db);
  const uint16_t file = dadfil(db, get_gl_table);
  if (!file) return;
  int n = 0;
  for (const char *key : {"1000", "2000", "4000"}) {
    memory_module *m = rcalc(db, file);
    if (!m) continue;
    fld_put(m, 1, 1, key);
    fld_put(m, 2, 1, "ACCOUNT");
    const int64_t at = rcwrtd(db, m);
    if (n < 2) accounts[n++] = at;
  }
}

// The journal of the LEDGER form: one transaction a day, of ledger_lines lines, the first
// account debited and the second credited by turns.
constexpr int ledger_lines = 200;
bool post_ledger(int16_t db, int count) {
  if (!dadfil(db, trn_table_name)) up_define_store_tables(db);
  const uint16_t journal = dadfil(db, trn_table_name);
  std::vector<trn_line> lines;
  for (int n = 0; n < count; ++n) {
    const int64_t amount = 100 + n % 900;
    lines.clear();
    for (int k = 0; k < ledger_lines; ++k)
      lines.push_back(trn_line{k % 2 ? -amount : amount, accounts[k % 2], {}, 0});
    lines.push_back(trn_line{0, trn_end_of_lines, {}, 0});
    trn_block b{0,
                0,
                trn_flag_posted,
                static_cast<uint16_t>(1 + n % 60000),
                trn_type_journal,
                0,
                lines.data(),
                nullptr};
    if (!trn_post(db, journal, &b)) return false;
  }
  postings = count;
  return true;
}

// The screen's statement: the report side's block in the work space, fin_1 on the form named
// at "RN"; what came of it into "RS".
int32_t finrun(const char *) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  stmt_block block{};
  block.line_last = -1;
  w->lib_data[lib_slot::finrpt] = &block;
  char name[40] = {};
  if (const uint16_t p = pmtlbl("RN"))
    str_copy(fld_text(nullptr, static_cast<int16_t>(p), 1), name, 39);
  str_trim(name);
  const bool ledger = std::strcmp(name, "LEDGER") == 0;
  memory_module *form = rctmp();
  if (form && ledger) {
    fld_put(form, form_fld::spec, 1, "1000");
    fld_put(form, form_fld::line_flags, 1, "2");
    for (int c = 0; c < ledger_columns; ++c) {
      fld_put(form, form_fld::heading, static_cast<int16_t>(c + 1), "ALL DAYS");
      block.col_flags[c] = col_flag_period;
      block.col_to[c] = 0xFFFF;
    }
    block.restart = 1;
    fin_1(static_cast<uint16_t>(db_current()), form);
  } else if (form) {
    fld_put(form, form_fld::spec, 1, "9000 TO 9999");
    fld_put(form, form_fld::spec, 2, "9500");
    fld_put(form, form_fld::text, 1, "Other income");
    fin_1(static_cast<uint16_t>(db_current()), form);
  }
  std::string result = block.line_last < 0 ? "none" : std::to_string(block.line_last) + " lines";
  if (ledger && block.line_last >= 0)
    result = std::to_string(block.progress_total + block.progress_step) + " of " +
             std::to_string(postings * ledger_columns) + " read";
  w->lib_data[lib_slot::finrpt] = nullptr;
  stmt_release(&block);
  sb_free_module(form);
  if (const uint16_t p = pmtlbl("RS")) fld_put(nullptr, static_cast<int16_t>(p), 1, result.c_str());
  return 0;
}

std::vector<sb_export> exports;

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = (argc == 3 || argc == 4) && std::strcmp(argv[1], "--sdl") == 0;
  if ((argc != 3 && argc != 4) || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: findemo --sdl | --headless WORK [POSTINGS]\n");
    return 2;
  }
  const int count = argc == 4 ? std::atoi(argv[3]) : 0;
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
  if (count > 0 && !post_ledger(static_cast<int16_t>(db_current()), count)) {
    std::fprintf(stderr, "the journal was not posted: %s\n", msg_log_text(msg_log_count() - 1));
    session_stop(s);
    return 1;
  }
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

  // progress N: the status text said the scan's count N. done: the statement has been run and
  // the screen waits for its keys again (a long one given two minutes).
  auto progress = [s, w](const std::string &command, const std::string &what, int32_t *rc) {
    if (command == "done") {
      *rc = session_timeout;
      for (int i = 0; i < 12 && *rc != session_ok; ++i) *rc = session_wait(s, w, 10000);
      return true;
    }
    if (command != "progress") return false;
    *rc = session_timeout;
    for (int i = 0; i < 1200 && *rc != session_ok; ++i) {
      const int32_t at = msg_log_find(what.c_str());
      if (at >= 0 && msg_log_kind(at) == msg_kind_status) {
        *rc = session_ok;
        std::printf("progress %s\n", what.c_str());
        std::fflush(stdout);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
    return true;
  };
  int faults = demo_command_loop(s, w, sdl, stmt_none_selected, progress);
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
