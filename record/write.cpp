// Record writes: rcwrt and its variants store a memory module's record, new records with their
// MLE, changed ones in place or moved, one-of-a-kind records through their header slots; the
// before-image kept beside the module is what the next write compares against.
#include <cstring>
#include <optional>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/memory_module.h"
#include "common/trace_frame.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/writes.h"

namespace {

constexpr char msg_cant_write[] = "Can't write record";

win_owned_spin write_spin;  // the process's write lock

std::string num(int64_t v) {
  return std::to_string(v);
}

bool read_at(int16_t db, int64_t pos, void *buf, uint32_t n) {
  return torin(db, low_word(pos), high_word(pos), n, buf) != nullptr;
}

bool write_header_word(PWS *w, int16_t db, int64_t pos, int64_t v) {
  uint8_t b[8];
  put_i64le(b, v);
  if (w) w->pws_flags10 |= pws10_header_write;
  return torout(db, low_word(pos), high_word(pos), sizeof b, b) == 1;
}

int64_t block_dma(const memory_module *m) {
  return join_i64(m->block->dma_lo & ~mmd_lock_mark, m->block->dma_hi);
}

// The block's DMA becomes dma; the lock mark stays as it was.
void set_block_dma(memory_module *m, int64_t dma) {
  m->block->dma_lo = (low_word(dma) & ~mmd_lock_mark) | (m->block->dma_lo & mmd_lock_mark);
  m->block->dma_hi = high_word(dma);
}

bool flagged_locked(const memory_module *m) {
  return (m->flags & mmd_flag_locked_copy) && (m->block->dma_lo & mmd_lock_mark);
}

void flag_locked(memory_module *m) {
  m->flags |= mmd_flag_locked_copy;
  m->block->dma_lo |= mmd_lock_mark;
}

// The before-image hanging on m, or null.
memory_module *before_image_of(memory_module *m) {
  memory_module *p = m->partner;
  if (!p || sb_module_check(p) == mmd_bad_handle) return nullptr;
  return p->partner == m && (p->flags & mmd_flag_before_image) ? p : nullptr;
}

void drop_before_image(memory_module *m) {
  if (memory_module *p = before_image_of(m)) sb_free_module(p);
}

void link_before_image(memory_module *m, memory_module *img, int16_t db) {
  img->flags = mmd_flag_before_image;
  img->db = static_cast<uint16_t>(db);
  img->partner = m;
  m->partner = img;
}

// Bytes of the record that the module can hold after its header (its capacity).
uint64_t room_of(const memory_module *m) {
  return m->block->capacity - static_cast<uint64_t>(m->record - m->data);
}

// The record stored at mldma as a fresh before-image of m, read past the caller's pending
// requests for the next read (reuse buffer, field-position cache), which are not the writer's.
memory_module *read_before_image(PWS *w, int16_t db, memory_module *m, int64_t mldma) {
  const uint32_t f1 = w ? w->pws_flags1 & pws1_large : 0;
  const uint32_t f8 = w ? w->pws_flags8 & pws8_reuse : 0;
  if (w) {
    w->pws_flags1 &= ~pws1_large;
    w->pws_flags8 &= ~pws8_reuse;
  }
  memory_module *img = rcred(db, low_word(mldma), high_word(mldma));
  if (w) {
    w->pws_flags1 |= f1;
    w->pws_flags8 |= f8;
  }
  if (img) link_before_image(m, img, db);
  return img;
}

// An MLE that mlalc made but whose first store failed: live, and no record behind it yet.
bool mle_never_stored(int16_t db, int64_t mldma) {
  uint8_t b[db_mle_bytes];
  if (!read_at(db, mldma, b, sizeof b)) return false;
  db_mle e{};
  fmt_mle_decode(b, &e);
  return !fmt_mle_is_freed(e) && e.record == 0 && e.tag > db_mle_tag_base &&
         e.tag <= db_mle_tag_base + db_max_file;
}

// Stores the record's bytes; size_known is the size the MLE gives for the record at dma, -1
// when there is none. The record is rewritten in place only when the stored record is as large:
// the before-image tells, unless the MLE disagrees, and then the record's own size word.
int64_t store_bytes(int16_t db, memory_module *m, int64_t dma, int32_t size_known) {
  trace_scope trace(rec_write_trace::write_record_space);
  uint8_t *rec = m->record;
  const int32_t size = rec_size(rec);
  if (dma != 0 && (dma & 1)) msg_show(msg_damage, "DMA odd");
  bool in_place = false;
  if (dma >= db_header_bytes) {
    int32_t stored = -1;
    memory_module *img = before_image_of(m);
    if (img && rec_mldma(img->record) == rec_mldma(rec)) stored = rec_size(img->record);
    if (stored < 0 || (size_known >= 0 && size_known != stored)) {
      uint8_t word[8];
      stored = read_at(db, dma, word, sizeof word) ? get_i32le(word) : -1;
    }
    if (stored == size) {
      uint8_t mark[8];
      const int64_t hw = read_at(db, hdr_high_water, mark, sizeof mark) ? get_i64le(mark) : 0;
      in_place = dma + size <= hw;
      // Space above the mark is handed out again by the next allocation: a record there would
      // be overwritten, so it goes to new space instead.
      if (!in_place)
        msg_show(msg_engine | msg_code1, "Attempting to write record above high water mark");
    }
  }
  int64_t at = dma;
  if (!in_place) {
    at = dbalc(db, 0, size);
    if (at == 0) return 0;
  }
  // at lies past the header (dbalc's, or checked above): inside the thread's operation the
  // record goes straight to its pages.
  if (!rec_write_owned(db, at, static_cast<uint32_t>(size), rec) &&
      torout(db, low_word(at), high_word(at), static_cast<uint32_t>(size), rec) != 1)
    return 0;
  set_block_dma(m, at);
  return at;
}

// What one rcwrt call works with.
struct writer {
  PWS *w;
  int16_t db;
  memory_module *m;
  memory_module *image = nullptr;  // the before-image the refresh keeps, null when none
  bool stored = false;             // the record is in the file
  bool index_failed = false;       // an index element could not be inserted

  int64_t ordinary();
  int64_t one_of_a_kind();
  void refresh();
  bool prepare();
  bool fail(const char *text) {
    msg_show(msg_damage, text);
    return false;
  }
};

// What every write does first: the refusals, then an even size and a NUL terminator.
bool writer::prepare() {
  if (!m) return fail("Uninitialized MMD");
  if (sb_module_check(m) == mmd_bad_handle) return fail("Invalid access handle");
  uint8_t *rec = m->record;
  if (rec_file(rec) == 0) return fail("Record file number is null");
  int32_t size = rec_size(rec);
  if (size < static_cast<int32_t>(rec_empty_size) || size > static_cast<int32_t>(rec_max_size) ||
      static_cast<uint64_t>(size) > room_of(m))
    return fail("Record size invalid");
  if (size & 1) {
    if (static_cast<uint64_t>(size) + 1 > room_of(m)) {
      if (!sb_resize_module(m, 256)) {
        msg_show(msg_engine_fault, "Insufficient memory");
        return false;
      }
      rec = m->record;
    }
    rec[size] = 0;
    rec_set_size(rec, ++size);
  }
  if (rec[size - 1] != 0) {
    msg_show(msg_damage, "Record terminator not null[1]");
    rec[size - 1] = 0;
  }
  if (block_dma(m) != 0 && !flagged_locked(m)) msg_show(msg_damage, "Record is not locked");
  return true;
}

int64_t writer::one_of_a_kind() {
  uint8_t *rec = m->record;
  const int slot = rec_file(rec) - db_slot_file_base;
  if (slot >= db_slots) {
    msg_show(msg_damage, ("Invalid one-of-a-kind slot, file " + num(rec_file(rec))).c_str());
    return 0;
  }
  uint8_t word[8];
  if (!read_at(db, hdr_slot(slot), word, sizeof word)) {
    msg_show(msg_damage, msg_cant_write);
    return 0;
  }
  const int64_t old_dma = get_i64le(word);
  if (slot == rec_slot_defaults && (old_dma == 0 || rec_size(rec) < rec_defaults_min_size)) {
    msg_show(msg_damage, "System Defaults record may be damaged");
    return 0;
  }
  rec_set_mldma(rec, slot);  // a one-of-a-kind record names its slot
  const int64_t dma = store_bytes(db, m, old_dma, -1);
  if (dma == 0) {
    msg_show(msg_damage, msg_cant_write);
    return 0;
  }
  if (dma != old_dma) {
    if (!write_header_word(w, db, hdr_slot(slot), dma)) {
      // The slot still names the old record, which stays; the new copy goes back.
      rcfre(db, dma);
      set_block_dma(m, old_dma);
      msg_show(msg_damage, msg_cant_write);
      return 0;
    }
    if (old_dma) rcfre(db, old_dma);
  }
  stored = true;
  return dma;
}

int64_t writer::ordinary() {
  uint8_t *rec = m->record;
  int64_t mldma = rec_mldma(rec);
  image = before_image_of(m);
  memory_module *old_rec = nullptr;  // the record as stored, for the indexes
  int64_t old_dma = 0;
  int32_t size_known = -1;            // the MLE's size of the stored record
  bool new_lock = false;              // mlalc locked the new MLE for this work space
  uint16_t was_file = rec_file(rec);  // the file the stored record belongs to
  const bool new_space = w && (w->pws_flags6 & pws6_new_space);
  if (!db_file_has_chain(rec_file(rec))) {
    msg_show(msg_damage, ("Invalid file number " + num(rec_file(rec))).c_str());
    return 0;
  }

  // The space lock once for the MLE or the new space and the old space's release; never held
  // over a record read here (a before-image read may lock) and given up before the indexes.
  std::optional<rec_space_hold> space;
  if (mldma < db_header_bytes) {
    space.emplace(db);
    new_lock = w && (w->pws_flags1 & pws1_new_record);
    mldma = mlalc(db, m);
    if (mldma == 0) {
      msg_show(msg_damage, msg_cant_write);
      return 0;
    }
    rec_set_mldma(rec, mldma);
    set_block_dma(m, 0);
  } else if (new_space) {
    set_block_dma(m, 0);
  } else {
    old_dma = mlpdma(db, mldma);
    size_known = w ? static_cast<int32_t>(w->ml_size_hint) : -1;
    if (w) w->pws_flags1 &= ~pws1_new_record;
    if (old_dma == 0) {
      // The first store of this record failed: it is stored now, as a new one.
      if (!mle_never_stored(db, mldma)) {
        msg_show(msg_damage, msg_cant_write);
        return 0;
      }
      size_known = -1;
      set_block_dma(m, 0);
    } else {
      set_block_dma(m, old_dma);
      if (!image) {
        image = read_before_image(w, db, m, mldma);
        if (!image) msg_show(msg_damage, "Can't read original record");
      } else if (rec_mldma(image->record) != mldma) {
        msg_show(msg_damage, "Original and new record mlDMAs aren't the same");
        drop_before_image(m);
        image = nullptr;
      }
      old_rec = image;
      if (image) was_file = rec_file(image->record);
    }
  }

  // The lock mlalc took belongs to the module, whether or not the store works.
  if (new_lock) flag_locked(m);
  const int32_t size = rec_size(rec);
  // A record that changes size moves: its new space and the old one's release take the lock.
  if (!space && old_dma != 0 && size_known >= 0 && size_known != size) space.emplace(db);
  const int64_t dma = store_bytes(db, m, old_dma, size_known);
  if (dma == 0) {
    set_block_dma(m, old_dma);
    msg_show(msg_damage, msg_cant_write);
    return 0;
  }
  stored = true;
  // The MLE follows the record into its new file's chain once the record is there: a failed
  // store leaves both where they were, for the next write to move.
  if (was_file != rec_file(rec)) {
    mlChangeFile(db, mldma, static_cast<int16_t>(was_file), static_cast<int16_t>(rec_file(rec)));
    rec_adjust_count(db, was_file, -1);
    rec_adjust_count(db, rec_file(rec), +1);
  }
  if (dma != old_dma || size_known != size)
    mlput(db, low_word(dma), high_word(dma), low_word(mldma), high_word(mldma), size);
  if (old_dma != 0 && old_dma != dma) rcfre(db, old_dma);
  space.reset();
  // A record its indexes do not all find is not written: the caller hears of it, and the
  // operation's journal takes the record back.
  if (rcix(w, db, old_rec, m) > 0) {
    index_failed = true;
    return 0;
  }
  return mldma;
}

// The before-image becomes a copy of what was written. After a failed write the module keeps
// none: the next write then reads the record as it is stored, so the indexes are compared with
// the keys they hold.
void writer::refresh() {
  if (!stored) {
    drop_before_image(m);
    return;
  }
  image = before_image_of(m);
  const uint16_t file = rec_file(m->record);
  const int64_t mldma = rec_mldma(m->record);
  if (image) {
    const uint32_t was = w ? w->pws_flags1 & pws1_refreshing : 0;
    if (w) w->pws_flags13 |= pws13_no_copy_lock;
    if (w) w->pws_flags1 |= pws1_refreshing;
    const int32_t copied = rccpy(m, image);
    if (w) w->pws_flags1 = (w->pws_flags1 & ~pws1_refreshing) | was;
    if (!copied) {
      drop_before_image(m);
      return;
    }
  } else {
    if (m->partner) return;  // m is itself some other module's partner
    // rcalc's marks are for the caller's next new record, not for the image.
    const uint32_t marks = w ? w->pws_flags1 & (pws1_new_record | pws1_large) : 0;
    if (w) w->pws_flags1 &= ~pws1_large;
    image = rcalc(db, file);
    if (w) w->pws_flags1 = (w->pws_flags1 & ~(pws1_new_record | pws1_large)) | marks;
    if (!image) return;
    if (w) w->pws_flags13 |= pws13_no_copy_lock;
    if (!rccpy(m, image)) {
      sb_free_module(image);
      return;
    }
    link_before_image(m, image, db);
  }
  // rccpy keeps the destination's own file number and mlDMA: the image must hold the record's.
  rec_set_file(image->record, file);
  rec_set_mldma(image->record, mldma);
  image->db = static_cast<uint16_t>(db);
  image->block->dma_lo = m->block->dma_lo & ~mmd_lock_mark;
  image->block->dma_hi = m->block->dma_hi;
}

}  // namespace

rec_write_hold::rec_write_hold() {
  win_owned_lock(&write_spin);
}

rec_write_hold::~rec_write_hold() {
  win_owned_unlock(&write_spin);
}

rec_write_try_hold::rec_write_try_hold() : held_(win_owned_try(&write_spin) != 0) {}

rec_write_try_hold::~rec_write_try_hold() {
  if (held_) win_owned_unlock(&write_spin);
}

void rec_adjust_count(int16_t db, int file, int delta) {
  if (!db_file_has_chain(file)) return;
  const int64_t key = lock_key_space;
  const bool held = !rec_space_held(db) && rcdlok(db, low_word(key), high_word(key)) > 0;
  uint8_t b[8];
  if (read_at(db, hdr_count(file), b, sizeof b)) {
    int64_t n = get_i64le(b) + delta;
    if (n < 0) n = 0;
    write_header_word(rec_pws(), db, hdr_count(file), n);
  }
  if (held) rcdunlok(db, low_word(key), high_word(key));
}

extern "C" {}  // extern "C"

namespace {

// rcwrt, and rcwrtd with released set: the module is freed right after, so a new record takes
// no lock of its own (no other process can reach it before the operation ends, and nobody
// holds it after) and no before-image is made for a next write that never comes.
int64_t write_record(int16_t db, memory_module *mmd, bool released) {
  rec_write_hold hold;
  PWS *w = rec_pws();
  if (db == 0 && w) db = static_cast<int16_t>(w->db_number);
  writer wr{w, db, mmd};
  if (!wr.prepare()) return 0;
  if (db < 1 || db > rec_db_highest) {
    msg_show(msg_engine_fault, "Database number (dbcur) is invalid");
    return 0;
  }
  rec_op_scope op(db);
  uint8_t *rec = mmd->record;
  const int64_t was_mldma = rec_mldma(rec);
  const uint32_t was_dma_lo = mmd->block->dma_lo, was_dma_hi = mmd->block->dma_hi;
  const uint32_t was_flags = mmd->flags;
  int64_t result = rec_file(mmd->record) >= db_slot_file_base ? wr.one_of_a_kind() : wr.ordinary();
  if (result && !op.flush()) result = 0;  // it reached the file, or it did not happen
  if (result) mmd->db = static_cast<uint16_t>(db);
  if (!result && op.fail()) {
    // Nothing of the write stays in the file: the module names what is stored again, and the
    // lock of an MLE that is given back goes with it.
    const int64_t new_mldma = rec_mldma(mmd->record);
    if (was_mldma < db_header_bytes && new_mldma >= db_header_bytes &&
        (mmd->flags & mmd_flag_locked_copy) && !(was_flags & mmd_flag_locked_copy))
      rcdunlok(db, low_word(new_mldma), high_word(new_mldma));
    rec_set_mldma(mmd->record, was_mldma);
    mmd->block->dma_lo = was_dma_lo;
    mmd->block->dma_hi = was_dma_hi;
    mmd->flags = was_flags;
    wr.stored = false;
  }
  if (wr.index_failed) msg_show(msg_damage, msg_cant_write);
  if (!released) wr.refresh();
  if (w) w->pws_flags1 &= ~pws1_new_record;
  return result;
}

}  // namespace

extern "C" {

int64_t rcwrt(int16_t db, memory_module *mmd) {
  trace_scope trace(rec_write_trace::rcwrt);
  return write_record(db, mmd, false);
}

int64_t rcwrtd(int16_t db, memory_module *mmd) {
  trace_scope trace(rec_write_trace::write_release);
  // A new record written and let go of at once: nobody is to hold its lock afterwards.
  PWS *w = rec_pws();
  if (w && mmd && sb_module_check(mmd) == mmd_ok && rec_mldma(mmd->record) < db_header_bytes &&
      !(mmd->flags & mmd_flag_locked_copy))
    w->pws_flags1 &= ~pws1_new_record;
  const int64_t result = write_record(db, mmd, mmd != nullptr);
  if (mmd) sb_free_module(mmd);
  return result;
}

int64_t rcwrt_fast(int16_t db, memory_module *mmd) {
  PWS *w = rec_pws();
  const uint32_t was = w ? w->pws_flags6 & pws6_fast : 0;
  if (w) w->pws_flags6 |= pws6_fast;
  const int64_t result = rcwrt(db, mmd);
  if (w) w->pws_flags6 = (w->pws_flags6 & ~pws6_fast) | was;
  return result;
}

void rcwrtd_fast(int16_t db, memory_module *mmd) {
  PWS *w = rec_pws();
  const uint32_t was = w ? w->pws_flags6 & pws6_fast : 0;
  if (w) w->pws_flags6 |= pws6_fast;
  rcwrtd(db, mmd);
  if (w) w->pws_flags6 = (w->pws_flags6 & ~pws6_fast) | was;
}

int64_t write_record_space(int16_t db, memory_module *mmd, int64_t dma) {
  if (!mmd || sb_module_check(mmd) == mmd_bad_handle) return 0;
  return store_bytes(db, mmd, dma, -1);
}

}  // extern "C"
