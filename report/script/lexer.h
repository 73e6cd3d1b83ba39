// The report language's tokens: names, numbers, texts in double quotes, $-references and the
// operators of the language, taken from one logical line (continuations already joined).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

enum class tok : uint8_t {
  end,     // the end of the line (or a comment)
  name,    // a name or a word of the language
  number,  // 12, 12L, 1.5
  text,    // "..." (text holds what stands between the quotes)
  ref,     // $...$ (text holds what stands between the outer delimiters)
  op,      // ( ) [ ] , ; : = == # < > <= >= << + - * / % & | ??
};

struct token {
  tok kind = tok::end;
  uint32_t pos = 0;       // offset of its first character in the line
  std::string_view text;  // its characters (see tok)
  int64_t whole = 0;      // number: the value of a whole number
  double real = 0;        // number: the value of a number with a decimal point
  bool is_long = false;   // number: written with the "L" suffix
  bool is_real = false;   // number: has a decimal point
};

// A refusal: where in the line and what was expected.
struct lex_fault {
  uint32_t pos = 0;
  std::string text;
};

// Takes line apart into out (ended by a tok::end token). A "!" outside a text starts a comment
// that runs to the end of the line. false with *fault at the first character that is no token
// of the language.
bool lex_line(std::string_view line, std::vector<token> &out, lex_fault *fault);

// Where the statement part of a line ends: at a comment, else at the end (texts skipped).
size_t code_end(std::string_view line);

}  // namespace script
