// The routines print_data: and print_multi_data: of the report program: fixture forms saved
// with F10, the routines compared byte for byte with golden files (tests/golden/gen/data_*.txt).
#include "gen_fixture.h"

namespace {

using namespace rg_test;

class PrintData : public FormFixture {
 protected:
  void form(const char *name) {
    directory(forms_);
    put(rg_pmt::file_name, 1, name);
    put(rg_pmt::title, 1, "Customers");
  }
  // Saves with F10, checks that the whole program compiles and loads, and gives the routines
  // print_data: and print_multi_data: ("" when there is no print_data:).
  std::string save(const char *name) {
    const std::string text = save_file(name);
    expect_loads(text, name);
    const size_t at = text.find(code("print_data:"));
    if (at == std::string::npos) return "";
    // Each routine ends with its only "return".
    size_t end = text.find(code("return"), at);
    if (end == std::string::npos) return text.substr(at);
    end += code("return").size();
    const std::string multi = code("") + code("print_multi_data:");
    if (text.compare(end, multi.size(), multi) == 0) {
      end = text.find(code("return"), end);
      end = end == std::string::npos ? text.size() : end + code("return").size();
    }
    return text.substr(at, end - at);
  }
  // Four body columns on the invoice file: a field with a hot spot, an empty data line, an IF
  // statement that assigns DATA, and a constant with a total and a hot spot without a file name.
  void body() {
    put(80, 1, "SI");
    lines(40, {"1", "12", "20", "30"});
    lines(41, {"PO NUMBER OF SI", "", "IF TERMS OF SI = \"NET\" DATA = \"A\"", "2 * 3"});
    lines(46, {"'XXXXXXXXXX'", "'XXXXX'", "'XXXXX'", "####"});
    lines(rg_pmt::total_names, {"", "", "", "tot1"});
    lines(48, {"Y", "", "", "Y"});
  }
};

}  // namespace

namespace {

TEST_F(PrintData, ColumnValuesHotSpotsAndTotalsFillTheBodyLine) {
  open();
  form("body");
  body();
  const std::string program = save("body");
  expect_golden(program, "data_body.txt");
  // The empty data line gets no assignment but keeps its place in the list: an empty text.
  EXPECT_NE(program.find(code("str_var(1) = $PO NUMBER OF SI$") +
                         code("get_hotspot(hot_var(1),find_dma($PO NUMBER OF SI$),\"SI\")") +
                         code("IF $TERMS OF SI$ = \"NET\" str_var(2) = \"A\"") +
                         code("word_var(1) = 2 * 3") +
                         code("get_hotspot(hot_var(2),find_dma(2 * 3),\"\")") +
                         code("tot1 = tot1 + word_var(1)")),
            std::string::npos);
  EXPECT_NE(program.find(code("hot_var(1),str_var(1),\"\",str_var(2),hot_var(2),word_var(1)")),
            std::string::npos);
}

TEST_F(PrintData, APrintDetailOtherThanDComputesWithoutPrinting) {
  open();
  form("summary");
  body();
  put(24, 1, "S");
  lines(rg_pmt::var_types, {"word"});
  lines(rg_pmt::var_names, {"region"});
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  put(62, 1, "1");
  put(63, 1, "OLD(region) # region");
  lines(70, {"1"});
  lines(71, {"5"});
  lines(72, {"region"});
  lines(76, {"#####"});
  const std::string program = save("summary");
  expect_golden(program, "data_summary.txt");
  EXPECT_EQ(program.find("??"), std::string::npos);
  EXPECT_NE(program.find(code("tot1 = tot1 + word_var(1)") + code("OLD(region,0)")),
            std::string::npos);
}

TEST_F(PrintData, ADelimiterIsACharacterOrItsDecimalCode) {
  open();
  for (const char *delim : {"44", ","}) {
    form("export");
    put(80, 1, "SI");
    put(28, 1, "Y");
    put(29, 1, "C");
    put(30, 1, delim);
    lines(rg_pmt::var_types, {"word"});
    lines(rg_pmt::var_names, {"return_data"});
    lines(40, {"1", "12", "20", "30"});
    lines(41, {"PO NUMBER OF SI", "IF TERMS OF SI = \"NET\" DATA = \"A\"", "_DATABASE_ID",
               "return_data + 1"});
    lines(46, {"'XXXXXXXXXX'", "'XXXXX'", "#####", "#####"});
    const std::string program = save("export");
    expect_golden(program, "data_export.txt");
    EXPECT_NE(program.find(code("??\",\";")), std::string::npos) << delim;
    // DATABASE and RETURN_DATA hold no DATA of their own: those translations stay plain.
    EXPECT_NE(program.find("str(_DATABASE_ID)"), std::string::npos);
    EXPECT_NE(program.find("str(return_data + 1)"), std::string::npos);
  }
}

TEST_F(PrintData, TheFurtherElementsPrintOnlyTheElementColumns) {
  open();
  form("elements");
  lines(40, {"1", "20"});
  lines(41, {"ACCOUNT NUMBER OF GL", "2 * 3"});
  lines(46, {"'XXXXXXXXXX'", "####"});
  lines(rg_pmt::total_names, {"", "tot1"});
  const std::string program = save("elements");
  expect_golden(program, "data_elements.txt");
  // Without a numbered element column the element mask keeps only markup and blanks: the
  // routine prints nothing and returns.
  form("noelements");
  lines(40, {"0", "20"});
  const std::string bare = save("noelements");
  expect_golden(bare, "data_noelements.txt");
  const size_t multi = bare.find(code("print_multi_data:"));
  ASSERT_NE(multi, std::string::npos);
  EXPECT_EQ(bare.find("??", multi), std::string::npos);
  EXPECT_EQ(bare.substr(bare.size() - code("return").size()), code("return"));
}

TEST_F(PrintData, AWrappingFieldPrintsTheRestOfItsTextLineByLine) {
  open();
  form("wrap");
  put(80, 1, "SI");
  lines(40, {"1", "30"});
  lines(41, {"PO NUMBER OF SI", "2 * 3"});
  lines(46, {"/XXXXXXXXXXXXXXXXXXXXXXXXXX/", "####"});
  lines(48, {"Y"});
  const std::string program = save("wrap");
  expect_golden(program, "data_wrap.txt");
}

TEST_F(PrintData, AWrappingElementColumnWrapsInTheFurtherElements) {
  open();
  form("multiwrap");
  lines(40, {"1", "14", "30"});
  lines(41, {"ACCOUNT NUMBER OF GL", "ACCOUNT NUMBER OF GL", "2 * 3"});
  lines(46, {"/XXXXXXXXXX/", "'XXXXXXXXXX'", "####"});
  lines(48, {"Y"});
  const std::string program = save("multiwrap");
  expect_golden(program, "data_multiwrap.txt");
  const std::string multi = program.substr(program.find(code("print_multi_data:")));
  for (int section : {28, 29, 30, 31})
    EXPECT_NE(multi.find(section_mark(section)), std::string::npos) << section;
  EXPECT_NE(multi.find(code("endwhile")), std::string::npos);
}

TEST_F(PrintData, AnElementColumnIsExportedElementByElement) {
  open();
  for (const char *type : {"F", "Q"}) {
    const std::string name = std::string("export") + type;
    form(name.c_str());
    put(28, 1, "Y");
    put(29, 1, type);
    put(30, 1, "124");
    put(31, 1, "59");
    lines(40, {"1", "20"});
    lines(41, {"ACCOUNT NUMBER OF GL", "2 * 3"});
    lines(46, {"'XXXXXXXXXX'", "####"});
    const std::string program = save(name.c_str());
    expect_golden(program, "data_" + name + ".txt");
    EXPECT_NE(program.find(code("for MULT1 = 1 to 32200")), std::string::npos) << type;
  }
}

TEST_F(PrintData, ALongValueListGoesOnInTheNextLine) {
  open();
  form("wide");
  std::vector<std::string> cols, data, masks;
  for (int k = 0; k < 9; ++k) {
    cols.push_back(std::to_string(1 + 6 * k));
    data.push_back("2 * " + std::to_string(k + 1));
    masks.push_back("####");
  }
  lines(40, cols);
  lines(41, data);
  lines(46, masks);
  const std::string program = save("wide");
  // Past 20 characters a variable that would take the line past 70 begins a new one.
  EXPECT_NE(program.find(
                code("word_var(1),word_var(2),word_var(3),word_var(4),word_var(5),word_var(6), &") +
                code("word_var(7),word_var(8),word_var(9)")),
            std::string::npos)
      << program;
}

}  // namespace
