// The list window's focus: into the list and back, its key-help pages, the mouse on it.
#include "list_focus.h"

#include "common/input.h"
#include "common/pws.h"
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
  // The return prompt is read before the next statement overwrites it. With 12 stored and the list
  // at 40, the cursor goes to 12 and 40 is stored for the way back.
  w->cur_prompt = *f.return_prompt ? *f.return_prompt : f.home;
  *f.return_prompt = f.list;
  w->pws_flags2 &= ~pws2_keep_across_open;
  w->cur_line = 1;
  list_focus_pages(f, false);
}

void list_focus_enter(PWS *w, const list_focus &f, uint16_t display_line) {
  *f.return_prompt = w->cur_prompt ? w->cur_prompt.load() : f.home;
  w->pws_flags2 |= pws2_keep_across_open;
  w->cur_line = display_line ? display_line : 1;
  w->cur_prompt = f.list;
  list_focus_pages(f, true);
}

void list_focus_click(PWS *w, const list_focus &f) {
  // The last test makes a repeated release do nothing: once the return prompt is the list, the
  // pages and flags are already set.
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
    // The exit code is saved around move, which may change it, so the event that ended the prompt
    // is still there afterwards.
    const uint16_t event = w->pmt_ctl.exit_code;
    move(event_mouse_move);
    w->pmt_ctl.exit_code = event;
  }
  // Pages and flags change only when the return prompt was not yet home; the displaying flag below
  // is set either way.
  if (*f.return_prompt != f.home) {
    *f.return_prompt = f.home;
    w->pws_flags2 |= pws2_keep_across_open;
    list_focus_pages(f, true);
    w->pws_flags1 |= pws1_stay;
  }
  w->pws_flags2 |= pws2_displaying;
}
