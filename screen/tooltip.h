// Tooltips and stay-field: the short text shown while the mouse rests on a prompt, and the
// function entry that keeps the cursor on the current field.
#pragma once
#include <cstdint>

extern "C" {

void tooltip();        // shows or moves the tooltip of the prompt under the mouse
uint16_t stayfield();  // the cursor stays on the current prompt -> 0xFFFE

}  // extern "C"
