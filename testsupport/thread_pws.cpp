// Test support: the calling thread's own work space for a scope.
#include "testsupport/thread_pws.h"

#include "global_block.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "trace_frame.h"

ThreadPws::ThreadPws() : pws_(new PWS{}) {
  pws_->priv_heap = win_heap_create();
  trace_frame *frame = sb_trace_enter(0);
  sb_trace_leave(frame, frame->marker);
  frame_ = frame;
  saved_ = frame->pws.exchange(pws_.get());
  global_block *gb = globals_block();
  const uint32_t me = win_thread_id();
  int slot = 0;
  for (; slot < gb_threads; ++slot) {
    uint32_t id = gb->thread_ids[slot].load();
    if (id == me || id == gb_thread_end) break;
  }
  if (slot == gb_threads) return;  // table full: frame only
  slot_ = slot;
  appended_ = gb->thread_ids[slot_].load() == gb_thread_end;
  saved_slot_ = gb->thread_pws[slot_].load();
  gb->thread_pws[slot_].store(pws_.get());
  if (appended_) {
    gb->thread_ids[slot_].store(me);
    if (slot_ + 1 < gb_threads) gb->thread_ids[slot_ + 1].store(gb_thread_end);
  }
}

ThreadPws::~ThreadPws() {
  frame_->pws.store(saved_);
  global_block *gb = globals_block();
  if (slot_ >= 0) {
    gb->thread_pws[slot_].store(saved_slot_);
    if (appended_) gb->thread_ids[slot_].store(gb_thread_end);
  }
  win_heap_destroy(pws_->priv_heap);
}
