// Pens, brushes, fonts and colour texts: every drawing object the screen run time and the input
// library's text renderer paint with. Pens and brushes come from small caches in each work space,
// fonts from one process-wide cache with the screen's and the printer's size rules, and colours
// from colour texts (names, "RGB(" and "PAL(" forms).
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct gfx_dc;
struct gfx_font;
struct gfx_brush;

// Limits of the caches.
constexpr int pen_cache_size = 20;         // pens of a work space; the 21st empties the cache
constexpr int brush_cache_size = 60;       // brushes of a work space; the 61st empties the cache
constexpr int font_cache_slots = 64;       // slots of the process-wide font cache (63 ever in use)
constexpr int font_name_max = 31;          // characters of a font_names entry
constexpr int font_substituted_max = 339;  // characters of the list of substituted faces

// A colour whose three bytes are all 1 asks want_brush for the null brush.
constexpr uint32_t colour_null_brush = 0x010101;
// The current text colour after zap_current_pen: no colour ever set is 1.
constexpr uint32_t colour_forgotten = 1;
// Palette forms of a colour (high byte).
constexpr uint32_t colour_palette_index = 0x01000000;  // + palette entry number
constexpr uint32_t colour_palette_rgb = 0x02000000;    // + 0x00BBGGRR

// Attribute bits of want_font and of a font-cache entry.
constexpr uint32_t font_bold = 0x1;
constexpr uint32_t font_underline = 0x2;
constexpr uint32_t font_italic = 0x4;
constexpr uint32_t font_fixed_pitch = 0x8000;  // fixed pitch on the report and preview contexts
constexpr uint32_t font_attr_asked = 0x800F;   // the bits a request adds to the entry
constexpr uint32_t font_unzoomed = 0x20000;    // the screen zoom is 100 for this call

// Font selectors of want_font besides 0..251 (an index into font_names).
constexpr int32_t font_sel_saved = 252;         // the slot save_font kept, with its own size
constexpr int32_t font_sel_current_name = 253;  // the current entry's face name
constexpr int32_t font_sel_current = 254;       // the current entry itself, no search
constexpr int32_t font_sel_default = 255;       // the default face (slot 0's, else "ARIAL")

// Bits of the work space's printer font flags (printer_font_flags).
constexpr uint32_t pfont_attr_defaults = 0x7;  // bold, underline, italic added to every font
constexpr uint32_t pfont_pitch_size = 0x10;    // a 12-point request is sized from the pitch
constexpr uint32_t pfont_12cpi = 0x20;         // 12 characters per inch
constexpr uint32_t pfont_15cpi = 0x40;         // 15 characters per inch
constexpr uint32_t pfont_17cpi = 0x80;         // 17 characters per inch
constexpr uint32_t pfont_8lpi = 0x200;         // 8 lines per inch
constexpr uint32_t pfont_10lpi = 0x400;        // 10 lines per inch
constexpr uint32_t pfont_all_12pt = 0x1000;    // every font 12 points high, default width

// An entry of the process-wide font cache (global_block::font_cache), zeroed when made.
struct font_entry {
  char name[40];         // face name, upper case (up to 39 characters)
  uint8_t fixed_style;   // made without a face (pws6_no_face): asked bits never match it
  uint16_t size;         // point size as requested
  int16_t width;         // logical width
  int16_t height;        // logical height
  int16_t escapement;    // tenths of a degree
  uint16_t weight_code;  // 0..9 (0 and 5: bold by attribute, else the face's own)
  uint32_t attributes;   // font_* bits
  uint32_t stamp;        // use counter when last used
  gfx_font *font;        // the font object
};

// The colour of the palette library's entries: defines palette entry index as (r, g, b).
typedef void (*palette_colour_fn)(int32_t index, int32_t red, int32_t green, int32_t blue);

extern "C" {

// Colour texts
//
// The palette library: null leaves palette entries as they are.
void set_palette_service(palette_colour_fn fn);

// The end of a work space's drawing (release_prompt_tools): its cached pens and brushes are
// deleted and the checkered brush's bits go back to the heap; the caches are empty afterwards.
void release_pen_caches(PWS *w);
// Process end and tests: deletes every font of the cache and empties it.
void font_cache_reset();

// want_font and want_brush for a caller of the screen or input library that holds the calling
// thread's work space already (it came through an export preamble): w must be that work space.
int16_t want_font_for(PWS *w, gfx_dc *dc, uint32_t colour, int32_t selector, uint32_t attributes,
                      int32_t size, int32_t baseline_key);
gfx_brush *want_brush_for(PWS *w, int32_t colour);

}  // extern "C"
