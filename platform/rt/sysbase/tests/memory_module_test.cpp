// Memory modules: a new module holds an empty record, growth moves the data and keeps it, the
// self-checks catch overruns and foreign blocks, and release is safe to repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "record_image.h"
#include "rt/memory_module.h"

namespace {

// Frees at the end of a test whatever the test did not free itself.
struct module_ptr {
  memory_module *m;
  explicit module_ptr(memory_module *p) : m(p) {}
  ~module_ptr() { sb_free_module(m); }
  memory_module *operator->() const { return m; }
};

bool all_zero(const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

TEST(MemoryModule, NewModuleHoldsAnEmptyRecord) {
  struct Case {
    bool cached;
    int32_t bytes;
    uint32_t capacity;
  };
  const Case cases[] = {
      {false, 200, 200}, {false, 3, 25}, {true, 4096 + 96, 4096 + 96}, {true, 50, 96 + 25}};
  for (const auto &c : cases) {
    module_ptr m(c.cached ? sb_alloc_module_cached(c.bytes) : sb_alloc_module(c.bytes));
    ASSERT_NE(m.m, nullptr) << c.bytes;
    EXPECT_EQ(sb_module_check(m.m), mmd_ok);
    EXPECT_NE(m->valid, 0u);
    EXPECT_EQ(m->block->owner, m.m);
    EXPECT_EQ(m->block->capacity, c.capacity) << c.bytes;
    EXPECT_EQ(m->flags, 0);
    EXPECT_EQ(m->partner, nullptr);
    const uint8_t *rec = m->record;
    if (c.cached) {
      EXPECT_EQ(m->cache, m->data);
      EXPECT_EQ(rec, m->data + mmd_cache_size);
      EXPECT_TRUE(all_zero(m->cache, mmd_cache_size));
    } else {
      EXPECT_EQ(m->cache, nullptr);
      EXPECT_EQ(rec, m->data);
    }
    EXPECT_EQ(rec_size(rec), 25);
    EXPECT_EQ(rec_bin_offset(rec), 0u);
    EXPECT_EQ(rec_first_text(rec), 24u);
    EXPECT_EQ(rec[24], 0);
    const size_t used = static_cast<size_t>(rec - m->data) + 25;
    EXPECT_TRUE(all_zero(m->data + used, m->block->capacity - used));
  }
}

TEST(MemoryModule, RefusesImpossibleSizes) {
  EXPECT_EQ(sb_alloc_module(-1), nullptr);
  EXPECT_EQ(sb_alloc_module(static_cast<int32_t>(mmd_max_capacity) + 1), nullptr);
  EXPECT_EQ(sb_alloc_module_cached(-96), nullptr);
}

// Freed blocks are handed out again: a new module never shows what an earlier one held, nor
// shares its memory with a module still in use.
TEST(MemoryModule, NewModuleAfterFreedOnesStartsClearAndApart) {
  const int32_t sizes[] = {2248, 2248, 1500, 3000, 200};
  for (bool cached : {false, true}) {
    module_ptr kept(sb_alloc_module(2248));
    std::memset(kept->data, 0x77, kept->block->capacity);
    for (int round = 0; round < 3; ++round) {
      memory_module *dirty[5] = {};
      for (int i = 0; i < 5; ++i) {
        dirty[i] = sb_alloc_module(sizes[i]);
        ASSERT_NE(dirty[i], nullptr);
        std::memset(dirty[i]->data, 0xA5, dirty[i]->block->capacity);
      }
      for (memory_module *d : dirty) ASSERT_EQ(sb_free_module(d), 1);
      for (int32_t bytes : sizes) {
        const int32_t asked = bytes + (cached ? static_cast<int32_t>(mmd_cache_size) : 0);
        module_ptr m(cached ? sb_alloc_module_cached(asked) : sb_alloc_module(asked));
        ASSERT_NE(m.m, nullptr);
        EXPECT_EQ(sb_module_check(m.m), mmd_ok);
        EXPECT_EQ(m->block->capacity, static_cast<uint32_t>(asked));
        EXPECT_EQ(rec_size(m->record), 25);
        const size_t used = static_cast<size_t>(m->record - m->data) + 25;
        EXPECT_TRUE(all_zero(m->data + used, m->block->capacity - used)) << bytes;
        if (cached) {
          EXPECT_TRUE(all_zero(m->cache, mmd_cache_size));
        }
        std::memset(m->data, 0x3C, m->block->capacity);
      }
    }
    for (uint32_t i = 0; i < kept->block->capacity; ++i) ASSERT_EQ(kept->data[i], 0x77) << i;
    EXPECT_EQ(sb_module_check(kept.m), mmd_ok);
  }
}

// A module the caller fills itself: fresh or made from a dirty freed block, everything but the
// bytes it asked to fill is clear, and it is as sound as any other.
TEST(MemoryModule, ModuleToFillIsClearBehindTheBytesItsCallerWrites) {
  struct Case {
    int32_t bytes;
    bool cached;
    uint32_t head;
  };
  const Case cases[] = {{2248, false, 200}, {2248, true, 200}, {300, false, 300},
                        {300, true, 900},   {3000, false, 25}, {70000, false, 1000}};
  for (const Case &c : cases) {
    for (int round = 0; round < 2; ++round) {
      memory_module *dirty = sb_alloc_module(c.bytes);  // its block is kept for the next one
      ASSERT_NE(dirty, nullptr);
      std::memset(dirty->data, 0xA5, dirty->block->capacity);
      ASSERT_EQ(sb_free_module(dirty), 1);
      module_ptr m(sb_alloc_module_to_fill(c.bytes, c.cached, c.head));
      ASSERT_NE(m.m, nullptr);
      EXPECT_EQ(sb_module_check(m.m), mmd_ok) << c.bytes;
      EXPECT_EQ(m->cache != nullptr, c.cached);
      EXPECT_EQ(m->block->capacity, static_cast<uint32_t>(c.bytes));
      const size_t at = static_cast<size_t>(m->record - m->data);
      const size_t head = std::min<size_t>(c.head, m->block->capacity - at);
      EXPECT_TRUE(all_zero(m->data, at)) << c.bytes;
      EXPECT_TRUE(all_zero(m->record + head, m->block->capacity - at - head)) << c.bytes;
      EXPECT_EQ(m->block->dma_lo, 0u);
      EXPECT_EQ(m->block->dma_hi, 0u);
      std::memset(m->record, 0x3C, head);  // the caller's part: the guard word stays whole
      EXPECT_EQ(sb_module_check(m.m), mmd_ok);
    }
  }
}

// A record read's module: its cache and what lies in front of the record are clear, and so are
// the first bytes behind the part the read fills; the room further behind is not cleared.
TEST(MemoryModule, ModuleToReadClearsOnlyTheStartOfTheRoomBehind) {
  for (bool cached : {false, true}) {
    memory_module *dirty = sb_alloc_module(2600);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty->data, 0xA5, dirty->block->capacity);
    ASSERT_EQ(sb_free_module(dirty), 1);
    module_ptr m(sb_alloc_module_to_read(2600, cached, 300));
    ASSERT_NE(m.m, nullptr);
    EXPECT_EQ(sb_module_check(m.m), mmd_ok);
    const size_t at = static_cast<size_t>(m->record - m->data);
    EXPECT_TRUE(all_zero(m->data, at));
    EXPECT_TRUE(all_zero(m->record + 300, mmd_read_cleared));
    std::memset(m->record, 0x3C, 300);
    EXPECT_EQ(sb_module_check(m.m), mmd_ok) << "the guard word is whole";
  }
}

TEST(MemoryModule, ResizeMovesTheDataAndKeepsIt) {
  for (bool cached : {false, true}) {
    module_ptr m(cached ? sb_alloc_module_cached(200) : sb_alloc_module(200));
    ASSERT_NE(m.m, nullptr);
    for (uint32_t i = 0; i < 200; ++i) m->data[i] = static_cast<uint8_t>(i * 7 + 1);
    m->block->dma_lo = 0x1001;  // DMA 0x1000 with the lock mark
    m->block->dma_hi = 2;
    const uint8_t *old_data = m->data;
    ASSERT_EQ(sb_resize_module(m.m, 5000), 1);
    EXPECT_NE(m->data, old_data);
    EXPECT_EQ(m->block->capacity, 5200u);
    EXPECT_EQ(sb_module_check(m.m), mmd_ok);
    EXPECT_EQ(m->block->dma_lo, 0x1001u);
    EXPECT_EQ(m->block->dma_hi, 2u);
    EXPECT_EQ(m->record, m->data + (cached ? mmd_cache_size : 0));
    EXPECT_EQ(m->cache, cached ? m->data : nullptr);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(m->data[i], static_cast<uint8_t>(i * 7 + 1)) << i;
    EXPECT_TRUE(all_zero(m->data + 200, 5000));
  }
}

TEST(MemoryModule, ResizeRefusalLeavesTheModuleAsItWas) {
  module_ptr m(sb_alloc_module(100));
  uint8_t *data = m->data;
  EXPECT_EQ(sb_resize_module(m.m, -1), 0);
  EXPECT_EQ(sb_resize_module(m.m, static_cast<int32_t>(mmd_max_capacity)), 0);
  EXPECT_EQ(sb_resize_module(nullptr, 10), 0);
  EXPECT_EQ(m->data, data);
  EXPECT_EQ(m->block->capacity, 100u);
  EXPECT_EQ(sb_module_check(m.m), mmd_ok);
}

TEST(MemoryModule, ChecksCatchOverrunsAndForeignBlocks) {
  module_ptr m(sb_alloc_module(64));
  EXPECT_EQ(sb_module_check(nullptr), mmd_bad_handle);

  m->data[64] ^= 0x5A;  // one byte past the data area
  EXPECT_EQ(sb_module_check(m.m), mmd_overflow);
  EXPECT_EQ(sb_resize_module(m.m, 10), 0);  // an overrun module is not grown further
  m->data[64] ^= 0x5A;
  EXPECT_EQ(sb_module_check(m.m), mmd_ok);

  memory_module *owner = m->block->owner;
  m->block->owner = nullptr;
  EXPECT_EQ(sb_module_check(m.m), mmd_bad_handle);
  m->block->owner = owner;

  uint8_t *record = m->record;
  m->record = m->data + 1;
  EXPECT_EQ(sb_module_check(m.m), mmd_bad_handle);
  m->record = record;
  EXPECT_EQ(sb_module_check(m.m), mmd_ok);
}

TEST(MemoryModule, FreeIsSafeToRepeat) {
  EXPECT_EQ(sb_free_module(nullptr), 0);
  memory_module *m = sb_alloc_module(100);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(sb_free_module(m), 1);
  EXPECT_EQ(sb_free_module(m), 0);
}

// Thousands live at once and a long churn of reads' modules: each live module is still known
// (freed once), each freed one refused, however the table of live modules grew and refilled.
TEST(MemoryModule, ManyLiveModulesAreEachFreedOnceThroughChurn) {
  std::vector<memory_module *> live;
  for (int i = 0; i < 5000; ++i) {
    live.push_back(sb_alloc_module(64));
    ASSERT_NE(live.back(), nullptr);
  }
  std::vector<memory_module *> kept;
  for (size_t i = 0; i < live.size(); ++i) {
    if (i % 2) {
      kept.push_back(live[i]);
    } else {
      EXPECT_EQ(sb_free_module(live[i]), 1);
      EXPECT_EQ(sb_free_module(live[i]), 0);
    }
  }
  for (int i = 0; i < 50000; ++i) {
    memory_module *m = sb_alloc_module(2300);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(sb_free_module(m), 1);
  }
  for (memory_module *m : kept) {
    EXPECT_EQ(sb_module_check(m), mmd_ok);
    EXPECT_EQ(sb_free_module(m), 1);
  }
}

TEST(MemoryModule, FreeingAWorkingCopyFreesItsBeforeImage) {
  memory_module *copy = sb_alloc_module(100);
  memory_module *image = sb_alloc_module(100);
  copy->flags = mmd_flag_locked_copy;
  image->flags = mmd_flag_before_image;
  copy->partner = image;
  image->partner = copy;
  EXPECT_EQ(sb_free_module(copy), 1);
  EXPECT_EQ(sb_free_module(image), 0);  // already gone with its copy
}

TEST(MemoryModule, FreeingABeforeImageUnlinksIt) {
  memory_module *copy = sb_alloc_module(100);
  memory_module *image = sb_alloc_module(100);
  copy->flags = mmd_flag_locked_copy;
  image->flags = mmd_flag_before_image;
  copy->partner = image;
  image->partner = copy;
  EXPECT_EQ(sb_free_module(image), 1);
  EXPECT_EQ(copy->partner, nullptr);
  EXPECT_EQ(sb_module_check(copy), mmd_ok);
  EXPECT_EQ(sb_free_module(copy), 1);
}

TEST(MemoryModule, SwapBlocksKeepsBothSound) {
  module_ptr small(sb_alloc_module(50));
  module_ptr big(sb_alloc_module_cached(5000));
  small->record[24] = 'S';
  big->record[24] = 'B';
  sb_module_swap_blocks(small.m, big.m);
  EXPECT_EQ(sb_module_check(small.m), mmd_ok);
  EXPECT_EQ(sb_module_check(big.m), mmd_ok);
  EXPECT_EQ(small->block->capacity, 5000u);
  EXPECT_NE(small->cache, nullptr);
  EXPECT_EQ(small->record[24], 'B');
  EXPECT_EQ(big->cache, nullptr);
  EXPECT_EQ(big->record[24], 'S');
}

// Cache entries as the record engine's gap mover leaves them.
TEST(MemoryModule, CacheShiftMovesClearsAndKeeps) {
  module_ptr m(sb_alloc_module_cached(96 + 400));
  rec_set_size(m->record, 300);
  auto set = [&](uint32_t i, uint16_t field, uint32_t off) {
    uint8_t *e = m->cache + i * mmd_cache_entry_size;
    put_u16le(e + mmd_cache_field, field);
    put_u32le(e + mmd_cache_offset, off);
  };
  auto off = [&](uint32_t i) {
    return get_u32le(m->cache + i * mmd_cache_entry_size + mmd_cache_offset);
  };
  auto field = [&](uint32_t i) {
    return get_u16le(m->cache + i * mmd_cache_entry_size + mmd_cache_field);
  };
  set(0, 2, 40);   // before the gap: stays
  set(1, 3, 50);   // at the gap's position: stays
  set(2, 4, 55);   // inside the closed gap: cleared
  set(3, 5, 60);   // right after the gap: moves to the position
  set(4, 6, 290);  // moves to 280, inside the new size
  set(5, 7, 301);  // would land past the end: cleared
  rec_set_size(m->record, 290);
  sb_module_cache_shift(m.m, 50, -10);
  EXPECT_EQ(off(0), 40u);
  EXPECT_EQ(off(1), 50u);
  EXPECT_EQ(off(2), 0u);
  EXPECT_EQ(field(2), 0u);
  EXPECT_EQ(off(3), 50u);
  EXPECT_EQ(off(4), 280u);
  EXPECT_EQ(off(5), 0u);

  sb_module_cache_clear(m.m);
  for (uint32_t i = 0; i < mmd_cache_entries; ++i) EXPECT_EQ(off(i), 0u);
}

}  // namespace
