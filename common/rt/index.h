// Index handles of tables (`index`): opens the handle of a table's index from its table
// definition, rebuilds an index from the records of its file, and keeps the library's state
// block in each work space. The handle's descriptor is common/record.h's.
#pragma once
#include <cstdint>

#include "common/record.h"
#include "rt/memory_module.h"

// How a table definition describes its indexes: element k of field 11 (text) describes index
// k, and element k of field 11's 64-bit list holds that index's root block (0 = not made yet).
// The text lists the key segments in key order, separated by blanks, each
//   field/flags/width            e.g. "1/4008/30 -6/2/2"
//   field/flags/width/codes      for the code list of a flags segment (kind 18)
// field in decimal (0 or below: a raw item), flags in hexadecimal (kind in the low 7 bits and
// the segment flag bits), width in decimal. The key length is the segments' key bytes added up
// and raised to even. The table's own file number stands in raw item -6 of the definition
// (the number index's key).
constexpr int16_t idx_def_field = 11;      // field of the index descriptions
constexpr int16_t idx_def_file_item = -6;  // raw item holding the table's file number
constexpr int16_t idx_max_indexes = 12;    // most indexes a table definition lists

// A description text taken apart.
struct idx_layout {
  uint32_t count;           // segments
  ix_segment segments[20];  // in key order
  uint32_t key_length;      // K: their key bytes added up, raised to even
};

// Results of idx_setup.
constexpr int32_t idx_ok = 1;      // rebuilt
constexpr int32_t idx_failed = 0;  // nothing rebuilt (reported)

// The library's state block in a work space (lib_slot::index).
struct idx_state {
  uint32_t made;             // 1 once ini_G_index made it
  uint32_t handles_opened;   // handles this work space opened
  uint32_t indexes_rebuilt;  // indexes rebuilt by idx_setup
  uint8_t reserved[432];     // to the library's documented 444 bytes
};
static_assert(sizeof(idx_state) == 444);

extern "C" {

// Opening handles. Each handle is a new memory module; the caller releases it with
// sb_free_module.
//
// The handle of index k (1..12) of file of database db: for file 1 a copy of the dictionary's
// name (1) or number (2) index, else from the file's table definition. Null when there is no
// such index or definition.
memory_module *idx_open(int16_t db, int16_t file, int16_t index);
// The handle of index k described by a table definition (a record of file 1); null when its
// element k of field 11 is empty (the list of indexes ends there) or cannot be read.
memory_module *idx_file_index(int16_t db, memory_module *definition, int16_t k);

// Describing and rebuilding.
//
// Takes a description text apart: 1, or 0 when it is not one (no segment, a number out of
// range, a segment that would end the list, more than 20 segments, a key above 248 bytes).
int32_t idx_parse_layout(const char *text, idx_layout *out);
// Puts the description text of index k into a definition (its root block left as it was):
// 1, or 0 when the text is not a valid description (nothing changed).
int32_t idx_describe(memory_module *definition, int16_t k, const char *layout);
// Gives a definition the raw items its dictionary keys are built from: record kind 2 (item
// -2), variant (item -8) and the table's file number (item -6). 1, or 0 when refused.
int32_t idx_set_table_keys(memory_module *definition, uint16_t file, uint16_t variant);
// Rebuilds index `index` of file `file` (its low 16 bits) of db from the records of the file:
// for file 1 the dictionary index (definition null), else the index that element `index` of
// the definition's field 11 describes. A missing root block is made (and stored into the
// definition, which the caller writes, or into the database header for the dictionary); the
// old tree's blocks go back to the free chains. name only names the table in messages.
int32_t idx_setup(int16_t db, int32_t file, memory_module *definition, int16_t index,
                  const char *name);
// Rebuilds every index of db: the dictionary's two, then each index of each table definition
// (roots made where there were none are written into the definitions). idx_ok, or idx_failed
// when one of them could not be rebuilt (each reported; the others are still rebuilt).
int32_t idx_rebuild_all(int16_t db);

// Temporary indexes.
//
// A new empty index of this workstation alone, in the temporary index library (opened when it
// is not): layout is a description text as a table definition's (above); the segments give the
// key's order, and their field numbers only have to be above 0. The program builds its key
// elements itself (K key bytes, then the 8-byte address it files under them) and uses the
// handle with ixela, ixeld, ixbest, ixstep and ixexac. Null when the text is no description or
// the library cannot be had (reported).
memory_module *idx_temp_create(const char *layout);
// Gives the index's blocks back to the library and releases the handle: 1, or 0 when h is not
// a temporary index that idx_temp_create made and that is not released yet (reported).
int32_t idx_temp_release(memory_module *h);

// Work spaces.
//
// Makes the state block in the calling thread's work space (once).
void ini_G_index();
// The calling thread's block, null when it has no work space.
idx_state *idx_state_get();

}  // extern "C"
