// Running screen and prompt function entries outside the navigation loop: on idle turns of the
// input library, when a key arrives, for a prompt as if the cursor had arrived there, for one
// event on the current prompt, and a whole input run on one prompt.
#pragma once
#include <cstdint>

// Events these runs put in pmt_event.
constexpr uint16_t ro_ev_idle = 25;
constexpr uint16_t ro_ev_keypress = 50;

// Mask bits of pmt_exec besides the prompt flag bits it filters on.
constexpr uint32_t ro_mask_paint = 0x4000;  // paint the prompt before and after the run

extern "C" {

// The idle entries of the screen, the current prompt and the global entry, each until it says
// it wants no more calls. -> idle flags still set (0: no idle function wants more).
uint16_t idlefunc();
// The same for the keypress entries (event 50); a handler may move the cursor through
// key_prompt_save and key_line_save. -> keypress flags still set.
uint16_t keypress_when();
// Runs prompt n's entries (and the screen's for the event) as if the cursor had come to (n,
// line). mask nonzero: only when n's flags have one of its bits. -> 1 for a bitmap prompt.
uint16_t pmt_exec(uint16_t n, uint16_t line, uint32_t mask);
// Runs the current prompt's entries for event. -> the runner's result; 1 without a list.
uint16_t scr_exec(uint16_t event);
// Runs the navigation loop on prompt n of the running screen. -> the work space's input_buf.
char *get_input(uint16_t n);
// Nothing more runs for the event in progress. -> 1.
uint16_t stop_funcs();

}  // extern "C"
