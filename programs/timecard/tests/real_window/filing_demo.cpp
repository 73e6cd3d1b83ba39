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
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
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
#include "host/session.h"
#include "programs/common/ticket_record.h"
#include "programs/job/job_record.h"
#include "programs/journal/entry_record.h"
#include "testsupport/demo_commands.h"
#include "ticket_demo.h"
#include "timecard.h"

namespace {

constexpr uint16_t key_file = 320;

struct company {
  int64_t dana, wages, wip, overhead, kitchen;
};

bool make_company(int16_t db, company *c) {
  c->dana = ticket_demo_employee(db, "E100", "Dana Fields", 2000, "+5.00");
  c->wages = demo_account(db, "6000", "Wages");
  c->wip = demo_account(db, "1400", "Work in process");
  c->overhead = demo_account(db, "5900", "Overhead");
  if (!c->dana || !c->wages || !c->wip || !c->overhead) return false;
  if (up_define_table(db, jrn_table_name, jrn_number_layout, nullptr) != up_ok) return false;
  if (up_store_set(nullptr, "OVERHEAD GL", "5900") != up_ok) return false;
  if (smod_store_number(db, "gj", "no", 0, globals_block()->station_id, "1001") != 0) return false;
  memory_module *j = rcalc(db, dadfil(db, get_job_table));
  if (!j) return false;
  fld_put(j, job_fld_number, 1, "KITCHEN");
  fld_put_dint(j, job_fld_labor_wip, 0, low_word(c->wip), high_word(c->wip));
  c->kitchen = ticket_demo_write(j, db);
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

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc =
          ticket_demo_begin(argc, argv, "timecard_filing_demo", 0x1 | 0x2 | 0x4 | 0x10, &d))
    return rc;
  session *s = d.s;
  company c{};
  if (!make_company(d.db, &c)) return demo_fail(s, "the company was not made");
  PWS *w = nullptr;
  if (!ticket_demo_open(s, &w)) {
    session_stop(s);
    return 1;
  }

  int faults = demo_command_loop(
      s, w, d.sdl, "", [&](const std::string &command, const std::string &what, int32_t *rc) {
        if (command == "file") {
          *rc = d.sdl ? session_refused : session_key(s, w, key_file);
          return true;
        }
        if (command == "posted") {
          print_posted(d.db, c);
          *rc = session_ok;
          return true;
        }
        return ticket_demo_command(s, w, command, what, rc);
      });
  if (session_stop(s) != 0) ++faults;
  up_store_set(nullptr, "OVERHEAD GL", nullptr);
  if (d.sdl) msg_set_backend(nullptr);
  up_sign_on("");
  return faults ? 1 : 0;
}
