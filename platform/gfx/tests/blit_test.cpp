// Bit copies: plain and overlapping copies, stretches and mirrors, alpha blending, colour-keyed
// copies, gradients and packed DIBs.
#include <algorithm>
#include <vector>

#include "platform/gfx/blit.h"
#include "platform/gfx/region.h"
#include "testsupport/pixels.h"

namespace {

using namespace gfx_test;

// A colour that tells every pixel of a page apart.
gfx_color marker(int x, int y) {
  return gfx_rgb(x * 4, y * 4, 100 + (x + y) % 50);
}

void fill_markers(gfx_dc *dc, int w, int h) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) gfx_set_pixel(dc, x, y, marker(x, y));
}

TEST(GfxBitBlt, CopiesTheSourceRectangle) {
  page src(32, 32), dst(64, 64);
  fill_markers(src, 32, 32);
  ASSERT_EQ(gfx_bit_blt(dst, 10, 20, 8, 6, src, 3, 4, gfx_rop_srccopy), gfx_ok);
  int wrong = 0;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      bool in = x >= 10 && x < 18 && y >= 20 && y < 26;
      wrong += gfx_get_pixel(dst, x, y) != (in ? marker(x - 10 + 3, y - 20 + 4) : white);
    }
  EXPECT_EQ(wrong, 0);

  // A source rectangle running off the source page copies only what is there.
  page part(64, 64);
  gfx_bit_blt(part, 0, 0, 20, 20, src, 24, 28, gfx_rop_srccopy);
  EXPECT_EQ(count_not(part, {0, 0, 64, 64}, white), 8 * 4);
  EXPECT_EQ(gfx_get_pixel(part, 7, 3), marker(31, 31));

  EXPECT_EQ(gfx_bit_blt(dst, 0, 0, 4, 4, src, 0, 0, 0x00EE0086), gfx_err_unsupported);
}

TEST(GfxBitBlt, OverlappingCopyWithinOnePage) {
  for (int dx : {1, -1, 5}) {
    page p(32, 16);
    fill_markers(p, 32, 16);
    // Scroll the page sideways by dx within itself.
    int x = dx > 0 ? dx : 0, sx = dx > 0 ? 0 : -dx, w = 32 - std::abs(dx);
    ASSERT_EQ(gfx_bit_blt(p, x, 0, w, 16, p, sx, 0, gfx_rop_srccopy), gfx_ok);
    int wrong = 0;
    for (int y = 0; y < 16; y++)
      for (int i = 0; i < w; i++) wrong += gfx_get_pixel(p, x + i, y) != marker(sx + i, y);
    EXPECT_EQ(wrong, 0) << "dx " << dx;
  }
}

TEST(GfxBitBlt, DestinationClipHolds) {
  page src(16, 16), dst(16, 16);
  gfx_pat_blt(src, 0, 0, 16, 16, gfx_rop_blackness);
  gfx_region *clip = gfx_region_create_rect(4, 4, 8, 8);
  gfx_select_clip(dst, clip);
  gfx_bit_blt(dst, 0, 0, 16, 16, src, 0, 0, gfx_rop_srccopy);
  gfx_select_clip(dst, nullptr);
  EXPECT_EQ(count_color(dst, {0, 0, 16, 16}, black), 16);
  gfx_region_delete(clip);
}

TEST(GfxStretchBlt, NearestPixelMirrorAndHalftone) {
  page src(4, 4);
  fill_markers(src, 4, 4);
  page big(16, 16);
  ASSERT_EQ(gfx_stretch_blt(big, 0, 0, 8, 8, src, 0, 0, 4, 4, gfx_rop_srccopy), gfx_ok);
  int wrong = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) wrong += gfx_get_pixel(big, x, y) != marker(x / 2, y / 2);
  EXPECT_EQ(wrong, 0) << "each pixel becomes 2 x 2";
  EXPECT_EQ(gfx_get_pixel(big, 8, 0), white);

  page mirror(8, 8);
  gfx_stretch_blt(mirror, 4, 0, -4, 4, src, 0, 0, 4, 4, gfx_rop_srccopy);
  wrong = 0;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) wrong += gfx_get_pixel(mirror, x, y) != marker(3 - x, y);
  EXPECT_EQ(wrong, 0) << "a negative width mirrors";

  page small(8, 8);
  gfx_stretch_blt(small, 0, 0, 2, 2, src, 0, 0, 4, 4, gfx_rop_srccopy);
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) {
      gfx_color c = gfx_get_pixel(small, x, y);
      bool from_block = false;
      for (int v = 0; v < 2; v++)
        for (int u = 0; u < 2; u++) from_block |= c == marker(2 * x + u, 2 * y + v);
      EXPECT_TRUE(from_block) << x << "," << y << ": nearest keeps source colours";
    }

  // Halftone averages a black and white checkerboard to grey.
  page board(8, 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) gfx_set_pixel(board, x, y, (x + y) % 2 ? white : black);
  page grey(4, 4);
  gfx_set_stretch_mode(grey, gfx_stretch_halftone);
  gfx_stretch_blt(grey, 0, 0, 4, 4, board, 0, 0, 8, 8, gfx_rop_srccopy);
  EXPECT_LE(channel_diff(gfx_get_pixel(grey, 1, 1), 0x808080), 8)
      << std::hex << gfx_get_pixel(grey, 1, 1);
}

TEST(GfxAlphaBlend, ConstantAndPerPixelAlpha) {
  page red_src(4, 4);
  gfx_pat_blt(red_src, 0, 0, 4, 4, gfx_rop_blackness);
  gfx_brush *r = gfx_brush_create_solid(red);
  const gfx_rect all = {0, 0, 4, 4};
  gfx_fill_rect(red_src, &all, r);
  gfx_brush_delete(r);

  struct case_t {
    uint8_t ca;
    gfx_color want;
  };
  for (case_t c : {case_t{128, gfx_rgb(255, 127, 127)}, case_t{255, red}, case_t{0, white},
                   case_t{64, gfx_rgb(255, 191, 191)}}) {
    page dst(8, 8);
    ASSERT_EQ(gfx_alpha_blend(dst, 2, 2, 4, 4, red_src, 0, 0, 4, 4, {c.ca, 0}), gfx_ok);
    EXPECT_LE(channel_diff(gfx_get_pixel(dst, 3, 3), c.want), 1) << int(c.ca);
    EXPECT_EQ(gfx_get_pixel(dst, 1, 1), white);
  }

  // Per-pixel alpha: half-transparent black, fully transparent and opaque blue pixels.
  page layer(3, 1, gfx_image_argb32);
  gfx_fill_rect_alpha(layer, 0, 0, 1, 1, 0x80000000);
  gfx_fill_rect_alpha(layer, 2, 0, 1, 1, 0xFF0000FF);
  page dst(3, 1);
  ASSERT_EQ(gfx_alpha_blend(dst, 0, 0, 3, 1, layer, 0, 0, 3, 1, {255, gfx_ac_src_alpha}), gfx_ok);
  EXPECT_LE(channel_diff(gfx_get_pixel(dst, 0, 0), 0x7F7F7F), 1);
  EXPECT_EQ(gfx_get_pixel(dst, 1, 0), white) << "a transparent pixel leaves the page alone";
  EXPECT_EQ(gfx_get_pixel(dst, 2, 0), blue);
  page flat(3, 1);
  gfx_alpha_blend(flat, 0, 0, 3, 1, layer, 0, 0, 3, 1, {255, 0});
  EXPECT_EQ(gfx_get_pixel(flat, 1, 0), black) << "without source alpha the source is opaque";

  EXPECT_EQ(gfx_alpha_blend(dst, 0, 0, 3, 1, layer, 1, 0, 3, 1, {255, 0}), gfx_err_invalid)
      << "source rectangle off the source page";
  EXPECT_EQ(gfx_alpha_blend(dst, 0, 0, -3, 1, layer, 0, 0, 3, 1, {255, 0}), gfx_err_invalid);
}

TEST(GfxTransparentBlt, KeyColourIsLeftOut) {
  page src(4, 4);
  fill_markers(src, 4, 4);
  gfx_set_pixel(src, 1, 1, green);
  gfx_set_pixel(src, 2, 3, green);
  page dst(8, 8);
  gfx_pat_blt(dst, 0, 0, 8, 8, gfx_rop_blackness);
  ASSERT_EQ(gfx_transparent_blt(dst, 0, 0, 8, 8, src, 0, 0, 4, 4, green), gfx_ok);
  int wrong = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      bool keyed = (x / 2 == 1 && y / 2 == 1) || (x / 2 == 2 && y / 2 == 3);
      wrong += gfx_get_pixel(dst, x, y) != (keyed ? black : marker(x / 2, y / 2));
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(gfx_transparent_blt(dst, 0, 0, 8, 8, src, 0, 0, 5, 4, green), gfx_err_invalid);
}

// A vertical gradient: exact first and last rows, whole steps in between.
TEST(GfxGradientFill, VerticalAndHorizontalRamps) {
  struct ramp_case {
    uint32_t mode;
    int x0, y0, x1, y1;
    gfx_color from, to;
  };
  const ramp_case cases[] = {
      {gfx_gradient_fill_rect_v, 2, 3, 12, 103, red, blue},
      {gfx_gradient_fill_rect_v, 0, 0, 4, 7, gfx_rgb(10, 200, 30), gfx_rgb(250, 20, 30)},
      {gfx_gradient_fill_rect_h, 5, 1, 60, 9, black, 0xF0F0F0},
  };
  for (const ramp_case &c : cases) {
    page p(128, 128);
    const gfx_trivertex v[2] = {
        {c.x0, c.y0, uint16_t(gfx_red(c.from) << 8), uint16_t(gfx_green(c.from) << 8),
         uint16_t(gfx_blue(c.from) << 8), 0},
        {c.x1, c.y1, uint16_t(gfx_red(c.to) << 8), uint16_t(gfx_green(c.to) << 8),
         uint16_t(gfx_blue(c.to) << 8), 0}};
    const gfx_gradient_rect r = {0, 1};
    ASSERT_EQ(gfx_gradient_fill(p, v, 2, &r, 1, c.mode), gfx_ok);
    bool vert = c.mode == gfx_gradient_fill_rect_v;
    int n = vert ? c.y1 - c.y0 : c.x1 - c.x0;
    auto at = [&](int i, int across) {
      return vert ? gfx_get_pixel(p, c.x0 + across, c.y0 + i)
                  : gfx_get_pixel(p, c.x0 + i, c.y0 + across);
    };
    EXPECT_EQ(at(0, 0), c.from);
    EXPECT_EQ(at(n - 1, 1), c.to);
    for (int i = 0; i < n; i++) {
      int want_r = int(gfx_red(c.from)) + (int(gfx_red(c.to)) - int(gfx_red(c.from))) * i / (n - 1);
      EXPECT_LE(std::abs(int(gfx_red(at(i, 0))) - want_r), 1) << i;
      EXPECT_EQ(at(i, 0), at(i, 2)) << "one colour across step " << i;
    }
    EXPECT_EQ(count_not(p, {0, 0, 128, 128}, white), (c.x1 - c.x0) * (c.y1 - c.y0))
        << "exactly the rectangle";
  }
  page p(8, 8);
  const gfx_trivertex v[2] = {};
  const gfx_gradient_rect bad = {0, 2};
  EXPECT_EQ(gfx_gradient_fill(p, v, 2, &bad, 1, gfx_gradient_fill_rect_v), gfx_err_invalid);
}

// The fill as it was first written, kept as the reference for what a gradient must look like:
// a strip of one colour per step, each made in whole steps of the 16-bit channels, stretched
// across the rectangle; only the steps and the part across that fall on the page are drawn.
struct strip_reference {
  int page_w, page_h;
  std::vector<gfx_color> pixels;  // row by row; white where nothing is drawn

  strip_reference(int w, int h) : page_w(w), page_h(h), pixels(size_t(w) * h, white) {}

  static uint32_t ramp(uint32_t c0, uint32_t c1, int64_t i, int64_t n) {
    if (n <= 1) return c0 >> 8;
    int64_t v = int64_t(c0) + (int64_t(c1) - int64_t(c0)) * i / (n - 1);
    return uint32_t(std::clamp<int64_t>(v, 0, 0xFFFF)) >> 8;
  }
  void fill(const gfx_trivertex &a, const gfx_trivertex &b, bool vertical, const gfx_rect *clip) {
    const gfx_trivertex &first = (vertical ? a.y <= b.y : a.x <= b.x) ? a : b;
    const gfx_trivertex &last = &first == &a ? b : a;
    int64_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    int64_t y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (x1 <= x0 || y1 <= y0) return;
    int64_t n = vertical ? y1 - y0 : x1 - x0, from = vertical ? y0 : x0;
    std::vector<gfx_color> strip(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; i++)
      strip[size_t(i)] =
          gfx_rgb(ramp(first.red, last.red, i, n), ramp(first.green, last.green, i, n),
                  ramp(first.blue, last.blue, i, n));
    for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, page_h); y++)
      for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x1, page_w); x++) {
        if (clip && (x < clip->left || x >= clip->right || y < clip->top || y >= clip->bottom))
          continue;
        pixels[size_t(y) * page_w + x] = strip[size_t((vertical ? y : x) - from)];
      }
  }
};

// Gradients against the reference strip: every pixel of the page within one level per channel
// (white where the reference draws nothing), for rectangles of many shapes, both
// directions, corners given either way round, rectangles running off the page and a clip.
TEST(GfxGradientFill, PixelsOfTheReferenceStrip) {
  struct colours {
    gfx_color from, to;
  };
  const colours pairs[] = {{red, blue},
                           {black, white},
                           {white, black},
                           {gfx_rgb(10, 200, 30), gfx_rgb(250, 20, 31)},
                           {gfx_rgb(0xC8, 0xD7, 0xE6), gfx_rgb(0x6E, 0x8C, 0xAA)},  // scheme-like
                           {gfx_rgb(128, 128, 128), gfx_rgb(129, 127, 128)},        // one step
                           {gfx_rgb(77, 77, 77), gfx_rgb(77, 77, 77)}};             // flat
  struct shape {
    int x0, y0, x1, y1;  // the two vertices (either corner first)
    bool clipped;        // a clip rectangle cuts across the fill
  };
  const shape shapes[] = {
      {0, 0, 160, 120, false},     // the whole page
      {3, 5, 43, 6, false},        // one step high
      {7, 9, 8, 80, false},        // one step wide
      {10, 20, 30, 22, false},     // two steps
      {2, 3, 150, 103, false},     // a large cell
      {50, 90, 20, 10, false},     // corners the other way round
      {-40, -30, 60, 50, false},   // off the top left: the steps off the page still count
      {100, 80, 400, 300, false},  // off the bottom right
      {5, 5, 155, 115, true},      // through a clip rectangle
  };
  const gfx_rect clip = {20, 15, 90, 70};
  for (uint32_t mode : {gfx_gradient_fill_rect_v, gfx_gradient_fill_rect_h})
    for (const shape &sh : shapes)
      for (const colours &c : pairs) {
        page p(160, 120);
        gfx_region *rgn = nullptr;
        if (sh.clipped) {
          rgn = gfx_region_create_rect(clip.left, clip.top, clip.right, clip.bottom);
          gfx_select_clip(p, rgn);
        }
        const gfx_trivertex v[2] = {
            {sh.x0, sh.y0, uint16_t(gfx_red(c.from) << 8), uint16_t(gfx_green(c.from) << 8),
             uint16_t(gfx_blue(c.from) << 8), 0},
            {sh.x1, sh.y1, uint16_t(gfx_red(c.to) << 8), uint16_t(gfx_green(c.to) << 8),
             uint16_t(gfx_blue(c.to) << 8), 0}};
        const gfx_gradient_rect r = {0, 1};
        ASSERT_EQ(gfx_gradient_fill(p, v, 2, &r, 1, mode), gfx_ok);
        strip_reference want(160, 120);
        want.fill(v[0], v[1], mode == gfx_gradient_fill_rect_v, sh.clipped ? &clip : nullptr);
        if (rgn) {  // read back the whole page
          gfx_select_clip(p, nullptr);
          gfx_region_delete(rgn);
        }
        int worst = 0;
        for (int y = 0; y < 120; y++)
          for (int x = 0; x < 160; x++)
            worst = std::max(
                worst, channel_diff(gfx_get_pixel(p, x, y), want.pixels[size_t(y) * 160 + x]));
        EXPECT_LE(worst, 1) << "mode " << mode << " shape " << sh.x0 << "," << sh.y0 << " " << sh.x1
                            << "," << sh.y1 << " colours " << std::hex << c.from << " " << c.to;
      }
}

TEST(GfxStretchDib, PackedDibOntoThePage) {
  // 2 x 2, 24 bits, bottom-up: bottom row red, green; top row blue, white.
  std::vector<uint8_t> dib(40 + 2 * 8, 0);
  dib[0] = 40;
  dib[4] = 2;
  dib[8] = 2;
  dib[12] = 1;
  dib[14] = 24;
  const uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  std::copy(rows, rows + 16, dib.begin() + 40);
  page p(8, 8);
  ASSERT_EQ(gfx_stretch_dib(p, 0, 0, 4, 4, 0, 0, 2, 2, dib.data(), dib.size()), gfx_ok);
  EXPECT_EQ(gfx_get_pixel(p, 0, 0), blue);
  EXPECT_EQ(gfx_get_pixel(p, 3, 1), white);
  EXPECT_EQ(gfx_get_pixel(p, 1, 3), red);
  EXPECT_EQ(gfx_get_pixel(p, 2, 2), green);
  EXPECT_EQ(gfx_stretch_dib(p, 0, 0, 4, 4, 0, 0, 2, 2, dib.data(), 50), gfx_err_format);
}

}  // namespace
