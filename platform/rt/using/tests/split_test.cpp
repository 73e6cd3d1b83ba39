// Line splitting: breaks at blanks and line ends, long words, markup groups, text passed again as
// rest, and widths in display units through a measure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rt/using.h"

namespace {

struct Case {
  const char *text;
  int width;
  const char *line;
  const char *rest;
};

TEST(UsingWrap, FirstLineAndRest) {
  const Case cases[] = {
      {"the quick brown fox", 10, "the quick", "brown fox"},
      {"abcde fgh", 5, "abcde", "fgh"},   // the word ends right at the width
      {"ab    cd ef", 4, "ab", "cd ef"},  // blanks around the break go
      {"short", 10, "short", ""},
      {"exactly10!", 10, "exactly10!", ""},
      {"trailing  ", 20, "trailing  ", ""},
      {"", 10, "", ""},
      {"abcdefghij klm", 4, "abcd", "efghij klm"},  // a word longer than the width is cut
      {"   abcdefgh", 5, "", "abcdefgh"},
      {"a b c", 1, "a", "b c"},
      {"ab\xFE  cd", 10, "ab", "cd"},
      {"ab\r\ncd", 10, "ab", "cd"},
      {"ab\ncd", 10, "ab", "cd"},
      {"ab\rcd", 10, "ab", "cd"},
      {"\ncd", 10, "", "cd"},
      {"abc def ghi\xFEjkl", 5, "abc", "def ghi\xFEjkl"},
      {"abc def\nxyz", 0, "abc def", "xyz"},  // no width: the whole first line
      {"abc def", -3, "abc def", ""},
      // Blanks inside markup are no break; a cut never lands inside a group.
      {"{{f=MS SANS SERIF}}hello world", 26, "{{f=MS SANS SERIF}}hello", "world"},
      {"{{f=MS SANS SERIF}}hello world", 10, "{{f=MS SANS SERIF}}", "hello world"},
      {"abcdefgh{{c=red}}ijk", 10, "abcdefgh", "{{c=red}}ijk"},
      {"{{c=red}}ab cd", 11, "{{c=red}}ab", "cd"},
      {"\xE9t\xE9 hiver", 4, "\xE9t\xE9", "hiver"},
  };
  for (const Case &c : cases) {
    char line[64], rest[64];
    int n = using_wrap(c.text, c.width, line, rest);
    EXPECT_STREQ(line, c.line) << "\"" << c.text << "\" width " << c.width;
    EXPECT_STREQ(rest, c.rest) << "\"" << c.text << "\" width " << c.width;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.line))) << c.text;
  }
}

// Callers loop with text and rest the same buffer until it is empty.
std::vector<std::string> all_lines(const char *text, int width) {
  std::string buf(text);
  std::vector<std::string> lines;
  std::vector<char> line(buf.size() + 1);
  while (!buf.empty() && lines.size() < 100) {
    using_split(using_mode_chars, buf.data(), width, line.data(), buf.data());
    lines.push_back(line.data());
    buf.resize(std::strlen(buf.c_str()));
  }
  return lines;
}

TEST(UsingWrap, RestMayBeTheTextItself) {
  using V = std::vector<std::string>;
  EXPECT_EQ(all_lines("Customer asked for delivery before the end of the month", 12),
            (V{"Customer", "asked for", "delivery", "before the", "end of the", "month"}));
  EXPECT_EQ(all_lines("abcdefghijklmnopqrstuvwxyz", 10), (V{"abcdefghij", "klmnopqrst", "uvwxyz"}));
  EXPECT_EQ(all_lines("one\xFEtwo three\xFE\xFE"
                      "four",
                      5),
            (V{"one", "two", "three", "", "four"}));
  // Width 1 still moves a character per call.
  EXPECT_EQ(all_lines("ab c", 1), (V{"a", "b", "c"}));
}

TEST(UsingWrap, LineMayBeTheTextItself) {
  char buf[32] = "first second";
  char rest[32];
  using_wrap(buf, 8, buf, rest);
  EXPECT_STREQ(buf, "first");
  EXPECT_STREQ(rest, "second");
}

TEST(UsingWrap, BadArguments) {
  char line[8] = "x", rest[8] = "y";
  EXPECT_EQ(using_wrap("abc", 5, nullptr, rest), -1);
  EXPECT_EQ(using_wrap("abc", 5, line, nullptr), -1);
  EXPECT_STREQ(rest, "y");
  EXPECT_EQ(using_wrap(nullptr, 5, line, rest), 0);
  EXPECT_STREQ(line, "");
  EXPECT_STREQ(rest, "");
}

// Display units: 'W' is 20 units wide, every other character 10; markup measures nothing.
int test_measure(const char *text, int n) {
  int w = 0;
  for (int i = 0; i < n; i++) {
    if (text[i] == '{' && text[i + 1] == '{') {
      const char *end = std::strstr(text + i, "}}");
      if (end && end - text + 2 <= n) {
        i = static_cast<int>(end - text) + 1;
        continue;
      }
    }
    w += text[i] == 'W' ? 20 : 10;
  }
  return w;
}

class UsingSplitWidth : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = using_set_measure(test_measure); }
  void TearDown() override { using_set_measure(saved_); }
  using_measure_fn saved_ = nullptr;
};

TEST_F(UsingSplitWidth, MeasuresInDisplayUnits) {
  const Case cases[] = {
      {"WW aa", 45, "WW", "aa"},
      {"aa aa", 50, "aa aa", ""},
      {"WWWWW", 45, "WW", "WWW"},
      {"W", 5, "W", ""},      // fits as a whole
      {"WWa", 5, "W", "Wa"},  // a character wider than the width still moves
      {"{{s=16,a=0127A}}Print the report now", 100, "{{s=16,a=0127A}}Print the", "report now"},
  };
  for (const Case &c : cases) {
    char line[64], rest[64];
    using_split_width(using_mode_units, c.text, c.width, line, rest);
    EXPECT_STREQ(line, c.line) << "\"" << c.text << "\" width " << c.width;
    EXPECT_STREQ(rest, c.rest) << "\"" << c.text << "\" width " << c.width;
  }
}

TEST_F(UsingSplitWidth, CharacterModeIgnoresTheMeasure) {
  char line[16], rest[16];
  using_split(using_mode_chars, "WW aa", 45, line, rest);
  EXPECT_STREQ(line, "WW aa");
  using_wrap("WWWWW", 3, line, rest);
  EXPECT_STREQ(line, "WWW");
}

TEST(UsingSplitWidthDefault, OneUnitPerCharacter) {
  ASSERT_EQ(using_set_measure(nullptr), nullptr);
  char line[16], rest[16];
  using_split_width(using_mode_units, "abc defgh", 5, line, rest);
  EXPECT_STREQ(line, "abc");
  EXPECT_STREQ(rest, "defgh");
}

}  // namespace
