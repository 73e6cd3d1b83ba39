// The print statement's mask filled with its values, and the breaking of a wrapping column's
// text into lines.
#include "report/script/print_mask.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace script {

namespace {

// The end of a "{{...}}" group starting at i (the index after its "}}"); i when none starts.
size_t markup_end(std::string_view m, size_t i) {
  if (m.compare(i, 2, "{{") != 0) return i;
  const size_t close = m.find("}}", i + 2);
  return close == std::string_view::npos ? m.size() : close + 2;
}

bool number_char(char c) {
  return c == '#' || c == ',' || c == '.' || c == '^' || c == '*' || c == '$';
}

// Where a number field begins: a '#'; a '$' that a '#', '$' or ',' follows; a '*' or '.' that
// a '#' or '*' follows.
bool number_start(std::string_view m, size_t i) {
  if (m[i] == '#') return true;
  const char n = i + 1 < m.size() ? m[i + 1] : '\0';
  if (m[i] == '$') return n == '#' || n == '$' || n == ',';
  if (m[i] == '*' || m[i] == '.') return n == '#' || n == '*';
  return false;
}

size_t number_end(std::string_view m, size_t i) {
  while (i < m.size() && number_char(m[i])) ++i;
  return i;
}

// The closing quote or slash of a field opened at i; npos when the field is not closed.
size_t field_close(std::string_view m, size_t i) {
  return m.find(m[i], i + 1);
}

std::string number_field(std::string_view field, const print_value &v) {
  const double d = v.number ? v.num : std::strtod(v.text.c_str(), nullptr);
  size_t point = field.find_first_of(".^");
  const size_t int_end = point == std::string_view::npos ? field.size() : point;
  int decimals = 0;
  if (point != std::string_view::npos)
    for (size_t k = point + 1; k < field.size(); ++k)
      decimals += field[k] == '#' || field[k] == '*';
  const bool currency = field.find('$') != std::string_view::npos;
  const bool fill = field.substr(0, int_end).find('*') != std::string_view::npos;
  // Halves round away from zero, as a clerk rounds.
  const double a = std::isfinite(d) ? std::fabs(d) : 0.0;
  const double scaled = std::round(a * std::pow(10.0, decimals));
  char b[400];
  std::snprintf(b, sizeof b, "%.0f", scaled < 1e300 ? scaled : 0.0);
  std::string all(b);
  if (all.size() <= size_t(decimals)) all.insert(0, size_t(decimals) + 1 - all.size(), '0');
  std::string digits = all.substr(0, all.size() - size_t(decimals));
  std::string frac = all.substr(all.size() - size_t(decimals));
  const bool negative = d < 0 && scaled != 0;
  std::string f(field);
  // Digit places of the whole part: every '#', '*' and '$' but the one '$' the sign takes.
  int places = 0;
  for (size_t k = 0; k < int_end; ++k) places += f[k] == '#' || f[k] == '*' || f[k] == '$';
  if (currency) --places;
  // A field of decimals only shows no whole digit for a zero whole part.
  if (digits == "0" && decimals > 0 && places == 0) digits.clear();
  if (int(digits.size()) > places) return std::string(field.size(), '*');
  // The whole part right to left: digits, then commas between digits only, then blanks.
  size_t left = digits.size();
  size_t first = int_end;  // the first position holding a digit
  for (size_t k = int_end; k-- > 0;) {
    const char c = f[k];
    if (left > 0 && (c == '#' || c == '*' || c == '$')) {
      f[k] = digits[--left];
      first = k;
    } else if (left > 0 && c == ',') {
      // kept
    } else {
      f[k] = fill ? '*' : ' ';
    }
  }
  // The signs just before the first digit, over the blanks.
  size_t at = first;
  for (const char s : {currency ? '$' : '\0', negative ? '-' : '\0'}) {
    if (!s) continue;
    if (at == 0) return std::string(field.size(), '*');
    f[--at] = s;
  }
  if (point != std::string_view::npos) {
    f[point] = '.';
    size_t q = 0;
    for (size_t k = point + 1; k < f.size(); ++k)
      if (f[k] == '#' || f[k] == '*') f[k] = q < frac.size() ? frac[q++] : '0';
  }
  return f;
}

std::string text_field(size_t width, const std::string &text) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  return f;
}

}  // namespace

bool mask_has_fields(std::string_view m) {
  for (size_t i = 0; i < m.size();) {
    if (const size_t e = markup_end(m, i); e != i) {
      i = e;
      continue;
    }
    const char c = m[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (number_start(m, i) || c == '~') return true;
    if ((c == '\'' || c == '`' || c == '/') && field_close(m, i) != std::string_view::npos)
      return true;
    ++i;
  }
  return false;
}

std::string print_masked(std::string_view m, const std::vector<print_value> &values) {
  std::string out;
  size_t next = 0;
  const print_value none;
  auto take = [&]() -> const print_value & { return next < values.size() ? values[next++] : none; };
  for (size_t i = 0; i < m.size();) {
    if (const size_t e = markup_end(m, i); e != i) {
      out.append(m.substr(i, e - i));
      i = e;
      continue;
    }
    const char c = m[i];
    if (c == '\\') {
      if (i + 1 < m.size()) out += m[i + 1];
      i += 2;
      continue;
    }
    if (number_start(m, i)) {
      const size_t e = number_end(m, i);
      const bool given = next < values.size();
      const print_value &v = take();
      out += given ? number_field(m.substr(i, e - i), v) : std::string(e - i, ' ');
      i = e;
      continue;
    }
    if (c == '~') {
      out += take().text;
      ++i;
      continue;
    }
    if (c == '\'' || c == '`' || c == '/') {
      const size_t close = field_close(m, i);
      if (close != std::string_view::npos) {
        out += text_field(close - i + 1, take().text);
        i = close + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  while (next < values.size()) out += values[next++].text;
  return out;
}

std::string break_line(const std::string &text, int32_t width, std::string *piece,
                       std::string *rest) {
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t cut = t.size();
  if (width > 0 && t.size() > size_t(width)) {
    const size_t blank = t.rfind(' ', size_t(width));
    cut = blank != std::string::npos && blank > 0 ? blank : size_t(width);
  }
  std::string p = t.substr(0, cut);
  while (!p.empty() && p.back() == ' ') p.pop_back();
  std::string r = t.substr(cut);
  r.erase(0, r.find_first_not_of(' ') == std::string::npos ? r.size() : r.find_first_not_of(' '));
  *piece = p;
  *rest = r;
  return p;
}

}  // namespace script
