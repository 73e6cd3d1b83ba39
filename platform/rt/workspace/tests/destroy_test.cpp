// DestroyPWS: a work space in use is kept, an idle one is unlinked from its parent, child,
// list, thread table and trace frames and freed, and a pointer that is no live work space is
// refused without being touched.
#include <atomic>
#include <thread>

#include "platform/win/heap.h"
#include "testsupport/pws_env.h"
#include "trace_frame.h"

namespace {

class destroy : public pws_env {};

TEST_F(destroy, AWorkSpaceInUseIsKept) {
  PWS *w = CreatePWS(nullptr);
  pws_use(w, +1);
  EXPECT_NE(DestroyPWS(w, nullptr), 0) << "in use counts as done";
  EXPECT_TRUE(pws_listed(w));
  EXPECT_EQ(w->pws_flags11 & pws11_destroying, 0u);
  EXPECT_EQ(w->use_count.load(), 1);
  EXPECT_EQ(pws_preamble(), w) << "still registered";
  pws_use(w, -1);
}

TEST_F(destroy, AMiddleWorkSpaceIsBridgedOutOfTheChain) {
  PWS *top = CreatePWS(nullptr);
  PWS *mid = CreatePWS(top);
  PWS *low = CreatePWS(mid);
  ASSERT_NE(DestroyPWS(mid, nullptr), 0);
  EXPECT_EQ(top->child_pws, low);
  EXPECT_EQ(low->parent_pws, top);
  EXPECT_FALSE(pws_listed(mid));
  EXPECT_EQ(pws_count(), 2);
}

TEST_F(destroy, NoThreadSlotOrFrameKeepsPointingToIt) {
  global_block *gb = globals_block();
  PWS *w = nullptr;
  std::atomic<int> step{0};
  trace_frame *other_frame = nullptr;
  std::thread other([&] {
    w = pws_preamble();
    other_frame = trace_current_frame();
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
  });
  while (step.load() != 1) std::this_thread::yield();
  ASSERT_EQ(other_frame->pws.load(), w);
  trace_scope here(trace_id::destroy_pws);  // this thread's own frame exists before counting
  size_t before = win_heap_live(gb->process_heap);

  ASSERT_NE(DestroyPWS(w, nullptr), 0);
  EXPECT_EQ(other_frame->pws.load(), nullptr);
  EXPECT_EQ(thread_slots(), 0);
  EXPECT_EQ(trace_current_pws(), nullptr) << "the destroying thread is left without one";
  EXPECT_LT(win_heap_live(gb->process_heap), before) << "the record went back to the heap";
  step = 2;
  other.join();
}

TEST_F(destroy, HostPointersAndOtherLinksAreCleared) {
  global_block *gb = globals_block();
  PWS *w = CreatePWS(nullptr);
  PWS *other = CreatePWS(nullptr);
  other->parent_pws = w;  // a link the chain does not explain
  other->host_ref = w;
  gb->main_pws = w;
  ASSERT_NE(DestroyPWS(w, nullptr), 0);
  EXPECT_EQ(other->parent_pws, nullptr);
  EXPECT_EQ(other->host_ref, nullptr);
  EXPECT_EQ(gb->main_pws, nullptr);
}

TEST_F(destroy, WhatIsNoLiveWorkSpaceIsRefusedUntouched) {
  struct Case {
    const char *what;
    win_heap *heap;
  };
  win_heap *real = win_heap_create();
  const Case cases[] = {
      {"null heap", nullptr},
      {"freed fill", reinterpret_cast<win_heap *>(static_cast<uintptr_t>(0xFEEEFEEE))},
      {"a heap, but not made by CreatePWS", real},
  };
  for (const Case &c : cases) {
    PWS stranger{};
    stranger.priv_heap = c.heap;
    EXPECT_EQ(DestroyPWS(&stranger, nullptr), 0) << c.what;
    EXPECT_EQ(stranger.pws_flags11, 0u) << c.what;
  }
  EXPECT_EQ(DestroyPWS(nullptr, nullptr), 0);
  PWS *w = CreatePWS(nullptr);
  ASSERT_NE(DestroyPWS(w, nullptr), 0);
  EXPECT_EQ(DestroyPWS(w, nullptr), 0) << "a second destroy of the same pointer";
  win_heap_destroy(real);
}

// A direct DestroyPWS on one thread and reaping passes on another must not wait for each other.
TEST_F(destroy, DirectDestroyAndReaperRunTogether) {
  global_block *gb = globals_block();
  std::atomic<bool> stop{false};
  std::thread reaper([&] {
    while (!stop.load()) {
      gb->host_clock.fetch_add(3);
      CleanupPWS();
    }
  });
  on_thread([&] {
    for (int i = 0; i < 200; ++i) {
      PWS *w = CreatePWS(nullptr);
      ASSERT_NE(w, nullptr);
      DestroyPWS(w, nullptr);
    }
  });
  stop = true;
  reaper.join();
}

}  // namespace
