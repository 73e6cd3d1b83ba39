// Keyboard and mouse input: each window has a queue of key and mouse events in the system's
// codes (keys.h), filled by the window back-end (SDL2) or by the ui_queue_* calls (tests, the
// automatic-keystroke driver), and read by the window's owner; and the asynchronous key state.
#pragma once
#include <cstdint>

#include "platform/ui/keys.h"
#include "platform/ui/window.h"

constexpr int ui_event_key = 1;    // a key code (characters included)
constexpr int ui_event_mouse = 2;  // a mouse code with a position

struct ui_input_event {
  int32_t kind;        // ui_event_key or ui_event_mouse
  uint16_t code;       // key or mouse code
  uint16_t modifiers;  // ui_mod_* held with it
  int32_t x, y;        // mouse: position in the window's client area; keys: 0
  uint32_t time;       // win_time_ms when it was queued
};

constexpr int ui_input_capacity = 256;  // events a window's queue holds

// An SDL key as the back-end maps it (sdl_keys.cpp).
struct ui_mapped_key {
  uint16_t code;       // key code; 0 = none of its own (its character arrives as text)
  uint16_t modifiers;  // ui_mod_*
};

extern "C" {

// Queueing input. The owner thread is woken and its pump dispatches ui_msg_input. A full
// queue refuses the event with ui_err_full; moves in a row are merged into the last one.
int ui_queue_key(ui_window *window, uint16_t code, uint16_t modifiers);
// Each byte of a Windows-1252 text as a key (CR, LF and CR LF give one Enter).
int ui_queue_text(ui_window *window, const char *text);
int ui_queue_mouse(ui_window *window, uint16_t code, int32_t x, int32_t y, uint16_t modifiers);

// Reading input, oldest first; ui_err_empty when none waits.
int ui_input_next(ui_window *window, ui_input_event *out);
int ui_input_peek(ui_window *window, ui_input_event *out);
int ui_input_count(ui_window *window);
void ui_input_clear(ui_window *window);

// The asynchronous key state (GetAsyncKeyState): 0x8000 while the key or button is down,
// 0x0001 when it was pressed since the last call for it (that bit is then cleared). The
// back-ends keep it from the events they take; queued mouse presses and releases count, and
// a queued key counts as pressed and let go. ui_set_key_down sets it for tests and drivers.
uint16_t ui_async_key_state(uint16_t vk);
void ui_set_key_down(uint16_t vk, int down);

// SDL2 key mapping: an SDL keycode and modifier state to the system's code; nonzero when the
// key gives a code of its own.
int ui_sdl_map_key(int32_t sdl_keycode, uint16_t sdl_mod, ui_mapped_key *out);

}  // extern "C"
