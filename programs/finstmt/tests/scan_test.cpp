// The journal scan of a column: the debit and credit rules of columns and lines, document
// types, voided entries, 'X' accounts, the column's profit centers, the cash basis of invoices
// and their payments, and an account on several lines.
#include <gtest/gtest.h>

#include "statement_ledger.h"

namespace {

class Scans : public StatementLedger {
 protected:
  void SetUp() override {
    StatementLedger::SetUp();
    for (const char *k : {"1000", "2000", "3000"}) gl(k);
  }
  const column period{"", col_flag_period, 0, 100};
};

TEST_F(Scans, DebitsAndCreditsOfColumnsAndLines) {
  post(10, {{10000, "1000"}, {-10000, "2000"}});
  struct Case {
    const char *col_flags;
    int64_t a, b;
  };
  for (const Case &c : {Case{"", 10000, -10000}, Case{"Y", 10000, 0}, Case{"Z", 0, -10000}}) {
    run(form({{"1000", "", "", "2"}, {"2000", "", "", "2"}}),
        {{c.col_flags, col_flag_balance, 0, 50}});
    EXPECT_EQ(cell(0, "1000"), c.a) << c.col_flags;
    EXPECT_EQ(cell(0, "2000"), c.b) << c.col_flags;
  }
  // In a debit column: a line with 'U' and 'V' takes all amounts, as does one with 'V' only;
  // 'U' alone keeps to debits; a line without a flag text follows the column.
  run(form({{"2000"}, {"2000", "", "", "2UV"}, {"2000", "", "", "2V"}, {"2000", "", "", "2U"}}),
      {{"Y", col_flag_period, 0, 50}});
  for (int n = 0; n < 4; ++n)
    EXPECT_EQ(cell(0, "2000", n), (n == 1 || n == 2) ? -10000 : 0) << "line " << n + 1;
  // A 'V' line in a plain column takes credits only.
  run(form({{"1000", "", "", "2V"}, {"2000", "", "", "2V"}}), {period});
  EXPECT_EQ(cell(0, "1000"), 0);
  EXPECT_EQ(cell(0, "2000"), -10000);
}

TEST_F(Scans, DocumentTypes) {
  const int64_t inventory = document();
  const int64_t plain = document();
  memory_module *m = rcredl(db_, low_word(inventory), high_word(inventory));
  fld_put_dint(m, -2, 2, 0x10, 0);
  ASSERT_NE(rcwrtd(db_, m), 0);
  post(10, {{1000, "1000"}, {-1000, "2000"}}, trn_type_sales_invoice);
  post(11, {{300, "1000"}, {-300, "2000"}}, trn_type_purchase_invoice);
  post(12, {{20, "1000"}, {-20, "2000"}}, trn_type_journal, plain);
  post(13, {{4, "1000"}, {-4, "2000"}}, trn_type_journal, inventory);
  struct Case {
    const char *col_types, *line_types;
    int64_t a;
  };
  const Case cases[] = {
      {"45", "", 1300},   // invoices only
      {"45", "0", 1324},  // a line's "0": every type
      {"45", "6", 24},    // a line's own types
      {"0", "", 1324},    // a column's "0": every type
      {"7", "", 4},       // inventory-journal entries
      {"", "4", 1000},    // a line's types in a plain column
  };
  for (const Case &c : cases) {
    memory_module *f = form({{"1000", "", "", "2"}});
    if (*c.line_types) fld_put(f, form_fld::line_doctypes, 1, c.line_types);
    run(f, {{"", col_flag_period, 0, 50, c.col_types}});
    EXPECT_EQ(cell(0, "1000"), c.a) << c.col_types << " / " << c.line_types;
  }
}

TEST_F(Scans, VoidedEntriesChangeNothing) {
  post(10, {{500, "1000"}, {-500, "2000"}});
  void_entry(post(20, {{7000, "1000"}, {-7000, "2000"}}));
  run(form({{"1000", "", "", "2"}}), {period, {"Y", col_flag_balance, 0, 50}});
  EXPECT_EQ(cell(0, "1000"), 500);
  EXPECT_EQ(cell(1, "1000"), 500);
}

TEST_F(Scans, XAccountsOnly) {
  post(10, {{500, "1000"}, {-500, "2000"}});
  post(11, {{60, "3000"}, {-60, "2000"}});
  // Form flag 0x1000000 ('O'): only transactions that touch an 'X' account.
  run(form({{"1000", "", "", "2X"}, {"2000", "", "", "2"}}, "O"), {period});
  EXPECT_EQ(block_->x_count, 1);
  EXPECT_EQ(cell(0, "2000"), -500);
}

TEST_F(Scans, OneAccountOnTwoLinesCountsOnBoth) {
  post(10, {{500, "1000"}, {-500, "2000"}});
  run(form({{"1000", "", "", "2"}, {"1000", "", "", "2"}}), {period, {"", col_flag_balance, 0, 5}});
  EXPECT_EQ(cell(0, "1000", 0), 500);
  EXPECT_EQ(cell(0, "1000", 1), 500);
  EXPECT_EQ(cell(1, "1000", 0), 0);
  EXPECT_EQ(cell(1, "1000", 1), 0);
}

TEST_F(Scans, ColumnCentersWithTheirRelatives) {
  gl(".10");
  gl(".11", 0, 0, ".10");
  gl(".20");
  post(10, {{1, "1000", {".10"}}, {20, "1000", {".11"}}, {300, "1000", {".20"}}, {-321, "2000"}});
  run(form({{"1000", "", "", "2"}}), {{"", col_flag_period, 0, 50, "", ".10"},
                                      {"", col_flag_period, 0, 50, "", ".20"},
                                      {"", col_flag_period, 0, 50, "", ".10 TO .20,<.20>"}});
  EXPECT_EQ(cell(0, "1000"), 21);  // .10 and its child .11
  EXPECT_EQ(cell(1, "1000"), 300);
  EXPECT_EQ(cell(2, "1000"), 21);  // .20 left out
}

TEST_F(Scans, TheFormsCentersFilterEveryColumn) {
  gl(".10");
  gl(".20");
  post(10, {{100, "1000", {".10"}}, {7, "1000", {".20"}}, {-107, "2000"}});
  // The form selects center .10: lines of other centers or of none count nowhere.
  run(form({{"1000", "", "", "2"}, {"2000", "", "", "2"}}, "", ".10"),
      {{"", col_flag_balance, 0, 50}, period});
  ASSERT_EQ(block_->center_count, 1);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(cell(d, "1000"), 100) << d;
    EXPECT_EQ(cell(d, "2000"), 0) << d;
  }
}

TEST_F(Scans, LinesBesideABreakdownKeepTheirAmounts) {
  gl(".10");
  gl(".20");
  post(10, {{100, "1000", {".10"}}, {7, "1000", {".20"}}, {-107, "2000"}});
  // Line 1 broken down by center .10; line 2 not broken down.
  run(form({{"1000", "", "", "2", "", "", ".10"}, {"2000", "", "", "2"}}),
      {{"", col_flag_balance, 0, 50}, period});
  ASSERT_EQ(block_->center_detail, 1);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(cell(d, "1000", 0), 100) << d;  // the center's entry
    EXPECT_EQ(cell(d, "1000", 1), 100) << d;  // the account: what its centers hold
    EXPECT_EQ(cell(d, "2000"), -107) << d;
  }
}

TEST_F(Scans, ConsolidatedColumnsScanTheirCompanies) {
  post(10, {{500, "1000"}, {-500, "2000"}});
  post(60, {{40, "1000"}, {-40, "2000"}});
  memory_module *companies = rctmp();
  ASSERT_NE(companies, nullptr);
  forms_.push_back(companies);
  fld_put(companies, co_fld::name, 1, stmt_this_company);
  fld_put(companies, co_fld::name, 2, "!OTHER");
  block_->companies = companies;
  block_->company_count = 2;
  ASSERT_EQ(db_, 1) << "(THIS COMPANY) is database 1";
  memory_module *f = form({{"1000", "", "", "2"}});
  fld_put(f, form_fld::col_companies, 2, "2");  // the left-out company only
  run(f, {{"", col_flag_balance, 0, 50}, {"", col_flag_balance, 0, 50}, period});
  ASSERT_EQ(block_->line_last, 1);
  EXPECT_EQ(block_->lines[0].company, 1);
  EXPECT_EQ(cell(0, "1000"), 500);
  EXPECT_EQ(cell(1, "1000"), 0);
  EXPECT_EQ(cell(2, "1000"), 540);
}

// Cash basis: a purchase invoice of 1,000.00 (expense 3000, payable 2000) on day 10, paid by
// disbursements of 250.00 on days 20 and 25 (payable debited, cash 1000 credited).
class CashBasis : public Scans {
 protected:
  void invoice(bool with_payable, int payments) {
    std::map<std::pair<int16_t, int16_t>, std::string> texts;
    if (with_payable) texts[{8, 1}] = "2";
    invoice_ = document(texts);
    const int64_t tj =
        post(10, {{100000, "3000"}, {-100000, "2000"}}, trn_type_purchase_invoice, invoice_);
    link(invoice_, 1, 1, tj);
    for (int p = 0; p < payments; ++p) {
      const int64_t pay = document({{{5, 1}, "1"}}, {{{2, 1}, invoice_}});
      const int64_t ptj =
          post(static_cast<uint16_t>(20 + 5 * p), {{25000, "2000"}, {-25000, "1000"}}, 2, pay);
      link(pay, 1, 1, ptj);
      link(invoice_, 4, static_cast<int16_t>(p + 1), pay);
    }
  }
  memory_module *lines() {
    return form({{"3000", "", "", "2"}, {"2000", "", "", "2"}, {"1000", "", "", "2"}}, "%");
  }
  int64_t invoice_ = 0;
};

TEST_F(CashBasis, InvoicesInThePaidShare) {
  struct Case {
    const char *name;
    bool payable;
    int payments;
    column col;
    int64_t expense, payable_account, cash;
  };
  const Case cases[] = {
      {"a quarter paid (ratio 2,500)", true, 1, {"", col_flag_period, 0, 30}, 25000, 0, -25000},
      {"a balance column alike", true, 1, {"", col_flag_balance, 0, 30}, 25000, 0, -25000},
      {"paid after the column's days", true, 1, {"", col_flag_period, 0, 15}, 0, 0, 0},
      {"a payable of 0: the full amounts",
       false,
       0,
       {"", col_flag_period, 0, 30},
       100000,
       -100000,
       0},
      // The invoice dated before the days comes with the share paid in them.
      {"a payment for an earlier invoice",
       true,
       1,
       {"", col_flag_period, 15, 30},
       25000,
       0,
       -25000},
      // Two payments in the days bring the invoice once, with what both paid.
      {"two payments for an earlier invoice",
       true,
       2,
       {"", col_flag_period, 15, 30},
       50000,
       0,
       -50000},
      // Only what was paid in the days: the first payment falls before them.
      {"one payment before the days", true, 2, {"", col_flag_period, 22, 30}, 25000, 0, -25000},
  };
  for (const Case &c : cases) {
    // Each case on a journal of its own.
    for (const auto &[e, k] : model_) trn_delete(db_, e);
    model_.clear();
    invoice(c.payable, c.payments);
    run(lines(), {c.col});
    EXPECT_EQ(block_->cash_basis, 1);
    EXPECT_EQ(cell(0, "3000"), c.expense) << c.name;
    EXPECT_EQ(cell(0, "2000"), c.payable_account) << c.name;
    EXPECT_EQ(cell(0, "1000"), c.cash) << c.name;
  }
}

TEST_F(CashBasis, PaidShareRatio) {
  invoice(true, 1);
  memory_module *tj = nullptr;
  for (const auto &[e, k] : model_)
    if (k.day == 10) tj = rcred(db_, low_word(e), high_word(e));
  ASSERT_NE(tj, nullptr);
  EXPECT_EQ(paid_share(db_, tj, 100000, trn_type_purchase_invoice, 0, 30), 25000);
  EXPECT_EQ(paid_share(db_, tj, -7, trn_type_purchase_invoice, 0, 30), -1);
  EXPECT_EQ(paid_share(db_, tj, 100000, trn_type_purchase_invoice, 0, 19), 0);
  sb_free_module(tj);
}

// A sales invoice of lines 1 (800.00) and 2 (-200.00, paid with it): 600.00 to pay, 200.00
// paid at once; a receipt on day 20 pays the other 400.00 (its cash line 1).
TEST_F(CashBasis, SalesInvoiceShare) {
  const int64_t inv = document({{{15, 1}, "1"}, {{16, 1}, "2"}});
  const int64_t tj =
      post(10, {{80000, "1000"}, {-20000, "1000"}, {-60000, "3000"}}, trn_type_sales_invoice, inv);
  link(inv, 1, 1, tj);
  const int64_t pay = document({{{5, 1}, "1"}}, {{{2, 1}, inv}});
  const int64_t ptj = post(20, {{40000, "2000"}, {-40000, "1000"}}, 1, pay);
  link(pay, 1, 1, ptj);
  link(inv, 5, 1, pay);
  memory_module *r = rcred(db_, low_word(tj), high_word(tj));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(paid_share(db_, r, 60000, trn_type_sales_invoice, 0, 15), 19998);  // ratio 3,333
  EXPECT_EQ(paid_share(db_, r, 60000, trn_type_sales_invoice, 0, 30), 60000);  // all paid
  // From day 15 on only the receipt counts: 400.00 of 600.00.
  EXPECT_EQ(paid_share(db_, r, 60000, trn_type_sales_invoice, 15, 30), 39996);
  sb_free_module(r);
}

}  // namespace
