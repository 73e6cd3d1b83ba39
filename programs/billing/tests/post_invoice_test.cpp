// Posting an invoice from the invoice screen of a running session: the screen copied into the
// invoice record and shown again as it was entered, the journal entry it posts (balanced, with
// its sales, cost, inventory, tax, receivable and cash lines) and the profit-center spread.
#include "post_invoice.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "billing_session.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;

struct text_at {
  const char *label;
  uint16_t line;
  const char *text;
};

class PostInvoice : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_post_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    const test_account chart[] = {{"4998", "Post sales"},
                                  {"5998", "Post cost"},
                                  {"1398", "Post stock"},
                                  {"2398", "Post tax"},
                                  {"1198", "Post receivable"},
                                  {"1098", "Post cash"},
                                  {".71", "North", get_acct_center},
                                  {".72", "South", get_acct_center}};
    for (const test_account &a : chart) {
      accounts_[a.number] = file_test_account(db_, a);
      ASSERT_NE(accounts_[a.number], 0) << a.number;
    }
    customer_ = file_test_name(db_, {"POSTCO", "Post Company", tn_customer, 0, "Omaha", "NE",
                                     "68102", "", "", "9 Pine Road"});
    items_[0] = file_test_item(db_, {"POST1", "Tulips"});
    items_[1] = file_test_item(db_, {"POST2", "Vases"});
    ASSERT_NE(customer_, 0);
    w_ = s_.open();
    ASSERT_NE(w_, nullptr);
    ASSERT_EQ(s_.wait(w_), session_idle);
    b_ = s_.block(w_);
    ASSERT_NE(b_, nullptr);
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    take_messages();
  }

  // Runs fn on this thread with the screen's work space as its own while the screen is idle.
  void as_screen(const std::function<void()> &fn) {
    scr_drive_hold hold(w_, "N");
    ASSERT_TRUE(hold.held());
    ASSERT_TRUE(scr_handler_lock(w_, scr_drive_default_ms));
    PutPWS(w_);
    fn();
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
  }

  void put_link(const char *label, int64_t v, uint16_t line = 1, int after = 0) {
    const uint16_t p = s_.prompt(w_, label);
    ASSERT_NE(p, 0) << label;
    fld_put_dint(session_data(s_.get(), w_), static_cast<int16_t>(p + after),
                 static_cast<int16_t>(line), low_word(v), high_word(v));
  }
  void put_account(const char *label, const char *number, uint16_t line = 1,
                   const char *center = nullptr) {
    std::string text = number;
    if (center) text += center;
    s_.put(w_, label, text.c_str(), line);
    put_link(label, accounts_.at(number), line);
    if (center) put_link(label, accounts_.at(center), line, 1);
  }

  // Two stocked lines, taxed, charged to the customer.
  void enter_fixture(const char *number) {
    const text_at texts[] = {
        {"SI", 1, number},   {"NM", 1, "POSTCO"}, {"DT", 1, "12032026"}, {"PO", 1, "PO-9"},
        {"IN", 1, "POST1"},  {"IN", 2, "POST2"},  {"DS", 1, "Tulips"},   {"DS", 2, "Vases"},
        {"QO", 1, "20000"},  {"QS", 1, "20000"},  {"QO", 2, "10000"},    {"QS", 2, "10000"},
        {"UP", 1, "123456"}, {"UP", 2, "50000"},  {"AM", 1, "2469"},     {"AM", 2, "500"},
        {"TX", 1, "Y"},      {"TX", 2, "Y"},      {"UC", 1, "55000"},    {"TA", 1, "204"},
        {"TT", 1, "3173"},
    };
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
    put_link("NM", customer_);
    put_link("IN", items_[0], 1);
    put_link("IN", items_[1], 2);
    put_account("AC", "4998", 1);
    put_account("AC", "4998", 2);
    put_account("HC", "5998", 1);
    put_account("HI", "1398", 1);
    put_account("TC", "2398");
    put_account("TN", "1198");
    put_account("CC", "1098");
    b_->cur_tax_rate = 0.0825;
  }

  void post() {
    as_screen([&] { si_post_invoice(w_, static_cast<uint16_t>(db_)); });
    ASSERT_NE(b_->doc_dma, 0) << msg_log_text(0);
    ASSERT_NE(b_->tj_dma, 0) << msg_log_text(0);
  }

  std::vector<trn_line> journal(int64_t entry) {
    trn_entry head{};
    EXPECT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
    std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
    EXPECT_EQ(trn_read(db_, entry, &head, lines.data(), head.line_count), 0);
    EXPECT_EQ(head.name, customer_);
    EXPECT_EQ(head.document, b_->doc_dma);
    EXPECT_EQ(head.type, trn_type_sales_invoice);
    return lines;
  }

  static int64_t sum(const std::vector<trn_line> &lines) {
    int64_t s = 0;
    for (const trn_line &l : lines) s += l.amount;
    return s;
  }

  int16_t db_ = 0;
  std::map<std::string, int64_t> accounts_;
  int64_t customer_ = 0;
  int64_t items_[2] = {};
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(PostInvoice, AnEnteredInvoiceIsShownAgainAsItWasEntered) {
  enter_fixture("P-101");
  post();
  const int64_t invoice = b_->doc_dma;
  as_screen([&] {
    if (b_->doc_rec) sb_free_module(b_->doc_rec);
    b_->doc_rec = nullptr;
    b_->doc_dma = invoice;
    b_->edit_mode = 0;
    si_show_invoice(w_, static_cast<uint16_t>(db_));
  });
  const text_at cases[] = {
      {"@", 1, "Select:"}, {"SI", 1, "P-101"}, {"NM", 1, "POSTCO"}, {"DT", 1, "12032026"},
      {"PO", 1, "PO-9"},   {"IN", 1, "POST1"}, {"IN", 2, "POST2"},  {"DS", 1, "Tulips"},
      {"DS", 2, "Vases"},  {"QO", 1, "20000"}, {"QS", 1, "20000"},  {"QS", 2, "10000"},
      {"AM", 1, "2469"},   {"AM", 2, "500"},   {"AC", 1, "4998"},   {"AC", 2, "4998"},
      {"UC", 1, "55000"},  {"HC", 1, "5998"},  {"HI", 1, "1398"},   {"TA", 1, "204"},
      {"TC", 1, "2398"},   {"TT", 1, "3173"},  {"TN", 1, "1198"},   {"GT", 1, "3173"},
  };
  for (const text_at &c : cases)
    EXPECT_EQ(s_.value(w_, c.label, c.line), c.text) << c.label << " line " << c.line;
  EXPECT_EQ(s_.link(w_, "NM"), customer_);
  EXPECT_EQ(s_.link(w_, "IN", 2), items_[1]);
  EXPECT_EQ(b_->doc_dma, invoice);
  EXPECT_DOUBLE_EQ(b_->stored_tax_rate, 0.0825);
}

TEST_F(PostInvoice, TheJournalEntryIsBalancedWithTheInvoicesEntries) {
  struct expected {
    int64_t amount;
    const char *account;
  };
  struct Case {
    const char *what;
    const char *charged;
    std::vector<expected> lines;
  };
  const Case cases[] = {
      {"charged",
       "3173",
       {{-2469, "4998"},
        {1100, "5998"},
        {-1100, "1398"},
        {-500, "4998"},
        {-204, "2398"},
        {3173, "1198"}}},
      {"partly paid in cash",
       "2000",
       {{-2469, "4998"},
        {1100, "5998"},
        {-1100, "1398"},
        {-500, "4998"},
        {-204, "2398"},
        {2000, "1198"},
        {1173, "1098"}}},
  };
  int number = 200;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    b_->doc_rec = nullptr;
    b_->doc_dma = 0;
    enter_fixture(("P-" + std::to_string(++number)).c_str());
    s_.put(w_, "TT", c.charged);
    post();
    const std::vector<trn_line> lines = journal(b_->tj_dma);
    EXPECT_EQ(sum(lines), 0);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].amount, c.lines[i].amount) << "line " << i + 1;
      EXPECT_EQ(lines[i].account, accounts_.at(c.lines[i].account)) << "line " << i + 1;
    }
    // The record names each entry by its number.
    memory_module *doc = b_->doc_rec;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(fld_dint(doc, inv_fld_number, 1), b_->tj_dma);
    EXPECT_EQ(si_field_text(doc, inv_fld_sales, 1), "1");
    EXPECT_EQ(si_field_text(doc, inv_fld_cost, 1), "2");
    EXPECT_EQ(si_field_text(doc, inv_fld_inventory, 1), "3");
    EXPECT_EQ(si_field_text(doc, inv_fld_sales, 2), "4");
    EXPECT_EQ(si_field_text(doc, inv_fld_tax, 1), "5");
    EXPECT_EQ(si_field_text(doc, inv_fld_receivable, 1), "6");
    EXPECT_EQ(si_field_text(doc, inv_fld_cash, 1), lines.size() == 7 ? "7" : "");
    as_screen([&] {
      sb_free_module(b_->doc_rec);
      b_->doc_rec = nullptr;
    });
  }
}

TEST_F(PostInvoice, ACreditInvoiceIsKeptAndPostedNegated) {
  enter_fixture("P-401");
  b_->credit_memo = 1;
  si_terms_flags(b_) = acc_terms_credit;
  post();
  const std::vector<trn_line> lines = journal(b_->tj_dma);
  EXPECT_EQ(sum(lines), 0);
  ASSERT_EQ(lines.size(), 6u);
  const int64_t amounts[] = {2469, -1100, 1100, 500, 204, -3173};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].amount, amounts[i]) << i + 1;
  memory_module *doc = b_->doc_rec;
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(si_field_text(doc, inv_fld_shipped, 1), "-20000");
  EXPECT_EQ(si_field_text(doc, inv_fld_ordered, 2), "-10000");
  uint8_t flags[2] = {};
  fld_raw_copy(doc, inv_item_flags, flags, 2);
  EXPECT_EQ(flags[0] | flags[1] << 8, inv_flag_credit | inv_flag_paid);
  uint8_t rate[2] = {};
  fld_raw_copy(doc, inv_item_tax_rate, rate, 2);
  EXPECT_EQ(rate[0] | rate[1] << 8, 8250) << "8.25 %";
}

// The parts of a spread add up to the whole: the last part keeps what the divisions left.
TEST(SiSpread, ThePartsAddUpToTheWhole) {
  struct Case {
    int64_t amount;
    std::vector<int64_t> weights;
    int64_t whole;
    std::vector<int64_t> parts;
  };
  const Case cases[] = {
      {100, {1, 1, 1}, 3, {33, 33, 34}},
      {1000, {333, 333, 334}, 1000, {333, 333, 334}},
      {-100, {1, 1, 1}, 3, {-33, -33, -34}},
      {100, {1, 1}, 3, {33, 33}},  // two thirds of 100, however the thirds round
      {7, {5}, 5, {7}},
      {100, {1}, 0, {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(si_spread(c.amount, c.weights, c.whole), c.parts) << c.amount << "/" << c.whole;
  }
}

TEST_F(PostInvoice, TheProfitCenterSpreadKeepsTheEntryBalanced) {
  enter_fixture("P-301");
  // Two lines on two centers whose cash shares do not divide evenly.
  put_account("AC", "4998", 1, ".71");
  put_account("AC", "4998", 2, ".72");
  s_.put(w_, "TT", "1000");
  b_->access_bit = 1;
  post();
  const std::vector<trn_line> lines = journal(b_->tj_dma);
  EXPECT_EQ(sum(lines), 0);
  int64_t cash_on_centers = 0, cash_back = 0;
  for (const trn_line &l : lines) {
    if (l.account != accounts_.at("1098")) continue;
    if (l.center[0])
      cash_on_centers += l.amount;
    else if (l.amount < 0)
      cash_back += l.amount;
  }
  // The cash entry (2173) spread over the centers in parts that make it up exactly.
  EXPECT_EQ(cash_on_centers, 2173);
  EXPECT_EQ(cash_back, -2173);
}

}  // namespace
