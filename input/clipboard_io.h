// Clipboard: copying, cutting and pasting text between the clipboard and the prompt under the
// cursor, also over several lines of a list prompt (the selection of the work space). The
// clipboard holds plain text with CR LF line breaks; all use in the process is serialised.
#pragma once
#include <cstdint>

#include "common/input.h"

struct input_control;

// Modes of copy_to_clipboard.
constexpr int32_t clip_copy = 0;
constexpr int32_t clip_cut = 1;
constexpr int32_t clip_delete = 2;  // delete the selection, the clipboard untouched
// Modes of copy_from_clipboard.
constexpr int32_t clip_paste = 0;
constexpr int32_t clip_paste_keep_tails = 1;
constexpr int32_t clip_paste_cut_lines = 2;

// Results.
constexpr int32_t clip_ok = 0;
constexpr int32_t clip_nothing = 1;   // nothing to do (no text, no work space)
constexpr int32_t clip_refused = -1;  // a line would exceed its limit: nothing was pasted
constexpr int32_t clip_no_memory = -2;

constexpr int32_t clip_line_limit = 8001;  // characters a line of a prompt may hold

// The message of a paste refused for its length.
constexpr char clip_too_long[] = "The text is too long to paste here.";
