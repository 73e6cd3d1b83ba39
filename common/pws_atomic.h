// Flag words that one thread sets and another waits for (a work space's pws_flagsN, its
// handler lock): every change goes through these helpers, which wake the threads sleeping on the
// word, and every wait has a deadline. The wake is the kernel's, keyed by the word's address, so
// a module built with hidden symbols wakes the waiters of the library that watches its work
// space.
#pragma once
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <ctime>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// A waiter sleeps at most this long at a time: a word changed by a plain |= (which wakes
// nobody) is still seen within this many milliseconds.
constexpr uint32_t pws_wait_slice_ms = 10;
// A timeout that never comes: for the waits of a screen's own thread, which has nothing else to
// do until the word changes.
constexpr uint32_t pws_wait_forever = 0xFFFFFFFF;

// Waking and sleeping on a word
//
// Wakes every thread sleeping on word.
inline void pws_word_wake(std::atomic<uint32_t> &word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}
// Sleeps while word still holds seen, at most ms milliseconds (a wake, a change or a signal
// ends it early). The caller reads the word again afterwards: this says nothing about why.
inline void pws_word_sleep(std::atomic<uint32_t> &word, uint32_t seen, uint32_t ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(&word), FUTEX_WAIT_PRIVATE, seen, &t, nullptr, 0);
}

// Milliseconds on a clock that never goes back, for deadlines.
inline uint64_t pws_clock_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// Reading and changing flag bits
//
inline uint32_t pws_flag_read(const std::atomic<uint32_t> &word) {
  return word.load(std::memory_order_acquire);
}
// True when every one of bits is set.
inline bool pws_flag_all(const std::atomic<uint32_t> &word, uint32_t bits) {
  return (pws_flag_read(word) & bits) == bits;
}
// Sets bits; the waiters wake when any of them was clear.
inline void pws_flag_set(std::atomic<uint32_t> &word, uint32_t bits) {
  const uint32_t was = word.fetch_or(bits, std::memory_order_acq_rel);
  if ((was & bits) != bits) pws_word_wake(word);
}
// Clears bits; the waiters wake when any of them was set.
inline void pws_flag_clear(std::atomic<uint32_t> &word, uint32_t bits) {
  const uint32_t was = word.fetch_and(~bits, std::memory_order_acq_rel);
  if (was & bits) pws_word_wake(word);
}

// Waiting for flag bits
//
// Waits until every one of bits is set (set true) or every one is clear (set false), at most
// timeout_ms (pws_wait_forever: no deadline). True when they came, false at the deadline.
inline bool pws_flag_wait(std::atomic<uint32_t> &word, uint32_t bits, bool set,
                          uint32_t timeout_ms) {
  const uint64_t end = pws_clock_ms() + timeout_ms;
  for (;;) {
    const uint32_t v = pws_flag_read(word);
    if (set ? (v & bits) == bits : (v & bits) == 0) return true;
    uint32_t slice = pws_wait_slice_ms;
    if (timeout_ms != pws_wait_forever) {
      const uint64_t now = pws_clock_ms();
      if (now > end) return false;
      if (end - now < slice) slice = static_cast<uint32_t>(end - now) + 1;
    }
    pws_word_sleep(word, v, slice);
  }
}
