// The host program's window side: its own thread with the main window and the message loop,
// a window for each screen handed to a screen thread, the answers to every hand-shake the
// screens wait on (window made, closed, caret, force display, sync, device context), and the
// key and mouse events of the screens' windows handed to their work spaces' key queues.
#pragma once
#include <cstdint>

struct PWS;
struct ui_window;

// How long the host is given by default to answer a hand-shake before the waiting screen is
// let go (host_set_answer_limit changes it).
constexpr uint32_t host_answer_ms = 3000;

struct host_window_options {
  const char *backend;  // "headless", "sdl", or null: the environment's VANTA_UI (default headless)
  int32_t width;        // main window's client area; 0 = 1024
  int32_t height;       // 0 = 768
  const char *title;    // null = "Vanta"
};

// Where a screen window's keys go: to the hook when one is installed (the session's), then to
// the input library's key queue of the work space unless the hook took the key (nonzero).
typedef int32_t (*host_key_hook)(PWS *pws, uint16_t code, uint16_t modifiers, int32_t x, int32_t y);

extern "C" {

// Starting and stopping
//
// Starts the window layer, the host's thread with its main window, installs the host's
// services (host_set_backend) and makes the screen pool hand its screens to screen threads
// that pump their windows' messages. 0 = started; nonzero = a ui_err_* code (nothing started).
// A layer asked for SDL2 without a display runs headless: host_window_backend says which.
int32_t host_window_start(const host_window_options *options);
// Shuts the screen pool down (run state 3, every thread joined), closes every window, ends the
// host's thread and puts the headless services back. -> screen threads that did not end.
int32_t host_window_stop();
int32_t host_window_running();  // nonzero between start and stop
int32_t host_window_backend();  // ui_backend_* of the layer in use

// Windows
ui_window *host_main_window();
uint32_t host_thread();                     // the host's thread id, 0 when not started
ui_window *host_window_of(const PWS *pws);  // the window of a running screen, null when none
// A PNG of the screen's window (null pws: the main window with every screen window on it).
int32_t host_screenshot(const PWS *pws, const char *path);  // ui_ok or a ui_err_* code
// The main window with every screen on it as the screens have drawn it, presented or not (the
// picture the real window must come to show); ui_ok or a ui_err_* code.
int32_t host_screenshot_drawn(const char *path);

// Input
void host_set_key_hook(host_key_hook hook);  // null: none
// Events of the screen's window not yet in its work space's key queue: still in the window's
// queue, or being handed over by the host thread (any window's, counted while in hand).
int32_t host_input_pending(const PWS *pws);
// Hand-shakes that were not answered within the limit (each also said with a message).
int32_t host_unanswered();
void host_set_answer_limit(uint32_t ms);  // 0: host_answer_ms
// Nonzero once the user asked to close the main window.
int32_t host_close_requested();
// The close request taken: the host asks its screens before it ends (or keeps running).
void host_close_clear();

}  // extern "C"
