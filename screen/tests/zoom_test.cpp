// Zoom and window resize: the font zoom fitted to the horizontal scale (none at 100, the largest
// zoom still narrower than the target at 50%, a stop past 1,000), and resize_repaint dropped
// during a whole-screen paint, keeping an unzoomed screen at 100 and repainting the screen.
#include <vector>

#include "input/markup.h"
#include "paint_env.h"
#include "screen/paint/zoom.h"

namespace {

const char zoom_screen[] = R"(screen Zoom
number 9420
prompt NAME
  text "Name"
  patch 10 10 80 20
  mask 100 10 120 20
prompt CITY
  text "City"
  patch 10 40 80 20
  mask 100 40 120 20
)";

std::vector<uint16_t> painted;
// Stands in for painting a prompt: it notes the current prompt, takes no account of its argument
// and draws nothing, so an empty list means that no prompt was painted.
int32_t record_paint(uint16_t) {
  painted.push_back(pws_preamble()->cur_prompt);
  return 1;
}

class zoom : public paint_env {
 protected:
  void SetUp() override {
    paint_env::SetUp();
    load(zoom_screen);
    painted.clear();
  }
  // Measures the reference text as it would come out at another zoom. The measurement depends on
  // the zoom in the work space, so that is swapped for the call and put back, leaving the fitted
  // zoom undisturbed.
  int32_t width_at(int16_t pct) {
    const int16_t keep = w->font_zoom_pct;
    w->font_zoom_pct = pct;
    const int32_t m = measure_text(1, zoom_ref_text, zoom_ref_font, 0, zoom_ref_size, 0);
    w->font_zoom_pct = keep;
    return m;
  }
};

TEST_F(zoom, AtFullScaleTheZoomStaysAtHundred) {
  w->x_scale_pct = w->y_scale_pct = 100;
  // Both start away from their expected values, so 100 and 0 can only come from font_adjust().
  w->font_zoom_pct = 70;
  w->char_extra = 3;
  EXPECT_EQ(font_adjust(), 0xFFFE);
  EXPECT_EQ(w->font_zoom_pct, 100);
  EXPECT_EQ(w->char_extra, 0);
  EXPECT_GT(w->zoom_ref_width, 0) << "the reference is measured once";
}

TEST_F(zoom, AtHalfScaleTheZoomIsTheLargestStillNarrowerThanHalf) {
  w->x_scale_pct = w->y_scale_pct = 50;
  font_adjust();
  // The division drops the fraction: a reference 333 wide gives 16650 / 100 = 166.
  const int32_t target = 50 * w->zoom_ref_width / 100;
  const int16_t z = w->font_zoom_pct;
  ASSERT_GT(z, 0);
  EXPECT_LT(z, 100);
  // The two checks pin the zoom from both sides: it is still below the target, and one percent
  // more reaches it.
  EXPECT_LT(width_at(z), target);
  EXPECT_GE(width_at(static_cast<int16_t>(z + 1)), target);
}

TEST_F(zoom, AReferenceMeasuredOnceStaysAcrossScales) {
  w->x_scale_pct = w->y_scale_pct = 150;
  font_adjust();
  // Every target is a share of this width, so a reference that moved with the scale would change
  // the result of each later fit.
  const int32_t ref = w->zoom_ref_width;
  EXPECT_GT(w->font_zoom_pct, 100);
  w->x_scale_pct = w->y_scale_pct = 75;
  font_adjust();
  EXPECT_EQ(w->zoom_ref_width, ref);
  EXPECT_LT(w->font_zoom_pct, 100);
}

TEST_F(zoom, AFitThatNeverReachesTheTargetStopsPastAThousand) {
  w->x_scale_pct = w->y_scale_pct = 3000;  // thirty times as wide: beyond any zoom allowed
  font_adjust();
  // The search may overshoot the limit a little before it stops, so up to 10 past it is accepted;
  // for whole numbers the lower bound means at least the limit.
  EXPECT_GT(w->font_zoom_pct, zoom_max_pct - 1);
  EXPECT_LE(w->font_zoom_pct, zoom_max_pct + 10);
}

TEST_F(zoom, AResizeDuringAWholeScreenPaintIsDropped) {
  w->rebuild_request = 1;
  w->pws_flags8 |= pws8_painting;
  w->pws_flags9 |= pws9_resize;
  pmt_paint_hooks h{};
  // The hooks in force are read first and only display_prompt is replaced, so the others keep
  // working.
  pmt_paint_hooks_now(&h);
  h.display_prompt = record_paint;
  pmt_set_paint_hooks(&h);
  EXPECT_EQ(resize_repaint(0), 0xFFFE);
  EXPECT_EQ(w->rebuild_request, 1) << "nothing was rebuilt";
  EXPECT_TRUE(painted.empty());
  EXPECT_EQ(w->pws_flags9 & pws9_resize, 0u) << "the resize flags are cleared all the same";
  // Leaving early must not keep the lock on the device context.
  EXPECT_EQ(w->dc_lock.load(), 0u);
  w->pws_flags8 &= ~pws8_painting;
}

TEST_F(zoom, AResizeWhilePaintingHasNotEndedGivesUp) {
  w->rebuild_request = 1;
  // A value of -1 marks a paint still under way; the request must then stay pending. It is set
  // back to 1 before the teardown.
  w->paint_done = -1;
  resize_repaint(0);
  EXPECT_EQ(w->rebuild_request, 1);
  w->paint_done = 1;
}

TEST_F(zoom, AnUnzoomedScreenKeepsFullScaleAfterAResize) {
  w->pws_flags7 |= pws7_unzoomed;
  // At 60 the font fit would end below 100, so the 100s below show that the unzoomed flag won over
  // the scales.
  w->x_scale_pct = w->y_scale_pct = 60;
  w->rebuild_request = 1;
  resize_repaint(0);
  EXPECT_EQ(w->x_scale_pct, 100);
  EXPECT_EQ(w->y_scale_pct, 100);
  EXPECT_EQ(w->font_zoom_pct, 100);
  // The request is used up this time, and both resize marks must be released on the way out.
  EXPECT_EQ(w->rebuild_request, 0);
  EXPECT_EQ(w->resizing, 0);
  EXPECT_EQ(globals_block()->resize_busy.load(), 0);
  EXPECT_EQ(w->dc_lock.load(), 0u);
}

TEST_F(zoom, AResizeRepaintsTheScreenAndMakesANewBackgroundCopy) {
  w->hwnd = nullptr;
  w->rebuild_request = 1;
  // Taken before the resize, since this test looks for a change in the pixels and installs no
  // paint hook.
  const std::string blank = snapshot();
  resize_repaint(0);
  // Has to stop the test when there is no copy, because the next line reads its width.
  ASSERT_NE(w->hdc_back, nullptr);
  EXPECT_EQ(gfx_dc_width(static_cast<gfx_dc *>(w->hdc_back)), gfx_dc_width(window));
  EXPECT_FALSE(snapshot() == blank) << "the screen was painted";
  EXPECT_EQ(w->pws_flags10 & pws10_painted, pws10_painted);
}

}  // namespace
