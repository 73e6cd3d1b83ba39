// A sample page for a person to look at: lines and pen styles, rectangles and brushes, a
// gradient cell, translucent bands, a picture, and text in three faces, written as
// gfx_sample.png into the build folder.
#include <cstring>
#include <string>

#include "platform/gfx/blit.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/text.h"
#include "testsupport/pixels.h"

namespace {

using namespace gfx_test;

void say(gfx_dc *dc, const char *face, int height, int weight, bool italic, int x, int y,
         const char *text) {
  gfx_logfont lf = {};
  lf.height = height;
  lf.weight = weight;
  lf.italic = italic;
  strncpy(lf.face, face, sizeof lf.face - 1);
  gfx_font *f = gfx_font_create(&lf);
  ASSERT_NE(f, nullptr);
  gfx_font *old = gfx_select_font(dc, f);
  gfx_text_out(dc, x, y, text, int(strlen(text)));
  gfx_select_font(dc, old);
  gfx_font_delete(f);
}

TEST(GfxSample, WritesAPageToLookAt) {
  page p(480, 320);
  gfx_set_bk_mode(p, gfx_bk_transparent);

  // Lines: solid, dashed, dotted, wide, diagonal.
  const int styles[] = {gfx_ps_solid, gfx_ps_dash, gfx_ps_dot, gfx_ps_dashdot, gfx_ps_solid};
  for (int i = 0; i < 5; i++) {
    gfx_pen *pen = gfx_pen_create(styles[i], i == 4 ? 3 : 1, gfx_rgb(0, 0, 128));
    gfx_pen *old = gfx_select_pen(p, pen);
    gfx_move_to(p, 10, 10 + i * 8, nullptr);
    gfx_line_to(p, 150, 10 + i * 8);
    gfx_select_pen(p, old);
    gfx_pen_delete(pen);
  }
  gfx_move_to(p, 10, 60, nullptr);
  gfx_line_to(p, 150, 100);

  // Rectangles with a solid, a hatch and a pattern brush.
  gfx_brush *solid = gfx_brush_create_solid(gfx_rgb(255, 220, 120));
  gfx_brush *hatch = gfx_brush_create_hatch(gfx_hs_diagcross, gfx_rgb(0, 128, 0));
  gfx_select_brush(p, solid);
  gfx_rectangle(p, 170, 10, 230, 50);
  gfx_select_brush(p, hatch);
  gfx_rectangle(p, 240, 10, 300, 50);
  gfx_select_brush(p, gfx_stock_brush(gfx_stock_white_brush));
  gfx_brush_delete(solid);
  gfx_brush_delete(hatch);
  gfx_select_brush(p, gfx_stock_brush(gfx_stock_ltgray_brush));
  gfx_ellipse(p, 310, 10, 370, 50);

  // A gradient cell with a raised edge, and a translucent band over it.
  const gfx_trivertex v[2] = {{170, 60, 0xFF00, 0xFF00, 0xFF00, 0},
                              {470, 110, 0x4000, 0x6000, 0xC000, 0}};
  const gfx_gradient_rect r = {0, 1};
  gfx_gradient_fill(p, v, 2, &r, 1, gfx_gradient_fill_rect_v);
  gfx_select_pen(p, gfx_stock_pen(gfx_stock_white_pen));
  gfx_move_to(p, 170, 109, nullptr);
  gfx_line_to(p, 170, 60);
  gfx_line_to(p, 470, 60);
  gfx_select_pen(p, gfx_stock_pen(gfx_stock_black_pen));
  gfx_line_to(p, 470, 110);
  gfx_line_to(p, 169, 110);
  gfx_draw_line_alpha(p, 380, 60, 380, 110, 20, 0x60FF0000);
  gfx_fill_rect_alpha(p, 200, 70, 60, 30, 0x8000FF00);

  // A picture stretched in, and a colour-keyed copy of it.
  gfx_picture *pic = gfx_picture_create(4, 4, 24, 0, nullptr);
  gfx_dc *pdc = gfx_picture_get_dc(pic, nullptr);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) gfx_set_pixel(pdc, x, y, (x + y) % 2 ? gfx_rgb(200, 0, 0) : white);
  gfx_picture_release_dc(pic);
  gfx_picture_draw(pic, p, 380, 10, 40, 40);
  gfx_picture_set_transparent_color(pic, white);
  gfx_picture_draw(pic, p, 430, 10, 40, 40);
  gfx_picture_destroy(pic);

  // Text in three faces, with Windows-1252 characters.
  gfx_set_text_color(p, black);
  say(p, "Arial", -16, 400, false, 10, 125,
      "Arial: Invoice total \x80 1.234,56 (caf\xE9, na\xEFve)");
  say(p, "Arial", -16, 700, false, 10, 150, "Arial bold: Customer \x93Nordwind\x94 \x96 paid");
  say(p, "Times New Roman", -18, 400, false, 10, 180, "Times New Roman: Statement of account");
  say(p, "Times New Roman", -18, 400, true, 10, 205,
      "Times italic: \xC4rger \xDC"
      "ber \xD6l");
  say(p, "Courier New", -14, 400, false, 10, 235, "Courier New: 0001  WIDGET    12.50  \xA7");
  say(p, "Courier New", -14, 400, false, 10, 252, "Courier New: 0002  iiiiii     1.00  |");
  gfx_set_bk_mode(p, gfx_bk_opaque);
  gfx_set_bk_color(p, gfx_rgb(0, 0, 96));
  gfx_set_text_color(p, white);
  say(p, "Arial", 20, 400, false, 10, 280, " Opaque white on dark blue ");
  gfx_set_bk_mode(p, gfx_bk_transparent);
  gfx_set_text_color(p, gfx_rgb(128, 0, 0));
  gfx_logfont lf = {};
  lf.height = -14;
  lf.escapement = 900;
  strcpy(lf.face, "Arial");
  gfx_font *up = gfx_font_create(&lf);
  gfx_font *old = gfx_select_font(p, up);
  gfx_text_out(p, 450, 300, "Turned", 6);
  gfx_select_font(p, old);
  gfx_font_delete(up);

  std::string path = std::string(GFX_SAMPLE_DIR) + "/gfx_sample.png";
  ASSERT_EQ(gfx_dc_write_png(p, path.c_str()), gfx_ok);
  gfx_picture *back = nullptr;
  ASSERT_EQ(gfx_picture_load_file(path.c_str(), &back), gfx_ok);
  EXPECT_EQ(gfx_picture_width(back), 480);
  gfx_picture_destroy(back);
}

}  // namespace
