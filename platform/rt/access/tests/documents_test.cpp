// Document numbers, flag letters, document events and the questions before a void or delete.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rt/access.h"
#include "testsupport/script_guard.h"

TEST(FlagLetters, LettersToBits) {
  struct Case {
    const char *letters;
    uint16_t bits;
  };
  const Case cases[] = {
      {"", 0},
      {"0", 0x1},
      {"5", 0x20},
      {"F", 0x8000},
      {"05G", 0x21},
      {"G", 0},
      {"f", 0},
      {"0123456789ABCDEF", 0xFFFF},
      {"B0B", 0x801},
      {"8\xFF"
       "9",
       0x100},  // a value's first element only
  };
  for (const auto &c : cases) EXPECT_EQ(acc_flags_to_bits(c.letters), c.bits) << c.letters;
  EXPECT_EQ(acc_flags_to_bits(nullptr), 0);
}

TEST(FlagLetters, BitsToLettersKeepsOtherLetters) {
  struct Case {
    uint16_t mask;
    const char *before, *after;
  };
  const Case cases[] = {
      {0x21, "", "05"},
      {0x21, "G5", "05G"},
      {0, "ABG", "G"},
      {0x8000, "xG", "FxG"},
      {0xFFFF, "", "0123456789ABCDEF"},
  };
  for (const auto &c : cases) {
    char buf[40];
    std::strcpy(buf, c.before);
    EXPECT_STREQ(acc_bits_to_flags(c.mask, buf, 39), c.after) << c.before;
    EXPECT_EQ(acc_flags_to_bits(buf), c.mask);  // and back
  }
  char small[4] = "GH";
  EXPECT_EQ(acc_bits_to_flags(0x3, small, 3), nullptr);  // "01GH" does not fit 3
  EXPECT_STREQ(small, "GH");
}

TEST(DocumentNumbers, NextNumberIncrementsInPlace) {
  struct Case {
    const char *before, *after;
  };
  const Case cases[] = {
      {"INV0099", "INV0100"},
      {"A9", "A10"},
      {"0", "1"},
      {"999", "1000"},
      {"12-B", "13-B"},
      {"INV-0009X", "INV-0010X"},
      {"ABC", "ABC1"},
      {"", "1"},
      {"SO 41", "SO 42"},
      {"2024-0199", "2024-0200"},
  };
  for (const auto &c : cases) {
    char buf[21];
    std::strcpy(buf, c.before);
    EXPECT_EQ(acc_next_number(buf, 20), 0) << c.before;
    EXPECT_STREQ(buf, c.after);
  }
}

TEST(DocumentNumbers, NextNumberNeverPassesTheBuffer) {
  struct Case {
    const char *before;
    int32_t max;
  };
  const Case cases[] = {{"99", 2}, {"ABC", 3}, {"X999", 4}};
  for (const auto &c : cases) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, c.before);
    EXPECT_NE(acc_next_number(buf, c.max), 0) << c.before;
    EXPECT_STREQ(buf, c.before);
    EXPECT_EQ(buf[c.max + 1], '#');
  }
  char buf[4] = "98";
  EXPECT_EQ(acc_next_number(buf, 2), 0);  // no growth: fits
  EXPECT_STREQ(buf, "99");
  EXPECT_NE(acc_next_number(nullptr, 10), 0);
}

TEST(DocumentNumbers, CheckDigitIsLuhn) {
  struct Case {
    const char *before, *after;
  };
  const Case cases[] = {
      {"79927398710", "79927398713"},  // the textbook example
      {"4539 1488 0343 6460", "4539 1488 0343 6467"},
      {"A-12340", "A-12344"},
      {"0", "0"},
      {"10", "18"},
  };
  for (const auto &c : cases) {
    char buf[32];
    std::strcpy(buf, c.before);
    EXPECT_EQ(acc_check_digit(buf), 0) << c.before;
    EXPECT_STREQ(buf, c.after);
  }
  char none[] = "ABC";
  EXPECT_NE(acc_check_digit(none), 0);
  EXPECT_STREQ(none, "ABC");
}

TEST(DocumentNumbers, CheckRefusesWhatCannotBeANumber) {
  struct Case {
    int32_t event;
    const char *text;
    bool refused;
  };
  const Case cases[] = {
      {1, "INV1001", false},
      {1, "", false},
      {acc_docno_check_event, "", true},
      {acc_docno_check_event, "   ", true},
      {acc_docno_check_event, "1001", false},
      {1, "12345678901234567890", false},
      {1, "123456789012345678901", true},
      {1, "A\tB", true},
      {1,
       "A\xFF"
       "B",
       true},
      {1,
       "A\xFE"
       "B",
       true},
      {1, nullptr, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(acc_check_docno(c.event, c.text) != 0, c.refused) << (c.text ? c.text : "(null)");
}

namespace {
struct seen_event {
  std::string kind;
  int32_t event;
  memory_module *record, *old_record;
};
void note_event(memory_module *r, memory_module *o, const char *kind, int32_t event, void *ctx) {
  static_cast<std::vector<seen_event> *>(ctx)->push_back({kind, event, r, o});
}
}  // namespace

TEST(DocumentEvents, EveryListenerHearsKnownEvents) {
  std::vector<seen_event> a, b;
  ASSERT_EQ(acc_listen_doc_events(note_event, &a), 0);
  ASSERT_EQ(acc_listen_doc_events(note_event, &b), 0);
  auto *rec = reinterpret_cast<memory_module *>(0x10);
  EXPECT_EQ(acc_doc_event(rec, nullptr, "SI", acc_event_voided), 0);
  EXPECT_EQ(acc_doc_event(rec, rec, "TJ of SI", acc_event_filed), 0);
  EXPECT_NE(acc_doc_event(rec, nullptr, "SI", 4), 0);  // no such event
  acc_unlisten_doc_events(note_event, &b);
  EXPECT_EQ(acc_doc_event(nullptr, nullptr, nullptr, acc_event_deleted), 0);
  acc_unlisten_doc_events(note_event, &a);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].kind, "SI");
  EXPECT_EQ(a[0].event, acc_event_voided);
  EXPECT_EQ(a[1].old_record, rec);
  EXPECT_EQ(a[2].kind, "");
  EXPECT_EQ(b.size(), 2u);
}

TEST(DocumentQuestions, TheUsersLetterReplacesThePreset) {
  struct Case {
    int32_t (*ask)(char *);
    const char *typed;
    int32_t letter;
  };
  const Case cases[] = {
      {acc_ask_void, "v", 'V'},   {acc_ask_void, "D", 'D'},   {acc_ask_void, msg_cancel, 'Q'},
      {acc_ask_void, "U", 'Q'},  // not a letter of this question: nothing typed
      {acc_ask_unvoid, "U", 'U'}, {acc_ask_delete, "D", 'D'}, {acc_ask_delete, "q", 'Q'},
  };
  for (const auto &c : cases) {
    ScriptGuard guard;
    char answer[2] = "Q";
    msg_script_answer(c.typed);
    EXPECT_EQ(c.ask(answer), c.letter) << c.typed;
    EXPECT_EQ(answer[0], c.letter);
  }
}
