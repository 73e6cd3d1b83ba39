// Posting an invoice from the invoice screen of a running session: the screen copied into the
// invoice record and shown again as it was entered, the journal entry it posts (balanced, with
// its sales, cost, inventory, tax, receivable and cash lines), the profit-center spread, the
// stock its lines move, the sales order or quote it was made from, the memorized document it
// used, the invoice a memo applies to and the cash transfer.
#include "post_invoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "get/inv_adjust.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/order_record.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "si_prompt.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;
using billing_test::text_at;

// Each test works on one open invoice screen: it fills the fields, posts, then reads the written
// records back from the database by number. Those reads show what was filed, not what the screen
// still holds.
class PostInvoice : public billing_session_test {
 protected:
  // The company is made once for the suite, so records filed by one test are still there for the
  // next. Tests therefore file an item of their own or compare stock with a count taken before
  // posting.
  static void SetUpTestSuite() { make_suite_company("billing_post_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    ASSERT_EQ(si_define_invoice_table(db_), up_ok);
    // Entries that start with a dot are profit centers. They go into the same map as the accounts,
    // so put_account can look up either kind by its text.
    const test_account chart[] = {
        {"4998", "Post sales"},           {"5998", "Post cost"},
        {"1398", "Post stock"},           {"2398", "Post tax"},
        {"1198", "Post receivable"},      {"1098", "Post cash"},
        {"2098", "Post transfer"},        {".71", "North", get_acct_center},
        {".72", "South", get_acct_center}};
    // A fatal assertion inside a helper ends that helper alone. The wrapper makes it end SetUp
    // too, so no test runs with a half-filled accounts_ map.
    ASSERT_NO_FATAL_FAILURE(file_chart(db_, chart, accounts_));
    customer_ = file_test_name(db_, {"POSTCO", "Post Company", tn_customer, 0, "Omaha", "NE",
                                     "68102", "", "", "9 Pine Road"});
    items_[0] = file_test_item(db_, {"POST1", "Tulips"});
    items_[1] = file_test_item(db_, {"POST2", "Vases"});
    ASSERT_NE(customer_, 0);
    // Enough stock of the first item at its entered cost for every test.
    ASSERT_TRUE(add_test_stock(db_, items_[0], 1000000, 0, 0, 0, "55000"));
    ASSERT_EQ(ord_define_table(db_), up_ok);
    ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_));
    // Terms and the access bit start at zero here, and tests that need them set them after SetUp.
    // The messages are drained last, so what a test collects later was said by its own posting.
    si_terms_flags(b_) = 0;
    b_->access_bit = 0;
    take_messages();
  }

  // Runs fn on this thread with the screen's work space as its own while the screen is idle.
  void as_screen(const std::function<void()> &fn) { s_.as_screen(w_, fn); }

  // Stores the record number behind a field, apart from the text shown in it. With after = 1 it
  // goes one place past the label's own link, which is where put_account puts the profit center.
  void put_link(const char *label, int64_t v, uint16_t line = 1, int after = 0) {
    s_.put_link(w_, label, v, line, after);
  }
  // Keeps text and links in step: number "4998" with center ".71" shows "4998.71" and sets two
  // links. The number and center must be in the chart of SetUp, since at() throws for an unknown
  // key.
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
    // The figures fit together: 2 x 12.3456 gives 24.69, and 24.69 + 5.00 + 2.04 tax = 31.73, the
    // amount charged. Prices and costs carry four decimals, amounts two. Tests that change one of
    // these fields must do so after this call, which writes them all again.
    const text_at texts[] = {
        {"SI", 1, number},   {"NM", 1, "POSTCO"}, {"DT", 1, "12032026"}, {"PO", 1, "PO-9"},
        {"IN", 1, "POST1"},  {"IN", 2, "POST2"},  {"DS", 1, "Tulips"},   {"DS", 2, "Vases"},
        {"QO", 1, "2"},      {"QS", 1, "2"},      {"QO", 2, "1"},        {"QS", 2, "1"},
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
    // The first line alone gets a cost and an inventory account. The second line therefore posts
    // just its sales entry, which is why a plain charged invoice has six journal lines and not
    // eight.
    put_account("HC", "5998", 1);
    put_account("HI", "1398", 1);
    put_account("TC", "2398");
    put_account("TN", "1198");
    put_account("CC", "1098");
    // The invoice record keeps this rate as a whole number, 0.0825 becoming 8250, and showing the
    // invoice turns it back into the fraction.
    b_->cur_tax_rate = 0.0825;
  }

  void post() {
    // The result of the call is not looked at here; the record numbers left in doc_dma and tj_dma
    // tell whether both the invoice and its journal entry were written.
    as_screen([&] { si_post_invoice(w_, static_cast<uint16_t>(db_)); });
    ASSERT_NE(b_->doc_dma, 0) << msg_log_text(0);
    ASSERT_NE(b_->tj_dma, 0) << msg_log_text(0);
  }

  std::vector<trn_line> journal(int64_t entry) {
    trn_entry head{};
    // The first read passes no buffer and fetches just the header, whose line count sizes the
    // vector for the second read.
    EXPECT_EQ(trn_read(db_, entry, &head, nullptr, 0), 0);
    std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
    EXPECT_EQ(trn_read(db_, entry, &head, lines.data(), head.line_count), 0);
    EXPECT_EQ(head.name, customer_);
    // The header is compared with the invoice now on the screen, so an entry has to be read before
    // next_invoice clears doc_dma.
    EXPECT_EQ(head.document, b_->doc_dma);
    EXPECT_EQ(head.type, trn_type_sales_invoice);
    return lines;
  }

  // Amounts are signed, debits positive and credits negative, so a balanced entry sums to 0.
  static int64_t sum(const std::vector<trn_line> &lines) {
    int64_t s = 0;
    for (const trn_line &l : lines) s += l.amount;
    return s;
  }

  // A fresh invoice on the screen: the last one's record let go.
  void next_invoice(const char *number) {
    // The record is released with the screen's work space in place, and the pointer is cleared in
    // the same step so that nothing on the screen refers to freed memory.
    as_screen([&] {
      if (b_->doc_rec) sb_free_module(b_->doc_rec);
      b_->doc_rec = nullptr;
    });
    // With the number back at zero, the check in post() speaks for the new invoice and not for the
    // one before. Flags such as credit_memo and refiling are left alone, so a loop that sets them
    // has to reset them itself.
    b_->doc_dma = 0;
    enter_fixture(number);
  }

  // A record number holds two 16-bit halves that the record layer takes separately. The result is
  // empty when the record cannot be read, which layers() and links() allow for.
  si_module_ptr read(int64_t dma) {
    return si_module_ptr(rcred(db_, low_word(dma), high_word(dma)));
  }
  // Reads a two-byte little-endian item. The buffer starts zeroed, so bytes that are not copied
  // count as 0.
  static uint16_t word(memory_module *r, int16_t item) {
    uint8_t bytes[2] = {};
    fld_raw_copy(r, item, bytes, 2);
    return get_u16le(bytes);
  }
  static int64_t amount(memory_module *r, int16_t item) {
    uint8_t bytes[8] = {};
    fld_raw_copy(r, item, bytes, 8);
    return get_i64le(bytes);
  }
  std::vector<inv_layer> layers(int64_t item) {
    si_module_ptr r = read(item);
    EXPECT_TRUE(r);
    return r ? inv_read_layers(r.get()) : std::vector<inv_layer>{};
  }
  // Adds up the stock layers in ten-thousandths of a unit: 20000 is two units.
  int64_t on_hand(int64_t item) {
    int64_t q = 0;
    for (const inv_layer &l : layers(item)) q += l.quantity;
    return q;
  }

  // A sales order (or quote) of the customer: lines of item (index into items_, -1 none),
  // description and remaining quantity.
  struct order_line {
    // An index into items_, not a record number; file_order turns it into the link. The quantity
    // in open is text in whole units, such as "0.5".
    int item;
    const char *description;
    const char *open;
  };
  // Files the order straight into the database, without a screen. A null cycles leaves that field
  // unset, and a negative customer stands for the fixture's own.
  int64_t file_order(const std::vector<order_line> &lines, uint16_t flags = 0,
                     const char *cycles = nullptr, int64_t customer = -1) {
    memory_module *r = rcalc(db_, ord_file(db_));
    fld_put(r, ord_fld_number, 1, "SO-1");
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto at = static_cast<int16_t>(i + 1);
      // Ordered and open quantity start out equal, as on an order from which nothing has been
      // shipped yet.
      fld_put(r, ord_fld_quantity, at, lines[i].open);
      fld_put(r, ord_fld_description, at, lines[i].description);
      fld_put(r, ord_fld_open_qty, at, lines[i].open);
      if (lines[i].item >= 0) ord_set_link(r, ord_link_item, at, items_[lines[i].item]);
    }
    if (cycles) fld_put(r, ord_fld_cycles, 1, cycles);
    ord_set_flags(r, flags);
    ord_set_link(r, ord_link_customer, 1, customer < 0 ? customer_ : customer);
    const int64_t dma = rcwrt(db_, r);
    // The record in memory is let go once written. Callers keep the number and read the order
    // again, so they see what posting changed on file.
    sb_free_module(r);
    EXPECT_NE(dma, 0);
    return dma;
  }
  std::vector<std::string> opens(int64_t order, size_t n) {
    si_module_ptr r = read(order);
    std::vector<std::string> out;
    for (size_t i = 1; i <= n; ++i)
      out.push_back(si_field_text(r.get(), ord_fld_open_qty, static_cast<int16_t>(i)));
    return out;
  }
  // Collects a field's numbered links, counted from 1. An unreadable record gives an empty list,
  // the same as a field without links.
  std::vector<int64_t> links(int64_t dma, int16_t field) {
    si_module_ptr r = read(dma);
    std::vector<int64_t> out;
    for (int16_t i = 1; r && i <= fld_dint_count(r.get(), field); ++i)
      out.push_back(fld_dint(r.get(), field, i));
    return out;
  }

  int16_t db_ = 0;
  // Keyed by the text of the chart, including the dot of a center: "4998" or ".71".
  std::map<std::string, int64_t> accounts_;
  int64_t customer_ = 0;
  int64_t items_[2] = {};
  // open_invoice_screen sets this and b_ in SetUp. Both belong to the running screen, and the
  // tests write to b_ directly between postings.
  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(PostInvoice, AnEnteredInvoiceIsShownAgainAsItWasEntered) {
  enter_fixture("P-101");
  post();
  const int64_t invoice = b_->doc_dma;
  as_screen([&] {
    // Dropping the record in memory while keeping its number makes the display read the invoice
    // from the file, so the values below have been through a write and a read.
    if (b_->doc_rec) sb_free_module(b_->doc_rec);
    b_->doc_rec = nullptr;
    b_->doc_dma = invoice;
    b_->edit_mode = 0;
    si_show_invoice(w_, static_cast<uint16_t>(db_));
  });
  // "GT" was not entered by the fixture. Its 3173 is the total of the stored invoice: 2469 + 500 +
  // 204.
  const text_at cases[] = {
      {"@", 1, "Select:"}, {"SI", 1, "P-101"}, {"NM", 1, "POSTCO"}, {"DT", 1, "12032026"},
      {"PO", 1, "PO-9"},   {"IN", 1, "POST1"}, {"IN", 2, "POST2"},  {"DS", 1, "Tulips"},
      {"DS", 2, "Vases"},  {"QO", 1, "2"},     {"QS", 1, "2"},      {"QS", 2, "1"},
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

// Expects a line's sales, cost and inventory entries together, line by line, followed by tax,
// receivable and cash. The order matters because the invoice record refers to its entries by
// position.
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
  // Cost is 2 x 5.50 = 1100 and is taken out of stock by the same amount. In the second case 2000
  // of the 3173 is charged, and the remaining 1173 becomes a cash line, the seventh.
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
    // The first slot holds the number of the journal entry as a whole; the fields checked below
    // hold line positions within it, counted from 1. The second sales line is the fourth because
    // the first line's cost pair comes between.
    EXPECT_EQ(fld_dint(doc, inv_fld_number, 1), b_->tj_dma);
    EXPECT_EQ(si_field_text(doc, inv_fld_sales, 1), "1");
    EXPECT_EQ(si_field_text(doc, inv_fld_cost, 1), "2");
    EXPECT_EQ(si_field_text(doc, inv_fld_inventory, 1), "3");
    EXPECT_EQ(si_field_text(doc, inv_fld_sales, 2), "4");
    EXPECT_EQ(si_field_text(doc, inv_fld_tax, 1), "5");
    EXPECT_EQ(si_field_text(doc, inv_fld_receivable, 1), "6");
    // Without a cash line the field stays empty; a 0 would not match.
    EXPECT_EQ(si_field_text(doc, inv_fld_cash, 1), lines.size() == 7 ? "7" : "");
    as_screen([&] {
      sb_free_module(b_->doc_rec);
      b_->doc_rec = nullptr;
    });
  }
}

// The screen keeps the positive figures of the fixture and the sign is turned while posting:
// quantities are stored as -2 and -1, and the journal lines are those of the charged invoice with
// opposite signs.
TEST_F(PostInvoice, ACreditInvoiceIsKeptAndPostedNegated) {
  enter_fixture("P-401");
  // Both the memo mark and the terms bit are set, as in the other credit tests here.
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
  EXPECT_EQ(si_field_text(doc, inv_fld_shipped, 1), "-2");
  EXPECT_EQ(si_field_text(doc, inv_fld_ordered, 2), "-1");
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
  // With 100 over three equal weights the first two parts are 33 and the last is 100 - 66 = 34.
  // Weights that make up less than the whole get just their share, so 1 and 1 of 3 leave 34
  // unspread. A whole of 0 yields no parts, which avoids dividing by it.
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
  // The lines' amounts, 2469 and 500, give the two centers unequal weights, so the cash does not
  // split into whole cents.
  put_account("AC", "4998", 2, ".72");
  // Charging 1000 of the 3173 leaves 2173 in cash, the amount to be spread. The access bit set
  // next turns the spread on; SetUp leaves it off.
  s_.put(w_, "TT", "1000");
  b_->access_bit = 1;
  post();
  const std::vector<trn_line> lines = journal(b_->tj_dma);
  EXPECT_EQ(sum(lines), 0);
  int64_t cash_on_centers = 0, cash_back = 0;
  for (const trn_line &l : lines) {
    // Three kinds of cash line reach this point: shares that carry a center, the negative line
    // without a center that offsets them, and the original positive 2173 without a center. The
    // last falls into neither sum, so the shares and their offset are compared on their own.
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

TEST_F(PostInvoice, TheLinesMoveStockAndTheirCostEntriesCarryTheCostOfWhatLeft) {
  // The two units shipped are the one at 4.00 and the one at 6.00, however the item is costed.
  const int64_t item = file_test_item(db_, {"POST3", "Tulips"});
  // One unit at 4.00 and one at 6.00. Shipping two empties both layers for 10.00, so the expected
  // cost is the same whichever layer goes first.
  ASSERT_TRUE(add_test_stock(db_, item, 10000, 0, 0, 0, "40000"));
  ASSERT_TRUE(add_test_stock(db_, item, 10000, 0, 0, 0, "60000"));
  ASSERT_TRUE(add_test_stock(db_, items_[1], 50000, 0, 0, 0, "30000"));
  enter_fixture("P-501");
  put_link("IN", item, 1);
  post();
  EXPECT_EQ(on_hand(item), 0);
  // Five units less the one on the second line. That line moves stock although it has no cost
  // account and so no cost entry.
  EXPECT_EQ(on_hand(items_[1]), 40000);
  const std::vector<trn_line> lines = journal(b_->tj_dma);
  EXPECT_EQ(sum(lines), 0);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].amount, 1000) << "2 x 5.00, not the 5.50 entered";
  EXPECT_EQ(lines[1].account, accounts_.at("5998"));
  EXPECT_EQ(lines[2].amount, -1000);
  EXPECT_EQ(lines[2].account, accounts_.at("1398"));
}

TEST_F(PostInvoice, ARefiledOrKitCostedLineKeepsTheCostItCarries) {
  struct Case {
    const char *what;
    uint16_t refiling;
    const char *kit;
    int64_t cost;  // of the first line's two units
  };
  // The stock costs 4.00 + 6.00 = 1000 for two units, while the line itself carries 5.50 each, or
  // 1100. The two totals differ so that the amount shows which source was used.
  const Case cases[] = {
      {"costed by its stock", 0, "", 1000},
      {"refiled", 1, "", 1100},
      {"kit-costed", 0, "3", 1100},
  };
  int number = 510;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new item for each case, so its stock is exactly the two layers added here.
    const int64_t item = file_test_item(db_, {"POST5", "Tulips"});
    ASSERT_TRUE(add_test_stock(db_, item, 10000, 0, 0, 0, "40000"));
    ASSERT_TRUE(add_test_stock(db_, item, 10000, 0, 0, 0, "60000"));
    next_invoice(("P-" + std::to_string(++number)).c_str());
    put_link("IN", item, 1);
    // Written in each case, also when empty, because next_invoice does not clear this field.
    s_.put(w_, "KT", c.kit, 1);
    b_->refiling = c.refiling;
    post();
    b_->refiling = 0;
    // Keeping the line's cost does not keep the stock: both units leave in all three cases.
    EXPECT_EQ(on_hand(item), 0);
    const std::vector<trn_line> lines = journal(b_->tj_dma);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].amount, c.cost);
    EXPECT_EQ(w_->pws_flags2 & pws2_keep_cost_in, 0u) << "the bit is cleared again";
  }
}

TEST_F(PostInvoice, ACreditInvoiceReturnsItsStock) {
  // The item is filed without stock, so the one layer found afterwards can come only from the
  // return.
  const int64_t item = file_test_item(db_, {"POST4", "Tulips"});
  enter_fixture("P-402");
  put_link("IN", item, 1);
  b_->credit_memo = 1;
  si_terms_flags(b_) = acc_terms_credit;
  post();
  // Two units back at the cost the line carries.
  const std::vector<inv_layer> t = layers(item);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].quantity, 20000);
  EXPECT_EQ(t[0].cost, 55000);
  const std::vector<trn_line> lines = journal(b_->tj_dma);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1].amount, -1100);
  EXPECT_EQ(lines[2].amount, 1100);
}

// Stock leaves as usual, but the first line's cost and inventory entries are both missing, which
// brings the six journal lines down to four and keeps the entry balanced.
TEST_F(PostInvoice, ACostAccountOfTenPostsSalesAndStockButNoCost) {
  const int64_t before = on_hand(items_[0]);
  enter_fixture("P-502");
  // Replaces the link alone; the field's text still reads 5998. It is the link that posting goes
  // by.
  put_link("HC", 10, 1);
  post();
  EXPECT_EQ(on_hand(items_[0]), before - 20000);
  const std::vector<trn_line> lines = journal(b_->tj_dma);
  EXPECT_EQ(sum(lines), 0);
  for (const trn_line &l : lines) {
    EXPECT_NE(l.account, accounts_.at("5998"));
    EXPECT_NE(l.account, accounts_.at("1398"));
  }
  // Later lines move up when the cost pair is left out, and the cost and inventory fields of the
  // record stay empty.
  EXPECT_EQ(lines.size(), 4u) << "two sales lines, tax and receivable";
  si_module_ptr doc = read(b_->doc_dma);
  EXPECT_EQ(si_field_text(doc.get(), inv_fld_sales, 1), "1");
  EXPECT_EQ(si_field_text(doc.get(), inv_fld_cost, 1), "");
  EXPECT_EQ(si_field_text(doc.get(), inv_fld_inventory, 1), "");
}

TEST_F(PostInvoice, ShippedQuantitiesComeOffTheMatchingOrderLines) {
  struct Case {
    const char *what;
    std::vector<order_line> lines;
    const char *ordered;  // "QO" of the first invoice line (2 shipped)
    std::vector<std::string> open;
    uint16_t order_flags;  // completed and backordered bits afterwards
    bool invoice_backordered;
    bool notice;
  };
  // In the first case two Tulips ship: one empties the first line and the other takes the third
  // from 5 to 4, while one Vase takes 3 to 2. In the last, 3 are ordered and 2 shipped, so the
  // invoice is backordered as well. An open remainder alone, as in the first two cases, raises the
  // notice but sets neither backorder flag.
  const Case cases[] = {
      {"a line shipping more than the first line's remainder takes the rest from the next",
       {{0, "Tulips", "1"}, {1, "Vases", "3"}, {0, "Tulips", "5"}},
       "2",
       {"0", "2", "4"},
       0,
       false,
       true},
      {"the description tells two lines of one item apart",
       {{0, "Tulips red", "5"}, {0, "Tulips", "5"}, {1, "Vases", "1"}},
       "2",
       {"5", "3", "0"},
       0,
       false,
       true},
      {"shipping everything left completes the order",
       {{0, "Tulips", "2"}, {1, "Vases", "0.5"}, {1, "Vases", "0.5"}},
       "2",
       {"0", "0", "0"},
       ord_flag_complete,
       false,
       false},
      {"a line shipped short backorders the order and the invoice",
       {{0, "Tulips", "5"}, {1, "Vases", "1"}},
       "3",
       {"3", "0"},
       ord_flag_backordered,
       true,
       true},
  };
  int number = 700;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t order = file_order(c.lines);
    // Lists the order among the first item's open orders by hand, as file_order does not. Without
    // it the check for a completed order's removal would pass for no reason.
    ASSERT_EQ(ord_add_backlink(db_, items_[0], 0, ord_item_backlinks, order), 1);
    // The items' quantity on sales orders: 100 of other orders and what this one has open.
    int64_t held[2] = {1000000, 1000000}, left[2] = {1000000, 1000000};
    // In the first case the Tulips start at 100 + 1 + 5 = 106 and must end at 100 + 0 + 4 = 104.
    // The 100 of other orders shows that posting subtracts what was shipped and does not clear the
    // total.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const int k = c.lines[i].item;
      if (k < 0) continue;
      held[k] += si_scaled_quantity(c.lines[i].open);
      left[k] += si_scaled_quantity(c.open[i]);
    }
    for (int k = 0; k < 2; ++k) {
      memory_module *r = rcredl(db_, low_word(items_[k]), high_word(items_[k]));
      ASSERT_NE(r, nullptr);
      // The total is written to the item record directly, so it agrees with the order before the
      // invoice is posted.
      fld_put(r, ord_item_on_orders, 1, si_quantity_text(held[k]).c_str());
      ASSERT_NE(rcwrtd(db_, r), 0);
    }
    next_invoice(("P-" + std::to_string(++number)).c_str());
    s_.put(w_, "QO", c.ordered, 1);
    put_link("SO", order);
    post();
    EXPECT_EQ(opens(order, c.lines.size()), c.open);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(ord_on_orders(db_, items_[k]), left[k]) << "item " << k;
    si_module_ptr o = read(order);
    EXPECT_EQ(ord_flags(o.get()) & (ord_flag_complete | ord_flag_backordered), c.order_flags);
    EXPECT_EQ(ord_date(o.get(), ord_item_date_12), str_to_date("12032026")) << "last invoiced";
    si_module_ptr doc = read(b_->doc_dma);
    EXPECT_EQ(fld_dint(doc.get(), inv_fld_order, 1), order);
    EXPECT_EQ((word(doc.get(), inv_item_flags) & inv_flag_backordered) != 0, c.invoice_backordered);
    // A completed order is no longer among its items' open orders.
    const std::vector<int64_t> open_orders = links(items_[0], ord_item_backlinks);
    const bool listed =
        std::find(open_orders.begin(), open_orders.end(), order) != open_orders.end();
    EXPECT_EQ(listed, !(c.order_flags & ord_flag_complete));
    // Taking the messages also empties the list, so the next case counts its own.
    const std::vector<std::string> said = take_messages();
    EXPECT_EQ(said.size(), c.notice ? 1u : 0u);
    if (!said.empty()) {
      EXPECT_NE(said[0].find("Sales Order contains backordered items"), std::string::npos);
    }
  }
}

TEST_F(PostInvoice, TheOrdersCountOfInvoicesToMakeGoesDown) {
  struct Case {
    const char *cycles;
    const char *after;
    bool complete;
  };
  // Counting down from 1 reaches 0 and completes the order even though 8 of its 10 units are still
  // open. A count of -1 is not lowered, so the order stays open.
  const Case cases[] = {
      {"1", "0", true},  // the last invoice completes it, whatever its lines
      {"3", "2", false},
      {"-1", "-1", false},  // open-ended
  };
  int number = 800;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cycles);
    const int64_t order = file_order({{0, "Tulips", "10"}}, 0, c.cycles);
    next_invoice(("P-" + std::to_string(++number)).c_str());
    put_link("SO", order);
    post();
    take_messages();  // 8 still to ship
    si_module_ptr o = read(order);
    EXPECT_EQ(si_field_text(o.get(), ord_fld_cycles, 1), c.after);
    EXPECT_EQ((ord_flags(o.get()) & ord_flag_complete) != 0, c.complete);
    EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "8");
  }
}

TEST_F(PostInvoice, AStandingOrderKeepsItsQuantitiesAndDatesTheInvoiceToday) {
  const int64_t order = file_order({{0, "Tulips", "10"}}, 0, "-1");
  memory_module *r = rcredl(db_, low_word(order), high_word(order));
  // The cycle code is what sets this order apart: the order in the test above with a count of -1
  // but no code does go from 10 to 8.
  fld_put(r, ord_fld_cycle_code, 1, "M");
  ASSERT_NE(rcwrtd(db_, r), 0);
  const uint16_t work_date = globals_block()->work_date;
  // The work date differs from both the invoice date and the entered order date, so the stored
  // date shows where it came from. It is a global that later tests also see and is put back at the
  // end; an early return in between would leave it changed.
  globals_block()->work_date = str_to_date("12282026");
  enter_fixture("P-901");
  s_.put(w_, "OD", "12012026");
  put_link("SO", order);
  post();
  EXPECT_EQ(opens(order, 1), std::vector<std::string>{"10"});
  si_module_ptr doc = read(b_->doc_dma);
  EXPECT_EQ(word(doc.get(), inv_item_order_date), str_to_date("12282026"));
  globals_block()->work_date = work_date;
}

TEST_F(PostInvoice, AQuoteOfTheCustomerIsAcceptedAndListsTheInvoice) {
  struct Case {
    const char *what;
    uint16_t flags;
    bool other_customer;
    bool accepted;
  };
  const Case cases[] = {
      {"open quote of the customer", ord_flag_quote, false, true},
      {"quote kept open", ord_flag_quote | ord_flag_keep_open, false, false},
      {"quote of another customer", ord_flag_quote, true, false},
  };
  int number = 900;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The number of an item serves as the other customer: it only has to differ from the customer
    // on the invoice.
    const int64_t quote =
        file_order({{0, "Tulips", "2"}}, c.flags, nullptr, c.other_customer ? items_[1] : -1);
    next_invoice(("P-" + std::to_string(++number)).c_str());
    put_link("SO", quote);
    post();
    si_module_ptr q = read(quote);
    EXPECT_EQ((ord_flags(q.get()) & ord_flag_complete) != 0, c.accepted);
    // The list of invoices on the quote is filled only when the quote is accepted; its open
    // quantities stay at 2 in all three cases.
    EXPECT_EQ(links(quote, ord_link_quote),
              c.accepted ? std::vector<int64_t>{b_->doc_dma} : std::vector<int64_t>{});
    EXPECT_EQ(opens(quote, 1), std::vector<std::string>{"2"}) << "a quote keeps its lines";
  }
}

TEST_F(PostInvoice, TheMemorizedDocumentCountsItsUseUpToItsLimit) {
  uint16_t file = 0;
  ASSERT_EQ(up_define_table(db_, ord_memorized_table, "1/4008/20", &file), up_ok);
  struct Case {
    uint16_t used, limit;
    bool used_up;
  };
  // Used 1 of 2 becomes 2 and reaches the limit, 1 of 3 becomes 2 and does not. A limit of 0 means
  // none, so going from 5 to 6 sets no flag.
  const Case cases[] = {{1, 2, true}, {1, 3, false}, {5, 0, false}};
  int number = 950;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.used) + " of " + std::to_string(c.limit));
    memory_module *m = rcalc(db_, file);
    fld_put(m, 1, 1, "MONTHLY");
    // The counters are written as two-byte values, the size word() reads back.
    fld_put_dint(m, ord_memo_used, 2, c.used, 0);
    fld_put_dint(m, ord_memo_limit, 2, c.limit, 0);
    const int64_t memo = rcwrt(db_, m);
    sb_free_module(m);
    ASSERT_NE(memo, 0);
    next_invoice(("P-" + std::to_string(++number)).c_str());
    b_->memo_dma = memo;
    post();
    // Posting lets go of the memorized document, so another invoice from the same screen does not
    // count as a second use. The invoice itself keeps the link.
    EXPECT_EQ(b_->memo_dma, 0);
    si_module_ptr r = read(memo);
    EXPECT_EQ(word(r.get(), ord_memo_used), c.used + 1);
    EXPECT_EQ((word(r.get(), ord_memo_flags) & ord_memo_limit_reached) != 0, c.used_up);
    EXPECT_EQ(word(r.get(), ord_memo_last_use), str_to_date("12032026"));
    si_module_ptr doc = read(b_->doc_dma);
    EXPECT_EQ(fld_dint(doc.get(), inv_fld_terms, 1), memo);
  }
}

TEST_F(PostInvoice, AMemoAppliedToAnInvoiceCountsAsPaidOnIt) {
  struct Case {
    const char *credited;
    bool paid;
  };
  const Case cases[] = {{"3173", true}, {"1000", false}};
  int number = 600;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.credited);
    next_invoice(("P-" + std::to_string(++number)).c_str());
    post();
    // Saved before next_invoice clears doc_dma; the memo needs it as its target.
    const int64_t target = b_->doc_dma;
    next_invoice(("P-" + std::to_string(++number)).c_str());
    s_.put(w_, "TT", c.credited);
    s_.put(w_, "FL", "5");
    put_link("TO", target);
    b_->credit_memo = 1;
    si_terms_flags(b_) = acc_terms_credit;
    post();
    // next_invoice leaves these two alone, so without the reset the next case's target invoice
    // would be posted as a credit too.
    b_->credit_memo = 0;
    si_terms_flags(b_) = 0;
    si_module_ptr t = read(target);
    EXPECT_EQ(fld_dint(t.get(), inv_fld_applies_to, 1), b_->doc_dma);
    // The target was charged 3173. A memo of 3173 covers it and marks it paid; one of 1000 is
    // recorded as paid so far but leaves the mark off. The two documents then link to each other
    // through the same field.
    EXPECT_EQ(amount(t.get(), inv_item_paid), si_number(c.credited));
    EXPECT_EQ((word(t.get(), inv_item_flags) & inv_flag_paid) != 0, c.paid);
    si_module_ptr memo = read(b_->doc_dma);
    EXPECT_EQ(fld_dint(memo.get(), inv_fld_applies_to, 1), target);
  }
}

TEST_F(PostInvoice, ACashTransferIsPostedAsASecondEntry) {
  const int64_t before = on_hand(items_[0]);
  enter_fixture("P-990");
  s_.put(w_, "CA", "500");
  si_terms_flags(b_) = acc_terms_cash_transfer;
  // The account on the other side of the transfer. The 500 is debited to the cash account on the
  // screen and credited to this one.
  b_->acct_def_f = RelGL{accounts_.at("2098"), 0, 0, 0, 0, 0};
  post();
  si_module_ptr doc = read(b_->doc_dma);
  // The invoice lists two entries, the sale first and the transfer second. After posting, tj_dma
  // holds the transfer, so the sale has to be found through the record.
  const int64_t main_entry = fld_dint(doc.get(), inv_fld_number, 1);
  EXPECT_EQ(fld_dint(doc.get(), inv_fld_number, 2), b_->tj_dma);
  ASSERT_NE(main_entry, b_->tj_dma);
  EXPECT_NE(word(doc.get(), inv_item_flags) & inv_flag_cash_transfer, 0);
  trn_entry head{};
  ASSERT_EQ(trn_read(db_, main_entry, &head, nullptr, 0), 0);
  EXPECT_EQ(head.flags, trn_flag_posted | 0x1) << "a transfer follows";
  const std::vector<trn_line> lines = journal(b_->tj_dma);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].amount, 500);
  EXPECT_EQ(lines[0].account, accounts_.at("1098"));
  EXPECT_EQ(lines[1].amount, -500);
  EXPECT_EQ(lines[1].account, accounts_.at("2098"));
  ASSERT_EQ(trn_read(db_, b_->tj_dma, &head, nullptr, 0), 0);
  EXPECT_EQ(head.flags, trn_flag_posted | trn_flag_reversing);
  // The lines' quantities are only counted as owed: no stock leaves.
  EXPECT_EQ(on_hand(items_[0]), before);
}

TEST_F(PostInvoice, AFailureBeforeTheJournalTouchesNoOtherDocument) {
  // Failing before the entry is built moves nothing; a journal that refuses the entry after the
  // lines' stock moved has the moves taken back. Either way filing again takes everything once.
  const si_post_fault faults[] = {si_post_fault::before_journal, si_post_fault::journal_refused};
  int number = 990;
  for (const si_post_fault fault : faults) {
    SCOPED_TRACE(fault == si_post_fault::before_journal ? "before the journal" : "refused");
    // Ten units open and three invoices to make: a posting that went through would leave 8 and 2,
    // so any change to the order would show.
    const int64_t order = file_order({{0, "Tulips", "10"}}, 0, "3");
    const int64_t before = on_hand(items_[0]);
    enter_fixture(("P-" + std::to_string(++number)).c_str());
    put_link("SO", order);
    // The fault stays set until it is cleared, so it is switched off right after the call and
    // before any check.
    si_set_post_fault(fault);
    bool posted = true;
    // Calls the posting directly because post() insists on a journal entry, which these cases must
    // not get.
    as_screen([&] { posted = si_post_invoice(w_, static_cast<uint16_t>(db_)); });
    si_set_post_fault(si_post_fault::none);
    EXPECT_FALSE(posted);
    EXPECT_NE(b_->doc_dma, 0) << "the record is written";
    EXPECT_EQ(on_hand(items_[0]), before);
    si_module_ptr o = read(order);
    EXPECT_EQ(si_field_text(o.get(), ord_fld_open_qty, 1), "10");
    EXPECT_EQ(si_field_text(o.get(), ord_fld_cycles, 1), "3");
  }
}

TEST_F(PostInvoice, PricesShownWithTwoDecimalsAreKeptWithFour) {
  enter_fixture("P-998");
  // With two decimals "1235" means 12.35 and is stored as 123500, and "500" becomes 50000. The
  // mode is set back to 4 because the fixture's own prices are written with four.
  b_->up_mode = 2;
  s_.put(w_, "UP", "1235", 1);
  s_.put(w_, "UP", "500", 2);
  post();
  b_->up_mode = 4;
  si_module_ptr doc = read(b_->doc_dma);
  EXPECT_EQ(si_field_text(doc.get(), inv_fld_price, 1), "123500");
  EXPECT_EQ(si_field_text(doc.get(), inv_fld_price, 2), "50000");
  // The conversion is made for the record alone; the screen still shows the prices as they were
  // typed.
  EXPECT_EQ(s_.value(w_, "UP", 1), "1235");
  EXPECT_EQ(s_.value(w_, "UP", 2), "500");
}

TEST_F(PostInvoice, RecordsThatCannotBeReadAreSkipped) {
  // An account stands in for a record of the wrong file; 0x7FFF0000 is no record.
  const int64_t account = accounts_.at("4998");
  // The first number leads to a record that exists but is of another kind, the second to nothing
  // at all. Posting has to succeed with both, leaving out the order, the target and the memorized
  // document.
  for (const int64_t missing : {account, int64_t{0x7FFF0000}}) {
    SCOPED_TRACE(missing);
    next_invoice(missing == account ? "P-996" : "P-997");
    put_link("SO", missing);
    put_link("TO", missing);
    s_.put(w_, "FL", "5");
    b_->memo_dma = missing;
    post();
    take_messages();
    si_module_ptr doc = read(b_->doc_dma);
    EXPECT_EQ(fld_dint(doc.get(), inv_fld_order, 1), 0) << "no order was read";
    // The number is cleared even though no memorized document could be read.
    EXPECT_EQ(b_->memo_dma, 0);
    EXPECT_EQ(links(account, inv_fld_applies_to), std::vector<int64_t>{}) << "not changed";
    // Reads the account at the place where a memorized document counts its uses; anything but 0
    // would mean that posting had written into the wrong kind of record.
    EXPECT_EQ(word(read(account).get(), ord_memo_used), 0) << "no use counted on it";
  }
}

}  // namespace
