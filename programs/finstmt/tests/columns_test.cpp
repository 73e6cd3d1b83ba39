// The columns of a statement: balance columns from their cheapest start, period columns,
// debit and credit columns, line totals, the 'W' center totals, and the tie between every
// balance and period column and the live journal lines of its days.
#include <gtest/gtest.h>

#include "statement_ledger.h"

namespace {

class Columns : public StatementLedger {
 protected:
  void SetUp() override {
    StatementLedger::SetUp();
    for (const char *k : {"1000", "2000", "3000", "4100"}) gl(k);
  }
  // One transaction a day from day `from` to `to`: 1000 debited, 2000 credited, day × 100.
  void daily(uint16_t from, uint16_t to) {
    for (uint16_t day = from; day <= to; ++day)
      post(day, {{day * 100, "1000"}, {-day * 100, "2000"}});
  }
};

TEST_F(Columns, BalanceColumnsTakeTheCheapestStart) {
  daily(80, 140);
  struct Case {
    const char *name;
    std::vector<column> cols;
    uint32_t reads;  // transactions the columns read
  };
  const column to100{"", col_flag_balance, 0, 100}, to110{"", col_flag_balance, 0, 110};
  const Case cases[] = {
      // The current balances less days 101 to 140: 40 read (80 from nothing).
      {"one column", {to100}, 40},
      // The second: a copy of the first plus days 101 to 110 (10 against 30).
      {"two columns", {to100, to110}, 50},
      // An equal last day costs nothing: a plain copy.
      {"equal last days", {to100, to110, to110}, 50},
      // Back from the later column: days 101 to 110 taken off it.
      {"a later one first", {to110, to100}, 40},
      // A period column starts from 0 and reads its own days only.
      {"a period column", {{"", col_flag_period, 90, 99}}, 10},
      // Debits or credits only: from 0, days 0 to the last day read.
      {"a debit column", {{"Y", col_flag_balance, 0, 100}}, 21},
  };
  for (const Case &c : cases) {
    memory_module *f = form({{"1000", "", "", "2"}, {"2000", "", "", "2"}});
    EXPECT_EQ(run(f, c.cols), c.reads) << c.name;
    ASSERT_EQ(block_->data_cols, c.cols.size()) << c.name;
    for (size_t d = 0; d < c.cols.size(); ++d) {
      const column &col = c.cols[d];
      const int side = col.flags == "Y" ? 1 : col.flags == "Z" ? -1 : 0;
      const uint16_t from = col.kind == col_flag_period ? col.from : 0;
      EXPECT_EQ(cell(static_cast<int>(d), "1000"), model_sum("1000", from, col.to, side))
          << c.name << " column " << d;
      EXPECT_EQ(cell(static_cast<int>(d), "2000"), model_sum("2000", from, col.to, side))
          << c.name << " column " << d;
    }
  }
}

TEST_F(Columns, DebitAndCreditColumnsStartFromNothing) {
  post(10, {{10000, "1000"}, {-10000, "2000"}});
  post(20, {{-2500, "1000"}, {2500, "2000"}});
  memory_module *f = form({{"1000", "", "", "2"}, {"2000", "", "", "2"}});
  run(f, {{"", col_flag_balance, 0, 50},
          {"Y", col_flag_balance, 0, 50},
          {"Z", col_flag_balance, 0, 50}});
  EXPECT_EQ(block_->col_sign[1], 1);
  EXPECT_EQ(block_->col_sign[2], 2);
  EXPECT_EQ(cell(0, "1000"), 7500);
  EXPECT_EQ(cell(1, "1000"), 10000);
  EXPECT_EQ(cell(2, "1000"), -2500);
  EXPECT_EQ(cell(1, "2000"), 2500);
  EXPECT_EQ(cell(2, "2000"), -10000);
}

TEST_F(Columns, TitleColumnsWriteTheirHeadings) {
  memory_module *f = form({{"1000", "", "", "2"}});
  fld_put(f, form_fld::heading2, 1, "Account");
  fld_put(f, form_fld::heading2, 3, "Remark");
  run(f, {{"0", 0, 0, 0}, {"", col_flag_period, 0, 10}, {"03", 0, 0, 0}});
  EXPECT_EQ(block_->display_cols, 3);
  EXPECT_EQ(block_->data_cols, 1);
  const uint16_t map[] = {0, 0, 1, 0};
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(block_->col_map[c], map[c]) << c;
  EXPECT_EQ(block_->col_flags[0], col_flag_title);
  EXPECT_EQ(block_->col_flags[2], col_flag_title);
  // Bit 1: fields 4 and 5, element 1 and 2; bit 8: fields 62 and 63, element 1.
  auto element = [f](int16_t field, int16_t e) {
    char t[80];
    str_copy(fld_text(f, field, e), t, 79);
    return std::string(t);
  };
  EXPECT_EQ(element(4, 1), "COL1");
  EXPECT_EQ(element(5, 1), "Account");
  EXPECT_EQ(element(4, 2), "COL3");
  EXPECT_EQ(element(5, 2), "Remark");
  EXPECT_EQ(element(62, 1), "COL3");
  EXPECT_EQ(element(63, 1), "Remark");
  EXPECT_EQ(element(6, 1), "");
}

TEST_F(Columns, FormWithTooManyColumnsIsRefused) {
  memory_module *f = form({{"1000", "", "", "2"}});
  std::vector<column> cols(stmt_display_cols + 1, column{"", col_flag_period, 0, 10});
  for (size_t c = 0; c < cols.size(); ++c)
    fld_put(f, form_fld::heading, static_cast<int16_t>(c + 1), "C");
  for (size_t c = 0; c < static_cast<size_t>(stmt_display_cols); ++c) block_->col_flags[c] = 4;
  msg_log_clear();
  fin_1(static_cast<uint16_t>(db_), f);
  EXPECT_EQ(block_->line_last, -1);
  EXPECT_GE(msg_log_find("This form has more than 24 columns; a statement shows at most 24."), 0);
}

TEST_F(Columns, LineTotalsOfSeveralAccounts) {
  post(5, {{1000, "1000"}, {200, "2000"}, {-1200, "4100"}});
  // Flag 4 ("2"): the total entry one level up holds the accounts' sum.
  memory_module *f = form({{"1000,2000", "", "", "2"}});
  run(f, {{"", col_flag_period, 0, 10}});
  ASSERT_EQ(block_->line_last, 3);
  EXPECT_EQ(at(0, 0), 1000);
  EXPECT_EQ(at(0, 1), 200);
  EXPECT_EQ(at(0, 2), 1200);
  EXPECT_EQ(block_->lines[2].level + 1, block_->lines[0].level);
}

TEST_F(Columns, CenterTotalsOfWLines) {
  gl(".10");
  gl(".20");
  post(5, {{100, "1000", {".10"}},
           {200, "1000", {".20"}},
           {1000, "2000", {".10"}},
           {2000, "2000", {".20"}},
           {-3300, "4100"}});
  struct Case {
    const char *flags, *keys, *centers;
    std::vector<int64_t> cells;
  };
  const Case cases[] = {
      // No total entry (0x20): both accounts' center amounts end in the second account's
      // center entries, the first account's are 0.
      {"45W",
       "1000 1000 1000 2000 2000 2000",
       ".10 .20 ? .10 .20 ?",
       {0, 0, 300, 1100, 2200, 3300}},
      // With the line's total broken down too, its center entries take the center totals.
      {"4W",
       "1000 1000 1000 2000 2000 2000 - - -",
       ".10 .20 ? .10 .20 ? .10 .20 ?",
       {0, 0, 300, 0, 0, 3000, 1100, 2200, 3300}},
  };
  for (const Case &c : cases) {
    memory_module *f = form({{"1000,2000", "", "", c.flags, "", "", ".10,.20"}});
    run(f, {{"", col_flag_period, 0, 10}});
    const std::vector<stmt_line> l(block_->lines, block_->lines + block_->line_last);
    EXPECT_EQ(keys(l), c.keys) << c.flags;
    std::string centers;
    std::vector<int64_t> cells;
    for (int i = 0; i < block_->line_last; ++i) {
      centers += (i ? " " : "") + key_of(block_->lines[i].second);
      cells.push_back(at(0, i));
    }
    EXPECT_EQ(centers, c.centers) << c.flags;
    EXPECT_EQ(cells, c.cells) << c.flags;
    // A column with 0x400000 ('M') keeps the centers' own amounts.
    run(f, {{"M", col_flag_period, 0, 10}});
    EXPECT_EQ(at(0, 0), 100) << c.flags;
    EXPECT_EQ(at(0, 3), 1000) << c.flags;
  }
}

// Over a ledger of postings, refiled documents, voided and deleted entries, every balance and
// period column equals the test's own sum of the live journal lines of its days.
TEST_F(Columns, EveryColumnTiesToTheLiveJournal) {
  const char *accounts[] = {"1000", "2000", "3000", "4100"};
  std::vector<int64_t> entries;
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int n = 0; n < 120; ++n) {
    const auto day = static_cast<uint16_t>(10 + next(200));
    const int64_t a = 100 + next(50000), b2 = 100 + next(9000);
    const std::string x = accounts[next(4)], y = accounts[next(4)], z = accounts[next(4)];
    entries.push_back(post(day, {{a, x}, {b2, y}, {-(a + b2), z}}));
    switch (next(6)) {
      case 0:  // refiled on another day
        entries.back() = post(static_cast<uint16_t>(10 + next(200)), {{a + 1, y}, {-(a + 1), x}},
                              trn_type_journal, 9000, entries.back());
        break;
      case 1:
        void_entry(entries.back());
        break;
      case 2:
        delete_entry(entries.back());
        entries.pop_back();
        break;
      default:
        break;
    }
  }
  memory_module *f = form(
      {{"1000", "", "", "2"}, {"2000", "", "", "2"}, {"3000", "", "", "2"}, {"4100", "", "", "2"}});
  const std::vector<column> cols = {
      {"", col_flag_balance, 0, 50},  {"", col_flag_balance, 0, 120},
      {"", col_flag_balance, 0, 5},   {"", col_flag_balance, 0, 300},
      {"", col_flag_balance, 0, 110}, {"", col_flag_period, 30, 90},
      {"", col_flag_period, 0, 20},   {"", col_flag_period, 150, 209},
  };
  run(f, cols);
  ASSERT_EQ(block_->data_cols, cols.size());
  for (size_t d = 0; d < cols.size(); ++d) {
    const uint16_t from = cols[d].kind == col_flag_period ? cols[d].from : 0;
    for (const char *k : accounts)
      EXPECT_EQ(cell(static_cast<int>(d), k), model_sum(k, from, cols[d].to))
          << "column " << d << " account " << k;
  }
}

}  // namespace
