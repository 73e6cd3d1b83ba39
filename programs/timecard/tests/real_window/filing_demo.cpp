// timecard_filing_demo: the time-ticket screen on a company with an employee (E100, Dana Fields,
// 20.00 an hour, burden 5.00 over it), accounts 6000 Wages, 1400 Work in process and 5900
// Overhead and the job KITCHEN (its labor work in process 1400), for the real-window test of a
// ticket with a job line filed with F10.
//
//   timecard_filing_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys it prints "open".
// Besides the commands of demo_command_loop (testsupport/demo_commands.h):
//   where LABEL N   prints "at X Y": the middle of line N of the prompt in the main window
//   click LABEL N   a press and release of the left button there (headless)
//   file            F10 (headless)
//   clock           the screen's clock set to 09:00 and the screen painted whole
//   posted          prints what the filing left: "journal NUMBER", "entry AMOUNT ACCOUNT ...",
//                   "job tickets N" and "ticket journal yes|no"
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
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "programs/common/ticket_record.h"
#include "programs/job/job_record.h"
#include "programs/journal/entry_record.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_commands.h"
#include "timecard.h"

namespace {

constexpr char clerk[] = "CLERK";
constexpr uint16_t key_file = 320;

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
  if (p) fld_put(p, 68, 1, "+5.00");
  const int64_t pay = write(p, db);
  memory_module *n = rcalc(db, dadfil(db, get_name_table));
  if (!n) return 0;
  fld_put(n, 1, 1, id);
  fld_put(n, 2, 1, name);
  fld_put_dint(n, 3, 1, low_word(pay), high_word(pay));
  return write(n, db);
}

int64_t account(int16_t db, const char *number, const char *name) {
  memory_module *a = rcalc(db, dadfil(db, get_gl_table));
  if (!a) return 0;
  fld_put(a, 1, 1, number);
  fld_put(a, 2, 1, name);
  return write(a, db);
}

struct company {
  int64_t dana, wages, wip, overhead, kitchen;
};

bool make_company(int16_t db, company *c) {
  c->dana = employee(db, "E100", "Dana Fields", 2000);
  c->wages = account(db, "6000", "Wages");
  c->wip = account(db, "1400", "Work in process");
  c->overhead = account(db, "5900", "Overhead");
  if (!c->dana || !c->wages || !c->wip || !c->overhead) return false;
  if (up_define_table(db, jrn_table_name, jrn_number_layout, nullptr) != up_ok) return false;
  if (up_store_set(nullptr, "OVERHEAD GL", "5900") != up_ok) return false;
  if (smod_store_number(db, "gj", "no", 0, globals_block()->station_id, "1001") != 0) return false;
  memory_module *j = rcalc(db, dadfil(db, get_job_table));
  if (!j) return false;
  fld_put(j, job_fld_number, 1, "KITCHEN");
  fld_put_dint(j, job_fld_labor_wip, 0, low_word(c->wip), high_word(c->wip));
  c->kitchen = write(j, db);
  return c->kitchen != 0;
}

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// What the filing left: the ticket's journal record, its entry and the job's list.
void print_posted(int16_t db, const company &c) {
  const int64_t ticket = tt_first_ticket_of(db, c.dana);
  memory_module *t = ticket ? rcred(db, low_word(ticket), high_word(ticket)) : nullptr;
  const int64_t journal = t ? fld_dint(t, tt_field::pay_codes, 0) : 0;
  if (t) sb_free_module(t);
  std::printf("ticket journal %s\n", journal ? "yes" : "no");
  memory_module *j = journal ? rcred(db, low_word(journal), high_word(journal)) : nullptr;
  if (j) {
    std::printf("journal %s\n", element(j, jrn_fld_number, 1).c_str());
    std::printf("description %s\n", element(j, jrn_fld_description, 1).c_str());
    const int64_t entry = fld_dint(j, jrn_fld_number, 1);
    sb_free_module(j);
    trn_entry e{};
    trn_line lines[10] = {};
    if (entry && trn_read(db, entry, &e, lines, 10) == 0) {
      std::string said = "entry";
      const std::pair<int64_t, const char *> names[] = {
          {c.wages, "6000"}, {c.wip, "1400"}, {c.overhead, "5900"}};
      for (int32_t k = 0; k < e.line_count && k < 10; ++k) {
        const char *name = "?";
        for (const auto &[dma, n] : names)
          if (dma == lines[k].account) name = n;
        said += " " + std::to_string(lines[k].amount) + " " + name;
      }
      std::printf("%s\n", said.c_str());
    }
  }
  memory_module *k = rcred(db, low_word(c.kitchen), high_word(c.kitchen));
  int n = 0;
  for (int16_t e = 1; k && e <= fld_dint_count(k, job_fld_tickets); ++e)
    if (fld_dint(k, job_fld_tickets, e) == ticket && ticket) ++n;
  if (k) sb_free_module(k);
  std::printf("job tickets %d\n", n);
  std::fflush(stdout);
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
    std::fprintf(stderr, "usage: timecard_filing_demo --sdl | --headless WORK\n");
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
  up_store_set_right(clerk, 16, 14, 0x1 | 0x2 | 0x4 | 0x10);
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
  company c{};
  if (!make_company(db, &c)) {
    std::fprintf(stderr, "the company was not made: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  PWS *w = nullptr;
  if (session_open(s, "TIMETICKET", &w) != session_ok) {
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
        if (command == "file") {
          *rc = sdl ? session_refused : session_key(s, w, key_file);
          return true;
        }
        if (command == "posted") {
          print_posted(db, c);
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
  up_store_set(nullptr, "OVERHEAD GL", nullptr);
  if (sdl) msg_set_backend(nullptr);
  up_sign_on("");
  return faults ? 1 : 0;
}
