// Prompt cell painting: paints one cell of a prompt (its patch or mask cell) or a button as a box:
// flat fill or vertical gradient, border strips and face, 1- to 3-pixel edges that give raised,
// sunken, outlined and button looks, the arrow buttons of scroll bars and the list-box buttons of
// lists. No value text: the input library draws that afterwards.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;
struct prompt_cell;

// The mode bits of DisplayPrompt are the display modes of common/paint_modes.h (ppm_*).

// Bits of the low half of a cell's colour word.
constexpr uint32_t cl_vanish = 0x1;       // with cl_vanish2: a vanishing cell
constexpr uint32_t cl_frame2 = 0x2;       // 2-pixel frame inside the borders
constexpr uint32_t cl_inner_light = 0x4;  // inner frame, top-left light
constexpr uint32_t cl_inner_dark = 0x8;   // inner frame, top-left dark
constexpr uint32_t cl_raise_top = 0x20;   // raised 1 px edges: top, bottom, left, right
constexpr uint32_t cl_raise_bottom = 0x40;
constexpr uint32_t cl_raise_left = 0x80;
constexpr uint32_t cl_raise_right = 0x100;
constexpr uint32_t cl_raise_sides = 0x1E0;  // all four
constexpr uint32_t cl_deep_top = 0x200;     // 2-3 px edges
constexpr uint32_t cl_deep_bottom = 0x400;
constexpr uint32_t cl_deep_left = 0x800;
constexpr uint32_t cl_deep_right = 0x1000;
constexpr uint32_t cl_sunk_top = 0x2000;  // sunken 1 px edges
constexpr uint32_t cl_sunk_bottom = 0x4000;
constexpr uint32_t cl_sunk_left = 0x8000;
constexpr uint32_t cl_sunk_right = 0x10000;
constexpr uint32_t cl_line_top = 0x20000;  // single lines in slot 7
constexpr uint32_t cl_line_bottom = 0x40000;
constexpr uint32_t cl_line_left = 0x80000;
constexpr uint32_t cl_line_right = 0x100000;
constexpr uint32_t cl_hot_spot = 0x3E00000;     // any: takes part in hot-spot highlighting
constexpr uint32_t cl_deep_button = 0x4000000;  // with cl_button: deeper button
constexpr uint32_t cl_vanish2 = 0x8000000;
constexpr uint32_t cl_thin_inner = 0x10000000;   // skip the second inner line
constexpr uint32_t cl_single_deep = 0x20000000;  // no second line of a 2-3 px edge
constexpr uint32_t cl_button = 0x40000000;       // button look
// Bits of the high half.
constexpr uint32_t ch_plain = 0x1;      // no edges, no caption (alone: vanishing)
constexpr uint32_t ch_inner = 0x2;      // inner frame
constexpr uint32_t ch_black_top = 0x4;  // 2-3 px Black-backed edges: top, bottom, left, right
constexpr uint32_t ch_black_bottom = 0x8;
constexpr uint32_t ch_black_left = 0x10;
constexpr uint32_t ch_black_right = 0x20;
constexpr uint32_t ch_bline_top = 0x40;  // single Black lines
constexpr uint32_t ch_bline_bottom = 0x80;
constexpr uint32_t ch_bline_left = 0x100;
constexpr uint32_t ch_bline_right = 0x200;
constexpr uint32_t ch_wline_top = 0x400;  // single White lines
constexpr uint32_t ch_wline_bottom = 0x800;
constexpr uint32_t ch_wline_left = 0x1000;
constexpr uint32_t ch_wline_right = 0x2000;
constexpr uint32_t ch_dark_face = 0x4000;        // face fill is slot 0 darkened to three quarters
constexpr uint32_t ch_gradient = 0x8000;         // gradient instead of the flat fill
constexpr uint32_t ch_hot = 0x40000;             // hot look (hot or hover set)
constexpr uint32_t ch_hover_gradient = 0x48000;  // gradient while not hovered

constexpr uint16_t pc_no_gradients = 0x2;  // global block byte 16074: gradients off

// The one neighbour of the cell painter outside this library: sysbase's note of a painted
// rectangle. Null leaves the call out.
struct prompt_cell_services {
  void (*note_rect)(int32_t x, int32_t y, int32_t width, int32_t height);
};

extern "C" {

// The name of the arrow bitmap of a scroll-bar button of that size along the digit's axis
// ("arrw_u" + digit...): dir 'u', 'd', 'l' or 'r'. out holds 8 bytes; "" when no arrow fits.
void arrow_bitmap_name(char dir, int32_t size, int32_t across, char *out);

// Services (copied; null clears them).
void prompt_cell_set_services(const prompt_cell_services *services);

// DisplayPrompt for a painter that holds the calling thread's work space w already.
void display_prompt_for(PWS *w, uint32_t mode, const prompt_cell *cell, const uint32_t *colours,
                        const char *caption, uint16_t prompt, int32_t line);
// display_wallpaper for a painter that holds the calling thread's work space w already.
uint16_t display_wallpaper_for(PWS *w, uint16_t prompt, uint16_t flags);

}  // extern "C"
