// Events: auto-reset (a set wakes one waiter and is used up by it) and manual-reset (stays set
// and lets every waiter pass until reset), with waits in milliseconds.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/win/thread.h"

struct win_event {
  std::mutex m;                // guards set
  std::condition_variable cv;  // waiters
  bool manual;                 // manual-reset
  bool set;                    // signalled
};

extern "C" {

win_event *win_event_create(int manual_reset, int initially_set) {
  win_event *e = new (std::nothrow) win_event;
  if (!e) return nullptr;
  e->manual = manual_reset != 0;
  e->set = initially_set != 0;
  return e;
}

void win_event_set(win_event *e) {
  if (!e) return;
  {
    std::lock_guard<std::mutex> g(e->m);
    e->set = true;
  }
  if (e->manual) {
    e->cv.notify_all();
  } else {
    e->cv.notify_one();
  }
}

void win_event_reset(win_event *e) {
  if (!e) return;
  std::lock_guard<std::mutex> g(e->m);
  e->set = false;
}

int win_event_wait(win_event *e, uint32_t ms) {
  if (!e) return win_wait_failed;
  std::unique_lock<std::mutex> lk(e->m);
  auto signalled = [e] { return e->set; };  // also guards against spurious wakes
  if (ms == win_wait_infinite) {
    e->cv.wait(lk, signalled);
  } else if (!e->cv.wait_for(lk, std::chrono::milliseconds(ms), signalled)) {
    return win_wait_timeout;
  }
  if (!e->manual) e->set = false;
  return win_wait_signalled;
}

void win_event_destroy(win_event *e) {
  delete e;
}

}  // extern "C"
