// A stretch of work on a work space's program fields that must never overlap another: the drive
// tests' idle task and handlers each run one and count the overlaps they saw.
#pragma once
#include <cstdint>

#include "platform/win/thread.h"
#include "pws.h"

// Marks the fields as its own for ms milliseconds; an overlap is counted in launch_prompt (plain
// fields both, so a race is also what a thread checker reports).
inline void drive_section(PWS *w, int16_t mark, uint32_t ms) {
  if (w->date_prompt != 0) ++w->launch_prompt;
  w->date_prompt = mark;
  for (uint32_t i = 0; i < ms; ++i) {
    win_sleep(1);
    if (w->date_prompt != mark) ++w->launch_prompt;
  }
  w->date_prompt = 0;
}
