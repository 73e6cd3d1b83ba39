// Measuring and printing short texts that may carry markup, for the other libraries: widths of
// prompt texts, dates and report texts (measure_text, measure_text_xyz), and texts painted at
// a position (print_text_xyz, print_text). Also the input library's data block of a work space.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/screen.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "input/entry.h"
#include "input/markup.h"
#include "input_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws.h"

namespace {

constexpr uint32_t flag_height = 0x10000;  // measure_text: answer the height

// The work space's paint lock for the length of a call (re-entrant: a thread that holds it
// already goes on). mark_wait: pws_flags13 tells while the call waits for another thread.
class paint_lock {
 public:
  paint_lock(PWS *w, bool mark_wait) : w_(w) {
    bool marked = mark_wait && !dc_lock_held(w_) && (w_->dc_lock.load() & 1);
    if (marked) w_->pws_flags13 |= pws13_waiting;
    took_ = dc_lock_take(w_) != 0;
    if (marked) w_->pws_flags13 &= ~pws13_waiting;
  }
  ~paint_lock() {
    if (took_) dc_lock_release(w_);
  }
  paint_lock(const paint_lock &) = delete;
  paint_lock &operator=(const paint_lock &) = delete;

 private:
  PWS *w_;
  bool took_ = false;
};

// pws_flags3 says "measuring" for the length of a call.
class measuring_mark {
 public:
  explicit measuring_mark(PWS *w) : w_(w), had_(w->pws_flags3 & pws3_measuring) {
    w_->pws_flags3 |= pws3_measuring;
  }
  ~measuring_mark() {
    if (!had_) w_->pws_flags3 &= ~pws3_measuring;
  }
  measuring_mark(const measuring_mark &) = delete;
  measuring_mark &operator=(const measuring_mark &) = delete;

 private:
  PWS *w_;
  bool had_;
};

// The rectangle of a one-line field in a cell, as the field display hands it to the renderer.
prompt_cell line_of(const prompt_cell &c) {
  prompt_cell l = c;
  l.x = static_cast<uint16_t>(c.x + c.edge_left);
  l.width = static_cast<uint16_t>(std::max(0, c.width - c.edge_left - c.edge_right));
  l.edge_top = 0;
  l.edge_bottom = 0;
  l.shift_x = static_cast<int16_t>(l.x + l.width / 2);
  l.shift_y = static_cast<int16_t>(l.y + l.height / 2);
  return l;
}

// Where the piece of a long text that starts at `at` ends: at most markup_measure_piece
// characters, moved back to the start of an element that the limit would cut (or on to its
// end when the element is the piece's first).
int piece_end(const std::string &t, int at) {
  int n = static_cast<int>(t.size());
  int limit = at + markup_measure_piece;
  if (limit >= n) return n;
  markup_element el;
  for (int i = at;;) {
    markup_next_element(t.data(), n, i, &el);
    if (el.kind == markup_end || el.start >= limit) return limit;
    if (el.end > limit) return el.start > at ? el.start : el.end;
    i = el.end;
  }
}

// A text with markup laid out in measure-only mode, piece by piece, each piece going on from
// where the one before left the layout.
uint16_t measure_markup(PWS *w, void *dc, const char *text, prompt_cell *cell) {
  input_data *data = markup_input_data(w, 1);
  // An input in progress keeps its attribute bytes and its selection.
  std::vector<uint8_t> attrs;
  if (data) attrs.assign(data->attributes, data->attributes + inp_attr_bytes);
  uint16_t sel = w->sel_start_col;
  w->sel_start_col = 0;

  std::string t(text);
  t.resize(static_cast<size_t>(markup_remove_hidden(t.data())));
  field_colours colours = {};
  prompt_cell line = line_of(*cell);
  markup_layout_state state = {};
  int n = static_cast<int>(t.size());
  for (int at = 0; at < n;) {
    int end = piece_end(t, at);
    std::string piece = t.substr(at, end - at);
    input_control ic = {};
    ic.layout = "~";
    ic.value = piece.data();
    ic.options = inp_opt_display_only;
    ic.measure_only = 1;
    ic.dc = dc;
    ic.position = cell;
    ic.colours = &colours;
    markup_render(w, &ic, piece.c_str(), -1, line.x + line.width, line.y - 1, &line, &state);
    at = end;
  }

  w->sel_start_col = sel;
  if (data) memcpy(data->attributes, attrs.data(), attrs.size());
  return static_cast<uint16_t>(std::clamp(state.x, 0, 65535));
}

// A plain text's width (or height) on dc in the font selected there, hidden text left out.
uint16_t measure_plain(PWS *w, gfx_dc *dc, const char *text, uint32_t flags) {
  int ce = gfx_char_extra(dc);
  if (flags & 0x200) {
    gfx_set_char_extra(dc, w->char_extra + 3);
  } else if (flags & 0x100) {
    gfx_set_char_extra(dc, w->char_extra + 1);
  }
  std::string t(text);
  t.resize(static_cast<size_t>(markup_remove_hidden(t.data())));
  gfx_size size = {};
  gfx_get_text_extent(dc, t.data(), static_cast<int>(t.size()), &size);
  // Measuring leaves the context's spacing as it found it.
  gfx_set_char_extra(dc, ce);
  int v = (flags & flag_height) ? size.cy : size.cx;
  return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

bool on_printer(const PWS *w, int mode) {
  return mode == 2 || (mode == 0 && w->hdc_draw && w->hdc_draw == w->hdc_report);
}

// The context measure_text measures on: the printer's measuring context (the printer itself
// while a run is fitted) for printer output, else the screen's, with fall-backs.
void *measure_dc(const PWS *w, int mode) {
  bool fitting = w->pws_flags10 & pws10_fitting;
  void *dc = nullptr;
  if (on_printer(w, mode) && w->hdc_print_measure) {
    dc = fitting ? w->hdc_report : w->hdc_print_measure;
  } else {
    dc = fitting ? w->hdc_draw : (w->hdc_measure ? w->hdc_measure : w->hdc_draw);
  }
  if (!dc && w->parent_pws) dc = w->parent_pws->hdc_draw;
  if (!dc) dc = w->hdc_draw;
  if (!dc) dc = w->hdc_report;
  return dc;
}

}  // namespace

extern "C" {

input_data *markup_input_data(PWS *w, int make) {
  if (!w) return nullptr;
  if (make) return input_block_of(w);  // the one maker of the block
  return static_cast<input_data *>(w->lib_data[lib_slot::input]);
}

uint16_t measure_text(int mode, const char *text, const char *font_name, int font, int size,
                      uint32_t flags) {
  PWS *w = pws_preamble();
  if (!w || !text) return 0;
  paint_lock lock(w, false);
  measuring_mark mark(w);
  global_block *gb = globals_block();
  bool current = size == 0 && font == 0 && !(font_name && font_name[0]);
  if (font_name && font_name[0]) font = add_font(font_name);
  const prompt_cell *first = w->first_patch;
  if (size == 0) size = first && first->font_size ? first->font_size : gb->default_font_size;
  if (flags == 0 && first) flags = first->style;
  void *dc = measure_dc(w, mode);
  if (!dc) return 0;
  if (strchr(text, '{')) {
    prompt_cell cell = {};
    cell.font = static_cast<uint8_t>(font);
    cell.font_size = static_cast<uint8_t>(std::clamp(size, 0, 255));
    cell.style = flags;
    return measure_markup(w, dc, text, &cell);
  }
  // The current font (size and font number both 0) is measured as it is selected.
  if (!current)
    want_font_for(w, static_cast<gfx_dc *>(dc), gb->named_colours[0], font, flags, size, 0);
  return measure_plain(w, static_cast<gfx_dc *>(dc), text, flags);
}

uint16_t measure_text_xyz(int mode, const char *text, prompt_cell *cell) {
  PWS *w = pws_preamble();
  if (!w || !text || !cell) return 0;
  paint_lock lock(w, true);
  measuring_mark mark(w);
  // The screen's measuring context is made when missing (a screen that was never resized has
  // none yet); without one every width was 0 and fields were never enlarged to fit.
  if (!on_printer(w, mode) && !w->hdc_measure) w->hdc_measure = gfx_dc_create_memory(nullptr);
  void *dc = on_printer(w, mode) ? w->hdc_print_measure : w->hdc_measure;
  if (!dc) return 0;
  if (strchr(text, '{')) return measure_markup(w, dc, text, cell);
  // A font value above 100 is no font number; the text is measured in the context's font.
  if (cell->font <= 100)
    want_font_for(w, static_cast<gfx_dc *>(dc), globals_block()->named_colours[0], cell->font,
                  cell->style, cell->font_size, 0);
  return measure_plain(w, static_cast<gfx_dc *>(dc), text, cell->style & ~flag_height);
}

void print_text_xyz(const char *text, uint32_t text_colour, uint32_t back_colour,
                    prompt_cell *cell) {
  PWS *w = pws_preamble();
  if (!w || !text || !cell) return;
  paint_lock lock(w, true);
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  if (!dc) return;
  field_colours colours = {};
  colours.background = colours.border = back_colour;
  colours.text = text_colour;
  save_font();
  uint16_t sel = w->sel_start_col;
  w->sel_start_col = 0;
  if (w->pws_flags3 & pws3_report_view) w->pws_flags4 |= pws4_list_box;

  std::string t(text);
  t.resize(static_cast<size_t>(markup_remove_hidden(t.data())));
  input_control ic = {};
  ic.layout = "~";
  ic.value = t.data();
  ic.options = inp_opt_display_only;
  ic.dc = dc;
  ic.position = cell;
  ic.colours = &colours;
  prompt_cell line = line_of(*cell);
  // The field's box in its background colour, as the field display paints it.
  if (!(w->pws_flags3 & pws3_no_box) && cell->width > 0 && cell->height > 0) {
    gfx_rect box = {cell->x, cell->y, cell->x + cell->width, cell->y + cell->height};
    gfx_brush *brush = gfx_brush_create_solid(back_colour);
    gfx_fill_rect(dc, &box, brush);
    auto *back = static_cast<gfx_dc *>(w->hdc_back);
    if (back && back != dc && w->hdc_window == dc) gfx_fill_rect(back, &box, brush);
    gfx_brush_delete(brush);
  }
  gfx_color bk = gfx_set_bk_color(dc, back_colour);
  markup_render(w, &ic, t.c_str(), -1, line.x + line.width, line.y - 1, &line, nullptr);
  gfx_set_bk_color(dc, bk);

  w->sel_start_col = sel;
  restore_font();
}

void print_text(const char *text, int x, int y) {
  if (!text) return;
  prompt_cell cell = {};
  cell.x = static_cast<uint16_t>(std::clamp(x, 0, 65535));
  cell.y = static_cast<uint16_t>(std::clamp(y, 0, 65535));
  cell.width = static_cast<uint16_t>(measure_text(0, text, "", 0, 12, 0) + 3);
  cell.height = 14;
  cell.font_size = 12;
  global_block *gb = globals_block();
  print_text_xyz(text, gb->out_text_colour, gb->out_back_colour, &cell);
}

}  // extern "C"
