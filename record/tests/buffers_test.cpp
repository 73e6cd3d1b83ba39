// Record buffers: new and scratch records, emptying (with the running screen's changed fields),
// copying into smaller, larger and differently laid out buffers, comparing, and opening and
// closing gaps with the field-position cache and a caller's pointer kept right.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/trace_frame.h"
#include "record/reads.h"
#include "testsupport/use_pws.h"

namespace {

memory_module *screen_record = nullptr;  // what screen slot 0 holds in these tests
memory_module *slot_resolver(int slot, int) {
  return slot == 0 ? screen_record : nullptr;
}

// Releases a module at the end of a test.
struct module_ptr {
  memory_module *m = nullptr;
  explicit module_ptr(memory_module *p = nullptr) : m(p) {}
  ~module_ptr() {
    if (m) sb_free_module(m);
  }
  module_ptr(const module_ptr &) = delete;
  module_ptr &operator=(const module_ptr &) = delete;
  memory_module *get() const { return m; }
  memory_module *operator->() const { return m; }
};

class buffers : public ::testing::Test {
 protected:
  void SetUp() override {
    pws_ = std::make_unique<PWS>();
    pws_->db_number = 3;
    use_thread_pws(pws_.get());
    msg_log_clear();
  }
  void TearDown() override {
    fld_set_slot_resolver(nullptr);
    screen_record = nullptr;
    use_thread_pws(nullptr);
  }

  // A module of file 7, mlDMA 8192, holding the texts as fields 1, 2, ...
  static memory_module *record_of(std::initializer_list<const char *> texts, bool cached = false,
                                  int32_t bytes = 200) {
    memory_module *m = cached ? sb_alloc_module_cached(bytes + static_cast<int32_t>(mmd_cache_size))
                              : sb_alloc_module(bytes);
    rec_init_empty(m->record, 7, 8192);
    int16_t f = 1;
    for (const char *t : texts) EXPECT_EQ(fld_put(m, f++, 0, t), fld_ok);
    return m;
  }
  static std::string bytes_of(const memory_module *m) {
    return std::string(reinterpret_cast<const char *>(m->record),
                       static_cast<size_t>(rec_size(m->record)));
  }

  std::unique_ptr<PWS> pws_;
};

// Making buffers

TEST_F(buffers, RcalcGivesAnEmptyRecordOfTheFile) {
  module_ptr m(rcalc(2, 5));
  ASSERT_NE(m.get(), nullptr);
  const uint8_t *r = m->record;
  EXPECT_EQ(rec_size(r), 25);
  EXPECT_EQ(rec_bin_offset(r), 0u);
  EXPECT_EQ(rec_first_text(r), 24u);
  EXPECT_EQ(rec_file(r), 5);
  EXPECT_EQ(rec_mldma(r), 0);
  EXPECT_EQ(r[24], 0);
  EXPECT_EQ(m->db, 2);
  EXPECT_EQ(m->cache, nullptr);
  EXPECT_EQ(m->block->capacity, 200u);
  EXPECT_NE(pws_->pws_flags1 & pws1_new_record, 0u);
  EXPECT_EQ(rec_check(r, 200, nullptr), rec_sound);
}

TEST_F(buffers, LargeRecordFlagGivesOneModuleACache) {
  pws_->pws_flags1 |= pws1_large;
  module_ptr big(rcalc(0, 9));
  ASSERT_NE(big.get(), nullptr);
  EXPECT_EQ(big->db, 3);  // database 0 is the current one
  ASSERT_NE(big->cache, nullptr);
  EXPECT_EQ(big->record, big->data + mmd_cache_size);
  EXPECT_EQ(big->block->capacity, 4096u + mmd_cache_size);
  EXPECT_EQ(rec_size(big->record), 25);
  EXPECT_EQ(pws_->pws_flags1 & pws1_large, 0u);

  module_ptr next(rctmp());
  ASSERT_NE(next.get(), nullptr);
  EXPECT_EQ(next->cache, nullptr);
  EXPECT_EQ(rec_file(next->record), 0);
  EXPECT_EQ(next->db, 3);
}

// Emptying

TEST_F(buffers, RcclrKeepsFileAndMldmaAndForgetsTheTexts) {
  module_ptr m(record_of({"alpha",
                          "beta\xff"
                          "gamma"},
                         true));
  ASSERT_STRNE(fld_text(m.get(), 2, 0), "");  // the cache now remembers a field
  EXPECT_EQ(rcclr(m.get()), 1);
  EXPECT_EQ(rec_size(m->record), 25);
  EXPECT_EQ(rec_first_text(m->record), 24u);
  EXPECT_EQ(rec_bin_offset(m->record), 0u);
  EXPECT_EQ(rec_file(m->record), 7);
  EXPECT_EQ(rec_mldma(m->record), 8192);
  EXPECT_EQ(m->record[24], 0);
  for (uint32_t i = 0; i < mmd_cache_size; ++i) ASSERT_EQ(m->cache[i], 0) << i;
  EXPECT_STREQ(fld_text(m.get(), 1, 0), "");
  EXPECT_STREQ(fld_text(m.get(), 2, 0), "");
  EXPECT_EQ(fld_put(m.get(), 2, 0, "again"), fld_ok);
  EXPECT_STREQ(fld_text(m.get(), 2, 0), "again");
}

TEST_F(buffers, RcclrOfTheRunningScreenMarksFilledFields) {
  module_ptr m(record_of({"a", "", "c", "", "", "", "", "", "i"}));
  screen_record = m.get();
  fld_set_slot_resolver(slot_resolver);
  EXPECT_EQ(rcclr(nullptr), 1);  // slot 0
  EXPECT_NE(pws_->pws_flags2 & pws2_screen_cleared, 0u);
  EXPECT_EQ(pws_->changed_map[0], 0x1 | 0x2 | 0x8);  // "some marked", fields 1 and 3
  EXPECT_EQ(pws_->changed_map[1], 0x2);              // field 9
  EXPECT_EQ(rec_size(m->record), 25);
}

TEST_F(buffers, RcclrRefusesMissingAndBrokenModules) {
  fld_set_slot_resolver(slot_resolver);
  EXPECT_EQ(rcclr(reinterpret_cast<memory_module *>(-1)), 0);  // slot without a record
  EXPECT_EQ(msg_log_count(), 0);

  module_ptr m(record_of({"x"}));
  memory_module *owner = m->block->owner;
  m->block->owner = nullptr;
  EXPECT_EQ(rcclr(m.get()), 0);
  EXPECT_GE(msg_log_find("Invalid access handle"), 0);
  EXPECT_EQ(msg_log_flags(msg_log_find("Invalid access handle")), 0x2800000u);
  m->block->owner = owner;
  EXPECT_STREQ(fld_text(m.get(), 1, 0), "x");
}

// Copying

TEST_F(buffers, RccpyGrowsASmallDestinationAndKeepsItsIdentity) {
  const std::string big(4970, 'q');
  module_ptr src(record_of({big.c_str(), "tail"}, false, 6000));
  rec_set_file(src->record, 4);
  rec_set_mldma(src->record, 40000);
  ASSERT_GE(rec_size(src->record), 5000);

  module_ptr dst(rcalc(3, 9));
  rec_set_mldma(dst->record, 12288);
  dst->block->dma_lo = 20480;
  memory_module *const descriptor = dst.get();
  ASSERT_EQ(dst->block->capacity, 200u);

  EXPECT_EQ(rccpy(src.get(), dst.get()), 1);
  EXPECT_EQ(dst.get(), descriptor);
  EXPECT_GE(dst->block->capacity, static_cast<uint32_t>(rec_size(src->record)));
  EXPECT_EQ(sb_module_check(dst.get()), mmd_ok);
  EXPECT_EQ(rec_size(dst->record), rec_size(src->record));
  EXPECT_EQ(rec_file(dst->record), 9);
  EXPECT_EQ(rec_mldma(dst->record), 12288);
  EXPECT_EQ(dst->block->dma_lo, 20480u);
  EXPECT_EQ(std::string(fld_text(dst.get(), 1, 0)), big);
  EXPECT_STREQ(fld_text(dst.get(), 2, 0), "tail");
}

TEST_F(buffers, RccpyBetweenLayoutsCopiesTheRecordItself) {
  struct Case {
    bool src_cache, dst_cache;
    int32_t dst_bytes;
  };
  const Case cases[] = {
      {true, false, 400}, {false, true, 400}, {true, true, 400},
      {true, false, 40},  {false, true, 40},
  };
  for (const Case &c : cases) {
    module_ptr src(record_of({"one", "two", "three"}, c.src_cache));
    ASSERT_STREQ(fld_text(src.get(), 3, 0), "three");  // fills the source's cache
    module_ptr dst(record_of({}, c.dst_cache, c.dst_bytes));
    ASSERT_EQ(rccpy(src.get(), dst.get()), 1) << c.src_cache << c.dst_cache << c.dst_bytes;
    EXPECT_EQ(sb_module_check(dst.get()), mmd_ok);
    EXPECT_EQ(bytes_of(dst.get()), bytes_of(src.get()));
    EXPECT_STREQ(fld_text(dst.get(), 3, 0), "three");
    EXPECT_STREQ(fld_text(dst.get(), 2, 0), "two");
    EXPECT_EQ(rccmp(src.get(), dst.get()), 0);
  }
}

TEST_F(buffers, RccpyRefusesWithoutTouchingTheDestination) {
  module_ptr src(record_of({"source"}));
  module_ptr dst(record_of({"kept"}));
  rec_set_size(src->record, 30'000'000);  // damaged size word
  EXPECT_EQ(rccpy(src.get(), dst.get()), 0);
  EXPECT_GE(msg_log_find("Can't copy record"), 0);
  EXPECT_STREQ(fld_text(dst.get(), 1, 0), "kept");
  EXPECT_EQ(rccpy(nullptr, dst.get()), 0);  // slot 0 without a record
  pws_->pws_flags13 |= pws13_no_copy_lock;
  EXPECT_EQ(rccpy(dst.get(), dst.get()), 1);
  EXPECT_EQ(pws_->pws_flags13 & pws13_no_copy_lock, 0u);  // cleared by every copy
}

// Comparing and sizes

TEST_F(buffers, RccmpComparesWholeRecords) {
  module_ptr a(record_of({"same", "fields"}));
  module_ptr b(record_of({"same", "fields"}, true));
  module_ptr c(record_of({"same", "fieldz"}));
  module_ptr d(record_of({"same", "field"}));
  EXPECT_EQ(rccmp(a.get(), b.get()), 0);  // a cache in front does not count
  EXPECT_NE(rccmp(a.get(), c.get()), 0);  // last byte before the NUL differs
  EXPECT_EQ(rccmp(a.get(), d.get()), 1);  // sizes differ
  EXPECT_EQ(rccmp(a.get(), nullptr), 1);
  EXPECT_EQ(rccmp(nullptr, a.get()), 1);
}

TEST_F(buffers, RcsizeGivesTheSizeWordOrZero) {
  module_ptr a(record_of({"12345"}));
  EXPECT_EQ(rcsize(a.get()), 25 + 6);
  EXPECT_EQ(rcsize(nullptr), 0);
  EXPECT_EQ(rcsize(reinterpret_cast<memory_module *>(-9)), 0);
  EXPECT_EQ(rcsize(reinterpret_cast<memory_module *>(1)), 0);
}

// Opening and closing gaps

TEST_F(buffers, RcxpdClosesAGapNearTheEnd) {
  module_ptr m(record_of({"abcdefghijklmnopqrstuvwxyz"}));
  const int32_t size = rec_size(m->record);
  const std::string before = bytes_of(m.get());
  char *end = reinterpret_cast<char *>(m->record) + size;
  char *pos = end - 10;
  char *p = rcxpd(0, m.get(), pos, -3, nullptr);
  ASSERT_EQ(p, pos);
  EXPECT_EQ(rec_size(m->record), size - 3);
  // Everything behind the header is the old record without the 3 bytes; the last 7 moved up.
  EXPECT_EQ(bytes_of(m.get()).substr(4),
            (before.substr(0, size - 10) + before.substr(size - 7)).substr(4));
  EXPECT_STREQ(fld_text(m.get(), 1, 0), "abcdefghijklmnopqrvwxyz");
}

TEST_F(buffers, RcxpdMovesTheOffsetsTheModeNames) {
  struct Case {
    uint16_t mode;
    uint32_t first, bin;  // header words before
    uint32_t first_after, bin_after;
  };
  const Case cases[] = {
      {0, 24, 40, 24, 40},
      {rec_xpd_first_text, 24, 40, 29, 40},
      {rec_xpd_both, 24, 40, 29, 45},
      {rec_xpd_both, 24, 0, 29, 0},  // no binary area: stays none
  };
  for (const Case &c : cases) {
    module_ptr m(record_of({"0123456789012345678901234567890123456789"}));
    rec_set_first_text(m->record, c.first);
    rec_set_bin_offset(m->record, c.bin);
    char *at = reinterpret_cast<char *>(m->record) + 24;
    ASSERT_NE(rcxpd(c.mode, m.get(), at, 5, nullptr), nullptr);
    EXPECT_EQ(rec_first_text(m->record), c.first_after) << c.mode;
    EXPECT_EQ(rec_bin_offset(m->record), c.bin_after) << c.mode;
  }
}

TEST_F(buffers, RcxpdGrowsTheBufferAndKeepsPointersOnTheirBytes) {
  module_ptr m(record_of({"head", "tail"}));
  const uint32_t capacity = m->block->capacity;
  char *rec = reinterpret_cast<char *>(m->record);
  char *tail = rec + 24 + 5;  // "tail"
  char *caller = tail;
  char *p = rcxpd(0, m.get(), tail, 300, &caller);
  ASSERT_NE(p, nullptr);
  rec = reinterpret_cast<char *>(m->record);
  EXPECT_EQ(p, rec + 24 + 5);
  EXPECT_EQ(caller, rec + 24 + 5 + 300);
  EXPECT_STREQ(caller, "tail");
  EXPECT_EQ(std::memcmp(rec + 24, "head", 5), 0);
  const uint32_t need = 25 + 10 + 300 + 2052 - capacity;
  EXPECT_EQ(m->block->capacity, capacity + (need + 255) / 256 * 256);
  EXPECT_EQ(sb_module_check(m.get()), mmd_ok);

  // A pointer in front of the position is rebased onto the new buffer, not moved.
  char *mark = rec + 24;
  ASSERT_NE(rcxpd(0, m.get(), rec + 30, 5000, &mark), nullptr);
  EXPECT_EQ(mark, reinterpret_cast<char *>(m->record) + 24);
  EXPECT_EQ(std::memcmp(mark, "head", 5), 0);
}

TEST_F(buffers, RcxpdKeepsTheCacheRight) {
  module_ptr m(record_of({"first", "second", "third"}, true));
  ASSERT_STREQ(fld_text(m.get(), 3, 0), "third");
  ASSERT_STREQ(fld_text(m.get(), 2, 0), "second");
  char *rec = reinterpret_cast<char *>(m->record);
  ASSERT_NE(rcxpd(0, m.get(), rec + 24 + 2, -2, nullptr), nullptr);  // "first" -> "fit"
  EXPECT_STREQ(fld_text(m.get(), 1, 0), "fit");
  EXPECT_STREQ(fld_text(m.get(), 2, 0), "second");
  EXPECT_STREQ(fld_text(m.get(), 3, 0), "third");
}

TEST_F(buffers, RcxpdRefusesPositionsOutsideTheRecord) {
  module_ptr m(record_of({"abc"}));
  const std::string before = bytes_of(m.get());
  char *rec = reinterpret_cast<char *>(m->record);
  const int32_t size = rec_size(m->record);
  struct Case {
    char *pos;
    int32_t delta;
  };
  const Case cases[] = {
      {rec + 10, 4},         // inside the header
      {rec + size, 4},       // past the end
      {rec + size - 2, -3},  // closes past the end
      {rec + 24, -5},        // leaves less than an empty record
      {nullptr, 4},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(rcxpd(0, m.get(), c.pos, c.delta, nullptr), nullptr) << c.delta;
    EXPECT_EQ(bytes_of(m.get()), before);
  }
  EXPECT_EQ(rcxpd(0, reinterpret_cast<memory_module *>(-2), rec + 24, 1, nullptr), nullptr);
}

}  // namespace
