// The demo company's text sources: the shipped ones read cleanly, and each kind of fault in a
// source is refused with its file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/colours.h"
#include "tools/demo/demo_company.h"
#include "tools/demo/demo_payroll.h"

namespace {

// The folder named by the macro DEMO_SOURCES is read into one company, so this covers both the
// form of each source and what the reader checks across them.
TEST(DemoSources, ShippedSourcesReadWhole) {
  demo::company c;
  std::vector<std::string> errors;
  // The failure text takes errors.front(), which is evaluated only when the read fails. It relies
  // on a failed read leaving at least one error behind, since front() on an empty vector is
  // undefined.
  ASSERT_TRUE(demo::read_sources(DEMO_SOURCES, &c, &errors)) << errors.front();
  EXPECT_EQ(c.name, "DEMO");
  EXPECT_FALSE(c.scheme_name.empty());
  // One colour is held per scheme element. The count alone would not catch an element left blank,
  // so the loop below also looks at the texts.
  ASSERT_EQ(c.scheme_colours.size(), static_cast<size_t>(scheme_element_count));
  for (const std::string &colour : c.scheme_colours) EXPECT_FALSE(colour.empty());
  // The accounts, the employees, the jobs, the names, the items, the serials, the wage codes.
  ASSERT_EQ(c.tables.size(), 7u);
  for (const demo::table &t : c.tables) {
    EXPECT_FALSE(t.rows.empty()) << t.name;
    // A row holds a cell for each column, blank cells included, so a cell can be found by its
    // column's index. A short row is refused when read, as the case with `row X` under the columns
    // A and B shows below.
    for (const auto &row : t.rows) EXPECT_EQ(row.size(), t.columns.size()) << t.name;
  }
  // The statement forms: a balance sheet and an income statement.
  ASSERT_EQ(c.forms.size(), 2u);
  // The forms are looked up by position, so their order is checked along with their names.
  EXPECT_EQ(c.forms[0].name, "BALANCE");
  EXPECT_EQ(c.forms[1].name, "INCOME");
  // No built-in password: the supervisor password (element 44) is the site's to set.
  for (const auto &[element, text] : c.defaults_texts) EXPECT_NE(element, 44);
}

// A setting text's items are parted by the byte FE, which no source line may hold: "{FE}"
// stands for it.
TEST(DemoSources, ASettingTextGetsItsItemSeparatorsFromTheirMark) {
  demo::company c;
  std::vector<std::string> errors;
  // The text is handed over in memory, and the file name picks the rules it is read by and labels
  // the errors. Each mark becomes one byte where it stands: the two adjacent marks after OD=27
  // give two FE bytes, which keeps the empty item between them and leaves 112 in its place.
  ASSERT_TRUE(
      demo::read_source("defaults.txt", "text 45 PDI=A{FE}B,OD=27{FE}{FE}112\n", &c, &errors));
  ASSERT_EQ(c.defaults_texts.size(), 1u);
  // The literal is split after each FE because a hex escape in C++ takes in all the hex digits
  // that follow it. Written in one piece, the B of "B,OD" and the digits of 112 would be read as
  // part of the escape.
  EXPECT_EQ(c.defaults_texts[0].second,
            "PDI=A\xFE"
            "B,OD=27\xFE\xFE"
            "112");
}

TEST(DemoSources, FaultsNamedWithFileAndLine) {
  const std::string scheme_head = "scheme S\n";
  // The file name matters as much as the text: `row 1` is an unknown line in finforms.txt but a
  // row in a table source. The fault is only a part of the expected message, so some cases give
  // the file and line and others just the telling words.
  struct Case {
    const char *file, *text, *fault;
  };
  // Limits are tried just outside their range: elements 0 and 1000 for 1 to 999, and 12/28/2026
  // for a period ending 12/27/2026. The link of twenty nines is all digits but too large for 64
  // bits, so it must be refused, not wrapped. Names given twice are matched without regard to
  // case, as with pim and PIM or IL and il. A link and an account share their elements, so
  // `account 7` after `link 7` is a duplicate. In a table the first column must be filled: `row  |
  // y` has no A.
  const Case cases[] = {
      {"company.txt", "setting A = 1\n", "company.txt:1: no `company NAME` line"},
      {"company.txt", "company TOOLONGNAME\n", "company.txt:1: the company name must have"},
      {"company.txt", "company ../X\n", "letters, digits and _ only"},
      {"company.txt", "company A\nsetting PIM\n", "company.txt:2: a setting is"},
      {"company.txt", "company A\nsetting pim = 1\nsetting PIM = 2\n",
       ":3: the setting \"PIM\" is given twice"},
      {"company.txt", "company A\nfoo bar\n", ":2: unknown line `foo`"},
      {"company.txt",
       "company A\nsetting K = a\xff"
       "b\n",
       ":2: a control character or the byte FE or FF"},
      {"defaults.txt", "text 0 x\n", ":1: the element must be a number from 1 to 999"},
      {"defaults.txt", "text 1000 x\n", "from 1 to 999"},
      {"defaults.txt", "text x1 x\n", "from 1 to 999"},
      {"defaults.txt", "text 2 A\ntext 2 B\n", ":2: text 2 is given twice"},
      {"defaults.txt", "link 7 ten\n", ":1: a link is a whole number"},
      {"defaults.txt", "link 7 99999999999999999999\n", ":1: a link is a whole number"},
      {"defaults.txt", "value 7 1\n", ":1: unknown line `value`"},
      {"defaults.txt", "account 7\n", ":1: an account line names a G/L account number"},
      {"defaults.txt", "link 7 1\naccount 7 1100\n", ":2: link 7 is given twice"},
      {"company.txt", "company A\ntax IL 7.25\n", ":2: a jurisdiction is `tax CODE RATE ACCOUNT`"},
      {"company.txt", "company A\ntax IL 7.25555 2100\n", ":2: the rate is a percent"},
      {"company.txt", "company A\ntax IL -1 2100\n", ":2: the rate is a percent"},
      {"company.txt", "company A\ntax IL 7 2100\ntax il 8 2100\n",
       ":3: the jurisdiction il is given twice"},
      {"company.txt", "company A\nnext si si\n", ":2: a stored number is `next SCREEN LABEL"},
      {"company.txt", "company A\nuser U access\n", ":2: a user line is `user NAME access MASK`"},
      {"company.txt", "company A\nuser U right 4 x 1\n", ":2: a user line is"},
      {"company.txt", "company A\nuser U right 4 9 1 2\n", ":2: a user line is"},
      {"scheme.txt", "Display mask = White\n", "no `scheme NAME` line"},
      {"scheme.txt", "", "scheme.txt:1: no colour scheme: a `scheme NAME` line"},
      {"scheme.txt", "\x01", "scheme.txt:1: a control character"},
      {"scheme.txt", "\x7f\x01\n\n", "scheme.txt:1: a control character"},
      {"scheme.txt", "scheme S\nDisplay mask = White\n",
       "no colour for the element \"Display patch top\""},
      {"scheme.txt", "scheme S\nTop colour = White\n", ":2: unknown scheme element \"Top colour\""},
      {"scheme.txt", "scheme S\nDisplay mask =\n", ":2: no colour for \"Display mask\""},
      {"scheme.txt", "scheme S\nDisplay mask = White\ndisplay MASK = Black\n",
       ":3: \"display MASK\" is given twice"},
      {"names.txt", "row A | B\n", ":1: `table NAME LAYOUT` must come first"},
      {"names.txt", "# nothing\n", "no `table NAME LAYOUT` line"},
      {"names.txt", "table N nonsense\n", ":1: \"nonsense\" is not an index layout"},
      {"names.txt", "table N 1/4008/12\nrow A | B\n", ":2: `columns` must come before the rows"},
      {"names.txt", "table N 1/4008/12\ncolumns A | B\nrow X\n",
       ":3: the row has 1 columns, not 2"},
      {"names.txt", "table N 1/4008/12\ncolumns A | B\nrow  | y\n", ":3: the row has no A"},
      {"names.txt", "table N 1/4008/12\ncolumns A | B\nrow x | 1\nrow X | 2\n",
       ":4: a second row for X"},
      {"finforms.txt", "line 1000 | Cash\n", "finforms.txt:1: a `form NAME | TITLE | FLAGS`"},
      {"finforms.txt", "form B-S | Sheet\n", ":1: a form name has 1 to 20 letters"},
      {"finforms.txt", "form B | S\ncolumn X | balance\nline 1\nform b | T\n",
       ":4: the form B is given twice"},
      {"finforms.txt", "form B | S\ncolumn X | monthly\n",
       ":2: a column is a balance, period or title column, not \"monthly\""},
      {"finforms.txt", "form B | S\ncolumn | balance\n", ":2: a column has a heading"},
      {"finforms.txt", "form B | S\ncolumn X | balance\nline 1 | T | 12\n",
       ":3: a line's level is a number from 1 to 9"},
      {"finforms.txt", "form B | S\ncolumn X | balance\nline 1 | T | 1 | 2 | A1 | 9\n",
       ":3: too many parts"},
      {"finforms.txt", "form B | S\ncolumn X | balance\ncondition Z1 | 5\n",
       ":3: a condition has a target cell and a formula"},
      {"finforms.txt", "form B | S\nrow 1\n", ":2: unknown line `row`"},
      {"finforms.txt", "form B | S\ncolumn X | balance\n",
       "finforms.txt:1: the form B needs a column and a line"},
      {"tickets.txt", "line 12/14/2026 | 8.00\n", "tickets.txt:1: `ticket` must come first"},
      {"tickets.txt", "ticket E1 12/14/2026\n", ":1: a ticket is `ticket EMPLOYEE"},
      {"tickets.txt", "ticket E1 12/27/2026 12/14/2026\n", ":1: the period ends before"},
      {"tickets.txt", "ticket E1 12/14/2026 12/27/2026\nline 12/28/2026 | 8.00\n",
       ":2: the line's date 12/28/2026 is outside the ticket's period"},
      {"tickets.txt", "ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 25.00\n",
       ":2: the hours are a number above 0 and at most 24"},
      {"tickets.txt", "ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8 | 2.005\n",
       ":2: the rate is dollars and cents"},
      {"tickets.txt", "ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8 | | Z\n",
       ":2: the pay code is letters 0 to 9 and A to V"},
      {"tickets.txt", "ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8 | | | | | 6100+90\n",
       ":2: a line of the demo's tickets charges no job"},
      {"tickets.txt", "ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8 | | | | | | x | y\n",
       ":2: a line is `line DATE"},
      {"tickets.txt", "ticket E1 12/14/2026 12/27/2026\nrow 1\n", ":2: unknown line `row`"},
  };
  // Each case gets a new company and error list. Otherwise the settings, forms or tables of an
  // earlier case could count as duplicates in a later one.
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.file) + ": " + k.text);
    demo::company c;
    std::vector<std::string> errors;
    // EXPECT is used here so that a failing case does not stop the ones after it, and the trace
    // above tells which case it was.
    EXPECT_FALSE(demo::read_source(k.file, k.text, &c, &errors));
    std::string all;
    // The errors are joined because one text may give several, and the expected one need not come
    // first.
    for (const std::string &e : errors) all += e + "\n";
    EXPECT_NE(all.find(k.fault), std::string::npos) << all;
  }
}

// What a ticket names is checked against the other sources, each fault at the ticket's line.
TEST(DemoSources, TicketsNameWhatTheOtherSourcesHold) {
  // Two faults are built in: E2 has the wage code NONE, which the wage table lacks, and OT has the
  // rate "lots". E1 is paid 20.00 an hour and E2 has only a salary, so a line without a rate works
  // for E1 but not for E2. LAB has the category LABOR and NAIL a blank one, so NAIL cannot serve
  // as a labor category.
  const std::string others[][2] = {
      {"employees.txt",
       "table EMPLOYEES 1/4008/12\ncolumns CODE | HOURLY | SALARY | WAGE CODE\n"
       "row E1 | 20.00 | | REG\nrow E2 | | 900.00 | NONE\n"},
      {"wagetable.txt",
       "table WAGETABLE 1/4008/20\ncolumns CODE | DESCRIPTION | WAGE CODE | RATE\n"
       "row REG | Regular | REG |\nrow OT | Overtime | OT | lots\n"},
      {"items.txt",
       "table ITEMS 1/4008/12\ncolumns ITEM | CATEGORY\nrow LAB | LABOR\n"
       "row NAIL |\n"},
      {"accounts.txt", "table GL 1/4008/29\ncolumns NUMBER | DESCRIPTION\nrow 6100 | Wages\n"}};
  struct Case {
    const char *text, *fault;
  };
  const Case cases[] = {
      {"ticket E9 12/14/2026 12/27/2026\nline 12/14/2026 | 8\n",
       "tickets.txt:1: the employee E9 is none of employees.txt"},
      {"ticket E1 12/14/2026 12/27/2026\n", "tickets.txt:1: the ticket of E1 has no line"},
      {"ticket E2 12/14/2026 12/27/2026\nline 12/14/2026 | 8\n",
       "tickets.txt:2: a line without a rate needs the employee's HOURLY rate"},
      {"ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8 | | | DT\n",
       "tickets.txt:2: the wage code DT is none of wagetable.txt"},
      {"ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8 | | | | NAIL\n",
       "tickets.txt:2: the category NAIL is no labor item"},
      {"ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8 | | | | | 7000\n",
       "tickets.txt:2: the account 7000 is none of accounts.txt"},
      {"ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8\n",
       "employees.txt: the WAGE CODE NONE of E2 is none of wagetable.txt"},
      {"ticket E1 12/14/2026 12/27/2026\nline 12/14/2026 | 8\n",
       "wagetable.txt: the rate of the wage code OT is no amount: lots"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.text);
    demo::company c;
    std::vector<std::string> errors;
    // The tables must be read before the check, which looks the ticket's names up in them. A
    // failure here ends the whole test, since the cases share these sources.
    for (const auto &o : others) ASSERT_TRUE(demo::read_source(o[0], o[1], &c, &errors)) << o[0];
    // The ticket must read without a fault, which shows that the fault expected below comes from
    // the check and not from the reader.
    ASSERT_TRUE(demo::read_source("tickets.txt", k.text, &c, &errors));
    // The faults built into the tables make this false whatever the ticket says, so the search for
    // the fault's text below is what tells the cases apart.
    EXPECT_FALSE(demo::check_tickets(c, &errors));
    std::string all;
    for (const std::string &e : errors) all += e + "\n";
    EXPECT_NE(all.find(k.fault), std::string::npos) << all;
  }
}

TEST(DemoSources, FolderWithoutTheSourcesRefused) {
  demo::company c;
  std::vector<std::string> errors;
  EXPECT_FALSE(demo::read_sources("/nonexistent/demo", &c, &errors));
  // A refusal must come with a message, which the first test counts on when it prints
  // errors.front().
  EXPECT_FALSE(errors.empty());
}

// Both reads go into the same company, which is how the second table meets the first. T and t
// count as one name, and the clash is found across files and reported at the second one's `table`
// line.
TEST(DemoSources, TwoTablesOfOneNameRefused) {
  demo::company c;
  std::vector<std::string> errors;
  EXPECT_TRUE(demo::read_source("a.txt", "table T 1/4008/12\ncolumns K\nrow 1\n", &c, &errors));
  EXPECT_FALSE(demo::read_source("b.txt", "table t 1/4008/12\ncolumns K\nrow 1\n", &c, &errors));
  // This stops the test before errors[0] is read from an empty list. The first read must also have
  // added no error, or errors[0] would not be the one about b.txt.
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("b.txt:1: the table t is given twice"), std::string::npos) << errors[0];
}

}  // namespace
