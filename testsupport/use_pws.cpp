/*
 * Puts a work space or null into the calling thread's trace frame after PutPWS, and for null also
 * clears every table slot under the thread's id.
 */
#include "testsupport/use_pws.h"

#include "global_block.h"
#include "platform/win/thread.h"
#include "trace_frame.h"

void use_thread_pws(PWS *w) {
  PutPWS(w);
  trace_frame *f = sb_trace_enter(0);
  sb_trace_leave(f, f->marker);
  f->pws.store(w);
  if (w) return;
  global_block *gb = globals_block();
  const uint32_t me = win_thread_id();
  for (int i = 0; i < gb_threads; ++i) {
    const uint32_t id = gb->thread_ids[i].load();
    if (id == gb_thread_end) break;
    if (id == me) gb->thread_pws[i].store(nullptr);
  }
}
