// The record library as a module: its block in each work space, the start of the library and of
// a work space, its table of exports by ordinal, the small services the screen programs call,
// and the data dictionary that turns table names into file numbers and back.
#pragma once
#include <cstdint>

#include "common/pws.h"
#include "common/record.h"
#include "common/rt/memory_module.h"
#include "common/rt/sysbase.h"
#include "record/index_key.h"

// The record engine's block of a work space (data-block slot lib_slot::record), made zero-filled
// by ini_G_record from the work space's private heap and copied into a child work space. The key
// builder's word-list state lives here, so that it follows the work space, not the thread.
constexpr uint32_t rec_wild_pattern_bytes = 262;  // bytes 286..547 of the documented block

struct rec_block {
  ix_word_state words;                           // word_list_built (284) and next_word (548)
  uint8_t wild_pattern[rec_wild_pattern_bytes];  // 286: key image of a running wildcard search
};

// The block of a work space, null when it has none (not made, or no work space).
inline rec_block *rec_block_of(PWS *w) {
  return w ? static_cast<rec_block *>(w->lib_data[lib_slot::record]) : nullptr;
}

// The dictionary's keys: a table definition is a record of file 1 with its name in field 1
// and the raw items of its keys.
constexpr uint16_t rec_kind_tabledef = 2;   // kind word of a table definition's keys
constexpr uint32_t rec_name_key_len = 36;   // name index: name, kind, u16, file number
constexpr uint32_t rec_name_key_kind = 30;  // u16 kind in the name key
constexpr uint32_t rec_name_key_file = 34;  // u16 file number in the name key
constexpr uint32_t rec_number_key_len = 6;  // number index: kind, variant, file number
constexpr int32_t rec_name_max = 99;        // characters of a table name a lookup takes
constexpr int32_t rec_dadname_max = 499;    // characters of the name dadname gives

// Trace function numbers of the module's exports.
namespace rec_module_trace {
constexpr uint16_t dadfil = 17;  // dadfil and dadfilEX
constexpr uint16_t deffil = 73;
constexpr uint16_t dadname = 462;
}  // namespace rec_module_trace

// Documented ordinals of the export table: 1..111.
constexpr uint16_t rec_export_first = 1;
constexpr uint16_t rec_export_last = 111;

extern "C" {

// Starting the library and a work space.
//
// The library's entry, run once when the library is loaded: the first call of any kind keeps
// the global block and puts instance (the library's own load address when null) into the
// global block's instance table; later calls change nothing. Always 1.
int32_t rec_library_entry(void *instance, uint32_t reason);

// The export table as registered with sysbase: ordinals 1 to 111 in order; *count (may be
// null) gets the number of entries. Each entry's fn is the export itself: a caller that imports
// by ordinal converts it back to the export's own type. Run by number with a text (a function
// entry of a screen) only the exports of that form make sense: ini_G_record, ststs,
// WarnPWSLockSet and the placeholders.
const sb_export *rec_export_table(uint32_t *count);

}  // extern "C"

// Shared by the engine's sources only: the table name for the read services' messages.
const char *rec_table_name(int16_t db, uint16_t file);
