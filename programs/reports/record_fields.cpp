// Reading the records the forms print: texts, numbers, linked records, journal lines, keys.
#include "record_fields.h"

#include <algorithm>
#include <cctype>

#include "common/bytes.h"
#include "common/record.h"
#include "common/texts.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

// Turns record buffers into plain values: the number parsers take the strings rpg_text_of cuts
// out, and rpg_entry_amount uses one as an index into what rpg_entry_lines loaded. Absent data
// comes back empty, null or 0, not as an error.
void rpg_module_free::operator()(memory_module *m) const {
  if (m) sb_free_module(m);
}

std::string rpg_text_of(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t && t[n] && static_cast<unsigned char>(t[n]) != text_sep_element) ++n;
  return t ? std::string(t, n) : std::string();
}

rpg_module_ptr rpg_read_at(int16_t db, int64_t dma) {
  if (dma <= 0) return nullptr;
  return rpg_module_ptr(rcred(db, low_word(dma), high_word(dma)));
}

int64_t rpg_number_of(const std::string &t) {
  if (t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) return 0;
  return sb_text_to_int64(t.c_str());
}

int64_t rpg_quantity_of(const std::string &t) {
  if (t.empty() || static_cast<unsigned char>(t[0]) >= 0x80) return 0;
  char s[64];
  str_copy(t.c_str(), s, sizeof s - 1);
  str_trim(s);
  // Scaling to four decimals comes first, so "2.5" ends as 25000.
  if (!s[0] || !str_to_scaled(s, 4, sizeof s - 1)) return 0;
  return sb_text_to_int64(s);
}

std::vector<trn_line> rpg_entry_lines(int16_t db, int64_t entry, trn_entry *head) {
  std::vector<trn_line> lines;
  // The first read passes no buffer and only learns line_count, which sizes the second. With entry
  // 0 head stays untouched, so callers zero it beforehand.
  if (entry && trn_read(db, entry, head, nullptr, 0) == 0 && head->line_count > 0) {
    lines.resize(size_t(head->line_count));
    if (trn_read(db, entry, head, lines.data(), head->line_count) != 0) lines.clear();
  }
  return lines;
}

int64_t rpg_entry_amount(const std::vector<trn_line> &lines, memory_module *r, int16_t field,
                         int16_t element) {
  const int64_t e = rpg_number_of(rpg_text_of(r, field, element));
  // Numbers count from 1: "3" picks lines[2], and an empty field gives 0, which fails the range
  // test.
  return e >= 1 && e <= int64_t(lines.size()) ? lines[size_t(e - 1)].amount : 0;
}

size_t rpg_index_key(const char *number, size_t width, uint8_t *key, size_t key_room) {
  width = std::min(width, key_room - 1);
  size_t n = 0;
  // Dropped blanks don't use up width: "ab 12" at width 3 gives "AB1". No terminator is written;
  // callers pass a zeroed key.
  for (const char *c = number; *c && n < width; ++c)
    if (*c != ' ') key[n++] = uint8_t(std::toupper(static_cast<unsigned char>(*c)));
  return n;
}
