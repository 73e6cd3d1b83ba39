// Defaults and required prompts: puts the screen record's default values (field 32) into empty
// prompts when a document starts, lets a program give a prompt a default at run time, checks
// before filing that every required prompt holds a value, and tells the page of a prompt. Also
// where the running screen's prompt values are found (the screen slots of the field library).
#pragma once
#include <cstdint>

#include "common/screen.h"

struct memory_module;

// The message of ck_required.
constexpr char dft_required_text[] = "Highlighted field(s) require data";

constexpr int32_t dft_value_max = 9999;   // characters of a default put into a value
constexpr uint16_t dft_mode_marked = 11;  // display mode: highlighted as the current prompt

extern "C" {

// Defaults
//
// The day a bracketed date expression in t stands for: "[N]", "[+N]", "[-N]" are today plus N
// days; 0 for any other text (which then stays as it is).
uint16_t dft_date_expr_day(const char *t);

// Screen slots of the running screen's values
//
// Slot 0: the calling thread's work space's screen data record; -1: its parent's (the calling
// screen); 1: its child's (the screen that ran from it). Null for any other slot or none.
// The screen library registers it with the field library when it loads.
memory_module *scr_value_slot(int slot, int prompt);
// Marks prompt n of slot 0 in the work space's changed_map (and bit 0 of its first byte), so
// that the next redisplay paints what a handler wrote; other slots are left alone. The field
// library calls it for every text of a slot that a write changed.
void scr_value_changed(int slot, int prompt);

}  // extern "C"
