// The form-style list read from the INI file's text: its style sections under a prefix, their
// keys, the user filter, and the list text with its limits.
#include "get/style_list.h"

#include <algorithm>
#include <vector>

#include "common/rt/string.h"

namespace {

std::string trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

std::string uncommented(const std::string &line) {
  return line.substr(0, line.find(';'));
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(b, e - b);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
    b = e + 1;
  }
  return lines;
}

// The four keys of a section, in the order their values are kept.
struct style_key {
  const char *key;
  size_t longest;
  bool user_list;
};
const style_key keys[] = {{"FORM_DESCRIPTION_RW=", 199, false},
                          {"FORM_OWNER_RW=", 99, false},
                          {"WHO_CAN_RW=", 999, true},
                          {"WHO_CANT_RW=", 999, true}};
enum { k_description, k_owner, k_who_can, k_who_cant, k_count };

// A key line's value: the text after its first '@', without one '|' at either end.
std::string value_of(const std::string &line, const style_key &k) {
  const size_t at = line.find('@');
  if (at == std::string::npos) return "";
  std::string v = trim(line.substr(at + 1));
  if (!v.empty() && v.front() == '|') v.erase(0, 1);
  if (!v.empty() && v.back() == '|') v.pop_back();
  v = trim(v);
  if (v.size() > k.longest) v.resize(k.longest);
  return k.user_list ? upper(v) : v;
}

// Whether user is one of the names of list (separated by ',' or '/').
bool names(const std::string &list, const std::string &user) {
  size_t b = 0;
  while (b <= list.size()) {
    size_t e = list.find_first_of(",/", b);
    if (e == std::string::npos) e = list.size();
    if (trim(list.substr(b, e - b)) == user) return true;
    b = e + 1;
  }
  return false;
}

// The style name of a header line under prefix, "" when the line is no such header.
std::string header_name(const std::string &line, const std::string &prefix) {
  const std::string text = uncommented(line);
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    std::string rest = text.substr(at, get_style_header_max);
    const size_t slash = rest.find('/');
    if (rest[0] != '[' || slash == std::string::npos || upper(rest.substr(0, slash)) != prefix)
      continue;
    std::string name = rest.substr(slash + 1);
    name = trim(name.substr(0, name.find(']')));
    if (name.size() > get_style_entry_max) name.resize(get_style_entry_max);
    return name;
  }
  return "";
}

// One pass over the file with prefix: the entries user may see, added to out. false when a
// style was left out because get_style_entries_max are held.
bool scan(const std::vector<std::string> &lines, const std::string &prefix, const std::string &user,
          std::vector<std::string> *out) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string name = header_name(lines[i], prefix);
    if (name.empty()) continue;
    if (out->size() == get_style_entries_max) return false;
    std::string values[k_count];
    bool known[k_count] = {};
    for (size_t j = i + 1; j < lines.size() && (lines[j].empty() || lines[j][0] != '['); ++j) {
      const std::string line = uncommented(lines[j]);
      const std::string test = upper(trim(line));
      for (int k = 0; k < k_count; ++k) {
        if (known[k] || test.rfind(keys[k].key, 0) != 0) continue;
        known[k] = true;  // only a key's first line in the section counts
        values[k] = value_of(line, keys[k]);
      }
    }
    if (!values[k_who_can].empty() && !names(values[k_who_can], user)) continue;
    if (!values[k_who_cant].empty() && names(values[k_who_cant], user)) continue;
    std::string part = values[k_description];
    if (!values[k_owner].empty()) part = trim(part + " [" + values[k_owner] + "]");
    std::string entry = part.empty() ? name : name + "; - " + part;
    if (entry.size() > get_style_entry_max) entry.resize(get_style_entry_max);
    out->push_back(std::move(entry));
  }
  return true;
}

}  // namespace

std::string get_style_list(const std::string &ini, const std::string &prefix,
                           const std::string &user, bool *cut) {
  if (cut) *cut = false;
  const std::vector<std::string> lines = lines_of(ini);
  const std::string p = prefix.substr(0, get_style_prefix_max);
  std::vector<std::string> entries;
  bool whole = scan(lines, p, user, &entries);
  // A prefix with blanks is tried once more without those at its ends.
  if (whole && p.find(' ') != std::string::npos && trim(p) != p && !trim(p).empty())
    whole = scan(lines, trim(p), user, &entries);
  std::stable_sort(entries.begin(), entries.end(), std::greater<>());
  std::string list;
  for (const std::string &e : entries) {
    const size_t need = e.size() + (list.empty() ? 0 : 1);
    if (list.size() + need > get_style_list_max) {
      whole = false;
      break;
    }
    if (!list.empty()) list += get_style_entry_sep;
    list += e;
  }
  if (cut) *cut = !whole;
  return list;
}
