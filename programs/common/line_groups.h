// Line codes of document lines: the comma-separated code letters of the "+-" column ("+" and "-"
// markers, "H" a detail line hidden behind a group line, "S" the group line, "R" the offsetting
// line after it) and the rules every document with such lines follows for them: the +/- cycle of
// a click, whether the detail is hidden, which lines a group covers, and how showing it undoes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a line's codes may hold.
constexpr int32_t line_codes_max = 499;

// A click on a line: its codes and the codes of the line below afterwards.
struct line_click {
  std::string codes;
  std::string below;
  bool below_changed = false;
};
// "+" becomes "-", "-" goes, none gives "+" ("-" at once on the first line or below a line
// holding the marker `no_plus_below`: the order lines keep no "+" under a "-", the invoice
// lines none under a "+"); a line that now holds "-" clears the markers of the line below when
// it holds "+".
line_click line_codes_click(const std::string &codes, bool first_line, const std::string &above,
                            const std::string &below, const char *no_plus_below);

// Whether a code of codes (a list itself) is in the line's list.
bool line_codes_have(const std::string &list, const char *codes);
// The list with the codes added / removed (codes a list itself).
std::string line_codes_with(const std::string &list, const char *codes);
std::string line_codes_without(const std::string &list, const char *codes);

// The detail is hidden when any line's codes hold "H".
bool line_codes_hidden(const std::vector<std::string> &codes);

// The line that ends the group beginning at `first`: the first line from it that `blank` says
// is a separator (no description and no item); past `last` when none is.
uint16_t line_group_end(uint16_t first, uint16_t last, const std::function<bool(uint16_t)> &blank);

// The ordinal suffix of the group question: 1st, 2nd, 3rd, 4th ... 11th, 12th, 13th, 21st.
const char *line_group_ordinal(int32_t n);

// A detail line's share of one group: its quantity (4 decimals) divided by the group quantity
// (4 decimals), as decimal text without trailing zeros ("2", "0.5").
std::string line_group_share(int64_t quantity4, int64_t groups4);

// Showing the detail again, as steps on the lines in order (line numbers as they are when the
// step runs): the markers "H" and "-" taken off a detail line, a group line deleted, an
// offsetting line emptied into a blank separator again. codes: the codes of lines 1, 2, ...
enum class show_op { unmark, remove, blank };
struct show_step {
  show_op op;
  uint16_t line;
};
std::vector<show_step> line_groups_show(const std::vector<std::string> &codes);
