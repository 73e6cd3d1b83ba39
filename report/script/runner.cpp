// The report language's run time: a program's logical lines kept as tokens, its blocks matched
// once at load, its statements run by walking the tokens.
#include "report/script/runner.h"

#include "report/script/dictionary.h"
#include "report/script/launch_screen.h"
#include "report/script/print_mask.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace script {

namespace {

// Variables, labels and function names are stored and looked up in upper case, so the language
// takes them in either case. The step through unsigned char is needed because toupper is undefined
// for a negative char.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}
// w must be given in lower case, since only the token's side is folded. The length test at the end
// refuses a longer word: "ends" matches the first three letters of "end" but has 4 characters, not
// 3.
bool word_is(const token &t, const char *w) {
  if (t.kind != tok::name) return false;
  size_t i = 0;
  for (; w[i]; ++i)
    if (i >= t.text.size() || std::tolower(static_cast<unsigned char>(t.text[i])) != w[i])
      return false;
  return i == t.text.size();
}
// The kind is tested as well as the text, so a quoted text holding "(" is not taken for a bracket.
bool op_is(const token &t, const char *o) {
  return t.kind == tok::op && t.text == o;
}
bool text_kind(int16_t k) {
  return k == kind_string || k == kind_buffer;
}
bool real_kind(int16_t k) {
  return k == kind_float || k == kind_double;
}
// Decides the kind of an arithmetic result: arith takes the operand of the higher rank, and the
// left one on a tie. A word plus a date value thus gives kind_date, and an lword plus a float
// gives kind_float.
int rank_of(int16_t k) {
  switch (k) {
    case kind_byte:
      return 1;
    case kind_word:
      return 2;
    case kind_date:
      return 3;
    case kind_lword:
    case kind_four:
      return 4;
    case kind_doubleint:
      return 5;
    case kind_float:
      return 6;
    case kind_double:
      return 7;
    default:
      return 0;
  }
}
// Byte widths of the number kinds; the default of 8 serves kind_doubleint and kind_double. A text
// has a width of its own, so callers with a text kind must take it from the declaration or the
// dictionary instead.
int16_t width_of_kind(int16_t k) {
  switch (k) {
    case kind_byte:
      return 1;
    case kind_word:
    case kind_date:
      return 2;
    case kind_lword:
    case kind_float:
    case kind_four:
      return 4;
    default:
      return 8;
  }
}
struct type_name {
  const char *name;
  int16_t kind, width;
};
// The names are in lower case because word_is compares them that way. The 80 of "string" is its
// length when a declaration gives no "[n]". "void" is a type word for declarations, but the
// conversion functions at the end of builtin leave it out.
constexpr type_name types[] = {{"word", kind_word, 2},      {"unsigned", kind_date, 2},
                               {"lword", kind_lword, 4},    {"doubleint", kind_doubleint, 8},
                               {"float", kind_float, 4},    {"double", kind_double, 8},
                               {"string", kind_string, 80}, {"void", kind_none, 0}};
// Null says that the token is no type word; run and statement use this to tell a declaration from
// other statements. The pointer goes into the constant table, so it stays good.
const type_name *type_word_of(const token &t) {
  for (const type_name &n : types)
    if (word_is(t, n.name)) return &n;
  return nullptr;
}

// Where the expression that starts at token i ends (the index of the first token after it).
size_t skip_group(const std::vector<token> &t, size_t i) {
  // t[i] must be the opening bracket: depth rises to 1 on it, and the group is over when it falls
  // back to 0. Both bracket kinds share the one counter. Without a closing bracket the walk stops
  // on the end token, so the index stays inside the line.
  int depth = 0;
  for (; t[i].kind != tok::end; ++i) {
    if (op_is(t[i], "(") || op_is(t[i], "[")) ++depth;
    if (op_is(t[i], ")") || op_is(t[i], "]")) {
      if (--depth == 0) return i + 1;
    }
  }
  return i;
}
// Walks operand, operator, operand without evaluating anything. Load uses it to tell a block "if"
// from a one-line "if": in "if x = 1 y = 2" the walk stops at y, because a name cannot follow the
// operand 1, while in "if x = 1" it reaches the end token.
size_t skip_expression(const std::vector<token> &t, size_t i) {
  // These have to match the operators that compare, bitwise, sum and product accept. With one
  // missing here, the walk would stop in the middle of a condition and load would take a block
  // "if" for a one-line one.
  static const char *binary[] = {"=", "==", "#", "<", ">", "<=", ">=", "|",
                                 "&", "<<", "+", "-", "*", "/",  "%"};
  for (;;) {
    while (op_is(t[i], "-") || op_is(t[i], "+") || op_is(t[i], "#")) ++i;
    // An operand missing at the end of the line stops the walk here, before an ++i could step past
    // the end token.
    if (t[i].kind == tok::end) return i;
    if (op_is(t[i], "(")) {
      i = skip_group(t, i);
    } else {
      // A "(" belongs to the operand just after a name, as its call or subscript. After a number
      // or a text it is not part of the expression.
      const bool name = t[i].kind == tok::name;
      ++i;
      if (name && op_is(t[i], "(")) i = skip_group(t, i);
    }
    while (op_is(t[i], "[")) i = skip_group(t, i);
    bool more = word_is(t[i], "and") || word_is(t[i], "or");
    for (const char *b : binary) more = more || op_is(t[i], b);
    if (!more) return i;
    ++i;
  }
}

// A value formatted through a picture: a number field is a run of '#', ',' and '^' (the decimal
// point) begun by '#'; a text field runs from an apostrophe to the next one. The rest of the
// picture stands as it is. A number too wide for its field fills it with '*'.
std::string using_format(const std::string &mask, const std::string &value) {
  // Just one field of the picture takes the value: once used is set, later '#' and apostrophes are
  // copied as they are. A picture without a field becomes a prefix: "No. " with the value 7 gives
  // "No. 7".
  std::string out;
  size_t i = 0;
  bool used = false;
  while (i < mask.size()) {
    const char c = mask[i];
    if (!used && c == '#') {
      size_t e = i;
      while (e < mask.size() && (mask[e] == '#' || mask[e] == ',' || mask[e] == '^')) ++e;
      const std::string field = mask.substr(i, e - i);
      const size_t point = field.find('^');
      // The '#' after the '^' set the decimals. "###^##" has 2, so 12.5 is written as "12.50",
      // split into 12 and 50, and comes out as " 12.50", as wide as the field.
      int decimals = 0;
      if (point != std::string::npos)
        for (size_t k = point + 1; k < field.size(); ++k) decimals += field[k] == '#';
      const double d = std::strtod(value.c_str(), nullptr);
      char b[400];
      // Below 1e300 the whole part has at most 300 digits, which b has room for. Larger values,
      // infinities and NaN are written as 0.
      std::snprintf(b, sizeof b, "%.*f", decimals, std::fabs(d) < 1e300 ? std::fabs(d) : 0.0);
      std::string digits(b);
      std::string frac;
      if (const size_t dot = digits.find('.'); dot != std::string::npos) {
        frac = digits.substr(dot + 1);
        digits.resize(dot);
      }
      if (digits == "0" && point != std::string::npos && point > 0 && decimals > 0) digits = "0";
      // The sign is judged on the rounded text, not on d, so that -0.004 with two decimals gives
      // 0.00 and not -0.00.
      const bool negative = d < 0 && std::strtod(b, nullptr) != 0;
      std::string f = field;
      const size_t int_end = point == std::string::npos ? f.size() : point;
      // The whole part, right to left.
      size_t left = digits.size();
      bool overflow = false;
      // Each '#' takes the next digit from the right; places left over turn blank, and so does a
      // comma with no digit before it. In "#,###" 1234 gives "1,234" and 950 gives two blanks and
      // "950".
      for (size_t k = int_end; k-- > 0;) {
        if (f[k] == '#') {
          f[k] = left > 0 ? digits[--left] : ' ';
        } else if (f[k] == ',') {
          f[k] = left > 0 ? ',' : ' ';
        }
      }
      // Digits still waiting when the field is used up mean that the number does not fit.
      if (left > 0) overflow = true;
      if (negative && !overflow) {
        // The minus takes the blank just before the first digit. In "###" -5 gives " -5", but -123
        // starts at place 0, has no blank before it and counts as an overflow.
        const size_t first = f.find_first_not_of(' ');
        if (first == 0 || first == std::string::npos || first > int_end) overflow = first == 0;
        if (!overflow) f[(first == std::string::npos ? int_end : first) - 1] = '-';
      }
      if (point != std::string::npos) {
        f[point] = '.';
        size_t q = 0;
        for (size_t k = point + 1; k < f.size(); ++k)
          if (f[k] == '#') f[k] = q < frac.size() ? frac[q++] : '0';
      }
      // The stars take exactly the width of the field, so what follows it on the row keeps its
      // column.
      if (overflow) f.assign(field.size(), '*');
      out += f;
      used = true;
      i = e;
    } else if (!used && c == '\'') {
      // The field's width includes both apostrophes: two of them with three blanks between make 5
      // characters. The value is cut or filled with blanks to that width. Without a closing
      // apostrophe the field runs to the end of the picture.
      const size_t close = mask.find('\'', i + 1);
      const size_t e = close == std::string::npos ? mask.size() : close + 1;
      std::string f = value.substr(0, e - i);
      f.resize(e - i, ' ');
      out += f;
      used = true;
      i = e;
    } else {
      out += c;
      ++i;
    }
  }
  return used ? out : mask + value;
}

// A run fault: the message without the line.
struct run_fault {
  // The throwing code gives the bare reason; run and run_section put the report's name and the
  // number of the line in cur_ before it.
  std::string text;
};
// A fault of a page section's routine: the whole message, its line the routine's.
struct section_stop {
  // Complete already, because cur_ is back on the statement that printed by the time this is
  // thrown and could no longer tell the routine's line.
  std::string message;
};

// w is not cut to the width of the kind: number(kind_word, 70000) holds 70000. Cutting happens in
// stored, when a value goes into a variable.
run_value number(int16_t kind, int64_t w) {
  run_value v;
  v.kind = kind;
  v.width = width_of_kind(kind);
  v.whole = w;
  return v;
}
run_value real(int16_t kind, double d) {
  run_value v;
  v.kind = kind;
  v.width = width_of_kind(kind);
  v.real = d;
  return v;
}
// The width has 16 bits, so a text longer than 32767 reports that width while its characters are
// all kept. The size has to be read before s is moved from.
run_value text_value(std::string s) {
  run_value v;
  v.kind = kind_string;
  v.width = static_cast<int16_t>(std::min<size_t>(s.size(), 32767));
  v.text = std::move(s);
  return v;
}
// A text counts as the number it starts with: "12 pcs" is 12 and "abc" is 0.
double as_real(const run_value &v) {
  if (text_kind(v.kind)) return std::strtod(v.text.c_str(), nullptr);
  return real_kind(v.kind) ? v.real : static_cast<double>(v.whole);
}
int64_t as_whole(const run_value &v) {
  if (text_kind(v.kind)) return std::strtoll(v.text.c_str(), nullptr, 10);
  if (!real_kind(v.kind)) return v.whole;
  const double d = v.real;
  // A cast of NaN or of a real outside 64 bits is undefined in C++, so NaN becomes 0 and values
  // beyond the range become its nearest end before the cast.
  if (!(d == d)) return 0;
  if (d >= 9.2233720368547758e18) return INT64_MAX;
  if (d <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}
// A text is true when it has any character at all, so "0" and a single blank are true.
bool truth(const run_value &v) {
  if (text_kind(v.kind)) return !v.text.empty();
  return real_kind(v.kind) ? v.real != 0 : v.whole != 0;
}
// Fifteen significant digits keep the binary tail of a double out of sight: 0.1 shows as "0.1".
// This is the text used for printing, for keys and for comparing a number with a text in
// compare_values.
std::string shown(const run_value &v) {
  if (text_kind(v.kind)) return v.text;
  if (!real_kind(v.kind)) return std::to_string(v.whole);
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v.real);
  return b;
}
// The value stored in a variable of kind k and width w: integers wrap at their width, a text is
// cut to its length.
run_value stored(const run_value &v, int16_t k, int16_t w) {
  // The result carries the kind and width asked for, not those of v, so a variable keeps its
  // declared type whatever is assigned to it. A number going into a text is written as shown gives
  // it.
  run_value r;
  r.kind = k;
  r.width = w;
  switch (k) {
    case kind_string:
    case kind_buffer:
      r.text = text_kind(v.kind) ? v.text : shown(v);
      // A text that is too long is cut, but a short one is not filled with blanks, so its length
      // stays that of its content.
      if (r.text.size() > static_cast<size_t>(w)) r.text.resize(static_cast<size_t>(w));
      break;
    case kind_float: {
      // Converting a finite double beyond the range of float is undefined, hence the clamp to the
      // largest float first. Infinities and NaN pass through.
      const double d = as_real(v);
      r.real =
          std::isfinite(d)
              ? static_cast<float>(std::clamp(d, -3.4028234663852886e38, 3.4028234663852886e38))
              : d;
      break;
    }
    case kind_double:
      r.real = as_real(v);
      break;
    case kind_byte:
      r.whole = static_cast<uint8_t>(as_whole(v));
      break;
    case kind_word:
      // Through the unsigned type first, so the low 16 bits are kept and then read with a sign:
      // 40000 becomes -25536 here, while kind_date below keeps 40000.
      r.whole = static_cast<int16_t>(static_cast<uint16_t>(as_whole(v)));
      break;
    case kind_date:
      r.whole = static_cast<uint16_t>(as_whole(v));
      break;
    case kind_lword:
    case kind_four:
      r.whole = static_cast<int32_t>(static_cast<uint32_t>(as_whole(v)));
      break;
    default:
      r.whole = as_whole(v);
      break;
  }
  return r;
}
run_value zero_of(int16_t k, int16_t w) {
  run_value z;
  // A text kind starts from the empty text, because a number 0 put through stored would leave the
  // text "0".
  return stored(text_kind(k) ? text_value("") : z, k, w);
}

}  // namespace

// In bytes 16,777,216. MSG_WINDOW also uses it as the size at which messages_ stops growing.
constexpr size_t max_output = size_t{16} << 20;  // characters "??" may print in one run

// What a statement asks of its line and run_lines. next and jump both go on at the target; go_call
// also keeps the line to come back to; ret takes the last one kept; end leaves run_lines. brk and
// cont have been turned into a target by line_flow before run_lines sees them.
enum class flow { next, jump, go_call, ret, end, brk, cont };

// Declared ahead because sort_temp in the class calls it, while its body needs the class's
// compare_keys and so has to follow the class.
void sort_entries(std::vector<index_entry> *entries);

class runner {
 public:
  // One runner serves one run. Variables, labels and output belong to the program and outlast it;
  // selections, current records, loop limits and break values go with the runner. cur_, toks_ and
  // at_ are the reading place: code that runs other lines in the middle of a statement has to save
  // them and put them back.
  explicit runner(program &p) : p_(p) {}

  // Control goes from here through run_lines, line_flow and statements down to expression. On a
  // fault the result is false and message_ holds the reason; an "end" met in a nested routine
  // arrives as program_ended and counts as a normal finish.
  bool run(size_t from) {
    report_target *rt = p_.report_;
    // The function holds a pointer to this runner, so it has to be taken off the target again
    // before run returns.
    if (rt) rt->run_section = [this](int section) { run_section(section); };
    bool ok = true;
    try {
      // Declarations hold wherever the run starts.
      for (const program::line &l : p_.lines_) {
        // Finds lines whose first statement is a declaration, including those past a "goto" or
        // before the start label. A variable that exists keeps its value, so a second run of the
        // same loaded program starts with what the first one left.
        if (!type_word_of(l.toks[l.start])) continue;
        cur_ = &l;
        toks_ = &l.toks;
        at_ = l.start;
        declaration();
      }
      run_lines(from);
    } catch (const program_ended &) {
    } catch (const run_fault &f) {
      // cur_ still points at the line that failed, even inside a routine, because the places that
      // save it do not put it back when a fault passes through them.
      p_.message_ = "Report " + p_.name_ + ", line " + std::to_string(cur_ ? cur_->number : 0) +
                    ": " + f.text;
      ok = false;
    } catch (const section_stop &f) {
      p_.message_ = f.message;
      ok = false;
    }
    // A report the program began ends with its run: its finish, its last page, its job.
    if (rt) {
      // A program stopped by a fault runs no more of its routines: its report ends as it is.
      if (!ok) rt->sections(false, false, false);
      // Reached after a fault too, so a begun job gets its end call either way. The target's
      // finish may still call run_section here, which is why the function is cleared after this
      // and not before.
      if (begun_) rt->end();
      rt->run_section = nullptr;
      // The finish or the last footer, run as the report ended, may have stopped.
      if (ok && !pending_.empty()) {
        p_.message_ = pending_;
        ok = false;
      }
    }
    return ok;
  }

 private:
  // "end" in a routine that the run time entered (an event) ends the whole program.
  struct program_ended {};

  // Runs lines from at until "end", the last line or a "return" with no "call" open; nested: a
  // routine entered from inside a statement, whose "end" ends the program.
  void run_lines(size_t at, bool nested = false) {
    // The lines to return to at this level. Each nested run_lines has its own list, so a "return"
    // in a nested routine goes back to the C++ caller and not to a line of the outer level.
    std::vector<size_t> calls;
    while (at < p_.lines_.size()) {
      program::line &l = p_.lines_[at];
      cur_ = &l;
      // check_ is asked on every 1024th line, which keeps its cost small in tight loops;
      // interrupted_ itself is looked at on each line.
      if ((++lines_run_ & 1023) == 0 && p_.check_ && p_.check_()) p_.interrupted_ = true;
      // exchange takes the request back as it is read, so the same request does not also stop the
      // next run.
      if (p_.interrupted_.exchange(false)) throw run_fault{"the report was interrupted"};
      // The line after is the default; line_flow overwrites it for branches, loops and jumps.
      size_t target = at + 1;
      const flow f = line_flow(l, at, &target);
      switch (f) {
        case flow::next:
        case flow::jump:
        case flow::brk:
        case flow::cont:
          at = target;
          break;
        case flow::go_call:
          // The limit counts the calls of this level and the in-line calls and page sections open
          // around it. A routine that calls itself without a return ends here with a message
          // instead of filling memory.
          if (calls.size() + depth_calls_ >= 256)
            throw run_fault{"'call' goes more than 256 routines deep: expected a 'return'"};
          // A plain "call" comes back to the next line, not into its own. A call with more
          // statements after it on the line goes through call_within_line instead.
          calls.push_back(at + 1);
          at = target;
          break;
        case flow::ret:
          if (calls.empty()) return;
          at = calls.back();
          calls.pop_back();
          break;
        case flow::end:
          // Several C++ calls lie between a nested routine and the outermost run_lines, so an
          // exception has to carry the "end" through them. At the outermost level a return is
          // enough.
          if (nested) throw program_ended{};
          return;
      }
    }
  }

  // The routine at line `from` run from inside the current statement, which goes on after it.
  void routine(size_t from) {
    // line_flow points toks_ and at_ at each line it runs. Without saving them the interrupted
    // statement would read on in the last line of the routine. depth_ goes with them, as the
    // statement may be in the middle of an expression.
    const program::line *cur = cur_;
    const std::vector<token> *toks = toks_;
    const size_t at = at_;
    const int depth = depth_;
    // Each level recurses through run_lines, so the limit also bounds the use of the C++ stack.
    if (++nesting_ > 64) throw run_fault{"the screen's routines are entered more than 64 deep"};
    run_lines(from, true);
    --nesting_;
    cur_ = cur;
    toks_ = toks;
    at_ = at;
    depth_ = depth;
  }

  // A routine called from the middle of a line: it runs as a "call" of its own, then the
  // statements after it on the line. Its "end" ends the program.
  void call_within_line(size_t from) {
    // The same bound of 256 as in run_lines, tested here because this way does not pass through
    // its go_call case.
    if (depth_calls_ + 1 >= 256)
      throw run_fault{"'call' goes more than 256 routines deep: expected a 'return'"};
    const program::line *cur = cur_;
    const std::vector<token> *toks = toks_;
    const size_t at = at_;
    const int depth = depth_;
    ++depth_calls_;
    run_lines(from, true);
    --depth_calls_;
    cur_ = cur;
    toks_ = toks;
    at_ = at;
    depth_ = depth;
  }

  // A page section's routine, run by the report run time in the middle of a statement that
  // printed: it runs as a "call" of its own, and a fault in it stops the program once the
  // run time is back (no fault is thrown through it).
  void run_section(int section) {
    // Once one section has failed, the sections the target still asks for are passed over until
    // the fault has been reported.
    if (section < 0 || section > 2 || !pending_.empty()) return;
    const std::string &label = p_.section_labels_[section];
    if (label.empty()) return;
    // The label was stored without a check when header, footer or finish was called, so one that
    // no line carries is found out here and leaves the section empty.
    const auto it = p_.labels_.find(label);
    if (it == p_.labels_.end()) return;
    report_target *rt = p_.report_;
    const program::line *cur = cur_;
    const std::vector<token> *toks = toks_;
    const size_t at = at_;
    // Put back as a saved number and not by a decrement, because a fault can leave through
    // call_within_line before that has lowered the count.
    const int saved_depth = depth_calls_;
    ++depth_calls_;
    try {
      set_word("_PAGE", rt->page());
      set_word("_ROW", rt->row());
      // Not nested, so an "end" met directly in a section's lines ends the section and the report
      // goes on, unlike in a routine entered by an in-line call.
      run_lines(it->second);
      // The header says with _ROW where the body goes on.
      if (section == section_header) rt->set_row(int32_t(as_whole(system_word("_ROW").values[0])));
    } catch (const run_fault &f) {
      // Built before cur_ is put back below, so the message names the line of the section and not
      // the statement that printed.
      pending_ = "Report " + p_.name_ + ", line " + std::to_string(cur_ ? cur_->number : 0) + ": " +
                 f.text;
    }
    depth_calls_ = saved_depth;
    cur_ = cur;
    toks_ = toks;
    at_ = at;
  }
  // After a call into the report run time: a page section's fault stops the program.
  void section_fault() {
    // To be called after each request to the target that can make it print a page section.
    // Emptying pending_ before the throw keeps the fault from being reported twice.
    if (pending_.empty()) return;
    std::string m = std::move(pending_);
    pending_.clear();
    throw section_stop{std::move(m)};
  }
  // ini_report: the report begins with the program's page environment.
  void begin_report(report_target *rt) {
    const uint32_t env = uint32_t(as_whole(system_word("_ENVIRONMENT").values[0]));
    if (env) rt->environment(env);
    rt->begin();
    begun_ = true;
    set_word("_PAGELENGTH", rt->page_length());
    set_word("_BODYLENGTH", rt->body_length());
    set_word("_PAGE", rt->page());
  }

  void step() {
    // Counted once per logical line, with loop heads and closing lines included, so a "while" that
    // stays true stops here. The count lives in the program and the runner does not fill it up
    // again.
    if (p_.budget_ == 0) throw run_fault{"the step budget is spent: the program runs too long"};
    --p_.budget_;
  }
  // The tokens of a line do not change during a run, so a reference from peek or next can be kept
  // while reading goes on.
  const token &peek() const { return toks_->at(at_); }
  const token &next() { return toks_->at(at_++); }
  bool at_end() const { return peek().kind == tok::end; }

  size_t label_line(const token &t) {
    const auto it = p_.labels_.find(upper(t.text));
    if (it == p_.labels_.end())
      throw run_fault{"the label '" + std::string(t.text) + "' is not defined"};
    return it->second;
  }

  flow line_flow(program::line &l, size_t at, size_t *target) {
    step();
    toks_ = &l.toks;
    // l.start skips a label at the head of the line. l.kind is the letter load gave: lower case
    // opens a block, upper case closes it, and other lines are run as statements below.
    at_ = l.start;
    const auto &lines = p_.lines_;
    switch (l.kind) {
      case 'w':
        next();
        // A false condition goes past the matching "endwhile". A true one keeps the default
        // target, the first line of the body.
        if (!truth(expression())) *target = l.match + 1;
        return flow::jump;
      case 'W':
        *target = l.match;
        // Back to the head, which evaluates the condition anew.
        return flow::jump;
      case 'f': {
        next();
        run_value *v = target_ref();
        expect("=");
        // Start, limit and step are evaluated once, as the loop is entered. Changing the variables
        // they came from inside the body does not change the loop.
        const run_value a = expression();
        next();  // to
        const run_value b = expression();
        run_value s = number(kind_word, 1);
        if (word_is(peek(), "step")) {
          next();
          s = expression();
        }
        *v = stored(a, v->kind, v->width);
        // Kept under the index of the "for" line, which its "next" line finds through l.match.
        // Entering the loop again overwrites the entry.
        loops_[at] = {b, s};
        // The test comes before the first pass: "for i = 5 to 1" goes past its "next" and leaves i
        // at 5.
        if (!in_range(*v, b, s)) *target = l.match + 1;
        return flow::jump;
      }
      case 'F': {
        const program::line &o = lines[l.match];
        // The "next" line does not name the variable used, so it is read again from the head, one
        // token after "for". With "for i = 1 to 3" the variable goes to 2, 3 and 4; 4 is past the
        // limit, so the loop ends with i at 4.
        toks_ = &o.toks;
        at_ = o.start + 1;
        run_value *v = target_ref();
        const auto &lim = loops_[l.match];
        run_value sum = arith("+", *v, lim.second);
        *v = stored(sum, v->kind, v->width);
        *target = in_range(*v, lim.first, lim.second) ? l.match + 1 : at + 1;
        return flow::jump;
      }
      case 'i':
        next();
        // other is the "else" line, or the "endif" when there is none, so the line after it is the
        // right place in both cases.
        if (!truth(expression())) *target = l.other + 1;
        return flow::jump;
      // Reached by running off the end of the true branch, so the rest up to "endif" is jumped
      // over. A false condition enters behind this line.
      case 'e':
        *target = l.match + 1;
        return flow::jump;
      case 'I':
        return flow::next;
      default:
        break;
    }
    const flow f = statements(false, target);
    if (f == flow::brk || f == flow::cont) {
      // l.loop is the head of the innermost loop around the line, and SIZE_MAX when there is none.
      if (l.loop == SIZE_MAX) throw run_fault{"'break' or 'continue' outside a loop"};
      // "break" goes behind the closing line. "continue" goes to the head of a "while", which
      // tests again, but to the "next" line of a "for"; going to its head would start the loop
      // over.
      const program::line &o = lines[l.loop];
      *target = f == flow::brk ? o.match + 1 : (o.kind == 'w' ? l.loop : o.match);
    }
    return f;
  }

  static bool in_range(const run_value &v, const run_value &b, const run_value &s) {
    // The sign of the step chooses the direction, and a step of 0 counts as upward. "for i = 10 to
    // 1 step -3" runs with 10, 7, 4 and 1, and ends at -2.
    const bool down = real_kind(s.kind) ? s.real < 0 : s.whole < 0;
    if (real_kind(v.kind) || real_kind(b.kind))
      return down ? as_real(v) >= as_real(b) : as_real(v) <= as_real(b);
    return down ? as_whole(v) >= as_whole(b) : as_whole(v) <= as_whole(b);
  }

  void expect(const char *o) {
    if (!op_is(peek(), o)) throw run_fault{std::string("expected '") + o + "'"};
    next();
  }

  // Statements separated by ":" up to the end (or, inside an "if", to "else").
  flow statements(bool in_if, size_t *target) {
    for (;;) {
      if (at_end()) return flow::next;
      // Inside an "if" the "else" is left unread, so that statement can find it and pass over the
      // other branch.
      if (in_if && word_is(peek(), "else")) return flow::next;
      const flow f = statement(target);
      // A jump, call, return or end leaves the line at once; what follows on it is not run.
      if (f != flow::next) return f;
      if (op_is(peek(), ":")) {
        next();
        continue;
      }
      return flow::next;
    }
  }

  void skip_to_else_or_end() {
    // The tokens are passed over without being evaluated, so function calls in the branch not
    // taken have no effect. An "else" inside brackets does not count.
    int depth = 0;
    while (!at_end()) {
      const token &t = peek();
      if (op_is(t, "(") || op_is(t, "[")) ++depth;
      if (op_is(t, ")") || op_is(t, "]")) --depth;
      if (depth <= 0 && word_is(t, "else")) return;
      next();
    }
  }

  flow statement(size_t *target) {
    // Type words and statement words are tested before names, so a variable called "end" or "if"
    // could not be assigned to.
    const token &t = peek();
    if (op_is(t, "??")) return print();
    if (type_word_of(t)) {
      declaration();
      return flow::next;
    }
    if (word_is(t, "if")) {
      next();
      const bool c = truth(expression());
      // The ":" between the condition and the first statement may be left out.
      if (op_is(peek(), ":")) next();
      if (c) {
        // When the true branch ends normally, the "else" part is read to the end of the line;
        // otherwise the caller would find its tokens unread.
        const flow f = statements(true, target);
        if (f != flow::next) return f;
        skip_to_else_or_end();
        if (word_is(peek(), "else")) {
          while (!at_end()) next();
        }
        return flow::next;
      }
      skip_to_else_or_end();
      if (word_is(peek(), "else")) {
        next();
        return statements(false, target);
      }
      return flow::next;
    }
    if (word_is(t, "break")) return next(), flow::brk;
    if (word_is(t, "continue")) return next(), flow::cont;
    if (word_is(t, "return")) return next(), flow::ret;
    if (word_is(t, "end")) return next(), flow::end;
    if (word_is(t, "goto") || word_is(t, "call")) {
      const bool call = word_is(t, "call");
      next();
      // label_line is about to overwrite the target. When the call is run within the line, the old
      // target is put back, or the program would go to the routine a second time after this line.
      const size_t after = *target;
      *target = label_line(next());
      if (call && op_is(peek(), ":")) {
        // "call x: more": the routine returns into its line, which goes on.
        call_within_line(*target);
        *target = after;
        return flow::next;
      }
      return call ? flow::go_call : flow::jump;
    }
    if (t.kind == tok::name) {
      // A declared function, or an unknown name with "(" behind it, is called and its result
      // dropped. A declared array fails both tests, so "a(2) = 5" goes on to the assignment below.
      const auto it = p_.vars_.find(upper(t.text));
      if ((it != p_.vars_.end() && it->second.function) ||
          (it == p_.vars_.end() && op_is(toks_->at(at_ + 1), "("))) {
        primary();
        return flow::next;
      }
    }
    // The place is found first, subscript included, and the value afterwards. stored then fits the
    // value to the declared kind and width.
    run_value *v = target_ref();
    expect("=");
    const run_value r = expression();
    *v = stored(r, v->kind, v->width);
    return flow::next;
  }

  // "??", "??[col]" or "??[row,col]", then a mask literal and its values or values alone; a
  // ';' or ',' at the end keeps the row open.
  flow print() {
    next();
    int kind = print_at_row;
    int64_t row = 0, col = 0;
    if (op_is(peek(), "[")) {
      next();
      // With one value in the brackets it is the column; it becomes the row when a second value
      // follows.
      const int64_t a = as_whole(expression());
      if (op_is(peek(), ",") || op_is(peek(), ";")) {
        next();
        row = a;
        col = as_whole(expression());
        kind = print_at_row_col;
      } else {
        col = a;
        kind = print_at_col;
      }
      expect("]");
    }
    bool newline = true;
    bool masked = false;
    std::string mask;
    // A literal is the mask when a ',' and values follow it; "??"Total ";n" prints both.
    if (peek().kind == tok::text && op_is(toks_->at(at_ + 1), ",") &&
        toks_->at(at_ + 2).kind != tok::end && mask_has_fields(peek().text)) {
      masked = true;
      mask = std::string(next().text);
    }
    std::vector<print_value> values;
    // ":" and "else" end the list, so a print can stand among other statements and in the true
    // branch of a one-line "if".
    while (!at_end() && !op_is(peek(), ":") && !word_is(peek(), "else")) {
      if (op_is(peek(), ",") || op_is(peek(), ";")) {
        next();
        newline = false;
        continue;
      }
      const run_value v = expression();
      print_value pv;
      pv.number = !text_kind(v.kind);
      pv.num = as_real(v);
      pv.text = shown(v);
      values.push_back(std::move(pv));
      newline = true;
    }
    std::string outline;
    if (masked) {
      outline = print_masked(mask, values);
    } else {
      for (const print_value &v : values) outline += v.text;
    }
    // The text is kept here whether or not a target prints it; the row and column go to the target
    // and leave no trace in output_.
    p_.output_ += outline;
    if (newline) p_.output_ += '\n';
    if (p_.output_.size() > max_output) throw run_fault{"the program printed more than 16 MB"};
    // A program that prints without ini_report prints into a report begun for it.
    if (p_.report_ && !begun_) begin_report(p_.report_);
    if (p_.report_ && begun_) {
      p_.report_->print(outline, kind, int32_t(std::clamp<int64_t>(row, 0, 0xFFFF)),
                        int32_t(std::clamp<int64_t>(col, 0, 0xFFFF)), !newline);
      // Printing can end a page and so run a footer and a header; a fault in one of them has to
      // stop the program before the next statement.
      section_fault();
    }
    return flow::next;
  }

  void declaration() {
    // Runs up to twice for the same line: from run, before the first statement, and again when the
    // program reaches the line. The token order is taken for granted, since load refuses programs
    // with faults.
    const type_name *type = type_word_of(next());
    for (;;) {
      const token &n = next();
      program::variable v;
      v.kind = type->kind;
      v.width = type->width;
      if (op_is(peek(), "(")) {
        next();
        if (op_is(peek(), ")")) {
          // "name()" declares a function, "name(n)" an array of n elements and "name[n]" a length:
          // "string s(3)[20]" makes three texts of 20 characters. elements stays at its default
          // for a plain variable.
          v.function = true;
        } else {
          v.elements = static_cast<int32_t>(next().whole);
        }
        next();
      }
      if (op_is(peek(), "[")) {
        next();
        v.width = static_cast<int16_t>(next().whole);
        next();
      }
      const std::string key = upper(n.text);
      // The first declaration of a name wins and later ones change nothing. Without this test a
      // declaration reached again, in a loop for example, would clear the variable.
      if (!p_.vars_.count(key)) {
        // At least one element is made, because element hands out values[0] for plain variables
        // and for arrays named without a subscript.
        v.values.assign(static_cast<size_t>(std::max(1, v.elements)), zero_of(v.kind, v.width));
        p_.vars_[key] = std::move(v);
      }
      if (!op_is(peek(), ",")) break;
      next();
    }
  }

  // Makes the word on first use, so a program can read or set it without declaring it. Apart from
  // _KEY, a text of 248 characters, a new one is a 16-bit word that starts at 0 or at the type
  // number below.
  program::variable &system_word(std::string_view name) {
    const std::string key = upper(name);
    auto it = p_.vars_.find(key);
    if (it != p_.vars_.end()) return it->second;
    program::variable v;
    v.kind = key == "_KEY" ? kind_string : kind_word;
    v.width = key == "_KEY" ? 248 : 2;
    v.values.assign(1, zero_of(v.kind, v.width));
    // The type words stand for the dictionary's field types: what a sort index's segments
    // (tmpidx) are declared with.
    static const struct {
      const char *name;
      int16_t type;
    } types[] = {{"_BYTE", dict_byte},           {"_WORD", dict_word},     {"_LWORD", dict_lword},
                 {"_DOUBLEINT", dict_doubleint}, {"_FLOAT", dict_float},   {"_DOUBLE", dict_double},
                 {"_BUFFER", dict_buffer},       {"_STRING", dict_string}, {"_DATE", dict_date}};
    for (const auto &t : types)
      if (key == t.name) v.values[0] = number(kind_word, t.type);
    return p_.vars_[key] = std::move(v);
  }

  run_value *target_ref() {
    const token &t = next();
    if (t.kind == tok::ref) {
      // Assigning to a "$...$" field ends up in this spare value and not in the record. It is
      // emptied for each use.
      scratch_ = run_value{};
      return &scratch_;
    }
    const auto it = p_.vars_.find(upper(t.text));
    // An undeclared name that is assigned to becomes a word here: n = 70000 on a new n stores
    // 4464, the low 16 bits. Merely reading such a name is a fault in primary, unless it starts
    // with '_'.
    program::variable &v = it != p_.vars_.end() ? it->second : system_word(t.text);
    return element(v, t);
  }

  run_value *element(program::variable &v, const token &t) {
    // A plain variable returns before "(" is looked at, and an array without a subscript stands
    // for its first element.
    if (v.elements == 0) return &v.values[0];
    if (!op_is(peek(), "(")) return &v.values[0];
    next();
    const int64_t n = as_whole(expression());
    expect(")");
    // Subscripts count from 1. For an array of 3, both 0 and 4 are faults and are not moved to the
    // nearest element.
    if (n < 1 || n > v.elements)
      throw run_fault{"the subscript " + std::to_string(n) + " of '" + std::string(t.text) +
                      "' is beyond its " + std::to_string(v.elements) + " elements"};
    return &v.values[static_cast<size_t>(n - 1)];
  }

  // Expressions, loosest first.
  run_value expression() {
    // Shared with unary, and limits how deep brackets, subscripts and signs can recurse on the C++
    // stack. It need not be lowered on a throw, because a fault ends the run.
    if (++depth_ > 200) throw run_fault{"the expression is nested too deep"};
    run_value l = and_expr();
    while (word_is(peek(), "or")) {
      next();
      // The right side is evaluated even when the left one is already true, as reading it is what
      // moves the place past its tokens. A function called there runs in either case; "and" works
      // the same way.
      const run_value r = and_expr();
      l = number(kind_word, truth(l) || truth(r));
    }
    --depth_;
    return l;
  }
  run_value and_expr() {
    run_value l = compare();
    while (word_is(peek(), "and")) {
      next();
      const run_value r = compare();
      l = number(kind_word, truth(l) && truth(r));
    }
    return l;
  }
  run_value compare() {
    // Comparisons go from left to right and give 1 or 0, so "3 > 2 > 1" compares 1 with 1 and is
    // 0.
    run_value l = bitwise(0);
    for (;;) {
      const token &o = peek();
      if (!(op_is(o, "=") || op_is(o, "==") || op_is(o, "#") || op_is(o, "<") || op_is(o, ">") ||
            op_is(o, "<=") || op_is(o, ">=")))
        return l;
      next();
      const run_value r = bitwise(0);
      int c;
      if (text_kind(l.kind) && text_kind(r.kind)) {
        // Trailing blanks do not count between two texts: "AB" equals "AB" followed by blanks.
        std::string a = l.text, b = r.text;
        while (!a.empty() && a.back() == ' ') a.pop_back();
        while (!b.empty() && b.back() == ' ') b.pop_back();
        c = a < b ? -1 : a > b ? 1 : 0;
      } else if (real_kind(l.kind) || real_kind(r.kind) || text_kind(l.kind) || text_kind(r.kind)) {
        // A text against a number is read as a number, so "12" = 12 is true. compare_values goes
        // the other way and compares such a pair as texts.
        const double a = as_real(l), b = as_real(r);
        c = a < b ? -1 : a > b ? 1 : 0;
      } else {
        // Whole numbers are compared as they are, since a double could not tell large 64-bit
        // values apart.
        c = l.whole < r.whole ? -1 : l.whole > r.whole ? 1 : 0;
      }
      bool res;
      if (o.text == "=" || o.text == "==")
        res = c == 0;
      else if (o.text == "#")
        res = c != 0;
      else if (o.text == "<")
        res = c < 0;
      else if (o.text == ">")
        res = c > 0;
      else if (o.text == "<=")
        res = c <= 0;
      else
        res = c >= 0;
      l = number(kind_word, res);
    }
  }
  run_value bitwise(int level) {
    static const char *ops[] = {"|", "&", "<<"};
    // Level 0 is "|", 1 is "&" and 2 is "<<", each binding tighter than the one before. All three
    // bind tighter than comparisons and looser than "+": "1 << 2 + 1" is 1 << 3, that is 8.
    if (level == 3) return sum();
    run_value l = bitwise(level + 1);
    while (op_is(peek(), ops[level])) {
      const std::string o(next().text);
      const run_value r = bitwise(level + 1);
      l = arith(o, l, r);
    }
    return l;
  }
  run_value sum() {
    run_value l = product();
    while (op_is(peek(), "+") || op_is(peek(), "-")) {
      const std::string o(next().text);
      const run_value r = product();
      // "+" joins two texts. A text mixed with a number, or with another operator, goes to arith
      // and is a fault there.
      if (o == "+" && text_kind(l.kind) && text_kind(r.kind)) {
        l = text_value(l.text + r.text);
        continue;
      }
      l = arith(o, l, r);
    }
    return l;
  }
  run_value product() {
    run_value l = unary();
    while (op_is(peek(), "*") || op_is(peek(), "/") || op_is(peek(), "%")) {
      const std::string o(next().text);
      const run_value r = unary();
      l = arith(o, l, r);
    }
    return l;
  }
  run_value arith(const std::string &o, const run_value &l, const run_value &r) {
    if (text_kind(l.kind) || text_kind(r.kind))
      throw run_fault{"'" + o + "' takes numbers: found a text"};
    // The result has the kind of higher rank but is not cut to its width: two words of 30000 add
    // up to 60000 here and become -5536 when stored in a word.
    const int16_t k = rank_of(r.kind) > rank_of(l.kind) ? r.kind : l.kind;
    // The bit operators and "%" work on whole numbers even for reals: 7.9 % 4 is 7 % 4, that is 3,
    // returned as a doubleint.
    if (real_kind(k) && o != "|" && o != "&" && o != "<<" && o != "%") {
      const double a = as_real(l), b = as_real(r);
      if (o == "/" && b == 0) throw run_fault{"a division by zero"};
      return real(k, o == "+" ? a + b : o == "-" ? a - b : o == "*" ? a * b : a / b);
    }
    // Sums, differences and products are done unsigned, where an overflow wraps; in signed
    // arithmetic it would be undefined. The signed copies serve division, which depends on the
    // sign.
    const uint64_t a = static_cast<uint64_t>(as_whole(l)), b = static_cast<uint64_t>(as_whole(r));
    const int64_t sa = as_whole(l), sb = as_whole(r);
    uint64_t res = 0;
    if (o == "+")
      res = a + b;
    else if (o == "-")
      res = a - b;
    else if (o == "*")
      res = a * b;
    else if (o == "|")
      res = a | b;
    else if (o == "&")
      res = a & b;
    else if (o == "<<")
      res = sb < 0 || sb > 63 ? 0 : a << sb;
    else {
      if (sb == 0) throw run_fault{"a division by zero"};
      // The smallest 64-bit number divided by -1 has no signed result and is undefined in C++, so
      // the wrapped quotient and the remainder 0 are given directly.
      if (sa == INT64_MIN && sb == -1)
        res = o == "/" ? a : 0;
      else
        res = static_cast<uint64_t>(o == "/" ? sa / sb : sa % sb);
    }
    return number(real_kind(k) ? kind_doubleint : k, static_cast<int64_t>(res));
  }
  run_value unary() {
    if (++depth_ > 200) throw run_fault{"the expression is nested too deep"};
    run_value v;
    if (op_is(peek(), "-")) {
      next();
      // The operand is read by unary again, so signs can be stacked. A whole number is negated
      // through unsigned arithmetic, which lets the smallest value wrap to itself.
      v = unary();
      if (real_kind(v.kind))
        v.real = -v.real;
      else if (!text_kind(v.kind))
        v.whole = static_cast<int64_t>(0 - static_cast<uint64_t>(v.whole));
    } else if (op_is(peek(), "+")) {
      next();
      v = unary();
    } else if (op_is(peek(), "#")) {
      next();
      // Before an operand "#" means not; between two operands compare reads it as "not equal". It
      // binds to the operand alone, so "#a = b" compares (not a) with b.
      v = number(kind_word, !truth(unary()));
    } else {
      v = postfix();
    }
    --depth_;
    return v;
  }
  run_value postfix() {
    run_value v = primary();
    while (op_is(peek(), "[")) {
      next();
      // "[a;n]" is n characters from place a, "[a,b]" runs from a to b, and negative places count
      // from the end. Of "ABCDE", [2;3] is "BCD" and [-2,-1] is "DE". The clamp keeps the sums
      // below small.
      const int64_t a = std::clamp<int64_t>(as_whole(expression()), -100000, 100000);
      const bool length_form = op_is(peek(), ";");
      next();
      const int64_t b = std::clamp<int64_t>(as_whole(expression()), -100000, 100000);
      expect("]");
      const int64_t n = static_cast<int64_t>(v.text.size());
      int64_t from = a < 0 ? n + a + 1 : a;
      int64_t to = length_form ? from + b - 1 : (b < 0 ? n + b + 1 : b);
      // What lies outside the text is left out without a fault, and an empty range gives the empty
      // text.
      if (from < 1) from = 1;
      if (to > n) to = n;
      v = text_value(to >= from ? v.text.substr(static_cast<size_t>(from - 1),
                                                static_cast<size_t>(to - from + 1))
                                : std::string());
    }
    return v;
  }
  // names receives the first token of each argument, which is how functions with an output
  // argument find the variable to write to. The argument is evaluated as well, so that variable
  // must already exist or start with '_'. A "&" before it is passed over.
  std::vector<run_value> arguments(std::vector<const token *> *names = nullptr) {
    std::vector<run_value> args;
    expect("(");
    if (op_is(peek(), ")")) {
      next();
      return args;
    }
    for (;;) {
      if (op_is(peek(), "&")) next();
      if (names) names->push_back(&peek());
      args.push_back(expression());
      if (!op_is(peek(), ",")) break;
      next();
    }
    expect(")");
    return args;
  }
  run_value primary() {
    const token &t = next();
    switch (t.kind) {
      case tok::number:
        if (t.is_real) return real(kind_double, t.real);
        // The kind of a literal follows its size: 65535 is a word, 65536 an lword and 4294967296 a
        // doubleint. One marked as long starts at lword.
        if (t.is_long) return number(t.whole > 0xFFFFFFFFLL ? kind_doubleint : kind_lword, t.whole);
        return number(t.whole <= 0xFFFF        ? kind_word
                      : t.whole > 0xFFFFFFFFLL ? kind_doubleint
                                               : kind_lword,
                      t.whole);
      case tok::text:
        return text_value(std::string(t.text));
      case tok::ref:
        return reference(t.text);
      case tok::op:
        if (op_is(t, "(")) {
          run_value v = expression();
          expect(")");
          return v;
        }
        throw run_fault{"expected a value, found '" + std::string(t.text) + "'"};
      default:
        break;
    }
    const std::string key = upper(t.text);
    // Declared names come first, then words that start with '_', then undeclared functions; what
    // is left is a fault.
    const auto it = p_.vars_.find(key);
    if (it != p_.vars_.end()) {
      program::variable &v = it->second;
      if (v.function) {
        // A declared function this run time does not know gives the zero or empty text of its
        // declared type, and its arguments are passed over without being evaluated.
        if (generated(key)) return builtin(t, key);
        skip_arguments();
        return zero_of(v.kind, v.width);
      }
      return *element(v, t);
    }
    if (!key.empty() && key[0] == '_') return system_word(key).values[0];
    if (op_is(peek(), "(")) return builtin(t, key);
    throw run_fault{"'" + std::string(t.text) + "' is not declared"};
  }
  // The names the generated programs declare that this run time gives a meaning.
  static bool generated(const std::string &key) {
    // A function that programs declare themselves has to be listed here as well as handled in
    // builtin; otherwise the declaration hides it and the call gives zero.
    static const char *names[] = {
        "USING",       "WHICH1",         "WHICH2",        "WHICHN",         "WHICHBIT",
        "NONBLANK",    "STODT",          "DATEFUNC",      "MSG_WINDOW",     "TMPIDX",
        "GET_FILE_ID", "DADFIL",         "OPEN_DATABASE", "CLOSE_DATABASE", "CLOSE_ALL_DATABASES",
        "MOD_OK",      "PRIV_OK",        "PUT_STATUS",    "INI_REPORT",     "RPT_DEST",
        "LOCK_TITLE",  "PTR_SET_STRING", "LINEBREAKXC",   "GET_HOTSPOT",    "GET_HOTSPOT_EX",
        "SCREEN",      "PUT_SCR_TITLE",  "PUT_SCR_PMT",   "FDPUT",          "HOLD_CHANGED"};
    for (const char *n : names)
      if (key == n) return true;
    return false;
  }
  // Day number of a date text "MM/DD/YY" or "MM/DD/YYYY" (1 = 1 January 1900); 0 when the
  // text is no date.
  static int64_t day_number(const std::string &s) {
    int m = 0, d = 0, y = 0;
    if (std::sscanf(s.c_str(), "%d/%d/%d", &m, &d, &y) != 3) return 0;
    // Two-digit years below 50 belong to 2000 and the others to 1900: 49 is 2049 and 50 is 1950.
    if (y < 100) y += y < 50 ? 2000 : 1900;
    // The limit of 2078 keeps the number within the 16 bits of a date: 12/31/2078 is day 65379.
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1900 || y > 2078) return 0;
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int64_t n = 0;
    // The days of the full years before, then of the months, then the day. For 03/01/2000 this is
    // 36524 + 59 + 1 for the leap day + 1 = 36585.
    for (int k = 1900; k < y; ++k) n += ((k % 4 == 0 && k % 100 != 0) || k % 400 == 0) ? 366 : 365;
    return n + before[m - 1] + (leap && m > 2 ? 1 : 0) + d;
  }
  void skip_arguments() {
    if (!op_is(peek(), "(")) return;
    int depth = 0;
    do {
      // Parentheses are counted and nothing is evaluated. The end test comes before next, so an
      // unclosed list is a fault instead of a step past the line.
      if (op_is(peek(), "(")) ++depth;
      if (op_is(peek(), ")")) --depth;
      if (at_end()) throw run_fault{"expected ')'"};
      next();
    } while (depth > 0);
  }
  run_value builtin(const token &t, const std::string &key) {
    // The order matters: the groups tried first read their own arguments, some of them as bare
    // names, so they have to come before the shared arguments call below. A group that does not
    // know the name returns null with its tokens still unread.
    if (const run_value *r = record_function(t, key)) return *r;
    if (launch_builtin(key)) return number(kind_word, 0);
    // Functions that take names of files or routines rather than values.
    if (key == "HEADER" || key == "FOOTER" || key == "FINISH") {
      // The routine run as the page header, the page footer or the report's finish.
      expect("(");
      // Stays empty for "header()", which takes the section away again. The target is told which
      // sections now have a routine; the labels themselves stay with the program.
      std::string label;
      if (peek().kind == tok::name) label = upper(next().text);
      expect(")");
      const int s = key == "HEADER"   ? section_header
                    : key == "FOOTER" ? section_footer
                                      : section_finish;
      p_.section_labels_[s] = label;
      if (p_.report_)
        p_.report_->sections(!p_.section_labels_[0].empty(), !p_.section_labels_[1].empty(),
                             !p_.section_labels_[2].empty());
      return number(kind_word, 0);
    }
    if (key == "CHANGED" || key == "HOLD_CHANGED" || key == "OLD") return break_function(key);
    if (key == "SCREEN") {
      skip_arguments();
      return number(kind_word, 0);
    }
    if (const run_value *r = report_function(t, key)) return *r;
    std::vector<const token *> names;
    const std::vector<run_value> a = arguments(&names);
    auto need = [&](size_t n) {
      // Has to come before an argument is used by its index, as a holds just what the call gave.
      if (a.size() < n) throw run_fault{"'" + std::string(t.text) + "' takes more arguments"};
    };
    if (key == "USING") {
      // using(limit, picture, text, value [, flags]): the value through the picture into text.
      need(4);
      if (names[2]->kind != tok::name) throw run_fault{"'using' puts its result in a variable"};
      const auto it = p_.vars_.find(upper(names[2]->text));
      if (it == p_.vars_.end() || it->second.function)
        throw run_fault{"'using' puts its result in a variable"};
      std::string r = using_format(a[1].text, a[3].text);
      // Two cuts apply: to this limit, unless it is negative, and then to the variable's own width
      // in stored.
      const int64_t limit = as_whole(a[0]);
      if (limit >= 0 && r.size() > static_cast<size_t>(limit)) r.resize(static_cast<size_t>(limit));
      program::variable &v = it->second;
      v.values[0] = stored(text_value(r), v.kind, v.width);
      return number(kind_word, 0);
    }
    if (key == "LEN") return need(1), number(kind_word, static_cast<int64_t>(a[0].text.size()));
    if (key == "CHR") {
      // A text gives its first character ("\0" when it is empty), as the element end tests ask.
      need(1);
      if (text_kind(a[0].kind))
        return text_value(std::string(1, a[0].text.empty() ? '\0' : a[0].text[0]));
      return text_value(std::string(1, static_cast<char>(as_whole(a[0]))));
    }
    if (key == "STR") {
      need(1);
      if (a.size() > 1) {
        char b[400];
        // The widest double has 309 digits before the point; with a sign, the point and 30
        // decimals that still fits into b.
        std::snprintf(b, sizeof b, "%.*f",
                      static_cast<int>(std::clamp<int64_t>(as_whole(a[1]), 0, 30)), as_real(a[0]));
        return text_value(b);
      }
      return text_value(shown(a[0]));
    }
    if (key == "INSTR") {
      need(2);
      // Places count from 1 both ways, and 0 means not found: looking for "A" in "ABCABC" from
      // place 2 gives 4.
      const int64_t from = a.size() > 2 ? std::max<int64_t>(1, as_whole(a[2])) : 1;
      if (from > static_cast<int64_t>(a[0].text.size()) + 1) return number(kind_word, 0);
      const size_t f = a[0].text.find(a[1].text, static_cast<size_t>(from - 1));
      return number(kind_word, f == std::string::npos ? 0 : static_cast<int64_t>(f + 1));
    }
    if (key == "LTRIM" || key == "RTRIM") {
      need(1);
      std::string s = a[0].text;
      if (key == "LTRIM")
        s.erase(
            0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
      else
        while (!s.empty() && s.back() == ' ') s.pop_back();
      return text_value(s);
    }
    if (key == "MAX" || key == "MIN") {
      need(1);
      // Compared as reals but returned as given, so the result keeps the kind of the winning
      // argument. On a tie the earlier one stays.
      run_value best = a[0];
      for (const run_value &v : a)
        if (key == "MAX" ? as_real(v) > as_real(best) : as_real(v) < as_real(best)) best = v;
      return best;
    }
    if (key == "ABS") {
      need(1);
      run_value v = a[0];
      if (real_kind(v.kind))
        v.real = std::fabs(v.real);
      else if (v.whole < 0 && v.whole != INT64_MIN)
        v.whole = -v.whole;
      return v;
    }
    if (key == "SIZEOF") {
      need(1);
      // For a variable this is its declared width and not the length of its content: a "string"
      // without "[n]" gives 80.
      return number(kind_word, a[0].width);
    }
    if (key == "EOR") {
      need(1);
      // at is already past the entry handed out last, so this turns 1 as soon as the final record
      // has been selected. A handle without a selection also counts as at its end, which stops a
      // loop over it.
      const selection *sel = selection_of(a[0], false);
      return number(kind_word, !sel || sel->at >= sel->entries.size());
    }
    if (key == "JDATE" || key == "DATEFUNC")
      return need(1),
             number(kind_date, text_kind(a[0].kind) ? day_number(a[0].text) : as_whole(a[0]));
    if (key == "WHICH1" || key == "WHICH2" || key == "WHICHN") {
      need(1);
      // The first argument picks one of those after it, counted from 1: which1(2, "a", "b") gives
      // "b". A number outside the list gives the empty text.
      const int64_t n = as_whole(a[0]);
      return n >= 1 && n < static_cast<int64_t>(a.size())
                 ? text_value(shown(a[static_cast<size_t>(n)]))
                 : text_value("");
    }
    if (key == "WHICHBIT") {
      need(1);
      // The lowest bit set wins: 6 has bits 2 and 3, so the second text is given. Stopping at 64
      // keeps the shift within the width of the number.
      const uint64_t bits = static_cast<uint64_t>(as_whole(a[0]));
      for (size_t k = 1; k < a.size() && k <= 64; ++k)
        if (bits & (uint64_t{1} << (k - 1))) return text_value(shown(a[k]));
      return text_value("");
    }
    if (key == "NONBLANK") {
      for (const run_value &v : a)
        if (shown(v).find_first_not_of(' ') != std::string::npos) return text_value(shown(v));
      return text_value("");
    }
    if (key == "STODT") {
      need(1);
      std::string s = shown(a[0]);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return text_value(s.substr(
          s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' ')));
    }
    if (key == "PUT_STATUS") {
      need(1);
      // Kept in the program before it is shown, so the pointer handed over goes to a text that
      // stays until the next status.
      p_.status_ = shown(a[0]);
      if (p_.status_show_) p_.status_show_(p_.status_.c_str());
      return number(kind_word, 0);
    }
    if (key == "MSG_WINDOW") {
      std::string line;
      for (const run_value &v : a) line += shown(v);
      p_.output_ += line + '\n';
      if (p_.messages_.size() < max_output) p_.messages_ += line + '\n';
      return number(kind_word, 0);
    }
    // A type word used as a function converts as an assignment would: word(70000) gives 4464.
    for (const type_name &n : types)
      if (n.kind != kind_none && n.kind != kind_string && key == upper(n.name))
        return need(1), stored(a[0], n.kind, n.width);
    // An undeclared function that is not known gives 0 and not a fault; its arguments have been
    // evaluated by then.
    return number(kind_word, 0);
  }

  // The report statements: page settings, line and page feeds, the destination, the titles,
  // the line breaking of wrapping columns and the hot spots. null: not one of them.
  const run_value *report_function(const token &t, const std::string &key) {
    static const char *names[] = {"PAGELENGTH",    "BODYLENGTH",     "PAGEWIDTH",   "STRSIZ",
                                  "LINEFEED",      "FORMFEED",       "INI_REPORT",  "RPT_DEST",
                                  "LOCK_TITLE",    "PTR_SET_STRING", "LINEBREAKXC", "GET_HOTSPOT",
                                  "GET_HOTSPOT_EX"};
    // Settled before a token is read, so on null the caller can still read the arguments itself.
    bool known = false;
    for (const char *n : names) known = known || key == n;
    if (!known) return nullptr;
    std::vector<const token *> names_of;
    const std::vector<run_value> a = arguments(&names_of);
    // A missing argument counts as 0, which lets get_hotspot and get_hotspot_ex share their call
    // below.
    auto arg = [&](size_t i) { return i < a.size() ? as_whole(a[i]) : int64_t{0}; };
    auto need = [&](size_t n) {
      if (a.size() < n) throw run_fault{"'" + std::string(t.text) + "' takes more arguments"};
    };
    report_target *rt = p_.report_;
    // The result sits in a member so that a pointer to it can be returned beside the null for "not
    // mine"; builtin copies it at once.
    report_result_ = number(kind_word, 0);
    if (key == "PAGELENGTH" || key == "BODYLENGTH" || key == "PAGEWIDTH") {
      need(1);
      const int32_t n = int32_t(std::clamp<int64_t>(arg(0), 0, 32767));
      // The words are set even without a target, so the program can read back its own setting.
      // With one, begin_report later replaces them by the target's lengths.
      if (key == "PAGELENGTH") set_word("_PAGELENGTH", n);
      if (key == "BODYLENGTH") set_word("_BODYLENGTH", n);
      if (rt)
        rt->page_size(key == "PAGELENGTH" ? n : 0, key == "BODYLENGTH" ? n : 0,
                      key == "PAGEWIDTH" ? n : 0);
    } else if (key == "LINEFEED" || key == "FORMFEED") {
      // Without an argument the feed is one row or one page.
      const int64_t n = a.empty() ? 1 : std::clamp<int64_t>(arg(0), 0, 1000);
      if (key == "LINEFEED") {
        // An open row ends; the rows below are blank.
        if (!p_.output_.empty() && p_.output_.back() != '\n') p_.output_ += '\n';
        if (rt && begun_) rt->line_feed(int32_t(n));
      } else if (rt && begun_ && n > 0) {
        // The closing formfeed of a report (its _DONE set) ends the report with its page.
        rt->form_feed(as_whole(system_word("_DONE").values[0]) != 0);
      }
      // A feed can end the page and run its sections, as a print can.
      if (rt && begun_) section_fault();
    } else if (key == "INI_REPORT") {
      if (rt) begin_report(rt);
    } else if (key == "STRSIZ") {
      // The room of the texts: this run time's texts take the room they need.
    } else if (key == "RPT_DEST") {
      report_result_ = number(kind_word, rt && begun_ ? rt->destination() : 0);
    } else if (key == "LOCK_TITLE") {
      if (rt && begun_) rt->lock_title();
    } else if (key == "PTR_SET_STRING") {
      if (rt && begun_ && !a.empty()) rt->printer_string(shown(a[0]));
    } else if (key == "LINEBREAKXC") {
      // linebreakxc(device, text, width, out, rest): out the first line, rest what follows.
      need(5);
      // The arguments in a are copies, so the variable for the rest may be the one the text came
      // from: a program can feed the rest in again until it is empty.
      std::string piece, rest;
      break_line(shown(a[1]), int32_t(std::clamp<int64_t>(arg(2), 0, 32767)), &piece, &rest);
      put_text(names_of[3], piece);
      put_text(names_of[4], rest);
      report_result_ = text_value(piece);
    } else {
      // get_hotspot(out, address, name), get_hotspot_ex(out, address, name, database, 0, 0).
      need(3);
      const bool ex = key == "GET_HOTSPOT_EX";
      // Asked of the target even before the report has begun; without a target the code is the
      // empty text.
      const std::string code = rt ? rt->hotspot(arg(1), shown(a[2]), ex, int32_t(arg(3)),
                                                int32_t(arg(4)), int32_t(arg(5)))
                                  : "";
      put_text(names_of[0], code);
    }
    return &report_result_;
  }
  // Stores a text in the variable (or array element) an argument names.
  void put_text(const token *name, const std::string &text) {
    if (!name || name->kind != tok::name) throw run_fault{"expected a variable to put the text in"};
    const auto it = p_.vars_.find(upper(name->text));
    if (it == p_.vars_.end() || it->second.function)
      throw run_fault{"'" + std::string(name->text) + "' is not a variable"};
    // The argument read again as the place it names (its subscript included).
    const size_t saved = at_;
    // The token lies in the line now being read, so the distance from its start is its index. The
    // subscript is evaluated a second time here, and then the place goes back behind the argument
    // list.
    at_ = static_cast<size_t>(name - toks_->data());
    run_value *r = target_ref();
    at_ = saved;
    *r = stored(text_value(text), r->kind, r->width);
  }

  // The break functions of subtotals; a value is known by the text of its expression.
  //   changed(0) forgets every value and ends a forced break; changed(1) forces one: every
  //   CHANGED() is 1 until changed(0).
  //   hold_changed(n) begins a record: each CHANGED() compares with the value its expression
  //   had at the record before, however often the record asks. Without it each CHANGED()
  //   compares with the value of its last call.
  //   CHANGED(x) is 1 when x differs from that value; the first time it is 0.
  //   OLD(x, 0) keeps the value of x; OLD(x) gives the value kept, x itself before any.
  struct held_value {
    // previous is the value to compare with. current is the value of the record now under way and
    // moves to previous when the next record asks.
    run_value previous, current;
    bool has_previous = false;
    uint64_t record = 0;  // the record current was taken at
  };
  run_value break_function(const std::string &key) {
    expect("(");
    const size_t from = at_;
    // A single number before ")" marks changed(0) and changed(1). Any other expression, even one
    // whose value is 0, is a value to watch.
    const bool literal = peek().kind == tok::number && op_is(toks_->at(at_ + 1), ")");
    run_value v = expression();
    std::string text;
    // The tokens in upper case with a blank after each are the key, so CHANGED(a) and changed( A )
    // share one entry. For OLD(x, 0) the key is made before the 0 is read, so OLD(x) finds the
    // same entry.
    for (size_t k = from; k < at_; ++k) text += upper(toks_->at(k).text) + " ";
    std::vector<run_value> more;
    while (op_is(peek(), ",")) {
      next();
      more.push_back(expression());
    }
    expect(")");
    if (key == "HOLD_CHANGED") {
      ++held_record_;
      holding_ = true;
      return number(kind_word, 0);
    }
    if (key == "OLD") {
      if (!more.empty()) {
        kept_[text] = v;
        return v;
      }
      const auto it = kept_.find(text);
      return it == kept_.end() ? v : it->second;
    }
    if (literal) {
      // changed(0), changed(1): the report's start and end.
      forced_ = as_whole(v) != 0;
      if (!forced_) {
        held_.clear();
        kept_.clear();
      }
      return number(kind_word, 0);
    }
    // Without hold_changed each call counts as a record of its own, so the value moves on at every
    // call.
    const uint64_t record = holding_ ? held_record_ : ++held_record_;
    auto [it, fresh] = held_.try_emplace(text);
    held_value &h = it->second;
    // Just the first question in a record moves the values on. With A, A, B in three records the
    // answers are 0, 0 and 1, and asking again in the third still gives 1.
    if (fresh || h.record != record) {
      if (!fresh) {
        h.previous = h.current;
        h.has_previous = true;
      }
      h.current = v;
      h.record = record;
    }
    const bool differs = h.has_previous && compare_values(h.previous, v) != 0;
    return number(kind_word, forced_ || differs ? 1 : 0);
  }

  // Selections, the temporary sort index, the current records and the databases.
  struct selection {
    std::string file;  // upper case; "" for a sort index of records of any file
    std::vector<index_entry> entries;
    size_t at = 0;  // the next entry handed out, counted in the selection's order
    bool reversed = false;
    bool temp = false;
    bool sorted = false;
    int subnum_seg = -1, dbnum_seg = -1;        // the sort index's element and database segments
    // One pair for each segment, in the order of the key; they are handed to the record access
    // when it sorts.
    std::vector<int16_t> seg_types, seg_sizes;  // as tmpidx declared them
  };
  struct current_record {
    // 0 stands for no record.
    int64_t address = 0;
    int32_t db = 0;
  };

  static std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
  }
  static int compare_values(const run_value &a, const run_value &b) {
    if (text_kind(a.kind) || text_kind(b.kind)) {
      // With a text on either side both are compared as texts, so 9 comes after "10" here.
      std::string x = text_kind(a.kind) ? a.text : shown(a);
      std::string y = text_kind(b.kind) ? b.text : shown(b);
      while (!x.empty() && x.back() == ' ') x.pop_back();
      while (!y.empty() && y.back() == ' ') y.pop_back();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    if (real_kind(a.kind) || real_kind(b.kind)) {
      const double x = as_real(a), y = as_real(b);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    return a.whole < b.whole ? -1 : a.whole > b.whole ? 1 : 0;
  }
  friend void sort_entries(std::vector<index_entry> *entries);
  static int compare_keys(const index_entry &a, const index_entry &b) {
    // The first segment that differs decides. When one key is the beginning of the other, the
    // shorter comes first.
    for (size_t k = 0; k < a.key.size() && k < b.key.size(); ++k)
      if (const int c = compare_values(a.key[k], b.key[k])) return c;
    return a.key.size() < b.key.size() ? -1 : a.key.size() > b.key.size() ? 1 : 0;
  }

  selection *selection_of(const run_value &h, bool required) {
    // A handle is the place in sels_ plus 1, so 0 is no selection. The pointer returned holds
    // until open_select adds to sels_.
    const int64_t n = as_whole(h);
    if (n >= 1 && n <= static_cast<int64_t>(sels_.size()))
      return &sels_[static_cast<size_t>(n - 1)];
    if (required) throw run_fault{"no selection is open under the handle " + std::to_string(n)};
    return nullptr;
  }
  void check_list_right(const std::string &file) {
    // Asked before a file is opened or a field read. The answer is kept for the run, so a field
    // printed on each row does not ask again.
    if (!p_.records_) return;
    const auto it = listed_.find(file);
    const bool may =
        it != listed_.end() ? it->second : (listed_[file] = p_.records_->may_list(file));
    if (!may) throw run_fault{"You may not report on file " + file};
  }
  void set_word(const char *name, int64_t v) {
    // Goes through stored, so the value is wrapped to the kind the program may have declared the
    // word with.
    program::variable &w = system_word(name);
    w.values[0] = stored(number(kind_doubleint, v), w.kind, w.width);
  }

  // open_select(file), open_select(file by index), open_select(file by temp).
  run_value open_select() {
    // The arguments are words, not expressions: names of several words are joined by one blank,
    // and "by" parts the file from the index.
    expect("(");
    std::string file, index;
    bool by = false;
    while (!at_end() && !op_is(peek(), ")")) {
      const token &w = next();
      if (!by && word_is(w, "by")) {
        by = true;
        continue;
      }
      std::string &to = by ? index : file;
      if (!to.empty()) to += ' ';
      to += w.text;
    }
    expect(")");
    file = upper(trimmed(file));
    index = upper(trimmed(index));
    if (file.empty()) throw run_fault{"'open_select' names no file"};
    check_list_right(file);
    selection s;
    s.file = file;
    // "by temp" opens an empty selection that tmpidx fills later. Other indexes are read in full
    // here, so the selection keeps the entries it had when it was opened.
    if (index == "TEMP") {
      s.temp = true;
    } else if (p_.records_ && !p_.records_->entries(file, index, &s.entries)) {
      throw run_fault{"the file " + file + (index.empty() ? "" : " has no index " + index + " or") +
                      " is not in the database"};
    }
    // Closing empties a selection but keeps its place, so this counts all that were opened in the
    // run.
    if (sels_.size() >= 1000) throw run_fault{"more than 1,000 selections are open"};
    sels_.push_back(std::move(s));
    return number(kind_word, static_cast<int64_t>(sels_.size()));
  }

  void sort_temp(selection &s) {
    // The sort waits until the index is read, and adding an element clears the mark. Filling an
    // index of n elements thus costs one sort and not n.
    if (!s.temp || s.sorted) return;
    if (p_.records_)
      p_.records_->sort(s.seg_types, s.seg_sizes, &s.entries);
    else
      sort_entries(&s.entries);
    s.sorted = true;
  }  // The next entry's address (0 at the end); its record becomes its file's current one.
  run_value select_next(selection &s) {
    sort_temp(s);
    // At the end the place stays put, so further calls keep giving 0.
    if (s.at >= s.entries.size()) {
      s.at = s.entries.size();
      return number(kind_doubleint, 0);
    }
    // Reversing changes just the way from place to entry: of 3 entries the places 0, 1, 2 read the
    // entries 2, 1, 0.
    const size_t i = s.reversed ? s.entries.size() - 1 - s.at : s.at;
    ++s.at;
    const index_entry &e = s.entries[i];
    // _KEY is made of the segments joined as text, without those for the element and the database
    // number; these go to _SUBFIELD and to the choice of database below.
    std::string key;
    for (size_t k = 0; k < e.key.size(); ++k)
      if (static_cast<int>(k) != s.subnum_seg && static_cast<int>(k) != s.dbnum_seg)
        key += shown(e.key[k]);
    program::variable &kv = system_word("_KEY");
    kv.values[0] = stored(text_value(key), kv.kind, kv.width);
    if (s.subnum_seg >= 0 && static_cast<size_t>(s.subnum_seg) < e.key.size())
      set_word("_SUBFIELD", as_whole(e.key[static_cast<size_t>(s.subnum_seg)]));
    int32_t db = e.db;
    if (s.dbnum_seg >= 0 && static_cast<size_t>(s.dbnum_seg) < e.key.size())
      db = static_cast<int32_t>(as_whole(e.key[static_cast<size_t>(s.dbnum_seg)]));
    if (p_.records_) {
      // A sort index can mix records of several databases, so the entry's own is made current
      // before its file is looked up.
      if (s.temp && db) {
        p_.records_->use_database(db);
        set_word("_DATABASE_ID", db);
      }
      // A sort index may also hold records of different files, so the file is asked by address.
      // The entry made in current_ is where reference finds the record of a "$...$" field.
      const std::string file = s.temp ? upper(p_.records_->file_of(e.address)) : s.file;
      current_[file] = {e.address, p_.records_->database()};
    }
    return number(kind_doubleint, e.address);
  }

  // tmpidx(0L, type, size, ..., 0L) declares the sort index of the selection opened "by temp"
  // last, emptying it; tmpidx(&key, size, ..., &address, 8, 0L) adds an element.
  void temp_index(const std::vector<run_value> &a, const std::vector<const token *> &names) {
    selection *s = nullptr;
    for (size_t k = sels_.size(); k-- > 0;)
      if (sels_[k].temp) {
        s = &sels_[k];
        break;
      }
    if (!s) return;  // "tmpidx(0L,0L)" before the selection is opened
    // The first argument has to be the literal 0. A key variable that happens to hold 0 is a name
    // token and still adds an element.
    const bool declare = !a.empty() && names[0]->kind == tok::number && as_whole(a[0]) == 0;
    if (declare) {
      s->entries.clear();
      s->at = 0;
      s->sorted = false;
      s->subnum_seg = s->dbnum_seg = -1;
      s->seg_types.clear();
      s->seg_sizes.clear();
      int seg = 0;
      // Type and size come in pairs from argument 1, and the closing 0L is left over. tmpidx(0L,
      // _WORD, 2, _SUBNUM, 2, 0L) has 6 arguments, so k is 1 and 3, and the element number is
      // segment 1.
      for (size_t k = 1; k + 1 < a.size(); k += 2, ++seg) {
        int16_t type = static_cast<int16_t>(as_whole(a[k]));
        if (names[k]->kind == tok::name) {
          const std::string n = upper(names[k]->text);
          if (n == "_SUBNUM") s->subnum_seg = seg, type = 0;
          if (n == "_DBNUM") s->dbnum_seg = seg, type = 0;
        }
        s->seg_types.push_back(type);
        s->seg_sizes.push_back(static_cast<int16_t>(as_whole(a[k + 1])));
      }
      return;
    }
    if (a.size() < 3) throw run_fault{"'tmpidx' takes a key, its size and the record's address"};
    if (s->entries.size() >= 5'000'000) throw run_fault{"the sort index holds 5,000,000 elements"};
    index_entry e;
    // In tmpidx(&key, 30, &sub, 2, &address, 8, 0L) there are 7 arguments and so 3 pairs: two go
    // into the key and argument 4 is the address.
    const size_t pairs = (a.size() - 1) / 2;  // the last pair is the address and its size
    for (size_t k = 0; k + 1 < pairs; ++k) {
      run_value v = a[2 * k];
      const int64_t size = as_whole(a[2 * k + 1]);
      if (text_kind(v.kind) && size > 0 && v.text.size() > static_cast<size_t>(size))
        v.text.resize(static_cast<size_t>(size));
      e.key.push_back(std::move(v));
    }
    e.address = as_whole(a[2 * (pairs - 1)]);
    // The database current now is kept with the element, so that select_next can go back to it.
    e.db = p_.records_ ? p_.records_->database() : 0;
    s->entries.push_back(std::move(e));
    s->sorted = false;
  }

  static int16_t kind_of_type(int16_t type) {
    switch (type) {
      case dict_byte:
        return kind_byte;
      case dict_word:
        return kind_word;
      case dict_lword:
        return kind_lword;
      case dict_doubleint:
      case dict_relation:
        // A relation is read as a 64-bit number because its value is the address of the record it
        // leads to.
        return kind_doubleint;
      case dict_float:
        return kind_float;
      case dict_double:
        return kind_double;
      case dict_buffer:
        return kind_buffer;
      case dict_string:
        return kind_string;
      default:
        return kind_date;
    }
  }

  // "$field OF file$", "$relation OF f->field OF g$", "$field(MULTI) OF file$", "$f(-1) OF g$":
  // the field of the file's current record (following each relation to the next file's
  // record), as the dictionary types it; 0 or "" when there is no record.
  run_value reference(std::string_view body) {
    bool launch = false;
    std::vector<std::string> links;
    int depth = 0;
    size_t start = 0;
    // Parts the chain at each "->" outside brackets: "owner OF pets->name OF people" gives two
    // links. The loop runs one step past the text so that the last link is added as well.
    for (size_t i = 0; i <= body.size(); ++i) {
      if (i < body.size()) {
        if (body[i] == '(' || body[i] == '[') ++depth;
        if (body[i] == ')' || body[i] == ']') --depth;
      }
      if (i == body.size() ||
          (depth == 0 && body[i] == '-' && i + 1 < body.size() && body[i + 1] == '>')) {
        links.emplace_back(body.substr(start, i - start));
        start = i + 2;
        ++i;
      }
    }
    int64_t address = 0;
    run_value v = number(kind_word, 0);
    for (size_t n = 0; n < links.size(); ++n) {
      const std::string u = upper(links[n]);
      // The last " OF " counts, so a field name may hold the word itself. The search is in upper
      // case, but its position is used on the original, which has the same length.
      const size_t of = u.rfind(" OF ");
      if (of == std::string::npos) return number(kind_word, 0);
      std::string field = trimmed(links[n].substr(0, of));
      const std::string file = upper(trimmed(links[n].substr(of + 4)));
      if (file == launch_screen_name) return launch_value(links[n], &launch);
      std::string sub;
      if (!field.empty() && field.back() == ')') {
        const size_t open = field.find('(');
        if (open != std::string::npos) {
          // "amount(2)" is parted into the field amount and the subscript 2, evaluated later by
          // subscript.
          sub = trimmed(field.substr(open + 1, field.size() - open - 2));
          field = trimmed(field.substr(0, open));
        }
      }
      dict_field f;
      const dictionary *d = current_dictionary();
      const bool known = d && d->field(p_.records_ ? p_.records_->database() : 1, file, field, &f);
      // The typed zero is set first, so each early return below gives a value of the field's own
      // kind. Without a dictionary entry it is a word 0.
      v = known ? zero_of(kind_of_type(f.type), f.type == dict_string || f.type == dict_buffer
                                                    ? f.length
                                                    : width_of_kind(kind_of_type(f.type)))
                : number(kind_word, 0);
      if (!p_.records_) return v;
      check_list_right(file);
      // Just the first link starts from a selected record. Each later one uses the address its
      // relation gave, so those files need no selection.
      if (n == 0) {
        const auto it = current_.find(file);
        if (it == current_.end()) return v;
        p_.records_->use_database(it->second.db);
        address = it->second.address;
      }
      // An empty relation ends the chain with the zero value of the field reached.
      if (address == 0) return v;
      int32_t element = 0;
      if (!sub.empty()) element = static_cast<int32_t>(subscript(sub, address, file, field));
      run_value got;
      if (element >= 0 && p_.records_->field(address, file, field, element, &got, nullptr))
        v = known ? stored(got, v.kind, v.width) : got;
      // The value just read is the address of the next link's record.
      if (n + 1 < links.size()) address = as_whole(v);
    }
    return v;
  }
  // The element a subscript names: -1 the last one, else the value of the expression.
  int64_t subscript(const std::string &sub, int64_t address, const std::string &file,
                    const std::string &field) {
    if (trimmed(sub) == "-1") {
      // Element 1 is read merely to learn the count, which is also the number of the last element.
      int32_t count = 0;
      run_value dummy;
      p_.records_->field(address, file, field, 1, &dummy, &count);
      return count;
    }
    std::vector<token> toks;
    lex_fault lf;
    if (!lex_line(sub, toks, &lf)) throw run_fault{"the subscript '" + sub + "' is not a value"};
    // The subscript has its own tokens in a local list, so the outer line has to be put back
    // before that list goes away. cur_ stays, so a fault in the subscript names the report's line.
    const std::vector<token> *saved = toks_;
    const size_t saved_at = at_;
    toks_ = &toks;
    at_ = 0;
    const int64_t n = as_whole(expression());
    toks_ = saved;
    at_ = saved_at;
    return n;
  }

  // The functions of selections, databases and rights; null for any other name.
  const run_value *record_function(const token &t, const std::string &key) {
    record_result_ = number(kind_word, 0);
    if (key == "OPEN_SELECT") {
      record_result_ = open_select();
      return &record_result_;
    }
    if (key == "RESTART") {
      expect("(");
      // The handle is read with bitwise and not with expression, which would take the ">=" behind
      // it as a comparison of its own.
      selection *s = selection_of(bitwise(0), true);
      s->at = 0;
      if (op_is(peek(), ">=")) {
        next();
        const run_value from = expression();
        // A sort index has to be in order before it is searched. The search then moves forward to
        // the first entry whose first segment is not below the value, and ends behind the last one
        // when there is none.
        sort_temp(*s);
        while (s->at < s->entries.size()) {
          const size_t i = s->reversed ? s->entries.size() - 1 - s->at : s->at;
          const index_entry &e = s->entries[i];
          if (!e.key.empty() && compare_values(e.key[0], from) >= 0) break;
          ++s->at;
        }
      }
      expect(")");
      return &record_result_;
    }
    if (key != "REVERSE" && key != "CLOSE_SELECT" && key != "SELECT" && key != "DMA" &&
        key != "TMPIDX" && key != "GET_FILE_ID" && key != "DADFIL" && key != "OPEN_DATABASE" &&
        key != "CLOSE_DATABASE" && key != "CLOSE_ALL_DATABASES" && key != "MOD_OK" &&
        key != "PRIV_OK")
      return nullptr;
    std::vector<const token *> names;
    const std::vector<run_value> a = arguments(&names);
    auto need = [&](size_t n) {
      if (a.size() < n) throw run_fault{"'" + std::string(t.text) + "' takes more arguments"};
    };
    record_access *r = p_.records_;
    if (key == "REVERSE") {
      need(1);
      selection *s = selection_of(a[0], true);
      s->reversed = !s->reversed;
      // A change of direction starts over from the first entry of the new order.
      s->at = 0;
    } else if (key == "CLOSE_SELECT") {
      need(1);
      // The entries are dropped but the place stays, because removing it would shift the handles
      // of later selections. An unknown handle is ignored.
      if (selection *s = selection_of(a[0], false)) {
        s->entries.clear();
        s->at = 0;
      }
    } else if (key == "SELECT") {
      need(1);
      record_result_ = select_next(*selection_of(a[0], true));
    } else if (key == "DMA") {
      need(1);
      // With two arguments the second is given back as the address. With one it is the entry
      // handed out last, or 0 before the first: at has moved on by one, so that is at - 1, or
      // counted from the end when reversed.
      record_result_ = number(kind_doubleint, a.size() > 1 ? as_whole(a[1]) : 0);
      if (a.size() == 1)
        if (selection *s = selection_of(a[0], false); s && s->at > 0 && s->at <= s->entries.size())
          record_result_ =
              number(kind_doubleint,
                     s->entries[s->reversed ? s->entries.size() - s->at : s->at - 1].address);
    } else if (key == "TMPIDX") {
      temp_index(a, names);
    } else if (key == "GET_FILE_ID") {
      need(1);
      record_result_ = number(kind_word, r ? r->file_number(r->file_of(as_whole(a[0]))) : 0);
    } else if (key == "DADFIL") {
      need(2);
      record_result_ = number(kind_word, r ? r->file_number(upper(trimmed(shown(a[1])))) : 0);
    } else if (key == "OPEN_DATABASE") {
      need(1);
      const int32_t db = r ? r->open_database(trimmed(shown(a[0]))) : 0;
      // 0 means that nothing was opened, and the current number is left as it was.
      if (db) set_word("_DATABASE_ID", db);
      record_result_ = number(kind_word, db);
    } else if (key == "CLOSE_DATABASE" || key == "CLOSE_ALL_DATABASES") {
      if (r) {
        if (key == "CLOSE_DATABASE")
          r->close_database();
        else
          r->close_all_databases();
        // Closing can bring another database back, so its number is read again.
        set_word("_DATABASE_ID", r->database());
      }
    } else if (key == "MOD_OK") {
      need(1);
      // Without record access the answer is 0, as for a right not held.
      record_result_ = number(kind_word, r && r->has_module(as_whole(a[0])));
    } else if (key == "PRIV_OK") {
      need(3);
      record_result_ =
          number(kind_word, r && r->has_right(as_whole(a[0]), static_cast<int32_t>(as_whole(a[1])),
                                              static_cast<int32_t>(as_whole(a[2]))));
    }
    return &record_result_;
  }

  // Belongs to the caller, and has to outlive the runner.
  program &p_;
  const program::line *cur_ = nullptr;
  const std::vector<token> *toks_ = nullptr;
  // The next token to read in toks_; together with cur_, which serves the messages, this is the
  // place to save around nested runs.
  size_t at_ = 0;
  int depth_ = 0;
  run_value scratch_;
  // For each "for" line by its index: the limit and the step.
  std::map<size_t, std::pair<run_value, run_value>> loops_;
  std::vector<selection> sels_;
  std::map<std::string, held_value> held_;  // CHANGED(): each expression's values
  std::map<std::string, run_value> kept_;   // OLD(x, 0): each expression's value
  uint64_t held_record_ = 0;                // the record hold_changed began
  bool holding_ = false, forced_ = false;
  // By file name in upper case: the record selected last, from which field references read.
  std::map<std::string, current_record> current_;
  std::map<std::string, bool> listed_;  // the user's list right of each file, asked once a run
  run_value record_result_;
  run_value report_result_;
  uint64_t lines_run_ = 0;
  bool begun_ = false;   // ini_report began the report of this run
  int depth_calls_ = 0;  // page sections open inside one another's statements
  std::string pending_;  // a page section's fault, thrown once the run time is back
  int nesting_ = 0;      // routines entered from inside a statement, open now

#include "report/script/launch_screen.inc"
};

void sort_entries(std::vector<index_entry> *entries) {
  // A stable sort keeps entries with equal keys in the order they were added.
  std::stable_sort(
      entries->begin(), entries->end(),
      [](const index_entry &a, const index_entry &b) { return runner::compare_keys(a, b) < 0; });
}

void record_access::sort(const std::vector<int16_t> &, const std::vector<int16_t> &,
                         std::vector<index_entry> *entries) {
  // Leaves the declared types and sizes aside and compares the values by the kinds they have.
  sort_entries(entries);
}

bool program::load(std::string_view name, const std::vector<form_line> &lines, int32_t db) {
  name_ = std::string(name);
  lines_.clear();
  labels_.clear();
  vars_.clear();
  message_.clear();
  // Set to true only at the very end, so that after any refusal run declines to start.
  loaded_ = false;
  // The whole program is checked first. The runner depends on this: it reads declarations and loop
  // heads without testing their form again.
  unit u(unit_program);
  for (const form_line &l : lines) u.compile_line(db, l.text, l.number);
  u.finish();
  if (!u.faults().empty()) {
    const fault &f = u.faults().front();
    message_ = "Report " + name_ + ", line " + std::to_string(f.line) + ": " + f.text;
    return false;
  }
  // The logical lines: tags and comments dropped, continued lines joined.
  std::string pending;
  int32_t first = 0;
  for (const form_line &l : lines) {
    std::string_view text = l.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    constexpr std::string_view tag = "{CODE    }";
    if (text.substr(0, tag.size()) == tag) {
      text.remove_prefix(tag.size());
    } else if (text.size() >= 11 && text[0] == '{' && text[9] == '}' && text[10] == '!') {
      continue;
    }
    std::string_view code = text.substr(0, code_end(text));
    while (!code.empty() && (code.back() == ' ' || code.back() == '\t')) code.remove_suffix(1);
    // The '&' must be the last character that is not blank, after the comment has been cut off.
    // The joined line carries the number of its first part, which is the one messages name.
    const bool continued = !code.empty() && code.back() == '&';
    if (continued) code.remove_suffix(1);
    if (pending.empty()) first = l.number;
    pending.append(code);
    if (continued) {
      pending += ' ';
      continue;
    }
    // Blank lines are left out, so labels, matches and loops are indexes into lines_ and not the
    // line numbers of the source.
    if (pending.find_first_not_of(" \t") != std::string::npos) {
      line ln;
      ln.number = first;
      ln.text = std::move(pending);
      lines_.push_back(std::move(ln));
    }
    pending.clear();
  }
  // Tokens (after the texts stand still), labels and blocks.
  std::vector<size_t> open;
  for (size_t i = 0; i < lines_.size(); ++i) {
    line &l = lines_[i];
    lex_fault lf;
    // Done in a second pass because adding lines moves the texts the tokens refer to. From here on
    // neither lines_ nor the texts may change.
    lex_line(l.text, l.toks, &lf);
    if (l.toks.size() >= 2 && l.toks[0].kind == tok::name && op_is(l.toks[1], ":")) {
      labels_[upper(l.toks[0].text)] = i;
      l.start = 2;
    }
    // The innermost open block that is not an "if". This runs before the line opens a block of its
    // own, so a loop head gets the loop around it and not itself.
    for (size_t j = open.size(); j-- > 0;)
      if (lines_[open[j]].kind != 'i') {
        l.loop = open[j];
        break;
      }
    const token &t = l.toks[l.start];
    auto only = [&](size_t from) {
      // A block line carries nothing after its head on this line.
      for (size_t k = from; k < l.toks.size(); ++k)
        if (op_is(l.toks[k], ":")) return false;
      return true;
    };
    auto refuse = [&](const char *what) {
      message_ = "Report " + name_ + ", line " + std::to_string(l.number) + ": " + what;
      return false;
    };
    if (word_is(t, "while") || word_is(t, "for")) {
      if (!only(l.start)) return refuse("a 'while' or 'for' line holds nothing after its head");
      l.kind = word_is(t, "while") ? 'w' : 'f';
      open.push_back(i);
    } else if (word_is(t, "if")) {
      // A block "if" when the condition takes the rest of the line.
      const bool block = l.toks[skip_expression(l.toks, l.start + 1)].kind == tok::end;
      if (block) {
        l.kind = 'i';
        // Pointing at itself means that no "else" has been seen yet; the "endif" replaces it with
        // its own index.
        l.other = i;
        open.push_back(i);
      }
    } else if (word_is(t, "else") && l.toks[l.start + 1].kind == tok::end) {
      if (open.empty() || lines_[open.back()].kind != 'i')
        return refuse("'else' without an 'if' line of its own");
      l.kind = 'e';
      // The "if" stays open, so the "endif" still closes it and not the "else".
      lines_[open.back()].other = i;
    } else if (word_is(t, "endif") || word_is(t, "endwhile") || word_is(t, "next")) {
      if (!only(l.start)) return refuse("a closing line holds nothing after it");
      l.kind = word_is(t, "endif") ? 'I' : word_is(t, "endwhile") ? 'W' : 'F';
      // The shift from upper to lower case turns a closing letter into the one that opens it, such
      // as 'W' into 'w', so "endwhile" cannot close a "for".
      if (open.empty() || lines_[open.back()].kind != l.kind + ('a' - 'A'))
        return refuse("the closing line does not match the block open before it");
      // Opening and closing line point at each other. With "if" at 4, "else" at 7 and "endif" at
      // 9, a false condition goes to 8, and the true branch, on reaching 7, goes to 10.
      const size_t o = open.back();
      open.pop_back();
      l.match = o;
      lines_[o].match = i;
      if (lines_[o].other == o) lines_[o].other = i;
      if (lines_[o].kind == 'i' && lines_[o].other != i) lines_[lines_[o].other].match = i;
    }
  }
  if (!open.empty()) {
    // Names the innermost block still open.
    message_ = "Report " + name_ + ", line " + std::to_string(lines_[open.back()].number) +
               ": the block is not closed";
    return false;
  }
  loaded_ = true;
  return true;
}

bool program::run(std::string_view label) {
  if (!loaded_) return false;
  size_t from = 0;
  if (!label.empty()) {
    const auto it = labels_.find(upper(label));
    if (it == labels_.end()) {
      message_ = "Report " + name_ + ": the label '" + std::string(label) + "' is not defined";
      return false;
    }
    from = it->second;
  }
  // The message and status start empty, but output_ and the variables do not: a second run adds to
  // the text and sees the values left by the first.
  message_.clear();
  status_.clear();
  runner r(*this);
  return r.run(from);
}

bool program::value(std::string_view name, std::string *out, int32_t element) const {
  const auto it = vars_.find(upper(name));
  if (it == vars_.end()) return false;
  const size_t i = element > 0 ? static_cast<size_t>(element - 1) : 0;
  if (i >= it->second.values.size()) return false;
  if (out) *out = shown(it->second.values[i]);
  return true;
}

}  // namespace script
