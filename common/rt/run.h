// run: the report programs of the system, started by name with their argument text. A report
// program is a C++ function that a library registers here when it loads; function entries of
// class 1, the screen programs' run_program and the task box reach it through sysbase.
#pragma once
#include <cstdint>

// A report program: runs with its argument text (the command after its name) on the calling
// thread's work space -> its result.
using run_program_entry = int32_t (*)(const char *arguments);

enum run_result : int32_t {
  run_ok = 0,
  run_not_found = 1,   // no program of that name
  run_bad_name = 2,    // empty, too long, or not one word
  run_table_full = 3,  // run_programs_max programs registered
};

constexpr int run_programs_max = 64;
constexpr int run_name_max = 31;  // characters of a program name

extern "C" {

// Registers (or replaces) the program of that name (names compare case-blind).
int32_t run_register_program(const char *name, run_program_entry entry);
int32_t run_unregister_program(const char *name);
// The program of that name, null when none.
run_program_entry run_find_program(const char *name);
// Starts the program a command names: its first word is the name, the text after the blanks
// that follow it the program's arguments. *result (may be null) gets the program's result. A
// name no program is registered under goes to the fallback, when one is set.
int32_t run_start(const char *command, int32_t *result);

// The runner of the programs that are not registered (the report programs compiled into a
// database's dictionary): runs the program of that name with its arguments -> run_ok (and
// *result) when it had one, run_not_found when not. The report language sets it when its
// library loads; null sets none.
typedef int32_t (*run_fallback_fn)(const char *name, const char *arguments, int32_t *result);
void run_set_fallback(run_fallback_fn fallback);

}  // extern "C"
