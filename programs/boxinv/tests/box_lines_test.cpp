// Box lines on the box screen (BOXINV) as a user types them: a box code typed in the item
// column opens a box line in place of the line (the item moves down), a box code on a box line
// re-prices it in place, the boxes are numbered in invoice order with a red separator line and
// their packed lines carry the box's number, the box pick list enters the chosen box, the
// cursor goes to the quantity after an item, and two box invoices typed at once on two screens
// keep their own lines.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "boxinv.h"
#include "common/global_block.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "screen/drive/drive.h"
#include "testsupport/invoice_screen.h"
#include "testsupport/item_company.h"

namespace {

using billing_test::clerk;

constexpr uint16_t goto_prompt = 1024, goto_line = 2048;
constexpr uint32_t items_access = 8;

struct box_item {
  const char *code, *dimensions, *price, *weight;  // price and weight with four decimals
};
const box_item small_box{"BOX-S", "10 x 10 x 10", "25000", "5000"};
const box_item medium_box{"BOX-M", "20 x 20 x 20", "40000", "12500"};
const box_item large_box{"BOX-L", "40 x 40 x 40", "95000", "30000"};

std::string separator(int n, const box_item &b) {
  return "{{c=_ired}}----------BOX " + std::to_string(n) + "----------{{c=}} " + b.dimensions;
}

// The price a box line carries: four decimals cut to two.
std::string line_price(const box_item &b) {
  const std::string p = b.price;
  return p.substr(0, p.size() - 2);
}

class BoxLines : public billing_test::invoice_screen_test {
 protected:
  BoxLines() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_lines_"); }
  static void TearDownTestSuite() { remove_suite_company(); }

  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_EQ(up_store_set_access(clerk, 4 | items_access), up_ok);
    // The suite's company keeps its records from test to test: the items are filed once.
    if (!filed_) {
      for (const box_item *b : {&small_box, &medium_box, &large_box}) {
        const int64_t dma = file_test_record(db_, get_item_table,
                                             {{1, 1, b->code},
                                              {2, 1, b->dimensions},
                                              {9, 1, b->price},
                                              {22, 1, b->weight},
                                              {26, 1, "BOX"}});
        ASSERT_NE(dma, 0) << b->code;
        boxes_.push_back(dma);
      }
      tulips_ = file_test_item(db_, {"TULIP", "Tulips", "FLOWERS"});
      roses_ = file_test_item(db_, {"ROSE", "Roses", "FLOWERS"});
      other_ = file_test_name(db_, {"BOXCO", "Box Company", tn_customer});
      ASSERT_NE(tulips_, 0);
      ASSERT_NE(roses_, 0);
      ASSERT_NE(other_, 0);
      filed_ = true;
    }
    w_ = open();
    take_messages();
  }

  PWS *open() {
    PWS *w = s_.open("BOXINV");
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    EXPECT_EQ(s_.wait(w), session_idle);
    EXPECT_NE(s_.block(w), nullptr) << "ini made no block";
    return w;
  }

  // Moves the cursor to line `line` of the prompt and types text there, as the user would.
  void type(PWS *w, const char *label, uint16_t line, const char *text) {
    {
      scr_drive_hold hold(w, "N");
      ASSERT_TRUE(hold.held());
      ASSERT_EQ(scr_drive_key(hold.get(), goto_prompt + s_.prompt(w, label)), drive_ok);
      ASSERT_EQ(scr_drive_key(hold.get(), goto_line + line), drive_ok);
      ASSERT_EQ(scr_drive_type(hold.get(), text), drive_ok);
    }
    ASSERT_EQ(s_.wait(w), session_idle);
  }
  // F2 on line `line` of the item column, the list answered with `row` (0: left).
  void open_box_list(uint16_t line, const char *row) {
    session_answer(row);
    {
      scr_drive_hold hold(w_, "N");
      ASSERT_TRUE(hold.held());
      ASSERT_EQ(scr_drive_key(hold.get(), goto_prompt + s_.prompt(w_, "IN")), drive_ok);
      ASSERT_EQ(scr_drive_key(hold.get(), goto_line + line), drive_ok);
      ASSERT_EQ(scr_drive_key(hold.get(), 312), drive_ok);
    }
    ASSERT_EQ(s_.wait(w_), session_idle);
  }
  void type_item(PWS *w, uint16_t line, const std::string &code) {
    type(w, "IN", line, (code + "\r").c_str());
  }

  // A line as filed before the test types: item text, its record and a quantity.
  void item_line(PWS *w, uint16_t line, const char *code, int64_t dma, const char *qty = "2") {
    s_.put(w, "IN", code, line);
    s_.put_link(w, "IN", dma, line);
    s_.put(w, "QO", qty, line);
    s_.put(w, "QS", qty, line);
  }
  // A box line put in place without the box step (its number and text as they were).
  void box_line(PWS *w, uint16_t line, const char *code, int64_t dma) {
    s_.put(w, "IN", code, line);
    s_.put_link(w, "IN", dma, line);
    s_.put(w, "KT", "6", line);
    s_.put(w, "QO", "1", line);
    s_.put(w, "QS", "1", line);
  }

  // Runs the box build's handler on the screen as its key would.
  void run(PWS *w, const char *handler) { ASSERT_EQ(s_.call(w, handler), drive_ok) << handler; }

  std::string value(PWS *w, const char *label, uint16_t line) { return s_.value(w, label, line); }
  std::string column(PWS *w, uint16_t prompt, uint16_t line) {
    char out[700] = "";
    return session_value(s_.get(), w, prompt, line, out, sizeof out);
  }
  std::string box_number(PWS *w, uint16_t line) { return column(w, box_number_prompt, line); }

  void expect_box_line(PWS *w, uint16_t line, const box_item &b, int n, bool spread = false) {
    SCOPED_TRACE("box line " + std::to_string(line));
    EXPECT_EQ(value(w, "IN", line), b.code);
    EXPECT_NE(s_.link(w, "IN", line), 0);
    EXPECT_EQ(value(w, "KT", line), "6");
    EXPECT_EQ(value(w, "QO", line), "1");
    EXPECT_EQ(value(w, "QS", line), "1");
    EXPECT_EQ(value(w, "UP", line), line_price(b));
    EXPECT_EQ(value(w, "AM", line), spread ? "" : line_price(b));
    EXPECT_EQ(value(w, "DS", line), separator(n, b));
    EXPECT_EQ(box_number(w, line), std::to_string(n));
  }

  static inline bool filed_ = false;
  static inline std::vector<int64_t> boxes_;  // small, medium, large
  static inline int64_t tulips_ = 0, roses_ = 0, other_ = 0;
};

TEST_F(BoxLines, ABoxCodeOverAnItemLineOpensTheBoxLineAndTheItemMovesDown) {
  ASSERT_NE(w_, nullptr);
  item_line(w_, 1, "TULIP", tulips_, "3");
  s_.put(w_, "DS", "Red tulips", 1);
  item_line(w_, 2, "ROSE", roses_, "4");
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, small_box.code));
  expect_box_line(w_, 1, small_box, 1);
  EXPECT_EQ(column(w_, box_price_prompt, 1), line_price(small_box));
  // The item typed over is one line down with its record, its text and the rest of its line.
  EXPECT_EQ(value(w_, "IN", 2), "TULIP");
  EXPECT_EQ(s_.link(w_, "IN", 2), tulips_);
  EXPECT_EQ(value(w_, "QO", 2), "3");
  EXPECT_EQ(value(w_, "DS", 2), "Red tulips");
  EXPECT_EQ(value(w_, "KT", 2), "");
  EXPECT_EQ(value(w_, "IN", 3), "ROSE");
  EXPECT_EQ(s_.link(w_, "IN", 3), roses_);
  for (uint16_t line : {2, 3}) EXPECT_EQ(box_number(w_, line), "1") << line;
  // The cursor waits in the item column of the first line after the lines.
  EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, "IN"));
  EXPECT_EQ(w_->cur_line.load(), 4);
  take_messages();
}

TEST_F(BoxLines, ABoxCodeOnABoxLineRepricesItInPlace) {
  ASSERT_NE(w_, nullptr);
  item_line(w_, 1, "TULIP", tulips_);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, small_box.code));
  ASSERT_EQ(value(w_, "IN", 2), "TULIP");
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, large_box.code));
  expect_box_line(w_, 1, large_box, 1);
  // No line was opened: the packed item stays where it was and nothing follows it.
  EXPECT_EQ(value(w_, "IN", 2), "TULIP");
  EXPECT_EQ(s_.link(w_, "IN", 2), tulips_);
  EXPECT_EQ(box_number(w_, 2), "1");
  EXPECT_EQ(value(w_, "IN", 3), "");
  EXPECT_EQ(s_.link(w_, "IN", 3), 0);
  take_messages();
}

TEST_F(BoxLines, ABoxCodeOnTheEmptyLineAtTheEndOpensTheBoxLineThere) {
  ASSERT_NE(w_, nullptr);
  item_line(w_, 1, "TULIP", tulips_);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 2, medium_box.code));
  EXPECT_EQ(value(w_, "IN", 1), "TULIP");
  expect_box_line(w_, 2, medium_box, 1);
  EXPECT_EQ(value(w_, "IN", 3), "");
  EXPECT_EQ(s_.link(w_, "IN", 3), 0);
  EXPECT_EQ(value(w_, "QO", 3), "");
  EXPECT_EQ(w_->cur_line.load(), 3);
  take_messages();
}

TEST_F(BoxLines, ThreeBoxesAreNumberedInOrderAndAnUnreadableBoxTakesNoNumber) {
  ASSERT_NE(w_, nullptr);
  box_line(w_, 1, small_box.code, boxes_[0]);
  item_line(w_, 2, "TULIP", tulips_);
  // A box line whose record is not an item: it is skipped, and its lines keep what they had.
  box_line(w_, 3, "GONE", other_);
  s_.put(w_, "DS", "kept", 3);
  item_line(w_, 4, "ROSE", roses_);
  box_line(w_, 5, medium_box.code, boxes_[1]);
  item_line(w_, 6, "TULIP", tulips_);
  item_line(w_, 7, "ROSE", roses_);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 7, large_box.code));

  struct expected {
    uint16_t line;
    const char *item, *number;
  };
  const expected lines[] = {{1, "BOX-S", "1"}, {2, "TULIP", "1"}, {3, "GONE", ""},
                            {4, "ROSE", ""},   {5, "BOX-M", "2"}, {6, "TULIP", "2"},
                            {7, "BOX-L", "3"}, {8, "ROSE", "3"}};
  for (const expected &e : lines) {
    SCOPED_TRACE(e.line);
    EXPECT_EQ(value(w_, "IN", e.line), e.item);
    EXPECT_EQ(box_number(w_, e.line), e.number);
  }
  EXPECT_EQ(value(w_, "DS", 1), separator(1, small_box));
  EXPECT_EQ(value(w_, "DS", 3), "kept");
  EXPECT_EQ(value(w_, "DS", 5), separator(2, medium_box));
  expect_box_line(w_, 7, large_box, 3);
  take_messages();
}

TEST_F(BoxLines, ALineWithoutItemEndsABox) {
  ASSERT_NE(w_, nullptr);
  box_line(w_, 1, small_box.code, boxes_[0]);
  item_line(w_, 2, "TULIP", tulips_);
  s_.put(w_, "DS", "a note between the lines", 3);
  item_line(w_, 4, "ROSE", roses_);
  // The box numbers the lines below had before.
  for (uint16_t line : {3, 4}) s_.put(w_, "BX", "7", line);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, small_box.code));
  expect_box_line(w_, 1, small_box, 1);
  EXPECT_EQ(box_number(w_, 2), "1");
  EXPECT_EQ(box_number(w_, 3), "7");
  EXPECT_EQ(box_number(w_, 4), "7");
  EXPECT_EQ(value(w_, "IN", 4), "ROSE");
  take_messages();
}

TEST_F(BoxLines, ABoxLinesAmountIsItsPriceUnlessBoxPricesAreSpread) {
  ASSERT_NE(w_, nullptr);
  for (bool spread : {false, true}) {
    SCOPED_TRACE(spread ? "spread" : "billed on the box line");
    s_.as_screen(w_, [&] {
      si_block *b = s_.block(w_);
      b->doc_flags = spread ? si_doc_spread : 0;
    });
    ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, small_box.code));
    expect_box_line(w_, 1, small_box, 1, spread);
    ASSERT_NO_FATAL_FAILURE(run(w_, "clear"));
  }
  take_messages();
}

TEST_F(BoxLines, AnItemTypedOverABoxLineEndsTheBoxLine) {
  ASSERT_NE(w_, nullptr);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, small_box.code));
  ASSERT_EQ(value(w_, "KT", 1), "6");
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, "TULIP"));
  EXPECT_EQ(value(w_, "IN", 1), "TULIP");
  EXPECT_EQ(s_.link(w_, "IN", 1), tulips_);
  EXPECT_EQ(value(w_, "KT", 1), "");
  EXPECT_EQ(value(w_, "IN", 2), "");
  take_messages();
}

TEST_F(BoxLines, AfterAnItemTheCursorGoesToTheQuantityEvenWithoutAPrice) {
  ASSERT_NE(w_, nullptr);
  // Tulips have no price: the sales invoice would go to the unit price.
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, "TULIP"));
  EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, "QO"));
  EXPECT_EQ(w_->cur_line.load(), 1);
  // With its quantity filled the next line's; that line is empty, and the column guard of its
  // quantity keeps the cursor in its item column.
  s_.put(w_, "QO", "5", 2);
  s_.put(w_, "DS", "a note", 3);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 2, "ROSE"));
  EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, "QO"));
  EXPECT_EQ(w_->cur_line.load(), 3);
  take_messages();
}

TEST_F(BoxLines, AKitsPartsKeepTheirItemsDescriptionsAndAPartTypedOverAsksNothing) {
  ASSERT_NE(w_, nullptr);
  // A priced kit: a rose, and a card that is no item, each with the kit's own text.
  static int64_t kit = 0;
  if (!kit)
    kit = file_test_record(db_, get_item_table,
                           {{1, 1, "POSY"},
                            {2, 1, "Posy"},
                            {9, 1, "150000"},
                            {13, 1, "10000"},
                            {13, 2, "10000"},
                            {47, 1, "A rose for the posy"},
                            {47, 2, "Greeting card"}},
                           {{3, 1, roses_}}, {{-2, 2, 0x800}});
  ASSERT_NE(kit, 0);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, "POSY"));
  ASSERT_EQ(value(w_, "KT", 1), "1");
  ASSERT_EQ(value(w_, "IN", 2), "ROSE");
  EXPECT_EQ(value(w_, "KT", 2), "2");
  EXPECT_EQ(value(w_, "DS", 2), "Roses") << "the item's own description";
  EXPECT_EQ(value(w_, "IN", 3), "");
  EXPECT_EQ(value(w_, "DS", 3), "Greeting card") << "no item: the kit's text";
  // Tulips typed over the priced part: no question, an ordinary line.
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 2, "TULIP"));
  EXPECT_EQ(value(w_, "IN", 2), "TULIP");
  EXPECT_EQ(s_.link(w_, "IN", 2), tulips_);
  EXPECT_EQ(value(w_, "KT", 2), "");
  EXPECT_EQ(value(w_, "DS", 2), "Tulips");
  for (const std::string &m : take_messages())
    EXPECT_EQ(m.find("Price the components too"), std::string::npos) << m;
}

TEST_F(BoxLines, AnItemRefusedForWantOfASerialStillLeavesTheCursorOnTheQuantity) {
  ASSERT_NE(w_, nullptr);
  static int64_t serialed = 0;
  if (!serialed)
    serialed = file_test_item(db_, {"LILY", "Lilies", "FLOWERS", get_item_aux_required});
  ASSERT_NE(serialed, 0);
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, "LILY"));
  const std::vector<std::string> said = take_messages();
  bool refused = false;
  for (const std::string &m : said)
    refused |= m.find("Auxiliary record required") != std::string::npos;
  EXPECT_TRUE(refused);
  EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, "QO"));
  EXPECT_EQ(w_->cur_line.load(), 1);
}

TEST_F(BoxLines, AnItemLeavesThePriceCodeToTheCustomerPrompt) {
  ASSERT_NE(w_, nullptr);
  // A customer whose record names the price code B: the sales invoice would take it up here.
  static int64_t name = 0;
  if (!name) {
    const int64_t customer = file_test_record(db_, get_customer_table, {{2, 1, "B"}});
    ASSERT_NE(customer, 0);
    name = file_test_record(db_, get_name_table, {{1, 1, "PRICECO"}}, {{1, 1, customer}});
  }
  ASSERT_NE(name, 0);
  s_.put(w_, "NM", "PRICECO");
  s_.put_link(w_, "NM", name);
  s_.as_screen(w_, [&] { s_.block(w_)->cost_code[0] = 0; });
  ASSERT_NO_FATAL_FAILURE(type_item(w_, 1, "TULIP"));
  ASSERT_EQ(s_.link(w_, "IN", 1), tulips_);
  EXPECT_EQ(s_.block(w_)->cost_code[0], 0);
  take_messages();
}

TEST_F(BoxLines, TheBoxListOffersTheBoxesAndEntersTheChosenOne) {
  ASSERT_NE(w_, nullptr);
  item_line(w_, 1, "TULIP", tulips_);
  // F2 in the item column; the list's second row (by the category index: item number) is
  // chosen.
  ASSERT_NO_FATAL_FAILURE(open_box_list(1, "2"));
  const std::vector<std::string> asked = take_messages();
  ASSERT_FALSE(asked.empty());
  const std::string &list = asked.front();
  EXPECT_NE(list.find("BoxCode{{x70}}Dimensions{{r270}}Weight{{r320}}Cost"), std::string::npos)
      << list;
  EXPECT_NE(list.find("BOX-M;{{x70,l180}}20 x 20 x 20{{r270}}     1.25{{r320}}     4.00"),
            std::string::npos)
      << list;
  EXPECT_EQ(list.find("TULIP"), std::string::npos) << "only boxes are listed";
  expect_box_line(w_, 1, medium_box, 1);
  EXPECT_EQ(value(w_, "IN", 2), "TULIP");
}

TEST_F(BoxLines, LeavingTheBoxListChangesNothing) {
  ASSERT_NE(w_, nullptr);
  item_line(w_, 1, "TULIP", tulips_);
  s_.put(w_, "UP", "12345", 1);
  ASSERT_NO_FATAL_FAILURE(open_box_list(1, "0"));
  take_messages();
  EXPECT_EQ(value(w_, "IN", 1), "TULIP");
  EXPECT_EQ(s_.link(w_, "IN", 1), tulips_);
  EXPECT_EQ(value(w_, "KT", 1), "");
  EXPECT_EQ(value(w_, "UP", 1), "12345") << "the line is not priced again";
  EXPECT_EQ(value(w_, "IN", 2), "");
}

TEST_F(BoxLines, TheColumnGuardKeepsTheCursorInTheItemColumnOfAnEmptyLine) {
  ASSERT_NE(w_, nullptr);
  struct Case {
    const char *label, *text;  // what the line holds
    bool held;
  };
  const Case cases[] = {{"QO", "", true}, {"PC", "B", false}, {"DS", "a note", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    s_.put(w_, c.label, c.text, 2);
    s_.as_screen(w_, [&] {
      w_->cur_prompt = s_.prompt(w_, "QO");
      w_->cur_line = 2;
      w_->pws_flags1 &= ~pws1_stay;
      stay_in_cols();
      EXPECT_EQ(w_->cur_prompt.load(), s_.prompt(w_, c.held ? "IN" : "QO"));
      EXPECT_EQ((w_->pws_flags1 & pws1_stay) != 0, c.held);
    });
    s_.put(w_, c.label, "", 2);
  }
}

TEST_F(BoxLines, TwoBoxInvoicesTypedAtOnceOnTwoScreensKeepTheirOwnLines) {
  ASSERT_NE(w_, nullptr);
  PWS *other = open();
  ASSERT_NE(other, nullptr);
  ASSERT_NE(s_.block(w_), s_.block(other));
  // While one screen's box step runs its item handler again on its box line, a box typed on
  // the other screen still opens a box line there.
  s_.as_screen(w_, [&] { s_.block(w_)->box_marker = si_box_pricing; });
  item_line(other, 1, "ROSE", roses_);
  ASSERT_NO_FATAL_FAILURE(type_item(other, 1, medium_box.code));
  expect_box_line(other, 1, medium_box, 1);
  EXPECT_EQ(value(other, "IN", 2), "ROSE");
  EXPECT_EQ(value(w_, "IN", 1), "");
  s_.as_screen(w_, [&] { s_.block(w_)->box_marker = si_box_idle; });
  ASSERT_NO_FATAL_FAILURE(run(other, "clear"));
  // Each screen packs its own items, one box before each item, typed at the same time.
  constexpr int rounds = 6;
  for (int i = 1; i <= rounds; ++i) {
    item_line(w_, static_cast<uint16_t>(i), "TULIP", tulips_);
    item_line(other, static_cast<uint16_t>(i), "ROSE", roses_);
  }
  auto pack = [&](PWS *w, const box_item &b) {
    for (int i = 1; i <= rounds; ++i) type_item(w, static_cast<uint16_t>(2 * i - 1), b.code);
  };
  std::thread one([&] { pack(w_, small_box); });
  std::thread two([&] { pack(other, large_box); });
  one.join();
  two.join();
  struct Case {
    PWS *w;
    const box_item *box;
    const char *item;
    int64_t dma;
  };
  for (const Case &c :
       {Case{w_, &small_box, "TULIP", tulips_}, Case{other, &large_box, "ROSE", roses_}}) {
    SCOPED_TRACE(c.item);
    for (int i = 1; i <= rounds; ++i) {
      const auto at = static_cast<uint16_t>(2 * i - 1);
      expect_box_line(c.w, at, *c.box, i);
      EXPECT_EQ(value(c.w, "IN", at + 1), c.item);
      EXPECT_EQ(s_.link(c.w, "IN", at + 1), c.dma);
      EXPECT_EQ(box_number(c.w, at + 1), std::to_string(i));
    }
    EXPECT_EQ(value(c.w, "IN", 2 * rounds + 1), "");
    EXPECT_EQ(s_.block(c.w)->box_marker, si_box_idle);
    EXPECT_EQ(s_.block(c.w)->line_code_marker, 0);
  }
  take_messages();
}

}  // namespace
