// The work of the record benchmark: keys in random order, one shuffled touch order, and payloads
// whose letters tell which write produced them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>

#include "bench/record/bench_store.h"

std::unique_ptr<bench_work> bench_make_work(size_t n) {
  auto w = std::make_unique<bench_work>();
  w->n = n;
  std::mt19937 rng(bench_seed + static_cast<uint32_t>(n));
  std::vector<uint32_t> numbers(n);
  std::iota(numbers.begin(), numbers.end(), 0u);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  w->keys.resize(n);
  for (size_t r = 0; r < n; ++r)
    std::snprintf(w->keys[r].data(), w->keys[r].size(), "K%09u", numbers[r]);
  w->order.resize(n);
  std::iota(w->order.begin(), w->order.end(), 0u);
  std::shuffle(w->order.begin(), w->order.end(), rng);
  return w;
}

char bench_payload_first(uint32_t r, const bench_shape &shape) {
  return static_cast<char>('a' + (r + shape.phase) % 26);
}

void bench_payload(uint32_t r, const bench_shape &shape, char *out) {
  const size_t len = std::min(shape.payload_len, bench_payload_max);
  const uint32_t first = (r + shape.phase) % 26;
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<char>('a' + (first + i) % 26);
  out[len] = 0;
}
