// Malformed lines: each gives one fault that names its line and column and what was expected,
// and none stops the unit.
#include <string>
#include <vector>

#include "report/script/script.h"
#include "report/script/tests/script_fixture.h"

namespace {

// Compiles malformed report programs and checks the refusals they give: where each fault is
// placed, what its text says and how many are counted. Most tests pass a whole program to
// program_faults and read the list that comes back. The others go through bas_begin,
// bas_compile_line, bas_message and bas_end in that order, where a line returns 0 when taken and 1
// when refused, and bas_end returns the number of faults of the unit. Columns count from 1 over
// the whole line as given, a leading {CODE    } mark included.
struct Malformed {
  std::vector<std::string> lines;  // a program; line numbers count from 1
  int32_t line, column;            // where the one fault is
  const char *says;                // part of its text
};

TEST_F(ScriptTest, MalformedProgramsGiveOneFaultEach) {
  // The line breaks the length limit and also has a stray 'y' at its end. Only the length is
  // reported, at column 4001, the first character past the limit.
  const std::string long_line = "word x" + std::string(100000, ' ') + "y";
  // The brackets begin at column 5, so the expected column 5 + 31 is that of the 32nd bracket,
  // although the limit in the message is 64.
  const std::string deep = "x = " + std::string(200, '(') + "1" + std::string(200, ')');
  // One character over the limit of 40. The fault is placed at the start of the name, column 6,
  // not at the character that is too many.
  const std::string long_name = "word " + std::string(41, 'n');
  const Malformed cases[] = {
      {{"string s[10]", "s = \"open"}, 2, 5, "no closing '\"'"},
      {{"word i", "while i < 3", "i = i + 1"}, 2, 1, "'while' has no 'endwhile'"},
      {{"word i", "while i < 3", "for i = 1 to 2", "endwhile"},
       4,
       1,
       "expected 'next' to close the 'for' of line 3"},
      {{"word i", "for i = 1 to 3", "endwhile"},
       3,
       1,
       "expected 'next' to close the 'for' of line 2"},
      {{"word i", "i = j + 1"}, 2, 5, "'j' is not declared"},
      {{"word i", "if i != 2 i = 1"}, 2, 6, "'!=' is no operator of the language"},
      {{"word i", "if i = 1 && i = 2 i = 3"}, 2, 10, "write 'and'"},
      {{"word i", "i = 2 ^ 3"}, 2, 7, "'^' is no operator"},
      {{long_line}, 1, 4001, "longer than 4000 characters"},
      {{"word x", deep}, 2, 5 + 31, "nests more than 64"},
      {{long_name}, 1, 6, "longer than 40 characters"},
      {{"goto nowhere"}, 1, 6, "the label 'NOWHERE' is not defined"},
      {{"a:", "a:"}, 2, 1, "already defined on line 1"},
      {{"break"}, 1, 1, "outside a loop"},
      {{"endwhile"}, 1, 1, "'endwhile' without a 'while'"},
      {{"word i", "i = $CUSTOMER OF SI"}, 2, 5, "no closing '$'"},
      {{"word i", "i = $WEIGHT OF SI$"}, 2, 6, "'WEIGHT OF SI' is not in the dictionary"},
      {{"word i", "i = $INDEX NAME OF TJ$"}, 2, 6, "'INDEX NAME OF TJ' is not in the dictionary"},
      {{"word i", "i = $CUSTOMER OF SI->NAME OF AR$"}, 2, 6, "is no relation"},
      {{"word i", "i = $CUSTOMER$"}, 2, 6, "expected a field, ' OF ' and a file"},
      {{"word i", "i = $AMOUNT(Q) OF SI$"}, 2, 13, "'Q' is not declared"},
      {{"word i", "i = 1 +"}, 2, 8, "expected a value, found the end of the line"},
      {{"word i", "i = (1 + 2"}, 2, 11, "expected ')' to close the bracket begun at column 5"},
      {{"word i", "i = 1 2"}, 2, 7, "expected ':' or the end of the line"},
      {{"word i", "i = len(1,2)"}, 2, 8, "'len' takes 1 argument, found 2"},
      {{"string s[4]", "s = s - 1"}, 2, 7, "'-' takes numbers"},
      {{"word i", "i(2) = 1"}, 2, 2, "neither an array nor a function"},
      {{"word f()", "f = 1"}, 2, 1, "'f' is a function"},
      {{"word i", "i = 1 &"}, 1 + 1, 1, "no line follows"},
      {{"word i", "if i = 1 while i < 2"}, 2, 10, "opens or closes a block"},
      {{"void v"}, 1, 6, "'void' declares functions only"},
      {{"word w[4]"}, 1, 7, "only a string takes a length"},
      {{"string s[0]"}, 1, 10, "expected the length of the string"},
      {{"word i", "i = 0x10"}, 2, 6, "expected an operator or a blank after the number"},
      {{"word i", "i = 99999999999999999999"}, 2, 5, "too large"},
      {{"word i", "{CODE    } if i = 1 i = @"}, 2, 25, "'@' is no operator"},
      {{"word i", "{CODE    } if i = 1 &", "{CODE    }   i = 'x'"}, 3, 18, "''' is no operator"},
  };
  for (const Malformed &c : cases) {
    const auto faults = program_faults(c.lines);
    // This has to stop the test, since faults[0] is read next and an empty list has none. Exactly
    // one is asked for, so a follow-on fault from the same mistake fails here too.
    ASSERT_EQ(faults.size(), 1u) << c.lines.back().substr(0, 60) << "\n" << shown(faults);
    EXPECT_EQ(faults[0].line, c.line) << c.says << "\n" << shown(faults);
    EXPECT_EQ(faults[0].column, c.column) << c.says << "\n" << shown(faults);
    EXPECT_NE(faults[0].text.find(c.says), std::string::npos) << shown(faults);
  }
}

TEST_F(ScriptTest, MessageNamesLineAndColumn) {
  ASSERT_EQ(bas_begin(1), 1);
  ASSERT_EQ(bas_compile_line(1, "{CODE    } word i", 3), 0);
  ASSERT_EQ(bas_compile_line(1, "{CODE    } i = k", 3), 1);
  // The mark takes 10 characters, then come a blank, 'i', a blank, '=' and a blank, which puts 'k'
  // at column 16.
  EXPECT_EQ(std::string(bas_message()),
            "line 2, column 16: 'k' is not declared: expected a declared name");
  // The unit goes on after a refusal.
  EXPECT_EQ(bas_compile_line(1, "{CODE    } while i < 2", 3), 0);
  // Two faults: the undeclared 'k', and the open 'while', which can only be known at the end of
  // the unit. bas_end thus adds a fault of its own, and the message is then about that one.
  EXPECT_EQ(bas_end(), 2);
  EXPECT_EQ(std::string(bas_message()),
            "line 3, column 12: 'while' has no 'endwhile': expected 'endwhile' before the end of "
            "the program");
}

TEST_F(ScriptTest, DesignerLinesAreEachLineOne) {
  ASSERT_EQ(bas_begin(2), 1);
  ASSERT_EQ(bas_compile_line(1, "word TITLE,BAR,MULTI,MULT1", 3), 0);
  ASSERT_EQ(bas_compile_line(1, "$AMOUNT(MULTI) OF SI$ + nothing", 3), 1);
  EXPECT_EQ(std::string(bas_message()),
            "line 1, column 25: 'nothing' is not declared: expected a declared name");
  bas_end();
}

// The language reaches nothing beyond the report: it has no name for a file, a command or a
// process, so a form text pasted into a program cannot make one.
TEST_F(ScriptTest, NoFileShellOrProcessPrimitive) {
  for (const char *call :
       {"system(\"rm -rf /\")", "shell(\"ls\")", "exec(\"x\")", "run(\"x\")", "spawn(\"x\")",
        "open(\"/etc/passwd\")", "fopen(\"x\",\"w\")", "kill(1)", "delete(\"x\")", "erase(\"x\")",
        "rename(\"a\",\"b\")", "copy(\"a\",\"b\")"}) {
    const auto faults = program_faults({call});
    ASSERT_EQ(faults.size(), 1u) << call;
    // The reason is checked as well as the count: a call refused for its arguments would mean that
    // the language knows the name.
    EXPECT_NE(faults[0].text.find("is not declared"), std::string::npos) << shown(faults);
  }
  // A title that closes its quotes early leaves a line the compiler refuses.
  const auto faults =
      program_faults({"void put_scr_title()", "put_scr_title(\"A\") : system(\"x\")"});
  // put_scr_title is declared and its call is complete after "A", so the one fault belongs to the
  // statement behind the ':', which begins at column 22.
  ASSERT_EQ(faults.size(), 1u) << shown(faults);
  EXPECT_EQ(faults[0].column, 22);
}

TEST_F(ScriptTest, LongLineThroughTheExports) {
  ASSERT_EQ(bas_begin(1), 1);
  const std::string line(100000, 'x');
  EXPECT_EQ(bas_compile_line(1, line.c_str(), 3), 1);
  EXPECT_EQ(std::string(bas_message()).substr(0, 19), "line 1, column 4001");
  EXPECT_EQ(bas_end(), 1);
}

TEST_F(ScriptTest, StatementsOverSeveralLines) {
  // A statement continued over many lines is one statement; one longer than the limit is refused
  // once.
  std::vector<std::string> lines = {"word i"};
  // The lines join into i = i + i = i + ... + 1. The first '=' assigns and the later ones compare,
  // so the whole is still one valid statement.
  for (int k = 0; k < 5; ++k) lines.push_back("i = i + &");
  lines.push_back("1");
  EXPECT_TRUE(program_faults(lines).empty());
  std::vector<std::string> many = {"word i", "i = 1 + &"};
  // Each line has 3005 characters, below the limit of 4000 for one line, so only the limit on the
  // joined statement can be met. Five of them come to about 15000 and the sixth passes 16000.
  for (int k = 0; k < 10; ++k) many.push_back(std::string(3000, ' ') + "1 + &");
  many.push_back("1");
  const auto faults = program_faults(many);
  // More long lines follow the one that passes the limit, and they must add no fault of their own.
  ASSERT_EQ(faults.size(), 1u) << shown(faults);
  EXPECT_NE(faults[0].text.find("more than 16000"), std::string::npos);
}

}  // namespace
