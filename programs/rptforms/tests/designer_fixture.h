// The designer screen "RG_REPORT" opened headless on a company of the test's own, with a forms
// folder; the helpers type, click, read and put prompt values and call the designer's handlers.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "record/record.h"
#include "report/script/dictionary.h"
#include "rptforms.h"
#include "screen/drive/drive.h"
#include "testsupport/company_db.h"
#include "testsupport/script_guard.h"

namespace rg_test {

// Gives each test a temporary folder, a company, a running session and a clean variables
// dictionary, then drives the designer through keys, clicks and direct prompt writes. SetUp goes
// in a fixed order: the folder and TMPDIR come before the session, and the old dictionary handles
// are released before the temporary library is made. A test calls open first, since the input
// helpers work on the window it sets. The key and click helpers wait until the session is idle, so
// checks after them see the finished result. TearDown stops the session before it deletes the
// folder.
constexpr uint16_t key_f4 = 314, key_f8 = 318, key_next_page = 455;

class Designer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs this writable buffer, and name holds
    // the real path afterwards.
    std::string name = "/tmp/rptforms_XXXXXX";
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
    if (const char *tmp = getenv("TMPDIR")) {
      // Copied, because the pointer from getenv may not survive the setenv below. The separate
      // flag lets TearDown tell a variable that was set but empty from one that was not set.
      old_tmpdir_ = tmp;
      had_tmpdir_ = true;
    }
    setenv("TMPDIR", name.c_str(), 1);
    msg_log_clear();
    msg_script_clear();
    ASSERT_EQ(session_make_company(name.c_str(), "ACME", nullptr, 0), session_ok)
        << msg_log_text(0);
    session_options so{};
    so.company = name.c_str();
    ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
    db_ = static_cast<int16_t>(db_current());
    ASSERT_GT(db_, 0);
    ASSERT_EQ(up_define_store_tables(db_), up_ok);
    // Each test merges into a temporary database of its own.
    rg_forget_vars();
    // A fresh temporary database: the dictionary handles of the one before are let go too,
    // so that the start makes the new one's dictionary and merges into it.
    global_block *g = globals_block();
    // Each handle is nulled once freed, so that no later code finds a dictionary of the previous
    // test's database.
    for (void **h : {&g->dd_name_index[rec_db_tmpidx], &g->dd_number_index[rec_db_tmpidx]}) {
      sb_free_module(static_cast<memory_module *>(*h));
      *h = nullptr;
    }
    make_tmpidx_lib();
    forms_ = folder_ + "/forms";
    std::filesystem::create_directory(forms_);
  }
  void TearDown() override {
    // s_ is still null when SetUp failed before the session started. EXPECT rather than ASSERT
    // lets the environment and the folder be restored even if stopping fails.
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    s_ = nullptr;
    msg_script_clear();
    if (had_tmpdir_)
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(folder_, ec);
  }

  // A failed ASSERT in this or another helper leaves just the helper; the test body runs on unless
  // it checks for the failure.
  void open() { ASSERT_EQ(session_open(s_, "RG_REPORT", &w_), session_ok) << msg_log_text(0); }
  void leave() {
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    w_ = nullptr;
  }
  void keys(const char *text) {
    ASSERT_EQ(session_keys(s_, w_, text), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void key(uint16_t code) {
    ASSERT_EQ(session_key(s_, w_, code), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void click(const char *label, uint16_t line = 1) {
    const uint16_t n = session_prompt(s_, w_, label);
    ASSERT_NE(n, 0) << label;
    const prompt_rec *p = w_->prompt_recs[n];
    ASSERT_NE(p, nullptr);
    // A prompt with page_lines 0 counts as one row, which also avoids a division by zero below.
    const int32_t lines = p->page_lines ? p->page_lines : 1;
    const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
    const int32_t x = p->mask.x + p->mask.width / 2;
    // Aims at the middle of the row. With y 100, height 62, edges of 1 and three rows, inner is 60
    // and row 2 gives 100 + 1 + 20 + 10 = 131.
    const int32_t y = p->mask.y + p->mask.edge_top + inner * (line - 1) / lines + inner / lines / 2;
    auto *window = static_cast<ui_window *>(w_->hwnd.load());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_down, x, y, 0), ui_ok);
    ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_up, x, y, 0), ui_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
    // Makes sure the click landed on the intended prompt and not on a neighbour or nowhere.
    ASSERT_EQ(w_->cur_prompt, n) << label;
  }
  std::string value(uint16_t prompt, uint16_t line = 1) {
    char v[2100] = {};
    return session_value(s_, w_, prompt, line, v, sizeof v);
  }
  void put(uint16_t prompt, uint16_t line, const std::string &text) {
    // Writes the field directly under a hold on the window, so no keystrokes are involved.
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    fld_put(session_data(s_, w_), static_cast<int16_t>(prompt), static_cast<int16_t>(line),
            text.c_str());
  }
  // The directory prompt set and the list made again, as leaving the prompt does.
  void directory(const std::string &dir) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    fld_put(session_data(s_, w_), rg_pmt::directory, 1, dir.c_str());
    // Has to be set before the handler is called, and is taken back afterwards so that later calls
    // do not see a change.
    globals_block()->shared_result |= 1;  // the prompt's value changed
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "rptforms", "working_dir", nullptr, &rc), drive_ok);
    globals_block()->shared_result &= ~int64_t(1);
  }
  // The merged copy's records as "FILE|FIELD|flags|field number".
  std::vector<std::string> merged() {
    std::vector<std::string> out;
    const uint16_t file = dadfil(rec_db_tmpidx, rg_vars_table);
    for (int64_t at : table_records(rec_db_tmpidx, rg_vars_table)) {
      memory_module *r = rcredf(rec_db_tmpidx, low_word(at), high_word(at), file);
      if (!r) continue;
      // The flags are two raw little-endian bytes in the record, not digits, so they are read from
      // the field's memory.
      const uint16_t flags =
          get_u16le(reinterpret_cast<const uint8_t *>(fld_text(r, rg_vars_flag_item, 2)));
      out.push_back(text(r, 1) + "|" + text(r, 2) + "|" + std::to_string(flags) + "|" + text(r, 4));
      sb_free_module(r);
    }
    return out;
  }
  static std::string text(memory_module *r, int16_t f) {
    std::string t = fld_text(r, f, 1);
    return t.substr(0, t.find('\xFF'));
  }
  static size_t count(const std::vector<std::string> &v, const std::string &what) {
    size_t n = 0;
    for (const std::string &s : v) n += s == what;
    return n;
  }
  // The company's own dictionary records.
  void own_vars(const char *text) {
    std::string fault;
    // Text that yields no record at all fails here too, with the reported fault as the message.
    ASSERT_GT(rg_file_vars_text(db_, text, &fault), 0) << fault;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  ScriptGuard guard_;
  std::string folder_, forms_, old_tmpdir_;
  bool had_tmpdir_ = false;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  int16_t db_ = 0;
};

}  // namespace rg_test
