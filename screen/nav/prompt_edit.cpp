// The prompt edit loop: the last part of the painter's worker when the mode asks for input. It
// fills the work space's input control block for the current line, lets the mouse handling act
// before each input, hands each pass to `input`, answers mouse events that concern other prompts
// by running their functions, and at the end stores the typed text into the prompt's line.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "common/input.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "global_block.h"
#include "pws.h"
#include "rt/field.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/prompt_cell.h"
#include "screen/paint/prompt_paint.h"
#include "screen/run/functions.h"
#include "screen/run/run_outside.h"
#include "screen/upper.h"

namespace {

constexpr int pe_entry_max = 519;      // characters of entry_value
constexpr int pe_buf_max = 2048;       // characters of input_buf
constexpr int pe_keys_max = 79;        // characters of the allowed, exit and key-map texts
constexpr int pe_passes = 1000;        // passes that take input
constexpr int pe_sel_line_max = 2040;  // characters of a selection line painted again

bool bitmap_prompt(PWS *w, uint16_t n) {
  const prompt_rec *p = pws_prompt_of(w, n);
  return p && (p->flags & pr_bitmap);
}

void copy_cut(char *dst, int max, const char *src) {
  int i = 0;
  for (; src && src[i] && i < max; ++i) dst[i] = src[i];
  dst[i] = 0;
}

std::string stored(PWS *w, uint16_t n, uint16_t line) {
  char buf[pe_buf_max + 1];
  pp_value_line(w, n, line, buf, sizeof buf);
  return buf;
}

// A key text of fields 29..31: null when empty or when its first byte is 0x80 or above.
const char *key_text(PWS *w, int16_t field, uint16_t n, char *buf) {
  pp_field_text(w, field, n, buf, pe_keys_max + 1);
  const unsigned char c = static_cast<unsigned char>(buf[0]);
  return (c == 0 || c >= 0x80) ? nullptr : buf;
}

uint16_t group_of(PWS *w, uint16_t n) {
  const prompt_rec *p = pws_prompt_of(w, n);
  return p ? p->group : 0;
}

// Runs a prompt's functions with the kept caret left as it was.
void run_prompt(PWS *w, uint16_t n, uint16_t line) {
  const uint16_t caret = w->caret_pos;
  pmt_exec(n, line, 0);
  w->caret_pos = caret;
}

// Row of line n in a list window whose top line is top (1 above the window).
uint16_t row_in_window(uint16_t n, uint16_t top) {
  return static_cast<uint16_t>(n >= top ? n - top + 1 : 1);
}

// Paints line n of the current prompt display-only in row `row`, from a copy of its stored
// value. The block's value, the exit code and key that ended the input and the editing state
// are kept: the pass's outcome must survive the repaint.
void paint_line_copy(PWS *w, input_control &ic, uint16_t n, uint16_t row) {
  char copy[pe_sel_line_max + 1];
  pp_value_line(w, w->cur_prompt, n, copy, sizeof copy);
  char *const value = ic.value;
  const uint16_t keep_exit = ic.exit_code, keep_key = ic.end_key, keep_state = w->edit_state;
  ic.value = copy;
  ic.row = row;
  input(&ic);
  ic.value = value;
  ic.exit_code = keep_exit;
  ic.end_key = keep_key;
  w->edit_state = keep_state;
}

// The lines of a selection over several lines painted again, each but the current line that
// the list window shows; a selection held neither by the button nor by Shift is dropped. A drag
// that left the field (event 35 turned into a cursor key) grows the selection by a line. ->
// true when it grew past the value's last line: the drag stays on this prompt for another pass
// (only when may_go_on). gp is the record holding the window's top line.
bool repaint_selection(PWS *w, input_control &ic, prompt_rec *gp, bool may_go_on) {
  int32_t first = static_cast<int16_t>(w->sel_start_line);
  int32_t last = static_cast<int16_t>(w->sel_end_line);
  if (first > last) std::swap(first, last);
  w->pws_flags3 |= pws3_sel_repaint;
  if (first < 0 || (!w->button_held && !w->shift_held)) first = last = 0;
  w->sel_start_line = static_cast<uint16_t>(first);
  w->sel_end_line = static_cast<uint16_t>(last);
  const uint16_t line = w->cur_line;
  const int32_t top = gp->top_line ? gp->top_line : 1;
  const int32_t below = top + gp->page_lines;  // first line under the window
  for (int32_t n = std::max(first, top); n <= last && n < below; ++n) {
    if (n == line) continue;
    w->cur_line = static_cast<uint16_t>(n);
    paint_line_copy(w, ic, static_cast<uint16_t>(n), static_cast<uint16_t>(n - top + 1));
  }
  w->pws_flags3 &= ~pws3_sel_repaint;
  w->cur_line = line;
  if (!gp->top_line) gp->top_line = 1;
  ic.row = row_in_window(line, static_cast<uint16_t>(top));

  // A dropped selection moves nothing: the cursor stays where the input left it.
  if (ic.exit_code != 35 || first < 1) return false;
  if (w->mouse_code == mouse_key_down) {
    if (line >= last) ++last;
    const int32_t count =
        w->screen_data ? fld_text_count(w->screen_data, static_cast<int16_t>(w->cur_prompt)) : 0;
    if (last > count + 1) {
      w->sel_end_line = static_cast<uint16_t>(count + 1);
      if (!may_go_on) return false;
      w->pws_flags4 &= ~pws4_auto_list;  // the caller lets the block edit again
      return true;
    }
    w->sel_end_line = static_cast<uint16_t>(last);
    w->cur_line = static_cast<uint16_t>(std::min(last, below));
  } else if (w->mouse_code == mouse_key_up) {
    if (line <= first) first = std::max(first - 1, 1);
    w->sel_start_line = static_cast<uint16_t>(first);
    w->cur_line = static_cast<uint16_t>(std::max(first, top - 1));
  }
  return false;
}

}  // namespace

bool pp_after_input(PWS *w, uint32_t mode, input_control *icp, const char *layout, bool may_go_on) {
  prompt_rec *cp = pws_prompt_of(w, w->cur_prompt);
  if (!cp) return false;
  input_control &ic = *icp;
  global_block *gb = globals_block();
  const uint16_t g = cp->group ? cp->group : w->cur_prompt.load();
  prompt_rec *gp = pws_prompt_of(w, g);
  if (!gp) gp = cp;
  const uint32_t keep_options = ic.options;
  const uint16_t caret = w->caret_pos;
  uint32_t *const pm = w->prompt_mask_set;
  const uint32_t keep_text = pm[cs_text], keep_face = pm[cs_face];
  ic.options |= inp_opt_display_only;
  if (cp->group) {
    pm[cs_text] = gb->list_row_set[cs_text];
    pm[cs_face] = gb->list_row_set[cs_face];
    ic.colours = reinterpret_cast<field_colours *>(pm);
  } else {
    ic.colours = reinterpret_cast<field_colours *>(
        (mode & (ppm_current | ppm_row)) ? w->display_mask_set : pm);
  }
  const uint16_t top = gp->top_line ? gp->top_line : 1;
  ic.layout = layout;
  ic.width_hint = cp->input_width;
  ic.rows_shown = cp->page_lines;
  ic.row = row_in_window(w->cur_line, top);
  ic.position = &cp->mask;
  ic.first_shown = 1;

  // The line left, unless a drag over the list is still going on.
  const uint16_t keep_state = w->edit_state;
  const int16_t keep_mark = ic.mark;
  if (cp->group && group_of(w, w->click_prompt) == cp->group && w->cur_line == w->handled_line)
    w->edit_state |= inp_es_frame_kept;
  else
    w->edit_state &= ~inp_es_frame_kept;
  if (ic.exit_code != 35 && (w->handled_line == 0 || w->handled_line == w->cur_line)) {
    const uint16_t keep_exit = ic.exit_code, keep_key = ic.end_key;
    input(&ic);
    ic.exit_code = keep_exit;
    ic.end_key = keep_key;
    if (cp->group) {
      // The line's frame goes back in the row's colours, as the line was just drawn: in the
      // current prompt's colours it was the focus frame, left standing on a line the cursor
      // leaves.
      pmt_paint_hooks h{};
      pmt_paint_hooks_now(&h);
      if (h.hot_spot_onoff)
        h.hot_spot_onoff(72, &cp->mask, gb->list_row_set, g, w->bar_line - top + 1, 0);
    }
  }
  w->edit_state = keep_state;
  ic.mark = keep_mark;

  bool again = false;
  if (w->drag_prompt && !(w->sel_start_line == w->sel_end_line && w->sel_start_line == w->cur_line))
    again = repaint_selection(w, ic, gp, may_go_on);

  w->caret_pos = caret;
  pm[cs_text] = keep_text;
  pm[cs_face] = keep_face;
  if (again) {
    // The next pass edits as the pass before did.
    ic.options = keep_options & ~inp_opt_display_only;
    ic.colours = nullptr;  // the pass takes the painter's colour set
  } else {
    ic.options = keep_options;
  }
  return again;
}

namespace {

// What the edit loop keeps from one pass to the next. The texts lent to the input control block
// live here, so the block must be cleared before the loop returns.
struct edit_loop {
  edit_loop(PWS *work_space, uint32_t paint_mode, pp_paint_state *state)
      : w(work_space),
        mode(paint_mode),
        st(state),
        ic(work_space->pmt_ctl),
        painted(state->prompt) {}
  PWS *w;
  uint32_t mode;
  pp_paint_state *st;
  input_control &ic;
  uint16_t painted;  // the prompt being edited
  std::string layout;
  char allowed[pe_keys_max + 1], exits[pe_keys_max + 1], keymap[pe_keys_max + 1];
  bool list = false;
  uint16_t entered = 0, entered_line = 0;  // where the input started
  uint16_t pressed = 0, pressed_line = 0;  // where the last press went
  bool mark54 = false;
  uint16_t addressed = 0;  // a list a wheel turn addressed, current at the end
  int passes = 0;
  int16_t ap = 0, al = 0;   // the answered prompt and line
  uint16_t pa = 0, la = 0;  // the same for the pass, after the help and bitmap rules
  uint16_t answer = 0;      // the mouse handling's answer
};

// Where a pass goes on.
enum class pass_step { next_pass, after_input };

// Preparation: the value and the input control block of the current line; the frames painted.
void edit_prepare(edit_loop &s) {
  PWS *w = s.w;
  pp_paint_state *st = s.st;
  prompt_rec *p = st->rec;
  input_control &ic = s.ic;
  const uint16_t painted = s.painted;
  {
    std::string v = stored(w, painted, w->cur_line);
    if (v.empty() && st->local && st->local->value) v = st->local->value;
    copy_cut(w->entry_value, pe_entry_max, v.c_str());
    copy_cut(w->input_buf, pe_buf_max, stored(w, painted, w->cur_line).c_str());
  }
  s.layout = st->mask_text ? st->mask_text : "";
  ic.layout = s.layout.c_str();
  ic.value = w->input_buf;
  ic.position = st->cell;
  ic.colours = reinterpret_cast<field_colours *>(st->colours);
  ic.width_hint = st->input_width;
  ic.fill_char = p->fill_char;
  if (!(w->edit_state & inp_es_entered)) {
    ic.display_caret = 0;
    w->caret_pos = 0;
  }
  ic.caret = w->caret_pos;
  ic.mark = static_cast<int16_t>(w->caret_pos);
  ic.allowed = key_text(w, scr_field::allowed_chars, painted, s.allowed);
  ic.exit_keys = key_text(w, scr_field::exit_keys, painted, s.exits);
  ic.key_map = key_text(w, scr_field::key_map, painted, s.keymap);
  ic.options = st->flags;
  if (w->pws_flags1 & pws1_stay) ic.options &= ~inp_opt_display_only;
  ic.options2 = st->flags2;
  if (static_cast<uint64_t>(st->cell->colour2) & 0x8000000)
    w->pws_flags3 |= pws3_sel_repaint;
  else
    w->pws_flags3 &= ~pws3_sel_repaint;
  s.list = p->page_lines > 1;
  const uint32_t line_bits = s.list ? 0x2040 : 0;
  const uint16_t top = pp_top_line(w, painted);
  w->list_top = top;
  if (s.list && !(s.mode & (ppm_whole_list | ppm_body_done)))
    DisplayPrompt((s.mode & ppm_mode_bits & ~(ppm_one_line | ppm_body_only)) | ppm_frame_only,
                  ic.position, reinterpret_cast<const uint32_t *>(ic.colours), "", painted, 0);
  if (!(s.mode & ppm_body_done)) {
    const int32_t row = w->cur_line >= top ? w->cur_line - top + 1 : 1;
    DisplayPrompt(
        (s.mode & ppm_mode_bits & ~(ppm_one_line | ppm_body_only)) | line_bits | ppm_frame_only,
        ic.position, reinterpret_cast<const uint32_t *>(ic.colours), "", painted, row);
  }
  w->display_refresh = 0;
  w->pws_flags3 &= ~(pws3_no_paint | pws3_no_box);
  ic.rows_shown = p->page_lines;
  s.entered = w->cur_prompt;
  s.entered_line = w->cur_line;
  s.pressed = s.entered;
  s.pressed_line = s.entered_line;
}

// Before the input: the group's line bar follows the cursor line.
void move_group_bar(edit_loop &s) {
  PWS *w = s.w;
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  const uint32_t k8 = w->pws_flags8, k4 = w->pws_flags4;
  w->pws_flags8 |= pws8_group_bar;
  w->pws_flags4 |= pws4_no_shrink;
  if (h.hi_lo_bar) h.hi_lo_bar(0, 0);
  w->bar_line = w->cur_line;
  w->bar_state = 0;
  if (h.hi_lo_bar) h.hi_lo_bar(1, 0);
  w->pws_flags8 = k8;
  w->pws_flags4 = k4;
  w->caret_pos = static_cast<uint16_t>(s.ic.mark);
}

// The entering state and one call of input. -> true when a mouse event ended it.
bool take_input(edit_loop &s) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  uint16_t saved_drag = 0;
  bool drag_saved = false;
  const uint8_t refresh = w->display_refresh;
  w->display_refresh = 0;
  ic.exit_code = 0;
  w->mouse_code = mouse_before_input;
  int16_t mp = static_cast<int16_t>(w->cur_prompt), ml = 0;
  standard_mouse(&mp, &ml);
  w->caret_pos = static_cast<uint16_t>(ic.mark);
  w->display_refresh = refresh;
  if (w->drag_prompt && w->drag_prompt != s.entered && w->drag_started) {
    saved_drag = w->drag_prompt;
    w->drag_prompt = 0;
    drag_saved = true;
  }
  if ((w->pws_flags4 & pws4_auto_list) && !(w->pws_flags6 & pws6_pressed)) {
    prompt_rec *cp = pws_prompt_of(w, w->cur_prompt);
    char d[4];
    if (cp && (cp->flags & pr_auto_list) == pr_auto_list &&
        pp_field_text(w, scr_field::default_value, w->cur_prompt, d, sizeof d))
      ic.options |= inp_opt_display_only;
  } else if (w->pws_flags6 & pws6_pressed) {
    w->pws_flags4 &= ~pws4_auto_list;
    w->pws_flags6 &= ~pws6_pressed;
  }
  ic.layout = s.layout.c_str();
  w->pws_flags7 &= ~pws7_polling;
  if (w->pws_flags8 & pws8_next_tip) {
    w->pws_flags8 &= ~pws8_next_tip;
    w->mouse_code = mouse_tooltip;
    ic.exit_code = 29;
    return true;
  }
  if (w->pws_flags8 & pws8_group_bar) w->pws_flags8 |= pws8_keep_attributes;
  // Entering state: a prompt entered anew starts at its first place.
  if (w->cur_prompt == w->return_prompt) {
    w->pws_flags11 &= ~pws11_no_target;
    if (w->caret_pos > 1 && !(w->edit_state & inp_es_right_aligned))
      w->edit_state |= inp_es_entered;
  } else {
    w->pws_flags11 |= pws11_no_target;
    w->return_prompt = w->cur_prompt;
    prompt_rec *cp = pws_prompt_of(w, w->cur_prompt);
    if (cp && (cp->flags & pr_start_at_mark)) {
      w->edit_state |= inp_es_entered;
    } else {
      w->edit_state &= ~inp_es_entered;
      w->caret_pos = 1;
    }
  }
  if (w->cur_prompt == 0) w->cur_prompt = s.entered;
  if (prompt_rec *cp = pws_prompt_of(w, w->cur_prompt)) ic.position = &cp->mask;
  const prompt_rec *p = s.st->rec;
  if (!s.mark54 && p->group && p->group == w->bar_group && (!w->button_held || !w->drag_started) &&
      w->bar_line != w->cur_line)
    move_group_bar(s);
  w->pws_flags10 &= ~pws10_no_files;
  w->pws_flags2 &= ~pws2_skip_funcs_once;
  w->pws_flags11 &= ~pws11_input;
  input(&ic);
  w->pws_flags11 &= ~pws11_input;
  if (!pws_prompt_of(w, w->cur_prompt)) w->cur_prompt = s.entered;
  if (w->cur_prompt != s.entered) {
    if (!(w->pws_flags7 & pws7_stay_request))
      copy_cut(w->input_buf, pe_buf_max, stored(w, w->cur_prompt, w->cur_line).c_str());
    char m[600];
    pp_field_text(w, scr_field::mask, w->cur_prompt, m, sizeof m);
    s.layout = m;
    ic.layout = s.layout.c_str();
  }
  w->pws_flags8 &= ~pws8_keep_attributes;
  if (drag_saved) w->drag_prompt = saved_drag;
  const uint16_t mc = w->mouse_code;
  if (mc < 501 || mc > 531 || mc == mouse_before_input) {
    w->handled_line = w->cur_line;
    return false;
  }
  return true;
}

// The mouse end: the typed text kept, and the mouse handling's answer for the event. -> true
// when the answer leaves this prompt (to the answered position).
bool mouse_answer(edit_loop &s) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  pp_paint_state *st = s.st;
  const uint16_t ev = ic.exit_code;
  if (!(w->pws_flags4 & pws4_clicked) && s.entered_line && ev != 54 && ev != 56 && ev != 57 &&
      stored(w, s.entered, s.entered_line) != w->input_buf)
    copy_cut(w->entry_value, pe_entry_max, w->input_buf);
  if (!w->scroll_repeat) w->repeat_guard = 0;
  if (st->local) {
    st->local->caret = ic.caret;
    st->local->display_caret = ic.display_caret;
    st->local->first_shown = ic.first_shown;
    st->local->prompt = ic.prompt;
  }
  s.answer = 0;
  bool go_g = ev == 31;
  if (!go_g) {
    const uint32_t k4 = w->pws_flags4;
    w->pws_flags4 |= pws4_no_shrink;
    s.ap = static_cast<int16_t>(w->cur_prompt);
    s.al = 0;
    s.answer = standard_mouse(&s.ap, &s.al);
    w->pws_flags4 = (w->pws_flags4 & ~pws4_no_shrink) | (k4 & pws4_no_shrink);
    if (s.answer != 0 && s.answer != mouse_asked) go_g = true;
  }
  s.pa = static_cast<uint16_t>(s.ap);
  s.la = static_cast<uint16_t>(s.al);
  if (s.pa >= 1000) {
    // A button a program made, let go of while a prompt takes input: its key comes next, as
    // though typed, so that the screen's entry of that key runs.
    if (s.pa < mouse_help_base && s.la && s.answer == mouse_goto &&
        w->mouse_code == mouse_release && !(w->pws_flags3 & pws3_button_only))
      put_auto_spec_key(w, s.la);
    s.pa = 0;
    s.la = 0;
    if (ev == 27) {
      s.la = 0xFFFF;
      w->button_held = 0;
    }
  }
  return go_g;
}

// A handled mouse event (a press, a drag, a wheel turn over a list) runs the functions of the
// prompt it concerns. -> true when the loop leaves for the after-input step.
bool run_mouse_event(edit_loop &s, uint16_t e) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  const uint16_t pa = s.pa, la = s.la;
  if (e == 35 || e == 36) {
    if (pa && !w->drag_prompt && !w->popup_active && !bitmap_prompt(w, pa)) {
      prompt_rec *q = pws_prompt_of(w, pa);
      if (q && (q->flags & (pr_control | pr_no_drag)) != (pr_control | pr_no_drag)) {
        w->drag_prompt = pa;
        w->drag_line = la;
        w->drag_started = 0;
      }
    }
  }
  w->click_prompt = pa;
  w->handled_line = la;
  w->click_line = la;
  bool to_h7 = false;
  if (pa == 0) {
    scr_exec(ic.exit_code);
    to_h7 = true;
  }
  if (!to_h7 && (e == 56 || e == 57)) {
    prompt_rec *q = pws_prompt_of(w, pa);
    if (q && q->page_lines > 1) {
      if (pa != w->cur_prompt && (!q->group || q->group != group_of(w, w->cur_prompt))) {
        w->sel_start_line = w->sel_end_line = 0;
        prompt(0x8, w->cur_prompt);
      }
      w->click_prompt = 0;
      w->pws_flags10 |= pws10_extra_lines;
      s.addressed = pa;
      ic.exit_code = e == 56 ? 3 : 2;
      return true;
    }
  }
  if (!to_h7) {
    prompt_rec *q = pws_prompt_of(w, pa);
    if (w->popup_active && q &&
        (q->flags & (pr_free_bar | pr_bitmap)) != (pr_free_bar | pr_bitmap)) {
      run_prompt(w, pa, la);
    } else if (e == 35) {
      if (s.st->event35) {
        run_prompt(w, pa, la);
      } else {
        pmt_paint_hooks h{};
        pmt_paint_hooks_now(&h);
        const bool down = h.key_state && (h.key_state(0x01) & 0x8000);
        if (down) {
          ic.exit_code = 28;
          scr_exec(28);
        } else {
          scr_exec(35);
        }
      }
    } else if (e != 36) {
      run_prompt(w, pa, la);
    }
  }
  if (!pws_prompt_of(w, w->cur_prompt) || w->cur_prompt > w->maxprompt) w->cur_prompt = s.entered;
  if ((pa && w->cur_prompt && ic.exit_code == 28 && !bitmap_prompt(w, w->cur_prompt)) ||
      w->close_popup || (w->pws_flags1 & pws1_end_screen))
    return true;
  w->cur_prompt = s.entered;
  w->cur_line = s.entered_line;
  w->handled_line = 0;
  w->click_prompt = 0;
  ic.exit_code = 0;
  return false;
}

// A mouse event that keeps this prompt: hot spots and event 54 run their functions, a handled
// event runs its prompt's, and editing goes on where it was.
pass_step stay_on_prompt(edit_loop &s) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  if ((s.pa != s.pressed || s.la != s.pressed_line) && w->button_held &&
      w->mouse_code == mouse_nudge) {
    ic.exit_code = 27;
    s.pressed = s.pa;
    s.pressed_line = s.la;
  }
  if (w->last_hot_id >= 1 && w->last_hot_id <= 999) {
    const uint32_t k7 = w->pws_flags7;
    w->pws_flags7 |= pws7_no_supervisor;
    pmt_exec(w->last_hot_id, w->last_hot_line, 0);
    w->pws_flags7 = (w->pws_flags7 & ~pws7_no_supervisor) | (k7 & pws7_no_supervisor);
    w->last_hot_id = 0;
  }
  if (w->cur_prompt == 0) w->cur_prompt = s.painted;
  const uint16_t e = ic.exit_code;
  if (e == 54) {
    s.mark54 = true;
    prompt_rec *cp = pws_prompt_of(w, w->cur_prompt);
    if (cp && !(cp->marks & pr_mark_mouse_unrun)) run_prompt(w, w->cur_prompt, w->cur_line);
    prompt_rec *p1 = pws_prompt_of(w, 1);
    if (!p1 || !(p1->marks & pr_mark_mouse_unrun)) scr_exec(54);
  } else {
    s.mark54 = false;
  }
  const bool handled = e == 27 || e == 28 || e == 33 || e == 35 || e == 36 || e == 37 || e == 38 ||
                       e == 56 || e == 57;
  if (handled && run_mouse_event(s, e)) return pass_step::after_input;
  // Going on where it was.
  w->display_refresh = 1;
  if (s.la != 0xFFFF) w->pws_flags1 &= ~pws1_stay;
  w->cur_prompt = s.entered;
  w->cur_line = s.entered_line;
  if (prompt_rec *cp = pws_prompt_of(w, s.entered)) ic.position = &cp->mask;
  if (w->pws_flags4 & pws4_auto_list) {
    w->pws_flags4 &= ~pws4_auto_list;
    ic.options &= ~inp_opt_display_only;
  }
  return pass_step::next_pass;
}

// Going to the answered position; a click on the field itself runs its functions and editing
// goes on.
pass_step go_to_answer(edit_loop &s) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  uint16_t pa = s.pa, la = s.la;
  w->repeat_request = 0;
  w->caret_pos = static_cast<uint16_t>(ic.mark);
  const uint16_t e = ic.exit_code;
  if ((e == 33 || e == 34) && pa && !w->popup_active &&
      (static_cast<uint16_t>(s.ap) >= mouse_help_base || bitmap_prompt(w, pa))) {
    ic.exit_code = 27;
    w->mouse_code = mouse_press;
    if (static_cast<uint16_t>(s.ap) >= mouse_help_base) pa = 0;
  } else if (((pa == s.pressed && la == s.pressed_line) || bitmap_prompt(w, w->cur_prompt)) &&
             w->mouse_code == mouse_press && !(w->pws_flags4 & pws4_lbx_down) &&
             w->press_part == hit_mask_inside) {
    // A click on the field itself: its functions run and editing goes on.
    w->pws_flags7 |= pws7_field_click;
    w->pws_flags4 &= ~pws4_auto_list;
    ic.options &= ~inp_opt_display_only;
    w->click_prompt = pa;
    w->click_line = la;
    run_prompt(w, pa, la);
    scr_exec(ic.exit_code);
    if (bitmap_prompt(w, w->cur_prompt)) {
      w->cur_prompt = s.pressed;
      w->cur_line = s.pressed_line;
      copy_cut(w->input_buf, pe_buf_max, stored(w, s.pressed, s.pressed_line).c_str());
    }
    return pass_step::next_pass;
  }
  if (pa == 0 && (e == 29 || e == 30)) {
    pa = w->tooltip_prompt;
    la = w->tooltip_line;
  }
  w->click_prompt = pa;
  w->handled_line = la;
  w->click_line = la;
  w->repeat_request = 0;
  if (s.answer == mouse_repaint) {
    w->cur_prompt = s.entered;
    w->cur_line = s.entered_line;
    if (e >= 41 && e <= 48) w->repeat_request = 1;
  }
  if (w->popup_active)
    loadpmtfuncs(w->screen_rec);
  else if (!(w->pws_flags3 & pws3_report_view) && !(w->pws_flags1 & pws1_stay)) {
    w->cur_prompt = s.entered;
    w->cur_line = s.entered_line;
  }
  return pass_step::after_input;
}

// One pass: the mouse handling, the input, and the mouse end when a mouse event ended it.
pass_step edit_pass(edit_loop &s) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  if (!ic.colours) ic.colours = reinterpret_cast<field_colours *>(s.st->colours);
  if (++s.passes > pe_passes) return pass_step::after_input;
  const uint16_t row_top = pp_top_line(w, w->cur_prompt.load() ? w->cur_prompt.load() : s.entered);
  ic.row = static_cast<uint16_t>(w->cur_line >= row_top ? w->cur_line - row_top + 1 : 1);
  if (!(w->pws_flags3 & pws3_button_only)) w->mouse_mode = 1;
  if (w->close_popup) {
    jiggle_mouse();
    w->mouse_code = mouse_press;
    w->close_popup = 0;
    ic.exit_code = 27;
  } else if (!take_input(s)) {
    return pass_step::after_input;
  }
  return mouse_answer(s) ? go_to_answer(s) : stay_on_prompt(s);
}

// After the input: a selection dragged past the value's end keeps the same prompt. -> true for
// another round of passes.
bool edit_again(edit_loop &s) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  w->mouse_mode = 0;
  if (w->click_prompt >= 1000) w->cur_prompt = w->click_prompt;
  bool end = false;
  if (w->click_prompt) {
    if ((w->click_prompt == w->cur_prompt && w->handled_line == w->cur_line) ||
        group_of(w, w->click_prompt) != group_of(w, w->cur_prompt))
      end = true;
    prompt_rec *cq = pws_prompt_of(w, w->click_prompt);
    if (cq && (cq->flags & pr_bitmap) && !pr_is_vbar(cq)) end = true;
  }
  if (!pws_prompt_of(w, w->cur_prompt)) w->cur_prompt = 1;
  prompt_rec *cp = pws_prompt_of(w, w->cur_prompt);
  return !end && cp && (s.list || cp->group) &&
         !(w->pws_flags3 & (pws3_row_current | pws3_sel_repaint)) &&
         !(static_cast<uint64_t>(cp->mask.colour2) & 0x8000000) && ic.exit_code != 28 &&
         pp_after_input(w, s.mode, &ic, s.layout.c_str(), s.passes < pe_passes);
}

// Storing the value: the typed text goes into the entered prompt's line unless a click keeps
// it out; the block lets go of the texts this call lent it.
void edit_store(edit_loop &s) {
  PWS *w = s.w;
  input_control &ic = s.ic;
  global_block *gb = globals_block();
  ic.colours = reinterpret_cast<field_colours *>((s.mode & ppm_any_current) ? w->prompt_mask_set
                                                                            : w->display_mask_set);
  const bool changed = w->pws_flags1 & pws1_value_changed;
  if (changed || (!w->entry_value[0] && w->input_buf[0])) {
    if (w->pws_flags4 & pws4_key_wait_seen) {
      w->pws_flags1 &= ~pws1_value_changed;
    } else if (!((w->pws_flags1 & pws1_page_mode) && !w->input_buf[0] && !w->entry_value[0])) {
      const size_t len = std::strlen(w->input_buf);
      if (len && w->input_buf[len - 1] == ' ') w->input_buf[len - 1] = 0;
      prompt_rec *ep = pws_prompt_of(w, s.entered);
      const bool keep_out = ((w->pws_flags4 & pws4_clicked) && w->cur_prompt == s.entered) ||
                            (w->cur_prompt == s.entered && ep && (ep->flags & pr_control) &&
                             (ep->flags2 & pr2_list_editing) && w->cur_line != s.entered_line);
      if (!keep_out && w->screen_data && s.entered_line)
        fld_put_copy(w->screen_data, static_cast<int16_t>(s.entered),
                     static_cast<int16_t>(s.entered_line), w->input_buf);
      if (w->pws_flags4 & pws4_clicked) {
        copy_cut(w->input_buf, pe_buf_max, stored(w, w->cur_prompt, w->cur_line).c_str());
        w->pws_flags4 &= ~pws4_clicked;
      }
    }
  }
  // A process-wide word that every screen thread (and the index search) writes.
  std::atomic_ref<int64_t>(gb->shared_result).store((w->pws_flags1 & pws1_value_changed) ? 1 : 0);
  w->pws_flags2 &= ~pws2_displaying;
  if (s.addressed) w->cur_prompt = s.addressed;
  // The texts this call lent the block live no longer than the call.
  ic.layout = nullptr;
  ic.allowed = ic.exit_keys = ic.key_map = nullptr;
}

}  // namespace

uint16_t pp_edit_loop(PWS *w, uint32_t mode, pp_paint_state *st) {
  edit_loop s(w, mode, st);
  edit_prepare(s);
  do {
    while (edit_pass(s) == pass_step::next_pass) {
    }
  } while (edit_again(s));
  edit_store(s);
  return pp_painted;
}
