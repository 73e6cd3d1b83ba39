// The line extension and the totals of the invoice screen of a running session: prices and
// amounts that follow each other in both price modes, the kit roll-up, tax, cash and balance,
// amount paid, the cost total and the credit-limit warning.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/global_block.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/string.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"

namespace {

using billing_test::billing_session_test;

// Tests compare this with the complete message, so the wording has to match to the letter.
constexpr char credit_warning[] = "Customer exceeds credit limit. Redo as CASH sale";

using billing_test::text_at;

// A test fills prompts with put_all, runs the calculation through extend() or totals() in the
// screen's own work space, and reads the prompts back with expect_all. Values set in the block
// stay until they are changed, so loops over cases set again what a case before may have altered.
class Totals : public billing_session_test {
 protected:
  static void SetUpTestSuite() { make_suite_company("billing_totals_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    billing_session_test::SetUp();
    open_invoice();
  }

  void open_invoice() {
    // The wrapper ends this function when the opening fails, so the lines below don't go through a
    // null b_.
    ASSERT_NO_FATAL_FAILURE(open_invoice_screen(w_, b_));
    // A charged invoice with taxable lines by default and no rate yet, whatever the company's
    // defaults are.
    si_terms_flags(b_) = 0;
    b_->taxable_default = 'Y';
    b_->cur_tax_rate = 0;
    b_->paid_amount = 0;
    b_->paid_typed = 0;
    // The credit tests compare the whole list of messages, so what the opening said is taken away
    // first.
    take_messages();
  }

  uint16_t db() const { return static_cast<uint16_t>(w_->db_number); }

  // Runs fn on this thread with the screen's work space as its own while the screen is idle, as
  // a handler of the screen runs.
  void as_screen(const std::function<void()> &fn) { s_.as_screen(w_, fn); }

  void put_all(const std::vector<text_at> &texts) {
    for (const text_at &t : texts) s_.put(w_, t.label, t.text, t.line);
  }
  void expect_all(const std::vector<text_at> &texts, const std::string &what) {
    for (const text_at &t : texts)
      EXPECT_EQ(s_.value(w_, t.label, t.line), t.text) << what << ": " << t.label << t.line;
  }

  // The line extension of a line, run at the prompt given.
  void extend(uint16_t line, const char *at = "QS") {
    // The prompt matters as well as the line: a kit is priced by its components when the extension
    // runs at "IN", but not at "QS".
    w_->cur_prompt = s_.prompt(w_, at);
    w_->cur_line = line;
    as_screen([&] { calc_line_si(w_, db()); });
  }
  // As the cases below use it, mode 0 works out tax, totals and cost, mode 1 keeps the tax that
  // stands, and mode 2 adds up the cost alone.
  void totals(uint16_t mode) {
    as_screen([&] { calc_screen_si(db(), mode); });
  }

  PWS *w_ = nullptr;
  si_block *b_ = nullptr;
};

TEST_F(Totals, PriceAndAmountFollowEachOtherInBothPriceModes) {
  struct Case {
    const char *what;
    uint16_t up_mode;
    const char *qs, *up, *am;  // the line as typed
    const char *want_up, *want_am;
  };
  // up_mode sets the decimals of "UP": 12.50 is 1250 with two and 125000 with four. Three at
  // 0.3333 make 0.9999, which rounds to 1.00, and -3 make -1.00; the other way, 1.00 over 3 gives
  // 0.3333. A typed amount sets the price when "UP" is empty, but a zero quantity clears even a
  // typed amount.
  const Case cases[] = {
      {"two-decimal price", 2, "2", "1250", "", "1250", "2500"},
      {"four-decimal price", 4, "2", "125000", "", "125000", "2500"},
      {"typed amount, two-decimal price", 2, "2", "", "2500", "1250", "2500"},
      {"typed amount, four-decimal price", 4, "2", "", "2500", "125000", "2500"},
      {"an empty quantity extends as 1", 4, "", "125000", "", "125000", "1250"},
      {"an empty quantity divides a typed amount by 1", 2, "", "", "799", "799", "799"},
      {"a fractional quantity", 2, "2.5", "1000", "", "1000", "2500"},
      {"a fraction of a cent rounds half away from zero", 4, "3", "3333", "", "3333", "100"},
      {"so does a returned one", 4, "-3", "3333", "", "3333", "-100"},
      {"a price from an amount rounds the same way", 4, "3", "", "100", "3333", "100"},
      {"a zero price leaves no amount", 2, "2", "0", "", "0", ""},
      {"a zero quantity leaves no amount either", 2, "0", "1250", "2500", "1250", ""},
  };
  for (const Case &c : cases) {
    b_->up_mode = c.up_mode;
    // "TX" is emptied for each case, since a mark already there is kept and would hide whether
    // this line was given one.
    put_all({{"QS", 1, c.qs}, {"UP", 1, c.up}, {"AM", 1, c.am}, {"TX", 1, ""}});
    extend(1);
    expect_all({{"UP", 1, c.want_up}, {"AM", 1, c.want_am}}, c.what);
    // A line that came to an amount takes the customer's taxable mark.
    EXPECT_EQ(s_.value(w_, "TX"), *c.want_am ? "Y" : "") << c.what;
  }
}

TEST_F(Totals, ATypedTaxableMarkStaysWhenTheLineExtends) {
  b_->up_mode = 2;
  put_all({{"QS", 1, "2"}, {"UP", 1, "1250"}, {"TX", 1, "N"}});
  extend(1);
  EXPECT_EQ(s_.value(w_, "AM"), "2500");
  EXPECT_EQ(s_.value(w_, "TX"), "N");
}

TEST_F(Totals, AKitOfUnpricedComponentsIsPricedByThemAtTheItemPrompt) {
  struct Case {
    const char *what;
    const char *at;       // the prompt the extension runs at
    const char *kit_qo;   // the kit's ordered quantity
    const char *next_kt;  // the code of the line under the kit
    const char *want_up, *want_am;
    uint16_t up_mode = 4;  // decimals of "UP"; the kit-part prices always have four
  };
  // Each component comes to 1.0000 x 2 = 2.00, and the two make 4.00; spread over two kits this is
  // 2.00 each. At "QS", or with the code "2" under the kit, the kit keeps its own 0.5000.
  const Case cases[] = {
      {"two components of 1 x 2", "IN", "1", "4", "40000", "400"},
      {"two kits share the components", "IN", "2", "4", "20000", "200"},
      {"a kit without a quantity is priced for one", "IN", "", "4", "40000", "400"},
      {"at another prompt the kit keeps its price", "QS", "1", "4", "5000", "50"},
      {"priced components leave the kit's price", "IN", "1", "2", "5000", "50"},
      {"a two-decimal price prompt shows the sum in cents", "IN", "1", "4", "400", "400", 2},
  };
  for (const Case &c : cases) {
    b_->up_mode = c.up_mode;
    // The kit's shipped quantity stays empty and extends as 1, so the amount is the price of one
    // kit in cents, even where two are ordered: 20000 gives 200.
    put_all({{"KT", 1, "1"},
             {"QO", 1, c.kit_qo},
             {"QS", 1, ""},
             {"UP", 1, "5000"},
             {"AM", 1, ""},
             {"KT", 2, c.next_kt},
             {"KP", 2, "10000"},
             {"QO", 2, "2"},
             {"KT", 3, c.next_kt},
             {"KP", 3, "10000"},
             {"QO", 3, "2"},
             // Not a component of this kit: its price counts for nothing.
             {"KT", 4, ""},
             {"KP", 4, "999999"},
             {"QO", 4, "5"}});
    extend(1, c.at);
    expect_all({{"UP", 1, c.want_up}, {"AM", 1, c.want_am}}, c.what);
  }
}

// Lines of 10,000 and 5,000 taxable and 2,000 not, as the screen holds them.
const std::vector<text_at> tax_lines = {{"AM", 1, "10000"}, {"TX", 1, "Y"},    {"AM", 2, "5000"},
                                        {"TX", 2, "Y"},     {"AM", 3, "2000"}, {"TX", 3, "N"}};

TEST_F(Totals, TaxIsTheRateOnTheTaxableLinesRoundedHalfAwayFromZero) {
  struct Case {
    const char *what;
    std::vector<text_at> lines;
    double rate;          // the rate in use
    double default_rate;  // the system's
    uint16_t mode;
    const char *typed_tax;  // "TA" before
    std::vector<text_at> want;
  };
  const std::vector<text_at> returned = {{"AM", 1, "-10000"}, {"TX", 1, "Y"},
                                         {"AM", 2, "-5000"},  {"TX", 2, "Y"},
                                         {"AM", 3, "-2000"},  {"TX", 3, "N"}};
  // Taxable 150.00 at 7.25 % is 10.875, so 10.88, and 170.00 + 10.88 = 180.88. At the system's
  // 8.25 % it is 12.375, so 12.38. In mode 1 the typed 5.00 stands and the total is 175.00.
  const Case cases[] = {
      {"1087.5 at 7.25 %", tax_lines, 0.0725, 0, 0, "", {{"TA", 1, "1088"}, {"GT", 1, "18088"}}},
      {"a return rounds the other way",
       returned,
       0.0725,
       0,
       0,
       "",
       {{"TA", 1, "-1088"}, {"GT", 1, "-18088"}, {"TT", 1, "-18088"}}},
      {"without a rate the system's is taken and shown",
       tax_lines,
       0,
       0.0825,
       0,
       "",
       {{"XR", 1, "82500"}, {"TA", 1, "1238"}, {"GT", 1, "18238"}}},
      {"mode 1 keeps the tax that stands",
       tax_lines,
       0.0725,
       0,
       1,
       "500",
       {{"TA", 1, "500"}, {"GT", 1, "17500"}, {"TT", 1, "17500"}}},
      {"nothing taxable, no tax",
       {{"AM", 1, "2000"}, {"TX", 1, "N"}},
       0.0725,
       0,
       0,
       "99",
       {{"TA", 1, "0"}, {"GT", 1, "2000"}}},
  };
  for (const Case &c : cases) {
    s_.put(w_, "AM", "", 0);  // every line
    s_.put(w_, "TX", "", 0);
    put_all(c.lines);
    put_all({{"TA", 1, c.typed_tax}, {"XR", 1, ""}, {"CA", 1, ""}});
    b_->cur_tax_rate = c.rate;
    // The default counts when cur_tax_rate is 0. "XR" was emptied above, so the 82500 expected
    // there is written by the calculation.
    b_->tax_rate_default = c.default_rate;
    totals(c.mode);
    expect_all(c.want, c.what);
  }
}

TEST_F(Totals, CashReceivedBalanceDueAndAmountPaidFollowTheTerms) {
  struct Case {
    const char *what;
    uint32_t terms;
    const char *cash;  // "CA" before
    bool paid_typed;
    int64_t paid;  // paid_amount
    std::vector<text_at> want;
  };
  // The total is 180.88. Cash or card terms collect it whole, replacing a typed 50.00. A charge
  // leaves 180.88 - 50.00 = 130.88 due, and the amount paid is the cash plus a stored payment,
  // 50.00 + 20.00 = 70.00. With paid_typed set, paid_amount alone is shown.
  const Case cases[] = {
      {"cash terms take the whole total",
       acc_terms_cash,
       "",
       false,
       0,
       {{"TT", 1, ""}, {"CA", 1, "18088"}, {"PD", 1, "18088"}}},
      {"card terms too",
       acc_terms_card,
       "5000",
       false,
       0,
       {{"TT", 1, ""}, {"CA", 1, "18088"}, {"PD", 1, "18088"}}},
      {"a charge owes what was not received",
       0,
       "5000",
       false,
       0,
       {{"TT", 1, "13088"}, {"CA", 1, "5000"}, {"PD", 1, "5000"}}},
      {"nothing received, nothing paid", 0, "", false, 0, {{"TT", 1, "18088"}, {"PD", 1, ""}}},
      {"a stored payment adds to the cash",
       0,
       "5000",
       false,
       2000,
       {{"TT", 1, "13088"}, {"PD", 1, "7000"}}},
      {"a typed payment stands as typed",
       0,
       "5000",
       true,
       3000,
       {{"TT", 1, "13088"}, {"PD", 1, "3000"}}},
  };
  for (const Case &c : cases) {
    put_all(tax_lines);
    // "TT" and "PD" are emptied so that what is found there later is the calculation's own: the
    // 3000 of the typed payment comes from paid_amount.
    put_all({{"CA", 1, c.cash}, {"TT", 1, ""}, {"PD", 1, ""}});
    b_->cur_tax_rate = 0.0725;
    si_terms_flags(b_) = c.terms;
    b_->paid_typed = c.paid_typed ? 1 : 0;
    b_->paid_amount = c.paid;
    totals(0);
    expect_all(c.want, c.what);
  }
}

TEST_F(Totals, AtThePointOfSaleNothingDueMeansPaidInCash) {
  struct Case {
    const char *due;  // "TT" before
    std::vector<text_at> want;
  };
  // The balance due that stands before the calculation decides: empty or 0 takes the whole 18088
  // as cash, while 100 is replaced by what the cash leaves, 18088 - 5000 = 13088.
  const Case cases[] = {
      {"", {{"TT", 1, ""}, {"CA", 1, "18088"}}},
      {"0", {{"TT", 1, ""}, {"CA", 1, "18088"}}},
      {"100", {{"TT", 1, "13088"}, {"CA", 1, "5000"}}},
  };
  b_->pos_mode = 1;
  for (const Case &c : cases) {
    put_all(tax_lines);
    put_all({{"CA", 1, "5000"}, {"TT", 1, c.due}});
    b_->cur_tax_rate = 0.0725;
    totals(0);
    expect_all(c.want, std::string("due ") + c.due);
  }
  b_->pos_mode = 0;
}

TEST_F(Totals, CostIsUnitCostTimesQuantityOverTheLines) {
  // 5.0000 x 2 + nothing + 1.2345 x 1 (empty quantity) + 0.5000 x 2.5 = 12.4845 -> 12.48.
  put_all({{"UC", 1, "50000"},
           {"QS", 1, "2"},
           {"UC", 2, ""},
           {"QS", 2, "7"},
           {"UC", 3, "12345"},
           {"QS", 3, ""},
           {"UC", 4, "5000"},
           {"QS", 4, "2.5"},
           {"AM", 1, "777"},
           {"GT", 1, "1"}});
  totals(2);
  EXPECT_EQ(s_.value(w_, "CT"), "1248");
  EXPECT_EQ(s_.value(w_, "GT"), "1") << "mode 2 adds up the cost only";
  totals(0);
  EXPECT_EQ(s_.value(w_, "CT"), "1248");
  EXPECT_EQ(s_.value(w_, "GT"), "777");
}

TEST_F(Totals, ValuesPastSixtyFourBitsLeaveThePromptsAsTheyStand) {
  b_->up_mode = 2;
  // 1000 times the largest signed 64-bit value doesn't fit, so "AM" has to stay empty and not take
  // a wrapped amount.
  put_all({{"QS", 1, "1000"}, {"UP", 1, "9223372036854775807"}, {"AM", 1, ""}});
  extend(1);
  EXPECT_EQ(s_.value(w_, "AM"), "");
  // The amounts add up to one more than the largest signed 64-bit value, and the cost products go
  // far beyond it. The 5s put in beforehand show that the prompts are not written at all in that
  // case.
  put_all({{"AM", 1, "9223372036854775807"},
           {"TX", 1, "N"},
           {"AM", 2, "1"},
           {"TX", 2, "N"},
           {"GT", 1, "5"},
           {"TT", 1, "5"},
           {"UC", 1, "9223372036854775807"},
           {"QS", 1, "922337203685477"},
           {"UC", 2, "9223372036854775807"},
           {"QS", 2, "922337203685477"},
           {"CT", 1, "5"}});
  totals(0);
  EXPECT_EQ(s_.value(w_, "GT"), "5");
  EXPECT_EQ(s_.value(w_, "TT"), "5");
  EXPECT_EQ(s_.value(w_, "CT"), "5");
}

TEST_F(Totals, TheCreditWarningComesOnceAboveTheLimitNotAtIt) {
  b_->credit_limit = 100000;
  b_->cust_balance = 90000;
  b_->entered = 1;
  struct Step {
    const char *amount;  // the one line, not taxable: the balance due
    bool warns;
  };
  // A balance of 900.00 plus 100.00 is exactly the limit of 1000.00 and passes; one cent more
  // warns. The 200.00 after it is over as well, but credit_warned is set by then, and the 90.00
  // that follows doesn't clear it.
  const Step steps[] = {{"10000", false}, {"10001", true}, {"20000", false}, {"9000", false}};
  for (const Step &s : steps) {
    put_all({{"AM", 1, s.amount}, {"TX", 1, "N"}});
    totals(0);
    ASSERT_EQ(s_.value(w_, "TT"), s.amount);
    const std::vector<std::string> shown = take_messages();
    if (s.warns)
      EXPECT_EQ(shown, std::vector<std::string>{credit_warning}) << s.amount;
    else
      EXPECT_TRUE(shown.empty()) << s.amount << ": " << (shown.empty() ? "" : shown[0]);
  }
  EXPECT_EQ(b_->credit_warned, 1);
}

TEST_F(Totals, NoCreditWarningWhereNoOneIsToSeeItOrNothingWasEntered) {
  struct Case {
    const char *what;
    bool entered, unattended;
    int64_t limit;
  };
  // 900.00 + 500.00 exceeds the limit of 1000.00, so the first two cases would warn but for the
  // one condition each names. A limit of 0 means none, not that nothing may be owed.
  const Case cases[] = {
      {"unattended work space", true, true, 100000},
      {"nothing entered yet", false, false, 100000},
      {"no limit", true, false, 0},
  };
  for (const Case &c : cases) {
    b_->credit_limit = c.limit;
    b_->cust_balance = 90000;
    b_->credit_warned = 0;
    b_->entered = c.entered ? 1 : 0;
    if (c.unattended)
      w_->pws_flags7 |= pws7_unattended;
    else
      w_->pws_flags7 &= ~pws7_unattended;
    put_all({{"AM", 1, "50000"}, {"TX", 1, "N"}});
    totals(0);
    EXPECT_TRUE(take_messages().empty()) << c.what;
    EXPECT_EQ(b_->credit_warned, 0) << c.what;
  }
  w_->pws_flags7 &= ~pws7_unattended;
}

TEST_F(Totals, AStoredInvoiceIsNotCountedTwiceAgainstTheLimit) {
  // An invoice of 750 charged: the customer's balance holds it already.
  const int16_t db = static_cast<int16_t>(globals_block()->current_db);
  auto account = [&](const char *n) {
    RelGL g{};
    g.gl_account = file_test_account(db, {n, "Totals test"});
    return g;
  };
  test_invoice inv =
      one_line_invoice("T-750", "Credit test", 7500000, 750, account("4998"), account("1198"));
  inv.customer = file_test_name(db, {"LIMITCO", "Limit Company", tn_customer, 0, "Lincoln", "NE",
                                     "68508", "", "", "5 Oak Road"});
  inv.cash_account = account("1098");
  const test_filed_invoice f = file_test_invoice(db, inv);
  ASSERT_NE(f.invoice, 0) << msg_log_text(0);

  PWS *host = pws_preamble();
  host->handoff_dma = f.invoice;
  // Replaces the screen that SetUp opened: the helpers work through w_ and b_, so both have to
  // move to the one showing the stored invoice.
  w_ = s_.open();
  ASSERT_NE(w_, nullptr);
  b_ = s_.block(w_);
  ASSERT_NE(b_, nullptr);
  ASSERT_EQ(b_->doc_dma, f.invoice);
  ASSERT_EQ(s_.value(w_, "TT"), "750");
  take_messages();

  // The 997.50 owed includes this invoice's 7.50. Counted twice it would come to 1005.00 and warn.
  b_->credit_limit = 100000;
  b_->cust_balance = 99750;
  b_->entered = 1;
  b_->credit_warned = 0;
  totals(1);
  EXPECT_TRUE(take_messages().empty()) << "99,750 owed in all";
  // The stored 7.50 is taken out before the new amount goes in: 997.50 - 7.50 + 10.01 = 1000.01,
  // one cent above the limit.
  s_.put(w_, "AM", "1001");
  totals(1);
  EXPECT_EQ(s_.value(w_, "TT"), "1001");
  EXPECT_EQ(take_messages(), std::vector<std::string>{credit_warning}) << "100,001 owed";
}

}  // namespace
