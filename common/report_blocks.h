// State blocks of the report run time (rpt_state) and of the printers library (printers_data)
// as they lie in a work space's data-block slots. The screen, input and record libraries and
// the screen programs read fields of both, so their layouts are an interface.
#pragma once
#include <atomic>
#include <cstdint>

struct memory_module;
struct printer_conn;  // an open printer of the printers library

// Report state of a work space (slot lib_slot::rpt_state; null = no report runs there). A child
// screen may share its parent's block (pws_share_report_state).
constexpr int rpt_visited_max = 2000;

struct rpt_state {
  uint16_t list_prompt;               // 110: prompt that shows the report's lines
  uint16_t title_prompt;              // 112: the preview's title prompt
  uint16_t lines_per_inch;            // 118: 8 or 10 by line spacing, else configured (6)
  uint16_t line_height;               // 134: pixels of one report line, 0 until measured
  uint32_t locked_titles;             // 160: nonzero while the preview shows locked title lines
  uint16_t pages_busy;                // 410: a screen thread ending its screen waits for 0
  uint16_t visited_count;             // 1042: entries of the visited-link list
  int16_t markup_y_offset;            // 2206: added to an absolute markup y in report layout
  std::atomic<uint16_t> use_count;    // 2208: changed only under the global use-count lock
  uint32_t keep_mask_face;            // 22168: nonzero keeps the mask face from White
  uint64_t visited[rpt_visited_max];  // 23376: record addresses or "DO" link ids
};

// The printers library's state block of a work space (slot lib_slot::printers).
struct printers_data {
  printer_conn *printer;   // 4: open printer; a child's copy starts without one
  memory_module *scratch;  // 8: empty scratch record, kept when the global word 3056 is set
  uint16_t font_width;     // 94: font width class (want_font sets 0 to 5)
  uint16_t font_weight;    // 96: weight code
};
