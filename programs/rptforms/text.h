// The text helpers the designer's scanners share: capitals as the string library makes them,
// blanks cut at both ends, comparisons of a word at a place regardless of letter case, the
// letters of a name and the test for an "IF " statement.
#pragma once
#include <cctype>
#include <cstring>
#include <string>

#include "common/rt/string.h"

inline std::string rg_upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

inline std::string rg_trim(const std::string &s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Whether word stands at position at of t, letter case aside.
inline bool rg_same_nocase(const std::string &t, size_t at, const char *word) {
  const size_t n = std::strlen(word);
  if (at + n > t.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (str_upper_char(static_cast<unsigned char>(t[at + i])) !=
        str_upper_char(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// The first place of word in t from position from on, letter case aside; npos when none.
inline size_t rg_find_nocase(const std::string &t, const char *word, size_t from = 0) {
  for (size_t i = from; i < t.size(); ++i)
    if (rg_same_nocase(t, i, word)) return i;
  return std::string::npos;
}

// A letter of a name: ASCII letters and digits, '_', and the letters of code page 437.
inline bool rg_name_char(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c < 0x80 && (std::isalnum(c) || c == '_')) || (c >= 0x80 && c <= 0x9A) ||
         (c >= 0xA0 && c <= 0xA5) || (c >= 0xE0 && c <= 0xEF);
}

// "IF " at the start of e or after a blank or ':', letter case aside.
inline bool rg_has_if(const std::string &e) {
  for (size_t at = rg_find_nocase(e, "IF "); at != std::string::npos;
       at = rg_find_nocase(e, "IF ", at + 1))
    if (at == 0 || e[at - 1] == ' ' || e[at - 1] == ':') return true;
  return false;
}

// Every "DATA" standing alone in e (no letter of a name on either side), letter case aside,
// becomes what by() gives, asked once for each; how many were replaced.
template <class By>
int rg_replace_data(std::string *e, By by) {
  std::string &t = *e;
  int replaced = 0;
  for (size_t at = rg_find_nocase(t, "DATA"); at != std::string::npos;
       at = rg_find_nocase(t, "DATA", at)) {
    if ((at > 0 && rg_name_char(t[at - 1])) || (at + 4 < t.size() && rg_name_char(t[at + 4]))) {
      at += 4;
      continue;
    }
    const std::string with = by();
    t.replace(at, 4, with);
    at += with.size();
    ++replaced;
  }
  return replaced;
}
