// Test support: the company a screen program's session tests run on. Each start makes a company
// in a new folder of the test's own under /tmp (TMPDIR pointed there while the test runs, so the
// work files the programs make stay in it) and starts a headless session on it with the store
// and lookup tables defined; end stops it and takes every folder away again.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/session.h"

// How the company is made and the session started.
struct company_session_options {
  const char *const *sources = nullptr;  // screen sources the company is made with
  uint32_t source_count = 0;             // (see session_make_company); none by default
  int32_t input = 0;                     // session_input_mode
  bool lookup_tables = true;             // the lookups' tables (get_define_tables) defined
};

// A right of the clerk: the rights class, the item and its bits.
struct clerk_right {
  uint32_t rights_class, item, bits;
};

class company_session {
 public:
  // Makes the company in a folder named after prefix, starts the session (*s) and defines the
  // store and (unless o says not) the lookup tables in its database (*db); the message log and
  // script start empty.
  // Fatal failures when any of it fails (ASSERT_NO_FATAL_FAILURE in the caller).
  void start(const char *prefix, session **s, int16_t *db, const company_session_options &o = {});
  // The clerk "CLERK" signed on with the access mask and the rights, and the work date set to
  // 12/28/2026.
  static void sign_on(uint32_t access, std::initializer_list<clerk_right> rights);
  // Stops the session *s when one runs; *s is null after.
  static void stop(session **s);
  // After the test: the session stopped, the message script emptied, the clerk signed off and
  // the company settings named taken back; then TMPDIR as it was and the folders removed.
  void end(session **s, std::initializer_list<const char *> settings = {});

  // The folder of the company the last start made.
  const std::string &folder() const { return folders_.back(); }

  // The clerk's name.
  static constexpr char clerk[] = "CLERK";

 private:
  std::vector<std::string> folders_;  // every folder start made, removed by end
  std::string old_tmpdir_;            // TMPDIR before the first start
  bool tmpdir_kept_ = false;          // old_tmpdir_ and had_tmpdir_ taken
  bool had_tmpdir_ = false;           // TMPDIR was set before the first start
};
