// Prices, quantities and totals of order and quotation lines: a line's unit price from its
// item's levels and breaks, the customer's rules, discount and price factor; the open quantity
// kept in step; unit price against line amount; the totals in 64 bits; the quotation's profit
// percent; the credit warning; the re-price decision of each work space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "programs/common/pricing.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "testsupport/item_company.h"
#include "testsupport/screen_env.h"
#include "testsupport/thread_pws.h"

namespace {

// A screen with a prompt for each label of the program, the account followed by the five
// prompts of its further links and the item by its three records.
std::string screen_of(const char *name, const char *const *labels, int count) {
  // Unlabelled prompts follow AC (5 of them) and IN (3), so the screen has room for their further
  // links without a name to look them up by.
  std::string s = std::string("screen ") + name + "\nnumber 9811\n";
  for (int i = 0; i < count; ++i) {
    const std::string label = labels[i];
    // An empty label gets no prompt but keeps its index, so the pmt arrays filled later from the
    // same table still line up with the labels.
    if (label.empty()) continue;
    s += "prompt " + label + "\n  text \"" + label + "\"\n";
    const int after = label == "AC" ? 5 : label == "IN" ? 3 : 0;
    for (int k = 0; k < after; ++k) s += "prompt\n  text \"link\"\n";
  }
  return s;
}

// Month, day, year. It is put into DT, so a customer rule from 01012027 lies in the future for
// these documents.
constexpr char today[] = "12282026";
// Exit code that at() stores to say the cursor left the prompt.
constexpr uint16_t ev_leave = 2;

// An item's price levels: code, price (4 decimals), break quantity (2 decimals).
struct level {
  // Digits with the decimals implied: price "90000" is 9.0000 and break "1000" is 10.00 pieces. An
  // empty string means no price or no break.
  const char *code, *price, *at;
};

// Fixture that calls the price and quantity routines directly on a compiled test screen. A test
// calls order() or quote() first, then fills prompts with put, sets the cursor with at, runs the
// routine and reads the result with value. One block serves the whole test, so a loop over cases
// must reset whatever an earlier case left in it.
class LinePricing : public ItemCompany {
 protected:
  void SetUp() override {
    ItemCompany::SetUp();
    scr_output_init(&out_);
    customer_ = file_test_name(db_, {"BAKER", "Baker Floral", tn_customer});
    ASSERT_NE(customer_, 0);
    // Drops messages logged during setup, so a later msg_log_find sees just those of the test.
    msg_log_clear();
  }
  void TearDown() override {
    // The blocks belong to so_ and qt_, which die with the fixture; the work space lets go of them
    // before the base class tears it down.
    pws_->lib_data[lib_slot::ordering] = nullptr;
    pws_->lib_data[lib_slot::quote] = nullptr;
    // Cleared before the compiled output is freed, so the work space does not keep a pointer into
    // it.
    pws_->screen_rec = nullptr;
    scr_output_free(&out_);
    // The stock test raises this bit in the global block. Dropping it here also covers a test that
    // stops early.
    globals_block()->system_flags &= ~0x10000000u;
    ItemCompany::TearDown();
  }

  // The order screen with its block in the work space: four-decimal prices unless said.
  void order(uint16_t up_decimals = 4) {
    ASSERT_TRUE(compile_screen_into(pws_.get(), &out_, "so.scr",
                                    screen_of("PRICESO", so_label_text, so_label_count)));
    so_ = std::make_unique<so_block>();
    // The quiet flag is raised just for the label lookups, since the table may hold labels with no
    // prompt on the screen, and dropped again before the handlers run.
    pws_->pws_flags6 |= pws6_quiet_labels;
    for (int i = 0; i < so_label_count; ++i) so_->pmt[i] = pmtlbl(so_label_text[i]);
    pws_->pws_flags6 &= ~pws6_quiet_labels;
    // Decides how the digits of UP are read: 12.50 is "125000" with four decimals and "1250" with
    // two.
    so_->up_decimals = up_decimals;
    // The TX value that marks a line as taxed; a line with "N" stays out of the tax.
    so_->tax_letter[0] = 'Y';
    pws_->lib_data[lib_slot::ordering] = so_.get();
    put("DT", today);
    at("QO", 1);
  }
  void quote() {
    ASSERT_TRUE(compile_screen_into(pws_.get(), &out_, "quote.scr",
                                    screen_of("PRICEQT", quote_label_text, qt_label_count)));
    // Once this block exists, price() calls the quotation's routine instead of the order's, so a
    // test should set up one of the two documents, not both.
    qt_ = std::make_unique<quote_block>();
    pws_->pws_flags6 |= pws6_quiet_labels;
    for (int i = 0; i < qt_label_count; ++i) qt_->pmt[i] = pmtlbl(quote_label_text[i]);
    pws_->pws_flags6 &= ~pws6_quiet_labels;
    qt_->tax_letter[0] = 'Y';
    pws_->lib_data[lib_slot::quote] = qt_.get();
    put("DT", today);
    at("QO", 1);
  }

  uint16_t prompt_of(const char *label) {
    pws_->pws_flags6 |= pws6_quiet_labels;
    const uint16_t p = pmtlbl(label);
    pws_->pws_flags6 &= ~pws6_quiet_labels;
    // A label without a prompt gives 0 and fails the test here, but the caller still goes on with
    // prompt 0.
    EXPECT_NE(p, 0) << label;
    return p;
  }
  std::string value(const char *label, int16_t line = 1) {
    std::string t = fld_text(nullptr, static_cast<int16_t>(prompt_of(label)), line);
    // Cuts the text at the first 0xFF byte. Without one, find returns npos and substr keeps the
    // whole text.
    return t.substr(0, t.find('\xFF'));
  }
  void put(const char *label, const char *text, int16_t line = 1) {
    // The null record stands for the current work space's data, the same that value() reads back.
    fld_put(nullptr, static_cast<int16_t>(prompt_of(label)), line, text);
  }
  void put_link(const char *label, int64_t v, int16_t line = 1) {
    // Stores a 64-bit record address as its two 32-bit halves, low word first.
    fld_put_dint(nullptr, static_cast<int16_t>(prompt_of(label)), line, low_word(v), high_word(v));
  }
  // The cursor leaves prompt label of line; the value shown when it was entered.
  void at(const char *label, uint16_t line, const char *entered = "") {
    // Sets the state a prompt handler finds on leaving a prompt. The field itself is untouched:
    // put writes the new value, while entered is the old one that the handler compares with.
    pws_->cur_prompt = prompt_of(label);
    pws_->cur_line = line;
    pws_->pmt_ctl.exit_code = ev_leave;
    str_copy(entered, pws_->entry_value, sizeof pws_->entry_value - 1);
  }

  // Files an item and returns its record address, or 0 when that fails. Element i + 1 of fields
  // 11, 9 and 10 holds the code, price and break of level i, so the three must be written with the
  // same index.
  int64_t item(const char *number, const std::vector<level> &levels,
               std::initializer_list<test_raw> raws = {}, const char *on_hand = "") {
    memory_module *r = rcalc(db_, dadfil(db_, get_item_table));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, 1, 1, number);
    fld_put(r, 2, 1, number);
    for (size_t i = 0; i < levels.size(); ++i) {
      const auto e = static_cast<int16_t>(i + 1);
      fld_put(r, 11, e, levels[i].code);
      fld_put(r, 9, e, levels[i].price);
      fld_put(r, 10, e, levels[i].at);
    }
    // Without a quantity the field is left unwritten, which differs from a stock of 0.
    if (on_hand[0]) fld_put(r, 8, 1, on_hand);
    for (const test_raw &x : raws) {
      uint8_t bytes[8];
      // Low byte first, so a raw narrower than 8 bytes still finds its value at the start of the
      // buffer. The width goes where the calls above pass the element.
      put_i64le(bytes, x.value);
      fld_put(r, x.item, x.width, reinterpret_cast<const char *>(bytes));
    }
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }

  // BAKER's rules, one per element: type, code, item, from, to, price, discount, price code.
  struct rule {
    // The empty defaults let a case name just the leading members it needs: {"", "", plain, "",
    // "", "", "1000"} is a 10.00 % discount on one item, without dates or price.
    const char *type = "", *code = "";
    int64_t item = 0;
    const char *from = "", *to = "", *price = "", *discount = "", *price_code = "";
  };
  // Replaces the customer's whole rule list. The name record holds a link to the customer record,
  // where rule i is spread over element i + 1 of seven text fields and the item link field.
  void rules(const std::vector<rule> &list) {
    memory_module *n = rcred(db_, low_word(customer_), high_word(customer_));
    ASSERT_NE(n, nullptr);
    const int64_t cust = fld_dint(n, 1, 1);
    sb_free_module(n);
    memory_module *c = rcredl(db_, low_word(cust), high_word(cust));
    ASSERT_NE(c, nullptr);
    // The old elements go first; otherwise a case with fewer rules would still be priced by those
    // of the case before. An empty list leaves the customer without rules.
    for (int16_t f : {28, 29, 45, 46, 26, 30, 25}) fld_del_text(c, f, 0);
    fld_del_dint(c, 7, 0);
    for (size_t i = 0; i < list.size(); ++i) {
      const rule &r = list[i];
      const auto k = static_cast<int16_t>(i + 1);
      const std::pair<int16_t, const char *> texts[] = {
          {28, r.type},  {29, r.code},     {45, r.from},      {46, r.to},
          {26, r.price}, {30, r.discount}, {25, r.price_code}};
      // Empty texts are written too, so that the elements of one rule keep the same index in the
      // parallel fields.
      for (const auto &[field, text] : texts) fld_put(c, field, k, text);
      fld_put_dint(c, 7, k, low_word(r.item), high_word(r.item));
    }
    ASSERT_NE(rcwrtd(db_, c), 0);
    // Names the customer on the document after the record is written, so pricing finds the new
    // rules.
    put_link("NM", customer_);
  }

  // The line names the item and orders the quantity; the price routine reads the item.
  void price(int64_t dma, const char *ordered, int16_t line = 1) {
    put_link("IN", dma, line);
    // The quantity must be in place before the price routine runs, since it selects the level by
    // its break.
    put("QO", ordered, line);
    pws_->cur_line = static_cast<uint16_t>(line);
    if (qt_)
      quote_price_line(pws_.get(), static_cast<uint16_t>(db_), nullptr);
    else
      so_price_line(pws_.get(), static_cast<uint16_t>(db_), nullptr);
  }

  scr_output out_{};
  std::unique_ptr<so_block> so_;
  // Also the switch in price(): null means the document is an order.
  std::unique_ptr<quote_block> qt_;
  int64_t customer_ = 0;
};

TEST_F(LinePricing, TheUnitPriceComesFromLevelsBreaksAndTheCustomer) {
  order();
  // Code "B" at levels 2 and 4 with breaks of 10 and 50 pieces.
  const std::vector<level> b_levels = {
      {"A", "100000", ""}, {"B", "90000", "1000"}, {"C", "70000", ""}, {"B", "80000", "5000"}};
  // 60 pieces reach the break of 50, so level 4 gives 8.0000. 20 pieces reach 10 but not 50, so
  // level 2 gives 9.0000.
  const int64_t breaks = item("BRK", b_levels);
  const int64_t plain = item("P1", {{"A", "123456", ""}});
  const int64_t none = item("P0", {{"A", "", ""}});
  // The option bit 0x2 makes the item refuse the customer's discount.
  const int64_t undiscounted = item("P2", {{"A", "123456", ""}}, {{pricing_item_option, 4, 0x2}});
  struct Case {
    const char *what;
    int64_t item;
    const char *code, *ordered;
    std::vector<rule> rules;
    int64_t factor;
    const char *up;
  };
  // Rounding differs by case. A 10 % discount on 12.3456 gives 11.11104, rounded to the cent:
  // 11.1100. The factor 900000 stands for 0.9 and gives the same 11.11104, but rounded to four
  // decimals: 11.1110. A factor of 0 leaves the price alone, and a special price of 9.9999 is not
  // rounded.
  const Case cases[] = {
      {"60 pieces of B take level 4", breaks, "B", "60", {}, 0, "80000"},
      {"20 pieces of B keep level 2", breaks, "B", "20", {}, 0, "90000"},
      {"10 % off 12.3456 is 11.11",
       plain,
       "A",
       "1",
       {{"", "", plain, "", "", "", "1000"}},
       0,
       "111100"},
      {"a rule dated from next month does not apply",
       plain,
       "A",
       "1",
       {{"", "", plain, "01012027", "", "", "1000"}},
       0,
       "123456"},
      {"a special price is taken as it stands",
       plain,
       "A",
       "1",
       {{"", "", plain, "", "", "99999"}},
       0,
       "99999"},
      {"no discount on an item that takes none",
       undiscounted,
       "A",
       "1",
       {{"", "", undiscounted, "", "", "", "1000"}},
       0,
       "123456"},
      {"the price factor", plain, "A", "1", {}, 900000, "111110"},
      {"no price for a quantity: 0, to be typed", none, "A", "1", {}, 0, "0"},
      {"no price and no quantity: the unit price stays empty", none, "A", "", {}, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rules(c.rules);
    so_->price_multiplier = c.factor;
    so_->quantity_guard = 1;  // the quantity pass is tested on its own
    put("PC", c.code);
    // A value no case expects, so a routine that leaves UP alone fails, also in the case where UP
    // must end up empty.
    put("UP", "x");
    price(c.item, c.ordered);
    EXPECT_EQ(value("UP"), c.up);
    // The discount is noted in the block just when a rule with a discount applies. The test on
    // from works because the one dated rule lies in the future; a case with a rule already in
    // force needs another condition here.
    EXPECT_EQ(so_->cust_discount != 0, !c.rules.empty() && c.rules[0].discount[0] &&
                                           c.item != undiscounted && !c.rules[0].from[0]);
  }
}

TEST_F(LinePricing, ChangingTheOrderedQuantityMovesTheOpenQuantityBySoMuch) {
  order();
  struct Case {
    const char *was, *now, *open_before, *open_after;
  };
  // The open quantity becomes open_before + now - was: 5 + 12 - 10 = 7. An empty quantity counts
  // as 0. At four decimals 300,000 is 3,000,000,000, above the signed 32-bit limit of
  // 2,147,483,647, and 550,000 is 5,500,000,000, above the unsigned limit too.
  const Case cases[] = {
      {"10", "12", "10", "12"},
      {"10", "12", "5", "7"},  // part invoiced: the rest moves the same
      {"12", "10", "12", "10"},
      {"", "2.5", "", "2.5"},
      // 300,000 units: past what 32 bits hold at four decimals.
      {"0", "300000", "0", "300000"},
      {"100000", "400000", "250000", "550000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.was) + " -> " + c.now);
    put("QO", c.now);
    put("ND", c.open_before);
    put("UP", "100000");
    // QO already holds the new quantity; the old one reaches the handler through the entry value
    // alone.
    at("QO", 1, c.was);
    so_quantity();
    EXPECT_EQ(value("ND"), c.open_after);
  }
}

TEST_F(LinePricing, TheLineAmountAndTheUnitPriceFollowEachOther) {
  struct Case {
    const char *what;
    uint16_t decimals;
    const char *left, *quantity, *up, *xp;  // the prompt left; the values after
    const char *typed;                      // what the prompt left holds
  };
  // Leaving XP divides: 100.00 / 8 = 12.50, and an empty quantity divides by 1. Leaving UP
  // multiplies: 1.2345 x 3 = 3.7035, which becomes 3.70.
  const Case cases[] = {
      {"XP 100.00 at quantity 8", 4, "XP", "8", "125000", "10000", "10000"},
      {"XP 100.00 at quantity 8, two decimals", 2, "XP", "8", "1250", "10000", "10000"},
      {"XP with no quantity: the price of one", 4, "XP", "", "1000000", "10000", "10000"},
      {"UP 12.50 at quantity 8", 4, "UP", "8", "125000", "10000", "125000"},
      {"UP 1.2345 at 3 rounds to the cent", 4, "UP", "3", "12345", "370", "12345"},
  };
  order();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    so_->up_decimals = c.decimals;
    put("QO", c.quantity);
    // Both prompts are emptied before one is typed, so the other can only hold what the handler
    // worked out.
    put("UP", "");
    put("XP", "");
    put(c.left, c.typed);
    at(c.left, 1);
    so_quantity();
    EXPECT_EQ(value("UP"), c.up);
    EXPECT_EQ(value("XP"), c.xp);
  }
}

TEST_F(LinePricing, TheTotalsAddEveryLineInSixtyFourBits) {
  order();
  // The order keeps its rate as a fraction, unlike the quotation, whose block takes 82500 for 8.25
  // %.
  so_->tax_rate_doc = 0.0825;
  // 2 x 10.00 taxed, 3 x 5.25 untaxed, and 300,000 x 100.00 taxed.
  const char *lines[][3] = {{"2", "100000", "Y"}, {"3", "52500", "N"}, {"300000", "1000000", "Y"}};
  for (int16_t i = 1; i <= 3; ++i) {
    put("QO", lines[i - 1][0], i);
    put("UP", lines[i - 1][1], i);
    put("TX", lines[i - 1][2], i);
  }
  at("IN", 1);
  so_quantity();
  // In cents, 20.00 + 15.75 + 30,000,000.00 is 3,000,003,575, more than a signed 32-bit number
  // holds. The tax is 8.25 % of 3,000,002,000, that is 247,500,165 with no remainder, so rounding
  // plays no part.
  const int64_t subtotal = 2000 + 1575 + 3000000000;
  const int64_t tax = (2000 + 3000000000) * 825 / 10000;  // exact in cents here
  EXPECT_EQ(value("SU"), std::to_string(subtotal));
  EXPECT_EQ(value("SX"), std::to_string(tax));
  EXPECT_EQ(value("GT"), std::to_string(subtotal + tax));
  EXPECT_TRUE(pws_->pws_flags14 & pws14_handler_done);
  // The guard must be down again after the pass, or the next quantity pass would be held back.
  EXPECT_EQ(so_->quantity_guard, 0);
}

TEST_F(LinePricing, TheCustomerIsWarnedOnceOverTheCreditLimit) {
  constexpr char warning[] = "Customer exceeds credit limit. Redo as CASH sale";
  struct Case {
    const char *what;
    int64_t balance, limit;
    const char *terms;
    bool unattended, warned;
  };
  // The document adds 2 x 10.00 to the balance: 90.00 + 20.00 is over 100.00, while 80.00 + 20.00
  // just equals it and passes. A limit of 0 means there is none.
  const Case cases[] = {
      {"over the limit", 9000, 10000, "NET 30", false, true},
      {"up to the limit", 8000, 10000, "NET 30", false, false},
      {"no limit", 900000, 0, "NET 30", false, false},
      {"cash terms", 9000, 10000, "CASH", false, false},
      {"no one to answer", 9000, 10000, "NET 30", true, false},
  };
  order();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is kept in the block, so without this reset the first warning would silence the
    // later cases.
    so_->credit_warned = 0;
    so_->cust_balance = c.balance;
    so_->credit_limit = c.limit;
    put("NM", "BAKER");
    put("TR", c.terms);
    put("QO", "2");
    put("UP", "100000");  // 20.00
    put("TX", "N");
    pws_->pws_flags7 =
        c.unattended ? (pws_->pws_flags7 | pws7_unattended) : (pws_->pws_flags7 & ~pws7_unattended);
    msg_log_clear();
    at("UP", 1);
    so_quantity();
    EXPECT_EQ(msg_log_find(warning) >= 0, c.warned) << msg_log_text(0);
    EXPECT_EQ(so_->credit_warned != 0, c.warned);
    // The second pass has the same balance and limit; only credit_warned keeps it quiet.
    if (c.warned) {
      msg_log_clear();
      so_quantity();
      EXPECT_LT(msg_log_find(warning), 0) << "once per document";
    }
  }
  // TearDown does not drop this flag, so the test does it.
  pws_->pws_flags7 &= ~pws7_unattended;
}

TEST_F(LinePricing, TheQuotationsProfitPercentAndCost) {
  quote();
  struct Case {
    const char *what;
    const char *left, *up, *uc, *pp;  // the prompt left and the values before
    const char *up_after, *uc_after, *pp_after;
  };
  // PP is (UP - UC) / UP: (20.00 - 15.00) / 20.00 = 25 %. Solved for the price it is 15.00 / (1 -
  // 0.25) = 20.00, and for the cost 20.00 x 0.75 = 15.00. At 100 % the divisor would be 0, so the
  // price stays and PP goes back to the 25 % it really gives.
  const Case cases[] = {
      {"UP 20.00 and UC 15.00 give PP 25.00", "UP", "200000", "150000", "", "200000", "150000",
       "2500"},
      {"UC typed gives PP", "UC", "200000", "100000", "", "200000", "100000", "5000"},
      {"PP with a cost gives the price", "PP", "", "150000", "2500", "200000", "150000", "2500"},
      {"PP without a cost gives the cost", "PP", "200000", "", "2500", "200000", "150000", "2500"},
      {"no price: no profit percent", "UP", "", "150000", "", "", "150000", ""},
      {"PP of 100 % with a cost keeps the price", "PP", "200000", "150000", "10000", "200000",
       "150000", "2500"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    put("QO", "1");
    put("UP", c.up);
    put("UC", c.uc);
    put("PP", c.pp);
    at(c.left, 1);
    quote_quantity();
    EXPECT_EQ(value("UP"), c.up_after);
    EXPECT_EQ(value("UC"), c.uc_after);
    EXPECT_EQ(value("PP"), c.pp_after);
  }
}

TEST_F(LinePricing, TheQuotationsTotalsAndMargin) {
  quote();
  qt_->tax_rate_doc = 82500;  // 8.25 %
  struct Case {
    const char *what;
    std::vector<std::vector<const char *>> lines;  // QO, UP, UC, TX
    const char *tp, *tt, *gt;
  };
  // 2 x 20.00 = 40.00, with tax of 3.30 at 8.25 %, makes 43.30; the margin is (40.00 - 30.00) /
  // 40.00 = 25 %. With quantity 0 there is no total to divide by, so TP stays empty rather than 0.
  const Case cases[] = {
      {"a margin of 25 %", {{"2", "200000", "150000", "Y"}}, "2500", "330", "4330"},
      {"an untaxed line", {{"2", "200000", "150000", "N"}}, "2500", "0", "4000"},
      {"no total: no margin", {{"0", "200000", "150000", "Y"}}, "", "0", "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Writes just the case's own lines, so a case with fewer lines than the one before would still
    // total the leftovers.
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const auto l = static_cast<int16_t>(i + 1);
      put("QO", c.lines[i][0], l);
      put("UP", c.lines[i][1], l);
      put("UC", c.lines[i][2], l);
      put("TX", c.lines[i][3], l);
    }
    at("IN", 1);
    quote_quantity();
    EXPECT_EQ(value("TP"), c.tp);
    EXPECT_EQ(value("TT"), c.tt);
    EXPECT_EQ(value("GT"), c.gt);
  }
}

TEST_F(LinePricing, TheQuotationHasNoMoreThan500Lines) {
  quote();
  put("QO", "3", 501);
  at("QO", 501);
  quote_quantity();
  EXPECT_GE(msg_log_find("Quote can't have more than 500 lines"), 0);
  // The refused line loses its quantity and the cursor goes back to the last line allowed.
  EXPECT_EQ(value("QO", 501), "");
  EXPECT_EQ(pws_->cur_line, 500);
}

TEST_F(LinePricing, AKitWithoutAPriceTakesItsComponentsAndLetsThemGoWhenEmptied) {
  order();
  const int64_t part = item("PART", {{"A", "30000", ""}});
  // Kit quantity 2 of components 1.5 x 3.00 and 1 x 3.00, each a "4" line.
  put("KT", "1", 1);
  put("QO", "2", 1);
  for (int16_t l : {2, 3}) {
    put("KT", "4", l);
    put_link("IN", part, l);
  }
  // Components hold the quantity for the whole order of kits: 2 kits x 1.5 = 3 and 2 x 1 = 2.
  put("QO", "3", 2);
  put("QO", "2", 3);
  so_->quantity_guard = 1;  // priced one by one, as the item handler does
  for (int16_t l : {2, 3}) {
    pws_->cur_line = static_cast<uint16_t>(l);
    so_price_line(pws_.get(), static_cast<uint16_t>(db_), nullptr);
  }
  // A component's own price goes to KP, while the sum over the components becomes the UP of the
  // kit line.
  EXPECT_EQ(value("KP", 2), "30000");
  // (3 x 3.00 + 2 x 3.00) / 2 kits = 7.50 a kit.
  EXPECT_EQ(value("UP", 1), "75000");

  // Its price emptied: the components are priced on their own.
  so_->quantity_guard = 0;
  put("UP", "", 1);
  at("UP", 1);
  so_quantity();
  EXPECT_EQ(value("KT", 1), "");
  for (int16_t l : {2, 3}) {
    EXPECT_EQ(value("KT", l), "") << l;
    EXPECT_EQ(value("UP", l), "30000") << l;
  }
  EXPECT_EQ(value("XP", 2), "900");
  EXPECT_EQ(value("SU"), "1500");

  // A kit quantity of 0 prices one kit.
  put("KT", "1", 1);
  put("QO", "0", 1);
  put("KT", "4", 2);
  put("KP", "30000", 2);
  put("KT", "", 3);
  so_->quantity_guard = 1;
  pws_->cur_line = 2;
  so_price_line(pws_.get(), static_cast<uint16_t>(db_), nullptr);
  EXPECT_EQ(value("UP", 1), "90000");
}

TEST_F(LinePricing, AQuantityAboveTheStockOnHandIsWarned) {
  order();
  // The stock check is switched on by this bit; TearDown clears it.
  globals_block()->system_flags |= 0x10000000u;
  // On-hand stock has four implied decimals. An order for exactly 5 passes, 6 is warned about, and
  // an empty quantity is not compared.
  const int64_t stocked = item("STK", {{"A", "10000", ""}}, {}, "50000");  // 5 on hand
  struct Case {
    const char *ordered;
    bool warned;
  };
  for (const Case c : {Case{"5", false}, Case{"6", true}, Case{"", false}}) {
    SCOPED_TRACE(c.ordered);
    msg_log_clear();
    so_->quantity_guard = 1;
    price(stocked, c.ordered);
    EXPECT_EQ(msg_log_find("Insufficient quantity on hand") >= 0, c.warned);
  }
}

TEST_F(LinePricing, EachWorkSpaceKeepsItsOwnRepriceDecision) {
  order();
  so_block other_block{};
  // 9 is neither decision, so a value that was never assigned shows up as a failure.
  uint16_t seen_here = 9, seen_there = 9;
  int64_t word_after_there = -1;
  // The decision is stored twice: in the work space's own block, where sales_reprice reads it, and
  // in the shared word for the lookups. The steps below overwrite the word and check that the
  // block's copy holds.
  sales_keep_reprice(pws_.get(), 1);
  EXPECT_EQ(globals_block()->shared_result, 1) << "written where the lookups read it";
  std::thread other([&] {
    ThreadPws t;
    t->lib_data[lib_slot::ordering] = &other_block;
    seen_there = sales_reprice(t.get());
    sales_keep_reprice(t.get(), 0);
    word_after_there = globals_block()->shared_result;
    // other_block lives on the test's stack, so the thread's work space lets go of it before it is
    // destroyed.
    t->lib_data[lib_slot::ordering] = nullptr;
  });
  // Joining first means the captured results are read after the thread has written them.
  other.join();
  seen_here = sales_reprice(pws_.get());
  EXPECT_EQ(seen_there, 0) << "another work space's decision is not this one's";
  EXPECT_EQ(word_after_there, 0);
  EXPECT_EQ(seen_here, 1) << "the other work space's lookup word does not change it here";

  // A lookup clearing the word does not lose the decision.
  globals_block()->shared_result = 0x8000;
  EXPECT_EQ(sales_reprice(pws_.get()), 1);
  // A work space without an ordering block has no decision to give, so the answer is 0.
  auto bare = std::make_unique<PWS>();
  EXPECT_EQ(sales_reprice(bare.get()), 0);
}

// The order screen of the system's own screen library, run by the host.
class OrderScreenPricing : public sales_test::sales_session_test {
 protected:
  void SetUp() override {
    start("vanta_soprice", 0x7, {.quote_rights = false});
    // Set before a test opens the order screen, whose tax is then expected at 8.25 %. The global
    // outlives the test, so TearDown puts it back to 0.
    globals_block()->tax_rate = 0.0825;
  }
  void TearDown() override {
    sales_session_test::TearDown();
    globals_block()->tax_rate = 0;
  }
};

TEST_F(OrderScreenPricing, TheLineAmountTypedGivesThePriceAndTheTotalsShown) {
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  ASSERT_NE(w, nullptr);
  // The amount, the subtotal, the tax and the total are shown on the screen.
  for (const char *label : {"XP", "SU", "SX", "GT"}) {
    const prompt_rec *pr = pws_prompt_slot(w, session_prompt(s_, w, label));
    ASSERT_NE(pr, nullptr) << label;
    EXPECT_FALSE(pr->flags & pr_hidden) << label;
  }
  {
    // The work space is held while its data and cursor are changed and the handler is called; the
    // inner block ends the hold before the results are read.
    scr_drive_hold hold(w, "N");
    ASSERT_TRUE(hold.held());
    memory_module *data = session_data(s_, w);
    const std::pair<const char *, const char *> typed[] = {
        {"QO", "8"}, {"XP", "10000"}, {"TX", "Y"}};
    for (const auto &[label, text] : typed)
      fld_put(data, static_cast<int16_t>(session_prompt(s_, w, label)), 1, text);
    w->cur_prompt = session_prompt(s_, w, "XP");
    w->cur_line = 1;
    w->pmt_ctl.exit_code = 2;
    // Reaches the quantity handler by library and routine name. 100.00 / 8 gives 12.50, the tax is
    // 8.25 and the total 108.25.
    ASSERT_EQ(scr_drive_call(hold.get(), "ordering", "quantity", nullptr, nullptr), drive_ok);
  }
  EXPECT_EQ(value(w, "UP"), "1250") << "12.50 on the two-decimal screen";
  EXPECT_EQ(value(w, "XP"), "10000");
  EXPECT_EQ(value(w, "SU"), "10000");
  EXPECT_EQ(value(w, "SX"), "825");
  EXPECT_EQ(value(w, "GT"), "10825");
}

TEST_F(OrderScreenPricing, ChangingADateOfAShownOrderOpensItForChange) {
  const auto db = static_cast<int16_t>(db_current());
  memory_module *r = rcalc(db, ord_file(db));
  ASSERT_NE(r, nullptr);
  // The order is filed directly in the table, so the screen meets it as an existing document.
  fld_put(r, ord_fld_number, 1, "7001");
  fld_put(r, ord_fld_quantity, 1, "2");
  fld_put(r, ord_fld_unit_price, 1, "100000");
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  ASSERT_NE(dma, 0);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s_, "SO", &w), session_ok) << msg_log_text(0);
  auto *b = static_cast<so_block *>(w->lib_data[lib_slot::ordering]);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(file_test_name(db, {"BAKER", "Baker Floral", tn_customer}), 0);
  ASSERT_EQ(session_keys(s_, w, "BAKER\t"), session_ok);
  // Keys are handled by the session, so the test waits until it is idle before it looks at the
  // cursor or the block.
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(w->cur_prompt, session_prompt(s_, w, "SO")) << msg_log_text(0);
  // The answer is set before the keys that raise the question, so it is ready when the question
  // comes.
  session_answer("Y");  // the customer typed is given up for the order shown
  ASSERT_EQ(session_keys(s_, w, "7001\r"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(b->doc_dma, dma) << msg_log_text(0);
  // Showing an order does not open it for change; the new date typed below does.
  EXPECT_EQ(b->edit_mode, 0);
  ASSERT_EQ(w->cur_prompt, session_prompt(s_, w, "DT"));
  ASSERT_EQ(session_keys(s_, w, "12292026\t"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  EXPECT_EQ(b->edit_mode, 1) << msg_log_text(0);
  EXPECT_EQ(b->changed, 1);
  // Answers the question that leaving a changed order raises.
  session_answer("Y");
  escape(w);
}

}  // namespace
