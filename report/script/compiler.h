// A compilation unit of the report language: its symbol table, its labels and open blocks, and
// the faults of the lines compiled into it. A unit reads the subset of the language that the
// report-program generator writes: declarations, assignments, calls, "if", "while", "for",
// "goto", "call", labels and the print statement "??", with $-references resolved against the
// dictionary (report/script/dictionary.h). The language has no file, shell or process
// primitive: nothing a program says reaches beyond the report.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// Value kinds, the compiler's codes (what bas_evaluate reports).
constexpr int16_t kind_none = 0;       // no value (a declaration, a void call)
constexpr int16_t kind_byte = 2;       // 1 byte
constexpr int16_t kind_word = 3;       // "word", 2 bytes
constexpr int16_t kind_date = 4;       // "unsigned", a date, 2 bytes
constexpr int16_t kind_lword = 5;      // 4 bytes
constexpr int16_t kind_doubleint = 6;  // 8 bytes
constexpr int16_t kind_float = 7;      // 4 bytes
constexpr int16_t kind_double = 8;     // 8 bytes
constexpr int16_t kind_string = 9;     // a text; its width is its length
constexpr int16_t kind_buffer = 10;    // a buffer; its width is its length
constexpr int16_t kind_four = 11;      // a 4-byte kind tested with "eor("

// Units: a program (statements; labels and blocks must close when it ends) or the designer's
// lines (each a declaration or an expression).
constexpr int32_t unit_program = 1;
constexpr int32_t unit_lines = 2;

// Limits; a line beyond one is refused with a message.
constexpr size_t max_line_chars = 4000;      // characters of one line
constexpr size_t max_logical_chars = 16000;  // of the lines one statement continues over
constexpr int max_nesting = 64;              // brackets, operators and blocks inside one another
constexpr size_t max_name_chars = 40;        // characters of a name
constexpr size_t max_symbols = 10000;        // names declared in one unit
constexpr size_t max_faults = 1000;          // faults a unit keeps

struct fault {
  int32_t line = 0;    // 1-based line of the unit (or of the file the caller numbers)
  int32_t column = 0;  // 1-based column in that line
  std::string text;    // what was found and what was expected
};

// A value's kind and width in bytes (a text's length).
struct value_kind {
  int16_t kind = kind_none;
  int16_t width = 0;
};

class unit {
 public:
  explicit unit(int32_t mode);
  int32_t mode() const { return mode_; }

  // Compiles one line, numbered line in the messages, reading database db. A line that ends in
  // "&" is kept and continued by the next one. The "{CODE    } " tag of a form file's program
  // line is dropped; a tag line of a form file's comments is a comment. false when the line was
  // refused (its fault added).
  bool compile_line(int32_t db, std::string_view text, int32_t line);
  // Ends the unit: blocks still open, labels named but never defined and a last line still to
  // be continued are faults. Lines compiled afterwards are refused.
  void finish();
  const std::vector<fault> &faults() const { return faults_; }
  // The kind of the last expression of the last line compiled; false when that line had none
  // or was refused.
  bool last_kind(value_kind *out) const;

  struct symbol {
    value_kind type;        // its kind and, for a text, its length
    int32_t elements = 0;   // an array's elements, 0 = not an array
    bool function = false;  // declared with "()"
    int32_t line = 0;       // where it was declared
  };
  struct label_use {
    std::string name;
    int32_t line, column;
  };
  struct block {
    int kind;  // 'w' while, 'f' for, 'i' if
    int32_t line, column;
    bool has_else;
  };
  struct position {   // where a piece of a continued line came from
    uint32_t offset;  // in the joined line
    int32_t line;
    uint32_t column0;  // column of its first character, 0-based
  };

 private:
  friend class parser;
  void add_fault(int32_t line, int32_t column, std::string text);
  bool compile_logical(int32_t db);

  int32_t mode_;
  bool finished_ = false;
  std::map<std::string, symbol> symbols_;  // upper-case names
  std::map<std::string, int32_t> labels_;  // defined labels and their lines
  std::vector<label_use> label_uses_;      // goto, call and event routines
  std::vector<block> blocks_;
  std::vector<fault> faults_;
  std::string pending_;  // the joined line so far
  std::vector<position> pieces_;
  bool skipping_ = false;  // lines continuing a statement refused as too long
  bool has_kind_ = false;
  value_kind kind_;
};

// The program lines of a form file: the text after the "{CODE    } " tag of every line behind
// the opening " *** Report code begins here. ***" (lines without a tag stay, empty), each with
// its 1-based line number in the file. false when the file has no program part.
struct form_line {
  int32_t number;
  std::string text;
};
bool form_program(std::string_view file_text, std::vector<form_line> *out);

}  // namespace script
