// Inside the window layer: the window and thread-queue records, the process-wide state, the
// back-end interface, and the helpers the .cpp files share. Not for callers of the layer.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/gfx/text_record.h"
#include "platform/ui/caret.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace ui_impl {

struct thread_queue;

// Messages of this layer itself (ui_msg_private range), handled by the pump, never handed on.
constexpr uint32_t msg_do_destroy = 0x7F01;  // destroy the window on its owner thread
constexpr uint32_t msg_do_resize = 0x7F02;   // the user resized it: wparam width, lparam height

// A send waiting for the owner thread. States move queued -> running -> done, or queued ->
// cancelled (the sender gave up) or failed (the owner ended).
constexpr int call_queued = 0;
constexpr int call_running = 1;
constexpr int call_done = 2;
constexpr int call_cancelled = 3;
constexpr int call_failed = 4;

}  // namespace ui_impl

struct ui_window {
  // Fixed at creation.
  int style = ui_style_main;                     // ui_style_*
  ui_window *parent = nullptr;                   // child: parent; pop-up: owner window or null
  std::shared_ptr<ui_impl::thread_queue> owner;  // the thread that pumps its messages
  ui_handler handler = nullptr;                  // may be null
  void *user = nullptr;                          // for the handler

  // Under the state lock (state()).
  ui_rect geometry{};                 // position and client size
  std::string title;                  // Windows-1252
  bool visible = true;                // shown (children: drawn in the parent)
  std::vector<ui_window *> children;  // bottom to top
  bool paint_pending = false;         // ui_invalidate since the last paint
  gfx_rect invalid{};                 // the part to paint
  bool input_notice = false;          // input arrived since the last ui_msg_input
  bool in_pending = false;            // listed in the owner's pending windows
  std::deque<ui_input_event> input;   // key and mouse events, oldest first
  ui_caret caret{};                   // the caret
  int32_t cursor = ui_cursor_arrow;   // cursor shape over the window

  std::atomic<bool> dying{false};      // destruction has begun (no new children)
  std::atomic<bool> destroyed{false};  // set once; the handle is then refused

  // The surface, under surface_m (recursive: drawers may present while holding it).
  std::recursive_mutex surface_m;
  gfx_dc *dc = nullptr;               // what is drawn on
  int cap_width = 0, cap_height = 0;  // size of dc (at least the window's)
  std::vector<gfx_dc *> retired;      // outgrown contexts, kept until the window goes

  // The last presented frame, under frame_m: 0x00RRGGBB words, front_width a row.
  std::mutex frame_m;
  std::vector<uint32_t> front;
  int front_width = 0, front_height = 0;
  std::shared_ptr<gfx_text_list> front_text;  // the texts of that frame (text record on)

  // Back-end data.
  void *native = nullptr;              // SDL: the back-end's record of the top-level window
  std::atomic<uint32_t> native_id{0};  // SDL window id (top-level windows)
};

namespace ui_impl {

// A message posted to a thread.
struct posted_msg {
  std::shared_ptr<ui_window> window;  // null for a thread message
  uint32_t msg;
  uintptr_t wparam;
  intptr_t lparam;
};

struct send_call {
  std::shared_ptr<ui_window> window;  // the target
  uint32_t msg;
  uintptr_t wparam;
  intptr_t lparam;
  std::atomic<int> state{call_queued};   // call_*
  intptr_t result = 0;                   // the handler's answer, once done
  std::shared_ptr<thread_queue> sender;  // woken when the state changes
};

// The message queue of one thread.
struct thread_queue {
  uint32_t tid = 0;                                 // its thread id
  std::mutex m;                                     // guards the rest
  std::condition_variable cv;                       // something arrived, or a send finished
  bool alive = true;                                // false once the thread has ended
  std::deque<posted_msg> posted;                    // oldest first
  std::deque<std::shared_ptr<send_call>> sends;     // oldest first
  std::vector<std::shared_ptr<ui_window>> pending;  // windows with input or paint to dispatch
  ui_handler thread_handler = nullptr;              // for thread messages
  void *thread_user = nullptr;
};

// What a window system does for the layer. Every call comes from a thread of the layer's
// callers; the SDL back-end hands them to its own thread.
class backend {
 public:
  virtual ~backend() = default;
  virtual int kind() const = 0;
  virtual int create(ui_window *w) = 0;             // after the record is registered
  virtual void destroy(ui_window *w) = 0;           // before the surface goes
  virtual void geometry_changed(ui_window *w) = 0;  // moved or resized by the program
  virtual void looks_changed(ui_window *w) = 0;     // title, shown
  virtual void raised(ui_window *w) = 0;            // brought to the top
  virtual void frame_changed(ui_window *w) = 0;     // presented, caret changed
  virtual void cursor_changed(ui_window *w) = 0;
  virtual int clipboard_set(const std::string &utf8) = 0;  // empty: clear
  virtual int clipboard_get(std::string *utf8) = 0;        // ui_err_empty when none
  // The window as shown: width x height words 0x00RRGGBB.
  virtual int read_shown(ui_window *w, std::vector<uint32_t> *pixels, int *width, int *height) = 0;
  virtual void stop() = 0;  // before the layer forgets every window
};

// Process-wide state. Lock order: a window's surface_m, then state_m, then a thread queue's m;
// a window's frame_m alone (or under surface_m).
struct globals {
  std::mutex init_m;  // ui_init and ui_shutdown
  std::atomic<int> kind{ui_backend_none};
  std::unique_ptr<backend> be;  // set while started
  std::mutex state_m;           // windows, thread registry, window state, focus
  std::unordered_map<ui_window *, std::shared_ptr<ui_window>> windows;
  std::unordered_map<uint32_t, std::shared_ptr<thread_queue>> threads;
  ui_window *focus = nullptr;
  std::string headless_clipboard;  // UTF-8
  bool headless_clipboard_set = false;
  std::atomic<uint16_t> keys[256];  // asynchronous key state (0x8000 down, 0x1 pressed)
};

globals &G();
backend &be();  // the running back-end (starts the layer when needed)
void ensure_started();

// Windows and threads.
std::shared_ptr<ui_window> find_window(ui_window *w);  // null once destroyed
std::shared_ptr<thread_queue> self_queue();            // the calling thread's, made on demand
std::shared_ptr<thread_queue> queue_of(uint32_t tid);  // a thread's, made on demand
bool on_owner(const ui_window *w);                     // the caller is the owner thread
ui_window *top_level(ui_window *w);                    // under state_m
// Lists w with the owner's pending windows and wakes the owner; under state_m. False when the
// owner has ended.
bool mark_pending(const std::shared_ptr<ui_window> &w);
int post_to(const std::shared_ptr<thread_queue> &q, posted_msg m);  // private messages too
// ui_send without the checks; ui_err_busy when the wait ended while the owner runs the call.
int send_to(const std::shared_ptr<ui_window> &w, uint32_t msg, uintptr_t wparam, intptr_t lparam,
            uint32_t ms, intptr_t *result);
void destroy_now(const std::shared_ptr<ui_window> &w, bool run_handler);
intptr_t dispatch(const std::shared_ptr<ui_window> &w, uint32_t msg, uintptr_t wparam,
                  intptr_t lparam);
void forget_all_windows();  // ui_shutdown

// Surfaces and frames.
// Gives the window a new size (from_user: the window system did, so it is not told again),
// tells the owner (ui_msg_size) and invalidates the window.
int apply_resize(const std::shared_ptr<ui_window> &w, int32_t width, int32_t height,
                 bool from_user);
// The window as last presented with its shown children on it (and the carets when carets is
// set): width x height words. drawn: as their surfaces hold them now instead.
void compose(ui_window *w, bool carets, std::vector<uint32_t> *pixels, int *width, int *height,
             bool drawn = false);
int write_png(const char *path, const uint32_t *pixels, int width, int height, int stride_words);
// Presents the windows the calling thread said it drew on (ui_surface_drawn); ui_pump's first
// step.
void present_drawn();
// VANTA_UI_NO_PRESENT is set (and not "0"): ui_present copies nothing, for the test that must
// see a window that is never presented go stale.
bool presenting_off();

// Input from the back-ends.
int push_input(const std::shared_ptr<ui_window> &w, const ui_input_event &e);
void note_key_state(uint16_t vk, bool down);

// The shared pointer of a registered window; under state_m.
std::shared_ptr<ui_window> registered(ui_window *w);

// Texts.
std::string to_utf8(const std::string &cp1252);
std::string to_cp1252(const std::string &utf8);

// Back-ends.
std::unique_ptr<backend> make_headless();
std::unique_ptr<backend> make_sdl(int *err);  // null with *err when SDL cannot start

}  // namespace ui_impl
