// journal_demo: the general journal on a company with two accounts, for its real-window test.
// The commands on the standard input stand in for the user's keys headless, wait for the screen,
// take pictures of the main window and read back what the window shows.
//
//   journal_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints "open".
// Commands, one a line:
//   keys TEXT    the keys of TEXT typed ("\t" Tab, "\r" Enter, "\F" F10, "\V" F8), headless only
//   site TEXT    the site key of the company ("HALVERSEN")
//   answer TEXT  the answer the next question gets (headless; in the window the user types it
//                into the question's box)
//   wait         until the screen waits for its keys again
//   shot PATH    the main window as drawn, as a PNG
//   text PATH    what the window shows of the journal's lines and totals, one cell a line
//                ("DR 1: 100.00"), read from what it last presented
//   entry NO PATH  the filed general-journal entry numbered NO as its record and transaction
//                keep it: its descriptions ("DS 1: Rent") and the transaction's lines with the
//                account number and the amount ("line 1: 1000 10000"), one a line, and
//                whether it is voided ("voided: 1")
//   say TEXT     prints TEXT at once
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "entry_record.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "journal.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"

namespace {

std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The keys of a step: "\F" is F10, "\V" F8, the rest as session_keys types it.
int32_t type_keys(session *s, PWS *w, const std::string &keys) {
  std::string run;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys.compare(i, 2, "\\F") == 0 || keys.compare(i, 2, "\\V") == 0) {
      if (!run.empty() && session_keys(s, w, unescape(run).c_str()) != session_ok)
        return session_refused;
      run.clear();
      if (session_key(s, w, keys[i + 1] == 'F' ? 320 : 318) != session_ok) return session_refused;
      ++i;
    } else {
      run += keys[i];
    }
  }
  return run.empty() ? session_ok : session_keys(s, w, unescape(run).c_str());
}

std::string text_of(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  return std::string(t, std::strcspn(t, "\xFF"));
}

bool write_entry_text(int16_t db, const std::string &number, const std::string &path) {
  const int64_t dma = jrn_find_number(db, number.c_str(), jrn_general, 0);
  if (!dma) return false;
  memory_module *r =
      rcredf(db, static_cast<uint32_t>(dma), static_cast<uint32_t>(dma >> 32), jrn_file(db));
  if (!r) return false;
  std::ofstream out(path);
  out << "NO: " << text_of(r, jrn_fld_number, 0) << '\n';
  for (int16_t n = 1; n <= fld_text_count(r, jrn_fld_description); ++n)
    out << "DS " << n << ": " << text_of(r, jrn_fld_description, n) << '\n';
  out << "voided: " << ((jrn_flags(r) & jrn_flag_void) ? 1 : 0) << '\n';
  const int64_t tj = fld_dint(r, jrn_fld_number, 1);
  sb_free_module(r);
  trn_entry head{};
  if (!tj || trn_read(db, tj, &head, nullptr, 0) != 0) return false;
  std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
  trn_read(db, tj, &head, lines.data(), head.line_count);
  int n = 0;
  for (const trn_line &l : lines) {
    memory_module *a = rcredf(db, static_cast<uint32_t>(l.account),
                              static_cast<uint32_t>(l.account >> 32), dadfil(db, get_gl_table));
    out << "line " << ++n << ": " << (a ? text_of(a, 1, 1) : "?") << ' ' << l.amount << '\n';
    if (a) sb_free_module(a);
  }
  return static_cast<bool>(out);
}

bool write_text(PWS *w, const std::string &path, int source) {
  screen_text t;
  if (screen_text_read(w, &t, source) != 0) return false;
  std::ofstream out(path);
  for (const char *label : {"AC", "DR", "CR", "DS"})
    for (int line = 1; line <= 3; ++line)
      out << label << ' ' << line << ": " << screen_text_cell(t, label, line) << '\n';
  for (const char *label : {"TD", "TC", "NO", "@", "FL", "BV"})
    out << label << ": " << screen_text_cell(t, label) << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc = demo_begin(argc, argv, "journal_demo", &d)) return rc;
  const bool sdl = d.sdl;
  session *s = d.s;
  const int16_t db = d.db;
  // In the window the questions are asked there, in a box the user types the answer into.
  if (sdl) msg_set_backend(host_dialog_backend);
  up_define_store_tables(db);
  get_define_tables(db);
  jrn_define_table(db);
  demo_account(db, "1000", "Cash");
  demo_account(db, "2000", "Rent");
  demo_sign_on(0x1, {{1, 7, 0xFFFF}});
  smod_store_number(db, "gj", "no", 0, globals_block()->station_id, "1001");
  PWS *w = nullptr;
  if (session_open(s, "GJ", &w) != session_ok || !jrn_block(w))
    return demo_fail(s, "the screen did not open");
  // The clock the screen shows is set, so that the headless and the window pictures of a
  // step agree whenever each is taken; a new entry (after filing or voiding) shows the time of
  // day again, so it is set after every step.
  const auto set_clock = [&] {
    {
      scr_drive_hold hold(w);
      if (const uint16_t t = jrn_block(w)->pmt[jl_time])
        fld_put(session_data(s, w), static_cast<int16_t>(t), 1, "0900a");
    }
    return session_wait(s, w, session_wait_ms);
  };
  set_clock();
  std::printf("open\n");
  std::fflush(stdout);

  int faults = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    in >> command;
    int32_t rc = session_ok;
    if (command == "keys") {
      std::getline(in >> std::ws, what);
      rc = sdl ? session_refused : type_keys(s, w, what);
    } else if (command == "wait") {
      rc = session_wait(s, w, session_wait_ms);
      if (rc == session_idle) rc = set_clock();
    } else if (command == "shot" && in >> what) {
      rc = session_screenshot(s, nullptr, what.c_str());
    } else if (command == "text" && in >> what) {
      rc = write_text(w, what, sdl ? screen_text_shown : screen_text_drawn) ? session_ok
                                                                            : session_refused;
    } else if (command == "entry" && in >> what) {
      std::string path;
      rc = in >> path && write_entry_text(db, what, path) ? session_ok : session_refused;
    } else if (command == "site" && in >> what) {
      rc = up_store_set("", "SITE KEY", what.c_str()) == up_ok ? session_ok : session_refused;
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
  up_sign_on("");
  return faults ? 1 : 0;
}
