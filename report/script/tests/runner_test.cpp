// Running whole programs: control flow, the kinds at their widths, texts and their parts, the
// value functions, and the faults that refuse a program at load or stop it while it runs.
#include <string>
#include <vector>

#include "report/script/runner.h"
#include "report/script/tests/script_fixture.h"

namespace {

// Drives script::program end to end: short scripts given as lists of strings are numbered from 1,
// loaded, run, and judged by their collected output or by the message left behind. Two tests walk
// tables of cases, and the others each set up one situation such as a refused load, an interrupt
// or a program read from a form file. Loading has to succeed before a run means anything, so the
// tests assert on load() and merely expect on what follows. The numbers given here are the ones
// that come back in the "Report NAME, line N" messages.
std::vector<script::form_line> numbered(const std::vector<std::string> &lines) {
  std::vector<script::form_line> out;
  int32_t n = 0;
  for (const std::string &l : lines) out.push_back({++n, l});
  return out;
}

// One table row. The label is streamed into each check, since all rows share the same assertion
// lines and a failure could not otherwise be traced to its script.
struct run_case {
  const char *what;
  std::vector<std::string> lines;
  const char *output;  // what "??" printed
};

// The inherited SetUp installs the test dictionary before each test and TearDown removes it.
// Programs are locals of the test body, so they are gone before the dictionary is.
class RunnerTest : public ScriptTest {};

// In the nested loops i = 2 is skipped and i = 4 leaves the outer loop, while the inner break at j
// = 3 leaves only the 'while'; so just 1 and 3 print, each with j = 1 and 2. In the routines each
// 'twice' adds 20, giving 1 + 40 = 41.
TEST_F(RunnerTest, ProgramsRunWithTheExpectedResults) {
  // Some expected values need working out. In "report", [1,-2] ends one character before the last,
  // [2;3] takes three characters from the second, and [3,4] runs from the third to the fourth. Day
  // 1 is 01/01/1900, which has no leap day, so 03/01/1904 is 4 * 365 + 31 + 29 + 1 = 1521.
  const run_case cases[] = {
      {"nested loops with break and continue",
       {"word i,j", "for i = 1 to 4", "if i = 2 continue", "if i = 4 break", "j = 0", "while 1 # 0",
        "j = j + 1", "if j = 3 break", "?? i;\",\";j", "endwhile", "next i"},
       "1,1\n1,2\n3,1\n3,2\n"},
      {"call and return across routines",
       {"word n", "n = 1", "call twice", "call twice", "?? n", "end", "twice:", "call add",
        "call add", "return", "add:", "n = n + 10", "return"},
       "41\n"},
      {"a call with more statements after it on its line",
       {"word n,done", "if done = 0 call add: done = 1", "if done = 0 call add: done = 1",
        "call add: call add: ?? n;\" \";done", "end", "add:", "n = n + 10", "return"},
       "30 1\n"},
      {"the break functions: a change since the record before, the value kept",
       {"word i", "string s[2],which1()", "void hold_changed()", "changed(0)", "for i = 1 to 4",
        "s = which1(i,\"a\",\"a\",\"b\",\"b\")", "hold_changed(-1)",
        "?? CHANGED(s);CHANGED(s);OLD(s)", "OLD(s,0)", "next", "changed(1)", "?? CHANGED(s)",
        "changed(0)", "?? CHANGED(s);OLD(s)"},
       "00a\n00a\n11a\n00b\n1\n0b\n"},
      {"without records held each CHANGED() compares with its call before",
       {"word w", "w = 1", "?? CHANGED(w)", "?? CHANGED(w)", "w = 2", "?? CHANGED(w)",
        "?? CHANGED(w)"},
       "0\n0\n1\n0\n"},
      {"':' chains and if with else",
       {"word a,b", "a = 1 : b = 2 : ?? a + b", "if a = 1 b = 5 : a = 7 else b = 9 : a = 0",
        "?? a;\" \";b", "if a = 0 b = 5 else b = 9 : a = 3", "?? a;\" \";b"},
       "3\n7 5\n3 9\n"},
      {"block if and else",
       {"word a", "a = 2", "if a = 1", "?? \"one\"", "else", "?? \"other\"", "endif", "if a = 2",
        "?? \"two\"", "endif"},
       "other\ntwo\n"},
      {"a string cut to its length",
       {"string s[5]", "s = \"abcdefgh\"", "?? s;len(s)"},
       "abcde5\n"},
      {"substrings",
       {"string s[20]", "s = \"report\"", "?? s[1,-2]", "?? s[2;3]", "?? s[3,4]",
        "?? \"[\";s[1;14];\"]\""},
       "repor\nepo\npo\n[report]\n"},
      {"a doubleint at its limits",
       {"doubleint d", "d = 9223372036854775807L", "?? d", "d = d + 1", "?? d"},
       "9223372036854775807\n-9223372036854775808\n"},
      {"a word wraps at its width", {"word w", "w = 32767", "w = w + 1", "?? w"}, "-32768\n"},
      {"for with step down", {"word i", "for i = 5 to 1 step -2", "?? i", "next"}, "5\n3\n1\n"},
      {"goto", {"word i", "i = 0", "again:", "i = i + 1", "if i < 3 goto again", "?? i"}, "3\n"},
      {"value functions",
       {"string s[20]", "s = \"  ab  \"", "?? \"[\";ltrim(s);\"][\";rtrim(s);\"]\"",
        "?? instr(\"report\",\"po\");\" \";chr(65);\" \";max(3,9,4);\" \";str(2.5,2)",
        "?? sizeof(s);\" \";eor(0)"},
       "[ab  ][  ab]\n3 A 9 2.50\n20 1\n"},
      {"using with a number picture",
       {"string e[40]", "double x", "x = 1234567.891", "using(39,\"###,###,###^##\",e,str(x),0L)",
        "?? \"[\";e;\"]\"", "x = -12.5", "using(39,\"###,###,###^##\",e,str(x),0L)",
        "?? \"[\";e;\"]\"", "using(39,\"#,###\",e,str(123456),0L)", "?? \"[\";e;\"]\"",
        "using(39,\"Name: '      '!\",e,\"Smithsonian\",0L)", "?? \"[\";e;\"]\""},
       "[  1,234,567.89]\n[        -12.50]\n[*****]\n[Name: Smithson!]\n"},
      {"the generated programs' helpers",
       {"string which1(),whichbit(),nonblank(),stodt()", "unsigned datefunc()", "void msg_window()",
        "?? which1(2,\"a\",\"b\");whichbit(4,\"x\",\"y\",\"z\")",
        "?? nonblank(\"  \",\"second\");stodt(\" 01/02/03 \")",
        "?? datefunc(\"01/01/1900\");\" \";datefunc(\"03/01/1904\");\" \";jdate(\"x\")",
        "msg_window(\"Done\")"},
       "bz\nsecond01/02/03\n1 1521 0\nDone\n"},
      {"arrays",
       {"word a(3)", "word i", "for i = 1 to 3", "a(i) = i * i", "next", "?? a(1) + a(2) + a(3)"},
       "14\n"},
  };
  for (const run_case &c : cases) {
    // A fresh program for each row keeps variables and collected output from leaking into the
    // next.
    script::program p;
    // A failed load returns from the whole test, leaving later rows unrun; a failed expectation
    // below lets them go on.
    ASSERT_TRUE(p.load("TEST", numbered(c.lines))) << c.what << ": " << p.message();
    EXPECT_TRUE(p.run()) << c.what << ": " << p.message();
    EXPECT_EQ(p.output(), c.output) << c.what;
  }
}

TEST_F(RunnerTest, RunFaultsStopTheProgramNamingTheLine) {
  // Here the output field holds the expected fault message instead of printed text.
  const run_case cases[] = {
      {"a subscript beyond its array",
       {"string hd_str(10)[60]", "hd_str(10) = \"x\"", "hd_str(11) = \"y\"", "?? \"after\""},
       "Report TEST, line 3: the subscript 11 of 'hd_str' is beyond its 10 elements"},
      {"a division by zero",
       {"word a,b", "b = 0", "a = 5 / b"},
       "Report TEST, line 3: a division by zero"},
      {"too deep a call",
       {"deep:", "call deep"},
       "Report TEST, line 2: 'call' goes more than 256 routines deep: expected a 'return'"},
      {"an endless loop spends the budget",
       {"while 1 # 0", "endwhile"},
       "Report TEST, line 1: the step budget is spent: the program runs too long"},
  };
  for (const run_case &c : cases) {
    script::program p;
    // Bounds the endless loop, yet leaves the recursive row enough steps to reach its depth limit
    // of 256 first.
    p.set_step_budget(100000);
    ASSERT_TRUE(p.load("TEST", numbered(c.lines))) << c.what << ": " << p.message();
    EXPECT_FALSE(p.run()) << c.what;
    EXPECT_EQ(p.message(), c.output) << c.what;
    // Matters for the subscript row: element 10 of 10 is accepted, 11 stops the run, and the print
    // that follows must not happen.
    EXPECT_EQ(p.output().find("after"), std::string::npos) << c.what;
  }
}

TEST_F(RunnerTest, ALineOutsideTheLanguageRefusesTheWholeProgram) {
  script::program p;
  // The first three lines are valid, so the empty output checked below shows that nothing runs
  // when a later line is refused.
  ASSERT_FALSE(p.load("SALES", numbered({"word a", "a = 1", "?? \"ran\"", "a += 2"})));
  // rfind with position 0 tests for a prefix: the line number is pinned, the wording after it is
  // not.
  EXPECT_EQ(p.message().rfind("Report SALES, line 4: ", 0), 0u) << p.message();
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.output(), "");
}

TEST_F(RunnerTest, ABlockLineThatCarriesMoreIsRefused) {
  script::program p;
  ASSERT_FALSE(p.load("LOOP", numbered({"word i", "for i = 1 to 3 : ?? i", "next"})));
  EXPECT_EQ(p.message(),
            "Report LOOP, line 2: a 'while' or 'for' line holds nothing after its head");
}

TEST_F(RunnerTest, ContinuedLinesRunAsOneStatementNumberedByTheFirst) {
  script::program p;
  ASSERT_TRUE(p.load("CONT", numbered({"word a,b", "a = 1 : b = 0", "if a = 1 and &",
                                       "b = 0 ?? \"both\"", "b = 10 / &", "b"})));
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.output(), "both\n");
  EXPECT_EQ(p.message(), "Report CONT, line 5: a division by zero");
}

TEST_F(RunnerTest, TheInterruptStopsARunningProgram) {
  script::program p;
  ASSERT_TRUE(p.load("TEST", numbered({"while 1 # 0", "endwhile"})));
  // Requested before run(), so the request must survive the start of the run; the loop has no end
  // of its own.
  p.interrupt();
  EXPECT_FALSE(p.run());
  EXPECT_EQ(p.message(), "Report TEST, line 1: the report was interrupted");
}

// The interrupt key is asked while the program runs, not only before it starts.
int checks = 0;
// Answers true on the third call only, so the run has to get past two refusals first.
bool key_on_third_check() {
  return ++checks == 3;
}

TEST_F(RunnerTest, TheInterruptKeyIsAskedWhileTheProgramRuns) {
  script::program p;
  ASSERT_TRUE(p.load("KEY", numbered({"word i", "while 1 # 0", "i = i + 1", "endwhile"})));
  // The counter outlives the test, so a repeat in the same process would otherwise start from the
  // old count.
  checks = 0;
  p.set_interrupt_check(key_on_third_check);
  EXPECT_FALSE(p.run());
  // Exactly 3 also shows that the key is not asked again once it has answered true.
  EXPECT_EQ(checks, 3);
  // The line number is left open, because it depends on where in the loop the third check falls.
  EXPECT_EQ(p.message().rfind("Report KEY, line ", 0), 0u) << p.message();
  EXPECT_NE(p.message().find("the report was interrupted"), std::string::npos);
}

TEST_F(RunnerTest, AFormFileProgramRunsFromALabel) {
  std::vector<script::form_line> lines;
  ASSERT_TRUE(script::form_program(script_test_file("sound.R$G"), &lines));
  script::program p;
  ASSERT_TRUE(p.load("SALES", lines)) << p.message();
  EXPECT_TRUE(p.run()) << p.message();
  // Reuses the program that has just run: an unknown label makes run() return false with the label
  // named in the message.
  EXPECT_FALSE(p.run("no_such_label"));
  EXPECT_NE(p.message().find("no_such_label"), std::string::npos);
}

}  // namespace
