// The line-code and pallet-tag columns of a running order screen: the +/- cycle of a click,
// hiding the detail behind group lines and showing it again with the totals kept, and pallet
// tags numbered on and refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "host/session.h"
#include "programs/common/order_record.h"
#include "sales.h"
#include "sales_session.h"
#include "screen/drive/drive.h"
#include "screen/mouse/mouse.h"
#include "testsupport/png_image.h"

namespace {

constexpr uint32_t access_start = 0x200000, access_lines = 0x8;

class OrderLineCodes : public sales_test::sales_session_test {
 protected:
  void SetUp() override {
    start("vanta_solinecodes", 0x3, {.access = access_start | access_lines, .quote_rights = false});
  }
  void TearDown() override {
    sales_session_test::TearDown();
    up_store_set(nullptr, "ALLOW ORDER SUMMARY", "");
    up_store_set(nullptr, "ASSEMBLY USE DESCRIPTION", "");
  }

  int64_t file_item(const char *number, const char *description, const char *unit) {
    memory_module *r = rcalc(db_, dadfil(db_, get_item_table));
    fld_put(r, 1, 1, number);
    fld_put(r, 2, 1, description);
    if (*unit) fld_put(r, 36, 1, unit);
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    EXPECT_NE(dma, 0) << number;
    return dma;
  }

  // Runs a handler on a prompt and line as the run time does; title: the click was on the
  // column title.
  int32_t run(PWS *w, const char *handler, const char *label, uint16_t line, bool title = false,
              uint16_t end_key = 0) {
    scr_drive_hold hold(w, "N");
    if (!hold.held()) return hold.result();
    const uint16_t p = session_prompt(s_, w, label);
    w->cur_prompt = p;
    w->cur_line = line;
    w->click_prompt = p;
    w->press_part = title ? hit_patch_inside : hit_mask_inside;
    w->pmt_ctl.exit_code = 1;
    w->pmt_ctl.end_key = end_key;
    w->pws_flags1 &= ~pws1_stay;
    int32_t rc = 0;
    return scr_drive_call(hold.get(), "ordering", handler, "", &rc);
  }
  // A line: quantity, open quantity, item, description, unit price (the screen's 2 decimals).
  void line(PWS *w, uint16_t l, const char *qo, int64_t item, const char *ds, const char *up) {
    put(w, "QO", l, qo);
    put(w, "ND", l, qo);
    put(w, "IN", l, item ? "ITEM" : "", item);
    put(w, "DS", l, ds);
    put(w, "UP", l, up);
    put(w, "TX", l, "Y");
  }
  // Rows of text painted in the description cell of a shown line (the grid starts at y 272,
  // 22 pixels a line).
  int description_ink(PWS *w, uint16_t line) {
    const std::string path = company_.folder() + "/so.png";
    if (session_screenshot(s_, w, path.c_str()) != session_ok) return -1;
    const png_image p(path);
    if (!p.width) return -1;
    const int top = 272 + (line - 1) * 22;
    return ink_in(p, 284, top + 2, 540, top + 20, 0xFFFFFF).rows;
  }
  // The totals worked out again as leaving a quantity does.
  std::string totals(PWS *w) {
    EXPECT_EQ(run(w, "quantity", "UP", 1), drive_ok);
    return value(w, "SU") + "/" + value(w, "SX") + "/" + value(w, "GT");
  }
};

TEST_F(OrderLineCodes, ClicksCycleALinesMarkersAndStay) {
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  struct Step {
    uint16_t line;
    const char *after;  // the codes of lines 1 to 3
  };
  const Step steps[] = {
      {2, "|+|"},   // none -> "+"
      {2, "|-|"},   // "+" -> "-"
      {2, "||"},    // "-" -> none
      {1, "-||"},   // line 1: "-" at once
      {2, "-|-|"},  // below a "-": "-" at once
      {3, "-|-|-"}, {3, "-|-|"},
  };
  for (const Step &s : steps) {
    ASSERT_EQ(run(w, "LineCode", "+-", s.line), drive_ok);
    EXPECT_EQ(column(w, "+-", 3), s.after) << "click on line " << s.line;
    EXPECT_NE(w->pws_flags1 & pws1_stay, 0u);
  }
  // Giving a line "-" clears the "+" below it.
  put(w, "+-", 1, "");
  put(w, "+-", 2, "");
  put(w, "+-", 3, "+");
  ASSERT_EQ(run(w, "LineCode", "+-", 2), drive_ok);
  ASSERT_EQ(run(w, "LineCode", "+-", 2), drive_ok);
  EXPECT_EQ(column(w, "+-", 3), "|-|");

  // A click elsewhere than on the column does nothing.
  {
    scr_drive_hold hold(w, "N");
    w->cur_prompt = session_prompt(s_, w, "+-");
    w->click_prompt = session_prompt(s_, w, "DS");
    w->cur_line = 1;
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "ordering", "LineCode", "", &rc), drive_ok);
  }
  EXPECT_EQ(column(w, "+-", 3), "|-|");
}

TEST_F(OrderLineCodes, HidingTwoGroupsKeepsTheTotalsAndShowingRestoresTheLines) {
  up_store_set(nullptr, "ALLOW ORDER SUMMARY", "Y");
  up_store_set(nullptr, "ASSEMBLY USE DESCRIPTION", "Y");
  const int64_t rose = file_item("R100", "Roses", "doz");
  const int64_t fern = file_item("F200", "Ferns", "");
  const int64_t vase = file_item("V300", "Vase", "");
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(order_block(w)->shared.allow_order_summary, 1);
  // A heading line without a second quantity, then two groups separated by a blank line.
  put(w, "DS", 1, "Wedding order");
  line(w, 2, "6", rose, "Roses", "1250");  // 75.00
  line(w, 3, "3", fern, "Ferns", "200");   // 6.00
  line(w, 5, "2", vase, "Vase", "1000");   // 20.00
  // Lines emptied after use: a 0 stays in their item column.
  put(w, "IN", 6, "", 0);
  put(w, "IN", 7, "", 0);
  const std::string before = totals(w);
  EXPECT_EQ(before, "10100/" + value(w, "SX") + "/" + value(w, "GT"));

  msg_script_expect("Hide order detail", "Y");
  msg_script_expect("How many items does the 1st group represent", "3");
  msg_script_expect("How many items does the 2nd group represent", "2");
  ASSERT_EQ(run(w, "LineCode", "+-", 1, true), drive_ok);
  EXPECT_EQ(msg_script_pending(), 0);
  // Line 1 | group 1 | its line | offsetting line | group 2 | its line | offsetting line.
  EXPECT_EQ(column(w, "+-", 8), "|H,-|H,-|S|R,-|H,-|S|R,-");
  EXPECT_EQ(value(w, "DS", 4), "2 doz Roses, 1 ea Ferns");
  EXPECT_EQ(column(w, "QO", 8), "|6|3|3|3|2|2|2");
  for (const auto &[l, xp] : {std::pair{4, "8100"}, {5, "-8100"}, {7, "2000"}, {8, "-2000"}})
    EXPECT_EQ(value(w, "XP", static_cast<uint16_t>(l)), xp) << "line " << l;
  EXPECT_EQ(value(w, "UP", 4), "2700") << "81.00 for 3";
  EXPECT_EQ(value(w, "UP", 5), "-2700");
  EXPECT_EQ(value(w, "DS", 7), "1 ea Vase");
  EXPECT_EQ(value(w, "TX", 4), "Y");
  EXPECT_GT(description_ink(w, 7), 0) << "the second group line is painted";
  EXPECT_EQ(totals(w), before) << "the group lines cancel out";

  msg_script_expect("Show order detail", "Y");
  ASSERT_EQ(run(w, "LineCode", "+-", 1, true), drive_ok);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(column(w, "DS", 6), "Wedding order|Roses|Ferns||Vase|");
  EXPECT_EQ(column(w, "+-", 6), "|||||");
  EXPECT_EQ(description_ink(w, 4), 0) << "the separator is painted blank again";
  EXPECT_GT(description_ink(w, 5), 0);
  EXPECT_EQ(column(w, "QO", 6), "|6|3||2|");
  EXPECT_EQ(fld_dint(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, "IN")), 5),
            vase);
  EXPECT_EQ(totals(w), before);

  // The blank separators left behind end the walk: hiding again asks of two groups only.
  msg_script_expect("Hide order detail", "Y");
  msg_script_expect("1st group", "3");
  msg_script_expect("2nd group", "2");
  ASSERT_EQ(run(w, "LineCode", "+-", 1, true), drive_ok);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_LT(msg_log_find("3rd group"), 0);
  EXPECT_EQ(column(w, "+-", 9), "|H,-|H,-|S|R,-|H,-|S|R,-|");
  EXPECT_EQ(totals(w), before);
}

TEST_F(OrderLineCodes, TheColumnTitleDoesNothingWithoutOrderSummaryOrWhenTheAnswerIsNo) {
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  line(w, 1, "2", 0, "Text", "100");
  ASSERT_EQ(run(w, "LineCode", "+-", 1, true), drive_ok);
  EXPECT_LT(msg_log_find("order detail"), 0) << "no question without the setting";
  EXPECT_EQ(value(w, "+-", 1), "");

  order_block(w)->shared.allow_order_summary = 1;
  msg_script_expect("Hide order detail", "N");
  ASSERT_EQ(run(w, "LineCode", "+-", 1, true), drive_ok);
  EXPECT_EQ(value(w, "+-", 1), "");
  // A group quantity of 0 stops before anything is hidden.
  msg_script_expect("Hide order detail", "Y");
  msg_script_expect("1st group", "0");
  ASSERT_EQ(run(w, "LineCode", "+-", 1, true), drive_ok);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(column(w, "+-", 2), "|");
  EXPECT_EQ(value(w, "DS", 2), "");
}

TEST_F(OrderLineCodes, PalletTagsAreNumberedFromTheLineAboveAndEveryTagIsRefused) {
  PWS *w = open();
  ASSERT_NE(w, nullptr);
  struct Case {
    uint16_t line;
    const char *above, *typed;
    uint16_t key;
    bool asked;  // the check ran
  };
  const Case cases[] = {
      {3, "PT0099", "", '+', true},  // numbered on: PT0100, then checked
      {3, "PT0099", "", '-', true}, {3, "PT0099", "", '\r', false},  // another key: nothing
      {1, "", "", '+', false},                                       // line 1 has no line above
      {2, "PT0100", "57", 0, true},                                  // completed from the tag above
      {1, "", "PT1", 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " " + c.typed + " " + std::to_string(c.key));
    msg_log_clear();
    if (c.line > 1) put(w, "#0", static_cast<uint16_t>(c.line - 1), c.above);
    put(w, "#0", c.line, c.typed);
    ASSERT_EQ(run(w, "PalletTag", "#0", c.line, false, c.key), drive_ok);
    EXPECT_EQ(msg_log_find("Pallet doesn't contain this item") >= 0, c.asked);
    EXPECT_EQ(value(w, "#0", c.line), "") << "refused: the tag is emptied";
    EXPECT_EQ((w->pws_flags1 & pws1_stay) != 0, c.asked);
  }
  // The numbered tag is what the input shows as the check refuses it.
  put(w, "#0", 2, "PT0099");
  put(w, "#0", 3, "");
  ASSERT_EQ(run(w, "PalletTag", "#0", 3, false, '+'), drive_ok);
  EXPECT_STREQ(w->input_buf, "PT0100");
  EXPECT_EQ(w->pmt_ctl.exit_code, 1) << "taken as entered";
}

}  // namespace
