// Bit copies between contexts, as GDI, MSIMG32 and StretchDIBits do them: plain copies,
// stretches (nearest pixel or halftone), alpha blending, colour-keyed copies, two-colour
// gradients and packed DIBs. Sources need pixels: a PDF context can only be drawn into.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gfx/dc.h"

// Raster operation of the bit copies.
constexpr uint32_t gfx_rop_srccopy = 0x00CC0020;  // the source pixels as they are

// AlphaBlend's blend function.
constexpr uint8_t gfx_ac_src_alpha = 0x01;  // the source has premultiplied per-pixel alpha
struct gfx_blend {
  uint8_t constant_alpha;  // 0 (nothing) .. 255 (as the source is)
  uint8_t alpha_format;    // 0 or gfx_ac_src_alpha
};

// GradientFill: a corner with 16-bit channels (only the high byte counts on these surfaces).
struct gfx_trivertex {
  int32_t x;       // column
  int32_t y;       // row
  uint16_t red;    // 0..0xFF00
  uint16_t green;  // 0..0xFF00
  uint16_t blue;   // 0..0xFF00
  uint16_t alpha;  // not used for rectangles
};
struct gfx_gradient_rect {
  uint32_t upper_left;   // index of the first corner's vertex
  uint32_t lower_right;  // index of the opposite corner's vertex (excluded)
};
constexpr uint32_t gfx_gradient_fill_rect_h = 0;  // colours run left to right
constexpr uint32_t gfx_gradient_fill_rect_v = 1;  // colours run top to bottom

extern "C" {

// BitBlt with gfx_rop_srccopy (others gfx_err_unsupported). Only the part of the source
// rectangle that lies on the source page is copied. Source and destination may be one context
// (overlapping copies, as for scrolling, come out right); so for every copy here.
int gfx_bit_blt(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx, int sy,
                uint32_t rop);
// StretchBlt: the source rectangle scaled onto the destination rectangle; a negative width or
// height on one side mirrors. The destination's stretch mode picks nearest pixel or halftone.
int gfx_stretch_blt(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx, int sy,
                    int swidth, int sheight, uint32_t rop);
// AlphaBlend: dst = src * ca + dst * (1 - src alpha * ca) (ca = constant alpha / 255; source
// alpha 1 without gfx_ac_src_alpha). The source rectangle must lie on the source page and
// sizes must be positive, else gfx_err_invalid, as MSIMG32 refuses them.
int gfx_alpha_blend(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx, int sy,
                    int swidth, int sheight, gfx_blend blend);
// TransparentBlt: the source pixels whose colour is key are left out; the rest is stretched
// nearest-pixel. Rules of the rectangles as AlphaBlend.
int gfx_transparent_blt(gfx_dc *dst, int x, int y, int width, int height, gfx_dc *src, int sx,
                        int sy, int swidth, int sheight, gfx_color key);
// GradientFill of rectangles: each row (vertical) or column (horizontal) is one colour,
// interpolated in whole steps from the first vertex's colour on its first row to the second
// vertex's colour on the last row, both ends exact.
int gfx_gradient_fill(gfx_dc *dc, const gfx_trivertex *vertices, uint32_t vertex_count,
                      const gfx_gradient_rect *rects, uint32_t rect_count, uint32_t mode);
// StretchDIBits with colours as RGB values and gfx_rop_srccopy: the part (sx, sy, swidth,
// sheight) of a packed DIB (counted from its top row) onto the destination rectangle.
int gfx_stretch_dib(gfx_dc *dst, int x, int y, int width, int height, int sx, int sy, int swidth,
                    int sheight, const void *packed_dib, size_t size);

}  // extern "C"
