// The error library's state block of a work space: what this work space showed last, for the
// exception report and for whoever asks what the user was told.
#include <cstring>

#include "error_internal.h"
#include "global_block.h"
#include "platform/win/heap.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"

namespace {

// 204 bytes, as the error slot of every work space holds. Plain bytes only: a child's copy of
// the block is a byte copy.
struct err_state {
  uint32_t shown;        // messages shown from this work space
  uint32_t last_flags;   // flag word of the last one
  uint32_t reserved[2];  // zero
  char last_text[188];   // its text, cut
};
static_assert(sizeof(err_state) == 204);

}  // namespace

// The calling thread's work space, found as the export preamble finds it: through the thread
// table (this library stands below sysbase and so does not ask the trace frame).
PWS *err_thread_pws() {
  global_block *gb = globals_block();
  const uint32_t me = win_thread_id();
  for (int i = 0; i < gb_threads; ++i) {
    uint32_t id = gb->thread_ids[i].load(std::memory_order_acquire);
    if (id == gb_thread_end) break;
    if (id == me) return gb->thread_pws[i].load(std::memory_order_acquire);
  }
  return nullptr;
}

void err_note_message(uint32_t flags, const char *text) {
  PWS *pws = err_thread_pws();
  if (!pws) return;
  auto *state = static_cast<err_state *>(pws->lib_data[lib_slot::error]);
  if (!state) return;
  ++state->shown;
  state->last_flags = flags;
  std::strncpy(state->last_text, text ? text : "", sizeof state->last_text - 1);
  state->last_text[sizeof state->last_text - 1] = 0;
}

extern "C" {

void ini_G_error() {
  PWS *pws = err_thread_pws();
  if (!pws || pws->lib_data[lib_slot::error] || !pws->priv_heap) return;
  pws->lib_data[lib_slot::error] = win_heap_alloc(pws->priv_heap, sizeof(err_state), 1);
}

uint32_t err_shown_count() {
  PWS *pws = err_thread_pws();
  auto *state = pws ? static_cast<err_state *>(pws->lib_data[lib_slot::error]) : nullptr;
  return state ? state->shown : 0;
}

}  // extern "C"
