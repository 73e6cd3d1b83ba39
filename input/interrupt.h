// Interrupt keys: long-running work (scans, reports, lock waits) asks whether the user pressed
// Esc or F9 (or F2, F3, F4) since the job began. The key producer sets the marks in the input
// data block; these report and consume them. While automatic keystrokes play nothing interrupts.
#pragma once
#include <cstdint>

#include "common/input.h"

extern "C" {

// Makes ctrlc and reset_ctrlc what lock waits and index scans ask (called at library start).
void inp_register_interrupt_hooks();

}  // extern "C"
