// The text clipboard: Windows-1252 inside the system, UTF-8 in the window system. Headless it
// lives in the process; under SDL2 it is the desktop's clipboard.
#pragma once
#include <cstddef>

#include "platform/ui/window.h"

extern "C" {

// Texts of the system (Windows-1252). set replaces the clipboard's text (an empty text empties
// it). get copies the text and a NUL into out (size bytes); *length (may be null) receives the
// text's full length. Characters the system cannot hold arrive as "?".
int ui_clipboard_set_text(const char *text);
int ui_clipboard_get_text(char *out, size_t size, size_t *length);  // ui_err_empty: no text
int ui_clipboard_has_text();                                        // nonzero when there is text
void ui_clipboard_clear();

// The same in UTF-8, as other programs see it (tests, drivers).
int ui_clipboard_set_utf8(const char *text);
int ui_clipboard_get_utf8(char *out, size_t size, size_t *length);

}  // extern "C"
