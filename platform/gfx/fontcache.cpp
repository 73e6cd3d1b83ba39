// The process-wide face cache: faces found through fontconfig by family, weight and slant,
// opened with FreeType and wrapped for cairo, shared by every font of every thread.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/internal.h"

namespace {

struct face_key {
  std::string family;  // family asked for
  bool bold;
  bool italic;
};

struct face_cache {
  std::mutex lock;  // guards everything below and FreeType's library
  FT_Library library = nullptr;
  bool init_failed = false;
  std::vector<std::pair<face_key, font_face *>> faces;  // few: families x 4 styles
};

face_cache &cache() {
  static auto *c = new face_cache;  // lives as long as the process, like its faces
  return *c;
}

// Finds the font file fontconfig offers for the family; false when there is none.
bool find_file(const char *family, bool bold, bool italic, std::string *file, int *index,
               bool *got_bold, bool *got_italic, std::string *got_family) {
  FcPattern *pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern *match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8 *path = nullptr, *fam = nullptr;
  int idx = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (ok) {
    *file = reinterpret_cast<const char *>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &idx);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
      *got_family = reinterpret_cast<const char *>(fam);
    *index = idx;
    *got_bold = weight >= FC_WEIGHT_DEMIBOLD;
    *got_italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return ok;
}

// The average character width as the Windows fonts report it: lower-case letters and the blank
// weighted by their frequency in English text. Newer faces (the metric-compatible stand-ins
// among them) store an average over all their glyphs instead, some 30 percent wider, and a
// font asked for by width would come out condensed. 0 when a letter is missing.
int weighted_avg_width(FT_Face ft) {
  static const int weights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                  56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
  int64_t sum = 0;
  for (int i = 0; i < 27; ++i) {
    const FT_ULong ch = i < 26 ? FT_ULong('a' + i) : FT_ULong(' ');
    const FT_UInt glyph = FT_Get_Char_Index(ft, ch);
    FT_Fixed advance = 0;
    if (!glyph || FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    sum += int64_t(advance) * weights[i];
  }
  return int(sum / 1000);
}

// Reads the numbers the metrics are made of, before cairo ever sees the face.
void read_tables(FT_Face ft, font_face *f) {
  f->upem = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
  const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const auto *hhea = static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    f->win_ascent = os2->usWinAscent;
    f->win_descent = os2->usWinDescent;
    f->avg_width = os2->xAvgCharWidth;
    // Version 3 and later average over every glyph; the older, weighted figure is GDI's.
    if (os2->version >= 3 && !FT_IS_FIXED_WIDTH(ft)) {
      if (int weighted = weighted_avg_width(ft)) f->avg_width = weighted;
    }
    f->strike_pos = os2->yStrikeoutPosition;
    f->strike_size = os2->yStrikeoutSize;
  } else {
    f->win_ascent = ft->ascender;
    f->win_descent = -ft->descender;
  }
  if (f->win_ascent + f->win_descent <= 0) {
    f->win_ascent = f->upem * 9 / 10;
    f->win_descent = f->upem / 5;
  }
  if (hhea) {
    // The gap the face asks for beyond the cell, as GDI works out its external leading.
    int hhea_height = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
    f->line_gap = std::max(0, hhea_height - (f->win_ascent + f->win_descent));
  }
  f->max_advance = ft->max_advance_width;
  if (f->avg_width <= 0) f->avg_width = std::max(1, f->max_advance / 2);
  f->underline_pos = ft->underline_position ? ft->underline_position : -f->upem / 10;
  f->underline_size = ft->underline_thickness ? ft->underline_thickness : f->upem / 20;
  if (f->strike_size <= 0) f->strike_size = f->underline_size;
  if (f->strike_pos <= 0) f->strike_pos = f->win_ascent / 3;
  f->fixed_pitch = FT_IS_FIXED_WIDTH(ft);
}

font_face *open_face(face_cache &c, const char *family, bool bold, bool italic) {
  std::string file, got_family;
  int index = 0;
  bool got_bold = false, got_italic = false;
  if (!find_file(family, bold, italic, &file, &index, &got_bold, &got_italic, &got_family))
    return nullptr;
  FT_Face ft = nullptr;
  if (FT_New_Face(c.library, file.c_str(), index, &ft) != 0) return nullptr;
  auto *f = new font_face;
  f->family = got_family.empty() ? family : got_family;
  f->ft = ft;
  read_tables(ft, f);
  f->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
  if (cairo_font_face_status(f->cairo) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(f->cairo);
    FT_Done_Face(ft);
    delete f;
    return nullptr;
  }
  unsigned synth = 0;
  if (bold && !got_bold) {
    synth |= CAIRO_FT_SYNTHESIZE_BOLD;
    f->synthetic_bold = true;
  }
  if (italic && !got_italic) {
    synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    f->synthetic_italic = true;
  }
  if (synth) cairo_ft_font_face_set_synthesize(f->cairo, synth);
  return f;
}

}  // namespace

const font_face *font_face_get(const char *family, bool bold, bool italic) {
  face_cache &c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  for (const auto &e : c.faces)
    if (e.first.bold == bold && e.first.italic == italic && e.first.family == family)
      return e.second;
  if (!c.library && !c.init_failed) {
    if (!FcInit() || FT_Init_FreeType(&c.library) != 0) {
      c.library = nullptr;
      c.init_failed = true;
    }
  }
  if (!c.library) return nullptr;
  font_face *f = open_face(c, family, bold, italic);
  if (f) c.faces.push_back({{family, bold, italic}, f});
  return f;
}
