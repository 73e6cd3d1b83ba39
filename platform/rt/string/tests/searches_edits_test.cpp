// Searches, in-place edits, str_mid, list items and escape letters of the text library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "rt/string.h"

namespace {

// Positions count from 1, which leaves 0 free for "not found". blind ignores case, accented
// letters included; exact compares the bytes as they are.
TEST(StrFind, Positions) {
  struct Case {
    const char *s;
    const char *sub;
    int32_t blind, exact;  // str_find, str_find_exact
  };
  const Case cases[] = {
      {"RATE PLS 12", "PLS", 6, 6},
      {"rate pls 12", "PLS", 6, 0},
      {"\xE9t\xE9", "\xC9T", 1, 0},
      {"ABC", "ABCD", 0, 0},  // longer than the text
      {"AAAB", "AAB", 2, 2},
      {"ABC", "", 0, 0},  // an empty sub is never found
      {nullptr, "A", 0, 0},
      {"ABC", nullptr, 0, 0},
      {"A\xFF"
       "B",
       "\xFF"
       "B",
       2, 2},  // searches see the whole value
  };
  for (const auto &c : cases) {
    EXPECT_EQ(str_find(c.s, c.sub), c.blind) << (c.s ? c.s : "(null)");
    EXPECT_EQ(str_find_exact(c.s, c.sub), c.exact) << (c.s ? c.s : "(null)");
  }
}

// The start position limits where a match may begin, but the result still counts from the
// beginning of the text: from 2 the next AB is at 4. A start of 0 works like 1, and one past the
// last match or the end of the text gives 0.
TEST(StrFind, FromAStartPosition) {
  struct Case {
    const char *s;
    const char *sub;
    int32_t start, want;
  };
  const Case cases[] = {
      {"AB-AB-AB", "AB", 1, 1}, {"AB-AB-AB", "AB", 2, 4}, {"AB-AB-AB", "AB", 7, 7},
      {"AB-AB-AB", "AB", 8, 0}, {"AB", "AB", 50, 0},      {"AB", "AB", 0, 1},
      {"AB", "ab", 1, 0},  // case-sensitive
  };
  for (const auto &c : cases) EXPECT_EQ(str_find_from(c.s, c.sub, c.start), c.want) << c.start;
}

TEST(StrFind, CharactersSetsAndCounts) {
  EXPECT_EQ(str_find_char("A,B,C", ','), 2);
  EXPECT_EQ(str_find_char("ABC", 'D'), 0);
  // The closing NUL is not part of the text, so looking for 0 finds nothing, where strchr would
  // return the terminator.
  EXPECT_EQ(str_find_char("ABC", 0), 0);
  EXPECT_EQ(str_find_char("A\xFF"
                          "B",
                          0xFF),
            2);
  EXPECT_EQ(str_find_char("A\xFF"
                          "B",
                          '\xFF'),
            2);  // a signed char works as well
  // The last argument is how many characters to look at, with 0 for the whole text. Limited to 3,
  // the search sees "A,B" and finds the comma at 2.
  EXPECT_EQ(str_find_last_char("A,B,C", ',', 0), 4);
  EXPECT_EQ(str_find_last_char("A,B,C", ',', 3), 2);  // within the first 3 characters
  EXPECT_EQ(str_find_last_char("A,B,C", ',', 1), 0);
  EXPECT_EQ(str_find_last_char("ABC", ',', 0), 0);
  // str_find_any gives the position of the first character that belongs to the set,
  // str_has_any_char only 1 or 0. An empty set matches nothing.
  EXPECT_EQ(str_find_any("12.50", ".,"), 3);
  EXPECT_EQ(str_find_any("1250", ".,"), 0);
  EXPECT_EQ(str_has_any_char("8A", "89A"), 1);
  EXPECT_EQ(str_has_any_char("BC", "89A"), 0);
  EXPECT_EQ(str_has_any_char("", "89A"), 0);
  EXPECT_EQ(str_has_any_char("8", ""), 0);
  EXPECT_EQ(str_find_any("1250", ""), 0);
  EXPECT_EQ(str_count_char("A\xFF"
                           "B\xFF"
                           "C",
                           0xFF),
            2);
  EXPECT_EQ(str_count_char("ABC", 'X'), 0);
  EXPECT_EQ(str_count_char(nullptr, 'X'), 0);
}

TEST(StrTrim, Blanks) {
  struct Case {
    const char *in, *left, *right, *both;
  };
  const Case cases[] = {
      {"  AB  ", "AB  ", "  AB", "AB"}, {"    ", "", "", ""},           {"", "", "", ""},
      {"A B", "A B", "A B", "A B"},     {"\tA ", "\tA ", "\tA", "\tA"},  // blanks only
  };
  for (const auto &c : cases) {
    // Each trim edits in place, so each gets its own copy. The std::string does not learn of the
    // new length, which is why the results are compared as C texts.
    std::string l = c.in, r = c.in, b = c.in;
    EXPECT_STREQ(str_trim_left(l.data()), c.left);
    EXPECT_STREQ(str_trim_right(r.data()), c.right);
    EXPECT_STREQ(str_trim(b.data()), c.both);
  }
}

TEST(StrReplaceChar, ThroughTheWholeValue) {
  char a[] =
      "A B\xFF"
      "C D";
  // The second call below goes on with this result. It turns the separator that was there from the
  // start into a blank as well, so replacing back does not restore the first text.
  EXPECT_STREQ(str_replace_char(a, ' ', 0xFF),
               "A\xFF"
               "B\xFF"
               "C\xFF"
               "D");
  EXPECT_STREQ(str_replace_char(a, 0xFF, ' '), "A B C D");
  char b[] = "ABC,DEF,G";
  EXPECT_STREQ(str_replace_char(b, ',', 0), "ABC");  // to 0 ends the text at the first match
  EXPECT_EQ(b[4], 'D');                              // the rest is untouched
}

// max is held against the length of the finished text: "ABAB" with each B replaced by XYZ grows by
// 2 * 2 to 8 characters, refused at 7 and accepted at 8. The refusal must come before the first
// change, as the text has to stay whole.
TEST(StrReplace, EveryOccurrenceOnce) {
  struct Case {
    const char *in, *old_text, *new_text;
    int32_t max;
    const char *want;  // nullptr: refused, text unchanged
  };
  const Case cases[] = {
      {"A. B- C", ". ", " ", 30, "A B- C"},
      {"A    B", "  ", " ", 30, "A  B"},  // not re-scanned
      {"AAA", "A", "AA", 30, "AAAAAA"},   // no endless growth
      {"ABC", "B", "", 30, "AC"},
      {"ABC", "X", "YY", 3, "ABC"},  // nothing to replace
      {"ABC", "", "X", 30, "ABC"},
      {"ABAB", "B", "XYZ", 7, nullptr},  // would be 8 characters
      {"ABAB", "B", "XYZ", 8, "AXYZAXYZ"},
  };
  for (const auto &c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    char *got = str_replace(buf, c.old_text, c.new_text, c.max);
    if (c.want) {
      EXPECT_EQ(got, buf);
      EXPECT_STREQ(buf, c.want) << c.in;
    } else {
      EXPECT_EQ(got, nullptr);
      EXPECT_STREQ(buf, c.in);
    }
  }
}

TEST(StrReplace, NewTextInsideTheSameBuffer) {
  char buf[32] = "X-Y";
  // The "-" is replaced by the Y behind it, in the same memory that is being rewritten, so the new
  // text must survive the edit until it has been put in place.
  str_replace(buf, "-", buf + 2, 31);  // "Y" lies in buf
  EXPECT_STREQ(buf, "XYY");
}

TEST(StrEdit, RemoveAndInsertCharacters) {
  char a[] = "1,234,567";
  EXPECT_STREQ(str_remove_char(a, ','), "1234567");
  char b[8] = "ACD";
  // Positions count from 1 and name the place the new character will take, so 1 to length + 1 are
  // valid. b has room for seven characters and the NUL, which is the max given here.
  EXPECT_STREQ(str_insert_char(b, 'B', 2, 7), "ABCD");
  EXPECT_STREQ(str_insert_char(b, 'E', 5, 7), "ABCDE");  // len + 1 appends
  EXPECT_STREQ(str_insert_char(b, '@', 1, 7), "@ABCDE");
  EXPECT_EQ(str_insert_char(b, 'X', 9, 7), nullptr);  // out of range
  EXPECT_EQ(str_insert_char(b, 'X', 0, 7), nullptr);
  // A NUL would end the text at that place and hide the rest, so it is refused.
  EXPECT_EQ(str_insert_char(b, 0, 1, 7), nullptr);
  EXPECT_STREQ(str_insert_char(b, 'F', 7, 7), "@ABCDEF");
  // Position 8 is a valid append, length + 1, but the text already has its seven characters.
  EXPECT_EQ(str_insert_char(b, 'G', 8, 7), nullptr);  // full
  EXPECT_STREQ(b, "@ABCDEF");
}

// Positive n counts from the front, negative from the back: in five characters -1 is the E and -5
// the A. 0 and anything beyond 5 either way leave the text unchanged.
TEST(StrCut, OneCharacterFromEitherEnd) {
  struct Case {
    int32_t n;
    const char *want;
  };
  const Case cases[] = {{1, "BCDE"},  {3, "ABDE"},  {5, "ABCD"},  {-1, "ABCD"}, {-5, "BCDE"},
                        {-2, "ABCE"}, {0, "ABCDE"}, {6, "ABCDE"}, {-6, "ABCDE"}};
  for (const auto &c : cases) {
    char buf[] = "ABCDE";
    EXPECT_STREQ(str_cut(buf, c.n), c.want) << c.n;
  }
  char empty[] = "";
  EXPECT_STREQ(str_cut(empty, -1), "");
}

// n is cut to what is there: from position 5, nine characters mean just E and F. With fill 0 the
// text gets shorter; any other fill is added at the end for each character removed, so the length
// stays 6, as in "ABCD**". A position outside the text or an n of 0 changes nothing.
TEST(StrDelete, RangesAndFill) {
  struct Case {
    int32_t pos, n;
    int fill;
    const char *want;
  };
  const Case cases[] = {
      {2, 2, 0, "ADEF"},   {5, 9, 0, "ABCD"},   {1, 6, 0, ""},         {7, 1, 0, "ABCDEF"},
      {0, 1, 0, "ABCDEF"}, {2, 0, 0, "ABCDEF"}, {2, 2, ' ', "ADEF  "}, {5, 9, '*', "ABCD**"},
  };
  for (const auto &c : cases) {
    char buf[] = "ABCDEF";
    EXPECT_STREQ(str_delete(buf, c.pos, c.n, c.fill), c.want) << c.pos << "," << c.n;
  }
}

// Both ends are included. Negative positions count from the end, so -2 to -1 is 5 to 6, "EF". A
// last of 0 means the end of the text, while a first of 0 or before the start works like 1. A last
// past the end is cut, and an empty range gives "".
TEST(StrMid, PiecesWithNegativePositions) {
  struct Case {
    int32_t first, last;
    const char *want;
  };
  const Case cases[] = {
      {2, 4, "BCD"}, {1, 0, "ABCDEF"}, {-2, -1, "EF"}, {-3, 0, "DEF"}, {4, 99, "DEF"},
      {5, 3, ""},    {0, 2, "AB"},     {9, 12, ""},    {-99, 2, "AB"},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(str_mid("ABCDEF", c.first, c.last), c.want) << c.first << "," << c.last;
  EXPECT_STREQ(str_mid(nullptr, 1, 3), "");
}

TEST(StrMid, EachThreadHasItsOwnBuffer) {
  const char *mine = str_mid("MAIN THREAD", 1, 4);
  std::thread other([] { EXPECT_STREQ(str_mid("OTHER", 1, 5), "OTHER"); });
  // Joining first makes sure the other call has finished, so the check below would notice if both
  // threads wrote to one buffer.
  other.join();
  EXPECT_STREQ(mine, "MAIN");
}

// Items count from 1. An item that does not exist gives "", just like an empty one in "A,,C", so
// the result alone does not tell them apart. With separator 0 the whole text is item 1.
TEST(StrItem, NthItem) {
  struct Case {
    const char *list;
    int32_t n;
    int sep;
    const char *want;
  };
  const Case cases[] = {
      {"A,BB,CCC", 1, ',', "A"},
      {"A,BB,CCC", 2, ',', "BB"},
      {"A,BB,CCC", 3, ',', "CCC"},
      {"A,BB,CCC", 4, ',', ""},
      {"A,BB,CCC", 0, ',', ""},
      {"A,,C", 2, ',', ""},
      {"", 1, ',', ""},
      {"A\xFF"
       "B",
       2, 0xFF, "B"},
      {"ONE", 1, 0, "ONE"},
      {"A,B", 2, '/', ""},
  };
  for (const auto &c : cases) {
    char buf[8];
    EXPECT_STREQ(str_item(c.list, c.n, c.sep, buf, 7), c.want) << c.list << " #" << c.n;
  }
  char small[3];
  // An item too long is cut to max and not refused: BCDEF keeps BC, which with the NUL fills the
  // three bytes.
  EXPECT_STREQ(str_item("A,BCDEF", 2, ',', small, 2), "BC");
}

// Setting an item past the end adds the separators it needs: item 3 of "A" gives "A,,C", with an
// empty item 2. The length of the whole new list is checked, so "A,XYZ" with 5 characters is
// refused at max 4, and the list stays as it was.
TEST(StrItem, SetNthItem) {
  struct Case {
    const char *list;
    int32_t n;
    const char *value;
    int32_t max;
    const char *want;  // nullptr: refused
  };
  const Case cases[] = {
      {"A,B,C", 2, "XX", 20, "A,XX,C"},
      {"A,B,C", 1, "", 20, ",B,C"},
      {"A,B,C", 3, "Z", 20, "A,B,Z"},
      {"A", 3, "C", 20, "A,,C"},
      {"", 1, "A", 20, "A"},
      {"", 2, "B", 20, ",B"},
      {"A,B", 0, "X", 20, nullptr},
      {"A,B", 2, "XYZ", 4, nullptr},
      {"A,B", 2, "XY", 4, "A,XY"},
  };
  for (const auto &c : cases) {
    char buf[24];
    strcpy(buf, c.list);
    char *got = str_set_item(buf, c.n, ',', c.value, c.max);
    if (c.want) {
      EXPECT_EQ(got, buf);
      EXPECT_STREQ(buf, c.want) << c.list << " #" << c.n;
    } else {
      EXPECT_EQ(got, nullptr);
      EXPECT_STREQ(buf, c.list);
    }
  }
}

// Only the first character counts, so "nabc" is a line feed like "n". A letter with no special
// meaning stands for itself, and an empty or null text gives the backslash.
TEST(StrEscapeChar, Letters) {
  struct Case {
    const char *t;
    char want;
  };
  const Case cases[] = {{"n", '\n'}, {"r", '\r'}, {"t", '\t'},    {"e", '\x1B'}, {"\\", '\\'},
                        {"\"", '"'}, {"q", 'q'},  {"nabc", '\n'}, {"", '\\'},    {nullptr, '\\'}};
  for (const auto &c : cases) EXPECT_EQ(str_escape_char(c.t), c.want) << (c.t ? c.t : "(null)");
}

}  // namespace
