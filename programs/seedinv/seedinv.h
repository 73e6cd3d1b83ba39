// The seed sales invoice (`_seedinv`): its data block, its start, and the seed units library it
// holds (the conversion cores between weights, seed counts, packages and areas).
#pragma once
#include <cstdint>

#include "common/pws.h"
#include "common/seedinv.h"

struct memory_module;

// The seed invoice's data block of a work space (slot lib_slot::seedinv), from its private heap,
// zero-filled. What other programs read of it (common/seedinv.h) comes first.
struct seed_block {
  seedinv_block shared;
  uint16_t conv_quiet;  // nonzero: the unit conversions raise no seed-count message
};

// The block of w, null when its ini has not run there.
seed_block *seed_block_of(PWS *w);

// The library's entry: keeps the global block and the module's instance handle. Always 1.
int32_t seed_library_entry(void *instance, uint32_t reason);
// The handler every screen of the program runs first; the units library runs it too, for the
// block alone, in any work space that has none.
void seed_ini();
// The preamble of the units library's exports: the calling thread's work space, with its seed
// invoice block made when it has none. Null when there is no work space.
PWS *seed_preamble();

// The seed lot table's file number in database db (0 when it has none).
uint16_t seed_lot_file(int16_t db);

// The conversion cores (exports `to_uomf` and `to_uom`), eleven arguments each: quantity, from
// code, to code, price, record address (low, high), record, seed count, from and to package
// texts, PLS value.
double to_uomf(double *quantity, const char *from, const char *to, double *price, uint32_t lo,
               uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
               const char *to_package, double *pls);
int64_t *to_uom(int64_t *quantity, const char *from, const char *to, int64_t *price, uint32_t lo,
                uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
                const char *to_package, int32_t pls);

// The conversion-failure flag and the message switch. Both belong to the calling thread: a
// conversion in one thread never clears another's failure, and silencing the message silences
// it for the calling thread only.
//
// The flag: 1 once a conversion of this thread failed for want of a seed count, until the next
// conversion with a quantity or a price clears it. seed_conv_take_error reads and clears it.
uint16_t seed_conv_take_error();
// The switch: 1 shows no seed-count message. Returns the value it had.
uint16_t seed_conv_set_quiet(uint16_t quiet);

// The message of a failed conversion: "Seedcount is required for conversion".
constexpr char seed_count_message[] = "Seedcount is required for conversion";

// The module's export table (exports.cpp), for a test that registers it with handlers of its own.
struct sb_export;
const sb_export *seed_export_table(uint32_t *count);
