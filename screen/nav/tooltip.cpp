// Tooltips and stay-field. The tip box is the screen library's own: drawn over the window and
// taken off again by putting back the pixels it covered, so nothing under it is repainted.
#include "screen/nav/tooltip.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/input.h"
#include "draw/draw.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/line_bar.h"
#include "screen/run/run_outside.h"
#include "screen/upper.h"

namespace {

constexpr gfx_color tip_face = gfx_rgb(255, 255, 225);  // the usual pale tip yellow
constexpr gfx_color tip_ink = gfx_rgb(0, 0, 0);
constexpr int tip_pad = 3;  // pixels between the frame and the text

// Keys that end a tip: Enter, Esc, up, down, page up, page down, a press, a new tip request.
bool ends_tip(uint16_t key) {
  static const uint16_t keys[] = {13, 27, 302, 303, 306, 307, mouse_press, mouse_tooltip};
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

gfx_dc *tip_dc(PWS *w) {
  return static_cast<gfx_dc *>(w->hdc_window ? w->hdc_window : w->hdc_draw);
}

std::vector<std::string> lines_of(const char *text) {
  std::vector<std::string> out(1);
  for (const char *s = text; *s; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    if (c == 0xFE || c == '\r' || c == '\n') {
      if (c == '\r' && s[1] == '\n') ++s;
      out.emplace_back();
    } else {
      out.back() += *s;
    }
  }
  return out;
}

// Where the tip of line `line` of prompt n goes: just below that line of its mask, a little in.
void tip_place(PWS *w, uint16_t n, uint16_t line, int32_t *x, int32_t *y) {
  const prompt_rec *p = pws_prompt_slot(w, n);
  if (!p) {
    *x = w->mouse_x;
    *y = w->mouse_y + 16;
    return;
  }
  const int lines = p->page_lines ? p->page_lines : 1;
  const int top = p->group ? get_topline(n) : 1;
  const int row = std::clamp(static_cast<int>(line) - top + 1, 1, lines);
  const int height = std::max(p->mask.height / lines, 1);
  *x = p->mask.x + 4;
  *y = p->mask.y + row * height + 2;
}

// The running screen's tip text for (prompt, line); "" when there is none.
std::string tip_text(PWS *w, uint16_t n, uint16_t line) {
  if (!w->screen_rec || line > 32767) return {};
  const char *t = fld_text(w->screen_rec, scr_field::tooltip(n), static_cast<int16_t>(line));
  size_t len = 0;
  while (len < tip_text_max && t[len] && static_cast<unsigned char>(t[len]) != 0xFF) ++len;
  return std::string(t, len);
}

// The program's own tooltip function: it may write the tip into the screen record first.
void ask_program(PWS *w, uint16_t line) {
  const PWS *parent = w->parent_pws;
  if (!parent || !parent->tip_program[0]) return;
  const int len = static_cast<int>(strnlen(parent->tip_program, sizeof parent->tip_program));
  char handler[tip_handler_max + 1];
  std::snprintf(handler, sizeof handler, "get_%.*s_tooltip", len, parent->tip_program);
  if (tip_block *b = tip_block_of(w))
    b->line_value =
        (w->screen_data && line <= 32767 ? fld_dint(w->screen_data, 1, static_cast<int16_t>(line))
                                         : 0) >>
        1;
  sb_call_export("tooltip", handler, "");
}

// The line bar of the current group moves to line; the cursor stays.
void move_bar(PWS *w, uint16_t line, bool take_down) {
  const uint32_t keep8 = w->pws_flags8 & pws8_group_bar;
  w->pws_flags8 |= pws8_group_bar;
  const uint16_t was = w->cur_line;
  if (take_down) hi_lo_bar(0, bar_take_current);
  w->cur_line = line;
  hi_lo_bar(1, bar_take_current);
  w->cur_line = was;
  w->pws_flags8 = (w->pws_flags8 & ~pws8_group_bar) | keep8;
}

}  // namespace

extern "C" {

tip_block *tip_block_of(PWS *w) {
  if (!w) return nullptr;
  auto *b = static_cast<tip_block *>(w->lib_data[lib_slot::tooltip]);
  if (!b && w->priv_heap) {
    b = static_cast<tip_block *>(win_heap_alloc(w->priv_heap, sizeof(tip_block), 1));
    w->lib_data[lib_slot::tooltip] = b;
  }
  return b;
}

int32_t tip_show(PWS *w, const char *text, int32_t x, int32_t y) {
  tip_block *b = tip_block_of(w);
  if (!b || !text) return 0;
  tip_remove(w);
  dc_guard lock(w);
  gfx_dc *dc = tip_dc(w);
  if (!dc) return 0;
  gfx_font *font = gfx_stock_font(gfx_stock_system_font);
  gfx_font *old_font = font ? gfx_select_font(dc, font) : nullptr;
  const std::vector<std::string> lines = lines_of(text);
  int width = 0, line_height = 0;
  for (const std::string &l : lines) {
    gfx_size sz{};
    gfx_get_text_extent(dc, l.empty() ? " " : l.c_str(), l.empty() ? 1 : static_cast<int>(l.size()),
                        &sz);
    width = std::max<int>(width, sz.cx);
    line_height = std::max<int>(line_height, sz.cy);
  }
  if (line_height <= 0) line_height = 14;
  const int dw = gfx_dc_width(dc), dh = gfx_dc_height(dc);
  const int bw = std::min(width + 2 * tip_pad + 2, dw);
  const int bh = std::min(static_cast<int>(lines.size()) * line_height + 2 * tip_pad + 2, dh);
  const int left = std::clamp(x, 0, std::max(dw - bw, 0));
  const int top = std::clamp(y, 0, std::max(dh - bh, 0));
  if (bw <= 0 || bh <= 0) {
    if (old_font) gfx_select_font(dc, old_font);
    return 0;
  }

  // What the box covers, to put back when it goes.
  gfx_dc *saved = gfx_dc_create_image(bw, bh, gfx_image_rgb24, nullptr);
  if (!saved) {
    if (old_font) gfx_select_font(dc, old_font);
    return 0;
  }
  gfx_bit_blt(saved, 0, 0, bw, bh, dc, left, top, gfx_rop_srccopy);

  const gfx_rect box{left, top, left + bw, top + bh};
  gfx_brush *face = gfx_brush_create_solid(tip_face);
  gfx_brush *ink = gfx_brush_create_solid(tip_ink);
  gfx_fill_rect(dc, &box, face);
  gfx_frame_rect(dc, &box, ink);
  gfx_brush_delete(face);
  gfx_brush_delete(ink);
  const int old_mode = gfx_set_bk_mode(dc, gfx_bk_transparent);
  const gfx_color old_colour = gfx_set_text_color(dc, tip_ink);
  int ty = top + 1 + tip_pad;
  for (const std::string &l : lines) {
    if (!l.empty()) gfx_text_out(dc, left + 1 + tip_pad, ty, l.c_str(), static_cast<int>(l.size()));
    ty += line_height;
  }
  gfx_set_text_color(dc, old_colour);
  if (old_mode) gfx_set_bk_mode(dc, old_mode);
  if (old_font) gfx_select_font(dc, old_font);

  b->saved = saved;
  b->rect[0] = left;
  b->rect[1] = top;
  b->rect[2] = left + bw;
  b->rect[3] = top + bh;
  b->shown = 1;
  ++b->shown_count;
  std::snprintf(b->last_text, sizeof b->last_text, "%s", text);
  return 1;
}

void tip_remove(PWS *w) {
  tip_block *b = w ? static_cast<tip_block *>(w->lib_data[lib_slot::tooltip]) : nullptr;
  if (!b || !b->shown) return;
  dc_guard lock(w);
  auto *saved = static_cast<gfx_dc *>(b->saved);
  gfx_dc *dc = tip_dc(w);
  if (dc && saved)
    gfx_bit_blt(dc, b->rect[0], b->rect[1], b->rect[2] - b->rect[0], b->rect[3] - b->rect[1], saved,
                0, 0, gfx_rop_srccopy);
  if (saved) gfx_dc_destroy(saved);
  b->saved = nullptr;
  b->shown = 0;
}

void tooltip() {
  PWS *w = pws_preamble();
  if (!w) return;
  w->pws_flags8 &= ~pws8_next_tip;
  const uint16_t tp = w->tooltip_prompt, tl = w->tooltip_line;
  if (!pws_prompt_slot(w, tp) || tl == 0) {
    w->tooltip_prompt = w->tooltip_line = 0;
    return;
  }
  if (strcasecmp(w->screen_name, "DIRECTORY") != 0) ask_program(w, tl);

  const std::string text = tip_text(w, tp, tl);
  move_bar(w, tl, true);
  const auto first = static_cast<unsigned char>(text.empty() ? 0 : text[0]);
  if (first == 0 || first > 127) {
    w->tooltip_prompt = w->tooltip_line = 0;
    return;
  }

  const uint16_t prompt_was = w->cur_prompt, line_was = w->cur_line;
  w->cur_prompt = tp;
  int32_t x = 0, y = 0;
  tip_place(w, tp, tl, &x, &y);
  const uint32_t keep10 = w->pws_flags10 & pws10_row_pass;
  w->pws_flags10 |= pws10_row_pass;
  tip_show(w, text.c_str(), x, y);
  w->pws_flags10 = (w->pws_flags10 & ~pws10_row_pass) | keep10;

  w->mouse_mode = 1;
  uint16_t key = 0;
  do {
    key = wait_for_key();
  } while (key != 0 && !ends_tip(key));
  w->mouse_code = key;

  const uint32_t keep2 = w->pws_flags2 & pws2_removing;
  w->pws_flags2 |= pws2_removing;
  tip_remove(w);
  w->pws_flags2 = (w->pws_flags2 & ~pws2_removing) | keep2;
  w->mouse_mode = 0;
  move_bar(w, tl, false);
  w->pws_flags8 &= ~pws8_clear_on_end;
  w->cur_prompt = prompt_was;
  w->cur_line = line_was;
  if (w->screen_rec) fld_put(w->screen_rec, scr_field::tooltip(tp), static_cast<int16_t>(tl), "");

  // The key that ended the tip is the mouse handling's to act on; a request for another
  // prompt or line starts the next tip, which keeps what the mouse handling noted for it.
  int16_t id = 0, line = 0;
  standard_mouse(&id, &line);
  if (key == mouse_tooltip && (w->tooltip_prompt != tp || w->tooltip_line != tl)) {
    w->pws_flags8 |= pws8_next_tip;
    return;
  }
  w->pmt_ctl.exit_code = 0;
  stop_funcs();
  w->tooltip_prompt = w->tooltip_line = 0;
}

uint16_t stayfield() {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  const uint16_t c = w->cur_line;
  const uint16_t ev = w->pmt_ctl.exit_code;
  if (ev == 3) {
    if (c < 2) {
      w->cur_line = 1;
      w->pws_flags1 |= pws1_stay;
    }
  } else if (ev == 2 || ev == 4) {
    int32_t longest = 0;
    for (int16_t i = 5; i <= 24; ++i) {
      const int32_t n = w->screen_data ? fld_text_count(w->screen_data, i) : 0;
      if (n > c) return 0xFFFE;
      longest = std::max(longest, n);
    }
    // Lines count from 1: an empty list keeps the cursor on its first line.
    w->cur_line = static_cast<uint16_t>(std::max<int32_t>(longest, 1));
    w->pws_flags1 |= pws1_stay;
  }
  return 0xFFFE;
}

}  // extern "C"
