// Scroll bars: range and thumb of bar prompts, presses on their regions turned into scroll
// events, the thumb drag, and the ready-made handler that moves a coupled group's line with its
// vertical bar.
#include "screen/mouse/scroll_bars.h"

#include <algorithm>
#include <cmath>

#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/region.h"
#include "platform/ui/keys.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"

namespace {

gfx_dc *dc_of(void *p) {
  return static_cast<gfx_dc *>(p);
}

// Only scroll bars are changed here: on any other prompt the mask's scroll_value is its text
// shift and its x and y place its input.
prompt_rec *bar_of(PWS *w, uint32_t n) {
  prompt_rec *p = pws_prompt_slot(w, n);
  return p && pr_is_scroll_bar(p) ? p : nullptr;
}

bool hidden(const prompt_rec *p) {
  if (p->shown == 1) return true;
  if (p->shown == 255) return false;
  return p->flags & pr_hidden;
}

bool horizontal(const prompt_rec *p) {
  return p->flags & pr_horizontal;
}

bool free_bar(const prompt_rec *p) {
  return (p->flags & pr_free_bar) && (p->flags & pr_vbar) == pr_vbar;
}

uint16_t &pmt_event(PWS *w) {
  return w->pmt_ctl.exit_code;
}

// Where the track starts, and how far the thumb can travel along it (0 when the thumb fills it).
int track_start(const prompt_rec *p) {
  return horizontal(p) ? p->patch.x + p->patch.edge_left : p->patch.y + p->patch.edge_top;
}
int track_length(const prompt_rec *p) {
  const int n = horizontal(p)
                    ? p->patch.width - p->mask.width - p->patch.edge_right - p->patch.edge_left
                    : p->patch.height - p->mask.height - p->patch.edge_bottom - p->patch.edge_top;
  return std::max(n, 0);
}

uint16_t clamp_u16(int v) {
  return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
}

// The place the thumb shows: for a backward bar the range less the stored position.
int32_t shown_position(const prompt_rec *p) {
  return (p->flags & pr_backwards) ? p->patch.scroll_value - p->mask.scroll_value
                                   : p->mask.scroll_value;
}

bool left_button_down() {
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  return h.key_state && (h.key_state(ui_vk_lbutton) & 0x8000);
}

// Fills rectangle r with brush on dc with no clip in the way; the clip in force is put back.
int fill_unclipped(gfx_dc *dc, const gfx_rect &r, gfx_brush *brush) {
  gfx_region *kept = gfx_region_create_empty();
  const bool had = kept && gfx_get_clip(dc, kept) == 1;
  gfx_select_clip(dc, nullptr);
  const int res = gfx_fill_rect(dc, &r, brush);
  if (had) gfx_select_clip(dc, kept);
  gfx_region_delete(kept);
  return res;
}

// The help window shown over the screen, when it overlaps r.
const msg_help_window *help_over(PWS *w, const gfx_rect &r) {
  if (!w->help_shown || !w->help_window || sb_module_check(w->help_window) != mmd_ok)
    return nullptr;
  const auto *h = reinterpret_cast<const msg_help_window *>(w->help_window->data);
  if (!h->save_dc || h->width <= 0 || h->height <= 0) return nullptr;
  const bool apart =
      r.right <= h->x || r.left >= h->x + h->width || r.bottom <= h->y || r.top >= h->y + h->height;
  return apart ? nullptr : h;
}

// The background copy under a help window holds the help window's image: the fill goes into
// the screen area the help window keeps for itself instead, so that it shows when the help
// window goes, and the copy keeps the help window.
void fill_back(PWS *w, gfx_dc *back, const gfx_rect &r, gfx_brush *brush) {
  const msg_help_window *h = help_over(w, r);
  gfx_dc *spare = h ? gfx_dc_create_image(h->width, h->height, gfx_image_rgb24, nullptr) : nullptr;
  if (!spare) {
    fill_unclipped(back, r, brush);
    return;
  }
  auto *under = static_cast<gfx_dc *>(h->save_dc);
  gfx_bit_blt(spare, 0, 0, h->width, h->height, back, h->x, h->y, gfx_rop_srccopy);
  gfx_bit_blt(back, h->x, h->y, h->width, h->height, under, 0, 0, gfx_rop_srccopy);
  fill_unclipped(back, r, brush);
  gfx_bit_blt(under, 0, 0, h->width, h->height, back, h->x, h->y, gfx_rop_srccopy);
  gfx_bit_blt(back, h->x, h->y, h->width, h->height, spare, 0, 0, gfx_rop_srccopy);
  gfx_dc_destroy(spare);
}

// Fills the thumb's rectangle with brush on the drawing context and, when that is the window,
// on the background copy too. A failed fill on the window is tried once more.
void fill_thumb(PWS *w, const prompt_cell &c, gfx_brush *brush) {
  if (!brush || !c.width || !c.height) return;
  const gfx_rect r{c.x, c.y, c.x + c.width, c.y + c.height};
  gfx_dc *dc = dc_of(w->hdc_draw);
  if (!dc) return;
  if (fill_unclipped(dc, r, brush) != 0 && dc == w->hdc_window) {
    sb_sleep(1);
    if (host_refresh_dc(w) && (dc = dc_of(w->hdc_draw)) != nullptr) fill_unclipped(dc, r, brush);
  }
  gfx_dc *back = dc_of(w->hdc_back);
  if (dc && dc == w->hdc_window && back && back != dc) fill_back(w, back, r, brush);
}

// The thumb's old place in the track's own checkered look.
void erase_thumb(PWS *w, const prompt_rec *p) {
  global_block *gb = globals_block();
  uint32_t colour = gb->scroll_set[0];
  if (colour == 0) colour = 0x010101;
  fill_thumb(w, p->mask, want_brush(-static_cast<int32_t>(colour)));
}

// A thumb that stands out of the bar across its travel leaves pixels the bar's own repaint
// does not cover: those go back to the background first.
void erase_overhang(PWS *w, const prompt_rec *p) {
  const bool over = horizontal(p) ? p->mask.height > p->patch.height
                                  : (p->flags & pr_bitmap) && p->mask.width > p->patch.width;
  if (over) fill_thumb(w, p->mask, static_cast<gfx_brush *>(globals_block()->bg_border_brush));
}

// Clip of both contexts to rect (left, top, right, bottom); null removes it.
void clip_both(PWS *w, const gfx_region *rgn) {
  if (w->hdc_window) gfx_select_clip(dc_of(w->hdc_window), rgn);
  if (w->hdc_back && w->hdc_back != w->hdc_window) gfx_select_clip(dc_of(w->hdc_back), rgn);
}

// Repaints the bar's patch (track and arrows) and mask (thumb) after a drag step, drawing only
// where the thumb was and where it is now.
void repaint_moved(PWS *w, prompt_rec *p, uint16_t bar, const prompt_cell &old) {
  gfx_region *rgn = gfx_region_create_rect(old.x, old.y, old.x + old.width, old.y + old.height);
  gfx_region *now = gfx_region_create_rect(p->mask.x, p->mask.y, p->mask.x + p->mask.width,
                                           p->mask.y + p->mask.height);
  if (rgn && now) gfx_region_combine(rgn, rgn, now, gfx_rgn_or);
  const uint32_t keep3 = w->pws_flags3;
  w->pws_flags3 &= ~pws3_no_paint;
  if (rgn) clip_both(w, rgn);
  w->pws_flags4 |= pws4_bar_paint;
  prompt(pmt_op_patch, bar);
  w->pws_flags4 |= pws4_bar_paint;
  prompt(pmt_op_mask, bar);
  if (rgn) clip_both(w, nullptr);
  w->pws_flags3 = (w->pws_flags3 & ~pws3_no_paint) | (keep3 & pws3_no_paint);
  gfx_region_delete(rgn);
  gfx_region_delete(now);
}

// Whether the end-of-travel test stops a held press: the bar reached the end the event moves
// towards, or a track press brought the thumb to the mouse.
bool travel_ends(PWS *w, const prompt_rec *p, int32_t position, int32_t range, int old_coord,
                 int new_coord) {
  const uint16_t ev = pmt_event(w);
  const bool h = horizontal(p);
  const uint16_t back_arrow = h ? sbar_ev_left : sbar_ev_up;
  const uint16_t fwd_arrow = h ? sbar_ev_right : sbar_ev_down;
  const uint16_t back_track = h ? sbar_ev_page_left : sbar_ev_page_up;
  const uint16_t fwd_track = h ? sbar_ev_page_right : sbar_ev_page_down;
  if ((ev == back_arrow || ev == back_track) && position == 0) return true;
  if ((ev == fwd_arrow || ev == fwd_track) && position == range) return true;
  if (ev != back_track && ev != fwd_track) return false;
  const int mouse = h ? w->mouse_x : w->mouse_y;
  const int thumb = h ? p->mask.width : p->mask.height;
  if (new_coord < old_coord) return new_coord <= mouse;
  if (new_coord > old_coord) return new_coord + thumb >= mouse;
  return false;
}

}  // namespace

extern "C" {

void set_scrollbar_range(uint16_t bar, int32_t range) {
  PWS *w = pws_preamble();
  if (prompt_rec *p = bar_of(w, bar)) p->patch.scroll_value = range;
}

int32_t get_thumb_range(uint16_t bar) {
  const prompt_rec *p = pws_prompt_slot(pws_preamble(), bar);
  return p ? p->patch.scroll_value : 0;
}

int32_t get_thumb_position(uint16_t bar) {
  const prompt_rec *p = pws_prompt_slot(pws_preamble(), bar);
  return p ? p->mask.scroll_value : 0;
}

uint16_t set_thumb_position(uint16_t bar, int32_t position, int32_t range) {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  if (w->pws_flags9 & pws9_swallow) {
    w->pws_flags9 &= ~pws9_swallow;
    return 0xFFFE;
  }
  prompt_rec *p = bar_of(w, bar);
  if (!p) return 0xFFFE;
  const bool held = w->button_held != 0;
  const bool keep_stored = w->pws_flags10 & pws10_keep_stored;
  if (bar == w->thumb_prompt && held && !keep_stored) return 0xFFFE;
  // Another thread painting this work space wins: the bar is drawn again by whoever paints next.
  if ((w->dc_lock.load() & 1) && !dc_lock_held(w)) return 0xFFFE;
  dc_guard lock(w);

  if (!held && w->bar_tile) {
    sb_free_module(w->bar_tile);
    w->bar_tile = nullptr;
  }
  if (held && !keep_stored) {
    const bool same_range = range == -1 || range == -2 || range == p->patch.scroll_value;
    const bool same_position = position == -1 || position == p->mask.scroll_value;
    if (same_range && same_position) {
      // A held press at the end moves nothing: it still ends the repeat.
      const int coord = horizontal(p) ? p->mask.x : p->mask.y;
      if (bar == w->stop_bar &&
          travel_ends(w, p, p->mask.scroll_value, p->patch.scroll_value, coord, coord)) {
        w->scroll_stop = horizontal(p) ? scroll_stop_horz : scroll_stop_vert;
        w->scroll_repeat = 0;
      }
      return 0xFFFE;
    }
  }
  const uint16_t kept_stop_bar = w->stop_bar, kept_x = w->thumb_drawn_x, kept_y = w->thumb_drawn_y;
  const uint8_t kept_stop = w->scroll_stop;

  const bool dragging = w->thumb_prompt != 0 && held;
  bool erased = false;
  if (!dragging) {
    w->thumb_prompt = 0;
    w->grab_offset = 0;
  }
  if (dragging || !w->bar_tile) {
    erase_thumb(w, p);
    erased = true;
  } else {
    sb_free_module(w->bar_tile);
    w->bar_tile = nullptr;
  }
  if (!held) {
    w->scroll_stop = scroll_stop_none;
    w->stop_bar = 0;
  }

  int32_t r = (range == -1 || range == -2) ? p->patch.scroll_value : range;
  if (r < 0) r = 0;
  const int32_t pos = position == -1 ? p->mask.scroll_value : position;
  const bool backwards = p->flags & pr_backwards;
  const int32_t shown = std::clamp<int64_t>(backwards ? int64_t{r} - pos : pos, 0, r);
  const int32_t stored = backwards ? r - shown : shown;
  if (!keep_stored) {
    p->mask.scroll_value = stored;
    p->patch.scroll_value = r ? r : 1;
    w->bar_position = stored;
    w->bar_range = p->patch.scroll_value;
  }

  const int old_coord = horizontal(p) ? w->thumb_drawn_x : w->thumb_drawn_y;
  const int coord =
      track_start(p) + static_cast<int>(int64_t{track_length(p)} * shown / (r ? r : 1));
  if (horizontal(p))
    p->mask.x = clamp_u16(coord);
  else
    p->mask.y = clamp_u16(coord);
  if (bar == w->stop_bar) {
    if (travel_ends(w, p, stored, r, old_coord, coord))
      w->scroll_stop = horizontal(p) ? scroll_stop_horz : scroll_stop_vert;
  } else {
    w->stop_bar = bar;
  }
  w->thumb_drawn_x = p->mask.x;
  w->thumb_drawn_y = p->mask.y;

  if (range != -2) {
    w->scroll_done = 0;
    const uint16_t group = p->group;
    const uint32_t keep4 = w->pws_flags4;
    p->group = 0;  // the bar alone, not its coupled row
    w->pws_flags4 |= pws4_no_shrink | pws4_bar_paint;
    prompt(pmt_op_mask, bar);
    w->pws_flags4 = (w->pws_flags4 & ~(pws4_no_shrink | pws4_bar_paint)) |
                    (keep4 & (pws4_no_shrink | pws4_bar_paint));
    p->group = group;
  }

  if (dragging) {
    w->stop_bar = kept_stop_bar;
    w->thumb_drawn_x = kept_x;
    w->thumb_drawn_y = kept_y;
    w->scroll_stop = kept_stop;
  }
  if (w->scroll_stop) w->scroll_repeat = 0;
  if (erased && w->brush_replaced) {
    auto *brush = static_cast<gfx_brush *>(w->brush_replaced);
    if (w->hdc_window) gfx_select_brush(dc_of(w->hdc_window), brush);
    if (w->hdc_back) gfx_select_brush(dc_of(w->hdc_back), brush);
    w->cur_brush = w->brush_replaced;
  }
  return 0xFFFE;
}

uint16_t do_scrollbar(uint16_t bar, int32_t region) {
  PWS *w = pws_preamble();
  prompt_rec *p = bar_of(w, bar);
  if (!p) return 0xFFFE;
  static const uint16_t events[] = {sbar_ev_drag,      sbar_ev_page_left, sbar_ev_page_right,
                                    sbar_ev_left,      sbar_ev_right,     sbar_ev_page_up,
                                    sbar_ev_page_down, sbar_ev_up,        sbar_ev_down};
  if (region == sbar_thumb) {
    pmt_event(w) = sbar_ev_drag;
    drag_thumb(bar);
  } else if (region >= sbar_left_track && region <= sbar_down_arrow) {
    // A bar that reached its end makes no more events of its kind while the button stays held.
    const bool horz = region <= sbar_right_arrow;
    const bool stopped = w->scroll_stop == (horz ? scroll_stop_horz : scroll_stop_vert);
    if (!stopped) {
      if (region == sbar_left_arrow || region == sbar_right_arrow || region == sbar_up_arrow ||
          region == sbar_down_arrow)
        w->scroll_done = 1;
      pmt_event(w) = events[region];
      w->scroll_repeat = w->key_code;
      w->scroll_stop = scroll_stop_none;
    }
  } else if (region == sbar_cancel) {
    cancel_thumb_drag(w, bar);
    pmt_event(w) = sbar_ev_cancel;
    w->scroll_stop = scroll_stop_none;
  } else {
    w->scroll_repeat = w->key_code;
    w->scroll_stop = scroll_stop_none;
  }
  w->bar_position = p->mask.scroll_value;
  w->bar_range = p->patch.scroll_value;
  w->pws_flags6 |= pws6_pressed;
  w->last_scroll_bar = bar;
  return 0xFFFE;
}

void cancel_thumb_drag(PWS *w, uint16_t bar) {
  prompt_rec *p = bar_of(w, bar);
  if (!p) return;
  const int32_t range = p->patch.scroll_value;
  const int32_t start = w->drag_start_position;
  p->mask.scroll_value = (p->flags & pr_backwards) ? range - start : start;
  if (horizontal(p))
    p->mask.x = w->drag_thumb_start;
  else
    p->mask.y = w->drag_thumb_start;
  w->thumb_prompt = 0;
  const int16_t grab = w->grab_offset;
  // Repaint only: with the button still held a call that changes nothing stored would
  // otherwise leave the thumb drawn where the drag had taken it.
  const uint32_t keep10 = w->pws_flags10 & pws10_keep_stored;
  w->pws_flags10 |= pws10_keep_stored;
  set_thumb_position(bar, -1, -1);
  w->pws_flags10 = (w->pws_flags10 & ~pws10_keep_stored) | keep10;
  w->grab_offset = grab;
  w->thumb_prompt = bar;
  w->cancelled_bar = bar;
}

uint16_t drag_thumb(uint16_t bar) {
  PWS *w = pws_preamble();
  prompt_rec *p = bar_of(w, bar);
  if (!p || !left_button_down()) return 0xFFFE;
  const bool h = horizontal(p);
  const int mouse = h ? w->mouse_x : w->mouse_y;
  const int thumb_coord = h ? p->mask.x : p->mask.y;
  const int thumb_size = h ? p->mask.width : p->mask.height;

  w->thumb_prompt = bar;
  if (bar != w->drag_bar || w->drag_thumb_start == 0 || w->grab_offset <= 0) {
    w->drag_bar = bar;
    w->grab_offset = static_cast<int16_t>(std::max(mouse - thumb_coord, 0));
    w->drag_thumb_start = static_cast<uint16_t>(thumb_coord);
    w->drag_start_position = shown_position(p);
  }

  const int start = track_start(p);
  const int length = track_length(p);
  const int32_t range = p->patch.scroll_value;
  int t = 0;
  int32_t position = 0;
  if (range != 0) {
    t = static_cast<int16_t>(mouse - start - w->grab_offset);
    if (t < 0) {
      if (!h) w->grab_offset = static_cast<int16_t>(std::max(w->grab_offset + t, 0));
      t = 0;
    } else if (t > length) {
      if (!h)
        w->grab_offset = static_cast<int16_t>(std::min(w->grab_offset + (t - length), thumb_size));
      t = length;
      position = range;
    } else if (length > 0) {
      int64_t v = static_cast<int64_t>(static_cast<double>(t) / length * range * 100.0);
      sb_div_round(&v, 100, 0);
      position = static_cast<int32_t>(std::clamp<int64_t>(v, 0, range));
    }
  }
  const int coord = start + t;
  const int new_x = h ? coord : p->mask.x, new_y = h ? p->mask.y : coord;
  p->mask.scroll_value = (p->flags & pr_backwards) ? range - position : position;

  if (new_x == w->thumb_drawn_x && new_y == w->thumb_drawn_y) {
    w->scroll_stop = scroll_stop_still;
    return 0xFFFE;
  }
  erase_overhang(w, p);
  w->scroll_stop = scroll_stop_none;
  const prompt_cell old = p->mask;
  p->mask.x = clamp_u16(new_x);
  p->mask.y = clamp_u16(new_y);
  w->thumb_drawn_x = p->mask.x;
  w->thumb_drawn_y = p->mask.y;
  w->pws_flags4 |= pws4_no_shrink;
  repaint_moved(w, p, bar, old);
  w->bar_position = p->mask.scroll_value;
  w->pws_flags4 &= ~(pws4_no_shrink | pws4_bar_paint);
  return 0xFFFE;
}

void connect_scrollbar() {
  PWS *w = pws_preamble();
  if (!w || !w->cur_prompt || !w->cur_line) return;
  const prompt_rec *cp = pws_prompt_slot(w, w->cur_prompt);
  if (!cp || !cp->group) return;
  const uint16_t g = cp->group;
  int32_t longest = 0;
  for (uint32_t i = g; i <= static_cast<uint32_t>(pws_prompts); ++i) {
    prompt_rec *p = pws_prompt_slot(w, i);
    if (!p || p->group != g) break;
    if (pr_is_vbar(p) && !free_bar(p)) {
      set_scrollbar_range(static_cast<uint16_t>(i), longest);
      set_thumb_position(static_cast<uint16_t>(i), w->cur_line - 1, longest);
    } else if (!hidden(p) && w->screen_data) {
      longest = std::max(longest, fld_text_count(w->screen_data, static_cast<int16_t>(i)));
    }
  }
}

uint16_t vert_scrollbar_block() {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  const uint16_t bar = w->last_scroll_bar;
  prompt_rec *b = bar_of(w, bar);
  if (!b || free_bar(b)) return 0xFFFE;
  const prompt_rec *cp = pws_prompt_slot(w, w->cur_prompt);
  const uint16_t cur_group = cp ? cp->group : 0;
  if (b->group != cur_group) return 0xFFFE;
  const prompt_rec *first = b->group ? pws_prompt_slot(w, b->group) : b;
  const int32_t step = first && first->page_lines ? first->page_lines : 1;
  int32_t p = b->mask.scroll_value;
  int32_t r = b->patch.scroll_value;
  if (r == 0) {
    const uint16_t thumb = w->thumb_prompt;
    w->thumb_prompt = 0;
    connect_scrollbar();
    w->thumb_prompt = thumb;
    r = b->patch.scroll_value;
    p = b->mask.scroll_value;
  }
  const uint16_t ev = pmt_event(w);
  bool moves = true;
  switch (ev) {
    case sbar_ev_up:
      p = std::max(p - 1, 0);
      break;
    case sbar_ev_down:
      p = std::min(p + 1, r);
      break;
    case sbar_ev_page_up:
      p = std::max(p - step, 0);
      break;
    case sbar_ev_page_down:
      p = std::min(p + step, r);
      break;
    case sbar_ev_drag:
      break;
    default:
      moves = false;
      break;
  }
  if (moves) {
    const uint16_t line = clamp_u16(p + 1);
    if (w->cur_line != line)
      w->cur_line = line;
    else if (!w->button_held)
      return 0xFFFE;
  }
  set_thumb_position(bar, p, -1);
  if (w->click_prompt == bar) {
    w->click_prompt = 0;
    w->click_line = w->cur_line;
  }
  w->pws_flags1 |= pws1_stay;
  return 0xFFFE;
}

void scroll_bars_install() {
  nav_services s = nav_current_services();
  s.thumb_position = get_thumb_position;
  nav_set_services(&s);
}

}  // extern "C"

namespace {
// The navigation loop finds the thumb of a group's bar as soon as the library is loaded.
const int installed = (scroll_bars_install(), 1);
}  // namespace
