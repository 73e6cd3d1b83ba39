// Field display: builds a field's attribute bytes and placeholder text from its template, merges
// the value into the template, marks markup and cuts hidden text, clips the field, paints its
// box and hands the display text to the markup renderer.
#include "input/field_display.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "common/screen.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "input/caret.h"
#include "input/markup.h"
#include "input/upper.h"
#include "input_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/region.h"
#include "platform/gfx/text.h"
#include "platform/gfx/text_record.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/sysbase.h"

namespace {

field_display_hooks hooks = {};

constexpr uint8_t attr_fixed = 0x01;  // a fixed position (template character shown)
constexpr uint16_t idle_mouse = 510;  // the mouse code of an idle re-evaluation

bool template_end(unsigned char c) {
  return c == 0 || c == 0xFF;
}

// The template as a string, up to its end byte.
std::string layout_of(const input_control *ic) {
  if (!ic->layout) return {};
  const char *p = ic->layout;
  while (!template_end(static_cast<unsigned char>(*p))) ++p;
  return std::string(ic->layout, p);
}

// Number of attribute bytes (they end at a 0 byte).
int attr_count(const input_control *ic) {
  if (!ic->attributes) return 0;
  const void *end = memchr(ic->attributes, 0, inp_attr_bytes - 1);
  return end ? static_cast<int>(static_cast<const uint8_t *>(end) - ic->attributes)
             : inp_attr_bytes - 1;
}

bool is_input(uint8_t a) {
  return (a & inp_attr_input) != 0;
}

bool display_only(const input_control *ic) {
  return (ic->options & inp_opt_display_only) != 0;
}

gfx_dc *as_dc(void *p) {
  return static_cast<gfx_dc *>(p);
}

// The context a field paints into.
gfx_dc *field_dc(PWS *w, const input_control *ic) {
  return as_dc(ic->dc ? ic->dc : w->hdc_draw);
}

// The background copy, when the field paints straight into the window.
gfx_dc *mirror_of(PWS *w, gfx_dc *dc) {
  if (dc && dc == w->hdc_window && w->hdc_back && w->hdc_back != dc) return as_dc(w->hdc_back);
  return nullptr;
}

// The help window stands over the screen: it is kept out of every clip region of a field.
void exclude_help(PWS *w, gfx_region *rgn) {
  if (!w->help_shown || w->help_rect[2] <= 0 || w->help_rect[3] <= 0) return;
  gfx_region *h =
      gfx_region_create_rect(w->help_rect[0], w->help_rect[1], w->help_rect[0] + w->help_rect[2],
                             w->help_rect[1] + w->help_rect[3]);
  if (!h) return;
  gfx_region_combine(rgn, rgn, h, gfx_rgn_diff);
  gfx_region_delete(h);
}

// Selects a clip of the rectangle (right and bottom excluded) into dc and its background copy;
// null rectangle: no clip (but the help window stays out of it while it is up).
void select_clip(PWS *w, gfx_dc *dc, const gfx_rect *r) {
  gfx_region *rgn = nullptr;
  if (r) {
    rgn = gfx_region_create_rect(r->left, r->top, r->right, r->bottom);
  } else if (w->help_shown && w->help_rect[2] > 0 && dc == w->hdc_window) {
    rgn = gfx_region_create_rect(0, 0, gfx_dc_width(dc), gfx_dc_height(dc));
  }
  if (rgn && dc == w->hdc_window) exclude_help(w, rgn);
  gfx_select_clip(dc, rgn);
  if (gfx_dc *back = mirror_of(w, dc)) gfx_select_clip(back, rgn);
  if (rgn) gfx_region_delete(rgn);
}

// The free-text form of a field: every position takes any character.
void build_free_text(input_control *ic, PWS *w) {
  int n = inp_free_text;
  if (display_only(ic) && !(w->pws_flags3 & pws3_report_view)) {
    const int len = ic->value ? static_cast<int>(strlen(ic->value)) : 0;
    n = std::clamp(len, fld_free_min, inp_free_text);
  }
  n = std::min(n, inp_attr_bytes - 1);
  memset(ic->attributes, inp_attr_input | 0x07, n);
  ic->attributes[n] = 0;
  if (ic->work2) ic->work2[0] = 0;
  if (ic->work3) ic->work3[0] = 0;
  ic->maximum = static_cast<uint16_t>(n);
  ic->edit_state =
      static_cast<uint16_t>((ic->edit_state | inp_es_free_text) & ~inp_es_right_aligned);
}

// Attribute bytes and the placeholder and literal texts of a picture template.
void build_picture(input_control *ic, const std::string &t) {
  const int limit = std::min(fld_positions, inp_attr_bytes - 1);
  const int work_limit = inp_work_text - 1;
  int p = 0, lit = 0, inputs = 0;
  size_t i = 0;
  if (!t.empty() && t[0] == fld_right) {
    ic->edit_state |= inp_es_right_aligned;
    i = 1;
  }
  auto put = [&](uint8_t attr, char placeholder) {
    if (p >= limit) return;
    ic->attributes[p] = attr;
    if (ic->work2 && p < work_limit) ic->work2[p] = placeholder;
    if (!is_input(attr) && ic->work3 && lit < work_limit) ic->work3[lit++] = placeholder;
    if (is_input(attr)) ++inputs;
    ++p;
  };
  for (; i < t.size() && p < limit; ++i) {
    const char c = t[i];
    switch (c) {
      case fld_digit:
        put(inp_attr_input | 0x01, '0');
        break;
      case fld_any:
        put(inp_attr_input | 0x07, 'X');
        break;
      case fld_letter:
        put(inp_attr_input | 0x02, ' ');
        break;
      case fld_escape:
      case fld_mask:
        if (i + 1 < t.size()) {
          put(c == fld_mask ? inp_attr_mask : attr_fixed, t[i + 1]);
          ++i;
        } else {
          put(attr_fixed, c);  // a trailing escape stands for itself
        }
        break;
      case fld_free: {
        const int n = display_only(ic) ? fld_free_shown : fld_free_edit;
        for (int k = 0; k < n && p < limit; ++k) put(inp_attr_input | 0x07, 0);
        break;
      }
      default:
        put(attr_fixed, c);
        break;
    }
  }
  ic->attributes[p] = 0;
  if (ic->work2) ic->work2[std::min(p, work_limit)] = 0;
  if (ic->work3) ic->work3[lit] = 0;
  ic->maximum = static_cast<uint16_t>(inputs);
}

// The field's font, for its metrics.
void choose_font(input_control *ic, PWS *w) {
  gfx_dc *dc = field_dc(w, ic);
  if (!dc || !ic->position) return;
  const prompt_cell *pos = ic->position;
  const uint32_t colour = ic->colours ? ic->colours->text : 0;
  const uint32_t style = display_only(ic) ? pos->style : pos->style2;
  const int16_t h = want_font_for(w, dc, colour, pos->font, style, pos->font_size, 0);
  ic->line_height = static_cast<uint16_t>(std::max<int16_t>(h, 0));
  gfx_text_metrics tm = {};
  if (gfx_get_text_metrics(dc, &tm) == gfx_ok) {
    ic->avg_char_width = static_cast<uint16_t>(std::max(tm.ave_char_width, 0));
    ic->internal_leading = static_cast<uint16_t>(std::max(tm.internal_leading, 0));
  }
}

// The value as the display shows it: right-aligned numbers with decimals in the template are
// padded in front with "0" up to the decimals. The caller's buffer is not grown: its size is
// not known here.
std::string shown_value(input_control *ic, const std::string &t) {
  std::string v = ic->value ? ic->value : "";
  if (!(ic->edit_state & inp_es_right_aligned)) return v;
  const size_t dot = t.find(".##");
  if (dot == std::string::npos) return v;
  size_t decimals = 0;
  for (size_t k = dot + 1; k < t.size() && t[k] == fld_digit; ++k) ++decimals;
  ic->decimals = static_cast<uint16_t>(decimals);
  if (v.size() < decimals) {
    const size_t added = decimals - v.size();
    v.insert(0, added, '0');
    if (ic->caret && ic->caret != 0xFFFF) ic->caret = static_cast<uint16_t>(ic->caret + added);
  }
  return v;
}

// Merges value and template into the display text (step by step as the editor expects: fixed
// positions show their template character, input positions the value). *beyond (may be null)
// tells whether characters of the value found no position left.
std::string merge(PWS *w, input_control *ic, const std::string &value, int count, char fill,
                  bool *beyond = nullptr) {
  uint8_t *a = ic->attributes;
  const char *ph = ic->work2 ? ic->work2 : "";
  const bool hidden = ic->options & inp_opt_hidden;
  const char hide_char = (hidden && (ic->options & inp_opt_hidden_stars)) ? '*' : ' ';
  const bool right = ic->edit_state & inp_es_right_aligned;
  std::string out;
  size_t vi = 0;
  if (!right) {
    const int fs = std::max<int>(1, ic->first_shown);
    vi = std::min(value.size(), static_cast<size_t>(fs - 1));
  }
  int lead = right ? std::max<int>(0, ic->maximum - static_cast<int>(value.size())) : 0;
  int inputs_seen = 0;
  char prev_value = 0;  // the value character shown last
  (void)w;
  for (int i = 0; i < count; ++i) {
    a[i] &= static_cast<uint8_t>(~inp_attr_markup);
    const uint8_t at = a[i];
    if (ic->one_shot) {
      if (is_input(at)) {
        out += '1';
        if (++inputs_seen == 10) break;
      } else {
        out += ph[i] ? ph[i] : ' ';
      }
      continue;
    }
    if (is_input(at)) {
      if (lead > 0) {
        --lead;
        out += fill;
        prev_value = 0;
        continue;
      }
      if (vi >= value.size()) break;
      prev_value = value[vi++];
      out += hidden ? hide_char : prev_value;
    } else if (at & inp_attr_mask) {
      char c = ph[i] ? ph[i] : ' ';
      if (right) {
        if (lead > 0 || (prev_value && prev_value == fill)) {
          c = fill;
        } else if (prev_value == '-') {
          c = '-';
          if (!out.empty()) out.back() = fill;
        }
      }
      out += c;
    } else {
      out += ph[i] ? ph[i] : ' ';
    }
  }
  if (beyond)
    *beyond = !right && !ic->one_shot && vi < value.size() &&
              value.find_first_not_of(' ', vi) != std::string::npos;
  // A value cut at the field's end can leave a markup group without its "}}" ("{{c=" of a
  // colour's end), which would show as text: it goes with the cut, as a lone "{" does.
  const size_t open = out.rfind("{{");
  if (open != std::string::npos && out.find("}}", open) == std::string::npos &&
      (open == 0 || out[open - 1] != '\\'))
    out.erase(open);
  if (!out.empty() && out.back() == '{') out.pop_back();
  return out;
}

// Leading positions that take no input.
int leading_fixed(const uint8_t *a, int count) {
  int n = 0;
  while (n < count && !is_input(a[n])) ++n;
  return n;
}

// The display position (1-based) of the caret-th input position; behind the text when there
// are fewer.
int display_pos_of_caret(const uint8_t *a, int count, int caret, int display_len) {
  int seen = 0;
  for (int i = 0; i < count && i < display_len; ++i)
    if (is_input(a[i]) && ++seen == caret) return i + 1;
  return display_len + 1;
}

// Lines of a scrolled report list: the current prompt is one of the report list's prompts.
bool report_list_line(PWS *w, const input_control *ic, gfx_dc *dc) {
  (void)ic;
  return (w->pws_flags3 & pws3_report_view) && dc != w->hdc_report && w->cur_prompt &&
         (w->cur_prompt == w->print_prompts[0] || w->cur_prompt == w->print_prompts[1]);
}

}  // namespace

extern "C" {

void field_display_set_hooks(const field_display_hooks *h) {
  hooks = h ? *h : field_display_hooks{};
}

void field_display_set_report_clip(void (*fn)(PWS *pws)) {
  hooks.set_clip_rgn_report = fn;
}

void build_field_template(input_control *ic, PWS *w) {
  if (!ic || !w || !ic->attributes) return;
  ic->edit_state &= static_cast<uint16_t>(~(inp_es_free_text | inp_es_right_aligned));
  ic->width_budget = 0;
  const std::string t = layout_of(ic);
  const bool free_form = t.empty() || t == "~" || t == "~ ";
  if (free_form && !((w->pws_flags3 & pws3_funcs_suspended) && !ic->measure_only))
    build_free_text(ic, w);
  else
    build_picture(ic, t);

  if (!((w->display_refresh || w->display_refresh2) && ic->line_height)) choose_font(ic, w);

  w->shown_length = static_cast<uint16_t>(ic->value ? strlen(ic->value) : 0);
  if (w->display_refresh && w->display_refresh2) return;
  if (t.find(fld_free) != std::string::npos && ic->width_hint) {
    ic->edit_state &= static_cast<uint16_t>(~inp_es_right_aligned);
    ic->width_budget = ic->width_hint;
    if (ic->caret == 0) {
      ic->first_shown = 1;
      if (w->pmt_ctl.prompt != static_cast<int16_t>(w->cur_prompt)) w->pmt_ctl.first_shown = 1;
    }
  } else {
    ic->first_shown = 1;
  }
}

void count_fixed_positions(input_control *ic) {
  if (!ic || !ic->attributes) return;
  const uint8_t *at = ic->attributes;
  const int n = attr_count(ic);
  ic->decimals = 0;
  ic->fixed_before = 0;
  ic->left_offset = 0;
  if (ic->edit_state & inp_es_right_aligned) {
    int a = 0;
    for (int i = 0; i < n; ++i)
      if (is_input(at[i])) a = i + 1;
    int b = ic->value ? static_cast<int>(strlen(ic->value)) : 0;
    if (b >= a) return;
    const std::string t = layout_of(ic);
    int left = a - b, fixed = 0;
    bool decimals_set = false;
    for (int i = a - 1; i >= 0; --i) {
      if (is_input(at[i])) continue;
      --left;
      if (i < a - b)
        ++fixed;
      else
        ++b;
      if (!decimals_set) {
        decimals_set = true;
        const int after = a - 1 - i;
        const int k = static_cast<int>(t.size()) - 1 - after;
        if (k >= 0 && t[k] == '.') ic->decimals = static_cast<uint16_t>(after);
      }
    }
    ic->left_offset = static_cast<uint16_t>(std::max(left, 0));
    ic->fixed_before = static_cast<uint16_t>(fixed);
    return;
  }
  if (ic->edit_state & inp_es_free_text) return;
  const int target = (ic->caret == 0 || ic->caret == 0xFFFF) ? (ic->caret ? n + 1 : 1) : ic->caret;
  int seen = 0, fixed = 0;
  for (int i = 0; i < n; ++i) {
    if (is_input(at[i])) {
      if (++seen >= target) break;
    } else {
      ++fixed;
    }
  }
  ic->fixed_before = static_cast<uint16_t>(fixed);
}

void paint_field_box(PWS *w, input_control *ic, const prompt_cell *line, gfx_brush *brush) {
  if (!w || !ic || !line || !ic->position) return;
  const prompt_cell *pos = ic->position;
  if (static_cast<uint32_t>(static_cast<uint64_t>(pos->colour1) >> 32) & 0x1) return;
  gfx_dc *dc = field_dc(w, ic);
  if (!dc) return;
  if (w->help_shown) select_clip(w, dc, nullptr);

  // The host may be painting this window: hand it the work space and wait until it is done,
  // giving up the paint lock during a long wait so that the host's thread is not blocked on it.
  global_block *gb = globals_block();
  const bool handed = gb->paint_request != 0;
  if (handed) {
    pws_use(w, 1);
    uint32_t let_go = 0;
    bool dropped = false;
    if (win_thread_id() == gb->host_window_thread.load()) {
      if (caret_slot_claim(gb)) caret_slot_post(gb, w, 0);  // the host's loop finds it
    } else {
      // The request goes in once the slot is free, and the wait ends when it has been done.
      bool posted = false;
      for (int round = 1;; ++round) {
        if (!posted && caret_slot_claim(gb)) {
          caret_slot_post(gb, w, 0);
          posted = true;
        }
        if (posted && !caret_slot_holds(gb, w)) break;
        sb_sleep(0);
        if (!dropped && (round >= 100 || (round >= 10 && dc_lock_held(w)))) {
          let_go = dc_lock_let_go(w);
          dropped = true;
        }
        if (round >= 200) {
          if (posted) caret_slot_take_back(gb, w);
          break;
        }
      }
    }
    if (dropped) dc_lock_take_back(w, let_go);
  }

  const field_colours *fc = ic->colours;
  const uint32_t back_colour = fc ? fc->background : 0;
  const uint32_t border = fc ? fc->border : 0;
  int left = line->x, top = line->y;
  int right = line->x + line->width, bottom = line->y + line->height;
  if (w->right_margin && right - w->right_margin > left) right -= w->right_margin;
  gfx_dc *back = mirror_of(w, dc);
  const bool flat =
      back_colour == border || (ic->options & inp_opt_yes_no) || (w->pws_flags8 & pws8_group_bar);
  if (flat && brush) {
    gfx_rect r = {left + (pos->edge_left ? 0 : 1), top, right, bottom};
    if (r.right > r.left && r.bottom > r.top && (w->pws_flags3 & pws3_report_view)) {
      const bool line_under =
          ic->rows_shown == 1 && !display_only(ic) &&
          !((ic->options & inp_opt_multi_line) && (ic->options2 & inp_opt2_list_not_multi)) &&
          !(w->scroll_repeat && w->button_held);
      if (ic->rows_shown != 1) {
        --r.top;
      } else if (line_under) {
        gfx_brush *white = want_brush_for(w, static_cast<int32_t>(gb->named_colours[nc_white]));
        gfx_rect u = {r.left, r.bottom - 1, r.right, r.bottom};
        if (white) {
          gfx_fill_rect(dc, &u, white);
          if (back) gfx_fill_rect(back, &u, white);
        }
        --r.bottom;
      }
    }
    auto fill = [&](gfx_dc *d) {
      int rc = gfx_fill_rect(d, &r, brush);
      if (rc != gfx_ok) {
        win_sleep(1);
        rc = gfx_fill_rect(d, &r, brush);
      }
      return rc;
    };
    fill(dc);
    if (back) fill(back);
    if ((w->pws_flags8 & pws8_note_rect) && hooks.note_rect)
      hooks.note_rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  } else {
    const uint32_t pen_colour =
        (display_only(ic) && !(ic->edit_state & inp_es_frame_kept)) ? back_colour : border;
    void *saved = w->hdc_draw;
    w->hdc_draw = dc;  // the pen and brush go into the field's own context
    want_pen(pen_colour, 1);
    if (brush) {
      gfx_select_brush(dc, brush);
      if (back) gfx_select_brush(back, brush);
    }
    auto frame = [&](gfx_dc *d, int t) {
      int rc = gfx_rectangle(d, left, t, right, bottom);
      if (rc != gfx_ok) {
        win_sleep(1);
        rc = gfx_rectangle(d, left, t, right, bottom);
      }
      return rc;
    };
    frame(dc, top);
    if (back) frame(back, top - 1);
    w->hdc_draw = saved;
  }

  // The light 3-D edge of display-only fields.
  const uint32_t high1 = static_cast<uint32_t>(static_cast<uint64_t>(pos->colour1) >> 32);
  if (display_only(ic) && (high1 & 0x2) && !(w->pws_flags10 & pws10_no_groups) && fc) {
    const bool rows_all = ic->row == ic->rows_shown;
    if (line->edge_right > 1 || (pos->edge_bottom >= 2 && rows_all)) {
      auto lighter = [](uint32_t c) {
        uint32_t out = 0;
        for (int s = 0; s < 24; s += 8) {
          uint32_t ch = (c >> s & 0xFF) * 115 / 100;
          if (ch > 222) ch = 255;
          out |= ch << s;
        }
        return out;
      };
      gfx_brush *lb = gfx_brush_create_solid(lighter(fc->frame));
      const int rx =
          (ic->rows_shown < 2 || !(ic->edit_state & inp_es_multi_rows)) ? right - 1 : right;
      gfx_rect bottom_line = {left, bottom - 1, right, bottom};
      gfx_rect right_line = {rx, top, rx + 1, bottom};
      for (gfx_dc *d : {dc, back}) {
        if (!d || !lb) continue;
        if (rows_all) gfx_fill_rect(d, &bottom_line, lb);
        gfx_fill_rect(d, &right_line, lb);
      }
      if (lb) gfx_brush_delete(lb);
    }
  }
  if (w->help_shown) select_clip(w, dc, nullptr);
  if (handed) pws_use(w, -1);
}

void display_field(PWS *w, input_control *ic) {
  if (!w || !ic || !ic->attributes || !ic->display) return;
  dc_guard lock(w);
  const prompt_cell *pos = ic->position;
  const std::string t = layout_of(ic);
  const bool measure = ic->measure_only != 0;
  if (!pos) return;
  if (t.empty() && !(pos->width > 3 && pos->height > 3) && !measure) return;
  gfx_dc *dc = field_dc(w, ic);
  input_data *data = markup_input_data(w, 1);

  // A field whose box has no room paints nothing at all; its display text is still made.
  const bool empty_cell = !measure && (pos->width == 0 || pos->height == 0);

  if (w->button_held && w->drag_started) ic->caret = w->pmt_ctl.display_caret;
  // The positions are counted and the field clipped from the attribute bytes: a first display
  // builds them before anything else.
  if (!ic->attributes[0] && !measure) build_field_template(ic, w);
  count_fixed_positions(ic);
  ic->one_shot = 0;
  if ((w->pws_flags3 & pws3_press_held) && w->button_held && w->mouse_code == idle_mouse && data &&
      data->display_prompt == w->cur_prompt && data->display_line == w->cur_line) {
    ic->quiet = 1;
    ic->edit_state &= static_cast<uint16_t>(~inp_es_caret_placed);
  }
  if (ic->width_budget > 0 && ic->width_budget <= ic->avg_char_width)
    ic->width_budget = ic->avg_char_width + 1;
  if (ic->row == 0 && !(w->pws_flags10 & pws10_no_groups)) ic->row = 1;
  if (static_cast<int16_t>(ic->row) < 0)
    ic->row = static_cast<uint16_t>(-static_cast<int16_t>(ic->row));
  if (ic->rows_shown == 0) ic->rows_shown = 1;
  prompt_cell line = {};
  inp_screen().get_display_xywd_for(w, pos, static_cast<int16_t>(ic->rows_shown), ic->row, &line);

  const bool no_paint = measure || ic->quiet || empty_cell;
  gfx_brush *brush = nullptr;
  if (no_paint)
    w->pws_flags3 |= pws3_measuring;
  else if (ic->colours)
    brush = want_brush_for(w, static_cast<int32_t>(ic->colours->background));

  const char saved_fill = static_cast<char>(w->field_fill);
  char fill = ic->fill_char ? static_cast<char>(ic->fill_char) : ' ';
  w->field_fill = static_cast<uint8_t>(fill);

  bool list_line = false;
  const bool on_printer = dc && dc == w->hdc_report;
  if (!no_paint && dc) {
    if (data) data->list_flag = 0;
    if (report_list_line(w, ic, dc)) {
      list_line = true;
      if (data) data->list_flag = 1;
      line.x = static_cast<uint16_t>(line.x - w->view_x_offset);
      line.width = static_cast<uint16_t>(line.width + w->view_x_offset);
      ic->width_budget = -1;
      if (!(w->pws_flags8 & pws8_keep_report_clip)) {
        if (w->report_clip_rgn) gfx_region_delete(static_cast<gfx_region *>(w->report_clip_rgn));
        w->report_clip_rgn = nullptr;
        if (hooks.set_clip_rgn_report) hooks.set_clip_rgn_report(w);
        auto *rgn = static_cast<gfx_region *>(w->report_clip_rgn);
        gfx_select_clip(dc, rgn);
        if (gfx_dc *back = mirror_of(w, dc)) gfx_select_clip(back, rgn);
      }
    } else if (on_printer) {
      ic->width_budget = -1;
      gfx_select_clip(dc, nullptr);
    }
  }

  if (data) {
    data->painted_x = std::max<int>(line.x, 0);
    data->painted_y = std::max<int>(line.y - 1, 0);
    data->painted_width = line.width;
    data->painted_height = line.height;
  }
  const int right_edge = line.x + line.width;
  const int line_y = line.y - 1;

  // The field's clip: the cell it paints in. A field with a width budget or free text takes it
  // before its box is painted; any other field that paints on the screen takes it after its
  // box (the box and the frame drawn round the cell stay as they are), before its text, so that
  // a value wider than its cell (a long item painted again on a repaint) leaves nothing of its
  // cut tail beside the cell. A field that paints nothing takes none (none would be lifted).
  w->field_clipped = 0;
  const bool may_clip =
      !no_paint && !list_line && !on_printer && data && data->painted_width != 0 && dc;
  const bool clip_first = may_clip && ((ic->edit_state & inp_es_free_text) ||
                                       (ic->width_budget != -1 && ic->width_budget != 0));
  const bool clip_after_box = may_clip && !clip_first && ic->width_budget != -1;
  auto take_clip = [&] {
    int32_t top = pos->y + pos->edge_top, bottom = pos->y + pos->height - pos->edge_bottom;
    int32_t left = data->painted_x, right = data->painted_x + data->painted_width - 1;
    bottom = std::max(bottom, top + 100);
    if (w->field_clip_override[2] != 0) {
      left = w->field_clip_override[0];
      top = w->field_clip_override[1];
      right = left + w->field_clip_override[2] - 1;
      bottom = top + w->field_clip_override[3] - 1;
    }
    data->clip_top = top;
    data->clip_left = left;
    data->clip_right = right;
    data->clip_bottom = bottom;
    gfx_rect r = {left, top, right + 1, bottom + 1};
    select_clip(w, dc, &r);
    w->field_clipped = 1;
  };
  if (clip_first) take_clip();

  if (!(w->pws_flags3 & pws3_no_box) && !no_paint) {
    paint_field_box(w, ic, &line, brush);
  } else if (!no_paint && brush && dc && ic->rows_shown > 1 && !list_line && !on_printer &&
             !(w->pws_flags3 & pws3_report_view)) {
    // A line of a list painted without its box (the list's body was painted once): the
    // line's own cell is filled first, so that a shorter value or none leaves nothing of the
    // one painted there before. The cell is filled to its edges, where a value's first and last
    // pixels stand.
    gfx_rect r = {line.x, line.y, line.x + line.width, line.y + line.height};
    if (r.right > r.left && r.bottom > r.top) {
      gfx_fill_rect(dc, &r, brush);
      if (gfx_dc *back = mirror_of(w, dc)) gfx_fill_rect(back, &r, brush);
    }
  }

  if (clip_after_box) take_clip();

  // The display text, and the renderer; a sideways scroll asks for both again.
  std::string value_shown;
  int count = 0;
  if (!measure) {
    const bool empty = !ic->value || !ic->value[0];
    if (empty || list_line) ic->first_shown = 1;
    if (!ic->attributes[0]) build_field_template(ic, w);
    count = attr_count(ic);
    int last_input = count;
    while (last_input > 0 && !is_input(ic->attributes[last_input - 1])) --last_input;
    // Fixed characters behind the last input position are never reached by a value; a layout
    // of fixed characters only (a caption, a template paint) is shown whole.
    if (last_input > 0) count = last_input;
    ic->attributes[count] = 0;
    if (ic->caret != 0xFFFF && ic->caret > count + 1) ic->caret = static_cast<uint16_t>(count + 1);
    if (ic->first_shown < 1) ic->first_shown = 1;
    if ((ic->options2 & inp_opt2_one_shot) && (w->pws_flags4 & pws4_one_shot)) {
      ic->one_shot = 1;
      ic->options |= 0x10000002;
    }
    value_shown = shown_value(ic, t);
  }

  std::string text;
  bool beyond = false;  // the value is longer than its picture: what shows is cut
  for (int pass = 0; pass < 2 * inp_free_text; ++pass) {
    if (measure) {
      text.assign(ic->work2 ? ic->work2 : "");
      if (text.size() > static_cast<size_t>(inp_free_text)) text.resize(inp_free_text);
    } else {
      const bool take_free =
          (ic->edit_state & inp_es_free_text) && !(ic->options & inp_opt_hidden) && !ic->one_shot;
      if (take_free) {
        if (ic->caret && ic->caret != 0xFFFF && ic->first_shown > ic->caret)
          ic->first_shown = ic->caret;
        const size_t from = std::min(value_shown.size(), static_cast<size_t>(ic->first_shown - 1));
        text = value_shown.substr(from);
        if (text.size() > static_cast<size_t>(inp_free_text)) text.resize(inp_free_text);
        for (int i = 0; i < count; ++i) ic->attributes[i] &= static_cast<uint8_t>(~inp_attr_markup);
      } else {
        text = merge(w, ic, value_shown, count, fill, &beyond);
        // An empty line of a list shows nothing: ".00" down every empty line of an amount
        // column reads as lines of nothing that cost nothing. Edited, it shows its template.
        if ((!ic->value || !ic->value[0]) && ic->rows_shown > 1 &&
            (ic->edit_state & inp_es_right_aligned) && (ic->options & inp_opt_display_only))
          text.clear();
      }
    }
    if (text.size() > static_cast<size_t>(inp_work_text - 2)) text.resize(inp_work_text - 2);
    strcpy(ic->display, text.c_str());

    if (!measure && !(data && (data->markup_view || (ic->options2 & inp_opt2_markup_view))))
      markup_mark_field(ic->display, ic->attributes, count, 1);

    // The caret, in the value and in the display text.
    const int dlen = static_cast<int>(strlen(ic->display));
    if (!measure) {
      if (ic->caret != 0) {
        ic->edit_state &= static_cast<uint16_t>(~inp_es_caret_placed);
        if (ic->edit_state & inp_es_free_text)
          ic->display_caret = static_cast<uint16_t>(
              std::max<int>(1, (ic->caret == 0xFFFF ? dlen + 1 : ic->caret) - ic->first_shown + 1));
        else if (ic->caret != 0xFFFF)
          ic->display_caret =
              static_cast<uint16_t>(display_pos_of_caret(ic->attributes, count, ic->caret, dlen));
      } else if (ic->edit_state & inp_es_right_aligned) {
        ic->caret = static_cast<uint16_t>(value_shown.size() + 1);
        int trailing = 0;
        for (int i = std::min(dlen, count) - 1; i >= 0 && !is_input(ic->attributes[i]); --i)
          ++trailing;
        ic->display_caret = static_cast<uint16_t>(std::max(1, dlen + 1 - trailing));
        ic->edit_state |= inp_es_caret_placed;
      } else {
        const int lead = leading_fixed(ic->attributes, count);
        int fills = 0;
        while (lead + fills < dlen && ic->display[lead + fills] == fill &&
               is_input(ic->attributes[lead + fills]) && fill != ' ')
          ++fills;
        ic->fixed_before = static_cast<uint16_t>(lead);
        ic->display_caret = static_cast<uint16_t>(1 + lead + fills);
        ic->caret = 1;
      }
    }

    markup_remove_hidden(ic->display);
    text = ic->display;

    // A right-aligned value that fills its template gets one more position at the left, so
    // that the field shows a blank before it. A template that starts with a currency sign keeps
    // its width.
    if (!measure && (ic->edit_state & inp_es_right_aligned) && !text.empty() && text[0] != ' ' &&
        text[0] != fill && !(t.size() > 1 && t[1] == '$') && count > 0 &&
        count + 1 < std::min(fld_positions, inp_attr_bytes - 1)) {
      int n = count;
      if (static_cast<int>(text.size()) >= n) {
        memmove(ic->attributes + 1, ic->attributes, n + 1);
        if (ic->work2) {
          const int wl = std::min(n, inp_work_text - 3);
          memmove(ic->work2 + 1, ic->work2, wl + 1);
          ic->work2[0] = ic->work2[1];
        }
        count = ++n;
      }
      text.insert(text.begin(), ' ');
      if (text.size() > static_cast<size_t>(inp_work_text - 2)) text.resize(inp_work_text - 2);
      strcpy(ic->display, text.c_str());
      ++ic->maximum;
      ++ic->display_caret;
    }

    const int shown = static_cast<int>(strlen(ic->display));
    w->shown_length = static_cast<uint16_t>(std::max(0, shown - ic->fixed_before));
    if (ic->caret & 0x8000) ic->caret = static_cast<uint16_t>(shown);

    if ((w->pws_flags3 & pws3_report_view) && ic->first_shown >= 2) break;
    if (empty_cell) break;
    void *saved = w->hdc_draw;
    if (dc) w->hdc_draw = dc;
    // Scrolled sideways, the value's front is out of sight, or its end found no room in the
    // picture: the text record keeps what shows as cut.
    const bool head_hidden = dc && !measure && (ic->first_shown > 1 || beyond);
    const int was_cut = head_hidden ? gfx_text_record_cut(dc, 1) : 0;
    paint_markup_text(w, ic, ic->display, right_edge, line_y, &line);
    if (head_hidden) gfx_text_record_cut(dc, was_cut);
    w->hdc_draw = saved;
    if (!(ic->edit_state & inp_es_scrolled)) break;
    ic->edit_state &= static_cast<uint16_t>(~inp_es_scrolled);
    if (measure) break;
    // Scrolled sideways: the text is painted again from its new first character, on a clean
    // cell (not over what this pass drew, which garbles a value wider than its cell).
    if (!no_paint && brush && dc) {
      gfx_rect r = {line.x + 1, line.y, line.x + line.width - 1, line.y + line.height};
      if (r.right > r.left && r.bottom > r.top) {
        gfx_fill_rect(dc, &r, brush);
        if (gfx_dc *back = mirror_of(w, dc)) gfx_fill_rect(back, &r, brush);
      }
    }
  }

  ic->quiet = 0;
  ic->one_shot = 0;
  w->field_fill = static_cast<uint8_t>(saved_fill);

  // Selection bookkeeping while a selection is dragged over a list.
  if (w->drag_prompt && w->button_held && (w->pws_flags4 & pws4_selecting)) {
    const int top = w->list_top ? w->list_top : 1;
    const int cur = std::max<uint16_t>(w->cur_line, 1);
    if (cur - top + 1 == ic->row) {
      const uint16_t at = static_cast<uint16_t>(ic->first_shown + ic->caret - 1);
      if (!w->sel_start_col) {
        w->sel_start_col = w->sel_end_col = at;
        w->sel_start_line = w->sel_end_line = static_cast<uint16_t>(cur);
      }
      w->sel_end_line = static_cast<uint16_t>(cur);
      w->sel_end_col = at;
      if (ic->sel_first_row == 0) ic->sel_first_row = w->sel_start_line;
    }
  }

  if (!(w->pws_flags3 & pws3_measuring) && !(w->pws_flags6 & pws6_keep_clip) && dc) {
    select_clip(w, dc, nullptr);
    w->field_clipped = 0;
  }
  w->pws_flags3 &= ~pws3_measuring;
}

}  // extern "C"
