// Record buffers and reads: the record engine makes memory modules for records, fills them from
// the database files (checking and repairing what it finds, retrying a failed read), and empties,
// copies, compares and resizes them for the field library and the programs.
#pragma once
#include <cstdint>

#include "common/record.h"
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

// The core of every read: where is the mlDMA, or the slot with rec_read_slot; file 0 = any file;
// mode: rec_read_* bits.
memory_module *read_record(PWS *pws, int16_t db, int64_t where, uint16_t file, uint32_t mode);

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
