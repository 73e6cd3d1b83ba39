// The preview of a report sent to the screen: a window of the spool file shown row by row, moved
// by keys, searched, and chosen pages of it sent on to a printer or a file. It runs on the
// page-printer thread while the report program goes on spooling.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/rptrun.h"

struct PWS;

namespace rpt {

// Lines the window on the spool file holds.
constexpr int32_t preview_window_lines = 250;
// Deltas that jump to the start and to the end.
constexpr int32_t preview_to_start = -2000000000;
constexpr int32_t preview_to_end = 2000000000;

// What the preview running on a work space shows, as of the last key it took.
struct preview_seen {
  bool running = false;             // a preview runs there
  int32_t keys = 0;                 // keys it has taken
  int32_t top_line = 0;             // report line of the first row (0-based)
  int32_t lines = 0;                // lines spooled at the last move
  bool spooled = false;             // the report's last page was spooled (as of the call)
  int32_t match_row = 0;            // row highlighted for the last match (1-based), 0 none
  std::vector<std::string> rows;    // the visible rows
  std::string status;               // the status line
  int32_t repaints = 0;             // repaints asked from outside (print_page mode -1) done
  int32_t edits = 0;                // changed lines of the "@r" prompt taken into the report
  uint16_t list_prompt = 0;         // the "@r" prompt holding the rows as its lines, 0 none yet
  int32_t preview_rows = 0;         // rows the report area holds
  std::vector<std::string> titles;  // the locked title lines painted above the rows
  int32_t bar_steps = 0;            // steps made for presses on the scroll bars' arrows, tracks
};
// What the preview works on while it runs: the window's bytes and the rows shown.
struct preview_view {
  PWS *w = nullptr;
  rpt_state *rs = nullptr;
  std::vector<char> window;           // preview_window_lines x page_width bytes
  std::vector<std::string> rows;      // the visible rows, printer codes gone, trailing blanks cut
  int32_t window_rows = 0;            // lines the window holds (0: to be read)
  int32_t lines = 0;                  // lines spooled at the last move
  int32_t pages_seen = 0;             // highest page number the status showed
  int32_t match_row = 0;              // row of the last match (1-based), 0 none
  bool searched = false;              // a search was made in this preview
  bool bars_shown = false;            // the report area's scroll bars were shown
  int32_t keys = 0;                   // keys taken
  std::string status;                 // what the status line was last given
  bool report_end_seen = false;       // a row of the report's end mark was met
  std::atomic<bool> repaint{false};   // print_page mode -1 asked for the page again
  std::atomic<bool> relayout{false};  // the area is to be laid out again first
  std::chrono::steady_clock::time_point last_bar_step{};  // the last arrow or track step
  int32_t bar_steps = 0;
  bool bar_held = false;                 // the button stayed down on a bar since its first step
  uint16_t list_prompt = 0;              // the "@r" prompt whose lines hold the rows, 0 none yet
  int32_t list_top = 0;                  // report line of its first line
  std::vector<std::string> list_lines;   // what its lines were given
  int32_t edits = 0;                     // changes of its lines taken into the report
  std::vector<std::string> titles;       // the locked title lines last painted
  std::vector<std::string> title_lines;  // what the "@s" prompt's lines were given
  bool titles_given = false;             // they were given once
  int32_t repaints = 0;
  preview_seen seen;  // published after each key
};

// Lines of whole pages in the spool file now (read from the file, which the report's thread
// grows while the preview runs).
int32_t preview_lines_spooled(const rpt_state *rs);
// Moves the top line by d lines (or to the start or end), reloads the window when the visible
// lines leave it, and fills the rows.
void preview_move(preview_view &v, int32_t d);
// Pages of a page list: "(ALL)" is pages 1 to last; "3-5,7" those pages in that order. Items
// that are no page number or range end the list; pages above last are not given.
std::vector<int32_t> preview_pages(const std::string &list, int32_t last);
// Seeks the search key from the current search position; true when a match was found (the
// view then shows it).
bool preview_search(preview_view &v, bool backwards);
// A scroll-bar event of the screen run time (40 to 49) on the report area's bars: the thumb
// moved, or an arrow or track pressed (given again by the key wait while the button is held).
void preview_bar_event(preview_view &v, uint16_t ev);
// One key of the preview; false when the preview ends (cancelled, or left after the report).
bool preview_key(preview_view &v, uint16_t key);
// The preview loop of print_page for a report sent to the screen.
uint16_t preview_run(PWS *w, rpt_state *rs, int16_t mode);

preview_seen preview_seen_of(PWS *w);
// A report of w waits for the user in one of its output-file pop-ups ("printtofile",
// "printtoexcel", "printtoword"): like a preview, that wait is the user's and has no deadline.
bool popup_waiting(PWS *w);
// The locked title lines painted again by the preview running on the work space (with layout,
// the report area laid out again first); false when none runs there.
bool preview_show_titles(PWS *w, bool layout);
// The report's last page is spooled: a preview of it paints again, so that its rows become the
// report area's lines at once rather than at the user's next key.
void preview_report_spooled(rpt_state *rs);

// The printers library's calls in force (rpt_set_printer_calls; entries may be null).
rpt_printer_calls preview_printer_calls();
// The command that ran the report on the work space's screen: the argument of the screen's F2
// entry (mask "33562624"); empty when the screen has none.
std::string preview_report_command(const PWS *w);

}  // namespace rpt
