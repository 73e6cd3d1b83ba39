// What the input library calls outside itself that no library here provides yet: the printers
// library's printer set-up (not among its exports) and a character-cell console's output. A
// library that provides them fills these entries when it loads; until then the request to set
// up a printer does nothing and character-cell text is not shown.
#pragma once
#include <cstdint>

struct inp_outside_entries {
  int32_t (*ptr_setup)();                // the printer set-up of the printers library
  void (*gotoxy)(int32_t x, int32_t y);  // moves the character-cell cursor
  void (*puts)(const char *text);        // writes text at the character-cell cursor
};

extern "C" {

// Copied whole; null clears them. inp_outside_now copies out the entries in force.
void inp_set_outside_entries(const inp_outside_entries *entries);
inp_outside_entries inp_outside_now();

}  // extern "C"
