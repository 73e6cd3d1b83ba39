// Screen painting: the whole-screen paint (every prompt of the shown page: patch cell and caption,
// mask cell and value), the repaint of the prompts whose values changed, and the one-try form of
// the work space's device-context lock. The painter registers itself in the prompt operations'
// paint hooks, the colour schemes' repaint service and the navigation loop's services.
#pragma once
#include <cstdint>

#include "common/screen.h"

struct PWS;

// Mode bits of scr_disply (scrndspl passes its mode through).
constexpr uint32_t sd_patch = 0x1;        // patch cells and captions
constexpr uint32_t sd_mask = 0x2;         // mask cells and values
constexpr uint32_t sd_defaults = 0x4;     // empty values take the screen's defaults
constexpr uint32_t sd_current = 0x8;      // current-prompt colours (prompt patch / mask sets)
constexpr uint32_t sd_entering = 0x10;    // the cursor prompt is being entered
constexpr uint32_t sd_templates = 0x20;   // values as filler templates instead of data
constexpr uint32_t sd_row = 0x800;        // current colours for the patch, list row for the value
constexpr uint32_t sd_page_switch = 0x3;  // what the page switch paints
constexpr uint32_t sd_nav_repaint = 0x7;  // what the navigation loop paints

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
