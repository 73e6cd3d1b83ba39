// The statement's formulas on a statement laid out by hand: the formula language (precedence,
// signs, functions, MIN and MAX, ranges, Z-registers), its fixed-point values, what it refuses,
// and the row, column and conditional passes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/rt/error.h"
#include "statement_company.h"

namespace {

class Formulas : public StatementCompany {
 protected:
  // A statement of one entry per form line (a line twice has two entries), cols data columns,
  // display columns A, B, ... as data columns 0, 1, ...
  void lay_out(const std::vector<int> &lines, int cols, memory_module *f) {
    stmt_release(block_);
    const int n = static_cast<int>(lines.size());
    block_->lines = new stmt_line[static_cast<size_t>(n + 1)]();
    block_->line_room = n + 1;
    for (int i = 0; i < n; ++i) block_->lines[i].line = static_cast<uint16_t>(lines[i]);
    block_->line_last = static_cast<int16_t>(n);
    block_->matrix = new int64_t[static_cast<size_t>((n + 1) * cols)]();
    block_->data_cols = static_cast<uint16_t>(cols);
    block_->display_cols = static_cast<uint16_t>(cols);
    for (int c = 1; c <= cols; ++c) block_->col_map[c] = static_cast<uint16_t>(c);
    block_->zbank = new int64_t[stmt_zregs]();
    block_->form = f;
  }
  // The last entry of form line n.
  int entry(int n) {
    int at = -1;
    for (int i = 0; i < block_->line_last; ++i)
      if (block_->lines[i].line == n) at = i;
    return at;
  }
  int64_t &cell(char col, int n) { return stmt_cell(block_, col - 'A', entry(n)); }
  // Evaluates text for form line n in column col; false when refused.
  bool evaluate(const char *text, char col = 'A', int n = 20) {
    stmt_formula f;
    if (compile_formula(block_, text, &f, "line 20") != 0) return false;
    block_->cur_col = static_cast<uint16_t>(col - 'A');
    block_->cur_row = static_cast<uint16_t>(entry(n));
    return eval_formula(block_, f, "line 20");
  }
};

TEST_F(Formulas, TheLanguage) {
  lay_out({1, 2, 4, 4, 5, 6, 7, 10, 11, 20}, 2, form({}));
  struct Case {
    const char *formula;
    std::map<int, int64_t> a;  // column A cells by line, hundredths
    int64_t result;            // line 20 of column A, hundredths
  };
  const Case cases[] = {
      {"(A5+A6)/2", {{5, 1000}, {6, 400}}, 700},
      {"A5+A6/2", {{5, 1000}, {6, 400}}, 1200},
      {"A5-A6", {{5, 1000}, {6, 400}}, 600},
      {"-A5", {{5, 1000}}, -1000},
      {"(-A5)", {{5, 1000}}, -1000},
      {"A6*(-A5)", {{5, 1000}, {6, 400}}, -4000},
      {"+A5", {{5, 1000}}, 1000},
      {"(+A5)*2", {{5, 1000}}, 2000},
      {"@ABS(A5-A6*5)", {{5, 1000}, {6, 400}}, 1000},
      {"@NEG(A6)", {{6, 400}}, -400},
      {"A10 MIN 0", {{10, -4000}}, 0},
      {"A10 MIN 0", {{10, 2500}}, 2500},
      {"A10 MAX 100", {{10, 25000}}, 10000},
      {"A10 MAX 100", {{10, 1500}}, 1500},
      // A zero divisor gives 0.
      {"A5/A11", {{5, 1000}, {11, 0}}, 0},
      {"A5/A3", {{5, 1000}}, 0},
      // Six decimals inside, hundredths in the cell.
      {"1/3*3", {}, 100},
      {"A5*0.125", {{5, 1000}}, 125},
      {"A5*0.0005", {{5, 1000}}, 1},
      {"2.5E2", {}, 25000},
      // An absent line is 0; the layout words have no value.
      {"A3+A5", {{5, 1000}}, 1000},
      {"@FORMFEED() A5", {{5, 1000}}, 1000},
      // '!' ends the formula.
      {"A5 ! +A6", {{5, 1000}, {6, 400}}, 1000},
  };
  for (const Case &c : cases) {
    for (int i = 0; i <= block_->line_last; ++i) stmt_cell(block_, 0, i) = 0;
    for (const auto &[n, v] : c.a) cell('A', n) = v;
    EXPECT_TRUE(evaluate(c.formula)) << c.formula;
    EXPECT_EQ(cell('A', 20), c.result) << c.formula;
  }
}

TEST_F(Formulas, RangesAndZRegisters) {
  lay_out({1, 2, 4, 4, 7, 9, 12, 20}, 2, form({}));
  // Line 4 has two entries: its last counts. Lines 3, 5, 6 and 8 have none.
  cell('B', 1) = 100;
  cell('B', 2) = 200;
  stmt_cell(block_, 1, 2) = 5000;
  cell('B', 4) = 400;
  cell('B', 7) = 700;
  cell('B', 9) = 900;
  cell('B', 12) = 12000;
  cell('A', 2) = 20;
  ASSERT_TRUE(evaluate("@SUM(B1..B9)"));
  EXPECT_EQ(cell('A', 20), 2300);
  ASSERT_TRUE(evaluate("A1..B2"));
  EXPECT_EQ(cell('A', 20), 320) << "both columns, lines 1 and 2";
  for (int z = 1; z <= 9; ++z) block_->zbank[z] = z * stmt_unit;
  ASSERT_TRUE(evaluate("Z3..Z7"));
  EXPECT_EQ(cell('A', 20), 2500);
  ASSERT_TRUE(evaluate("Z9-Z1"));
  EXPECT_EQ(cell('A', 20), 800);
  msg_log_clear();
  evaluate("Z$+1");
  EXPECT_GE(msg_log_find("Can't use {$} for row in Z-register"), 0);
  // The row '$' is the entry being computed, the column '$' the column being computed.
  ASSERT_TRUE(evaluate("A$+$2", 'B', 12));
  EXPECT_EQ(cell('B', 12), 0 + 200);
}

// '^' n is line n of the screen's prompt 40; '%' n a unit amount, here the statement's unit
// slot n when no record of the entry has one.
TEST_F(Formulas, UserValuesAndUnits) {
  lay_out({5, 20}, 1, form({}));
  cell('A', 5) = 1000;
  memory_module *values = rctmp();
  ASSERT_NE(values, nullptr);
  memory_module *had = pws_->screen_data;
  pws_->screen_data = values;
  fld_put(values, 40, 1, "3");
  fld_put(values, 40, 2, "1.5");
  block_->unit_total[4] = 25000;  // 2.5000
  struct Case {
    const char *formula;
    int64_t result;
  };
  const Case cases[] = {
      {"A5*@MULT(2)", 1500},  {"@MULT(1)+@MULT(2)", 450}, {"@MULT(7)", 0},
      {"A5*@UNITS(4)", 2500}, {"@UNITS(5)", 0},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(evaluate(c.formula)) << c.formula;
    EXPECT_EQ(cell('A', 20), c.result) << c.formula;
  }
  pws_->screen_data = had;
  sb_free_module(values);
}

TEST_F(Formulas, WhatIsRefusedLeavesTheCell) {
  lay_out({5, 20}, 1, form({}));
  cell('A', 5) = 1000;
  struct Case {
    const char *formula;
    const char *said;
  };
  std::string many = "1";
  for (int k = 0; k < 37; ++k) many += "+1";
  const Case cases[] = {
      {"@FOO(A5)", "No such function - @FOO("},
      {"A5*99999999999999", "line 20"},
      {"Z2000+1", "No such Z-register - line 20"},
      {many.c_str(), "more than 37 operands - line 20"},
      {"A5+", "Formula error - line 20"},
  };
  for (const Case &c : cases) {
    cell('A', 20) = 4242;
    msg_log_clear();
    EXPECT_FALSE(evaluate(c.formula)) << c.formula;
    EXPECT_EQ(cell('A', 20), 4242) << c.formula;
    EXPECT_GE(msg_log_find(c.said), 0) << c.formula;
  }
}

TEST_F(Formulas, TheThreePasses) {
  memory_module *f = form({});
  // Line 3's row formula; column B has none ('I'), column C only in the line's last two
  // entries ('J'); column D's formula is taken away from line 4 ('S').
  fld_put(f, form_fld::formula, 3, "A1+A2");
  fld_put(f, form_fld::formula, 2, "!not a formula");
  fld_put(f, form_fld::col_flags, 2, "I");
  fld_put(f, form_fld::col_flags, 3, "J");
  fld_put(f, form_fld::formula_col, 4, "A$*2");
  fld_put(f, form_fld::line_flags, 4, "S");
  // Conditional formulas: Z12 to 0 only when it is negative; line 4 of column A to 1 when 0.
  const char *const cond[][3] = {{"Z12", "5", "0"}, {"Z13", "5", "0"}, {"A4", "1", "1"}};
  for (int16_t n = 1; n <= 3; ++n) {
    fld_put(f, form_fld::cond_target, n, cond[n - 1][0]);
    fld_put(f, form_fld::cond_condition, n, cond[n - 1][1]);
    fld_put(f, form_fld::cond_formula, n, cond[n - 1][2]);
  }
  lay_out({1, 2, 3, 3, 3, 3, 4}, 4, f);
  for (char col : {'A', 'B', 'C'}) {
    cell(col, 1) = 100;
    cell(col, 2) = 20;
  }
  cell('D', 4) = 7;
  block_->zbank[12] = -5 * stmt_unit;
  block_->zbank[13] = 5 * stmt_unit;
  stmt_formulas(block_, db_);
  for (int i = 2; i < 6; ++i) {
    EXPECT_EQ(stmt_cell(block_, 0, i), 120) << "entry " << i;
    EXPECT_EQ(stmt_cell(block_, 1, i), 0) << "entry " << i;
    EXPECT_EQ(stmt_cell(block_, 2, i), i >= 4 ? 120 : 0) << "entry " << i;
  }
  // Column D: twice column A in every row but line 4's.
  EXPECT_EQ(stmt_cell(block_, 3, 0), 200);
  EXPECT_EQ(stmt_cell(block_, 3, 5), 240);
  EXPECT_EQ(cell('D', 4), 7);
  EXPECT_EQ(block_->zbank[12], 0);
  EXPECT_EQ(block_->zbank[13], 5 * stmt_unit);
  EXPECT_EQ(cell('A', 4), 100);
  EXPECT_EQ(cell('A', 2), 20) << "a '!' text is no formula";
}

}  // namespace
