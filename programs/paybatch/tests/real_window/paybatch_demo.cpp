// paybatch_demo: the batch paycheck screen for its real-window test, on a company of its own:
// Minnesota, paid weekly, its bank account 1010 and the next check number 5001. Questions come
// up in a box headless too, so that the headless picture of a step shows what the real window
// must come to show.
//
//   paybatch_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once "PAYBATCH" waits for its keys it prints
// "open". The company has two employees: Ann Baker, 20.00 an hour for 40 hours, and Carl Diaz,
// salaried at 1,500.00. Commands, one a line: those of testsupport/demo_commands ("boxed"
// waits for the question about the batch's paychecks), and
//   f4           the key F4 (the batch made of the employees)
//   batch N      N paychecks in the batch, as a selection leaves them in the work file
//   gone         says "gone" once the work file is no longer there, else "kept"
//   code N       the key of code N (as platform/ui/keys.h numbers them)
//   spot L       says "spot X Y": the middle of list line L, in the window
//   click X Y    a click of the left button at X Y in the window
//   thumb        says "thumb X Y BOTTOM": the list bar's thumb centre and the bottom of its
//                track, in the window
//   press X Y, drag X Y, release X Y  the left button pressed, the mouse moved with it held,
//                the button let go, at X Y in the window
//   where        says "at N H": the paycheck opened and its list line
//   payable      the employees given their wage and tax accounts, the company its tax accounts
//                and its paycheck table, so that their paychecks can be filed
//   f10          the key F10 (the batch filed)
//   showing TEXT says "showing" once a box over the screen shows TEXT
//   paid N       says "paid" and the check numbers filed from N on, one after the other
// Exit 0 when every command did what it says, 1 otherwise.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "paybatch.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/paycheck_record.h"
#include "programs/common/ticket_record.h"
#include "record/reads.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"
#include "testsupport/screen_text.h"

namespace {

constexpr char clerk[] = "CLERK";
// The employees' records, as they were made.
std::vector<int64_t> employees_made;

// An employee: his name record and his payroll record with the raw items given.
bool employee(int16_t db, const char *name,
              std::initializer_list<std::pair<int16_t, int64_t>> items) {
  memory_module *n = rcalc(db, dadfil(db, get_name_table));
  if (!n) return false;
  fld_put(n, 1, 1, name);
  fld_put(n, 2, 1, name);
  const int64_t name_dma = rcwrt(db, n);
  sb_free_module(n);
  memory_module *p = rcalc(db, dadfil(db, get_employee_table));
  if (!p || !name_dma) return false;
  fld_put_dint(p, 1, 0, low_word(name_dma), high_word(name_dma));
  fld_put(p, 11, 1, "W");
  fld_put(p, 12, 1, "MN");
  for (const auto &[item, v] : items)
    fld_put_dint(p, item, item == -54 ? 2 : 4, static_cast<uint32_t>(v), 0);
  const int64_t dma = rcwrt(db, p);
  sb_free_module(p);
  employees_made.push_back(dma);
  return dma != 0;
}

bool make_company(int16_t db) {
  up_define_store_tables(db);
  get_define_tables(db);
  tt_define_tables(db);
  if (!employee(db, "Ann Baker", {{-14, 2000}, {-54, 4000}}) ||
      !employee(db, "Carl Diaz", {{-18, 150000}}))
    return false;
  up_sign_on(clerk);
  up_store_set_access(clerk, 0x800000);
  up_store_set_right(clerk, 16, 8, 0x2);
  if (!put_system_default(db, 5, "MN") || !put_system_default(db, 15, "W")) return false;
  memory_module *gl = rcalc(db, dadfil(db, get_gl_table));
  if (!gl) return false;
  fld_put(gl, 1, 1, "1010");
  fld_put(gl, 2, 1, "Cash in bank");
  const int64_t bank = rcwrtd(db, gl);
  memory_module *d = rconel(db, rec_slot_defaults);
  if (!bank || !d) return false;
  fld_put_dint(d, 1, 3, low_word(bank), high_word(bank));
  return rcwrtd(db, d) != 0 &&
         smod_store_number(db, "pj", "no", 0, globals_block()->station_id, "5001") == 0;
}

// A G/L account record; its address.
int64_t gl_account(int16_t db, const char *number, const char *name) {
  memory_module *gl = rcalc(db, dadfil(db, get_gl_table));
  if (!gl) return 0;
  fld_put(gl, 1, 1, number);
  fld_put(gl, 2, 1, name);
  return rcwrtd(db, gl);
}

// Every employee's wages on one account and his taxes on the payable and expense accounts;
// the other taxes' accounts of System Defaults; the paycheck table.
bool make_payable(int16_t db) {
  if (pj_define_table(db) != up_ok) return false;
  const int64_t wages = gl_account(db, "5000", "Wages");
  const int64_t payable = gl_account(db, "2100", "Payroll taxes payable");
  const int64_t expense = gl_account(db, "5100", "Payroll tax expense");
  if (!wages || !payable || !expense) return false;
  const uint16_t file = dadfil(db, get_employee_table);
  for (const int64_t dma : employees_made) {
    memory_module *e = rcredlf(db, low_word(dma), high_word(dma), file);
    if (!e) return false;
    fld_put_dint(e, emp_field::wage_account, 0, low_word(wages), high_word(wages));
    // Accounts 1 to 10 are liabilities, 11 to 15 expenses.
    for (int a = 1; a <= 15; ++a) {
      const int64_t g = a <= 10 ? payable : expense;
      fld_put_dint(e, emp_field::tax_accounts, static_cast<int16_t>(2 * a - 1), low_word(g),
                   high_word(g));
    }
    if (!rcwrtd(db, e)) return false;
  }
  memory_module *d = rconel(db, rec_slot_defaults);
  if (!d) return false;
  for (int16_t el : {89, 91, 93, 95})
    fld_put_dint(d, 1, el, low_word(el == 93 ? expense : payable),
                 high_word(el == 93 ? expense : payable));
  return rcwrtd(db, d) != 0;
}

// The box over the screen shows text.
bool box_shows(PWS *w, const std::string &text) {
  screen_text t;
  gfx_rect box{};
  if (!host_dialog_box_on(w, &box) || screen_text_read(w, &t, screen_text_drawn, &box) != 0)
    return false;
  for (const screen_text_loose &l : t.outside)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: paybatch_demo --sdl | --headless WORK\n");
    return 2;
  }
  // The work file goes into a folder of the run's own.
  const std::string work = std::string(argv[2]) + "/run";
  setenv("XDG_RUNTIME_DIR", work.c_str(), 1);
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
  mkdir(work.c_str(), 0700);
  // The sample withholding tables, as a company keeps them in its folder.
  std::filesystem::copy_file(std::filesystem::path(VANTA_SOURCE_DIR) / "data/withhold/WITHHOLD.TXT",
                             std::filesystem::path(argv[2]) / "WITHHOLD.TXT");
  demo_hold_clock();
  if (!make_company(static_cast<int16_t>(db_current()))) {
    std::fprintf(stderr, "the company's records were not made: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  msg_set_backend(host_dialog_backend);
  host_dialog_show_messages(1);
  PWS *w = nullptr;
  if (session_open(s, "PAYBATCH", &w) != session_ok || !pb_block_of(w)) {
    std::fprintf(stderr, "the screen did not open:\n");
    for (int32_t i = 0; i < msg_log_count(); ++i) std::fprintf(stderr, "  %s\n", msg_log_text(i));
    session_stop(s);
    return 1;
  }
  // The clock the screen shows is set, so that the headless and the window pictures agree.
  {
    scr_drive_hold hold(w);
    if (memory_module *data = session_data(s, w)) fld_put(data, pb_prompt::time_of_day, 1, "0900a");
  }
  const std::string path = pb_block_of(w)->file_path;
  std::printf("open\n");
  std::fflush(stdout);

  const auto own = [&](const std::string &command, const std::string &what, int32_t *rc) {
    if (command == "batch") {
      scr_drive_hold hold(w);
      pb_block *b = pb_block_of(w);
      const int n = std::atoi(what.c_str());
      bool ok = hold.held() && b && n > 0;
      for (int i = 1; ok && i <= n; ++i) {
        pb_image image{};
        image.employee = 0x4000 * i;
        image.net = 10000 * i;
        ok = pb_image_write(b, static_cast<uint32_t>(i), image);
      }
      if (ok) b->image_count = static_cast<uint16_t>(n);
      *rc = ok ? session_ok : session_refused;
      return true;
    }
    if (command == "f4") {
      *rc = session_key(s, w, ui_key_f1 + 3);
      return true;
    }
    // A new batch shows the time of day again: set once more before a picture.
    if (command == "clock") {
      demo_clock_at_nine(w, pb_prompt::time_of_day);
      *rc = session_wait(s, w, session_wait_ms) == session_idle ? session_ok : session_refused;
      return true;
    }
    if (command == "code") {
      *rc = session_key(s, w, static_cast<uint16_t>(std::atoi(what.c_str())));
      return true;
    }
    if (command == "spot") {
      const prompt_rec *list = w->prompt_recs[pb_prompt::list];
      const int32_t lines = list->page_lines ? list->page_lines : 1;
      const int32_t inner = list->mask.height - list->mask.edge_top - list->mask.edge_bottom;
      const int32_t l = std::atoi(what.c_str());
      std::printf("spot %d %d\n", list->mask.x + list->mask.width / 2,
                  list->mask.y + list->mask.edge_top + inner * (2 * l - 1) / lines / 2);
      std::fflush(stdout);
      *rc = session_ok;
      return true;
    }
    if (command == "click") {
      auto *window = static_cast<ui_window *>(w->hwnd.load());
      int x = 0, y = 0;
      *rc = std::sscanf(what.c_str(), "%d %d", &x, &y) == 2 && window
                ? ui_queue_mouse(window, ui_mouse_left_down, x, y, 0)
                : session_refused;
      if (*rc == ui_ok) *rc = ui_queue_mouse(window, ui_mouse_left_up, x, y, 0);
      return true;
    }
    if (command == "thumb") {
      const prompt_rec *bar = w->prompt_recs[pb_prompt::list_bar];
      std::printf("thumb %d %d %d\n", bar->mask.x + bar->mask.width / 2,
                  bar->mask.y + bar->mask.height / 2,
                  bar->patch.y + bar->patch.height - bar->patch.edge_bottom);
      std::fflush(stdout);
      *rc = session_ok;
      return true;
    }
    if (command == "press" || command == "drag" || command == "release") {
      auto *window = static_cast<ui_window *>(w->hwnd.load());
      const uint16_t code = command == "press"  ? ui_mouse_left_down
                            : command == "drag" ? ui_mouse_move
                                                : ui_mouse_left_up;
      int x = 0, y = 0;
      *rc = std::sscanf(what.c_str(), "%d %d", &x, &y) == 2 && window
                ? ui_queue_mouse(window, code, x, y, 0)
                : session_refused;
      return true;
    }
    if (command == "where") {
      std::printf("at %u %u\n", pb_block_of(w)->current_image, pb_block_of(w)->list_line);
      std::fflush(stdout);
      *rc = session_ok;
      return true;
    }
    if (command == "payable") {
      scr_drive_hold hold(w);
      const auto db = static_cast<int16_t>(w->db_number);
      pb_block *b = pb_block_of(w);
      *rc = hold.held() && b && make_payable(db) ? session_ok : session_refused;
      // The screen's copy of System Defaults read again.
      if (*rc == session_ok) {
        if (b->system_defaults) sb_free_module(b->system_defaults);
        b->system_defaults = rcone(db, rec_slot_defaults);
      }
      return true;
    }
    if (command == "f10") {
      *rc = session_key(s, w, ui_key_f1 + 9);
      return true;
    }
    if (command == "showing") {
      *rc = session_timeout;
      for (int i = 0; i < 300 && *rc != session_ok; ++i) {
        if (box_shows(w, what))
          *rc = session_ok;
        else
          usleep(50000);
      }
      if (*rc == session_ok) {
        std::printf("showing\n");
        std::fflush(stdout);
      }
      return true;
    }
    if (command == "paid") {
      std::string said = "paid";
      char n[40] = {};
      str_copy(what.c_str(), n, 19);
      while (pj_find_number(static_cast<int16_t>(w->db_number), n)) {
        said += std::string(" ") + n;
        if (acc_next_number(n, 19)) break;
      }
      std::printf("%s\n", said.c_str());
      std::fflush(stdout);
      *rc = session_ok;
      return true;
    }
    if (command == "gone") {
      std::printf("%s\n", access(path.c_str(), F_OK) == 0 ? "kept" : "gone");
      std::fflush(stdout);
      *rc = session_ok;
      return true;
    }
    return false;
  };
  int faults = demo_command_loop(s, w, sdl, "There are item lines", own);
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  return faults ? 1 : 0;
}
