// Composing the layout page: header items, body columns with their position blocks, titles,
// subtotal rows and the sample text that stands in for data fields. Nothing here draws; the
// painter (paint.cpp) puts the texts on the rows.
#include "layout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "rptforms.h"

namespace {

constexpr char line_mark = '\xFE';
constexpr size_t line_max = 1998;  // a composed body or title line
constexpr size_t big_max = 4000;   // rg_big's composed lines
constexpr size_t item_max = 999;   // one item's text
constexpr int16_t title_col_limit = 513;
constexpr int32_t print_width_min = 80;  // the program prints on no narrower a page
constexpr char font_reset[] = "<<f=,a=,s=,c=>>";
constexpr uint32_t grey_text = 0xA0A0A0;

enum field_kind { fk_date, fk_number, fk_tilde, fk_quoted, fk_bang };
struct field {
  size_t at, len;
  field_kind kind;
};

int64_t number_of(const std::string &t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  int64_t v = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 1000000) v = v * 10 + (t[i++] - '0');
  return neg ? -v : v;
}

std::string upper(std::string t) {
  for (char &c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

std::string trim(const std::string &t) {
  const size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

std::string replace_all(std::string t, const std::string &from, const std::string &to) {
  for (size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + to.size()))
    t.replace(at, from.size(), to);
  return t;
}

std::string braces(const std::string &t) {
  return replace_all(replace_all(t, "<<", "{{"), ">>", "}}");
}

bool has_markup(const std::string &t) {
  return t.find("<<") != std::string::npos && t.find(">>") != std::string::npos;
}

// The end of a markup block starting at i ("{{" or "<<"), or npos when it is none.
size_t block_end(const std::string &m, size_t i) {
  if (i + 1 >= m.size()) return std::string::npos;
  if (m.compare(i, 2, "{{") == 0) {
    const size_t e = m.find("}}", i + 2);
    return e == std::string::npos ? e : e + 2;
  }
  if (m.compare(i, 2, "<<") == 0) {
    const size_t e = m.find(">>", i + 2);
    return e == std::string::npos ? e : e + 2;
  }
  return std::string::npos;
}

// The data fields of a mask, left to right; markup blocks and '\'-escaped characters are text.
std::vector<field> scan_fields(const std::string &m) {
  std::vector<field> out;
  for (size_t i = 0; i < m.size();) {
    const size_t be = block_end(m, i);
    if (be != std::string::npos) {
      i = be;
      continue;
    }
    const char c = m[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '/' && i + 1 < m.size() && (m[i + 1] == '-' || m[i + 1] == '/')) {
      const size_t e = m.find('/', i + 2);
      const size_t end = e == std::string::npos ? m.size() : e + 1;
      out.push_back({i, end - i, fk_date});
      i = end;
      continue;
    }
    if (c == '#' || (c == '$' && i + 1 < m.size() && m[i + 1] != ' ')) {
      size_t e = i;
      while (e < m.size() && std::string("#$,.^").find(m[e]) != std::string::npos) ++e;
      out.push_back({i, e - i, fk_number});
      i = e;
      continue;
    }
    if (c == '~') {
      out.push_back({i, 1, fk_tilde});
      ++i;
      continue;
    }
    if (c == '!') {
      out.push_back({i, 1, fk_bang});
      ++i;
      continue;
    }
    if (c == '\'' || c == '`') {
      const size_t e = m.find(c, i + 1);
      if (e != std::string::npos) {
        out.push_back({i, e - i + 1, fk_quoted});
        i = e + 1;
        continue;
      }
    }
    ++i;
  }
  return out;
}

// The sample width of a field; tilde: the width given.
int32_t sample_width(const std::string &m, const field &f, int32_t tilde) {
  switch (f.kind) {
    case fk_bang:
      return 1;
    case fk_number:
      return static_cast<int32_t>(f.len);
    case fk_tilde:
      return tilde;
    case fk_date:
      return static_cast<int32_t>(f.len);
    case fk_quoted: {
      int32_t blanks = 0;
      for (size_t k = f.at + 1; k < f.at + f.len - 1 && m[k] != '{'; ++k) blanks += m[k] == ' ';
      return 2 + blanks;
    }
  }
  return 0;
}

// The sample of a field: its number, then 'x' to the width.
std::string sample(int32_t number, int32_t width) {
  std::string s = std::to_string(number);
  if (static_cast<int32_t>(s.size()) < width) s.append(static_cast<size_t>(width) - s.size(), 'x');
  s.resize(static_cast<size_t>(width));
  return s;
}

// Every data field replaced by its sample, numbered from *number on (a field of width 0 takes
// no number); a '/' left over becomes a blank. tilde_width(at) gives a tilde field's width.
template <typename F>
std::string fill_samples(const std::string &m, int32_t *number, F tilde_width) {
  std::string out;
  size_t at = 0;
  for (const field &f : scan_fields(m)) {
    out += m.substr(at, f.at - at);
    const int32_t w = sample_width(m, f, f.kind == fk_tilde ? tilde_width(f.at) : 0);
    if (w > 0) out += sample((*number)++, w);
    at = f.at + f.len;
  }
  out += m.substr(at);
  // Outside markup a '/' is no text of its own.
  std::string clean;
  for (size_t i = 0; i < out.size();) {
    const size_t be = block_end(out, i);
    if (be != std::string::npos) {
      clean += out.substr(i, be - i);
      i = be;
      continue;
    }
    if (out[i] == '\\' && i + 1 < out.size()) {
      clean += out.substr(i, 2);
      i += 2;
      continue;
    }
    clean += out[i] == '/' ? ' ' : out[i];
    ++i;
  }
  return clean;
}

// Every field as a run of 'x' (the header items' sample).
std::string fill_x(const std::string &m) {
  std::string out;
  size_t at = 0;
  for (const field &f : scan_fields(m)) {
    out += m.substr(at, f.at - at);
    out.append(f.len, 'x');
    at = f.at + f.len;
  }
  return out + m.substr(at);
}

// A value with up to two decimals, in hundredths.
bool parse_hundredths(const std::string &t, int64_t *h) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && t[i] == '-') neg = true, ++i;
  int64_t whole = 0, frac = 0;
  bool digits = false;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && whole < 100000000)
    whole = whole * 10 + (t[i++] - '0'), digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    int n = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      if (n < 2) frac = frac * 10 + (t[i] - '0');
      ++n, ++i, digits = true;
    }
    if (n == 1) frac *= 10;
  }
  if (!digits || i != t.size()) return false;
  *h = (whole * 100 + frac) * (neg ? -1 : 1);
  return true;
}

// An item "name[=]value" split; false when the item is not a name and a number.
bool split_item(const std::string &item, std::string *name, std::string *eq, int64_t *h) {
  size_t i = 0;
  while (i < item.size() && std::isalpha(static_cast<unsigned char>(item[i]))) ++i;
  if (i == 0) return false;
  *name = item.substr(0, i);
  size_t v = i;
  *eq = "";
  if (v < item.size() && item[v] == '=') *eq = "=", ++v;
  return parse_hundredths(item.substr(v), h);
}

bool bare_number(const std::string &item) {
  int64_t h = 0;
  return parse_hundredths(trim(item), &h);
}

std::vector<std::string> split(const std::string &t, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t e = t.find(sep, at);
    out.push_back(t.substr(at, e == std::string::npos ? std::string::npos : e - at));
    if (e == std::string::npos) break;
    at = e + 1;
  }
  return out;
}

// One markup block's items in pixels (Algorithm of the header texts).
std::string block_pixels(const std::string &inside, int16_t off) {
  std::vector<std::string> items = split(inside, ',');
  std::vector<std::string> out;
  const int64_t shift = int64_t(off) * 100;
  for (size_t k = 0; k < items.size(); ++k) {
    const std::string &it = items[k];
    std::string name, eq;
    int64_t h = 0;
    if (!split_item(it, &name, &eq, &h)) {
      out.push_back(it);
      continue;
    }
    const std::string lname = upper(name);
    if (lname == "X" || lname == "H" || lname == "R" || lname == "MI") {
      out.push_back(name + eq + rg_hundredths(8 * (h - shift)));
    } else if (lname == "HL" || lname == "VL") {
      const bool hl = lname == "HL";
      out.push_back(name + eq + rg_hundredths((hl ? 8 : 14) * h));
      if (k + 1 >= items.size() || !bare_number(items[k + 1])) out.push_back(hl ? ".05" : ".1");
    } else if (lname == "V" || lname == "Y") {
      out.push_back(name + eq + rg_hundredths(14 * h));
    } else if (lname == "BX") {
      // Left and top are places, width and depth lengths: only the left moves with the scroll.
      out.push_back(name + eq + rg_hundredths(8 * (h - shift)));
      const int64_t scale[3] = {14, 8, 14};
      for (int j = 0; j < 3 && k + 1 < items.size() && bare_number(items[k + 1]); ++j) {
        int64_t v = 0;
        parse_hundredths(trim(items[++k]), &v);
        out.push_back(rg_hundredths(scale[j] * v));
      }
    } else {
      out.push_back(it);
    }
  }
  std::string joined;
  for (size_t k = 0; k < out.size(); ++k) joined += (k ? "," : "") + out[k];
  return joined;
}

// Adjacent blocks "}}{{" merged into one (", ") unless the first one draws.
std::string merge_blocks(const std::string &t) {
  static const char *keep[] = {"b=", "bt", "w=", "hl", "vl", "ht", "vt", "bx"};
  std::string out = t;
  for (size_t at = out.find("}}{{"); at != std::string::npos; at = out.find("}}{{", at + 1)) {
    const size_t open = out.rfind("{{", at);
    const std::string last =
        open == std::string::npos ? "" : split(out.substr(open + 2, at - open - 2), ',').back();
    const std::string lt = trim(last);
    bool draws = false;
    for (const char *k : keep)
      if (lt.compare(0, 2, k) == 0) draws = true;
    if (draws) continue;
    out.replace(at, 4, ", ");
  }
  return out;
}

// Positions x, r, cn and widths l of a body line's blocks in pixels.
std::string body_pixels(const std::string &t, int16_t off) {
  std::string out;
  for (size_t i = 0; i < t.size();) {
    if (t.compare(i, 2, "{{") == 0) {
      const size_t e = t.find("}}", i + 2);
      if (e == std::string::npos) {
        out += t.substr(i);
        break;
      }
      std::vector<std::string> items = split(t.substr(i + 2, e - i - 2), ',');
      std::string joined;
      for (size_t k = 0; k < items.size(); ++k) {
        std::string it = items[k];
        std::string name, eq;
        int64_t h = 0;
        const std::string lead = it.substr(0, it.find_first_not_of(' '));
        if (split_item(trim(it), &name, &eq, &h)) {
          const int64_t shift = int64_t(off) * 100;
          if (name == "x")
            it = lead + name + eq + rg_hundredths(8 * (h - shift));
          else if (name == "r" || name == "cn")
            it = lead + name + eq + rg_hundredths(8 * (h - shift) + 800);
          else if (name == "l")
            it = lead + name + eq + rg_hundredths(8 * h);
        }
        joined += (k ? "," : "") + it;
      }
      out += "{{" + joined + "}}";
      i = e + 2;
      continue;
    }
    out += t[i++];
  }
  return out;
}

// The width l of the ",l" or "{{l" item in front of position at, -1 when none.
int32_t width_in_front(const std::string &t, size_t at) {
  const size_t open = t.rfind("{{", at);
  if (open == std::string::npos) return -1;
  const size_t close = t.find("}}", open);
  if (close == std::string::npos || close > at) return -1;
  for (const std::string &it : split(t.substr(open + 2, close - open - 2), ',')) {
    std::string name, eq;
    int64_t h = 0;
    if (split_item(trim(it), &name, &eq, &h) && name == "l") return static_cast<int32_t>(h / 100);
  }
  return -1;
}

struct body_column {
  std::string data, title[3];
};

// One body column's data part and title parts.
body_column compose_column(std::string mask, int32_t column, char just, bool hot,
                           const std::string &titles, char title_just, bool with_titles) {
  body_column out;
  if (has_markup(mask)) mask += font_reset;
  const int32_t w = rg_visible_width(mask);
  int64_t x = 0;
  if (just == 'C')
    x = int64_t(column) * 100 - 100 + int64_t(w) * 50;
  else if (just == 'R')
    x = int64_t(w + column - 2) * 100;
  else
    x = int64_t(column) * 100 - 100;
  std::vector<field> fields = scan_fields(mask);
  std::string text = mask;
  bool tilde_done = false;
  int32_t closes = 0;
  for (size_t k = fields.size(); k-- > 0;) {
    const field &f = fields[k];
    const bool wide = f.kind == fk_date || f.kind == fk_tilde;
    // A tilde field stands for the whole value: as wide as the column's mask.
    const int32_t width = f.kind == fk_date ? static_cast<int32_t>(f.len) : w;
    std::string pos;
    if (just == 'C')
      pos = "{{cn" + rg_hundredths(x - 100);
    else if (just == 'R')
      pos = "{{r" + rg_hundredths(x - 100);
    else
      pos = "{{x" + rg_hundredths(x);
    std::string block;
    if (hot && !tilde_done && wide) {
      block = pos + "}}~{{l" + std::to_string(width - 1) + "}}";
      tilde_done = true;
    } else {
      block = pos + (wide ? ",l" + std::to_string(width - 1) : "") + "}}";
      if (hot && !tilde_done) block = just == 'R' ? "~" + block : block + "~";
    }
    if (hot) {
      block += "{";
      ++closes;
    }
    std::string body = f.kind == fk_date ? "~" : mask.substr(f.at, f.len);
    text.replace(f.at, f.len, block + body);
  }
  text.append(static_cast<size_t>(closes), '}');
  if (fields.empty() && !mask.empty()) {
    // Without a field (a wrapping text between two '/', a plain text) the whole mask is
    // placed by its justification as one text.
    if (just == 'C')
      text = "{{cn" + rg_hundredths(x - 100) + "}}" + mask;
    else if (just == 'R')
      text = "{{r" + rg_hundredths(x - 100) + "}}" + mask;
    else
      text = "{{x" + rg_hundredths(x) + "}}" + mask;
  }
  out.data = text;
  if (!with_titles) return out;
  std::vector<std::string> parts = split(titles, '\\');
  for (size_t k = 0; k < 3 && k < parts.size(); ++k) {
    std::string p = parts[k];
    if (has_markup(p)) p += font_reset;
    const size_t a = p.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    p = p.substr(a);
    std::string pos;
    if (title_just == 'C')
      pos = "{{cn" + rg_hundredths(int64_t(column) * 100 + int64_t(w) * 50 - 200);
    else if (title_just == 'R')
      pos = "{{r" + rg_hundredths(int64_t(w + column - 3) * 100);
    else
      pos = "{{x" + rg_hundredths(int64_t(column - 1) * 100);
    out.title[k] = pos + "}}" + p;
  }
  return out;
}

// The subtotal store's items: prompt number -> lines (the packed layout of the subtotals).
std::map<uint16_t, std::vector<std::string>> unpack_subtotal(const std::string &packed) {
  static constexpr uint16_t order[] = {53, 62, 63, 64, 65, 66, 67, 68, 70,
                                       71, 72, 73, 74, 75, 76, 77, 78};
  std::map<uint16_t, std::vector<std::string>> out;
  std::vector<std::string> items = split(packed, '\xFE');
  for (size_t k = 0; k < sizeof order / sizeof order[0]; ++k)
    out[order[k]] = k < items.size() && !items[k].empty() ? split(items[k], '\xFD')
                                                          : std::vector<std::string>{};
  return out;
}

bool visible(const rg_view &v, int32_t row) {
  return v.row_offset < row && row < v.row_offset + v.rows;
}

// The mask renderer's text of one item at (row, column): fields numbered from item_no.
std::string render_mask(std::string mask, int32_t column, char just, int32_t item_no, int32_t tilde,
                        int16_t off) {
  if (has_markup(mask)) mask += font_reset;
  mask = braces(mask);
  const std::string u = upper(trim(mask));
  if (u.find("LINE") != std::string::npos) {
    const size_t open = u.find('(');
    const int64_t n = open == std::string::npos ? 0 : number_of(u.substr(open + 1));
    const bool dbl = u.find("DOUBLELINE(") != std::string::npos;
    int64_t start = column;
    if (just == 'C') start = column + n / 2 - (dbl ? 2 : 1);
    if (just == 'R') start = column + n - 2;
    std::string line = dbl ? "{{v5,hl" + std::to_string(8 * n) + ",.05}}{{v2,hl" +
                                 std::to_string(8 * n) + ",.05}}{{v-7}}"
                           : "{{v6,hl" + std::to_string(8 * n) + ",.05}}{{v-6}}";
    return "{{x" + std::to_string(8 * (start - 1 - off)) + "}}" + line;
  }
  int32_t number = item_no;
  std::string text = fill_samples(mask, &number, [&](size_t) { return tilde; });
  std::string pos;
  if (just == 'C')
    pos = "{{cn" + std::to_string(8 * (column - 1 - off)) + "}}";
  else if (just == 'R')
    pos = "{{r" + std::to_string(8 * (column - off)) + "}}";
  else
    pos = "{{x" + std::to_string(8 * (column - 1 - off)) + "}}";
  return pos + text;
}

}  // namespace

bool rg_form_lines::has(uint16_t prompt, size_t line) const {
  const auto it = prompts.find(prompt);
  return it != prompts.end() && line >= 1 && line <= it->second.size();
}

std::string rg_form_lines::line(uint16_t prompt, size_t line) const {
  return has(prompt, line) ? prompts.at(prompt)[line - 1] : std::string();
}

size_t rg_form_lines::count(uint16_t prompt) const {
  const auto it = prompts.find(prompt);
  return it == prompts.end() ? 0 : it->second.size();
}

bool operator==(const rg_header_item &a, const rg_header_item &b) {
  return a.row == b.row && a.column == b.column && a.placement == b.placement && a.line == b.line;
}

bool operator==(const rg_row_text &a, const rg_row_text &b) {
  return a.row == b.row && a.x == b.x && a.text == b.text && a.colour == b.colour;
}

std::string rg_hundredths(int64_t h) {
  const bool neg = h < 0;
  const int64_t a = neg ? -h : h;
  std::string s = std::to_string(a / 100);
  const int64_t f = a % 100;
  if (f) {
    s += '.';
    s += static_cast<char>('0' + f / 10);
    if (f % 10) s += static_cast<char>('0' + f % 10);
  }
  return (neg ? "-" : "") + s;
}

std::string rg_markup_pixels(const std::string &text, int16_t col_offset) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "{{") == 0) {
      const size_t e = text.find("}}", i + 2);
      if (e == std::string::npos) {
        out += text.substr(i);
        break;
      }
      out += "{{" + block_pixels(text.substr(i + 2, e - i - 2), col_offset) + "}}";
      i = e + 2;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string rg_line_mask(const std::string &mask, int16_t hidden_cols) {
  const std::string u = upper(trim(mask));
  if (u.find("LINE") == std::string::npos) return "";
  const size_t open = u.find('(');
  int64_t n = open == std::string::npos ? 0 : number_of(u.substr(open + 1));
  n = std::max<int64_t>(0, n - hidden_cols);
  if (u.find("DOUBLELINE(") != std::string::npos)
    return "{{v5,hl" + std::to_string(8 * n) + ",.05}}{{x0,v2,hl" + std::to_string(8 * n) +
           ",.05}}";
  return "{{v6,hl" + std::to_string(8 * n) + ",.05}}";
}

int32_t rg_visible_width(const std::string &mask) {
  int32_t w = 0;
  for (size_t i = 0; i < mask.size();) {
    if (mask.compare(i, 2, "<<") == 0) {
      const size_t e = mask.find(">>", i + 2);
      if (e != std::string::npos) {
        i = e + 2;
        continue;
      }
    }
    ++w, ++i;
  }
  return w;
}

bool rg_pan_step(int16_t mouse_x, int16_t mouse_y, int16_t *drag_x, int16_t *drag_y,
                 int16_t *col_offset, int16_t *row_offset) {
  const int32_t dx = (mouse_x - *drag_x) / 8;  // truncated toward zero
  const int32_t dy = (mouse_y - *drag_y) / 14;
  if (dx) *drag_x = mouse_x;
  if (dy) *drag_y = mouse_y;
  *col_offset = static_cast<int16_t>(std::clamp<int32_t>(*col_offset - dx, 0, rg_col_offset_max));
  *row_offset = static_cast<int16_t>(std::max<int32_t>(*row_offset - dy, 0));
  return dx || dy;
}

rg_layout rg_compose(const rg_form_lines &form, const rg_view &view, bool data_export) {
  rg_layout out;
  const std::string width = form.line(18, 1);
  out.page_last_col = width.empty() ? 0 : static_cast<int16_t>(number_of(width) - 1);
  const int16_t off = view.col_offset;

  // Header items.
  for (size_t p = 1; form.has(34, p); ++p) {
    const std::string row_text = form.line(34, p);
    if (row_text.empty()) continue;
    const auto row = static_cast<int16_t>(number_of(row_text));
    out.last_row = std::max(out.last_row, row);
    const std::string data = upper(form.line(36, p));
    const std::string col = trim(form.line(35, p));
    if (data.compare(0, 9, "TITLE BAR") == 0) {
      out.title_row = row;
      out.title_col = static_cast<int16_t>(std::max<int64_t>(1, number_of(col)));
      continue;
    }
    const auto line = static_cast<uint8_t>(p);
    if (!col.empty() && (std::isdigit(static_cast<unsigned char>(col[0])) || col[0] == '-')) {
      out.header.push_back({row, static_cast<int16_t>(number_of(col)), 'A', line});
    } else if (!col.empty() && std::string("CLR").find(static_cast<char>(std::toupper(
                                   static_cast<unsigned char>(col[0])))) != std::string::npos) {
      out.header.push_back(
          {row, 1, static_cast<char>(std::toupper(static_cast<unsigned char>(col[0]))), line});
    } else {
      // Any other column: the mask alone, when it still holds an unclosed "<<".
      std::string m = form.line(38, p);
      for (size_t a = m.find("<<"); a != std::string::npos; a = m.find("<<")) {
        const size_t b = m.find(">>", a);
        if (b == std::string::npos) break;
        m.erase(a, b + 2 - a);
      }
      if (m.find("<<") != std::string::npos && visible(view, row))
        out.texts.push_back(
            {row, 20, render_mask(form.line(38, p), 1, 'L', 1, out.page_last_col, off), 0});
    }
  }
  const bool title_bar = out.title_row != 0;
  if (!title_bar) out.title_row = static_cast<int16_t>(out.last_row + 1);

  // Body columns.
  std::string lines[4];
  for (size_t v = 1; form.has(46, v) || form.has(49, v); ++v) {
    const std::string col_text = trim(form.line(40, v));
    if (col_text == "0") continue;
    const std::string j = form.line(47, v);
    const std::string tj = form.line(50, v);
    body_column c = compose_column(
        form.line(46, v), static_cast<int32_t>(number_of(col_text)),
        j.empty() ? 'L' : static_cast<char>(std::toupper(j[0])), form.line(48, v) == "Y",
        form.line(49, v), tj.empty() ? 'L' : static_cast<char>(std::toupper(tj[0])), title_bar);
    lines[0] += c.data;
    for (int k = 0; k < 3; ++k) lines[k + 1] += c.title[k];
  }
  for (std::string &l : lines) {
    if (l.size() > line_max) l.resize(line_max);
    l = braces(l);
  }

  // The title bar's column: the page may not reach past column 513.
  const int16_t page_width = static_cast<int16_t>(out.page_last_col + 1);
  if (out.title_col + page_width - 1 > title_col_limit)
    out.title_col = static_cast<int16_t>(title_col_limit + 1 - page_width);
  if (out.title_col < 1) out.title_col = 1;
  out.body_composed = !(out.title_col + out.page_last_col < off);
  out.data_line = lines[0];
  for (int k = 0; k < 3; ++k) out.titles[k] = lines[k + 1];
  if (out.body_composed) {
    out.big = lines[0] + line_mark + lines[1] + line_mark + lines[2] + line_mark + lines[3];
    if (out.big.size() > big_max) out.big.resize(big_max);
  }

  // The body rows drawn: titles, then the data line with its samples.
  const int16_t body_x = static_cast<int16_t>(12 + 8 * std::max(out.title_col - off, 1));
  // The positions inside the body lines move by the part of the scroll that the box's start
  // does not take up already: the whole scroll for a title bar at column 1, none while the
  // title bar's column is still in view.
  const auto body_off = static_cast<int16_t>(std::max(0, off - (out.title_col - 1)));
  int16_t row = out.title_row;
  for (int k = 1; k <= 3 && out.body_composed; ++k) {
    if (lines[k].empty()) continue;
    ++row;
    out.last_row = std::max(out.last_row, row);
    if (visible(view, row))
      out.texts.push_back({row, body_x, body_pixels(merge_blocks(lines[k]), body_off), 0});
  }

  // Header items: by column, then row; a group of one row and placement is one text. Items
  // placed by "C" and "R" stand where the program prints them: on a page at least 80 columns
  // wide, whatever the page width says (an empty one included).
  const int32_t print_last_col = std::max<int32_t>(out.page_last_col, print_width_min - 1);
  std::vector<rg_header_item> &h = out.header;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < h.size(); ++i) {
      const uint32_t a = uint32_t(uint16_t(h[i].column)) << 16 | uint16_t(h[i].row);
      const uint32_t b = uint32_t(uint16_t(h[i + 1].column)) << 16 | uint16_t(h[i + 1].row);
      if (a > b) std::swap(h[i], h[i + 1]), swapped = true;
    }
  }
  for (size_t i = 0; i < h.size();) {
    size_t e = i + 1;
    while (e < h.size() && h[e].row == h[i].row && h[e].placement == h[i].placement &&
           h[i].placement != 'A')
      ++e;
    std::string text;
    // A group that draws a line: its length in columns, -1 when it is a text.
    int64_t line_cols = -1;
    for (size_t k = i; k < e; ++k) {
      std::string m = form.line(38, h[k].line);
      if (k == i && !rg_line_mask(m, 0).empty()) {
        const size_t open = m.find('(');
        line_cols =
            open == std::string::npos ? 0 : std::max<int64_t>(0, number_of(m.substr(open + 1)));
      }
      if (has_markup(m)) m += font_reset;
      // A centred or right line is placed whole by its position below.
      const bool placed = h[k].placement == 'C' || h[k].placement == 'R';
      const int16_t hidden =
          placed ? int16_t(0) : static_cast<int16_t>(std::max(0, off - (h[k].column - 1)));
      std::string t = rg_line_mask(m, hidden);
      if (t.empty()) t = rg_markup_pixels(braces(fill_x(m)), off);
      if (k > i && !data_export) text += ' ';
      text += t;
    }
    if (text.size() > item_max) text.resize(item_max);
    std::string pos;
    switch (h[i].placement) {
      case 'L':
        pos = "{{x" + std::to_string(-8 * off) + "}}";
        break;
      case 'C':
        // As the header routine prints it: a text centred on (W - 1) / 2 columns, a position
        // that, as in the body lines, stands one column further on the page; a line of N
        // columns from (W - N) / 2.
        if (line_cols >= 0)
          pos = "{{x" + std::to_string(4 * (print_last_col + 1 - line_cols) - 8 * off) + "}}";
        else
          pos = "{{cn" + std::to_string(4 * print_last_col - 8 * off + 8) + "}}";
        break;
      case 'R':
        // A text and a line end with the page's last column.
        if (line_cols >= 0)
          pos = "{{x" + std::to_string(8 * (print_last_col + 1 - line_cols - off)) + "}}";
        else
          pos = "{{r" + std::to_string(8 * (print_last_col - off) + 8) + "}}";
        break;
      default:
        pos = "{{x" + std::to_string(8 * (h[i].column - off) - 8) + "}}";
    }
    if (visible(view, h[i].row)) out.texts.push_back({h[i].row, 20, pos + text, 0});
    i = e;
  }

  // The data line.
  out.data_row = static_cast<int16_t>(out.last_row + 1);
  out.last_row = out.data_row;
  if (out.body_composed && !lines[0].empty() && visible(view, out.data_row)) {
    const std::string merged = merge_blocks(lines[0]);
    int32_t number = 1;
    const std::string filled = fill_samples(merged, &number, [&](size_t at) {
      const int32_t l = width_in_front(merged, at);
      return l >= 0 ? l + 1 : 1;
    });
    out.texts.push_back({out.data_row, body_x, body_pixels(filled, body_off), 0});
  }

  // Subtotals: a separator row each; only the shown one's items are drawn.
  const size_t subs = form.count(rg_pmt::sub_store);
  const auto shown = static_cast<size_t>(number_of(form.line(rg_pmt::sub_loaded, 1)));
  for (size_t k = 1; k <= subs; ++k) {
    const int16_t sep = static_cast<int16_t>(out.last_row + 1);
    out.last_row = sep;
    if (visible(view, sep))
      out.texts.push_back(
          {sep, 20,
           "{{v6,hl112,.05}}{{v-6}}Subtotal " + std::to_string(k) + "{{v6,hl4480,.05}}{{v-6}}",
           grey_text});
    std::map<uint16_t, std::vector<std::string>> sub;
    if (k == shown) {
      for (uint16_t p : {70, 71, 76, 78})
        sub[p] = form.prompts.count(p) ? form.prompts.at(p) : std::vector<std::string>{};
    } else {
      sub = unpack_subtotal(form.line(rg_pmt::sub_store, k));
    }
    const std::vector<std::string> &rows = sub[70];
    int32_t item_no = 0;
    for (size_t l = 0; l < rows.size(); ++l) {
      if (rows[l].empty()) continue;
      const auto r = static_cast<int16_t>(sep + number_of(rows[l]));
      out.last_row = std::max(out.last_row, r);
      if (k != shown) continue;
      const int32_t column = static_cast<int32_t>(
          std::max<int64_t>(1, number_of(l < sub[71].size() ? sub[71][l] : "")));
      if (!visible(view, r) || column - 1 > off + view.cols) continue;
      ++item_no;
      const std::string j = l < sub[78].size() ? sub[78][l] : "";
      const std::string next_col = l + 1 < sub[71].size() ? sub[71][l + 1] : "";
      const int32_t tilde =
          next_col.empty() ? out.page_last_col : static_cast<int32_t>(number_of(next_col) + 1);
      out.texts.push_back({r, 20,
                           render_mask(l < sub[76].size() ? sub[76][l] : "", column,
                                       j.empty() ? 'L' : static_cast<char>(std::toupper(j[0])),
                                       item_no, tilde, off),
                           0});
    }
  }
  return out;
}
