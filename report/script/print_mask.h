// The print statement's mask: a picture of the printed line whose fields take the statement's
// values in order, and the line breaking of wrapping columns. Layout markup ("{{...}}") is no
// field and goes to the report run time as it stands.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// One value of a print statement's list.
struct print_value {
  bool number = false;  // a number: text holds it in full (shown), num its value
  double num = 0;
  std::string text;  // a text, or the number as the program shows it
};

// True when the mask holds a field: a '#' run (or one begun by '$'), a text in single or back
// quotes, a text between two '/' or a '~'. A mask without one prints as it stands.
bool mask_has_fields(std::string_view mask);

// The mask with its fields filled, field by field from the first value:
// - a run of '#' with ',', '.' or '^' (the decimal point), '*' and '$': a number, right-aligned,
//   rounded to the run's decimals; a ',' shows only between digits; '$' and '-' stand just
//   before the first digit; '*' positions left of the number fill with '*'; a number too wide
//   for its field fills it with '*';
// - 'text' or `text` (the quotes included in its width) and /text/ (both slashes included): a
//   text, left-justified, cut to the width;
// - '~': the value as it stands (the layout's width markup before it cuts it when drawn);
// - '\' and the character after it: that character.
// Values beyond the fields follow the mask; a field without a value is left blank.
std::string print_masked(std::string_view mask, const std::vector<print_value> &values);

// Breaks text for a column of width characters: *piece gets the first line (cut at the last
// blank that fits, or at the width when none does; its trailing blanks dropped), *rest what
// follows it (its leading blanks dropped). -> *piece ("" when the text is used up).
std::string break_line(const std::string &text, int32_t width, std::string *piece,
                       std::string *rest);

}  // namespace script
