// The box build's line codes and pallet tags on its own invoice screen (BOXINV): hiding the
// detail asks for every group how many items it stands for, refuses 0, names the items by
// their number and prices the group line from each line's share of one group; a pallet tag's
// refusals take the build's own message flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "billing.h"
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

class BoxLineCodes : public billing_test::invoice_screen_test {
 protected:
  BoxLineCodes() : invoice_screen_test(billing_test::box_build) {}
  static void SetUpTestSuite() { make_suite_company("boxinv_line_codes_"); }
  static void TearDownTestSuite() { remove_suite_company(); }
  void SetUp() override {
    invoice_screen_test::SetUp();
    ASSERT_EQ(up_store_set(nullptr, "ALLOW ORDER SUMMARY", "Y"), up_ok);
  }
  void TearDown() override {
    up_store_set(nullptr, "ALLOW ORDER SUMMARY", "");
    up_store_set(nullptr, "ASSEMBLY USE DESCRIPTION", "");
    invoice_screen_test::TearDown();
  }
  void open() {
    ASSERT_NO_FATAL_FAILURE(open_screen());
    ASSERT_EQ(b_->allow_order_summary, 1);
    take_messages();
  }

  // A line: item (text and address, 0 none), description, shipped quantity, unit price as
  // "UP" holds it.
  void line(uint16_t n, int64_t item_dma, const char *text, const char *ds, const char *shipped,
            const char *price) {
    s_.put(w_, "IN", text, n);
    s_.put_link(w_, "IN", item_dma, n);
    s_.put(w_, "DS", ds, n);
    s_.put(w_, "QO", shipped, n);
    s_.put(w_, "QS", shipped, n);
    s_.put(w_, "UP", price, n);
    s_.put(w_, "TX", "N", n);
  }
  // A click on the title of the "+-" column.
  void click_title() {
    const uint16_t p = s_.prompt(w_, "+-");
    w_->cur_prompt = p;
    w_->click_prompt = p;
    w_->cur_line = 1;
    w_->press_part = hit_patch_inside;
    ASSERT_EQ(call("LineCode"), drive_ok);
  }
};

TEST_F(BoxLineCodes, TheGroupLineIsPricedFromEachLinesShareOfOneGroup) {
  // Field 2 would name the item with the sales invoice's setting; the box build has none.
  ASSERT_EQ(up_store_set(nullptr, "ASSEMBLY USE DESCRIPTION", "Y"), up_ok);
  // An item without a unit: "ea".
  const int64_t gizmo = item("GIZ6", "Gizmo in a box");
  struct Case {
    uint16_t up_mode;      // decimals "UP" shows
    const char *price;     // the line's "UP"
    const char *group_up;  // the group line's "UP"
    const char *reversed;  // the offsetting line's
  };
  // 6 at 2.50 standing for 3 groups: 2 per group, 5.00 a group, 15.00 in all. With two
  // decimals shown the price is taken as the same 2.50, so the amount stays in hundredths.
  const Case cases[] = {{4, "25000", "50000", "-50000"}, {2, "250", "500", "-500"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.up_mode);
    open();
    si_block *b = s_.block(w_);
    b->up_mode = c.up_mode;
    line(1, gizmo, "GIZ6", "Gizmo", "6", c.price);
    msg_script_expect("Hide invoice detail", "Y");
    msg_script_expect("How many items does the 1st group represent: ", "3");
    click_title();
    EXPECT_EQ(msg_script_pending(), 0);
    EXPECT_EQ(column("+-", 3), "H,-|S|R,-");
    EXPECT_EQ(column("QS", 3), "6|3|3");
    EXPECT_EQ(column("QO", 3), "6|3|3");
    EXPECT_EQ(s_.value(w_, "DS", 2), "2 ea GIZ6") << "field 1 of the item, not field 2";
    EXPECT_EQ(s_.value(w_, "DS", 3), "");
    EXPECT_EQ(s_.value(w_, "UP", 2), c.group_up);
    EXPECT_EQ(s_.value(w_, "UP", 3), c.reversed);
    EXPECT_EQ(s_.value(w_, "AM", 2), "1500");
    EXPECT_EQ(s_.value(w_, "AM", 3), "-1500");
    take_messages();
  }
}

TEST_F(BoxLineCodes, EveryGroupIsAskedFromTheFirstLine) {
  const int64_t rose = item("R12", "Red roses", "doz");
  const int64_t pot = item("POT12", "Clay pot");
  open();
  s_.block(w_)->up_mode = 4;
  // The first line ships nothing: it still begins the first group.
  line(1, 0, "", "Wedding", "", "");
  line(2, rose, "R12", "Roses", "2", "100000");
  line(4, pot, "POT12", "Pots", "4", "15000");
  msg_script_expect("Hide invoice detail", "Y");
  msg_script_expect("How many items does the 1st group represent: ", "1");
  msg_script_expect("How many items does the 2nd group represent: ", "2");
  click_title();
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(column("+-", 7), "H,-|H,-|S|R,-|H,-|S|R,-");
  // A line with a description but nothing shipped has no share of the group.
  EXPECT_EQ(s_.value(w_, "DS", 3), "0 ea Wedding, 2 doz R12");
  EXPECT_EQ(s_.value(w_, "UP", 3), "200000");
  EXPECT_EQ(s_.value(w_, "UP", 4), "-200000");
  EXPECT_EQ(s_.value(w_, "AM", 3), "2000");
  EXPECT_EQ(s_.value(w_, "DS", 6), "2 ea POT12");
  EXPECT_EQ(s_.value(w_, "UP", 6), "30000");
  EXPECT_EQ(s_.value(w_, "AM", 6), "600");
  EXPECT_EQ(s_.value(w_, "AM", 7), "-600");
  for (const std::string &m : take_messages())
    EXPECT_EQ(m.find("0 to stop"), std::string::npos) << m;
}

TEST_F(BoxLineCodes, AGroupOfNoItemsIsRefusedAndAskedAgain) {
  open();
  s_.block(w_)->up_mode = 4;
  line(1, 0, "", "Bulbs", "4", "10000");
  line(3, 0, "", "Soil", "1", "10000");
  msg_script_expect("Hide invoice detail", "Y");
  msg_script_expect("the 1st group represent: ", "0");
  msg_script_expect("the 1st group represent: ", "");
  msg_script_expect("the 1st group represent: ", "-2");
  msg_script_expect("the 1st group represent: ", "2");
  // Esc on the next group's question leaves that group as it was.
  msg_script_expect("the 2nd group represent: ", msg_cancel);
  click_title();
  EXPECT_EQ(msg_script_pending(), 0);
  int refused = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::string(msg_log_text(i)) == "A group must represent more than 0 items") {
      ++refused;
      EXPECT_EQ(msg_log_flags(i), 4u) << "the build's refusal flags";
    }
  EXPECT_EQ(refused, 3);
  EXPECT_EQ(column("+-", 5), "H,-|S|R,-||");
  EXPECT_EQ(column("QS", 5), "4|2|2|1|");
  EXPECT_EQ(s_.value(w_, "UP", 2), "20000");
  EXPECT_EQ(s_.value(w_, "AM", 2), "400");
  take_messages();
}

TEST_F(BoxLineCodes, PalletTagRefusalsTakeTheBuildsFlags) {
  const int64_t bark = item("BARK7", "Bark");
  const int64_t l1 = lot("B1", bark);
  on_pallet(bark, false, "P7000001", 10);  // no lot on it
  on_pallet(bark, false, "P7000002", 10);
  on_pallet(l1, true, "P7000002", 4);  // lots short of the item's quantity
  struct Case {
    const char *tag;
    const char *message;
    uint32_t flags;
  };
  const Case cases[] = {
      {"P7000001", "Pallet tag has no lot", 4},
      {"P7000002", "This pallet tag's lot quantities\rdon't equal its item quantity", 4},
      {"P7999999", "Pallet is empty", 0x2000000},
  };
  open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    line(1, bark, "BARK7", "Bark", "10", "100");
    s_.put(w_, "AM", "1000", 1);
    msg_log_clear();
    tag(1, c.tag);
    const int32_t at = msg_log_find(c.message);
    ASSERT_GE(at, 0);
    EXPECT_EQ(msg_log_flags(at), c.flags);
    EXPECT_EQ(column("QS", 2), "10|") << "the line stays as it was";
    EXPECT_EQ(s_.value(w_, "AM", 1), "1000");
    EXPECT_NE(w_->pws_flags1 & pws1_stay, 0u);
    take_messages();
  }
}

}  // namespace
