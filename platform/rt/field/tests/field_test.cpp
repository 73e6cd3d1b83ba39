// Field library: texts, elements, 64-bit lists and raw items of records in memory modules and
// behind screen slots, the screen run time told of each changed text of a slot; every change
// leaves a sound record and an intact guard word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "record_image.h"
#include "rt/field.h"
#include "rt/memory_module.h"

namespace {

// Checks the record the way a reader of the file format would: size word, final NUL, texts
// ended by NUL, the binary area's entries adding up to its length, the guard word.
::testing::AssertionResult sound(const memory_module *m) {
  // The module check runs first, so a module whose guard word is broken fails here, before its
  // capacity and record bytes are relied on below.
  if (sb_module_check(m) != mmd_ok) return ::testing::AssertionFailure() << "module check";
  const uint8_t *rec = m->record;
  const int32_t size = get_i32le(rec);
  // The record need not start where the data starts, so whatever lies ahead of it is taken off the
  // capacity. What is left is the most the size word may claim.
  const size_t room = m->block->capacity - static_cast<size_t>(rec - m->data);
  // 25 is the smallest record: a 24-byte header and the final NUL. The lower bound is tested
  // first, so a negative size is caught before the cast to size_t would turn it into a huge
  // number.
  if (size < 25 || static_cast<size_t>(size) > room)
    return ::testing::AssertionFailure() << "size " << size << " room " << room;
  if (rec[size - 1] != 0) return ::testing::AssertionFailure() << "no final NUL";
  // The header holds the offset of the first text at 20 and that of the binary area at 4, where 0
  // means there is no area.
  const uint32_t first = get_u32le(rec + 20);
  const uint32_t bin = get_u32le(rec + 4);
  // One past the last text byte. The texts run up to the area if there is one, otherwise up to the
  // final NUL, which belongs to no text.
  const uint32_t text_end = bin ? bin : static_cast<uint32_t>(size) - 1;
  if (first != 24 || text_end < first) return ::testing::AssertionFailure() << "first text";
  // An empty record has text_end equal to first and so no last text to test. Without this
  // condition the byte looked at would be the last one of the header.
  if (text_end > first && rec[text_end - 1] != 0)
    return ::testing::AssertionFailure() << "last text not ended";
  if (bin) {
    // The length word counts its own four bytes. For an area at 26 with one 8-byte value it is 4 +
    // 8 + 8 = 20, and 26 + 20 = 46 is where the final NUL lies in a record of 47 bytes.
    const uint32_t len = get_u32le(rec + bin);
    if (bin + len != static_cast<uint32_t>(size) - 1)
      return ::testing::AssertionFailure() << "area length " << len;
    uint32_t at = bin + 4;
    // Lower than the smallest 16-bit field number, -32768, so the first entry passes the order
    // test whatever its field is.
    int last = -40000;
    while (at < bin + len) {
      const int16_t f = get_i16le(rec + at);
      const uint16_t w = get_u16le(rec + at + 2);
      const uint32_t n = get_u32le(rec + at + 4);
      // Field numbers must rise strictly, which also rules out two entries for one field. Fields
      // above 0 hold lists of 8-byte values; fields 0 and below hold one raw item, 2, 4 or 8 bytes
      // wide. An entry with no values may not stay behind.
      if (f <= last || (w != 2 && w != 4 && w != 8) || n == 0 || (f <= 0 && n != 1) ||
          (f > 0 && w != 8))
        return ::testing::AssertionFailure() << "entry at " << at;
      last = f;
      // An entry is an 8-byte head (field, width, count) followed by its values, so a list of
      // three takes 8 + 3 * 8 = 32 bytes.
      at += 8 + n * w;
    }
    // The loop also stops when a wrong count carries it beyond the end, so only an exact landing
    // proves that the entries fill the area.
    if (at != bin + len) return ::testing::AssertionFailure() << "entries overrun the area";
  }
  return ::testing::AssertionSuccess();
}

// The field texts as they lie in the record.
std::string texts(const memory_module *m) {
  const uint8_t *rec = m->record;
  const uint32_t bin = get_u32le(rec + 4);
  const uint32_t end = bin ? bin : static_cast<uint32_t>(get_i32le(rec)) - 1;
  // Built from a length and not as a C string, because the NULs between fields are part of what
  // the tests compare. An empty record has size 25, so end is 24 and the result is empty.
  return std::string(reinterpret_cast<const char *>(rec) + 24, end - 24);
}

// Takes as many bytes as the size word says, NULs included. Spare room behind the record is left
// out, so two modules of different capacity can compare equal.
std::string whole_record(const memory_module *m) {
  return std::string(reinterpret_cast<const char *>(m->record), get_i32le(m->record));
}

// A text pointer leads into the stored field, which runs on to its NUL through the elements that
// follow. Cutting at the first 0xFF leaves one element: with "a", 0xFF, "b" stored, element 0 or 1
// both give "a".
std::string text_of(memory_module *m, int16_t f, int16_t e) {
  const char *p = fld_text(m, f, e);
  return std::string(p, std::strcspn(p, "\xFF"));
}

// Gives each test an empty record of its own in a 200-byte module, small enough that the tests
// with long texts have to grow it. The soundness check in TearDown covers the state each test
// leaves, so a test calls sound() itself only for states in between.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override { m = sb_alloc_module(200); }
  void TearDown() override {
    EXPECT_TRUE(sound(m));
    sb_free_module(m);
  }
  // Puts each text as a whole field, fields 1, 2, ...
  void fields(std::initializer_list<std::string> values) {
    // A failed ASSERT leaves this helper but not the test that called it; the test then goes on
    // with fewer fields.
    int16_t f = 1;
    for (const auto &v : values) ASSERT_EQ(fld_put(m, f++, 0, v.c_str()), fld_ok);
  }
  memory_module *m = nullptr;
};

// Reads and failed deletes must not pad the record with empty fields: after all of them it still
// has the 25 bytes of an empty one. A missing text comes back as an empty string and not as null,
// so callers can read it without a test.
TEST_F(FieldTest, EmptyRecordHasNothing) {
  int missing = 0;
  const char *p = fld_text_chk(m, 1, 0, &missing);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "");
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(fld_text_count(m, 1), 0);
  EXPECT_EQ(fld_dint_chk(m, 1, 1, &missing), 0);
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(fld_dint_count(m, 1), 0);
  EXPECT_EQ(fld_del_text(m, 1, 1), fld_missing);
  EXPECT_EQ(fld_del_dint(m, 1, 1), fld_missing);
  EXPECT_EQ(get_i32le(m->record), 25);
}

// Puts from an empty record and the text bytes they must leave.
TEST_F(FieldTest, PutsLayTheTextsOut) {
  struct Put {
    int16_t f, e;
    std::string text;
  };
  struct Case {
    std::vector<Put> puts;
    std::string bytes;
  };
  // The expected bytes are given with their length since they contain NULs. A put pads what lies
  // before its target: field 3 in an empty record needs two empty fields ahead of it, and element
  // 3 needs two 0xFF separators. Literals are split after \xFF because a following letter such as
  // b would be read as another hex digit.
  const Case cases[] = {
      {{{1, 0, "abc"}}, std::string("abc\0", 4)},
      {{{3, 0, "x"}}, std::string("\0\0x\0", 4)},
      {{{1, 3, "z"}}, "\xFF\xFFz" + std::string(1, '\0')},
      {{{2, 2, "q"}}, std::string("\0\xFFq\0", 4)},
      {{{1, 0,
         "a\xFF"
         "b"}},
       std::string("a\xFF"
                   "b\0",
                   4)},
      {{{1, 1, "a\xFFzz"}}, std::string("a\0", 2)},  // one element: cut at 0xFF
      {{{1, 0,
         "a\xFF"
         "b"},
        {1, 2, "ccc"}},
       std::string("a\xFF"
                   "ccc\0",
                   6)},
      {{{1, 0,
         "a\xFF"
         "b"},
        {1, 0, "z"}},
       std::string("z\0", 2)},  // element 0 replaces all
      {{{1, 0, "a"}, {1, 3, "c"}},
       std::string("a\xFF\xFF"
                   "c\0",
                   5)},
      {{{1, 0, "a"}, {2, 0, "b"}, {1, 0, ""}}, std::string("\0b\0", 3)},
      {{{1, 0, "a"}, {1, 1, ""}}, std::string("\0", 1)},
      {{{2, 0, "b"}, {1, 2, "x"}}, std::string("\xFFx\0b\0", 5)},
  };
  for (const auto &c : cases) {
    // A fresh module for each case, because the expected bytes count from an empty record.
    memory_module *r = sb_alloc_module(200);
    for (const auto &p : c.puts) ASSERT_EQ(fld_put(r, p.f, p.e, p.text.c_str()), fld_ok);
    EXPECT_EQ(texts(r), c.bytes) << c.puts.front().text;
    // Header, text bytes and the final NUL, with nothing left over: "abc" with its NUL makes 24 +
    // 4 + 1 = 29.
    EXPECT_EQ(get_i32le(r->record), static_cast<int32_t>(24 + c.bytes.size() + 1));
    EXPECT_TRUE(sound(r));
    sb_free_module(r);
  }
}

TEST_F(FieldTest, ReadsElementsAndReportsMissing) {
  fields(
      {"a\xFF"
       "bb\xFF\xFF"
       "d",
       "", "x"});
  struct Case {
    int16_t f, e;
    const char *text;
    int missing;
  };
  // Existing but empty differs from missing. Element 3 of field 1 lies between two separators and
  // is found; field 2 is found as a whole, yet its element 1 is missing because an empty field has
  // no elements. Numbers that are negative or beyond the end read as missing too.
  const Case cases[] = {
      {1, 0, "a", 0}, {1, 1, "a", 0},    {1, 2, "bb", 0},   {1, 3, "", 0}, {1, 4, "d", 0},
      {1, 5, "", 1},  {1, 32767, "", 1}, {1, -1, "", 1},    {2, 0, "", 0}, {2, 1, "", 1},
      {3, 1, "x", 0}, {4, 0, "", 1},     {32767, 1, "", 1},
  };
  for (const auto &c : cases) {
    // Starts at a value the library does not report, so the test also shows that the flag is
    // written when the text is found.
    int missing = -1;
    const char *p = fld_text_chk(m, c.f, c.e, &missing);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, std::strcspn(p, "\xFF")), c.text) << c.f << "/" << c.e;
    EXPECT_EQ(missing, c.missing) << c.f << "/" << c.e;
    int status = -1;
    // The variant that takes its numbers by address must give the very same pointer, not merely an
    // equal text.
    EXPECT_EQ(fld_text_ref(m, &c.f, &c.e, &status, 0), p);
    EXPECT_EQ(status, c.missing);
  }
  // Elements are one more than the separators: three 0xFF give 4, the empty third one included.
  // The empty field 2 is the exception and counts 0, the same as field 4, which does not exist.
  EXPECT_EQ(fld_text_count(m, 1), 4);
  EXPECT_EQ(fld_text_count(m, 2), 0);
  EXPECT_EQ(fld_text_count(m, 3), 1);
  EXPECT_EQ(fld_text_count(m, 4), 0);
}

// Inserts and deletes on field 1 = a, b, c, with field 2 behind it that must not change.
TEST_F(FieldTest, InsertsAndDeletesMoveTheOtherElements) {
  enum Op { ins, ins_after, del };
  struct Case {
    Op op;
    int16_t e;
    const char *field1;  // elements joined by '|'
    int result;
  };
  // Inserting at 0 means at 1, and inserting past the end pads: element 6 behind three makes 4 and
  // 5 empty. Deleting element 0 empties the field. Inserting after 32767 is refused because the
  // new element would be 32768, more than a 16-bit number holds.
  const Case cases[] = {
      {ins, 1, "x|a|b|c", fld_ok},
      {ins, 0, "x|a|b|c", fld_ok},
      {ins, 3, "a|b|x|c", fld_ok},
      {ins, 4, "a|b|c|x", fld_ok},
      {ins, 6, "a|b|c|||x", fld_ok},
      {ins_after, 0, "x|a|b|c", fld_ok},
      {ins_after, 2, "a|b|x|c", fld_ok},
      {ins_after, 3, "a|b|c|x", fld_ok},
      {del, 1, "b|c", fld_ok},
      {del, 2, "a|c", fld_ok},
      {del, 3, "a|b", fld_ok},
      {del, 4, "a|b|c", fld_missing},
      {del, 0, "", fld_ok},
      {ins, -1, "a|b|c", fld_refused},
      {del, -1, "a|b|c", fld_refused},
      {ins_after, 32767, "a|b|c", fld_refused},
  };
  for (const auto &c : cases) {
    memory_module *r = sb_alloc_module(200);
    ASSERT_EQ(fld_put(r, 1, 0,
                      "a\xFF"
                      "b\xFF"
                      "c"),
              fld_ok);
    ASSERT_EQ(fld_put(r, 2, 0, "next"), fld_ok);
    // The plain insert gets a text with a separator in it. Just the "x" before the 0xFF may
    // arrive, or one insert would add two elements and shift the numbers of those behind it by
    // two.
    int rc = c.op == ins         ? fld_ins_text(r, 1, c.e, "x\xFFnot this")
             : c.op == ins_after ? fld_ins_text_after(r, 1, c.e, "x")
                                 : fld_del_text(r, 1, c.e);
    EXPECT_EQ(rc, c.result) << c.op << "/" << c.e;
    std::string want = c.field1;
    for (auto &ch : want)
      if (ch == '|') ch = '\xFF';
    // The NUL that ends field 1 is expected even when all its elements are gone. Were it dropped,
    // "next" would become field 1.
    EXPECT_EQ(texts(r), want + std::string("\0next\0", 6)) << c.op << "/" << c.e;
    // Works the count out from the expected text: "a|b|c|||x" has five separators and so six
    // elements, while an empty field has none.
    const int32_t count =
        want.empty() ? 0 : 1 + static_cast<int32_t>(std::count(want.begin(), want.end(), '\xFF'));
    EXPECT_EQ(fld_text_count(r, 1), count) << c.op << "/" << c.e;
    EXPECT_TRUE(sound(r));
    sb_free_module(r);
  }
}

TEST_F(FieldTest, DeletingTheLastElementLeavesAnEmptyField) {
  fields({"only", "next"});
  EXPECT_EQ(fld_del_text(m, 1, 1), fld_ok);
  EXPECT_EQ(fld_text_count(m, 1), 0);
  // Set to 1 so that the 0 expected below must come from the call.
  int missing = 1;
  fld_text_chk(m, 1, 0, &missing);
  EXPECT_EQ(missing, 0);  // the field is still there, field 2 keeps its number
  EXPECT_EQ(text_of(m, 2, 1), "next");
  // An insert into the emptied field fills it without leaving a separator, so the bytes are those
  // of two plain fields again.
  EXPECT_EQ(fld_ins_text(m, 1, 1, "back"), fld_ok);
  EXPECT_EQ(texts(m), std::string("back\0next\0", 10));
}

TEST_F(FieldTest, GrowingMovesTheRecordAndKeepsTheData) {
  ASSERT_EQ(fld_put(m, 1, 0, "start"), fld_ok);
  // Kept over the next put to show that text pointers do not outlive a change that makes the
  // record grow; a caller has to ask for them again.
  const char *before = fld_text(m, 1, 0);
  const uint8_t *data = m->data;
  const std::string big(10000, 'b');
  ASSERT_EQ(fld_put(m, 2, 0, big.c_str()), fld_ok);
  EXPECT_NE(m->data, data);  // moved: `before` is stale
  EXPECT_NE(fld_text(m, 1, 0), before);
  EXPECT_EQ(text_of(m, 1, 1), "start");
  EXPECT_EQ(text_of(m, 2, 0), big);
  // The least the new block must hold: the header, "start" with its NUL (6), the long text with
  // its NUL (10001) and the final NUL.
  EXPECT_GE(m->block->capacity, 24u + 6 + 10001 + 1);
  EXPECT_TRUE(sound(m));
  // Shrinking back keeps the record sound and the bytes exact.
  ASSERT_EQ(fld_put(m, 2, 0, "small"), fld_ok);
  EXPECT_EQ(texts(m), std::string("start\0small\0", 12));
  // Unlike the capacity, the size word goes back to what the texts need: 24 + 12 + 1 = 37.
  EXPECT_EQ(get_i32le(m->record), 24 + 12 + 1);
}

TEST_F(FieldTest, PutCopiesATextFromTheSameRecord) {
  const std::string long_text(3000, 'L');
  ASSERT_EQ(fld_put(m, 1, 0,
                    (long_text + "\xFF"
                                 "second")
                        .c_str()),
            fld_ok);
  // The record must grow and move while the source is read.
  ASSERT_EQ(fld_put_copy(m, 2, 0, fld_text(m, 1, 0)), fld_ok);
  // Element 0 as the target takes the source up to its NUL, so both elements of field 1 are
  // copied.
  EXPECT_EQ(text_of(m, 2, 1), long_text);
  EXPECT_EQ(text_of(m, 2, 2), "second");
  // Into the field the text comes from, overlapping it.
  ASSERT_EQ(fld_put_copy(m, 1, 1, fld_text(m, 1, 2) + 1), fld_ok);
  // The source was the second character of "second", in the same field that was being rewritten.
  // The put had to use the bytes as they stood before it moved anything.
  EXPECT_EQ(text_of(m, 1, 1), "econd");
  EXPECT_EQ(text_of(m, 1, 2), "second");
  // An element pointer put into one element stops at its 0xFF; fld_put is as safe.
  ASSERT_EQ(fld_put(m, 3, 4, fld_text(m, 2, 1)), fld_ok);
  // The source pointer leads to the long text followed by 0xFF and "second"; a single-element
  // target ends at the separator.
  EXPECT_EQ(text_of(m, 3, 4), long_text);
  // Elements 1 to 3 were padded as empty to reach element 4.
  EXPECT_EQ(fld_text_count(m, 3), 4);
  EXPECT_TRUE(sound(m));
}

TEST_F(FieldTest, NextElemStepsThroughAValue) {
  const char value[] =
      "a\xFF"
      "bc\xFF\xFF"
      "d";
  struct Case {
    int from, n, at;
  };
  // Offsets in the value: a 0, separator 1, b 2, c 3, separators 4 and 5, d 6, NUL 7. Two steps
  // from 0 land on 5, the start of the empty third element. A start inside an element works as
  // well: one step from the c at 3 gives 5. Too many steps stop at the NUL, and a count of 0 or
  // less stays put.
  const Case cases[] = {{0, 0, 0},   {0, 1, 2}, {0, 2, 5}, {0, 3, 6}, {0, 4, 7},
                        {0, 100, 7}, {3, 1, 5}, {6, 1, 7}, {7, 1, 7}, {0, -1, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(fld_next_elem(value + c.from, 0, c.n), value + c.at) << c.from << "+" << c.n;
  EXPECT_STREQ(fld_next_elem(nullptr, 0, 1), "");
  // Over the elements of a field in a record, ending on its NUL, not the next field.
  fields(
      {"a\xFF"
       "b",
       "c"});
  // Five steps in a field of two elements. Stepping over the NUL would run into field 2 and return
  // a part of "c".
  const char *p = fld_next_elem(fld_text(m, 1, 0), 0, 5);
  EXPECT_EQ(*p, '\0');
  EXPECT_EQ(p, fld_text(m, 1, 2) + 1);
}

TEST_F(FieldTest, DintsKeepBothWordsAndPad) {
  // The low word comes first in the call, then the high word. Writing element 2 into an empty list
  // also creates element 1 with the value 0.
  ASSERT_EQ(fld_put_dint(m, 1, 2, 0x89ABCDEF, 0x01234567), fld_ok);
  EXPECT_EQ(fld_dint(m, 1, 2), 0x0123456789ABCDEFll);
  int missing = -1;
  // A padded element exists, so it reads as 0 with the missing flag clear; the flag is what tells
  // it from an element beyond the end.
  EXPECT_EQ(fld_dint_chk(m, 1, 1, &missing), 0);  // padding
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(fld_dint_count(m, 1), 2);
  // The two words form one signed 64-bit number: a high word of all ones with FFFFFFFE below it is
  // -2.
  ASSERT_EQ(fld_put_dint(m, 1, 1, 0xFFFFFFFE, 0xFFFFFFFF), fld_ok);
  EXPECT_EQ(fld_dint(m, 1, 1), -2);
  EXPECT_EQ(fld_dint(m, 1, 0), -2);  // element 0 reads the first
  fld_dint_chk(m, 1, 3, &missing);
  EXPECT_EQ(missing, 1);
  ASSERT_EQ(fld_put_dint(m, 1, 0, 7, 0), fld_ok);  // element 0 makes it the only one
  EXPECT_EQ(fld_dint_count(m, 1), 1);
  EXPECT_EQ(fld_dint(m, 1, 1), 7);
  EXPECT_EQ(fld_put_dint(m, 1, -1, 1, 0), fld_refused);
}

// Inserts and deletes on the 64-bit list of field 4 = 10, 20, 30, with field 2's list and a raw
// item around it that must not change.
TEST_F(FieldTest, DintInsertsAndDeletes) {
  enum Op { ins, ins_after, del };
  struct Case {
    Op op;
    int16_t e;
    std::vector<int64_t> list;
    int result;
  };
  // The numbering rules are those of text elements, but padding is the value 0: inserting at 5
  // behind three values makes element 4 zero. Deleting element 0 drops the whole list, and the
  // count becomes 0.
  const Case cases[] = {
      {ins, 1, {99, 10, 20, 30}, fld_ok},
      {ins, 0, {99, 10, 20, 30}, fld_ok},
      {ins, 3, {10, 20, 99, 30}, fld_ok},
      {ins, 5, {10, 20, 30, 0, 99}, fld_ok},
      {ins_after, 3, {10, 20, 30, 99}, fld_ok},
      {ins_after, 1, {10, 99, 20, 30}, fld_ok},
      {del, 1, {20, 30}, fld_ok},
      {del, 3, {10, 20}, fld_ok},
      {del, 4, {10, 20, 30}, fld_missing},
      {del, 0, {}, fld_ok},
      {ins, -2, {10, 20, 30}, fld_refused},
  };
  for (const auto &c : cases) {
    memory_module *r = sb_alloc_module(200);
    const uint8_t raw[2] = {0x34, 0x12};
    // For fields 0 and below the element argument is the width in bytes, here 2. The bytes 34 12
    // are little-endian and read back as 0x1234.
    ASSERT_EQ(fld_put(r, -6, 2, reinterpret_cast<const char *>(raw)), fld_ok);
    // Entries are kept in rising field order, so the raw item and this list both lie ahead of
    // field 4's list, and a change there that moved the wrong bytes would show in them.
    ASSERT_EQ(fld_put_dint(r, 2, 1, 5, 0), fld_ok);
    for (int16_t e = 1; e <= 3; ++e) ASSERT_EQ(fld_put_dint(r, 4, e, 10 * e, 0), fld_ok);
    const int rc = c.op == ins         ? fld_ins_dint(r, 4, c.e, 99, 0)
                   : c.op == ins_after ? fld_ins_dint_after(r, 4, c.e, 99, 0)
                                       : fld_del_dint(r, 4, c.e);
    EXPECT_EQ(rc, c.result) << c.op << "/" << c.e;
    ASSERT_EQ(fld_dint_count(r, 4), static_cast<int32_t>(c.list.size())) << c.op << "/" << c.e;
    for (size_t i = 0; i < c.list.size(); ++i)
      EXPECT_EQ(fld_dint(r, 4, static_cast<int16_t>(i + 1)), c.list[i]) << c.op << "/" << c.e;
    EXPECT_EQ(fld_dint(r, 2, 1), 5);
    EXPECT_EQ(fld_dint(r, -6, 2), 0x1234);
    EXPECT_TRUE(sound(r));
    sb_free_module(r);
  }
}

TEST_F(FieldTest, DintOffsetPointsAtTheValue) {
  fields({"text"});
  ASSERT_EQ(fld_put_dint(m, 3, 2, 0xDDCCBBAA, 0x44332211), fld_ok);
  // Variables are needed because the numbers are passed by address.
  int16_t f = 3, e = 2;
  int missing = -1;
  const int32_t off = fld_dint_offset(m, &f, &e, &missing);
  EXPECT_EQ(missing, 0);
  ASSERT_GT(off, 24);
  // The offset counts from the start of the record and leads to the value itself, past the head of
  // its entry. The bytes there are in little-endian order, low word first.
  EXPECT_EQ(get_i64le(m->record + off), 0x44332211DDCCBBAAll);
  e = 0;
  // Element 1 is the padding made by the put to element 2, and each value takes 8 bytes, so it
  // lies 8 before.
  EXPECT_EQ(fld_dint_offset(m, &f, &e, &missing), off - 8);  // element 0: the first
  e = 3;
  // 0 is free to mean "not found", as a value can never lie at the start of the header.
  EXPECT_EQ(fld_dint_offset(m, &f, &e, &missing), 0);
  EXPECT_EQ(missing, 1);
  // Field 1 has a text but no list. Texts and 64-bit lists share field numbers without sharing
  // data, so the text must not be found here.
  f = 1;
  e = 1;
  EXPECT_EQ(fld_dint_offset(m, &f, &e, &missing), 0);  // texts only
}

// The binary area stays behind the texts whichever side changes.
TEST_F(FieldTest, TextsAndDintsCoexist) {
  ASSERT_EQ(fld_put(m, 1, 0, "a"), fld_ok);
  ASSERT_EQ(fld_put_dint(m, 1, 1, 5, 0), fld_ok);
  // header, "a\0", area (length 20; field 1, width 8, count 1, value 5), final NUL
  std::string want("\x2F\0\0\0\x1A\0\0\0", 8);
  // The size word 0x2F is 24 + 2 + 20 + 1 = 47, the area offset 0x1A is 24 + 2 = 26, and the first
  // text at 0x18 is 24.
  want += std::string(12, '\0') + std::string("\x18\0\0\0a\0", 6);
  // 21 bytes: the 20 of the area and the record's final NUL.
  want += std::string("\x14\0\0\0\x01\0\x08\0\x01\0\0\0\x05\0\0\0\0\0\0\0\0", 21);
  ASSERT_EQ(whole_record(m), want);

  const std::string long_text(5000, 'x');
  // 5000 characters do not fit the 200-byte module, so the block has to grow and the area has to
  // move behind the longer texts. The value read below shows it was carried along.
  ASSERT_EQ(fld_put(m, 5, 2, long_text.c_str()), fld_ok);
  ASSERT_EQ(fld_ins_text(m, 1, 1, "first"), fld_ok);
  EXPECT_EQ(fld_dint(m, 1, 1), 5);
  ASSERT_EQ(fld_put_dint(m, 7, 3, 77, 0), fld_ok);
  const uint8_t raw[4] = {1, 2, 3, 4};
  ASSERT_EQ(fld_put(m, 0, 4, reinterpret_cast<const char *>(raw)), fld_ok);
  EXPECT_EQ(text_of(m, 1, 1), "first");
  EXPECT_EQ(text_of(m, 1, 2), "a");
  EXPECT_EQ(text_of(m, 5, 2), long_text);
  // Takes away the long text and its separator, which leaves field 5 empty but in place. That is
  // why five NULs remain at the end of this test.
  ASSERT_EQ(fld_del_text(m, 5, 2), fld_ok);
  ASSERT_EQ(fld_put(m, 1, 0, ""), fld_ok);
  EXPECT_EQ(fld_dint(m, 1, 1), 5);
  EXPECT_EQ(fld_dint(m, 7, 3), 77);
  EXPECT_EQ(fld_dint(m, 0, 4), 0x04030201);
  EXPECT_TRUE(sound(m));

  // Emptying every list and item takes the area away again.
  ASSERT_EQ(fld_del_dint(m, 1, 0), fld_ok);
  ASSERT_EQ(fld_del_dint(m, 7, 0), fld_ok);
  ASSERT_EQ(fld_del_text(m, 0, 4), fld_ok);
  // An area without entries may not stay as a bare length word; the offset in the header goes back
  // to 0.
  EXPECT_EQ(get_u32le(m->record + 4), 0u);
  EXPECT_EQ(texts(m), std::string(5, '\0'));
  EXPECT_EQ(get_i32le(m->record), 24 + 5 + 1);
}

TEST_F(FieldTest, RawItemsByWidth) {
  struct Case {
    int16_t field;
    int16_t width;
    uint64_t value;
  };
  const Case cases[] = {{-8, 2, 0xBEEF}, {-20, 4, 0x80000001}, {0, 8, 0x8877665544332211ull}};
  for (const auto &c : cases) {
    uint8_t bytes[8];
    // All eight bytes are written, low byte first, so the first 2 or 4 of them are already the
    // narrower item and the put takes as many as the width says.
    put_u64le(bytes, c.value);
    ASSERT_EQ(fld_put(m, c.field, c.width, reinterpret_cast<const char *>(bytes)), fld_ok);
  }
  for (const auto &c : cases) {
    int missing = -1;
    const char *p = fld_text_chk(m, c.field, c.width, &missing);
    EXPECT_EQ(missing, 0);
    uint8_t bytes[8];
    put_u64le(bytes, c.value);
    EXPECT_EQ(std::memcmp(p, bytes, static_cast<size_t>(c.width)), 0) << c.field;
    // Read without sign extension: the 4-byte item 0x80000001 stays 0x80000001 and does not become
    // a negative number.
    EXPECT_EQ(static_cast<uint64_t>(fld_dint(m, c.field, c.width)), c.value) << c.field;
    EXPECT_EQ(fld_text_count(m, c.field), 1);
    // Left unset on purpose of the check below: the copy has to fill all 12 bytes, zeros behind
    // the stored item, even when that is just 2 bytes wide.
    uint8_t key[12];
    EXPECT_EQ(fld_raw_copy(m, c.field, key, 12), 1);
    EXPECT_EQ(get_u64le(key), c.value);
    EXPECT_EQ(get_u32le(key + 8), 0u);
    // Wider than stored: zero-extended; narrower: the low bytes.
    EXPECT_EQ(static_cast<uint64_t>(fld_dint(m, c.field, 8)), c.value) << c.field;
    EXPECT_EQ(static_cast<uint64_t>(fld_dint(m, c.field, 2)), c.value & 0xFFFF) << c.field;
  }
  // A missing item reads as zeros at any width; bad widths are refused.
  int missing = -1;
  const char *p = fld_text_chk(m, -4, 8, &missing);
  EXPECT_EQ(missing, 1);
  // The pointer for a missing raw item must have as many zero bytes behind it as the width asked
  // for; a one-byte empty string would not do for callers that read 8.
  EXPECT_EQ(get_u64le(p), 0u);
  // Sixteen bytes, so that the widest refused width would still have a full source behind it.
  const uint8_t junk[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  for (int16_t w : {0, 1, 3, 16, -2}) {
    EXPECT_EQ(fld_put(m, -4, w, reinterpret_cast<const char *>(junk)), fld_refused) << w;
    // Field -8 does hold an item by now, so it is the width alone that makes this read report
    // missing.
    fld_text_chk(m, -8, w, &missing);
    EXPECT_EQ(missing, 1) << w;
  }
  // A raw put has no text to end at a NUL and needs its source bytes, so null is refused. Inserts
  // are refused as well, since a raw field holds one item and has no positions.
  EXPECT_EQ(fld_put(m, -4, 2, nullptr), fld_refused);
  EXPECT_EQ(fld_ins_text(m, -8, 2, "ab"), fld_refused);
  EXPECT_EQ(fld_ins_dint(m, -8, 2, 1, 0), fld_refused);
}

TEST_F(FieldTest, RawItemWidthChangeReplacesIt) {
  ASSERT_EQ(fld_put_dint(m, -14, 2, 0x1234, 0), fld_ok);
  ASSERT_EQ(fld_put_dint(m, 3, 1, 33, 0), fld_ok);
  // The item grows from 2 to 8 bytes, so its entry gets longer and the list of field 3 behind it
  // has to move; the 33 read later shows that it did so intact.
  ASSERT_EQ(fld_put_dint(m, -14, 8, 0x55555555, 0x66666666), fld_ok);
  EXPECT_EQ(fld_dint(m, -14, 8), 0x6666666655555555ll);
  EXPECT_EQ(fld_dint_count(m, -14), 1);
  ASSERT_EQ(fld_put_dint(m, -14, 4, 0xAABBCCDD, 0xFFFFFFFF), fld_ok);  // only 4 bytes kept
  EXPECT_EQ(fld_dint(m, -14, 8), 0xAABBCCDDll);
  int16_t f = -14, e = 8;
  int missing = 0;
  // Reading a value converts between widths, but an offset is given only for the stored width. A
  // caller going by an 8-byte offset would otherwise run past the 4 stored bytes into the next
  // entry.
  EXPECT_EQ(fld_dint_offset(m, &f, &e, &missing), 0);  // not stored 8 wide any more
  EXPECT_EQ(missing, 1);
  e = 4;
  EXPECT_EQ(get_u32le(m->record + fld_dint_offset(m, &f, &e, &missing)), 0xAABBCCDDu);
  EXPECT_EQ(fld_dint(m, 3, 1), 33);
  // Element 0 removes the item whatever its width.
  EXPECT_EQ(fld_del_dint(m, -14, 0), fld_ok);
  EXPECT_EQ(fld_dint_count(m, -14), 0);
  EXPECT_EQ(fld_del_dint(m, -14, 0), fld_missing);
}

TEST_F(FieldTest, ElementNumbersAreBounded) {
  ASSERT_EQ(fld_put(m, 1, 32767, "last"), fld_ok);
  EXPECT_EQ(fld_text_count(m, 1), 32767);
  EXPECT_EQ(text_of(m, 1, 32767), "last");
  // Reaching element 32767 takes 32766 separators, then come the 4 letters, the field's NUL and
  // the final NUL.
  EXPECT_EQ(get_i32le(m->record), 24 + 32766 + 4 + 1 + 1);
  // The position is valid, but the insert would push "last" to 32768. That is fld_too_big; a
  // position that is itself out of range is fld_refused.
  EXPECT_EQ(fld_ins_text(m, 1, 1, "more"), fld_too_big);
  EXPECT_EQ(fld_put(m, 2, -5, "x"), fld_refused);
  ASSERT_EQ(fld_put_dint(m, 1, 32767, 1, 0), fld_ok);
  EXPECT_EQ(fld_dint_count(m, 1), 32767);
  EXPECT_EQ(fld_ins_dint(m, 1, 5, 1, 0), fld_too_big);
  // Refused and not too big: the position after 32767 cannot be expressed, whatever the length of
  // the list.
  EXPECT_EQ(fld_ins_dint_after(m, 1, 32767, 1, 0), fld_refused);
  ASSERT_EQ(fld_put(m, 32767, 0, "far"), fld_ok);  // pads 32765 empty fields
  EXPECT_EQ(text_of(m, 32767, 1), "far");
  // Padded fields exist but have no elements.
  EXPECT_EQ(fld_text_count(m, 32766), 0);
}

TEST_F(FieldTest, RecordSizeLimitRefusesAndKeepsTheRecord) {
  // Leaves exactly 100 bytes below the limit: 24 for the header, the text, its NUL and the final
  // NUL come to rec_max_size - 100.
  const std::string big(rec_max_size - 24 - 2 - 100, 'z');
  ASSERT_EQ(fld_put(m, 1, 0, big.c_str()), fld_ok);
  const std::string before = whole_record(m);
  EXPECT_EQ(fld_put(m, 2, 0, std::string(200, 'y').c_str()), fld_too_big);
  // Twenty values need an area of 4 + 8 + 20 * 8 = 172 bytes, more than the 100 that are left,
  // although just one value is given.
  EXPECT_EQ(fld_put_dint(m, 2, 20, 1, 0), fld_too_big);
  // Both refusals have to come before the first byte is changed; not even the padding may be left
  // behind.
  EXPECT_EQ(whole_record(m), before);
  // 90 characters and a NUL take 91 of the 100 bytes, so a refused write has not made the record
  // unusable for one that fits.
  EXPECT_EQ(fld_put(m, 2, 0, std::string(90, 'y').c_str()), fld_ok);
  EXPECT_LE(get_i32le(m->record), static_cast<int32_t>(rec_max_size));
}

// A record whose header or area breaks the rules is neither read nor changed.
TEST(FieldDamage, DamagedRecordsAreRefused) {
  struct Case {
    const char *what;
    uint32_t at;
    uint32_t value;  // u32 written at `at`
  };
  const Case cases[] = {
      {"size below 25", 0, 24},
      {"size past the module", 0, 200},
      {"size too large", 0, 26'000'000},
      {"first text before 24", 20, 10},
      {"first text past size", 20, 90},
      {"area past size", 4, 80},
      {"area inside the texts", 4, 25},
      {"area length", 31, 12},
      {"entry width", 35, 3 | (1u << 16)},
      {"entry count", 37, 7},
      {"final byte", 47, 0x41},
      {"size cuts the area", 0, 40},
  };
  for (const auto &c : cases) {
    // 48 bytes: "ab\0" at 24, a 20-byte area at 27 (field 1, one element), final NUL at 47.
    memory_module *r = sb_alloc_module(64);
    ASSERT_EQ(fld_put(r, 1, 0, "ab"), fld_ok);
    ASSERT_EQ(fld_put_dint(r, 1, 1, 9, 0), fld_ok);
    // "ab" with its NUL is 3 bytes, so 24 + 3 puts the area at 27 and 27 + 20 puts the final NUL
    // at 47. The table's offsets are fixed numbers, hence the check that the layout is the one
    // expected.
    ASSERT_EQ(get_i32le(r->record), 48);
    ASSERT_EQ(get_u32le(r->record + 4), 27u);
    // Only one byte is written here: a 32-bit write at 47 would also reach the three bytes behind
    // the record.
    if (c.at == 47)
      r->record[47] = static_cast<uint8_t>(c.value);
    else
      put_u32le(r->record + c.at, c.value);
    // The whole block is kept and not just the record, whose size word may be the damaged part. It
    // also catches writes into the spare room.
    const std::string before(reinterpret_cast<char *>(r->data), r->block->capacity);
    int missing = 0;
    const char *p = fld_text_chk(r, 1, 1, &missing);
    EXPECT_STREQ(p, "") << c.what;
    EXPECT_EQ(missing, 1) << c.what;
    EXPECT_EQ(fld_dint(r, 1, 1), 0) << c.what;
    EXPECT_EQ(fld_text_count(r, 1), 0) << c.what;
    EXPECT_EQ(fld_put(r, 1, 0, "x"), fld_damaged) << c.what;
    EXPECT_EQ(fld_put_dint(r, 2, 1, 1, 0), fld_damaged) << c.what;
    EXPECT_EQ(fld_del_text(r, 1, 1), fld_damaged) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(r->data), r->block->capacity), before) << c.what;
    // The guard word is intact, so the module counts as good and just its record as damaged. This
    // is what separates fld_damaged from fld_no_record.
    EXPECT_EQ(sb_module_check(r), mmd_ok);
    sb_free_module(r);
  }
}

TEST(FieldDamage, NullAndBrokenModulesAreRefused) {
  EXPECT_STREQ(fld_text(nullptr, 1, 1), "");
  EXPECT_EQ(fld_put(nullptr, 1, 1, "x"), fld_no_record);
  memory_module *r = sb_alloc_module(64);
  // The capacity is 64, so data[64] is the first byte after it, where the guard word starts.
  r->data[64] = 0xEE;  // overrun into the guard word
  EXPECT_EQ(fld_put(r, 1, 1, "x"), fld_no_record);
  EXPECT_STREQ(fld_text(r, 1, 1), "");
  r->data[64] = 0;
  // The guard word holds the address of the module itself. Putting it back makes the module usable
  // again, as the next put shows.
  memcpy(r->data + 64, &r, sizeof r);
  EXPECT_EQ(fld_put(r, 1, 1, "x"), fld_ok);
  sb_free_module(r);
}

// Screen slots through a test resolver: slot s holds module slots[s + 1].
memory_module *slot_modules[3];
// What the resolver was last asked for, so tests can see which slot and prompt the library passed
// on.
int asked_slot, asked_prompt;
// The range is tested before the index is formed, so a slot such as -5 gives null and does not
// reach outside the array. Slot -1 is index 0, slot 1 is index 2.
memory_module *test_resolver(int slot, int prompt) {
  asked_slot = slot;
  asked_prompt = prompt;
  return slot >= -1 && slot <= 1 ? slot_modules[slot + 1] : nullptr;
}

// Puts a real module behind each of the slots -1, 0 and 1, so a test can write through a slot and
// read the module directly, or the other way round.
class FieldSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto &s : slot_modules) s = sb_alloc_module(200);
    fld_set_slot_resolver(test_resolver);
  }
  void TearDown() override {
    // Unregistered before the modules are freed, so no later call can be led to freed memory.
    fld_set_slot_resolver(nullptr);
    for (auto &s : slot_modules) {
      EXPECT_TRUE(sound(s));
      sb_free_module(s);
      s = nullptr;
    }
  }
  // A slot travels in the place of the module pointer, as a small number cast to one. Slot 0 is
  // then the null pointer, so the field calls take null as a slot and ask the resolver for it.
  static memory_module *slot(intptr_t s) { return reinterpret_cast<memory_module *>(s); }
};

TEST_F(FieldSlots, EachSlotReachesItsScreen) {
  struct Case {
    intptr_t slot;
    const char *value;
  };
  const Case cases[] = {{0, "running"}, {-1, "calling"}, {1, "last ran"}};
  for (const auto &c : cases) {
    ASSERT_EQ(fld_put(slot(c.slot), 4, 2, c.value), fld_ok) << c.slot;
    EXPECT_EQ(asked_slot, c.slot);
    EXPECT_EQ(asked_prompt, 4);  // the field number is the prompt number
    // Gives each slot a value of its own: 9, 10 and 11 for -1, 0 and 1.
    ASSERT_EQ(fld_put_dint(slot(c.slot), 4, 1, static_cast<uint32_t>(c.slot + 10), 0), fld_ok);
  }
  // A second loop, so that all three modules are written before any is read. If two slots led to
  // the same module, the later value would show up here.
  for (const auto &c : cases) {
    memory_module *mod = slot_modules[c.slot + 1];
    EXPECT_EQ(fld_slot_mmd(static_cast<int>(c.slot), 0), mod);
    EXPECT_EQ(text_of(mod, 4, 2), c.value);
    EXPECT_EQ(text_of(slot(c.slot), 4, 2), c.value);
    EXPECT_EQ(fld_text_count(slot(c.slot), 4), 2);
    EXPECT_EQ(fld_dint(slot(c.slot), 4, 1), c.slot + 10);
    // Element 1 is the empty one that padded the put to element 2; without it the value moves up
    // to element 1, which the next line reads in the module itself.
    EXPECT_EQ(fld_del_text(slot(c.slot), 4, 1), fld_ok);
    EXPECT_EQ(text_of(mod, 4, 1), c.value);
  }
}

TEST_F(FieldSlots, NoRecordBehindASlot) {
  // Held aside so it can go back before TearDown, which checks and frees all three modules.
  memory_module *saved = slot_modules[2];
  slot_modules[2] = nullptr;  // nothing ran before
  int missing = 0;
  EXPECT_STREQ(fld_text_chk(slot(1), 1, 1, &missing), "");
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(fld_put(slot(1), 1, 1, "x"), fld_no_record);
  EXPECT_EQ(fld_put(slot(-5), 1, 1, "x"), fld_no_record);
  EXPECT_EQ(fld_slot_mmd(1, 0), nullptr);
  // Resetting the cache of a slot with no record behind it must simply return.
  fld_reset_cache(slot(1));
  slot_modules[2] = saved;

  // Without a resolver even slot 0, which has a module in the table, leads nowhere: writes report
  // fld_no_record and reads give empty values.
  fld_set_slot_resolver(nullptr);
  EXPECT_EQ(fld_slot_mmd(0, 0), nullptr);
  EXPECT_EQ(fld_put(slot(0), 1, 1, "x"), fld_no_record);
  EXPECT_EQ(fld_dint(slot(0), 1, 1), 0);
  fld_reset_cache(nullptr);
}

// The screen run time is told of each text of a slot that a write changed, and of nothing
// else: it repaints what it is told.
std::vector<std::pair<int, int>> changes;
void test_listener(int slot, int prompt) {
  changes.emplace_back(slot, prompt);
}

TEST_F(FieldSlots, TheListenerHearsOfEveryChangedTextOfASlotAndNothingElse) {
  fld_set_slot_listener(test_listener);
  const uint8_t raw[2] = {1, 2};
  memory_module *own = sb_alloc_module(200);
  struct Case {
    const char *what;
    // Kept as a callable, so the write happens inside the loop, after the list of changes has been
    // cleared.
    std::function<int()> call;
    std::vector<std::pair<int, int>> told;
  };
  // The cases run in order on the same screens and build on each other: the delete in field 44
  // finds an element because earlier cases put some there. The listener gets slot and field number
  // but no element number, and hears once per write.
  const Case cases[] = {
      {"a put into the running screen", [] { return fld_put(slot(0), 44, 1, "1495"); }, {{0, 44}}},
      {"a put of a copy", [] { return fld_put_copy(slot(0), 46, 1, "Y"); }, {{0, 46}}},
      {"a put into the calling screen", [] { return fld_put(slot(-1), 3, 2, "x"); }, {{-1, 3}}},
      {"an insert", [] { return fld_ins_text(slot(0), 44, 1, "a"); }, {{0, 44}}},
      {"an insert after", [] { return fld_ins_text_after(slot(0), 44, 1, "b"); }, {{0, 44}}},
      {"a delete", [] { return fld_del_text(slot(0), 44, 1); }, {{0, 44}}},
      {"a delete that finds nothing", [] { return fld_del_text(slot(0), 90, 1); }, {}},
      {"a 64-bit value: never shown", [] { return fld_put_dint(slot(0), 44, 1, 7, 0); }, {}},
      {"a raw item",
       [&] { return fld_put(slot(0), -2, 2, reinterpret_cast<const char *>(raw)); },
       {}},
      {"a refused element", [] { return fld_put(slot(0), 44, -1, "x"); }, {}},
      {"a slot with no record", [] { return fld_put(slot(-5), 44, 1, "x"); }, {}},
      {"a read", [] { return fld_text(slot(0), 44, 1)[0] ? fld_ok : fld_missing; }, {}},
      {"a record of its own", [&] { return fld_put(own, 44, 1, "x"); }, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    changes.clear();
    // The result is ignored, since some of the calls are meant to fail; what counts is whom they
    // told.
    c.call();
    EXPECT_EQ(changes, c.told);
  }
  fld_set_slot_listener(nullptr);
  changes.clear();
  // Telling is optional: with no listener registered the write still succeeds.
  EXPECT_EQ(fld_put(slot(0), 44, 1, "1495"), fld_ok);
  EXPECT_TRUE(changes.empty()) << "none registered";
  sb_free_module(own);
}

// A module with a field-position cache must behave byte for byte like one without, through any
// mix of changes; the cache only saves scanning.
TEST(FieldCache, CachedAndPlainModulesAgree) {
  memory_module *cached = sb_alloc_module_cached(96 + 200);
  memory_module *plain = sb_alloc_module(200);
  // A fixed seed, so that a step that fails can be run again with the same sequence.
  std::mt19937 rnd(12345);
  auto pick = [&](int n) { return static_cast<int16_t>(rnd() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 4000; ++step) {
    // Few fields and elements, 1 to 40 and 0 to 4, so that the steps keep hitting the same places
    // and remembered positions are often made stale by a change further ahead.
    const int16_t f = static_cast<int16_t>(1 + pick(40));
    const int16_t e = pick(5);
    // Lengths run from 0 to 11, so empty texts occur too.
    const std::string t(static_cast<size_t>(pick(12)), static_cast<char>('a' + pick(26)));
    int rc1 = 0, rc2 = 0;
    switch (pick(6)) {
      case 0:
      case 1:
        rc1 = fld_put(cached, f, e, t.c_str());
        rc2 = fld_put(plain, f, e, t.c_str());
        break;
      case 2:
        rc1 = fld_ins_text(cached, f, e, t.c_str());
        rc2 = fld_ins_text(plain, f, e, t.c_str());
        break;
      case 3:
        rc1 = fld_del_text(cached, f, e);
        rc2 = fld_del_text(plain, f, e);
        break;
      case 4:
        rc1 = fld_put_dint(cached, f, e, static_cast<uint32_t>(step), 0);
        rc2 = fld_put_dint(plain, f, e, static_cast<uint32_t>(step), 0);
        break;
      default:
        // The reads matter beyond their comparison: they go through the cache between the changes,
        // so a position that a change failed to correct comes to light.
        EXPECT_EQ(text_of(cached, f, e), text_of(plain, f, e)) << step;
    }
    // Stops at the first difference, as every later step would only repeat it. The records are
    // compared by their own bytes, so the cache of one module does not count as a difference.
    ASSERT_EQ(rc1, rc2) << step;
    ASSERT_EQ(whole_record(cached), whole_record(plain)) << step;
  }
  EXPECT_TRUE(sound(cached));
  EXPECT_TRUE(sound(plain));
  // Goes one past the highest field written, so a missing field is compared as well.
  for (int16_t f = 1; f <= 41; ++f) EXPECT_EQ(text_of(cached, f, 0), text_of(plain, f, 0)) << f;
  sb_free_module(cached);
  sb_free_module(plain);
}

TEST(FieldCache, ResetAfterDirectChangesAndNoTrustInBadEntries) {
  memory_module *m = sb_alloc_module_cached(96 + 200);
  for (int16_t f = 1; f <= 10; ++f)
    ASSERT_EQ(fld_put(m, f, 0, std::string(3, '0' + f).c_str()), fld_ok);
  EXPECT_EQ(text_of(m, 9, 0), "999");  // remembered now
  // Field 1 changed in place behind the library's back: one byte shorter.
  uint8_t *rec = m->record;
  const int32_t size = get_i32le(rec);
  // Field 1 is "111" and its NUL at 24 to 27. Moving everything from 27 on down to 26 drops the
  // third digit, and size - 27 bytes are left to move, the final NUL among them.
  std::memmove(rec + 24 + 2, rec + 24 + 3, static_cast<size_t>(size) - 27);
  rec_set_size(rec, size - 1);
  // Has to follow the direct change and come before the next read. Field 9 started at 24 + 8 * 4 =
  // 56 and now starts at 55, so a position remembered from before would skip its first digit.
  fld_reset_cache(m);
  EXPECT_EQ(text_of(m, 1, 0), "11");
  EXPECT_EQ(text_of(m, 9, 0), "999");

  // Entries that point nowhere sensible are dropped, not followed.
  const uint32_t offsets[] = {0xFFFFFF00, 200, 25, 24};
  // Plants four entries for fields 5 to 8: an offset far outside, one past the 64-byte record, one
  // in the middle of field 1's text, and 24, which is the start of a text but of field 1 and not
  // of field 8.
  for (uint32_t i = 0; i < 4; ++i) {
    put_u16le(m->cache + i * 12, static_cast<uint16_t>(5 + i));
    put_u32le(m->cache + i * 12 + 8, offsets[i]);
  }
  for (int16_t f = 1; f <= 10; ++f)
    EXPECT_EQ(text_of(m, f, 0), std::string(f == 1 ? 2 : 3, static_cast<char>('0' + f))) << f;
  EXPECT_TRUE(sound(m));
  sb_free_module(m);
}

// Two fields whose first entries are the same one (8 and 32, a screen's prompt texts and
// defaults) are both remembered when read by turns, and stay right when an earlier field grows.
TEST(FieldCache, FieldsReadByTurnsAreBothRemembered) {
  memory_module *m = sb_alloc_module_cached(96 + 400);
  for (int16_t f = 1; f <= 40; ++f)
    ASSERT_EQ(fld_put(m, f, 0, ("f" + std::to_string(f)).c_str()), fld_ok);
  // Looks into the cache bytes directly, because a read through the library could itself fill or
  // correct an entry. An offset of 0 marks an entry not in use.
  auto remembered = [&](int16_t f) {
    for (uint32_t i = 0; i < mmd_cache_entries; ++i) {
      const uint8_t *e = m->cache + i * mmd_cache_entry_size;
      const uint32_t off = get_u32le(e + mmd_cache_offset);
      if (off && get_u16le(e + mmd_cache_field) == f)
        return std::string(reinterpret_cast<const char *>(m->record + off));
    }
    return std::string("(none)");
  };
  // Alternates several times, since if the two fields displaced each other, one of them would be
  // gone after the last read.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(text_of(m, 8, 0), "f8");
    EXPECT_EQ(text_of(m, 32, 0), "f32");
  }
  EXPECT_EQ(remembered(8), "f8");
  EXPECT_EQ(remembered(32), "f32");
  ASSERT_EQ(fld_put(m, 2, 0, "a longer second field"), fld_ok);
  // Checked before any new read, so the put itself must have moved the entries along. Field 2 grew
  // from 2 to 21 characters, which shifts both fields by 19 bytes.
  EXPECT_EQ(remembered(8), "f8");
  EXPECT_EQ(remembered(32), "f32");
  EXPECT_EQ(text_of(m, 8, 0), "f8");
  EXPECT_EQ(text_of(m, 32, 0), "f32");
  sb_free_module(m);
}

}  // namespace
