// Record buffers and reads: the record engine makes memory modules for records, fills them from
// the database files (checking and repairing what it finds, retrying a failed read), and empties,
// copies, compares and resizes them for the field library and the programs.
#pragma once
#include <cstdint>

#include "common/rt/memory_module.h"
#include "record/record.h"

struct PWS;

// Sizes of the buffers.
constexpr int32_t rec_new_module_bytes = 200;     // a module made by rcalc
constexpr int32_t rec_large_module_bytes = 4096;  // the same while the large-record flag is set
constexpr int32_t rec_read_slack = 2048;          // room for growth behind a record read
constexpr int32_t rec_xpd_slack = 2052;           // rcxpd: room left behind the record...
constexpr int32_t rec_xpd_step = 256;             // ...growing in steps of this many bytes
constexpr int32_t rec_read_attempts = 10;         // a read gives up after this many retries
constexpr int32_t rec_slot_defaults = 10;         // System Defaults: never made by a read
constexpr int32_t rec_field_limit = 1000;         // CountFields beeps above this many

// Modes of read_record.
constexpr uint32_t rec_read_lock = 0x100000;  // lock the record (or the slot) first
constexpr uint32_t rec_read_slot = 0x200000;  // the address is a one-of-a-kind slot

// rcxpd modes.
constexpr uint16_t rec_xpd_first_text = 0x8000;  // the first-field offset moves too
constexpr uint16_t rec_xpd_both = 0xFFFF;        // ...and the word at 4 as well

// Services of later parts of the engine that the reads call when they are registered: the
// table name of a file (for the messages; "" when unknown) and the writer that stores a new
// one-of-a-kind record (its DMA, 0 on failure). Either may be null: names are then "" and an
// empty slot is not made.
struct rec_read_services {
  const char *(*table_name)(int16_t db, uint16_t file);     // like dadname(db, file, 0, 0)
  int64_t (*write_record)(int16_t db, memory_module *rec);  // like rcwrt(db, rec)
};

extern "C" {

// Making buffers.
//
// rcalc -> a new module holding an empty record of the file (size 25, first text at 24, mlDMA 0)
// of database db (0 = the current one); null after "Insufficient memory". Sets the work space's
// pws1_new_record and takes (clears) pws1_large.
memory_module *rcalc(int16_t db, uint16_t file);
// A scratch record of file 0 in the current database.
memory_module *rctmp();

// Emptying, copying, comparing and releasing. r, src, dst: a module or a screen slot -9..1.
//
// Empties the record, keeping its file number and mlDMA: 1, or 0 when the slot has no record or
// the module fails its self-check ("Invalid access handle"). Emptying slot 0 marks the running
// screen's filled fields changed.
int32_t rcclr(memory_module *r);
// Copies the source record into the destination, growing the destination's buffer when it is
// too small; the destination keeps its descriptor, file number, mlDMA and lock. A locked source
// copied into an unlocked record with an mlDMA locks the destination (unless
// pws13_no_copy_lock). 1 = copied; 0 = refused (reported), the destination unchanged.
int32_t rccpy(memory_module *src, memory_module *dst);
// Releases the module (sb_free_module); slots are refused. 1 = released.
int32_t rcdmp(memory_module *m);
// 0 when both records are present, of equal size and equal byte for byte; else nonzero (1 when
// either is missing or the sizes differ).
int32_t rccmp(memory_module *a, memory_module *b);
// The record's size word; 0 for a slot number -9..1 or a module that fails its self-check.
int32_t rcsize(memory_module *r);

// Opens (delta > 0) or closes (delta < 0) a gap of |delta| bytes at position, an address inside
// the record of m (a byte past the 24-byte header). The record's size moves by delta, and
// with rec_xpd_first_text the first-field offset, with rec_xpd_both also the word at 4 (unless it
// is 0). *caller (may be null) is an address in the same record that stays on the same byte: moved
// by delta when it lies at or behind position, rebased when the buffer grows. -> the position's
// address afterwards (the buffer may have moved), null when refused (bad module or position, a gap
// past the record's end, out of memory: the record unchanged).
char *rcxpd(uint16_t mode, memory_module *m, char *position, int32_t delta, char **caller);

// Reads. db 0 = the current database; an mlDMA is passed as low and high word. Each gives a new
// module (or the reuse buffer) or null after the attempts failed; the caller releases it with
// sb_free_module. A locked read gives a working copy (flag 4, lock mark) whose partner is the
// record as read (flag 8); releasing the copy releases the read's hold on the lock.
memory_module *rcred(int16_t db, uint32_t ml_lo, uint32_t ml_hi);
// A record of another file than file is refused.
memory_module *rcredf(int16_t db, uint32_t ml_lo, uint32_t ml_hi, uint16_t file);
memory_module *rcredl(int16_t db, uint32_t ml_lo, uint32_t ml_hi);
memory_module *rcredlf(int16_t db, uint32_t ml_lo, uint32_t ml_hi, uint16_t file);
// The one-of-a-kind record of slot 0..127. An empty slot of the current database other than
// slot 10 is given an empty record of file 1000 + slot. rconel locks key 100 + 2·slot first.
memory_module *rcone(int16_t db, int16_t slot);
memory_module *rconel(int16_t db, int16_t slot);
// The core of every read: where is the mlDMA, or the slot with rec_read_slot; file 0 = any file;
// mode: rec_read_* bits.
memory_module *read_record(PWS *pws, int16_t db, int64_t where, uint16_t file, uint32_t mode);

// Counting fields: the record at mlDMA, or rec when it is not null. The outputs (each may be
// null): first missing text field, most text elements of a field, first missing 64-bit field,
// most 64-bit elements. -> 1000, or 0 when there is no record.
int32_t CountFields(int16_t db, uint32_t ml_lo, uint32_t ml_hi, memory_module *rec,
                    int32_t *first_missing_text, int32_t *most_text, int32_t *first_missing_dint,
                    int32_t *most_dint);

// Record locks of buffers.
//
// Releases the one hold that a locked read (or a locking rccpy) left on m's record: key
// 100 + 2·slot for a one-of-a-kind record, else its mlDMA, in m's database; then m's lock mark
// is cleared, so a second call does nothing. Modules without flag 4 and the lock mark are left
// alone. sb_free_module calls it before it releases a module (registered at load).
void rec_release_read_lock(memory_module *m);

// Registers the services of later parts (copied; null clears them).
void rec_set_read_services(const rec_read_services *services);

}  // extern "C"
