// A stored invoice handed to the invoice screen of a running session: the product's screen
// opens showing it, and the first change loads it again under its record lock.
#include <gtest/gtest.h>

#include <string>

#include "common/global_block.h"
#include "invoice_record.h"
#include "rt/error.h"
#include "rt/string.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;

// One company serves the whole suite, while a test files its own invoice in it and opens the
// screen through the session.
class ShowInvoiceSession : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_show_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  // An invoice of a customer of the test's own, filed in the session's company.
  test_filed_invoice file_invoice(const char *number) {
    // The database comes from the global block, so the invoice is filed in the company the session
    // currently has open.
    const int16_t db = static_cast<int16_t>(globals_block()->current_db);
    EXPECT_EQ(si_define_invoice_table(db), up_ok);
    auto account = [&](const char *n) {
      RelGL g{};
      g.gl_account = file_test_account(db, {n, "Show test"});
      return g;
    };
    test_invoice inv;
    inv.number = number;
    inv.customer = file_test_name(db, {"SHOWCO", "Show Company", tn_customer, 0, "Lincoln", "NE",
                                       "68508", "", "", "5 Oak Road"});
    inv.date = str_date_from_ymd(2026, 12, 2);
    test_invoice_line line;
    line.item = file_test_item(db, {"SHOW1", "Show item"});
    line.description = "Show item";
    // Quantities and prices have four decimals, amounts two: 3 x 2.5000 = 7.50, stored as 750. No
    // tax is added, so the totals read 750 as well.
    line.ordered = line.shipped = 30000;
    line.price = 25000;
    line.amount = 750;
    line.sales = account("4999");
    inv.lines = {line};
    inv.receivable = account("1199");
    inv.cash_account = account("1099");
    const test_filed_invoice f = file_test_invoice(db, inv);
    EXPECT_NE(f.invoice, 0) << msg_log_text(0);
    return f;
  }
};

TEST_F(ShowInvoiceSession, AHandedInvoiceOpensShownAndItsFirstChangeLocksIt) {
  const test_filed_invoice f = file_invoice("S-501");
  // Has to come before the change below: without the right did_it_change refuses and the invoice
  // stays in select mode.
  billing_test::grant_invoice_rights(billing_test::clerk, 4);  // may change a filed invoice
  PWS *host = pws_preamble();
  // The address has to be in place before open(), since the screen looks for it while opening. It
  // takes the address and leaves 0 behind.
  host->handoff_dma = f.invoice;
  PWS *w = s_.open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(host->handoff_dma, 0) << "taken by the invoice screen";

  struct Case {
    const char *label, *text;
  };
  // The date reads month, day, year: December 2, 2026 is 12022026.
  const Case cases[] = {{"@", "Select:"}, {"SI", "S-501"}, {"NM", "SHOWCO"},  {"IN", "SHOW1"},
                        {"QS", "3"},      {"AM", "750"},   {"AC", "4999"},    {"TT", "750"},
                        {"GT", "750"},    {"TN", "1199"},  {"DT", "12022026"}};
  for (const Case &c : cases) EXPECT_EQ(s_.value(w, c.label), c.text) << c.label;
  si_block *b = s_.block(w);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->doc_dma, f.invoice);
  EXPECT_EQ(b->tj_dma, f.entry);

  // A successful call doesn't prove that the invoice was taken for editing; the mode prompt,
  // edit_mode and the locked copy do.
  ASSERT_EQ(s_.call(w, "did_it_change"), drive_ok);
  EXPECT_EQ(s_.value(w, "@"), "Change:");
  EXPECT_EQ(b->edit_mode, 1);
  ASSERT_NE(b->doc_rec, nullptr);
  EXPECT_TRUE(b->doc_rec->flags & mmd_flag_locked_copy);
  take_messages();
}

}  // namespace
