// Window surfaces: the device context a window is drawn on, growing when the window does;
// invalidating and presenting; the shown picture of a window with its children and carets;
// screenshots as PNG files.
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/blit.h"
#include "platform/ui/internal.h"

namespace ui_impl {

namespace {

// Windows the calling thread ended a paint batch on since its last pump.
thread_local std::vector<ui_window *> t_drawn;

// Surfaces grow in steps, so a window dragged larger does not get a new one for every pixel.
int grown(int want, int have) {
  if (want <= have) return have;
  int step = (want + 63) / 64 * 64;
  return std::min(step, gfx_max_size);
}

gfx_rect intersect(gfx_rect a, gfx_rect b) {
  gfx_rect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool empty(const gfx_rect &r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// A window to draw, where it lies in the picture and what of it is seen.
struct layer {
  std::shared_ptr<ui_window> w;
  int ox, oy;     // its client area's top-left in the picture
  gfx_rect clip;  // the part of the picture it may cover
};

// A shown caret in the picture and the layer of its window.
struct caret_rect {
  gfx_rect r;
  size_t layer;
};

// The shown windows from w down, bottom first; under state_m.
void collect(const std::shared_ptr<ui_window> &w, int ox, int oy, gfx_rect clip,
             std::vector<layer> *out, std::vector<caret_rect> *carets) {
  const size_t mine = out->size();
  out->push_back({w, ox, oy, clip});
  for (ui_window *c : w->children) {
    auto k = registered(c);
    // Pop-ups owned by w are windows of their own, not drawn in it.
    if (!k || !k->visible || k->style != ui_style_child) continue;
    int cx = ox + k->geometry.x, cy = oy + k->geometry.y;
    gfx_rect r = intersect(clip, {cx, cy, cx + k->geometry.width, cy + k->geometry.height});
    if (empty(r)) continue;
    collect(k, cx, cy, r, out, carets);
  }
  if (carets && w->caret.exists && w->caret.shown) {
    gfx_rect r = {ox + w->caret.x, oy + w->caret.y, ox + w->caret.x + w->caret.width,
                  oy + w->caret.y + w->caret.height};
    r = intersect(clip, r);
    if (!empty(r)) carets->push_back({r, mine});
  }
}

}  // namespace

int apply_resize(const std::shared_ptr<ui_window> &w, int32_t width, int32_t height,
                 bool from_user) {
  if (width < 1 || height < 1 || width > gfx_max_size || height > gfx_max_size)
    return ui_err_invalid;
  {
    std::lock_guard<std::recursive_mutex> lock(w->surface_m);
    if (!w->dc) return ui_err_invalid;
    if (from_user) {
      // The window system repeats sizes the program set itself: nothing changes then.
      std::lock_guard<std::mutex> state(G().state_m);
      if (w->geometry.width == width && w->geometry.height == height) return ui_ok;
    }
    if (width > w->cap_width || height > w->cap_height) {
      int cw = grown(width, w->cap_width), ch = grown(height, w->cap_height);
      int err = gfx_ok;
      gfx_dc *dc = gfx_dc_create_image(cw, ch, gfx_image_rgb24, &err);
      if (!dc) return ui_err_memory;
      gfx_bit_blt(dc, 0, 0, w->cap_width, w->cap_height, w->dc, 0, 0, gfx_rop_srccopy);
      // Someone may still hold the old context: it stays valid until the window goes.
      w->retired.push_back(w->dc);
      w->dc = dc;
      w->cap_width = cw;
      w->cap_height = ch;
    }
    std::lock_guard<std::mutex> state(G().state_m);
    w->geometry.width = width;
    w->geometry.height = height;
  }
  if (!from_user) be().geometry_changed(w.get());
  post_to(w->owner, {w, ui_msg_size, static_cast<uintptr_t>(width), height});
  ui_invalidate(w.get(), nullptr);
  return ui_ok;
}

bool surface_pixels(ui_window *w, const uint8_t **px, int *stride, int *width, int *height);

void compose(ui_window *top, bool carets, std::vector<uint32_t> *pixels, int *width, int *height,
             bool drawn) {
  std::vector<layer> layers;
  std::vector<caret_rect> caret_rects;
  int W, H;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    auto w = registered(top);
    if (!w) {
      pixels->clear();
      *width = *height = 0;
      return;
    }
    W = w->geometry.width;
    H = w->geometry.height;
    collect(w, 0, 0, {0, 0, W, H}, &layers, carets ? &caret_rects : nullptr);
  }
  pixels->assign(static_cast<size_t>(W) * H, 0x00FFFFFF);
  // Copies the part of a window's rows that lies in its clip.
  auto copy = [&](const layer &l, const uint32_t *rows, int stride_words, int fw, int fh) {
    gfx_rect r = intersect(l.clip, {l.ox, l.oy, l.ox + fw, l.oy + fh});
    if (r.right <= r.left) return;  // a window of no width has no pixels to copy
    for (int y = r.top; y < r.bottom; y++) {
      const uint32_t *src = rows + static_cast<size_t>(y - l.oy) * stride_words + (r.left - l.ox);
      std::memcpy(pixels->data() + static_cast<size_t>(y) * W + r.left, src,
                  sizeof(uint32_t) * (r.right - r.left));
    }
  };
  for (auto &l : layers) {
    if (drawn) {
      std::lock_guard<std::recursive_mutex> lock(l.w->surface_m);
      const uint8_t *px;
      int stride, fw, fh;
      if (surface_pixels(l.w.get(), &px, &stride, &fw, &fh))
        copy(l, reinterpret_cast<const uint32_t *>(px), stride / 4, fw, fh);
      continue;
    }
    std::lock_guard<std::mutex> lock(l.w->frame_m);
    copy(l, l.w->front.data(), l.w->front_width, l.w->front_width, l.w->front_height);
  }
  // The caret inverts what lies under it, as the system's caret does, where its own window is
  // seen: a child or later sibling over that window covers its caret too.
  auto covered = [&](size_t below, int x, int y) {
    for (size_t i = below + 1; i < layers.size(); ++i) {
      const gfx_rect &c = layers[i].clip;
      if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
    }
    return false;
  };
  for (auto &c : caret_rects)
    for (int y = c.r.top; y < c.r.bottom; y++)
      for (int x = c.r.left; x < c.r.right; x++)
        if (!covered(c.layer, x, y)) (*pixels)[static_cast<size_t>(y) * W + x] ^= 0x00FFFFFF;
  *width = W;
  *height = H;
}

int write_png(const char *path, const uint32_t *pixels, int width, int height, int stride_words) {
  if (!path || !*path || width < 1 || height < 1) return ui_err_invalid;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return ui_err_memory;
  }
  cairo_surface_flush(s);
  unsigned char *data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; y++)
    std::memcpy(data + static_cast<size_t>(y) * stride,
                pixels + static_cast<size_t>(y) * stride_words, sizeof(uint32_t) * width);
  cairo_surface_mark_dirty(s);
  cairo_status_t st = cairo_surface_write_to_png(s, path);
  cairo_surface_destroy(s);
  return st == CAIRO_STATUS_SUCCESS ? ui_ok : ui_err_io;
}

// The window's pixels and size as its surface holds them now; the caller holds surface_m.
bool surface_pixels(ui_window *w, const uint8_t **px, int *stride, int *width, int *height) {
  if (!w->dc) return false;
  *px = gfx_dc_pixels(w->dc, stride);
  if (!*px) return false;
  std::lock_guard<std::mutex> state(G().state_m);
  *width = w->geometry.width;
  *height = w->geometry.height;
  return true;
}

bool presenting_off() {
  static const bool off = [] {
    const char *v = std::getenv("VANTA_UI_NO_PRESENT");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return off;
}

void present_drawn() {
  if (t_drawn.empty()) return;
  std::vector<ui_window *> drawn;
  drawn.swap(t_drawn);
  for (ui_window *w : drawn) ui_present(w);  // one gone meanwhile is refused by its handle
}

}  // namespace ui_impl

using namespace ui_impl;

extern "C" {

gfx_dc *ui_window_dc(ui_window *window) {
  auto w = find_window(window);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(w->surface_m);
  return w->dc;
}

gfx_dc *ui_surface_lock(ui_window *window) {
  auto w = find_window(window);
  if (!w) return nullptr;
  w->surface_m.lock();
  if (!w->dc) {
    w->surface_m.unlock();
    return nullptr;
  }
  return w->dc;
}

void ui_surface_unlock(ui_window *window) {
  // The record outlives its registration while a lock is held (destroy waits for the lock).
  std::shared_ptr<ui_window> w;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    w = registered(window);
  }
  if (w) {
    w->surface_m.unlock();
    return;
  }
  window->surface_m.unlock();
}

int ui_invalidate(ui_window *window, const gfx_rect *rect) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  std::lock_guard<std::mutex> lock(G().state_m);
  gfx_rect all = {0, 0, w->geometry.width, w->geometry.height};
  gfx_rect r = rect ? intersect(all, *rect) : all;
  if (empty(r)) return ui_ok;
  if (w->paint_pending) {
    r = {std::min(r.left, w->invalid.left), std::min(r.top, w->invalid.top),
         std::max(r.right, w->invalid.right), std::max(r.bottom, w->invalid.bottom)};
  }
  w->invalid = r;
  w->paint_pending = true;
  return mark_pending(w) ? ui_ok : ui_err_gone;
}

int ui_present(ui_window *window) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  // The real-window test's check that a stale window is seen: nothing reaches the frame.
  if (presenting_off()) return ui_ok;
  {
    std::lock_guard<std::recursive_mutex> lock(w->surface_m);
    const uint8_t *px;
    int stride, W, H;
    if (!surface_pixels(w.get(), &px, &stride, &W, &H)) return ui_err_invalid;
    std::lock_guard<std::mutex> frame(w->frame_m);
    w->front.resize(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; y++)
      std::memcpy(w->front.data() + static_cast<size_t>(y) * W,
                  px + static_cast<size_t>(y) * stride, sizeof(uint32_t) * W);
    w->front_width = W;
    w->front_height = H;
    if (gfx_text_record_enabled()) {
      // The frame's texts go with its pixels, so that what the window shows can be read.
      gfx_text_list *all = gfx_dc_text_list(w->dc);
      w->front_text.reset(gfx_text_list_part(all, 0, 0, W, H), gfx_text_list_free);
      gfx_text_list_free(all);
    }
  }
  be().frame_changed(w.get());
  return ui_ok;
}

int ui_surface_drawn(ui_window *window) {
  if (!find_window(window)) return ui_err_invalid;
  for (ui_window *d : t_drawn)
    if (d == window) return ui_ok;
  t_drawn.push_back(window);
  return ui_ok;
}

int ui_screenshot(ui_window *window, const char *path) {
  if (!path || !*path) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  std::lock_guard<std::recursive_mutex> lock(w->surface_m);
  const uint8_t *px;
  int stride, W, H;
  if (!surface_pixels(w.get(), &px, &stride, &W, &H)) return ui_err_invalid;
  return write_png(path, reinterpret_cast<const uint32_t *>(px), W, H, stride / 4);
}

int ui_screenshot_drawn(ui_window *window, const char *path) {
  if (!path || !*path) return ui_err_invalid;
  if (!find_window(window)) return ui_err_invalid;
  std::vector<uint32_t> pixels;
  int W = 0, H = 0;
  compose(window, true, &pixels, &W, &H, true);
  if (W < 1) return ui_err_invalid;
  return write_png(path, pixels.data(), W, H, W);
}

gfx_text_list *ui_window_text(ui_window *window, int shown) {
  auto w = find_window(window);
  if (!w) return nullptr;
  if (!shown) {
    std::lock_guard<std::recursive_mutex> lock(w->surface_m);
    if (!w->dc) return nullptr;
    int W, H;
    {
      std::lock_guard<std::mutex> state(G().state_m);
      W = w->geometry.width;
      H = w->geometry.height;
    }
    gfx_text_list *all = gfx_dc_text_list(w->dc);
    gfx_text_list *part = gfx_text_list_part(all, 0, 0, W, H);
    gfx_text_list_free(all);
    return part;
  }
  std::lock_guard<std::mutex> frame(w->frame_m);
  return w->front_text ? gfx_text_list_copy(w->front_text.get())
                       : gfx_text_list_part(nullptr, 0, 0, 0, 0);
}

gfx_text_list *ui_window_text_all(ui_window *window, int shown) {
  std::vector<layer> layers;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    auto w = registered(window);
    if (!w) return nullptr;
    collect(w, 0, 0, {0, 0, w->geometry.width, w->geometry.height}, &layers, nullptr);
  }
  gfx_text_list *out = gfx_text_list_part(nullptr, 0, 0, 0, 0);
  if (!out) return nullptr;
  for (const layer &l : layers) {
    gfx_text_list *own = ui_window_text(l.w.get(), shown);
    // Only the part of it that is seen, in the picture's coordinates.
    gfx_text_list *seen =
        own ? gfx_text_list_part(own, l.clip.left - l.ox, l.clip.top - l.oy,
                                 l.clip.right - l.clip.left, l.clip.bottom - l.clip.top)
            : nullptr;
    if (seen) gfx_text_list_lay(out, seen, l.clip.left, l.clip.top, &l.clip);
    gfx_text_list_free(seen);
    gfx_text_list_free(own);
  }
  return out;
}

int ui_screenshot_shown(ui_window *window, const char *path) {
  if (!path || !*path) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  std::vector<uint32_t> pixels;
  int W = 0, H = 0;
  int r = be().read_shown(w.get(), &pixels, &W, &H);
  if (r != ui_ok) return r;
  return write_png(path, pixels.data(), W, H, W);
}

}  // extern "C"
