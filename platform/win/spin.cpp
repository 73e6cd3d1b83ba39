// Spin locks on bit 0 of a 32-bit word, as the run time and the outside libraries keep them in
// their data: taken by an atomic bit-test-and-set, waited for by a short spin and then in 1 ms
// sleeps, freed by storing 0.
#include "platform/win/thread.h"

namespace {

// Most holds last a few microseconds (one file call or less): a waiter that goes to sleep at
// once pays a millisecond for them. It looks at the word for a while, then gives up its turn a
// few times, and only then sleeps.
constexpr int spin_looks = 2000;
constexpr int spin_yields = 20;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Waits (without taking it) until the word looks free or the spin is over; true when free.
bool spin_until_free(std::atomic<uint32_t> *word, int *round) {
  if (*round < spin_looks) {
    for (; *round < spin_looks; ++*round) {
      if (!(word->load(std::memory_order_relaxed) & 1)) return true;
      cpu_relax();
    }
    return false;
  }
  if (*round < spin_looks + spin_yields) {
    ++*round;
    win_sleep(0);
  } else {
    win_sleep(1);
  }
  return !(word->load(std::memory_order_relaxed) & 1);
}

}  // namespace

extern "C" {

// Plain spin locks

int win_spin_try(std::atomic<uint32_t> *word) {
  return (word->fetch_or(1, std::memory_order_acquire) & 1) == 0;
}

void win_spin_lock(std::atomic<uint32_t> *word) {
  int round = 0;
  while (!win_spin_try(word)) spin_until_free(word, &round);
}

void win_spin_unlock(std::atomic<uint32_t> *word) {
  word->store(0, std::memory_order_release);
}

// Re-entrant spin locks. Only the owner writes its own id into owner, so a thread that reads
// its id there holds the lock; depth is touched by the owner alone.

int win_owned_try(win_owned_spin *s) {
  uint32_t me = win_thread_id();
  if (s->owner.load(std::memory_order_acquire) == me) {
    ++s->depth;
    return 1;
  }
  if (!win_spin_try(&s->word)) return 0;
  s->owner.store(me, std::memory_order_release);
  s->depth = 1;
  return 1;
}

void win_owned_lock(win_owned_spin *s) {
  int round = 0;
  while (!win_owned_try(s)) spin_until_free(&s->word, &round);
}

void win_owned_unlock(win_owned_spin *s) {
  if (s->owner.load(std::memory_order_acquire) != win_thread_id()) return;  // not ours
  if (--s->depth > 0) return;
  s->owner.store(0, std::memory_order_relaxed);
  win_spin_unlock(&s->word);
}

}  // extern "C"
