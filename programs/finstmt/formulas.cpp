// The statement's formulas: a row formula per form line, a column formula per column and the
// numbered conditional formulas, compiled into a token string and evaluated group by group
// (innermost brackets first; in each group negation, absolute value, products, quotients and
// ranges, then sums and differences, then MIN and MAX).
//
// Values are 64-bit with six decimals; products and quotients go through 128 bits, rounded half
// away from zero; a result goes into its cell rounded to hundredths. A quotient by zero is 0. A
// value that does not fit 64 bits leaves the cell as it was and says so in the status text.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/rounding.h"
#include "common/rt/runtime.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "finstmt.h"
#include "walk.h"

namespace {

constexpr char z_row_message[] = "Can't use {$} for row in Z-register";
// A cell counts hundredths and a formula value counts millionths, so one cell unit is 10000
// formula units: 12.34 is 1234 in the cell and 12340000 in a formula.
constexpr int64_t cell_unit = 10000;  // a cell's hundredth in formula units

// The byte is compared as unsigned, since a plain char may be signed and 0xFF would then read as
// -1. The three formula passes treat a text that begins with this byte like one that holds no
// formula.
bool is_ff(const char *t) {
  return static_cast<unsigned char>(t[0]) == 0xFF;
}

// strchr also finds the terminating zero of the list, so a zero token has to be excluded by hand;
// load then refuses it as a bad operand number.
bool operator_token(char c) {
  return std::strchr("()*/+-NAmM:", c) != nullptr && c != 0;
}

void refuse(const char *where, const std::string &why) {
  rt_status((why + " - " + where).c_str());
}

// A decimal text (sign, digits, point, digits, exponent; reading stops at the first other
// character; no digits gives 0) in six decimals. False when it does not fit.
bool read_number(const char *t, int64_t *out) {
  *out = 0;
  // The sign is kept apart and applied at the end, so the rounding below works on the magnitude
  // and goes away from zero for both signs.
  bool negative = false;
  if (*t == '+' || *t == '-') negative = *t++ == '-';
  unsigned __int128 digits = 0;
  int scale = 0;  // decimals in digits
  bool any = false, big = false;
  for (; std::isdigit(static_cast<unsigned char>(*t)); ++t, any = true)
    if (!big) {
      digits = digits * 10 + static_cast<unsigned>(*t - '0');
      big = digits > (static_cast<unsigned __int128>(1) << 100);
    }
  if (*t == '.') {
    for (++t; std::isdigit(static_cast<unsigned char>(*t)); ++t, any = true)
      if (!big && scale < 18) {
        digits = digits * 10 + static_cast<unsigned>(*t - '0');
        ++scale;
      }
  }
  if (!any) return true;
  if (big) return false;
  if (*t == 'E' || *t == 'e') {
    const char *e = t + 1;
    bool down = false;
    if (*e == '+' || *e == '-') down = *e++ == '-';
    int exponent = 0;
    // The bound stops the exponent at three digits, which keeps scale small and the two scaling
    // loops below short.
    for (; std::isdigit(static_cast<unsigned char>(*e)) && exponent < 100; ++e)
      exponent = exponent * 10 + (*e - '0');
    scale += down ? exponent : -exponent;
  }
  // digits / 10^scale in six decimals, rounded half away from zero.
  int shift = 6 - scale;
  // Scaling up refuses a large value before multiplying, so the 128-bit product cannot wrap
  // around.
  while (shift > 0) {
    if (digits > (static_cast<unsigned __int128>(1) << 100)) return false;
    digits *= 10;
    --shift;
  }
  // The digit dropped last decides the rounding. "-0.0000005" gives digits 5 and scale 7, hence
  // one step down: the 5 is dropped, 0 is raised to 1, and the result is -0.000001.
  while (shift < 0) {
    const bool half = digits % 10 >= 5;
    digits /= 10;
    if (++shift == 0 && half) ++digits;
  }
  if (digits > static_cast<unsigned __int128>(INT64_MAX)) return false;
  *out = negative ? -static_cast<int64_t>(digits) : static_cast<int64_t>(digits);
  return true;
}

// A cell in formula units; false when it does not fit.
bool cell_value(int64_t hundredths, int64_t *out) {
  return !__builtin_mul_overflow(hundredths, cell_unit, out);
}

// The data column of a 0-based display column: its own, or the first data column for a title
// column and one beyond the form's columns.
int data_column_of(const stmt_block *b, int display) {
  // col_map is indexed from 1 and holds the data column plus 1, with 0 for a title column. Both
  // shifts are undone here, so callers work with 0-based numbers on either side.
  if (display < 0 || display >= stmt_display_cols || display >= b->display_cols) return 0;
  const int d = b->col_map[display + 1];
  return d ? d - 1 : 0;
}

// The last entry of form line n, -1 when the line has no entry.
int last_entry_of(const stmt_block *b, int n) {
  if (n <= 0) return -1;
  // The bound leaves out the end entry at line_last. The search returns the end of the first
  // unbroken run of entries with this line number, so a line that was broken down into entries 30
  // to 34 answers 34.
  for (int i = 0; i < b->line_last; ++i) {
    if (b->lines[i].line != n) continue;
    while (i + 1 < b->line_last && b->lines[i + 1].line == n) ++i;
    return i;
  }
  return -1;
}

// The line number of entry i; entries past the end entry count as line 0.
int line_at(const stmt_block *b, int i) {
  return i >= 0 && i <= b->line_last ? b->lines[i].line : 0;
}

// An element's text (up to the separator of the next one), at most max characters.
std::string form_text(memory_module *form, int16_t field, int element, size_t max) {
  const char *p = fld_text(form, field, static_cast<int16_t>(element));
  std::string t(p, static_cast<size_t>(str_length(p)));
  if (t.size() > max) t.resize(max);
  return t;
}

// The state of one formula_value call. A token above zero names an operand text of f, a token
// below zero names an intermediate value in temps, and the first fault recorded ends the
// evaluation. f is held by reference and must outlive the call.
struct evaluation {
  stmt_block *b;
  const stmt_formula &f;
  const char *where;
  int16_t db;
  std::vector<int64_t> temps;  // temporary k at k - 1
  std::string fault;           // why the value is refused
  int64_t left = 0, right = 0;
};

// A decoded cell reference.
struct reference {
  bool z = false;
  bool row_here = false;  // '$' as the row
  int col = 0;            // data column
  int line = 0;           // line number or Z-register
};

bool decode(evaluation &e, const std::string &text, reference *r) {
  stmt_block *b = e.b;
  if (text.empty()) return false;
  const char c = text[0];
  if (c >= 'A' && c <= 'Y') {
    r->col = data_column_of(b, c - 'A');
  } else if (c == 'Z') {
    r->z = true;
    r->col = 0;
  } else if (c == '$') {
    r->col = data_column_of(b, b->cur_col);
  } else {
    return false;
  }
  const std::string row = text.substr(1);
  if (!row.empty() && row[0] == '$') {
    r->row_here = true;
    r->line = line_at(b, b->cur_row);
  } else {
    r->line = str_to_int(row.c_str());
  }
  b->ref_col = static_cast<uint16_t>(r->col);
  b->ref_line = static_cast<uint16_t>(r->line);
  if (r->z) b->zref = 1;
  return true;
}

// The value of unit slot n for the current entry and column, as a decimal text.
std::string unit_text(evaluation &e, int n) {
  stmt_block *b = e.b;
  const int16_t el = static_cast<int16_t>(n);
  auto field24 = [&](int64_t at) -> std::string {
    // stmt_broken_down is a marker and not a record address, so it must not reach rcred.
    if (!at || at == stmt_broken_down) return "";
    memory_module *r = rcred(b->cur_db ? b->cur_db : e.db, low_word(at), high_word(at));
    if (!r) return "";
    // The text is copied before the record is freed, because the field text belongs to the record.
    std::string t = form_text(r, 24, el, 59);
    sb_free_module(r);
    return t;
  };
  const bool on_entry = b->cur_row < b->line_last;
  if (on_entry) {
    const std::string t = field24(b->lines[b->cur_row].second);
    if (!t.empty()) return t;
  }
  const std::string selection = form_text(b->form, form_fld::col_centers, b->cur_col + 1, 59);
  if (!selection.empty() && b->gl_handle) {
    gl_walk walk(b->cur_db, b->gl_handle, selection.c_str());
    // The selection counts here only if it is itself the key of the first record found; a
    // selection that covers a range of centers falls through to the unit total.
    if (const int64_t at = walk.first(); at && str_collate(selection.c_str(), walk.key()) == 0) {
      const std::string t = field24(at);
      if (!t.empty()) return t;
    }
  }
  if (n >= 1 && n <= stmt_unit_slots && b->unit_total[n]) {
    char t[32];
    const int32_t v = b->unit_total[n];
    // Negating in unsigned arithmetic keeps the smallest 32-bit value from overflowing. A total of
    // -12500 is written as "-1.2500".
    const uint32_t a = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    std::snprintf(t, sizeof t, "%s%u.%04u", v < 0 ? "-" : "", a / 10000, a % 10000);
    return t;
  }
  if (on_entry) return field24(b->lines[b->cur_row].account);
  return "";
}

// Loads token tok into *out.
bool load(evaluation &e, signed char tok, int64_t *out) {
  stmt_block *b = e.b;
  if (tok < 0) {
    *out = e.temps[static_cast<size_t>(-tok - 1)];
    return true;
  }
  if (tok == 0 || static_cast<size_t>(tok) > e.f.operands.size()) {
    e.fault = "Formula error";
    return false;
  }
  const std::string &text = e.f.operands[static_cast<size_t>(tok - 1)];
  const char c = text.empty() ? 0 : text[0];
  // The marks '^' and '%' are put in front by compile_formula for its two argument functions. The
  // operand scanner does not accept them from the source text, so a user's operand cannot be
  // mistaken for one.
  if (c == '^') {
    const int n = str_to_int(text.c_str() + 1);
    // The number must fit a 16-bit element index. A bad index or a value that does not fit counts
    // as 0 here, and the formula goes on.
    if (n <= 0 || n > 0x7FFF || !read_number(fld_text(nullptr, 40, static_cast<int16_t>(n)), out))
      *out = 0;
    return true;
  }
  if (c == '%') {
    const int n = str_to_int(text.c_str() + 1);
    if (!read_number(unit_text(e, n).c_str(), out)) *out = 0;
    return true;
  }
  reference r;
  // A text that is no reference is a constant. The empty operands that compile_formula makes also
  // arrive here and read as 0.
  if (!decode(e, text, &r)) {
    if (!read_number(text.c_str(), out)) {
      e.fault = "Number too large";
      return false;
    }
    return true;
  }
  if (r.z) {
    if (r.row_here) {
      msg_show(msg_caution | msg_yes_no, z_row_message);
      return true;  // the register keeps what it held
    }
    // Registers run from 0 to 1000 and already hold six decimals, so their value is taken without
    // the scaling that a cell needs.
    if (r.line < 0 || r.line >= stmt_zregs) {
      e.fault = "No such Z-register";
      return false;
    }
    *out = b->zbank[r.line];
    return true;
  }
  const int i =
      r.row_here ? (b->cur_row <= b->line_last ? b->cur_row : -1) : last_entry_of(b, r.line);
  // A line without entries or a column without data counts as 0, so a form may refer to a line
  // that selected no accounts.
  if (i < 0 || r.col >= b->data_cols) {
    *out = 0;
    return true;
  }
  if (!cell_value(stmt_cell(b, r.col, i), out)) {
    e.fault = "Amount too large";
    return false;
  }
  return true;
}

bool range_total(evaluation &e, signed char a, signed char z, int64_t *out) {
  stmt_block *b = e.b;
  reference ra, rz;
  // Both ends must still be operand texts, because a computed value has no position. A range after
  // a sign or a product therefore needs brackets: in "-A1..A3" the sign turns A1 into an
  // intermediate value first, while "-(A1..A3)" works.
  if (a <= 0 || z <= 0 || !decode(e, e.f.operands[static_cast<size_t>(a - 1)], &ra) ||
      !decode(e, e.f.operands[static_cast<size_t>(z - 1)], &rz)) {
    e.fault = "A range needs two cell references";
    return false;
  }
  const int lo_col = std::min(ra.col, rz.col), hi_col = std::max(ra.col, rz.col);
  const int lo = std::min(ra.line, rz.line), hi = std::max(ra.line, rz.line);
  *out = 0;
  if (lo_col == 0 && hi_col == 0 && rz.z) {
    if (lo < 0 || hi >= stmt_zregs) {
      e.fault = "No such Z-register";
      return false;
    }
    for (int k = lo; k <= hi; ++k)
      if (__builtin_add_overflow(*out, b->zbank[k], out)) {
        e.fault = "Value too large";
        return false;
      }
    return true;
  }
  int64_t sum = 0;
  for (int d = lo_col; d <= hi_col && d < b->data_cols; ++d)
    for (int n = std::max(lo, 1); n <= hi; ++n) {
      const int i = last_entry_of(b, n);
      if (i >= 0 && __builtin_add_overflow(sum, stmt_cell(b, d, i), &sum)) {
        e.fault = "Value too large";
        return false;
      }
    }
  // The sum is built in hundredths and scaled once at the end, so it is checked for overflow in
  // both units.
  if (!cell_value(sum, out)) {
    e.fault = "Value too large";
    return false;
  }
  return true;
}

bool apply(evaluation &e, char op, int64_t x, int64_t y, int64_t *out) {
  bool ok = true;
  switch (op) {
    case 'N':
      ok = !__builtin_sub_overflow(int64_t{0}, x, out);
      break;
    case 'A':
      ok = x >= 0 ? (*out = x, true) : !__builtin_sub_overflow(int64_t{0}, x, out);
      break;
    case '*':
      // The product of two values with six decimals carries twelve, so it is divided by one unit:
      // 2.5 * 4 is 2500000 * 4000000 / 1000000 = 10000000, which is 10.
      ok = sb_div_round_wide(static_cast<__int128>(x) * y, stmt_unit, out) != 0;
      break;
    case '/':
      if (y == 0)
        *out = 0;
      else
        ok = sb_div_round_wide(static_cast<__int128>(x) * stmt_unit, y, out) != 0;
      break;
    case '+':
      ok = !__builtin_add_overflow(x, y, out);
      break;
    case '-':
      ok = !__builtin_sub_overflow(x, y, out);
      break;
    case 'm':  // MIN: the right operand is a floor
      *out = x > y ? x : y;
      break;
    case 'M':  // MAX: the right operand is a ceiling
      *out = x < y ? x : y;
      break;
    default:
      ok = false;
  }
  if (!ok && e.fault.empty()) e.fault = "Value too large";
  return ok;
}

bool is_value(signed char t) {
  return t < 0 || !operator_token(static_cast<char>(t));
}

// Value k is named by the token -k. An operator token is used up for each value made here, so the
// limit of stmt_formula_work tokens keeps k within a signed char.
signed char new_temp(evaluation &e, int64_t v) {
  e.temps.push_back(v);
  return static_cast<signed char>(-static_cast<int>(e.temps.size()));
}

// Reduces the group g (the tokens between a pair of brackets) to one value token.
bool reduce(evaluation &e, std::vector<signed char> &g) {
  // Pass 1: negation, absolute value, products, quotients, ranges.
  for (size_t i = 0; i < g.size();) {
    const char op = static_cast<char>(g[i]);
    if (is_value(g[i]) || !std::strchr("NA*/:", op)) {
      ++i;
      continue;
    }
    if (op == 'N' || op == 'A') {
      // A sign in front of a sign: the inner one first.
      size_t k = i;
      while (k + 1 < g.size() && (g[k + 1] == 'N' || g[k + 1] == 'A')) ++k;
      // After the last sign there must be a value; a sign at the end of the group or before
      // another operator is refused.
      if (k + 1 >= g.size() || !is_value(g[k + 1])) {
        e.fault = "Formula error";
        return false;
      }
      int64_t x = 0, r = 0;
      if (!load(e, g[k + 1], &x) || !apply(e, static_cast<char>(g[k]), x, 0, &r)) return false;
      g[k] = new_temp(e, r);
      g.erase(g.begin() + static_cast<long>(k) + 1);
      // When an inner sign was worked out, i stays on the outer one and the next round applies it
      // to the new value. Only after the sign at i itself is done does the scan move on.
      if (k == i) ++i;
      continue;
    }
    if (i == 0 || i + 1 >= g.size() || !is_value(g[i - 1]) || !is_value(g[i + 1])) {
      e.fault = "Formula error";
      return false;
    }
    int64_t r = 0;
    if (op == ':') {
      if (!range_total(e, g[i - 1], g[i + 1], &r)) return false;
    } else {
      if (!load(e, g[i - 1], &e.left) || !load(e, g[i + 1], &e.right) ||
          !apply(e, op, e.left, e.right, &r))
        return false;
    }
    // The result takes the place of the left operand, and the operator and right operand are
    // removed, so i now stands on the next operator. Equal operators thus group from the left:
    // "8/4/2" is (8/4)/2 = 1.
    g[i - 1] = new_temp(e, r);
    g.erase(g.begin() + static_cast<long>(i), g.begin() + static_cast<long>(i) + 2);
  }
  // Pass 2: sums and differences; pass 3: MIN and MAX.
  for (const char *ops : {"+-", "mM"}) {
    for (size_t i = 0; i < g.size();) {
      // MIN and MAX come after the sums, so they apply to a whole expression: "A1+B1 MAX 100" with
      // 80 and 50 gives 130, which is held at 100.
      const char op = static_cast<char>(g[i]);
      if (is_value(g[i]) || !std::strchr(ops, op)) {
        ++i;
        continue;
      }
      if (i == 0 || i + 1 >= g.size() || !is_value(g[i - 1]) || !is_value(g[i + 1])) {
        e.fault = "Formula error";
        return false;
      }
      int64_t r = 0;
      if (!load(e, g[i - 1], &e.left) || !load(e, g[i + 1], &e.right) ||
          !apply(e, op, e.left, e.right, &r))
        return false;
      g[i - 1] = new_temp(e, r);
      g.erase(g.begin() + static_cast<long>(i), g.begin() + static_cast<long>(i) + 2);
    }
  }
  // More than one token is left when two values stand side by side without an operator, as in "A1
  // B1" or "A1,B1".
  if (g.size() != 1) {
    e.fault = "Formula error";
    return false;
  }
  return true;
}

}  // namespace

// Translates the text from left to right without checking its grammar; misplaced operators and
// unpaired brackets are found when the formula is evaluated. A refusal empties the tokens and
// operands, so a caller cannot evaluate half a formula.
int32_t compile_formula(stmt_block *b, const char *source, stmt_formula *out, const char *where) {
  (void)b;
  out->tokens.clear();
  out->operands.clear();
  if (!source) return 1;
  const std::string src(source);
  if (src.size() > static_cast<size_t>(stmt_formula_source)) {
    refuse(where, "Formula too long");
    return 1;
  }
  auto previous = [&](size_t i) -> char {
    while (i > 0 && src[i - 1] == ' ') --i;
    return i == 0 ? 0 : src[i - 1];
  };
  auto starts = [&](size_t i, const char *word) {
    return src.compare(i, std::strlen(word), word) == 0;
  };
  auto operand = [&](std::string text) {
    out->operands.push_back(std::move(text));
    out->tokens += static_cast<char>(out->operands.size());
  };
  size_t i = 0;
  while (i < src.size()) {
    const char c = src[i];
    if (c == ' ') {
      ++i;
    } else if (c == '(' || c == ')' || c == '*' || c == '/') {
      out->tokens += c;
      ++i;
    } else if (c == '+' || c == '-') {
      const char p = previous(i);
      // A sign is unary at the start of the text or straight after '('. Elsewhere it is binary, so
      // "A1*-2" is refused in evaluation and has to be written "A1*(-2)". A leading plus leaves no
      // token.
      const bool leading = p == 0 || p == '(';
      if (c == '-')
        out->tokens += leading ? 'N' : '-';
      else if (!leading)
        out->tokens += '+';
      ++i;
    } else if (c == '@') {
      const std::string name = src.substr(i + 1, 2);
      if (name == "AB" || name == "NE") {
        out->tokens += name == "AB" ? 'A' : 'N';
        // Four characters are '@' and a three-letter name. The bracket after it stays in the text
        // and becomes an ordinary group, to which the sign token then applies.
        i += 4;
      } else if (name == "SU") {
        // No token is needed for this function: the bracket that follows yields the value of what
        // it holds, such as a range.
        i += 4;
      } else if (name == "MU" || name == "UN") {
        // The argument starts at a fixed distance behind '@', which depends on the name, and runs
        // to the next ')'. Without a closing bracket the rest of the text is the argument.
        const size_t from = i + 1 + (name == "MU" ? 5 : 6);
        const size_t close = src.find(')', from);
        const std::string arg =
            from < src.size()
                ? src.substr(from, close == std::string::npos ? std::string::npos : close - from)
                : std::string();
        operand((name == "MU" ? "^" : "%") + arg);
        i = close == std::string::npos ? src.size() : close + 1;
      } else if (starts(i + 1, "FORMFEED(") || starts(i + 1, "LINEFEED(") ||
                 starts(i + 1, "TAB(") || starts(i + 1, "ROW(") || starts(i + 1, "COL(")) {
        // These functions carry no value, so they are skipped together with their argument and
        // leave no token.
        const size_t close = src.find(')', i);
        i = close == std::string::npos ? src.size() : close + 1;
      } else {
        rt_status(("No such function - @" + src.substr(i + 1, 4)).c_str());
        out->tokens.clear();
        out->operands.clear();
        return 1;
      }
    } else if (c == 'M' && (starts(i, "MIN") || starts(i, "MAX"))) {
      // MIN and MAX stand between their operands and are recognised only where a new token starts.
      // In "A5 MIN 0" the space matters, since "A5MIN" would be read as one operand. The fourth
      // character skipped is the one after the word.
      out->tokens += src[i + 1] == 'I' ? 'm' : 'M';
      i += 4;
    } else if (c == '!') {
      // An exclamation mark ends the formula; the text after it is not read.
      break;
    } else if (c == ',' || std::islower(static_cast<unsigned char>(c))) {
      operand("");
      ++i;
    } else {
      std::string text;
      while (i < src.size()) {
        const char d = src[i];
        // Two points end the operand because they mean a range, while a single point belongs to a
        // number: "A1..A5" gives the operands "A1" and "A5" with ':' between them.
        if (d == '.' && i + 1 < src.size() && src[i + 1] == '.') break;
        if (!std::isupper(static_cast<unsigned char>(d)) &&
            !std::isdigit(static_cast<unsigned char>(d)) && d != '$' && d != '&' && d != '.')
          break;
        text += d;
        ++i;
      }
      // A character that starts no operand text still counts as one, an empty one.
      if (text.empty() && i < src.size() && !(src[i] == '.' && src[i + 1] == '.')) ++i;
      operand(text);
      if (i + 1 < src.size() && src[i] == '.' && src[i + 1] == '.') {
        out->tokens += ':';
        i += 2;
      }
    }
    // Operand numbers share one byte with the operator characters. The lowest operator is '(' with
    // code 40, so 37 operands cannot collide with one; raising the limit would break the token
    // string.
    if (out->operands.size() > static_cast<size_t>(stmt_formula_operands)) {
      refuse(where, "Formula has more than " + std::to_string(stmt_formula_operands) + " operands");
      out->tokens.clear();
      out->operands.clear();
      return 1;
    }
  }
  // The 2 stands for the pair of brackets that formula_value puts around the tokens.
  if (out->tokens.size() + 2 > static_cast<size_t>(stmt_formula_work)) {
    refuse(where, "Formula too long");
    out->tokens.clear();
    out->operands.clear();
    return 1;
  }
  return out->operands.empty() ? 1 : 0;
}

bool formula_value(stmt_block *b, const stmt_formula &f, const char *where, int64_t *out) {
  evaluation e{b, f, where, b->cur_db, {}, {}};
  std::vector<signed char> work;
  // The outer brackets make the whole formula a group like the others, so one loop handles every
  // level.
  work.push_back('(');
  for (char t : f.tokens) work.push_back(static_cast<signed char>(t));
  work.push_back(')');
  for (;;) {
    size_t close = 0;
    while (close < work.size() && work[close] != ')') ++close;
    if (close == work.size()) break;
    // The first ')' and the nearest '(' before it enclose a group without inner brackets.
    // "(A1+B1)*2" first reduces A1+B1, then the product of that value and 2.
    size_t open = close;
    while (open > 0 && work[open - 1] != '(') --open;
    // A ')' without a partner is found here. A '(' without one stays in work and is caught by the
    // size check after the loop.
    if (open == 0) {
      e.fault = "Formula error";
      break;
    }
    --open;
    std::vector<signed char> g(work.begin() + static_cast<long>(open) + 1,
                               work.begin() + static_cast<long>(close));
    if (g.empty() || !reduce(e, g)) {
      if (e.fault.empty()) e.fault = "Formula error";
      break;
    }
    work.erase(work.begin() + static_cast<long>(open), work.begin() + static_cast<long>(close) + 1);
    work.insert(work.begin() + static_cast<long>(open), g[0]);
  }
  if (e.fault.empty() && (work.size() != 1 || !is_value(work[0]))) e.fault = "Formula error";
  // A formula of a single operand, such as "B12", passes through the groups untouched, so its text
  // is first read here.
  if (e.fault.empty() && !load(e, work[0], out) && e.fault.empty()) e.fault = "Formula error";
  if (!e.fault.empty()) {
    refuse(where, e.fault);
    return false;
  }
  return true;
}

bool eval_formula(stmt_block *b, const stmt_formula &f, const char *where) {
  // decode sets this mark but does not clear it, so it has to be reset before each formula.
  b->zref = 0;
  int64_t v = 0;
  if (!formula_value(b, f, where, &v)) return false;
  if (b->ztarget) {
    if (b->cur_row >= stmt_zregs) {
      refuse(where, "No such Z-register");
      return false;
    }
    b->zbank[b->cur_row] = v;
    return true;
  }
  const int d = data_column_of(b, b->cur_col);
  if (d >= b->data_cols || b->cur_row > b->line_last) return false;
  int64_t cell = 0;
  // The value returns to hundredths, rounded half away from zero: 1.235 is 1235000, or 123.5
  // hundredths, and is stored as 124. Dividing makes the value smaller, so the result fits and
  // needs no check.
  sb_div_round_wide(v, cell_unit, &cell);
  stmt_cell(b, d, b->cur_row) = cell;
  return true;
}

namespace {

std::string line_where(int n) {
  return "line " + std::to_string(n);
}

// Goes down the entries and across the columns, storing at once, so a formula sees the results
// already stored above it and to its left.
void row_formulas(stmt_block *b) {
  memory_module *form = b->form;
  stmt_formula f;
  int compiled = -1;
  bool usable = false;
  for (int i = 0; i < b->line_last && b->lines[i].line; ++i) {
    const int n = b->lines[i].line;
    const std::string text = form_text(form, form_fld::formula, n, 1000);
    if (text.empty() || is_ff(text.c_str())) continue;
    const std::string where = line_where(n);
    if (n != compiled) {
      // The line is remembered before the outcome is known, so a refused formula is compiled and
      // reported once for a run of entries and not again for each of them.
      compiled = n;
      usable = compile_formula(b, text.c_str(), &f, where.c_str()) == 0;
    }
    if (!usable) continue;
    for (int c = 0; c < b->display_cols; ++c) {
      if (!b->col_map[c + 1]) continue;
      const uint32_t cf = acc_flags_to_bits(fld_text(form, form_fld::col_flags, int16_t(c + 1)));
      if (cf & 0x40000) continue;
      if ((cf & 0x80000) && line_at(b, i + 2) == n) continue;
      b->cur_col = static_cast<uint16_t>(c);
      b->cur_row = static_cast<uint16_t>(i);
      eval_formula(b, f, where.c_str());
    }
  }
}

// Each row of the column is decided by its own line's flags: 0x10000000 takes the column formula
// away from the line, 0x20000000 leaves it to the line's last entry.
void column_formulas(stmt_block *b) {
  memory_module *form = b->form;
  for (int c = 0; c < b->display_cols; ++c) {
    if (!b->col_map[c + 1]) continue;
    const std::string text = form_text(form, form_fld::formula_col, c + 1, 1000);
    if (text.empty() || is_ff(text.c_str())) continue;
    const std::string where = "column " + std::to_string(c + 1);
    stmt_formula f;
    if (compile_formula(b, text.c_str(), &f, where.c_str()) != 0) continue;
    int read_line = -1;
    uint32_t flags = 0;
    // Unlike the row formulas, this loop includes the end entry. That entry has line number 0 and
    // therefore takes no flags from the form.
    for (int i = 0; i <= b->line_last; ++i) {
      const int n = line_at(b, i);
      if (n != read_line) {
        read_line = n;
        flags = n ? line_flag(fld_text(form, form_fld::line_flags, static_cast<int16_t>(n))) : 0;
      }
      if (flags & 0x10000000) continue;
      if ((flags & 0x20000000) && i + 1 < b->line_last && line_at(b, i + 1) == n) continue;
      b->cur_col = static_cast<uint16_t>(c);
      b->cur_row = static_cast<uint16_t>(i);
      eval_formula(b, f, where.c_str());
    }
  }
}

// The bits are tested in this order and the first one set decides, so 2 and 4 together act as 2.
// Without any of these bits the formula applies unconditionally.
bool condition_holds(uint32_t bits, int64_t v) {
  if (bits & 2) return v == 0;
  if (bits & 4) return v != 0;
  if (bits & 8) return v > 0;
  if (bits & 0x10) return v >= 0;
  if (bits & 0x20) return v < 0;
  if (bits & 0x40) return v <= 0;
  return true;
}

void conditional_formulas(stmt_block *b) {
  memory_module *form = b->form;
  for (int n = 1; n < 0x7FFF; ++n) {
    const std::string text = form_text(form, form_fld::cond_formula, n, 1000);
    // The first empty element ends the list, so a gap in the numbering hides the formulas behind
    // it. A lone comma keeps a place filled; it is skipped, as it would otherwise compile into an
    // empty operand and store 0.
    if (text.empty()) break;
    if (is_ff(text.c_str()) || text == ",") continue;
    const std::string where = "conditional formula " + std::to_string(n);
    stmt_formula f;
    if (compile_formula(b, text.c_str(), &f, where.c_str()) != 0) continue;
    std::string target = form_text(form, form_fld::cond_target, n, 79);
    // For a target made of blanks alone, find_first_not_of returns npos and the erase empties the
    // text, which the next test refuses.
    target.erase(0, target.find_first_not_of(' '));
    if (target.empty() || !std::isupper(static_cast<unsigned char>(target[0]))) {
      refuse(where.c_str(), "No target for the formula");
      continue;
    }
    const int t = str_to_int(target.c_str() + 1);
    const uint32_t bits =
        acc_flags_to_bits(fld_text(form, form_fld::cond_condition, static_cast<int16_t>(n)));
    if (target[0] == 'Z') {
      if (t < 0 || t >= stmt_zregs) {
        refuse(where.c_str(), "No such Z-register");
        continue;
      }
      // eval_formula chooses its destination by this flag and then takes cur_row as a register
      // number. The flag must be cleared again afterwards, or the next formula for a cell would
      // write into a register.
      b->ztarget = 1;
      b->cur_col = 0;
      b->cur_row = static_cast<uint16_t>(t);
      if (condition_holds(bits, b->zbank[t])) eval_formula(b, f, where.c_str());
      b->ztarget = 0;
      continue;
    }
    b->ztarget = 0;
    b->cur_col = static_cast<uint16_t>(target[0] - 'A');
    const int d = data_column_of(b, b->cur_col);
    // The formula runs on the matching entries of the target line, and the condition is tested
    // against the amount in the entry's own cell before it is replaced. One entry of a line may
    // thus change while its neighbour stays.
    for (int i = 0; i < b->line_last; ++i) {
      if (b->lines[i].line != t || d >= b->data_cols) continue;
      b->cur_row = static_cast<uint16_t>(i);
      int64_t v = 0;
      if (!cell_value(stmt_cell(b, d, i), &v)) continue;
      if (condition_holds(bits, v)) eval_formula(b, f, where.c_str());
    }
  }
}

}  // namespace

// The three passes share the same cells, so their order decides the result: a column formula
// replaces what a row formula stored in the same cell, and a conditional formula tests and
// replaces what both left there.
void stmt_formulas(stmt_block *b, int16_t db) {
  (void)db;
  // A statement without lines, amounts or registers has no cells to compute, and the passes below
  // use these pointers without testing them.
  if (!b || !b->form || !b->lines || !b->matrix || !b->zbank) return;
  b->ztarget = 0;
  row_formulas(b);
  column_formulas(b);
  conditional_formulas(b);
}
