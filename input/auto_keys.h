// Automatic keystrokes: one screen drives another (or a test drives a screen) by queueing keys
// into a work space's automatic queue; the work space's key wait takes them before any keyboard
// input. Special entries move the cursor to a prompt (code 1024 + p) or a list line (2048 + l).
// Entries are 16-bit codes, so every key, prompt and line survives the queue.
#pragma once
#include <cstdint>

#include "common/input.h"

struct PWS;

constexpr int ak_queue_size = 1000;    // entries of a queue
constexpr int ak_text_limit = 999;     // a text is appended up to this many entries in all
constexpr int ak_special_limit = 980;  // special keys are refused above this many entries
constexpr uint16_t ak_goto_prompt = 1024;
constexpr uint16_t ak_goto_line = 2048;
constexpr uint8_t ak_mode_default = 10;  // auto_mode: read only the queue
constexpr uint8_t ak_mode_busy = 0xFF;   // auto_mode: producers wait

// Results.
constexpr int32_t ak_ok = 0;
constexpr int32_t ak_timed_out = 1;   // keys were still queued when the wait gave up
constexpr int32_t ak_full = -1;       // the queue had no room: nothing (or not all) was queued
constexpr int32_t ak_no_pws = -2;     // no work space
constexpr int32_t ak_no_target = -3;  // the prompt or line never became current

// The queue (work-space auto_keys): codes[0 .. count-1], head first.
struct auto_queue {
  uint16_t count;
  uint16_t codes[ak_queue_size];
};

extern "C" {

// Producers. pws null = the calling thread's work space. A producer queueing into its own work

// The consumer: the next queued code, 0 when the queue is empty.
uint16_t next_auto_key(PWS *pws);

// Test and driver support
//
// Entries queued (0 without a queue).
int32_t auto_queue_count(PWS *pws);
// Empties the queue and switches automatic mode off.
void auto_queue_clear(PWS *pws);
// How long put_auto_wait polls before it gives up (ms; default 1000).
void auto_set_wait_limit(uint32_t ms);

}  // extern "C"
