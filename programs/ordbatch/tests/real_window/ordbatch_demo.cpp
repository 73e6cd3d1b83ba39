// ordbatch_demo: the order-processing list with 500 rows, for its real-window test. The
// commands on the standard input stand in for the user's keys and clicks headless, wait for the
// screen and take pictures of the main window.
//
//   ordbatch_demo --sdl | --headless WORK
//
// WORK is an empty folder for the company. Once the screen waits for its keys with its rows in
// place it prints "open X Y H": the point of the list's first line in the main window and the
// height of a list line. Commands, one a line:
//   key NAME     f2, down, up, pgdn, pgup, ctrl+home, ctrl+end
//   click X Y    a press and release of the left button at X, Y of the main window
//   wait         until the screen waits for its keys again
//   shot PATH    the main window as drawn, as a PNG
//   say TEXT     prints TEXT at once
//   row          prints the current row and display line ("row R L")
// Exit 0 when every command did what it says, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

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
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "list.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "screen/drive/drive.h"
#include "testsupport/demo_start.h"

namespace {

constexpr int32_t rows = 500;

uint16_t key_code(const std::string &name) {
  static const std::map<std::string, uint16_t> names = {
      {"f2", uint16_t(ui_key_f1 + 1)},
      {"down", ui_key_down},
      {"up", ui_key_up},
      {"pgdn", ui_key_page_down},
      {"pgup", ui_key_page_up},
      {"ctrl+home", uint16_t(ui_key_ctrl_block + ui_kb_home)},
      {"ctrl+end", uint16_t(ui_key_ctrl_block + ui_kb_end)}};
  auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

int64_t customer(int16_t db, const char *name, const char *sort) {
  memory_module *r = rcalc(db, dadfil(db, get_name_table));
  if (!r) return 0;
  fld_put(r, 1, 1, sort);
  fld_put(r, 2, 1, name);
  fld_put(r, 3, 1, sort);
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

// The rows as selection leaves them: none current yet.
bool put_rows(session *s, PWS *w, int16_t db) {
  const int64_t names[] = {customer(db, "Acme Corp", "ACME"), customer(db, "Baker Ltd", "BAKER"),
                           customer(db, "Cole & Sons", "COLE")};
  scr_drive_hold hold(w);
  memory_module *d = session_data(s, w);
  ordbatch_block *b = ob_block(w);
  if (!hold.held() || !d || !b) return false;
  for (int16_t r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    const int64_t name = names[(r - 1) % 3];
    fld_put_dint(d, ob_row::order, r, static_cast<uint32_t>(9000 + r), 0);
    fld_put_dint(d, ob_row::name, r, low_word(name), high_word(name));
    fld_put(d, ob_row::descriptions, r, ("Line " + n + "\xFE" + "more of " + n).c_str());
    fld_put(d, ob_row::quantities, r, ("1\xFE" + n).c_str());
    // Unit prices with four implied decimals, as orders keep them: 2.50 and 1.00.
    fld_put(d, ob_row::unit_prices, r,
            "25000\xFE"
            "10000");
    fld_put(d, ob_row::tax, r, std::to_string(r).c_str());
    fld_put(d, ob_row::invoice_date, r, "12282026");
    fld_put(d, ob_row::total, r, std::to_string(100 * r).c_str());
    fld_put(d, ob_row::number, r, ("SO" + n).c_str());
  }
  b->row_count = rows;
  b->current_row = 0;
  b->display_line = 0;
  // The clock the screen shows is set, so that the headless and the window pictures of a step
  // agree whenever each is taken.
  if (const uint16_t t = b->pmt[ob_time]) fld_put(d, static_cast<int16_t>(t), 1, "0900a");
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  demo_start d;
  if (const int rc = demo_begin(argc, argv, "ordbatch_demo", &d)) return rc;
  session *s = d.s;
  const int16_t db = d.db;
  up_define_store_tables(db);
  get_define_tables(db);
  demo_sign_on(0x200000, {{4, 28, 0x2}});
  PWS *w = nullptr;
  if (session_open(s, "ORDBATCH", &w) != session_ok || !put_rows(s, w, db))
    return demo_fail(s, "the screen did not open");
  auto *window = static_cast<ui_window *>(w->hwnd.load());
  ui_rect at{};
  ui_window_geometry(window, &at);
  const prompt_rec *ld = w->prompt_recs[ob_block(w)->pmt[ob_LD]];
  const int32_t lines = ld->page_lines ? ld->page_lines : 1;
  const int32_t inner = ld->mask.height - ld->mask.edge_top - ld->mask.edge_bottom;
  std::printf("open %d %d %d\n", at.x + ld->mask.x + ld->mask.width / 2,
              at.y + ld->mask.y + ld->mask.edge_top + inner / lines / 2, inner / lines);
  std::fflush(stdout);

  int faults = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command, what;
    in >> command;
    int32_t rc = session_ok;
    int32_t x = 0, y = 0;
    if (command == "key" && in >> what && key_code(what)) {
      rc = session_key(s, w, key_code(what));
    } else if (command == "click" && in >> x >> y) {
      rc = ui_queue_mouse(window, ui_mouse_left_down, x - at.x, y - at.y, 0);
      if (rc == ui_ok) rc = ui_queue_mouse(window, ui_mouse_left_up, x - at.x, y - at.y, 0);
    } else if (command == "wait") {
      rc = session_wait(s, w, session_wait_ms);
    } else if (command == "shot" && in >> what) {
      rc = session_screenshot(s, nullptr, what.c_str());
    } else if (command == "say") {
      std::getline(in >> std::ws, what);
      std::printf("%s\n", what.c_str());
      std::fflush(stdout);
    } else if (command == "row") {
      std::printf("row %d %d\n", ob_block(w)->current_row, ob_block(w)->display_line);
      std::fflush(stdout);
    } else if (!command.empty()) {
      rc = session_refused;
    }
    if (rc != session_ok) {
      std::fprintf(stderr, "\"%s\" failed (%d)\n", line.c_str(), rc);
      ++faults;
    }
  }
  if (session_stop(s) != 0) ++faults;
  up_sign_on("");
  return faults ? 1 : 0;
}
