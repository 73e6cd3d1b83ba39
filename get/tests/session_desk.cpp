// The add screens' session company: made, started, stopped and removed.
#include "get/tests/session_desk.h"

#include <cstdlib>
#include <filesystem>

#include "common/get.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/userprefs.h"

// The assertions return only from this function, so after a failure the calling test runs on
// unless it checks for a fatal failure.
void SessionDesk::start(const char *prefix, const char *desk_source) {
  std::string name = std::string("/tmp/") + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  folder_ = name;
  const char *tmp = getenv("TMPDIR");
  had_tmpdir_ = tmp != nullptr;
  // Copied before setenv below, which may invalidate the pointer getenv returned.
  if (tmp) old_tmpdir_ = tmp;
  setenv("TMPDIR", folder_.c_str(), 1);
  msg_log_clear();
  msg_script_clear();
  const char *sources[] = {desk_source};
  ASSERT_EQ(session_make_company(folder_.c_str(), "ACME", sources, 1), session_ok)
      << msg_log_text(0);
  session_options o{};
  o.company = folder_.c_str();
  ASSERT_EQ(session_start(&o, &s_), session_ok) << msg_log_text(0);
  // The database number is read only after the session has started, because the tables are defined
  // in the database then current.
  db_ = static_cast<int16_t>(db_current());
  ASSERT_GT(db_, 0);
  ASSERT_EQ(get_define_tables(db_), up_ok);
}

void SessionDesk::TearDown() {
  // Null when start failed before the session existed; otherwise the session stops before its
  // company folder is removed.
  if (s_) {
    EXPECT_EQ(session_stop(s_), 0);
  }
  msg_script_clear();
  // The folder goes: later suites of the process must not be left a temporary folder in it.
  if (had_tmpdir_)
    setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::error_code ec;
  // With an error code, a failed removal does not throw out of the teardown.
  std::filesystem::remove_all(folder_, ec);
}

std::string SessionDesk::value(PWS *w, const char *label) {
  char v[100] = {};
  return session_value(s_, w, session_prompt(s_, w, label), 1, v, sizeof v);
}
