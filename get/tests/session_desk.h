// Test support for the add screens end to end: a new company in a folder of its own with the
// lookups' tables, started in a session whose screens include a desk of the test's own, on
// which a lookup opens the product's add screens.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/pws.h"
#include "host/session.h"
#include "testsupport/script_guard.h"

class SessionDesk : public ::testing::Test {
 protected:
  // Makes the company with the desk's screen source (folder named after prefix) and starts it.
  void start(const char *prefix, const char *desk_source);
  void TearDown() override;

  // The text of the prompt labelled label at line 1 of w.
  std::string value(PWS *w, const char *label);

  std::string folder_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
  ScriptGuard guard_;
  session *s_ = nullptr;
  int16_t db_ = 0;
};
