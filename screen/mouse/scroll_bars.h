// Scroll bars: prompts that show a range and a thumb, turning presses and drags on them into the
// events that scroll the coupled group they are tied to. A bar is given by its prompt number;
// its patch cell is the whole bar (edges: the arrow buttons, scroll_value: the range), its mask
// cell the thumb (scroll_value: the position).
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// Region codes of do_scrollbar, as the mouse handling finds them under a press.
constexpr int32_t sbar_thumb = 0;        // a thumb drag
constexpr int32_t sbar_left_track = 1;   // horizontal track left of the thumb
constexpr int32_t sbar_right_track = 2;  // horizontal track right of the thumb
constexpr int32_t sbar_left_arrow = 3;
constexpr int32_t sbar_right_arrow = 4;
constexpr int32_t sbar_up_track = 5;    // vertical track above the thumb
constexpr int32_t sbar_down_track = 6;  // vertical track below the thumb
constexpr int32_t sbar_up_arrow = 7;
constexpr int32_t sbar_down_arrow = 8;
constexpr int32_t sbar_cancel = 9;  // the mouse went more than 30 pixels off the bar mid-drag

// Scroll events written to pmt_event for the screen's functions.
constexpr uint16_t sbar_ev_drag = 40;
constexpr uint16_t sbar_ev_up = 41;  // up arrow: one line
constexpr uint16_t sbar_ev_down = 42;
constexpr uint16_t sbar_ev_left = 43;  // left arrow
constexpr uint16_t sbar_ev_right = 44;
constexpr uint16_t sbar_ev_page_up = 45;  // vertical track: one page
constexpr uint16_t sbar_ev_page_down = 46;
constexpr uint16_t sbar_ev_page_left = 47;  // horizontal track
constexpr uint16_t sbar_ev_page_right = 48;
constexpr uint16_t sbar_ev_cancel = 49;  // the drag was cancelled

// Values of the work space's scroll_stop.
constexpr uint8_t scroll_stop_none = 0;   // scrolling may go on
constexpr uint8_t scroll_stop_vert = 1;   // a vertical bar reached its end or the mouse
constexpr uint8_t scroll_stop_horz = 2;   // the same for a horizontal bar
constexpr uint8_t scroll_stop_still = 3;  // a drag step that did not move the thumb

extern "C" {

// Presses and drags
//
// Ends a drag, putting the thumb and position back where the drag began.
void cancel_thumb_drag(PWS *pws, uint16_t bar);

// Registers get_thumb_position as the navigation loop's thumb_position service. Runs when the
// library is loaded; a test that cleared the services calls it again.
void scroll_bars_install();

}  // extern "C"
