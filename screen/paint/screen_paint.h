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

// Results of lock_DC.
constexpr int32_t lockdc_taken = 0;  // taken now (or going on without it while shutting down)
constexpr int32_t lockdc_mine = -1;  // the calling thread holds it already
constexpr int32_t lockdc_busy = 1;   // another thread holds it: sleep 1 ms and try again

// The most prompts one paint walks (the prompt arrays' cap) and the most redisplay reaches.
constexpr int sd_max_prompts = 512;
constexpr int sd_redisplay_bytes = 40;  // bytes of changed_map redisplay walks (prompts 1..319)

// Work-space bits of the painter.
constexpr uint32_t sd8_painting = 0x2;           // pws_flags8: scr_disply runs
constexpr uint32_t sd8_separator = 0x8;          // pws_flags8: lists get the separator colour
constexpr uint32_t sd8_busy = 0x100;             // pws_flags8: a whole-screen paint is under way
constexpr uint32_t sd8_popup_scale = 0x2000000;  // pws_flags8: pop-up in the parent's scale
constexpr uint32_t sd10_keep_cursor = 0x10000;   // pws_flags10: scrndspl keeps cur_prompt
constexpr uint32_t sd10_painted = 0x20000;       // pws_flags10: painted at least once
constexpr uint32_t sd10_no_clip = 0x400000;      // pws_flags10: clip_rect is not applied
constexpr uint32_t sd10_stop = 0x8000000;        // pws_flags10: another thread asks to stop
constexpr uint32_t sd10_stopped = 0x10000000;    // pws_flags10: a defaults paint was stopped
constexpr uint32_t sd3_rebuild = 0x8000000;      // pws_flags3: the prompt array must be rebuilt
constexpr uint32_t sd11_painted_end = 0x40000;   // pws_flags11: a paint came to its end

// The heap-free failure text.
constexpr char sd_heapfree_error[] = "HeapFree memory error.";

extern "C" {

// Registers the painter in the paint hooks, colour services and navigation services. Runs
// when the screen library loads; calling it again does no harm.
void scr_paint_install();

}  // extern "C"
