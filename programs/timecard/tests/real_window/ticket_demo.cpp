// The start and the shared commands of the time ticket's fixture programs of typed lines.
#include "ticket_demo.h"

#include <cstdio>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/library_ids.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/host_dialog.h"
#include "host/session.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "timecard.h"

namespace {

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

bool set_clock(PWS *w) {
  scr_drive_hold hold(w);
  int32_t done = 0;
  return hold.held() && scr_drive_call(hold.get(), "timecard", "demo_clock", nullptr, &done) == 0 &&
         done == 1;
}

}  // namespace

int ticket_demo_begin(int argc, char **argv, const char *name, uint32_t rights, demo_start *d) {
  uint32_t count = 0;
  const sb_export *table = tt_export_table(&count);
  exports.assign(table, table + count);
  exports.push_back({900, "demo_clock", demo_clock});
  sb_register_exports(lib_timecard, "timecard", exports.data(),
                      static_cast<uint32_t>(exports.size()));
  if (const int rc = demo_begin(argc, argv, name, d)) return rc;
  if (d->sdl) msg_set_backend(host_dialog_backend);
  up_define_store_tables(d->db);
  get_define_tables(d->db);
  tt_define_tables(d->db);
  demo_sign_on(0x800000, {{16, 14, rights}});
  return 0;
}

bool ticket_demo_open(session *s, PWS **w) {
  if (session_open(s, "TIMETICKET", w) != session_ok) {
    std::fprintf(stderr, "the screen did not open: %s\n", msg_log_text(0));
    return false;
  }
  if (!set_clock(*w)) {
    std::fprintf(stderr, "the clock was not set: %s\n", msg_log_text(0));
    return false;
  }
  session_wait(s, *w, session_wait_ms);
  std::printf("open\n");
  std::fflush(stdout);
  return true;
}

bool ticket_demo_command(session *s, PWS *w, const std::string &command, const std::string &what,
                         int32_t *rc) {
  if (command == "clock") {
    *rc = set_clock(w) ? session_ok : session_refused;
    return true;
  }
  return demo_where_or_click(s, w, command, what, rc);
}

int64_t ticket_demo_write(memory_module *r, int16_t db) {
  const int64_t dma = r ? rcwrt(db, r) : 0;
  if (r) sb_free_module(r);
  return dma;
}

int64_t ticket_demo_employee(int16_t db, const char *id, const char *name, int32_t rate,
                             const char *burden) {
  memory_module *p = rcalc(db, dadfil(db, get_employee_table));
  if (p) fld_put_dint(p, -14, 4, static_cast<uint32_t>(rate), 0);
  if (p && burden) fld_put(p, 68, 1, burden);
  const int64_t pay = ticket_demo_write(p, db);
  memory_module *n = rcalc(db, dadfil(db, get_name_table));
  if (!n) return 0;
  fld_put(n, 1, 1, id);
  fld_put(n, 2, 1, name);
  fld_put_dint(n, 3, 1, low_word(pay), high_word(pay));
  return ticket_demo_write(n, db);
}
