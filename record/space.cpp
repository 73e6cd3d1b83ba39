// Space allocation: the size-class free chains, the high-water mark and the master list of each
// file. Threads of one process are kept apart by the allocator lock, workstations by lock
// key 4; space is never handed out unless the high-water mark covers it and no chain holds it.
#include <atomic>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/memory_module.h"
#include "common/trace_frame.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/record.h"
#include "record/writes.h"

namespace {

std::atomic<uint32_t> alloc_word{0};  // the allocator lock

constexpr int64_t ml_head_low = 1024;  // chain heads lie in header bytes 1024..2047
constexpr int64_t ml_head_high = 2047;
constexpr int64_t mlget_stop = 2048;  // a link at or below this leaves the chain

std::string num(int64_t v) {
  return std::to_string(v);
}

bool valid_db(int16_t n) {
  return n >= 1 && n <= rec_db_highest;
}

// Holds the allocator lock for a scope. Every change of the chains takes it, not only the
// allocating calls: lock key 4 is shared by all screens of a process and keeps only other
// workstations out.
class alloc_hold {
 public:
  alloc_hold() { win_spin_lock(&alloc_word); }
  ~alloc_hold() { win_spin_unlock(&alloc_word); }
  alloc_hold(const alloc_hold &) = delete;
  alloc_hold &operator=(const alloc_hold &) = delete;
};

// The space lock a rec_space_hold of this thread holds: its database (0 = none) and depth.
__attribute__((tls_model("initial-exec"))) thread_local int16_t space_db = 0;
__attribute__((tls_model("initial-exec"))) thread_local int space_depth = 0;

// A lock key of the database for a scope; released only when it was granted. The space lock
// that a rec_space_hold holds already is not taken again.
class key_hold {
 public:
  key_hold(int16_t db, int64_t key) : db_(db), key_(key) {
    if (key == lock_key_space && rec_space_held(db)) {
      held_ = true;
      borrowed_ = true;
      return;
    }
    held_ = rcdlok(db, low_word(key), high_word(key)) > 0;
  }
  ~key_hold() {
    if (held_ && !borrowed_) rcdunlok(db_, low_word(key_), high_word(key_));
  }
  key_hold(const key_hold &) = delete;
  key_hold &operator=(const key_hold &) = delete;
  bool held() const { return held_; }

 private:
  int16_t db_;
  int64_t key_;
  bool held_ = false;
  bool borrowed_ = false;  // the thread's rec_space_hold has it
};

// Inside this thread's operation the chain words come from and go to its pages directly.
bool read_at(int16_t db, int64_t pos, void *buf, uint32_t n) {
  return rec_read_owned(db, pos, n, buf) || torin(db, low_word(pos), high_word(pos), n, buf);
}

bool write_at(int16_t db, int64_t pos, const void *buf, uint32_t n) {
  if (rec_write_owned(db, pos, n, buf)) return true;
  if (pos < db_header_bytes) {
    if (PWS *w = rec_pws()) w->pws_flags10 |= pws10_header_write;
  }
  return torout(db, low_word(pos), high_word(pos), n, buf) == 1;
}

bool read_i64(int16_t db, int64_t pos, int64_t *v) {
  uint8_t b[8];
  if (!read_at(db, pos, b, sizeof b)) return false;
  *v = get_i64le(b);
  return true;
}

bool write_i64(int16_t db, int64_t pos, int64_t v) {
  uint8_t b[8];
  put_i64le(b, v);
  return write_at(db, pos, b, sizeof b);
}

bool read_mle(int16_t db, int64_t pos, db_mle *m) {
  uint8_t b[db_mle_bytes];
  if (!read_at(db, pos, b, sizeof b)) return false;
  fmt_mle_decode(b, m);
  return true;
}

bool write_mle(int16_t db, int64_t pos, const db_mle &m) {
  uint8_t b[db_mle_bytes];
  fmt_mle_encode(m, b);
  return write_at(db, pos, b, sizeof b);
}

void set_size_hint(uint32_t v) {
  if (PWS *w = rec_pws()) w->ml_size_hint = v;
}

// Size, high-water mark and chain heads: header bytes 0 to 143.
struct chain_header {
  int64_t file_size;
  int64_t high_water;
  int64_t head[db_free_chains];
};

bool read_chain_header(int16_t db, chain_header *h) {
  uint8_t b[hdr_chains_end];
  if (!read_at(db, 0, b, sizeof b)) return false;
  h->file_size = get_i64le(b + hdr_file_size);
  h->high_water = get_i64le(b + hdr_high_water);
  for (int i = 0; i < db_free_chains; ++i) h->head[i] = get_i64le(b + hdr_free_chain(i));
  return true;
}

bool set_chain_head(int16_t db, chain_header *h, int i, int64_t v) {
  h->head[i] = v;
  return write_i64(db, hdr_free_chain(i), v);
}

void drop_cached(int16_t db, int64_t pos) {
  rec_hooks hooks = rec_current_hooks();
  if (hooks.cache_drop) hooks.cache_drop(db, pos);
}

// What is wrong with the free block at h of a chain, or null when it can serve u bytes. A
// failed read of the block sets *unreadable.
const char *check_chain_block(int16_t db, int64_t h, int64_t u, int64_t mark, uint8_t *raw,
                              db_free_block *fb, bool *unreadable) {
  *unreadable = false;
  if (h > mark) return "Free record pointer above high water";
  if (h < db_header_bytes) return "Free record pointer within header";
  if (h & 1) return "Free record pointer odd";
  if (!read_at(db, h, raw, db_free_head_bytes)) {
    *unreadable = true;
    return nullptr;
  }
  fmt_free_decode(raw, fb);
  if (fb->marker != db_free_marker) return "Invalid free record marker";
  if (fb->size < u) return "Free record in wrong free chain";
  if (fb->next & 1) return "Free record next pointer odd";
  if (fb->next > mark) return "Free record next pointer too high[1]";
  if (fb->next != 0 && fb->next < db_header_bytes) return "Free record next pointer within header";
  // A size word reaching past the mark would hand out space the mark hands out again.
  if (h + int64_t(fb->size) > mark) return "Record in free chain extends above high water";
  return nullptr;
}

// Takes u bytes from the chains; 0 when no chain could serve them.
int64_t take_from_chains(int16_t db, chain_header *hd, int64_t u, int64_t mark, bool *restart,
                         bool may_restart) {
  for (int i = fmt_first_chain_for(u); i < db_free_chains; ++i) {
    const int64_t h = hd->head[i];
    if (!h) continue;
    uint8_t raw[db_free_head_bytes];
    db_free_block fb{};
    bool unreadable = false;
    const char *bad = check_chain_block(db, h, u, mark, raw, &fb, &unreadable);
    if (unreadable) {
      set_chain_head(db, hd, i, 0);
      continue;
    }
    if (bad) {
      if (may_restart) {  // the cache may hold an old copy: look once more at the file itself
        drop_cached(db, 0);
        drop_cached(db, h);
        *restart = true;
        return 0;
      }
      msg_show(msg_damage, bad);
      set_chain_head(db, hd, i, 0);
      continue;
    }
    if (!set_chain_head(db, hd, i, fb.next)) return 0;
    const int64_t rest = int64_t(fb.size) - u;
    if (rest < 32) return h;  // too little left over to be a block of its own: use it whole
    const int c = fmt_chain_of_size(rest);
    const int64_t g = hd->head[c];
    if (g > mark || (g != 0 && g < db_header_bytes)) {
      msg_show(msg_damage, g > mark ? "Free record next pointer too high[2]"
                                    : "Free record next pointer within header[2]");
      set_chain_head(db, hd, c, 0);  // the front part is left out of every chain
    } else {
      fmt_free_encode(db_free_block{db_free_marker, g, static_cast<uint32_t>(rest), 0}, raw);
      if (write_at(db, h, raw, sizeof raw)) set_chain_head(db, hd, c, h);
    }
    return h + rest;  // served from the block's end
  }
  return 0;
}

// The allocation itself; the caller holds the allocator lock and lock key 4.
int64_t allocate(int16_t db, bool whole_new, int32_t bytes) {
  global_block *g = globals_block();
  const int64_t u = (int64_t(bytes) + 1) & ~int64_t(1);
  chain_header hd;
  int64_t mark = 0, header_mark = 0;
  for (int pass = 0;; ++pass) {
    if (!read_chain_header(db, &hd)) return 0;
    header_mark = hd.high_water;
    if (header_mark >= g->high_water[db]) {
      g->high_water[db] = header_mark;
    } else {
      msg_show(msg_engine | msg_code1,
               ("Database new high water is less than old (1), file=" + num(db) +
                "\rNew hiwater=" + num(header_mark) + ", Old hiwater=" + num(g->high_water[db]))
                   .c_str());
    }
    mark = g->high_water[db];
    if (whole_new || fmt_first_chain_for(u) >= db_free_chains) break;
    bool restart = false;
    const int64_t dma = take_from_chains(db, &hd, u, mark, &restart, pass == 0);
    if (restart) continue;
    if (dma) {
      if (dma & 1) {
        msg_show(msg_damage, "DMA odd");
        return 0;
      }
      return dma;
    }
    break;
  }

  // Space at the high-water mark.
  if (mark < db_header_bytes) {  // the header is never handed out
    msg_show(msg_engine | msg_code1, "Database high water mark pointing within header");
    return 0;
  }
  if (mark > db_max_position - u) {
    msg_show(msg_engine_fault, "Attempt to write to position greater than 16 GBytes");
    return 0;
  }
  int64_t new_mark = mark + u;
  bool grown = false;
  if (new_mark + 10 >= hd.file_size) {
    key_hold growth(db, lock_key_growth);
    torexpand(db, low_word(hd.file_size), high_word(hd.file_size), low_word(u), high_word(u));
    read_i64(db, hdr_file_size, &hd.file_size);
    grown = true;
  }
  if (new_mark & 1) {
    msg_show(msg_damage, "Database high water mark is odd");
    ++new_mark;
  }
  if (header_mark < g->high_water[db] || new_mark < header_mark) {
    // The mark did not move: giving its old value would hand the same space out twice.
    msg_show(msg_engine | msg_code1,
             ("Database new high water is less than old (2), file=" + num(db) +
              "\rNew hiwater=" + num(header_mark) + ", Old hiwater=" + num(g->high_water[db]))
                 .c_str());
    return 0;
  }
  // Only the growth of the file wrote to the header since it was read (the allocator lock and
  // lock key 4 keep every other allocation out), so only then is the mark looked at again.
  int64_t again = 0;
  if (grown && read_i64(db, hdr_high_water, &again) && again != header_mark)
    msg_show(msg_engine | msg_code1, "High water mark changed unexpectedly");
  if (!write_i64(db, hdr_high_water, new_mark)) return 0;
  g->high_water[db] = new_mark;
  const int64_t dma = mark;
  if (dma & 1) {
    msg_show(msg_damage, "DMA odd");
    return 0;
  }
  if (dma + u > g->high_water[db]) {
    msg_show(msg_engine | msg_code1, "Attempting to write record above high water mark");
    return 0;
  }
  return dma;
}

bool valid_request(int16_t db, int32_t bytes) {
  if (db <= 0 || db > rec_db_highest) {
    msg_show(msg_engine_fault, "Database number (dbcur) is invalid");
    return false;
  }
  if (bytes < 1 || bytes > db_max_alloc) {
    msg_show(msg_engine_fault, "Invalid allocation request size");
    return false;
  }
  return true;
}

bool valid_file(int file) {
  if (db_file_has_chain(file)) return true;
  msg_show(msg_engine_fault, ("Invalid file number " + num(file)).c_str());
  return false;
}

// Takes the MLE m at mldma out of its chain. report: say each link that does not match.
bool unlink_mle(int16_t db, int64_t mldma, const db_mle &m, bool report) {
  bool ok = true;
  auto fault = [&](const char *text) {
    ok = false;
    if (report) msg_show(msg_damage, text);
  };
  const int64_t p = m.prev;
  int64_t v = 0;
  if (p < db_header_bytes) {
    const bool head_place =
        p >= ml_head_low && p <= ml_head_high && (p - hdr_ml_head_base) % 8 == 0;
    if (head_place && read_i64(db, p, &v) && v == mldma)
      write_i64(db, p, m.next);
    else
      fault("MLE pointer error [2]");
  } else if (read_i64(db, p, &v) && v == mldma) {
    write_i64(db, p, m.next);
  } else {
    fault("MLE pointer error [1]");
  }
  if (m.next != 0) {
    if (m.next < db_header_bytes) {
      fault("MLE pointer error [3]");
    } else if (read_i64(db, m.next + 8, &v)) {
      if (v == mldma)
        write_i64(db, m.next + 8, p);
      else
        fault("MLE pointer error [3]");
    }
  }
  return ok;
}

}  // namespace

rec_space_hold::rec_space_hold(int16_t db) : db_(db) {
  if (rec_space_held(db)) {
    ++space_depth;
    held_ = true;
    return;
  }
  // A stretch inside another database's keeps its own lock and leaves that one alone.
  if (space_depth > 0) return;
  if (rcdlok(db, low_word(lock_key_space), high_word(lock_key_space)) < 1) return;
  held_ = true;
  space_db = db;
  space_depth = 1;
}

rec_space_hold::~rec_space_hold() {
  if (!held_) return;
  if (--space_depth > 0) return;
  space_db = 0;
  rcdunlok(db_, low_word(lock_key_space), high_word(lock_key_space));
}

bool rec_space_held(int16_t db) {
  return space_depth > 0 && space_db == db;
}

extern "C" {

int64_t dbalc(int16_t db, int32_t whole_new, int32_t bytes) {
  trace_scope trace(rec_trace::allocator);
  if (!valid_request(db, bytes)) return 0;
  alloc_hold lock;
  rec_op_scope op(db);  // the chains change as one, or not at all
  key_hold key(db, lock_key_space);
  if (!key.held()) return 0;
  return allocate(db, whole_new != 0, bytes);
}

int64_t bktalc(int16_t db) {
  trace_scope trace(rec_trace::bktalc);
  if (db < 1 || db > rec_db_highest || !globals_block()->db_handle[db]) {
    msg_show(msg_engine_fault, "Database (dbcur) not set");
    return 0;
  }
  alloc_hold lock;
  rec_op_scope op(db);  // the chains change as one, or not at all
  key_hold key(db, lock_key_space);
  if (!key.held()) return 0;
  const int64_t dma = allocate(db, false, db_index_block_bytes);
  if (!dma) return 0;
  static const uint8_t zeros[db_index_block_bytes] = {};
  return write_at(db, dma, zeros, sizeof zeros) ? dma : 0;
}

int64_t mlalc(int16_t db, memory_module *mmd) {
  trace_scope trace(rec_trace::mlalc);
  if (!mmd || sb_module_check(mmd) != mmd_ok || !mmd->record) {
    msg_show(msg_engine_fault, "Invalid access handle");
    return 0;
  }
  const int file = rec_file(mmd->record);
  const int32_t size = rec_size(mmd->record);
  if (!valid_request(db, db_mle_bytes) || !valid_file(file)) return 0;
  alloc_hold lock;
  rec_op_scope op(db);  // the chains change as one, or not at all
  key_hold key(db, lock_key_space);
  if (!key.held()) return 0;
  const int64_t mldma = allocate(db, false, db_mle_bytes);
  if (!mldma) return 0;

  int64_t head = 0, count = 0;
  if (!read_i64(db, hdr_ml_head(file), &head) || !read_i64(db, hdr_count(file), &count)) return 0;
  if (size == -1) msg_show(msg_notice, "ML_rcdsiz is -1 in mlalc()");
  const db_mle m{head, hdr_ml_head(file), 0, size, db_mle_tag_base + uint32_t(file)};
  // The entry first, then the links to it: a chain never points at an unwritten entry.
  if (mldma < db_header_bytes) {
    msg_show(msg_engine_fault, "DMA is within database header");
    return 0;
  }
  if (!write_mle(db, mldma, m)) return 0;
  if (head != 0) {
    if (head >= db_header_bytes)
      write_i64(db, head + 8, mldma);
    else
      msg_show(msg_engine_fault, "DMA1 is within database header");
  }
  if (!write_i64(db, hdr_ml_head(file), mldma)) return 0;
  write_i64(db, hdr_count(file), count + 1);
  PWS *w = rec_pws();
  if (w && (w->pws_flags1 & pws1_new_record)) rcdlok(db, low_word(mldma), high_word(mldma));
  return mldma;
}

void rcfre(int16_t db, int64_t dma) {
  trace_scope trace(rec_trace::rcfre);
  if (dma == 0) return msg_show(msg_damage, "Attempt to delete a record with zero DMA");
  if (dma < db_header_bytes)
    return msg_show(msg_damage, "Attempt to delete a record within database header");
  if (dma & 1) return msg_show(msg_damage, "Attempt to delete a record with odd DMA");
  if (!valid_db(db)) return msg_show(msg_engine_fault, "Database number (dbcur) is invalid");
  alloc_hold lock;
  rec_op_scope op(db);  // the chains change as one, or not at all
  key_hold key(db, lock_key_space);
  if (!key.held()) return;
  chain_header hd;
  uint8_t raw[db_free_head_bytes];
  if (!read_chain_header(db, &hd) || !read_at(db, dma, raw, sizeof raw)) return;
  uint32_t size = get_u32le(raw);
  if (size <= 31) return;
  if (size == 0xFFFFFFFF) return;  // already free
  size &= ~1u;
  // A size word that does not describe space below the mark would put other records' space,
  // or space never handed out, into a chain.
  if (size > rec_max_size || dma + int64_t(size) > hd.high_water) {
    msg_show(msg_damage, ("Attempt to delete a record with invalid size, DMA=" + num(dma) +
                          ", size=" + num(size))
                             .c_str());
    return;
  }
  const int c = fmt_chain_of_size(size);
  fmt_free_encode(db_free_block{db_free_marker, hd.head[c], size, rec_mldma(raw)}, raw);
  if (write_at(db, dma, raw, sizeof raw)) set_chain_head(db, &hd, c, dma);
}

int32_t test_freechains(int16_t db) {
  if (!valid_db(db)) {
    msg_show(msg_engine_fault, "Database number (dbcur) is invalid");
    return 0;
  }
  alloc_hold lock;
  key_hold key(db, lock_key_space);
  if (!key.held()) return 0;
  global_block *g = globals_block();
  chain_header hd;
  if (!read_chain_header(db, &hd)) return 0;
  const int64_t mark = hd.high_water;
  if (mark < g->high_water[db]) {
    msg_show(msg_damage, ("Database new high water is less than old (3), file=" + num(db) +
                          "\rNew hiwater=" + num(mark) + ", Old hiwater=" + num(g->high_water[db]))
                             .c_str());
    return 0;
  }
  // No chain can hold more distinct blocks than fit below the mark.
  const int64_t most = mark > db_header_bytes ? (mark - db_header_bytes) / 32 + 1 : 1;
  for (int i = 0; i < db_free_chains; ++i) {
    int64_t steps = 0;
    for (int64_t h = hd.head[i]; h != 0;) {
      const char *bad = nullptr;
      db_free_block fb{};
      uint8_t raw[db_free_head_bytes];
      if (h > mark) {
        bad = "Record in free chain extends above high water";
      } else if (h < db_header_bytes) {
        bad = "Free record within database header";
      } else if (h & 1) {
        bad = "Free record pointer odd";
      } else if (!read_at(db, h, raw, sizeof raw)) {
        return 0;
      } else {
        fmt_free_decode(raw, &fb);
        if (fb.marker != db_free_marker)
          bad = "Invalid free record marker";
        else if (fb.next & 1)
          bad = "Free record next pointer odd";
        else if (fb.next > mark)
          bad = "Free record next pointer too high[1]";
        else if (int64_t(fb.size) < fmt_chain_floor(i))
          bad = "Free record in wrong free chain";
        else if (h + int64_t(fb.size) > mark)
          bad = "Record in free chain extends above high water";
        else if (++steps > most)
          bad = "Free chain is circular";
      }
      if (bad) {
        msg_show(msg_damage, bad);
        return 0;
      }
      h = fb.next;
    }
  }
  return 1;
}

int32_t mlfre(int16_t db, int64_t mldma) {
  trace_scope trace(rec_trace::mlfre);
  if (!valid_db(db)) {
    msg_show(msg_engine_fault, "Database number (dbcur) is invalid");
    return 0;
  }
  alloc_hold lock;
  rec_op_scope op(db);  // the chains change as one, or not at all
  key_hold key(db, lock_key_space);
  if (!key.held()) return 0;
  db_mle m{};
  if (mldma < db_header_bytes || (mldma & 1) || !read_mle(db, mldma, &m)) {
    msg_show(msg_damage, "Can't free MLE");
    return 0;
  }
  if (fmt_mle_is_freed(m)) return 1;  // freed before: its links are gone already
  unlink_mle(db, mldma, m, true);
  uint8_t b[db_mle_bytes];
  fmt_mle_mark_freed(b);
  write_at(db, mldma, b, sizeof b);
  return 1;
}

int32_t mlChangeFile(int16_t db, int64_t mldma, int16_t, int16_t new_file) {
  if (!valid_db(db)) {
    msg_show(msg_engine_fault, "Database number (dbcur) is invalid");
    return 0;
  }
  if (!valid_file(new_file)) return 0;
  alloc_hold lock;
  rec_op_scope op(db);  // the chains change as one, or not at all
  key_hold key(db, lock_key_space);
  if (!key.held()) return 0;
  db_mle m{};
  if (mldma < db_header_bytes || (mldma & 1) || !read_mle(db, mldma, &m) || fmt_mle_is_freed(m)) {
    msg_show(msg_damage, "Can't read MLE");
    return 0;
  }
  const bool matched = unlink_mle(db, mldma, m, false);
  int64_t head = 0;
  if (!read_i64(db, hdr_ml_head(new_file), &head)) return 0;
  m.next = head;
  m.prev = hdr_ml_head(new_file);
  if (!write_mle(db, mldma, m)) return 0;
  write_i64(db, hdr_ml_head(new_file), mldma);
  if (head >= db_header_bytes) write_i64(db, head + 8, mldma);
  return matched ? 1 : 0;
}

int64_t mlfirst(int16_t db, int16_t file) {
  trace_scope trace(rec_trace::mlfirst);
  if (!valid_file(file)) return 0;
  int64_t head = 0;
  return read_i64(db, hdr_ml_head(file), &head) ? head : 0;
}

int64_t get_ml_chain(int16_t db, int16_t file) {
  return mlfirst(db, file);
}

int64_t mlput(int16_t db, uint32_t rec_lo, uint32_t rec_hi, uint32_t ml_lo, uint32_t ml_hi,
              int32_t size) {
  trace_scope trace(rec_trace::mlput);
  const int64_t rec = join_i64(rec_lo, rec_hi);
  const int64_t mldma = join_i64(ml_lo, ml_hi);
  if (mldma & 1) {
    msg_show(msg_damage, "mlDMA odd");
    return rec;
  }
  if (size == -1) msg_show(msg_notice, "ML_rcdsiz is -1 in mlput()");
  uint8_t b[12];
  put_i64le(b, rec);
  put_i32le(b + 8, size);
  const int64_t at = mldma + 16;
  if (at < db_header_bytes || !rec_write_owned(db, at, sizeof b, b))
    torout(db, low_word(at), high_word(at), sizeof b, b);
  return rec;
}

int64_t mlget(int16_t db, int64_t mldma, int16_t steps) {
  trace_scope trace(rec_trace::mlget);
  if (steps == 0) return mldma;
  db_mle m{};
  if (!read_mle(db, mldma, &m)) return 0;
  int64_t at = mldma;
  for (int k = 0; k < (steps > 0 ? steps : -steps); ++k) {
    at = steps > 0 ? m.next : m.prev;
    if (at <= mlget_stop || !read_mle(db, at, &m)) return 0;
  }
  return at;
}

int64_t mlpdma(int16_t db, int64_t mldma) {
  trace_scope trace(rec_trace::mlpdma);
  const char *bad = mldma == 0                ? "mlDMA is zero"
                    : mldma < db_header_bytes ? "mlDMA too low"
                    : (mldma & 1)             ? "mlDMA odd"
                                              : nullptr;
  if (bad) {
    msg_show(msg_damage, (std::string(bad) + " file=" + num(db)).c_str());
    set_size_hint(0);
    return 0;
  }
  db_mle m{};
  if (!read_mle(db, mldma, &m)) {
    set_size_hint(0);
    return 0;
  }
  if (m.record & 1) {
    if (!fmt_mle_is_freed(m)) msg_show(msg_damage, ("rcdDMA odd file=" + num(db)).c_str());
    return 0;
  }
  set_size_hint(static_cast<uint32_t>(m.size));
  return m.size == -1 ? 0 : m.record;
}

int64_t dmamlp(int16_t db, int64_t dma) {
  trace_scope trace(rec_trace::dmamlp);
  if (dma < db_header_bytes) {
    msg_show(msg_damage, "DMA too low");
    return 0;
  }
  if (dma & 1) {
    msg_show(msg_damage, "rcdDMA odd");
    return 0;
  }
  uint8_t raw[db_free_head_bytes];
  if (!read_at(db, dma, raw, sizeof raw)) return 0;
  set_size_hint(get_u32le(raw));
  const int64_t mldma = get_i32le(raw) == db_free_marker ? get_i64le(raw + 24) : rec_mldma(raw);
  if (mldma & 1) {
    msg_show(msg_damage, ("mlDMA odd, rcdDMA=" + num(dma)).c_str());
    return 0;
  }
  return mldma;
}

}  // extern "C"
