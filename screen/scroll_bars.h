// Scroll bars: prompts that show a range and a thumb, turning presses and drags on them into the
// events that scroll the coupled group they are tied to. A bar is given by its prompt number.
#pragma once
#include <cstdint>

struct PWS;

extern "C" {

// Range and thumb
void set_scrollbar_range(uint16_t bar, int32_t range);  // when the prompt is a scroll bar
int32_t get_thumb_range(uint16_t bar);                  // 0 for bar 0 or no screen record
int32_t get_thumb_position(uint16_t bar);               // 0 for bar 0 or no screen record
// Sets, clamps and repaints: position -1 keeps it; range -1 keeps it, -2 keeps it and does not
// repaint. -> 0xFFFE.
uint16_t set_thumb_position(uint16_t bar, int32_t position, int32_t range);

// Presses and drags
uint16_t do_scrollbar(uint16_t bar, int32_t region);  // a press on a region -> 0xFFFE
uint16_t drag_thumb(uint16_t bar);                    // one step of a thumb drag -> 0xFFFE
void cancel_thumb_drag(PWS *pws, uint16_t bar);       // ends a drag (region 9)

// Tying bars to a coupled group
void connect_scrollbar();         // the current group's vertical bars follow its lines
uint16_t vert_scrollbar_block();  // handler of a vertical bar's scroll events -> 0xFFFE

}  // extern "C"
