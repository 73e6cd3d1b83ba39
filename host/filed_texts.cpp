/*
 * Turns tour lines, record fields and decimals into plain strings for comparison; the functions
 * share no state.
 */
#include "host/filed_texts.h"

#include <algorithm>

#include "rt/field.h"

std::vector<std::string> filed_words(const std::string &s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const size_t b = s.find_first_not_of(' ', i);
    if (b == std::string::npos) break;
    const size_t e = std::min(s.find(' ', b), s.size());
    out.push_back(s.substr(b, e - b));
    i = e;
  }
  return out;
}

std::string element_text(memory_module *r, int16_t field, int16_t element) {
  const char *t = r ? fld_text(r, field, element) : nullptr;
  std::string out;
  // The cast matters where char is signed: 0xFF would read as -1 and never match.
  for (; t && *t && static_cast<unsigned char>(*t) != 0xFF; ++t) out += *t;
  return out;
}

std::string plain_number(std::string t) {
  std::string out;
  for (char c : t)
    if (c != ' ' && c != ',' && c != '$') out += c;
  // Zeros are dropped only after a point, so "100" stays whole while "2.00" becomes "2." and then
  // "2".
  if (out.find('.') != std::string::npos) {
    out.erase(out.find_last_not_of('0') + 1);
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  if (out.empty() || out == "-") return "0";
  if (out[0] == '.') out.insert(0, "0");
  return out;
}
