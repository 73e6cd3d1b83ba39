// Tooltips and stay-field: the tip a screen program gives for the prompt line under the resting
// mouse, shown in a small box beside the line until a key or click; and the function entry that
// keeps the cursor inside the filled lines of a list whose columns are prompts 5 to 24.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// Limits of a tip.
constexpr int tip_text_max = 10000;  // characters of a tip that are shown
constexpr int tip_handler_max = 59;  // characters of "get_" + program + "_tooltip"
constexpr int tip_shown_max = 200;   // characters the block keeps of the tip on show

// Events these handlers answer.
constexpr uint16_t tip_ev_tooltip = 29;  // the mouse rests on a prompt line

// The work space's tooltip block (lib_slot::tooltip, from its private heap). Its first word is
// the one the program's tooltip function reads: the 64-bit value of the line under the mouse
// (field 1 of the screen's data) shifted right by one.
struct tip_block {
  int64_t line_value;                 // for the program's tooltip function
  int32_t shown;                      // 1 while a tip box is on the window
  int32_t rect[4];                    // the box: left, top, right, bottom
  void *saved;                        // the window's pixels under the box (an image context)
  uint32_t shown_count;               // tips shown in this work space
  char last_text[tip_shown_max + 1];  // start of the last tip shown
};

extern "C" {

// The tip box
//
// The calling thread's tooltip block, made when missing; null when it cannot be made.
tip_block *tip_block_of(PWS *pws);
// Draws text (Windows-1252, 0xFE breaks lines) in a box with its top left at (x, y), moved in
// to stay on the window, over what the window shows; a box already up is removed first.
// -> 1 when drawn, 0 without a window or block.
int32_t tip_show(PWS *pws, const char *text, int32_t x, int32_t y);
// Puts the window's pixels under the box back. Nothing when no box is up.
void tip_remove(PWS *pws);

}  // extern "C"
