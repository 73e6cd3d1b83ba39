// Threads, events, spin locks, thread-local storage and the clocks.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

#include "platform/win/thread.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Whole milliseconds, rounded down: 29.9 ms reads as 29, so a check against 29 passes from 29.0 ms
// on.
int64_t ms_since(clock_type::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
}

// Polls until cond holds or 5 s pass.
template <class F>
bool eventually(F cond) {
  // The condition is tested before the time limit, so one that already holds returns true without
  // a sleep.
  auto start = clock_type::now();
  while (!cond()) {
    if (ms_since(start) > 5000) return false;
    win_sleep(1);
  }
  return true;
}

// Threads

uint32_t wait_on_event(void *arg) {
  // The thread stays in this wait until the test sets the event, so the timeouts probed before
  // that cannot race with its end. The 42 tells a delivered result from the 0 the test starts
  // with.
  win_event_wait(static_cast<win_event *>(arg), win_wait_infinite);
  return 42;
}

TEST(WinThread, WaitGivesTheResultOrTimesOut) {
  win_event *go = win_event_create(0, 0);
  win_thread *t = win_thread_start(wait_on_event, go, 0);
  ASSERT_NE(t, nullptr);
  uint32_t result = 0;
  auto start = clock_type::now();
  EXPECT_EQ(win_thread_wait(t, 30, &result), win_wait_timeout);
  EXPECT_GE(ms_since(start), 29);
  // With 0 ms the wait only looks at done and returns. A timeout leaves *result untouched.
  EXPECT_EQ(win_thread_wait(t, 0, &result), win_wait_timeout);
  win_event_set(go);
  EXPECT_EQ(win_thread_wait(t, win_wait_infinite, &result), win_wait_signalled);
  EXPECT_EQ(result, 42u);
  // done is never cleared, and the handle's reference keeps the object alive, so the wait can be
  // repeated until the close.
  EXPECT_EQ(win_thread_wait(t, 0, &result), win_wait_signalled) << "stays ended";
  win_thread_close(t);
  // The wait above returned only after the thread's function had, so nothing is using the event
  // any more.
  win_event_destroy(go);
  EXPECT_EQ(win_thread_wait(nullptr, 0, &result), win_wait_failed);
}

uint32_t report_stack(void *) {
  pthread_attr_t attr;
  size_t size = 0;
  // Asks for the attributes the running thread really has. If the call fails, size stays 0 and the
  // caller's lower bound fails instead of passing unnoticed.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return static_cast<uint32_t>(size);
}

TEST(WinThread, StackSizeIsHonoured) {
  struct Case {
    uint32_t asked;
    uint32_t at_least;
  };
  // 1024 is raised to the 1 MiB minimum. 3000000 is no multiple of a page and is rounded up: with
  // 4096-byte pages it becomes 733 pages, 3002368 bytes.
  const Case cases[] = {{16u << 20, 16u << 20}, {1024, 1u << 20}, {3000000, 3000000}};
  for (const Case &c : cases) {
    win_thread *t = win_thread_start(report_stack, nullptr, c.asked);
    ASSERT_NE(t, nullptr);
    uint32_t size = 0;
    ASSERT_EQ(win_thread_wait(t, win_wait_infinite, &size), win_wait_signalled);
    EXPECT_GE(size, c.at_least) << c.asked;
    win_thread_close(t);
  }
}

uint32_t report_id(void *arg) {
  *static_cast<uint32_t *>(arg) = win_thread_id();
  return 0;
}

TEST(WinThread, IdsAreDistinctAndNeverZero) {
  std::set<uint32_t> ids{win_thread_id()};
  EXPECT_EQ(win_thread_id(), *ids.begin()) << "stable within a thread";
  for (int i = 0; i < 4; ++i) {
    uint32_t id = 0;
    win_thread *t = win_thread_start(report_id, &id, 0);
    ASSERT_NE(t, nullptr);
    // The thread writes into id, a local of this loop pass, so it must have ended before id is
    // read or goes out of scope. The result pointer may be null.
    win_thread_wait(t, win_wait_infinite, nullptr);
    win_thread_close(t);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, 0xFFFFFFFFu);
    ids.insert(id);
  }
  // The threads run one after another and the kernel may give an ended thread's id to the next, so
  // only this thread's id and one other are sure to differ.
  EXPECT_GE(ids.size(), 2u);
  EXPECT_EQ(win_thread_start(nullptr, nullptr, 0), nullptr);
}

// The id is kept per thread: a forked child's thread has an id of its own, not its parent's.
TEST(WinThread, AForkedChildHasItsOwnId) {
  // Asking before the fork fills the cached id, which the child then inherits with the rest of the
  // memory. The fork handler has to clear that copy, or the child would report its parent's id.
  const uint32_t parent = win_thread_id();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const uint32_t ids[2] = {win_thread_id(), static_cast<uint32_t>(gettid())};
    // _exit skips the exit handlers and the flushing of output buffers copied from the parent. The
    // status is 0 only if both ids were written whole.
    _exit(write(fds[1], ids, sizeof ids) == sizeof ids ? 0 : 1);
  }
  // With the parent's write end closed, a child that dies early makes the read return short
  // instead of blocking for ever.
  close(fds[1]);
  uint32_t ids[2] = {};
  EXPECT_EQ(read(fds[0], ids, sizeof ids), static_cast<ssize_t>(sizeof ids));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(status, 0);
  EXPECT_NE(ids[0], parent);
  EXPECT_EQ(ids[0], ids[1]) << "the child's own kernel id";
  EXPECT_EQ(win_thread_id(), parent);
}

struct RunsOn {
  win_event *go;
  std::atomic<int> done{0};
};

uint32_t finish_later(void *arg) {
  RunsOn *r = static_cast<RunsOn *>(arg);
  win_event_wait(r->go, win_wait_infinite);
  r->done = 1;
  return 0;
}

TEST(WinThread, ClosedHandleLeavesTheThreadRunning) {
  RunsOn r;
  r.go = win_event_create(1, 0);
  win_thread *t = win_thread_start(finish_later, &r, 0);
  ASSERT_NE(t, nullptr);
  // Drops the handle's reference while the thread still waits, so the thread's own reference is
  // the last and frees the object. From here on t cannot be waited on, hence the polling of done.
  win_thread_close(t);
  win_event_set(r.go);
  EXPECT_TRUE(eventually([&] { return r.done.load() == 1; }));
  win_sleep(5);  // let the thread leave the event before it goes
  win_event_destroy(r.go);
}

// Events

TEST(WinEvent, AutoResetIsUsedUpByOneWait) {
  win_event *e = win_event_create(0, 1);
  EXPECT_EQ(win_event_wait(e, 0), win_wait_signalled) << "created set";
  EXPECT_EQ(win_event_wait(e, 0), win_wait_timeout);
  win_event_set(e);
  win_event_set(e);  // a second set before a wait adds nothing
  EXPECT_EQ(win_event_wait(e, 0), win_wait_signalled);
  EXPECT_EQ(win_event_wait(e, 0), win_wait_timeout);
  // A reset takes back a set that no wait has used.
  win_event_set(e);
  win_event_reset(e);
  EXPECT_EQ(win_event_wait(e, 0), win_wait_timeout);
  auto start = clock_type::now();
  EXPECT_EQ(win_event_wait(e, 25), win_wait_timeout);
  EXPECT_GE(ms_since(start), 24);
  win_event_destroy(e);
  EXPECT_EQ(win_event_wait(nullptr, 0), win_wait_failed);
}

TEST(WinEvent, ManualResetStaysSetUntilReset) {
  win_event *e = win_event_create(1, 0);
  EXPECT_EQ(win_event_wait(e, 0), win_wait_timeout);
  win_event_set(e);
  EXPECT_EQ(win_event_wait(e, 0), win_wait_signalled);
  EXPECT_EQ(win_event_wait(e, 10), win_wait_signalled);
  win_event_reset(e);
  EXPECT_EQ(win_event_wait(e, 5), win_wait_timeout);
  win_event_destroy(e);
}

// Several threads wait on one event and count their wakes.
struct Waiters {
  explicit Waiters(int manual) : e(win_event_create(manual, 0)) {}
  // The event may go only when nobody waits on it, so the threads are joined first. A test that
  // starts endless waiters must therefore have woken all of them before this runs.
  ~Waiters() {
    for (auto &t : threads) t.join();
    win_event_destroy(e);
  }
  void start(int n, uint32_t ms) {
    for (int i = 0; i < n; ++i) {
      threads.emplace_back([this, ms] {
        // Counted just before the wait, so start returns when all threads have got this far, not
        // when all are blocked. A set that comes in between is kept for the wait that follows.
        ++waiting;
        if (win_event_wait(e, ms) == win_wait_signalled) {
          ++woken;
        } else {
          ++timed_out;
        }
      });
    }
    eventually([&] { return waiting.load() == n; });
  }
  win_event *e;
  std::vector<std::thread> threads;
  std::atomic<int> waiting{0}, woken{0}, timed_out{0};
};

TEST(WinEvent, AutoResetWakesOneWaiterPerSet) {
  Waiters w(0);
  w.start(4, win_wait_infinite);
  for (int i = 1; i <= 4; ++i) {
    win_event_set(w.e);
    // Each wake is awaited before the next set, because sets do not add up: two in a row could
    // wake one thread and leave another waiting.
    EXPECT_TRUE(eventually([&] { return w.woken.load() == i; }));
    // Gives a wrong second wake time to show in the count.
    win_sleep(10);
    EXPECT_EQ(w.woken.load(), i) << "one set, one wake";
  }
  EXPECT_EQ(win_event_wait(w.e, 0), win_wait_timeout) << "every set was used up";
}

TEST(WinEvent, ManualResetWakesEveryWaiter) {
  Waiters w(1);
  w.start(5, win_wait_infinite);
  // The event stays set, so a thread that reaches its wait only now passes as well.
  win_event_set(w.e);
  EXPECT_TRUE(eventually([&] { return w.woken.load() == 5; }));
}

TEST(WinEvent, WaitersTimeOutWhenNothingIsSet) {
  Waiters w(0);
  w.start(3, 20);
  EXPECT_TRUE(eventually([&] { return w.timed_out.load() == 3; }));
  EXPECT_EQ(w.woken.load(), 0);
}

// Spin locks

TEST(WinSpin, TryLockAndUnlock) {
  std::atomic<uint32_t> word{0};
  EXPECT_NE(win_spin_try(&word), 0);
  EXPECT_EQ(word.load() & 1, 1u);
  EXPECT_EQ(win_spin_try(&word), 0);
  win_spin_unlock(&word);
  EXPECT_EQ(word.load(), 0u);
  word = 6;  // other bits do not hold the lock; the release stores 0
  // 6 is binary 110, so bit 0 is free and the take succeeds.
  EXPECT_NE(win_spin_try(&word), 0);
  win_spin_unlock(&word);
  EXPECT_EQ(word.load(), 0u);
}

TEST(WinSpin, ContendedCounterStaysExact) {
  std::atomic<uint32_t> word{0};
  long counter = 0;
  constexpr int threads = 4, rounds = 2000;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) {
        win_spin_lock(&word);
        // The read and the write are kept apart so that a broken lock shows: two threads that both
        // read 5 would both store 6, and the total would fall short of 4 * 2000 = 8000.
        long v = counter;
        if (i % 64 == 0) std::this_thread::yield();  // widen the window now and then
        counter = v + 1;
        win_spin_unlock(&word);
      }
    });
  }
  for (auto &t : pool) t.join();
  EXPECT_EQ(counter, long(threads) * rounds);
}

TEST(WinOwnedSpin, OwnerPassesAgainAndOnlyTheOwnerReleases) {
  win_owned_spin s;
  win_owned_lock(&s);
  win_owned_lock(&s);
  // A try by the owner counts like a lock, so the depth goes 1, 2, 3 and three releases are due.
  EXPECT_NE(win_owned_try(&s), 0);
  EXPECT_EQ(s.depth, 3u);
  EXPECT_EQ(s.owner.load(), win_thread_id());
  // Tries from a fresh thread, as this one may be the owner, and releases what it took so that the
  // lock is left as it was found.
  auto other_try = [&] {
    int got = 0;
    std::thread t([&] {
      got = win_owned_try(&s);
      if (got) win_owned_unlock(&s);
    });
    t.join();
    return got;
  };
  std::thread([&] { win_owned_unlock(&s); }).join();  // not the owner: ignored
  EXPECT_EQ(s.depth, 3u);
  win_owned_unlock(&s);
  win_owned_unlock(&s);
  EXPECT_EQ(other_try(), 0) << "held until the last release";
  win_owned_unlock(&s);
  EXPECT_EQ(s.owner.load(), 0u);
  EXPECT_EQ(s.word.load(), 0u);
  EXPECT_NE(other_try(), 0);
  win_owned_unlock(&s);  // not held at all: ignored
  EXPECT_EQ(s.word.load(), 0u);
}

TEST(WinOwnedSpin, ContendedReentrantCounterStaysExact) {
  win_owned_spin s;
  long counter = 0;
  std::vector<std::thread> pool;
  for (int t = 0; t < 3; ++t) {
    pool.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        win_owned_lock(&s);
        win_owned_lock(&s);
        ++counter;
        win_owned_unlock(&s);
        // Runs at depth 1, after the inner release. If that release freed the lock, this increment
        // would race and the total would miss 3 * 1000 * 2 = 6000.
        ++counter;
        win_owned_unlock(&s);
      }
    });
  }
  for (auto &t : pool) t.join();
  EXPECT_EQ(counter, 6000);
}

// Thread-local storage

TEST(WinTls, ValuesArePerThreadAndNewIndexesStartEmpty) {
  uint32_t i = win_tls_alloc();
  ASSERT_NE(i, 0xFFFFFFFFu);
  int mine = 1, theirs = 2;
  EXPECT_EQ(win_tls_get(i), nullptr);
  ASSERT_NE(win_tls_set(i, &mine), 0);
  // Starts non-null, so a null afterwards proves that the other thread read an empty slot.
  void *seen = &mine;
  std::thread([&] {
    seen = win_tls_get(i);
    win_tls_set(i, &theirs);
  }).join();
  EXPECT_EQ(seen, nullptr) << "another thread starts empty";
  EXPECT_EQ(win_tls_get(i), &mine);

  win_tls_free(i);
  // The free only moves the slot's generation on; this thread's old value is still stored but no
  // longer matches.
  EXPECT_EQ(win_tls_get(i), nullptr);
  EXPECT_EQ(win_tls_set(i, &mine), 0) << "freed";
  // The lowest free slot is taken, usually the one just freed. A slot that began at generation 0
  // goes to 1, 2 and now 3, so the value stored under 1 reads as null.
  uint32_t j = win_tls_alloc();
  ASSERT_NE(j, 0xFFFFFFFFu);
  EXPECT_EQ(win_tls_get(j), nullptr) << "no value left over from an earlier use of the slot";
  win_tls_free(j);
  // 64 is the first index past the last slot, and 0xFFFFFFFF is what a failed allocation returns;
  // both are refused by the range check.
  EXPECT_EQ(win_tls_get(64), nullptr);
  EXPECT_EQ(win_tls_set(0xFFFFFFFF, &mine), 0);
}

TEST(WinTls, RunsOutAfterSixtyFourAndComesBack) {
  std::vector<uint32_t> got;
  for (uint32_t i = win_tls_alloc(); i != 0xFFFFFFFFu; i = win_tls_alloc()) got.push_back(i);
  // Fewer than 64 is allowed, since other code in the process may hold indexes.
  EXPECT_LE(got.size(), 64u);
  EXPECT_EQ(std::set<uint32_t>(got.begin(), got.end()).size(), got.size()) << "no index twice";
  ASSERT_FALSE(got.empty());
  win_tls_free(got.back());
  // All other slots are taken, so the one just freed is the only one to be had. It is in got once,
  // and the loop below gives everything back for later tests.
  EXPECT_EQ(win_tls_alloc(), got.back());
  for (uint32_t i : got) win_tls_free(i);
}

// Clocks

TEST(WinClock, MillisecondsAdvanceAndSystemTimeIsUtc) {
  uint32_t t0 = win_time_ms();
  win_sleep(20);
  uint32_t spent = win_time_ms() - t0;  // unsigned: right across a wrap too
  EXPECT_GE(spent, 19u);
  EXPECT_LT(spent, 5000u);

  int64_t before = win_unix_seconds();
  win_system_time st;
  win_get_system_time(&st);
  // The time is read between two readings in seconds, so a second that turns over during the test
  // does no harm.
  int64_t after = win_unix_seconds();
  tm parts{};
  parts.tm_year = st.year - 1900;
  parts.tm_mon = st.month - 1;
  parts.tm_mday = st.day;
  parts.tm_hour = st.hour;
  parts.tm_min = st.minute;
  parts.tm_sec = st.second;
  // timegm takes the fields as UTC and also fills in tm_wday, which the weekday check below relies
  // on.
  int64_t as_utc = timegm(&parts);
  EXPECT_GE(as_utc, before);
  EXPECT_LE(as_utc, after);
  EXPECT_EQ(st.day_of_week, parts.tm_wday) << "Sunday = 0";
  EXPECT_LT(st.milliseconds, 1000);
}

}  // namespace
