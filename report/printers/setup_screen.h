// The printer set-up screen "printers": its handlers, called by the screen's function entries
// (ordinals 6 to 11 of the library's table), and what its files share.
#pragma once
#include <cstdint>
#include <string>

#include "pws.h"
#include "report_blocks.h"

extern "C" {
int32_t load_checks();
int32_t button_release();
int32_t paint_button_down();
int32_t paint_button_up();
int32_t arrows();
int32_t set_x();
}

// The weighted checksum of the screen's setting prompts: what SAVE compares to decide whether
// anything changed.
uint32_t ptr_setup_checksum();
// The process's set-up values.
struct ptr_setup_values {
  int16_t settings_changed;  // a setting was changed since the screen was loaded or saved
  uint32_t saved_checksum;   // ptr_setup_checksum as loaded or saved
  int16_t password_misses;   // wrong supervisor passwords since the screen was opened
};
ptr_setup_values &ptr_setup_now();
