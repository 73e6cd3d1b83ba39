// Running screen and prompt function entries outside the navigation loop: on idle turns of the
// input library, when a key arrives, for a prompt as if the cursor had arrived there, for one
// event on the current prompt, and a whole input run on one prompt.
#pragma once
#include <cstdint>

#include "common/screen.h"

// Events these runs put in pmt_event.
constexpr uint16_t ro_ev_idle = 25;
constexpr uint16_t ro_ev_keypress = 50;

// Mask bits of pmt_exec besides the prompt flag bits it filters on.
constexpr uint32_t ro_mask_paint = 0x4000;  // paint the prompt before and after the run
