// Stepping through the jobs by number from the job screen, and the sub-job lines of a job whose
// sub-job was made from a class.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "job_session.h"

namespace {

using job_test::job_session_test;

constexpr uint16_t key_previous = 313, key_next = 314;

class JobBrowse : public job_session_test {};

// The jobs are filed as B2, B1, B3, so stepping to B1 and then B2 proves that the order is by
// number and not by filing. A step before the first job gives the message and leaves a blank
// screen ready to add.
TEST_F(JobBrowse, NextAndPreviousStepByNumber) {
  file_job({.number = "B2", .title = "Second"});
  file_job({.number = "B1", .title = "First"});
  file_job({.number = "B3", .title = "Third"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  // From a blank screen, "next" starts at the lowest number.
  key(w, key_next);
  EXPECT_EQ(value(w, "NU"), "B1") << msg_log_text(0);
  EXPECT_EQ(value(w, "@"), "Select:");
  key(w, key_next);
  EXPECT_EQ(value(w, "NU"), "B2");
  key(w, key_previous);
  EXPECT_EQ(value(w, "NU"), "B1");
  msg_log_clear();
  key(w, key_previous);
  EXPECT_TRUE(shown("At beginning of file - no more matches")) << msg_log_text(0);
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_EQ(value(w, "TI"), "");
  leave(w);
}

TEST_F(JobBrowse, ASubJobMadeFromAClassIsListedByTheClass) {
  const int64_t cls = file_job({.number = "K", .title = "Kitchen", .flags = job_flag_class});
  const int64_t sub = file_job({.number = "M-1", .title = "Made"});
  const int64_t plain = file_job({.number = "M-2", .title = "Plain"});
  {
    memory_module *s = job_read_locked(db_, sub);
    ASSERT_NE(s, nullptr);
    // The class link is written straight into the stored sub-job, before the master is shown, so
    // that its line picks it up.
    fld_put_dint(s, job_fld_class, 0, low_word(cls), high_word(cls));
    ASSERT_NE(rcwrtd(db_, s), 0);
  }
  file_job({.number = "M", .title = "Master", .subjobs = {sub, plain}});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "M");
  // The line shows the class number K in place of M-1, yet the link still leads to the sub-job
  // itself. The second sub-job has no class and shows its own number.
  EXPECT_EQ(value(w, "SJ", 1), "K");
  EXPECT_EQ(link(w, "SJ", 1), sub);
  EXPECT_EQ(value(w, "SJ", 2), "M-2");
  EXPECT_EQ(value(w, "SJT", 2), "Plain");
  leave(w);
}

}  // namespace
