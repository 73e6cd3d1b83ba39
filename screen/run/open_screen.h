// Opening a screen: its definition record found by name, number or address in the open
// databases, prepared and run in the calling work space or in a child work space of its own;
// the overlay tile stack of pop-ups and the window to activate when a screen ends.
#pragma once
#include <atomic>
#include <cstdint>

#include "common/screen.h"
#include "screen/defs/screen_source.h"

struct PWS;
struct memory_module;

// Open flags: the first argument of screen(), kept in the child's screen_flags.
constexpr uint16_t scr_open_by_name = 0x1;        // find the screen by name
constexpr uint16_t scr_open_by_number = 0x2;      // find it by number
constexpr uint16_t scr_open_by_address = 0x4;     // the third argument is the record's mlDMA
constexpr uint16_t scr_open_carried = 0x8;        // carried along (entries with second number -2)
constexpr uint16_t scr_open_program = 0x10;       // the name is a program's command line
constexpr uint16_t scr_open_load_only = 0x20;     // load the record and its lists, run nothing
constexpr uint16_t scr_open_modal = 0x80;         // the caller waits until the screen has ended
constexpr uint16_t scr_open_keep_report = 0x100;  // the child keeps the caller's report state
constexpr uint16_t scr_open_main_menu = 0x400;    // the custom menu was merged: main-menu start
constexpr uint16_t scr_open_no_modal_flag = 0x2000;  // a modal pop-up leaves modal_flag alone
constexpr uint16_t scr_open_popup = 0x4000;          // a pop-up window

// Keys of the screen indexes. The screen-name index (global_block::dd_name_index) holds the
// name in bytes 0-29 (upper case, without blanks, zero-filled) and a kind word at 30; the
// screen-number index (dd_number_index) a 32-bit 1 and the 16-bit screen number. Both end with
// the mlDMA. Libraries are filed by screen_library.h.
constexpr int scr_key_kind_at = 30;    // u16 kind in the name key
constexpr int scr_key_run_f2_at = 32;  // u16: second function number of the "RUN" entry

// More screens than this nested in one work space or on one thread are refused.
constexpr int scr_max_depth = 50;

// A program a screen record may start (open flag 0x10). The first word of the record's command
// line must equal a name on the list (case-blind); the list's program is started in its place,
// the other words become its arguments one by one, and no shell ever sees the line.
struct scr_program {
  const char *name;  // the name a screen record gives
  const char *path;  // the program started (found on PATH when it holds no '/')
};

// What a screen of its own takes over from the call that opened it. The call fills it under the
// screen-open lock and waits until `pending` is 0; whoever runs the screen clears it once it has
// taken its copies.
constexpr int scr_name_chars = 79;
struct scr_handover {
  PWS *parent;                    // the calling work space
  uint16_t thread_flags;          // the open flags of the call
  uint16_t screen_flags;          // the open flags of the screen (the child's screen_flags)
  memory_module *record;          // the prepared definition record; the child owns it
  char name[scr_name_chars + 1];  // the screen's name
  std::atomic<int32_t> pending;   // 1 until the screen's copies are taken
};

// Services of the outside libraries that opening calls where they exist; each may be null and
// is then left out (start_screen_thread: the screen runs in a child work space on the calling
// thread; run_program: "?Can't run" is said instead).
struct scr_services {
  void (*screen_note)(int32_t what, const void *arg);     // sb_screen_note: 0 name opened, 1 ended
  void (*end_task)();                                     // db_end_task
  void (*tile)(int32_t op, void *tile);                   // sb_tile
  void (*menu_start_main)();                              // the main menu in the screen opened
  void (*run_program)();                                  // runs the program named in func_arg
  int32_t (*client_rect)(void *window, int32_t rect[4]);  // nonzero when it was read
  void (*start_screen_thread)(scr_handover *handover);    // hands the screen to a pooled thread
};

extern "C" {

// Opening screens
//
// Opens a record held in memory as screen() opens one it found (a copy is run; the caller keeps
// record), for tools and tests. Open flags as for screen(); the finding flags are ignored.
void scr_open_record(uint16_t flags, memory_module *record);

// After a screen has ended: activates the window of the screen that should have the focus
// now (a child, else a sibling, else an ancestor, else the host's main work space).
void scr_activate_next(PWS *w);

// Runs a handed-over screen in a new child work space of handover->parent on the calling
// thread: what a pooled screen thread does with each screen it takes. Clears pending.
void scr_run_handover(scr_handover *handover);

// The screen record and data record that a work space keeps after its screens ended are
// released (a work space that runs a screen now keeps them). For the end of a work space.
void scr_release_screen(PWS *w);

// Configuration (copied; null clears)
void scr_set_programs(const scr_program *list, uint32_t count);
void scr_set_services(const scr_services *services);
// Makes screen() what the function runner opens screens with (entries with -1 and -2).
void scr_install_runner_services();

// The platform's "RUN" entry in the system library: 1 and *f2 set when it is there.
int32_t scr_find_run_entry(uint16_t *f2);

}  // extern "C"
