// Prompt painting: the one entry through which a prompt of the running screen is drawn (its
// caption cell, its data cell, the visible lines of a list and the rest of a coupled row), and
// with the edit bit the prompt's input as well: the edit loop that hands each pass to `input`.
// The navigation loop takes its prompt input through prompt_input.
#pragma once
#include <cstdint>
#include <string>

#include "common/screen.h"
#include "input_block.h"
#include "prompt_record.h"

struct PWS;

// Results of display_prompt.
constexpr uint16_t pp_nothing = 0;  // nothing painted
constexpr uint16_t pp_painted = 1;  // painted, edited, or skipped as hidden
constexpr uint16_t pp_passed = 2;   // a one-pass call (ppm_one_pass) painted

// What the painter hands to the edit loop for one prompt (inside the screen library).
struct pp_paint_state {
  uint16_t prompt;        // the painted prompt
  prompt_rec *rec;        // its record
  uint32_t flags;         // its flags as adjusted (hidden, protected)
  uint32_t flags2;        // its flags2
  const char *mask_text;  // the mask text (field 13 or the big one)
  prompt_cell *cell;      // the mask cell
  uint32_t *colours;      // the colour set of the data
  uint16_t input_width;   // the width hint
  uint16_t top;           // top line of the list (1 when none)
  bool event35;           // the last function list has a key-376 entry
  input_control *local;   // the painter's local control block
};

extern "C" {

// The prompt input of the navigation loop (a nav_input_fn): display_prompt(mode). -> 1.
int32_t prompt_input(PWS *pws, uint16_t mode);

// Registers display_prompt in the prompt operations' paint hooks and prompt_input as the
// navigation loop's input (unless another input is installed already), and the enlarged-prompt
// services. Runs when the screen library loads; calling it again does no harm.
void prompt_paint_install();

}  // extern "C"

// Inside the screen library
//
// The worker: paints cur_prompt alone with the full 32-bit mode.
uint16_t pp_worker(PWS *w, uint32_t mode);
// The edit loop (prompt_edit.cpp): takes the input of the prompt the worker painted. -> 1.
uint16_t pp_edit_loop(PWS *w, uint32_t mode, pp_paint_state *st);
// The edit loop's repaint once an input on a list or a coupled row ended, on cur_prompt (which
// must have a record) with ic the work space's block: the line left display-only in the row
// colours, then a selection over several lines (sel_start_line..sel_end_line of drag_prompt)
// painted again line by line within the list window. ic's value, exit code and key are kept.
// -> true when a drag down past the value's last line keeps the selection on this prompt for
// another pass (only when may_go_on); the block is then ready to take input again.
bool pp_after_input(PWS *w, uint32_t mode, input_control *ic, const char *layout, bool may_go_on);
// Text of element `line` of field `field` for prompt n of the screen record, cut at its first
// separator into out (max bytes with the NUL). -> length.
int32_t pp_field_text(PWS *w, int16_t field, uint16_t n, char *out, int32_t max);
// Value line `line` of prompt n in the screen's data record into out. -> length.
int32_t pp_value_line(PWS *w, uint16_t n, uint16_t line, char *out, int32_t max);
// The top line of n's list: the group's first prompt's, 0 read as 1.
uint16_t pp_top_line(PWS *w, uint16_t n);
// Whether page p lies on the current page (the page-list rule); sets cur_page 1 when 0.
bool pp_on_current_page(PWS *w, uint16_t n);
// Takes the translucent overlay of the next cell painting from a "{{co,c=NAME,t=ALPHA..." text
// into overlay_colour and overlay_alpha (nothing for another text). With cut_suffix, a colour
// name that does not start with '_' is cut at its first '_' (the prompt painter's rule).
void pp_take_overlay(PWS *w, const std::string &text, bool cut_suffix);
