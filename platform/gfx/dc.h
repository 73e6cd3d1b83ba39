// Device contexts and drawing objects: a drawing target over a cairo surface (an image for a
// window or its background copy, a picture, or a PDF or PNG page for printing) with the pen,
// brush, font, colours, current position and clip region selected into it, as GDI keeps them.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint32_t gfx_color;  // COLORREF: 0x00BBGGRR; high byte 0x01 palette index, 0x02 palette RGB

constexpr gfx_color gfx_rgb(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}
constexpr uint32_t gfx_red(gfx_color c) {
  return c & 0xFF;
}
constexpr uint32_t gfx_green(gfx_color c) {
  return c >> 8 & 0xFF;
}
constexpr uint32_t gfx_blue(gfx_color c) {
  return c >> 16 & 0xFF;
}
constexpr gfx_color gfx_color_invalid = 0xFFFFFFFF;  // CLR_INVALID: no colour (GetPixel outside)

// Result codes of the drawing layer.
constexpr int gfx_ok = 0;
constexpr int gfx_err_invalid = 1;      // bad argument: null object, bad size, inverted rectangle
constexpr int gfx_err_memory = 2;       // out of memory, or the surface could not be made
constexpr int gfx_err_io = 3;           // a file could not be read or written
constexpr int gfx_err_format = 4;       // data that is no picture this layer reads
constexpr int gfx_err_unsupported = 5;  // a raster operation or mode this layer does not offer
constexpr int gfx_err_busy = 6;         // the picture is selected into another context
constexpr int gfx_err_device = 7;       // the context cannot do this (reading pixels of a PDF page)

constexpr int gfx_max_size = 32767;  // largest width or height of any surface or picture

struct gfx_dc;       // a device context; used from one thread at a time
struct gfx_pen;      // immutable once made; may be selected into contexts of several threads
struct gfx_brush;    // likewise
struct gfx_font;     // likewise (text.h)
struct gfx_region;   // region.h
struct gfx_picture;  // picture.h

struct gfx_rect {
  int32_t left;    // first column
  int32_t top;     // first row
  int32_t right;   // column after the last (excluded)
  int32_t bottom;  // row after the last (excluded)
};

struct gfx_point {
  int32_t x;  // column
  int32_t y;  // row
};

// Kinds of image contexts.
constexpr int gfx_image_rgb24 = 0;   // opaque pixels (windows, background copies)
constexpr int gfx_image_argb32 = 1;  // premultiplied alpha (translucent layers)

// Indexes of gfx_dc_caps (GetDeviceCaps).
constexpr int gfx_cap_horzres = 8;            // width in device pixels
constexpr int gfx_cap_vertres = 10;           // height in device pixels
constexpr int gfx_cap_bitspixel = 12;         // 24 or 32
constexpr int gfx_cap_logpixelsx = 88;        // pixels per inch across
constexpr int gfx_cap_logpixelsy = 90;        // pixels per inch down
constexpr int gfx_cap_physicalwidth = 110;    // page width in device pixels
constexpr int gfx_cap_physicalheight = 111;   // page height in device pixels
constexpr int gfx_cap_physicaloffsetx = 112;  // unprintable margin left (always 0 here)
constexpr int gfx_cap_physicaloffsety = 113;  // unprintable margin top (always 0 here)

// Background modes (SetBkMode).
constexpr int gfx_bk_transparent = 1;  // text and hatch gaps leave the background alone
constexpr int gfx_bk_opaque = 2;       // they are filled with the background colour (default)

// Stretch modes (SetStretchBltMode).
constexpr int gfx_stretch_blackonwhite = 1;  // default; nearest pixel, as for colour surfaces
constexpr int gfx_stretch_coloroncolor = 3;  // nearest pixel
constexpr int gfx_stretch_halftone = 4;      // area average when shrinking, smooth when growing

// Pen styles (CreatePen). Dashes and dots apply to pens of width 0 or 1; wider styled pens
// are solid, as GDI makes them.
constexpr int gfx_ps_solid = 0;
constexpr int gfx_ps_dash = 1;         // 18 on, 6 off
constexpr int gfx_ps_dot = 2;          // 3 on, 3 off
constexpr int gfx_ps_dashdot = 3;      // 9 on, 6 off, 3 on, 6 off
constexpr int gfx_ps_dashdotdot = 4;   // 9, 3, 3, 3, 3, 3
constexpr int gfx_ps_null = 5;         // draws nothing
constexpr int gfx_ps_insideframe = 6;  // drawn as solid

// Hatch styles (CreateHatchBrush), on an 8 x 8 grid aligned to the device's origin.
constexpr int gfx_hs_horizontal = 0;  // -----
constexpr int gfx_hs_vertical = 1;    // |||||
constexpr int gfx_hs_fdiagonal = 2;   // \\\\\ (downward left to right)
constexpr int gfx_hs_bdiagonal = 3;   // ///// (upward left to right)
constexpr int gfx_hs_cross = 4;       // +++++
constexpr int gfx_hs_diagcross = 5;   // xxxxx

// Stock objects (GetStockObject). They are never deleted; gfx_*_delete ignores them.
constexpr int gfx_stock_white_brush = 0;
constexpr int gfx_stock_ltgray_brush = 1;
constexpr int gfx_stock_gray_brush = 2;
constexpr int gfx_stock_dkgray_brush = 3;
constexpr int gfx_stock_black_brush = 4;
constexpr int gfx_stock_null_brush = 5;
constexpr int gfx_stock_white_pen = 6;
constexpr int gfx_stock_black_pen = 7;
constexpr int gfx_stock_null_pen = 8;
constexpr int gfx_stock_system_font = 13;

extern "C" {

// Creating and destroying contexts. Each create returns null on failure with the reason in
// *err (err may be null). A new context has the black pen, the white brush, the system font,
// black text on an opaque white background, left-top text alignment, no clip region and the
// current position at (0, 0), as a new GDI context has.
//
// Image contexts start white (rgb24) or transparent (argb32); they are 96 pixels per inch.
gfx_dc *gfx_dc_create_image(int width, int height, int kind, int *err);
// CreateCompatibleDC: a memory context whose page is a 1 x 1 pixel until a picture is
// selected into it (gfx_select_picture); it takes that picture's size.
gfx_dc *gfx_dc_create_memory(int *err);
// A PDF document of pages width_pt x height_pt points, drawn in device pixels of dpi per inch
// (the context is width_pt * dpi / 72 pixels wide). The file is complete after
// gfx_dc_destroy; a path that cannot be written gives null and gfx_err_io.
gfx_dc *gfx_dc_create_pdf(const char *path, double width_pt, double height_pt, int dpi, int *err);
// A white page of width x height pixels written as a PNG file by gfx_dc_end_page and, when
// drawn on since, by gfx_dc_destroy: the first page to path, page n to path with "-n" put
// before its extension ("out.png", "out-2.png").
gfx_dc *gfx_dc_create_png(const char *path, int width, int height, int dpi, int *err);
// Ends a page of a PDF or PNG context and starts a new, empty one; gfx_err_device for others.
int gfx_dc_end_page(gfx_dc *dc);
// Finishes the document (PDF), writes the last page (PNG), releases the selected objects and
// frees the context. Selected objects whose delete was asked for go with their last context.
int gfx_dc_destroy(gfx_dc *dc);

// Reading the page.
int gfx_dc_width(const gfx_dc *dc);
int gfx_dc_height(const gfx_dc *dc);
int gfx_dc_caps(const gfx_dc *dc, int index);  // 0 for an unknown index
// Writes the page as a PNG file (image, memory and PNG contexts).
int gfx_dc_write_png(gfx_dc *dc, const char *path);
// The page's pixels for showing them elsewhere: 4 bytes a pixel, B G R A in memory (A
// undefined for rgb24), *stride bytes a row; valid until the next drawing call on the context.
// Null for a PDF context.
const uint8_t *gfx_dc_pixels(gfx_dc *dc, int *stride);

// Pens and brushes. A colour with the palette high byte 0x01 takes entry n of the 20-colour
// default palette; 0x02 (palette RGB) is taken as the plain colour.
gfx_pen *gfx_pen_create(int style, int width, gfx_color color);  // null for an unknown style
gfx_brush *gfx_brush_create_solid(gfx_color color);
gfx_brush *gfx_brush_create_hatch(int hatch, gfx_color color);  // null for an unknown hatch
// A pattern brush from a packed DIB (header, colour table, rows), tiled from the device's
// origin; the DIB is copied. Null when it is no DIB this layer reads (picture.h).
gfx_brush *gfx_brush_create_pattern_dib(const void *packed_dib, size_t size);
gfx_pen *gfx_stock_pen(int which);      // null for an index that is no pen
gfx_brush *gfx_stock_brush(int which);  // null for an index that is no brush
// Deleting: an object still selected into a context goes when the last context lets it go
// (deselection or destroy). A null, stale or already deleted object gives gfx_err_invalid;
// a stale object passed to any call is refused (selecting it gives null), as GDI refuses a
// stale handle.
int gfx_pen_delete(gfx_pen *pen);
int gfx_brush_delete(gfx_brush *brush);
gfx_color gfx_pen_color(const gfx_pen *pen);
int gfx_pen_width(const gfx_pen *pen);
gfx_color gfx_brush_color(const gfx_brush *brush);

// Selecting objects (SelectObject). Each returns the object it replaced (null when the new one
// is null, which changes nothing). The context keeps its own reference.
gfx_pen *gfx_select_pen(gfx_dc *dc, gfx_pen *pen);
gfx_brush *gfx_select_brush(gfx_dc *dc, gfx_brush *brush);
gfx_font *gfx_select_font(gfx_dc *dc, gfx_font *font);
gfx_pen *gfx_dc_pen(const gfx_dc *dc);  // GetCurrentObject
gfx_brush *gfx_dc_brush(const gfx_dc *dc);
gfx_font *gfx_dc_font(const gfx_dc *dc);

// Colours and modes; each set returns the previous value.
gfx_color gfx_set_text_color(gfx_dc *dc, gfx_color color);
gfx_color gfx_set_bk_color(gfx_dc *dc, gfx_color color);
int gfx_set_bk_mode(gfx_dc *dc, int mode);  // 0 (and nothing changes) for an unknown mode
int gfx_set_stretch_mode(gfx_dc *dc, int mode);
int gfx_set_char_extra(gfx_dc *dc, int extra);  // SetTextCharacterExtra: pixels after each char
gfx_color gfx_text_color(const gfx_dc *dc);
gfx_color gfx_bk_color(const gfx_dc *dc);
int gfx_bk_mode(const gfx_dc *dc);
int gfx_char_extra(const gfx_dc *dc);

// Current position (MoveToEx); old may be null.
int gfx_move_to(gfx_dc *dc, int x, int y, gfx_point *old);
gfx_point gfx_current_position(const gfx_dc *dc);

}  // extern "C"
