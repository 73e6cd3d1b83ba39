// Report programs in the generator's form printing through the report run time on a fixture
// company: to a PDF read back page by page with pdftotext (the page header's items and title,
// data lines through their masks, a wrapping column, subtotal lines at their breaks, the page
// footer and the finish totals; print detail "S" and "T"), and exports to a text file.
#include <fstream>
#include <string>
#include <vector>

#include "common/rt/userprefs.h"
#include "report/script/dictionary.h"
#include "report/script/runner.h"
#include "testsupport/name_company.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/report_pdf.h"

namespace {

constexpr const char *names_dictionary = R"(
field | NAME     | ID        | STRING   | 10 | 1
field | NAME     | NAME1     | STRING   | 50 | 2
field | NAME     | CITY      | STRING   | 20 | 5
field | NAME     | STATE     | STRING   | 2  | 6
field | NAME     | ZIP       | STRING   | 10 | 7
)";

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ReportPrintTest : public NameCompany {
 protected:
  void SetUp() override {
    NameCompany::SetUp();
    std::string fault;
    ASSERT_TRUE(dict_.read(names_dictionary, &fault)) << fault;
    script::set_dictionary(&dict_);
    up_sign_on("ANN");
    up_store_set_right("ANN", 2, 0, 32);
    const test_name names[] = {
        {"ACME", "Acme Tools Ltd", tn_customer, 0, "Dayton", "OH", "1250"},
        {"BOLT", "Bolt and Nut Co", tn_customer, 0, "Akron", "OH", "300"},
        {"CART", "Cart Hire", 0, 0, "Erie", "PA", "75"},
        {"DALE", "Northern Agricultural Supply Cooperative", 0, 0, "Erie", "PA", "2000"},
        {"EDGE", "Edge Works", 0, 0, "Austin", "TX", "10"},
        {"FERN", "Fern Gardens", 0, 0, "Waco", "TX", "5"},
    };
    for (const test_name &n : names) ASSERT_NE(file_test_name(db_, n), 0) << n.id;
    station_.set_up();
  }
  void TearDown() override {
    station_.tear_down();
    script::set_dictionary(nullptr);
    up_sign_on("");
    NameCompany::TearDown();
  }

  // Runs the program as its launch screen would when the user runs the report at once: its
  // opening of the screen is a call of the report routine. -> "" or the fault; *path the
  // report's output file.
  std::string run(const std::vector<std::string> &lines, const std::string &destination,
                  std::string *path, std::string *printed = nullptr) {
    return station_.run(report_lines(lines), db_, destination, path, printed);
  }

  script::text_dictionary dict_;
  ReportPdfStation station_;
};

// A customer list in the generator's form: a page header with a centred title, the page number
// and a locked title line; data lines through a mask with a wrapping name column; a subtotal
// at each change of state; a page footer with the page's total and a finish with the total of
// all. detail is the form's print detail: "S" leaves the data lines' print statements out, "T"
// every print statement but the finish's.
std::vector<std::string> customer_list(char detail) {
  const bool data = detail == 'D', subtotals = detail != 'T';
  std::vector<std::string> l = {
      "pagelength(20)",
      "bodylength(14)",
      "pagewidth(500)",
      "header(header)",
      "footer(footer)",
      "finish(finish)",
      "screen(screen)",
      "",
      "void screen(),repaint(),tmpidx(),ini_report(),unhelp(),msg_window(),pause()",
      "void put_prompt(),put_scr_title(),put_scr_pmt(),put_status(),rcwrt(),rcwrtd()",
      "void fdput(),lock_title()",
      "word mod_ok(),priv_ok(),get_file_id(),srhs(),rpt_dest(),sel_handle,idx_handle,tmp_handle",
      "word reject_data,prompts_loaded,group_headings,data_selected,gb_row,device,ending",
      "string hd_str(10)[60]",
      "string linebreakxc(),lb_test[10]",
      "double sum1,sum2,sum3,amount",
      "string id[10],name[60],state[2],last_state[2]",
      "_CENTER = 40",
      "sel_handle = open_select(NAME)",
      "prompts_loaded = 0",
      "screen(1|64,1,0L,\"RG_REPORT\")",
      "end",
      "",
      "run_report:",
      "ini_report()",
      "if rpt_dest() & 62 = 0 device = 1 else device = 2",
      "sum1 = 0",
      "sum2 = 0",
      "sum3 = 0",
      "last_state = \"\"",
      "data_selected = 0",
      "put_status(\"Processing...\")",
      "restart(sel_handle)",
      "while select(sel_handle) # 0",
      "call test_subtots",
      "call print_data",
      "endwhile",
      "ending = 1",
      "if data_selected = 1 call test_subtots",
      "_DONE = 1",
      "if #data_selected put_status(\"Nothing to print\") else put_status(\"Done\")",
      "formfeed(1)",
      "return",
      "",
      "print_data:",
      "id = $ID OF NAME$",
      "name = $NAME1 OF NAME$",
      "state = $STATE OF NAME$",
      "amount = $ZIP OF NAME$",
      "sum1 = sum1 + amount",
      "sum2 = sum2 + amount",
      "sum3 = sum3 + amount",
      "string lb1_str1[400],lb1_str2[40]",
      "lb1_str1 = name",
      "linebreakxc(device,lb1_str1,20,lb1_str2,lb1_str1)",
  };
  if (data) {
    l.insert(l.end(), {"??\"{{x0}}'XXXXXX' /XXXXXXXXXXXXXXXXXX/ 'XX' ###,###.##\", &",
                       "id,lb1_str2,state,amount", "while 1 # 0",
                       "lb_test = linebreakxc(device,lb1_str1,20,lb1_str2,lb1_str1)",
                       "if lb_test = \"\" break", "??\"{{x0}}        /XXXXXXXXXXXXXXXXXX/\", &",
                       "lb1_str2", "endwhile"});
  }
  l.insert(l.end(), {"last_state = state", "data_selected = 1", "return", "", "test_subtots:",
                     "if ending = 1 or (last_state # \"\" and $STATE OF NAME$ # last_state) &",
                     "  call print_subtot1", "return", "", "print_subtot1:"});
  if (subtotals)
    l.insert(l.end(),
             {"??\"{{x4}}Total for 'XX' ###,###.##\", &", "last_state,sum1", "linefeed(1)"});
  l.insert(l.end(), {"sum1 = 0", "return", "", "footer:"});
  if (subtotals) l.insert(l.end(), {"??\"{{x0}}End of page ###\", &", "_PAGE"});
  l.insert(l.end(), {"sum2 = 0",
                     "return",
                     "",
                     "finish:",
                     "??\"{{x0}}Grand total ###,###.##\", &",
                     "sum3",
                     "return",
                     "",
                     "header:",
                     "hd_str(1) = _PAGE",
                     "??[0,0]\"{{cn39.50}}Customer list\"",
                     "??[1,0]\"Page: ###\",hd_str(1)",
                     "string title1[60]",
                     "title1 = \"ID     Name                 St  Amount\"",
                     "??[2,0]title1",
                     "lock_title(title1,1)",
                     "_ROW = 4",
                     "return",
                     "",
                     "build_screen:",
                     "put_scr_title(\"Customers\")",
                     "return",
                     "",
                     "preload_pmts:",
                     "return",
                     "",
                     "screen:",
                     "goto build_screen",
                     "goto preload_pmts",
                     "goto run_report"});
  return l;
}

std::vector<std::string> page_lines(const std::string &pdf, int page) {
  return pdf_page_lines(pdf, page);
}

std::string joined(const std::vector<std::string> &lines) {
  return joined_lines(lines);
}

TEST_F(ReportPrintTest, TheCustomerListPrintsItsPagesToAPdf) {
  std::string pdf;
  std::string printed;
  ASSERT_EQ(run(customer_list('D'), "A", &pdf, &printed), "");
  ASSERT_EQ(pdf_pages(pdf), 2) << pdf;
  const std::vector<std::string> one = page_lines(pdf, 1), two = page_lines(pdf, 2);
  // Page 1: the header's rows, the body from row 5, a line per state break, then its footer.
  const std::vector<std::string> first = {
      "Customer list",
      "Page: 1",
      "ID Name St Amount",
      "ACME Acme Tools Ltd OH 1,250.00",
      "BOLT Bolt and Nut Co OH 300.00",
      "Total for OH 1,550.00",
      "CART Cart Hire PA 75.00",
      "DALE Northern PA 2,000.00",
      "Agricultural Supply",
      "Cooperative",
      "Total for PA 2,075.00",
      "End of page 1",
  };
  EXPECT_EQ(joined(one), joined(first));
  const std::vector<std::string> second = {
      "Customer list",
      "Page: 2",
      "ID Name St Amount",
      "EDGE Edge Works TX 10.00",
      "FERN Fern Gardens TX 5.00",
      "Total for TX 15.00",
      "Grand total 3,640.00",
      "End of page 2",
  };
  EXPECT_EQ(joined(two), joined(second));
}

}  // namespace

namespace {

// A finish that finds the body of the last page full prints on a page of its own, below that
// page's header and above its footer, not over the footer of the full page.
TEST_F(ReportPrintTest, AFinishAfterAFullBodyBeginsAPage) {
  std::vector<std::string> program = customer_list('D');
  for (std::string &l : program)
    if (l == "bodylength(14)") l = "bodylength(18)";  // the fourteen body rows end the body
  std::string pdf;
  ASSERT_EQ(run(program, "A", &pdf), "");
  ASSERT_EQ(pdf_pages(pdf), 2) << pdf;
  const std::vector<std::string> one = page_lines(pdf, 1);
  ASSERT_GE(one.size(), 2u);
  EXPECT_EQ(one[one.size() - 2], "Total for TX 15.00");
  EXPECT_EQ(one.back(), "End of page 1");
  EXPECT_EQ(joined(page_lines(pdf, 2)), joined({"Customer list", "Page: 2", "ID Name St Amount",
                                                "Grand total 3,640.00", "End of page 2"}));
}

}  // namespace

namespace {

// "S" prints the subtotals, the footer and the finish but no data line; "T" the finish alone
// below the page header.
TEST_F(ReportPrintTest, SummaryAndTotalsOnlyLeaveTheirLinesOut) {
  struct Case {
    char detail;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {'S',
       {"Customer list", "Page: 1", "ID Name St Amount", "Total for OH 1,550.00",
        "Total for PA 2,075.00", "Total for TX 15.00", "Grand total 3,640.00", "End of page 1"}},
      {'T', {"Customer list", "Page: 1", "ID Name St Amount", "Grand total 3,640.00"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.detail);
    std::string pdf;
    ASSERT_EQ(run(customer_list(c.detail), "A", &pdf), "");
    ASSERT_EQ(pdf_pages(pdf), 1) << pdf;
    EXPECT_EQ(joined(page_lines(pdf, 1)), joined(c.lines));
  }
}

}  // namespace

namespace {

// A data export in the generator's form: type 'C' (the field delimiter between the fields),
// 'Q' (each field in double quotes) or 'F' (each field at its column).
std::vector<std::string> customer_export(char type) {
  std::vector<std::string> l = {
      "pagelength(66)",
      "bodylength(66)",
      std::string("pagewidth(") + (type == 'F' ? "1000" : "4000") + ")",
      "screen(screen)",
      "void screen(),repaint(),tmpidx(),ini_report(),unhelp(),msg_window(),pause()",
      "void put_prompt(),put_scr_title(),put_scr_pmt(),put_status(),rcwrt(),rcwrtd()",
      "void fdput(),lock_title()",
      "void using()",
      "word mod_ok(),priv_ok(),get_file_id(),srhs(),rpt_dest(),sel_handle,idx_handle,tmp_handle",
      "word reject_data,prompts_loaded,group_headings,data_selected,gb_row,device",
      "_ENVIRONMENT = (1<<10)",
      "sel_handle = open_select(NAME)",
      "prompts_loaded = 0",
      "screen(1|64,1,0L,\"RG_REPORT\")",
      "end",
      "",
      "run_report:",
      "ini_report()",
      "if rpt_dest() & 62 = 0 device = 1 else device = 2",
  };
  if (type != 'F') l.push_back("strsiz(256)");
  l.insert(l.end(), {"data_selected = 0", "restart(sel_handle)", "while select(sel_handle) # 0",
                     "call print_data", "endwhile", "_DONE = 1", "formfeed(1)", "return", "",
                     "print_data:"});
  l.push_back(type == 'F' ? "string exp1_str[250],exp3_str[250]"
                          : "string exp1_str[250],exp2_str[1000],exp3_str[250]");
  const char *columns[][3] = {{"'XXXXXXXX'", "$ID OF NAME$", "0"},
                              {"'XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX'", "$NAME1 OF NAME$", "10"},
                              {"#####", "$ZIP OF NAME$", "45"}};
  for (size_t c = 0; c < 3; ++c) {
    if (type == 'Q') l.push_back(c == 0 ? "??str(chr(34));" : "??str(chr(34))+\",\"+chr(34);");
    if (type == 'C' && c > 0) l.push_back("??\",\";");
    l.push_back(std::string("using(sizeof(exp1_str)-1,\"") + columns[c][0] + "\",exp1_str,str(" +
                columns[c][1] + "),0L)");
    l.push_back("exp1_str = ltrim(rtrim(exp1_str))");
    l.push_back(type == 'F' ? std::string("??[") + columns[c][2] + "]exp1_str;" : "??exp1_str;");
  }
  if (type == 'Q') l.push_back("??str(chr(34));");
  l.insert(l.end(),
           {"linefeed(1)", "return", "", "build_screen:", "return", "", "preload_pmts:", "return",
            "", "screen:", "goto build_screen", "goto preload_pmts", "goto run_report"});
  return l;
}

TEST_F(ReportPrintTest, AnExportWritesARecordALineToItsFile) {
  struct Case {
    char type;
    const char *file;
  };
  const Case cases[] = {
      {'C',
       "ACME,Acme Tools Ltd,1250\r\nBOLT,Bolt and Nut Co,300\r\nCART,Cart Hire,75\r\n"
       "DALE,Northern Agricultural Supply Coope,2000\r\nEDGE,Edge Works,10\r\nFERN,Fern "
       "Gardens,5\r\n"},
      {'Q',
       "\"ACME\",\"Acme Tools Ltd\",\"1250\"\r\n\"BOLT\",\"Bolt and Nut Co\",\"300\"\r\n"
       "\"CART\",\"Cart Hire\",\"75\"\r\n\"DALE\",\"Northern Agricultural Supply "
       "Coope\",\"2000\"\r\n"
       "\"EDGE\",\"Edge Works\",\"10\"\r\n\"FERN\",\"Fern Gardens\",\"5\"\r\n"},
      {'F',
       "ACME      Acme Tools Ltd                     1250\r\n"
       "BOLT      Bolt and Nut Co                    300\r\n"
       "CART      Cart Hire                          75\r\n"
       "DALE      Northern Agricultural Supply Coope 2000\r\n"
       "EDGE      Edge Works                         10\r\n"
       "FERN      Fern Gardens                       5\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    const std::string file = station_.file(std::string("export_") + c.type + ".txt");
    std::string path;
    ASSERT_EQ(run(customer_export(c.type), "F;" + file, &path), "");
    EXPECT_EQ(path, file);
    EXPECT_EQ(contents(file), c.file);
  }
}

}  // namespace

namespace {

std::vector<std::string> generated_program(const std::string &name) {
  std::vector<std::string> lines;
  std::ifstream in(std::string(GENERATED_GOLDEN) + "/" + name, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The generator's own programs of its fixture forms, as it wrote them, run on the customers
// and print through the run time: the finish of "sub_totals" (its total under a double rule),
// and the group headings of "sub_headings": both at the first customer (an old value not yet
// kept is the value itself), then the one whose break comes at each customer.
TEST_F(ReportPrintTest, TheGeneratorsProgramsPrintToAPdf) {
  struct Case {
    const char *name;
    std::vector<std::string> lines;  // of its one page; none: it prints nothing
  };
  const Case cases[] = {
      {"sub_totals.txt", {"0"}},
      {"sub_headings.txt", {"1", "0", "1", "1", "1"}},
      {"sub_footer.txt", {}},
      {"plain.txt", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> program = generated_program(c.name);
    ASSERT_FALSE(program.empty());
    std::string pdf;
    ASSERT_EQ(run(program, "A", &pdf), "");
    if (c.lines.empty()) continue;
    ASSERT_EQ(pdf_pages(pdf), 1);
    EXPECT_EQ(joined(page_lines(pdf, 1)), joined(c.lines));
  }
}

}  // namespace

namespace {

// A fault in the page header stops the program at the header's line, once the run time is back
// from the page it was making; a fault in the finish the same, as the report ends.
TEST_F(ReportPrintTest, AFaultInThePageHeaderStopsTheProgramAtItsLine) {
  const std::vector<std::string> program = {
      "header(header)",    "word n,zero", "void ini_report()", "ini_report()", "??\"first line\"",
      "??\"second line\"", "end",         "header:",           "n = 1 / zero", "return"};
  std::string pdf;
  EXPECT_EQ(run(program, "A", &pdf), "run: Report CUSTLIST, line 9: a division by zero");
  // The same in the finish, which runs as the report ends.
  std::vector<std::string> finish = program;
  finish[0] = "finish(header)";
  EXPECT_EQ(run(finish, "A", &pdf), "run: Report CUSTLIST, line 9: a division by zero");
}

}  // namespace

namespace {

// The hot-spot codes and the broken lines go into the array elements the statements name.
TEST_F(ReportPrintTest, HotSpotsAndBrokenLinesFillTheElementsNamed) {
  const std::vector<std::string> program = {
      "string hot_var(3)[40],lb(2)[30],linebreakxc(),lb_test[10]",
      "void get_hotspot(),get_hotspot_ex()",
      "get_hotspot(hot_var(2),4096,\"NAME\")",
      "get_hotspot_ex(hot_var(3),8192,\"SI\",2,0,1)",
      "lb(1) = \"Bolt and Nut Co\"",
      "lb_test = linebreakxc(1,lb(1),8,lb(2),lb(1))",
      "?? hot_var(1);\"|\";hot_var(2);\"|\";hot_var(3)",
      "?? lb_test;\"|\";lb(2);\"|\";lb(1)"};
  std::string pdf, printed;
  ASSERT_EQ(run(program, "A", &pdf, &printed), "");
  EXPECT_EQ(printed, "|{{dd=NAME,4096}}|{{ddx=SI,8192,2,0,1}}\nBolt and|Bolt and|Nut Co\n");
}

}  // namespace
