// The drawing log: what a listener is told is enough to draw the same picture with cairo alone,
// and nothing is told once the listener is taken away.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/blit.h"
#include "platform/gfx/draw_log.h"
#include "platform/gfx/text.h"
#include "testsupport/pixels.h"

namespace {

using namespace gfx_test;

// Redraws what it is told onto a cairo surface of its own, as the paint benchmark does.
struct replay {
  // Declared before cr because members are initialised in declaration order and cairo_create()
  // needs the finished surface. Both are owned here and released in the destructor.
  cairo_surface_t *surface;
  cairo_t *cr;
  int told = 0;
  replay(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), cr(cairo_create(surface)) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // This setting governs shapes: without antialiasing a filled rectangle covers whole pixels.
    // Text takes its antialiasing from the font options below, which cairo_set_font_options()
    // copies, so they can be destroyed at once.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_t *o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
  }
  ~replay() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  static void rect(void *ctx, gfx_dc *, int x, int y, int w, int h, uint32_t argb) {
    auto *r = static_cast<replay *>(ctx);
    // The colour comes with straight alpha in the top byte, which is what cairo_set_source_rgba()
    // expects: 0x80FF0000 becomes red 1.0, green 0, blue 0 and alpha 128/255, about one half.
    cairo_set_source_rgba(r->cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    cairo_rectangle(r->cr, x, y, w, h);
    cairo_fill(r->cr);
    r->told++;
  }
  static void gradient(void *ctx, gfx_dc *, int x, int y, int w, int h, gfx_color from,
                       gfx_color to, bool vertical) {
    auto *r = static_cast<replay *>(ctx);
    // The stops sit on the centres of the first and last pixel, so those two take the end colours
    // exactly. With y 5 and h 40 the pattern runs from 5.5 to 44.5, the centres of rows 5 and 44.
    cairo_pattern_t *p = vertical ? cairo_pattern_create_linear(0, y + 0.5, 0, y + h - 0.5)
                                  : cairo_pattern_create_linear(x + 0.5, 0, x + w - 0.5, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, gfx_red(from) / 255.0, gfx_green(from) / 255.0,
                                     gfx_blue(from) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, gfx_red(to) / 255.0, gfx_green(to) / 255.0,
                                     gfx_blue(to) / 255.0);
    cairo_set_source(r->cr, p);
    cairo_rectangle(r->cr, x, y, w, h);
    cairo_fill(r->cr);
    cairo_pattern_destroy(p);
    r->told++;
  }
  static void glyphs(void *ctx, gfx_dc *, const gfx_log_glyphs *g) {
    auto *r = static_cast<replay *>(ctx);
    std::vector<cairo_glyph_t> run;
    // Each glyph has its own x but the run shares one y, and the font matrix below has no
    // translation, so the positions alone place the text.
    for (int i = 0; i < g->count; i++) run.push_back({g->glyphs[i], g->x[i], g->y});
    cairo_matrix_t m;
    cairo_matrix_init(&m, g->matrix[0], g->matrix[1], g->matrix[2], g->matrix[3], 0, 0);
    cairo_set_font_face(r->cr, static_cast<cairo_font_face_t *>(const_cast<void *>(g->cairo_face)));
    cairo_set_font_matrix(r->cr, &m);
    cairo_set_source_rgb(r->cr, gfx_red(g->color) / 255.0, gfx_green(g->color) / 255.0,
                         gfx_blue(g->color) / 255.0);
    cairo_show_glyphs(r->cr, run.data(), g->count);
    r->told++;
  }
  gfx_color pixel(int x, int y) {
    // cairo may hold drawing back until a flush, so the bytes are read after one. Each RGB24 pixel
    // is a native 32-bit word with red in bits 16 to 23. Nothing checks x and y, so they must lie
    // on the surface.
    cairo_surface_flush(surface);
    const uint8_t *row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const uint32_t px = reinterpret_cast<const uint32_t *>(row)[x];
    return gfx_rgb(px >> 16, px >> 8, px);
  }
};

// Rectangles, a frame, a line, a gradient, opaque and transparent text and a translucent band,
// drawn through the layer while the log is on: cairo alone draws the same pixels from it.
TEST(GfxDrawLog, TellsEnoughToDrawTheSamePicture) {
  page p(200, 100);
  replay r(200, 100);
  const gfx_draw_listener l{&r, replay::rect, replay::gradient, replay::glyphs, nullptr};
  gfx_set_draw_listener(&l);
  gfx_brush *teal = gfx_brush_create_solid(gfx_rgb(0, 128, 128));
  const gfx_rect cell = {5, 5, 60, 40}, frame = {70, 5, 120, 40};
  gfx_fill_rect(p, &cell, teal);
  gfx_frame_rect(p, &frame, teal);
  gfx_move_to(p, 5, 50, nullptr);
  gfx_line_to(p, 150, 50);
  const gfx_trivertex v[2] = {{130, 5, 0xFF00, 0x8000, 0, 0}, {195, 45, 0x2000, 0, 0xFF00, 0}};
  const gfx_gradient_rect gr = {0, 1};
  gfx_gradient_fill(p, v, 2, &gr, 1, gfx_gradient_fill_rect_v);
  gfx_logfont lf = {};
  lf.height = -14;
  std::strcpy(lf.face, "Arial");
  gfx_font *f = gfx_font_create(&lf);
  ASSERT_NE(f, nullptr);
  gfx_select_font(p, f);
  gfx_set_text_color(p, blue);
  gfx_text_out(p, 8, 60, "Opaque text", 11);
  gfx_set_bk_mode(p, gfx_bk_transparent);
  gfx_text_out(p, 110, 60, "Over it", 7);
  lf.underline = 1;
  gfx_font *under = gfx_font_create(&lf);
  gfx_select_font(p, under);
  gfx_text_out(p, 110, 30, "Underlined", 10);
  gfx_fill_rect_alpha(p, 0, 80, 200, 10, 0x80FF0000);
  gfx_set_draw_listener(nullptr);
  const int told = r.told;
  // Repeats the first fill with the same brush, so the page keeps its look and the comparison
  // below still holds although the replay was not told of it.
  gfx_fill_rect(p, &cell, teal);
  EXPECT_EQ(r.told, told) << "nothing told without a listener";

  int worst = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 200; x++)
      worst = std::max(worst, channel_diff(gfx_get_pixel(p, x, y), r.pixel(x, y)));
  EXPECT_LE(worst, 1);
  // Two pictures that both lack text would match as well. Rows 55 to 74 lie between the line at
  // row 50 and the band from row 80, which leaves this strip to the two texts drawn at y 60.
  EXPECT_NE(count_not(p, {0, 55, 200, 75}, white), 0) << "the texts were drawn";
  gfx_select_font(p, gfx_stock_font(gfx_stock_system_font));
  gfx_font_delete(f);
  gfx_font_delete(under);
  gfx_brush_delete(teal);
}

}  // namespace
