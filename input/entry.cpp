// Field input entry: prepares an input control block, shows the prompt's help when asked, keeps a
// list's selection painted, runs the field editor unless the call only displays, and completes
// typed dates. Also the input library's data block of a work space and the library's start.
#include "input/entry.h"
#include "input/upper.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "common/record.h"
#include "common/screen.h"
#include "draw/draw.h"
#include "global_block.h"
#include "input/editor.h"
#include "input/field_display.h"
#include "input/help.h"
#include "input_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

constexpr int instance_slot = (16328 - 16284) / 4;  // the library's slot of the instance table
constexpr int last_date_max = 9;                    // characters of the work space's last date
constexpr int last_2000s_year = 79;                 // two-digit years below complete to 20xx
constexpr uint32_t sel_repaint_flags = 0x402008;    // prompt(): a list line's value, kept current

global_block *library_globals = nullptr;  // kept by the library's entry
std::atomic<bool> entered{false};

// Saves and restores the global block's input colour words around one input.
struct input_colours {
  bool saved = false;
  uint32_t patch_text = 0, mask_text = 0, patch_back = 0, mask_back = 0;

  void apply(global_block *gb) {
    saved = true;
    patch_text = gb->display_patch_set[3];
    mask_text = gb->display_mask_set[3];
    patch_back = gb->display_patch_set[1];
    mask_back = gb->display_mask_set[1];
    const uint32_t first = gb->named_colours[1], second = gb->named_colours[0];
    for (uint32_t *text : {&gb->display_patch_set[3], &gb->display_mask_set[3]})
      *text = *text == first ? second : first;
    // A background never equals its text: switch it between the two until it differs.
    uint32_t *backs[2] = {&gb->display_patch_set[1], &gb->display_mask_set[1]};
    uint32_t texts[2] = {gb->display_patch_set[3], gb->display_mask_set[3]};
    for (int i = 0; i < 2; ++i)
      for (int tries = 0; tries < 2 && *backs[i] == texts[i]; ++tries)
        *backs[i] = *backs[i] == first ? second : first;
  }
  void restore(global_block *gb) {
    if (!saved) return;
    gb->display_patch_set[3] = patch_text;
    gb->display_mask_set[3] = mask_text;
    gb->display_patch_set[1] = patch_back;
    gb->display_mask_set[1] = mask_back;
  }
};

bool all_digits(const char *s) {
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Input position count of the attribute bytes (the date's length in digits).
int editable_positions(const input_control *ic) {
  int n = 0;
  if (ic->attributes)
    for (int i = 0; i < inp_attr_bytes && ic->attributes[i]; ++i)
      if (ic->attributes[i] & inp_attr_input) ++n;
  return n;
}

// A date text of 6 or 8 digits that reads back the same: a real date.
bool date_is_real(const char *value) {
  uint16_t day = str_to_date(value);
  if (!day) return false;
  char back[12];
  if (std::strlen(value) == 8)
    str_from_date8(day, back, sizeof back - 1);
  else
    str_from_date6(day, back, sizeof back - 1);
  return std::strcmp(back, value) == 0;
}

// Repaints the lines of a list between the selection rows painted before and the selection now,
// within the rows the list shows, so that a selection dragged over a list stays painted.
void repaint_selection(PWS *w, input_control *ic, input_data *d) {
  const uint16_t sel_prompt = w->drag_prompt;
  if (!sel_prompt) return;
  d->selection_repaint = 1;
  w->pws_flags4 &= ~pws4_selecting;
  char *value = ic->value;
  const uint16_t line = w->cur_line;
  int rows = ic->rows_shown ? ic->rows_shown : 1;
  int row = ic->row ? ic->row : 1;
  int top = line - (row - 1), bottom = top + rows - 1;
  if (top < 1) top = 1;
  int from = w->sel_start_line, to = w->sel_end_line;
  if (from > to) std::swap(from, to);
  if (ic->sel_first_row && ic->sel_first_row < from) from = ic->sel_first_row;
  if (ic->sel_last_row > to) to = ic->sel_last_row;
  if (from < top) from = top;
  if (to > bottom) to = bottom;
  char text[inp_free_text + 1];
  for (int l = from; l <= to && l >= 1; ++l) {
    str_copy(fld_text(nullptr, static_cast<int16_t>(sel_prompt), static_cast<int16_t>(l)), text,
             inp_free_text);
    ic->value = text;
    w->cur_line = static_cast<uint16_t>(l);
    const uint16_t end_col = w->sel_end_col, end_line = w->sel_end_line;
    inp_screen().prompt(sel_repaint_flags, sel_prompt);
    w->sel_end_col = end_col;
    w->sel_end_line = end_line;
  }
  ic->sel_first_row = w->sel_start_line;
  ic->sel_last_row = w->sel_end_line;
  w->cur_line = line;
  ic->value = value;
  d->selection_repaint = 0;
  w->pws_flags4 |= pws4_selecting;
  if (w->pws_flags3 & pws3_report_view) ic->first_shown = 1;
}

// A value that starts with "." and one of the status letter pairs goes to the status check.
void status_check(input_control *ic, input_data *d) {
  const char *v = ic->value;
  if (!v || v[0] != '.' || !v[1] || !v[2]) return;
  const uint16_t pair = static_cast<uint8_t>(v[1]) | (static_cast<uint8_t>(v[2]) << 8);
  if (pair != d->status_pair1 && pair != d->status_pair2) return;
  ststs(ic->value);
}

}  // namespace

extern "C" {

int32_t input_library_entry(void *instance, uint32_t reason) {
  bool first = false;
  if (entered.compare_exchange_strong(first, true)) {
    library_globals = globals_block();
    library_globals->instances[instance_slot] = instance;
  }
  return 1;
}

global_block *version_info() {
  global_block *gb = globals_block();
  sb_call_export("INPUT", "", "");
  str_copy("NONE", gb->build_code, sizeof gb->build_code - 1);
  gb->build_answer |= 1;
  return gb;
}

input_data *input_block_of(PWS *w) {
  if (!w) return nullptr;
  auto *d = static_cast<input_data *>(w->lib_data[lib_slot::input]);
  if (d || !w->priv_heap) return d;
  d = static_cast<input_data *>(win_heap_alloc(w->priv_heap, sizeof(input_data), 1));
  if (!d) return nullptr;
  d->status_pair1 = inp_status_pair_upper;
  d->status_pair2 = inp_status_pair_lower;
  w->lib_data[lib_slot::input] = d;
  msg_version(inp_version, inp_program);
  return d;
}

void ini_G_input() {
  input_block_of(pws_preamble());
}

void complete_date(PWS *w, input_control *ic) {
  char *value = ic->value;
  if (!w || !value) return;
  const size_t typed = std::strlen(value);
  if (typed == 0 || typed > 8 || !all_digits(value)) return;
  int d = editable_positions(ic);
  if (d == 0) d = 8;

  char *last = w->last_date;
  last[last_date_max] = 0;
  if (!last[0]) {
    const uint16_t work_date = globals_block()->work_date;
    if (d < 7)
      str_from_date6(work_date, last, last_date_max);
    else
      str_from_date8(work_date, last, last_date_max);
  }
  while (std::strlen(last) < 6) std::strcat(last, "0");

  char t[12] = {};
  std::memcpy(t, value, typed);
  int n = static_cast<int>(typed);
  // A first pair above 12 cannot be a month: it is a one-digit month.
  if (n > 2 && (t[0] - '0') * 10 + (t[1] - '0') > 12) {
    std::memmove(t + 1, t, n + 1);
    t[0] = '0';
    ++n;
  }
  if (n == 1 || n == 3 || n == 5) {
    const int at = n == 1 ? 0 : 2;
    std::memmove(t + at + 1, t + at, n - at + 1);
    t[at] = '0';
    ++n;
  }
  if (n == 6 && d == 8) {
    while (std::strlen(last) < 8) std::strcat(last, "0");
    last[6] = t[4];
    last[7] = t[5];
    const int year = (t[4] - '0') * 10 + (t[5] - '0');
    // The day numbers end on 5 June 2079: a year from 79 on is one of the 1900s.
    last[4] = year < last_2000s_year ? '2' : '1';
    last[5] = year < last_2000s_year ? '0' : '9';
    n = 4;
  }
  const int at = n == 2 ? 2 : 0;
  const size_t last_len = std::strlen(last);
  if (at + static_cast<size_t>(n) > last_len) last[at + n] = 0;
  std::memcpy(last + at, t, n);
  if (n >= 6) last[n] = 0;
  // The date is made in a buffer of its own: the caller's value takes only the result.
  char date[12] = {};
  std::memcpy(date, last, std::min<size_t>(std::strlen(last), 8));

  // Step the day down until the date is real; days below the 28th are no slip of the month end.
  const size_t len = std::strlen(date);
  if (len >= 4 && !(len == 8 && (w->pws_flags4 & pws4_no_date_check))) {
    int day = -1;
    while (!date_is_real(date)) {
      if (day < 0) day = (date[2] - '0') * 10 + (date[3] - '0');
      if (day >= 32)
        day = 31;
      else if (day < 1)
        day = 1;
      else
        --day;
      if (day < 28) {
        msg_box_at(msg_framed, inp_date_error, 0, 0, "", "");
        break;
      }
      date[2] = static_cast<char>('0' + day / 10);
      date[3] = static_cast<char>('0' + day % 10);
    }
    std::memcpy(last, date, std::min<size_t>(len, std::strlen(last)));
  }
  if (d == 6) {
    for (char *s : {date, last})
      if (std::strlen(s) == 8) {
        s[4] = s[6];
        s[5] = s[7];
        s[6] = 0;
      }
  }
  // A field holds no more than its input positions (and never less than was typed).
  const size_t room = std::max<size_t>(ic->maximum ? ic->maximum : 8, typed);
  date[std::min<size_t>(room, 8)] = 0;
  std::strcpy(value, date);
}

void input(input_control *ic) {
  if (!ic || !ic->position) return;
  PWS *w = pws_preamble();
  if (!w) return;
  global_block *gb = globals_block();
  const bool took_lock = dc_lock_take(w) != 0;
  input_data *d = input_block_of(w);
  if (!d) {
    if (took_lock) dc_lock_release(w);
    return;
  }

  // The display text lives on this call's stack: the caller's pointers come back afterwards.
  // The editor, and a display that keeps the last template, read it past its end and get it
  // cleared; a display that builds its template writes every position it reads, so a field
  // shown on every paint does not clear its texts each time. A field being edited keeps its
  // template texts with its attributes (the work space's input block), so that a repaint that
  // keeps the attributes still shows the fixed characters of its picture.
  const bool edits = !(ic->options & inp_opt_display_only);
  char display[inp_work_text], shown_work2[inp_work_text], shown_work3[inp_work_text];
  char *const work2 = edits ? d->placeholders : shown_work2;
  char *const work3 = edits ? d->literals : shown_work3;
  if (!edits && !(w->pws_flags8 & pws8_keep_attributes)) {
    display[0] = work2[0] = work3[0] = 0;
  } else {
    std::memset(display, 0, sizeof display);
    if (!edits) {
      std::memset(work2, 0, inp_work_text);
      std::memset(work3, 0, inp_work_text);
    }
  }
  char *const caller_display = ic->display, *const caller_work2 = ic->work2,
              *const caller_work3 = ic->work3;
  void *const saved_draw = w->hdc_draw;
  if (ic->dc) {
    w->hdc_draw = ic->dc;
  } else {
    if (!w->hdc_draw) w->hdc_draw = gb->new_thread_dc;
    ic->dc = w->hdc_draw;
  }

  ic->edit_state = w->edit_state;
  ic->attributes = d->attributes;
  ic->display = display;
  ic->work2 = work2;
  ic->work3 = work3;
  input_colours colours;

  const bool full =
      (!w->display_refresh && !w->display_refresh2) || !edits || (w->pws_flags3 & pws3_press_bits);
  bool run_editor = edits;
  bool finished = false;
  if (!full) {
    display_field(w, ic);
    w->display_refresh = 0;
    ic->edit_state &= ~inp_es_caret_placed;
    ic->caret = 0;
  } else if (ic->options & inp_opt_frame_only) {
    auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
    const prompt_cell *p = ic->position;
    if (dc && gb->frame_brush) {
      const gfx_rect r = {p->x, p->y, p->x + p->width, p->y + p->height};
      gfx_fill_rect(dc, &r, static_cast<gfx_brush *>(gb->frame_brush));
    }
    if (!ic->exit_code) ic->exit_code = 1;
    run_editor = false;
    finished = true;
  } else {
    if (ic->prompt && static_cast<uint16_t>(ic->prompt) != w->cur_prompt) {
      ic->prompt = static_cast<int16_t>(w->cur_prompt);
      ic->caret = ic->display_caret = 0;
    }
    if (ic->line && static_cast<uint16_t>(ic->line) != w->cur_line && !w->sel_start_col) {
      ic->line = static_cast<int16_t>(w->cur_line);
      ic->caret = ic->display_caret = 0;
    }
    const bool one_shot = ic->options2 & inp_opt2_one_shot;
    if (((ic->options & inp_opt_input_colours) &&
         !(ic->options2 & (inp_opt2_one_shot | inp_opt2_keep_colours))) ||
        (one_shot && (w->pws_flags4 & pws4_one_shot)))
      colours.apply(gb);
    else
      ic->options &= ~inp_opt_input_colours;

    ic->edit_state &= ~(inp_es_point_passed | inp_es_entered);
    if (ic->edit_state & inp_es_clicked) {
      ic->edit_state = (ic->edit_state & ~inp_es_clicked) | inp_es_entered;
      w->drag_prompt = 0;
    }
    for (uint16_t mode : {inp_es_word_select, inp_es_line_select, inp_es_all_select})
      if (ic->edit_state & mode) sb_beep(1);

    if (!(w->pws_flags1 & (pws1_caret_at_mark | pws1_overtype))) {
      ic->options |= inp_opt_insert;
    } else if ((w->pws_flags1 & pws1_caret_at_mark) && edits) {
      w->pws_flags1 &= ~pws1_caret_at_mark;
      ic->options |= inp_opt_start_at_mark;
    }
    if (ic->options & inp_opt_start_at_mark) {
      ic->caret = static_cast<uint16_t>(ic->mark);
      ic->edit_state |= inp_es_entered;
      if (!ic->display_caret) ic->display_caret = 1;
    }

    const bool selection_here = w->sel_start_col && w->drag_prompt == w->cur_prompt;
    if (((ic->options & (inp_opt_date | inp_opt_help_on_entry | inp_opt_start_at_mark)) ||
         (ic->options2 & inp_opt2_time)) &&
        (!(ic->options2 & inp_opt2_jump) || selection_here) &&
        !(ic->options2 & inp_opt2_one_shot)) {
      // An empty date field keeps the last date: it stays the base of the next completion.
      if ((ic->options & inp_opt_date) && ic->value && ic->value[0])
        str_copy(ic->value, w->last_date, last_date_max);
      if (!ic->layout || !ic->layout[0]) {
        run_editor = false;
        finished = true;
      }
    }
  }

  if (full && !finished) {
    if (edits && (ic->options & inp_opt_help_on_entry) && w->cur_prompt != w->help_prompt &&
        !(ic->edit_state & inp_es_help_shown) &&
        (!w->button_held || !w->mouse_top_band ||
         w->mouse_row > (w->y_scale_pct * 40 + 50) / 100)) {
      uint8_t keep[sizeof w->help_keep];
      std::memcpy(keep, w->help_keep, sizeof keep);
      help();
      std::memcpy(w->help_keep, keep, sizeof keep);
    }
    if ((ic->options2 & inp_opt2_markup_view) && !d->markup_view)
      d->markup_view_once = d->markup_view = 1;
    if (!(w->pws_flags8 & pws8_keep_attributes)) {
      std::memset(d->attributes, 0, sizeof d->attributes);
      std::memset(d->placeholders, 0, sizeof d->placeholders);
      std::memset(d->literals, 0, sizeof d->literals);
      build_field_template(ic, w);
      ic->edit_state |= inp_es_rebuilt;
    }
    w->pws_flags8 &= ~pws8_keep_attributes;
    display_field(w, ic);
    if (!d->selection_repaint && w->sel_start_col && w->drag_prompt == w->cur_prompt &&
        (w->pws_flags4 & pws4_selecting) && !(w->pws_flags8 & pws8_busy))
      repaint_selection(w, ic, d);
    colours.restore(gb);
  }

  if (!finished) {
    if (run_editor) {
      w->pws_flags9 |= pws9_editing;
      input_control *outer = d->current;
      d->current = ic;
      edit_field(ic, w);
      d->current = outer;
      w->pws_flags9 &= ~pws9_editing;
      if ((ic->options & inp_opt_date) && ic->exit_code != 0 && ic->exit_code != inp_exit_idle)
        complete_date(w, ic);
      else
        status_check(ic, d);
    } else {
      ic->edit_state &= ~inp_es_rebuilt;
      ic->caret = 1;
    }
  }
  colours.restore(gb);

  if (ic->options & inp_opt_start_at_mark) ic->mark = static_cast<int16_t>(ic->caret);
  // Painting a field leaves the editing state of the work space alone: the field being edited
  // keeps its caret while other fields are shown.
  if (edits) {
    w->edit_state = ic->edit_state;
    w->caret_pos = ic->caret;
  }
  w->pws_flags2 &= ~(pws2_input_mark | pws2_input_mark2);
  if (ic->options2 & inp_opt2_markup_view) {
    d->markup_view_once = d->markup_view = 0;
    w->pws_flags4 &= ~pws4_markup_view;
  }
  w->hdc_draw = saved_draw == gb->frame_dc && saved_draw ? w->hdc_window : saved_draw;
  ic->display = caller_display;
  ic->work2 = caller_work2;
  ic->work3 = caller_work3;
  if (took_lock) dc_lock_release(w);
}

}  // extern "C"
