// The pallet-tag and line-code columns of the product's invoice screen: a tag completed from the
// line above fills the line from the pallet (a line per lot, a line for the next pallet when it
// falls short) or is refused with the line left as it was; a click cycles a line's markers, and
// the column title hides each group of lines behind a summary line and a reversing line and
// shows them again, the invoice's total kept.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/userprefs.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/drive/drive.h"
#include "screen/mouse/mouse.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"

namespace {

// Tests an invoice screen by writing fields and links straight into its lines, running a tag or a
// click through the screen's own handlers, and reading the lines back. The helpers line() and
// click() set up what the handlers look at, and total() recalculates the invoice so that sums can
// be compared before and after. Columns are read as the values of the first n lines with a bar
// between them, so "60|40|" for three lines means that the third is empty. Items, lots and pallets
// come from a company made once for the suite, which is why each test uses tags of its own.
class InvoiceLines : public billing_test::invoice_screen_test {
 protected:
  InvoiceLines() : invoice_screen_test(billing_test::sales_build) {}
  static void SetUpTestSuite() { make_suite_company("billing_pallets_"); }
  static void TearDownTestSuite() { remove_suite_company(); }
  void TearDown() override {
    // Tests here turn these two settings on, so both are blanked after each test and the next one
    // starts without them.
    up_store_set(nullptr, "ALLOW ORDER SUMMARY", "");
    up_store_set(nullptr, "ASSEMBLY USE DESCRIPTION", "");
    invoice_screen_test::TearDown();
  }
  void open() { ASSERT_NO_FATAL_FAILURE(open_screen()); }

  // A line: item (text and address, 0 none), lot, shipped quantity, unit price (2 decimals).
  void line(uint16_t n, int64_t item_dma, const char *text, int64_t lot_dma, const char *ds,
            const char *shipped, const char *price) {
    s_.put(w_, "IN", text, n);
    link("IN", n, item_dma);
    // The IN field carries two links: the first is the item, number 2 is the lot. A lot of 0
    // leaves the choice of lots to the pallet.
    link("IN", n, lot_dma, 2);
    s_.put(w_, "DS", ds, n);
    s_.put(w_, "QO", shipped, n);
    s_.put(w_, "QS", shipped, n);
    s_.put(w_, "UP", price, n);
    s_.put(w_, "TX", "N", n);
  }
  // A click on the "+-" column of line n, or on its title.
  void click(uint16_t n, bool title = false) {
    // Both the current and the clicked prompt have to be the marker column, or LineCode does
    // nothing; press_part then tells a click on the title from one on a line.
    const uint16_t p = s_.prompt(w_, "+-");
    w_->cur_prompt = p;
    w_->click_prompt = p;
    w_->cur_line = n;
    w_->press_part = title ? hit_patch_inside : hit_mask_inside;
    // Cleared first, so that a test finding the flag set afterwards knows that this call set it.
    w_->pws_flags1 &= ~pws1_stay;
    ASSERT_EQ(s_.call(w_, "LineCode"), drive_ok);
  }
  // The invoice's total worked out again from its lines.
  std::string total() {
    // The calculation works on the current work space, so the screen is held and locked, made
    // current, calculated, and the home work space is put back before the lock is released. The
    // checks are EXPECT because gtest's ASSERT needs a function that returns nothing.
    scr_drive_hold hold(w_, "N");
    EXPECT_TRUE(hold.held());
    EXPECT_TRUE(scr_handler_lock(w_, scr_drive_default_ms));
    PutPWS(w_);
    calc_screen_si(static_cast<uint16_t>(w_->db_number), 0);
    PutPWS(hold.get()->home);
    scr_handler_unlock(w_);
    return s_.value(w_, "GT");
  }
};

TEST_F(InvoiceLines, ALineAskingMoreThanThePalletHoldsOpensALineForTheNextPallet) {
  const int64_t mulch = item("MUL1", "Bark mulch");
  const int64_t lot_a = lot("LA", mulch);
  // A pallet has one quantity for the item and one for each of its lots. The lots have to add up
  // to the item's quantity, here 60 and 60, or the tag is refused.
  on_pallet(mulch, false, "P1000100", 60);
  on_pallet(lot_a, true, "P1000100", 60);
  open();
  line(1, mulch, "MUL1", 0, "Bark mulch", "100", "200");
  s_.put(w_, "DS", "Deliver to the back", 2);  // moves down under the line opened
  tag(1, "P1000100");
  EXPECT_EQ(column("QS", 3), "60|40|");
  EXPECT_EQ(column("QO", 3), "60|40|");
  EXPECT_EQ(column("IN", 2), "MUL1.LA|MUL1");
  EXPECT_EQ(column("DS", 3), "Bark mulch|Bark mulch|Deliver to the back");
  EXPECT_EQ(column("UP", 2), "200|200");
  // Both amounts follow the split: 60 x 200 = 12000 and 40 x 200 = 8000, together the total of
  // 20000.
  EXPECT_EQ(column("AM", 2), "12000|8000");
  EXPECT_EQ(column("#0", 2), "P1000100|") << "the line below waits for the next pallet's tag";
  EXPECT_EQ(link_of("IN", 1), mulch);
  EXPECT_EQ(link_of("IN", 1, 2), lot_a);
  EXPECT_EQ(link_of("IN", 2), mulch);
  EXPECT_EQ(link_of("IN", 2, 2), 0) << "the next pallet may hold another lot";
  // The cursor moves to the opened line, and the stay flag keeps it there for the next tag.
  EXPECT_EQ(w_->cur_line, 2);
  EXPECT_NE(w_->pws_flags1 & pws1_stay, 0u);
  EXPECT_EQ(s_.value(w_, "GT"), "20000");
  EXPECT_TRUE(take_messages().empty());
}

// The pallet's 50 are 30 of one lot and 20 of the other, and the lots are used up in turn. Asking
// 40 gives 30 and 10; asking 70 gives 30 and 20 and leaves 20 on a third line that names the item
// but no lot.
TEST_F(InvoiceLines, APalletOfSeveralLotsFillsALinePerLot) {
  const int64_t seed = item("SEED2", "Lawn seed");
  const int64_t spring = lot("SP", seed), summer = lot("SU", seed);
  on_pallet(seed, false, "P2000100", 50);
  on_pallet(spring, true, "P2000100", 30);
  on_pallet(summer, true, "P2000100", 20);
  struct Case {
    const char *what;
    bool with_item;
    const char *shipped;
    const char *qs, *in, *ds;  // lines 1 to 4
  };
  const Case cases[] = {
      {"a line that asks for nothing takes the whole pallet", false, "", "30|20||",
       "SEED2.SP|SEED2.SU||", "Lawn seed|Lawn seed||"},
      {"a line that asks for less takes what it asks", true, "40", "30|10||", "SEED2.SP|SEED2.SU||",
       "Lawn seed|Lawn seed||"},
      {"a line that asks for more opens one for the rest", true, "70", "30|20|20|",
       "SEED2.SP|SEED2.SU|SEED2|", "Lawn seed|Lawn seed|Lawn seed|"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    open();
    // Without this the line is blank, and the item, its text and its description all have to come
    // from the pallet.
    if (c.with_item) line(1, seed, "SEED2", 0, "", c.shipped, "100");
    tag(1, "P2000100");
    EXPECT_EQ(column("QS", 4), c.qs);
    EXPECT_EQ(column("IN", 4), c.in);
    EXPECT_EQ(column("DS", 4), c.ds);
    EXPECT_EQ(link_of("IN", 1, 2), spring);
    EXPECT_EQ(link_of("IN", 2, 2), summer);
    EXPECT_EQ(link_of("IN", 2), seed);
    EXPECT_NE(w_->pws_flags1 & pws1_stay, 0u);
    EXPECT_TRUE(take_messages().empty());
    // Each case needs an empty invoice, so the session is stopped and started again before the
    // next one opens the screen.
    s_.stop();
    ASSERT_TRUE(s_.start(company_));
  }
}

TEST_F(InvoiceLines, ALineWithALotTakesThatLotsQuantity) {
  const int64_t peat = item("PEAT3", "Peat moss");
  const int64_t l1 = lot("L1", peat), l2 = lot("L2", peat);
  on_pallet(peat, false, "P3000100", 60);
  on_pallet(l1, true, "P3000100", 25);
  on_pallet(l2, true, "P3000100", 35);
  open();
  // The line names the second lot. Using the lots in turn would give 25 and 10 over two lines, so
  // a single line of 35 shows that the lot link is followed.
  line(1, peat, "PEAT3.L2", l2, "Peat moss", "35", "100");
  tag(1, "P3000100");
  EXPECT_EQ(column("QS", 2), "35|") << "the lot's quantity is what the line asked";
  EXPECT_EQ(s_.value(w_, "AM", 1), "3500");
  EXPECT_EQ(link_of("IN", 1, 2), l2);
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(InvoiceLines, EachItemOfAPalletTakesItsOwnLotsAndLongTagsMatchWhole) {
  const int64_t fir = item("FIR6", "Fir seedlings"), oak = item("OAK6", "Oak seedlings");
  const int64_t fir_lot = lot("F1", fir), oak_lot = lot("O1", oak);
  on_pallet(fir, false, "P6000001", 30);
  on_pallet(fir_lot, true, "P6000001", 30);
  on_pallet(oak, false, "P6000001", 20);
  on_pallet(oak_lot, true, "P6000001", 20);
  // Two tags the index keeps the same first 10 characters of.
  on_pallet(fir, false, "P600000001A", 5);
  // Both tags begin with P600000001, so a search by the first 10 characters finds the two of them.
  // The different quantities, 5 and 7, show which one filled the line.
  on_pallet(fir_lot, true, "P600000001A", 5);
  on_pallet(fir, false, "P600000001B", 7);
  on_pallet(fir_lot, true, "P600000001B", 7);
  open();
  line(1, oak, "OAK6", 0, "Oaks", "", "100");
  tag(1, "P6000001");
  // The fir on the same pallet would give 30; the 20 shows that only the rows of the line's own
  // item count.
  EXPECT_EQ(s_.value(w_, "QS", 1), "20");
  EXPECT_EQ(s_.value(w_, "IN", 1), "OAK6.O1");
  EXPECT_EQ(link_of("IN", 1, 2), oak_lot);
  line(2, fir, "FIR6", 0, "Firs", "", "100");
  tag(2, "P600000001B");
  EXPECT_EQ(s_.value(w_, "QS", 2), "7");
  EXPECT_EQ(s_.value(w_, "IN", 2), "FIR6.F1");
  EXPECT_EQ(s_.value(w_, "QS", 3), "");
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(InvoiceLines, ATagThePalletDoesNotBearOutIsRefusedAndTheLineStays) {
  const int64_t rock = item("ROCK4", "River rock");
  const int64_t other = item("SAND4", "Play sand");
  const int64_t r1 = lot("R1", rock), r2 = lot("R2", rock), stray = lot("R9", rock);
  // Lots adding up to less than the item's quantity.
  on_pallet(rock, false, "P4000001", 60);
  // The lots come to 30 + 20 = 50 against the item's 60, so the tag is refused whether the line
  // names the item or is blank.
  on_pallet(r1, true, "P4000001", 30);
  on_pallet(r2, true, "P4000001", 20);
  // The item without lots; a lot above the item's quantity; an empty pallet.
  on_pallet(rock, false, "P4000002", 10);
  on_pallet(rock, false, "P4000003", 10);
  // A lot of 15 cannot be part of an item quantity of 10.
  on_pallet(r1, true, "P4000003", 15);
  on_pallet(rock, false, "P4000004", 0);
  on_pallet(r1, true, "P4000004", 0);
  struct Case {
    const char *tag;
    int64_t item, lot;
    const char *message;
  };
  const Case cases[] = {
      {"P4000001", rock, 0, "This pallet tag's lot quantities\rdon't equal its item quantity"},
      {"P4000001", 0, 0, "This pallet tag's lot quantities\rdon't equal its item quantity"},
      {"P4000002", rock, 0, "Pallet tag has no lot"},
      {"P4000003", rock, r1, "Pallet tag has invalid lot quantity"},
      {"P4000001", rock, stray, "Pallet doesn't contain this lot"},
      {"P4000004", rock, r1, "Pallet is empty"},
      {"P4000004", rock, 0, "Pallet is empty"},
      {"P4999999", rock, 0, "Pallet is empty"},
      {"P4000001", other, 0, "Pallet doesn't contain this item"},
      {"P40000", rock, 0, "Pallet is empty"},  // the key's first 10 characters are not the tag
  };
  open();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.message);
    line(1, c.item, c.item ? "ROCK4" : "", c.lot, "Rock", "100", "100");
    // 100 x 100, put in by hand because line() does not write the amount; a refusal must leave it
    // alone too.
    s_.put(w_, "AM", "10000", 1);
    tag(1, c.tag);
    const std::vector<std::string> messages = take_messages();
    EXPECT_TRUE(said(messages, c.message)) << (messages.empty() ? "" : messages.front());
    EXPECT_EQ(column("QS", 2), "100|");
    EXPECT_EQ(column("IN", 2), std::string(c.item ? "ROCK4" : "") + "|");
    EXPECT_EQ(s_.value(w_, "AM", 1), "10000");
    EXPECT_EQ(link_of("IN", 1, 2), c.lot);
    EXPECT_NE(w_->pws_flags1 & pws1_stay, 0u) << "the cursor stays on the tag";
  }
}

TEST_F(InvoiceLines, ATagIsCompletedOrNumberedOnFromTheLineAbove) {
  const int64_t pots = item("POT5", "Clay pots");
  const int64_t lot5 = lot("K5", pots);
  on_pallet(pots, false, "P1000237", 12);
  on_pallet(lot5, true, "P1000237", 12);
  struct Case {
    const char *typed;
    uint16_t end_key;
    bool numbered;
  };
  // With P1000236 on the line above, a typed 7 replaces the last digit and gives P1000237. An
  // empty tag left with + or - takes the number after the one above, which is the same P1000237.
  const Case cases[] = {{"7", '\r', false}, {"", '+', true}, {"", '-', true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "' " + static_cast<char>(c.end_key));
    open();
    s_.put(w_, "#0", "P1000236", 1);
    s_.put(w_, "DS", "Pallet above", 1);
    tag(2, c.typed, c.end_key);
    EXPECT_EQ(s_.value(w_, "#0", 2), "P1000237");
    EXPECT_EQ(column("IN", 2), "|POT5.K5") << "the completed tag's pallet fills the line";
    EXPECT_EQ(s_.value(w_, "QS", 2), "12");
    if (c.numbered) {
      // A numbered tag has to reach the input buffer as well as the field, since nothing was typed
      // there.
      EXPECT_STREQ(w_->input_buf, "P1000237");
      EXPECT_EQ(w_->pmt_ctl.exit_code, 1) << "taken as entered";
    }
    EXPECT_TRUE(take_messages().empty());
    s_.stop();
    ASSERT_TRUE(s_.start(company_));
  }
  // Another key on an empty tag does nothing.
  open();
  s_.put(w_, "#0", "P1000236", 1);
  tag(2, "", '\r');
  EXPECT_EQ(s_.value(w_, "#0", 2), "");
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(InvoiceLines, ClicksCycleALinesMarkersAndStay) {
  open();
  struct Step {
    uint16_t line;
    const char *after;  // the codes of lines 1 to 3
  };
  const Step steps[] = {
      {2, "|+|"},    // none -> "+"
      {2, "|-|"},    // "+" -> "-"
      {2, "||"},     // "-" -> none
      {1, "-||"},    // line 1: "-" at once
      {2, "-|+|"},   // below a "-" a "+" stands
      {3, "-|+|-"},  // below a "+": "-" at once
      {3, "-|+|"},
  };
  for (const Step &s : steps) {
    click(s.line);
    EXPECT_EQ(column("+-", 3), s.after) << "click on line " << s.line;
    EXPECT_NE(w_->pws_flags1 & pws1_stay, 0u);
  }
  click(1);  // "-" -> none
  EXPECT_EQ(column("+-", 3), "|+|");
  click(1);  // line 1 gets "-", which clears the "+" below it
  EXPECT_EQ(column("+-", 3), "-||");
  // A click that is not on the column does nothing.
  w_->cur_prompt = s_.prompt(w_, "+-");
  // The current prompt is still the marker column; the clicked prompt alone differs, and that is
  // enough to stop the handler.
  w_->click_prompt = s_.prompt(w_, "DS");
  ASSERT_EQ(s_.call(w_, "LineCode"), drive_ok);
  EXPECT_EQ(column("+-", 3), "-||");
  take_messages();
}

TEST_F(InvoiceLines, HidingAGroupAddsASummaryAndAReversingLineAndShowingTakesThemAway) {
  // Set before the screen opens, since the opened screen's block already has to hold it.
  up_store_set(nullptr, "ALLOW ORDER SUMMARY", "Y");
  up_store_set(nullptr, "ASSEMBLY USE DESCRIPTION", "Y");
  const int64_t rose = item("R10", "Red roses", "doz");
  open();
  ASSERT_EQ(s_.block(w_)->allow_order_summary, 1);
  s_.put(w_, "DS", "Wedding", 1);  // a heading without a quantity is no group
  line(2, rose, "R10", 0, "Roses", "2", "1000");
  line(3, 0, "", 0, "Ribbon", "1", "500");
  s_.put(w_, "AC", "4000", 2);
  link("AC", 2, 77);
  line(5, 0, "", 0, "Card", "3", "100");
  const std::string before = total();

  msg_script_expect("Hide invoice detail", "Y");
  msg_script_expect("How many items does the 1st group represent (0 to stop)", "1");
  // The answer 0 ends the questions, so the card stays visible and gets no summary.
  msg_script_expect("How many items does the 2nd group represent (0 to stop)", "0");
  click(1, true);
  EXPECT_EQ(msg_script_pending(), 0);
  // Hidden lines carry H, the summary S and the reversing line R. The card moves down by one line
  // only, from 5 to 6, as the blank line between the groups is taken up.
  EXPECT_EQ(column("+-", 7), "|H,-|H,-|S|R,-||");
  // The roses appear under the item's own description and unit, not the "Roses" of the line; the
  // ribbon has no item, so its line's text is used with "ea".
  EXPECT_EQ(s_.value(w_, "DS", 4), "2 doz Red roses, 1 ea Ribbon");
  EXPECT_EQ(column("QS", 6), "|2|1|1|1|3");
  EXPECT_EQ(column("QO", 6), "|2|1|1|1|3");
  // The summary stands for 1 item, as answered, so its price is the whole 2500 and the reversing
  // line has the same with a minus.
  EXPECT_EQ(column("UP", 5), "|1000|500|2500|-2500");
  EXPECT_EQ(s_.value(w_, "AM", 4), "2500");
  EXPECT_EQ(s_.value(w_, "AM", 5), "-2500");
  EXPECT_EQ(column("AC", 5), "|4000||4000|4000");
  EXPECT_EQ(link_of("AC", 4), 77);
  EXPECT_EQ(link_of("AC", 5), 77);
  EXPECT_EQ(column("TX", 5), "|N|N|N|N");
  EXPECT_EQ(s_.value(w_, "DS", 6), "Card") << "the second group moved down, left as it was";
  EXPECT_EQ(total(), before) << "the summary and reversing lines cancel out";

  msg_script_expect("Show invoice detail", "Y");
  click(1, true);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(column("DS", 6), "Wedding|Roses|Ribbon||Card|");
  EXPECT_EQ(column("+-", 6), "|||||");
  EXPECT_EQ(column("QS", 6), "|2|1||3|");
  // The search finds "-2500" as well, so neither added line may leave its amount behind.
  EXPECT_EQ(column("AM", 6).find("2500"), std::string::npos);
  EXPECT_EQ(link_of("AC", 4), 0) << "the reversing line is emptied, links and all";
  EXPECT_EQ(link_of("IN", 2), rose);
  EXPECT_EQ(total(), before);
  take_messages();
}

// A group whose amount does not fit a number is not summed up: nothing of it is marked and no
// line is added, as when the invoice has no room for the two lines.
TEST_F(InvoiceLines, AGroupPastTheLargestAmountIsLeftAsItIs) {
  up_store_set(nullptr, "ALLOW ORDER SUMMARY", "Y");
  open();
  // The product is far above the largest signed 64-bit integer, about 9.2e18, so the group's sum
  // cannot be held.
  line(1, 0, "", 0, "Gravel", "900000000000000", "1000000");  // 9e20 hundredths
  line(2, 0, "", 0, "Sand", "1", "500");
  msg_script_expect("Hide invoice detail", "Y");
  // The count is still asked and answered; the group is given up only after that.
  msg_script_expect("How many items does the 1st group represent (0 to stop)", "1");
  click(1, true);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(column("+-", 4), "|||");
  EXPECT_EQ(column("DS", 4), "Gravel|Sand||");
  EXPECT_EQ(column("UP", 4), "1000000|500||");
  take_messages();
}

TEST_F(InvoiceLines, TheGroupQuestionCountsInOrdinalsAndNoSaysNothing) {
  open();
  // Set in the open screen's block directly, so no stored setting is needed and the end of the
  // test can switch it off again.
  s_.block(w_)->allow_order_summary = 1;
  for (uint16_t g = 0; g < 4; ++g)
    line(static_cast<uint16_t>(1 + 2 * g), 0, "", 0, "Part", "1", "100");
  msg_script_expect("Hide invoice detail", "N");
  click(1, true);
  EXPECT_EQ(column("+-", 2), "|");

  msg_script_expect("Hide invoice detail", "Y");
  msg_script_expect("the 1st group", "1");
  msg_script_expect("the 2nd group", "1");
  msg_script_expect("the 3rd group", "1");
  msg_script_expect("the 4th group", "1");
  click(1, true);
  EXPECT_EQ(msg_script_pending(), 0);
  // Each group becomes three lines, hidden, summary and reversing, so four groups fill 12 lines
  // with no blank left between them.
  EXPECT_EQ(column("+-", 12), "H,-|S|R,-|H,-|S|R,-|H,-|S|R,-|H,-|S|R,-");
  take_messages();

  // Without the setting the title does nothing.
  s_.block(w_)->allow_order_summary = 0;
  click(1, true);
  EXPECT_TRUE(take_messages().empty());
}

}  // namespace
