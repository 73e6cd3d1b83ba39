// The process's printer list (report_blocks.h printer_list) inside the printers library: its
// lock, building it from the printer back-end, sorting it, and finding entries.
#pragma once
#include <cstdint>
#include <string>

#include "report_blocks.h"

// Holds the list's lock for the scope. The lock is re-entrant for its thread: a selection
// that calls back into the library (a nested selection, the set-up screen) takes it again.
class ptr_list_guard {
 public:
  ptr_list_guard();
  ~ptr_list_guard();
  ptr_list_guard(const ptr_list_guard &) = delete;
  ptr_list_guard &operator=(const ptr_list_guard &) = delete;
};

// Lets go of every hold the calling thread has on the lock, for a wait on the user (the pick
// list) in which other threads may select -> the holds, which ptr_list_retake takes back.
int ptr_list_release_all();
void ptr_list_retake(int holds);

// The following need the lock held.
//
// The list (built on first use from the back-end).
printer_list &ptr_list_now();
// Empties the list; the next use builds it again.
void ptr_list_drop();
// Builds the list from the printers the back-end has: each becomes one entry.
void ptr_list_build();
// Sorts the list by name (case-blind; equal names keep their order), every field of an entry
// going with it and the current printer staying on its entry; marks it sorted.
void ptr_list_sort();
// Appends an entry (its serial made here) -> its index.
int ptr_list_add(const printer_entry &e);
// Entry of a 1-based index, null out of range.
printer_entry *ptr_entry(int index);
// Index of the entry with that serial, 0 when it is gone.
int ptr_index_of_serial(uint32_t serial);

// Remote-desktop suffixes: a listed name cut before the first of " (FROM ", " IN SESSION",
// "/SESSION " and " (REDIRECTED " (any case).
std::string ptr_without_session(const std::string &name);
