// The page header routine of the report program: fixture forms saved with F10, the routine
// compared byte for byte with golden files (tests/golden/gen/head_*.txt), the programs compiled
// and loaded; and the rules that take a translation apart and convert the markup of a line.

#include <algorithm>

#include "gen_fixture.h"

namespace {

using namespace rg_test;

// An expression keeps the blank that follows the comma, and a comma at the end adds no empty
// expression. "TITLE BAR" yields no value, but only in capitals: "title bar" is taken as an
// ordinary translation.
TEST(HeaderExpressions, ATranslationIsCutAtCommasOutsideBracketsAndTexts) {
  struct row {
    const char *translation;
    std::vector<std::string> expressions;
  };
  // Quotes outrank brackets: in the row with ")" in quotes the bracket is text and closes nothing,
  // so the comma behind it still cuts.
  const row rows[] = {
      {"_PAGE", {"_PAGE"}},
      {"_PAGE, max(_PAGE,2)", {"_PAGE", " max(_PAGE,2)"}},
      {"max(_PAGE,2),_PAGE", {"max(_PAGE,2)", "_PAGE"}},
      {"a[1,2],{b,c},<d,e>", {"a[1,2]", "{b,c}", "<d,e>"}},
      {"\"Smith, Inc\",_PAGE", {"\"Smith, Inc\"", "_PAGE"}},
      {"\")\",_PAGE", {"\")\"", "_PAGE"}},
      {"f(a,(b,c))", {"f(a,(b,c))"}},
      {"_PAGE,", {"_PAGE"}},
      {"TITLE BAR", {}},
      {"_PAGE,TITLE BAR", {"_PAGE"}},
      {"title bar", {"title bar"}},
  };
  for (const row &r : rows)
    EXPECT_EQ(rg_header_expressions(r.translation), r.expressions) << r.translation;
}

TEST(HeaderMarkup, BlocksBecomeMarkupAndLineWidthsGetTheirThickness) {
  struct row {
    const char *line, *converted;
  };
  // A width without a thickness gets .05 for hl and .1 for vl, put right behind its digits, so
  // hl12,x becomes hl12,.05,x; a number after the comma already is the thickness and stays.
  // Opening marks need closing marks to their right: "a >> b << c" is left alone, and the second
  // >> of the row with x stays text.
  const row rows[] = {
      {"<<hl12>>", "{{hl12,.05}}"},
      {"<<hl12,3>>", "{{hl12,3}}"},
      {"<<hl12,x>>", "{{hl12,.05,x}}"},
      {"<<x4,hl 12>>", "{{x4,hl 12,.05}}"},
      {"<<vl3>>", "{{vl3,.1}}"},
      {"<<vl3,2>>", "{{vl3,2}}"},
      {"<<hl8,vl2>>", "{{hl8,.05,vl2,.1}}"},
      // Without digits in its block an "hl" stays as written; later blocks keep their own.
      {"<<hl>>12", "{{hl}}12"},
      {"<<b>>Total<<hl5>>", "{{b}}Total{{hl5,.05}}"},
      {"a >> b << c", "a >> b << c"},
      {"<<b>>x>>", "{{b}}x>>"},
      {"no markup", "no markup"},
  };
  for (const row &r : rows) EXPECT_EQ(rg_header_markup(r.line), r.converted) << r.line;
}

// Shared set-up for the page header cases. save() fills program_ and header_, and the checks after
// it read those: header_ for the routine, program_ for what stands outside it.
class HeaderRoutine : public FormFixture {
 protected:
  // Puts no header item. The title does not count as one, which the case of gray bars without a
  // header relies on.
  void form(const char *name) {
    directory(forms_);
    put(rg_pmt::file_name, 1, name);
    put(rg_pmt::title, 1, "Customers");
  }
  // Header items: row, column, data, mask.
  struct item {
    // The column is a number counted from 1, or L, C or R for left, centre and right.
    const char *row, *col, *data, *mask;
  };
  // Line k of the four prompts makes item k, so an item without data or mask still puts an empty
  // line to keep the others in step.
  void items(const std::vector<item> &v) {
    std::vector<std::string> r, c, d, m;
    for (const item &i : v) {
      r.push_back(i.row);
      c.push_back(i.col);
      d.push_back(i.data);
      m.push_back(i.mask);
    }
    lines(34, r);
    lines(35, c);
    lines(36, d);
    lines(38, m);
  }
  // One body column at column 1 with its mask and its title lines ("first\second\third").
  void body(const char *titles) {
    put(80, 1, "SI");
    lines(40, {"1"});
    lines(41, {"PO NUMBER OF SI"});
    lines(46, {"'XXXXXXXXXX'"});
    // The backslashes part the titles within one line of the prompt; an empty first part means
    // that there is no first title.
    lines(49, {titles});
  }
  // Saves with F10, checks that the whole program compiles and loads, and compares its header
  // routine with the golden file; gives the program.
  std::string save(const char *name) {
    // The whole file has to load, but only the routine is held against the golden file, so a
    // change elsewhere in the program does not disturb it.
    const std::string text = save_file(name);
    expect_loads(text, name);
    program_ = program_of(text);
    header_ = routine(program_, "header:");
    expect_golden(header_, std::string("head_") + name + ".txt");
    return program_;
  }
  std::string program_, header_;
};

TEST_F(HeaderRoutine, AHeaderOfATitleBarOnlyHoldsTheTitlesTheBarsAndTheClosingLines) {
  open();
  form("empty");
  items({{"2", "5", "TITLE BAR", ""}});
  body("Number\\Of the\\Order");
  put(27, 1, "Y");
  save("empty");
  // The three titles from the title bar's column, one row each below the bar's row 2 (rows
  // count from 0 in the program); the bars from the data row, below the last title.
  EXPECT_EQ(header_.find("hd_str"), std::string::npos) << header_;
  // The length 16 is that of the assigned text: four blanks, the six characters of {{x0}} and the
  // six of Number. Sections 41 and 42 follow each other directly because a title bar prints no
  // item between them.
  EXPECT_NE(header_.find(section_mark(41) + section_mark(42) + code("string title1[16]") +
                         code("title1 = \"    {{x0}}Number\"")),
            std::string::npos)
      << header_;
  for (const char *title : {"title1,1)", "title2,2)", "title3,3)"})
    EXPECT_NE(header_.find(code(std::string("lock_title(") + title)), std::string::npos) << header_;
  // The bar's row 2 is row 1 in the program, so the three titles take rows 2, 3 and 4 and the data
  // begin at row 5; column 5 becomes 4.
  EXPECT_NE(header_.find(code("??[2,4]title1")), std::string::npos) << header_;
  EXPECT_NE(header_.find(code("??[4,4]title3")), std::string::npos) << header_;
  // _ROW is set again after the loop, since the bars were printed further down the page and the
  // body has to begin at row 5.
  EXPECT_NE(header_.find(code("next") + code("_ROW = 5") + section_mark(43) + code("return")),
            std::string::npos)
      << header_;
}

TEST_F(HeaderRoutine, TwoLeftItemsOnOneRowPrintOneLineWithTheExpressionsValue) {
  open();
  form("left");
  items({{"3", "L", "", "Page:"}, {"3", "L", "_PAGE * 2", "###"}});
  save("left");
  // Items with the same row and L are joined with a blank into one mask and one print. "Page:" has
  // no data and takes no value, which leaves hd_str(1) to the expression.
  EXPECT_EQ(header_, code("header:") + section_mark(41) + code("hd_str(1) = _PAGE * 2") +
                         code("??[2,0]\"Page: ###\",hd_str(1)") + code("_ROW = 3") +
                         section_mark(43) + code("return"));
}

TEST_F(HeaderRoutine, APlainTranslationGivesOneValuePerExpression) {
  open();
  form("split");
  items({{"1", "L", "_PAGE, max(_PAGE,2)", "### ###"}});
  save("split");
  // The two blanks before max are expected: one belongs to the assignment, the other is kept from
  // behind the comma.
  EXPECT_NE(header_.find(code("hd_str(1) = _PAGE") + code("hd_str(2) =  max(_PAGE,2)") +
                         code("??[0,0]\"### ###\",hd_str(1),hd_str(2)")),
            std::string::npos)
      << header_;
}

TEST_F(HeaderRoutine, AStatementAssignsItsDataToTheNextHeaderValue) {
  open();
  form("if");
  lines(rg_pmt::var_types, {"word"});
  lines(rg_pmt::var_names, {"mydata"});
  // A statement that grows past 259 characters as its DATA are replaced.
  std::string sum;
  // 27 times eight characters make 216, which brings the statement to 254, under the 259 asserted
  // below. Replacing a DATA by hd_str(4) or hd_str(5) adds five characters, so the two of them
  // give 264.
  for (int k = 0; k < 27; ++k) sum += "_PAGE + ";
  const std::string long_statement = "IF _PAGE > 1 DATA = str(" + sum + "1): DATA = \"x\"";
  ASSERT_LT(long_statement.size(), 259u);
  // Values are numbered through the whole header: one for each of the first three statements and
  // none for the plain mydata at a column, so the long statement gets 4 and 5.
  items({{"1", "R", "IF _PAGE > 1 DATA = \"more\"", "'XXXX'"},
         {"2", "C", "IF _PAGE > 1 mydata = 2: DATA = str(mydata)", "'XXXX'"},
         {"4", "12", "IF _PAGE > 1 DATA = \"on\"", "'XX'"},
         {"5", "12", "mydata", "###"},
         {"6", "12", long_statement.c_str(), "'XXX'"}});
  save("if");
  const std::string grown = "IF _PAGE > 1 hd_str(4) = str(" + sum + "1): hd_str(5) = \"x\"";
  ASSERT_GT(grown.size(), 259u);
  // Both DATA of the statement get a value of their own, and the print takes the last one.
  EXPECT_NE(header_.find(code(grown) + code("??[5,11]\"'XXX'\",hd_str(5)")), std::string::npos)
      << header_;
  // The right edge is the width less one, r79 for 80 columns, and the centre is half of that,
  // 39.50.
  EXPECT_NE(header_.find(code("IF _PAGE > 1 hd_str(1) = \"more\"") +
                         code("??[0,0]\"{{r79}}'XXXX'\",hd_str(1)")),
            std::string::npos)
      << header_;
  // Only a DATA of its own is replaced; the centred text from the middle of the width.
  EXPECT_NE(header_.find(code("IF _PAGE > 1 mydata = 2: hd_str(2) = str(mydata)") +
                         code("??[1,0]\"{{cn39.50}}'XXXX'\",hd_str(2)")),
            std::string::npos)
      << header_;
  // At a column: the statement too, a plain translation as it stands.
  EXPECT_NE(header_.find(code("IF _PAGE > 1 hd_str(3) = \"on\"") +
                         code("??[3,11]\"'XX'\",hd_str(3)") + code("??[4,11]\"###\",mydata")),
            std::string::npos)
      << header_;
}

TEST_F(HeaderRoutine, LineItemsDrawFromTheirPlaceAndBlocksGetTheirThickness) {
  open();
  form("lines");
  put(18, 1, "100");
  // The words for lines are read in capitals, small or mixed letters, and "DoubleLine(5" without
  // its closing bracket still gives the length 5.
  items({{"1", "10", "", "LINE(20)"},
         {"2", "L", "", "doubleline(30)"},
         {"3", "C", "", "SINGLELINE(20)"},
         {"4", "R", "", "DOUBLELINE(10)"},
         {"5", "4", "", "<<hl12>> <<hl12,3>> <<vl2>>"},
         {"6", "7", "", "DoubleLine(5"}});
  save("lines");
  // Items at L, C and R come first and those at a column number after them, which is why row 1
  // stands behind row 4. A double line is two strokes at .4 and .6 of the row, a single one a
  // stroke at .5. In a width of 100 a centred line of 20 begins at (100 - 20) / 2 = 40.
  EXPECT_NE(header_.find(code("??[1,0]\"{{y.4,hl30,.05}}{{x0,y.6,hl}}\"") +
                         code("??[2,0]\"{{x40.00,y.5,hl20,.05}}\"") +
                         code("??[3,0]\"{{r99,y.4,hl10,.05}}{{r99,y.6,hl}}\"") +
                         code("??[0,0]\"{{x9,y.5,hl20,.05}}\"") +
                         code("??[4,3]\"{{hl12,.05}} {{hl12,3}} {{vl2,.1}}{{f=,a=,s=,c=}}\"") +
                         code("??[5,0]\"{{x6,y.4,hl5,.05}}{{x6,y.6,hl}}\"")),
            std::string::npos)
      << header_;
}

TEST_F(HeaderRoutine, TitlesWithoutTheFirstAreNumberedFromOne) {
  open();
  form("titles");
  items({{"1", "1", "TITLE BAR", ""}});
  body("\\Second\\Third");
  save("titles");
  EXPECT_EQ(header_.find(section_mark(42)), std::string::npos) << header_;
  EXPECT_EQ(header_.find("title1"), std::string::npos) << header_;
  // The names keep the place of the title in the column, title2 and title3, while lock_title
  // counts only the titles that are printed.
  EXPECT_NE(header_.find(code("??[1,0]title2") + code("lock_title(title2,1)")), std::string::npos)
      << header_;
  EXPECT_NE(header_.find(code("??[2,0]title3") + code("lock_title(title3,2)")), std::string::npos)
      << header_;
}

TEST_F(HeaderRoutine, GrayBarsRunFromTheDataRowAcrossTheWidth) {
  open();
  form("bars");
  put(18, 1, "100");
  put(27, 1, "Y");
  items({{"6", "L", "", "Customers"}});
  save("bars");
  // The item of row 6 prints at row 5, so the data and the bars both begin at 6, with a bar on
  // every second row. The 100 in ht100 is the width put in prompt 18.
  EXPECT_NE(header_.find(code("_ROW = 6") + code("for gb_row = _ROW to _BODYLENGTH step 2") +
                         code("??[gb_row,0]\"{{c=palegray,ht100,1}}{{c=}}\"") + code("next") +
                         code("_ROW = 6") + section_mark(43) + code("return")),
            std::string::npos)
      << header_;
}

TEST_F(HeaderRoutine, GrayBarsWithoutAHeaderAreNotRegisteredAndDoNotReturn) {
  open();
  form("bars_only");
  put(27, 1, "Y");
  save("bars_only");
  // The registration stands outside the routine, so the whole program is searched for it.
  EXPECT_EQ(program_.find(code("header(header)")), std::string::npos) << program_;
  // The routine ends with the loop: no return, no section 43 and no second _ROW line. With no item
  // above them the bars begin at row 0.
  EXPECT_EQ(header_, code("header:") + section_mark(41) + code("_ROW = 0") +
                         code("for gb_row = _ROW to _BODYLENGTH step 2") +
                         code("??[gb_row,0]\"{{c=palegray,ht80,1}}{{c=}}\"") + code("next"));
}

TEST_F(HeaderRoutine, MoreThanTenHeaderValuesAreAllDeclared) {
  struct row {
    int values;
    const char *declared;
  };
  // Ten values are declared even when none is used; only a higher count raises the number, as 12
  // gives hd_str(12).
  const row rows[] = {{0, "hd_str(10)[60]"}, {10, "hd_str(10)[60]"}, {12, "hd_str(12)[60]"}};
  open();
  for (const row &r : rows) {
    const std::string name = "values" + std::to_string(r.values);
    form(name.c_str());
    // Half the values from two-expression translations, half from statements.
    std::vector<std::string> row_lines, cols, data, masks;
    // Each item brings two values, so 12 values take six items. An even v makes a statement with
    // two DATA at column 20, an odd v a translation of two expressions at L.
    for (int v = 0; v < r.values / 2; ++v) {
      row_lines.push_back(std::to_string(v + 1));
      cols.push_back(v % 2 ? "L" : "20");
      data.push_back(v % 2 ? "_PAGE,_ROW" : "IF _PAGE > 1 DATA = \"a\": DATA = \"b\"");
      masks.push_back("### ###");
    }
    // A form without items would have no registered header, so the case of 0 values gets one item
    // that prints its mask and has no data.
    if (r.values == 0) row_lines.push_back("1"), cols.push_back("1"), masks.push_back("Top");
    lines(34, row_lines);
    lines(35, cols);
    lines(36, data);
    lines(38, masks);
    // Done without save(), which would ask for a golden file for each of the three forms; only the
    // one with twelve values is compared with one.
    const std::string text = save_file(name.c_str());
    expect_loads(text, name.c_str());
    const std::string program = program_of(text);
    EXPECT_NE(
        program.find(code("string export_type[1]," + std::string(r.declared) + ",ofd_str(10)[20]")),
        std::string::npos)
        << name;
    const std::string header = routine(program, "header:");
    if (r.values) {
      EXPECT_NE(header.find("hd_str(" + std::to_string(r.values) + ")"), std::string::npos)
          << header;
    }
    // With 0 values this looks for hd_str(1), so the header must not use any value.
    EXPECT_EQ(header.find("hd_str(" + std::to_string(r.values + 1) + ")"), std::string::npos)
        << header;
    if (r.values == 12) expect_golden(header, "head_twelve.txt");
  }
}

TEST_F(HeaderRoutine, AWriteFailingInTheHeaderStopsIt) {
  open();
  form("cut");
  std::vector<std::string> r, c, d, m;
  // Eight items with two values each make the routine long enough for the limit set below to fall
  // inside it.
  for (int v = 1; v <= 8; ++v) {
    r.push_back(std::to_string(v));
    c.push_back("L");
    d.push_back("_PAGE,_ROW");
    m.push_back("### ###");
  }
  lines(34, r);
  lines(35, c);
  lines(36, d);
  lines(38, m);
  // The first save runs without a limit and gives the pattern: the whole file, the place of the
  // header in it and the program lines left in the prompt.
  key(key_f10);
  const std::string whole = slurp(forms_ + "/cut.R$G");
  const size_t header_at = whole.find(code("header:"));
  ASSERT_NE(header_at, std::string::npos);
  const std::vector<std::string> all = lines(rg_pmt::program);
  // Cleared so that the message looked for at the end can only come from the second save.
  msg_log_clear();
  // The limit counts from the start of the file, so 400 bytes past the label the write stops
  // within the routine.
  save_within(header_at + 400);
  // The routine's lines before the failure are kept, nothing after it; the form file saved
  // before stays.
  const std::vector<std::string> kept = lines(rg_pmt::program);
  // Ends the case if nothing was cut, and keeps the range taken from all below from running past
  // its end.
  ASSERT_LT(kept.size(), all.size());
  // The lines of the prompt carry no line end, so the label is spelled out here and not built with
  // code().
  EXPECT_NE(std::find(kept.begin(), kept.end(), "{CODE    } header:"), kept.end());
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + long(kept.size())), kept);
  EXPECT_EQ(slurp(forms_ + "/cut.R$G"), whole);
  EXPECT_GE(msg_log_find("Error writing to disk file."), 0) << msg_log_text(0);
}

}  // namespace
