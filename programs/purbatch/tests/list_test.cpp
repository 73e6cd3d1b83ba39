// The list on its screen: orders selected into rows, the rows edited, removed and sorted, and
// the run that files them as purchase invoices, read back from the company's records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "purbatch.h"
#include "purch_session.h"
#include "purchase_records.h"

namespace {

// Runs the purchase list's handlers in a live session and checks both the screen's rows and the
// records that filing leaves behind. The fixture grants the clerk the needed rights, writes
// vendors and orders straight to the database, and calls each handler as if from the open screen.
// Rows are read from the session's screen data, while invoices, orders and ledger entries are read
// back from their records. Most cases follow one path: write orders, open the list, fill prompts,
// select, act, compare. Prompts must be set before the selection, which reads them once at its
// start.
constexpr uint32_t list_access = 0x100000, list_class = 2, list_item = 29;

// One order line as field text. Unit costs carry four decimals and amounts two, so quantity "2" at
// "25000" (2.5000) comes to 500. An item of 0 leaves the line without an item link.
struct order_line {
  const char *quantity;
  const char *description;
  const char *unit_cost;
  int64_t item = 0;
};

class purbatch_test : public purch_test::purch_session_test {
 protected:
  void SetUp() override {
    start("purbatch");
    // A failed ASSERT inside start() only leaves start() itself, so the failure has to be checked
    // here before the session is used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(up_store_set_access(purch_test::clerk, list_access | purch_test::invoice_access),
              up_ok);
    ASSERT_EQ(up_store_set_right(purch_test::clerk, list_class, list_item, 0xFFFF), up_ok);
    today_ = globals_block()->work_date;
  }
  // Writes a vendor's name record and returns its address, the value that orders link to and that
  // vendor_filter holds.
  int64_t vendor(const char *id, const char *name, const char *sort) {
    return record(get_name_table, {{1, id}, {2, name}, {3, sort}}, {}, {{-2, 2, get_name_vendor}});
  }
  // Writes an order with nothing received yet, so ordered and due hold the same quantities, and
  // returns its record address. The defaults make a one-time order; giving a cycle code makes it
  // recurring to the selection.
  int64_t order(const char *number, int64_t vendor, const std::vector<order_line> &lines,
                uint16_t last_invoiced = 0, const char *cycle = "", const char *cycles = "") {
    memory_module *o = rcalc(db_, po_file(db_));
    EXPECT_NE(o, nullptr);
    fld_put(o, po_fld_number, 0, number);
    fld_put_dint(o, po_fld_number, 1, low_word(vendor), high_word(vendor));
    std::string q, d, u;
    for (size_t i = 0; i < lines.size(); ++i) {
      // \xFF separates the lines within a field, with none before the first: two lines give
      // "5\xFF10".
      const std::string sep = i ? "\xFF" : "";
      q += sep + lines[i].quantity;
      d += sep + lines[i].description;
      u += sep + lines[i].unit_cost;
    }
    fld_put(o, po_fld_ordered, 0, q.c_str());
    fld_put(o, po_fld_due, 0, q.c_str());
    fld_put(o, po_fld_description, 0, d.c_str());
    fld_put(o, po_fld_unit_cost, 0, u.c_str());
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto n = static_cast<int16_t>(i + 1);
      if (lines[i].item)
        fld_put_dint(o, po_fld_ordered, n, low_word(lines[i].item), high_word(lines[i].item));
      fld_put_dint(o, po_fld_description, static_cast<int16_t>(2 * n - 1), low_word(expense_),
                   high_word(expense_));
    }
    // Dated five days back so that it falls before the end date the screen starts with.
    fld_put_dint(o, po_item_date, 2, today_ - 5, 0);
    if (last_invoiced) fld_put_dint(o, po_item_last_invoiced, 2, last_invoiced, 0);
    if (cycle[0]) fld_put(o, po_fld_cycle_code, 0, cycle);
    if (cycles[0]) fld_put(o, po_fld_cycles, 0, cycles);
    const int64_t dma = rcwrt(db_, o);
    sb_free_module(o);
    EXPECT_NE(dma, 0);
    return dma;
  }
  // The caller frees the returned module; text, raw and first_link do so for their callers.
  memory_module *read(int64_t dma) { return rcred(db_, low_word(dma), high_word(dma)); }
  // An unreadable record gives "?", which a comparison with an empty string can tell from an empty
  // field.
  std::string text(int64_t dma, int16_t field, int16_t element) {
    memory_module *r = read(dma);
    if (!r) return "?";
    std::string t = pb_element(r, field, element);
    sb_free_module(r);
    return t;
  }
  int64_t raw(int64_t dma, int16_t item, int32_t width) {
    memory_module *r = read(dma);
    if (!r) return -1;
    const int64_t v = fld_dint(r, item, static_cast<int16_t>(width));
    sb_free_module(r);
    return v;
  }
  // Waits for the session to go idle before the cycle criterion is put in, so that the screen's
  // own start-up is over by then.
  PWS *open_list(const char *cycle = "") {
    PWS *w = open("PURBATCH");
    if (!w) return nullptr;
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    if (cycle[0]) put(w, "CC", cycle);
    return w;
  }
  // Takes a plain function pointer, so a lambda passed here cannot capture; cases that need the
  // window in the handler call as_screen directly.
  void run(PWS *w, void (*handler)(), const char *answer = "N") {
    as_screen(
        w, [&] { handler(); }, answer);
  }
  // Each pb_row field holds one element per row, counted from 1, so the row number is the element
  // number. A row's lines come back joined by \xFE.
  std::string row_text(PWS *w, int16_t field, int16_t row) {
    return pb_element(session_data(s_, w), field, row);
  }
  // Gives -1 when the screen has no block, so that a missing screen does not pass for an empty
  // list.
  int32_t rows(PWS *w) {
    purbatch_block *b = pb_block(w);
    return b ? b->row_count : -1;
  }
  int64_t invoice(const char *number) { return pi_find_number(db_, number, 0); }
  // The accounts' balances, as the journal sums them and as their records keep them, are the
  // test's own sum of the invoices' entries; each entry balances.
  void expect_ledger(const std::vector<int64_t> &invoices) {
    std::map<int64_t, int64_t> sum;
    for (int64_t inv : invoices) {
      trn_entry head{};
      std::vector<trn_line> lines(60);
      ASSERT_EQ(trn_read(db_, first_link(inv), &head, lines.data(), 60), 0);
      int64_t total = 0;
      for (int i = 0; i < head.line_count; ++i) {
        sum[lines[size_t(i)].account] += lines[size_t(i)].amount;
        total += lines[size_t(i)].amount;
      }
      EXPECT_EQ(total, 0) << "entry of invoice " << inv;
    }
    for (int64_t account : {payable_, cash_, expense_}) {
      int64_t journal = 0;
      EXPECT_EQ(trn_balance(db_, account, &journal), 0);
      EXPECT_EQ(journal, sum[account]) << account;
      EXPECT_EQ(raw(account, trn_gl_item_balance, trn_gl_balance_width), sum[account]) << account;
    }
  }
  // The address of the invoice's journal entry, or 0 if the invoice can't be read.
  int64_t first_link(int64_t inv) {
    memory_module *r = read(inv);
    const int64_t t = r ? fld_dint(r, pi_link_tj, 1) : 0;
    if (r) sb_free_module(r);
    return t;
  }
  // Rows of three orders of one vendor, numbered from 1001.
  PWS *three_rows() {
    const int64_t v = vendor("ACME", "Acme Parts", "ACME");
    for (const char *n : {"Q1", "Q2", "Q3"}) order(n, v, {{"2", "PAPER", "25000"}});
    PWS *w = open_list();
    if (!w) return nullptr;
    // Has to come before pb_select, which hands out 1001 to 1003 as it builds the rows.
    put(w, "SI", "1001");
    run(w, pb_select);
    EXPECT_EQ(rows(w), 3);
    return w;
  }
  bool screen_ends(PWS *w) { return (w->pws_flags1 & pws1_end_screen) != 0; }

  uint16_t today_ = 0;
};

TEST_F(purbatch_test, SelectionTakesDueOrdersAndKeepsLinesWithTheirOrderLines) {
  const int64_t v = vendor("ACME", "Acme Parts", "ACME");
  order("P1", v, {{"5", "BOLTS", "10000"}, {"0", "NUTS", "20000"}, {"2", "WASHERS", "30000"}});
  order("P2", v, {{"1", "MONTHLY FEE", "500000"}}, today_ - 400, "30");
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  run(w, pb_select);
  ASSERT_EQ(rows(w), 1);  // the recurring order is not taken without a cycle
  EXPECT_EQ(row_text(w, pb_row::number, 1), "P1");
  // The literal is split because a hex escape takes every hex digit after it: "\xFE2" would be
  // read as one oversized character. "\xFEWASHERS" needs no split, as W is not a hex digit.
  EXPECT_EQ(row_text(w, pb_row::quantities, 1),
            "5\xFE"
            "2");
  EXPECT_EQ(row_text(w, pb_row::descriptions, 1), "BOLTS\xFEWASHERS");
  EXPECT_EQ(row_text(w, pb_row::amounts, 1),
            "500\xFE"
            "600");
  EXPECT_EQ(row_text(w, pb_row::origins, 1),
            "1\xFE"
            "3");
  EXPECT_EQ(row_text(w, pb_row::total, 1), "1100");
}

// The code 45 meets ">30" in all three orders, so the days since the last invoice decide: 40 and 0
// are short of 45, and 50 is past it.
TEST_F(purbatch_test, CycleCriterionTakesOrdersWhoseIntervalRanOut) {
  const int64_t v = vendor("ACME", "Acme Parts", "ACME");
  order("C40", v, {{"1", "RENT", "10000"}}, today_ - 40, "45");
  order("C50", v, {{"1", "RENT", "10000"}}, today_ - 50, "45", "3");
  order("CTODAY", v, {{"1", "RENT", "10000"}}, today_, "45");
  PWS *w = open_list(">30");
  ASSERT_NE(w, nullptr);
  run(w, pb_select);
  ASSERT_EQ(rows(w), 1);
  EXPECT_EQ(row_text(w, pb_row::number, 1), "C50");
}

// Follows three orders through filing: A is received in full, B in part and C is paid in cash. It
// covers the skipping of a used number, the spreading of a quantity over matching order lines, the
// closing of orders and the ledger entries.
TEST_F(purbatch_test, FilingNumbersInvoicesAndUpdatesOrders) {
  const int64_t v = vendor("ACME", "Acme Parts", "ACME");
  const int64_t item = record(get_item_table, {{1, "BOLT"}, {2, "Bolt"}}, {{1, expense_}});
  const int64_t a = order("A", v, {{"5", "BOLTS", "10000", item}});
  const int64_t b = order("B", v, {{"5", "BOLTS", "10000", item}, {"10", "BOLTS", "10000", item}});
  const int64_t c = order("C", v, {{"2", "PAPER", "25000"}});
  {
    // Order C is bought for cash.
    memory_module *o = rcredl(db_, low_word(c), high_word(c));
    ASSERT_NE(o, nullptr);
    fld_put(o, po_fld_terms, 0, "CASH");
    ASSERT_NE(rcwrtd(db_, o), 0);
  }
  // Invoice 1002 is filed already.
  record(pi_table_name, {{10, "1002"}});
  // Stored as well as typed, so that the check after the run can see the stored number move on.
  ASSERT_EQ(smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, "1001"), 0);
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  put(w, "SI", "1001");
  run(w, pb_select);
  ASSERT_EQ(rows(w), 3);
  // Row B receives 8 on its first line: the order's matching lines give 5 and then 3.
  as_screen(w, [&] {
    memory_module *s = session_data(s_, w);
    fld_put(s, pb_row::quantities, 2,
            "8\xFE"
            "0");
    fld_put(s, pb_row::amounts, 2,
            "800\xFE"
            "0");
  });
  as_screen(w, [&] { pb_file_run(w, pb_block(w)); });
  // B's second line still has 10 - 3 = 7 due.
  EXPECT_TRUE(shown("Purchase Order contains backordered items"));
  // Three rows starting at 1001, with 1002 taken, become 1001, 1003 and 1004, which makes 1005 the
  // next number.
  const int64_t i1 = invoice("1001"), i3 = invoice("1003"), i4 = invoice("1004");
  ASSERT_NE(i1, 0) << msg_log_text(0);
  ASSERT_NE(i3, 0);
  ASSERT_NE(i4, 0);
  EXPECT_EQ(invoice("1005"), 0);
  char next[40] = {};
  smod_next_number(db_, "pi", "pi", 0, globals_block()->station_id, next, sizeof next - 1);
  EXPECT_STREQ(next, "1005");
  EXPECT_EQ(text(a, po_fld_due, 1), "0");
  // A has nothing left due and is closed; B, with 7 still due, has to stay open.
  EXPECT_TRUE(raw(a, po_item_flags, 2) & po_flag_closed);
  EXPECT_EQ(text(b, po_fld_due, 1), "0");
  EXPECT_EQ(text(b, po_fld_due, 2), "7");
  EXPECT_FALSE(raw(b, po_item_flags, 2) & po_flag_closed);
  EXPECT_EQ(raw(a, po_item_last_invoiced, 2), today_);
  EXPECT_EQ(text(i4, pi_fld_terms, 0), "CASH");
  // The cash order's invoice is paid as it is filed, for its whole amount of 2 x 2.5000 = 500.
  // Invoice 1001, with no cash terms, stays unpaid.
  EXPECT_EQ(raw(i4, pi_item_paid, 8), 500);
  EXPECT_TRUE(raw(i4, pi_item_flags, 2) & pi_flag_paid);
  EXPECT_FALSE(raw(i1, pi_item_flags, 2) & pi_flag_paid);
  // Each invoice's journal entry: the lines' debits and the payable.
  int64_t ledger = 0;
  for (int64_t inv : {i1, i3, i4}) {
    const int64_t tj = [&] {
      memory_module *r = read(inv);
      const int64_t t = r ? fld_dint(r, pi_link_tj, 1) : 0;
      if (r) sb_free_module(r);
      return t;
    }();
    ASSERT_NE(tj, 0);
    memory_module *e = read(tj);
    ASSERT_NE(e, nullptr);
    for (int16_t k = 1; k <= fld_text_count(e, 1); ++k) {
      const int64_t amount = std::strtoll(pb_element(e, 1, k).c_str(), nullptr, 10);
      // Only the negative side is added up; the full sum would be zero for a balanced entry and
      // prove nothing about the amounts.
      if (amount < 0) ledger += amount;
    }
    sb_free_module(e);
  }
  EXPECT_EQ(ledger, -(500 + 800 + 500));
  expect_ledger({i1, i3, i4});
}

// Only R1 has an item, so its link shows whether the numbered line fields travel with the row
// text. Sorting by vendor takes it from row 1 to row 3, and removing row 2 brings it up to row 2.
TEST_F(purbatch_test, RemovingAndSortingMoveLinesWithTheirRows) {
  const int64_t z = vendor("ZED", "Zed Supply", "ZED");
  const int64_t a = vendor("ALF", "Alf Tools", "ALF");
  const int64_t m = vendor("MAX", "Max Paper", "MAX");
  const int64_t item = record(get_item_table, {{1, "BOLT"}, {2, "Bolt"}}, {{1, expense_}});
  order("R1", z, {{"1", "ONE", "10000", item}});
  order("R2", a, {{"2", "TWO", "10000"}});
  order("R3", m, {{"3", "THREE", "10000"}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  run(w, pb_select);
  ASSERT_EQ(rows(w), 3);
  run(w, pb_resort);
  EXPECT_EQ(row_text(w, pb_row::number, 1), "R2");
  EXPECT_EQ(row_text(w, pb_row::number, 2), "R3");
  EXPECT_EQ(row_text(w, pb_row::number, 3), "R1");
  EXPECT_EQ(row_text(w, pb_row::total, 3), "100");
  EXPECT_EQ(fld_dint(session_data(s_, w), pb_row::line(3, 0), 1), item);
  EXPECT_EQ(fld_dint(session_data(s_, w), pb_row::line(1, 0), 1), 0);
  // Row 2 of 3 out: row 3 and its item line move up to row 2.
  as_screen(w, [&] {
    // pb_remov takes no arguments, so the row and the prompt it acts on are set up in the block
    // and the window first.
    purbatch_block *b = pb_block(w);
    b->current_row = 2;
    b->display_line = 2;
    w->cur_prompt = b->pmt[pb_LD];
    pb_remov();
  });
  ASSERT_EQ(rows(w), 2);
  EXPECT_EQ(row_text(w, pb_row::number, 1), "R2");
  EXPECT_EQ(row_text(w, pb_row::number, 2), "R1");
  EXPECT_EQ(row_text(w, pb_row::descriptions, 2), "ONE");
  EXPECT_EQ(fld_dint(session_data(s_, w), pb_row::line(2, 0), 1), item);
  // Row 3 is now beyond the end of the list, and its link must be cleared as well, not left as a
  // second copy of the one moved up.
  EXPECT_EQ(fld_dint(session_data(s_, w), pb_row::line(3, 0), 1), 0);
}

TEST_F(purbatch_test, EditingAmountsAndPaging) {
  const int64_t v = vendor("ACME", "Acme Parts", "ACME");
  for (const char *n : {"E1", "E2", "E3"}) order(n, v, {{"4", "BOX", "10000"}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  run(w, pb_select);
  ASSERT_EQ(rows(w), 3);
  as_screen(w, [&] {
    purbatch_block *b = pb_block(w);
    w->cur_prompt = b->pmt[pb_LA];
    w->cur_line = 1;
    pb_put(b->pmt[pb_LA], "1000", 1);
    w->pmt_ctl.exit_code = 1;
    pb_amount();
    EXPECT_EQ(pb_text(b->pmt[pb_UC], 1), "25000");  // 10.00 on 4 is 2.5000
    w->cur_prompt = b->pmt[pb_QO];
    w->cur_line = 501;
    pb_put(b->pmt[pb_QO], "1", 501);
    pb_amount();
    EXPECT_EQ(w->cur_line, 500);
    EXPECT_EQ(pb_text(b->pmt[pb_QO], 501), "");
    // The row each pair of moves ends on is what counts: 3, the last in the list, and then 1, the
    // first.
    pb_move_for(w, b, 10);
    pb_move_for(w, b, 46);
    EXPECT_EQ(b->current_row, 3);
    pb_move_for(w, b, 7);
    pb_move_for(w, b, 45);
    EXPECT_EQ(b->current_row, 1);
  });
  EXPECT_TRUE(shown("Invoice can't have more than 500 lines"));
}

}  // namespace

namespace {

// Filing treats a recurring order differently from a one-time one: the due quantity stays 5 for
// the next round, the cycles left go from 3 to 2, and the order stays open with today as its last
// invoice date.
TEST_F(purbatch_test, RecurringOrderKeepsItsQuantitiesAndLosesACycle) {
  const int64_t v = vendor("ACME", "Acme Parts", "ACME");
  const int64_t item = record(get_item_table, {{1, "BOLT"}, {2, "Bolt"}}, {{1, expense_}});
  const int64_t o = order("REC", v, {{"5", "BOLTS", "10000", item}}, today_ - 50, "45", "3");
  PWS *w = open_list(">30");
  ASSERT_NE(w, nullptr);
  put(w, "SI", "2001");
  run(w, pb_select);
  ASSERT_EQ(rows(w), 1);
  as_screen(w, [&] { pb_file_run(w, pb_block(w)); });
  EXPECT_NE(invoice("2001"), 0);
  EXPECT_EQ(text(o, po_fld_due, 1), "5");
  EXPECT_EQ(text(o, po_fld_cycles, 0), "2");
  EXPECT_EQ(raw(o, po_item_last_invoiced, 2), today_);
  EXPECT_FALSE(raw(o, po_item_flags, 2) & po_flag_closed);
}

}  // namespace

namespace {

// F10's question: only "YES" as typed files; another answer that begins with Y says so.
TEST_F(purbatch_test, OnlyYesToTheQuestionFilesTheList) {
  PWS *w = three_rows();
  ASSERT_NE(w, nullptr);
  struct Case {
    const char *answer;
    bool files, told;
  };
  // The order matters: "YES" empties the list, so the answers that must leave all three rows in
  // place come before it.
  const Case cases[] = {
      {"NO", false, false}, {"Y", false, true}, {"yes", false, true}, {"YES", true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    msg_log_clear();
    session_answer(c.answer);
    run(w, [] { pb_file(); });
    EXPECT_TRUE(shown("File now (YES/NO)"));
    EXPECT_EQ(shown("Invoices were not created."), c.told) << msg_log_text(0);
    // The first and the last of the three numbers are checked, so a run that stopped partway would
    // fail here.
    EXPECT_EQ(invoice("1001") != 0, c.files);
    EXPECT_EQ(invoice("1003") != 0, c.files);
    EXPECT_EQ(rows(w), c.files ? 0 : 3);
  }
  EXPECT_EQ(value(w, "SI"), "1004");
  // An empty list asks nothing.
  msg_log_clear();
  // "YES" stands ready as the answer, so an empty list that still asked would be noticed.
  run(
      w, [] { pb_file(); }, "YES");
  EXPECT_FALSE(shown("File now (YES/NO)"));
  EXPECT_EQ(invoice("1004"), 0);
}

// The interrupt key during the run: yes keeps the invoices filed so far, files no more, leaves
// the stored next number alone and ends the screen; no goes on with every row.
TEST_F(purbatch_test, AnInterruptedRunKeepsWhatItFiled) {
  struct Case {
    const char *answer;
    std::vector<bool> filed;  // 1001, 1002, 1003
    const char *stored;
    bool ends;
  };
  const Case cases[] = {
      {"Y", {true, false, false}, "1001", true},
      {"N", {true, true, true}, "1004", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    // Each case needs records without the other's orders and invoices, so the session is
    // restarted, and the rights that SetUp gave are granted again.
    stop();
    start("purbatch");
    ASSERT_EQ(up_store_set_access(purch_test::clerk, list_access | purch_test::invoice_access),
              up_ok);
    ASSERT_EQ(up_store_set_right(purch_test::clerk, list_class, list_item, 0xFFFF), up_ok);
    ASSERT_EQ(smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, "1001"), 0);
    PWS *w = three_rows();
    ASSERT_NE(w, nullptr);
    msg_log_clear();
    // Row 1 is filed before the interrupt comes, which is why 1001 exists under both answers.
    pb_set_interrupt_before(2);
    session_answer(c.answer);
    as_screen(w, [&] { pb_file_run(w, pb_block(w)); });
    // The setting is made without naming a window, so it is put back to 0 before the next case
    // runs.
    pb_set_interrupt_before(0);
    EXPECT_TRUE(shown("^C interrupt - abort")) << msg_log_text(0);
    for (size_t i = 0; i < c.filed.size(); ++i)
      EXPECT_EQ(invoice(std::to_string(1001 + i).c_str()) != 0, c.filed[i]) << i;
    char next[40] = {};
    smod_next_number(db_, "pi", "pi", 0, globals_block()->station_id, next, sizeof next - 1);
    EXPECT_STREQ(next, c.stored);
    EXPECT_EQ(screen_ends(w), c.ends);
  }
}

// A typed invoice number already on file is refused; a free one passes.
TEST_F(purbatch_test, ATypedInvoiceNumberOnFileIsRefused) {
  record(pi_table_name, {{10, "1002"}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  // The empty entry must pass without the message too, as a list may be made without a starting
  // number.
  for (const char *typed : {"1002", "1003", ""}) {
    SCOPED_TRACE(typed);
    msg_log_clear();
    as_screen(w, [&] {
      w->cur_prompt = pb_block(w)->pmt[pb_SI];
      str_copy(typed, w->input_buf, sizeof w->input_buf - 1);
      pb_number();
    });
    EXPECT_EQ(shown("?Invoice number has been used"), std::string(typed) == "1002");
  }
}

// The vendor prompt: a vendor's name filters the selection, a name not on file empties it.
TEST_F(purbatch_test, TheVendorFilterTakesOnlyThatVendorsOrders) {
  const int64_t acme = vendor("ACME", "Acme Parts", "ACME");
  const int64_t zed = vendor("ZED", "Zed Supply", "ZED");
  order("V1", acme, {{"1", "ONE", "10000"}});
  order("V2", zed, {{"1", "TWO", "10000"}});
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  // Puts the name both in the prompt's text and in the input buffer, as typing would, so that a
  // refusal can be seen to empty the prompt.
  const auto type_vendor = [&](const char *name) {
    as_screen(
        w,
        [&] {
          purbatch_block *b = pb_block(w);
          w->cur_prompt = b->pmt[pb_ID];
          w->cur_line = 1;
          pb_put(b->pmt[pb_ID], name);
          str_copy(name, w->input_buf, sizeof w->input_buf - 1);
          pb_vendor();
        },
        "N");
  };
  // The unknown name goes first, while the filter is still 0, and must leave it so.
  type_vendor("NOBODY");
  EXPECT_EQ(pb_block(w)->vendor_filter, 0);
  EXPECT_EQ(value(w, "ID"), "");
  type_vendor("ZED");
  EXPECT_EQ(pb_block(w)->vendor_filter, zed);
  run(w, pb_select);
  ASSERT_EQ(rows(w), 1);
  EXPECT_EQ(row_text(w, pb_row::number, 1), "V2");
}

// Clear empties the list and its totals and starts again at the vendor prompt.
TEST_F(purbatch_test, ClearEmptiesTheListAndStartsAgain) {
  // Differs from the 1001 that three_rows types, so the prompt after the clear shows which number
  // it went back to.
  ASSERT_EQ(smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, "3001"), 0);
  PWS *w = three_rows();
  ASSERT_NE(w, nullptr);
  const std::string heading = value(w, "!");
  // An end date this early would shut out the orders, which are dated five days back; the second
  // selection finds them only if the clear resets it.
  put(w, "ED", "01012020");
  run(w, pb_clear);
  purbatch_block *b = pb_block(w);
  EXPECT_EQ(rows(w), 0);
  EXPECT_EQ(b->grand_total, 0);
  EXPECT_EQ(b->current_row, 0);
  // The vendor link is a number kept beside the row's text, so it is checked apart from it.
  EXPECT_EQ(fld_dint(session_data(s_, w), pb_row::vendor, 1), 0);
  EXPECT_EQ(row_text(w, pb_row::number, 1), "");
  EXPECT_EQ(value(w, "!"), heading);
  EXPECT_EQ(value(w, "SI"), "3001");
  EXPECT_NE(value(w, "ED"), "01012020");
  EXPECT_EQ(w->cur_prompt, b->pmt[pb_ID]);
  // The list is selected again from the start.
  run(w, pb_select);
  EXPECT_EQ(rows(w), 3);
}

}  // namespace
