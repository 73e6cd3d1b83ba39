// Tokens of one logical line of the report language.
#include "report/script/lexer.h"

#include <cctype>
#include <cstdlib>

namespace script {

namespace {

// Scans one line from left to right, with lex_line trying blanks, comment, name, number, quoted
// text, reference and operator in that order. A branch that recognises a token appends it and
// moves past its characters; anything else ends the scan with a fault. No state is kept between
// calls, and the token texts are views into the caller's line, so its characters must outlive the
// tokens. code_end looks for the comment separately, without building tokens.
bool name_start(unsigned char c) {
  return std::isalpha(c) || c == '_';
}
bool name_char(unsigned char c) {
  return std::isalnum(c) || c == '_';
}

// Operators the language does not have, with what to write instead (checked longest first).
struct foreign_op {
  const char *text;
  const char *advice;
};
// lex_line compares exactly the next two characters with each entry, so entries have to be two
// characters long. '!=' must stay first, because the branch for '!' takes its advice by index 0.
constexpr foreign_op foreign_ops[] = {
    {"!=", "'!=' is no operator of the language: write '#' for not equal"},
    {"<>", "'<>' is no operator of the language: write '#' for not equal"},
    {"&&", "'&&' is no operator of the language: write 'and'"},
    {"||", "'||' is no operator of the language: write 'or'"},
    {">>", "'>>' is no operator of the language: expected an operator of the language"},
    {"+=", "'+=' is no operator of the language: write 'x = x + ...'"},
    {"-=", "'-=' is no operator of the language: write 'x = x - ...'"},
    {"*=", "'*=' is no operator of the language: write 'x = x * ...'"},
    {"/=", "'/=' is no operator of the language: write 'x = x / ...'"},
    {"++", "'++' is no operator of the language: write 'x = x + 1'"},
    {"--", "'--' is no operator of the language: write 'x = x - 1'"},
    {"=<", "'=<' is no operator of the language: write '<='"},
    {"=>", "'=>' is no operator of the language: write '>='"},
};

constexpr const char *two_char_ops[] = {"==", "<=", ">=", "<<", "??"};
constexpr char one_char_ops[] = "()[],;:=#<>+-*/%&|";

// The length of a $-reference that starts at s[0] = '$', or 0 when it is not closed. Brackets
// nest inside it and a "$" inside brackets does not close it; a reference that begins with
// "$$" holds a reference of its own first. depth bounds the nesting of references.
size_t reference_length(std::string_view s, int depth) {
  if (depth > 8) return 0;
  size_t i = 1;
  if (i < s.size() && s[i] == '$') {
    const size_t inner = reference_length(s.substr(i), depth + 1);
    if (inner == 0) return 0;
    i += inner;
  }
  int brackets = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    // A '$' or bracket within double quotes has no effect, so the scan jumps to the closing quote.
    if (c == '"') {
      const size_t close = s.find('"', i + 1);
      if (close == std::string_view::npos) return 0;
      i = close;
    } else if (c == '(' || c == '[') {
      // Round and square brackets share one count, so their kinds are not matched against each
      // other.
      ++brackets;
    } else if ((c == ')' || c == ']') && brackets > 0) {
      --brackets;
    } else if (c == '$' && brackets == 0) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

size_t code_end(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return line.size();
      // "!=" is not taken for a comment, so it stays in the statement part and lex_line can refuse
      // it with its advice.
      i = close;
    } else if (line[i] == '!' && (i + 1 >= line.size() || line[i + 1] != '=')) {
      return i;
    }
  }
  return line.size();
}

// Tokens are appended without clearing out, and those found before a fault remain in it. fault may
// be null.
bool lex_line(std::string_view line, std::vector<token> &out, lex_fault *fault) {
  auto refuse = [&](size_t pos, std::string why) {
    if (fault) {
      fault->pos = static_cast<uint32_t>(pos);
      fault->text = std::move(why);
    }
    return false;
  };
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    // The character functions of the C library need a non-negative value, hence the unsigned char.
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    token t;
    t.pos = static_cast<uint32_t>(i);
    if (c == '!') {
      if (i + 1 < n && line[i + 1] == '=') return refuse(i, foreign_ops[0].advice);
      break;  // a comment
    }
    if (name_start(c)) {
      size_t j = i;
      while (j < n && name_char(static_cast<unsigned char>(line[j]))) ++j;
      t.kind = tok::name;
      t.text = line.substr(i, j - i);
      out.push_back(t);
      i = j;
      continue;
    }
    if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)line[i + 1]))) {
      size_t j = i;
      uint64_t whole = 0;
      bool overflow = false;
      while (j < n && std::isdigit((unsigned char)line[j])) {
        const uint64_t d = static_cast<uint64_t>(line[j] - '0');
        // Tests before multiplying whether whole * 10 + d would pass the largest int64_t. The flag
        // only refuses whole numbers; one with a decimal point takes its value from strtod.
        if (whole > (UINT64_MAX / 2 - d) / 10) overflow = true;
        whole = whole * 10 + d;
        ++j;
      }
      t.kind = tok::number;
      if (j < n && line[j] == '.') {
        t.is_real = true;
        ++j;
        while (j < n && std::isdigit((unsigned char)line[j])) ++j;
        // strtod needs a terminated string, which a view into the line does not give, hence the
        // copy. Both "1." and ".5" get here.
        t.real = std::strtod(std::string(line.substr(i, j - i)).c_str(), nullptr);
      } else if (overflow) {
        return refuse(i, "the number is too large: expected at most 19 digits");
      }
      t.whole = static_cast<int64_t>(whole);
      if (!t.is_real && j < n && (line[j] == 'L' || line[j] == 'l')) {
        t.is_long = true;
        ++j;
      }
      // "12x" is refused at the 'x' instead of becoming a number and a name; "1.5L" is refused at
      // the 'L', since only whole numbers take the suffix.
      if (j < n && name_char(static_cast<unsigned char>(line[j])))
        return refuse(j, "expected an operator or a blank after the number");
      t.text = line.substr(i, j - i);
      out.push_back(t);
      i = j;
      continue;
    }
    if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos)
        return refuse(i, "the text in double quotes begun here has no closing '\"'");
      t.kind = tok::text;
      t.text = line.substr(i + 1, close - i - 1);
      out.push_back(t);
      i = close + 1;
      continue;
    }
    if (c == '$') {
      const size_t len = reference_length(line.substr(i), 0);
      if (len == 0) return refuse(i, "the reference begun here has no closing '$'");
      t.kind = tok::ref;
      t.text = line.substr(i + 1, len - 2);
      out.push_back(t);
      i += len;
      continue;
    }
    const std::string_view rest = line.substr(i);
    // Runs before the language's own operators, otherwise "+=" would pass as '+' and '='.
    for (const foreign_op &f : foreign_ops)
      if (rest.substr(0, 2) == f.text) return refuse(i, f.advice);
    bool matched = false;
    // Two characters are tried before one, so "<=" does not split into '<' and '='.
    for (const char *op : two_char_ops)
      if (rest.substr(0, 2) == op) {
        t.kind = tok::op;
        t.text = rest.substr(0, 2);
        matched = true;
        break;
      }
    if (!matched &&
        std::string_view(one_char_ops).find(static_cast<char>(c)) != std::string_view::npos) {
      t.kind = tok::op;
      t.text = rest.substr(0, 1);
      matched = true;
    }
    if (!matched) {
      // A byte outside printable ASCII is reported by its value, such as "character 200".
      std::string what = c >= 0x21 && c < 0x7f ? std::string("'") + static_cast<char>(c) + "'"
                                               : "character " + std::to_string(c);
      return refuse(i, what +
                           " is no operator of the language: expected a name, a number, a "
                           "text in double quotes or an operator");
    }
    out.push_back(t);
    i += t.text.size();
  }
  token e;
  e.kind = tok::end;
  // i is below n only after the break at a comment, so the end token then points at the '!'.
  e.pos = static_cast<uint32_t>(i < n ? i : n);
  out.push_back(e);
  return true;
}

}  // namespace script
