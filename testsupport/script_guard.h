// Test support: a scope in which questions are answered from the script, a question left
// unanswered fails the test, and the log and script start and end empty.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/error.h"

class ScriptGuard {
 public:
  ScriptGuard();
  // Reports the failures not taken and any scripted answer left untaken.
  ~ScriptGuard();
  ScriptGuard(const ScriptGuard &) = delete;
  ScriptGuard &operator=(const ScriptGuard &) = delete;

  // The failures so far, which the test thereby expects; they are not reported again.
  std::vector<std::string> take_failures();

 private:
  static void record(const char *what, void *self);
  std::vector<std::string> failures_;
};
