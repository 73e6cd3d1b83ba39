// Index search and stepping: the descent from the root to the first element not below a key
// under the process's index lock, exact lookups, steps that check every block against the
// search path and re-find their place after another process changed the tree, and wildcard
// searches over text keys.
#include "record/index_search.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/page_cache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "platform/win/thread.h"
#include "record/damage.h"
#include "record/format.h"
#include "record/record.h"
#include "record/upper.h"

namespace {

constexpr char msg_not_open[] = "Index not open";
constexpr char msg_no_index[] = "Index doesn't exist";
constexpr char msg_read_error[] = "Can't read index block";
constexpr char msg_sort_error[] = "Index sort error";
constexpr char msg_size_error[] = "Index element size error";
constexpr char msg_busy[] = "Index is busy, search given up";

constexpr int lock_waits = 1000;     // 1 ms waits for the index lock before a search gives up
constexpr int descent_tries = 10;    // a tree that changes under a search is descended again
constexpr int step_retries = 10;     // a step that keeps finding the tree changed gives up
constexpr uint32_t work_size = 300;  // element buffers: K + 16 bytes at most
constexpr int settle_tries = 1000;   // searches overlapped by writers before one is taken as it is
constexpr uint32_t message_max = 199;

std::atomic<uint32_t> search_word{0};  // the index lock: one search at a time per process

// Initial-exec: the engine is loaded with the program, and every search reaches these.
__attribute__((tls_model("initial-exec"))) thread_local int32_t last_exact = 0;
__attribute__((tls_model("initial-exec"))) thread_local int32_t last_status = ix_status_ok;
// wild_key and its length for a thread that has no work space.
thread_local uint8_t own_wild_key[ix_wild_key_size];
thread_local uint16_t own_wild_key_len = 0;

std::atomic<int32_t (*)()> interrupt_pressed{nullptr};
std::atomic<void (*)()> interrupt_reset{nullptr};

enum class place { key, first, last };

// A failure found while the index lock was held; reported once it is released.
struct failure {
  uint32_t flags = 0;
  const char *text = nullptr;
  int64_t dma = ix_report_no_block;
  const char *detail = "";
  bool named = true;  // the message names the handle's table and index
};

class search_hold {
 public:
  search_hold() = default;
  ~search_hold() { release(); }
  search_hold(const search_hold &) = delete;
  search_hold &operator=(const search_hold &) = delete;
  bool take() {
    for (int waits = 0; !win_spin_try(&search_word); ++waits) {
      if (waits >= lock_waits) return false;
      sb_sleep(1);
    }
    held_ = true;
    return true;
  }
  void release() {
    if (held_) win_spin_unlock(&search_word);
    held_ = false;
  }

 private:
  bool held_ = false;
};

void publish(const ix_outcome &o, ix_outcome *out) {
  last_exact = o.exact;
  last_status = o.status;
  // Outside libraries still read the shared bit; our callers use the per-thread answer.
  // A search mostly leaves the bit as the last one did: it is only written when it changes.
  std::atomic_ref<int64_t> word(globals_block()->shared_result);
  const bool was = (word.load(std::memory_order_relaxed) & ix_exact_bit) != 0;
  if (o.exact && !was) {
    word.fetch_or(ix_exact_bit, std::memory_order_relaxed);
  } else if (!o.exact && was) {
    word.fetch_and(static_cast<int64_t>(~static_cast<uint64_t>(ix_exact_bit) & 0xFFFFFFFFu),
                   std::memory_order_relaxed);
  }
  if (out) *out = o;
}

uint32_t key_length(const uint8_t *d) {
  return ix_desc_key_length(d);
}

bool all_zero(const uint8_t *p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// The file as it is on disk; the PathnamesMMD copy (upper case) only for a number the engine
// did not open itself.
std::string path_of(int16_t db) {
  if (const char *p = rec_db_path(db); *p) return p;
  global_block *g = globals_block();
  if (g->pathnames_mmd && db > 0 && sb_module_check(g->pathnames_mmd) == mmd_ok) {
    const unsigned char *t =
        reinterpret_cast<const unsigned char *>(fld_text(g->pathnames_mmd, 1, db));
    std::string s;
    for (; *t && *t != text_sep_element; ++t) s += static_cast<char>(*t);
    if (!s.empty()) return s;
  }
  return rec_db_path(db);
}

// The table name of a file for the messages, from the dictionary.
const char *table_name(int16_t db, uint16_t file) {
  return dadname(db, file, 0, 0);
}

void report(int16_t db, memory_module *h, const failure &f) {
  ix_report(f.flags, db, f.named ? h : nullptr, f.text, f.dma, f.detail);
}

// A block as the descent reads it: a whole image, or the pages of the calling thread's own
// operation that hold it (jnl_view_staged), looked at in place.
constexpr uint32_t view_pages = ix_block_size / jnl_page_bytes + 1;
struct block_bytes {
  const uint8_t *whole = nullptr;  // the image, when there is one
  const uint8_t *pages[view_pages] = {};
  uint32_t first = 0;  // where byte 0 of the block lies in pages[0]

  // Its n bytes at off (n <= work_size): in place when they lie in one page, else copied to
  // spare.
  const uint8_t *at(uint32_t off, uint32_t n, uint8_t *spare) const {
    if (whole) return whole + off;
    const uint32_t a = first + off;
    const uint32_t k = a / jnl_page_bytes, in = a % jnl_page_bytes;
    if (in + n <= jnl_page_bytes) return pages[k] + in;
    const uint32_t head = jnl_page_bytes - in;
    std::memcpy(spare, pages[k] + in, head);
    std::memcpy(spare + head, pages[k + 1], n - head);
    return spare;
  }
};

// The block at dma: in place in the operation's own pages where they hold it, else read into
// image.
// own: the calling thread is inside its own operation on db (jnl_owns).
bool read_block_bytes(int16_t db, bool own, int64_t dma, uint8_t *image, block_bytes *b) {
  if (own && dma > 0 && jnl_view_staged(db, dma, ix_block_size, b->pages, view_pages)) {
    b->whole = nullptr;
    b->first = static_cast<uint32_t>(dma % jnl_page_bytes);
    return true;
  }
  b->whole = image;
  return ix_read_block(db, dma, image);
}

// Position of the first element of a block not below key, in elements (n when none).
// d: the descriptor of the open handle searched; bytewise: ix_desc_bytewise_length of it.
uint32_t lower_bound(const block_bytes &block, uint32_t n, uint32_t l, const uint8_t *key,
                     const uint8_t *d, uint32_t bytewise) {
  uint8_t spare[work_size];
  const uint32_t compared = std::min(l, work_size);
  uint32_t lo = 0, hi = n;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint8_t *at = block.whole ? block.whole + ix_block_first + mid * l
                                    : block.at(ix_block_first + mid * l, compared, spare);
    if ((bytewise ? ix_compare_bytewise(at, key, bytewise) : ix_compare_key_desc(at, key, d)) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The descent of ixbest, with the index lock held. A separator that does not match its child
// means a writer is between the writes of a split: the descent is tried again before it is
// taken for damage.
int64_t descend(int16_t db, memory_module *h, uint8_t *d, uint8_t *element, place where,
                ix_outcome &o, failure &f, ix_leaf *leaf) {
  const uint32_t K = key_length(d);
  const uint32_t e = K + ix_mldma_size;
  const uint32_t bytewise = where == place::key ? ix_desc_bytewise_length(d) : 0;
  uint8_t own_block[ix_block_size];
  // With a leaf asked for, the leaf is read into its image unless it lies whole in the
  // operation's own pages (every level that does not is read there too).
  uint8_t *image = leaf ? leaf->image : own_block;
  uint8_t parent[work_size];
  uint8_t spare[work_size];
  if (leaf) leaf->dma = 0;
  const bool own = jnl_owns(db);

  for (int attempt = 0;; ++attempt) {
    int64_t dma = ix_desc_root_dma(d);
    bool moved = false;  // a block did not fit its parent: the tree moved under the descent
    for (uint32_t level = 0; level < ix_path_levels; ++level) {
      block_bytes block;
      if (!read_block_bytes(db, own, dma, image, &block)) {
        f = {msg_damage, msg_read_error, dma, ", torin() err"};
        return 0;
      }
      const uint8_t *head = block.at(0, ix_block_first, spare);
      const bool branch = ix_block_is_branch(head);
      const uint32_t l = ix_element_size(K, branch);
      const uint16_t used = ix_block_used_bytes(head);
      if (level == 0) {
        ix_desc_set_root_counter(d, get_u32le(block.at(ix_block_counter, sizeof(uint32_t), spare)));
        if (!ix_block_used_sound(used)) {
          f = {msg_damage, msg_read_error, dma, ", Offset err"};
          return 0;
        }
      } else if (!ix_block_used_sound(used) || used < ix_block_first + l ||
                 std::memcmp(block.at(used - l, e, spare), parent, e) != 0) {
        moved = true;
        break;
      }
      const uint32_t n = (used - ix_block_first) / l;
      uint32_t i = 0;
      bool compared = false;
      if (where == place::last) {
        i = n ? n - 1 : 0;
      } else if (where == place::key) {
        i = lower_bound(block, n, l, element, d, bytewise);
        compared = n > 0;
      }
      if (branch) {
        if (n == 0) {  // a branch without children leads nowhere
          moved = true;
          break;
        }
        if (i >= n) i = n - 1;  // above every separator: the last child
        const uint8_t *p = block.at(ix_block_first + i * l, l, spare);
        ix_path_put(d, level, {dma, static_cast<uint16_t>(ix_block_first + i * l), used});
        std::memcpy(parent, p, e);
        dma = ix_element_child(p, K);
        continue;
      }
      ix_path_put(d, level, {dma, static_cast<uint16_t>(ix_block_first + i * l), used});
      if (level + 1 < ix_path_levels) ix_path_put(d, level + 1, {0, 0, 0});
      if (leaf) {
        leaf->dma = dma;
        leaf->in_pages = !block.whole;
      }
      if (n == 0 && where != place::key) return 0;
      if (i >= n) {
        std::memset(element, 0, e);
        return 0;
      }
      const uint8_t *p = block.at(ix_block_first + i * l, l, spare);
      o.exact = !compared || ix_compare_key_desc(p, element, d) == 0;
      std::memcpy(element, p, e);
      o.mldma = ix_element_mldma(p, K);
      return o.mldma;
    }
    if (!moved || attempt + 1 >= descent_tries) {  // fifteen branch levels: a loop in the tree
      f = {msg_damage, msg_sort_error};
      return 0;
    }
    sb_sleep(1);
  }
}

// One search under the process's index lock; false when the lock stayed taken (reported).
bool search_once(int16_t db, memory_module *h, uint8_t *element, place where, ix_outcome &o,
                 failure &f, ix_leaf *leaf) {
  search_hold lock;
  if (!lock.take()) {
    o.status = ix_status_busy;
    // Naming the table would need the lock that is not to be had.
    const uint8_t *d = h && h->valid ? ix_handle_desc(h) : nullptr;
    std::string m = std::string(msg_busy) + " file=" + path_of(db);
    if (d) m += ", index= " + std::to_string(ix_desc_index_no(d));
    msg_show(msg_engine_fault, m.c_str());
    return false;
  }
  uint8_t *d = h && h->valid ? ix_handle_desc(h) : nullptr;
  if (!d) {
    f = {msg_damage, msg_not_open, ix_report_no_block, "", false};
  } else if (ix_desc_root_dma(d) == 0) {
    f = {msg_damage, msg_no_index};
  } else if (key_length(d) == 0) {
    f = {msg_damage, msg_read_error, ix_report_header,
         sb_net_ok() ? ", index handle damaged" : ", network connection has failed"};
  } else if (!element) {
    f = {msg_damage, msg_size_error};
  } else {
    descend(ix_database(db, d), h, d, element, where, o, f, leaf);
  }
  return true;
}

// Bytes of the caller's element that a search may change, 0 when there is no element.
// d: the handle's descriptor, null when the handle is not open.
uint32_t element_bytes(const uint8_t *d, const uint8_t *element) {
  if (!d || !element) return 0;
  const uint32_t e = key_length(d) + ix_mldma_size;
  return e <= work_size ? e : 0;
}

// The database whose journal tells whether h's tree changed under a search.
int16_t tree_database(int16_t db, const uint8_t *d) {
  return d ? ix_database(db, d) : db;
}

// Searches take no lock between workstations: a search that another process's operation
// overlapped may have read half of its change. It is made again; after a few tries it takes the
// index lock of its file, which keeps writers off the tree (they hold it for all of their index
// upkeep), so that a stream of writes cannot starve it.
class read_guard {
 public:
  // d: the searched handle's descriptor (looked up once by the search), null when not open.
  read_guard(int16_t db, const uint8_t *d) : db_(db), d_(d) {}
  ~read_guard() { unlock(); }
  read_guard(const read_guard &) = delete;
  read_guard &operator=(const read_guard &) = delete;

  // Before one try; false when it is to wait for a writer instead.
  bool begin(int attempt) {
    if (!d_ || ix_database(db_, d_) != db_) return true;  // the temporary library: no journal
    if (!locked_ && attempt >= optimistic_tries) lock(ix_desc_file_no(d_));
    if (locked_ || locked_here(ix_desc_file_no(d_))) {
      jnl_read_locked(db_);
      counter_ = 0;
      return true;
    }
    // A writer's operation in another process is putting its changes out: they take a few
    // microseconds, waited for here without counting as a try (only a try that the writer
    // overlapped counts towards the lock).
    for (int wait = 0; wait < writer_waits; ++wait) {
      if (jnl_read_begin(db_, &counter_)) return true;
      win_sleep(0);
    }
    return false;
  }
  // After the try: true when it stands.
  bool settled() { return jnl_read_settled(db_, counter_); }
  // The journal's change counter the try began with; 0 when it tells nothing (no journal, an
  // operation of our own, or read under the lock).
  uint64_t counter() const { return counter_; }

 private:
  // A search's lock makes a writer that keeps the journal lock hand it over at once and pause
  // (hundreds of microseconds of the writer's, and the search's own wait): beside a writer that
  // never pauses a run of 8 overlapped tries came a hundred times a second, one of 32 hardly
  // ever, while a search that a stream of writes keeps overlapping still gets the lock.
  static constexpr int optimistic_tries = 32;
  static constexpr int writer_waits = 256;  // yields for a writer's changes to go out

  // This process holds the index lock of file (or the whole database) for its own reasons.
  // An entry that a cache batch keeps after its release holds nothing: no screen of this
  // process is inside the tree under it.
  bool locked_here(uint16_t file) {
    if (!lock_table_may_hold_tree(db_)) return false;
    cache_hold t;
    return lock_table_holds_either(db_, lock_key_index(file), lock_key_database);
  }
  void lock(uint16_t file) {
    if (!rec_pws()) return;
    key_ = lock_key_index(file);
    lock_set_search_grants(true);
    locked_ = rcdlok(db_, low_word(key_), high_word(key_)) > 0;
    lock_set_search_grants(false);
  }
  void unlock() {
    if (locked_) {
      rcdunlok(db_, low_word(key_), high_word(key_));
      // A cache batch would keep the lock in the file, from the writers that this search
      // waited for: a search writes nothing, and lets it go at once.
      cache_end_idle_batch(0);
    }
    locked_ = false;
  }

  int16_t db_;
  const uint8_t *d_;
  uint64_t counter_ = 0;
  int64_t key_ = 0;
  bool locked_ = false;
};

int64_t best(int16_t db, memory_module *h, uint8_t *element, place where, ix_outcome *out,
             ix_leaf *leaf = nullptr) {
  ix_outcome o{0, 0, ix_status_ok};
  if (leaf) leaf->dma = 0;
  if (db == 0) {
    publish(o, out);
    return 0;
  }
  failure f;
  // Searches take no lock between workstations: a search that another process's operation
  // overlapped may have read half of its change, and is made again.
  // The handle is checked here once for the guard; each try checks it again before it reads.
  const uint8_t *d = h && h->valid ? ix_handle_desc(h) : nullptr;
  const int16_t tree_db = tree_database(db, d);
  const uint32_t e = element_bytes(d, element);
  uint8_t saved[work_size];
  if (e) std::memcpy(saved, element, e);
  read_guard guard(tree_db, d);
  for (int attempt = 0;; ++attempt) {
    if (!guard.begin(attempt)) continue;
    o = {0, 0, ix_status_ok};
    f = failure{};
    if (!search_once(db, h, element, where, o, f, leaf)) {
      publish(o, out);
      return 0;
    }
    if (guard.settled() || attempt >= settle_tries) break;
    if (e) std::memcpy(element, saved, e);
  }
  if (f.text) {
    if (leaf) leaf->dma = 0;
    o = {0, 0, ix_status_failed};
    publish(o, out);
    report(tree_database(db, h && h->valid ? ix_handle_desc(h) : nullptr), h, f);
    return 0;
  }
  publish(o, out);
  return o.mldma;
}

// A fresh handle of the same index from the outside index library, copied into h (which the
// caller keeps): true when h is sound again.
bool refill_handle(int16_t db, memory_module *h, uint8_t *d) {
  // The outside index library opens it; a process may lack that library.
  const auto idx_open = rec_index_entries_now().idx_open;
  if (!idx_open) return false;
  memory_module *fresh = idx_open(db, static_cast<int16_t>(ix_desc_file_no(d)),
                                  static_cast<int16_t>(ix_desc_index_no(d)));
  uint8_t *nd = fresh ? ix_handle_desc(fresh) : nullptr;
  const bool ok = nd && ix_desc_key_length(nd) <= ix_key_max;
  if (ok) std::memcpy(d, nd, ix_desc_size);
  if (fresh) sb_free_module(fresh);
  return ok;
}

// The last leaf a step of this thread read whole, and the root's change counter it found: still
// the file's bytes while nothing was written to the database since (the journal's change
// counter, which every operation of every process raises, and this process's own writes are
// where they were), so that the next step in the same leaf reads nothing.
struct leaf_memo {
  int16_t db = 0;        // 0: nothing kept
  uint64_t counter = 0;  // the journal's change counter then
  uint64_t epoch = 0;    // rec_db_write_epoch then
  int64_t dma = 0;       // the leaf
  int64_t root_dma = 0;  // the root whose counter is kept
  uint32_t root_counter = 0;
  bool has_leaf = false;
  uint8_t leaf[ix_block_size] = {};
};
// Constant-initialised: a step reaches it with no guard or TLS call of its own.
constinit __attribute__((tls_model("initial-exec"))) thread_local leaf_memo memo;

// A step of one that stays inside the leaf kept by this thread's last step: answered from the
// kept image when the journal and this process's writes show that nothing was written since
// it was read, the caller's element is the one the cursor stands on and the tree's shape is
// the one the descriptor last saw. False leaves the step to the full path (nothing changed).
bool step_in_kept_leaf(int16_t db, memory_module *h, uint8_t *d, uint8_t *buf, int16_t step,
                       ix_outcome &o) {
  if (memo.db != db || !memo.has_leaf || (step != 1 && step != -1)) return false;
  int level = -1;
  for (uint32_t i = 0; i < ix_path_levels; ++i) {
    if (ix_path_get(d, i).dma == 0) break;
    level = static_cast<int>(i);
  }
  if (level < 0) return false;
  const ix_path_level p = ix_path_get(d, static_cast<uint32_t>(level));
  const int64_t root_dma = ix_desc_root_dma(d);
  if (p.dma != memo.dma || !root_dma || memo.root_dma != root_dma ||
      memo.root_counter != ix_desc_root_counter(d)) {
    return false;
  }
  const uint32_t K = key_length(d);
  const uint32_t l = ix_element_size(K, false);
  const uint8_t *leaf = memo.leaf;
  const uint16_t used = ix_block_used_bytes(leaf);
  if (ix_block_is_branch(leaf) || ix_block_key_length(leaf) != K || used != p.used ||
      !ix_block_used_sound(used)) {
    return false;
  }
  const int64_t off = p.offset;
  const int64_t next = off + step * static_cast<int64_t>(l);
  if (off < ix_block_first || off + l > used || next < ix_block_first || next + l > used)
    return false;
  // The cursor's own element, as the last step handed it out.
  if (std::memcmp(leaf + off, buf, l) != 0) return false;
  // The kept image is the file's only while nothing was written meanwhile: no operation of
  // any process (the journal's counter, even and the same) and none of this process.
  uint64_t counter = 0;
  if (!jnl_read_begin(db, &counter) || counter == 0 || counter != memo.counter ||
      memo.epoch != rec_db_write_epoch(db)) {
    return false;
  }
  const uint8_t *e = leaf + next;
  const int64_t from = ix_element_mldma(buf, K);
  const int64_t to = ix_element_mldma(e, K);
  // Two elements of one index differ unless one of them has no mlDMA and the keys are equal.
  o.exact = from && to && from != to ? 0 : str_compare_key(e, buf, h) == 0;
  std::memcpy(buf, e, l);
  ix_path_put(d, static_cast<uint32_t>(level), {p.dma, static_cast<uint16_t>(next), p.used});
  o.mldma = to;
  o.status = ix_status_ok;
  return true;
}

// One ixstep: the caller's element, its re-finds and its moves. A cursor stands on a leaf
// element (or past the end of a leaf after a re-find above every element) and every block it
// reads is checked against the search path: a mismatch means the tree changed, and the step
// starts again from the caller's element.
class stepper {
 public:
  stepper(int16_t db, memory_module *h, uint8_t *d, uint8_t *element, int16_t step,
          uint64_t counter)
      : db_(db), h_(h), d_(d), buf_(element), step_(step), counter_(counter) {
    K_ = key_length(d);
    e_ = K_ + ix_mldma_size;
    std::memcpy(saved_, element, e_);
  }

  int64_t run(ix_outcome &o) {
    const int64_t root_dma = ix_desc_root_dma(d_);
    if (!root_dma) return fail(msg_no_index, ix_report_no_block, "", o);
    // Of the root only its change counter is wanted here.
    uint32_t root_counter = 0;
    if (memo_fresh() && memo.root_dma == root_dma) {
      root_counter = memo.root_counter;
    } else {
      uint8_t counter[4];
      const int64_t at = root_dma + ix_block_counter;
      if (!torin(db_, low_word(at), high_word(at), sizeof counter, counter)) {
        return fail(msg_read_error, root_dma, ", torin() err", o);
      }
      root_counter = get_u32le(counter);
      if (counter_) {
        if (!memo_fresh()) memo_start();
        memo.root_dma = root_dma;
        memo.root_counter = root_counter;
      }
    }
    bool refind = false;
    if (root_counter != ix_desc_root_counter(d_)) {
      ix_desc_set_root_counter(d_, root_counter);
      refind = true;
    }
    bool refound = false;
    for (;;) {
      if (refind) {
        if (!find_again(o)) return 0;
        refound = true;
      }
      const walk_result r = walk(refound, o);
      if (r == walk_result::done) return o.mldma;
      if (r == walk_result::changed && ++retries_ > step_retries) {
        // The tree keeps changing under the step, or does not fit its path: it ends here,
        // with no element, and says so rather than look like the end of the index.
        return fail(msg_sort_error, ix_report_no_block, "", o);
      }
      refind = true;
    }
  }

  // Tells of the failure of the last run (once the step is known not to have been overlapped
  // by a writer).
  void report_failure() {
    if (failed_.text) ix_report(msg_damage, db_, h_, failed_.text, failed_.dma, failed_.detail);
  }

 private:
  struct step_failure {
    const char *text = nullptr;  // null: none
    int64_t dma = ix_report_no_block;
    const char *detail = "";
  };
  step_failure failed_;  // what the last run would report
  enum class walk_result { done, changed, stale };
  enum class move_result { moved, end, changed, failed };

  int64_t fail(const char *text, int64_t dma, const char *detail, ix_outcome &o) {
    o = {0, 0, ix_status_failed};
    failed_ = {text, dma, detail ? detail : ""};
    return 0;
  }

  // ixbest from the caller's element, its mlDMA lowered by one: the element itself is found
  // when it still exists, the one above it when it was deleted.
  bool find_again(ix_outcome &o) {
    std::memcpy(buf_, saved_, e_);
    const int64_t m = ix_element_mldma(buf_, K_);
    if (m) ix_element_set_mldma(buf_, K_, m - 1);
    ix_outcome inner;
    best(db_, h_, buf_, place::key, &inner);
    if (inner.status != ix_status_ok) {
      o = {0, 0, inner.status};
      return false;
    }
    return true;
  }

  int deepest_level() const {
    int level = -1;
    for (uint32_t i = 0; i < ix_path_levels; ++i) {
      if (ix_path_get(d_, i).dma == 0) break;
      level = static_cast<int>(i);
    }
    return level;
  }

  // Reads the block of a path level into b: false when it cannot be read or its used count is
  // not the one the path remembers.
  bool read_level(int level, uint8_t *b) {
    const ix_path_level p = ix_path_get(d_, level);
    if (!ix_read_block(db_, p.dma, b)) return false;
    const uint16_t used = ix_block_used_bytes(b);
    return ix_block_used_sound(used) && used == p.used;
  }

  // Reads the leaf of a path level into blk_ as read_level does; a step of one element that
  // stays in the leaf needs only the block's head, the element the cursor stands on and its
  // neighbour, each at its place in blk_.
  bool memo_fresh() const {
    return counter_ && memo.db == db_ && memo.counter == counter_ &&
           memo.epoch == rec_db_write_epoch(db_);
  }
  // Begins a memo for this database as it is now.
  void memo_start() {
    memo.db = db_;
    memo.counter = counter_;
    memo.epoch = rec_db_write_epoch(db_);
    memo.root_dma = 0;
    memo.has_leaf = false;
  }
  // The leaf at dma was read whole into b.
  void memo_leaf(int64_t dma, const uint8_t *b) {
    if (!counter_) return;
    if (!memo_fresh()) memo_start();
    memo.dma = dma;
    memo.has_leaf = true;
    std::memcpy(memo.leaf, b, ix_block_size);
  }

  bool read_leaf(int level, int16_t step) {
    const ix_path_level p = ix_path_get(d_, level);
    if (memo_fresh() && memo.has_leaf && memo.dma == p.dma) {
      const uint16_t used = ix_block_used_bytes(memo.leaf);
      if (!ix_block_used_sound(used) || used != p.used) return false;
      // A step of one inside the leaf looks at the head and two elements only.
      const int64_t next = static_cast<int64_t>(off_) + step * static_cast<int64_t>(l_);
      if ((step == 1 || step == -1) && off_ >= ix_block_first && off_ + l_ <= used &&
          next >= ix_block_first && next + l_ <= used) {
        const uint32_t from = static_cast<uint32_t>(std::min<int64_t>(off_, next));
        std::memcpy(blk_, memo.leaf, ix_block_first);
        std::memcpy(blk_ + from, memo.leaf + from, 2 * l_);
      } else {
        std::memcpy(blk_, memo.leaf, ix_block_size);
      }
      return true;
    }
    if (step != 1 && step != -1) {
      if (!read_level(level, blk_)) return false;
      if (!ix_block_is_branch(blk_)) memo_leaf(p.dma, blk_);
      return true;
    }
    if (p.dma <= 0 || !torin(db_, low_word(p.dma), high_word(p.dma), ix_block_first, blk_))
      return false;
    const uint16_t used = ix_block_used_bytes(blk_);
    if (!ix_block_used_sound(used) || used != p.used || ix_block_is_branch(blk_)) return false;
    const int64_t next = static_cast<int64_t>(off_) + step * static_cast<int64_t>(l_);
    if (off_ < ix_block_first || off_ + l_ > used || next < ix_block_first || next + l_ > used) {
      if (!read_level(level, blk_)) return false;  // it climbs out of the leaf: the whole block
      memo_leaf(p.dma, blk_);
      return true;
    }
    if (counter_) {
      // Steps through this leaf follow: it is read whole once, and kept.
      if (!read_level(level, blk_)) return false;
      memo_leaf(p.dma, blk_);
      return true;
    }
    const uint32_t from = static_cast<uint32_t>(std::min<int64_t>(off_, next));
    const int64_t at = p.dma + from;
    return torin(db_, low_word(at), high_word(at), 2 * l_, blk_ + from) != nullptr;
  }

  void set_offset(int level, uint32_t off) {
    ix_path_level p = ix_path_get(d_, level);
    p.offset = static_cast<uint16_t>(off);
    ix_path_put(d_, level, p);
  }

  walk_result walk(bool refound, ix_outcome &o) {
    level_ = deepest_level();
    if (level_ < 0) {
      if (!refound) return walk_result::stale;
      fail(msg_sort_error, ix_report_no_block, "", o);
      return walk_result::done;
    }
    l_ = ix_element_size(K_, false);
    off_ = ix_path_get(d_, level_).offset;
    if (!read_leaf(level_, step_) || ix_block_is_branch(blk_)) return walk_result::changed;
    used_ = ix_block_used_bytes(blk_);
    const bool at_element = off_ >= ix_block_first && off_ + l_ <= used_;
    if (!refound && (!at_element || str_compare_key(blk_ + off_, saved_, h_) != 0)) {
      return walk_result::stale;
    }
    const int dir = step_ < 0 ? -1 : 1;
    const int moves = step_ < 0 ? -step_ : step_;
    if (moves == 0 && !at_element) return end_of_index(1, o);
    for (int m = 0; m < moves; ++m) {
      switch (move_one(dir)) {
        case move_result::moved:
          break;
        case move_result::end:
          return end_of_index(dir, o);
        case move_result::changed:
          return walk_result::changed;
        case move_result::failed:
          fail(msg_read_error, unreadable_, ", torin() err", o);
          return walk_result::done;
      }
    }
    return land(o);
  }

  // One element in direction dir: within the leaf, or up to the first parent that has a
  // neighbour and down to that neighbour's first (forward) or last (backward) element.
  move_result move_one(int dir) {
    const int64_t next = static_cast<int64_t>(off_) + dir * static_cast<int64_t>(l_);
    if (next >= ix_block_first && next + l_ <= used_) {
      off_ = static_cast<uint32_t>(next);
      set_offset(level_, off_);
      return move_result::moved;
    }
    int level = level_;
    uint8_t *blk = blk_, *other = other_;
    uint32_t used = used_, l = l_;
    int64_t poff = 0;
    const uint32_t branch_l = ix_element_size(K_, true);
    for (;;) {
      // Climb one level: the parent's element at the path offset must still lead here.
      uint8_t last[work_size] = {};
      if (used >= ix_block_first + l) std::memcpy(last, blk + used - l, e_);
      const int64_t child = ix_path_get(d_, level).dma;
      ix_path_put(d_, level, {0, 0, 0});
      if (level == 0) return move_result::end;
      --level;
      if (!read_level(level, blk) || !ix_block_is_branch(blk)) return move_result::changed;
      used = ix_block_used_bytes(blk);
      l = branch_l;
      poff = ix_path_get(d_, level).offset;
      if (poff < ix_block_first || poff + l > used || std::memcmp(blk + poff, last, e_) != 0 ||
          ix_element_child(blk + poff, K_) != child) {
        return move_result::changed;
      }
      // Sideways in this parent, then down; an empty child is passed over.
      for (;;) {
        poff += dir * static_cast<int64_t>(l);
        if (poff < ix_block_first || poff + l > used) break;  // no neighbour here: climb on
        if (ix_element_child(blk + poff, K_) == 0) break;
        set_offset(level, static_cast<uint32_t>(poff));
        const move_result down = descend_to(level, blk, other, poff, dir);
        if (down != move_result::end) return down;
      }
    }
  }

  // Descends from the separator at poff of the branch block blk (level) to the first or last
  // leaf element below it. end: that child is empty, and the caller moves on in blk, which is
  // left as it was; deeper down the parents' images are not needed again.
  move_result descend_to(int level, uint8_t *blk, uint8_t *other, int64_t poff, int dir) {
    uint8_t sep[work_size];
    std::memcpy(sep, blk + poff, e_);
    int64_t cdma = ix_element_child(blk + poff, K_);
    uint8_t *cur = other, *spare = blk;
    for (bool first = true;; first = false) {
      if (level + 1 >= static_cast<int>(ix_path_levels)) return move_result::changed;
      if (!ix_read_block(db_, cdma, cur)) {
        unreadable_ = cdma;
        return move_result::failed;
      }
      const uint16_t cused = ix_block_used_bytes(cur);
      const bool branch = ix_block_is_branch(cur);
      const uint32_t cl = ix_element_size(K_, branch);
      if (!ix_block_used_sound(cused)) return move_result::changed;
      if (cused < ix_block_first + cl) return first ? move_result::end : move_result::changed;
      if (std::memcmp(cur + cused - cl, sep, e_) != 0) return move_result::changed;
      const uint32_t n = (cused - ix_block_first) / cl;
      const uint32_t coff = ix_block_first + (dir > 0 ? 0 : (n - 1) * cl);
      ++level;
      ix_path_put(d_, level, {cdma, static_cast<uint16_t>(coff), cused});
      if (!branch) {
        if (level + 1 < static_cast<int>(ix_path_levels)) ix_path_put(d_, level + 1, {0, 0, 0});
        if (cur != blk_) std::memcpy(blk_, cur, ix_block_size);
        memo_leaf(cdma, blk_);
        level_ = level;
        used_ = cused;
        l_ = cl;
        off_ = coff;
        return move_result::moved;
      }
      std::memcpy(sep, cur + coff, e_);
      cdma = ix_element_child(cur + coff, K_);
      std::swap(cur, spare);
    }
  }

  walk_result land(ix_outcome &o) {
    const uint8_t *p = blk_ + off_;
    if (ix_block_key_length(blk_) != K_) {
      fail(msg_size_error, ix_report_no_block, "", o);
      return walk_result::done;
    }
    std::memcpy(buf_, p, e_);
    o.mldma = ix_element_mldma(p, K_);
    o.exact = str_compare_key(buf_, saved_, h_) == 0 ? 1 : 0;
    o.status = ix_status_ok;
    return walk_result::done;
  }

  // Forward the caller's key stays, with mlDMA 0; backward the first element does.
  walk_result end_of_index(int dir, ix_outcome &o) {
    if (dir > 0) {
      std::memcpy(buf_, saved_, K_);
    } else {
      std::memset(buf_, 0, e_);
      ix_outcome inner;
      best(db_, h_, buf_, place::first, &inner);
    }
    ix_element_set_mldma(buf_, K_, 0);
    o = {0, 0, ix_status_ok};
    return walk_result::done;
  }

  int16_t db_;
  memory_module *h_;
  uint8_t *d_;
  uint8_t *buf_;
  int16_t step_;
  uint64_t counter_;  // the journal's change counter this try began with, 0 = none
  uint32_t K_ = 0;
  uint32_t e_ = 0;
  int retries_ = 0;
  int64_t unreadable_ = 0;  // the block a move could not read
  // The cursor: the leaf it stands in, its image, used count, element size and offset.
  int level_ = 0;
  uint32_t used_ = 0;
  uint32_t l_ = 0;
  uint32_t off_ = 0;
  uint8_t saved_[work_size] = {};
  uint8_t blk_[ix_block_size];
  uint8_t other_[ix_block_size];
};

// Wildcard searches.

uint8_t upper(uint8_t c) {
  return static_cast<uint8_t>(str_upper_char(c));
}

// The key still agrees with the image's literal prefix, letter case aside. Without a '?' the
// whole image must agree, its text part ending at a NUL.
bool prefix_agrees(const uint8_t *key, const uint8_t *image, uint32_t K, uint32_t fixed,
                   bool has_wild, uint32_t prefix_len) {
  const uint32_t n = has_wild ? std::min(prefix_len, K) : K;
  for (uint32_t j = 0; j < n; ++j) {
    const uint8_t a = upper(key[j]);
    const uint8_t b = j < ix_wild_pattern_size ? upper(image[j]) : 0;
    if (!has_wild && j >= fixed && a == 0 && b == 0) return true;
    if (a != b) return false;
  }
  return true;
}

enum class wild_check { match, step_on, mismatch };

wild_check check_wild(const uint8_t *key, const uint8_t *image, uint32_t K, uint32_t fixed) {
  for (uint32_t j = 0; j < fixed; ++j)
    if (key[j] != image[j]) return wild_check::mismatch;
  bool wild_seen = false;
  for (uint32_t j = fixed; j < K; ++j) {
    const uint8_t c = j < ix_wild_pattern_size ? image[j] : 0;
    if (c == 0) return wild_check::match;
    if (c == '?') {
      wild_seen = true;
      continue;
    }
    if (c != key[j]) return wild_seen ? wild_check::step_on : wild_check::mismatch;
  }
  return wild_check::match;
}

// Bytes of the fixed segments in front of the first text segment.
uint32_t fixed_part(const uint8_t *d, uint32_t K, bool *too_wide) {
  uint32_t pos = 0;
  *too_wide = false;
  for (uint32_t k = 0; k < ix_segment_count; ++k) {
    const ix_segment s = ix_segment_get(d, k);
    if (s.flags == 0 || (s.flags & 0x0F) == ix_kind_text || ix_segment_ends_list(&s)) break;
    const uint32_t span = ix_segment_span(&s);
    if (span > ix_wild_fixed_max) {
      *too_wide = true;
      return 0;
    }
    if (pos + span > std::min<uint32_t>(K, ix_wild_pattern_size)) break;
    pos += span;
  }
  return pos;
}

}  // namespace

int16_t ix_database(int16_t db, const uint8_t *desc) {
  return desc && (ix_desc_flag_bits(desc) & ix_flag_temp_lib) ? ix_temp_database : db;
}

bool ix_read_block(int16_t db, int64_t dma, uint8_t *block) {
  if (dma <= 0) return false;
  return rec_read_owned(db, dma, ix_block_size, block) ||
         torin(db, low_word(dma), high_word(dma), ix_block_size, block) != nullptr;
}

bool ix_write_block(int16_t db, int64_t dma, const uint8_t *block) {
  if (dma < db_header_bytes) return false;
  return rec_write_owned(db, dma, ix_block_size, block) ||
         torout(db, low_word(dma), high_word(dma), ix_block_size, block) == 1;
}

int64_t ix_search(int16_t db, memory_module *h, uint8_t *element, ix_outcome *out, ix_leaf *leaf) {
  return best(db, h, element, place::key, out, leaf);
}

void ix_report(uint32_t flags, int16_t db, memory_module *h, const char *text, int64_t dma,
               const char *detail) {
  std::string m = text ? text : "";
  m += " file=" + path_of(db);
  if (const uint8_t *d = h ? ix_handle_desc(h) : nullptr) {
    const uint16_t file = ix_desc_file_no(d);
    if (file == 0) {
      m += ", table= unknown";
    } else {
      const char *name = table_name(db, file);
      m += ", table=";
      m += name ? name : "";
    }
    m += ", index= " + std::to_string(ix_desc_index_no(d));
  }
  if (dma == ix_report_header) {
    m += ", INX header error";
  } else if (dma != ix_report_no_block) {
    m += ", DMA=" + std::to_string(dma);
  }
  m += detail ? detail : "";
  if (m.size() > message_max) m.resize(message_max);
  // A damaged block is told once, in plain words; the engine's account goes with it.
  const uint8_t *d = h ? ix_handle_desc(h) : nullptr;
  if (flags == msg_damage && d && dma > 0) {
    const uint16_t file = ix_desc_file_no(d);
    const char *name = file ? table_name(db, file) : nullptr;
    rec_damage_report(db, dma,
                      "the index " + std::to_string(ix_desc_index_no(d)) + " of the table " +
                          (name && *name ? std::string(name)
                           : file == 1   ? std::string("dictionary")
                                         : std::to_string(file)) +
                          " (its block at byte " + std::to_string(dma) + ")",
                      m);
    return;
  }
  msg_show(flags, m.c_str());
}

extern "C" {

int64_t ixbest_ex(int16_t db, memory_module *h, void *element, ix_outcome *out) {
  place where = place::key;
  if (PWS *w = rec_pws()) {
    if (w->pws_flags6 & pws6_first) {
      where = place::first;
    } else if (w->pws_flags6 & pws6_last) {
      where = place::last;
    }
    w->pws_flags6 &= ~(pws6_first | pws6_last);
  }
  return best(db, h, static_cast<uint8_t *>(element), where, out);
}

int64_t ixbest(int16_t db, memory_module *h, void *element) {
  return ixbest_ex(db, h, element, nullptr);
}

int64_t ixexac_ex(int16_t db, memory_module *h, void *element, ix_outcome *out) {
  uint8_t saved[work_size];
  const uint8_t *d = h && h->valid ? ix_handle_desc(h) : nullptr;
  const uint32_t e = d ? key_length(d) + ix_mldma_size : 0;
  if (d && element) std::memcpy(saved, element, e);
  ix_outcome o;
  best(db, h, static_cast<uint8_t *>(element), place::key, &o);
  if (!o.exact || o.status != ix_status_ok) {
    if (d && element) std::memcpy(element, saved, e);
    o.mldma = 0;
    o.exact = 0;
  }
  publish(o, out);
  return o.mldma;
}

int64_t ixexac(int16_t db, memory_module *h, void *element) {
  return ixexac_ex(db, h, element, nullptr);
}

int64_t ixstep_ex(int16_t db, memory_module *h, void *element, int16_t step, ix_outcome *out) {
  ix_outcome o{0, 0, ix_status_failed};
  uint8_t *d = h && h->valid ? ix_handle_desc(h) : nullptr;
  if (!d) {
    publish(o, out);
    ix_report(msg_damage, db, nullptr, msg_not_open, ix_report_no_block, "");
    return 0;
  }
  db = ix_database(db, d);
  if (key_length(d) > ix_key_max && !refill_handle(db, h, d)) {
    publish(o, out);
    ix_report(msg_damage, db, h, msg_size_error, ix_report_no_block, "");
    return 0;
  }
  uint8_t *buf = static_cast<uint8_t *>(element);
  if (!buf) {
    publish(o, out);
    ix_report(msg_damage, db, h, msg_size_error, ix_report_no_block, "");
    return 0;
  }
  const uint32_t e = key_length(d) + ix_mldma_size;
  if (step >= -1 && step <= 1 && all_zero(buf, e)) {
    return best(db, h, buf, step < 0 ? place::last : place::first, out);
  }
  if (step_in_kept_leaf(db, h, d, buf, step, o)) {
    publish(o, out);
    return o.mldma;
  }
  uint8_t saved[work_size];
  std::memcpy(saved, buf, e);
  read_guard guard(db, d);
  for (int attempt = 0;; ++attempt) {
    if (!guard.begin(attempt)) continue;
    stepper s(db, h, d, buf, step, guard.counter());  // its two block images on the stack
    o = {0, 0, ix_status_ok};
    s.run(o);
    if (guard.settled() || attempt >= settle_tries) {
      s.report_failure();
      break;
    }
    std::memcpy(buf, saved, e);
  }
  publish(o, out);
  return o.mldma;
}

int64_t ixstep(int16_t db, memory_module *h, void *element, int16_t step) {
  return ixstep_ex(db, h, element, step, nullptr);
}

int64_t idxwld(int16_t db, ix_wild_block *b) {
  if (auto reset = interrupt_reset.load()) reset();
  if (!b) return 0;
  PWS *w = rec_pws();
  uint8_t *wild_key = w ? w->wild_key : own_wild_key;
  uint16_t *wild_len = w ? &w->wild_key_len : &own_wild_key_len;
  if (db == 0 && w) db = static_cast<int16_t>(w->db_number);
  memory_module *h = b->handle;
  const uint8_t *d = h && h->valid ? ix_handle_desc(h) : nullptr;
  if (!d) {
    b->done = 1;
    ix_report(msg_damage, db, nullptr, msg_not_open, ix_report_no_block, "");
    return 0;
  }
  const uint32_t K = key_length(d);
  bool too_wide = false;
  const uint32_t fixed = fixed_part(d, K, &too_wide);
  int64_t r = 0;
  if (!b->started) {
    b->started = 1;
    b->step = 1;
    *wild_len = static_cast<uint16_t>(K);
    if (K == 0 || K > ix_element_max || too_wide) {
      b->done = 1;
      ix_report(msg_damage, db, h, msg_size_error, ix_report_no_block, "");
      return 0;
    }
    std::memset(wild_key, 0, ix_wild_key_size);
    b->key = wild_key;
    std::memcpy(wild_key, b->pattern, fixed);
    const uint32_t end = std::min<uint32_t>(K, ix_wild_pattern_size);
    for (uint32_t j = fixed; j < end; ++j) {
      const uint8_t c = b->pattern[j];
      if (c == 0) break;
      if (c == '*') {
        std::memset(wild_key + j, '?', K - j);
        break;
      }
      wild_key[j] = c;
    }
    std::memset(b->image, 0, ix_wild_pattern_size);
    std::memcpy(b->image, wild_key, end);
    // The key holds the literal prefix only: the search starts at the first key that can match.
    for (uint32_t j = fixed; j < K; ++j) {
      if (wild_key[j] == '?') {
        std::memset(wild_key + j, 0, K - j);
        break;
      }
    }
    b->prefix_len = static_cast<uint16_t>(end);
    for (uint32_t j = fixed; j < end; ++j) {
      if (b->image[j] == '?') {
        b->prefix_len = static_cast<uint16_t>(j);
        break;
      }
      if (b->image[j] == 0) {
        b->prefix_len = static_cast<uint16_t>(j);
        break;
      }
    }
    r = best(db, h, wild_key, place::key, nullptr);
  } else {
    if (b->done) return 0;
    b->key = wild_key;
    r = ixstep(db, h, wild_key, b->step);
  }
  const bool has_wild = std::memchr(b->image + fixed, '?', ix_wild_pattern_size - fixed) != nullptr;
  for (;;) {
    const auto pressed = interrupt_pressed.load();
    if (r == 0 || (pressed && pressed()) ||
        !prefix_agrees(wild_key, b->image, K, fixed, has_wild, b->prefix_len)) {
      b->done = 1;
      return 0;
    }
    const wild_check c = check_wild(wild_key, b->image, K, fixed);
    if (c == wild_check::match) return r;
    if (c == wild_check::mismatch && !(w && (w->pws_flags6 & pws6_wild_skip))) {
      b->done = 1;
      return 0;
    }
    r = ixstep(db, h, wild_key, b->step);
  }
}

int32_t ix_exact_match() {
  return last_exact;
}

int32_t ix_search_status() {
  return last_status;
}

void ix_set_interrupt_hooks(int32_t (*pressed)(), void (*reset)()) {
  interrupt_pressed.store(pressed);
  interrupt_reset.store(reset);
}

}  // extern "C"
