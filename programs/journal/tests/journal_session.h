// The journal tests' session fixture: a company made in a folder of the test's own (TMPDIR
// pointed there), a session started on it with the store, lookup and journal tables defined,
// the clerk signed on with the journals' access and rights, and readers of a screen's prompts.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/session.h"
#include "journal.h"
#include "testsupport/company_session.h"
#include "testsupport/script_guard.h"
#include "testsupport/session_screens.h"

namespace journal_test {

constexpr const char *clerk = company_session::clerk;
// Access bits and rights (class, item) of the general journal and of the other two.
constexpr uint32_t general_access = 0x1, inventory_access = 0x8;
constexpr uint32_t general_class = 1, general_item = 7, inventory_class = 8, inventory_item = 41;
constexpr uint32_t all_rights = 0xFFFF;

struct start_options {
  uint32_t access = general_access | inventory_access;
  uint32_t general_rights = all_rights;
  uint32_t inventory_rights = all_rights;
  int32_t input = 0;  // session_input_mode
  // Screen sources the company is made with (see session_make_company); none by default.
  const char *const *sources = nullptr;
  uint32_t source_count = 0;
};

class journal_session_test : public ::testing::Test, protected session_screens {
 protected:
  void start(const char *prefix, const start_options &o = {});
  void stop();
  void TearDown() override;

  // The screens ("GJ", "IC", "INVJOB") open, leave and are read through session_screens.

  // A G/L account record numbered number.
  int64_t account(const char *number, const char *name);
  // A journal entry filed straight into the journal-entry file.
  int64_t file_entry(const char *number, uint16_t flags, const char *description = "");

  ScriptGuard guard_;
  company_session company_;
};

}  // namespace journal_test
