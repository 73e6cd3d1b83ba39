// Inside the screen library: reading one element of a text field of the running screen's
// definition record or of its data record, cut at the element separator (0xFF) and to a length.
// Element numbers above 0x7FFF name nothing (the field calls take 16-bit signed numbers).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pws.h"
#include "rt/field.h"
#include "rt/string.h"

constexpr int record_text_max = 2048;            // characters of one value line
constexpr uint32_t record_element_max = 0x7FFF;  // highest element (and line) number

// The end of an element: its NUL or its separator.
inline bool text_at_end(unsigned char c) {
  return c == 0 || c == text_sep_element;
}

// The element that t starts (null: none) is empty.
inline bool text_empty(const char *t) {
  return !t || text_at_end(static_cast<unsigned char>(t[0]));
}

// The element that t starts, at most max characters.
inline std::string text_element(const char *t, int max) {
  if (!t) return {};
  int n = 0;
  while (n < max && !text_at_end(static_cast<unsigned char>(t[n]))) ++n;
  return std::string(t, static_cast<size_t>(n));
}

// A page list ("1,2", "12,3": the pages of a prompt shown on several) holds page as one of
// its items; the list ends at its element's end.
inline bool page_listed(const char *list, int page) {
  const char *s = list;
  while (s && !text_at_end(static_cast<unsigned char>(*s))) {
    char *end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s) {
      ++s;
      continue;
    }
    if (v == page) return true;
    s = end;
  }
  return false;
}

// Element n of a field of the screen definition record; empty without a record.
inline std::string screen_field(const PWS *w, int16_t field, uint32_t n,
                                int max = record_text_max) {
  if (!w->screen_rec || n > record_element_max) return {};
  return text_element(fld_text(w->screen_rec, field, static_cast<int16_t>(n)), max);
}

// Line `line` of prompt n's value in the screen's data record; empty without a data record or
// for prompt or line 0.
inline std::string value_line(const PWS *w, uint32_t n, uint32_t line) {
  if (!w->screen_data || !n || !line || n > record_element_max || line > record_element_max)
    return {};
  return text_element(fld_text(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(line)),
                      record_text_max);
}
