// Drawing primitives with GDI's pixel rules (no anti-aliasing, a line leaves out its end pixel,
// rectangles their right and bottom edges), clipped to the clip region; and the GDI+-style
// translucent line and rectangle.
#pragma once
#include <cstdint>

#include "platform/gfx/dc.h"

// Raster operations of gfx_pat_blt.
constexpr uint32_t gfx_rop_patcopy = 0x00F00021;    // the selected brush
constexpr uint32_t gfx_rop_blackness = 0x00000042;  // black
constexpr uint32_t gfx_rop_whiteness = 0x00FF0062;  // white

extern "C" {

// Lines with the selected pen (LineTo, Polyline). A pen of width 0 or 1 draws the pixels of
// the line from the current position up to but not including (x, y), dashes counted along
// them and their gaps in the background colour when the background mode is opaque; a wider
// pen is a band of that width centred on the line with round ends. gfx_line_to moves the
// current position to (x, y).
int gfx_line_to(gfx_dc *dc, int x, int y);
int gfx_polyline(gfx_dc *dc, const gfx_point *points, int count);

// Filled shapes: interior with the selected brush, outline with the selected pen. The shape
// covers left..right-1 and top..bottom-1 (coordinates are put in order first); with the null
// pen the interior is one pixel narrower and lower, as GDI draws it.
int gfx_rectangle(gfx_dc *dc, int left, int top, int right, int bottom);
int gfx_round_rect(gfx_dc *dc, int left, int top, int right, int bottom, int corner_w,
                   int corner_h);
int gfx_ellipse(gfx_dc *dc, int left, int top, int right, int bottom);
// Polygon, alternate filling; the outline closes back to the first point.
int gfx_polygon(gfx_dc *dc, const gfx_point *points, int count);

// Filling with a given brush (not selected): FillRect covers left..right-1 x top..bottom-1
// (an empty or inverted rectangle draws nothing), FrameRect a one-pixel frame on those edges.
int gfx_fill_rect(gfx_dc *dc, const gfx_rect *rect, gfx_brush *brush);
int gfx_frame_rect(gfx_dc *dc, const gfx_rect *rect, gfx_brush *brush);
// PatBlt: a rectangle of width x height from (x, y) (negative sizes extend left or up) with
// gfx_rop_patcopy, gfx_rop_blackness or gfx_rop_whiteness; others gfx_err_unsupported.
int gfx_pat_blt(gfx_dc *dc, int x, int y, int width, int height, uint32_t rop);

// Single pixels. gfx_get_pixel gives gfx_color_invalid outside the page or the clip region
// and on a PDF context; gfx_set_pixel returns the colour set, or gfx_color_invalid.
gfx_color gfx_get_pixel(gfx_dc *dc, int x, int y);
gfx_color gfx_set_pixel(gfx_dc *dc, int x, int y, gfx_color color);

// Translucent drawing as GDI+ does it with its default (no) smoothing: the colour is GDI+
// ARGB (alpha << 24 | red << 16 | green << 8 | blue), blended over what is there.
// A horizontal line covers x1..x2-1 and the rows y - width/2 .. y - width/2 + width - 1 (a
// vertical one likewise across); other lines are bands of that width. Width 0 draws 1 pixel.
int gfx_draw_line_alpha(gfx_dc *dc, int x1, int y1, int x2, int y2, int width, uint32_t argb);
int gfx_fill_rect_alpha(gfx_dc *dc, int x, int y, int width, int height, uint32_t argb);

}  // extern "C"
