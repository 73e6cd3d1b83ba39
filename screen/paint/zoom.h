// Zoom and window resize: the font zoom that makes text follow the horizontal geometry scale, and
// the repaint after the screen's window changed size (prompt array rebuilt at the new scale, new
// background bitmap, zoom fitted again).
#pragma once
#include <cstdint>

// The reference text the zoom is fitted on.
constexpr char zoom_ref_text[] = "00/00/0000";
constexpr char zoom_ref_font[] = "ARIAL";
constexpr int zoom_ref_size = 16;
constexpr int zoom_max_pct = 1000;  // the fitting passes stop beyond this

extern "C" {

// Fits the calling thread's work space's font zoom (font_zoom_pct) to x_scale_pct. -> 0xFFFE.
uint16_t font_adjust();
// After a size change: rebuilds what the rebuild request asks, repaints the screen (prompt(mode
// | 1)) and re-enters the current prompt. Dropped while a resize or a whole-screen paint runs.
// -> 0xFFFE.
uint16_t resize_repaint(uint16_t mode);

}  // extern "C"
