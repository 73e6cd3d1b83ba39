// timecard_entry_demo: the time-ticket screen on a company with an employee (E100, Dana Fields,
// 20.00 an hour), a labor category (LAB1) and a filed ticket of another employee (E200, Lee
// Marsh), for the real-window test of a line typed and of the ticket list.
//
//   timecard_entry_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints "open".
// Besides the commands of demo_command_loop (testsupport/demo_commands.h):
//   where LABEL N   prints "at X Y": the middle of line N of the prompt in the main window
//   click LABEL N   a press and release of the left button there (headless)
//   group           Shift+F4, the list of the tickets (headless)
//   answer TEXT     the answer the next question or list gets (headless)
//   clock           the screen's clock set to 09:00 and the screen painted whole
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/library_ids.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_commands.h"
#include "timecard.h"

namespace {

constexpr char clerk[] = "CLERK";
constexpr uint16_t key_group = 330;

// The screen's clock set to 09:00 and the screen painted whole, on the screen's work space
// (scr_drive_call): what a window repaints on its own (the marks of cells the cursor left) is
// then the same in both pictures, and the caret is hidden until the next key.
int32_t demo_clock(const char *) {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b || !b->pmt[tt_time]) return 0;
  fld_put(nullptr, static_cast<int16_t>(b->pmt[tt_time]), 1, "0900a");
  scrndspl(7);
  // The caret blinks in the window only: the pictures are compared without it.
  ShowCaretInput(0);
  return 1;
}

std::vector<sb_export> exports;

int64_t write(memory_module *r, int16_t db) {
  const int64_t dma = r ? rcwrt(db, r) : 0;
  if (r) sb_free_module(r);
  return dma;
}

// An employee: the payroll record (hourly rate in cents) and the name record linking it.
int64_t employee(int16_t db, const char *id, const char *name, int32_t rate) {
  memory_module *p = rcalc(db, dadfil(db, get_employee_table));
  if (p) fld_put_dint(p, -14, 4, static_cast<uint32_t>(rate), 0);
  const int64_t pay = write(p, db);
  memory_module *n = rcalc(db, dadfil(db, get_name_table));
  if (!n) return 0;
  fld_put(n, 1, 1, id);
  fld_put(n, 2, 1, name);
  fld_put_dint(n, 3, 1, low_word(pay), high_word(pay));
  return write(n, db);
}

bool make_company(int16_t db) {
  if (!employee(db, "E100", "Dana Fields", 2000)) return false;
  const int64_t lee = employee(db, "E200", "Lee Marsh", 1800);
  memory_module *item = rcalc(db, dadfil(db, get_item_table));
  if (!item) return false;
  fld_put(item, 1, 1, "LAB1");
  fld_put(item, 2, 1, "Carpentry");
  fld_put(item, 3, 1, "LABOR");
  fld_put(item, 3, 2, "CARP");
  fld_put(item, 9, 1, "350000");
  fld_put_dint(item, -2, 2, 0x110, 0);
  if (!write(item, db)) return false;
  memory_module *t = rcalc(db, tt_ticket_file(db));
  if (!t) return false;
  fld_put(t, tt_field::dates, 1, "12222026");
  fld_put(t, tt_field::hours, 1, "600");
  fld_put(t, tt_field::rates, 1, "1800");
  fld_put(t, tt_field::descriptions, 1, "Roofing");
  fld_put_dint(t, tt_field::dates, 0, low_word(lee), high_word(lee));
  uint8_t day[2];
  put_u16le(day, str_date_from_ymd(2026, 12, 21));
  fld_put(t, tt_field::period_start, 2, reinterpret_cast<const char *>(day));
  put_u16le(day, str_date_from_ymd(2026, 12, 27));
  fld_put(t, tt_field::period_end, 2, reinterpret_cast<const char *>(day));
  return write(t, db) != 0;
}

// The middle of line `line` of the prompt labelled label, in the main window's points.
bool line_middle(session *s, PWS *w, const std::string &label, int line, int32_t *x, int32_t *y) {
  const uint16_t n = session_prompt(s, w, label.c_str());
  const prompt_rec *p = n ? w->prompt_recs[n] : nullptr;
  if (!p || line < 1) return false;
  const int32_t lines = p->page_lines ? p->page_lines : 1;
  const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
  *x = p->mask.x + p->mask.width / 2;
  *y = p->mask.y + p->mask.edge_top + inner * (line - 1) / lines + inner / lines / 2;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: timecard_entry_demo --sdl | --headless WORK\n");
    return 2;
  }
  uint32_t count = 0;
  const sb_export *table = tt_export_table(&count);
  exports.assign(table, table + count);
  exports.push_back({900, "demo_clock", demo_clock});
  sb_register_exports(lib_timecard, "timecard", exports.data(),
                      static_cast<uint32_t>(exports.size()));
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
  if (sdl) msg_set_backend(host_dialog_backend);
  const auto db = static_cast<int16_t>(db_current());
  up_define_store_tables(db);
  get_define_tables(db);
  tt_define_tables(db);
  up_sign_on(clerk);
  up_store_set_access(clerk, 0x800000);
  up_store_set_right(clerk, 16, 14, 0x1 | 0x4 | 0x10);
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
  PWS *w = nullptr;
  if (!make_company(db) || session_open(s, "TIMETICKET", &w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  auto set_clock = [&] {
    scr_drive_hold hold(w);
    int32_t done = 0;
    return hold.held() &&
           scr_drive_call(hold.get(), "timecard", "demo_clock", nullptr, &done) == 0 && done == 1;
  };
  if (!set_clock()) {
    std::fprintf(stderr, "the clock was not set: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  session_wait(s, w, session_wait_ms);
  auto *window = static_cast<ui_window *>(w->hwnd.load());
  ui_rect at{};
  ui_window_geometry(window, &at);
  std::printf("open\n");
  std::fflush(stdout);

  int faults = demo_command_loop(
      s, w, sdl, "", [&](const std::string &command, const std::string &what, int32_t *rc) {
        if (command == "clock") {
          *rc = set_clock() ? session_ok : session_refused;
          return true;
        }
        if (command == "group") {
          *rc = sdl ? session_refused : session_key(s, w, key_group);
          return true;
        }
        if (command == "answer") {
          msg_script_answer(what.c_str());
          *rc = session_ok;
          return true;
        }
        if (command == "where" || command == "click") {
          const size_t gap = what.find(' ');
          const std::string label = what.substr(0, gap);
          const int line = gap == std::string::npos ? 1 : std::atoi(what.c_str() + gap + 1);
          int32_t x = 0, y = 0;
          if (!line_middle(s, w, label, line, &x, &y)) {
            *rc = session_refused;
            return true;
          }
          if (command == "where") {
            std::printf("at %d %d\n", at.x + x, at.y + y);
            std::fflush(stdout);
            *rc = session_ok;
          } else {
            *rc = ui_queue_mouse(window, ui_mouse_left_down, x, y, 0) == ui_ok &&
                          ui_queue_mouse(window, ui_mouse_left_up, x, y, 0) == ui_ok
                      ? session_ok
                      : session_refused;
          }
          return true;
        }
        return false;
      });
  if (session_stop(s) != 0) ++faults;
  if (sdl) msg_set_backend(nullptr);
  up_sign_on("");
  return faults ? 1 : 0;
}
