// Compiled report programs: run_report_form files a form's program as the dictionary entry of
// its name and runs it ("/D" only compiles, leaving run_result nonzero after a fault), and the
// `run` registry runs a name it does not hold from that entry. What a run prints goes to where
// the station's forms go, here a PDF read back page by page; its box shows only the status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/run.h"
#include "common/rt/sysbase.h"
#include "report/script/compiled.h"
#include "report/script/tests/pdf_station.h"
#include "testsupport/db_fixture.h"

namespace {

const std::vector<std::string> sound = {"word i,t",  "t = 0", "for i = 1 to 4",
                                        "t = t + i", "next",  "?? \"Total \";t"};
// Line 3 of the program (line 9 of the file) is outside the language.
const std::vector<std::string> faulty = {"word a", "a = 1", "a += 2", "?? \"ran\""};
// Runs into its array's end on line 3 of the program.
const std::vector<std::string> overrun = {"string hd_str(10)[60]", "hd_str(10) = \"x\"",
                                          "hd_str(11) = \"y\"", "?? \"after\""};

class CompiledTest : public DbFixture {
 protected:
  void SetUp() override {
    const char *tmp = getenv("TMPDIR");
    const std::string print_tmp = tmp && *tmp ? tmp : "/tmp";
    DbFixture::SetUp();
    db_ = open_new();
    ASSERT_GT(db_, 0);
    pws_->db_number = static_cast<uint16_t>(db_);
    globals_block()->run_result.store(-1);
    station_.set_up(print_tmp);
    msg_log_clear();
  }
  void TearDown() override {
    station_.tear_down();
    DbFixture::TearDown();
  }

  // A form file of those program lines (the form part cut short): the path.
  std::string form(const std::string &name, const std::vector<std::string> &lines) {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out << "{        }!" << std::string(68, '*') << "\r\n"
        << "{B1      }! " << name << "\r\n"
        << "{B2      }! A report\r\n"
        << "{        }!\r\n"
        << "{        }!" << std::string(68, '*') << "\r\n"
        << "{        }! *** Report code begins here. ***\r\n"
        << "{        }!\r\n";
    for (const std::string &l : lines) out << "{CODE    } " << l << "\r\n";
    return p;
  }

  int32_t run_form(const std::string &argument) {
    std::memset(pws_->func_arg, 0, sizeof pws_->func_arg);
    std::strncpy(pws_->func_arg, argument.c_str(), sizeof pws_->func_arg - 1);
    const pdf_station::printing printing(station_);
    return run_report_form();
  }
  int32_t run_name(const char *command, int32_t *result) {
    const pdf_station::printing printing(station_);
    return run_start(command, result);
  }

  // The text of the PDFs printed since *seen of them were there, its pages' lines one after
  // the other ("" when none was printed); *seen becomes their count.
  std::string printed(size_t *seen) {
    const std::vector<std::string> pdfs = station_.pdfs();
    std::string text;
    for (size_t k = *seen; k < pdfs.size(); ++k)
      for (int page = 1; page <= pdf_pages(pdfs[k]); ++page)
        for (const std::string &l : pdf_station::page_lines(pdfs[k], page)) text += l + "\n";
    *seen = pdfs.size();
    return text;
  }

  // The messages shown in a box since the log was cleared (not the status line; not the
  // engine's notes on a database it made larger).
  static std::vector<std::string> shown() {
    std::vector<std::string> said;
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (msg_log_kind(i) == msg_kind_show &&
          std::strncmp(msg_log_text(i), "Expand database", 15) != 0)
        said.push_back(msg_log_text(i));
    return said;
  }

  static int64_t run_result() { return globals_block()->run_result.load(); }

  int16_t db_ = 0;
  pdf_station station_;
};

TEST_F(CompiledTest, RunReportFormFilesTheEntryUnderItsNameAndRunsIt) {
  const std::string p = form("monthly.R$G", sound);
  EXPECT_EQ(run_form(p), report_compiled);
  EXPECT_EQ(run_result(), report_compiled);
  size_t seen = 0;
  EXPECT_EQ(printed(&seen), "Total 10\n") << "what the program printed went to the PDF";
  EXPECT_EQ(seen, 1u);
  EXPECT_FALSE(logged("Total")) << "and is no message";

  script::compiled_report r;
  ASSERT_TRUE(script::find_compiled(db_, "monthly", &r));
  EXPECT_EQ(r.name, "MONTHLY");
  EXPECT_EQ(r.form_path, p);
  ASSERT_EQ(r.lines.size(), sound.size() + 1) << "the empty comment line after the banner too";
  EXPECT_EQ(r.lines[1].number, 8);
  EXPECT_EQ(r.lines[1].text, "word i,t") << "kept without its tag";
  EXPECT_FALSE(script::find_compiled(db_, "weekly", nullptr));
}

// A report of two pages: each with its header and footer, the body's lines between them.
TEST_F(CompiledTest, TheReportPrintsItsPagesToThePdfAndTheBoxShowsItsStatus) {
  const std::vector<std::string> visits = {"void ini_report(),put_status()",
                                           "pagelength(8)",
                                           "bodylength(6)",
                                           "header(header)",
                                           "footer(footer)",
                                           "word i",
                                           "ini_report()",
                                           "for i = 1 to 7",
                                           "??\"Visit ###\", i",
                                           "next",
                                           "_DONE = 1",
                                           "put_status(\"Done\")",
                                           "formfeed(1)",
                                           "end",
                                           "",
                                           "header:",
                                           "??[0,0]\"Visits\"",
                                           "_ROW = 2",
                                           "return",
                                           "",
                                           "footer:",
                                           "??\"End of page ###\", _PAGE",
                                           "return"};
  EXPECT_EQ(run_form(form("visits.R$G", visits)), report_compiled);
  const std::vector<std::string> pdfs = station_.pdfs();
  ASSERT_EQ(pdfs.size(), 1u);
  ASSERT_EQ(pdf_pages(pdfs[0]), 2);
  std::string one, two;
  for (const std::string &l : pdf_station::page_lines(pdfs[0], 1)) one += l + "\n";
  for (const std::string &l : pdf_station::page_lines(pdfs[0], 2)) two += l + "\n";
  EXPECT_EQ(one, "Visits\nVisit 1\nVisit 2\nVisit 3\nVisit 4\nEnd of page 1\n");
  EXPECT_EQ(two, "Visits\nVisit 5\nVisit 6\nVisit 7\nEnd of page 2\n");
  EXPECT_EQ(shown(), std::vector<std::string>{"Done"});
}

// What a run leaves: the report in the PDF (none when nothing was printed), the box with the
// program's own messages and status only, a fault named with its line.
TEST_F(CompiledTest, TheBoxShowsTheStatusAndMessagesButNeverTheReport) {
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    int32_t result;
    const char *printed;
    std::vector<std::string> said;  // the messages shown, in order
  };
  const Case cases[] = {
      {"nothing",
       {"void put_status()", "put_status(\"Nothing to print\")"},
       report_compiled,
       "",
       {"Nothing to print"}},
      {"silent", {"word i", "i = 1"}, report_compiled, "", {}},
      {"noted",
       {"void msg_window(),put_status()", "msg_window(\"Dates \",\"checked\")", "?? \"Line one\"",
        "put_status(\"Processing...\")", "put_status(\"Done\")"},
       report_compiled,
       "Line one\n",
       {"Dates checked\xFE"
        "Done"}},
      {"stops",
       {"void put_status()", "string hd_str(2)[10]", "?? \"Before the fault\"",
        "put_status(\"Processing...\")", "hd_str(3) = \"x\"", "?? \"after\""},
       report_run_fault,
       nullptr,
       {"Report STOPS, line 12: the subscript 3 of 'hd_str' is beyond its 2 elements"}},
  };
  size_t seen = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    msg_log_clear();
    EXPECT_EQ(run_form(form(std::string(c.name) + ".R$G", c.lines)), c.result);
    const std::string text = printed(&seen);
    if (c.printed) {
      EXPECT_EQ(text, c.printed);
    }
    EXPECT_EQ(text.find("after"), std::string::npos);
    EXPECT_EQ(shown(), c.said);
  }
}

// A report that cannot go where the forms go is no success: the run time says why, and the
// status the program left ("Done") is not shown.
TEST_F(CompiledTest, AReportThatCannotBePrintedSaysSo) {
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", path("no such folder").c_str()), up_ok);
  const std::string p =
      form("lost.R$G", {"void put_status()", "?? \"Total\"", "put_status(\"Done\")"});
  EXPECT_EQ(run_form(p), report_not_printed);
  EXPECT_EQ(run_result(), report_not_printed);
  EXPECT_TRUE(logged("No PDF file can be made in the folder"));
  const std::vector<std::string> said = shown();
  EXPECT_EQ(std::count(said.begin(), said.end(), "Done"), 0);
  size_t seen = 0;
  EXPECT_EQ(printed(&seen), "");
}

TEST_F(CompiledTest, CompileOnlyLeavesRunResultNonzeroAfterAFault) {
  struct Case {
    const char *name;
    const std::vector<std::string> *lines;
    const char *suffix;
    int64_t result;
    bool filed;
    const char *message;  // part of the message shown; null: none is
  };
  const Case cases[] = {
      {"sound", &sound, "/D", report_compiled, true, nullptr},
      {"faulty", &faulty, "/D", report_refused, false, "Report FAULTY, line 10: "},
      {"faulty2", &faulty, "", report_refused, false, "Report FAULTY2, line 10: "},
      // A run fault is no fault of the compile.
      {"overrun", &overrun, "/D", report_compiled, true, nullptr},
      {"overrun2", &overrun, "", report_run_fault, true,
       "Report OVERRUN2, line 10: the subscript 11 of 'hd_str' is beyond its 10 elements"},
  };
  for (const Case &c : cases) {
    const std::string p = form(std::string(c.name) + ".R$G", *c.lines);
    EXPECT_EQ(run_form(p + c.suffix), c.result) << c.name;
    EXPECT_EQ(run_result(), c.result) << c.name;
    EXPECT_EQ(script::find_compiled(db_, c.name, nullptr), c.filed) << c.name;
    if (c.message) {
      EXPECT_TRUE(logged(c.message)) << c.name;
    } else {
      std::string named = std::string("Report ") + c.name + ",";
      for (char &ch : named) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_FALSE(logged(named.c_str())) << c.name << ": compiled only, nothing is shown";
    }
    EXPECT_FALSE(logged("ran")) << c.name;
    EXPECT_FALSE(logged("after")) << c.name;
  }
}

TEST_F(CompiledTest, FormsThatCannotBeCompiledAreNamed) {
  struct Case {
    const char *argument;
    const char *message;
  };
  const std::string missing = path("none.R$G");
  const std::string no_code = path("plain.R$G");
  std::ofstream(no_code, std::ios::binary) << "{B1      }! plain\r\n";
  const Case cases[] = {
      {"", "expected the path of a form file"},
      {"/D", "expected the path of a form file"},
      {missing.c_str(), "Report NONE: the form"},
      {no_code.c_str(), "holds no report code"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run_form(c.argument), report_no_form) << c.argument;
    EXPECT_EQ(run_result(), report_no_form) << c.argument;
    EXPECT_TRUE(logged(c.message)) << c.argument;
  }
}

TEST_F(CompiledTest, TheDesignersBackslashPathAndACompileAgainReplaceTheEntry) {
  std::string p = form("weekly.r$g", sound);
  for (char &c : p)
    if (c == '/') c = '\\';
  ASSERT_EQ(run_form(p + "/D"), report_compiled);
  form("weekly.r$g", {"?? \"second\""});
  ASSERT_EQ(run_form(p), report_compiled);
  size_t seen = 0;
  EXPECT_EQ(printed(&seen), "second\n");
  script::compiled_report r;
  ASSERT_TRUE(script::find_compiled(db_, "WEEKLY", &r));
  EXPECT_EQ(r.form_path, p);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[1].text, "?? \"second\"");
}

TEST_F(CompiledTest, TheRunRegistryRunsACompiledNameAndStillRefusesAnUnknownOne) {
  ASSERT_EQ(run_form(form("monthly.R$G", sound) + "/D"), report_compiled);
  struct Case {
    const char *command;
    int32_t rc;
    int32_t result;
  };
  const Case cases[] = {
      {"monthly", run_ok, report_compiled},
      {"MONTHLY\xFE-L", run_ok, report_compiled},  // the designer's check-and-run
      {"monthly 1001 1009", run_ok, report_compiled},
      {"yearly", run_not_found, -1},
  };
  size_t seen = 0;
  for (const Case &c : cases) {
    msg_log_clear();
    int32_t result = -1;
    EXPECT_EQ(run_name(c.command, &result), c.rc) << c.command;
    EXPECT_EQ(result, c.result) << c.command;
    EXPECT_EQ(shown(), std::vector<std::string>{}) << c.command << ": nothing to say";
    EXPECT_EQ(printed(&seen), c.rc == run_ok ? "Total 10\n" : "") << c.command;
  }
  // run_program: the name in func_arg.
  std::strcpy(pws_->func_arg, "yearly");
  EXPECT_EQ(sb_run_program(), sb_refused);
  EXPECT_TRUE(logged("?Can't run yearly"));
  std::strcpy(pws_->func_arg, "Monthly");
  {
    const pdf_station::printing printing(station_);
    EXPECT_EQ(sb_run_program(), sb_ok);
  }
  EXPECT_EQ(printed(&seen), "Total 10\n");
}

TEST_F(CompiledTest, AnEntryIsCheckedAgainBeforeItRuns) {
  script::compiled_report r;
  r.name = "BROKEN";
  r.lines = {{4, "word a"}, {5, "?? \"ran\""}, {6, "a += 1"}};
  ASSERT_TRUE(script::store_compiled(db_, r));
  int32_t result = 0;
  ASSERT_EQ(run_name("broken", &result), run_ok);
  EXPECT_EQ(result, report_refused);
  EXPECT_TRUE(logged("Report BROKEN, line 6: "));
  EXPECT_FALSE(logged("ran"));
}

TEST_F(CompiledTest, NamesOfEntries) {
  struct Case {
    const char *path;
    const char *name;
  };
  const Case cases[] = {
      {"/forms/monthly.R$G", "MONTHLY"},
      {"C:\\forms\\Sales.by.month.r$g", "SALES"},
      {"weekly", "WEEKLY"},
      {"/forms/", ""},
      {"/forms/.R$G", ""},
      {"/forms/abcdefghijklmnopqrstuvwxyz12345.R$G", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(script::compiled_name(c.path), c.name) << c.path;
}

}  // namespace
