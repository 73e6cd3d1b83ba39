// Prompt cell painting: DisplayPrompt paints one cell of a prompt (or a button) as a box with its
// fill or gradient, border strips, face, edges and bevels, and the arrow buttons of scroll bars
// and the list-box buttons of lists, into the drawing context and the background copy.
#include "screen/paint/prompt_cell.h"

#include <algorithm>
#include <cstring>

#include "draw/colours.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "host.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "screen/mouse/hot_spots.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/bitmaps.h"

namespace {

// Paints a cell in layers, each over the one before: fill, bevel, edge lines, side edges, arrows
// or list-box buttons, and the caption last. display_prompt_for runs a painter on the drawing
// context and, when that is the window itself, a second one on the background copy. painter::paint
// gathers colours and geometry in a cell_paint that the steps share. Arrows and list-box buttons
// are small cells sent through the same paint again, with record flags and work space fields
// changed for that time and put back. A vanishing cell is skipped by the painter and removed from
// the screen afterwards.
prompt_cell_services services = {};

// Events of a pressed scroll-bar arrow and of a pressed list-box button.
constexpr uint16_t ev_arrow_up = 41, ev_arrow_down = 42, ev_arrow_left = 43, ev_arrow_right = 44;
constexpr uint16_t ev_lbx_press = 52;

uint32_t lo_of(int64_t c) {
  return static_cast<uint32_t>(static_cast<uint64_t>(c));
}
uint32_t hi_of(int64_t c) {
  // The cast to unsigned comes before the shift, so a set top bit is not spread over the result.
  return static_cast<uint32_t>(static_cast<uint64_t>(c) >> 32);
}

// Channel by channel times num / den, at most 255; channels below 2 become 0 when darkening.
uint32_t scale_colour(uint32_t c, int num, int den) {
  uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    int ch = static_cast<int>(c >> s & 0xFF) * num / den;
    // The test looks at the scaled value: at 3/4 a channel of 2 gives 1 and ends as 0, while 128
    // gives 96. At 5/4 a channel of 240 would give 300 and is held at 255.
    if (num < den && ch < 2) ch = 0;
    out |= static_cast<uint32_t>(std::min(ch, 255)) << s;
  }
  return out;
}

// What painter::paint works out for one cell before it draws: looks, colours and geometry.
struct cell_paint {
  uint32_t mode;
  const prompt_cell *cell;
  prompt_rec *rec;
  int page_lines;
  // deep is set for buttons alone, and one_line means that a single line is painted over a fill
  // that stays.
  bool current, scroll, button, deep, one_line;
  // fill_cell may add bits to lo when gradients are switched off, and the edge steps that follow
  // must see them. This is why it takes the cell_paint by a reference it can change.
  uint32_t lo, hi;  // the cell's colour word for its state (normal or current)
  uint32_t set[16];
  int x, y, cwid, chgt;
  // For a deep button the bottom and right values are one more than the cell's own edges.
  int bt, bb, bl, br;  // edge widths: top, bottom, left, right
  prompt_cell lr;      // the line's rectangle
};

struct painter {
  PWS *w;
  // Can change during a paint: when the window's context had to be acquired again, the steps that
  // follow go on with the new one.
  gfx_dc *d;
  bool first_pass;  // hot spots are drawn (and mirrored) by their own code, once

  // A filled rectangle in a colour (negative: the checkered brush), repeated once after the host
  // re-acquired the window's context when it fails.
  void fill(int x, int y, int width, int height, int32_t colour) {
    // Callers rely on this test, as sizes such as cwid - 4 drop to 0 or below in very small cells.
    if (width <= 0 || height <= 0) return;
    gfx_brush *b = want_brush_for(w, colour);
    if (!b) return;
    gfx_rect r = {x, y, x + width, y + height};
    // The second attempt is made only for the window's own context, since that is the one the host
    // can renew. A failure on another context is left alone.
    if (gfx_fill_rect(d, &r, b) != gfx_ok && d == w->hdc_window && host_refresh_dc(w)) {
      d = static_cast<gfx_dc *>(w->hdc_window);
      if (d) gfx_fill_rect(d, &r, b);
    }
  }
  void overlay(int x, int y, int width, int height) {
    // An overlay colour of 0 means no overlay, so black cannot be used as one.
    if (!w->overlay_colour || width <= 0 || height <= 0) return;
    const uint32_t c = w->overlay_colour;
    const uint32_t a = static_cast<uint32_t>(std::clamp(w->overlay_alpha, 0, 255));
    // The colour word has red in its lowest byte, while this call takes alpha, red, green and blue
    // from the top down. Colour 0x0000FF with alpha 128 becomes 0x80FF0000.
    gfx_fill_rect_alpha(d, x, y, width, height,
                        a << 24 | (c & 0xFF) << 16 | (c >> 8 & 0xFF) << 8 | (c >> 16 & 0xFF));
  }
  void fill_band(int x, int y, int width, int height, int32_t colour) {
    fill(x, y, width, height, colour);
    overlay(x, y, width, height);
  }
  void hline(int x, int y, int width, uint32_t colour) {
    fill(x, y, width, 1, static_cast<int32_t>(colour));
  }
  void vline(int x, int y, int height, uint32_t colour) {
    fill(x, y, 1, height, static_cast<int32_t>(colour));
  }

  bool gradient(int x, int y, int width, int height, uint32_t top, uint32_t bottom) {
    gfx_trivertex v[2] = {};
    v[0].x = x;
    v[0].y = y;
    // The vertex channels are 16 bits wide, so each 8-bit channel moves into the upper byte: 0xC0
    // becomes 0xC000.
    v[0].red = static_cast<uint16_t>((top & 0xFF) << 8);
    v[0].green = static_cast<uint16_t>((top >> 8 & 0xFF) << 8);
    v[0].blue = static_cast<uint16_t>((top >> 16 & 0xFF) << 8);
    v[1].x = x + width;
    v[1].y = y + height;
    v[1].red = static_cast<uint16_t>((bottom & 0xFF) << 8);
    v[1].green = static_cast<uint16_t>((bottom >> 8 & 0xFF) << 8);
    v[1].blue = static_cast<uint16_t>((bottom >> 16 & 0xFF) << 8);
    // Indices into the two vertices, the upper left and the lower right corner.
    gfx_gradient_rect r = {0, 1};
    if (gfx_gradient_fill(d, v, 2, &r, 1, gfx_gradient_fill_rect_v) == gfx_ok) return true;
    // A failed fill is tried again after a millisecond, and then once more if the window's context
    // could be renewed.
    win_sleep(1);
    if (gfx_gradient_fill(d, v, 2, &r, 1, gfx_gradient_fill_rect_v) == gfx_ok) return true;
    if (d == w->hdc_window && host_refresh_dc(w)) {
      d = static_cast<gfx_dc *>(w->hdc_window);
      return d && gfx_gradient_fill(d, v, 2, &r, 1, gfx_gradient_fill_rect_v) == gfx_ok;
    }
    return false;
  }

  void paint(uint32_t mode, const prompt_cell *cell, const uint32_t *caller_set,
             const char *caption, uint16_t prompt, int32_t line, bool lbx_button);
  void fill_cell(cell_paint &c, uint16_t prompt);
  void bevel(const cell_paint &c);
  void edge_lines(const cell_paint &c);
  void side_edges(const cell_paint &c);
  void caption_text(const cell_paint &c, const char *caption);
  void scroll_arrows(const prompt_cell &c, prompt_rec *rec, uint16_t prompt);
  void lbx_buttons(const prompt_cell &c, const uint32_t *set, prompt_rec *rec, uint16_t prompt,
                   int32_t line, int page_lines);
};

// A vanishing cell paints nothing and takes its prompt off the screen. The plain bit alone (no
// other colour bit) vanishes; with other bits it only stops the painting after the fill.
bool vanishing(uint32_t lo, uint32_t hi) {
  // A hot cell never vanishes, whatever its other bits say.
  if (hi & ch_hot) return false;
  return ((lo & cl_vanish) && (lo & cl_vanish2)) || (hi == ch_plain && lo == 0);
}

prompt_rec *rec_of(PWS *w, uint16_t prompt) {
  // The result may be null, and paint then works as for a cell of one line with no scroll bar or
  // list-box buttons.
  return prompt <= pws_prompts ? w->prompt_recs[prompt] : nullptr;
}

bool hovered(uint16_t prompt) {
  return (is_hot_spot(nullptr) & 0xFFFF) == prompt;
}

// One side's edge: lines drawn from the outside in.
struct side_edge {
  int lines;       // 0 none
  uint32_t outer;  // colour of the first line
  uint32_t inner;  // colour of the further lines
};

// Fill: a gradient or the face and the fill around it, as the cell's looks ask.
void painter::fill_cell(cell_paint &c, uint16_t prompt) {
  global_block *gb = globals_block();
  const uint32_t mode = c.mode;
  const uint32_t *set = c.set;
  const uint32_t hi = c.hi;
  const int x = c.x, y = c.y, cwid = c.cwid, chgt = c.chgt;
  const int bt = c.bt, bb = c.bb, bl = c.bl, br = c.br;
  const bool scroll = c.scroll, button = c.button, current = c.current;
  int32_t fill_colour = static_cast<int32_t>(set[cs_fill]);
  // The negative sign makes fill take the checkered brush. Zero has no negative, so an empty fill
  // colour is replaced by colour_null_brush first.
  if (scroll) fill_colour = -static_cast<int32_t>(set[cs_fill] ? set[cs_fill] : colour_null_brush);
  const bool gradients_off = gb->paint_options & pc_no_gradients;
  // A hot cell with the gradient bit loses its gradient while the mouse is over it; a gradient
  // asked for by the mode stays.
  bool want_gradient =
      (mode & ppm_any_gradient) || ((hi & ch_gradient) && (!(hi & ch_hot) || !hovered(prompt)));
  if (gradients_off && want_gradient) {
    want_gradient = false;
    // With gradients switched off, raised sides take their place so that the cell still stands
    // out. side_edges draws them from this bit.
    if (!(hi & ch_plain)) c.lo |= cl_raise_sides;
  }
  // Painting one line leaves the fill alone, as it would wipe out the cell's other lines.
  if (c.one_line) return;
  const uint32_t face = (hi & ch_dark_face) ? scale_colour(set[cs_fill], 3, 4) : set[cs_face];
  if (want_gradient) {
    // The first match wins, so a gradient asked for by the mode goes before the scroll bar's, the
    // button's and the work space's own sets.
    const uint32_t *g = (mode & ppm_gradient)         ? gb->bg_border_set
                        : (mode & ppm_grad_veneer)    ? gb->veneer_set
                        : scroll || w->arrow_painting ? gb->scroll_set
                        : button                      ? gb->button_set
                        : !current                    ? w->display_patch_set
                                                      : w->prompt_patch_set;
    gradient(x, y, cwid, chgt, g[cs_top], g[cs_face]);
    overlay(x, y, cwid, chgt);
    // Covers the inside with the solid face, which leaves the gradient showing in the edges.
    // buttons.cpp asks for this when a button has a hot key.
    if (mode & ppm_body_only)
      fill_band(x + bl, y + bt, cwid - bl - br, chgt - bt - bb, static_cast<int32_t>(set[cs_face]));
  } else if (set[cs_face] != set[cs_fill] || (mode & ppm_frame_only) || (hi & ch_dark_face)) {
    if (scroll) {
      // Fills just the stretch between the two end edges, because the arrows are painted there
      // later.
      if (c.rec->flags & pr_horizontal)
        fill_band(x + bl, y, cwid - bl - br, chgt, fill_colour);
      else
        fill_band(x, y + bt, cwid, chgt - bt - bb, fill_colour);
    } else if (mode & ppm_whole_face) {
      fill_band(x, y, cwid, chgt, static_cast<int32_t>(face));
    } else {
      // The four strips and the face do not overlap, which matters because fill_band also blends
      // the overlay and would blend it twice. A 100 by 40 cell with edges of 4 gets strips of 100
      // by 4, 4 by 32, 4 by 32 and 100 by 4, and a face of 92 by 32.
      fill_band(x, y, cwid, bt, fill_colour);
      fill_band(x, y + bt, bl, chgt - bt - bb, fill_colour);
      fill_band(x + cwid - br, y + bt, br, chgt - bt - bb, fill_colour);
      fill_band(x, y + chgt - bb, cwid, bb, fill_colour);
      const int iw = cwid - bl - br, ih = chgt - bt - bb;
      if (!(mode & ppm_frame_only) && iw > 0 && ih > 0) {
        const bool plain = set[cs_face] == set[cs_top] ||
                           ((w->pws_flags3 & pws3_plain_face) && !button && !(hi & ch_hot));
        fill_band(x + bl, y + bt, iw, ih, static_cast<int32_t>(face));
        if (!plain) {
          // The face's 1-pixel frame: the face colour, or the edge line of a current button.
          const uint32_t pen = (button && current && (mode & ppm_edit)) ? set[7] : face;
          hline(x + bl, y + bt, iw, pen);
          hline(x + bl, y + bt + ih - 1, iw, pen);
          vline(x + bl, y + bt, ih, pen);
          vline(x + bl + iw - 1, y + bt, ih, pen);
        }
      }
    }
  } else {
    // A plain cell with other bits set keeps its outermost pixel line untouched: 100 by 40 is
    // filled as 98 by 38, one pixel in. This fill is also the last thing painted for it.
    const int inset = ((hi & ch_plain) && !(hi == ch_plain && c.lo == 0)) ? 1 : 0;
    fill_band(x + inset, y + inset, cwid - 2 * inset, chgt - 2 * inset, fill_colour);
  }
}

// The button bevel, and the focus ring of a button that has the focus.
void painter::bevel(const cell_paint &c) {
  global_block *gb = globals_block();
  const uint32_t *set = c.set;
  const uint32_t lo = c.lo;
  const int x = c.x, y = c.y, cwid = c.cwid, chgt = c.chgt;
  const bool deep = c.deep, current = c.current;
  const uint32_t tl = (deep && !current) ? set[cs_light] : set[cs_dark2];
  const uint32_t brc = current ? set[cs_light3] : set[cs_dark3];
  // The bottom and right lines come after the top and left ones and so own the corner pixels they
  // share. The next ring follows the same order one pixel further in.
  hline(x, y, cwid, tl);
  vline(x, y, chgt, tl);
  hline(x, y + chgt - 1, cwid, brc);
  vline(x + cwid - 1, y, chgt, brc);
  hline(x + 1, y + 1, cwid - 2, set[cs_light3]);
  vline(x + 1, y + 1, chgt - 2, set[cs_light3]);
  hline(x + 1, y + chgt - 2, cwid - 2, set[cs_dark3]);
  vline(x + cwid - 2, y + 1, chgt - 2, set[cs_dark3]);
  // A third line at the bottom and right alone. paint has added a pixel to these two edges to make
  // room for it.
  if (deep) {
    hline(x + 2, y + chgt - 3, cwid - 4, set[cs_dark]);
    vline(x + cwid - 3, y + 2, chgt - 4, set[cs_dark]);
  }
  if ((c.mode & ppm_default) && !(w->pws_flags3 & pws3_row_current) && !(lo & cl_vanish2)) {
    // The ring moves two pixels further in while the button is pressed. In an unpressed cell 80
    // wide and 24 high it starts at 3, is 74 wide and has its bottom line at y + 20.
    const int in = w->button_pressed ? 5 : 3;
    const uint32_t g = gb->named_colours[nc_igreen];
    hline(x + in, y + in, cwid - 2 * in, g);
    hline(x + in, y + chgt - 1 - in, cwid - 2 * in, g);
    vline(x + in, y + in, chgt - 2 * in, g);
    vline(x + cwid - 1 - in, y + in, chgt - 2 * in, g);
  }
  // Later steps of the same paint depend on this flag: the sunken lines and the hot-spot call test
  // it, and caption_text clears it.
  if (current && !(lo & cl_deep_button)) w->button_pressed = 1;
}

// Edges: the single lines of the colour word, and the frames just inside the borders.
void painter::edge_lines(const cell_paint &c) {
  global_block *gb = globals_block();
  const uint32_t *set = c.set;
  const uint32_t lo = c.lo, hi = c.hi;
  const int x = c.x, y = c.y, cwid = c.cwid, chgt = c.chgt;
  const int bt = c.bt, bb = c.bb, bl = c.bl, br = c.br;
  const int page_lines = c.page_lines;
  const uint32_t black = gb->named_colours[nc_black], white = gb->named_colours[nc_white];
  // Where several bits name the same side the last one drawn shows, so white covers black and
  // black covers the set's line colour.
  if (lo & cl_line_top) hline(x, y, cwid, set[7]);
  if (lo & cl_line_bottom) hline(x, y + chgt - 1, cwid, set[7]);
  if (lo & cl_line_left) vline(x, y, chgt, set[7]);
  if (lo & cl_line_right) vline(x + cwid - 1, y, chgt, set[7]);
  if (hi & ch_bline_top) hline(x, y, cwid, black);
  if (hi & ch_bline_bottom) hline(x, y + chgt - 1, cwid, black);
  if (hi & ch_bline_left) vline(x, y, chgt, black);
  if (hi & ch_bline_right) vline(x + cwid - 1, y, chgt, black);
  if (hi & ch_wline_top) hline(x, y, cwid, white);
  if (hi & ch_wline_bottom) hline(x, y + chgt - 1, cwid, white);
  if (hi & ch_wline_left) vline(x, y, chgt, white);
  if (hi & ch_wline_right) vline(x + cwid - 1, y, chgt, white);

  // Frames just inside the borders.
  const int ix = x + bl, iy = y + bt, iw = cwid - bl - br, ih = chgt - bt - bb;
  // Two rings take two pixels from each side, so an inside of 4 or less has no room for them.
  if ((lo & cl_frame2) && iw > 4 && ih > 4) {
    const uint32_t colour = (lo & cl_inner_light) ? set[cs_light] : set[cs_dark];
    for (int k = 0; k < 2; ++k) {
      hline(ix + k, iy + k, iw - 2 * k, colour);
      hline(ix + k, iy + ih - 1 - k, iw - 2 * k, colour);
      vline(ix + k, iy + k, ih - 2 * k, colour);
      vline(ix + iw - 1 - k, iy + k, ih - 2 * k, colour);
    }
  }
  if (((lo & (cl_inner_light | cl_inner_dark)) || (hi & ch_inner)) && iw > 2 && ih > 2) {
    const uint32_t tl = (lo & cl_inner_light) ? set[cs_light] : set[cs_dark];
    uint32_t brc = (lo & cl_inner_light) ? set[cs_dark] : set[cs_light];
    // These two cases replace the usual far colour: a deep button of one line takes a second dark
    // tone, and a prompt of several lines that is not a deep button takes its dark colour at three
    // quarters.
    if ((lo & cl_deep_button) && page_lines == 1) brc = set[cs_dark2];
    if (c.rec && page_lines > 1 && !(lo & cl_deep_button)) brc = scale_colour(set[cs_dark], 3, 4);
    // The lines lie one pixel outside the inner area, on the innermost pixel of the edges, so the
    // face keeps its full size.
    hline(ix - 1, iy - 1, iw + 2, tl);
    vline(ix - 1, iy - 1, ih + 2, tl);
    hline(ix - 1, iy + ih, iw + 2, brc);
    vline(ix + iw, iy - 1, ih + 2, brc);
    // A second line beside the right one, a quarter lighter than the fill, for cells of several
    // lines that have a right edge.
    if (br && page_lines > 1) vline(ix + iw + 1, iy - 1, ih + 2, scale_colour(set[cs_fill], 5, 4));
  }
}

// The per-side edges: raised and sunken 1-pixel edges, and 2-3 pixel edges.
void painter::side_edges(const cell_paint &c) {
  global_block *gb = globals_block();
  const uint32_t *set = c.set;
  const uint32_t lo = c.lo, hi = c.hi;
  const int x = c.x, y = c.y, cwid = c.cwid, chgt = c.chgt;
  const uint32_t black = gb->named_colours[nc_black];
  side_edge e[4] = {};  // top, bottom, left, right
  const int borders[4] = {c.bt, c.bb, c.bl, c.br};
  // The bits of the four sides follow each other in the order of the array, so a shift by k picks
  // the side. Later tests overwrite earlier ones: sunken goes before raised, and deep goes before
  // both.
  for (int k = 0; k < 4; ++k) {
    const bool far = k == 1 || k == 3;  // bottom and right
    if (lo & (cl_raise_top << k)) e[k] = {1, far ? set[cs_dark] : set[cs_light], 0};
    if (lo & (cl_sunk_top << k)) e[k] = {1, far ? set[cs_light] : set[cs_dark], 0};
    if ((lo & (cl_deep_top << k)) || (hi & (ch_black_top << k))) {
      // An edge of 3 or more pixels gets three lines and a smaller one two, unless the single bit
      // reduces it to one.
      int n = borders[k] >= 3 ? 3 : 2;
      if (lo & cl_single_deep) n = 1;
      e[k] = {n, far ? black : set[cs_light], far ? set[cs_dark] : set[cs_light]};
    }
  }
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < e[k].lines; ++j) {
      const uint32_t colour = j == 0 ? e[k].outer : e[k].inner;
      // Corners: a line stops short where the edge of the neighbouring side has a line.
      switch (k) {
        case 0:
          hline(x + j, y + j, cwid - 2 * j, colour);
          break;
        case 1:
          hline(x + j, y + chgt - 1 - j, cwid - 2 * j, colour);
          break;
        case 2: {
          const int s = e[0].lines > j ? j + 1 : j, t = e[1].lines > j ? j + 1 : j;
          vline(x + j, y + s, chgt - s - t, colour);
          break;
        }
        default: {
          const int s = e[0].lines > j ? j + 1 : j, t = e[1].lines > j ? j + 1 : j;
          vline(x + cwid - 1 - j, y + s, chgt - s - t, colour);
          break;
        }
      }
    }
  }
}

// The caption, centred in the cell or in its line.
void painter::caption_text(const cell_paint &c, const char *caption) {
  const prompt_cell *cell = c.cell;
  const uint32_t mode = c.mode;
  // The second text style goes with ppm_current alone and not with the wider ppm_any_current that
  // picks the colours.
  const uint32_t style = (mode & ppm_current) ? cell->style2 : cell->style;
  const int fh = want_font_for(w, d, c.set[cs_text], cell->font, style, cell->font_size, 0);
  // This margin is used down and across alike, so it is also the text's indent from the left. A
  // height of 30, a font height of 16 and edges of 4 and 4 give 3; a font too tall for the cell
  // gives 1.
  int margin = (mode & ppm_caption_line) ? (c.lr.height - fh) / 2 : (c.chgt - fh - c.bt - c.bb) / 2;
  if (margin < 1) margin = 1;
  int tx = c.x + c.bl, ty = c.y + c.bt;
  if (mode & ppm_caption_line) {
    tx = c.lr.x;
    ty = c.lr.y;
  }
  // One word holds two signed shifts, x in the low half and y in the high half. The casts keep
  // negative ones: 0xFFFE0003 means 3 right and 2 up.
  const int sx = static_cast<int16_t>(cell->scroll_value & 0xFFFF);
  const int sy = static_cast<int16_t>(static_cast<uint32_t>(cell->scroll_value) >> 16);
  gfx_set_bk_mode(d, gfx_bk_transparent);
  gfx_text_out(d, tx + margin + sx, ty + margin + sy, caption, static_cast<int>(strlen(caption)));
  if (c.button) w->button_pressed = 0;
}

void painter::paint(uint32_t mode, const prompt_cell *cell, const uint32_t *caller_set,
                    const char *caption, uint16_t prompt, int32_t line, bool lbx_button) {
  global_block *gb = globals_block();
  cell_paint c{};
  c.cell = cell;
  c.rec = rec_of(w, prompt);
  prompt_rec *rec = c.rec;
  // At least 1, with or without a record.
  c.page_lines = rec && rec->page_lines ? rec->page_lines : 1;
  if (cell->width == 0 || cell->height == 0) return;

  c.current = mode & ppm_any_current;
  // A current cell takes its second colour word and any other cell its first. display_prompt_for
  // chooses in the same way, and the two must agree on whether a cell vanishes.
  const int64_t cw = c.current ? cell->colour2 : cell->colour1;
  w->current_cell = c.current ? 1 : 0;
  c.lo = lo_of(cw);
  c.hi = hi_of(cw);
  c.scroll = rec && pr_is_scroll_bar(rec);
  c.button = c.lo & cl_button;
  c.deep = c.button && (c.lo & cl_deep_button);

  // The colour set.
  const uint32_t *src = caller_set;
  // This test goes first because an arrow's cell also has the button bit and would otherwise get
  // the button colours.
  if (c.scroll || w->arrow_painting) {
    src = gb->scroll_set;
    mode &= ~ppm_frame_only;
  } else if (c.button) {
    src = gb->button_set;
  } else if (c.hi & ch_hot) {
    src = hovered(prompt) ? gb->hover_set : gb->hot_set;
  }
  memcpy(c.set, src, sizeof c.set);
  // With face and top alike, fill_cell treats the face as plain and leaves out its 1-pixel frame.
  if (lbx_button) c.set[cs_face] = c.set[cs_top];
  c.mode = mode;

  // Geometry.
  c.x = cell->x;
  c.y = cell->y;
  c.cwid = cell->width;
  c.chgt = cell->height;
  // Starts as the whole cell, which remains the line's rectangle when list-box buttons alone are
  // painted.
  c.lr = *cell;
  if (!(w->pws_flags4 & pws4_lbx_only)) {
    get_display_xywd_for(w, cell, static_cast<int16_t>(c.page_lines),
                         static_cast<uint16_t>((mode & ppm_one_line) ? line : 1), &c.lr);
    if ((w->pws_flags8 & pws8_note_rect) && services.note_rect)
      services.note_rect(c.lr.x, c.lr.y, c.lr.width, c.lr.height);
  }
  c.bt = cell->edge_top;
  c.bb = cell->edge_bottom;
  c.bl = cell->edge_left;
  c.br = cell->edge_right;
  if (c.deep) {
    ++c.bb;
    ++c.br;
  }
  if (vanishing(c.lo, c.hi)) return;  // DisplayPrompt erases the prompt instead

  c.one_line = mode & ppm_one_line;
  fill_cell(c, prompt);
  // A plain cell ends here, so it gets no edges, arrows, hot spot or caption.
  if (c.hi & ch_plain) return;
  if (c.button) bevel(c);
  if (!c.one_line) {
    edge_lines(c);
    side_edges(c);
  }

  if (c.scroll && !(w->pws_flags4 & pws4_bar_paint)) scroll_arrows(*cell, rec, prompt);
  // The last test keeps a list-box button, painted through this same method, from starting the
  // buttons again.
  if (rec && (rec->flags & pr_no_stored) && !(rec->flags & pr_no_default) && !lbx_button)
    lbx_buttons(*cell, c.set, rec, prompt, line, c.page_lines);

  // The focus rectangle of a current button.
  const int x = c.x, y = c.y, cwid = c.cwid, chgt = c.chgt;
  // Dark above and left with light below and right reverses the usual relief, so the button looks
  // pushed in. The lines cover the bevel's second ring.
  if (w->button_pressed && !c.scroll && c.button && c.current && !(c.lo & cl_deep_button)) {
    hline(x + 1, y + 1, cwid - 2, c.set[cs_dark]);
    vline(x + 1, y + 1, chgt - 2, c.set[cs_dark]);
    hline(x + 1, y + chgt - 2, cwid - 2, c.set[cs_light]);
    vline(x + cwid - 2, y + 1, chgt - 2, c.set[cs_light]);
  }

  if (first_pass && (!c.button || w->button_pressed) && !(mode & ppm_patch) &&
      ((mode & ppm_any_current) || (c.lo & cl_hot_spot)))
    hot_spot_onoff(static_cast<uint16_t>(mode), cell, c.set, prompt, line, c.page_lines);

  // Drawn last so that no fill or edge covers it; a null or empty caption is skipped.
  if (caption && caption[0]) caption_text(c, caption);
}

void painter::scroll_arrows(const prompt_cell &c, prompt_rec *rec, uint16_t prompt) {
  const bool horizontal = rec->flags & pr_horizontal;
  struct arrow {
    int x, y, width, height;
    char dir;
    uint16_t event;
  };
  arrow a[2];
  // The arrows fill the bar's own edges, so an edge of 0 gives an arrow without size, which the
  // loop passes over.
  if (horizontal) {
    a[0] = {c.x, c.y, c.edge_left, c.height, 'l', ev_arrow_left};
    a[1] = {c.x + c.width - c.edge_right, c.y, c.edge_right, c.height, 'r', ev_arrow_right};
  } else {
    a[0] = {c.x, c.y, c.width, c.edge_top, 'u', ev_arrow_up};
    a[1] = {c.x, c.y + c.height - c.edge_bottom, c.width, c.edge_bottom, 'd', ev_arrow_down};
  }
  const uint32_t saved2 = rec->flags2;
  // Each arrow goes through paint under the bar's own prompt number. Without the bit cleared,
  // paint would take the arrow for a scroll bar and come back here.
  rec->flags2 &= ~pr2_scroll_bar;
  w->arrow_painting = 1;
  for (const arrow &b : a) {
    if (b.width <= 0 || b.height <= 0) continue;
    prompt_cell n = {};
    n.x = static_cast<uint16_t>(b.x);
    n.y = static_cast<uint16_t>(b.y);
    n.width = static_cast<uint16_t>(b.width);
    n.height = static_cast<uint16_t>(b.height);
    n.edge_top = n.edge_bottom = static_cast<uint16_t>(b.height / 2);
    n.edge_left = n.edge_right = static_cast<uint16_t>(b.width / 2);
    // Only colour1 is set; colour2, the word for a current cell, stays 0.
    n.colour1 = static_cast<int64_t>(static_cast<uint64_t>(ch_gradient) << 32 |
                                     (cl_button | cl_deep_button));
    // An arrow looks pressed while the mouse button is held and the pending exit code is the
    // arrow's own event.
    const bool pressed = w->button_held && w->pmt_ctl.exit_code == b.event;
    paint(pressed ? ppm_current : 0, &n, globals_block()->scroll_set, "", prompt, 1, false);
    char name[8];
    const bool updown = b.dir == 'u' || b.dir == 'd';
    arrow_bitmap_name(b.dir, updown ? b.width : b.height, updown ? b.height : b.width, name);
    if (name[0]) {
      // Half sizes of the arrow pictures, indexed by the digit at the end of the name, across the
      // arrow and along it. A 17 by 17 box gives digit 1, so an up arrow starts 2 left of and 3
      // above the centre.
      static const int half_across[8] = {2, 2, 3, 3, 5, 6, 8, 10};
      static const int half_along[8] = {2, 3, 4, 6, 8, 11, 15, 19};
      const int digit = name[6] - '0';
      const int hx = updown ? half_across[digit] : half_along[digit];
      const int hy = updown ? half_along[digit] : half_across[digit];
      int cx = b.x + b.width / 2, cy = b.y + b.height / 2;
      // An even size has no middle pixel, and the one before the middle is taken: 16 gives 7.
      if (b.width % 2 == 0) --cx;
      if (b.height % 2 == 0) --cy;
      void *saved = w->hdc_draw;
      // paint_bitmap is given no context, so the work space's drawing context is pointed at this
      // painter's for the call.
      w->hdc_draw = d;
      paint_bitmap(name, cx - hx, cy - hy, 0, 0, 4);
      w->hdc_draw = saved;
    }
  }
  w->arrow_painting = 0;
  rec->flags2 = saved2;
}

void painter::lbx_buttons(const prompt_cell &c, const uint32_t *set, prompt_rec *rec,
                          uint16_t prompt, int32_t line, int page_lines) {
  const int pct = w->x_scale_pct ? w->x_scale_pct : 100;
  // The least edge width for a button, 12 pixels at 100 percent and 18 at 150.
  const int need = 12 * pct / 100;
  bool right = true;
  int col = c.edge_right;
  // The right edge is preferred. If it is too narrow, or narrower than the left one, the left edge
  // is tried, and if that is too narrow as well no buttons are drawn.
  if (col < need || col < c.edge_left) {
    right = false;
    col = c.edge_left;
    if (col < need) return;
  }
  // Keep a gap towards the neighbouring member of the same coupled group.
  int gap = 3 * pct / 100;
  if (rec->group) {
    const int nb = right ? prompt + 1 : prompt - 1;
    prompt_rec *n = (nb >= 1 && nb <= pws_prompts) ? w->prompt_recs[nb] : nullptr;
    // Inside a group the gap is the neighbour's facing edge less one pixel, and never negative: a
    // neighbour's edge of 5 gives 4.
    if (n && n->group == rec->group)
      gap = std::max(0, (right ? n->mask.edge_left : n->mask.edge_right) - 1);
  }
  const int width = col - gap;
  if (width < pct / 10) return;
  const int x = right ? c.x + c.width - col : c.x + gap;
  // The column starts one pixel above the inner area and ends one below it, hence the 2. A height
  // of 108 with edges of 4 gives 102, which makes 20 for each of 5 lines.
  const int column_h = c.height - c.edge_top - c.edge_bottom + 2;
  const int lines = std::max(1, page_lines);
  const int bh = column_h / lines;
  if (bh <= 0) return;
  const uint32_t saved_flags = rec->flags;
  rec->flags &= ~pr_no_stored;
  // The buttons of the current prompt, or of one being dragged with the mouse button held, get the
  // deep bevel.
  const bool live = prompt == w->cur_prompt || (prompt == w->drag_prompt && w->button_held);
  // In this mode the button of the given line is the only one painted, and it is painted as
  // pressed.
  const bool only = w->pws_flags4 & pws4_lbx_only;
  for (int k = 1; k <= lines; ++k) {
    if (only && k != line) continue;
    prompt_cell b = {};
    b.x = static_cast<uint16_t>(x);
    b.y = static_cast<uint16_t>(c.y + c.edge_top - 1 + (k - 1) * bh);
    b.width = static_cast<uint16_t>(width);
    b.height = static_cast<uint16_t>(bh);
    b.edge_top = b.edge_bottom = b.edge_left = b.edge_right = 2;
    b.colour1 = live ? (cl_button | cl_deep_button) : cl_button;
    const bool pressed = only || (w->pmt_ctl.exit_code == ev_lbx_press && w->button_held &&
                                  prompt == w->lbx_prompt && k == line);
    paint(pressed ? ppm_current : ppm_lbx_up, &b, set, "", prompt, k, true);
    const char *name;
    int ox, oy;
    if (width < pct / 10) {
      name = "lbxsmall";
      ox = 1;
      oy = 2;
    } else if (width < 18 * pct / 100) {
      const int ypct = w->y_scale_pct ? w->y_scale_pct : 100;
      name = "lbxnorm";
      // Centres the picture by its scaled size. At 100 percent a button 17 wide and 20 high gives
      // (17 - 7) / 2 = 5 and (20 - 9) / 2 = 5.
      ox = (width - 7 * pct / 100) / 2;
      oy = (bh - 9 * ypct / 100) / 2;
    } else {
      name = "lbxbig";
      ox = oy = 6;
    }
    void *saved = w->hdc_draw;
    w->hdc_draw = d;
    paint_bitmap(name, b.x + ox, b.y + oy, 0, 0, 4);
    w->hdc_draw = saved;
  }
  rec->flags = saved_flags;
}

}  // namespace

extern "C" {

void prompt_cell_set_services(const prompt_cell_services *s) {
  // The services are copied, so the caller's struct need not outlive the call; null clears them,
  // and paint tests for that before it calls one.
  services = s ? *s : prompt_cell_services{};
}

void arrow_bitmap_name(char dir, int32_t size, int32_t across, char *out) {
  if (!out) return;
  out[0] = 0;
  // out must have room for 8 bytes. It comes back empty when either size is 4 or less, and
  // scroll_arrows then draws no picture.
  if (size <= 4 || across <= 4) return;
  static const int limits[7] = {13, 17, 23, 29, 37, 47, 59};
  int digit = 7;
  for (int k = 0; k < 7; ++k)
    if (size <= limits[k]) {
      digit = k;
      break;
    }
  out[0] = 'a';
  out[1] = 'r';
  out[2] = 'r';
  out[3] = 'w';
  out[4] = '_';
  out[5] = dir;
  out[6] = static_cast<char>('0' + digit);
  out[7] = 0;
}

void DisplayPrompt(uint32_t mode, const prompt_cell *cell, const uint32_t *colours,
                   const char *caption, uint16_t prompt, int32_t line) {
  display_prompt_for(pws_preamble(), mode, cell, colours, caption, prompt, line);
}

void display_prompt_for(PWS *w, uint32_t mode, const prompt_cell *cell, const uint32_t *colours,
                        const char *caption, uint16_t prompt, int32_t line) {
  if (!w) return;
  // Numbers that name no prompt, among them the button ids from 1000 up, are painted under prompt
  // 1 and so with its record.
  if (prompt == 0 || prompt > 999) prompt = 1;
  {
    // The guard covers the painting and ends with this block, before VanishPrompt is called.
    dc_guard lock(w);
    auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
    if (cell && colours && dc) {
      painter p{w, dc, true};
      p.paint(mode, cell, colours, caption, prompt, line, false);
      // Straight into the window: the background copy gets the same cell.
      auto *back = static_cast<gfx_dc *>(w->hdc_back);
      if (dc == w->hdc_window && back && back != dc) {
        w->hdc_draw = back;
        painter q{w, back, false};
        q.paint(mode, cell, colours, caption, prompt, line, false);
        w->hdc_draw = dc;
      }
    }
    // These settings hold for one call and are cleared even when nothing was painted, so that they
    // do not reach the next cell.
    w->pws_flags4 &= ~pws4_lbx_only;
    w->overlay_colour = 0;
    w->overlay_alpha = 0;
  }
  if (!cell) return;

  // A vanishing cell takes its prompt off the screen.
  const int64_t cw = (mode & ppm_any_current) ? cell->colour2 : cell->colour1;
  const uint32_t lo = lo_of(cw), hi = hi_of(cw);
  if (vanishing(lo, hi)) {
    // Kept over VanishPrompt so that taking the prompt off does not change the held state of the
    // mouse button.
    const uint8_t held = w->button_held;
    // Tells VanishPrompt whether the patch or the mask is vanishing; both bits are cleared right
    // after the call.
    w->pws_flags13 |= (mode & ppm_patch) ? pws13_vanish_patch : pws13_vanish_mask;
    VanishPrompt(prompt);
    w->pws_flags13 &= ~(pws13_vanish_patch | pws13_vanish_mask);
    w->button_held = held;
    if (w->cur_line == 0) w->cur_line = 1;
  }
}

}  // extern "C"
