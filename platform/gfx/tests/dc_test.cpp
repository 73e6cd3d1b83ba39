// Device contexts: defaults, device capabilities, PDF and PNG output pages, page pixels, and
// the lifetime of pens and brushes selected into contexts.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/gfx/blit.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/text.h"
#include "testsupport/pixels.h"

namespace {

using namespace gfx_test;

// Exercises contexts through the public calls and judges them by what can be read back: settings,
// capabilities, pixels and the bytes of written files. The file tests take a path from here, with
// the process id in the name so that parallel runs do not collide, destroy the context to complete
// the output, then read it and unlink it. The test of pens and brushes depends on its order of
// calls, because each step works on the selections and deletions left by the earlier ones.
std::string temp_path(const char *name) {
  return std::string(GFX_SAMPLE_DIR) + "/" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened reads as an empty string, so the caller checks the size before the
// contents. Binary mode keeps the bytes unchanged.
std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GfxDc, NewContextsStartAsGdiOnes) {
  page p(20, 10);
  EXPECT_EQ(gfx_get_pixel(p, 19, 9), white);
  EXPECT_EQ(gfx_pen_color(gfx_dc_pen(p)), black);
  EXPECT_EQ(gfx_brush_color(gfx_dc_brush(p)), white);
  EXPECT_NE(gfx_dc_font(p), nullptr);
  EXPECT_EQ(gfx_text_color(p), black);
  EXPECT_EQ(gfx_bk_color(p), white);
  EXPECT_EQ(gfx_bk_mode(p), gfx_bk_opaque);
  EXPECT_EQ(gfx_text_align(p), 0u);
  EXPECT_EQ(gfx_dc_caps(p, gfx_cap_logpixelsy), 96);
  EXPECT_EQ(gfx_dc_caps(p, gfx_cap_horzres), 20);
  EXPECT_EQ(gfx_dc_caps(p, gfx_cap_vertres), 10);
  EXPECT_EQ(gfx_dc_caps(p, gfx_cap_bitspixel), 24);
  EXPECT_EQ(gfx_dc_caps(p, 9999), 0);
  page layer(4, 4, gfx_image_argb32);
  EXPECT_EQ(gfx_dc_caps(layer, gfx_cap_bitspixel), 32);
  int stride = 0;
  const uint8_t *px = gfx_dc_pixels(layer, &stride);
  ASSERT_NE(px, nullptr);
  // Pixels lie in memory as B, G, R, A, so byte 3 is the alpha of the first pixel.
  EXPECT_EQ(px[3], 0) << "an argb32 page starts transparent";
  // Four pixels of 4 bytes need 16 bytes; a row may be padded beyond that.
  EXPECT_GE(stride, 16);

  int err = -1;
  // Three refusals: a zero width, a height one past the limit, and an unknown format.
  EXPECT_EQ(gfx_dc_create_image(0, 10, gfx_image_rgb24, &err), nullptr);
  EXPECT_EQ(err, gfx_err_invalid);
  EXPECT_EQ(gfx_dc_create_image(10, gfx_max_size + 1, gfx_image_rgb24, &err), nullptr);
  EXPECT_EQ(gfx_dc_create_image(10, 10, 7, &err), nullptr);
  EXPECT_EQ(gfx_set_bk_mode(p, 9), 0) << "unknown mode refused";
  EXPECT_EQ(gfx_bk_mode(p), gfx_bk_opaque);
}

TEST(GfxDc, PdfPagesMakeADocument) {
  std::string path = temp_path("doc.pdf");
  int err = -1;
  // The page size is in points, 72 to the inch: 612 / 72 * 300 = 2550 pixels across and 792 / 72 *
  // 300 = 3300 down.
  gfx_dc *dc = gfx_dc_create_pdf(path.c_str(), 612, 792, 300, &err);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(err, gfx_ok);
  EXPECT_EQ(gfx_dc_caps(dc, gfx_cap_logpixelsy), 300);
  EXPECT_EQ(gfx_dc_width(dc), 2550) << "8.5 inches at 300 pixels";
  EXPECT_EQ(gfx_dc_height(dc), 3300);
  gfx_logfont lf = {};
  // A negative height in a GDI LOGFONT asks for the character height; 50 pixels at 300 to the inch
  // are 12 points.
  lf.height = -50;
  strcpy(lf.face, "Times New Roman");
  gfx_font *f = gfx_font_create(&lf);
  gfx_select_font(dc, f);
  gfx_rectangle(dc, 300, 300, 2250, 600);
  // The length counts bytes: 13 before \x80, one for it and 6 after. The space behind \x80 also
  // ends the hex escape, which would otherwise take in the digits.
  EXPECT_EQ(gfx_text_out(dc, 350, 400, "Invoice 1042 \x80 12,50", 20), gfx_ok);
  EXPECT_EQ(gfx_get_pixel(dc, 300, 300), gfx_color_invalid) << "a PDF page has no pixels";
  page p(4, 4);
  EXPECT_EQ(gfx_bit_blt(p, 0, 0, 4, 4, dc, 0, 0, gfx_rop_srccopy), gfx_err_device);
  EXPECT_EQ(gfx_dc_end_page(dc), gfx_ok);
  // This page gets no gfx_dc_end_page of its own; gfx_dc_destroy has to finish it for the count of
  // 2 below to hold.
  gfx_text_out(dc, 350, 400, "Page two", 8);
  // Takes f out of the context before it is deleted.
  gfx_select_font(dc, gfx_stock_font(gfx_stock_system_font));
  gfx_font_delete(f);
  EXPECT_EQ(gfx_dc_destroy(dc), gfx_ok);
  std::string pdf = file_text(path);
  ASSERT_GE(pdf.size(), 5u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  size_t pages = 0;
  // The search text also matches the page tree's "/Type /Pages", so the 12-character comparison
  // leaves those hits out and counts only single pages.
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1))
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  EXPECT_EQ(pages, 2u);
  // Times New Roman was asked for, but the name looked for is that of the face that stands in for
  // it.
  EXPECT_NE(pdf.find("Liberation"), std::string::npos) << "the face is embedded";
  unlink(path.c_str());

  EXPECT_EQ(gfx_dc_create_pdf("/nonexistent/folder/x.pdf", 612, 792, 300, &err), nullptr);
  EXPECT_EQ(err, gfx_err_io);
  EXPECT_EQ(gfx_dc_create_pdf(path.c_str(), 0, 792, 300, &err), nullptr);
  EXPECT_EQ(err, gfx_err_invalid);
}

TEST(GfxDc, PngPagesAreWrittenInTurn) {
  std::string path = temp_path("page.png");
  // Later pages get a number before the extension: 123_page.png is followed by 123_page-2.png.
  std::string second = path.substr(0, path.size() - 4) + "-2.png";
  gfx_dc *dc = gfx_dc_create_png(path.c_str(), 40, 30, 150, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(gfx_dc_caps(dc, gfx_cap_logpixelsx), 150);
  gfx_pat_blt(dc, 0, 0, 10, 10, gfx_rop_blackness);
  EXPECT_EQ(gfx_dc_end_page(dc), gfx_ok);
  EXPECT_EQ(gfx_get_pixel(dc, 0, 0), white) << "the next page starts white";
  gfx_set_pixel(dc, 5, 5, red);
  EXPECT_EQ(gfx_dc_destroy(dc), gfx_ok) << "writes the last page";
  for (const std::string &file : {path, second}) {
    gfx_picture *pic = nullptr;
    ASSERT_EQ(gfx_picture_load_file(file.c_str(), &pic), gfx_ok) << file;
    EXPECT_EQ(gfx_picture_width(pic), 40);
    page p(40, 30);
    gfx_picture_draw(pic, p, 0, 0, 40, 30);
    // (5, 5) tells the files apart: it lies in the black square of the first page and is the one
    // red pixel of the second. (20, 20) is drawn on by neither.
    EXPECT_EQ(gfx_get_pixel(p, 5, 5), file == path ? black : red) << file;
    EXPECT_EQ(gfx_get_pixel(p, 20, 20), white) << file;
    gfx_picture_destroy(pic);
    unlink(file.c_str());
  }
  page img(4, 4);
  // Only output pages can be ended; a plain image context has no file to write a page to.
  EXPECT_EQ(gfx_dc_end_page(img), gfx_err_device);
  EXPECT_EQ(gfx_dc_write_png(img, "/nonexistent/folder/x.png"), gfx_err_io);
}

TEST(GfxDc, SelectedObjectsOutliveTheirDelete) {
  page p(16, 16);
  gfx_pen *pen = gfx_pen_create(gfx_ps_solid, 1, red);
  ASSERT_NE(pen, nullptr);
  // Selecting returns the pen that was selected before: first the stock one, then, on reselecting,
  // the pen itself.
  EXPECT_EQ(gfx_select_pen(p, pen), gfx_stock_pen(gfx_stock_black_pen));
  EXPECT_EQ(gfx_select_pen(p, pen), pen) << "reselecting keeps it";
  EXPECT_EQ(gfx_pen_delete(pen), gfx_ok);
  EXPECT_EQ(gfx_select_pen(p, pen), nullptr) << "deleted: refused even where it is selected";
  gfx_move_to(p, 0, 0, nullptr);
  gfx_line_to(p, 10, 0);
  EXPECT_EQ(gfx_get_pixel(p, 5, 0), red) << "still selected, still drawn with";
  EXPECT_EQ(gfx_pen_delete(pen), gfx_err_invalid) << "deleted twice";
  page other(4, 4);
  EXPECT_EQ(gfx_select_pen(other, pen), nullptr) << "a deleted pen is not selected anew";
  gfx_select_pen(p, gfx_stock_pen(gfx_stock_white_pen));  // the last reference goes
  // From here on pen points to a freed object, so these two calls check that a stale handle is
  // refused.
  EXPECT_EQ(gfx_select_pen(p, pen), nullptr) << "a freed pen is refused";
  EXPECT_EQ(gfx_pen_delete(pen), gfx_err_invalid);

  gfx_brush *b = gfx_brush_create_solid(green);
  gfx_select_brush(p, b);
  gfx_select_brush(other, b);
  // Both contexts hold the brush at this point, so deleting it only bars new uses.
  gfx_brush_delete(b);
  // Lies away from the red line on row 0, so a white pixel here shows that the refused fill drew
  // nothing.
  const gfx_rect corner = {0, 10, 2, 12};
  EXPECT_EQ(gfx_fill_rect(p, &corner, b), gfx_err_invalid) << "deleted, though selected";
  EXPECT_EQ(gfx_get_pixel(p, 0, 10), white);
  gfx_dc_destroy(other.dc);  // one context lets go; the other still holds it
  // Gives the page object a live context again in place of the destroyed one.
  other.dc = gfx_dc_create_image(4, 4, gfx_image_rgb24, nullptr);
  // With the null pen the rectangle has no outline, so the green at (2, 5) can only come from the
  // deleted brush still selected in p.
  gfx_select_pen(p, gfx_stock_pen(gfx_stock_null_pen));
  gfx_rectangle(p, 0, 4, 8, 8);
  EXPECT_EQ(gfx_get_pixel(p, 2, 5), green);

  EXPECT_EQ(gfx_pen_delete(gfx_stock_pen(gfx_stock_black_pen)), gfx_ok) << "stock: no-op";
  EXPECT_EQ(gfx_pen_delete(nullptr), gfx_err_invalid);
  EXPECT_EQ(gfx_select_brush(p, nullptr), nullptr);
  EXPECT_EQ(gfx_pen_create(99, 1, black), nullptr);
  gfx_pen *wide_dash = gfx_pen_create(gfx_ps_dash, 3, black);
  EXPECT_EQ(gfx_pen_width(wide_dash), 3);
  gfx_pen_delete(wide_dash);
  // The index names a stock brush, so asking for it as a pen gives null and not an object of the
  // wrong kind.
  EXPECT_EQ(gfx_stock_pen(gfx_stock_white_brush), nullptr);
}

}  // namespace
