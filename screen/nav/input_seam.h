// Scripted prompt input: stands where the prompt editor takes a prompt's input, so that screens
// run headless and a test says what the user does on each prompt: the event and key that end
// the input and the text typed. The prompt editor takes its place through nav_set_input.
#pragma once
#include <cstdint>

#include "screen/nav/nav_loop.h"

struct PWS;

// One input as the prompt editor would end it.
struct seam_step {
  uint16_t pmt_event;  // exit code: the event the loop dispatches next
  uint16_t last_key;   // key code that ended the input
  const char *text;    // the line's new value; null leaves the value as it is
};

// What the loop stood on when it asked for an input.
constexpr int seam_value_max = 79;
struct seam_seen {
  uint16_t prompt;                 // cur_prompt
  uint16_t line;                   // cur_line
  uint16_t mode;                   // display mode the loop asked for
  char value[seam_value_max + 1];  // input_buf at that moment, cut
};

extern "C" {

// The script: steps are taken first in, first out, one per input, by any work space. Texts are
// copied. An input with nothing scripted is a fault of the test: it is counted, handed to the
// message library's failure hook (msg_script_fault) and makes the screen quit at once.
void seam_push(uint16_t pmt_event, uint16_t last_key, const char *text);
void seam_push_steps(const seam_step *steps, uint32_t count);
int32_t seam_pending();  // steps not taken yet
int32_t seam_missed();   // inputs asked for with nothing scripted
// Empties the script and the record of inputs seen.
void seam_clear();

// Inputs seen since seam_clear, oldest first: 0 = copied, nonzero = no such input.
int32_t seam_seen_count();
int32_t seam_seen_at(int32_t i, seam_seen *out);

// The prompt input itself (a nav_input_fn): takes the next step. A text that differs from the
// value is stored into the prompt's current line of the screen's data record and marks the
// value changed, as the editor does when it leaves a field.
int32_t seam_input(PWS *pws, uint16_t mode);
// Makes seam_input the navigation loop's prompt input.
void seam_install();

}  // extern "C"
