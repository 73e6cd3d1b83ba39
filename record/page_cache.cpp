// Page cache: finding, loading and evicting 1 KB pages, the refresh from the shared invalidation
// file, the write-through with its batch list, and the batch lock that serialises the writers
// of all workstations. The tables live in the global block; the cache lock guards them.
#include "record/page_cache.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/record.h"

namespace {

constexpr uint32_t no_stamp = 0xFFFFFFFF;  // above every use stamp

// What the running cache keeps beside its tables in the global block (guarded by the cache
// lock, like them).
struct cache_state {
  bool running = false;    // cache_start succeeded, cache_stop has not run
  uint32_t capacity = 0;   // usable entries 1..capacity
  int64_t inval_pos = 0;   // where the next read of the invalidation file starts
  bool byte_held = false;  // the batch byte is locked by this process
  bool exit_hooked = false;
  uint32_t reads_unclocked = 0;                    // refresh checks since the clock was last asked
  uint32_t foreign_seen[rec_db_highest + 1] = {};  // jnl_foreign_changes when pages were trusted
  // A database's pages are given up as a whole by raising its generation: an entry loaded under
  // an older one is stale, and is freed when a lookup meets it (or evicted), so that another
  // workstation's write costs no sweep of the whole table.
  uint32_t db_gen[rec_db_highest + 1] = {};
  uint32_t entry_gen[cache_max_entries + 1] = {};  // the generation each entry was loaded under
  uint32_t top_page[rec_db_highest + 1] = {};      // the highest page ever loaded of each database
  std::vector<uint32_t> changed;  // another process's changed pages, while they are dropped
};
cache_state state;
std::atomic<int64_t (*)()> clock_fn{nullptr};

// Where this process's own lists lie in the invalidation file (start, end): the pages they
// name were written through this cache, which holds them as written, so reading them back
// drops nothing. Filled by the writer thread.
std::mutex own_lock;
std::vector<std::pair<int64_t, int64_t>> own_appends;

// Our own lists that lie in [from, to) of the invalidation file, in file order, into out;
// ranges the reading has passed (ending at or before from) are let go. Taken once per piece
// read: the reading of a long file is not slowed by our lists in it.
void own_ranges(int64_t from, int64_t to, std::vector<std::pair<int64_t, int64_t>> *out) {
  out->clear();
  std::lock_guard<std::mutex> hold(own_lock);
  own_appends.erase(std::remove_if(own_appends.begin(), own_appends.end(),
                                   [&](const auto &r) { return r.second <= from; }),
                    own_appends.end());
  for (const auto &r : own_appends)
    if (r.first < to) out->push_back(r);
  std::sort(out->begin(), out->end());
}

std::string num(int64_t v) {
  return std::to_string(v);
}

uint32_t now_seconds() {
  auto f = clock_fn.load();
  return static_cast<uint32_t>(f ? f() : win_unix_seconds());
}

bool valid_db(int16_t db) {
  return db >= 1 && db <= rec_db_highest;
}

bool tables_ready(const global_block *g) {
  return state.running && g->cache_hash && g->cache_pages && g->cache_entries;
}

cache_entry *entry_table(global_block *g) {
  return reinterpret_cast<cache_entry *>(g->cache_entries);
}

uint8_t *page_memory(global_block *g, uint16_t e) {
  return g->cache_pages + size_t(e) * cache_page_bytes;
}

// A link that ends a chain: 0, the end mark, or one that names no entry of the table.
bool chain_end(uint16_t e) {
  return e == 0 || e == cache_link_end || e > state.capacity;
}

// The counter wrapped: every page gets the same old stamp, so none looks free or newer than the
// pages used from now on.
void restamp(global_block *g) {
  cache_entry *t = entry_table(g);
  for (uint32_t e = 1; e <= state.capacity; ++e)
    if (t[e].stamp) t[e].stamp = 1;
  g->cache_lowest_stamp = 1;
  g->cache_use_counter = 2;
}

void give_stamp(global_block *g, cache_entry &e) {
  if (g->cache_use_counter == 0 || g->cache_use_counter == no_stamp) restamp(g);
  e.stamp = g->cache_use_counter++;
}

// Takes entry e out of its bucket's chain.
void unlink_entry(global_block *g, uint16_t e) {
  cache_entry *t = entry_table(g);
  uint16_t *link = &g->cache_hash[t[e].page & cache_bucket_mask];
  for (uint32_t steps = 0; steps <= state.capacity && !chain_end(*link); ++steps) {
    if (*link == e) {
      *link = t[e].next;
      return;
    }
    link = &t[*link].next;
  }
}

// Unlinks e and puts it at the head of the free list.
void free_entry(global_block *g, uint16_t e) {
  cache_entry *t = entry_table(g);
  unlink_entry(g, e);
  t[e] = cache_entry{};
  t[e].next = t[0].next;
  t[0].next = e;
  if (g->cache_used > 0) --g->cache_used;
}

bool stale(const cache_entry &c, uint16_t e) {
  return state.entry_gen[e] != state.db_gen[c.db < rec_db_highest + 1 ? c.db : 0];
}

// The first entry of page in the bucket's chain for db (db < 0: any database), or 0. Stale
// entries met on the way are freed.
uint16_t find_entry(global_block *g, int16_t db, uint32_t page) {
  cache_entry *t = entry_table(g);
  for (bool again = true; again;) {
    again = false;
    uint16_t e = g->cache_hash[page & cache_bucket_mask];
    for (uint32_t steps = 0; steps <= state.capacity && !chain_end(e); ++steps, e = t[e].next) {
      if (t[e].db == 0) break;
      if (t[e].page != page || (db >= 0 && t[e].db != db)) continue;
      if (!stale(t[e], e)) return e;
      free_entry(g, e);
      again = true;  // the chain changed under the walk
      break;
    }
  }
  return 0;
}

// Drops every cached copy of page (db < 0: in every database).
void drop_page(global_block *g, uint32_t page, int16_t db) {
  while (uint16_t e = find_entry(g, db, page)) free_entry(g, e);
}

// Every cached page of db is stale from now on (freed lazily).
void stale_db_pages(int16_t db) {
  if (valid_db(db)) ++state.db_gen[db];
}

// Another process's operation on db, seen as jnl_foreign_changes gave foreign: only the pages
// it changed are dropped when the journal can name them (those below its starting size, and
// every one from there up to the highest this process has loaded). False when it cannot: the
// caller gives up all of db's pages.
bool drop_changed_pages(global_block *g, int16_t db, uint32_t foreign) {
  uint32_t from = 0;
  if (!jnl_changed_pages(db, foreign, &state.changed, &from)) return false;
  const uint32_t top = state.top_page[db];
  if (from <= top && top - from >= jnl_changed_tail_max) return false;
  for (uint32_t page : state.changed) drop_page(g, page, db);
  for (uint32_t page = from; page <= top; ++page) drop_page(g, page, db);
  return true;
}

void forget_db_pages(global_block *g, int16_t db) {
  cache_entry *t = entry_table(g);
  for (uint32_t e = 1; e <= state.capacity; ++e)
    if (t[e].stamp && t[e].db == db) free_entry(g, static_cast<uint16_t>(e));
  state.top_page[db] = 0;
}

void forget_all(global_block *g) {
  cache_entry *t = entry_table(g);
  for (uint32_t e = 1; e <= state.capacity; ++e)
    if (t[e].stamp) free_entry(g, static_cast<uint16_t>(e));
  std::fill(std::begin(state.top_page), std::end(state.top_page), 0u);
}

// Frees the least recently used pages: everything below a twelfth of the way from the oldest
// stamp to the newest, sweeping again until something went.
void evict(global_block *g) {
  cache_entry *t = entry_table(g);
  for (;;) {
    uint32_t lowest = g->cache_lowest_stamp;
    const uint32_t counter = g->cache_use_counter;
    if (lowest > counter) lowest = 0;
    uint32_t threshold = lowest + (counter - lowest) / 12;
    if (threshold <= lowest) threshold = lowest + 1;  // a sweep always frees the oldest
    uint32_t seen = no_stamp;
    int freed = 0;
    for (uint32_t e = 1; e <= state.capacity; ++e) {
      const uint32_t s = t[e].stamp;
      if (!s) continue;
      if (s < threshold) {
        free_entry(g, static_cast<uint16_t>(e));
        ++freed;
      } else if (s < seen) {
        seen = s;
      }
    }
    g->cache_lowest_stamp = seen == no_stamp ? counter : seen;
    if (freed || seen == no_stamp) return;
  }
}

// Reads take no system call for staleness: the invalidation file is read when a lock is
// granted (the batch opens), at this interval, and when the database's journal shows that
// another workstation changed it.
bool refresh_due(global_block *g) {
  if (!g->inval_file) return false;
  // The interval is long: the system clock is asked at every 64th read only (a clock set for
  // tests is asked every time).
  if (!clock_fn.load(std::memory_order_relaxed) && (++state.reads_unclocked & 63) != 0)
    return false;
  return now_seconds() - g->cache_refresh_time >= cache_refresh_seconds;
}

// Reads the invalidation file from where the last reading stopped and drops every page it
// names, in every database.
void refresh(global_block *g) {
  g->cache_refresh_time = now_seconds();
  if (!g->inval_file) return;
  uint8_t buf[cache_inval_piece];
  std::vector<std::pair<int64_t, int64_t>> mine;
  for (;;) {
    size_t got = 0;
    const int rc = win_file_read_at(g->inval_file, state.inval_pos, buf, sizeof buf, &got);
    if (rc != win_ok && rc != win_err_short) return;  // tried again at the next refresh
    const size_t whole = got / 4 * 4;
    own_ranges(state.inval_pos, state.inval_pos + static_cast<int64_t>(whole), &mine);
    size_t k = 0;  // the first of mine not ending at or before the value
    for (size_t i = 0; i < whole; i += 4) {
      const int64_t at = state.inval_pos + static_cast<int64_t>(i);
      while (k < mine.size() && mine[k].second <= at) ++k;
      if (k < mine.size() && at >= mine[k].first) continue;  // one of ours
      drop_page(g, get_u32le(buf + i), -1);
    }
    // An incomplete last value is read again next time, when its writer has finished it.
    state.inval_pos += static_cast<int64_t>(whole);
    if (got < sizeof buf) return;
  }
}

// Opens db's second handle again from the path it was opened by.
bool reopen_second(global_block *g, int16_t db) {
  if (win_file *old = g->db_cache_handle[db]) win_file_close(old);
  int err = 0;
  const char *path = rec_db_path(db);
  win_file *f = nullptr;
  if (*path) {
    const uint32_t rw = win_open_read | win_open_write;
    f = win_file_open(path, rec_db_handle_writable(db) ? rw : win_open_read, &err);
    if (!f) f = win_file_open(path, win_open_read, &err);
    if (f) win_file_advise_random(f);  // as toropen opened it
  }
  g->db_cache_handle[db] = f;
  g->db_cache_pos[db] = 0;
  return f != nullptr;
}

// Reads the 1024 bytes of page into mem through db's second handle (its first when it has none,
// having been opened before the cache was on). False leaves the read to the caller: a page that
// ends past the end of the file is never cached, and a failing file is reported by the direct
// read that follows.
bool read_page(global_block *g, int16_t db, uint32_t page, uint8_t *mem) {
  const int64_t pos = int64_t(page) * cache_page_bytes;
  for (int attempt = 0;; ++attempt) {
    win_file *f = g->db_cache_handle[db];
    const bool second = f != nullptr;
    if (!f) f = g->db_handle[db];
    if (!f) return false;
    size_t got = 0;
    const int rc = win_file_read_at(f, pos, mem, cache_page_bytes, &got);
    if (second) g->db_cache_pos[db] = pos + static_cast<int64_t>(got);
    if (rc == win_ok && got == cache_page_bytes) return true;
    if (rc == win_ok || rc == win_err_short) return false;
    if (!second || attempt >= cache_reopen_tries) return false;
    msg_show(msg_engine | msg_code2, ("Reopen database or library, file=" + num(db)).c_str());
    if (!reopen_second(g, db)) {
      msg_show(msg_engine | msg_code2,
               (std::string("Still error after reopen, error=") + win_last_error_text()).c_str());
      return false;
    }
  }
}

// The entry of db's page, loaded when missing; 0 when it cannot be had.
uint16_t load_page(global_block *g, int16_t db, uint32_t page) {
  ++g->cache_loads;
  if (state.capacity - std::min(g->cache_used, state.capacity) < cache_min_free) evict(g);
  if (refresh_due(g)) refresh(g);
  cache_entry *t = entry_table(g);
  const uint16_t e = t[0].next;
  if (chain_end(e)) return 0;
  if (!read_page(g, db, page, page_memory(g, e))) return 0;  // the entry stays free
  t[0].next = t[e].next;
  uint16_t &head = g->cache_hash[page & cache_bucket_mask];
  t[e].page = page;
  t[e].db = static_cast<uint16_t>(db);
  state.entry_gen[e] = state.db_gen[db];
  state.top_page[db] = std::max(state.top_page[db], page);
  t[e].next = chain_end(head) ? cache_link_end : head;
  head = e;
  give_stamp(g, t[e]);
  ++g->cache_used;
  return e;
}

// A page lookup: the entry (stamped as used), or 0 when the page is not cached.
uint16_t lookup(global_block *g, int16_t db, uint32_t page) {
  ++g->cache_lookups;
  const uint16_t e = find_entry(g, db, page);
  if (e) give_stamp(g, entry_table(g)[e]);
  return e;
}

bool locking_off(const global_block *g) {
  return g->cache_mode > 0 && (g->cache_flags & cache_flag_batch);
}

// One blocked wait for the batch byte, then the waiter mark is renewed and it waits again.
constexpr uint32_t batch_wait_ms = jnl_waiter_fresh_ms / 4;

// Takes the batch byte (waiting in the kernel while another workstation holds it) unless an
// explicit batch has switched locking off; the batch is then open.
void take_batch_lock(global_block *g) {
  if (!locking_off(g) && g->batch_lock_file && !state.byte_held) {
    for (;;) {
      const int rc = win_file_lock(g->batch_lock_file, lock_batch_pos, 1, 1);
      if (rc == win_ok) {
        state.byte_held = true;
        break;
      }
      // Held by another workstation: waited for in the kernel (it announces its batch when it
      // waits for the journal this one holds, when its batch grows long or once it is idle).
      if (rc == win_err_lock) jnl_mark_waiter(-1);  // its holder may only be keeping it
      if (rc == win_err_lock &&
          win_file_lock_wait(g->batch_lock_file, lock_batch_pos, 1, 1, batch_wait_ms) == win_ok) {
        state.byte_held = true;
        break;
      }
      if (rc != win_err_lock) {
        // Waiting would never end: the batch goes on without the byte.
        msg_show(msg_engine_fault, (std::string("Cache batch lock failed, error=") +
                                    win_error_text(rc) + ", " + win_file_path(g->batch_lock_file))
                                       .c_str());
        break;
      }
    }
  }
  g->cache_batch_state = cache_batch_open;
  g->cache_write_time = win_time_ms();
}

void release_batch_lock(global_block *g) {
  if (state.byte_held && g->batch_lock_file) win_file_unlock(g->batch_lock_file, lock_batch_pos, 1);
  state.byte_held = false;
}

// Where the batch list's pages are, by page number: open addressing, each slot the list index
// + 1 of a page (0 = empty), emptied with the list. A page is taken for listed only where the list
// itself holds it at that index, so that a slot left over would make a page listed twice at
// worst, never missed. Under the cache lock.
constexpr uint32_t listed_slots = 2048;  // a power of two, more than twice the list's length
static_assert(listed_slots > 2 * gb_cache_batch_max);
uint16_t listed_slot[listed_slots];
constexpr uint32_t listed_none = listed_slots;  // no empty slot met

void forget_listed() {
  std::memset(listed_slot, 0, sizeof listed_slot);
}

// The listed pages go to the writer, which appends them to the invalidation file; the list is
// empty at once.
void hand_over(global_block *g) {
  const uint32_t n = std::min<uint32_t>(g->cache_batch_count, gb_cache_batch_max);
  if (n) cache_writer_hand_over(g->cache_batch, n);
  g->cache_batch_count = 0;
  forget_listed();
}

// The slot that holds page (*found), else the empty one where it would go.
uint32_t listed_place(const global_block *g, uint32_t page, bool *found) {
  const uint32_t n = std::min<uint32_t>(g->cache_batch_count, gb_cache_batch_max);
  *found = false;
  uint32_t i = (page * 2654435761u) >> 21;  // the top 11 bits: [0, listed_slots)
  for (uint32_t probes = 0; probes < listed_slots; ++probes, i = (i + 1) & (listed_slots - 1)) {
    const uint32_t k = listed_slot[i];
    if (k == 0 || k > n) return i;
    if (g->cache_batch[k - 1] == page) {
      *found = true;
      return i;
    }
  }
  return listed_none;
}

void add_to_list(global_block *g, uint32_t page) {
  bool found = false;
  uint32_t slot = listed_place(g, page, &found);
  if (found) return;
  if (g->cache_batch_count >= gb_cache_batch_max) {
    hand_over(g);
    slot = listed_place(g, page, &found);
  }
  if (slot == listed_none) {  // slots the list no longer has: all go
    forget_listed();
    slot = listed_place(g, page, &found);
  }
  g->cache_batch[g->cache_batch_count++] = page;
  listed_slot[slot] = g->cache_batch_count;
  if (g->cache_batch_count > cache_batch_full) hand_over(g);
}

// Announces the batch and gives up the batch lock: the pages written are in the invalidation
// file before any other workstation can take the lock.
void end_batch(global_block *g) {
  g->cache_batch_state = cache_batch_flush;
  if (tables_ready(g)) refresh(g);
  g->cache_flags &= ~(cache_flag_deferred | cache_flag_batch);
  hand_over(g);
  cache_writer_flush();
  // Announced: the locks released during the batch may go to the other workstations now.
  lock_table_release_kept();
  release_batch_lock(g);
  g->cache_batch_state = cache_batch_none;
}

// The lock table is full of locks kept for the batch (cache lock held): an implicit batch is
// announced at once; with none open the kept locks go straight away.
void announce_for_locks() {
  global_block *g = globals_block();
  if (!state.running) return;
  if (g->cache_batch_state == cache_batch_none) {
    lock_table_release_kept();
  } else if (!(g->cache_flags & cache_flag_batch)) {
    end_batch(g);
  }
}

void free_tables(global_block *g) {
  std::free(g->cache_hash);
  std::free(g->cache_pages);
  std::free(g->cache_entries);
  g->cache_hash = nullptr;
  g->cache_pages = nullptr;
  g->cache_entries = nullptr;
  g->cache_used = 0;
}

void close_shared_files(global_block *g) {
  if (g->inval_file) win_file_close(g->inval_file);
  if (g->batch_lock_file) win_file_close(g->batch_lock_file);
  g->inval_file = nullptr;
  g->batch_lock_file = nullptr;
}

// Puts the page cache's hooks into the engine's, keeping the others' (null: takes them out).
void set_engine_hooks(bool on) {
  rec_hooks h = rec_current_hooks();
  h.cache_read = on ? cache_read : nullptr;
  h.cache_write = on ? cache_write : nullptr;
  h.cache_drop = on ? cache_drop : nullptr;
  h.cache_forget = on ? cache_forget_db : nullptr;
  rec_set_hooks(&h);
  lock_set_announce_hook(on ? announce_for_locks : nullptr);
  if (on) {
    lock_services s{};
    s.open_cache_batch = cache_open_batch;
    lock_set_services(&s);
  }
}

// A process that ends without cache_stop still announces what it wrote.
void stop_at_exit() {
  cache_stop();
}

}  // namespace

extern "C" {

int32_t cache_start(const cache_config *c) {
  if (!c || !c->inval_path || !c->lock_path) return win_err_invalid;
  const uint32_t capacity = c->entries ? c->entries : cache_max_entries;
  if (capacity > cache_max_entries) return win_err_invalid;
  cache_stop();

  global_block *g = globals_block();
  int err = 0;
  const uint32_t rw = win_open_read | win_open_write | win_open_create;
  win_file *inval = win_file_open(c->inval_path, rw, &err);
  if (!inval) return err ? err : win_err_io;
  win_file *lock_file = win_file_open(c->lock_path, rw, &err);
  if (!lock_file) {
    win_file_close(inval);
    return err ? err : win_err_io;
  }
  auto *hash = static_cast<uint16_t *>(std::malloc(cache_buckets * sizeof(uint16_t)));
  auto *pages = static_cast<uint8_t *>(std::calloc(size_t(capacity) + 1, cache_page_bytes));
  auto *table = static_cast<uint8_t *>(std::calloc(size_t(capacity) + 1, sizeof(cache_entry)));
  if (!hash || !pages || !table) {
    std::free(hash);
    std::free(pages);
    std::free(table);
    win_file_close(inval);
    win_file_close(lock_file);
    return win_err_io;
  }
  std::fill(hash, hash + cache_buckets, cache_link_end);
  auto *t = reinterpret_cast<cache_entry *>(table);
  for (uint32_t e = 0; e < capacity; ++e) t[e].next = static_cast<uint16_t>(e + 1);
  t[capacity].next = cache_link_end;

  // What was announced before this process started concerns pages it never cached. Appends
  // start on a 4-byte boundary, so reading starts on one too.
  int64_t size = 0;
  win_file_size(inval, &size);

  {
    cache_hold hold;
    g->inval_file = inval;
    g->batch_lock_file = lock_file;
    g->cache_hash = hash;
    g->cache_pages = pages;
    g->cache_entries = table;
    g->cache_used = 0;
    g->cache_use_counter = 1;
    g->cache_lowest_stamp = 0;
    g->cache_refresh_time = now_seconds();
    g->cache_batch_state = cache_batch_none;
    g->cache_write_time = win_time_ms();
    g->cache_batch_count = 0;
    g->cache_flags &= ~(cache_flag_deferred | cache_flag_batch);
    g->cache_lookups = 0;
    g->cache_loads = 0;
    state.capacity = capacity;
    state.inval_pos = (size + 3) / 4 * 4;
    std::fill(std::begin(state.top_page), std::end(state.top_page), 0u);
    state.byte_held = false;
    state.running = true;
  }
  const int32_t rc = cache_writer_start();
  if (rc != win_ok) {
    cache_hold hold;
    state.running = false;
    free_tables(g);
    close_shared_files(g);
    return rc;
  }
  set_engine_hooks(true);
  g->cache_mode = c->mode ? c->mode : 1;
  if (!state.exit_hooked) {
    state.exit_hooked = true;
    std::atexit(stop_at_exit);
  }
  return win_ok;
}

void cache_stop() {
  global_block *g = globals_block();
  {
    cache_hold hold;
    if (!state.running) return;
    if (g->cache_batch_state != cache_batch_none || state.byte_held) end_batch(g);
    g->cache_mode = 0;
    // A write-through that was already waiting for the lock finds the cache gone and hands
    // nothing to the writer while it stops (its event is destroyed on the way).
    state.running = false;
  }
  cache_writer_stop();
  jnl_drop_leases();  // the writer gave them up to waiters; nothing would now
  set_engine_hooks(false);
  cache_hold hold;
  free_tables(g);
  close_shared_files(g);
  std::lock_guard<std::mutex> own(own_lock);
  own_appends.clear();
}

int32_t setup_cache(int32_t) {
  global_block *g = globals_block();
  cache_hold hold;
  if (state.running && g->cache_mode != 0) {
    if (g->cache_batch_state != cache_batch_none || state.byte_held) end_batch(g);
    forget_all(g);
  }
  g->cache_mode = 0;
  return 0;
}

void start_cache_batch() {
  global_block *g = globals_block();
  if (g->cache_mode == 0) return;
  cache_hold hold;
  if (!state.running) return;
  if (g->cache_batch_state == cache_batch_none) take_batch_lock(g);
  g->cache_flags |= cache_flag_batch;
  refresh(g);
}

void end_cache_batch() {
  global_block *g = globals_block();
  if (g->cache_mode == 0) return;
  cache_hold hold;
  if (!state.running) return;
  if (g->cache_batch_state == cache_batch_none) take_batch_lock(g);
  end_batch(g);
}

void cache_open_batch() {
  global_block *g = globals_block();
  if (g->cache_mode <= 0) return;
  cache_hold hold;
  if (!state.running || g->cache_batch_state != cache_batch_none) return;
  take_batch_lock(g);
  refresh(g);
}

void cache_end_idle_batch(uint32_t idle_ms) {
  global_block *g = globals_block();
  if (g->cache_mode == 0) return;
  // Busy: the next round will do.
  if (!win_owned_try(lock_cache_lock())) return;
  if (state.running && g->cache_batch_state == cache_batch_open &&
      !(g->cache_flags & cache_flag_batch) && win_time_ms() - g->cache_write_time >= idle_ms) {
    end_batch(g);
  } else if (state.running && g->cache_batch_state == cache_batch_none) {
    lock_table_release_kept();  // released after their batch had ended: nothing to wait for
  }
  win_owned_unlock(lock_cache_lock());
}

int32_t cache_read(int16_t db, int64_t pos, uint32_t count, void *buf) {
  global_block *g = globals_block();
  if (g->cache_mode <= 0 || !buf || count == 0 || !valid_db(db) || pos < 0) return 0;
  if (!g->db_handle[db]) return 0;  // the direct read reports it
  cache_hold hold;
  if (!tables_ready(g)) return 0;
  if (const uint32_t f = jnl_foreign_changes(db); f != state.foreign_seen[db]) {
    // Another workstation wrote the database: its announcement may still be on the way, so
    // only the pages its journal names as changed are dropped, else none is trusted.
    if (f != state.foreign_seen[db] + 1 || !drop_changed_pages(g, db, f)) {
      stale_db_pages(db);
      refresh(g);
    }
    state.foreign_seen[db] = f;
  } else if (refresh_due(g)) {
    refresh(g);
  }
  auto *out = static_cast<uint8_t *>(buf);
  int64_t at = pos;
  uint32_t left = count;
  while (left) {
    const uint32_t page = static_cast<uint32_t>(at / cache_page_bytes);
    const uint32_t off = static_cast<uint32_t>(at % cache_page_bytes);
    const uint32_t n = std::min(left, cache_page_bytes - off);
    uint16_t e = lookup(g, db, page);
    if (!e) e = load_page(g, db, page);
    if (!e) return 0;
    std::memcpy(out, page_memory(g, e) + off, n);
    out += n;
    at += n;
    left -= n;
  }
  return 1;
}

void cache_write(int16_t db, int64_t pos, uint32_t count, const void *buf) {
  global_block *g = globals_block();
  if (g->cache_mode <= 0 || !buf || count == 0 || !valid_db(db) || pos < 0) return;
  cache_hold hold;
  if (!tables_ready(g)) return;
  // The temporary index library is this workstation's own: nobody else is told of it.
  const bool announced = db != rec_db_tmpidx;
  if (g->cache_batch_count > cache_batch_long) hand_over(g);
  if (g->cache_batch_state == cache_batch_none && announced) {
    take_batch_lock(g);
    refresh(g);
  }
  const bool open = g->cache_batch_state != cache_batch_none;
  if (open) g->cache_write_time = win_time_ms();
  auto *src = static_cast<const uint8_t *>(buf);
  int64_t at = pos;
  uint32_t left = count;
  while (left) {
    const uint32_t page = static_cast<uint32_t>(at / cache_page_bytes);
    const uint32_t off = static_cast<uint32_t>(at % cache_page_bytes);
    const uint32_t n = std::min(left, cache_page_bytes - off);
    bool changed = true;
    if (const uint16_t e = lookup(g, db, page)) {
      uint8_t *mem = page_memory(g, e) + off;
      changed = std::memcmp(mem, src, n) != 0;
      if (changed) std::memcpy(mem, src, n);
    }
    if (changed && open && announced) add_to_list(g, page);
    src += n;
    at += n;
    left -= n;
  }
  if (open) g->cache_write_time = win_time_ms();
  if (g->cache_batch_count > cache_batch_long) hand_over(g);
}

void cache_drop(int16_t, int64_t pos) {
  global_block *g = globals_block();
  if (g->cache_mode == 0 || pos < 0) return;
  cache_hold hold;
  if (tables_ready(g)) drop_page(g, static_cast<uint32_t>(pos / cache_page_bytes), -1);
}

void cache_forget_db(int16_t db) {
  if (!valid_db(db)) return;
  global_block *g = globals_block();
  cache_hold hold;
  if (tables_ready(g)) forget_db_pages(g, db);
  if (win_file *c = g->db_cache_handle[db]) win_file_close(c);
  g->db_cache_handle[db] = nullptr;
  g->db_cache_pos[db] = 0;
}

const uint8_t *cache_peek(int16_t db, uint32_t page) {
  global_block *g = globals_block();
  cache_hold hold;
  if (!tables_ready(g)) return nullptr;
  const uint16_t e = find_entry(g, db, page);
  return e ? page_memory(g, e) : nullptr;
}

void cache_note_own_append(int64_t pos, int64_t bytes) {
  std::lock_guard<std::mutex> hold(own_lock);
  own_appends.emplace_back(pos, pos + bytes);
}

int64_t cache_inval_position() {
  cache_hold hold;
  return state.inval_pos;
}

void cache_refresh_now() {
  global_block *g = globals_block();
  cache_hold hold;
  if (tables_ready(g)) refresh(g);
}

void cache_set_clock(int64_t (*seconds)()) {
  clock_fn.store(seconds);
}

}  // extern "C"
