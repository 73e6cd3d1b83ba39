// What the documents charged to a job add up to: the roll-up over a job and its sub-jobs, the
// ticket cost from hours and rate with the rate divisor, the journal's credit as cost, and the
// short sections with their billed state, the purchase orders in order and the caption.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "job_documents.h"
#include "job_session.h"

namespace {

using job_test::job_session_test;
using job_test::job_spec;

using job_docs::ticket_line;

// Builds jobs and their documents in a test database and checks the sums in two ways: straight
// from rollup_job with no screen, and through the prompts after a job number is typed. The helpers
// file one document each and record a failure when no link comes back. To count, a document must
// be linked from the job's record and have a line naming that job. Amounts are whole hundredths,
// so hours "1000" at rate "1000" mean 10.00 times 10.00. Separate tests at the end cover the
// caption and the estimate.
class JobActivity : public job_session_test {
 protected:
  int64_t ticket(const std::vector<ticket_line> &lines, uint16_t flags = 0) {
    const int64_t dma = job_docs::ticket(db_, lines, flags);
    EXPECT_NE(dma, 0);
    return dma;
  }
  int64_t journal(int64_t job, const char *amount, const char *number = "J1") {
    const int64_t dma = job_docs::journal(db_, job, amount, number);
    EXPECT_NE(dma, 0);
    return dma;
  }
  int64_t order(int64_t job, const char *number, uint16_t flags) {
    const int64_t dma = job_docs::order(db_, job, number, flags);
    EXPECT_NE(dma, 0);
    return dma;
  }
  void attach(int64_t job, int16_t field, const std::vector<int64_t> &docs) {
    // ASSERT_TRUE returns from this helper only, so a test goes on after a failed attach with the
    // failure recorded.
    ASSERT_TRUE(job_docs::attach(db_, job, field, docs));
  }
  static void put_link(memory_module *r, int16_t f, int16_t e, int64_t v) {
    fld_put_dint(r, f, e, low_word(v), high_word(v));
  }
  // Passes no PWS, so the roll-up is checked apart from the screen. The record read here belongs
  // to the test and is freed after the call.
  job_totals totals(int64_t job) {
    job_totals t;
    memory_module *r = job_read(db_, job);
    EXPECT_NE(r, nullptr);
    rollup_job(nullptr, db_, t, job, r);
    if (r) sb_free_module(r);
    return t;
  }
};

TEST_F(JobActivity, RollUpOverSubJobsAndDocuments) {
  const int64_t s1 = file_job({.number = "R-1", .title = "One"});
  const int64_t s2 = file_job({.number = "R-2", .title = "Two"});
  const int64_t top = file_job({.number = "R", .title = "Top", .subjobs = {s1, s2}});
  // Ten hours at 10.00 (hundredths each) cost 100.00 and bill 150.00.
  const int64_t t1 = ticket({{s1, "1000", "1000", nullptr, "15000", false}});
  const int64_t t2 = ticket({{s2, "1000", "1000", nullptr, "15000", true}});
  attach(s1, job_fld_tickets, {t1, t1});  // listed twice, counted once
  attach(s2, job_fld_tickets, {t2});
  const job_totals t = totals(top);
  // Each sub-job adds 10000 of cost and 15000 to bill, and the top job has no documents of its
  // own. Only the ticket of s2 is marked billed, hence 15000 below.
  EXPECT_EQ(t.cost, 20000);
  EXPECT_EQ(t.billable, 30000);
  EXPECT_EQ(t.billed, 15000);

  struct Case {
    const char *what;
    // Takes the job as an argument because the document's line must name a job that is filed only
    // inside the loop.
    std::function<int64_t(int64_t job)> make;
    int16_t field;
    int64_t cost;
  };
  const Case cases[] = {
      {"a journal credit is cost", [&](int64_t j) { return journal(j, "-8000"); }, job_fld_journal,
       8000},
      {"rate divisor 1",
       [&](int64_t j) {
         // The hours and rate are the same in the three divisor cases and only the ticket's flags
         // differ: 0 gives 10000, 2 gives 1000 and 4 gives 100.
         return ticket({{j, "1000", "1000", nullptr, "0", false}}, 0);
       },
       job_fld_tickets, 10000},
      {"rate divisor 10",
       [&](int64_t j) {
         return ticket({{j, "1000", "1000", nullptr, "0", false}}, 2);
       },
       job_fld_tickets, 1000},
      {"rate divisor 100",
       [&](int64_t j) {
         return ticket({{j, "1000", "1000", nullptr, "0", false}}, 4);
       },
       job_fld_tickets, 100},
      {"a stored cost wins",
       [&](int64_t j) {
         // Hours and rate with these flags would give 1000, so 777 shows that the stored cost is
         // used instead.
         return ticket({{j, "1000", "1000", "777", "0", false}}, 2);
       },
       job_fld_tickets, 777},
      {"a line of another job does not count",
       [&](int64_t) {
         // The ticket is attached to the new job but its line names s1, so the link alone adds
         // nothing.
         return ticket({{s1, "1000", "1000", nullptr, "0", false}});
       },
       job_fld_tickets, 0},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh job for each case keeps the costs of earlier cases out of the sum.
    const int64_t j = file_job({.number = "C" + std::to_string(++n), .title = c.what});
    attach(j, c.field, {c.make(j)});
    EXPECT_EQ(totals(j).cost, c.cost);
  }
}

TEST_F(JobActivity, SectionsShowBilledStateOrdersAndRollUp) {
  const int64_t s1 = file_job({.number = "S-1", .title = "One"});
  const int64_t top = file_job({.number = "S", .title = "Top", .subjobs = {s1}});
  // One ticket serves two jobs: its first two lines belong to the top job and the third to the
  // sub-job. Both jobs link to it, and each must count its own lines only.
  const int64_t t = ticket({{top, "200", "1000", nullptr, "3000", true},
                            {top, "100", "1000", nullptr, "1500", false},
                            {s1, "500", "1000", nullptr, "0", false}});
  attach(top, job_fld_tickets, {t});
  attach(s1, job_fld_tickets, {t});
  const int64_t other = file_job({.number = "S-X", .title = "Other"});
  const int64_t gj = journal(top, "-4500");
  const int64_t p1 = order(top, "P1", 0), p2 = order(top, "P2", 2), p3 = order(top, "P3", 0),
                p4 = order(other, "P4", 0);
  {
    // The links are written straight into the record, before the screen opens, so the job is shown
    // with them from the start. P4 is linked here although its line names another job.
    memory_module *j = job_read_locked(db_, top);
    ASSERT_NE(j, nullptr);
    put_link(j, job_fld_journal, 1, gj);
    const int64_t orders[] = {p1, p2, p3, p4};
    for (int16_t i = 0; i < 4; ++i)
      put_link(j, job_fld_orders, static_cast<int16_t>(i + 1), orders[i]);
    ASSERT_NE(rcwrtd(db_, j), 0);
  }
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "S");
  ASSERT_EQ(value(w, "@"), "Select:") << msg_log_text(0);
  EXPECT_EQ(value(w, "NU"), "S");
  // No employee is linked, so the text ends at the dash.
  EXPECT_EQ(value(w, "TT"), "12/29/26-");
  // The hours are 200 + 100; the sub-job's 500 on the same ticket stay out. The cost follows as
  // 20.00 + 10.00, and one billed line out of two makes the state "Part".
  EXPECT_EQ(value(w, "TTH"), "300");
  EXPECT_EQ(value(w, "TTC"), "3000");
  EXPECT_EQ(value(w, "TTA"), "4500");
  EXPECT_EQ(value(w, "TTB"), "Part");
  EXPECT_EQ(link(w, "TT"), t);
  EXPECT_EQ(value(w, "GJ"), "J1-Inventory allocation");
  EXPECT_EQ(value(w, "GJC"), "4500");
  // The open orders P1 and P3 come before the closed P2. P4 belongs to the other job, so the
  // fourth row is empty.
  const char *expected_orders[] = {"P1-", "P3-", "P2-", ""};
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(value(w, "PO", i + 1), expected_orders[i]) << i;
  EXPECT_EQ(value(w, "POR", 1), "{{c=black,bx14,12}}");
  EXPECT_EQ(value(w, "POR", 3), "{{c=black,bx14,12}}{{h-13,v5,b=checkmark,w.14,d.06}}");
  // Cost 30.00 on the job itself, 45.00 from the journal, 50.00 on the sub-job.
  EXPECT_EQ(value(w, "AS"), "12500");
  // The ticket lines bill 3000 + 1500, and just the first of them is marked billed, which gives
  // the 3000 below. The journal and the sub-job's line add nothing to either.
  EXPECT_EQ(value(w, "AC"), "4500");
  EXPECT_EQ(value(w, "AP"), "3000");
  // Another job's number shows that job.
  type(w, "NU", "S-1");
  EXPECT_EQ(value(w, "TI"), "One");
  // The same ticket now shows the sub-job's side: 5.00 hours at 10.00 are 50.00.
  EXPECT_EQ(value(w, "AS"), "5000");
  EXPECT_EQ(value(w, "TT"), "12/29/26-");
  // Refiled with F11: shown again with the change, and the order of another job that the
  // sections leave out stays linked.
  type(w, "NU", "S");
  type(w, "TI", "Top changed");
  EXPECT_EQ(value(w, "@"), "Change:");
  EXPECT_EQ(value(w, "TI"), "Top changed") << "the reload keeps the typed value";
  key(w, 321);
  EXPECT_EQ(value(w, "TI"), "Top changed") << msg_log_text(0);
  EXPECT_EQ(value(w, "AS"), "12500");
  memory_module *r = read(top);
  ASSERT_NE(r, nullptr);
  // All four links survive the filing, P4 included, although the screen listed three orders.
  EXPECT_EQ(job_list_count(r, job_fld_orders), 4);
  EXPECT_EQ(job_list_count(r, job_fld_tickets), 1);
  sb_free_module(r);
  leave(w);
}

TEST(JobCaption, CutAfterFortyCharacters) {
  EXPECT_EQ(job_caption("7", "Short"), "Job (7 - Short)");
  const std::string c = job_caption("1001", "A description much longer than the caption holds");
  // Forty characters are kept and the closing bracket comes on top of them.
  EXPECT_EQ(c.size(), 41u);
  EXPECT_EQ(c, "Job (1001 - A description much longer th)");
}

}  // namespace

namespace {

class JobEstimate : public job_test::job_session_test {};

TEST_F(JobEstimate, ExtensionsAndTotalsByKind) {
  memory_module *it = rcalc(db_, dadfil(db_, get_item_table));
  ASSERT_NE(it, nullptr);
  fld_put(it, 1, 0, "LABOR");
  fld_put_dint(it, -2, 2, 0x100, 0);
  const int64_t labor_item = rcwrt(db_, it);
  sb_free_module(it);
  const int64_t j = file_job({.number = "E", .title = "Estimated"});
  {
    memory_module *r = job_read_locked(db_, j);
    ASSERT_NE(r, nullptr);
    fld_put(r, 18, 0,
            "\xFF"
            "20000");  // quantities: none, then 2.0000
    fld_put(r, 21, 0,
            "1250\xFF"
            "1000");  // unit prices 12.50 and 10.00
    fld_put_dint(r, job_fld_items, 2, low_word(labor_item), high_word(labor_item));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", "E");
  EXPECT_EQ(value(w, "XP"), "1250") << "no quantity counts as one";
  // A price of 10.00 times a quantity of 2.0000 is 20.00.
  EXPECT_EQ(value(w, "XP", 2), "2000");
  EXPECT_EQ(value(w, "OTH"), "1250") << "no item is other";
  EXPECT_EQ(value(w, "LAB"), "2000");
  EXPECT_EQ(value(w, "PAR"), "0");
  // The estimate is the sum of the kinds: 1250 other, 2000 labor and 0 for PAR.
  EXPECT_EQ(value(w, "EST"), "3250");
  leave(w);
}

}  // namespace
