// script_task_demo: the main menu of a company whose dictionary holds two compiled fixture
// reports, for the real-window test of running them by name from the Task box. The commands on
// the standard input stand in for the user's keys headless, wait for the screen, read back what
// its window shows and take pictures of it (testsupport/demo_commands.h), and:
//   code N       one key code (327 opens the Task box)
//   boxed TEXT   until a message box drawn over the screen holds TEXT, then says "boxed"
//
//   script_task_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company; the forms "monthly.R$G" (prints its total) and
// "overrun.R$G" (runs past the end of an array) are written there and compiled with
// run_report_form ("/D") before the menu opens. The reports print as PDFs into WORK/printed
// (WORK/config the configuration folder). It prints "open" once the menu waits for its keys.
// Exit 0 when every command did what it says, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "report/printers/printer_list.h"
#include "report/script/compiled.h"
#include "report/script/dictionary.h"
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

// The table VISITS (index 1 over its customer, field 1) with three visits: true when filed.
bool file_visits(int16_t db) {
  uint16_t file = 0;
  if (up_define_table(db, "VISITS", "1/4008/20", &file) != up_ok) return false;
  for (const char *customer : {"BOLT", "ACME", "CART"}) {
    memory_module *m = rcalc(db, file);
    if (!m) return false;
    fld_put(m, 1, 1, customer);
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
  if (up_store_set_right("ALICE", task_right_class, task_right_item, task_right_run) != up_ok) {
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
  dictionary.add_field("VISITS", "CUSTOMER", {script::dict_string, 20, 1, false});
  script::set_dictionary(&dictionary);
  if (!file_visits(static_cast<int16_t>(db_current()))) {
    std::fprintf(stderr, "the visits were not filed: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  // The generated closing lines over a selection of the visits: from the start, and from a
  // key past the last one.
  for (const auto &[name, from] :
       {std::pair<const char *, const char *>{"visits", "restart(sel_handle)"},
        {"novisit", "restart(sel_handle >= str(\"ZZZ\"))"}})
    write_form(
        work + "/" + name + ".R$G", name,
        {"word sel_handle,data_selected", "void put_status()", "sel_handle = open_select(VISITS)",
         from, "data_selected = 0", "while select(sel_handle) # 0", "data_selected = 1",
         "?? \"Visit \";$CUSTOMER OF VISITS$", "endwhile",
         "if #data_selected put_status(\"Nothing to print\") else put_status(\"Done\")"});
  write_form(
      work + "/monthly.R$G", "monthly",
      {"word i,t", "t = 0", "for i = 1 to 4", "t = t + i", "next", "?? \"Monthly total: \";t"});
  write_form(work + "/overrun.R$G", "overrun",
             {"string hd_str(10)[60]", "word i", "for i = 1 to 11", "hd_str(i) = \"x\"", "next",
              "?? \"not reached\""});
  if (!compile(work + "/monthly.R$G") || !compile(work + "/overrun.R$G") ||
      !compile(work + "/visits.R$G") || !compile(work + "/novisit.R$G")) {
    std::fprintf(stderr, "the fixture reports were not compiled:\n");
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
    return false;
  };
  int faults = demo_command_loop(s, w, sdl, "", own);
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
