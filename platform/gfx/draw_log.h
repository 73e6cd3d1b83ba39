// Drawing log: what the drawing calls put on image contexts, told to a listener as plain
// rectangles, gradients, glyph runs and copies, so that a benchmark can draw the same picture
// through cairo directly and compare. Off unless a listener is set; costs one load a call then.
#pragma once
#include <cstdint>

#include "platform/gfx/dc.h"

// One run of glyphs as drawn: glyph indexes of the font's face with their pen positions in
// device pixels (unrotated text; a rotated run is not told).
struct gfx_log_glyphs {
  const void *cairo_face;  // the cairo_font_face_t the run was drawn with
  double matrix[4];        // its font matrix xx, yx, xy, yy
  const uint32_t *glyphs;  // count glyph indexes
  const double *x;         // count pen positions across
  double y;                // the baseline
  int count;               // glyphs in the run
  gfx_color color;         // text colour
};

// The listener. Every entry may be null. Entries are called on the drawing thread, after the
// checks of the call and before its pixels are drawn; nothing given stays valid after. Told are
// fills, frames, one-pixel lines, text (and its background, underline and strike line),
// gradients and copies; ellipses, polygons, round rectangles, wide lines and barcodes are not.
// A clip region is not applied to what is told.
struct gfx_draw_listener {
  void *ctx;
  // A solid rectangle of device pixels (on the page), argb as GDI+ gives it (alpha 255 opaque).
  void (*rect)(void *ctx, gfx_dc *dc, int x, int y, int width, int height, uint32_t argb);
  // A two-colour gradient over the rectangle, from on its first row (vertical) or column.
  void (*gradient)(void *ctx, gfx_dc *dc, int x, int y, int width, int height, gfx_color from,
                   gfx_color to, bool vertical);
  void (*glyphs)(void *ctx, gfx_dc *dc, const gfx_log_glyphs *run);
  // A copy of pixels onto the rectangle (bit copies, stretches, pictures, blends).
  void (*copy)(void *ctx, gfx_dc *dc, int x, int y, int width, int height);
};

extern "C" {

// Sets the listener (null: none). Set it while no other thread draws; the listener must stay
// alive until it is taken away again.
void gfx_set_draw_listener(const gfx_draw_listener *listener);

}  // extern "C"

// The listener set, or null (for the drawing layer's own sources).
const gfx_draw_listener *gfx_draw_listener_now();
