// What the record engine calls in the libraries above it: the outside index library (a fresh
// handle of a table's index) and the input library (taking message boxes down). Each library
// fills its own entries when it loads and clears them when it goes; an entry left empty makes
// the engine do without (no outside indexes, a box stays until replaced).
#pragma once
#include <cstdint>

struct memory_module;

// Filled by the index library.
struct rec_index_entries {
  memory_module *(*idx_open)(int16_t db, int16_t file, int16_t index);  // null: no such index
};

// Filled by the input library.
struct rec_input_entries {
  void (*unhelp)();  // takes down the message box in view
};

extern "C" {

// Entries are copied whole; null clears them. The getters copy out the entries in force.
void rec_set_index_entries(const rec_index_entries *entries);
rec_index_entries rec_index_entries_now();
void rec_set_input_entries(const rec_input_entries *entries);
rec_input_entries rec_input_entries_now();

}  // extern "C"
