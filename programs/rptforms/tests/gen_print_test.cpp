// Report programs the designer generates from fixture forms, run on a company of customers and
// printed through the report run time: a customer list to a PDF read back page by page (the
// header items at their rows and columns, the three title lines, the data lines through their
// masks with a wrapping name, the subtotal at each change of state, the page footer and the
// finish; print detail "S" and "T"), and the same customers exported to files.
#include <algorithm>

#include "common/get.h"
#include "gen_fixture.h"
#include "report/script/launch_screen.h"
#include "testsupport/name_company.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/report_pdf.h"

namespace {

using namespace rg_test;

// The launch screen's user: F10 at once runs the report.
class run_at_once : public script::launch_keys {
 public:
  bool next(script::launch_key *k) override {
    if (given_) return false;
    given_ = true;
    *k = {script::launch_key_kind::f10, ""};
    return true;
  }

 private:
  bool given_ = false;
};

class GeneratedPrint : public FormFixture {
 protected:
  // The designer's company with six customers in three states, each with its credit limit.
  void SetUp() override {
    FormFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(get_define_tables(db_), up_ok);
    const struct {
      test_name name;
      const char *limit;
    } customers[] = {
        {{"ACME", "Acme Tools Ltd", tn_customer, 0, "Dayton", "OH"}, "1250"},
        {{"BOLT", "Bolt and Nut Co", tn_customer, 0, "Akron", "OH"}, "300"},
        {{"CART", "Cart Hire", tn_customer, 0, "Erie", "PA"}, "75"},
        {{"DALE", "Northern Agricultural Supply Cooperative", tn_customer, 0, "Erie", "PA"},
         "2000"},
        {{"EDGE", "Edge Works", tn_customer, 0, "Austin", "TX"}, "10"},
        {{"FERN", "Fern Gardens", tn_customer, 0, "Waco", "TX"}, "5"},
    };
    for (const auto &c : customers) {
      const int64_t at = file_test_name(db_, c.name);
      ASSERT_NE(at, 0) << c.name.id;
      ASSERT_TRUE(change_test_customer(db_, at, {{3, 1, c.limit}})) << c.name.id;
    }
    up_sign_on("ANN");
    up_store_set_right("ANN", 2, 0, 32);
    station_.set_up(false);
  }
  void TearDown() override {
    station_.tear_down();
    up_sign_on("");
    FormFixture::TearDown();
  }

  // A form on the customers read in the order of their IDs, through the launch screen.
  void customers(const char *title) {
    directory(forms_);
    put(rg_pmt::title, 1, title);
    lines(40, {"1", "12", "32", "37"});
    lines(41, {"ID OF NAME", "NAME OF NAME", "STATE OF NAME", "CREDIT LIMIT OF CUSTOMER"});
    lines(rg_pmt::sort_segments, {"ID OF NAME"});
  }
  // Saves the form under name with F10 and compares its program with the golden file
  // name.txt; the program compiles and loads. Gives the form file.
  std::string save_golden(const std::string &name) {
    put(rg_pmt::file_name, 1, name);
    const std::string file = save_file(name.c_str());
    expect_loads(file, name.c_str());
    expect_golden(program_of(file), name + ".txt");
    return file;
  }
  // Runs the form file's program as the user does: its launch screen opens, and F10 runs the
  // report to the destination. "" or the fault; *path the output file.
  std::string run(const std::string &file, const std::string &destination, std::string *path) {
    std::vector<script::form_line> program;
    if (!script::form_program(program_of(file), &program)) return "the file holds no program";
    run_at_once keys;
    return station_.run(program, db_, destination, path, nullptr, &keys);
  }

  ReportPdfStation station_;
};

}  // namespace

namespace {

// Pages as pdftotext shows them, line by line.
using pages = std::vector<std::vector<std::string>>;

TEST_F(GeneratedPrint, TheCustomerListPrintsByItsPrintDetail) {
  open();
  customers("Customers");
  put(19, 1, "22");
  put(20, 1, "17");
  lines(34, {"1", "2", "2", "2", "3", "4"});
  lines(35, {"C", "L", "L", "R", "30", "1"});
  lines(36, {"", "", "_PAGE", "", "_PAGE * 10", "TITLE BAR"});
  lines(38, {"Customer list", "Page:", "###", "By state", "Sheet ####", ""});
  lines(46, {"'XXXXXXXX'", "/XXXXXXXXXXXXXXXXXX/", "'XX'", "###,###.##"});
  lines(49, {"ID\\Code", "Name\\\\", "St", "\\Credit\\limit"});
  lines(rg_pmt::total_names, {"", "", "", "sum1"});
  put(rg_pmt::sub_shown, 1, "1");
  put(rg_pmt::sub_loaded, 1, "1");
  // '4' a line feed after the subtotal; '1' the page footer; '2' the finish.
  subtotal("4", {"CHANGED(STATE OF NAME)"},
           {{"1", "12", "", "Total for", "L"},
            {"1", "22", "OLD(STATE OF NAME)", "'XX'", "L"},
            {"1", "37", "sum1", "###,###.##", "L"}},
           {"", "", "sum3"});
  subtot("1");
  subtotal("1", {}, {{"1", "1", "", "End of page", "L"}, {"1", "13", "_PAGE", "###", "L"}});
  subtot("1");
  subtotal("2", {}, {{"1", "1", "", "Grand total", "L"}, {"1", "37", "sum3", "###,###.##", "L"}});
  struct Case {
    const char *detail, *name;
    pages expected;
  };
  const Case cases[] = {
      // The header's rows on each page, the body from the row below the titles: a data line
      // each, the long name wrapped in its column, a total at each change of state and a line
      // fed after it; the footer at the footer line; the finish below the last body line.
      {"D",
       "print_list",
       {{"Customer list", "Page: 1 By state", "Sheet 10", "ID Name St", "Code Credit", "limit",
         "ACME Acme Tools Ltd OH 1,250.00", "BOLT Bolt and Nut Co OH 300.00",
         "Total for OH 1,550.00", "CART Cart Hire PA 75.00", "DALE Northern PA 2,000.00",
         "Agricultural Supply", "Cooperative", "Total for PA 2,075.00", "End of page 1"},
        {"Customer list", "Page: 2 By state", "Sheet 20", "ID Name St", "Code Credit", "limit",
         "EDGE Edge Works TX 10.00", "FERN Fern Gardens TX 5.00", "Total for TX 15.00",
         "Grand total 3,640.00", "End of page 2"}}},
      // The subtotals, the footer and the finish, no data line.
      {"S",
       "print_summary",
       {{"Customer list", "Page: 1 By state", "Sheet 10", "ID Name St", "Code Credit", "limit",
         "Total for OH 1,550.00", "Total for PA 2,075.00", "Total for TX 15.00",
         "Grand total 3,640.00", "End of page 1"}}},
      // Below the page header the finish alone: the footer prints nothing either.
      {"T",
       "print_totals",
       {{"Customer list", "Page: 1 By state", "Sheet 10", "ID Name St", "Code Credit", "limit",
         "Grand total 3,640.00"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    put(24, 1, c.detail);
    const std::string file = save_golden(c.name);
    std::string pdf;
    ASSERT_EQ(run(file, "A", &pdf), "");
    ASSERT_EQ(pdf_pages(pdf), static_cast<int>(c.expected.size())) << pdf;
    for (size_t p = 0; p < c.expected.size(); ++p)
      EXPECT_EQ(joined_lines(pdf_page_lines(pdf, int(p + 1))), joined_lines(c.expected[p]))
          << "page " << p + 1;
    if (*c.detail != 'D') continue;
    // The columns: each word's left edge at its column, ten columns an inch; the text placed
    // right ends at the page's last column, 80.
    struct at {
      const char *word;
      int column;
    };
    const at columns[] = {{"Page:", 1},  {"Sheet", 30},       {"ID", 1},   {"Name", 12},
                          {"St", 32},    {"Credit", 37},      {"ACME", 1}, {"Acme", 12},
                          {"Total", 12}, {"Agricultural", 12}};
    const std::vector<pdf_word> words = pdf_page_words(pdf, 1);
    for (const at &a : columns) {
      const auto w = std::find_if(words.begin(), words.end(),
                                  [&](const pdf_word &x) { return x.text == a.word; });
      ASSERT_NE(w, words.end()) << a.word;
      EXPECT_NEAR(w->x_min, (a.column - 1) * 7.2, 0.5) << a.word;
    }
    const auto state = std::find_if(words.begin(), words.end(),
                                    [](const pdf_word &x) { return x.text == "state"; });
    ASSERT_NE(state, words.end());
    EXPECT_NEAR(state->x_max, 80 * 7.2, 0.5);
  }
}

}  // namespace

namespace {

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The customers exported: type "C" with the field delimiter given by its code, "Q" each field
// in double quotes, "F" each field at its column; the file compared byte for byte.
TEST_F(GeneratedPrint, AnExportFormWritesItsFile) {
  open();
  customers("Customer export");
  put(28, 1, "Y");
  put(30, 1, "44");
  lines(46, {"'XXXXXXXX'", "'XXXXXXXXXXXXXXXXX'", "'XX'", "#####"});
  struct Case {
    const char *type, *name, *file;
  };
  const Case cases[] = {
      // A record a line, its fields through their masks (the long name cut to its mask),
      // without their blanks, between commas.
      {"C", "export_comma",
       "ACME,Acme Tools Ltd,OH,1250\r\nBOLT,Bolt and Nut Co,OH,300\r\nCART,Cart Hire,PA,75\r\n"
       "DALE,Northern Agricultur,PA,2000\r\nEDGE,Edge Works,TX,10\r\nFERN,Fern Gardens,TX,5\r\n"},
      {"Q", "export_quoted",
       "\"ACME\",\"Acme Tools Ltd\",\"OH\",\"1250\"\r\n"
       "\"BOLT\",\"Bolt and Nut Co\",\"OH\",\"300\"\r\n"
       "\"CART\",\"Cart Hire\",\"PA\",\"75\"\r\n"
       "\"DALE\",\"Northern Agricultur\",\"PA\",\"2000\"\r\n"
       "\"EDGE\",\"Edge Works\",\"TX\",\"10\"\r\n"
       "\"FERN\",\"Fern Gardens\",\"TX\",\"5\"\r\n"},
      // Each field from its column, the rest of the line up to it blank.
      {"F", "export_fixed",
       "ACME       Acme Tools Ltd      OH   1250\r\n"
       "BOLT       Bolt and Nut Co     OH   300\r\n"
       "CART       Cart Hire           PA   75\r\n"
       "DALE       Northern Agricultur PA   2000\r\n"
       "EDGE       Edge Works          TX   10\r\n"
       "FERN       Fern Gardens        TX   5\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    put(29, 1, c.type);
    const std::string file = save_golden(c.name);
    const std::string out = station_.file(std::string(c.name) + ".txt");
    std::string path;
    ASSERT_EQ(run(file, "F;" + out, &path), "");
    EXPECT_EQ(path, out);
    EXPECT_EQ(contents(out), c.file);
  }
}

}  // namespace
