// A job added from an account prompt: a job typed after the account that is not on file offers
// "add it now", the job screen opens over the document, files the job and hands it back, and
// the account prompt takes it.
#include <gtest/gtest.h>

#include <string>

#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "job_session.h"

namespace {

using job_test::job_session_test;

constexpr uint16_t ev_enter = 1, key_file = 320;

class JobHandBack : public job_session_test {};

TEST_F(JobHandBack, AJobAddedFromAnAccountPromptComesBackToIt) {
  // The inventory journal: its account prompt looks jobs up after a '+'.
  ASSERT_EQ(up_define_table(db_, "GJ", "1/4008/30 -2/2/2", nullptr), up_ok);
  ASSERT_EQ(up_store_set_access(job_test::clerk, 0x8), up_ok);
  ASSERT_EQ(up_store_set_right(job_test::clerk, 8, 41, 0xFFFF), up_ok);
  memory_module *a = rcalc(db_, dadfil(db_, get_gl_table));
  ASSERT_NE(a, nullptr);
  fld_put(a, 1, 1, "1000");
  fld_put(a, 2, 1, "Cash");
  const int64_t cash = rcwrt(db_, a);
  sb_free_module(a);

  PWS *journal = nullptr;
  ASSERT_EQ(session_open(s_, "IC", &journal), session_ok) << msg_log_text(0);
  go(journal, "AC");
  msg_log_clear();
  session_answer("Y");  // ?Job not found - add it now
  ASSERT_EQ(session_step(s_, journal, ev_enter, 13, "1000+ATTIC"), session_ok);
  PWS *job = nullptr;
  ASSERT_EQ(session_follow(s_, journal, session_wait_ms, &job), session_ok) << msg_log_text(0);
  EXPECT_TRUE(shown("?Job not found - add it now")) << msg_log_text(0);
  ASSERT_NE(job_of(job), nullptr);
  type(job, "NU", "ATTIC");
  type(job, "TI", "Attic rooms");
  ASSERT_EQ(session_key(s_, job, key_file), session_ok);
  ASSERT_EQ(session_wait(s_, job, session_wait_ms), session_ended) << msg_log_text(0);
  ASSERT_EQ(session_wait(s_, journal, session_wait_ms), session_idle);

  const int64_t attic = find("ATTIC");
  ASSERT_NE(attic, 0) << msg_log_text(0);
  EXPECT_EQ(value(journal, "AC"), "1000+ATTIC");
  EXPECT_EQ(link(journal, "AC5"), attic) << "the line's job";
  EXPECT_EQ(link(journal, "AC"), cash) << "the line's account";
  leave(journal);
}

}  // namespace
