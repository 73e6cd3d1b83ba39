// Text runs: one run of plain text painted with the selection in inverse colours, kept within
// the width budget, embossed on its background, justified for right-aligned entry, with the
// caret placed (from a click too) and the field's painted extent kept; and the cutting of a
// text to a width.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/screen.h"
#include "global_block.h"
#include "input/markup.h"
#include "input_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/region.h"
#include "platform/gfx/text.h"
#include "platform/gfx/text_record.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/sysbase.h"

namespace {

gfx_dc *dc_of(const input_control *ic, const PWS *w) {
  return static_cast<gfx_dc *>(ic && ic->dc ? ic->dc : w ? w->hdc_draw : nullptr);
}

// Extra width a fitted run spreads over its characters (the justification of the context);
// per thread, as a context is used from one thread at a time.
struct run_spacing {
  const void *dc = nullptr;  // the context it belongs to
  int extra = 0;             // pixels to spread
};
thread_local run_spacing spacing;

// The advance of every character of s on dc: the font's own, the context's character extra,
// and `extra` pixels spread over the blanks (over all characters when there are none).
// Selection markers take no room.
std::vector<int32_t> advances(gfx_dc *dc, const unsigned char *s, int n, int extra) {
  std::vector<int32_t> adv(static_cast<size_t>(std::max(0, n)), 0);
  if (n <= 0 || !dc) return adv;
  int32_t widths[256];
  if (gfx_get_char_widths(dc, widths) != gfx_ok) std::memset(widths, 0, sizeof widths);
  int ce = gfx_char_extra(dc);
  int blanks = 0, chars = 0;
  for (int i = 0; i < n; ++i) {
    if (s[i] == markup_sel_marker) continue;
    adv[i] = widths[s[i]] + ce;
    ++chars;
    blanks += s[i] == ' ';
  }
  if (spacing.dc == dc) extra += spacing.extra;
  if (extra == 0 || chars == 0) return adv;
  int over = blanks ? blanks : chars;
  int base = extra / over, rem = extra % over;  // rem has extra's sign
  for (int i = 0; i < n; ++i) {
    if (s[i] == markup_sel_marker || (blanks && s[i] != ' ')) continue;
    adv[i] += base;
    if (rem > 0) {
      ++adv[i];
      --rem;
    } else if (rem < 0) {
      --adv[i];
      ++rem;
    }
  }
  return adv;
}

int sum(const std::vector<int32_t> &adv, int from, int to) {
  int total = 0;
  for (int i = from; i < to; ++i) total += adv[i];
  return total;
}

// Draws n characters at (x, y) with the given advances on dc and, when dc is the window's, on
// the background copy too, so the copy stays equal to the window.
bool out_text(PWS *w, gfx_dc *dc, int x, int y, const char *s, int n, const int32_t *dx) {
  if (n <= 0) return true;
  bool ok = gfx_ext_text_out(dc, x, y, 0, nullptr, s, n, dx) == gfx_ok;
  auto *back = static_cast<gfx_dc *>(w->hdc_back);
  if (back && back != dc && w->hdc_window == dc) {
    gfx_select_font(back, gfx_dc_font(dc));
    gfx_set_text_color(back, gfx_text_color(dc));
    gfx_set_bk_color(back, gfx_bk_color(dc));
    gfx_set_bk_mode(back, gfx_bk_mode(dc));
    // A run kept as cut is so in the background copy too, which is copied back to the window.
    const int was_cut = gfx_text_record_cut(back, gfx_text_record_cut(dc, -1));
    gfx_ext_text_out(back, x, y, 0, nullptr, s, n, dx);
    gfx_text_record_cut(back, was_cut);
  }
  if (!ok) sb_beep(1);  // a failed TextOut is sounded, and painting goes on
  return ok;
}

// The background under a run: sampled 6 right of and 6 below four points along it, the colour
// that repeats winning; a point off the clip region is moved to the nearest one inside it.
gfx_color sample_background(gfx_dc *dc, int x, int y) {
  gfx_rect clip = {};
  gfx_clip_box(dc, &clip);
  auto at = [&](int px, int py) {
    gfx_color c = gfx_get_pixel(dc, px, py);
    if (c == gfx_color_invalid && clip.right > clip.left && clip.bottom > clip.top) {
      px = std::clamp(px, clip.left, clip.right - 1);
      py = std::clamp(py, clip.top, clip.bottom - 1);
      c = gfx_get_pixel(dc, px, py);
    }
    return c == gfx_color_invalid ? gfx_color(0xFFFFFF) : c;
  };
  const int offsets[4] = {0, 30, -10, 20};
  gfx_color c[4];
  for (int i = 0; i < 4; ++i) c[i] = at(x + offsets[i] + 6, y + 6);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (c[i] == c[j]) return c[i];
  return c[0];
}

// Shifted copies of an embossed run, before the text itself.
void emboss(PWS *w, gfx_dc *dc, int x, int y, const std::string &s, const int32_t *dx,
            uint32_t flags) {
  gfx_color bg = sample_background(dc, x, y);
  gfx_color dark = rgb_adjust(bg, -35), light = rgb_adjust(bg, 35);
  struct copy {
    int dx, dy;
    bool first;
  };
  std::vector<copy> copies;
  gfx_color first = light, other = light;
  if (flags & mk_font_emboss_2) {
    first = (flags & mk_font_emboss_up) ? light : dark;
    other = (flags & mk_font_emboss_up) ? dark : light;
    copies = {{-1, 0, true}, {-1, -1, true}, {0, -1, true}, {1, 1, false},
              {2, 1, false}, {2, 2, false},  {1, 2, false}, {0, 2, false}};
  } else if (flags & mk_font_emboss_1) {
    copies = {{(flags & mk_font_emboss_up) ? -1 : 1, (flags & mk_font_emboss_up) ? -1 : 1, true}};
  } else if (flags & mk_font_emboss_up) {
    copies = {{0, -1, true}, {-1, -1, true}, {-1, 0, true}};
  } else {
    copies = {{1, 0, true}, {1, 1, true}, {0, 1, true}};
  }
  int mode = gfx_set_bk_mode(dc, gfx_bk_transparent);
  gfx_color old = gfx_text_color(dc);
  for (const copy &c : copies) {
    gfx_set_text_color(dc, c.first ? first : other);
    out_text(w, dc, x + c.dx, y + c.dy, s.data(), static_cast<int>(s.size()), dx);
  }
  gfx_set_text_color(dc, old);
  gfx_set_bk_mode(dc, mode);
}

// The caret's y: two below the line under the print-like rules, else centred on the field.
int caret_y_of(const PWS *w, const prompt_cell *line) {
  if ((w->pws_flags7 & pws7_caret_top) || (w->pws_flags5 & pws5_release_mark))
    return line->y - 1 + 2;
  int h = line->height;
  int ch = w->caret_height > 0 ? w->caret_height : h;
  if ((ch ^ h) & 1) ++ch;  // same parity as the field, so it sits in the middle
  ch = std::min(ch, std::max(0, h - 2));
  return std::max(0, line->y + h / 2 - ch / 2);
}

// Moves the first shown position one on, or over a whole code group when one starts there.
void scroll_right(input_control *ic) {
  int fs = std::max<int>(1, ic->first_shown);
  const char *d = ic->display;
  if (d && static_cast<int>(strlen(d)) > fs && d[fs - 1] == '{' && d[fs] == '{') {
    markup_element el;
    markup_next_element(d, -1, fs - 1, &el);
    if (el.kind == markup_group && el.start == fs - 1) {
      ic->first_shown = static_cast<uint16_t>(el.end + 1);
      return;
    }
  }
  ic->first_shown = static_cast<uint16_t>(fs + 1);
}

void grow_extent(PWS *w, int x, int y, int width, int height) {
  auto *data = static_cast<input_data *>(w->lib_data[lib_slot::input]);
  if (!data || width <= 0) return;
  if (data->painted_width <= 0 || data->painted_height <= 0) {
    data->painted_x = x;
    data->painted_y = y;
    data->painted_width = width;
    data->painted_height = height;
    return;
  }
  int right = std::max(data->painted_x + data->painted_width, x + width);
  int bottom = std::max(data->painted_y + data->painted_height, y + height);
  data->painted_x = std::min(data->painted_x, x);
  data->painted_y = std::min(data->painted_y, y);
  data->painted_width = right - data->painted_x;
  data->painted_height = bottom - data->painted_y;
}

}  // namespace

extern "C" {

int markup_text_width(void *dcv, const char *s, int n, uint32_t flags) {
  auto *dc = static_cast<gfx_dc *>(dcv);
  if (!dc || !s) return 0;
  if (n < 0) n = static_cast<int>(strlen(s));
  int raise = flags & mk_font_emboss_2 ? 3 : flags & mk_font_emboss_1 ? 1 : 0;
  int ce = gfx_char_extra(dc);
  if (raise) gfx_set_char_extra(dc, ce + raise);
  std::vector<int32_t> adv = advances(dc, reinterpret_cast<const unsigned char *>(s), n, 0);
  if (raise) gfx_set_char_extra(dc, ce);
  return sum(adv, 0, n);
}

int markup_spacing(const void *dc) {
  return spacing.dc == dc ? spacing.extra : 0;
}

void markup_set_spacing(void *dc, int extra) {
  spacing.dc = extra ? dc : nullptr;
  spacing.extra = extra;
}

int paint_text_run(input_control *ic, PWS *w, const char *run, int x, int y, int x_offset,
                   uint32_t flags, uint32_t colour, int font, int size, int *budget,
                   const prompt_cell *line, int run_pos) {
  gfx_dc *dc = dc_of(ic, w);
  if (!ic || !w || !run || !dc || !line) return 0;
  std::string s(run);
  int raise = flags & mk_font_emboss_2 ? 3 : flags & mk_font_emboss_1 ? 1 : 0;
  int ce = gfx_char_extra(dc);
  if (raise) gfx_set_char_extra(dc, ce + raise);

  // The "L" budget: the run is cut to what is left (from its front when right-aligned).
  bool cut = false;  // the budget took characters off: the text record keeps the run as cut
  if (budget && *budget != 0 && !s.empty()) {
    const std::string whole = s;
    if (*budget < 0) {
      s.clear();
      cut = whole.find_first_not_of(' ') != std::string::npos;
    } else {
      int used = fit_text_width(s.data(), w, ic, *budget, (flags & mk_font_right) ? 1 : 0);
      s.resize(strlen(s.c_str()));
      *budget -= used;
      const size_t off = whole.size() - s.size();
      const std::string gone =
          (flags & mk_font_right) ? whole.substr(0, off) : whole.substr(s.size());
      cut = gone.find_first_not_of(' ') != std::string::npos;
      if (*budget <= 0) *budget = -1;  // used up: later runs get nothing
    }
  }
  int right = line->x + line->width;

  // A right-aligned value shown in a cell narrower than its template (a big font): the blanks
  // in front are only padding, and would push the value past the cell's right edge, further
  // the more digits it has (so that a longer value is not drawn where the shorter one was).
  // They go, and the value ends at the right edge as one that fits does.
  bool moved_right = false;
  if (!ic->measure_only && (ic->edit_state & inp_es_right_aligned) &&
      (ic->options & inp_opt_display_only) && !s.empty() && s[0] == ' ') {
    const auto *b = reinterpret_cast<const unsigned char *>(s.data());
    const int natural =
        sum(advances(dc, b, static_cast<int>(s.size()), 0), 0, static_cast<int>(s.size()));
    if (x + natural > right) {
      s.erase(0,
              s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
      const auto *t = reinterpret_cast<const unsigned char *>(s.data());
      const int shown =
          sum(advances(dc, t, static_cast<int>(s.size()), 0), 0, static_cast<int>(s.size()));
      if (x + shown < right) x = right - shown;
      moved_right = true;
    }
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(s.data());
  int n = static_cast<int>(s.size());

  // Right-aligned entry: the blanks are widened until the run ends at the field's right edge;
  // a run without blanks moves right instead.
  int extra = 0;
  if (!ic->measure_only && !moved_right && (ic->edit_state & inp_es_right_aligned)) {
    int natural = sum(advances(dc, bytes, n, 0), 0, n);
    int gap = right - (x + natural);
    if (gap > 0) {
      if (s.find(' ') != std::string::npos) {
        extra = gap;
      } else {
        x += gap;
      }
    }
  }
  std::vector<int32_t> adv = advances(dc, bytes, n, extra);
  int width = sum(adv, 0, n);
  // The characters that are painted (markers out) and their advances.
  std::string plain;
  std::vector<int32_t> pdx;
  plain.reserve(static_cast<size_t>(n));
  pdx.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    if (bytes[i] != markup_sel_marker) {
      plain += s[i];
      pdx.push_back(adv[i]);
    }
  int np = static_cast<int>(plain.size());

  if (ic->measure_only) {
    if (raise) gfx_set_char_extra(dc, ce);
    return width;
  }
  gfx_text_metrics tm = {};
  gfx_get_text_metrics(dc, &tm);
  grow_extent(w, x, y, width, tm.height);
  auto *data = static_cast<input_data *>(w->lib_data[lib_slot::input]);
  const field_colours *fc = ic->colours;
  bool visible = line->width <= 0 || (x < right && x + width > line->x);

  const int was_cut = cut ? gfx_text_record_cut(dc, 1) : 0;
  if (visible && np > 0) {
    // Embossing: shifted copies in shades of the background, then the text.
    bool embossed = (flags & (mk_font_emboss_up | mk_font_emboss_down)) &&
                    !(data && data->markup_view) &&
                    !(ic->position && ic->position->shift_x > 0 && x + width > right);
    uint32_t text_colour = colour;
    if (embossed) {
      emboss(w, dc, x, y, plain, pdx.data(), flags);
      if (!(flags & mk_font_emboss_own))
        text_colour = (flags & (mk_font_emboss_1 | mk_font_emboss_2)) ? (fc ? fc->background : 0)
                                                                      : (fc ? fc->alternate : 0);
    }
    // The selection: parts between markers; those inside it white on black.
    global_block *gb = globals_block();
    uint8_t sel = ic->sel_state == inp_sel_next ? inp_sel_inside : ic->sel_state;
    int cx = x, part = 0, pi = 0;  // part: start in s; pi: start in plain
    for (int i = 0; i <= n; ++i) {
      bool marker = i < n && bytes[i] == markup_sel_marker;
      if (i < n && !marker) continue;
      int len = 0;
      for (int k = part; k < i; ++k) len += bytes[k] != markup_sel_marker;
      if (len > 0) {
        bool inside = sel == inp_sel_inside;
        int mode = gfx_bk_mode(dc);
        gfx_color bk = gfx_bk_color(dc);
        if (inside) {
          gfx_set_bk_mode(dc, gfx_bk_opaque);
          gfx_set_bk_color(dc, gb->named_colours[0]);
          gfx_set_text_color(dc, gb->named_colours[4]);
        } else {
          gfx_set_text_color(dc, text_colour);
        }
        out_text(w, dc, cx, y, plain.data() + pi, len, pdx.data() + pi);
        if (inside) {
          gfx_set_bk_mode(dc, mode);
          gfx_set_bk_color(dc, bk);
        }
        gfx_set_text_color(dc, colour);
        cx += sum(pdx, pi, pi + len);
        pi += len;
      }
      if (marker) sel = sel == inp_sel_inside ? inp_sel_ended : inp_sel_inside;
      part = i + 1;
    }
    ic->sel_state = sel;
    // One-shot display: painted again with its "1"s as "2"s, then as "5"s.
    if (ic->one_shot == 1) {
      for (char to : {'2', '5'}) {
        std::string again = plain;
        std::replace(again.begin(), again.end(), '1', to);
        out_text(w, dc, x, y, again.data(), np, pdx.data());
      }
      ic->one_shot = 0;
    }
  }

  if (cut) gfx_text_record_cut(dc, was_cut);

  // The caret, in editing calls: a click in the field puts it under the mouse; it then goes
  // into the run that holds it.
  bool editing = !(ic->options & inp_opt_display_only);
  if (editing) {
    int fs = std::max<int>(1, ic->first_shown);
    if (w->key_code == 501 && w->mouse_y >= line->y && w->mouse_y < line->y + line->height &&
        w->mouse_x >= x && w->mouse_x >= line->x) {
      int k = 0, acc = x;
      while (k < np && acc + pdx[k] <= w->mouse_x) acc += pdx[k++];
      ic->display_caret = static_cast<uint16_t>(fs + run_pos + k);
      ic->caret = static_cast<uint16_t>(std::max(1, ic->display_caret - ic->fixed_before));
      ic->caret_placed = 0;  // placed again below, in this run
    }
    int idx = ic->display_caret - fs;
    if (!ic->caret_placed && ic->display_caret >= 1 && idx >= run_pos && idx <= run_pos + np) {
      int cx = x + sum(pdx, 0, idx - run_pos) - 1;
      w->caret_x = static_cast<uint16_t>(std::max(0, cx));
      w->caret_y = static_cast<uint16_t>(caret_y_of(w, line));
      ic->caret_placed = 1;
      // Sideways scroll: the field display paints again from the new first shown position.
      if (cx > right - 10 && ic->display_caret > fs) {
        scroll_right(ic);
        ic->edit_state |= inp_es_scrolled;
      } else if (cx < line->x && fs > 1) {
        ic->first_shown = static_cast<uint16_t>(fs - 1);
        ic->edit_state |= inp_es_scrolled;
      }
    }
  }
  if (raise) gfx_set_char_extra(dc, ce);
  return width;
}

void place_caret_on_empty_line(input_control *ic, PWS *w, int x, const prompt_cell *line) {
  if (!ic || !w || !line || ic->caret_placed || (ic->options & inp_opt_display_only)) return;
  w->caret_x = static_cast<uint16_t>(std::max(0, x - 1));
  w->caret_y = static_cast<uint16_t>(caret_y_of(w, line));
  ic->caret_placed = 1;
}

int fit_text_width(char *text, PWS *w, input_control *ic, int width, int from_front) {
  gfx_dc *dc = dc_of(ic, w);
  if (!text || !dc) return 0;
  // The selection markers are taken out and put back where they were.
  std::string s;
  std::vector<int> markers;  // positions in s
  for (const char *p = text; *p; ++p) {
    if (static_cast<unsigned char>(*p) == markup_sel_marker) {
      markers.push_back(static_cast<int>(s.size()));
    } else {
      s += *p;
    }
  }
  int n = static_cast<int>(s.size());
  std::vector<int32_t> adv = advances(dc, reinterpret_cast<const unsigned char *>(s.data()), n, 0);
  int total = sum(adv, 0, n);
  if (total <= width || n == 0) return total;
  // The longest end (or front) that fits, never less than one character.
  int keep = 0, used = 0;
  if (!from_front) {
    while (keep < n && used + adv[keep] <= width) used += adv[keep++];
  } else {
    while (keep < n && used + adv[n - 1 - keep] <= width) {
      used += adv[n - 1 - keep];
      ++keep;
    }
  }
  if (keep == 0) {
    keep = 1;
    used = from_front ? adv[n - 1] : adv[0];
  }
  int cut = from_front ? n - keep : 0;  // characters dropped at the front
  std::string out;
  size_t m = 0;
  for (int i = cut; i <= cut + keep; ++i) {
    while (m < markers.size() && std::clamp(markers[m], cut, cut + keep) == i) {
      out += static_cast<char>(markup_sel_marker);
      ++m;
    }
    if (i < cut + keep) out += s[i];
  }
  memcpy(text, out.c_str(), out.size() + 1);
  return used;
}

int skip_markup_positions(int position, input_control *ic) {
  int p = std::max(1, position);
  if (!ic) return p;
  const uint8_t *a = ic->attributes;
  if (!a) {
    ic->markup_before = 0;
    return p;
  }
  int len = 0;
  while (len < inp_attr_bytes && a[len]) ++len;
  auto markup = [&](int pos) { return pos >= 1 && pos <= len && (a[pos - 1] & inp_attr_markup); };
  while (markup(p) && (p == 1 || markup(p - 1))) ++p;
  int before = 0;
  for (int i = 1; i < p && i <= len; ++i) before += markup(i);
  ic->markup_before = static_cast<uint16_t>(before);
  return p;
}

}  // extern "C"
