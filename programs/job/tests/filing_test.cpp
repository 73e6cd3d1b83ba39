// Filing and deleting jobs from the job screen: the next job number, classes without dates,
// classes listed as sub-jobs made into real sub-jobs, a copy under the next free number, the
// delete of a whole tree that keeps its classes, and the activity warning that a sub-job's
// ticket brings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "job_session.h"

namespace {

using job_test::job_session_test;
using job_test::job_spec;

// F10 files the job, Ctrl+F10 makes a copy of it and F8 deletes it.
constexpr uint16_t key_file = 320, key_copy = 368, key_delete = 318;

// Lets a unique_ptr release a record through sb_free_module, so one read in a test is freed on
// every way out, the early return of a failed ASSERT included.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Adds reads by address to the session fixture. They look at the record on file, so a check sees
// what filing wrote and not what the screen holds.
class JobFiling : public job_session_test {
 protected:
  // Sets the counter that stored_next reads: same names, same 0, same station. A failed ASSERT
  // here leaves this helper but not the test that called it.
  void store_next(const char *number) {
    ASSERT_EQ(smod_store_number(db_, "job", "nu", 0, globals_block()->station_id, number), 0);
  }
  // A record that can't be read gives "", so a failed lookup ends as a mismatch with the expected
  // text.
  std::string text(int64_t dma, int16_t field) {
    module_ptr r(read(dma));
    return r ? job_field_text(r.get(), field) : "";
  }
  // Element 0 holds a single link such as the master, and lists count from 1. A 0 stands for an
  // empty link as well as for a record that could not be read, so a check for 0 needs another one
  // showing that the record exists.
  int64_t link_of(int64_t dma, int16_t field, int16_t e = 0) {
    module_ptr r(read(dma));
    return r ? fld_dint(r.get(), field, e) : 0;
  }
};

// The stored number moves to one past the typed one when that lies from 0 to 99 above it: 150 -
// 100 = 50 gives 151, while 200 - 100 = 100 and 99 - 100 = -1 leave 100 in place. The cases share
// one company and earlier jobs stay on file, so each case must file a number of its own.
TEST_F(JobFiling, TheNextNumberMovesOnlyForANumberNearIt) {
  struct Case {
    const char *stored;
    const char *typed;  // nullptr: the number the screen proposes
    const char *stored_after;
  };
  const Case cases[] = {
      {"100", nullptr, "101"},  // the proposed number
      {"100", "150", "151"},    // less than 100 above
      {"100", "200", "100"},    // 100 above: left alone
      {"100", "99", "100"},     // below it: left alone
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " " + (c.typed ? c.typed : "proposed"));
    // Must come before open, because the screen shows the stored number as soon as it is up.
    store_next(c.stored);
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(value(w, "NU"), c.stored);
    if (c.typed) type(w, "NU", c.typed);
    type(w, "TI", "Numbered");
    key(w, key_file);
    const std::string number = c.typed ? c.typed : c.stored;
    EXPECT_NE(find(number.c_str()), 0) << msg_log_text(0);
    EXPECT_EQ(stored_next(), c.stored_after);
    EXPECT_EQ(value(w, "@"), "Add:");
    EXPECT_EQ(value(w, "NU"), c.stored_after) << "the next job is proposed";
    leave(w);
    // A number filed twice is refused.
    if (!c.typed) {
      // The first filing moved the counter to 101. Setting it back to 100 makes a new screen
      // propose the number that is now taken.
      store_next(c.stored);
      w = open();
      ASSERT_NE(w, nullptr);
      type(w, "TI", "Second");
      // Cleared just before the key, so the refusal found below was brought by this filing.
      msg_log_clear();
      key(w, key_file);
      EXPECT_TRUE(shown("?Job number has been used")) << msg_log_text(0);
      // The first title shows that the refused filing did not overwrite the job already there.
      EXPECT_EQ(text(find(c.stored), job_fld_title), "Numbered");
      leave(w);
    }
  }
}

// The cases share these records, and the lambdas hold their addresses by reference. Cabinets is
// filed before Kitchen because a list needs the address of what it names. J7-1 occupies the first
// sub-job number of J7, and C1 has a master and a customer so that the copy can be seen to drop
// both.
TEST_F(JobFiling, ClassesAndCopies) {
  const int64_t acme = customer("ACME", "Acme Builders");
  const int64_t cabinets = file_job({.number = "K2", .title = "Cabinets", .flags = job_flag_class});
  const int64_t kitchen =
      file_job({.number = "K", .title = "Kitchen", .flags = job_flag_class, .subjobs = {cabinets}});
  file_job({.number = "J7-1", .title = "Taken"});
  const int64_t other = file_job({.number = "OTHER", .title = "Other"});
  const int64_t mastered =
      file_job({.number = "C1", .title = "Copied", .master = other, .customer = acme});
  // A case's steps work the screen, and its check looks at the screen and the files afterwards
  // while the screen is still open.
  struct Case {
    const char *name;
    std::function<void(PWS *)> steps;
    std::function<void(PWS *)> check;
  };
  const Case cases[] = {
      {"a class keeps no dates",
       [&](PWS *w) {
         type(w, "NU", "CLS");
         type(w, "FL", "5");
         type(w, "BD", "03012027");
         type(w, "PD", "04012027");
         key(w, key_file);
       },
       [&](PWS *) {
         const int64_t c = find("CLS");
         ASSERT_NE(c, 0) << msg_log_text(0);
         module_ptr r(read(c));
         EXPECT_TRUE(job_is_class(r.get()));
         // Two of the four dates were typed, so the zeros show that filing a class clears dates
         // and does not merely leave them unset.
         for (int16_t item : {job_item_date_b, job_item_date_s, job_item_date_c, job_item_date_p})
           EXPECT_EQ(fld_dint(r.get(), item, 2), 0) << item;
       }},
      {"a listed class becomes a sub-job",
       [&](PWS *w) {
         type(w, "NU", "J7");
         type(w, "TI", "House");
         type(w, "BD", "03012027");
         type(w, "OW", "ACME");
         // K is a class, so filing has to make a new job from it and put that job in the list in
         // its place.
         type(w, "SJ", "K");
         key(w, key_file);
       },
       [&](PWS *) {
         const int64_t j7 = find("J7");
         ASSERT_NE(j7, 0) << msg_log_text(0);
         const int64_t made = find("J7-2");
         ASSERT_NE(made, 0) << "J7-1 is taken";
         // The new sub-job is linked both ways: J7 lists it, and it names J7 as its master. Its
         // class link leads back to Kitchen.
         EXPECT_EQ(link_of(j7, job_fld_subjobs, 1), made);
         EXPECT_EQ(link_of(made, job_fld_class), kitchen);
         EXPECT_EQ(link_of(made, job_fld_master), j7);
         EXPECT_EQ(link_of(made, job_fld_customer), acme);
         EXPECT_EQ(text(made, job_fld_title), "Kitchen");
         module_ptr m(read(made));
         EXPECT_FALSE(job_is_class(m.get()));
         // The begin date comes from J7, where 03012027 was typed as month, day and year. The
         // field holds it as a day number, hence the conversion.
         EXPECT_EQ(fld_dint(m.get(), job_item_date_b, 2), str_date_from_ymd(2027, 3, 1));
         // The class's own class is copied under the new job.
         const int64_t inner = fld_dint(m.get(), job_fld_subjobs, 1);
         ASSERT_NE(inner, 0);
         EXPECT_NE(inner, cabinets);
         // The number grows from the new parent's, not from the class's: J7-2 with -1 after it.
         EXPECT_EQ(text(inner, job_fld_number), "J7-2-1");
         EXPECT_EQ(link_of(inner, job_fld_master), made);
         EXPECT_EQ(link_of(inner, job_fld_class), cabinets);
         // The class itself stays as it was.
         module_ptr k(read(kitchen));
         // Kitchen still lists Cabinets itself and has no master, so the sub-jobs were made as new
         // records and the class can be used again.
         EXPECT_TRUE(job_is_class(k.get()));
         EXPECT_EQ(fld_dint(k.get(), job_fld_subjobs, 1), cabinets);
         EXPECT_EQ(fld_dint(k.get(), job_fld_master, 0), 0);
       }},
      {"a copy takes the next free number",
       [&](PWS *w) {
         // The counter points at the very job being copied, which makes the search for a free
         // number step from C1 to C2.
         store_next("C1");
         type(w, "NU", "C1");
         ASSERT_EQ(value(w, "@"), "Select:");
         // The answer is queued before the key, since the question comes up while the key is being
         // handled.
         session_answer("Y");
         key(w, key_copy);
       },
       [&](PWS *w) {
         EXPECT_EQ(value(w, "NU"), "C2");
         EXPECT_EQ(value(w, "TI"), "Copied");
         EXPECT_EQ(value(w, "OW"), "");
         EXPECT_EQ(link(w, "OW"), 0);
         EXPECT_EQ(value(w, "MJ"), "");
         EXPECT_EQ(link(w, "MJ"), 0);
         // Up to here the copy exists on the screen alone. The next key files it, and the checks
         // after that read it from the file.
         EXPECT_EQ(value(w, "@"), "Add:");
         EXPECT_EQ(link_of(mastered, job_fld_master), other) << "the original is untouched";
         key(w, key_file);
         const int64_t copy = find("C2");
         ASSERT_NE(copy, 0) << msg_log_text(0);
         EXPECT_EQ(text(copy, job_fld_title), "Copied");
         EXPECT_EQ(link_of(copy, job_fld_customer), 0);
         EXPECT_EQ(link_of(copy, job_fld_master), 0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    msg_log_clear();
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    c.steps(w);
    // An ASSERT inside a lambda returns from that lambda only, so a failure in the steps has to be
    // looked for here before the check runs.
    if (HasFatalFailure()) return;
    c.check(w);
    leave(w);
  }
}

// The tree is two levels deep, so losing T-A-1 shows that the delete goes on below the direct
// sub-jobs. TK hangs on the same list as T-A and is spared for being a class.
TEST_F(JobFiling, DeletingATreeKeepsItsClasses) {
  const int64_t leaf = file_job({.number = "T-A-1", .title = "Leaf"});
  const int64_t branch = file_job({.number = "T-A", .title = "Branch", .subjobs = {leaf}});
  const int64_t cls = file_job({.number = "TK", .title = "A class", .flags = job_flag_class});
  const int64_t top = file_job({.number = "T", .title = "Top", .subjobs = {branch, cls}});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "T");
  ASSERT_EQ(value(w, "@"), "Select:");
  msg_log_clear();
  // Answers are used in the order they are queued, so these two must follow the order of the
  // questions.
  session_answer("Y");  // Delete this record
  session_answer("Y");  // and the sub-jobs too
  key(w, key_delete);
  EXPECT_TRUE(shown("Delete this record")) << msg_log_text(0);
  EXPECT_TRUE(shown("This job has sub-jobs. Delete all sub-jobs too")) << msg_log_text(0);
  EXPECT_EQ(find("T"), 0);
  EXPECT_EQ(find("T-A"), 0);
  EXPECT_EQ(find("T-A-1"), 0);
  // The same address as before means the class was left alone, not deleted and filed anew.
  EXPECT_EQ(find("TK"), cls) << "classes stay";
  EXPECT_EQ(value(w, "@"), "Add:");
  (void)top;
  leave(w);
}

// The top job has no ticket itself, so the warning must come from looking into its sub-jobs. A
// name record's address is enough to fill the ticket list here.
TEST_F(JobFiling, ATicketOnASubJobAloneWarnsOfActivity) {
  const int64_t ticket = customer("TICKET", "stands for a ticket");
  const int64_t sub = file_job({.number = "U-1", .title = "Sub", .tickets = {ticket}});
  const int64_t top = file_job({.number = "U", .title = "Top", .subjobs = {sub}});
  {
    memory_module *s = job_read_locked(db_, sub);
    ASSERT_NE(s, nullptr);
    // The sub-job had to be filed first to be listed, so its link up to the top job can be set
    // only now. The high half is written as 0, so the address must fit in the low one.
    fld_put_dint(s, job_fld_master, 0, static_cast<uint32_t>(top), 0);
    ASSERT_NE(rcwrtd(db_, s), 0);
  }
  struct Case {
    const char *answers[3];
    bool top_left, sub_left;
  };
  // The order matters: the first two cases leave both jobs on file for the next one, and the last
  // removes U. There Y passes the activity warning, N keeps the sub-jobs and Y deletes the job
  // alone.
  const Case cases[] = {
      {{"N"}, true, true},             // not deleted
      {{"Y", "N", "N"}, true, true},   // neither the sub-jobs nor the job alone
      {{"Y", "N", "Y"}, false, true},  // the job alone
  };
  for (const Case &c : cases) {
    PWS *w = open();
    ASSERT_NE(w, nullptr);
    type(w, "NU", "U");
    ASSERT_EQ(value(w, "@"), "Select:");
    msg_log_clear();
    // Answers not given in a case are null pointers and are skipped.
    for (const char *a : c.answers)
      if (a) session_answer(a);
    key(w, key_delete);
    EXPECT_TRUE(shown("This job has activity and should not be deleted! Delete anyway"))
        << msg_log_text(0);
    EXPECT_EQ(find("U") != 0, c.top_left);
    EXPECT_EQ(find("U-1") != 0, c.sub_left);
    // leave queues an answer of its own, so the script is emptied first.
    msg_script_clear();
    leave(w);
  }
  // The sub-job left behind names no master that is gone.
  EXPECT_EQ(link_of(find("U-1"), job_fld_master), 0);
}

}  // namespace

namespace {

// Both directions of the link are set up first, as on a job filed from the screen. Clearing the
// line must then empty the top job's list and the sub-job's master as well.
TEST_F(JobFiling, ASubJobTakenOffTheLinesIsFreeAgain) {
  const int64_t sub = file_job({.number = "B", .title = "Sub"});
  const int64_t top = file_job({.number = "A", .title = "Top", .subjobs = {sub}});
  {
    memory_module *s = job_read_locked(db_, sub);
    ASSERT_NE(s, nullptr);
    fld_put_dint(s, job_fld_master, 0, static_cast<uint32_t>(top), 0);
    ASSERT_NE(rcwrtd(db_, s), 0);
  }
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "A");
  ASSERT_EQ(value(w, "SJ"), "B");
  // Empty text ended with Enter clears the line, and nothing reaches the file until the key after
  // it.
  type(w, "SJ", "");
  key(w, key_file);
  EXPECT_EQ(link_of(top, job_fld_subjobs, 1), 0) << msg_log_text(0);
  EXPECT_EQ(link_of(sub, job_fld_master), 0) << "another job may take it";
  leave(w);
}

}  // namespace
