// The line bar, pages and top lines: the frame of the current line drawn across every prompt of
// a coupled group, the page switch that shows another page of a screen and puts the cursor on a
// sensible prompt of it, and the shared first shown line of a coupled group.
#pragma once
#include <cstdint>

// Flags of hi_lo_bar.
constexpr int16_t bar_take_current = 0x1A00;  // all of these: the bar moves to the cursor's line
constexpr int16_t bar_all_prompts = 0x80;     // hidden and protected members get it too

// The pages the page switch remembers a cursor for.
constexpr int bar_pages = 10;

extern "C" {

// Shows (1) or takes down (0) the line bar of bar_group at bar_line. A request equal to the
// last one asked does nothing.
void hi_lo_bar(int16_t show, int16_t flags);
// Shows page `page` (above the highest page met: that one) and puts the cursor on it: back where
// it was on that page, near its column in a coupled group, or on the page's first enterable
// prompt. No such prompt: cur_prompt 0, cur_line 1, pmt_event 1.
void swap_page_3(uint16_t page);

// The first shown line of n's coupled group (the group's first prompt's top_line; 1 when 0).
uint16_t get_topline(uint16_t n);
// Sets it; n = 0 does nothing. No repaint.
void put_topline(uint16_t n, uint16_t line);

}  // extern "C"
