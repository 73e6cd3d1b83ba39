// The page cache's writer: takes full batch lists off the engine into a bounded queue and appends
// them to the shared invalidation file from a thread of its own, so that a write-through never
// waits for it; it also ends implicit batches that have gone quiet, so that the batch lock goes
// back to the other workstations.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/page_cache.h"

namespace {

static_assert(cache_append_lock_pos == lock_batch_pos - 1);

constexpr int queue_slots = 16;   // lists the thread may be behind by
constexpr uint32_t poll_ms = 10;  // the thread looks for work this often, signalled or not

// One batch list as handed over.
struct page_list {
  uint32_t n = 0;                           // page numbers in pages
  uint32_t pages[gb_cache_batch_max] = {};  // as listed
};

// Lock order: the cache lock (held by callers of hand_over and flush), then append_lock, then
// queue_lock; thread_lock before queue_lock. The thread takes the cache lock only while it holds
// neither append_lock nor queue_lock.
std::mutex queue_lock;   // guards the queue
std::mutex append_lock;  // one append at a time in this process; held from taking a list off
                         // the queue until it is in the file, so a flush finds nothing half-done
page_list queue[queue_slots];
int queue_head = 0;  // oldest list
int queue_used = 0;  // lists waiting

std::mutex thread_lock;  // guards the thread's start and stop
win_thread *writer_thread = nullptr;
win_event *wake = nullptr;  // changed under both thread_lock and queue_lock; hand-overs read it
                            // under queue_lock
std::atomic<bool> stopping{false};
std::atomic<bool> paused{false};

bool take_list(page_list *out) {
  std::lock_guard<std::mutex> q(queue_lock);
  if (queue_used == 0) return false;
  *out = queue[queue_head];
  queue_head = (queue_head + 1) % queue_slots;
  --queue_used;
  return true;
}

// Appends with append_lock held.
int32_t append_locked(const uint32_t *pages, uint32_t n) {
  if (!n) return 1;
  win_file *f = globals_block()->inval_file;
  if (!f) return 0;
  std::vector<uint8_t> bytes(size_t(n) * 4);
  for (uint32_t i = 0; i < n; ++i) put_u32le(&bytes[size_t(i) * 4], pages[i]);

  // The file's own lock keeps the appends of the workstations apart.
  int rc;
  while ((rc = win_file_lock(f, cache_append_lock_pos, 1, 1)) == win_err_lock) win_sleep(1);
  if (rc == win_ok) {
    int64_t size = 0;
    rc = win_file_size(f, &size);
    // A writer that died in the middle of a value left it short: the next value starts on a
    // 4-byte boundary again, so that readers find their step.
    const int64_t at = (size + 3) / 4 * 4;
    if (rc == win_ok) rc = win_file_write_at(f, at, bytes.data(), bytes.size());
    if (rc == win_ok) cache_note_own_append(at, static_cast<int64_t>(bytes.size()));
    win_file_unlock(f, cache_append_lock_pos, 1);
  }
  if (rc == win_ok) return 1;
  msg_show(msg_engine_fault, (std::string("Error writing cache invalidation file ") +
                              win_file_path(f) + ", error=" + win_error_text(rc))
                                 .c_str());
  return 0;
}

void drain() {
  std::lock_guard<std::mutex> a(append_lock);
  page_list list;
  while (take_list(&list)) append_locked(list.pages, list.n);
}

// With thread_lock held; queue_lock is taken only for the change, never while the thread is
// waited for (the thread takes it to empty the queue).
void set_wake(win_event *ev) {
  std::lock_guard<std::mutex> q(queue_lock);
  wake = ev;
}

uint32_t writer_main(void *) {
  while (!stopping.load()) {
    win_event_wait(wake, poll_ms);
    jnl_give_up_leases(!stopping.load());  // a waiter is never kept waiting by an idle process
    if (stopping.load() || paused.load()) continue;
    drain();
    // Another process waits for a lock this one keeps for its batch: the batch ends now.
    cache_end_idle_batch(jnl_waiter_marked(-1) ? 0 : cache_writer_idle_ms);
  }
  return 0;
}

}  // namespace

extern "C" {

int32_t cache_writer_start() {
  std::lock_guard<std::mutex> t(thread_lock);
  if (writer_thread) return win_ok;
  win_event *ev = win_event_create(0, 0);
  if (!ev) return win_err_io;
  set_wake(ev);
  stopping.store(false);
  writer_thread = win_thread_start(writer_main, nullptr, 0);
  if (!writer_thread) {
    set_wake(nullptr);
    win_event_destroy(ev);
    return win_err_io;
  }
  return win_ok;
}

void cache_writer_stop() {
  {
    std::lock_guard<std::mutex> t(thread_lock);
    if (writer_thread) {
      stopping.store(true);
      win_event_set(wake);
      win_thread_wait(writer_thread, win_wait_infinite, nullptr);
      win_thread_close(writer_thread);
      writer_thread = nullptr;
      win_event *ev = wake;
      set_wake(nullptr);
      win_event_destroy(ev);
    }
    paused.store(false);
  }
  drain();  // what it was given is in the file before the cache goes
}

void cache_writer_hand_over(const uint32_t *pages, uint32_t n) {
  if (!pages || n == 0) return;
  if (n > gb_cache_batch_max) n = gb_cache_batch_max;
  {
    std::lock_guard<std::mutex> q(queue_lock);
    if (queue_used < queue_slots) {
      page_list &slot = queue[(queue_head + queue_used) % queue_slots];
      slot.n = n;
      std::memcpy(slot.pages, pages, size_t(n) * sizeof(uint32_t));
      ++queue_used;
      if (wake) win_event_set(wake);
      return;
    }
  }
  // The thread is that far behind: these go into the file now, at the cost of one append.
  cache_writer_append(pages, n);
}

void cache_writer_flush() {
  drain();
}

int32_t cache_writer_append(const uint32_t *pages, uint32_t n) {
  std::lock_guard<std::mutex> a(append_lock);
  return append_locked(pages, n);
}

void cache_writer_pause(int32_t p) {
  paused.store(p != 0);
}

int32_t cache_writer_queued() {
  std::lock_guard<std::mutex> q(queue_lock);
  return queue_used;
}

}  // extern "C"
