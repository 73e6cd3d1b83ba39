// The list window: its lines, columns and scrolling, the focus into it and back, its key-help
// pages, the mouse on it.
#include "list_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/input.h"
#include "common/paint_modes.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/rt/field.h"
#include "common/screen.h"

namespace {

constexpr uint32_t op_hide = 0x200, op_show = 0x1000000;  // prompt(): hide, show again
constexpr uint16_t event_mouse_move = 28;                 // the list's move for a release
constexpr uint16_t mouse_release = 504;                   // the mouse code of a released button

}  // namespace

void list_focus_pages(const list_focus &f, bool in_list) {
  prompt(op_hide, in_list ? f.page_entry : f.page_list);
  prompt(op_show, in_list ? f.page_list : f.page_entry);
}

void list_focus_leave(PWS *w, const list_focus &f) {
  // Leaving swaps two values: the cursor takes the stored prompt, then the list takes its place in
  // the store. Reversing the order would send the cursor straight back to the list.
  w->cur_prompt = *f.return_prompt ? *f.return_prompt : f.home;
  *f.return_prompt = f.list;
  w->pws_flags2 &= ~pws2_keep_across_open;
  w->cur_line = 1;
  list_focus_pages(f, false);
}

void list_focus_enter(PWS *w, const list_focus &f, uint16_t display_line) {
  *f.return_prompt = w->cur_prompt ? w->cur_prompt.load() : f.home;
  // This flag goes on with the cursor's entry and off again in list_focus_leave and
  // list_focus_click, so the three must stay in step.
  w->pws_flags2 |= pws2_keep_across_open;
  w->cur_line = display_line ? display_line : 1;
  w->cur_prompt = f.list;
  list_focus_pages(f, true);
}

void list_focus_click(PWS *w, const list_focus &f) {
  if (w->cur_prompt == f.list || w->mouse_code != mouse_release || *f.return_prompt == f.list)
    return;
  *f.return_prompt = f.list;
  w->pws_flags2 &= ~pws2_keep_across_open;
  list_focus_pages(f, false);
  w->pws_flags1 |= pws1_stay;
}

void list_focus_leave_hilited(PWS *w, const list_focus &f,
                              const std::function<void(uint16_t event)> &move) {
  if (w->mouse_code == mouse_release) {
    const uint16_t event = w->pmt_ctl.exit_code;
    move(event_mouse_move);
    // Puts back the event that was current before move ran, since move may leave another exit code
    // behind.
    w->pmt_ctl.exit_code = event;
  }
  if (*f.return_prompt != f.home) {
    *f.return_prompt = f.home;
    w->pws_flags2 |= pws2_keep_across_open;
    list_focus_pages(f, true);
    w->pws_flags1 |= pws1_stay;
  }
  w->pws_flags2 |= pws2_displaying;
}

int32_t list_window_lines(PWS *w, uint16_t list, uint16_t *display_lines) {
  // The definition is read only while the cache holds 0. Without a list or a screen record the
  // cache stays 0, so a later call can still fill it.
  if (!*display_lines && list && w->screen_rec) {
    const auto ld = static_cast<int16_t>(list);
    const char *t = fld_text(w->screen_rec, scr_field::page_lines, ld);
    // The text ends at byte 0xFF, so "18" followed by 0xFF gives 18.
    int32_t n = t ? std::atoi(std::string(t, std::strcspn(t, "\xFF")).c_str()) : 0;
    // When the text yields no positive number, the same element is read again as a binary number.
    if (n <= 0) n = static_cast<int32_t>(fld_dint(w->screen_rec, scr_field::page_lines, ld));
    *display_lines = static_cast<uint16_t>(std::clamp(n, 1, 500));
  }
  return *display_lines ? *display_lines : 1;
}

int32_t list_window_first_row(int32_t current_row, int32_t display_line) {
  return std::max(current_row - display_line + 1, 1);
}

void list_window_paint(PWS *w, uint16_t list, int count) {
  if (!list) return;
  // Painting goes through the work space's current prompt and line, so both are saved here and
  // restored after the last column.
  const uint16_t prompt_was = w->cur_prompt, line_was = w->cur_line;
  for (int c = 0; c < count; ++c) {
    w->cur_prompt = static_cast<uint16_t>(list + c);
    w->cur_line = 1;
    display_prompt(ppm_all_lines);
  }
  w->cur_prompt = prompt_was;
  w->cur_line = line_was;
}

void list_window_trim(uint16_t list, int count, int32_t lines) {
  if (!list) return;
  for (int c = 0; c < count; ++c) {
    const auto p = static_cast<int16_t>(list + c);
    while (fld_text_count(nullptr, p) > lines)
      fld_del_text(nullptr, p, static_cast<int16_t>(fld_text_count(nullptr, p)));
  }
}

void list_window_shift(uint16_t list, int count, int32_t lines, int32_t step) {
  if (!list) return;
  for (int c = 0; c < count; ++c) {
    const auto p = static_cast<int16_t>(list + c);
    if (step > 0) {
      // Only the sign of step counts, one row per call. No line is added at the bottom, so the
      // column is one shorter until the caller fills it.
      fld_del_text(nullptr, p, 1);
    } else if (step < 0) {
      // The bottom line goes before the blank one is inserted, which keeps a full column of 10 at
      // 10; a column of 7 just grows to 8.
      if (fld_text_count(nullptr, p) >= lines)
        fld_del_text(nullptr, p, static_cast<int16_t>(lines));
      fld_ins_text(nullptr, p, 1, "");
    } else if (fld_text_count(nullptr, p) >= lines) {
      fld_del_text(nullptr, p, static_cast<int16_t>(lines));
    }
  }
}
