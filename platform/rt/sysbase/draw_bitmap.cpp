// Drawing prepared DIB pixels onto a device context with one colour left out: what the screen
// library hands its bitmaps to once they are sized for the device.
#include <cstring>

#include "platform/gfx/picture.h"
#include "rt/sysbase.h"

extern "C" {

int sb_draw_bitmap(void *dc, int32_t x, int32_t y, int32_t width, int32_t height,
                   const void *pixels, uint32_t colour) {
  auto *target = static_cast<gfx_dc *>(dc);
  if (!target || !pixels || width <= 0 || height <= 0) return 0;
  int err = 0;
  gfx_picture *pic = gfx_picture_create(width, height, 24, 0, &err);
  if (!pic) return 0;
  // The rows come bottom row first, each padded to 4 bytes; the picture's run top-down.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  uint8_t *bits = gfx_picture_bits(pic);
  const int pitch = gfx_picture_pitch(pic);
  const auto *src = static_cast<const uint8_t *>(pixels);
  for (int r = 0; r < height; ++r)
    std::memcpy(bits + static_cast<size_t>(r) * pitch,
                src + static_cast<size_t>(height - 1 - r) * row, static_cast<size_t>(width) * 3);
  gfx_picture_set_transparent_color(pic, colour & 0xFFFFFF);
  const int rc = gfx_picture_draw(pic, target, x, y, width, height);
  gfx_picture_destroy(pic);
  return rc == gfx_ok ? 1 : 0;
}

}  // extern "C"
