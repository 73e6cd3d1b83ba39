// The field editor's loop: places the caret, takes a key or mouse code, turns it into an action
// through the key table or the mouse table, dispatches the action, repaints, and ends the input
// with an exit code. Also the selection modes on entry and a field that grows when it is full.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/screen.h"
#include "global_block.h"
#include "input/editor.h"
#include "input/entry.h"
#include "input/field_display.h"
#include "input/help.h"
#include "input/markup.h"
#include "input/upper.h"
#include "input_block.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

#include "input/caret.h"
#include "input/key_wait.h"

namespace {

constexpr uint32_t whole_repaint = 8192;      // prompt(): all lines of the prompt
constexpr uint32_t click_repaint = 0x402004;  // prompt(): the current prompt after a click
constexpr int max_passes = 100000;            // a runaway key source cannot hang the editor

std::atomic<editor_key_source> key_source{nullptr};

bool automatic(const PWS *w) {
  return w->auto_mode != 0;
}

void show_caret(PWS *w, int show) {
  ShowCaretInput(show);
  globals_block()->caret_shown = static_cast<uint16_t>(show ? 1 : 0);
}

int value_length(const input_control *ic) {
  return ic->value ? static_cast<int>(std::strlen(ic->value)) : 0;
}

// Width of the first n display characters in the field's context.
int display_width(const input_control *ic, int n) {
  if (!ic->display || !ic->dc || n <= 0) return 0;
  const uint32_t style = ic->position ? ic->position->style : 0;
  return markup_text_width(ic->dc, ic->display, n, style);
}

// Keys that move within a list and do not abort an input that was asked to stop.
bool navigation_key(uint16_t k) {
  return (k >= 300 && k <= 303) || (k >= 439 && k <= 442) || (k >= 451 && k <= 454) ||
         (k >= 463 && k <= 466) || k == 478 || k == 479;
}

// Selects on the current line: word mode from the blank before the caret to the next blank,
// line mode the whole line, whole mode every line; a first entry selects the value shown.
void select_on_entry(input_control *ic, PWS *w) {
  global_block *gb = globals_block();
  const bool modes =
      (w->pws_flags4 & pws4_selecting) ||
      (ic->edit_state & (inp_es_word_select | inp_es_line_select | inp_es_all_select));
  if (!ic->display || !ic->display[0] || ic->measure_only || (w->pws_flags4 & pws4_list_box) ||
      !modes)
    return;
  const uint16_t line = std::max<uint16_t>(w->cur_line, 1);
  const char *v = ic->value ? ic->value : "";
  const int len = value_length(ic);
  const bool inside = ic->edit_state & inp_es_entered;
  if (inside || (ic->options & (inp_opt_display_only | inp_opt_hidden)) ||
      (w->pws_flags3 & pws3_report_view) || (w->pws_flags5 & pws5_no_entry_select) ||
      (gb->system_flags & gb_sys_no_entry_select)) {
    if (ic->edit_state & inp_es_word_select) {
      int c = std::clamp<int>(ic->caret ? ic->caret : 1, 1, len + 1);
      int from = c;
      while (from > 1 && v[from - 2] != ' ') --from;
      int to = c;
      while (to <= len && v[to - 1] != ' ') ++to;
      w->drag_prompt = w->cur_prompt;
      w->sel_start_line = w->sel_end_line = line;
      w->sel_start_col = static_cast<uint16_t>(from + ic->fixed_before);
      w->sel_end_col = static_cast<uint16_t>(to + ic->fixed_before);
      if (from == 1 && to == len + 1)
        ic->edit_state = (ic->edit_state & ~inp_es_word_select) | inp_es_line_select;
    }
    if (ic->edit_state & inp_es_line_select) {
      w->drag_prompt = w->cur_prompt;
      w->sel_start_line = w->sel_end_line = line;
      w->sel_start_col = 1;
      w->sel_end_col = static_cast<uint16_t>(std::strlen(ic->display) + 1);
    }
    if (ic->edit_state & inp_es_all_select) {
      w->drag_prompt = w->cur_prompt;
      w->sel_start_line = 1;
      w->sel_start_col = 1;
      const int32_t lines = fld_text_count(nullptr, static_cast<int16_t>(w->cur_prompt));
      w->sel_end_line = static_cast<uint16_t>(std::max<int32_t>(lines, 1));
      w->sel_end_col = static_cast<uint16_t>(inp_free_text);
      w->pws_flags8 |= pws8_busy;
      inp_screen().prompt(whole_repaint, w->cur_prompt);
      w->pws_flags8 &= ~pws8_busy;
      ic->edit_state &= ~(inp_es_word_select | inp_es_line_select | inp_es_all_select);
    }
    return;
  }
  // First entry: the whole value of the line shown at the block's row.
  const uint16_t shown =
      static_cast<uint16_t>((w->list_top ? w->list_top : 1) + (ic->row ? ic->row : 1) - 1);
  w->sel_start_line = w->sel_end_line = shown;
  const uint16_t start = static_cast<uint16_t>(ic->left_offset + ic->fixed_before + 1);
  uint16_t end = static_cast<uint16_t>(std::strlen(ic->display) + 1);
  while (end > start && ic->attributes && ic->attributes[end - 2] &&
         !(ic->attributes[end - 2] & inp_attr_input))
    --end;
  w->sel_start_col = start;
  w->sel_end_col = end;
  if (start != end) w->drag_prompt = w->cur_prompt;
}

// A ">" template (right-aligned entry) asks for its display to fill the field: when the display
// text has blanks and is narrower than the field's inner width (inside both side insets) less 2,
// that difference less 2 is spread over its blanks. The caret is measured with it, so that it
// stands where the painted text, justified to the field's edge, has its characters. Any earlier
// justification is reset first (the screen's measuring context included: the renderer keeps one
// spacing per thread); the caller ends this one once the caret is placed.
void justify_display(input_control *ic) {
  markup_set_spacing(ic->dc, 0);
  const prompt_cell *p = ic->position;
  if (!ic->layout || ic->layout[0] != '>' || !ic->display || !ic->dc || !p) return;
  if (!std::strchr(ic->display, ' ')) return;
  const int width = markup_text_width(ic->dc, ic->display, -1, p->style);
  const int inner = p->width - p->edge_left - p->edge_right;
  if (width < inner - 2) markup_set_spacing(ic->dc, inner - width - 2);
}

// Places the caret after the display was rebuilt: where the mouse or the kept column asks, or
// behind the caret position in the value.
void place_caret(input_control *ic, PWS *w) {
  justify_display(ic);
  ic->edit_state &= ~inp_es_rebuilt;
  const int len = value_length(ic);
  const prompt_cell *p = ic->position;
  const int origin = p ? p->x + p->edge_left + p->shift_x : 0;
  int wanted = w->caret_x_kept ? w->caret_x_kept : w->caret_x.load();
  if (w->button_held) wanted = w->caret_x_kept = w->caret_x = static_cast<uint16_t>(w->mouse_x);
  if ((ic->edit_state & inp_es_entered) && ic->display && ic->display[0] && wanted) {
    int target = wanted - origin;
    if (target < 0 || (w->pws_flags11 & pws11_no_target)) target = 0;
    // The value position whose caret x lies nearest the target.
    int best = 1, best_gap = 1 << 30;
    for (int c = 1; c <= len + 1; ++c) {
      ic->caret = static_cast<uint16_t>(c);
      editor_sync_display(ic, w);
      const int x = display_width(ic, ic->display_caret - std::max<int>(ic->first_shown, 1));
      const int gap = std::abs(x - target);
      if (gap < best_gap || (gap == best_gap && !(ic->edit_state & inp_es_right_aligned))) {
        best = c;
        best_gap = gap;
      }
      if (x > target && gap > best_gap) break;  // widths only grow from here
    }
    ic->caret = static_cast<uint16_t>(best);
  } else if (!(ic->edit_state & inp_es_entered) && (ic->edit_state & inp_es_right_aligned)) {
    ic->caret = static_cast<uint16_t>(len + 1);
  }
  editor_sync_display(ic, w);
  const int x = origin + display_width(ic, ic->display_caret - std::max<int>(ic->first_shown, 1));
  w->caret_x = static_cast<uint16_t>(std::max(x, 0));
  // The spacing is for placing the caret only: kept on the context it would widen every text
  // painted there meanwhile (other prompts, the mouse-over looks), and the field's own painting
  // justifies a right-aligned entry by itself.
  markup_set_spacing(ic->dc, 0);
  if (!(ic->options & inp_opt_no_caret)) show_caret(w, 1);
  select_on_entry(ic, w);
}

// The mouse table: the exit code of a mouse pass.
uint16_t mouse_exit(input_control *ic, PWS *w) {
  switch (w->key_code) {
    case 501: {
      const prompt_cell *p = ic->position;
      if (p) {
        const int rows = ic->rows_shown ? ic->rows_shown : 1;
        const int inner = p->height - p->edge_top - p->edge_bottom;
        const int row_h = rows ? inner / rows : inner;
        const int top = p->y + p->edge_top + (std::max<int>(ic->row, 1) - 1) * row_h;
        const bool in_band = w->mouse_x >= p->x && w->mouse_x < p->x + p->width &&
                             w->mouse_y >= top && w->mouse_y < top + row_h;
        if (!in_band)
          w->lbx_held = 0;
        else
          ic->edit_state |= inp_es_clicked;
      }
      if (w->lbx_held)
        w->lbx_held = 0;
      else
        ic->edit_state &= ~(inp_es_word_select | inp_es_line_select | inp_es_all_select);
      w->pws_flags4 |= pws4_lbx_only;
      inp_screen().prompt(click_repaint, w->cur_prompt);
      w->pws_flags4 &= ~pws4_lbx_only;
      return 27;
    }
    case 503:
      return 29;
    case 504:
      w->pws_flags9 &= ~pws9_mouse_idle;
      if ((ic->edit_state & inp_es_right_aligned) && !(ic->edit_state & inp_es_entered) &&
          !w->sel_start_col)
        w->pws_flags1 &= ~pws1_caret_at_mark;
      return 28;
    case 506:
      return 30;
    case 507:
      if (w->popup_active) return 28;
      // Steps the selection mode: none, word, line, whole, none.
      if (ic->edit_state & inp_es_word_select)
        ic->edit_state = (ic->edit_state & ~inp_es_word_select) | inp_es_line_select;
      else if (ic->edit_state & inp_es_line_select)
        ic->edit_state = (ic->edit_state & ~inp_es_line_select) | inp_es_all_select;
      else if (ic->edit_state & inp_es_all_select)
        ic->edit_state &= ~inp_es_all_select;
      else
        ic->edit_state |= inp_es_word_select;
      return 33;
    case 509:
      return w->popup_active ? 30 : 34;
    case 510:
      return 54;
    case 523:
      return 31;
    case 524:
      return 32;
    case 525:
      return (w->pws_flags9 & pws9_mouse_idle) ? 54 : 35;
    case 526:
      return 36;
    case 527:
      return 37;
    case 528:
      return 38;
    case 530:
      return 56;
    case 531:
      return 57;
    default:
      return ic->exit_code;
  }
}

// A growing field: the prompt is painted in its larger shape when the text outgrows its width.
void grow_field(input_control *ic, PWS *w) {
  if (!w->fit_width || w->fit_prompt != w->cur_prompt || (w->pws_flags6 & pws6_no_growth)) return;
  if (!ic->value || !ic->position) return;
  if (measure_text_xyz(1, ic->value, ic->position) <= w->fit_width) return;
  const int16_t n = static_cast<int16_t>(w->cur_prompt);
  const int16_t line = static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1));
  fld_put(nullptr, n, line, ic->value);
  show_caret(w, 0);
  // The larger shape, painted once.
  inp_screen().display_prompt(ppm_one_pass | ppm_current | ppm_data | ppm_patch);
  str_copy(fld_text(nullptr, n, line), ic->value, std::max<int>(ic->maximum, value_length(ic)));
  if (w->screen_rec) {
    const int pct_x = w->x_scale_pct ? w->x_scale_pct : 100;
    const int pct_y = w->y_scale_pct ? w->y_scale_pct : 100;
    ic->width_hint =
        static_cast<uint16_t>(pct_x * str_to_int(fld_text(w->screen_rec, 46, n)) / 100);
    const int x = str_to_int(fld_text(w->screen_rec, 45, n));
    if (x) {
      const int y = str_to_int(fld_text(w->screen_rec, 44, n));
      const int wide = str_to_int(fld_text(w->screen_rec, 82, n));
      const int high = str_to_int(fld_text(w->screen_rec, 83, n));
      prompt_cell grown = *ic->position;
      grown.x = static_cast<uint16_t>(x * pct_x / 100);
      grown.y = static_cast<uint16_t>(y * pct_y / 100);
      grown.width = static_cast<uint16_t>(wide ? (x + wide) * pct_x / 100 : 0);
      grown.height = static_cast<uint16_t>(high ? (y + high - 1) * pct_y / 100 : 0);
      inp_screen().get_display_xywd(64, 0, &grown,
                                    static_cast<int16_t>(ic->rows_shown ? ic->rows_shown : 1),
                                    static_cast<uint16_t>(ic->row ? ic->row : 1), ic->position);
    }
  }
  ic->first_shown = 1;
  display_field(w, ic);
  show_caret(w, 1);
}

// Rebuilds the field's display until the first shown position settles (twice at most).
void repaint(input_control *ic, PWS *w) {
  if (!automatic(w)) show_caret(w, 0);
  for (int i = 0; i < 2; ++i) {
    const uint16_t first = ic->first_shown;
    display_field(w, ic);
    if (ic->first_shown == first) break;
  }
}

}  // namespace

extern "C" {

void editor_set_key_source(editor_key_source source) {
  key_source.store(source);
}

void edit_field(input_control *ic, PWS *w) {
  global_block *gb = globals_block();
  // The screen-open lock is only a barrier here: a screen being opened finishes first.
  while (gb->screen_open_lock.load() & 1) sb_sleep(1);
  pws_use(w, 1);
  input_data *d = input_block_of(w);
  const editor_key_source source = key_source.load();
  const bool entered_before = ic->edit_state & inp_es_entered;
  bool resume = false;
  if (w->display_refresh2) {
    w->display_refresh2 = 0;
    w->input_aborted = 0;
    resume = true;
  } else {
    w->pws_flags2 &= ~pws2_caret_moved;
  }

  for (int pass = 0; pass < max_passes; ++pass) {
    int32_t action = ed_none;
    if (!resume) {
      if (!(w->pws_flags4 & pws4_list_box)) {
        w->pws_flags2 &= ~pws2_no_caret;
        if (ic->options & inp_opt_no_caret)
          show_caret(w, 0);
        else if (ic->edit_state & inp_es_rebuilt)
          place_caret(ic, w);
      }
      if (w->pws_flags8 & pws8_markup_off) {
        w->pws_flags8 &= ~pws8_markup_off;
        if (d) d->markup_view = 0;
      }
      const int len = value_length(ic);
      if (ic->caret != 0xFFFF && ic->caret > len + 1) {
        ic->caret = static_cast<uint16_t>(len + 1);
        w->pmt_ctl.caret = ic->caret;
        w->pmt_ctl.mark = static_cast<int16_t>(ic->caret);
      }
      ic->edit_state &= ~inp_es_clicked;
      if (w->help_shown && !(w->pws_flags11 & pws11_no_help_refresh)) {
        uint8_t attrs[inp_attr_bytes];
        if (ic->attributes) std::memcpy(attrs, ic->attributes, sizeof attrs);
        const uint16_t sel[4] = {w->sel_start_col, w->sel_end_col, w->sel_start_line,
                                 w->sel_end_line};
        w->pws_flags2 |= pws2_wait_shown;
        w->pws_flags5 |= pws5_show_again;
        help();
        w->pws_flags2 &= ~pws2_wait_shown;
        w->pws_flags5 &= ~pws5_show_again;
        if (ic->attributes) std::memcpy(ic->attributes, attrs, sizeof attrs);
        w->sel_start_col = sel[0];
        w->sel_end_col = sel[1];
        w->sel_start_line = sel[2];
        w->sel_end_line = sel[3];
      }
      // The key wait.
      char *value = ic->value;
      uint16_t key = 0;
      key = source ? source(ic) : getachar(ic);
      ic->value = value;
      w->mouse_code = key;
      if (source) w->key_code = key;
      d = input_block_of(w);
      if (!d) break;
      if ((w->abort_input || (w->pws_flags4 & pws4_abort)) && !navigation_key(key)) {
        w->input_aborted = 1;
        ic->exit_code = ed_exit_aborted;
        w->abort_input = 0;
        break;
      }
      ic->end_key = 0;
    }
    resume = false;

    if (d->pending_char) {
      w->char_to_type = static_cast<uint8_t>(d->pending_char);
      d->pending_char = 0;
      w->pws_flags1 |= pws1_value_changed;
      action = ed_type;
    } else if (d->wait_word == 0) {
      if (ic->attributes && ic->attributes[0]) count_fixed_positions(ic);
      editor_sync_display(ic, w);
      action = edit_key(ic, w);
    }

    // Dispatch. A mouse pass ends the input with the mouse table's code.
    int32_t exit_code = -1;
    bool typed = false;
    if (d->wait_word != 0 && !d->pending_char && action == ed_none) {
      const uint16_t code = mouse_exit(ic, w);
      if (!code) continue;
      exit_code = code;
      action = ed_nothing;
    }
    switch (action) {
      case ed_refused:
        if (!(ic->options & inp_opt_read_only) && !d->calc_on) editor_refusal_beep();
        if (!(ic->options & inp_opt_no_caret)) show_caret(w, 1);
        continue;
      case 1:
      case 2:
      case 3:
      case 5:
      case 7:
      case 8:
      case 9:
      case 10:
      case 17:
      case 18:
      case 19:
      case 20:
      case 27:
      case 28:
        exit_code = action;
        break;
      case 4:
        if (ic->options & inp_opt_tab_types) {
          w->char_to_type = '\t';
          w->pws_flags1 |= pws1_value_changed;
          type_char(ic, w);
          typed = true;
        } else {
          exit_code = action;
        }
        break;
      case 6:
        exit_code = 6;
        break;
      case 11:
      case 12:
      case 16:
      case 21:
      case 22:
        w->pws_flags1 |= pws1_value_changed;
        unhelp();
        exit_code = action;
        break;
      case 23:
      case 24:
      case 52:
        unhelp();
        exit_code = action;
        break;
      case 13:
        ic->end_key = w->mouse_code;
        if (w->mouse_code == '*' && w->sel_start_col == 1 && ic->value &&
            w->sel_end_col > value_length(ic))
          ic->value[0] = 0;
        w->sel_start_col = 0;
        exit_code = action;
        break;
      case 14:
      case 58:
        ic->end_key = w->mouse_code;
        exit_code = action;
        break;
      case 15:
        if (w->pws_flags2 & pws2_f1_again) {
          ic->end_key = w->mouse_code;
          exit_code = ed_exit_function_key;
          break;
        }
        ++d->f1_count;
        if (w->help_prompt != w->cur_prompt || !w->help_shown) {
          show_caret(w, 0);
          w->pws_flags4 |= pws4_reload_names;
          show_prompt_help(ic, w);
          w->pws_flags4 &= ~pws4_reload_names;
          repaint(ic, w);
          show_caret(w, 1);
        }
        if (d->f1_count < 2 && !(w->pws_flags1 & pws1_value_changed)) continue;
        ic->end_key = key_f1;
        exit_code = ed_exit_second_f1;
        break;
      case ed_changed:
        w->pws_flags1 |= pws1_value_changed;
        break;
      case ed_moved:
        break;
      case ed_type:
        w->pws_flags1 |= pws1_value_changed;
        type_char(ic, w);
        typed = true;
        break;
      case ed_nothing:
        break;
      case 39:
      case 59:
        w->pmt_ctl.exit_code = static_cast<uint16_t>(action);
        ic->exit_code = static_cast<uint16_t>(action);
        pws_use(w, -1);
        return;
      default:
        if (action >= 1 && action <= 59 && action != ed_changed && action != ed_moved &&
            action != ed_type)
          exit_code = action;  // the mouse table's other codes end the input too
        else
          continue;
        break;
    }

    if (exit_code >= 0) {
      // Before an exit: a help window for another prompt goes, and Esc with help up only
      // closes the window.
      if (((w->help_shown && w->help_prompt != w->cur_prompt) || exit_code == 6) &&
          w->key_code != key_mouse_idle) {
        w->pmt_ctl.exit_code = 6;
        const bool help_was_up = w->help_shown;
        unhelp();
        if (exit_code == 6) {
          if ((w->pws_flags2 & pws2_esc_ends_help) || !help_was_up) {
            w->pws_flags2 &= ~pws2_esc_ends_help;
            ic->edit_state &= ~inp_es_help_shown;
          } else {
            w->pws_flags1 |= pws1_stay;
            w->pmt_ctl.exit_code = 0;
            ic->edit_state |= inp_es_help_shown;
            exit_code = 0;
          }
        }
      }
      d->f1_count = 0;
      ic->exit_code = static_cast<uint16_t>(exit_code);
      break;
    }

    // Repaint.
    repaint(ic, w);
    if ((w->pws_flags3 & pws3_report_view) && ic->first_shown > 1) {
      if (ic->first_shown == 2) {
        ic->exit_code = ed_exit_next;
        break;
      }
      if (ic->caret > 1 && ic->caret != 0xFFFF) --ic->caret;
    }
    if (!(w->pws_flags2 & pws2_no_caret) && !(ic->options & inp_opt_no_caret) && !automatic(w))
      show_caret(w, 1);
    if (typed && (ic->options & 0x1) && ic->maximum && value_length(ic) >= ic->maximum) {
      w->pmt_ctl.exit_code = inp_exit_enter;
      ic->exit_code = inp_exit_enter;
      break;
    }
    grow_field(ic, w);
    if (!(w->pws_flags2 & pws2_lookup) && !(gb->host_flags.load() & gb_host_stop_key_loop)) {
      inp_screen().keypress_when();
      display_field(w, ic);
      if ((w->pws_flags3 & pws3_quit_now) || (w->pws_flags1 & pws1_end_screen)) break;
    }
  }

  // An idle pass or a pointer moved over the window (as when a pick window that covered it
  // goes) ends the input only for the screen to look at the mouse, and the field is entered
  // again without placing its caret anew: the caret stays shown.
  if (w->key_code != key_mouse_idle && w->key_code != key_mouse_move &&
      !(w->pws_flags4 & pws4_list_box) && !automatic(w))
    show_caret(w, 0);
  if (!entered_before && ic->caret == 0) ic->edit_state &= ~inp_es_entered;
  pws_use(w, -1);
}

}  // extern "C"
