// The page header routine of the report program (header:), which the run time calls at the top
// of every page: the form's header items at their rows and columns, the body's column titles,
// the gray bars behind the body lines and the row at which the body begins. The values the
// items print are held in hd_str, numbered across the routine; a counting run of the same code
// before the declarations tells make_code1 how many texts to declare.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/rt/string.h"
#include "gen_out.h"
#include "layout.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr char q = '"';
constexpr uint16_t item_row = 34, item_col = 35, item_data = 37, item_mask = 38;
constexpr char font_reset[] = "<<f=,a=,s=,c=>>";
constexpr size_t line_length_max = 59;  // characters of a line item's length text

int32_t number(const std::string &t) {
  return str_to_long(t.c_str());
}

std::string quoted(const std::string &t) {
  return q + t + q;
}

// Hundredths of a column written with exactly two decimals (3950 gives "39.50").
std::string two_decimals(int64_t h) {
  const bool neg = h < 0;
  const int64_t a = neg ? -h : h;
  const int64_t f = a % 100;
  return (neg ? "-" : "") + std::to_string(a / 100) + "." + static_cast<char>('0' + f / 10) +
         static_cast<char>('0' + f % 10);
}

bool has_both_marks(const std::string &t) {
  return t.find("<<") != std::string::npos && t.find(">>") != std::string::npos;
}

// A mask that draws a line: "DOUBLELINE(n)", "SINGLELINE(n)" or "LINE(n)", n its length text.
struct drawn_line {
  bool is = false;
  bool twice = false;  // a double line
  std::string length;
};

drawn_line line_item(const std::string &mask) {
  drawn_line d;
  if (rg_find_nocase(mask, "LINE") == std::string::npos) return d;
  const std::string u = rg_upper(rg_trim(mask));
  d.twice = u.rfind("DOUBLELINE(", 0) == 0;
  if (!d.twice && u.rfind("SINGLELINE(", 0) != 0 && u.rfind("LINE(", 0) != 0) return d;
  const size_t open = u.find('(') + 1;
  const size_t close = u.find(')', open);
  d.length = u.substr(open, close == std::string::npos ? std::string::npos : close - open);
  if (d.length.size() > line_length_max) d.length.resize(line_length_max);
  d.is = true;
  return d;
}

// Inside one markup block: each key ("hl", "vl") whose digits after it are not followed by ','
// and a digit gets add after the digits. A key without digits after it is left as written.
void add_thickness(std::string *block, const char *key, const char *add) {
  std::string &b = *block;
  for (size_t at = b.find(key); at != std::string::npos; at = b.find(key, at + 2)) {
    size_t d = at + 2;
    while (d < b.size() && !std::isdigit(static_cast<unsigned char>(b[d]))) ++d;
    if (d == b.size()) continue;
    while (d < b.size() && std::isdigit(static_cast<unsigned char>(b[d]))) ++d;
    if (d + 1 < b.size() && b[d] == ',' && std::isdigit(static_cast<unsigned char>(b[d + 1])))
      continue;
    b.insert(d, add);
  }
}

// The routine's writer. One counter over the whole routine numbers the header values: every
// use takes the next number.
class header_routine {
 public:
  // counting: nothing is written, only the values are numbered.
  explicit header_routine(bool counting) : counting_(counting) {}
  int16_t run();
  int32_t values() const { return taken_; }

 private:
  rg_state &s_ = rg();
  rg_program_out out_;
  bool counting_;
  int32_t taken_ = 0;
  int32_t width_ = 80;  // the layout width W

  void write() {
    if (counting_)
      out_.discard();
    else
      out_.write();
  }
  void section(uint16_t n) {
    if (!counting_) out_.section(n);
  }
  std::string next_value() { return "hd_str(" + std::to_string(++taken_) + ")"; }
  std::string value(const std::string &e, bool first_pass);
  void placed_items();
  void column_items();
  void titles();
};

// The value of one item, its translation e: a statement's assignments to DATA become the next
// header values, in the first pass a plain translation gives one value per expression, in the
// second it is printed as it stands. The text appended to the print line's value list.
std::string header_routine::value(const std::string &e, bool first_pass) {
  if (e.empty()) return "";
  if (rg_has_if(e) || rg_find_nocase(e, "DATA") != std::string::npos) {
    std::string t = e;
    std::string last;
    if (rg_replace_data(&t, [&] { return last = next_value(); })) {
      out_.line(t);
      write();
      return "," + last;
    }
  }
  if (!first_pass) return static_cast<unsigned char>(e[0]) < 0x80 ? "," + e : "";
  std::string list;
  for (const std::string &x : rg_header_expressions(e)) {
    const std::string v = next_value();
    out_.line(v + " = " + x);
    write();
    list += "," + v;
  }
  return list;
}

// Pass 1: the items placed by "L", "C" or "R"; one print line per group of one row and
// placement, in the order of the painter's table.
void header_routine::placed_items() {
  std::vector<rg_header_item> items;
  for (const rg_header_item &h : s_.header)
    if (h.placement == 'L' || h.placement == 'C' || h.placement == 'R') items.push_back(h);
  for (size_t i = 0; i < items.size() && !out_.failed;) {
    const rg_header_item &first = items[i];
    std::string text, list;
    size_t e = i;
    for (; e < items.size() && items[e].row == first.row && items[e].placement == first.placement;
         ++e) {
      if (e > i) text += ' ';
      text += rg_line(item_mask, items[e].line);
      if (has_both_marks(text)) text += font_reset;
      list += value(rg_line(item_data, items[e].line), true);
    }
    i = e;
    const std::string at = "??[" + std::to_string(first.row - 1) + ",0]";
    const std::string last_col = std::to_string(width_ - 1);
    const drawn_line d = line_item(text);
    std::string line;
    if (d.is) {
      const std::string n = d.length;
      if (first.placement == 'L') {
        line = d.twice ? "{{y.4,hl" + n + ",.05}}{{x0,y.6,hl}}" : "{{y.5,hl" + n + ",.05}}";
      } else {
        // A centred line starts where the painter centres it: (W - N) / 2.
        const std::string open = first.placement == 'R'
                                     ? "{{r" + last_col
                                     : "{{x" + two_decimals(int64_t(width_ - number(n)) * 50);
        line = d.twice ? open + ",y.4,hl" + n + ",.05}}" + open + ",y.6,hl}}"
                       : open + ",y.5,hl" + n + ",.05}}";
      }
      line = at + quoted(line);
    } else if (first.placement == 'C') {
      line = at + quoted("{{cn" + two_decimals((int64_t(width_) * 100 - 100) / 2) + "}}" + text) +
             list;
    } else if (first.placement == 'R') {
      line = at + quoted("{{r" + last_col + "}}" + text) + list;
    } else {
      line = at + quoted(text) + list;
    }
    out_.line(rg_header_markup(line));
    write();
  }
}

// Pass 2: the items at a numeric column, line by line of the masks up to the first empty one.
void header_routine::column_items() {
  for (uint16_t y = 1; !out_.failed; ++y) {
    const std::string mask = rg_line(item_mask, y);
    if (mask.empty()) break;
    const int32_t c = number(rg_line(item_col, y));
    if (c == 0 || mask.rfind("TITLE BAR", 0) == 0) continue;
    const std::string r = std::to_string(number(rg_line(item_row, y)) - 1);
    const drawn_line d = line_item(mask);
    if (d.is) {
      const std::string open = "{{x" + std::to_string(c - 1);
      const std::string n = d.length;
      out_.line("??[" + r + ",0]" +
                quoted(d.twice ? open + ",y.4,hl" + n + ",.05}}" + open + ",y.6,hl}}"
                               : open + ",y.5,hl" + n + ",.05}}"));
    } else {
      std::string t = mask;
      if (has_both_marks(t)) t += font_reset;
      t = rg_header_markup(t);
      const std::string v = value(rg_line(item_data, y), false);
      out_.line("??[" + r + "," + std::to_string(c - 1) + "]" + quoted(t) + v);
    }
    write();
  }
}

// The body's title lines, elements 1 to 3 of the print masks: each declared, printed on its row
// and locked as the page's k-th title.
void header_routine::titles() {
  std::string big;
  if (s_.big) {
    const char *data = static_cast<const char *>(static_cast<const void *>(s_.big->data));
    big.assign(data, strnlen(data, 8000));
  }
  std::string title[4];
  size_t from = 0;
  for (int k = 0; k < 4; ++k) {
    const size_t mark = big.find('\xFE', from);
    title[k] = big.substr(from, mark == std::string::npos ? std::string::npos : mark - from);
    if (mark == std::string::npos) break;
    from = mark + 1;
  }
  if (!title[1].empty()) section(42);
  const int32_t p = s_.title_col - 1;
  int32_t k = 0, row = s_.title_row;
  for (int n = 1; n <= 3 && !out_.failed; ++n) {
    if (title[n].empty()) continue;
    const std::string m = "title" + std::to_string(n);
    size_t length = title[n].size() + static_cast<size_t>(p > 0 ? p : 0);
    if (length % 2) ++length;
    out_.line("string " + m + "[" + std::to_string(length) + "]");
    out_.line(m + " = " + quoted(std::string(static_cast<size_t>(p > 0 ? p : 0), ' ') + title[n]));
    // Rows count from 0 here: the titles stand on the rows below the title bar's, as the
    // layout page shows them, and the body follows the last one (rg_data_row).
    out_.line("??[" + std::to_string(row) + "," + std::to_string(p) + "]" + m);
    out_.line("lock_title(" + m + "," + std::to_string(++k) + ")");
    write();
    ++row;
  }
}

int16_t header_routine::run() {
  if (!s_.rg_header_used && !s_.rg_graybar) return 0;
  // make_code1 left the layout's last column; the routine works with the width.
  width_ = s_.page_last_col + 1;
  out_.line("");
  out_.line("header:");
  write();
  section(41);
  if (s_.rg_header_used) {
    placed_items();
    column_items();
    titles();
  }
  const std::string body_row = "_ROW = " + std::to_string(s_.data_row - 1);
  if (s_.rg_graybar) {
    out_.line(body_row);
    out_.line("for gb_row = _ROW to _BODYLENGTH step 2");
    out_.line("??[gb_row,0]" + quoted("{{c=palegray,ht" + std::to_string(width_) + ",1}}{{c=}}"));
    out_.line("next");
    write();
  }
  if (s_.rg_header_used) {
    out_.line(body_row);
    write();
    section(43);
    out_.line("return");
    write();
  }
  return out_.failed;
}

}  // namespace

std::vector<std::string> rg_header_expressions(const std::string &translation) {
  std::vector<std::string> out;
  std::string rest = translation;
  while (!rest.empty() && rest != "TITLE BAR") {
    // The first comma outside a quoted text after which the brackets balance.
    size_t cut = std::string::npos;
    bool in_text = false;
    for (size_t i = 0; i < rest.size() && cut == std::string::npos; ++i) {
      if (rest[i] == q) in_text = !in_text;
      if (rest[i] != ',' || in_text) continue;
      int32_t depth = 0;
      bool text_after = false;
      for (size_t k = i + 1; k < rest.size(); ++k) {
        const char c = rest[k];
        if (c == q) text_after = !text_after;
        if (text_after) continue;
        if (c == '(' || c == '[' || c == '{' || c == '<') ++depth;
        if (c == ')' || c == ']' || c == '}' || c == '>') --depth;
      }
      if (depth == 0) cut = i;
    }
    if (cut == std::string::npos) {
      out.push_back(rest);
      break;
    }
    out.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + 1);
  }
  return out;
}

std::string rg_header_markup(std::string line) {
  for (;;) {
    const size_t a = line.find("<<"), b = line.find(">>");
    if (a == std::string::npos || b == std::string::npos || b < a + 2) break;
    std::string block = line.substr(a + 2, b - a - 2);
    add_thickness(&block, "hl", ",.05");
    add_thickness(&block, "vl", ",.1");
    line.replace(a, b + 2 - a, "{{" + block + "}}");
  }
  return line;
}

int32_t rg_header_value_count() {
  header_routine counting(true);
  counting.run();
  return counting.values();
}

int16_t make_code3_header() {
  return header_routine(false).run();
}
