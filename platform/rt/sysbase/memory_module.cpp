// Memory modules: allocation, growth and release of record buffers, their self-checks, and the
// upkeep of the field-position cache in front of the record.
#include "rt/memory_module.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bytes.h"
#include "platform/win/thread.h"
#include "record_image.h"

namespace {

constexpr size_t guard_size = sizeof(uintptr_t);

// Every live descriptor. A second free of the same module finds it gone and is refused without
// reading the descriptor, which has been released by then. An open-addressed table of the
// addresses: every record read adds one and takes it out again, which a node-based set paid
// for with an allocation and a division each time.
class live_table {
 public:
  void insert(const memory_module *m) {
    if ((filled_ + 1) * 4 > slots_.size() * 3) regrow();
    const uintptr_t key = reinterpret_cast<uintptr_t>(m);
    size_t i = home(key), tomb = slots_.size();
    for (;; i = (i + 1) & mask_) {
      const uintptr_t s = slots_[i];
      if (s == key) return;
      if (s == tombstone && tomb == slots_.size()) tomb = i;
      if (s == empty) break;
    }
    if (tomb != slots_.size()) {
      i = tomb;
    } else {
      ++filled_;
    }
    slots_[i] = key;
    ++live_;
  }
  bool contains(const memory_module *m) const { return find(m) != npos; }
  bool erase(const memory_module *m) {
    const size_t i = find(m);
    if (i == npos) return false;
    slots_[i] = tombstone;
    --live_;
    return true;
  }

 private:
  static constexpr uintptr_t empty = 0, tombstone = 1;  // no descriptor lies at either
  static constexpr size_t npos = ~size_t(0);

  size_t home(uintptr_t key) const {
    return static_cast<size_t>(((key >> 4) * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }
  size_t find(const memory_module *m) const {
    if (slots_.empty()) return npos;
    const uintptr_t key = reinterpret_cast<uintptr_t>(m);
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      if (slots_[i] == key) return i;
      if (slots_[i] == empty) return npos;
    }
  }
  // Twice the room when over half of it is live, else the same room without the tombstones.
  void regrow() {
    size_t size = slots_.empty() ? 1024 : slots_.size();
    if ((live_ + 1) * 2 > size) size *= 2;
    std::vector<uintptr_t> old(size, empty);
    old.swap(slots_);
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(size));
    filled_ = live_ = 0;
    for (uintptr_t s : old)
      if (s != empty && s != tombstone) insert(reinterpret_cast<const memory_module *>(s));
  }

  std::vector<uintptr_t> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t filled_ = 0;  // slots live or tombstoned
  size_t live_ = 0;
};

// Guards the live table: a spin word, as the table is held for a few instructions only; a
// holder that is put off its processor is waited for by giving way.
std::atomic<uint32_t> live_word{0};
class live_hold {
 public:
  live_hold() { lock(); }
  ~live_hold() {
    if (held_) unlock();
  }
  live_hold(const live_hold &) = delete;
  live_hold &operator=(const live_hold &) = delete;
  void lock() {
    if (live_word.exchange(1, std::memory_order_acquire) != 0) win_spin_lock(&live_word);
    held_ = true;
  }
  void unlock() {
    live_word.store(0, std::memory_order_release);
    held_ = false;
  }

 private:
  bool held_ = false;
};
std::atomic<void (*)(memory_module *)> free_hook{nullptr};  // set by the record engine
live_table &live_modules() {
  static auto *table = new live_table;  // never destroyed: frees may run at exit
  return *table;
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

// Plain data, so that a module's allocation reaches it with no guard of the thread's first use;
// what it keeps is freed when the thread ends by stash_release, set up by the first keep.
struct block_stash {
  stashed kept[stash_blocks];
  size_t count;
  bool gone;        // the thread is ending: frees after this go straight back
  bool registered;  // stash_release is set up for this thread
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
  bool keep(void *p, size_t bytes);
  void release() {
    for (size_t i = 0; i < count; ++i) std::free(kept[i].p);
    count = 0;
    gone = true;
  }
};
// Initial-exec: the library is loaded with the program, and a record read reaches this twice.
constinit __attribute__((tls_model("initial-exec"))) thread_local block_stash stash{};

// Frees the thread's kept blocks when it ends.
struct stash_release {
  ~stash_release() { stash.release(); }
};

bool block_stash::keep(void *p, size_t bytes) {
  if (gone || bytes > stash_largest) return false;
  if (!registered) {
    static thread_local stash_release at_thread_end;
    (void)at_thread_end;
    registered = true;
  }
  if (count == stash_blocks) std::free(kept[--count].p);
  kept[count++] = {p, bytes};
  return true;
}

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

// A block whose data bytes [skip_from, skip_from + skip) are left as they come, for the caller
// to write over; everything else is zero, or with a limit only that many bytes behind them (the
// room further behind left as it comes).
mmd_block *new_block_to_fill(uint32_t capacity, uint32_t skip_from, uint32_t skip,
                             size_t cleared_behind = SIZE_MAX) {
  const size_t bytes = block_bytes(capacity);
  void *p = stash.take(bytes);
  if (!p) p = std::malloc(bytes);
  if (!p) return nullptr;
  auto *raw = static_cast<uint8_t *>(p);
  const size_t from = sizeof(mmd_block) + skip_from;
  std::memset(raw, 0, from);
  std::memset(raw + from + skip, 0, std::min(cleared_behind, bytes - from - skip));
  return static_cast<mmd_block *>(p);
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

// head: bytes at the record header the caller fills itself (none: an empty record is written
// there); behind: bytes cleared behind them (SIZE_MAX: all).
memory_module *alloc_module(int32_t bytes, bool cached, uint32_t head = 0,
                            size_t behind = SIZE_MAX) {
  const uint32_t least = rec_empty_size + (cached ? mmd_cache_size : 0);
  if (bytes < 0 || static_cast<uint32_t>(bytes) > mmd_max_capacity) return nullptr;
  const uint32_t capacity = std::max(static_cast<uint32_t>(bytes), least);
  const uint32_t record_at = cached ? mmd_cache_size : 0;
  head = std::min(head, capacity - record_at);
  auto *m = new (std::nothrow) memory_module{};
  if (!m) return nullptr;
  mmd_block *b = head ? new_block_to_fill(capacity, record_at, head, behind) : new_block(capacity);
  if (!b) {
    delete m;
    return nullptr;
  }
  b->capacity = capacity;
  attach(m, b, cached);
  if (!head) rec_init_empty(m->record, 0, 0);
  m->valid = mmd_valid_word;
  {
    live_hold g;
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

}  // namespace

extern "C" {

memory_module *sb_alloc_module(int32_t bytes) {
  return alloc_module(bytes, false);
}
memory_module *sb_alloc_module_cached(int32_t bytes) {
  return alloc_module(bytes, true);
}
memory_module *sb_alloc_module_to_fill(int32_t bytes, int32_t cached, uint32_t head) {
  return alloc_module(bytes, cached != 0, head);
}
memory_module *sb_alloc_module_to_read(int32_t bytes, int32_t cached, uint32_t head) {
  return alloc_module(bytes, cached != 0, head, mmd_read_cleared);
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
  if (!m) return 0;
  memory_module *p = nullptr;
  {
    live_hold g;
    if (!live_modules().contains(m)) return 0;
    if (m->flags & mmd_flag_locked_copy) {
      if (auto hook = free_hook.load()) {
        // Outside the live table's hold: releasing a record lock may take the engine's own locks.
        g.unlock();
        hook(m);
        g.lock();
      }
    }
    if (!live_modules().erase(m)) return 0;
    p = m->partner;
    m->partner = nullptr;
    // A working copy owns its before-image; a before-image leaves its working copy alone.
    if (p && live_modules().contains(p) && p->partner == m) {
      p->partner = nullptr;
      if (!((m->flags & mmd_flag_before_image) == 0 && (p->flags & mmd_flag_before_image) != 0 &&
            live_modules().erase(p)))
        p = nullptr;
    } else {
      p = nullptr;
    }
  }
  if (p) release(p);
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
