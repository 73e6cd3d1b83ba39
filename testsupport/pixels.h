// Test support for the drawing layer: a white page to draw on, pixel reads and counts, and a
// row or column drawn as text ("..##..") so a failing pixel test shows what was drawn.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"

namespace gfx_test {

constexpr gfx_color white = 0xFFFFFF;
constexpr gfx_color black = 0x000000;
constexpr gfx_color red = 0x0000FF;
constexpr gfx_color green = 0x00FF00;
constexpr gfx_color blue = 0xFF0000;

// An image context that goes with the test; white (rgb24) or transparent (argb32).
struct page {
  gfx_dc *dc = nullptr;
  explicit page(int w = 64, int h = 64, int kind = gfx_image_rgb24) {
    int err = -1;
    dc = gfx_dc_create_image(w, h, kind, &err);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(err, gfx_ok);
  }
  ~page() { gfx_dc_destroy(dc); }
  page(const page &) = delete;
  page &operator=(const page &) = delete;
  operator gfx_dc *() const { return dc; }
};

// Pixels of r whose colour is c, and whose colour is not c.
int count_color(gfx_dc *dc, gfx_rect r, gfx_color c);
int count_not(gfx_dc *dc, gfx_rect r, gfx_color c);

// Pixels x0..x1-1 of row y: '#' where the colour is c, '.' elsewhere.
// And pixels y0..y1-1 of column x.
std::string row_of(gfx_dc *dc, int y, int x0, int x1, gfx_color c);
std::string column_of(gfx_dc *dc, int x, int y0, int y1, gfx_color c);

// The bounding box of the pixels that are not c (empty when there are none).
gfx_rect ink_box(gfx_dc *dc, gfx_rect r, gfx_color c);

// The largest difference of one colour channel between a and b.
int channel_diff(gfx_color a, gfx_color b);

}  // namespace gfx_test
