// Input queues: key and mouse events per window in the system's codes, as the back-ends and
// the ui_queue_* calls put them in and the owner takes them out; the asynchronous key state.
#include "platform/ui/internal.h"
#include "platform/win/thread.h"

namespace ui_impl {

namespace {

// The virtual key a queued key code stands for, 0 when none is tracked.
uint16_t vk_of_key(uint16_t code) {
  if (code == ui_key_escape || code == ui_key_enter || code == ui_key_tab ||
      code == ui_key_backspace)
    return code;
  // The remainder drops the block a function key lies in: offset ui_function_keys + 2 gives
  // ui_vk_f1 + 2, just as offset 2 does.
  if (code >= ui_key_f1 && code < ui_key_alt_f1 + ui_function_keys)
    return static_cast<uint16_t>(ui_vk_f1 + (code - ui_key_f1) % ui_function_keys);
  return 0;
}

// Presses and releases of queued mouse codes.
void note_mouse_state(uint16_t code) {
  // The second press of a double click arrives as its own code, so it counts as a press too; moves
  // change no button.
  switch (code) {
    case ui_mouse_left_down:
    case ui_mouse_left_double:
      note_key_state(ui_vk_lbutton, true);
      break;
    case ui_mouse_left_up:
      note_key_state(ui_vk_lbutton, false);
      break;
    case ui_mouse_middle_down:
    case ui_mouse_middle_double:
      note_key_state(ui_vk_mbutton, true);
      break;
    case ui_mouse_middle_up:
      note_key_state(ui_vk_mbutton, false);
      break;
    case ui_mouse_right_down:
    case ui_mouse_right_double:
      note_key_state(ui_vk_rbutton, true);
      break;
    case ui_mouse_right_up:
      note_key_state(ui_vk_rbutton, false);
      break;
    default:
      break;
  }
}

}  // namespace

int push_input(const std::shared_ptr<ui_window> &w, const ui_input_event &e) {
  std::lock_guard<std::mutex> lock(G().state_m);
  // The window may have been destroyed after the caller looked it up, so this is checked again
  // under the lock.
  if (w->destroyed.load()) return ui_err_invalid;
  auto &q = w->input;
  // Only the newest event is replaced, so a click, a key or a change of modifiers between two
  // moves keeps both. As this comes before the capacity check, a full queue ending in a move still
  // takes another.
  if (e.kind == ui_event_mouse && e.code == ui_mouse_move && !q.empty() &&
      q.back().kind == ui_event_mouse && q.back().code == ui_mouse_move &&
      q.back().modifiers == e.modifiers) {
    // Only where the mouse is now matters for a run of moves.
    q.back() = e;
  } else {
    if (q.size() >= static_cast<size_t>(ui_input_capacity)) return ui_err_full;
    q.push_back(e);
  }
  w->input_notice = true;
  // With ui_err_gone the event is already in the queue, but the callers below then leave the key
  // state alone.
  return mark_pending(w) ? ui_ok : ui_err_gone;
}

// A press sets both bits and a release clears just 0x8000: after 0x8001 a release leaves 0x0001,
// so a short press is still seen by the next ui_async_key_state. The mask keeps the index within
// the 256 entries.
void note_key_state(uint16_t vk, bool down) {
  auto &k = G().keys[vk & 0xFF];
  if (down)
    k.store(0x8001);
  else
    k.fetch_and(static_cast<uint16_t>(~0x8000));
}

}  // namespace ui_impl

using namespace ui_impl;

extern "C" {

int ui_queue_key(ui_window *window, uint16_t code, uint16_t modifiers) {
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  if (ui_is_mouse_code(code)) return ui_err_invalid;
  int r = push_input(w, {ui_event_key, code, modifiers, 0, 0, win_time_ms()});
  if (r == ui_ok) {
    // Pressed and let go at once: seen by the "pressed since" bit only.
    if (uint16_t vk = vk_of_key(code)) G().keys[vk].fetch_or(1);
  }
  return r;
}

int ui_queue_text(ui_window *window, const char *text) {
  if (!text) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  for (const char *p = text; *p; p++) {
    // Through unsigned char, since a signed char would extend its sign: byte 0xE9 would become
    // 0xFFE9.
    uint16_t code = static_cast<unsigned char>(*p);
    if (code == '\n') code = ui_key_enter;
    if (code == '\r') {
      code = ui_key_enter;
      // Reading p[1] stays within the text, as it is at worst the closing NUL. "a\r\nb" queues a,
      // Enter, b.
      if (p[1] == '\n') p++;
    }
    // Goes straight to push_input, so typed text leaves the asynchronous key state untouched. On a
    // failure the characters before it stay queued.
    int r = push_input(w, {ui_event_key, code, 0, 0, 0, win_time_ms()});
    if (r != ui_ok) return r;
  }
  return ui_ok;
}

int ui_queue_mouse(ui_window *window, uint16_t code, int32_t x, int32_t y, uint16_t modifiers) {
  if (!ui_is_mouse_code(code)) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  int r = push_input(w, {ui_event_mouse, code, modifiers, x, y, win_time_ms()});
  // A refused event must not change the button state, or a button could seem held by a press
  // nobody can read.
  if (r == ui_ok) note_mouse_state(code);
  return r;
}

int ui_input_next(ui_window *window, ui_input_event *out) {
  if (!out) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  std::lock_guard<std::mutex> lock(G().state_m);
  // The caller's event is left unchanged when the queue is empty.
  if (w->input.empty()) return ui_err_empty;
  *out = w->input.front();
  w->input.pop_front();
  return ui_ok;
}

int ui_input_peek(ui_window *window, ui_input_event *out) {
  if (!out) return ui_err_invalid;
  auto w = find_window(window);
  if (!w) return ui_err_invalid;
  std::lock_guard<std::mutex> lock(G().state_m);
  if (w->input.empty()) return ui_err_empty;
  *out = w->input.front();
  return ui_ok;
}

int ui_input_count(ui_window *window) {
  auto w = find_window(window);
  if (!w) return 0;
  std::lock_guard<std::mutex> lock(G().state_m);
  return static_cast<int>(w->input.size());
}

void ui_input_clear(ui_window *window) {
  auto w = find_window(window);
  if (!w) return;
  std::lock_guard<std::mutex> lock(G().state_m);
  // The key state and the window's input_notice stay as they are.
  w->input.clear();
}

uint16_t ui_async_key_state(uint16_t vk) {
  if (vk > 0xFF) return 0;
  ensure_started();
  // Returns the value from before the clearing, in one atomic step, so a press coming in between
  // is not lost. A held key reads 0x8001, then 0x8000.
  return G().keys[vk].fetch_and(static_cast<uint16_t>(~1));
}

void ui_set_key_down(uint16_t vk, int down) {
  // Refused here because note_key_state would wrap the number: 0x101 would change key 0x01.
  if (vk > 0xFF) return;
  ensure_started();
  note_key_state(vk, down != 0);
}

}  // extern "C"
