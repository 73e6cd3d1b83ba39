// Searches, in-place edits, pieces of texts and lists, and escape letters.
#include <cstring>
#include <string>

#include "rt/string.h"

namespace {

// Finds, edits and extracts parts of NUL-ended texts and separated lists. Positions and item
// numbers start at 1, so a search can return 0 for absent. Edits that only shorten or overwrite
// work directly in the buffer, while str_replace and str_set_item build the result in a string and
// store it through store_if_fits, which leaves the old text in place when the new one is too long.
// In both, max excludes the NUL.
const char *or_empty(const char *s) {
  return s ? s : "";
}

int32_t text_length(const char *s) {
  return static_cast<int32_t>(strlen(s));
}

bool same_char(char a, char b, bool nocase) {
  if (!nocase) return a == b;
  // The casts keep bytes above 127 from being passed as negative values where char is signed.
  return str_upper_char(static_cast<unsigned char>(a)) ==
         str_upper_char(static_cast<unsigned char>(b));
}

// Position of sub in s at or after index from (0-based), 0 when absent.
int32_t find_text(const char *s, const char *sub, int32_t from, bool nocase) {
  s = or_empty(s);
  sub = or_empty(sub);
  if (!*sub) return 0;
  // from must not lie past the NUL; str_find_from walks up to its start to make sure of that.
  for (int32_t i = from; s[i]; ++i) {
    int32_t k = 0;
    while (sub[k] && s[i + k] && same_char(s[i + k], sub[k], nocase)) ++k;
    if (!sub[k]) return i + 1;
    if (!s[i + k]) return 0;  // s ran out: no later start can fit either
  }
  return 0;
}

// Puts text back into s when it fits max characters.
char *store_if_fits(char *s, const std::string &text, int32_t max) {
  if (max < 0 || text.size() > static_cast<size_t>(max)) return nullptr;
  memcpy(s, text.c_str(), text.size() + 1);
  return s;
}

}  // namespace

extern "C" {

// Searches

int32_t str_find_char(const char *s, int ch) {
  char c = static_cast<char>(ch);
  // A NUL must be refused here, because strchr would find the terminator and report a position
  // past the text.
  if (!s || !c) return 0;
  const char *p = strchr(s, c);
  return p ? static_cast<int32_t>(p - s) + 1 : 0;
}

int32_t str_find_last_char(const char *s, int ch, int32_t end) {
  char c = static_cast<char>(ch);
  if (!s || !c) return 0;
  int32_t last = 0;
  // end is the last position looked at; zero or less searches the whole text.
  for (int32_t i = 0; s[i] && (end <= 0 || i < end); ++i)
    if (s[i] == c) last = i + 1;
  return last;
}

int32_t str_find(const char *s, const char *sub) {
  // Ignores case, unlike str_find_exact and str_find_from.
  return find_text(s, sub, 0, true);
}

int32_t str_find_exact(const char *s, const char *sub) {
  return find_text(s, sub, 0, false);
}

int32_t str_find_from(const char *s, const char *sub, int32_t start) {
  s = or_empty(s);
  if (start < 1) start = 1;
  // The start may lie past the end; step to it without reading beyond the NUL.
  for (int32_t i = 0; i < start - 1; ++i)
    if (!s[i]) return 0;
  return find_text(s, sub, start - 1, false);
}

int32_t str_find_any(const char *s, const char *set) {
  if (!s || !set || !*set) return 0;
  // With no match n is the length of s, so s[n] is the NUL and the result is 0.
  size_t n = strcspn(s, set);
  return s[n] ? static_cast<int32_t>(n) + 1 : 0;
}

int str_has_any_char(const char *s, const char *set) {
  return str_find_any(s, set) != 0 ? 1 : 0;
}

int32_t str_count_char(const char *s, int ch) {
  char c = static_cast<char>(ch);
  if (!s || !c) return 0;
  int32_t count = 0;
  for (; *s; ++s)
    if (*s == c) ++count;
  return count;
}

// In-place edits

char *str_trim_left(char *s) {
  if (!s) return s;
  size_t n = strspn(s, " ");
  if (n) memmove(s, s + n, strlen(s + n) + 1);
  return s;
}

char *str_trim_right(char *s) {
  if (!s) return s;
  size_t n = strlen(s);
  while (n && s[n - 1] == ' ') --n;
  s[n] = 0;
  return s;
}

char *str_trim(char *s) {
  // Trimming the right end first leaves fewer characters for the left trim to move.
  return str_trim_left(str_trim_right(s));
}

char *str_replace_char(char *s, int from, int to) {
  char f = static_cast<char>(from), t = static_cast<char>(to);
  if (!s || !f) return s;
  for (char *p = s; *p; ++p) {
    if (*p != f) continue;
    *p = t;
    // A NUL replacement cuts the text here; going on would edit bytes past its new end.
    if (!t) break;
  }
  return s;
}

char *str_replace(char *s, const char *old_text, const char *new_text, int32_t max) {
  if (!s) return s;
  old_text = or_empty(old_text);
  new_text = or_empty(new_text);
  size_t old_len = strlen(old_text);
  // An empty old_text matches at any place without advancing, so it must not reach the loop.
  if (!old_len || !strstr(s, old_text)) return s;
  // Built aside first: new_text may lie inside s.
  std::string out;
  for (const char *p = s; *p;) {
    const char *hit = strstr(p, old_text);
    if (!hit) {
      out += p;
      break;
    }
    out.append(p, static_cast<size_t>(hit - p));
    out += new_text;
    // Scanning resumes after the match in the old text, so replacing "A" with "AA" does not match
    // its own output.
    p = hit + old_len;
  }
  return store_if_fits(s, out, max);
}

char *str_remove_char(char *s, int ch) {
  char c = static_cast<char>(ch);
  if (!s || !c) return s;
  // The write position cannot pass the read position, so the text is compacted in place.
  char *w = s;
  for (const char *r = s; *r; ++r)
    if (*r != c) *w++ = *r;
  *w = 0;
  return s;
}

char *str_insert_char(char *s, int ch, int32_t pos, int32_t max) {
  char c = static_cast<char>(ch);
  if (!s || !c) return nullptr;
  int32_t len = text_length(s);
  if (pos < 1 || pos > len + 1 || len >= max) return nullptr;
  // The count includes the NUL: in "ABC" with pos 2, the 3 bytes of "BC" and its NUL move right by
  // one.
  memmove(s + pos, s + pos - 1, static_cast<size_t>(len - pos + 2));
  s[pos - 1] = c;
  return s;
}

char *str_cut(char *s, int32_t n) {
  if (!s) return s;
  int32_t len = text_length(s);
  // Negative positions count from the end, -1 being the last character. On an empty text -1
  // becomes 0 and nothing is cut.
  if (n < 0) n = len + 1 + n;
  if (n < 1 || n > len) return s;
  memmove(s + n - 1, s + n, static_cast<size_t>(len - n + 1));
  return s;
}

char *str_delete(char *s, int32_t pos, int32_t n, int fill) {
  if (!s) return s;
  int32_t len = text_length(s);
  if (pos < 1 || pos > len || n <= 0) return s;
  if (n > len - pos + 1) n = len - pos + 1;
  // "ABCDE" with pos 2 and n 2 moves 3 bytes, "DE" and its NUL, giving "ADE".
  memmove(s + pos - 1, s + pos - 1 + n, static_cast<size_t>(len - pos - n + 2));
  if (static_cast<char>(fill)) {
    // A non-zero fill pads the end back to the old length, so "ADE" with a blank fill becomes
    // "ADE" and two blanks.
    memset(s + len - n, static_cast<unsigned char>(fill), static_cast<size_t>(n));
    s[len] = 0;
  }
  return s;
}

// Pieces

char *str_mid(const char *s, int32_t first, int32_t last) {
  // The result points into this string, so the next call on the same thread overwrites it; a
  // caller that needs it longer must copy it.
  thread_local std::string piece;
  s = or_empty(s);
  int32_t len = text_length(s);
  // For "ABCDE", -2 becomes 4 and -1 becomes 5, which gives "DE".
  if (first < 0) first = len + 1 + first;
  if (last < 0) last = len + 1 + last;
  if (first < 1) first = 1;
  if (last == 0 || last > len) last = len;
  if (first > last)
    piece.clear();
  else
    piece.assign(s + first - 1, static_cast<size_t>(last - first + 1));
  return piece.data();
}

char *str_item(const char *list, int32_t n, int sep, char *dst, int32_t max) {
  if (!dst || max < 0) return dst;
  list = or_empty(list);
  char c = static_cast<char>(sep);
  const char *p = list;
  bool found = n >= 1;
  for (int32_t i = 1; found && i < n; ++i) {
    while (*p && *p != c) ++p;
    found = *p != 0;  // the i-th separator is there
    if (found) ++p;
  }
  if (!found) {
    *dst = 0;
    return dst;
  }
  // An item longer than max is cut to fit, unlike in str_set_item, which refuses.
  int32_t len = 0;
  while (p[len] && p[len] != c && len < max) ++len;
  memmove(dst, p, static_cast<size_t>(len));
  dst[len] = 0;
  return dst;
}

char *str_set_item(char *list, int32_t n, int sep, const char *value, int32_t max) {
  char c = static_cast<char>(sep);
  if (!list || n < 1 || !c) return nullptr;
  // Working on a copy means value may point into list, and a refused result leaves list untouched.
  std::string text(list);
  size_t start = 0;
  for (int32_t i = 1; i < n; ++i) {
    size_t at = text.find(c, start);
    if (at == std::string::npos) {
      // For "A,B,C" and n = 5 the search fails at i = 3, so two separators are added and the fifth
      // item starts at the new end.
      text.append(static_cast<size_t>(n - i), c);  // the list is short: empty items fill it
      start = text.size();
      break;
    }
    start = at + 1;
  }
  size_t end = text.find(c, start);
  if (end == std::string::npos) end = text.size();
  text.replace(start, end - start, or_empty(value));
  return store_if_fits(list, text, max);
}

// Escapes

char str_escape_char(const char *t) {
  // t points at the letter after the backslash; when nothing follows, the backslash stands for
  // itself.
  if (!t || !*t) return '\\';
  switch (*t) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'f':
      return '\f';
    case 'b':
      return '\b';
    case 'a':
      return '\a';
    case 'v':
      return '\v';
    case 'e':
      return '\x1B';
    default:
      return *t;
  }
}

}  // extern "C"
