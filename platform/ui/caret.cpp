// The caret of each window (created hidden, shown, hidden and placed by the window's owner on
// the system's requests) and the mouse cursor shape shown over each window.
#include "platform/ui/internal.h"

using namespace ui_impl;

namespace {

// Changes the caret under the state lock and lets the back-end redraw the frame.
template <class F>
int with_caret(ui_window *window, bool needs_caret, F change) {
  // The shared pointer keeps the record alive until the return, even if another thread destroys
  // the window meanwhile.
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    // Show and hide fail without a caret; create, destroy and placing do not need one, so
    // destroying twice still gives ui_ok.
    if (needs_caret && !w->caret.exists) return ui_err_invalid;
    change(w->caret);
  }
  // Called once the block has released state_m: the mutex is not recursive, and back-end methods
  // may lock it themselves, as the headless create does.
  be().frame_changed(w.get());
  return ui_ok;
}

bool known_cursor(int32_t shape) {
  switch (shape) {
    case ui_cursor_arrow:
    case ui_cursor_ibeam:
    case ui_cursor_wait:
    case ui_cursor_cross:
    case ui_cursor_size_we:
    case ui_cursor_size_ns:
    case ui_cursor_size_all:
    case ui_cursor_no:
    case ui_cursor_hand:
    case ui_cursor_app_starting:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

int ui_caret_create(ui_window *window, int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > gfx_max_size || height > gfx_max_size)
    return ui_err_invalid;
  // The position is left alone, so one set before the create applies to the new caret.
  return with_caret(window, false, [&](ui_caret &c) {
    c.exists = 1;
    c.shown = 0;
    c.width = width;
    c.height = height;
  });
}

int ui_caret_destroy(ui_window *window) {
  return with_caret(window, false, [](ui_caret &c) {
    c.exists = 0;
    c.shown = 0;
  });
}

int ui_caret_show(ui_window *window) {
  return with_caret(window, true, [](ui_caret &c) { c.shown = 1; });
}

int ui_caret_hide(ui_window *window) {
  return with_caret(window, true, [](ui_caret &c) { c.shown = 0; });
}

int ui_caret_set_pos(ui_window *window, int32_t x, int32_t y) {
  // Coordinates are not checked: negative ones are stored as given.
  return with_caret(window, false, [&](ui_caret &c) {
    c.x = x;
    c.y = y;
  });
}

int ui_caret_get(ui_window *window, ui_caret *out) {
  if (!out) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  // Copied under the lock so that the fields belong to one moment; with no caret this still
  // succeeds, with exists 0.
  std::lock_guard<std::mutex> lock(G().state_m);
  *out = w->caret;
  return ui_ok;
}

int ui_cursor_set(ui_window *window, int32_t shape) {
  if (!known_cursor(shape)) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  {
    std::lock_guard<std::mutex> lock(G().state_m);
    w->cursor = shape;
  }
  be().cursor_changed(w.get());
  return ui_ok;
}

int32_t ui_cursor_get(ui_window *window) {
  auto w = find_window(window);
  // 0 is none of the shapes ui_cursor_set accepts, so it cannot be mistaken for one.
  if (!w) return 0;
  std::lock_guard<std::mutex> lock(G().state_m);
  return w->cursor;
}

}  // extern "C"
