// Test support: PNG files read through cairo, as the drawing layer writes them.
#include "testsupport/png_image.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

// Decodes a PNG through cairo into a packed pixel array, which ink_in then scans for pixels that
// stand out from a fill colour. A failed load leaves the size at 0 x 0 and the array empty.
png_image::png_image(const std::string &path) {
  cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    px.reserve(static_cast<size_t>(width) * height);
    // Rows are found by stride, which may exceed the pixels' own bytes; the copy drops that
    // padding and the top byte.
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        px.push_back(reinterpret_cast<const uint32_t *>(data + y * stride)[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(s);
}

ink ink_in(const png_image &p, int x0, int y0, int x1, int y1, uint32_t fill) {
  const auto away = [fill](uint32_t c) {
    // One channel is enough: on fill 0xFFFFFF, 0xD7FFFF is 40 away and not ink, 0xD6FFFF is 41
    // away and is.
    for (int shift : {0, 8, 16})
      if (std::abs(int((c >> shift) & 0xFF) - int((fill >> shift) & 0xFF)) > 40) return true;
    return false;
  };
  ink k;
  for (int y = y0; y < y1; ++y) {
    bool any = false;
    for (int x = x0; x < x1; ++x)
      if (away(p.at(x, y))) {
        any = true;
        k.right = std::max(k.right, x);
      }
    // Adds at most 1 however many pixels matched; right is a column of the picture, not an offset
    // from x0.
    k.rows += any;
  }
  return k;
}
