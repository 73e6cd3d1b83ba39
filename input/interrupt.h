// Interrupt keys: long-running work (scans, reports, lock waits) asks whether the user pressed
// Esc or F9 (or F2, F3, F4) since the job began. The key producer sets the marks in the input
// data block; these report and consume them. While automatic keystrokes play nothing interrupts.
#pragma once
#include <cstdint>

extern "C" {

// The pending interrupt key (27 Esc, or 319 F9 unless global word 2032 is 2), or the work
// space's own interrupt word; 0 when none. A mark (any non-zero byte) stays set until
// reset_ctrlc; the key itself leaves the queue head.
uint16_t ctrlc();
// The key (312, 313, 314) of the first of F2, F3, F4 whose mark is set (cleared then), 0 when
// none.
uint16_t F2F3F4();
// Forgets the marks, the interrupt word and Esc or F9 at the head of the key queue.
void reset_ctrlc();
// Makes ctrlc and reset_ctrlc what lock waits and index scans ask (called at library start).
void inp_register_interrupt_hooks();

}  // extern "C"
