// The text source of the dictionary "rep vars" (data/dict) filed into a library database: the
// table defined with its two indexes, one record per line.
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "rptforms.h"

namespace {

std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t next = s.find(sep, at);
    out.push_back(trim(s.substr(at, next == std::string::npos ? std::string::npos : next - at)));
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return out;
}

int16_t type_code(const std::string &name) {
  static const struct {
    const char *name;
    int16_t code;
  } types[] = {{"BYTE", 1},  {"WORD", 2},      {"LWORD", 3},    {"DOUBLEINT", 4},
               {"FLOAT", 5}, {"DOUBLE", 6},    {"BUFFER", 7},   {"STRING", 8},
               {"DATE", 10}, {"RELATION", 11}, {"SUBDATE", 12}, {"INDEX", rg_vars_index_type}};
  for (const auto &t : types)
    if (str_compare_nocase(name.c_str(), t.name) == 0) return t.code;
  return 0;
}

bool bad_text(const std::string &t) {
  for (unsigned char c : t)
    if (c == 0xFF || c == 0xFE || c < 0x20) return true;
  return false;
}

// The table "rep vars" of db with its two indexes: its file number, 0 when it cannot be made.
uint16_t define_table(int16_t db) {
  uint16_t file = 0;
  if (up_define_table(db, rg_vars_table, rg_vars_index1, &file) != up_ok || !file) return 0;
  memory_module *def = dadfilEX(db, rg_vars_table, &file);
  if (!def) return 0;
  std::string second = fld_text(def, idx_def_field, 2);
  second = second.substr(0, second.find('\xFF'));
  if (second == rg_vars_index2) {
    sb_free_module(def);
    return file;
  }
  if (!idx_describe(def, 2, rg_vars_index2) ||
      idx_setup(db, file, def, 2, rg_vars_table) != idx_ok) {
    sb_free_module(def);
    return 0;
  }
  return rcwrtd(db, def) ? file : 0;
}

}  // namespace

int32_t rg_file_vars_text(int16_t db, const std::string &text, std::string *fault) {
  const uint16_t file = define_table(db);
  if (!file) {
    if (fault) *fault = "the table \"rep vars\" could not be defined";
    return -1;
  }
  int32_t filed = 0, line_no = 0;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line =
        trim(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() + 1 : end + 1;
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const std::string &why) {
      if (fault) *fault = "line " + std::to_string(line_no) + ": " + why;
      return -1;
    };
    const std::vector<std::string> c = split(line, '|');
    if (c.size() < 4) return fail("file, field, type and number are needed");
    if (bad_text(line)) return fail("a control character or 0xFF");
    if (c[0].empty() || c[0].size() > static_cast<size_t>(rg_vars_file_chars))
      return fail("a file name of 1 to 20 characters is needed");
    if (c[1].empty() || c[1].size() > static_cast<size_t>(rg_vars_field_chars))
      return fail("a field name of 1 to 30 characters is needed");
    const int16_t type = type_code(c[2]);
    if (!type) return fail("unknown type " + c[2]);
    const std::vector<std::string> number = split(c[3], '/');
    if (number[0].empty()) return fail("a field number is needed");
    auto col = [&](size_t i) { return i < c.size() ? c[i] : std::string(); };
    memory_module *r = rcalc(db, file);
    if (!r) return fail("no memory");
    std::string upper_file = c[0], upper_field = c[1];
    str_upper(upper_file.data());
    str_upper(upper_field.data());
    fld_put(r, 1, 1, upper_file.c_str());
    fld_put(r, 2, 1, upper_field.c_str());
    // The relation chains: a file name alone is the one link of this field to that file.
    const std::vector<std::string> relations = split(col(12), ';');
    for (size_t i = 0; i < relations.size(); ++i) {
      if (relations[i].empty()) continue;
      std::string chain = relations[i];
      str_upper(chain.data());
      // "~" marks an alternative chain, kept with the "|" the designer knows it by.
      if (chain[0] == '~') chain[0] = '|';
      if (chain.find("->") == std::string::npos)
        chain = upper_field + " OF " + upper_file + "->ALL OF " + chain;
      fld_put(r, 3, static_cast<int16_t>(i + 1), chain.c_str());
    }
    fld_put(r, 4, 1, number[0].c_str());
    if (number.size() > 1) fld_put(r, 4, 2, number[1].c_str());
    const struct {
      size_t column;
      int16_t field;
    } texts[] = {{8, 5}, {5, 6}, {6, 7}, {4, 8}, {7, 9}, {9, 11}, {10, 12}, {11, 13}};
    for (const auto &t : texts)
      if (!col(t.column).empty()) fld_put(r, t.field, 1, col(t.column).c_str());
    const std::vector<std::string> decls = split(col(13), ';');
    for (size_t i = 0; i < decls.size(); ++i)
      if (!decls[i].empty()) fld_put(r, 10, static_cast<int16_t>(i + 1), decls[i].c_str());
    uint8_t b[2];
    put_u16le(b, static_cast<uint16_t>(type));
    fld_put(r, rg_vars_type_item, 2, reinterpret_cast<const char *>(b));
    // An index is no field: the lookup lists do not show it.
    put_u16le(b, type == rg_vars_index_type ? rg_vars_hidden : 0);
    fld_put(r, rg_vars_flag_item, 2, reinterpret_cast<const char *>(b));
    if (!rcwrtd(db, r)) return fail("not written");
    ++filed;
  }
  return filed;
}
