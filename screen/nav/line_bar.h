// The line bar, pages and top lines: the frame of the current line drawn across every prompt of
// a coupled group, the page switch that shows another page of a screen and puts the cursor on a
// sensible prompt of it, and the shared first shown line of a coupled group.
#pragma once
#include <cstdint>

#include "common/screen.h"

// Flags of hi_lo_bar.
constexpr int16_t bar_take_current = 0x1A00;  // all of these: the bar moves to the cursor's line
constexpr int16_t bar_all_prompts = 0x80;     // hidden and protected members get it too

// The pages the page switch remembers a cursor for.
constexpr int bar_pages = 10;
