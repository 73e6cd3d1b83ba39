// An invoice to a customer billed in a foreign currency: every money prompt shows the invoice's
// currency and its companion the home amount, the totals' companions add up from the lines';
// filed, the record keeps the invoice's amounts and the journal entry the home ones, balanced;
// a date without a rate refuses filing and writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "billing.h"
#include "currency.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/exchange.h"
#include "rt/string.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"
#include "testsupport/invoice_company.h"
#include "testsupport/invoice_screen.h"

namespace {

using billing_test::clerk;
using billing_test::text_at;

constexpr uint32_t right_add = 0x2, right_edit = 0x4, right_change = 0x40;

class ForeignInvoice : public billing_test::invoice_screen_test {
 protected:
  ForeignInvoice() : invoice_screen_test(billing_test::sales_build) {}
  static void SetUpTestSuite() { make_suite_company("billing_currency_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    ASSERT_NO_FATAL_FAILURE(file_company(
        "Cur", '6',
        {"NORTHCO", "North Company", tn_customer, 0, "Thunder Bay", "ON", "P7B", "", "", "1 Dock"},
        {"CUR1", "Cedar"}));
    billing_test::grant_invoice_rights(clerk, right_add | right_edit | right_change);
    // Books in US dollars (as the demo company's are); the customer pays in Canadian dollars,
    // 0.75 from 1 November 2026.
    ASSERT_TRUE(
        bill_in_currency(db_, "USD", customer_, "CAD", str_date_from_ymd(2026, 11, 1), 750000));
    ASSERT_NO_FATAL_FAILURE(open_screen());
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    take_messages();
  }

  // Two cedars at 12.3456 (CAD) with a unit cost of 5.50, taxed, charged to the customer: the
  // customer chosen as its lookup chooses it, the totals worked out as the screen works them.
  void enter_invoice(const char *number, const char *date) {
    const text_at texts[] = {
        {"SI", 1, number},  {"NM", 1, "NORTHCO"}, {"DT", 1, date},    {"IN", 1, "CUR1"},
        {"DS", 1, "Cedar"}, {"QO", 1, "2"},       {"QS", 1, "2"},     {"UP", 1, "123456"},
        {"AM", 1, "2469"},  {"TX", 1, "Y"},       {"UC", 1, "55000"}, {"TA", 1, "204"},
    };
    put_texts(texts);
    s_.put_link(w_, "NM", customer_);
    s_.put_link(w_, "IN", item_);
    put_accounts();
    b_->cur_tax_rate = 0.0825;
    b_->entered = 1;
    as_screen([&] {
      si_open_currency(w_, db_, customer_);
      si_totals(static_cast<uint16_t>(db_), 1);
    });
  }

  std::vector<trn_line> entry_lines(int64_t entry) {
    trn_entry head{};
    EXPECT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
    std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
    EXPECT_EQ(trn_read(db_, entry, &head, lines.data(), head.line_count), 0);
    return lines;
  }
};

TEST_F(ForeignInvoice, EachMoneyValueHasItsHomeCompanionAndTheEntryIsInHomeCurrency) {
  store_next("C-100");
  enter_invoice("C-100", "11152026");
  EXPECT_TRUE(w_->pws_flags7 & pws7_foreign_currency);
  // The invoice's amount and its home one at 0.75, half away from zero; the totals' add up.
  const struct {
    const char *label, *shown, *home;
  } cases[] = {
      {"UP", "123456", "92592"}, {"UC", "55000", "41250"}, {"AM", "2469", "1852"},  // 18.5175
      {"TA", "204", "153"},      {"GT", "2673", "2005"},   {"TT", "2673", "2005"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(s_.value(w_, c.label), c.shown) << c.label;
    EXPECT_EQ(s_.value(w_, (std::string(c.label) + "$").c_str()), c.home) << c.label << "$";
  }

  run("file", 319);
  EXPECT_TRUE(messages().empty());
  const int64_t dma = invoice("C-100");
  ASSERT_NE(dma, 0);
  int64_t sum = 0, sales = 0, tax = 0;
  for (const trn_line &l : entry_lines(entry_of(dma))) {
    sum += l.amount;
    if (l.account == accounts_.at(account("499"))) sales += l.amount;
    if (l.account == accounts_.at(account("239"))) tax += l.amount;
  }
  EXPECT_EQ(sum, 0) << "balanced";
  EXPECT_EQ(sales, -1852);
  EXPECT_EQ(tax, -153);
  EXPECT_EQ(receivable(), 2005) << "the customer owes the home amount";

  // The record keeps what was billed, in the invoice's currency.
  show(dma, false);
  EXPECT_EQ(s_.value(w_, "AM"), "2469");
  EXPECT_EQ(s_.value(w_, "AM$"), "1852");
  EXPECT_EQ(s_.value(w_, "TT"), "2673");
  EXPECT_TRUE(sound());
}

TEST_F(ForeignInvoice, ADateWithoutARateRefusesFilingAndWritesNothing) {
  store_next("C-200");
  enter_invoice("C-200", "12312025");  // the day before the company's first rate of CAD
  run("file", 319);
  const std::vector<std::string> said = messages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "No exchange rate for CAD on 12/31/2025 - enter one in Exchange Rates");
  EXPECT_EQ(invoice("C-200"), 0) << "nothing filed";
  EXPECT_EQ(receivable(), 0) << "nothing posted";
  EXPECT_EQ(next_number(), "C-200");
  EXPECT_EQ(s_.value(w_, "@"), "Add:");
  EXPECT_EQ(s_.value(w_, "AM"), "2469") << "the invoice stays on the screen";

  // With a rate for its day it files.
  ASSERT_EQ(xch_store_rate(db_, "CAD", str_date_from_ymd(2025, 12, 1), 800000), xch_ok);
  run("file", 319);
  EXPECT_NE(invoice("C-200"), 0);
  EXPECT_EQ(receivable(), 2138) << "26.73 at 0.80";
}

// The customer's balance and credit limit are home amounts: the invoice's home total is
// what counts against them.
TEST_F(ForeignInvoice, TheCreditLimitIsWeighedInHomeCurrency) {
  struct Case {
    const char *number;
    int64_t limit;
    bool over;
  };
  for (const Case &c : {Case{"C-401", 2100, false}, Case{"C-402", 2000, true}}) {
    SCOPED_TRACE(c.limit);
    const int64_t limit = c.limit;
    const bool over = c.over;
    new_invoice();
    store_next(c.number);
    enter_invoice(c.number, "11152026");  // 26.73 CAD, 20.05 USD
    b_->credit_limit = limit;
    b_->cust_balance = 0;
    run("file", 319, "N");
    EXPECT_EQ(said("exceeds credit limit"), over);
    EXPECT_EQ(invoice(c.number) != 0, !over);
  }
}

// A customer in the home currency leaves the companions empty and converts nothing.
TEST_F(ForeignInvoice, AHomeCustomerHasNoCompanions) {
  ASSERT_EQ(xch_set_name_currency(db_, customer_, "USD"), xch_ok);
  enter_invoice("C-300", "10312026");
  EXPECT_FALSE(w_->pws_flags7 & pws7_foreign_currency);
  for (const char *l : {"UP$", "AM$", "TA$", "GT$", "TT$"}) EXPECT_EQ(s_.value(w_, l), "") << l;
}

}  // namespace
