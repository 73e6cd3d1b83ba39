// payroll_demo: the paycheck screen on a company with the System Defaults' payroll accounts and
// one hourly employee, for its real-window test. The commands on the standard input are those of
// testsupport/demo_commands.h: keys headless, waits, pictures and the text the window shows;
// "erase N" types N backspaces; "notes" shows the screen's notes in boxes over it (as the host
// does), so that "boxed" can wait for the note on a pre-tax line's flags (or, after "boxtext
// TEXT", for a box holding TEXT); "f8" presses the void key headless;
// "where LABEL N" prints "at X Y", the middle of line N of the prompt in the window; "click
// LABEL N" clicks there.
//
//   payroll_demo --sdl | --headless WORK [TABLES]
//
// WORK is an empty folder for the company. With TABLES (a withholding table file), the company
// takes that file and the employee and the company are in Minnesota, so that the check's taxes
// come from its tables. The company also holds check 5001 of Dana Fields, filed with its
// journal entry (1,600.00 wages, 106.15 federal tax, 1,493.85 net). Once the screen waits for its
// keys it prints "open". Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/biz/withhold.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"
#include "record/reads.h"
#include "testsupport/company_db.h"
#include "testsupport/demo_commands.h"
#include "testsupport/demo_start.h"

namespace {

constexpr char clerk[] = "CLERK";

int64_t write(int16_t db, memory_module *r) {
  if (!r) return 0;
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

// The payroll accounts of the System Defaults: wages, withholdings and the cash account.
bool payroll_defaults(int16_t db, const char *state) {
  const struct {
    int16_t element;
    const char *number, *name;
  } accounts[] = {{21, "6000", "Wages"},
                  {23, "2100", "Federal withholding"},
                  {71, "2110", "FICA payable"},
                  {25, "2120", "FICA match payable"},
                  {39, "6100", "Payroll taxes"},
                  {29, "2200", "State withholding"},
                  {3, "1000", "Cash"}};
  if (!put_system_default(db, 5, state)) return false;
  memory_module *d = rconel(db, rec_slot_defaults);
  if (!d) return false;
  for (const auto &a : accounts) {
    const int64_t dma = demo_account(db, a.number, a.name);
    fld_put_dint(d, 1, a.element, low_word(dma), high_word(dma));
  }
  return rcwrtd(db, d) != 0;
}

// Dana Fields, paid 20.00 an hour for 80 standard hours every other week, wage code REG, in
// California (or the state given).
int64_t employee_name = 0;
bool employee(int16_t db, const char *state) {
  memory_module *p = rcalc(db, dadfil(db, get_employee_table));
  if (!p) return false;
  fld_put(p, emp_field::wage_code, 1, "REG");
  fld_put(p, emp_field::state, 1, state);
  fld_put(p, emp_field::pay_period, 1, "B");
  fld_put(p, emp_field::department, 1, "SHOP");
  emp_put_i32(p, emp_item::hourly_rate, 2000);
  emp_put_u16(p, emp_item::std_hours, 8000);
  const int64_t pay = write(db, p);
  memory_module *n = rcalc(db, dadfil(db, get_name_table));
  if (!n || !pay) return false;
  fld_put(n, 1, 1, "E100");
  fld_put(n, 2, 1, "Dana Fields");
  fld_put(n, 4, 1, "12 Mill Road");
  fld_put(n, 5, 1, "Fresno");
  fld_put(n, 6, 1, "CA");
  fld_put(n, 7, 1, "93650");
  fld_put_dint(n, 3, 1, low_word(pay), high_word(pay));
  employee_name = write(db, n);
  return employee_name != 0;
}

// Check 5001 as filing leaves it: its texts and line numbers in its record, its amounts in its
// journal entry (wages, federal tax, net pay).
bool filed_check(int16_t db) {
  const int64_t wages = demo_account(db, "6010", "Shop wages"),
                fit = demo_account(db, "2101", "FIT held"),
                cash = demo_account(db, "1010", "Payroll cash");
  memory_module *r = rcalc(db, pj_file(db));
  if (!r) return false;
  fld_put(r, pj_field::number, 1, "5001");
  fld_put(r, pj_field::units, 1, "8000");
  fld_put(r, pj_field::rates, 1, "2000");
  fld_put(r, pj_field::wage_descs, 1, "Regular");
  fld_put(r, pj_field::wage_lines, 1, "1");
  fld_put(r, pj_field::fit_line, 0, "2");
  fld_put(r, pj_field::net_line, 0, "3");
  const int64_t check = rcwrt(db, r);
  const trn_line lines[] = {{160000, wages, {}, 0},
                            {-10615, fit, {}, 0},
                            {-149385, cash, {}, 0},
                            {0, trn_end_of_lines, {}, 0}};
  trn_block b{};
  b.name = employee_name;
  b.document = check;
  b.flags = trn_flag_posted;
  b.date = str_date_from_ymd(2026, 12, 18);
  b.type = trn_type_paycheck;
  b.lines = lines;
  const int64_t entry = check ? trn_post(db, dadfil(db, trn_table_name), &b) : 0;
  fld_put_dint(r, pj_field::number, 1, low_word(entry), high_word(entry));
  return entry && write(db, r) != 0;
}

}  // namespace

int main(int argc, char **argv) {
  const bool sdl = (argc == 3 || argc == 4) && std::strcmp(argv[1], "--sdl") == 0;
  if ((argc != 3 && argc != 4) || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: payroll_demo --sdl | --headless WORK [TABLES]\n");
    return 2;
  }
  const bool tables = argc == 4;
  const char *state = tables ? "MN" : "CA";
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
  const auto db = static_cast<int16_t>(db_current());
  up_define_store_tables(db);
  get_define_tables(db);
  tt_define_tables(db);
  pj_define_table(db);
  up_sign_on(clerk);
  up_store_set_access(clerk, 16);
  up_store_set_right(clerk, 16, 17, 0x1 | 0x4 | 0x8);
  demo_hold_clock();
  PWS *w = nullptr;
  if (tables) {
    std::error_code ec;
    std::filesystem::copy_file(argv[3], std::string(argv[2]) + "/" + wh_table_file,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "the tables were not copied: %s\n", ec.message().c_str());
      session_stop(s);
      return 1;
    }
  }
  if (!payroll_defaults(db, state) || !employee(db, state) || !filed_check(db) ||
      session_open(s, "PJ", &w) != session_ok || !pj_block_of(w)) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    session_stop(s);
    return 1;
  }
  session_wait(s, w, session_wait_ms);
  std::printf("open\n");
  std::fflush(stdout);
  std::string boxed = "If your locality exempts";
  // "erase N": N backspaces, taking back what a prompt shows before a new value is typed.
  const demo_command erase = [&](const std::string &command, const std::string &what, int32_t *rc) {
    if (demo_where_or_click(s, w, command, what, rc)) return true;
    if (command == "notes") {
      msg_set_backend(host_dialog_backend);
      host_dialog_show_messages(1);
      *rc = session_ok;
      return true;
    }
    // "answer TEXT": the answer of the next question (headless: the row a list's window takes);
    // "group": the group key, the list of the filed checks (headless only).
    if (command == "answer") {
      msg_script_answer(what.c_str());
      *rc = session_ok;
      return true;
    }
    if (command == "group") {
      *rc = sdl ? session_refused : session_key(s, w, 330);
      return true;
    }
    // "boxtext TEXT": the text the next "boxed" waits for; "f8": the void key (headless only).
    if (command == "boxtext") {
      boxed = what;
      *rc = session_ok;
      return true;
    }
    if (command == "f8") {
      *rc = sdl ? session_refused : session_key(s, w, 318);
      return true;
    }
    if (command != "erase") return false;
    *rc =
        session_keys(s, w, std::string(static_cast<size_t>(std::atoi(what.c_str())), '\b').c_str());
    return true;
  };
  int faults = demo_command_loop(s, w, sdl, boxed, erase);
  msg_set_backend(nullptr);
  if (session_stop(s) != 0) ++faults;
  up_sign_on("");
  return faults ? 1 : 0;
}
