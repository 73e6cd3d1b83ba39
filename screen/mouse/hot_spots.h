// Hot spots and list-box buttons: the mouse-over look of prompts and buttons (lines drawn over
// saved screen strips, which turning the look off puts back), the 3-D frame of a prompt or of one
// of its lines, hot bitmaps shown while the mouse is over them, and the small button of list-box
// prompts with the automatic list box. Each works on the calling thread's work space.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct prompt_cell;

// Flags of prompt_mouse_turnon.
constexpr uint16_t hot_on = 0x8;          // turn the look on (else off)
constexpr uint16_t hot_list_set1 = 0x1;   // list buttons: not the display mask set
constexpr uint16_t hot_list_hover = 0x2;  // list buttons: the hover set
constexpr uint16_t hot_protected = 0x4;   // a protected prompt gets the look too
constexpr uint16_t hot_rows = 0x2000;     // the mask frame with row separators

// Flags of hot_spot_onoff.
constexpr uint16_t hso_one_line = 0x40;    // frame one line (else the whole cell)
constexpr uint16_t hso_current = 0x818;    // any of these: the cell's current style
constexpr uint16_t hso_rows = 0x2000;      // draw the row separators
constexpr uint16_t hso_full_right = 0x8;   // the right edge spans the full height
constexpr uint16_t hso_ignore_big = 0x20;  // ignore the enlarged prompt

constexpr uint32_t hot_style_hover = 0x40000;  // high word of colour1: the hover look

extern "C" {

// Hot bitmaps: evaluates the prompt under the mouse (id, part of the hit) as the mouse moves.
void hot_bitmap_track(uint16_t id, int32_t part);

// Registers hot_spot_onoff as the prompt operations' frame hook and auto_list_box with the
// navigation loop. Called once when the screen library starts (a static initialiser of this
// library calls it too); calling it again does no harm.
void hot_spots_install();

// The lighter shade of a COLORREF: red, green and blue each x 115 / 100, at most 255.
uint32_t hot_lighter(uint32_t colour);

}  // extern "C"
