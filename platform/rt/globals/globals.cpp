// The globals library: the one process-wide global block, made on the first call and kept for
// the whole life of the process.
#include "global_block.h"

#include <algorithm>

#include "platform/win/heap.h"
#include "platform/win/thread.h"

namespace {

constexpr uint32_t tls_none = 0xFFFFFFFF;
constexpr uint16_t gb_default_font_size = 16;  // points

// Index 0 means "no index" in the block, so a first index of 0 is set aside and another taken.
uint32_t trace_tls_index() {
  uint32_t index = win_tls_alloc();
  if (index == 0) index = win_tls_alloc();
  return index == tls_none ? 0 : index;
}

global_block *make_block() {
  auto *gb = new global_block();  // value-initialised: every field zero
  gb->thread_ids[0].store(gb_thread_end);
  gb->locks[0].key = lock_key_end;
  gb->process_heap = win_heap_create();
  gb->tls_index.store(trace_tls_index());
  // New work spaces without parent get the service libraries' state blocks.
  gb->fresh_blocks = 1;
  // The screens' base font size: cell sizes are sixteenths of it, and 0 would make every font
  // of every screen the face's own size.
  gb->default_font_size = gb_default_font_size;
  return gb;
}

}  // namespace

extern "C" {

global_block *globals_block() {
  static global_block *const gb = make_block();  // never freed: threads use it to the end
  return gb;
}

}  // extern "C"

std::string gb_activity_trail() {
  const global_block *gb = globals_block();
  const int32_t n = std::min(gb->trail_ptr.load(), gb_trail_max);
  std::string out;
  for (int32_t i = 0; i < n; ++i) out += gb->activity_trail[i].load();
  return out;
}
