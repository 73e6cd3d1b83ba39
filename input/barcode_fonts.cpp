// The barcode font table of a work space: each symbology's font and point size, read from the
// current database's settings.
#include <algorithm>
#include <cstring>

#include "common/record.h"
#include "input/barcode.h"
#include "input/entry.h"
#include "input_block.h"
#include "pws.h"
#include "rt/database.h"
#include "rt/memory_module.h"
#include "rt/userprefs.h"

namespace {

// Settings in the order they are read, with their entry in the table.
struct font_setting {
  const char *key;
  int entry;
};
constexpr font_setting settings[] = {{"UPC-A", 0},      {"UPC-E", 1},  {"EAN-8", 2},
                                     {"EAN-13", 3},     {"CODE39", 4}, {"CODE128", 7},
                                     {"CODEPDF417", 8}, {"2OF5", 5},   {"POSTNET", 6}};

constexpr int16_t system_defaults_slot = 10;

// "font[,size]": the font name up to the comma (at most 29 characters), the size after it (at
// most 3), "24" without one.
void put_entry(barcode_font &e, const char *value) {
  const char *comma = strchr(value, ',');
  size_t name_len = comma ? static_cast<size_t>(comma - value) : strlen(value);
  name_len = std::min(name_len, sizeof e.font - 1);
  while (name_len > 0 && value[name_len - 1] == ' ') --name_len;  // "Barcode 39 , 30"
  memset(e.font, 0, sizeof e.font);
  memcpy(e.font, value, name_len);
  const char *size = comma ? comma + 1 : "";
  while (*size == ' ') ++size;
  memset(e.size, 0, sizeof e.size);
  strncpy(e.size, *size ? size : "24", sizeof e.size - 1);
}

}  // namespace

extern "C" {

void set_barcode_fonts() {
  PWS *w = pws_preamble();
  input_data *d = input_block_of(w);
  if (!d) return;
  memory_module *defaults = rcone(static_cast<int16_t>(db_current()), system_defaults_slot);
  for (const font_setting &s : settings) {
    char value[80] = "";
    up_setting(defaults, -1, s.key, value, sizeof value - 1);
    if (value[0]) put_entry(d->barcodes[s.entry], value);
  }
  if (defaults) sb_free_module(defaults);
}

}  // extern "C"
