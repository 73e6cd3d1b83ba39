// The report program that a save appends to the form file: fixture forms saved with F10, their
// program parts compared byte for byte with golden files (tests/golden/gen) or searched for the
// lines a setting decides; the free-form sections, the MULTI subscripts, the refusal of double
// quotes in literal texts and a write failing half way.

#include <fstream>
#include <sstream>

#include "gen_fixture.h"

namespace {

using namespace rg_test;

// The program part starts at these three comment lines: an empty one, one of 68 asterisks and the
// title. The text must match byte for byte, CR LF included, because save() splits the form file at
// it.
const std::string banner = "{        }!\r\n{        }!" + std::string(68, '*') +
                           "\r\n{        }! *** Report code begins here. ***\r\n";

// form() writes only the prompts listed in it, and the prompts keep their values from one save to
// the next. A test that sets another prompt and then goes on to a further form must therefore
// clear that prompt itself.
class Generator : public FormFixture {
 protected:
  // A form on one database (no database lines) reading the customer file.
  void form(const char *name) {
    directory(forms_);
    put(rg_pmt::file_name, 1, name);
    put(rg_pmt::title, 1, "Customers");
    put(36, 0, "NAME.ID");
    put(34, 0, "1");
    put(35, 0, "10");
  }
  // Saves with F10 and gives the program part of the form file ("" when none was written).
  std::string save(const char *name) {
    // The result runs from the banner to the end of the file. A form file without the banner gives
    // "" too, so a test that looks only for absent texts would pass on it unless it first checks
    // that the program is not empty.
    const std::string text = save_file(name);
    const size_t at = text.find(banner);
    return at == std::string::npos ? "" : text.substr(at);
  }
};

TEST_F(Generator, AFormOnOneDatabaseWithoutSortOrFiltersReadsTheSelectFileOnce) {
  open();
  form("plain");
  const std::string program = save("plain");
  expect_golden(program, "plain.txt");
  // These texts belong to the sorted and the several-database programs, so their absence shows
  // that the plain form takes the short way: one restart and one loop over the select file.
  EXPECT_EQ(program.find("tmp_handle ="), std::string::npos);
  EXPECT_EQ(program.find("tmpidx(0L"), std::string::npos);
  EXPECT_EQ(program.find("for db_id"), std::string::npos);
  EXPECT_EQ(occurrences(program, code("restart(sel_handle)")), 1u);
  EXPECT_EQ(occurrences(program, "while "), 1u);
  EXPECT_EQ(occurrences(program, code("while select(sel_handle) # 0")), 1u);
  // With the single "call " being the one to print_data, no filter or subtotal routine can be
  // called from this program.
  EXPECT_EQ(occurrences(program, "call "), 1u);
  EXPECT_NE(program.find(code("call print_data")), std::string::npos);
  // Every line has its tag and ends with CR LF.
  std::istringstream in(program);
  // getline cuts at the LF and leaves the CR, so the last character of each line must be the CR.
  // The rfind at position 0 is a prefix test: a line must begin with the code tag and its blank,
  // or with the comment tag and its exclamation mark.
  for (std::string l; std::getline(in, l);) {
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), '\r') << l;
    EXPECT_TRUE(l.rfind("{CODE    } ", 0) == 0 || l.rfind("{        }!", 0) == 0) << l;
  }
  // The program's lines are kept in prompt 132 as they were written.
  const std::vector<std::string> kept = lines(rg_pmt::program);
  // The kept lines carry their tag but no CR LF. The last one is an empty code line, which is why
  // it ends in the blank that follows the tag.
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), "{CODE    } ");
}

TEST_F(Generator, PageWidthModuleAndSubtotalSettingsDecideTheirLines) {
  struct row {
    uint16_t prompt;
    std::string value;
    std::vector<std::string> present, absent;
  };
  // The value 6 gives bit 28, while 1 and 3 give bits 0 and 2, so the bit is not simply the value
  // less one.
  const std::string rights28 = "if mod_ok(1L<<28) = 0 or priv_ok(1L<<28,0,32) = 0 unhelp(): end";
  // The page widths fit twice the value plus 100 with a floor of 500: 200 gives 500, 201 gives 502
  // and 300 gives 700. _CENTER is half the value, 300 giving 150, and a blank value gives 40. The
  // body length is the value less one, so 50 gives 49, and a blank value gives 57.
  const std::vector<row> rows = {
      {18, "", {code("pagewidth(500)"), code("_CENTER = 40")}, {}},
      {18, "0", {code("pagewidth(500)")}, {}},
      {18, "200", {code("pagewidth(500)"), code("_CENTER = 100")}, {}},
      {18, "201", {code("pagewidth(502)")}, {}},
      {18, "300", {code("pagewidth(700)"), code("_CENTER = 150")}, {}},
      {23, "6", {code(""), code(rights28)}, {}},
      {23, "1", {code("if mod_ok(1L<<0) = 0 or priv_ok(1L<<0,0,32) = 0 unhelp(): end")}, {}},
      {23, "3", {"mod_ok(1L<<2)"}, {}},
      {23, "0", {}, {"mod_ok(1L"}},
      {23, "", {}, {"mod_ok(1L"}},
      {19, "60", {code("pagelength(60)")}, {}},
      {20, "50", {code("bodylength(49)")}, {}},
      {20, "", {code("bodylength(57)")}, {}},
      // One stored subtotal line shorter than 20 characters is no subtotal.
      {rg_pmt::sub_store, "short", {}, {"call test_subtots", "changed(1)"}},
      {21, "ESC-E", {code("void ptr_set_string()"), code("ptr_set_string(\"ESC-E\")")}, {}},
      {28,
       "Y",
       {code("pagewidth(1000)"), code("_ENVIRONMENT = (1<<10)"), code("void using()")},
       {"header(header)"}},
  };
  open();
  for (size_t i = 0; i < rows.size(); ++i) {
    const row &r = rows[i];
    // A name for each row gives each its own form file, so no row can read the program of the row
    // before.
    const std::string name = "set" + std::to_string(i);
    form(name.c_str());
    put(r.prompt, 0, r.value);
    const std::string program = save(name.c_str());
    // The absent texts below would also be "not found" in an empty program, so a save that wrote
    // none has to stop the test here.
    ASSERT_FALSE(program.empty()) << name << " " << msg_log_text(0);
    for (const std::string &p : r.present)
      EXPECT_NE(program.find(p), std::string::npos) << r.prompt << "=" << r.value << ": " << p;
    for (const std::string &a : r.absent)
      EXPECT_EQ(program.find(a), std::string::npos) << r.prompt << "=" << r.value << ": " << a;
    // form() does not write these prompts. Left in place, the 300 of prompt 18 would still decide
    // the width while the rows of prompt 23 are tested.
    put(r.prompt, 0, "");
  }
  // A spreadsheet export: the wide page and long texts.
  form("export");
  put(28, 1, "Y");
  // The table's last row, with prompt 28 alone put to "Y", expects a width of 1000; the type "C"
  // set here as well raises it to 4000.
  put(29, 1, "C");
  const std::string program = save("export");
  EXPECT_NE(program.find(code("pagewidth(4000)")), std::string::npos);
  EXPECT_NE(program.find(code("strsiz(256)")), std::string::npos);
}

TEST_F(Generator, AnIndexOfAnotherFileIsReadThroughItsOwnHandle) {
  own_vars("CUSTOMER | BY CODE | INDEX | 2\n");
  open();
  form("other");
  // Clears the column that form() laid out, so that ID OF NAME in prompt 41 is the column the
  // program is built on.
  put(36, 0, "");
  put(34, 0, "");
  put(35, 0, "");
  put(80, 1, "NAME");
  put(82, 1, "CUSTOMER, BY CODE");
  lines(41, {"ID OF NAME"});
  lines(rg_pmt::sort_segments, {"ID OF NAME"});
  const std::string program = save("other");
  expect_golden(program, "other.txt");
  // The expected lines are joined into one text, so they must follow each other directly and in
  // this order: the select file's handle, the index's handle, then the file number that the loop
  // compares with.
  EXPECT_NE(program.find(code("sel_handle = open_select(NAME)") +
                         code("idx_handle = open_select(CUSTOMER by BY CODE)") +
                         code("selfile_id = dadfil(_DBAPL,\"NAME\")")),
            std::string::npos);
  EXPECT_NE(program.find(code("selDMA = select(idx_handle)")), std::string::npos);
  // The index delivers customers while the form selects NAME. A customer without a link is passed
  // over before the link is turned into an address, and a link that leads to a record of another
  // file is passed over by its file number.
  EXPECT_NE(program.find(code("if $NAME LINK OF CUSTOMER$ = 0 continue") +
                         code("selMMD = dma(sel_handle,$NAME LINK OF CUSTOMER$)") +
                         code("if get_file_id(selMMD) # selfile_id continue")),
            std::string::npos);
}

TEST_F(Generator, SeveralDatabasesNumberOnlyTheGreenOnes) {
  open();
  form("several");
  lines(rg_pmt::db_names, {"/data/north.db", "/data/old.db", "/data/south.db"});
  // The dots pair with the names line by line. The red one in the middle makes the numbering
  // visible: south.db is the third line but must become db_id 2, with no gap for old.db.
  lines(rg_pmt::db_dot, {rg_green_dot, "{{b=dot_red,h1,v1,w=.115}}", rg_green_dot});
  const std::string program = save("several");
  expect_golden(program, "several.txt");
  EXPECT_NE(program.find(code("for db_id = 1 to 1000")), std::string::npos);
  EXPECT_NE(program.find(code("if db_id == 1 scr = \"/data/north.db\" else &")), std::string::npos);
  EXPECT_NE(program.find(code("if db_id == 2 scr = \"/data/south.db\" else &")), std::string::npos);
  EXPECT_EQ(program.find("old.db"), std::string::npos);
  EXPECT_NE(program.find(code("close_all_databases()")), std::string::npos);
}

TEST_F(Generator, ASortedFormOnSeveralDatabasesFillsATemporaryIndex) {
  open();
  form("sorted");
  lines(rg_pmt::db_names, {"/data/north.db", "/data/south.db"});
  lines(rg_pmt::db_dot, {rg_green_dot, rg_green_dot});
  lines(rg_pmt::var_types, {"word"});
  lines(rg_pmt::var_names, {"region"});
  lines(rg_pmt::sort_segments, {"region"});
  // The sort direction: with "D" the program holds the reverse(tmp_handle) line checked below, so
  // the temporary index is read from its end.
  put(87, 1, "D");
  const std::string program = save("sorted");
  expect_golden(program, "sorted.txt");
  EXPECT_NE(program.find(code("tmp_handle = open_select(CUSTOMER by temp)")), std::string::npos);
  EXPECT_NE(program.find(code("tmpidx(0L,0L)")), std::string::npos);
  // The bound is 1001 here and 1000 in the unsorted program of the test before.
  EXPECT_NE(program.find(code("for db_id = 1 to 1001")), std::string::npos);
  EXPECT_NE(program.find(code("while 1 # 0")), std::string::npos);
  EXPECT_NE(program.find(code("reverse(tmp_handle)")), std::string::npos);
  EXPECT_NE(program.find(code("while select(tmp_handle) # 0")), std::string::npos);
}

TEST_F(Generator, ASubfieldIndexWithStartAndEndDataSkipsTheFurtherElements) {
  // The select file's first index has the element number as its second segment.
  uint16_t file = 0;
  ASSERT_EQ(up_define_table(db_, "ORDERS", "1/4008/20 0/c/2", &file), up_ok);
  open();
  form("subfield");
  put(80, 1, "ORDERS");
  lines(rg_pmt::var_types, {"string"});
  lines(rg_pmt::var_names, {"first_code[20],last_code[20]"});
  lines(rg_pmt::sort_segments, {"first_code"});
  put(83, 1, "first_code");
  put(85, 1, "last_code");
  const std::string program = save("subfield");
  expect_golden(program, "subfield.txt");
  // The start data positions the index once, and the end data stops the loop at the first key
  // beyond it. Only the first 14 bytes of the key are compared, the width the sort segment also
  // has in the temporary index.
  EXPECT_NE(program.find(code("restart(sel_handle >= str(first_code))")), std::string::npos);
  EXPECT_NE(program.find(code("if str(_KEY[1;14]) > str(last_code) break")), std::string::npos);
  // With both ends left open, by the words (FIRST) and (LAST) or by an empty text, a record would
  // come up once for each of its elements; skipping every element after the first lets it through
  // once. The ampersand at a line's end carries the statement on to the next line.
  EXPECT_NE(program.find(code("if (first_code = \"(FIRST)\" or first_code = \"\") and &") +
                         code("  (last_code = \"(LAST)\" or last_code = \"\") &") +
                         code("  if _SUBFIELD > 1 continue")),
            std::string::npos);
  EXPECT_NE(program.find(code("tmpidx(&first_code,14, &_SUBFIELD,2, &selDMA,8, 0L)")),
            std::string::npos);

  // On several databases each one's selection starts again at the start data.
  lines(rg_pmt::db_names, {"/data/north.db", "/data/south.db"});
  // form() is not called again: the select file, variables, sort segment and start and end data
  // set above still stand, and only the databases are added.
  lines(rg_pmt::db_dot, {rg_green_dot, rg_green_dot});
  const std::string several = save("subfield");
  EXPECT_NE(several.find(code("sel_handle = open_select(ORDERS)") +
                         code("restart(sel_handle >= str(first_code))")),
            std::string::npos);
  EXPECT_NE(several.find(code("if (first_code = \"(FIRST)\" or first_code = \"\") and &")),
            std::string::npos);
  // On several databases the temporary key ends with the database number, two bytes after the two
  // of the element number.
  EXPECT_NE(several.find("_SUBNUM,2, _DBNUM,2, 0L)"), std::string::npos);
}

TEST_F(Generator, SubtotalControlsGiveTheFooterFinishAndGroupHeadingLines) {
  open();
  form("controls");
  lines(rg_pmt::var_types, {"word"});
  lines(rg_pmt::var_names, {"region"});
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  // '1', '2' and '7' are the footer, finish and group-heading bits.
  put(62, 1, "127");
  // The condition compares the value of the record before with the present one, so the subtotal
  // falls due when region changes.
  put(63, 1, "OLD(region) # region");
  lines(70, {"1"});
  lines(71, {"5"});
  lines(72, {"OLD(region)"});
  lines(76, {"#####"});
  lines(77, {"Y"});
  const std::string program = save("controls");
  // The hot spot of the subtotal's item (its hot-spot data the item's, from the resolution).
  EXPECT_NE(program.find(code("void get_hotspot(),get_hotspot_ex()")), std::string::npos);
  EXPECT_NE(program.find(code("string hot_var(1)[40]")), std::string::npos);
  // The entries of this list are separated by the character FE. The hot spot adds its own entry
  // after that of the variable, so that the address belonging to the old value is kept along with
  // the value.
  EXPECT_NE(rg().rg_old_list.find(
                "OLD(region,0)\xFEofd_str(1) = find_dma(OLD(region)): old(ofd_str(1),0)\xFE"),
            std::string::npos)
      << rg().rg_old_list;
  for (const char *l : {"footer(footer)", "finish(finish)", "group_headings = 0",
                        "if group_headings = 0 call print_gheadings: group_headings = 1",
                        "call test_subtots", "call test_gheadings", "_SUBFIELD = 1", "changed(1)",
                        "if data_selected = 1 call test_subtots"})
    EXPECT_NE(program.find(code(l)), std::string::npos) << l;
  // The form's one subtotal carries all three bits, so it is number 1 as the footer, as the finish
  // and as the group heading.
  EXPECT_EQ(rg().rg_footer_subtotal, 1);
  EXPECT_EQ(rg().rg_finish_subtotal, 1);
  EXPECT_EQ(rg().rg_heading_subtotals, std::vector<uint16_t>{1});
  EXPECT_EQ(rg().rg_heading_last, 0);
  EXPECT_NE(rg().rg_old_list.find("OLD(region,0)\xFE"), std::string::npos) << rg().rg_old_list;
}

TEST_F(Generator, FiltersAreTestedForEachRecordSortedOrNot) {
  open();
  for (const char *name : {"filters", "sortfilters"}) {
    form(name);
    lines(rg_pmt::var_types, {"word"});
    lines(rg_pmt::var_names, {"region"});
    lines(96, {"region"});
    lines(98, {"="});
    lines(99, {"1"});
    const bool sorted = std::string(name) == "sortfilters";
    // The unsorted form writes an empty sort segment, and it comes first in the loop; the sorted
    // one then differs from it in this prompt and in its name.
    lines(rg_pmt::sort_segments, {sorted ? "region" : ""});
    const std::string program = save(name);
    expect_golden(program, std::string(name) + ".txt");
    EXPECT_EQ(occurrences(program, code("call test_filter")), 1u) << name;
    EXPECT_NE(program.find(code("rr10:")), std::string::npos) << name;
    // A rejected record leaves the sorted program's loop step with continue, while the unsorted
    // program jumps to its label rr10.
    const std::string skip =
        sorted ? "if reject_data == 1 continue" : "if reject_data = 1 goto rr10";
    // Free-form section 9 lies between the call and the test of its result, so code placed there
    // can still change reject_data before the record is accepted or skipped.
    EXPECT_NE(
        program.find(code("call test_filter") +
                     code(std::string(49, ' ') + "! KDL Freeform (9) - your code goes here. " +
                          std::string(23, '<') + " Section 9") +
                     code(skip)),
        std::string::npos)
        << name;
  }
}

TEST_F(Generator, AColumnOfAFieldWithSubfieldsPrintsItsFurtherElements) {
  open();
  form("multi");
  // Without these three the fixed NAME.ID column of form() would stay beside the column tested
  // here.
  put(36, 0, "");
  put(34, 0, "");
  put(35, 0, "");
  // The journal reaches the account: its account field has subfields.
  lines(41, {"ACCOUNT NUMBER OF GL"});
  const std::string program = save("multi");
  expect_golden(program, "multi.txt");
  EXPECT_NE(program.find(code("word open_database(),dadfil(),selfile_id,db_id,MULTI,MULT1")),
            std::string::npos);
  EXPECT_NE(program.find(code("MULTI = 1") + code("MULT1 = 1")), std::string::npos);
  // The loop starts at 2 because the first element goes out with the data line itself, where MULTI
  // and MULT1 are both 1; print_multi_data then prints the further ones.
  EXPECT_NE(program.find(code("for MULT1 = 2 to 32000")), std::string::npos);
  EXPECT_NE(program.find(code("call print_multi_data") + code("next")), std::string::npos);
}

TEST_F(Generator, SortingOnAnElementOfTheSelectFileLoopsOverTheElements) {
  open();
  form("sortmulti");
  put(36, 0, "");
  put(34, 0, "");
  put(35, 0, "");
  lines(41, {"ACCOUNT NUMBER OF GL"});
  lines(rg_pmt::sort_segments, {"ACCOUNT NUMBER OF GL"});
  const std::string program = save("sortmulti");
  expect_golden(program, "sortmulti.txt");
  EXPECT_NE(program.find(code("tmpidx(0L, _STRING,14, _SUBNUM,2, 0L)")), std::string::npos);
  EXPECT_NE(program.find("_SUBNUM,2, 0L)"), std::string::npos);
  // Here the loop starts at 1, unlike the one that prints further elements: each element, the
  // first included, needs its own entry in the temporary index, with its number in the key.
  EXPECT_NE(program.find(code("for MULT1 = 1 to 32000")), std::string::npos);
  EXPECT_NE(program.find("&MULT1,2, &selDMA,8, 0L)"), std::string::npos);
  // The subscript comes back from the key of the sorted entry. The max keeps it at 1 when the key
  // holds element number 0.
  EXPECT_NE(program.find(code("MULT1 = max(_SUBFIELD,1)")), std::string::npos);
}

TEST_F(Generator, AFilterOnAnElementTestsEveryElement) {
  open();
  form("multifilter");
  put(36, 0, "");
  put(34, 0, "");
  put(35, 0, "");
  lines(41, {"ACCOUNT NUMBER OF GL"});
  lines(96, {"ACCOUNT NUMBER OF GL"});
  lines(98, {"="});
  lines(99, {"\"1000\""});
  const std::string program = save("multifilter");
  expect_golden(program, "multifilter.txt");
  // The condition follows a line end without a tag.
  EXPECT_NE(program.find(code("reject_data = -1") + code("for MULT1 = 1 to 32100") + "\r\n" +
                         code("if chr($ACCOUNT(MULT1) OF JOURNAL->ACCOUNT NUMBER OF GL$) = "
                              "chr(0) break") +
                         code("call test_filter")),
            std::string::npos);
  // reject_data has three outcomes. 1 leaves the record at once, 0 accepts it and ends the loop,
  // and a negative value goes on to the next element. Since it starts at -1, a value still
  // negative after the loop means that no element was accepted, also when the very first element
  // is blank, and the record is skipped. MULT1 then goes back to 1 for the lines that follow.
  EXPECT_NE(program.find(code("if reject_data = 1 goto rr10") + code("if reject_data = 0 break") +
                         code("next") + code("if reject_data < 0 continue") + code("MULT1 = 1")),
            std::string::npos);
}

TEST_F(Generator, FreeFormCodeGoesIntoItsSectionAndAnUnplacedSectionIsNeverWritten) {
  open();
  form("free");
  // A blank section number repeats the one above it, so the five lines go to sections 1, 1, 99, 99
  // and 4. No section 99 exists in the program, and its two lines are dropped, the one with the
  // blank number too.
  lines(129, {"1", "", "99", "", "4"});
  // The last line comes with its own tag and four blanks. Both are taken off before the program's
  // tag and indent are put on, so it is written like the others.
  lines(rg_pmt::free_code,
        {"! first", "! first again", "! nowhere", "! nowhere again", "{CODE    }    ! four"});
  const std::string program = save("free");
  const std::string indent(49, ' ');
  const std::string marker1 = code(indent + "! KDL Freeform (1) - your code goes here. " +
                                   std::string(23, '<') + " Section 1");
  EXPECT_NE(program.find(marker1 + code(indent + "! first") + code(indent + "! first again") +
                         code("_CENTER = 40")),
            std::string::npos);
  EXPECT_EQ(program.find("nowhere"), std::string::npos);
  const std::string marker4 = code(indent + "! KDL Freeform (4) - your code goes here. " +
                                   std::string(23, '<') + " Section 4");
  // Section 4 comes before the line collected when it is emitted.
  EXPECT_NE(program.find(marker4 + code(indent + "! four") + code("data_selected = 0")),
            std::string::npos);
}

TEST_F(Generator, LongLinesAreWrittenWhole) {
  open();
  form("long");
  put(18, 1, "300");
  std::string names;
  // The list comes to 1691 characters: 1492 for the 200 names and 199 commas.
  for (int i = 1; i <= 200; ++i) names += (i > 1 ? "," : "") + ("text_" + std::to_string(i));
  ASSERT_GT(names.size(), 1599u);
  lines(rg_pmt::var_types, {"word"});
  lines(rg_pmt::var_names, {names});
  const std::string program = save("long");
  EXPECT_NE(program.find(code("word " + names)), std::string::npos);
  // Each name also gets a line that sets it, and the last name having one shows that the list was
  // read to its end.
  EXPECT_NE(program.find(code("text_200 = \"\"")), std::string::npos);
  EXPECT_NE(program.find(code("pagewidth(700)")), std::string::npos);
}

TEST_F(Generator, ADoubleQuoteInALiteralTextRefusesTheSave) {
  struct row {
    uint16_t prompt;
    const char *name;
  };
  const row rows[] = {
      {rg_pmt::title, "Report Title"},     {21, "Printer Setup"},
      {rg_pmt::db_names, "Database Name"}, {46, "Body Mask"},
      {109, "Launch Prompt Patch"},        {120, "Launch Prompt Characters Allowed"},
      {126, "Launch Prompt Help Column"}};
  open();
  for (const row &r : rows) {
    // The bad text is put after form(), which writes the title itself and would otherwise
    // overwrite the first row's value.
    form("quoted");
    put(r.prompt, 0, std::string("say \"hi\""));
    // The messages of the row before would still be found, so the log is emptied before each save.
    msg_log_clear();
    key(key_f10);
    EXPECT_GE(msg_log_find((std::string("The ") + r.name + " holds a double quote").c_str()), 0)
        << r.name << " " << msg_log_text(0);
    EXPECT_FALSE(std::filesystem::exists(forms_ + "/quoted.R$G")) << r.name;
    EXPECT_FALSE(std::filesystem::exists(forms_ + "/quoted.S$G")) << r.name;
    // A quote left behind here could have the next save refused for this prompt instead of the one
    // under test.
    put(r.prompt, 0, "");
  }
  // A launch prompt's default shown as a literal; an expression keeps its quotes.
  for (const char *literal : {"\"say \"hi\"\"", "(say \"hi\")"}) {
    form("quoted");
    put(122, 0, literal);
    msg_log_clear();
    key(key_f10);
    EXPECT_GE(msg_log_find("The Launch Prompt Default holds a double quote"), 0)
        << literal << " " << msg_log_text(0);
    EXPECT_FALSE(std::filesystem::exists(forms_ + "/quoted.R$G")) << literal;
    put(122, 0, "");
  }
  form("quoted");
  lines(105, {"225"});
  // A function call is an expression, so its quotes are part of the code and the save must go
  // through.
  put(122, 0, "str(\"hi\")");
  msg_log_clear();
  key(key_f10);
  EXPECT_LT(msg_log_find("holds a double quote"), 0) << msg_log_text(0);
  EXPECT_TRUE(std::filesystem::exists(forms_ + "/quoted.R$G"));
  // The same file name is used again below, where the refused save is recognised by the file not
  // existing.
  std::filesystem::remove(forms_ + "/quoted.R$G");
  lines(105, {});
  put(122, 0, "");
  // A stored subtotal's mask.
  form("quoted");
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  lines(70, {"1"});
  lines(71, {"5"});
  lines(72, {"region"});
  lines(76, {"#\"#"});
  msg_log_clear();
  key(key_f10);
  EXPECT_GE(msg_log_find("The Subtotal Mask holds a double quote"), 0) << msg_log_text(0);
  EXPECT_FALSE(std::filesystem::exists(forms_ + "/quoted.R$G"));
  // form() leaves the subtotal prompts alone, so the mask is all that changes between the refused
  // save and the accepted one.
  lines(76, {"###"});
  // Without the quote the same form is saved.
  form("quoted");
  key(key_f10);
  EXPECT_TRUE(std::filesystem::exists(forms_ + "/quoted.R$G"));
}

TEST_F(Generator, AWriteFailingInTheProgramStopsIt) {
  open();
  form("cut");
  const std::string whole = save("cut");
  // What the file holds beyond the program is the form part, so this is also the position at which
  // the banner begins.
  const size_t form_bytes = slurp(forms_ + "/cut.R$G").size() - whole.size();
  const size_t all_lines = lines(rg_pmt::program).size();
  msg_log_clear();
  // The write fails 600 bytes into the program, well past the 140 bytes of the banner, so some
  // code lines are already written and kept when it stops.
  save_within(form_bytes + 600);
  // The lines written before the failure are kept; nothing after it.
  const std::vector<std::string> kept = lines(rg_pmt::program);
  EXPECT_GT(kept.size(), 4u);
  EXPECT_LT(kept.size(), all_lines);
  int said = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    said += std::string(msg_log_text(i)).find("Error writing to disk file.") != std::string::npos;
  // Many lines would still follow the failing one, so a single message shows that the writing
  // stopped instead of failing again for each.
  EXPECT_EQ(said, 1);
  // The form file keeps the length of the first, complete save: the cut one did not take its
  // place.
  EXPECT_EQ(slurp(forms_ + "/cut.R$G").size(), form_bytes + whole.size());
  // The next save starts afresh.
  key(key_f10);
  // The count equals the full one only if the lines kept from the failed save were cleared first
  // and not added to.
  EXPECT_EQ(lines(rg_pmt::program).size(), all_lines);
  EXPECT_FALSE(rg().write_failed);
}

TEST_F(Generator, TheGoldenProgramsCompileAndLoad) {
  open();
  for (const char *name :
       {"plain.txt", "several.txt", "sorted.txt", "subfield.txt", "filters.txt", "sortfilters.txt",
        "multi.txt", "sortmulti.txt", "other.txt", "multifilter.txt", "sub_filters.txt",
        "sub_footer.txt", "sub_totals.txt", "sub_headings.txt"}) {
    // The stored golden files are loaded here, not fresh saves; it is the byte comparisons that
    // tie them to what the generator writes.
    const std::string text = slurp(std::string(RPTFORMS_GOLDEN) + "/gen/" + name);
    ASSERT_FALSE(text.empty()) << name;
    expect_loads(text, name);
  }
}

TEST(MultiToMult1, TheSubscriptOfEachReferenceIsRenamed) {
  struct row {
    const char *text;
    int16_t normalise;
    const char *want;
    int16_t changed;
  };
  // Only a subscript inside a reference between dollar signs is renamed, in capitals or small
  // letters; a MULTI outside stays. With normalise at 1 a MULT1 outside a reference is turned back
  // into MULTI, while the one inside stays, and this counts as a change. A subscript that is
  // already MULT1 counts as none.
  const row rows[] = {
      {"no references (MULTI)", 0, "no references (MULTI)", 0},
      {"$AMOUNT(MULTI) OF INV$ + 1", 0, "$AMOUNT(MULT1) OF INV$ + 1", 1},
      {"$A(multi) OF X$ * $B OF X$", 0, "$A(MULT1) OF X$ * $B OF X$", 1},
      {"$A OF X$ + MULTI", 0, "$A OF X$ + MULTI", 0},
      {"$A(MULT1) OF X$ + mult1", 1, "$A(MULT1) OF X$ + MULTI", 1},
      {"$A(MULT1) OF X$", 0, "$A(MULT1) OF X$", 0},
  };
  for (const row &r : rows) {
    // The text is changed in place, so each row works on a copy.
    std::string t = r.text;
    EXPECT_EQ(multi_to_mult1(&t, r.normalise), r.changed) << r.text;
    EXPECT_EQ(t, r.want) << r.text;
  }
}

TEST(LineFormat, CommentAndProgramLinesCarryTheirTags) {
  // The comment tag ends at the exclamation mark and the caller brings any blank, whereas the code
  // tag adds its own. An empty code line therefore still ends in a blank before its CR LF.
  EXPECT_EQ(rg_comment_line(""), "{        }!\r\n");
  EXPECT_EQ(rg_comment_line(" x"), "{        }! x\r\n");
  EXPECT_EQ(rg_code_line(""), "{CODE    } \r\n");
  EXPECT_EQ(rg_code_line("return"), "{CODE    } return\r\n");
}

}  // namespace
