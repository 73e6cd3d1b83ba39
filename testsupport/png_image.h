// Test support: a PNG file read back for its size and pixels, to check what a screenshot or
// an output page holds, and the ink found in a cell of it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct png_image {
  int width = 0, height = 0;  // 0 x 0 when the file is missing or not a PNG
  std::vector<uint32_t> px;   // rows top to bottom, each pixel 0x00RRGGBB

  explicit png_image(const std::string &path);
  // The pixel at (x, y), which must lie inside the picture.
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Rows holding ink (pixels away from the cell's own fill) in a rectangle, and the rightmost
// column of ink (-1 when none).
struct ink {
  int rows = 0, right = -1;
};

// The ink of the rectangle x0 <= x < x1, y0 <= y < y1 (inside the picture) on fill: a pixel
// is ink when one of its colours is more than 40 away from the fill's.
ink ink_in(const png_image &p, int x0, int y0, int x1, int y1, uint32_t fill);
