// Scroll bars: prompts that show a range and a thumb, turning presses and drags on them into the
// events that scroll the coupled group they are tied to. A bar is given by its prompt number;
// its patch cell is the whole bar (edges: the arrow buttons, scroll_value: the range), its mask
// cell the thumb (scroll_value: the position).
#pragma once
#include <cstdint>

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

// Range and thumb
//
// The range is the highest position (a range of 0 is stored as 1). For a backward bar the
// stored position is range minus the place the thumb shows.
void set_scrollbar_range(uint16_t bar, int32_t range);  // only when the prompt is a scroll bar
int32_t get_thumb_range(uint16_t bar);                  // 0 for bar 0 or no prompt record
int32_t get_thumb_position(uint16_t bar);               // 0 for bar 0 or no prompt record
// Sets, clamps into [0, range] and repaints: position -1 keeps it; range -1 keeps it, -2 keeps
// it and does not repaint. Does nothing while another thread paints the work space (it does not
// wait), for a prompt that is no scroll bar, and for the bar being dragged while the button is
// held. -> 0xFFFE.
uint16_t set_thumb_position(uint16_t bar, int32_t position, int32_t range);

// Presses and drags
//
// Turns a press on a region (sbar_*) into its scroll event in pmt_event; sbar_thumb runs a drag
// step, sbar_cancel cancels the drag. -> 0xFFFE.
uint16_t do_scrollbar(uint16_t bar, int32_t region);
// One step of a thumb drag: the thumb follows the mouse along the track while the left button
// is down, and the position follows the thumb. -> 0xFFFE.
uint16_t drag_thumb(uint16_t bar);
// Ends a drag, putting the thumb and position back where the drag began.
void cancel_thumb_drag(PWS *pws, uint16_t bar);

// Tying bars to a coupled group
//
// The current group's vertical bars (not the free ones) take its longest column's line count
// as range and the cursor's line as position.
void connect_scrollbar();
// Handler of a vertical bar's scroll events (the bar of the last press, in the current
// group): moves the cursor's line with the thumb. -> 0xFFFE.
uint16_t vert_scrollbar_block();

// Registers get_thumb_position as the navigation loop's thumb_position service. Runs when the
// library is loaded; a test that cleared the services calls it again.
void scroll_bars_install();

}  // extern "C"
