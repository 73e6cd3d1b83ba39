// Drawing primitives: which pixels lines, rectangles and fills cover, pen styles, the brushes,
// clipping, single pixels and the translucent line and rectangle.
#include <cairo.h>

#include <cstring>
#include <vector>

#include "platform/gfx/picture.h"
#include "platform/gfx/region.h"
#include "testsupport/pixels.h"

namespace {

using namespace gfx_test;

// Black-on-white line cases: what a row (or column) shows and how many pixels are black.
struct line_case {
  const char *name;
  int style, width;
  int x0, y0, x1, y1;
  bool row;  // check row `at` from 0, else column `at`
  int at;
  const char *expect;  // '#' black, '.' white, from 0 on
  // A negative value skips the count. The wide-pen cases use it: their strips do not reach the
  // right end of the line, so the table says nothing about how a wide line ends.
  int black;           // black pixels on the whole page
};

// The end point is left out in either direction: 3 to 9 blackens 3..8, while 9 to 3 blackens 9..4,
// six pixels each. Dash dot repeats every 24 pixels (9 on, 6 off, 3 on, 6 off), so 30 pixels give
// 9 + 3 + 6 = 18 black. The far-off line spans 4,000,000,000, more than a signed 32-bit number
// holds, and must still cover the 64 pixels of its row.
const line_case line_cases[] = {
    {"horizontal, end excluded", gfx_ps_solid, 1, 3, 2, 9, 2, true, 2, "...######...", 6},
    {"horizontal right to left", gfx_ps_solid, 1, 9, 2, 3, 2, true, 2, "....######..", 6},
    {"vertical", gfx_ps_solid, 0, 4, 1, 4, 6, false, 4, ".#####...", 5},
    {"diagonal", gfx_ps_solid, 1, 0, 0, 5, 5, true, 4, "....#.", 5},
    {"single step", gfx_ps_solid, 1, 7, 7, 8, 7, true, 7, ".......#..", 1},
    {"zero length", gfx_ps_solid, 1, 7, 7, 7, 7, true, 7, "..........", 0},
    {"null pen", gfx_ps_null, 1, 0, 3, 20, 3, true, 3, "....................", 0},
    {"width 2 covers two rows", gfx_ps_solid, 2, 10, 20, 30, 20, false, 20,
     "...................##...", -1},
    {"width 3 covers three rows", gfx_ps_solid, 3, 10, 20, 30, 20, false, 20,
     "...................###..", -1},
    {"dash 18 on 6 off", gfx_ps_dash, 1, 0, 5, 48, 5, true, 5,
     "##################......##################......", 36},
    {"dot 3 on 3 off", gfx_ps_dot, 1, 0, 5, 15, 5, true, 5, "###...###...###.", 9},
    {"dash dot", gfx_ps_dashdot, 1, 0, 5, 30, 5, true, 5, "#########......###......######.", 18},
    {"wide dashed pen is solid", gfx_ps_dash, 2, 0, 30, 40, 30, true, 30,
     "########################", -1},
    {"far-off ends", gfx_ps_solid, 1, -2000000000, 9, 2000000000, 9, true, 9, "################",
     64},
};

TEST(GfxLines, PixelsCovered) {
  for (const line_case &c : line_cases) {
    page p;
    gfx_set_bk_mode(p, gfx_bk_transparent);
    gfx_pen *pen = gfx_pen_create(c.style, c.width, black);
    // The null style must also yield a real pen object; that it draws nothing is checked through
    // the pixel count of 0.
    ASSERT_NE(pen, nullptr) << c.name;
    gfx_select_pen(p, pen);
    gfx_move_to(p, c.x0, c.y0, nullptr);
    ASSERT_EQ(gfx_line_to(p, c.x1, c.y1), gfx_ok) << c.name;
    // The length of the expected strip decides how many pixels are compared. Stray black beyond
    // the strip is caught by the count over the page below.
    int n = int(strlen(c.expect));
    std::string got = c.row ? row_of(p, c.at, 0, n, black) : column_of(p, c.at, 0, n, black);
    EXPECT_EQ(got, c.expect) << c.name;
    if (c.black >= 0) {
      EXPECT_EQ(count_color(p, {0, 0, 64, 64}, black), c.black) << c.name;
    }
    // This holds for the zero length and null pen cases too, so the position has to move even when
    // no pixel is drawn.
    gfx_point cp = gfx_current_position(p);
    EXPECT_TRUE(cp.x == c.x1 && cp.y == c.y1) << c.name << ": current position moves to the end";
    gfx_select_pen(p, gfx_stock_pen(gfx_stock_black_pen));
    gfx_pen_delete(pen);
  }
}

TEST(GfxLines, StyledGapsTakeTheBackgroundWhenOpaque) {
  // The black dots must be the same in both modes. Only the gaps differ: over two periods of 3 on
  // and 3 off, the red strip is the exact complement of the black one when opaque, and empty when
  // transparent.
  for (int mode : {gfx_bk_opaque, gfx_bk_transparent}) {
    page p;
    gfx_set_bk_mode(p, mode);
    gfx_set_bk_color(p, red);
    gfx_pen *pen = gfx_pen_create(gfx_ps_dot, 1, black);
    gfx_select_pen(p, pen);
    gfx_move_to(p, 0, 1, nullptr);
    gfx_line_to(p, 12, 1);
    EXPECT_EQ(row_of(p, 1, 0, 12, black), "###...###...");
    EXPECT_EQ(row_of(p, 1, 0, 12, red), mode == gfx_bk_opaque ? "...###...###" : "............");
    gfx_pen_delete(pen);
  }
}

TEST(GfxLines, PolylineClosesARectangleWithoutGapsOrDoubles) {
  page p;
  // The first point is repeated at the end to close the figure. Each segment leaves out its own
  // end pixel and the next one starts there, so rows 2 and 6 show the eight pixels 2..9 without a
  // hole at a corner.
  const gfx_point pts[] = {{2, 2}, {9, 2}, {9, 6}, {2, 6}, {2, 2}};
  ASSERT_EQ(gfx_polyline(p, pts, 5), gfx_ok);
  for (int y = 2; y <= 6; y++) {
    const char *want = y == 2 || y == 6 ? "..########.." : "..#......#..";
    EXPECT_EQ(row_of(p, y, 0, 12, black), want) << "row " << y;
  }
  // A new page starts at x 0 and the last point has x 2, so a polyline that moved the position
  // would show here.
  EXPECT_EQ(gfx_current_position(p).x, 0) << "Polyline leaves the current position alone";
}

// Rectangle, FillRect and FrameRect leave out the right and bottom edges.
TEST(GfxRectangles, RightAndBottomEdgesExcluded) {
  page p;
  gfx_brush *fill = gfx_brush_create_solid(red);
  gfx_select_brush(p, fill);
  // Covers columns 10..19 and rows 10..14. The one-pixel outline lies inside that box, which
  // leaves columns 11..18 of rows 11..13 for the brush.
  ASSERT_EQ(gfx_rectangle(p, 10, 10, 20, 15), gfx_ok);
  EXPECT_EQ(ink_box(p, {0, 0, 64, 64}, white).right, 20);
  EXPECT_EQ(row_of(p, 10, 8, 22, black), "..##########..") << "top edge in the pen";
  EXPECT_EQ(row_of(p, 12, 8, 22, black), "..#........#..") << "sides in the pen";
  EXPECT_EQ(row_of(p, 12, 8, 22, red), "...########...") << "inside in the brush";
  EXPECT_EQ(row_of(p, 14, 8, 22, black), "..##########..") << "bottom edge is row 14";
  EXPECT_EQ(row_of(p, 15, 8, 22, white), "##############");

  page q;
  gfx_select_brush(q, fill);
  gfx_select_pen(q, gfx_stock_pen(gfx_stock_null_pen));
  gfx_rectangle(q, 20, 15, 10, 10);  // corners in either order
  EXPECT_EQ(ink_box(q, {0, 0, 64, 64}, white).right, 19) << "null pen: one pixel less";
  // Without an outline the last column and row are dropped as well: columns 10..18 and rows
  // 10..13, so 9 * 4 = 36 pixels.
  EXPECT_EQ(count_color(q, {0, 0, 64, 64}, red), 9 * 4);

  page f;
  const gfx_rect r = {10, 10, 20, 15};
  ASSERT_EQ(gfx_fill_rect(f, &r, fill), gfx_ok);
  EXPECT_EQ(count_color(f, {0, 0, 64, 64}, red), 50);
  EXPECT_EQ(count_color(f, {10, 10, 20, 15}, red), 50);
  // Unlike gfx_rectangle() above, which accepts its corners in either order, gfx_fill_rect()
  // treats left > right as empty and does not swap the edges.
  const gfx_rect inverted = {20, 15, 10, 10};
  gfx_fill_rect(f, &inverted, gfx_stock_brush(gfx_stock_black_brush));
  EXPECT_EQ(count_color(f, {0, 0, 64, 64}, black), 0) << "an inverted FillRect draws nothing";

  page fr;
  ASSERT_EQ(gfx_frame_rect(fr, &r, fill), gfx_ok);
  // The top and bottom rows give 10 pixels each. The three rows between them add only their left
  // and right pixel, so no corner is counted twice: 26 in all.
  EXPECT_EQ(count_color(fr, {0, 0, 64, 64}, red), 10 * 2 + 3 * 2);
  EXPECT_EQ(row_of(fr, 12, 8, 22, red), "..#........#..");
  // p and q still have the brush selected, so another takes its place before it is deleted. f and
  // fr were only handed it as an argument.
  gfx_select_brush(p, gfx_stock_brush(gfx_stock_white_brush));
  gfx_select_brush(q, gfx_stock_brush(gfx_stock_white_brush));
  gfx_brush_delete(fill);
}

TEST(GfxRectangles, EllipseAndPolygonStayInTheirBox) {
  page p;
  gfx_select_brush(p, gfx_stock_brush(gfx_stock_gray_brush));
  ASSERT_EQ(gfx_ellipse(p, 10, 10, 30, 20), gfx_ok);
  gfx_rect box = ink_box(p, {0, 0, 64, 64}, white);
  EXPECT_TRUE(box.left == 10 && box.top == 10 && box.right == 30 && box.bottom == 20)
      << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  EXPECT_EQ(gfx_get_pixel(p, 20, 15), 0x808080u) << "filled inside";
  EXPECT_EQ(gfx_get_pixel(p, 10, 10), white) << "corners stay out";

  page q;
  // The slanted side runs along x + y = 40. Row 10 is therefore filled from 10 to 29, while (25,
  // 25), with a sum of 50, lies beyond it though still within the bounding box.
  const gfx_point tri[] = {{10, 10}, {30, 10}, {10, 30}};
  gfx_select_brush(q, gfx_stock_brush(gfx_stock_black_brush));
  gfx_select_pen(q, gfx_stock_pen(gfx_stock_null_pen));
  ASSERT_EQ(gfx_polygon(q, tri, 3), gfx_ok);
  EXPECT_EQ(row_of(q, 10, 8, 32, black), "..####################..");
  EXPECT_EQ(gfx_get_pixel(q, 25, 25), white);
  page r;
  gfx_select_brush(r, gfx_stock_brush(gfx_stock_null_brush));
  gfx_round_rect(r, 5, 5, 40, 30, 10, 10);
  EXPECT_EQ(gfx_get_pixel(r, 20, 5), black) << "outline on the top edge";
  EXPECT_EQ(gfx_get_pixel(r, 5, 5), white) << "rounded corner";
  EXPECT_EQ(gfx_get_pixel(r, 20, 15), white) << "null brush leaves the inside";
}

// Which pixel of the 8 x 8 hatch cell (from the device origin) is drawn.
bool hatch_on(int style, int x, int y) {
  // Folds any page position into the cell, so the pattern repeats every 8 pixels from (0, 0).
  // Position (10, 13) becomes (2, 5), whose sum of 7 puts it on the backward diagonal.
  x &= 7;
  y &= 7;
  bool h = y == 0, v = x == 0, f = x == y, b = x + y == 7;
  switch (style) {
    case gfx_hs_horizontal:
      return h;
    case gfx_hs_vertical:
      return v;
    case gfx_hs_fdiagonal:
      return f;
    case gfx_hs_bdiagonal:
      return b;
    case gfx_hs_cross:
      return h || v;
    case gfx_hs_diagcross:
      return f || b;
  }
  return false;
}

TEST(GfxBrushes, HatchesAreAlignedToTheDeviceOrigin) {
  for (int style = gfx_hs_horizontal; style <= gfx_hs_diagcross; style++) {
    for (int mode : {gfx_bk_opaque, gfx_bk_transparent}) {
      page p;
      gfx_set_bk_mode(p, mode);
      gfx_set_bk_color(p, green);
      gfx_brush *b = gfx_brush_create_hatch(style, red);
      ASSERT_NE(b, nullptr);
      // Neither 3 nor 5 is a multiple of 8, so a hatch started at the corner of the rectangle
      // would fail: the first horizontal line belongs on row 8, not on row 5.
      const gfx_rect r = {3, 5, 22, 21};
      gfx_fill_rect(p, &r, b);
      int wrong = 0;
      // The loops go past the rectangle on each side, so a fill that spills over its edges counts
      // as wrong too.
      for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) {
          bool inside = x >= 3 && x < 22 && y >= 5 && y < 21;
          gfx_color want = !inside                 ? white
                           : hatch_on(style, x, y) ? red
                           : mode == gfx_bk_opaque ? green
                                                   : white;
          wrong += gfx_get_pixel(p, x, y) != want;
        }
      EXPECT_EQ(wrong, 0) << "hatch " << style << " mode " << mode;
      gfx_brush_delete(b);
    }
  }
  // The loop above needs the styles to be consecutive numbers; 6 is not among them and must be
  // refused instead of giving some default pattern.
  EXPECT_EQ(gfx_brush_create_hatch(6, red), nullptr);
}

// The 8 x 8 checkerboard of the screen library's pattern brush: a packed DIB of 32-bit
// pixels, White where row + column is odd, rows counted bottom-up as the DIB stores them; on
// the page that is White where x + y is even.
std::vector<uint8_t> checker_dib(gfx_color c) {
  // A 40-byte header, then 64 pixels of 4 bytes, 296 bytes in all. The vector starts as zeros and
  // each header value fits in one byte, so setting the low byte of each little-endian field is
  // enough. The positive height marks the rows as bottom-up.
  std::vector<uint8_t> d(40 + 64 * 4, 0);
  d[0] = 40;
  d[4] = 8;
  d[8] = 8;
  d[12] = 1;
  d[14] = 32;
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++) {
      // Stored row 0 appears as y 7, and as 7 is odd the parity turns over: row 0, column 1 is
      // white here and shows at (1, 7), where x + y is 8.
      gfx_color px = (row + col) % 2 ? white : c;
      uint8_t *at = &d[40 + (row * 8 + col) * 4];
      at[0] = uint8_t(gfx_blue(px));
      at[1] = uint8_t(gfx_green(px));
      at[2] = uint8_t(gfx_red(px));
    }
  return d;
}

TEST(GfxBrushes, SolidPatternAndNullFills) {
  std::vector<uint8_t> dib = checker_dib(red);
  gfx_brush *pattern = gfx_brush_create_pattern_dib(dib.data(), dib.size());
  ASSERT_NE(pattern, nullptr);
  page p;
  // The corner (1, 2) has an odd sum and must be red. A pattern started at the rectangle instead
  // of the page origin would put the white pixel of its cell there.
  const gfx_rect r = {1, 2, 17, 12};
  gfx_fill_rect(p, &r, pattern);
  int wrong = 0;
  for (int y = 2; y < 12; y++)
    for (int x = 1; x < 17; x++) wrong += gfx_get_pixel(p, x, y) != ((x + y) % 2 ? red : white);
  EXPECT_EQ(wrong, 0);
  // With x + y = 19 this pixel would be red if the fill reached it, so white shows that the right
  // edge is left out.
  EXPECT_EQ(gfx_get_pixel(p, 17, 2), white);
  gfx_brush_delete(pattern);

  page q;
  gfx_fill_rect(q, &r, gfx_stock_brush(gfx_stock_null_brush));
  EXPECT_EQ(count_not(q, {0, 0, 64, 64}, white), 0);
  EXPECT_EQ(gfx_brush_create_pattern_dib(dib.data(), 20), nullptr) << "a cut-off DIB";

  gfx_brush *pal = gfx_brush_create_solid(0x01000000 | 13);  // palette entry 13: red
  gfx_fill_rect(q, &r, pal);
  EXPECT_EQ(gfx_get_pixel(q, 5, 5), red);
  gfx_brush_delete(pal);
}

// Solid fills write the very bytes cairo writes for the same fill (alpha byte included), on
// every kind of page, within the clip and on the page only.
struct solid_case {
  const char *name;
  int kind;      // gfx_image_rgb24 or gfx_image_argb32; -1: a memory context and picture
  bool clipped;  // within a clip region of two rectangles
  bool pat_blt;  // through gfx_pat_blt with the brush selected, else gfx_fill_rect
  gfx_rect r;
};
const solid_case solid_cases[] = {
    {"inside", gfx_image_rgb24, false, false, {3, 4, 40, 30}},
    {"partly off the page", gfx_image_rgb24, false, false, {-7, -3, 80, 20}},
    {"clipped", gfx_image_rgb24, true, false, {0, 0, 64, 64}},
    {"alpha page", gfx_image_argb32, false, false, {5, 5, 50, 60}},
    {"alpha page clipped", gfx_image_argb32, true, false, {2, 2, 62, 62}},
    {"memory context", -1, false, false, {1, 1, 30, 63}},
    {"memory context clipped", -1, true, false, {0, 0, 64, 64}},
    {"pattern copy", gfx_image_rgb24, false, true, {10, 11, 60, 50}},
    {"pattern copy clipped", gfx_image_argb32, true, true, {0, 0, 64, 64}},
};

TEST(GfxBrushes, SolidFillsWriteWhatCairoWrites) {
  const gfx_color colours[] = {0x000000, 0xFFFFFF, 0x808080, 0xC0C0C0,       0x010203,
                               0xFEFDFC, 0x7F8081, 0x123456, 0x01000000 | 13};
  for (const solid_case &c : solid_cases) {
    SCOPED_TRACE(c.name);
    int err = 0;
    gfx_dc *dc = nullptr;
    gfx_picture *pic = nullptr;
    // A new memory context has only a 1 x 1 page, so the picture has to be selected before its
    // pixels are read below.
    if (c.kind < 0) {
      dc = gfx_dc_create_memory(&err);
      pic = gfx_picture_create(64, 64, 24, 0, &err);
      ASSERT_NE(pic, nullptr);
      gfx_select_picture(dc, pic, &err);
    } else {
      dc = gfx_dc_create_image(64, 64, c.kind, &err);
    }
    ASSERT_NE(dc, nullptr);
    // cairo draws the same onto a copy of the page as it was.
    int stride = 0;
    const uint8_t *before = gfx_dc_pixels(dc, &stride);
    ASSERT_NE(before, nullptr);
    const cairo_format_t format =
        c.kind == gfx_image_argb32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    cairo_surface_t *ref = cairo_image_surface_create(format, 64, 64);
    // The copy below moves 64 whole rows in one block, which is right only when both sides use the
    // same row length. This also requires the 24-bit picture to hold 4 bytes a pixel in the
    // context.
    ASSERT_EQ(cairo_image_surface_get_stride(ref), stride);
    // cairo requires a flush before its pixels are touched directly and a mark as dirty
    // afterwards, or it may go on using older contents.
    cairo_surface_flush(ref);
    std::memcpy(cairo_image_surface_get_data(ref), before, size_t(stride) * 64);
    cairo_surface_mark_dirty(ref);
    cairo_t *cr = cairo_create(ref);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (c.clipped) {
      // Regions are given by their edges and cairo rectangles by width and height. The second
      // rectangle ends at 70, off the page, so cairo's is 34 wide and stops at 64. The two do not
      // overlap, so one path with both makes the same clip.
      gfx_region *a = gfx_region_create_rect(10, 10, 20, 20);
      gfx_region *b = gfx_region_create_rect(30, 5, 70, 8);
      gfx_region_combine(a, a, b, gfx_rgn_or);
      gfx_select_clip(dc, a);
      gfx_region_delete(a);
      gfx_region_delete(b);
      cairo_rectangle(cr, 10, 10, 10, 10);
      cairo_rectangle(cr, 30, 5, 34, 3);
      cairo_clip(cr);
    }
    int n = 0;
    for (gfx_color colour : colours) {
      gfx_brush *b = gfx_brush_create_solid(colour);
      ASSERT_NE(b, nullptr);
      // Each colour a little further in, so that every one leaves pixels of its own.
      const gfx_rect r = {c.r.left + n, c.r.top + n, c.r.right - n, c.r.bottom - n};
      if (c.pat_blt) {
        gfx_select_brush(dc, b);
        EXPECT_EQ(
            gfx_pat_blt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, gfx_rop_patcopy),
            gfx_ok);
        gfx_select_brush(dc, gfx_stock_brush(gfx_stock_white_brush));
      } else {
        EXPECT_EQ(gfx_fill_rect(dc, &r, b), gfx_ok);
      }
      gfx_brush_delete(b);
      // cairo knows nothing of palette entries, so the reference gets the colour that entry 13
      // stands for.
      const gfx_color rgb = colour == (0x01000000 | 13) ? red : colour;
      cairo_set_source_rgb(cr, gfx_red(rgb) / 255.0, gfx_green(rgb) / 255.0, gfx_blue(rgb) / 255.0);
      cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_fill(cr);
      n += 1;
    }
    if (c.pat_blt) {
      // The squares overlap in columns and rows 44..49, so the order of black and white has to be
      // the same on both sides. In the clipped case both lie outside the clip region and must
      // change nothing.
      gfx_pat_blt(dc, 40, 40, 10, 10, gfx_rop_blackness);
      gfx_pat_blt(dc, 44, 44, 10, 10, gfx_rop_whiteness);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_rectangle(cr, 40, 40, 10, 10);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, 44, 44, 10, 10);
      cairo_fill(cr);
    }
    cairo_surface_flush(ref);
    const uint8_t *got = gfx_dc_pixels(dc, &stride);
    const uint8_t *want = cairo_image_surface_get_data(ref);
    int differ = 0;
    // Compares all four bytes of each pixel, so a difference in the byte that carries no colour
    // counts too. The result is the number of differing rows, not pixels.
    for (int y = 0; y < 64; y++)
      differ += std::memcmp(got + y * stride, want + y * stride, 64 * 4) != 0;
    EXPECT_EQ(differ, 0) << "rows unlike cairo's";
    cairo_destroy(cr);
    cairo_surface_destroy(ref);
    gfx_dc_destroy(dc);
    if (pic) gfx_picture_destroy(pic);
  }
}

TEST(GfxBrushes, PatBltFillsWithTheSelectedBrush) {
  page p;
  gfx_select_brush(p, gfx_stock_brush(gfx_stock_black_brush));
  ASSERT_EQ(gfx_pat_blt(p, 10, 20, 3, 3, gfx_rop_patcopy), gfx_ok);
  EXPECT_EQ(count_color(p, {0, 0, 64, 64}, black), 9);
  EXPECT_EQ(count_color(p, {10, 20, 13, 23}, black), 9);
  // A negative width extends to the left of x: 50 - 40 = 10, so columns 10..49 are filled and
  // column 50 is not.
  gfx_pat_blt(p, 50, 5, -40, 1, gfx_rop_patcopy);  // from 10 up to 49
  EXPECT_EQ(row_of(p, 5, 8, 52, black), "..########################################..");
  EXPECT_EQ(gfx_pat_blt(p, 0, 0, 64, 64, gfx_rop_whiteness), gfx_ok);
  EXPECT_EQ(count_not(p, {0, 0, 64, 64}, white), 0);
  EXPECT_EQ(gfx_pat_blt(p, 0, 0, 4, 4, 0x005A0049), gfx_err_unsupported);
}

TEST(GfxClipping, NothingIsDrawnOutsideTheClipRegion) {
  page p;
  gfx_region *a = gfx_region_create_rect(10, 10, 20, 20);
  gfx_region *b = gfx_region_create_rect(30, 5, 40, 8);
  gfx_region_combine(a, a, b, gfx_rgn_or);
  ASSERT_EQ(gfx_select_clip(p, a), gfx_rgn_complex);
  gfx_region_set_rect(a, 0, 0, 1, 1);  // the context keeps its own copy
  const gfx_rect all = {0, 0, 64, 64};
  gfx_fill_rect(p, &all, gfx_stock_brush(gfx_stock_black_brush));
  gfx_select_pen(p, gfx_stock_pen(gfx_stock_black_pen));
  gfx_move_to(p, 0, 40, nullptr);
  gfx_line_to(p, 64, 40);
  gfx_set_pixel(p, 50, 50, black);
  // The region is 10 x 10 plus 10 x 3 pixels. The line on row 40 and the pixel at (50, 50) miss
  // both parts and add nothing. The sum also shows that shrinking a after its selection had no
  // effect on the page.
  EXPECT_EQ(count_color(p, all, black), 100 + 30);
  EXPECT_EQ(count_color(p, {10, 10, 20, 20}, black), 100);
  EXPECT_EQ(count_color(p, {30, 5, 40, 8}, black), 30);
  EXPECT_EQ(gfx_get_pixel(p, 50, 50), gfx_color_invalid) << "outside the clip: no colour";
  EXPECT_EQ(gfx_set_pixel(p, 50, 50, black), gfx_color_invalid);

  const gfx_rect outside = {40, 40, 60, 60};
  gfx_fill_rect(p, &outside, gfx_stock_brush(gfx_stock_gray_brush));
  EXPECT_EQ(count_color(p, all, 0x808080), 0) << "a fill outside the clip changes nothing";

  gfx_region *got = gfx_region_create_empty();
  EXPECT_EQ(gfx_get_clip(p, got), 1);
  EXPECT_TRUE(gfx_region_contains(got, 35, 6));
  EXPECT_FALSE(gfx_pt_visible(p, 0, 0));
  EXPECT_TRUE(gfx_pt_visible(p, 12, 12));
  // Passing null removes the clip region, while the empty region selected further down blocks all
  // drawing. The two must not be confused.
  gfx_select_clip(p, nullptr);
  EXPECT_EQ(gfx_get_clip(p, got), 0);
  EXPECT_TRUE(gfx_pt_visible(p, 0, 0));
  EXPECT_FALSE(gfx_pt_visible(p, 64, 0)) << "off the page";
  gfx_fill_rect(p, &outside, gfx_stock_brush(gfx_stock_black_brush));
  EXPECT_EQ(count_color(p, outside, black), 400);

  gfx_region *none = gfx_region_create_empty();
  EXPECT_EQ(gfx_select_clip(p, none), gfx_rgn_null);
  gfx_fill_rect(p, &all, gfx_stock_brush(gfx_stock_white_brush));
  // The clip is lifted before the pixels are counted, because gfx_get_pixel() gives no colour
  // outside the clip region, as checked above.
  gfx_select_clip(p, nullptr);
  EXPECT_EQ(count_color(p, outside, black), 400) << "an empty clip region lets nothing through";
  gfx_region_delete(a);
  gfx_region_delete(b);
  gfx_region_delete(got);
  gfx_region_delete(none);
}

TEST(GfxPixels, GetAndSetOnThePageOnly) {
  page p(8, 8);
  EXPECT_EQ(gfx_set_pixel(p, 3, 4, 0x123456), 0x123456u);
  EXPECT_EQ(gfx_get_pixel(p, 3, 4), 0x123456u);
  // The mirrored position must stay white, which would fail if x and y were exchanged.
  EXPECT_EQ(gfx_get_pixel(p, 4, 3), white);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 8}}) {
    EXPECT_EQ(gfx_get_pixel(p, x, y), gfx_color_invalid) << x << "," << y;
    EXPECT_EQ(gfx_set_pixel(p, x, y, black), gfx_color_invalid) << x << "," << y;
  }
  EXPECT_EQ(gfx_get_pixel(nullptr, 0, 0), gfx_color_invalid);
}

// GDI+-style translucent drawing: where it goes and how it blends over white.
TEST(GfxTranslucent, BandsAndBlending) {
  page p;
  // The screen's draw_line_transparent moves y by width / 2 first: y 10 width 4 arrives as 12.
  ASSERT_EQ(gfx_draw_line_alpha(p, 0, 12, 50, 12, 4, 0x80000000), gfx_ok);
  EXPECT_EQ(column_of(p, 20, 8, 16, white), "##....##") << "rows 10..13";
  EXPECT_EQ(row_of(p, 11, 48, 52, white), "..##") << "x 0..49";
  // Black at alpha 128 leaves 255 - 128 = 127 of the white page in each channel. One step of
  // difference is allowed for rounding.
  gfx_color c = gfx_get_pixel(p, 20, 11);
  EXPECT_LE(channel_diff(c, 0x7F7F7F), 1) << std::hex << c;

  page v;
  gfx_draw_line_alpha(v, 30, 0, 30, 10, 1, 0xFF0000FF);
  EXPECT_EQ(row_of(v, 5, 28, 33, blue), "..#..") << "vertical, width 1";
  EXPECT_EQ(column_of(v, 30, 0, 12, blue), "##########..");
  gfx_draw_line_alpha(v, 40, 0, 40, 10, 0, 0xFF0000FF);
  EXPECT_EQ(row_of(v, 5, 38, 43, blue), "..#..") << "width 0 draws one pixel";

  struct blend_case {
    uint32_t argb;
    gfx_color want;
  };
  // Over white, a channel that the colour lacks falls to 255 - alpha: 127 for alpha 0x80 and 191
  // for alpha 0x40. Channels that are full in the colour stay at 255.
  const blend_case blends[] = {
      {0x80FF0000, gfx_rgb(255, 127, 127)},  // half red
      {0xFF00FF00, green},                   // opaque
      {0x00000000, white},                   // transparent
      {0x400000FF, gfx_rgb(191, 191, 255)},  // a quarter of blue
  };
  for (const blend_case &b : blends) {
    page q(8, 8);
    ASSERT_EQ(gfx_fill_rect_alpha(q, 2, 2, 3, 3, b.argb), gfx_ok);
    EXPECT_LE(channel_diff(gfx_get_pixel(q, 3, 3), b.want), 1) << std::hex << b.argb;
    // The corner pixel lies outside the 3 x 3 fill and serves as the background colour, so the
    // count is the 9 filled pixels, or 0 when the blend leaves white as it was.
    EXPECT_EQ(count_not(q, {0, 0, 8, 8}, gfx_get_pixel(q, 0, 0)), b.want == white ? 0 : 9);
  }
}

}  // namespace
