// Screen painting: the whole-screen paint (every prompt of the shown page: patch cell and caption,
// mask cell and value), the repaint of the prompts whose values changed, and the one-try form of
// the work space's device-context lock. The painter registers itself in the prompt operations'
// paint hooks, the colour schemes' repaint service and the navigation loop's services.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// The mode of scr_disply (scrndspl passes its mode through) is the prompt painter's: patch
// cells and captions (ppm_patch), mask cells and values (ppm_data), empty values taking the
// screen's defaults (ppm_default), current-prompt colours (ppm_current), the cursor prompt being
// entered (ppm_edit), values as filler templates instead of data (ppm_design), current colours
// for the patch and the list row's for the value (ppm_row); ppm_page_switch and ppm_nav_repaint
// are what the page switch and the navigation loop paint.

// The most prompts one paint walks (the prompt arrays' cap) and the most redisplay reaches.
constexpr int sd_max_prompts = 512;
constexpr int sd_redisplay_bytes = 40;  // bytes of changed_map redisplay walks (prompts 1..319)

// The heap-free failure text.
constexpr char sd_heapfree_error[] = "HeapFree memory error.";

extern "C" {

// Registers the painter in the paint hooks, colour services and navigation services. Runs
// when the screen library loads; calling it again does no harm.
void scr_paint_install();

}  // extern "C"
