// The menu library's services (`menu`) that the screen programs call: the caption of the
// product's window, which a document screen sets to the document it shows.
#pragma once
#include <cstdint>

constexpr int32_t menu_caption_max = 59;  // characters of the caption kept (global_block::caption)

// Shows a caption: installed by the host, which puts it in its window's title bar.
typedef void (*menu_caption_fn)(const char *caption);

extern "C" {

// The window's caption: kept in the global block (cut to menu_caption_max characters; null is
// "") and shown by the host's hook when one is installed.
void menu_set_caption(const char *text);
// The caption last set into out (max characters): out.
char *menu_caption(char *out, int32_t max);
void menu_set_caption_hook(menu_caption_fn fn);  // null: none

}  // extern "C"
