// The line list of a statement: total entries of lines with several accounts, text and
// formula lines, levels carried to later lines, the 0x40000 accounts, the profit-center
// breakdown, tree mode, and fin_1's messages for forms without lines.
#include <gtest/gtest.h>

#include "common/rt/error.h"
#include "statement_company.h"

namespace {

class Lines : public StatementCompany {
 protected:
  void SetUp() override {
    StatementCompany::SetUp();
    for (const char *k : {"1000", "1500", "2000", "4100", "4200"}) gl(k);
    gl("4500", 0x40000);
    gl("1100", 0, 0, "1000");
  }
  std::vector<stmt_line> entries(memory_module *f) {
    acct_table t;
    start(f, &t);
    std::vector<stmt_line> l;
    EXPECT_TRUE(stmt_lines_entries(block_, db_, &t, &l));
    return l;
  }
};

TEST_F(Lines, TotalEntryOfAMultiLine) {
  struct Case {
    const char *spec, *flags;
    const char *keys;
    int total_level;  // -1: no total entry
  };
  const Case cases[] = {
      {"1000,2000", "4", "1000 2000 -", 9},  // flag 0x10: one level up
      {"1000 TO 1999", "4", "1000 1100 1500 -", 9},
      {"42*", "4", "4200 -", 9},
      {"1000,2000", "3", "1000 2000 -", 10},  // flag 8: the same level
      {"1000,2000", "0", "1000 2000", -1},    // flag 1
      {"1000,2000", "1", "1000 2000", -1},    // flag 2
      {"1000,2000", "5", "1000 2000", -1},    // flag 0x20
      {"2000", "4", "2000", -1},              // one account: no total
  };
  for (const Case &c : cases) {
    const std::vector<stmt_line> l = entries(form({{c.spec, "", "", c.flags}}));
    EXPECT_EQ(keys(l), c.keys) << c.spec << " " << c.flags;
    if (c.total_level >= 0 && !l.empty()) {
      EXPECT_EQ(l.back().account, 0) << c.spec;
      EXPECT_EQ(l.back().level, c.total_level) << c.spec << " " << c.flags;
      EXPECT_EQ(l.back().line, 1);
    }
    for (const stmt_line &e : l) {
      if (e.account) {
        EXPECT_EQ(e.level, 10) << c.spec;
      }
    }
  }
}

TEST_F(Lines, WildcardWithoutFlagsGetsTwoWritten) {
  memory_module *f = form({{"4*"}});
  const std::vector<stmt_line> l = entries(f);
  EXPECT_STREQ(fld_text(f, form_fld::line_flags, 1), "2");
  EXPECT_EQ(keys(l), "4100 4200 -");  // 4500 is a 0x40000 account
  EXPECT_EQ(l.back().level, 9);
  EXPECT_EQ(l[0].flags & 0xFF, 4);
}

TEST_F(Lines, TextAndFormulaLines) {
  struct Case {
    const char *text, *formula;
    size_t entries;
  };
  const Case cases[] = {
      {"Assets", "", 1},    // a text line
      {"Net", "L1+L2", 1},  // a formula line with a text
      {"", "L1+L2", 0},     // a formula line without text
      {"Net", "!L1", 0},    // '!': no formula, no entry
      {"Net", "  !L1", 0},
  };
  for (const Case &c : cases) {
    const std::vector<stmt_line> l = entries(form({{"", c.text, "", "", c.formula}}));
    ASSERT_EQ(l.size(), c.entries) << c.text << " / " << c.formula;
    if (!l.empty()) {
      EXPECT_EQ(l[0].account, 0);
      EXPECT_EQ(l[0].company, 0);
      EXPECT_EQ(l[0].level, 10);
    }
  }
}

TEST_F(Lines, LevelCarriesToLaterLines) {
  const std::vector<stmt_line> l = entries(form({{"1000", "", "", "0"},
                                                 {"1500", "", "", "0"},
                                                 {"2000", "", "2", "0"},
                                                 {"4100", "", "", "0"},
                                                 {"4200", "", "", "0"}}));
  ASSERT_EQ(l.size(), 5u);
  const int want[] = {10, 10, 11, 11, 11};
  for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i].level, want[i]) << "line " << l[i].line;
}

TEST_F(Lines, TypeFortyThousandOnlyWithY) {
  EXPECT_EQ(keys(entries(form({{"45*", "", "", "0"}}))), "");
  EXPECT_EQ(keys(entries(form({{"45*", "", "", "0Y"}}))), "4500");
  EXPECT_EQ(keys(entries(form({{"4500", "", "", "0"}}))), "");
}

TEST_F(Lines, BreakdownPutsCentersInKeyOrderBeforeTheAccount) {
  gl(".10");
  gl(".20");
  gl(".30");
  memory_module *f = form({{"2000", "", "", "0", "", "", ".30,.10,.20"}});
  acct_table t;
  start(f, &t);
  std::vector<stmt_line> l;
  ASSERT_TRUE(stmt_lines_entries(block_, db_, &t, &l));
  stmt_lines_breakdown(block_, db_, &l);
  ASSERT_EQ(l.size(), 4u);
  const char *centers[] = {".10", ".20", ".30"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(key_of(l[i].second), centers[i]);
    EXPECT_EQ(key_of(l[i].account), "2000");
    EXPECT_EQ(l[i].level, 11);
  }
  EXPECT_EQ(key_of(l[3].account), "2000");
  EXPECT_EQ(l[3].second, stmt_broken_down);
  EXPECT_EQ(block_->center_detail, 1);
}

TEST_F(Lines, TreeModeInsertsTheParent) {
  memory_module *f = form({{"11*"}}, "L");  // 0x200000: tree mode
  acct_table t;
  start(f, &t);
  ASSERT_EQ(block_->tree_mode, 1);
  std::vector<stmt_line> l;
  ASSERT_TRUE(stmt_lines_entries(block_, db_, &t, &l));
  stmt_lines_tree(block_, &t, &l);
  ASSERT_EQ(keys(l), "1100 1000 -");
  EXPECT_EQ(l[0].total, 1);
  EXPECT_EQ(l[1].flags & stmt_lf_parent, stmt_lf_parent);
  EXPECT_EQ(l[1].line, 1);
}

// The last level pass: each entry's level from the form's level numbers, one deeper per
// total it rolls into, and the total link of the entries that a line's last entry totals.
TEST_F(Lines, LevelsAndTotalTargets) {
  gl(".10");
  gl(".20");
  struct Case {
    const char *name;
    std::vector<form_line> lines;
    std::string flags;  // form flags
    const char *keys;
    std::vector<int> levels, totals;
  };
  const Case cases[] = {
      {"a multi line totals into its total entry",
       {{"1000,2000", "", "", "4"}},
       "",
       "1000 2000 -",
       {2, 2, 1},
       {2, 2, 0}},
      {"the level number sets the base; a text line behind",
       {{"1000,2000", "", "3", "4"}, {"", "Heading"}},
       "",
       "1000 2000 - -",
       {4, 4, 3, 2},
       {2, 2, 0, 0}},
      {"two multi lines, each into its own total",
       {{"1000,1500", "", "", "4"}, {"2000,4100", "", "", "4"}},
       "",
       "1000 1500 - 2000 4100 -",
       {2, 2, 1, 2, 2, 1},
       {2, 2, 0, 5, 5, 0}},
      {"a single account with flag 4 has nothing to total it",
       {{"2000", "", "", "2"}},
       "",
       "2000",
       {1},
       {0}},
      {"a flag-1 line right after a deep one climbs one level at a time",
       {{"1000,2000", "", "5", "4"}, {"4100", "", "1", "0"}},
       "",
       "1000 2000 - 4100",
       {6, 6, 5, 4},
       {2, 2, 0, 0}},
      {"tree mode: the child under its parent, both under the line total",
       {{"11*", "", "", "2"}},
       "L",
       "1100 1000 -",
       {3, 2, 1},
       {1, 2, 0}},
      {"centers of a breakdown total into their account",
       {{"2000", "", "", "2", "", "", ".10,.20"}, {"4100", "", "", "0"}},
       "",
       "2000 2000 2000 4100",
       {2, 2, 1, 0},
       {2, 2, 0, 0}},
  };
  for (const Case &c : cases) {
    memory_module *f = form(c.lines, c.flags);
    acct_table t;
    start(f, &t);
    std::vector<stmt_line> l;
    ASSERT_TRUE(stmt_lines_entries(block_, db_, &t, &l)) << c.name;
    if (block_->tree_mode) stmt_lines_tree(block_, &t, &l);
    stmt_lines_breakdown(block_, db_, &l);
    stmt_lines_levels(block_, &l);
    EXPECT_EQ(keys(l), c.keys) << c.name;
    std::vector<int> levels, totals;
    for (const stmt_line &e : l) {
      levels.push_back(e.level);
      totals.push_back(e.total);
    }
    EXPECT_EQ(levels, c.levels) << c.name;
    EXPECT_EQ(totals, c.totals) << c.name;
  }
}

TEST_F(Lines, FormsWithoutLinesAreSaid) {
  msg_log_clear();
  fin_1(static_cast<uint16_t>(db_), form({{"9999", "", "", "0"}}));
  EXPECT_GE(msg_log_find(stmt_none_selected), 0);
  EXPECT_EQ(block_->line_last, -1);
  msg_log_clear();
  fin_1(static_cast<uint16_t>(db_), form({}));
  EXPECT_GE(msg_log_find(stmt_no_lines), 0);
  msg_log_clear();
  fin_1(static_cast<uint16_t>(db_), nullptr);
  EXPECT_GE(msg_log_find(stmt_no_form), 0);
}

TEST_F(Lines, ZRegistersStartZeroAndKeepTheirValues) {
  memory_module *f = form({{"1000", "", "", "0"}});
  fin_1(static_cast<uint16_t>(db_), f);
  ASSERT_NE(block_->zbank, nullptr);
  for (int i = 0; i < stmt_zregs; ++i) ASSERT_EQ(block_->zbank[i], 0) << i;
  block_->zbank[7] = 12500000;
  fin_1(static_cast<uint16_t>(db_), f);
  EXPECT_EQ(block_->zbank[7], 12500000);
  // The statement: the account's entry and the end entry.
  ASSERT_EQ(block_->line_last, 1);
  EXPECT_EQ(key_of(block_->lines[0].account), "1000");
  EXPECT_EQ(block_->lines[1].line, 0);
  EXPECT_EQ(block_->line_cursor, -1);
}

}  // namespace
