// Memory modules: allocation, growth and release of record buffers, their self-checks, and the
// upkeep of the field-position cache in front of the record.
#include "rt/memory_module.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "bytes.h"
#include "record_image.h"

namespace {

constexpr size_t guard_size = sizeof(uintptr_t);

// Every live descriptor. A second free of the same module finds it gone and is refused without
// reading the descriptor, which has been released by then.
std::mutex live_lock;
std::atomic<void (*)(memory_module *)> free_hook{nullptr};  // set by the record engine
std::unordered_set<const memory_module *> &live_modules() {
  static auto *set = new std::unordered_set<const memory_module *>;  // never destroyed: frees
  return *set;                                                       // may run at exit
}

bool is_live(const memory_module *m) {
  std::lock_guard<std::mutex> g(live_lock);
  return live_modules().count(m) != 0;
}

uint8_t *data_of(mmd_block *b) {
  return reinterpret_cast<uint8_t *>(b + 1);
}

void write_guard(memory_module *m) {
  std::memcpy(m->data + m->block->capacity, &m, guard_size);
}

bool guard_ok(const memory_module *m) {
  uintptr_t g;
  std::memcpy(&g, m->data + m->block->capacity, guard_size);
  return g == reinterpret_cast<uintptr_t>(m);
}

// Blocks this thread freed lately, kept for its next modules: a record read makes and drops a
// module of a few KB per record, which the allocator would otherwise hand back and clear from
// its slower bins each time. Only blocks go here; descriptors are freed at once, so that a
// second free of one still meets a stale address.
constexpr size_t stash_blocks = 8;
constexpr size_t stash_largest = 65536;  // bytes of a block worth keeping

struct stashed {
  void *p;
  size_t bytes;  // usable bytes of the allocation
};

struct block_stash {
  stashed kept[stash_blocks] = {};
  size_t count = 0;
  bool gone = false;  // the thread is ending: frees after this go straight back
  block_stash() = default;
  block_stash(const block_stash &) = delete;
  block_stash &operator=(const block_stash &) = delete;
  ~block_stash() {
    for (size_t i = 0; i < count; ++i) std::free(kept[i].p);
    count = 0;
    gone = true;
  }
  // A kept allocation of at least bytes (and not wastefully larger), or null.
  void *take(size_t bytes) {
    for (size_t i = count; i-- > 0;) {
      if (kept[i].bytes < bytes || kept[i].bytes / 2 > bytes) continue;
      void *p = kept[i].p;
      kept[i] = kept[--count];
      return p;
    }
    return nullptr;
  }
  bool keep(void *p, size_t bytes) {
    if (gone || bytes > stash_largest) return false;
    if (count == stash_blocks) std::free(kept[--count].p);
    kept[count++] = {p, bytes};
    return true;
  }
};
// Initial-exec: the library is loaded with the program, and a record read reaches this twice.
__attribute__((tls_model("initial-exec"))) thread_local block_stash stash;

size_t block_bytes(uint32_t capacity) {
  return sizeof(mmd_block) + capacity + guard_size;
}

mmd_block *new_block(uint32_t capacity) {
  const size_t bytes = block_bytes(capacity);
  if (void *p = stash.take(bytes)) {
    std::memset(p, 0, bytes);
    return static_cast<mmd_block *>(p);
  }
  return static_cast<mmd_block *>(std::calloc(1, bytes));
}

// Gives a block back: kept for this thread's next module when small, else freed.
void free_block(mmd_block *b) {
  if (!stash.keep(b, block_bytes(b->capacity))) std::free(b);
}

// Points the descriptor at block b, keeping a cache when it had one.
void attach(memory_module *m, mmd_block *b, bool cached) {
  b->owner = m;
  m->block = b;
  m->data = data_of(b);
  m->cache = cached ? m->data : nullptr;
  m->record = m->data + (cached ? mmd_cache_size : 0);
  write_guard(m);
}

memory_module *alloc_module(int32_t bytes, bool cached) {
  const uint32_t least = rec_empty_size + (cached ? mmd_cache_size : 0);
  if (bytes < 0 || static_cast<uint32_t>(bytes) > mmd_max_capacity) return nullptr;
  const uint32_t capacity = std::max(static_cast<uint32_t>(bytes), least);
  auto *m = new (std::nothrow) memory_module{};
  if (!m) return nullptr;
  mmd_block *b = new_block(capacity);
  if (!b) {
    delete m;
    return nullptr;
  }
  b->capacity = capacity;
  attach(m, b, cached);
  rec_init_empty(m->record, 0, 0);
  m->valid = mmd_valid_word;
  {
    std::lock_guard<std::mutex> g(live_lock);
    live_modules().insert(m);
  }
  return m;
}

// Releases one descriptor and its block; the caller has unlinked it from the registry.
void release(memory_module *m) {
  m->valid = 0;
  if (m->block && m->block->owner == m) {
    m->block->owner = nullptr;
    free_block(m->block);
  }
  // A block that does not point back is not this module's to free: leaking it beats freeing
  // someone else's memory.
  m->block = nullptr;
  m->data = m->cache = m->record = nullptr;
  delete m;
}

bool take_out_of_registry(memory_module *m) {
  std::lock_guard<std::mutex> g(live_lock);
  return live_modules().erase(m) != 0;
}

}  // namespace

extern "C" {

memory_module *sb_alloc_module(int32_t bytes) {
  return alloc_module(bytes, false);
}
memory_module *sb_alloc_module_cached(int32_t bytes) {
  return alloc_module(bytes, true);
}

int sb_resize_module(memory_module *m, int32_t bytes) {
  if (bytes < 0 || sb_module_check(m) != mmd_ok) return 0;
  const uint64_t capacity = static_cast<uint64_t>(m->block->capacity) + bytes;
  if (capacity > mmd_max_capacity) return 0;
  mmd_block *b = new_block(static_cast<uint32_t>(capacity));
  if (!b) return 0;
  mmd_block *old = m->block;
  std::memcpy(b, old, sizeof(mmd_block) + old->capacity);
  b->capacity = static_cast<uint32_t>(capacity);
  // The new block's tail is zero from calloc; the old guard word was not copied.
  attach(m, b, m->cache != nullptr);
  old->owner = nullptr;
  free_block(old);
  return 1;
}

void sb_set_module_free_hook(void (*hook)(memory_module *)) {
  free_hook.store(hook);
}

int sb_free_module(memory_module *m) {
  if (!m || !is_live(m)) return 0;
  // Outside live_lock: releasing a record lock may take the engine's own locks.
  if (m->flags & mmd_flag_locked_copy)
    if (auto hook = free_hook.load()) hook(m);
  if (!take_out_of_registry(m)) return 0;
  memory_module *p = m->partner;
  m->partner = nullptr;
  if (p && is_live(p) && p->partner == m) {
    p->partner = nullptr;
    // A working copy owns its before-image; a before-image leaves its working copy alone.
    if ((m->flags & mmd_flag_before_image) == 0 && (p->flags & mmd_flag_before_image) != 0 &&
        take_out_of_registry(p))
      release(p);
  }
  release(m);
  return 1;
}

int sb_module_check(const memory_module *m) {
  if (!m || !m->valid || !m->block || m->block->owner != m) return mmd_bad_handle;
  if (m->data != data_of(m->block)) return mmd_bad_handle;
  if (m->cache ? (m->cache != m->data || m->record != m->data + mmd_cache_size)
               : m->record != m->data)
    return mmd_bad_handle;
  if (m->block->capacity < static_cast<uint32_t>(m->record - m->data) + rec_empty_size ||
      m->block->capacity > mmd_max_capacity)
    return mmd_bad_handle;
  return guard_ok(m) ? mmd_ok : mmd_overflow;
}

void sb_module_swap_blocks(memory_module *a, memory_module *b) {
  if (!a || !b || a == b) return;
  mmd_block *ba = a->block, *bb = b->block;
  const bool ca = a->cache != nullptr, cb = b->cache != nullptr;
  attach(a, bb, cb);
  attach(b, ba, ca);
}

void sb_module_cache_shift(memory_module *m, uint32_t offset, int32_t delta) {
  if (!m || !m->cache) return;
  const int64_t size = rec_size(m->record);
  for (uint32_t i = 0; i < mmd_cache_entries; ++i) {
    uint8_t *e = m->cache + i * mmd_cache_entry_size;
    const uint32_t off = get_u32le(e + mmd_cache_offset);
    if (off == 0 || off <= offset) continue;
    const int64_t moved = static_cast<int64_t>(off) + delta;
    const bool in_gap = delta < 0 && moved < static_cast<int64_t>(offset);
    if (in_gap || moved >= size)
      std::memset(e, 0, mmd_cache_entry_size);
    else
      put_u32le(e + mmd_cache_offset, static_cast<uint32_t>(moved));
  }
}

void sb_module_cache_clear(memory_module *m) {
  if (m && m->cache) std::memset(m->cache, 0, mmd_cache_size);
}

}  // extern "C"
