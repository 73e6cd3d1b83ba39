// The data dictionary the report language resolves its $-references against: the fields of
// the record files with their types, and the numbers of named indexes, relations and prompts.
// The dictionary proper ("rep vars") is filled elsewhere; tests and the checker read a text one.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace script {

// Field types as the dictionary records them.
constexpr int16_t dict_byte = 1;
constexpr int16_t dict_word = 2;
constexpr int16_t dict_lword = 3;
constexpr int16_t dict_doubleint = 4;
constexpr int16_t dict_float = 5;
constexpr int16_t dict_double = 6;
constexpr int16_t dict_buffer = 7;
constexpr int16_t dict_string = 8;
constexpr int16_t dict_date = 10;
constexpr int16_t dict_relation = 11;
constexpr int16_t dict_subfield_date = 12;

// One field of a record file.
struct dict_field {
  int16_t type = 0;    // dict_* above
  int16_t length = 0;  // characters of a STRING or BUFFER field
  int32_t number = 0;  // its field number (what "FIELD x OF f" stands for)
  bool multi = false;  // the field has subfields (several values per record)
};

// What a numbered name stands for.
enum class dict_name : uint8_t { field, relation, prompt, index };

// The dictionary as the language sees it. Names compare case-blind, runs of blanks counting as
// one. db is the database the program reads; a dictionary may answer alike for every one.
class dictionary {
 public:
  virtual ~dictionary() = default;
  // The field `field` of file `file`: true and *out filled, false when the file has no such field.
  virtual bool field(int32_t db, std::string_view file, std::string_view field,
                     dict_field *out) const = 0;
  // The number of the named index, relation, prompt or field of `file` (for a prompt: of the
  // screen `file`); 0 when unknown.
  virtual int32_t number(int32_t db, dict_name kind, std::string_view name,
                         std::string_view file) const = 0;
};

// The dictionary of the process: the one the compiler and the name lookup ask. d must stay
// alive while it is set; null sets none (every reference is then unknown).
void set_dictionary(const dictionary *d);
const dictionary *current_dictionary();

// A name as the dictionary compares it: upper case, blanks at either end dropped, runs of blanks
// made one.
std::string dict_key(std::string_view name);

// A dictionary held in memory, read from a text of one entry a line (blank lines and lines
// beginning with "#" are skipped), columns separated by "|":
//   field    | file | field name | type | length | number | multi
//   index    | file | index name | number
//   relation | file | relation name | number
//   prompt   | screen | prompt label | number
// type is one of BYTE WORD LWORD DOUBLEINT FLOAT DOUBLE BUFFER STRING DATE RELATION SUBDATE;
// length, number and multi ("MULTI" or empty) may be left off; a field's number below 0 is a
// raw item of the record (read from its bytes by the type).
class text_dictionary : public dictionary {
 public:
  // Reads the entries of text; false with *fault ("line N: ...") at the first bad line (the
  // lines before it stay read).
  bool read(std::string_view text, std::string *fault);
  void add_field(std::string_view file, std::string_view name, const dict_field &f);
  void add_number(dict_name kind, std::string_view file, std::string_view name, int32_t number);

  bool field(int32_t db, std::string_view file, std::string_view field,
             dict_field *out) const override;
  int32_t number(int32_t db, dict_name kind, std::string_view name,
                 std::string_view file) const override;

 private:
  std::map<std::string, dict_field> fields_;  // "FILE|FIELD"
  std::map<std::string, int32_t> numbers_;    // "k|FILE|NAME"
};

}  // namespace script
