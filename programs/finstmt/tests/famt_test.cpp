// Handing a statement out line by line on statements laid out by hand: the end, gap lines,
// zero lines passed over, the totals of flag-8 lines, ending with level 0xFFFF, the heading and
// unit calls, and the flag word of "LEVEL" parts for the report's level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/pws.h"
#include "statement_company.h"

namespace {

struct handed {
  uint16_t line;
  int entry;
  bool record;
  uint16_t print, totals;
  int64_t amount;
};

int releases = 0;
void count_release(stmt_block *) {
  ++releases;
}

class HandOut : public StatementCompany {
 protected:
  void SetUp() override {
    StatementCompany::SetUp();
    releases = 0;
    a_ = gl("1000");
    b_ = gl("1100");
  }
  struct entry {
    uint16_t line;
    uint8_t level;
    int64_t amount;  // column A, hundredths
    bool account = true;
  };
  void lay_out(const std::vector<entry> &entries, memory_module *f, const char *form_flags = "") {
    stmt_release(block_);
    const int n = static_cast<int>(entries.size());
    block_->lines = new stmt_line[static_cast<size_t>(n + 1)]();
    for (int i = 0; i < n; ++i) {
      stmt_line &l = block_->lines[i];
      l.line = entries[i].line;
      l.level = entries[i].level;
      l.account = entries[i].account ? (i % 2 ? b_ : a_) : 0;
    }
    block_->line_last = static_cast<int16_t>(n);
    block_->matrix = new int64_t[static_cast<size_t>(n + 1)]();
    for (int i = 0; i < n; ++i) block_->matrix[i] = entries[i].amount;
    block_->data_cols = block_->display_cols = 1;
    block_->col_map[1] = 1;
    block_->zbank = new int64_t[stmt_zregs]();
    block_->form = f;
    block_->form_flags = acc_flags_to_bits(form_flags);
    block_->line_cursor = -1;
    block_->frpt_release = count_release;
  }
  // Every line get_famt hands out until it ends.
  std::vector<handed> all(int most = 50) {
    std::vector<handed> out;
    for (int k = 0; k < most; ++k) {
      int64_t amount = 0;
      memory_module *rec = nullptr;
      uint16_t level = 0, line = 0, print = 0, marks = 0, totals = 0;
      uint32_t flags = 0;
      char company[60], database[40];
      int64_t link = 0;
      if (!get_famt(static_cast<uint16_t>(db_), &amount, &rec, &level, &line, &flags, &print,
                    &marks, &totals, company, database, &link))
        break;
      out.push_back({line, block_->line_cursor, rec != nullptr, print, totals, amount});
      if (rec) sb_free_module(rec);
    }
    return out;
  }
  static std::vector<uint16_t> lines_of(const std::vector<handed> &h) {
    std::vector<uint16_t> out;
    for (const handed &x : h) out.push_back(x.line);
    return out;
  }
  int64_t a_ = 0, b_ = 0;
};

TEST_F(HandOut, AStatementWithoutLinesEndsAtTheFirstCall) {
  for (int16_t last : {-1, 0}) {
    releases = 0;
    lay_out({}, form({}));
    block_->line_last = last;
    EXPECT_TRUE(all().empty());
    EXPECT_EQ(releases, 1) << last;
    EXPECT_EQ(block_->lines, nullptr);
    EXPECT_EQ(block_->zbank, nullptr);
  }
}

TEST_F(HandOut, GapLinesComeOnlyWithFlagOneOrTwo) {
  struct Case {
    const char *gap_flags;  // of lines 4 and 5
    std::vector<uint16_t> lines;
  };
  const Case cases[] = {
      {"1", {3, 4, 5, 6}}, {"0", {3, 4, 5, 6}}, {"", {3, 4, 5, 6}},  // an empty text counts as "0"
      {"2", {3, 6}},       {"3", {3, 6}},
  };
  for (const Case &c : cases) {
    memory_module *f = form({});
    for (int16_t n : {1, 2, 3, 6}) fld_put(f, form_fld::line_flags, n, "2");
    for (int16_t n : {4, 5}) {
      fld_put(f, form_fld::line_flags, n, c.gap_flags);
      fld_put(f, form_fld::text, n, "gap");
    }
    lay_out({{3, 1, 1234}, {6, 1, 99}}, f);
    const std::vector<handed> h = all();
    EXPECT_EQ(lines_of(h), c.lines) << c.gap_flags;
    for (const handed &x : h) {
      if (x.line != 4 && x.line != 5) {
        EXPECT_TRUE(x.record) << "line " << x.line;
        continue;
      }
      EXPECT_FALSE(x.record) << c.gap_flags;
      EXPECT_EQ(x.amount, 1234) << "line 3's amounts";
    }
  }
}

TEST_F(HandOut, TotalsOfFlagEightLines) {
  struct Case {
    const char *name;
    const char *form_flags;
    std::vector<entry> entries;
    // The entries handed out, with the print bits 0x4 and 0x200 and the totals.
    std::vector<std::vector<int>> expect;  // {entry, print & 0x204, totals}
  };
  // Line 2: two accounts at level 2 under the total entry at level 1; lines 1 and 3 alone.
  const Case cases[] = {
      {"shown",
       "",
       {{1, 1, 5}, {2, 2, 100}, {2, 2, 200}, {2, 1, 300, false}, {3, 1, 7}},
       {{0, 0, 0}, {1, 0, 0}, {2, 0x4, 1}, {3, 0x200, 1}, {4, 0, 0}}},
      // Zero lines passed over, the total still comes after the shown line.
      {"zero lines",
       "I",
       {{1, 1, 0}, {2, 2, 100}, {2, 2, 0}, {2, 2, 0}, {2, 1, 100, false}, {3, 1, 7}},
       {{1, 0, 0}, {3, 0x200, 1}, {4, 0x200, 1}, {5, 0, 0}}},
  };
  for (const Case &c : cases) {
    memory_module *f = form({});
    fld_put(f, form_fld::line_flags, 1, "2");
    fld_put(f, form_fld::line_flags, 2, "37");
    fld_put(f, form_fld::line_flags, 3, "2");
    fld_put(f, form_fld::text, 2, "Current assets");
    lay_out(c.entries, f, c.form_flags);
    std::vector<std::vector<int>> got;
    for (const handed &x : all()) got.push_back({x.entry, x.print & 0x204, x.totals});
    EXPECT_EQ(got, c.expect) << c.name;
  }
}

TEST_F(HandOut, LevelFFFFEndsTheStatement) {
  memory_module *f = form({});
  lay_out({{1, 1, 1}, {2, 1, 2}, {3, 1, 3}}, f);
  ASSERT_EQ(all(1).size(), 1u);
  uint16_t level = 0xFFFF;
  int64_t amount = 0;
  EXPECT_EQ(get_famt(static_cast<uint16_t>(db_), &amount, nullptr, &level, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(block_->lines, nullptr);
  EXPECT_TRUE(all().empty()) << "and the next call ends too";
}

TEST_F(HandOut, HeadingsAndUnits) {
  memory_module *f = form({});
  fld_put(f, form_fld::line_flags, 1, "2");
  lay_out({{1, 1, 1}}, f);
  block_->lines[0].second = stmt_broken_down;
  std::strcpy(block_->unit_name[3], "ACRES");
  block_->unit_total[3] = 125000;
  ASSERT_EQ(all(1).size(), 1u);
  char name[80] = "?", description[80] = "?", company[60], database[40];
  memory_module *r = nullptr;
  ASSERT_EQ(get_header_gl(static_cast<uint16_t>(db_), 1, &r, name, description, company, database),
            1);
  ASSERT_NE(r, nullptr);
  sb_free_module(r);
  EXPECT_STREQ(name, "1000");
  EXPECT_STREQ(description, "ACCOUNT 1000");
  EXPECT_STREQ(company, "Combined");
  // A broken-down entry has no center of its own.
  std::strcpy(name, "?");
  get_header_gl(static_cast<uint16_t>(db_), 2, &r, name, description, company, database);
  EXPECT_EQ(r, nullptr);
  EXPECT_STREQ(name, "?");
  char unit[20];
  EXPECT_EQ(get_units(3, unit), 125000);
  EXPECT_STREQ(unit, "ACRES");
  EXPECT_EQ(get_units(21, unit), 0);
}

// With a companies record each entry's company gives the texts, "Combined" a combined line's.
TEST_F(HandOut, CompanyTextsOfEachLine) {
  memory_module *f = form({});
  for (int16_t n = 1; n <= 3; ++n) fld_put(f, form_fld::line_flags, n, "2");
  lay_out({{1, 1, 1}, {2, 1, 2}, {3, 1, 3}}, f);
  memory_module *companies = rctmp();
  ASSERT_NE(companies, nullptr);
  // Names beginning with '!' open no database: the texts still come from fields 3 and 4.
  const char *const rows[][3] = {{"!North", "North Co", "NORTH"}, {"!South", "South Co", "SOUTH"}};
  for (int16_t k = 1; k <= 2; ++k) {
    fld_put(companies, co_fld::name, k, rows[k - 1][0]);
    fld_put(companies, co_fld::heading, k, rows[k - 1][1]);
    fld_put(companies, co_fld::heading_db, k, rows[k - 1][2]);
  }
  block_->companies = companies;  // freed with the statement
  block_->company_count = 2;
  block_->cur_company = 1;
  block_->lines[0].company = 2;
  block_->lines[1].company = 0;
  block_->lines[2].company = 1;
  const char *const want[][2] = {
      {"South Co", "SOUTH"}, {"Combined", "COMBINED"}, {"North Co", "NORTH"}};
  for (const auto &w : want) {
    char company[60] = "?", database[40] = "?";
    int64_t amount = 0;
    uint16_t level = 0;
    ASSERT_EQ(get_famt(static_cast<uint16_t>(db_), &amount, nullptr, &level, nullptr, nullptr,
                       nullptr, nullptr, nullptr, company, database, nullptr),
              1);
    EXPECT_STREQ(company, w[0]);
    EXPECT_STREQ(database, w[1]);
  }
  EXPECT_TRUE(all().empty());
  EXPECT_EQ(block_->companies, companies) << "the end entry leaves the statement in place";
  uint16_t end = 0xFFFF;
  EXPECT_EQ(get_famt(static_cast<uint16_t>(db_), nullptr, nullptr, &end, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(block_->companies, nullptr);
  EXPECT_EQ(releases, 1);
}

TEST_F(HandOut, LevelPartsOfTheLineFlags) {
  memory_module *values = rctmp();
  ASSERT_NE(values, nullptr);
  memory_module *had = pws_->screen_data;
  pws_->screen_data = values;
  const char text[] = "01 LEVEL 2 4 LEVEL 3 56";
  struct Case {
    const char *level;
    uint32_t bits;
  };
  const Case cases[] = {{"1", 0x3}, {"2", 0x3 | 0x10}, {"3", 0x3 | 0x20 | 0x40}, {"", 0x3}};
  for (const Case &c : cases) {
    fld_put(values, 6, 1, c.level);
    EXPECT_EQ(line_flag(text), c.bits) << "level " << c.level;
  }
  EXPECT_EQ(line_flag("LEVEL 2"), 0u) << "a part without letters";
  pws_->screen_data = had;
  sb_free_module(values);
}

}  // namespace
