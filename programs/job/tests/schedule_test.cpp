// The schedule pop-ups of the job screen: the employees of a schedule line kept through their
// pop-up (50 at most), a description of several lines joined into one line of the job, and the
// double click on a listed purchase invoice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "job_documents.h"
#include "job_session.h"
#include "platform/ui/keys.h"
#include "purchase_records.h"

namespace {

using job_test::job_session_test;

// The purchase-invoice test at the end passes 342, 23 and 459 as plain numbers, so a change to
// these codes has to be made there as well.
constexpr uint16_t key_click = 380, key_double_click = 342, key_file = 320;
constexpr uint16_t key_next_page = 459, ev_next_page = 23;

// A pop-up has a PWS of its own beside the job screen's. The tests type into the one popup returns
// and look at the job's line again only after close_popup.
class JobSchedule : public job_session_test {
 protected:
  // The job's second page: the estimate and the schedule.
  void schedule_page(PWS *w) {
    // ASSERT macros return from this helper only. The calling test goes on after a failure here,
    // though it is still reported as failed.
    ASSERT_EQ(session_step(s_, w, ev_next_page, key_next_page, nullptr), session_ok);
    ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
    ASSERT_EQ(w->cur_page, 2) << msg_log_text(0);
  }
  // The pop-up a click (or a double click) on the line of a schedule prompt opens.
  PWS *popup(PWS *w, const char *label, uint16_t line, uint16_t code) {
    go(w, label, line);
    // A fatal failure inside go ends go and not this method. Without this check the click would be
    // sent from whatever line the cursor was left on.
    if (HasFatalFailure()) return nullptr;
    // EXPECT and not ASSERT, because ASSERT needs a void function and this one returns a pointer.
    // The callers check that pointer with ASSERT_NE.
    EXPECT_EQ(session_key(s_, w, code), session_ok);
    PWS *p = nullptr;
    // p stays null when no pop-up comes, and that is what the caller gets.
    EXPECT_EQ(session_follow(s_, w, session_wait_ms, &p), session_ok) << msg_log_text(0);
    return p;
  }
  void close_popup(PWS *w, PWS *p) {
    // The order matters: Esc goes to the pop-up, the pop-up is waited for until it has ended, and
    // then the job screen is waited for. The tests read the job's line straight afterwards.
    ASSERT_EQ(session_keys(s_, p, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, p, session_wait_ms), session_ended);
    ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
  }
};

TEST_F(JobSchedule, FiftyEmployeesAreKeptAndAFiftyFirstHasNoLine) {
  const int64_t job = file_job({.number = "S1", .title = "Roof"});
  std::vector<int64_t> staff;
  for (int i = 1; i <= 50; ++i) {
    const std::string id = "E" + std::to_string(i);
    staff.push_back(job_docs::name(db_, id.c_str(), ("Worker " + std::to_string(i)).c_str()));
  }
  {
    memory_module *j = job_read_locked(db_, job);
    ASSERT_NE(j, nullptr);
    fld_put(j, 24, 1, "12/29/2026");
    // Elements of a field count from 1 and staff from 0, so staff[0] goes to element 1 and
    // staff[49] to element 50. Each id is stored as its low and high word.
    for (int i = 0; i < 50; ++i)
      fld_put_dint(j, job_fld_sched_emp, static_cast<int16_t>(i + 1), low_word(staff[i]),
                   high_word(staff[i]));
    ASSERT_NE(rcwrtd(db_, j), 0);
  }
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "S1");
  schedule_page(w);
  // The line has room for the first employee only; the other 49 show up as " + more...".
  EXPECT_EQ(value(w, "SEM", 1), "E1, Worker 1 + more...");
  PWS *p = popup(w, "SEM", 1, key_click);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(value(p, "EM", 1), "E1");
  // The last line is checked because a list cut short on loading would still have the first one
  // right.
  EXPECT_EQ(value(p, "EMN", 50), "Worker 50");
  const prompt_rec *em = pws_prompt_of(p, session_prompt(s_, p, "EM"));
  ASSERT_NE(em, nullptr);
  EXPECT_EQ(em->max_lines, 50) << "no 51st line to type on";
  close_popup(w, p);
  key(w, key_file);
  // Read back from the file after the job is filed, so this checks what was stored and not what
  // the screen still holds.
  memory_module *j = read(job);
  ASSERT_NE(j, nullptr);
  // Opening and leaving the pop-up must neither drop nor reorder an employee: each id is expected
  // in the element it was written to.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(fld_dint(j, job_fld_sched_emp, static_cast<int16_t>(i + 1)), staff[i]) << i;
  EXPECT_EQ(fld_dint(j, job_fld_sched_emp, 51), 0);
  sb_free_module(j);
}

TEST_F(JobSchedule, AnEmployeeTypedInThePopupShowsOnTheLine) {
  const int64_t job = file_job({.number = "S2", .title = "Deck"});
  const int64_t ann = job_docs::name(db_, "ANN", "Ann Baker");
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "S2");
  schedule_page(w);
  type(w, "SDT", "12/30/2026", 1);
  PWS *p = popup(w, "SEM", 1, key_click);
  ASSERT_NE(p, nullptr);
  type(p, "EM", "ANN", 1);
  EXPECT_EQ(value(p, "EMN", 1), "Ann Baker") << msg_log_text(0);
  close_popup(w, p);
  // A single employee is shown without " + more...", unlike the list of fifty.
  EXPECT_EQ(value(w, "SEM", 1), "ANN, Ann Baker");
  key(w, key_file);
  memory_module *j = read(job);
  ASSERT_NE(j, nullptr);
  // The job stores the id of the name record, not the typed "ANN".
  EXPECT_EQ(fld_dint(j, job_fld_sched_emp, 1), ann) << msg_log_text(0);
  sb_free_module(j);
}

TEST_F(JobSchedule, EquipmentIsLookedUpByItemNumberAndAnUnknownItemClearsItsLine) {
  const int64_t job = file_job({.number = "S4", .title = "Barn"});
  const int64_t lift = job_docs::item(db_, "LIFT", "Scissor lift");
  const int64_t saw = job_docs::item(db_, "SAW", "Table saw");
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "S4");
  schedule_page(w);
  type(w, "SDT", "12/30/2026", 1);
  PWS *p = popup(w, "SEQ", 1, key_click);
  ASSERT_NE(p, nullptr);
  type(p, "EQ", "LIFT", 1);
  EXPECT_EQ(value(p, "EQN", 1), "Scissor lift") << msg_log_text(0);
  // An item not on file: the lookup offers to add it, and no clears the line.
  session_answer("N");
  // The answer had to be set beforehand, because the question comes up while this line is being
  // typed.
  type(p, "EQ", "NOSUCH", 2);
  EXPECT_EQ(value(p, "EQ", 2), "");
  EXPECT_EQ(value(p, "EQN", 2), "");
  type(p, "EQ", "SAW", 2);
  EXPECT_EQ(value(p, "EQN", 2), "Table saw");
  close_popup(w, p);
  // LIFT comes first and SAW is the one item behind " + more...".
  EXPECT_EQ(value(w, "SEQ", 1), "LIFT, Scissor lift + more...");
  key(w, key_file);
  memory_module *j = read(job);
  ASSERT_NE(j, nullptr);
  // LIFT and SAW are expected in elements 1 and 2 and nothing in 3, so the refused NOSUCH has left
  // neither an id nor a gap.
  EXPECT_EQ(fld_dint(j, job_fld_sched_equip, 1), lift) << msg_log_text(0);
  EXPECT_EQ(fld_dint(j, job_fld_sched_equip, 2), saw);
  EXPECT_EQ(fld_dint(j, job_fld_sched_equip, 3), 0);
  sb_free_module(j);
}

TEST_F(JobSchedule, ADescriptionOfThreeLinesBecomesOneLineWithTwoMarks) {
  const int64_t job = file_job({.number = "S3", .title = "Shed"});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "S3");
  schedule_page(w);
  type(w, "SDS", "Pour", 1);
  // The description opens on a double click, where the employee and equipment lists open on a
  // click. What was typed on the job's line turns up as the pop-up's first line.
  PWS *p = popup(w, "SDS", 1, key_double_click);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(value(p, "DS", 1), "Pour");
  type(p, "DS", "Frame", 2);
  type(p, "DS", "Roof", 3);
  close_popup(w, p);
  // The literal is split because a hex escape takes every hex digit that follows: "\xFEFrame"
  // would read the F of Frame as part of the number.
  EXPECT_EQ(value(w, "SDS", 1),
            "Pour\xFE"
            "Frame\xFE"
            "Roof");
  key(w, key_file);
  memory_module *j = read(job);
  ASSERT_NE(j, nullptr);
  // 15 is the length of the joined text: 4 + 1 + 5 + 1 + 4. Anything stored behind it is not
  // compared.
  EXPECT_EQ(std::string(fld_text(j, 25, 1)).substr(0, 15),
            "Pour\xFE"
            "Frame\xFE"
            "Roof");
  sb_free_module(j);
}

}  // namespace

namespace {

using job_test::job_session_test;

class JobDoubleClick : public job_session_test {};

TEST_F(JobDoubleClick, APurchaseInvoiceLineOpensThatInvoice) {
  // The clerk may open purchase invoices.
  ASSERT_EQ(up_store_set_access(job_test::clerk, 0xFFFF), up_ok);
  ASSERT_EQ(up_store_set_right(job_test::clerk, 2, 20, 0xFFFF), up_ok);
  const int64_t vendor = job_docs::name(db_, "VEND", "Lumber Yard");
  const int64_t job = file_job({.number = "D1", .title = "Porch"});
  // The invoices filed in the purchase-invoice file, whose screen the double click opens.
  ASSERT_EQ(pi_define_table(db_), up_ok);
  // Two invoices are filed so that the line matters: a double click that always took the first one
  // would show PI-7 instead of PI-8.
  const int64_t other =
      job_docs::purchase(db_, job, "2000", "PI-7", vendor, "Nails", "2500", pi_table_name);
  const int64_t invoice =
      job_docs::purchase(db_, job, "5000", "PI-8", vendor, "Boards", "6000", pi_table_name);
  ASSERT_TRUE(job_docs::attach(db_, job, job_fld_purchases, {other, invoice}));
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "D1");
  // Two page steps lead from page 1 to page 3. Each is waited for before the next is sent.
  for (int page = 2; page <= 3; ++page) {
    ASSERT_EQ(session_step(s_, w, 23, 459, nullptr), session_ok);
    ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
  }
  ASSERT_EQ(w->cur_page, 3);
  go(w, "PI", 2);
  ASSERT_EQ(link(w, "PI", 2), invoice);
  ASSERT_EQ(session_key(s_, w, 342), session_ok);
  // The purchase-invoice screen opens on the line's invoice, and the job's page is back when
  // it is left.
  PWS *pi = nullptr;
  ASSERT_EQ(session_follow(s_, w, session_wait_ms, &pi), session_ok) << msg_log_text(0);
  ASSERT_NE(pi, nullptr);
  EXPECT_STREQ(pi->screen_name, "PI");
  EXPECT_EQ(value(pi, "PI", 1), "PI-8");
  EXPECT_EQ(value(pi, "DS", 1), "Boards");
  ASSERT_EQ(session_keys(s_, pi, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, pi, session_wait_ms), session_ended);
  ASSERT_NE(session_wait(s_, w, session_wait_ms), session_timeout);
  // The job has to come back on the page it was left from, not on its first page.
  EXPECT_EQ(w->cur_page, 3);
}

}  // namespace
