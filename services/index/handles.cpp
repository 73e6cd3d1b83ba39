// Index handles of tables: the description texts of a table definition's field 11 turned into
// index handles, and the handles of the data dictionary's own two indexes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "record/index_search.h"

namespace {

// Turns the text descriptions of a table's indexes into handles that the index search can use, and
// writes such descriptions into a definition. To open an index, the table's definition is found
// through the dictionary's number index, the description is parsed into segments, and these are
// packed into a new handle with the root address. File 1 has a shorter path: its two handles are
// copied from the global block. The dictionary handles there must therefore be open before any
// index can be.
constexpr uint16_t kind_table_definition = 2;  // record kind of a table definition
constexpr int16_t kind_item = -2;              // raw items of a definition's dictionary keys
constexpr int16_t variant_item = -8;

bool is_slot(const memory_module *m) {
  const intptr_t v = reinterpret_cast<intptr_t>(m);
  // A module pointer may carry a small number from -9 to 1 instead of an address, and such a value
  // must not be followed.
  return v >= -9 && v <= 1;
}

bool sound(const memory_module *m) {
  // The order matters: sb_module_check is reached only with a real address.
  return m && !is_slot(m) && sb_module_check(m) == mmd_ok;
}

// One number of a segment: decimal, or hexadecimal for the flags; false when the text is not
// one whole number in range.
bool parse_number(const std::string &t, int base, long lo, long hi, long *out) {
  // Without this an empty text would pass as 0, since strtol stops at once on its ending zero.
  if (t.empty()) return false;
  char *end = nullptr;
  const long v = std::strtol(t.c_str(), &end, base);
  if (!end || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The text of element k of field 11, up to its separator.
std::string element_text(memory_module *def, int16_t k) {
  const unsigned char *t = reinterpret_cast<const unsigned char *>(fld_text(def, idx_def_field, k));
  std::string s;
  for (; *t && *t != text_sep_element; ++t) s += static_cast<char>(*t);
  return s;
}

std::string table_name_of(memory_module *def) {
  const unsigned char *t = reinterpret_cast<const unsigned char *>(fld_text(def, 1, 1));
  std::string s;
  // The name is used only in a message, so it is cut at 99 characters.
  for (; *t && *t != text_sep_element && s.size() < 99; ++t) s += static_cast<char>(*t);
  return s;
}

uint16_t file_of(memory_module *def) {
  uint8_t b[2] = {};
  fld_raw_copy(def, idx_def_file_item, b, 2);
  return get_u16le(b);
}

// A copy of a dictionary handle, with a search path of its own.
memory_module *copy_handle(void *from) {
  memory_module *src = static_cast<memory_module *>(from);
  // Null when the dictionary's own handle is not open.
  const uint8_t *d = ix_handle_open(src) ? src->data : nullptr;
  if (!d) return nullptr;
  memory_module *h = ix_handle_new();
  if (!h) return nullptr;
  std::memcpy(h->data, d, ix_desc_size);
  // The copy starts with an empty path, so its searches do not begin from where the original
  // stands; the held mark is dropped for it as well.
  for (uint32_t i = 0; i < ix_path_levels; ++i) ix_path_put(h->data, i, {0, 0, 0});
  h->data[ix_desc_flags] &= static_cast<uint8_t>(~ix_flag_held);
  return h;
}

// The table definition of file in db, through the dictionary's number index (variant 0, then
// variant 1); null when there is none.
memory_module *definition_of(int16_t db, int16_t file) {
  memory_module *number = static_cast<memory_module *>(globals_block()->dd_number_index[db]);
  if (!ix_handle_open(number)) return nullptr;
  for (uint16_t variant = 0; variant <= 1; ++variant) {
    // The key is kind, variant and file, two bytes each with the low byte first: file 5 in variant
    // 0 is 02 00 00 00 05 00. idx_set_table_keys puts the same three values into a definition.
    uint8_t key[300] = {};
    put_u16le(key, kind_table_definition);
    put_u16le(key + 2, variant);
    put_u16le(key + 4, static_cast<uint16_t>(file));
    ix_outcome o{};
    const int64_t ml = ixexac_ex(db, number, key, &o);
    // Zero means no such key. The next variant is tried then, and also when the record found
    // cannot be read.
    if (!ml) continue;
    if (memory_module *def = rcredf(db, low_word(ml), high_word(ml), 1)) return def;
  }
  return nullptr;
}

}  // namespace

extern "C" {

// Segments are separated by blanks: 12/1A/30/AB is field 12, flags 0x1A, width 30 and codes AB.
// After a result of 0, out may hold the segments read so far and must not be used.
int32_t idx_parse_layout(const char *text, idx_layout *out) {
  *out = idx_layout{};
  if (!text) return 0;
  const std::string s = text;
  size_t pos = 0;
  uint32_t total = 0;
  while (pos < s.size()) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos >= s.size()) break;
    const size_t end = s.find(' ', pos);
    const std::string word =
        s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? s.size() : end;
    // Checked before the word is parsed, so a description with too many segments never writes past
    // the array.
    if (out->count >= ix_segment_count) return 0;
    // field/flags/width[/codes]
    std::string part[4];
    int parts = 0;
    size_t at = 0;
    while (parts < 4) {
      // The fourth part is not searched for a slash, so codes may contain one: 1/0/8/A/B has the
      // codes A/B.
      const size_t slash = parts < 3 ? word.find('/', at) : std::string::npos;
      part[parts++] = word.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    if (parts < 3) return 0;
    long field = 0, flags = 0, width = 0;
    if (!parse_number(part[0], 10, -32768, 32767, &field) ||
        !parse_number(part[1], 16, 0, 0xFFFF, &flags) ||
        !parse_number(part[2], 10, 0, 0xFFFF, &width))
      return 0;
    ix_segment seg{};
    seg.field = static_cast<int16_t>(field);
    seg.flags = static_cast<uint16_t>(flags);
    seg.width = static_cast<uint16_t>(width);
    if (parts == 4) {
      // One byte must remain for the ending zero, which the cleared segment already holds.
      if (part[3].size() >= ix_seg_codes_size) return 0;
      std::memcpy(seg.codes, part[3].c_str(), part[3].size());
    }
    // A segment that would end the list is no segment of it.
    if (ix_segment_ends_list(&seg)) return 0;
    total += ix_segment_span(&seg);
    out->segments[out->count++] = seg;
  }
  // Rounded up to an even length: 23 becomes 24.
  out->key_length = (total + 1) & ~1u;
  return out->count > 0 && out->key_length > 0 && out->key_length <= ix_key_max ? 1 : 0;
}

memory_module *idx_file_index(int16_t db, memory_module *definition, int16_t k) {
  if (!sound(definition) || k < 1 || k > idx_max_indexes) return nullptr;
  const std::string text = element_text(definition, k);
  // An empty element means the table has no index k and is passed over silently, while a
  // description that does not parse shows a message.
  if (text.empty()) return nullptr;
  idx_layout layout;
  if (!idx_parse_layout(text.c_str(), &layout)) {
    msg_show(msg_engine_fault, ("Index " + std::to_string(k) + " of table " +
                                table_name_of(definition) + " has an invalid description")
                                   .c_str());
    return nullptr;
  }
  memory_module *h = ix_handle_new();
  if (!h) return nullptr;
  uint8_t *d = h->data;
  put_u16le(d + ix_desc_file, file_of(definition));
  put_u16le(d + ix_desc_index, static_cast<uint16_t>(k));
  // The root address is element k of the number list in the same field, side by side with the
  // description.
  ix_desc_set_root_dma(d, fld_dint(definition, idx_def_field, k));
  d[ix_desc_key_len] = static_cast<uint8_t>(layout.key_length);
  for (uint32_t i = 0; i < layout.count; ++i) ix_segment_put(d, i, layout.segments[i]);
  if (db == ix_temp_database) d[ix_desc_flags] |= ix_flag_temp_lib;
  if (idx_state *s = idx_state_get()) ++s->handles_opened;
  return h;
}

memory_module *idx_open(int16_t db, int16_t file, int16_t index) {
  // The database number is used as a subscript into the global block, so it is checked before
  // anything else.
  if (db < 1 || db >= gb_databases || file < 1) return nullptr;
  global_block *g = globals_block();
  if (file == 1) {
    if (index == 1) return copy_handle(g->dd_name_index[db]);
    if (index == 2) return copy_handle(g->dd_number_index[db]);
    return nullptr;
  }
  memory_module *def = definition_of(db, file);
  if (!def) return nullptr;
  memory_module *h = idx_file_index(db, def, index);
  // The handle has its own copy of all it took from the definition, which can go at once. The
  // handle returned belongs to the caller.
  sb_free_module(def);
  return h;
}

int32_t idx_describe(memory_module *definition, int16_t k, const char *layout) {
  idx_layout parsed;
  // The layout is parsed before anything is written, so a bad description leaves the definition
  // unchanged.
  if (!sound(definition) || k < 1 || k > idx_max_indexes || !idx_parse_layout(layout, &parsed))
    return 0;
  // The root list keeps its place: an index described later still finds its element.
  if (fld_dint_count(definition, idx_def_field) < k &&
      fld_put_dint(definition, idx_def_field, k, 0, 0) != fld_ok)
    return 0;
  return fld_put(definition, idx_def_field, k, layout) == fld_ok ? 1 : 0;
}

// Stops at the first item that cannot be written; those before it stay changed, so after a 0 the
// keys may be half set.
int32_t idx_set_table_keys(memory_module *definition, uint16_t file, uint16_t variant) {
  if (!sound(definition)) return 0;
  uint8_t b[2];
  put_u16le(b, kind_table_definition);
  if (fld_put(definition, kind_item, 2, reinterpret_cast<const char *>(b)) != fld_ok) return 0;
  put_u16le(b, variant);
  if (fld_put(definition, variant_item, 2, reinterpret_cast<const char *>(b)) != fld_ok) return 0;
  put_u16le(b, file);
  return fld_put(definition, idx_def_file_item, 2, reinterpret_cast<const char *>(b)) == fld_ok ? 1
                                                                                                : 0;
}

}  // extern "C"
