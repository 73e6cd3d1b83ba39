// Mouse handling: what lies under the mouse, the hover, press and drag state of a screen, the
// pressed and mouse-over looks, scroll-bar presses, list-box buttons and drill-down links; and
// the rectangle of one line of a prompt. Works on the calling thread's work space.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct prompt_cell;

// Mouse codes input leaves in mouse_code (the keys and mouse wait loop).
constexpr uint16_t mouse_press = 501;         // left button pressed
constexpr uint16_t mouse_tooltip = 503;       // note what lies under the mouse for the tooltip
constexpr uint16_t mouse_release = 504;       // left button released
constexpr uint16_t mouse_cursor_move = 506;   // cursor-move request: hit test and final step
constexpr uint16_t mouse_double = 507;        // double click; taken as a press
constexpr uint16_t mouse_nudge = 510;         // re-evaluate the mouse position
constexpr uint16_t mouse_nudge_list = 525;    // as 510; a changed list line is repainted
constexpr uint16_t mouse_nudge_526 = 526;     // as 510
constexpr uint16_t mouse_before_input = 529;  // the edit loop's code before it takes input
constexpr uint16_t mouse_ask_530 = 530;       // hit test and final step; answers 3
constexpr uint16_t mouse_ask_531 = 531;
// Cursor keys a drag that leaves its prompt is turned into.
constexpr uint16_t mouse_key_left = 300;
constexpr uint16_t mouse_key_right = 301;
constexpr uint16_t mouse_key_up = 302;
constexpr uint16_t mouse_key_down = 303;

// What lies under a point, as is_hot_spot answers it: low 16 bits the id, high 16 bits (signed)
// the line; *part gets the part hit (may be null).
typedef int32_t (*mouse_hit_fn)(int16_t x, int16_t y, int32_t *part);

extern "C" {

// Replaces the hit test standard_mouse uses (is_hot_spot) for a host that knows better what lies
// under its window's points; null puts is_hot_spot back.
void mouse_set_hit_test(mouse_hit_fn fn);

// get_display_xywd for a painter that holds the calling thread's work space w already (null: as
// the export finds none).
void get_display_xywd_for(PWS *w, const prompt_cell *cell, int16_t lines, uint16_t line,
                          prompt_cell *out);

}  // extern "C"
