// Copies, appends, comparisons, lengths, case folding and the checksum of the text library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rt/string.h"

namespace {

// The two copy tests share this. max counts characters without the closing NUL, so a target needs
// max + 1 bytes; the largest max in the tables is 9, well inside the 16-byte buffers.
struct CopyCase {
  const char *src;
  int32_t max;
  const char *want;
};

TEST(StrCopy, StopsAtElementEndAndMax) {
  const CopyCase cases[] = {
      {"ABC", 5, "ABC"},
      {"ABCDEF", 3, "ABC"},
      {"AB\xFF"
       "CD",
       9, "AB"},
      {"", 5, ""},
      {nullptr, 5, ""},
      {"ABC", 0, ""},
      {"\xE9t\xE9", 9, "\xE9t\xE9"},
  };
  for (const auto &c : cases) {
    char buf[16];
    // With the buffer full of 'x', the copy has to write its own NUL. For "ABC" with max 0 the
    // result reads as empty only if buf[0] was set to 0.
    memset(buf, 'x', sizeof buf);
    // The target comes back as the result, so a call can stand inside another expression.
    EXPECT_EQ(str_copy(c.src, buf, c.max), buf);
    EXPECT_STREQ(buf, c.want) << (c.src ? c.src : "(null)") << " max " << c.max;
  }
}

// Here 0xFF is an ordinary character and counts towards max: "AB", 0xFF, "CD" with max 4 keeps A,
// B, 0xFF and C, where str_copy would have stopped after AB.
TEST(StrCopy, LinesKeepsTheWholeValue) {
  const CopyCase cases[] = {
      {"AB\xFF"
       "CD\xFF",
       9,
       "AB\xFF"
       "CD\xFF"},
      {"AB\xFF"
       "CD",
       4,
       "AB\xFF"
       "C"},
      {nullptr, 4, ""},
  };
  for (const auto &c : cases) {
    char buf[16];
    str_copy_lines(c.src, buf, c.max);
    EXPECT_STREQ(buf, c.want);
  }
}

// A max of 0 still writes the NUL, but a negative max must not write even that. buf holds no
// terminator, so it is compared as four raw bytes.
TEST(StrCopy, NegativeMaxWritesNothing) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  str_copy("AB", buf, -1);
  str_copy_lines("AB", buf, -1);
  str_append(-1, buf, "AB", nullptr);
  EXPECT_EQ(std::string(buf, 4), "xxxx");
}

// Source comes first, target second, in both calls. The first copy moves text down by two; the
// second moves ABCDE up by one, where a plain forward byte loop would read back bytes it had just
// written and repeat the A. raw[6] keeps its G because only five bytes move.
TEST(StrCopy, OverlappingCopyMovesTheText) {
  char buf[16] = "ABCDEF";
  str_copy(buf + 2, buf, 15);
  EXPECT_STREQ(buf, "CDEF");
  char raw[8] = "ABCDEFG";
  str_copy_bytes(raw, raw + 1, 5);
  EXPECT_STREQ(raw, "AABCDEG");
}

TEST(StrCopyBytes, CopiesExactlyNBytesNulIncluded) {
  const char src[] = {'A', 0, 'B', 'C'};
  char dst[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  str_copy_bytes(src, dst, 4);
  // The explicit length 6 makes the comparison go past the embedded NUL and take in the two 'x'
  // bytes after the fourth, which must stay untouched.
  EXPECT_EQ(std::string(dst, 6), std::string("A\0BCxx", 6));
  str_copy_bytes(nullptr, dst, 4);  // nothing happens
  str_copy_bytes(src, dst, -1);
  EXPECT_EQ(dst[0], 'A');
}

TEST(StrAppend, JoinsPiecesUpToMax) {
  char buf[16] = "AB";
  // The nullptr ends the list of pieces and has to be there. An empty piece adds nothing and does
  // not end the list, so EF still arrives.
  EXPECT_EQ(str_append(15, buf, "CD", "", "EF", nullptr), buf);
  EXPECT_STREQ(buf, "ABCDEF");
  // max limits the whole text, not what one call adds: six characters are there already, so only
  // GH fits and LMN is dropped.
  str_append(8, buf, "GHIJK", "LMN", nullptr);
  EXPECT_STREQ(buf, "ABCDEFGH");
  // Pieces are whole values: 0xFF is kept, as the word index relies on.
  char val[16] = "";
  str_append(15, val,
             "A\xFF"
             "B",
             " ", nullptr);
  EXPECT_STREQ(val,
               "A\xFF"
               "B ");
}

TEST(StrAppend, ItsOwnTextAsAPiece) {
  char buf[16] = "ABC";
  // The first character appended lands on the NUL at buf[3], so the end of the piece has to be
  // known before copying starts; otherwise the text would chase its own tail. The second call has
  // room for two more characters, AB.
  str_append(15, buf, buf, nullptr);
  EXPECT_STREQ(buf, "ABCABC");
  str_append(8, buf, buf, nullptr);
  EXPECT_STREQ(buf, "ABCABCAB");
}

TEST(StrAppendAt, AdvancesTheLengthAndStopsAtMax) {
  char buf[8] = "";
  int32_t len = 0;
  // len is both input and output: it says where to write and is moved on by what was written. It
  // runs 0, 3, 4 and then 7, where the limit cuts DEFGH to DEF.
  str_append_at(buf, "ABC", &len, 7);
  str_append_at(buf, " ", &len, 7);
  EXPECT_EQ(len, 4);
  str_append_at(buf, "DEFGH", &len, 7);
  EXPECT_EQ(len, 7);
  EXPECT_STREQ(buf, "ABC DEF");
  str_append_at(buf, "X", &len, 7);  // full: nothing more
  EXPECT_STREQ(buf, "ABC DEF");
  len = 99;  // a length past max is held at max
  str_append_at(buf, "Y", &len, 7);
  EXPECT_EQ(len, 7);
  EXPECT_STREQ(buf, "ABC DEF");
}

TEST(StrFill, ClearBlankAndFill) {
  char buf[6];
  memset(buf, 'x', sizeof buf);
  // str_blank writes n blanks and a NUL after them, so it touches n + 1 bytes: buf[4] becomes 0
  // and buf[5] stays 'x'. str_fill and str_clear below touch exactly n bytes and add no NUL.
  str_blank(buf, 4);
  EXPECT_EQ(std::string(buf, 6), std::string("    \0x", 6));
  str_fill(buf, 2, 0xFF);
  EXPECT_EQ(std::string(buf, 6), std::string("\xFF\xFF  \0x", 6));
  str_clear(buf, 6);
  EXPECT_EQ(std::string(buf, 6), std::string(6, '\0'));
}

// The order, case-blind and collate tests share this. want is the exact result -1, 0 or 1, not
// just its sign.
struct CompareCase {
  const char *a;
  const char *b;
  int32_t n;  // 0: the whole texts
  int want;
};

TEST(StrCompare, CaseSensitiveOrder) {
  const CompareCase cases[] = {
      {"ABC", "ABC", 0, 0},
      {"ABC", "ABD", 0, -1},
      {"ABD", "ABC", 0, 1},
      {"AB", "ABC", 0, -1},  // the end sorts first
      {"abc", "ABC", 0, 1},
      {"z", "\xE9", 0, -1},  // bytes are unsigned: 0xE9 after 'z'
      {"AB\xFF"
       "X",
       "AB\xFF"
       "Y",
       0, 0},  // one element only
      {"AB\xFF", "AB", 0, 0},
      {"", nullptr, 0, 0},
      {nullptr, "A", 0, -1},
      {"ABCX", "ABCY", 3, 0},
      {"ABX", "ABCY", 3, 1},
      {"AB", "ABC", 3, -1},
      {"A", "B", -2, 0},  // nothing to compare
  };
  for (const auto &c : cases) {
    // n is 0 for the whole-text function, so str_compare_n is reached with 3 and -2 but not with
    // 0. A null text compares like an empty one.
    int16_t got = c.n ? str_compare_n(c.a, c.b, c.n) : str_compare(c.a, c.b);
    EXPECT_EQ(got, c.want) << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
  }
}

// Folding follows the single-byte character set: 0xE9 and 0xC9 lie 0x20 apart, 0x9A and 0x8A only
// 0x10. 0xFE does not fold, so it stays above 0xDE and gives 1.
TEST(StrCompare, CaseBlind) {
  const CompareCase cases[] = {
      {"abc", "ABC", 0, 0},
      {"Stra\xDF"
       "e",
       "STRA\xDF"
       "E",
       0, 0},                                  // sharp s stays
      {"\xE9l\xE8ve", "\xC9L\xC8VE", 0, 0},    // accented letters fold
      {"\x9A\x9C\x9E", "\x8A\x8C\x8E", 0, 0},  // s caron, oe, z caron
      {"\xFE", "\xDE", 0, 1},                  // 0xFE is a line break here, not thorn
      {"abc", "ABD", 0, -1},
      {"abcx", "ABCY", 3, 0},
      {"ab", "ABC", 3, -1},
      {"ab\xFF"
       "x",
       "AB\xFF"
       "y",
       0, 0},
  };
  for (const auto &c : cases) {
    int16_t got = c.n ? str_compare_n_nocase(c.a, c.b, c.n) : str_compare_nocase(c.a, c.b);
    EXPECT_EQ(got, c.want) << c.a << " / " << c.b;
  }
}

// The first argument is the pattern, the second the text. Without a match the sign still tells the
// order, so one call serves equality, patterns and range limits: "AB*" against "AA" is decided at
// B over A, before the '*' is reached.
TEST(StrCollate, PatternsAndRangeOrder) {
  const CompareCase cases[] = {
      {"ARIAL", "ARIAL", 0, 0},
      {"arial", "ARIAL", 0, 0},         // case-blind
      {"ARIAL*", "ARIAL BLACK", 0, 0},  // '*' takes any rest
      {"ARIAL*", "ARIAL", 0, 0},
      {"*", "", 0, 0},
      {"A?C", "ABC", 0, 0},
      {"A?C", "AB", 0, 1},  // '?' needs a character
      {"ARIAL", "ARIAL BLACK", 0, -1},
      {"B", "A", 0, 1},
      {"B", "C", 0, -1},
      {"AB*", "AA", 0, 1},
      {"M", "MAPLE", 0, -1},
      {"100",
       "100\xFF"
       "200",
       0, 0},  // a record element as it stands
  };
  for (const auto &c : cases) EXPECT_EQ(str_collate(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(StrCompareBytes, NulIncluded) {
  EXPECT_EQ(str_compare_bytes("A\0B", "A\0C", 3), -1);
  EXPECT_EQ(str_compare_bytes("A\0C", "A\0B", 3), 1);
  EXPECT_EQ(str_compare_bytes("A\0B", "A\0B", 3), 0);
  // Bytes count as unsigned. As a signed char 0x80 would be -128 and sort before 0x7F.
  EXPECT_EQ(str_compare_bytes("\x80", "\x7F", 1), 1);
  EXPECT_EQ(str_compare_bytes("A", "B", 0), 0);
  EXPECT_EQ(str_compare_bytes(nullptr, "B", 1), -1);
}

// str_length stops at the first 0xFF and gives 2; str_lines_length runs to the NUL and counts the
// separator too, 2 + 1 + 3 = 6.
TEST(StrLength, ElementAndWholeValue) {
  EXPECT_EQ(str_length("AB\xFF"
                       "CDE"),
            2);
  EXPECT_EQ(str_lines_length("AB\xFF"
                             "CDE"),
            6);
  EXPECT_EQ(str_length("\xFF"), 0);
  EXPECT_EQ(str_length("ABC"), 3);
  EXPECT_EQ(str_length(nullptr), 0);
  EXPECT_EQ(str_lines_length(nullptr), 0);
}

TEST(StrLastChar, PointsAtTheLastCharacter) {
  const char *s = "ABC";
  EXPECT_EQ(str_last_char(s), s + 2);
  const char *e = "";
  // An empty text gives back its own start, which holds the NUL, so a caller that reads there
  // finds 0 and no character.
  EXPECT_EQ(str_last_char(e), e);
  EXPECT_EQ(str_last_char(nullptr), nullptr);
}

// 0xF7 is the division sign in the middle of the lower-case letters and must not turn into 0xD7.
// 0xFE and 0xFF separate parts of a value; folding them would break its structure.
TEST(StrUpper, FoldsLettersAndKeepsSeparators) {
  char buf[] =
      "abc\xE9\xF7\xFD\xFE\xFF\x9A"
      "1-z";
  EXPECT_STREQ(str_upper(buf),
               "ABC\xC9\xF7\xDD\xFE\xFF\x8A"
               "1-Z");
  EXPECT_EQ(str_upper_char('q'), 'Q');
  EXPECT_EQ(str_upper_char(0xFF), 0xFF);
  EXPECT_EQ(str_upper_char(-1), 0xFF);  // a signed char 0xFF
}

TEST(StrChecksum, TellsTextsApart) {
  EXPECT_EQ(str_checksum(""), 0u);
  EXPECT_EQ(str_checksum(nullptr), 0u);
  EXPECT_EQ(str_checksum("PRINTER 1"), str_checksum("PRINTER 1"));
  // A plain sum of the bytes would be 65 + 66 = 131 for both texts, so the position of a character
  // has to count as well.
  EXPECT_NE(str_checksum("AB"), str_checksum("BA"));
  EXPECT_NE(str_checksum("A\xFF"
                         "B"),
            str_checksum("A\xFF"
                         "C"));  // the whole value counts
}

}  // namespace
