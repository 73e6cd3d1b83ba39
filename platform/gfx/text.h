// Fonts and text: LOGFONT-like fonts realised on the Liberation faces (fontconfig, FreeType),
// and Windows-1252 texts measured and drawn glyph by glyph at whole-pixel advances, so a text's
// width is exactly the sum of its characters' widths (no kerning, ligatures or glyph fallback).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gfx/dc.h"

// A logical font (LOGFONT). Windows face names map to the metric-compatible Liberation faces:
// Arial, Helvetica, MS Sans Serif and unknown names to Liberation Sans, Times New Roman and
// Times to Liberation Serif, Courier New and Courier to Liberation Mono.
struct gfx_logfont {
  int32_t height;       // < 0: character (em) height in pixels; > 0: cell height; 0: 16-pixel cell
  int32_t width;        // average character width in pixels; 0: the face's own aspect
  int32_t escapement;   // angle of the baseline, tenths of a degree counter-clockwise
  int32_t orientation;  // kept; glyphs turn with the escapement, as GDI's default mode does
  int32_t weight;       // 100..900; 600 and above is bold; 0 normal
  uint8_t italic;       // nonzero: italic face
  uint8_t underline;    // nonzero: underlined
  uint8_t strike_out;   // nonzero: struck out
  uint8_t charset;      // kept (texts are always Windows-1252)
  uint8_t out_precision;     // kept
  uint8_t clip_precision;    // kept
  uint8_t quality;           // kept (text is always drawn grey-scale smoothed)
  uint8_t pitch_and_family;  // with an empty face: 0x1 fixed pitch picks Liberation Mono
  char face[32];             // face name, Windows-1252, NUL-terminated (case-blind)
};

// Text metrics (TEXTMETRIC) in pixels, synthesised from the face's tables.
struct gfx_text_metrics {
  int32_t height;              // ascent + descent
  int32_t ascent;              // baseline to the cell top
  int32_t descent;             // baseline to the cell bottom
  int32_t internal_leading;    // height - em height
  int32_t external_leading;    // extra line gap the face asks for
  int32_t ave_char_width;      // average character width (the face's, scaled)
  int32_t max_char_width;      // widest advance
  int32_t weight;              // 400 or 700
  int32_t overhang;            // always 0
  int32_t digitized_aspect_x;  // pixels per inch of the context (96 for images)
  int32_t digitized_aspect_y;  // likewise
  uint8_t first_char;          // 0x20
  uint8_t last_char;           // 0xFF
  uint8_t default_char;        // 0x1F
  uint8_t break_char;          // 0x20
  uint8_t italic;              // nonzero when italic
  uint8_t underlined;          // nonzero when underlined
  uint8_t struck_out;          // nonzero when struck out
  uint8_t pitch_and_family;    // bit 0x1 set for VARIABLE pitch (as GDI), 0x4 TrueType, family
  uint8_t charset;             // 0 (ANSI)
};

struct gfx_size {
  int32_t cx;  // width
  int32_t cy;  // height
};

// Text alignment (SetTextAlign).
constexpr uint32_t gfx_ta_noupdatecp = 0;
constexpr uint32_t gfx_ta_updatecp = 1;  // draw at the current position and move it on
constexpr uint32_t gfx_ta_left = 0;
constexpr uint32_t gfx_ta_right = 2;
constexpr uint32_t gfx_ta_center = 6;
constexpr uint32_t gfx_ta_top = 0;
constexpr uint32_t gfx_ta_bottom = 8;
constexpr uint32_t gfx_ta_baseline = 24;

// Bar faces: barcode fonts drawn by this layer (no barcode font files are installed). A font
// whose face name is a registered bar face measures and draws each byte as the face's module
// pattern: '1' a bar over the whole cell, '2' a short bar (the cell's lower 40 %), any other
// character a space. A module is cell height / height_modules pixels wide (at least 1), so the
// symbol scales with the point size. Bytes without a pattern have no width and draw nothing.
struct gfx_bar_face {
  const char *name;                      // face name (case-blind); must stay live
  const char *(*pattern)(uint8_t byte);  // module pattern of a byte, null for none
  int32_t height_modules;                // cell height in modules
};

// Options of gfx_ext_text_out.
constexpr uint32_t gfx_eto_opaque = 0x2;   // fill the rectangle with the background colour
constexpr uint32_t gfx_eto_clipped = 0x4;  // keep the text inside the rectangle

extern "C" {

// Registers a bar face (copied; the name and pattern function must stay live); a face of the
// same name is replaced. Fonts made before keep what they had. Returns gfx_ok, or
// gfx_err_invalid when the table of bar faces is full or the face unusable.
int gfx_register_bar_face(const gfx_bar_face *face);

// Logical fonts (CreateFontIndirect). The font object is independent of any context and may
// be selected into contexts of several threads; the faces behind it are shared process-wide.
gfx_font *gfx_font_create(const gfx_logfont *lf);  // null only when no face can be loaded
int gfx_font_delete(gfx_font *font);               // as gfx_pen_delete (dc.h)
gfx_font *gfx_stock_font(int which);               // gfx_stock_system_font
void gfx_font_logfont(const gfx_font *font, gfx_logfont *out);

// Metrics of the font selected into a context.
int gfx_get_text_metrics(gfx_dc *dc, gfx_text_metrics *out);
// GetTextFaceA: the face name as the font asked for it when this layer knows that name
// (Arial, Times New Roman, Courier New, the Liberation names, ...), else the face it used in
// Windows terms ("Arial"). Copies at most size - 1 bytes and a NUL; returns the full length.
int gfx_get_text_face(gfx_dc *dc, char *out, int size);
// Texts are (text, length) pairs; a negative length means up to the text's NUL.
// GetTextExtentPoint32A: the sum of the characters' whole-pixel advances plus the context's
// character extra for each character, and the font's height (the escapement is not applied).
int gfx_get_text_extent(gfx_dc *dc, const char *text, int length, gfx_size *out);
// The advance of each character (without character extra) into widths[0..255].
int gfx_get_char_widths(gfx_dc *dc, int32_t widths[256]);
// EnumFontFamiliesA: calls back with each face name this layer offers until the callback
// returns 0; returns the last callback result (1 when all were given).
int gfx_enum_font_families(int (*callback)(const char *face, void *ctx), void *ctx);

// Text output in the text colour, at the reference point (x, y) or the current position
// (gfx_ta_updatecp), aligned by the context's text alignment; with an opaque background mode
// the text's cell is filled with the background colour first.
uint32_t gfx_set_text_align(gfx_dc *dc, uint32_t align);  // returns the old alignment
uint32_t gfx_text_align(const gfx_dc *dc);
int gfx_text_out(gfx_dc *dc, int x, int y, const char *text, int length);
// ExtTextOutA: rect (may be null) is filled with gfx_eto_opaque and clips with
// gfx_eto_clipped; dx (may be null) gives each character's advance in place of the font's.
int gfx_ext_text_out(gfx_dc *dc, int x, int y, uint32_t options, const gfx_rect *rect,
                     const char *text, int length, const int32_t *dx);

// The Unicode code point of a Windows-1252 byte (undefined bytes give their own value, as
// Windows converts them).
uint32_t gfx_cp1252_to_unicode(uint8_t byte);

}  // extern "C"
