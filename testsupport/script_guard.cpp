// Test support: the message script's guard for the scope of a test.
#include "testsupport/script_guard.h"

#include <gtest/gtest.h>

#include "rt/error.h"

ScriptGuard::ScriptGuard() {
  msg_log_clear();
  msg_script_clear();
  msg_set_failure_hook(&ScriptGuard::record, this);
}

// The failures and untaken answers are reported before anything is cleared, since clearing the
// script would reset the count it checks.
ScriptGuard::~ScriptGuard() {
  for (const auto &f : failures_) ADD_FAILURE() << "message failure: " << f;
  EXPECT_EQ(msg_script_pending(), 0) << "scripted answers left untaken";
  // The hook holds this object's address, so it must be gone before the list of failures is
  // destroyed.
  msg_set_failure_hook(nullptr, nullptr);
  msg_script_clear();
  msg_log_clear();
}

std::vector<std::string> ScriptGuard::take_failures() {
  std::vector<std::string> f;
  f.swap(failures_);
  return f;
}

void ScriptGuard::record(const char *what, void *self) {
  static_cast<ScriptGuard *>(self)->failures_.push_back(what ? what : "");
}
