// Buttons made at run time: their slots and limits, geometry, redraws by handle, the ids that
// name no button, the saved background put back when a button goes, the screen's own scroll
// bars, and the release of a work space's buttons and prompt records.
#include <string>

#include "bitmap_env.h"
#include "rt/error.h"
#include "screen/paint/buttons.h"

namespace {

// Each test sends requests to button(), keeps the id it answers, and then reads the result back
// through get_button_xyz, the work space's fields and the message log. Ids run from
// button_id_base, one for each slot, and a request with a non-zero handle redraws an existing
// button instead of making one. The fixture's requests are all 30 by 12, so the expected widths
// and edges follow from those two numbers. Buttons are killed in TearDown before the base class
// destroys the window they were painted in.
class buttons : public bitmap_env {
 protected:
  void TearDown() override {
    for (uint16_t id = button_id_base; id < button_id_end; ++id) kill_button(id);
    bitmap_env::TearDown();
  }
  static button_request make(uint16_t x, uint16_t y, uint16_t code, uint32_t flags = btn_pixels) {
    // Zero-filling matters: a zero handle asks for a new button, and the zero style comes out as
    // style 1 in the button's record. With the default btn_pixels the position and size are taken
    // as they are, whatever the scale.
    button_request rq{};
    rq.x = x;
    rq.y = y;
    rq.width = 30;
    rq.height = 12;
    rq.code = code;
    rq.flags = flags;
    return rq;
  }
};

TEST_F(buttons, TheFortyFirstButtonIsRefused) {
  // Fills every slot, ids 1000 to 1039. The ids are handed out in slot order, so i gives both the
  // slot and the offset from the base.
  for (int i = 0; i < button_slots; ++i) {
    button_request rq = make(static_cast<uint16_t>(i), 0, static_cast<uint16_t>(i + 1));
    EXPECT_EQ(button(&rq), button_id_base + i) << i;
  }
  button_request rq = make(0, 100, 99);
  EXPECT_EQ(button(&rq), 0);
  EXPECT_GE(logged("Out of BUTTON handles"), 0);
  // Forty accepted buttons of width 30 make 1200. The refused one must add nothing, or the total
  // would be 1230.
  EXPECT_EQ(w->button_width_total, 40 * 30);
  // A freed slot is taken again first.
  kill_button(1005);
  EXPECT_EQ(get_button_xyz(1005), nullptr);
  EXPECT_EQ(button(&rq), 1005);
}

TEST_F(buttons, GeometryEdgesAndScaling) {
  w->x_scale_pct = w->y_scale_pct = 150;
  struct Case {
    uint32_t flags;
    uint16_t x, y, width;
  };
  // At 150 percent a request without btn_pixels grows: x 100 becomes 150, y 20 becomes 30 and
  // width 30 becomes 45. With btn_pixels the same numbers stay 100, 20 and 30.
  const Case cases[] = {{0, 150, 30, 45}, {btn_pixels, 100, 20, 30}};
  for (const Case &c : cases) {
    button_request rq = make(100, 20, 7, c.flags);
    const uint16_t id = button(&rq);
    ASSERT_NE(id, 0);
    button_rec *b = get_button_xyz(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cell.x, c.x) << c.flags;
    EXPECT_EQ(b->cell.y, c.y) << c.flags;
    EXPECT_EQ(b->cell.width, c.width) << c.flags;
    EXPECT_EQ(b->cell.edge_top, 4);
    EXPECT_EQ(b->cell.edge_left, 4);
    EXPECT_EQ(b->row, 1);
    EXPECT_EQ(b->style, 1);
    // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32
    // is undefined. The comparison is done unsigned so that the sign of colour1 plays no part.
    EXPECT_EQ(static_cast<uint64_t>(b->cell.colour1),
              uint64_t(btn_style_high) << 32 | btn_style_low);
    EXPECT_EQ(b->cell.font_size, globals_block()->default_font_size);
    // The last button painted is kept out of the mouse's clip area.
    EXPECT_EQ(w->exclude_rect[0], c.x);
    // Element 2 is the right edge, not a width: 150 + 45 = 195 in the first case and 100 + 30 =
    // 130 in the second. The first button still exists in the second round, so the rectangle must
    // have moved on to the newer one.
    EXPECT_EQ(w->exclude_rect[2], c.x + c.width);
  }
}

TEST_F(buttons, RedrawsAnswerTheCodeAndBadHandlesAreRefused) {
  button_request rq = make(10, 10, 4711);
  const char *captions[3] = {"One", nullptr, nullptr};
  std::copy(captions, captions + 3, rq.captions);
  const uint16_t id = button(&rq);
  ASSERT_EQ(id, 1000);
  // Only the handle and the new style are filled in. The answer is then the code stored when the
  // button was made, 4711, and not its id.
  button_request again{};
  again.handle = id;
  again.style = 3;
  EXPECT_EQ(button(&again), 4711);
  EXPECT_EQ(get_button_xyz(id)->style, 3);
  // Three ways to miss: 1001 lies in the slot range but was never made, 1040 is the first id past
  // the forty slots, and 2000 is far beyond. The log is cleared each round so that an earlier
  // message cannot satisfy a later check.
  for (uint16_t bad : {uint16_t(1001), uint16_t(1040), uint16_t(2000)}) {
    msg_log_clear();
    again.handle = bad;
    EXPECT_EQ(button(&again), 0) << bad;
    EXPECT_GE(logged("Invalid handle sent to BUTTON"), 0) << bad;
  }
  display_button(id, 2);
  EXPECT_EQ(get_button_xyz(id)->style, 2);
  EXPECT_EQ(w->button_pressed, 0);
  display_button(1040, 2);  // names no button: nothing
}

TEST_F(buttons, IdsPastTheSlotsNameNoButton) {
  button_request rq = make(10, 10, 1);
  ASSERT_EQ(button(&rq), 1000);
  button_rec *first = get_button_xyz(1000);
  EXPECT_EQ(get_button_xyz(999), first);  // below 1000: slot 0
  for (uint16_t id : {uint16_t(1040), uint16_t(1041), uint16_t(1552), uint16_t(65535)})
    EXPECT_EQ(get_button_xyz(id), nullptr) << id;
  struct Case {
    uint16_t id;
    bool message;
  };
  // A lookup of 999 answers slot 0, so kill_button has to refuse that id itself or it would remove
  // the first button. Id 1001 is in range but empty, which passes without a message; the TearDown
  // loop over all slots relies on that.
  const Case cases[] = {{999, true}, {1040, true}, {65535, true}, {1001, false}};
  for (const Case &c : cases) {
    msg_log_clear();
    kill_button(c.id);
    EXPECT_EQ(logged("Invalid handle sent to KILL_BUTTON") >= 0, c.message) << c.id;
    EXPECT_EQ(get_button_xyz(1000), first) << c.id;  // nothing changed
  }
  kill_button(1000);
  EXPECT_EQ(get_button_xyz(1000), nullptr);
  EXPECT_EQ(w->exclude_rect[2], 0);
}

TEST_F(buttons, SavedBackgroundIsPutBackWhenTheButtonGoes) {
  gfx_pat_blt(window, 0, 0, page_w, page_h, gfx_rop_whiteness);
  // The marked pixel must be drawn before the button is made, since that is when btn_save_back
  // takes its copy. It lies inside the button, which covers x 40 to 69 and y 40 to 51.
  gfx_set_pixel(window, 45, 45, 0x123456);
  button_request rq = make(40, 40, 1, btn_pixels | btn_save_back);
  const uint16_t id = button(&rq);
  ASSERT_NE(id, 0);
  ASSERT_NE(get_button_xyz(id)->tile, nullptr);
  // Blackens exactly the button's area, so a white or marked pixel found there afterwards can only
  // come from the saved copy.
  gfx_pat_blt(window, 40, 40, 30, 12, gfx_rop_blackness);  // the button as painted
  kill_button(id);
  EXPECT_EQ(at(window, 45, 45), 0x123456u);
  EXPECT_EQ(at(window, 60, 48), 0xFFFFFFu);
}

TEST_F(buttons, ScreenScrollBarsInTheLastTwoPrompts) {
  // With four prompts the vertical bar takes the last, 4, and the horizontal bar the one before
  // it, 3.
  for (uint16_t n = 1; n <= 4; ++n) add_prompt(n, 0, 0, 10, 10);
  w->cur_page = 2;
  // As the checks show, the second argument picks the direction (0 vertical, 1 horizontal), then
  // come x, y, length and thickness. The arrow edge equals the thickness, so the mask starts at 10
  // + 16 = 26, and its height of 20 is the thickness plus 4. The horizontal bar follows the same
  // pattern: 10 + 12 = 22 and 12 + 4 = 16.
  EXPECT_EQ(make_scrollbar(1, 0, 300, 10, 150, 16), 4);
  prompt_rec *v = w->prompt_recs[4];
  EXPECT_EQ(v->flags, 0x80004000u);
  EXPECT_EQ(v->flags2, 0x2u);
  EXPECT_TRUE(pr_is_vbar(v));
  EXPECT_EQ(v->page, 2);
  EXPECT_EQ(v->patch.width, 16);
  EXPECT_EQ(v->patch.height, 150);
  EXPECT_EQ(v->patch.edge_top, 16);
  EXPECT_EQ(v->patch.edge_left, 2);
  EXPECT_EQ(v->mask.y, 26);
  EXPECT_EQ(v->mask.height, 20);
  EXPECT_EQ(v->mask.edge_top, 9);
  EXPECT_EQ(make_scrollbar(1, 1, 10, 180, 280, 12), 3);
  prompt_rec *h = w->prompt_recs[3];
  EXPECT_EQ(h->patch.width, 280);
  EXPECT_EQ(h->patch.edge_left, 12);
  EXPECT_EQ(h->patch.edge_top, 2);
  EXPECT_EQ(h->mask.x, 22);
  EXPECT_EQ(h->mask.width, 16);
  EXPECT_EQ(w->pws_flags4 & pws4_no_shrink, 0u);
  // A zero first argument answers 0 and resets the bar's record in place, so v can still be read
  // below.
  EXPECT_EQ(make_scrollbar(0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(v->flags, 0x20002u);
  EXPECT_EQ(v->flags2, 0u);
  EXPECT_EQ(v->shown, 1);
}

TEST_F(buttons, ReleaseFreesButtonsBitmapsAndPromptRecords) {
  write_file_bytes(folder.file("dot.bmp"), bmp_bytes(2, 2, [](int, int) { return 0u; }));
  ASSERT_NE(bitmap_cache_load(w, "C:\\DOT.BMP", 0, 1, 0, 0, 0, 0, 0), nullptr);
  add_prompt(1, 0, 0, 10, 10);
  add_prompt(2, 0, 0, 10, 10);
  button_request rq = make(10, 10, 1, btn_pixels | btn_save_back);
  ASSERT_NE(button(&rq), 0);
  // Measured after everything has been allocated, so a lower figure later means that blocks really
  // went back to the heap.
  const size_t live = win_heap_live(w->priv_heap);
  release_prompt_tools();
  EXPECT_EQ(get_button_xyz(1000), nullptr);
  EXPECT_EQ(w->bitmap_count, 0);
  EXPECT_EQ(w->prompt_recs[1], nullptr);
  EXPECT_EQ(w->prompt_recs[2], nullptr);
  EXPECT_LT(win_heap_live(w->priv_heap), live);
  EXPECT_EQ(w->pen_count, 0);
  // With pws4_keep_prompts the prompt records stay.
  prompt_rec *kept = add_prompt(1, 0, 0, 10, 10);
  w->pws_flags4 |= pws4_keep_prompts;
  release_prompt_tools();
  // Comparing the pointer shows that the same record stayed, not a new one in its place. The
  // fixture's TearDown frees it by walking the prompt table.
  EXPECT_EQ(w->prompt_recs[1], kept);
  w->pws_flags4 &= ~pws4_keep_prompts;
}

}  // namespace
