// The company a batch test runs on: a new folder (the process's TMPDIR and XDG_RUNTIME_DIR too),
// the company made there and started, the settings store and the name tables defined, and the
// clerk signed on with what the batch asks (access 0x800000, right 16, 8, 0x2); with withhold the
// sample withholding tables are copied in before the start. Called from a fixture's SetUp under
// ASSERT_NO_FATAL_FAILURE; the fixture adds what its tests need.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/get.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/userprefs.h"
#include "host/session.h"

inline void open_batch_company(const char *pattern, const char *clerk, std::string &folder,
                               session *&s, int16_t &db, bool withhold = false) {
  std::string name = pattern;
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  folder = name;
  for (const char *v : {"TMPDIR", "XDG_RUNTIME_DIR"}) setenv(v, folder.c_str(), 1);
  msg_log_clear();
  msg_script_clear();
  ASSERT_EQ(session_make_company(folder.c_str(), "ACME", nullptr, 0), session_ok)
      << msg_log_text(0);
  if (withhold)
    std::filesystem::copy_file(
        std::filesystem::path(VANTA_SOURCE_DIR) / "data/withhold/WITHHOLD.TXT",
        std::filesystem::path(folder) / "WITHHOLD.TXT");
  session_options so{};
  so.company = folder.c_str();
  ASSERT_EQ(session_start(&so, &s), session_ok) << msg_log_text(0);
  db = static_cast<int16_t>(db_current());
  ASSERT_EQ(up_define_store_tables(db), up_ok);
  ASSERT_EQ(get_define_tables(db), up_ok);
  up_sign_on(clerk);
  ASSERT_EQ(up_store_set_access(clerk, 0x800000), up_ok);
  ASSERT_EQ(up_store_set_right(clerk, 16, 8, 0x2), up_ok);
}
