// Site routines by name: the known ones answer 0, one the table does not hold is refused and
// the user is told which.
#include <gtest/gtest.h>

#include <string>

#include "common/library_ids.h"
#include "rt/error.h"
#include "rt/sitecode.h"
#include "rt/sysbase.h"

namespace {

TEST(SiteRoutines, KnownRoutinesAnswerZeroAndOthersAreRefused) {
  ASSERT_EQ(site_register(), sb_ok);
  struct Case {
    const char *routine;
    int called;        // sb_result of the call
    const char *said;  // the message, "" none
  };
  const Case cases[] = {
      {"bldpo_ashcombe", sb_ok, ""},
      {"display_ashcombe", sb_ok, ""},
      {"bldpo_tanfel", sb_no_export, "Site routine \"bldpo_tanfel\" is not available."},
      {"BLDPO_ASHCOMBE", sb_no_export, "Site routine \"BLDPO_ASHCOMBE\" is not available."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.routine);
    msg_log_clear();
    int32_t result = -7;
    EXPECT_EQ(sb_call_export_result("sitecode", c.routine, "", &result), c.called);
    if (c.called == sb_ok) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(msg_log_count(), 0);
    } else {
      EXPECT_EQ(result, -7);
      ASSERT_EQ(msg_log_count(), 1);
      EXPECT_STREQ(msg_log_text(0), c.said);
    }
  }
  // Asking whether a routine is there says nothing.
  msg_log_clear();
  uint16_t ordinal = 0;
  EXPECT_EQ(sb_export_ordinal(lib_sitecode, "display_ashcombe", &ordinal), sb_ok);
  EXPECT_EQ(ordinal, 2);
  EXPECT_EQ(sb_export_ordinal(lib_sitecode, "inventory_si_tanfel", nullptr), sb_no_export);
  EXPECT_EQ(msg_log_count(), 0);
}

}  // namespace
