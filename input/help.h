// Help windows: the prompt's help text shown in a window of its own beside the field, removed
// when the cursor leaves, and the window's area saved and put back around messages. The window
// itself is the error library's (msg_box_at with msg_help_box; msg_help_window in rt/error.h).
#pragma once
#include <cstdint>

#include "common/input.h"

extern "C" {}  // extern "C"
