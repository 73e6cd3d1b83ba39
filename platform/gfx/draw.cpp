// Drawing primitives with GDI's pixel rules: one-pixel lines walked pixel by pixel (end pixel
// left out, dashes counted along the line), wide lines and outlines stroked without
// anti-aliasing, rectangles and fills that leave out their right and bottom edges, single
// pixels, and the GDI+-style translucent line and rectangle.
#include "platform/gfx/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gfx/internal.h"

namespace {

struct span {
  int x, y, w, h;
};

// On and off lengths of the dashed styles, in pixels.
struct dash_style {
  int count;
  int len[6];
};
const dash_style dash_styles[] = {
    {0, {}},                  // solid
    {2, {18, 6}},             // dash
    {2, {3, 3}},              // dot
    {4, {9, 6, 3, 6}},        // dash dot
    {6, {9, 3, 3, 3, 3, 3}},  // dash dot dot
};

// Whether the pixel at position pos along a styled line is drawn (true) or a gap.
bool style_on(int style, uint64_t pos) {
  if (style <= gfx_ps_solid || style > gfx_ps_dashdotdot) return true;
  const dash_style &d = dash_styles[style];
  int period = 0;
  for (int i = 0; i < d.count; i++) period += d.len[i];
  int at = static_cast<int>(pos % period);
  for (int i = 0; i < d.count; i++) {
    if (at < d.len[i]) return i % 2 == 0;
    at -= d.len[i];
  }
  return true;
}

void fill_spans(gfx_dc *dc, const std::vector<span> &spans) {
  if (spans.empty()) return;
  for (const span &s : spans) {
    log_source_rect(dc, s.x, s.y, s.w, s.h);
    if (text_record_on()) text_cover_source(dc, s.x, s.y, s.w, s.h);
    cairo_rectangle(dc->cr, s.x, s.y, s.w, s.h);
  }
  cairo_fill(dc->cr);
}

// The pixels of a one-pixel line from (x0, y0) up to but not including (x1, y1), in steps
// along the major axis, rounded to the nearest minor position. Only the steps that can fall
// on the page are walked, so far-off coordinates cost nothing.
void cosmetic_line(gfx_dc *dc, int x0, int y0, int x1, int y1) {
  const gfx_pen *pen = dc->pen;
  int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
  int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  bool xmajor = dx >= dy;
  int64_t steps = xmajor ? dx : dy;
  if (steps == 0) return;
  // Step range whose major coordinate lies on the page.
  int64_t lo = 0, hi = steps - 1;
  int64_t m0 = xmajor ? x0 : y0;
  int m_sign = xmajor ? sx : sy;
  int64_t extent = xmajor ? dc->width : dc->height;
  if (m_sign > 0) {
    lo = std::max<int64_t>(lo, -m0);
    hi = std::min<int64_t>(hi, extent - 1 - m0);
  } else {
    lo = std::max<int64_t>(lo, m0 - (extent - 1));
    hi = std::min<int64_t>(hi, m0);
  }
  std::vector<span> on, off;
  bool styled = pen->style != gfx_ps_solid;
  bool gaps = styled && dc->bk_mode == gfx_bk_opaque;
  for (int64_t i = lo; i <= hi; i++) {
    int64_t minor = xmajor ? (2 * i * dy + dx) / (2 * dx) : (2 * i * dx + dy) / (2 * dy);
    int64_t px = xmajor ? x0 + sx * i : x0 + sx * minor;
    int64_t py = xmajor ? y0 + sy * minor : y0 + sy * i;
    if (px < 0 || py < 0 || px >= dc->width || py >= dc->height) continue;
    bool draw = !styled || style_on(pen->style, dc->style_pos + uint64_t(i));
    if (!draw && !gaps) continue;
    std::vector<span> &v = draw ? on : off;
    // Grow the last span when this pixel continues it along the major axis.
    if (!v.empty()) {
      span &s = v.back();
      if (xmajor && s.y == py && s.h == 1) {
        if (px == s.x + s.w) {
          s.w++;
          continue;
        }
        if (px == s.x - 1) {
          s.x--;
          s.w++;
          continue;
        }
      } else if (!xmajor && s.x == px && s.w == 1) {
        if (py == s.y + s.h) {
          s.h++;
          continue;
        }
        if (py == s.y - 1) {
          s.y--;
          s.h++;
          continue;
        }
      }
    }
    v.push_back({int(px), int(py), 1, 1});
  }
  dc->style_pos += uint32_t(steps);
  set_source_color(dc->cr, pen->color);
  fill_spans(dc, on);
  if (gaps) {
    set_source_color(dc->cr, dc->bk_color);
    fill_spans(dc, off);
  }
}

// Offset that puts a band of this width on whole pixels: an odd width is centred on the pixel
// centre, an even one on the pixel's top-left corner (the extra row goes up or left).
double band_offset(int width) {
  return width % 2 ? 0.5 : 0.0;
}

// The text record: a band of width w along (x0, y0) - (x1, y1) is painted; its box is told.
void cover_band(gfx_dc *dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int w) {
  if (!text_record_on()) return;
  const int64_t l = std::min(x0, x1) - w, t = std::min(y0, y1) - w;
  const int64_t r = std::max(x0, x1) + w + 1, b = std::max(y0, y1) + w + 1;
  const int64_t cl = std::clamp<int64_t>(l, -1, dc->width + 1);
  const int64_t ct = std::clamp<int64_t>(t, -1, dc->height + 1);
  const int64_t cr = std::clamp<int64_t>(r, -1, dc->width + 1);
  const int64_t cb = std::clamp<int64_t>(b, -1, dc->height + 1);
  text_cover_source(dc, int(cl), int(ct), int(cr - cl), int(cb - ct));
}

void stroke_setup(gfx_dc *dc, int width, cairo_line_cap_t cap, cairo_line_join_t join) {
  cairo_set_line_width(dc->cr, width);
  cairo_set_line_cap(dc->cr, cap);
  cairo_set_line_join(dc->cr, join);
}

void draw_segment(gfx_dc *dc, int x0, int y0, int x1, int y1) {
  const gfx_pen *pen = dc->pen;
  if (pen->style == gfx_ps_null) return;
  if (pen->width <= 1) {
    cosmetic_line(dc, x0, y0, x1, y1);
    return;
  }
  if (x0 == x1 && y0 == y1) return;
  double o = band_offset(pen->width);
  stroke_setup(dc, pen->width, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
  set_source_color(dc->cr, pen->color);
  cover_band(dc, x0, y0, x1, y1, pen->width / 2 + 1);
  cairo_move_to(dc->cr, x0 + o, y0 + o);
  cairo_line_to(dc->cr, x1 + o, y1 + o);
  cairo_stroke(dc->cr);
}

// A closed outline through points with the selected pen.
void outline(gfx_dc *dc, const gfx_point *pts, int n) {
  const gfx_pen *pen = dc->pen;
  if (pen->style == gfx_ps_null || n < 2) return;
  if (pen->width <= 1) {
    dc->style_pos = 0;
    for (int i = 0; i < n; i++) {
      const gfx_point &a = pts[i], &b = pts[(i + 1) % n];
      cosmetic_line(dc, a.x, a.y, b.x, b.y);
    }
    return;
  }
  double o = band_offset(pen->width);
  stroke_setup(dc, pen->width, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
  set_source_color(dc->cr, pen->color);
  for (int i = 0; i < n; i++)
    cover_band(dc, pts[i].x, pts[i].y, pts[(i + 1) % n].x, pts[(i + 1) % n].y, pen->width / 2 + 1);
  cairo_move_to(dc->cr, pts[0].x + o, pts[0].y + o);
  for (int i = 1; i < n; i++) cairo_line_to(dc->cr, pts[i].x + o, pts[i].y + o);
  cairo_close_path(dc->cr);
  cairo_stroke(dc->cr);
}

void order(int &a, int &b) {
  if (a > b) std::swap(a, b);
}

// The path of an ellipse in the box (x, y, w, h).
void ellipse_path(cairo_t *cr, double x, double y, double w, double h) {
  if (w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, x + w / 2, y + h / 2);
  cairo_scale(cr, w / 2, h / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

// The path of a rectangle with elliptic corners of rx x ry.
void round_rect_path(cairo_t *cr, double x, double y, double w, double h, double rx, double ry) {
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  cairo_new_sub_path(cr);
  corner(x + w - rx, y + ry, -M_PI / 2);
  corner(x + w - rx, y + h - ry, 0);
  corner(x + rx, y + h - ry, M_PI / 2);
  corner(x + rx, y + ry, M_PI);
  cairo_close_path(cr);
}

// Fills the current path with the selected brush and strokes the shape's outline (built by
// path_at, given the inset of the outline) with the selected pen.
template <class Path>
void fill_and_stroke(gfx_dc *dc, const gfx_rect &box, Path path_at) {
  bool has_pen = dc->pen->style != gfx_ps_null;
  // With the null pen GDI fills one pixel less in width and height.
  double shrink = has_pen ? 0 : 1;
  if (set_source_brush(dc, dc->brush)) {
    if (text_record_on())
      text_cover_source(dc, box.left, box.top, box.right - box.left, box.bottom - box.top);
    path_at(0.0, shrink);
    cairo_fill(dc->cr);
  }
  if (!has_pen) return;
  int w = std::max(dc->pen->width, 1);
  if (text_record_on()) {
    set_source_color(dc->cr, dc->pen->color);
    const gfx_point corners[4] = {{box.left, box.top},
                                  {box.right - 1, box.top},
                                  {box.right - 1, box.bottom - 1},
                                  {box.left, box.bottom - 1}};
    for (int i = 0; i < 4; i++)
      cover_band(dc, corners[i].x, corners[i].y, corners[(i + 1) % 4].x, corners[(i + 1) % 4].y,
                 w / 2);
  }
  // The outline runs through the centres of the shape's edge pixels.
  stroke_setup(dc, w, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_ROUND);
  if (dc->pen->width <= 1 && dc->pen->style != gfx_ps_solid) {
    const dash_style &d = dash_styles[dc->pen->style];
    double lens[6];
    for (int i = 0; i < d.count; i++) lens[i] = d.len[i];
    cairo_set_dash(dc->cr, lens, d.count, 0);
  }
  set_source_color(dc->cr, dc->pen->color);
  path_at(0.5, 1.0);
  cairo_stroke(dc->cr);
  cairo_set_dash(dc->cr, nullptr, 0, 0);
}

bool drawable(gfx_dc *dc) {
  return dc && dc->cr && dc->pen && dc->brush;
}

}  // namespace

extern "C" {

// Lines.
int gfx_line_to(gfx_dc *dc, int x, int y) {
  if (!drawable(dc)) return gfx_err_invalid;
  dc_begin(dc);
  draw_segment(dc, dc->cur_x, dc->cur_y, x, y);
  dc_drawn(dc);
  dc->cur_x = x;
  dc->cur_y = y;
  return gfx_ok;
}

int gfx_polyline(gfx_dc *dc, const gfx_point *points, int count) {
  if (!drawable(dc) || !points || count < 2) return gfx_err_invalid;
  dc_begin(dc);
  uint32_t keep = dc->style_pos;
  dc->style_pos = 0;
  for (int i = 1; i < count; i++)
    draw_segment(dc, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  dc->style_pos = keep;
  dc_drawn(dc);
  return gfx_ok;
}

// Filled shapes.
int gfx_rectangle(gfx_dc *dc, int left, int top, int right, int bottom) {
  if (!drawable(dc)) return gfx_err_invalid;
  order(left, right);
  order(top, bottom);
  if (right == left || bottom == top) return gfx_ok;
  dc_begin(dc);
  const gfx_pen *pen = dc->pen;
  bool has_pen = pen->style != gfx_ps_null;
  if (set_source_brush(dc, dc->brush)) {
    int shrink = has_pen ? 0 : 1;
    fill_pixels(dc, left, top, right - left - shrink, bottom - top - shrink);
  }
  if (has_pen) {
    if (pen->width <= 1) {
      const gfx_point frame[4] = {
          {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
      outline(dc, frame, 4);
    } else {
      double o = band_offset(pen->width);
      stroke_setup(dc, pen->width, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_MITER);
      set_source_color(dc->cr, pen->color);
      const gfx_point frame[4] = {
          {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
      for (int i = 0; i < 4; i++)
        cover_band(dc, frame[i].x, frame[i].y, frame[(i + 1) % 4].x, frame[(i + 1) % 4].y,
                   pen->width / 2);
      cairo_rectangle(dc->cr, left + o, top + o, right - 1 - left, bottom - 1 - top);
      cairo_stroke(dc->cr);
    }
  }
  dc_drawn(dc);
  return gfx_ok;
}

int gfx_round_rect(gfx_dc *dc, int left, int top, int right, int bottom, int corner_w,
                   int corner_h) {
  if (!drawable(dc)) return gfx_err_invalid;
  order(left, right);
  order(top, bottom);
  if (right == left || bottom == top) return gfx_ok;
  dc_begin(dc);
  double rx = std::abs(corner_w) / 2.0, ry = std::abs(corner_h) / 2.0;
  fill_and_stroke(dc, {left, top, right, bottom}, [&](double inset, double shrink) {
    round_rect_path(dc->cr, left + inset, top + inset, right - left - shrink, bottom - top - shrink,
                    rx, ry);
  });
  dc_drawn(dc);
  return gfx_ok;
}

int gfx_ellipse(gfx_dc *dc, int left, int top, int right, int bottom) {
  if (!drawable(dc)) return gfx_err_invalid;
  order(left, right);
  order(top, bottom);
  if (right == left || bottom == top) return gfx_ok;
  dc_begin(dc);
  fill_and_stroke(dc, {left, top, right, bottom}, [&](double inset, double shrink) {
    ellipse_path(dc->cr, left + inset, top + inset, right - left - shrink, bottom - top - shrink);
  });
  dc_drawn(dc);
  return gfx_ok;
}

int gfx_polygon(gfx_dc *dc, const gfx_point *points, int count) {
  if (!drawable(dc) || !points || count < 2) return gfx_err_invalid;
  dc_begin(dc);
  if (set_source_brush(dc, dc->brush)) {
    if (text_record_on()) {
      int64_t l = points[0].x, t = points[0].y, r = l, b = t;
      for (int i = 1; i < count; i++) {
        l = std::min<int64_t>(l, points[i].x);
        r = std::max<int64_t>(r, points[i].x);
        t = std::min<int64_t>(t, points[i].y);
        b = std::max<int64_t>(b, points[i].y);
      }
      cover_band(dc, l, t, r, b, 0);
    }
    cairo_move_to(dc->cr, points[0].x, points[0].y);
    for (int i = 1; i < count; i++) cairo_line_to(dc->cr, points[i].x, points[i].y);
    cairo_close_path(dc->cr);
    cairo_fill(dc->cr);
  }
  uint32_t keep = dc->style_pos;
  outline(dc, points, count);
  dc->style_pos = keep;
  dc_drawn(dc);
  return gfx_ok;
}

// Filling with a given brush.
int gfx_fill_rect(gfx_dc *dc, const gfx_rect *rect, gfx_brush *brush) {
  if (!drawable(dc) || !rect || !brush) return gfx_err_invalid;
  // The brush the context has selected is held by it for the call; any other is taken.
  const bool selected = brush == dc->brush;
  if (!(selected ? obj_selected_usable(brush) : obj_ref(brush))) return gfx_err_invalid;
  dc_begin(dc);
  if (rect->right > rect->left && rect->bottom > rect->top) {
    const int x = rect->left, y = rect->top, w = rect->right - x, h = rect->bottom - y;
    if (brush->kind == brush_solid)
      fill_solid(dc, x, y, w, h, brush->color);
    else if (set_source_brush(dc, brush))
      fill_pixels(dc, x, y, w, h);
  }
  dc_drawn(dc);
  if (!selected) obj_unref(brush);
  return gfx_ok;
}

int gfx_frame_rect(gfx_dc *dc, const gfx_rect *rect, gfx_brush *brush) {
  if (!drawable(dc) || !rect || !obj_ref(brush)) return gfx_err_invalid;
  dc_begin(dc);
  int l = rect->left, t = rect->top, w = rect->right - l, h = rect->bottom - t;
  if (w > 0 && h > 0 && set_source_brush(dc, brush)) {
    auto edge = [dc](int x, int y, int ew, int eh) {
      log_source_rect(dc, x, y, ew, eh);
      if (text_record_on()) text_cover_source(dc, x, y, ew, eh);
      cairo_rectangle(dc->cr, x, y, ew, eh);
    };
    edge(l, t, w, 1);
    if (h > 1) edge(l, t + h - 1, w, 1);
    if (h > 2) {
      edge(l, t + 1, 1, h - 2);
      if (w > 1) edge(l + w - 1, t + 1, 1, h - 2);
    }
    cairo_fill(dc->cr);
  }
  dc_drawn(dc);
  obj_unref(brush);
  return gfx_ok;
}

int gfx_pat_blt(gfx_dc *dc, int x, int y, int width, int height, uint32_t rop) {
  if (!drawable(dc)) return gfx_err_invalid;
  if (rop != gfx_rop_patcopy && rop != gfx_rop_blackness && rop != gfx_rop_whiteness)
    return gfx_err_unsupported;
  int64_t x0 = x, y0 = y, w = width, h = height;
  if (w < 0) {
    x0 += w;
    w = -w;
  }
  if (h < 0) {
    y0 += h;
    h = -h;
  }
  // Keep the rectangle within reach of the page so cairo's fixed-point range is never hit.
  int64_t x1 = std::min<int64_t>(x0 + w, dc->width), y1 = std::min<int64_t>(y0 + h, dc->height);
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  if (x1 <= x0 || y1 <= y0) return gfx_ok;
  dc_begin(dc);
  const int fx = int(x0), fy = int(y0), fw = int(x1 - x0), fh = int(y1 - y0);
  if (rop != gfx_rop_patcopy)
    fill_solid(dc, fx, fy, fw, fh, rop == gfx_rop_whiteness ? 0xFFFFFF : 0);
  else if (dc->brush->kind == brush_solid)
    fill_solid(dc, fx, fy, fw, fh, dc->brush->color);
  else if (set_source_brush(dc, dc->brush))
    fill_pixels(dc, fx, fy, fw, fh);
  dc_drawn(dc);
  return gfx_ok;
}

// Single pixels.
gfx_color gfx_get_pixel(gfx_dc *dc, int x, int y) {
  if (!dc || x < 0 || y < 0 || x >= dc->width || y >= dc->height) return gfx_color_invalid;
  if (dc->clip && !cairo_region_contains_point(dc->clip, x, y)) return gfx_color_invalid;
  cairo_surface_t *s = dc_source_surface(dc);
  if (!s) return gfx_color_invalid;
  const uint8_t *row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  uint32_t px = reinterpret_cast<const uint32_t *>(row)[x];
  return gfx_rgb(px >> 16, px >> 8, px);
}

gfx_color gfx_set_pixel(gfx_dc *dc, int x, int y, gfx_color color) {
  if (!dc || x < 0 || y < 0 || x >= dc->width || y >= dc->height) return gfx_color_invalid;
  if (dc->clip && !cairo_region_contains_point(dc->clip, x, y)) return gfx_color_invalid;
  dc_begin(dc);
  set_source_color(dc->cr, color);
  fill_pixels(dc, x, y, 1, 1);
  dc_drawn(dc);
  return color_resolve(color);
}

// Translucent drawing.
int gfx_draw_line_alpha(gfx_dc *dc, int x1, int y1, int x2, int y2, int width, uint32_t argb) {
  if (!drawable(dc) || width < 0) return gfx_err_invalid;
  int w = std::max(width, 1);
  dc_begin(dc);
  set_source_argb(dc->cr, argb);
  if (y1 == y2 || x1 == x2) {
    bool horizontal = y1 == y2;
    int a = horizontal ? x1 : y1, b = horizontal ? x2 : y2;
    order(a, b);
    int across = (horizontal ? y1 : x1) - w / 2;
    if (horizontal)
      fill_pixels(dc, a, across, b - a, w);
    else
      fill_pixels(dc, across, a, w, b - a);
  } else {
    double o = band_offset(w);
    stroke_setup(dc, w, CAIRO_LINE_CAP_BUTT, CAIRO_LINE_JOIN_MITER);
    cover_band(dc, x1, y1, x2, y2, w / 2 + 1);
    cairo_move_to(dc->cr, x1 + o, y1 + o);
    cairo_line_to(dc->cr, x2 + o, y2 + o);
    cairo_stroke(dc->cr);
  }
  dc_drawn(dc);
  return gfx_ok;
}

int gfx_fill_rect_alpha(gfx_dc *dc, int x, int y, int width, int height, uint32_t argb) {
  if (!drawable(dc)) return gfx_err_invalid;
  if (width <= 0 || height <= 0) return gfx_ok;
  dc_begin(dc);
  set_source_argb(dc->cr, argb);
  fill_pixels(dc, x, y, width, height);
  dc_drawn(dc);
  return gfx_ok;
}

}  // extern "C"
