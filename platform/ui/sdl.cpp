// The SDL2 back-end: real windows on a display. One thread of its own initialises SDL and makes
// every SDL call (SDL's rule); the layer's calls hand it jobs. It turns SDL events into the
// system's key and mouse codes in the owners' input queues and into window messages, and
// shows each top-level window as its frame with its children and carets composed on it.
//
// The SDL thread waits on a wake-up descriptor of its own and on the display's connection, not
// in SDL_WaitEventTimeout: SDL wakes that wait by sending an X event to one of its windows from
// the calling thread, and a window the SDL thread destroys meanwhile makes the X server refuse
// the request, which ends the process. So no other thread ever calls into SDL.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <unordered_map>

#include "platform/ui/internal.h"
#include "platform/win/thread.h"

namespace ui_impl {

namespace {

constexpr uint32_t sdl_call_ms = 5000;  // longest wait for the SDL thread
constexpr int idle_ms = 100;            // the SDL thread looks at SDL's state at least this often
constexpr int unwatched_ms = 10;        // ... and this often on a display it cannot wait on

// What the SDL thread keeps of a top-level window.
struct native_window {
  SDL_Window *win = nullptr;
  SDL_Renderer *ren = nullptr;
  SDL_Texture *tex = nullptr;
  int tex_w = 0, tex_h = 0;  // size of tex
};

SDL_SystemCursor system_cursor(int32_t shape) {
  switch (shape) {
    case ui_cursor_ibeam:
      return SDL_SYSTEM_CURSOR_IBEAM;
    case ui_cursor_wait:
      return SDL_SYSTEM_CURSOR_WAIT;
    case ui_cursor_cross:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case ui_cursor_size_we:
      return SDL_SYSTEM_CURSOR_SIZEWE;
    case ui_cursor_size_ns:
      return SDL_SYSTEM_CURSOR_SIZENS;
    case ui_cursor_size_all:
      return SDL_SYSTEM_CURSOR_SIZEALL;
    case ui_cursor_no:
      return SDL_SYSTEM_CURSOR_NO;
    case ui_cursor_hand:
      return SDL_SYSTEM_CURSOR_HAND;
    case ui_cursor_app_starting:
      return SDL_SYSTEM_CURSOR_WAITARROW;
    default:
      return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The virtual key of an SDL key, for the asynchronous key state; 0 = not tracked.
uint16_t vk_of_sdl(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<uint16_t>('A' + (sym - SDLK_a));
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<uint16_t>('0' + (sym - SDLK_0));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<uint16_t>(ui_vk_f1 + (sym - SDLK_F1));
  switch (sym) {
    case SDLK_ESCAPE:
      return ui_vk_escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ui_key_enter;
    case SDLK_TAB:
      return ui_key_tab;
    case SDLK_BACKSPACE:
      return ui_key_backspace;
    case SDLK_SPACE:
      return ' ';
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return ui_vk_shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return ui_vk_control;
    case SDLK_LALT:
      return ui_vk_menu;
    case SDLK_PAUSE:
      return ui_vk_cancel;
    default:
      return 0;
  }
}

uint16_t sdl_modifiers(uint16_t mod) {
  return (mod & KMOD_CTRL ? ui_mod_ctrl : 0) | (mod & KMOD_SHIFT ? ui_mod_shift : 0) |
         (mod & KMOD_LALT ? ui_mod_alt : 0);
}

class sdl_backend : public backend {
 public:
  ~sdl_backend() override {
    stop();
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  int start() {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return ui_err_backend;
    std::mutex m;
    std::condition_variable cv;
    int result = -1;
    thread_ = std::thread([&] {
      int r = init_sdl();
      {
        // Told under the lock: the waiter's cv lives on its stack and goes once it wakes.
        std::lock_guard<std::mutex> lock(m);
        result = r;
        cv.notify_all();
      }
      if (r == ui_ok) run();
    });
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return result != -1; });
    if (result != ui_ok) {
      lock.unlock();
      thread_.join();
      return result;
    }
    running_.store(true);
    return ui_ok;
  }

  int kind() const override { return ui_backend_sdl; }

  int create(ui_window *w) override {
    if (w->style == ui_style_child) {
      mark_dirty(w);
      return ui_ok;
    }
    std::shared_ptr<ui_window> sp;
    std::string title;
    ui_rect g;
    bool visible;
    {
      std::lock_guard<std::mutex> lock(G().state_m);
      sp = registered(w);
      title = to_utf8(w->title);
      g = w->geometry;
      visible = w->visible;
    }
    if (!sp) return ui_err_invalid;
    auto result = std::make_shared<int>(ui_err_backend);
    bool done = call(
        [this, sp, title, g, visible, result] { *result = make_native(sp, title, g, visible); });
    return done ? *result : ui_err_backend;
  }

  void destroy(ui_window *w) override {
    if (w->style == ui_style_child) {
      post([this, w] {
        if (capture_.get() == w) capture_.reset();
        if (cursor_window_ == w) cursor_window_ = nullptr;
      });
      mark_dirty(w);
      return;
    }
    call([this, w] { drop_native(w); });
  }

  void geometry_changed(ui_window *w) override {
    if (w->style == ui_style_child) {
      mark_dirty(w);
      return;
    }
    post([this, w] {
      auto it = tops_.find(w);
      if (it == tops_.end()) return;
      ui_rect g;
      {
        std::lock_guard<std::mutex> lock(G().state_m);
        g = w->geometry;
      }
      auto *n = static_cast<native_window *>(w->native);
      if (g.x != ui_pos_default && g.y != ui_pos_default) SDL_SetWindowPosition(n->win, g.x, g.y);
      SDL_SetWindowSize(n->win, g.width, g.height);
      dirty_now(w);
    });
  }

  void looks_changed(ui_window *w) override {
    if (w->style == ui_style_child) {
      mark_dirty(w);
      return;
    }
    post([this, w] {
      auto it = tops_.find(w);
      if (it == tops_.end()) return;
      std::string title;
      bool visible;
      {
        std::lock_guard<std::mutex> lock(G().state_m);
        title = to_utf8(w->title);
        visible = w->visible;
      }
      auto *n = static_cast<native_window *>(w->native);
      SDL_SetWindowTitle(n->win, title.c_str());
      if (visible)
        SDL_ShowWindow(n->win);
      else
        SDL_HideWindow(n->win);
      dirty_now(w);
    });
  }

  void raised(ui_window *w) override {
    if (w->style == ui_style_child) {
      mark_dirty(w);
      return;
    }
    post([this, w] {
      auto it = tops_.find(w);
      if (it != tops_.end()) SDL_RaiseWindow(static_cast<native_window *>(w->native)->win);
    });
  }

  void frame_changed(ui_window *w) override { mark_dirty(w); }

  void cursor_changed(ui_window *w) override {
    post([this, w] {
      if (cursor_window_ != w) return;
      int32_t shape;
      {
        std::lock_guard<std::mutex> lock(G().state_m);
        shape = w->cursor;
      }
      set_cursor(shape);
    });
  }

  int clipboard_set(const std::string &utf8) override {
    auto result = std::make_shared<int>(ui_err_backend);
    bool done = call([utf8, result] {
      *result = SDL_SetClipboardText(utf8.c_str()) == 0 ? ui_ok : ui_err_backend;
    });
    return done ? *result : ui_err_backend;
  }

  int clipboard_get(std::string *utf8) override {
    auto text = std::make_shared<std::string>();
    auto result = std::make_shared<int>(ui_err_backend);
    bool done = call([text, result] {
      if (!SDL_HasClipboardText()) {
        *result = ui_err_empty;
        return;
      }
      char *t = SDL_GetClipboardText();
      if (!t) return;
      *text = t;
      SDL_free(t);
      *result = text->empty() ? ui_err_empty : ui_ok;
    });
    if (!done) return ui_err_backend;
    if (*result == ui_ok) *utf8 = *text;
    return *result;
  }

  int read_shown(ui_window *w, std::vector<uint32_t> *pixels, int *width, int *height) override {
    if (w->style == ui_style_child) {
      compose(w, true, pixels, width, height);
      return *width > 0 ? ui_ok : ui_err_invalid;
    }
    struct shot {
      std::vector<uint32_t> px;
      int w = 0, h = 0;
      int result = ui_err_backend;
    };
    auto s = std::make_shared<shot>();
    bool done = call([this, w, s] {
      auto it = tops_.find(w);
      if (it == tops_.end()) {
        s->result = ui_err_invalid;
        return;
      }
      auto *n = static_cast<native_window *>(w->native);
      if (!render(w, n)) return;
      int ow = 0, oh = 0;
      SDL_GetRendererOutputSize(n->ren, &ow, &oh);
      ui_rect g;
      {
        std::lock_guard<std::mutex> lock(G().state_m);
        g = w->geometry;
      }
      // What lies inside the window's client area as the program sees it.
      SDL_Rect r = {0, 0, std::min(ow, g.width), std::min(oh, g.height)};
      if (r.w < 1 || r.h < 1) return;
      s->px.resize(static_cast<size_t>(r.w) * r.h);
      if (SDL_RenderReadPixels(n->ren, &r, SDL_PIXELFORMAT_ARGB8888, s->px.data(), r.w * 4) == 0) {
        s->w = r.w;
        s->h = r.h;
        s->result = ui_ok;
      }
      SDL_RenderPresent(n->ren);
    });
    if (!done) return ui_err_backend;
    if (s->result != ui_ok) return s->result;
    for (auto &p : s->px) p &= 0x00FFFFFF;
    *pixels = std::move(s->px);
    *width = s->w;
    *height = s->h;
    return ui_ok;
  }

  void stop() override {
    if (!thread_.joinable()) return;
    stop_.store(true);
    wake();
    thread_.join();
    running_.store(false);
  }

 private:
  // Runs on the SDL thread, before the loop.
  int init_sdl() {
    sdl_thread_ = std::this_thread::get_id();
    // The host keeps its own signal handling; closing the last window is the host's business.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Frames are composed in memory: the window system's own framebuffer shows them, with no
    // OpenGL behind the software renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return ui_err_backend;
    SDL_StartTextInput();
    return ui_ok;
  }

  void run() {
    while (!stop_.load()) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) handle(e);
      run_jobs();
      render_dirty();
      wait_for_work();
    }
    run_jobs();
    while (!tops_.empty()) drop_native(tops_.begin()->first);
    for (auto &[shape, c] : cursors_) SDL_FreeCursor(c);
    cursors_.clear();
    SDL_Quit();
  }

  // Jobs for the SDL thread.
  void post(std::function<void()> job) {
    if (std::this_thread::get_id() == sdl_thread_) {
      job();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      if (stop_.load()) return;
      jobs_.push_back(std::move(job));
    }
    wake();
  }

  // Runs the job on the SDL thread and waits for it (bounded); false when it did not run in
  // time. The job must own what it touches: it may run after the wait gave up.
  bool call(std::function<void()> job) {
    if (std::this_thread::get_id() == sdl_thread_) {
      job();
      return true;
    }
    struct done_state {
      std::mutex m;
      std::condition_variable cv;
      bool done = false;
    };
    auto d = std::make_shared<done_state>();
    {
      std::lock_guard<std::mutex> lock(m_);
      if (stop_.load() || !running_.load()) return false;
      jobs_.push_back([job = std::move(job), d] {
        job();
        {
          std::lock_guard<std::mutex> lock(d->m);
          d->done = true;
        }
        d->cv.notify_all();
      });
    }
    wake();
    std::unique_lock<std::mutex> lock(d->m);
    return d->cv.wait_for(lock, std::chrono::milliseconds(sdl_call_ms), [&] { return d->done; });
  }

  void run_jobs() {
    std::deque<std::function<void()>> jobs;
    {
      std::lock_guard<std::mutex> lock(m_);
      jobs.swap(jobs_);
    }
    for (auto &j : jobs) j();
  }

  // Any thread: the SDL thread comes out of its wait. Never an SDL call (see the top).
  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);  // full: already woken
  }

  // The SDL thread waits for a wake-up, for the display's events, or for its idle time. It
  // does not wait while events are already in SDL's queue or read into Xlib's.
  void wait_for_work() {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || display_queued()) return;
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {display_fd_, POLLIN, 0}};
    const int timeout = display_fd_ < 0 && !tops_.empty() ? unwatched_ms : idle_ms;
    if (poll(fds, display_fd_ < 0 ? 1 : 2, timeout) > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count;
      [[maybe_unused]] ssize_t n = read(wake_fd_, &count, sizeof count);
    }
  }

  // The display connection, learned from the first window made; the X11 one is waited on.
  void learn_display(SDL_Window *win) {
    if (display_fd_ >= 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(win, &info)) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
      x_display_ = info.info.x11.display;
      display_fd_ = ConnectionNumber(x_display_);
    }
#endif
  }

  bool display_queued() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x_display_) return QLength(x_display_) > 0;
#endif
    return false;
  }

  // Marks the top-level window of w to be drawn again (any thread).
  void mark_dirty(ui_window *w) {
    {
      std::lock_guard<std::mutex> lock(m_);
      dirty_.push_back(top_level(w));
    }
    wake();
  }
  // The same on the SDL thread, which draws it before it waits again.
  void dirty_now(ui_window *top) {
    std::lock_guard<std::mutex> lock(m_);
    dirty_.push_back(top);
  }

  void render_dirty() {
    std::vector<ui_window *> dirty;
    {
      std::lock_guard<std::mutex> lock(m_);
      dirty.swap(dirty_);
    }
    std::sort(dirty.begin(), dirty.end());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    for (ui_window *w : dirty) {
      auto it = tops_.find(w);
      if (it == tops_.end()) continue;
      auto *n = static_cast<native_window *>(w->native);
      if (render(w, n)) SDL_RenderPresent(n->ren);
    }
  }

  // Draws the window's composed picture into its renderer (not yet presented).
  bool render(ui_window *w, native_window *n) {
    std::vector<uint32_t> px;
    int W = 0, H = 0;
    compose(w, true, &px, &W, &H);
    if (W < 1 || H < 1) return false;
    if (!n->tex || n->tex_w != W || n->tex_h != H) {
      if (n->tex) SDL_DestroyTexture(n->tex);
      n->tex =
          SDL_CreateTexture(n->ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, W, H);
      if (!n->tex) return false;
      SDL_SetTextureBlendMode(n->tex, SDL_BLENDMODE_NONE);
      n->tex_w = W;
      n->tex_h = H;
    }
    SDL_UpdateTexture(n->tex, nullptr, px.data(), W * 4);
    SDL_SetRenderDrawColor(n->ren, 255, 255, 255, 255);
    SDL_RenderClear(n->ren);
    SDL_Rect dst = {0, 0, W, H};
    SDL_RenderCopy(n->ren, n->tex, nullptr, &dst);
    return true;
  }

  int make_native(const std::shared_ptr<ui_window> &w, const std::string &title, ui_rect g,
                  bool visible) {
    uint32_t flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (w->style == ui_style_main) flags |= SDL_WINDOW_RESIZABLE;
    if (w->style == ui_style_popup) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    int x = g.x == ui_pos_default ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : g.x;
    int y = g.y == ui_pos_default ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : g.y;
    auto n = std::make_unique<native_window>();
    n->win = SDL_CreateWindow(title.c_str(), x, y, g.width, g.height, flags);
    if (!n->win) return ui_err_backend;
    // The frames are composed in memory: the software renderer only copies them out.
    n->ren = SDL_CreateRenderer(n->win, -1, SDL_RENDERER_SOFTWARE);
    if (!n->ren) {
      SDL_DestroyWindow(n->win);
      return ui_err_backend;
    }
    learn_display(n->win);
    uint32_t id = SDL_GetWindowID(n->win);
    int px = 0, py = 0;
    SDL_GetWindowPosition(n->win, &px, &py);
    {
      std::lock_guard<std::mutex> lock(G().state_m);
      w->geometry.x = px;
      w->geometry.y = py;
    }
    w->native = n.release();
    w->native_id.store(id);
    tops_[w.get()] = w;
    by_id_[id] = w.get();
    dirty_now(w.get());
    return ui_ok;
  }

  void drop_native(ui_window *w) {
    auto it = tops_.find(w);
    if (it == tops_.end()) return;
    auto *n = static_cast<native_window *>(w->native);
    if (n) {
      if (n->tex) SDL_DestroyTexture(n->tex);
      if (n->ren) SDL_DestroyRenderer(n->ren);
      if (n->win) SDL_DestroyWindow(n->win);
      delete n;
    }
    w->native = nullptr;
    by_id_.erase(w->native_id.load());
    w->native_id.store(0);
    if (capture_ && top_of(capture_.get()) == w) capture_.reset();
    if (cursor_window_ && top_of(cursor_window_) == w) cursor_window_ = nullptr;
    tops_.erase(it);  // may free the record: last
  }

  static ui_window *top_of(ui_window *w) {
    return top_level(w);
  }

  std::shared_ptr<ui_window> top_by_id(uint32_t id) {
    auto it = by_id_.find(id);
    if (it == by_id_.end()) return nullptr;
    return tops_[it->second];
  }

  void set_cursor(int32_t shape) {
    if (shape == cursor_shape_) return;
    auto &c = cursors_[shape];
    if (!c) c = SDL_CreateSystemCursor(system_cursor(shape));
    if (c) SDL_SetCursor(c);
    cursor_shape_ = shape;
  }

  // Where keys of the top-level window go: the focus window when it lies in it.
  std::shared_ptr<ui_window> key_target(const std::shared_ptr<ui_window> &top) {
    std::lock_guard<std::mutex> lock(G().state_m);
    ui_window *f = G().focus;
    if (f && top_level(f) == top.get()) {
      if (auto k = registered(f)) return k;
    }
    return top;
  }

  // The window under a point of the top-level window (children on top), and the point in it.
  std::shared_ptr<ui_window> mouse_target(const std::shared_ptr<ui_window> &top, int x, int y,
                                          int *lx, int *ly) {
    std::lock_guard<std::mutex> lock(G().state_m);
    if (capture_ && !capture_->destroyed.load() && top_level(capture_.get()) == top.get()) {
      int ox = 0, oy = 0;
      for (ui_window *c = capture_.get(); c != top.get() && c->parent; c = c->parent) {
        ox += c->geometry.x;
        oy += c->geometry.y;
      }
      *lx = x - ox;
      *ly = y - oy;
      return capture_;
    }
    std::shared_ptr<ui_window> cur = top;
    int ox = 0, oy = 0;
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (auto it = cur->children.rbegin(); it != cur->children.rend(); ++it) {
        auto k = registered(*it);
        if (!k || !k->visible || k->style != ui_style_child) continue;
        int kx = ox + k->geometry.x, ky = oy + k->geometry.y;
        if (x >= kx && y >= ky && x < kx + k->geometry.width && y < ky + k->geometry.height) {
          cur = k;
          ox = kx;
          oy = ky;
          deeper = true;
          break;
        }
      }
    }
    *lx = x - ox;
    *ly = y - oy;
    return cur;
  }

  void queue_key(const std::shared_ptr<ui_window> &top, uint16_t code, uint16_t mods) {
    auto target = key_target(top);
    push_input(target, {ui_event_key, code, mods, 0, 0, win_time_ms()});
  }

  void queue_mouse(const std::shared_ptr<ui_window> &top, uint16_t code, int x, int y) {
    int lx = 0, ly = 0;
    auto target = mouse_target(top, x, y, &lx, &ly);
    push_input(target,
               {ui_event_mouse, code, sdl_modifiers(static_cast<uint16_t>(SDL_GetModState())), lx,
                ly, win_time_ms()});
    if (target.get() != cursor_window_) {
      cursor_window_ = target.get();
      int32_t shape;
      {
        std::lock_guard<std::mutex> lock(G().state_m);
        shape = target->cursor;
      }
      set_cursor(shape);
    }
  }

  void handle(const SDL_Event &e) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        window_event(e.window);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        key_mod_ = e.key.keysym.mod;
        if (uint16_t vk = vk_of_sdl(e.key.keysym.sym)) note_key_state(vk, down);
        if (!down) {
          suppress_text_ = false;
          break;
        }
        ui_mapped_key k;
        suppress_text_ = ui_sdl_map_key(e.key.keysym.sym, e.key.keysym.mod, &k) != 0;
        if (!suppress_text_) break;
        uint32_t id = e.key.windowID;
        if (!id)
          if (SDL_Window *f = SDL_GetKeyboardFocus()) id = SDL_GetWindowID(f);
        if (auto top = top_by_id(id)) queue_key(top, k.code, k.modifiers);
        break;
      }
      case SDL_TEXTINPUT: {
        // The character of a key that gave a code of its own (Ctrl-1, Alt-A) is not typed twice.
        if (suppress_text_) {
          suppress_text_ = false;
          break;
        }
        uint32_t id = e.text.windowID;
        if (!id)
          if (SDL_Window *f = SDL_GetKeyboardFocus()) id = SDL_GetWindowID(f);
        auto top = top_by_id(id);
        if (!top) break;
        // Shift as the key that made the text had it.
        uint16_t mods = key_mod_ & KMOD_SHIFT ? ui_mod_shift : 0;
        for (unsigned char c : to_cp1252(e.text.text))
          if (c >= 32) queue_key(top, c, mods);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_MIDDLE ? 1
                : e.button.button == SDL_BUTTON_RIGHT  ? 2
                                                       : -1;
        if (b < 0) break;
        auto top = top_by_id(e.button.windowID);
        if (!top) break;
        static const uint16_t vks[3] = {ui_vk_lbutton, ui_vk_mbutton, ui_vk_rbutton};
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        note_key_state(vks[b], down);
        mouse_x_ = e.button.x;
        mouse_y_ = e.button.y;
        uint16_t code;
        if (down) {
          // The second click of a pair is the double click, as the system counts them.
          bool dbl = e.button.clicks >= 2 && e.button.clicks % 2 == 0;
          code = static_cast<uint16_t>((dbl ? ui_mouse_left_double : ui_mouse_left_down) + b);
        } else {
          code = static_cast<uint16_t>(ui_mouse_left_up + b);
        }
        queue_mouse(top, code, e.button.x, e.button.y);
        // The window pressed in gets the mouse until every button is up again.
        if (down) {
          if (!capture_) {
            int lx, ly;
            capture_ = mouse_target(top, e.button.x, e.button.y, &lx, &ly);
          }
          buttons_ |= 1u << b;
        } else {
          buttons_ &= ~(1u << b);
          if (!buttons_) capture_.reset();
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        auto top = top_by_id(e.motion.windowID);
        if (!top) break;
        mouse_x_ = e.motion.x;
        mouse_y_ = e.motion.y;
        queue_mouse(top, ui_mouse_move, e.motion.x, e.motion.y);
        break;
      }
      case SDL_MOUSEWHEEL: {
        auto top = top_by_id(e.wheel.windowID);
        if (!top) break;
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        int n = std::min(std::abs(y), 10);
        for (int i = 0; i < n; i++)
          queue_mouse(top, y > 0 ? ui_mouse_wheel_up : ui_mouse_wheel_down, mouse_x_, mouse_y_);
        break;
      }
      default:
        break;
    }
  }

  void window_event(const SDL_WindowEvent &e) {
    auto top = top_by_id(e.windowID);
    if (!top) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The owner applies the size, so the surface changes where it is drawn on.
        post_to(top->owner, {top, msg_do_resize, static_cast<uintptr_t>(e.data1), e.data2});
        dirty_now(top.get());
        break;
      case SDL_WINDOWEVENT_MOVED: {
        // A move the program made itself was told to the owner already.
        bool moved;
        {
          std::lock_guard<std::mutex> lock(G().state_m);
          moved = top->geometry.x != e.data1 || top->geometry.y != e.data2;
          top->geometry.x = e.data1;
          top->geometry.y = e.data2;
        }
        if (moved)
          post_to(top->owner, {top, ui_msg_move, static_cast<uintptr_t>(e.data1), e.data2});
        break;
      }
      case SDL_WINDOWEVENT_CLOSE:
        post_to(top->owner, {top, ui_msg_close, 0, 0});
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        post_to(top->owner, {top, ui_msg_activate, 1, 0});
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        post_to(top->owner, {top, ui_msg_activate, 0, 0});
        break;
      case SDL_WINDOWEVENT_ENTER:
        cursor_window_ = nullptr;  // set again by the next move
        break;
      case SDL_WINDOWEVENT_LEAVE:
        cursor_window_ = nullptr;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
        dirty_now(top.get());
        break;
      default:
        break;
    }
  }

  std::thread thread_;
  std::thread::id sdl_thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  int wake_fd_ = -1;  // eventfd: other threads' jobs and frames for the SDL thread
  std::mutex m_;      // jobs_ and dirty_
  std::deque<std::function<void()>> jobs_;  // for the SDL thread
  std::vector<ui_window *> dirty_;          // top-level windows to draw again

  // SDL thread only.
  int display_fd_ = -1;  // the display connection to wait on; -1 until known
#if defined(SDL_VIDEO_DRIVER_X11)
  Display *x_display_ = nullptr;  // its Xlib display, for the events Xlib has read already
#endif
  std::unordered_map<ui_window *, std::shared_ptr<ui_window>> tops_;  // windows with an SDL one
  std::unordered_map<uint32_t, ui_window *> by_id_;                   // by SDL window id
  std::unordered_map<int32_t, SDL_Cursor *> cursors_;                 // made so far
  int32_t cursor_shape_ = 0;                                          // shape set last
  ui_window *cursor_window_ = nullptr;  // window whose cursor is shown
  std::shared_ptr<ui_window> capture_;  // gets the mouse while a button is down
  uint32_t buttons_ = 0;                // buttons down (bit 0 left, 1 middle, 2 right)
  int mouse_x_ = 0, mouse_y_ = 0;       // last mouse position in its top-level window
  bool suppress_text_ = false;          // the last key gave a code: drop its text
  uint16_t key_mod_ = 0;                // SDL modifiers of the last key event
};

}  // namespace

std::unique_ptr<backend> make_sdl(int *err) {
  auto b = std::make_unique<sdl_backend>();
  int r = b->start();
  if (r != ui_ok) {
    *err = r;
    return nullptr;
  }
  return b;
}

}  // namespace ui_impl
