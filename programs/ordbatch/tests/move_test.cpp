// Moving through a list of 500 rows as a user does: the arrow keys, the page keys, the first and
// last row, a click on a list line and the scroll thumb, each landing on its row with the window
// showing the rows around it; and the empty place after the last row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "list_session.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "screen/drive/drive.h"

namespace ordbatch_test {
namespace {

constexpr uint16_t ctrl_home = ui_key_ctrl_block + ui_kb_home;
constexpr uint16_t ctrl_end = ui_key_ctrl_block + ui_kb_end;

class OrdbatchMove : public list_session_test {
 protected:
  // A list of `rows` rows of three customers, the cursor on its first row.
  void start(int32_t rows) {
    const int64_t a = customer("Acme Corp", "ACME"), b = customer("Baker Ltd", "BAKER"),
                  c = customer("Cole & Sons", "COLE");
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(put_numbered_rows(rows, {a, b, c}));
    ASSERT_NO_FATAL_FAILURE(into_list());
  }
  // The current row, the display line it is on, and the window's first description.
  void expect_at(int32_t row, int32_t line, const char *what) {
    EXPECT_EQ(block()->current_row, row) << what;
    EXPECT_EQ(block()->display_line, line) << what;
    EXPECT_EQ(w_->cur_prompt, block()->pmt[ob_LD]) << what;
    EXPECT_EQ(w_->cur_line, line) << what;
    // The window shows the rows from current row - display line + 1 on.
    const int32_t first = row - line + 1;
    EXPECT_EQ(value("DE", 1), "Line " + std::to_string(first)) << what;
    EXPECT_EQ(value("SO"), row <= block()->row_count ? "SO" + std::to_string(row) : "") << what;
    const uint16_t bar = static_cast<uint16_t>(block()->pmt[ob_IT] + 2);
    EXPECT_EQ(w_->prompt_recs[bar]->mask.scroll_value, row - 1) << what;
  }
  // The thumb left at `position` by a drag, and the list's entry run for the drag's event
  // (40) as the screen runs it.
  void thumb_to(int32_t position) {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    const uint16_t bar = static_cast<uint16_t>(block()->pmt[ob_IT] + 2);
    w_->prompt_recs[bar]->mask.scroll_value = position;
    const uint16_t event = w_->pmt_ctl.exit_code;
    w_->pmt_ctl.exit_code = 40;
    ASSERT_EQ(scr_drive_call(hold.get(), "ordbatch", "move", nullptr, nullptr), drive_ok);
    EXPECT_EQ(w_->pmt_ctl.exit_code, 0);
    w_->pmt_ctl.exit_code = event;
  }
};

TEST_F(OrdbatchMove, DownOnTheLastDisplayLineScrollsByOneLine) {
  ASSERT_NO_FATAL_FAILURE(start(500));
  ASSERT_EQ(block()->display_lines, 8);
  expect_at(1, 1, "first row");
  for (int i = 0; i < 7; ++i) key(ui_key_down);
  expect_at(8, 8, "last display line");
  EXPECT_EQ(column("DE"), "Line 1|Line 2|Line 3|Line 4|Line 5|Line 6|Line 7|Line 8");

  key(ui_key_down);
  expect_at(9, 8, "one line on");
  EXPECT_EQ(column("DE"), "Line 2|Line 3|Line 4|Line 5|Line 6|Line 7|Line 8|Line 9");
  EXPECT_EQ(
      column("NA"),
      "Baker Ltd|Cole & Sons|Acme Corp|Baker Ltd|Cole & Sons|Acme Corp|Baker Ltd|Cole & Sons");
  key(ui_key_up);
  expect_at(8, 7, "back up inside the window");
  for (int i = 0; i < 7; ++i) key(ui_key_up);
  expect_at(1, 1, "up past the window's top");
  EXPECT_EQ(column("DE"), "Line 1|Line 2|Line 3|Line 4|Line 5|Line 6|Line 7|Line 8");
  key(ui_key_up);
  expect_at(1, 1, "up from the first row");
}

TEST_F(OrdbatchMove, PageKeysAndEndsLandWhereTheyShould) {
  ASSERT_NO_FATAL_FAILURE(start(500));
  struct step {
    uint16_t key;
    int32_t row, line;
    const char *what;
  };
  const step steps[] = {
      {ui_key_page_down, 9, 8, "page down: a window on, on its last line"},
      {ui_key_page_down, 17, 8, "page down again"},
      {ui_key_page_up, 9, 1, "page up: a window back, on its first line"},
      {ui_key_page_up, 1, 1, "page up stops at the first row"},
      {ctrl_end, 501, 8, "last row: the place after the list"},
      {ui_key_page_down, 501, 8, "page down at the end stays"},
      {ui_key_page_up, 493, 1, "page up from the end"},
      {ctrl_home, 1, 1, "first row"},
  };
  for (const step &s : steps) {
    key(s.key);
    expect_at(s.row, s.line, s.what);
  }
  key(ctrl_end);
  EXPECT_EQ(column("DE"), "Line 494|Line 495|Line 496|Line 497|Line 498|Line 499|Line 500|");
}

TEST_F(OrdbatchMove, DownFromTheLastRowReachesTheEmptyPlaceAfterIt) {
  ASSERT_NO_FATAL_FAILURE(start(3));
  key(ui_key_down);
  key(ui_key_down);
  expect_at(3, 3, "last row");
  key(ui_key_down);
  expect_at(4, 4, "the place after the last row");
  EXPECT_EQ(value("DE", 4), "");
  EXPECT_EQ(value("@").substr(0, 14), "Order No.:    ");
  key(ui_key_down);
  expect_at(4, 4, "no further");
  EXPECT_EQ(block()->row_count, 3);
}

TEST_F(OrdbatchMove, ARowPutAfterTheListJoinsItWhenTheCursorComesToIt) {
  ASSERT_NO_FATAL_FAILURE(start(3));
  {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    const int64_t name = fld_dint(data(), ob_row::name, 1);
    fld_put_dint(data(), ob_row::name, 4, static_cast<uint32_t>(name), 0);
    fld_put(data(), ob_row::number, 4, "SO4");
    fld_put(data(), ob_row::descriptions, 4, "Line 4");
  }
  key(ui_key_down);
  key(ui_key_down);
  key(ui_key_down);
  EXPECT_EQ(block()->row_count, 4);
  expect_at(4, 4, "the row after the list");
  EXPECT_EQ(value("DE", 4), "Line 4");
  key(ui_key_down);
  expect_at(5, 5, "the place after it");
  key(ctrl_home);
  key(ctrl_end);
  expect_at(5, 5, "the last row's place");
  EXPECT_EQ(block()->row_count, 4);
}

TEST_F(OrdbatchMove, ClickOnAListLineMakesItsRowCurrent) {
  ASSERT_NO_FATAL_FAILURE(start(500));
  key(ui_key_page_down);
  int32_t x = 0, y = 0;
  list_line_point(3, &x, &y);
  click(x, y);
  expect_at(4, 3, "third line of the window from row 2");
  key(ctrl_end);
  list_line_point(1, &x, &y);
  click(x, y);
  expect_at(494, 1, "first line of the last window");
  key(ui_key_down);
  expect_at(495, 2, "the keys go on from the row clicked");
}

TEST_F(OrdbatchMove, ClickBelowAShortListStopsAfterItsLastRow) {
  ASSERT_NO_FATAL_FAILURE(start(2));
  int32_t x = 0, y = 0;
  list_line_point(7, &x, &y);
  click(x, y);
  expect_at(3, 3, "the place after the two rows");
}

TEST_F(OrdbatchMove, ScrollThumbMovesThroughTheRows) {
  ASSERT_NO_FATAL_FAILURE(start(500));
  struct step {
    int32_t position, row, line;
    const char *what;
  };
  const step steps[] = {
      {3, 4, 4, "a few rows on: inside the window"},
      {250, 251, 8, "the middle: the window follows onto its last line"},
      {248, 249, 6, "two back: inside the window"},
      {500, 501, 8, "the end: the place after the last row"},
      {0, 1, 1, "back to the top"},
      {900, 501, 8, "a position past the range stops at the end"},
  };
  for (const step &s : steps) {
    ASSERT_NO_FATAL_FAILURE(thumb_to(s.position));
    expect_at(s.row, s.line, s.what);
  }
  // The keys go on from the row the thumb took.
  ASSERT_NO_FATAL_FAILURE(thumb_to(250));
  key(ui_key_down);
  expect_at(252, 2, "down after the thumb");
}

}  // namespace
}  // namespace ordbatch_test
