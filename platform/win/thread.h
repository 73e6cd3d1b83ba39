// Threads, events, spin locks, thread-local storage and the millisecond clock, in the shape the
// run time expects of the kernel: numeric thread ids, auto- and manual-reset events, and spin
// locks on bit 0 of a 32-bit word that are waited for in 1 ms sleeps.
#pragma once
#include <atomic>
#include <cstdint>

// Threads
typedef uint32_t (*win_thread_fn)(void *arg);
struct win_thread;

// Events
constexpr uint32_t win_wait_infinite = 0xFFFFFFFF;
constexpr int win_wait_signalled = 0;
constexpr int win_wait_timeout = 258;
constexpr int win_wait_failed = -1;  // null handle
struct win_event;

// Re-entrant spin lock: the owner's thread id kept beside the word; the owner passes again.
struct win_owned_spin {
  std::atomic<uint32_t> word{0};   // bit 0 = held
  std::atomic<uint32_t> owner{0};  // thread id of the holder, 0 = none
  uint32_t depth = 0;              // times the owner has taken it
};

extern "C" {

// Threads.
// Starts fn(arg) on a new thread; stack_size 0 = default. Null on failure. A stack size below
// 1 MiB is raised to 1 MiB (what Windows reserves for every thread); larger ones are honoured.
win_thread *win_thread_start(win_thread_fn fn, void *arg, uint32_t stack_size);
// Waits up to ms (0xFFFFFFFF = for ever); 0 when the thread ended (its result in *result),
// win_wait_timeout when it still runs, win_wait_failed for a null handle.
int win_thread_wait(win_thread *t, uint32_t ms, uint32_t *result);
void win_thread_close(win_thread *t);  // forgets the handle; the thread runs on when alive
uint32_t win_thread_id_slow();         // win_thread_id the first time on a thread
void win_sleep(uint32_t ms);           // 0 yields the processor

// Events. Waits are win_wait_signalled, win_wait_timeout, or win_wait_failed (null event).
win_event *win_event_create(int manual_reset, int initially_set);
void win_event_set(win_event *e);  // auto-reset: wakes one waiter; manual-reset: all, stays set
void win_event_reset(win_event *e);
int win_event_wait(win_event *e, uint32_t ms);  // an auto-reset event is reset by the wake
void win_event_destroy(win_event *e);           // no thread may still wait on it

// Spin locks: bit 0 of a word, taken by an atomic bit-test-and-set, retried after 1 ms sleeps,
// released by storing 0.
void win_spin_lock(std::atomic<uint32_t> *word);
int win_spin_try(std::atomic<uint32_t> *word);  // nonzero when taken
void win_spin_unlock(std::atomic<uint32_t> *word);

// Re-entrant spin locks. An unlock by a thread that does not own the lock does nothing.
void win_owned_lock(win_owned_spin *s);
int win_owned_try(win_owned_spin *s);      // nonzero when taken (or already owned: depth + 1)
void win_owned_unlock(win_owned_spin *s);  // only the owner releases; the last release frees it

// Thread-local storage by index, for the slots that the host and outside libraries share.
// 64 indexes; a new index reads null on every thread until that thread sets it.
uint32_t win_tls_alloc();                      // 0xFFFFFFFF when none left
void *win_tls_get(uint32_t index);             // null for an index not allocated
int win_tls_set(uint32_t index, void *value);  // nonzero on success
void win_tls_free(uint32_t index);

// Clock
uint32_t win_time_ms();  // milliseconds since an arbitrary start, wrapping (timeGetTime)

}  // extern "C"

struct win_system_time {
  uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;  // UTC; Sunday = 0
};

extern "C" {
void win_get_system_time(win_system_time *t);  // UTC
int64_t win_unix_seconds();                    // UTC seconds since 1970
}

// The calling thread's id once win_thread_id_slow has set it, else 0 (a forked child's thread
// starts again at 0). This library is loaded with the program, so its static TLS block is
// reached directly.
extern __thread uint32_t win_cached_thread_id __attribute__((tls_model("initial-exec")));

// The calling thread's id, never 0 or 0xFFFFFFFF; inline, as the record engine asks for it on
// every staged read and write.
inline uint32_t win_thread_id() {
  const uint32_t id = win_cached_thread_id;
  return id != 0 ? id : win_thread_id_slow();
}
