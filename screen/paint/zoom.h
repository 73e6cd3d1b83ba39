// Zoom and window resize: the font zoom that makes text follow the horizontal geometry scale, and
// the repaint after the screen's window changed size (prompt array rebuilt at the new scale, new
// background bitmap, zoom fitted again).
#pragma once
#include <cstdint>

#include "common/screen.h"

// The reference text the zoom is fitted on.
constexpr char zoom_ref_text[] = "00/00/0000";
constexpr char zoom_ref_font[] = "ARIAL";
constexpr int zoom_ref_size = 16;
constexpr int zoom_max_pct = 1000;  // the fitting passes stop beyond this
