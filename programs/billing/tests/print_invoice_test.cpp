// Printing a filed invoice from the invoice screen of a running session: the print runs the
// "PIM" setting names, in their order, each through its report program (the invoice form, the
// picking list and the packing slip, or the receipt), the printed invoice read back from its
// PDF, the print key's form alone, and report programs that never come up or never close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "common/global_block.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rptrun.h"
#include "filing.h"
#include "invoice_record.h"
#include "platform/print/print_job.h"
#include "post_invoice.h"
#include "programs/common/doc_print.h"
#include "pws.h"
#include "report/printers/backend.h"
#include "report/printers/definition.h"
#include "report/printers/printer_list.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/error_backend.h"
#include "rt/field.h"
#include "rt/run.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"
#include "testsupport/page_rows.h"
#include "testsupport/pdf_tools.h"

namespace {

namespace fs = std::filesystem;
using billing_test::billing_session_test;

using billing_test::text_at;

class PrintInvoice : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_print_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    if (HasFatalFailure()) return;
    db_ = static_cast<int16_t>(globals_block()->current_db);
    const test_account chart[] = {{"4997", "Print sales"},
                                  {"5997", "Print cost"},
                                  {"1397", "Print stock"},
                                  {"2397", "Print tax"},
                                  {"1197", "Print receivable"}};
    ASSERT_NO_FATAL_FAILURE(file_chart(db_, chart, accounts_));
    customer_ = file_test_name(db_, {"PRINTCO", "Print Company", tn_customer, 0, "Omaha", "NE",
                                     "68102", "", "", "9 Pine Road"});
    ASSERT_NE(customer_, 0);
    items_[0] = file_test_item(db_, {"PRN1", "Tulips"});
    items_[1] = file_test_item(db_, {"PRN2", "Vases"});
    ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_));
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    // The forms stay in the page buffer this suite reads, whatever the company's own
    // destination says.
    ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", ""), up_ok);
    printed_.listen();
    take_messages();
  }
  void TearDown() override {
    printed_.stop();
    up_store_set(nullptr, "PIM", "");
    up_store_set(nullptr, "FORMS DESTINATION", "");
    doc_print_set_deadline(0);
    billing_session_test::TearDown();
  }

  // Row 0 of each page printed since the last clear_pages.
  std::vector<std::string> pages() const { return printed_.rows(); }
  void clear_pages() { printed_.clear(); }

  // Runs fn on this thread with the screen's work space as its own while the screen is idle.
  void as_screen(const std::function<void()> &fn) { s_.as_screen(w_, fn); }

  void put_link(const char *label, int64_t v, uint16_t line = 1) {
    s_.put_link(w_, label, v, line);
  }
  void put_account(const char *label, const char *number, uint16_t line = 1) {
    s_.put(w_, label, number, line);
    put_link(label, accounts_.at(number), line);
  }

  // Two lines charged to the customer, taxed, posted as filing posts them.
  void post_fixture(const char *number) {
    // Each fixture is a new invoice.
    as_screen([&] {
      for (memory_module **m : {&b_->doc_rec, &b_->tj_rec}) {
        if (*m) sb_free_module(*m);
        *m = nullptr;
      }
      b_->doc_dma = b_->tj_dma = 0;
    });
    const text_at texts[] = {
        {"SI", 1, number},
        {"NM", 1, "PRINTCO"},
        {"DT", 1, "12032026"},
        {"PO", 1, "PO-31"},
        {"IN", 1, "PRN1"},
        {"IN", 2, "PRN2"},
        {"DS", 1, "Tulips"},
        {"DS", 2, "Vases"},
        {"QO", 1, "2"},
        {"QS", 1, "2"},
        {"QO", 2, "1"},
        {"QS", 2, "1"},
        // The demo's "UP" shows two decimals: 12.35 and 5.00.
        {"UP", 1, "1235"},
        {"UP", 2, "500"},
        {"AM", 1, "2469"},
        {"AM", 2, "500"},
        {"TX", 1, "Y"},
        {"TX", 2, "Y"},
        {"TA", 1, "204"},
        {"TT", 1, "3173"},
    };
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
    put_link("NM", customer_);
    put_link("IN", items_[0], 1);
    put_link("IN", items_[1], 2);
    put_account("AC", "4997", 1);
    put_account("AC", "4997", 2);
    put_account("TC", "2397");
    put_account("TN", "1197");
    b_->cur_tax_rate = 0.0825;
    as_screen([&] { si_post_invoice(w_, static_cast<uint16_t>(db_)); });
    ASSERT_NE(b_->doc_dma, 0) << msg_log_text(0);
    ASSERT_NE(b_->tj_dma, 0) << msg_log_text(0);
  }

  // The printer a PDF goes to, as the printer set-up defines it: "PDF" on the PDF printer.
  void define_pdf_printer() {
    memory_module *defs = rconel(db_, ptr_definitions_slot);
    ASSERT_NE(defs, nullptr);
    fld_put(defs, ptr_def::windows_name, 1, prn_pdf_printer);
    fld_put(defs, ptr_def::description, 1, "PDF");
    fld_put(defs, ptr_def::id, 1, "4242");
    ASSERT_NE(rcwrtd(db_, defs), 0);
    ptr_set_backend(nullptr);  // the printer list is made again with it
  }

  void print_runs(const char *pim, bool first_only = false) {
    ASSERT_EQ(up_store_set(nullptr, "PIM", pim), up_ok);
    as_screen([&] { si_print_runs(w_, first_only); });
  }

  // What went wrong, of the messages: not the report run time's page counts and status texts.
  // The print server this machine lacks is no fault here.
  std::vector<std::string> complaints() {
    std::vector<std::string> out;
    for (const std::string &m : take_messages())
      if (m.find("No print server answers") == std::string::npos &&
          (m.find("did not") != std::string::npos || m.find("not on file") != std::string::npos ||
           m.find("Can't") != std::string::npos || m.find("printer") != std::string::npos ||
           m.find("PDF") != std::string::npos))
        out.push_back(m);
    return out;
  }

  int16_t db_ = 0;
  std::map<std::string, int64_t> accounts_;
  int64_t customer_ = 0;
  int64_t items_[2] = {};
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
  page_rows printed_;
};

// Each run prints the invoice just filed, in the order 8, 9, A whatever the setting's order;
// with the point-of-sale receipt in force ("IS=S") the form is the receipt.
TEST_F(PrintInvoice, EachRunThePimSettingNamesPrintsTheInvoiceInItsOrder) {
  struct Case {
    const char *pim, *number;
    bool receipt;
    std::vector<std::string> forms;
  };
  const Case cases[] = {{"A98", "PR-101", false, {"INVOICE", "PICKING LIST", "PACKING SLIP"}},
                        {"9", "PR-102", false, {"PICKING LIST"}},
                        {"A", "PR-103", false, {"PACKING SLIP"}},
                        {"", "PR-104", false, {}},
                        {"8A", "PR-105", true, {"RECEIPT", "PACKING SLIP"}}};
  auto *ps = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
  ASSERT_NE(ps, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pim);
    post_fixture(c.number);
    clear_pages();
    ps->receipt_invoice = c.receipt ? 1 : 0;
    print_runs(c.pim);
    ps->receipt_invoice = 0;
    const std::vector<std::string> rows = pages();
    ASSERT_EQ(rows.size(), c.forms.size());
    for (size_t i = 0; i < c.forms.size(); ++i) {
      EXPECT_NE(rows[i].find(c.forms[i]), std::string::npos) << rows[i];
      if (c.forms[i] != "RECEIPT") {  // the receipt names the invoice on its third row
        EXPECT_NE(rows[i].find(std::string("Invoice ") + c.number), std::string::npos) << rows[i];
      }
    }
    EXPECT_EQ(complaints(), std::vector<std::string>{});
    if (PWS *child = w_->child_pws.load()) {
      EXPECT_EQ(child->hwnd.load(), nullptr) << "every report program's screen closed";
    }
  }
}

// The print key prints the form of the invoice shown and nothing else the setting names; with
// the point-of-sale receipt in force ("IS=S") the receipt is the form.
TEST_F(PrintInvoice, ThePrintKeyPrintsTheFormAlone) {
  post_fixture("PR-201");
  ASSERT_EQ(up_store_set(nullptr, "PIM", "89A"), up_ok);
  struct Case {
    bool receipt;
    const char *form;
  };
  for (const Case &c : {Case{false, "INVOICE"}, Case{true, "RECEIPT"}}) {
    SCOPED_TRACE(c.form);
    auto *ps = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
    ASSERT_NE(ps, nullptr);
    ps->receipt_invoice = c.receipt ? 1 : 0;
    clear_pages();
    ASSERT_EQ(s_.call(w_, "print"), drive_ok);
    // The receipt's screen prints as it starts, in a screen of its own.
    for (int i = 0; i < 500 && pages().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> rows = pages();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find(c.form), std::string::npos) << rows[0];
    EXPECT_EQ(complaints(), std::vector<std::string>{});
    ps->receipt_invoice = 0;
  }
}

// A filed invoice shown unchanged and filed with the print key goes straight to its print runs;
// with the file key nothing is printed.
TEST_F(PrintInvoice, AnUnchangedInvoiceFiledWithThePrintKeyIsPrinted) {
  post_fixture("PR-401");
  const int64_t dma = b_->doc_dma;
  ASSERT_NE(dma, 0);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "8"), up_ok);
  struct Case {
    uint16_t key;
    size_t pages;
  };
  for (const Case c : {Case{319, 0}, Case{320, 1}}) {
    SCOPED_TRACE(c.key);
    as_screen([&] {
      for (memory_module **m : {&b_->doc_rec, &b_->tj_rec}) {
        if (*m) sb_free_module(*m);
        *m = nullptr;
      }
      b_->doc_dma = dma;
      b_->edit_mode = 0;
      si_show_invoice(w_, static_cast<uint16_t>(db_));
    });
    ASSERT_EQ(s_.value(w_, "@"), "Select:");
    clear_pages();
    {
      scr_drive_hold hold(w_, "N");
      ASSERT_TRUE(hold.held());
      w_->pmt_ctl.end_key = c.key;
      ASSERT_EQ(scr_drive_call(hold.get(), "billing", "file", nullptr, nullptr), drive_ok);
    }
    const std::vector<std::string> rows = pages();
    ASSERT_EQ(rows.size(), c.pages);
    if (c.pages) {
      EXPECT_NE(rows[0].find("Invoice PR-401"), std::string::npos) << rows[0];
    }
    EXPECT_EQ(complaints(), std::vector<std::string>{});
  }
}

// The invoice form printed to a PDF shows what was filed: the customer with the address, the
// lines, the totals.
TEST_F(PrintInvoice, ThePrintedInvoiceIsAPdfOfTheCustomerTheLinesAndTheTotals) {
  const fs::path folder =
      fs::temp_directory_path() / ("billing_print_pdf_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  char reader[260] = {};
  acc_station_get("ACROBAT PATH", reader, sizeof reader);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", folder.c_str()), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", "A"), up_ok);
  define_pdf_printer();
  post_fixture("PR-301");
  print_runs("8");
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  std::vector<fs::path> made;
  for (const auto &f : fs::directory_iterator(folder))
    if (f.path().extension() == ".pdf") made.push_back(f.path());
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(pdf_pages(made[0].string()), 1);
  const std::string text = pdf_page_text(made[0].string(), 1);
  const char *shown[] = {"INVOICE",
                         "Invoice PR-301",
                         "Date 12/03/2026",
                         "Print Company",
                         "9 Pine Road",
                         "Omaha, NE 68102",
                         "Customer PRINTCO",
                         "P.O. PO-31",
                         "PRN1",
                         "Tulips",
                         "12.35",
                         "24.69",
                         "PRN2",
                         "Vases",
                         "5.00",
                         "Subtotal",
                         "29.69",
                         "Tax",
                         "2.04",
                         "Total",
                         "31.73"};
  for (const char *s : shown) EXPECT_NE(text.find(s), std::string::npos) << s << " in\n" << text;
  acc_station_set("ACROBAT PATH", reader);
  up_store_set(nullptr, "PDF FOLDER", "");
  fs::remove_all(folder);
}

// While the form's program shows a box that waits for the user (here: its printer is not there)
// the invoice waits as long as the user takes, past its deadline: the program closes after the
// box, and nothing says it did not.
namespace {
std::atomic<int> boxes_shown{0};
int32_t slow_reader(msg_request *r) {
  if (r->kind != msg_kind_show || !r->text || !std::strstr(r->text, "is not there"))
    return msg_backend_declined;
  ++boxes_shown;
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));  // the user reads it
  return 1;
}
}  // namespace

TEST_F(PrintInvoice, TheFormsProgramWaitsForTheUserReadingItsBoxPastTheDeadline) {
  post_fixture("PR-207");
  ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", "P;nowhere"), up_ok);
  doc_print_set_deadline(1500);
  msg_set_backend(slow_reader);
  print_runs("8");
  msg_set_backend(nullptr);
  EXPECT_EQ(boxes_shown.load(), 1);
  for (const std::string &m : complaints())
    EXPECT_EQ(m.find("did not close"), std::string::npos) << m;
}

// A report program that never comes up, or whose screen never closes, costs the invoice the
// deadline of the wait, is said, and leaves the other runs to print.
class PrintInvoiceStuck : public PrintInvoice {
 protected:
  // A form screen that takes no key: F3 prints nothing and F9 does not close it.
  static void SetUpTestSuite() {
    make_suite_company("billing_print_stuck_", {"screen ZRK115\nnumber 9511\nprompt FROM\n"
                                                "  text \"From\"\n  patch 10 10 60 18\n"
                                                "  picture \"**********\"\n"
                                                "  mask 70 10 120 18\n"});
  }
  void SetUp() override {
    PrintInvoice::SetUp();
    doc_print_set_deadline(2500);
  }
  void TearDown() override {
    if (form_) run_register_program("zrk115", form_);
    PrintInvoice::TearDown();
  }

  // si_print_runs on a thread of its own: false when it has not returned by far past its
  // deadlines (the test then fails instead of hanging).
  bool runs_return(const char *pim) {
    EXPECT_EQ(up_store_set(nullptr, "PIM", pim), up_ok);
    auto done =
        std::async(std::launch::async, [&] { as_screen([&] { si_print_runs(w_, false); }); });
    return done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  }

  run_program_entry form_ = nullptr;
};

int32_t never_opens(const char *) {
  return 1;
}

TEST_F(PrintInvoiceStuck, AFormThatNeverComesUpIsSaidAndTheListsStillPrint) {
  form_ = run_find_program("zrk115");
  ASSERT_NE(form_, nullptr);
  ASSERT_EQ(run_register_program("zrk115", never_opens), 0);
  post_fixture("PR-401");
  clear_pages();
  ASSERT_TRUE(runs_return("8A"));
  EXPECT_EQ(complaints(), std::vector<std::string>{"Report program zrk115 did not start."});
  const std::vector<std::string> rows = pages();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("PACKING SLIP"), std::string::npos) << rows[0];
}

TEST_F(PrintInvoiceStuck, AFormThatNeverClosesIsSaidAndGivenBack) {
  post_fixture("PR-402");
  ASSERT_EQ(up_store_set(nullptr, "PIM", "8"), up_ok);
  auto done = std::async(std::launch::async, [&] { as_screen([&] { si_print_runs(w_, false); }); });
  // While the run waits for the form to close, the form is held.
  PWS *form = nullptr;
  for (int i = 0; i < 1000 && !form; ++i) {
    PWS *c = w_->child_pws.load();
    if (c && c->hwnd.load() && std::strcmp(c->screen_name, "ZRK115") == 0) form = c;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(form, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const int held = form->use_count.load();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(complaints(), std::vector<std::string>{"Report program zrk115 did not close."});
  EXPECT_NE(form->hwnd.load(), nullptr) << "it is still open";
  EXPECT_EQ(form->use_count.load(), held - 1) << "the run gave its hold back";
}

}  // namespace
