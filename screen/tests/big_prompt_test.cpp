// Enlarged prompts, patch text and the hit test: cells and list lines under the mouse, the help
// window and buttons, protected prompts giving way, and an enlarged prompt shrunk back with the
// prompts it covered repainted and the others left alone.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host.h"
#include "platform/ui/caret.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/buttons.h"
#include "screen/paint/prompt_paint.h"
#include "testsupport/screen_env.h"

namespace {

const char big_screen[] = R"(screen Big
number 9302
prompt NAME
  text "Name"
  patch 10 10 80 20
  mask 100 10 120 20
  mask-edges 2 2 2 2
prompt NOTE
  text "Note"
  patch 10 40 80 20
  mask 100 40 120 20
prompt LIST
  text "List"
  patch 10 100 8 8
  mask 20 100 100 100
  lines 5
prompt LOCKED
  text "Locked"
  patch 300 40 80 20
  mask 300 10 100 20
  flags no-auto-place
prompt OVER
  text "Over"
  patch 300 70 80 20
  mask 300 10 100 20
prompt FAR
  text "Far"
  patch 500 330 50 20
  mask 500 300 50 20
)";
enum { NAME = 1, NOTE, LIST, LOCKED, OVER, FAR };

// The prompts the operations repainted, with the operation's mode.
struct repaint {
  uint16_t prompt;
  uint16_t mode;
};
std::vector<repaint> repaints;
int32_t hook_prompt(uint16_t mode) {
  repaints.push_back({pws_preamble()->cur_prompt, mode});
  return 1;
}

class big_prompt_test : public screen_env {
 protected:
  void SetUp() override {
    screen_env::SetUp();
    ASSERT_TRUE(load_screen("big.scr", big_screen));
    w->cur_page = 1;
    w->paint_done = 1;
    pmt_paint_hooks h{};
    h.display_prompt = hook_prompt;
    pmt_set_paint_hooks(&h);
    repaints.clear();
  }
  void TearDown() override {
    pmt_set_paint_hooks(nullptr);
    screen_env::TearDown();
  }
  int32_t hit(int16_t x, int16_t y, int32_t *part) {
    w->mouse_x = x;
    w->mouse_y = y;
    return is_hot_spot(part);
  }
  prompt_rec *rec(uint16_t n) { return w->prompt_recs[n]; }
};

TEST_F(big_prompt_test, hit_test_on_cells_and_lines) {
  struct Case {
    int16_t x, y;
    uint16_t prompt;
    int16_t line;
    int32_t part;
    const char *what;
  };
  const Case cases[] = {
      {150, 20, NAME, 1, hit_mask_inside, "inside the mask's edges"},
      {100, 10, NAME, 1, hit_mask_edge, "on the mask's edge"},
      {20, 20, NAME, 1, hit_patch_inside, "the patch cell"},
      {30, 105, LIST, 1, hit_mask_inside, "first list line"},
      {30, 145, LIST, 3, hit_mask_inside, "third list line"},
      {30, 196, LIST, 5, hit_mask_inside, "last list line"},
      {30, 199, LIST, 5, hit_mask_edge, "the list's bottom edge"},
      {700, 400, 0, 0, hit_none, "nothing"},
  };
  for (const auto &c : cases) {
    int32_t part = -1;
    const int32_t r = hit(c.x, c.y, &part);
    EXPECT_EQ(r & 0xFFFF, c.prompt) << c.what;
    EXPECT_EQ(static_cast<int16_t>(r >> 16), c.line) << c.what;
    EXPECT_EQ(part, c.part) << c.what;
  }
}

TEST_F(big_prompt_test, list_lines_count_from_the_top_line) {
  rec(LIST)->top_line = 4;
  const int32_t r = hit(30, 145, nullptr);
  EXPECT_EQ(r & 0xFFFF, LIST);
  EXPECT_EQ(r >> 16, 6);
}

TEST_F(big_prompt_test, help_window_answers_its_offsets) {
  w->help_rect[0] = 400;
  w->help_rect[1] = 200;
  w->help_rect[2] = 100;
  w->help_rect[3] = 50;
  const int32_t r = hit(425, 230, nullptr);
  EXPECT_EQ(r & 0xFFFF, mouse_help_base + 25);
  EXPECT_EQ(r >> 16, 30);
}

TEST_F(big_prompt_test, nothing_while_the_screen_is_being_painted) {
  w->paint_done = 0;
  w->pws_flags11 |= pws11_painted;
  int32_t part = 7;
  EXPECT_EQ(hit(150, 20, &part), 0);
  EXPECT_EQ(part, 0);
}

TEST_F(big_prompt_test, protected_prompt_gives_way_to_one_below) {
  // OVER (5) lies on LOCKED (4): the higher number is searched first and taken.
  int32_t r = hit(350, 20, nullptr);
  EXPECT_EQ(r & 0xFFFF, OVER);
  // With OVER hidden the protected one is the only hit and is answered, noted as hot.
  rec(OVER)->shown = 1;
  r = hit(350, 20, nullptr);
  EXPECT_EQ(r & 0xFFFF, LOCKED);
  EXPECT_EQ(w->hot_prompt, LOCKED);
}

// The pointer over the window: the I-beam over a field's text, asked of the host only when it
// is not shown already; the arrow elsewhere, each time.
TEST_F(big_prompt_test, pointer_is_the_i_beam_over_text_and_the_arrow_elsewhere) {
  w->hwnd = reinterpret_cast<void *>(0x5150);
  button_rec button{};  // in slot 0, away from the points below
  button.cell.x = 600;
  button.cell.y = 380;
  button.cell.width = button.cell.height = 10;
  struct Case {
    int16_t x, y;
    int32_t shape;  // asked of the host; 0 = nothing asked
    const char *what;
    std::function<void()> arrange, undo;
  };
  const auto none = [] {};
  const Case cases[] = {
      {150, 20, ui_cursor_ibeam, "a field's text", none, none},
      {160, 20, 0, "moved over the text again: not asked again", none, none},
      {150, 45, 0, "onto another field's text: still the I-beam", none, none},
      {20, 20, ui_cursor_arrow, "the caption", none, none},
      {150, 20, ui_cursor_ibeam, "back on the text after the arrow", none, none},
      {100, 10, ui_cursor_arrow, "the mask's edge", none, none},
      {700, 400, ui_cursor_arrow, "nothing", none, none},
      {700, 400, ui_cursor_arrow, "the arrow is asked each time", none, none},
      {150, 45, ui_cursor_arrow, "a bitmap prompt's text", [&] { rec(NOTE)->flags |= pr_bitmap; },
       [&] { rec(NOTE)->flags &= ~pr_bitmap; }},
      {150, 45, ui_cursor_arrow, "a screen with buttons", [&] { w->buttons[0] = &button; },
       [&] { w->buttons[0] = nullptr; }},
      {150, 45, ui_cursor_arrow, "coupled members being painted",
       [&] { w->pws_flags10 |= pws10_row_members; }, [&] { w->pws_flags10 &= ~pws10_row_members; }},
      {150, 45, 0, "the pointer kept (pws_flags6)", [&] { w->pws_flags6 |= pws6_pointer_kept; },
       [&] { w->pws_flags6 &= ~pws6_pointer_kept; }},
      {150, 45, 0, "the pointer kept (pws_flags10)", [&] { w->pws_flags10 |= pws10_pointer_kept; },
       [&] { w->pws_flags10 &= ~pws10_pointer_kept; }},
      {425, 230, ui_cursor_arrow, "the help window",
       [&] {
         w->help_rect[0] = 400;
         w->help_rect[1] = 200;
         w->help_rect[2] = 100;
         w->help_rect[3] = 50;
       },
       [&] { w->help_rect[2] = 0; }},
  };
  host_requests_clear();
  for (const auto &c : cases) {
    c.arrange();
    const int32_t before = host_request_count();
    hit(c.x, c.y, nullptr);
    c.undo();
    if (!c.shape) {
      EXPECT_EQ(host_request_count(), before) << c.what;
      continue;
    }
    ASSERT_EQ(host_request_count(), before + 1) << c.what;
    host_request r{};
    ASSERT_EQ(host_request_at(before, &r), 0);
    EXPECT_EQ(r.service, host_svc_send) << c.what;
    EXPECT_EQ(r.window, w->hwnd) << c.what;
    EXPECT_EQ(r.message, host_msg_command) << c.what;
    EXPECT_EQ(r.id, host_cmd_cursor) << c.what;
    EXPECT_EQ(r.value, c.shape) << c.what;
  }
  w->hwnd = nullptr;
}

TEST_F(big_prompt_test, shrink_repaints_what_the_enlarged_prompt_covered) {
  fld_put_copy(w->screen_rec, big_field::mask_text, NAME, "~~~~~~");
  fld_put_copy(w->screen_rec, big_field::mask_height, NAME, "60");
  w->cur_prompt = NAME;
  w->cur_line = 1;
  big_enlarge(w, NAME, 0x44B);
  ASSERT_EQ(w->big_prompt, NAME);
  // The operations repaint only with a drawing context; the hooks stand in for the painter.
  int dc = 0;
  w->hdc_draw = &dc;
  EXPECT_EQ(rec(NAME)->mask.height, 60) << "covers NOTE below it";
  int32_t r = hit(150, 45, nullptr);
  EXPECT_EQ(r & 0xFFFF, NAME) << "the enlarged prompt lies over NOTE";

  shrink_big_prompt();
  EXPECT_EQ(w->big_prompt, 0);
  EXPECT_EQ(rec(NAME)->mask.height, 20);
  EXPECT_EQ(w->cur_prompt, NAME);
  std::vector<uint16_t> painted;
  for (const auto &p : repaints) painted.push_back(p.prompt);
  EXPECT_EQ(painted, (std::vector<uint16_t>{NAME, NOTE}));
  ASSERT_EQ(repaints.size(), 2u);
  EXPECT_NE(repaints[0].mode & 0x8, 0) << "the current prompt is painted as current";
  EXPECT_EQ(repaints[1].mode & 0x8, 0);
  r = hit(150, 45, nullptr);
  EXPECT_EQ(r & 0xFFFF, NOTE);
  // Once shrunk, a second call does nothing.
  repaints.clear();
  shrink_big_prompt();
  EXPECT_TRUE(repaints.empty());
  w->hdc_draw = nullptr;
}

TEST_F(big_prompt_test, paint_under_msg_repaints_only_what_it_covered) {
  w->cur_prompt = NOTE;
  w->cur_line = 1;
  w->display_ctl.row = 7;
  // A rectangle on nothing.
  paint_under_msg(250, 280, 400, 450);
  EXPECT_TRUE(repaints.empty());
  EXPECT_EQ(w->cur_prompt, NOTE);
  EXPECT_EQ(w->display_ctl.row, 7);
  // A rectangle over FAR only. Painting goes through display_prompt itself, not the hooks,
  // so the saved position is what tells.
  paint_under_msg(290, 330, 490, 560);
  EXPECT_EQ(w->cur_prompt, NOTE);
  EXPECT_EQ(w->cur_line, 1);
  EXPECT_EQ(w->display_ctl.row, 7);
}

TEST_F(big_prompt_test, patch_text_alone_leaves_no_patch_state) {
  display_patch_text(NAME);
  EXPECT_EQ(w->patch_width, 0);
  EXPECT_EQ(w->patch_text, nullptr);
  display_patch_text(999);  // no such prompt: nothing
}

}  // namespace
