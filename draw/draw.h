// Drawing primitives and the device-context lock: the lowest layer of screen painting. All
// painting of a work space runs under its device-context lock, and whatever is drawn straight
// into the window is drawn again into the background copy, so the copy stays equal to the window.
#pragma once
#include <cstdint>

#include "common/screen.h"
#include "host.h"
#include "pws.h"

struct gfx_dc;

// Bits of the flags of v_3d_line and h_3d_line.
constexpr uint32_t line3d_raised = 0x1;  // light edge first (raised); clear: dark first (sunken)

// Bit of a sysbase tile's flag word (memory_module::flags): the tile is the holder's to free.
constexpr uint16_t tile_owned = 0x40;

// Results of dc_lock_try.
constexpr int32_t dc_try_busy = 0;   // another thread holds the lock
constexpr int32_t dc_try_taken = 1;  // taken by this call
constexpr int32_t dc_try_mine = -1;  // the calling thread held it already

extern "C" {

// Device-context lock
//
// The lock is re-entrant: its holder may take it again, and only the holder ever frees it. A
// thread that does not hold it waits in 1 ms sleeps, except while the process is not running
// normally (global run state nonzero): then it goes on without the lock, and gives back nothing.
// Every take and release of the lock goes through these calls (and the guards below): nothing
// else writes dc_lock, dc_owner or dc_depth. Giving the lock up for a wait is dc_lock_let_go,
// which frees only the calling thread's own hold, every level of it.
//
// Takes the lock of w for the calling thread: 1 when the thread holds it now (taken, or held
// already, one level deeper), 0 when it goes on without it (shutting down, or w is null).
int32_t dc_lock_take(PWS *w);
// Gives back one level; the last level frees the lock. Does nothing for a thread that does not
// hold it, so a call that went on without the lock may release unconditionally.
void dc_lock_release(PWS *w);
// Nonzero when the calling thread holds the lock of w.
int32_t dc_lock_held(const PWS *w);
// Frees the calling thread's hold whatever its depth, so that another thread (the host's
// painting) may paint meanwhile: the depth it had, 0 when the calling thread did not hold it
// (nothing done: another thread's hold is never touched).
uint32_t dc_lock_let_go(PWS *w);
// Takes the lock again at that depth (0 does nothing): 1 when held, 0 when it gave up waiting
// because the process stopped running normally.
int32_t dc_lock_take_back(PWS *w, uint32_t depth);
// One attempt, never waiting: dc_try_taken when it was free (now held at depth 1), dc_try_mine
// when the calling thread held it already (its depth unchanged), dc_try_busy when another
// thread holds it (nothing changed; also for a null w).
int32_t dc_lock_try(PWS *w);
// The levels the calling thread holds: 0 when it does not hold the lock.
uint32_t dc_lock_depth(const PWS *w);
// Brings the calling thread's hold to exactly depth levels: gives levels back, lets go (0), or
// takes the lock (back) and sets the depth. Another thread's hold is never touched (taking
// waits for it as dc_lock_take does). 1 when the thread's hold is depth levels afterwards, 0
// when it gave up waiting because the process stopped running normally.
int32_t dc_lock_restore(PWS *w, uint32_t depth);

}  // extern "C"

// Inside the screen library: the lock for a scope; held() tells whether the scope holds it.
class dc_guard {
 public:
  explicit dc_guard(PWS *w) : w_(w), held_(dc_lock_take(w) != 0) {}
  ~dc_guard() {
    if (held_) dc_lock_release(w_);
  }
  dc_guard(const dc_guard &) = delete;
  dc_guard &operator=(const dc_guard &) = delete;
  bool held() const { return held_; }

 private:
  PWS *w_;
  bool held_;
};

// Inside the screen library: the calling thread's hold as it was is put back on every way out
// of a scope that takes one level more, so that no path leaves the lock taken for a caller that
// did not hold it, or lost (or deeper) for one that did. let_go() gives up every level for a
// part of the scope (another thread may paint meanwhile); the end takes back what is owed.
class dc_keep {
 public:
  explicit dc_keep(PWS *w) : w_(w), depth_(dc_lock_depth(w)) { dc_lock_take(w); }
  ~dc_keep() { dc_lock_restore(w_, depth_); }
  dc_keep(const dc_keep &) = delete;
  dc_keep &operator=(const dc_keep &) = delete;
  void let_go() { dc_lock_let_go(w_); }

 private:
  PWS *w_;
  uint32_t depth_;  // the caller's levels at the start
};

// Runs op on the drawing context and, when that is the window's, again on the background copy.
// A failed call on the window's context is repeated once after the host re-acquired it.
// op: int(gfx_dc *) giving a gfx result code. Returns the drawing context's result (gfx_ok when
// there is no drawing context: nothing to paint).
template <class Op>
int dc_paint(PWS *w, Op op) {
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  if (!dc) return 0;
  int r = op(dc);
  if (r != 0 && dc == w->hdc_window && host_refresh_dc(w)) {
    dc = static_cast<gfx_dc *>(w->hdc_draw);
    if (!dc) return r;
    r = op(dc);
  }
  auto *back = static_cast<gfx_dc *>(w->hdc_back);
  if (dc == w->hdc_window && back && back != dc) op(back);
  return r;
}
