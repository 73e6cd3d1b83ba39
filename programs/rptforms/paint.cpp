// Painting the layout page: when to paint, the view from the "w1" or "w2" prompt, panning by
// drag, the grid with its ruler and row labels, and the composed rows (layout.cpp) drawn into
// the view. The composed lines and the header table stay behind for the generator.
#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/screen.h"
#include "layout.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/region.h"
#include "rptforms.h"

namespace {

constexpr int16_t cell_w = 8, cell_h = 14;
constexpr int16_t text_left = 20;  // the rows' texts start right of the row numbers' gutter
constexpr uint32_t back_colour = 0xFFECDC;
constexpr uint32_t ruler_text = 0x787878;
constexpr uint32_t line_dark = 0xA0A0A0, line_light = 0xC8C8C8;
// The prompts the page is composed from.
constexpr uint16_t form_prompts[] = {18, 28, 34, 35, 36, 38, 40, 46, 47,
                                     48, 49, 50, 53, 54, 70, 71, 76, 78};

// typed: the input buffer holds the text being typed into the current line.
rg_form_lines snapshot(PWS *w, bool typed) {
  rg_form_lines f;
  for (uint16_t p : form_prompts) f.prompts[p] = rg_lines(p);
  if (!typed) return f;
  // The text being typed stands in for the stored line.
  const uint16_t cp = w->cur_prompt, cl = w->cur_line ? w->cur_line.load() : uint16_t(1);
  auto it = f.prompts.find(cp);
  if (it != f.prompts.end() && cl >= 1 && cl < 2000) {
    if (it->second.size() < cl) it->second.resize(cl);
    it->second[cl - 1] = w->input_buf;
  }
  return f;
}

void view_of(PWS *w, rg_state &s, int32_t page) {
  if (s.margin_mode) return;
  const uint16_t n = page == 2 || page == 3 ? s.w1_prompt : s.w2_prompt;
  const prompt_rec *p = n && n <= pws_prompts ? w->prompt_recs[n] : nullptr;
  if (!p) return;
  s.view_left = static_cast<int16_t>(p->patch.x);
  s.view_top = static_cast<int16_t>(p->patch.y);
  s.view_cols = static_cast<int16_t>(p->patch.width / cell_w);
  s.view_rows = static_cast<int16_t>(p->patch.height / cell_h);
  s.view_set = 1;
}

prompt_cell cell_at(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t font,
                    uint8_t size) {
  prompt_cell c = {};
  c.x = static_cast<uint16_t>(std::max(0, x));
  c.y = static_cast<uint16_t>(std::max(0, y));
  c.width = static_cast<uint16_t>(std::max(0, width));
  c.height = static_cast<uint16_t>(std::max(0, height));
  c.font = font;
  c.font_size = size;
  return c;
}

void text_at(const std::string &text, uint32_t colour, prompt_cell c) {
  if (c.width == 0 || c.height == 0) return;
  print_text_xyz(text.c_str(), colour, back_colour, &c);
}

void draw_grid(PWS *w, const rg_state &s) {
  const int32_t left = s.view_left, top = s.view_top;
  const int32_t right = left + cell_w * s.view_cols;
  const int32_t bottom = top + cell_h * s.view_rows;
  ShowCaretInput(0);
  const auto arial = static_cast<uint8_t>(add_font("ARIAL"));
  const int32_t pct = w->x_scale_pct ? w->x_scale_pct : 100;
  const auto size = static_cast<uint8_t>(std::max<int32_t>(11, 1600 / pct));
  // The page's background, the ruler row, then the gutter and the row labels.
  text_at(" ", ruler_text, cell_at(left, top, right - left, bottom - top + 1, arial, size));
  for (int32_t n = 1; n <= s.col_offset + s.view_cols; n = n == 1 ? 5 : n + 5) {
    if (n == 1 && s.col_offset != 0) continue;
    const int32_t x = 22 + cell_w * (n - 1 - s.col_offset);
    if (x <= 18) continue;
    const std::string label = std::to_string(n);
    const int32_t half = static_cast<int32_t>(label.size()) * 3;
    if (left + x + half + 2 > right) break;
    text_at(label, ruler_text, cell_at(left + x - half, top, half * 2 + 2, cell_h, arial, size));
  }
  text_at(" ", ruler_text, cell_at(left, top + cell_h, 19, bottom - top - cell_h, arial, size));
  for (int32_t k = 1; k < s.view_rows; ++k) {
    const int32_t r = s.row_offset + k;
    char label[4] = {static_cast<char>('0' + r / 10 % 10), static_cast<char>('0' + r % 10), 0};
    text_at(label, ruler_text, cell_at(left + 3, top + cell_h * k, 16, 15, arial, size));
  }
  for (int32_t k = 0; k < s.view_rows; ++k) {
    want_brush(static_cast<int32_t>((s.row_offset + k) % 6 == 0 ? line_dark : line_light));
    const int32_t y = top + cell_h * (k + 1);
    draw_line(1, static_cast<int16_t>(left + 19), static_cast<int16_t>(y),
              static_cast<int16_t>(right), static_cast<int16_t>(y));
  }
  int32_t k = 0;
  for (int32_t x = left + 19; x < right; x += cell_w, ++k) {
    want_brush(static_cast<int32_t>((s.col_offset + k) % 10 == 0 ? line_dark : line_light));
    draw_line(1, static_cast<int16_t>(x), static_cast<int16_t>(top + cell_h),
              static_cast<int16_t>(x), static_cast<int16_t>(bottom + 1));
  }
  ShowCaretInput(1);
}

// The composed results kept for the generator: rg_big, the header table, the data row.
void keep_results(rg_state &s, const rg_layout &l) {
  s.page_last_col = l.page_last_col;
  s.title_row = l.title_row;
  s.title_col = l.title_col;
  s.last_row = l.last_row;
  s.data_row = l.data_row;
  s.header = l.header;
  s.header_last = static_cast<int16_t>(l.header.size()) - 1;
  if (s.big) {
    std::memset(s.big->data, 0, 8002);
    std::memcpy(s.big->data, l.big.data(), std::min<size_t>(l.big.size(), 8000));
  }
  if (s.header_items) {
    std::memset(s.header_items->data, 0, 520);
    // The module keeps the entries that fit; rg_state::header keeps them all.
    for (size_t i = 0; i < l.header.size() && (i + 1) * 6 <= 520; ++i) {
      uint8_t *e = s.header_items->data + i * 6;
      put_u16le(e, static_cast<uint16_t>(l.header[i].row));
      put_u16le(e + 2, static_cast<uint16_t>(l.header[i].column));
      e[4] = static_cast<uint8_t>(l.header[i].placement);
      e[5] = l.header[i].line;
    }
  }
}

}  // namespace

rg_view rg_current_view() {
  const rg_state &s = rg();
  rg_view v;
  v.left = s.view_left;
  v.top = s.view_top;
  v.cols = s.view_cols;
  v.rows = s.view_rows;
  v.col_offset = s.col_offset;
  v.row_offset = s.row_offset;
  return v;
}

void rg_paint_layout(PWS *w, int32_t mode) {
  if (!w) return;
  rg_state &s = rg();
  if (mode == 1) s.repaint = 1;
  s.drag_only = mode == 2;
  const uint16_t typed_prompt = w->cur_prompt, typed_line = w->cur_line;
  int32_t page = acc_goto_page(0);
  if (s.painted == -1) page = acc_goto_page(2);
  // Going to the layout page moves the cursor: the text being typed then belongs to the prompt
  // it left, not to the line the cursor now stands on.
  const bool typed = w->cur_prompt == typed_prompt && w->cur_line == typed_line;
  const bool compiling = s.compiling != 0;
  if (!(page == 0 || (page >= 2 && page <= 4) || compiling)) return;
  if (!compiling && (s.in_handler || (w->pws_flags1 & pws1_help_up))) {
    if (w->pws_flags1 & pws1_help_up) s.paint_pending = 1;
    return;
  }
  s.first_output = 1;
  const bool data_export = rg_line(28) == "Y";
  if (s.paint_pending) s.repaint = 1, s.paint_pending = 0;
  s.page = static_cast<int16_t>(page);

  view_of(w, s, page);
  // Panning: a press inside the view starts a drag, moving the mouse pans.
  if (w->button_held) {
    if (s.dragging) {
      if (!rg_pan_step(w->mouse_x, w->mouse_y, &s.drag_x, &s.drag_y, &s.col_offset, &s.row_offset))
        return;
    } else {
      const int32_t x = w->mouse_x, y = w->mouse_y;
      if (x >= s.view_left && x <= s.view_left + cell_w * s.view_cols && y >= s.view_top &&
          y <= s.view_top + cell_h * s.view_rows) {
        s.dragging = true;
        s.drag_x = w->mouse_x;
        s.drag_y = w->mouse_y;
      }
    }
  } else {
    s.dragging = false;
  }
  if (s.drag_only && !s.dragging) return;

  const rg_layout l = rg_compose(snapshot(w, typed), rg_current_view(), data_export);
  keep_results(s, l);
  if (!compiling && s.view_cols > 0 && s.view_rows > 0) {
    draw_grid(w, s);
    s.grid_drawn = 1;
    s.repaint = 0;
    const auto font = static_cast<uint8_t>(add_font(s.font[0] ? s.font : "ARIAL"));
    const int32_t right = s.view_left + cell_w * s.view_cols;
    const int32_t bottom = s.view_top + cell_h * s.view_rows;
    // The rows' texts go over the grid: several texts may share a row. They keep to the view
    // below the ruler and right of the row numbers, rules and boxes of their markup too.
    const uint32_t had_box = w->pws_flags3 & pws3_no_box;
    w->pws_flags3 |= pws3_no_box;
    auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
    if (gfx_region *clip = dc ? gfx_region_create_rect(s.view_left + text_left, s.view_top + cell_h,
                                                       right, bottom + 1)
                              : nullptr) {
      gfx_select_clip(dc, clip);
      gfx_region_delete(clip);
    } else {
      dc = nullptr;
    }
    for (const rg_row_text &t : l.texts) {
      const int32_t y = s.view_top + (t.row - s.row_offset) * cell_h;
      const int32_t x = s.view_left + t.x;
      if (y + cell_h > bottom || x >= right) continue;
      const uint32_t colour = t.colour ? t.colour : globals_block()->out_text_colour;
      text_at(t.text, colour, cell_at(x, y + 1, right - x, cell_h - 1, font, 10));
    }
    if (dc) gfx_select_clip(dc, nullptr);
    w->pws_flags3 = (w->pws_flags3 & ~pws3_no_box) | had_box;
    if (s.margin_mode)
      text_at("{{f=MS SANS SERIF,s=18,c=black,a=0}}[Esc] to Continue", 0,
              cell_at(s.view_left + cell_w * s.view_cols - 132,
                      s.view_top + cell_h * s.view_rows - 28, 144, cell_h, font, 10));
  }
  s.painted = 1;
}

void rg_paint_page() {
  rg_paint_layout(pws_preamble(), 0);
}
