// The pick-list window: the rows a program feeds through its pick-list block shown in columns,
// chosen with the keyboard or the mouse. Each list runs on a thread of its own with a work
// space of its own to draw with; the database library reaches it through its list-window
// entries (filled when this library loads) and learns the choice from db_pick_window_done.
#pragma once
#include <cstdint>

#include "platform/ui/window.h"
#include "rt/database.h"

// When lists get a window.
constexpr int32_t pick_window_auto = 0;    // on a display (the SDL back-end); headless, the script
constexpr int32_t pick_window_always = 1;  // headless too (the window's own tests, demos)
constexpr int32_t pick_window_never = 2;   // never: every list runs from the script

// Sizes of the window's parts, in pixels.
constexpr int32_t pick_caption_height = 22;    // the caption strip
constexpr int32_t pick_header_height = 20;     // the column titles
constexpr int32_t pick_row_height = 18;        // one row
constexpr int32_t pick_scroll_width = 16;      // the scroll bar at the right
constexpr uint32_t pick_type_ahead_ms = 1500;  // typed letters older than this start anew

// What a list window shows.
struct pick_window_view {
  int32_t rows;        // rows listed
  int32_t top;         // first row shown (0 = the first)
  int32_t current;     // the current row (-1: none)
  int32_t shown;       // rows shown at once
  int32_t row_top;     // y of the first row shown in the window
  int32_t row_height;  // pixels a row
  int32_t width;       // the window's size
  int32_t height;
  int32_t marked;  // rows marked (several-rows lists)
};

extern "C" {

void pick_window_set_mode(int32_t mode);  // pick_window_*

// The window showing block's list, waiting up to ms for it to open; null when none is open.
ui_window *pick_window_of(const db_pick_block *block, uint32_t ms);
// Waits until the window has taken the input queued for it and drawn what it shows, and gives
// its view. ui_ok; ui_err_invalid or ui_err_gone when the window has gone (the list ended).
int pick_window_sync(ui_window *window, pick_window_view *out);

}  // extern "C"
