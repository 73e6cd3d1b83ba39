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
// Builds the list: the saved definitions of this station whose printer the back-end has, then
// the back-end's other printers but those the station hides ("HIDE PRINTERS"); the station's
// default definition from "DEFAULT PRINTER", else the user's default entry of the record.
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

// Saved definitions
//
// The one-of-a-kind record of slot in the work space's database; null when none is open.
// The caller releases it (sb_free_module).
memory_module *ptr_one_of_a_kind(PWS *w, int16_t slot);
constexpr int16_t ptr_definitions_slot = 11;  // the printer-definition record
// An element's text and number.
std::string ptr_field_text(memory_module *r, int16_t field, int16_t element);
int32_t ptr_field_number(memory_module *r, int16_t field, int16_t element);
// The list entry of definition k of the printer-definition record (name and device its
// printer's name, saved set, the attributes as stored).
printer_entry ptr_definition_entry(memory_module *defs, int16_t k);

// Remote-desktop suffixes: a listed name cut before the first of " (FROM ", " IN SESSION",
// "/SESSION " and " (REDIRECTED " (any case).
std::string ptr_without_session(const std::string &name);
