// What the input library calls in the libraries above it. Like every upper.h, it declares the
// calls a library makes into libraries it may not link (they lie above it) as tables of
// entries, which those libraries fill when they load.
// The screen library fills its entries; until then an entry does nothing and gives 0, as input
// without screens would (no prompt painted, no mouse hit, no handler lock to let go). The
// printers library fills the printer set-up (not among its exports); a character-cell console's
// output, which no library provides yet, stays empty: the request to set up a printer does
// nothing until then, and character-cell text is not shown. The report run time fills the
// report view's clip region of a field's display.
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

// Filled by the printers library (ptr_setup) and by a character-cell console.
struct inp_outside_entries {
  int32_t (*ptr_setup)();                // the printer set-up of the printers library
  void (*gotoxy)(int32_t x, int32_t y);  // moves the character-cell cursor
  void (*puts)(const char *text);        // writes text at the character-cell cursor
};

extern "C" {

// Copied whole; null clears them. inp_outside_now copies out the entries in force.
void inp_set_outside_entries(const inp_outside_entries *entries);
inp_outside_entries inp_outside_now();

// Filled by the report run time: the report view's clip region a field's display makes in the
// work space (set_clip_rgn_report, report_clip_rgn); null clears it. The field display's other
// hooks are in field_display.h.
void field_display_set_report_clip(void (*set_clip_rgn_report)(PWS *pws));

}  // extern "C"
