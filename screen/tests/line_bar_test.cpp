// The line bar, pages and top lines: the page switch remembering the cursor of each page, going
// to the nearest column of a coupled group, the highest page and a page with nothing to enter;
// the group's shared top line; and the line bar drawn once and taken down to the pixels it
// covered.
#include "screen/nav/line_bar.h"
#include "paint_env.h"
#include "rt/access.h"
#include "screen/nav/nav_loop.h"

namespace {

const char pages_screen[] = R"(screen Pages
number 9430
prompt HEAD
  text "Head"
  patch 10 10 80 20
  mask 100 10 120 20
  flags no-auto-place
prompt A1
  text "A1"
  patch 10 40 80 20
  mask 100 40 120 20
  page 1
prompt A2
  text "A2"
  patch 10 70 80 20
  mask 100 70 120 20
  page 1
prompt B1
  text "B1"
  patch 10 40 80 20
  mask 100 40 120 20
  page 2
prompt B2
  text "B2"
  patch 10 70 80 20
  mask 100 70 120 20
  page 2
prompt LOCK
  text "Locked"
  patch 10 40 80 20
  mask 100 40 120 20
  flags no-auto-place
  page 3
prompt LAST
  text "Last"
  patch 10 100 80 20
  mask 100 100 120 20
  page 4
)";
enum { HEAD = 1, A1, A2, B1, B2, LOCK, LAST };

const char list_screen[] = R"(screen Lines
number 9431
prompt TITLE
  text "Lines"
  patch 10 4 200 20
  flags no-auto-place
prompt ITEM
  text "Item"
  patch 10 30 100 18
  picture "********"
  mask 10 48 100 80
  mask-edges 1 1 1 1
  mask-shift 3 0
  group ITEM
  lines 4
prompt QTY
  text "Qty"
  patch 110 30 60 18
  picture "#####"
  mask 110 48 60 80
  mask-edges 1 1 1 1
  mask-shift 3 0
  group ITEM
  lines 4
prompt P2ITEM
  text "Other"
  patch 10 30 100 18
  mask 300 48 100 80
  group ITEM
  lines 4
  page 2
prompt P2QTY
  text "Other qty"
  patch 110 30 60 18
  mask 120 48 60 80
  group ITEM
  lines 4
  page 2
)";
enum { TITLE = 1, ITEM, QTY, P2ITEM, P2QTY };

class line_bar : public paint_env {};

TEST_F(line_bar, APageSwitchRemembersTheCursorOfEachPage) {
  load(pages_screen);
  scrndspl(3);
  ASSERT_EQ(w->page_count, 4);
  w->cur_prompt = A2;
  w->cur_line = 1;
  swap_page_3(2);
  EXPECT_EQ(w->cur_page, 2);
  EXPECT_EQ(w->cur_prompt, B1) << "the first prompt of a page not visited yet";
  w->cur_prompt = B2;
  swap_page_3(1);
  EXPECT_EQ(w->cur_prompt, A2) << "back where it was on page 1";
  swap_page_3(2);
  EXPECT_EQ(w->cur_prompt, B2) << "and on page 2";
  EXPECT_EQ(rec(A1)->shown, 1) << "page 1's prompts are hidden on page 2";
  EXPECT_EQ(rec(B1)->shown, 255);
}

TEST_F(line_bar, APageAboveTheHighestShowsTheHighest) {
  load(pages_screen);
  scrndspl(3);
  swap_page_3(7);
  EXPECT_EQ(w->cur_page, 4);
  EXPECT_EQ(w->cur_prompt, LAST);
}

// The exported page switch is the full one: the page is painted and the cursor placed on it,
// and the answer is the page shown.
TEST_F(line_bar, TheExportedPageSwitchShowsThePageAndPlacesTheCursor) {
  load(pages_screen);
  scrndspl(3);
  w->cur_prompt = A2;
  w->cur_line = 1;
  const std::string page1 = snapshot();
  EXPECT_EQ(swap_page(2), 2);
  EXPECT_EQ(w->cur_prompt, B1);
  EXPECT_EQ(rec(A1)->shown, 1) << "page 1's prompts are hidden on page 2";
  EXPECT_FALSE(snapshot() == page1) << "the new page is painted";
  EXPECT_EQ(swap_page(9), 4) << "a page above the highest shows the highest";
  EXPECT_EQ(w->cur_prompt, LAST);
}

// A screen painted once is switched in full when the mark of its latest paint is off, as it is
// after a screen over it has ended: changing only the page number left the cursor on a prompt
// of the page before, which the page shown hides and which takes no key.
TEST_F(line_bar, APaintedScreenWhoseLatestPaintMarkIsOffIsSwitchedInFull) {
  load(pages_screen);
  scrndspl(3);
  w->cur_prompt = A2;
  w->cur_line = 1;
  w->pws_flags11.fetch_and(~pws11_painted);
  EXPECT_EQ(acc_goto_page(2), 2);
  EXPECT_EQ(w->cur_prompt, B1) << "the cursor is put on the page shown";
  EXPECT_EQ(rec(A2)->shown, 1) << "page 1's prompts are hidden on page 2";
}

TEST_F(line_bar, APageWithNothingToEnterLeavesNoCursor) {
  load(pages_screen);
  scrndspl(3);
  w->cur_prompt = A1;
  swap_page_3(3);
  EXPECT_EQ(w->cur_page, 3);
  EXPECT_EQ(w->cur_prompt, 0);
  EXPECT_EQ(w->cur_line, 1);
  EXPECT_EQ(w->pmt_ctl.exit_code, 1);
}

TEST_F(line_bar, InACoupledGroupTheNearestColumnOfTheNewPageIsTaken) {
  load(list_screen);
  scrndspl(3);
  w->cur_prompt = QTY;  // mask x 110: P2QTY (x 120) is nearer than P2ITEM (x 300)
  w->cur_line = 2;
  swap_page_3(2);
  EXPECT_EQ(w->cur_prompt, P2QTY);
  EXPECT_EQ(w->cur_line, 2);
}

TEST_F(line_bar, TheTopLineIsTheGroupsFirstPrompts) {
  load(list_screen);
  EXPECT_EQ(get_topline(QTY), 1) << "0 reads as 1";
  put_topline(QTY, 5);
  EXPECT_EQ(rec(ITEM)->top_line, 5);
  EXPECT_EQ(get_topline(ITEM), 5);
  EXPECT_EQ(get_topline(QTY), 5);
  put_topline(0, 9);
  EXPECT_EQ(get_topline(QTY), 5) << "prompt 0 changes nothing";
  EXPECT_EQ(get_topline(TITLE), 1);
}

TEST_F(line_bar, TheBarIsDrawnOnceAndTakenDownToThePixelsItCovered) {
  load(list_screen);
  put_value(ITEM, 2, "B-12");
  put_value(QTY, 2, "4");
  scrndspl(3);
  const std::string before = snapshot();
  w->cur_prompt = ITEM;
  w->cur_line = 2;
  hi_lo_bar(1, bar_take_current);
  EXPECT_EQ(w->bar_group, ITEM);
  EXPECT_EQ(w->bar_line, 2);
  const std::string shown = snapshot();
  EXPECT_FALSE(shown == before) << "the bar is drawn";
  hi_lo_bar(1, bar_take_current);
  EXPECT_TRUE(snapshot() == shown) << "asked twice, drawn once";
  hi_lo_bar(0, 0);
  EXPECT_EQ(w->bar_group, 0);
  EXPECT_EQ(w->bar_line, 0);
  const std::string after = snapshot();
  size_t diff = 0;
  while (diff < after.size() && after[diff] == before[diff]) ++diff;
  EXPECT_EQ(diff, after.size()) << "taken down to what lay under it; first difference at pixel ("
                                << diff / 3 % gfx_dc_width(window) << ", "
                                << diff / 3 / gfx_dc_width(window) << ")";
  EXPECT_EQ(w->dc_lock.load(), 0u);
}

TEST_F(line_bar, ABarOutsideTheShownLinesDrawsNothing) {
  load(list_screen);
  scrndspl(3);
  const std::string before = snapshot();
  w->cur_prompt = ITEM;
  w->cur_line = 7;  // lines 1-4 are shown
  hi_lo_bar(1, bar_take_current);
  EXPECT_TRUE(snapshot() == before);
  hi_lo_bar(0, 0);
}

}  // namespace
