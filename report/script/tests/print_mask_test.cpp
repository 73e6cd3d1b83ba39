// The print statement's mask: number fields with their separators, decimals, signs and
// currency, text fields in quotes, back quotes and slashes, the '~' field, markup and escapes;
// and the line breaking of a wrapping column.
#include "report/script/print_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text is filled in as well, with six decimals: 42 becomes "42.000000". The masks under test
// must format from num, or those decimals would show.
script::print_value num(double d) {
  script::print_value v;
  v.number = true;
  v.num = d;
  v.text = std::to_string(d);
  return v;
}
script::print_value text(const char *t) {
  script::print_value v;
  v.text = t;
  return v;
}

TEST(PrintMask, FieldsTakeTheValuesInOrder) {
  struct Case {
    const char *mask;
    std::vector<script::print_value> values;
    const char *printed;
  };
  // A field is as wide as its mask, quotes and separators included: 'XX' prints four characters.
  // -1234.5 needs nine characters as "-1,234.50", so it fits "##,###.##" but fills the eight of
  // "#,###.##" with asterisks. The "~" field has no width and takes its text whole. A field
  // without a value prints blanks, and a value left over after the last field is appended.
  const Case cases[] = {
      {"#####", {num(42)}, "   42"},
      {"###.##", {num(3.14159)}, "  3.14"},
      {"###^##", {num(2.5)}, "  2.50"},
      {"#,###,###.##", {num(1234567.891)}, "1,234,567.89"},
      {"#,###,###.##", {num(12.5)}, "       12.50"},
      {"##,###.##", {num(-1234.5)}, "-1,234.50"},
      {"#,###.##", {num(-1234.5)}, "********"},
      {"#####", {num(-42)}, "  -42"},
      {"$#,###.##", {num(5)}, "    $5.00"},
      {"$#,###.##", {num(1234)}, "$1,234.00"},
      {"*####.##", {num(12)}, "***12.00"},
      {"###", {num(12345)}, "***"},
      {"###", {num(-123)}, "***"},
      {"###.##", {num(0)}, "  0.00"},
      {".##", {num(0.25)}, ".25"},
      {"###", {num(2.5)}, "  3"},
      {"###", {text("17")}, " 17"},
      {"'XXXX'", {text("Ab")}, "Ab    "},
      {"'XX'", {text("Acme Tools")}, "Acme"},
      {"`XXXX`", {text("Acme Tools")}, "Acme T"},
      {"/XXXXXXXX/", {text("Northern Supply")}, "Northern S"},
      {"{{x4}}~{'XX'}", {text("{{dd=NAME,12}}"), text("AC")}, "{{x4}}{{dd=NAME,12}}{AC  }"},
      {"ID 'XXXX' amt ##.##", {text("BOLT"), num(7)}, "ID BOLT   amt  7.00"},
      {"{{cn39.50}}Page ###", {num(2)}, "{{cn39.50}}Page   2"},
      {"{{x24,y.4,hl10,.05}}{{x4}}#####", {num(99)}, "{{x24,y.4,hl10,.05}}{{x4}}   99"},
      {"Cost \\#1 ###", {num(5)}, "Cost #1   5"},
      {"'XX' ###", {text("OH")}, "OH      "},
      {"###", {num(1), text("!")}, "  1!"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(script::print_masked(c.mask, c.values), c.printed) << c.mask;
}

TEST(PrintMask, OnlyATextWithAFieldIsAMask) {
  struct Case {
    const char *text;
    bool fields;
  };
  // Quotes and slashes make a field in pairs, so the single ones in "it's" and "a/b" are plain
  // text. A "$" without "#" is plain too, as are "#" signs inside markup or after a backslash.
  const Case cases[] = {{"Customers", false},   {"{{c=palegray,ht80,1}}{{c=}}", false},
                        {"Page: ###", true},    {"'XX'", true},
                        {"it's", false},        {"a/b", false},
                        {"/XX/", true},         {"~", true},
                        {"\\#1", false},        {"Total $ due", false},
                        {"{{x##}}plain", false}};
  for (const Case &c : cases) EXPECT_EQ(script::mask_has_fields(c.text), c.fields) << c.text;
}

TEST(PrintMask, AWrappingColumnBreaksAtBlanksThatFit) {
  struct Case {
    const char *text;
    int width;
    const char *piece, *rest;
  };
  // The first three cases form a chain, each rest being the next text, as a column is printed
  // until nothing is left. "Northern Agricultural" has 21 characters, one too many for 20, so the
  // break falls after "Northern", and the blank there is dropped. A word longer than the width is
  // cut at the width.
  const Case cases[] = {
      {"Northern Agricultural Supply Cooperative", 20, "Northern",
       "Agricultural Supply Cooperative"},
      {"Agricultural Supply Cooperative", 20, "Agricultural Supply", "Cooperative"},
      {"Cooperative", 20, "Cooperative", ""},
      {"", 20, "", ""},
      {"Supercalifragilisticexpialidocious", 10, "Supercalif", "ragilisticexpialidocious"},
      {"Exactly twenty chars", 20, "Exactly twenty chars", ""},
  };
  for (const Case &c : cases) {
    std::string piece, rest;
    // The piece comes back both as the result and through the pointer, and the two must agree.
    EXPECT_EQ(script::break_line(c.text, c.width, &piece, &rest), c.piece) << c.text;
    EXPECT_EQ(piece, c.piece) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

}  // namespace
