// What the message library calls in the libraries above it (they report through it): the
// field services and memory modules that the help window reads its text with. The field library
// fills them when it loads; left empty, no help window is shown.
// Like every upper.h, it declares the calls a library makes into libraries it may not link
// (they lie above it) as entries, which those libraries fill when they load.
#pragma once
#include <cstdint>

struct memory_module;

struct msg_help_entries {
  const char *(*fld_text)(memory_module *r, int16_t field, int16_t element);  // a field's text
  memory_module *(*sb_alloc_module)(int32_t bytes);                           // a new memory module
};

extern "C" {

// Copied whole; null clears them. msg_help_entries_now copies out the entries in force.
void msg_set_help_entries(const msg_help_entries *entries);
msg_help_entries msg_help_entries_now();

}  // extern "C"
