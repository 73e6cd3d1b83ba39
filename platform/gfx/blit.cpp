// Bit copies, stretches, alpha blending, colour-keyed copies, gradients and packed DIBs onto a
// context, each through one scaled paint of a cairo surface.
#include "platform/gfx/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/draw_log.h"
#include "platform/gfx/internal.h"
#include "platform/gfx/text_record.h"

namespace {

// One axis of a copy: destination d0 + len and source s0 + slen, both made positive.
struct axis {
  // The fields are 64-bit so that d0 + dlen and s0 + slen of int arguments can't overflow, and
  // neither can negating the most negative int.
  int64_t d0, dlen, s0, slen;
  // True when exactly one of the two lengths came in negative; two mirrors cancel out.
  bool flip;
};

// A negative length runs back from its start, so the start moves to the low end: d = 10 with dlen
// = -4 becomes d0 = 6, dlen = 4 and turns flip over, still covering columns 6 to 9.
axis make_axis(int d, int dlen, int s, int slen) {
  axis a{d, dlen, s, slen, false};
  if (a.dlen < 0) {
    a.d0 += a.dlen;
    a.dlen = -a.dlen;
    a.flip = !a.flip;
  }
  if (a.slen < 0) {
    a.s0 += a.slen;
    a.slen = -a.slen;
    a.flip = !a.flip;
  }
  return a;
}

// Cuts the source range to [0, limit) and the destination range with it, in proportion.
bool clip_axis(axis &a, int64_t limit) {
  // Zero lengths stop here, which also keeps slen below and dlen in paint_scaled from being zero
  // divisors.
  if (a.dlen <= 0 || a.slen <= 0) return false;
  int64_t c0 = std::max<int64_t>(a.s0, 0), c1 = std::min<int64_t>(a.s0 + a.slen, limit);
  if (c1 <= c0) return false;
  if (c0 != a.s0 || c1 != a.s0 + a.slen) {
    // Offset along the destination of a source position, rounded to the nearest pixel. With d0 =
    // 100, dlen = 20, s0 = -5, slen = 10 and limit = 100 the source is cut to 0..5, at(0) is 10
    // and at(5) is 20, so the destination becomes 110..120. Mirrored, the same cut leaves
    // 100..110, as the offsets then count from the far end.
    auto at = [&](int64_t s) {
      return int64_t(std::llround(double(s - a.s0) * double(a.dlen) / double(a.slen)));
    };
    int64_t lo = a.flip ? a.dlen - at(c1) : at(c0), hi = a.flip ? a.dlen - at(c0) : at(c1);
    // A strong reduction can round the kept part to nothing: 10 of 100 source pixels going to 1
    // destination pixel gives lo = hi = 0.
    if (hi <= lo) return false;
    a.d0 += lo;
    a.dlen = hi - lo;
    a.s0 = c0;
    a.slen = c1 - c0;
  }
  return true;
}

cairo_filter_t filter_of(const gfx_dc *dc) {
  return dc->stretch_mode == gfx_stretch_halftone ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST;
}

// The sums are 64-bit so a start near the int maximum can't wrap round and pass. Zero and negative
// sizes fail too, so callers that ask this first can't mirror through the source rectangle.
bool source_rect_on_page(cairo_surface_t *s, int sx, int sy, int sw, int sh) {
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  return sx >= 0 && sy >= 0 && sw > 0 && sh > 0 && int64_t(sx) + sw <= w && int64_t(sy) + sh <= h;
}

// A copy of part of a surface in another format (RGB24 drops the alpha bytes).
cairo_surface_t *copy_part(cairo_surface_t *src, int sx, int sy, int sw, int sh,
                           cairo_format_t format) {
  // On failure cairo hands back a surface in an error state, not null, and the drawing calls below
  // then do nothing. The caller tests the status, and owns the result in either case.
  cairo_surface_t *out = cairo_image_surface_create(format, sw, sh);
  cairo_t *cr = cairo_create(out);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, src, -sx, -sy);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

}  // namespace

// The source pixels with the key colour made transparent and all others opaque.
cairo_surface_t *keyed_part(cairo_surface_t *src, int sx, int sy, int sw, int sh, gfx_color key) {
  cairo_surface_t *out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
  // The error surface goes back as it is; gfx_transparent_blt tests its status and destroys it.
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) return out;
  cairo_surface_flush(out);
  // The pixels are read straight from memory as 32-bit words with no bounds check, so the
  // rectangle must lie on the source; gfx_transparent_blt makes sure of it with
  // source_rect_on_page.
  const uint8_t *in = cairo_image_surface_get_data(src);
  int in_stride = cairo_image_surface_get_stride(src);
  uint8_t *data = cairo_image_surface_get_data(out);
  int stride = cairo_image_surface_get_stride(out);
  uint32_t key_rgb = gfx_red(key) << 16 | gfx_green(key) << 8 | gfx_blue(key);
  for (int y = 0; y < sh; y++) {
    auto *s = reinterpret_cast<const uint32_t *>(in + size_t(sy + y) * in_stride) + sx;
    auto *d = reinterpret_cast<uint32_t *>(data + size_t(y) * stride);
    for (int x = 0; x < sw; x++) {
      // The top byte is masked off because it is alpha or, in RGB24, undefined; the match is on
      // colour alone.
      uint32_t rgb = s[x] & 0xFFFFFF;
      // A keyed pixel becomes 0 in all four bytes, since cairo's ARGB32 is premultiplied and a
      // transparent pixel may hold no colour.
      d[x] = rgb == key_rgb ? 0 : 0xFF000000 | rgb;
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

namespace {

// The colour of step i of n from c0 to c1 (16-bit channels), as an 8-bit channel.
uint32_t ramp(uint32_t c0, uint32_t c1, int64_t i, int64_t n) {
  // A single step has no distance to interpolate over, and n - 1 below would be a zero divisor.
  if (n <= 1) return c0 >> 8;
  // From 0 to 0xFF00 in n = 5 steps, step 2 gives 65280 * 2 / 4 = 32640 and so 127 after the
  // shift; step 4 reaches 255.
  int64_t v = int64_t(c0) + (int64_t(c1) - int64_t(c0)) * i / (n - 1);
  return uint32_t(std::clamp<int64_t>(v, 0, 0xFFFF)) >> 8;
}

// Paints one rectangle as a strip of one pixel per step, spread across the other direction. The
// corners may come in any order, and an empty or off-page rectangle counts as done.
// gfx_gradient_fill puts dc_begin and dc_drawn around the calls.
int gradient_rect(gfx_dc *dc, const gfx_trivertex &a, const gfx_trivertex &b, bool vertical) {
  // The colours belong to the sides their vertices stand on.
  const gfx_trivertex &first = (vertical ? a.y <= b.y : a.x <= b.x) ? a : b;
  const gfx_trivertex &last = &first == &a ? b : a;
  int64_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  if (x1 <= x0 || y1 <= y0) return gfx_ok;
  // Steps are counted over the whole rectangle, not its visible part, so cutting at the page edge
  // doesn't shift the colours.
  int64_t n = vertical ? y1 - y0 : x1 - x0;
  // Only the steps that fall on the page are made.
  int64_t from = vertical ? y0 : x0, page = vertical ? dc->height : dc->width;
  // With x0 = -10, x1 = 90 and a page 50 wide, n is 100, lo is 10 and hi is 60: column 0 shows
  // step 10 and 50 steps are made.
  int64_t lo = std::max<int64_t>(0, -from), hi = std::min<int64_t>(n, page - from);
  // ax0 and ax1 bound the rectangle across the gradient, rows for a horizontal one and columns for
  // a vertical one, cut to the page.
  int64_t ax0 = std::max<int64_t>(vertical ? x0 : y0, 0);
  int64_t ax1 = std::min<int64_t>(vertical ? x1 : y1, vertical ? dc->width : dc->height);
  if (hi <= lo || ax1 <= ax0) return gfx_ok;
  // The listener gets the whole rectangle with its true end colours, while text_cover below gets
  // just the visible part.
  if (const gfx_draw_listener *l = gfx_draw_listener_now(); l && l->gradient)
    l->gradient(l->ctx, dc, int(x0), int(y0), int(x1 - x0), int(y1 - y0),
                gfx_rgb(first.red >> 8, first.green >> 8, first.blue >> 8),
                gfx_rgb(last.red >> 8, last.green >> 8, last.blue >> 8), vertical);
  int len = int(hi - lo);
  if (vertical)
    text_cover(dc, int(ax0), int(from + lo), int(ax1 - ax0), len);
  else
    text_cover(dc, int(from + lo), int(ax0), len, int(ax1 - ax0));
  cairo_surface_t *strip =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, vertical ? 1 : len, vertical ? len : 1);
  if (cairo_surface_status(strip) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(strip);
    return gfx_err_memory;
  }
  cairo_surface_flush(strip);
  uint8_t *data = cairo_image_surface_get_data(strip);
  int stride = cairo_image_surface_get_stride(strip);
  for (int i = 0; i < len; i++) {
    int64_t step = lo + i;
    uint32_t px = ramp(first.red, last.red, step, n) << 16 |
                  ramp(first.green, last.green, step, n) << 8 |
                  ramp(first.blue, last.blue, step, n);
    // A vertical strip moves on by a whole row, whose stride cairo chooses; a horizontal one moves
    // by one 4-byte pixel.
    uint8_t *at = vertical ? data + size_t(i) * stride : data + size_t(i) * 4;
    *reinterpret_cast<uint32_t *>(at) = px;
  }
  cairo_surface_mark_dirty(strip);
  cairo_t *cr = dc->cr;
  cairo_save(cr);
  cairo_pattern_t *pat = cairo_pattern_create_for_surface(strip);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  // The strip is repeated across, not padded: the filled rectangle never reaches past its ends
  // along, and a repeated narrow source is copied whole rows at a time where a padded one is
  // fetched pixel by pixel (ten times slower on a screen-sized cell).
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  cairo_matrix_t m;
  // A pattern matrix leads from the page to the strip, so the offset is subtracted: the first
  // visible step reads strip pixel 0. Across, no offset is needed as the one pixel repeats.
  cairo_matrix_init_translate(&m, vertical ? 0 : -double(from + lo),
                              vertical ? -double(from + lo) : 0);
  cairo_pattern_set_matrix(pat, &m);
  cairo_set_source(cr, pat);
  if (vertical)
    cairo_rectangle(cr, double(ax0), double(from + lo), double(ax1 - ax0), len);
  else
    cairo_rectangle(cr, double(from + lo), double(ax0), len, double(ax1 - ax0));
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pat);
  cairo_surface_destroy(strip);
  return gfx_ok;
}

}  // namespace

namespace {

// The texts of a copy: what it paints over goes, and a copy at the source's own size brings
// the source's runs of the copied part. A faint blend leaves what is under it readable.
void carry_text(gfx_dc *dst, const axis &ax, const axis &ay, cairo_operator_t op, double alpha,
                const text_from &from) {
  // A constant alpha of 127 (0.498) leaves the texts alone, 128 (0.502) replaces them. Copies with
  // the SOURCE operator go on at any alpha.
  if (op == CAIRO_OPERATOR_OVER && alpha < 0.5) return;
  // Positions and sizes are held to half the int range so that adding a size to a position still
  // fits an int.
  const int dx0 = int(std::clamp<int64_t>(ax.d0, INT32_MIN / 2, INT32_MAX / 2));
  const int dy0 = int(std::clamp<int64_t>(ay.d0, INT32_MIN / 2, INT32_MAX / 2));
  const int dw = int(std::min<int64_t>(ax.dlen, INT32_MAX / 2));
  const int dh = int(std::min<int64_t>(ay.dlen, INT32_MAX / 2));
  gfx_text_list *carried = nullptr;
  // Scaled or mirrored copies bring no runs, yet still cover what lies under them.
  if ((from.dc || from.pic) && ax.slen == ax.dlen && ay.slen == ay.dlen && !ax.flip && !ay.flip) {
    gfx_text_list *all = from.dc ? gfx_dc_text_list(from.dc) : gfx_picture_text_list(from.pic);
    // from.dx and from.dy lead back to the source's own coordinates when the surface painted is a
    // cut-out starting at (sx, sy). The part is taken before the cover below, since a copy within
    // one context may cover the very runs it brings.
    carried = gfx_text_list_part(all, int(ax.s0) + from.dx, int(ay.s0) + from.dy, dw, dh);
    gfx_text_list_free(all);
  }
  // Cover comes before paste; the other way round the runs just brought would be covered as well.
  text_cover(dst, dx0, dy0, dw, dh);
  text_paste(dst, carried, dx0, dy0);
  gfx_text_list_free(carried);
}

}  // namespace

// The bit, stretch, blend, keyed and DIB copies all end here. Both axes are cut to the source,
// texts are carried, then the cut part is painted through a scaling matrix. If nothing of the
// source remains the result is gfx_ok and the destination is untouched. src stays the caller's.
int paint_scaled(gfx_dc *dst, cairo_surface_t *src, int x, int y, int w, int h, int sx, int sy,
                 int sw, int sh, cairo_operator_t op, cairo_filter_t filter, double alpha,
                 const text_from &from) {
  axis ax = make_axis(x, w, sx, sw), ay = make_axis(y, h, sy, sh);
  if (!clip_axis(ax, cairo_image_surface_get_width(src)) ||
      !clip_axis(ay, cairo_image_surface_get_height(src)))
    return gfx_ok;
  if (text_record_on()) carry_text(dst, ax, ay, op, alpha, from);
  dc_begin(dst);
  // Either way part holds just the cut source rectangle with its corner at (0, 0), so a smoothing
  // filter can't mix in neighbouring source pixels and the matrix needs no source offset.
  cairo_surface_t *part;
  if (src == dst->surface)  // overlapping copy within one page: read from a copy
    part = copy_part(src, int(ax.s0), int(ay.s0), int(ax.slen), int(ay.slen),
                     cairo_image_surface_get_format(src));
  else
    part = cairo_surface_create_for_rectangle(src, double(ax.s0), double(ay.s0), double(ax.slen),
                                              double(ay.slen));
  if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(part);
    return gfx_err_memory;
  }
  cairo_pattern_t *pat = cairo_pattern_create_for_surface(part);
  cairo_pattern_set_filter(pat, filter);
  // Past its edges the part repeats its border pixels, so smoothing doesn't fade the rim towards
  // transparent.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  // Destination to source: u = (x - d0) * slen / dlen, mirrored when flip.
  double kx = double(ax.slen) / double(ax.dlen), ky = double(ay.slen) / double(ay.dlen);
  cairo_matrix_t m;
  // With d0 = 100, dlen = 20 and slen = 10, kx is 0.5: x = 100 reads 0 and x = 120 reads 10.
  // Mirrored, the offset is 120 * 0.5 = 60 and x = 100 reads 10, x = 120 reads 0.
  cairo_matrix_init(&m, ax.flip ? -kx : kx, 0, 0, ay.flip ? -ky : ky,
                    ax.flip ? double(ax.d0 + ax.dlen) * kx : -double(ax.d0) * kx,
                    ay.flip ? double(ay.d0 + ay.dlen) * ky : -double(ay.d0) * ky);
  cairo_pattern_set_matrix(pat, &m);
  cairo_t *cr = dst->cr;
  cairo_save(cr);
  if (dst->kind == dc_pdf) op = CAIRO_OPERATOR_OVER;  // PDF pages have nothing to replace
  cairo_set_operator(cr, op);
  cairo_set_source(cr, pat);
  // Only the part near the page is filled (cairo's coordinates are fixed-point); the mapping
  // above stays that of the whole rectangle.
  int64_t l = std::max<int64_t>(ax.d0, -1), t = std::max<int64_t>(ay.d0, -1);
  int64_t r = std::min<int64_t>(ax.d0 + ax.dlen, int64_t(dst->width) + 1);
  int64_t b = std::min<int64_t>(ay.d0 + ay.dlen, int64_t(dst->height) + 1);
  if (r > l && b > t) {
    if (const gfx_draw_listener *log = gfx_draw_listener_now(); log && log->copy)
      log->copy(log->ctx, dst, int(l), int(t), int(r - l), int(b - t));
    cairo_rectangle(cr, double(l), double(t), double(r - l), double(b - t));
    // The clip is what bounds the paint: the padded pattern has no end, and without it the border
    // pixels would run over the whole page. cairo_restore lifts it again.
    cairo_clip(cr);
    if (alpha >= 1)
      cairo_paint(cr);
    else
      cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  cairo_pattern_destroy(pat);
  cairo_surface_destroy(part);
  dc_drawn(dst);
  return gfx_ok;
}

extern "C" {

// Bit copies.
int gfx_bit_blt(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx, int sy,
                uint32_t rop) {
  if (!dst || !src) return gfx_err_invalid;
  if (rop != gfx_rop_srccopy) return gfx_err_unsupported;
  // Unlike gfx_stretch_blt, a negative size doesn't mirror here but copies nothing. The test comes
  // before the source is asked for pixels, so an empty copy succeeds from any context.
  if (width <= 0 || height <= 0) return gfx_ok;
  cairo_surface_t *s = dc_source_surface(src);
  if (!s) return gfx_err_device;
  return paint_scaled(dst, s, x, y, width, height, sx, sy, width, height, CAIRO_OPERATOR_SOURCE,
                      CAIRO_FILTER_NEAREST, 1, {src});
}

int gfx_stretch_blt(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx, int sy,
                    int swidth, int sheight, uint32_t rop) {
  if (!dst || !src) return gfx_err_invalid;
  if (rop != gfx_rop_srccopy) return gfx_err_unsupported;
  cairo_surface_t *s = dc_source_surface(src);
  if (!s) return gfx_err_device;
  // Signed sizes go on as they are for make_axis to sort out, and a zero size ends as gfx_ok in
  // clip_axis.
  return paint_scaled(dst, s, x, y, width, height, sx, sy, swidth, sheight, CAIRO_OPERATOR_SOURCE,
                      filter_of(dst), 1, {src});
}

int gfx_alpha_blend(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx, int sy,
                    int swidth, int sheight, gfx_blend blend) {
  if (!dst || !src || width <= 0 || height <= 0) return gfx_err_invalid;
  cairo_surface_t *s = dc_source_surface(src);
  if (!s) return gfx_err_device;
  if (!source_rect_on_page(s, sx, sy, swidth, sheight)) return gfx_err_invalid;
  // Tested after the rectangles, so a bad one is reported even when nothing would be drawn.
  if (blend.constant_alpha == 0) return gfx_ok;
  double ca = blend.constant_alpha / 255.0;
  bool per_pixel = (blend.alpha_format & gfx_ac_src_alpha) &&
                   cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  // A source format without alpha is opaque already and can be painted directly; just ARGB32
  // without gfx_ac_src_alpha needs the copy below.
  if (per_pixel || cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32)
    return paint_scaled(dst, s, x, y, width, height, sx, sy, swidth, sheight, CAIRO_OPERATOR_OVER,
                        filter_of(dst), ca, {src});
  // Without per-pixel alpha the source counts as opaque whatever its alpha bytes say.
  cairo_surface_t *opaque = copy_part(s, sx, sy, swidth, sheight, CAIRO_FORMAT_RGB24);
  // The copy starts at the source rectangle's corner, so painting reads from (0, 0), while sx and
  // sy go along for carry_text to find the runs in src.
  int rc = cairo_surface_status(opaque) == CAIRO_STATUS_SUCCESS
               ? paint_scaled(dst, opaque, x, y, width, height, 0, 0, swidth, sheight,
                              CAIRO_OPERATOR_OVER, filter_of(dst), ca, {src, nullptr, sx, sy})
               : gfx_err_memory;
  cairo_surface_destroy(opaque);
  return rc;
}

int gfx_transparent_blt(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx,
                        int sy, int swidth, int sheight, gfx_color key) {
  if (!dst || !src || width <= 0 || height <= 0) return gfx_err_invalid;
  cairo_surface_t *s = dc_source_surface(src);
  if (!s) return gfx_err_device;
  if (!source_rect_on_page(s, sx, sy, swidth, sheight)) return gfx_err_invalid;
  // The key is matched on the unscaled pixels. Painting then stays nearest-pixel whatever the
  // stretch mode, as smoothing would blend the edges of the holes.
  cairo_surface_t *keyed = keyed_part(s, sx, sy, swidth, sheight, color_resolve(key));
  int rc = cairo_surface_status(keyed) == CAIRO_STATUS_SUCCESS
               ? paint_scaled(dst, keyed, x, y, width, height, 0, 0, swidth, sheight,
                              CAIRO_OPERATOR_OVER, CAIRO_FILTER_NEAREST, 1, {src, nullptr, sx, sy})
               : gfx_err_memory;
  cairo_surface_destroy(keyed);
  return rc;
}

// Gradients.
int gfx_gradient_fill(gfx_dc *dc, const gfx_trivertex *vertices, uint32_t vertex_count,
                      const gfx_gradient_rect *rects, uint32_t rect_count, uint32_t mode) {
  if (!dc || !vertices || !rects) return gfx_err_invalid;
  if (mode != gfx_gradient_fill_rect_h && mode != gfx_gradient_fill_rect_v)
    return gfx_err_unsupported;
  // All indices are checked before the first rectangle is painted, so a bad one leaves the page as
  // it was.
  for (uint32_t i = 0; i < rect_count; i++)
    if (rects[i].upper_left >= vertex_count || rects[i].lower_right >= vertex_count)
      return gfx_err_invalid;
  dc_begin(dc);
  int rc = gfx_ok;
  // Stops at the first failure; rectangles painted before it stay, and dc_drawn still runs.
  for (uint32_t i = 0; i < rect_count && rc == gfx_ok; i++)
    rc = gradient_rect(dc, vertices[rects[i].upper_left], vertices[rects[i].lower_right],
                       mode == gfx_gradient_fill_rect_v);
  dc_drawn(dc);
  return rc;
}

// Packed DIBs.
int gfx_stretch_dib(gfx_dc *dst, int x, int y, int width, int height, int sx, int sy, int swidth,
                    int sheight, const void *packed_dib, size_t size) {
  if (!dst || !packed_dib) return gfx_err_invalid;
  decoded_image img;
  // false: the data starts at the DIB header, with no file header before it.
  int rc = dib_decode(static_cast<const uint8_t *>(packed_dib), size, false, &img);
  if (rc != gfx_ok) return rc;
  cairo_surface_t *s = surface_from_decoded(img);
  if (!s) return gfx_err_memory;
  // No text source is given, so the picture covers the texts under it and brings none.
  rc = paint_scaled(dst, s, x, y, width, height, sx, sy, swidth, sheight, CAIRO_OPERATOR_SOURCE,
                    filter_of(dst), 1);
  cairo_surface_destroy(s);
  return rc;
}

}  // extern "C"
