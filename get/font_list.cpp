// The font picker's collection from fontconfig's font list: scalable TrueType and OpenType
// faces, bitmap (raster) faces and other scalable (vector) faces, filtered by the typed pattern.
#include "get/font_list.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

#include "common/rt/string.h"

namespace {

// The kind bits of the enumeration, as the callback gets them.
uint32_t type_bits(FcPattern *p) {
  // Starts as false so that a pattern without the scalable property counts as a raster face.
  FcBool scalable = FcFalse;
  FcPatternGetBool(p, FC_SCALABLE, 0, &scalable);
  if (!scalable) return get_font_raster;
  FcChar8 *format = nullptr;
  if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
      (std::strcmp(reinterpret_cast<const char *>(format), "TrueType") == 0 ||
       std::strcmp(reinterpret_cast<const char *>(format), "CFF") == 0))
    return get_font_truetype;
  return 0;  // a vector face
}

// The first value of a property, or "" when the pattern has none. The text is copied because
// fontconfig owns it and it goes away with the font set.
std::string text_of(FcPattern *p, const char *object) {
  FcChar8 *s = nullptr;
  if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || !s) return "";
  return reinterpret_cast<const char *>(s);
}

}  // namespace

// "ari" gives "ARI*" and an empty text gives "*", which lets all names through; a '*' already at
// the end is not doubled.
std::string get_font_pattern(const std::string &typed) {
  std::string p = typed.substr(0, get_font_pattern_max);
  for (char &c : p) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  if (p.empty() || p.back() != '*') {
    // At the full 31 characters the last one gives way, so the pattern with its '*' stays within
    // the maximum.
    if (p.size() == get_font_pattern_max) p.pop_back();
    p += '*';
  }
  return p;
}

bool get_collect_fonts(FcConfig *config, font_collection *c) {
  FcPattern *all = FcPatternCreate();
  FcObjectSet *os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_SCALABLE, FC_FONTFORMAT, nullptr);
  FcFontSet *set = all && os ? FcFontList(config, all, os) : nullptr;
  if (os) FcObjectSetDestroy(os);
  // The font set holds its own patterns, so the query can be destroyed before the set is read.
  if (all) FcPatternDestroy(all);
  if (!set) return false;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern *p = set->fonts[i];
    const std::string face = text_of(p, FC_FAMILY), style = text_of(p, FC_STYLE);
    if (face.empty()) continue;
    const get_font_desc d{face.c_str(), style.c_str()};
    // A 0 from collect_font ends the loop early; what was gathered until then is still sorted and
    // counts as a list.
    if (!collect_font(&d, nullptr, type_bits(p), reinterpret_cast<intptr_t>(c))) break;
  }
  FcFontSetDestroy(set);
  // Descending by the face name's first 32 characters, case-sensitive; equal names keep the
  // order they came in.
  std::stable_sort(c->entries.begin(), c->entries.end(),
                   [](const font_entry &a, const font_entry &b) {
                     return a.face.substr(0, 32) > b.face.substr(0, 32);
                   });
  return true;
}

// The cut at 39 counts the markup too: 18 characters in front of a TrueType style and at most 16
// of the style make 34, so a collected entry fits whole.
std::string get_font_style_cell(const font_entry &e, bool printer) {
  std::string cell;
  switch (e.kind) {
    case 'T':
      cell = "{{b=truetype(1)}} " + e.style;
      break;
    case 'D':
      cell = "{{b=device(1)}} Regular";
      break;
    case 'R':
      cell = printer ? "{{b=device(1)}} Regular" : "Raster ";
      break;
    default:
      cell = "Vector ";
      break;
  }
  return cell.substr(0, 39);
}

extern "C" int32_t collect_font(const get_font_desc *font, const void *, uint32_t type,
                                intptr_t collection) {
  auto *c = reinterpret_cast<font_collection *>(collection);
  if (!c || !font || !font->face) return 0;
  std::string name(font->face);
  // Up to 39 characters of the name take part in the comparison, although only the first 31 are
  // kept in the entry.
  name.resize(std::min<size_t>(name.size(), 39));
  for (char &ch : name) ch = static_cast<char>(str_upper_char(static_cast<unsigned char>(ch)));
  // A font that does not fit still gives 1, because 0 would end the whole enumeration.
  if (str_collate(c->pattern.c_str(), name.c_str()) != 0) return 1;
  font_entry e;
  e.face = std::string(font->face).substr(0, get_font_face_max);
  e.style = std::string(font->style ? font->style : "").substr(0, get_font_style_max);
  if (type & get_font_truetype) {
    e.kind = 'T';
  } else if (type & get_font_raster) {
    e.kind = 'R';
  } else if (type & get_font_device) {
    e.kind = 'D';
    e.style = "Regular";
  } else {
    e.kind = 'V';
  }
  try {
    // When push_back runs out of memory it leaves the vector as it was, so the earlier entries
    // stay usable.
    c->entries.push_back(std::move(e));
  } catch (const std::bad_alloc &) {
    return 0;  // out of memory: the fonts collected so far are listed
  }
  return 1;
}
