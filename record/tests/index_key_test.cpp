// Index keys: the bytes bldkey makes of every segment kind, repeating fields and word indexes,
// the key length and element number of a key, and the index order of str_compare_key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bytes.h"
#include "record/index_key.h"
#include "record_image.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/string.h"

namespace {

using bytes = std::vector<uint8_t>;

// The low bits of flags hold the segment kind (1 to 20 in these tests) and the high bits change
// it: 0x80 makes a word index, 0x2000 repeats per element, 0x4000 upper-cases and 0x8000 makes the
// value required. For the bit kinds 13, 14, 15 and 20 width is the number of the bit to test, not
// a byte count. codes matters only to kind 18.
struct Seg {
  int16_t field;
  uint16_t flags;
  uint16_t width;
  const char *codes = "";
};

constexpr int64_t rec_address = 0x12345679;  // odd on purpose: the key gets bit 0 cleared
constexpr int64_t key_address = 0x12345678;

bytes text_bytes(const std::string &s) {
  return bytes(s.begin(), s.end());
}

std::string show(const bytes &b) {
  std::string out;
  // Two digits, a blank and the terminating zero fill the four bytes exactly, so a longer format
  // needs a larger array.
  char hex[4];
  for (uint8_t c : b) {
    snprintf(hex, sizeof hex, "%02X ", c);
    out += hex;
  }
  return out;
}

// A record and an index handle whose segments a test sets; keys are built into a 300-byte
// buffer with a 9,999-byte word buffer, as the record writer does.
class IndexKey : public ::testing::Test {
 protected:
  // The word list state and the message log live outside the fixture, so they are cleared here.
  // Otherwise a word list left half read by one case would feed its words to the next.
  void SetUp() override {
    rec = sb_alloc_module(4096);
    ASSERT_NE(rec, nullptr);
    rec_set_mldma(rec->record, rec_address);
    h = ix_handle_new();
    ASSERT_NE(h, nullptr);
    word_state_reset();
    msg_log_clear();
  }
  // The table loops also call this by hand, each time followed by SetUp. The pair must stay
  // together, since the framework calls TearDown once more at the end and would free the same
  // modules twice.
  void TearDown() override {
    sb_free_module(rec);
    sb_free_module(h);
  }

  // Replaces the whole descriptor, so the key signature that index_sig stores there is cleared too
  // and is computed afresh for the new list. A key_len of 0 leaves the comparison to take the
  // length from the segments.
  void segments(const std::vector<Seg> &segs, uint8_t key_len = 0) {
    uint8_t *d = ix_handle_desc(h);
    std::memset(d, 0, ix_desc_size);
    for (size_t k = 0; k < segs.size(); ++k) {
      ix_segment s{segs[k].field, segs[k].flags, segs[k].width, {}};
      // strncpy fills the rest of codes with zeros, but a code text of the full size would be
      // stored without a terminating zero.
      std::strncpy(s.codes, segs[k].codes, ix_seg_codes_size);
      ix_segment_put(d, static_cast<uint32_t>(k), s);
    }
    d[ix_desc_key_len] = key_len;
  }

  // The length is passed explicitly because raw items may contain zero bytes. The text fields in
  // these tests pass 0 instead and rely on the terminated string.
  void put_raw(int16_t field, const bytes &item) {
    ASSERT_EQ(fld_put(rec, field, static_cast<int16_t>(item.size()),
                      reinterpret_cast<const char *>(item.data())),
              fld_ok);
  }

  // bldkey takes the address of the element number, here a local copy, so a test never sees a
  // change to it. repeat is a member and keeps what bldkey stored until a test sets it again.
  uint16_t build(uint16_t element = 0) {
    return bldkey(rec, key, h, &element, &repeat, 300, words, 9999);
  }

  bytes key_bytes(size_t n) const { return bytes(key, key + n); }

  memory_module *rec = nullptr;
  memory_module *h = nullptr;
  uint8_t key[300];
  char words[9999];
  // bldkey sets this to 1 when the index has a repeating segment and leaves it alone otherwise.
  // Tests therefore preset it to tell untouched from written.
  uint16_t repeat = 0;
};

// Every kind over a field text (field 1), followed by a two-byte text segment over field 2 that
// shows where the key position stood after the kind: unused kinds must not move it.
struct KindCase {
  const char *name;
  Seg seg;
  const char *text;  // field 1; null: field 1 holds a 64-bit element instead
  int64_t link;
  uint16_t element;
  bytes want;  // the segment's bytes
  // What bldkey returns: 1 for a usable key, 2 when a required segment came out empty or zero, 0
  // when there is no key for this element.
  uint16_t result;
};

TEST_F(IndexKey, EverySegmentKindOverAFieldText) {
  // Taken from the date function rather than written as a number, so the date case checks only
  // that the key holds the day number, low byte first.
  const uint16_t day = str_date_from_ymd(2000, 1, 2);
  // Numbers are stored low byte first and cut to the width of the kind: 300 is 0x012C, so int8
  // keeps 0x2C, and 70000 is 0x00011170, stored as 70 11 01 00. Bit kinds add a single byte of 0
  // or 1: with width 3 the value 8 gives 1 and the value 4 gives 0. The flag kind gives 1 when the
  // field shares a code with the segment, as "A,B" does with "X,B".
  const KindCase cases[] = {
      {"int8 keeps the low byte", {1, 1, 1}, "300", 0, 0, {0x2C}, 1},
      {"int8 negative", {1, 1, 1}, "-1", 0, 0, {0xFF}, 1},
      {"int16", {1, 2, 2}, "-2", 0, 0, {0xFE, 0xFF}, 1},
      {"int32", {1, 3, 4}, "70000", 0, 0, {0x70, 0x11, 0x01, 0x00}, 1},
      {"int64", {1, 4, 8}, "-5", 0, 0, {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1},
      {"float", {1, 5, 4}, "1.5", 0, 0, {0x00, 0x00, 0xC0, 0x3F}, 1},
      {"double", {1, 6, 8}, "2.5", 0, 0, {0, 0, 0, 0, 0, 0, 0x04, 0x40}, 1},
      {"text leaves blanks out",
       {1, 8, 6},
       "ab cd",
       0,
       0,
       text_bytes(std::string("abcd\0\0", 6)),
       1},
      {"text upper-cased",
       {1, 8 | 0x4000, 6},
       "ab cd",
       0,
       0,
       text_bytes(std::string("ABCD\0\0", 6)),
       1},
      {"text cut at the width", {1, 8, 3}, "abcdef", 0, 0, text_bytes("abc"), 1},
      {"text stops at the element end",
       {1, 8, 4},
       "ab\xFF"
       "cd",
       0,
       0,
       text_bytes(std::string("ab\0\0", 4)),
       1},
      {"text with an accented first letter",
       {1, 8, 3},
       "\xC9t\xE9",
       0,
       0,
       text_bytes("\xC9t\xE9"),
       1},
      {"date", {1, 10, 2}, "010200", 0, 0, {uint8_t(day), uint8_t(day >> 8)}, 1},
      {"link clears bit 0", {1, 11, 8}, nullptr, 0x1235, 0, {0x34, 0x12, 0, 0, 0, 0, 0, 0}, 1},
      {"element number", {0, 12, 2}, "x", 0, 7, {7, 0}, 1},
      {"bit of a 16-bit number", {1, 13, 3}, "8", 0, 0, {1}, 1},
      {"bit clear", {1, 13, 3}, "4", 0, 0, {0}, 1},
      {"kind 14: bit 0 has width 0", {1, 14, 0}, "5", 0, 0, {1}, 1},
      {"bit of a 32-bit number", {1, 15, 3}, "8", 0, 0, {1}, 1},
      {"bit of a 32-bit number clear", {1, 15, 3}, "4", 0, 0, {0}, 1},
      {"bit 17 of a 32-bit number", {1, 15, 17}, "131072", 0, 0, {1}, 1},
      {"bit 40 of a 64-bit number", {1, 20, 40}, "1099511627776", 0, 0, {1}, 1},
      {"flag codes present", {1, 18, 1, "X,B"}, "A,B", 0, 0, {1}, 1},
      {"flag codes absent", {1, 18, 1, "X,B"}, "C", 0, 0, {0}, 1},
      {"unused kind 7", {1, 7, 4}, "123", 0, 0, {}, 1},
      {"unused kind 9", {1, 9, 4}, "123", 0, 0, {}, 1},
      {"unused kind 16", {1, 16, 4}, "123", 0, 0, {}, 1},
      {"unused kind 17", {1, 17, 4}, "123", 0, 0, {}, 1},
      {"unused kind 19", {1, 19, 4}, "123", 0, 0, {}, 1},
      // Required segments (0x8000): an empty or zero value gives no key for the element.
      {"required text empty", {1, 8 | 0x8000, 4}, "", 0, 0, {0, 0, 0, 0}, 2},
      {"required text of blanks", {1, 8 | 0x8000, 4}, "   ", 0, 0, {0, 0, 0, 0}, 2},
      {"optional text empty", {1, 8, 4}, "", 0, 0, {0, 0, 0, 0}, 1},
      {"required number zero", {1, 2 | 0x8000, 2}, "0", 0, 0, {0, 0}, 2},
      {"required number set", {1, 2 | 0x8000, 2}, "3", 0, 0, {3, 0}, 1},
      {"required float zero", {1, 6 | 0x8000, 8}, "0.0", 0, 0, bytes(8, 0), 2},
      {"required bit clear", {1, 15 | 0x8000, 3}, "4", 0, 0, {0}, 2},
      {"required link missing", {1, 11 | 0x8000, 8}, "x", 0, 0, bytes(8, 0), 2},
      {"required link set",
       {1, 11 | 0x8000, 8},
       nullptr,
       0x4000,
       0,
       {0, 0x40, 0, 0, 0, 0, 0, 0},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a new record and handle, so a field stored by the case before cannot
    // fill in for one that this case leaves out.
    TearDown();
    SetUp();
    // The segment over field 2 lands directly behind the bytes under test. A kind that took one
    // byte too many or too few would shift the ZZ and fail the comparison.
    segments({c.seg, {2, 8, 2}});
    if (c.text) {
      ASSERT_EQ(fld_put(rec, 1, 0, c.text), fld_ok);
    } else {
      // The 64-bit link goes in as element 1 in two halves, the low one first.
      ASSERT_EQ(fld_put_dint(rec, 1, 1, low_word(c.link), high_word(c.link)), fld_ok);
    }
    ASSERT_EQ(fld_put(rec, 2, 0, "ZZ"), fld_ok);
    repeat = 0;
    // A result of 2 does not cut the key short: the checks below expect the following segment and
    // the record address to be in place for those cases as well.
    EXPECT_EQ(build(c.element), c.result);
    bytes want = c.want;
    want.push_back('Z');
    want.push_back('Z');
    EXPECT_EQ(key_bytes(want.size()), want) << show(key_bytes(want.size()));
    // Rounds the length up to an even offset, where the record address starts: a one-byte segment
    // plus ZZ is 3 bytes and gives 4, while 4 stays 4.
    const size_t at = (want.size() + 1) & ~size_t(1);
    EXPECT_EQ(get_i64le(key + at), key_address) << "mlDMA at " << at;
    EXPECT_EQ(repeat, 0);
    EXPECT_EQ(msg_log_count(), 0);
  }
}

// Fixed-width raw items (field numbers below 0) copied or tested per kind.
struct RawCase {
  const char *name;
  Seg seg;
  bytes item;  // stored at field -2; empty: no item
  // For a raw item an unused kind 7 copies its width in bytes and kinds 13, 16 and 17 each add one
  // zero byte, whereas over a field text the unused kinds add nothing.
  bytes want;
  uint16_t result;
};

TEST_F(IndexKey, RawItemsOfEveryWidth) {
  // Copy kinds take the item's bytes as they are, cut or filled with zeros to the width. Bits
  // count from the low end of the first byte, so bit 17 is the value 2 in the third byte and bit
  // 40 the value 1 in the sixth. A flag code is a hexadecimal bit number: the item 0x0021 has bits
  // 0 and 5 set, so code 5 gives 1 and code 3 gives 0.
  const RawCase cases[] = {
      {"2-byte item", {-2, 2, 2}, {0x34, 0x12}, {0x34, 0x12}, 1},
      {"4-byte item", {-2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, 1},
      {"8-byte item", {-2, 4, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
      {"narrow item zero-extended", {-2, 3, 4}, {0x34, 0x12}, {0x34, 0x12, 0, 0}, 1},
      {"wide item cut", {-2, 2, 2}, {1, 2, 3, 4}, {1, 2}, 1},
      {"upper-cased bytes", {-2, 8 | 0x4000, 4}, text_bytes("ab1d"), text_bytes("AB1D"), 1},
      {"unused kind copies", {-2, 7, 2}, {9, 8}, {9, 8}, 1},
      {"missing item, copy kind", {-2, 3, 4}, {}, {0, 0, 0, 0}, 1},
      {"missing item, bit kind", {-2, 14, 3}, {}, {0}, 1},
      {"missing item, flag kind", {-2, 18, 1, "0"}, {}, {0}, 1},
      {"bit of the 16-bit item", {-2, 14, 3}, {0x08, 0x00}, {1}, 1},
      {"bit of the 32-bit item", {-2, 15, 17}, {0, 0, 2, 0}, {1}, 1},
      {"bit of the 64-bit item", {-2, 20, 40}, {0, 0, 0, 0, 0, 1, 0, 0}, {1}, 1},
      {"kind 13 gives a zero byte", {-2, 13, 3}, {0x08, 0x00}, {0}, 1},
      {"kind 16 gives a zero byte", {-2, 16, 4}, {0xFF, 0xFF}, {0}, 1},
      {"kind 17 gives a zero byte", {-2, 17, 4}, {0xFF, 0xFF}, {0}, 1},
      {"flag letters hold the code", {-2, 18, 1, "5"}, {0x21, 0x00}, {1}, 1},
      {"flag letters lack the code", {-2, 18, 1, "3"}, {0x21, 0x00}, {0}, 1},
      {"flag letter F is bit 15", {-2, 18, 1, "F"}, {0x00, 0x80}, {1}, 1},
      {"required all-zero item", {-2, 3 | 0x8000, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, 2},
      {"required missing item", {-2, 3 | 0x8000, 4}, {}, {0, 0, 0, 0}, 2},
      {"required item set", {-2, 3 | 0x8000, 4}, {0, 1, 0, 0}, {0, 1, 0, 0}, 1},
      {"a raw item does not repeat", {-2, 2 | 0x2000, 2}, {5, 0}, {5, 0}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    segments({c.seg, {2, 8, 2}});
    // An empty item in the table means that nothing is stored, which exercises the missing item
    // rather than one of length zero.
    if (!c.item.empty()) put_raw(-2, c.item);
    ASSERT_EQ(fld_put(rec, 2, 0, "ZZ"), fld_ok);
    repeat = 0;
    // Element 1 is asked for so that the case with the repeat flag 0x2000 would show up as
    // repeating. It must still give a plain key and leave repeat at 0.
    EXPECT_EQ(build(1), c.result);
    bytes want = c.want;
    want.push_back('Z');
    want.push_back('Z');
    EXPECT_EQ(key_bytes(want.size()), want) << show(key_bytes(want.size()));
    EXPECT_EQ(get_i64le(key + ((want.size() + 1) & ~size_t(1))), key_address);
    EXPECT_EQ(repeat, 0);
  }
}

TEST_F(IndexKey, FieldNumberZeroEndsTheSegmentList) {
  // Field 0 is valid only with kind 12, the element number. With a text kind it ends the list, so
  // the third segment adds neither bytes to the key nor width to the signature.
  segments({{1, 8, 2}, {0, 8, 4}, {2, 8, 2}});
  fld_put(rec, 1, 0, "AB");
  fld_put(rec, 2, 0, "CD");
  EXPECT_EQ(build(), 1);
  EXPECT_EQ(key_bytes(2), text_bytes("AB"));
  EXPECT_EQ(get_i64le(key + 2), key_address);
  EXPECT_EQ(index_sig(h), 2);
}

TEST_F(IndexKey, OddKeyLengthPutsTheAddressAtTheNextEvenOffset) {
  segments({{1, 8, 5}});
  fld_put(rec, 1, 0, "ABCDE");
  // The filler shows that bldkey itself clears the pad byte at offset 5 and everything behind the
  // address, up to the 300 bytes it was told about.
  std::memset(key, 0xAA, sizeof key);
  EXPECT_EQ(build(), 1);
  EXPECT_EQ(key_bytes(6), text_bytes(std::string("ABCDE\0", 6)));
  EXPECT_EQ(get_i64le(key + 6), key_address);
  // The address takes 8 bytes from offset 6, so the cleared tail starts at 14.
  EXPECT_TRUE(std::all_of(key + 14, key + 300, [](uint8_t b) { return b == 0; }));
}

// One key per element: the caller builds 1, 2, ... until the result is 0.
TEST_F(IndexKey, RepeatingFieldGivesOneKeyPerElement) {
  // The widths 2, 3 and 2 make 7 bytes, so the address stands at offset 8. Only field 1 repeats;
  // the element number follows it and field 2 gives the same ZZ in every key.
  segments({{0, 12, 2}, {1, 8 | 0x2000, 3}, {2, 8, 2}});
  fld_put(rec, 1, 0,
          "AA\xFF\xFF"
          "CC");  // element 2 is an empty element inside the list
  fld_put(rec, 2, 0, "ZZ");
  struct Step {
    uint16_t element;
    uint16_t result;
    bytes want;
  };
  // An empty element inside the list still gives a key, with zeros for its text. Only element 4,
  // past the last of three, returns 0 and ends the caller's loop.
  const Step steps[] = {
      {1, 1, {1, 0, 'A', 'A', 0, 'Z', 'Z'}},
      {2, 1, {2, 0, 0, 0, 0, 'Z', 'Z'}},
      {3, 1, {3, 0, 'C', 'C', 0, 'Z', 'Z'}},
      {4, 0, {}},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.element);
    EXPECT_EQ(build(s.element), s.result);
    // The flag is set even on the call that returns 0, so a caller can rely on it whatever the
    // result.
    EXPECT_EQ(repeat, 1);
    if (!s.want.empty()) {
      EXPECT_EQ(key_bytes(s.want.size()), s.want) << show(key_bytes(s.want.size()));
      EXPECT_EQ(get_i64le(key + 8), key_address);
    }
  }
}

TEST_F(IndexKey, RepeatingCases) {
  struct Case {
    const char *name;
    std::vector<Seg> segs;
    uint16_t element;
    uint16_t repeat_before;
    uint16_t result;
    uint16_t repeat_after;
  };
  // A required segment that is empty gives 0 if it is the repeating one, which ends the elements,
  // but 2 if it is another segment, which only rules out this key. Without a repeating segment the
  // element number does not matter: element 3 still gives a key, and the preset 7 in repeat
  // survives.
  const Case cases[] = {
      {"element 3 of two", {{1, 8 | 0x2000, 4}}, 3, 0, 0, 1},
      {"element 2 of two", {{1, 8 | 0x2000, 4}}, 2, 0, 1, 1},
      {"required repeating element empty", {{3, 8 | 0x2000 | 0x8000, 4}}, 1, 0, 0, 1},
      {"no repeating segment: flag untouched", {{1, 8, 4}}, 3, 7, 1, 7},
      {"no repeating segment, required empty", {{3, 8 | 0x8000, 4}}, 1, 7, 2, 7},
      {"repeating link element 2", {{4, 11 | 0x2000, 8}}, 2, 0, 1, 1},
      {"repeating link past the end", {{4, 11 | 0x2000, 8}}, 3, 0, 0, 1},
      {"other segment required empty", {{1, 8 | 0x2000, 4}, {3, 8 | 0x8000, 2}}, 1, 0, 2, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    segments(c.segs);
    // Fields 1 and 4 get two elements each. Field 3 is never stored and serves as the empty field
    // of the required cases.
    fld_put(rec, 1, 0,
            "AB\xFF"
            "CD");
    fld_put_dint(rec, 4, 1, 0x1000, 0);
    fld_put_dint(rec, 4, 2, 0x2000, 0);
    repeat = c.repeat_before;
    EXPECT_EQ(build(c.element), c.result);
    EXPECT_EQ(repeat, c.repeat_after);
  }
}

// A word index hands out one key per distinct word of its fields, then 0.
TEST_F(IndexKey, WordIndexYieldsEachDistinctWord) {
  // Both fields feed one list of upper-cased words. RED occurs in each of them and must come out
  // only once, in the place where it was first found.
  segments({{1, 8 | 0x80, 10}, {2, 8 | 0x80, 10}});
  fld_put(rec, 1, 0, "RED, BLUE");
  fld_put(rec, 2, 0, "red car");
  for (const char *word : {"RED", "BLUE", "CAR"}) {
    SCOPED_TRACE(word);
    // Successive calls with the same element number return successive words, because the position
    // is kept in the word state and not by the caller.
    ASSERT_EQ(build(1), 1);
    bytes want = text_bytes(word);
    want.resize(10, 0);
    EXPECT_EQ(key_bytes(10), want) << show(key_bytes(10));
    EXPECT_EQ(get_i64le(key + 10), key_address);
    EXPECT_EQ(word_state_get()->word_list_built, 1);
  }
  // Once the words are used up the result is 0 and the key buffer is all zeros, with no address in
  // it. The call after that must not build the list again and start over.
  EXPECT_EQ(build(1), 0);
  EXPECT_TRUE(std::all_of(key, key + 300, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(build(1), 0);

  // The record writer starts each record over.
  word_state_get()->word_list_built = 0;
  ASSERT_EQ(build(1), 1);
  EXPECT_EQ(key_bytes(3), text_bytes("RED"));
}

TEST_F(IndexKey, WordListSeparatorsAndPrefixDuplicates) {
  struct Case {
    const char *text;
    uint16_t width;
    std::vector<std::string> words;
  };
  // Punctuation and the 0xFF between elements separate words, while & counts as a word of its own.
  // Words are compared only up to the segment width: at width 3 REDS, RED and REDDISH are all RED
  // and give one key, at width 10 they give three. A text of blanks gives no key at all.
  const Case cases[] = {
      {"Dr. Smith-(jones) & co.", 10, {"DR", "SMITH", "JONES", "&", "CO"}},
      {"a/ b- c;d:e!f?g#h=i+j[k]l{m}n",
       4,
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}},
      {"line one\xFFline two", 10, {"LINE", "ONE", "TWO"}},
      {"REDS RED REDDISH", 3, {"RED"}},  // equal in the first 3 characters
      {"REDS RED REDDISH", 10, {"REDS", "RED", "REDDISH"}},
      {"   ", 10, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    segments({{1, 8 | 0x80, c.width}});
    fld_put(rec, 1, 0, c.text);
    for (const auto &w : c.words) {
      ASSERT_EQ(build(), 1) << w;
      bytes want = text_bytes(w.substr(0, c.width));
      want.resize(c.width, 0);
      EXPECT_EQ(key_bytes(c.width), want) << w << ": " << show(key_bytes(c.width));
    }
    EXPECT_EQ(build(), 0);
  }
}

TEST_F(IndexKey, WordListStaysInsideASmallBuffer) {
  // The text has four words, but the word buffer holds only 8 bytes. The list is cut to what fits:
  // ALPHA whole, then only the B of BETA, and nothing after that.
  segments({{1, 8 | 0x80, 10}});
  fld_put(rec, 1, 0, "alpha beta gamma delta");
  std::vector<char> small(8, 'x');
  uint16_t element = 1;
  std::vector<std::string> got;
  // Five rounds are more than the text has words, so a list that never ends would show up as
  // surplus entries instead of hanging the test.
  for (int i = 0; i < 5; ++i) {
    if (bldkey(rec, key, h, &element, &repeat, 300, small.data(), 8) != 1) break;
    // Reading the key as a C string works because both words are shorter than the width of 10 and
    // are followed by zeros.
    got.emplace_back(reinterpret_cast<const char *>(key));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"ALPHA", "B"}));
  EXPECT_EQ(bldkey(rec, key, h, &element, &repeat, 300, nullptr, 0), 0);
}

TEST_F(IndexKey, IndexSigAddsTheSegmentWidths) {
  struct Case {
    const char *name;
    std::vector<Seg> segs;
    uint16_t sig;
  };
  // The sum counts the bytes a segment takes in the key, which is not always its width. The first
  // case is 10 + 1 + 8 = 19, since a bit segment takes one byte whatever bit it tests. The second
  // is 1 + 1 + 1 + 2 = 5. Width 0 ends the list for a text but is a valid bit number for a bit
  // kind.
  const Case cases[] = {
      {"text, bit 5, int64", {{1, 8, 10}, {2, 15, 5}, {3, 4, 8}}, 19},
      {"bit kinds count one byte", {{1, 13, 9}, {1, 14, 12}, {1, 20, 40}, {1, 2, 2}}, 5},
      {"bit 0 does not end the list", {{1, 15, 0}, {1, 2, 2}}, 3},
      {"a zero width ends the list", {{1, 2, 2}, {1, 8, 0}, {1, 8, 6}}, 2},
      {"unused kinds take nothing", {{1, 7, 4}, {1, 19, 4}, {1, 2, 2}}, 2},
      {"the word segment is the last", {{1, 8 | 0x80, 12}, {2, 8, 6}}, 12},
      {"element number", {{0, 12, 2}, {1, 8, 6}}, 8},
      {"no segments", {}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    segments(c.segs);
    EXPECT_EQ(index_sig(h), c.sig);
    EXPECT_EQ(get_u16le(ix_handle_desc(h) + ix_desc_sig), c.sig);
  }
  // Taken from the descriptor once computed.
  segments({{1, 8, 10}, {2, 15, 5}, {3, 4, 8}});
  EXPECT_EQ(index_sig(h), 19);
  ix_segment s{1, 8, 30, {}};
  // Changes the width of the first segment behind the stored signature. The result stays 19, so
  // code that alters segments in place must clear the stored value, as segments does.
  ix_segment_put(ix_handle_desc(h), 0, s);
  EXPECT_EQ(index_sig(h), 19);
}

TEST_F(IndexKey, IndexSubReadsTheElementNumberSegment) {
  struct Case {
    const char *name;
    std::vector<Seg> segs;
    size_t at;  // where the key holds 0x0203
    uint16_t sub;
  };
  // The position of the element number is the sum of the bytes taken by the segments before it: 10
  // after the text, 1 after the bit segment. The cases that expect 0 still have 0x0203 at offset
  // 0, so reading there by mistake would be noticed.
  const Case cases[] = {
      {"after a text", {{1, 8, 10}, {0, 12, 2}}, 10, 0x0203},
      {"after a bit segment", {{1, 15, 5}, {0, 12, 2}}, 1, 0x0203},
      {"first segment", {{0, 12, 2}, {1, 8, 10}}, 0, 0x0203},
      {"a word-index kind 12 does not count", {{0, 12 | 0x80, 2}}, 0, 0},
      {"none", {{1, 8, 10}}, 0, 0},
      {"zero width first", {{1, 8, 0}, {0, 12, 2}}, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    segments(c.segs);
    uint8_t k[40] = {};
    put_u16le(k + c.at, 0x0203);
    EXPECT_EQ(index_sub(h, k), c.sub);
  }
}

// Keys built from records sort as their values do.
TEST_F(IndexKey, BuiltKeysSortByValue) {
  struct Case {
    Seg seg;
    std::vector<const char *> ascending;
  };
  // Values next to a byte boundary show that numbers are not ordered by their stored bytes: 255 is
  // FF 00 and 256 is 00 01, which would sort the other way round as bytes. The dates cross the
  // century, with 123199 before 010100, and the last text begins with a byte above 0x7F, which
  // must sort after Z.
  const Case cases[] = {
      {{1, 2, 2}, {"-300", "-2", "0", "1", "255", "256", "30000"}},
      {{1, 3, 4}, {"-70000", "-1", "0", "255", "256", "70000"}},
      {{1, 4, 8}, {"-5000000000", "-1", "0", "1", "5000000000"}},
      {{1, 5, 4}, {"-2.5", "-0.5", "0.25", "1", "300.5"}},
      {{1, 6, 8}, {"-10000000000", "-1", "0.001", "2", "10"}},
      {{1, 10, 2}, {"123199", "010100", "010200", "020100"}},
      {{1, 8, 4}, {"A", "AB", "ABC", "B", "Z", "\xC0"}},
  };
  for (const auto &c : cases) {
    segments({c.seg});
    std::vector<bytes> keys;
    for (const char *v : c.ascending) {
      fld_put(rec, 1, 0, v);
      ASSERT_EQ(build(), 1) << v;
      // The next build overwrites key, so each one is copied. 24 bytes cover the widest case here,
      // 8 bytes of value and 8 of address.
      keys.emplace_back(key, key + 24);
    }
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      SCOPED_TRACE(std::string(c.ascending[i]) + " < " + c.ascending[i + 1]);
      // All keys come from the same record and carry the same address, so only the segments can
      // decide the order.
      EXPECT_EQ(str_compare_key(keys[i].data(), keys[i + 1].data(), h), -1);
      EXPECT_EQ(str_compare_key(keys[i + 1].data(), keys[i].data(), h), 1);
      EXPECT_EQ(str_compare_key(keys[i].data(), keys[i].data(), h), 0);
    }
  }
}

// The index order on elements made by hand: segments first, then the mlDMA.
TEST_F(IndexKey, CompareKeyOrder) {
  struct Case {
    const char *name;
    std::vector<Seg> segs;
    bytes a, b;  // key bytes (K = their length)
    uint64_t ma, mb;
    int16_t want;
  };
  const bytes k2 = {0x01, 0x00};
  // Numbers compare by value: 00 01 00 00 is 256 and beats FF 00 00 00, which is 255. Dates,
  // element numbers and links are unsigned, so FF FF is the highest date and not -1. The long
  // texts differ at chosen offsets with misleading bytes behind them, to catch a comparison that
  // takes several bytes at a time in the wrong order. An address of 0 on either side matches any
  // address, but only once the segments are equal.
  const Case cases[] = {
      {"int16 signed", {{1, 2, 2}}, {0xFF, 0xFF}, {0x01, 0x00}, 8, 8, -1},
      {"int8 signed", {{1, 1, 1}}, {0xFF, 0}, {0x01, 0}, 8, 8, -1},
      {"int32 by value, not bytes", {{1, 3, 4}}, {0x00, 0x01, 0, 0}, {0xFF, 0, 0, 0}, 8, 8, 1},
      {"date unsigned", {{1, 10, 2}}, {0xFF, 0xFF}, {0x01, 0x00}, 8, 8, 1},
      {"element number unsigned", {{0, 12, 2}}, {0x00, 0x80}, {0x01, 0x00}, 8, 8, 1},
      {"link unsigned",
       {{1, 11, 8}},
       {0, 0, 0, 0, 0, 0, 0, 0x80},
       {1, 0, 0, 0, 0, 0, 0, 0},
       8,
       8,
       1},
      {"text bytes unsigned", {{1, 8, 2}}, {0xC9, 0}, {'Z', 0}, 8, 8, 1},
      {"text prefix first", {{1, 8, 2}}, {'A', 0}, {'A', 'B'}, 8, 8, -1},
      {"raw bytes in order", {{-2, 8, 2}}, {0x01, 0x02}, {0x02, 0x01}, 8, 8, -1},
      {"raw int32 by value", {{-2, 3, 4}}, {0x00, 0x01, 0, 0}, {0xFF, 0, 0, 0}, 8, 8, 1},
      {"first segment decides", {{1, 2, 2}, {2, 8, 2}}, {1, 0, 'Z', 0}, {2, 0, 'A', 0}, 8, 8, -1},
      {"second segment on a tie", {{1, 2, 2}, {2, 8, 2}}, {1, 0, 'A', 0}, {1, 0, 'B', 0}, 8, 8, -1},
      {"bit segment", {{1, 15, 3}, {1, 8, 1}}, {1, 'A'}, {0, 'Z'}, 8, 8, 1},
      {"pad byte compared", {{1, 8, 1}}, {'A', 1}, {'A', 0}, 8, 8, 1},
      {"long text: the first differing byte, not the later ones",
       {{1, 8, 12}},
       {'A', 'A', 0x01, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'},
       {'A', 'A', 0xF0, 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'},
       8,
       8,
       -1},
      {"long text decided in its last bytes, unsigned",
       {{1, 8, 12}},
       {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'B', 0xC9},
       {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'B', 'Z'},
       8,
       8,
       1},
      {"long text decided in its second word",
       {{1, 8, 12}},
       {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'A', 'A'},
       {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'B', 'Z', 'Z'},
       8,
       8,
       1},
      {"mlDMA breaks the tie", {{1, 2, 2}}, k2, k2, 0x2000, 0x3000, -1},
      {"mlDMA after", {{1, 2, 2}}, k2, k2, 0x3000, 0x2000, 1},
      {"mlDMA above 2^63", {{1, 2, 2}}, k2, k2, 0x2000, 0x8000000000000000u, -1},
      {"zero mlDMA first matches", {{1, 2, 2}}, k2, k2, 0, 0x3000, 0},
      {"zero mlDMA second matches", {{1, 2, 2}}, k2, k2, 0x3000, 0, 0},
      {"zero mlDMA does not hide the key", {{1, 2, 2}}, {1, 0}, {2, 0}, 0, 0x3000, -1},
      {"equal", {{1, 2, 2}}, k2, k2, 0x3000, 0x3000, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.a.size(), c.b.size());
    segments(c.segs, static_cast<uint8_t>(c.a.size()));
    bytes a = c.a, b = c.b;
    // Makes room for the address directly behind the key bytes. The table gives keys of even
    // length, pad byte included, so no further rounding is needed.
    a.resize(a.size() + 8);
    b.resize(b.size() + 8);
    put_u64le(a.data() + c.a.size(), c.ma);
    put_u64le(b.data() + c.b.size(), c.mb);
    EXPECT_EQ(str_compare_key(a.data(), b.data(), h), c.want);
    // Swapping the arguments must turn the sign round, and a tie must stay 0.
    EXPECT_EQ(str_compare_key(b.data(), a.data(), h), -c.want);
    // An index whose segments all compare their bytes may be searched by those alone.
    if (const uint32_t k = ix_desc_bytewise_length(ix_handle_desc(h))) {
      EXPECT_EQ(k, c.a.size());
      EXPECT_EQ(ix_compare_bytewise(a.data(), b.data(), k), c.want);
      EXPECT_EQ(ix_compare_bytewise(b.data(), a.data(), k), -c.want);
    }
  }
}

// Which segment lists compare as plain bytes: a segment that compares by value anywhere the
// comparison reaches rules it out, one past the key length does not.
TEST_F(IndexKey, BytewiseOrderOnlyWhereEverySegmentComparesItsBytes) {
  struct Case {
    const char *name;
    std::vector<Seg> segs;
    uint8_t key_len;
    uint32_t want;
  };
  // A result of 0 means that the plain byte comparison may not be used. With a key length of 0 the
  // segment widths are added and rounded up to even, so width 5 gives 6. A 4-byte number behind a
  // 2-byte text rules bytes out at key length 6, but at length 4 only two of its bytes are reached
  // and those compare as bytes.
  const Case cases[] = {
      {"text", {{1, 8, 12}}, 12, 12},
      {"text, key length from the segments", {{1, 8, 5}}, 0, 6},
      {"text and raw bytes", {{1, 8, 4}, {-2, 8, 2}}, 6, 6},
      {"bits then text", {{1, 15, 3}, {1, 8, 1}}, 2, 2},
      {"int16", {{1, 2, 2}}, 2, 0},
      {"date", {{1, 10, 2}}, 2, 0},
      {"text then int32", {{1, 8, 2}, {2, 3, 4}}, 6, 0},
      {"raw int32", {{-2, 3, 4}}, 4, 0},
      {"int32 cut to two bytes by the key length", {{1, 8, 2}, {2, 3, 4}}, 4, 4},
      {"int32 past the key length", {{1, 8, 4}, {2, 3, 4}}, 4, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    segments(c.segs, c.key_len);
    EXPECT_EQ(ix_desc_bytewise_length(ix_handle_desc(h)), c.want);
  }
}

TEST_F(IndexKey, FloatOrderPutsNaNLast) {
  segments({{1, 6, 8}}, 8);
  // The values stand in their expected order, with NaN above the largest number. Ordinary
  // floating-point comparison is false for NaN against anything, itself included, which would
  // leave such keys without a fixed place in the index.
  const double values[] = {-1e300, -0.0, 0.0, 1e300, NAN};
  std::vector<bytes> el;
  for (double v : values) {
    bytes e(16, 0);
    std::memcpy(e.data(), &v, 8);
    // The same address in every element keeps it from deciding, so the expected 0 for -0.0 against
    // 0.0 comes from the value, although their bytes differ.
    put_u64le(e.data() + 8, 0x1000);
    el.push_back(e);
  }
  EXPECT_EQ(str_compare_key(el[0].data(), el[1].data(), h), -1);
  EXPECT_EQ(str_compare_key(el[1].data(), el[2].data(), h), 0);  // -0 and 0 are one value
  EXPECT_EQ(str_compare_key(el[3].data(), el[4].data(), h), -1);
  EXPECT_EQ(str_compare_key(el[4].data(), el[0].data(), h), 1);
  EXPECT_EQ(str_compare_key(el[4].data(), el[4].data(), h), 0);
}

TEST_F(IndexKey, RefusalsWriteNothingPastTheBuffer) {
  // Not an open handle: too small a module, or none.
  memory_module *small = sb_alloc_module(100);
  uint16_t element = 0;
  EXPECT_EQ(bldkey(rec, key, small, &element, &repeat, 300, words, 9999), 0);
  EXPECT_EQ(bldkey(rec, key, nullptr, &element, &repeat, 300, words, 9999), 0);
  EXPECT_EQ(index_sig(small), 0);
  EXPECT_EQ(index_sub(nullptr, key), 0);
  EXPECT_EQ(str_compare_key(key, key, nullptr), 0);
  EXPECT_NE(msg_log_find("Index not open"), -1);
  sb_free_module(small);

  // A key that does not fit the buffer, at a segment or at the mlDMA.
  segments({{1, 8, 20}});
  fld_put(rec, 1, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // The key needs 20 bytes of text and 8 of address. A size of 10 fails at the segment, 27 is one
  // byte short at the address, and 28, tried below, just fits.
  for (int32_t size : {10, 27}) {
    SCOPED_TRACE(size);
    // Cleared for each size, so that the message found below belongs to this call.
    msg_log_clear();
    // The vector is exactly as large as the size passed to bldkey. The filler shows that a refused
    // key leaves zeros in the buffer and not a part of the key.
    std::vector<uint8_t> buf(size, 0xAA);
    EXPECT_EQ(bldkey(rec, buf.data(), h, &element, &repeat, size, words, 9999), 0);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_NE(msg_log_find("Index element size error"), -1);
  }
  std::vector<uint8_t> buf(28, 0xAA);
  EXPECT_EQ(bldkey(rec, buf.data(), h, &element, &repeat, 28, words, 9999), 1);
  EXPECT_EQ(get_i64le(buf.data() + 20), key_address);

  // Not a record.
  msg_log_clear();
  // A null record also gives 0, but unlike a bad handle or a short buffer it leaves no message.
  EXPECT_EQ(bldkey(nullptr, key, h, &element, &repeat, 300, words, 9999), 0);
  EXPECT_EQ(msg_log_count(), 0);
}

}  // namespace
