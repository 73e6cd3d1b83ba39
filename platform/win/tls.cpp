// Thread-local storage by index: 64 slots with a value per thread. Each slot's generation is
// odd while allocated; a value set under an older generation reads as null, so a new index
// starts empty on every thread, as the host and the outside libraries expect.
#include "platform/win/thread.h"

namespace {

constexpr uint32_t tls_slots = 64;
constexpr uint32_t tls_none = 0xFFFFFFFF;

std::atomic<uint32_t> generation[tls_slots];  // odd = allocated

struct tls_value {
  uint32_t generation;  // the slot's generation when the value was set
  void *value;          // the thread's value
};
thread_local tls_value values[tls_slots];

bool allocated(uint32_t g) {
  return g & 1;
}

}  // namespace

extern "C" {

uint32_t win_tls_alloc() {
  for (uint32_t i = 0; i < tls_slots; ++i) {
    uint32_t g = generation[i].load(std::memory_order_relaxed);
    if (!allocated(g) && generation[i].compare_exchange_strong(g, g + 1)) return i;
  }
  return tls_none;
}

void *win_tls_get(uint32_t index) {
  if (index >= tls_slots) return nullptr;
  uint32_t g = generation[index].load(std::memory_order_acquire);
  const tls_value &v = values[index];
  return allocated(g) && v.generation == g ? v.value : nullptr;
}

int win_tls_set(uint32_t index, void *value) {
  if (index >= tls_slots) return 0;
  uint32_t g = generation[index].load(std::memory_order_acquire);
  if (!allocated(g)) return 0;
  values[index] = {g, value};
  return 1;
}

void win_tls_free(uint32_t index) {
  if (index >= tls_slots) return;
  uint32_t g = generation[index].load(std::memory_order_relaxed);
  if (allocated(g)) generation[index].compare_exchange_strong(g, g + 1);
}

}  // extern "C"
