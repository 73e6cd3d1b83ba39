// The steps the browse routines share: the name criterion, which compares a name's first line
// and then its second, or the record itself for a link key.
#include "programs/common/browse.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/get.h"
#include "common/rt/search.h"
#include "testsupport/name_company.h"

namespace {

class BrowseName : public NameCompany {
 protected:
  // A search of one criterion on prompt 10: key as typed, compared as the criterion's type says.
  void criterion(const char *key, uint8_t type, int64_t link = 0) {
    srch_init(&s_);
    s_.crit_count = 1;
    s_.crit_prompt[1] = 10;
    s_.crit_type[1] = type;
    std::strcpy(s_.keys[1], key);
    s_.links[1] = link;
    srch_step(&s_, srch_begin);
    browse_criterion_start(&s_, 1);
  }
  srch_state s_{};
};

TEST_F(BrowseName, TheFirstLineThenTheSecondOrTheRecordForALink) {
  const int64_t acme =
      file_test_record(db_, get_name_table, {{2, 1, "ACME SUPPLY"}, {3, 1, "MAIN OFFICE"}});
  ASSERT_NE(acme, 0);
  struct Case {
    const char *key;
    uint8_t type;
    int64_t link;  // of the key; the criterion compares the name acme
    int16_t answer;
  };
  const Case cases[] = {
      {"ACME", srch_type_text, 0, srch_matches},   // the first line
      {"MAIN", srch_type_text, 0, srch_matches},   // the second, when the first fails
      {"WIDGET", srch_type_text, 0, srch_fails},   // neither
      {"", srch_type_link, acme, srch_matches},    // the record itself
      {"", srch_type_link, acme + 1, srch_fails},  // another record
  };
  for (const Case &c : cases) {
    criterion(c.key, c.type, c.link);
    EXPECT_EQ(browse_compare_name(db_, &s_, acme), c.answer) << c.key << " " << int(c.type);
  }
  // No name: nothing for a text to match.
  criterion("ACME", srch_type_text);
  EXPECT_EQ(browse_compare_name(db_, &s_, 0), srch_fails);
}

}  // namespace
