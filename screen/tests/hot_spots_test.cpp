// Hot spots and list-box buttons: where a list-box button lies, the mouse-over look put back
// exactly from its saved strips, the smallest cell that gets a frame, the lighter shade, the end
// of a hot bitmap, the automatic list box with the list it opens, the list-button rows and the
// hooks the library registers.
#include "screen/mouse/hot_spots.h"
#include "draw/draw.h"
#include "screen/mouse/hot_spots_internal.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/bitmaps.h"
#include "screen/tests/mouse_env.h"

#include <cstring>
#include <string>

#include "rt/database.h"
#include "rt/field.h"
#include "testsupport/script_guard.h"

namespace {

using mouse_test::mouse_env;

class hot_spots : public mouse_env {
 protected:
  // Line 1 is the current one; a frame is drawn red, and blue on another line.
  void frame_colours() {
    w_->cur_line = 1;
    w_->display_mask_set[1] = gfx_test::red;
    w_->display_mask_set[2] = gfx_test::blue;
  }
};

TEST_F(hot_spots, TheListBoxButtonLiesInTheWiderEdge) {
  struct Case {
    uint16_t edge_left, edge_right;
    bool next_in_group;  // prompt 2 follows in the group, its left edge 5
    int x;
    bool touching;
  };
  // Mask from x 20, 100 wide: a right button of 10 starts at 110.
  const Case cases[] = {
      {9, 9, false, 112, false},  // neither edge 10 wide: no button
      {2, 10, false, 110, true},  // right edge: 10 - 3 = 7 wide, 110..117
      {2, 10, false, 117, true},
      {2, 10, false, 118, false},
      {2, 10, false, 109, false},
      {2, 10, true, 114, true},  // the next member's left edge: 10 - 4 = 6 wide, 110..116
      {2, 10, true, 117, false},
      {12, 2, false, 21, true},  // left edge: from x + 1, 12 - 1
                                 // wide: 21..32
      {12, 2, false, 20, false},
      {12, 2, false, 32, true},
      {12, 2, false, 33, false},
  };
  for (const Case &c : cases) {
    prompt_rec *p = add_prompt(1, 20, 40, 100, 20, pr_no_stored);
    p->mask.edge_left = c.edge_left;
    p->mask.edge_right = c.edge_right;
    p->group = 0;
    w_->prompt_recs[2] = nullptr;
    if (c.next_in_group) {
      p->group = 1;
      prompt_rec *q = add_prompt(2, 120, 40, 50, 20);
      q->group = 1;
      q->mask.edge_left = 5;
    }
    w_->mouse_x = static_cast<int16_t>(c.x);
    w_->mouse_y = 50;
    EXPECT_EQ(touching_lbx_button(1, 1), c.touching ? 1 : 0)
        << c.edge_left << "/" << c.edge_right << " at " << c.x;
  }
}

TEST_F(hot_spots, TurningTheLookOffPutsTheScreenBackEvenWhenColoursChanged) {
  prompt_rec *p = add_prompt(1, 30, 30, 80, 30);
  p->patch = p->mask;
  p->patch.x = 30, p->patch.y = 10, p->patch.height = 16;
  p->mask.colour2 = 0x1E0000;  // plain lines on all four sides
  p->patch.colour2 = 0x220;    // light edges on top and bottom
  w_->prompt_mask_set[7] = gfx_test::red;
  w_->prompt_patch_set[5] = gfx_test::green;
  // Something under the cell, so that a wrong restore shows.
  want_brush(static_cast<int32_t>(gfx_test::blue));
  draw_line(3, 25, 28, 120, 28);
  const std::vector<uint32_t> before = snapshot();
  prompt_mouse_turnon(hot_on, 1);
  EXPECT_NE(snapshot(), before);
  EXPECT_EQ(read(30, 40), gfx_test::red);
  EXPECT_EQ(read(60, 30), gfx_test::red);
  // The colours change while the look is up; turning it off still gives back what was there.
  w_->prompt_mask_set[7] = gfx_test::green;
  w_->display_mask_set[7] = gfx_test::green;
  prompt_mouse_turnon(0, 1);
  EXPECT_EQ(snapshot(), before);
  for (void *t : p->tiles) EXPECT_EQ(t, nullptr);
}

TEST_F(hot_spots, NoLookForHiddenOrProtectedPrompts) {
  struct Case {
    uint32_t flags;
    uint8_t shown;
    uint16_t turnon_flags;
    bool drawn;
  };
  const Case cases[] = {{0, 0, hot_on, true},
                        {pr_hidden, 0, hot_on, false},
                        {0, 1, hot_on, false},
                        {pr_no_auto_place, 0, hot_on, false},
                        {pr_no_auto_place, 0, hot_on | hot_protected, true}};
  for (const Case &c : cases) {
    prompt_rec *p = add_prompt(1, 30, 30, 80, 30, c.flags);
    p->shown = c.shown;
    p->mask.colour2 = 0x1E0000;
    w_->prompt_mask_set[7] = gfx_test::red;
    const std::vector<uint32_t> before = snapshot();
    prompt_mouse_turnon(c.turnon_flags, 1);
    EXPECT_EQ(snapshot() != before, c.drawn) << std::hex << c.flags << " shown " << int(c.shown);
    prompt_mouse_turnon(c.turnon_flags & ~hot_on, 1);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(hot_spots, ACellOfFourPixelsGetsAFrameAndOneOfThreeNone) {
  for (uint16_t size : {4, 3}) {
    gfx_pat_blt(window_, 0, 0, width, height, gfx_rop_whiteness);
    prompt_rec *p = add_prompt(1, 40, 40, size, size);
    p->mask.edge_top = p->mask.edge_bottom = p->mask.edge_left = p->mask.edge_right = 0;
    frame_colours();
    const std::vector<uint32_t> before = snapshot();
    hot_spot_onoff(0, &p->mask, w_->display_mask_set, 1, 1, 0);
    EXPECT_EQ(snapshot() != before, size == 4) << size;
  }
}

TEST_F(hot_spots, FramesAreNotDrawnInButtonOnlyModeOrForOtherScreensPrompts) {
  prompt_rec *p = add_prompt(1, 40, 40, 30, 20);
  frame_colours();
  const std::vector<uint32_t> before = snapshot();
  w_->pws_flags3 |= pws3_button_only;
  hot_spot_onoff(0, &p->mask, w_->display_mask_set, 1, 1, 0);
  w_->pws_flags3 &= ~pws3_button_only;
  hot_spot_onoff(0, &p->mask, w_->display_mask_set, 2, 1, 0);  // no such prompt
  hot_spot_onoff(0, &p->mask, w_->display_mask_set, 0, 1, 0);
  EXPECT_EQ(snapshot(), before);
}

// A prompt the page shown hides shares its place with one shown there: its frame, drawn, would
// stand on that one (the invoice number's on the second page's first box). Shown, it is drawn.
TEST_F(hot_spots, AHiddenPromptsFrameIsNotDrawn) {
  prompt_rec *p = add_prompt(1, 40, 40, 30, 20);
  frame_colours();
  const std::vector<uint32_t> before = snapshot();
  p->shown = 1;
  hot_spot_onoff(0, &p->mask, w_->display_mask_set, 1, 1, 0);
  EXPECT_EQ(snapshot(), before);
  p->shown = 0xFF;
  hot_spot_onoff(0, &p->mask, w_->display_mask_set, 1, 1, 0);
  EXPECT_NE(snapshot(), before);
}

TEST_F(hot_spots, TheLighterShadeIsCappedAtWhite) {
  struct Case {
    uint32_t in, out;
  };
  const Case cases[] = {{0x00DEDEDE, 0x00FFFFFF},  // 222 x 1.15 = 255.3: capped
                        {0x00646464, 0x00737373},  // 100 -> 115
                        {0x00000000, 0x00000000},
                        {0x01006400, 0x01007300}};  // the fourth byte is kept
  for (const Case &c : cases) EXPECT_EQ(hot_lighter(c.in), c.out) << std::hex << c.in;
}

TEST_F(hot_spots, UnhotBitmapAnswersOneOnlyForAPromptThatIsNotShownOnly) {
  struct Case {
    uint32_t flags;
    uint16_t shown_for;  // hot_bitmap_prompt
    uint16_t answer;
  };
  const Case cases[] = {{0, 1, 1}, {pr_bitmap, 1, 0}, {0, 0, 0}};
  for (const Case &c : cases) {
    add_prompt(1, 10, 10, 40, 20, c.flags);
    w_->hot_bitmap_prompt = c.shown_for;
    EXPECT_EQ(unhot_bitmap(), c.answer) << std::hex << c.flags;
    EXPECT_EQ(w_->hot_bitmap_prompt, 0);
    EXPECT_EQ(w_->hot_bitmap_tile, nullptr);
  }
}

TEST_F(hot_spots, AHotBitmapShowsInsideItsRectangleAndPutsTheScreenBack) {
  // Patch cell at (20, 20) with edges 2, bitmap 3 pixels in: the hot bitmap (30 x 20) covers
  // x 25..55 and y 22..42, edges included.
  prompt_rec *p = add_prompt(1, 20, 70, 100, 20);
  p->patch = p->mask;
  p->patch.y = 20, p->patch.height = 40;
  p->bitmap_x = 3;
  bitmap_entry hot{};
  hot.width = 30;
  hot.height = 20;
  p->bitmaps[1] = &hot;
  want_brush(static_cast<int32_t>(gfx_test::blue));
  draw_line(4, 20, 30, 120, 30);
  const std::vector<uint32_t> before = snapshot();
  struct Case {
    int x, y;
    bool shown;
  };
  const Case cases[] = {{25, 22, true},  {55, 42, true},  {56, 30, false},
                        {40, 43, false}, {24, 30, false}, {40, 30, true}};
  for (const Case &c : cases) {
    mouse_test::painted().clear();
    act(mouse_nudge, c.x, c.y);
    EXPECT_EQ(w_->hot_bitmap_prompt, c.shown ? 1 : 0) << c.x << "," << c.y;
    if (c.shown) {
      // The painter draws the hot bitmap over the saved area.
      want_brush(static_cast<int32_t>(gfx_test::red));
      draw_line(20, 25, 22, 55, 22);
    } else {
      EXPECT_EQ(snapshot(), before) << "the screen under the hot bitmap is back, " << c.x;
    }
  }
  // Ended from outside: the same.
  EXPECT_EQ(unhot_bitmap(), 1);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(hot_spots, AHoverStylePromptShowsItsHotLookWhileTheMouseIsOverIt) {
  prompt_rec *p = add_prompt(1, 10, 10, 40, 20);
  p->patch = p->mask;
  p->patch.colour1 = static_cast<int64_t>(uint64_t{hot_style_hover} << 32);
  hot_bitmap_track(1, hit_mask_inside);
  EXPECT_EQ(w_->hot_bitmap_prompt, 1);
  EXPECT_NE(w_->hot_bitmap_tile, nullptr);
  // Anything else under the mouse ends it.
  hot_bitmap_track(0, hit_none);
  EXPECT_EQ(w_->hot_bitmap_prompt, 0);
  EXPECT_EQ(w_->hot_bitmap_tile, nullptr);
}

int lists_opened = 0;
uint16_t left_button_state = 0;

TEST_F(hot_spots, TheAutomaticListBoxOpensOnlyWhenTheButtonIsUp) {
  hot_services s{};
  s.open_list = [] { ++lists_opened; };
  s.key_state = [](uint16_t) { return left_button_state; };
  hot_set_services(&s);
  struct Case {
    uint32_t flags;
    uint16_t button;
    bool opens;
  };
  const Case cases[] = {{pr_no_stored | pr_no_default, 0, true},
                        {pr_no_stored | pr_no_default, 0x8000, false},
                        {pr_no_stored | pr_no_default | pr_bitmap, 0x8000, true},
                        {pr_no_stored, 0, false}};
  for (const Case &c : cases) {
    add_prompt(1, 10, 10, 40, 20, c.flags);
    w_->cur_prompt = 1;
    w_->cur_line = 2;
    w_->lbx_prompt = 0;
    lists_opened = 0;
    left_button_state = c.button;
    auto_list_box();
    EXPECT_EQ(lists_opened, c.opens ? 1 : 0) << std::hex << c.flags << " " << c.button;
    EXPECT_EQ(w_->lbx_prompt, c.opens ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(w_->lbx_line, 2);
    }
  }
  hot_set_services(nullptr);
}

// The library's own list window, installed as the screen library installs it: a prompt of
// three rows opened by the automatic list box.
class auto_list : public hot_spots {
 protected:
  void SetUp() override {
    hot_spots::SetUp();
    hot_services s{};
    s.key_state = [](uint16_t) { return left_button_state; };
    hot_set_services(&s);
    hot_spots_install();
    left_button_state = 0;
    add_prompt(3, 10, 10, 60, 40, pr_no_stored | pr_no_default);
    w_->cur_prompt = 3;
    w_->cur_line = 2;
    w_->lbx_prompt = 0;
    w_->pmt_ctl.exit_code = 1;
    w_->pws_flags3 = 0;
    ASSERT_EQ(fld_put(w_->screen_data, 3, 0, "Keep"), fld_ok);
  }
  void TearDown() override {
    db_list_prompt(db_list_empty, 3, nullptr);
    hot_set_services(nullptr);
    hot_spots::TearDown();
  }
  std::string value(int16_t line) {
    const char *t = fld_text(w_->screen_data, 3, line);
    return std::string(t, std::strcspn(t, "\xFF"));
  }
};

TEST_F(auto_list, TheChosenRowGoesIntoThePromptsLineAndEndsTheStep) {
  ASSERT_EQ(db_list_prompt(db_list_replace, 3,
                           "North\xFFSouth\xFF"
                           "East"),
            0);
  struct Case {
    const char *answer;
    const char *line2;
    uint16_t event;
    bool input_changed;  // pws3_input_changed
  };
  const Case cases[] = {{"2", "South", db_list_chosen_event, true}, {"0", "", 1, false}};
  for (const Case &c : cases) {
    ASSERT_EQ(fld_put(w_->screen_data, 3, 0, "Keep"), fld_ok);
    w_->lbx_prompt = 0;
    w_->pmt_ctl.exit_code = 1;
    w_->pws_flags3 = 0;
    ScriptGuard guard;
    msg_script_expect("2. South", c.answer);
    auto_list_box();
    EXPECT_EQ(value(2), c.line2) << c.answer;
    EXPECT_EQ(value(1), "Keep");
    EXPECT_EQ(w_->pmt_ctl.exit_code, c.event) << c.answer;
    EXPECT_EQ((w_->pws_flags3 & pws3_input_changed) != 0, c.input_changed) << c.answer;
    EXPECT_EQ(w_->lbx_prompt, 0) << "the list closed when it returned";
  }
}

TEST_F(auto_list, NoRowsOrAHeldButtonAsksNothing) {
  ScriptGuard guard;  // a question would go unanswered and fail the test
  auto_list_box();    // no rows
  ASSERT_EQ(db_list_prompt(db_list_replace, 3, "North"), 0);
  left_button_state = 0x8000;  // the key state installed before is kept
  auto_list_box();
  EXPECT_EQ(msg_log_count(), 0);
  EXPECT_EQ(value(2), "");
  EXPECT_EQ(w_->pmt_ctl.exit_code, 1);
  EXPECT_EQ(w_->pws_flags3 & pws3_input_changed, 0u);
}

TEST_F(hot_spots, AListButtonIsPaintedWithItsRowHighlighted) {
  hot_set_services(nullptr);  // the library's own painter
  button_rec *b = add_button(0, 20, 20, 80, 36);
  b->cell.edge_top = b->cell.edge_bottom = b->cell.edge_left = b->cell.edge_right = 3;
  b->flags = btn_list | btn_db_painted;
  b->generation = static_cast<uint8_t>(w_->screen_generation);
  b->captions = rctmp();
  ASSERT_NE(b->captions, nullptr);
  ASSERT_EQ(fld_put(b->captions, 1, 1,
                    "a\xFE"
                    "b\xFE"
                    "c"),
            fld_ok);
  w_->prompt_mask_set[1] = gfx_test::red;
  w_->display_mask_set[12] = gfx_test::blue;
  w_->hot_button_line = 2;
  prompt_mouse_turnon(hot_on | hot_list_set1, button_id_base);
  // Rows of 10 pixels from y 23, across x 23..96; the texts lie at the left.
  EXPECT_EQ(read(90, 25), gfx_test::blue);
  EXPECT_EQ(read(90, 35), gfx_test::red);
  EXPECT_EQ(read(90, 45), gfx_test::blue);
  EXPECT_EQ(read(98, 35), gfx_test::white) << "the edges are left alone";
  EXPECT_EQ(b->row, 2);
  // The background copy got the same.
  EXPECT_EQ(gfx_get_pixel(back_, 90, 35), gfx_test::red);
  // The hit test finds the rows where they were painted: minus the row, 0 above the first.
  struct Spot {
    int y;
    int16_t line;
  };
  for (const Spot &p : {Spot{21, 0}, Spot{25, -1}, Spot{35, -2}, Spot{45, -3}, Spot{54, -3}}) {
    w_->mouse_x = 60;
    w_->mouse_y = static_cast<int16_t>(p.y);
    const int32_t hit = is_hot_spot(nullptr);
    EXPECT_EQ(hit & 0xFFFF, button_id_base) << p.y;
    EXPECT_EQ(static_cast<int16_t>(hit >> 16), p.line) << p.y;
  }
  sb_free_module(b->captions);
}

TEST_F(hot_spots, TheLibraryRegistersItsHooks) {
  hot_spots_install();
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  EXPECT_EQ(h.hot_spot_onoff, &hot_spot_onoff);
  EXPECT_NE(nav_current_services().auto_list_box, nullptr);
  // What was registered before stays.
  EXPECT_EQ(h.display_prompt, &mouse_test::record_display_prompt);
}

}  // namespace
