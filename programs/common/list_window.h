// The list window of a batch screen (order processing, batch purchases): its columns (prompts
// side by side, from the list's prompt on) filled line by line, scrolled and painted; and the
// prompts around it: the cursor taken into the list and back, a click on the list, the list left
// by the mouse, and the two key-help pages that tell which of them has the cursor.
#pragma once
#include <cstdint>
#include <functional>

struct PWS;

// What a program's block says of its list.
struct list_focus {
  uint16_t list = 0;                  // the list window's prompt
  uint16_t home = 0;                  // where the cursor goes out of the list by default
  uint16_t page_list = 0;             // the key-help page shown while the list has the cursor
  uint16_t page_entry = 0;            // the one shown while the entry prompts have it
  uint16_t *return_prompt = nullptr;  // the program's: where the cursor goes back to
};

// The key-help page of the list (in_list) or of the entry prompts shown, the other hidden.
void list_focus_pages(const list_focus &f, bool in_list);
// The cursor out of the list, to the prompt it came from (home when none), on line 1; the
// next return is into the list.
void list_focus_leave(PWS *w, const list_focus &f);
// The cursor into the list on display_line (1 when 0), coming from the current prompt (home
// when none), the list kept across the screens it opens.
void list_focus_enter(PWS *w, const list_focus &f, uint16_t display_line);
// A click released on the list while the cursor is outside it: the next return is into the
// list, the screen stays.
void list_focus_click(PWS *w, const list_focus &f);
// The mouse leaving the list's highlighted line: a release moves the list as event 28 does
// (move, the event word kept); the next return goes home, the screen staying, and the list is
// shown as displaying.
void list_focus_leave_hilited(PWS *w, const list_focus &f,
                              const std::function<void(uint16_t event)> &move);

// The window's lines and columns

// The lines the list window shows: its prompt's page lines in the screen definition (1 to 500),
// cached in *display_lines; at least 1.
int32_t list_window_lines(PWS *w, uint16_t list, uint16_t *display_lines);
// The first row shown: the current row on display line display_line, at least 1.
int32_t list_window_first_row(int32_t current_row, int32_t display_line);
// The count columns from prompt list on, every line of them painted again (not as the current
// prompt: the run time lights the current line itself when the list takes input again).
void list_window_paint(PWS *w, uint16_t list, int count);
// Lines below lines (left by an earlier, longer list) taken out of the columns.
void list_window_trim(uint16_t list, int count, int32_t lines);
// The columns' lines moved for a scroll by one row: step > 0 up (the first line goes), < 0
// down (a blank first line, the line at lines going first when the columns reach it), 0 the
// line at lines taken out when the columns reach it.
void list_window_shift(uint16_t list, int count, int32_t lines, int32_t step);
