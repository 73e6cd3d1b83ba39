// A sales order's account made a job at "NU" (a dot and the order's number): the tickets,
// purchase-invoice lines and purchase-order lines charged to the order's center move to the new
// job, and each moved ticket's work in progress is posted again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "job_documents.h"
#include "job_session.h"
#include "programs/common/order_record.h"
#include "programs/common/ticket_record.h"

namespace {

using job_test::job_session_test;

// Splits a record address into the two halves that fld_put_dint takes.
void put_link(memory_module *r, int16_t f, int16_t e, int64_t v) {
  fld_put_dint(r, f, e, low_word(v), high_word(v));
}
// A field's text may run on past a 0xFF byte, and what counts is the part before it. Without such
// a byte find gives npos and the whole text is kept. A null record gives "".
std::string text_of(memory_module *r, int16_t f, int16_t e) {
  std::string s = r ? fld_text(r, f, e) : "";
  return s.substr(0, s.find('\xFF'));
}

// Sets up an order S100 whose center is charged by tickets and purchases, with a second center
// beside it to show what must not move.
class OrderJob : public job_session_test {
 protected:
  void SetUp() override {
    job_session_test::SetUp();
    // The base fixture's ASSERTs return from its own SetUp only, and db_ can't be used if that
    // failed.
    if (HasFatalFailure()) return;
    // The tables must be defined before any record is filed in them, since dadfil finds a file by
    // its table's name.
    ASSERT_EQ(tt_define_tables(db_), up_ok);
    ASSERT_EQ(ord_define_table(db_), up_ok);
    ASSERT_EQ(up_define_table(db_, "GJ", "1/4008/30 -2/2/2", nullptr), up_ok);
    ASSERT_EQ(up_define_table(db_, "PI", "10/4008/20", nullptr), up_ok);
    ASSERT_EQ(up_define_table(db_, "PO", "1/4008/20", nullptr), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "SITE KEY", "KORRIDGE"), up_ok);
    wip_ = job_docs::account(db_, "1300", "Work in progress");
    labor_ = job_docs::account(db_, "5100", "Labor");
    overhead_ = job_docs::account(db_, "5900", "Overhead");
    center_ = job_docs::account(db_, "77", "Kitchen center", get_acct_center);
    other_ = job_docs::account(db_, "78", "Bath center", get_acct_center);
    // The settings name accounts by number, so these must match the accounts filed above. Labor
    // has no setting here because each ticket line carries its own labor account.
    ASSERT_EQ(up_store_set(nullptr, "WIP LABOR G/L", "1300"), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "OVERHEAD G/L", "5900"), up_ok);
    ann_ = job_docs::name(db_, "ANN", "Ann Baker");
    owner_ = customer("OWEN", "Owen Hall");
    memory_module *o = rcalc(db_, dadfil(db_, ord_table_name));
    ASSERT_NE(o, nullptr);
    fld_put(o, ord_fld_number, 0, "S100");
    put_link(o, ord_link_customer, 0, owner_);
    fld_put(o, ord_fld_description, 1, "Kitchen remodel");
    fld_put_dint(o, -2, 2, str_date_from_ymd(2026, 12, 1), 0);
    // Field 3, element 2 holds the order's center, by which the conversion finds the tickets and
    // purchases to move.
    put_link(o, 3, 2, center_);
    ASSERT_NE(rcwrt(db_, o), 0);
    sb_free_module(o);
  }

  // Digits with two decimals understood: hours "800" at rate "2500" are 8.00 at 25.00, or 200.00.
  // A job of 0 leaves the line without one.
  struct line {
    const char *hours, *rate, *cost;
    int64_t center, job;
  };
  // A ticket of Ann's on 12/29/2026 with its lines charged to centers.
  int64_t ticket(const std::vector<line> &lines) {
    memory_module *t = rcalc(db_, tt_ticket_file(db_));
    fld_put(t, ticket_fld_date, 0, "122926");
    fld_put_dint(t, -2, 2, str_date_from_ymd(2026, 12, 29), 0);
    put_link(t, ticket_fld_employee, 0, ann_);
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto n = static_cast<int16_t>(i + 1);
      fld_put(t, ticket_fld_hours, n, lines[i].hours);
      fld_put(t, ticket_fld_rate, n, lines[i].rate);
      fld_put(t, ticket_fld_cost, n, lines[i].cost);
      put_link(t, 2, static_cast<int16_t>(2 * n - 1), labor_);
      put_link(t, 2, static_cast<int16_t>(2 * n), lines[i].center);
      put_link(t, ticket_fld_job, n, lines[i].job);
    }
    const int64_t dma = rcwrt(db_, t);
    sb_free_module(t);
    return dma;
  }

  // Follows the links from the ticket to its entry and on to the entry's transaction, and returns
  // that transaction's lines. A ticket not yet posted has no entry and gives an empty list, with
  // number left as it was. There is room for 20 lines, cut down to the count that was read.
  std::vector<trn_line> entry_lines(int64_t ticket_dma, std::string *number = nullptr) {
    memory_module *t = rcred(db_, low_word(ticket_dma), high_word(ticket_dma));
    const int64_t entry = fld_dint(t, 10, 0);
    sb_free_module(t);
    memory_module *e = entry ? rcred(db_, low_word(entry), high_word(entry)) : nullptr;
    if (!e) return {};
    if (number) *number = text_of(e, 1, 0);
    const int64_t tj = fld_dint(e, 1, 1);
    sb_free_module(e);
    trn_entry head{};
    std::vector<trn_line> lines(20);
    if (trn_read(db_, tj, &head, lines.data(), 20) != 0) return {};
    lines.resize(static_cast<size_t>(head.line_count));
    return lines;
  }

  int64_t wip_ = 0, labor_ = 0, overhead_ = 0, center_ = 0, other_ = 0, ann_ = 0, owner_ = 0;
};

// Every document starts on the old job or on none, so a changed job link can come only from the
// conversion. The ticket called elsewhere has the same old job but the other center, which shows
// that the center decides.
TEST_F(OrderJob, TicketsPurchasesAndOrdersMoveAndWorkInProgressIsPostedAgain) {
  const int64_t old_job = file_job({.number = "OLD", .title = "Before"});
  const int64_t one = ticket({{"800", "2500", "23000", center_, old_job}});
  // Two lines on one ticket, the second without a job, must move together and be posted in a
  // single entry.
  const int64_t twice =
      ticket({{"200", "2500", "6000", center_, old_job}, {"100", "2500", "2500", center_, 0}});
  const int64_t elsewhere = ticket({{"100", "2500", "2500", other_, old_job}});
  // A purchase invoice of two transaction lines, only the first on the center.
  memory_module *tj = rcalc(db_, dadfil(db_, get_journal_table));
  for (int16_t n = 1; n <= 2; ++n) {
    put_link(tj, 3, n, wip_);
    put_link(tj, 4, n, n == 1 ? center_ : other_);
    put_link(tj, tj_fld_job, n, old_job);
  }
  const int64_t tj_dma = rcwrt(db_, tj);
  sb_free_module(tj);
  memory_module *pi = rcalc(db_, dadfil(db_, "PI"));
  fld_put(pi, 10, 0, "V-1");
  put_link(pi, doc_fld_tj, 1, tj_dma);
  const int64_t pi_dma = rcwrt(db_, pi);
  sb_free_module(pi);
  memory_module *po = rcalc(db_, dadfil(db_, "PO"));
  fld_put(po, 1, 0, "P-1");
  put_link(po, 3, 2, center_);
  put_link(po, 3, 4, other_);
  const int64_t po_dma = rcwrt(db_, po);
  sb_free_module(po);

  PWS *w = open();
  ASSERT_NE(w, nullptr);
  type(w, "NU", ".S100");
  const int64_t job = find("S100");
  ASSERT_NE(job, 0) << msg_log_text(msg_log_count() - 1);
  EXPECT_EQ(value(w, "NU"), "S100");
  EXPECT_EQ(value(w, "TI"), "Kitchen remodel");
  EXPECT_EQ(link(w, "OW"), owner_);
  memory_module *j = read(job);
  ASSERT_NE(j, nullptr);
  // Each ticket is listed once, even the one with two matching lines, and the ticket on the other
  // center is missing.
  EXPECT_EQ(job_documents(j, job_fld_tickets), (std::vector<int64_t>{one, twice}));
  EXPECT_EQ(job_documents(j, job_fld_purchases), (std::vector<int64_t>{pi_dma}));
  EXPECT_EQ(job_documents(j, job_fld_orders), (std::vector<int64_t>{po_dma}));
  sb_free_module(j);

  struct Case {
    int64_t ticket;
    std::vector<std::pair<int64_t, int64_t>> lines;  // amount, account
  };
  // Each ticket line posts three lines that add up to zero: its cost to work in progress, hours
  // times rate out of labor, and the rest out of overhead. For the first, 8.00 x 25.00 = 200.00
  // and 230.00 - 200.00 = 30.00. When cost equals labor, as in 1.00 x 25.00 = 25.00, the overhead
  // line is still there with 0.
  const Case cases[] = {
      {one, {{23000, wip_}, {-20000, labor_}, {-3000, overhead_}}},
      {twice,
       {{6000, wip_},
        {-5000, labor_},
        {-1000, overhead_},
        {2500, wip_},
        {-2500, labor_},
        {0, overhead_}}},
  };
  for (const Case &c : cases) {
    std::string number;
    const std::vector<trn_line> lines = entry_lines(c.ticket, &number);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].amount, c.lines[i].first) << i;
      EXPECT_EQ(lines[i].account, c.lines[i].second) << i;
    }
    EXPECT_EQ(lines[0].center[0], center_);
    memory_module *t = rcred(db_, low_word(c.ticket), high_word(c.ticket));
    // Three posted lines to a ticket line: 6 / 3 = 2 lines to look at.
    for (int16_t n = 1; n <= static_cast<int16_t>(c.lines.size() / 3); ++n)
      EXPECT_EQ(fld_dint(t, ticket_fld_job, n), job);
    const int64_t entry = fld_dint(t, 10, 0);
    sb_free_module(t);
    memory_module *e = rcred(db_, low_word(entry), high_word(entry));
    EXPECT_EQ(text_of(e, 2, 1), "From timeticket dated:12/29/2026");
    EXPECT_EQ(text_of(e, 6, 3), "3");
    sb_free_module(e);
  }
  // The ticket charging another center keeps its job; the invoice's other line too.
  memory_module *t = rcred(db_, low_word(elsewhere), high_word(elsewhere));
  EXPECT_EQ(fld_dint(t, ticket_fld_job, 1), old_job);
  // No entry either: a ticket that did not move is not posted.
  EXPECT_EQ(fld_dint(t, 10, 0), 0);
  sb_free_module(t);
  memory_module *tj2 = rcred(db_, low_word(tj_dma), high_word(tj_dma));
  EXPECT_EQ(fld_dint(tj2, tj_fld_job, 1), job);
  EXPECT_EQ(fld_dint(tj2, tj_fld_job, 2), old_job);
  sb_free_module(tj2);
  memory_module *po2 = rcred(db_, low_word(po_dma), high_word(po_dma));
  EXPECT_EQ(fld_dint(po2, order_fld_job, 1), job);
  EXPECT_EQ(fld_dint(po2, order_fld_job, 2), 0);
  sb_free_module(po2);
  int64_t balance = 0;
  ASSERT_EQ(trn_balance(db_, wip_, &balance), 0);
  // The three moved lines make 31500. The 2500 of the ticket on the other center is not among
  // them.
  EXPECT_EQ(balance, 23000 + 6000 + 2500);

  // A second run finds the job: nothing is converted or posted again.
  std::string before;
  entry_lines(one, &before);
  // Another number is typed first, so the order's number is entered afresh and not over the job
  // already shown.
  type(w, "NU", "X");
  type(w, "NU", ".S100");
  EXPECT_EQ(value(w, "NU"), "S100");
  std::string after;
  entry_lines(one, &after);
  // The same entry number and an unchanged balance together show that nothing was posted twice; a
  // second posting would have raised the balance.
  EXPECT_EQ(after, before);
  ASSERT_EQ(trn_balance(db_, wip_, &balance), 0);
  EXPECT_EQ(balance, 23000 + 6000 + 2500);
  leave(w);
}

// An unknown order must give a message and leave no empty job behind under its number.
TEST_F(OrderJob, NoOrderNoJob) {
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  msg_log_clear();
  type(w, "NU", ".S999");
  EXPECT_TRUE(shown("Can't find the job"));
  EXPECT_EQ(find("S999"), 0);
  leave(w);
}

// Posts a ticket once by hand under the number W-5, then lets the conversion post it again. The
// number has to survive, and the amounts must count once.
TEST_F(OrderJob, ARepostedTicketReplacesItsOldEntry) {
  const int64_t t = ticket({{"800", "2500", "23000", center_, 0}});
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  {
    // The first posting, as a filed ticket got it.
    memory_module *locked = rcredl(db_, low_word(t), high_word(t));
    ASSERT_NE(locked, nullptr);
    put_link(locked, ticket_fld_job, 1, file_job({.number = "K1"}));
    ASSERT_NE(rcwrtd(db_, locked), 0);
  }
  // Read again so that the posting works on the ticket with its job already filed. It is written
  // back before entry_lines reads the ticket from the file.
  memory_module *again = rcredl(db_, low_word(t), high_word(t));
  ASSERT_TRUE(post_ticket_wip("W-5", w, db_, t, again));
  ASSERT_NE(rcwrtd(db_, again), 0);
  std::string number;
  ASSERT_EQ(entry_lines(t, &number).size(), 3u);
  EXPECT_EQ(number, "W-5");
  // The conversion deletes that entry and posts the ticket again under its number.
  type(w, "NU", ".S100");
  std::string renumbered;
  EXPECT_EQ(entry_lines(t, &renumbered).size(), 3u);
  EXPECT_EQ(renumbered, "W-5");
  int64_t balance = 0;
  ASSERT_EQ(trn_balance(db_, wip_, &balance), 0);
  // 23000 and not 46000: the first entry's amount left the balance when the entry was replaced.
  EXPECT_EQ(balance, 23000);
  leave(w);
}

}  // namespace
