// Mouse handling: the default mouse handling of every screen (hover, press, release and drag
// state, the looks they draw, scroll-bar presses, list-box buttons, links), the rectangle of one
// line of a prompt, and the mouse-over look turned on and off from outside.
#include "screen/mouse/mouse.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/input.h"
#include "global_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/region.h"
#include "platform/ui/keys.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "screen/mouse/drill_down.h"
#include "screen/mouse/hot_spots.h"
#include "screen/mouse/mouse_internal.h"
#include "screen/mouse/scroll_bars.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/buttons.h"
#include "screen/upper.h"

namespace {

std::atomic<mouse_hit_fn> hit_hook{nullptr};

bool is_prompt(PWS *w, int32_t id) {
  return id >= 1 && id <= w->maxprompt && id < mouse_button_base && pws_prompt_of(w, id);
}
bool is_button(PWS *w, int32_t id) {
  return id >= mouse_button_base && id <= mouse_button_last && id > w->maxprompt;
}
button_rec *button_of(PWS *w, int32_t id) {
  return is_button(w, id) ? w->buttons[id - mouse_button_base] : nullptr;
}
bool shown_only(PWS *w, int32_t id) {
  prompt_rec *p = pws_prompt_of(w, id);
  return p && (p->flags & pr_bitmap);
}
bool scroll_bar(PWS *w, int32_t id) {
  prompt_rec *p = pws_prompt_of(w, id);
  return p && pr_is_scroll_bar(p);
}
// A bar whose lines count from its scroll position.
bool counts_lines(PWS *w, int32_t id) {
  prompt_rec *p = pws_prompt_of(w, id);
  return p && (p->flags & pr_bitmap);
}
// The left button as the window last saw it.
bool left_button_is_down() {
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  return h.key_state && (h.key_state(ui_vk_lbutton) & 0x8000);
}
bool same_group(PWS *w, int32_t a, int32_t b) {
  prompt_rec *p = pws_prompt_of(w, a), *q = pws_prompt_of(w, b);
  return p && q && p->group && p->group == q->group;
}
void hit(PWS *w, int32_t *id, int32_t *line, int32_t *part) {
  mouse_hit_fn fn = hit_hook.load();
  int32_t pt = 0;
  const int32_t v = fn ? fn(w->mouse_x, w->mouse_y, &pt) : is_hot_spot(&pt);
  pt &= 0xF;
  *id = static_cast<int32_t>(static_cast<uint32_t>(v) & 0xFFFF);
  *line = static_cast<int16_t>(static_cast<uint32_t>(v) >> 16);
  if (part) *part = pt;
}

int32_t painter(PWS *w, uint16_t mode, uint16_t prompt_n, uint16_t line) {
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  if (!h.display_prompt || !pws_prompt_of(w, prompt_n)) return 1;
  const uint16_t cp = w->cur_prompt, cl = w->cur_line;
  w->cur_prompt = prompt_n;
  w->cur_line = line;
  const int32_t r = h.display_prompt(mode);
  w->cur_prompt = cp;
  w->cur_line = cl;
  return r;
}

uint16_t pmt_event(PWS *w) {
  return w->pmt_ctl.exit_code;
}
void set_pmt_event(PWS *w, uint16_t e) {
  w->pmt_ctl.exit_code = e;
}

// The cursor key a drag leaving its prompt becomes; 0 when the mouse is still inside it.
uint16_t drag_key(PWS *w) {
  prompt_rec *p = pws_prompt_of(w, w->drag_prompt);
  if (!p) return 0;
  const prompt_cell &m = p->mask;
  uint16_t key = 0;
  if (w->mouse_x < m.x + m.edge_left) key = mouse_key_left;
  if (w->mouse_x > m.x + m.width - m.edge_right) key = mouse_key_right;
  if (w->mouse_y < m.y + m.edge_top) key = mouse_key_up;
  if (w->mouse_y > m.y + m.height - m.edge_bottom) key = mouse_key_down;
  return key;
}

// A press on a choice prompt: its one-character value moves on through its choice list.
void cycle_choice(PWS *w, int32_t id, int32_t line) {
  prompt_rec *p = pws_prompt_of(w, id);
  if (!p || !(p->flags & (pr_yes_no | pr_upper)) || !w->screen_rec || !w->screen_data) return;
  const char *mask = fld_text(w->screen_rec, scr_field::mask, static_cast<int16_t>(id));
  if (!(std::strcmp(mask, "*") == 0 || mask[0] == '@')) return;
  const char *list = fld_text(w->screen_rec, scr_field::allowed_chars, static_cast<int16_t>(id));
  const size_t n = std::strcspn(list, "\xFF");
  if (n == 0) return;
  const char *value =
      fld_text(w->screen_data, static_cast<int16_t>(id), static_cast<int16_t>(line));
  const char c = (value[0] == '\xFF') ? 0 : value[0];
  char next = list[0];
  if (c) {
    const char *at = static_cast<const char *>(std::memchr(list, c, n));
    size_t i = at ? static_cast<size_t>(at - list) + 1 : 0;
    char skip = c;
    for (; i < n; ++i) {
      const char ch = list[i];
      if (std::tolower(static_cast<unsigned char>(ch)) ==
          std::tolower(static_cast<unsigned char>(skip)))
        continue;
      if ((p->flags & pr_yes_no) && ch >= '0' && ch <= '9') {
        skip = ch;
        continue;
      }
      break;
    }
    next = i < n ? list[i] : list[0];
  }
  const char text[2] = {next, 0};
  fld_put(w->screen_data, static_cast<int16_t>(id), static_cast<int16_t>(line ? line : 1), text);
  w->pws_flags1 |= pws1_stay | pws1_value_changed;
  w->cur_prompt = static_cast<uint16_t>(id);
  if (!(w->pws_flags4 & pws4_no_click_mark)) w->pws_flags4 |= pws4_clicked;
}

// While standard_mouse runs, the last painted button is kept out of what it draws.
class exclude_guard {
 public:
  explicit exclude_guard(PWS *w) : w_(w) {
    const int32_t *r = w->exclude_rect;
    if (!r[2]) return;
    for (void *dc : {w->hdc_draw, w->hdc_back}) {
      auto *d = static_cast<gfx_dc *>(dc);
      if (!d) continue;
      gfx_region *page = gfx_region_create_rect(0, 0, gfx_dc_width(d), gfx_dc_height(d));
      gfx_region *cut = gfx_region_create_rect(r[0], r[1], r[2], r[3]);
      if (page && cut) {
        gfx_region_combine(page, page, cut, gfx_rgn_diff);
        gfx_select_clip(d, page);
        set_ = true;
      }
      gfx_region_delete(page);
      gfx_region_delete(cut);
      if (dc == w->hdc_back || w->hdc_draw != w->hdc_window) break;
    }
  }
  ~exclude_guard() {
    if (!set_) return;
    for (void *dc : {w_->hdc_draw, w_->hdc_back})
      if (dc) gfx_select_clip(static_cast<gfx_dc *>(dc), nullptr);
  }
  exclude_guard(const exclude_guard &) = delete;
  exclude_guard &operator=(const exclude_guard &) = delete;

 private:
  PWS *w_;
  bool set_ = false;
};

}  // namespace

int32_t mouse_bar_region(PWS *w, int32_t id, int32_t part) {
  prompt_rec *p = pws_prompt_of(w, id);
  if (!p) return 0;
  const prompt_cell &pc = p->patch, &mc = p->mask;
  const int x = w->mouse_x, y = w->mouse_y;
  if (w->thumb_prompt) {
    const bool far =
        x < pc.x - 30 || x > pc.x + pc.width + 30 || y < pc.y - 30 || y > pc.y + pc.height + 30;
    return far ? 9 : 0;
  }
  if (part == hit_mask_edge || part == hit_mask_inside || part == hit_none) return 0;
  if (pr_is_hbar(p) && !(p->flags & pr_bitmap)) {
    if (x <= pc.x + pc.edge_left) return 3;
    if (x >= pc.x + pc.width - pc.edge_right) return 4;
    return x >= mc.x ? 2 : 1;
  }
  if (y <= pc.y + pc.edge_top) return 7;
  if (y >= pc.y + pc.height - pc.edge_bottom) return 8;
  return y >= mc.y ? 6 : 5;
}

extern "C" {

void mouse_set_hit_test(mouse_hit_fn fn) {
  hit_hook.store(fn);
}

void get_display_xywd(uint32_t flags, int32_t unused, const prompt_cell *cell, int16_t lines,
                      uint16_t line, prompt_cell *out) {
  (void)flags;
  (void)unused;
  if (!cell || !out) return;
  get_display_xywd_for(pws_preamble(), cell, lines, line, out);
}

void get_display_xywd_for(PWS *w, const prompt_cell *cell, int16_t lines, uint16_t line,
                          prompt_cell *out) {
  if (!cell || !out) return;
  bool whole = false;
  int n = lines;
  if (lines == -1) {
    prompt_rec *p = w ? pws_prompt_of(w, w->cur_prompt) : nullptr;
    n = p ? p->page_lines : 1;
    whole = true;
  }
  if (n <= 0) n = 1;
  int k = line;
  if (k == 0 && !(w && (w->pws_flags10 & pws10_no_groups))) k = 1;
  const uint32_t styles =
      static_cast<uint32_t>(cell->colour1) | static_cast<uint32_t>(cell->colour2);
  const int s = (styles & 0x3000000) ? 2 : (styles & 0xA00000) ? 1 : 0;
  const int h =
      (static_cast<int>(cell->height) - s * (n - 1) - cell->edge_bottom - cell->edge_top) / n;
  prompt_cell o = *cell;
  o.x = static_cast<uint16_t>(whole ? cell->x : cell->x + cell->edge_left);
  o.width =
      static_cast<uint16_t>(whole ? cell->width : cell->width - cell->edge_right - cell->edge_left);
  o.y = static_cast<uint16_t>(cell->y + cell->edge_top + (k - 1) * (h + s));
  o.height = static_cast<uint16_t>(h);
  if (n == 1) {
    o.y = cell->y;
    o.height = cell->height;
  } else if (k == 1) {
    o.y = cell->y;
    o.height = static_cast<uint16_t>(h + cell->edge_top + 1);
  } else if (k == n) {
    o.height = static_cast<uint16_t>(h + cell->edge_bottom + 1);
  } else {
    o.height = static_cast<uint16_t>(h + 1);
  }
  o.edge_top = static_cast<uint16_t>(s);
  o.edge_bottom = 0;
  o.shift_x = static_cast<int16_t>(o.x + static_cast<uint16_t>(o.width) / 2);
  o.shift_y = static_cast<int16_t>(o.y + static_cast<uint16_t>(o.height) / 2);
  *out = o;
}

namespace {

// Where standard_mouse goes after a step.
enum class mouse_step { eval, final_step, cursor, output };

// What standard_mouse works on from one step to the next.
struct mouse_call {
  PWS *w;
  bool force;     // the caller asks for the looks even on the same hot spot
  uint16_t code;  // the mouse code being answered
  int32_t id = 0, line = 0, part = 0;
  uint16_t result = mouse_none;
  bool scroll_mark = false, substituted = false;
  mouse_step next = mouse_step::eval;
};

constexpr uint16_t help_first = mouse_help_base;

// A press starts on the current prompt; a selection being dragged ends.
void press_start(mouse_call &s) {
  PWS *w = s.w;
  w->pressed_id = w->cur_prompt;
  w->hot_id = 0;
  w->press_line = 0;
  if (w->drag_prompt) w->drag_prompt = 0, w->sel_start_col = 0, w->group_hit = 0;
}

// A release over scroll bar `bar`: its thumb goes back to where the bar's value puts it.
void bar_release(mouse_call &s, int32_t bar) {
  s.w->scroll_done = 1;
  prompt(pmt_op_patch, static_cast<uint16_t>(bar));
  set_thumb_position(static_cast<uint16_t>(bar), -1, -1);
  s.scroll_mark = true;
}

// A release: on a scroll bar, on the question's default button, or on a prompt the cursor
// goes to.
void mouse_release_step(mouse_call &s) {
  PWS *w = s.w;
  int32_t &id = s.id, &line = s.line;
  hit(w, &id, &line, &s.part);
  if (w->pressed_id >= help_first + mouse_button_base) w->pressed_id -= help_first;
  if (w->thumb_prompt) {
    id = w->thumb_prompt;
    if (line == 0 && counts_lines(w, id)) line = get_thumb_position(static_cast<uint16_t>(id)) + 1;
    w->scroll_done = 1;
    set_thumb_position(w->thumb_prompt, -1, -1);
    s.scroll_mark = true;
  } else if (scroll_bar(w, id)) {
    bar_release(s, id);
  } else if (scroll_bar(w, w->click_prompt)) {
    bar_release(s, w->click_prompt);
  } else if ((id == 0 || id >= help_first) && (w->pws_flags3 & pws3_button_only)) {
    // A release on nothing answers the question's default button.
    id = w->default_answer ? mouse_button_base : mouse_button_base + 1;
    line = w->default_answer ? 'Y' : 'N';
    button_rec *b = w->buttons[id - mouse_button_base];
    s.substituted = true;
    if (!b || !b->cell.width) {
      s.next = mouse_step::cursor;
      return;
    }
  }
  if (id >= 1 && id < help_first) {
    if (id == w->cur_prompt) {
      s.next =
          (line != w->cur_line || w->popup_active) ? mouse_step::cursor : mouse_step::final_step;
      return;
    }
    if (id > w->maxprompt) {
      button_rec *b = button_of(w, id);
      if (b && !(b->flags & btn_list)) display_button(static_cast<uint16_t>(id), 2);
      w->hot_id = w->pressed_id = 0;
      return;  // evaluation
    }
    if (!shown_only(w, id) && !same_group(w, id, w->cur_prompt)) {
      prompt_rec *cur = pws_prompt_of(w, w->cur_prompt);
      if (cur && !(cur->flags2 & pr2_keep_look)) painter(w, 3, w->cur_prompt, w->cur_line);
      w->group_hit = 0;
    }
    if (w->pressed_id >= w->maxprompt && w->pressed_id) w->pressed_id = 1;
    if (is_prompt(w, w->pressed_id) && !scroll_bar(w, w->pressed_id) &&
        w->pressed_id != w->cur_prompt) {
      w->cur_prompt = w->pressed_id;
      painter(w, 3, w->cur_prompt, w->cur_line);
    }
    if (s.scroll_mark) {
      s.result = mouse_repaint;
      line = w->cur_line;
      w->hot_id = w->pressed_id = 0;
      s.next = mouse_step::output;
    } else {
      w->cur_prompt = static_cast<uint16_t>(id);
      s.next = mouse_step::cursor;
    }
    return;
  }
  s.next = mouse_step::final_step;
}

// Steps 1 to 4: what the mouse code itself asks for.
void mouse_by_code(mouse_call &s) {
  PWS *w = s.w;
  switch (s.code) {
    case mouse_press:
      w->drag_started = 0;
      w->last_paint_x = 0;
      press_start(s);
      break;
    case mouse_tooltip:
      hit(w, &s.id, &s.line, &s.part);
      w->tooltip_prompt = static_cast<uint16_t>(s.id);
      w->tooltip_line = static_cast<uint16_t>(std::abs(s.line));
      s.id = s.line = 0;
      s.result = mouse_goto;
      s.next = mouse_step::output;
      break;
    case mouse_release:
      mouse_release_step(s);
      break;
    case mouse_double:
      hit(w, &s.id, &s.line, &s.part);
      if (s.line < 0) {  // a list button's row
        w->button_held = 0;
        s.next = mouse_step::final_step;
        break;
      }
      w->button_held = 1;
      press_start(s);
      break;
    case mouse_nudge_list:
      if (w->pws_flags9 & pws9_mouse_idle) s.code = w->mouse_code = mouse_nudge;
      break;
    case mouse_nudge:
    case mouse_nudge_526:
    case mouse_before_input:
      break;
    default:
      hit(w, &s.id, &s.line, &s.part);
      s.next = mouse_step::final_step;
      break;
  }
}

// Steps 6 to 8: list-box buttons, a drag that leaves its prompt, a press on nothing, scroll
// bars. -> true when one of them answered the event.
bool mouse_lists_and_bars(mouse_call &s, bool is_press) {
  PWS *w = s.w;
  const uint16_t code = s.code;
  int32_t &id = s.id, &line = s.line;
  const int32_t part = s.part;
  // Step 6: list-box buttons.
  prompt_rec *p = pws_prompt_of(w, id);
  if (is_press && w->lbx_prompt == 0 && p && (p->flags & pr_no_stored) && part == hit_mask_edge) {
    prompt_rec *lead = p->group ? pws_prompt_of(w, p->group) : p;
    const int top = lead ? lead->top_line : 0;
    const int rel = top ? line - top + 1 : line;
    if (touching_lbx_button(static_cast<uint16_t>(id), static_cast<uint16_t>(rel))) {
      w->lbx_prompt = static_cast<uint16_t>(id);
      w->lbx_line = static_cast<uint16_t>(line);
      set_pmt_event(w, 52);
      paint_lbx_button(1, static_cast<uint16_t>(id), static_cast<uint16_t>(rel));
    }
  } else if (is_press && w->lbx_prompt && id != w->lbx_prompt &&
             !((is_button(w, id) || id == w->maxprompt) && (w->pws_flags4 & pws4_keep_list))) {
    // A press elsewhere closes the open list.
    paint_lbx_button(0, w->lbx_prompt, w->lbx_line);
    id = line = 0;
    s.result = mouse_repaint;
    set_pmt_event(w, code == mouse_double ? 33 : 6);
    w->button_held = 0;
    if (w->pws_flags12 & pws12_self_queue) put_auto_spec_key(w, mouse_press);
    w->lbx_closed_prompt = w->lbx_prompt;
    w->lbx_closed_line = w->lbx_line;
    if (!(w->pws_flags4 & pws4_keep_list)) w->lbx_prompt = w->lbx_line = 0;
    s.next = mouse_step::output;
    return true;
  }
  if (w->lbx_prompt) paint_lbx_button(1, w->lbx_prompt, w->lbx_line);
  // Step 7: a drag leaving its prompt becomes a cursor key.
  if (code != mouse_press && code != mouse_before_input && w->button_held && w->drag_prompt &&
      is_prompt(w, id) && id != w->cur_prompt && !shown_only(w, id) &&
      (p->flags & (pr_control | pr_no_drag)) != (pr_control | pr_no_drag)) {
    id = w->drag_prompt;
    line = w->drag_line;
    if (const uint16_t key = drag_key(w)) w->mouse_code = key;
    s.result = mouse_none;
    s.next = mouse_step::output;
    return true;
  }
  // In button-only mode a press on nothing answers the default button below.
  if (is_press && id == 0 && !w->thumb_prompt && !(w->pws_flags3 & pws3_button_only)) {
    w->close_popup = (w->popup_active && w->ovl_depth && w->hot_prompt == 0) ? 1 : 0;
    s.next = mouse_step::final_step;
    return true;
  }
  // Step 8: scroll bars. The key wait marks the button held only for the presses it answers
  // itself; a press that ended a prompt's input comes here unmarked. On a bar, with the button
  // still down, it is held from here until the key wait takes the release: the bar's event goes
  // to the prompt's functions and a thumb drag follows the mouse meanwhile.
  if (is_press && !w->button_held && scroll_bar(w, id) && left_button_is_down()) w->button_held = 1;
  if (w->button_held && (scroll_bar(w, id) || w->thumb_prompt) && code != mouse_before_input) {
    if (w->thumb_prompt) id = w->thumb_prompt;
    const int32_t before = get_thumb_position(static_cast<uint16_t>(id));
    do_scrollbar(static_cast<uint16_t>(id), mouse_bar_region(w, id, part));
    if (counts_lines(w, id)) line = get_thumb_position(static_cast<uint16_t>(id)) + 1;
    s.scroll_mark = true;
    const uint16_t ev = pmt_event(w);
    if (ev == 40 && get_thumb_position(static_cast<uint16_t>(id)) == before) {
      s.next = mouse_step::final_step;
    } else {
      if (ev >= 41 && ev <= 44) prompt(0x12000, static_cast<uint16_t>(id));
      s.result = mouse_repaint;
      s.next = mouse_step::output;
    }
    return true;
  }
  return false;
}

// Step 9: hot bitmaps and drill-down links under the mouse; the help window, or a link in it,
// shown again.
void mouse_links(mouse_call &s) {
  PWS *w = s.w;
  const uint16_t code = s.code;
  const int32_t id = s.id, line = s.line;
  if (code == mouse_before_input) {
    // The edit loop asks before its input: the looks only.
  } else if (is_prompt(w, id)) {
    if (code == mouse_press && (w->pws_flags3 & pws3_link_armed) && w->link_value[0])
      dd_drill_down();
    if (!(w->pws_flags9 & pws9_no_link_hover) && !w->host_mouse_flag && !w->button_held)
      dd_link_hover(static_cast<uint16_t>(id), static_cast<int16_t>(line));
  } else {
    // Off every prompt the link under the mouse is gone too.
    w->link_value[0] = 0;
    if (!w->button_held) dd_unhighlight();
  }
  // The help window under the mouse, or a link in it, is shown again.
  const bool help_hit = id >= help_first && !(w->pws_flags6 & pws6_no_help_hits) &&
                        code != mouse_press && code != mouse_release && !w->button_held;
  if (help_hit || (w->pws_flags7 & pws7_link_hot)) {
    for (int again = 0; again < 8; ++again) {
      if (w->link_block) sb_free_module(w->link_block);
      w->link_block = nullptr;
      w->pws_flags7 &= ~pws7_link_hot;
      const uint32_t f5 = w->pws_flags5 & pws5_show_again, f2 = w->pws_flags2 & pws2_wait_shown;
      w->pws_flags5 |= pws5_show_again;
      w->pws_flags2 |= pws2_wait_shown;
      help();
      w->pws_flags5 = (w->pws_flags5 & ~pws5_show_again) | f5;
      w->pws_flags2 = (w->pws_flags2 & ~pws2_wait_shown) | f2;
      if (id >= help_first || !(w->pws_flags7 & pws7_link_hot)) break;
    }
  }
}

// The old hot prompt or button loses its look.
void old_hot_off(mouse_call &s) {
  PWS *w = s.w;
  const int32_t id = s.id;
  const int32_t old = w->hot_id;
  if (!old || old == id || old == w->cur_prompt) return;
  if (is_prompt(w, old) && same_group(w, old, w->cur_prompt)) {
    // A line of the current list: its frame goes back to the display look, and the bar line
    // of the list is framed again.
    prompt_rec *o = pws_prompt_of(w, old);
    hot_spot_onoff(static_cast<uint16_t>((o->page_lines > 1 ? hso_rows : 0) | hso_full_right),
                   &o->mask, w->display_mask_set, static_cast<uint16_t>(old), 1, 0);
    prompt_rec *hp = pws_prompt_of(w, id);
    if (hp && hp->group && hp->group == w->bar_group && w->bar_line) {
      prompt_rec *lead = pws_prompt_of(w, hp->group);
      const int top = lead && lead->top_line ? lead->top_line : 1;
      hot_spot_onoff(0x48, &o->mask, w->prompt_mask_set, static_cast<uint16_t>(old),
                     w->bar_line - top + 1, 0);
    }
  } else if (is_prompt(w, old)) {
    prompt_rec *o = pws_prompt_of(w, old);
    const uint16_t f = o->page_lines > 1 ? hot_rows : 0;
    if ((static_cast<uint64_t>(o->patch.colour1) >> 32) & hot_style_hover)
      prompt(pmt_op_patch, static_cast<uint16_t>(old));
    prompt_mouse_turnon(f, static_cast<uint16_t>(old));
  } else if (button_rec *b = button_of(w, old); b && !(b->flags & btn_no_redraw)) {
    prompt_mouse_turnon(0, static_cast<uint16_t>(old));
  }
}

// With the button held over a prompt: its pressed look, a drag that starts, and in a list the
// line under the mouse as the bar line.
void held_over_prompt(mouse_call &s, bool is_press) {
  PWS *w = s.w;
  const int32_t id = s.id, line = s.line;
  if (is_press) cycle_choice(w, id, line);
  const uint16_t cp = w->cur_prompt, cl = w->cur_line;
  w->press_line = cl;
  w->pws_flags3 |= id == w->pressed_id ? pws3_press_held : pws3_press_other;
  // A drag starts once the mouse has moved more than 3 pixels from the press.
  const bool moved = std::abs(w->mouse_x - w->press_x) > 3 || std::abs(w->mouse_y - w->press_y) > 3;
  if (id == w->pressed_id && !shown_only(w, id) && s.part == hit_mask_inside && !w->popup_active &&
      (moved || w->drag_started == 1)) {
    w->drag_prompt = static_cast<uint16_t>(id);
    w->drag_line = static_cast<uint16_t>(line);
    w->drag_started = 1;
  } else {
    w->drag_started = 0;
  }
  prompt_rec *hp = pws_prompt_of(w, id);
  if (hp->group && line > 0) {
    // In a list the line under the mouse becomes the bar line.
    painter(w, 0x4048, static_cast<uint16_t>(id), static_cast<uint16_t>(line));
    pmt_paint_hooks h{};
    pmt_paint_hooks_now(&h);
    w->cur_prompt = static_cast<uint16_t>(id);
    w->cur_line = static_cast<uint16_t>(line);
    if (h.hi_lo_bar) h.hi_lo_bar(1, 8);
  } else if (line > 0 && w->last_paint_x != w->mouse_x) {
    painter(w, 0x4048, static_cast<uint16_t>(id), static_cast<uint16_t>(line));
    w->last_paint_x = w->mouse_x;
  }
  w->cur_prompt = cp;
  w->cur_line = cl;
  w->pws_flags3 &= ~(pws3_press_held | pws3_press_other);
}

// Step 10: the looks of what lies under the mouse, and of what it left.
void mouse_looks(mouse_call &s, bool is_press) {
  PWS *w = s.w;
  const uint16_t code = s.code;
  int32_t &id = s.id;
  const int32_t line = s.line;
  if ((w->pws_flags3 & pws3_button_only) && is_press && id == 0)
    id = w->default_answer ? mouse_button_base : mouse_button_base + 1;
  const bool same = (id == w->hot_id || id == w->pressed_id) && id != 0;
  if (same && !s.force && !w->button_held) {
    w->hot_id = w->last_hot_id = static_cast<uint16_t>(id);
    w->last_hot_line = static_cast<uint16_t>(line);
    s.next = mouse_step::final_step;
    return;
  }
  old_hot_off(s);
  w->hot_id = 0;
  // A pressed look that moves elsewhere is taken off.
  if (w->pressed_id && w->pressed_id != id && w->pressed_id < help_first) {
    if (button_rec *b = button_of(w, w->pressed_id); b)
      display_button(w->pressed_id, 1);
    else if (is_prompt(w, w->pressed_id) && w->pressed_id != w->cur_prompt)
      painter(w, 3, w->pressed_id, 1);
  }
  if (id >= 1 && id < mouse_button_base) {
    w->hot_id = w->last_hot_id = static_cast<uint16_t>(id);
    w->last_hot_line = static_cast<uint16_t>(line);
    if (w->maxprompt == 0) {
      msg_show(msg_notice, "PWS->maxprompt is 0");
      w->maxprompt = static_cast<uint16_t>(id);
    }
  }
  if (!w->button_held) {
    w->pressed_id = 0;
    if (id && id < help_first) prompt_mouse_turnon(hot_on, static_cast<uint16_t>(id));
    if (w->cur_prompt && w->cur_prompt != id && is_prompt(w, id))
      prompt_mouse_turnon(hot_on, w->cur_prompt);
  } else if (is_prompt(w, id)) {
    held_over_prompt(s, is_press);
  }
  if (code == mouse_release || code == mouse_double) {
    s.result = s.scroll_mark ? mouse_repaint : mouse_goto;
    s.next = mouse_step::output;
  } else {
    s.next = mouse_step::final_step;
  }
}

// Steps 5 to 10: what lies under the mouse, and what it does there.
void mouse_evaluate(mouse_call &s) {
  PWS *w = s.w;
  const uint16_t code = s.code;
  int32_t &id = s.id, &line = s.line;
  // Step 5: what lies under the mouse.
  if (!s.substituted) hit(w, &id, &line, &s.part);
  if (code == mouse_press) {
    w->press_part = static_cast<uint16_t>(s.part);
    if ((w->pws_flags3 & pws3_button_only) && !is_button(w, id)) id = line = 0;
  }
  if (line < 0) {
    w->hot_button_line = static_cast<uint16_t>(-line);
  } else if (is_button(w, id) && line > 0 && !s.substituted) {
    w->hot_button_line = 1;
  }
  const bool is_press = code == mouse_press || code == mouse_double;
  if (id >= help_first) {
    w->mouse_code = mouse_nudge;
  } else if (mouse_lists_and_bars(s, is_press)) {
    return;
  }
  // Step 9: hot bitmaps and links.
  if (!w->button_held && !w->host_mouse_flag && id < help_first)
    hot_bitmap_track(static_cast<uint16_t>(id), s.part);
  if (code == mouse_before_input && id == w->hot_id) {
    s.next = mouse_step::final_step;
    return;
  }
  mouse_links(s);
  mouse_looks(s, is_press);
}

// Step 11: the cursor goes to the hit. A button is no place for it: the line a button answers
// is its code ('Y' is 89), not a line of the current prompt.
void mouse_to_cursor(mouse_call &s) {
  PWS *w = s.w;
  int32_t &id = s.id, &line = s.line;
  if (id < mouse_button_base) w->cur_line = static_cast<uint16_t>(line);
  if (w->drag_prompt && w->sel_start_col && id != w->drag_prompt && is_prompt(w, id)) {
    w->cur_prompt = w->drag_prompt;
    w->cur_line = w->drag_line;
    id = w->drag_prompt;
    line = w->drag_line;
  }
  w->hot_id = w->pressed_id = 0;
  s.result = s.scroll_mark ? mouse_repaint : mouse_goto;
  s.next = mouse_step::output;
}

// Step 12: the answer when no step gave one.
void mouse_final(mouse_call &s) {
  PWS *w = s.w;
  const uint16_t code = s.code;
  const int32_t id = s.id, line = s.line;
  if ((code == mouse_press || code == mouse_tooltip || code == mouse_cursor_move) &&
      is_prompt(w, id)) {
    if (s.scroll_mark) {
      s.result = mouse_repaint;
    } else if (scroll_bar(w, id)) {
      s.result = mouse_none;
    } else {
      w->cur_prompt = static_cast<uint16_t>(id);
      w->cur_line = static_cast<uint16_t>(line);
      s.result = mouse_goto;
    }
  } else {
    s.result = s.scroll_mark                                      ? mouse_repaint
               : (code == mouse_ask_530 || code == mouse_ask_531) ? mouse_asked
                                                                  : mouse_none;
  }
}

}  // namespace

uint16_t standard_mouse(int16_t *prompt_arg, int16_t *line_arg) {
  PWS *w = pws_preamble();
  if (!w || !prompt_arg || !line_arg) return mouse_none;
  // The whole screen is being painted: nothing is looked at now.
  if (static_cast<uint16_t>(w->paint_done) == 0xFFFF) return mouse_none;
  exclude_guard keep_out(w);
  mouse_call s{w, *prompt_arg < 0, w->mouse_code};
  mouse_by_code(s);
  if (s.next == mouse_step::eval) mouse_evaluate(s);
  if (s.next == mouse_step::cursor) mouse_to_cursor(s);
  if (s.next == mouse_step::final_step) mouse_final(s);
  // Step 13: what is hot and pressed now.
  if (s.id < help_first) {
    w->hot_id = static_cast<uint16_t>(s.id);
    w->pressed_id = w->button_held ? static_cast<uint16_t>(s.id) : 0;
  } else {
    w->hot_id = w->pressed_id = w->last_hot_id = w->last_hot_line = 0;
  }
  *prompt_arg = static_cast<int16_t>(s.id);
  *line_arg = static_cast<int16_t>(s.line);
  return s.result;
}

void mouse_highlight(int16_t on) {
  PWS *w = pws_preamble();
  if (!w) return;
  if (on) {
    const uint16_t code = w->mouse_code;
    w->mouse_code = mouse_nudge;
    int32_t id = 0, line = 0, part = 0;
    hit(w, &id, &line, &part);
    w->mouse_code = code;
    if (is_prompt(w, id)) prompt_mouse_turnon(hot_on, static_cast<uint16_t>(id));
    return;
  }
  prompt_mouse_turnon(0, w->hot_id);
  if (is_prompt(w, w->pressed_id)) painter(w, 3, w->pressed_id, 1);
  w->hot_id = w->pressed_id = 0;
}

}  // extern "C"
