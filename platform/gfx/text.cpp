// Logical fonts and text: Windows face names mapped to the Liberation faces, metrics made from
// the face's tables, and Windows-1252 texts measured and drawn glyph by glyph at whole-pixel
// advances, so a text's width is always the sum of its characters' widths.
#include "platform/gfx/text.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/gfx/draw_log.h"
#include "platform/gfx/internal.h"

namespace {

// Code points of 0x80..0x9F; the five bytes Windows leaves undefined keep their own value.
constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr uint8_t ff_roman = 0x10, ff_swiss = 0x20, ff_modern = 0x30;

struct face_alias {
  const char *name;      // Windows face name, lower case
  const char *family;    // the Liberation family drawn
  const char *reported;  // what GetTextFace gives
  uint8_t family_bits;   // FF_* of the text metrics
};

const face_alias aliases[] = {
    {"arial", "Liberation Sans", "Arial", ff_swiss},
    {"helvetica", "Liberation Sans", "Helvetica", ff_swiss},
    {"ms sans serif", "Liberation Sans", "MS Sans Serif", ff_swiss},
    {"system", "Liberation Sans", "System", ff_swiss},
    {"liberation sans", "Liberation Sans", "Liberation Sans", ff_swiss},
    {"times new roman", "Liberation Serif", "Times New Roman", ff_roman},
    {"times", "Liberation Serif", "Times", ff_roman},
    {"liberation serif", "Liberation Serif", "Liberation Serif", ff_roman},
    {"courier new", "Liberation Mono", "Courier New", ff_modern},
    {"courier", "Liberation Mono", "Courier", ff_modern},
    {"liberation mono", "Liberation Mono", "Liberation Mono", ff_modern},
};
constexpr const face_alias &sans = aliases[0];
constexpr const face_alias &serif = aliases[5];
constexpr const face_alias &mono = aliases[8];

// Faces offered to gfx_enum_font_families.
const char *const offered[] = {"Arial",           "Courier New",      "Times New Roman",
                               "Liberation Sans", "Liberation Serif", "Liberation Mono"};

bool same_name(const char *a, const char *lower) {
  for (; *a && *lower; a++, lower++) {
    char c = *a >= 'A' && *a <= 'Z' ? char(*a - 'A' + 'a') : *a;
    if (c != *lower) return false;
  }
  return *a == 0 && *lower == 0;
}

// The alias of a face name; an empty name goes by the pitch and family bits, an unknown one
// to Liberation Sans (reported as Arial, the face used in its place).
const face_alias &alias_of(const gfx_logfont &lf, bool *known) {
  char name[sizeof lf.face + 1];
  memcpy(name, lf.face, sizeof lf.face);
  name[sizeof lf.face] = 0;
  *known = true;
  if (!name[0]) {
    if ((lf.pitch_and_family & 0x3) == 1 || (lf.pitch_and_family & 0xF0) == ff_modern) return mono;
    if ((lf.pitch_and_family & 0xF0) == ff_roman) return serif;
    return sans;
  }
  for (const face_alias &a : aliases)
    if (same_name(name, a.name)) return a;
  *known = false;
  return sans;
}

// Registered bar faces (barcode fonts drawn as module patterns).
constexpr int bar_faces_max = 16;
struct bar_registry {
  std::mutex lock;
  gfx_bar_face faces[bar_faces_max];
  int count = 0;
};
bar_registry &bars() {
  static bar_registry r;
  return r;
}
const gfx_bar_face *bar_face_of(const char *name) {
  bar_registry &r = bars();
  std::lock_guard<std::mutex> hold(r.lock);
  for (int i = 0; i < r.count; i++) {
    const char *a = name, *b = r.faces[i].name;
    while (*a && *b && std::tolower(uint8_t(*a)) == std::tolower(uint8_t(*b))) a++, b++;
    if (!*a && !*b) return &r.faces[i];
  }
  return nullptr;
}

// Room for n items: on the stack up to N, else on the heap; lives as long as the buffer.
template <class T, size_t N>
struct small_buffer {
  T local[N];
  std::vector<T> heap;
  T *get(size_t n) {
    if (n <= N) return local;
    heap.resize(n);
    return heap.data();
  }
};

int round_int(double v) {
  return static_cast<int>(std::lround(std::clamp(v, double(INT_MIN / 2), double(INT_MAX / 2))));
}

cairo_font_options_t *text_options() {
  cairo_font_options_t *o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  return o;
}
// The same options made once for the process (never changed, so shared by every thread).
const cairo_font_options_t *text_font_options() {
  static cairo_font_options_t *const o = text_options();
  return o;
}

// Sizes, metrics and the per-byte glyph and advance tables of a new font.
bool realise(gfx_font *f, const face_alias &alias) {
  const font_face *face = f->face;
  const gfx_logfont &lf = f->lf;
  double upem = face->upem, cell = face->win_ascent + face->win_descent;
  // Hold sizes to what a page can show; absurd requests must not overflow anything.
  int64_t h = std::clamp<int64_t>(lf.height, -gfx_max_size, gfx_max_size);
  int64_t w = std::min<int64_t>(std::llabs(int64_t(lf.width)), gfx_max_size);
  double em = h < 0 ? double(-h) : h > 0 ? h * upem / cell : 16 * upem / cell;
  double em_x = w ? w * upem / face->avg_width : em;
  gfx_text_metrics &tm = f->tm;
  tm = {};
  if (h > 0) {
    tm.ascent = round_int(face->win_ascent * h / cell);
    tm.descent = int(h) - tm.ascent;
  } else {
    tm.ascent = round_int(face->win_ascent * em / upem);
    tm.descent = round_int(face->win_descent * em / upem);
  }
  tm.height = tm.ascent + tm.descent;
  tm.internal_leading = std::max(0, tm.height - round_int(em));
  tm.external_leading = round_int(face->line_gap * em / upem);
  tm.ave_char_width = std::max(1, round_int(face->avg_width * em_x / upem));
  tm.max_char_width = std::max(1, round_int(face->max_advance * em_x / upem));
  tm.weight = lf.weight > 0 ? lf.weight : 400;
  tm.first_char = 0x20;
  tm.last_char = 0xFF;
  tm.default_char = 0x1F;
  tm.break_char = 0x20;
  tm.italic = lf.italic ? 1 : 0;
  tm.underlined = lf.underline ? 1 : 0;
  tm.struck_out = lf.strike_out ? 1 : 0;
  // GDI's bit 0x1 means variable pitch; 0x2 vector, 0x4 TrueType.
  tm.pitch_and_family = uint8_t((face->fixed_pitch ? 0 : 0x1) | 0x2 | 0x4 | alias.family_bits);

  int ul = std::max(1, round_int(face->underline_size * em / upem));
  int ul_top = round_int(-face->underline_pos * em / upem - ul / 2.0);
  f->underline_size = ul;
  f->underline_pos = std::clamp(ul_top, 1, std::max(1, tm.descent - ul));
  f->strike_size = std::max(1, round_int(face->strike_size * em / upem));
  f->strike_pos = std::max(f->strike_size, round_int(face->strike_pos * em / upem));
  f->angle = (lf.escapement % 3600) / 10.0 * M_PI / 180.0;

  cairo_matrix_init_scale(&f->matrix, em_x, em);
  cairo_matrix_t ctm;
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t *opts = text_options();
  f->scaled = cairo_scaled_font_create(face->cairo, &f->matrix, &ctm, opts);
  cairo_font_options_destroy(opts);
  if (cairo_scaled_font_status(f->scaled) != CAIRO_STATUS_SUCCESS) return false;

  // Glyphs and advances straight from the face, under cairo's lock of it.
  FT_Face ft = cairo_ft_scaled_font_lock_face(f->scaled);
  if (!ft) return false;
  for (int b = 0; b < 256; b++) {
    uint32_t cp = gfx_cp1252_to_unicode(uint8_t(b));
    FT_UInt g = FT_Get_Char_Index(ft, cp);
    FT_Fixed adv = 0;
    if (FT_Get_Advance(ft, g, FT_LOAD_NO_SCALE, &adv) != 0) adv = 0;
    f->glyph[b] = g;
    f->advance[b] = round_int(adv * em_x / upem);
  }
  cairo_ft_scaled_font_unlock_face(f->scaled);
  if (f->bar) {
    // A barcode face: every byte is as wide as its modules.
    f->bar_module = std::max(1, tm.height / std::max(1, f->bar->height_modules));
    for (int b = 0; b < 256; b++) {
      const char *p = f->bar->pattern(uint8_t(b));
      f->advance[b] = p ? int32_t(strlen(p)) * f->bar_module : 0;
    }
    tm.ave_char_width = tm.max_char_width = 0;
    for (int b = 0; b < 256; b++) tm.max_char_width = std::max(tm.max_char_width, f->advance[b]);
    tm.ave_char_width = std::max(1, f->bar_module * 11);
  }
  return true;
}

// Draws the modules of a bar face's text; the origin is already at the text's start on the
// baseline.
void draw_bars(cairo_t *cr, const gfx_font *f, const uint8_t *bytes, int n, const int64_t *pos,
               double start, double baseline) {
  const gfx_text_metrics &tm = f->tm;
  double top = baseline - tm.ascent, h = tm.height, short_h = std::max(1, tm.height * 2 / 5);
  for (int i = 0; i < n; i++) {
    const char *p = f->bar->pattern(bytes[i]);
    if (!p) continue;
    double x = start + double(pos[i]);
    for (int m = 0; p[m]; m++, x += f->bar_module) {
      if (p[m] == '1') cairo_rectangle(cr, x, top, f->bar_module, h);
      if (p[m] == '2') cairo_rectangle(cr, x, top + h - short_h, f->bar_module, short_h);
    }
  }
  cairo_fill(cr);
}

// A text's length; a negative length means up to its NUL.
int text_length(const char *text, int length) {
  if (!text) return 0;
  return length < 0 ? int(strnlen(text, INT_MAX)) : length;
}

// The UTF-8 form of one byte, for the text that PDF output keeps beside the glyphs.
int put_utf8(uint32_t cp, char *out) {
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | cp >> 6);
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = char(0xE0 | cp >> 12);
  out[1] = char(0x80 | (cp >> 6 & 0x3F));
  out[2] = char(0x80 | (cp & 0x3F));
  return 3;
}

// Tells the drawing log of a glyph run at (rx, ry).
void log_glyphs(const gfx_draw_listener *l, gfx_dc *dc, const gfx_font *f,
                const cairo_glyph_t *glyphs, int n, double rx, double ry) {
  std::vector<uint32_t> index(static_cast<size_t>(n));
  std::vector<double> x(static_cast<size_t>(n));
  for (size_t i = 0; i < size_t(n); i++) {
    index[i] = uint32_t(glyphs[i].index);
    x[i] = rx + glyphs[i].x;
  }
  gfx_log_glyphs run{f->face->cairo,
                     {f->matrix.xx, f->matrix.yx, f->matrix.xy, f->matrix.yy},
                     index.data(),
                     x.data(),
                     ry + (n > 0 ? glyphs[0].y : 0),
                     n,
                     dc->text_color};
  l->glyphs(l->ctx, dc, &run);
}

// Draws text; see gfx_ext_text_out.
int draw_text(gfx_dc *dc, int x, int y, uint32_t options, const gfx_rect *rect, const char *text,
              int length, const int32_t *dx) {
  if (!dc || !dc->cr || (length != 0 && !text)) return gfx_err_invalid;
  const gfx_font *f = dc->font;
  if (!f) return gfx_err_invalid;
  int n = text_length(text, length);
  const auto *bytes = reinterpret_cast<const uint8_t *>(text);
  // Runs are short (a prompt's text): their positions and glyphs stay on the stack.
  small_buffer<int64_t, 128> pos_buf;
  int64_t *pos = pos_buf.get(size_t(n) + 1);
  pos[0] = 0;
  for (int i = 0; i < n; i++)
    pos[i + 1] = pos[i] + (dx ? dx[i] : f->advance[bytes[i]] + dc->char_extra);
  double total = double(pos[n]);
  const gfx_text_metrics &tm = f->tm;
  bool update_cp = dc->text_align & gfx_ta_updatecp;
  double rx = update_cp ? dc->cur_x : x, ry = update_cp ? dc->cur_y : y;
  uint32_t h_align = dc->text_align & gfx_ta_center;
  double start = h_align == gfx_ta_center  ? -std::floor(total / 2)
                 : h_align == gfx_ta_right ? -total
                                           : 0;
  uint32_t v_align = dc->text_align & gfx_ta_baseline;
  double baseline = v_align == gfx_ta_baseline ? 0
                    : v_align == gfx_ta_bottom ? -tm.descent
                                               : tm.ascent;
  dc_begin(dc);
  cairo_t *cr = dc->cr;
  bool has_rect = rect && rect->right > rect->left && rect->bottom > rect->top;
  if (has_rect && (options & gfx_eto_opaque)) {
    set_source_color(cr, dc->bk_color);
    fill_pixels(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  }
  // Unclipped, unrotated text on a page of pixels is placed straight, without a saved state:
  // every drawing call sets its own source, and the context keeps the run's font, so that the
  // next run in it is not looked up again. Otherwise the run is drawn in a moved (and turned)
  // state of its own. The coordinates are whole pixels either way, so the glyphs land alike.
  const bool plain = !(rect && (options & gfx_eto_clipped)) && f->angle == 0 && dc->kind != dc_pdf;
  double ox = 0, oy = 0;  // where the run's origin lies in the coordinates drawn in
  if (plain) {
    ox = rx;
    oy = ry;
  } else {
    cairo_save(cr);
    if (rect && (options & gfx_eto_clipped)) {
      cairo_rectangle(cr, rect->left, rect->top, std::max(0, rect->right - rect->left),
                      std::max(0, rect->bottom - rect->top));
      cairo_clip(cr);
    }
    cairo_translate(cr, rx, ry);
    if (f->angle != 0) cairo_rotate(cr, -f->angle);
  }
  // The text record keeps unrotated runs, cut to the clip and to a clipping rectangle.
  const bool record = f->angle == 0 && text_record_on();
  const gfx_rect *clipped = rect && (options & gfx_eto_clipped) ? rect : nullptr;
  const bool opaque_cell = dc->bk_mode == gfx_bk_opaque && n > 0;
  if (dc->bk_mode == gfx_bk_opaque && !(has_rect && (options & gfx_eto_opaque)) && n > 0) {
    set_source_color(cr, dc->bk_color);
    if (f->angle == 0)
      log_source_rect(dc, int(rx + start), int(ry + baseline - tm.ascent), int(total), tm.height);
    if (record)
      text_cover(dc, int(rx + start), int(ry + baseline - tm.ascent), int(total), tm.height,
                 clipped);
    cairo_rectangle(cr, ox + start, oy + baseline - tm.ascent, total, tm.height);
    cairo_fill(cr);
  }
  if (n > 0 && f->bar) {
    if (record)
      text_cover(dc, int(rx + start), int(ry + baseline - tm.ascent), int(total), tm.height,
                 clipped);
    set_source_color(cr, dc->text_color);
    draw_bars(cr, f, bytes, n, pos, ox + start, oy + baseline);
  } else if (n > 0) {
    small_buffer<cairo_glyph_t, 128> glyph_buf;
    cairo_glyph_t *glyphs = glyph_buf.get(size_t(n));
    for (int i = 0; i < n; i++)
      glyphs[i] = {f->glyph[bytes[i]], ox + start + double(pos[i]), oy + baseline};
    if (dc->kind != dc_pdf && f->angle == 0) {
      // Device pixels, moved only: the font's own scaled font is the one cairo would look up
      // (same face, size and options), without the look-up on every run.
      cairo_set_scaled_font(cr, f->scaled);
    } else {
      cairo_set_font_face(cr, f->face->cairo);
      cairo_set_font_matrix(cr, &f->matrix);
      cairo_set_font_options(cr, text_font_options());
    }
    set_source_color(cr, dc->text_color);
    if (record)
      text_add(dc, bytes, n, pos, int64_t(rx + start), int32_t(ry + baseline), tm,
               opaque_cell || (has_rect && (options & gfx_eto_opaque)), clipped);
    if (const gfx_draw_listener *l = gfx_draw_listener_now(); l && l->glyphs && f->angle == 0)
      log_glyphs(l, dc, f, glyphs, n, rx - ox, ry - oy);
    if (dc->kind == dc_pdf) {
      // PDF pages keep the text with its glyphs, so that it can be found and copied.
      std::vector<cairo_text_cluster_t> clusters(n);
      std::string utf8(size_t(n) * 3, '\0');
      size_t used = 0;
      for (int i = 0; i < n; i++) {
        int len = put_utf8(gfx_cp1252_to_unicode(bytes[i]), &utf8[used]);
        used += len;
        clusters[i] = {len, 1};
      }
      cairo_show_text_glyphs(cr, utf8.data(), int(used), glyphs, n, clusters.data(), n,
                             cairo_text_cluster_flags_t(0));
    } else {
      cairo_show_glyphs(cr, glyphs, n);
    }
    if (f->lf.underline) {
      if (f->angle == 0)
        log_source_rect(dc, int(rx + start), int(ry + baseline + f->underline_pos), int(total),
                        f->underline_size);
      cairo_rectangle(cr, ox + start, oy + baseline + f->underline_pos, total, f->underline_size);
      cairo_fill(cr);
    }
    if (f->lf.strike_out) {
      if (f->angle == 0)
        log_source_rect(dc, int(rx + start), int(ry + baseline - f->strike_pos), int(total),
                        f->strike_size);
      cairo_rectangle(cr, ox + start, oy + baseline - f->strike_pos, total, f->strike_size);
      cairo_fill(cr);
    }
  }
  if (!plain) cairo_restore(cr);
  dc_drawn(dc);
  if (update_cp && h_align != gfx_ta_center) {
    double along = h_align == gfx_ta_right ? -total : total;
    dc->cur_x += round_int(along * std::cos(f->angle));
    dc->cur_y -= round_int(along * std::sin(f->angle));
  }
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? gfx_ok : gfx_err_memory;
}

}  // namespace

extern "C" {

// Logical fonts.
gfx_font *gfx_font_create(const gfx_logfont *lf) {
  if (!lf) return nullptr;
  bool known;
  const face_alias &alias = alias_of(*lf, &known);
  const font_face *face = font_face_get(alias.family, lf->weight >= 600, lf->italic != 0);
  if (!face) return nullptr;
  auto *f = new (std::nothrow) gfx_font;
  if (!f) return nullptr;
  f->lf = *lf;
  f->lf.face[sizeof f->lf.face - 1] = 0;
  f->face = face;
  f->reported_face = known || !lf->face[0] ? alias.reported : sans.reported;
  f->bar = bar_face_of(f->lf.face);
  if (f->bar) f->reported_face = f->bar->name;
  if (!realise(f, alias)) {
    delete f;
    return nullptr;
  }
  return obj_new(f);
}

int gfx_register_bar_face(const gfx_bar_face *face) {
  if (!face || !face->name || !face->name[0] || !face->pattern) return gfx_err_invalid;
  bar_registry &r = bars();
  std::lock_guard<std::mutex> hold(r.lock);
  for (int i = 0; i < r.count; i++)
    if (strcasecmp(r.faces[i].name, face->name) == 0) {
      r.faces[i] = *face;
      return gfx_ok;
    }
  if (r.count == bar_faces_max) return gfx_err_invalid;
  r.faces[r.count++] = *face;
  return gfx_ok;
}

int gfx_font_delete(gfx_font *font) {
  return obj_delete(font);
}

gfx_font *gfx_stock_font(int which) {
  if (which != gfx_stock_system_font) return nullptr;
  static gfx_font *system = [] {
    gfx_logfont lf = {};
    lf.height = 16;
    lf.weight = 700;
    strcpy(lf.face, "System");
    gfx_font *f = gfx_font_create(&lf);
    if (f) {
      obj_lock();
      f->head.stock = true;
      obj_unlock();
    }
    return f;
  }();
  return system;
}

void gfx_font_logfont(const gfx_font *font, gfx_logfont *out) {
  if (font && out) *out = font->lf;
}

// Metrics.
int gfx_get_text_metrics(gfx_dc *dc, gfx_text_metrics *out) {
  if (!dc || !dc->font || !out) return gfx_err_invalid;
  *out = dc->font->tm;
  out->digitized_aspect_x = dc->dpi_x;
  out->digitized_aspect_y = dc->dpi_y;
  return gfx_ok;
}

int gfx_get_text_face(gfx_dc *dc, char *out, int size) {
  if (!dc || !dc->font) return 0;
  const std::string &name = dc->font->reported_face;
  if (out && size > 0) {
    size_t n = std::min(name.size(), size_t(size - 1));
    memcpy(out, name.data(), n);
    out[n] = 0;
  }
  return int(name.size());
}

int gfx_get_text_extent(gfx_dc *dc, const char *text, int length, gfx_size *out) {
  if (!dc || !dc->font || !out || (length != 0 && !text)) return gfx_err_invalid;
  int n = text_length(text, length);
  int64_t w = 0;
  for (int i = 0; i < n; i++)
    w += dc->font->advance[static_cast<uint8_t>(text[i])] + dc->char_extra;
  out->cx = int32_t(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
  out->cy = dc->font->tm.height;
  return gfx_ok;
}

int gfx_get_char_widths(gfx_dc *dc, int32_t widths[256]) {
  if (!dc || !dc->font || !widths) return gfx_err_invalid;
  memcpy(widths, dc->font->advance, sizeof dc->font->advance);
  return gfx_ok;
}

int gfx_enum_font_families(int (*callback)(const char *face, void *ctx), void *ctx) {
  if (!callback) return 0;
  int rc = 1;
  for (const char *name : offered)
    if ((rc = callback(name, ctx)) == 0) break;
  return rc;
}

// Text output.
uint32_t gfx_set_text_align(gfx_dc *dc, uint32_t align) {
  if (!dc) return 0;
  uint32_t old = dc->text_align;
  dc->text_align = align;
  return old;
}

uint32_t gfx_text_align(const gfx_dc *dc) {
  return dc ? dc->text_align : 0;
}

int gfx_text_out(gfx_dc *dc, int x, int y, const char *text, int length) {
  return draw_text(dc, x, y, 0, nullptr, text, length, nullptr);
}

int gfx_ext_text_out(gfx_dc *dc, int x, int y, uint32_t options, const gfx_rect *rect,
                     const char *text, int length, const int32_t *dx) {
  return draw_text(dc, x, y, options, rect, text, length, dx);
}

uint32_t gfx_cp1252_to_unicode(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? cp1252_high[byte - 0x80] : byte;
}

}  // extern "C"
