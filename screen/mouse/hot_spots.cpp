// Hot spots and list-box buttons: the mouse-over look of prompts and buttons, the 3-D frame of a
// prompt or of one of its lines, hot bitmaps, and the list-box button with the automatic list.
#include "screen/mouse/hot_spots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/database.h"
#include "rt/field.h"
#include "screen/mouse/hot_spots_internal.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/nav_loop.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/bitmaps.h"
#include "screen/paint/buttons.h"
#include "screen/paint/prompt_cell.h"
#include "screen/paint/prompt_paint.h"

namespace {

std::mutex services_mutex;
hot_services services_now{};

hot_services current_services() {
  std::lock_guard<std::mutex> lock(services_mutex);
  return services_now;
}

// Saved screen strips: the pixels of a rectangle of the drawing context, put back when the look
// goes off. The tile owns its image.
struct hot_tile {
  int x, y, width, height;
  gfx_dc *image;
};

}  // namespace

// Tiles

void *hot_tile_save(PWS *w, int x, int y, int width, int height) {
  auto *dc = static_cast<gfx_dc *>(w ? w->hdc_draw : nullptr);
  if (!dc || width <= 0 || height <= 0) return nullptr;
  int err = 0;
  gfx_dc *img = gfx_dc_create_image(width, height, gfx_image_rgb24, &err);
  if (!img) return nullptr;
  gfx_bit_blt(img, 0, 0, width, height, dc, x, y, gfx_rop_srccopy);
  return new hot_tile{x, y, width, height, img};
}

void hot_tile_restore(PWS *w, void *tile) {
  auto *t = static_cast<hot_tile *>(tile);
  if (!t) return;
  if (w && w->hdc_draw) {
    dc_guard lock(w);
    dc_paint(w, [&](gfx_dc *dc) {
      return gfx_bit_blt(dc, t->x, t->y, t->width, t->height, t->image, 0, 0, gfx_rop_srccopy);
    });
  }
  hot_tile_drop(tile);
}

void hot_tile_drop(void *tile) {
  auto *t = static_cast<hot_tile *>(tile);
  if (!t) return;
  gfx_dc_destroy(t->image);
  delete t;
}

void hot_tiles_drop_all(prompt_rec *p) {
  if (!p) return;
  for (void *&tile : p->tiles) {
    hot_tile_drop(tile);
    tile = nullptr;
  }
}

namespace {

bool shown_only(const prompt_rec *p) {
  return p && (p->flags & pr_bitmap);
}

uint32_t low(int64_t c) {
  return static_cast<uint32_t>(static_cast<uint64_t>(c));
}
uint32_t high(int64_t c) {
  return static_cast<uint32_t>(static_cast<uint64_t>(c) >> 32);
}

void line_in(uint32_t colour, int x1, int y1, int x2, int y2, int width = 1) {
  want_brush(static_cast<int32_t>(colour & 0xFFFFFF));
  draw_line(static_cast<int16_t>(width), static_cast<int16_t>(x1), static_cast<int16_t>(y1),
            static_cast<int16_t>(x2), static_cast<int16_t>(y2));
}

// The colour of a side from the style word in use: t for its plain-line bit, else the slot of
// the first or the second of its edge bit groups; false when the side has no line.
bool side_colour(uint32_t style, uint32_t plain, uint32_t bits_a, int slot_a, uint32_t bits_b,
                 int slot_b, const uint32_t *set, uint32_t t, uint32_t *out) {
  if (style & plain) return *out = t, true;
  if (style & bits_a) return *out = set[slot_a], true;
  if (style & bits_b) return *out = set[slot_b], true;
  return false;
}

// The look of one cell: on draws the side lines over saved strips (tile slots base..base+3,
// left, top, right, bottom); off puts the strips back.
void cell_look(PWS *w, prompt_rec *p, const prompt_cell &c, int base, bool on, uint32_t style,
               const uint32_t *set, uint32_t t, bool first, bool last) {
  if (c.width == 0 || c.height == 0) return;
  if (!on) {
    // Newest first: a strip saved later may hold lines drawn after an earlier one was saved.
    for (int i = 3; i >= 0; --i) {
      void *&tile = p->tiles[base + i];
      if (tile) hot_tile_restore(w, tile);
      tile = nullptr;
    }
    return;
  }
  const int x = c.x, y = c.y, wd = c.width, ht = c.height;
  uint32_t col[4] = {};
  // Left, top, right, bottom; the outer sides of a group belong to its first and last member.
  const bool has[4] = {
      side_colour(style, first ? 0x80000 : 0, 0x880, 5, 0x8000, 6, set, t, &col[0]),
      side_colour(style, 0x20000, 0x220, 5, 0x2000, 6, set, t, &col[1]),
      side_colour(style, last ? 0x100000 : 0, 0x1100, 6, 0x10000, 5, set, t, &col[2]),
      side_colour(style, 0x40000, 0x440, 6, 0x4000, 5, set, t, &col[3]),
  };
  const int rect[4][4] = {{x, y - 1, 1, ht + 2},
                          {x, y, wd + 2, 1},
                          {x + wd - 1, y - 1, 1, ht + 2},
                          {x, y + ht - 1, wd, 1}};
  for (int i = 0; i < 4; ++i) {
    if (!has[i]) continue;
    // A look drawn again keeps the strip saved under the first one: that is the screen.
    void *&tile = p->tiles[base + i];
    if (!tile) tile = hot_tile_save(w, rect[i][0], rect[i][1], rect[i][2], rect[i][3]);
  }
  if (has[0]) line_in(col[0], x, y + ht, x, y);
  if (has[1]) line_in(col[1], x, y, x + wd, y);
  if (has[2]) line_in(col[2], x + wd - 1, y, x + wd - 1, y + ht);
  if (has[3]) line_in(col[3], x, y + ht - 1, x + wd, y + ht - 1);
}

// The range of prompts that share the look: the prompt alone, or the visible members of its
// group.
void look_range(PWS *w, uint16_t id, uint16_t *from, uint16_t *to) {
  *from = *to = id;
  prompt_rec *p = pws_prompt_of(w, id);
  if (!p || !p->group) return;
  uint16_t first = 0, last = 0;
  for (uint16_t n = p->group; n <= w->maxprompt; ++n) {
    prompt_rec *q = pws_prompt_of(w, n);
    if (!q || q->group != p->group) break;
    if ((q->flags & (pr_hidden | pr_bitmap)) || pr_is_scroll_bar(q)) continue;
    if (!first) first = n;
    last = n;
  }
  if (first) *from = first, *to = last;
}

}  // namespace

namespace {

// Stands in for the database library's list-button painter (db_paint_list_button), which is
// not on this machine. It lives here, not in our database library, because it paints the
// screen library's own button record into the work space's contexts. A list button's rows are
// the lines of its caption (line breaks 0xFE), bands of equal height across the button inside
// its edges: the given row (1 = first, 0 = none) in the set's face and text colours, the others
// in the display mask set's background and text colours.
void paint_list_rows(uint16_t id, const uint32_t *colours, const uint32_t *mask_colours,
                     uint16_t row) {
  PWS *w = pws_preamble();
  if (!w || !colours || !mask_colours || id < button_id_base || id >= button_id_end) return;
  const int slot = id - button_id_base;
  button_rec *b = w->buttons[slot];
  if (!b) return;
  const std::vector<std::string> rows = list_button_rows(b, slot);
  const prompt_cell &c = b->cell;
  const int x = c.x + c.edge_left, y = c.y + c.edge_top;
  const int wd = c.width - c.edge_left - c.edge_right;
  const int ht = c.height - c.edge_top - c.edge_bottom;
  const int n = static_cast<int>(rows.size());
  if (wd <= 0 || ht < n) return;
  const int h = ht / n;
  dc_guard lock(w);
  for (int k = 0; k < n; ++k) {
    const bool lit = row == k + 1;
    const int top = y + k * h;
    line_in(lit ? colours[1] : mask_colours[12], x, top, x + wd, top, h);
    const std::string &text = rows[static_cast<size_t>(k)];
    if (text.empty()) continue;
    const uint32_t ink = lit ? colours[3] : mask_colours[3];
    dc_paint(w, [&](gfx_dc *dc) {
      want_font(dc, ink, c.font, 0, c.font_size, 0);
      gfx_set_bk_mode(dc, gfx_bk_transparent);
      return gfx_text_out(dc, x + 2, top, text.c_str(), static_cast<int>(text.size()));
    });
  }
}

hot_services own_services() {
  hot_services s{};
  s.open_list = db_open_list;
  s.paint_list_button = paint_list_rows;
  return s;
}

}  // namespace

void hot_set_services(const hot_services *s) {
  std::lock_guard<std::mutex> lock(services_mutex);
  services_now = s ? *s : own_services();
}

extern "C" {

uint32_t hot_lighter(uint32_t colour) {
  auto up = [](uint32_t ch) { return std::min<uint32_t>(255, ch * 115 / 100); };
  return (colour & 0xFF000000) | up(colour & 0xFF) | (up((colour >> 8) & 0xFF) << 8) |
         (up((colour >> 16) & 0xFF) << 16);
}

uint16_t prompt_mouse_turnon(uint16_t flags, uint16_t id) {
  PWS *w = pws_preamble();
  if (!w || id == 0) return 0xFFFE;
  dc_guard lock(w);
  const bool on = flags & hot_on;
  global_block *gb = globals_block();
  if (id >= button_id_base && id < button_id_end) {
    button_rec *b = w->buttons[id - button_id_base];
    if (!b || b->cell.width == 0 || b->cell.height == 0) return 0xFFFE;
    if ((b->flags & btn_db_painted) &&
        b->generation == static_cast<uint8_t>(w->screen_generation) && (b->flags & btn_list)) {
      hot_services s = current_services();
      const uint32_t *set = (flags & hot_list_hover)   ? gb->hover_set
                            : !(flags & hot_list_set1) ? w->display_mask_set
                                                       : w->prompt_mask_set;
      if (s.paint_list_button)
        s.paint_list_button(id, set, w->display_mask_set, w->hot_button_line);
      b->row = static_cast<uint8_t>(w->hot_button_line);
      return 0xFFFE;
    }
    // A button's look has no saved strips: its lines are drawn over its own face.
    const uint32_t *set = (flags & 1) ? w->prompt_mask_set : w->display_mask_set;
    const prompt_cell &c = b->cell;
    const uint32_t t = on ? set[7] : set[1];
    line_in(t, c.x, c.y + c.height, c.x, c.y);
    line_in(t, c.x, c.y, c.x + c.width, c.y);
    line_in(t, c.x + c.width - 1, c.y, c.x + c.width - 1, c.y + c.height);
    line_in(t, c.x, c.y + c.height - 1, c.x + c.width, c.y + c.height - 1);
    return 0xFFFE;
  }
  prompt_rec *p = pws_prompt_of(w, id);
  if (!p) return 0xFFFE;
  const bool current_look = on || id == w->cur_prompt;
  const int64_t pm = current_look ? p->patch.colour2 : p->patch.colour1;
  const int64_t mm = current_look ? p->mask.colour2 : p->mask.colour1;
  const uint32_t style = low(pm) | low(mm), style_hi = high(pm) | high(mm);
  if ((w->pws_flags3 & pws3_sel_repaint) && !(style_hi & hot_style_hover)) return 0xFFFE;
  if ((style & 0x8000000) || p->shown == 1 || (p->flags & pr_hidden)) return 0xFFFE;
  if ((p->flags & pr_no_auto_place) && !(flags & hot_protected)) return 0xFFFE;
  w->pws_flags11 |= pws11_key_taken;
  const uint32_t norm_hi = high(p->patch.colour1) | high(p->mask.colour1);
  uint16_t from, to;
  look_range(w, id, &from, &to);
  if (!(w->pws_flags3 & pws3_no_member_cells)) {
    for (int k = 0; k <= to - from; ++k) {
      const uint16_t n = static_cast<uint16_t>(on ? from + k : to - k);
      prompt_rec *q = pws_prompt_of(w, n);
      if (!q || (q->flags & pr_hidden) || q->shown == 1) continue;
      for (int j = 0; j < 2; ++j) {
        const int which = on ? j : 1 - j;
        const prompt_cell &c = which ? q->mask : q->patch;
        const uint32_t *set = on ? ((style_hi & hot_style_hover) ? gb->hover_set
                                    : which                      ? w->prompt_mask_set
                                                                 : w->prompt_patch_set)
                                 : (which ? w->display_mask_set : w->display_patch_set);
        const uint32_t t = (!on && (norm_hi & 1)) ? set[0] : set[7];
        cell_look(w, q, c, which * 4, on, style, set, t, n == from, n == to);
      }
    }
  }
  w->turnon_word = (flags & 3) ? 1 : 0;
  // The current prompt keeps its look while another one is hovered.
  if (!(flags & (2 | hot_on)) && id != w->cur_prompt) {
    prompt_rec *cur = pws_prompt_of(w, w->cur_prompt);
    if (cur && !(cur->group && cur->group == p->group) &&
        !(cur->flags & (pr_hidden | pr_no_auto_place)))
      prompt_mouse_turnon(hot_on, w->cur_prompt);
    if (w->keep_hot_prompt && w->keep_hot_prompt != id)
      prompt_mouse_turnon(hot_on, w->keep_hot_prompt);
  }
  return 0xFFFE;
}

void hot_spot_onoff(uint16_t flags, const prompt_cell *cell, const uint32_t *colours,
                    uint16_t prompt, int32_t line, int32_t lines) {
  PWS *w = pws_preamble();
  if (!w || !cell || !colours || prompt == 0 || prompt > w->maxprompt) return;
  if ((w->pws_flags3 & pws3_button_only) || (w->pws_flags4 & pws4_no_frames)) return;
  prompt_rec *p = pws_prompt_of(w, prompt);
  if (!p || cell->width <= 3 || cell->height <= 3) return;
  // A prompt hidden (by the page shown, or painted away) has no frame: one drawn would stand on
  // the prompt shown in its place.
  if (p->shown == 1) return;
  dc_guard lock(w);
  const uint32_t style = low((flags & hso_current) ? cell->colour2 : cell->colour1);
  const bool plain = (w->pws_flags3 & (pws3_sel_repaint | pws3_row_current)) ||
                     (style & 0x8000000) || w->cur_line == 0;
  const int n = lines == 0 ? p->page_lines : lines == 0xFFFF ? 0 : lines;
  const bool one = flags & hso_one_line;
  bool straight_to_frame = false;
  if (line < 0) line = -line, straight_to_frame = one;
  prompt_cell box{};
  get_display_xywd(flags, 0, cell, static_cast<int16_t>(one ? n : -1),
                   static_cast<uint16_t>(line == 0xFFFF || line == 0 ? 1 : line), &box);
  if (!one) box = *cell;
  // Cut back to the part outside an enlarged prompt of the same group.
  prompt_rec *big = pws_prompt_of(w, w->big_prompt);
  if (big && w->big_prompt != prompt && !(flags & hso_ignore_big) && big->group &&
      big->group == p->group) {
    const int bl = big->mask.x, br = big->mask.x + big->mask.width;
    const int l = box.x, r = box.x + box.width;
    if (bl <= l && br >= r) return;  // wholly covered
    if (bl > l && bl < r)
      box.width = static_cast<uint16_t>(bl - l);
    else if (br > l && br < r)
      box.x = static_cast<uint16_t>(br), box.width = static_cast<uint16_t>(r - br);
  }
  const int x = box.x, y = box.y, wd = box.width, ht = box.height;
  const int xi = cell->x + cell->edge_left, yi = cell->y + cell->edge_top;
  const int wi = cell->width - cell->edge_left - cell->edge_right;
  const int hi = cell->height - cell->edge_top - cell->edge_bottom;
  if (!plain && (flags & hso_rows) && !straight_to_frame) {
    uint32_t pen = colours == w->display_mask_set ? colours[12] : colours[2];
    if (!one) {
      line_in(pen, xi, yi, xi + wi, yi);
      line_in(pen, xi, yi, xi, yi + hi);
      line_in(pen, xi + wi - 1, yi, xi + wi - 1, yi + hi);
      line_in(hot_lighter(colours[2]), xi, yi + hi - 1, xi + wi, yi + hi - 1);
    }
  }
  if ((flags & hso_rows) && !one && p->page_lines > 1) {
    const int s = (low(cell->colour1) | low(cell->colour2)) & 0x3000000  ? 2
                  : (low(cell->colour1) | low(cell->colour2)) & 0xA00000 ? 1
                                                                         : 0;
    for (int k = 2; s && k <= p->page_lines; ++k) {
      prompt_cell lb{};
      get_display_xywd(flags, 0, cell, static_cast<int16_t>(p->page_lines),
                       static_cast<uint16_t>(k), &lb);
      if (s == 1) {
        line_in(w->display_mask_set[9], lb.x, lb.y - 1, lb.x + lb.width, lb.y - 1);
      } else {
        line_in(colours[5], lb.x, lb.y - 2, lb.x + lb.width, lb.y - 2);
        line_in(colours[6], lb.x, lb.y - 1, lb.x + lb.width, lb.y - 1);
      }
    }
  }
  if (plain) return;
  if (colours[1] == colours[2] && (colours[2] & 0xFFFFFF) != 0xFFFFFF) return;
  uint32_t pen = colours[2];
  if (colours != w->prompt_mask_set && !(p->flags & pr_no_auto_place)) pen = colours[1];
  if (p->flags & pr_no_auto_place) pen = colours[13] ? colours[13] : colours[2];
  if (one) {
    const int from = line == 0xFFFF ? 1 : line, to = line == 0xFFFF ? std::max(1, n) : line;
    for (int k = from; k <= to; ++k) {
      prompt_cell lb{};
      get_display_xywd(flags, 0, cell, static_cast<int16_t>(std::max(1, n)),
                       static_cast<uint16_t>(k), &lb);
      line_in(pen, lb.x, lb.y, lb.x + lb.width, lb.y);
      line_in(pen, lb.x, lb.y + lb.height - 1, lb.x + lb.width, lb.y + lb.height - 1);
      line_in(pen, lb.x, lb.y, lb.x, lb.y + lb.height);
      // The right line, lighter in a list's display look, one further right outside the current
      // prompt's group.
      const bool light = p->page_lines > 1 && colours != w->prompt_mask_set;
      prompt_rec *cur = pws_prompt_of(w, w->cur_prompt);
      const int rx = lb.x + lb.width - 1 + ((!cur || cur->group != p->group) ? 1 : 0);
      line_in(light ? hot_lighter(colours[2]) : pen, rx, lb.y, rx, lb.y + lb.height);
    }
    return;
  }
  line_in(pen, x + cell->edge_left, y + cell->edge_top, x + wd - cell->edge_right,
          y + cell->edge_top);
  line_in(pen, x + cell->edge_left, y + cell->edge_top, x + cell->edge_left,
          y + ht - cell->edge_bottom);
  line_in(pen, x + cell->edge_left, y + ht - cell->edge_bottom - 1, x + wd - cell->edge_right,
          y + ht - cell->edge_bottom - 1);
  const bool light_right = (high(cell->colour1) & 0x2) || (flags & hso_rows);
  line_in(light_right ? hot_lighter(colours[2]) : pen, x + wd - cell->edge_right - 1,
          y + cell->edge_top, x + wd - cell->edge_right - 1, y + ht - cell->edge_bottom);
}

// Hot bitmaps

void hot_bitmap_track(uint16_t id, int32_t part) {
  PWS *w = pws_preamble();
  if (!w) return;
  prompt_rec *p = pws_prompt_of(w, id);
  auto end_shown = [&]() {
    if (w->hot_bitmap_prompt) unhot_bitmap();
  };
  if (!p) return end_shown();
  auto *hot = static_cast<bitmap_entry *>(p->bitmaps[1]);
  const prompt_cell &pc = p->patch;
  int left, right, top, bottom;
  bool inside;
  if (hot) {
    if (shown_only(p)) {
      left = pc.x + ((static_cast<int>(pc.edge_left) + static_cast<int32_t>(hot->x_offset)) < 0);
      right = std::max<int>(left + static_cast<int>(hot->width), pc.x + pc.width);
      top = pc.y + ((static_cast<int>(pc.edge_top) + static_cast<int32_t>(hot->y_offset)) < 0);
      bottom = std::max<int>(top + static_cast<int>(hot->height), pc.y + pc.height);
    } else {
      left = pc.x + pc.edge_left + p->bitmap_x + static_cast<int32_t>(hot->x_offset);
      right = left + static_cast<int>(hot->width);
      top = pc.y + pc.edge_top + p->bitmap_y + static_cast<int32_t>(hot->y_offset);
      bottom = top + static_cast<int>(hot->height);
    }
    inside = left <= w->mouse_x && w->mouse_x <= right && top <= w->mouse_y && w->mouse_y <= bottom;
  } else if (high(pc.colour1) & hot_style_hover) {
    left = p->mask.x, top = p->mask.y;
    right = left + p->mask.width, bottom = top + p->mask.height;
    inside = true;
  } else {
    // Neither: a hot bitmap shown for it ends and its own bitmap comes back.
    if (w->hot_bitmap_prompt == id && (!w->popup_active || shown_only(p))) {
      unhot_bitmap();
      if (id == w->cur_prompt && p->bitmaps[2])
        display_bitmap(id, 3);
      else if (p->bitmaps[0])
        display_bitmap(id, 1);
    } else {
      end_shown();
    }
    return;
  }
  if (!inside) return end_shown();
  if (w->hot_bitmap_prompt == id) return;
  if (w->popup_active && !(shown_only(p) && part == hit_patch_inside)) return;
  end_shown();
  int width = right - left, height = bottom - top;
  if (hot)
    width = std::max<int>(width, static_cast<int>(hot->width)),
    height = std::max<int>(height, static_cast<int>(hot->height));
  w->hot_bitmap_tile = static_cast<memory_module *>(hot_tile_save(w, left, top, width, height));
  w->hot_bitmap_prompt = id;
  const uint32_t f3 = w->pws_flags3, f4 = w->pws_flags4, f5 = w->pws_flags5;
  w->pws_flags5 |= pws5_hot_bitmap;
  w->pws_flags4 |= pws4_in_prompt;
  prompt(0x10004, id);
  w->pws_flags3 = f3, w->pws_flags4 = f4, w->pws_flags5 = f5;
}

uint16_t unhot_bitmap() {
  PWS *w = pws_preamble();
  if (!w || !w->hot_bitmap_prompt) return 0;
  const uint16_t id = w->hot_bitmap_prompt;
  w->hot_bitmap_prompt = 0;
  // The tile puts back the screen under the hot bitmap.
  if (w->hot_bitmap_tile) hot_tile_restore(w, w->hot_bitmap_tile);
  w->hot_bitmap_tile = nullptr;
  prompt_rec *p = pws_prompt_of(w, id);
  return p && !shown_only(p) ? 1 : 0;
}

// List-box buttons

uint16_t touching_lbx_button(uint16_t prompt, uint16_t line) {
  PWS *w = pws_preamble();
  prompt_rec *p = pws_prompt_of(w, prompt);
  if (!p) return 0;
  const prompt_cell &m = p->mask;
  int left, width;
  auto same_group = [&](uint16_t n) {
    prompt_rec *q = pws_prompt_of(w, n);
    return q && p->group && q->group == p->group ? q : nullptr;
  };
  if (m.edge_right >= 10 && m.edge_right >= m.edge_left) {
    prompt_rec *next = same_group(static_cast<uint16_t>(prompt + 1));
    const int c = next ? next->mask.edge_left - 1 : 3;
    left = m.x + m.width - m.edge_right;
    width = m.edge_right - c;
  } else if (m.edge_left >= 10) {
    prompt_rec *prev = prompt > 1 ? same_group(static_cast<uint16_t>(prompt - 1)) : nullptr;
    const int c = prev ? prev->mask.edge_right - 1 : 1;
    left = m.x + c;
    width = m.edge_left - c;
  } else {
    return 0;
  }
  int top, height;
  if (p->page_lines <= 1) {
    top = m.y + m.edge_top - 1;
    height = m.height - m.edge_bottom - m.edge_top + 2;
  } else {
    const uint16_t cur = w->cur_prompt;
    w->cur_prompt = prompt;
    prompt_cell box{};
    get_display_xywd(low(m.colour2), 0, &m, static_cast<int16_t>(p->page_lines), line, &box);
    w->cur_prompt = cur;
    top = box.y;
    height = box.height;
  }
  return top <= w->mouse_y && w->mouse_y <= top + height && left <= w->mouse_x &&
                 w->mouse_x <= left + width
             ? 1
             : 0;
}

uint16_t paint_lbx_button(uint16_t down, uint16_t prompt, uint16_t line) {
  PWS *w = pws_preamble();
  prompt_rec *p = pws_prompt_of(w, prompt);
  if (!p) return 0xFFFE;
  w->pws_flags4 |= pws4_lbx_only;
  DisplayPrompt(down ? ppm_current : ppm_row, &p->mask, w->prompt_mask_set, "", prompt, line);
  w->pws_flags4 &= ~pws4_lbx_only;
  if (down)
    w->pws_flags4 |= pws4_lbx_down;
  else
    w->pws_flags4 &= ~pws4_lbx_down;
  return 0xFFFE;
}

uint16_t auto_list_box() {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  prompt_rec *p = pws_prompt_of(w, w->cur_prompt);
  hot_services s = current_services();
  pmt_paint_hooks h{};
  pmt_paint_hooks_now(&h);
  uint16_t (*key_state)(uint16_t) = s.key_state ? s.key_state : h.key_state;
  const bool button_down = key_state && (key_state(1) & 0x8000);
  if (p && (p->flags & pr_no_stored) && (p->flags & pr_no_default) && w->lbx_prompt == 0 &&
      (shown_only(p) || !button_down)) {
    w->lbx_prompt = w->cur_prompt;
    w->lbx_line = w->cur_line;
    if (s.open_list) s.open_list();
    if (w->pmt_ctl.exit_code == 53) w->pws_flags3 |= pws3_input_changed;
    return 0xFFFE;
  }
  w->pws_flags4 &= ~pws4_auto_list;
  w->lbx_prompt = 0;
  return 0xFFFE;
}

void hot_spots_install() {
  {
    // The list window and list-button painter; the key state stays what it was.
    std::lock_guard<std::mutex> lock(services_mutex);
    const hot_services own = own_services();
    services_now.open_list = own.open_list;
    services_now.paint_list_button = own.paint_list_button;
  }
  pmt_paint_hooks hooks{};
  pmt_paint_hooks_now(&hooks);
  hooks.hot_spot_onoff = hot_spot_onoff;
  pmt_set_paint_hooks(&hooks);
  nav_services nav = nav_current_services();
  nav.auto_list_box = [] { auto_list_box(); };
  nav_set_services(&nav);
}

}  // extern "C"

namespace {
// The screen library has no start function of its own yet: register when it is loaded.
const int installed = (hot_spots_install(), 1);
}  // namespace
