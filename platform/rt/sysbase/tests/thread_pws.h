// Test support: a zero-filled work space with its private heap, made the calling thread's own
// for the scope the way PutPWS leaves it: in the thread's trace frame and in the global block's
// thread table.
#pragma once
#include <memory>

#include "global_block.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "trace_frame.h"

class ThreadPws {
 public:
  ThreadPws() : pws_(new PWS{}) {
    pws_->priv_heap = win_heap_create();
    trace_frame *frame = sb_trace_enter(0);
    sb_trace_leave(frame, frame->marker);
    frame_ = frame;
    saved_ = frame->pws.exchange(pws_.get());
    global_block *gb = globals_block();
    const uint32_t me = win_thread_id();
    for (slot_ = 0; slot_ < gb_threads; ++slot_) {
      uint32_t id = gb->thread_ids[slot_].load();
      if (id == me || id == gb_thread_end) break;
    }
    if (slot_ == gb_threads) return;  // table full: frame only
    appended_ = gb->thread_ids[slot_].load() == gb_thread_end;
    saved_slot_ = gb->thread_pws[slot_].load();
    gb->thread_pws[slot_].store(pws_.get());
    if (appended_) {
      gb->thread_ids[slot_].store(me);
      if (slot_ + 1 < gb_threads) gb->thread_ids[slot_ + 1].store(gb_thread_end);
    }
  }
  ~ThreadPws() {
    frame_->pws.store(saved_);
    global_block *gb = globals_block();
    if (slot_ < gb_threads) {
      gb->thread_pws[slot_].store(saved_slot_);
      if (appended_) gb->thread_ids[slot_].store(gb_thread_end);
    }
    win_heap_destroy(pws_->priv_heap);
  }
  ThreadPws(const ThreadPws &) = delete;
  ThreadPws &operator=(const ThreadPws &) = delete;

  PWS *get() const { return pws_.get(); }
  PWS *operator->() const { return pws_.get(); }

 private:
  std::unique_ptr<PWS> pws_;
  trace_frame *frame_ = nullptr;
  PWS *saved_ = nullptr;
  int slot_ = gb_threads;
  bool appended_ = false;
  PWS *saved_slot_ = nullptr;
};
