// Drawing log: the one listener of the process and what the drawing calls tell it.
#include "platform/gfx/draw_log.h"

#include <atomic>
#include <cmath>

#include "platform/gfx/internal.h"

namespace {

std::atomic<const gfx_draw_listener *> listener{nullptr};

}  // namespace

const gfx_draw_listener *gfx_draw_listener_now() {
  return listener.load(std::memory_order_acquire);
}

void log_source_rect(gfx_dc *dc, int x, int y, int w, int h) {
  const gfx_draw_listener *l = gfx_draw_listener_now();
  if (!l || !l->rect) return;
  double r = 0.5, g = 0.5, b = 0.5, a = 1;  // a patterned brush is told as grey
  cairo_pattern_get_rgba(cairo_get_source(dc->cr), &r, &g, &b, &a);
  auto byte = [](double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0), 1) * 255)); };
  l->rect(l->ctx, dc, x, y, w, h, byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b));
}

void log_color_rect(gfx_dc *dc, int x, int y, int w, int h, gfx_color c) {
  const gfx_draw_listener *l = gfx_draw_listener_now();
  if (!l || !l->rect) return;
  l->rect(l->ctx, dc, x, y, w, h, 0xFF000000u | gfx_red(c) << 16 | gfx_green(c) << 8 | gfx_blue(c));
}

extern "C" {

void gfx_set_draw_listener(const gfx_draw_listener *l) {
  listener.store(l, std::memory_order_release);
}

}  // extern "C"
