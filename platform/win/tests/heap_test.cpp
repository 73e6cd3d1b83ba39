// Private heaps: blocks of one heap, refusal of foreign and freed pointers, resizing, and
// destroying a heap with its blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/win/heap.h"

namespace {

TEST(WinHeap, BlocksBelongToTheirHeap) {
  win_heap *h = win_heap_create();
  win_heap *other = win_heap_create();
  ASSERT_NE(h, nullptr);
  // The last argument asks for zeroed memory; the blocks made with 0 below are not checked for
  // their contents.
  char *p = static_cast<char *>(win_heap_alloc(h, 100, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<char>(p, p + 100), std::vector<char>(100, 0)) << "zeroed";
  EXPECT_EQ(win_heap_size(h, p), 100u);
  EXPECT_EQ(win_heap_live(h), 1u);

  void *theirs = win_heap_alloc(other, 8, 0);
  void *from_malloc = malloc(16);
  int on_stack = 0;
  // p + 1 lies inside a live block and p + 100 just past it. Only the exact start address counts
  // as a block, so the heap has to look a pointer up before it acts on it.
  for (void *foreign : {theirs, from_malloc, static_cast<void *>(&on_stack),
                        static_cast<void *>(p + 1), static_cast<void *>(p + 100)}) {
    EXPECT_EQ(win_heap_free(h, foreign), 0) << foreign;
    EXPECT_EQ(win_heap_size(h, foreign), 0u);
    EXPECT_EQ(win_heap_realloc(h, foreign, 64), nullptr);
  }
  EXPECT_EQ(win_heap_size(other, theirs), 8u) << "the refusals touched nothing";
  EXPECT_EQ(win_heap_live(h), 1u);

  EXPECT_NE(win_heap_free(h, p), 0);
  EXPECT_EQ(win_heap_free(h, p), 0) << "already freed";
  EXPECT_EQ(win_heap_live(h), 0u);
  // Freeing null counts as success, as with free(), while a null heap is refused. theirs therefore
  // stays live until its own heap is destroyed.
  EXPECT_NE(win_heap_free(h, nullptr), 0);
  EXPECT_EQ(win_heap_free(nullptr, theirs), 0);
  free(from_malloc);
  win_heap_destroy(other);
  win_heap_destroy(h);
}

TEST(WinHeap, ReallocKeepsContentsAndOwnership) {
  win_heap *h = win_heap_create();
  char *p = static_cast<char *>(win_heap_alloc(h, 10, 0));
  ASSERT_NE(p, nullptr);
  memcpy(p, "0123456789", 10);
  // Growing from 10 to 100000 bytes may move the block or not, and both are allowed.
  char *q = static_cast<char *>(win_heap_realloc(h, p, 100000));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(memcmp(q, "0123456789", 10), 0);
  EXPECT_EQ(win_heap_size(h, q), 100000u);
  // If the block did not move, p is the live block itself and freeing it would succeed and take q
  // away.
  if (q != p) {
    EXPECT_EQ(win_heap_free(h, p), 0) << "the old address is no block any more";
  }
  q = static_cast<char *>(win_heap_realloc(h, q, 4));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(memcmp(q, "0123", 4), 0);
  EXPECT_EQ(win_heap_live(h), 1u);
  void *fresh = win_heap_realloc(h, nullptr, 0);  // null is a new block, 0 bytes still one
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(win_heap_size(h, fresh), 0u);
  EXPECT_EQ(win_heap_live(h), 2u);
// The sanitizers stop at an impossible size instead.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  void *huge = win_heap_realloc(h, q, SIZE_MAX / 2);
  EXPECT_EQ(huge, nullptr);
  // As with realloc, null means that the old block is still owned and valid, so callers must not
  // overwrite their only pointer with the result.
  EXPECT_EQ(win_heap_size(h, q), 4u) << "a failed resize keeps the block";
  EXPECT_EQ(memcmp(q, "0123", 4), 0);
#endif
  win_heap_destroy(h);
}

TEST(WinHeap, DestroyFreesEveryBlock) {
  // Under the leak checker a block left behind fails the run.
  win_heap *h = win_heap_create();
  // Sizes run from 64 to 163 and every second block is zeroed, so both ways of allocating are
  // covered.
  for (int i = 0; i < 100; ++i) ASSERT_NE(win_heap_alloc(h, 64 + i, i & 1), nullptr);
  EXPECT_EQ(win_heap_live(h), 100u);
  win_heap_destroy(h);
  win_heap_destroy(nullptr);
}

// Four threads allocate from and free to one heap without a lock of their own, so its bookkeeping
// has to be guarded inside.
TEST(WinHeap, UsableFromSeveralThreads) {
  win_heap *h = win_heap_create();
  std::vector<std::thread> pool;
  for (int t = 0; t < 4; ++t) {
    pool.emplace_back([h] {
      std::vector<void *> mine;
      for (int i = 0; i < 2000; ++i) {
        mine.push_back(win_heap_alloc(h, 32, 0));
        // Each thread frees 667 of its 2000 blocks at once and the other 1333 at the end, which
        // mixes frees with the allocations of other threads. A lost update would show in the live
        // count.
        if (i % 3 == 0) {
          EXPECT_NE(win_heap_free(h, mine.back()), 0);
          mine.pop_back();
        }
      }
      for (void *p : mine) EXPECT_NE(win_heap_free(h, p), 0);
    });
  }
  for (auto &t : pool) t.join();
  EXPECT_EQ(win_heap_live(h), 0u);
  win_heap_destroy(h);
}

}  // namespace
