// Filing a purchase invoice in a running session: the number two stations propose, an order's
// due quantities, backorder and closing, the posted lines (paid in full, the profit-center
// split), a refile taking its stock back and receiving it again, an amount without its account,
// and a journal refusal that leaves nothing written. After each filing the accounts' balances
// are the test's own sum of the invoices' journal entries, and the items' cost layers are those
// of what was received.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "get/inv_adjust.h"
#include "platform/print/print_job.h"
#include "programs/common/doc_print.h"
#include "purch_session.h"
#include "report/printers/backend.h"
#include "report/printers/definition.h"
#include "report/printers/printer_list.h"
#include "testsupport/pdf_tools.h"

#include "invoice_fixture.h"

namespace {

using purch_test::InvoiceFiling;
using purch_test::line_in;
using purch_test::posted;
using purch_test::purch_session_test;
using purch_test::serial_access;

constexpr int64_t one = 10000;

// Filing against an order: what stays due on its lines, whether it is flagged backordered or
// closed, whether the user is told, and the stock received.
TEST_F(InvoiceFiling, AnOrderKeepsWhatIsStillDueAndClosesWhenNothingIs) {
  struct order_case {
    const char *what;
    std::vector<const char *> due;
    const char *ordered, *received;
    bool own_vendor;
    std::vector<std::string> due_after;
    bool backordered, closed, told;
  } const cases[] = {
      {"10 due receiving 4", {"10"}, "10", "4", true, {"6"}, true, false, true},
      {"another vendor's order is not told", {"10"}, "10", "4", false, {"6"}, true, false, false},
      {"12 against 10 and 5", {"10", "5"}, "12", "12", true, {"0", "3"}, false, false, true},
      {"2.5 of 4 left", {"4"}, "2.5", "2.5", true, {"1.5"}, false, false, true},
      {"the last due quantity", {"4"}, "4", "4", true, {"0"}, false, true, false},
  };
  int number = 100;
  int64_t stock = 0;
  for (const order_case &c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t po = order(("PO" + std::to_string(number)).c_str(),
                             c.own_vendor ? vendor_ : other_vendor_, c.due);
    type(w_, std::to_string(++number).c_str(),
         {{c.ordered, c.received, "Widget", "250000", "10000", true}});
    put(w_, "PO", "PO");
    put_link(w_, "PO", po);
    const int64_t dma = file(w_);
    ASSERT_NE(dma, 0) << msg_log_text(0);
    EXPECT_EQ(links_of(dma, pi_link_order), std::vector<int64_t>{po});
    EXPECT_EQ(dues(po, c.due.size()), c.due_after);
    const auto flags = static_cast<uint16_t>(item(po, po_item_flags, 2));
    EXPECT_EQ((flags & 0x08) != 0, c.backordered);
    EXPECT_EQ((flags & po_flag_closed) != 0, c.closed);
    EXPECT_EQ(shown("Purchase Order contains backordered items"), c.told);
    const std::vector<int64_t> listed = links_of(item_, pur_item_orders);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), po) != listed.end(), !c.closed);
    EXPECT_EQ(item(po, po_item_last_invoiced, 2), str_date_from_ymd(2026, 12, 28));
    stock += pi_quantity(c.received);
    int64_t on_hand = 0;
    for (const auto &[cost, q] : layers()) {
      EXPECT_EQ(cost, 25 * one);
      on_hand += q;
    }
    EXPECT_EQ(on_hand, stock);
    expect_ledger();
  }
}

// The entry of an invoice: a line per amount, the freight and the payable of minus the debits;
// paid in full it carries flags 10; with the split by profit center each center takes its share
// of the freight and its payable, netting the payable of the whole.
TEST_F(InvoiceFiling, ThePostedLinesBalanceAndSplitByProfitCenter) {
  struct posting_case {
    const char *what;
    std::vector<line_in> lines;
    const char *freight, *paid;
    bool split;
    uint16_t flags;
    std::vector<posted> entry;
  } const cases[] = {
      {"paid in full",
       {{"1", "1", "Paper", "", "4000"}},
       "",
       "4000",
       false,
       10,
       {{4000, "expense", ""}, {-4000, "payable", ""}}},
      {"not paid",
       {{"1", "1", "Paper", "", "4000"}, {"", "", "Ink", "", "1000"}},
       "500",
       "1000",
       false,
       8,
       {{4000, "expense", ""},
        {1000, "expense", ""},
        {500, "freight", ""},
        {-5500, "payable", ""}}},
      {"split by profit center",
       {{"1", "1", "Tables", "", "10000", false, "A"},
        {"1", "1", "Chairs", "", "5000", false, "B"}},
       "1500",
       "",
       true,
       8,
       {{10000, "expense", "A"},
        {5000, "expense", "B"},
        {1500, "freight", ""},
        {-16500, "payable", ""},
        {1000, "freight", "A"},
        {-11000, "payable", "A"},
        {500, "freight", "B"},
        {-5500, "payable", "B"},
        {-1500, "freight", ""},
        {16500, "payable", ""}}},
      {"a split with nothing to share by keeps the freight",
       {{"1", "1", "Note", "", "", false, "A"}},
       "700",
       "",
       true,
       8,
       {{0, "expense", "A"}, {700, "freight", ""}, {-700, "payable", ""}}},
  };
  int number = 500;
  for (const posting_case &c : cases) {
    SCOPED_TRACE(c.what);
    type(w_, std::to_string(++number).c_str(), c.lines, c.freight, c.paid);
    const int64_t dma = file(w_, c.split);
    ASSERT_NE(dma, 0) << msg_log_text(0);
    uint16_t flags = 0;
    EXPECT_EQ(lines_of(entry_of(dma), &flags), c.entry);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ((item(dma, pi_item_flags, 2) & pi_flag_paid) != 0, c.flags == 10);
    expect_ledger();
  }
}

// Two stations propose the same number: the second invoice gets the next free one, the user is
// told both, and the next number follows the one used.
TEST_F(InvoiceFiling, TheSecondStationGetsTheNextFreeNumber) {
  w2_ = open("PI");
  ASSERT_NE(w2_, nullptr);
  ASSERT_EQ(session_wait(s_, w2_, session_wait_ms), session_idle);
  type(w_, "7001", {{"1", "1", "Paper", "", "1200"}});
  type(w2_, "7001", {{"1", "1", "Ink", "", "800"}});
  smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, "7001");
  const int64_t first = file(w_);
  ASSERT_NE(first, 0) << msg_log_text(0);
  const int64_t second = file(w2_);
  ASSERT_NE(second, 0) << msg_log_text(0);
  EXPECT_NE(first, second);
  EXPECT_TRUE(shown("Document number 7001 has been used.\rAssigning 7002 instead."))
      << msg_log_text(0);
  EXPECT_EQ(text(second, pi_fld_number, 0), "7002");
  EXPECT_EQ(pi_find_number(db_, "7001", 0), first);
  char next[40] = {};
  smod_next_number(db_, "pi", "pi", 0, globals_block()->station_id, next, sizeof next - 1);
  EXPECT_STREQ(next, "7003");
  expect_ledger();
}

// A refiled invoice takes all its stock back and receives it again, whether or not a line
// changed; its old entry gives way to the new one.
TEST_F(InvoiceFiling, ARefileTakesTheStockBackAndReceivesItAgain) {
  type(w_, "8001", {{"4", "4", "Widget", "250000", "10000", true}, {"1", "1", "Paper", "", "300"}});
  const int64_t dma = file(w_);
  ASSERT_NE(dma, 0) << msg_log_text(0);
  const int64_t old_entry = entry_of(dma);
  EXPECT_EQ(layers(), (std::vector<std::pair<int64_t, int64_t>>{{25 * one, 4 * one}}));

  change(w_, dma);
  EXPECT_EQ(value(w_, "AM", 1), "10000");
  ASSERT_EQ(file(w_), dma) << msg_log_text(0);
  EXPECT_FALSE(shown("Record is not locked"));
  EXPECT_EQ(layers(), (std::vector<std::pair<int64_t, int64_t>>{{25 * one, 4 * one}}));
  EXPECT_NE(item(dma, pi_item_flags, 2) & pi_flag_refiled, 0);
  trn_entry gone{};
  EXPECT_NE(trn_read(db_, old_entry, &gone, nullptr, 0), 0);
  expect_ledger();

  change(w_, dma);
  put(w_, "QO", "6", 1);
  put(w_, "QR", "6", 1);
  put(w_, "UP", "200000", 1);
  put(w_, "AM", "12000", 1);
  ASSERT_EQ(file(w_), dma) << msg_log_text(0);
  EXPECT_EQ(layers(), (std::vector<std::pair<int64_t, int64_t>>{{20 * one, 6 * one}}));
  EXPECT_EQ(
      lines_of(entry_of(dma)),
      (std::vector<posted>{{12000, "expense", ""}, {300, "expense", ""}, {-12300, "payable", ""}}));
  expect_ledger();
}

// An amount the posting would make without an account is refused at its prompt, nothing filed.
TEST_F(InvoiceFiling, AnAmountWithoutItsAccountIsAnAccountError) {
  struct account_case {
    const char *what;
    const char *clear;  // the account prompt emptied
    uint16_t line;
    const char *freight;
  } const cases[] = {
      {"a line", "AC", 2, ""},
      {"the freight", "FC", 1, "500"},
      {"the payable", "TN", 1, ""},
  };
  int number = 900;
  for (const account_case &c : cases) {
    SCOPED_TRACE(c.what);
    type(w_, std::to_string(++number).c_str(),
         {{"1", "1", "Paper", "", "1200"}, {"1", "1", "Ink", "", "800"}}, c.freight);
    put_link(w_, c.clear, 0, c.line);
    EXPECT_EQ(file(w_), 0);
    EXPECT_TRUE(shown("Account error"));
    EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, c.clear));
    EXPECT_EQ(w_->cur_line, c.line);
    EXPECT_EQ(pi_find_number(db_, std::to_string(number).c_str(), 0), 0);
  }
  expect_ledger();
}

// The journal refusing the entry leaves nothing of the filing written: no invoice, no stock, the
// order's due quantities as they were; the screen keeps the invoice, which then files.
TEST_F(InvoiceFiling, AJournalRefusalLeavesNothingWritten) {
  const int64_t po = order("PO9", vendor_, {"10"});
  type(w_, "9001", {{"10", "4", "Widget", "250000", "10000", true}});
  put(w_, "PO", "PO9");
  put_link(w_, "PO", po);
  trn_test_fail_balance_write(1);
  EXPECT_EQ(file(w_), 0);
  trn_test_fail_balance_write(0);
  EXPECT_TRUE(shown("The invoice could not be filed")) << msg_log_text(0);
  EXPECT_EQ(pi_find_number(db_, "9001", 0), 0);
  EXPECT_EQ(layers(), (std::vector<std::pair<int64_t, int64_t>>{}));
  EXPECT_EQ(dues(po, 1), std::vector<std::string>{"10"});
  EXPECT_EQ(item(po, po_item_flags, 2), 0);
  EXPECT_EQ(value(w_, "PI"), "9001");
  EXPECT_EQ(value(w_, "QR"), "4");

  const int64_t dma = file(w_);
  ASSERT_NE(dma, 0) << msg_log_text(0);
  EXPECT_EQ(dues(po, 1), std::vector<std::string>{"6"});
  EXPECT_EQ(layers(), (std::vector<std::pair<int64_t, int64_t>>{{25 * one, 4 * one}}));
  expect_ledger();
}

// With "PIM" naming '4' the filed invoice prints through its report program: the PDF it makes
// shows the vendor with the address, the lines at their costs, the freight and the total.
TEST_F(InvoiceFiling, TheFiledInvoicePrintsThroughItsReportProgram) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("pi_print_pdf_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const int64_t vendor = record(get_name_table,
                                {{1, "OAKS"},
                                 {2, "Oak Street Lumber"},
                                 {4, "12 Mill Road"},
                                 {5, "Lincoln"},
                                 {6, "NE"},
                                 {7, "68508"}},
                                {}, {{-2, 2, get_name_vendor}});
  char reader[260] = {};
  acc_station_get("ACROBAT PATH", reader, sizeof reader);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", folder.c_str()), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", "A"), up_ok);
  memory_module *defs = rconel(db_, ptr_definitions_slot);
  ASSERT_NE(defs, nullptr);
  fld_put(defs, ptr_def::windows_name, 1, prn_pdf_printer);
  fld_put(defs, ptr_def::description, 1, "PDF");
  fld_put(defs, ptr_def::id, 1, "4242");
  ASSERT_NE(rcwrtd(db_, defs), 0);
  ptr_set_backend(nullptr);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "4"), up_ok);

  type(
      w_, "P-4401",
      {{"3", "3", "Oak boards", "125000", "37500", true}, {"1", "1", "Delivery pallet", "", "900"}},
      "1250", "", vendor);
  const int64_t dma = file(w_);
  up_store_set(nullptr, "PIM", "");
  ASSERT_NE(dma, 0) << msg_log_text(0);
  std::vector<fs::path> made;
  for (const auto &f : fs::directory_iterator(folder))
    if (f.path().extension() == ".pdf") made.push_back(f.path());
  ASSERT_EQ(made.size(), 1u) << msg_log_text(0);
  const std::string text = pdf_page_text(made[0].string(), 1);
  const char *expected[] = {"PURCHASE INVOICE",
                            "Invoice P-4401",
                            "Date 12/28/2026",
                            "Oak Street Lumber",
                            "12 Mill Road",
                            "Lincoln, NE 68508",
                            "Vendor OAKS",
                            "WIDGET",
                            "Oak boards",
                            "12.50",
                            "375.00",
                            "Delivery pallet",
                            "9.00",
                            "Freight",
                            "12.50",
                            "Total",
                            "396.50"};
  for (const char *s : expected) EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  acc_station_set("ACROBAT PATH", reader);
  up_store_set(nullptr, "PDF FOLDER", "");
  up_store_set(nullptr, "FORMS DESTINATION", "");
  fs::remove_all(folder);
}

// Taking a filing back: the stock leaves, the order's due quantity comes back with its place in
// the items' lists and is open again, and the entry is voided ('V') or deleted (any other
// letter: a deleted invoice's postings never stay live).
TEST_F(InvoiceFiling, TakingBackPutsTheOrderAndStockBackAndVoidsOrDeletesTheEntry) {
  struct take_case {
    char mode;
    bool voided;  // else deleted
    bool split;   // the order's line received on two lines (as serial numbers make them)
  } const cases[] = {{'V', true, false}, {'D', false, true}, {'X', false, false}};
  int number = 300;
  for (const take_case &c : cases) {
    SCOPED_TRACE(std::string(1, c.mode));
    const int64_t po = order(("PT" + std::to_string(number)).c_str(), vendor_, {"4"});
    if (c.split)
      type(w_, std::to_string(++number).c_str(),
           {{"2", "2", "Widget", "250000", "5000", true},
            {"2", "2", "Widget", "250000", "5000", true}});
    else
      type(w_, std::to_string(++number).c_str(), {{"4", "4", "Widget", "250000", "10000", true}});
    put(w_, "PO", "PO");
    put_link(w_, "PO", po);
    const int64_t dma = file(w_);
    ASSERT_NE(dma, 0) << msg_log_text(0);
    ASSERT_EQ(dues(po, 1), std::vector<std::string>{"0"});
    ASSERT_NE(item(po, po_item_flags, 2) & po_flag_closed, 0);
    const int64_t entry = entry_of(dma);
    int64_t voiding = 0;
    as_screen(w_, [&] {
      pi_block *b = block(w_);
      b->doc_dma = dma;
      b->doc_rec = rcredlf(db_, low_word(dma), high_word(dma), pi_file(db_));
      ASSERT_NE(b->doc_rec, nullptr);
      pi_take_back(w_, db_, c.mode, &voiding);
      for (memory_module **m : {&b->doc_rec, &b->tj_rec}) {
        if (*m) sb_free_module(*m);
        *m = nullptr;
      }
      b->doc_dma = 0;
    });
    invoices_[dma] = false;
    EXPECT_EQ(dues(po, 1), std::vector<std::string>{"4"});
    EXPECT_EQ(item(po, po_item_flags, 2) & po_flag_closed, 0);
    const std::vector<int64_t> listed = links_of(item_, pur_item_orders);
    EXPECT_NE(std::find(listed.begin(), listed.end(), po), listed.end());
    EXPECT_EQ(layers(), (std::vector<std::pair<int64_t, int64_t>>{}));
    trn_entry head{};
    if (c.voided) {
      EXPECT_NE(voiding, 0);
      ASSERT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
      EXPECT_NE(head.state & trn_state_voided, 0);
    } else {
      EXPECT_EQ(voiding, 0);
      EXPECT_NE(trn_read(db_, entry, &head, nullptr, 0), 0);
    }
    expect_ledger();
  }
}

// What the check refuses, at its prompt, before anything is written; and the jobs of the lines:
// a stock line loses its job, a job's line charges the job's work in progress and lists the
// invoice on the job.
TEST_F(InvoiceFiling, TheCheckRefusesAtThePromptBeforeAnythingIsWritten) {
  const int64_t closed_job = record(get_job_table, {{1, "J-9"}}, {}, {{-2, 2, 0x0002}});
  struct check_case {
    const char *what;
    const char *label, *text;  // typed over the good invoice
    int64_t link;              // the label's link at line 1 (-1: left)
    const char *message, *at;
    uint16_t line;
  } const cases[] = {
      {"no vendor", "NM", "", 0, "Name error", "NM", 1},
      {"no number", "PI", "", -1, "Control number error", "PI", 1},
      {"the void letter", "FL", "0", -1, "", "", 1},
  };
  int number = 400;
  for (const check_case &c : cases) {
    SCOPED_TRACE(c.what);
    type(w_, std::to_string(++number).c_str(), {{"1", "1", "Paper", "", "1200"}});
    put(w_, c.label, c.text);
    if (c.link >= 0) put_link(w_, c.label, c.link);
    EXPECT_EQ(file(w_), 0);
    if (c.message[0]) {
      EXPECT_TRUE(shown(c.message)) << msg_log_text(0);
      EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, c.at));
    }
    EXPECT_EQ(pi_find_number(db_, std::to_string(number).c_str(), 0), 0);
  }
  // A closed job on line 2 is named.
  type(w_, "450", {{"1", "1", "Paper", "", "1200"}, {"1", "1", "Labour", "", "800"}});
  const uint16_t job_p = static_cast<uint16_t>(session_prompt(s_, w_, "AC") + 5);
  fld_put_dint(session_data(s_, w_), static_cast<int16_t>(job_p), 2, low_word(closed_job),
               high_word(closed_job));
  EXPECT_EQ(file(w_), 0);
  EXPECT_TRUE(shown("Job J-9 is closed or voided. You can't file or change this purchase invoice"));
  EXPECT_EQ(w_->cur_line, 2);
  EXPECT_EQ(pi_find_number(db_, "450", 0), 0);

  const int64_t wip = account("1400", "Work in progress");
  names_[wip] = "wip";
  const int64_t job = record(get_job_table, {{1, "J-10"}}, {{10, wip}});
  type(w_, "451", {{"1", "1", "Widget", "10000", "100", true}, {"1", "1", "Labour", "", "800"}});
  for (int16_t line : {1, 2})
    fld_put_dint(session_data(s_, w_), static_cast<int16_t>(job_p), line, low_word(job),
                 high_word(job));
  const int64_t dma = file(w_);
  ASSERT_NE(dma, 0) << msg_log_text(0);
  EXPECT_EQ(links_of(job, 9), std::vector<int64_t>{dma});
  trn_entry head{};
  std::vector<trn_line> lines(8);
  ASSERT_EQ(trn_read(db_, entry_of(dma), &head, lines.data(), 8), 0);
  EXPECT_EQ(lines[0].job, 0);
  EXPECT_EQ(lines[1].job, job);
  EXPECT_EQ(lines[0].account, expense_);
  EXPECT_EQ(lines[1].account, wip);  // a job's line charges its work in progress
  expect_ledger();
}

// A line whose description names its serial number gets the serial record when filed: found
// under the item, else made; its stock is received on it.
TEST_F(InvoiceFiling, ASerialNumberInTheDescriptionIsFoundOrMade) {
  ASSERT_EQ(up_store_set_right(purch_test::clerk, 8, 11, 3), up_ok);
  const int64_t known = record(get_aux_table, {{1, "77"}}, {{2, item_}}, {{-2, 2, get_aux_serial}});
  type(w_, "601",
       {{"1", "1", "Widget, S/N: 77", "250000", "2500", true},
        {"1", "1", "Widget, S/N: 78", "250000", "2500", true}});
  put(w_, "IN", "WIDGET.77", 1);
  put(w_, "IN", "WIDGET.78", 2);
  const int64_t dma = file(w_);
  ASSERT_NE(dma, 0) << msg_log_text(0);
  const std::vector<int64_t> serials = links_of(dma, pi_link_serial);
  ASSERT_EQ(serials.size(), 2u);
  EXPECT_EQ(serials[0], known);
  EXPECT_NE(serials[1], 0);
  EXPECT_NE(serials[1], known);
  EXPECT_EQ(text(serials[1], 1, 1), "78");
  memory_module *r = rcred(db_, low_word(item_), high_word(item_));
  ASSERT_NE(r, nullptr);
  std::vector<int64_t> on;
  for (const inv_layer &l : inv_read_layers(r))
    if (l.quantity) on.push_back(l.serial);
  sb_free_module(r);
  EXPECT_EQ(on, serials);
  expect_ledger();
}

// After filing the screen starts the next invoice, keeps the lines as a new one (copy), or shows
// the filed invoice again (reload).
TEST_F(InvoiceFiling, AfterFilingTheScreenStartsCopiesOrShowsAgain) {
  struct after_case {
    const char *what;
    uint16_t copy, reload;
    const char *number, *mode, *line, *vendor_invoice, *flags;
  } const cases[] = {
      {"the next invoice", 0, 0, "2002", "Add:", "", "", ""},
      {"a copy", 1, 0, "2003", "Add:", "Paper", "", ""},
      {"shown again", 0, 1, "2003", "Select:", "Paper", "V-1", "6"},
  };
  smod_store_number(db_, "pi", "pi", 0, globals_block()->station_id, "2001");
  std::string number = "2001";
  for (const after_case &c : cases) {
    SCOPED_TRACE(c.what);
    type(w_, number.c_str(), {{"1", "1", "Paper", "", "1200"}});
    put(w_, "VI", "V-1");
    put(w_, "FL", "6");
    const int64_t dma = file(w_, false, [&](pi_block *b) {
      b->copy_request = c.copy;
      b->reload_request = c.reload;
    });
    ASSERT_NE(dma, 0) << msg_log_text(0);
    EXPECT_EQ(value(w_, "PI"), c.number);
    EXPECT_EQ(value(w_, "@"), c.mode);
    EXPECT_EQ(value(w_, "DS", 1), c.line);
    EXPECT_EQ(value(w_, "VI"), c.vendor_invoice);
    EXPECT_EQ(value(w_, "FL"), c.flags);
    EXPECT_EQ(block(w_)->changed, c.copy);
    EXPECT_EQ(block(w_)->doc_dma, c.reload ? dma : 0);
    number = value(w_, "PI");
    if (c.reload) number = "2004";
  }
  expect_ledger();
}

// A line received 0 times with an added cost files: nothing is received, and the added cost is
// not divided by the quantity.
TEST_F(InvoiceFiling, NothingReceivedWithAnAddedCostFiles) {
  type(w_, "611", {{"5", "0", "Widget", "250000", "0", true}, {"1", "1", "Paper", "", "300"}});
  put(w_, "AD", "500", 1);
  const int64_t dma = file(w_);
  ASSERT_NE(dma, 0) << msg_log_text(0);
  EXPECT_EQ(layers(), (std::vector<std::pair<int64_t, int64_t>>{}));
  EXPECT_EQ(text(dma, pi_fld_added, 1), "500");
  expect_ledger();
}

// The right to add an invoice holds for keys played into the screen too.
TEST_F(InvoiceFiling, PlayedKeysNeedTheRightToAdd) {
  ASSERT_EQ(up_store_set_right(purch_test::clerk, purch_test::invoice_class,
                               purch_test::invoice_item, 0xFFFF & ~0x2u),
            up_ok);
  type(w_, "621", {{"1", "1", "Paper", "", "300"}});
  EXPECT_EQ(file(w_, false, [&](pi_block *) { w_->auto_mode = 1; }), 0);
  as_screen(w_, [&] { w_->auto_mode = 0; });
  EXPECT_EQ(pi_find_number(db_, "621", 0), 0);
  ASSERT_EQ(up_store_set_right(purch_test::clerk, purch_test::invoice_class,
                               purch_test::invoice_item, 0xFFFF),
            up_ok);
  type(w_, "622", {{"1", "1", "Paper", "", "300"}});
  EXPECT_NE(file(w_, false, [&](pi_block *) { w_->auto_mode = 1; }), 0) << msg_log_text(0);
  as_screen(w_, [&] { w_->auto_mode = 0; });
  expect_ledger();
}

}  // namespace
