// Private heaps: the blocks of a work space, all freed with it. Every block is kept in its
// heap's table, so a free or resize of a pointer the heap did not hand out (or has taken back)
// is refused without reading any memory around it.
#include "platform/win/heap.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

struct win_heap {
  std::mutex m;                               // the owning thread and the host both use it
  std::unordered_map<void *, size_t> blocks;  // live block -> usable bytes asked for
};

namespace {

// A request of 0 bytes still gets a block of its own, as Windows heaps give one.
size_t real_size(size_t n) {
  return n ? n : 1;
}

}  // namespace

extern "C" {

// Creating and destroying

win_heap *win_heap_create() {
  return new (std::nothrow) win_heap;
}

void win_heap_destroy(win_heap *h) {
  if (!h) return;
  for (auto &b : h->blocks) free(b.first);
  delete h;
}

// Blocks

void *win_heap_alloc(win_heap *h, size_t n, int zero) {
  if (!h) return nullptr;
  void *p = zero ? calloc(1, real_size(n)) : malloc(real_size(n));
  if (!p) return nullptr;
  try {
    std::lock_guard<std::mutex> g(h->m);
    h->blocks.emplace(p, n);
  } catch (const std::bad_alloc &) {
    free(p);
    return nullptr;
  }
  return p;
}

void *win_heap_realloc(win_heap *h, void *p, size_t n) {
  if (!h) return nullptr;
  if (!p) return win_heap_alloc(h, n, 0);
  std::lock_guard<std::mutex> g(h->m);
  auto it = h->blocks.find(p);
  if (it == h->blocks.end()) return nullptr;
  void *q = realloc(p, real_size(n));
  if (!q) return nullptr;
  // Re-keying the node needs no allocation, so the table cannot fail after realloc moved it.
  auto node = h->blocks.extract(it);
  node.key() = q;
  node.mapped() = n;
  h->blocks.insert(std::move(node));
  return q;
}

int win_heap_free(win_heap *h, void *p) {
  if (!h) return 0;
  if (!p) return 1;
  {
    std::lock_guard<std::mutex> g(h->m);
    if (h->blocks.erase(p) == 0) return 0;
  }
  free(p);
  return 1;
}

size_t win_heap_size(win_heap *h, const void *p) {
  if (!h || !p) return 0;
  std::lock_guard<std::mutex> g(h->m);
  auto it = h->blocks.find(const_cast<void *>(p));
  return it == h->blocks.end() ? 0 : it->second;
}

size_t win_heap_live(win_heap *h) {
  if (!h) return 0;
  std::lock_guard<std::mutex> g(h->m);
  return h->blocks.size();
}

}  // extern "C"
