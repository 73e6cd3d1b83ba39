// The text clipboard: the system's Windows-1252 texts go out and come in as UTF-8 through the
// back-end (the desktop's clipboard under SDL2, a text kept in the process headless).
#include "platform/ui/clipboard.h"

#include <string>

#include "platform/ui/internal.h"

using namespace ui_impl;

namespace {

int copy_text(const std::string &s, char *out, size_t size, size_t *length) {
  if (length) *length = s.size();
  if (!out || size == 0) return s.empty() ? ui_ok : ui_err_truncated;
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  s.copy(out, n);
  out[n] = 0;
  return n < s.size() ? ui_err_truncated : ui_ok;
}

int get_utf8(std::string *text) {
  int r = be().clipboard_get(text);
  if (r == ui_ok && text->empty()) r = ui_err_empty;
  return r;
}

}  // namespace

extern "C" {

int ui_clipboard_set_text(const char *text) {
  if (!text) return ui_err_invalid;
  return be().clipboard_set(to_utf8(text));
}

int ui_clipboard_get_text(char *out, size_t size, size_t *length) {
  if (length) *length = 0;
  if (out && size) *out = 0;
  std::string text;
  int r = get_utf8(&text);
  if (r != ui_ok) return r;
  return copy_text(to_cp1252(text), out, size, length);
}

int ui_clipboard_has_text() {
  std::string text;
  return get_utf8(&text) == ui_ok;
}

void ui_clipboard_clear() {
  be().clipboard_set(std::string());
}

int ui_clipboard_set_utf8(const char *text) {
  if (!text) return ui_err_invalid;
  return be().clipboard_set(text);
}

int ui_clipboard_get_utf8(char *out, size_t size, size_t *length) {
  if (length) *length = 0;
  if (out && size) *out = 0;
  std::string text;
  int r = get_utf8(&text);
  if (r != ui_ok) return r;
  // A cut UTF-8 text ends on a whole character.
  if (out && size && text.size() >= size) {
    size_t n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
    text.copy(out, n);
    out[n] = 0;
    if (length) *length = text.size();
    return ui_err_truncated;
  }
  return copy_text(text, out, size, length);
}

}  // extern "C"
