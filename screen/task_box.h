// The Task box: a one-line box where the user types a screen or function name to run, a USE
// command, or a restart; and the restart functions of the current prompt.
#pragma once
#include <cstdint>

struct PWS;

extern "C" {

// Runs the Task box at y, x (0: 474, 4) and width (0: 780 - x); event goes to the function
// runner. -> 1 after a cancel or a USE command, 0 when a restart is refused, else the runner's
// result.
uint16_t jmpscreen(uint16_t y, uint16_t x, uint16_t width, uint16_t event);
// The Task box at full scale, then popscreen; -> its result.
int16_t do_task();
// The current prompt's restart entries (event 26), else the global function entry.
void run_restart_functions(PWS *pws);

}  // extern "C"
