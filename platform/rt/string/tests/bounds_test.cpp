// Every call that writes, handed input far longer than its buffer, stays inside max (or size)
// and leaves a NUL-ended text. Guard bytes around the buffer show a stray write in any build;
// inputs are exact heap copies, so the sanitizer build also shows a read past a NUL.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rt/string.h"

namespace {

// Drives the text functions with oversized inputs and tiny buffers to catch writes outside the
// buffer and missing NULs. Writers run from a table, one lambda per function, against a fresh
// Guarded buffer for each size and input. Readers run on exact heap allocations and in-place edits
// on an empty text. The checks concern memory bounds more than results, so what the functions
// return is mostly ignored.
constexpr size_t guard = 64;
constexpr unsigned char guard_byte = 0xA5;

// A buffer of max + 1 bytes with guard bytes on both sides.
class Guarded {
 public:
  // The whole block starts as guard bytes, and the constructor then overwrites only the max + 1
  // bytes in the middle.
  Guarded(int32_t max, const char *text = "") : max_(max), bytes_(guard * 2 + max + 1, guard_byte) {
    // Filled with non-NUL bytes so that a leftover zero cannot pass for a terminator the function
    // failed to write.
    memset(data(), 'x', static_cast<size_t>(max) + 1);
    // A starting text longer than max is cut, so the small sizes begin with a full buffer.
    size_t n = std::min(strlen(text), static_cast<size_t>(max));
    memcpy(data(), text, n);
    data()[n] = 0;
  }
  char *data() { return reinterpret_cast<char *>(bytes_.data() + guard); }
  bool guards_intact() const {
    // One index checks both sides, counting up from the front and down from the back.
    for (size_t i = 0; i < guard; ++i)
      if (bytes_[i] != guard_byte || bytes_[bytes_.size() - 1 - i] != guard_byte) return false;
    return true;
  }
  // Looks only at the max + 1 bytes a function may use; strlen could run on into the guard bytes.
  bool ends_within_max() { return memchr(data(), 0, static_cast<size_t>(max_) + 1) != nullptr; }

 private:
  int32_t max_;
  std::vector<unsigned char> bytes_;
};

// An input text on the heap with nothing after its NUL.
std::unique_ptr<char[]> heap_text(const std::string &s) {
  auto p = std::make_unique<char[]>(s.size() + 1);
  // The copy takes the NUL along and fills the allocation exactly, so the next byte read would be
  // outside it.
  memcpy(p.get(), s.c_str(), s.size() + 1);
  return p;
}

struct Writer {
  const char *name;
  const char *start;  // the buffer's text before the call
  // Entries that ignore long_text bring their own oversized input, such as INT32_MIN or a count of
  // 40.
  std::function<void(char *buf, int32_t max, const char *long_text)> run;
};

TEST(Bounds, WritersStayInsideTheirBuffers) {
  // 301 integer digits and 50 decimals, far past the largest buffer here.
  const std::string long_digits = "9" + std::string(300, '1') + "." + std::string(50, '7');
  // The 0xFF in the middle gives functions that treat it as an element end a chance to stop there,
  // still well past the largest max.
  const auto long_text = heap_text(std::string(500, 'A') + "\xFF" + std::string(500, 'B'));
  const auto long_number = heap_text(long_digits);

  const Writer writers[] = {
      {"str_copy", "", [](char *b, int32_t m, const char *t) { str_copy(t, b, m); }},
      {"str_copy_lines", "", [](char *b, int32_t m, const char *t) { str_copy_lines(t, b, m); }},
      {"str_append", "AB",
       [](char *b, int32_t m, const char *t) { str_append(m, b, t, "XYZ", t, nullptr); }},
      {"str_append_at", "",
       [](char *b, int32_t m, const char *t) {
         int32_t len = 0;
         // The calls share len, so the later ones start where the first stopped, on a buffer that
         // is already full.
         for (int i = 0; i < 3; ++i) str_append_at(b, t, &len, m);
       }},
      {"str_blank", "", [](char *b, int32_t m, const char *) { str_blank(b, m); }},
      {"str_replace", "AAAAAAAAAAAA",
       [](char *b, int32_t m, const char *t) { str_replace(b, "A", t, m); }},
      {"str_insert_char", "ABCDEFGHIJKLMNOP",
       [](char *b, int32_t m, const char *) {
         // Forty inserts exceed the largest max of 21, so the later ones must be refused.
         for (int i = 0; i < 40; ++i) str_insert_char(b, 'Q', 1, m);
       }},
      {"str_item", "", [](char *b, int32_t m, const char *t) { str_item(t, 1, ',', b, m); }},
      {"str_set_item", "A,B,C",
       [](char *b, int32_t m, const char *t) { str_set_item(b, 7, ',', t, m); }},
      {"str_list_add", "A,B",
       [](char *b, int32_t m, const char *) {
         // str_list_add takes the full buffer size with the NUL, hence m + 1 in place of m.
         for (const char *code : {"CCCC", "DDDDDDDD", "EEEEEEEEEEEE", "F"})
           str_list_add(b, code, m + 1);
       }},
      {"str_from_int", "", [](char *b, int32_t m, const char *) { str_from_int(-32768, b, m); }},
      {"str_from_long", "",
       [](char *b, int32_t m, const char *) { str_from_long(INT32_MIN, b, m); }},
      {"str_from_int64", "",
       [](char *b, int32_t m, const char *) { str_from_int64(0, 0x80000000u, b, m); }},
      {"str_from_double", "",
       [](char *b, int32_t m, const char *) { str_from_double(-1e300, b, m); }},
      {"str_from_double_dec", "",
       [](char *b, int32_t m, const char *) { str_from_double_dec(-1e300 / 3, b, m); }},
      {"str_to_scaled", "12345678901234567890.5",
       [](char *b, int32_t m, const char *) { str_to_scaled(b, 30, m); }},
      {"str_insert_point", "123",
       [](char *b, int32_t m, const char *) { str_insert_point(b, 40, m); }},
      {"str_from_date6", "", [](char *b, int32_t m, const char *) { str_from_date6(40000, b, m); }},
      {"str_from_date8", "", [](char *b, int32_t m, const char *) { str_from_date8(40000, b, m); }},
      {"str_from_time", "", [](char *b, int32_t m, const char *) { str_from_time(1439, b, m); }},
  };
  for (const Writer &w : writers) {
    // With 0 there is room only for the NUL. Some sizes are exact fits: 5 for a time, 8 for an
    // eight-digit date.
    for (int32_t max : {0, 1, 3, 5, 8, 21}) {
      for (const char *input : {long_text.get(), long_number.get()}) {
        // Built anew for each run, so one writer's damage cannot show up under another's name.
        Guarded buf(max, w.start);
        w.run(buf.data(), max, input);
        EXPECT_TRUE(buf.guards_intact()) << w.name << " max " << max;
        EXPECT_TRUE(buf.ends_within_max()) << w.name << " max " << max;
      }
    }
  }
}

TEST(Bounds, ReadersStopAtTheNul) {
  // Each text ends right at its allocation; a reader that looks one byte on trips the sanitizer.
  const auto empty = heap_text("");
  const auto word = heap_text("ABC");
  const auto number = heap_text("-12.5");
  for (const char *t : {empty.get(), word.get(), number.get()}) {
    str_length(t);
    str_lines_length(t);
    str_compare(t, word.get());
    str_compare_n(t, word.get(), 100);
    str_compare_nocase(t, word.get());
    str_collate(t, word.get());
    str_collate(word.get(), t);
    str_find(t, "BCD");
    // The start lies far past the end of these texts, so the function has to stop at the NUL while
    // stepping to it.
    str_find_from(t, "C", 100);
    str_find_last_char(t, 'C', 100);
    str_mid(t, 2, 100);
    str_to_int(t);
    str_to_double(t);
    str_to_date(t);
    str_to_time(t);
    str_doc_number_value(t);
    str_list_has(t, "A,B");
    str_checksum(t);
    str_escape_char(t);
  }
  // There is nothing to compare: the test passes when the calls return without the sanitizer
  // stopping the run.
  SUCCEED();
}

TEST(Bounds, InPlaceEditsOnAnEmptyText) {
  // With max 0 the buffer is a single byte holding the NUL, so writing one character more would
  // change a guard byte.
  Guarded buf(0);
  char *s = buf.data();
  str_trim(s);
  str_upper(s);
  str_cut(s, -1);
  // Position 1 is already past the end of an empty text, so the five blanks of fill must not be
  // written.
  str_delete(s, 1, 5, ' ');
  str_remove_char(s, 'A');
  str_replace_char(s, 'A', 'B');
  str_trim_zeros(s);
  str_list_remove(s, "A");
  EXPECT_STREQ(s, "");
  EXPECT_TRUE(buf.guards_intact());
}

}  // namespace
