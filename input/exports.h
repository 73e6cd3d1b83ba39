// The input library's exports by ordinal: the table the other deliverables import it by, kept
// as data and registered with sysbase when the library loads, together with the library's block
// of each new work space.
#pragma once
#include <cstdint>

#include "rt/sysbase.h"

constexpr uint16_t inp_export_last = 39;  // highest ordinal

extern "C" {

// The rows of the table whose export is in the process, in ordinal order; *count gets their
// number. Exports that are not built yet are left out.
const sb_export *input_exports(uint32_t *count);

}  // extern "C"
