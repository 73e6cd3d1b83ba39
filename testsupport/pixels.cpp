// Test support for the drawing layer: pixel counts, rows and columns as text, ink boxes.
#include "testsupport/pixels.h"

#include <algorithm>
#include <cstdlib>

namespace gfx_test {

// Examines a drawing one pixel at a time through gfx_get_pixel, comparing exact colours to give
// counts, text or a bounding box. Right and bottom edges are exclusive throughout, so an empty
// range gives 0 or an empty string.
int count_color(gfx_dc *dc, gfx_rect r, gfx_color c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; y++)
    for (int x = r.left; x < r.right; x++) n += gfx_get_pixel(dc, x, y) == c;
  return n;
}

int count_not(gfx_dc *dc, gfx_rect r, gfx_color c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; y++)
    for (int x = r.left; x < r.right; x++) n += gfx_get_pixel(dc, x, y) != c;
  return n;
}

std::string row_of(gfx_dc *dc, int y, int x0, int x1, gfx_color c) {
  std::string s;
  for (int x = x0; x < x1; x++) s += gfx_get_pixel(dc, x, y) == c ? '#' : '.';
  return s;
}

std::string column_of(gfx_dc *dc, int x, int y0, int y1, gfx_color c) {
  std::string s;
  for (int y = y0; y < y1; y++) s += gfx_get_pixel(dc, x, y) == c ? '#' : '.';
  return s;
}

gfx_rect ink_box(gfx_dc *dc, gfx_rect r, gfx_color c) {
  // Starts inside out so that the first inked pixel sets all four edges: one at (3, 5) gives 3, 5,
  // 4, 6. Without ink the box stays inverted.
  gfx_rect box = {r.right, r.bottom, r.left, r.top};
  for (int y = r.top; y < r.bottom; y++)
    for (int x = r.left; x < r.right; x++)
      if (gfx_get_pixel(dc, x, y) != c) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

int channel_diff(gfx_color a, gfx_color b) {
  int d = 0;
  // Takes the three low bytes in turn: 0x0A1420 against 0x0A1E1C differs by 4, 10 and 0, giving
  // 10.
  for (int s = 0; s < 24; s += 8)
    d = std::max(d, std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)));
  return d;
}

}  // namespace gfx_test
