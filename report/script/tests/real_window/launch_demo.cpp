// script_launch_demo: the main menu of a company whose dictionary holds the compiled fixture
// report with a launch screen (launch_fixture.h) over four invoices, for the real-window test of
// its launch screen. The commands on the standard input are those of testsupport/demo_commands.h
// on the menu, and:
//   shot FILE     as demo_commands.h says, once the window's painting has come to rest
//   code N        one key code (327 opens the Task box)
//   boxed TEXT    until a message box drawn over the menu holds TEXT, then says "boxed"
//   follow        the launch screen the report opened, once it waits for its keys
//   ltype TEXT    keys typed into the launch screen ("\t" Tab, "\r" Enter); lkey f10|back|esc
//   lwait         until the launch screen waits for a key again
//   ltext FILE    the launch screen's text per prompt and line
//
//   script_launch_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company; the forms "bydate.R$G", "badleave.R$G" (the same
// report, its start date's routine faulty) and "byend.R$G" (the same, its runs one report that
// ends with the program) are written there and compiled before the menu opens. The reports print as
// PDFs into WORK/printed (WORK/config the configuration folder). It prints "open" once the menu
// waits for its keys. Exit 0 when every command did what it says, 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "report/printers/printer_list.h"
#include "report/script/compiled.h"
#include "report/script/dictionary.h"
#include "report/script/tests/launch_fixture.h"
#include "screen/run/task_box.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"

namespace {

void write_form(const std::string &path, const std::string &name,
                const std::vector<std::string> &lines) {
  std::ofstream out(path, std::ios::binary);
  out << "{        }!" << std::string(68, '*') << "\r\n"
      << "{B1      }! " << name << "\r\n"
      << "{B2      }! A fixture report\r\n"
      << "{        }!\r\n"
      << "{        }!" << std::string(68, '*') << "\r\n"
      << "{        }! *** Report code begins here. ***\r\n"
      << "{        }!\r\n";
  for (const std::string &l : lines) out << "{CODE    } " << l << "\r\n";
}

// Compiles the form at path into the dictionary: true when it was filed.
bool compile(const std::string &path) {
  PWS *w = pws_preamble();
  if (!w) return false;
  std::memset(w->func_arg, 0, sizeof w->func_arg);
  std::snprintf(w->func_arg, sizeof w->func_arg, "%s/D", path.c_str());
  return run_report_form() == report_compiled;
}

// The table SI with four invoices (number, customer, date as MMDDYY): true when filed.
bool file_invoices(int16_t db) {
  uint16_t file = 0;
  if (up_define_table(db, "SI", "1/4008/20", &file) != up_ok) return false;
  const char *invoices[][3] = {{"1001", "ACME", "030326"},
                               {"1002", "BOLT", "020126"},
                               {"1003", "BOLT", "020126"},
                               {"1004", "ACME", "010526"}};
  for (const auto &inv : invoices) {
    memory_module *m = rcalc(db, file);
    if (!m) return false;
    fld_put(m, 1, 1, inv[0]);
    fld_put(m, 2, 1, inv[1]);
    fld_put(m, 4, 1, inv[2]);
    if (rcwrtd(db, m) == 0) return false;
  }
  return true;
}

// Where the forms go: PDFs into WORK/printed, which nothing opens ("FORMS DESTINATION" the PDF
// printer, as the station of a company without any other printer has it).
bool print_settings(const std::string &work) {
  std::error_code ec;
  std::filesystem::create_directories(work + "/printed", ec);
  return !ec && up_store_set(nullptr, "FORMS DESTINATION", "A P;Vanta PDF") == up_ok &&
         up_store_set(nullptr, "PDF FOLDER", (work + "/printed").c_str()) == up_ok &&
         acc_station_set("ACROBAT PATH", "/bin/true") == 0;
}

// A box is up over the screen and a text drawn outside its prompts holds text.
bool box_shows(PWS *w, const std::string &text) {
  gfx_rect box{};
  if (!host_dialog_box_on(w, &box)) return false;
  screen_text t;
  if (screen_text_read(w, &t, screen_text_drawn, &box) != 0) return false;
  for (const screen_text_loose &l : t.outside)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

std::string file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture of the main window once its painting has come to rest: taken again until two in a
// row are the same (a screen shown again after a box or a child screen may still be painting
// when it already waits for keys).
int32_t settled_shot(session *s, const std::string &path) {
  const std::string before = path + ".before";
  int32_t rc = session_screenshot(s, nullptr, before.c_str());
  for (int i = 0; i < 50 && rc == session_ok; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rc = session_screenshot(s, nullptr, path.c_str());
    if (rc == session_ok && file_bytes(path) == file_bytes(before)) {
      std::remove(before.c_str());
      return session_ok;
    }
    if (rc == session_ok) std::rename(path.c_str(), before.c_str());
  }
  return rc == session_ok ? session_timeout : rc;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: script_task_demo --sdl | --headless WORK\n");
    return 2;
  }
  const std::string work = argv[2];
  // The PDF printer keeps its settings and its count of files in the configuration folder: each
  // run its own.
  setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
  if (session_make_company(work.c_str(), "ACME", nullptr, 0) != session_ok) {
    std::fprintf(stderr, "the company was not made: %s\n", msg_log_text(0));
    return 1;
  }
  session_options o{};
  o.company = work.c_str();
  o.backend = sdl ? "sdl" : "headless";
  session *s = nullptr;
  if (session_start(&o, &s) != session_ok) {
    std::fprintf(stderr, "the session did not start: %s\n", msg_log_text(0));
    return 1;
  }
  demo_hold_clock();
  // The user at the window may run tasks by name.
  up_define_store_tables(static_cast<int16_t>(db_current()));
  up_sign_on("ALICE");
  // ... and report on the invoices (the sales list right).
  if (up_store_set_right("ALICE", task_right_class, task_right_item, task_right_run) != up_ok ||
      up_store_set_right("ALICE", 4, 0, 32) != up_ok) {
    std::fprintf(stderr, "the right to run tasks was not given: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  if (!print_settings(work)) {
    std::fprintf(stderr, "the forms' destination was not set: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }

  static script::text_dictionary dictionary;
  dictionary.add_field("SI", "INVOICE NO", {script::dict_string, 20, 1, false});
  dictionary.add_field("SI", "CUSTOMER", {script::dict_string, 10, 2, false});
  dictionary.add_field("SI", "INVOICE DATE", {script::dict_date, 0, 4, false});
  script::set_dictionary(&dictionary);
  if (!file_invoices(static_cast<int16_t>(db_current()))) {
    std::fprintf(stderr, "the invoices were not filed: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  write_form(work + "/bydate.R$G", "bydate", launch_fixture_lines());
  // The same report whose start date's routine runs past the end of an array.
  std::vector<std::string> faulty = launch_fixture_lines();
  faulty.insert(faulty.begin() + 2, "string hd_str(2)[10]");
  std::replace(faulty.begin(), faulty.end(), std::string("left1 = left1 + 1"),
               std::string("hd_str(3) = \"x\""));
  write_form(work + "/badleave.R$G", "badleave", faulty);
  // The same report printing into one report for the whole run, which ends with the program
  // once its screen is gone.
  std::vector<std::string> whole = launch_fixture_lines();
  std::erase(whole, std::string("ini_report()"));
  std::erase(whole, std::string("_DONE = 1"));
  std::erase(whole, std::string("formfeed(1)"));
  write_form(work + "/byend.R$G", "byend", whole);
  if (!compile(work + "/bydate.R$G") || !compile(work + "/badleave.R$G") ||
      !compile(work + "/byend.R$G")) {
    std::fprintf(stderr, "the fixture report was not compiled:\n");
    for (int32_t i = 0; i < msg_log_count(); ++i) std::fprintf(stderr, "  %s\n", msg_log_text(i));
    session_stop(s);
    return 1;
  }

  // The printers are listed before messages go to boxes: a machine without a print server
  // says so once, as the list is first made, and the test's machines differ in that.
  {
    ptr_list_guard g;
    ptr_list_now();
  }
  msg_set_backend(host_dialog_backend);
  host_dialog_show_messages(1);
  PWS *w = nullptr;
  if (session_open(s, "MENU", &w) != session_ok) {
    std::fprintf(stderr, "the menu did not open: %s\n", msg_log_text(0));
    msg_set_backend(nullptr);
    session_stop(s);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);

  PWS *launch = nullptr;  // the launch screen, once followed
  const auto own = [&](const std::string &command, const std::string &what, int32_t *rc) {
    if (command == "code") {
      *rc = session_key(s, w, static_cast<uint16_t>(std::atoi(what.c_str())));
      return true;
    }
    if (command == "boxed") {
      *rc = session_timeout;
      for (int i = 0; i < 300 && *rc != session_ok; ++i) {
        if (box_shows(w, what))
          *rc = session_ok;
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (*rc == session_ok) {
        std::printf("boxed\n");
        std::fflush(stdout);
      }
      return true;
    }
    if (command == "shot") {
      *rc = settled_shot(s, what);
      return true;
    }
    if (command == "follow") {
      *rc = session_follow(s, w, session_wait_ms, &launch);
      return true;
    }
    if (command == "ltype" || command == "lkey" || command == "lwait" || command == "ltext") {
      if (!launch) {
        *rc = session_refused;
      } else if (command == "ltype") {
        std::string keys;
        for (size_t i = 0; i < what.size(); ++i) {
          if (what[i] == '\\' && i + 1 < what.size()) {
            const char e = what[++i];
            keys += e == 't' ? '\t' : e == 'r' ? '\r' : e;
          } else {
            keys += what[i];
          }
        }
        *rc = session_keys(s, launch, keys.c_str());
      } else if (command == "lkey") {
        *rc = what == "f10"    ? session_key(s, launch, 320)  // F10
              : what == "back" ? session_key(s, launch, 443)  // Shift-Tab
              : what == "esc"  ? session_key(s, launch, ui_key_escape)
                               : session_refused;
      } else if (command == "lwait") {
        *rc = session_wait(s, launch, session_wait_ms);
      } else {
        screen_text t;
        *rc =
            screen_text_read(launch, &t, sdl ? screen_text_shown : screen_text_drawn, nullptr) == 0
                ? session_ok
                : session_refused;
        std::ofstream(what) << screen_text_dump(t);
      }
      return true;
    }
    return false;
  };
  int faults = demo_command_loop(s, w, sdl, "", own);
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
