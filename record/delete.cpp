// Record deletes: rcdel takes a record out of its indexes, frees its MLE and its space, lowers
// its file's record count and releases the memory module.
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/memory_module.h"
#include "common/trace_frame.h"
#include "record/format.h"
#include "record/journal.h"
#include "record/record.h"
#include "record/writes.h"

namespace {

constexpr char msg_no_mle[] = "Record doesn't reference its MLE";

// The live MLE at mldma, or false when there is none: a record deleted before (through another
// module) must not free space that may belong to another record by now.
bool live_mle(int16_t db, int64_t mldma, db_mle *e) {
  if (mldma < db_header_bytes || (mldma & 1)) return false;
  uint8_t b[db_mle_bytes];
  if (!torin(db, low_word(mldma), high_word(mldma), sizeof b, b)) return false;
  fmt_mle_decode(b, e);
  return !fmt_mle_is_freed(*e) && (e->record & 1) == 0;
}

// The record as stored: the before-image when the module has one of the same record.
memory_module *stored_record(memory_module *m) {
  memory_module *p = m->partner;
  if (p && sb_module_check(p) != mmd_bad_handle && p->partner == m &&
      (p->flags & mmd_flag_before_image) && rec_mldma(p->record) == rec_mldma(m->record))
    return p;
  return m;
}

}  // namespace

extern "C" {

int32_t rcdel(int16_t db, memory_module *mmd) {
  trace_scope trace(rec_write_trace::rcdel);
  rec_write_hold hold;
  PWS *w = rec_pws();
  if (db == 0 && w) db = static_cast<int16_t>(w->db_number);
  if (!mmd) {
    msg_show(msg_damage, "Uninitialized MMD");
    return 0;
  }
  if (sb_module_check(mmd) == mmd_bad_handle) {
    msg_show(msg_damage, "Invalid access handle");
    return 0;
  }
  if (db < 1 || db > rec_db_highest) {
    msg_show(msg_engine_fault, "Database number (dbcur) is invalid");
    return 0;
  }
  // File 1000 is slot 0's: every number from 1000 on is a one-of-a-kind record.
  if (rec_file(mmd->record) >= db_slot_file_base) {
    msg_show(msg_damage, "Can't delete one-of-a-kind records");
    return 0;
  }
  rec_op_scope op(db);
  const int64_t mldma = rec_mldma(mmd->record);
  db_mle mle{};
  if (mldma == 0 || !live_mle(db, mldma, &mle)) {
    msg_show(msg_damage, msg_no_mle);
    return 0;
  }
  if (!(mmd->flags & mmd_flag_locked_copy) || !(mmd->block->dma_lo & mmd_lock_mark))
    msg_show(msg_damage, "Record is not locked");

  // The index elements hold the keys of the record as stored, not of unsaved changes.
  memory_module *stored = stored_record(mmd);
  rcix(w, db, stored, nullptr);
  const uint16_t file = rec_file(stored->record);
  {
    rec_space_hold space(db);  // after the index upkeep, which takes the index locks first
    mlfre(db, mldma);
    rec_adjust_count(db, file, -1);
    // The MLE names the record's space; a module's own DMA may be older than the last write.
    if (mle.record != 0) rcfre(db, mle.record);
  }
  if (!op.flush()) return 0;  // rolled back when the scope ends: the record stays
  sb_free_module(mmd);
  return 1;
}

}  // extern "C"
