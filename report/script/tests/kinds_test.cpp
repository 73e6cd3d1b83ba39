// Kinds and widths of compiled expressions through bas_evaluate, and names through
// bas_lookup_name.
#include <string>

#include "common/rt/basic.h"
#include "report/script/script.h"
#include "report/script/tests/script_fixture.h"

namespace {

// Checks what the compiler tells about an expression without running it, its kind and its width,
// and what numbers names resolve to. A unit is opened with bas_begin, the names an expression uses
// are declared by earlier lines of that unit, and bas_evaluate then answers for the line compiled
// last. Name lookup and the reading of a dictionary text are tested apart from this, as neither
// needs a unit opened by the test.
struct Kind {
  const char *expression;
  // The declarations in the second table show the numbers: 3 word, 4 unsigned, 5 lword, 6
  // doubleint, 7 float, 8 double, 9 string. A date has kind 4 as well.
  int16_t kind;
  // The size of a number, 2 for a word and 8 for a double; for a text its length in characters,
  // which is 0 for an empty literal.
  int16_t width;
};

// Needs an open unit in which the names of the cases are declared. A refused expression ends only
// this helper, not the test that called it, so the caller still reaches its bas_end.
void expect_kinds(const Kind *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Kind &c = cases[i];
    ASSERT_EQ(bas_compile_line(1, c.expression, 3), 0) << c.expression << ": " << bas_message();
    // No case expects -1, so an output that bas_evaluate leaves unset shows up as a mismatch.
    int16_t kind = -1, width = -1;
    EXPECT_EQ(bas_evaluate(&kind, &width), 1) << c.expression;
    EXPECT_EQ(kind, c.kind) << c.expression;
    EXPECT_EQ(width, c.width) << c.expression;
  }
}

TEST_F(ScriptTest, DictionaryFieldsGiveTheirKinds) {
  ASSERT_EQ(bas_begin(2), 1);
  // $AMOUNT(MULTI) OF SI$ takes its subscript from a variable, which has to be declared before the
  // table is compiled.
  ASSERT_EQ(bas_compile_line(1, "word TITLE,BAR,MULTI,MULT1", 3), 0);
  const Kind cases[] = {
      {"$FLAG OF SI$", 2, 1},
      {"$LINE COUNT OF SI$", 3, 2},
      {"$INVOICE NO OF SI$", 5, 4},
      {"$TOTAL CENTS OF SI$", 6, 8},
      {"$RATE OF SI$", 7, 4},
      {"$AMOUNT(MULTI) OF SI$", 8, 8},
      {"$CUSTOMER OF SI$", 9, 10},
      {"$NOTES OF SI$", 10, 200},
      {"$INVOICE DATE OF SI$", 4, 2},
      {"$CUST LINK OF SI$", 5, 4},
      // Letter case and blanks of a reference do not count.
      {"$customer  of si$", 9, 10},
      // A chain takes the kind of its last field; the last subfield is a text.
      {"$CUST LINK OF SI->NAME OF AR$", 9, 30},
      {"$ITEM(-1) OF SI$", 9, 0},
      {"$AMOUNT((MULTI*2)-1) OF SI$", 8, 8},
      // Numbered names are whole numbers.
      {"$INDEX GL OF TJ$", 3, 2},
      {"$FIELD CUSTOMER OF SI$", 3, 2},
  };
  expect_kinds(cases, std::size(cases));
  EXPECT_EQ(bas_end(), 0) << bas_message();
}

TEST_F(ScriptTest, ExpressionsGiveTheKindsOfTheirValues) {
  ASSERT_EQ(bas_begin(2), 1);
  for (const char *d :
       {"word w", "unsigned u", "lword l", "doubleint di", "float f", "double d",
        "string s[12],t[8],arr(4)[6]", "double dbl_var(3)", "lword f_l()", "string plain"})
    ASSERT_EQ(bas_compile_line(1, d, 3), 0) << d << ": " << bas_message();
  // The widths of texts are worked out from their parts: s + t is 12 + 8 = 20, s[2,5] runs from 2
  // to 5 and gives 4, s[3;4] takes 4 from 3 on, and s[1,-2] keeps the full 12. A string declared
  // without a length has 80. The number 70000 does not fit a word and becomes an lword.
  const Kind cases[] = {
      {"w", 3, 2},
      {"u", 4, 2},
      {"l", 5, 4},
      {"di", 6, 8},
      {"f", 7, 4},
      {"d", 8, 8},
      {"s", 9, 12},
      {"plain", 9, 80},
      {"arr(2)", 9, 6},
      {"dbl_var(1)", 8, 8},
      {"f_l()", 5, 4},
      {"12", 3, 2},
      {"70000", 5, 4},
      {"12L", 5, 4},
      {"1.5", 8, 8},
      {"\"abc\"", 9, 3},
      {"\"\"", 9, 0},
      // Arithmetic takes the wider kind; a comparison and "and", "or", "#" give a word.
      {"w + l", 5, 4},
      {"l * f", 7, 4},
      {"w + d", 8, 8},
      {"1L<<28", 5, 4},
      {"w = 1 or l # 2", 3, 2},
      {"#w", 3, 2},
      {"-d", 8, 8},
      // Texts joined and cut.
      {"s + t", 9, 20},
      {"s[2,5]", 9, 4},
      {"s[3;4]", 9, 4},
      {"s[1,-2]", 9, 12},
      {"chr(65)", 9, 1},
      {"len(s)", 3, 2},
      {"ltrim(rtrim(s))", 9, 12},
      {"max(w,1)", 3, 2},
      {"jdate(\"01/02/2026\")", 4, 2},
      {"doubleint(w)", 6, 8},
  };
  expect_kinds(cases, std::size(cases));
  // A declaration has no value.
  ASSERT_EQ(bas_compile_line(1, "word x", 3), 0);
  int16_t kind = -1, width = -1;
  // Both outputs are set to 0 even when there is no value, so a caller does not read what they
  // held before.
  EXPECT_EQ(bas_evaluate(&kind, &width), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(width, 0);
  bas_end();
}

TEST_F(ScriptTest, EvaluateWithoutAUnitOrAfterARefusal) {
  // The result is not checked: the call only makes sure that no unit is open for the lines below.
  bas_end();
  int16_t kind = -1, width = -1;
  EXPECT_EQ(bas_evaluate(&kind, &width), 0);
  EXPECT_EQ(kind, 0);
  // -1 means that there is no unit to compile into, as distinct from 1 for a line that was
  // refused.
  EXPECT_EQ(bas_compile_line(1, "1", 3), -1);
  EXPECT_NE(std::string(bas_message()).find("bas_begin"), std::string::npos);
  // 7 is no kind of unit. The failed call opens nothing, so the next line gets -1 again.
  EXPECT_EQ(bas_begin(7), 0);
  EXPECT_EQ(bas_compile_line(1, "1", 3), -1);
  ASSERT_EQ(bas_begin(2), 1);
  ASSERT_EQ(bas_compile_line(1, "1L", 3), 0);
  ASSERT_EQ(bas_compile_line(1, "1 +", 3), 1);
  // The value of the accepted "1L" must not answer for the refused line after it.
  EXPECT_EQ(bas_evaluate(&kind, &width), 0);
  EXPECT_EQ(bas_end(), 1);
}

TEST_F(ScriptTest, LookupNameGivesNumbers) {
  struct Case {
    const char *name;
    int32_t number;
  };
  // 0 means not found, and it is also the answer for an incomplete, empty or null name. Letter
  // case and repeated blanks make no difference.
  const Case cases[] = {
      {"INDEX GL OF TJ", 3},
      {"index  customer of si", 2},
      {"FIELD CUSTOMER OF SI", 2},
      {"RELATION CUST LINK OF SI", 1},
      {"PROMPT CUSTOMER OF ARMEMO", 7},
      {"INDEX NAME OF TJ", 0},
      {"INDEX GL", 0},
      {"GL OF TJ", 0},
      {"", 0},
      {nullptr, 0},
      // The names every dictionary has still answer.
      {"field cycle code of po", 23},
  };
  for (const Case &c : cases)
    EXPECT_EQ(bas_lookup_name(1, c.name), c.number) << (c.name ? c.name : "(null)");
  // Without a dictionary only the common names answer.
  script::set_dictionary(nullptr);
  // The same name gave 3 while the dictionary was set.
  EXPECT_EQ(bas_lookup_name(1, "INDEX GL OF TJ"), 0);
  EXPECT_EQ(bas_lookup_name(1, "FIELD CYCLE CODE OF PO"), 23);
}

TEST_F(ScriptTest, TextDictionaryRefusesBadLines) {
  struct Case {
    const char *text;
    const char *fault;
  };
  const Case cases[] = {
      {"field|SI|X|WIDE", "line 1: unknown field type 'WIDE'"},
      {"# c\nindex|TJ|GL|x", "line 2: expected the number after the name"},
      {"table|TJ|GL|1", "line 1: unknown entry kind 'table'"},
      {"field|SI", "line 1: expected an entry kind, a file and a name separated by '|'"},
      {"field|SI|X|STRING|99999", "line 1: expected the field's length as a number"},
  };
  for (const Case &c : cases) {
    // A new dictionary and fault text for each case, so nothing read before a refusal carries over
    // to the next.
    script::text_dictionary d;
    std::string fault;
    EXPECT_FALSE(d.read(c.text, &fault)) << c.text;
    EXPECT_EQ(fault, c.fault) << c.text;
  }
}

}  // namespace
