// Defaults and required prompts: puts the screen record's default values (field 32) into empty
// prompts when a document starts, lets a program give a prompt a default at run time, checks
// before filing that every required prompt holds a value, and tells the page of a prompt. Also
// where the running screen's prompt values are found (the screen slots of the field library).
#pragma once
#include <cstdint>

struct memory_module;

// The message of ck_required.
constexpr char dft_required_text[] = "Highlighted field(s) require data";
constexpr uint32_t dft_required_flags = 0x400;  // message box flags

constexpr int32_t dft_value_max = 9999;   // characters of a default put into a value
constexpr uint16_t dft_mode_marked = 11;  // display mode: highlighted as the current prompt

extern "C" {

// Defaults
//
// The day a bracketed date expression in t stands for: "[N]", "[+N]", "[-N]" are today plus N
// days; 0 for any other text (which then stays as it is).
uint16_t dft_date_expr_day(const char *t);
// n = 0: every prompt whose value is empty gets its default, up to the end mark of the list
// (an element starting "[#" or whose third character is "]"); prompts marked for dates have
// their bracketed lines turned into dates. n > 0: prompt n's default replaces its value.
void load_defaults(uint16_t n);
// Gives prompt n the default text when it has none (in the work space's copy of the screen
// record only). Lines of text (0xFF-separated) are kept as the default's lines.
void store_defaults(uint16_t n, const char *text);

// Required prompts
//
// The first required prompt (from 2 on) that is empty, with every such prompt painted marked,
// the cursor put on the first and "Highlighted field(s) require data" shown; 0 when none.
uint16_t ck_required();
// The page prompt n is on: its page, or for a prompt on several pages the page shown when the
// prompt is on it, else the first page listed. 0 for prompt 0 or a number above maxprompt.
uint16_t ck_whichpage(uint16_t n);

// Screen slots of the running screen's values
//
// Slot 0: the calling thread's work space's screen data record; -1: its parent's (the calling
// screen); 1: its child's (the screen that ran from it). Null for any other slot or none.
// The screen library registers it with the field library when it loads.
memory_module *scr_value_slot(int slot, int prompt);

}  // extern "C"
