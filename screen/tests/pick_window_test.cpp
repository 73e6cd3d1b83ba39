// The pick-list window headless: keys and mouse through the window's input queue, rows fed
// while it runs, several rows marked, and what it draws.
#include "screen/pick/pick_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "draw/colours.h"
#include "platform/gfx/dc.h"
#include "platform/ui/input.h"
#include "testsupport/pixels.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

namespace {

// A list of customers fed as the lookups feed it: number, name and balance, 5 rows shown.
class PickWindow : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    named_colours_install();
    pick_window_set_mode(pick_window_always);
    b_ = std::make_unique<db_pick_block>();
  }
  void TearDown() override {
    if (feeder_.joinable()) {
      if (ui_window *w = pick_window_of(b_.get(), 0)) ui_queue_key(w, ui_key_escape, 0);
      feeder_.join();
    }
    pick_window_set_mode(pick_window_auto);
    pws_env::TearDown();
  }

  void set_up(bool several = false) {
    std::memset(b_.get(), 0, sizeof *b_);
    b_->flags = db_pick_setup;
    b_->columns = 4;
    b_->rows_shown = 5;
    const char *titles[] = {"", "ID No.", "Name", "Balance"};
    const uint16_t widths[] = {24, 80, 160, 90};
    const uint32_t attributes[] = {0x40000022, 0x812, 0x12, 0x4882};
    for (int i = 0; i < 4; ++i) {
      b_->titles[i] = titles[i];
      b_->widths[i] = widths[i];
      b_->attributes[i] = attributes[i];
    }
    if (several) b_->flags2 = db_pick2_several;
    std::strcpy(b_->caption, "Customers");
    db_pick_start(b_.get());
  }
  // Rows from..to-1: "C100" + i, a name, a balance; the address is 1000 + i.
  void add_rows(int from, int to) {
    for (int i = from; i < to; ++i) {
      const std::string id = "C" + std::to_string(100 + i);
      const std::string name = i == 2 ? "{{c=red}}Red Rock Farm" : "Customer " + std::to_string(i);
      b_->texts[0] = "";
      b_->texts[1] = id.c_str();
      b_->texts[2] = name.c_str();
      b_->texts[3] = "1,250.00";
      b_->row_dma = 1000 + i;
      db_pick_add(b_.get());
    }
  }
  // Ends the feed on a thread of its own: the call returns once the user chose or left.
  void end_feed() {
    feeder_ = std::thread([this] {
      b_->flags |= db_pick_fed;
      b_->row_dma = 0;
      result_ = db_pick_add(b_.get());
    });
  }
  int64_t finish() {
    feeder_.join();
    return b_->row_dma;
  }
  ui_window *window() {
    ui_window *w = pick_window_of(b_.get(), 5000);
    EXPECT_NE(w, nullptr);
    return w;
  }
  pick_window_view sync(ui_window *w) {
    pick_window_view v = {};
    EXPECT_EQ(pick_window_sync(w, &v), ui_ok);
    return v;
  }
  static void keys(ui_window *w, std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) ASSERT_EQ(ui_queue_key(w, c, 0), ui_ok);
  }
  // A left click (or double click) in the middle of row i of those shown.
  static void click(ui_window *w, const pick_window_view &v, int i, bool twice = false) {
    const int y = v.row_top + i * v.row_height + v.row_height / 2;
    ASSERT_EQ(ui_queue_mouse(w, ui_mouse_left_down, 150, y, 0), ui_ok);
    ASSERT_EQ(ui_queue_mouse(w, ui_mouse_left_up, 150, y, 0), ui_ok);
    if (twice) {
      ASSERT_EQ(ui_queue_mouse(w, ui_mouse_left_double, 150, y, 0), ui_ok);
    }
  }

  std::unique_ptr<db_pick_block> b_;
  std::thread feeder_;
  int32_t result_ = -1;
};

constexpr uint16_t enter = ui_key_enter;
constexpr uint16_t down = ui_key_down;

TEST_F(PickWindow, KeysMoveAndChoose) {
  struct Case {
    const char *what;
    std::vector<uint16_t> keys;  // before Enter
    int64_t chosen;              // 0 = left
  };
  const Case cases[] = {
      {"enter at once", {}, 1000},
      {"two down", {down, down}, 1002},
      {"up stops at the top", {ui_key_up, down, ui_key_up, ui_key_up}, 1000},
      {"down stops at the end", std::vector<uint16_t>(20, down), 1011},
      {"page down", {ui_key_page_down}, 1005},
      {"page down twice, page up", {ui_key_page_down, ui_key_page_down, ui_key_page_up}, 1005},
      {"end", {ui_key_end}, 1011},
      {"end then home", {ui_key_end, ui_key_home}, 1000},
      {"ctrl-end", {ui_key_ctrl_block + ui_kb_end}, 1011},
      {"type-ahead on the ID", {'c', '1', '0', '7'}, 1007},
      {"type-ahead is case-blind and backs up", {'C', '1', '1', '9', ui_key_backspace}, 1010},
      {"escape leaves", {down, ui_key_escape}, 0},
  };
  for (const auto &c : cases) {
    set_up();
    add_rows(0, 12);
    end_feed();
    ui_window *w = window();
    ASSERT_NE(w, nullptr);
    for (uint16_t k : c.keys) ASSERT_EQ(ui_queue_key(w, k, 0), ui_ok);
    if (c.chosen) {
      ASSERT_EQ(ui_queue_key(w, enter, 0), ui_ok);
    }
    EXPECT_EQ(finish(), c.chosen) << c.what;
    EXPECT_EQ(result_, c.chosen ? 1 : 0) << c.what;
    EXPECT_TRUE(b_->handshake & db_hs_done) << c.what;
    EXPECT_EQ(pick_window_of(b_.get(), 0), nullptr) << c.what;  // the window has gone
  }
}

TEST_F(PickWindow, AListStartsOnTheRowItsFeederNames) {
  struct Case {
    const char *what;
    uint16_t start_row;
    std::vector<uint16_t> keys;  // before Enter
    int64_t chosen;
    int32_t top;  // the first row shown at the start
  };
  const Case cases[] = {
      {"no start row: the first", 0, {}, 1000, 0},
      {"row 9 of 12, scrolled into view", 9, {}, 1008, 4},
      {"keys move from the start row", 9, {down, down}, 1010, 4},
      {"a start past the rows: the first", 20, {}, 1000, 0},
  };
  for (const auto &c : cases) {
    set_up();
    b_->start_row = c.start_row;
    add_rows(0, 12);
    end_feed();
    ui_window *w = window();
    ASSERT_NE(w, nullptr);
    const pick_window_view v = sync(w);
    EXPECT_EQ(v.current, c.chosen - 1000 - static_cast<int64_t>(c.keys.size())) << c.what;
    EXPECT_EQ(v.top, c.top) << c.what;
    for (uint16_t k : c.keys) ASSERT_EQ(ui_queue_key(w, k, 0), ui_ok);
    ASSERT_EQ(ui_queue_key(w, enter, 0), ui_ok);
    EXPECT_EQ(finish(), c.chosen) << c.what;
  }
}

TEST_F(PickWindow, TheViewScrollsWithTheCurrentRow) {
  set_up();
  add_rows(0, 12);
  end_feed();
  ui_window *w = window();
  ASSERT_NE(w, nullptr);
  pick_window_view v = sync(w);
  EXPECT_EQ(v.rows, 12);
  EXPECT_EQ(v.shown, 5);
  EXPECT_EQ(v.top, 0);
  EXPECT_EQ(v.current, 0);
  keys(w, {down, down, down, down, down});
  v = sync(w);
  EXPECT_EQ(v.current, 5);
  EXPECT_EQ(v.top, 1);  // the sixth row came into view at the bottom
  keys(w, {ui_key_end});
  v = sync(w);
  EXPECT_EQ(v.top, 7);
  keys(w, {ui_key_home});
  v = sync(w);
  EXPECT_EQ(v.top, 0);
  keys(w, {ui_key_escape});
  EXPECT_EQ(finish(), 0);
}

TEST_F(PickWindow, MouseSelectsScrollsAndChooses) {
  struct Case {
    const char *what;
    int wheel_notches;  // down, before the clicks
    bool track_below;   // a click on the scroll bar below its thumb
    int row_shown;      // the row clicked, of those shown
    bool twice;         // a double click chooses
    int64_t chosen;
  };
  const Case cases[] = {
      {"click then enter", 0, false, 3, false, 1003},
      {"double click", 0, false, 1, true, 1001},
      {"wheel scrolls three rows", 1, false, 0, true, 1003},
      {"wheel stops at the last page", 5, false, 4, true, 1011},
      {"scroll-bar track pages", 0, true, 0, true, 1005},
  };
  for (const auto &c : cases) {
    set_up();
    add_rows(0, 12);
    end_feed();
    ui_window *w = window();
    ASSERT_NE(w, nullptr);
    pick_window_view v = sync(w);
    for (int i = 0; i < c.wheel_notches; ++i)
      ASSERT_EQ(ui_queue_mouse(w, ui_mouse_wheel_down, 100, 80, 0), ui_ok);
    if (c.track_below) {
      ASSERT_EQ(ui_queue_mouse(w, ui_mouse_left_down, v.width - 8, v.height - 4, 0), ui_ok);
    }
    click(w, v, c.row_shown, c.twice);
    if (!c.twice) {
      v = sync(w);
      EXPECT_EQ(v.current, c.row_shown) << c.what;
      keys(w, {enter});
    }
    EXPECT_EQ(finish(), c.chosen) << c.what;
  }
}

TEST_F(PickWindow, RowsFedWhileItRunsAreShown) {
  set_up();
  add_rows(0, 3);
  ui_window *w = window();  // open from the first row on
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(sync(w).rows, 3);
  add_rows(3, 9);
  EXPECT_EQ(sync(w).rows, 9);
  EXPECT_FALSE(b_->handshake & db_hs_no_more);
  keys(w, {ui_key_end, enter});  // chosen before the feed has ended
  for (int i = 0; i < 2500 && db_pick_chosen(b_.get(), 0, nullptr) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  add_rows(9, 10);  // the feeder learns that no more rows are wanted
  EXPECT_TRUE(b_->handshake & db_hs_no_more);
  end_feed();
  EXPECT_EQ(finish(), 1008);
}

TEST_F(PickWindow, SeveralRowsAreMarked) {
  set_up(true);
  add_rows(0, 8);
  end_feed();
  ui_window *w = window();
  ASSERT_NE(w, nullptr);
  pick_window_view v = sync(w);
  keys(w, {down, ' ', down, down, ' '});  // rows 1 and 3
  click(w, v, 5 - 1);                     // row 4 by the mouse
  click(w, v, 3);                         // and row 3 off again
  v = sync(w);
  EXPECT_EQ(v.marked, 2);
  char cell[80];
  db_pick_cell(b_.get(), 1, 0, cell, sizeof cell - 1);
  EXPECT_EQ(cell[0], '{');  // the check cell carries the mark
  db_pick_cell(b_.get(), 3, 0, cell, sizeof cell - 1);
  EXPECT_STREQ(cell, "");
  keys(w, {enter});
  EXPECT_EQ(finish(), 1001);
  EXPECT_TRUE(b_->flags & db_pick_marked);
  EXPECT_TRUE(b_->handshake & db_hs_changed);
  int64_t dma[2] = {};
  ASSERT_EQ(db_pick_chosen(b_.get(), 0, &dma[0]), 2);
  db_pick_chosen(b_.get(), 1, &dma[1]);
  EXPECT_EQ(dma[0], 1001);
  EXPECT_EQ(dma[1], 1004);
}

TEST_F(PickWindow, LeavingASeveralRowsListMarksNothing) {
  set_up(true);
  add_rows(0, 4);
  end_feed();
  ui_window *w = window();
  ASSERT_NE(w, nullptr);
  keys(w, {' ', down, ' ', ui_key_escape});
  EXPECT_EQ(finish(), 0);
  EXPECT_FALSE(b_->flags & db_pick_marked);
  EXPECT_EQ(db_pick_chosen(b_.get(), 0, nullptr), 0);
}

TEST_F(PickWindow, CancelEndsTheListAsLeft) {
  ThreadPws pws;  // the work space whose list db_cancel ends
  set_up();
  add_rows(0, 4);
  end_feed();
  ui_window *w = window();
  ASSERT_NE(w, nullptr);
  keys(w, {down});
  sync(w);
  db_cancel();  // this thread started it
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(result_, 0);
}

TEST_F(PickWindow, TheKeysGoBackToTheWindowThatHadThem) {
  ui_window_desc d = {};
  d.width = d.height = 50;
  ui_window *screen = nullptr;
  ASSERT_EQ(ui_window_create(&d, &screen), ui_ok);
  ASSERT_EQ(ui_set_focus(screen), ui_ok);
  set_up();
  add_rows(0, 2);
  end_feed();
  ui_window *w = window();
  ASSERT_NE(w, nullptr);
  sync(w);
  EXPECT_EQ(ui_focus(), w);
  keys(w, {enter});
  EXPECT_EQ(finish(), 1000);
  EXPECT_EQ(ui_focus(), screen);
  ui_window_destroy(screen);
}

TEST_F(PickWindow, ThePictureShowsTitlesRowsAndTheCurrentRow) {
  set_up();
  add_rows(0, 12);
  end_feed();
  ui_window *w = window();
  ASSERT_NE(w, nullptr);
  keys(w, {down, down});
  const pick_window_view v = sync(w);
  EXPECT_EQ(v.width, 24 + 80 + 160 + 90 + 2 + pick_scroll_width);
  EXPECT_EQ(v.height, v.row_top + 5 * v.row_height + 1);
  const std::string shot = std::string(SCREEN_SAMPLE_DIR) + "/pick_window.png";
  ASSERT_EQ(ui_screenshot_drawn(w, shot.c_str()), ui_ok);
  gfx_dc *dc = ui_surface_lock(w);
  ASSERT_NE(dc, nullptr);
  const int row2 = v.row_top + 2 * v.row_height;
  const gfx_rect current = {110, row2 + 1, 260, row2 + v.row_height - 1};
  const gfx_rect other = {110, row2 - v.row_height + 1, 260, row2 - 1};
  const gfx_rect titles = {26, 1 + pick_caption_height, 260, v.row_top - 1};
  const gfx_color highlight = gfx_rgb(0, 120, 215);
  // Pixels of r that pass a test of their colour.
  auto count = [dc](gfx_rect r, auto test) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += test(gfx_get_pixel(dc, x, y)) ? 1 : 0;
    return n;
  };
  // The current row is highlighted, with its text light over it; its name is red markup.
  const gfx_rect current_id = {27, row2 + 1, 103, row2 + v.row_height - 1};
  EXPECT_GT(gfx_test::count_color(dc, current, highlight), 1000);
  EXPECT_GT(count(current_id, [](gfx_color c) { return gfx_red(c) > 150; }), 10);
  EXPECT_GT(
      count(current, [](gfx_color c) { return gfx_red(c) > 120 && gfx_red(c) > gfx_blue(c); }), 10);
  // Row 1 is plain, its text dark; the titles are written.
  EXPECT_EQ(gfx_test::count_color(dc, other, highlight), 0);
  EXPECT_GT(gfx_test::count_not(dc, other, gfx_test::white), 10);
  EXPECT_GT(gfx_test::count_not(dc, titles, gfx_rgb(236, 236, 236)), 10);
  // The balance is right-aligned: its ink ends near the column's right edge.
  const int balance_right = 1 + 24 + 80 + 160 + 90;
  const gfx_rect balance = {balance_right - 90, row2 - v.row_height + 1, balance_right, row2 - 1};
  const gfx_rect ink = gfx_test::ink_box(dc, balance, gfx_test::white);
  EXPECT_GT(ink.right, balance_right - 10);
  EXPECT_GT(ink.left, balance_right - 80);
  ui_surface_unlock(w);
  keys(w, {ui_key_escape});
  EXPECT_EQ(finish(), 0);
}

// The rows are written in a legible size that their row holds: a row's "C101" stands at least
// 9 pixels high (a 7-pixel text was too small to read), inside its row; the titles too.
TEST_F(PickWindow, RowsAndTitlesAreWrittenLegiblyInsideTheirRows) {
  set_up();
  add_rows(0, 3);
  end_feed();
  ui_window *w = window();
  ASSERT_NE(w, nullptr);
  const pick_window_view v = sync(w);
  gfx_dc *dc = ui_surface_lock(w);
  ASSERT_NE(dc, nullptr);
  const int row1 = v.row_top + v.row_height;  // a plain row (row 0 is the current one)
  const gfx_rect id = gfx_test::ink_box(dc, {27, row1, 103, row1 + v.row_height}, gfx_test::white);
  EXPECT_GE(id.bottom - id.top, 9) << "the row's text is too small to read";
  EXPECT_GT(id.top, row1) << "the text runs over the row above";
  EXPECT_LT(id.bottom, row1 + v.row_height) << "the text runs over the row below";
  const int header = 1 + pick_caption_height;
  const gfx_rect title = gfx_test::ink_box(dc, {27, header, 103, header + pick_header_height - 1},
                                           gfx_rgb(236, 236, 236));
  EXPECT_GE(title.bottom - title.top, 9) << "the column title is too small to read";
  ui_surface_unlock(w);
  keys(w, {ui_key_escape});
  EXPECT_EQ(finish(), 0);
}

TEST_F(PickWindow, HeadlessListsRunFromTheScriptUnlessAsked) {
  ScriptGuard guard;
  pick_window_set_mode(pick_window_auto);  // no display: the script answers
  set_up();
  add_rows(0, 3);
  EXPECT_EQ(pick_window_of(b_.get(), 0), nullptr);
  msg_script_expect("C101", "2");
  b_->flags |= db_pick_fed;
  b_->row_dma = 0;
  EXPECT_EQ(db_pick_add(b_.get()), 1);
  EXPECT_EQ(b_->row_dma, 1001);
}

}  // namespace
