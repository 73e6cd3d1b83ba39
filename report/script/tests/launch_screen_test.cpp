// The launch screen of a report program: built by the program's own routines, typed into, run
// with F10 or Enter on its last prompt, left with Esc; its prompt routines and computed defaults;
// and the screen record it is compiled into under "RG_REPORT".
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/pws.h"
#include "common/rt/field.h"
#include "report/script/dictionary.h"
#include "report/script/launch_screen.h"
#include "report/script/report_print.h"
#include "report/script/runner.h"
#include "report/script/tests/launch_fixture.h"
#include "report/script/tests/memory_company.h"
#include "report/script/tests/pdf_station.h"
#include "screen/defs/screen_source.h"

namespace {

using namespace company_fixture;
using script::launch_key;
using script::launch_key_kind;

// Keys given in advance; what the screen showed after each (its values and the cursor).
class scripted_keys : public script::launch_keys {
 public:
  explicit scripted_keys(std::vector<launch_key> keys) : keys_(std::move(keys)) {}
  bool next(launch_key *k) override {
    if (at_ >= keys_.size()) return false;
    *k = keys_[at_++];
    return true;
  }
  void shown(const script::launch_screen &s) override { seen.push_back(s); }
  std::vector<script::launch_screen> seen;

 private:
  std::vector<launch_key> keys_;
  size_t at_ = 0;
};

launch_key typed(const char *t) {
  return {launch_key_kind::text, t};
}
const launch_key f10{launch_key_kind::f10, ""}, esc{launch_key_kind::esc, ""},
    enter{launch_key_kind::enter, ""}, tab{launch_key_kind::tab, ""},
    back{launch_key_kind::back, ""}, rubout{launch_key_kind::backspace, ""};

class LaunchScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string fault;
    ASSERT_TRUE(dict_.read(company_dictionary, &fault)) << fault;
    script::set_dictionary(&dict_);
    auto &db = company_.dbs[1];
    add_invoice(db, 4096, 1003, feb_1_2026, "BOLT", 0, {});
    add_invoice(db, 4110, 1001, mar_3_2026, "ACME", 0, {});
    add_invoice(db, 4124, 1004, jan_5_2026, "ACME", 0, {});
    add_invoice(db, 4138, 1002, feb_1_2026, "BOLT", 0, {});
  }
  void TearDown() override { script::set_dictionary(nullptr); }

  // Runs the lines with the keys: what the program printed, or its fault.
  std::string run(const std::vector<std::string> &lines, scripted_keys *keys) {
    if (!p_.load("LAUNCH", numbered_lines(lines))) return "load: " + p_.message();
    p_.set_records(&company_);
    p_.set_launch_keys(keys);
    if (!p_.run()) return "run: " + p_.message();
    return p_.output();
  }
  std::string var(const char *name) {
    std::string v;
    return p_.value(name, &v) ? v : "?";
  }

  script::text_dictionary dict_;
  memory_company company_;
  script::program p_;
};

TEST_F(LaunchScreenTest, PrintsOnlyTheInvoicesOfTheTypedDates) {
  // Typed as a user types: digits into the picture, Tab to the end date, F10 to run.
  scripted_keys keys({typed("020126"), tab, typed("022826"), f10});
  EXPECT_EQ(run(launch_fixture_lines(), &keys), "Invoice 1002 BOLT\nInvoice 1003 BOLT\n");
  EXPECT_EQ(p_.status(), "Done");
  ASSERT_FALSE(keys.seen.empty());
  const script::launch_screen &last = keys.seen.back();
  EXPECT_EQ(last.value("01"), "02/01/26");
  EXPECT_EQ(last.value("02"), "02/28/26");
  EXPECT_EQ(last.runs(), 1);
  EXPECT_EQ(last.cursor(), 0u) << "after the run the screen starts again at its first prompt";
  EXPECT_EQ(var("left1"), "1");
}

TEST_F(LaunchScreenTest, TheDefaultsRunWhenNothingIsTyped) {
  // The start date computed by preload_pmts, the end date the form's own.
  scripted_keys keys({f10});
  EXPECT_EQ(run(launch_fixture_lines(), &keys),
            "Invoice 1001 ACME\nInvoice 1002 BOLT\nInvoice 1003 BOLT\nInvoice 1004 ACME\n");
  ASSERT_FALSE(keys.seen.empty());
  EXPECT_EQ(keys.seen.front().value("01"), "01/01/26");
  EXPECT_EQ(keys.seen.front().value("02"), "12/31/26");
  EXPECT_EQ(keys.seen.front().title(), "Invoices by date");
}

TEST_F(LaunchScreenTest, TheComputedDefaultIsLoadedOnce) {
  // build_screen calls preload_pmts and the screen enters it again; a second run from the
  // screen keeps what the user typed over the default.
  scripted_keys keys({typed("030126"), enter, enter, f10});
  EXPECT_EQ(run(launch_fixture_lines(), &keys), "Invoice 1001 ACME\nInvoice 1001 ACME\n");
  EXPECT_EQ(var("loads"), "1");
  EXPECT_EQ(keys.seen.back().runs(), 2);
  EXPECT_EQ(keys.seen.back().value("01"), "03/01/26");
}

TEST_F(LaunchScreenTest, EscLeavesWithoutRunning) {
  for (const std::vector<launch_key> &k :
       {std::vector<launch_key>{esc, f10}, {typed("020126"), tab, esc, enter}, {}}) {
    scripted_keys keys(k);
    EXPECT_EQ(run(launch_fixture_lines(), &keys), "");
    EXPECT_EQ(p_.status(), "");
    EXPECT_EQ(var("loads"), "1");
  }
}

TEST_F(LaunchScreenTest, EnterRunsOnlyFromTheLastPrompt) {
  scripted_keys keys({typed("030126"), enter});
  EXPECT_EQ(run(launch_fixture_lines(), &keys), "");
  EXPECT_EQ(keys.seen.back().cursor(), 1u);
  EXPECT_EQ(var("left1"), "1");
  scripted_keys twice({typed("030126"), enter, back, typed("020126"), enter, enter});
  EXPECT_EQ(run(launch_fixture_lines(), &twice),
            "Invoice 1001 ACME\nInvoice 1002 BOLT\nInvoice 1003 BOLT\n");
  EXPECT_EQ(var("left1"), "2") << "prompt 1 is left twice, each time by Enter";
}

TEST_F(LaunchScreenTest, TypingGoesThroughThePicture) {
  struct typing_case {
    std::vector<launch_key> keys;
    const char *value;
  };
  const typing_case cases[] = {
      {{typed("020126")}, "02/01/26"},
      {{typed("02/01/26")}, "02/01/26"},
      {{typed("0x2a0-1")}, "02/01"},
      {{typed("0201269999")}, "02/01/26"},
      {{typed("0201"), rubout, typed("5")}, "02/05"},
      {{rubout}, ""},
  };
  for (const typing_case &c : cases) {
    std::vector<launch_key> k = c.keys;
    k.push_back(tab);
    k.push_back(esc);
    scripted_keys keys(k);
    run(launch_fixture_lines(), &keys);
    EXPECT_EQ(keys.seen.back().value("01"), c.value) << c.value;
  }
}

TEST_F(LaunchScreenTest, FaultsAndEndInTheScreenRoutines) {
  std::vector<std::string> lines = launch_fixture_lines();
  // A fault in a prompt's routine stops the program and names the routine's line.
  std::vector<std::string> faulty = lines;
  size_t line = 0;
  for (size_t k = 0; k < faulty.size(); ++k)
    if (faulty[k] == "left1 = left1 + 1") faulty[k] = "left1 = 1 / 0", line = k + 1;
  scripted_keys keys({tab, f10});
  const std::string r = run(faulty, &keys);
  EXPECT_EQ(r, "run: Report LAUNCH, line " + std::to_string(line) + ": a division by zero");
  EXPECT_EQ(p_.output(), "");
  // "end" in a routine of the screen ends the program there.
  std::vector<std::string> ending = lines;
  for (std::string &l : ending)
    if (l == "left1 = left1 + 1") l = "end";
  scripted_keys more({tab, f10});
  EXPECT_EQ(run(ending, &more), "");
}

TEST_F(LaunchScreenTest, WithoutTheScreenRoutineNothingIsEntered) {
  std::vector<std::string> lines = launch_fixture_lines();
  lines[0] = "";
  scripted_keys keys({f10});
  EXPECT_EQ(run(lines, &keys), "");
  EXPECT_EQ(var("loads"), "0");
  EXPECT_TRUE(keys.seen.back().prompts().empty());
  EXPECT_EQ(keys.seen.back().runs(), 1);
}

// The generator's whole programs run their launch screen: F10 enters run_report, Esc leaves
// before it.
TEST_F(LaunchScreenTest, GeneratedProgramsRunFromTheirScreen) {
  company_.indexes["CUSTOMER|"] = {"CODE"};  // a file of no records
  for (const char *name : {"plain.txt", "filters.txt", "sorted.txt", "several.txt"}) {
    std::ifstream in(std::string(GENERATED_GOLDEN) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    scripted_keys run_it({f10, esc});
    EXPECT_EQ(run(lines, &run_it), "") << name;
    EXPECT_EQ(p_.status(), "Nothing to print") << name;
    ASSERT_FALSE(run_it.seen.empty());
    EXPECT_EQ(run_it.seen.back().title(), "Customers") << name;
    EXPECT_EQ(run_it.seen.back().runs(), 1) << name;
    scripted_keys leave({esc});
    EXPECT_EQ(run(lines, &leave), "") << name;
    EXPECT_EQ(p_.status(), "") << name;
  }
}

// Run with the report run time's report: each run from the screen prints a PDF of its own with
// only the invoices of the dates typed; Esc, or a fault in a prompt's routine, prints nothing.
class LaunchPrintTest : public LaunchScreenTest {
 protected:
  void SetUp() override {
    LaunchScreenTest::SetUp();
    const char *tmp = getenv("TMPDIR");
    station_.set_up(tmp && *tmp ? tmp : "/tmp");
  }
  void TearDown() override {
    station_.tear_down();
    LaunchScreenTest::TearDown();
  }
  // Runs the lines with the keys, printing to a PDF: "" or the fault; *reports the pages'
  // lines of each PDF printed.
  std::string print(const std::vector<std::string> &lines, scripted_keys *keys,
                    std::vector<std::vector<std::vector<std::string>>> *reports) {
    const size_t before = station_.pdfs().size();
    std::string said;
    {
      const pdf_station::printing printing(station_);
      script::rptrun_report report("A");
      p_.set_report(&report);
      said = run(lines, keys);
      p_.set_report(nullptr);
      if (said.rfind("run: ", 0) != 0 && said.rfind("load: ", 0) != 0) said.clear();
      if (report.failed()) said = "the report failed";
    }
    const std::vector<std::string> pdfs = station_.pdfs();
    reports->clear();
    for (size_t k = before; k < pdfs.size(); ++k) {
      reports->emplace_back();
      for (int page = 1; page <= pdf_pages(pdfs[k]); ++page)
        reports->back().push_back(pdf_station::page_lines(pdfs[k], page));
    }
    return said;
  }

  pdf_station station_;
};

TEST_F(LaunchPrintTest, EachRunPrintsTheInvoicesOfItsDatesAndEscPrintsNothing) {
  using report = std::vector<std::vector<std::string>>;  // pages of lines
  struct Case {
    const char *what;
    std::vector<launch_key> keys;
    std::vector<report> reports;
  };
  const Case cases[] = {
      {"F10", {typed("030126"), tab, typed("033126"), f10, esc}, {{{"Invoice 1001 ACME"}}}},
      {"Enter on the last prompt",
       {typed("020126"), tab, typed("020126"), enter, esc},
       {{{"Invoice 1002 BOLT", "Invoice 1003 BOLT"}}}},
      {"run twice",
       {typed("030126"), enter, enter, typed("010126"), tab, typed("013126"), f10},
       {{{"Invoice 1001 ACME"}}, {{"Invoice 1004 ACME"}}}},
      {"Esc at once", {esc, f10}, {}},
      {"Esc after typing", {typed("020126"), tab, esc, enter}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    scripted_keys keys(c.keys);
    std::vector<report> printed;
    EXPECT_EQ(print(launch_fixture_lines(), &keys, &printed), "");
    EXPECT_EQ(printed, c.reports);
  }
}

TEST_F(LaunchPrintTest, AFaultInAPromptsRoutinePrintsNothing) {
  std::vector<std::string> faulty = launch_fixture_lines();
  std::replace(faulty.begin(), faulty.end(), std::string("left1 = left1 + 1"),
               std::string("left1 = 1 / 0"));
  scripted_keys keys({typed("030126"), tab, typed("033126"), f10});
  std::vector<std::vector<std::vector<std::string>>> printed;
  const std::string said = print(faulty, &keys, &printed);
  EXPECT_NE(said.find("a division by zero"), std::string::npos) << said;
  EXPECT_TRUE(printed.empty());
}

// The screen record: a title prompt, then the launch prompts labelled with their NN, each
// with its text, cells, picture, help and its value as the default.
TEST(LaunchScreenRecord, IsCompiledUnderItsNameFromThePrompts) {
  script::launch_screen s;
  s.put_title("Invoices \"by\" date");
  std::vector<std::string> texts = {"40",
                                    "20",
                                    "100",
                                    "20",
                                    "Start date",
                                    "40",
                                    "130",
                                    "90",
                                    "20",
                                    "##/##/##",
                                    "8",
                                    "B",
                                    "BU",
                                    "N",
                                    "0-9",
                                    "",
                                    "240",
                                    "20",
                                    "The first\\date"};
  ASSERT_TRUE(s.put_prompt("01", false, texts));
  texts[script::lt_patch_text] = "End \xFE date";
  texts[0] = "seventy";
  ASSERT_TRUE(s.put_prompt("2", true, texts));
  ASSERT_TRUE(s.put_value("01", "01/01/26"));
  EXPECT_FALSE(s.put_value("03", "x"));
  EXPECT_FALSE(s.put_prompt("0", false, texts));
  EXPECT_FALSE(s.put_prompt("ab", false, texts));
  scr_output out;
  scr_output_init(&out);
  ASSERT_EQ(s.record(&out), scr_ok) << (out.error_count ? out.errors[0] : "") << s.source();
  ASSERT_EQ(out.count, 1u);
  EXPECT_STREQ(out.records[0].name, "RG_REPORT");
  memory_module *r = out.records[0].mmd;
  namespace f = scr_field;
  struct field_case {
    int16_t field, element;
    const char *text;
  };
  const field_case cases[] = {
      {f::default_value, 1, "Invoices \"by\" date"},  // the title, shown above the prompts
      {f::label, 2, "01"},
      {f::label, 3, "02"},
      {f::patch_text, 2, "Start date"},
      {f::patch_text, 3, "End  date"},
      {f::patch_x, 2, "20"},
      {f::patch_y, 2, "40"},
      {f::patch_y, 3, ""},
      {f::mask, 2, "##/##/##"},
      {f::mask_x, 2, "130"},
      {f::mask_y, 2, "40"},
      {f::default_value, 2, "010126"},  // the digits the picture shows as 01/01/26
      {f::default_value, 3, ""},
      {f::help, 2,
       "The first\xFE"
       "date"},  // a backslash breaks the help's line
      {f::input_width, 2, "8"},
      {f::allowed_chars, 2, "0123456789"},  // the range written out as the input takes it
  };
  for (const field_case &c : cases) {
    std::string t = fld_text(r, c.field, c.element);
    t.resize(std::min(t.size(), t.find('\xFF')));
    EXPECT_EQ(t, c.text) << c.field << "/" << c.element;
  }
  scr_output_free(&out);
}

}  // namespace

// Where a launch screen can be shown: the work space running the report has a window, or it
// was made under one that has (the designer's check-and-run runs the report in a work space of
// its own, without a window, while its user sits at the designer's).
TEST(LaunchWindow, IsTheWindowOfTheWorkSpaceOrOfOneItWasMadeUnder) {
  PWS *const before = pws_preamble();
  int window = 0;  // stands for a screen's window: only whether there is one is asked
  const struct {
    const char *what;
    bool top_window, middle_window, here_window, shown;
  } cases[] = {
      {"no window anywhere", false, false, false, false},
      {"its own window", false, false, true, true},
      {"the window of the work space it was made under", false, true, false, true},
      {"a window two work spaces up", true, false, false, true},
  };
  for (const auto &c : cases) {
    PWS *top = CreatePWS(nullptr);
    ASSERT_NE(top, nullptr);
    PWS *middle = CreatePWS(top);
    ASSERT_NE(middle, nullptr);
    PWS *here = CreatePWS(middle);
    ASSERT_NE(here, nullptr);
    top->hwnd = c.top_window ? &window : nullptr;
    middle->hwnd = c.middle_window ? &window : nullptr;
    here->hwnd = c.here_window ? &window : nullptr;
    PutPWS(here);
    EXPECT_EQ(script::launch_window_here(), c.shown) << c.what;
    PutPWS(before);
    for (PWS *w : {here, middle, top}) {
      w->hwnd = nullptr;
      DestroyPWS(w, nullptr);
      PutPWS(before);
    }
  }
}
