// Starting and stopping the window layer: choosing the back-end (headless unless SDL2 is asked
// for and a display exists) and the process-wide state every part of the layer shares.
#include <cstdlib>
#include <string>

#include "platform/ui/internal.h"

namespace ui_impl {

globals &G() {
  // Never destroyed: threads may still end (and unregister) while the process exits.
  static globals *g = new globals;
  return *g;
}

namespace {

// The back-end a name asks for (null or "": the VANTA_UI setting, unset: headless); 0 for a
// name this layer does not know.
int wanted(const char *name) {
  std::string want = name ? name : "";
  if (want.empty()) {
    const char *env = std::getenv("VANTA_UI");
    want = env ? env : "";
  }
  if (want.empty() || want == "headless") return ui_backend_headless;
  if (want == "sdl") return ui_backend_sdl;
  return 0;
}

// Starts the back-end; the caller holds init_m.
int start_locked(int kind) {
  globals &g = G();
  int result = ui_ok;
  std::unique_ptr<backend> b;
  if (kind == ui_backend_sdl) {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
      result = ui_err_no_display;
    } else {
      int err = ui_ok;
      b = make_sdl(&err);
      if (!b) result = err ? err : ui_err_backend;
    }
  }
  if (!b) b = make_headless();
  g.be = std::move(b);
  g.kind.store(g.be->kind(), std::memory_order_release);
  return result;
}

}  // namespace

void ensure_started() {
  globals &g = G();
  if (g.kind.load(std::memory_order_acquire) != ui_backend_none) return;
  std::lock_guard<std::mutex> lock(g.init_m);
  // A VANTA_UI this layer does not know falls back to headless here; ui_init reports it.
  if (g.kind.load() == ui_backend_none) {
    int kind = wanted(nullptr);
    start_locked(kind ? kind : ui_backend_headless);
  }
}

backend &be() {
  ensure_started();
  return *G().be;
}

}  // namespace ui_impl

using namespace ui_impl;

extern "C" {

int ui_init(const char *name) {
  int kind = wanted(name);
  if (!kind) return ui_err_invalid;
  globals &g = G();
  std::lock_guard<std::mutex> lock(g.init_m);
  int running = g.kind.load();
  if (running != ui_backend_none) return running == kind ? ui_ok : ui_err_busy;
  return start_locked(kind);
}

int ui_backend() {
  return G().kind.load();
}

void ui_shutdown() {
  globals &g = G();
  std::lock_guard<std::mutex> lock(g.init_m);
  if (g.kind.load() == ui_backend_none) return;
  forget_all_windows();
  g.be->stop();
  {
    std::lock_guard<std::mutex> state(g.state_m);
    g.headless_clipboard.clear();
    g.headless_clipboard_set = false;
    g.focus = nullptr;
  }
  for (auto &k : g.keys) k.store(0);
  g.kind.store(ui_backend_none);
  g.be.reset();
}

}  // extern "C"
