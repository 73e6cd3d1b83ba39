// What the files of the transact library share.
#pragma once
#include <cstdint>

// Notes a posting in the calling thread's transact state when its transaction screen shows db.
void trn_note_posting(int32_t db, int64_t entry);
