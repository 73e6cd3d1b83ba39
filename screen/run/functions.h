// Function lists and the function runner: the screen's and the current prompt's function entries
// copied from the screen definition record into the work space, and pmtfunc, which walks a set
// of lists for the current event and hands each matching entry to the run service. Also the
// screen modifications a site keeps, applied to the definition when a screen starts.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct memory_module;

// A function entry is element i of five parallel lists: first, second and third function
// number, argument text ('/' between sub-arguments) and mask word, all as decimal texts. The
// second number 0 (or empty) names no function; -1 and -2 open screen number <third> instead,
// -3 calls the platform's "RUN" entry.
constexpr int16_t fn_f2_open = -1;          // opens a screen (open flags 2)
constexpr int16_t fn_f2_open_flagged = -2;  // the same with open flag 0x8 (open flags 10)
constexpr int16_t fn_f2_run = -3;           // the "RUN" entry of the global block

// Bits of the mask word.
constexpr uint32_t fn_mask_events = 0x1FFF;           // bit n-1: runs for event n (1..13)
constexpr uint32_t fn_mask_key = 0x2000;              // key entry: key code 311 + (mask >> 25)
constexpr uint32_t fn_mask_if_changed = 0x4000;       // condition: the value was changed
constexpr uint32_t fn_mask_if_unchanged = 0x8000;     // condition: it was not
constexpr uint32_t fn_mask_if_filled = 0x10000;       // condition: input_buf is not empty
constexpr uint32_t fn_mask_if_blank = 0x20000;        // condition: input_buf is empty
constexpr uint32_t fn_mask_conditions = 0x3C000;      // the four condition bits
constexpr uint32_t fn_mask_only_changed = 0x40000;    // filter: only when the value was changed
constexpr uint32_t fn_mask_only_unchanged = 0x80000;  // filter: only when it was not
constexpr uint32_t fn_mask_only_filled = 0x100000;    // filter: only when input_buf is not empty
constexpr uint32_t fn_mask_only_blank = 0x200000;     // filter: only when input_buf is empty
constexpr uint32_t fn_mask_filters = 0x3C0000;        // the four filter bits
constexpr uint32_t fn_mask_start = 0x400000;          // start-of-screen entry (screen lists)
constexpr uint32_t fn_mask_end = 0x800000;            // end-of-screen entry (screen lists)
constexpr uint32_t fn_mask_entering = 0x1000000;      // entering-the-prompt entry
constexpr int fn_key_shift = 25;                      // k of a key entry: mask >> 25
constexpr uint16_t fn_key_base = 311;                 // key code of a key entry = 311 + k
// A mask of 0 (empty text) or of -1 makes an entry without mask.

// Key codes of the key entries the runs pick.
constexpr uint16_t fn_key_left = 372;     // run type 2: the prompt being left
constexpr uint16_t fn_key_type3 = 373;    // run type 3
constexpr uint16_t fn_key_type4 = 387;    // run type 4
constexpr uint16_t fn_key_reentry = 375;  // sreentryfnc
constexpr uint16_t fn_key_alt = 389;      // the screen's Alt-letter entry (scr_alt_key)

// Run types (pmtfunc's sixth argument; run_type of the work space).
constexpr int16_t fn_type_normal = 0;  // every entry the event selects
constexpr int16_t fn_type_first = 1;   // only the first entry is looked at
constexpr int16_t fn_type_left = 2;    // only key entries of key code 372
constexpr int16_t fn_type_key3 = 3;    // only key entries of key code 373
constexpr int16_t fn_type_key4 = 4;    // only key entries of key code 387

// Services that the runner hands work to which the screen library cannot do itself yet. Each
// pointer may be null.
struct fn_services {
  // Opens screen number for an entry whose second number is -1 (flags 2) or -2 (flags 10), the
  // way screen(flags, data_first, number, name) does. Null: the entry is reported and skipped.
  void (*open_screen)(uint16_t flags, int16_t data_first, uint16_t number, const char *name);
  // Runs an entry whose second number is -3: func_num holds (0, run_entry_f2, run_entry_f3) of
  // the global block and func_arg the argument. Null: sb_run_function runs those numbers.
  int (*run_entry)(PWS *pws);
};

extern "C" {

// The runs of the navigation loop, on the calling thread's work space. Each hands pmtfunc a copy
// of the work-space lists, so a function that reloads them does not disturb the walk. -> as
// pmtfunc; *out (may be null) as pmtfunc's.
uint16_t fn_run_prompt(int16_t *out);       // the current prompt's lists, run type run_type
uint16_t fn_run_left_prompt(int16_t *out);  // the loaded prompt lists, run type 2
uint16_t fn_run_screen(int16_t *out);       // the screen's lists, run type run_type
uint16_t fn_run_global(int16_t *out);       // the global block's lists (when list 2 is not empty)
// The entry-selecting runs: each picked entry alone, without its mask, run type 0, stopping at
// the first 0. -> 0 when one gave 0, else nonzero.
uint16_t fn_run_start();     // the screen's start-of-screen entries
uint16_t fn_run_end();       // the screen's end-of-screen entries
uint16_t fn_run_entering();  // the prompt's entering entries, then the screen's

// Services (copied; null clears them).
void fn_set_services(const fn_services *services);

}  // extern "C"
