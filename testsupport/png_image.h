// Test support: a PNG file read back for its size and pixels, to check what a screenshot or
// an output page holds.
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
