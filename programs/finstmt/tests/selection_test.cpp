// Selections of a statement: the items, ranges and carried exclusions of sel_match, the
// accounts a line's account selection takes, the form's profit centers with their relatives and
// unit slots, and the companies of a consolidation.
#include <gtest/gtest.h>

#include "statement_company.h"

namespace {

TEST(SelMatch, ItemsRangesAndExclusions) {
  struct Case {
    const char *selection, *key;
    int32_t selected;  // 0 selected, 1 not
  };
  const Case cases[] = {
      {".10", ".10", 0},
      {".10", ".100", 1},
      {".1*", ".100", 0},
      {".10,.20", ".20", 0},
      {"10* TO 12*", "10", 0},  // the bounds are 10 and 12
      {"10* TO 12*", "115", 0},
      {"10* TO 12*", "12", 0},
      {"10* TO 12*", "1201", 1},
      {"10* TO 12*", "09", 1},
      {"1000 TO 1999", "1500", 0},
      {"1000 TO 1999", "2000", 1},
      {"1000 TO 1999<1500 TO 1599>", "1000", 0},
      {"1000 TO 1999<1500 TO 1599>", "1600", 0},
      {"1000 TO 1999<1500 TO 1599>", "1550", 1},
      // An exclusion carries to a later item that brings none of its own.
      {"1000 TO 1399<1500 TO 1599>,1400 TO 1999", "1550", 1},
      {"1000 TO 1399<1500 TO 1599>,1400 TO 1999", "1700", 0},
      {"1000 TO 1999<1500,1700>", "1700", 1},
      {"1000 TO 1999<1500,1700>", "1600", 0},
      {"", "1000", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sel_match(c.selection, c.key), c.selected) << c.selection << " / " << c.key;
}

TEST(LineExcluded, PatternsRangesAndSingles) {
  struct Case {
    const char *list, *key;
    int32_t excluded;
  };
  const Case cases[] = {
      {"1500 TO 1599", "1550", 1}, {"1500 TO 1599", "1599.99", 1}, {"1500 TO 1599", "1600", 0},
      {"4?00", "4100", 1},         {"4?00", "41000", 0},           {"4*", "41000", 1},
      {"1000,2000", "2000", 1},    {"1000,2000", "1000.10", 0},    {"", "1000", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(line_excluded(c.list, c.key), c.excluded) << c.list << " / " << c.key;
}

class Selections : public StatementCompany {
 protected:
  void SetUp() override {
    StatementCompany::SetUp();
    for (const char *k :
         {"1000", "1000.10", "1500", "1550", "1999.99", "2000", "4100", "4200", "41000", "4500"})
      gl(k);
  }
  // The accounts one line with spec selects, in list order (without a total entry).
  std::string selected(const std::string &spec) {
    memory_module *f = form({{spec, "", "", "0"}});  // flag 1: no total entry
    acct_table t;
    start(f, &t);
    std::vector<stmt_line> l;
    EXPECT_TRUE(stmt_lines_entries(block_, db_, &t, &l));
    return keys(l);
  }
};

TEST_F(Selections, LineAccountSelections) {
  struct Case {
    const char *spec, *keys;
  };
  const Case cases[] = {
      // The upper bound is compared over its own four characters.
      {"1000 TO 1999", "1000 1000.10 1500 1550 1999.99"},
      {"4*", "4100 41000 4200 4500"},
      {"4?00", "4100 4200 4500"},
      // A single account that does not exist selects the next in key order.
      {"1600", "1999.99"},
      {"1000", "1000"},
      {"9999", ""},
      {"1000 TO 1999<1500 TO 1599>", "1000 1000.10 1999.99"},
      // An exclusion applies to the items after it.
      {"1000 TO 1399<1500 TO 1599>,1400 TO 1999", "1000 1000.10 1999.99"},
      {"2000,1000", "2000 1000"},
  };
  for (const Case &c : cases) EXPECT_EQ(selected(c.spec), c.keys) << c.spec;
}

TEST_F(Selections, AllCentersMakeNoList) {
  gl(".10");
  for (const char *centers : {"(ALL)", "", "  (ALL)  "}) {
    memory_module *f = form({{"1000"}}, "", centers);
    acct_table t;
    start(f, &t);
    EXPECT_EQ(block_->center_count, 0) << centers;
  }
}

TEST_F(Selections, CentersWithTheirRelatives) {
  gl(".10");
  gl(".11", 0, 0, ".10");  // its parent is selected
  gl(".20");
  gl(".30");
  gl(".31", 0, 0, ".30");  // its parent is not
  memory_module *f = form({{"1000"}}, "", ".10,.20");
  acct_table t;
  start(f, &t);
  std::vector<std::string> got;
  for (int i = 1; i <= block_->center_count; ++i) got.push_back(key_of(block_->centers[i].dma));
  EXPECT_EQ(got, (std::vector<std::string>{".10", ".20", ".11"}));
  EXPECT_EQ(block_->centers[3].company, 1);
}

TEST_F(Selections, UnitsFillSlotsOneToTwenty) {
  gl(".10");
  gl(".20");
  units(".10", 21);
  units(".20", 2);
  memory_module *f = form({{"1000"}}, "", ".10 TO .20");
  acct_table t;
  start(f, &t);
  EXPECT_EQ(block_->center_count, 2);
  EXPECT_STREQ(block_->unit_name[1], "UNIT1");
  EXPECT_STREQ(block_->unit_name[20], "UNIT20");
  EXPECT_EQ(block_->unit_total[1], 2 * 10000);  // both centers
  EXPECT_EQ(block_->unit_total[2], 2 * 2 * 10000);
  EXPECT_EQ(block_->unit_total[20], 20 * 10000);
  // Nothing past slot 20 was written over.
  EXPECT_EQ(block_->progress_total, 0u);
}

TEST_F(Selections, CompanyWithBangIsLeftOut) {
  memory_module *companies = rctmp();
  ASSERT_NE(companies, nullptr);
  forms_.push_back(companies);
  fld_put(companies, co_fld::name, 1, stmt_this_company);
  fld_put(companies, co_fld::name, 2, "!OTHER");
  block_->companies = companies;
  block_->company_count = 2;
  ASSERT_EQ(db_, 1) << "(THIS COMPANY) is database 1";
  EXPECT_FALSE(stmt_select_company(block_, db_, 2));
  EXPECT_TRUE(stmt_select_company(block_, db_, 1));
  memory_module *f = form({{"1000"}});
  block_->form = f;
  block_->gl_index = 1;
  acct_table t;
  acct_build(block_, db_, &t);
  ASSERT_EQ(t.count, 10);
  for (int i = 0; i < t.count; ++i) EXPECT_EQ(t.e[i].company, 1) << t.e[i].key;
}

}  // namespace
