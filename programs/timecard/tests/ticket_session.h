// The time-ticket tests' session fixture: a company of the test's own with the ticket tables,
// the clerk signed on with the right to the screen, the "TIMETICKET" screen opened headless, and
// what the tests type into it and read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "testsupport/screen_steps.h"
#include "testsupport/script_guard.h"
#include "timecard.h"

namespace timecard_test {

class ticket_session_test : public ::testing::Test, protected screen_steps {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A company setting (null removes it), before the screen opens.
  void set(const char *key, const char *value);
  // System Defaults field 2 element 57, the date of the last year-to-date repost.
  void set_reposted(const char *date);

  // Opens the screen; fatal failure when it does not open.
  void open();
  // The block of the screen's work space.
  tt_block *block() const { return tt_block_of(w_); }

  ScriptGuard guard_;
  std::string folder_, old_tmpdir_;
  bool had_tmpdir_ = false;
};

}  // namespace timecard_test
