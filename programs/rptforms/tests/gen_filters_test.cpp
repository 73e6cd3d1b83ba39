// The record routines of the report program: the filter test, the break tests of group headings
// and subtotals and the subtotals' print routines, from fixture forms saved with F10 and compared
// byte for byte with golden files (tests/golden/gen/sub_*.txt) or searched for their lines.

#include "gen_fixture.h"

namespace {

using namespace rg_test;

// Shared set-up for the cases on the record routines. A program that was not written comes back as
// an empty text, and a search for something absent would pass on that, so each case also compares
// a routine or searches for text that must be there.
class RecordRoutines : public FormFixture {
 protected:
  // Fills what the cases share: one header item, NAME.ID at row 1 and column 10, and three
  // variables. Types and names are matched line by line, so region and amount are words and city
  // is a string of 20; the filters, breaks and items of the cases are built from these names.
  void form(const char *name) {
    directory(forms_);
    put(rg_pmt::file_name, 1, name);
    put(rg_pmt::title, 1, "Customers");
    put(36, 0, "NAME.ID");
    put(34, 0, "1");
    put(35, 0, "10");
    lines(rg_pmt::var_types, {"word", "string"});
    lines(rg_pmt::var_names, {"region,amount", "city[20]"});
  }
  // Gives the program alone, from its banner on. It is not compiled here as expect_loads would do;
  // the cases judge its text only.
  std::string save(const char *name) { return program_of(save_file(name)); }
};

// Line k of prompts 96, 98, 99 and 101 makes filter k: data, operator, value and the word that
// joins it to the next. Region = 1 AND city contains "AB" becomes a single if continued with &, so
// reject_data is decided once for the whole condition and not after the first test.
TEST_F(RecordRoutines, FiltersJoinedByAndFormOneGroupWithOneDecidingLine) {
  open();
  form("sub_filters");
  lines(96, {"region", "city"});
  lines(98, {"=", "$"});
  lines(99, {"1", "\"AB\""});
  lines(101, {"AND", ""});
  const std::string program = save("sub_filters");
  expect_golden(program, "sub_filters.txt");
  // Compared whole, so that a second if or a second deciding line between the two section marks
  // would show.
  EXPECT_EQ(routine(program, "test_filter:"),
            code("test_filter:") + section_mark(33) + code("if region == 1 AND &") +
                code("  instr(city,\"AB\") # 0 &") +
                code("  reject_data = 2 else reject_data = 1: return") + section_mark(34) +
                code("return"));
}

// Each row saves a form with a single filter on city and looks for the test it turns into. An =
// with a value compares with ==, while an = without one only asks whether city # 0.
TEST_F(RecordRoutines, FilterOperatorsGiveTheirTerms) {
  struct row {
    // An empty decide means that the row makes no claim about the deciding line.
    const char *op, *target, *term, *decide;
  };
  // The form is unsorted without elements: a negated "contains" test marks the group.
  const row rows[] = {
      {"$", "\"AB\"", "if instr(city,\"AB\") # 0 &", "  reject_data = 2 else reject_data = 1"},
      {"#$", "\"AB\"", "if instr(city,\"AB\") == 0 &", "  reject_data = 2 else reject_data = 1"},
      {"=", "\"AB\"", "if city == \"AB\" &", "  reject_data = 2 else reject_data = 1"},
      {"<>", "\"AB\"", "if city <> \"AB\" &", ""},
      {"=", "", "if city # 0 &", ""},
  };
  open();
  int k = 0;
  for (const row &r : rows) {
    // A name of its own for each row, op0 to op4: save() reads the form file back by name, so a
    // save that wrote nothing cannot be answered by the file of the row before.
    const std::string name = "op" + std::to_string(k++);
    form(name.c_str());
    lines(96, {"city"});
    lines(98, {r.op});
    lines(99, {r.target});
    lines(100, {r.target});
    const std::string program = save(name.c_str());
    const std::string filter = routine(program, "test_filter:");
    // The term goes through code(), so it must fill its line from prefix to line end. The deciding
    // text is searched bare, because more may follow it on the line, such as ": return".
    EXPECT_NE(filter.find(code(r.term)), std::string::npos) << r.op << "\n" << filter;
    if (*r.decide) {
      EXPECT_NE(filter.find(r.decide), std::string::npos) << r.op << "\n" << filter;
    }
  }
}

TEST_F(RecordRoutines, AFooterThatIsAlsoAHeadingPrintsOnlyAsTheFooter) {
  open();
  form("sub_footer");
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  // '1' the footer, '7' the group heading, '3' a line feed before.
  subtotal("173", {"region"},
           {{"1", "5", "region", "####", "L"},
            {"3", "10", "amount", "<<b>>###,###<<b>>", "R"},
            {"3", "30", "city", "~~~~~~~~~", "C"}},
           {"sum1"});
  // After this call the prompts filled below describe the second subtotal, with city as its break.
  // The footer still counts in the numbering, so the second one is called as print_subtot2.
  subtot("1");
  put(63, 1, "city");
  lines(70, {"2"});
  lines(71, {"1"});
  lines(72, {"region"});
  lines(76, {"###"});
  const std::string program = save("sub_footer");
  expect_golden(program, "sub_footer.txt");
  const std::string subtots = routine(program, "test_subtots:");
  EXPECT_EQ(subtots.find("print_ghead"), std::string::npos) << subtots;
  EXPECT_NE(subtots.find(code("  call print_subtot2")), std::string::npos) << subtots;
  // No routine at all may call the heading, so here the whole program is searched and not just the
  // break tests.
  EXPECT_EQ(program.find("call print_ghead1"), std::string::npos);
  const std::string footer = routine(program, "footer:");
  ASSERT_FALSE(footer.empty()) << program;
  EXPECT_EQ(program.find(code("print_ghead1:")), std::string::npos);
  // Row 1, then row 3 after one line feed; the centred item's position in columns.
  EXPECT_NE(footer.find(code("sum1 = sum1 + region") + code("linefeed(1)") +
                        code("??\"{{x4}}####\", &") + code("region") + code("linefeed(1)")),
            std::string::npos)
      << footer;
  // The centre is the column counted from 0 plus half the mask: column 30 gives 29 and the nine
  // characters give 4.5, so 33.5.
  EXPECT_NE(footer.find("{{cn33.5}}~~~~~~~~~"), std::string::npos) << footer;
  EXPECT_NE(footer.find("{{r14}}{{b}}###,###{{b}}"), std::string::npos) << footer;
  // The total is not printed here: it keeps its value.
  EXPECT_NE(footer.find(code("amount,city") + code("return")), std::string::npos) << footer;
}

// Text order and number order differ in both places: as texts "10" comes before "3" and "20"
// before "5". The items are entered in the reverse of the printed order, so neither a sort by text
// nor the order of entry would pass.
TEST_F(RecordRoutines, SubtotalItemsPrintByRowAndColumnAsNumbers) {
  open();
  form("sub_order");
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  subtotal("1", {"region"},
           {{"10", "5", "region", "#", "L"},
            {"3", "20", "amount", "##", "L"},
            {"3", "5", "city", "###", "L"}});
  // In the searches below, the quote that ends the one for region matters: its mask is a single #,
  // and without the quote the search would also hit the ### of city.
  const std::string footer = routine(save("sub_order"), "footer:");
  // Row 3 before row 10, column 5 before column 20 on it.
  const size_t city = footer.find("{{x4}}###"), amount = footer.find("{{x19}}##"),
               region = footer.find("{{x4}}#\"");
  // A missing item gives npos, the largest size_t, and could still satisfy the comparisons below,
  // so the three are first required to be there.
  ASSERT_NE(city, std::string::npos) << footer;
  ASSERT_NE(amount, std::string::npos) << footer;
  ASSERT_NE(region, std::string::npos) << footer;
  EXPECT_LT(city, amount) << footer;
  EXPECT_LT(amount, region) << footer;
  // From row 3 to row 10 it takes 6 line feeds and not 7, because the printed line moves on by one
  // itself: 10 - 3 - 1.
  EXPECT_NE(footer.find(code("city,amount") + code("linefeed(6)")), std::string::npos) << footer;
}

TEST_F(RecordRoutines, PrintDetailTotalsPrintsOnlyTheFinish) {
  open();
  form("sub_totals");
  put(24, 1, "T");
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  // The control '3' asks for a line feed before, so the later search for linefeed shows that it is
  // dropped along with the printing.
  subtotal("3", {"region"}, {{"1", "5", "region", "####", "L"}}, {"sum1"});
  subtot("1");
  // '2' the finish, '4' a line feed after.
  subtotal("24", {}, {{"1", "5", "sum1", "#####", "L"}, {"1", "20", "", "DOUBLELINE(10)", "C"}});
  const std::string program = save("sub_totals");
  expect_golden(program, "sub_totals.txt");
  const std::string first = routine(program, "print_subtot1:");
  ASSERT_FALSE(first.empty()) << program;
  EXPECT_EQ(first.find("??"), std::string::npos) << first;
  EXPECT_EQ(first.find("linefeed"), std::string::npos) << first;
  EXPECT_NE(first.find(code("sum1 = sum1 + region")), std::string::npos) << first;
  // No reset at the break: sum1 has to reach the finish with what the breaks added, is printed
  // there and only then set to 0.
  EXPECT_EQ(first.find(code("sum1 = 0")), std::string::npos) << first;
  const std::string finish = routine(program, "finish:");
  // The items in the order of their row and column texts; the printed total reset.
  EXPECT_NE(finish.find(code("??\"{{x4}}#####{{x24,y.4,hl10,.05}}{{x24,y.6,hl}}\", &") +
                        code("sum1") + code("linefeed(1)") + code("sum1 = 0") + code("return")),
            std::string::npos)
      << finish;
}

TEST_F(RecordRoutines, GroupHeadingsTestTheirBreaksAndPrintHotSpots) {
  open();
  form("sub_headings");
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  // A heading whose second test may be passed over by the "OR": it is run again.
  subtotal("7", {"region", "CHANGED(city)"},
           {{"0", "0", "IF region = 0 amount = 1", "", "L"},
            {"2", "5", "OLD(region)", "####", "L"},
            {"1", "5", "OLD(amount)", "####", "L"},
            {"1", "20", "city", "/--------/", "L"}});
  // Line k of prompts 65, 66 and 68 completes test k of the break: region = 1 OR CHANGED(city).
  // The second has no operator and no value and so becomes CHANGED(city) # 0.
  lines(65, {"=", ""});
  lines(66, {"1", ""});
  lines(68, {"OR", ""});
  lines(77, {"", "Y", "Y", "Y"});
  subtot("1");
  subtotal("7", {"amount"}, {{"1", "1", "amount", "###", "L"}});
  const std::string program = save("sub_headings");
  expect_golden(program, "sub_headings.txt");
  // When region is 1 the OR may pass over CHANGED(city), so that test stands again between the
  // condition and the call. The second heading has no such test and goes straight to its call.
  EXPECT_EQ(routine(program, "test_gheadings:"),
            code("test_gheadings:") + section_mark(35) + code("if region == 1 OR &") +
                code("  CHANGED(city) # 0 &") + code("  CHANGED(city): &") +
                code("  call print_ghead1") + code("if amount # 0 &") +
                code("  call print_ghead2") + section_mark(36) + code("return"));
  // Here the headings are called without their conditions, in the order they were entered.
  EXPECT_EQ(routine(program, "print_gheadings:"), code("print_gheadings:") +
                                                      code("  call print_ghead1") +
                                                      code("  call print_ghead2") + code("return"));
  const std::string first = routine(program, "print_ghead1:");
  // The statement of row 0 by itself; the hot spots of old values numbered in printed order.
  EXPECT_NE(first.find(code("IF region = 0 amount = 1")), std::string::npos) << first;
  // Row 1 sorts column 5 before 20: its old value is the first.
  EXPECT_NE(first.find(code("get_hotspot(hot_var(1),doubleint(old(ofd_str(1))),\"\")") +
                       code("get_hotspot(hot_var(2),find_dma(city),\"\")")),
            std::string::npos)
      << first;
  // Hot spots are counted per printed line, so row 2 begins at hot_var(1) again. Old values are
  // counted through the heading: OLD(amount) took ofd_str(1), so OLD(region) gets ofd_str(2).
  EXPECT_NE(first.find(code("get_hotspot(hot_var(1),doubleint(old(ofd_str(2))),\"\")")),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("{{l10}}{~}"), std::string::npos) << first;
  EXPECT_NE(rg().rg_old_list.find("ofd_str(1) = find_dma(OLD(amount)"), std::string::npos)
      << rg().rg_old_list;
}

// Without an "OR" in its condition every test of a break runs: none is run again after it.
TEST_F(RecordRoutines, ABreakWithoutAnOrRunsItsChangedTestsOnce) {
  struct row {
    std::vector<std::string> breaks, joins;
    std::string test;
  };
  const row rows[] = {
      {{"CHANGED(city)"}, {}, code("if CHANGED(city) # 0 &")},
      {{"region", "CHANGED(city)"},
       {"AND", ""},
       code("if region # 0 AND &") + code("  CHANGED(city) # 0 &")},
  };
  open();
  int k = 0;
  for (const row &r : rows) {
    const std::string name = "once" + std::to_string(k++);
    form(name.c_str());
    put(rg_pmt::sub_shown, 1, "1");
    put(rg_pmt::sub_loaded, 1, "1");
    // Without a control letter this is an ordinary subtotal, so its test and its call stand in
    // test_subtots: between sections 37 and 38.
    subtotal("", r.breaks, {{"1", "5", "city", "'XXXX'", "L"}});
    lines(68, r.joins);
    const std::string program = save(name.c_str());
    // Compared whole, since a repeated CHANGED(city) would stand between the condition and the
    // call, where a search for the condition alone would not notice it.
    EXPECT_EQ(routine(program, "test_subtots:"), code("test_subtots:") + section_mark(37) + r.test +
                                                     code("  call print_subtot1") +
                                                     section_mark(38) + code("return"))
        << name;
  }
}

// Sixty terms such as "region == 1000 AND" come to over 1000 characters of condition, spread over
// one program line for each term.
TEST_F(RecordRoutines, ALongFilterIsWrittenWhole) {
  open();
  form("sub_long");
  std::vector<std::string> data, ops, targets, joins;
  for (int i = 0; i < 60; ++i) {
    data.push_back("region");
    ops.push_back("=");
    targets.push_back(std::to_string(1000 + i));
    // The last filter has no join, so its line leads to the deciding line and not to another term.
    joins.push_back(i < 59 ? "AND" : "");
  }
  lines(96, data);
  lines(98, ops);
  lines(99, targets);
  lines(101, joins);
  const std::string program = save("sub_long");
  const std::string filter = routine(program, "test_filter:");
  EXPECT_NE(filter.find(code("if region == 1000 AND &")), std::string::npos) << filter;
  EXPECT_NE(filter.find(code("  region == 1059 &") +
                        code("  reject_data = 2 else reject_data = 1: return")),
            std::string::npos)
      << filter;
  // The first and last terms alone would not show a gap in the middle, so the terms are counted.
  size_t terms = 0;
  for (size_t at = filter.find("region == "); at != std::string::npos;
       at = filter.find("region == ", at + 1))
    ++terms;
  EXPECT_EQ(terms, 60u);
}

}  // namespace
