// Test support: a scope in which questions are answered from the script, a question left
// unanswered fails the test, and the log and script start and end empty.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/error.h"

class ScriptGuard {
 public:
  ScriptGuard() {
    msg_log_clear();
    msg_script_clear();
    msg_set_failure_hook(&ScriptGuard::record, this);
  }
  ~ScriptGuard() {
    for (const auto &f : failures_) ADD_FAILURE() << "message failure: " << f;
    EXPECT_EQ(msg_script_pending(), 0) << "scripted answers left untaken";
    msg_set_failure_hook(nullptr, nullptr);
    msg_script_clear();
    msg_log_clear();
  }
  ScriptGuard(const ScriptGuard &) = delete;
  ScriptGuard &operator=(const ScriptGuard &) = delete;

  // The failures so far, which the test thereby expects; they are not reported again.
  std::vector<std::string> take_failures() {
    std::vector<std::string> f;
    f.swap(failures_);
    return f;
  }

 private:
  static void record(const char *what, void *self) {
    static_cast<ScriptGuard *>(self)->failures_.push_back(what ? what : "");
  }
  std::vector<std::string> failures_;
};
