// Comma-separated code lists (process types, flag letters, line codes): membership, adding and
// removing codes. A list ends at 0xFF or NUL; what follows 0xFF is kept as it stands.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rt/string.h"

namespace {

size_t element_length(const char *s) {
  size_t n = 0;
  while (s[n] && static_cast<unsigned char>(s[n]) != text_sep_element) ++n;
  return n;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The comma-separated pieces of a list's first element, blanks and all.
std::vector<std::string_view> pieces_of(const char *list) {
  std::vector<std::string_view> pieces;
  if (!list) return pieces;
  std::string_view rest(list, element_length(list));
  for (;;) {
    size_t comma = rest.find(',');
    pieces.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return pieces;
}

// The codes of a list without blanks around them, empty ones left out.
std::vector<std::string_view> codes_of(const char *list) {
  std::vector<std::string_view> codes;
  for (std::string_view piece : pieces_of(list))
    if (std::string_view code = trim_blanks(piece); !code.empty()) codes.push_back(code);
  return codes;
}

bool holds(const std::vector<std::string_view> &codes, std::string_view code) {
  for (std::string_view c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

extern "C" {

int str_list_has(const char *list, const char *items) {
  std::vector<std::string_view> in_list = codes_of(list);
  for (std::string_view code : codes_of(items))
    if (holds(in_list, code)) return 1;
  return 0;
}

int str_list_add(char *list, const char *item, int32_t size) {
  if (!list || size <= 0) return -1;
  std::vector<std::string_view> in_list = codes_of(list);
  std::vector<std::string_view> missing;
  for (std::string_view code : codes_of(item))
    if (!holds(in_list, code) && !holds(missing, code)) missing.push_back(code);
  if (missing.empty()) return 0;

  size_t end = element_length(list);
  std::string added;
  if (end > 0 && list[end - 1] != ',') added += ',';
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i) added += ',';
    added += missing[i];
  }
  size_t total = strlen(list);
  if (total + added.size() + 1 > static_cast<size_t>(size)) return -1;
  memmove(list + end + added.size(), list + end, total - end + 1);
  memcpy(list + end, added.data(), added.size());
  return 1;
}

int str_list_remove(char *list, const char *item) {
  if (!list) return 0;
  std::vector<std::string_view> gone = codes_of(item);
  if (gone.empty()) return 0;
  std::string kept;
  bool removed = false, first = true;
  for (std::string_view piece : pieces_of(list)) {
    if (holds(gone, trim_blanks(piece))) {
      removed = true;
      continue;
    }
    if (!first) kept += ',';
    kept += piece;
    first = false;
  }
  if (!removed) return 0;
  size_t end = element_length(list);
  size_t total = strlen(list);
  memmove(list + kept.size(), list + end, total - end + 1);  // the list only shrinks
  memcpy(list, kept.data(), kept.size());
  return 1;
}

}  // extern "C"
