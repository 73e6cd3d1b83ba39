// The second step of the report-program generator: the routine print_data:, which turns the
// current record into one printed body line (or one exported line), and print_multi_data:,
// which prints the further elements of a field with subfields. Lines are collected into pieces
// and handed to rg2_out; no line is ever cut short.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/rt/string.h"
#include "gen_out.h"
#include "rptforms.h"
#include "text.h"

namespace {

constexpr char q = '"';

std::string quoted(const std::string &text) {
  return q + text + q;
}

int32_t number(const std::string &t) {
  return str_to_long(t.c_str());
}

// Every "DATA" standing alone becomes by; true when one did.
bool replace_data(std::string *e, const std::string &by) {
  return rg_replace_data(e, [&] { return by; }) > 0;
}

// A delimiter prompt: its single character, or the character whose decimal code it gives.
std::string delimiter(const std::string &text) {
  // A single character stands for itself even when it is a digit: "9" is the character 9, while
  // "09" is read as code 9, the tab, and "44" as a comma. An empty prompt gives no delimiter.
  if (text.size() <= 1) return text;
  return std::string(1, static_cast<char>(number(text) & 0xFF));
}

// In the export a mask ending in ':' on a column without a translation is written as a program
// line of its own, not used as a print mask.
bool ends_with_colon(const std::string &t) {
  return !t.empty() && t.back() == ':';
}

std::string trim_right(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// One field of the body print mask.
struct mask_field {
  // Positions count from 0 in the scanned mask. multi_data uses them to cut fields out, so they
  // hold only for the exact string given to scan_mask.
  size_t at = 0, length = 0;              // its characters in the mask
  bool wrap = false;                      // a wrapping text field
  int32_t width = 0;                      // its width when wrapping
  size_t mark = std::string::npos;        // the hot-spot mark before it, when its column has one
  size_t open_paren = std::string::npos;  // a "(" right before a quoted field
};

// The width a '~' at `at` takes from the layout's markup: the number after the nearest 'l' that
// follows ',' or '{'.
int32_t tilde_width(const std::string &m, size_t at) {
  // The walk goes backwards and i stays at least 1 inside the loop, so m[i - 1] exists. For
  // "{{l12}}~" it starts before position 7, finds the 'l' at 2 after a '{' and reads 12. Without
  // such a number the width is 0.
  for (size_t i = at; i-- > 1;) {
    if (m[i] == 'l' && (m[i - 1] == ',' || m[i - 1] == '{')) return number(m.substr(i + 1));
  }
  return 0;
}

// The fields of a print mask in order; hot[n] tells whether field n's column has a hot-spot
// mark (its first '~').
std::vector<mask_field> scan_mask(const std::string &m, const std::vector<bool> &hot) {
  // A field is known only by its place in this vector, and columns are matched to it by
  // column::field. The mask must therefore hold its fields in the order of the numbered columns.
  std::vector<mask_field> fields;
  size_t pending_mark = std::string::npos;
  // Asks about the field that would be added next. Fields beyond the last numbered column count as
  // not hot.
  const auto hot_here = [&] { return fields.size() < hot.size() && hot[fields.size()]; };
  for (size_t i = 0; i < m.size();) {
    const char c = m[i];
    if (c == '\\') {
      // A backslash takes the character after it out of the scan, so an escaped '#' or '/' starts
      // no field.
      i += 2;
    } else if (m.compare(i, 2, "{{") == 0) {
      // Markup is jumped over whole, because letters and signs inside it must not be read as
      // fields. Without a closing "}}" the rest of the mask is skipped.
      const size_t close = m.find("}}", i + 2);
      i = close == std::string::npos ? m.size() : close + 2;
    } else if (c == '{' || c == '}') {
      ++i;
    } else if (c == '\'' || c == '`') {
      // The field closes at the same kind of quote that opened it; when there is none it runs to
      // the end of the mask.
      const size_t close = m.find(c, i + 1);
      const size_t end = close == std::string::npos ? m.size() : close + 1;
      mask_field f;
      f.at = i;
      f.length = end - i;
      // Kept so that the parenthesis can be removed together with the field when multi_data drops
      // it.
      if (i > 0 && m[i - 1] == '(') f.open_paren = i - 1;
      f.mark = pending_mark;
      pending_mark = std::string::npos;
      fields.push_back(f);
      i = end;
    } else if (c == '/') {
      // A wrapping field reaches from one '/' to the next and its width counts both: "/-----/" is
      // 7 wide. A '/' without a partner is plain text.
      const size_t close = m.find('/', i + 1);
      if (close == std::string::npos) {
        ++i;
        continue;
      }
      mask_field f;
      f.at = i;
      f.length = close - i + 1;
      f.wrap = true;
      f.width = static_cast<int32_t>(f.length);
      f.mark = pending_mark;
      pending_mark = std::string::npos;
      fields.push_back(f);
      i = close + 1;
    } else if (c == '~') {
      // In a hot column the first '~' is the mark and the next one the field itself. For a hot
      // column and the mask "~{~}" the mark is 0 and the field is at 2; for a plain column the
      // first '~' is already the field.
      if (hot_here() && pending_mark == std::string::npos) {
        pending_mark = i;
      } else {
        mask_field f;
        f.at = i;
        f.length = 1;
        f.wrap = true;
        f.width = tilde_width(m, i);
        f.mark = pending_mark;
        pending_mark = std::string::npos;
        fields.push_back(f);
      }
      ++i;
    } else if (c == '#' || (c == '$' && i + 1 < m.size() && (m[i + 1] == '#' || m[i + 1] == '$'))) {
      // The whole run of number signs is one field, so "$###,###.##" counts once with length 11. A
      // '$' that is not followed by '#' or '$' is plain text and starts nothing.
      size_t end = i;
      while (end < m.size() && std::strchr("#*,.^$", m[end])) ++end;
      mask_field f;
      f.at = i;
      f.length = end - i;
      f.mark = pending_mark;
      pending_mark = std::string::npos;
      fields.push_back(f);
      i = end;
    } else {
      ++i;
    }
  }
  return fields;
}

// The continuation mask: only the wrapping fields and the markup stay, everything else blank.
std::string continuation_mask(const std::string &mask, bool *any_wrap) {
  // Characters are blanked in place and not removed, so the wrapped text keeps its distance from
  // the left edge under the first line.
  std::string m = trim_right(mask);
  *any_wrap = false;
  for (size_t i = 0; i < m.size();) {
    const char c = m[i];
    if (c == '\\') {
      m[i] = ' ';
      if (i + 1 < m.size()) m[i + 1] = ' ';
      i += 2;
    } else if (c == '{') {
      // Complete "{{...}}" markup is kept as it is, since it may hold the position or width of a
      // wrapping field. For a single brace only that one character is passed.
      const size_t close = m.compare(i, 2, "{{") == 0 ? m.find("}}", i + 2) : std::string::npos;
      i = close == std::string::npos ? i + 1 : close + 2;
    } else if (c == '}') {
      ++i;
    } else if (c == '\'' || c == '`') {
      const size_t close = m.find(c, i + 1);
      const size_t end = close == std::string::npos ? m.size() : close + 1;
      for (size_t k = i; k < end; ++k) m[k] = ' ';
      i = end;
    } else if (c == '/') {
      const size_t close = m.find('/', i + 1);
      if (close == std::string::npos) {
        m[i++] = ' ';
        continue;
      }
      *any_wrap = true;
      i = close + 1;
    } else if (c == '~') {
      *any_wrap = true;
      // A '~' is kept without knowing whether it is a field or a hot-spot mark, and either sets
      // any_wrap. That is why make_code2 also asks has_wrap_field.
      ++i;
    } else {
      m[i++] = ' ';
    }
  }
  return m;
}

// One body column as the print routines see it.
struct column {
  // Two numberings run side by side: field counts the numbered columns from 0 and follows the
  // mask, hot_k counts the hot spots from 1 and follows the hot_var array of the program.
  uint16_t line = 0;      // its line of the body prompts
  std::string v;          // its variable
  std::string e;          // its translation
  bool numbered = false;  // a nonzero column number
  bool hot = false;       // a hot spot (numbered, "Y")
  int32_t hot_k = 0;      // its hot_var number
  int32_t field = -1;     // its field of the mask, -1 none
};

// A column's item in a print list: its variable, or an empty text for a column without one, so
// that the values after it stay in their own fields of the mask.
std::string value_of(const column &c) {
  return c.v.empty() ? quoted("") : c.v;
}

using program_out = rg_program_out;

// An item of a print list; alone: the hot-spot item of a wrapping column, which only breaks
// the line when it already passes 70 characters.
struct list_item {
  std::string text;
  bool alone = false;
};

// "??", the title-bar column, the mask and the value list broken into lines of about 70.
void print_statement(program_out &out, const std::string &mask,
                     const std::vector<list_item> &items) {
  if (mask.empty()) return;
  const int16_t title_col = rg().title_col;
  // The column prompt counts from 1 and the printed offset from 0: title_col 5 gives "[4]", and 1
  // or less gives no offset at all.
  const std::string c = title_col > 1 ? "[" + std::to_string(title_col - 1) + "]" : "";
  if (items.empty()) {
    out.line("??" + c + quoted(mask));
    return;
  }
  out.line("??" + c + quoted(mask) + ", &");
  std::string list;
  for (const list_item &it : items) {
    if (!list.empty()) {
      // An ordinary item opens a new line only when the list already has more than 20 characters.
      // 65 characters plus an item of 10 break; 15 plus an item of 60 stay together although they
      // pass 70.
      const bool full =
          it.alone ? list.size() > 70 : list.size() > 20 && list.size() + it.text.size() > 70;
      if (full) {
        // The comma goes before the " &", so the joined lines still form one list with a comma
        // between all values.
        out.line(list + ", &");
        list.clear();
      } else {
        list += ",";
      }
    }
    list += it.text;
  }
  out.line(list);
}

// The hot-spot prompt holds the data and, after its first comma, a name. If that name is left
// empty it is taken from the text after " of ": "NAME of CUSTOMERS$," gives "CUSTOMERS". Without
// any comma the name stays empty. The name is settled before the data is rewritten for MULT1, so
// the rewriting cannot alter it.
std::string hotspot_line(const rg_state &s, uint16_t line, int32_t k, bool several) {
  std::string h = rg_line(44, line), t;
  const size_t comma = h.find(',');
  if (comma != std::string::npos) {
    t = h.substr(comma + 1);
    h = h.substr(0, comma);
    if (t.empty()) {
      const size_t of = rg_find_nocase(h, " of ");
      if (of != std::string::npos) t = h.substr(of + 4);
      if (!t.empty() && t.back() == '$') t.pop_back();
    }
  }
  if (s.rg_multi_seen) multi_to_mult1(&h, static_cast<int16_t>(s.rg_index_mode));
  const std::string head = several ? "get_hotspot_ex(" : "get_hotspot(";
  const std::string tail = several ? ",_DATABASE_ID,0,0)" : ")";
  return head + "hot_var(" + std::to_string(k) + "),find_dma(" + h + ")," + quoted(t) + tail;
}

// The old-value statements of the list, one line each.
void old_value_lines(program_out &out, const rg_state &s) {
  size_t at = 0;
  while (at < s.rg_old_list.size()) {
    size_t end = s.rg_old_list.find('\xFE', at);
    // The last statement has no separator after it; end then becomes the size of the list and the
    // next at lies past it, which ends the loop.
    if (end == std::string::npos) end = s.rg_old_list.size();
    std::string l = s.rg_old_list.substr(at, end - at);
    if (s.rg_multi_seen) multi_to_mult1(&l, static_cast<int16_t>(s.rg_index_mode));
    if (!l.empty()) out.line(l);
    at = end + 1;
  }
}

// The longest of these prompts decides, so a column exists as soon as one of them has a line for
// it, even if its other cells are empty.
size_t body_count() {
  size_t n = 0;
  for (uint16_t p : {uint16_t{40}, uint16_t{41}, uint16_t{42}, uint16_t{43}, uint16_t{44},
                     uint16_t{45}, uint16_t{46}, uint16_t{48}})
    n = std::max(n, rg_lines(p).size());
  return n;
}

std::vector<column> read_columns() {
  std::vector<column> cols;
  const size_t n = body_count();
  int32_t k = 0, field = 0;
  for (size_t l = 1; l <= n; ++l) {
    column c;
    c.line = static_cast<uint16_t>(l);
    c.v = rg_line(43, c.line);
    c.e = rg_line(42, c.line);
    c.numbered = number(rg_trim(rg_line(40, c.line))) != 0;
    c.hot = c.numbered && rg_line(48, c.line) == "Y";
    if (c.hot) c.hot_k = ++k;
    if (c.numbered) c.field = field++;
    cols.push_back(c);
  }
  return cols;
}

// Has one entry for each numbered column, in order, so its index equals column::field, as
// scan_mask expects.
std::vector<bool> hot_by_field(const std::vector<column> &cols) {
  std::vector<bool> hot;
  for (const column &c : cols)
    if (c.field >= 0) hot.push_back(c.hot);
  return hot;
}

// The body line with wrapping fields: the wrapping columns' buffers, the first print, and the
// loop that prints the rest of their texts. sections: after linebreakxc, after the first print,
// after the continuation print. blank_others: the continuation lists the other columns too,
// emptied before.
void wrapped_print(program_out &out, const std::string &mask, const std::vector<column *> &cols,
                   const std::vector<mask_field> &fields, const uint16_t sections[3],
                   bool blank_others, bool section_after_loop_test) {
  // Gives null for a column without a number, for one whose field lies beyond the mask and for a
  // field that does not wrap. breakup uses the result without a test, so its callers check wrap_of
  // first.
  const auto wrap_of = [&](const column *c) -> const mask_field * {
    if (c->field < 0 || c->field >= static_cast<int32_t>(fields.size())) return nullptr;
    const mask_field &f = fields[static_cast<size_t>(c->field)];
    return f.wrap ? &f : nullptr;
  };
  // The number is the field's plus 1 and must agree with the names declared in the loop below.
  const auto lb = [](const column *c) { return "lb" + std::to_string(c->field + 1); };
  for (size_t j = 0; j < fields.size(); ++j) {
    if (!fields[j].wrap) continue;
    const std::string name = "lb" + std::to_string(j + 1);
    const std::string size = std::to_string(2 * fields[j].width);
    // The "0" put behind the size makes the text buffer ten times the line buffer: a width of 30
    // gives "_str1[600]" and "_str2[60]".
    out.line("string " + name + "_str1[" + size + "0]," + name + "_str2[" + size + "]");
  }
  out.write();
  for (const column *c : cols)
    if (!c->v.empty() && wrap_of(c)) out.line(lb(c) + "_str1 = " + c->v);
  out.write();
  const auto breakup = [&](const column *c) {
    // The call names _str1 as its source and again as its last argument, so repeating the very
    // same call in the loop goes on with what is left of the text.
    const std::string w = std::to_string(wrap_of(c)->width);
    return "linebreakxc(device," + lb(c) + "_str1," + w + "," + lb(c) + "_str2," + lb(c) + "_str1)";
  };
  for (const column *c : cols)
    if (!c->v.empty() && wrap_of(c)) out.line(breakup(c));
  out.write();
  out.section(sections[0]);
  std::vector<list_item> items;
  for (const column *c : cols) {
    if (!c->numbered) continue;
    const bool wraps = wrap_of(c) != nullptr;
    if (c->hot) {
      if (wraps) {
        // For a wrapping column hot_var is an item of its own with the looser line break; for the
        // others it is joined to its value, so no line break can fall between the two.
        items.push_back({"hot_var(" + std::to_string(c->hot_k) + ")", true});
        items.push_back({lb(c) + "_str2"});
      } else {
        items.push_back({"hot_var(" + std::to_string(c->hot_k) + ")," + value_of(*c)});
      }
    } else {
      items.push_back({wraps ? lb(c) + "_str2" : value_of(*c)});
    }
  }
  print_statement(out, mask, items);
  out.write();
  out.section(sections[1]);
  // The condition is always true; the generated loop is left only by the break on lb_test.
  out.line("while 1 # 0");
  bool first = true;
  for (const column *c : cols) {
    if (c->v.empty() || !wrap_of(c)) continue;
    // The results of all the calls are strung together, so the loop goes on until every wrapping
    // column has run out, not just the shortest. The first column assigns, which clears the result
    // of the pass before.
    out.line((first ? "lb_test = " : "lb_test = lb_test + ") + breakup(c));
    first = false;
  }
  out.line("if lb_test = " + quoted("") + " break");
  out.write();
  if (section_after_loop_test) out.section(25);
  bool any_wrap = false;
  const std::string rest = continuation_mask(mask, &any_wrap);
  std::vector<list_item> more;
  for (const column *c : cols) {
    if (!c->numbered) continue;
    const bool wraps = wrap_of(c) != nullptr;
    if (!wraps && !blank_others) continue;
    // The variable is emptied in the generated program, so a later pass does not print the first
    // line's value again.
    if (!wraps && !c->v.empty()) out.line(c->v + " = " + quoted(""));
    if (c->hot) more.push_back({"hot_var(" + std::to_string(c->hot_k) + ")", true});
    more.push_back({wraps ? lb(c) + "_str2" : value_of(*c)});
  }
  print_statement(out, rest, more);
  out.write();
  out.section(sections[2]);
  out.line("endwhile");
  out.write();
}

bool has_wrap_field(const std::vector<mask_field> &fields) {
  for (const mask_field &f : fields)
    if (f.wrap) return true;
  return false;
}

// The export line of print_data:.
int16_t export_line(program_out &out, uint16_t db, const rg_state &s) {
  // 'C' and 'Q' write delimited text, 'Q' with each value in double quotes; 'F' puts every value
  // at its own column.
  const char type = static_cast<char>(s.rg_export_type);
  const bool delimited = type == 'C' || type == 'Q';
  const size_t n = body_count();
  const auto element = [&](uint16_t l) {
    if (s.rg_index_mode != 0 || !s.rg_multi_seen) return false;
    std::string e = rg_line(42, l);
    // The rewriting is done on a copy and only its result counts: a translation that it changes
    // refers to an element.
    return multi_to_mult1(&e, static_cast<int16_t>(s.rg_index_mode & 0x2)) != 0;
  };
  // A column reaches to the next column's number: numbers 1 and 21 give 20. When the next line has
  // none, 250 stands in, so a last column at 41 gets 209. A difference of zero or less becomes 2.
  const auto width_of = [&](uint16_t l) {
    const int32_t next = number(rg_line(40, static_cast<uint16_t>(l + 1)));
    const int32_t w = (next == 0 ? 250 : next) - number(rg_line(40, l));
    return w > 0 ? w : 2;
  };
  std::string decl = "string exp1_str[250],";
  if (type == 'F')
    for (uint16_t l = 1; l <= n && l <= 99; ++l)
      if (number(rg_line(40, l)) != 0 && element(l))
        decl += "exp" + std::to_string(l + 1) + "_str[" + std::to_string(width_of(l)) + "],";
  if (delimited) decl += "exp2_str[1000],";
  decl += "exp3_str[250],";
  // Takes off the comma after the last declaration; exp3_str is always added, so there is one.
  decl.pop_back();
  out.line(decl);
  out.write();

  const std::string fd = delimited ? delimiter(rg_line(30)) : "";
  const std::string sd = delimiter(rg_line(31));
  bool first = true, skip_separator = false;
  for (uint16_t l = 1; l <= n; ++l) {
    const std::string translation = rg_line(42, l);
    const std::string mask = rg_line(46, l);
    if (translation.empty() && !ends_with_colon(mask)) continue;
    if (number(rg_line(40, l)) == 0) continue;
    if (first) {
      if (type == 'Q') out.line("??str(chr(34));");
    } else if (!skip_separator) {
      if (type == 'C') out.line("??" + quoted(fd) + ";");
      // Closes the quotes of the value before, writes the delimiter and opens the next quotes. The
      // opening quote of the first value and the closing quote of the last are written separately.
      if (type == 'Q') out.line("??str(chr(34))+" + quoted(fd) + "+chr(34);");
    }
    first = false;
    skip_separator = false;
    out.write();
    std::string x = translation;
    // A translation with an IF, or with DATA but neither DATABASE nor RETURN_DATA, is treated as a
    // statement and not as a value. It runs first, with exp3_str in place of DATA, and exp3_str is
    // then exported. If no DATA stands alone the translation is kept as an expression.
    const bool statement = rg_has_if(x) || (rg_find_nocase(x, "DATA") != std::string::npos &&
                                            rg_find_nocase(x, "DATABASE") == std::string::npos &&
                                            rg_find_nocase(x, "RETURN_DATA") == std::string::npos);
    if (statement) {
      std::string st = x;
      if (s.rg_multi_seen) multi_to_mult1(&st, static_cast<int16_t>(s.rg_index_mode));
      if (replace_data(&st, "exp3_str")) {
        out.line(st);
        x = "exp3_str";
      }
    }
    // Only fixed columns get a position, counted from 0: column 21 prints at "[20]".
    const std::string p = type == 'F' ? "[" + std::to_string(number(rg_line(40, l)) - 1) + "]" : "";
    bool looped = false;
    if (element(l)) {
      std::string x1 = x;
      multi_to_mult1(&x1, static_cast<int16_t>(s.rg_index_mode & 0x2));
      std::vector<char> buffer(rg_eof_test_max + 1, '\0');
      get_eof_test(db, buffer.data(), 41, l);
      // The end test tells the loop when the elements are used up; when there is none the
      // element's own value is tested.
      std::string e(buffer.data());
      if (!e.empty())
        multi_to_mult1(&e, static_cast<int16_t>(s.rg_index_mode & 0x2));
      else
        e = x1;
      // Without MULT1 in the end test nothing would change from pass to pass, so such a column is
      // printed once by the branch below.
      if (e.find("MULT1") != std::string::npos) {
        looped = true;
        if (x1.empty() && ends_with_colon(mask)) {
          out.line(mask);
          // A line written from the mask prints no value of its own, so the next column must not
          // put a separator before its value.
          skip_separator = true;
        } else {
          // Delimited types share exp2_str for all columns, with room for 1000 characters; fixed
          // columns use their own buffer and their own width as the limit.
          const std::string str = delimited ? "2" : std::to_string(l + 1);
          const std::string limit = delimited ? "1000" : std::to_string(width_of(l));
          const std::string ex = "exp" + str + "_str";
          out.line("for MULT1 = 1 to 32200");
          out.line("if chr(" + e + ") = chr(0) break");
          out.write();
          out.line("using(sizeof(exp1_str)-1," + quoted(mask) + ",exp1_str,str(" + x1 + "),0L)");
          out.write();
          out.line("exp1_str = ltrim(rtrim(exp1_str))");
          out.line(ex + " = " + ex + " + exp1_str + " + quoted(sd));
          out.line("if len(" + ex + ") >= " + limit + " break");
          out.line("next");
          // Each pass has added the element delimiter after its value; this takes the last one
          // off.
          out.line(ex + " = " + ex + "[1,-2]");
          out.line("??" + p + ex + ";");
          // The buffer is emptied after printing, since the next record, or in delimited types the
          // next column, adds to it again.
          out.line(ex + " = " + quoted(""));
        }
      }
    }
    if (!looped) {
      if (x.empty() && ends_with_colon(mask)) {
        out.line(mask);
        skip_separator = true;
      } else {
        out.line("using(sizeof(exp1_str)-1," + quoted(mask) + ",exp1_str,str(" + x + "),0L)");
        out.line("exp1_str = ltrim(rtrim(exp1_str))");
        out.line("??" + p + "exp1_str;");
      }
    }
    out.write();
  }
  if (type == 'Q') out.line("??str(chr(34));");
  out.write();
  out.section(27);
  out.line("linefeed(1)");
  out.line("return");
  return out.write();
}

// The body print mask: element 0 of the layout's print masks.
std::string body_mask(const rg_state &s) {
  if (!s.big) return "";
  const char *data = static_cast<const char *>(static_cast<const void *>(s.big->data));
  std::string m(data, strnlen(data, 8000));
  // The masks are stored one after another with FE between them. At most 8000 characters are
  // looked at, and without a separator all of them are the body mask.
  const size_t mark = m.find('\xFE');
  return mark == std::string::npos ? m : m.substr(0, mark);
}

// print_multi_data:, for the elements after the first.
int16_t multi_data(program_out &out, std::vector<column> cols, const std::string &mask,
                   char detail) {
  // cols comes in by value, so the hot-spot and field numbers can be changed here without touching
  // the caller's columns. The routine sets the element variables first, then adds the totals, and
  // prints last.
  rg_state &s = rg();
  out.line("");
  out.line("print_multi_data:");
  out.write();
  out.section(28);
  const auto changes = [&](std::string e) {
    return multi_to_mult1(&e, static_cast<int16_t>(s.rg_index_mode & 0x2)) != 0;
  };
  std::vector<bool> is_element(cols.size(), false);
  int32_t k = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    column &c = cols[i];
    // The hot spots count from 1 again, over the element columns alone, because this routine
    // prints its own hot_var list.
    c.hot_k = 0;
    if (c.v.empty() || !c.numbered || !changes(c.e)) continue;
    is_element[i] = true;
    std::string e = c.e;
    multi_to_mult1(&e, static_cast<int16_t>(s.rg_index_mode & 0x2));
    std::string st = e;
    const bool statement = rg_has_if(e) || rg_find_nocase(e, "DATA") != std::string::npos;
    // replace_data changes only a DATA standing alone. If it finds none, as in an expression that
    // merely names a DATABASE, the line becomes a plain assignment.
    if (statement && replace_data(&st, c.v))
      out.line(st);
    else
      out.line(c.v + " = " + e);
    out.write();
    if (c.hot) {
      c.hot_k = ++k;
      out.line(hotspot_line(s, c.line, k, false));
      out.write();
    }
  }
  const std::vector<std::string> totals = rg_lines(rg_pmt::total_names);
  for (size_t i = 0; i < totals.size() && i < cols.size(); ++i)
    if (!totals[i].empty() && changes(cols[i].e))
      out.line(totals[i] + " = " + totals[i] + " + " + cols[i].v);
  old_value_lines(out, s);
  s.rg_old_list.clear();
  // Without detail lines the elements still count in the totals, so the return comes only after
  // those statements.
  if (detail != 'D') {
    out.line("return");
    return out.write();
  }
  // The element mask: the fields of the other columns taken out.
  const std::vector<mask_field> fields = scan_mask(mask, hot_by_field(cols));
  std::string m = mask;
  // Characters are marked first and removed afterwards in one go, so the field positions from
  // scan_mask stay valid all through the loop.
  std::vector<bool> drop(m.size(), false);
  for (const column &c : cols) {
    if (c.field < 0 || c.field >= static_cast<int32_t>(fields.size())) continue;
    // The index comes from the address of c, so the loop has to run over references into cols and
    // not over copies.
    if (is_element[static_cast<size_t>(&c - cols.data())]) continue;
    const mask_field &f = fields[static_cast<size_t>(c.field)];
    for (size_t i = f.at; i < f.at + f.length; ++i) drop[i] = true;
    if (f.open_paren != std::string::npos) drop[f.open_paren] = true;
    if (f.mark != std::string::npos) drop[f.mark] = true;
  }
  std::string element_mask;
  for (size_t i = 0; i < m.size(); ++i)
    if (!drop[i]) element_mask += m[i];
  element_mask = trim_right(element_mask);
  // Only layout markup and blanks left: there is nothing to print for an element.
  std::string visible;
  // Only what the reader of the report would see is gathered; a mask such as "{{x5}}  " leaves
  // blanks alone and gives no print statement.
  for (size_t i = 0; i < element_mask.size();) {
    if (element_mask.compare(i, 2, "{{") == 0) {
      const size_t close = element_mask.find("}}", i + 2);
      i = close == std::string::npos ? element_mask.size() : close + 2;
      continue;
    }
    if (element_mask[i] != '{' && element_mask[i] != '}') visible += element_mask[i];
    ++i;
  }
  if (element_mask.size() <= 1 || rg_trim(visible).empty()) {
    out.line("return");
    return out.write();
  }
  std::vector<column> element_cols;
  for (size_t i = 0; i < cols.size(); ++i)
    if (is_element[i]) element_cols.push_back(cols[i]);
  // The element columns' fields, numbered again in the element mask.
  std::vector<bool> hot;
  for (const column &c : element_cols) hot.push_back(c.hot);
  const std::vector<mask_field> element_fields = scan_mask(element_mask, hot);
  // With the other fields cut out, element column i owns field i of the new mask; the old numbers
  // would point at the wrong fields.
  for (size_t i = 0; i < element_cols.size(); ++i) element_cols[i].field = static_cast<int32_t>(i);
  if (s.rg_wrap && has_wrap_field(element_fields)) {
    std::vector<column *> ptrs;
    for (column &c : element_cols) ptrs.push_back(&c);
    const uint16_t sections[3] = {29, 30, 31};
    wrapped_print(out, element_mask, ptrs, element_fields, sections, true, false);
    out.line("return");
    return out.write();
  }
  std::vector<list_item> items;
  for (const column &c : element_cols)
    items.push_back({c.hot ? "hot_var(" + std::to_string(c.hot_k) + ")," + c.v : c.v});
  print_statement(out, element_mask, items);
  out.write();
  out.section(32);
  if (s.rg_doublespace) out.line("linefeed(1)");
  out.line("return");
  return out.write();
}

}  // namespace

// Writes print_data: in the order evaluate, add to totals, save old values, print, because the
// later parts use the variables set by the earlier ones. Returns 0, or the code of a failed write.
int16_t make_code2(uint16_t db) {
  rg_state &s = rg();
  program_out out;
  out.line("");
  out.line("print_data:");
  out.write();
  out.section(21);
  // The export routine writes its own ending, so neither the totals below nor print_multi_data:
  // are produced for it.
  if (s.rg_export) return export_line(out, db, s);

  const std::string dt = rg_line(24);
  const char detail = dt.empty() ? 'D' : dt[0];
  std::vector<column> cols = read_columns();
  for (column &c : cols) {
    if (c.v.empty()) continue;
    std::string e = c.e;
    if (s.rg_multi_seen) multi_to_mult1(&e, static_cast<int16_t>(s.rg_index_mode));
    if (!e.empty()) {
      // Here DATA has to be followed by "=", at most one blank between, unless there is an IF. An
      // expression that only mentions DATA is assigned to the column's variable.
      const bool statement = rg_has_if(e) || rg_find_nocase(e, "DATA=") != std::string::npos ||
                             rg_find_nocase(e, "DATA =") != std::string::npos;
      if (statement) {
        replace_data(&e, c.v);
        out.line(e);
      } else {
        out.line(c.v + " = " + e);
      }
      out.write();
    }
    if (c.hot) {
      out.line(hotspot_line(s, c.line, c.hot_k, s.rg_several_dbs != 0));
      out.write();
    }
  }
  const std::vector<std::string> totals = rg_lines(rg_pmt::total_names);
  for (size_t i = 0; i < totals.size(); ++i) {
    if (totals[i].empty()) continue;
    const std::string v = i < cols.size() ? cols[i].v : "";
    out.line(totals[i] + " = " + totals[i] + " + " + v);
    out.write();
  }
  old_value_lines(out, s);
  out.write();
  out.section(22);

  const std::string mask = body_mask(s);
  bool printed = false;
  if (s.rg_wrap && detail == 'D') {
    bool any_wrap = false;
    // The returned mask is not needed here, only whether the mask holds a '/' pair or a '~'.
    continuation_mask(mask, &any_wrap);
    const std::vector<mask_field> fields = scan_mask(mask, hot_by_field(cols));
    // Both tests are needed: any_wrap is also set by a '~' that is only a hot-spot mark, while
    // has_wrap_field knows the marks from the fields.
    if (any_wrap && has_wrap_field(fields)) {
      std::vector<column *> ptrs;
      for (column &c : cols) ptrs.push_back(&c);
      const uint16_t sections[3] = {23, 24, 26};
      wrapped_print(out, mask, ptrs, fields, sections, false, true);
      printed = true;
    }
  }
  if (!printed && detail == 'D') {
    std::vector<list_item> items;
    for (const column &c : cols) {
      if (!c.numbered) continue;
      const std::string v = value_of(c);
      items.push_back({c.hot ? "hot_var(" + std::to_string(c.hot_k) + ")," + v : v});
    }
    print_statement(out, mask, items);
    out.write();
  }
  if (s.rg_doublespace) out.line("linefeed(1)");
  out.write();
  out.section(27);
  out.line("data_selected = 1");
  out.line("return");
  if (const int16_t rc = out.write()) return rc;
  // Further elements are handled only when a field with subfields was seen and there is a test
  // that ends them.
  if (s.rg_multi_seen && s.rg_end_test) return multi_data(out, cols, mask, detail);
  return 0;
}
