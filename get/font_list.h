// The font picker's collection: the fonts fontconfig lists whose face names fit a pattern, each
// with its style and kind, gathered per call and sorted for the pick list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/get.h"

typedef struct _FcConfig FcConfig;

constexpr size_t get_font_face_max = 31;   // characters of a face name kept
constexpr size_t get_font_style_max = 16;  // characters of a style name kept
constexpr size_t get_font_pattern_max = 31;

// One font collected.
struct font_entry {
  std::string face;   // as enumerated, letter case kept
  std::string style;  // "Regular" for a device font
  char kind;          // 'T' TrueType, 'R' raster, 'D' device, 'V' vector
};

// One enumeration's state: what collect_font is handed instead of a process-wide field.
struct font_collection {
  std::string pattern;  // upper case, ending in '*'
  std::vector<font_entry> entries;
};

// The pattern of a typed text: upper case, at most get_font_pattern_max characters, '*' added.
std::string get_font_pattern(const std::string &typed);
// Enumerates the fonts of config (null: the process's fontconfig setup) into c with
// collect_font, then sorts the entries by face name, descending. false when fontconfig gave no
// list.
bool get_collect_fonts(FcConfig *config, font_collection *c);
// The style column of the pick list for an entry, from the printer's context or the screen's.
std::string get_font_style_cell(const font_entry &e, bool printer);
