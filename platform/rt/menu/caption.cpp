// The window's caption: the global block's text, and the host's hook that shows it.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "global_block.h"
#include "rt/menu.h"

namespace {

std::mutex lock;  // the caption text and the hook
menu_caption_fn hook = nullptr;

}  // namespace

extern "C" {

void menu_set_caption(const char *text) {
  global_block *gb = globals_block();
  char shown[sizeof gb->caption];
  menu_caption_fn fn = nullptr;
  {
    std::lock_guard<std::mutex> g(lock);
    const char *t = text ? text : "";
    size_t n = 0;
    // One line: a caption ends at a line or element break.
    while (t[n] && n < static_cast<size_t>(menu_caption_max) && t[n] != '\r' && t[n] != '\n' &&
           static_cast<unsigned char>(t[n]) != 0xFE && static_cast<unsigned char>(t[n]) != 0xFF)
      ++n;
    std::memcpy(gb->caption, t, n);
    gb->caption[n] = 0;
    std::memcpy(shown, gb->caption, sizeof shown);
    fn = hook;
  }
  if (fn) fn(shown);
}

char *menu_caption(char *out, int32_t max) {
  if (!out || max < 0) return out;
  global_block *gb = globals_block();
  std::lock_guard<std::mutex> g(lock);
  const size_t n = std::min(std::strlen(gb->caption), static_cast<size_t>(max));
  std::memcpy(out, gb->caption, n);
  out[n] = 0;
  return out;
}

void menu_set_caption_hook(menu_caption_fn fn) {
  std::lock_guard<std::mutex> g(lock);
  hook = fn;
}

}  // extern "C"
