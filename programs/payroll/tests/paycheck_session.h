// The paycheck tests' session fixture: a company of the test's own with the paycheck and ticket
// tables, the clerk signed on with the right to the screen, the "PJ" screen opened headless, and
// what the tests type into it and read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "host/session.h"
#include "payroll.h"
#include "testsupport/company_session.h"
#include "testsupport/screen_steps.h"
#include "testsupport/script_guard.h"

namespace payroll_test {

class paycheck_session_test : public ::testing::Test, protected screen_steps {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A company setting (null removes it), before the screen opens.
  void set(const char *key, const char *value);
  // System Defaults field 2 element 57, the date of the last year-to-date repost.
  void set_reposted(const char *date);
  // System Defaults field 2 element (text) and field 1 element (a record link).
  void set_default(int16_t element, const char *text);
  void set_default_link(int16_t element, int64_t dma);
  // A G/L account numbered number.
  int64_t account(const char *number);
  // An employee whose payroll record also holds the raw items (item, value: widths as the
  // record keeps them) and the 64-bit links (field, element, value).
  int64_t employee_items(
      const char *id, const char *name, const std::vector<std::pair<int16_t, int64_t>> &items,
      const std::vector<std::pair<int16_t, std::vector<std::string>>> &texts = {},
      const std::vector<std::tuple<int16_t, int16_t, int64_t>> &links = {});

  // Opens the screen; fatal failure when it does not open.
  void open();
  // The block of the screen's work space.
  pj_block *block() const { return pj_block_of(w_); }

  ScriptGuard guard_;
  company_session company_;
};

}  // namespace payroll_test
