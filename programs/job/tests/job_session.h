// The job tests' session fixture: a company made in a folder of the test's own, a session
// started on it in steps mode with the store and lookup tables defined, the clerk signed on with
// the job screen's rights, jobs and customers filed straight into their files, and the moves and
// typing of a user on the job screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "job.h"
#include "testsupport/company_session.h"

namespace job_test {

constexpr char clerk[] = "CLERK";
constexpr uint32_t job_class = 2048, job_item = 35;

// A job filed straight into the job file.
struct job_spec {
  std::string number = {};
  std::string title = {};
  uint16_t flags = 0;
  int64_t master = 0;
  std::vector<int64_t> subjobs = {};
  int64_t customer = 0;
  std::vector<int64_t> tickets = {};
  uint16_t begun = 0;  // day number of item -20
};

class job_session_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  PWS *open();
  // Esc leaves the screen (a question answered yes); waits until it has gone.
  void leave(PWS *w);
  // Moves the cursor to the line of the prompt as Tab and the arrow keys move it.
  void go(PWS *w, const char *label, uint16_t line = 1);
  // Types text into the line of the prompt and ends it with Enter.
  void type(PWS *w, const char *label, const char *text, uint16_t line = 1);
  // One key (F10 320, F11 321, Ctrl+F10 368, F8 318) at the current prompt.
  void key(PWS *w, uint16_t code);

  std::string value(PWS *w, const char *label, uint16_t line = 1);
  int64_t link(PWS *w, const char *label, uint16_t line = 1);

  int64_t file_job(const job_spec &j);
  // A customer: its name record (ID and name) linked both ways with a customer record.
  int64_t customer(const char *id, const char *name);
  // The job numbered so, 0 when none; its record (released by the caller) or null.
  int64_t find(const char *number);
  memory_module *read(int64_t dma);
  std::string stored_next();

  static bool shown(const char *part);

  company_session company_;
  session *s_ = nullptr;
  int16_t db_ = 0;
};

}  // namespace job_test
