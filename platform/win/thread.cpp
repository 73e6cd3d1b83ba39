// Threads with numeric ids and a waitable end, and the sleep the spin locks use.
#include "platform/win/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <new>

struct win_thread {
  win_thread_fn fn;          // what the thread runs
  void *arg;                 // its argument
  std::atomic<int> refs{2};  // the handle and the running thread; the last one frees
  std::mutex m;              // guards done and result
  std::condition_variable ended;
  bool done = false;    // fn has returned
  uint32_t result = 0;  // fn's result once done
};

__thread uint32_t win_cached_thread_id = 0;

namespace {

// Windows reserves at least this much for any thread; callers ask for less (1024 bytes) and
// count on it.
constexpr size_t min_stack = 1 << 20;

void release(win_thread *t) {
  if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

void *thread_main(void *p) {
  win_thread *t = static_cast<win_thread *>(p);
  uint32_t r = t->fn(t->arg);
  {
    std::lock_guard<std::mutex> g(t->m);
    t->result = r;
    t->done = true;
  }
  t->ended.notify_all();
  release(t);
  return nullptr;
}

}  // namespace

extern "C" {

// Threads

win_thread *win_thread_start(win_thread_fn fn, void *arg, uint32_t stack_size) {
  if (!fn) return nullptr;
  win_thread *t = new (std::nothrow) win_thread;
  if (!t) return nullptr;
  t->fn = fn;
  t->arg = arg;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stack_size) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = stack_size < min_stack ? min_stack : stack_size;
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  pthread_t id;
  int rc = pthread_create(&id, &attr, thread_main, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

int win_thread_wait(win_thread *t, uint32_t ms, uint32_t *result) {
  if (!t) return win_wait_failed;
  std::unique_lock<std::mutex> lk(t->m);
  auto done = [t] { return t->done; };
  if (ms == win_wait_infinite) {
    t->ended.wait(lk, done);
  } else if (!t->ended.wait_for(lk, std::chrono::milliseconds(ms), done)) {
    return win_wait_timeout;
  }
  if (result) *result = t->result;
  return win_wait_signalled;
}

void win_thread_close(win_thread *t) {
  if (t) release(t);
}

uint32_t win_thread_id_slow() {
  // Kernel thread ids are positive and below the pid limit (at most 2^22), so never 0 or
  // 0xFFFFFFFF. Kept per thread: every work-space look-up asks, and the system call was a
  // third of a screen paint. A forked child's thread has a new id: the child forgets it. The
  // handler is in place before any id is kept, so a kept id is always forgotten in a child.
  static const int forget_in_child =
      pthread_atfork(nullptr, nullptr, [] { win_cached_thread_id = 0; });
  (void)forget_in_child;
  if (win_cached_thread_id == 0) win_cached_thread_id = static_cast<uint32_t>(gettid());
  return win_cached_thread_id;
}

void win_sleep(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  if (ms == win_wait_infinite) {
    for (;;) pause();
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // extern "C"
