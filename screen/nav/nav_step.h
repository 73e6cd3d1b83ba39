// The navigation step: at each turn of the field-navigation loop it turns the event that ended
// the last input (pmt_event) into the next current prompt and line (cur_prompt, cur_line),
// honouring a pending click or repaint, the move rules of the events, follow-on prompts, coupled
// groups and the geometric searches for the nearest prompt above, below, left or right.
#pragma once
#include <cstdint>

struct PWS;

// Limits of one step.
constexpr int nav_max_wraps = 4;       // one wrap more ends the screen
constexpr int nav_as_tab_after = 200;  // repetitions after which an event without a move tabs
constexpr int nav_max_repeats = 500;   // repetitions after which the cursor stays

// One place the cursor may stand.
struct nav_pos {
  uint16_t prompt;  // prompt number, 1-based
  uint16_t line;    // line, 1-based
};

extern "C" {

// The step
//
// Moves the calling thread's work space's cursor for its pmt_event. A call made while the same
// work space is already inside a step (from a paint hook, say) leaves the position unchanged;
// steps of other work spaces, on this thread or any other, are not held up.
void nav_step();
// The same for pws (the loop passes its own work space; it must be the caller's to paint).
void nav_step_pws(PWS *pws);

// Geometric searches
//
// The nearest prompt above (below = 0) or below (1) prompt and line from, and the line to land
// on; left (right = 0) or right (1). Prompts without a place on that axis, hidden ones and those
// the cursor never lands on are not looked at; ties go to the higher prompt number. None found:
// from itself. The step paints through the hooks of prompt_ops.h.
nav_pos nav_near_vertical(PWS *pws, nav_pos from, int below);
nav_pos nav_near_horizontal(PWS *pws, nav_pos from, int right);

}  // extern "C"
