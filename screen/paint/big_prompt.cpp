// Enlarged prompts, patch texts and the hit test: enlarging a prompt over its neighbours and
// shrinking it back, repainting what a message window covered, drawing a patch text alone, and
// finding the prompt, line and part under the mouse.
#include "screen/paint/big_prompt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/input.h"
#include "draw/draw.h"
#include "global_block.h"
#include "host.h"
#include "platform/ui/caret.h"
#include "pws.h"
#include "rt/access.h"
#include "rt/field.h"
#include "screen/mouse/mouse.h"
#include "screen/mouse/scroll_bars.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/buttons.h"
#include "screen/paint/prompt_paint.h"
#include "screen/upper.h"

namespace {

// A field that is empty or holds no number gives 0, which callers take as "not set" and so keep
// the value they already have.
int32_t field_number(PWS *w, int16_t field, uint16_t n) {
  if (!w->screen_rec) return 0;
  return std::atoi(fld_text(w->screen_rec, field, static_cast<int16_t>(n)));
}

// A first byte of 0xFF counts as empty, just like the terminator. Without a screen record
// everything reads as empty, so the big fields then change nothing.
bool field_empty(PWS *w, int16_t field, uint16_t n) {
  if (!w->screen_rec) return true;
  const unsigned char c =
      static_cast<unsigned char>(fld_text(w->screen_rec, field, static_cast<int16_t>(n))[0]);
  return c == 0 || c == 0xFF;
}

// The screen's scaling rule: a design value times the percentage (0 = 100).
uint16_t scale(int32_t v, int16_t pct) {
  const int32_t p = pct ? pct : 100;
  // The product is taken in 64 bits so it cannot overflow, and the division drops the fraction: 33
  // at 50 percent is 16, 250 at 150 percent is 375. Negative results become 0 and those above
  // 65535 stay there instead of wrapping in the 16-bit cell members.
  const int64_t r = static_cast<int64_t>(v) * p / 100;
  return static_cast<uint16_t>(std::clamp<int64_t>(r, 0, 0xFFFF));
}

struct rect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

rect cell_rect(const prompt_cell &c) {
  return {c.x, c.y, c.x + c.width, c.y + c.height};
}

bool empty(const rect &r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// An empty rectangle is left out altogether; otherwise an unused cell of zeros would stretch the
// union to the window's corner (0, 0).
rect unite(const rect &a, const rect &b) {
  if (empty(a)) return b;
  if (empty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Rectangles that merely touch do not overlap, since right and bottom are exclusive: one ending at
// x 100 and one starting at x 100 share no pixel.
bool overlaps(const rect &a, const rect &b) {
  return !empty(a) && !empty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

bool inside(const prompt_cell &c, int32_t x, int32_t y) {
  return c.width && x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
}

// Meant for a point already found inside the cell. A cell whose edges use up its whole width or
// height has no inner part, so such a hit is reported as edge.
bool inside_edges(const prompt_cell &c, int32_t x, int32_t y) {
  return x >= c.x + c.edge_left && x < c.x + c.width - c.edge_right && y >= c.y + c.edge_top &&
         y < c.y + c.height - c.edge_bottom;
}

// The shown byte overrules the flag both ways: 1 hides the prompt, 0xFF shows it even with
// pr_hidden set, and other values leave the answer to pr_hidden.
bool hidden(const prompt_rec *p) {
  return p->shown == 1 || (p->shown != 0xFF && (p->flags & pr_hidden));
}

// Page 0 as the argument means no filter, and a prompt whose own page is 0 is on every page. For
// the rest cur_page is switched just for the test and put back, so the caller's page survives.
bool on_page(PWS *w, uint16_t n, uint8_t page) {
  if (page == 0) return true;
  prompt_rec *p = pws_prompt_of(w, n);
  if (!p) return false;
  if (p->page == 0) return true;
  const uint8_t keep = w->cur_page;
  w->cur_page = page;
  const bool on = pp_on_current_page(w, n);
  w->cur_page = keep;
  return on;
}

// The line of prompt p under y in its mask cell.
int32_t line_under(const prompt_rec *p, int32_t y) {
  const prompt_cell &m = p->mask;
  const int32_t lines = p->page_lines ? p->page_lines : 1;
  int32_t inner = static_cast<int32_t>(m.height) - m.edge_bottom - m.edge_top;
  if (inner < 0) inner = 0;
  int32_t row_h = (inner * 100 / lines) / 100;
  if (row_h < 1) row_h = 1;
  int32_t line = (y - m.edge_top - m.y + 1) / row_h + 1;
  if (line < 1) line = 1;
  if (line > lines) line = lines;
  // The line rectangles are the arbiter where integer rows drift.
  prompt_cell r{};
  get_display_xywd(p->flags, 0, &m, static_cast<int16_t>(lines), static_cast<uint16_t>(line), &r);
  // The estimate moves by one line at most, and a rectangle without height leaves it as it is.
  if (r.height) {
    if (y < r.y && line > 1)
      --line;
    else if (y >= r.y + r.height && line < lines)
      ++line;
  }
  return line;
}

// The pointer over the window for what the mouse is on: the I-beam over the text of a field
// (inside a prompt's mask edges, no bitmap prompt, no buttons made, no coupled members being
// painted), the arrow elsewhere. The I-beam is asked of the host only when it is not the shape
// asked last; the arrow always.
void set_pointer(PWS *w, uint16_t hit, int32_t part) {
  if ((w->pws_flags6 & pws6_pointer_kept) || (w->pws_flags10 & pws10_pointer_kept)) return;
  // Ids from mouse_button_base up are buttons or the help window, not prompts, so no prompt record
  // is looked up for them.
  const prompt_rec *p = hit && hit < mouse_button_base ? pws_prompt_of(w, hit) : nullptr;
  if (p && part == hit_mask_inside && !(p->flags & pr_bitmap) && !w->buttons[0] &&
      !(w->pws_flags10 & pws10_row_members)) {
    if (w->pointer_shape != ui_cursor_ibeam)
      host_send(w->hwnd, w, host_msg_command, host_cmd_cursor, ui_cursor_ibeam);
    w->pointer_shape = ui_cursor_ibeam;
    return;
  }
  SetCursorInput(reinterpret_cast<void *>(static_cast<intptr_t>(ui_cursor_arrow)));
  w->pointer_shape = ui_cursor_arrow;
}

}  // namespace

// Puts the big cells into the prompt record itself, so painting and hit tests use them without a
// special case. The normal geometry waits in big_save_data and big_save_patch until
// shrink_big_prompt puts it back.
void big_enlarge(PWS *w, uint16_t n, uint32_t mode) {
  prompt_rec *p = pws_prompt_of(w, n);
  if (!p) return;
  w->fit_width = 0;
  w->fit_prompt = 0;
  w->big_measured = n;
  w->list_top = pp_top_line(w, n);
  if (p->group) {
    pmt_paint_hooks h{};
    pmt_paint_hooks_now(&h);
    if (h.hi_lo_bar) h.hi_lo_bar(1, static_cast<int16_t>(mode));
  }
  const int16_t xs = w->x_scale_pct, ys = w->y_scale_pct;
  if (!field_empty(w, big_field::patch_text, n)) {
    std::memcpy(w->big_save_patch, &p->patch, sizeof w->big_save_patch);
    const int32_t x = field_number(w, big_field::patch_x, n);
    const int32_t y = field_number(w, big_field::patch_y, n);
    const int32_t wd = field_number(w, big_field::patch_width, n);
    const int32_t ht = field_number(w, big_field::patch_height, n);
    // Each member is replaced on its own; a big field of 0 keeps the normal value. With an x scale
    // of 150 percent, a big x of 20 puts the patch at 30.
    if (x) p->patch.x = scale(x, xs);
    if (y) p->patch.y = scale(y, ys);
    if (wd) p->patch.width = scale(wd, xs);
    if (ht) p->patch.height = scale(ht, ys);
  }
  // There is room for one saved mask only. Going on with a prompt already enlarged would overwrite
  // the normal mask that the shrink needs.
  if (w->big_prompt) return;
  prompt_cell big{};
  // A prompt without big mask fields keeps its mask but still becomes big_prompt, so the shrink
  // will run for it.
  if (!big_mask_cell(w, n, &big)) big = p->mask;
  // While this flag is set shrink_big_prompt returns at once, so it cannot act on a half-made
  // change.
  w->pws_flags10 |= pws10_big_busy;
  w->big_measured = n;
  w->big_prompt = n;
  // Must come before the mask is replaced, as this is the only copy of the normal cell.
  std::memcpy(w->big_save_data, &p->mask, sizeof w->big_save_data);
  // The saved screen tiles stay empty: the shrink repaints what the prompt covered.
  p->mask = big;
  // The old width is not saved: the shrink computes it again from the prompt's normal input_width
  // field.
  if (!field_empty(w, big_field::input_width, n))
    p->input_width = scale(field_number(w, big_field::input_width, n), xs);
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags10 &= ~pws10_big_busy;
}

// False has two forms: with no prompt or no out, nothing is written; with no big mask field
// filled, out holds the normal mask.
bool big_mask_cell(PWS *w, uint16_t n, prompt_cell *out) {
  prompt_rec *p = pws_prompt_of(w, n);
  if (!p || !out) return false;
  const bool any = !field_empty(w, big_field::mask_x, n) || !field_empty(w, big_field::mask_y, n) ||
                   !field_empty(w, big_field::mask_width, n) ||
                   !field_empty(w, big_field::mask_height, n);
  *out = p->mask;
  if (!any) return false;
  const int16_t xs = w->x_scale_pct, ys = w->y_scale_pct;
  const int32_t x = field_number(w, big_field::mask_x, n);
  const int32_t y = field_number(w, big_field::mask_y, n);
  const int32_t wd = field_number(w, big_field::mask_width, n);
  const int32_t ht = field_number(w, big_field::mask_height, n);
  if (x) out->x = scale(x, xs);
  if (y) out->y = scale(y, ys);
  if (wd) out->width = scale(wd, xs);
  if (ht) out->height = scale(ht, ys);
  // The area ends at the right edge of the screen area when it is known.
  const uint32_t right = w->take_copy[0];
  // With the right edge at 800, a cell at x 700 and 200 wide is cut to 100. A cell starting at or
  // beyond the edge is left alone, because the remaining width would be zero or negative.
  if (right && out->x < right && out->x + out->width > right)
    out->width = static_cast<uint16_t>(right - out->x);
  return true;
}

extern "C" {

// Works in a fixed order: note the area of the big cells, restore the normal ones, clear
// big_prompt, then redraw each visible prompt on the page that the area touches.
void shrink_big_prompt() {
  PWS *w = pws_preamble();
  if (!w || !w->big_prompt || (w->pws_flags10 & pws10_big_busy)) return;
  dc_guard lock(w);
  const uint16_t big = w->big_prompt;
  prompt_rec *p = pws_prompt_of(w, big);
  if (w->cur_prompt != big) unhelp();
  w->big_tile_data = nullptr;
  w->big_tile_patch = nullptr;
  w->pws_flags10 |= pws10_shrinking;
  rect area{};
  if (p) {
    // Taken while the record still holds the big cells; after the restore the covered neighbours
    // could no longer be found.
    area = unite(cell_rect(p->patch), cell_rect(p->mask));
    // The normal geometry back as it was before the enlarging.
    {
      prompt_cell normal_mask, normal_patch;
      std::memcpy(&normal_mask, w->big_save_data, sizeof normal_mask);
      std::memcpy(&normal_patch, w->big_save_patch, sizeof normal_patch);
      // A saved cell with neither width nor height means nothing was saved, so the current cell
      // stays.
      if (normal_mask.width || normal_mask.height) p->mask = normal_mask;
      if (!field_empty(w, big_field::patch_text, big) &&
          (normal_patch.width || normal_patch.height))
        p->patch = normal_patch;
      if (w->screen_rec)
        p->input_width = scale(field_number(w, scr_field::input_width, big), w->x_scale_pct);
    }
    std::memset(w->big_save_data, 0, sizeof w->big_save_data);
    std::memset(w->big_save_patch, 0, sizeof w->big_save_patch);
  }
  // Cleared before the redraw, so that a shrink called from within the painting finds nothing to
  // do instead of starting over.
  w->big_prompt = 0;
  const int32_t shown_page = acc_goto_page(0);
  const uint8_t page = static_cast<uint8_t>(shown_page > 0 ? shown_page : w->cur_page);
  const uint16_t keep = w->cur_prompt;
  // The cursor's group is noted so that its other members are redrawn as current too, not just the
  // prompt the cursor is on.
  const uint16_t keep_group = pws_prompt_of(w, keep) ? pws_prompt_of(w, keep)->group : 0;
  // Without a prompt record the area is empty, hence the test of p: there is nothing to redraw.
  for (uint16_t k = 1; k <= w->maxprompt && p; ++k) {
    prompt_rec *q = pws_prompt_of(w, k);
    if (!q || (q->flags & pr_no_redisplay) || hidden(q)) continue;
    if (!overlaps(area, cell_rect(q->patch)) && !overlaps(area, cell_rect(q->mask))) continue;
    if (!on_page(w, k, page)) continue;
    const bool current = (k == keep || (keep_group && q->group == keep_group)) &&
                         (w->handled_line == 0 || w->handled_line == w->cur_line);
    w->cur_prompt = k;
    prompt(current ? pmt_op_current : 0x8, k);
  }
  w->cur_prompt = keep;
  w->pws_flags10 &= ~pws10_shrinking;
  w->group_hit = 0;
}

void paint_under_msg(int16_t top, int16_t bottom, int16_t left, int16_t right) {
  PWS *w = pws_preamble();
  if (!w) return;
  dc_guard lock(w);
  // The loop below moves cur_prompt and cur_line for each prompt it draws; these and display_ctl
  // are put back at the end, so the caller's input goes on where it was.
  const input_control saved_ctl = w->display_ctl;
  const uint16_t saved = w->cur_prompt, saved_line = w->cur_line;
  prompt_rec *sp = pws_prompt_of(w, saved);
  const uint16_t saved_group = sp ? sp->group : 0;
  // The limits are inclusive: with bottom at 100, a cell starting at y 100 is redrawn and one at
  // 101 is not.
  auto outside = [&](const prompt_cell &c) {
    return c.y > bottom || c.y + c.height < top || c.x > right || c.x + c.width < left;
  };
  for (uint16_t k = 1; k <= w->maxprompt; ++k) {
    prompt_rec *q = pws_prompt_of(w, k);
    if (!q || hidden(q) || (q->flags & (pr_hidden | pr_no_redisplay)) || pr_is_scroll_bar(q))
      continue;
    if (!q->patch.y && !q->mask.y) continue;
    const bool patch_hit = (q->patch.width || q->patch.height) && !outside(q->patch);
    const bool mask_hit = (q->mask.width || q->mask.height) && !outside(q->mask);
    if (!patch_hit && !mask_hit) continue;
    const bool in_group = saved_group && q->group == saved_group;
    w->cur_prompt = k;
    if (k == saved || (w->paint_current && k == w->paint_current) || in_group) {
      w->cur_line = (w->pmt_ctl.exit_code == 6 && k == saved) ? saved_line : 0;
      display_prompt(ppm_current | ppm_data | ppm_patch);
    } else {
      w->cur_line = 1;
      display_prompt(ppm_patch | ppm_data);
    }
    if (in_group) {
      pmt_paint_hooks h{};
      pmt_paint_hooks_now(&h);
      const int32_t row = static_cast<int32_t>(saved_line) - pp_top_line(w, k) + 1;
      if (h.hot_spot_onoff) h.hot_spot_onoff(72, &q->mask, w->prompt_mask_set, k, row, 0);
    }
  }
  w->display_ctl = saved_ctl;
  w->cur_prompt = saved;
  w->cur_line = saved_line;
}

void display_patch_text(uint16_t n) {
  PWS *w = pws_preamble();
  prompt_rec *p = pws_prompt_of(w, n);
  if (!p || field_empty(w, scr_field::patch_text, n)) return;
  char text[2049];
  pp_field_text(w, scr_field::patch_text, n, text, sizeof text);
  char value[1] = {0};
  input_control ic;
  std::memset(static_cast<void *>(&ic), 0, sizeof ic);
  ic.layout = text;
  ic.value = value;
  ic.position = &p->patch;
  ic.colours = reinterpret_cast<field_colours *>(w->display_patch_set);
  ic.options = (p->flags & pr_editor) | inp_opt_display_only;
  ic.rows_shown = 1;
  ic.row = 1;
  // Four pixels less than the patch; a patch of 4 or narrower gives 0, where the unsigned value
  // would otherwise wrap.
  w->patch_width = p->patch.width > 4 ? static_cast<uint16_t>(p->patch.width - 4) : 0;
  w->patch_text = text;
  input(&ic);
  // patch_text points at the local buffer, so it must be cleared before this function returns.
  w->patch_width = 0;
  w->patch_text = nullptr;
}

// The layers answer in this order: help window, prompts, the enlarged prompt, buttons. The result
// holds the line in its high 16 bits and the id in its low 16, and 0 means nothing was hit; the
// part goes to out.
int32_t is_hot_spot(int32_t *out) {
  PWS *w = pws_preamble();
  if (out) *out = 0;
  // Nothing answers while a whole-screen paint is under way (a screen never painted has none).
  if (!w || (!w->paint_done && (w->pws_flags11 & pws11_painted))) return 0;
  w->hot_prompt = 0;
  const int32_t x = w->mouse_x, y = w->mouse_y;

  // The help window.
  if (w->help_rect[2] && x >= w->help_rect[0] && x < w->help_rect[0] + w->help_rect[2] &&
      y >= w->help_rect[1] && y < w->help_rect[1] + w->help_rect[3]) {
    const int32_t id = x - w->help_rect[0] + mouse_help_base;
    const int32_t line = y - w->help_rect[1];
    set_pointer(w, 0, hit_none);
    return static_cast<int32_t>((static_cast<uint32_t>(line) << 16) | static_cast<uint16_t>(id));
  }

  uint16_t hit = 0;
  int32_t hit_line = 0, part = hit_none;
  uint16_t kept = 0;
  int32_t kept_line = 0, kept_part = hit_none;
  // Searched from the highest number down because the repaint loops draw upwards, which leaves the
  // later prompt on top.
  for (uint16_t k = w->maxprompt; k >= 1; --k) {
    prompt_rec *q = pws_prompt_of(w, k);
    if (!q || hidden(q) || (!q->patch.width && !q->mask.width)) continue;
    int32_t l = 0, pt = hit_none;
    if (inside(q->mask, x, y)) {
      pt = inside_edges(q->mask, x, y) ? hit_mask_inside : hit_mask_edge;
      l = line_under(q, y);
    } else if (inside(q->patch, x, y)) {
      pt = inside_edges(q->patch, x, y) ? hit_patch_inside : hit_patch_edge;
      l = 1;
    } else {
      continue;
    }
    if (pr_is_scroll_bar(q))
      l = get_thumb_position(k) + 1;
    else
      l += pp_top_line(w, k) - 1;
    // A protected prompt (or any while a list box is open) gives way to one below it.
    if ((q->flags & pr_no_auto_place) || w->lbx_prompt) {
      // Only the topmost such prompt is kept, and it is used if no ordinary prompt lies below it.
      // hot_prompt stays set even when one does.
      if (!kept) {
        kept = k;
        kept_line = l;
        kept_part = pt;
        if ((q->flags & pr_no_auto_place) ||
            q->generation != static_cast<uint8_t>(w->screen_generation))
          w->hot_prompt = k;
      }
      continue;
    }
    hit = k;
    hit_line = l;
    part = pt;
    break;
  }
  if (!hit && kept) {
    hit = kept;
    hit_line = kept_line;
    part = kept_part;
  }
  // The enlarged prompt lies over its neighbours.
  if (hit && w->big_prompt && hit != w->big_prompt) {
    prompt_rec *b = pws_prompt_of(w, w->big_prompt);
    if (b && !hidden(b) && (inside(b->mask, x, y) || inside(b->patch, x, y))) {
      hit = w->big_prompt;
      if (inside(b->mask, x, y)) {
        part = inside_edges(b->mask, x, y) ? hit_mask_inside : hit_mask_edge;
        hit_line = line_under(b, y) + pp_top_line(w, hit) - 1;
      } else {
        part = inside_edges(b->patch, x, y) ? hit_patch_inside : hit_patch_edge;
        // A patch has no rows, so it answers with the top visible line, the same value the search
        // above gives for a patch.
        hit_line = pp_top_line(w, hit);
      }
    }
  }

  // Buttons lie over prompts.
  if (!hit || (w->buttons[0] && hit != w->maxprompt)) {
    // Reached when no prompt was hit, or when buttons exist and the hit is not the last prompt,
    // which keeps its hit. The highest matching slot wins.
    for (int s = 39; s >= 0; --s) {
      const button_rec *b = w->buttons[s];
      if (!b || !inside(b->cell, x, y)) continue;
      int32_t l = b->code;
      // A list button gives its row negated in place of its code, so the high half of the result
      // has to be read as signed: row 2 arrives as 0xFFFE.
      if (b->flags & btn_list)
        l = -list_button_row_at(b, static_cast<int32_t>(list_button_rows(b, s).size()), y);
      hit = static_cast<uint16_t>(mouse_button_base + s);
      hit_line = l;
      part = hit_none;
      break;
    }
  }
  set_pointer(w, hit, part);
  if (out) *out = part | ((w->pws_flags6 & pws6_hit_mark) ? 0x10 : 0);
  if (!hit) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(hit_line) << 16) | hit);
}

}  // extern "C"
