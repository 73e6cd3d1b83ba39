// Device contexts over cairo surfaces, pens and brushes, and what a context keeps selected:
// objects, colours, modes and the current position.
#include "platform/gfx/dc.h"

#include <cairo-pdf.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/gfx/internal.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/region.h"
#include "platform/gfx/text.h"

namespace {

// The registry of live objects; its lock also guards every object's reference count.
std::mutex &registry_mutex() {
  // Built on first use, so code that runs during static initialisation can already take it. The
  // mutex isn't recursive: code between obj_lock and obj_unlock must not call obj_register, which
  // locks it again.
  static std::mutex m;
  return m;
}
std::unordered_set<const void *> &registry() {
  static auto *live = new std::unordered_set<const void *>;  // outlives static destructors
  return *live;
}

// The context registry: the contexts made and not destroyed yet, so that a reader handed a stale
// one (a window's context kept after the window went) is refused instead of following it.
std::mutex &live_dc_mutex() {
  static std::mutex m;
  return m;
}
// Read and changed under live_dc_mutex. It holds bare addresses and owns nothing, so finding an
// entry never follows the pointer being asked about.
std::unordered_set<const gfx_dc *> &live_dcs() {
  static auto *live = new std::unordered_set<const gfx_dc *>;  // outlives static destructors
  return *live;
}

// The 20 colours of the default palette, for palette-index colours.
constexpr gfx_color default_palette[20] = {
    gfx_rgb(0, 0, 0),       gfx_rgb(128, 0, 0),     gfx_rgb(0, 128, 0),     gfx_rgb(128, 128, 0),
    gfx_rgb(0, 0, 128),     gfx_rgb(128, 0, 128),   gfx_rgb(0, 128, 128),   gfx_rgb(192, 192, 192),
    gfx_rgb(192, 220, 192), gfx_rgb(166, 202, 240), gfx_rgb(255, 251, 240), gfx_rgb(160, 160, 164),
    gfx_rgb(128, 128, 128), gfx_rgb(255, 0, 0),     gfx_rgb(0, 255, 0),     gfx_rgb(255, 255, 0),
    gfx_rgb(0, 0, 255),     gfx_rgb(255, 0, 255),   gfx_rgb(0, 255, 255),   gfx_rgb(255, 255, 255)};

// Checks both ends, so 0 and negative sizes fail as well as 32768. Surface sizes taken from
// callers in pixels pass through here before any allocation.
bool valid_size(int w, int h) {
  return w > 0 && h > 0 && w <= gfx_max_size && h <= gfx_max_size;
}

void set_err(int *err, int code) {
  if (err) *err = code;
}

// The stock flag is set before obj_new makes the pen known, because select_object reads it to skip
// reference counting. A stock pen is therefore not freed by being deselected.
gfx_pen *make_stock_pen(gfx_color color, int style) {
  auto *p = new gfx_pen;
  p->head.stock = true;
  p->style = style;
  p->width = 1;
  p->color = color;
  return obj_new(p);
}

gfx_brush *make_stock_brush(int kind, gfx_color color) {
  auto *b = new gfx_brush;
  b->head.stock = true;
  b->kind = kind;
  b->hatch = 0;
  b->color = color;
  return obj_new(b);
}

// An 8 x 8 hatch tile: hatch pixels in the brush colour, the others in the background colour
// (opaque mode) or transparent.
cairo_pattern_t *hatch_pattern(const gfx_dc *dc, const gfx_brush *b) {
  // Called again for each use of a hatch brush, since the gaps depend on the context's background
  // mode and colour at that moment. A tile kept with the brush would show stale gaps after
  // gfx_set_bk_color. The caller owns the returned pattern; null means the tile could not be made.
  cairo_surface_t *tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return nullptr;
  }
  cairo_surface_flush(tile);
  uint8_t *data = cairo_image_surface_get_data(tile);
  int stride = cairo_image_surface_get_stride(tile);
  // gfx_color keeps red in the low byte while cairo's pixel keeps it in bits 16 to 23, so the
  // bytes swap ends: 0x000000FF (red) becomes 0xFFFF0000.
  auto argb = [](gfx_color c) {
    return 0xFF000000u | gfx_red(c) << 16 | gfx_green(c) << 8 | gfx_blue(c);
  };
  uint32_t ink = argb(b->color);
  // The format holds premultiplied alpha, so a transparent gap must be 0 in all four bytes. Opaque
  // pixels need no scaling.
  uint32_t paper = dc->bk_mode == gfx_bk_opaque ? argb(dc->bk_color) : 0;
  for (int y = 0; y < 8; y++) {
    auto *row = reinterpret_cast<uint32_t *>(data + y * stride);
    for (int x = 0; x < 8; x++) {
      // The rising diagonal lights column 7 in row 0 and column 0 in row 7, since x + y is 7 along
      // it. Both diagonals run from corner to corner, so the lines continue unbroken into the next
      // tile.
      bool h = y == 0, v = x == 0, f = x == y, bd = x + y == 7;
      bool on = false;
      switch (b->hatch) {
        case gfx_hs_horizontal:
          on = h;
          break;
        case gfx_hs_vertical:
          on = v;
          break;
        case gfx_hs_fdiagonal:
          on = f;
          break;
        case gfx_hs_bdiagonal:
          on = bd;
          break;
        case gfx_hs_cross:
          on = h || v;
          break;
        case gfx_hs_diagcross:
          on = f || bd;
          break;
      }
      row[x] = on ? ink : paper;
    }
  }
  // Pixels were written behind cairo's back, so it must be told before the tile is used as a
  // source.
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t *pat = cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, which now lives as long as the pattern does.
  cairo_surface_destroy(tile);
  return pat;
}

// Writes the slots directly instead of going through select_object: nothing was selected before,
// so there is no old object to release, and the stock pen and brush are not counted.
void select_defaults(gfx_dc *dc) {
  dc->pen = gfx_stock_pen(gfx_stock_black_pen);
  dc->brush = gfx_stock_brush(gfx_stock_white_brush);
  dc->font = gfx_stock_font(gfx_stock_system_font);  // null only when no face loads
}

}  // namespace

// Replaces the cairo context after dc->surface is first set or changed. A new cairo context starts
// with cairo's own defaults, so everything the drawing code relies on is set again here, the clip
// included. On failure dc->cr holds a context in an error state, which still has to be destroyed.
bool dc_rebuild(gfx_dc *dc) {
  if (dc->cr) cairo_destroy(dc->cr);
  dc->cr = cairo_create(dc->surface);
  if (cairo_status(dc->cr) != CAIRO_STATUS_SUCCESS) return false;
  // PDF surfaces measure in points, 72 to the inch, while callers draw in device pixels. At 600
  // dpi the factor is 0.12, so pixel 600 lands on point 72. This must come before dc_apply_clip,
  // whose rectangles are in device pixels too.
  if (dc->kind == dc_pdf) cairo_scale(dc->cr, 72.0 / dc->dpi_x, 72.0 / dc->dpi_y);
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(dc->cr, CAIRO_FILL_RULE_EVEN_ODD);
  dc_apply_clip(dc);
  return true;
}

namespace {

// Blanks the whole page whatever clip is set, then brings back the clip, operator and source
// through save and restore. It leaves page_dirty alone, so a freshly whitened page does not count
// as drawn on.
void paint_white(gfx_dc *dc) {
  text_clear(dc);
  cairo_save(dc->cr);
  cairo_reset_clip(dc->cr);
  cairo_set_operator(dc->cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(dc->cr, 1, 1, 1);
  cairo_paint(dc->cr);
  cairo_restore(dc->cr);
}

// Takes over dc from the create functions: on failure it is freed here and null comes back, so a
// caller must go on with the returned pointer and not its own. The surface is tested first, so no
// cairo context is made for one that already failed.
gfx_dc *finish_create(gfx_dc *dc, int *err) {
  if (cairo_surface_status(dc->surface) != CAIRO_STATUS_SUCCESS || !dc_rebuild(dc)) {
    // The status is read before the surface is destroyed below. A write error, such as a PDF path
    // that cannot be opened, is reported as an I/O error and everything else as lack of memory.
    int code =
        cairo_surface_status(dc->surface) == CAIRO_STATUS_WRITE_ERROR ? gfx_err_io : gfx_err_memory;
    if (dc->cr) cairo_destroy(dc->cr);
    cairo_surface_destroy(dc->surface);
    delete dc;
    set_err(err, code);
    return nullptr;
  }
  select_defaults(dc);
  // The lock guard is gone by the time the handler runs, so gfx_dc_destroy can take the same mutex
  // again. Erasing a context that never got into the set does nothing.
  try {
    std::lock_guard<std::mutex> g(live_dc_mutex());
    live_dcs().insert(dc);
  } catch (const std::bad_alloc &) {
    gfx_dc_destroy(dc);
    set_err(err, gfx_err_memory);
    return nullptr;
  }
  set_err(err, gfx_ok);
  return dc;
}

// "out.png" page 3 -> "out-3.png".
std::string page_path(const std::string &path, int page) {
  // The first page keeps the path as given. A dot before the last slash belongs to a directory,
  // not to an extension: "v1.2/out" page 2 gives "v1.2/out-2".
  if (page <= 1) return path;
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  std::string n = "-" + std::to_string(page);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + n;
  return path.substr(0, dot) + n + path.substr(dot);
}

int write_png_page(gfx_dc *dc) {
  cairo_surface_flush(dc->surface);
  cairo_status_t st =
      cairo_surface_write_to_png(dc->surface, page_path(dc->path, dc->page).c_str());
  // Cleared whether or not the write worked, so gfx_dc_destroy does not try a failed page a second
  // time. The caller learns of the failure from the result.
  dc->page_dirty = false;
  return st == CAIRO_STATUS_SUCCESS ? gfx_ok : gfx_err_io;
}

// Selects obj into one of the context's slots (pen, brush, font). The old object's reference is
// dropped only after the new one is taken, so reselecting the same object never frees it.
template <class T>
T *select_object(gfx_dc *dc, T *gfx_dc::*slot, T *obj) {
  if (!dc || !obj) return nullptr;
  // Selected already: nothing changes, unless the object was deleted since.
  if (dc->*slot == obj) return obj_selected_usable(obj) ? obj : nullptr;
  // The new object's reference is taken and the old one's dropped under one hold of the lock.
  T *old = dc->*slot;
  obj_lock();
  // The registry is asked first: a stale pointer is refused by its address before its head is
  // read.
  const bool ok = obj_live_locked(obj) && !obj->head.deleted;
  bool last = false;
  if (ok) {
    if (!obj->head.stock) ++obj->head.refs;
    // old may be null, as the font slot is when no face loads. Stock objects are skipped on both
    // sides, so their counts stay untouched.
    last = old && !old->head.stock && --old->head.refs == 0;
    // Taken out of the registry before the lock is let go, so no other thread can find the object
    // alive between its count reaching 0 and the delete below.
    if (last) obj_forget_locked(old);
  }
  obj_unlock();
  if (!ok) return nullptr;
  dc->*slot = obj;
  if (last) delete old;
  return old;
}

}  // namespace

// On true the mutex stays locked and the caller must call dc_live_release; on false it is already
// unlocked and must not be released. While it is held, gfx_dc_destroy waits in any other thread,
// which keeps the context in existence for the reader. The holder itself must not create or
// destroy a context, as both take this mutex.
bool dc_live_hold(const gfx_dc *dc) {
  live_dc_mutex().lock();
  if (dc && live_dcs().count(dc)) return true;
  live_dc_mutex().unlock();
  return false;
}
void dc_live_release() {
  live_dc_mutex().unlock();
}

// Object registry.
void obj_lock() {
  registry_mutex().lock();
}
void obj_unlock() {
  registry_mutex().unlock();
}
// Needs obj_lock held by the caller, and the answer counts only until obj_unlock. It looks at the
// address alone, so o may point to freed memory.
bool obj_live_locked(const void *o) {
  return registry().count(o) != 0;
}
// Locks for itself, unlike the two functions ending in _locked.
void obj_register(const void *o) {
  std::lock_guard<std::mutex> g(registry_mutex());
  registry().insert(o);
}
void obj_forget_locked(const void *o) {
  registry().erase(o);
}

// Colours.
gfx_color color_resolve(gfx_color c) {
  // Index 9, written 0x01000009, gives 0x00F0CAA6, and an index of 20 or more gives black. Any
  // other high byte is dropped. The result has a zero high byte, so resolving it again changes
  // nothing; colours may pass through here more than once.
  if ((c >> 24) == 0x01) {
    uint32_t n = c & 0xFFFF;
    return n < 20 ? default_palette[n] : 0;
  }
  return c & 0xFFFFFF;
}

void set_source_color(cairo_t *cr, gfx_color c) {
  c = color_resolve(c);
  cairo_set_source_rgb(cr, gfx_red(c) / 255.0, gfx_green(c) / 255.0, gfx_blue(c) / 255.0);
}

// Here red sits in bits 16 to 23, the reverse of gfx_color, and the colour is not premultiplied:
// 0x80FF0000 is full red at alpha 128/255, about half.
void set_source_argb(cairo_t *cr, uint32_t argb) {
  cairo_set_source_rgba(cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// Context plumbing.
void dc_begin(gfx_dc *dc) {
  // Pairs with dc_drawn: this goes before cairo touches the surface, the other after it was drawn
  // on. Without a selected picture there is nothing to prepare.
  if (dc->picture) picture_before_cairo(dc->picture);
}

void dc_drawn(gfx_dc *dc) {
  if (dc->picture) picture_after_cairo_write(dc->picture);
  // gfx_dc_destroy writes the last PNG page when this is set, so drawing that skips dc_drawn can
  // be missing from the file.
  dc->page_dirty = true;
}

// Brings cairo's clip in line with dc->clip and has to run whenever the region or the cairo
// context changes. The rectangles join cairo's current path, so no other path may be pending. They
// do not overlap within a region, so the even-odd fill rule yields their union.
void dc_apply_clip(gfx_dc *dc) {
  cairo_reset_clip(dc->cr);
  if (!dc->clip) return;
  int n = cairo_region_num_rectangles(dc->clip);
  for (int i = 0; i < n; i++) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(dc->clip, i, &r);
    cairo_rectangle(dc->cr, r.x, r.y, r.width, r.height);
  }
  // An empty region differs from no region: null lets the whole page through, while this
  // zero-sized rectangle lets nothing through.
  if (n == 0) cairo_rectangle(dc->cr, 0, 0, 0, 0);
  cairo_clip(dc->cr);
}

// Gives the surface for reading pixels, with cairo's pending drawing flushed into it. The context
// still owns it, so the caller must not destroy it. A PDF page has no pixels to read and gives
// null.
cairo_surface_t *dc_source_surface(gfx_dc *dc) {
  if (dc->kind == dc_pdf) return nullptr;
  dc_begin(dc);
  cairo_surface_flush(dc->surface);
  return dc->surface;
}

// False means that there is nothing to fill with, either because the brush kind paints nothing or
// because the hatch tile could not be made. The cairo source is then still the previous one, so a
// caller that filled anyway would paint with that.
bool set_source_brush(gfx_dc *dc, const gfx_brush *b) {
  switch (b->kind) {
    case brush_solid:
      set_source_color(dc->cr, b->color);
      return true;
    case brush_hatch: {
      cairo_pattern_t *pat = hatch_pattern(dc, b);
      if (!pat) return false;
      // Repeating from the origin lines up neighbouring fills, since the tile does not start at
      // the filled rectangle. Nearest filtering keeps tile pixels from blending.
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
      cairo_set_source(dc->cr, pat);
      cairo_pattern_destroy(pat);
      return true;
    }
    case brush_pattern: {
      cairo_pattern_t *pat = cairo_pattern_create_for_surface(b->pattern);
      cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
      cairo_set_source(dc->cr, pat);
      // Drops the local reference; cairo holds the pattern as its source, and the tile remains the
      // brush's own.
      cairo_pattern_destroy(pat);
      return true;
    }
  }
  return false;
}

void text_cover_source(gfx_dc *dc, int x, int y, int w, int h) {
  // A faint colour over text leaves it readable; patterns and pictures count as opaque.
  double r, g, b, a = 1;
  // The call fails for a source that is not a plain colour, and such a source goes on to
  // text_cover. A plain colour at alpha 0.3 is skipped, one at exactly 0.5 covers.
  if (cairo_pattern_get_rgba(cairo_get_source(dc->cr), &r, &g, &b, &a) == CAIRO_STATUS_SUCCESS &&
      a < 0.5)
    return;
  text_cover(dc, x, y, w, h);
}

// Fills with whatever source is already set, so set_source_color or set_source_brush comes first.
// It calls neither dc_begin nor dc_drawn.
void fill_pixels(gfx_dc *dc, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // Only the part on the page; far-off coordinates would leave cairo's fixed-point range.
  int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  // Added in 64 bits, because x + w can exceed an int. With x = -5 and w = 20 the fill covers
  // columns 0 to 14: the part left of the page is cut off, not shifted.
  int64_t x1 = std::min<int64_t>(int64_t(x) + w, dc->width);
  int64_t y1 = std::min<int64_t>(int64_t(y) + h, dc->height);
  if (x1 <= x0 || y1 <= y0) return;
  log_source_rect(dc, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
  if (text_record_on()) text_cover_source(dc, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
  cairo_rectangle(dc->cr, double(x0), double(y0), double(x1 - x0), double(y1 - y0));
  cairo_fill(dc->cr);
}

namespace {

// An image page whose context draws plainly: integer device pixels, the default operator, no
// path left pending and the clip its clip region. Its pixels may be written straight.
bool plain_image_page(gfx_dc *dc) {
  // The order matters: the surface type is known to be an image before its format is asked for.
  // Both accepted formats use one 32-bit word a pixel, which write_pixels depends on.
  if (dc->kind == dc_pdf || cairo_status(dc->cr) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(dc->surface) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  const cairo_format_t f = cairo_image_surface_get_format(dc->surface);
  if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return false;
  if (cairo_get_operator(dc->cr) != CAIRO_OPERATOR_OVER || cairo_has_current_point(dc->cr))
    return false;
  cairo_matrix_t m;
  cairo_get_matrix(dc->cr, &m);
  double ox = 0, oy = 0, sx = 1, sy = 1;
  cairo_surface_get_device_offset(dc->surface, &ox, &oy);
  cairo_surface_get_device_scale(dc->surface, &sx, &sy);
  return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && m.x0 == 0 && m.y0 == 0 && ox == 0 &&
         oy == 0 && sx == 1 && sy == 1;
}

// Writes the pixels of (x0, y0) - (x1, y1), which lie on the page, in pixel.
void write_pixels(gfx_dc *dc, int x0, int y0, int x1, int y1, uint32_t pixel) {
  // fill_solid passes bounds already cut to a clip rectangle, which come out reversed when the two
  // do not meet. The surface must have been flushed before this is called.
  if (x1 <= x0 || y1 <= y0) return;
  uint8_t *data = cairo_image_surface_get_data(dc->surface);
  const int stride = cairo_image_surface_get_stride(dc->surface);
  // pixman counts the row length in 32-bit words, hence stride / 4. It returns false when it has
  // no fast fill for the job, and the loop then writes the same pixels.
  if (!pixman_fill(reinterpret_cast<uint32_t *>(data), stride / 4, 32, x0, y0, x1 - x0, y1 - y0,
                   pixel))
    for (int y = y0; y < y1; y++) {
      auto *row = reinterpret_cast<uint32_t *>(data + size_t(y) * stride);
      std::fill(row + x0, row + x1, pixel);
    }
  cairo_surface_mark_dirty_rectangle(dc->surface, x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

// Fills in one colour, straight into memory where plain_image_page allows it and through cairo
// otherwise. The direct way leaves cairo's source as it was and the other replaces it, so callers
// must not count on either afterwards.
void fill_solid(gfx_dc *dc, int x, int y, int w, int h, gfx_color c) {
  if (w <= 0 || h <= 0) return;
  if (!plain_image_page(dc)) {
    set_source_color(dc->cr, c);
    fill_pixels(dc, x, y, w, h);
    return;
  }
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(x) + w, dc->width);
  const int64_t y1 = std::min<int64_t>(int64_t(y) + h, dc->height);
  if (x1 <= x0 || y1 <= y0) return;
  c = color_resolve(c);
  log_color_rect(dc, int(x0), int(y0), int(x1 - x0), int(y1 - y0), c);
  text_cover(dc, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
  // What cairo writes for an opaque colour: alpha 255 and the colour's bytes, on either format.
  const uint32_t pixel = 0xFF000000u | gfx_red(c) << 16 | gfx_green(c) << 8 | gfx_blue(c);
  // Cairo may still hold drawing back; without the flush it could land on top of the pixels
  // written below.
  cairo_surface_flush(dc->surface);
  if (!dc->clip) {
    write_pixels(dc, int(x0), int(y0), int(x1), int(y1), pixel);
    return;
  }
  // Direct writes bypass cairo's clip, so the region is applied by hand. A fill of columns 0 to 99
  // against a clip rectangle starting at column 120 gives x0 = 120 and x1 = 100, and write_pixels
  // does nothing. An empty region runs the loop zero times.
  const int n = cairo_region_num_rectangles(dc->clip);
  for (int i = 0; i < n; i++) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(dc->clip, i, &r);
    write_pixels(dc, std::max(int(x0), r.x), std::max(int(y0), r.y),
                 int(std::min<int64_t>(x1, int64_t(r.x) + r.width)),
                 int(std::min<int64_t>(y1, int64_t(r.y) + r.height)), pixel);
  }
}

extern "C" {

// Creating and destroying contexts.
gfx_dc *gfx_dc_create_image(int width, int height, int kind, int *err) {
  if (!valid_size(width, height) || (kind != gfx_image_rgb24 && kind != gfx_image_argb32)) {
    set_err(err, gfx_err_invalid);
    return nullptr;
  }
  auto *dc = new (std::nothrow) gfx_dc;
  if (!dc) {
    set_err(err, gfx_err_memory);
    return nullptr;
  }
  dc->kind = dc_image;
  dc->width = width;
  dc->height = height;
  dc->surface = cairo_image_surface_create(
      kind == gfx_image_argb32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
  dc = finish_create(dc, err);
  // An argb32 page is left as cairo makes it, with all pixels zero and so transparent.
  if (dc && kind == gfx_image_rgb24) paint_white(dc);
  return dc;
}

gfx_dc *gfx_dc_create_memory(int *err) {
  auto *dc = new (std::nothrow) gfx_dc;
  if (!dc) {
    set_err(err, gfx_err_memory);
    return nullptr;
  }
  dc->kind = dc_memory;
  dc->stand_in = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  // Two references to one pixel: surface can be exchanged for another while stand_in keeps the
  // original. gfx_dc_destroy drops both.
  dc->surface = cairo_surface_reference(dc->stand_in);
  dc = finish_create(dc, err);
  if (!dc) return nullptr;
  paint_white(dc);
  return dc;
}

gfx_dc *gfx_dc_create_pdf(const char *path, double width_pt, double height_pt, int dpi, int *err) {
  // Written as !(x >= 1) so that NaN is refused too; x < 1 would let it through. The size limit
  // applies to pixels, not points.
  if (!path || !*path || dpi < 1 || dpi > 2400 || !(width_pt >= 1) || !(height_pt >= 1) ||
      width_pt * dpi / 72 > gfx_max_size || height_pt * dpi / 72 > gfx_max_size) {
    set_err(err, gfx_err_invalid);
    return nullptr;
  }
  auto *dc = new (std::nothrow) gfx_dc;
  if (!dc) {
    set_err(err, gfx_err_memory);
    return nullptr;
  }
  dc->kind = dc_pdf;
  dc->dpi_x = dc->dpi_y = dpi;
  // A page of 595 x 842 points at 600 dpi becomes 4958 x 7017 pixels. The surface itself is made
  // in points, and the scale set by dc_rebuild joins the two.
  dc->width = static_cast<int>(std::lround(width_pt * dpi / 72));
  dc->height = static_cast<int>(std::lround(height_pt * dpi / 72));
  dc->path = path;
  dc->surface = cairo_pdf_surface_create(path, width_pt, height_pt);
  return finish_create(dc, err);
}

gfx_dc *gfx_dc_create_png(const char *path, int width, int height, int dpi, int *err) {
  if (!path || !*path || !valid_size(width, height) || dpi < 1 || dpi > 2400) {
    set_err(err, gfx_err_invalid);
    return nullptr;
  }
  auto *dc = new (std::nothrow) gfx_dc;
  if (!dc) {
    set_err(err, gfx_err_memory);
    return nullptr;
  }
  dc->kind = dc_png;
  // The resolution is recorded for gfx_dc_caps and does not change the page size, which is given
  // in pixels.
  dc->dpi_x = dc->dpi_y = dpi;
  dc->width = width;
  dc->height = height;
  dc->path = path;
  dc->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  dc = finish_create(dc, err);
  if (dc) paint_white(dc);
  return dc;
}

int gfx_dc_end_page(gfx_dc *dc) {
  if (!dc) return gfx_err_invalid;
  if (dc->kind == dc_pdf) {
    // Errors stay with a cairo surface once they occur, so the status below also reports a failure
    // from earlier drawing.
    cairo_show_page(dc->cr);
    dc->page++;
    dc->page_dirty = false;
    return cairo_surface_status(dc->surface) == CAIRO_STATUS_SUCCESS ? gfx_ok : gfx_err_io;
  }
  if (dc->kind != dc_png) return gfx_err_device;
  // The file name is built from dc->page, so the write comes before the increment, and the page is
  // whitened after it. A page with nothing drawn on it is written as well, and a failed write
  // still moves on to the next page.
  int rc = write_png_page(dc);
  dc->page++;
  paint_white(dc);
  dc->page_dirty = false;
  return rc;
}

// The context is gone after this call even when an error code is returned. A thread inside
// dc_live_hold must not call it, as it would wait for itself.
int gfx_dc_destroy(gfx_dc *dc) {
  if (!dc) return gfx_err_invalid;
  {
    // From here no reader reaches it; one reading it now is waited for.
    std::lock_guard<std::mutex> g(live_dc_mutex());
    live_dcs().erase(dc);
  }
  int rc = gfx_ok;
  if (dc->kind == dc_png && dc->page_dirty) rc = write_png_page(dc);
  cairo_destroy(dc->cr);
  if (dc->kind == dc_pdf) {
    // Finishing writes the rest of the document, so a full disk may show up only now. The status
    // has to be read between this call and the destroy below.
    cairo_surface_finish(dc->surface);
    if (cairo_surface_status(dc->surface) != CAIRO_STATUS_SUCCESS) rc = gfx_err_io;
  }
  cairo_surface_destroy(dc->surface);
  if (dc->stand_in) cairo_surface_destroy(dc->stand_in);
  if (dc->picture) {
    // Cleared before the reference goes, since the picture may outlive this context and must not
    // point back to it.
    dc->picture->selected_in = nullptr;
    picture_unref(dc->picture);
  }
  obj_unref(dc->pen);
  obj_unref(dc->brush);
  obj_unref(dc->font);
  if (dc->clip) cairo_region_destroy(dc->clip);
  text_page_free(dc->text);
  delete dc;
  return rc;
}

// Reading the page.
int gfx_dc_width(const gfx_dc *dc) {
  return dc ? dc->width : 0;
}
int gfx_dc_height(const gfx_dc *dc) {
  return dc ? dc->height : 0;
}

int gfx_dc_caps(const gfx_dc *dc, int index) {
  if (!dc) return 0;
  switch (index) {
    case gfx_cap_horzres:
    case gfx_cap_physicalwidth:
      return dc->width;
    case gfx_cap_vertres:
    case gfx_cap_physicalheight:
      return dc->height;
    case gfx_cap_bitspixel:
      // The PDF test comes first because that surface has no image format. An rgb24 page reports
      // 24 although its pixels take 4 bytes each.
      return dc->kind != dc_pdf &&
                     cairo_image_surface_get_format(dc->surface) == CAIRO_FORMAT_ARGB32
                 ? 32
                 : 24;
    case gfx_cap_logpixelsx:
      return dc->dpi_x;
    case gfx_cap_logpixelsy:
      return dc->dpi_y;
    case gfx_cap_physicaloffsetx:
    case gfx_cap_physicaloffsety:
      return 0;
  }
  return 0;
}

// An extra copy: neither page_dirty nor the page number changes, so a PNG context still writes its
// own pages as before.
int gfx_dc_write_png(gfx_dc *dc, const char *path) {
  if (!dc || !path) return gfx_err_invalid;
  cairo_surface_t *s = dc_source_surface(dc);
  if (!s) return gfx_err_device;
  return cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS ? gfx_ok : gfx_err_io;
}

const uint8_t *gfx_dc_pixels(gfx_dc *dc, int *stride) {
  if (!dc) return nullptr;
  cairo_surface_t *s = dc_source_surface(dc);
  if (!s) return nullptr;
  if (stride) *stride = cairo_image_surface_get_stride(s);
  return cairo_image_surface_get_data(s);
}

// Pens and brushes.
gfx_pen *gfx_pen_create(int style, int width, gfx_color color) {
  if (style < gfx_ps_solid || style > gfx_ps_insideframe || width < 0) return nullptr;
  auto *p = new (std::nothrow) gfx_pen;
  if (!p) return nullptr;
  // Wide pens are solid whatever style was asked for; inside-frame draws as solid here.
  if ((width > 1 && style != gfx_ps_null) || style == gfx_ps_insideframe) style = gfx_ps_solid;
  p->style = style;
  p->width = width;
  // Resolved once here, so gfx_pen_color returns the plain colour and not the palette index that
  // was passed in.
  p->color = color_resolve(color);
  return obj_new(p);
}

gfx_brush *gfx_brush_create_solid(gfx_color color) {
  auto *b = new (std::nothrow) gfx_brush;
  if (!b) return nullptr;
  b->kind = brush_solid;
  b->hatch = 0;
  b->color = color_resolve(color);
  return obj_new(b);
}

gfx_brush *gfx_brush_create_hatch(int hatch, gfx_color color) {
  if (hatch < gfx_hs_horizontal || hatch > gfx_hs_diagcross) return nullptr;
  auto *b = new (std::nothrow) gfx_brush;
  if (!b) return nullptr;
  b->kind = brush_hatch;
  // The colour of the gaps is no part of the brush; hatch_pattern takes it from the context.
  b->hatch = hatch;
  b->color = color_resolve(color);
  return obj_new(b);
}

gfx_brush *gfx_brush_create_pattern_dib(const void *packed_dib, size_t size) {
  if (!packed_dib) return nullptr;
  decoded_image img;
  if (dib_decode(static_cast<const uint8_t *>(packed_dib), size, false, &img) != gfx_ok)
    return nullptr;
  cairo_surface_t *tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return nullptr;
  }
  cairo_surface_flush(tile);
  uint8_t *data = cairo_image_surface_get_data(tile);
  int stride = cairo_image_surface_get_stride(tile);
  // Copied row by row, as the surface's stride need not equal the decoded width times 4.
  for (int y = 0; y < img.height; y++)
    memcpy(data + y * stride, &img.pixels[size_t(y) * img.width * 4], size_t(img.width) * 4);
  cairo_surface_mark_dirty(tile);
  auto *b = new (std::nothrow) gfx_brush;
  if (!b) {
    cairo_surface_destroy(tile);
    return nullptr;
  }
  b->kind = brush_pattern;
  b->hatch = 0;
  b->color = 0;
  // The brush takes over the tile's reference, so the tile is not destroyed here as on the failure
  // paths.
  b->pattern = tile;
  return obj_new(b);
}

gfx_pen *gfx_stock_pen(int which) {
  // Made on the first call and kept for good, so repeated calls return the same pointer and
  // callers may compare it.
  static gfx_pen *white = make_stock_pen(0xFFFFFF, gfx_ps_solid);
  static gfx_pen *black = make_stock_pen(0, gfx_ps_solid);
  static gfx_pen *null_pen = make_stock_pen(0, gfx_ps_null);
  switch (which) {
    case gfx_stock_white_pen:
      return white;
    case gfx_stock_black_pen:
      return black;
    case gfx_stock_null_pen:
      return null_pen;
  }
  return nullptr;
}

gfx_brush *gfx_stock_brush(int which) {
  // Indexed directly by the gfx_stock_ constants 0 to 5, so the order here must match theirs.
  static gfx_brush *brushes[6] = {
      make_stock_brush(brush_solid, 0xFFFFFF), make_stock_brush(brush_solid, 0xC0C0C0),
      make_stock_brush(brush_solid, 0x808080), make_stock_brush(brush_solid, 0x404040),
      make_stock_brush(brush_solid, 0),        make_stock_brush(brush_null, 0)};
  if (which < gfx_stock_white_brush || which > gfx_stock_null_brush) return nullptr;
  return brushes[which];
}

int gfx_pen_delete(gfx_pen *pen) {
  return obj_delete(pen);
}
int gfx_brush_delete(gfx_brush *brush) {
  return obj_delete(brush);
}
gfx_color gfx_pen_color(const gfx_pen *pen) {
  // Resolved colours have a zero high byte, so the invalid value 0xFFFFFFFF cannot be mistaken for
  // a pen's colour.
  return pen ? pen->color : gfx_color_invalid;
}
int gfx_pen_width(const gfx_pen *pen) {
  return pen ? pen->width : 0;
}
gfx_color gfx_brush_color(const gfx_brush *brush) {
  return brush ? brush->color : gfx_color_invalid;
}

// Selecting objects.
gfx_pen *gfx_select_pen(gfx_dc *dc, gfx_pen *pen) {
  return select_object(dc, &gfx_dc::pen, pen);
}
gfx_brush *gfx_select_brush(gfx_dc *dc, gfx_brush *brush) {
  return select_object(dc, &gfx_dc::brush, brush);
}
gfx_font *gfx_select_font(gfx_dc *dc, gfx_font *font) {
  return select_object(dc, &gfx_dc::font, font);
}

gfx_pen *gfx_dc_pen(const gfx_dc *dc) {
  return dc ? dc->pen : nullptr;
}
gfx_brush *gfx_dc_brush(const gfx_dc *dc) {
  return dc ? dc->brush : nullptr;
}
gfx_font *gfx_dc_font(const gfx_dc *dc) {
  return dc ? dc->font : nullptr;
}

// Colours and modes.
gfx_color gfx_set_text_color(gfx_dc *dc, gfx_color color) {
  if (!dc) return gfx_color_invalid;
  gfx_color old = dc->text_color;
  dc->text_color = color_resolve(color);
  return old;
}

gfx_color gfx_set_bk_color(gfx_dc *dc, gfx_color color) {
  if (!dc) return gfx_color_invalid;
  gfx_color old = dc->bk_color;
  dc->bk_color = color_resolve(color);
  return old;
}

int gfx_set_bk_mode(gfx_dc *dc, int mode) {
  // Zero can signal refusal because the valid modes are 1 and 2. The old mode stays in force then.
  if (!dc || (mode != gfx_bk_transparent && mode != gfx_bk_opaque)) return 0;
  int old = dc->bk_mode;
  dc->bk_mode = mode;
  return old;
}

int gfx_set_stretch_mode(gfx_dc *dc, int mode) {
  if (!dc || mode < 1 || mode > gfx_stretch_halftone) return 0;
  int old = dc->stretch_mode;
  dc->stretch_mode = mode;
  return old;
}

int gfx_set_char_extra(gfx_dc *dc, int extra) {
  if (!dc) return 0;
  int old = dc->char_extra;
  // Stored without a range check, so negative values are kept too. A result of 0 may mean a null
  // context or a previous extra of 0.
  dc->char_extra = extra;
  return old;
}

gfx_color gfx_text_color(const gfx_dc *dc) {
  return dc ? dc->text_color : gfx_color_invalid;
}
gfx_color gfx_bk_color(const gfx_dc *dc) {
  return dc ? dc->bk_color : gfx_color_invalid;
}
int gfx_bk_mode(const gfx_dc *dc) {
  return dc ? dc->bk_mode : 0;
}
int gfx_char_extra(const gfx_dc *dc) {
  return dc ? dc->char_extra : 0;
}

// Current position.
int gfx_move_to(gfx_dc *dc, int x, int y, gfx_point *old) {
  if (!dc) return gfx_err_invalid;
  // The old position is copied out before it is overwritten.
  if (old) *old = {dc->cur_x, dc->cur_y};
  dc->cur_x = x;
  dc->cur_y = y;
  // Reset by every move, even one to the same point.
  dc->style_pos = 0;
  return gfx_ok;
}

gfx_point gfx_current_position(const gfx_dc *dc) {
  return dc ? gfx_point{dc->cur_x, dc->cur_y} : gfx_point{0, 0};
}

}  // extern "C"
