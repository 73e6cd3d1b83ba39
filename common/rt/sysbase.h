// sysbase: the base services every program calls: 64-bit numbers and their rescaling, waits,
// signals, the file picker, and calls of exports by function number or by name through the
// export registry; with memory modules and trace frames (their headers are included here).
#pragma once
#include <cstdint>

#include "library_ids.h"
#include "rt/memory_module.h"
#include "trace_frame.h"

// Results of the calls by number and by name, and of registering.
enum sb_result : int {
  sb_ok = 0,          // called (or registered)
  sb_no_library = 1,  // no such library among ours, or not registered
  sb_no_export = 2,   // the library has no such export
  sb_refused = 3,     // the entry class cannot run here (said with msg_show)
  sb_bad_table = 4,   // registration refused: unknown id, wrong name, bad or duplicate entry
  sb_no_divisor = 5,  // sb_div_round: divisor 0 (or a quotient past 64 bits)
};

// An export as a deliverable registers it. The argument is the text the caller passed; the
// function also finds it in its work space's `func_arg`. The result is the handler's own.
typedef int32_t (*sb_export_fn)(const char *argument);
struct sb_export {
  uint16_t ordinal;  // the export's ordinal in its library (third function number)
  const char *name;  // the export's name, as documented (case counts)
  sb_export_fn fn;   // the handler
};

// An export's code as the registry's generic entry, for export tables: it goes through
// void (*)(), the one function type a cast may pass through without a warning, and the table
// keeps an address, not a type (callers by number know the export's real arguments).
template <class F>
sb_export_fn sb_as_export(F *f) {
  return f ? reinterpret_cast<sb_export_fn>(reinterpret_cast<void (*)()>(f)) : nullptr;
}

// The longest file name sb_pick_file writes, terminator not counted.
constexpr int32_t sb_path_max = 259;

typedef void (*sb_beep_fn)(int32_t signal);
// Told of a call by name of an export that a registered library does not have.
typedef void (*sb_missing_export_fn)(const char *export_name);

extern "C" {

// 64-bit numbers
//
// Reads optional blanks, an optional sign and digits, stopping at any other character; a
// value past the 64-bit range saturates. Null or no digits gives 0.
int64_t sb_text_to_int64(const char *text);
// The signed value hi:lo in decimal into buf (max characters); "" when it does not fit.
char *sb_int64_to_text(uint32_t lo, uint32_t hi, char *buf, int32_t max);
// *value /= divisor (hi:lo, signed), rounding half away from zero: 5 / 2 = 3, -5 / 2 = -3.
// sb_ok, or sb_no_divisor (divisor 0, or INT64_MIN / -1) with *value left as it was.
int sb_div_round(int64_t *value, uint32_t divisor_lo, uint32_t divisor_hi);

// Waits and signals
void sb_sleep(uint32_t ms);
void sb_pause(uint32_t ms);
// Sounds signal n (1 after a refusal or time-out, 9 before each function run). Headless every
// signal is counted; a back-end installed by the UI layer sounds it.
void sb_beep(int32_t n);
uint32_t sb_beep_count(int32_t n);  // signals n sounded since the last reset
void sb_beep_reset();
void sb_set_beep_backend(sb_beep_fn fn);
// The outside text output's position (column, line): -1 keeps that coordinate. sb_getxy reads
// it back (either pointer may be null).
void sb_gotoxy(int32_t column, int32_t line);
void sb_getxy(int32_t *column, int32_t *line);
// Nonzero when the data folder (set by the record engine when it opens a database) can be
// read and written; nonzero too while none is set.
int sb_net_ok();
void sb_set_data_folder(const char *folder);
// Asks for a file name: out (sb_path_max + 1 bytes) gets it, "" when cancelled. mode and
// extension (without the dot) are shown with the question; initial is the name proposed.
// Headless the name comes from the scripted answers of `error`. 1 = a name, 0 = none.
int sb_pick_file(char *out, const char *initial, int32_t mode, const char *extension);

// Drawing
//
// Draws width x height 24-bit DIB pixels (bottom row first, rows padded to 4 bytes) at (x, y)
// on the device context dc (a gfx_dc), leaving out the pixels of colour (a COLORREF).
// 1 = drawn, 0 = nothing drawn (no context or pixels, bad size).
int sb_draw_bitmap(void *dc, int32_t x, int32_t y, int32_t width, int32_t height,
                   const void *pixels, uint32_t colour);

// Export registry
//
// A deliverable registers its exports when it is loaded: library is its id of library_ids.h
// and name must be that id's name (case-blind). A table with a null name or handler, or with
// an ordinal or name twice, is refused whole. Registering again replaces the table. The table
// must stay alive while registered.
int sb_register_exports(uint16_t library, const char *name, const sb_export *table, uint32_t count);
int sb_unregister_exports(uint16_t library);
// The library of that name (case-blind; a ".dll" ending is ignored), null when there is none.
// Names holding a path are never libraries.
const lib_entry *sb_library_by_name(const char *name);

// Calls the function that three function numbers select: class 0 is the export with that
// ordinal of the library with that id; class 1 is the report program that the argument's first
// word names (rt/run.h), started with the rest of the argument; one that is not there is
// refused with a message. *result (may be null) gets the handler's or program's result.
int sb_call_number(int16_t entry_class, int16_t library, int16_t ordinal, const char *argument,
                   int32_t *result);
// Runs the function a function entry selected: the three numbers in pws->func_num, the
// argument in pws->func_arg. Clears pws->func_busy when the function has returned. A function
// that is not there is said with msg_show and gives its sb_result.
int sb_run_function(PWS *pws);
// Runs the report program that the calling thread's work space's func_arg names (with the
// arguments after its name): what the screen programs' run_program does. sb_ok, or sb_refused
// after "?Can't run" and the text.
int sb_run_program();
// Calls export of library by name with the argument text, which the handler also finds in the
// calling thread's work space's func_arg (put back as it was afterwards): sb_ok = called, else
// why not. An empty export only asks whether the library is there.
int sb_call_export(const char *library, const char *export_name, const char *argument);
int sb_call_export_result(const char *library, const char *export_name, const char *argument,
                          int32_t *result);
// A registered library may be told of calls by name (sb_call_export) of exports it does not
// have, to say so to the user: fn gets the export's name. The call still answers sb_no_export.
// null removes it; an unknown library id is ignored.
void sb_set_missing_export(uint16_t library, sb_missing_export_fn fn);
// The ordinal of export_name (case counts) of the library with that id, as a function entry's
// third number names it: sb_ok with *ordinal set (may be null), sb_no_library (no such id, or
// not registered and not loadable), sb_no_export. Loads a module the way a call would.
int sb_export_ordinal(uint16_t library, const char *export_name, uint16_t *ordinal);
// Screen-program modules not registered yet are loaded from this folder (the file name built
// from the library table's name, never from the caller's text). Null or "" loads nothing.
void sb_set_module_folder(const char *folder);

// The n-th open data database (1 to 22) in number order, 0 when fewer are open; the name and
// flags are not looked at.
int16_t sb_next_database(const char *ignored, int32_t n, int32_t flags);

}  // extern "C"
