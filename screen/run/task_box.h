// The Task box: a one-line box where the user types a screen or function name to run, a USE
// command, or a restart; and the restart functions of the current prompt.
//
// What the box may do is the signed-on user's right (userprefs rights entry task_right_class,
// task_right_item): running what a typed name finds (a function entry or a screen), opening a
// library with USE, and the set-up screens the host's system requests 2 to 6 open. USE opens
// libraries only inside the system folder or the data folder of the global block.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// The rights entry and its bits.
constexpr uint32_t task_right_class = 9;
constexpr uint32_t task_right_item = 1;
constexpr uint32_t task_right_run = 0x1;    // run what a typed name finds
constexpr uint32_t task_right_use = 0x2;    // open a library with USE
constexpr uint32_t task_right_setup = 0x4;  // the set-up screens of system requests 2-6

// Global block task_box_word: set while a Task box is open anywhere in the process.
constexpr uint32_t task_box_open = 0x10000;

// The box's place and look.
constexpr uint16_t task_default_x = 4;
constexpr uint16_t task_default_y = 474;
constexpr uint16_t task_right_edge = 780;  // width 0: the box reaches x 780
constexpr uint16_t task_height = 30;
constexpr int task_input_max = 199;   // characters of the typed line
constexpr int task_command_max = 39;  // characters of the command looked at
constexpr int task_path_max = 39;     // characters of a USE library path

// The texts.
constexpr char task_prompt_text[] = "{{f=arial,s20}}Task: ~ ";
constexpr char task_restart_refused[] = "!Restart is not allowed.";
constexpr char task_no_run_right[] = "?You have no right to run tasks by name.";
constexpr char task_no_use_right[] = "?You have no right to open libraries.";
constexpr char task_no_setup_right[] = "?You have no right to change the set-up.";
constexpr char task_use_outside[] = "?Libraries can be opened only from the system or data folder.";
constexpr char task_use_bad_name[] = "?Can't open that library: the name is not valid.";

// Results of task_use_path.
constexpr int32_t task_use_ok = 0;
constexpr int32_t task_use_bad = 1;              // no file name, or a part longer than it may be
constexpr int32_t task_use_outside_folders = 2;  // outside the system and data folders

extern "C" {

// The current prompt's restart entries (event 26), else the global function entry.
void run_restart_functions(PWS *pws);

// The library path a USE command opens for name (as typed after "USE ", upper case): the drive
// (else the system drive), the directory up to the last backslash (else the system directory),
// the file name (at most 9 characters) and its extension (at most 4, else ".LIB"), at most
// task_path_max characters in all, into out (max characters). task_use_ok only for a path inside
// the system or data folder (compared case-blind; the folder keeps its own spelling in out).
int32_t task_use_path(const char *name, char *out, int32_t max);

// For the key wait's system requests 2 to 6 (fonts, home, defaults, preferences, colours):
// nonzero when the signed-on user may open that set-up screen; else the refusal is said and 0.
// Other requests are not set-up screens and are allowed.
int32_t task_setup_allowed(uint16_t request);

// Makes jmpscreen(0, 0, 0, 0) the navigation loop's Task box (nav_services.task_box). Runs when
// the screen library loads; calling it again does no harm.
void task_box_install();

}  // extern "C"
