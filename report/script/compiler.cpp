// The compiler's front end: lines joined over "&", taken apart into tokens, and statements,
// declarations and expressions checked against the unit's symbols and the dictionary.
#include "report/script/compiler.h"

#include <algorithm>
#include <cctype>

#include "report/script/dictionary.h"
#include "report/script/lexer.h"

namespace script {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  // The cast to unsigned char comes first because toupper is undefined for negative values, which
  // a signed char gives for bytes above 127.
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Both words must end together: "end" against "endif" matches for three letters, but b[3] is still
// 'i', so the answer is false.
bool same_word(std::string_view a, const char *b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper((unsigned char)b[i]))
      return false;
  return i == a.size() && b[i] == 0;
}

// Returns a view into the same characters, not a copy. link() relies on that when it subtracts
// data pointers to find where a trimmed field stands in its text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The words of the language that no name may be.
constexpr const char *keywords[] = {
    "if",       "else",      "endif", "while",  "endwhile", "for",      "next", "break",
    "continue", "return",    "end",   "goto",   "call",     "and",      "or",   "word",
    "lword",    "doubleint", "float", "double", "string",   "unsigned", "void",
};
// The type words are in this list too, although they double as conversion functions; primary()
// lets those through by asking builtin_of() as well. "to" and "step" are not in it.
bool is_keyword(std::string_view s) {
  for (const char *k : keywords)
    if (same_word(s, k)) return true;
  return false;
}

// A word that begins a declaration, with the kind and the width in bytes that declaration() gives
// to the declared name.
struct type_word {
  const char *name;
  int16_t kind;
  int16_t width;
};
// The 80 of "string" holds until a length is written: "string s" is 80 wide, "string s[10]" is 10.
constexpr type_word type_words[] = {
    {"word", kind_word, 2},           {"unsigned", kind_date, 2}, {"lword", kind_lword, 4},
    {"doubleint", kind_doubleint, 8}, {"float", kind_float, 4},   {"double", kind_double, 8},
    {"string", kind_string, 80},      {"void", kind_none, 0},
};
const type_word *type_of(std::string_view s) {
  for (const type_word &t : type_words)
    if (same_word(s, t.name)) return &t;
  return nullptr;
}

// Texts have no width of their own kind, so they fall to the 0 of the default; their width comes
// from the declaration, the dictionary or the value.
int16_t width_of(int16_t kind) {
  switch (kind) {
    case kind_byte:
      return 1;
    case kind_word:
    case kind_date:
      return 2;
    case kind_lword:
    case kind_float:
    case kind_four:
      return 4;
    case kind_doubleint:
    case kind_double:
      return 8;
    default:
      return 0;
  }
}

// For kinds of fixed width. A text built this way would get width 0, so text results are written
// out as {kind, width} instead.
value_kind of_kind(int16_t kind) {
  return {kind, width_of(kind)};
}

// Built-in functions of the report run time. Arguments are counted; a result "like the first"
// takes the first argument's kind.
constexpr uint8_t fn_like_first = 0x1;  // the result has the first argument's kind
constexpr uint8_t fn_event = 0x2;       // a lone name argument names a routine (a label)
constexpr uint8_t fn_file_arg = 0x4;    // the argument is a file, "file by index"
// One built-in function: the kind and width of its result, and the least and greatest number of
// arguments, both inclusive. call_arguments() checks the count, except for a file argument or a
// lone event label, which it reads in their own way.
struct builtin_fn {
  const char *name;
  int16_t kind;
  int16_t width;
  int8_t min_args, max_args;
  uint8_t flags;
};
// With fn_like_first the width here is not used, and the kind matters just when it is kind_string:
// ltrim of a 20-wide buffer is a 20-wide string, while max of a word stays a word.
constexpr builtin_fn builtin_fns[] = {
    {"pagelength", kind_none, 0, 1, 1, 0},
    {"bodylength", kind_none, 0, 1, 1, 0},
    {"pagewidth", kind_none, 0, 1, 1, 0},
    {"header", kind_none, 0, 1, 1, fn_event},
    {"footer", kind_none, 0, 1, 1, fn_event},
    {"finish", kind_none, 0, 1, 1, fn_event},
    {"screen", kind_none, 0, 1, 8, fn_event},
    {"open_select", kind_word, 2, 1, 1, fn_file_arg},
    {"close_select", kind_none, 0, 1, 1, 0},
    {"restart", kind_none, 0, 1, 1, 0},
    {"reverse", kind_none, 0, 1, 1, 0},
    {"select", kind_doubleint, 8, 1, 1, 0},
    {"strsiz", kind_none, 0, 1, 1, 0},
    {"changed", kind_word, 2, 1, 1, 0},
    {"linefeed", kind_none, 0, 0, 1, 0},
    {"formfeed", kind_none, 0, 0, 1, 0},
    {"chr", kind_string, 1, 1, 1, 0},
    {"str", kind_string, 40, 1, 2, 0},
    {"len", kind_word, 2, 1, 1, 0},
    {"instr", kind_word, 2, 2, 3, 0},
    {"ltrim", kind_string, 0, 1, 1, fn_like_first},
    {"rtrim", kind_string, 0, 1, 1, fn_like_first},
    {"max", kind_none, 0, 2, 8, fn_like_first},
    {"min", kind_none, 0, 2, 8, fn_like_first},
    {"abs", kind_none, 0, 1, 1, fn_like_first},
    {"sizeof", kind_word, 2, 1, 1, 0},
    {"dma", kind_lword, 4, 1, 2, 0},
    {"jdate", kind_date, 2, 1, 1, 0},
    {"word", kind_word, 2, 1, 1, 0},
    {"lword", kind_lword, 4, 1, 1, 0},
    {"doubleint", kind_doubleint, 8, 1, 1, 0},
    {"float", kind_float, 4, 1, 1, 0},
    {"double", kind_double, 8, 1, 1, 0},
    {"unsigned", kind_date, 2, 1, 1, 0},
    {"eor", kind_word, 2, 1, 1, 0},
    {"old", kind_none, 0, 1, 2, fn_like_first},
    {"using", kind_none, 0, 4, 5, 0},
};
// Callers look for a declared symbol first, so a program that declares "word len" hides the
// function "len".
const builtin_fn *builtin_of(std::string_view s) {
  for (const builtin_fn &f : builtin_fns)
    if (same_word(s, f.name)) return &f;
  return nullptr;
}

// Values of the report run time that every program may read and set.
struct builtin_var {
  const char *name;
  int16_t kind;
  int16_t width;
};
constexpr builtin_var builtin_vars[] = {
    {"_CENTER", kind_word, 2},  {"_ENVIRONMENT", kind_lword, 4}, {"_ROW", kind_word, 2},
    {"_COL", kind_word, 2},     {"_BODYLENGTH", kind_word, 2},   {"_PAGELENGTH", kind_word, 2},
    {"_PAGE", kind_word, 2},    {"_SUBFIELD", kind_word, 2},     {"_DONE", kind_word, 2},
    {"_KEY", kind_string, 248}, {"_DATABASE_ID", kind_word, 2},  {"_DBAPL", kind_word, 2},
    {"_DBNUM", kind_word, 2},   {"_SUBNUM", kind_word, 2},       {"_BYTE", kind_word, 2},
    {"_WORD", kind_word, 2},    {"_LWORD", kind_word, 2},        {"_DOUBLEINT", kind_word, 2},
    {"_FLOAT", kind_word, 2},   {"_DOUBLE", kind_word, 2},       {"_STRING", kind_word, 2},
    {"_BUFFER", kind_word, 2},  {"_DATE", kind_word, 2},         {"_UNSIGNED", kind_word, 2},
};
const builtin_var *builtin_var_of(std::string_view s) {
  for (const builtin_var &v : builtin_vars)
    if (same_word(s, v.name)) return &v;
  return nullptr;
}

const char *kind_name(int16_t k) {
  switch (k) {
    case kind_none:
      return "void";
    case kind_byte:
      return "byte";
    case kind_word:
      return "word";
    case kind_date:
      return "unsigned";
    case kind_lword:
      return "lword";
    case kind_doubleint:
      return "doubleint";
    case kind_float:
      return "float";
    case kind_double:
      return "double";
    case kind_string:
      return "string";
    case kind_buffer:
      return "buffer";
    default:
      return "4-byte";
  }
}

// Strings and buffers are treated alike: both can be joined with "+" and cut with "[ ]", and
// either one is refused in arithmetic. The result of a join or a cut is a string.
bool is_text(int16_t k) {
  return k == kind_string || k == kind_buffer;
}

// The order of the number kinds when two meet in arithmetic.
int rank(int16_t k) {
  // Rank is not width: a doubleint (5) meeting a float (6) gives a float, although the float has
  // fewer bytes. Kinds of equal rank, lword and kind_four, leave the choice to the left operand.
  // Texts and void get 0.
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

std::string shown(const token &t) {
  switch (t.kind) {
    case tok::end:
      return "the end of the line";
    case tok::text:
      return "a text in double quotes";
    case tok::ref:
      return "a $-reference";
    default:
      return "'" + std::string(t.text) + "'";
  }
}

// The last " OF " of s outside brackets and double quotes (case-blind); npos when none.
size_t last_of(std::string_view s) {
  // Going on to the end keeps the last match: "A OF B OF C" splits into "A OF B" and "C". In
  // "QTY(N OF X) OF ORDER" the first " OF " stands at depth 1 and is passed over.
  size_t found = std::string_view::npos;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      // Jumping to the closing quote keeps brackets and " OF " within a text from counting. When
      // the quote is not closed, the scan ends with what it has found so far.
      const size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      --depth;
    } else if (depth == 0 && c == ' ' && i + 4 <= s.size() && same_word(s.substr(i + 1, 2), "of") &&
               (i + 3 == s.size() || s[i + 3] == ' ')) {
      // This is the blank before "OF". The test has made sure that the blank after it is there
      // too, so callers may cut at found + 4; for "A OF " that is 1 + 4 = 5, the end, which gives
      // an empty file name.
      found = i;
    }
  }
  return found;
}

}  // namespace

// One logical line parsed against a unit. The first fault stops it.
class parser {
 public:
  // The unit and the depth counter are held by reference and must outlive the parser. Both are
  // shared with the parser that subscript() makes, so nesting inside a subscript counts towards
  // the same limit. base is added to positions when a fault or a source line is worked out.
  parser(unit &u, int32_t db, std::string_view line, std::vector<token> toks, uint32_t base,
         int &depth)
      : u_(u), db_(db), line_(line), toks_(std::move(toks)), base_(base), depth_(depth) {}

  bool failed() const { return failed_; }
  uint32_t fault_pos() const { return fault_pos_; }
  const std::string &fault_text() const { return fault_text_; }
  bool has_kind() const { return has_kind_; }
  value_kind kind() const { return kind_; }
  bool at_end() const { return peek().kind == tok::end; }

  // A program line: a label, then statements separated by ":".
  void program_line() {
    // A keyword before ":" is a statement with its separator, so "break: x = 1" defines no label.
    // This fits goto and call, which refuse keywords as label names.
    if (toks_.size() >= 2 && peek().kind == tok::name && is_op(toks_[1], ":") &&
        !is_keyword(peek().text) && !builtin_var_of(peek().text)) {
      const token &t = next();
      if (!check_name(t)) return;
      // Labels and their uses are both kept in upper case, so "Top:" answers "goto TOP" when
      // finish() compares them.
      const std::string name = upper(t.text);
      const auto it = u_.labels_.find(name);
      if (it != u_.labels_.end())
        return fail(t.pos, "the label '" + std::string(t.text) + "' is already defined on line " +
                               std::to_string(it->second) + ": expected another name");
      u_.labels_[name] = line_of(t.pos);
      // Passes the ":" of the label. A line may end here, since statements() accepts an empty
      // rest.
      next();
    }
    statements(0);
  }

  // A designer line: a declaration, or one expression.
  void designer_line() {
    // "x = 1" with x declared passes as an expression, a comparison of kind word. A line such as
    // "x = 1 : y = 2" leaves tokens over and fails here, which sends compile_logical() on to
    // statement_line().
    if (declaration_next()) {
      declaration();
    } else {
      note(expression());
    }
    if (!failed_ && !at_end())
      fail(peek().pos, "expected the end of the expression, found " + shown(peek()));
  }

  // Statements of a line, without blocks and labels (the designer's statement-like lines).
  void statement_line() { statements(0); }

 private:
  const token &peek() const { return toks_[std::min(at_, toks_.size() - 1)]; }
  // Returns the token it passes. It does not step beyond the last one, so further calls at the end
  // give that same token again. The references stay valid because toks_ is not changed after
  // construction.
  const token &next() {
    const token &t = peek();
    if (at_ + 1 < toks_.size()) ++at_;
    return t;
  }
  // A type word and a name: "word x" (not the conversion "word(x)").
  bool declaration_next() const {
    return peek().kind == tok::name && type_of(peek().text) && at_ + 1 < toks_.size() &&
           toks_[at_ + 1].kind == tok::name;
  }
  static bool is_op(const token &t, const char *op) { return t.kind == tok::op && t.text == op; }
  bool peek_op(const char *op) const { return is_op(peek(), op); }
  bool peek_word(const char *w) const {
    return peek().kind == tok::name && same_word(peek().text, w);
  }
  bool accept_op(const char *op) {
    if (!peek_op(op)) return false;
    next();
    return true;
  }
  void fail(uint32_t pos, std::string text) {
    // The first fault wins. Callers may therefore run on a little after a failure, as when a
    // bracket is checked after a faulty expression, without replacing the message that matters.
    if (failed_) return;
    failed_ = true;
    // From here on the position counts from the start of the joined line, also when the fault lies
    // in a subscript with a base of its own.
    fault_pos_ = pos + base_;
    fault_text_ = std::move(text);
  }
  // On a mismatch the token is not consumed and the fault points at it; "after" completes the
  // sentence of the message.
  bool expect_op(const char *op, const std::string &after) {
    if (accept_op(op)) return true;
    fail(peek().pos, std::string("expected '") + op + "' " + after + ", found " + shown(peek()));
    return false;
  }
  int32_t line_of(uint32_t pos) const {
    int32_t line = 0;
    for (const unit::position &p : u_.pieces_)
      if (p.offset <= pos + base_) line = p.line;
    return line;
  }
  int32_t column_of(uint32_t pos) const {
    const unit::position *at = nullptr;
    for (const unit::position &p : u_.pieces_)
      if (p.offset <= pos + base_) at = &p;
    // Columns count from 1 in the source line, with the cut tag put back through column0: a piece
    // at offset 25 with column0 11 puts position 30 at 11 + 5 + 1 = 17.
    return at ? static_cast<int32_t>(at->column0 + (pos + base_ - at->offset) + 1) : 1;
  }
  // The latest expression noted on the line wins, and compile_logical() hands it to the unit for
  // last_kind(). After a fault nothing more is noted.
  void note(value_kind k) {
    if (failed_) return;
    has_kind_ = true;
    kind_ = k;
  }
  bool check_name(const token &t) {
    if (t.text.size() > max_name_chars) {
      fail(t.pos, "the name '" + std::string(t.text.substr(0, 20)) + "...' is longer than " +
                      std::to_string(max_name_chars) + " characters");
      return false;
    }
    return true;
  }
  // Looks through the whole stack, not just its top, so that "break" inside an "if" inside a
  // "while" is accepted.
  bool in_loop() const {
    for (const unit::block &b : u_.blocks_)
      if (b.kind == 'w' || b.kind == 'f') return true;
    return false;
  }
  std::string block_name(const unit::block &b) const {
    return b.kind == 'w' ? "'while'" : b.kind == 'f' ? "'for'" : "'if'";
  }
  std::string closer_of(const unit::block &b) const {
    return b.kind == 'w' ? "'endwhile'" : b.kind == 'f' ? "'next'" : "'endif'";
  }

  // Depth of brackets and operators inside one another.
  struct nest {
    parser &p;
    explicit nest(parser &q) : p(q) { ++p.depth_; }
    ~nest() { --p.depth_; }
    // Exactly max_nesting levels pass. The functions that hold a nest call one another
    // recursively, so this bounds the use of the call stack by a line of many brackets or signs.
    bool too_deep(uint32_t pos) {
      if (p.depth_ <= max_nesting) return false;
      p.fail(pos, "the line nests more than " + std::to_string(max_nesting) +
                      " levels of brackets, operators and references: expected a simpler line");
      return true;
    }
  };

  // ctx 0: the statements of a line; 1: the part of a one-line "if" before "else"; 2: after it.
  void statements(int ctx) {
    for (;;) {
      if (failed_ || at_end()) return;
      // Needed before the statement as well as after it: in "if a : b = 1 : else c = 2" the "else"
      // comes straight after a ":". It is left unread for if_statement().
      if (ctx == 1 && peek_word("else")) return;
      statement(ctx);
      if (failed_ || at_end()) return;
      // A ":" at the very end of a line is accepted, because the loop then finds the end and
      // returns.
      if (accept_op(":")) continue;
      if (ctx == 1 && peek_word("else")) return;
      return fail(peek().pos, "expected ':' or the end of the line after the statement, found " +
                                  shown(peek()));
    }
  }

  void block_statement_refused(const token &t) {
    fail(t.pos, "'" + std::string(t.text) +
                    "' opens or closes a block: expected a statement that ends on this line "
                    "after the condition of 'if'");
  }

  void statement(int ctx) {
    // A one-line "if" holds statements that may be "if" again, so statements count towards the
    // nesting too.
    nest n(*this);
    if (n.too_deep(peek().pos)) return;
    const token &t = peek();
    if (is_op(t, "??")) return print();
    if (t.kind == tok::ref) return assignment_or_call();
    if (t.kind != tok::name) return fail(t.pos, "expected a statement, found " + shown(t));
    // Inside a one-line "if" the block stack must stay as it is: the construct ends with its line,
    // so block openers and closers are refused there.
    const bool inline_if = ctx != 0;
    // Tested before assignment_or_call(), which would take a type word for its conversion
    // function.
    if (declaration_next()) return declaration();
    if (same_word(t.text, "if")) return if_statement(ctx);
    if (same_word(t.text, "else")) {
      if (inline_if) return fail(t.pos, "'else' follows another 'else': expected a statement");
      next();
      // Just the innermost block counts. An "else" within a "while" that stands inside an "if" is
      // refused until the "while" is closed.
      if (u_.blocks_.empty() || u_.blocks_.back().kind != 'i')
        return fail(t.pos, "'else' without an 'if' of its own: expected an 'if' line before it");
      if (u_.blocks_.back().has_else)
        return fail(t.pos, "a second 'else' for the 'if' of line " +
                               std::to_string(u_.blocks_.back().line) + ": expected 'endif'");
      // The block stays open after "else"; it still takes an "endif" to remove it.
      u_.blocks_.back().has_else = true;
      return;
    }
    if (same_word(t.text, "endif") || same_word(t.text, "endwhile") || same_word(t.text, "next")) {
      if (inline_if) return block_statement_refused(t);
      return close_block();
    }
    if (same_word(t.text, "while")) {
      if (inline_if) return block_statement_refused(t);
      next();
      note(expression());
      if (failed_) return;
      // The block may be closed on a later line or on the same one, as in "while x : x = x - 1 :
      // endwhile", since the stack belongs to the unit and not to this line.
      return open_block('w', t);
    }
    if (same_word(t.text, "for")) {
      if (inline_if) return block_statement_refused(t);
      return for_statement();
    }
    if (same_word(t.text, "break") || same_word(t.text, "continue")) {
      next();
      if (!in_loop())
        return fail(t.pos, "'" + std::string(t.text) +
                               "' outside a loop: expected it inside 'while' or 'for'");
      return;
    }
    // Neither word takes a value: "return x" leaves x unread, and statements() then asks for ":"
    // or the end of the line. Lines after "end" are still checked.
    if (same_word(t.text, "return") || same_word(t.text, "end")) {
      next();
      return;
    }
    if (same_word(t.text, "goto") || same_word(t.text, "call")) {
      next();
      const token &l = peek();
      if (l.kind != tok::name || is_keyword(l.text))
        return fail(l.pos, "expected the name of a label after '" + std::string(t.text) +
                               "', found " + shown(l));
      if (!check_name(l)) return;
      next();
      // The label may be defined further down, so the use is only recorded and finish() looks it
      // up. Line and column must be worked out now, because compile_line() clears pieces_ after
      // this line.
      u_.label_uses_.push_back({upper(l.text), line_of(l.pos), column_of(l.pos)});
      return;
    }
    // "to" and "step" are not keywords, so without this test they would be reported as undeclared
    // names instead of as a wrong start of a statement.
    if (same_word(t.text, "and") || same_word(t.text, "or") || same_word(t.text, "to") ||
        same_word(t.text, "step"))
      return fail(t.pos, "expected a statement, found " + shown(t));
    assignment_or_call();
  }

  void open_block(int kind, const token &t) {
    // Up to max_nesting blocks may be open at once. This count is separate from depth_, which
    // measures nesting within a line.
    if (static_cast<int>(u_.blocks_.size()) >= max_nesting)
      return fail(t.pos, "more than " + std::to_string(max_nesting) +
                             " blocks inside one another: expected a closing line first");
    u_.blocks_.push_back({kind, line_of(t.pos), column_of(t.pos), false});
  }

  void close_block() {
    const token &t = next();
    // statement() calls this for the three closing words alone, so what is neither "endwhile" nor
    // "next" is "endif".
    const int want = same_word(t.text, "endwhile") ? 'w' : same_word(t.text, "next") ? 'f' : 'i';
    if (u_.blocks_.empty()) {
      const char *opener = want == 'w' ? "'while'" : want == 'f' ? "'for'" : "'if'";
      return fail(t.pos, "'" + std::string(t.text) + "' without a " + opener + ": expected a " +
                             opener + " line before it");
    }
    // A copy, since the resize below may destroy the element while the message still needs its
    // kind and line.
    const unit::block b = u_.blocks_.back();
    if (b.kind != want) {
      // The blocks down to one this line closes are taken as closed (else the one on top), so
      // that one missing line gives one fault.
      size_t keep = u_.blocks_.size() - 1;
      for (size_t i = u_.blocks_.size(); i-- > 0;)
        if (u_.blocks_[i].kind == want) {
          keep = i;
          break;
        }
      u_.blocks_.resize(keep);
      return fail(t.pos, "expected " + closer_of(b) + " to close the " + block_name(b) +
                             " of line " + std::to_string(b.line) + ", found '" +
                             std::string(t.text) + "'");
    }
    // The counter may be repeated, as in "next i"; the name is passed over.
    if (want == 'f' && peek().kind == tok::name && !is_keyword(peek().text)) next();
    u_.blocks_.pop_back();
  }

  void if_statement(int ctx) {
    const token &t = next();
    note(expression());
    if (failed_) return;
    // What follows the condition decides the form: nothing makes a block that needs "endif", and
    // more tokens make a one-line "if" that leaves no block open.
    if (at_end()) {
      if (ctx != 0) return fail(peek().pos, "expected a statement after the condition");
      return open_block('i', t);
    }
    // The ":" after the condition is optional. Once it has been read, a statement must follow, so
    // "if x :" is a fault and not the start of a block.
    accept_op(":");
    if (at_end() || peek_word("else"))
      return fail(peek().pos, "expected a statement after the condition, found " + shown(peek()));
    // Context 1 stops at "else". An inner "if" on the same line reads its own "else" first, so an
    // "else" belongs to the nearest "if" before it.
    statements(1);
    if (failed_) return;
    if (peek_word("else")) {
      next();
      if (at_end()) return fail(peek().pos, "expected a statement after 'else'");
      statements(2);
    }
  }

  void for_statement() {
    const token &t = next();
    const token &v = peek();
    if (v.kind != tok::name) return fail(v.pos, "expected the name of a counter after 'for'");
    // target() reads no further than postfix(), below the level of comparisons. With expression()
    // the "=" after the counter would be taken as a comparison.
    const value_kind k = target();
    if (failed_) return;
    if (is_text(k.kind) || k.kind == kind_none)
      return fail(v.pos, "the counter of 'for' must be a number: '" + std::string(v.text) +
                             "' is " + kind_name(k.kind));
    if (!expect_op("=", "after the counter of 'for'")) return;
    // Start, end and step are checked but not noted, so they leave no kind for last_kind().
    expression();
    if (failed_) return;
    if (!peek_word("to"))
      return fail(peek().pos, "expected 'to' after the start value, found " + shown(peek()));
    next();
    expression();
    if (failed_) return;
    if (peek_word("step")) {
      next();
      expression();
      if (failed_) return;
    }
    open_block('f', t);
  }

  void print() {
    next();
    // A position is optional and holds one or two expressions, parted by "," or ";".
    if (peek_op("[")) {
      const token &open = next();
      expression();
      if (failed_) return;
      if (accept_op(",") || accept_op(";")) expression();
      if (failed_) return;
      if (!accept_op("]"))
        return fail(peek().pos, "expected ']' to close the position begun at column " +
                                    std::to_string(column_of(open.pos)) + ", found " +
                                    shown(peek()));
    }
    bool first = true;
    while (!failed_ && !at_end() && !peek_op(":") && !peek_word("else")) {
      if (!first) {
        if (!accept_op(",") && !accept_op(";"))
          return fail(peek().pos,
                      "expected ',' or ';' between the values to print, found " + shown(peek()));
        if (at_end() || peek_op(":") || peek_word("else")) break;  // a list that ends in "," or ";"
      }
      note(expression());
      first = false;
    }
  }

  // One type serves the whole list. After a name may come "()" for a function or "(n)" for an
  // array, then "[n]" for the length of a string: "string a(5)[20], f()" declares five elements of
  // 20 characters and a function whose result is 80 wide.
  void declaration() {
    const token &t = next();
    const type_word *type = type_of(t.text);
    for (;;) {
      const token &n = peek();
      if (n.kind != tok::name || is_keyword(n.text))
        return fail(n.pos, "expected a name to declare after '" + std::string(t.text) +
                               "', found " + shown(n));
      if (!check_name(n)) return;
      next();
      unit::symbol s;
      s.type = {type->kind, type->width};
      s.line = line_of(n.pos);
      if (accept_op("(")) {
        if (accept_op(")")) {
          s.function = true;
        } else {
          const token &count = peek();
          if (count.kind != tok::number || count.is_real || count.whole < 1 || count.whole > 32767)
            return fail(count.pos,
                        "expected ')' for a function or the number of elements (1 to "
                        "32767) of an array, found " +
                            shown(count));
          next();
          // A count of at least 1 is what marks an array; primary() takes 0 elements as a plain
          // variable.
          s.elements = static_cast<int32_t>(count.whole);
          if (!expect_op(")", "after the number of elements")) return;
        }
      }
      if (peek_op("[")) {
        const token &open = next();
        if (type->kind != kind_string)
          return fail(open.pos, "only a string takes a length in '[ ]': expected ',' or the end");
        const token &len = peek();
        if (len.kind != tok::number || len.is_real || len.whole < 1 || len.whole > 32767)
          return fail(len.pos,
                      "expected the length of the string (1 to 32767), found " + shown(len));
        next();
        // The cast loses nothing, as the check above limits the length to 32767, the largest
        // int16_t.
        s.type.width = static_cast<int16_t>(len.whole);
        if (!expect_op("]", "after the length of the string")) return;
      }
      if (type->kind == kind_none && !s.function)
        return fail(n.pos, "'void' declares functions only: expected '()' after '" +
                               std::string(n.text) + "'");
      // Names are filed one by one, so those before a faulty name in the list stay declared.
      if (!declare(n, s)) return;
      if (!accept_op(",")) break;
    }
  }

  // In a program a name may be declared again if kind, function mark and element count agree. The
  // width is not compared, and the later declaration replaces the earlier: after "string s[10]"
  // and "string s[20]", s is 20 wide. In the other mode a new declaration may also change the
  // kind.
  bool declare(const token &n, const unit::symbol &s) {
    const std::string name = upper(n.text);
    const auto it = u_.symbols_.find(name);
    if (it != u_.symbols_.end()) {
      const unit::symbol &old = it->second;
      const bool same =
          old.type.kind == s.type.kind && old.function == s.function && old.elements == s.elements;
      if (!same && u_.mode_ == unit_program) {
        fail(n.pos, "'" + std::string(n.text) + "' is declared on line " +
                        std::to_string(old.line) + " as another kind: expected one declaration");
        return false;
      }
      it->second = s;
      return true;
    }
    // Reached for new names only, so repeating a declaration still works when the table is full.
    if (u_.symbols_.size() >= max_symbols) {
      fail(n.pos, "more than " + std::to_string(max_symbols) + " names declared in one program");
      return false;
    }
    u_.symbols_[name] = s;
    return true;
  }

  // The left side of an assignment or a counter: a variable, an element, a substring or a
  // $-reference.
  value_kind target() {
    const token &t = peek();
    if (t.kind == tok::ref) return postfix();
    const unit::symbol *s = find_symbol(t.text);
    // A declared name is accepted before the built-in tables are asked, so it may share its name
    // with a built-in function. The choice below only picks the clearer message.
    if (!s && !builtin_var_of(t.text)) {
      if (builtin_of(t.text))
        fail(t.pos, "'" + std::string(t.text) + "' is a function: expected a variable");
      else
        undeclared(t);
      return {};
    }
    if (s && s->function) {
      fail(t.pos, "'" + std::string(t.text) + "' is a function: expected a variable");
      return {};
    }
    return postfix();
  }

  void assignment_or_call() {
    const token &t = peek();
    const unit::symbol *s = t.kind == tok::name ? find_symbol(t.text) : nullptr;
    // A call is a declared function, or a built-in one that neither a declared symbol nor a
    // built-in variable hides. What remains must be the left side of an assignment.
    const bool is_call =
        t.kind == tok::name &&
        ((s && s->function) || (!s && builtin_of(t.text) && !builtin_var_of(t.text)));
    if (is_call) {
      // Caught before postfix(), which would ask for a "(" after the function's name; "len = 3"
      // thus gets the message about assignment.
      if (is_op(toks_[at_ + 1], "="))
        return fail(t.pos,
                    "'" + std::string(t.text) + "' is a function: a value cannot be put in it");
      note(postfix());
      if (!failed_ && peek_op("="))
        fail(peek().pos,
             "'" + std::string(t.text) + "' is a function: a value cannot be put in it");
      return;
    }
    // As in for_statement(), the left side must be read by target() so that the "=" is still there
    // to be expected.
    target();
    if (failed_) return;
    if (!expect_op("=", "after '" + std::string(t.kind == tok::ref ? "$...$" : t.text) + "'"))
      return;
    note(expression());
  }

  // Gives a pointer into the unit's table, or nullptr. Expressions declare nothing, so primary()
  // can still use the pointer after it has read arguments or an index.
  const unit::symbol *find_symbol(std::string_view name) const {
    const auto it = u_.symbols_.find(upper(name));
    return it == u_.symbols_.end() ? nullptr : &it->second;
  }

  void undeclared(const token &t) {
    fail(t.pos, "'" + std::string(t.text) + "' is not declared: expected a declared name");
  }

  // Expressions, loosest first.
  value_kind expression() { return or_expr(); }

  // Each level reads its operands through the next tighter one: or, and, comparisons, |, &, <<, +
  // and -, * / and %, signs, then "[ ]". Without an operator the operand's kind passes through
  // unchanged; with "or" the result is a word whatever the operands were.
  value_kind or_expr() {
    value_kind l = and_expr();
    while (!failed_ && peek_word("or")) {
      next();
      and_expr();
      l = of_kind(kind_word);
    }
    return l;
  }
  value_kind and_expr() {
    value_kind l = compare();
    while (!failed_ && peek_word("and")) {
      next();
      compare();
      l = of_kind(kind_word);
    }
    return l;
  }
  value_kind compare() {
    value_kind l = bit_or();
    // "=" and "==" mean the same here. "#" between two values is a comparison, whereas at the
    // start of an operand unary() takes it. A chain such as "a = b = c" is read from the left.
    while (!failed_ && (peek_op("=") || peek_op("==") || peek_op("#") || peek_op("<") ||
                        peek_op(">") || peek_op("<=") || peek_op(">="))) {
      next();
      bit_or();
      l = of_kind(kind_word);
    }
    return l;
  }
  // The member pointer names the next tighter level, so in "a | b & c" the right operand of "|" is
  // the whole of "b & c".
  value_kind bit_or() { return binary(&parser::bit_and, "|"); }
  value_kind bit_and() { return binary(&parser::shift, "&"); }
  value_kind shift() { return binary(&parser::sum, "<<"); }
  value_kind sum() {
    value_kind l = product();
    while (!failed_ && (peek_op("+") || peek_op("-"))) {
      const token &op = next();
      const value_kind r = product();
      if (failed_) break;
      // "+" joins two texts and adds their widths: 80 and 40 give 120. The sum is taken as int and
      // capped at 32767 before the cast, since it could exceed int16_t. A text with a number goes
      // on to arithmetic(), which refuses it.
      if (op.text == "+" && is_text(l.kind) && is_text(r.kind)) {
        l = {kind_string, static_cast<int16_t>(std::min(32767, l.width + r.width))};
        continue;
      }
      l = arithmetic(op, l, r);
    }
    return l;
  }
  value_kind product() {
    value_kind l = unary();
    while (!failed_ && (peek_op("*") || peek_op("/") || peek_op("%"))) {
      const token &op = next();
      const value_kind r = unary();
      l = arithmetic(op, l, r);
    }
    return l;
  }
  value_kind binary(value_kind (parser::*operand)(), const char *op_text) {
    value_kind l = (this->*operand)();
    while (!failed_ && peek_op(op_text)) {
      const token &op = next();
      const value_kind r = (this->*operand)();
      l = arithmetic(op, l, r);
    }
    return l;
  }
  value_kind arithmetic(const token &op, value_kind l, value_kind r) {
    if (failed_) return {};
    if (is_text(l.kind) || is_text(r.kind)) {
      fail(op.pos,
           "'" + std::string(op.text) + "' takes numbers: expected a number on either side");
      return {};
    }
    // The higher rank wins and a tie keeps the left kind: word (2) and lword (4) give lword,
    // double (7) and float (6) stay double. A left operand of kind zero that is not outranked
    // counts as a word.
    return rank(r.kind) > rank(l.kind) ? of_kind(r.kind) : of_kind(l.kind ? l.kind : kind_word);
  }
  value_kind unary() {
    nest n(*this);
    if (n.too_deep(peek().pos)) return {};
    if (peek_op("-") || peek_op("+")) {
      const token &op = next();
      // Recursion allows several signs in a row, each adding a level of nesting. A sign leaves the
      // kind of its operand as it is.
      const value_kind v = unary();
      if (!failed_ && is_text(v.kind)) {
        fail(op.pos, "'" + std::string(op.text) + "' takes a number: expected a number after it");
        return {};
      }
      return v;
    }
    if (peek_op("#")) {
      next();
      unary();
      return of_kind(kind_word);
    }
    return postfix();
  }

  value_kind postfix() {
    value_kind v = primary();
    // Cuts may follow one another, as in "s[1,10][2;3]". "[a,b]" gives start and end, "[a;b]"
    // start and length.
    while (!failed_ && peek_op("[")) {
      const token &open = next();
      if (!is_text(v.kind)) {
        fail(open.pos, "'[ ]' takes part of a text: expected a text before it");
        return {};
      }
      const token &a = peek();
      const size_t a_at = at_;
      expression();
      if (failed_) return {};
      // True when the expression was one single token. "1+2" moves at_ by three, and "-1" by two,
      // so neither counts as a number written out.
      const bool a_single = at_ == a_at + 1;
      bool length_form = false;
      if (accept_op(";"))
        length_form = true;
      else if (!expect_op(",", "or ';' between the start and the end of the part"))
        return {};
      const token &b = peek();
      const size_t b_at = at_;
      expression();
      if (failed_) return {};
      const bool b_single = at_ == b_at + 1;
      if (!expect_op("]",
                     "to close the part begun at column " + std::to_string(column_of(open.pos))))
        return {};
      // The width is known when both ends are whole numbers written out.
      const bool numbers = a_single && b_single && a.kind == tok::number && b.kind == tok::number &&
                           !a.is_real && !b.is_real && b.whole <= 32767 && a.whole <= 32767;
      // "s[3;7]" is 7 wide and "s[3,7]" is 7 - 3 + 1 = 5. When the width cannot be worked out
      // here, it stays that of the text before the cut.
      if (numbers && length_form)
        v.width = static_cast<int16_t>(b.whole);
      else if (numbers && b.whole >= a.whole)
        v.width = static_cast<int16_t>(b.whole - a.whole + 1);
      v.kind = kind_string;
    }
    return v;
  }

  value_kind primary() {
    nest n(*this);
    if (n.too_deep(peek().pos)) return {};
    const token &t = peek();
    switch (t.kind) {
      case tok::number: {
        next();
        if (t.is_real) return of_kind(kind_double);
        // A number marked is_long is at least an lword, however small. Others go by size: 65535 is
        // a word, 65536 an lword and 4294967296 a doubleint.
        if (t.is_long) return of_kind(t.whole > 0xFFFFFFFFLL ? kind_doubleint : kind_lword);
        if (t.whole <= 0xFFFF) return of_kind(kind_word);
        return of_kind(t.whole > 0xFFFFFFFFLL ? kind_doubleint : kind_lword);
      }
      case tok::text:
        next();
        return {kind_string, static_cast<int16_t>(std::min<size_t>(t.text.size(), 32767))};
      case tok::ref:
        next();
        // The reference's text begins one character after the token, behind its opening "$".
        return reference(t.text, t.pos + 1);
      case tok::op:
        if (is_op(t, "(")) {
          next();
          const value_kind v = expression();
          if (!failed_)
            expect_op(")",
                      "to close the bracket begun at column " + std::to_string(column_of(t.pos)));
          return v;
        }
        fail(t.pos, "expected a value, found " + shown(t));
        return {};
      case tok::end:
        fail(t.pos, "expected a value, found the end of the line");
        return {};
      case tok::name:
        break;
    }
    // Type words are keywords and conversion functions at once, so "word(x)" goes on while "endif"
    // stops here.
    if (is_keyword(t.text) && !builtin_of(t.text)) {
      fail(t.pos, "expected a value, found " + shown(t));
      return {};
    }
    if (!check_name(t)) return {};
    next();
    // Declared names come before built-in ones, in the same order as in target() and
    // assignment_or_call().
    const unit::symbol *s = find_symbol(t.text);
    if (s) {
      if (peek_op("(")) {
        if (s->function) {
          // The declaration "f()" records no parameters, so there is no count to check and no
          // table entry to pass.
          call_arguments(t, nullptr);
          return s->type;
        }
        if (s->elements == 0) {
          fail(peek().pos, "'" + std::string(t.text) +
                               "' is neither an array nor a function: expected no '(' after it");
          return {};
        }
        const token &open = next();
        expression();
        if (!failed_)
          expect_op(")",
                    "to close the element begun at column " + std::to_string(column_of(open.pos)));
        // The type of an element is that of the array, as it was declared once for all elements.
        return s->type;
      }
      if (s->function) {
        fail(peek().pos, "expected '(' after the function '" + std::string(t.text) + "'");
        return {};
      }
      return s->type;
    }
    if (const builtin_var *v = builtin_var_of(t.text)) return {v->kind, v->width};
    if (const builtin_fn *f = builtin_of(t.text)) {
      if (!peek_op("(")) {
        fail(peek().pos, "expected '(' after the function '" + std::string(t.text) + "'");
        return {};
      }
      const value_kind first = call_arguments(t, f);
      if (f->flags & fn_like_first) {
        if (f->kind == kind_string) return {kind_string, first.width};
        return first;
      }
      return {f->kind, f->width};
    }
    undeclared(t);
    return {};
  }

  // The arguments of a call, '(' already next; the first argument's kind.
  value_kind call_arguments(const token &name, const builtin_fn *f) {
    const token &open = next();
    value_kind first;
    int count = 0;
    // The name of the file is no symbol of the program, so the tokens are passed over without
    // being evaluated and the argument count of the table is not applied. "open_select(ORDER by
    // 2)" reads three tokens.
    if (f && (f->flags & fn_file_arg)) {
      // A file and, after "by", an index: names and numbers up to the closing bracket.
      while (!failed_ && !peek_op(")")) {
        const token &w = peek();
        // This also ends the loop on a line without ")", because the end token is neither a name
        // nor a number.
        if (w.kind != tok::name && w.kind != tok::number)
          return fail(w.pos, "expected a file name and 'by' an index in '" +
                                 std::string(name.text) + "(', found " + shown(w)),
                 value_kind{};
        next();
        ++count;
      }
      if (count == 0) fail(peek().pos, "expected a file name after '('");
      if (!failed_) next();
      return first;
    }
    // A lone name is taken as a label only if it is neither declared nor a built-in variable;
    // otherwise "header(x)" is read as an ordinary value. The label need not exist yet: its use
    // goes to finish() like that of a goto.
    if (f && (f->flags & fn_event) && peek().kind == tok::name && is_op(toks_[at_ + 1], ")") &&
        !find_symbol(peek().text) && !builtin_var_of(peek().text)) {
      const token &l = next();
      next();
      if (check_name(l))
        u_.label_uses_.push_back({upper(l.text), line_of(l.pos), column_of(l.pos)});
      return first;
    }
    if (!peek_op(")")) {
      for (;;) {
        // At the start of an argument "&" cannot be the operator between two numbers, as no left
        // operand has been read.
        accept_op("&");  // the argument is passed by its address
        const value_kind v = expression();
        if (failed_) return {};
        // Kept for functions whose result is like their first argument; later arguments are
        // checked but their kinds are not returned.
        if (count == 0) first = v;
        ++count;
        if (!accept_op(",")) break;
      }
    }
    if (!expect_op(")", "to close the arguments of '" + std::string(name.text) +
                            "' begun at column " + std::to_string(column_of(open.pos))))
      return {};
    // Without a table entry there are no limits to test. With one, "instr" accepts 2 or 3
    // arguments and "len" exactly 1.
    if (f && (count < f->min_args || count > f->max_args))
      fail(open.pos, "'" + std::string(name.text) + "' takes " +
                         (f->min_args == f->max_args ? std::to_string(f->min_args)
                                                     : std::to_string(f->min_args) + " to " +
                                                           std::to_string(f->max_args)) +
                         (f->max_args == 1 ? " argument" : " arguments") + ", found " +
                         std::to_string(count));
    return first;
  }

  // A $-reference: its text s begins at offset pos of the line.
  value_kind reference(std::string_view s, uint32_t pos) {
    nest n(*this);
    if (n.too_deep(pos)) return {};
    // May be null. The lookups below then answer "not in the dictionary" instead of using it.
    const dictionary *d = current_dictionary();
    // "$$prompt NN of screen$ of screen$": the value of a prompt of the launch screen.
    if (!s.empty() && s.front() == '$') {
      const size_t close = s.find('$', 1);
      if (close == std::string_view::npos) {
        fail(pos, "the reference inside this one has no closing '$'");
        return {};
      }
      // Read for its faults alone; the kind of the inner reference is not used. The offset grows
      // by one for the inner "$".
      reference(s.substr(1, close - 1), pos + 1);
      if (failed_) return {};
      std::string_view rest = s.substr(close + 1);
      const size_t of = last_of(rest);
      if (of == std::string_view::npos || trim(rest.substr(of + 4)).empty()) {
        fail(pos + static_cast<uint32_t>(close) + 1,
             "expected ' of ' and the screen after the prompt's reference");
        return {};
      }
      return {kind_string, 0};
    }
    std::string_view body = s;
    if (body.size() > 5 && same_word(body.substr(0, 5), "data ")) body.remove_prefix(5);
    // A dropped "data " moves the start by 5, so that faults still point at the right column.
    const uint32_t body_pos = pos + static_cast<uint32_t>(s.size() - body.size());
    struct numbered {
      const char *word;
      dict_name kind;
    };
    constexpr numbered numbered_words[] = {{"field ", dict_name::field},
                                           {"relation ", dict_name::relation},
                                           {"prompt ", dict_name::prompt},
                                           {"index ", dict_name::index}};
    // These words are tried before the chain, so a reference that begins with one of them and a
    // blank is read as the number of a dictionary item, a word. A lookup that gives 0 means the
    // item is not known.
    for (const numbered &w : numbered_words) {
      const size_t len = std::char_traits<char>::length(w.word);
      if (body.size() <= len || !same_word(body.substr(0, len), w.word)) continue;
      const std::string_view rest = body.substr(len);
      const size_t of = last_of(rest);
      const std::string_view name = of == std::string_view::npos ? rest : trim(rest.substr(0, of));
      const std::string_view file =
          of == std::string_view::npos ? std::string_view() : trim(rest.substr(of + 4));
      if (name.empty() || file.empty()) {
        fail(body_pos, "expected a name, ' OF ' and a file after '" + upper(trim(w.word)) + "'");
        return {};
      }
      if (numbered_number(d, w.kind, name, file) == 0) {
        fail(body_pos, "'" + dict_key(body) + "' is not in the dictionary: expected a " +
                           std::string(trim(w.word)) + " the dictionary knows");
        return {};
      }
      return of_kind(kind_word);
    }
    // Links of a chain, joined by "->" outside brackets.
    value_kind v;
    size_t start = 0;
    int depth = 0;
    // i runs to body.size() inclusive so that the last link goes through the same branch.
    // "CUSTOMER OF ORDER->NAME OF CUSTOMER" is checked as two links, the first of which must be a
    // relation; the kind of the second is the result. An arrow inside a subscript is at depth 1
    // and is left to subscript().
    for (size_t i = 0; i <= body.size(); ++i) {
      const bool end = i == body.size();
      if (!end) {
        if (body[i] == '(' || body[i] == '[') ++depth;
        if (body[i] == ')' || body[i] == ']') --depth;
      }
      if (end || (depth == 0 && body[i] == '-' && i + 1 < body.size() && body[i + 1] == '>')) {
        v = link(d, body.substr(start, i - start), body_pos + static_cast<uint32_t>(start), !end);
        if (failed_) return {};
        if (end) break;
        start = i + 2;
        // Together with the loop's own step this passes both characters of "->".
        ++i;
      }
    }
    return v;
  }

  int32_t numbered_number(const dictionary *d, dict_name kind, std::string_view name,
                          std::string_view file) const {
    const int32_t n = d ? d->number(db_, kind, name, file) : 0;
    if (n != 0 || kind != dict_name::prompt) return n;
    // The report's own launch screen numbers its prompts 01, 02, ...
    if (dict_key(file) != "RG_REPORT" || name.size() > 3) return 0;
    // At most three digits get here, so v cannot exceed 999. "01" gives 1; "00" gives 0, which the
    // caller reads as not known.
    int32_t v = 0;
    for (char c : name) {
      if (c < '0' || c > '9') return 0;
      v = v * 10 + (c - '0');
    }
    return v;
  }

  // One link "field[(subscript)] OF file" of a reference; before_arrow: a link that a "->"
  // follows, which must be a relation.
  value_kind link(const dictionary *d, std::string_view text, uint32_t pos, bool before_arrow) {
    const size_t of = last_of(text);
    if (of == std::string_view::npos) {
      fail(pos, "expected a field, ' OF ' and a file in the reference");
      return {};
    }
    std::string_view field = trim(text.substr(0, of));
    const std::string_view file = trim(text.substr(of + 4));
    if (field.empty() || file.empty()) {
      fail(pos, "expected a field, ' OF ' and a file in the reference");
      return {};
    }
    bool last_subfield = false;
    if (field.back() == ')') {
      // The subscript: the bracket that the last ')' closes.
      int depth = 0;
      size_t open = std::string_view::npos;
      // Scans backwards to pair the last ")": in "QTY(F(1))" the depth goes 1, 2, 1, 0 and open is
      // 3. The subscript is then the 9 - 3 - 2 = 4 characters "F(1)".
      for (size_t i = field.size(); i-- > 0;) {
        if (field[i] == ')') ++depth;
        if (field[i] == '(' && --depth == 0) {
          open = i;
          break;
        }
      }
      if (open == std::string_view::npos) {
        fail(pos, "the subscript of the field has no opening '('");
        return {};
      }
      const std::string_view sub = field.substr(open + 1, field.size() - open - 2);
      // field is a trimmed view of text, so the difference of the pointers is the number of
      // leading blanks cut off; adding it keeps the columns of the subscript's faults right.
      const uint32_t sub_pos = pos + static_cast<uint32_t>(field.data() - text.data() + open + 1);
      last_subfield = trim(sub) == "-1";
      subscript(sub, sub_pos);
      if (failed_) return {};
      // The dictionary is asked for the bare field name, so the subscript must be off before the
      // lookup.
      field = trim(field.substr(0, open));
      if (field.empty()) {
        fail(pos, "expected a field name before the subscript");
        return {};
      }
    }
    // Answered before the dictionary is asked, so the prompt's name is not looked up. Width 0
    // stands for a length that is not known here.
    if (dict_key(file) == "SCREEN") return {kind_string, 0};  // a prompt of the launch screen
    dict_field f;
    if (!d || !d->field(db_, file, field, &f)) {
      fail(pos, "'" + dict_key(field) + " OF " + dict_key(file) +
                    "' is not in the dictionary: expected a field of that file");
      return {};
    }
    if (before_arrow && f.type != dict_relation) {
      fail(pos, "'" + dict_key(field) + " OF " + dict_key(file) +
                    "' is no relation: expected a relation field before '->'");
      return {};
    }
    // The subscript -1 makes the value a string whatever the field's type, but the field must
    // still exist, which is why this comes after the lookup.
    if (last_subfield) return {kind_string, 0};
    switch (f.type) {
      case dict_byte:
        return of_kind(kind_byte);
      case dict_word:
        return of_kind(kind_word);
      // The value of a relation that ends a chain is an lword, like a 4-byte number field.
      case dict_lword:
      case dict_relation:
        return of_kind(kind_lword);
      case dict_doubleint:
        return of_kind(kind_doubleint);
      case dict_float:
        return of_kind(kind_float);
      case dict_double:
        return of_kind(kind_double);
      case dict_buffer:
        return {kind_buffer, f.length};
      case dict_string:
        return {kind_string, f.length};
      case dict_date:
      case dict_subfield_date:
        return of_kind(kind_date);
      default:
        return {};
    }
  }

  // A subscript of a reference: an expression of its own.
  void subscript(std::string_view text, uint32_t pos) {
    std::vector<token> toks;
    lex_fault lf;
    if (!lex_line(text, toks, &lf)) return fail(pos + lf.pos, lf.text);
    // The new parser's base already includes this one's, so its fault positions count from the
    // start of the joined line.
    parser sub(u_, db_, text, std::move(toks), base_ + pos, depth_);
    if (sub.at_end()) return fail(pos, "expected a subscript between '(' and ')'");
    sub.expression();
    if (!sub.failed_ && !sub.at_end())
      sub.fail(sub.peek().pos, "expected ')' after the subscript, found " + shown(sub.peek()));
    if (sub.failed_) {
      failed_ = true;
      // Copied directly and not through fail(), which would add base_ a second time.
      fault_pos_ = sub.fault_pos_;
      fault_text_ = sub.fault_text_;
    }
  }

  unit &u_;
  int32_t db_;
  std::string_view line_;
  std::vector<token> toks_;
  uint32_t base_;  // offset of this text in the joined line
  int &depth_;
  // Index of the next token to read; postfix() also compares it before and after an expression to
  // count the tokens used.
  size_t at_ = 0;
  bool failed_ = false;
  uint32_t fault_pos_ = 0;
  std::string fault_text_;
  bool has_kind_ = false;
  value_kind kind_;
};

unit::unit(int32_t mode) : mode_(mode) {}

void unit::add_fault(int32_t line, int32_t column, std::string text) {
  // Faults beyond max_faults are dropped, but compile_line() still returns false for their lines.
  if (faults_.size() < max_faults) faults_.push_back({line, column, std::move(text)});
}

bool unit::last_kind(value_kind *out) const {
  // Speaks of the latest call of compile_line(): a comment, an empty line or one that continues
  // leaves no kind. out may be null when the answer alone is wanted.
  if (out) *out = has_kind_ ? kind_ : value_kind{};
  return has_kind_;
}

// Takes one source line. A line that ends in "&" is only stored in pending_ and answers true;
// faults of the joined statement come with the line that completes it, and the db of that line is
// the one used.
bool unit::compile_line(int32_t db, std::string_view text, int32_t line) {
  has_kind_ = false;
  if (finished_) {
    add_fault(line, 1, "the program has ended: expected no further line");
    return false;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Measured with the tag still on, before anything is cut. What had been joined so far is dropped
  // together with this line.
  if (text.size() > max_line_chars) {
    add_fault(line, static_cast<int32_t>(max_line_chars) + 1,
              "the line is longer than " + std::to_string(max_line_chars) +
                  " characters: expected a shorter line, continued with '&'");
    pending_.clear();
    pieces_.clear();
    return false;
  }
  uint32_t column0 = 0;
  constexpr std::string_view code_tag = "{CODE    }";
  if (text.substr(0, code_tag.size()) == code_tag) {
    column0 = static_cast<uint32_t>(code_tag.size());
    // One blank after the 10 characters of the tag belongs to it, so column0 becomes 11 and code
    // right behind it is reported at column 12. Further blanks stay in the body and count as code
    // columns.
    if (text.size() > column0 && text[column0] == ' ') ++column0;
  } else if (text.size() >= 11 && text[0] == '{' && text[9] == '}' && text[10] == '!') {
    // Leaves pending_ alone, so a comment line between two continued lines does not break the
    // statement.
    return true;  // a comment line of the form file
  }
  const std::string_view body = text.substr(column0);
  std::string_view code = body.substr(0, code_end(body));
  while (!code.empty() && (code.back() == ' ' || code.back() == '\t')) code.remove_suffix(1);
  // Trailing blanks were cut just before, so "a + &" followed by blanks still continues.
  const bool continued = !code.empty() && code.back() == '&';
  if (continued) code.remove_suffix(1);
  if (skipping_) {  // the rest of a statement refused as too long
    skipping_ = continued;
    return true;
  }
  // Only outside a continuation is an empty line nothing at all. After a line with "&" it ends the
  // statement, which is then compiled.
  if (code.empty() && !continued && pending_.empty()) return true;
  // Must come before the append, because the offset is the length joined so far. After "x = a +&"
  // pending_ holds 8 characters with the added blank, so the next piece begins at 8.
  pieces_.push_back({static_cast<uint32_t>(pending_.size()), line, column0});
  pending_.append(code);
  // The blank takes the place of "&" and keeps the last word of this line apart from the first of
  // the next.
  if (continued) pending_ += ' ';
  if (pending_.size() > max_logical_chars) {
    add_fault(line, 1,
              "the statement continues over more than " + std::to_string(max_logical_chars) +
                  " characters: expected it to end before");
    pending_.clear();
    pieces_.clear();
    // If this line continues, the lines that follow belong to the refused statement and are passed
    // over up to the first without "&", so one long statement gives one fault.
    skipping_ = continued;
    return false;
  }
  if (continued) return true;
  const bool ok = compile_logical(db);
  // Cleared only now, since compile_logical() reads both the text and the pieces, also for its
  // fault positions.
  pending_.clear();
  pieces_.clear();
  return ok;
}

bool unit::compile_logical(int32_t db) {
  std::vector<token> toks;
  lex_fault lf;
  // Turns an offset in the joined line into the source line and column, by the same rule as the
  // parser's column_of(), and returns false so that callers can return its result.
  auto report = [&](uint32_t pos, const std::string &text) {
    int32_t line = 0;
    int32_t column = 1;
    for (const position &p : pieces_)
      if (p.offset <= pos) {
        line = p.line;
        column = static_cast<int32_t>(p.column0 + (pos - p.offset) + 1);
      }
    add_fault(line, column, text);
    return false;
  };
  if (!lex_line(pending_, toks, &lf)) return report(lf.pos, lf.text);
  int depth = 0;
  if (mode_ == unit_program) {
    parser p(*this, db, pending_, std::move(toks), 0, depth);
    p.program_line();
    if (p.failed()) return report(p.fault_pos(), p.fault_text());
    has_kind_ = p.has_kind();
    kind_ = p.kind();
    return true;
  }
  // The designer's line: a declaration or an expression; else statements of one line.
  const std::vector<token> copy = toks;
  parser p(*this, db, pending_, std::move(toks), 0, depth);
  p.designer_line();
  if (!p.failed()) {
    has_kind_ = p.has_kind();
    kind_ = p.kind();
    return true;
  }
  depth = 0;
  // A designer line stands alone: blocks that the second reading opens, such as a "while" without
  // its end, are dropped again. The minimum covers the case that the line closed more than it
  // opened.
  const size_t blocks = blocks_.size();
  // Names that the first reading declared stay in the table and are declared again here, which
  // declare() permits in this mode. If both readings fail at the same position, the first one's
  // fault is reported.
  parser q(*this, db, pending_, copy, 0, depth);
  q.statement_line();
  blocks_.resize(std::min(blocks, blocks_.size()));
  if (!q.failed()) {
    has_kind_ = q.has_kind();
    kind_ = q.kind();
    return true;
  }
  // The reading that got further says best what was expected.
  return q.fault_pos() > p.fault_pos() ? report(q.fault_pos(), q.fault_text())
                                       : report(p.fault_pos(), p.fault_text());
}

// To be called after the last line; from then on compile_line() refuses further text. A second
// call changes nothing.
void unit::finish() {
  if (finished_) return;
  finished_ = true;
  // compile_line() empties pending_ after each completed or refused statement, so text left here
  // comes from a last line that ended in "&". A piece was stored with it, so back() is valid.
  if (!pending_.empty()) {
    const position &p = pieces_.back();
    add_fault(p.line, 1,
              "the line ends in '&' but no line follows: expected a line to continue it");
    pending_.clear();
    pieces_.clear();
  }
  if (mode_ != unit_program) return;
  for (const block &b : blocks_) {
    const char *opener = b.kind == 'w' ? "while" : b.kind == 'f' ? "for" : "if";
    const char *closer = b.kind == 'w' ? "endwhile" : b.kind == 'f' ? "next" : "endif";
    add_fault(b.line, b.column,
              std::string("'") + opener + "' has no '" + closer + "': expected '" + closer +
                  "' before the end of the program");
  }
  blocks_.clear();
  // Checked at the end because a label may stand after the goto, call or event that names it. Each
  // use of an undefined label gives a fault of its own.
  for (const label_use &l : label_uses_)
    if (!labels_.count(l.name))
      add_fault(l.line, l.column,
                "the label '" + l.name + "' is not defined: expected a line '" + l.name + ":'");
}

// True when the line that opens the program was found, even if nothing follows it. Lines are
// appended to *out without clearing it; out may be null to ask only whether there is a program.
bool form_program(std::string_view file_text, std::vector<form_line> *out) {
  constexpr std::string_view banner = " *** Report code begins here. ***";
  bool inside = false;
  int32_t number = 0;
  while (!file_text.empty()) {
    const size_t nl = file_text.find('\n');
    std::string_view line = file_text.substr(0, nl);
    // A last line without a newline is taken whole. Adding 1 to npos would wrap to 0, remove
    // nothing and keep the loop running for ever.
    file_text.remove_prefix(nl == std::string_view::npos ? file_text.size() : nl + 1);
    // Counts from 1 and includes the lines before the program, so the numbers are those of the
    // form file.
    ++number;
    // Removed before the comparison below, which must match the whole line, so files with CR LF
    // line ends work too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!inside) {
      inside =
          line.size() >= 11 && line.substr(0, 11) == "{        }!" && line.substr(11) == banner;
      // The opening line itself is not part of the program and is left out.
      continue;
    }
    if (out) out->push_back({number, std::string(line)});
  }
  return inside;
}

}  // namespace script
