// Test support: the start the real-window fixture programs share, and their screens' clock.
#include "testsupport/demo_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "screen/drive/drive.h"

namespace {

// The middle of line `line` of the prompt labelled label, in the screen's points.
bool line_middle(session *s, PWS *w, const std::string &label, int line, int32_t *x, int32_t *y) {
  // session_prompt answers an index into prompt_recs, and 0 means no such prompt. A missing prompt
  // and a line below 1 both end in false, with *x and *y left as they were.
  const uint16_t n = session_prompt(s, w, label.c_str());
  const prompt_rec *p = n ? w->prompt_recs[n] : nullptr;
  if (!p || line < 1) return false;
  // A page_lines of 0 counts as one line, which also keeps the divisions below from dividing by
  // zero.
  const int32_t lines = p->page_lines ? p->page_lines : 1;
  const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
  *x = p->mask.x + p->mask.width / 2;
  *y = p->mask.y + p->mask.edge_top + inner * (line - 1) / lines + inner / lines / 2;
  return true;
}

// The clock of a run: 9:00 a.m. on the work date, so that two runs' screens show the same time
// of day however long apart each step is taken.
int64_t nine_in_the_morning() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  // Months count from 0 in std::tm, so 11 is December. The day must stay the one demo_hold_clock
  // sets as the work date.
  tm.tm_mon = 11;
  tm.tm_mday = 28;
  tm.tm_hour = 9;
  // -1 leaves it to mktime to find out whether daylight saving time applies, so the result is 9:00
  // local time.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace

int demo_begin(int argc, char **argv, const char *name, demo_start *out) {
  const bool sdl = argc == 3 && std::strcmp(argv[1], "--sdl") == 0;
  // The count is tested first, so argv[1] is not compared when arguments are missing.
  if (argc != 3 || (!sdl && std::strcmp(argv[1], "--headless") != 0)) {
    std::fprintf(stderr, "usage: %s --sdl | --headless WORK\n", name);
    return 2;
  }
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
  out->sdl = sdl;
  out->s = s;
  out->db = static_cast<int16_t>(db_current());
  return 0;
}

void demo_sign_on(uint32_t access, std::initializer_list<demo_right> rights) {
  static constexpr char clerk[] = "CLERK";
  up_sign_on(clerk);
  up_store_set_access(clerk, access);
  for (const demo_right &r : rights) up_store_set_right(clerk, r.rights_class, r.item, r.bits);
  demo_hold_clock();
}

void demo_hold_clock() {
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
  // The function itself is handed over, not a time worked out here.
  acc_set_clock(nine_in_the_morning);
}

int demo_fail(session *s, const char *what) {
  std::fprintf(stderr, "%s: %s\n", what, msg_log_text(0));
  session_stop(s);
  return 1;
}

void demo_ready(session *s, PWS *w) {
  session_wait(s, w, session_wait_ms);
  std::printf("open\n");
  // Standard output is buffered when it goes to a pipe, so without the flush a waiting reader
  // might not see the line.
  std::fflush(stdout);
}

void demo_clock_at_nine(PWS *w, uint16_t t) {
  scr_drive_hold hold(w);
  // The handler lock is asked for last, so a return from here has no lock to give back.
  if (!t || !hold.held() || !scr_handler_lock(w, scr_drive_default_ms)) return;
  // Neither fld_put nor prompt is told which screen to work on, so w is put first. The home screen
  // is put back before the lock is released.
  PutPWS(w);
  fld_put(nullptr, static_cast<int16_t>(t), 1, "0900a");
  prompt(4, t);
  PutPWS(hold.get()->home);
  scr_handler_unlock(w);
}

bool demo_where_or_click(session *s, PWS *w, const std::string &command, const std::string &what,
                         int32_t *rc) {
  if (command != "where" && command != "click") return false;
  const size_t gap = what.find(' ');
  const int line = gap == std::string::npos ? 1 : std::atoi(what.c_str() + gap + 1);
  int32_t x = 0, y = 0;
  if (!line_middle(s, w, what.substr(0, gap), line, &x, &y)) {
    *rc = session_refused;
    // True says that the command was recognised; the refusal itself travels in *rc.
    return true;
  }
  auto *window = static_cast<ui_window *>(w->hwnd.load());
  if (command == "click") {
    *rc = ui_queue_mouse(window, ui_mouse_left_down, x, y, 0) == ui_ok &&
                  ui_queue_mouse(window, ui_mouse_left_up, x, y, 0) == ui_ok
              ? session_ok
              : session_refused;
    return true;
  }
  // The point so far is relative to the window, which is what the click above queues. For "where"
  // the window's own position is added.
  ui_rect at{};
  ui_window_geometry(window, &at);
  std::printf("at %d %d\n", at.x + x, at.y + y);
  std::fflush(stdout);
  *rc = session_ok;
  return true;
}

int64_t demo_account(int16_t db, const char *number, const char *name, uint32_t flags) {
  memory_module *r = rcalc(db, dadfil(db, get_gl_table));
  if (!r) return 0;
  fld_put(r, 1, 1, number);
  fld_put(r, 2, 1, name);
  // For an item (a negative field number) the third argument is the width in bytes, here 4.
  if (flags) fld_put_dint(r, -20, 4, flags, 0);
  const int64_t dma = rcwrt(db, r);
  // The module is freed whether or not the write succeeded; dma is 0 when it did not.
  sb_free_module(r);
  return dma;
}

std::string demo_number_of(int16_t db, int64_t at) {
  memory_module *x = at ? rcred(db, low_word(at), high_word(at)) : nullptr;
  // The text is copied into n before the module is freed.
  std::string n = x ? fld_text(x, 1, 1) : "-";
  if (x) sb_free_module(x);
  return n;
}
