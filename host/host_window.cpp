// The host's window side: the host thread's main window and message loop, one child window for
// each screen handed to a screen thread, the services' back-end that answers the hand-shakes on
// that thread within a time limit, and the screen windows' input handed to their work spaces.
#include "host/host_window.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "global_block.h"
#include "host.h"
#include "input/caret.h"
#include "input/key_wait.h"
#include "platform/ui/caret.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/menu.h"
#include "rt/sysbase.h"
#include "screen/run/open_screen.h"
#include "screen/run/screen_thread.h"
#include "trace_frame.h"

namespace {

// The host thread's own messages.
constexpr uint32_t msg_make_window = ui_msg_user + 1;  // -> a new screen window
constexpr uint32_t msg_sync = ui_msg_user + 2;         // finish pending window work
constexpr uint32_t msg_caret = ui_msg_user + 3;        // wparam show code, lparam work space
constexpr uint32_t msg_forget = ui_msg_user + 4;       // lparam work space: close its windows
constexpr uint32_t msg_drop_window = ui_msg_user + 5;  // wparam a window whose screen has gone

constexpr uint32_t cmd_screen_ended = 202;
constexpr uint32_t cmd_activate = 206;

struct host_state {
  std::mutex m;
  std::condition_variable cv;
  std::thread thread;
  std::atomic<uint32_t> tid{0};
  std::atomic<ui_window *> main{nullptr};
  std::atomic<bool> running{false};
  std::atomic<bool> ready{false};
  std::atomic<int32_t> unanswered{0};
  std::atomic<uint32_t> answer_ms{host_answer_ms};
  std::atomic<int32_t> close_requested{0};
  std::atomic<host_key_hook> key_hook{nullptr};
  std::atomic<int32_t> in_hand{0};  // events taken from a window and not yet handed over
  int32_t width = 1024, height = 768;
  std::string title = "Vanta";
  std::unordered_map<ui_window *, PWS *> screens;  // screen windows and their work spaces (m)
};
host_state host;

PWS *pws_of(ui_window *w) {
  std::lock_guard<std::mutex> g(host.m);
  auto it = host.screens.find(w);
  return it == host.screens.end() ? nullptr : it->second;
}

void said_unanswered(const char *what) {
  host.unanswered.fetch_add(1);
  msg_show(msg_notice, (std::string("The Vanta window did not answer in time (") + what +
                        "); the screen goes on without it.")
                           .c_str());
}

// Keys and mouse codes of a screen window go to its work space. An event is counted in hand
// before it leaves the window's queue and until it is in the work space's, so that one on its
// way is always seen somewhere by whoever waits for the screen to be idle.
void hand_over_input(ui_window *w) {
  struct in_hand {
    in_hand() { host.in_hand.fetch_add(1); }
    ~in_hand() { host.in_hand.fetch_sub(1); }
  };
  for (;;) {
    // A full key queue leaves the rest in the window's queue, in order, and the host comes
    // back for them shortly: a key typed ahead of the screen is never dropped.
    if (PWS *pws = pws_of(w); pws && inp_queue_count(pws) >= kw_queue_size) {
      win_sleep(1);
      ui_post(w, ui_msg_input, 0, 0);
      break;
    }
    in_hand counted;
    ui_input_event ev{};
    if (ui_input_next(w, &ev) != ui_ok) break;
    PWS *pws = pws_of(w);
    if (!pws) continue;
    if (ev.kind == ui_event_mouse) {
      pws->mouse_x = static_cast<int16_t>(ev.x);
      pws->mouse_y = static_cast<int16_t>(ev.y);
    }
    host_key_hook hook = host.key_hook.load();
    if (hook && hook(pws, ev.code, ev.modifiers, ev.x, ev.y)) continue;
    inp_queue_key(pws, ev.code, ev.modifiers);
  }
}

// Closes the window of a screen that has ended: the screen thread waits for hwnd to change.
void close_screen_window(PWS *pws) {
  if (!pws) return;
  ui_window *w = static_cast<ui_window *>(pws->hwnd.load());
  {
    std::lock_guard<std::mutex> g(host.m);
    if (w) host.screens.erase(w);
  }
  void *was = w;
  pws->hwnd.compare_exchange_strong(was, nullptr);  // a window given meanwhile stays
  if (w && w != host.main.load() && ui_window_valid(w)) ui_window_destroy(w);
}

void forget_windows_of(PWS *pws) {
  std::vector<ui_window *> gone;
  {
    std::lock_guard<std::mutex> g(host.m);
    for (auto it = host.screens.begin(); it != host.screens.end();) {
      if (it->second == pws) {
        gone.push_back(it->first);
        it = host.screens.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (ui_window *w : gone)
    if (ui_window_valid(w)) ui_window_destroy(w);
}

void present_all() {
  ui_window *m = host.main.load();
  if (!m) return;
  std::vector<ui_window *> shown;
  {
    std::lock_guard<std::mutex> g(host.m);
    for (auto &[w, p] : host.screens) shown.push_back(w);
  }
  for (ui_window *w : shown)
    if (ui_window_valid(w)) ui_present(w);
  ui_present(m);
}

void do_caret(PWS *pws, int32_t show) {
  ui_window *w = pws ? static_cast<ui_window *>(pws->hwnd.load()) : nullptr;
  if (!w || !ui_window_valid(w)) return;
  ui_caret c{};
  if (show) {
    // The window has no caret until one is made (its state reads fine all the same), and a
    // screen whose font changed wants one of the new height.
    const int32_t height = pws->caret_height > 0 ? pws->caret_height : 16;
    if (ui_caret_get(w, &c) != ui_ok || !c.exists || c.height != height || c.width != caret_width)
      ui_caret_create(w, caret_width, height);
    ui_caret_set_pos(w, pws->caret_x, pws->caret_y);
    ui_caret_show(w);
  } else {
    ui_caret_hide(w);
  }
}

intptr_t window_proc(ui_window *w, uint32_t msg, uintptr_t wparam, intptr_t lparam, void *);

// A screen window: a child of the main window, at rect (left, top, right, bottom) when one is
// given, else over the whole main window. On the host thread.
ui_window *make_screen_window(const int32_t *r) {
  ui_window_desc d{};
  d.style = ui_style_child;
  d.parent = host.main.load();
  d.width = host.width;
  d.height = host.height;
  if (r && r[2] > r[0] && r[3] > r[1]) {
    d.x = r[0];
    d.y = r[1];
    d.width = r[2] - r[0];
    d.height = r[3] - r[1];
  }
  d.handler = window_proc;
  ui_window *made = nullptr;
  if (ui_window_create(&d, &made) != ui_ok) return nullptr;
  ui_set_focus(made);
  return made;
}

// A screen that has no window asks for one (the painter): made, given to it, and said made.
void window_for(PWS *pws) {
  if (!pws) return;
  ui_window *have = static_cast<ui_window *>(pws->hwnd.load());
  if (!have || !ui_window_valid(have)) {
    ui_window *made = make_screen_window(pws->is_popup ? pws->popup_rect : nullptr);
    if (made) {
      {
        std::lock_guard<std::mutex> g(host.m);
        host.screens[made] = pws;
      }
      pws->hwnd = made;
      gfx_dc *dc = ui_window_dc(made);
      if (!pws->hdc_draw || pws->hdc_draw == pws->hdc_window) pws->hdc_draw = dc;
      pws->hdc_window = dc;
    }
  }
  pws->pws_flags3.fetch_or(pws3_window_made);
}

intptr_t window_proc(ui_window *w, uint32_t msg, uintptr_t wparam, intptr_t lparam, void *) {
  switch (msg) {
    case msg_make_window:
      return reinterpret_cast<intptr_t>(
          make_screen_window(reinterpret_cast<const int32_t *>(lparam)));
    case msg_sync:
      present_all();
      return 1;
    case msg_caret:
      do_caret(reinterpret_cast<PWS *>(lparam), static_cast<int32_t>(wparam));
      return 1;
    case msg_forget:
      forget_windows_of(reinterpret_cast<PWS *>(lparam));
      return 1;
    case msg_drop_window: {
      ui_window *gone = reinterpret_cast<ui_window *>(wparam);
      {
        std::lock_guard<std::mutex> g(host.m);
        host.screens.erase(gone);
      }
      if (gone != host.main.load() && ui_window_valid(gone)) ui_window_destroy(gone);
      return 1;
    }
    case ui_msg_command: {
      PWS *pws = reinterpret_cast<PWS *>(lparam);
      if (wparam == cmd_screen_ended) {
        close_screen_window(pws);
      } else if (wparam == host_cmd_make_window) {
        window_for(pws);
      } else if (wparam == cmd_activate) {
        // Posted to the screen's own window. The work space it names is not read: it may be
        // gone by now (a send, such as a reaping pass's forget, is handled before the posts).
        bool screen_window;
        {
          std::lock_guard<std::mutex> g(host.m);
          screen_window = host.screens.count(w) != 0;
        }
        if (screen_window && ui_window_valid(w)) {
          ui_window_raise(w);
          ui_set_focus(w);
        }
      } else if (wparam == host_cmd_display) {
        present_all();
      }
      return 0;
    }
    case ui_msg_input:
      hand_over_input(w);
      return 0;
    case ui_msg_close:
      if (w == host.main.load()) host.close_requested.store(1);
      return 0;
    case ui_msg_destroy: {
      std::lock_guard<std::mutex> g(host.m);
      auto it = host.screens.find(w);
      if (it != host.screens.end()) {
        void *was = w;
        if (it->second) it->second->hwnd.compare_exchange_strong(was, nullptr);
        host.screens.erase(it);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// A send to the host thread within the time limit; false when it was not answered.
bool ask_host(ui_window *target, uint32_t msg, uintptr_t wparam, intptr_t lparam,
              intptr_t *result) {
  ui_window *t = target && ui_window_valid(target) ? target : host.main.load();
  if (!t) return false;
  intptr_t r = 0;
  const int rc = ui_send_timeout(t, msg, wparam, lparam, host.answer_ms.load(), &r);
  if (result) *result = r;
  return rc == ui_ok;
}

// The services' back-end

void be_screen_busy(int32_t busy) {
  global_block *gb = globals_block();
  if (busy) {
    // The window the next screen thread takes (global pane 6) and its context.
    PWS *caller = trace_current_pws();
    const int32_t *rect = nullptr;
    if (caller && (caller->pws_flags9 & pws9_next_popup)) rect = caller->popup_rect;
    intptr_t made = 0;
    if (!ask_host(nullptr, msg_make_window, 0, reinterpret_cast<intptr_t>(rect), &made)) {
      said_unanswered("new screen window");
      made = 0;
    }
    ui_window *w = reinterpret_cast<ui_window *>(made);
    gb->panes[6] = w;
    gb->new_thread_dc = w ? ui_window_dc(w) : nullptr;
    return;
  }
  ui_window *w = static_cast<ui_window *>(gb->panes[6]);
  gb->panes[6] = nullptr;
  gb->new_thread_dc = nullptr;
  if (!w) return;
  // The screen's thread has taken its copies: its work space is the caller's newest child.
  PWS *caller = trace_current_pws();
  PWS *child = caller ? caller->child_pws.load() : nullptr;
  if (child && child->hwnd == w) {
    std::lock_guard<std::mutex> g(host.m);
    host.screens[w] = child;
    return;
  }
  // Not taken (a queued or dropped screen): nobody will close it.
  if (ui_window_valid(w)) ui_window_destroy(w);
}

void be_sync(PWS *pws) {
  if (!ask_host(nullptr, msg_sync, 0, 0, nullptr)) said_unanswered("sync");
  if (pws) pws->pws_flags9.fetch_and(~pws9_host_sync);
}

void be_post(void *window, PWS *pws, uint32_t message, uint32_t id, PWS *arg) {
  ui_window *t = static_cast<ui_window *>(window);
  if (!t || !ui_window_valid(t)) t = host.main.load();
  if (t) ui_post(t, message, id, reinterpret_cast<intptr_t>(arg));
}

intptr_t be_send(void *window, PWS *pws, uint32_t message, uint32_t id, intptr_t value) {
  intptr_t r = 0;
  ui_window *t = static_cast<ui_window *>(window);
  // A command about a screen is the host's, whichever of its windows it names.
  if (!ask_host(host.main.load(), message, id, value, &r) && message == host_msg_command) {
    said_unanswered(("command " + std::to_string(id)).c_str());
    // The screen thread waits for its window to go: the answer it waits for is given here.
    if (id == host_cmd_make_window && value)
      reinterpret_cast<PWS *>(value)->pws_flags3.fetch_or(pws3_window_made);
    void *was = t;
    if (id == cmd_screen_ended && pws && pws->hwnd.compare_exchange_strong(was, nullptr)) {
      // Its window goes once the host thread is back.
      if (t && host.main.load())
        ui_post(host.main.load(), msg_drop_window, reinterpret_cast<uintptr_t>(t), 0);
    }
  }
  return r;
}

int32_t be_refresh_dc(PWS *pws) {
  ui_window *w = host_window_of(pws);
  if (!w) return 0;
  gfx_dc *dc = ui_window_dc(w);
  if (!dc) return 0;
  if (pws->hdc_draw == pws->hdc_window) pws->hdc_draw = dc;
  pws->hdc_window = dc;
  return 1;
}

void be_caret(PWS *pws, int32_t show) {
  if (!ask_host(nullptr, msg_caret, static_cast<uintptr_t>(show), reinterpret_cast<intptr_t>(pws),
                nullptr))
    said_unanswered("caret");
}

void be_forget_pws(PWS *pws, int32_t) {
  if (!ask_host(nullptr, msg_forget, 0, reinterpret_cast<intptr_t>(pws), nullptr))
    forget_windows_of(pws);
}

void be_paint_background(void *) {
  // Screen windows start white and the painters cover them: nothing lies behind them here.
}

const host_backend backend = {be_screen_busy,      be_sync,       be_post,  be_send,
                              be_paint_background, be_refresh_dc, be_caret, be_forget_pws};

// The client area of one of the host's windows, for the pop-up geometry of opening a screen.
int32_t client_rect(void *window, int32_t rect[4]) {
  ui_window *w = static_cast<ui_window *>(window);
  ui_rect g{};
  if (!w || ui_window_geometry(w, &g) != ui_ok) return 0;
  rect[0] = 0;
  rect[1] = 0;
  rect[2] = g.width;
  rect[3] = g.height;
  return 1;
}

void host_loop() {
  host.tid.store(win_thread_id());
  ui_window_desc d{};
  d.style = ui_style_main;
  d.x = ui_pos_default;
  d.y = ui_pos_default;
  d.width = host.width;
  d.height = host.height;
  d.title = host.title.c_str();
  d.handler = window_proc;
  ui_window *m = nullptr;
  const int rc = ui_window_create(&d, &m);
  host.main.store(rc == ui_ok ? m : nullptr);
  {
    std::lock_guard<std::mutex> g(host.m);
    host.ready.store(true);
  }
  host.cv.notify_all();
  if (rc != ui_ok) return;
  global_block *gb = globals_block();
  while (host.running.load()) {
    // The host's clock paces the reaping of idle work spaces.
    gb->host_clock.store(win_unix_seconds());
    // A caret request is left in the global block, and its maker waits for it: it is looked
    // for between short rounds of the message loop.
    if (gb->caret_pending.load() == caret_slot_pending) host_caret();
    if (ui_pump(1) == ui_pump_quit) break;
  }
  {
    std::lock_guard<std::mutex> g(host.m);
    host.screens.clear();
  }
  host.main.store(nullptr);
  ui_window_destroy(m);  // its screen windows go with it
}

}  // namespace

// Presents every window now (a box drawn by a screen's thread is seen without waiting for the
// screen's next display).
void host_present_windows() {
  if (host.running.load() && !ask_host(nullptr, msg_sync, 0, 0, nullptr)) said_unanswered("sync");
}

extern "C" {

int32_t host_window_start(const host_window_options *o) {
  if (host.running.load()) return ui_err_busy;
  const int ui = ui_init(o && o->backend ? o->backend : nullptr);
  if (ui != ui_ok && ui != ui_err_no_display && ui != ui_err_backend) return ui;
  host.width = o && o->width > 0 ? o->width : 1024;
  host.height = o && o->height > 0 ? o->height : 768;
  host.title = o && o->title ? o->title : "Vanta";
  host.unanswered.store(0);
  host.close_requested.store(0);
  host.ready.store(false);
  host.running.store(true);
  host.thread = std::thread(host_loop);
  {
    std::unique_lock<std::mutex> g(host.m);
    host.cv.wait(g, [] { return host.ready.load(); });
  }
  ui_window *m = host.main.load();
  if (!m) {
    host.running.store(false);
    host.thread.join();
    ui_shutdown();
    return ui_err_backend;
  }
  global_block *gb = globals_block();
  gb->host_window_thread = host.tid.load();
  gb->main_client = m;
  gb->start_window = m;
  gb->host_flags.fetch_or(gb_host_window_ready);
  gb->run_state.store(gb_running);
  host_set_backend(&backend);
  // A program's caption is the main window's title; an empty one gives back the host's own.
  menu_set_caption_hook([](const char *caption) {
    if (ui_window *main = host.main.load())
      ui_window_set_title(main, caption && *caption ? caption : host.title.c_str());
  });
  scr_pool_set_pump(ui_pump);
  scr_services services{};
  services.client_rect = client_rect;
  // The screen programs' run_program starts the report program func_arg names.
  services.run_program = [] { sb_run_program(); };
  scr_pool_install(&services);
  return ui_ok;
}

int32_t host_window_stop() {
  if (!host.running.load()) return 0;
  const int32_t stuck = scr_pool_shutdown();
  menu_set_caption_hook(nullptr);
  host.running.store(false);
  if (host.tid.load()) ui_post_thread(host.tid.load(), ui_msg_quit, 0, 0);
  host.thread.join();
  host.tid.store(0);
  host_set_backend(nullptr);
  scr_pool_set_pump(nullptr);
  scr_set_services(nullptr);
  global_block *gb = globals_block();
  gb->main_client = nullptr;
  gb->start_window = nullptr;
  gb->panes[6] = nullptr;
  gb->new_thread_dc = nullptr;
  gb->host_window_thread = 0;
  gb->host_flags.fetch_and(~gb_host_window_ready);
  ui_shutdown();
  return stuck;
}

int32_t host_window_running() {
  return host.running.load() ? 1 : 0;
}

int32_t host_window_backend() {
  return ui_backend();
}

ui_window *host_main_window() {
  return host.main.load();
}

uint32_t host_thread() {
  return host.tid.load();
}

ui_window *host_window_of(const PWS *pws) {
  if (!pws) return nullptr;
  std::lock_guard<std::mutex> g(host.m);
  for (auto &[w, p] : host.screens)
    if (p == pws) return w;
  return nullptr;
}

int32_t host_screenshot(const PWS *pws, const char *path) {
  if (!path) return ui_err_invalid;
  if (!pws) {
    ui_window *m = host.main.load();
    if (!m) return ui_err_invalid;
    ask_host(nullptr, msg_sync, 0, 0, nullptr);
    return ui_screenshot_shown(m, path);
  }
  ui_window *w = host_window_of(pws);
  return w ? ui_screenshot(w, path) : ui_err_invalid;
}

int32_t host_screenshot_drawn(const char *path) {
  ui_window *m = host.main.load();
  return m ? ui_screenshot_drawn(m, path) : ui_err_invalid;
}

int32_t host_input_pending(const PWS *pws) {
  int32_t n = 0;
  if (ui_window *w = host_window_of(pws)) n += ui_input_count(w);
  return n + host.in_hand.load();
}

void host_set_key_hook(host_key_hook hook) {
  host.key_hook.store(hook);
}

int32_t host_unanswered() {
  return host.unanswered.load();
}

void host_set_answer_limit(uint32_t ms) {
  host.answer_ms.store(ms ? ms : host_answer_ms);
}

int32_t host_close_requested() {
  return host.close_requested.load();
}

void host_close_clear() {
  host.close_requested.store(0);
}

}  // extern "C"
