// Record reads: every read of a record by mlDMA or by one-of-a-kind slot runs through
// read_record, which locks when asked, checks what it finds, repairs what it safely can and
// retries a failed read; a locked read hands out a working copy with the record as read beside it.
#include <atomic>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/memory_module.h"
#include "common/rt/sysbase.h"
#include "record/damage.h"
#include "record/format.h"
#include "record/lock.h"
#include "record/reads.h"
#include "record/record.h"

namespace {

std::atomic<const char *(*)(int16_t, uint16_t)> table_name_fn{nullptr};
std::atomic<int64_t (*)(int16_t, memory_module *)> write_record_fn{nullptr};

// The table name of a file, for the messages; "" until table definitions are registered.
std::string table_name(int16_t db, uint16_t file) {
  const auto fn = table_name_fn.load();
  const char *name = fn ? fn(db, file) : nullptr;
  return name ? name : "";
}

// Stores a new one-of-a-kind record: its DMA, 0 when no writer is registered or it failed.
int64_t write_new_record(int16_t db, memory_module *m) {
  const auto fn = write_record_fn.load();
  return fn ? fn(db, m) : 0;
}

// What one attempt came to.
enum class outcome {
  found,      // a record in the buffer, checked
  failed,     // the attempt failed: release and retry
  no_record,  // nothing behind the mlDMA
  empty,      // the one-of-a-kind slot has no record
  stop,       // give up at once with null
};

// Reads bytes at a 64-bit position.
bool read_at(int16_t db, int64_t pos, uint32_t count, void *buf) {
  return torin(db, low_word(pos), high_word(pos), count, buf) != nullptr;
}

// One read: its arguments, the state of the current attempt and the reports.
struct reader {
  // The read-ahead room is written before it is looked at: it is left as it comes.
  reader(PWS *pws, int16_t d, int64_t at, uint16_t f, bool locked, bool one_of_a_kind)
      : w(pws), db(d), where(at), file(f), lock(locked), slot(one_of_a_kind) {}
  reader(const reader &) = delete;
  reader &operator=(const reader &) = delete;

  PWS *w;                          // the calling work space
  int16_t db;                      // database number, 1..25
  int64_t where;                   // mlDMA, or the slot
  uint16_t file;                   // expected file number, 0 = any
  bool lock;                       // lock the record (or the slot) before each attempt
  bool slot;                       // where is a one-of-a-kind slot
  uint32_t cache = 0;              // 96 when the buffer gets a field-position cache
  memory_module *reuse = nullptr;  // the work space's reuse buffer, when this read fills it
  int count = 0;                   // attempts made before this one
  int64_t held = 0;                // key this attempt locked, 0 = none
  uint32_t used = 0;               // record size the buffer was made for
  bool slot_made = false;          // an empty record was written into the slot
  // The MLE and what follows it, read together: a record stored right behind its MLE (as a
  // new record is) comes with it, so the read costs one call.
  static constexpr uint32_t read_ahead = 224;
  uint8_t ahead[db_mle_bytes + read_ahead];
  bool ahead_read = false;  // ahead holds this attempt's MLE

  // "file: <table>, " when a file was asked for, then "mldma: <where> db=<db>".
  std::string parts() const {
    std::string s;
    if (file) s += "file: " + table_name(db, file) + ", ";
    return s + "mldma: " + std::to_string(where) + " db=" + std::to_string(db);
  }
  // Reports of the attempts; the first ten attempts run quiet, so a passing disturbance is
  // retried without telling the user and lasting damage is told once.
  void tell(uint32_t flags, const std::string &text) const {
    if (!(w->pws_flags1 & pws1_quiet)) msg_show(flags, text.c_str());
  }
  // Damage that lasts past the quiet attempts is told once per record, in plain words.
  void report(uint32_t flags, const char *reason) const {
    if (flags != msg_damage || (w->pws_flags1 & pws1_quiet)) return tell(flags, reason + parts());
    const std::string t = file ? table_name(db, file) : std::string();
    // A slot is kept apart from the records by its header word.
    rec_damage_report(db, slot ? hdr_slot(static_cast<int>(where)) : where,
                      (slot ? "the one-of-a-kind record " + std::to_string(where)
                            : "the record of MLE " + std::to_string(where)) +
                          (t.empty() ? "" : " of the table " + t),
                      reason + parts());
  }

  // Locks key for this attempt; false when the lock was refused.
  bool take_lock(int64_t key) {
    if (rcdlok(db, low_word(key), high_word(key)) < 1) return false;
    held = key;
    return true;
  }
  void release_lock() {
    if (held) rcdunlok(db, low_word(held), high_word(held));
    held = 0;
  }

  memory_module *take_buffer(uint32_t size);
  outcome attempt(memory_module **out);
  void repair_size(int64_t dma, int32_t head_size);
  void repair_mldma(int64_t dma, const uint8_t *head);
  memory_module *hand_out(memory_module *m);
  memory_module *run();
};

// A buffer for a record of size bytes: the reuse buffer when this read fills it (laid out and
// enlarged as needed, keeping its descriptor), else a new module.
memory_module *reader::take_buffer(uint32_t size) {
  const uint32_t want = cache + size + rec_read_slack;
  if (reuse && sb_module_check(reuse) != mmd_ok) reuse = nullptr;
  // The record's bytes are read over at once: only what lies behind them is cleared.
  if (!reuse) return sb_alloc_module_to_read(static_cast<int32_t>(want), cache != 0, size);
  const bool cached = reuse->cache != nullptr;
  if (cached == (cache != 0)) {
    if (reuse->block->capacity >= want) return reuse;
    return sb_resize_module(reuse, static_cast<int32_t>(want - reuse->block->capacity)) ? reuse
                                                                                        : nullptr;
  }
  memory_module *fresh = cache ? sb_alloc_module_cached(static_cast<int32_t>(want))
                               : sb_alloc_module(static_cast<int32_t>(want));
  if (!fresh) return nullptr;
  sb_module_swap_blocks(reuse, fresh);
  sb_free_module(fresh);
  return reuse;
}

// The header names another size than the MLE. The MLE is corrected only under the allocator
// lock, and only while it still points at this record, the record names this MLE and its size
// holds up (its last byte is the NUL): otherwise the fix could carry damage further, and the
// damage is reported instead.
void reader::repair_size(int64_t dma, int32_t head_size) {
  if (where < 1000) return;
  if (head_size < static_cast<int32_t>(rec_empty_size) ||
      head_size > static_cast<int32_t>(rec_max_size)) {
    report(msg_damage, "Record size invalid, ");
    return;
  }
  if (rcdlok(db, low_word(lock_key_space), high_word(lock_key_space)) < 1) {
    report(msg_damage, "Record size differs from its MLE, ");
    return;
  }
  uint8_t mle[db_mle_bytes], head[rec_header_size], last = 1;
  db_mle e{};
  bool ours = read_at(db, where, db_mle_bytes, mle);
  if (ours) {
    fmt_mle_decode(mle, &e);
    ours = e.record == dma && e.size == static_cast<int32_t>(used);
  }
  // When anything moved meanwhile a writer is at work, and the next attempt sees its result.
  if (ours && read_at(db, dma, rec_header_size, head) && rec_size(head) == head_size &&
      rec_mldma(head) == where) {
    if (read_at(db, dma + head_size - 1, 1, &last) && last == 0) {
      mlput(db, low_word(dma), high_word(dma), low_word(where), high_word(where), head_size);
      msg_show(msg_damage, ("MLE size corrected to the record's, " + parts()).c_str());
    } else {
      report(msg_damage, "Record size differs from its MLE, ");
    }
  }
  rcdunlok(db, low_word(lock_key_space), high_word(lock_key_space));
}

// The header names another mlDMA than the one read. It is rewritten only under the allocator
// lock, while this MLE still points here and no other live MLE claims the record.
void reader::repair_mldma(int64_t dma, const uint8_t *read_head) {
  if (rcdlok(db, low_word(lock_key_space), high_word(lock_key_space)) < 1) {
    report(msg_damage, "Record header mlDMA mismatch, ");
    return;
  }
  uint8_t mle[db_mle_bytes], head[rec_header_size];
  db_mle e{};
  bool ours = read_at(db, where, db_mle_bytes, mle);
  if (ours) {
    fmt_mle_decode(mle, &e);
    ours = e.record == dma;
  }
  if (ours && read_at(db, dma, rec_header_size, head) &&
      std::memcmp(head, read_head, rec_header_size) == 0) {
    const int64_t claimed = rec_mldma(head);
    bool other = false;
    if (claimed >= db_header_bytes && (claimed & 1) == 0 &&
        read_at(db, claimed, db_mle_bytes, mle)) {
      db_mle c{};
      fmt_mle_decode(mle, &c);
      other = !fmt_mle_is_freed(c) && c.record == dma;
    }
    rec_set_mldma(head, where);
    if (other)
      report(msg_damage, "Record belongs to another MLE, ");
    else if (torout(db, low_word(dma), high_word(dma), rec_header_size, head))
      msg_show(msg_damage, ("Record header mlDMA corrected, " + parts()).c_str());
    else
      report(msg_damage, "Record header mlDMA mismatch, ");
  }
  rcdunlok(db, low_word(lock_key_space), high_word(lock_key_space));
}

outcome reader::attempt(memory_module **out) {
  *out = nullptr;
  used = 0;
  int64_t dma = 0;
  if (slot) {
    w->ml_size_hint = 0;
    if (lock && !take_lock(lock_key_slot(static_cast<int>(where)))) return outcome::stop;
    uint8_t word[8];
    if (!read_at(db, hdr_slot(static_cast<int>(where)), 8, word)) {
      report(msg_engine_fault, "Can't read record, ");
      return outcome::failed;
    }
    dma = get_i64le(word);
  } else {
    if (lock && !take_lock(where)) return outcome::stop;
    ahead_read = false;
    if (where >= db_header_bytes && !(where & 1) && read_at(db, where, sizeof ahead, ahead)) {
      db_mle m{};
      fmt_mle_decode(ahead, &m);
      if (!(m.record & 1)) {  // an odd one goes the long way, which reports it
        ahead_read = true;
        w->ml_size_hint = static_cast<uint32_t>(m.size);
        dma = m.size == -1 ? 0 : m.record;
      }
    }
    if (!ahead_read) dma = mlpdma(db, where);
  }
  if (dma == 0) return slot ? outcome::empty : outcome::no_record;
  if (dma < db_header_bytes) {
    report(msg_damage, "Record's DMA too low, ");
    return outcome::failed;
  }

  uint32_t hint = slot ? 0 : w->ml_size_hint;
  int32_t size = static_cast<int32_t>(hint);
  if (hint == 0 || hint > rec_max_size) {
    uint8_t head[rec_header_size];
    if (!read_at(db, dma, rec_header_size, head)) {
      report(msg_engine_fault, "Can't read record, ");
      return outcome::failed;
    }
    size = rec_size(head);
  }
  if (size == -1) {
    if (!slot) return outcome::no_record;
    if (count <= rec_read_attempts) return outcome::empty;
    const rec_hooks hooks = rec_current_hooks();
    if (hooks.cache_drop) {
      hooks.cache_drop(db, 0);
      hooks.cache_drop(db, dma);
    }
    report(msg_damage, "Attempt to access free record, ");
    return outcome::stop;
  }
  if (size < static_cast<int32_t>(rec_empty_size) || size > static_cast<int32_t>(rec_max_size)) {
    report(msg_damage, "Record size invalid, ");
    return slot && count == rec_read_attempts ? outcome::empty : outcome::failed;
  }

  memory_module *m = take_buffer(static_cast<uint32_t>(size));
  if (!m) {
    report(msg_engine_fault, "Insufficient memory, ");
    return outcome::failed;
  }
  *out = m;
  used = static_cast<uint32_t>(size);
  m->flags = 0;
  m->db = static_cast<uint16_t>(db);
  sb_module_cache_clear(m);
  m->block->dma_lo = low_word(dma) | (lock ? mmd_lock_mark : 0);
  m->block->dma_hi = high_word(dma);
  uint8_t *rec = m->record;
  if (ahead_read && dma == where + db_mle_bytes && used <= read_ahead) {
    std::memcpy(rec, ahead + db_mle_bytes, used);
  } else if (!read_at(db, dma, used, rec)) {
    // A buffer made to be read over holds what its memory held before: it may still go out
    // (no retries asked for), cleared.
    std::memset(rec, 0, used);
    report(msg_engine_fault, "Can't read record, ");
    return outcome::failed;
  }

  // Repairs.
  const int32_t head_size = rec_size(rec);
  if (head_size != size) {
    if (!slot) repair_size(dma, head_size);
    return outcome::failed;
  }
  if (rec_mldma(rec) != where) {
    if (!slot) {
      repair_mldma(dma, rec);
      return outcome::failed;
    }
    rec_set_mldma(rec, where);
    rec_set_file(rec, static_cast<uint16_t>(db_slot_file_base + where));
  }
  if (m->block->capacity - static_cast<uint32_t>(rec - m->data) < used) {
    report(msg_damage, "Record size invalid, ");
    return outcome::failed;
  }

  // Checks.
  if (file && rec_file(rec) != file) {
    const std::string was = table_name(db, rec_file(rec)), should = table_name(db, file);
    if (!was.empty() && !should.empty())
      tell(msg_damage, "File mismatch (was: " + was + ", should be: " + should + ")");
    else
      tell(msg_damage, "File number mismatch (was:" + std::to_string(rec_file(rec)) +
                           ", should be " + std::to_string(file) + ")");
    return outcome::failed;
  }
  if (rec[used - 1] != 0) {
    if (count < rec_read_attempts) return outcome::failed;
    report(msg_damage, "(S) Record terminator not NULL, ");
    rec[used - 1] = 0;
  }
  const bool first_bad = rec_first_text(rec) > used;
  if (first_bad) rec_set_first_text(rec, rec_header_size);
  if (first_bad || rec_bin_offset(rec) > used) {
    rec_set_bin_offset(rec, 0);
    report(msg_engine_fault, "Record header invalid, ");
  }
  return outcome::found;
}

// Hands the read buffer out: a locked read gets a working copy whose partner is the record as
// read, unless the work space asked for the record itself.
memory_module *reader::hand_out(memory_module *m) {
  if (lock && !(w->pws_flags7 & pws7_no_copy)) {
    const uint32_t want = cache + used + rec_read_slack;
    memory_module *copy = sb_alloc_module_to_read(static_cast<int32_t>(want), cache != 0, used);
    if (copy) {
      std::memcpy(copy->record, m->record, used);
      copy->db = m->db;
      copy->block->dma_lo = m->block->dma_lo;
      copy->block->dma_hi = m->block->dma_hi;
      m->block->dma_lo &= ~mmd_lock_mark;
      m->flags = mmd_flag_before_image;
      m->partner = copy;
      copy->partner = m;
      m = copy;
    }
  }
  if (lock) m->flags |= mmd_flag_locked_copy;
  m->handed_out = 0;
  return m;
}

memory_module *reader::run() {
  global_block *g = globals_block();
  for (;;) {
    memory_module *m = nullptr;
    const outcome o = attempt(&m);
    switch (o) {
      case outcome::found:
        return hand_out(m);
      case outcome::stop:
        release_lock();
        if (m && m != reuse) sb_free_module(m);
        return nullptr;
      case outcome::failed:
        if (g->no_read_retry) {
          // Asked not to retry: the buffer goes out as it is; without one there is nothing to
          // hold the lock, so it goes too.
          if (m) return hand_out(m);
          release_lock();
          return nullptr;
        }
        release_lock();
        if (m && m != reuse) sb_free_module(m);
        if (count >= rec_read_attempts) return nullptr;
        break;
      case outcome::no_record:
        release_lock();
        if (m && m != reuse) sb_free_module(m);
        if (count >= rec_read_attempts) return nullptr;
        break;
      case outcome::empty: {
        release_lock();
        if (m && m != reuse) sb_free_module(m);
        if (count < rec_read_attempts - 1) break;
        if (db == static_cast<int16_t>(w->db_number) || w->db_number == 0) {
          if (where == rec_slot_defaults) {
            if (count > rec_read_attempts) return nullptr;
            break;
          }
          // Made once: a slot that stays empty after its record was written ends the read.
          if (slot_made) {
            if (count >= rec_read_attempts) return nullptr;
            break;
          }
          // The record is the read's own: the caller's next new record must not find the
          // rcalc mark of this one.
          const uint32_t new_mark = w->pws_flags1 & pws1_new_record;
          memory_module *fresh = rcalc(db, static_cast<uint16_t>(db_slot_file_base + where));
          if (!fresh) return nullptr;
          rec_set_mldma(fresh->record, where);
          const int64_t written = write_new_record(db, fresh);
          sb_free_module(fresh);
          w->pws_flags1 = (w->pws_flags1 & ~pws1_new_record) | new_mark;
          if (written == 0) return nullptr;
          slot_made = true;
          break;
        }
        if (count >= rec_read_attempts) return nullptr;
        break;
      }
    }
    sb_sleep(1);
    if (++count == rec_read_attempts) w->pws_flags1 &= ~pws1_quiet;
  }
}

// The reuse buffer leaves what it was: its lock and its partner go.
void detach_reuse_buffer(memory_module *m) {
  rec_release_read_lock(m);
  if (memory_module *p = m->partner) {
    m->partner = nullptr;
    if (p->partner == m) {
      p->partner = nullptr;
      if ((p->flags & mmd_flag_before_image) && !(m->flags & mmd_flag_before_image))
        sb_free_module(p);
    }
  }
}

}  // namespace

extern "C" {

memory_module *read_record(PWS *pws, int16_t db, int64_t where, uint16_t file, uint32_t mode) {
  if (!pws) pws = rec_pws();
  if (!pws) return nullptr;
  if (db == 0) db = static_cast<int16_t>(pws->db_number);
  if (db < 1 || db > rec_db_highest) {
    msg_show(msg_engine_fault, "Database number (handle) is invalid");
    return nullptr;
  }
  reader r(pws, db, where, file, (mode & rec_read_lock) != 0, (mode & rec_read_slot) != 0);
  if (r.slot && (where < 0 || where >= db_slots)) {
    msg_show(msg_engine_fault, ("Invalid one-of-a-kind slot, " + r.parts()).c_str());
    return nullptr;
  }

  // The flag words are shared with the work space's other users: each is changed in one
  // atomic step, and only when it changes (a read mostly finds them as it leaves them).
  const uint32_t flags_was = pws->pws_flags1.load(std::memory_order_relaxed);
  const uint32_t quiet_was = flags_was & pws1_quiet;
  if (flags_was & pws1_large) {
    r.cache = mmd_cache_size;
    uint32_t f = flags_was;
    while (!pws->pws_flags1.compare_exchange_weak(f, (f | pws1_quiet) & ~pws1_large)) {
    }
  } else if (!quiet_was) {
    pws->pws_flags1.fetch_or(pws1_quiet);
  }
  // A locked read hands out a new working copy that owns the buffer read into, so the work
  // space's reuse buffer (which it keeps) is filled only by reads that give it out itself.
  const bool copies = r.lock && !(pws->pws_flags7 & pws7_no_copy);
  if ((pws->pws_flags8 & pws8_reuse) && pws->reuse_mmd && !copies &&
      sb_module_check(pws->reuse_mmd) == mmd_ok) {
    r.reuse = pws->reuse_mmd;
    detach_reuse_buffer(r.reuse);
  }

  memory_module *m = r.run();

  const bool quiet_now = (pws->pws_flags1.load(std::memory_order_relaxed) & pws1_quiet) != 0;
  if (quiet_now && !quiet_was) {
    pws->pws_flags1.fetch_and(~pws1_quiet);
  } else if (!quiet_now && quiet_was) {
    pws->pws_flags1.fetch_or(pws1_quiet);
  }
  if (pws->pws_flags8.load(std::memory_order_relaxed) & pws8_reuse)
    pws->pws_flags8.fetch_and(~pws8_reuse);
  return m;
}

memory_module *rcred(int16_t db, uint32_t ml_lo, uint32_t ml_hi) {
  return read_record(nullptr, db, join_i64(ml_lo, ml_hi), 0, 0);
}

memory_module *rcredf(int16_t db, uint32_t ml_lo, uint32_t ml_hi, uint16_t file) {
  return read_record(nullptr, db, join_i64(ml_lo, ml_hi), file, 0);
}

memory_module *rcredl(int16_t db, uint32_t ml_lo, uint32_t ml_hi) {
  return read_record(nullptr, db, join_i64(ml_lo, ml_hi), 0, rec_read_lock);
}

memory_module *rcredlf(int16_t db, uint32_t ml_lo, uint32_t ml_hi, uint16_t file) {
  return read_record(nullptr, db, join_i64(ml_lo, ml_hi), file, rec_read_lock);
}

memory_module *rcone(int16_t db, int16_t slot) {
  return read_record(nullptr, db, slot, 0, rec_read_slot);
}

memory_module *rconel(int16_t db, int16_t slot) {
  return read_record(nullptr, db, slot, 0, rec_read_slot | rec_read_lock);
}

void rec_set_read_services(const rec_read_services *services) {
  table_name_fn.store(services ? services->table_name : nullptr);
  write_record_fn.store(services ? services->write_record : nullptr);
}

}  // extern "C"
