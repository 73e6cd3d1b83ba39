// Trace frames: pushes and pops stay balanced on every way out, thread routines' frames go into
// the registry and under the TLS index, and neither a full registry nor a zero index stops a
// thread.
#include <gtest/gtest.h>

#include <thread>

#include "global_block.h"
#include "platform/win/thread.h"
#include "rt/error.h"
#include "trace_frame.h"

namespace {

// A traced function with three ways out.
int traced(int way) {
  // The scope's destructor pops the frame, so no return needs its own call. The steps leave the
  // marker at 7, 8 or 9 depending on the way out, and each time the caller's marker has to come
  // back.
  trace_scope t(trace_id::screen);
  t.step(7);
  if (way == 0) return 0;
  t.step(8);
  if (way == 1) return 1;
  t.step(9);
  return 2;
}

TEST(trace_frame, EveryWayOutPopsAndRestoresTheMarker) {
  trace_frame *f = sb_trace_enter(trace_id::scrnexec);
  uint16_t saved = f->marker;
  // 42 is none of the markers traced() sets, so a marker that was not restored shows up.
  f->marker = 42;
  int16_t depth = f->depth;
  for (int way = 0; way < 3; ++way) {
    traced(way);
    EXPECT_EQ(f->depth, depth) << "way " << way;
    EXPECT_EQ(f->marker, 42) << "way " << way;
  }
  // The caller keeps the old marker and hands it back here; the leave call puts back what it is
  // given.
  sb_trace_leave(f, saved);
}

TEST(trace_frame, EnterPushesTheNumberAndTheCallersMarker) {
  trace_scope outer(trace_id::scrnexec);
  outer.step(5);
  trace_frame *f = sb_trace_enter(trace_id::pmtfunc);
  ASSERT_GE(f->depth, 2);
  // One enter pushes two entries, first the function's number and then the caller's marker, and
  // depth counts entries. The newest pair is therefore at depth - 2 and depth - 1.
  EXPECT_EQ(f->stack[f->depth - 2], trace_id::pmtfunc);
  EXPECT_EQ(f->stack[f->depth - 1], 5);
  sb_trace_leave(f, 5);
}

TEST(trace_frame, NestingDeeperThanTheStackStaysBalanced) {
  trace_frame *f = sb_trace_enter(trace_id::screen);
  int16_t start = f->depth;
  // With two entries a level, this many levels need twice the room there is. The depth must go on
  // counting past the end of the stack, or the matching pops would end below the start.
  const int levels = trace_stack_entries;  // twice the entries the stack holds
  for (int i = 0; i < levels; ++i) sb_trace_enter(static_cast<uint16_t>(i));
  EXPECT_EQ(f->depth, start + 2 * levels);
  for (int i = 0; i < levels; ++i) sb_trace_leave(f, 0);
  EXPECT_EQ(f->depth, start);
  sb_trace_leave(f, 0);
  sb_trace_leave(f, 0);  // one pop too many stops at 0
  EXPECT_EQ(f->depth, 0);
}

TEST(trace_frame, AThreadRoutinesFrameIsRegisteredAndKeptUnderTheTlsIndex) {
  global_block *gb = globals_block();
  uint32_t index = gb->tls_index.load();
  // Zero stands for no index, and the lookups below would prove nothing with it.
  ASSERT_NE(index, 0u) << "the global block allocates the index";
  // A new thread has no frame of its own yet. It is joined at once, so the locals it captures by
  // reference outlive it.
  std::thread([&] {
    trace_frame *f = trace_thread_begin(trace_id::screen_thread);
    ASSERT_NE(f, nullptr);
    // The routine's number and the marker 1 make up the first pair, hence a depth of 2.
    EXPECT_EQ(f->depth, 2);
    EXPECT_EQ(f->stack[0], trace_id::screen_thread);
    EXPECT_EQ(f->stack[1], 1);
    EXPECT_EQ(f->marker, 1);
    EXPECT_EQ(win_tls_get(index), f);
    EXPECT_EQ(sb_trace_enter(trace_id::scrnexec), f) << "the thread's functions use it";
    sb_trace_leave(f, 1);
    // Counting over the whole registry also catches a frame entered twice.
    int slots = 0;
    for (auto &s : gb->trace_frames) slots += s.load() == f;
    EXPECT_EQ(slots, 1);
    // From here on the frame is only compared as an address and no longer read.
    trace_thread_end(f);
    EXPECT_EQ(win_tls_get(index), nullptr);
    for (auto &s : gb->trace_frames) EXPECT_NE(s.load(), f);
  }).join();
}

TEST(trace_frame, AFullRegistryStillRuns) {
  global_block *gb = globals_block();
  static trace_frame taken;
  // Every slot is occupied by the same frame, so the new thread finds no free one and a slot it
  // took over would differ from it.
  for (auto &s : gb->trace_frames) s.store(&taken);
  std::thread([&] {
    trace_frame *f = trace_thread_begin(trace_id::screen_thread);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(win_tls_get(gb->tls_index.load()), f) << "kept per thread only";
    EXPECT_EQ(sb_trace_enter(trace_id::scrnexec), f);
    sb_trace_leave(f, 1);
    trace_thread_end(f);
  }).join();
  for (auto &s : gb->trace_frames) {
    EXPECT_EQ(s.load(), &taken) << "a slot was taken over";
    // Emptied again so that threads of later tests can register.
    s.store(nullptr);
  }
}

TEST(trace_frame, IndexZeroKeepsFramesOutOfTheTls) {
  global_block *gb = globals_block();
  // The exchange sets the index to zero and keeps the old one, which is needed to look into the
  // real TLS slot and to be put back once the thread has ended.
  uint32_t index = gb->tls_index.exchange(0);
  std::thread([&] {
    trace_frame *f = trace_thread_begin(trace_id::screen_thread);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(gb->tls_index.load(), 0u);
    EXPECT_EQ(win_tls_get(index), nullptr);
    EXPECT_EQ(sb_trace_enter(trace_id::scrnexec), f) << "the thread still finds its frame";
    sb_trace_leave(f, 1);
    trace_thread_end(f);
  }).join();
  gb->tls_index.store(index);
}

TEST(trace_frame, AFrameTheHeapRefusesIsReported) {
  msg_log_clear();
  // This frame lies on the stack and never came from the heap, so freeing it has to fail. The log
  // was cleared first, so the message found belongs to this call.
  trace_frame foreign{};
  trace_thread_end(&foreign);
  int i = msg_log_find("HeapFree memory error.");
  ASSERT_GE(i, 0);
  EXPECT_EQ(msg_log_flags(i), 4u);
}

}  // namespace
