// Test support for markup painting and measuring: a fresh work space for each test with a white
// image page to draw on, a second page for measuring, the named colours, three faces in the
// font table, and widths measured straight on the drawing layer to compare with.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "draw/colours.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "input/markup.h"
#include "input_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "prompt_record.h"
#include "pws.h"
#include "report_blocks.h"
#include "rt/memory_module.h"

// Font numbers of the table the fixture fills.
constexpr int f_arial = 0;
constexpr int f_times = 1;
constexpr int f_courier = 2;

class markup_env : public ::testing::Test {
 protected:
  PWS *w = nullptr;
  gfx_dc *page = nullptr;     // drawn on (hdc_draw)
  gfx_dc *measure = nullptr;  // the screen's measuring context
  field_colours colours = {};
  global_block *gb = globals_block();

  void SetUp() override {
    named_colours_install();
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    int err = 0;
    page = gfx_dc_create_image(480, 160, gfx_image_rgb24, &err);
    measure = gfx_dc_create_image(8, 8, gfx_image_rgb24, &err);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(measure, nullptr);
    gfx_set_bk_mode(page, gfx_bk_transparent);
    w->hdc_draw = page;
    w->hdc_measure = measure;
    w->x_scale_pct = w->y_scale_pct = 100;
    strcpy(w->font_names[f_arial], "ARIAL");
    strcpy(w->font_names[f_times], "TIMES NEW ROMAN");
    strcpy(w->font_names[f_courier], "COURIER NEW");
    colours.background = colours.border = gb->named_colours[nc_white];
    colours.text = gb->named_colours[nc_black];
    colours.highlight = gb->named_colours[nc_blue];
    colours.alternate = gb->named_colours[nc_dkgray];
  }

  void TearDown() override {
    if (w->link_block) sb_free_module(w->link_block);
    w->link_block = nullptr;
    auto *rpt = static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]);
    delete rpt;
    w->lib_data[lib_slot::rpt_state] = nullptr;
    w->hdc_draw = w->hdc_measure = w->hdc_report = w->hdc_print_measure = nullptr;
    markup_set_hooks(nullptr);
    // The next test starts from a work space of its own.
    w->use_count.store(0);
    DestroyPWS(w, nullptr);
    gfx_dc_destroy(page);
    gfx_dc_destroy(measure);
  }

  // A text-position block.
  static prompt_cell cell(int x, int y, int width, int height, int font = f_arial, int size = 16) {
    prompt_cell c = {};
    c.x = static_cast<uint16_t>(x);
    c.y = static_cast<uint16_t>(y);
    c.width = static_cast<uint16_t>(width);
    c.height = static_cast<uint16_t>(height);
    c.font = static_cast<uint8_t>(font);
    c.font_size = static_cast<uint8_t>(size);
    return c;
  }

  // A display-only control block over pos, painting on page (or only measuring).
  input_control block(prompt_cell *pos, bool measure_only = false) {
    input_control ic = {};
    ic.layout = "~";
    ic.options = inp_opt_display_only;
    ic.position = pos;
    ic.colours = &colours;
    ic.dc = page;
    ic.measure_only = measure_only ? 1 : 0;
    return ic;
  }

  // The width the renderer lays text out to, at 16 points in Arial unless said otherwise.
  int laid_out(const char *text, int font = f_arial, int size = 16) {
    prompt_cell pos = cell(0, 0, 0, 0, font, size);
    input_control ic = block(&pos, true);
    prompt_cell line = {};
    paint_markup_text(w, &ic, text, 0, -1, &line);
    return ic.measured_width;
  }

  // Paints text in a field at (x, y) of width by height on page.
  void paint(const char *text, int x = 0, int y = 0, int width = 480, int height = 40,
             int font = f_arial, int size = 16, uint32_t style = 0) {
    prompt_cell pos = cell(x, y, width, height, font, size);
    pos.style = style;
    input_control ic = block(&pos);
    prompt_cell line = pos;
    paint_markup_text(w, &ic, text, x + width, y - 1, &line);
  }

  // A plain text's width in a font straight from the drawing layer.
  int plain(const char *text, int font = f_arial, int size = 16, uint32_t attrs = 0) {
    want_font(measure, 0, font, attrs, size, 0);
    gfx_size s = {};
    gfx_get_text_extent(measure, text, -1, &s);
    return s.cx;
  }

  // Pixels of colour c in the rectangle.
  int count(gfx_rect r, gfx_color c) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += gfx_get_pixel(page, x, y) == c;
    return n;
  }

  // The bounding box of pixels that are not white (empty: left >= right).
  gfx_rect ink(gfx_rect r) const {
    gfx_rect box = {r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (gfx_get_pixel(page, x, y) != 0xFFFFFF) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }

  // The colour most pixels of the rectangle have, white not counted.
  gfx_color main_colour(gfx_rect r) const {
    std::map<gfx_color, int> n;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        gfx_color c = gfx_get_pixel(page, x, y);
        if (c != 0xFFFFFF) ++n[c];
      }
    gfx_color best = 0xFFFFFF;
    int most = 0;
    for (auto &[c, k] : n)
      if (k > most) {
        most = k;
        best = c;
      }
    return best;
  }

  // The report state block with link ids in its visited list.
  rpt_state *report_state(std::initializer_list<uint64_t> visited) {
    auto *rpt = new rpt_state();
    for (uint64_t id : visited) rpt->visited[rpt->visited_count++] = id;
    w->lib_data[lib_slot::rpt_state] = rpt;
    return rpt;
  }
};
