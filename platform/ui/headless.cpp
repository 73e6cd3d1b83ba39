// The headless back-end: windows are their surfaces and nothing more, the clipboard is a text
// kept in the process, and what a window shows is composed from its presented frames.
#include "platform/ui/internal.h"

namespace ui_impl {

namespace {

class headless : public backend {
 public:
  int kind() const override { return ui_backend_headless; }
  // Nothing places windows here: one left to the system stands at 0, 0.
  int create(ui_window *w) override {
    std::lock_guard<std::mutex> lock(G().state_m);
    if (w->geometry.x == ui_pos_default) w->geometry.x = 0;
    if (w->geometry.y == ui_pos_default) w->geometry.y = 0;
    return ui_ok;
  }
  void destroy(ui_window *) override {}
  void geometry_changed(ui_window *) override {}
  void looks_changed(ui_window *) override {}
  void raised(ui_window *) override {}
  void frame_changed(ui_window *) override {}
  void cursor_changed(ui_window *) override {}
  int clipboard_set(const std::string &utf8) override {
    std::lock_guard<std::mutex> lock(G().state_m);
    G().headless_clipboard = utf8;
    G().headless_clipboard_set = !utf8.empty();
    return ui_ok;
  }
  int clipboard_get(std::string *utf8) override {
    std::lock_guard<std::mutex> lock(G().state_m);
    if (!G().headless_clipboard_set) return ui_err_empty;
    *utf8 = G().headless_clipboard;
    return ui_ok;
  }
  // What a real window would show: the windows as presented, the carets over them (never in
  // their surfaces, so a screen's own picture has none).
  int read_shown(ui_window *w, std::vector<uint32_t> *pixels, int *width, int *height) override {
    compose(w, true, pixels, width, height);
    return *width > 0 ? ui_ok : ui_err_invalid;
  }
  void stop() override {}
};

}  // namespace

std::unique_ptr<backend> make_headless() {
  return std::make_unique<headless>();
}

}  // namespace ui_impl
