// Filing the "ORDBATCH" list: the answer that files, the invoice numbers the run gives out, the
// orders, stock and journal that filing leaves, a row whose order cannot be taken, and an
// interrupt part way through.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/rptrun.h"
#include "invoicing_session.h"
#include "platform/win/file.h"
#include "programs/common/doc_print.h"
#include "programs/reports/documents.h"
#include "record/lock.h"
#include "testsupport/page_rows.h"

namespace ordbatch_test {
namespace {

using numbers = std::vector<std::string>;

// The heading of each page the report programs print.
std::mutex pages_lock;
std::vector<std::string> first_rows;
void keep_page(void *, PWS *, const rpt_state *, const char *text, int32_t rows, int32_t width) {
  std::lock_guard<std::mutex> g(pages_lock);
  first_rows.push_back(page_rows::heading(text, rows, width));
}

int64_t sum(const std::vector<trn_line> &lines) {
  int64_t s = 0;
  for (const trn_line &l : lines) s += l.amount;
  return s;
}

class OrdbatchFile : public OrdbatchInvoicing {};

TEST_F(OrdbatchFile, OnlyYesFilesAndAYesOfAnotherFormIsToldSo) {
  const int64_t baker = customer("BAKER");
  const struct {
    const char *answer;
    bool filed;
    bool told;
  } cases[] = {
      {"Y", false, true}, {"yes", false, true}, {"NO", false, false}, {"YES", true, false}};
  file({"O1", baker, {{0, "1", "10000", "N", "Service"}}});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    PWS *w = selected();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(block(w)->row_count, 1);
    put(w, "SI", "A1");
    msg_log_clear();
    file_list(w, c.answer);
    EXPECT_EQ(invoice("A1") != 0, c.filed);
    EXPECT_EQ(msg_log_find("Invoices were not created.\rType \"YES\" to create invoices.") >= 0,
              c.told);
    EXPECT_EQ(block(w)->row_count, c.filed ? 0 : 1);
    if (block(w)->row_count) session_answer("Y");
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    session_wait(s_, w, session_wait_ms);
    msg_script_clear();
  }
  EXPECT_EQ(invoice_numbers(), (numbers{"A1"}));
}

TEST_F(OrdbatchFile, RowWithoutDateOrRunWithoutNumberFilesNothing) {
  const int64_t baker = customer("BAKER");
  file({"O1", baker, {{0, "1", "10000", "N", "One"}}});
  file({"O2", baker, {{0, "1", "10000", "N", "Two"}}});
  const struct {
    const char *number;
    int16_t undated;  // row without invoice date, 0 = none
    const char *said;
  } cases[] = {{"800", 2, "Date is missing from some invoice lines"},
               {"", 0, "The first invoice number is missing."}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.said);
    PWS *w = selected();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(block(w)->row_count, 2);
    put(w, "SI", c.number);
    if (c.undated) {
      scr_drive_hold hold(w);
      fld_put(session_data(s_, w), ob_row::invoice_date, c.undated, "");
    }
    msg_log_clear();
    file_list(w, "YES");
    EXPECT_GE(msg_log_find(c.said), 0);
    EXPECT_TRUE(invoice_numbers().empty());
    EXPECT_EQ(block(w)->row_count, 2);
    EXPECT_EQ(w->cur_prompt, session_prompt(s_, w, "SI"));
    session_answer("Y");
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    session_wait(s_, w, session_wait_ms);
  }
}

TEST_F(OrdbatchFile, TypedFirstNumberThatIsUsedIsSaid) {
  existing_invoice("1000");
  PWS *w = open_list();
  ASSERT_NE(w, nullptr);
  for (const char *n : {"1000", "100"}) {
    SCOPED_TRACE(n);
    msg_log_clear();
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const auto p = static_cast<int16_t>(session_prompt(s_, w, "SI"));
    fld_put(session_data(s_, w), p, 1, n);
    w->cur_prompt = static_cast<uint16_t>(p);
    w->cur_line = 1;
    ASSERT_EQ(scr_drive_call(hold.get(), "ordbatch", "number", n, nullptr), drive_ok);
    EXPECT_EQ(msg_log_find("Invoice number has been used") >= 0, std::string(n) == "1000");
  }
}

TEST_F(OrdbatchFile, UsedNumbersAreSteppedAndTestedWhole) {
  const int64_t baker = customer("BAKER");
  const struct {
    const char *first;
    std::vector<const char *> existing;
    numbers made;
    bool told;  // the user is told the first number was stepped
    const char *next;
  } cases[] = {
      // "1000" is taken; the run gives "1001" and "1002" and says so.
      {"1000", {"1000"}, {"1001", "1002"}, true, "1003"},
      // "100" is free though "1000" begins with it.
      {"99", {"1000"}, {"100", "99"}, false, "101"},
      // A later number that is used exactly is passed over.
      {"99", {"100"}, {"101", "99"}, false, "102"},
  };
  int run = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    // Each case on a company of its own numbers: a prefix keeps them apart.
    const std::string p = std::string(1, static_cast<char>('K' + run++));
    for (const char *e : c.existing) existing_invoice((p + e).c_str());
    file({(p + "O1").c_str(), baker, {{0, "1", "10000", "N", "One"}}});
    file({(p + "O2").c_str(), baker, {{0, "2", "10000", "N", "Two"}}});
    PWS *w = selected();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(block(w)->row_count, 2);
    put(w, "SI", (p + c.first).c_str());
    msg_log_clear();
    file_list(w, "YES");
    for (const std::string &n : c.made) EXPECT_NE(invoice(p + n), 0) << p + n;
    if (c.told) {
      const std::string want = "Document number " + p + c.first + " has been used.\rAssigning " +
                               p + c.made[0] + " instead.";
      EXPECT_GE(msg_log_find(want.c_str()), 0) << msg_log_text(0);
    } else {
      EXPECT_LT(msg_log_find("has been used"), 0);
    }
    EXPECT_EQ(value(w, "SI"), p + c.next);
    char stored[40] = {};
    smod_next_number(db_, "si", "si", 0, globals_block()->station_id, stored, sizeof stored - 1);
    EXPECT_EQ(std::string(stored), p + c.next);
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    session_wait(s_, w, session_wait_ms);
  }
}

TEST_F(OrdbatchFile, FullInvoicingClosesTheOrderAndPartialKeepsTheRest) {
  const int64_t baker = customer("BAKER");
  const int64_t roses = item("R100", "20000", 10, "25000", "5");
  const int64_t full = file({"FULL", baker, {{roses, "2", "20000", "N"}}});
  const int64_t part = file({"PART", baker, {{roses, "3", "20000", "N"}}});
  // The second row invoices one of its three: the user changes its quantity.
  ASSERT_NE(filed_run(2, "1", {{2, "1"}}), nullptr);
  ASSERT_EQ(invoice_numbers().size(), 2u) << msg_log_text(0);

  EXPECT_EQ(order_flags(full) & (ord_flag_complete | ord_flag_backordered), ord_flag_complete);
  EXPECT_EQ(text(full, ord_fld_open_qty), "0");
  EXPECT_FALSE(lists_order(roses, full));

  EXPECT_EQ(order_flags(part) & (ord_flag_complete | ord_flag_backordered), ord_flag_backordered);
  EXPECT_EQ(text(part, ord_fld_open_qty), "2");
  EXPECT_TRUE(lists_order(roses, part));
  EXPECT_GE(msg_log_find("Sales Order contains backordered items"), 0);

  for (int64_t o : {full, part}) {
    EXPECT_EQ(ord_date_of(o), run_day_);
    EXPECT_NE(link(invoice_of_order(o), inv_fld_order, 1), 0);
  }
  // 2 + 1 units left the stock and the items' quantity on orders.
  EXPECT_EQ(on_hand(roses), 7 * 10000);
  EXPECT_EQ(text(roses, 35), "2");
  EXPECT_TRUE(store_integrity_sound(db_));
}

// The item's quantity on sales orders loses what the invoiced order had open of it: no more
// when more is invoiced than was open (the rest is other orders'), all of it when the last
// invoice the order may make closes it with units still open.
TEST_F(OrdbatchFile, TheItemsQuantityOnOrdersLosesWhatTheInvoicedOrderHadOpen) {
  const int64_t baker = customer("BAKER");
  const struct {
    const char *what;
    const char *invoiced;  // of 3 open
    const char *cycles;
    const char *on_orders;  // 10 of other orders and 3 of this one before
  } cases[] = {
      {"one of three", "1", nullptr, "12"},
      {"all three", "3", nullptr, "10"},
      {"five of three", "5", nullptr, "10"},
      {"one of three on the order's last invoice", "1", "1", "10"},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string number = "Q" + std::to_string(++n);
    const int64_t roses = item(("R" + number).c_str(), "20000", 10, "25000", "13");
    const int64_t o =
        file({number.c_str(), baker, {{roses, "3", "20000", "N"}}, nullptr, c.cycles});
    PWS *w = selected();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(block(w)->row_count, 1);
    put(w, "SI", ("I" + number).c_str());
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      fld_put(session_data(s_, w), ob_row::quantities, 1, c.invoiced);
    }
    file_list(w, "YES");
    ASSERT_NE(invoice("I" + number), 0) << msg_log_text(0);
    EXPECT_EQ(text(roses, 35), c.on_orders);
    // What is left open of this order is no business of the next case.
    memory_module *r = rcredl(db_, low_word(o), high_word(o));
    ASSERT_NE(r, nullptr);
    ord_set_flags(r, ord_flags(r) | ord_flag_complete);
    ASSERT_NE(rcwrtd(db_, r), 0);
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    session_wait(s_, w, session_wait_ms);
  }
}

// The invoices cost their stock by the system's costing choice, as the sales invoice's do (the
// demo company's average costing is tried end to end): a company without System Defaults
// takes the oldest stock first, six drills of 6 @ 50.00 and 8 @ 54.20 at 50.00.
TEST_F(OrdbatchFile, WithoutACostingChoiceTheInvoicesTakeTheOldestStockFirst) {
  const int64_t baker = customer("BAKER");
  const int64_t drills = item("DRILL", "890000", 6, "500000");
  ASSERT_TRUE(add_test_stock(db_, drills, 8 * 10000, 0, 0, 0, "542000"));
  file({"C1", baker, {{drills, "6", "890000", "N"}}});
  PWS *w = selected();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(block(w)->costing_flags, 1);
  put(w, "SI", "C1");
  file_list(w, "YES");
  const int64_t inv = invoice("C1");
  ASSERT_NE(inv, 0) << msg_log_text(0);
  const std::vector<trn_line> lines = entry_lines(inv);
  const int64_t at = sb_text_to_int64(text(inv, inv_fld_cost, 1).c_str());
  ASSERT_TRUE(at >= 1 && at <= static_cast<int64_t>(lines.size()));
  EXPECT_EQ(lines[static_cast<size_t>(at - 1)].amount, 6 * 5000);
  EXPECT_EQ(on_hand(drills), 8 * 10000);
}

TEST_F(OrdbatchFile, CycleRunLeavesQuantitiesAndClosesAtNoCyclesLeft) {
  const int64_t baker = customer("BAKER");
  const struct {
    const char *cycles;
    const char *left;
    bool closed;
  } cases[] = {{"3", "2", false}, {"1", "0", true}, {"-1", "-1", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cycles);
    const int64_t o = file({(std::string("CY") + c.cycles).c_str(),
                            baker,
                            {{0, "4", "10000", "N", "Weekly"}},
                            "7",
                            c.cycles,
                            9});
    PWS *w = selected("7");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(block(w)->row_count, 1);
    put(w, "SI", "1");
    file_list(w, "YES");
    EXPECT_EQ(text(o, ord_fld_open_qty), "4");
    EXPECT_EQ(text(o, ord_fld_cycles), c.left);
    EXPECT_EQ((order_flags(o) & ord_flag_complete) != 0, c.closed);
    EXPECT_EQ(ord_date_of(o), run_day_);
    ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
    session_wait(s_, w, session_wait_ms);
  }
  EXPECT_TRUE(store_integrity_sound(db_));
}

TEST_F(OrdbatchFile, InvoiceEntryOrderAndStockReadBackTogether) {
  const int64_t baker = customer("BAKER", "50000");  // 5 %
  const int64_t roses = item("R100", "20000", 10, "25000", "2");
  const int64_t o = file(
      {"SO1", baker, {{roses, "2", "20000", "Y", "Roses"}, {0, "1", "50000", "N", "Delivery"}}});
  PWS *w = selected();
  ASSERT_NE(w, nullptr);
  put(w, "SI", "5000");
  file_list(w, "YES");
  const int64_t inv = invoice("5000");
  ASSERT_NE(inv, 0) << msg_log_text(0);

  // The invoice: its order, lines, prices and entry numbers.
  EXPECT_EQ(link(inv, inv_fld_order, 1), o);
  EXPECT_EQ(text(inv, inv_fld_shipped, 1), "2");
  EXPECT_EQ(text(inv, inv_fld_shipped, 2), "1");
  EXPECT_EQ(text(inv, inv_fld_describe, 1), "Roses");
  EXPECT_EQ(text(inv, inv_fld_price, 1), "20000");
  EXPECT_EQ(link(inv, inv_fld_items, 1), roses);
  EXPECT_EQ(link(inv, inv_fld_items, 2), 0);

  // Its entry: sales 4.00 and 5.00, cost 2 x 2.50 against inventory, tax 0.20 on the roses,
  // and the receivable of 9.20; it balances.
  trn_entry head{};
  const std::vector<trn_line> lines = entry_lines(inv, &head);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(sum(lines), 0);
  EXPECT_EQ(head.name, baker);
  EXPECT_EQ(head.document, inv);
  EXPECT_EQ(head.date, run_day_);
  auto at = [&](int16_t field, int16_t element) -> const trn_line * {
    const int64_t n = sb_text_to_int64(text(inv, field, element).c_str());
    return n >= 1 && n <= static_cast<int64_t>(lines.size()) ? &lines[n - 1] : nullptr;
  };
  ASSERT_NE(at(inv_fld_sales, 1), nullptr);
  EXPECT_EQ(at(inv_fld_sales, 1)->amount, -400);
  EXPECT_EQ(at(inv_fld_sales, 1)->account, chart_["4000"]);
  ASSERT_NE(at(inv_fld_sales, 2), nullptr);
  EXPECT_EQ(at(inv_fld_sales, 2)->amount, -500);
  ASSERT_NE(at(inv_fld_cost, 1), nullptr);
  EXPECT_EQ(at(inv_fld_cost, 1)->amount, 500);
  EXPECT_EQ(at(inv_fld_cost, 1)->account, chart_["5000"]);
  ASSERT_NE(at(inv_fld_inventory, 1), nullptr);
  EXPECT_EQ(at(inv_fld_inventory, 1)->amount, -500);
  EXPECT_EQ(at(inv_fld_inventory, 1)->account, chart_["1300"]);
  ASSERT_NE(at(inv_fld_tax, 1), nullptr);
  EXPECT_EQ(at(inv_fld_tax, 1)->amount, -20);
  ASSERT_NE(at(inv_fld_receivable, 1), nullptr);
  EXPECT_EQ(at(inv_fld_receivable, 1)->amount, 920);
  EXPECT_EQ(at(inv_fld_receivable, 1)->account, chart_["1100"]);

  // The order is closed, the stock moved, and the printed invoice reads the same.
  EXPECT_TRUE(order_flags(o) & ord_flag_complete);
  EXPECT_EQ(on_hand(roses), 8 * 10000);
  rpg_document doc{};
  ASSERT_EQ(rpg_read_records(rpg_invoice, "5000", &doc), rpg_read_ok);
  EXPECT_STREQ(doc.number, "5000");
  EXPECT_EQ(doc.line_count, 2);
  EXPECT_EQ(doc.lines[0].amount, 400);
  EXPECT_EQ(doc.lines[1].amount, 500);
  EXPECT_EQ(doc.tax, 20);
  EXPECT_EQ(doc.total, 920);
  EXPECT_TRUE(store_integrity_sound(db_));
}

TEST_F(OrdbatchFile, FiledInvoiceShowsOnTheInvoiceScreen) {
  const int64_t baker = customer("BAKER", "50000");
  const int64_t roses = item("R100", "20000", 10);
  file({"SO1", baker, {{roses, "2", "20000", "Y", "Roses"}, {0, "1", "50000", "N", "Delivery"}}});
  PWS *w = selected();
  ASSERT_NE(w, nullptr);
  put(w, "SI", "5000");
  file_list(w, "YES");
  const int64_t inv = invoice("5000");
  ASSERT_NE(inv, 0) << msg_log_text(0);
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  session_wait(s_, w, session_wait_ms);

  // The invoice screen shows it as one it filed itself.
  ASSERT_EQ(up_store_set_access("CLERK", 0x200000 | 4), up_ok);
  ASSERT_EQ(up_store_set_right("CLERK", 4, 9, 1), up_ok);
  pws_preamble()->handoff_dma = inv;
  PWS *si = nullptr;
  ASSERT_EQ(session_open(s_, "SI", &si), session_ok) << msg_log_text(0);
  ASSERT_NE(si, nullptr);
  const struct {
    const char *label;
    uint16_t line;
    const char *text;
  } shown[] = {{"SI", 1, "5000"}, {"NM", 1, "BAKER"}, {"DT", 1, "12282026"}, {"IN", 1, "R100"},
               {"QS", 1, "2"},    {"AM", 1, "400"},   {"AM", 2, "500"},      {"DS", 2, "Delivery"},
               {"AC", 1, "4000"}, {"TA", 1, "20"},    {"GT", 1, "920"},      {"TT", 1, "920"},
               {"TN", 1, "1100"}};
  for (const auto &c : shown) EXPECT_EQ(value(si, c.label, c.line), c.text) << c.label << c.line;
  ASSERT_EQ(session_keys(s_, si, "\x1b"), session_ok);
  session_wait(s_, si, session_wait_ms);
}

TEST_F(OrdbatchFile, PimPrintsEveryInvoiceOfTheRunInItsOrder) {
  const int64_t baker = customer("BAKER");
  file({"P1", baker, {{0, "1", "10000", "N", "One"}}});
  file({"P2", baker, {{0, "2", "10000", "N", "Two"}}});
  ASSERT_EQ(up_store_set(nullptr, "PIM", "A8"), up_ok);
  const rpt_page_sink sink{keep_page, nullptr};
  rpt_set_page_sink(&sink);
  {
    std::lock_guard<std::mutex> g(pages_lock);
    first_rows.clear();
  }
  PWS *w = selected();
  ASSERT_NE(w, nullptr);
  put(w, "SI", "PR-301");
  file_list(w, "YES");
  rpt_set_page_sink(nullptr);
  up_store_set(nullptr, "PIM", "");
  std::vector<std::string> rows;
  {
    std::lock_guard<std::mutex> g(pages_lock);
    rows = first_rows;
  }
  // The forms first, then the packing slips, each of both invoices of the run.
  const struct {
    const char *form, *number;
  } printed[] = {{"INVOICE", "PR-301"},
                 {"INVOICE", "PR-302"},
                 {"PACKING SLIP", "PR-301"},
                 {"PACKING SLIP", "PR-302"}};
  ASSERT_EQ(rows.size(), std::size(printed)) << msg_log_text(0);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NE(rows[i].find(printed[i].form), std::string::npos) << rows[i];
    EXPECT_NE(rows[i].find(std::string("Invoice ") + printed[i].number), std::string::npos)
        << rows[i];
  }
  EXPECT_STREQ(w->last_doc_key, "PR-301");
  EXPECT_STREQ(w->last_doc_key2, "PR-302");
}

TEST_F(OrdbatchFile, RowWhoseOrderCannotBeTakenStaysOnTheList) {
  const int64_t baker = customer("BAKER");
  const int64_t fine = file({"FINE", baker, {{0, "1", "10000", "N", "One"}}});
  const int64_t gone = file({"GONE", baker, {{0, "2", "10000", "N", "Two"}}});
  const int64_t late = file({"LATE", baker, {{0, "3", "10000", "N", "Three"}}});
  PWS *w = selected();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(block(w)->row_count, 3);
  // One order is deleted by another workstation after it was listed.
  memory_module *d = rcredl(db_, low_word(gone), high_word(gone));
  ASSERT_EQ(rcdel(db_, d), 1);
  put(w, "SI", "700");
  msg_log_clear();
  file_list(w, "YES");

  // The other rows were invoiced under numbers that follow one another; the row is said and
  // kept with its total, to be filed when its order can be read.
  EXPECT_EQ(invoice_numbers(), (numbers{"700", "701"}));
  EXPECT_EQ(link(invoice("700"), inv_fld_order, 1), fine);
  EXPECT_EQ(link(invoice("701"), inv_fld_order, 1), late);
  EXPECT_GE(msg_log_find("Sales order GONE could not be read or is in use"), 0);
  ASSERT_EQ(block(w)->row_count, 1);
  EXPECT_EQ(row(w, ob_row::number, 1), "GONE");
  EXPECT_EQ(value(w, "GT"), "200");
  EXPECT_EQ(value(w, "SI"), "702");

  // Filed again, the row is still kept and no number is used up for it.
  msg_log_clear();
  file_list(w, "YES");
  EXPECT_EQ(invoice_numbers(), (numbers{"700", "701"}));
  EXPECT_EQ(block(w)->row_count, 1);
  EXPECT_EQ(value(w, "SI"), "702");
  EXPECT_TRUE(store_integrity_sound(db_));
  session_answer("Y");
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  session_wait(s_, w, session_wait_ms);
}

TEST_F(OrdbatchFile, RowWhoseOrderAnotherWorkstationHoldsStaysOnTheList) {
  const int64_t baker = customer("BAKER");
  const int64_t held = file({"HELD", baker, {{0, "1", "10000", "N", "One"}}});
  const int64_t free = file({"FREE", baker, {{0, "2", "10000", "N", "Two"}}});
  PWS *w = selected();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(block(w)->row_count, 2);
  put(w, "SI", "750");

  // Another workstation changes the first order while the list is filed (its own handle of
  // the company's file), and the user gives up waiting for it.
  int err = 0;
  win_file *other =
      win_file_open((company_.folder() + "/ACME.DB").c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(other, nullptr) << err;
  ASSERT_EQ(win_file_lock(other, lock_record_pos(held), 1, 1), win_ok);
  w->pws_flags5 |= pws5_no_wait;
  msg_log_clear();
  file_list(w, "YES");
  w->pws_flags5 &= ~pws5_no_wait;
  EXPECT_EQ(win_file_unlock(other, lock_record_pos(held), 1), win_ok);
  win_file_close(other);

  EXPECT_EQ(invoice_numbers(), (numbers{"750"}));
  EXPECT_EQ(link(invoice("750"), inv_fld_order, 1), free);
  EXPECT_GE(msg_log_find("Sales order HELD could not be read or is in use"), 0);
  ASSERT_EQ(block(w)->row_count, 1);
  EXPECT_EQ(row(w, ob_row::number, 1), "HELD");
  EXPECT_EQ(text(held, ord_fld_open_qty), "1");

  // Once it is let go, the kept row is invoiced under the next number.
  file_list(w, "YES");
  EXPECT_EQ(link(invoice("751"), inv_fld_order, 1), held);
  EXPECT_TRUE(order_flags(held) & ord_flag_complete);
  EXPECT_EQ(block(w)->row_count, 0);
  EXPECT_TRUE(store_integrity_sound(db_));
}

TEST_F(OrdbatchFile, InterruptKeepsTheInvoicesWrittenWhole) {
  const int64_t baker = customer("BAKER");
  const int64_t roses = item("R100", "20000", 10);
  std::vector<int64_t> orders;
  for (const char *n : {"I1", "I2", "I3"})
    orders.push_back(file({n, baker, {{roses, "1", "20000"}}}));
  const struct {
    const char *answer;
    numbers made;
  } cases[] = {{"N", {"900", "901", "902"}}, {"Y", {"900", "901"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    PWS *w = selected();
    ASSERT_NE(w, nullptr);
    put(w, "SI", "900");
    ob_set_interrupt_before(3);
    msg_script_expect("File now", "YES");
    msg_script_expect("interrupt - abort", c.answer);
    ASSERT_EQ(session_key(s_, w, key_f10), session_ok);
    session_wait(s_, w, session_wait_ms);
    ob_set_interrupt_before(0);
    EXPECT_EQ(invoice_numbers(), c.made);
    for (const std::string &n : c.made) {
      const int64_t inv = invoice(n);
      const std::vector<trn_line> lines = entry_lines(inv);
      EXPECT_FALSE(lines.empty()) << n;
      EXPECT_EQ(sum(lines), 0) << n;
    }
    const bool third = c.made.size() == 3;
    EXPECT_EQ((order_flags(orders[2]) & ord_flag_complete) != 0, third);
    EXPECT_EQ(on_hand(roses), (10 - static_cast<int64_t>(c.made.size())) * 10000);
    if (!third) {
      // The screen went; the number after the last invoice is stored.
      EXPECT_TRUE(session_has_ended(s_, w));
      char stored[40] = {};
      smod_next_number(db_, "si", "si", 0, globals_block()->station_id, stored, sizeof stored - 1);
      EXPECT_STREQ(stored, "902");
    } else {
      ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
      session_wait(s_, w, session_wait_ms);
      // The next case starts from the same three open orders and no invoices.
      for (int64_t dma : table_records(db_, inv_table_name)) {
        const int64_t entry = link(dma, inv_fld_number, 1);
        if (entry) trn_delete(db_, entry);
        rcdel(db_, rcredl(db_, low_word(dma), high_word(dma)));
      }
      for (int64_t order : orders) {
        memory_module *r = rcredl(db_, low_word(order), high_word(order));
        ord_set_flags(r, 0);
        fld_put(r, ord_fld_open_qty, 1, "1");
        rcwrtd(db_, r);
      }
      ASSERT_TRUE(add_test_stock(db_, roses, 3 * 10000, 0, 0, 0, "25000"));
    }
  }
  EXPECT_TRUE(store_integrity_sound(db_));
}

}  // namespace
}  // namespace ordbatch_test
