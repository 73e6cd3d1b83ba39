// Pallet tags of document lines: a short entry completes the tag above, '+' or '-' on an empty
// one numbers on from it.
#include "programs/common/pallet_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PalletTags, AnEntryIsCompletedOrNumberedOnFromTheTagAbove) {
  struct Case {
    const char *typed, *above;
    bool has_above;
    uint16_t key;
    const char *tag;
    bool numbered, changed;
  };
  const Case cases[] = {
      {"7", "P1000236", true, '\r', "P1000237", false, true},      // the end of the tag above
      {"57", "PT001230", true, '\t', "PT001257", false, true},     //
      {"", "P1000236", true, '+', "P1000237", true, true},         // numbered on
      {"", "P1000299", true, '-', "P1000300", true, true},         //
      {"", "A9", true, '+', "A10", true, true},                    // the number grows
      {"", "P1000236", true, '\r', "", false, false},              // another key: nothing
      {"", "", false, '+', "", false, false},                      // the first line has none above
      {"P7", "", false, '\r', "P7", false, false},                 //
      {"P1000236", "P100", true, '\r', "P1000236", false, false},  // as long or longer: as typed
      {"Q1000236", "P1000236", true, '\r', "Q1000236", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "' under '" + c.above + "'");
    const pallet_tag_entry e = pallet_tag_complete(c.typed, c.above, c.has_above, c.key);
    EXPECT_EQ(e.tag, c.tag);
    EXPECT_EQ(e.numbered, c.numbered);
    EXPECT_EQ(e.changed, c.changed);
  }
}

}  // namespace
