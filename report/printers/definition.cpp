// Printer definitions: counting, the change log's texts and records, removing a definition.
#include "definition.h"

#include <ctime>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "printer_list.h"

namespace {

constexpr size_t log_text_max = 199;

struct labelled {
  const char *label;
  int16_t field;
};
constexpr labelled log_fields[19] = {
    {"Printer description: ", ptr_def::description},
    {"Windows printer name: ", ptr_def::windows_name},
    {"Station ID: ", ptr_def::station},
    {"Paper width: ", ptr_def::paper_width},
    {"Paper length: ", ptr_def::paper_length},
    {"Top margin: ", ptr_def::margin_top},
    {"Bottom margin: ", ptr_def::margin_bottom},
    {"Left margin: ", ptr_def::margin_left},
    {"Right margin: ", ptr_def::margin_right},
    {"Copies: ", ptr_def::copies},
    {"Attributes: ", ptr_def::attributes},
    {"Lines per inch: ", ptr_def::lines_per_inch},
    {"Pitch: ", ptr_def::pitch},
    {"Paper bin: ", ptr_def::paper_bin},
    {"Font: ", ptr_def::font},
    {"Font size: ", ptr_def::font_size},
    {"Font quality: ", ptr_def::font_quality},
    {"Font width: ", ptr_def::font_width},
    {"Font weight: ", ptr_def::font_weight},
};

// Every field a definition has an element in.
constexpr int16_t definition_fields[] = {10, 11, 22, 23, 12, 27, 13, 28, 16, 17, 18,
                                         14, 15, 19, 20, 21, 29, 30, 31, 25, 26, 24};

void put_word(memory_module *r, int16_t item, uint16_t v) {
  const unsigned char b[2] = {uint8_t(v & 0xff), uint8_t(v >> 8)};
  fld_put(r, item, 2, reinterpret_cast<const char *>(b));
}

}  // namespace

int16_t ptr_def_count(memory_module *defs) {
  int16_t n = 0;
  while (defs && n < 32766 && !ptr_field_text(defs, ptr_def::windows_name, int16_t(n + 1)).empty())
    ++n;
  return n;
}

std::vector<std::string> ptr_def_log_texts(memory_module *defs, int16_t k) {
  std::vector<std::string> out;
  for (const labelled &l : log_fields) {
    std::string t = std::string(l.label) + ptr_field_text(defs, l.field, k);
    if (t.size() > log_text_max) t.resize(log_text_max);
    out.push_back(t);
  }
  return out;
}

int ptr_def_log(int16_t db, int16_t kind, const std::vector<std::string> &before,
                const std::vector<std::string> &after) {
  const uint16_t file = dadfil(db, "ee");
  if (!file) return 0;
  memory_module *r = rcalc(db, file);
  if (!r) return 0;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  put_word(r, -2, uint16_t(t.tm_hour * 100 + t.tm_min));  // HHMM
  put_word(r, -4, acc_today(nullptr));
  put_word(r, -6, uint16_t(kind));
  fld_put(r, 1, 1, globals_block()->user_name);
  fld_put(r, 4, 1, "PRINTER");
  for (size_t i = 0; i < before.size(); ++i) fld_put(r, 2, int16_t(i + 1), before[i].c_str());
  for (size_t i = 0; i < after.size(); ++i) fld_put(r, 3, int16_t(i + 1), after[i].c_str());
  return rcwrtd(db, r) != 0 ? 1 : 0;
}

void ptr_def_erase(memory_module *defs, int16_t k) {
  for (int16_t f : definition_fields)
    if (fld_text_count(defs, f) >= k) fld_del_text(defs, f, k);
}

void ptr_def_erase_user_default(memory_module *defs, int16_t k) {
  for (int16_t f :
       {ptr_def::user_default_user, ptr_def::user_default_id, ptr_def::user_default_station})
    if (fld_text_count(defs, f) >= k) fld_del_text(defs, f, k);
}

int32_t ptr_def_new_id() {
  return int32_t(str_checksum(globals_block()->user_name) + uint32_t(std::time(nullptr)));
}
