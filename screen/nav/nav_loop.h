// The field-navigation loop: runs a loaded screen until it ends, prompt after prompt: the move of
// the cursor, the entries of the prompt left and of the prompt entered, the prompt's input, the
// lists that match the event that ended it, and the built-in line operations and page changes.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// Event codes the loop itself acts on (pmt_event; the full list is the function runner's).
constexpr uint16_t nav_ev_enter = 1;         // Enter: next prompt
constexpr uint16_t nav_ev_esc = 6;           // Esc: ends the screen unless it says otherwise
constexpr uint16_t nav_ev_delete_line = 11;  // delete the current line
constexpr uint16_t nav_ev_insert_line = 12;  // insert a line (split at the caret)
constexpr uint16_t nav_ev_key = 14;          // a key of its own: last_key names it
constexpr uint16_t nav_ev_join_line = 16;    // join the next line onto this one
constexpr uint16_t nav_ev_page_next = 23;    // page mode: next page
constexpr uint16_t nav_ev_page_prev = 24;    // page mode: previous page
constexpr uint16_t nav_ev_click = 27;        // a click on a prompt
constexpr uint16_t nav_ev_dup_line = 21;     // duplicate the line in the group
constexpr uint16_t nav_ev_dup_prompt = 22;   // duplicate the line in the current prompt
constexpr uint16_t nav_ev_start = 55;        // start of the screen
constexpr uint16_t nav_key_task_box = 327;   // event 14 with this key opens the Task box

// The display modes handed to the prompt input are display_prompt's (ppm_input,
// ppm_input_again, ppm_repaint_current; the prompt being left: ppm_page_switch).

// The prompt input: paints the current prompt, takes its input and hands the result over in
// pmt_event, last_key, input_buf (and the prompt's line in the screen's data record), as the
// prompt editor does. -> nonzero when an input was taken.
typedef int32_t (*nav_input_fn)(PWS *pws, uint16_t mode);

// Services of the help windows, the enlarged prompts, the Task box, the list boxes and the
// scroll bars that the loop calls where they exist; each may be null and is then left out.
// Painting goes through the prompt operations' paint hooks (prompt_ops.h).
struct nav_services {
  void (*shrink_big_prompt)();                 // the enlarged prompt back to its size
  void (*unhelp)();                            // remove the help window
  void (*set_cursor)(int32_t kind);            // SetCursorInput: 0 arrow, 1 wait
  void (*stop_funcs)();                        // nothing more runs for this event
  int32_t (*task_box)();                       // jmpscreen(0, 0, 0, 0): 0 ends the screen
  void (*auto_list_box)();                     // open the automatic list box
  int32_t (*thumb_position)(uint16_t prompt);  // scroll thumb line of a bar prompt
  void (*key_notify)();                        // sb_key_notify
};

extern "C" {

// Services (copied; null clears them)
void nav_set_input(nav_input_fn input);
nav_input_fn nav_current_input();
void nav_set_services(const nav_services *services);
nav_services nav_current_services();

}  // extern "C"
