// Scroll bars: range and thumb clamping (forward and backward bars), the events of presses on
// each region, the end-of-travel stop of a held press, thumb drags and their cancel, and the
// vertical bar kept in step with its coupled group's lines.
#include "screen/mouse/scroll_bars.h"
#include "paint_env.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/nav_loop.h"

namespace {

// A list of two columns with its vertical bar, a horizontal bar and a backward bar. The
// vertical bars' tracks run from y 64 for 48 pixels (100 high, arrows of 16, thumb of 20); the
// horizontal one's from x 26 for 148 pixels.
const char bars_screen[] = R"(screen Bars
number 9470
prompt ITEM
  text "Item"
  patch 10 30 100 18
  mask 10 48 100 100
  group ITEM
  lines 10
prompt QTY
  text "Qty"
  patch 110 30 60 18
  mask 110 48 60 100
  group ITEM
  lines 10
prompt VBAR
  patch 170 48 16 100
  patch-edges 16 16 2 2
  mask 170 64 16 20
  flags vscroll
  group ITEM
prompt FREE
  patch 330 48 16 100
  patch-edges 16 16 2 2
  mask 330 64 16 20
  flags vscroll free-bar
  group ITEM
prompt HBAR
  patch 10 200 200 16
  patch-edges 2 2 16 16
  mask 26 200 20 16
  flags hscroll
prompt BACK
  patch 300 48 16 100
  patch-edges 16 16 2 2
  mask 300 64 16 20
  flags vscroll backwards
)";
enum { ITEM = 1, QTY, VBAR, FREE, HBAR, BACK };
constexpr int vtrack = 64, vlength = 48, htrack = 26, hlength = 148;

bool left_down = false;
uint16_t fake_key_state(uint16_t vk) {
  return vk == 1 && left_down ? 0x8000 : 0;
}

class scroll_bars : public paint_env {
 protected:
  void SetUp() override {
    paint_env::SetUp();
    load(bars_screen);
    pmt_paint_hooks h{};
    pmt_paint_hooks_now(&h);
    h.key_state = fake_key_state;
    pmt_set_paint_hooks(&h);
    left_down = false;
  }
  void TearDown() override {
    left_down = false;
    w->button_held = 0;
    w->thumb_prompt = 0;
    paint_env::TearDown();
  }
  // A bar placed as the painter leaves it, the button up.
  void place(uint16_t bar, int32_t position, int32_t range) {
    w->button_held = 0;
    set_thumb_position(bar, position, range);
  }
  // The left button pressed on a vertical bar's thumb at y (a first drag step there), then the
  // mouse moved dy down and a second step.
  void drag_down(uint16_t bar, int y, int dy) {
    w->drag_bar = 0;
    left_down = true;
    w->button_held = 1;
    w->mouse_y = static_cast<int16_t>(y);
    drag_thumb(bar);
    w->mouse_y = static_cast<int16_t>(y + dy);
    drag_thumb(bar);
  }
};

TEST_F(scroll_bars, the_range_is_set_only_on_a_scroll_bar) {
  const int32_t item_value = rec(ITEM)->patch.scroll_value;
  set_scrollbar_range(ITEM, 55);
  EXPECT_EQ(rec(ITEM)->patch.scroll_value, item_value);
  set_scrollbar_range(VBAR, 55);
  EXPECT_EQ(get_thumb_range(VBAR), 55);
  EXPECT_EQ(get_thumb_range(0), 0);
  EXPECT_EQ(get_thumb_position(0), 0);
  EXPECT_EQ(get_thumb_position(500), 0) << "a number without a prompt record";
}

TEST_F(scroll_bars, set_thumb_position_clamps_and_places_the_thumb) {
  struct Case {
    uint16_t bar;
    int32_t position, range;
    int32_t stored, stored_range;
    int thumb;  // y (vertical) or x (horizontal)
  };
  const Case cases[] = {
      {VBAR, 50, 100, 50, 100, vtrack + vlength / 2},
      {VBAR, 500, 100, 100, 100, vtrack + vlength},
      {VBAR, -5, 100, 0, 100, vtrack},
      {VBAR, 3, 0, 0, 1, vtrack},  // a range of 0 is stored as 1
      {HBAR, 25, 100, 25, 100, htrack + hlength / 4},
      {HBAR, 101, 100, 100, 100, htrack + hlength},
      {BACK, 30, 100, 30, 100, vtrack + vlength * 70 / 100},  // shows 70 % down the track
      {BACK, 130, 100, 100, 100, vtrack},
  };
  for (const Case &c : cases) {
    place(c.bar, c.position, c.range);
    EXPECT_EQ(get_thumb_position(c.bar), c.stored) << c.bar << " " << c.position;
    EXPECT_EQ(get_thumb_range(c.bar), c.stored_range) << c.bar << " " << c.position;
    const prompt_cell &m = rec(c.bar)->mask;
    EXPECT_EQ(c.bar == HBAR ? m.x : m.y, c.thumb) << c.bar << " " << c.position;
    EXPECT_EQ(w->bar_position, c.stored);
  }
}

TEST_F(scroll_bars, minus_one_keeps_and_minus_two_does_not_repaint) {
  place(VBAR, 40, 80);
  place(VBAR, -1, -1);
  EXPECT_EQ(get_thumb_position(VBAR), 40);
  EXPECT_EQ(get_thumb_range(VBAR), 80);
  place(VBAR, 100, -1);
  EXPECT_EQ(get_thumb_position(VBAR), 80) << "clamped into the kept range";

  w->scroll_done = 1;
  place(VBAR, 20, -2);
  EXPECT_EQ(get_thumb_position(VBAR), 20);
  EXPECT_EQ(w->scroll_done, 1) << "-2: no repaint";
  place(VBAR, 20, -1);
  EXPECT_EQ(w->scroll_done, 0) << "the repaint clears it";
}

TEST_F(scroll_bars, the_thumb_is_painted_where_it_is_placed) {
  place(VBAR, 0, 100);
  place(VBAR, 100, 100);
  place(VBAR, 0, 100);
  const std::string top = snapshot();
  place(VBAR, 100, 100);
  EXPECT_TRUE(snapshot() != top);
  place(VBAR, 0, 100);
  EXPECT_TRUE(snapshot() == top) << "moving back leaves the window as it was";
}

TEST_F(scroll_bars, set_thumb_position_leaves_other_prompts_alone) {
  const prompt_cell before = rec(ITEM)->mask;
  set_thumb_position(ITEM, 50, 100);
  EXPECT_EQ(rec(ITEM)->mask.y, before.y);
  EXPECT_EQ(rec(ITEM)->mask.scroll_value, before.scroll_value);
}

TEST_F(scroll_bars, one_call_is_swallowed_when_asked) {
  place(VBAR, 10, 100);
  w->pws_flags9 |= pws9_swallow;
  place(VBAR, 60, 100);
  EXPECT_EQ(get_thumb_position(VBAR), 10);
  EXPECT_FALSE(w->pws_flags9 & pws9_swallow);
  place(VBAR, 60, 100);
  EXPECT_EQ(get_thumb_position(VBAR), 60);
}

TEST_F(scroll_bars, keep_stored_repaints_without_storing) {
  place(VBAR, 10, 100);
  w->pws_flags10 |= pws10_keep_stored;
  place(VBAR, 60, 50);
  w->pws_flags10 &= ~pws10_keep_stored;
  EXPECT_EQ(get_thumb_position(VBAR), 10);
  EXPECT_EQ(get_thumb_range(VBAR), 100);
}

TEST_F(scroll_bars, presses_on_regions_give_their_events) {
  struct Case {
    uint16_t bar;
    int32_t region;
    uint16_t event;
    int16_t done;  // scroll_done: arrows only
  };
  const Case cases[] = {
      {HBAR, sbar_left_track, 47, 0}, {HBAR, sbar_right_track, 48, 0},
      {HBAR, sbar_left_arrow, 43, 1}, {HBAR, sbar_right_arrow, 44, 1},
      {VBAR, sbar_up_track, 45, 0},   {VBAR, sbar_down_track, 46, 0},
      {VBAR, sbar_up_arrow, 41, 1},   {VBAR, sbar_down_arrow, 42, 1},
  };
  for (const Case &c : cases) {
    place(c.bar, 5, 10);
    w->button_held = 1;
    w->scroll_done = 0;
    w->scroll_stop = scroll_stop_none;
    w->key_code = 501;
    w->pmt_ctl.exit_code = 0;
    do_scrollbar(c.bar, c.region);
    EXPECT_EQ(w->pmt_ctl.exit_code, c.event) << c.region;
    EXPECT_EQ(w->scroll_done, c.done) << c.region;
    EXPECT_EQ(w->scroll_repeat, 501) << c.region;
    EXPECT_EQ(w->last_scroll_bar, c.bar);
    EXPECT_EQ(w->bar_position, 5);
    EXPECT_EQ(w->bar_range, 10);
    EXPECT_TRUE(w->pws_flags6 & pws6_pressed);
  }
  w->pmt_ctl.exit_code = 7;
  do_scrollbar(ITEM, sbar_up_arrow);
  EXPECT_EQ(w->pmt_ctl.exit_code, 7) << "no scroll bar, no event";
}

TEST_F(scroll_bars, a_held_press_at_the_end_stops_its_repeat) {
  place(VBAR, 1, 100);
  w->button_held = 1;
  w->key_code = 501;
  do_scrollbar(VBAR, sbar_up_arrow);
  ASSERT_EQ(w->pmt_ctl.exit_code, 41);
  set_thumb_position(VBAR, 0, -1);  // what the event's handler does
  EXPECT_EQ(w->scroll_stop, scroll_stop_vert);
  EXPECT_EQ(w->scroll_repeat, 0);

  w->pmt_ctl.exit_code = 0;
  w->key_code = 501;
  do_scrollbar(VBAR, sbar_up_arrow);
  do_scrollbar(VBAR, sbar_down_track);
  EXPECT_EQ(w->pmt_ctl.exit_code, 0) << "vertical regions make no events while stopped";
  EXPECT_EQ(w->scroll_repeat, 0);
  do_scrollbar(HBAR, sbar_left_track);
  EXPECT_EQ(w->pmt_ctl.exit_code, 47) << "a horizontal bar is not stopped by it";

  place(VBAR, -1, -1);  // the button released
  EXPECT_EQ(w->scroll_stop, scroll_stop_none);
}

TEST_F(scroll_bars, a_held_press_already_at_the_end_stops_at_once) {
  place(VBAR, 0, 100);
  w->button_held = 1;
  w->key_code = 501;
  do_scrollbar(VBAR, sbar_up_arrow);
  set_thumb_position(VBAR, 0, -1);
  EXPECT_EQ(w->scroll_stop, scroll_stop_vert);
  EXPECT_EQ(w->scroll_repeat, 0);
}

TEST_F(scroll_bars, a_track_press_stops_when_the_thumb_reaches_the_mouse) {
  place(VBAR, 0, 100);
  w->button_held = 1;
  w->mouse_y = vtrack + 30;
  w->pmt_ctl.exit_code = sbar_ev_page_down;
  set_thumb_position(VBAR, 20, -1);  // thumb 64+9 .. 64+29: short of the mouse
  EXPECT_EQ(w->scroll_stop, scroll_stop_none);
  set_thumb_position(VBAR, 40, -1);  // thumb reaches past y 94
  EXPECT_EQ(w->scroll_stop, scroll_stop_vert);
}

TEST_F(scroll_bars, a_drag_moves_thumb_and_position_with_the_mouse) {
  struct Case {
    int mouse;
    int32_t position;
    int thumb;
  };
  // Grabbed 5 pixels into the thumb at the track's start.
  const Case cases[] = {
      {vtrack + 5 + 24, 50, vtrack + 24},
      {vtrack + 5 + 12, 25, vtrack + 12},
      {vtrack + 5 + 200, 100, vtrack + vlength},  // past the end
      {vtrack - 40, 0, vtrack},                   // before the start
  };
  for (const Case &c : cases) {
    place(VBAR, 0, 100);
    w->drag_bar = 0;
    left_down = true;
    w->button_held = 1;
    w->mouse_y = vtrack + 5;
    do_scrollbar(VBAR, sbar_thumb);
    EXPECT_EQ(w->pmt_ctl.exit_code, 40);
    EXPECT_EQ(w->thumb_prompt, VBAR);
    EXPECT_EQ(w->grab_offset, 5);
    w->mouse_y = static_cast<int16_t>(c.mouse);
    drag_thumb(VBAR);
    EXPECT_EQ(get_thumb_position(VBAR), c.position) << c.mouse;
    EXPECT_EQ(rec(VBAR)->mask.y, c.thumb) << c.mouse;
    left_down = false;
    w->thumb_prompt = 0;
  }
}

TEST_F(scroll_bars, a_horizontal_drag_and_a_backward_bar) {
  place(HBAR, 0, 10);
  w->drag_bar = 0;
  left_down = true;
  w->button_held = 1;
  w->mouse_x = htrack + 2;
  drag_thumb(HBAR);
  w->mouse_x = htrack + 2 + hlength / 2;
  drag_thumb(HBAR);
  EXPECT_EQ(get_thumb_position(HBAR), 5);
  EXPECT_EQ(rec(HBAR)->mask.x, htrack + hlength / 2);

  w->thumb_prompt = 0;
  place(BACK, 100, 100);  // a backward bar at its top: stored 100
  left_down = true;
  w->button_held = 1;
  w->mouse_y = vtrack + 3;
  drag_thumb(BACK);
  w->mouse_y = vtrack + 3 + vlength / 4;
  drag_thumb(BACK);
  EXPECT_EQ(get_thumb_position(BACK), 75) << "shown a quarter down: stored range - 25";
}

TEST_F(scroll_bars, no_drag_without_the_button_down) {
  place(VBAR, 0, 100);
  w->mouse_y = vtrack + 30;
  drag_thumb(VBAR);
  EXPECT_EQ(w->thumb_prompt, 0);
  EXPECT_EQ(get_thumb_position(VBAR), 0);
}

TEST_F(scroll_bars, a_drag_step_that_does_not_move_the_thumb_paints_nothing) {
  place(VBAR, 0, 100);
  drag_down(VBAR, vtrack + 5, 10);
  ASSERT_EQ(w->scroll_stop, scroll_stop_none);
  const std::string before = snapshot();
  drag_thumb(VBAR);
  EXPECT_EQ(w->scroll_stop, scroll_stop_still);
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(scroll_bars, a_set_during_the_drag_leaves_the_dragged_bar_alone) {
  place(VBAR, 0, 100);
  drag_down(VBAR, vtrack + 5, 24);
  set_thumb_position(VBAR, 10, -1);
  EXPECT_EQ(get_thumb_position(VBAR), 50);
  left_down = false;
  w->button_held = 0;
  set_thumb_position(VBAR, -1, -1);  // the release
  EXPECT_EQ(w->thumb_prompt, 0);
  EXPECT_EQ(get_thumb_position(VBAR), 50);
}

TEST_F(scroll_bars, cancelling_a_drag_puts_thumb_and_position_back) {
  place(VBAR, 25, 100);
  const uint16_t start_y = rec(VBAR)->mask.y;
  drag_down(VBAR, start_y + 4, 26);
  ASSERT_NE(get_thumb_position(VBAR), 25);
  do_scrollbar(VBAR, sbar_cancel);
  EXPECT_EQ(w->pmt_ctl.exit_code, 49);
  EXPECT_EQ(get_thumb_position(VBAR), 25);
  EXPECT_EQ(rec(VBAR)->mask.y, start_y);
  EXPECT_EQ(w->thumb_prompt, VBAR);
  EXPECT_EQ(w->cancelled_bar, VBAR);
  EXPECT_EQ(w->scroll_stop, scroll_stop_none);
}

TEST_F(scroll_bars, connect_follows_the_longest_column_and_the_cursor) {
  for (int i = 1; i <= 5; ++i) put_value(ITEM, i, "x");
  for (int i = 1; i <= 7; ++i) put_value(QTY, i, "1");
  w->cur_prompt = QTY;
  w->cur_line = 3;
  connect_scrollbar();
  EXPECT_EQ(get_thumb_range(VBAR), 7);
  EXPECT_EQ(get_thumb_position(VBAR), 2);
  EXPECT_EQ(get_thumb_range(FREE), 0) << "a free bar is not tied to the lines";

  rec(QTY)->shown = 1;  // hidden columns do not count
  connect_scrollbar();
  EXPECT_EQ(get_thumb_range(VBAR), 5);

  w->cur_prompt = HBAR;  // not coupled
  set_scrollbar_range(VBAR, 99);
  connect_scrollbar();
  EXPECT_EQ(get_thumb_range(VBAR), 99);
}

TEST_F(scroll_bars, the_block_handler_moves_the_cursor_with_the_bar) {
  struct Case {
    uint16_t event;
    int32_t from, to;
  };
  const Case cases[] = {
      {41, 5, 4},
      {41, 0, 0},
      {42, 5, 6},
      {42, 100, 100},
      {45, 5, 0},
      {45, 50, 40},
      {46, 95, 100},  // a 10-line window near the end stops at the
                      // range
      {46, 10, 20},
      {40, 33, 33},
  };
  for (const Case &c : cases) {
    place(VBAR, c.from, 100);
    w->button_held = 0;
    w->cur_prompt = ITEM;
    w->cur_line = 200;
    w->last_scroll_bar = VBAR;
    w->pmt_ctl.exit_code = c.event;
    w->pws_flags1 = 0;
    vert_scrollbar_block();
    EXPECT_EQ(get_thumb_position(VBAR), c.to) << c.event << " from " << c.from;
    EXPECT_EQ(w->cur_line, c.to + 1) << c.event << " from " << c.from;
    EXPECT_TRUE(w->pws_flags1 & pws1_stay);
  }
}

TEST_F(scroll_bars, the_block_handler_connects_an_unset_bar_and_takes_the_click) {
  for (int i = 1; i <= 30; ++i) put_value(ITEM, i, "x");
  rec(VBAR)->patch.scroll_value = 0;
  rec(VBAR)->mask.scroll_value = 0;
  w->cur_prompt = ITEM;
  w->cur_line = 11;
  w->last_scroll_bar = VBAR;
  w->click_prompt = VBAR;
  w->pmt_ctl.exit_code = 46;
  vert_scrollbar_block();
  EXPECT_EQ(get_thumb_range(VBAR), 30);
  EXPECT_EQ(get_thumb_position(VBAR), 20);
  EXPECT_EQ(w->cur_line, 21);
  EXPECT_EQ(w->click_prompt, 0);
  EXPECT_EQ(w->click_line, 21);
}

TEST_F(scroll_bars, the_block_handler_ignores_a_bar_of_another_group) {
  place(BACK, 50, 100);
  w->cur_prompt = ITEM;
  w->cur_line = 4;
  w->last_scroll_bar = BACK;  // not in ITEM's group
  w->pmt_ctl.exit_code = 42;
  vert_scrollbar_block();
  EXPECT_EQ(w->cur_line, 4);
  EXPECT_EQ(get_thumb_position(BACK), 50);
}

// The edit loop hands the mouse handling a press as input left it: the button not yet marked
// held. A press on a bar with the left button still down holds it, so that the bar's event
// goes to the prompt's functions and the thumb follows the mouse until the release; a press
// whose button is already up again, or one on a list line, holds nothing.
class scroll_bars_pressed : public scroll_bars {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(scroll_bars::SetUp());
    mouse_set_hit_test(nullptr);  // what lies under the mouse as the screen's prompts say
  }
  // The mouse at (x, y) with code as the edit loop passes it; -> standard_mouse's answer.
  uint16_t mouse(uint16_t code, int x, int y) {
    w->mouse_x = static_cast<int16_t>(x);
    w->mouse_y = static_cast<int16_t>(y);
    if (code == mouse_press) {
      w->press_x = w->mouse_x;
      w->press_y = w->mouse_y;
    }
    w->mouse_code = code;
    w->pmt_ctl.exit_code = 0;
    int16_t id = static_cast<int16_t>(w->cur_prompt), line = 0;
    return standard_mouse(&id, &line);
  }
  // The release as input takes it before the mouse handling sees it.
  void release(int x, int y) {
    left_down = false;
    w->button_held = 0;
    w->scroll_repeat = 0;
    if (w->thumb_prompt) set_thumb_position(w->thumb_prompt, -1, -1);
    w->thumb_prompt = 0;
    mouse(mouse_release, x, y);
  }
};

TEST_F(scroll_bars_pressed, a_press_on_a_bar_gives_its_event_while_the_button_is_down) {
  struct Case {
    const char *what;
    int x, y;
    bool down;       // the left button still down when the press is handled
    uint16_t event;  // 0: none
  };
  const Case cases[] = {
      {"the thumb", 178, vtrack + 5, true, sbar_ev_drag},
      {"the track below the thumb", 178, vtrack + 40, true, sbar_ev_page_down},
      {"the top arrow", 178, 52, true, sbar_ev_up},
      {"the bottom arrow", 178, 144, true, sbar_ev_down},
      {"the thumb, the button up again", 178, vtrack + 5, false, 0},
      {"the track, the button up again", 178, vtrack + 40, false, 0},
      {"a list line", 50, 60, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    place(VBAR, 0, 100);
    w->cur_prompt = ITEM;
    w->cur_line = 1;
    w->scroll_stop = scroll_stop_none;
    left_down = c.down;
    const uint16_t answer = mouse(mouse_press, c.x, c.y);
    EXPECT_EQ(w->pmt_ctl.exit_code, c.event);
    EXPECT_EQ(w->button_held, c.event ? 1 : 0);
    if (c.event) {
      EXPECT_EQ(answer, mouse_repaint);
      EXPECT_EQ(w->last_scroll_bar, VBAR);
    }
    EXPECT_EQ(w->thumb_prompt, c.event == sbar_ev_drag ? VBAR : 0);
    release(c.x, c.y);
    EXPECT_EQ(w->button_held, 0);
    EXPECT_EQ(w->thumb_prompt, 0);
  }
}

TEST_F(scroll_bars_pressed, the_dragged_thumb_follows_the_mouse_and_stays_where_let_go) {
  place(VBAR, 0, 100);
  w->cur_prompt = ITEM;
  w->cur_line = 1;
  left_down = true;
  mouse(mouse_press, 178, vtrack + 5);
  ASSERT_EQ(w->thumb_prompt, VBAR);
  struct Step {
    int y;
    int32_t position;
  };
  // Grabbed 5 pixels into the thumb: each move drags it, past the track's end too (up to 30
  // pixels off the bar), where the grab moves down the thumb, to its foot at most.
  const Step steps[] = {
      {vtrack + 5 + 12, 25}, {vtrack + 5 + 24, 50}, {148 + 25, 100}, {vtrack + 20 + 36, 75}};
  for (const Step &s : steps) {
    EXPECT_EQ(mouse(mouse_nudge_list, 178, s.y), mouse_repaint) << s.y;
    EXPECT_EQ(w->pmt_ctl.exit_code, sbar_ev_drag) << s.y;
    EXPECT_EQ(get_thumb_position(VBAR), s.position) << s.y;
    EXPECT_EQ(rec(VBAR)->mask.y, vtrack + vlength * s.position / 100) << s.y;
  }
  release(178, vtrack + 20 + 36);
  EXPECT_EQ(get_thumb_position(VBAR), 75);
  EXPECT_EQ(rec(VBAR)->mask.y, vtrack + vlength * 3 / 4);
  // Moves after the release drag nothing.
  mouse(mouse_nudge_list, 178, vtrack);
  EXPECT_EQ(w->pmt_ctl.exit_code, 0);
  EXPECT_EQ(get_thumb_position(VBAR), 75);
}

TEST_F(scroll_bars, the_navigation_loop_reads_thumbs_through_its_service) {
  nav_services cleared = nav_current_services();
  cleared.thumb_position = nullptr;
  nav_set_services(&cleared);
  scroll_bars_install();
  place(VBAR, 12, 100);
  const nav_services s = nav_current_services();
  ASSERT_NE(s.thumb_position, nullptr);
  EXPECT_EQ(s.thumb_position(VBAR), 12);
}

}  // namespace

namespace {

// A help window standing over the vertical bar's thumb: its image is in the window and the
// background copy, and it keeps the screen area under itself in a context of its own.
class scroll_bars_help : public scroll_bars {
 protected:
  void SetUp() override {
    scroll_bars::SetUp();
    back = gfx_dc_create_image(640, 400, gfx_image_rgb24, nullptr);
    ASSERT_NE(back, nullptr);
    w->hdc_back = back;
    place(VBAR, 0, 100);
    under = gfx_dc_create_image(60, 30, gfx_image_rgb24, nullptr);
    ASSERT_NE(under, nullptr);
    const gfx_rect all{0, 0, 60, 30};
    gfx_brush *white = gfx_brush_create_solid(gfx_rgb(255, 255, 255));
    gfx_fill_rect(under, &all, white);
    gfx_brush_delete(white);
    // The help window's face, in the window and in the copy.
    gfx_brush *face = gfx_brush_create_solid(gfx_rgb(0, 0, 255));
    const gfx_rect box{160, 60, 220, 90};
    gfx_fill_rect(window, &box, face);
    gfx_fill_rect(back, &box, face);
    gfx_brush_delete(face);
    mmd = sb_alloc_module(sizeof(msg_help_window));
    ASSERT_NE(mmd, nullptr);
    auto *h = reinterpret_cast<msg_help_window *>(mmd->data);
    *h = msg_help_window{};
    h->x = 160;
    h->y = 60;
    h->width = 60;
    h->height = 30;
    h->save_dc = under;
    w->help_window = mmd;
    w->help_shown = 1;
  }
  void TearDown() override {
    w->help_window = nullptr;
    w->help_shown = 0;
    if (mmd) sb_free_module(mmd);
    if (under) gfx_dc_destroy(under);
    scroll_bars::TearDown();  // destroys the background copy
  }
  uint32_t back_pixel(gfx_dc *dc, int x, int y) {
    const gfx_color c = gfx_get_pixel(dc, x, y);
    return gfx_red(c) << 16 | gfx_green(c) << 8 | gfx_blue(c);
  }
  gfx_dc *back = nullptr;
  gfx_dc *under = nullptr;
  memory_module *mmd = nullptr;
};

TEST_F(scroll_bars_help, the_thumbs_erase_goes_under_the_help_window) {
  // The thumb at the track's start (170, 64, 16 x 20) lies partly under the help window.
  place(VBAR, 100, 100);
  EXPECT_EQ(back_pixel(back, 175, 70), 0x0000FFu) << "the copy keeps the help window";
  const bool took = back_pixel(under, 175 - 160, 70 - 60) != 0xFFFFFFu ||
                    back_pixel(under, 176 - 160, 70 - 60) != 0xFFFFFFu;
  EXPECT_TRUE(took) << "the area under the help window took the erase";
  EXPECT_EQ(back_pixel(under, 5, 5), 0xFFFFFFu) << "and nothing beside the thumb";
}

}  // namespace
