// The entry number: each journal finds only its own entries in the number index, whose key ends
// with the entry's flag item.
#include <gtest/gtest.h>

#include <string>

#include "common/pws.h"
#include "common/rt/error.h"
#include "host/session.h"
#include "journal_session.h"

namespace {

using journal_test::journal_session_test;

// Starts a session that takes input as steps, which type_number relies on to send a number
// together with its closing key.
class JournalNumber : public journal_session_test {
 protected:
  void SetUp() override { start("vanta_gj_number", {.input = session_input_steps}); }
  // Types the number into "NO" and ends it with Enter.
  void type_number(PWS *w, const char *number) {
    // A number typed while another prompt has the cursor would land there, so the position is
    // checked first. A failed ASSERT here returns from this helper alone; the calling test runs
    // on.
    ASSERT_EQ(w->cur_prompt, session_prompt(s_, w, "NO"));
    ASSERT_EQ(session_step(s_, w, 1, 13, number), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
};

TEST_F(JournalNumber, EachJournalFindsOnlyItsOwnEntries) {
  const int64_t general = file_entry("1006", 0, "Rent");
  const int64_t inventory = file_entry("1005", jrn_flag_inventory, "Stock count");
  const int64_t job = file_entry("1007", jrn_flag_job, "Parts to a job");
  // 2000 is filed twice, so the number by itself doesn't tell the two entries apart; the flag has
  // to.
  const int64_t shared_general = file_entry("2000", 0, "General 2000");
  const int64_t shared_inventory = file_entry("2000", jrn_flag_inventory, "Inventory 2000");
  struct Case {
    const char *screen;
    const char *number;
    int64_t shown;  // 0: none, the new entry stays
    const char *description;
  };
  // GJ with 1005 expects 0 because 1005 carries the inventory flag. 100 is not filed but begins
  // 1005, 1006 and 1007, so a match on the first characters would show up here.
  const Case cases[] = {
      {"GJ", "1006", general, "Rent"},
      {"GJ", "1005", 0, ""},
      {"GJ", "1007", 0, ""},
      {"GJ", "2000", shared_general, "General 2000"},
      {"GJ", "100", 0, ""},
      {"IC", "1005", inventory, "Stock count"},
      {"IC", "1006", 0, ""},
      {"IC", "2000", shared_inventory, "Inventory 2000"},
      {"INVJOB", "1007", job, "Parts to a job"},
      {"INVJOB", "1005", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + c.number);
    PWS *w = open(c.screen);
    ASSERT_NE(w, nullptr);
    type_number(w, c.number);
    ASSERT_NE(jrn_block(w), nullptr);
    EXPECT_EQ(jrn_block(w)->doc_dma, c.shown);
    EXPECT_EQ(value(w, "@"), c.shown ? "Select:" : "Add:");
    EXPECT_EQ(value(w, "DS"), c.description);
    // On a miss doc_dma is 0, and neither the number prompt nor last_doc_key is checked.
    if (c.shown) {
      EXPECT_EQ(value(w, "NO"), c.number);
      EXPECT_STREQ(w->last_doc_key, c.number);
    }
    leave(w);
  }
}

TEST_F(JournalNumber, TheIndexKeyEndsWithTheFlagItem) {
  const int64_t inventory = file_entry("AB-12", jrn_flag_inventory);
  EXPECT_EQ(jrn_find_number(db_, "ab-12", jrn_inventory, 0), inventory) << "upper-cased";
  EXPECT_EQ(jrn_find_number(db_, "AB-12", jrn_general, 0), 0);
  EXPECT_EQ(jrn_find_number(db_, "AB-1", jrn_inventory, 0), 0) << "a shorter number";
  // The last argument takes one entry out of the search; 0 in the lookups above excepts none.
  EXPECT_EQ(jrn_find_number(db_, "AB-12", jrn_inventory, inventory), 0) << "the one excepted";
}

}  // namespace
