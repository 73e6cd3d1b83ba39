// Pens, brushes and fonts: the per-work-space pen and brush caches with their restart rule, the
// process-wide font cache with the screen and printer size rules and least-recently-used
// eviction, the font-name table, the saved pen and font, and colour texts.
#include "draw/pens_fonts.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "bytes.h"
#include "common/printers.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "global_block.h"
#include "host.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"
#include "platform/rt/workspace/workspace.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "report_blocks.h"
#include "rt/error.h"
#include "rt/string.h"

namespace {

constexpr int font_live_max = font_cache_slots - 1;  // the 64th slot is never taken
// The header's 40 bytes and 64 pixels of 4 bytes: 40 + 256 = 296.
constexpr int pattern_bytes = 296;                   // 40-byte header and 8 x 8 pixels
constexpr char heap_free_error[] = "HeapFree memory error.";
constexpr char fonts_full[] = "Only 64 fonts may be used at once.";

gfx_dc *as_dc(void *p) {
  return static_cast<gfx_dc *>(p);
}

// Atomic because set_palette_service may store it while another thread is in trans_color; null
// means that no palette entry is set.
std::atomic<palette_colour_fn> palette_fn{nullptr};

// The faces the system has found substituted: " NAME" for each (under the font-cache lock).
std::string substituted;

// The font cache's spin lock for a scope (taken after the device-context lock).
class font_cache_hold {
 public:
  // want_font_for takes this hold itself, so save_font and save_current_pen end theirs before they
  // ask for a font.
  font_cache_hold() { win_spin_lock(&globals_block()->font_cache_lock); }
  ~font_cache_hold() { win_spin_unlock(&globals_block()->font_cache_lock); }
  font_cache_hold(const font_cache_hold &) = delete;
  font_cache_hold &operator=(const font_cache_hold &) = delete;
};

// Upper-cases src into dst (max characters, Windows-1252 letters included).
void upper_copy(const char *src, char *dst, int max) {
  // A null src gives an empty string. dst must have room for max + 1 bytes, since the closing NUL
  // comes on top of max characters; bytes after the NUL are left as they were.
  int n = 0;
  for (; src && src[n] && n < max; ++n)
    dst[n] = static_cast<char>(str_upper_char(static_cast<unsigned char>(src[n])));
  dst[n] = 0;
}

// Case-blind equality of two names.
bool same_name_nocase(const char *a, const char *b) {
  return str_compare_nocase(a, b) == 0;
}

// The help window's context, when pens, brushes and fonts go there too.
gfx_dc *aux_dc(const PWS *w) {
  if (!w->help_shown || !w->help_dc || (w->pws_flags9 & pws9_no_aux)) return nullptr;
  return as_dc(w->help_dc);
}

// True when the work space draws straight into its window.
bool drawing_to_window(const PWS *w) {
  return w->hdc_draw && w->hdc_draw == w->hdc_window;
}

// Selects a pen into the drawing context (recording what it replaced) and its mirrors.
void select_pen(PWS *w, gfx_pen *pen) {
  // The mirrors below get the pen without a record of what they held. They are left alone when
  // drawing goes to another context such as a report, so the window's state does not follow it.
  if (gfx_dc *dc = as_dc(w->hdc_draw)) w->pen_replaced = gfx_select_pen(dc, pen);
  if (!drawing_to_window(w)) return;
  if (gfx_dc *back = as_dc(w->hdc_back)) gfx_select_pen(back, pen);
  if (gfx_dc *aux = aux_dc(w)) gfx_select_pen(aux, pen);
}

// Selects a brush; replaced: where to record what it replaced (pen or brush record).
void select_brush(PWS *w, gfx_brush *brush, void **replaced) {
  // The caller names the record because a pen of width 0 is really a brush: want_pen passes
  // pen_replaced here, want_brush_for passes brush_replaced.
  if (gfx_dc *dc = as_dc(w->hdc_draw)) *replaced = gfx_select_brush(dc, brush);
  if (!drawing_to_window(w)) return;
  if (gfx_dc *back = as_dc(w->hdc_back)) gfx_select_brush(back, brush);
  if (gfx_dc *aux = aux_dc(w)) gfx_select_brush(aux, brush);
}

// The window and background contexts let go of the cached objects before they are deleted.
// Contexts of other threads are never touched: an object still selected somewhere is freed by
// the drawing layer when the last context lets it go.
void release_own_contexts(PWS *w, bool pens) {
  for (void *p : {w->hdc_back, w->hdc_window}) {
    if (!p) continue;
    if (pens)
      gfx_select_pen(as_dc(p), gfx_stock_pen(gfx_stock_black_pen));
    else
      gfx_select_brush(as_dc(p), gfx_stock_brush(gfx_stock_black_brush));
  }
}

void empty_pen_cache(PWS *w) {
  release_own_contexts(w, true);
  // Width 0 marks an entry that want_pen made as a hatched brush, so the width decides which
  // delete call fits the object. The count goes back to 0 at the end, and the cache starts again
  // from its first entry.
  for (int i = 0; i < w->pen_count && i < pen_cache_size; ++i) {
    if (w->pen_widths[i] == 0)
      gfx_brush_delete(static_cast<gfx_brush *>(w->pens[i]));
    else
      gfx_pen_delete(static_cast<gfx_pen *>(w->pens[i]));
    w->pens[i] = nullptr;
  }
  w->pen_count = 0;
}

void empty_brush_cache(PWS *w) {
  release_own_contexts(w, false);
  for (int i = 0; i < w->brush_count && i < brush_cache_size; ++i) {
    gfx_brush_delete(static_cast<gfx_brush *>(w->brushes[i]));  // stock brushes are ignored
    w->brushes[i] = nullptr;
  }
  w->brush_count = 0;
}

// An 8 x 8 checkerboard of colour and White as a packed 32-bit DIB: device pixel (x, y) of a
// tile is White when x + y is odd. The previous pattern's bits go back to the heap.
gfx_brush *checkered_brush(PWS *w, uint32_t colour) {
  // A work space keeps the bits of one pattern at a time, in pattern_bits. The field is cleared
  // before the new allocation, so a failed one leaves null there and not a pointer to freed
  // memory.
  global_block *g = globals_block();
  if (w->pattern_bits && !win_heap_free(g->process_heap, w->pattern_bits))
    msg_show(0, heap_free_error);
  w->pattern_bits = nullptr;
  auto *bits = static_cast<uint8_t *>(win_heap_alloc(g->process_heap, pattern_bytes, 1));
  if (!bits) return nullptr;
  w->pattern_bits = bits;
  put_u32le(bits, 40);     // header size
  put_i32le(bits + 4, 8);  // width
  put_i32le(bits + 8, 8);  // height (rows stored bottom-up)
  // One plane of 32 bits a pixel: a row takes 32 bytes and needs no padding.
  put_u16le(bits + 12, 1);
  put_u16le(bits + 14, 32);
  // DIB pixels are blue, green, red: red and blue exchanged against a COLORREF.
  auto dib_pixel = [](uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
  const uint32_t white = g->named_colours[nc_white];
  for (int row = 0; row < 8; ++row) {
    // Stored row 0 is the bottom row, device row 7. Its first pixel has 7 + 0 = 7, which is odd,
    // so the pixel at offset 40 is White; the next has 8 and takes the colour.
    const int device_row = 7 - row;
    for (int col = 0; col < 8; ++col)
      put_u32le(bits + 40 + 4 * (row * 8 + col),
                dib_pixel((device_row + col) % 2 ? white : colour & 0xFFFFFF));
  }
  return gfx_brush_create_pattern_dib(bits, pattern_bytes);
}

// What a font request asks for, as a cache entry compares it.
struct font_request {
  // Zero-filled, so whatever is copied in stays NUL-padded; find_or_make copies the bytes whole
  // into the cache entry and the font description.
  char name[40] = {};
  uint16_t size = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t escapement = 0;
  uint16_t weight_code = 0;
  uint32_t attributes = 0;
};

bool entry_matches(const font_entry *e, const font_request &r) {
  // Both the size asked for and the scaled height and width must agree, so the same point size at
  // another zoom gets an entry of its own. Comparing the first letters spares most of the longer
  // name comparisons.
  return e && e->font && e->name[0] == r.name[0] && std::strncmp(e->name, r.name, 32) == 0 &&
         e->size == r.size && e->height == r.height && e->width == r.width &&
         e->attributes == r.attributes && e->escapement == r.escapement &&
         e->weight_code == r.weight_code;
}

int16_t clamp16(int64_t v) {
  // Negative values become 0 and values above 32767 become 32767, instead of wrapping when cut to
  // 16 bits.
  return static_cast<int16_t>(std::clamp<int64_t>(v, 0, INT16_MAX));
}

// True when the request follows the printer's size rule.
bool printer_rule(const PWS *w, gfx_dc *dc_arg, int32_t selector) {
  // The null tests here and in the next line matter: without them two absent contexts would
  // compare equal and a screen request would be sized for the printer.
  if (w->hdc_report && w->hdc_draw == w->hdc_report) return true;
  if (dc_arg && dc_arg == w->hdc_print_measure) return true;
  if (w->pws_flags5 & pws5_printer) return true;
  // A list box follows the printer rule while the current prompt is one of the two print prompts.
  // The test for a nonzero cur_prompt keeps an unset print prompt from matching.
  return (w->pws_flags4 & pws4_list_box) && selector != font_sel_saved && w->cur_prompt &&
         (w->cur_prompt == w->print_prompts[0] || w->cur_prompt == w->print_prompts[1]);
}

// The printer's logical size of a request of size points on dc.
void printer_size(PWS *w, gfx_dc *&dc, gfx_dc *dc_arg, int32_t size, font_request &r) {
  const uint32_t pf = w->printer_font_flags;
  int64_t height = 0, width = 0;
  // One sixth of an inch whatever the size asked for: 100 dots at 600 dots an inch. The width
  // stays 0, and the default attributes, pitches and percentages below are passed over.
  if (pf & pfont_all_12pt) {
    height = gfx_dc_caps(dc, gfx_cap_logpixelsy) / 6;
  } else {
    r.attributes |= pf & pfont_attr_defaults;
    int64_t hy = gfx_dc_caps(dc, gfx_cap_logpixelsy);
    // A resolution of 0 is taken as a context that has to be acquired again. This is tried once,
    // and not for a context the caller passed in. dc is a reference, so want_font_for goes on with
    // the new context as well.
    if (hy == 0 && !dc_arg && host_refresh_dc(w) && w->hdc_draw) {
      dc = as_dc(w->hdc_draw);
      hy = gfx_dc_caps(dc, gfx_cap_logpixelsy);
    }
    const int64_t wx = gfx_dc_caps(dc, gfx_cap_logpixelsx);
    const int64_t lpi = w->printer_lpi, cpi = w->printer_cpi;
    // The first pitch bit that is set wins, in the order 12, 15, 17; without one the caller's
    // value stands.
    auto pitch_width = [&](int64_t otherwise) {
      if (pf & pfont_12cpi) return wx / 12;
      if (pf & pfont_15cpi) return wx / 15;
      if (pf & pfont_17cpi) return wx / 17;
      return otherwise;
    };
    // Here the size follows the line and character grid instead of the points. At 600 dots an
    // inch, 6 lines and 10 characters an inch give a height of 100 and a width of 60. Testing lpi
    // > 6 and cpi first also keeps a 0 in either from being a divisor.
    if ((pf & pfont_pitch_size) && size == 12) {
      height = (pf & pfont_8lpi)    ? hy / 8
               : (pf & pfont_10lpi) ? hy / 10
               : lpi > 6            ? hy / lpi
                                    : hy / 6;
      width = pitch_width(cpi && cpi != 10 ? wx / cpi : wx / 10);
    } else {
      // The factor 100 keeps two decimals of the dots per point in whole numbers. Size 10 at 600
      // dots an inch: 60000 / 72 = 833, so the height is 8330 / 100 = 83 and the width 8330 / 400
      // = 20.
      height = size * (hy * 100 / 72) / 100;
      width = size * (wx * 100 / 72) / 400;
      if (pf & pfont_8lpi)
        height = height * 6 / 8;
      else if (pf & pfont_10lpi)
        height = height * 6 / 10;
      else if (lpi > 6)
        height = height * 6 / lpi;
      // With no pitch set the width is at least a tenth of an inch, so the 20 of the example above
      // becomes 60. A cpi of 12 gives 600 * 8 / 12 / 10 = 40 instead.
      width = pitch_width(cpi && cpi != 10 ? wx * 8 / cpi / 10 : std::max(width, wx / 10));
    }
    // The percentages divide: 200 halves a measure and 50 doubles it. Without a width percentage
    // the width is held to 40 per cent of the height, so a height of 83 cuts 60 down to 33. The
    // width comes first because this limit uses the height before its own percentage.
    const int64_t wp = w->font_width_pct, hp = w->font_height_pct;
    if (wp && wp != 100)
      width = std::max<int64_t>(width * 100 / wp, 2);
    else
      width = std::min(width, height * 40 / 100);
    if (hp && hp != 100) height = std::max<int64_t>(height * 100 / hp, 1);
  }
  auto *pd = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  // The printer service is started on first use. If its state is still missing afterwards, the
  // width stays as computed and the weight code stays 0.
  if (!pd) {
    pws_init_service(pws_svc_printers);
    pd = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  }
  if (pd) {
    // Step 5 is neutral and replaces an unset 0, for the weight too. Lower steps narrow and higher
    // ones widen: 2 gives 2 * 15 + 25 = 55 per cent, 7 gives 7 * 25 - 25 = 150 per cent.
    const int64_t c = pd->font_width;
    if (c == 0)
      pd->font_width = pd->font_weight = 5;
    else if (c <= 4)
      width = width * (c * 15 + 25) / 100;
    else if (c > 5)
      width = width * (c * 25 - 25) / 100;
    r.weight_code = pd->font_weight;
  }
  r.height = clamp16(height);
  r.width = clamp16(width);
}

// The screen's logical size of a request of size points.
void screen_size(const PWS *w, int32_t size, int32_t zoom, font_request &r) {
  if (size == 0) return;  // the face's own size
  const int64_t wp = w->font_w_pct, hp = w->font_h_pct;
  const int64_t zoomed = int64_t(size) * zoom / 100;
  int64_t height = zoomed * hp / 100;
  // A very small zoomed size must not end at 0, because want_font_for takes a height of 0 for the
  // face's own size.
  if (height == 0) height = 4;
  height = std::max<int64_t>(height * hp / 100, 1);
  // The width is 40 per cent of the zoomed size, then scaled by its own percentage, and at least
  // 2. Size 12 at zoom 150 gives 18, then 18 * 40 / 100 = 7.
  r.width = clamp16(std::max<int64_t>(zoomed * 40 / 100 * wp / 100, 2));
  r.height = clamp16(height);
}

// GDI weight of a weight code.
int32_t weight_of(uint16_t code, uint32_t attributes) {
  // An explicit code overrides the bold attribute. Codes without a case, among them 0 and the
  // neutral 5 of printer_size, leave the choice to bold, and without bold the weight is left open
  // as 0.
  switch (code) {
    case 1:
      return 100;
    case 2:
      return 200;
    case 3:
      return 300;
    case 4:
      return 400;
    case 6:
      return 500;
    case 7:
      return 700;
    case 8:
      return 800;
    case 9:
      return 900;
    default:
      return (attributes & font_bold) ? 700 : 0;
  }
}

struct family_search {
  const char *name;  // wanted face
  char found[32];    // the family that has that name
};

int family_callback(const char *face, void *ctx) {
  auto *s = static_cast<family_search *>(ctx);
  // Returning 1 goes on to the next family, 0 ends the enumeration at the first match. found keeps
  // the system's own spelling and stays empty when nothing matches.
  if (!same_name_nocase(face, s->name)) return 1;
  // One byte less than the buffer: verified_font starts it zero-filled, so a cut name still ends
  // in NUL.
  std::strncpy(s->found, face, sizeof s->found - 1);
  return 0;
}

bool known_substituted(const char *name) {
  const std::string token = std::string(" ") + name;
  size_t at = 0;
  while ((at = substituted.find(token, at)) != std::string::npos) {
    // The match must end at a space or at the end of the list, so COUR is not found inside \"
    // COURIER\".
    const size_t end = at + token.size();
    if (end == substituted.size() || substituted[end] == ' ') return true;
    at = end;
  }
  return false;
}

// A new font checked against the face the drawing layer realised: a face offered under another
// spelling replaces the asked name; a face it does not have at all is noted once.
gfx_font *verified_font(gfx_dc *dc, gfx_logfont &lf, gfx_font *font, const char *name) {
  // An empty name means that find_or_make asked for no particular face, so there is nothing to
  // compare. A face already noted as missing is not looked up again, which saves the enumeration
  // below.
  if (!name[0] || known_substituted(name)) return font;
  char face[64];
  gfx_font *old = gfx_select_font(dc, font);
  bool same = false;
  // The face is read up to three times, 1 ms apart, before a different name is believed.
  for (int attempt = 0; attempt < 3 && !same; ++attempt) {
    if (attempt) win_sleep(1);
    gfx_get_text_face(dc, face, sizeof face);
    same = same_name_nocase(face, name);
  }
  // The context gets its former font back before the new one may be deleted below; select_font
  // does the real selection later.
  if (old) gfx_select_font(dc, old);
  if (same) return font;
  family_search s{name, {}};
  gfx_enum_font_families(family_callback, &s);
  if (!s.found[0]) {
    // Once the list is full the name is not noted, and a later new font of that face goes through
    // the whole check again.
    if (substituted.size() + 1 + std::strlen(name) <= font_substituted_max)
      substituted += std::string(" ") + name;
    return font;
  }
  std::memcpy(lf.face, s.found, sizeof lf.face);
  lf.face[sizeof lf.face - 1] = 0;
  // The replacement is made before the first font is deleted, so a failure still leaves the caller
  // a usable font. The cache entry keeps the name that was asked for, and the next request for it
  // therefore matches.
  gfx_font *again = gfx_font_create(&lf);
  if (!again) return font;
  gfx_font_delete(font);
  return again;
}

// Evicts entry slot (never slot 0): its font goes (freed by the drawing layer once no context
// holds it) and so does the entry. The work space forgets every font record it had.
void evict(PWS *w, global_block *g, int slot) {
  font_entry *e = g->font_cache[slot];
  if (!e) return;
  if (e->font) gfx_font_delete(e->font);
  if (!win_heap_free(g->process_heap, e)) msg_show(0, heap_free_error);
  g->font_cache[slot] = nullptr;
  if (g->font_slots) --g->font_slots;
  // The records may point to the font just deleted, so they are cleared. The indexes fall back to
  // slot 0, which find_or_make does not choose for eviction.
  for (void *&f : w->dc_fonts) f = nullptr;
  w->font_index = w->font_index_copy = w->font_saved_index = 0;
}

// The slot of a cached font matching r, made when missing; -1 when no font can be made.
int find_or_make(PWS *w, global_block *g, gfx_dc *dc, font_request &r, bool on_printer) {
  // Each pass either returns or changes something and searches again: the attributes are dropped
  // or a slot is freed. The caller holds the font cache's lock throughout, so the slot returned is
  // still valid when it uses it.
  for (;;) {
    int found = -1, first_free = -1, lru = -1;
    uint32_t lru_stamp = UINT32_MAX;
    // The current font is the likeliest match, and trying it first saves the scan. Slot 0 is left
    // to the scan, which starts there.
    const int current = w->font_index;
    if (current > 0 && current < font_cache_slots && entry_matches(g->font_cache[current], r))
      found = current;
    for (int i = 0; found < 0 && i < font_cache_slots; ++i) {
      font_entry *e = g->font_cache[i];
      if (!e || !e->font) {
        if (first_free < 0) first_free = i;
        continue;
      }
      if (entry_matches(e, r)) found = i;
      // Slot 0 is kept out of the choice because it is the fallback for the indexes after an
      // eviction and the source of the default name in want_font_for.
      if (i != 0 && e->stamp < lru_stamp) {
        lru_stamp = e->stamp;
        lru = i;
      }
    }
    if (found >= 0) {
      // The second pass asks without attributes, so this branch cannot be taken twice for one
      // request.
      if (g->font_cache[found]->fixed_style && r.attributes) {
        r.attributes = 0;  // a fixed-style face has no bold, underline or italic of its own
        continue;
      }
      return found;
    }
    // At 63 live fonts the least recently used one goes, which leaves 62 and a free slot for the
    // next pass. With nothing to evict the request fails.
    if (g->font_slots >= font_live_max || first_free < 0) {
      if (lru < 0) return -1;
      evict(w, g, lru);
      continue;
    }
    // A new entry in the first free slot.
    font_entry *e = g->font_cache[first_free];
    if (!e) {
      e = static_cast<font_entry *>(win_heap_alloc(g->process_heap, sizeof(font_entry), 1));
      if (!e) return -1;
    } else {
      // An entry without a font is reused; its old contents are wiped so that no stale stamp or
      // style is left.
      std::memset(e, 0, sizeof *e);
    }
    std::memcpy(e->name, r.name, sizeof e->name);
    e->size = r.size;
    e->height = r.height;
    e->width = r.width;
    e->weight_code = r.weight_code;
    e->escapement = r.escapement;
    e->attributes = r.attributes;
    e->fixed_style = (w->pws_flags6 & pws6_no_face) ? 1 : 0;
    gfx_logfont lf{};
    lf.height = r.height;
    lf.width = r.width;
    lf.escapement = lf.orientation = w->text_angle;
    lf.weight = weight_of(r.weight_code, r.attributes);
    lf.underline = (r.attributes & font_underline) ? 1 : 0;
    lf.italic = (r.attributes & font_italic) ? 1 : 0;
    lf.quality = 5;
    const bool no_face =
        (on_printer && (r.attributes & font_fixed_pitch)) || (w->pws_flags6 & pws6_no_face);
    if (no_face)
      lf.pitch_and_family = 0x1;
    else
      std::memcpy(lf.face, r.name, sizeof lf.face - 1);  // the name is NUL-padded
    gfx_font *font = gfx_font_create(&lf);
    if (font) font = verified_font(dc, lf, font, no_face ? "" : r.name);
    if (!font) {
      // A failed creation gives the entry back and clears the slot. font_slots has not been raised
      // yet, so the count still equals the number of live fonts.
      if (!win_heap_free(g->process_heap, e)) msg_show(0, heap_free_error);
      g->font_cache[first_free] = nullptr;
      return -1;
    }
    e->font = font;
    g->font_cache[first_free] = e;
    ++g->font_slots;
    return first_free;
  }
}

// Selects font into dc and the contexts that mirror it, with the character extra spacing.
void select_font(PWS *w, gfx_dc *dc, gfx_font *font) {
  // Selecting is skipped when the context already has the font. record is the index in dc_fonts
  // that remembers it: 0 window, 1 report, 2 measuring, 3 print measuring; -1 records nothing.
  auto put = [&](void *p, int record) {
    gfx_dc *c = as_dc(p);
    if (!c) return;
    if (gfx_dc_font(c) != font) gfx_select_font(c, font);
    if (w->char_extra) gfx_set_char_extra(c, w->char_extra);
    if (record >= 0) w->dc_fonts[record] = font;
  };
  // Window and background take the font together whichever of the two was asked for, so text
  // mirrored into the background comes out the same.
  if (dc == w->hdc_window || dc == w->hdc_back) {
    put(w->hdc_window, 0);
    put(w->hdc_back, -1);
    put(aux_dc(w), -1);
    w->dc_fonts[0] = font;
  } else if (dc == w->hdc_report) {
    put(dc, 1);
  } else if (dc == w->hdc_measure) {
    put(dc, 2);
  } else if (dc == w->hdc_print_measure) {
    put(dc, 3);
  } else {
    put(dc, -1);
  }
}

// Parses up to 4 numbers separated by commas after an opening parenthesis: how many.
int paren_numbers(const char *p, int32_t out[4]) {
  // Reading stops at the first thing that is not a number and keeps what it has: \"10, 20)\" gives
  // 2. Entries of out beyond the count are not written, so callers zero them first.
  int n = 0;
  while (n < 4) {
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') break;
    // Summed in 64 bits and held at INT32_MAX after each digit, so a long row of digits cannot
    // overflow.
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') v = std::min<int64_t>(v * 10 + (*p++ - '0'), INT32_MAX);
    out[n++] = static_cast<int32_t>(negative ? -v : v);
    while (*p == ' ') ++p;
    if (*p != ',') break;
    ++p;
  }
  return n;
}

uint32_t channel(int32_t v) {
  return static_cast<uint32_t>(std::clamp(v, 0, 255));
}

// The colour of a name by the system's letter rules (text upper case, "_" skipped).
uint32_t named(const char *t, const PWS *w) {
  // A few letters at fixed places decide, not the whole word, so the order of the tests is part of
  // the rule. YELLOWGREEN has GR at place 7 and gives yellow-green; any other text starting with
  // YE gives yellow.
  const global_block *g = globals_block();
  const uint32_t *nc = g->named_colours;
  auto at = [&](int pos) { return pos >= 1 && pos <= 59 ? t[pos - 1] : 0; };  // 1-based
  auto pair = [&](int pos, const char *two) { return at(pos) == two[0] && at(pos + 1) == two[1]; };
  const char a = at(1), b = a ? at(2) : 0;
  const uint32_t zero = 0;
  // Without a work space the colours taken from its own sets come out as 0, black.
  const uint32_t dp_text = w ? w->display_patch_set[cs_text] : zero;
  const uint32_t dp_hilite = w ? w->display_patch_set[cs_hilite] : zero;
  const uint32_t dm_text = w ? w->display_mask_set[cs_text] : zero;
  switch (a) {
    case 'B':
      if (b == 'A') {
        // The suffix sits at place 5, right after a four-letter word, as in BACK_P. The button and
        // veneer names have six letters, so theirs is looked for at place 7.
        if (pair(5, "_P")) return g->bg_border_set[cs_text];
        if (pair(5, "_M")) return g->bg_centre_set[cs_text];
        if (pair(5, "_F")) return g->bg_border_set[cs_fill];
        if (pair(5, "_C")) return g->bg_centre_set[cs_face];
        return g->bg_border_set[cs_text];
      }
      if (b == 'G') return at(3) == 'C' ? g->bg_border_set[cs_text] : g->bg_centre_set[cs_text];
      if (b == 'L') {
        // BLACK is told by AC at place 3 and BLUEGREEN by GR at place 5; what is left of BL is
        // blue.
        if (pair(3, "AC")) return nc[nc_black];
        if (pair(5, "GR")) return nc[nc_extra2];
        return nc[nc_blue];
      }
      if (b == 'R') return nc[nc_brown];
      if (b == 'U') {
        if (pair(7, "_P") || pair(7, "_M")) return g->button_set[cs_face];
        if (pair(7, "_F")) return g->button_set[cs_fill];
        return g->button_set[cs_text];
      }
      break;
    case 'C':
      if (b == 'O') return nc[nc_copper];
      if (b == 'R') return nc[nc_crystal];
      if (b == 'Y') return nc[nc_cyan];
      break;
    case 'D':
      if (b == 'K') {
        if (pair(3, "BL")) return nc[nc_dkblue];
        if (pair(3, "RE")) return nc[nc_dkred];
        if (pair(3, "CO")) return nc[nc_dkcopper];
        if (pair(3, "GO")) return nc[nc_dkgold];
        if (pair(5, "AY")) return nc[nc_dkgray];
        return 0;
      }
      break;
    case 'G':
      if (b == 'O') return nc[nc_gold];
      if (b == 'R') {
        if (pair(3, "EE")) return nc[nc_green];
        if (pair(3, "AY")) return nc[nc_gray];
        return 0;
      }
      break;
    case 'I':
      switch (b) {
        case 'B':
          return nc[nc_iblue];
        case 'C':
          return nc[nc_icyan];
        case 'G':
          return nc[nc_igreen];
        case 'M':
          return nc[nc_imagenta];
        case 'R':
          return nc[nc_ired];
        case 'W':
          return nc[nc_white];
        case 'Y':
          return nc[nc_ltyellow];
      }
      break;
    case 'L':
      // Everything after LT other than YE gives light gray, LTBLUE for instance.
      if (b == 'T') return pair(3, "YE") ? nc[nc_ltyellow] : nc[nc_ltgray];
      break;
    case 'M':
      if (b == 'A') return pair(3, "SK") ? dm_text : nc[nc_magenta];
      break;
    case 'O':
      if (b == 'L') return nc[nc_extra1];
      if (b == 'R') return nc[nc_orange];
      break;
    case 'P':
      // PALEGRAY is a fixed value outside the colour table; any other text starting with PA takes
      // the text colour of the prompt patch.
      if (b == 'A') return pair(5, "GR") && pair(7, "AY") ? 0xDCDCDC : dp_text;
      if (b == 'R') return dp_hilite;
      if (b == 'U') return nc[nc_purple];
      break;
    case 'R':
      if (b == 'E') return nc[nc_red];
      if (b == 'U') return nc[nc_ruby];
      break;
    case 'V':
      if (b == 'E') {
        if (pair(7, "_P")) return g->veneer_set[cs_face];
        if (pair(7, "_M")) return g->veneer_centre_set[cs_face];
        if (pair(7, "_F")) return g->veneer_set[cs_fill];
        return g->veneer_set[cs_hilite];
      }
      if (b == 'I') return nc[nc_violet];
      break;
    case 'W':
      if (b == 'H') return nc[nc_white];
      break;
    case 'Y':
      if (b == 'E') return pair(7, "GR") ? nc[nc_yellowgreen] : nc[nc_yellow];
      break;
  }
  // Any text that no rule recognised, the empty one included, ends up as black.
  return nc[nc_black];
}

}  // namespace

extern "C" {

// Pens and brushes

void *want_pen(uint32_t colour, int32_t width) {
  PWS *w = pws_preamble();
  if (!w) return nullptr;
  dc_guard lock(w);
  // The width is cut to one byte before the search, so that the search, the new object and the
  // cache entry all use the same value.
  const uint8_t wd = static_cast<uint8_t>(width);
  void *obj = nullptr;
  for (int i = 0; i < w->pen_count && i < pen_cache_size; ++i)
    if (w->pens[i] && w->pen_colours[i] == colour && w->pen_widths[i] == wd) {
      obj = w->pens[i];
      break;
    }
  if (!obj) {
    // A full cache is emptied as a whole, so the new object becomes entry 0. Pointers to earlier
    // pens kept elsewhere no longer match an entry after that.
    if (w->pen_count + 1 > pen_cache_size) empty_pen_cache(w);
    // Width 0 asks for a vertically hatched brush, which lives in the pen cache under that width.
    obj = wd == 0 ? static_cast<void *>(gfx_brush_create_hatch(gfx_hs_vertical, colour))
                  : static_cast<void *>(gfx_pen_create(gfx_ps_solid, wd, colour));
    if (!obj) return nullptr;
    const int i = w->pen_count++;
    w->pens[i] = obj;
    w->pen_colours[i] = colour;
    w->pen_widths[i] = wd;
  }
  if (wd == 0)
    select_brush(w, static_cast<gfx_brush *>(obj), &w->pen_replaced);
  else
    select_pen(w, static_cast<gfx_pen *>(obj));
  w->cur_pen = obj;
  return obj;
}

gfx_brush *want_brush(int32_t colour) {
  return want_brush_for(pws_preamble(), colour);
}

gfx_brush *want_brush_for(PWS *w, int32_t colour) {
  if (!w) return nullptr;
  dc_guard lock(w);
  // The whole value is the key, sign included, so a plain colour and its checkered form are
  // separate entries.
  const uint32_t key = static_cast<uint32_t>(colour);
  gfx_brush *brush = nullptr;
  for (int i = 0; i < w->brush_count && i < brush_cache_size; ++i)
    if (w->brushes[i] && w->brush_colours[i] == key) {
      brush = static_cast<gfx_brush *>(w->brushes[i]);
      break;
    }
  if (!brush) {
    if (w->brush_count + 1 > brush_cache_size) empty_brush_cache(w);
    // The null brush is tested before the sign and on the low 24 bits alone. A negative colour
    // asks for a checkerboard: -255 is negated back to 255, red, and alternates with White.
    if ((key & 0xFFFFFF) == colour_null_brush)
      brush = gfx_stock_brush(gfx_stock_null_brush);
    else if (colour < 0)
      brush = checkered_brush(w, 0u - key);
    else
      brush = gfx_brush_create_solid(key);
    if (!brush) return nullptr;
    const int i = w->brush_count++;
    w->brushes[i] = brush;
    w->brush_colours[i] = key;
  }
  // A cached brush is selected again too, because the context may hold another one by now.
  select_brush(w, brush, &w->brush_replaced);
  w->cur_brush = brush;
  return brush;
}

void zap_current_pen() {
  PWS *w = pws_preamble();
  if (!w) return;
  // Only the records are forgotten; the caches and what the contexts have selected stay as they
  // are.
  w->cur_pen = w->cur_brush = nullptr;
  w->dc_fonts[0] = nullptr;
  w->text_colour = colour_forgotten;
}

int16_t save_current_pen(int32_t flag) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  // Flag 0 saves, any other value restores. Saving keeps plain pointers, so restoring looks each
  // one up in its cache and leaves the current pen, brush or font alone when the entry is gone.
  if (flag == 0) {
    w->pen_saved = w->cur_pen;
    w->brush_saved = w->cur_brush;
    w->font_saved = w->dc_fonts[0];
    w->pen_saved_colour = w->text_colour;
    w->pen_saved_font_index = w->font_index;
    w->pen_saved_baseline_key = w->baseline_key;
    return 0;
  }
  dc_guard lock(w);
  for (int i = 0; w->pen_saved && i < w->pen_count && i < pen_cache_size; ++i)
    if (w->pens[i] == w->pen_saved) {
      want_pen(w->pen_colours[i], w->pen_widths[i]);
      break;
    }
  for (int i = 0; w->brush_saved && i < w->brush_count && i < brush_cache_size; ++i)
    if (w->brushes[i] == w->brush_saved) {
      want_brush(static_cast<int32_t>(w->brush_colours[i]));
      break;
    }
  if (!w->font_saved) return 0;
  int slot = -1;
  {
    font_cache_hold hold;
    global_block *g = globals_block();
    for (int i = 0; i < font_cache_slots && slot < 0; ++i)
      if (g->font_cache[i] && g->font_cache[i]->font == w->font_saved) slot = i;
  }
  if (slot < 0) return 0;
  // font_sel_current takes the font at font_index as it stands, so the index is set first; the
  // size of 0 passed along does not change the font.
  w->font_index = static_cast<uint16_t>(slot);
  return want_font(as_dc(w->hdc_draw), w->pen_saved_colour, font_sel_current, 0, 0,
                   w->pen_saved_baseline_key);
}

// Fonts

int16_t want_font(gfx_dc *dc_arg, uint32_t colour, int32_t selector, uint32_t attributes,
                  int32_t size, int32_t baseline_key) {
  return want_font_for(pws_preamble(), dc_arg, colour, selector, attributes, size, baseline_key);
}

int16_t want_font_for(PWS *w, gfx_dc *dc_arg, uint32_t colour, int32_t selector,
                      uint32_t attributes, int32_t size, int32_t baseline_key) {
  if (!w) return 0;
  dc_guard lock(w);
  font_cache_hold hold;
  global_block *g = globals_block();

  // Size and scales.
  if (size) size = std::max(size - w->font_size_offset, 1);
  // A percentage of 0 counts as not set and is stored back as 100, since the screen rule
  // multiplies by it.
  if (!w->font_zoom_pct) w->font_zoom_pct = 100;
  if (!w->font_w_pct) w->font_w_pct = 100;
  if (!w->font_h_pct) w->font_h_pct = 100;
  const int32_t zoom = (attributes & font_unzoomed) ? 100 : w->font_zoom_pct;
  gfx_dc *dc = dc_arg ? dc_arg : as_dc(w->hdc_draw);
  if (!dc) return 0;

  // Logical size.
  font_request r;
  r.size = static_cast<uint16_t>(std::clamp(size, 0, 0xFFFF));
  r.escapement = w->text_angle;
  const bool on_printer = printer_rule(w, dc_arg, selector);
  if (on_printer)
    printer_size(w, dc, dc_arg, size, r);
  else
    screen_size(w, size, zoom, r);
  if (size == 0) r.width = 0;
  if (w->pws_flags11 & pws11_no_size) (size == 0 ? r.height : r.width) = 0;
  if (w->pws_flags11 & pws11_no_width) r.width = 0;
  if (w->pws_flags11 & pws11_quarter) r.height = std::max<int16_t>(r.height / 4, 1);
  w->font_last_size = r.size;

  // Name.
  int slot = -1;
  font_entry *current = w->font_index < font_cache_slots ? g->font_cache[w->font_index] : nullptr;
  if (selector == font_sel_current && current && current->font) {
    // A known slot skips the search, so the logical size computed above has no effect on this
    // font.
    slot = w->font_index;
  } else if (font_entry *saved = w->font_saved_index < font_cache_slots
                                     ? g->font_cache[w->font_saved_index]
                                     : nullptr;
             selector == font_sel_saved && saved && saved->font) {
    // The saved entry is turned back into a request instead of its slot being used directly. The
    // current text angle thus takes part in the search and may lead to another entry.
    std::memcpy(r.name, saved->name, sizeof r.name);
    r.size = saved->size;
    r.width = saved->width;
    r.height = saved->height;
    r.attributes = saved->attributes;
  } else if (selector == font_sel_current_name && current && current->font) {
    // Only the face comes from the current font; size and attributes are those of this request.
    std::memcpy(r.name, current->name, sizeof r.name);
    r.attributes |= attributes & font_attr_asked;
  } else if (selector >= font_sel_saved) {
    font_entry *first = g->font_cache[0];
    // Slot 0 supplies the default face, and ARIAL stands in while that slot is empty.
    upper_copy(first && first->font ? first->name : "ARIAL", r.name, 39);
    if (size == 0 && first && first->font) r.height = first->height;
  } else {
    // A selector outside the name table counts as name 0. An empty name is filled from name 0 for
    // good, so add_font sees that place as taken afterwards.
    const int idx = selector >= 0 && selector < pws_fonts ? selector : 0;
    if (idx != 0 && !w->font_names[idx][0])
      std::memcpy(w->font_names[idx], w->font_names[0], sizeof w->font_names[0]);
    upper_copy(w->font_names[idx], r.name, font_name_max);
    r.attributes |= attributes & font_attr_asked;
  }

  // Search, or a new entry.
  if (slot < 0) slot = find_or_make(w, g, dc, r, on_printer);
  // The contexts keep their font and text colour when no font could be made; the caller sees this
  // as a height of 0.
  if (slot < 0) return 0;
  font_entry *e = g->font_cache[slot];

  select_font(w, dc, e->font);
  // The rising counter makes this the most recently used entry, the last that find_or_make would
  // evict.
  e->stamp = ++g->font_use_counter;
  if (w->caret_height == 0 || (baseline_key > 0 && baseline_key != w->baseline_key &&
                               !(w->pws_flags4 & pws4_keep_baseline))) {
    // Ascent less the leadings, plus 2: an ascent of 15 with an internal leading of 3 gives a
    // caret of 14. It is measured the first time and again when a new positive baseline key
    // arrives, so fonts sharing a key share a caret height.
    gfx_text_metrics tm{};
    if (gfx_get_text_metrics(dc, &tm) == gfx_ok)
      w->caret_height = clamp16(int64_t(tm.ascent) - tm.internal_leading - tm.external_leading + 2);
  }
  if (baseline_key > 0) w->baseline_key = static_cast<int16_t>(baseline_key);

  // Text colour.
  if (w->text_colour_override) colour = w->text_colour_override;
  w->text_colour = colour;
  gfx_set_text_color(dc, colour);
  if (dc == w->hdc_window) {
    if (gfx_dc *back = as_dc(w->hdc_back)) gfx_set_text_color(back, colour);
    if (gfx_dc *aux = aux_dc(w)) gfx_set_text_color(aux, colour);
  }

  w->font_index = w->font_index_copy = static_cast<uint16_t>(slot);
  int16_t height = e->height;
  // An entry made at the face's own size has no height stored, so the realised font is measured.
  if (height == 0) {
    gfx_text_metrics tm{};
    if (gfx_get_text_metrics(dc, &tm) == gfx_ok) height = clamp16(tm.height);
  }
  w->font_height = height;
  return height;
}

int32_t add_font(const char *name) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const global_block *g = globals_block();
  if (w->pws_flags4 & pws4_reload_names) {
    // The flag is cleared at once, so the defaults are reloaded one time per request. This happens
    // before the name is looked at, so a call with an empty name can serve just to reload them.
    w->pws_flags4 &= ~pws4_reload_names;
    std::memset(w->font_names[0], 0, sizeof w->font_names[0]);
    if (g->default_font[0]) upper_copy(g->default_font, w->font_names[0], font_name_max);
    if (g->default_font2[0] && !same_name_nocase(g->default_font2, g->default_font)) {
      std::memset(w->font_names[1], 0, sizeof w->font_names[1]);
      upper_copy(g->default_font2, w->font_names[1], font_name_max);
    }
  }
  if (!name || !name[0]) return 0;
  // Entries hold 31 characters: a longer name is compared as it is stored.
  char want[font_name_max + 1];
  upper_copy(name, want, font_name_max);
  for (int i = 0; i < pws_fonts; ++i) {
    // The first empty place met before a match takes the name. The index returned is what
    // want_font accepts as selector for that face.
    if (!w->font_names[i][0]) {
      std::memcpy(w->font_names[i], want, sizeof want);
      return i;
    }
    if (std::strncmp(w->font_names[i], want, 32) == 0) return i;
  }
  // A full table gives a message and index 0, which selects the default face.
  msg_show(0, fonts_full);
  return 0;
}

void save_font() {
  PWS *w = pws_preamble();
  if (!w) return;
  const global_block *g = globals_block();
  bool empty;
  {
    font_cache_hold hold;
    const font_entry *e = w->font_index < font_cache_slots ? g->font_cache[w->font_index] : nullptr;
    empty = !e || !e->font;
  }
  // Something must be current before it can be saved, so the default face is made first. The hold
  // above has ended by then, because want_font takes the same lock.
  if (empty)
    want_font(as_dc(w->hdc_draw), g->named_colours[nc_black], 0, 0, g->default_font_size, 0);
  font_cache_hold hold;
  w->font_saved_index = w->font_index;
  if (const font_entry *e =
          w->font_index < font_cache_slots ? g->font_cache[w->font_index] : nullptr) {
    w->font_saved_attr = static_cast<uint16_t>(e->attributes);
    w->font_saved_size = e->size;
    // The work space takes over the angle of the saved font, so a restore_font with the angle
    // unchanged finds the same entry again.
    w->text_angle = e->escapement;
  }
  w->font_saved_colour = w->text_colour;
}

int16_t restore_font() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  return want_font(as_dc(w->hdc_draw), w->font_saved_colour, font_sel_saved, w->font_saved_attr,
                   w->font_saved_size, 0);
}

void get_font_info(char *name_out, int32_t *index, uint32_t *attributes, int32_t *size,
                   uint32_t *colour) {
  PWS *w = pws_preamble();
  if (!w) return;
  font_cache_hold hold;
  const global_block *g = globals_block();
  const font_entry *e = w->font_index < font_cache_slots ? g->font_cache[w->font_index] : nullptr;
  if (name_out) {
    // name_out must have room for 40 bytes; at most 39 are copied, so the name ends in NUL.
    // Without an entry the name is empty.
    std::memset(name_out, 0, 40);
    if (e) std::memcpy(name_out, e->name, 39);
  }
  if (index) *index = w->font_index;
  if (attributes) *attributes = e ? e->attributes : 0;
  // The size of the last request after the offset was taken off, which need not be the size of the
  // entry described here.
  if (size) *size = w->font_last_size;
  if (colour) *colour = w->text_colour;
}

void set_outtrm_font() {
  PWS *w = pws_preamble();
  if (!w) return;
  globals_block()->outtrm_font = w->dc_fonts[0];
}

void test_font_size() {
  pws_preamble();
}

// Colour texts

uint32_t trans_color(const char *text) {
  char t[60];
  const char *src = text ? text : "";
  // One leading underscore is dropped, so the letter places that named counts start at the word
  // itself.
  if (*src == '_') ++src;
  upper_copy(src, t, 59);
  int32_t n[4] = {};
  if (std::strncmp(t, "PAL(", 4) == 0) {
    const int count = paren_numbers(t + 4, n);
    // No number at all gives black. One to three numbers name a palette entry, so PAL(5) is
    // colour_palette_index + 5; all four also carry the entry's red, green and blue.
    if (count == 0) return globals_block()->named_colours[nc_black];
    const uint32_t index = channel(n[0]);
    if (count < 4) return colour_palette_index + index;
    // Without a palette display the entry number means nothing, and the three channels are used
    // directly.
    if (globals_block()->palette_display != 1)
      return gfx_rgb(channel(n[1]), channel(n[2]), channel(n[3]));
    if (palette_colour_fn fn = palette_fn.load()) fn(n[0], n[1], n[2], n[3]);
    return colour_palette_index + index;
  }
  if (std::strncmp(t, "RGB(", 4) == 0) {
    // Channels that are missing stay 0 and values are held to 0..255: RGB(300,128) gives 0x80FF on
    // top of colour_palette_rgb.
    paren_numbers(t + 4, n);
    return colour_palette_rgb + (channel(n[2]) << 16) + (channel(n[1]) << 8) + channel(n[0]);
  }
  return named(t, pws_preamble());
}

void set_palette_service(palette_colour_fn fn) {
  palette_fn.store(fn);
}

void release_pen_caches(PWS *w) {
  if (!w) return;
  dc_guard lock(w);
  // The caches go before the pattern bits, so the checkered brush is deleted while the bits it was
  // made from still exist.
  empty_pen_cache(w);
  empty_brush_cache(w);
  w->cur_pen = w->cur_brush = w->pen_replaced = w->brush_replaced = nullptr;
  if (w->pattern_bits && !win_heap_free(globals_block()->process_heap, w->pattern_bits))
    msg_show(0, heap_free_error);
  w->pattern_bits = nullptr;
}

void font_cache_reset() {
  font_cache_hold hold;
  global_block *g = globals_block();
  for (font_entry *&e : g->font_cache) {
    if (!e) continue;
    if (e->font) gfx_font_delete(e->font);
    win_heap_free(g->process_heap, e);
    e = nullptr;
  }
  g->font_slots = 0;
  // With the list empty, each face is checked against the system again when its font is next made.
  substituted.clear();
}

}  // extern "C"
