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
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "programs/common/ticket_record.h"
#include "testsupport/demo_commands.h"
#include "ticket_demo.h"
#include "timecard.h"

namespace {

constexpr uint16_t key_group = 330;

bool make_company(int16_t db) {
  if (!ticket_demo_employee(db, "E100", "Dana Fields", 2000)) return false;
  const int64_t lee = ticket_demo_employee(db, "E200", "Lee Marsh", 1800);
  memory_module *item = rcalc(db, dadfil(db, get_item_table));
  if (!item) return false;
  fld_put(item, 1, 1, "LAB1");
  fld_put(item, 2, 1, "Carpentry");
  fld_put(item, 3, 1, "LABOR");
  fld_put(item, 3, 2, "CARP");
  fld_put(item, 9, 1, "350000");
  fld_put_dint(item, -2, 2, 0x110, 0);
  if (!ticket_demo_write(item, db)) return false;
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
  return ticket_demo_write(t, db) != 0;
}

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc = ticket_demo_begin(argc, argv, "timecard_entry_demo", 0x1 | 0x4 | 0x10, &d))
    return rc;
  session *s = d.s;
  PWS *w = nullptr;
  if (!make_company(d.db)) return demo_fail(s, "the company was not made");
  if (!ticket_demo_open(s, &w)) {
    session_stop(s);
    return 1;
  }

  int faults = demo_command_loop(
      s, w, d.sdl, "", [&](const std::string &command, const std::string &what, int32_t *rc) {
        if (command == "group") {
          *rc = d.sdl ? session_refused : session_key(s, w, key_group);
          return true;
        }
        if (command == "answer") {
          msg_script_answer(what.c_str());
          *rc = session_ok;
          return true;
        }
        return ticket_demo_command(s, w, command, what, rc);
      });
  if (session_stop(s) != 0) ++faults;
  if (d.sdl) msg_set_backend(nullptr);
  up_sign_on("");
  return faults ? 1 : 0;
}
