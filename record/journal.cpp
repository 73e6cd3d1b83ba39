// The rollback journal of each data database: before-images kept ahead of every write of an
// operation and made dead at its end, written back when its writer died; and the change counter
// that lock-free readers check.
// Synced on a local file, the redo log with its checkpoints in its place.
#include "record/journal.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <nmmintrin.h>
#endif

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "common/rt/userprefs.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/page_cache.h"
#include "record/record.h"
#include "record/writes.h"

namespace {

constexpr uint32_t header_bytes = 32;
constexpr uint32_t entry_head = 16;
constexpr uint32_t version = 3;  // written; journals of versions 1 and 2 are still rolled back
// The header's version while the journal holds a redo log (synced mode on a local file).
constexpr uint32_t version_log = 4;
constexpr uint32_t version_bytewise = 1;
constexpr uint32_t version_wordwise = 2;
constexpr char magic[4] = {'V', 'J', 'N', 'L'};
constexpr uint32_t waiter_word = 28;       // the header's waiter mark, written by other processes
constexpr uint32_t search_pause_us = 200;  // a writer's pause while a search waits for a lock
constexpr int64_t jnl_lock_pos = int64_t(1) << 40;  // far past any journal's bytes
// One blocked wait for the journal lock, then the waiter mark is renewed and it waits again.
constexpr uint32_t lock_wait_ms = jnl_waiter_fresh_ms / 4;
// A writer that took the journal lock keeps it for this long before a waiter's mark makes it give
// the lock up (a search's wait excepted): every hand-over costs the next writer a wait for the
// batch byte and its stale pages read again, several times an operation's own cost, and its
// next hundred or so operations run slower (caches cold after it slept), about half a
// millisecond of the lock's time in all, so that writers handing it over at every operation
// would do less together than one alone. At 5 ms six writers lost about a sixth of what one
// alone does; at 20 ms about a twentieth, and a waiter still gets its turn within a few tens of
// milliseconds. Nor would a hand-over at every operation let writers overlap enough to gain:
// what an inserting writer does outside its operation is under a microsecond of about ten,
// while the first operation after a take, even with the caches warm, costs some 40 us more
// under the lock (some 18 us of it the page cache's batch announced and its byte passed on);
// six writers handing the lock on at every operation came to about 35k inserts a second,
// against 100k for one writer alone.
constexpr uint32_t lease_quantum_ms = 20;
constexpr int read_waits = 20000;        // 1 ms each: a live writer ends long before
constexpr uint32_t live_recheck_ms = 2;  // a writer found alive is looked at again after this
// An operation whose entries end within this many bytes of the journal's start names its
// changed pages in its even header; readers then drop only those.
constexpr int64_t summary_entries_max = 64 * 1024;

// The redo log (synced mode on a local file, header version 4). Each flush of an operation is
// one record, appended at the log's end in one synced write:
//   0  "VLOG"
//   4  u32  the record's length, this head and the checksum included
//   8  u64  the operation's (odd) counter
//  16  i64  the database's size when the operation began
//  24  i64  the database's size at its commit (0 in a record that does not commit)
//  32  u32  1 = the record commits the operation (its last)
//  36  u32  the byte count of the before-image entries that follow
//  40       the before-image entries (as in the journal), then the after-image entries: the
//           database ranges the flush writes, as they are written (entry format, sum 0)
//  len-4 u32 CRC32C of the bytes before it
// The log begins at log_head (the header's page is apart, so that the synced writes of the log
// never write it, and stores into it do not fault). The header, version 4, then also holds
// (header_ext, stored by the writer, never synced):
//  32  i64  where the next record goes (the log's end; log_head = empty)
//  40  i64  where the records of the last ended operation begin, 48 i64 where they end
//  56  u32  operations logged since the database was last synced (the checkpoint)
//  60  u32  the page the last operation's starting size lay in
//  64  u32  jnl_sum of bytes 8..63 (counter included)
// A record is taken by recovery only in the chain walked from log_head: its checksum sound, its
// counter above the last committed one (or, after one that does not commit, the same): records
// left from before a checkpoint that newer ones did not write over have lower counters.
constexpr int64_t log_head = 4096;
constexpr uint32_t record_head = 40;
constexpr char record_magic[4] = {'V', 'L', 'O', 'G'};
constexpr uint32_t header_ext_end = 68;
constexpr size_t header_map_bytes = 128;  // the view of the header with its log fields

// Bytes that are written over right after they are made room for: growing leaves them as
// they come, where a std::vector<uint8_t> would clear them first (an index block's worth, several
// times an operation).
template <class T>
struct uncleared_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = uncleared_allocator<U>;
  };
  uncleared_allocator() = default;
  template <class U>
  uncleared_allocator(const uncleared_allocator<U> &) noexcept {}
  template <class U>
  void construct(U *p) noexcept {
    ::new (static_cast<void *>(p)) U;
  }
  template <class U, class... Args>
  void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
};
using byte_buffer = std::vector<uint8_t, uncleared_allocator<uint8_t>>;

// Appends n bytes in one copy (insert would construct them one by one through the allocator).
void append_bytes(byte_buffer &b, const uint8_t *p, size_t n) {
  const size_t at = b.size();
  b.resize(at + n);
  if (n) std::memcpy(b.data() + at, p, n);
}

// The pages an operation writes, as they will be once it is in the file: each page's bytes as
// the file (or the cache) had them when the operation first wrote it, its writes over them, and
// which bytes those writes set. Reads of the page inside the operation take its set bytes from
// here; a flush writes runs of them.
constexpr uint32_t shadow_page_bytes = 1024;
struct shadow_page {
  uint32_t page;    // file position / shadow_page_bytes
  uint32_t known;   // bytes [0, known) that are not the operation's hold the file's
  bool loaded;      // the file's bytes were read (on the first write below the starting size);
                    // then the bytes from known on that are not the operation's are zeros, and
                    // before, only the operation's bytes are looked at
  bool solid;       // the operation's bytes are [lo, hi) exactly (else some between are not)
  uint16_t lo, hi;  // the operation's bytes lie in [lo, hi); lo == hi: none
  uint64_t dirty[shadow_page_bytes / 64];  // bit b of word w: byte 64·w + b is the operation's
  // Bit b of word w: the before-image of byte 64·w + b is kept (in the entries, or in the file
  // by an earlier flush of the operation), so a write there needs none.
  uint64_t kept[shadow_page_bytes / 64];
  uint8_t bytes[shadow_page_bytes];
};

// The shadow pages of one operation: pooled, so an operation allocates nothing once the pool
// has grown to its size. Changed by the owner under stage_word; read by any thread under it.
struct shadow_set {
  std::vector<std::unique_ptr<shadow_page>> pool;  // [0, used) in use
  size_t used = 0;
  // Open addressing by page number: the page number in the high word and pool index + 1 in
  // the low (0 = empty), so that a probe reads no page; a power of two long and never more
  // than half full. Cleared entry by entry, so an operation costs what it touched.
  std::vector<uint64_t> slots = std::vector<uint64_t>(64, 0);

  size_t slot_of(uint32_t page) const { return (page * 2654435761u) & (slots.size() - 1); }
  shadow_page *find(uint32_t page) const {
    if (used == 0) return nullptr;
    for (size_t i = slot_of(page);; i = (i + 1) & (slots.size() - 1)) {
      const uint64_t v = slots[i];
      if (v == 0) return nullptr;
      if (static_cast<uint32_t>(v >> 32) == page) return pool[static_cast<uint32_t>(v) - 1].get();
    }
  }
  // Adds pool[used] (its page set, not in the set yet) and counts it in use.
  void add() {
    if ((used + 1) * 2 > slots.size()) {
      slots.assign(slots.size() * 2, 0);
      for (size_t k = 0; k < used; ++k) place(k);
    }
    place(used);
    ++used;
  }
  void clear() {
    for (size_t k = 0; k < used; ++k) {
      // Emptying a slot would break the probe runs of the others: all go together.
      for (size_t i = slot_of(pool[k]->page); slots[i] != 0; i = (i + 1) & (slots.size() - 1))
        slots[i] = 0;
    }
    used = 0;
  }

 private:
  void place(size_t k) {
    const uint32_t page = pool[k]->page;
    size_t i = slot_of(page);
    while (slots[i] != 0) i = (i + 1) & (slots.size() - 1);
    slots[i] = (uint64_t(page) << 32) | static_cast<uint32_t>(k + 1);
  }
};

// Bits [from, to) of words set (from < to).
void set_bits(uint64_t *words, uint32_t from, uint32_t to) {
  if (from >= to) return;
  uint32_t w = from / 64;
  const uint32_t last = (to - 1) / 64;
  const uint64_t head = ~uint64_t(0) << (from % 64);           // bits from `from` up
  const uint64_t tail = ~uint64_t(0) >> (63 - (to - 1) % 64);  // bits up to `to` - 1
  if (w == last) {
    words[w] |= head & tail;
    return;
  }
  words[w++] |= head;
  for (; w < last; ++w) words[w] = ~uint64_t(0);
  words[last] |= tail;
}

// Whether bits [from, to) of words are all set (from < to); a range within one word is told
// at once.
bool all_bits(const uint64_t *words, uint32_t from, uint32_t to) {
  const uint32_t w = from / 64;
  if (w != (to - 1) / 64) return false;  // the caller looks bit by bit
  const uint64_t mask = (~uint64_t(0) << (from % 64)) & (~uint64_t(0) >> (63 - (to - 1) % 64));
  return (words[w] & mask) == mask;
}

// The first bit at or after from (below to) of words that is set (want) or clear; to if none.
uint32_t next_bit_of(const uint64_t *words, uint32_t from, uint32_t to, bool want) {
  while (from < to) {
    const uint32_t w = from / 64, b = from % 64;
    uint64_t word = want ? words[w] : ~words[w];
    word &= ~uint64_t(0) << b;
    if (word) return std::min(to, w * 64 + static_cast<uint32_t>(__builtin_ctzll(word)));
    from = (w + 1) * 64;
  }
  return to;
}

// Dirty bits [from, to) of p set (from < to).
void mark_dirty(shadow_page &p, uint32_t from, uint32_t to) {
  if (p.lo == p.hi) {
    p.lo = static_cast<uint16_t>(from);
    p.hi = static_cast<uint16_t>(to);
    p.solid = true;
  } else {
    if (p.solid && (to < p.lo || from > p.hi)) p.solid = false;
    p.lo = static_cast<uint16_t>(std::min<uint32_t>(p.lo, from));
    p.hi = static_cast<uint16_t>(std::max<uint32_t>(p.hi, to));
  }
  set_bits(p.dirty, from, to);
}

// The first byte at or after from (below to) whose dirty bit is set (want) or clear; to if none.
uint32_t next_bit(const shadow_page &p, uint32_t from, uint32_t to, bool want) {
  return next_bit_of(p.dirty, from, to, want);
}

// Calls f(a, b) for each run [a, b) of set bytes of p within [from, to).
template <class F>
void for_each_dirty_run(const shadow_page &p, uint32_t from, uint32_t to, F &&f) {
  from = std::max<uint32_t>(from, p.lo);
  to = std::min<uint32_t>(to, p.hi);
  if (from >= to) return;
  if (p.solid) {
    f(from, to);
    return;
  }
  for (uint32_t a = next_bit(p, from, to, true); a < to;) {
    const uint32_t b = next_bit(p, a, to, false);
    f(a, b);
    a = next_bit(p, b, to, true);
  }
}

// One range of the database written by a flush: runs of the operation's bytes that touch or
// lie close, the bytes between them as the file has them.
struct flush_run {
  int64_t pos;
  uint32_t off;  // in the run bytes
  uint32_t len;
};

// The kept before-image bits of a shadow page that a flush let go of.
struct retired_kept {
  uint32_t page;
  uint64_t bits[shadow_page_bytes / 64];
};

// The journal of one database. Changed only under the process's write lock, except owner,
// which readers look at without it.
struct jnl_db {
  std::atomic<win_file *> f{nullptr};  // the open journal, null when the database has none
  std::atomic<const volatile uint8_t *> view{nullptr};  // its header page as the kernel has it
  volatile uint8_t *view_out = nullptr;  // the same view, for the owner's header stores
  // The database file as a shared view (db_max_position bytes, of which those below its size
  // may be stored into), for the owner's flushes: made at the first, none on a network file
  // system (whose other machines see writes only).
  volatile uint8_t *db_view = nullptr;
  win_file *db_view_of = nullptr;  // the handle it was made for (tried once per handle)
  // The database's size as a flush last asked the kernel, under the journal lock. The file
  // only grows while that lock is held elsewhere (a roll-back shrinks it to the size an
  // operation begun since found, no less), so runs below it may be stored without asking
  // again; this process's own roll-back forgets it.
  int64_t db_size_seen = 0;
  std::atomic<uint64_t> trusted{0};  // the last counter whose changes this process has seen
  std::atomic<uint32_t> foreign{0};  // raised whenever another process's change is noticed
  std::atomic<uint32_t> owner{0};    // thread inside an operation on the database, 0 = none
  int depth = 0;                     // nested scopes of that operation
  bool failed = false;               // the operation is to be rolled back
  uint64_t counter = 0;              // the change counter as written at the operation's start
  int64_t start_size = 0;            // the database's size then
  int64_t start_mark = 0;            // the process's high-water mark of the database then
  int64_t end = header_bytes;        // where the next entry goes
  // Where the space that nothing used then begins: the high-water mark then (at most the size).
  // A failed operation puts the mark back, so what it wrote from there on needs no
  // before-image, and the page cache's or the file's bytes there are never read for it.
  int64_t fresh_from = 0;
  // Ranges whose before-image is kept, start -> end, apart: those of the pages a flush of the
  // operation let go of (a shadow page keeps its own, and takes them from here when made).
  std::map<int64_t, int64_t> kept;
  std::vector<retired_kept> retired;  // pages let go of, not yet in kept (joined on demand)
  uint64_t base = 0;                  // the counter the operation began on
  bool header_out = false;            // the operation's odd header is in the file
  bool unsynced_end = false;  // synced mode: the last operation's even header not yet synced
  // The operation writes through the redo log (synced mode on a local file with a view of the
  // header): one synced journal write per flush, the database synced only at checkpoints.
  bool redo = false;
  bool committed = false;      // its commit record is out
  int64_t log_end = log_head;  // where its next record goes
  int64_t op_start = 0;        // where its first record went
  int64_t op_end = 0;          // where its last record ended
  uint32_t log_ops = 0;        // operations logged since the last checkpoint
  // On a network file system (or so forced): no shared view of the header, and the counter
  // is read at each lock grant and lock-free search rather than at every read.
  std::atomic<bool> network{false};
  std::atomic<bool> bracketed{false};  // the operation stays open until its thread's bracket ends
  // The journal lock is kept by this process between its operations (a lease): no other
  // process waited for it when the last one ended. Given up to the first waiter's mark (once
  // the process has had it for lease_quantum_ms).
  bool leased = false;
  uint32_t taken_ms = 0;  // when this process took the journal lock last (win_time_ms)
  // That take may be kept for lease_quantum_ms against waiters: false when it was taken at once
  // while a waiter's mark stood, which would let a writer that keeps writing shut the waiters
  // out by taking the lock again before the kernel has woken them.
  bool quantum = false;
  std::atomic<uint32_t> own_mark{0};  // the last waiter mark this process wrote: not another's
  // The odd counter of another process's operation whose writer was last found alive (holding
  // the journal lock) by a lock-free reader, and when (ms).
  std::atomic<uint64_t> live_odd{0};
  std::atomic<uint32_t> live_seen_ms{0};
  // The operation's writes not yet in the file, in file order: kept in memory so that one
  // journal write and as few database writes as the ranges allow go out together (a bracket's
  // for all its operations). Changed by the owner under stage_word; any thread's torin reads
  // them there.
  shadow_set shadows;
  byte_buffer entries;                     // journal entries of their before-images, not yet out
  byte_buffer out;                         // the owner's, for a flush: the journal write,
  byte_buffer run_bytes;                   // the bytes of the database ranges
  std::vector<shadow_page *> flush_pages;  // the owner's, for a flush: its pages in file order
  std::vector<flush_run> flush_runs;       // and the database writes they make
  std::atomic<bool> has_staged{false};     // a shadow page holds a byte of the operation
  std::atomic<uint64_t> flushes{0};        // flushes done (jnl_stage_mark)
  // The last change by another process whose pages were read from its even header and entries
  // (jnl_changed_pages), under changed_word.
  std::atomic<uint32_t> changed_word{0};
  uint32_t changed_for = 0;             // the foreign number that change raised (0 = none)
  uint32_t changed_from = 0;            // the page the operation's starting size lay in
  std::vector<uint32_t> changed_pages;  // pages below it that the operation changed, sorted
};

jnl_db journals[rec_db_last_data + 1];
std::atomic<int32_t> sync_on{0};
std::atomic<int64_t> writes_seen{0};
std::atomic<int64_t> syncs_made{0};
std::atomic<int64_t> sync_fail_countdown{0};
std::atomic<int64_t> kill_countdown{0};
std::atomic<int32_t> kill_torn{0};
std::atomic<uint32_t> pause_us{0};
// A checkpoint (the database synced, the redo log begun again at its head) after this many
// operations or bytes of log since the last. Measured on 10^4 synced operations: 256 and 4 MB
// did better than 64 and 1 MB by a tenth on deletes and bracketed inserts, 16 worse still; a
// recovery rolls forward at most that much.
std::atomic<uint32_t> checkpoint_ops{256};
std::atomic<int64_t> checkpoint_bytes{int64_t(4) << 20};
// Test hook: what each sync made lasting, in order (jnl_test_log_durable).
std::atomic<std::vector<jnl_durable_event> *> durable_log{nullptr};
std::atomic<uint32_t> stage_word{0};    // guards every journal's staged writes
constexpr int64_t gap_fill_max = 4096;  // staged writes this close go out as one, the gap read
constexpr size_t bracket_stage_max = size_t(16) << 20;  // a bracket's writes kept in memory
// Pages an operation keeps of what it read (jnl_keep_read) while it holds fewer than this.
constexpr size_t keep_read_pages_max = 1024;
// Header bytes that other workstations write outside an operation (the open stamp, the word a
// lock waiter marks) or that are never the engine's to rewrite: no gap is filled across them,
// since the cached copy may be older than the file there.
constexpr int64_t gap_unsafe_from = hdr_text, gap_unsafe_to = hdr_ml_head_base;

// The calling thread's bracket (start_delayed_write ... end_delayed_write).
struct bracket_state {
  int depth = 0;
  std::vector<int16_t> open;           // databases whose operation the bracket keeps open
  std::vector<int16_t> broken;         // databases whose bracketed operation failed and went back
  std::optional<rec_write_hold> hold;  // the process's write lock, for the whole bracket
};
thread_local bracket_state bracket;

// File locks given up while a bracket keeps an operation of their database open: released when
// that bracket ends. Guarded by release_word, which is also held while they are released, so that
// a lock asked for again either takes its waiting release back or finds it gone from the file.
struct held_release {
  uint32_t owner;  // the bracket's thread
  int16_t db;
  win_file *f;
  int64_t pos, len;
};
std::vector<held_release> held_releases;
std::atomic<uint32_t> release_word{0};

bool listed(const std::vector<int16_t> &v, int16_t db) {
  return std::find(v.begin(), v.end(), db) != v.end();
}

class stage_hold {
 public:
  // Mostly free: taken at once, else waited for as every spin word is.
  stage_hold() {
    if (stage_word.fetch_or(1, std::memory_order_acquire) & 1) win_spin_lock(&stage_word);
  }
  ~stage_hold() { stage_word.store(0, std::memory_order_release); }
  stage_hold(const stage_hold &) = delete;
  stage_hold &operator=(const stage_hold &) = delete;
};

bool journalled(int16_t db) {
  return db >= rec_db_first_data && db <= rec_db_last_data;
}

win_file *db_file(int16_t db) {
  return globals_block()->db_handle[db];
}

// Counts a sync for the tests; false when the test hook has it fail.
bool count_sync() {
  syncs_made.fetch_add(1, std::memory_order_relaxed);
  return !(sync_fail_countdown.load() > 0 && sync_fail_countdown.fetch_sub(1) == 1);
}

// Test hook: a sync of the whole of f, as the file then is.
void log_durable_file(win_file *f, bool journal) {
  std::vector<jnl_durable_event> *log = durable_log.load();
  if (!log) return;
  jnl_durable_event e{journal, true, 0, {}};
  int64_t size = 0;
  win_file_size(f, &size);
  e.bytes.resize(static_cast<size_t>(size));
  size_t got = 0;
  if (size) win_file_read_at(f, 0, e.bytes.data(), e.bytes.size(), &got);
  e.bytes.resize(got);
  log->push_back(std::move(e));
}

// Makes what was written to f last (synced mode). False when the kernel could not.
bool sync_file(win_file *f, bool journal = false) {
  const bool ok = win_file_flush_data(f) == win_ok;
  log_durable_file(f, journal);
  return count_sync() && ok;
}

// The journal write of a flush: in synced mode on the disk when it returns (one call).
bool write_journal(jnl_db &j, int64_t at, const byte_buffer &out) {
  if (!sync_on.load()) return win_file_write_at(j.f, at, out.data(), out.size()) == win_ok;
  const bool ok = win_file_write_at_synced(j.f, at, out.data(), out.size()) == win_ok;
  if (std::vector<jnl_durable_event> *log = durable_log.load())
    log->push_back({true, false, at, std::vector<uint8_t>(out.begin(), out.end())});
  return count_sync() && ok;
}

bool read_exact(win_file *f, int64_t pos, void *buf, size_t n) {
  size_t got = 0;
  return win_file_read_at(f, pos, buf, n, &got) == win_ok && got == n;
}

void make_header(uint8_t *h, uint64_t counter, int64_t start_size, uint32_t ver = version) {
  std::memset(h, 0, header_bytes);
  std::memcpy(h, magic, sizeof magic);
  put_u32le(h + 4, ver);
  put_u64le(h + 8, counter);
  put_i64le(h + 16, start_size);
  put_u32le(h + 24, jnl_sum(h, 24));
}

// Once the file holds a header (it has a view then), its waiter mark is left as another
// process wrote it.
bool write_header(jnl_db &j, uint64_t counter, int64_t start_size) {
  uint8_t h[header_bytes];
  make_header(h, counter, start_size);
  return win_file_write_at(j.f, 0, h, j.view.load() ? waiter_word : sizeof h) == win_ok;
}

// Stores header bytes h[0, n) (n > 16) through the writable view, the waiter mark apart: the
// counter goes last, in one aligned store, so that a reader who sees it sees the fields before
// it (one who looks in between finds a checksum wrong and takes nothing from them).
void store_header(jnl_db &j, const uint8_t *h, uint32_t n) {
  volatile uint8_t *w = j.view_out;
  for (uint32_t i = 0; i < n; ++i)
    if ((i < 8 || i >= 16) && (i < waiter_word || i >= header_bytes)) w[i] = h[i];
  uint64_t word = 0;
  std::memcpy(&word, h + 8, sizeof word);
  __atomic_store_n(reinterpret_cast<volatile uint64_t *>(w + 8), word, __ATOMIC_RELEASE);
}

// The even header that ends the owner's operation: beside the counter, where its entries end
// and the page its starting size lies in, so that another process can tell from them which
// cached pages the operation changed. An operation whose entries reach past
// summary_entries_max names none (0).
bool write_end_header(jnl_db &j) {
  uint8_t h[header_bytes];
  make_header(h, j.counter + 1, 0);
  const int64_t first_page = j.start_size / shadow_page_bytes;
  if (j.end <= summary_entries_max && first_page <= int64_t(UINT32_MAX)) {
    put_u32le(h + 16, static_cast<uint32_t>(j.end));
    put_u32le(h + 20, static_cast<uint32_t>(first_page));
    put_u32le(h + 24, jnl_sum(h, 24));
  }
  if (j.redo) {
    // With the log's fields; they name the operation's records and its starting page.
    uint8_t x[header_ext_end];
    make_header(x, j.counter + 1, 0, version_log);
    put_i64le(x + 32, j.log_end);
    put_i64le(x + 40, j.op_start);
    put_i64le(x + 48, j.op_end);
    put_u32le(x + 56, j.log_ops);
    put_u32le(x + 60, static_cast<uint32_t>(std::min<int64_t>(first_page, UINT32_MAX)));
    put_u32le(x + 64, jnl_sum(x + 8, 56));
    store_header(j, x, header_ext_end);
    return true;
  }
  // Synced, a write costs less than a store: the page is clean after each sync, and a store
  // into it faults to make it writable again.
  if (volatile uint8_t *w = sync_on.load() ? nullptr : j.view_out) {
    // Stored through the view, with no call: the magic and version are the odd header's. The
    // counter goes last, in one aligned store, so that a reader who sees it sees the fields
    // before it (one who looks in between finds the checksum wrong and takes nothing from them).
    for (uint32_t i = 16; i < waiter_word; ++i) w[i] = h[i];
    uint64_t word = 0;
    std::memcpy(&word, h + 8, sizeof word);
    __atomic_store_n(reinterpret_cast<volatile uint64_t *>(w + 8), word, __ATOMIC_RELEASE);
    return true;
  }
  const size_t n = j.view.load() ? waiter_word : sizeof h;
  return win_file_write_at(j.f, 0, h, n) == win_ok;
}

// The waiter mark as the view shows it (0 without a view), for a header written whole.
uint32_t waiter_mark_now(const jnl_db &j) {
  const volatile uint8_t *v = j.view.load(std::memory_order_acquire);
  if (!v) return 0;
  return __atomic_load_n(reinterpret_cast<const volatile uint32_t *>(v + waiter_word),
                         __ATOMIC_RELAXED);
}

// What a version-4 header tells of its redo log.
struct log_state {
  bool sound = false;  // its fields are whole and of the header's counter
  int64_t end = log_head;
  uint32_t ops = 0;
};

// The header's counter and start size (and format version, and the state of its redo log);
// false when there is no sound header (a new journal).
bool read_header(jnl_db &j, uint64_t *counter, int64_t *start_size, uint32_t *ver = nullptr,
                 log_state *log = nullptr) {
  uint8_t h[header_ext_end] = {};
  if (const volatile uint8_t *v = j.view.load(std::memory_order_acquire)) {
    // The journal lock is ours: nobody rewrites the header while it is copied.
    for (uint32_t i = 0; i < header_ext_end; ++i) h[i] = v[i];
  } else {
    size_t got = 0;
    const int rc = win_file_read_at(j.f, 0, h, sizeof h, &got);
    if ((rc != win_ok && rc != win_err_short) || got < header_bytes) return false;
  }
  const uint32_t v = get_u32le(h + 4);
  if (std::memcmp(h, magic, sizeof magic) != 0 ||
      (v != version && v != version_log && v != version_wordwise && v != version_bytewise) ||
      get_u32le(h + 24) != jnl_sum(h, 24))
    return false;
  if (ver) *ver = v;
  *counter = get_u64le(h + 8);
  *start_size = get_i64le(h + 16);
  if (log) {
    *log = log_state{};
    if (v == version_log && get_u32le(h + 64) == jnl_sum(h + 8, 56)) {
      const int64_t end = get_i64le(h + 32);
      if (end >= log_head) *log = log_state{true, end, get_u32le(h + 56)};
    }
  }
  return true;
}

// The header's change counter as it is now: from the shared view with no call (a torn look
// while a writer rewrites it never gives the value before that write: the low byte differs),
// else read from the file. False when there is none to read.
bool counter_now(jnl_db &j, uint64_t *out) {
  if (const volatile uint8_t *v = j.view.load(std::memory_order_acquire)) {
    // One aligned load: the page is mapped on a page boundary, and every read of an index or
    // a record asks this.
    const uint64_t word =
        __atomic_load_n(reinterpret_cast<const volatile uint64_t *>(v + 8), __ATOMIC_ACQUIRE);
    uint8_t b[8];
    std::memcpy(b, &word, sizeof b);
    *out = get_u64le(b);
    return true;
  }
  win_file *f = j.f;
  uint8_t b[8];
  if (!f || !read_exact(f, 8, b, sizeof b)) return false;
  *out = get_u64le(b);
  return true;
}

int64_t file_size(win_file *f) {
  int64_t size = 0;
  return win_file_size(f, &size) == win_ok ? size : 0;
}

// The header seen through a shared view, once the file holds one: a journal never becomes
// shorter than its header again (a view over no bytes would fault).
void map_header(jnl_db &j) {
  if (j.network.load() || j.view.load() || file_size(j.f) < header_bytes) return;
  volatile uint8_t *w = win_file_map_view_writable(j.f, header_map_bytes);
  j.view_out = w;
  j.view.store(w ? w : win_file_map_view(j.f, header_map_bytes), std::memory_order_release);
}

// A counter read from the file: a change since the last one seen makes the cached pages old.
void note_counter(jnl_db &j, uint64_t seen) {
  if (seen == j.trusted.load()) return;
  j.foreign.fetch_add(1);
  if (!(seen & 1)) j.trusted.store(seen);  // odd: still changing, looked at again later
}

// Whether the database's files lie where the shared view cannot be relied on: a network file
// system, or the environment's VANTA_NETWORK_FILES=1 (as the tests run it on one machine).
bool on_network(win_file *f) {
  const char *forced = std::getenv("VANTA_NETWORK_FILES");
  if (forced && forced[0] == '1') return true;
  return win_file_on_network(f);
}

bool hot(jnl_db &j) {
  uint64_t counter = 0;
  int64_t start = 0;
  return read_header(j, &counter, &start) && (counter & 1);
}

// CRC32C (the Castagnoli polynomial, reflected): with the SSE4.2 instruction where the processor
// has it, else by table. Both give the same value.
uint32_t crc32c_table_step(uint32_t crc, const uint8_t *p, size_t n) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFF];
  return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t crc32c_hw_step(uint32_t crc, const uint8_t *p,
                                                          size_t n) {
  uint64_t c = crc;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);  // little-endian: the bytes in their order
    c = _mm_crc32_u64(c, w);
  }
  uint32_t c32 = static_cast<uint32_t>(c);
  for (; n; --n, ++p) c32 = _mm_crc32_u8(c32, *p);
  return c32;
}

bool cpu_has_crc32c() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSE4_2);
}
#endif

using crc32c_step_fn = uint32_t (*)(uint32_t, const uint8_t *, size_t);
crc32c_step_fn choose_crc32c() {
#if defined(__x86_64__)
  if (cpu_has_crc32c()) return crc32c_hw_step;
#endif
  return crc32c_table_step;
}
const crc32c_step_fn crc32c_step = choose_crc32c();

// An entry's checksum. Version 3: CRC32C of the operation's counter (8 bytes little-endian),
// the bytes and the byte count (4 bytes little-endian). Version 2: 64-bit FNV-1a taking the
// counter, then the bytes eight at a time (little-endian words, the last one padded with zeros),
// then the byte count, folded to 32 bits. Version 1: 32-bit FNV-1a over the counter's 8 bytes,
// then the bytes.
uint32_t entry_sum(uint64_t counter, const uint8_t *p, uint32_t n, uint32_t ver = version) {
  if (ver == version_bytewise) {
    uint8_t c[8];
    put_u64le(c, counter);
    uint32_t h = 2166136261u;
    for (uint8_t b : c) h = (h ^ b) * 16777619u;
    for (uint32_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
  }
  if (ver == version_wordwise) {
    constexpr uint64_t prime = 1099511628211ull;
    uint64_t h = (14695981039346656037ull ^ counter) * prime;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) h = (h ^ get_u64le(p + i)) * prime;
    if (i < n) {
      uint8_t last[8] = {};
      std::memcpy(last, p + i, n - i);
      h = (h ^ get_u64le(last)) * prime;
    }
    h = (h ^ n) * prime;
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
  uint8_t c[8], len[4];
  put_u64le(c, counter);
  put_u32le(len, n);
  uint32_t crc = crc32c_step(0xFFFFFFFFu, c, sizeof c);
  crc = crc32c_step(crc, p, n);
  crc = crc32c_step(crc, len, sizeof len);
  return ~crc;
}

// One record of the redo log as read back, whole and sound.
struct log_record {
  uint64_t counter = 0;
  bool commit = false;
  int64_t start_size = 0, end_size = 0;
  uint32_t before = 0;  // the byte count of its before-image entries
  std::vector<uint8_t> bytes;
};

// The record at `at` of the journal f, size bytes long: false when no sound one is there.
bool read_record(win_file *f, int64_t at, int64_t size, log_record *r) {
  uint8_t head[record_head];
  if (at + record_head + 4 > size || !read_exact(f, at, head, sizeof head) ||
      std::memcmp(head, record_magic, sizeof record_magic) != 0)
    return false;
  const uint32_t len = get_u32le(head + 4), before = get_u32le(head + 36);
  if (len < record_head + 4 || len > size - at || before > len - record_head - 4) return false;
  r->bytes.resize(len);
  if (!read_exact(f, at, r->bytes.data(), len) ||
      jnl_crc32c(r->bytes.data(), len - 4) != get_u32le(r->bytes.data() + len - 4))
    return false;
  r->counter = get_u64le(head + 8);
  r->start_size = get_i64le(head + 16);
  r->end_size = get_i64le(head + 24);
  r->commit = (get_u32le(head + 32) & 1) != 0;
  r->before = before;
  return true;
}

// Calls f(pos, bytes, n) for each entry of a record's bytes [from, to); false when one does not
// fit (a sound record's always do).
template <class F>
bool for_each_entry(const uint8_t *b, size_t from, size_t to, F &&f) {
  for (size_t at = from; at < to;) {
    if (to - at < entry_head) return false;
    const int64_t pos = get_i64le(b + at);
    const uint32_t n = get_u32le(b + at + 8);
    if (n > to - at - entry_head || pos < 0 || pos > db_max_position) return false;
    f(pos, b + at + entry_head, n);
    at += entry_head + n;
  }
  return true;
}
void for_each_before(const log_record &r, auto &&f) {
  for_each_entry(r.bytes.data(), record_head, record_head + r.before, f);
}
void for_each_after(const log_record &r, auto &&f) {
  for_each_entry(r.bytes.data(), record_head + r.before, r.bytes.size() - 4, f);
}

// The records of the redo log, walked from its head: those of the operations that committed,
// in order (done), and those of the one at the tail that did not (pending). Records that
// another sound one does not follow in the chain (see log_head) end the walk. doomed: the
// counter of an operation this process fails, whose records count as not committed.
void walk_log(jnl_db &j, uint64_t doomed, std::vector<log_record> *done,
              std::vector<log_record> *pending) {
  const int64_t size = file_size(j.f);
  uint64_t last = 0, open = 0;
  for (int64_t at = log_head;;) {
    log_record r;
    if (!read_record(j.f, at, size, &r) || (open ? r.counter != open : r.counter <= last)) break;
    at += static_cast<int64_t>(r.bytes.size());
    const uint64_t c = r.counter;
    const bool commit = r.commit && c != doomed;
    pending->push_back(std::move(r));
    if (commit) {
      for (log_record &x : *pending) done->push_back(std::move(x));
      pending->clear();
      last = c;
      open = 0;
    } else {
      open = c;
    }
  }
}

// Whether a record of the redo log begins at its head (the header may be older than the log:
// it is never synced while the log lives).
bool log_at_head(jnl_db &j) {
  uint8_t b[sizeof record_magic];
  return file_size(j.f) >= log_head + record_head + 4 && read_exact(j.f, log_head, b, sizeof b) &&
         std::memcmp(b, record_magic, sizeof b) == 0;
}

// Recovery from the redo log (the journal lock held): the operations that committed since the
// log began are rolled forward from their after-images, in order, then the one at its tail
// that did not commit is rolled back from its before-images, the database set to its size and
// synced, and the journal emptied with an even counter above every one it held. False, with
// nothing done, when the log holds no record and the header is not of the log's version.
bool recover_log(int16_t db, jnl_db &j, uint64_t counter, uint32_t ver, uint64_t doomed) {
  win_file *f = db_file(db);
  std::vector<log_record> done, pending;
  walk_log(j, doomed, &done, &pending);
  if (done.empty() && pending.empty() && ver != version_log) return false;
  if (!f) return true;  // left for whoever opens the database
  // Writing an after-image again changes nothing where the database holds it already (the
  // writer died, the machine did not stop), and the records go in their order, so the last
  // write of each byte wins as it did.
  for (const log_record &r : done)
    for_each_after(
        r, [&](int64_t pos, const uint8_t *p, uint32_t n) { win_file_write_at(f, pos, p, n); });
  struct image {
    int64_t pos;
    const uint8_t *p;
    uint32_t n;
  };
  std::vector<image> images;
  for (const log_record &r : pending)
    for_each_before(r, [&](int64_t pos, const uint8_t *p, uint32_t n) {
      images.push_back({pos, p, n});
    });
  for (auto it = images.rbegin(); it != images.rend(); ++it)
    win_file_write_at(f, it->pos, it->p, it->n);
  const int64_t size = !pending.empty() ? pending.front().start_size
                       : !done.empty()  ? done.back().end_size
                                        : 0;
  if (size >= db_header_bytes && file_size(f) != size) win_file_set_size(f, size);
  // Lasting before the log goes: from here on the database alone holds those operations.
  sync_file(f);
  j.db_size_seen = 0;
  if (rec_hooks h = rec_current_hooks(); h.cache_forget) h.cache_forget(db);
  globals_block()->db_pos[db] = 0;
  uint64_t top = counter;
  for (const auto *v : {&done, &pending})
    for (const log_record &r : *v) top = std::max(top, r.counter);
  write_header(j, (top | 1) + 1, 0);
  win_file_set_size(j.f, header_bytes);
  sync_file(j.f, true);
  j.trusted.store((top | 1) + 1);
  j.foreign.fetch_add(1);  // bytes went back behind every cached copy
  return true;
}

// Puts db back as the journal's entries found it; the journal lock is held. Leaves the journal
// empty with an even counter above the one it held. doomed: see walk_log.
void roll_back(int16_t db, jnl_db &j, uint64_t doomed = 0) {
  uint64_t counter = 0;
  int64_t start = 0;
  uint32_t ver = version;
  if (!read_header(j, &counter, &start, &ver)) {
    if (log_at_head(j) && recover_log(db, j, 0, ver, doomed)) return;
    write_header(j, 2, 0);
    win_file_set_size(j.f, header_bytes);
    return;
  }
  if ((ver == version_log || log_at_head(j)) && recover_log(db, j, counter, ver, doomed)) return;
  win_file *f = db_file(db);
  const int64_t size = file_size(j.f);
  if (f && (counter & 1)) {
    struct image {
      int64_t pos;
      std::vector<uint8_t> bytes;
    };
    std::vector<image> images;
    for (int64_t at = header_bytes; at + entry_head <= size;) {
      uint8_t e[entry_head];
      if (!read_exact(j.f, at, e, sizeof e)) break;
      const uint32_t n = get_u32le(e + 8);
      if (at + entry_head + n > size) break;  // cut short: its database write never came
      image im{get_i64le(e), std::vector<uint8_t>(n)};
      if (n && !read_exact(j.f, at + entry_head, im.bytes.data(), n)) break;
      // An entry of an earlier operation (the journal is not emptied at each end) fails here.
      if (entry_sum(counter, im.bytes.data(), n, ver) != get_u32le(e + 12)) break;
      images.push_back(std::move(im));
      at += entry_head + n;
    }
    for (auto it = images.rbegin(); it != images.rend(); ++it)
      win_file_write_at(f, it->pos, it->bytes.data(), it->bytes.size());
    if (start >= db_header_bytes && file_size(f) != start) win_file_set_size(f, start);
    j.db_size_seen = 0;
    if (sync_on.load()) sync_file(f);
    if (rec_hooks h = rec_current_hooks(); h.cache_forget) h.cache_forget(db);
    globals_block()->db_pos[db] = 0;
  }
  write_header(j, (counter | 1) + 1, 0);
  win_file_set_size(j.f, header_bytes);
  if (sync_on.load()) sync_file(j.f, true);
  j.trusted.store((counter | 1) + 1);
  j.foreign.fetch_add(1);  // bytes went back behind every cached copy
}

// The redo log given up for good (the journal lock held, no operation open): the database
// synced, then the journal emptied. Once the sync has returned the database holds every
// operation of the log, so should the power fail before the emptied journal is lasting, the
// records found again are rolled forward over what they wrote already. A sync that failed
// keeps the log.
void retire_log(int16_t db, jnl_db &j) {
  uint64_t counter = 0;
  int64_t start = 0;
  uint32_t ver = version;
  if (!read_header(j, &counter, &start, &ver) || ver != version_log) return;
  if (counter & 1) {
    roll_back(db, j);
    return;
  }
  win_file *f = db_file(db);
  if (!f || !sync_file(f)) return;
  write_header(j, counter, 0);  // of version 3: no log
  win_file_set_size(j.f, header_bytes);
  sync_file(j.f, true);
}

// Takes the journal lock of db without waiting; false when a live writer holds it.
bool try_lock(jnl_db &j) {
  return win_file_lock(j.f, jnl_lock_pos, 1, 1) == win_ok;
}

// Takes the journal lock of db, waiting in the kernel while another workstation's operation
// holds it (a writer that dies lets it go); false only when the lock call itself failed.
bool wait_lock(jnl_db &j) {
  for (;;) {
    // Another workstation's operation has the journal, and it may be waiting for the page
    // cache's batch byte, which this process keeps between its operations: the batch is
    // announced first, so that the other goes on while this one waits.
    cache_end_idle_batch(0);
    jnl_mark_waiter(static_cast<int16_t>(&j - journals));
    const int rc = win_file_lock_wait(j.f, jnl_lock_pos, 1, 1, lock_wait_ms);
    if (rc == win_ok) {
      jnl_unmark_waiter(static_cast<int16_t>(&j - journals));
      return true;
    }
    if (rc != win_err_lock) return false;
    // Held by this handle, that is by another thread of this process (ending its operation
    // needs no lock this one holds): given way to.
    if (j.owner.load() != 0) win_sleep(1);
  }
}

void unlock(jnl_db &j) {
  win_file_unlock(j.f, jnl_lock_pos, 1);
}

// Whether the journal lock may be kept between operations: a shared view of the header shows
// the waiters' marks, and the page cache's writer is there to give the lock up while this
// process does nothing.
bool lease_allowed(const jnl_db &j) {
  return !j.network.load() && j.view.load() && globals_block()->cache_mode > 0;
}

// Rolls back a journal whose writer is gone; the process's write lock is held, no operation of
// this process is open on db. False when a live writer holds the journal lock.
bool recover_if_dead(int16_t db, jnl_db &j) {
  if (!j.f || !try_lock(j)) return false;
  if (hot(j)) roll_back(db, j);
  unlock(j);
  return true;
}

// Copies n bytes through the C library's memcpy. Where the compiler sees that n is at most a
// page it moves them with a string instruction of its own, which for a page is slower than the
// library's vector copy.
[[gnu::noinline]] void copy_bytes(void *to, const void *from, size_t n) {
  std::memcpy(to, from, n);
}

// The bytes an operation keeps in memory: its pages and their before-images.
size_t staged_size(const jnl_db &j) {
  return j.shadows.used * sizeof(shadow_page) + j.entries.size();
}

// The piece of [at, end) that lies in at's shadow page: the page, where it begins, and the
// piece's bytes [off, to) within it.
struct page_piece {
  uint32_t page;
  int64_t page_pos;
  uint32_t off;
  uint32_t to;
};
page_piece piece_at(int64_t at, int64_t end) {
  const uint32_t page = static_cast<uint32_t>(at / shadow_page_bytes);
  const int64_t page_pos = int64_t(page) * shadow_page_bytes;
  return {page, page_pos, static_cast<uint32_t>(at - page_pos),
          static_cast<uint32_t>(std::min<int64_t>(shadow_page_bytes, end - page_pos))};
}

// Whether the operation's page p holds bytes [off, to) of it as a read would find them: below
// known they were read from the file (or the cache) and have the operation's over them; bytes
// the operation wrote are its own wherever they lie.
bool holds(const shadow_page &p, uint32_t off, uint32_t to) {
  return (p.loaded && to <= p.known) || (p.solid && p.lo <= off && to <= p.hi);
}

// The most pages a read of an index block (or an element put into one) touches, and more.
constexpr uint32_t pages_max = 6;

// The operation's pages of [pos, end) in held (at most max of them) where each holds its part
// of the range: their count; 0 when one does not, or the range touches more than max.
uint32_t pages_holding(const jnl_db &j, int64_t pos, int64_t end, shadow_page **held,
                       uint32_t max) {
  uint32_t n = 0;
  for (int64_t at = pos; at < end; ++n) {
    if (n == max) return 0;
    const auto [page, page_pos, off, to] = piece_at(at, end);
    shadow_page *p = j.shadows.find(page);
    if (!p || !holds(*p, off, to)) return 0;
    held[n] = p;
    at = page_pos + to;
  }
  return n;
}

// The staged bytes over buf, which holds [pos, pos + count) as the file or the cache has it.
// The stage lock is held, or the caller is the owner.
void overlay_staged(const jnl_db &j, int64_t pos, uint32_t count, uint8_t *buf) {
  const int64_t end = pos + count;
  for (int64_t at = pos; at < end;) {
    const page_piece s = piece_at(at, end);  // whole: clang lambdas cannot capture bindings
    if (const shadow_page *p = j.shadows.find(s.page)) {
      for_each_dirty_run(*p, s.off, s.to, [&](uint32_t a, uint32_t b) {
        std::memcpy(buf + (s.page_pos + a - pos), p->bytes + a, b - a);
      });
    }
    at = s.page_pos + s.to;
  }
}

// [pos, pos+count) joins the kept ranges, merged with those it touches. A range that one
// already holds, or that grows one at its end, changes it in place.
void keep_range(jnl_db &j, int64_t pos, uint32_t count) {
  const int64_t to = pos + count;
  auto it = j.kept.upper_bound(pos);
  if (it != j.kept.begin() && std::prev(it)->second >= pos) {
    auto before = std::prev(it);
    if (to <= before->second) return;
    before->second = to;
    while (it != j.kept.end() && it->first <= before->second) {
      before->second = std::max(before->second, it->second);
      it = j.kept.erase(it);
    }
    return;
  }
  int64_t end = to;
  while (it != j.kept.end() && it->first <= end) {
    end = std::max(end, it->second);
    it = j.kept.erase(it);
  }
  j.kept.emplace_hint(it, pos, end);
}

// Keeps the before-images of the bytes [from, to) of p (below the operation's starting size)
// whose before-image is not kept yet, from the bytes p holds there (the file's: the operation
// has not written them). An index block written again and again in one operation (or bracket)
// keeps each of its bytes once.
void keep_before_images(jnl_db &j, shadow_page &p, uint32_t from, uint32_t to) {
  const int64_t page_pos = int64_t(p.page) * shadow_page_bytes;
  for (uint32_t a = next_bit_of(p.kept, from, to, false); a < to;) {
    const uint32_t b = next_bit_of(p.kept, a, to, true);
    const uint32_t n = b - a;
    const size_t at = j.entries.size();
    j.entries.resize(at + entry_head + n);
    uint8_t *e = j.entries.data() + at;
    std::memcpy(e + entry_head, p.bytes + a, n);
    put_i64le(e, page_pos + a);
    put_u32le(e + 8, n);
    put_u32le(e + 12, entry_sum(j.counter, e + entry_head, n));
    set_bits(p.kept, a, b);
    a = next_bit_of(p.kept, b, to, false);
  }
}

// The kept bits of the pages flushes let go of join j.kept, as ranges.
void join_retired(jnl_db &j) {
  for (const retired_kept &r : j.retired) {
    const int64_t page_pos = int64_t(r.page) * shadow_page_bytes;
    for (uint32_t a = next_bit_of(r.bits, 0, shadow_page_bytes, true); a < shadow_page_bytes;) {
      const uint32_t b = next_bit_of(r.bits, a, shadow_page_bytes, false);
      keep_range(j, page_pos + a, b - a);
      a = next_bit_of(r.bits, b, shadow_page_bytes, true);
    }
  }
  j.retired.clear();
}

// The first and one past the last byte where a and b differ (from == to: none).
void changed_span(const uint8_t *a, const uint8_t *b, uint32_t n, uint32_t *from, uint32_t *to) {
  auto word = [](const uint8_t *p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;  // the first byte lowest (little-endian)
  };
  // Wide steps first: an index block's unchanged head is most of its bytes; then words, the
  // differing byte found from the lowest differing bit.
  uint32_t i = 0;
  while (i + 32 <= n && std::memcmp(a + i, b + i, 32) == 0) i += 32;
  for (; i + 8 <= n; i += 8) {
    if (const uint64_t x = word(a + i) ^ word(b + i)) {
      i += static_cast<uint32_t>(__builtin_ctzll(x)) / 8;
      break;
    }
  }
  if (i + 8 > n)
    while (i < n && a[i] == b[i]) ++i;
  uint32_t e = n;
  while (e >= i + 32 && std::memcmp(a + e - 32, b + e - 32, 32) == 0) e -= 32;
  for (; e >= i + 8; e -= 8) {
    if (const uint64_t x = word(a + e - 8) ^ word(b + e - 8)) {
      e -= static_cast<uint32_t>(__builtin_clzll(x)) / 8;
      break;
    }
  }
  if (e < i + 8)
    while (e > i && a[e - 1] == b[e - 1]) --e;
  *from = i;
  *to = e;
}

void drop_staged(jnl_db &j) {
  stage_hold hold;
  j.shadows.clear();
  j.entries.clear();
  j.has_staged.store(false, std::memory_order_release);
}

// Appends the file's bytes of [from, to) (no byte of the operation lies there) to bytes: from
// the shadow pages that read them, else from the cache. False when some are not to be had
// (nothing is appended then).
bool append_gap(int16_t db, const jnl_db &j, const rec_hooks &h, int64_t from, int64_t to,
                byte_buffer &bytes) {
  const size_t start = bytes.size();
  bytes.resize(start + static_cast<size_t>(to - from));
  uint8_t *out = bytes.data() + start;
  for (int64_t at = from; at < to;) {
    const uint32_t page = static_cast<uint32_t>(at / shadow_page_bytes);
    const int64_t page_pos = int64_t(page) * shadow_page_bytes;
    const uint32_t off = static_cast<uint32_t>(at - page_pos);
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(shadow_page_bytes - off, to - at));
    bool got = false;
    if (const shadow_page *p = j.shadows.find(page); p && off + n <= p->known) {
      std::memcpy(out, p->bytes + off, n);
      got = true;
    } else {
      got = h.cache_read && h.cache_read(db, at, n, out);
    }
    if (!got) {
      bytes.resize(start);
      return false;
    }
    out += n;
    at += n;
  }
  return true;
}

// Writes the owner's staged operation of db out: the header (the first time) and every new
// before-image in one journal write, then the database ranges. The caller is the owner; the
// stage lock is not held (any other lock may be). False when a write failed: the operation
// must be rolled back. last: nothing more of the operation follows (its kept ranges are not
// looked at again).
bool flush_staged(int16_t db, jnl_db &j, bool last = false) {
  // An operation of the redo log that wrote records ends with one that commits it.
  const bool commit_due = j.redo && last && j.header_out && !j.committed;
  if (!j.has_staged.load() && j.entries.empty() && !commit_due) return true;
  win_file *f = db_file(db);
  if (!f) return false;
  if (j.redo && j.committed) {
    // Writes after the operation committed: the database is synced first and the log begun
    // again at its head, so that they are a record of their own there (one with the same
    // counter after the commit would end the walk). Their before-images are of the committed
    // bytes (the commit forgot what was kept).
    if (!sync_file(f)) return false;
    j.log_end = j.op_start = log_head;
    j.log_ops = 0;
    j.committed = false;
  }
  const rec_hooks h = globals_block()->cache_mode > 0 ? rec_current_hooks() : rec_hooks{};

  // The runs of the operation's bytes in file order, joined where they touch or a small gap
  // whose bytes are known lies between (bytes written again as they are, so a kill inside them
  // changes nothing).
  std::vector<shadow_page *> &pages = j.flush_pages;
  pages.clear();
  // Pages the operation only read hold nothing to write, and their kept bits came from j.kept.
  for (size_t i = 0; i < j.shadows.used; ++i)
    if (shadow_page *p = j.shadows.pool[i].get(); p->lo != p->hi) pages.push_back(p);
  std::sort(pages.begin(), pages.end(),
            [](const shadow_page *a, const shadow_page *b) { return a->page < b->page; });
  std::vector<flush_run> &runs = j.flush_runs;
  runs.clear();
  byte_buffer &bytes = j.run_bytes;
  bytes.clear();
  for (const shadow_page *p : pages) {
    const int64_t page_pos = int64_t(p->page) * shadow_page_bytes;
    for_each_dirty_run(*p, 0, shadow_page_bytes, [&](uint32_t a, uint32_t b) {
      const int64_t w_pos = page_pos + a;
      bool join = false;
      if (!runs.empty()) {
        flush_run &r = runs.back();
        const int64_t end = r.pos + r.len;
        const int64_t gap = w_pos - end;
        join = gap == 0;
        if (!join && gap <= gap_fill_max && (w_pos <= gap_unsafe_from || end >= gap_unsafe_to))
          join = append_gap(db, j, h, end, w_pos, bytes);
        if (join) r.len = static_cast<uint32_t>(w_pos + (b - a) - r.pos);
      }
      if (!join) runs.push_back({w_pos, static_cast<uint32_t>(bytes.size()), b - a});
      append_bytes(bytes, p->bytes + a, b - a);
    });
  }

  // Test hooks: a kill due at one of these writes.
  const int64_t due = kill_countdown.load();
  const bool dies_here = due > 0 && due <= static_cast<int64_t>(runs.size());

  // The before-images first, with the odd header in front the first time.
  byte_buffer &out = j.out;
  out.clear();
  int64_t at = j.end;
  if (j.redo) {
    // One record: the before-images, the after-images of the writes below, and in the last
    // flush the commit (the size the database has then, which a roll-forward sets).
    at = j.log_end;
    out.resize(record_head);
    append_bytes(out, j.entries.data(), j.entries.size());
    for (const flush_run &r : runs) {
      const size_t e = out.size();
      out.resize(e + entry_head);
      put_i64le(out.data() + e, r.pos);
      put_u32le(out.data() + e + 8, r.len);
      put_u32le(out.data() + e + 12, 0);  // the record's checksum covers it
      append_bytes(out, bytes.data() + r.off, r.len);
    }
    out.resize(out.size() + 4);
    uint8_t *rh = out.data();
    std::memcpy(rh, record_magic, sizeof record_magic);
    put_u32le(rh + 4, static_cast<uint32_t>(out.size()));
    put_u64le(rh + 8, j.counter);
    put_i64le(rh + 16, j.start_size);
    put_i64le(rh + 24, last ? file_size(f) : 0);
    put_u32le(rh + 32, last ? 1 : 0);
    put_u32le(rh + 36, static_cast<uint32_t>(j.entries.size()));
    put_u32le(rh + out.size() - 4, jnl_crc32c(rh, out.size() - 4));
    if (!j.header_out) {
      // Odd before the first record (readers see the change begin; a kill from here on is
      // recovered), stored with no call.
      uint8_t h[header_bytes];
      make_header(h, j.counter, j.start_size, version_log);
      store_header(j, h, header_bytes);
      j.op_start = at;
    }
  } else {
    if (!j.header_out) {
      out.resize(header_bytes);
      make_header(out.data(), j.counter, j.start_size);
      const uint32_t mark = waiter_mark_now(j);  // written in the byte order it was read in
      std::memcpy(out.data() + waiter_word, &mark, sizeof mark);
      at = 0;
    }
    append_bytes(out, j.entries.data(), j.entries.size());
  }
  if (dies_here && kill_torn.load()) {
    if (!out.empty()) win_file_write_at(j.f, at, out.data(), out.size() / 2);
    raise(SIGKILL);
  }
  if (!out.empty()) {
    if (!write_journal(j, at, out)) return false;
    if (j.redo) {
      j.log_end = at + static_cast<int64_t>(out.size());
      j.op_end = j.log_end;
      j.committed = last;
      if (last) {
        j.kept.clear();
        j.retired.clear();
      }
    }
    j.unsynced_end = false;
    if (!j.header_out) map_header(j);
    j.end += static_cast<int64_t>(j.entries.size());
    j.header_out = true;
    j.entries.clear();
  }
  // The runs below the file's size are stored through the database's view, with no call each
  // (a store that faults is written instead, and reports what failed). Not in synced mode: a
  // sync of pages stored into costs more than the calls saved (each is write-protected again
  // and faults at its next store).
  int64_t storable = 0;
  if (!runs.empty() && !j.network.load() && !sync_on.load()) {
    if (j.db_view_of != f) {  // first flush, or the database was opened again
      win_file_unmap_view(j.db_view, db_max_position);
      j.db_view_of = f;
      j.db_view = win_file_map_view_writable(f, db_max_position);
      j.db_size_seen = 0;
    }
    if (j.db_view) {
      int64_t reach = 0;
      for (const flush_run &r : runs) reach = std::max(reach, r.pos + r.len);
      if (reach > j.db_size_seen) j.db_size_seen = file_size(f);
      storable = j.db_size_seen;
    }
  }
  for (const flush_run &r : runs) {
    writes_seen.fetch_add(1);
    if (kill_countdown.load() > 0 && kill_countdown.fetch_sub(1) == 1) raise(SIGKILL);
    if (const uint32_t us = pause_us.load()) usleep(us);
    const bool stored =
        r.pos + r.len <= storable && win_file_store(j.db_view, r.pos, bytes.data() + r.off, r.len);
    if (!stored && win_file_write_at(f, r.pos, bytes.data() + r.off, r.len) != win_ok) return false;
    if (h.cache_write) h.cache_write(db, r.pos, r.len, bytes.data() + r.off);
  }
  if (!last) {
    // What the pages kept is looked at again only when the operation makes a page anew.
    for (const shadow_page *p : pages) {
      retired_kept &r = j.retired.emplace_back();
      r.page = p->page;
      std::memcpy(r.bits, p->kept, sizeof r.bits);
    }
  }
  {
    stage_hold hold;
    j.shadows.clear();
    j.has_staged.store(false, std::memory_order_release);
  }
  j.flushes.fetch_add(1, std::memory_order_release);
  return true;
}

// The database's size as an operation begins: with the page cache on, the size its header
// records (torexpand keeps the two equal, and no space above it is ever handed out), which the
// cache holds after the first operation, so the operation asks the kernel nothing; else, or
// when the header names no sound size, the file's own.
int64_t size_at_start(int16_t db) {
  if (globals_block()->cache_mode > 0) {
    uint8_t word[8];
    if (torin(db, static_cast<uint32_t>(hdr_file_size), 0, sizeof word, word)) {
      const int64_t recorded = get_i64le(word);
      if (recorded >= db_header_bytes && recorded <= db_max_position) return recorded;
    }
  }
  return file_size(db_file(db));
}

// Where the fresh space of an operation on db begins (jnl_db::fresh_from), with the size at
// its start: with the page cache on, the high-water mark the header records (the cache holds
// it after the first operation), or this process's own when that is higher; else, or when the
// header names no sound mark, the size (every byte below it gets its before-image).
int64_t fresh_at_start(int16_t db, int64_t start_size) {
  if (globals_block()->cache_mode <= 0) return start_size;
  uint8_t word[8];
  if (!torin(db, static_cast<uint32_t>(hdr_high_water), 0, sizeof word, word)) return start_size;
  const int64_t mark = std::max(get_i64le(word), globals_block()->high_water[db]);
  return mark >= db_header_bytes && mark <= start_size ? mark : start_size;
}

void report_flush_failure(int16_t db) {
  msg_show(msg_engine_fault, ("Error writing record\r" + std::string(rec_db_path(db)) +
                              "\rFile=" + std::to_string(db) + " Error=" + win_last_error_text())
                                 .c_str());
}

// The locks whose release waited for the bracket of thread owner: released now.
void release_held_locks(uint32_t owner) {
  win_spin_lock(&release_word);
  auto keep = held_releases.begin();
  for (const held_release &r : held_releases) {
    if (r.owner != owner) {
      *keep++ = r;
      continue;
    }
    if (db_file(r.db) == r.f) win_file_unlock(r.f, r.pos, r.len);
  }
  held_releases.erase(keep, held_releases.end());
  win_spin_unlock(&release_word);
}

}  // namespace

namespace {
void give_up_leases(bool waited_only);
}  // namespace

void jnl_give_up_leases(bool waited_only) {
  rec_write_try_hold hold;  // busy: an operation is under way, and its end looks itself
  if (hold.held()) give_up_leases(waited_only);
}

void jnl_drop_leases() {
  rec_write_hold hold;
  give_up_leases(false);
}

namespace {
void give_up_leases(bool waited_only) {
  for (int16_t d = rec_db_first_data; d <= rec_db_last_data; ++d) {
    jnl_db &j = journals[d];
    if (!j.leased || j.owner.load() != 0 || (waited_only && !jnl_waiter_marked(d))) continue;
    j.leased = false;
    unlock(j);
  }
}
}  // namespace

namespace {

// Another process's fresh mark on db's journal, 0 when there is none. Our own mark is no other's
// wait (a mark made in the same millisecond by another is taken for ours once: it is renewed
// within a wait's slice). Bit 0 of a mark: a search waits.
uint32_t foreign_mark(int16_t db) {
  if (!journalled(db)) return 0;
  const jnl_db &j = journals[db];
  uint32_t raw = waiter_mark_now(j);
  uint8_t b[4];
  std::memcpy(b, &raw, sizeof b);
  const uint32_t mark = get_u32le(b);
  if (mark == 0 || mark == j.own_mark.load()) return 0;
  const uint32_t age = win_time_ms() - (mark & ~1u);
  // Its low bit may put it a millisecond ahead of our clock.
  return age < jnl_waiter_fresh_ms || age >= ~1u ? mark : 0;
}

void write_mark(jnl_db &j, uint32_t mark) {
  win_file *f = j.f.load();
  if (!f || j.network.load() || !j.view.load()) return;
  uint8_t b[4];
  put_u32le(b, mark);
  win_file_write_at(f, waiter_word, b, sizeof b);
}

}  // namespace

void jnl_mark_waiter(int16_t db, bool search) {
  if (db < 0) {
    for (int16_t d = rec_db_first_data; d <= rec_db_last_data; ++d) jnl_mark_waiter(d, search);
    return;
  }
  if (!journalled(db)) return;
  jnl_db &j = journals[db];
  uint32_t mark = (win_time_ms() & ~1u) | (search ? 1u : 0u);
  if (mark == 0) mark = 2;  // 0 is no mark
  j.own_mark.store(mark);
  write_mark(j, mark);
}

void jnl_unmark_waiter(int16_t db) {
  if (!journalled(db)) return;
  jnl_db &j = journals[db];
  const uint32_t own = j.own_mark.exchange(0);
  // Another's mark written over ours stays (it is someone else's wait).
  if (own != 0 && waiter_mark_now(j) == own) write_mark(j, 0);
}

bool jnl_waiter_marked(int16_t db) {
  if (db < 0) {
    for (int16_t d = rec_db_first_data; d <= rec_db_last_data; ++d)
      if (foreign_mark(d)) return true;
    return false;
  }
  return foreign_mark(db) != 0;
}

bool jnl_search_waits(int16_t db) {
  return (foreign_mark(db) & 1) != 0;
}

uint32_t jnl_crc32c(const uint8_t *p, size_t n, uint32_t crc) {
  return ~crc32c_step(~crc, p, n);
}

uint32_t jnl_crc32c_by_table(const uint8_t *p, size_t n, uint32_t crc) {
  return ~crc32c_table_step(~crc, p, n);
}

uint32_t jnl_entry_sum(uint64_t counter, const uint8_t *p, uint32_t n, uint32_t ver) {
  return entry_sum(counter, p, n, ver);
}

void jnl_test_log_durable(std::vector<jnl_durable_event> *log) {
  durable_log.store(log);
}

uint32_t jnl_sum(const uint8_t *p, uint32_t n) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (uint32_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

namespace {
bool end_operation(int16_t db, jnl_db &j);
bool take_changed_pages(jnl_db &j, uint64_t trusted, uint64_t seen);
}  // namespace

rec_op_scope::rec_op_scope(int16_t db) : db_(db) {
  if (!journalled(db)) return;
  jnl_db &j = journals[db];
  const uint32_t me = win_thread_id();
  if (j.owner.load() == me) {
    if (j.bracketed && j.depth == 0) {
      // The next operation of a bracket: it joins the bracket's, and may fail it.
      j.depth = 1;
      outer_ = true;
      return;
    }
    ++j.depth;
    return;
  }
  if (!j.f || !db_file(db)) return;
  const bool leased = j.leased;
  j.leased = false;
  if (!leased) {
    bool waited = false;
    if (!try_lock(j)) {
      waited = true;
      if (!wait_lock(j)) {
        // The kernel refused the lock outright: polled rather than written unguarded.
        while (!try_lock(j)) win_sleep(1);
      }
    }
    j.taken_ms = win_time_ms();
    j.quantum = waited || !jnl_waiter_marked(db);
  }
  uint64_t counter = 0;
  int64_t start = 0;
  uint32_t ver = version;
  log_state log;
  if (!read_header(j, &counter, &start, &ver, &log)) {
    counter = 0;
  } else if (counter & 1) {  // its writer died: its operation goes first
    roll_back(db, j);
    if (!read_header(j, &counter, &start, &ver, &log)) counter = 0;
  }
  // Synced on a local file the operation goes through the redo log; otherwise a log another
  // process left (or one whose fields are not sound) is given up first, since the rollback
  // journal writes over its head.
  j.redo = sync_on.load() && !j.network.load() && j.view_out;
  if (ver == version_log && (!j.redo || !log.sound)) {
    retire_log(db, j);
    if (!read_header(j, &counter, &start, &ver, &log)) counter = 0;
  }
  const bool logged = ver == version_log && log.sound;
  j.log_end = logged ? log.end : log_head;
  j.log_ops = logged ? log.ops : 0;
  j.committed = false;
  j.op_start = j.op_end = 0;
  // Another process changed the database since this one last looked: what it cached is old
  // (only the pages its operation changed, when that was one operation that names them).
  if (const uint64_t trusted = j.trusted.load();
      counter != trusted && !take_changed_pages(j, trusted, counter))
    j.foreign.fetch_add(1);
  j.base = counter;
  j.counter = (counter | 1) + 2;  // odd: changing
  j.start_size = size_at_start(db);
  j.fresh_from = fresh_at_start(db, j.start_size);
  j.start_mark = globals_block()->high_water[db];
  j.end = header_bytes;
  j.kept.clear();
  j.retired.clear();
  j.failed = false;
  j.header_out = false;
  drop_staged(j);
  j.depth = 1;
  // Before the odd counter: a reader must not take it for another's. The odd header itself
  // goes out with the first before-images, ahead of the first change to the database.
  j.owner.store(me);
  outer_ = true;
  if (bracket.depth > 0) {
    if (listed(bracket.broken, db)) {
      j.failed = true;  // an earlier operation of the bracket failed: nothing more is written
    } else {
      j.bracketed = true;
      bracket.open.push_back(db);
    }
  }
}

rec_op_scope::~rec_op_scope() {
  if (!journalled(db_)) return;
  jnl_db &j = journals[db_];
  if (!outer_) {
    if (j.owner.load() == win_thread_id() && j.depth > 1) --j.depth;
    return;
  }
  if (j.bracketed) {
    // The operations of a bracket wait in memory and go to the file together as it ends (in
    // synced mode with one sync of the journal and one of the database); only a bracket that
    // has gathered more than bracket_stage_max bytes writes them out (with their before-images
    // first) as an operation ends. The even header waits for the bracket's end.
    if (!j.failed && staged_size(j) > bracket_stage_max && !flush_staged(db_, j)) {
      report_flush_failure(db_);
      j.failed = true;
    }
    if (!j.failed) {
      j.depth = 0;  // open until the bracket ends
      return;
    }
    j.bracketed = false;
    bracket.broken.push_back(db_);
  }
  end_operation(db_, j);
}

namespace {

// Ends the operation of db that this thread owns: written and made dead (even header), or
// rolled back when it failed. True when it stands.
bool end_operation(int16_t db_, jnl_db &j) {
  if (!j.failed && !flush_staged(db_, j, true)) {
    report_flush_failure(db_);
    j.failed = true;
  }
  // Synced data first: the journal may go only once what it guards is on the disk. When the
  // disk would not take it, the operation goes back (its before-images are there).
  if (!j.failed && j.header_out && sync_on.load() && !j.redo && db_file(db_) &&
      !sync_file(db_file(db_))) {
    report_flush_failure(db_);
    j.failed = true;
  }
  const bool held = !j.failed;
  if (j.failed) {
    drop_staged(j);
    // Space the operation took above the mark goes back with it: the process's own mark must
    // not stay above the file's, or its next allocation takes the file for damaged.
    globals_block()->high_water[db_] = j.start_mark;
    // Nothing reached the file before the odd header: then there is nothing to put back.
    if (j.header_out)
      roll_back(db_, j, j.redo ? j.counter : 0);
    else
      j.trusted.store(j.base);
  } else if (j.header_out && j.redo) {
    // The commit record is on the disk: the operation stands, whatever the database's writes
    // after it came to (a roll-forward makes them again). Every checkpoint_ops operations (or
    // checkpoint_bytes of log) the database is synced and the log begun again at its head: only
    // after the sync has returned, so that every record the next ones write over is in the
    // database for good. The header that says so is not synced: should the power fail before
    // it is on the disk, recovery walks from the head and finds the records there again (their
    // after-images are what the database holds, rolled forward in order to the same bytes) or
    // newer ones written over them, whose counters are above those left after them. A sync
    // that failed keeps the log, and the next operation tries again.
    ++j.log_ops;
    if ((j.log_ops >= checkpoint_ops.load() || j.log_end - log_head >= checkpoint_bytes.load()) &&
        db_file(db_) && sync_file(db_file(db_))) {
      j.log_end = log_head;
      j.log_ops = 0;
    }
    write_end_header(j);
    j.trusted.store(j.counter + 1);
  } else if (j.header_out) {
    // One header write ends it: an even counter makes the entries behind it dead. It is not
    // synced: should the power fail before it reaches the disk, the odd header that did
    // (synced ahead of the first database write) puts the database back as it was before this
    // operation, whole; the next operation's synced header, or the close, makes it last.
    write_end_header(j);
    j.unsynced_end = sync_on.load() != 0;
    j.trusted.store(j.counter + 1);  // before the owner goes: our own change, not another's
  } else {
    j.trusted.store(j.base);  // it changed nothing: the header still holds the counter it found
  }
  j.header_out = false;
  j.depth = 0;
  j.kept.clear();
  j.retired.clear();
  j.owner.store(0);
  // Another process waits for what this one keeps between its operations: given up now, once
  // this process has had the lock for its quantum (at once for a search). Else the journal lock
  // is kept for the next operation, while the page cache's writer runs to give it up as soon as
  // someone asks for it (it needs a shared view to see the mark).
  const bool waited =
      jnl_waiter_marked(db_) &&
      (!j.quantum || win_time_ms() - j.taken_ms >= lease_quantum_ms || jnl_search_waits(db_));
  if (!waited && lease_allowed(j)) {
    j.leased = true;
  } else {
    unlock(j);
  }
  if (waited) {
    cache_end_idle_batch(0);
    // A search waits for a lock that this process takes again at once in its next operation,
    // before the kernel has woken the search: a moment's pause lets it in (it withdraws its
    // mark once it has the lock).
    if (jnl_search_waits(db_)) usleep(search_pause_us);
  }
  return held;
}

}  // namespace

bool rec_op_scope::flush() {
  if (!outer_) return true;
  jnl_db &j = journals[db_];
  if (j.failed) return false;
  // In a bracket the writes reach the file at its end, or none does: end_delayed_write tells.
  if (j.bracketed) return true;
  // Through the redo log this commits the operation (the callers write nothing after it), so
  // that it costs one synced write, not two.
  if (flush_staged(db_, j, j.redo && j.depth == 1)) return true;
  report_flush_failure(db_);
  j.failed = true;
  return false;
}

bool rec_op_scope::fail() {
  if (!outer_) return false;
  journals[db_].failed = true;
  return true;
}

void jnl_open(int16_t db) {
  if (!journalled(db) || !rec_db_handle_writable(db)) return;
  rec_write_hold hold;
  jnl_db &j = journals[db];
  if (j.f) return;
  const std::string path = std::string(rec_db_path(db)) + ".JNL";
  int err = 0;
  j.f = win_file_open(path.c_str(), win_open_read | win_open_write | win_open_create, &err);
  if (!j.f) {
    msg_show(msg_engine_fault, ("Can't open the journal " + path).c_str());
    return;
  }
  j.network.store(on_network(j.f));
  char text[8] = "";
  up_setting(nullptr, 0, "DATABASE SYNC", text, sizeof text - 1);
  if (text[0] == 'Y' || text[0] == 'y' || text[0] == '1') sync_on.store(1);
  if (!try_lock(j)) {  // a live writer: its journal is sound
    map_header(j);
    return;
  }
  uint64_t counter = 0;
  int64_t start = 0;
  // A redo log's records are rolled forward whatever the header says: after a power failure it
  // may be older than they are.
  if (!read_header(j, &counter, &start) || hot(j) || log_at_head(j)) roll_back(db, j);
  unlock(j);
  map_header(j);
  counter_now(j, &counter);
  j.trusted.store(counter);
  j.foreign.fetch_add(1);
}

void jnl_close(int16_t db) {
  if (!journalled(db)) return;
  rec_write_hold hold;
  jnl_db &j = journals[db];
  if (!j.f) return;
  if (j.owner.load() == win_thread_id() && !flush_staged(db, j)) report_flush_failure(db);
  drop_staged(j);
  if (j.unsynced_end) sync_file(j.f, true);
  j.unsynced_end = false;
  j.bracketed = false;  // an unended bracket is not filed: the next opener rolls it back
  {
    // Its file locks go with the handle.
    win_spin_lock(&release_word);
    std::erase_if(held_releases, [&](const held_release &r) { return r.db == db; });
    win_spin_unlock(&release_word);
  }
  // The redo log is given up as the database closes, once the database is synced (another
  // process that goes on writing begins it again at its head).
  if (j.owner.load() == 0 && (j.leased || try_lock(j))) {
    retire_log(db, j);
    unlock(j);
  }
  j.leased = false;
  j.view_out = nullptr;
  win_file_unmap_view(j.view.exchange(nullptr), header_map_bytes);
  win_file_unmap_view(j.db_view, db_max_position);
  j.db_view = nullptr;
  j.db_view_of = nullptr;
  j.db_size_seen = 0;
  win_file_close(j.f);
  j.f = nullptr;
  j.network.store(false);
  j.owner.store(0);
  j.depth = 0;
}

namespace {

// The shadow page of page for the owner's operation on db, made on first use with none of its
// bytes read.
shadow_page *shadow_for(jnl_db &j, uint32_t page) {
  if (shadow_page *p = j.shadows.find(page)) return p;
  shadow_set &s = j.shadows;
  if (s.used == s.pool.size()) s.pool.push_back(std::make_unique<shadow_page>());
  shadow_page *p = s.pool[s.used].get();
  p->page = page;
  p->known = 0;
  p->loaded = false;
  p->solid = true;
  p->lo = p->hi = 0;
  std::memset(p->dirty, 0, sizeof p->dirty);
  std::memset(p->kept, 0, sizeof p->kept);
  if (!j.retired.empty()) join_retired(j);
  if (!j.kept.empty()) {
    // Before-images an earlier flush of the operation kept.
    const int64_t page_pos = int64_t(page) * shadow_page_bytes,
                  page_end = page_pos + shadow_page_bytes;
    auto it = j.kept.upper_bound(page_pos);
    if (it != j.kept.begin()) --it;
    for (; it != j.kept.end() && it->first < page_end; ++it) {
      const int64_t a = std::max(it->first, page_pos), b = std::min(it->second, page_end);
      if (a < b)
        set_bits(p->kept, static_cast<uint32_t>(a - page_pos), static_cast<uint32_t>(b - page_pos));
    }
  }
  stage_hold hold;
  s.add();
  return p;
}

// Reads the file's bytes of p where the operation has not written them, once: from the page
// cache when it has them (it follows every write of ours, and no other process writes while the
// journal lock is ours), else from the file. Space above the operation's starting size is never
// read: its bytes are not looked at (nor a write there cut down to what changes).
void load_shadow(int16_t db, shadow_page &p) {
  if (p.loaded) return;
  p.loaded = true;
  const rec_hooks h = globals_block()->cache_mode > 0 ? rec_current_hooks() : rec_hooks{};
  const int64_t page_pos = int64_t(p.page) * shadow_page_bytes;
  // Nothing of the operation's yet (the usual case): read straight into the page.
  const bool clean = p.lo == p.hi;
  uint8_t spare[shadow_page_bytes];
  uint8_t *now = clean ? p.bytes : spare;
  uint32_t known = 0;
  // A page wholly below the size the last flush saw comes out of the database's view, which
  // has every write of this machine's processes (a fault there is read the usual way).
  const jnl_db &j = journals[db];
  if (j.db_view && j.db_view_of == db_file(db) && page_pos + shadow_page_bytes <= j.db_size_seen &&
      win_file_load(j.db_view, page_pos, now, shadow_page_bytes)) {
    known = shadow_page_bytes;
  } else if (h.cache_read && h.cache_read(db, page_pos, shadow_page_bytes, now)) {
    known = shadow_page_bytes;
  } else {
    size_t got = 0;
    const int rc = win_file_read_at(db_file(db), page_pos, now, shadow_page_bytes, &got);
    // Short of the file's end: what is missing is kept as zeros.
    if (rc == win_ok || rc == win_err_short) known = static_cast<uint32_t>(got);
  }
  stage_hold hold;
  if (clean) {
    std::memset(p.bytes + known, 0, shadow_page_bytes - known);
  } else {
    std::memset(now + known, 0, shadow_page_bytes - known);
    for (uint32_t a = next_bit(p, 0, shadow_page_bytes, false); a < shadow_page_bytes;) {
      const uint32_t b = next_bit(p, a, shadow_page_bytes, true);
      std::memcpy(p.bytes + a, now + a, b - a);
      a = next_bit(p, b, shadow_page_bytes, false);
    }
  }
  p.known = known;
}

}  // namespace

bool jnl_stage_write(int16_t db, int64_t pos, uint32_t count, const void *buf) {
  if (!journalled(db) || !buf) return false;
  jnl_db &j = journals[db];
  if (!j.f || !db_file(db) || j.owner.load() != win_thread_id()) return false;
  if (count == 0) return true;
  const auto *src = static_cast<const uint8_t *>(buf);
  const int64_t end = pos + count;
  for (int64_t at = pos; at < end;) {
    const auto [page, page_pos, off, to] = piece_at(at, end);
    const uint8_t *in = src + (at - pos);
    at = page_pos + to;
    shadow_page *p = j.shadows.find(page);
    if (!p) p = shadow_for(j, page);
    if (!p->loaded && off < j.fresh_from - page_pos) load_shadow(db, *p);
    // Only the bytes that change are kept and written (an index block rewritten whole for one
    // element costs that element); bytes not read (fresh space) always count.
    const int64_t below = std::clamp<int64_t>(j.fresh_from - page_pos, 0, p->known);
    const uint32_t cmp_to = std::clamp<uint32_t>(static_cast<uint32_t>(below), off, to);
    uint32_t from = 0, upto = 0;
    changed_span(p->bytes + off, in, cmp_to - off, &from, &upto);
    uint32_t lo = off + from, hi = off + upto;
    if (cmp_to < to) {
      if (lo == hi) lo = cmp_to;
      hi = to;
    }
    if (lo == hi) continue;
    // Only bytes below the fresh space have before-images, so only they are kept track of.
    if (page_pos + lo < j.fresh_from) {
      const uint32_t kept_to =
          static_cast<uint32_t>(std::min<int64_t>(hi, j.fresh_from - page_pos));
      if (!all_bits(p->kept, lo, kept_to)) keep_before_images(j, *p, lo, kept_to);
    }
    stage_hold hold;
    std::memcpy(p->bytes + lo, in + (lo - off), hi - lo);
    mark_dirty(*p, lo, hi);
    j.has_staged.store(true, std::memory_order_release);
  }
  return true;
}

void jnl_overlay(int16_t db, int64_t pos, uint32_t count, void *buf) {
  if (!journalled(db) || !buf) return;
  jnl_db &j = journals[db];
  if (!j.has_staged.load(std::memory_order_acquire)) return;
  stage_hold hold;
  overlay_staged(j, pos, count, static_cast<uint8_t *>(buf));
}

bool jnl_read_staged(int16_t db, int64_t pos, uint32_t count, void *buf) {
  if (!journalled(db) || !buf || count == 0) return false;
  jnl_db &j = journals[db];
  // Only the owner changes its pages, so it reads them without the stage lock; another thread
  // looks at none of them, not even their count.
  if (j.owner.load(std::memory_order_relaxed) != win_thread_id() || j.shadows.used == 0)
    return false;
  const uint32_t first = static_cast<uint32_t>(pos % shadow_page_bytes);
  if (first + count <= shadow_page_bytes) {
    // Within one page (a chain word, the header's): no piece list.
    const shadow_page *p = j.shadows.find(static_cast<uint32_t>(pos / shadow_page_bytes));
    if (!p || !holds(*p, first, first + count)) return false;
    std::memcpy(buf, p->bytes + first, count);
    return true;
  }
  // The pages of a read as large as an index block are looked at first: a read that they do
  // not hold whole copies nothing.
  shadow_page *held[pages_max];
  const uint32_t n = pages_holding(j, pos, pos + count, held, pages_max);
  if (n == 0) return false;
  auto *out = static_cast<uint8_t *>(buf);
  uint32_t left = count;
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t off = k == 0 ? first : 0;
    const uint32_t take = std::min(left, shadow_page_bytes - off);
    copy_bytes(out, held[k]->bytes + off, take);
    out += take;
    left -= take;
  }
  return true;
}

bool jnl_view_staged(int16_t db, int64_t pos, uint32_t count, const uint8_t **pages, uint32_t max) {
  static_assert(jnl_page_bytes == shadow_page_bytes);
  if (!journalled(db) || !pages || count == 0 || pos < 0) return false;
  const jnl_db &j = journals[db];
  if (j.owner.load(std::memory_order_relaxed) != win_thread_id() || j.shadows.used == 0)
    return false;
  // The bytes jnl_read_staged would copy.
  shadow_page *held[pages_max];
  const uint32_t n = pages_holding(j, pos, pos + count, held, std::min(max, pages_max));
  for (uint32_t k = 0; k < n; ++k) pages[k] = held[k]->bytes;
  return n > 0;
}

bool jnl_owns(int16_t db) {
  return journalled(db) && journals[db].owner.load(std::memory_order_relaxed) == win_thread_id();
}

bool jnl_stage_insert(int16_t db, int64_t pos, uint32_t count, const void *head, uint32_t n) {
  if (!journalled(db) || !head || n == 0 || pos < 0) return false;
  jnl_db &j = journals[db];
  if (!j.f || !db_file(db) || j.owner.load() != win_thread_id() || j.shadows.used == 0)
    return false;
  // The pages of the range, each of whose bytes must be there as a read would find it. A page
  // the operation wrote without reading it holds only bytes at or above the fresh space there
  // (below it, the first write reads the page): none of them needs a before-image.
  shadow_page *held[pages_max];
  const int64_t end = pos + count + n;
  if (pages_holding(j, pos, end, held, pages_max) == 0) return false;
  // Every byte of the range may change: the before-images of those below the fresh space that
  // have none yet, from the bytes as they are (the file's: the operation has not written them).
  // The k-th piece of the range lies in held[k].
  for (int64_t at = pos, k = 0; at < end; ++k) {
    const page_piece s = piece_at(at, end);
    shadow_page &p = *held[k];
    if (s.page_pos + s.off < j.fresh_from) {
      const uint32_t kept_to =
          static_cast<uint32_t>(std::min<int64_t>(s.to, j.fresh_from - s.page_pos));
      if (!all_bits(p.kept, s.off, kept_to)) keep_before_images(j, p, s.off, kept_to);
    }
    at = s.page_pos + s.to;
  }
  const uint32_t first = static_cast<uint32_t>(pos % shadow_page_bytes);
  auto byte_at = [&](uint32_t i) {
    const uint32_t a = first + i;
    return held[a / shadow_page_bytes]->bytes + a % shadow_page_bytes;
  };
  stage_hold hold;
  // From the top down, in pieces that lie in one page on both sides.
  for (uint32_t top = count + n; top > n;) {
    const uint32_t to_in = (first + top - 1) % shadow_page_bytes + 1;
    const uint32_t from_in = (first + top - n - 1) % shadow_page_bytes + 1;
    const uint32_t c = std::min({to_in, from_in, top - n});
    std::memmove(byte_at(top - c), byte_at(top - n - c), c);
    top -= c;
  }
  const auto *src = static_cast<const uint8_t *>(head);
  for (uint32_t i = 0; i < n;) {
    const uint32_t c = std::min(n - i, shadow_page_bytes - (first + i) % shadow_page_bytes);
    std::memcpy(byte_at(i), src + i, c);
    i += c;
  }
  for (int64_t at = pos, k = 0; at < end; ++k) {
    const page_piece s = piece_at(at, end);
    mark_dirty(*held[k], s.off, s.to);
    at = s.page_pos + s.to;
  }
  j.has_staged.store(true, std::memory_order_release);
  return true;
}

void jnl_keep_read(int16_t db, int64_t pos, uint32_t count, const void *buf) {
  if (!journalled(db) || !buf || count < shadow_page_bytes) return;
  jnl_db &j = journals[db];
  if (j.owner.load(std::memory_order_relaxed) != win_thread_id() || !j.f) return;
  const auto *src = static_cast<const uint8_t *>(buf);
  const int64_t end = pos + count;
  for (int64_t at = pos; at < end;) {
    const auto [page, page_pos, off, to] = piece_at(at, end);
    at = page_pos + to;
    // Space above the starting size is never read into a page (load_shadow).
    if (page_pos + shadow_page_bytes > j.start_size) return;
    if (j.shadows.find(page)) continue;  // its bytes are there already
    if (j.shadows.used >= keep_read_pages_max) return;
    shadow_page *p = shadow_for(j, page);
    if (off == 0 && to == shadow_page_bytes) {
      // No shadow page held a byte of it, so buf has the file's bytes as they are.
      stage_hold hold;
      copy_bytes(p->bytes, src + (page_pos - pos), shadow_page_bytes);
      p->loaded = true;
      p->known = shadow_page_bytes;
    } else {
      load_shadow(db, *p);  // the read's first or last page: the rest of it as well
    }
  }
}

void jnl_flush_before_unlock(int16_t db) {
  if (!journalled(db)) return;
  jnl_db &j = journals[db];
  if (!j.has_staged.load(std::memory_order_acquire) || j.owner.load() != win_thread_id()) return;
  if (j.failed) return;
  // Inside a bracket every lock of db given up stays in the file until the bracket ends
  // (jnl_release_lock), which writes them.
  if (j.bracketed) return;
  if (!flush_staged(db, j)) {
    report_flush_failure(db);
    j.failed = true;
  }
}

int jnl_release_lock(int16_t db, win_file *f, int64_t pos, int64_t len) {
  if (journalled(db) && f) {
    jnl_db &j = journals[db];
    win_spin_lock(&release_word);
    const uint32_t owner = j.owner.load();
    if (owner != 0 && j.bracketed.load()) {
      held_releases.push_back({owner, db, f, pos, len});
      win_spin_unlock(&release_word);
      return win_ok;
    }
    win_spin_unlock(&release_word);
  }
  return win_file_unlock(f, pos, len);
}

bool jnl_take_back_lock(int16_t db, int64_t pos, int64_t len) {
  if (!journalled(db)) return false;
  win_spin_lock(&release_word);
  bool found = false;
  for (auto it = held_releases.begin(); it != held_releases.end(); ++it) {
    if (it->db == db && it->pos == pos && it->len == len) {
      held_releases.erase(it);
      found = true;
      break;
    }
  }
  win_spin_unlock(&release_word);
  return found;
}

uint64_t jnl_stage_mark(int16_t db) {
  if (!journalled(db)) return 0;
  jnl_db &j = journals[db];
  if (j.bracketed.load()) return 0;  // its release waits for the bracket (jnl_release_lock)
  return j.has_staged.load(std::memory_order_acquire) ? j.flushes.load() + 1 : 0;
}

bool jnl_mark_flushed(int16_t db, uint64_t mark) {
  if (mark == 0 || !journalled(db)) return true;
  jnl_db &j = journals[db];
  return j.flushes.load(std::memory_order_acquire) >= mark || !j.has_staged.load();
}

bool jnl_read_begin(int16_t db, uint64_t *counter) {
  *counter = 0;
  if (!journalled(db)) return true;
  jnl_db &j = journals[db];
  const uint32_t owner = j.owner.load();
  if (owner == win_thread_id()) return true;  // inside our own operation: what we read is ours
  if (owner != 0) return false;               // another thread of ours is writing
  uint64_t seen = 0;
  if (!counter_now(j, &seen)) return true;
  if (j.network.load()) note_counter(j, seen);
  if (!(seen & 1)) {
    *counter = seen;
    return true;
  }
  // Odd with no operation of ours: another process is writing, or died doing it. A writer
  // found alive in this operation a moment ago is not asked again (one lock call per spin of a
  // waiting reader would be most of its work); one that dies is found at the next look after.
  const uint32_t now = win_time_ms();
  if (seen == j.live_odd.load() && now - j.live_seen_ms.load() < live_recheck_ms) return false;
  rec_write_hold hold;
  if (j.owner.load() == 0 && !recover_if_dead(db, j)) {
    j.live_seen_ms.store(now);
    j.live_odd.store(seen);
  }
  return false;
}

void jnl_read_locked(int16_t db) {
  if (!journalled(db)) return;
  jnl_db &j = journals[db];
  const uint32_t me = win_thread_id();
  for (int wait = 0; wait < read_waits; ++wait) {
    const uint32_t owner = j.owner.load();
    if (owner == me || owner == 0) break;
    win_sleep(wait < 50 ? 0 : 1);
  }
  uint64_t seen = 0;
  if (!counter_now(j, &seen) || !(seen & 1)) return;
  rec_write_hold hold;
  if (j.owner.load() == 0) recover_if_dead(db, j);
}

bool jnl_read_settled(int16_t db, uint64_t counter) {
  if (!journalled(db) || counter == 0) return true;
  jnl_db &j = journals[db];
  uint64_t seen = 0;
  if (j.owner.load() != 0 || !counter_now(j, &seen)) return j.f.load() == nullptr;
  return seen == counter;
}

namespace {

// The same for an operation of the redo log, from the header h (its log fields included) and
// the operation's records: every page its after-images wrote.
bool read_logged_pages(win_file *f, const uint8_t *h, uint64_t seen, std::vector<uint32_t> *pages,
                       uint32_t *from_page) {
  if (get_u32le(h + 64) != jnl_sum(h + 8, 56)) return false;
  const int64_t from = get_i64le(h + 40), to = get_i64le(h + 48);
  if (from < log_head || to <= from || to - from > summary_entries_max) return false;
  *from_page = get_u32le(h + 60);
  pages->clear();
  log_record r;
  for (int64_t at = from; at < to; at += static_cast<int64_t>(r.bytes.size())) {
    // Records another operation has begun to write over fail their checksum or counter.
    if (!read_record(f, at, to, &r) || r.counter != seen - 1) return false;
    bool whole = for_each_entry(
        r.bytes.data(), record_head + r.before, r.bytes.size() - 4,
        [&](int64_t pos, const uint8_t *, uint32_t n) {
          if (!n) return;
          const auto last = static_cast<uint32_t>((pos + n - 1) / shadow_page_bytes);
          for (auto p = static_cast<uint32_t>(pos / shadow_page_bytes); p <= last; ++p)
            pages->push_back(p);
        });
    if (!whole) return false;
  }
  std::sort(pages->begin(), pages->end());
  pages->erase(std::unique(pages->begin(), pages->end()), pages->end());
  return true;
}

// The pages that the operation ending at the even counter seen changed, from its header and
// entries as the journal holds them now: false when they cannot be told (another operation has
// begun writing over them, a rollback ended it, or it named none). Sorted, each once.
bool read_changed_pages(jnl_db &j, uint64_t seen, std::vector<uint32_t> *pages,
                        uint32_t *from_page) {
  const volatile uint8_t *v = j.view.load(std::memory_order_acquire);
  win_file *f = j.f.load();
  if (!v || !f) return false;
  uint8_t h[header_ext_end];
  for (uint32_t i = 0; i < header_ext_end; ++i) h[i] = v[i];
  if (std::memcmp(h, magic, sizeof magic) != 0 || get_u32le(h + 24) != jnl_sum(h, 24) ||
      get_u64le(h + 8) != seen)
    return false;
  if (get_u32le(h + 4) == version_log) return read_logged_pages(f, h, seen, pages, from_page);
  if (get_u32le(h + 4) != version) return false;
  const uint32_t end = get_u32le(h + 16);
  if (end < header_bytes || end > summary_entries_max) return false;
  *from_page = get_u32le(h + 20);
  thread_local byte_buffer bytes;
  bytes.resize(end - header_bytes);
  if (!bytes.empty() && !read_exact(f, header_bytes, bytes.data(), bytes.size())) return false;
  // Every entry must be the operation's (its checksum names the operation's odd counter) and
  // together they must fill the journal up to where the header says they end.
  pages->clear();
  const uint64_t op = seen - 1;
  for (size_t at = 0; at < bytes.size();) {
    if (at + entry_head > bytes.size()) return false;
    const uint8_t *e = bytes.data() + at;
    const int64_t pos = get_i64le(e);
    const uint32_t n = get_u32le(e + 8);
    if (n > bytes.size() - at - entry_head || pos < 0 || pos > db_max_position) return false;
    if (entry_sum(op, e + entry_head, n) != get_u32le(e + 12)) return false;
    if (n) {
      const uint32_t last = static_cast<uint32_t>((pos + n - 1) / shadow_page_bytes);
      for (uint32_t p = static_cast<uint32_t>(pos / shadow_page_bytes); p <= last; ++p)
        pages->push_back(p);
    }
    at += entry_head + n;
  }
  std::sort(pages->begin(), pages->end());
  pages->erase(std::unique(pages->begin(), pages->end()), pages->end());
  return true;
}

// The counter seen (even) is one operation of another process past trusted, the last one this
// process has seen: when its pages can be told, the change is counted with them
// (jnl_changed_pages) and true.
bool take_changed_pages(jnl_db &j, uint64_t trusted, uint64_t seen) {
  if ((trusted & 1) || seen != trusted + 4) return false;
  std::vector<uint32_t> pages;
  uint32_t from = 0;
  if (!read_changed_pages(j, seen, &pages, &from)) return false;
  win_spin_lock(&j.changed_word);
  // Another thread may have seen it first: then it is not counted twice.
  uint64_t expected = trusted;
  if (j.trusted.compare_exchange_strong(expected, seen)) {
    j.changed_for = j.foreign.fetch_add(1) + 1;
    j.changed_from = from;
    j.changed_pages.swap(pages);
  }
  win_spin_unlock(&j.changed_word);
  return true;
}

}  // namespace

uint32_t jnl_foreign_changes(int16_t db) {
  if (!journalled(db)) return 0;
  jnl_db &j = journals[db];
  // Inside an operation of ours the counter is our own; its start looked for others' changes.
  // On a network file system the lock grants and searches look (jnl_lock_granted).
  if (j.owner.load() != 0 || j.network.load()) return j.foreign.load();
  uint64_t seen = 0;
  if (!counter_now(j, &seen)) return j.foreign.load();
  const uint64_t trusted = j.trusted.load();
  if (seen == trusted) return j.foreign.load();
  // The one operation after the last counter seen is under way: what is cached is as it was
  // before it, and its end names what it changed. Others' bytes read meanwhile are checked by
  // the lock-free reader that read them, or lie where its locks kept it.
  if (!(trusted & 1) && seen == trusted + 3) return j.foreign.load();
  if (!take_changed_pages(j, trusted, seen)) note_counter(j, seen);
  return j.foreign.load();
}

bool jnl_changed_pages(int16_t db, uint32_t foreign, std::vector<uint32_t> *pages,
                       uint32_t *from_page) {
  if (!journalled(db) || foreign == 0) return false;
  jnl_db &j = journals[db];
  win_spin_lock(&j.changed_word);
  const bool known = j.changed_for == foreign;
  if (known) {
    *pages = j.changed_pages;
    *from_page = j.changed_from;
  }
  win_spin_unlock(&j.changed_word);
  return known;
}

void jnl_lock_granted(int16_t db) {
  if (!journalled(db)) return;
  jnl_db &j = journals[db];
  if (!j.network.load() || !j.f.load() || j.owner.load() != 0) return;
  uint64_t seen = 0;
  if (counter_now(j, &seen)) note_counter(j, seen);
}

extern "C" {

int32_t start_delayed_write() {
  if (bracket.depth++ == 0) {
    bracket.hold.emplace();
    bracket.open.clear();
    bracket.broken.clear();
  }
  return 0;
}

int32_t end_delayed_write() {
  if (bracket.depth == 0) return 0;
  if (--bracket.depth > 0) return 0;
  bool held = bracket.broken.empty();
  const uint32_t me = win_thread_id();
  for (int16_t db : bracket.open) {
    jnl_db &j = journals[db];
    if (j.owner.load() != me || !j.bracketed) continue;
    j.bracketed = false;
    if (!end_operation(db, j)) held = false;
  }
  bracket.open.clear();
  bracket.broken.clear();
  release_held_locks(me);
  bracket.hold.reset();
  return held ? 0 : 1;
}

void rec_journal_set_sync(int32_t on) {
  sync_on.store(on ? 1 : 0);
}

int32_t rec_journal_sync() {
  return sync_on.load();
}

int64_t rec_test_journal_writes() {
  return writes_seen.load();
}

int32_t rec_journal_network(int16_t db) {
  return journalled(db) && journals[db].network.load() ? 1 : 0;
}

int64_t rec_test_journal_syncs() {
  return syncs_made.load();
}

void rec_test_fail_sync(int64_t n) {
  sync_fail_countdown.store(n);
}

void rec_test_kill_at_write(int64_t n, int32_t torn) {
  kill_torn.store(torn);
  kill_countdown.store(n);
}

void rec_test_pause_before_writes(uint32_t us) {
  pause_us.store(us);
}

void rec_test_checkpoint_every(uint32_t ops, int64_t bytes) {
  if (ops) checkpoint_ops.store(ops);
  if (bytes) checkpoint_bytes.store(bytes);
}

}  // extern "C"
