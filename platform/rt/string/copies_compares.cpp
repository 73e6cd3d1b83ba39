// Copies, appends, fills, comparisons, lengths, case folding and the text checksum.
#include <cstdarg>
#include <cstring>

#include "rt/string.h"

namespace {

// Copies, measures, compares, folds and checksums texts that may hold several elements. Some
// functions work on the first element and stop at text_sep_element or NUL, through element_length
// and compare_elements; others run on to the NUL, through text_length. In the copies and appends
// max leaves out the NUL, so dst needs max + 1 bytes. Where or_empty is used, a null text counts
// as an empty one.
const char *or_empty(const char *s) {
  return s ? s : "";
}

bool ends_text(unsigned char c) {
  return c == 0 || c == text_sep_element;
}

// Length of one element, reading no further than limit characters.
int32_t element_length(const char *s, int32_t limit) {
  int32_t n = 0;
  while (n < limit && !ends_text(static_cast<unsigned char>(s[n]))) ++n;
  return n;
}

int32_t text_length(const char *s, int32_t limit) {
  int32_t n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

// Windows-1252 capitals. 0xFE and 0xFF are separators here, so thorn and y diaeresis stay.
struct FoldTable {
  unsigned char up[256];
  constexpr FoldTable() : up() {
    // Every byte first maps to itself, so those without a capital pass through fold unchanged.
    for (int c = 0; c < 256; ++c) up[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) up[c] = static_cast<unsigned char>(c - 0x20);
    // These three lie outside the accented range below, and their capitals are 0x10 lower, not
    // 0x20.
    up[0x9A] = 0x8A;  // s caron
    up[0x9C] = 0x8C;  // oe
    up[0x9E] = 0x8E;  // z caron
    for (int c = 0xE0; c <= 0xFD; ++c)
      if (c != 0xF7) up[c] = static_cast<unsigned char>(c - 0x20);  // 0xF7 is the division sign
  }
};
constexpr FoldTable fold_table;

unsigned char fold(unsigned char c) {
  return fold_table.up[c];
}

int16_t sign_of(int d) {
  // Reducing to -1, 0 or 1 before the cast matters: a large int from memcmp could lose its sign or
  // become 0 in 16 bits.
  return static_cast<int16_t>(d < 0 ? -1 : (d > 0 ? 1 : 0));
}

// One compare loop for the four element compares; the end of a text reads as 0.
int16_t compare_elements(const char *a, const char *b, int64_t n, bool nocase) {
  a = or_empty(a);
  b = or_empty(b);
  // The 64-bit counter lets INT64_MAX stand for no limit.
  for (int64_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    // Separator and NUL both become 0, so an element equals the same text ended by a NUL, and a
    // shorter text sorts before a longer one that begins with it.
    if (ends_text(ca)) ca = 0;
    if (ends_text(cb)) cb = 0;
    if (nocase) {
      ca = fold(ca);
      cb = fold(cb);
    }
    if (ca != cb) return sign_of(ca - cb);
    // Both are equal here, so both texts have ended; going on would read past them.
    if (ca == 0) return 0;
  }
  return 0;
}

}  // namespace

extern "C" {

// Copies

char *str_copy(const char *src, char *dst, int32_t max) {
  if (!dst || max < 0) return dst;
  src = or_empty(src);
  int32_t n = element_length(src, max);
  // memmove allows src to lie within dst, as when a text is shifted in its own buffer.
  memmove(dst, src, static_cast<size_t>(n));
  dst[n] = 0;
  return dst;
}

char *str_copy_lines(const char *src, char *dst, int32_t max) {
  if (!dst || max < 0) return dst;
  src = or_empty(src);
  int32_t n = text_length(src, max);
  memmove(dst, src, static_cast<size_t>(n));
  dst[n] = 0;
  return dst;
}

char *str_copy_bytes(const char *src, char *dst, int32_t n) {
  if (!dst || !src || n <= 0) return dst;
  // Exactly n bytes are copied, separators and NULs included, and no NUL is added.
  memmove(dst, src, static_cast<size_t>(n));
  return dst;
}

char *str_append(int32_t max, char *dst, ...) {
  if (!dst || max < 0) return dst;
  // A dst without a NUL in its first max characters counts as full: nothing is added and it is
  // ended at max.
  int32_t len = text_length(dst, max);
  va_list ap;
  va_start(ap, dst);
  // The caller has to close the list with a null char pointer; a null piece in the middle ends it
  // early.
  while (const char *piece = va_arg(ap, const char *)) {
    // A piece may be dst itself: its length is taken before anything moves.
    int32_t n = text_length(piece, max - len);
    memmove(dst + len, piece, static_cast<size_t>(n));
    len += n;
  }
  va_end(ap);
  dst[len] = 0;
  return dst;
}

char *str_append_at(char *dst, const char *piece, int32_t *len, int32_t max) {
  if (!dst || max < 0) return dst;
  // With len the caller keeps the end position from call to call, which saves measuring dst each
  // time; the two lines below hold it within 0 to max.
  int32_t at = len ? *len : text_length(dst, max);
  if (at < 0) at = 0;
  if (at > max) at = max;
  int32_t n = text_length(or_empty(piece), max - at);
  memmove(dst + at, or_empty(piece), static_cast<size_t>(n));
  at += n;
  dst[at] = 0;
  if (len) *len = at;
  return dst;
}

char *str_clear(char *buf, int32_t size) {
  // size is the whole buffer here, unlike in str_blank, which writes a NUL after its n blanks and
  // needs n + 1 bytes.
  if (buf && size > 0) memset(buf, 0, static_cast<size_t>(size));
  return buf;
}

char *str_blank(char *buf, int32_t n) {
  if (!buf || n < 0) return buf;
  memset(buf, ' ', static_cast<size_t>(n));
  buf[n] = 0;
  return buf;
}

char *str_fill(char *s, int32_t n, int ch) {
  if (s && n > 0) memset(s, static_cast<unsigned char>(ch), static_cast<size_t>(n));
  return s;
}

// Comparisons

int16_t str_compare(const char *a, const char *b) {
  return compare_elements(a, b, INT64_MAX, false);
}

int16_t str_compare_n(const char *a, const char *b, int32_t n) {
  return n > 0 ? compare_elements(a, b, n, false) : 0;
}

int16_t str_compare_nocase(const char *a, const char *b) {
  return compare_elements(a, b, INT64_MAX, true);
}

int16_t str_compare_n_nocase(const char *a, const char *b, int32_t n) {
  return n > 0 ? compare_elements(a, b, n, true) : 0;
}

int16_t str_collate(const char *pattern, const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(or_empty(pattern));
  const unsigned char *t = reinterpret_cast<const unsigned char *>(or_empty(text));
  for (;; ++p, ++t) {
    bool p_end = ends_text(*p), t_end = ends_text(*t);
    // The order of the tests decides the result: "AB" against "ABC" gives -1, "AB*" against "AB"
    // gives 0 because the star is seen before the text's end, and "AB?" against "AB" gives 1.
    if (p_end) return t_end ? 0 : -1;
    if (*p == '*') return 0;
    if (t_end) return 1;  // the pattern is longer, so it sorts after
    if (*p == '?') continue;
    unsigned char cp = fold(*p), ct = fold(*t);
    if (cp != ct) return sign_of(cp - ct);
  }
}

int16_t str_compare_bytes(const char *a, const char *b, int32_t n) {
  // Equal pointers cover two nulls as well, so below at most one is null, and that one sorts
  // first.
  if (n <= 0 || a == b) return 0;
  if (!a || !b) return a ? 1 : -1;
  return sign_of(memcmp(a, b, static_cast<size_t>(n)));
}

// Lengths

int32_t str_length(const char *s) {
  return element_length(or_empty(s), INT32_MAX);
}

int32_t str_lines_length(const char *s) {
  return text_length(or_empty(s), INT32_MAX);
}

char *str_last_char(const char *s) {
  if (!s) return nullptr;
  int32_t n = text_length(s, INT32_MAX);
  // For an empty text this points at its NUL, so the result can be read without a further test.
  return const_cast<char *>(n ? s + n - 1 : s);
}

// Case folding

int str_upper_char(int ch) {
  return fold(static_cast<unsigned char>(ch));
}

char *str_upper(char *s) {
  if (!s) return s;
  // Folding runs through all elements up to the NUL; the separators map to themselves and stay in
  // place.
  for (char *p = s; *p; ++p) *p = static_cast<char>(fold(static_cast<unsigned char>(*p)));
  return s;
}

// Checksum

uint32_t str_checksum(const char *t) {
  if (!t || !*t) return 0;
  // FNV-1a in 32 bits: xor first, then multiply, with the overflow wrapping as unsigned arithmetic
  // does. Null and empty texts have already returned 0 and not this starting value.
  uint32_t h = 2166136261u;
  for (; *t; ++t) {
    h ^= static_cast<unsigned char>(*t);
    h *= 16777619u;
  }
  return h;
}

}  // extern "C"
