/*
 * Drives an open screen through its session and files records straight into the company database.
 * Clicks and keys go in as input and then wait for the session to be idle, so a value read next
 * sees their effect. Values can also be written directly into the screen's data record, under a
 * hold and without any input. Labels are turned into prompt numbers on each call, and s_, w_ and
 * db_ must be set beforehand.
 */
#include "testsupport/screen_steps.h"

#include <gtest/gtest.h>

#include "common/bytes.h"
#include "common/get.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "screen/drive/drive.h"

int64_t screen_steps::file(const char *table,
                           const std::vector<std::pair<int16_t, std::string>> &texts) {
  // EXPECT with a plain return, because gtest's ASSERT macros cannot be used in a function that
  // returns a value; the caller gets 0.
  memory_module *r = rcalc(db_, dadfil(db_, table));
  EXPECT_NE(r, nullptr) << table;
  if (!r) return 0;
  for (const auto &[f, t] : texts) fld_put(r, f, 1, t.c_str());
  const int64_t dma = rcwrt(db_, r);
  // Freed before the check, so a failed write does not leak the record.
  sb_free_module(r);
  EXPECT_NE(dma, 0) << table;
  return dma;
}

int64_t screen_steps::employee(
    const char *id, const char *name,
    const std::vector<std::pair<int16_t, std::vector<std::string>>> &payroll) {
  memory_module *p = rcalc(db_, dadfil(db_, get_employee_table));
  EXPECT_NE(p, nullptr);
  if (!p) return 0;
  for (const auto &[f, elements] : payroll)
    for (size_t e = 0; e < elements.size(); ++e)
      fld_put(p, f, static_cast<int16_t>(e + 1), elements[e].c_str());
  // The payroll record is written first because the name record needs its address. With no payroll
  // fields given, a blank one is still written and linked.
  const int64_t pay = rcwrt(db_, p);
  sb_free_module(p);
  memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
  EXPECT_NE(n, nullptr);
  if (!n) return 0;
  fld_put(n, 1, 1, id);
  fld_put(n, 2, 1, name);
  fld_put_dint(n, 3, 1, low_word(pay), high_word(pay));
  const int64_t dma = rcwrt(db_, n);
  sb_free_module(n);
  EXPECT_NE(dma, 0) << id;
  return dma;
}

void screen_steps::click(const char *label, uint16_t line) {
  const uint16_t n = session_prompt(s_, w_, label);
  ASSERT_NE(n, 0) << label;
  const prompt_rec *p = w_->prompt_recs[n];
  ASSERT_NE(p, nullptr);
  // A prompt with no page lines counts as one, which also keeps the divisions below from dividing
  // by zero.
  const int32_t lines = p->page_lines ? p->page_lines : 1;
  const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
  const int32_t x = p->mask.x + p->mask.width / 2;
  const int32_t y = p->mask.y + p->mask.edge_top + inner * (line - 1) / lines + inner / lines / 2;
  auto *window = static_cast<ui_window *>(w_->hwnd.load());
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_down, x, y, 0), ui_ok);
  ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_up, x, y, 0), ui_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  // A click that landed on another prompt or row, or was refused, fails here instead of misleading
  // later steps.
  ASSERT_EQ(w_->cur_prompt, n) << label;
  ASSERT_EQ(w_->cur_line, line) << label;
}

void screen_steps::keys(const char *text) {
  ASSERT_EQ(session_keys(s_, w_, text), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
}

void screen_steps::key(uint16_t code) {
  ASSERT_EQ(session_key(s_, w_, code), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
}

std::string screen_steps::value(const char *label, uint16_t line) {
  char v[2100] = {};
  return session_value(s_, w_, session_prompt(s_, w_, label), line, v, sizeof v);
}

std::string screen_steps::column(const char *label, uint16_t n) {
  std::string out;
  // Empty lines keep their separators: "a", "" and "c" read as "a||c", and n of 0 gives "".
  for (uint16_t l = 1; l <= n; ++l) out += (l > 1 ? "|" : "") + value(label, l);
  return out;
}

void screen_steps::put(const char *label, uint16_t line, const std::string &text) {
  // The hold lasts to the end of the function, so it covers both the lookup and the write.
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  memory_module *d = session_data(s_, w_);
  ASSERT_NE(d, nullptr);
  fld_put(d, static_cast<int16_t>(session_prompt(s_, w_, label)), static_cast<int16_t>(line),
          text.c_str());
}

int64_t screen_steps::link(const char *label, uint16_t line) {
  return fld_dint(session_data(s_, w_), static_cast<int16_t>(session_prompt(s_, w_, label)),
                  static_cast<int16_t>(line));
}

void screen_steps::put_link(const char *label, uint16_t line, int64_t v) {
  scr_drive_hold hold(w_);
  ASSERT_TRUE(hold.held());
  // The 64-bit value goes in as two halves, which link reads back as one.
  fld_put_dint(session_data(s_, w_), static_cast<int16_t>(session_prompt(s_, w_, label)),
               static_cast<int16_t>(line), low_word(v), high_word(v));
}
