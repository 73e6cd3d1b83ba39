// The "$" delimiters put around the field phrases ("FIELD OF FILE") of a data line before its
// references are expanded.
#include <cctype>
#include <functional>
#include <string>

#include "common/rt/string.h"
#include "report/script/dictionary.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr char done_mark = '\x05';  // a reference already expanded
constexpr char operators[] = "(+-*/$><,|&=%";
// Field names whose hyphen or slash is no operator.
constexpr const char *name_endings[] = {"E-OFF NAME", "R-ONLY ", "L/LOT NUMB"};

// The "-" or "/" at p belongs to a field name ending, or "-" and ">" to a chain's "->".
bool kept_in_name(const std::string &t, size_t p) {
  const char c = t[p];
  if (c == '-' && p + 1 < t.size() && t[p + 1] == '>') return true;
  if (c == '>' && p > 0 && t[p - 1] == '-') return true;
  if (c != '-' && c != '/') return false;
  for (const char *e : name_endings)
    if (p >= 1 && rg_same_nocase(t, p - 1, e)) return true;
  return false;
}

// The last " OF " (case-blind) that ends at or before end, npos when none.
size_t of_before(const std::string &t, size_t end) {
  if (end > t.size()) end = t.size();
  if (end < 4) return std::string::npos;
  for (size_t i = end - 3; i-- > 0;)
    if (rg_same_nocase(t, i, " OF ")) return i;
  return std::string::npos;
}

std::string delimit(std::string t);

// Where the field phrase that ends at end (exclusive) starts, the bracketed parts met on the
// way treated as texts of their own.
size_t phrase_start(std::string &t, size_t end) {
  size_t i = end;
  while (i > 0) {
    const size_t p = i - 1;
    const char c = t[p];
    if (c == ')' || c == ']') {
      const char open = c == ')' ? '(' : '[';
      int depth = 0;
      size_t q = p + 1;
      while (q-- > 0) {
        if (t[q] == c) ++depth;
        if (t[q] == open && --depth == 0) break;
      }
      if (q == std::string::npos || depth != 0) return p + 1;
      const std::string inner = t.substr(q + 1, p - q - 1);
      const std::string done = delimit(inner);
      t.replace(q + 1, p - q - 1, done);
      i = q;
      continue;
    }
    for (const char *w : {" AND ", " OR ", " IF ", ":IF ", " ELSE "}) {
      const size_t n = std::char_traits<char>::length(w);
      if (i >= n && rg_same_nocase(t, i - n, w)) return i;
    }
    if (std::char_traits<char>::find(operators, sizeof operators - 1, c) && !kept_in_name(t, p))
      return i;
    --i;
  }
  return 0;
}

std::string delimit(std::string t) {
  for (size_t of = of_before(t, t.size()); of != std::string::npos;) {
    // The file name after " OF ": letters and digits, "->" and the names' hyphens and slashes.
    size_t e = of + 4;
    while (e < t.size()) {
      const unsigned char c = static_cast<unsigned char>(t[e]);
      if (std::isalnum(c) || ((c == '-' || c == '>' || c == '/') && kept_in_name(t, e)) ||
          c >= 0x80)
        ++e;
      else
        break;
    }
    if (e < t.size() && (t[e] == '$' || t[e] == done_mark)) {
      // Already closed.
    } else {
      t.insert(e, "$");
    }
    size_t start = phrase_start(t, of);
    while (start < of && t[start] == ' ') ++start;
    if (start == 0 && rg_same_nocase(t, 0, "IF ")) start = 3;
    while (start < of && t[start] == ' ') ++start;
    const bool opened = (start > 0 && t[start - 1] == '$') || t[start] == done_mark;
    if (!opened) t.insert(start, "$");
    // The next reference ends before this one begins.
    of = of_before(t, start);
  }
  return t;
}

}  // namespace

std::string rg_insert_delims(const std::string &text,
                             const std::function<bool(const std::string &)> &field_of_autoselect,
                             const std::string &autoselect_file) {
  if (of_before(text, text.size()) != std::string::npos) {
    rg().of_quiet = 1;
    return delimit(text);
  }
  // A field name alone: a field of the autoselect file.
  std::string name = text;
  const size_t a = name.find_first_not_of(' ');
  name = a == std::string::npos ? "" : name.substr(a, name.find_last_not_of(' ') - a + 1);
  if (name.empty() || autoselect_file.empty() || !field_of_autoselect(name)) return text;
  return "$" + text + " of " + autoselect_file + "$";
}

void rg_insert_delims(int16_t db, std::string *text) {
  std::string file = rg_line(81);
  const size_t a = file.find_first_not_of(' ');
  file = a == std::string::npos ? "" : file.substr(a, file.find_last_not_of(' ') - a + 1);
  for (char &c : file) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  *text = rg_insert_delims(
      *text,
      [&](const std::string &field) {
        const script::dictionary *d = script::current_dictionary();
        return d && d->field(db, file, field, nullptr);
      },
      file);
}
