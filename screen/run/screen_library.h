// Screen libraries: compiled screen records filed into a library database ("QUINTERA.LIB",
// "RVXWIN.LIB" or any database), each reachable through the dictionary's name index and number
// index as opening a screen, its modifications and its bitmaps search them.
#pragma once
#include <cstdint>

#include "screen/defs/screen_source.h"

struct scr_output;

// Raw items of a filed record that its dictionary keys are built from. The name key is (field 1
// element 1, kind, word, number), the number key (kind, variant, number).
constexpr int16_t scr_lib_kind_item = -2;      // u16 kind
constexpr int16_t scr_lib_word_item = -4;      // u16: the RUN entry's library id, a bitmap's type
constexpr int16_t scr_lib_number_item = -6;    // u16 screen number (0 = none)
constexpr int16_t scr_lib_variant_item = -12;  // u16 variant of the number key in libraries

// Results.
enum scr_lib_result : int32_t {
  scr_lib_ok = 0,
  scr_lib_refused = 1,   // faults in the records, each added to the output's errors
  scr_lib_no_index = 2,  // the database has no dictionary indexes to file into
  scr_lib_failed = 3,    // a write failed (the engine reported it)
  scr_lib_no_file = 4,   // the library file could not be made
};

extern "C" {

// Making a library
//
// Creates a new database file at path (which must not exist, and must not name a ".LIB": the
// engine never writes those; file under another name and rename it) with empty dictionary
// indexes whose number key takes its variant from scr_lib_variant_item, so that a screen's
// flag word (raw item -8) never lands in its number key. scr_lib_ok or scr_lib_no_file.
int32_t scr_library_create(const char *path);

// Filing
//
// Files every record of out into database db (open, writable, with its dictionary indexes):
// each becomes a record of file 1 carrying its kind, word and number in the raw items above, so
// that the record writer puts its name-index and number-index elements. Nothing is written
// when any record is refused, each fault added to out's errors as "file:line: text": entries
// still waiting for their ordinal, a kind this writer does not know, a screen whose name or
// number db already holds. Each record's module becomes the record filed (its mlDMA set).
int32_t scr_library_write(scr_output *out, int16_t db);
// Files the platform's "RUN" entry: calls through entries with second number -3 go to export 1
// of library. -> its mlDMA, 0 on failure (reported by the engine).
int64_t scr_library_put_run_entry(int16_t db, uint16_t library);

}  // extern "C"
