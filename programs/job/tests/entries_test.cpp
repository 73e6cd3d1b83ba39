// What a user types into the job screen's number, master, class and sub-job prompts, and the
// edit of a shown job: the refusals with their messages, the master's customer brought in, and
// the trees kept free of loops.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "job_session.h"

namespace {

using job_test::job_session_test;
using job_test::job_spec;

constexpr uint16_t key_file = 320;

class JobEntries : public job_session_test {};

// Runs a table of typed entries, each on a freshly opened screen. The jobs form a chain, G1 above
// M1 above S1, so the rules against loops can be tried one and two levels up. P1 has the sub-job
// B1-1, for the check on choosing a master.
TEST_F(JobEntries, TypedNumbersMastersAndSubJobs) {
  const int64_t acme = customer("ACME", "Acme Builders");
  const int64_t grand = file_job({.number = "G1", .title = "Grand"});
  const int64_t master = file_job({.number = "M1", .title = "Master", .master = grand});
  const int64_t shown_job = file_job({.number = "S1", .title = "Shown", .master = master});
  const int64_t plain = file_job({.number = "P1", .title = "Plain"});
  file_job({.number = "K1", .title = "Kitchen class", .flags = job_flag_class});
  const int64_t with_customer =
      file_job({.number = "W1", .title = "Has a customer", .customer = acme});
  const int64_t below = file_job({.number = "B1-1", .title = "Below", .master = plain});
  {
    memory_module *p = job_read_locked(db_, plain);
    ASSERT_NE(p, nullptr);
    // The link is stored from both ends: B1-1 was filed with P1 as its master, and P1 gets B1-1 in
    // its sub-job list here. The high word is 0, so the id has to fit in 32 bits.
    fld_put_dint(p, job_fld_subjobs, 1, static_cast<uint32_t>(below), 0);
    ASSERT_NE(rcwrtd(db_, p), 0);
  }
  file_job({.number = "X1", .title = "Closed", .flags = job_flag_closed});
  (void)shown_job;

  // One entry to try: the job to show, the prompt, the text typed and the message expected. The
  // optional "then" makes further checks while the screen is still open.
  struct Case {
    const char *name;
    const char *show;  // the job shown first ("" = a new job)
    const char *label;
    const char *typed;
    const char *said;  // "" = no refusal
    std::function<void(PWS *)> then;
  };
  // The order of the rules shows in the messages. M1 typed under S1 is refused as already being a
  // sub-job, because it has G1 as its master. G1 has no master, so under S1 it gets as far as the
  // grand-master rule. A class may go under a plain job, but not the other way round.
  const Case cases[] = {
      {"a dot in the number", "", "NU", "A.1", "Dot is not allowed in the job number",
       [&](PWS *w) {
         // The bad number is refused a second time when filing is tried, so passing over the first
         // message does not get it onto the file.
         key(w, key_file);
         EXPECT_TRUE(shown("?Job number error")) << msg_log_text(0);
         EXPECT_EQ(find("A.1"), 0) << "nothing filed";
       }},
      {"the grand-master as a sub-job", "S1", "SJ", "G1", "This job is one of our master jobs",
       [&](PWS *w) { EXPECT_EQ(link(w, "SJ"), 0); }},
      {"the master as a sub-job", "M1", "SJ", "G1", "This job is our master job",
       [&](PWS *w) { EXPECT_EQ(value(w, "SJ"), ""); }},
      {"a master's sub-job: the first rule says so", "S1", "SJ", "M1",
       "This is already a sub-job of another job", nullptr},
      {"the job as its own sub-job", "G1", "SJ", "G1", "This job can't be a sub-job to itself",
       nullptr},
      {"a job under a class", "K1", "SJ", "P1",
       "This job is a class. All sub-jobs must also be classes", nullptr},
      {"a class under a job", "P1", "SJ", "K1", "",
       [&](PWS *w) {
         EXPECT_EQ(value(w, "SJ"), "K1");
         EXPECT_EQ(value(w, "SJT"), "Kitchen class");
       }},
      {"a master brings its customer", "", "MJ", "W1", "",
       [&](PWS *w) {
         EXPECT_EQ(link(w, "MJ"), with_customer);
         EXPECT_EQ(link(w, "OW"), acme);
         EXPECT_EQ(value(w, "OW"), "ACME");
         EXPECT_EQ(value(w, "OWN"), "Acme Builders");
       }},
      {"a sub-job of the job as its master", "P1", "MJ", "B1-1",
       "You can't reference this job. Select a different job number",
       [&](PWS *w) { EXPECT_EQ(link(w, "MJ"), 0); }},
      {"the job as its own master", "P1", "MJ", "P1",
       "You can't reference this job. Select a different job number", nullptr},
      {"an edit of a closed job", "X1", "TI", "Changed", "Job is closed. Re-open to edit.",
       [&](PWS *w) {
         // The refused edit is taken back: the screen stays in select mode with the old title.
         EXPECT_EQ(value(w, "@"), "Select:");
         EXPECT_EQ(value(w, "TI"), "Closed");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    msg_log_clear();
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    if (c.show[0]) {
      type(w, "NU", c.show);
      ASSERT_EQ(value(w, "@"), "Select:") << c.show;
    }
    // Cleared again after the job is shown, so messages from showing it cannot be taken for a
    // reply to the entry.
    msg_log_clear();
    type(w, c.label, c.typed);
    if (c.said[0])
      EXPECT_TRUE(shown(c.said)) << msg_log_text(0);
    else
      for (const char *refusal : {"job", "Job"})
        EXPECT_EQ(msg_log_find((std::string("This ") + refusal).c_str()), -1) << msg_log_text(0);
    if (c.then) c.then(w);
    leave(w);
  }
}

// Typing a number has two meanings. One on file shows that job, whatever the case of its letters:
// "j1" finds J1. One not on file, typed while a job is shown, renumbers that job and leaves its
// other fields alone.
TEST_F(JobEntries, ANumberOnFileShowsThatJob) {
  const int64_t one = file_job({.number = "J1", .title = "First"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "j1");
  EXPECT_EQ(job_of(w)->head.job_dma, one);
  EXPECT_EQ(value(w, "TI"), "First");
  EXPECT_EQ(value(w, "@"), "Select:");
  type(w, "NU", "NEW9");
  EXPECT_EQ(value(w, "TI"), "First") << "a number not on file is the shown job's new number";
  EXPECT_EQ(value(w, "@"), "Change:");
  type(w, "TI", "Renamed");
  key(w, 320);
  // Filing moves the record: the old number is gone and the new one finds the same id, so no copy
  // was made.
  EXPECT_EQ(find("J1"), 0);
  EXPECT_EQ(find("NEW9"), one) << "the same record under its new number";
  leave(w);
}

}  // namespace

namespace {

// A caller can name the job to show by leaving its id in handoff_dma. An id of something other
// than a job, here a customer's name record, gives a blank screen ready to add.
TEST_F(JobEntries, AJobHandedToTheScreenIsShown) {
  const int64_t cls = file_job({.number = "K9", .title = "Bath class", .flags = job_flag_class});
  const int64_t plain = file_job({.number = "J9", .title = "Bath"});
  const int64_t name = customer("ACME", "Acme Builders");
  struct Case {
    int64_t handed;
    const char *number, *mode;
    bool class_said;
  };
  const Case cases[] = {
      {plain, "J9", "Select:", false},
      {cls, "K9", "Select:", true},
      {name, "", "Add:", false},  // no job: a blank one
  };
  PWS *caller = pws_preamble();
  ASSERT_NE(caller, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handed);
    msg_log_clear();
    // Set before the screen is opened, which takes the id and puts the field back to 0, so a later
    // opening does not show the same job again.
    caller->handoff_dma = c.handed;
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(caller->handoff_dma, 0);
    EXPECT_EQ(value(w, "NU"), c.number);
    EXPECT_EQ(value(w, "@"), c.mode);
    // Compared with the flag and not just expected, so the class message must also stay away for
    // the plain job and the blank screen.
    EXPECT_EQ(shown("You have selected a job class"), c.class_said);
    leave(w);
  }
}

}  // namespace
