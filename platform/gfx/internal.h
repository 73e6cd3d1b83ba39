// Internal to the drawing layer: the layout of its contexts and objects and the helpers its
// sources share. Nothing outside platform/gfx includes this.
#pragma once
#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"

// Pens, brushes and fonts are shared by reference: the caller's reference (dropped by its
// delete) and one per context the object is selected into. Every live object is registered,
// so that a stale pointer (an object already freed) is refused instead of used, as GDI
// refuses a stale handle. Stock objects are registered for good and never freed.
struct gfx_object_head {
  int refs = 1;          // owner + selections (under the registry lock)
  bool deleted = false;  // the owner has let go
  bool stock = false;    // a static stock object
};

void obj_lock();
void obj_unlock();
bool obj_live_locked(const void *o);
void obj_register(const void *o);
void obj_forget_locked(const void *o);

template <class T>
T *obj_new(T *o) {
  obj_register(o);
  return o;
}
// Takes a reference for a selection; false for a null, stale or deleted object.
template <class T>
bool obj_ref(T *o) {
  if (!o) return false;
  obj_lock();
  bool ok = obj_live_locked(o) && !o->head.deleted;
  if (ok && !o->head.stock) ++o->head.refs;
  obj_unlock();
  return ok;
}
// For an object the context holds selected (its reference keeps the object registered): false
// when the owner has deleted it since, as obj_ref would say, without the registry look-up.
template <class T>
bool obj_selected_usable(T *o) {
  obj_lock();
  bool ok = !o->head.deleted;
  obj_unlock();
  return ok;
}
template <class T>
void obj_unref(T *o) {
  if (!o) return;
  obj_lock();
  bool last = !o->head.stock && --o->head.refs == 0;
  if (last) obj_forget_locked(o);
  obj_unlock();
  if (last) delete o;
}
template <class T>
int obj_delete(T *o) {
  if (!o) return gfx_err_invalid;
  obj_lock();
  bool live = obj_live_locked(o);
  if (!live || o->head.deleted) {
    obj_unlock();
    return gfx_err_invalid;
  }
  bool stock = o->head.stock;
  if (!stock) o->head.deleted = true;
  obj_unlock();
  if (!stock) obj_unref(o);
  return gfx_ok;
}

struct gfx_pen {
  gfx_object_head head;
  int style;        // gfx_ps_*
  int width;        // pixels; 0 draws as 1
  gfx_color color;  // resolved 0x00BBGGRR
};

constexpr int brush_solid = 0;    // one colour
constexpr int brush_hatch = 1;    // hatch lines in colour on the background colour
constexpr int brush_pattern = 2;  // a tiled picture
constexpr int brush_null = 3;     // paints nothing

struct gfx_brush {
  gfx_object_head head;
  int kind;                            // brush_*
  int hatch;                           // gfx_hs_* of a hatch brush
  gfx_color color;                     // resolved colour (solid, hatch)
  cairo_surface_t *pattern = nullptr;  // the tile of a pattern brush (RGB24)
  ~gfx_brush() {
    if (pattern) cairo_surface_destroy(pattern);
  }
};

struct font_face;  // a face shared process-wide (fontcache.cpp)
struct text_page;  // the texts a page shows (text_record.cpp)
struct gfx_text_list;

struct gfx_font {
  gfx_object_head head;
  gfx_logfont lf;                         // as asked for
  const font_face *face = nullptr;        // the Liberation face used
  cairo_scaled_font_t *scaled = nullptr;  // at the font's size, unrotated, for measuring
  cairo_matrix_t matrix;                  // font matrix (size and width scale, no rotation)
  gfx_text_metrics tm;                    // metrics (digitized aspect filled in per context)
  uint32_t glyph[256];                    // glyph index of each Windows-1252 byte
  int32_t advance[256];                   // whole-pixel advance of each byte
  int32_t underline_pos;                  // pixels below the baseline to the underline's top
  int32_t underline_size;                 // underline thickness, at least 1
  int32_t strike_pos;                     // pixels above the baseline to the strike line's top
  int32_t strike_size;                    // strike line thickness, at least 1
  double angle;                           // escapement in radians, counter-clockwise
  std::string reported_face;              // what gfx_get_text_face gives
  const gfx_bar_face *bar = nullptr;      // a drawn barcode face, null for an outline face
  int32_t bar_module = 0;                 // its module width in pixels
  ~gfx_font() {
    if (scaled) cairo_scaled_font_destroy(scaled);
  }
};

struct gfx_picture {
  int width = 0;                       // pixels
  int height = 0;                      // pixels
  int bpp = 32;                        // 24 or 32
  bool alpha = false;                  // 32 bpp with premultiplied alpha
  cairo_surface_t *surface = nullptr;  // ARGB32 (alpha) or RGB24; for 24 bpp a working copy
  std::vector<uint8_t> packed;         // 24 bpp: the rows callers see
  int pitch = 0;                       // bytes a row of what gfx_picture_bits gives
  bool surface_newer = false;          // 24 bpp: drawn by cairo since packed was filled
  bool bits_lent = false;              // the caller may have written through gfx_picture_bits
  gfx_color key = gfx_color_invalid;   // transparent colour of gfx_picture_draw
  gfx_dc *selected_in = nullptr;       // memory context the picture is selected into
  gfx_dc *own_dc = nullptr;            // context lent by gfx_picture_get_dc
  int own_dc_lends = 0;                // outstanding gfx_picture_get_dc calls
  int refs = 1;            // owner + selection (pictures are used from one thread at a time)
  bool destroyed = false;  // the owner has let go
  std::atomic<text_page *> text{nullptr};  // its text record, made when first drawn on
};

constexpr int dc_image = 0;   // owns an image surface
constexpr int dc_memory = 1;  // draws into a selected picture (or its 1 x 1 stand-in)
constexpr int dc_pdf = 2;     // a PDF document
constexpr int dc_png = 3;     // a page written as PNG files

struct gfx_dc {
  int kind = dc_image;                  // dc_*
  cairo_surface_t *surface = nullptr;   // what cr draws on
  cairo_t *cr = nullptr;                // device pixels (PDF: scaled to points)
  int width = 1;                        // pixels
  int height = 1;                       // pixels
  int dpi_x = 96;                       // pixels per inch
  int dpi_y = 96;                       // pixels per inch
  gfx_picture *picture = nullptr;       // memory context: the selected picture
  cairo_surface_t *stand_in = nullptr;  // memory context: its 1 x 1 page
  gfx_pen *pen = nullptr;               // selected objects (never null)
  gfx_brush *brush = nullptr;
  gfx_font *font = nullptr;
  gfx_color text_color = 0;  // resolved colours
  gfx_color bk_color = 0xFFFFFF;
  int bk_mode = gfx_bk_opaque;
  uint32_t text_align = 0;
  int char_extra = 0;
  int stretch_mode = gfx_stretch_blackonwhite;
  int cur_x = 0;  // current position
  int cur_y = 0;
  uint32_t style_pos = 0;                  // pixels of the pen style walked since the last move
  cairo_region_t *clip = nullptr;          // null: the whole page
  std::string path;                        // PDF and PNG output file
  int page = 1;                            // page being drawn (PNG numbering)
  bool page_dirty = false;                 // drawn on since the last page was written
  std::atomic<text_page *> text{nullptr};  // text record of an image or PNG page
  bool text_cut = false;                   // texts drawn are parts of longer ones
};

// Colours.
gfx_color color_resolve(gfx_color c);  // palette forms to plain 0x00BBGGRR
void set_source_color(cairo_t *cr, gfx_color c);
void set_source_argb(cairo_t *cr, uint32_t argb);  // GDI+ ARGB

// Context plumbing: every drawing call brackets its cairo work with dc_begin / dc_drawn.
void dc_begin(gfx_dc *dc);
void dc_drawn(gfx_dc *dc);
void dc_apply_clip(gfx_dc *dc);
// The surface to read pixels from (null for PDF); pictures are brought up to date first.
cairo_surface_t *dc_source_surface(gfx_dc *dc);
// Sets the brush as cairo's source; false for the null brush (nothing to paint).
bool set_source_brush(gfx_dc *dc, const gfx_brush *brush);
// Fills the rectangle (device pixels) with the source, clipped.
void fill_pixels(gfx_dc *dc, int x, int y, int w, int h);
// Fills the rectangle (device pixels) with an opaque colour, clipped, as fill_pixels would with
// that colour as the source. The context must be in its resting state (no save of its own
// under way): an image page is then written straight, without cairo's path and compositor.
void fill_solid(gfx_dc *dc, int x, int y, int w, int h, gfx_color c);
// Tells the drawing log's listener (draw_log.h), when there is one, of a rectangle about to be
// filled with cairo's current source.
void log_source_rect(gfx_dc *dc, int x, int y, int w, int h);
// The same for a rectangle about to be filled with an opaque colour (0x00BBGGRR).
void log_color_rect(gfx_dc *dc, int x, int y, int w, int h, gfx_color c);

// The text record (text_record.h) of the page a context draws on. Each does nothing while the
// record is off. text_cover: the rectangle (device pixels) is painted over, within the clip
// region and within extra when given. text_add: a run drawn at start + pos[i] on the baseline,
// shown as far as the page, the clip region and extra let it; opaque when its background was
// filled (and told as covered) first. text_paste: the runs a copy brings, moved by (dx, dy).
bool text_record_on();
void text_cover(gfx_dc *dc, int x, int y, int w, int h, const gfx_rect *extra = nullptr);
// text_cover for a rectangle about to be filled with cairo's current source: a faint one
// covers nothing.
void text_cover_source(gfx_dc *dc, int x, int y, int w, int h);
void text_clear(gfx_dc *dc);
void text_add(gfx_dc *dc, const uint8_t *bytes, int n, const int64_t *pos, int64_t start,
              int32_t baseline, const gfx_text_metrics &tm, bool opaque, const gfx_rect *extra);
void text_paste(gfx_dc *dst, const gfx_text_list *carried, int dx, int dy);
void text_page_free(std::atomic<text_page *> &slot);

// Whether dc is a context made and not destroyed yet; when it is, it stays so (the registry is
// held) until dc_live_release.
bool dc_live_hold(const gfx_dc *dc);
void dc_live_release();

// Where the pixels of a copy come from, for the text record: a context or a picture, whose
// point (x, y) is (x + dx, y + dy) of the surface handed to paint_scaled.
struct text_from {
  gfx_dc *dc = nullptr;
  gfx_picture *pic = nullptr;
  int dx = 0, dy = 0;
};

// Pictures: keep the packed rows and the cairo surface of a 24-bit picture in step.
void picture_before_cairo(gfx_picture *pic);  // caller's writes into the surface
void picture_after_cairo_write(gfx_picture *pic);
gfx_picture *picture_new(int width, int height, int bpp, bool alpha, int *err);
void picture_unref(gfx_picture *pic);

// A decoded image: top-down B G R A rows, 4 bytes a pixel, premultiplied when alpha is set.
struct decoded_image {
  int width = 0;
  int height = 0;
  bool alpha = false;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes
};
// BMP files (with_file_header) and packed DIBs; gfx_ok or gfx_err_format.
int dib_decode(const uint8_t *data, size_t size, bool with_file_header, decoded_image *out);
int jpeg_decode(const uint8_t *data, size_t size, decoded_image *out);
// Limits of decoded pictures: a side and the number of pixels.
constexpr int64_t max_picture_pixels = int64_t(1) << 28;

// A face of the process-wide face cache: a font file found through fontconfig, opened with
// FreeType and wrapped for cairo. Faces live as long as the process; the numbers below are
// read once when the face is opened and never change.
struct FT_FaceRec_;
struct font_face {
  std::string family;                  // family fontconfig found
  FT_FaceRec_ *ft = nullptr;           // owned by the cache; cairo locks it while using it
  cairo_font_face_t *cairo = nullptr;  // cairo's face over ft
  bool synthetic_bold = false;         // no bold file: cairo emboldens
  bool synthetic_italic = false;       // no italic file: cairo slants
  int upem = 2048;                     // font units per em
  int win_ascent = 0;                  // cell above the baseline (OS/2 usWinAscent)
  int win_descent = 0;                 // cell below the baseline (OS/2 usWinDescent)
  int line_gap = 0;                    // external leading the face asks for
  int avg_width = 0;                   // OS/2 xAvgCharWidth
  int max_advance = 0;                 // widest advance
  int underline_pos = 0;               // centre of the underline, negative below the baseline
  int underline_size = 0;              // underline thickness
  int strike_pos = 0;                  // top of the strike line above the baseline
  int strike_size = 0;                 // strike line thickness
  bool fixed_pitch = false;            // every advance is the same
};
// The face of a family in a weight and slant; null when fontconfig finds no usable file.
const font_face *font_face_get(const char *family, bool bold, bool italic);

// An image surface with a decoded image's pixels (ARGB32 with alpha, else RGB24); null when
// out of memory.
cairo_surface_t *surface_from_decoded(const decoded_image &img);
// Paints the rectangle (sx, sy, sw, sh) of src onto (x, y, w, h) of dst: negative sizes
// mirror, the part of the source rectangle off the source page is left out, filter picks
// nearest or smooth sampling, alpha scales the source.
// from names where the pixels come from, so that a copy at their own size carries their texts.
int paint_scaled(gfx_dc *dst, cairo_surface_t *src, int x, int y, int w, int h, int sx, int sy,
                 int sw, int sh, cairo_operator_t op, cairo_filter_t filter, double alpha,
                 const text_from &from = {});
// A copy of the part (sx, sy, sw, sh) of an image surface, ARGB32, with the pixels of colour
// key transparent and all others opaque (the part must lie on the surface).
cairo_surface_t *keyed_part(cairo_surface_t *src, int sx, int sy, int sw, int sh, gfx_color key);
// Context plumbing for pictures selected into memory contexts: a fresh cairo context on
// dc->surface with this layer's settings and the clip region.
bool dc_rebuild(gfx_dc *dc);
