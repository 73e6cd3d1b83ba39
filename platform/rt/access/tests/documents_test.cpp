// Document numbers, flag letters, document events and the questions before a void or delete.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rt/access.h"
#include "rt/string.h"
#include "testsupport/script_guard.h"

// Letters and masks both ways: the 32-bit words of the letters '0'-'V', and the 16-bit words
// of the callers that keep one ('0'-'F'; the later letters are the document's own there).
TEST(FlagLetters, LettersToBits) {
  struct Case {
    const char *letters;
    uint32_t bits;
  };
  // A letter's place in 0-9, A-V is its bit number: A is bit 10, 0x400, and V is bit 31. 05G is
  // 0x1, 0x20 and 0x10000 together, 0x10021. A letter given twice sets its bit once; lower case
  // letters and those past V set nothing.
  const Case cases[] = {
      {"", 0},
      {"0", 0x1},
      {"5", 0x20},
      {"9", 0x200},
      {"A", 0x400},
      {"F", 0x8000},
      {"G", 0x10000},
      {"05G", 0x10021},
      {"V", 0x80000000},
      {"W", 0},
      {"XYZ", 0},
      {"f", 0},
      {"0123456789ABCDEF", 0xFFFF},
      {"0123456789ABCDEFGHIJKLMNOPQRSTUV", 0xFFFFFFFF},
      {"B0B", 0x801},
      {"8\xFF"
       "9",
       0x100},  // a value's first element only
  };
  for (const auto &c : cases) {
    EXPECT_EQ(acc_flags_to_bits(c.letters), c.bits) << c.letters;
    // A 16-bit word takes the low half, as the letters always gave it.
    const uint16_t word = acc_flags_to_bits(c.letters);
    EXPECT_EQ(word, c.bits & 0xFFFF) << c.letters;
  }
  EXPECT_EQ(acc_flags_to_bits(nullptr), 0u);
}

TEST(FlagLetters, BitsToLettersKeepsOtherLetters) {
  struct Case {
    uint32_t mask;
    const char *before;
    const char *after32;  // a 32-bit word
    const char *after16;  // the mask's low half as a 16-bit word
  };
  // The letters of the mask come first, in bit order, followed by the old letters that have no bit
  // in that word size. With 0x21 over G5, the 32-bit form drops G because bit 16 is clear, while
  // the 16-bit form keeps it and gives 05G.
  const Case cases[] = {
      {0x21, "", "05", "05"},
      {0x21, "G5", "05", "05G"},  // 'G' is bit 16 in a 32-bit word, the document's own in 16
      {0, "ABG", "", "G"},
      {0x8000, "xG", "Fx", "FxG"},
      {0x10000, "x", "Gx", "x"},
      {0x80000401, "W", "0AVW", "0AW"},
      {0xFFFF, "", "0123456789ABCDEF", "0123456789ABCDEF"},
      {0xFFFFFFFF, "", "0123456789ABCDEFGHIJKLMNOPQRSTUV", "0123456789ABCDEF"},
      {0x3, "wz", "01wz", "01wz"},
  };
  for (const auto &c : cases) {
    char buf[40];
    std::strcpy(buf, c.before);
    EXPECT_STREQ(acc_bits_to_flags(c.mask, buf, 39), c.after32) << c.before;
    EXPECT_EQ(acc_flags_to_bits(buf), c.mask);  // and back
    std::strcpy(buf, c.before);
    const uint16_t word = static_cast<uint16_t>(c.mask);
    EXPECT_STREQ(acc_bits_to_flags(word, buf, 39), c.after16) << c.before;
    // The cast drops the bits of letters that were merely kept: 05G reads as 0x10021, and its low
    // half is the 0x21 that was put in.
    EXPECT_EQ(static_cast<uint16_t>(acc_flags_to_bits(buf)), word);
    std::strcpy(buf, c.before);
    EXPECT_STREQ(acc_bits_to_flags16(word, buf, 39), c.after16) << c.before;
  }
  char small[4] = "WX";
  EXPECT_EQ(acc_bits_to_flags(0x3u, small, 3), nullptr);  // "01WX" does not fit 3
  EXPECT_STREQ(small, "WX");
  char small16[4] = "GH";
  EXPECT_EQ(acc_bits_to_flags(uint16_t{0x3}, small16, 3), nullptr);  // "01GH" does not fit
  EXPECT_STREQ(small16, "GH");
}

TEST(Dates, TypedDatesAreChecked) {
  struct Case {
    const char *text;
    bool date;
  };
  // Month and day take two digits each and the year two or four, with slashes or dashes allowed
  // between them. 1/5/25 lacks the leading zeros, 1231202 has seven digits, and 02302026 names a
  // day February does not have.
  const Case cases[] = {
      {"123125", true},   {"12312025", true},  {"12/31/2025", true}, {"12-31-25", true},
      {" 010226 ", true}, {"02302026", false}, {"13012026", false},  {"1/5/25", false},
      {"", false},        {"abc", false},      {"1231202", false},
  };
  for (const Case &c : cases) EXPECT_EQ(acc_check_date(c.text) != 0, c.date) << c.text;
  EXPECT_EQ(acc_check_date("12312025"), str_date_from_ymd(2025, 12, 31));
  EXPECT_EQ(acc_check_date(nullptr), 0);
  acc_entry_note("12312025");  // nothing is kept of it
  acc_entry_note(nullptr);
  EXPECT_EQ(acc_docno_accept("12312025"), 0);  // a kept date is taken
  EXPECT_EQ(acc_prompt_check(), 0);
}

TEST(DocumentNumbers, NextNumberIncrementsInPlace) {
  struct Case {
    const char *before, *after;
  };
  // Only the last run of digits counts, and text after it stays: 2024-0199 becomes 2024-0200 and
  // 12-B becomes 13-B. Leading zeros keep the width, a carry out of the top digit makes the text
  // one character longer, and a text without digits gets a 1 appended.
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
  // The last digit is replaced by one computed from the digits before it; other characters are
  // passed over. For 10, the 1 doubles to 2 and 8 completes the ten, giving 18. For A-12340, 8 + 3
  // + 4 + 1 is 16, so the digit becomes 4.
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
  // An empty number passes under event 1 but not under acc_docno_check_event, which refuses blanks
  // as well. The limit of 20 characters and the ban on tabs and the bytes 0xFE and 0xFF already
  // hold under event 1.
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
// ctx is the vector given at registration, so one function can serve several listeners. kind is
// copied into a std::string, which cannot be made from null: a null kind has to reach the
// listeners as an empty text.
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
  // Both listeners are gone before the fatal size check, which may leave the test early and
  // destroy the vectors they write to.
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
    // The preset Q is what remains when the question is cancelled or the typed letter is not one
    // it offers. A letter it does offer comes back as a capital, both as the result and in the
    // buffer.
    char answer[2] = "Q";
    msg_script_answer(c.typed);
    EXPECT_EQ(c.ask(answer), c.letter) << c.typed;
    EXPECT_EQ(answer[0], c.letter);
  }
}
