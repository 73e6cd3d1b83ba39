// Prompt cell painting on a headless window and its background copy: flat fills, border strips
// and faces, gradients (and their flat stand-in), raised and sunken edges, the button bevel, the
// list-box button of a list, cells without room, vanishing cells, arrow bitmap names and the
// device-context lock.
#include <cstring>
#include <string>

#include "draw/colours.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "prompt_record.h"
#include "screen/paint/prompt_cell.h"
#include "testsupport/pixels.h"
#include "testsupport/screen_env.h"

namespace {

using gfx_test::count_color;
using gfx_test::white;

constexpr gfx_color c_fill = 0x000080;    // slot 0
constexpr gfx_color c_face = 0x008000;    // slot 1
constexpr gfx_color c_top = 0x800000;     // slot 2
constexpr gfx_color c_light = 0xE0E0E0;   // slot 5
constexpr gfx_color c_dark = 0x202020;    // slot 6
constexpr gfx_color c_line = 0x00C0C0;    // slot 7
constexpr gfx_color c_dark2 = 0x404040;   // slot 8
constexpr gfx_color c_light3 = 0xC0C0C0;  // slot 10
constexpr gfx_color c_dark3 = 0x606060;   // slot 11

class PromptCell : public window_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_window(200, 120));
    uint32_t s[16] = {c_fill,  c_face, c_top,    0,       0, c_light, c_dark, c_line,
                      c_dark2, 0,      c_light3, c_dark3, 0, 0,       0,      0};
    memcpy(set_, s, sizeof set_);
    gb_ = globals_block();
    memcpy(saved_button_, gb_->button_set, sizeof saved_button_);
    memcpy(gb_->button_set, s, sizeof s);
    saved_options_ = gb_->paint_options;
  }
  void TearDown() override {
    memcpy(gb_->button_set, saved_button_, sizeof saved_button_);
    gb_->paint_options = saved_options_;
    for (auto &r : w_->prompt_recs) r = nullptr;
    close_window();
    pws_env::TearDown();
  }

  static prompt_cell cell(int x, int y, int width, int height, int edge = 0) {
    prompt_cell c = {};
    c.x = static_cast<uint16_t>(x);
    c.y = static_cast<uint16_t>(y);
    c.width = static_cast<uint16_t>(width);
    c.height = static_cast<uint16_t>(height);
    c.edge_top = c.edge_bottom = c.edge_left = c.edge_right = static_cast<uint16_t>(edge);
    return c;
  }
  static int64_t colour(uint32_t lo, uint32_t hi = 0) {
    return static_cast<int64_t>(static_cast<uint64_t>(hi) << 32 | lo);
  }
  gfx_color px(int x, int y) { return gfx_get_pixel(window_, x, y); }
  int painted() { return gfx_test::count_not(window_, {0, 0, 200, 120}, white); }
  // The window and its background copy hold the same pixels.
  bool copies_equal() {
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 200; ++x)
        if (gfx_get_pixel(window_, x, y) != gfx_get_pixel(back_, x, y)) return false;
    return true;
  }
  void clear() {
    gfx_pat_blt(window_, 0, 0, 200, 120, gfx_rop_whiteness);
    gfx_pat_blt(back_, 0, 0, 200, 120, gfx_rop_whiteness);
  }

  global_block *gb_ = nullptr;
  uint32_t set_[16] = {};
  uint32_t saved_button_[16] = {};
  uint16_t saved_options_ = 0;
};

TEST_F(PromptCell, FillsAFlatCellAndItsBackgroundCopy) {
  uint32_t flat[16];
  memcpy(flat, set_, sizeof flat);
  flat[cs_face] = c_fill;
  prompt_cell c = cell(10, 10, 50, 30);
  DisplayPrompt(0, &c, flat, "", 3, 0);
  EXPECT_EQ(count_color(window_, {10, 10, 60, 40}, c_fill), 50 * 30);
  EXPECT_EQ(painted(), 50 * 30) << "nothing outside the cell";
  EXPECT_TRUE(copies_equal());
}

TEST_F(PromptCell, PaintsBorderStripsAroundTheFace) {
  uint32_t s[16];
  memcpy(s, set_, sizeof s);
  s[cs_top] = c_face;  // face equal to the top colour: a plain face
  prompt_cell c = cell(10, 10, 50, 30, 3);
  DisplayPrompt(0, &c, s, "", 3, 0);
  EXPECT_EQ(gfx_test::row_of(window_, 25, 8, 18, c_fill), "..###.....");
  EXPECT_EQ(gfx_test::row_of(window_, 25, 8, 18, c_face), ".....#####");
  EXPECT_EQ(gfx_test::column_of(window_, 30, 8, 16, c_fill), "..###...");
  EXPECT_EQ(count_color(window_, {13, 13, 57, 37}, c_face), 44 * 24);
  EXPECT_TRUE(copies_equal());
}

TEST_F(PromptCell, GradientRunsFromTopToBottom) {
  w_->display_patch_set[cs_top] = 0x0000FF;   // red at the top
  w_->display_patch_set[cs_face] = 0xFF0000;  // blue at the bottom
  prompt_cell c = cell(10, 10, 40, 50);
  c.colour1 = colour(0, ch_gradient);
  DisplayPrompt(0, &c, set_, "", 3, 0);
  const gfx_color top = px(30, 10), bottom = px(30, 59);
  EXPECT_GE(gfx_red(top), 0xF0u);
  EXPECT_LE(gfx_blue(top), 0x10u);
  EXPECT_GE(gfx_blue(bottom), 0xF0u);
  EXPECT_LE(gfx_red(bottom), 0x10u);
  EXPECT_EQ(px(12, 10), top) << "each row one colour";
  EXPECT_EQ(px(30, 60), white);
  EXPECT_TRUE(copies_equal());
}

TEST_F(PromptCell, GradientsSwitchedOffPaintFlatWithFourLines) {
  gb_->paint_options |= pc_no_gradients;
  prompt_cell c = cell(10, 10, 40, 30, 2);
  c.colour1 = colour(0, ch_gradient);
  DisplayPrompt(0, &c, set_, "", 3, 0);
  EXPECT_EQ(px(30, 10), c_light) << "top line";
  EXPECT_EQ(px(10, 25), c_light) << "left line";
  EXPECT_EQ(px(30, 39), c_dark) << "bottom line";
  EXPECT_EQ(px(49, 25), c_dark) << "right line";
  EXPECT_EQ(px(30, 25), c_face) << "the face inside";
}

TEST_F(PromptCell, DrawsRaisedSunkenAndSingleEdges) {
  struct Case {
    uint32_t lo;
    gfx_color top, bottom, left, right;
  };
  const Case cases[] = {
      {cl_raise_sides, c_light, c_dark, c_light, c_dark},
      {cl_sunk_top | cl_sunk_bottom | cl_sunk_left | cl_sunk_right, c_dark, c_light, c_dark,
       c_light},
      {cl_line_top | cl_line_bottom | cl_line_left | cl_line_right, c_line, c_line, c_line, c_line},
      {cl_deep_bottom | cl_deep_right, c_fill, 0x000000, c_fill, 0x000000},  // top, left: border
  };
  for (const Case &k : cases) {
    clear();
    uint32_t s[16];
    memcpy(s, set_, sizeof s);
    s[cs_top] = c_face;
    prompt_cell c = cell(20, 20, 60, 40, 3);
    c.colour1 = colour(k.lo);
    DisplayPrompt(0, &c, s, "", 3, 0);
    EXPECT_EQ(px(50, 20), k.top) << std::hex << k.lo;
    EXPECT_EQ(px(50, 59), k.bottom) << std::hex << k.lo;
    EXPECT_EQ(px(20, 40), k.left) << std::hex << k.lo;
    EXPECT_EQ(px(79, 40), k.right) << std::hex << k.lo;
    EXPECT_TRUE(copies_equal()) << std::hex << k.lo;
  }
  // A 3-pixel edge has three lines; the second and third one pixel further in.
  EXPECT_EQ(gfx_test::column_of(window_, 50, 55, 61, 0x000000), "....#.");
  EXPECT_EQ(gfx_test::column_of(window_, 50, 55, 61, c_dark), "..##..");
}

TEST_F(PromptCell, ButtonsGetABevelFromTheButtonSet) {
  uint32_t other[16] = {};  // the caller's set is not used for a button
  prompt_cell c = cell(30, 30, 60, 24, 3);
  c.colour1 = colour(cl_button);
  DisplayPrompt(0, &c, other, "", 1001, 0);
  EXPECT_EQ(px(60, 30), c_dark2) << "outer ring, top";
  EXPECT_EQ(px(30, 40), c_dark2) << "outer ring, left";
  EXPECT_EQ(px(60, 53), c_dark3) << "outer ring, bottom";
  EXPECT_EQ(px(89, 40), c_dark3) << "outer ring, right";
  EXPECT_EQ(px(60, 31), c_light3) << "second ring, top";
  EXPECT_EQ(px(60, 52), c_dark3) << "second ring, bottom";
  EXPECT_TRUE(copies_equal());
}

TEST_F(PromptCell, ListsGetAButtonInTheRightBorder) {
  prompt_rec rec = {};
  rec.flags = 0x2000000;  // a list-box prompt
  rec.page_lines = 1;
  w_->prompt_recs[4] = &rec;
  uint32_t s[16];
  memcpy(s, set_, sizeof s);
  s[cs_top] = c_face;
  prompt_cell c = cell(10, 10, 120, 24, 2);
  c.edge_right = 16;
  DisplayPrompt(0, &c, s, "", 4, 1);
  // The column right of the face holds a button: its bevel, not the border fill.
  const int bx = 10 + 120 - 16;
  EXPECT_EQ(px(bx + 5, 10 + 2 - 1), c_dark2) << "the button's top edge";
  EXPECT_EQ(px(bx, 20), c_dark2) << "its left edge";
  EXPECT_EQ(px(60, 20), c_face) << "the face is left alone";
  EXPECT_EQ(rec.flags, 0x2000000u) << "the list-box flag is set again afterwards";
  // Without the flag the column is plain border.
  clear();
  rec.flags = 0;
  DisplayPrompt(0, &c, s, "", 4, 1);
  EXPECT_EQ(px(bx, 20), c_fill);
}

TEST_F(PromptCell, ACellWithoutRoomPaintsNothingAndClearsTheOverlay) {
  const prompt_cell cells[] = {cell(10, 10, 0, 20), cell(10, 10, 20, 0)};
  for (const prompt_cell &c : cells) {
    w_->overlay_colour = 0x0000FF;
    w_->overlay_alpha = 128;
    w_->pws_flags4 |= pws4_lbx_only;
    DisplayPrompt(0, &c, set_, "caption", 3, 0);
    EXPECT_EQ(painted(), 0);
    EXPECT_EQ(w_->overlay_colour, 0u);
    EXPECT_EQ(w_->pws_flags4 & pws4_lbx_only, 0u);
  }
}

TEST_F(PromptCell, OverlayBlendsOverTheFill) {
  prompt_cell c = cell(10, 10, 30, 20);
  uint32_t flat[16];
  memcpy(flat, set_, sizeof flat);
  flat[0] = flat[1] = 0xFFFFFF;
  w_->overlay_colour = 0x0000FF;
  w_->overlay_alpha = 255;
  DisplayPrompt(0, &c, flat, "", 3, 0);
  EXPECT_EQ(px(20, 20), 0x0000FFu);
  EXPECT_EQ(w_->overlay_colour, 0u) << "one call only";
}

TEST_F(PromptCell, VanishingCellsPaintNothing) {
  struct Case {
    int64_t colour;
    bool vanishes;
  };
  const Case cases[] = {
      {colour(cl_vanish | cl_vanish2), true},
      {colour(0, ch_plain), true},
      {colour(cl_vanish | cl_vanish2, ch_hot), false},  // the hot look keeps it
  };
  for (const Case &k : cases) {
    clear();
    prompt_cell c = cell(10, 10, 30, 20);
    c.colour1 = k.colour;
    DisplayPrompt(0, &c, set_, "", 3, 0);
    EXPECT_EQ(painted() == 0, k.vanishes) << std::hex << k.colour;
    EXPECT_EQ(w_->pws_flags13 & (pws13_vanish_patch | pws13_vanish_mask), 0u);
  }
}

TEST_F(PromptCell, NamesArrowBitmapsBySize) {
  struct Case {
    char dir;
    int size, across;
    const char *name;
  };
  const Case cases[] = {{'u', 13, 20, "arrw_u0"}, {'u', 14, 20, "arrw_u1"}, {'d', 17, 9, "arrw_d1"},
                        {'l', 23, 9, "arrw_l2"},  {'r', 59, 9, "arrw_r6"},  {'u', 60, 9, "arrw_u7"},
                        {'u', 4, 20, ""},         {'u', 20, 4, ""}};
  for (const Case &k : cases) {
    char out[8];
    arrow_bitmap_name(k.dir, k.size, k.across, out);
    EXPECT_STREQ(out, k.name) << k.dir << k.size;
  }
}

TEST_F(PromptCell, TakesTheDeviceContextLockOnlyForTheCall) {
  prompt_cell c = cell(10, 10, 30, 20, 2);
  DisplayPrompt(0, &c, set_, "", 3, 0);
  EXPECT_FALSE(dc_lock_held(w_));
  ASSERT_TRUE(dc_lock_take(w_));
  DisplayPrompt(0, &c, set_, "", 3, 0);
  EXPECT_TRUE(dc_lock_held(w_)) << "the caller's hold is kept";
  dc_lock_release(w_);
  EXPECT_FALSE(dc_lock_held(w_));
}

}  // namespace
