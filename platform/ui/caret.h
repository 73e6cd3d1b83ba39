// The text caret of each window and the mouse cursor shown over it. A shown caret inverts the
// pixels under it in what the window shows (the SDL2 frame, the headless shown picture), never
// in the window's surface; SDL2 sets system cursors, headless the cursor is state only.
#pragma once
#include <cstdint>

#include "platform/ui/window.h"

struct ui_caret {
  int32_t exists;  // nonzero after ui_caret_create, until ui_caret_destroy
  int32_t shown;   // nonzero while shown
  int32_t x, y;    // top-left in the window's client area
  int32_t width;   // pixels
  int32_t height;  // pixels
};

// Cursor shapes; the numbers are those of the system's cursor handles (IDC_*).
constexpr int32_t ui_cursor_arrow = 32512;
constexpr int32_t ui_cursor_ibeam = 32513;
constexpr int32_t ui_cursor_wait = 32514;
constexpr int32_t ui_cursor_cross = 32515;
constexpr int32_t ui_cursor_size_we = 32644;
constexpr int32_t ui_cursor_size_ns = 32645;
constexpr int32_t ui_cursor_size_all = 32646;
constexpr int32_t ui_cursor_no = 32648;
constexpr int32_t ui_cursor_hand = 32649;
constexpr int32_t ui_cursor_app_starting = 32650;  // arrow with an hourglass

extern "C" {

// The caret. Creating one replaces the window's caret and starts hidden, as the system expects
// (it shows it again after each create). Show and hide are not counted: the last one holds.
int ui_caret_create(ui_window *window, int32_t width, int32_t height);
int ui_caret_destroy(ui_window *window);
int ui_caret_show(ui_window *window);
int ui_caret_hide(ui_window *window);
int ui_caret_set_pos(ui_window *window, int32_t x, int32_t y);  // kept while there is none too
int ui_caret_get(ui_window *window, ui_caret *out);

// The mouse cursor over a window (new windows: the arrow). An unknown shape: ui_err_invalid.
int ui_cursor_set(ui_window *window, int32_t shape);
int32_t ui_cursor_get(ui_window *window);  // 0 for no window

}  // extern "C"
