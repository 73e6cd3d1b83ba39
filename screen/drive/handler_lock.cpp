// The handler lock of a work space: the screen's own handlers, its idle task and a driver's
// handler called by name take it, so no two of them run at once; the key wait lets it go.
#include "common/pws_atomic.h"
#include "common/screen.h"
#include "platform/win/thread.h"
#include "pws.h"

namespace {

// One try; true when the calling thread holds the lock now (a level more when it had it).
bool try_take(PWS *w, uint32_t me) {
  uint32_t owner = w->handler_owner.load(std::memory_order_acquire);
  if (owner == me) {
    ++w->handler_depth;
    return true;
  }
  if (owner == 0 &&
      w->handler_owner.compare_exchange_strong(owner, me, std::memory_order_acq_rel)) {
    w->handler_depth = 1;
    return true;
  }
  return false;
}

// Frees the lock (the caller holds it and has brought its depth to 0).
void release(PWS *w) {
  w->handler_owner.store(0, std::memory_order_release);
  pws_word_wake(w->handler_owner);
}

}  // namespace

extern "C" {

int32_t scr_handler_lock(PWS *w, uint32_t timeout_ms) {
  if (!w) return 0;
  const uint32_t me = win_thread_id();
  const uint64_t end = pws_clock_ms() + timeout_ms;
  for (;;) {
    if (try_take(w, me)) return 1;
    uint32_t slice = pws_wait_slice_ms;
    if (timeout_ms != pws_wait_forever) {
      const uint64_t now = pws_clock_ms();
      if (now > end) return 0;
      if (end - now < slice) slice = static_cast<uint32_t>(end - now) + 1;
    }
    const uint32_t seen = w->handler_owner.load(std::memory_order_acquire);
    if (seen != 0 && seen != me) pws_word_sleep(w->handler_owner, seen, slice);
  }
}

void scr_handler_unlock(PWS *w) {
  if (!w || w->handler_owner.load(std::memory_order_acquire) != win_thread_id()) return;
  if (--w->handler_depth == 0) release(w);
}

uint32_t scr_handler_let_go(PWS *w) {
  if (!w || w->handler_owner.load(std::memory_order_acquire) != win_thread_id()) return 0;
  const uint32_t levels = w->handler_depth;
  w->handler_depth = 0;
  release(w);
  return levels;
}

void scr_handler_take_back(PWS *w, uint32_t levels) {
  if (!w || levels == 0) return;
  scr_handler_lock(w, pws_wait_forever);
  w->handler_depth += levels - 1;
}

}  // extern "C"
