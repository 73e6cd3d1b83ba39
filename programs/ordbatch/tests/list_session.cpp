/*
 * Drives one headless "ORDBATCH" screen from a test's side, with a company started and ended
 * around each test. Customers are filed before the rows, because a row carries its customer's
 * record address. open() sets w_, through which the block, the record and the window are reached,
 * so it comes before the row writers, keys, clicks and readers. Rows go straight into the record
 * under a drive hold, whereas keys and clicks are queued and followed by a wait for the idle
 * screen, so that the next read sees the finished result.
 */
#include "list_session.h"

#include <cstdlib>
#include <filesystem>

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
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "screen/drive/drive.h"

namespace ordbatch_test {

namespace {

constexpr uint32_t rights_class = 4, rights_item = 28, right_start = 0x2, access_orders = 0x200000;

}  // namespace

void list_session_test::SetUp() {
  ASSERT_NO_FATAL_FAILURE(company_.start("ordbatch", &s_, &db_));
  company_session::sign_on(access_orders, {{rights_class, rights_item, right_start}});
}

void list_session_test::TearDown() {
  company_.end(&s_);
}

int64_t list_session_test::customer(const char *name, const char *sort) {
  memory_module *r = rcalc(db_, dadfil(db_, get_name_table));
  EXPECT_NE(r, nullptr);
  // An ASSERT needs a function returning void, so the failure is recorded with EXPECT and the
  // caller gets 0 as the address.
  if (!r) return 0;
  fld_put(r, 1, 1, sort);
  fld_put(r, 2, 1, name);
  fld_put(r, 3, 1, sort);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0) << name;
  return dma;
}

void list_session_test::open() {
  ASSERT_EQ(session_open(s_, "ORDBATCH", &w_), session_ok) << msg_log_text(0);
  ASSERT_NE(block(), nullptr);
}

void list_session_test::put_rows(const std::vector<row> &rows) {
  // The hold lives until the function returns, so the block's counters at the end are still set
  // under it.
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  memory_module *d = data();
  ASSERT_NE(d, nullptr);
  int16_t r = 0;
  for (const row &x : rows) {
    ++r;
    fld_put_dint(d, ob_row::order, r, static_cast<uint32_t>(9000 + r), 0);
    fld_put_dint(d, ob_row::name, r, low_word(x.name), high_word(x.name));
    fld_put(d, ob_row::descriptions, r, x.lines.c_str());
    fld_put(d, ob_row::tax, r, x.tax.c_str());
    fld_put(d, ob_row::invoice_date, r, x.date.c_str());
    fld_put(d, ob_row::total, r, x.total.c_str());
    fld_put(d, ob_row::number, r, x.number.c_str());
    // Each row's lines carry their item addresses in the line store, one per line.
    int16_t lines = 1;
    for (char c : x.lines) lines = static_cast<int16_t>(lines + (c == '\xFE'));
    // The made-up item addresses tell row and line apart: row 2 with two lines gets 201 and 202.
    for (int16_t i = 1; i <= lines; ++i)
      fld_put_dint(d, static_cast<int16_t>(ob_row::line_store(r, 1)), i,
                   static_cast<uint32_t>(r * 100 + i), 0);
  }
  ordbatch_block *b = block();
  b->row_count = static_cast<uint16_t>(rows.size());
  b->current_row = 0;
  b->display_line = 0;
}

void list_session_test::put_numbered_rows(int32_t count, const std::vector<int64_t> &names) {
  std::vector<row> rows;
  for (int32_t r = 1; r <= count; ++r) {
    const std::string n = std::to_string(r);
    // The modulo needs at least one name; with three, rows 1 to 4 take names 0, 1, 2 and 0.
    rows.push_back({names[static_cast<size_t>(r - 1) % names.size()], "SO" + n, "12282026",
                    "Line " + n + "\xFE" + "more of " + n, std::to_string(r),
                    std::to_string(100 * r)});
  }
  put_rows(rows);
}

void list_session_test::into_list() {
  key(static_cast<uint16_t>(ui_key_f1 + 1));
  key(static_cast<uint16_t>(ui_key_ctrl_block + ui_kb_home));
  ASSERT_EQ(w_->cur_prompt, block()->pmt[ob_LD]);
}

void list_session_test::key(uint16_t code) {
  ASSERT_EQ(session_key(s_, w_, code), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
}

void list_session_test::click(int32_t x, int32_t y) {
  auto *window = static_cast<ui_window *>(w_->hwnd.load());
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_down, x, y, 0), ui_ok);
  ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_up, x, y, 0), ui_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
}

void list_session_test::list_line_point(uint16_t line, int32_t *x, int32_t *y) {
  const prompt_rec *p = w_->prompt_recs[block()->pmt[ob_LD]];
  ASSERT_NE(p, nullptr);
  const int32_t lines = p->page_lines ? p->page_lines : 1;
  const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
  *x = p->mask.x + p->mask.width / 2;
  *y = p->mask.y + p->mask.edge_top + inner * (line - 1) / lines + inner / lines / 2;
}

std::string list_session_test::value(const char *label, uint16_t line) {
  char v[2100] = {};
  return session_value(s_, w_, session_prompt(s_, w_, label), line, v, sizeof v);
}

std::string list_session_test::column(const char *label) {
  std::string out;
  // An empty line keeps its separator, so a window whose last line is empty ends in "|".
  for (uint16_t l = 1; l <= block()->display_lines; ++l)
    out += (l > 1 ? "|" : "") + value(label, l);
  return out;
}

}  // namespace ordbatch_test
