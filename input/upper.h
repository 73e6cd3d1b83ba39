// What the input library calls in the screen library above it. The screen library fills the
// entries when it loads; until then an entry does nothing and gives 0, as input without screens
// would (no prompt painted, no mouse hit, no handler lock to let go).
#pragma once
#include <cstdint>

#include "common/screen.h"

// Filled by the screen library.
struct inp_screen_entries {
  decltype(&::screen) screen;                          // opens a set-up screen by name
  decltype(&::prompt) prompt;                          // paints a prompt
  decltype(&::display_prompt) display_prompt;          // paints the current prompt
  decltype(&::_did_it_change) did_it_change;           // the current prompt's change handlers
  decltype(&::get_display_xywd) get_display_xywd;      // a prompt line's rectangle
  decltype(&::is_hot_spot) is_hot_spot;                // what lies under the mouse
  decltype(&::standard_mouse) standard_mouse;          // the screen's mouse handling
  decltype(&::keypress_when) keypress_when;            // the key-press handlers
  decltype(&::lock_DC) lock_DC;                        // the work space's device-context lock
  decltype(&::paint_lbx_button) paint_lbx_button;      // a list-box button up or down
  decltype(&::pmt_exec) pmt_exec;                      // a prompt's handlers for one event
  decltype(&::scr_alt_key) scr_alt_key;                // an Alt+letter of the screen
  decltype(&::scr_exec) scr_exec;                      // the screen's handlers for one event
  decltype(&::set_thumb_position) set_thumb_position;  // a scroll bar's thumb
  decltype(&::unhot_bitmap) unhot_bitmap;              // a hot bitmap painted normal again
  decltype(&::scr_handler_lock) scr_handler_lock;      // the work space's handler lock
  decltype(&::scr_handler_unlock) scr_handler_unlock;
  decltype(&::scr_handler_let_go) scr_handler_let_go;
  decltype(&::scr_handler_take_back) scr_handler_take_back;
  // get_display_xywd for a painter holding its work space w already.
  void (*get_display_xywd_for)(PWS *w, const prompt_cell *cell, int16_t lines, uint16_t line,
                               prompt_cell *out);
  // Nonzero when the signed-on user may open the set-up screen of a key wait's system request.
  int32_t (*task_setup_allowed)(uint16_t request);
};

extern "C" {

// Entries are copied (null clears them; an empty field stays a do-nothing). The getter gives the
// entries in force, every field callable.
void inp_set_screen_entries(const inp_screen_entries *entries);
const inp_screen_entries &inp_screen();

}  // extern "C"
