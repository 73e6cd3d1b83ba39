// The default mouse handling: where a drag starts and where it leaves its prompt, the edges of a
// list-box button and the list a press elsewhere closes, the default button a release on
// nothing answers in button-only mode, choice cycling, tooltip requests, the hover look moving
// from prompt to prompt, and the rectangle of one line of a prompt.
#include "screen/mouse/mouse.h"
#include "screen/mouse/hot_spots.h"
#include "screen/mouse/mouse_internal.h"
#include "screen/tests/mouse_env.h"

namespace {

using mouse_test::mouse_env;

class standard_mouse_test : public mouse_env {};

TEST_F(standard_mouse_test, ADragStartsAtFourPixelsFromThePressNotThree) {
  add_prompt(1, 20, 20, 100, 20);
  struct Case {
    int dx, dy;
    bool drag;
  };
  const Case cases[] = {{3, 0, false}, {0, 3, false}, {-3, -3, false},
                        {4, 0, true},  {0, -4, true}, {-4, 2, true}};
  for (const Case &c : cases) {
    w_->cur_prompt = 1;
    w_->cur_line = 1;
    w_->drag_prompt = 0;
    int16_t id = 0, line = 0;
    act(mouse_press, 50, 30, &id, &line);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(w_->drag_started, 0) << "the press itself is no drag";
    act(mouse_nudge, 50 + c.dx, 30 + c.dy);
    EXPECT_EQ(w_->drag_started, c.drag ? 1 : 0) << c.dx << "," << c.dy;
    EXPECT_EQ(w_->drag_prompt, c.drag ? 1 : 0) << c.dx << "," << c.dy;
    // Once started, a drag goes on even when the mouse comes back near the press point.
    if (c.drag) {
      act(mouse_nudge, 51, 30);
      EXPECT_EQ(w_->drag_started, 1);
    }
    act(mouse_release, 50, 30);
  }
}

TEST_F(standard_mouse_test, ADragLeavingItsPromptBecomesACursorKey) {
  add_prompt(1, 50, 50, 60, 20);
  add_prompt(2, 150, 50, 40, 20);  // right of it
  add_prompt(3, 50, 100, 60, 16);  // below it
  add_prompt(4, 0, 50, 40, 20);    // left of it
  struct Case {
    int x, y;
    uint16_t key;
  };
  const Case cases[] = {
      {160, 60, mouse_key_right}, {70, 105, mouse_key_down}, {10, 60, mouse_key_left}};
  for (const Case &c : cases) {
    w_->cur_prompt = 1;
    w_->cur_line = 1;
    act(mouse_press, 70, 60);
    act(mouse_nudge, 80, 60);
    ASSERT_EQ(w_->drag_prompt, 1);
    int16_t id = 0, line = 0;
    EXPECT_EQ(act(mouse_nudge, c.x, c.y, &id, &line), mouse_none);
    EXPECT_EQ(w_->mouse_code, c.key) << c.x << "," << c.y;
    EXPECT_EQ(id, 1) << "the drag stays with its prompt";
    act(mouse_release, 70, 60);
  }
}

TEST_F(standard_mouse_test, ADragOntoAControlThatTakesNoDragIsNoCursorKey) {
  add_prompt(1, 50, 50, 60, 20);
  add_prompt(2, 150, 50, 40, 20, pr_control | pr_no_drag);  // right of it: takes no drag
  add_prompt(3, 50, 100, 60, 16, pr_control);               // below it: a control that does
  struct Case {
    int x, y;
    uint16_t key;
    bool becomes;  // the drag becomes that cursor key
  };
  const Case cases[] = {{160, 60, mouse_key_right, false}, {70, 105, mouse_key_down, true}};
  for (const Case &c : cases) {
    w_->cur_prompt = 1;
    w_->cur_line = 1;
    w_->mouse_code = 0;
    act(mouse_press, 70, 60);
    act(mouse_nudge, 80, 60);
    ASSERT_EQ(w_->drag_prompt, 1);
    act(mouse_nudge, c.x, c.y);
    EXPECT_EQ(w_->mouse_code == c.key, c.becomes) << c.x << "," << c.y;
    act(mouse_release, 70, 60);
  }
}

TEST_F(standard_mouse_test, APressOnTheListBoxButtonOpensItsListUpToTheEdgePixel) {
  // Mask 100 wide from x 20, right edge 12: the button runs from x 108 to 117 (12 - 3 wide),
  // from y 51 to 69.
  prompt_rec *p = add_prompt(1, 20, 50, 100, 20, pr_no_stored);
  p->mask.edge_right = 12;
  add_prompt(2, 20, 90, 100, 20);
  struct Case {
    int x, y;
    bool opens;
  };
  const Case cases[] = {{108, 60, true},  {107, 60, false}, {117, 60, true},
                        {118, 60, false}, {110, 51, true},  {110, 50, false}};
  for (const Case &c : cases) {
    w_->cur_prompt = 2;
    w_->lbx_prompt = 0;
    w_->pmt_ctl.exit_code = 0;
    act(mouse_press, c.x, c.y);
    EXPECT_EQ(w_->lbx_prompt, c.opens ? 1 : 0) << c.x << "," << c.y;
    EXPECT_EQ(w_->pmt_ctl.exit_code, c.opens ? 52 : 0) << c.x << "," << c.y;
    act(mouse_release, c.x, c.y);
  }
}

TEST_F(standard_mouse_test, APressElsewhereClosesTheOpenList) {
  prompt_rec *p = add_prompt(1, 20, 50, 100, 20, pr_no_stored);
  p->mask.edge_right = 12;
  add_prompt(2, 20, 90, 100, 20);
  w_->cur_prompt = 1;
  act(mouse_press, 110, 60);
  ASSERT_EQ(w_->lbx_prompt, 1);
  act(mouse_release, 110, 60);
  int16_t id = -1, line = -1;
  EXPECT_EQ(act(mouse_press, 50, 100, &id, &line), mouse_repaint);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(w_->pmt_ctl.exit_code, 6);
  EXPECT_EQ(w_->button_held, 0);
  EXPECT_EQ(w_->lbx_prompt, 0);
  EXPECT_EQ(w_->lbx_closed_prompt, 1);
  // With the keep bit the list stays open.
  act(mouse_press, 110, 60);
  ASSERT_EQ(w_->lbx_prompt, 1);
  w_->pws_flags4 |= pws4_keep_list;
  act(mouse_press, 50, 100);
  EXPECT_EQ(w_->lbx_prompt, 1);
}

TEST_F(standard_mouse_test, AReleaseOnNothingInButtonOnlyModeAnswersTheDefaultButton) {
  add_prompt(1, 20, 20, 60, 20);
  add_button(0, 20, 80, 40, 20);  // Yes
  add_button(1, 80, 80, 40, 20);  // No
  w_->pws_flags3 |= pws3_button_only;
  struct Case {
    uint8_t default_answer;
    int16_t id, line;
  };
  const Case cases[] = {{1, 1000, 'Y'}, {0, 1001, 'N'}};
  for (const Case &c : cases) {
    w_->default_answer = c.default_answer;
    w_->cur_prompt = 1;
    int16_t id = 0, line = 0;
    EXPECT_EQ(act(mouse_release, 150, 50, &id, &line), mouse_goto);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(line, c.line);
  }
  // A prompt under the mouse does not answer in button-only mode either.
  w_->default_answer = 1;
  int16_t id = 0, line = 0;
  act(mouse_press, 30, 30, &id, &line);
  EXPECT_EQ(id, 1000);
}

TEST_F(standard_mouse_test, APressCyclesAChoicePromptThroughItsList) {
  add_prompt(1, 20, 20, 30, 20, 0x8);
  add_prompt(2, 20, 60, 30, 20);
  fld_put(w_->screen_rec, scr_field::mask, 1, "*");
  fld_put(w_->screen_rec, scr_field::allowed_chars, 1, "YN");
  struct Case {
    const char *value, *next;
  };
  const Case cases[] = {{"N", "Y"}, {"Y", "N"}, {"", "Y"}, {"y", "N"}};
  for (const Case &c : cases) {
    fld_put(w_->screen_data, 1, 1, c.value);
    w_->cur_prompt = 2;
    act(mouse_press, 30, 30);
    EXPECT_STREQ(fld_text(w_->screen_data, 1, 1), c.next) << c.value;
    EXPECT_EQ(w_->cur_prompt, 1);
    act(mouse_release, 30, 30);
  }
  // A prompt whose mask is not a choice mask keeps its value.
  fld_put(w_->screen_rec, scr_field::mask, 1, "XX");
  fld_put(w_->screen_data, 1, 1, "N");
  act(mouse_press, 30, 30);
  EXPECT_STREQ(fld_text(w_->screen_data, 1, 1), "N");
}

TEST_F(standard_mouse_test, ATooltipRequestNotesThePromptAndAnswersNothingToMove) {
  add_prompt(1, 20, 20, 60, 20);
  int16_t id = -1, line = -1;
  EXPECT_EQ(act(mouse_tooltip, 30, 30, &id, &line), mouse_goto);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(w_->tooltip_prompt, 1);
  EXPECT_EQ(w_->tooltip_line, 1);
  EXPECT_EQ(act(mouse_tooltip, 150, 100, &id, &line), mouse_goto);
  EXPECT_EQ(w_->tooltip_prompt, 0);
}

TEST_F(standard_mouse_test, PressesAndReleasesMoveTheCursor) {
  add_prompt(1, 20, 20, 60, 20);
  add_prompt(2, 20, 60, 60, 20);
  w_->cur_prompt = 1;
  w_->cur_line = 1;
  int16_t id = 0, line = 0;
  // A press on another prompt moves the cursor there; the release on it has nothing more to do.
  EXPECT_EQ(act(mouse_press, 30, 70, &id, &line), mouse_goto);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(w_->cur_prompt, 2);
  EXPECT_EQ(w_->pressed_id, 2) << "the press holds the prompt";
  EXPECT_EQ(act(mouse_release, 30, 70, &id, &line), mouse_none);
  EXPECT_EQ(w_->pressed_id, 0) << "the release ends the press";
  // Pressed on one prompt and released on another: the cursor goes where it was released.
  act(mouse_press, 30, 70);
  w_->mouse_x = 30, w_->mouse_y = 30, w_->mouse_code = mouse_release;
  w_->button_held = 0;
  int16_t p = 0, l = 0;
  EXPECT_EQ(standard_mouse(&p, &l), mouse_goto);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(w_->cur_prompt, 1);
  EXPECT_EQ(w_->cur_line, 1);
  // Codes 530 and 531 answer 3.
  EXPECT_EQ(act(mouse_ask_530, 30, 70), mouse_asked);
  EXPECT_EQ(act(mouse_ask_531, 150, 110), mouse_asked);
}

TEST_F(standard_mouse_test, TheHoverLookMovesWithTheMouseAndIsTakenOffBehindIt) {
  const uint32_t red = gfx_test::red;
  // Both prompts frame all four sides in the edge-line colour when hovered.
  for (uint16_t n : {1, 2}) {
    prompt_rec *p = add_prompt(n, 20, static_cast<uint16_t>(n == 1 ? 20 : 60), 60, 20);
    p->mask.colour2 = 0x1E0000;
  }
  add_prompt(3, 120, 100, 40, 10);
  w_->prompt_mask_set[7] = red;
  w_->cur_prompt = 3;
  const std::vector<uint32_t> before = snapshot();
  auto framed = [&](int y) { return read(20, y + 5) == red && read(50, y) == red; };
  act(mouse_nudge, 30, 30);
  EXPECT_TRUE(framed(20));
  EXPECT_FALSE(framed(60));
  EXPECT_EQ(w_->hot_id, 1);
  act(mouse_nudge, 30, 70);
  EXPECT_FALSE(framed(20)) << "the first prompt's look went off";
  EXPECT_TRUE(framed(60));
  mouse_highlight(0);
  EXPECT_EQ(w_->hot_id, 0);
  prompt_mouse_turnon(0, 3);
  EXPECT_EQ(snapshot(), before) << "every look off: the screen is as it was";
}

TEST_F(standard_mouse_test, TheScrollBarRegionUnderTheMouse) {
  // A vertical bar: patch cell 16 x 80 at (100, 10) with arrows of 12, its thumb at y 40..55.
  prompt_rec *bar = add_prompt(1, 100, 40, 16, 16, pr_vbar);
  bar->flags2 = pr2_scroll_bar;
  bar->patch = bar->mask;
  bar->patch.y = 10, bar->patch.height = 80;
  bar->patch.edge_top = bar->patch.edge_bottom = 12;
  struct Case {
    int x, y;
    int32_t part;
    uint16_t thumb;  // a thumb drag runs
    int32_t region;
  };
  const Case cases[] = {
      {108, 15, hit_patch_inside, 0, 7},  // the top arrow
      {108, 22, hit_patch_inside, 0, 7},
      {108, 23, hit_patch_inside, 0, 5},  // above the thumb
      {108, 60, hit_patch_inside, 0, 6},  // below it
      {108, 78, hit_patch_inside, 0, 8},  // the bottom arrow
      {108, 45, hit_mask_inside, 0, 0},   // the thumb itself
      // Dragging the thumb: up to 30 pixels off the bar it goes on, from 31 it stops.
      {146, 50, hit_none, 1, 0},
      {147, 50, hit_none, 1, 9},
      {70, 50, hit_none, 1, 0},
      {69, 50, hit_none, 1, 9},
      {108, 120, hit_none, 1, 0},
      {108, 121, hit_none, 1, 9},
  };
  for (const Case &c : cases) {
    w_->thumb_prompt = c.thumb;
    w_->mouse_x = static_cast<int16_t>(c.x);
    w_->mouse_y = static_cast<int16_t>(c.y);
    EXPECT_EQ(mouse_bar_region(w_, 1, c.part), c.region) << c.x << "," << c.y;
  }
  w_->thumb_prompt = 0;
}

TEST_F(standard_mouse_test, ALineOfAPromptHasItsShareOfTheCell) {
  prompt_cell cell{};
  cell.x = 10, cell.y = 20, cell.width = 100, cell.height = 64;
  cell.edge_top = cell.edge_bottom = 2;
  cell.edge_left = cell.edge_right = 3;
  struct Case {
    int64_t colour1;
    int16_t lines;
    uint16_t line;
    uint16_t x, y, width, height, edge_top;
  };
  const Case cases[] = {
      // (64 - 4) / 3 = 20 per line; the first and last take the edges and a pixel more.
      {0, 3, 1, 13, 20, 94, 23, 0},
      {0, 3, 2, 13, 42, 94, 21, 0},
      {0, 3, 3, 13, 62, 94, 23, 0},
      {0, 3, 0, 13, 20, 94, 23, 0},  // line 0 counts as 1
      // Two-pixel separators: (64 - 4 - 4) / 3 = 18.
      {0x1000000, 3, 2, 13, 42, 94, 19, 2},
      // One line keeps the cell's own y and height.
      {0, 1, 1, 13, 20, 94, 64, 0},
  };
  for (const Case &c : cases) {
    cell.colour1 = c.colour1;
    prompt_cell out{};
    get_display_xywd(0, 0, &cell, c.lines, c.line, &out);
    EXPECT_EQ(out.x, c.x) << c.lines << "/" << c.line;
    EXPECT_EQ(out.y, c.y) << c.lines << "/" << c.line;
    EXPECT_EQ(out.width, c.width) << c.lines << "/" << c.line;
    EXPECT_EQ(out.height, c.height) << c.lines << "/" << c.line;
    EXPECT_EQ(out.edge_top, c.edge_top);
    EXPECT_EQ(out.edge_bottom, 0);
    EXPECT_EQ(out.shift_x, out.x + out.width / 2);
  }
  // The current prompt's lines and the whole cell's x and width.
  prompt_rec *p = add_prompt(1, 0, 0, 10, 10);
  p->page_lines = 3;
  w_->cur_prompt = 1;
  cell.colour1 = 0;
  prompt_cell out{};
  get_display_xywd(0, 0, &cell, -1, 2, &out);
  EXPECT_EQ(out.x, 10);
  EXPECT_EQ(out.width, 100);
  EXPECT_EQ(out.y, 42);
}

TEST_F(standard_mouse_test, AHitOnANumberWhileMaxpromptIsZeroIsSaid) {
  add_prompt(1, 20, 20, 60, 20);
  mouse_set_hit_test([](int16_t, int16_t, int32_t *part) -> int32_t {
    if (part) *part = hit_mask_inside;
    return (1 << 16) | 1;
  });
  w_->maxprompt = 0;
  act(mouse_nudge, 30, 30);
  EXPECT_GE(msg_log_find("PWS->maxprompt is 0"), 0);
  EXPECT_EQ(w_->maxprompt, 1);
}

}  // namespace
