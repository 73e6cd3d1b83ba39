// Test support: the company and the headless session of a screen program's session tests.
#include "testsupport/company_session.h"

#include <cstdlib>
#include <filesystem>

#include "common/get.h"
#include "common/global_block.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"

// Makes a company in a new temporary folder, runs a session on it and later undoes both. start
// hands the session and database number to the caller, which passes the same session pointer back
// to stop or end. The folders and the earlier TMPDIR stay in the object, so several starts can
// share one end.
void company_session::start(const char *prefix, session **s, int16_t *db,
                            const company_session_options &o) {
  std::string name = std::string("/tmp/") + prefix + "_XXXXXX";
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  folders_.push_back(name);
  // Only the first start saves TMPDIR; a second one would otherwise save the first test folder as
  // the value to restore.
  if (!tmpdir_kept_) {
    if (const char *tmp = getenv("TMPDIR")) {
      old_tmpdir_ = tmp;
      had_tmpdir_ = true;
    }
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
  ASSERT_EQ(session_start(&so, s), session_ok) << msg_log_text(0);
  *db = static_cast<int16_t>(db_current());
  ASSERT_GT(*db, 0);
  ASSERT_EQ(up_define_store_tables(*db), up_ok);
  if (o.lookup_tables) {
    ASSERT_EQ(get_define_tables(*db), up_ok);
  }
}

void company_session::sign_on(uint32_t access, std::initializer_list<clerk_right> rights) {
  up_sign_on(clerk);
  ASSERT_EQ(up_store_set_access(clerk, access), up_ok);
  for (const clerk_right &r : rights)
    ASSERT_EQ(up_store_set_right(clerk, r.rights_class, r.item, r.bits), up_ok);
  globals_block()->work_date = str_date_from_ymd(2026, 12, 28);
}

void company_session::stop(session **s) {
  // A stopped session leaves null here, so end may follow an explicit stop.
  if (*s) {
    EXPECT_EQ(session_stop(*s), 0);
  }
  *s = nullptr;
}

void company_session::end(session **s, std::initializer_list<const char *> settings) {
  stop(s);
  msg_script_clear();
  up_sign_on("");
  for (const char *k : settings) up_store_set(nullptr, k, nullptr);
  if (tmpdir_kept_) {
    if (had_tmpdir_)
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    tmpdir_kept_ = had_tmpdir_ = false;
  }
  std::error_code ec;
  // With the error code overload, a folder that cannot be removed does not throw out of the
  // teardown.
  for (const std::string &f : folders_) std::filesystem::remove_all(f, ec);
  folders_.clear();
}
