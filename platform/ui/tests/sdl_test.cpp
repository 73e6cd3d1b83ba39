// The SDL2 back-end on a real X server: a window and a child drawn and presented, SDL events
// turned into the system's key and mouse codes, a user's resize applied by the owner, the
// desktop clipboard, and a screenshot read back from the real window. Runs under its own Xvfb
// on a free display; skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/draw.h"
#include "platform/ui/caret.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/input.h"
#include "testsupport/png_image.h"

extern char **environ;

namespace {

bool on_path(const char *name) {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string file = dirs.substr(start, end - start) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// An X server of our own; it picks a free display number and tells it through a pipe.
struct Xvfb {
  pid_t pid = -1;
  std::string display;
  std::string saved_display;
  bool had_display = false;

  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd = std::to_string(fds[1]);
    const char *argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                          "640x480x24", "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The server gets our environment less any preloaded libraries (sanitizer runs).
    std::vector<char *> env;
    for (char **e = environ; *e; e++)
      if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0) env.push_back(*e);
    env.push_back(nullptr);
    int r = posix_spawnp(&pid, "Xvfb", &fa, nullptr, const_cast<char **>(argv), env.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (r != 0) {
      pid = -1;
      close(fds[0]);
      return false;
    }
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[16];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, n);
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    display = ":" + number.substr(0, number.find('\n'));
    const char *old = std::getenv("DISPLAY");
    had_display = old != nullptr;
    if (old) saved_display = old;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
  }

  ~Xvfb() {
    if (had_display)
      setenv("DISPLAY", saved_display.c_str(), 1);
    else
      unsetenv("DISPLAY");
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

intptr_t sizes(ui_window *, uint32_t msg, uintptr_t wp, intptr_t, void *user) {
  if (msg == ui_msg_size) *static_cast<int *>(user) = static_cast<int>(wp);
  return 0;
}

void fill(ui_window *w, gfx_rect r, gfx_color c) {
  gfx_brush *b = gfx_brush_create_solid(c);
  gfx_fill_rect(ui_window_dc(w), &r, b);
  gfx_brush_delete(b);
}

void push_text(uint32_t window, const char *utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  SDL_PushEvent(&e);
}

// A key press as X11 gives it: down, the text it makes (if any), up.
void push_key(uint32_t window, SDL_Keycode sym, uint16_t mod, const char *text = nullptr) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = window;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  if (text) push_text(window, text);
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

void push_button(uint32_t window, bool down, int clicks, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<uint8_t>(clicks);
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// Pumps until the window holds n input events (bounded), then takes them.
std::vector<ui_input_event> take(ui_window *w, size_t n) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (static_cast<size_t>(ui_input_count(w)) < n && std::chrono::steady_clock::now() < until)
    ui_pump(20);
  std::vector<ui_input_event> out;
  ui_input_event e;
  while (ui_input_next(w, &e) == ui_ok) out.push_back(e);
  return out;
}

TEST(UiSdl, RealWindowUnderXvfb) {
  if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  ui_shutdown();
  ASSERT_EQ(ui_init("sdl"), ui_ok);
  ASSERT_EQ(ui_backend(), ui_backend_sdl);

  int last_width = 0;
  ui_window_desc d{};
  d.x = 10;
  d.y = 10;
  d.width = 160;
  d.height = 120;
  d.title = "Vanta \xE9";
  d.handler = sizes;
  d.user = &last_width;
  ui_window *w = nullptr;
  ASSERT_EQ(ui_window_create(&d, &w), ui_ok);
  uint32_t id = ui_window_native_id(w);
  ASSERT_NE(id, 0u);
  ui_window_desc cd{};
  cd.x = 100;
  cd.y = 60;
  cd.width = 40;
  cd.height = 40;
  cd.style = ui_style_child;
  cd.parent = w;
  ui_window *child = nullptr;
  ASSERT_EQ(ui_window_create(&cd, &child), ui_ok);
  EXPECT_EQ(ui_window_native_id(child), id);

  fill(w, {0, 0, 160, 120}, gfx_rgb(255, 0, 0));
  fill(child, {0, 0, 40, 40}, gfx_rgb(0, 0, 255));
  ASSERT_EQ(ui_present(w), ui_ok);
  ASSERT_EQ(ui_present(child), ui_ok);
  ui_caret_create(w, 2, 10);
  ui_caret_set_pos(w, 20, 30);
  ui_caret_show(w);
  ui_cursor_set(w, ui_cursor_ibeam);

  // Keys and text go to the top-level window, mouse events to the window under the mouse.
  push_key(id, SDLK_F9, 0);
  push_key(id, SDLK_LEFT, KMOD_LSHIFT);
  push_key(id, SDLK_a, KMOD_LCTRL);
  push_text(id, "\xC3\xA9");
  push_text(id,
            "\xE2\x82\xAC"
            "x");
  push_key(id, SDLK_1, KMOD_LCTRL, "1");  // the character of Ctrl-1: not typed as well
  push_key(id, SDLK_b, KMOD_LSHIFT, "B");
  push_button(id, true, 1, 12, 20);
  push_button(id, false, 1, 12, 20);
  auto keys = take(w, 10);
  struct Want {
    int kind;
    uint16_t code, mods;
    int x, y;
  };
  const Want want[] = {
      {ui_event_key, 319, 0x20, 0, 0},  {ui_event_key, 439, 2, 0, 0},
      {ui_event_key, 1, 1, 0, 0},       {ui_event_key, 0xE9, 0, 0, 0},
      {ui_event_key, 0x80, 0, 0, 0},    {ui_event_key, 'x', 0, 0, 0},
      {ui_event_key, '1', 1, 0, 0},     {ui_event_key, 'B', 2, 0, 0},
      {ui_event_mouse, 501, 0, 12, 20}, {ui_event_mouse, 504, 0, 12, 20},
  };
  ASSERT_EQ(keys.size(), std::size(want));
  for (size_t i = 0; i < keys.size(); i++) {
    EXPECT_EQ(keys[i].kind, want[i].kind) << i;
    EXPECT_EQ(keys[i].code, want[i].code) << i;
    EXPECT_EQ(keys[i].modifiers, want[i].mods) << i;
    EXPECT_EQ(keys[i].x, want[i].x) << i;
    EXPECT_EQ(keys[i].y, want[i].y) << i;
  }

  push_button(id, true, 2, 110, 70);  // the second click of a pair: a double click
  push_button(id, false, 2, 110, 70);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = id;
  wheel.wheel.y = -1;
  SDL_PushEvent(&wheel);
  auto clicks = take(child, 3);
  ASSERT_EQ(clicks.size(), 3u);
  EXPECT_EQ(clicks[0].code, ui_mouse_left_double);
  EXPECT_EQ(clicks[0].x, 10);
  EXPECT_EQ(clicks[0].y, 10);
  EXPECT_EQ(clicks[1].code, ui_mouse_left_up);
  EXPECT_EQ(clicks[2].code, ui_mouse_wheel_down);

  // What the real window shows: the frame, the child on it, the caret inverted.
  char tmpl[] = "/tmp/ui_sdl_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string path = std::string(tmpl) + "/shown.png";
  ASSERT_EQ(ui_screenshot_shown(w, path.c_str()), ui_ok);
  png_image shown(path);
  ASSERT_EQ(shown.width, 160);
  ASSERT_EQ(shown.height, 120);
  EXPECT_EQ(shown.at(5, 5), 0xFF0000u);
  EXPECT_EQ(shown.at(120, 80), 0x0000FFu);
  EXPECT_EQ(shown.at(20, 30), 0x00FFFFu);
  EXPECT_EQ(shown.at(22, 30), 0xFF0000u);
  std::string surface = std::string(tmpl) + "/surface.png";
  ASSERT_EQ(ui_screenshot(w, surface.c_str()), ui_ok);
  EXPECT_EQ(png_image(surface).at(20, 30), 0xFF0000u);

  // A resize by the user reaches the owner, which takes the new size.
  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.windowID = id;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  resize.window.data1 = 200;
  resize.window.data2 = 150;
  SDL_PushEvent(&resize);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (last_width != 200 && std::chrono::steady_clock::now() < until) ui_pump(20);
  EXPECT_EQ(last_width, 200);
  ui_rect g{};
  ui_window_geometry(w, &g);
  EXPECT_EQ(g.width, 200);
  EXPECT_EQ(g.height, 150);

  // The desktop's clipboard, UTF-8 outside.
  ASSERT_EQ(ui_clipboard_set_text("\x80 9 \xE9"), ui_ok);
  char buf[32];
  ASSERT_EQ(ui_clipboard_get_utf8(buf, sizeof buf, nullptr), ui_ok);
  EXPECT_STREQ(buf, "\xE2\x82\xAC 9 \xC3\xA9");
  ASSERT_EQ(ui_clipboard_get_text(buf, sizeof buf, nullptr), ui_ok);
  EXPECT_STREQ(buf, "\x80 9 \xE9");

  EXPECT_EQ(ui_window_destroy(w), ui_ok);
  EXPECT_FALSE(ui_window_valid(child));
  ui_shutdown();
  std::remove(path.c_str());
  std::remove(surface.c_str());
  rmdir(tmpl);
}

}  // namespace
