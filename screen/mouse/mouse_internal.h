// Inside the screen library: the scroll-bar region standard_mouse hands do_scrollbar.
#pragma once
#include <cstdint>

struct PWS;

// The region of bar prompt id under the mouse for a press with part `part` (hit_*), or, while a
// thumb drag runs (thumb_prompt), 9 when the mouse is more than 30 pixels off the bar, else 0.
int32_t mouse_bar_region(PWS *w, int32_t id, int32_t part);
