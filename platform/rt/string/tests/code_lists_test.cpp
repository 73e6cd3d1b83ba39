// Comma-separated code lists: membership, adding and removing codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rt/string.h"

namespace {

// Checks the comma-separated code lists through tables of inputs and expected results: lookup,
// adding and removal. Codes match whole and case-sensitively, blanks around them are ignored, and
// a list ends at the first 0xFF, with whatever follows belonging to other elements. The add and
// remove tests compare the buffer as well as the return value, since both functions edit in place.
TEST(StrListHas, AnyCodeOfItems) {
  struct Case {
    const char *list, *items;
    int want;
  };
  // The literals are split after \xFF because a hex escape takes in any hex digits that follow,
  // such as the 7 here.
  const Case cases[] = {
      {"1,4,A", "4", 1},
      {"1,4,A", "B,A", 1},
      {"1,4,A", "B,C", 0},
      {"1,44,A", "4", 0},  // whole codes only
      {"NSD,PAK", "PAK", 1},
      {"PAK", "PA", 0},
      {" 6 , G ", "G", 1},  // blanks around codes do not count
      {"6,G", " 6 ", 1},
      {"a", "A", 0},  // codes are case-sensitive
      {"", "A", 0},
      {"A,,B", "", 0},  // empty codes match nothing
      {"A,,B", ",", 0},
      {nullptr, "A", 0},
      {"A", nullptr, 0},
      {"0,B\xFF"
       "7",
       "7", 0},  // the list ends at 0xFF
      {"0,B\xFF"
       "7",
       "B", 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(str_list_has(c.list, c.items), c.want)
        << (c.list ? c.list : "(null)") << " / " << (c.items ? c.items : "(null)");
}

TEST(StrListAdd, AddsMissingCodesOnly) {
  struct Case {
    const char *list, *item;
    // Counts the NUL: "ABC,DE" is 6 characters and needs 7.
    int32_t size;
    // 1 when something was added, 0 when there was nothing to add, -1 when the result would not
    // fit.
    int want;
    const char *after;
  };
  // In "T,6,U,T" the 6 is already listed and the second T repeats the first, so only T and U are
  // added.
  const Case cases[] = {
      {"", "Z", 10, 1, "Z"},
      {"6", "G", 10, 1, "6,G"},
      {"6,G", "G", 10, 0, "6,G"},  // already there: no duplicate
      {"6,G", " G ", 10, 0, "6,G"},
      {"6,G", "T,6,U,T", 10, 1, "6,G,T,U"},
      {"A,", "B", 10, 1, "A,B"},
      {"A", "", 10, 0, "A"},
      {"ABC", "DE", 7, 1, "ABC,DE"},  // exactly fills 7 bytes
      {"ABC", "DEF", 7, -1, "ABC"},   // would not fit: unchanged
      {"BLN", "MCA,F,S", 20, 1, "BLN,MCA,F,S"},
  };
  for (const auto &c : cases) {
    char buf[32];
    strcpy(buf, c.list);
    // Passes the row's size, not the size of buf, so that the limit under test is the one in the
    // table.
    EXPECT_EQ(str_list_add(buf, c.item, c.size), c.want) << c.list << " + " << c.item;
    EXPECT_STREQ(buf, c.after) << c.list << " + " << c.item;
  }
}

TEST(StrListAdd, KeepsTheElementsAfterTheList) {
  char buf[32] =
      "A,B\xFF"
      "second\xFF"
      "third";
  EXPECT_EQ(str_list_add(buf, "C", sizeof buf), 1);
  EXPECT_STREQ(buf,
               "A,B,C\xFF"
               "second\xFF"
               "third");
  EXPECT_EQ(str_list_add(buf, "second", sizeof buf), 1);  // not found in the first element
  EXPECT_STREQ(buf,
               "A,B,C,second\xFF"
               "second\xFF"
               "third");
  // The text takes 10 characters and a NUL, 11 of 12 bytes; ",X" would need 13.
  char full[12] =
      "A\xFF"
      "BCDEFGHI";
  EXPECT_EQ(str_list_add(full, "X", sizeof full), -1);  // the rest counts toward the size
  EXPECT_STREQ(full,
               "A\xFF"
               "BCDEFGHI");
}

TEST(StrListRemove, TakesCodesAndTheirCommas) {
  struct Case {
    const char *list, *item;
    int want;
    const char *after;
  };
  // One comma goes with the removed code, whether it stood first, in the middle or last; the final
  // row shows that a B after the 0xFF stays.
  const Case cases[] = {
      {"A,B,C", "B", 1, "A,C"},
      {"A,B,C", "A", 1, "B,C"},
      {"A,B,C", "C", 1, "A,B"},
      {"A", "A", 1, ""},
      {"A, B, C", "B", 1, "A, C"},
      {"NOAVG,1,NOAVG", "NOAVG", 1, "1"},  // every occurrence
      {"A,B", "X", 0, "A,B"},
      {"AB,B", "A", 0, "AB,B"},
      {"A,B", "", 0, "A,B"},
      {"A,B\xFF"
       "B",
       "B", 1,
       "A\xFF"
       "B"},
  };
  for (const auto &c : cases) {
    char buf[32];
    strcpy(buf, c.list);
    EXPECT_EQ(str_list_remove(buf, c.item), c.want) << c.list << " - " << c.item;
    EXPECT_STREQ(buf, c.after) << c.list << " - " << c.item;
  }
  // A null list counts as having nothing to remove.
  EXPECT_EQ(str_list_remove(nullptr, "A"), 0);
}

}  // namespace
