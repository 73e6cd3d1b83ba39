// Spin locks on bit 0 of a 32-bit word, as the run time and the outside libraries keep them in
// their data: taken by an atomic bit-test-and-set, waited for in 1 ms sleeps, freed by storing 0.
#include "platform/win/thread.h"

extern "C" {

// Plain spin locks

int win_spin_try(std::atomic<uint32_t> *word) {
  return (word->fetch_or(1, std::memory_order_acquire) & 1) == 0;
}

void win_spin_lock(std::atomic<uint32_t> *word) {
  while (!win_spin_try(word)) win_sleep(1);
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
  while (!win_owned_try(s)) win_sleep(1);
}

void win_owned_unlock(win_owned_spin *s) {
  if (s->owner.load(std::memory_order_acquire) != win_thread_id()) return;  // not ours
  if (--s->depth > 0) return;
  s->owner.store(0, std::memory_order_relaxed);
  win_spin_unlock(&s->word);
}

}  // extern "C"
