// Buttons made at run time (painted cells with up to three captions and an optional saved
// background), the screen's own scroll bars in its two last prompts, and the release of a work
// space's drawing resources, prompt records and buttons when its screen ends.
#include "screen/paint/buttons.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/input.h"
#include "common/printers.h"
#include "common/record.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/region.h"
#include "platform/gfx/text.h"
#include "platform/win/heap.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "rt/sysbase.h"
#include "screen/mouse/hot_spots.h"
#include "screen/mouse/hot_spots_internal.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/bitmaps.h"
#include "screen/paint/prompt_cell.h"
#include "screen/upper.h"

namespace {

// Keeps a table of button records for each work space and paints them as prompt cells. A create
// request fills the first free slot, a redraw request finds the record behind its handle, and both
// end in paint, which draws the box through DisplayPrompt and then the caption through input. A
// slot owns its record, the caption record and the saved background, so these are released
// together when a button is killed or its work space ends. The scroll bars use no slot; they are
// set up in existing prompt records.
constexpr int caption_max = 79;
constexpr uint32_t list_row_set_at = 21816;  // global colour set of a pressed list button

int pct(int16_t v) {
  // A scale that was never set is 0 and counts as 100 percent, so the coordinates then stay as
  // they are.
  return v ? v : 100;
}

int slot_of(uint16_t id) {
  // Gives -1 for an id outside 1000..1039, which callers must test before they index the slot
  // table; id 1003 gives slot 3.
  return id >= button_id_base && id < button_id_end ? id - button_id_base : -1;
}

// A saved rectangle of the drawing context.
void *tile_save(PWS *w, int x, int y, int width, int height) {
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  // Without a drawing context or with an empty rectangle there is nothing to copy, and the null
  // result means that no background is held.
  if (!dc || width <= 0 || height <= 0) return nullptr;
  int err = 0;
  gfx_picture *pic = gfx_picture_create(width, height, 24, 0, &err);
  if (!pic) return nullptr;
  gfx_dc *pdc = gfx_picture_get_dc(pic, &err);
  if (!pdc) {
    gfx_picture_destroy(pic);
    return nullptr;
  }
  gfx_bit_blt(pdc, 0, 0, width, height, dc, x, y, gfx_rop_srccopy);
  // The picture's context is needed for the copy alone. The picture itself goes to the caller,
  // which has to destroy it through tile_free.
  gfx_picture_release_dc(pic);
  return pic;
}

void tile_restore(PWS *w, const button_rec *b) {
  auto *pic = static_cast<gfx_picture *>(b->tile);
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  if (!pic || !dc) return;
  int err = 0;
  if (gfx_dc *pdc = gfx_picture_get_dc(pic, &err)) {
    // The copy takes its size from the picture and not from the cell, because the saved area can
    // be one pixel larger than the button and kill_button has already set the cell's width to 0.
    dc_paint(w, [&](gfx_dc *d) {
      return gfx_bit_blt(d, b->cell.x, b->cell.y, gfx_picture_width(pic), gfx_picture_height(pic),
                         pdc, 0, 0, gfx_rop_srccopy);
    });
    gfx_picture_release_dc(pic);
  }
}

void tile_free(button_rec *b) {
  if (b->tile) gfx_picture_destroy(static_cast<gfx_picture *>(b->tile));
  // Clearing the pointer makes a second call harmless and lets paint save a new background later.
  b->tile = nullptr;
}

// The caption shown for a style: field `style` of the caption record, or the highest lower one
// that is not empty.
std::string caption_for(const button_rec *b, int slot) {
  if (!b->captions) return std::string();
  // The style is first forced into 1..3. With style 3 and only caption 1 filled, fields 3 and 2
  // give length 0 and the loop ends at field 1.
  for (int f = std::min<int>(std::max<int>(b->style, 1), 3); f >= 1; --f) {
    const char *t = fld_text(b->captions, static_cast<int16_t>(f), static_cast<int16_t>(slot + 1));
    // A 0xFF byte ends the text as a null byte does. The result is cut at caption_max, which is
    // what the fixed buffer in paint can hold.
    const size_t n = std::strcspn(t, "\xFF");
    if (n) return std::string(t, std::min<size_t>(n, caption_max));
  }
  return std::string();
}

void reset_clip(void *dc) {
  if (dc) gfx_select_clip(static_cast<gfx_dc *>(dc), nullptr);
}

// Paints button b of slot with its caption.
void paint(PWS *w, button_rec *b, int slot) {
  global_block *gb = globals_block();
  // A private copy of the colours, since a list button replaces one entry below and the shared
  // sets must not change.
  uint32_t set[16];
  if (b->flags & btn_list) {
    const uint32_t *base = b->style == 3   ? &gb->list_row_set[0]
                           : b->style == 2 ? w->prompt_mask_set
                                           : w->display_mask_set;
    (void)list_row_set_at;
    std::memcpy(set, base, sizeof set);
    set[1] = w->display_mask_set[12];
  } else {
    std::memcpy(set, gb->button_set, sizeof set);
  }
  if (b->flags & btn_save_back) {
    // The background is taken once, before the first DisplayPrompt covers it. Saving again on a
    // redraw would store the button's own picture, and kill_button would then put the button back
    // instead of removing it.
    if (!b->tile) {
      // With the lowest bit set in either colour word the saved area grows by one pixel each way:
      // a 100 by 30 button saves 101 by 31.
      const bool grow = (b->cell.colour1 & 1) || (b->cell.colour2 & 1);
      b->tile = tile_save(w, b->cell.x, b->cell.y, b->cell.width + (grow ? 1 : 0),
                          b->cell.height + (grow ? 1 : 0));
    }
  } else {
    tile_free(b);
  }
  uint32_t mode = ppm_design;
  if (b->hot_key) {
    mode |= ppm_body_only;
    w->button_hot_key = b->hot_key;
  }
  if (b->flags & btn_mode4) mode |= ppm_default;
  const uint16_t drag = w->drag_prompt;
  // No prompt counts as dragged while the box is painted; the old value comes back after the call.
  w->drag_prompt = 0;
  reset_clip(w->hdc_window);
  reset_clip(w->hdc_back);
  // The caption passed is empty because the text is drawn further down. The id is above 999, so
  // display_prompt_for paints the button under prompt number 1.
  DisplayPrompt(mode, &b->cell, set, "", static_cast<uint16_t>(button_id_base + slot), 0);
  // Stored as left, top, right and bottom, not as a width and height.
  w->exclude_rect[0] = b->cell.x;
  w->exclude_rect[1] = b->cell.y;
  w->exclude_rect[2] = b->cell.x + b->cell.width;
  w->exclude_rect[3] = b->cell.y + b->cell.height;
  w->drag_prompt = drag;

  // The caption, centred in the button.
  const std::string caption = caption_for(b, slot);
  if (caption.empty()) return;
  // The caption is drawn through the button's own cell, which is moved for the purpose. The
  // geometry has to be put back at the end, or each redraw would start from the shifted position.
  const prompt_cell saved = b->cell;
  char text[caption_max + 1];
  std::snprintf(text, sizeof text, "%s", caption.c_str());
  int tw = measure_text_xyz(1, text, &b->cell);
  // A caption wider than the button is taken as exactly as wide, so the centring term below cannot
  // become negative.
  tw = std::min<int>(tw, b->cell.width);
  // Half the free width, less the left edge and one pixel. For x 200, width 100, text width 40 and
  // left edge 4 this gives 30 + 200 - 4 - 1 = 225.
  const int nx = (b->cell.width - tw) / 2 + b->cell.x - b->cell.edge_left - 1;
  b->cell.width = static_cast<uint16_t>(b->cell.width + (nx - b->cell.x));
  b->cell.x = static_cast<uint16_t>(nx);
  // While the button is pressed its caption moves one pixel right and down.
  if (w->button_pressed) {
    ++b->cell.shift_x;
    ++b->cell.shift_y;
  }
  input_control ic{};
  field_colours colours{};
  colours.text = set[3];
  colours.background = set[1];
  ic.value = text;
  ic.position = &b->cell;
  ic.colours = &colours;
  ic.options = 18;  // display mode 18: shown, never edited
  ic.quiet = 1;
  ic.width_budget = -1;
  const uint32_t flags3 = w->pws_flags3;
  w->pws_flags3 |= pws3_no_box;
  input(&ic);
  // Puts back the no-box bit alone, so that other flag bits changed during input keep their new
  // values.
  w->pws_flags3 = (w->pws_flags3 & ~pws3_no_box) | (flags3 & pws3_no_box);
  b->cell.shift_x = saved.shift_x;
  b->cell.shift_y = saved.shift_y;
  b->cell.x = saved.x;
  b->cell.y = saved.y;
  b->cell.width = saved.width;
  b->cell.height = saved.height;
  b->cell.edge_top = saved.edge_top;
}

// Releases a button without repainting what lies under it, as suits a screen that is ending;
// kill_button is the one that restores the background. An empty slot is skipped.
void free_button(PWS *w, int slot) {
  button_rec *b = w->buttons[slot];
  if (!b) return;
  tile_free(b);
  if (b->captions) sb_free_module(b->captions);
  b->captions = nullptr;
  if (!win_heap_free(w->priv_heap, b)) msg_show(msg_notice, "HeapFree memory error.");
  w->buttons[slot] = nullptr;
}

}  // namespace

extern "C" {

uint16_t button(const button_request *rq) {
  PWS *w = pws_preamble();
  if (!w || !rq) return 0;
  // The guard is held to the end of the call, over the painting as well as the slot handling.
  dc_guard lock(w);
  const global_block *gb = globals_block();
  int slot;
  button_rec *b;
  // Handle 0 creates a button. Any other handle redraws one, and then nothing but the style is
  // read from the request: position, colours and captions stay as they were made.
  if (rq->handle == 0) {
    uint32_t x = rq->x, y = rq->y, wd = rq->width, ht = rq->height;
    uint32_t et = rq->edge_top, eb = rq->edge_bottom, el = rq->edge_left, er = rq->edge_right;
    if (!(rq->flags & btn_pixels)) {
      const uint32_t xs = static_cast<uint16_t>(pct(w->x_scale_pct)),
                     ys = static_cast<uint16_t>(pct(w->y_scale_pct));
      // Horizontal values go by the x scale and vertical ones by the y scale, with fractions
      // dropped: x 51 at 150 percent becomes 76.
      x = x * xs / 100;
      wd = wd * xs / 100;
      el = el * xs / 100;
      er = er * xs / 100;
      y = y * ys / 100;
      ht = ht * ys / 100;
      et = et * ys / 100;
      eb = eb * ys / 100;
    }
    slot = 0;
    while (slot < button_slots && w->buttons[slot]) ++slot;
    if (slot == button_slots) {
      msg_show(msg_engine_fault, "Out of BUTTON handles");
      return 0;
    }
    b = static_cast<button_rec *>(win_heap_alloc(w->priv_heap, sizeof(button_rec), 1));
    if (!b) return 0;
    b->cell.x = static_cast<uint16_t>(x);
    b->cell.y = static_cast<uint16_t>(y);
    b->cell.width = static_cast<uint16_t>(wd);
    b->cell.height = static_cast<uint16_t>(ht);
    // The default of 4 comes after the scaling and is therefore 4 pixels at any scale. An edge of
    // 1 at 50 percent scales to 0 and also becomes 4.
    b->cell.edge_top = static_cast<uint16_t>(et ? et : 4);
    b->cell.edge_bottom = static_cast<uint16_t>(eb ? eb : 4);
    b->cell.edge_left = static_cast<uint16_t>(el ? el : 4);
    b->cell.edge_right = static_cast<uint16_t>(er ? er : 4);
    w->button_width_total = static_cast<uint16_t>(w->button_width_total + wd);
    b->cell.font_size = static_cast<uint8_t>(rq->font_size ? rq->font_size : gb->default_font_size);
    b->generation = static_cast<uint8_t>(w->screen_generation);
    b->row = 1;
    b->code = rq->code;
    b->flags = rq->flags;
    b->style = static_cast<uint8_t>(rq->style ? rq->style : 1);
    b->hot_key = rq->hot_key;
    uint32_t c1[2] = {rq->colour1[0], rq->colour1[1]}, c2[2] = {rq->colour2[0], rq->colour2[1]};
    // The default applies when both words of a pair are 0; a pair with just one zero word is taken
    // as given.
    for (uint32_t *c : {c1, c2})
      if (!c[0] && !c[1]) {
        c[0] = btn_style_low;
        c[1] = btn_style_high;
      }
    // The second word is the upper half, so the default pair makes 0x800044000000.
    b->cell.colour1 = static_cast<int64_t>(uint64_t(c1[1]) << 32 | c1[0]);
    b->cell.colour2 = static_cast<int64_t>(uint64_t(c2[1]) << 32 | c2[0]);
    // Each caption is a field of this record, at the element numbered slot + 1, and caption_for
    // and list_button_rows read it by the same numbering.
    b->captions = rctmp();
    if (b->captions)
      for (int f = 0; f < 3; ++f)
        fld_put(b->captions, static_cast<int16_t>(f + 1), static_cast<int16_t>(slot + 1),
                rq->captions[f] ? rq->captions[f] : "");
    w->buttons[slot] = b;
  } else {
    slot = slot_of(rq->handle);
    b = slot >= 0 ? w->buttons[slot] : nullptr;
    // Besides an unknown or empty slot this refuses a button of width 0, the mark kill_button sets
    // before it takes a button apart.
    if (!b || b->cell.width == 0) {
      msg_show(msg_engine_fault, "Invalid handle sent to BUTTON");
      return 0;
    }
    if (!b->captions) b->captions = rctmp();
    b->style = static_cast<uint8_t>(rq->style ? rq->style : 1);
    if (b->flags & btn_list) b->row = static_cast<uint8_t>(w->hot_button_line);
  }
  paint(w, b, slot);
  // A create call answers the new id, a redraw the code given at creation. Failures answer 0.
  return rq->handle == 0 ? static_cast<uint16_t>(button_id_base + slot) : b->code;
}

void display_button(uint16_t id, uint16_t style) {
  PWS *w = pws_preamble();
  const int slot = slot_of(id);
  if (!w || slot < 0 || !w->buttons[slot]) return;
  button_rec *b = w->buttons[slot];
  if (b->flags & btn_no_redraw) {
    // The mouse-over look is the list window's own; provided by screen/mouse/hot_spots.h.
    if (b->flags & btn_list) prompt_mouse_turnon(8, id);
    return;
  }
  // A zeroed request with handle and style is enough, because a redraw reads no other field.
  button_request rq{};
  rq.handle = id;
  rq.style = style;
  // The flag has to be up during the painting, where paint shifts the caption by it, and is
  // cleared afterwards whatever the style was.
  if (style == 3) w->button_pressed = 1;
  button(&rq);
  w->button_pressed = 0;
  if (!(w->pws_flags3 & pws3_no_paint)) {
    reset_clip(w->hdc_draw);
    // The help window stays out of what is painted next.
    if ((w->pws_flags5 & pws5_help_up) && w->help_rect[2] > 0 && w->help_rect[3] > 0 &&
        w->hdc_draw) {
      auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
      // The clip is the whole context minus the help window. The help rectangle holds x, y, width
      // and height, hence the sums for its far corner.
      gfx_region *all = gfx_region_create_rect(0, 0, gfx_dc_width(dc), gfx_dc_height(dc));
      gfx_region *help = gfx_region_create_rect(w->help_rect[0], w->help_rect[1],
                                                w->help_rect[0] + w->help_rect[2],
                                                w->help_rect[1] + w->help_rect[3]);
      gfx_region_combine(all, all, help, gfx_rgn_diff);
      gfx_select_clip(dc, all);
      gfx_region_delete(all);
      gfx_region_delete(help);
    }
  }
}

button_rec *get_button_xyz(uint16_t id) {
  PWS *w = pws_preamble();
  if (!w) return nullptr;
  // Any id below 1000 answers the button in slot 0, so a non-null result does not prove that the
  // id was a button's.
  if (id < button_id_base) return w->buttons[0];
  // Ids past the 40 slots name no button (they would read past the slot table).
  const int slot = slot_of(id);
  return slot >= 0 ? w->buttons[slot] : nullptr;
}

void kill_button(uint16_t id) {
  PWS *w = pws_preamble();
  if (!w) return;
  if (id < button_id_base) {
    msg_show(msg_query | msg_caution, "Invalid handle sent to KILL_BUTTON");
    return;
  }
  const int slot = slot_of(id);
  if (slot < 0) {
    msg_show(msg_query | msg_caution, "Invalid handle sent to KILL_BUTTON");
    return;
  }
  button_rec *b = w->buttons[slot];
  // An empty slot is no error here and gives no message, unlike an id outside the range.
  if (!b) return;
  b->cell.width = 0;
  if (b->tile) {
    unhelp();
    // The background must go back while the tile still exists, so this comes before tile_free.
    tile_restore(w, b);
    tile_free(b);
  }
  if (b->captions) {
    for (int f = 1; f <= 3; ++f)
      fld_put(b->captions, static_cast<int16_t>(f), static_cast<int16_t>(slot + 1), "");
    sb_free_module(b->captions);
    b->captions = nullptr;
  }
  if (!win_heap_free(w->priv_heap, b)) msg_show(msg_notice, "HeapFree memory error.");
  w->buttons[slot] = nullptr;
  w->exclude_rect[2] = 0;
}

uint16_t make_scrollbar(uint16_t on, uint16_t horizontal, uint16_t x, uint16_t y, uint16_t length,
                        uint16_t thickness) {
  PWS *w = pws_preamble();
  if (!w || w->maxprompt == 0) return 0;
  // The vertical bar lives in the last prompt and the horizontal one in the prompt before it. With
  // a single prompt the horizontal number is 0 and no bar is made.
  const uint16_t n = horizontal ? static_cast<uint16_t>(w->maxprompt - 1) : w->maxprompt;
  prompt_rec *p = n && n <= pws_prompts ? w->prompt_recs[n] : nullptr;
  if (!p) return 0;
  p->flags = 0;
  p->flags2 = 0;
  const uint16_t t = thickness;
  if (!on) {
    // The strips the mouse-over look saved of the bar are of no use any more.
    hot_tiles_drop_all(p);
    p->flags = pr_hidden | pr_no_auto_place;
    p->flags2 = 0;
    p->shown = 1;
    return 0;
  }
  p->shown = 0;
  p->flags = pr_vbar;
  p->flags2 = pr2_scroll_bar;
  p->page = w->cur_page;
  prompt_cell &c = p->patch;
  prompt_cell &m = p->mask;
  c = prompt_cell{};
  m = prompt_cell{};
  c.x = x;
  c.y = y;
  if (!horizontal) {
    c.width = t;
    c.height = length;
    // The edges at the two ends are as long as the bar is thick, and scroll_arrows paints the
    // arrows in them. A bar of length 400 and thickness 17 keeps 366 pixels between its arrows.
    c.edge_top = c.edge_bottom = t;
    c.edge_left = c.edge_right = 2;
    c.colour1 = c.colour2 = 0x8107008;
    m.x = x;
    // The mask starts right behind the first arrow and is 4 pixels longer than the bar is thick:
    // 21 for a thickness of 17.
    m.y = static_cast<uint16_t>(y + t);
    m.width = t;
    m.height = static_cast<uint16_t>(t + 4);
  } else {
    c.width = length;
    c.height = t;
    c.edge_top = c.edge_bottom = 2;
    c.edge_left = c.edge_right = t;
    c.colour1 = c.colour2 = 0x8000028;
    m.x = static_cast<uint16_t>(x + t);
    m.y = y;
    m.width = static_cast<uint16_t>(t + 4);
    m.height = t;
  }
  m.edge_top = m.edge_bottom = m.edge_left = m.edge_right = static_cast<uint16_t>(t / 2 + 1);
  m.colour1 = m.colour2 = static_cast<int64_t>(uint64_t(0x8000) << 32 | 0x4C000000u);
  const uint32_t f4 = w->pws_flags4;
  w->pws_flags4 |= pws4_no_shrink;
  prompt(0x12000, n);
  // Restores the caller's setting of this one bit and leaves the others as prompt left them.
  w->pws_flags4 = (w->pws_flags4 & ~pws4_no_shrink) | (f4 & pws4_no_shrink);
  return n;
}

void release_prompt_tools() {
  PWS *w = pws_preamble();
  if (!w) return;
  // The stock objects go back into every open context, so that nothing of this work space
  // stays selected anywhere.
  for (void *ctx : {w->hdc_draw, w->hdc_back, w->hdc_window, w->hdc_measure, w->hdc_print_measure,
                    w->hdc_report}) {
    auto *dc = static_cast<gfx_dc *>(ctx);
    if (!dc) continue;
    gfx_select_pen(dc, gfx_stock_pen(gfx_stock_black_pen));
    gfx_select_brush(dc, gfx_stock_brush(gfx_stock_white_brush));
    gfx_select_font(dc, gfx_stock_font(gfx_stock_system_font));
  }
  scr_printers().release_printer_driver();
  release_pen_caches(w);
  w->font_names[0][0] = 0;
  w->font_index = 0;
  release_bitmaps();
  for (int i = 0; i < button_slots; ++i) free_button(w, i);
  if (!(w->pws_flags4 & pws4_keep_prompts)) {
    // Stops at the first empty entry, so it relies on the records being filled from 1 upwards
    // without gaps.
    for (int p = 1; p <= pws_prompts && w->prompt_recs[p]; ++p) {
      // Needs the record, so it has to run before the record is freed.
      hot_tiles_drop_all(w->prompt_recs[p]);
      if (!win_heap_free(w->priv_heap, w->prompt_recs[p]))
        msg_show(msg_notice, "HeapFree memory error.");
      w->prompt_recs[p] = nullptr;
    }
  }
}

}  // extern "C"

std::vector<std::string> list_button_rows(const button_rec *b, int slot) {
  std::vector<std::string> rows;
  if (!b || slot < 0 || slot >= button_slots) return rows;
  const char *t = b->captions ? fld_text(b->captions, 1, static_cast<int16_t>(slot + 1)) : "";
  // Splits at 0xFE and ends at a null byte or 0xFF. "A", 0xFE, "B" gives two rows, a trailing 0xFE
  // adds an empty one, and an empty caption still gives one empty row.
  for (const char *start = t;; ++t) {
    const unsigned char c = static_cast<unsigned char>(*t);
    if (c == 0 || c == 0xFF || c == 0xFE) {
      rows.emplace_back(start, static_cast<size_t>(t - start));
      if (c != 0xFE) break;
      start = t + 1;
    }
  }
  return rows;
}

int32_t list_button_row_at(const button_rec *b, int32_t rows, int32_t y) {
  if (!b || rows < 1) return 0;
  const prompt_cell &c = b->cell;
  const int32_t ht = c.height - c.edge_top - c.edge_bottom;
  // Fewer pixels than rows would make the band height 0 and the division below fail.
  if (ht < rows) return 0;
  const int32_t top = c.y + c.edge_top;
  if (y < top) return 0;
  // With 62 pixels for 3 rows a band is 20 high: an offset of 45 gives row 3, and an offset of 61
  // would give 4 and is held at 3.
  return std::min(rows, (y - top) / (ht / rows) + 1);
}
