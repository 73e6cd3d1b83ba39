// The printed financial statement: the rows the statement program ("finrpt") makes of the
// lines the statement engine hands out, and the layout that prints them through the report run
// time (layouts.cpp).
#pragma once
#include <string>
#include <vector>

// One printed row: its text indented by its level, the amounts of the data columns (already
// written out; empty ones stay blank), and the rules that go with it.
struct rpg_statement_row {
  int indent = 0;  // steps of a fifth of an inch
  std::string text;
  std::vector<std::string> amounts;
  bool bold = false;
  bool rule_above = false;         // a rule over the amounts before the row
  bool double_rule_below = false;  // two rules under the amounts after it
  bool blank_after = false;
};

struct rpg_statement {
  std::string company;  // the heading: company, title, and the days of the statement
  std::string title;
  std::string days;
  std::vector<std::string> headings;  // one per data column
  std::vector<rpg_statement_row> rows;
};

// Prints the statement as a report of its own in the calling work space (begun, printed,
// ended), to where the user's forms go ("FORMS DESTINATION").
void rpg_print_statement(const rpg_statement &s);
