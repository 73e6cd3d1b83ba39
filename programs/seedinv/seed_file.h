// Filing and disposing of the seed invoice shown: the file key hands the invoice to the work
// space's background filing thread (numbering, the first write, then the postings and the
// record), the delete key voids, un-voids or deletes a filed invoice.
#pragma once
#include <cstdint>

#include "common/seedinv.h"

struct PWS;
struct memory_module;

// The pure-live-seed lines of the screen (a "PL" text, a "PS" factor x 10,000 and a lot) put
// into pure-live-seed terms: "PL" made "Y", the ordered quantity with the price and the shipped
// quantity with the cost divided by the factor (the loader multiplies them back). True when a
// line was converted.
bool seed_pls_convert(const seedinv_block *b);

// The journal entries of field 1 from element `from` on (until the first empty one).
void seed_delete_entries(int16_t db, memory_module *invoice, int16_t from);

// One step up or down of the use count (item -6) of the memorized document at memo; never below
// 0. Nothing when it cannot be read.
void seed_memorized_use(int16_t db, int64_t memo, int step);

// A test's hook into the filing thread: run after the invoice's first write and before its
// postings (phase 1: returning true stops the filing there, as a failure would), and after the
// record was written, where the automatic print runs (phase 2: the answer is not used).
using seed_filing_hook_fn = bool (*)(int phase, int64_t invoice_dma);
void seed_set_filing_hook(seed_filing_hook_fn fn);

namespace seedinv {
// The file key: the invoice handed to the filing thread; the screen waits until it has been
// taken (validated, numbered and copied) or refused.
int16_t file();
// The delete key: void, un-void or delete the filed invoice shown.
int16_t delet();
}  // namespace seedinv
