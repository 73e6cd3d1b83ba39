// Criteria over a document's lines on a small company: the accounts of the transaction lines
// the document names (by the account's number or name, or by record), every line of the
// transaction, and the records its lines link to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/get.h"
#include "common/rt/search.h"
#include "common/rt/sysbase.h"
#include "testsupport/name_company.h"

namespace {

class MatchRecords : public GlCompany {
 protected:
  void SetUp() override {
    GlCompany::SetUp();
    // The transaction: line 1 Sales 4000 (center .10), line 2 Payroll 5000 charged to LEAF,
    // line 3 Service 4100.
    tj_ = file_test_record(db_, get_journal_table, {{1, 1, "-100"}, {1, 2, "60"}, {1, 3, "40"}},
                           {{3, 1, at("4000")},
                            {4, 1, at(".10")},
                            {3, 2, at("5000")},
                            {8, 2, at("LEAF")},
                            {3, 3, at("4100")}});
    ASSERT_NE(tj_, 0);
    bolt_ = file_test_record(db_, get_item_table, {{1, 1, "BOLT-10"}});
    serial_ = file_test_record(db_, get_aux_table, {{1, 1, "SN-77"}});
    nut_ = file_test_record(db_, get_item_table, {{1, 1, "NUT-4"}});
    ASSERT_NE(bolt_ * serial_ * nut_, 0);
    // The document: its lines became transaction lines 2 and 3 (field 6), its payable line 1
    // (field 8); line 1 an item with its serial (fields 2 and 3), line 2 another item.
    doc_ = file_test_record(db_, get_employee_table, {{6, 1, "2"}, {6, 2, "3"}, {8, 1, "1"}},
                            {{1, 1, tj_}, {2, 1, bolt_}, {3, 1, serial_}, {2, 2, nut_}});
    ASSERT_NE(doc_, 0);
    doc_rec_ = rcred(db_, low_word(doc_), high_word(doc_));
    ASSERT_NE(doc_rec_, nullptr);
  }
  void TearDown() override {
    sb_free_module(doc_rec_);
    GlCompany::TearDown();
  }

  // A state whose one criterion (prompt 42) is the text, or the record when link is set.
  void criterion(const char *text, int64_t link = 0) {
    std::memset(static_cast<void *>(&s_), 0, sizeof s_);
    srch_init(&s_);
    srch_set_key(&s_, text, link ? srch_flags_link : 0, 0);
    ASSERT_EQ(srch_find_key(&s_, 42, 0, nullptr, 0, 0), 1);
    if (link) *s_.key_link_out = link;
    srch_step(&s_, srch_begin);
  }

  int64_t tj_ = 0, bolt_ = 0, serial_ = 0, nut_ = 0, doc_ = 0;
  memory_module *doc_rec_ = nullptr;
  srch_state s_{};
};

TEST_F(MatchRecords, LineAccountsByNumberNameOrRecord) {
  struct Case {
    const char *key;
    const char *link;  // the record the key names, null for a text key
    int32_t field;     // the document's field of transaction line numbers; 0 every line
    int16_t answer;
  };
  const Case cases[] = {
      {"5000", nullptr, 6, srch_matches},   // line 2's account
      {"41", nullptr, 6, srch_matches},     // 4100 from its start
      {"4000", nullptr, 6, srch_fails},     // line 1 is no line of the document's lines
      {"4000", nullptr, 8, srch_matches},   // but the payable line
      {"4000", nullptr, 0, srch_matches},   // and a line of the transaction
      {"*ROLL", nullptr, 6, srch_matches},  // the account's name: "Payroll"
      {"SALES", nullptr, 8, srch_matches}, {"9", nullptr, 0, srch_fails},
      {"x", "5000", 6, srch_matches},  // by record
      {"x", "LEAF", 6, srch_matches},  // the job charged
      {"x", ".10", 6, srch_fails},     // line 1's center
      {"x", ".10", 8, srch_matches},       {"x", "4000", 6, srch_fails},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.link ? c.link : "") + " field " + std::to_string(c.field));
    criterion(c.key, c.link ? at(c.link) : 0);
    EXPECT_EQ(srch_match_lines(db_, &s_, doc_rec_, srch_lines_accounts, c.field), c.answer);
  }
}

TEST_F(MatchRecords, LinesWithoutATransactionOrModeHoldNothing) {
  criterion("5000");
  EXPECT_EQ(srch_match_lines(db_, &s_, doc_rec_, 2, 6), srch_fails) << "no such mode";
  EXPECT_EQ(srch_match_lines(db_, &s_, nullptr, srch_lines_accounts, 6), srch_fails);
  EXPECT_EQ(srch_match_lines(db_, nullptr, doc_rec_, srch_lines_accounts, 6), srch_fails);
  memory_module *bare = rcred(db_, low_word(nut_), high_word(nut_));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(srch_match_lines(db_, &s_, bare, srch_lines_accounts, 6), srch_fails)
      << "a record without a transaction";
  sb_free_module(bare);
}

TEST_F(MatchRecords, LinkedRecordsByNumberOrRecord) {
  struct Case {
    const char *key;
    int64_t link;
    int32_t first, count;
    int16_t answer;
  };
  const Case cases[] = {
      {"BOLT", 0, 2, 2, srch_matches},                                 // line 1's item
      {"NUT-4", 0, 2, 2, srch_matches},                                // line 2's
      {"SN-77", 0, 2, 2, srch_matches},                                // line 1's serial record
      {"SN-77", 0, 2, 1, srch_fails},                                  // the items alone
      {"WASHER", 0, 2, 2, srch_fails},  {"x", 1, 2, 2, srch_matches},  // by record: the serial
      {"x", 2, 2, 1, srch_fails},                                      // the tj is no line's link
      {"x", 3, 2, 1, srch_matches},                                    // the second line's item
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.link));
    const int64_t records[] = {0, serial_, tj_, nut_};
    criterion(c.key, records[c.link]);
    EXPECT_EQ(srch_match_links(db_, &s_, doc_rec_, c.first, c.count), c.answer);
  }
  EXPECT_EQ(srch_match_links(db_, &s_, doc_rec_, 0, 2), srch_fails);
  EXPECT_EQ(srch_match_links(db_, &s_, doc_rec_, 2, 0), srch_fails);
}

}  // namespace
