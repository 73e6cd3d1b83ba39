// Test support: the calling thread's own work space for a scope.
#include "testsupport/thread_pws.h"

#include <mutex>

#include "global_block.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "trace_frame.h"

namespace {

// Work spaces of this kind made on several threads at once append to the thread table one at a
// time, and, as the work-space registry does, keep its version odd while they change it, so a
// lookup meanwhile looks again instead of reading a slot half made.
std::mutex table_mutex;

struct table_change {
  std::lock_guard<std::mutex> hold{table_mutex};
  table_change() { globals_block()->thread_table_version.fetch_add(1); }
  ~table_change() { globals_block()->thread_table_version.fetch_add(1); }
  table_change(const table_change &) = delete;
  table_change &operator=(const table_change &) = delete;
};

}  // namespace

ThreadPws::ThreadPws() : pws_(new PWS{}) {
  pws_->priv_heap = win_heap_create();
  trace_frame *frame = sb_trace_enter(0);
  sb_trace_leave(frame, frame->marker);
  frame_ = frame;
  saved_ = frame->pws.exchange(pws_.get());
  global_block *gb = globals_block();
  const uint32_t me = win_thread_id();
  table_change change;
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
    table_change change;
    // Another thread may have appended after this slot since, and may have been given back
    // before it: find this thread's slot again and, when it was added for this thread, close
    // the gap by moving the later slots down.
    const uint32_t me = win_thread_id();
    int n = 0, mine = -1;
    for (; n < gb_threads && gb->thread_ids[n].load() != gb_thread_end; ++n)
      if (mine < 0 && gb->thread_ids[n].load() == me) mine = n;
    if (mine >= 0 && !appended_) {
      gb->thread_pws[mine].store(saved_slot_);
    } else if (mine >= 0) {
      for (int j = mine; j + 1 < n; ++j) {
        gb->thread_ids[j].store(gb->thread_ids[j + 1].load());
        gb->thread_pws[j].store(gb->thread_pws[j + 1].load());
      }
      gb->thread_ids[n - 1].store(gb_thread_end);
      gb->thread_pws[n - 1].store(nullptr);
    }
  }
  win_heap_destroy(pws_->priv_heap);
}
