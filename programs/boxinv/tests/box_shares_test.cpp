// Box shares and packed quantities on the box build's own screen "BOXINV": a box's price spread
// over the lines packed in it when the document spreads box prices (else every line's box price
// is its unit price), and the three totals of "QT" wherever the cursor stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boxinv.h"
#include "common/global_block.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"
#include "testsupport/name_company.h"

namespace {

using billing_test::clerk;

constexpr uint16_t goto_prompt = 1024, goto_line = 2048;
constexpr uint32_t items_access = 8;

// A line of the invoice as the item and box steps leave it.
struct line_of {
  const char *item;  // the item's code; "" for a line without item
  const char *quantity, *price, *amount;
  const char *code = "";        // "6" a box line
  const char *box_price = "";   // the box-price column
  const char *box_number = "";  // the box-number column
};

class BoxShares : public billing_test::invoice_screen_test {
 protected:
  BoxShares() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_shares_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_screen());
    ASSERT_EQ(up_store_set_access(clerk, 4 | items_access), up_ok);
    b_->up_mode = 4;  // prices with four decimals: "50000" is 5.00
    // A box priced 10.00: its line's price is "1000".
    const int64_t priced = file_test_record(
        db_, get_item_table,
        {{1, 1, "BOX30"}, {2, 1, "30 x 30 x 30"}, {9, 1, "100000"}, {26, 1, "BOX"}});
    items_ = {{"BOX30", priced},
              {"BOX10", file_test_item(db_, {"BOX10", "10 x 10 x 10", "BOX"})},
              {"BOX20", file_test_item(db_, {"BOX20", "20 x 20 x 20", "box"})},
              {"TULIP", file_test_item(db_, {"TULIP", "Tulips", "FLOWERS"})},
              {"ROSE", file_test_item(db_, {"ROSE", "Roses", "FLOWERS"})}};
    for (const auto &[code, dma] : items_) ASSERT_NE(dma, 0) << code;
    take_messages();
  }

  int64_t item(const std::string &code) const {
    for (const auto &[c, dma] : items_)
      if (c == code) return dma;
    return 0;
  }

  // The lines from line 1 on; the line after them stays empty.
  void enter(const std::vector<line_of> &lines) {
    uint16_t n = 0;
    for (const line_of &l : lines) {
      ++n;
      s_.put(w_, "IN", l.item, n);
      s_.put_link(w_, "IN", item(l.item), n);
      s_.put(w_, "QO", l.quantity, n);
      s_.put(w_, "QS", l.quantity, n);
      s_.put(w_, "UP", l.price, n);
      s_.put(w_, "AM", l.amount, n);
      s_.put(w_, "KT", l.code, n);
      s_.put(w_, "TX", "N", n);
      put_column(box_price_prompt, n, l.box_price);
      put_column(box_number_prompt, n, l.box_number);
    }
  }

  void put_column(uint16_t prompt, uint16_t line, const char *text) {
    s_.as_screen(w_, [&] { fld_put_copy(nullptr, static_cast<int16_t>(prompt), line, text); });
  }
  std::string column(uint16_t prompt, uint16_t line) {
    std::string s;
    s_.as_screen(w_, [&] { s = fld_text(nullptr, static_cast<int16_t>(prompt), line); });
    return s.substr(0, s.find('\xFF'));  // the line's own element
  }

  void spread(bool on) {
    si_block *b = s_.block(w_);
    b->doc_flags =
        static_cast<uint16_t>(on ? b->doc_flags | si_doc_spread : b->doc_flags & ~si_doc_spread);
  }

  // The box-share step on the line, as the box step runs it; the current line stays.
  void share(uint16_t line) {
    s_.as_screen(w_, [&] {
      w_->cur_line = line;
      box_share_step(w_);
      EXPECT_EQ(w_->cur_line, line) << "the step ends on the line it was run for";
    });
  }
  // The step on every line from line 1 while the line has an item, as the box step runs it.
  void share_all() {
    for (uint16_t i = 1; !s_.value(w_, "IN", i).empty(); ++i) share(i);
  }

  // Moves the cursor to line `line` of the item column and types the code there, as the user
  // would.
  void type_item(uint16_t line, const char *code) {
    {
      scr_drive_hold hold(w_, "N");
      ASSERT_TRUE(hold.held());
      ASSERT_EQ(scr_drive_key(hold.get(), goto_prompt + s_.prompt(w_, "IN")), drive_ok);
      ASSERT_EQ(scr_drive_key(hold.get(), goto_line + line), drive_ok);
      ASSERT_EQ(scr_drive_type(hold.get(), (std::string(code) + "\r").c_str()), drive_ok);
    }
    ASSERT_EQ(s_.wait(w_), session_idle);
  }

  // The packed-quantity totals with the cursor on the line: QT's three rows.
  std::vector<std::string> totals_on(uint16_t line) {
    w_->cur_prompt = s_.prompt(w_, "IN");
    w_->cur_line = line;
    EXPECT_EQ(call("si_qty_totals"), drive_ok);
    return {s_.value(w_, "QT", 1), s_.value(w_, "QT", 2), s_.value(w_, "QT", 3)};
  }

  std::vector<std::pair<std::string, int64_t>> items_;
};

// Box shares

TEST_F(BoxShares, ABoxPriceIsSpreadOverThePackedUnits) {
  // Box numbers as the box numbering leaves them, or none yet: the step numbers the lines.
  for (const char *number : {"1", ""}) {
    SCOPED_TRACE(std::string("box number \"") + number + "\"");
    spread(true);
    enter({{"BOX10", "1", "1000", "", "6", "1000", number},
           {"TULIP", "2", "50000", "1000", "", "50000", number},  // a stale amount
           {"ROSE", "3", "20000", "", "", "20000", number}});
    share_all();
    // 1000 over 2 + 3 packed units: 200 each, on every packed line of the box.
    EXPECT_EQ(column(box_price_prompt, 2), "50200");
    EXPECT_EQ(column(box_price_prompt, 3), "20200");
    EXPECT_EQ(s_.value(w_, "AM", 2), "1004") << "2 x 5.02";
    EXPECT_EQ(s_.value(w_, "AM", 3), "606") << "3 x 2.02";
    EXPECT_EQ(s_.value(w_, "UP", 2), "50000") << "the unit price stays";
    EXPECT_EQ(s_.value(w_, "UP", 3), "20000");
    // The box line bills nothing of its own.
    EXPECT_EQ(column(box_price_prompt, 1), "");
    EXPECT_EQ(s_.value(w_, "AM", 1), "");
    for (uint16_t l = 1; l <= 3; ++l) EXPECT_EQ(column(box_number_prompt, l), "1") << l;
  }
}

TEST_F(BoxShares, OneLinesStepSharesTheBoxOverAllItsPackedLines) {
  spread(true);
  enter({{"BOX10", "1", "1000", "", "6", "1000", "1"},
         {"TULIP", "2", "50000", "", "", "50000", "1"},
         {"ROSE", "3", "20000", "", "", "20000", "1"}});
  share(3);
  EXPECT_EQ(column(box_price_prompt, 2), "50200");
  EXPECT_EQ(s_.value(w_, "AM", 2), "1004");
  EXPECT_EQ(column(box_price_prompt, 3), "20200");
}

TEST_F(BoxShares, WithoutSpreadingEveryLineCarriesItsOwnUnitPrice) {
  spread(false);
  enter({{"BOX10", "1", "1000", "10", "6", "", "1"},
         {"TULIP", "2", "50000", "1000", "", "99999", "1"},
         {"ROSE", "3", "20000", "600", "", "", "1"}});
  share_all();
  const char *prices[] = {"1000", "50000", "20000"};
  const char *amounts[] = {"10", "1000", "600"};
  for (uint16_t l = 1; l <= 3; ++l) {
    EXPECT_EQ(column(box_price_prompt, l), prices[l - 1]) << l;
    EXPECT_EQ(s_.value(w_, "AM", l), amounts[l - 1]) << l << ": billed as it stood";
  }
}

TEST_F(BoxShares, ANewInvoiceDoesNotSpreadBoxPrices) {
  EXPECT_FALSE(s_.block(w_)->doc_flags & si_doc_spread);
  enter({{"BOX10", "1", "1000", "10", "6", "", "1"}, {"TULIP", "2", "50000", "1000", "", "", "1"}});
  share_all();
  EXPECT_EQ(column(box_price_prompt, 1), "1000");
  EXPECT_EQ(column(box_price_prompt, 2), "50000");
}

TEST_F(BoxShares, ABoxWithNothingToShareLeavesEachLineItsUnitPrice) {
  struct Case {
    const char *name;
    const char *box_price;
    const char *quantities[2];
  };
  const Case cases[] = {{"nothing packed", "1000", {"0", "0"}},
                        {"less than one of each packed", "1000", {"0.5", "0.25"}},
                        {"a box without price", "0", {"2", "3"}},
                        {"a box with an empty price", "", {"2", "3"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    spread(true);
    enter({{"BOX10", "1", c.box_price, "", "6", "", "1"},
           {"TULIP", c.quantities[0], "50000", "77", "", "1", "1"},
           {"ROSE", c.quantities[1], "20000", "88", "", "2", "1"}});
    share_all();
    EXPECT_EQ(column(box_price_prompt, 2), "50000");
    EXPECT_EQ(column(box_price_prompt, 3), "20000");
    EXPECT_EQ(s_.value(w_, "AM", 2), "77") << "nothing divided, nothing computed again";
    EXPECT_EQ(s_.value(w_, "AM", 3), "88");
  }
}

TEST_F(BoxShares, LinesBeforeTheFirstBoxAreNotSpreadAndTakeTheNumberOfBoxes) {
  spread(true);
  enter({{"TULIP", "1", "50000", "500", "", "", ""},
         {"ROSE", "1", "20000", "200", "", "", ""},
         {"BOX10", "1", "1000", "", "6", "", ""},
         {"TULIP", "4", "10000", "", "", "", ""},
         {"BOX20", "1", "3000", "", "6", "", ""},
         {"ROSE", "2", "20000", "", "", "", ""}});
  share(2);
  EXPECT_EQ(column(box_price_prompt, 2), "20000");
  EXPECT_EQ(s_.value(w_, "AM", 2), "200");
  // The two boxes counted; the lines of each box numbered by it.
  const char *numbers[] = {"2", "2", "1", "1", "2", "2"};
  for (uint16_t l = 1; l <= 6; ++l) EXPECT_EQ(column(box_number_prompt, l), numbers[l - 1]) << l;

  share_all();
  EXPECT_EQ(column(box_price_prompt, 1), "50000");
  EXPECT_EQ(column(box_price_prompt, 4), "10250") << "1000 over 4";
  EXPECT_EQ(column(box_price_prompt, 6), "21500") << "3000 over 2";
  EXPECT_EQ(s_.value(w_, "AM", 4), "410");
  EXPECT_EQ(s_.value(w_, "AM", 6), "430");
}

TEST_F(BoxShares, ALineWithoutItemEndsTheBox) {
  spread(true);
  enter({{"BOX10", "1", "1000", "", "6", "", "1"},
         {"TULIP", "2", "50000", "", "", "", "1"},
         {"", "", "", "", "", "", ""},
         {"ROSE", "3", "20000", "600", "", "20000", "1"}});
  share(2);
  EXPECT_EQ(column(box_price_prompt, 2), "50500") << "1000 over the 2 before the empty line";
  EXPECT_EQ(s_.value(w_, "AM", 2), "1010");
  EXPECT_EQ(column(box_price_prompt, 4), "20000") << "below the box: left alone";
  EXPECT_EQ(s_.value(w_, "AM", 4), "600");
}

TEST_F(BoxShares, TheShareIsRoundedHalfAwayFromZero) {
  spread(true);
  enter({{"BOX10", "1", "1000", "", "6", "", "1"},
         {"TULIP", "3", "50000", "", "", "", "1"},
         {"ROSE", "3", "20000", "", "", "", "1"},
         {"BOX20", "1", "5", "", "6", "", "2"},
         {"ROSE", "2", "20000", "", "", "", "2"}});
  share_all();
  EXPECT_EQ(column(box_price_prompt, 2), "50167") << "1000 / 6 = 166.67";
  EXPECT_EQ(column(box_price_prompt, 3), "20167");
  EXPECT_EQ(column(box_price_prompt, 5), "20003") << "5 / 2 = 2.5";
}

TEST_F(BoxShares, ATypedBoxSpreadsItsPriceOverWhatItHoldsOrBillsItOnItsLine) {
  struct Case {
    bool spread;
    const char *box_amount, *box_price;
    const char *tulip_price, *tulip_amount, *rose_price, *rose_amount;
  };
  // The box is priced as any item, 10.00 with four decimals: 2.00 on each of the 2 + 3 units.
  const Case cases[] = {{true, "", "", "70000", "1400", "40000", "1200"},
                        {false, "1000", "100000", "50000", "1000", "20000", "600"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spread ? "spread" : "not spread");
    spread(c.spread);
    enter({{"TULIP", "2", "50000", "1000"}, {"ROSE", "3", "20000", "600"}});
    ASSERT_NO_FATAL_FAILURE(type_item(1, "BOX30"));
    // The box opened at line 1 holds the two items below it.
    EXPECT_EQ(s_.value(w_, "IN", 1), "BOX30");
    EXPECT_EQ(s_.value(w_, "UP", 1), "100000");
    EXPECT_EQ(s_.value(w_, "AM", 1), c.box_amount);
    EXPECT_EQ(column(box_price_prompt, 1), c.box_price);
    EXPECT_EQ(s_.value(w_, "IN", 2), "TULIP");
    EXPECT_EQ(column(box_price_prompt, 2), c.tulip_price);
    EXPECT_EQ(s_.value(w_, "AM", 2), c.tulip_amount);
    EXPECT_EQ(s_.value(w_, "IN", 3), "ROSE");
    EXPECT_EQ(column(box_price_prompt, 3), c.rose_price);
    EXPECT_EQ(s_.value(w_, "AM", 3), c.rose_amount);
    // What is packed, with the cursor on the first line after the lines.
    EXPECT_EQ(totals_on(4), (std::vector<std::string>{"0", "5", "1"}));
    ASSERT_EQ(call("clear"), drive_ok);
    take_messages();
  }
}

// A share taken away: a box that loses its price, a packed line cleared, the box line cleared.
// The packed lines' amounts follow from what is left of the box's price, not from the raised
// prices they had.
TEST_F(BoxShares, APackedLineThatLosesItsShareIsPricedAgainWithoutIt) {
  struct Case {
    const char *name;
    int16_t cleared;  // the line cleared, as the line-delete key does; 0: the box's price goes
    const char *tulip_price, *tulip_amount, *rose_price, *rose_amount;
  };
  const Case cases[] = {
      {"the box's price taken away", 0, "50000", "1000", "20000", "600"},
      {"the box line cleared", 1, "50000", "1000", "20000", "600"},
      {"the roses cleared: the tulips take all of the box", 3, "50500", "1010", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    spread(true);
    enter({{"BOX10", "1", "1000", "", "6", "", "1"},
           {"TULIP", "2", "50000", "", "", "", "1"},
           {"ROSE", "3", "20000", "", "", "", "1"}});
    share_all();
    ASSERT_EQ(s_.value(w_, "AM", 2), "1004");
    if (c.cleared == 0) {
      s_.put(w_, "UP", "", 1);
      share_all();
    } else {
      s_.as_screen(w_, [&] {
        w_->cur_prompt = s_.prompt(w_, "QO");
        w_->cur_line = static_cast<uint16_t>(c.cleared);
        w_->pmt_ctl.exit_code = 11;  // the line is cleared
        w_->pmt_ctl.end_key = 13;
        quantity();
      });
    }
    EXPECT_EQ(column(box_price_prompt, 2), c.tulip_price);
    EXPECT_EQ(s_.value(w_, "AM", 2), c.tulip_amount);
    EXPECT_EQ(column(box_price_prompt, 3), c.rose_price);
    EXPECT_EQ(s_.value(w_, "AM", 3), c.rose_amount);
    if (c.cleared) {
      EXPECT_EQ(s_.value(w_, "TT"), c.cleared == 3 ? "1010" : "1600") << "the total follows";
    }
    ASSERT_EQ(call("clear"), drive_ok);
    take_messages();
  }
}

// Packed-quantity totals

TEST_F(BoxShares, ThePackedTotalsFollowTheCursorsBox) {
  enter({{"TULIP", "4", "", ""},
         {"ROSE", "1", "", ""},
         {"BOX10", "1", "", "", "6"},
         {"TULIP", "2", "", ""},
         {"ROSE", "3", "", ""},
         {"BOX20", "1", "", "", "6"},  // of the category "box": a box too
         {"TULIP", "6", "", ""}});
  struct Case {
    const char *name;
    uint16_t line;
    const char *in_box;
  };
  const Case cases[] = {{"above the first box: from line 1 to it", 1, "5"},
                        {"on the line just above it", 2, "5"},
                        {"on a box line: what it holds", 3, "5"},
                        {"on a packed line", 5, "5"},
                        {"on the last box", 6, "6"},
                        {"on the last line", 7, "6"},
                        {"on the empty line below the last", 8, "0"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(totals_on(c.line), (std::vector<std::string>{c.in_box, "16", "2"}));
  }
}

TEST_F(BoxShares, ADocumentWithoutBoxesCountsEveryLine) {
  enter({{"TULIP", "4", "", ""}, {"ROSE", "1", "", ""}, {"TULIP", "2", "", ""}});
  for (uint16_t line : {1, 3})
    EXPECT_EQ(totals_on(line), (std::vector<std::string>{"7", "7", "0"}));
}

TEST_F(BoxShares, TheTotalsEndAtALineWithoutItem) {
  enter({{"TULIP", "4", "", ""}, {"", "9", "", ""}, {"ROSE", "1", "", ""}});
  EXPECT_EQ(totals_on(1), (std::vector<std::string>{"4", "4", "0"}));
  // Below it: the walk up stops there, and the document's totals do not reach the line.
  EXPECT_EQ(totals_on(3), (std::vector<std::string>{"1", "4", "0"}));
}

}  // namespace
