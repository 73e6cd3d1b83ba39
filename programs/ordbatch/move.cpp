// Moving through the list: the list prompt's movement handler (keys, the mouse, the scroll
// thumb), the switch between the list and the detail prompts, and the detail lines' own
// up and down.
#include <algorithm>
#include <string>

#include "common/input.h"
#include "common/prompt_record.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "list.h"
#include "programs/common/list_window.h"

namespace {

constexpr uint32_t op_paint_value = 0x2000;
constexpr uint16_t mouse_press = 501;
constexpr uint16_t mouse_release = 504;

// Keys that the list hands on to the screen's own entries (select, remove, resort, the Task
// box); 312 goes on unanswered.
uint16_t handed_on(uint16_t key) {
  switch (key) {
    case 315:
    case 316:
      return 315;
    case 317:
    case 318:
      return 317;
    case 319:
    case 320:
      return 319;
    case 327:
      return 327;
    default:
      return 0;
  }
}

uint16_t scroll_bar(const ordbatch_block *b) {
  return b->pmt[ob_IT] ? static_cast<uint16_t>(b->pmt[ob_IT] + 2) : 0;
}

bool customer_at(int32_t row) {
  return row >= 1 && fld_dint(nullptr, ob_row::name, static_cast<int16_t>(row)) != 0;
}

// A row added beyond the list (its customer set) joins it. -> whether one did.
bool take_next_row(ordbatch_block *b) {
  if (!customer_at(b->row_count + 1)) return false;
  ++b->row_count;
  return true;
}

void down(PWS *w, ordbatch_block *b) {
  const bool joined = b->current_row == b->row_count && take_next_row(b);
  if (b->current_row >= b->row_count + 1) return;
  ++b->current_row;
  ++b->display_line;
  if (b->display_line > ob_window_lines(w, b)) {
    b->display_line = static_cast<uint16_t>(ob_window_lines(w, b));
    ob_scroll_list(w, b, 1);
  } else if (joined) {
    // The line showed the empty place after the list: it shows the row now.
    ob_show_list_page(w, b, b->display_line);
  }
}

void up(PWS *w, ordbatch_block *b) {
  if (b->current_row <= 1) return;
  --b->current_row;
  if (b->display_line > 0) --b->display_line;
  if (b->display_line == 0) {
    b->display_line = 1;
    ob_scroll_list(w, b, -1);
  }
}

// The row on display line `line` becomes current (never past the place after the last row).
void to_display_line(PWS *w, ordbatch_block *b, int32_t line) {
  const int32_t lines = ob_window_lines(w, b);
  line = std::clamp(line, 1, lines);
  int32_t row = b->current_row + line - b->display_line;
  const int32_t last = b->row_count + 1;
  if (row > last) {
    line -= row - last;
    row = last;
  }
  if (row < 1) {
    line += 1 - row;
    row = 1;
  }
  b->current_row = static_cast<uint16_t>(row);
  b->display_line = static_cast<uint16_t>(std::max(line, 1));
  ob_show_list_page(w, b, 0);
}

// The scroll thumb's place becomes the current row, the window following it line by line.
void to_thumb(PWS *w, ordbatch_block *b) {
  const int32_t lines = ob_window_lines(w, b);
  const int32_t target = std::clamp(get_thumb_position(scroll_bar(b)) + 1, 1, b->row_count + 1);
  int32_t row = b->current_row, line = b->display_line;
  bool passed = false;
  for (; row < target; ++row)
    if (++line > lines) {
      line = lines;
      passed = true;
    }
  for (; row > target; --row)
    if (--line < 1) {
      line = 1;
      passed = true;
    }
  b->current_row = static_cast<uint16_t>(row);
  b->display_line = static_cast<uint16_t>(line);
  if (passed) ob_show_list_page(w, b, 0);
}

// While the cursor is in the list, flag word 2 carries pws2_keep_across_open (so that the
// run time keeps the list's events over a page change); leaving it lit, pws2_displaying.
// The list's focus: its prompt, the entry prompt it goes back to and the key-help pages.
list_focus focus_of(ordbatch_block *b) {
  return {b->pmt[ob_LD], b->pmt[ob_QO], b->pmt[ob_F1], b->pmt[ob_F2], &b->return_prompt};
}

// The list's move for one event; the work space's event word is the caller's.
int32_t move_for(PWS *w, ordbatch_block *b, uint16_t event) {
  if (event == 14) {
    if (w->pmt_ctl.end_key == 312) return 0;
    if (const uint16_t key = handed_on(w->pmt_ctl.end_key)) return key;
    // A click on another line of the list ends its input with the button's code.
    if (w->pmt_ctl.end_key == mouse_press || w->pmt_ctl.end_key == mouse_release) event = 27;
  }
  if (event == 6) return 0;
  if (event == 17 || event == 20) event = 3;
  if (event == 18 || event == 19) event = 2;
  ob_save_order_lines(w, b);

  const int32_t lines = ob_window_lines(w, b);
  switch (event) {
    case 1:
    case 2:
    case 4:
    case 42:
      down(w, b);
      break;
    case 3:
    case 5:
    case 41:
      up(w, b);
      break;
    case 7:
      b->current_row = 1;
      b->display_line = 1;
      ob_show_list_page(w, b, 0);
      break;
    case 8:
    case 45:
      b->current_row = static_cast<uint16_t>(std::max(b->current_row - lines, 1));
      b->display_line = 1;
      ob_show_list_page(w, b, 0);
      break;
    case 9:
    case 46:
      b->current_row = static_cast<uint16_t>(std::min(b->current_row + lines, b->row_count + 1));
      b->display_line = static_cast<uint16_t>(std::min(lines, b->row_count + 1));
      ob_show_list_page(w, b, 0);
      break;
    case 10: {
      const bool joined = take_next_row(b);
      const auto last = static_cast<uint16_t>(b->row_count + 1);
      const auto line = static_cast<uint16_t>(std::min<int32_t>(last, lines));
      if (joined || b->current_row != last || b->display_line != line) {
        b->current_row = last;
        b->display_line = line;
        ob_show_list_page(w, b, 0);
      }
      break;
    }
    case 27: {
      const auto spot = static_cast<uint32_t>(is_hot_spot(nullptr));
      if ((spot & 0xFFFF) == b->pmt[ob_LD] && (spot >> 16) > 0)
        to_display_line(w, b, static_cast<int32_t>(spot >> 16));
      break;
    }
    case 28:
      to_display_line(w, b, w->cur_line);
      break;
    case 40:
      to_thumb(w, b);
      break;
    default:
      break;
  }

  set_thumb_position(scroll_bar(b), b->current_row - 1, b->row_count);
  w->pmt_ctl.exit_code = 0;
  w->cur_line = static_cast<uint16_t>(b->display_line ? b->display_line : 1);
  // After a click the run time puts the cursor on the line clicked (or back where it was, for
  // a click's own entries): the list's line stands instead, which may lie above a click past
  // the list's end.
  if (event == 27 && w->cur_prompt == b->pmt[ob_LD]) {
    w->return_prompt = w->cur_prompt;
    w->return_line = w->cur_line;
    if (w->click_prompt == b->pmt[ob_LD]) w->click_line = w->cur_line;
  }
  ob_put(b->pmt[ob_status], ob_status_text(b).c_str());
  if (b->pmt[ob_status]) prompt(op_paint_value, b->pmt[ob_status]);
  w->pws_flags1 |= pws1_stay;
  ob_show_order_lines(w, b);
  return 0;
}

}  // namespace

int32_t ob_move() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b || !b->pmt[ob_LD]) return 0;
  return move_for(w, b, w->pmt_ctl.exit_code);
}

void ob_toggle() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b || !b->pmt[ob_LD]) return;
  w->pws_flags1 |= pws1_stay;
  if (w->cur_prompt == b->pmt[ob_LD]) {
    list_focus_leave(w, focus_of(b));
    return;
  }
  if (!customer_at(1)) return;
  ob_highlight_list_line(w, b);
  list_focus_enter(w, focus_of(b), b->display_line);
}

void ob_mouse_click() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b || !b->pmt[ob_LD]) return;
  list_focus_click(w, focus_of(b));
}

void ob_leave_hilited() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b || !b->pmt[ob_LD]) return;
  list_focus_leave_hilited(w, focus_of(b), [&](uint16_t event) { move_for(w, b, event); });
}
