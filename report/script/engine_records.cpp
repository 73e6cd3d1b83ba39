// The report programs' records on the record engine.
#include "report/script/engine_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/memory_module.h"
#include "common/rt/string.h"
#include "common/rt/userprefs.h"
#include "record/index_key.h"
#include "report/script/dictionary.h"
#include "report/script/runner.h"

namespace script {

namespace {

// Serves report programs with records from the engine: it chooses the database, walks indexes,
// reads field values, asks for rights and sorts entries. An index walk loads each record to
// collect its key values, while a field read finds type and number in the current dictionary
// first; both convert through value_of, which passes raw items to raw_value. Each loaded record or
// index handle is released by the method that obtained it. The list of opened databases is a stack
// whose last one is current unless used_ names another. Sorting goes through a temporary index,
// with the base class's sort as the fallback.
constexpr size_t key_room = 600;  // one element with its address, and room

// Only blanks are cut, not tabs. File names and database paths both pass through here before they
// are compared, so the comparison ignores case and outer blanks.
std::string upper_trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  std::string u(s);
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// An element's text, up to the separator that ends it.
std::string element_text(memory_module *m, int16_t field, int16_t element) {
  // A missing text becomes an empty string, which the numeric conversions in value_of turn into 0.
  const char *t = fld_text(m, field, element);
  if (!t) return {};
  size_t n = 0;
  while (t[n] && t[n] != '\xFF') ++n;
  return std::string(t, n);
}

// A raw item of the record (a number of 0 or below): its bytes, little-endian, by the field's
// type: a date is its day number. Texts of a raw item are its bytes up to the first NUL.
run_value raw_value(int16_t type, int16_t length, memory_module *m, int16_t number) {
  run_value v;
  // Fixed types have their own width; the rest use the declared length, or 8 bytes when none is
  // given. The copy is capped at the 256 bytes of the buffer below.
  const int16_t width = type == dict_byte                                                        ? 1
                        : type == dict_word || type == dict_date || type == dict_subfield_date   ? 2
                        : type == dict_lword                                                     ? 4
                        : type == dict_float                                                     ? 4
                        : type == dict_relation || type == dict_doubleint || type == dict_double ? 8
                        : length > 0 ? length
                                     : 8;
  uint8_t b[256] = {};
  fld_raw_copy(m, number, b, std::min<int16_t>(width, 256));
  switch (type) {
    case dict_byte:
      v.kind = kind_byte;
      v.width = 1;
      v.whole = b[0];
      return v;
    case dict_word:
      v.kind = kind_word;
      v.width = 2;
      v.whole = get_i16le(b);
      return v;
    case dict_date:
    case dict_subfield_date:
      v.kind = kind_date;
      v.whole = get_u16le(b);
      return v;
    case dict_lword:
      v.kind = kind_lword;
      v.width = 4;
      v.whole = get_i32le(b);
      return v;
    case dict_relation:
    case dict_doubleint:
      v.kind = kind_doubleint;
      v.width = 8;
      v.whole = get_i64le(b);
      return v;
    case dict_float: {
      float f = 0;
      // Copied bytewise because the buffer has no float alignment; the bytes are taken in the
      // machine's own order.
      std::memcpy(&f, b, sizeof f);
      v.kind = kind_float;
      v.width = 4;
      v.real = f;
      return v;
    }
    case dict_double:
      v.kind = kind_double;
      v.width = 8;
      std::memcpy(&v.real, b, sizeof v.real);
      return v;
    default: {
      const auto n = static_cast<size_t>(std::min<int16_t>(width, 256));
      v.kind = kind_string;
      // The bytes need not hold a NUL, so the search for one stops at the item's width: a 10-byte
      // item filled completely gives all 10 characters.
      v.text.assign(reinterpret_cast<const char *>(b),
                    strnlen(reinterpret_cast<const char *>(b), n));
      v.width = static_cast<int16_t>(n);
      return v;
    }
  }
}

run_value value_of(int16_t type, int16_t length, memory_module *m, int16_t number,
                   int16_t element) {
  // Numbers of 0 or below have no elements, so the element argument is dropped here.
  if (number <= 0) return raw_value(type, length, m, number);
  run_value v;
  switch (type) {
    case dict_relation:
    case dict_doubleint:
      v.kind = kind_doubleint;
      v.width = 8;
      // A relation is fetched as a 64-bit number directly, whereas a DOUBLEINT is parsed from its
      // decimal text.
      v.whole = type == dict_relation
                    ? fld_dint(m, number, element)
                    : std::strtoll(element_text(m, number, element).c_str(), nullptr, 10);
      return v;
    case dict_string:
    case dict_buffer:
      v.kind = type == dict_string ? kind_string : kind_buffer;
      v.text = element_text(m, number, element);
      // A length of 0 means no limit, so the text then stays whole.
      if (length > 0 && v.text.size() > static_cast<size_t>(length))
        v.text.resize(static_cast<size_t>(length));
      // The width is the declared length even when the text is shorter: "ABC" in a field of length
      // 30 has width 30. Without a declared length it is the text's own size, 3.
      v.width = static_cast<int16_t>(std::max<size_t>(v.text.size(), length));
      return v;
    case dict_float:
    case dict_double:
      v.kind = type == dict_float ? kind_float : kind_double;
      v.width = type == dict_float ? 4 : 8;
      v.real = std::strtod(element_text(m, number, element).c_str(), nullptr);
      return v;
    case dict_date:
    case dict_subfield_date:
      v.kind = kind_date;
      v.whole = str_to_date(element_text(m, number, element).c_str());
      return v;
    default:
      // Any type not handled above is read as a word.
      v.kind = type == dict_lword ? kind_lword : type == dict_byte ? kind_byte : kind_word;
      v.width = type == dict_lword ? 4 : type == dict_byte ? 1 : 2;
      v.whole = std::strtoll(element_text(m, number, element).c_str(), nullptr, 10);
      return v;
  }
}

// The key segment's value in the record: its field read by the segment's kind.
run_value segment_value(memory_module *m, int16_t field, uint16_t kind, uint16_t width) {
  switch (kind) {
    case ix_kind_int8:
      return value_of(dict_byte, 0, m, field, 1);
    case ix_kind_int16:
      return value_of(dict_word, 0, m, field, 1);
    case ix_kind_int32:
      return value_of(dict_lword, 0, m, field, 1);
    case ix_kind_int64:
      return value_of(dict_doubleint, 0, m, field, 1);
    case ix_kind_float:
      return value_of(dict_float, 0, m, field, 1);
    case ix_kind_double:
      return value_of(dict_double, 0, m, field, 1);
    case ix_kind_date:
      return value_of(dict_date, 0, m, field, 1);
    case ix_kind_link:
      return value_of(dict_relation, 0, m, field, 1);
    default:
      return value_of(dict_string, static_cast<int16_t>(width), m, field, 1);
  }
}

}  // namespace

// Returns the rights class needed to list a file, or 0 for a file that is not in the table. NAME
// belongs to two classes: 2 is returned and 4 goes to *other, and either one is enough for
// may_list. *other may be null and is otherwise set on every path.
uint32_t list_right_class(const std::string &file, uint32_t *other) {
  struct entry {
    const char *file;
    uint32_t cls;
  };
  static const entry table[] = {
      {"AP", 2},  {"AR", 4},           {"BUDGET", 1},      {"CD", 2}, {"CR", 4},
      {"EE", 64}, {"EMP", 16},         {"GJ", 1},          {"GL", 1}, {"INVENTORY", 8},
      {"PI", 2},  {"INVENTORYAUX", 8}, {"PJ", 16},         {"PO", 2}, {"SI", 4},
      {"SO", 4},  {"TAXTABLE", 16},    {"TIMETICKET", 16}, {"TJ", 1}};
  if (other) *other = 0;
  const std::string f = upper_trimmed(file);
  if (f == "NAME") {
    if (other) *other = 4;
    return 2;
  }
  for (const entry &e : table)
    if (f == e.file) return e.cls;
  return 0;
}

// A nonzero used_ wins, then the database opened last, and first_ when none is open.
int32_t engine_records::database() {
  if (used_) return used_;
  return opened_.empty() ? first_ : opened_.back().db;
}

bool engine_records::entries(const std::string &file, const std::string &index,
                             std::vector<index_entry> *out) {
  // Cleared before anything can fail, so a false return leaves no entries of an earlier call.
  out->clear();
  const int16_t d = db();
  const uint16_t number = dadfil(d, file.c_str());
  if (number == 0) return false;
  // Without an index name the file's index 1 is walked. A named index needs a current dictionary
  // and a number above 0.
  int32_t k = 1;
  if (!index.empty()) {
    const dictionary *dict = current_dictionary();
    k = dict ? dict->number(d, dict_name::index, index, file) : 0;
    if (k <= 0) return false;
  }
  memory_module *h = idx_open(d, static_cast<int16_t>(number), static_cast<int16_t>(k));
  if (!h) return false;
  struct segment {
    int16_t field;
    uint16_t kind, width;
  };
  std::vector<segment> segments;
  // Collects the segments whose values make up an entry's key. Without a description the list
  // stays empty and the entries carry addresses but no key values.
  if (const uint8_t *desc = ix_handle_desc(h)) {
    for (uint32_t s = 0; s < ix_segment_count; ++s) {
      const uint8_t *p = desc + ix_desc_segments + s * ix_segment_size;
      int16_t field;
      uint16_t flags, width;
      std::memcpy(&field, p + ix_seg_field, 2);
      std::memcpy(&flags, p + ix_seg_flags, 2);
      std::memcpy(&width, p + ix_seg_width, 2);
      // A slot with neither width nor field ends the list before ix_segment_count is reached.
      if (width == 0 && field == 0) break;
      const uint16_t kind = flags & ix_seg_kind_mask;
      // Element segments and segments without a positive field number are left out, so position n
      // in an entry's key counts the kept segments, not the slots of the description.
      if (field > 0 && kind != ix_kind_element) segments.push_back({field, kind, width});
    }
  }
  uint8_t key[key_room] = {};
  // The same key buffer goes into each step, so it must not be cleared inside the loop. Address 0
  // ends the walk.
  for (int64_t a = ixstep(d, h, key, 1); a != 0; a = ixstep(d, h, key, 1)) {
    index_entry e;
    e.address = a;
    e.db = d;
    // The engine takes an address as two 32-bit halves, low first: 0x100000002 is passed as 2 and
    // 1.
    memory_module *m =
        rcred(d, static_cast<uint32_t>(a), static_cast<uint32_t>(static_cast<uint64_t>(a) >> 32));
    // When the record can't be loaded, the entry is still added, with its address and an empty
    // key.
    if (m) {
      for (const segment &s : segments) e.key.push_back(segment_value(m, s.field, s.kind, s.width));
      sb_free_module(m);
    }
    out->push_back(std::move(e));
    // A ceiling on memory: the walk ends at 5,000,000 entries and still returns true.
    if (out->size() >= 5'000'000) break;
  }
  sb_free_module(h);
  return true;
}

std::string engine_records::file_of(int64_t address) {
  if (address == 0) return {};
  const char *n = dadname(db(), static_cast<uint32_t>(address),
                          static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32), 1);
  return n ? upper_trimmed(n) : std::string();
}

int32_t engine_records::file_number(const std::string &file) {
  return file.empty() ? 0 : dadfil(db(), file.c_str());
}

// Reads one element of a field; an element of 0 or below means the first. Once the record is
// loaded, *elements gets the count even if the wanted element is past it: element 4 of a field
// with 3 gives false and a count of 3. On the earlier failures neither output is touched.
bool engine_records::field(int64_t address, const std::string &file, const std::string &name,
                           int32_t element, run_value *out, int32_t *elements) {
  const dictionary *dict = current_dictionary();
  dict_field f;
  if (!dict || !dict->field(db(), file, name, &f) || address == 0) return false;
  memory_module *m = rcred(db(), static_cast<uint32_t>(address),
                           static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32));
  if (!m) return false;
  const int16_t n = static_cast<int16_t>(f.number);
  const int32_t count = f.type == dict_relation ? fld_dint_count(m, n) : fld_text_count(m, n);
  if (elements) *elements = count;
  const int16_t e = static_cast<int16_t>(element > 0 ? element : 1);
  const bool present = e <= count;
  // The value must be taken before the module is freed, since it is read from the module's memory.
  if (present) *out = value_of(f.type, f.length, m, n, e);
  sb_free_module(m);
  return present;
}

int32_t engine_records::open_database(const std::string &path) {
  if (path.empty() || opened_.size() >= 24) return 0;
  // A database open already (the company's own, say) is used as it is.
  const std::string want = upper_trimmed(path);
  if (memory_module *names = globals_block()->pathnames_mmd) {
    for (int16_t n = 1; n < gb_databases; ++n) {
      if (!get_hdl_number(n)) continue;
      if (upper_trimmed(element_text(names, 1, n)) == want) {
        // Marked as not ours, so close_database takes it off the list but leaves it open for
        // whoever opened it.
        opened_.push_back({n, false});
        // Clearing used_ makes the database just pushed the current one; otherwise database()
        // would keep answering the earlier choice.
        used_ = 0;
        return n;
      }
    }
  }
  const int16_t d = toropen(path.c_str());
  if (d <= 0) return 0;
  opened_.push_back({d, true});
  used_ = 0;
  return d;
}

void engine_records::close_database() {
  if (opened_.empty()) return;
  // Only a database that open_database opened itself is closed in the engine. Popping brings back
  // the one opened before it.
  if (opened_.back().ours) torclose(opened_.back().db);
  opened_.pop_back();
  used_ = 0;
}

void engine_records::close_all_databases() {
  while (!opened_.empty()) close_database();
}

bool engine_records::may_list(const std::string &file) {
  uint32_t other = 0;
  const uint32_t cls = list_right_class(file, &other);
  // A file without a rights class may be listed by everyone.
  if (cls == 0) return true;
  return up_has_right(cls, 0, 32) != 0 || (other && up_has_right(other, 0, 32) != 0);
}

bool engine_records::has_module(int64_t mask) {
  return up_has_access(static_cast<uint32_t>(mask)) != 0;
}

bool engine_records::has_right(int64_t mask, int32_t item, int32_t bit) {
  return up_has_right(static_cast<uint32_t>(mask), static_cast<uint32_t>(item),
                      static_cast<uint32_t>(bit)) != 0;
}

// Sorts by filing each entry's key in a temporary index and reading the index back in order. types
// and sizes describe the key values by position; the shorter of the two sets the number of
// segments. Entries are replaced only after a complete pass, so the fallback sort starts from the
// untouched list.
void engine_records::sort(const std::vector<int16_t> &types, const std::vector<int16_t> &sizes,
                          std::vector<index_entry> *entries) {
  // The layout: segment n over "field" n, of the kind the dictionary type asks for.
  struct segment {
    uint16_t kind, width;
  };
  std::vector<segment> segs;
  std::string layout;
  uint32_t k = 0;
  for (size_t n = 0; n < types.size() && n < sizes.size(); ++n) {
    // Types not named in the switch, bytes and words among them, are sorted as 16-bit numbers.
    segment s{ix_kind_int16, 2};
    switch (types[n]) {
      case dict_lword:
        s = {ix_kind_int32, 4};
        break;
      case dict_doubleint:
        s = {ix_kind_int64, 8};
        break;
      case dict_relation:
        s = {ix_kind_link, 8};
        break;
      case dict_float:
        s = {ix_kind_float, 4};
        break;
      case dict_double:
        s = {ix_kind_double, 8};
        break;
      case dict_date:
      case dict_subfield_date:
        s = {ix_kind_date, 2};
        break;
      case dict_string:
      case dict_buffer:
        s = {ix_kind_text, static_cast<uint16_t>(std::clamp<int16_t>(sizes[n], 1, 248))};
        break;
      default:
        break;
    }
    // Each segment is written as number/kind/width, the kind in hexadecimal, with a blank between
    // segments. A STRING of size 20 and a DATE give segments "1/.../20" and "2/.../2", and k
    // becomes 22.
    char seg[32];
    std::snprintf(seg, sizeof seg, "%s%zu/%x/%u", layout.empty() ? "" : " ", n + 1, s.kind,
                  s.width);
    layout += seg;
    segs.push_back(s);
    k += s.width;
  }
  // No segments, or a key of more than 240 bytes, goes to the base class's sort, as does a failure
  // to create the index.
  memory_module *h = segs.empty() || k > 240 ? nullptr : idx_temp_create(layout.c_str());
  if (!h) {
    record_access::sort(types, sizes, entries);
    return;
  }
  const uint8_t *desc = ix_handle_desc(h);
  const uint32_t key_len = desc ? desc[ix_desc_key_len] : 0;
  // Each element's key bytes, then the element's number (1 first) as its address: the
  // elements come back as numbers, in key order.
  bool filed = key_len >= k && key_len + 16 <= key_room;
  for (size_t i = 0; filed && i < entries->size(); ++i) {
    uint8_t e[key_room] = {};
    uint32_t at = 0;
    const index_entry &x = (*entries)[i];
    for (size_t n = 0; n < segs.size(); ++n) {
      // An entry with fewer key values than segments, such as one whose record could not be
      // loaded, gets a default value for the rest.
      const run_value v = n < x.key.size() ? x.key[n] : run_value{};
      uint8_t *p = e + at;
      const bool text = v.kind == kind_string || v.kind == kind_buffer;
      // Each value is prepared as a whole number and as a real, because its kind may differ from
      // the segment's: the text "12" under an int32 segment is filed as 12.
      const int64_t w = text ? std::strtoll(v.text.c_str(), nullptr, 10)
                        : (v.kind == kind_float || v.kind == kind_double)
                            ? static_cast<int64_t>(v.real)
                            : v.whole;
      const double d = text ? std::strtod(v.text.c_str(), nullptr)
                       : (v.kind == kind_float || v.kind == kind_double)
                           ? v.real
                           : static_cast<double>(v.whole);
      switch (segs[n].kind) {
        case ix_kind_text: {
          std::string t = text ? v.text : std::to_string(w);
          while (!t.empty() && t.back() == ' ') t.pop_back();
          // Trailing blanks are gone and the rest of the segment stays zero, so "AB" and "AB  "
          // make the same key. Text beyond the width is cut.
          for (size_t c = 0; c < t.size() && c < segs[n].width; ++c)
            p[c] = static_cast<uint8_t>(str_key_char(static_cast<unsigned char>(t[c])));
          break;
        }
        case ix_kind_float: {
          const float f = static_cast<float>(d);
          std::memcpy(p, &f, 4);
          break;
        }
        case ix_kind_double:
          std::memcpy(p, &d, 8);
          break;
        default:
          // Whole numbers are stored low byte first in the segment's width: 258 in two bytes is 2,
          // 1.
          for (uint32_t b = 0; b < segs[n].width; ++b)
            p[b] = static_cast<uint8_t>(static_cast<uint64_t>(w) >> (8 * b));
          break;
      }
      at += segs[n].width;
    }
    // The doubling is undone on reading: the first entry is filed as 2, and 2 / 2 = 1 leads back
    // to position 0.
    const uint64_t number = (i + 1) * 2;  // an address's bit 0 is clear
    for (uint32_t b = 0; b < 8; ++b) e[key_len + b] = static_cast<uint8_t>(number >> (8 * b));
    filed = ixela(ix_temp_database, h, e) == 1;
  }
  std::vector<index_entry> sorted;
  if (filed) {
    uint8_t e[key_room] = {};
    for (int64_t r = ixstep(ix_temp_database, h, e, 0); r; r = ixstep(ix_temp_database, h, e, 1)) {
      const uint64_t i = static_cast<uint64_t>(r) / 2;
      // A number outside the list drops the whole result, and the fallback sorts instead.
      if (i < 1 || i > entries->size()) {
        filed = false;
        break;
      }
      sorted.push_back((*entries)[i - 1]);
    }
  }
  // Released on success and failure alike, before the fallback may run.
  idx_temp_release(h);
  // The count must match too, so an entry lost or repeated in the index can't shorten or lengthen
  // the caller's list.
  if (filed && sorted.size() == entries->size())
    *entries = std::move(sorted);
  else
    record_access::sort(types, sizes, entries);
}

}  // namespace script
