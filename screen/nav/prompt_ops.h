// Prompt operations: what screen programs and the other run-time libraries call to change what a
// running screen shows: find a prompt by its label, repaint, highlight, hide or show a prompt,
// change its flag bits, move the cursor by a typed letter, return to a remembered prompt, end a
// pop-up, stop and restart painting. Each works on the calling thread's work space.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct prompt_cell;

// Flag words of prompt(): the bits that do anything at all.
constexpr uint32_t pmt_op_any = 0x1016ECF;
constexpr uint32_t pmt_op_screen = 0x1;          // repaint the whole screen
constexpr uint32_t pmt_op_patch_screen = 0x2;    // without 0x12000: the screen's patches
constexpr uint32_t pmt_op_current = 0x4;         // paint n as the current prompt
constexpr uint32_t pmt_op_row = 0x20;            // with the rest of its coupled row
constexpr uint32_t pmt_op_hide = 0x200;          // hide n
constexpr uint32_t pmt_op_mask = 0x2000;         // paint n's mask (its value)
constexpr uint32_t pmt_op_bar_down = 0x4000;     // the shown line bar comes down
constexpr uint32_t pmt_op_patch = 0x10000;       // paint n's patch
constexpr uint32_t pmt_op_keep_line = 0x400000;  // n becomes current at the current line
constexpr uint32_t pmt_op_show = 0x1000000;      // show n again
constexpr uint32_t pmt_op_paint = 0x1200C;       // any of these: paint prompt n
constexpr uint32_t pmt_op_flags = 0x300CC0;      // any of these: change n's flag word
// Flag changes (set first, then clear): 0x40 / 0x80 bit 0x2, 0x400 / 0x800 bit 0x10000,
// 0x100000 / 0x200000 bit 0x10000000 of the prompt's flags.

// The texts.
constexpr char pmt_label_missing[] = "?Screen label ";  // + label + " not found"
constexpr int pmt_label_message_max = 39;               // characters of that message

// What the operations call where they paint, each may be null (that call is then left out):
// the painter and the window layer register them. The navigation step and the defaults use
// the same hooks.
struct pmt_paint_hooks {
  void (*scrndspl)(int16_t mode);              // paint the whole screen
  int32_t (*display_prompt)(uint16_t mode);    // paint cur_prompt at cur_line; 0 = stop
  void (*redisplay)();                         // repaint the prompts marked changed
  void (*hi_lo_bar)(int16_t on, int16_t how);  // show (1) or take down (0) the line bar
  // Frame of a prompt (line 0xFFFF) or of one of its lines, in a colour set of the work space.
  void (*hot_spot_onoff)(uint16_t flags, const prompt_cell *cell, const uint32_t *colours,
                         uint16_t prompt, int32_t line, int32_t extra);
  void (*flush)();                              // what was drawn reaches the window
  void (*select_clip)(const int32_t *rect);     // clip to left, top, right, bottom; null: none
  void (*exclude_help)();                       // cut the help window out of the clip area
  void (*copy_to_window)(const int32_t *rect);  // copy the rectangle from hdc_back
  int32_t (*wallpaper_erase)(uint16_t prompt, int32_t mode);  // nonzero: the wallpaper erased
  uint16_t (*key_state)(uint16_t vk);  // asynchronous key state (GetAsyncKeyState)
};

extern "C" {

// Finding prompts by label
//
// Quiet misses logged since the last clear, process-wide; text gets "SCREEN: LABEL" of miss i.
int32_t pmt_label_misses();
int32_t pmt_label_miss_at(int32_t i, char *text, int32_t max);  // 0 = copied
void pmt_label_misses_clear();

// Paint hooks (copied; null clears them). pmt_paint_hooks_now copies out the hooks in force.
void pmt_set_paint_hooks(const pmt_paint_hooks *hooks);
void pmt_paint_hooks_now(pmt_paint_hooks *out);

}  // extern "C"
