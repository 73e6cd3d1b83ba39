// Windows and the message pump: windows over image surfaces, owned by the thread that pumps
// their messages; posted and sent messages with bounded waits; presenting and screenshots.
// Two back-ends: headless (the default, for tests) and SDL2 (real windows on a display).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/gfx/dc.h"

struct ui_window;  // a window; the handle stays refused once the window is destroyed

// Result codes.
constexpr int ui_ok = 0;
constexpr int ui_err_invalid = 1;      // bad argument, or a window that is not (or no longer) there
constexpr int ui_err_memory = 2;       // a surface could not be made
constexpr int ui_err_gone = 3;         // the window's owner thread has ended
constexpr int ui_err_timeout = 4;      // a send was not answered in time
constexpr int ui_err_full = 5;         // an input queue is full; the event was not queued
constexpr int ui_err_empty = 6;        // nothing there: no input event, no clipboard text
constexpr int ui_err_truncated = 7;    // the text did not fit; as much as fits was copied
constexpr int ui_err_io = 8;           // a file could not be written
constexpr int ui_err_backend = 9;      // the window system refused (SDL), or is not started
constexpr int ui_err_no_display = 10;  // SDL2 was asked for without a DISPLAY: running headless
constexpr int ui_err_busy = 11;        // another back-end is running; ui_shutdown first

// Back-ends.
constexpr int ui_backend_none = 0;  // not started yet
constexpr int ui_backend_headless = 1;
constexpr int ui_backend_sdl = 2;

// Window styles.
constexpr int ui_style_main = 0;   // a framed top-level window the user may move and resize
constexpr int ui_style_popup = 1;  // a top-level window without a frame (boxes, pop-up screens)
constexpr int ui_style_child = 2;  // drawn inside its parent, at a position in the parent

// x or y of a top-level window: let the system place it (headless: 0).
constexpr int32_t ui_pos_default = INT32_MIN;

// Window messages; the numbers are those the system's window procedures know.
constexpr uint32_t ui_msg_destroy = 2;       // the window goes; its surface is still there
constexpr uint32_t ui_msg_move = 3;          // wparam = x (signed), lparam = y (new position)
constexpr uint32_t ui_msg_size = 5;          // wparam = width, lparam = height (new size)
constexpr uint32_t ui_msg_activate = 6;      // wparam 1 = got the keyboard focus, 0 = lost it
constexpr uint32_t ui_msg_paint = 15;        // lparam = const gfx_rect * of the part to draw
constexpr uint32_t ui_msg_close = 16;        // the user asked to close it (the owner decides)
constexpr uint32_t ui_msg_quit = 18;         // ends ui_pump with ui_pump_quit; never dispatched
constexpr uint32_t ui_msg_input = 0xFF;      // key or mouse events wait in the window's queue
constexpr uint32_t ui_msg_command = 273;     // wparam = command id, lparam = value
constexpr uint32_t ui_msg_user = 0x400;      // first number free for the program's own messages
constexpr uint32_t ui_msg_private = 0x7F00;  // 0x7F00 .. 0x7FFF: this layer's own; refused

constexpr int ui_pump_quit = -1;  // ui_pump took a ui_msg_quit
constexpr uint32_t ui_wait_forever = 0xFFFFFFFF;
constexpr uint32_t ui_send_default_ms = 5000;  // how long ui_send waits for the owner

// A window's handler: runs on the window's owner thread (ui_pump, ui_send); what it returns
// is the answer of a send.
typedef intptr_t (*ui_handler)(ui_window *window, uint32_t msg, uintptr_t wparam, intptr_t lparam,
                               void *user);

struct ui_window_desc {
  uint32_t owner;      // thread id that pumps the window's messages; 0 = the calling thread
  int32_t x, y;        // top-left: on the desktop (main, pop-up) or in the parent (child)
  int32_t width;       // client area in pixels, 1 .. gfx_max_size
  int32_t height;      // likewise
  int32_t style;       // ui_style_*
  ui_window *parent;   // child: the window it lies in (required); pop-up: its owner or null
  const char *title;   // Windows-1252; null = none
  ui_handler handler;  // null: messages are dropped and sends answer 0
  void *user;          // handed to the handler
  int32_t hidden;      // nonzero: not shown until ui_window_show
};

struct ui_rect {
  int32_t x, y;           // top-left, as in ui_window_desc
  int32_t width, height;  // client area
};

extern "C" {

// Starting and stopping. backend "headless", "sdl", or null / "" = the environment setting
// VANTA_UI ("sdl" or "headless"; unset: headless). SDL2 needs a DISPLAY: without one, or when
// SDL cannot start, the layer runs headless and the result says why (ui_err_no_display,
// ui_err_backend). Any other call starts the layer as ui_init(null) would.
int ui_init(const char *backend);
int ui_backend();  // ui_backend_*
// Destroys every window (handlers see ui_msg_destroy only on their owner thread), stops the
// back-end and forgets the clipboard of the headless back-end; ui_init may then choose anew.
void ui_shutdown();

// Creating and destroying windows. A new window is white; its owner is desc->owner. On the
// owner thread ui_window_destroy runs ui_msg_destroy and tears the window down at once; from
// another thread it asks the owner (a send) and, when the owner has ended or does not answer,
// tears it down without the handler. Children and owned pop-ups go with their parent.
int ui_window_create(const ui_window_desc *desc, ui_window **out);
int ui_window_destroy(ui_window *window);
int ui_window_valid(ui_window *window);  // nonzero while the window exists

// Position, size and looks. A resize keeps what the surface holds and invalidates the window;
// the owner gets ui_msg_size. A user's move or resize of an SDL2 window arrives the same way.
int ui_window_geometry(ui_window *window, ui_rect *out);
int ui_window_move(ui_window *window, int32_t x, int32_t y);
int ui_window_resize(ui_window *window, int32_t width, int32_t height);
int ui_window_set_title(ui_window *window, const char *title);  // Windows-1252
// The title into out (max characters, cut to fit): ui_ok, or ui_err_truncated when cut.
int ui_window_title(ui_window *window, char *out, int32_t max);
int ui_window_show(ui_window *window, int show);
int ui_window_raise(ui_window *window);       // on top of its siblings (and of other windows)
uint32_t ui_window_owner(ui_window *window);  // owner thread id, 0 for no window
void *ui_window_user(ui_window *window);
uint32_t ui_window_native_id(ui_window *window);  // SDL window id of its top-level; 0 headless

// The surface. ui_window_dc is the window's device context; it changes only when the window
// grows beyond the largest size it had (the old one then stays valid but is no longer shown,
// until the window goes). The surface may be larger than the window; only the window's part
// is shown. A context is used by one thread at a time: threads that draw while others may
// present, resize or take screenshots hold the surface lock (recursive) around their drawing.
gfx_dc *ui_window_dc(ui_window *window);
gfx_dc *ui_surface_lock(ui_window *window);  // null for no window; then nothing is held
void ui_surface_unlock(ui_window *window);

// Showing. ui_invalidate marks a part (null = all) to be drawn: the owner's pump dispatches
// one ui_msg_paint for everything marked and then presents. ui_present shows what the
// surface holds now (the back-end takes a copy).
int ui_invalidate(ui_window *window, const gfx_rect *rect);
int ui_present(ui_window *window);
// A paint batch of the calling thread on the window's surface has ended (drawers that paint
// outside the owner's paint messages, such as a screen's thread, say so when they let go of
// their paint lock): the surface is presented at that thread's next ui_pump, once for every
// batch that ended before it, so a thread that goes on to wait for input shows what it drew.
int ui_surface_drawn(ui_window *window);

// Screenshots as PNG files. ui_screenshot: the window's surface as drawn now (the window's
// part, without children or caret). ui_screenshot_shown: the window as last presented, with
// its children and shown carets on it; under SDL2 what the real window shows, read back.
int ui_screenshot(ui_window *window, const char *path);
int ui_screenshot_shown(ui_window *window, const char *path);
// ui_screenshot_drawn: the window with its shown children and carets as their surfaces hold
// them now, presented or not: what the window shows once everything drawn is presented.
int ui_screenshot_drawn(ui_window *window, const char *path);

// The texts a window shows (platform/gfx/text_record.h, while the record is on), without its
// children: shown 0 as its surface holds them now, 1 as last presented. A new list the caller
// frees (gfx_text_list_free); null for no window.
struct gfx_text_list *ui_window_text(ui_window *window, int shown);
// The same with its shown children on it, each within the part of it that is seen, as
// ui_screenshot_shown (shown 1) and ui_screenshot_drawn (shown 0) picture the window.
struct gfx_text_list *ui_window_text_all(ui_window *window, int shown);

// Messages. ui_post queues a message for the window's owner thread. ui_send runs the handler
// on the owner thread and waits for its answer: at once when called on that thread; else for
// at most ms (ui_send waits ui_send_default_ms), serving sends made to the calling thread
// meanwhile, so two threads sending to each other do not lock up. A send that times out
// before the owner took it never runs; one the owner is running already may still finish.
int ui_post(ui_window *window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
int ui_send(ui_window *window, uint32_t msg, uintptr_t wparam, intptr_t lparam, intptr_t *result);
int ui_send_timeout(ui_window *window, uint32_t msg, uintptr_t wparam, intptr_t lparam, uint32_t ms,
                    intptr_t *result);
// A message to a thread, not to a window: the thread's handler (ui_set_thread_handler) gets it
// with a null window; without one it is dropped. ui_msg_quit ends that thread's ui_pump.
int ui_post_thread(uint32_t thread_id, uint32_t msg, uintptr_t wparam, intptr_t lparam);
void ui_set_thread_handler(ui_handler handler, void *user);  // the calling thread's

// Waits up to ms (ui_wait_forever, or 0 to look only) until something is there for the
// calling thread, then dispatches all of it: sends, posted messages, input notices and
// paints. Returns how many it dispatched (0 on a timeout), or ui_pump_quit. A thread's end is
// noticed once it has called into this layer (a pump, a send, a create): sends to its windows
// then fail with ui_err_gone.
int ui_pump(uint32_t ms);

// Keyboard focus: where the keys of the window system go (SDL2: the focus window when it lies
// in the top-level window that has the keyboard, else that top-level window).
int ui_set_focus(ui_window *window);
ui_window *ui_focus();

}  // extern "C"
