// Finding filed invoices on the invoice screen: next and previous over the invoice-number
// index, the group list, criteria made by setkey (line criteria hold for every line), view,
// clear and the walk that si_mmd hands to callers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "invoice_record.h"
#include "rt/database.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;
using strings = std::vector<std::string>;

// Amounts are whole hundredths: 1000 is 10.00. file_fixture multiplies them by 100 for the unit
// price, which has four decimals.
struct fixture_line {
  const char *description;
  int64_t amount;  // hundredths
};
// The flags come last and default to false, so a plain invoice leaves them out; 1006 has to spell
// out credit as false to reach voided.
struct fixture_invoice {
  const char *number;
  const char *customer;
  std::vector<fixture_line> lines;
  bool credit = false, voided = false;
};
// Invoices of two customers: 1003 is a credit memo, 1006 voided.
const fixture_invoice fixture[] = {
    {"1001", "SRCHA", {{"Roses", 1000}}},
    {"1002", "SRCHB", {{"Tulips", 500}, {"Roses", 3000}}},
    {"1003", "SRCHA", {{"Roses", 2000}}, true},
    {"1004", "SRCHA", {{"Roses", 2500}, {"Roses red", 4000}}},
    {"1005", "SRCHB", {{"Lilies", 200}}},
    {"1006", "SRCHA", {{"Roses", 5000}}, false, true},
};

// The invoices are filed once for the suite and the tests only read them, while the screen is
// opened anew for each test. A test that filed or changed an invoice would alter the lists the
// other tests expect.
class InvoiceSearch : public billing_session_test {
 protected:
  static void SetUpTestSuite() {
    make_suite_company("billing_search_");
    filed_ = false;
  }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    // Filing needs the session that the base SetUp starts, so it waits for the first test instead
    // of running in SetUpTestSuite.
    if (!filed_) file_fixture();
    w_ = s_.open();
    ASSERT_NE(w_, nullptr);
  }

  void file_fixture() {
    const int16_t db = static_cast<int16_t>(globals_block()->current_db);
    ASSERT_EQ(si_define_invoice_table(db), up_ok);
    auto account = [&](const char *n) {
      RelGL g{};
      g.gl_account = file_test_account(db, {n, "Search test"});
      return g;
    };
    const RelGL sales = account("4998"), receivable = account("1198"), cash = account("1098");
    const int64_t a = file_test_name(db, {"SRCHA", "Aster Farms", tn_customer});
    const int64_t b = file_test_name(db, {"SRCHB", "Birch Nursery", tn_customer});
    // The name filer's write of the linked customer record says it was not locked.
    for (const std::string &m : take_messages())
      EXPECT_EQ(m, "Record is not locked") << "filing the names";
    // The invoices get consecutive days from December 1, 2026, in table order, so 1004, the fourth
    // row, is dated 12/04/26. The dates expected in the group list depend on that order.
    int16_t day = 1;
    for (const fixture_invoice &f : fixture) {
      test_invoice inv;
      inv.number = f.number;
      inv.customer = std::string(f.customer) == "SRCHA" ? a : b;
      inv.date = str_date_from_ymd(2026, 12, day++);
      for (const fixture_line &l : f.lines) {
        test_invoice_line line;
        line.description = l.description;
        // Each line is one unit, so price and amount are the same money at two scales: 10.00 is
        // 100000 as price and 1000 as amount.
        line.price = l.amount * 100;
        line.amount = l.amount;
        line.sales = sales;
        line.taxable = "N";
        inv.lines.push_back(line);
      }
      inv.receivable = receivable;
      inv.cash_account = cash;
      inv.credit = f.credit;
      inv.voided = f.voided;
      ASSERT_NE(file_test_invoice(db, inv).invoice, 0) << f.number << ": " << msg_log_text(0);
    }
    // Set after the last invoice; an ASSERT that fails earlier returns from this function with the
    // flag still false.
    filed_ = true;
  }

  std::string number() { return s_.value(w_, "SI"); }
  // Runs a handler; the message it left (the end of the file), "" when none.
  std::string step(const char *handler, const char *answer = "N") {
    // Emptied first, so that a message left by an earlier step can't be taken for this one's.
    msg_log_clear();
    EXPECT_EQ(s_.call(w_, handler, nullptr, nullptr, answer), drive_ok) << handler;
    const strings m = take_messages();
    return m.empty() ? "" : m.back();
  }
  // The invoices repeated steps reach until the end of the file.
  strings walk(const char *handler) {
    // The step that reports the end adds no number. Ten steps are more than the six invoices need,
    // so a handler that never reports the end gives a list that is too long and fails the
    // comparison instead of looping forever.
    strings seen;
    for (int i = 0; i < 10; ++i) {
      if (step(handler).find("no more matches") != std::string::npos) break;
      seen.push_back(number());
    }
    return seen;
  }
  // The key text typed into line 1 of a prompt made a criterion by setkey.
  void criterion(const char *label, const char *key) {
    s_.put(w_, label, key);
    {
      // The cursor is set while the screen is held, and the inner block ends the hold before
      // setkey is called. setkey takes the prompt under the cursor, so both fields must be set
      // first.
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      w_->cur_prompt = s_.prompt(w_, label);
      w_->cur_line = 1;
    }
    ASSERT_EQ(s_.call(w_, "setkey"), drive_ok);
  }
  // Runs f as a handler of the screen runs: on its handler lock, with its work space.
  template <class F>
  void as_handler(F f) {
    scr_drive_hold hold(w_, "N");
    ASSERT_TRUE(hold.held());
    // The caller's work space is remembered before the screen's is put in its place and is put
    // back before the handler lock is given up. f therefore runs with both the lock and the
    // screen's work space, as si_mmd expects of its caller.
    PWS *home = pws_preamble();
    ASSERT_EQ(scr_handler_lock(w_, 5000), 1);
    PutPWS(w_);
    f();
    PutPWS(home);
    scr_handler_unlock(w_);
  }
  std::string cell(int row, int column) {
    // One byte less than the buffer is offered, so the zeroed last byte ends the text. Leading
    // blanks are cut, so a padded "   10.00" compares equal to "10.00"; a blank cell gives "".
    char t[100] = {};
    db_pick_cell(&w_->pick_list, row, column, t, sizeof t - 1);
    std::string s = t;
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
  }

  // Static because gtest builds a new fixture object for each test, while the filed invoices last
  // for the suite.
  static inline bool filed_ = false;
  PWS *w_ = nullptr;
};

TEST_F(InvoiceSearch, NextAndPreviousStepThroughTheIndexPassingOverTheCreditMemo) {
  EXPECT_EQ(walk("next"), (strings{"1001", "1002", "1004", "1005", "1006"}))
      << "from a cleared screen the first; the credit memo 1003 never";
  EXPECT_EQ(s_.value(w_, "@"), "Add:") << "the end of the file leaves a new invoice";
  EXPECT_EQ(s_.block(w_)->doc_dma, 0);

  // The walk ended on a cleared screen, so these steps begin at the top again: 1001, 1002, 1004,
  // 1005.
  for (int i = 0; i < 4; ++i) step("next");
  ASSERT_EQ(number(), "1005");
  EXPECT_EQ(step("previous"), "");
  EXPECT_EQ(number(), "1004") << "the invoice before the one on the screen";
  EXPECT_EQ(s_.value(w_, "@"), "Select:");
  EXPECT_EQ(s_.value(w_, "NM"), "SRCHA");
  EXPECT_EQ(step("previous"), "");
  EXPECT_EQ(number(), "1002");
  step("previous");
  EXPECT_EQ(number(), "1001");
  EXPECT_EQ(step("previous"), "At beginning of file - no more matches");
  EXPECT_EQ(s_.value(w_, "@"), "Add:");

  ASSERT_EQ(s_.call(w_, "clear"), drive_ok);
  s_.put(w_, "SI", "");
  EXPECT_EQ(walk("previous"), (strings{"1006", "1005", "1004", "1002", "1001"}))
      << "from nothing on the screen: back from the last";
}

TEST_F(InvoiceSearch, AChangedInvoiceIsLeftOnlyWhenTheUserAbandonsTheChanges) {
  step("next");
  ASSERT_EQ(number(), "1001");
  // Marks the invoice as changed, which is what makes the next step ask. The question itself is
  // logged, so the same message comes back for both answers; the number on the screen tells them
  // apart.
  s_.block(w_)->entered = 1;
  EXPECT_EQ(step("next", "N"), "Abandon your changes");
  EXPECT_EQ(number(), "1001") << "nothing moved";
  EXPECT_EQ(s_.block(w_)->entered, 1);
  EXPECT_EQ(step("next", "Y"), "Abandon your changes");
  EXPECT_EQ(number(), "1002");
}

TEST_F(InvoiceSearch, GroupListsTheMatchingInvoicesAndShowsTheOneChosen) {
  // The answer counts rows from 1 and cell counts them from 0, so "3" chooses row 2, invoice 1004.
  msg_script_answer("3");
  ASSERT_EQ(s_.call(w_, "group"), drive_ok);
  msg_script_clear();
  ASSERT_EQ(db_pick_rows(&w_->pick_list), 5) << "every invoice but the credit memo";
  struct Row {
    int row;
    const char *date, *number, *name, *description, *amount;
  };
  // The amount is the sum of the lines, 5.00 + 30.00 = 35.00 for 1002 and 25.00 + 40.00 = 65.00
  // for 1004, while the description is the first line's. A voided invoice shows the mark in place
  // of its 50.00.
  const Row rows[] = {{0, "12/01/26", "1001", "Aster Farms", "Roses", "10.00"},
                      {1, "12/02/26", "1002", "Birch Nursery", "Tulips", "35.00"},
                      {2, "12/04/26", "1004", "Aster Farms", "Roses", "65.00"},
                      {4, "12/06/26", "1006", "Aster Farms", "Roses", "**VOID.**"}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.number);
    EXPECT_EQ(cell(r.row, 0), r.date);
    EXPECT_EQ(cell(r.row, 1), r.number);
    EXPECT_EQ(cell(r.row, 2), r.name);
    EXPECT_EQ(cell(r.row, 3), r.description);
    EXPECT_EQ(cell(r.row, 4), r.amount);
  }
  EXPECT_EQ(number(), "1004") << "the row chosen is shown";
  EXPECT_EQ(s_.value(w_, "@"), "Select:");
  take_messages();
}

TEST_F(InvoiceSearch, AGroupThatFindsNothingSaysSoAndKeepsTheCriteria) {
  // An invoice is shown first, so that the checks for "Add:" and a zero doc_dma prove that the
  // failed search took it off the screen.
  step("next");
  criterion("SI", "*999");
  ASSERT_EQ(s_.block(w_)->search.crit_count, 1);
  EXPECT_EQ(step("group"), "At end of file - no more matches");
  EXPECT_EQ(db_pick_rows(&w_->pick_list), 0);
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(s_.block(w_)->doc_dma, 0);
  EXPECT_EQ(s_.block(w_)->search.crit_count, 1) << "the search is kept for the next step";
  // clear forgets it.
  ASSERT_EQ(s_.call(w_, "clear"), drive_ok);
  EXPECT_EQ(s_.block(w_)->search.crit_count, 0);
}

TEST_F(InvoiceSearch, CriteriaNarrowTheStepsAndLineCriteriaHoldForEveryLine) {
  struct Case {
    const char *label, *key;
    strings found;
  };
  // AM and DS must hold on each line, but UP needs one line only: 1002 has prices 5.00 and 30.00,
  // so UP >=30 finds it and AM >20 does not. The credit memo stays out even where its values
  // match, as with ROSE.
  const Case cases[] = {
      {"NM", "SRCHB", {"1002", "1005"}},         // the customer's ID: its name record
      {"NM", "BIRCH", {"1002", "1005"}},         // no ID: the name lines
      {"SI", "*4", {"1004"}},                    // the number
      {"AM", ">20", {"1004", "1006"}},           // 1002's 30.00 is above, its 5.00 not
      {"AM", "<35", {"1001", "1002", "1005"}},   // 1004's 25.00 is below, its 40.00 not
      {"DS", "ROSE", {"1001", "1004", "1006"}},  // every line's description; not 1003
      {"TT", ">=35", {"1002", "1004", "1006"}},  // the receivable
      {"GT", "10", {"1001"}},                    // receivable and cash
      {"FL", "0", {"1006"}},                     // the void bit of the flag word
      {"UP", "10", {"1001"}},                    // stored with 4 decimals
      {"UP", ">=30", {"1002", "1004", "1006"}},  // any line's price
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.key);
    // Criteria add up until clear, so without this call each case would also be narrowed by the
    // ones before it.
    ASSERT_EQ(s_.call(w_, "clear"), drive_ok);
    criterion(c.label, c.key);
    EXPECT_EQ(s_.block(w_)->search.crit_count, 1);
    EXPECT_EQ(walk("next"), c.found);
    EXPECT_EQ(walk("next"), c.found) << "the criteria outlast the end of the file";
  }
  // Two criteria: both must hold.
  ASSERT_EQ(s_.call(w_, "clear"), drive_ok);
  // SRCHA alone leaves 1001, 1004 and 1006; the amount then drops 1001 with its 10.00. Walking
  // backward gives the rest in descending order.
  criterion("NM", "SRCHA");
  criterion("AM", ">20");
  EXPECT_EQ(walk("previous"), (strings{"1006", "1004"}));
}

TEST_F(InvoiceSearch, APromptTheInvoiceKeepsNoValueForTakesNoCriterion) {
  criterion("RE", "X");
  EXPECT_EQ(s_.block(w_)->search.crit_count, 0);
  EXPECT_EQ(walk("next"), (strings{"1001", "1002", "1004", "1005", "1006"}));
}

TEST_F(InvoiceSearch, SetkeyStartsTheStepsOverFromTheTopOfTheIndex) {
  // Stops at 1004, past 1002. A search that went on from here would find 1005 alone.
  for (int i = 0; i < 3; ++i) step("next");
  ASSERT_EQ(number(), "1004");
  criterion("NM", "SRCHB");
  EXPECT_EQ(walk("next"), (strings{"1002", "1005"})) << "not on from 1004";
}

TEST_F(InvoiceSearch, ViewListsWhatTheCriteriaFindAndShowsTheOneChosen) {
  criterion("NM", "SRCHB");
  // Puts 1002 on the screen, so a list that began after the invoice shown would miss it and have
  // one row.
  step("next");
  msg_script_answer("2");
  ASSERT_EQ(s_.call(w_, "view"), drive_ok);
  msg_script_clear();
  ASSERT_EQ(db_pick_rows(&w_->pick_list), 2) << "from the top, whatever was shown";
  EXPECT_EQ(cell(0, 1), "1002");
  EXPECT_EQ(cell(1, 1), "1005");
  EXPECT_EQ(number(), "1005");
  take_messages();
}

TEST_F(InvoiceSearch, SiMmdHandsTheCallerEachMatchingInvoiceInTurn) {
  criterion("AM", ">20");
  const uint16_t db = w_->db_number;
  // A restart of 1 begins at the top of the index and 0 goes on from the last invoice handed out.
  // An empty result stands for no record.
  auto next = [&](uint16_t restart) {
    std::string n;
    as_handler([&] {
      if (memory_module *r = si_mmd(db, restart)) {
        n = fld_text(r, inv_fld_number, 1);
        // The field text is cut at its 0xFF end mark; with no mark, find gives npos and the whole
        // text stays.
        n = n.substr(0, n.find('\xFF'));
        // The record handed out belongs to the caller, which must free it after copying what it
        // needs.
        sb_free_module(r);
      }
    });
    return n;
  };
  strings seen;
  for (std::string n = next(1); !n.empty() && seen.size() < 10; n = next(0)) seen.push_back(n);
  EXPECT_EQ(seen, (strings{"1004", "1006"})) << "then nothing: the end of the index";
  EXPECT_EQ(next(1), "1004") << "a restart starts from the top";
  // The code stops the next call although 1006 is still to come after 1004. The test doesn't reset
  // it, so the last check also shows that a restart is not held up by an old Esc.
  w_->interrupt_code = 27;  // Esc pressed during the walk
  EXPECT_EQ(next(0), "");
  EXPECT_EQ(next(1), "1004");
}

}  // namespace
