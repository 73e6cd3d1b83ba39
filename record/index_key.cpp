// Index keys: the key builder that turns a record's fields into key elements (word indexes
// included), the key length and element number of a key, and the index order.
#include "record/index_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "record/record_block.h"
#include "record_image.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "trace_frame.h"

namespace {

constexpr char msg_not_open[] = "Index not open";
constexpr char msg_size_error[] = "Index element size error";
constexpr char msg_bad_handle[] = "Invalid access handle";

// Empty elements inside a list show as a separator where the element's first byte would be;
// past this element number such an element counts as missing rather than empty.
constexpr uint16_t empty_element_limit = 5000;

// The word-list state belongs to the record block of the calling thread's work space (made by
// ini_G_record); a thread without one (tools, the engine's own tests) keeps its own.
thread_local ix_word_state own_word_state{};

ix_word_state &word_state_now() {
  rec_block *b = rec_block_of(trace_current_pws());
  return b ? b->words : own_word_state;
}

// Pointer values -9..1 name screen slots of the field library, never modules.
bool is_slot(const memory_module *m) {
  const intptr_t v = reinterpret_cast<intptr_t>(m);
  return v >= -9 && v <= 1;
}

bool module_sound(const memory_module *m) {
  return m && !is_slot(m) && sb_module_check(m) == mmd_ok;
}

// Walks the segment list of a descriptor in key order, calling f(segment) for each; f returns
// false to stop. A word-index segment is the last one a key holds.
template <class F>
void walk_segments(const uint8_t *d, F f) {
  for (uint32_t k = 0; k < ix_segment_count; ++k) {
    const ix_segment s = ix_segment_get(d, k);
    if (ix_segment_ends_list(&s)) return;
    if (!f(s)) return;
    if (s.flags & ix_seg_word) return;
  }
}

// Stores the low `natural` bytes of v, cut to span; true when the stored bytes are all zero.
bool store_le(uint8_t *out, uint32_t span, uint64_t v, uint32_t natural) {
  const uint32_t n = std::min(span, natural);
  uint64_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(v >> (8 * i));
    kept |= out[i];
  }
  return kept == 0;
}

uint8_t bit_of(uint64_t v, uint16_t bit, uint16_t bits) {
  return bit < bits ? static_cast<uint8_t>((v >> bit) & 1) : 0;
}

// The letters of a 16-bit flag word as a code list: the hexadecimal digit k for bit k, so
// str_list_has can test them ("0,5,F" for 0x8021).
void flag_letters(uint16_t mask, char *out) {
  static const char digits[] = "0123456789ABCDEF";
  char *p = out;
  for (int k = 0; k < 16; ++k) {
    if (!(mask & (1u << k))) continue;
    if (p != out) *p++ = ',';
    *p++ = digits[k];
  }
  *p = 0;
}

// Writes the key bytes of a field element (text t, its first byte neither NUL nor a separator)
// into out (span bytes, zero). true when the value counts as empty for a required segment.
bool put_from_text(const ix_segment &s, const char *t, uint8_t *out, uint32_t span) {
  const uint16_t kind = ix_segment_kind(s);
  switch (kind) {
    case ix_kind_int8:
      return store_le(out, span, static_cast<uint16_t>(str_to_int(t)), 1);
    case ix_kind_int16:
      return store_le(out, span, static_cast<uint16_t>(str_to_int(t)), 2);
    case ix_kind_int32:
      return store_le(out, span, static_cast<uint32_t>(str_to_long(t)), 4);
    case ix_kind_int64:
      return store_le(out, span, static_cast<uint64_t>(sb_text_to_int64(t)), 8);
    case ix_kind_float: {
      const float f = static_cast<float>(str_to_double(t));
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      store_le(out, span, bits, 4);
      return f == 0.0f;
    }
    case ix_kind_double: {
      const double v = str_to_double(t);
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      store_le(out, span, bits, 8);
      return v == 0.0;
    }
    case ix_kind_text: {
      const bool upper = s.flags & ix_seg_upper;
      uint32_t n = 0;
      for (const unsigned char *p = reinterpret_cast<const unsigned char *>(t);
           n < span && *p && *p != text_sep_element; ++p) {
        if (*p == ' ') continue;  // blanks take no key byte
        int c = str_key_char(*p);
        if (upper) c = str_upper_char(c);
        out[n++] = static_cast<uint8_t>(c);
      }
      return n == 0;
    }
    case ix_kind_date:
      return store_le(out, span, str_to_date(t), 2);
    case ix_kind_bit16:
    case ix_kind_bit16_item:
      out[0] = bit_of(static_cast<uint16_t>(str_to_int(t)), s.width, 16);
      return out[0] == 0;
    case ix_kind_bit32:
      out[0] = bit_of(static_cast<uint32_t>(str_to_long(t)), s.width, 32);
      return out[0] == 0;
    case ix_kind_bit64:
      out[0] = bit_of(static_cast<uint64_t>(sb_text_to_int64(t)), s.width, 64);
      return out[0] == 0;
    case ix_kind_flags:
      out[0] = str_list_has(t, s.codes) ? 1 : 0;
      return out[0] == 0;
    default:
      return false;  // unused kinds store nothing
  }
}

enum class tri { unset, no, yes };

// One bldkey call: the key under construction and what its segments found.
struct key_build {
  memory_module *rec;  // the record (a sound module)
  uint8_t *key;        // the key buffer
  uint32_t size;       // its bytes
  uint32_t pos = 0;    // next key byte
  uint16_t element;    // the element being built
  uint16_t *repeat;    // the caller's repeat flag
  bool required_missing = false;
  tri repeat_found = tri::unset;
  tri repeat_seen = tri::unset;
};

void field_segment(key_build &b, const ix_segment &s, uint32_t span) {
  const bool repeats = s.flags & ix_seg_repeat;
  const bool required = s.flags & ix_seg_required;
  uint8_t *out = b.key + b.pos;
  uint16_t element = 0;
  if (repeats) {
    b.repeat_seen = b.repeat_seen == tri::unset ? tri::no : b.repeat_seen;
    *b.repeat = 1;
    element = b.element;
  }
  // The field library numbers elements up to 32767; any higher one is missing.
  const bool in_range = element <= rec_max_element;
  const int16_t field = s.field;
  const int16_t e = static_cast<int16_t>(in_range ? element : 0);

  if (ix_segment_kind(s) == ix_kind_link) {
    int missing = 1;
    int32_t off = in_range ? fld_dint_offset(b.rec, &field, &e, &missing) : 0;
    uint64_t v = 0;
    if (!missing) {
      v = get_u64le(b.rec->record + off) & ~uint64_t(1);
      if (repeats) b.repeat_seen = b.repeat_found = tri::yes;
    } else if (repeats && b.repeat_found == tri::unset) {
      b.repeat_found = tri::no;
    }
    store_le(out, span, v, 8);
    if (v == 0 && required) b.required_missing = true;
    return;
  }

  int missing = 1;
  const char *t = in_range ? fld_text_chk(b.rec, field, e, &missing) : "";
  const unsigned char first = static_cast<unsigned char>(t[0]);
  const bool present =
      !missing && first != 0 && (first != text_sep_element || element <= empty_element_limit);
  if (!present) {
    if (repeats && b.repeat_found == tri::unset) b.repeat_found = tri::no;
    if (required) b.required_missing = true;
    return;
  }
  if (repeats) b.repeat_seen = b.repeat_found = tri::yes;
  if (first == text_sep_element) return;  // an empty element inside a list: a zeroed segment
  if (put_from_text(s, t, out, span) && required) b.required_missing = true;
}

void raw_segment(key_build &b, const ix_segment &s, uint32_t span) {
  uint8_t *out = b.key + b.pos;
  uint8_t item[8];
  switch (ix_segment_kind(s)) {
    case ix_kind_bit16:
    case ix_kind_unused16:
    case ix_kind_unused17:
      return;  // one zero byte
    case ix_kind_bit16_item:
      fld_raw_copy(b.rec, s.field, item, 2);
      out[0] = bit_of(get_u16le(item), s.width, 16);
      return;
    case ix_kind_bit32:
      fld_raw_copy(b.rec, s.field, item, 4);
      out[0] = bit_of(get_u32le(item), s.width, 32);
      return;
    case ix_kind_bit64:
      fld_raw_copy(b.rec, s.field, item, 8);
      out[0] = bit_of(get_u64le(item), s.width, 64);
      return;
    case ix_kind_flags: {
      if (!fld_raw_copy(b.rec, s.field, item, 2)) return;
      char letters[32];
      flag_letters(get_u16le(item), letters);
      out[0] = str_list_has(letters, s.codes) ? 1 : 0;
      return;
    }
    default: {
      // Raw items are at most 8 bytes wide; the rest of a wider segment stays zero.
      fld_raw_copy(b.rec, s.field, out, static_cast<int32_t>(std::min<uint32_t>(span, 256)));
      bool all_zero = true;
      for (uint32_t i = 0; i < span; ++i) {
        if (s.flags & ix_seg_upper) out[i] = static_cast<uint8_t>(str_upper_char(out[i]));
        all_zero = all_zero && out[i] == 0;
      }
      if (all_zero && (s.flags & ix_seg_required)) b.required_missing = true;
      return;
    }
  }
}

// Joins the fields of the index's segments into a list of distinct upper-case words in words
// (0xFF between them) and points the word state at its start.
void build_word_list(memory_module *rec, const uint8_t *d, char *words, int32_t size,
                     uint16_t width) {
  ix_word_state &state = word_state_now();
  state.word_list_built = 1;
  state.next_word = words;
  const int32_t max = size - 1;
  int32_t len = 0;
  words[0] = 0;
  for (uint32_t k = 0; k < ix_segment_count; ++k) {
    const ix_segment s = ix_segment_get(d, k);
    if (ix_segment_ends_list(&s)) break;
    if (s.field <= 0) continue;
    str_append_at(words, fld_text(rec, s.field, 0), &len, max);
    str_append_at(words, " ", &len, max);
  }
  static const unsigned char breaks[] = {0xFF, '(', ')', ',', ';', ':', '!', '?',
                                         '#',  '=', '+', '[', ']', '{', '}'};
  for (unsigned char c : breaks) str_replace_char(words, c, ' ');
  for (const char *pair : {". ", "- ", "/ ", "  "}) str_replace(words, pair, " ", max);
  str_trim_right(str_upper(words));
  str_replace_char(words, ' ', text_sep_element);

  // Later copies of a word (the same first `width` characters) become separators.
  const auto sep = [](char c) { return static_cast<unsigned char>(c) == text_sep_element; };
  for (char *p = words; *p;) {
    if (sep(*p)) {
      ++p;
      continue;
    }
    char *end = p;
    while (*end && !sep(*end)) ++end;
    for (char *q = end; *q;) {
      if (sep(*q)) {
        ++q;
        continue;
      }
      char *q_end = q;
      while (*q_end && !sep(*q_end)) ++q_end;
      if (str_compare_n(p, q, width) == 0) std::memset(q, text_sep_element, q_end - q);
      q = q_end;
    }
    p = end;
  }
}

// Puts the next word of the list into out (span bytes); false at the end of the list.
bool take_word(uint8_t *out, uint32_t span, const char *words, int32_t size) {
  ix_word_state &state = word_state_now();
  const char *p = state.next_word;
  const char *end = words + size;
  if (!p || p < words || p >= end) return false;  // not this buffer's list
  while (p < end && static_cast<unsigned char>(*p) == text_sep_element) ++p;
  state.next_word = p;
  if (p >= end || *p == 0) return false;
  uint32_t n = 0;
  for (; p < end && *p && static_cast<unsigned char>(*p) != text_sep_element; ++p)
    if (n < span) out[n++] = static_cast<uint8_t>(str_key_char(static_cast<unsigned char>(*p)));
  state.next_word = p;
  return true;
}

// Natural width of the numeric kinds (compared by value); 0 for those compared byte by byte.
uint32_t numeric_width(uint16_t kind) {
  switch (kind) {
    case ix_kind_int8:
      return 1;
    case ix_kind_int16:
    case ix_kind_date:
    case ix_kind_element:
      return 2;
    case ix_kind_int32:
    case ix_kind_float:
      return 4;
    case ix_kind_int64:
    case ix_kind_double:
    case ix_kind_link:
      return 8;
    default:
      return 0;
  }
}

int16_t sign3(bool less, bool greater) {
  return less ? -1 : greater ? 1 : 0;
}

int16_t compare_bytes(const uint8_t *a, const uint8_t *b, uint32_t n) {
  uint32_t i = 0;
  // Eight at a time: the first differing byte decides, so the words compare most significant
  // first.
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// Numbers sort by value, NaNs after every number and among themselves by their bytes.
template <class T>
int16_t compare_floats(T x, T y, const uint8_t *a, const uint8_t *b) {
  const bool nx = std::isnan(x), ny = std::isnan(y);
  if (nx || ny) return nx && ny ? compare_bytes(a, b, sizeof(T)) : (nx ? 1 : -1);
  return sign3(x<y, x> y);
}

int16_t compare_value(uint16_t kind, const uint8_t *a, const uint8_t *b) {
  switch (kind) {
    case ix_kind_int8: {
      const int8_t x = static_cast<int8_t>(a[0]), y = static_cast<int8_t>(b[0]);
      return sign3(x<y, x> y);
    }
    case ix_kind_int16: {
      const int16_t x = get_i16le(a), y = get_i16le(b);
      return sign3(x<y, x> y);
    }
    case ix_kind_int32: {
      const int32_t x = get_i32le(a), y = get_i32le(b);
      return sign3(x<y, x> y);
    }
    case ix_kind_int64: {
      const int64_t x = get_i64le(a), y = get_i64le(b);
      return sign3(x<y, x> y);
    }
    case ix_kind_date:
    case ix_kind_element: {
      const uint16_t x = get_u16le(a), y = get_u16le(b);
      return sign3(x<y, x> y);
    }
    case ix_kind_link: {
      const uint64_t x = get_u64le(a), y = get_u64le(b);
      return sign3(x<y, x> y);
    }
    case ix_kind_float: {
      float x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      return compare_floats(x, y, a, b);
    }
    case ix_kind_double: {
      double x, y;
      std::memcpy(&x, a, 8);
      std::memcpy(&y, b, 8);
      return compare_floats(x, y, a, b);
    }
    default:
      return 0;
  }
}

int16_t compare_segment(const ix_segment &s, const uint8_t *a, const uint8_t *b, uint32_t span) {
  const uint32_t n = (s.flags & ix_seg_word) ? 0 : numeric_width(ix_segment_kind(s));
  if (n == 0 || span < n) return compare_bytes(a, b, span);
  if (const int16_t c = compare_value(ix_segment_kind(s), a, b)) return c;
  return compare_bytes(a + n, b + n, span - n);
}

const uint8_t *desc_of(const memory_module *h) {
  return ix_handle_open(h) ? h->data : nullptr;
}

}  // namespace

extern "C" {

memory_module *ix_handle_new() {
  memory_module *h = sb_alloc_module(static_cast<int32_t>(ix_desc_size));
  if (h) std::memset(h->data, 0, ix_desc_size);
  return h;
}

int ix_handle_open(const memory_module *h) {
  return module_sound(h) && h->valid != 0 && h->block->capacity >= ix_desc_size ? 1 : 0;
}

uint8_t *ix_handle_desc(memory_module *h) {
  return ix_handle_open(h) ? h->data : nullptr;
}

uint16_t ix_segment_span(const ix_segment *s) {
  const uint16_t kind = ix_segment_kind(*s);
  if ((s->flags & ix_seg_word) || kind == ix_kind_element) return s->width;
  if (s->field > 0) {
    if (ix_kind_is_bit(kind)) return 1;
    if (ix_kind_is_unused(kind) || kind == 0 || kind > ix_kind_bit64) return 0;
    return s->width;
  }
  // Raw items: the bit and flag kinds (and the two unused ones among them) take one byte.
  if ((kind >= ix_kind_bit16 && kind <= ix_kind_flags) || kind == ix_kind_bit64) return 1;
  return s->width;
}

int ix_segment_ends_list(const ix_segment *s) {
  const uint16_t kind = ix_segment_kind(*s);
  if (s->width == 0 && !ix_kind_is_bit(kind)) return 1;
  if (s->field == 0 && kind != ix_kind_element && !(s->flags & ix_seg_word)) return 1;
  return 0;
}

uint16_t bldkey(memory_module *record, void *key, memory_module *h, const uint16_t *element,
                uint16_t *repeat, int32_t key_size, char *words, int32_t words_size) {
  if (!key || key_size <= 0) return ix_key_none;
  std::memset(key, 0, static_cast<size_t>(key_size));
  const uint8_t *d = desc_of(h);
  if (!d) {
    msg_show(msg_damage, msg_not_open);
    return ix_key_none;
  }
  if (!record) return ix_key_none;
  if (!module_sound(record)) {
    msg_show(msg_damage, msg_bad_handle);
    return ix_key_none;
  }
  uint16_t own_repeat = 0;
  key_build b{record, static_cast<uint8_t *>(key),      static_cast<uint32_t>(key_size),
              0,      element ? *element : uint16_t(0), repeat ? repeat : &own_repeat};

  bool overflow = false, words_done = false;
  walk_segments(d, [&](const ix_segment &s) {
    const uint32_t span = ix_segment_span(&s);
    if (b.pos + span > b.size) {
      overflow = true;
      return false;
    }
    if (s.flags & ix_seg_word) {
      if (!words || words_size <= 0) {
        words_done = true;
      } else {
        if (!word_state_now().word_list_built)
          build_word_list(record, d, words, words_size, s.width);
        words_done = !take_word(b.key + b.pos, span, words, words_size);
      }
    } else if (ix_segment_kind(s) == ix_kind_element) {
      store_le(b.key + b.pos, span, b.element, 2);
    } else if (s.field > 0) {
      field_segment(b, s, span);
    } else {
      raw_segment(b, s, span);
    }
    b.pos += span;
    return !words_done;
  });
  if (words_done) {
    std::memset(key, 0, static_cast<size_t>(key_size));
    return ix_key_none;
  }
  const uint32_t at = (b.pos + 1) & ~1u;  // the mlDMA starts at an even offset
  if (overflow || at + ix_mldma_size > b.size) {
    std::memset(key, 0, static_cast<size_t>(key_size));
    msg_show(msg_damage, msg_size_error);
    return ix_key_none;
  }
  put_i64le(b.key + at, rec_mldma(record->record) & ~int64_t(1));

  if (*b.repeat && b.repeat_found == tri::no) return ix_key_none;
  if (!b.required_missing && b.repeat_seen != tri::no) return ix_key_built;
  if (b.repeat_found != tri::no) return ix_key_required;
  return ix_key_none;
}

uint16_t index_sig(memory_module *h) {
  uint8_t *d = ix_handle_desc(h);
  if (!d) {
    msg_show(msg_damage, msg_not_open);
    return 0;
  }
  if (const uint16_t cached = get_u16le(d + ix_desc_sig)) return cached;
  uint32_t total = 0;
  walk_segments(d, [&](const ix_segment &s) {
    total += ix_segment_span(&s);
    return true;
  });
  const uint16_t sig = static_cast<uint16_t>(std::min<uint32_t>(total, 0xFFFF));
  put_u16le(d + ix_desc_sig, sig);
  return sig;
}

uint16_t index_sub(memory_module *h, const void *key) {
  const uint8_t *d = desc_of(h);
  if (!d) {
    msg_show(msg_damage, msg_not_open);
    return 0;
  }
  if (!key) return 0;
  uint32_t pos = 0;
  uint16_t sub = 0;
  walk_segments(d, [&](const ix_segment &s) {
    const uint32_t span = ix_segment_span(&s);
    if ((s.flags & 0xFF) == ix_kind_element) {
      // An element holds at most ix_element_max bytes: a position past that is no key's.
      if (pos + std::min<uint32_t>(span, 2) <= ix_element_max) {
        const uint8_t *p = static_cast<const uint8_t *>(key) + pos;
        sub = span >= 2 ? get_u16le(p) : span == 1 ? p[0] : 0;
      }
      return false;
    }
    pos += span;
    return true;
  });
  return sub;
}

int16_t str_compare_key(const void *first, const void *second, memory_module *h) {
  return ix_compare_key_desc(first, second, desc_of(h));
}

namespace {

// The key length a comparison under d covers: its K, or for a descriptor without K the length
// bldkey gives.
uint32_t compared_key_length(const uint8_t *d) {
  if (const uint32_t k = ix_desc_key_length(d)) return k;
  uint32_t total = 0;
  walk_segments(d, [&](const ix_segment &s) {
    total += ix_segment_span(&s);
    return true;
  });
  return std::min<uint32_t>((total + 1) & ~1u, ix_key_max);
}

}  // namespace

int16_t ix_compare_key_desc(const void *first, const void *second, const uint8_t *d) {
  if (!d || !first || !second) return 0;
  const uint8_t *a = static_cast<const uint8_t *>(first);
  const uint8_t *b = static_cast<const uint8_t *>(second);
  const uint32_t key_len = compared_key_length(d);
  uint32_t pos = 0;
  int16_t c = 0;
  walk_segments(d, [&](const ix_segment &s) {
    const uint32_t span = std::min<uint32_t>(ix_segment_span(&s), key_len - pos);
    c = compare_segment(s, a + pos, b + pos, span);
    pos += span;
    return c == 0 && pos < key_len;
  });
  if (c == 0 && pos < key_len) c = compare_bytes(a + pos, b + pos, key_len - pos);
  if (c) return c;
  const uint64_t ma = get_u64le(a + key_len), mb = get_u64le(b + key_len);
  if (ma == 0 || mb == 0) return 0;
  return sign3(ma<mb, ma> mb);
}

uint32_t ix_desc_bytewise_length(const uint8_t *d) {
  if (!d) return 0;
  const uint32_t key_len = compared_key_length(d);
  // The segments that a comparison reaches: each must compare its bytes as they stand.
  uint32_t pos = 0;
  bool bytewise = true;
  walk_segments(d, [&](const ix_segment &s) {
    const uint32_t span = std::min<uint32_t>(ix_segment_span(&s), key_len - pos);
    const uint32_t n = (s.flags & ix_seg_word) ? 0 : numeric_width(ix_segment_kind(s));
    if (n != 0 && span >= n) {
      bytewise = false;
      return false;
    }
    pos += span;
    return pos < key_len;
  });
  return bytewise ? key_len : 0;
}

int16_t ix_compare_bytewise(const void *first, const void *second, uint32_t key_len) {
  const uint8_t *a = static_cast<const uint8_t *>(first);
  const uint8_t *b = static_cast<const uint8_t *>(second);
  if (const int16_t c = compare_bytes(a, b, key_len)) return c;
  const uint64_t ma = get_u64le(a + key_len), mb = get_u64le(b + key_len);
  if (ma == 0 || mb == 0) return 0;
  return sign3(ma<mb, ma> mb);
}

int str_key_char(int ch) {
  return ch & 0xFF;
}

ix_word_state *word_state_get() {
  return &word_state_now();
}

void word_state_reset() {
  word_state_now() = ix_word_state{};
}

}  // extern "C"
