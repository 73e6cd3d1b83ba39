// Field access: finds, reads and changes the field texts, 64-bit element lists and raw items of
// a record image in a memory module, growing the module as needed and keeping its
// field-position cache right across every change.
#include "rt/field.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bytes.h"
#include "record_image.h"

namespace {

// "" that also reads as a zero raw item of any width.
const char empty_text[8] = {};
// A raw item stored narrower than read, zero-extended.
thread_local uint8_t raw_scratch[8];

constexpr uint32_t grow_slack = 2048;  // room left after a growth, so most puts do not move
constexpr uint32_t grow_step = 256;

bool is_slot(const memory_module *r) {
  const intptr_t v = reinterpret_cast<intptr_t>(r);
  return v >= -9 && v <= 1;
}

bool valid_width(int32_t w) {
  return w == 2 || w == 4 || w == 8;
}

// A sound module with the layout of its record.
struct rec_view {
  memory_module *m = nullptr;
  uint8_t *rec = nullptr;
  rec_layout lay{};
};

// Text [begin, end) of a field or element; for a field rec[end] is its NUL.
struct span {
  uint32_t begin;
  uint32_t end;
};

// Turns a slot into its module, checks the module and lays its record out.
int open_record(memory_module *r, int16_t field, rec_view *v) {
  if (is_slot(r)) {
    r = fld_slot_mmd(static_cast<int>(reinterpret_cast<intptr_t>(r)), field);
    if (!r || is_slot(r)) return fld_no_record;
  }
  if (sb_module_check(r) != mmd_ok) return fld_no_record;
  v->m = r;
  v->rec = r->record;
  const size_t avail = r->block->capacity - static_cast<size_t>(r->record - r->data);
  return rec_check(v->rec, avail, &v->lay) == rec_sound ? fld_ok : fld_damaged;
}

// Whether p lies inside the module's buffer, so that a change of the record could move or
// overwrite it.
bool inside(const memory_module *m, const void *p) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  const auto lo = reinterpret_cast<uintptr_t>(m->data);
  return a >= lo && a - lo < m->block->capacity + sizeof(uintptr_t);
}

// Replaces old_len bytes at pos by new_len bytes of src (zeros when src is null), moving the
// rest of the record, and keeps the size word, the binary-area offset and the cache right. src
// must not point into the module. The record may move: v->rec is taken again; v->lay is not
// updated, callers finish their change and stop.
int splice(rec_view *v, uint32_t pos, uint32_t old_len, const void *src, uint32_t new_len) {
  const uint32_t size = v->lay.size;
  const uint64_t new_size = static_cast<uint64_t>(size) - old_len + new_len;
  if (new_size > rec_max_size) return fld_too_big;
  memory_module *m = v->m;
  const uint64_t need = static_cast<uint64_t>(v->rec - m->data) + new_size;
  const uint64_t capacity = m->block->capacity;
  if (need > capacity) {
    uint64_t grow = (need + grow_slack - capacity + grow_step - 1) / grow_step * grow_step;
    grow = std::min<uint64_t>(grow, mmd_max_capacity - capacity);
    if (capacity + grow < need || !sb_resize_module(m, static_cast<int32_t>(grow)))
      return fld_no_memory;
    v->rec = m->record;
  }
  uint8_t *rec = v->rec;
  std::memmove(rec + pos + new_len, rec + pos + old_len, size - pos - old_len);
  if (src)
    std::memcpy(rec + pos, src, new_len);
  else
    std::memset(rec + pos, 0, new_len);
  const int32_t delta = static_cast<int32_t>(new_len) - static_cast<int32_t>(old_len);
  rec_set_size(rec, static_cast<int32_t>(new_size));
  if (v->lay.bin && v->lay.bin >= pos + old_len) rec_set_bin_offset(rec, v->lay.bin + delta);
  sb_module_cache_shift(m, pos, delta);
  return fld_ok;
}

int splice(rec_view *v, uint32_t pos, uint32_t old_len, const std::string &s) {
  return splice(v, pos, old_len, s.data(), static_cast<uint32_t>(s.size()));
}

// Field-position cache: field numbers above 1 with the offset of their text. An entry that no
// longer fits the record is cleared rather than trusted, so a stale cache costs a scan, never a
// read outside the texts. A field has two entries it may be kept in, so that two fields read
// by turns (a screen's prompt texts and defaults, 8 and 32) do not keep evicting each other.
uint8_t *cache_entry(const rec_view &v, uint32_t i) {
  return v.m->cache + i * mmd_cache_entry_size;
}

uint32_t first_entry(int32_t f) {
  return static_cast<uint32_t>(f) % mmd_cache_entries;
}
uint32_t second_entry(int32_t f) {
  return static_cast<uint32_t>(f + f / static_cast<int32_t>(mmd_cache_entries)) % mmd_cache_entries;
}

bool entry_fits(const rec_view &v, const uint8_t *e, uint32_t off) {
  return get_u16le(e + mmd_cache_field) >= 2 && get_u16le(e + mmd_cache_element) == 0 &&
         off > v.lay.text_begin && off < v.lay.text_end && v.rec[off - 1] == 0;
}

bool holds(const uint8_t *e, int32_t f) {
  return get_u32le(e + mmd_cache_offset) != 0 && get_u16le(e + mmd_cache_field) == f;
}

void cache_start(const rec_view &v, int32_t f, uint32_t *pos, int32_t *field) {
  *pos = v.lay.text_begin;
  *field = 1;
  if (!v.m->cache) return;
  // The field's own entry is the best start there can be: the others need not be looked at.
  if (f >= 2) {
    for (const uint32_t i : {first_entry(f), second_entry(f)}) {
      const uint8_t *e = cache_entry(v, i);
      const uint32_t off = get_u32le(e + mmd_cache_offset);
      if (holds(e, f) && entry_fits(v, e, off)) {
        *pos = off;
        *field = f;
        return;
      }
    }
  }
  for (uint32_t i = 0; i < mmd_cache_entries; ++i) {
    uint8_t *e = cache_entry(v, i);
    const uint32_t off = get_u32le(e + mmd_cache_offset);
    if (off == 0) continue;
    const int32_t cf = get_u16le(e + mmd_cache_field);
    if (!entry_fits(v, e, off)) {
      std::memset(e, 0, mmd_cache_entry_size);
      continue;
    }
    if (cf <= f && cf > *field) {
      *pos = off;
      *field = cf;
    }
  }
}

// The entry f goes into: one that holds it already, else a free one of its two, else the
// second (the first is more often another field's own).
void cache_remember(const rec_view &v, int32_t f, uint32_t off) {
  if (!v.m->cache || f < 2) return;
  uint8_t entry[mmd_cache_entry_size] = {};
  put_u16le(entry + mmd_cache_field, static_cast<uint16_t>(f));
  put_u32le(entry + mmd_cache_offset, off);
  uint8_t *a = cache_entry(v, first_entry(f)), *b = cache_entry(v, second_entry(f));
  uint8_t *e = holds(a, f) ? a : holds(b, f) ? b : get_u32le(a + mmd_cache_offset) == 0 ? a : b;
  if (std::memcmp(e, entry, sizeof entry) != 0) std::memcpy(e, entry, sizeof entry);
}

// Field f (>= 1): true with its text; false with *have = the number of fields there are.
bool find_field(const rec_view &v, int32_t f, span *s, int32_t *have) {
  uint32_t pos;
  int32_t cur;
  cache_start(v, f, &pos, &cur);
  const uint8_t *rec = v.rec;
  const uint32_t end = v.lay.text_end;
  // Every field text ends with a NUL before text_end (rec_check), so memchr always finds one.
  while (cur < f && pos < end) {
    const auto *nul = static_cast<const uint8_t *>(std::memchr(rec + pos, 0, end - pos));
    if (!nul) break;
    pos = static_cast<uint32_t>(nul - rec) + 1;
    ++cur;
  }
  const auto *nul =
      pos < end ? static_cast<const uint8_t *>(std::memchr(rec + pos, 0, end - pos)) : nullptr;
  if (cur < f || !nul) {
    *have = cur - 1;
    return false;
  }
  s->begin = pos;
  s->end = static_cast<uint32_t>(nul - rec);
  cache_remember(v, f, pos);
  return true;
}

int32_t elem_count(const uint8_t *rec, span s) {
  if (s.begin == s.end) return 0;
  return 1 + static_cast<int32_t>(std::count(rec + s.begin, rec + s.end, text_sep_element));
}

// Element e (>= 1) of a field's text; false when the field has fewer.
bool find_elem(const uint8_t *rec, span s, int32_t e, span *out) {
  if (s.begin == s.end) return false;
  uint32_t p = s.begin;
  for (int32_t i = 1; i < e; ++i) {
    const void *sep = std::memchr(rec + p, text_sep_element, s.end - p);
    if (!sep) return false;
    p = static_cast<uint32_t>(static_cast<const uint8_t *>(sep) - rec) + 1;
  }
  const void *sep = std::memchr(rec + p, text_sep_element, s.end - p);
  out->begin = p;
  out->end = sep ? static_cast<uint32_t>(static_cast<const uint8_t *>(sep) - rec) : s.end;
  return true;
}

// Length of what a put stores: the text up to its NUL (a whole field) or up to its first 0xFF
// or NUL (one element). Above rec_max_size when it could not fit any record.
size_t value_len(const char *t, bool whole) {
  const size_t limit = rec_max_size + 1;
  if (whole) return strnlen(t, limit);
  size_t n = 0;
  while (n < limit && t[n] && static_cast<unsigned char>(t[n]) != text_sep_element) ++n;
  return n;
}

// The value of a text put, copied out of the module when it lies inside it.
struct value {
  const char *p;
  uint32_t len;
  std::string copy;
};

int take_value(const rec_view &v, const char *text, bool whole, bool always_copy, value *out) {
  if (!text) text = "";
  const size_t len = value_len(text, whole);
  if (len > rec_max_size) return fld_too_big;
  out->len = static_cast<uint32_t>(len);
  out->p = text;
  if (always_copy || inside(v.m, text)) {
    out->copy.assign(text, len);
    out->p = out->copy.data();
  }
  return fld_ok;
}

// Element e of field f (>= 1) becomes the value; e = 0 the whole field.
int put_in(rec_view *v, int32_t f, int32_t e, const value &val) {
  span s;
  int32_t have;
  if (!find_field(*v, f, &s, &have)) {
    // A new field past the last: empty fields before it, empty elements before the element.
    std::string add(static_cast<size_t>(f - 1 - have), '\0');
    if (e > 1) add.append(static_cast<size_t>(e - 1), static_cast<char>(text_sep_element));
    add.append(val.p, val.len);
    add.push_back('\0');
    return splice(v, v->lay.text_end, 0, add);
  }
  if (e == 0) return splice(v, s.begin, s.end - s.begin, val.p, val.len);
  span el;
  if (find_elem(v->rec, s, e, &el)) return splice(v, el.begin, el.end - el.begin, val.p, val.len);
  const int32_t count = elem_count(v->rec, s);
  std::string add(static_cast<size_t>(count == 0 ? e - 1 : e - count),
                  static_cast<char>(text_sep_element));
  add.append(val.p, val.len);
  return splice(v, s.end, 0, add);
}

// Binary area entries.

bool find_entry(const rec_view &v, int32_t f, rec_entry *e, uint32_t *at) {
  if (!v.lay.bin) {
    *at = 0;
    return false;
  }
  uint32_t p = v.lay.bin + rec_area_head;
  while (p < v.lay.bin_end) {
    const rec_entry x = rec_entry_at(v.rec, p);
    if (x.field >= f) {
      *at = p;
      if (x.field != f) return false;
      *e = x;
      return true;
    }
    p = rec_entry_end(x);
  }
  *at = p;
  return false;
}

void add_area_len(rec_view *v, int32_t delta) {
  uint8_t *len = v->rec + v->lay.bin;
  put_u32le(len, get_u32le(len) + delta);
}

// Adds a new entry at `at` (from find_entry), making the area when the record has none.
int add_entry(rec_view *v, uint32_t at, int32_t f, uint16_t width, uint32_t count,
              const uint8_t *bytes) {
  const uint32_t n = rec_entry_head + count * width;
  std::string buf(v->lay.bin ? 0 : rec_area_head, '\0');
  buf.resize(buf.size() + n);
  uint8_t *e = reinterpret_cast<uint8_t *>(buf.data()) + (v->lay.bin ? 0 : rec_area_head);
  put_i16le(e, static_cast<int16_t>(f));
  put_u16le(e + 2, width);
  put_u32le(e + 4, count);
  std::memcpy(e + rec_entry_head, bytes, static_cast<size_t>(count) * width);
  if (v->lay.bin) {
    const int rc = splice(v, at, 0, buf);
    if (rc == fld_ok) add_area_len(v, static_cast<int32_t>(n));
    return rc;
  }
  put_u32le(buf.data(), static_cast<uint32_t>(buf.size()));
  const uint32_t bin = v->lay.text_end;
  const int rc = splice(v, bin, 0, buf);
  if (rc == fld_ok) rec_set_bin_offset(v->rec, bin);
  return rc;
}

// Removes an entry, and the area with it when it was the last.
int drop_entry(rec_view *v, const rec_entry &e) {
  const uint32_t n = rec_entry_end(e) - e.at;
  const uint32_t len = v->lay.bin_end - v->lay.bin;
  if (len - n == rec_area_head) {
    const int rc = splice(v, v->lay.bin, len, nullptr, 0);
    if (rc == fld_ok) rec_set_bin_offset(v->rec, 0);
    return rc;
  }
  const int rc = splice(v, e.at, n, nullptr, 0);
  if (rc == fld_ok) add_area_len(v, -static_cast<int32_t>(n));
  return rc;
}

// Changes the elements of an entry: old_len bytes at pos inside its data become new_len bytes
// of src (zeros when null), and the entry then holds count elements.
int change_entry(rec_view *v, const rec_entry &e, uint32_t pos, uint32_t old_len, const void *src,
                 uint32_t new_len, uint32_t count) {
  const int rc = splice(v, pos, old_len, src, new_len);
  if (rc != fld_ok) return rc;
  put_u32le(v->rec + e.at + 4, count);
  add_area_len(v, static_cast<int32_t>(new_len) - static_cast<int32_t>(old_len));
  return fld_ok;
}

// Raw items.

// The item's bytes read at width: inside the record when stored at least that wide, else
// zero-extended into the thread's scratch; null when missing or the width is not 2, 4 or 8.
const uint8_t *raw_read(memory_module *r, int16_t f, int32_t width) {
  rec_view v;
  rec_entry e;
  uint32_t at;
  if (!valid_width(width) || open_record(r, f, &v) != fld_ok || !find_entry(v, f, &e, &at))
    return nullptr;
  if (e.width >= width) return v.rec + e.data;
  std::memset(raw_scratch, 0, sizeof raw_scratch);
  std::memcpy(raw_scratch, v.rec + e.data, e.width);
  return raw_scratch;
}

int raw_put(memory_module *r, int16_t f, int32_t width, const void *bytes) {
  if (!valid_width(width) || !bytes) return fld_refused;
  uint8_t val[8];
  std::memcpy(val, bytes, static_cast<size_t>(width));  // copied first: it may lie in the record
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  rec_entry e;
  uint32_t at;
  if (!find_entry(v, f, &e, &at)) return add_entry(&v, at, f, static_cast<uint16_t>(width), 1, val);
  if (e.width == width) {
    std::memcpy(v.rec + e.data, val, static_cast<size_t>(width));
    return fld_ok;
  }
  const int rc = change_entry(&v, e, e.data, e.width, val, static_cast<uint32_t>(width), 1);
  if (rc == fld_ok) put_u16le(v.rec + e.at + 2, static_cast<uint16_t>(width));
  return rc;
}

int raw_del(memory_module *r, int16_t f) {
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  rec_entry e;
  uint32_t at;
  if (!find_entry(v, f, &e, &at)) return fld_missing;
  return drop_entry(&v, e);
}

int32_t entry_count(memory_module *r, int16_t f) {
  rec_view v;
  rec_entry e;
  uint32_t at;
  if (open_record(r, f, &v) != fld_ok || !find_entry(v, f, &e, &at)) return 0;
  return static_cast<int32_t>(e.count);
}

// Texts.

const char *text_chk(memory_module *r, int16_t f, int16_t e, int *missing) {
  if (missing) *missing = 1;
  if (f <= 0) {
    const uint8_t *p = raw_read(r, f, e);
    if (!p) return empty_text;
    if (missing) *missing = 0;
    return reinterpret_cast<const char *>(p);
  }
  rec_view v;
  span s, el;
  int32_t have;
  if (e < 0 || open_record(r, f, &v) != fld_ok || !find_field(v, f, &s, &have)) return empty_text;
  if (e == 0) {
    el = s;
  } else if (!find_elem(v.rec, s, e, &el)) {
    return empty_text;
  }
  if (missing) *missing = 0;
  return reinterpret_cast<const char *>(v.rec + el.begin);
}

int put_text(memory_module *r, int16_t f, int16_t e, const char *text, bool always_copy) {
  if (f <= 0) return raw_put(r, f, e, text);
  if (e < 0) return fld_refused;
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  value val;
  if (const int rc = take_value(v, text, e == 0, always_copy, &val); rc != fld_ok) return rc;
  return put_in(&v, f, e, val);
}

int ins_text(memory_module *r, int16_t f, int32_t e, const char *text) {
  if (f <= 0 || e < 0 || e > rec_max_element) return fld_refused;
  if (e == 0) e = 1;
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  value val;
  if (const int rc = take_value(v, text, false, false, &val); rc != fld_ok) return rc;
  span s, el;
  int32_t have;
  if (!find_field(v, f, &s, &have) || !find_elem(v.rec, s, e, &el)) return put_in(&v, f, e, val);
  if (elem_count(v.rec, s) >= rec_max_element) return fld_too_big;
  std::string add(val.p, val.len);
  add.push_back(static_cast<char>(text_sep_element));
  return splice(&v, el.begin, 0, add);
}

int del_text(memory_module *r, int16_t f, int16_t e) {
  if (f <= 0) return raw_del(r, f);
  if (e < 0) return fld_refused;
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  span s, el;
  int32_t have;
  if (!find_field(v, f, &s, &have)) return fld_missing;
  if (e == 0) return splice(&v, s.begin, s.end - s.begin, nullptr, 0);
  if (!find_elem(v.rec, s, e, &el)) return fld_missing;
  if (el.begin == s.begin && el.end == s.end)  // the only element
    return splice(&v, s.begin, s.end - s.begin, nullptr, 0);
  if (el.end < s.end)  // the element and the separator after it
    return splice(&v, el.begin, el.end - el.begin + 1, nullptr, 0);
  return splice(&v, el.begin - 1, el.end - el.begin + 1, nullptr, 0);  // separator before it
}

// A text of a screen slot that changed is told to the screen run time, which shows it again.
int told(memory_module *r, int16_t field, int rc) {
  if (rc == fld_ok && field > 0 && is_slot(r))
    fld_slot_changed(static_cast<int>(reinterpret_cast<intptr_t>(r)), field);
  return rc;
}

// 64-bit element lists.

int64_t dint_chk(memory_module *r, int16_t f, int16_t e, int *missing) {
  if (missing) *missing = 1;
  if (f <= 0) {
    const uint8_t *p = raw_read(r, f, e);
    if (!p) return 0;
    if (missing) *missing = 0;
    uint8_t b[8] = {};
    std::memcpy(b, p, static_cast<size_t>(e));
    return get_i64le(b);
  }
  rec_view v;
  rec_entry x;
  uint32_t at;
  if (e < 0 || open_record(r, f, &v) != fld_ok || !find_entry(v, f, &x, &at)) return 0;
  const uint32_t i = e == 0 ? 1 : static_cast<uint32_t>(e);
  if (i > x.count) return 0;
  if (missing) *missing = 0;
  return get_i64le(v.rec + x.data + (i - 1) * 8);
}

int put_dint(memory_module *r, int16_t f, int32_t e, int64_t value) {
  uint8_t val[8];
  put_i64le(val, value);
  if (f <= 0) return raw_put(r, f, e, val);
  if (e < 0 || e > rec_max_element) return fld_refused;
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  rec_entry x;
  uint32_t at;
  if (!find_entry(v, f, &x, &at)) {
    const uint32_t count = e == 0 ? 1 : static_cast<uint32_t>(e);
    std::string bytes(static_cast<size_t>(count) * 8, '\0');
    std::memcpy(bytes.data() + (count - 1) * 8, val, 8);
    return add_entry(&v, at, f, 8, count, reinterpret_cast<const uint8_t *>(bytes.data()));
  }
  if (e == 0) return change_entry(&v, x, x.data, x.count * 8, val, 8, 1);
  const uint32_t i = static_cast<uint32_t>(e);
  if (i <= x.count) {
    std::memcpy(v.rec + x.data + (i - 1) * 8, val, 8);
    return fld_ok;
  }
  // Zeros up to the element, then the value.
  const int rc = change_entry(&v, x, rec_entry_end(x), 0, nullptr, (i - x.count) * 8, i);
  if (rc == fld_ok) std::memcpy(v.rec + x.data + (i - 1) * 8, val, 8);
  return rc;
}

int ins_dint(memory_module *r, int16_t f, int32_t e, int64_t value) {
  if (f <= 0 || e < 0 || e > rec_max_element) return fld_refused;
  if (e == 0) e = 1;
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  rec_entry x;
  uint32_t at;
  if (!find_entry(v, f, &x, &at) || static_cast<uint32_t>(e) > x.count)
    return put_dint(r, f, e, value);
  if (x.count >= static_cast<uint32_t>(rec_max_element)) return fld_too_big;
  uint8_t val[8];
  put_i64le(val, value);
  return change_entry(&v, x, x.data + (e - 1) * 8, 0, val, 8, x.count + 1);
}

int del_dint(memory_module *r, int16_t f, int16_t e) {
  if (f <= 0) return raw_del(r, f);
  if (e < 0) return fld_refused;
  rec_view v;
  if (const int rc = open_record(r, f, &v); rc != fld_ok) return rc;
  rec_entry x;
  uint32_t at;
  if (!find_entry(v, f, &x, &at)) return fld_missing;
  if (e == 0 || (e == 1 && x.count == 1)) return drop_entry(&v, x);
  const uint32_t i = static_cast<uint32_t>(e);
  if (i > x.count) return fld_missing;
  return change_entry(&v, x, x.data + (i - 1) * 8, 8, nullptr, 0, x.count - 1);
}

int32_t dint_offset(memory_module *r, int16_t f, int16_t e, int *missing) {
  if (missing) *missing = 1;
  rec_view v;
  rec_entry x;
  uint32_t at;
  if (e < 0 || (f <= 0 && !valid_width(e)) || open_record(r, f, &v) != fld_ok ||
      !find_entry(v, f, &x, &at))
    return 0;
  uint32_t off;
  if (f <= 0) {
    if (x.width < e) return 0;
    off = x.data;
  } else {
    const uint32_t i = e == 0 ? 1 : static_cast<uint32_t>(e);
    if (i > x.count) return 0;
    off = x.data + (i - 1) * 8;
  }
  if (missing) *missing = 0;
  return static_cast<int32_t>(off);
}

}  // namespace

extern "C" {

const char *fld_text(memory_module *r, int16_t field, int16_t element) {
  return text_chk(r, field, element, nullptr);
}

const char *fld_text_chk(memory_module *r, int16_t field, int16_t element, int *missing) {
  return text_chk(r, field, element, missing);
}

const char *fld_text_ref(memory_module *r, const int16_t *field, const int16_t *element,
                         int *status, int) {
  if (!field || !element) {
    if (status) *status = 1;
    return empty_text;
  }
  return text_chk(r, *field, *element, status);
}

int32_t fld_text_count(memory_module *r, int16_t field) {
  if (field <= 0) return entry_count(r, field);
  rec_view v;
  span s;
  int32_t have;
  if (open_record(r, field, &v) != fld_ok || !find_field(v, field, &s, &have)) return 0;
  return elem_count(v.rec, s);
}

int fld_put(memory_module *r, int16_t field, int16_t element, const char *text) {
  return told(r, field, put_text(r, field, element, text, false));
}

int fld_put_copy(memory_module *r, int16_t field, int16_t element, const char *text) {
  return told(r, field, put_text(r, field, element, text, true));
}

int fld_ins_text(memory_module *r, int16_t field, int16_t element, const char *text) {
  return told(r, field, ins_text(r, field, element, text));
}

int fld_ins_text_after(memory_module *r, int16_t field, int16_t element, const char *text) {
  return told(r, field, ins_text(r, field, element < 0 ? -1 : element + 1, text));
}

int fld_del_text(memory_module *r, int16_t field, int16_t element) {
  return told(r, field, del_text(r, field, element));
}

const char *fld_next_elem(const char *p, int, int n) {
  if (!p) return empty_text;
  for (int i = 0; i < n; ++i) {
    while (*p && static_cast<unsigned char>(*p) != text_sep_element) ++p;
    if (!*p) return p;
    ++p;
  }
  return p;
}

int64_t fld_dint(memory_module *r, int16_t field, int16_t element) {
  return dint_chk(r, field, element, nullptr);
}

int64_t fld_dint_chk(memory_module *r, int16_t field, int16_t element, int *missing) {
  return dint_chk(r, field, element, missing);
}

int fld_put_dint(memory_module *r, int16_t field, int16_t element, uint32_t lo, uint32_t hi) {
  return put_dint(r, field, element, join_i64(lo, hi));
}

int fld_ins_dint(memory_module *r, int16_t field, int16_t element, uint32_t lo, uint32_t hi) {
  return ins_dint(r, field, element, join_i64(lo, hi));
}

int fld_ins_dint_after(memory_module *r, int16_t field, int16_t element, uint32_t lo, uint32_t hi) {
  return ins_dint(r, field, element < 0 ? -1 : element + 1, join_i64(lo, hi));
}

int fld_del_dint(memory_module *r, int16_t field, int16_t element) {
  return del_dint(r, field, element);
}

int32_t fld_dint_count(memory_module *r, int16_t field) {
  return entry_count(r, field);
}

int32_t fld_dint_offset(memory_module *r, const int16_t *field, const int16_t *element,
                        int *missing) {
  if (!field || !element) {
    if (missing) *missing = 1;
    return 0;
  }
  return dint_offset(r, *field, *element, missing);
}

int fld_raw_copy(memory_module *r, int16_t field, void *dst, int32_t width) {
  if (!dst || width < 1 || width > 256) return 0;
  std::memset(dst, 0, static_cast<size_t>(width));
  rec_view v;
  rec_entry x;
  uint32_t at;
  if (field > 0 || open_record(r, field, &v) != fld_ok || !find_entry(v, field, &x, &at)) return 0;
  std::memcpy(dst, v.rec + x.data, std::min<size_t>(x.width, static_cast<size_t>(width)));
  return 1;
}

void fld_reset_cache(memory_module *r) {
  if (is_slot(r)) r = fld_slot_mmd(static_cast<int>(reinterpret_cast<intptr_t>(r)), 0);
  if (!r || is_slot(r) || sb_module_check(r) != mmd_ok) return;
  sb_module_cache_clear(r);
}

}  // extern "C"
