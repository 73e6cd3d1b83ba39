// The device-context lock of a work space and the drawing primitives every painting part uses:
// pattern-rectangle lines, 3-D edge lines, translucent lines and rectangles, mirrored into the
// background copy; and the release of the hot bitmap's tile.
#include "draw/draw.h"

#include <algorithm>
#include <cstdlib>

#include "draw/pens_fonts.h"
#include "global_block.h"
#include "platform/gfx/draw.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/memory_module.h"

namespace {

// Another thread holds the lock: it is not waited for while the process is not running normally.
bool stop_waiting() {
  return globals_block()->run_state.load() != gb_running;
}

// One attempt: true when the calling thread holds the lock afterwards.
bool try_take(PWS *w, uint32_t me) {
  // Only the holder writes its own id into dc_owner, so reading our id there means we hold it.
  if (w->dc_owner.load(std::memory_order_acquire) == me && (w->dc_lock.load() & 1)) {
    ++w->dc_depth;
    return true;
  }
  if (w->dc_lock.fetch_or(1, std::memory_order_acquire) & 1) return false;
  w->dc_owner.store(me, std::memory_order_release);
  w->dc_depth = 1;
  return true;
}

void free_lock(PWS *w) {
  w->dc_depth = 0;
  w->dc_owner.store(0, std::memory_order_relaxed);
  w->dc_lock.store(0, std::memory_order_release);
  // A paint batch ends with the lock: the window shows it once this thread pumps (its key
  // wait does before it waits), focus, caret place and typed text included.
  if (auto *win = static_cast<ui_window *>(w->hwnd.load())) ui_surface_drawn(win);
}

// GDI+ ARGB of a COLORREF and an alpha (clamped to 0..255).
uint32_t argb_of(uint32_t colour, int32_t alpha) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  return a << 24 | (colour & 0xFF) << 16 | (colour >> 8 & 0xFF) << 8 | (colour >> 16 & 0xFF);
}

// The two lines of a 3-D edge; dx, dy: where the second line lies from the first.
void edge_3d(uint32_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int dx, int dy) {
  PWS *w = pws_preamble();
  if (!w) return;
  dc_guard lock(w);
  const bool raised = flags & line3d_raised;
  const uint32_t light = w->display_patch_set[5], dark = w->display_patch_set[6];
  want_brush_for(w, static_cast<int32_t>(raised ? light : dark));
  draw_line(1, x1, y1, x2, y2);
  want_brush_for(w, static_cast<int32_t>(raised ? dark : light));
  draw_line(1, static_cast<int16_t>(x1 + dx), static_cast<int16_t>(y1 + dy),
            static_cast<int16_t>(x2 + dx), static_cast<int16_t>(y2 + dy));
}

}  // namespace

extern "C" {

// Device-context lock

int32_t dc_lock_take(PWS *w) {
  if (!w) return 0;
  const uint32_t me = win_thread_id();
  while (!try_take(w, me)) {
    if (stop_waiting()) return 0;
    win_sleep(1);
  }
  return 1;
}

void dc_lock_release(PWS *w) {
  if (!dc_lock_held(w)) return;
  if (w->dc_depth > 1) {
    --w->dc_depth;
    return;
  }
  free_lock(w);
}

int32_t dc_lock_held(const PWS *w) {
  return w && (w->dc_lock.load() & 1) &&
         w->dc_owner.load(std::memory_order_acquire) == win_thread_id();
}

uint32_t dc_lock_let_go(PWS *w) {
  if (!dc_lock_held(w)) return 0;
  const uint32_t depth = w->dc_depth ? w->dc_depth : 1;
  free_lock(w);
  return depth;
}

int32_t dc_lock_take_back(PWS *w, uint32_t depth) {
  if (!w || depth == 0) return 0;
  if (!dc_lock_take(w)) return 0;
  // Taken fresh (depth 1) or re-entered: either way the holder now owes `depth` releases more.
  w->dc_depth += depth - 1;
  return 1;
}

int32_t dc_lock_try(PWS *w) {
  if (!w) return dc_try_busy;
  if (dc_lock_held(w)) return dc_try_mine;
  return try_take(w, win_thread_id()) ? dc_try_taken : dc_try_busy;
}

uint32_t dc_lock_depth(const PWS *w) {
  if (!dc_lock_held(w)) return 0;
  return w->dc_depth ? w->dc_depth : 1;
}

int32_t dc_lock_restore(PWS *w, uint32_t depth) {
  if (!w) return depth == 0;
  if (depth == 0) {
    dc_lock_let_go(w);
    return 1;
  }
  if (!dc_lock_held(w)) return dc_lock_take_back(w, depth);
  w->dc_depth = depth;  // the holder alone writes its depth
  return 1;
}

// Lines and rectangles

void draw_line(int16_t width, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  PWS *w = pws_preamble();
  if (!w) return;
  int h = std::abs(y1 - y2), wd = std::abs(x1 - x2);
  if (h == 0) h = width;
  if (wd == 0) wd = width;
  const int x = std::min(x1, x2), y = std::min(y1, y2);
  dc_guard lock(w);
  dc_paint(w, [&](gfx_dc *dc) { return gfx_pat_blt(dc, x, y, wd, h, gfx_rop_patcopy); });
}

void v_3d_line(uint32_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  edge_3d(flags, x1, y1, x2, y2, 1, 0);
}

void h_3d_line(uint32_t flags, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  edge_3d(flags, x1, y1, x2, y2, 0, 1);
}

void draw_line_transparent(int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t alpha, uint32_t colour) {
  PWS *w = pws_preamble();
  if (!w) return;
  // The band lies below (or right of) the line the caller names, not centred on it.
  if (y1 == y2) {
    y1 += width / 2;
    y2 += width / 2;
  } else if (x1 == x2) {
    x1 += width / 2;
    x2 += width / 2;
  }
  const uint32_t argb = argb_of(colour, alpha);
  dc_guard lock(w);
  dc_paint(w, [&](gfx_dc *dc) { return gfx_draw_line_alpha(dc, x1, y1, x2, y2, width, argb); });
}

void draw_rect_transparent(int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha,
                           uint32_t colour) {
  PWS *w = pws_preamble();
  if (!w) return;
  const uint32_t argb = argb_of(colour, alpha);
  dc_guard lock(w);
  dc_paint(w, [&](gfx_dc *dc) { return gfx_fill_rect_alpha(dc, x, y, width, height, argb); });
}

// The hot bitmap

void zap_bitmap() {
  PWS *w = pws_preamble();
  if (!w) return;
  memory_module *tile = w->hot_bitmap_tile;
  if (tile && (tile->flags & tile_owned)) sb_free_module(tile);
  w->hot_bitmap_tile = nullptr;
  w->hot_bitmap_prompt = 0;
}

}  // extern "C"
