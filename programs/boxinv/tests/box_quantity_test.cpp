// The box build's line amounts on a screen of the test's own: a category item's quantity shared
// out over its items by their stock (in lines inserted below it, the category item's record left
// as it was), the box-price column when box prices are spread, a kit's price per kit, the tax
// rate left at 0, a cleared kit line keeping its parts, the price list without a price from
// cost, the stock check when it is switched on, and the build's message style.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "billing.h"
#include "boxinv.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/defs/screen_source.h"
#include "testsupport/billing_session.h"
#include "testsupport/invoice_company.h"
#include "testsupport/screen_env.h"

namespace {

// Exit codes that leave() puts in pmt_ctl.exit_code before the handler runs. 1 is its default;
// only the test of the cleared kit line passes 11.
constexpr uint16_t ev_next = 1, ev_cleared = 11;

// Each test writes the lines straight onto the screen, sets prompt, line and exit code by hand,
// and calls the handler or the step under test itself. The TOOLS category holds 100 in stock, 60
// spades and 40 rakes, so shares are easy to check by eye: an order for 10 splits into 6 and 4.
class BoxQuantity : public InvoiceCompany, public billing_test::label_fields {
 protected:
  void SetUp() override {
    InvoiceCompany::SetUp();
    ASSERT_EQ(up_store_set_access("CLERK", 4 | 8 | 0x400000), up_ok);
    // A fatal failure inside a helper only returns from that helper. This wrapper ends SetUp as
    // well, so block_ is not written after a failed attach.
    ASSERT_NO_FATAL_FAILURE(
        attach_block(pws_.get(), &out_, "invoice.scr", billing_test::label_screen("BOXQTY", 9804)));
    block_->taxable_default = 'Y';
    block_->acct_def_d = gl("4000");
    // Both words are zeroed so that a test does not start from a value left in the globals block.
    globals_block()->shared_result = 0;
    globals_block()->option_word2 = 0;

    // The item that heads a category carries its own number as its category. It has no stock
    // itself, so the 100 shared out come from the spades and rakes alone. Stock is an integer with
    // four decimals: 600000 is 60.
    tools_ = item("TOOLS", "Garden tools", "TOOLS", 0);
    spade_ = item("SPADE", "Spade", "TOOLS", 600000);
    rake_ = item("RAKE", "Rake", "TOOLS", 400000);
    // Cleared last, so that take_messages() returns only what the test itself caused.
    msg_log_clear();
  }
  void TearDown() override {
    // The switch is set by a plain function call and is not part of the screen, so a test that
    // turns it on must not leave it on for the next one. The block is detached while pws_ is still
    // there, before the base class tears down.
    box_set_stock_check(false, false);
    pws_->auto_mode = 0;
    detach_block(pws_.get(), &out_);
    InvoiceCompany::TearDown();
  }

  // An item of the category with that much stock (four decimals); none for 0.
  int64_t item(const char *number, const char *description, const char *category, int64_t stock) {
    // The helper returns a value, so it can only use EXPECT: a failed filing is reported but the
    // test goes on with a link of 0.
    const int64_t dma = file_test_item(db_, {number, description, category});
    EXPECT_NE(dma, 0) << number;
    if (stock) {
      EXPECT_TRUE(add_test_stock(db_, dma, stock, 0, 0, 0)) << number;
    }
    return dma;
  }

  // Line n holds the item (its code and record) with the ordered and shipped quantity.
  void item_line(int16_t n, const char *code, int64_t dma, const char *quantity,
                 const char *price = "") {
    // Quantities are plain decimal texts ("2.5"), prices are texts with four implied decimals and
    // amounts with two: 10 at "50000" (5.00) extends to "5000" (50.00). An empty price leaves the
    // line unpriced.
    put(si_IN, code, n);
    put_link(si_IN, dma, n);
    put(si_QO, quantity, n);
    put(si_QS, quantity, n);
    put(si_UP, price, n);
  }

  // The user leaves the prompt of line `at` (Enter) with what it holds; the handler runs.
  void leave(si_label l, int16_t at, uint16_t event = ev_next) {
    // The entered text is read back from the field, so the line must be filled before this is
    // called. Input buffer and entry value get the same text, as the user confirms what is there
    // and types nothing new.
    pws_->cur_prompt = prompt_of(l);
    pws_->cur_line = static_cast<uint16_t>(at);
    str_copy(value(l, at).c_str(), pws_->input_buf, sizeof pws_->input_buf - 1);
    str_copy(value(l, at).c_str(), pws_->entry_value, sizeof pws_->entry_value - 1);
    pws_->pmt_ctl.exit_code = event;
    pws_->pmt_ctl.end_key = 13;
    quantity();
    // Checked here so that each test going through leave() also proves that the handler released
    // the line.
    EXPECT_EQ(block_->line_fill_busy, 0) << "the line stays held";
  }

  // The stored bytes of a record.
  std::string record_bytes(int64_t dma) {
    // The record's first four bytes hold its length, which is how much is copied. The copy is made
    // before the module is freed. A record that can't be read gives an empty string, so a caller
    // must check for that first, or two failed reads would compare as equal.
    memory_module *r = rcred(db_, low_word(dma), high_word(dma));
    if (!r) return "";
    int32_t size = 0;
    std::memcpy(&size, r->record, sizeof size);
    std::string bytes(reinterpret_cast<const char *>(r->record), static_cast<size_t>(size));
    sb_free_module(r);
    return bytes;
  }

  // Reading also empties the log, so a second call returns only what was said since. Tests that
  // don't check the messages call it just to drop them.
  std::vector<std::string> take_messages() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < msg_log_count(); ++i) out.push_back(msg_log_text(i));
    msg_log_clear();
    return out;
  }

  scr_output out_{};
  int64_t tools_ = 0, spade_ = 0, rake_ = 0;
};

// Category distribution

TEST_F(BoxQuantity, ACategoryQuantityIsSharedOutByTheStockOfItsItems) {
  // Worked through: 40 of the 100 in stock are rakes, so 10 x 40 / 100 = 4 at 5.00 make 20.00; the
  // 6 spades make 30.00.
  item_line(1, "TOOLS", tools_, "10", "50000");
  leave(si_UP, 1);
  struct expected {
    int16_t line;
    const char *code;
    int64_t dma;
    const char *quantity, *price, *amount;
  };
  // In the order of the category index: by item number.
  const expected lines[] = {{2, "RAKE", rake_, "4", "50000", "2000"},
                            {3, "SPADE", spade_, "6", "50000", "3000"}};
  for (const expected &e : lines) {
    SCOPED_TRACE(e.code);
    EXPECT_EQ(value(si_IN, e.line), e.code);
    EXPECT_EQ(link(si_IN, e.line), e.dma);
    EXPECT_EQ(value(si_QO, e.line), e.quantity);
    EXPECT_EQ(value(si_QS, e.line), e.quantity);
    EXPECT_EQ(value(si_UP, e.line), e.price) << "the category line's price";
    EXPECT_EQ(value(si_AM, e.line), e.amount);
  }
  // The category line heads its items: it bills nothing and moves no stock of its own.
  EXPECT_EQ(value(si_IN, 1), "TOOLS");
  // The code stays as text while the link goes to 0, so the line no longer names an item record.
  EXPECT_EQ(link(si_IN, 1), 0);
  EXPECT_EQ(value(si_AM, 1), "");
  EXPECT_EQ(value(si_UP, 1), "");
  EXPECT_EQ(value(si_DS, 1), "Garden tools") << "filing ends the lines at one without either";
  // 20.00 + 30.00. Had the category line kept its own 50.00, the total would be 10000.
  EXPECT_EQ(value(si_GT), "5000");
  EXPECT_EQ(value(si_IN, 4), "");
  // The cursor stays with the category line, at its item prompt, and does not follow the inserted
  // lines.
  EXPECT_EQ(static_cast<int>(pws_->cur_line), 1);
  EXPECT_EQ(static_cast<int>(pws_->cur_prompt), prompt_of(si_IN));
  take_messages();
}

TEST_F(BoxQuantity, TheItemsGoBelowTheCategoryLineAndTheLinesAfterItMoveDown) {
  item_line(1, "TOOLS", tools_, "10", "50000");
  item_line(2, "R100", of("R100"), "3", "20000");
  put(si_DS, "Roses by the dozen", 2);
  leave(si_UP, 1);
  EXPECT_EQ(value(si_IN, 2), "RAKE");
  EXPECT_EQ(value(si_IN, 3), "SPADE");
  EXPECT_EQ(value(si_IN, 4), "R100");
  EXPECT_EQ(link(si_IN, 4), of("R100"));
  EXPECT_EQ(value(si_QO, 4), "3");
  EXPECT_EQ(value(si_DS, 4), "Roses by the dozen");
  take_messages();
}

TEST_F(BoxQuantity, TheCategoryItemsRecordIsUntouchedByAnAbandonedInvoice) {
  // The whole record is compared byte for byte, so sharing out can't use the category item's
  // record as working space without failing here.
  const std::string before = record_bytes(tools_);
  ASSERT_FALSE(before.empty());
  item_line(1, "TOOLS", tools_, "10", "50000");
  leave(si_UP, 1);
  // Proves that the sharing really took place; without it, an unchanged record would say nothing.
  ASSERT_EQ(value(si_IN, 2), "RAKE");
  EXPECT_EQ(record_bytes(tools_), before) << "while the invoice is on the screen";
  clear();
  EXPECT_EQ(value(si_IN, 2), "");
  EXPECT_EQ(record_bytes(tools_), before) << "after the invoice was abandoned";
  take_messages();
}

TEST_F(BoxQuantity, SharesFollowTheQuantityToFourDecimalsAndAddUpToIt) {
  struct Case {
    const char *quantity;
    std::vector<int64_t> stocks;  // of the category's items, four decimals
    std::vector<std::string> shares;
  };
  const Case cases[] = {
      {"2.5", {600000, 400000}, {"1.5", "1"}},
      // A third each, rounded: the last share takes what the rounding left.
      {"10", {10000, 10000, 10000}, {"3.333", "3.333", "3.334"}},
      // An item without stock gets no line.
      {"5", {0, 30000}, {"5"}},
  };
  // Items filed for one case stay in the company, so each case gets a category of its own.
  // Otherwise earlier stock would count in later shares.
  int n = 0;
  for (const Case &c : cases) {
    const std::string cat = "CAT" + std::to_string(++n);
    SCOPED_TRACE(cat);
    const int64_t head = item(cat.c_str(), "Category", cat.c_str(), 0);
    std::vector<std::string> codes;
    for (size_t i = 0; i < c.stocks.size(); ++i) {
      // The codes (CAT1M0, CAT1M1) sort in the order of the stocks, which lets the loop below
      // match them to the inserted lines.
      codes.push_back(cat + "M" + std::to_string(i));
      item(codes.back().c_str(), "Member", cat.c_str(), c.stocks[i]);
    }
    // Six lines are more than the category line and its three items can fill, so nothing of the
    // case before remains.
    for (int16_t l = 1; l <= 6; ++l)
      for (si_label lb : {si_IN, si_QO, si_QS, si_UP, si_AM, si_DS}) put(lb, "", l);
    item_line(1, cat.c_str(), head, c.quantity, "10000");
    leave(si_UP, 1);
    int16_t line = 2;
    for (size_t i = 0; i < c.stocks.size(); ++i) {
      if (!c.stocks[i]) continue;
      EXPECT_EQ(value(si_IN, line), codes[i]);
      EXPECT_EQ(value(si_QO, line), c.shares[static_cast<size_t>(line - 2)]);
      ++line;
    }
    EXPECT_EQ(value(si_IN, line), "");
    take_messages();
  }
}

TEST_F(BoxQuantity, WhatOtherLinesAlreadyHoldIsNotSharedAgain) {
  // Nothing has been filed, so the spade's stock record still says 60. The 20 have to be taken off
  // from what this line shows on the screen.
  item_line(1, "SPADE", spade_, "20", "50000");
  item_line(2, "TOOLS", tools_, "10", "50000");
  leave(si_UP, 2);
  // 40 spades and 40 rakes are left to share: five of each.
  EXPECT_EQ(value(si_IN, 3), "RAKE");
  EXPECT_EQ(value(si_QO, 3), "5");
  EXPECT_EQ(value(si_IN, 4), "SPADE");
  EXPECT_EQ(value(si_QO, 4), "5");
  EXPECT_EQ(value(si_QO, 1), "20");
  take_messages();
}

TEST_F(BoxQuantity, ACategoryWithoutStockIsNotSharedOut) {
  // The items' stock adds up to 0, which leaves no proportion to share by. The line is then
  // extended like an ordinary one: 10 x 5.00 = 50.00.
  const int64_t empty = item("EMPTY", "No stock", "EMPTY", 0);
  item("EMPTYM", "Member", "EMPTY", 0);
  item_line(1, "EMPTY", empty, "10", "50000");
  leave(si_UP, 1);
  EXPECT_EQ(take_messages(), std::vector<std::string>{"Category EMPTY has no stock to share out"});
  EXPECT_EQ(link(si_IN, 1), empty) << "the line stays as it was typed";
  EXPECT_EQ(value(si_QO, 1), "10");
  EXPECT_EQ(value(si_AM, 1), "5000");
  EXPECT_EQ(value(si_IN, 2), "");
}

TEST_F(BoxQuantity, AnItemThatIsNoCategoryItemIsNotSharedOut) {
  // SPADE belongs to a category but does not head one, so it is billed as a plain item.
  item_line(1, "SPADE", spade_, "10", "50000");
  leave(si_UP, 1);
  EXPECT_EQ(link(si_IN, 1), spade_);
  EXPECT_EQ(value(si_AM, 1), "5000");
  EXPECT_EQ(value(si_IN, 2), "");
  EXPECT_TRUE(take_messages().empty());
}

// Line extension and totals

TEST_F(BoxQuantity, AKitIsPricedPerKit) {
  const struct {
    const char *kits, *price, *amount;
  } cases[] = {{"2", "50000", "1000"},  // the parts' 10.00 shared over two kits
               {"0", "100000", ""}};    // no kits: the price of one, nothing billed
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kits);
    // The kit line has the code 1 and its parts, directly below, the code 4. The parts' quantities
    // are for the whole line, not for one kit, which is why their 10.00 is divided by the number
    // of kits.
    put(si_KT, "1", 1);
    put(si_QO, c.kits, 1);
    put(si_QS, c.kits, 1);
    put(si_IN, "KIT", 1);
    // The first case leaves 1000 here, and the second expects a blank.
    put(si_AM, "", 1);
    const struct {
      const char *part_price, *quantity;
    } parts[] = {{"50000", "1"}, {"25000", "2"}};  // 5.00 + 2 x 2.50
    for (int16_t i = 0; i < 2; ++i) {
      put(si_KT, "4", static_cast<int16_t>(i + 2));
      put(si_KP, parts[i].part_price, static_cast<int16_t>(i + 2));
      put(si_QO, parts[i].quantity, static_cast<int16_t>(i + 2));
    }
    pws_->cur_prompt = prompt_of(si_IN);
    pws_->cur_line = 1;
    si_line_extension(pws_.get(), static_cast<uint16_t>(db_));
    EXPECT_EQ(value(si_UP, 1), c.price) << "the price of one kit";
    EXPECT_EQ(value(si_AM, 1), c.amount);
  }
}

TEST_F(BoxQuantity, SpreadBoxPricesExtendByTheBoxPriceColumn) {
  struct Case {
    const char *name;
    bool spread;
    uint16_t up_mode;
    const char *kit, *price, *box_price, *shipped, *amount;
    const char *amount_after, *price_after, *box_price_after;
  };
  // Two shipped at a box price of 3.00 give 6.00, and at the price of 2.00 give 4.00. A typed 9.00
  // over two sets the box price to 4.50. With two decimals, 9.01 over two is 4.505 and shows as
  // 451, yet the amount stays 901 and is not worked out again as 902.
  const Case cases[] = {
      {"not spread: the price", false, 4, "", "20000", "30000", "2", "", "400", "20000", "30000"},
      {"spread: the box-price column", true, 4, "", "20000", "30000", "2", "", "600", "20000",
       "30000"},
      {"spread: a box line bills nothing", true, 4, "6", "20000", "20000", "1", "", "", "20000",
       "20000"},
      {"spread: a typed amount prices the column", true, 4, "", "20000", "", "2", "900", "900",
       "20000", "45000"},
      {"spread: two decimals shown", true, 2, "", "200", "", "2", "901", "901", "200", "451"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    block_->doc_flags = c.spread ? si_doc_spread : 0;
    block_->up_mode = c.up_mode;
    put(si_KT, c.kit);
    put(si_UP, c.price);
    put(si_FP, c.box_price);
    put(si_QS, c.shipped);
    put(si_AM, c.amount);
    pws_->cur_prompt = prompt_of(si_QS);
    pws_->cur_line = 1;
    si_line_extension(pws_.get(), static_cast<uint16_t>(db_));
    EXPECT_EQ(value(si_AM), c.amount_after);
    EXPECT_EQ(value(si_UP), c.price_after);
    EXPECT_EQ(value(si_FP), c.box_price_after);
  }
}

TEST_F(BoxQuantity, ATaxableInvoiceWithoutARateKeepsTheRateAtZero) {
  // The default rate is there to be ignored. Were it taken up, 100.00 would bear 8.25 tax and the
  // total would be 10825.
  block_->tax_rate_default = 0.0825;
  block_->cur_tax_rate = 0;
  put(si_AM, "10000");
  put(si_TX, "Y");
  si_totals(static_cast<uint16_t>(db_), 0);
  EXPECT_EQ(block_->cur_tax_rate, 0);
  EXPECT_EQ(value(si_XR), "");
  EXPECT_EQ(si_number(value(si_TA)), 0);
  EXPECT_EQ(value(si_GT), "10000");
}

TEST_F(BoxQuantity, AClearedKitLineLeavesItsPartsCodes) {
  put(si_KT, "1", 1);
  put(si_UP, "50000", 1);
  put(si_AM, "1000", 1);
  for (int16_t l = 2; l <= 3; ++l) {
    put(si_KT, "4", l);
    put(si_KP, "25000", l);
    put(si_QO, "1", l);
  }
  // Only the kit line's own price and amount go blank.
  leave(si_QO, 1, ev_cleared);
  EXPECT_EQ(value(si_AM, 1), "");
  EXPECT_EQ(value(si_UP, 1), "");
  EXPECT_EQ(value(si_KT, 2), "4");
  EXPECT_EQ(value(si_KT, 3), "4");
}

// Line detail

TEST_F(BoxQuantity, AnItemWithoutPricesIsNotPricedFromItsCost) {
  const int64_t dma = item("MARGIN", "Priced by margin", "", 100000);
  memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
  ASSERT_NE(r, nullptr);
  // With both a margin and a cost on file a price could be worked out, so the 0 expected below
  // shows that it is not.
  fld_put(r, 17, 1, "2000");  // a 20 % margin
  uint8_t cost[8];
  put_i64le(cost, 80000);  // last cost 8.00
  fld_put(r, get_item_cost, 8, reinterpret_cast<const char *>(cost));
  // The write must succeed, or the test would pass merely because the item has no cost.
  ASSERT_NE(rcwrtd(db_, r), 0);
  item_line(1, "MARGIN", dma, "1");
  pws_->cur_line = 1;
  si_line_detail(pws_.get(), static_cast<uint16_t>(db_), nullptr);
  EXPECT_EQ(si_number(value(si_UP)), 0);
  EXPECT_EQ(value(si_AM), "");
  EXPECT_EQ(value(si_DS), "Priced by margin");
  take_messages();
}

TEST_F(BoxQuantity, TheDescriptionIsBuiltAnewAndNamesTheSerialOnly) {
  struct Case {
    const char *name;
    uint32_t keep_flag;
    uint16_t location_mode;
  };
  // The expected text is the same in all three cases: neither the flag nor the mode may change it,
  // and the typed text is replaced each time.
  const Case cases[] = {{"plain", 0, 0},
                        {"while the description is to be kept", pws14_keep_description, 0},
                        {"with the sharpening count switched on", 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    item_line(1, "R100", of("R100"), "1");
    put_link(si_IN, at("S100"), 1, 1);
    put(si_DS, "typed by the user");
    // The bit is cleared before the case's own value goes in, so the second case's flag does not
    // last into the third.
    pws_->pws_flags14 = (pws_->pws_flags14 & ~pws14_keep_description) | c.keep_flag;
    globals_block()->location_mode = c.location_mode;
    pws_->cur_line = 1;
    si_line_detail(pws_.get(), static_cast<uint16_t>(db_), nullptr);
    EXPECT_EQ(value(si_DS), "Roses by the dozen, S100");
  }
  pws_->pws_flags14 &= ~pws14_keep_description;
  globals_block()->location_mode = 0;
  take_messages();
}

TEST_F(BoxQuantity, ASpecialPricesCodeIsWrittenWhileTheCursorIsOnIt) {
  // BAKER's rule for the category TOOLS gives the price code W.
  put_link(si_NM, of("BAKER"));
  memory_module *name = rcred(db_, low_word(of("BAKER")), high_word(of("BAKER")));
  ASSERT_NE(name, nullptr);
  // The rule is kept on the customer record, which is reached through a link in the name record,
  // hence two reads.
  const int64_t customer = fld_dint(name, 1, 1);
  sb_free_module(name);
  memory_module *c = rcredl(db_, low_word(customer), high_word(customer));
  ASSERT_NE(c, nullptr);
  fld_put(c, 28, 1, "C");
  fld_put(c, 29, 1, "TOOLS");
  fld_put(c, 25, 1, "W");
  ASSERT_NE(rcwrtd(db_, c), 0);
  item_line(1, "SPADE", spade_, "1");
  // The prompt under the cursor already holds A, and W must still replace it.
  put(si_PC, "A");
  pws_->cur_prompt = prompt_of(si_PC);
  pws_->cur_line = 1;
  si_line_detail(pws_.get(), static_cast<uint16_t>(db_), nullptr);
  EXPECT_EQ(value(si_PC), "W");
  take_messages();
}

// The stock check

TEST_F(BoxQuantity, TheStockCheckIsOffUnlessSwitchedOn) {
  // 100 ordered with 60 in stock passes without a change or a message.
  item_line(1, "SPADE", spade_, "100", "10000");
  leave(si_QO, 1);
  EXPECT_EQ(value(si_QO), "100");
  EXPECT_EQ(value(si_QS), "100");
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(BoxQuantity, SwitchedOnTheStockCheckHoldsTheQuantityToWhatIsLeft) {
  box_set_stock_check(true, false);
  struct Case {
    const char *name;
    const char *code;
    int64_t *dma;
    const char *typed, *elsewhere, *after;
    bool played;
    std::vector<std::string> said;
  };
  const std::string short_spades = "SPADE - Spade\rNot enough of this item in inventory";
  // The limit is the stock less what other lines hold: 60 - 20 leaves 40 for an order of 50. For
  // TOOLS it is the sum over its items, 60 + 40, so 150 drops to 100.
  const Case cases[] = {
      {"within the stock", "SPADE", &spade_, "60", "", "60", false, {}},
      {"above it", "SPADE", &spade_, "100", "", "60", false, {short_spades}},
      {"less what another line holds", "SPADE", &spade_, "50", "20", "40", false, {short_spades}},
      {"to four decimals", "SPADE", &spade_, "60.5", "", "60", false, {short_spades}},
      {"not while keys are played", "SPADE", &spade_, "100", "", "100", true, {}},
      {"a category item: its items' stock",
       "TOOLS",
       &tools_,
       "150",
       "",
       "100",
       false,
       {"TOOLS - Garden tools\rNot enough of this item in inventory"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    pws_->auto_mode = c.played ? 1 : 0;
    for (int16_t l = 1; l <= 2; ++l)
      for (si_label lb : {si_IN, si_QO, si_QS, si_UP, si_AM}) put(lb, "", l);
    item_line(1, c.code, *c.dma, c.typed, "10000");
    if (c.elsewhere[0]) item_line(2, "SPADE", spade_, c.elsewhere, "10000");
    // Cleared so that the flag checked below was set by this case and not by the one before.
    pws_->pws_flags1 &= ~pws1_stay;
    leave(si_QO, 1);
    EXPECT_EQ(value(si_QO), c.after);
    EXPECT_EQ(value(si_QS), c.after);
    EXPECT_EQ(take_messages(), c.said);
    if (!c.said.empty()) {
      // A cut quantity sends the user back to the quantity prompt to see it; without a message the
      // position is not checked.
      EXPECT_EQ(static_cast<int>(pws_->cur_prompt), prompt_of(si_QO));
      EXPECT_TRUE(pws_->pws_flags1 & pws1_stay);
    }
  }
}

TEST_F(BoxQuantity, SwitchedOnTheStockCheckHoldsACategoryToItsStockBeforeSharing) {
  box_set_stock_check(true, false);
  // Shared out uncut, 150 would give 90 spades and 60 rakes, both above their stock. Cut to 100
  // first, it gives 60 and 40, which fit exactly.
  item_line(1, "TOOLS", tools_, "150", "10000");
  leave(si_UP, 1);
  // Once, for the category: each item's share is within its own stock.
  int shown = 0;
  for (const std::string &m : take_messages())
    if (m.find("Not enough of this item") != std::string::npos) {
      EXPECT_EQ(m, "TOOLS - Garden tools\rNot enough of this item in inventory");
      ++shown;
    }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(value(si_QO, 1), "100");
  EXPECT_EQ(value(si_QO, 2), "40");  // RAKE
  EXPECT_EQ(value(si_QO, 3), "60");  // SPADE
}

// Message style

TEST_F(BoxQuantity, AnAccountThatIsNoCashAccountIsRefusedInTheBuildsStyle) {
  put(si_CC, "4000");
  pws_->cur_prompt = prompt_of(si_CC);
  pws_->cur_line = 1;
  // Set by hand because leave() runs the quantity handler, and this test needs the account
  // handler.
  str_copy("4000", pws_->input_buf, sizeof pws_->input_buf - 1);
  pws_->pmt_ctl.exit_code = ev_next;
  account();
  const int32_t said = msg_log_find("Account must be cash in bank");
  // The search gives a negative index when the text was never shown, so the test must stop before
  // using it to read the flags.
  ASSERT_GE(said, 0);
  EXPECT_EQ(msg_log_flags(said), 0x1000004u);
  take_messages();
}

}  // namespace
