// The status text reaches the message log as a status, each replacing the last.
#include <gtest/gtest.h>

#include "rt/error.h"
#include "rt/runtime.h"

namespace {

TEST(RuntimeStatus, StatusTextsAreLoggedAsStatus) {
  msg_log_clear();
  rt_status("Form record not found.");
  rt_status("1200");
  rt_status(nullptr);
  ASSERT_EQ(msg_log_count(), 3);
  EXPECT_EQ(msg_log_kind(0), msg_kind_status);
  EXPECT_STREQ(msg_log_text(0), "Form record not found.");
  EXPECT_STREQ(msg_log_text(1), "1200");
  EXPECT_EQ(msg_log_flags(1), 0u) << "replaced by the next status";
  EXPECT_STREQ(msg_log_text(2), "");
}

}  // namespace
