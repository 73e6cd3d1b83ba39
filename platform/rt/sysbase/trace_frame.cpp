// Trace frames: one per thread, found through the thread's own pointer (and, for the host and
// the outside libraries, under the global TLS index); the registry slots of thread routines;
// and the forgetting of a destroyed work space in every live frame.
#include "trace_frame.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

#include "global_block.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "rt/error.h"

namespace {

// Guards the registry slots' changes and the set of live frames, so that a frame is never
// freed while another thread clears its work space.
std::mutex frames_lock;
std::unordered_set<trace_frame *> &live_frames() {
  static auto *set = new std::unordered_set<trace_frame *>;  // never destroyed: threads may
  return *set;                                               // end after static destructors
}

trace_frame *new_frame() {
  win_heap *heap = globals_block()->process_heap;
  void *p =
      heap ? win_heap_alloc(heap, sizeof(trace_frame), 1) : std::calloc(1, sizeof(trace_frame));
  if (!p) return nullptr;
  auto *f = new (p) trace_frame();
  f->stack = f->entries;
  try {
    std::lock_guard<std::mutex> g(frames_lock);
    live_frames().insert(f);
  } catch (const std::bad_alloc &) {
    if (heap)
      win_heap_free(heap, f);
    else
      std::free(f);
    return nullptr;
  }
  return f;
}

// 0 when the heap refused the block.
int free_frame(trace_frame *f) {
  {
    std::lock_guard<std::mutex> g(frames_lock);
    live_frames().erase(f);
  }
  win_heap *heap = globals_block()->process_heap;
  if (!heap) {
    std::free(f);
    return 1;
  }
  return win_heap_free(heap, f);
}

void push(trace_frame *f, uint16_t function_number) {
  int depth = f->depth < 0 ? 0 : f->depth;
  if (depth + 2 <= trace_stack_entries) {
    f->entries[depth] = function_number;
    f->entries[depth + 1] = f->marker;
  }
  // Deeper pushes are not kept, but still counted, so that every pop finds its own push.
  if (depth <= INT16_MAX - 2) f->depth = static_cast<int16_t>(depth + 2);
}

// A frame made for a thread that no thread routine started (the host, outside callers); it is
// freed when the thread ends.
struct implicit_frame {
  trace_frame *frame = nullptr;
  ~implicit_frame() {
    if (frame) free_frame(frame);
  }
};

// Initial-exec: the library is loaded with the program, and every traced call reaches this.
constinit __attribute__((tls_model("initial-exec"))) thread_local trace_frame *this_frame =
    nullptr;  // the calling thread's frame
thread_local implicit_frame implicit;

void store_under_tls(trace_frame *f) {
  global_block *gb = globals_block();
  uint32_t index = gb->tls_index.load();
  if (index && !win_tls_set(index, f)) gb->tls_index.store(0);
}

}  // namespace

extern "C" {

// Entering and leaving

trace_frame *sb_trace_enter(uint16_t function_number) {
  trace_frame *f = this_frame;
  if (!f) {
    f = new_frame();
    if (!f) {
      // Out of memory: a frame that lives as long as the thread keeps callers working.
      static thread_local trace_frame fallback;
      f = &fallback;
      f->stack = f->entries;
    } else {
      implicit.frame = f;
    }
    this_frame = f;
    store_under_tls(f);
  }
  push(f, function_number);
  return f;
}

void sb_trace_leave(trace_frame *frame, uint16_t saved_marker) {
  if (!frame) return;
  frame->depth = frame->depth > 2 ? static_cast<int16_t>(frame->depth - 2) : 0;
  frame->marker = saved_marker;
}

// Thread routines

trace_frame *trace_thread_begin(uint16_t function_number) {
  global_block *gb = globals_block();
  trace_frame *f = new_frame();
  if (!f) return nullptr;
  {
    std::lock_guard<std::mutex> g(frames_lock);
    for (auto &slot : gb->trace_frames) {
      trace_frame *expected = nullptr;
      if (slot.compare_exchange_strong(expected, f)) break;
    }
  }
  store_under_tls(f);
  this_frame = f;
  f->depth = 0;
  f->marker = 1;
  push(f, function_number);
  return f;
}

void trace_thread_end(trace_frame *frame) {
  if (!frame) return;
  global_block *gb = globals_block();
  uint32_t index = gb->tls_index.load();
  if (index) win_tls_set(index, nullptr);
  {
    std::lock_guard<std::mutex> g(frames_lock);
    for (auto &slot : gb->trace_frames) {
      trace_frame *expected = frame;
      if (slot.compare_exchange_strong(expected, nullptr)) break;
    }
  }
  if (this_frame == frame) this_frame = implicit.frame;
  if (!free_frame(frame)) msg_show(msg_notice, "HeapFree memory error.");
}

// Work spaces seen from the frames

trace_frame *trace_current_frame() {
  return this_frame;
}

PWS *trace_current_pws() {
  return this_frame ? this_frame->pws.load() : nullptr;
}

void trace_forget_pws(PWS *pws) {
  if (!pws) return;
  std::lock_guard<std::mutex> g(frames_lock);
  for (trace_frame *f : live_frames()) {
    PWS *expected = pws;
    f->pws.compare_exchange_strong(expected, nullptr);
  }
}

}  // extern "C"
