// The markup renderer: lays out one field's text run by run with the state its code groups set
// (font, size, flags, colour, position), draws lines, boxes, bitmaps and barcodes, fits runs to
// a width, paints brace text and links, places the selection markers, or only measures.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/screen.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "input/markup.h"
#include "input_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/region.h"
#include "platform/gfx/text.h"
#include "prompt_record.h"
#include "pws.h"
#include "report_blocks.h"
#include "rt/error.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

// The drawing context and, when it is the window's, the background copy that mirrors it.
gfx_dc *mirror_dc(PWS *w, gfx_dc *dc) {
  auto *back = static_cast<gfx_dc *>(w->hdc_back);
  return back && back != dc && w->hdc_window == dc ? back : nullptr;
}

void copy_name(char *dst, const char *src, size_t size) {
  size_t n = strnlen(src, size - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
}

// Hooks -----------------------------------------------------------------------------------------

std::mutex hooks_lock;
markup_hooks hooks = {};

markup_hooks current_hooks() {
  std::lock_guard<std::mutex> hold(hooks_lock);
  return hooks;
}

// While a box of automatic width measures its own line of text, that measuring must not lay
// out the box again; per thread, so that two screens measuring at once do not disturb each
// other.
thread_local int measuring_box = 0;

// The screen library's calls, each in one place. The work space is the calling thread's: every
// way into the renderer came through an export preamble.
int want_font_of(PWS *w, gfx_dc *dc, uint32_t colour, int font, uint32_t flags, int size, int key) {
  return want_font_for(w, dc, colour, font, flags, size, key);
}
uint32_t trans_color_of(const char *text) {
  return trans_color(text);
}
void want_brush_of(PWS *w, uint32_t colour) {
  want_brush_for(w, static_cast<int32_t>(colour));
}
void draw_line_of(int width, int x1, int y1, int x2, int y2) {
  draw_line(static_cast<int16_t>(width), static_cast<int16_t>(x1), static_cast<int16_t>(y1),
            static_cast<int16_t>(x2), static_cast<int16_t>(y2));
}

// The symbologies: number and variant handed to the encoder.
struct symbology_code {
  int kind;     // encoder kind
  int variant;  // encoder variant
};
constexpr symbology_code symbology_codes[barcode_symbologies] = {
    {4, 130}, {4, 66}, {4, 34}, {4, 18}, {1, 136}, {2, 8}, {6, 0}, {7, 136}, {8, 3}};

bool visited(PWS *w, int64_t id) {
  auto *rpt = static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]);
  if (!rpt) return false;  // without a report state no link is visited
  int count = std::min<int>(rpt->visited_count, rpt_visited_max);
  for (int i = 0; i < count; ++i)
    if (static_cast<int64_t>(rpt->visited[i]) == id) return true;
  return false;
}

// The renderer -----------------------------------------------------------------------------------

struct renderer {
  PWS *w = nullptr;
  input_control *ic = nullptr;
  gfx_dc *dc = nullptr;
  const prompt_cell *line = nullptr;
  const prompt_cell *pos = nullptr;  // the text-position block (zeros when there is none)
  input_data *data = nullptr;
  field_colours fc = {};
  markup_units units = {};
  markup_hooks hk = {};
  bool measure = false, editing = false, in_colours = false;
  int right_edge = 0, line_y = 0, text_x = 0, text_y = 0, field_left = 0;
  std::string t;  // the working copy of the text

  int font = 0, size = 0;
  uint32_t flags = 0, colour = 0;
  int start_font = 0, start_size = 0;
  uint32_t start_flags = 0, start_colour = 0;
  int x = 0, last_x = 0, last_w = 0, y_off = 0;
  bool abs_y = false, abs_y_here = false;
  int budget = 0;              // "L": 0 none, > 0 left, < 0 used up
  bool right_pending = false;  // flag 0x10: the next run is right-justified on the field
  bool skip_leading = false;   // "R": the next run's leading blanks are not painted
  bool right_run = false;      // "R": the next run is cut from its front
  // The last group: what the next run still has to apply. Only read once pending is set (the
  // first group sets both), so it is not cleared for every field painted.
  markup_group_items g;
  bool pending = false;     // its lines and bitmap are not drawn yet
  int link = mk_link_none;  // link of the last group, for the brace text after it
  int64_t link_id = 0;
  int tabs = 0;
  int line_height = 0;
  bool fitted = false;
  bool pixel_bitmap = false;
  std::string barcode;  // a barcode's font text, painted as the next run
  bool stop = false;    // the field scrolled sideways: it is painted again from the start

  int tx() const { return measure ? 0 : text_x; }

  // The display position of t[i]: selection markers do not count.
  int pos_of(int i) const {
    int p = 0;
    for (int k = 0; k < i && k < static_cast<int>(t.size()); ++k)
      p += static_cast<unsigned char>(t[k]) != markup_sel_marker;
    return p;
  }

  int width(const std::string &s, uint32_t f) const {
    return markup_text_width(dc, s.data(), static_cast<int>(s.size()), f);
  }

  void choose_font(uint32_t extra_flags = 0) {
    int h = line->height - 2 * line->edge_bottom - 2;
    line_height =
        want_font_of(w, dc, colour, font, (flags | extra_flags) & ~mk_font_not_passed, size, h);
    ic->line_height = static_cast<uint16_t>(line_height);
  }

  void set_background(bool opaque) {
    gfx_set_bk_mode(dc, opaque ? gfx_bk_opaque : gfx_bk_transparent);
    if (opaque) gfx_set_bk_color(dc, fc.background);
  }

  // The top of the run's text: centred on the field, then moved by the y offset.
  int text_top() const {
    bool centred =
        !(w->pws_flags7 & pws7_caret_top) && !((w->pws_flags5 & pws5_release_mark) && abs_y_here);
    if (!centred)
      return (w->pws_flags5 & pws5_release_mark) && abs_y_here ? y_off : line->y + y_off;
    int d = line->height / 2 - (line_height + 1) / 2;
    if (d < 0 && !(w->pws_flags10 & pws10_no_groups)) d = 0;
    return line->y + d + y_off;
  }

  int abs_y_of(int n) const {
    if (!(w->pws_flags5 & pws5_release_mark)) return text_y + n;
    int y = pos->y + pos->edge_top + n;
    auto *rpt = static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]);
    if (data && data->list_flag && rpt) y += rpt->markup_y_offset;
    return y;
  }

  // Lines and boxes of the last group at the next run's start; the advance an empty run takes.
  int draw_lines() {
    int advance = 0;
    bool clipped = w->field_clipped && !measure;
    if (clipped) {
      gfx_select_clip(dc, nullptr);
      if (gfx_dc *back = mirror_dc(w, dc)) gfx_select_clip(back, nullptr);
    }
    int gx = field_left + x;
    int gy = line_y + y_off;
    if ((w->pws_flags4 & pws4_list_box) && !(w->pws_flags3 & pws3_report_view)) gy -= text_y;
    for (int i = 0; i < g.line_count; ++i) {
      const markup_line &l = g.lines[i];
      if (l.kind == mk_line_h) {
        advance = l.length;
        if (measure) continue;
        if (l.opacity) {
          draw_line_transparent(l.thick, gx, gy, gx + l.length, gy, l.opacity - 1, colour);
        } else {
          want_brush_of(w, colour);
          draw_line_of(l.thick, gx, gy, gx + l.length, gy);
        }
      } else if (l.kind == mk_line_v) {
        advance = l.thick;
        if (measure) continue;
        if (l.opacity) {
          draw_line_transparent(l.thick, gx, gy, gx, gy + l.length, l.opacity - 1, colour);
        } else {
          want_brush_of(w, colour);
          draw_line_of(l.thick, gx, gy, gx, gy + l.length);
        }
      } else {
        int bw = l.length, by = gy;
        if (l.auto_width) {
          if (measuring_box) continue;  // the box's own measuring lays out no box
          bw = own_line_width();
          if (units.printer) bw += markup_number(".50", &units, 0);
          by = text_top();
        }
        advance = bw;
        if (measure) continue;
        want_brush_of(w, colour);
        draw_line_of(l.thick, gx, by, gx + bw, by);
        draw_line_of(l.thick_v, gx + bw, by, gx + bw, by + l.height + l.thick);
        draw_line_of(l.thick, gx, by + l.height, gx + bw, by + l.height);
        draw_line_of(l.thick_v, gx, by, gx, by + l.height + l.thick);
      }
    }
    if (clipped && data) {
      gfx_region *r = gfx_region_create_rect(data->clip_left, data->clip_top, data->clip_right + 1,
                                             data->clip_bottom + 1);
      gfx_select_clip(dc, r);
      if (gfx_dc *back = mirror_dc(w, dc)) gfx_select_clip(back, r);
      gfx_region_delete(r);
    }
    return advance;
  }

  // The width of the text after the group that drew the box, laid out as it is.
  int own_line_width() {
    size_t from = group_end;
    size_t to = t.find("\r\n", from);
    std::string rest = t.substr(from, to == std::string::npos ? std::string::npos : to - from);
    input_control m = *ic;
    m.measure_only = 1;
    m.measured_width = 0;
    m.dc = dc;
    prompt_cell zero = *line;
    markup_layout_state st = state();
    st.x = 0;
    // The nested layout must leave this one's angle, spacing and font as they were.
    int16_t angle = w->text_angle;
    int spacing = markup_spacing(dc);
    ++measuring_box;
    markup_render(w, &m, rest.c_str(), -1, right_edge, line_y, &zero, &st);
    --measuring_box;
    w->text_angle = angle;
    markup_set_spacing(dc, spacing);
    choose_font();
    return m.measured_width;
  }
  size_t group_end = 0;  // offset behind the group being applied

  int paint_bitmap(int y) {
    if (!g.bitmap || (w->pws_flags5 & pws5_skip_bitmaps)) return 0;
    if (measure || !hk.paint_bitmap) return g.bitmap_pixels ? g.bitmap_w : 0;
    int mode = g.bitmap_pixels ? 0 : 3;
    int bx = field_left + x, by = y, bw = g.bitmap_w, bd = g.bitmap_d;
    bool fill = g.bitmap_pixels && (g.bitmap_fill_w || g.bitmap_fill_d);
    if (fill || (w->pws_flags4 & pws4_list_box) || (ic->edit_state & 0x8000)) mode += 4;
    if (fill) {
      bx = line->x + line->edge_left + 1;
      by = line->y + line->edge_top + 1;
      if (g.bitmap_fill_w) bw = line->width - line->edge_left - line->edge_right - 2;
      if (g.bitmap_fill_d) bd = line->height - line->edge_top - line->edge_bottom - 2;
    }
    return std::max(0, hk.paint_bitmap(w, dc, g.bitmap_name, bx, by, bw, bd, mode));
  }

  // One run of plain text, with what the last group still asks of it.
  void paint_run(std::string r, int at) {
    if (tabs) {
      // Tab stops every 6 unzoomed units from the field's text start.
      int pct = units.x_pct ? units.x_pct : 100;
      int ux = (x - tx()) * 100 / pct;
      int stop_at = (ux / 6 + 1) * 6 + (tabs - 1) * 6;
      x = tx() + stop_at * pct / 100;
      tabs = 0;
    }
    if (!r.empty() && (flags & mk_font_right) && right_pending) {
      size_t a = r.find_first_not_of(' ');
      r = a == std::string::npos ? std::string() : r.substr(a);
      std::string trimmed = r;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      x = tx() + line->width + line->edge_right - width(trimmed, flags);
      right_pending = false;
    } else if (!r.empty() && (flags & mk_font_centre)) {
      std::string trimmed = r;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      x = tx() + line->width / 2 - width(trimmed, flags) / 2;
    }
    if (skip_leading) {
      size_t a = r.find_first_not_of(' ');
      at += a == std::string::npos ? static_cast<int>(r.size()) : static_cast<int>(a);
      r = a == std::string::npos ? std::string() : r.substr(a);
      skip_leading = false;
    }
    int advance = 0;
    bool had = pending;
    if (pending) advance = draw_lines();
    int y = text_top();
    if (had) x += paint_bitmap(y);
    pending = false;

    // Sideways scroll of an editing field: the caret must stay within the room there is.
    int fs = std::max<int>(1, ic->first_shown);
    if (!r.empty() && !measure && editing && !(ic->edit_state & inp_es_free_text) && ic->maximum &&
        dc != w->hdc_report && ic->width_budget > 0) {
      int room = std::min(right_edge - (field_left + x), ic->width_budget);
      size_t fb = std::min<size_t>(ic->fixed_before, r.size());
      std::string cut = r.substr(fb);
      fit_text_width(cut.data(), w, ic, std::max(0, room), 0);
      cut.resize(strlen(cut.c_str()));
      if (static_cast<int>(cut.size()) < ic->caret - fs) {
        ic->first_shown = static_cast<uint16_t>(fs + 1);
        ic->edit_state |= inp_es_scrolled;
        stop = true;
        return;
      }
      r = r.substr(0, fb) + cut;
    }

    int run_w = advance;
    if (!r.empty()) {
      uint32_t f = flags | (right_run ? mk_font_right : 0);
      int *b = &budget;
      size_t nl = r.find("\r\n");
      if (nl == std::string::npos) {
        run_w = paint_text_run(ic, w, r.c_str(), field_left + x, y, x, f, colour, font, size, b,
                               line, pos_of(at));
      } else {
        // Lines of a run are painted one line height apart; the widest counts.
        run_w = 0;
        size_t from = 0;
        for (int k = 0; from <= r.size(); ++k) {
          size_t e = r.find("\r\n", from);
          std::string one = r.substr(from, e == std::string::npos ? std::string::npos : e - from);
          int lw = paint_text_run(ic, w, one.c_str(), field_left + x, y + k * line_height, x, f,
                                  colour, font, size, b, line, pos_of(at + static_cast<int>(from)));
          run_w = std::max(run_w, lw);
          if (e == std::string::npos) break;
          from = e + 2;
        }
      }
      if (ic->edit_state & inp_es_scrolled) stop = true;
    }
    right_run = false;
    last_x = x;
    last_w = run_w;
    x += run_w;
    if (fitted) {
      // Spacing and the fitting percentages hold for the fitted run only.
      markup_set_spacing(dc, 0);
      gfx_set_char_extra(dc, w->char_extra);
      w->font_width_pct = w->font_height_pct = 0;
      w->font_w_pct = fit_saved_w;
      w->font_h_pct = fit_saved_h;
      fitted = false;
      choose_font();  // what follows is in the font itself again
    }
    if (pixel_bitmap) {
      w->pws_flags5 &= ~pws5_pixels;
      pixel_bitmap = false;
    }
  }

  // The text after a group up to the next element, without selection markers.
  std::string next_run(size_t from) const {
    markup_element el;
    markup_next_element(t.data(), static_cast<int>(t.size()), static_cast<int>(from), &el);
    std::string s;
    for (int k = static_cast<int>(from); k < el.start; ++k)
      if (static_cast<unsigned char>(t[k]) != markup_sel_marker) s += t[k];
    return s;
  }

  // Fitting the next run into a width (and height): the font is chosen again at scaled width
  // and height until the run measures what is asked, and what is left is spread over its
  // characters. Scales are percent of the font's own size (100 = as it is).
  void fit(size_t from) {
    std::string run = next_run(from);
    if (run.empty() || g.fit_w <= 0) return;
    auto measure_w = [&] {
      int widest = 0;
      for (size_t a = 0;;) {
        size_t e = run.find("\r\n", a);
        widest = std::max(widest, width(run.substr(a, e == std::string::npos ? e : e - a), flags));
        if (e == std::string::npos) return widest;
        a = e + 2;
      }
    };
    int lines = 1;
    for (size_t a = run.find("\r\n"); a != std::string::npos; a = run.find("\r\n", a + 2)) ++lines;
    fit_saved_w = w->font_w_pct;
    fit_saved_h = w->font_h_pct;
    uint32_t override_was = w->text_colour_override;
    w->text_colour_override = colour;  // the fitted run keeps its colour through the choosing
    auto apply = [&](int sx, int sy) {
      sx = std::clamp(sx, 1, 10000);
      sy = std::clamp(sy, 1, 10000);
      if (units.printer) {
        // The printer's percentages divide the width and height.
        w->font_width_pct = static_cast<uint16_t>(std::clamp(10000 / sx, 1, 10000));
        w->font_height_pct = static_cast<uint16_t>(std::clamp(10000 / sy, 1, 10000));
      } else {
        // The screen's multiply them (the height's twice over).
        int bw = fit_saved_w ? fit_saved_w : 100, bh = fit_saved_h ? fit_saved_h : 100;
        int root = 1;
        while ((root + 1) * (root + 1) <= sy * 100) ++root;
        w->font_w_pct = static_cast<int16_t>(std::clamp(bw * sx / 100, 1, 10000));
        w->font_h_pct = static_cast<int16_t>(std::clamp(bh * root / 100, 1, 10000));
      }
      choose_font();
    };
    int target = g.fit_w, sx = 100, sy = 100;
    int m = measure_w(), hh = line_height * lines;
    if (g.fit == mk_fit_sq) {
      // Squeezing only shrinks.
      bool wide = m > target, high = g.fit_h > 0 && hh > g.fit_h;
      if (wide || high) {
        sx = wide ? std::max(1, static_cast<int>(int64_t(target) * 100 / m)) : 100;
        sy = high ? std::max(1, g.fit_h * 100 / hh) : 100;
        for (int round = 0; round < 2; ++round) {
          apply(sx, sy);
          m = measure_w();
          if (m <= target) break;
          sx = std::max(1, static_cast<int>(int64_t(sx) * target / m));
        }
      }
    } else {
      bool height_too = g.fit == mk_fit_fi && g.fit_h > 0;
      for (int round = 0; round < 4 && m > 0; ++round) {
        if (m == target && (!height_too || hh == g.fit_h)) break;
        sx = std::max(1, static_cast<int>(int64_t(sx) * target / m));
        if (height_too && hh > 0) sy = std::max(1, static_cast<int>(int64_t(sy) * g.fit_h / hh));
        apply(sx, sy);
        m = measure_w();
        hh = line_height * lines;
      }
    }
    w->text_colour_override = override_was;
    int d = target - m;
    // "SQ" never widens; "MI" and "FI" come out exactly as wide as asked.
    if (g.fit == mk_fit_sq && d > 0) d = 0;
    if (d != 0) markup_set_spacing(dc, d);
    fitted = true;
  }
  int16_t fit_saved_w = 0, fit_saved_h = 0;  // the screen's percentages before a fitted run

  // A "BC" group: the data after it becomes the symbology's font characters, painted as the
  // next run in the barcode font; the starting font returns after it.
  void barcode_group(size_t from) {
    int sym = g.symbology;
    const barcode_font *entry = data ? &data->barcodes[sym] : nullptr;
    char face[40] = "";
    if (g.barcode_font[0]) {
      copy_name(face, g.barcode_font, sizeof face);
    } else if (entry) {
      char name[sizeof entry->font + 1];
      memcpy(name, entry->font, sizeof entry->font);
      name[sizeof entry->font] = 0;
      copy_name(face, name, sizeof face);
    }
    if (!face[0] && sym != mk_bc_pdf417) return;  // not configured: the data stays plain text
    size_t end = t.find('{', from);
    if (end == std::string::npos) end = t.size();
    // The encoder gets one character past the most it reads, so that longer data is refused
    // with its message rather than printed as a shorter code; the whole run is the barcode's.
    std::string bcdata = t.substr(from, std::min(end - from, size_t{markup_barcode_data} + 1));
    t.erase(from, end - from);
    if (!hk.encode_barcode) return;  // no encoder: nothing is drawn
    symbology_code code = symbology_codes[sym];
    if (sym == mk_bc_pdf417) code.variant = entry && strstr(entry->font, "X2") ? 2 : 3;
    std::vector<char> out(8000, 0);
    hk.encode_barcode(bcdata.c_str(), out.data(), static_cast<int>(out.size()), code.variant,
                      code.kind);
    out.back() = 0;
    barcode = out.data();
    int bsize = entry && entry->size[0] ? str_to_int(entry->size) : 0;
    if (bsize <= 0) bsize = 24;
    if (face[0]) font = add_font(face);
    size = bsize;
    if (sym == mk_bc_pdf417) w->pws_flags11 |= pws11_no_width | pws11_quarter;
    choose_font();
    if (sym == mk_bc_pdf417) w->pws_flags11 &= ~(pws11_no_width | pws11_quarter);
    // A barcode keeps its glyphs' own spacing and no budget.
    gfx_set_char_extra(dc, 0);
    markup_set_spacing(dc, 0);
    budget = 0;
  }

  void group(const markup_element &el) {
    markup_group_items gi;
    markup_parse_group(t.data() + el.inner, el.inner_end - el.inner, &units, in_colours ? 1 : 0,
                       &gi);
    group_end = static_cast<size_t>(el.end);
    abs_y_here = false;
    bool choose = gi.changes_font != 0;
    if (gi.reset) {
      font = start_font;
      size = start_size;
      flags = start_flags;
      colour = start_colour;
      y_off = text_y;
      set_background(false);
      abs_y = false;
      choose = true;
    }
    if (gi.font_change == mk_set) font = add_font(gi.font);
    if (gi.font_change == mk_reset) {
      font = start_font;
      size = start_size;
    }
    if (gi.size_change == mk_set) size = gi.size;
    if (gi.size_change == mk_grow) size += gi.size;
    if (gi.size_change == mk_shrink) size = std::max(1, size - gi.size);
    if (gi.size_change == mk_reset) size = start_size;
    if (gi.attr_change == mk_set) flags = (flags & 0xFFFF0000u) | gi.attr_bits;
    if (gi.attr_change == mk_grow) flags |= gi.attr_bits;
    if (gi.attr_change == mk_shrink) flags &= ~static_cast<uint32_t>(gi.attr_bits);
    if (gi.attr_change == mk_reset) flags = start_flags;
    if (gi.background) set_background(gi.background == 1);
    if (gi.colour_change == mk_set) colour = trans_color_of(gi.colour);
    if (gi.colour_change == mk_reset) colour = start_colour;
    if (gi.angle_set) w->text_angle = static_cast<int16_t>(gi.angle * 10);
    budget = gi.width_limit;
    g = gi;
    if (g.symbology != mk_bc_none) barcode_group(group_end);
    if (choose) choose_font();
    if (g.fit) fit(group_end);

    // Where the next run starts.
    int one = 1;
    if (units.printer)
      one = (w->pws_flags5 & pws5_no_run_gap) ? 0 : markup_number("1.00", &units, 0);
    auto ahead = [&](bool leading_skipped, bool from_front) {
      std::string s;
      if (!barcode.empty()) {
        s = barcode;
        if (g.symbology == mk_bc_pdf417) s = s.substr(0, s.find('-'));
      } else {
        size_t e = t.find("{{", group_end);
        for (size_t k = group_end; k < std::min(e, t.size()); ++k) {
          unsigned char c = static_cast<unsigned char>(t[k]);
          if (c != markup_sel_marker && c != '{' && c != '}') s += t[k];
        }
      }
      while (!s.empty() && s.back() == ' ') s.pop_back();
      if (leading_skipped) s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
      if (g.width_limit > 0 && !s.empty()) {
        fit_text_width(s.data(), w, ic, g.width_limit, from_front ? 1 : 0);
        s.resize(strlen(s.c_str()));
      }
      if (s.empty() && g.line_count) {
        const markup_line &l = g.lines[0];
        return l.kind == mk_line_v ? l.thick : l.length;
      }
      return width(s, flags);
    };
    switch (g.xreq) {
      case mk_x_abs:
        x = tx() + g.x;
        if (flags & mk_font_right) right_pending = true;
        break;
      case mk_x_rel:
        x = last_x + last_w + g.x;
        break;
      case mk_x_decimal: {
        std::string run = next_run(group_end);
        size_t dot = run.find('.');
        x = g.x + tx() - (dot == std::string::npos ? 0 : width(run.substr(0, dot), flags));
        break;
      }
      case mk_x_right:
        x = g.x + one + tx() - ahead(true, true);
        skip_leading = true;
        right_run = true;
        break;
      case mk_x_centre:
        x = g.x + one + tx() - ahead(false, false) / 2;
        break;
      default:
        break;
    }
    // Its y offset.
    if (g.clears_abs_y && g.yreq != 1) abs_y = false;
    if (g.yreq == 1 || (g.yreq == 2 && abs_y)) {
      y_off = abs_y_of(g.y);
      abs_y = true;
      abs_y_here = true;
    } else if (g.yreq == 2) {
      y_off += g.y;
    }
    if (g.hot_lines) w->pws_flags5 |= pws5_hot_lines;
    if (g.bitmap && g.bitmap_pixels) {
      w->pws_flags5 |= pws5_pixels;
      pixel_bitmap = true;
    }
    link = g.link;
    link_id = g.link_id;
    pending = g.line_count > 0 || g.bitmap;
  }

  // Brace text: in the highlight colour, or as a link after a group with a link item.
  void brace(const markup_element &el) {
    std::string inner = t.substr(el.inner, el.inner_end - el.inner);
    bool marked = !inner.empty() && static_cast<unsigned char>(inner[0]) == markup_link_marker;
    int lk = link;
    link = mk_link_none;
    std::string shown;
    if (lk) {
      // Only the text before the first ";" shows; "\;" stands for a ";".
      for (size_t k = 0; k < inner.size(); ++k) {
        if (inner[k] == '\\' && k + 1 < inner.size() && inner[k + 1] == ';') {
          shown += ';';
          ++k;
        } else if (inner[k] == ';') {
          break;
        } else {
          shown += inner[k];
        }
      }
      if (marked && w->link_char) shown[0] = static_cast<char>(w->link_char);
    } else {
      shown = inner;
    }
    global_block *gb = globals_block();
    uint32_t c = colour, extra = 0;
    bool hot = lk == mk_link_hot;
    if (in_colours) {
      c = colour;
    } else if (!lk) {
      c = fc.highlight;
    } else if (!hot && !(w->pws_flags3 & pws3_report_view)) {
      c = marked ? fc.highlight : fc.text;  // drill-down links are live only in report view
    } else {
      if (hot) extra = mk_font_hot;
      c = !hot && visited(w, link_id) ? gb->named_colours[7] : gb->named_colours[10];
      if (marked) c = gb->named_colours[14];
    }
    if (extra) choose_font(extra);
    if (hot && !measure) {
      int wd = width(shown, flags | extra);
      int y = text_top();
      int lx = field_left + x;
      if (!(w->pws_flags11 & pws11_link_press) && w->mouse_x >= lx && w->mouse_x <= lx + wd &&
          w->mouse_y >= y && w->mouse_y < y + line_height) {
        c = gb->named_colours[14];
        w->hot_link_x = static_cast<int16_t>(lx);
        w->hot_link_y = static_cast<int16_t>(y);
        w->pws_flags7 |= pws7_link_hot;
        if (w->link_block) sb_free_module(w->link_block);
        w->link_block = sb_alloc_module(static_cast<int32_t>(inner.size()) + 100);
        if (w->link_block) memcpy(w->link_block->data, inner.c_str(), inner.size() + 1);
        if (w->key_code == 501 && !(w->pws_flags3 & pws3_report_view)) {
          w->pws_flags11 |= pws11_link_press;
          if (hk.repaint_prompt) hk.repaint_prompt(w, w->cur_prompt);
          if (hk.link_clicked) hk.link_clicked(w);
          if (w->link_block) sb_free_module(w->link_block);
          w->link_block = nullptr;
          w->pws_flags11 &= ~pws11_link_press;
        }
      }
    }
    uint32_t was = colour, was_flags = flags;
    colour = c;
    flags |= extra;
    paint_run(shown, el.inner);
    colour = was;
    flags = was_flags;
    if (extra) choose_font();
  }

  markup_layout_state state() const {
    markup_layout_state s = {};
    s.valid = 1;
    s.font = font;
    s.size = size;
    s.flags = flags;
    s.colour = colour;
    s.x = x;
    s.y_offset = y_off;
    s.abs_y = abs_y;
    s.start_font = start_font;
    s.start_size = start_size;
    s.start_flags = start_flags;
    s.start_colour = start_colour;
    return s;
  }

  // The value of a field not entered yet is selected when it is painted.
  void select_on_entry() {
    global_block *gb = globals_block();
    if (!editing || !ic->value || !ic->value[0] || t.empty() || (ic->edit_state & inp_es_entered))
      return;
    if ((w->pws_flags3 & pws3_report_view) || (w->pws_flags5 & pws5_no_entry_select) ||
        (gb->system_flags & 0x200000) || w->button_held)
      return;
    bool quiet = (ic->options & (inp_opt_hidden | inp_opt_read_only)) ||
                 ((ic->options & inp_opt_list_line) && (ic->options2 & inp_opt2_list_editing));
    if (quiet && !(w->pws_flags5 & pws5_show_again)) return;
    const uint8_t *a = ic->attributes;
    int len = static_cast<int>(t.size());
    // Positions past the attribute buffer take no input.
    auto input_at = [&](int p) {
      return !a || (p >= 1 && p <= inp_attr_bytes && (a[p - 1] & inp_attr_input));
    };
    auto markup_at = [&](int p) {
      return a && p >= 1 && p <= inp_attr_bytes && (a[p - 1] & inp_attr_markup);
    };
    int s;
    if (ic->edit_state & inp_es_right_aligned) {
      s = ic->left_offset + ic->fixed_before + 1;
      while (s <= len && !input_at(s)) ++s;
    } else if (ic->edit_state & inp_es_caret_placed) {
      s = ic->fixed_before + 1;
    } else {
      s = 1;
      ic->caret = 1;
    }
    s = skip_markup_positions(s, ic);
    int e = len + 1;
    while (e > s && (!input_at(e - 1) || markup_at(e - 1))) {
      --e;
      if (ic->edit_state & inp_es_right_aligned) ic->caret = static_cast<uint16_t>(e);
    }
    int line_no = std::max<int>(1, w->list_top) + std::max<int>(1, ic->row) - 1;
    w->sel_start_col = static_cast<uint16_t>(s);
    w->sel_end_col = static_cast<uint16_t>(e);
    w->sel_start_line = w->sel_end_line = static_cast<uint16_t>(line_no);
    if (e > s) w->drag_prompt = w->cur_prompt;
  }

  // Selection markers at the selection's bounds on this line of the field.
  void insert_markers() {
    int prompt = ic->prompt ? ic->prompt : w->cur_prompt.load();
    if (measure || w->auto_mode || !w->sel_start_col || !w->drag_prompt || w->drag_prompt != prompt)
      return;
    int fs = std::max<int>(1, ic->first_shown);
    int here = ic->line ? ic->line : w->cur_line.load();
    int l1 = w->sel_start_line, c1 = w->sel_start_col, l2 = w->sel_end_line, c2 = w->sel_end_col;
    if (l1 > l2 || (l1 == l2 && c1 > c2)) {
      std::swap(l1, l2);
      std::swap(c1, c2);
    }
    std::vector<int> at;                  // columns, 1-based
    uint16_t before = ic->markup_before;  // the caret's count stays the caret's
    int first = skip_markup_positions(1, ic);
    ic->markup_before = before;
    if (l1 == l2 || l1 == 0 || l2 == 0) {
      if (l1 == 0 || here == l1) at = {c1, c2};
    } else if (here == l1) {
      at = {c1};
    } else if (here == l2) {
      at = {first, c2};
    } else if (here > l1 && here < l2) {
      at = {first};
    }
    if (at.empty()) return;
    ic->sel_state = inp_sel_none;
    int len = static_cast<int>(t.size());
    for (int k = static_cast<int>(at.size()) - 1; k >= 0; --k) {
      int i = std::clamp(at[k] - fs, 0, len);
      t.insert(t.begin() + i, static_cast<char>(markup_sel_marker));
    }
  }

  void run() {
    int i = 0;
    while (!stop) {
      markup_element el;
      markup_next_element(t.data(), static_cast<int>(t.size()), i, &el);
      paint_run(t.substr(i, el.start - i), i);
      if (el.kind == markup_end || stop) break;
      i = el.end;
      if (el.kind == markup_group) {
        group(el);
        i = static_cast<int>(group_end);
        if (!barcode.empty()) {
          std::string b;
          b.swap(barcode);
          paint_run(b, i);
          font = start_font;  // back to the starting font, as "{{F}}" does
          size = start_size;
          choose_font();
        }
      } else if (el.kind == markup_brace) {
        brace(el);
      } else {
        tabs = el.end - el.start;
      }
    }
  }
};

}  // namespace

extern "C" {

void markup_set_hooks(const markup_hooks *h) {
  std::lock_guard<std::mutex> hold(hooks_lock);
  if (!h) {
    hooks = {};
    return;
  }
  if (h->paint_bitmap) hooks.paint_bitmap = h->paint_bitmap;
  if (h->encode_barcode) hooks.encode_barcode = h->encode_barcode;
  if (h->repaint_prompt) hooks.repaint_prompt = h->repaint_prompt;
  if (h->link_clicked) hooks.link_clicked = h->link_clicked;
}

void markup_render(PWS *pws, input_control *ic, const char *text, int length, int right_edge,
                   int line_y, const prompt_cell *line, markup_layout_state *carry) {
  if (!pws || !ic || !text || !line) return;
  auto *dc = static_cast<gfx_dc *>(ic->dc ? ic->dc : pws->hdc_draw);
  if (!dc) {
    if (ic->measure_only) ic->measured_width = 0;
    return;
  }
  void *saved_draw = pws->hdc_draw;
  pws->hdc_draw = dc;  // the painting services draw on the field's context
  static const prompt_cell no_position = {};
  renderer r;
  r.w = pws;
  r.ic = ic;
  r.dc = dc;
  r.line = line;
  r.pos = ic->position ? ic->position : &no_position;
  r.data = markup_input_data(pws, 0);
  if (ic->colours) r.fc = *ic->colours;
  r.hk = current_hooks();
  r.measure = ic->measure_only != 0;
  r.editing = !(ic->options & inp_opt_display_only) && !r.measure;
  r.in_colours = (ic->options & inp_opt_input_colours) && !(ic->options2 & inp_opt2_keep_colours);
  r.units.printer =
      dc == pws->hdc_report || dc == pws->hdc_print_measure || (pws->pws_flags5 & pws5_printer) ||
      ((pws->pws_flags4 & pws4_list_box) && pws->cur_prompt &&
       (pws->cur_prompt == pws->print_prompts[0] || pws->cur_prompt == pws->print_prompts[1]));
  r.units.x_pct = pws->x_scale_pct;
  r.units.y_pct = pws->y_scale_pct;
  r.units.factor_x = pws->print_factor_x;
  r.units.factor_y = pws->print_factor_y;
  r.units.skip_hot = (pws->pws_flags5 & pws5_skip_bitmaps) != 0;
  r.right_edge = right_edge;
  r.line_y = line_y;
  r.field_left = line->x;
  r.text_x = r.pos->shift_x;
  r.text_y = r.pos->shift_y;
  r.t.assign(text, length < 0 ? strlen(text) : static_cast<size_t>(length));

  r.start_font = r.pos->font;
  r.start_size = r.pos->font_size;
  r.start_flags = (ic->options & inp_opt_display_only) ? r.pos->style : r.pos->style2;
  r.start_colour = r.fc.text;
  if (carry && carry->valid) {
    r.start_font = carry->start_font;
    r.start_size = carry->start_size;
    r.start_flags = carry->start_flags;
    r.start_colour = carry->start_colour;
    r.font = carry->font;
    r.size = carry->size;
    r.flags = carry->flags;
    r.colour = carry->colour;
    r.x = carry->x;
    r.y_off = carry->y_offset;
    r.abs_y = carry->abs_y != 0;
  } else {
    r.font = r.start_font;
    r.size = r.start_size;
    r.flags = r.start_flags;
    r.colour = r.start_colour;
    r.x = r.tx();
    r.y_off = r.measure ? 0 : r.text_y;
  }
  r.last_x = r.x;
  // A text starts on a transparent background (its field's box is painted already; a caption
  // lies on its cell): only an "O" attribute makes it opaque. The context's mode comes back.
  const int bk_mode = gfx_bk_mode(dc);
  const gfx_color bk_colour = gfx_bk_color(dc);
  r.set_background(false);
  r.right_pending = !(carry && carry->valid) && (r.flags & mk_font_right);
  r.choose_font();
  if (r.editing) {
    ic->caret_placed = 0;
    r.select_on_entry();
  }
  r.insert_markers();
  r.run();
  // Nothing shown, no run took the caret: it stands where typing starts, not where the last
  // field painted left it.
  if (r.editing && !r.stop && ic->display_caret <= std::max<int>(1, ic->first_shown)) {
    const int x = (ic->edit_state & inp_es_right_aligned) ? right_edge - 1 : line->x + r.tx();
    place_caret_on_empty_line(ic, pws, x, line);
  }

  markup_set_spacing(dc, 0);
  gfx_set_bk_mode(dc, bk_mode);
  gfx_set_bk_color(dc, bk_colour);
  if (ic->measure_only) ic->measured_width = static_cast<uint16_t>(std::clamp(r.x, 0, 65535));
  if (carry) *carry = r.state();
  pws->hdc_draw = saved_draw;
  pws->text_angle = 0;
}

void paint_markup_text(PWS *pws, input_control *ic, const char *text, int right_edge, int line_y,
                       const prompt_cell *line) {
  markup_render(pws, ic, text, -1, right_edge, line_y, line, nullptr);
}

}  // extern "C"
