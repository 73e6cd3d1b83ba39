// The serial, lot and location picker on the lines of the product's invoice screen: the chosen
// records fill the line and new lines below it, records already on the invoice or sold are not
// offered; the serial sub-screen opened from the invoice; the price and cost key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/report_blocks.h"
#include "common/rt/database.h"
#include "platform/ui/keys.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"
#include "testsupport/png_image.h"

namespace {

namespace fs = std::filesystem;

// Pressed on a line's price, this key opens the serial sub-screen; see open_serials.
constexpr uint16_t key_shift_f7 = 333;
constexpr uint16_t key_f10 = 320;

// The company lasts for the whole suite, so records filed by one test are still there in the next.
// Each test therefore uses an item code of its own, which keeps its pick list free of the others'
// records.
class SerialPicker : public billing_test::invoice_screen_test {
 protected:
  SerialPicker() : invoice_screen_test(billing_test::sales_build) {}
  static void SetUpTestSuite() { make_suite_company("billing_serial_"); }
  static void TearDownTestSuite() { remove_suite_company(); }
  void SetUp() override {
    invoice_screen_test::SetUp();
    // A fatal failure inside open_screen returns from that function alone; the macro makes SetUp
    // stop as well, before a test uses a missing screen.
    ASSERT_NO_FATAL_FAILURE(open_screen());
  }

  // A line of the invoice: the item (text and address), what it ships and its price.
  void line(uint16_t n, int64_t item_dma, const char *text, const char *description,
            const char *shipped, const char *price) {
    // The text and the link to the item record are set separately, so a test can type an item text
    // with address 0, a line without an item. The amount is not put here: the screen works it out
    // from quantity and price.
    s_.put(w_, "IN", text, n);
    link("IN", n, item_dma);
    s_.put(w_, "DS", description, n);
    s_.put(w_, "QO", shipped, n);
    s_.put(w_, "QS", shipped, n);
    s_.put(w_, "UP", price, n);
    s_.put(w_, "TX", "N", n);
  }
};

// What one line should hold after a pick; qs is checked against both the ordered and the shipped
// quantity, which the picker keeps equal.
struct line_is {
  uint16_t line;
  const char *qs, *in, *ds, *am;
};

TEST_F(SerialPicker, ThreeSerialsPickedGiveThreeLinesOfOne) {
  const int64_t drill = item("DR40", "Cordless drill");
  // Quantities have four decimals, so 10000 is the 1.00 in the list. The addresses are kept in
  // line order, as s[l.line - 1] looks them up.
  const int64_t s[] = {aux("D1", get_aux_serial, drill, 10000),
                       aux("D2", get_aux_serial, drill, 10000),
                       aux("D3", get_aux_serial, drill, 10000)};
  line(1, drill, "DR40", "Cordless drill", "3", "1250");
  pick(1, "1,2,3");
  const std::string marked = db_pick_check_mark;
  // A row is the mark, the number, the quantity, the production date and a last column that is 2
  // for these serials and 4 for lots. The date is empty here because none was filed.
  EXPECT_EQ(test_pick_rows(w_),
            (std::vector<std::string>{marked + "|D1|1.00||2", marked + "|D2|1.00||2",
                                      marked + "|D3|1.00||2"}));
  const line_is lines[] = {{1, "1", "DR40.D1", "Cordless drill", "1250"},
                           {2, "1", "DR40.D2", "Cordless drill", "1250"},
                           {3, "1", "DR40.D3", "Cordless drill", "1250"}};
  for (const line_is &l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(s_.value(w_, "QO", l.line), l.qs);
    EXPECT_EQ(s_.value(w_, "QS", l.line), l.qs);
    EXPECT_EQ(s_.value(w_, "IN", l.line), l.in);
    EXPECT_EQ(s_.value(w_, "DS", l.line), l.ds);
    EXPECT_EQ(s_.value(w_, "UP", l.line), "1250");
    EXPECT_EQ(s_.value(w_, "TX", l.line), "N");
    EXPECT_EQ(s_.value(w_, "AM", l.line), l.am);
    // IN has several links: 0 is the item, 1 the serial and 2 the lot. A picked serial fills 1 and
    // leaves 2 at zero.
    EXPECT_EQ(link_of("IN", l.line), drill);
    EXPECT_EQ(link_of("IN", l.line, 1), s[l.line - 1]) << "the serial's link";
    EXPECT_EQ(link_of("IN", l.line, 2), 0);
  }
  EXPECT_EQ(s_.value(w_, "IN", 4), "");
  // Three lines of one at 1250 give 3750, the same total as the single line of three before the
  // pick.
  EXPECT_EQ(s_.value(w_, "GT"), "3750");
  EXPECT_EQ(w_->cur_line, 3) << "the cursor on the last line filled";
  const std::vector<std::string> said = take_messages();
  ASSERT_FALSE(said.empty());
  EXPECT_NE(said.front().find("DR40 - Cordless drill"), std::string::npos) << said.front();
  EXPECT_NE(said.front().find("\rSelect 3 Items "), std::string::npos) << said.front();
}

TEST_F(SerialPicker, TwoLotsShareTheShippedQuantity) {
  const int64_t seed = item("SEED9", "Grass seed");
  // LA holds 2.50 and LB 3.00, together more than the 4 shipped, so the second lot is used in
  // part.
  const int64_t a = aux("LA", get_aux_lot, seed, 25000, "Spring lot");
  const int64_t b = aux("LB", get_aux_lot, seed, 30000, "Summer lot");
  line(1, seed, "SEED9", "Grass seed", "4", "200");
  // A line below the one picked for moves down under the lines the lots make.
  s_.put(w_, "DS", "Note below", 2);
  pick(1, "1,2");
  EXPECT_EQ(test_pick_rows(w_),
            (std::vector<std::string>{std::string(db_pick_check_mark) + "|LA|2.50||4",
                                      std::string(db_pick_check_mark) + "|LB|3.00||4"}));
  // Lots are used up in list order: LA gives its whole 2.5 and LB the remaining 4 - 2.5 = 1.5. At
  // 200 each that is 500 and 300. The lot's own description is added after the item's.
  const line_is lines[] = {{1, "2.5", "SEED9.LA", "Grass seed, Spring lot", "500"},
                           {2, "1.5", "SEED9.LB", "Grass seed, Summer lot", "300"}};
  for (const line_is &l : lines) {
    SCOPED_TRACE(l.line);
    EXPECT_EQ(s_.value(w_, "QO", l.line), l.qs);
    EXPECT_EQ(s_.value(w_, "QS", l.line), l.qs);
    EXPECT_EQ(s_.value(w_, "IN", l.line), l.in);
    EXPECT_EQ(s_.value(w_, "DS", l.line), l.ds);
    EXPECT_EQ(s_.value(w_, "AM", l.line), l.am);
    // A lot goes into link 2, so the serial link must stay empty.
    EXPECT_EQ(link_of("IN", l.line, 1), 0);
    EXPECT_EQ(link_of("IN", l.line, 2), l.line == 1 ? a : b) << "the lot's link";
  }
  EXPECT_EQ(s_.value(w_, "DS", 3), "Note below");
  take_messages();
}

TEST_F(SerialPicker, RecordsOnTheInvoiceOrSoldAreNotOffered) {
  const int64_t saw = item("SAW7", "Table saw");
  aux("T1", get_aux_serial | get_aux_dormant, saw, 0);  // sold
  const int64_t t2 = aux("T2", get_aux_serial, saw, 10000);
  const int64_t t3 = aux("T3", get_aux_serial, saw, 10000);
  const int64_t lot = aux("T4", get_aux_lot, saw, 50000);
  aux("T5", get_aux_lot, saw, 0);  // none left
  line(1, saw, "SAW7", "Table saw", "1", "9900");
  line(2, saw, "SAW7.T2", "Table saw", "1", "9900");
  link("IN", 2, t2, 1);
  line(3, saw, "SAW7.T4", "Table saw", "1", "9900");
  link("IN", 3, lot, 2);
  // Row 1 is T3, not T1, since the answer counts the rows offered and not the records on file.
  pick(1, "1");
  EXPECT_EQ(test_pick_rows(w_),
            (std::vector<std::string>{std::string(db_pick_check_mark) + "|T3|1.00||2"}));
  EXPECT_EQ(s_.value(w_, "IN", 1), "SAW7.T3");
  EXPECT_EQ(link_of("IN", 1, 1), t3);
  EXPECT_EQ(s_.value(w_, "IN", 2), "SAW7.T2") << "the other lines stay";
  EXPECT_EQ(s_.value(w_, "IN", 4), "");
  take_messages();
}

// A sharpening service keeps its customers' own knives as serial numbers, each sharpening
// counted down in the quantity: its picker offers only the invoice customer's, with the times
// each was sharpened, whatever the quantity.
TEST_F(SerialPicker, TheSharpeningOptionOffersOnlyTheCustomersOwnRecords) {
  const int64_t knife = item("KNF8", "Chef knife sharpening");
  const int64_t mine = file_test_name(db_, {"SHARPA", "Ann Sharp", tn_customer});
  const int64_t theirs = file_test_name(db_, {"SHARPB", "Bob Blunt", tn_customer});
  ASSERT_NE(mine, 0);
  ASSERT_NE(theirs, 0);
  // The record is filed first, then read back, given its customer and written again. The
  // customer's address is stored as a low and a high word. If the record can't be read, the
  // failure is noted and the address returned all the same.
  const auto owned = [&](const char *number, int64_t customer, int32_t quantity) {
    const int64_t a = aux(number, get_aux_serial, knife, quantity);
    memory_module *r = rcredl(db_, low_word(a), high_word(a));
    EXPECT_NE(r, nullptr);
    if (!r) return a;
    fld_put_dint(r, get_aux_customer, 1, low_word(customer), high_word(customer));
    EXPECT_NE(rcwrtd(db_, r), 0);
    return a;
  };
  const int64_t k1 = owned("K1", mine, -20000);  // sharpened twice
  owned("K2", theirs, -10000);
  owned("K3", mine, 0);  // not sharpened yet
  struct Case {
    bool sharpening;
    const char *title;
    std::vector<std::string> rows;
  };
  const std::string mark = db_pick_check_mark;
  // Each sharpening takes 10000 off the quantity, so -20000 shows as 2.00, and K3 at 0 shows an
  // empty cell but is still offered. K2 is missing because it belongs to the other customer. With
  // the option off a positive quantity is needed, and none of the three has one.
  const Case cases[] = {
      {true, "X Sharpened", {mark + "|K1|2.00||2", "|K3|||2"}},
      {false, "Available", {}},  // none has stock of its own: nothing to sell
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    global_block *gb = globals_block();
    // Changes this one bit and leaves the other options in the word as they are.
    gb->option_word2 = c.sharpening ? gb->option_word2 | gb_opt2_sharpening
                                    : gb->option_word2 & ~gb_opt2_sharpening;
    s_.put(w_, "NM", "SHARPA");
    link("NM", 1, mine);
    // Typed again for each case, because the pick in the first one turned the line into KNF8.K1.
    line(1, knife, "KNF8", "Chef knife sharpening", "1", "800");
    // A null answer is for a pick where no list is expected to open, so there is no row to choose.
    pick(1, c.rows.empty() ? nullptr : "1");
    if (!c.rows.empty()) {
      EXPECT_EQ(test_pick_rows(w_), c.rows);
      EXPECT_STREQ(w_->pick_list.titles[2], c.title);
      EXPECT_EQ(s_.value(w_, "IN", 1), "KNF8.K1");
      EXPECT_EQ(link_of("IN", 1, 1), k1);
    } else {
      EXPECT_EQ(s_.value(w_, "IN", 1), "KNF8") << "the line stays";
    }
    take_messages();
  }
  // The global block outlives the test, so the option is switched off again for those that follow.
  globals_block()->option_word2 &= ~gb_opt2_sharpening;
}

// While the list runs, each change of the marks says how many are still to pick.
TEST_F(SerialPicker, TheHintCountsWhatIsStillToPickAsRowsAreMarked) {
  const int64_t drill = item("DR50", "Hammer drill");
  for (const char *n : {"H1", "H2", "H3"}) aux(n, get_aux_serial, drill, 10000);
  struct Case {
    const char *marked, *hint;
  };
  // The line ships 3, so the hint is 3 less the rows marked: one mark leaves 2, two leave 1, three
  // leave 0.
  const Case cases[] = {{"1", "\rSelect 2 More Items "},
                        {"1,3", "\rSelect 1 More Items "},
                        {"1,2,3", "\rSelect 0 More Items "}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.marked);
    // The picks of the last case filled these lines. Their texts and links must both go, because a
    // serial still linked to a line counts as used and would not be offered again.
    for (uint16_t l = 1; l <= 3; ++l)
      for (const char *label : {"IN", "DS", "QO", "QS", "UP", "AM", "TX"}) s_.put(w_, label, "", l);
    for (uint16_t l = 1; l <= 3; ++l)
      for (int k = 0; k <= 3; ++k) link("IN", l, 0, k);
    line(1, drill, "DR50", "Hammer drill", "3", "4000");
    pick(1, c.marked);
    const std::vector<std::string> said = take_messages();
    // The message from before the first mark comes first and the one after the last mark comes
    // last, so at least two are needed to compare them.
    ASSERT_GE(said.size(), 2u);
    EXPECT_NE(said.front().find("\rSelect 3 Items "), std::string::npos) << said.front();
    EXPECT_NE(said.back().find("DR50 - Hammer drill"), std::string::npos) << said.back();
    EXPECT_NE(said.back().find(c.hint), std::string::npos) << said.back();
  }
}

TEST_F(SerialPicker, NothingToPickLeavesTheLineAndSaysWhy) {
  const int64_t bare = item("BARE1", "No serials");
  const int64_t gone = item("GONE1", "Sold out");
  aux("G1", get_aux_serial | get_aux_dormant, gone, 0);
  struct Case {
    const char *what;
    int64_t item;
    const char *message;  // "" = none
  };
  // The empty message means that the text is not checked for that case; the line must still be
  // unchanged.
  const Case cases[] = {
      {"no item", 0, "You must specify an item first"},
      {"no records", bare, "No serial/lot/location numbers found"},
      {"every record sold", gone, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The typed text differs from the item codes, so a picker that rewrote the line from the item
    // record would be noticed.
    line(1, c.item, "TYPED", "As typed", "2", "100");
    pick(1, nullptr);
    EXPECT_EQ(s_.value(w_, "IN", 1), "TYPED");
    EXPECT_EQ(s_.value(w_, "QS", 1), "2");
    EXPECT_EQ(s_.value(w_, "IN", 2), "");
    const std::vector<std::string> said = take_messages();
    if (*c.message) {
      ASSERT_FALSE(said.empty());
      EXPECT_NE(said.back().find(c.message), std::string::npos) << said.back();
    }
  }
}

TEST_F(SerialPicker, NothingChosenOrNothingShippedChangesNoLine) {
  const int64_t pump = item("PUMP2", "Garden pump");
  aux("P1", get_aux_serial, pump, 10000);
  // Two ways to end with nothing: shipping 2 and choosing no row, then shipping 0 and choosing row
  // 1. In both the line must keep its text, its quantity and an empty serial link.
  for (const char *shipped : {"2", "0"}) {
    SCOPED_TRACE(shipped);
    line(1, pump, "PUMP2", "Garden pump", shipped, "100");
    pick(1, shipped[0] == '0' ? "1" : "0");
    EXPECT_EQ(s_.value(w_, "IN", 1), "PUMP2");
    EXPECT_EQ(s_.value(w_, "QS", 1), shipped);
    EXPECT_EQ(link_of("IN", 1, 1), 0);
    take_messages();
  }
}

// A lot shows the day it was produced; a full invoice takes no further line.
TEST_F(SerialPicker, ALotShowsWhenItWasProduced) {
  const int64_t bulbs = item("BULB3", "Tulip bulbs");
  // The date is typed as month, day and year without separators and comes back in the list as
  // 03/15/2026.
  const uint16_t day = str_to_date("03152026");
  ASSERT_NE(day, 0);
  // Filed field by field instead of through aux, so that the record gets its production date;
  // 120000 is the 12.00 in the list.
  ASSERT_NE(file_test_record(db_, get_aux_table, {{1, 1, "B1"}}, {{2, 1, bulbs}},
                             {{-2, 2, get_aux_lot}, {-6, 4, 120000}, {-8, 2, day}}),
            0);
  line(1, bulbs, "BULB3", "Tulip bulbs", "5", "100");
  pick(1, "1");
  ASSERT_EQ(test_pick_rows(w_).size(), 1u);
  EXPECT_EQ(test_pick_rows(w_)[0], std::string(db_pick_check_mark) + "|B1|12.00|03/15/2026|4");
  // The lot's 12 covers the 5 shipped, so one line is enough and the quantity is not raised to
  // what the lot holds.
  EXPECT_EQ(s_.value(w_, "QS", 1), "5") << "the lot holds more than the line ships";
  take_messages();
}

TEST_F(SerialPicker, AFullInvoiceTakesOnlyTheLineItHas) {
  const int64_t fan = item("FAN8", "Ceiling fan");
  const int64_t f1 = aux("F1", get_aux_serial, fan, 10000);
  aux("F2", get_aux_serial, fan, 10000);
  line(1, fan, "FAN8", "Ceiling fan", "2", "100");
  s_.put(w_, "DS", "The last line", 500);
  pick(1, "1,2");
  // Two serials were picked, but the first reuses the line already there. F1 is therefore filled
  // in, and F2, which needs a new line, gives the message.
  EXPECT_EQ(s_.value(w_, "IN", 1), "FAN8.F1");
  EXPECT_EQ(link_of("IN", 1, 1), f1);
  EXPECT_EQ(s_.value(w_, "IN", 2), "");
  EXPECT_EQ(s_.value(w_, "DS", 500), "The last line") << "the last line is kept";
  const std::vector<std::string> said = take_messages();
  ASSERT_FALSE(said.empty());
  EXPECT_NE(said.back().find("Invoice can't have more than 500 lines"), std::string::npos);
}

// F6 moves between a price and its cost and keeps the cursor there.
TEST_F(SerialPicker, ThePriceAndCostKeyMovesBetweenPairedColumns) {
  struct Case {
    const char *from, *to;  // to "" = the cursor stays where it is
  };
  // The moves are not all two-way: TX goes to HI, but HI goes back to AC. A column without a
  // partner keeps the cursor where it is.
  const Case cases[] = {{"UP", "UC"}, {"UC", "UP"}, {"AM", "HC"}, {"HC", "AM"}, {"AC", "HI"},
                        {"TX", "HI"}, {"HI", "AC"}, {"QO", ""},   {"IN", ""},   {"DS", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    w_->cur_prompt = s_.prompt(w_, c.from);
    w_->cur_line = 2;
    // Cleared before the call, so that the flag found afterward was set by the handler. It is
    // expected for the line columns without a partner too, but not for NM.
    w_->pws_flags1 &= ~pws1_stay;
    ASSERT_EQ(s_.call(w_, "cost_price_cols"), drive_ok);
    EXPECT_EQ(w_->cur_prompt, s_.prompt(w_, *c.to ? c.to : c.from));
    EXPECT_EQ(w_->cur_line, 2);
    EXPECT_TRUE(w_->pws_flags1 & pws1_stay);
  }
  // Another prompt is left alone.
  w_->cur_prompt = s_.prompt(w_, "NM");
  w_->pws_flags1 &= ~pws1_stay;
  ASSERT_EQ(s_.call(w_, "cost_price_cols"), drive_ok);
  EXPECT_EQ(w_->cur_prompt, s_.prompt(w_, "NM"));
  EXPECT_FALSE(w_->pws_flags1 & pws1_stay);
}

// The serial sub-screen as the invoice opens it: the line's price shown, every caption drawn
// whole inside its cell, a scan's lead character dropped, Esc leaving without the numbers and
// F10 keeping them.
class SerialScreen : public SerialPicker {
 protected:
  PWS *open_serials(const char *price) {
    s_.put(w_, "UP", price, 2);
    w_->cur_prompt = s_.prompt(w_, "UP");
    w_->cur_line = 2;
    EXPECT_EQ(session_key(s_.get(), w_, key_shift_f7), session_ok);
    PWS *sub = nullptr;
    EXPECT_EQ(session_follow(s_.get(), w_, 5000, &sub), session_idle);
    return sub;
  }
};

TEST_F(SerialScreen, OpensFromTheInvoiceWithTheLinesPriceAndEveryCaptionWhole) {
  PWS *sub = open_serials("1875");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(s_.value(sub, "UP"), "1875");
  EXPECT_EQ(sub->cur_prompt, s_.prompt(sub, "SN"));
  // The process number in the name keeps test runs that go on at the same time from overwriting
  // each other's picture.
  const fs::path shot =
      fs::temp_directory_path() / ("serialno_" + std::to_string(getpid()) + ".png");
  ASSERT_EQ(session_screenshot(s_.get(), sub, shot.c_str()), session_ok);
  const png_image p(shot.string());
  // The picture is already loaded, so the file can go; setting KEEP_SHOT in the environment keeps
  // it to look at.
  if (!std::getenv("KEEP_SHOT")) fs::remove(shot);
  ASSERT_GT(p.width, 0);
  int seen = 0;
  for (uint16_t n = 1; n <= sub->maxprompt; ++n) {
    const prompt_rec *r = pws_prompt_slot(sub, n);
    // Prompts that are not drawn have no pixels to check, and those with tiny cells or blank
    // captions are passed over below for the same reason.
    if (!r || r->shown == 1 || (r->flags & pr_hidden)) continue;
    if (r->patch.width < 8 || r->patch.height < 8 || n == 2) continue;  // 2 is the window
    std::string text = fld_text(sub->screen_rec, scr_field::patch_text, static_cast<int16_t>(n));
    text = text.substr(0, text.find('\xFF'));
    if (text.find_first_not_of(' ') == std::string::npos) continue;
    // patch is the cell of the caption; the title and the price further down are measured in mask,
    // the cell of the value.
    const prompt_cell &c = r->patch;
    const int x1 = c.x + c.width, y1 = c.y + c.height;
    ASSERT_LE(x1, p.width) << text;
    ASSERT_LE(y1, p.height) << text;
    // The cell is measured a little inside its border. Text that runs up to the right edge counts
    // as cut off: for a cell from 10 with width 100, x1 is 110 and the last ink must lie left of
    // 107. More than 5 rows of ink show that something was really drawn.
    const ink k = ink_in(p, c.x + 1, c.y + 2, x1 - 1, y1 - 2, p.at(x1 - 2, y1 - 3));
    EXPECT_GT(k.rows, 5) << text;
    EXPECT_LT(k.right, x1 - 3) << text << " is cut off";
    ++seen;
  }
  // Without this count the loop would pass even if it had skipped every prompt.
  EXPECT_EQ(seen, 2) << "the price and the list";
  // The title and the price drawn inside their cells.
  for (const char *label : {"!W", "UP"}) {
    const prompt_rec *r = pws_prompt_slot(sub, s_.prompt(sub, label));
    ASSERT_NE(r, nullptr);
    const prompt_cell &c = r->mask;
    const ink k = ink_in(p, c.x + 2, c.y + 2, c.x + c.width - 2, c.y + c.height - 2,
                         p.at(c.x + c.width - 3, c.y + 3));
    EXPECT_GT(k.rows, 5) << label;
    EXPECT_LT(k.right, c.x + c.width - 3) << label << " is cut off";
  }
  EXPECT_EQ(s_.keys(sub, "\x1b"), session_ended);
  take_messages();
}

TEST_F(SerialScreen, AScanLosesItsLeadCharacterAndOnlyEscDropsTheNumbers) {
  // The scanner's lead character is kept in the printer state of the invoice screen; the cases
  // change it there and the sub-screen goes by it.
  auto *ps = static_cast<printer_state *>(w_->lib_data[lib_slot::printers]);
  ASSERT_NE(ps, nullptr);
  struct Case {
    const char *handler;  // what the key runs: F10 serial_file, Esc serial_quit
    const char *lead;     // the scanner's lead character ("" = no scanner set up)
    const char *first;    // line 1 as kept
    bool kept;            // the numbers stay in prompt 4
  };
  // The scan is "~SN-1" each time. With "~" as lead it is kept as SN-1, and with no lead set up
  // the character is part of the number and stays.
  const Case cases[] = {{"serial_file", "~", "SN-1", true},
                        {"serial_quit", "~", "SN-1", false},
                        {"serial_file", "", "~SN-1", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.handler) + " lead " + c.lead);
    // Set before the sub-screen is opened, so that it is in force for the first scan.
    std::strcpy(ps->wedge_lead, c.lead);
    PWS *sub = open_serials("100");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(s_.keys(sub, "~SN-1"), session_idle);
    ASSERT_EQ(session_key(s_.get(), sub, ui_key_down), session_ok);
    ASSERT_EQ(s_.keys(sub, "SN-2"), session_idle);
    ASSERT_EQ(session_key(s_.get(), sub, ui_key_down), session_ok);
    ASSERT_EQ(s_.wait(sub), session_idle);
    EXPECT_EQ(s_.value(sub, "SN", 1), c.first);
    EXPECT_EQ(s_.value(sub, "SN", 2), "SN-2");
    // The handler is called directly instead of by its key, so the screen is still there afterward
    // and its lines can be read.
    ASSERT_EQ(s_.call(sub, c.handler), drive_ok);
    EXPECT_TRUE(sub->pws_flags1 & pws1_end_screen);
    EXPECT_EQ(s_.value(sub, "SN", 1), c.kept ? c.first : "");
    EXPECT_EQ(s_.value(sub, "SN", 2), c.kept ? "SN-2" : "");
    // With the end flag taken back the screen accepts one more key, and Esc closes it before the
    // next case opens its own.
    sub->pws_flags1 &= ~pws1_end_screen;
    EXPECT_EQ(s_.keys(sub, "\x1b"), session_ended);
  }
  // Back to no scanner, so that the last case's setting doesn't depend on the order of the table.
  ps->wedge_lead[0] = 0;
  take_messages();
}

}  // namespace
