// The dictionary of the process and the text dictionary of the tests and the checker.
#include "report/script/dictionary.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace script {

namespace {

// Keeps the pointer to the dictionary in use by the process and implements a dictionary filled
// from text. Reading splits each line into columns, checks them, and stores a field in one map or
// a named number in the other. Lookups build their map keys through the same normalising step as
// the stores, so case and spacing can't make the two disagree. The process-wide pointer is atomic,
// but the maps have no lock, so a text dictionary should be filled before other threads ask it.
std::atomic<const dictionary *> the_dictionary{nullptr};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // A carriage return is dropped at the end too, so text with CR LF line ends reads like text with
  // plain newlines.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Empty columns are kept: "a||b" gives "a", "" and "b". At least one column comes back even for an
// empty line, so the caller may use the first unchecked. The views point into the line's text.
std::vector<std::string_view> columns(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    out.push_back(trimmed(line.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) return out;
    start = bar + 1;
  }
}

// A whole number of 0 to 999999999 digits, or an empty column as 0.
bool number_of(std::string_view s, int32_t *out) {
  *out = 0;
  // Nine digits at most keep the sum within int32_t: 999999999 is below 2147483647.
  if (s.size() > 9) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    *out = *out * 10 + (c - '0');
  }
  return true;
}

struct type_name {
  const char *name;
  int16_t type;
};
constexpr type_name type_names[] = {
    {"BYTE", dict_byte},
    {"WORD", dict_word},
    {"LWORD", dict_lword},
    {"DOUBLEINT", dict_doubleint},
    {"FLOAT", dict_float},
    {"DOUBLE", dict_double},
    {"BUFFER", dict_buffer},
    {"STRING", dict_string},
    {"DATE", dict_date},
    {"RELATION", dict_relation},
    {"SUBDATE", dict_subfield_date},
};

// The kind leads the key, so an index and a relation of one file may share a name. Index "by
// name" of file "cust" becomes "3|CUST|BY NAME".
std::string number_key(dict_name kind, std::string_view file, std::string_view name) {
  return std::to_string(static_cast<int>(kind)) + "|" + dict_key(file) + "|" + dict_key(name);
}

}  // namespace

void set_dictionary(const dictionary *d) {
  the_dictionary.store(d);
}
const dictionary *current_dictionary() {
  return the_dictionary.load();
}

std::string dict_key(std::string_view name) {
  std::string s;
  bool blank = false;
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t') {
      // A blank is only remembered here and written when another character follows, which drops
      // leading and trailing ones: "  net   amt " becomes "NET AMT".
      blank = !s.empty();
      continue;
    }
    if (blank) s += ' ';
    blank = false;
    s += static_cast<char>(std::toupper(c));
  }
  return s;
}

bool text_dictionary::read(std::string_view text, std::string *fault) {
  int line_no = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++line_no;
    line = trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> c = columns(line);
    const std::string kind = dict_key(c[0]);
    auto bad = [&](const std::string &why) {
      if (fault) *fault = "line " + std::to_string(line_no) + ": " + why;
      return false;
    };
    if (c.size() < 3 || c[1].empty() || c[2].empty())
      return bad("expected an entry kind, a file and a name separated by '|'");
    if (kind == "FIELD") {
      if (c.size() < 4) return bad("expected the field's type after its name");
      dict_field f;
      const std::string type = dict_key(c[3]);
      // The type stays 0 when no name matches; no dict_* constant is 0, so 0 can mean unknown
      // below.
      for (const type_name &t : type_names)
        if (type == t.name) f.type = t.type;
      if (f.type == 0) return bad("unknown field type '" + std::string(c[3]) + "'");
      int32_t length = 0, number = 0;
      // The upper limit is what the int16_t length of dict_field can hold.
      if (c.size() > 4 && (!number_of(c[4], &length) || length > 32767))
        return bad("expected the field's length as a number");
      // A number below 0 is a raw item of the record.
      const bool raw = c.size() > 5 && !c[5].empty() && c[5][0] == '-';
      // number_of takes digits alone, so the sign is cut off first and put back after: "-12" is
      // read as 12 and stored as -12.
      if (c.size() > 5 && !number_of(raw ? c[5].substr(1) : c[5], &number))
        return bad("expected the field's number as a number");
      if (raw) number = -number;
      f.length = static_cast<int16_t>(length);
      f.number = number;
      if (c.size() > 6) {
        const std::string m = dict_key(c[6]);
        if (m != "MULTI" && !m.empty()) return bad("expected MULTI or nothing after the number");
        f.multi = m == "MULTI";
      }
      add_field(c[1], c[2], f);
      continue;
    }
    dict_name k;
    if (kind == "INDEX")
      k = dict_name::index;
    else if (kind == "RELATION")
      k = dict_name::relation;
    else if (kind == "PROMPT")
      k = dict_name::prompt;
    else
      return bad("unknown entry kind '" + std::string(c[0]) + "'");
    int32_t number = 0;
    // 0 is refused because a lookup answers 0 for an unknown name.
    if (c.size() < 4 || !number_of(c[3], &number) || number == 0)
      return bad("expected the number after the name");
    add_number(k, c[1], c[2], number);
  }
  return true;
}

void text_dictionary::add_field(std::string_view file, std::string_view name, const dict_field &f) {
  // A second entry with the same file and name replaces the first.
  fields_[dict_key(file) + "|" + dict_key(name)] = f;
}

void text_dictionary::add_number(dict_name kind, std::string_view file, std::string_view name,
                                 int32_t number) {
  numbers_[number_key(kind, file, name)] = number;
}

bool text_dictionary::field(int32_t, std::string_view file, std::string_view field,
                            dict_field *out) const {
  const auto it = fields_.find(dict_key(file) + "|" + dict_key(field));
  if (it == fields_.end()) return false;
  if (out) *out = it->second;
  return true;
}

int32_t text_dictionary::number(int32_t db, dict_name kind, std::string_view name,
                                std::string_view file) const {
  // Field numbers stand in fields_ with the rest of the field's entry, not in numbers_, so this
  // kind goes through the field lookup.
  if (kind == dict_name::field) {
    dict_field f;
    return field(db, file, name, &f) ? f.number : 0;
  }
  const auto it = numbers_.find(number_key(kind, file, name));
  return it == numbers_.end() ? 0 : it->second;
}

}  // namespace script
