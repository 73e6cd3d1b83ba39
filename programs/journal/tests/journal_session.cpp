#include "journal_session.h"

#include <cstdlib>
#include <filesystem>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "entry_record.h"
#include "screen/drive/drive.h"

namespace journal_test {

void journal_session_test::start(const char *prefix, const start_options &o) {
  std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  folders_.push_back(name);
  if (!tmpdir_kept_) {
    if (const char *tmp = getenv("TMPDIR")) old_tmpdir_ = tmp;
    tmpdir_kept_ = true;
  }
  setenv("TMPDIR", name.c_str(), 1);
  msg_log_clear();
  msg_script_clear();
  ASSERT_EQ(session_make_company(name.c_str(), "ACME", o.sources, o.source_count), session_ok)
      << msg_log_text(0);
  session_options so{};
  so.company = name.c_str();
  so.input = o.input;
  ASSERT_EQ(session_start(&so, &s_), session_ok) << msg_log_text(0);
  db_ = static_cast<int16_t>(db_current());
  ASSERT_GT(db_, 0);
  ASSERT_EQ(up_define_store_tables(db_), up_ok);
  ASSERT_EQ(get_define_tables(db_), up_ok);
  ASSERT_EQ(jrn_define_table(db_), up_ok);
  up_sign_on(clerk);
  ASSERT_EQ(up_store_set_access(clerk, o.access), up_ok);
  ASSERT_EQ(up_store_set_right(clerk, general_class, general_item, o.general_rights), up_ok);
  ASSERT_EQ(up_store_set_right(clerk, inventory_class, inventory_item, o.inventory_rights), up_ok);
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
}

void journal_session_test::stop() {
  if (s_) {
    EXPECT_EQ(session_stop(s_), 0);
  }
  s_ = nullptr;
}

void journal_session_test::TearDown() {
  stop();
  msg_script_clear();
  up_sign_on("");
  globals_block()->system_flags &= ~0x1000000u;
  globals_block()->default_profit_center = 0;
  if (!old_tmpdir_.empty())
    setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::error_code ec;
  for (const std::string &f : folders_) std::filesystem::remove_all(f, ec);
}

PWS *journal_session_test::open(const char *screen) {
  PWS *w = nullptr;
  EXPECT_EQ(session_open(s_, screen, &w), session_ok) << msg_log_text(0);
  return w;
}

void journal_session_test::leave(PWS *w) {
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
}

std::string journal_session_test::value(PWS *w, const char *label, uint16_t line) {
  char v[2100] = {};
  return session_value(s_, w, session_prompt(s_, w, label), line, v, sizeof v);
}

int64_t journal_session_test::link(PWS *w, const char *label, uint16_t line) {
  return fld_dint(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, label)),
                  static_cast<int16_t>(line));
}

std::string journal_session_test::column(PWS *w, const char *label, uint16_t lines) {
  std::string out;
  for (uint16_t l = 1; l <= lines; ++l) out += (l > 1 ? "|" : "") + value(w, label, l);
  return out;
}

int64_t journal_session_test::account(const char *number, const char *name) {
  memory_module *r = rcalc(db_, dadfil(db_, get_gl_table));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  fld_put(r, 1, 1, number);
  fld_put(r, 2, 1, name);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0);
  return dma;
}

int64_t journal_session_test::file_entry(const char *number, uint16_t flags,
                                         const char *description) {
  memory_module *r = rcalc(db_, jrn_file(db_));
  EXPECT_NE(r, nullptr);
  if (!r) return 0;
  fld_put(r, jrn_fld_number, 0, number);
  if (description[0]) fld_put(r, jrn_fld_description, 1, description);
  jrn_set_flags(r, flags);
  const int64_t dma = rcwrt(db_, r);
  sb_free_module(r);
  EXPECT_NE(dma, 0) << number;
  return dma;
}

bool journal_session_test::shown(const char *part) {
  return msg_log_find(part) >= 0;
}

}  // namespace journal_test
