// Finding and leaving stored orders and quotations: next and previous over the sales-order
// file, limit salesman view, the 2-decimal unit prices shown, the listed amount of a kit, and
// the delete question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"

namespace {

// Each right is one bit, so a test joins those it needs with |. All five together make 0x1f, which
// is what start grants when it is called without an argument.
constexpr uint32_t right_start = 0x1, right_add = 0x2, right_edit = 0x4, right_ask_delete = 0x8,
                   right_delete = 0x10;

// Adds to the shared session fixture what these tests repeat: starting under one program name,
// filing a document with one line at most, and running a handler on an open screen. The session s_
// and the database number db_ come from the base and are used after start or start_limited has
// run.
class SalesBrowse : public sales_test::sales_session_test {
 protected:
  void start(uint32_t rights = right_start | right_add | right_edit | right_ask_delete |
                               right_delete) {
    sales_session_test::start("vanta_sobrowse", rights);
  }
  // Files a document: an order, or a quotation with quote set; salesman a name record or 0;
  // with a price, one line of 1 at it.
  int64_t file_doc(const char *number, bool quote = false, int64_t salesman = 0,
                   const char *price = nullptr) {
    // With no price the list stays empty and the document has no line. The test is for null, so an
    // empty price would still file a line. Prices are text in ten-thousandths: "123456" is
    // 12.3456.
    std::vector<sales_test::doc_line> lines;
    if (price) lines.push_back({"1", price});
    return sales_session_test::file_doc(number, lines, quote, salesman);
  }

  // Runs one handler as a user at the screen would, with the screen held for the length of the
  // call. What comes back is the result of driving the screen; the value put in rc is dropped. So
  // drive_ok tells that the handler ran, and a test must look at prompts, blocks or the log to
  // learn what it did.
  int32_t call(PWS *w, const char *library, const char *handler, const char *answer = "N") {
    scr_drive_hold hold(w, answer);
    // Without the hold the handler is not run, and the reason goes back to the caller, where the
    // comparison with drive_ok fails.
    if (!hold.held()) return hold.result();
    int32_t rc = 0;
    return scr_drive_call(hold.get(), library, handler, nullptr, &rc);
  }
  // The numbers that repeated steps reach, until the end of the file.
  std::vector<std::string> walk(PWS *w, const char *library, const char *handler,
                                const char *number_label, int most = 10) {
    // Steps until a handler logs "no more matches", which is part of both the end-of-file and the
    // beginning-of-file message. A failed call is recorded but does not stop the loop, so most
    // bounds it. A list longer than most comes back cut off.
    std::vector<std::string> seen;
    for (int i = 0; i < most; ++i) {
      // Cleared before each step, so that the end message of an earlier walk cannot end this one
      // at its first step.
      msg_log_clear();
      EXPECT_EQ(call(w, library, handler), drive_ok);
      // Leaves before the number is taken, since no document was reached. The message stays in the
      // log, where the caller can still check which end it names.
      if (msg_log_find("no more matches") >= 0) break;
      seen.push_back(value(w, number_label));
    }
    return seen;
  }
};

using strings = std::vector<std::string>;

// Orders and quotations are filed mixed in one file, so each screen has to pass over the other
// kind: 1002 and 1004 for the order screen, the odd numbers for the quotation screen.
TEST_F(SalesBrowse, NextAndPreviousStepOverOrdersOnlyAndQuotesOverQuotationsOnly) {
  start();
  file_doc("1001");
  file_doc("1002", true);
  file_doc("1003");
  file_doc("1004", true);
  file_doc("1005");
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  // Three steps find an order and the fourth meets the end. That fourth step leaves the screen
  // without a document, which is where the walk back below begins.
  EXPECT_EQ(walk(w, "ordering", "next", "SO"), (strings{"1001", "1003", "1005"}));
  EXPECT_GE(msg_log_find("At end of file - no more matches"), 0);
  EXPECT_EQ(value(w, "@"), "Add:") << "a new order after the end";
  EXPECT_EQ(walk(w, "ordering", "previous", "SO"), (strings{"1005", "1003", "1001"}))
      << "from nothing shown: from the last order";
  EXPECT_GE(msg_log_find("At beginning of file - no more matches"), 0);

  PWS *q = nullptr;
  ASSERT_EQ(session_open(s_, "QUOTE", &q), session_ok) << msg_log_text(0);
  EXPECT_EQ(walk(q, "quote", "next", "QN"), (strings{"1002", "1004"}));
  EXPECT_EQ(walk(q, "quote", "previous", "QN"), (strings{"1004", "1002"}));
}

// Covers a step back when the screen has a number showing but no document loaded. "1003A" is not
// on file and sorts between 1003 and 1004, so the step lands on 1003; "9999" lies past them all
// and gives the last, 1004.
TEST_F(SalesBrowse, PreviousFromAnEmptyKeyStartsAtTheNumberShown) {
  start();
  for (const char *n : {"1001", "1002", "1003", "1004"}) file_doc(n);
  const char *station = globals_block()->station_id;
  struct Case {
    const char *shown, *reached;
  };
  // The number shown is where the step back starts: its own document first, else the one
  // before it; with none shown, the last.
  const Case cases[] = {
      {"1003", "1003"}, {"1004", "1004"}, {"1003A", "1003"}, {"9999", "1004"}, {"", "1004"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    // The number is stored for this station before the screen opens and put into the prompt after
    // it, so both agree for the case, the empty one included.
    ASSERT_EQ(smod_store_number(db_, "so", "so", 0, station, c.shown), 0);
    PWS *w = nullptr;
    ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
    put(w, "SO", c.shown);
    ASSERT_EQ(call(w, "ordering", "previous"), drive_ok);
    EXPECT_EQ(value(w, "SO"), c.reached);
    EXPECT_EQ(value(w, "@"), "Select:");
    escape(w);
  }
}

TEST_F(SalesBrowse, LimitSalesmanViewSkipsOtherSalesmenAndOrdersWithoutOne) {
  const auto [mine, other] = start_limited("vanta_sobrowse", right_start | right_add | right_edit);
  // A fatal failure inside a helper ends the helper and not the test that called it. Without this
  // check the test would go on with name records that may not exist.
  ASSERT_FALSE(HasFatalFailure());
  file_doc("1001", false, other);
  file_doc("1002", false, mine);
  file_doc("1003");
  file_doc("1004", false, mine);
  file_doc("1005", true, other);
  file_doc("1006", true, mine);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  // The expected lists below depend on this flag. Asserting it first tells a setting that was not
  // picked up from a step that does not skip.
  ASSERT_EQ(order_block(w)->lsv, 1) << "the setting with the right";
  EXPECT_EQ(walk(w, "ordering", "next", "SO"), (strings{"1002", "1004"}));
  EXPECT_EQ(walk(w, "ordering", "previous", "SO"), (strings{"1004", "1002"}));
  // The log holds what the last step of the walk back said, and that step passes over 1001,
  // another salesman's order, before it meets the beginning.
  EXPECT_LT(msg_log_find("salesman"), 0) << "skipped without a word";
  PWS *q = nullptr;
  ASSERT_EQ(session_open(s_, "QUOTE", &q), session_ok) << msg_log_text(0);
  // The flag is set by hand on the quotation screen, so this part checks that stepping obeys it,
  // not how the screen comes by it.
  quote_block_of(q)->lsv = 1;
  EXPECT_EQ(walk(q, "quote", "next", "QN"), (strings{"1006"}));
}

// Going from four decimals to two in one step matters for 123449: 12.3449 gives 12.34, while
// rounding first to 12.345 and then again would give 12.35.
TEST_F(SalesBrowse, ATwoDecimalScreenRoundsTheStoredPriceOnce) {
  struct Case {
    const char *stored, *shown;
  };
  // Halves go away from zero: -12.3450 becomes -12.35. A carry may lengthen the number, as 9.9950
  // becomes 10.00. An empty price stays empty and does not turn into a zero.
  const Case cases[] = {{"123456", "1235"},   {"99950", "1000"}, {"123449", "1234"},
                        {"-123450", "-1235"}, {"50", "50"},      {"", ""}};
  for (const Case &c : cases) {
    char out[32];
    EXPECT_STREQ(sales_price_2dec(c.stored, out, sizeof out - 1), c.shown) << c.stored;
  }
  start();
  file_doc("1001", false, 0, "123456");
  file_doc("1002", false, 0, "99950");
  file_doc("1003", false, 0, "123449");
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  // The numbers expected below hold for a screen that shows two decimals, so that is settled
  // before any step.
  ASSERT_EQ(order_block(w)->up_decimals, 2);
  for (const char *shown : {"1235", "1000", "1234"}) {
    ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
    EXPECT_EQ(value(w, "UP"), shown) << value(w, "SO");
  }
  // The last step showed 1003, which has no customer, so nothing follows the comma.
  EXPECT_STREQ(globals_block()->caption, "Sales Ord (1003, )");
}

TEST_F(SalesBrowse, AListedKitCountsItsComponentsOnceAndNoTax) {
  start();
  globals_block()->tax_rate = 0.10;
  memory_module *r = rcalc(db_, ord_file(db_));
  // A kit of 2 whose components' quantities are those of the 2 kits: 4 x 1.50 and 2 x 3.00.
  const char *lines[][4] = {{"2", "0", "1", ""},
                            {"4", "0", "4", "15000"},
                            {"2", "0", "4", "30000"},
                            {"1", "100000", "", ""}};
  // The lines of a record count from 1 and the array from 0, hence the i + 1. The first row is the
  // kit itself, with a price of 0; the two after it are components, whose prices stand in the kit
  // price field and not in the unit price.
  for (int i = 0; i < 4; ++i) {
    const int16_t line = static_cast<int16_t>(i + 1);
    fld_put(r, ord_fld_quantity, line, lines[i][0]);
    fld_put(r, ord_fld_unit_price, line, lines[i][1]);
    fld_put(r, ord_fld_line_code, line, lines[i][2]);
    fld_put(r, ord_fld_kit_price, line, lines[i][3]);
  }
  // 12.00 for the kits, 10.00 and 1.00 tax for the last line.
  EXPECT_EQ(sales_listed_amount(r, static_cast<uint16_t>(db_)), 2300);
  // This must come after the amount is worked out, because that call replaces the 0 filed as the
  // kit's unit price: 12.00 for 2 kits is 6.00 each, or 60000. Field text ends at a 0xFF byte, and
  // including it in the comparison proves that no digit follows.
  EXPECT_EQ(std::string(fld_text(r, ord_fld_unit_price, 1)).substr(0, 6), "60000\xFF")
      << "the price of one kit";
  sb_free_module(r);
}

// The true amount is 10^11, or 10^13 in cents, which fits easily. The product on the way, 10^19,
// does not: a signed 64-bit number ends near 9.22 x 10^18. The working therefore needs something
// wider.
TEST_F(SalesBrowse, AListedLineWhoseProductPassesSixtyFourBitsIsWorkedOutWhole) {
  start();
  globals_block()->tax_rate = 0.10;
  memory_module *r = rcalc(db_, ord_file(db_));
  // A billion units at 100.0000: quantity times price is 10^19 before it comes back to cents.
  fld_put(r, ord_fld_quantity, 1, "1000000000");
  fld_put(r, ord_fld_unit_price, 1, "1000000");
  // Takes the line out of the 10 percent tax set above; taxed, the amount would be 1.1 x 10^13.
  fld_put(r, ord_fld_tax, 1, "N");
  EXPECT_EQ(sales_listed_amount(r, static_cast<uint16_t>(db_)), int64_t{10000000000000});
  sb_free_module(r);
}

TEST_F(SalesBrowse, DeleteAsksAndOnlyTheRightToDeleteDeletes) {
  struct Case {
    const char *name;
    uint32_t rights;
    const char *answer;
    bool asked, deleted;
  };
  // Being asked and being able to delete are separate. The right to be asked brings the question,
  // yet "D" then leaves the order on file. The right to delete brings the question too, and the
  // answer decides. With neither right there is no question at all.
  const Case cases[] = {
      {"right to be asked only", right_start | right_ask_delete, "D", true, false},
      {"right to delete, kept", right_start | right_delete, "Q", true, false},
      {"right to delete", right_start | right_delete, "D", true, true},
      {"neither right", right_start, "D", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Rights are given when the session starts, so each case needs a session of its own, and the
    // end of the loop has to take it down again.
    start(c.rights);
    const int64_t dma = file_doc("1001");
    PWS *w = nullptr;
    ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
    ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
    ASSERT_EQ(order_block(w)->doc_dma, dma);
    msg_log_clear();
    msg_script_answer(c.answer);
    ASSERT_EQ(call(w, "ordering", "delet", c.answer), drive_ok);
    // The case with neither right asks nothing and leaves its answer unused. Cleared here, it
    // cannot answer a question in the next case.
    msg_script_clear();
    EXPECT_EQ(msg_log_count() > 0, c.asked) << msg_log_text(0);
    // Read again from the file by its address, since the screen could say "Add:" while the record
    // was still there. A null result means the order is gone.
    memory_module *still = rcredf(db_, low_word(dma), high_word(dma), ord_file(db_));
    EXPECT_EQ(still == nullptr, c.deleted)
        << msg_log_text(0) << "|" << msg_log_answer(0) << "|" << msg_log_text(1);
    if (still) sb_free_module(still);
    EXPECT_EQ(value(w, "@"), c.deleted ? "Add:" : "Select:");
    // The session is stopped before its company folder is removed, and s_ is emptied so that it
    // does not point at a stopped session. The next start then begins with no order 1001 on file.
    EXPECT_EQ(session_stop(s_), 0);
    s_ = nullptr;
    std::error_code ec;
    // The form that takes an error code does not throw, so a folder that cannot be removed does
    // not end the test here.
    std::filesystem::remove_all(company_.folder(), ec);
  }
}

TEST_F(SalesBrowse, GroupListsTheOrdersAndShowsTheOneChosen) {
  start();
  // With no tax the listed amount is quantity times price alone: 3 x 1,234.5678 = 3,703.7034,
  // shown as 3,703.70. Rounding the price to 1,234.57 first would give 3,703.71 instead.
  globals_block()->tax_rate = 0;
  const int64_t name = [&] {
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    fld_put(n, 1, 1, "ACME");
    fld_put(n, 2, 1, "Acme Supply");
    const int64_t d = rcwrt(db_, n);
    sb_free_module(n);
    return d;
  }();
  ASSERT_NE(name, 0);
  memory_module *r = rcalc(db_, ord_file(db_));
  fld_put(r, ord_fld_number, 1, "1001");
  fld_put(r, ord_fld_description, 1, "Shelving");
  fld_put(r, ord_fld_quantity, 1, "3");
  fld_put(r, ord_fld_unit_price, 1, "12345678");  // 1,234.5678
  ord_set_link(r, ord_link_customer, 1, name);
  ord_set_date(r, ord_item_date, str_date_from_ymd(2026, 12, 1));
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  file_doc("1002", true);
  file_doc("1003");
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  // Chooses the second row. The call passes null in place of its usual "N", leaving the choice to
  // this scripted answer.
  msg_script_answer("2");
  ASSERT_EQ(call(w, "ordering", "group", nullptr), drive_ok);
  msg_script_clear();
  // The list is kept in the screen's own block, so its rows can still be read after the handler
  // has returned.
  const db_pick_block &pb = w->pick_list;
  ASSERT_EQ(db_pick_rows(&pb), 2) << "the quotation is not listed";
  auto cell = [&](int row, int column) {
    char t[100] = {};
    db_pick_cell(&pb, row, column, t, sizeof t - 1);
    return std::string(t);
  };
  EXPECT_EQ(cell(0, 0), "12/01/26");
  EXPECT_EQ(cell(0, 1), "1001");
  EXPECT_EQ(cell(0, 2), "Acme Supply");
  EXPECT_EQ(cell(0, 3), "Shelving");
  EXPECT_EQ(cell(0, 4).substr(cell(0, 4).find_first_not_of(' ')), "3,703.70")
      << "the picture pads on the left";
  EXPECT_EQ(cell(1, 1), "1003");
  EXPECT_EQ(value(w, "SO"), "1003") << "the row chosen is shown";
  EXPECT_EQ(value(w, "@"), "Select:");
}

TEST_F(SalesBrowse, AKeyTypedIntoAPromptNarrowsTheStepsToTheOrdersItMatches) {
  start();
  file_doc("1001");
  file_doc("1002");
  file_doc("1003");
  file_doc("1004", true);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  {
    // The hold lasts to the end of this block. It has to be let go before setkey runs, because
    // call takes a hold of its own.
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const uint16_t so = session_prompt(s_, w, "SO");
    fld_put(session_data(s_, w), static_cast<int16_t>(so), 1, "*3");
    // setkey works on the prompt and line the cursor is at, so both are set as if the user had
    // just typed there.
    w->cur_prompt = so;
    w->cur_line = 1;
  }
  ASSERT_EQ(call(w, "ordering", "setkey"), drive_ok);
  // One key typed makes one criterion. Of 1001, 1002 and 1003, the pattern "*3" fits the last
  // alone.
  EXPECT_EQ(order_block(w)->search.crit_count, 1);
  EXPECT_EQ(walk(w, "ordering", "next", "SO"), (strings{"1003"}));
  // clear forgets the key: every order again.
  ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
  EXPECT_EQ(walk(w, "ordering", "next", "SO"), (strings{"1001", "1002", "1003"}));
}

// Two steps are taken first so that clear has a position to forget: from 1002 a plain next would
// reach 1003, while after clear it reaches 1001.
TEST_F(SalesBrowse, ClearForgetsThePositionAndStartsANewOrder) {
  start();
  for (const char *n : {"1001", "1002", "1003"}) file_doc(n);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
  ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
  ASSERT_EQ(value(w, "SO"), "1002");
  EXPECT_STREQ(w->last_doc_key, "1002");
  ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_EQ(order_block(w)->doc_dma, 0);
  EXPECT_STREQ(w->last_doc_key, "");
  ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
  EXPECT_EQ(value(w, "SO"), "1001") << "from the first again";
}

TEST_F(SalesBrowse, DeletingAnOrderTakesItOutOfItsItemsBackLinks) {
  start();
  const uint16_t items = dadfil(db_, get_item_table);
  ASSERT_NE(items, 0);
  memory_module *r = rcalc(db_, ord_file(db_));
  fld_put(r, ord_fld_number, 1, "1001");
  fld_put(r, ord_fld_quantity, 1, "1");
  // The order and the item point at each other, so neither can be written complete at once. The
  // order is written first to get its address, the item then takes that address, and the order is
  // written again with its link to the item.
  const int64_t order = rcwrt(db_, r);
  memory_module *i = rcalc(db_, items);
  fld_put(i, 1, 1, "WIDGET");
  fld_put_dint(i, ord_item_backlinks, 1, low_word(order), high_word(order));
  const int64_t item = rcwrt(db_, i);
  sb_free_module(i);
  ord_set_link(r, ord_link_item, 1, item);
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  // Reads the item afresh at each call, so it sees what is on file now. It looks at the first
  // back-link and answers no when the item cannot be read.
  auto linked = [&] {
    memory_module *m = rcred(db_, low_word(item), high_word(item));
    const bool yes = m && fld_dint(m, ord_item_backlinks, 1) == order;
    if (m) sb_free_module(m);
    return yes;
  };
  ASSERT_TRUE(linked());

  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
  ASSERT_EQ(order_block(w)->doc_dma, order);
  // Someone else deletes it first: the delete is refused, said, and the links stay.
  memory_module *gone = rcredf(db_, low_word(order), high_word(order), ord_file(db_));
  ASSERT_EQ(rcdel(db_, gone), 1);
  msg_log_clear();
  msg_script_answer("D");
  ASSERT_EQ(call(w, "ordering", "delet", "D"), drive_ok);
  msg_script_clear();
  EXPECT_GE(msg_log_find("could not be deleted"), 0) << msg_log_text(0);
  EXPECT_TRUE(linked()) << "a refused delete keeps the back-links";
  EXPECT_EQ(value(w, "@"), "Select:");

  // The order filed again: deleting it takes it out of the item's list.
  memory_module *again = rcalc(db_, ord_file(db_));
  fld_put(again, ord_fld_number, 1, "1002");
  ord_set_link(again, ord_link_item, 1, item);
  const int64_t second = rcwrt(db_, again);
  sb_free_module(again);
  // The item exists already, so the new order is added to its list, which still holds the address
  // of the order deleted above.
  ASSERT_EQ(ord_add_backlink(db_, item, items, ord_item_backlinks, second), 1);
  // Drops the document that failed to delete along with the position, so that next starts from the
  // first order on file, which is now 1002.
  ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
  ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
  ASSERT_EQ(order_block(w)->doc_dma, second);
  msg_script_answer("D");
  ASSERT_EQ(call(w, "ordering", "delet", "D"), drive_ok);
  msg_script_clear();
  memory_module *m = rcred(db_, low_word(item), high_word(item));
  ASSERT_NE(m, nullptr);
  // Every entry is looked at, counting from 1, because the earlier order's address may still be in
  // the list. The check is that the second order is gone from it, not that the list is empty.
  for (int32_t k = 1; k <= fld_dint_count(m, ord_item_backlinks); ++k)
    EXPECT_NE(fld_dint(m, ord_item_backlinks, static_cast<int16_t>(k)), second);
  sb_free_module(m);
  EXPECT_EQ(value(w, "@"), "Add:");
}

TEST_F(SalesBrowse, DeletingAQuotationUnlinksTheOrdersMadeFromIt) {
  start();
  // The order is filed first because the quotation needs its address; the order is then read back
  // below and given its link to the quotation. Deleting the quotation should clear that link and
  // leave the order itself.
  const int64_t order = file_doc("1001");
  memory_module *q = rcalc(db_, ord_file(db_));
  fld_put(q, ord_fld_number, 1, "Q-1");
  ord_set_flags(q, ord_flag_quote);
  ord_set_link(q, ord_link_quote, 1, order);
  const int64_t quote = rcwrt(db_, q);
  sb_free_module(q);
  memory_module *o = rcredl(db_, low_word(order), high_word(order));
  ord_set_link(o, ord_link_quote, 1, quote);
  ASSERT_NE(rcwrtd(db_, o), 0);

  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "QUOTE", &w), session_ok) << msg_log_text(0);
  ASSERT_EQ(call(w, "quote", "next"), drive_ok);
  ASSERT_EQ(quote_block_of(w)->doc_dma, quote);
  msg_script_answer("D");
  ASSERT_EQ(call(w, "quote", "delet", "D"), drive_ok);
  msg_script_clear();
  EXPECT_EQ(ord_record_kind(db_, quote), ord_kind_none);
  memory_module *after = rcred(db_, low_word(order), high_word(order));
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(ord_link(after, ord_link_quote, 1), 0);
  sb_free_module(after);
}

TEST_F(SalesBrowse, AStoredOrderShowsItsCustomerTotalsAndCaption) {
  start();
  memory_module *c = rcalc(db_, dadfil(db_, get_customer_table));
  ASSERT_NE(c, nullptr);
  fld_put(c, 2, 1, "B");
  fld_put(c, 43, 1, "?\?-9");
  const int64_t customer = rcwrt(db_, c);
  sb_free_module(c);
  memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
  fld_put(n, 1, 1, "ACME");
  fld_put(n, 2, 1, "Acme Supply");
  fld_put(n, 4, 1, "1 Main St");
  fld_put(n, 5, 1, "Springfield");
  fld_put(n, 6, 1, "IL");
  fld_put(n, 7, 1, "62701");
  // Text fields and number fields are counted apart: this number 1 does not overwrite the ID in
  // text field 1. The order links to the name and the name to the customer, so the price code and
  // account mask are reached in two steps.
  fld_put_dint(n, 1, 1, low_word(customer), high_word(customer));
  const int64_t name = rcwrt(db_, n);
  sb_free_module(n);
  memory_module *r = rcalc(db_, ord_file(db_));
  fld_put(r, ord_fld_number, 1, "1001");
  fld_put(r, ord_fld_quantity, 1, "2");
  fld_put(r, ord_fld_unit_price, 1, "12500");  // 1.25
  fld_put(r, ord_fld_quantity, 2, "");
  fld_put(r, ord_fld_unit_price, 2, "30000");  // no quantity: one
  ord_set_link(r, ord_link_customer, 1, name);
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);

  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  ASSERT_EQ(call(w, "ordering", "next"), drive_ok);
  EXPECT_EQ(value(w, "NM"), "ACME");
  EXPECT_EQ(value(w, "#"), "Acme Supply, 1 Main St, Springfield IL 62701");
  // 2 x 1.25 is 2.50, or 250 in cents. The second line has an empty quantity, which counts as one,
  // so its 3.00 gives 300.
  EXPECT_EQ(value(w, "XP"), "250");
  EXPECT_EQ(value(w, "XP", 2), "300");
  EXPECT_STREQ(order_block(w)->account_mask, "?\?-9");
  EXPECT_STREQ(order_block(w)->price_code, "B");
  EXPECT_STREQ(globals_block()->caption, "Sales Ord (1001, Acme Supply, 1 Main St,)");
  EXPECT_STREQ(w->last_doc_key, "1001");
  EXPECT_EQ(w->last_doc_flag, 1);
}

}  // namespace

// 1001 does not fit the key, and 1023 fits but is a quotation. That leaves 1013 and 1033, so
// answering "2" must show 1033.
TEST_F(SalesBrowse, ViewListsWhatTheKeyFindsAndShowsTheOneChosen) {
  start();
  file_doc("1001");
  file_doc("1013");
  file_doc("1023", true);
  file_doc("1033");
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  put(w, "SO", "*3");
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    w->cur_prompt = session_prompt(s_, w, "SO");
    w->cur_line = 1;
  }
  ASSERT_EQ(call(w, "ordering", "setkey"), drive_ok);
  ASSERT_EQ(call(w, "ordering", "next"), drive_ok);  // a position past the first: view lists all
  msg_script_answer("2");
  ASSERT_EQ(call(w, "ordering", "view", nullptr), drive_ok);
  msg_script_clear();
  const db_pick_block &pb = w->pick_list;
  ASSERT_EQ(db_pick_rows(&pb), 2) << "only the orders the key finds, no quotation";
  char t[40] = {};
  db_pick_cell(&pb, 0, 1, t, sizeof t - 1);
  EXPECT_STREQ(t, "1013");
  EXPECT_EQ(value(w, "SO"), "1033") << "the row chosen is shown";
}

TEST_F(SalesBrowse, AChoiceColumnComparesAsTheUserChose) {
  start();
  // The assertion in this lambda returns from the lambda alone, so a failed write is reported
  // while the test itself goes on.
  auto doc = [&](const char *number, const char *colour) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, number);
    fld_put(r, ord_fld_extra_first, 1, colour);
    ASSERT_NE(rcwrt(db_, r), 0);
    sb_free_module(r);
  };
  doc("1001", "RED");
  doc("1002", "REDDISH");
  doc("1003", "DARK RED");
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  struct Case {
    const char *choice;
    strings found;
  };
  // "red" is typed in small letters and the stored colours are capitals, so case must not count.
  // The third choice finds the text anywhere, which adds DARK RED.
  const Case cases[] = {{"1", {"1001", "1002"}},  // begins with
                        {"2", {"1001"}},          // equals
                        {"3", {"1001", "1002", "1003"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.choice);
    // Forgets the key of the case before. Left in place, it would go on narrowing the steps of
    // this one.
    ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
    put(w, "#0", "red");
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      w->cur_prompt = session_prompt(s_, w, "#0");
      w->cur_line = 1;
    }
    msg_script_answer(c.choice);
    ASSERT_EQ(call(w, "ordering", "setkey", nullptr), drive_ok);
    // An answer still waiting would mean that the comparison was not asked for and the list found
    // came from some default.
    EXPECT_EQ(msg_script_pending(), 0) << "the comparison was asked";
    EXPECT_EQ(walk(w, "ordering", "next", "SO"), c.found);
  }
}

TEST_F(SalesBrowse, LimitSalesmanViewHoldsOnEveryLoadAndOnView) {
  const auto [mine, other] = start_limited("vanta_sobrowse", right_start | right_add | right_edit);
  ASSERT_FALSE(HasFatalFailure());
  const int64_t theirs = file_doc("1001", false, other);
  const int64_t ours = file_doc("1002", false, mine);
  const int64_t their_quote = file_doc("1003", true, other);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  PWS *q = nullptr;
  ASSERT_EQ(session_open(s_, "QUOTE", &q), session_ok) << msg_log_text(0);
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    so_block *b = order_block(w);
    // The check is made on loading itself, not through next or previous, and in both modes. A
    // refused order must also drop edit_mode to 0, or the screen would stay in change mode with
    // nothing loaded.
    for (uint16_t edit : {0, 1}) {
      SCOPED_TRACE(edit ? "opened for change" : "shown");
      b->edit_mode = edit;
      b->doc_dma = theirs;
      EXPECT_FALSE(so_show_document(w, b, w->db_number)) << "another salesman's order";
      EXPECT_EQ(b->edit_mode, 0);
      // Set again because the refused load just above has put it back to 0.
      b->edit_mode = edit;
      b->doc_dma = ours;
      EXPECT_TRUE(so_show_document(w, b, w->db_number));
      EXPECT_EQ(b->edit_mode, edit) << "opened for change";
    }
    sb_free_module(b->doc_rec);  // the order opened for change, and its lock, let go
    // Emptied with the address and the mode, so that view starts from a screen with no document
    // and nothing reaches the freed record.
    b->doc_rec = nullptr;
    b->doc_dma = 0;
    b->edit_mode = 0;
  }
  {
    scr_drive_hold hold(q);
    ASSERT_TRUE(hold.held());
    quote_block *b = quote_block_of(q);
    b->lsv = 1;
    b->doc_dma = their_quote;
    EXPECT_FALSE(quote_show_document(q, b, q->db_number));
  }
  // The first row is 1002: 1001 belongs to the other salesman and 1003 is a quotation.
  msg_script_answer("1");
  ASSERT_EQ(call(w, "ordering", "view", nullptr), drive_ok);
  msg_script_clear();
  EXPECT_EQ(db_pick_rows(&w->pick_list), 1) << "view lists only the user's own";
  EXPECT_EQ(value(w, "SO"), "1002");
}

TEST_F(SalesBrowse, ANameTypedIsTheRecordItNamesElseItsLinesAreCompared) {
  start();
  auto name = [&](const char *id, const char *line) {
    memory_module *n = rcalc(db_, dadfil(db_, get_name_table));
    fld_put(n, 1, 1, id);
    fld_put(n, 2, 1, line);
    const int64_t d = rcwrt(db_, n);
    sb_free_module(n);
    EXPECT_NE(d, 0);
    return d;
  };
  // One ID begins with the other, and so do both name lines up to "Acme". A search by beginnings
  // alone could not tell "acme" from "ACMEX".
  const int64_t acme = name("ACME", "Acme Supply");
  const int64_t acmex = name("ACMEX", "Acme Export Supply");
  auto doc = [&](const char *number, int16_t link, int64_t to) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, number);
    ord_set_link(r, link, 1, to);
    ASSERT_NE(rcwrt(db_, r), 0);
    sb_free_module(r);
  };
  doc("1001", ord_link_customer, acme);
  doc("1002", ord_link_customer, acmex);
  doc("1003", ord_link_salesman, acme);
  doc("1004", ord_link_salesman, acmex);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  struct Case {
    const char *label, *key;
    strings found;
  };
  // Both prompts search the same names but follow different links: ACMEX under SM finds 1004 and
  // not 1002, where that name is the customer. A key that names nobody must find nothing, so its
  // walk ends at the first step with an empty list.
  const Case cases[] = {
      {"NM", "acme", {"1001"}},  // the record, not every ID that begins so
      {"NM", "*export", {"1002"}},
      {"NM", "acme s", {"1001"}},  // no such ID: the name lines from their start
      {"SM", "ACMEX", {"1004"}},
      {"SM", "NOBODY", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.key);
    ASSERT_EQ(call(w, "ordering", "clear"), drive_ok);
    put(w, c.label, c.key);
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      w->cur_prompt = session_prompt(s_, w, c.label);
      w->cur_line = 1;
    }
    ASSERT_EQ(call(w, "ordering", "setkey"), drive_ok);
    EXPECT_EQ(walk(w, "ordering", "next", "SO"), c.found);
  }
}

TEST_F(SalesBrowse, AQuotationIsFoundByTheDocumentsMadeFromItAndItsLinePrices) {
  start();
  const int64_t order = file_doc("2001");
  memory_module *r = rcalc(db_, ord_file(db_));
  fld_put(r, ord_fld_number, 1, "Q1");
  fld_put(r, ord_fld_quantity, 1, "2");
  fld_put(r, ord_fld_unit_price, 1, "125000");  // 12.5
  ord_set_flags(r, ord_flag_quote);
  ord_set_link(r, ord_link_quote, 1, order);
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  file_doc("Q2", true, 0, "10000");
  PWS *q = nullptr;
  ASSERT_EQ(session_open(s_, "QUOTE", &q), session_ok) << msg_log_text(0);
  struct Case {
    const char *label, *key;
    strings found;
  };
  // The order number is found with or without the "SO:" before it, and 2002, which is not on file,
  // finds nothing. LP compares the worked-out line amount: Q1 has 2 x 12.50 = 25.00, and Q2 has 1
  // x 1.00, which is under 5.
  const Case cases[] = {{"SO", "2001", {"Q1"}},
                        {"SO", "SO:2001", {"Q1"}},
                        {"SO", "2002", {}},
                        {"LP", "25", {"Q1"}},
                        {"LP", "<5", {"Q2"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.key);
    ASSERT_EQ(call(q, "quote", "clear"), drive_ok);
    put(q, c.label, c.key);
    {
      scr_drive_hold hold(q);
      ASSERT_TRUE(hold.held());
      q->cur_prompt = session_prompt(s_, q, c.label);
      q->cur_line = 1;
    }
    ASSERT_EQ(call(q, "quote", "setkey"), drive_ok);
    EXPECT_EQ(walk(q, "quote", "next", "QN"), c.found);
  }
}
