// Pooled screen threads: waking an idle thread or starting one for each screen handed over,
// the queue beyond the 100 slots, each thread's wait-run-idle cycle and the pool's shutdown.
#include "screen/run/screen_thread.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "global_block.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/memory_module.h"
#include "screen/run/open_screen.h"
#include "trace_frame.h"

namespace {

constexpr uint32_t wait_step_ms = 100;  // a thread's wait between rounds of message pumping
constexpr uint16_t marker_waiting = 0xFFFF;
constexpr uint16_t marker_woken = 100;

// The pool's own state beside the global words (threads_made, idle_threads, thread_events,
// thread_idle), all under pool_lock.
std::mutex pool_lock;
scr_thread_start start_blocks[gb_screen_threads];
win_thread *threads[gb_screen_threads];
scr_handover *jobs[gb_screen_threads];  // the hand-over given to thread i, until it takes it
bool dead[gb_screen_threads];           // the thread ended outside a shutdown: never woken
std::deque<scr_handover *> queue;       // copies of requests no thread was free for
int32_t running = 0;                    // screens the threads run now
std::atomic<scr_pump_fn> pump{nullptr};

// Copies a hand-over that must outlive the call that made it (a queued request).
scr_handover *copy_of(const scr_handover *h) {
  auto *c = new scr_handover{};
  c->parent = h->parent;
  c->thread_flags = h->thread_flags;
  c->screen_flags = h->screen_flags;
  c->record = h->record;
  std::memcpy(c->name, h->name, sizeof c->name);
  c->pending.store(1);
  return c;
}

// A request that will never run: its record freed, a caller waiting for it let go.
void drop(scr_handover *h) {
  if (!h) return;
  if (h->record) sb_free_module(h->record);
  h->record = nullptr;
  if (h->parent) h->parent->modal_wait = 0;
  h->pending.store(0);
}

void release_queued_parent(scr_handover *h) {
  // A queued request kept its parent in use so that no reaping pass could take it.
  if (h && h->parent) pws_use(h->parent, -1);
}

// Runs one hand-over on this thread, with the pool's count of running screens kept.
struct running_count {
  running_count() {
    std::lock_guard<std::mutex> g(pool_lock);
    ++running;
  }
  ~running_count() {
    std::lock_guard<std::mutex> g(pool_lock);
    --running;
  }
};
void run_one(scr_handover *h, bool queued) {
  running_count counted;
  scr_run_handover(h);
  if (queued) {
    release_queued_parent(h);
    delete h;
  }
}

// The thread's slot in the thread table is dropped at its end: kernel thread ids come back,
// and a later thread must not find this one's work space as its own.
void forget_thread_slot() {
  global_block *gb = globals_block();
  const uint32_t me = win_thread_id();
  bool mine = false;
  for (int i = 0; i < gb_threads && gb->thread_ids[i].load() != gb_thread_end; ++i)
    if (gb->thread_ids[i].load() == me) mine = true;
  if (!mine) return;
  // DestroyPWS drops every slot of the calling thread with the work space it destroys.
  if (PWS *own = CreatePWS(nullptr)) DestroyPWS(own, nullptr);
}

// The end of thread i at shutdown (or after an exception outside the screen's guard).
void end_thread(uint32_t i, trace_frame *frame, bool shutdown) {
  global_block *gb = globals_block();
  {
    std::lock_guard<std::mutex> g(pool_lock);
    if (gb->thread_idle[i]) {
      gb->thread_idle[i] = 0;
      if (gb->idle_threads > 0) --gb->idle_threads;
    }
    drop(jobs[i]);
    jobs[i] = nullptr;
    if (gb->thread_events[i]) win_event_destroy(gb->thread_events[i]);
    gb->thread_events[i] = nullptr;
    if (!shutdown) dead[i] = true;
  }
  forget_thread_slot();
  trace_thread_end(frame);
}

// Takes the next queued request, or marks the thread idle when there is none.
scr_handover *next_or_idle(uint32_t i) {
  global_block *gb = globals_block();
  std::lock_guard<std::mutex> g(pool_lock);
  if (!queue.empty() && gb->run_state.load() == gb_running) {
    scr_handover *h = queue.front();
    queue.pop_front();
    return h;
  }
  gb->thread_idle[i] = 1;
  ++gb->idle_threads;
  return nullptr;
}

// Starts thread i for h (pool_lock held). False when the thread could not be started.
bool start_thread(uint32_t i, scr_handover *h) {
  global_block *gb = globals_block();
  win_event *e = win_event_create(0, 1);
  if (!e) return false;
  gb->thread_events[i] = e;
  gb->thread_idle[i] = 0;
  jobs[i] = h;
  dead[i] = false;
  start_blocks[i] = scr_thread_start{0, i};
  threads[i] = win_thread_start(screen_thread_main, &start_blocks[i], 0);
  if (!threads[i]) {
    jobs[i] = nullptr;
    gb->thread_events[i] = nullptr;
    win_event_destroy(e);
    return false;
  }
  ++gb->threads_made;
  return true;
}

}  // namespace

extern "C" {

uint32_t screen_thread_main(void *start) {
  const uint32_t i = static_cast<const scr_thread_start *>(start)->slot;
  global_block *gb = globals_block();
  trace_frame *frame = trace_thread_begin(trace_id::screen_thread);
  if (frame) frame->marker = 1;
  for (;;) {
    if (frame) frame->marker = marker_waiting;
    win_event *e;
    {
      std::lock_guard<std::mutex> g(pool_lock);
      e = gb->thread_events[i];
    }
    const int r = e ? win_event_wait(e, wait_step_ms) : win_wait_failed;
    if (r == win_wait_timeout) {
      // While idle the thread still serves the window messages sent to it.
      if (scr_pump_fn p = pump.load()) p(0);
      // A screen handed over while the run state was busy waits for the next round.
      std::lock_guard<std::mutex> g(pool_lock);
      if (!jobs[i] || gb->run_state.load() != gb_running) continue;
    }
    if (frame) frame->marker = marker_woken;
    const uint16_t state = gb->run_state.load();
    if (state == gb_shutting_down || r == win_wait_failed) {
      end_thread(i, frame, true);
      return 0;
    }
    if (state != gb_running) continue;
    scr_handover *h;
    {
      std::lock_guard<std::mutex> g(pool_lock);
      h = jobs[i];
      jobs[i] = nullptr;
    }
    // The hand-over given to this thread first, then any that were queued meanwhile (copies).
    bool queued = false;
    try {
      while (h) {
        run_one(h, queued);
        h = next_or_idle(i);
        queued = h != nullptr;
      }
    } catch (...) {
      // The screen's own guard catches what its loop throws; anything else ends the thread.
      msg_exception(0xE06D7363, nullptr);
      end_thread(i, frame, false);
      return 1;
    }
  }
}

void scr_pool_install(const scr_services *others) {
  scr_services s = others ? *others : scr_services{};
  s.start_screen_thread = scr_pool_hand_over;
  scr_set_services(&s);
}

void scr_pool_hand_over(scr_handover *h) {
  if (!h) return;
  global_block *gb = globals_block();
  bool run_here = false;
  {
    std::lock_guard<std::mutex> g(pool_lock);
    if (gb->run_state.load() == gb_shutting_down) {
      drop(h);
      return;
    }
    int idle = -1;
    for (int i = 0; i < gb->threads_made && i < gb_screen_threads; ++i)
      if (gb->thread_idle[i] && !dead[i]) {
        idle = i;
        break;
      }
    if (idle >= 0) {
      gb->thread_idle[idle] = 0;
      if (gb->idle_threads > 0) --gb->idle_threads;
      jobs[idle] = h;
      win_event_set(gb->thread_events[idle]);
    } else if (gb->threads_made < gb_screen_threads) {
      if (!start_thread(gb->threads_made, h)) run_here = true;
    } else {
      // Every slot is busy: the request waits for the first thread to come free. The copy
      // owns the record now, and its parent stays in use until the screen has run.
      scr_handover *c = copy_of(h);
      pws_use(c->parent, +1);
      queue.push_back(c);
      h->pending.store(0);
      return;
    }
  }
  if (run_here) {
    // No thread could be started: the screen runs here rather than not at all.
    msg_show(msg_notice, "A screen thread could not be started; the screen runs in its caller.");
    scr_run_handover(h);
    return;
  }
  // The hand-over lives in the caller's frame: wait until the thread has taken its copies.
  while (h->pending.load() && gb->run_state.load() != gb_shutting_down) win_sleep(1);
}

int32_t scr_pool_shutdown() {
  global_block *gb = globals_block();
  gb->run_state.store(gb_shutting_down);
  std::deque<scr_handover *> dropped;
  int32_t made;
  {
    std::lock_guard<std::mutex> g(pool_lock);
    dropped.swap(queue);
    made = gb->threads_made;
    for (int i = 0; i < made; ++i)
      if (gb->thread_events[i]) win_event_set(gb->thread_events[i]);
  }
  for (scr_handover *h : dropped) {
    drop(h);
    release_queued_parent(h);
    delete h;
  }
  int32_t stuck = 0;
  for (int i = 0; i < made; ++i) {
    win_thread *t;
    {
      std::lock_guard<std::mutex> g(pool_lock);
      t = threads[i];
      threads[i] = nullptr;
    }
    if (!t) continue;
    // A thread blocked in its screen wakes at the next event of its wait; one that does not
    // end in time is left to the process's end rather than holding the host for ever.
    if (win_thread_wait(t, scr_pool_join_ms, nullptr) != 0) {
      ++stuck;
      msg_show(msg_notice,
               ("Screen thread " + std::to_string(i) + " did not end when Vanta was shut down.")
                   .c_str());
    }
    win_thread_close(t);
  }
  std::lock_guard<std::mutex> g(pool_lock);
  if (stuck == 0) {
    gb->threads_made = 0;
    gb->idle_threads = 0;
    for (int i = 0; i < gb_screen_threads; ++i) {
      gb->thread_idle[i] = 0;
      dead[i] = false;
    }
  }
  return stuck;
}

void scr_pool_set_pump(scr_pump_fn p) {
  pump.store(p);
}

void scr_pool_state(scr_pool_counts *out) {
  if (!out) return;
  global_block *gb = globals_block();
  std::lock_guard<std::mutex> g(pool_lock);
  out->threads = gb->threads_made;
  out->idle = gb->idle_threads;
  out->queued = static_cast<int32_t>(queue.size());
  out->running = running;
}

int32_t scr_pool_wait_quiet(uint32_t ms) {
  const uint32_t start = win_time_ms();
  for (;;) {
    scr_pool_counts c{};
    scr_pool_state(&c);
    if (c.running == 0 && c.queued == 0) return 1;
    if (win_time_ms() - start >= ms) return 0;
    win_sleep(1);
  }
}

}  // extern "C"
