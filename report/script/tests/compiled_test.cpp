// Compiled report programs: run_report_form files a form's program as the dictionary entry of
// its name and runs it ("/D" only compiles, leaving run_result nonzero after a fault), and the
// `run` registry runs a name it does not hold from that entry.
#include <gtest/gtest.h>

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
    DbFixture::SetUp();
    db_ = open_new();
    ASSERT_GT(db_, 0);
    pws_->db_number = static_cast<uint16_t>(db_);
    globals_block()->run_result.store(-1);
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
    return run_report_form();
  }

  static int64_t run_result() { return globals_block()->run_result.load(); }

  int16_t db_ = 0;
};

TEST_F(CompiledTest, RunReportFormFilesTheEntryUnderItsNameAndRunsIt) {
  const std::string p = form("monthly.R$G", sound);
  EXPECT_EQ(run_form(p), report_compiled);
  EXPECT_EQ(run_result(), report_compiled);
  EXPECT_TRUE(logged("Total 10")) << "what the program printed is shown";

  script::compiled_report r;
  ASSERT_TRUE(script::find_compiled(db_, "monthly", &r));
  EXPECT_EQ(r.name, "MONTHLY");
  EXPECT_EQ(r.form_path, p);
  ASSERT_EQ(r.lines.size(), sound.size() + 1) << "the empty comment line after the banner too";
  EXPECT_EQ(r.lines[1].number, 8);
  EXPECT_EQ(r.lines[1].text, "word i,t") << "kept without its tag";
  EXPECT_FALSE(script::find_compiled(db_, "weekly", nullptr));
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
  EXPECT_TRUE(logged("second"));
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
  for (const Case &c : cases) {
    const int32_t before = log_count();
    int32_t result = -1;
    EXPECT_EQ(run_start(c.command, &result), c.rc) << c.command;
    EXPECT_EQ(result, c.result) << c.command;
    EXPECT_EQ(log_count() > before, c.rc == run_ok) << c.command;
    if (c.rc == run_ok) {
      EXPECT_TRUE(logged("Total 10")) << c.command;
    }
  }
  // run_program: the name in func_arg.
  std::strcpy(pws_->func_arg, "yearly");
  EXPECT_EQ(sb_run_program(), sb_refused);
  EXPECT_TRUE(logged("?Can't run yearly"));
  std::strcpy(pws_->func_arg, "Monthly");
  EXPECT_EQ(sb_run_program(), sb_ok);
}

TEST_F(CompiledTest, AnEntryIsCheckedAgainBeforeItRuns) {
  script::compiled_report r;
  r.name = "BROKEN";
  r.lines = {{4, "word a"}, {5, "?? \"ran\""}, {6, "a += 1"}};
  ASSERT_TRUE(script::store_compiled(db_, r));
  int32_t result = 0;
  ASSERT_EQ(run_start("broken", &result), run_ok);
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
