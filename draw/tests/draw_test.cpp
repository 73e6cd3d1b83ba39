// Drawing primitives and the device-context lock: pattern-rectangle lines, 3-D lines, the
// translucent band and rectangle on image surfaces, the background copy kept equal to the
// window, and the lock's re-entry and holder-only release across threads.
#include <atomic>
#include <thread>
#include <vector>

#include "draw/colours.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "platform/win/thread.h"
#include "rt/memory_module.h"
#include "testsupport/pixels.h"
#include "testsupport/screen_env.h"

namespace {

using gfx_test::count_color;
using gfx_test::red;
using gfx_test::white;

// A work space that paints straight into a 100 x 60 window with its background copy.
class draw_env : public window_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_window(100, 60));
  }
  void TearDown() override {
    close_window();
    globals_block()->run_state.store(gb_running);
    pws_env::TearDown();
  }

  // The pixels of the rectangle that are exactly c.
  int in(gfx_dc *dc, gfx_rect r, gfx_color c) { return count_color(dc, r, c); }
  int whole(gfx_dc *dc, gfx_color c) { return in(dc, {0, 0, 100, 60}, c); }
};

TEST_F(draw_env, LinesCoverTheirStartButNotTheirEnd) {
  struct Case {
    int16_t width, x1, y1, x2, y2;
    gfx_rect filled;  // exactly these pixels
  };
  const Case cases[] = {
      {3, 10, 20, 10, 20, {10, 20, 13, 23}},  // a point with width: a width x width square
      {1, 50, 5, 10, 5, {10, 5, 50, 6}},      // right to left: from the smaller x, end left out
      {2, 5, 30, 5, 10, {5, 10, 7, 30}},      // vertical: thickness grows to the right
      {4, 20, 40, 60, 40, {20, 40, 60, 44}},  // horizontal: thickness grows downwards
      {0, 30, 30, 30, 30, {0, 0, 0, 0}},      // no width, no length: nothing
  };
  for (const Case &c : cases) {
    gfx_pat_blt(window_, 0, 0, 100, 60, gfx_rop_whiteness);
    want_brush(static_cast<int32_t>(red));
    draw_line(c.width, c.x1, c.y1, c.x2, c.y2);
    const int area = (c.filled.right - c.filled.left) * (c.filled.bottom - c.filled.top);
    EXPECT_EQ(in(window_, c.filled, red), area) << c.x1 << "," << c.y1 << " w " << c.width;
    EXPECT_EQ(whole(window_, red), area) << "nothing outside, " << c.x1 << "," << c.y1;
  }
}

TEST_F(draw_env, ThreeDLinesAreLightThenDarkWhenRaised) {
  const gfx_color light = 0x00EEEEEE, dark = 0x00333333;
  w_->display_patch_set[cs_light] = light;
  w_->display_patch_set[cs_dark] = dark;
  struct Case {
    bool vertical;
    uint32_t flags;
    gfx_color first, second;
  };
  const Case cases[] = {{true, line3d_raised, light, dark},
                        {true, 0, dark, light},
                        {false, line3d_raised, light, dark},
                        {false, 0, dark, light}};
  for (const Case &c : cases) {
    gfx_pat_blt(window_, 0, 0, 100, 60, gfx_rop_whiteness);
    if (c.vertical) {
      v_3d_line(c.flags, 10, 5, 10, 25);
      EXPECT_EQ(gfx_test::column_of(window_, 10, 4, 26, c.first), ".####################.");
      EXPECT_EQ(gfx_test::column_of(window_, 11, 4, 26, c.second), ".####################.");
    } else {
      h_3d_line(c.flags, 5, 10, 25, 10);
      EXPECT_EQ(gfx_test::row_of(window_, 10, 4, 26, c.first), ".####################.");
      EXPECT_EQ(gfx_test::row_of(window_, 11, 4, 26, c.second), ".####################.");
    }
  }
}

TEST_F(draw_env, TranslucentLineBandLiesBelowAndRightOfTheLine) {
  // A 4-wide horizontal line at y 10 is the band of rows 10..13 (centred on y 12).
  draw_line_transparent(4, 0, 10, 100, 10, 255, red);
  EXPECT_EQ(gfx_test::column_of(window_, 50, 7, 17, red), "...####...");
  EXPECT_EQ(in(window_, {0, 10, 100, 14}, red), 400);
  // A vertical one moves right by the same half width.
  draw_line_transparent(4, 70, 20, 70, 50, 255, red);
  EXPECT_EQ(gfx_test::row_of(window_, 30, 67, 77, red), "...####...");
}

TEST_F(draw_env, TranslucentShapesBlendTheirAlpha) {
  draw_rect_transparent(10, 10, 20, 10, 128, red);
  const gfx_color mid = gfx_get_pixel(window_, 15, 15);
  EXPECT_EQ(gfx_red(mid), 255u);
  EXPECT_NEAR(gfx_green(mid), 127, 2) << "half of white's green stays";
  EXPECT_EQ(in(window_, {10, 10, 30, 20}, mid), 200);
  EXPECT_EQ(gfx_get_pixel(window_, 30, 15), white) << "right edge left out";

  draw_rect_transparent(40, 10, 20, 10, 0, red);
  EXPECT_EQ(in(window_, {40, 10, 60, 20}, white), 200) << "alpha 0 leaves the page";
  draw_rect_transparent(40, 30, 5, 5, 400, red);
  EXPECT_EQ(in(window_, {40, 30, 45, 35}, red), 25) << "an alpha above 255 is opaque";
}

TEST_F(draw_env, BackgroundCopyGetsTheWindowsPixels) {
  want_brush(static_cast<int32_t>(red));
  draw_line(3, 5, 5, 40, 5);
  w_->display_patch_set[cs_light] = 0x00AAAAAA;
  w_->display_patch_set[cs_dark] = 0x00555555;
  v_3d_line(line3d_raised, 60, 5, 60, 50);
  draw_line_transparent(2, 0, 30, 90, 50, 200, 0x00FF8800);
  draw_rect_transparent(70, 40, 20, 15, 90, 0x000088FF);
  int differing = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x)
      differing += gfx_get_pixel(window_, x, y) != gfx_get_pixel(back_, x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(whole(back_, red), 0);

  // Drawing into another context leaves both alone.
  gfx_dc *other = gfx_dc_create_image(100, 60, gfx_image_rgb24, nullptr);
  w_->hdc_draw = other;
  want_brush(static_cast<int32_t>(red));
  draw_line(5, 80, 0, 80, 20);
  EXPECT_EQ(in(other, {80, 0, 85, 20}, red), 100);
  EXPECT_EQ(in(back_, {80, 0, 85, 20}, red), 0);
  EXPECT_EQ(in(window_, {80, 0, 85, 20}, red), 0);
  w_->hdc_draw = window_;
  gfx_dc_destroy(other);
}

// The host's re-acquiring of the window context, as a test stands in for it.
gfx_dc *fresh_window = nullptr;
int32_t give_fresh_window(PWS *w) {
  w->hdc_window = w->hdc_draw = fresh_window;
  return 1;
}

TEST_F(draw_env, FailedWindowCallIsRepeatedOnceAfterTheHostRefreshes) {
  fresh_window = gfx_dc_create_image(100, 60, gfx_image_rgb24, nullptr);
  host_backend backend{};
  backend.refresh_dc = give_fresh_window;
  host_set_backend(&backend);
  std::vector<gfx_dc *> calls;
  const int r = dc_paint(w_, [&](gfx_dc *dc) {
    calls.push_back(dc);
    return calls.size() == 1 ? gfx_err_invalid : gfx_ok;
  });
  EXPECT_EQ(r, gfx_ok);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], window_);
  EXPECT_EQ(calls[1], fresh_window) << "repeated on the context the host gave";
  EXPECT_EQ(calls[2], back_) << "and mirrored into the background copy";

  // A context that is not the window's is not repeated.
  calls.clear();
  gfx_dc *other = gfx_dc_create_image(10, 10, gfx_image_rgb24, nullptr);
  w_->hdc_draw = other;
  dc_paint(w_, [&](gfx_dc *dc) {
    calls.push_back(dc);
    return gfx_err_invalid;
  });
  EXPECT_EQ(calls.size(), 1u);
  host_set_backend(nullptr);
  w_->hdc_window = w_->hdc_draw = window_;
  gfx_dc_destroy(other);
  gfx_dc_destroy(fresh_window);
}

TEST_F(draw_env, ZapBitmapFreesOnlyAnOwnedTile) {
  memory_module *owned = sb_alloc_module(64);
  owned->flags |= tile_owned;
  w_->hot_bitmap_tile = owned;
  w_->hot_bitmap_prompt = 7;
  zap_bitmap();
  EXPECT_EQ(w_->hot_bitmap_tile, nullptr);
  EXPECT_EQ(w_->hot_bitmap_prompt, 0);
  EXPECT_EQ(sb_free_module(owned), 0) << "freed by zap_bitmap";

  memory_module *lent = sb_alloc_module(64);
  w_->hot_bitmap_tile = lent;
  zap_bitmap();
  EXPECT_EQ(w_->hot_bitmap_tile, nullptr);
  EXPECT_EQ(sb_free_module(lent), 1) << "a tile that is not the work space's own is kept";
}

// The device-context lock

TEST_F(draw_env, LockIsReEnteredAndFreedByItsLastRelease) {
  ASSERT_EQ(dc_lock_take(w_), 1);
  ASSERT_EQ(dc_lock_take(w_), 1);
  EXPECT_EQ(w_->dc_owner.load(), win_thread_id());
  // A primitive run while the thread holds the lock leaves it held.
  want_brush(static_cast<int32_t>(red));
  draw_line(1, 0, 0, 10, 0);
  EXPECT_EQ(w_->dc_depth, 2u);
  dc_lock_release(w_);
  EXPECT_TRUE(dc_lock_held(w_));
  dc_lock_release(w_);
  EXPECT_FALSE(dc_lock_held(w_));
  EXPECT_EQ(w_->dc_lock.load(), 0u);
  dc_lock_release(w_);  // one release too many changes nothing
  EXPECT_EQ(w_->dc_lock.load(), 0u);
}

TEST_F(draw_env, OnlyTheHolderReleasesTheLock) {
  ASSERT_EQ(dc_lock_take(w_), 1);
  on_thread([&] {
    dc_lock_release(w_);
    EXPECT_EQ(dc_lock_let_go(w_), 0u);
  });
  EXPECT_TRUE(dc_lock_held(w_)) << "another thread's release let it go";

  // A second thread waits until the holder lets go, then holds it itself.
  std::atomic<int> stage{0};
  std::thread other([&] {
    stage = 1;
    EXPECT_EQ(dc_lock_take(w_), 1);
    stage = 2;
    EXPECT_TRUE(dc_lock_held(w_));
    dc_lock_release(w_);
  });
  while (stage.load() == 0) win_sleep(1);
  win_sleep(30);
  EXPECT_EQ(stage.load(), 1) << "took a lock that is held";
  dc_lock_release(w_);
  other.join();
  EXPECT_EQ(stage.load(), 2);
  EXPECT_EQ(w_->dc_lock.load(), 0u);
}

TEST_F(draw_env, ShuttingDownSkipsTheWaitButNotTheHoldersLock) {
  ASSERT_EQ(dc_lock_take(w_), 1);
  globals_block()->run_state.store(gb_shutting_down);
  on_thread([&] {
    PutPWS(w_);  // this thread paints the same work space
    EXPECT_EQ(dc_lock_take(w_), 0) << "goes on without the lock";
    want_brush(static_cast<int32_t>(red));
    draw_line(2, 0, 50, 10, 50);  // paints without waiting
    dc_lock_release(w_);
  });
  EXPECT_TRUE(dc_lock_held(w_)) << "the skipping call cleared the holder's lock";
  globals_block()->run_state.store(gb_running);
  dc_lock_release(w_);
  EXPECT_EQ(in(window_, {0, 50, 10, 52}, red), 20);
}

TEST_F(draw_env, LettingGoForTheHostKeepsTheDepth) {
  dc_lock_take(w_);
  dc_lock_take(w_);
  const uint32_t depth = dc_lock_let_go(w_);
  EXPECT_EQ(depth, 2u);
  EXPECT_EQ(w_->dc_lock.load(), 0u);
  on_thread([&] {  // the host paints meanwhile
    EXPECT_EQ(dc_lock_take(w_), 1);
    dc_lock_release(w_);
  });
  EXPECT_EQ(dc_lock_take_back(w_, depth), 1);
  dc_lock_release(w_);
  EXPECT_TRUE(dc_lock_held(w_));
  dc_lock_release(w_);
  EXPECT_FALSE(dc_lock_held(w_));
}

// A scope that takes a level for an operation gives the caller back exactly the hold it had,
// whatever the operation did with the lock meanwhile.
TEST_F(draw_env, AKeptScopePutsBackTheCallersHold) {
  enum inner { balanced, let_go, left_taken, released_all };
  struct Case {
    uint32_t before;  // the caller's levels
    inner op;
  };
  const Case cases[] = {{0, balanced}, {1, balanced},   {2, balanced},   {0, let_go},
                        {2, let_go},   {0, left_taken}, {1, left_taken}, {2, released_all}};
  for (const Case &c : cases) {
    for (uint32_t i = 0; i < c.before; ++i) ASSERT_EQ(dc_lock_take(w_), 1);
    {
      dc_keep keep(w_);
      EXPECT_EQ(dc_lock_depth(w_), c.before + 1);
      switch (c.op) {
        case balanced: {
          dc_guard inner(w_);
          break;
        }
        case let_go:
          keep.let_go();
          on_thread([&] {  // another thread paints meanwhile
            EXPECT_EQ(dc_lock_take(w_), 1);
            dc_lock_release(w_);
          });
          break;
        case left_taken:
          dc_lock_take(w_);
          break;
        case released_all:
          while (dc_lock_held(w_)) dc_lock_release(w_);
          break;
      }
    }
    EXPECT_EQ(dc_lock_depth(w_), c.before) << c.before << " " << c.op;
    for (uint32_t i = 0; i < c.before; ++i) dc_lock_release(w_);
    EXPECT_EQ(w_->dc_lock.load(), 0u) << c.before << " " << c.op;
  }
}

// Restoring a depth changes only the calling thread's own hold.
TEST_F(draw_env, RestoringNeverTouchesAnotherThreadsHold) {
  ASSERT_EQ(dc_lock_take(w_), 1);
  on_thread([&] {
    EXPECT_EQ(dc_lock_depth(w_), 0u);
    EXPECT_EQ(dc_lock_restore(w_, 0), 1) << "nothing held here, nothing to give up";
    EXPECT_EQ(dc_lock_try(w_), dc_try_busy);
  });
  EXPECT_EQ(dc_lock_depth(w_), 1u) << "the holder's lock survived";
  EXPECT_EQ(dc_lock_try(w_), dc_try_mine);
  EXPECT_EQ(dc_lock_depth(w_), 1u) << "a try by the holder adds no level";
  EXPECT_EQ(dc_lock_restore(w_, 3), 1);
  EXPECT_EQ(dc_lock_depth(w_), 3u);
  EXPECT_EQ(dc_lock_restore(w_, 0), 1);
  EXPECT_EQ(w_->dc_lock.load(), 0u);
  EXPECT_EQ(dc_lock_try(w_), dc_try_taken);
  EXPECT_EQ(dc_lock_depth(w_), 1u);
  dc_lock_release(w_);
  EXPECT_EQ(w_->dc_lock.load(), 0u);
}

}  // namespace
