// Field input entry: the export `input` that paints and edits one screen field described by an
// input control block, the input library's data block of a work space, the completion of typed
// dates, and the library's start (its instance, version and block of each new work space).
#pragma once
#include <cstdint>

#include "common/input.h"

struct PWS;
struct global_block;
struct input_control;
struct input_data;

// The two letter pairs (data-block words 34 and 36) that mark a status-check text: a value
// that starts with "." and one of them goes to the record engine's status check.
constexpr uint16_t inp_status_pair_upper = 'V' | ('A' << 8);
constexpr uint16_t inp_status_pair_lower = 'v' | ('a' << 8);

// Exit codes of an input that more than one place tests.
constexpr uint16_t inp_exit_enter = 1;
constexpr uint16_t inp_exit_esc = 6;
constexpr uint16_t inp_exit_idle = 54;  // the mouse asked for the pointer to be evaluated again

// The messages and texts of this Part.
constexpr char inp_date_error[] = "?Date error";
constexpr char inp_version[] = "12.2(F)";
constexpr char inp_program[] = "INPUT";

// Work-space bits the entry tests (the editor's own are in editor.h).
constexpr uint32_t inp1_overtype_chosen = 0x400;     // pws_flags1: the user chose overtype
constexpr uint32_t inp1_start_at_mark = 0x80000;     // pws_flags1: the next edit starts at the mark
constexpr uint32_t inp3_full_path = 0x180;           // pws_flags3: always the full input path
constexpr uint32_t inp4_selecting = 0x4;             // pws_flags4: a selection is being dragged
constexpr uint32_t inp4_one_shot_colours = 0x10000;  // pws_flags4: one-shot input colours
constexpr uint32_t inp4_markup_view = 0x80000000;    // pws_flags4: the markup view is on
constexpr uint32_t inp4_no_date_check = 0x40000000;  // pws_flags4: 8-digit dates go unchecked
constexpr uint32_t inp8_keep_attributes = 0x80;      // pws_flags8: keep the attribute bytes once
constexpr uint32_t inp8_no_sel_repaint = 0x100;      // pws_flags8: no selection repaint
constexpr uint32_t inp9_editing = 0x1;               // pws_flags9: the field editor runs

extern "C" {

// Library start
//
// The library's entry (DllMain): on the first call keeps the global block and stores instance
// in the library's instance slot; every call returns 1.
int32_t input_library_entry(void *instance, uint32_t reason);
// The same for any work space; the data block (made when missing), null when none can be made.
input_data *input_block_of(PWS *pws);

// Input
//
// Completes the typed digits of a date field against the work space's last date (or the work
// date): "7" is day 7 of the last date's month, "0615" 15 June of its year, and so on. A date
// that cannot be made valid is reported with "?Date error" and left as completed.
void complete_date(PWS *pws, input_control *ic);

}  // extern "C"
