// Prompt arrays: turns the screen definition record into one prompt record per prompt (numbers
// converted, defaulted and scaled to the window), re-reads the current prompt, copies its cells
// out and forgets the remembered lines of the pages.
#include <algorithm>
#include <cstring>

#include "common/screen.h"
#include "global_block.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws.h"
#include "record_image.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/mouse/hot_spots_internal.h"

namespace {

constexpr int max_saved_bars = 100;  // scroll-bar states carried over a rebuild
constexpr int font_name_max = 31;

// Where the values of one cell come from.
struct cell_fields {
  int16_t x, y;         // no default
  int16_t width;        // width, height, the four edges, font, size, colours: fields width..+9
  int16_t shift_x;      // shift_x, shift_y: no default
  int16_t style;        // style, style2
  uint16_t *font_slot;  // the work space's default font index of this cell
};

struct bar_state {
  uint16_t prompt;  // prompt number the bar had
  int32_t thumb;    // mask scroll_value
  int32_t range;    // patch scroll_value
};

// One pass over the record for the build or for a re-read.
struct reader {
  PWS *w;
  memory_module *r;
  global_block *gb;
  bool poke;             // re-reading one prompt
  bool font_full_shown;  // "Only 64 fonts ..." said once per pass, not once per prompt

  const char *text(int16_t field, int i) const {
    return fld_text(r, field, static_cast<int16_t>(i));
  }
  static bool empty(const char *t) {
    return t[0] == 0 || static_cast<unsigned char>(t[0]) == text_sep_element;
  }
  // The element, or prompt 1's when it is empty.
  const char *text_or_first(int16_t field, int i) const {
    const char *t = text(field, i);
    return empty(t) ? text(field, 1) : t;
  }
  int64_t number(int16_t field, int i) const { return sb_text_to_int64(text(field, i)); }
};

uint16_t clamp_u16(int64_t v) {
  return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
}
int16_t clamp_i16(int64_t v) {
  return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}
uint8_t clamp_u8(int64_t v) {
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 0xFF));
}

// Copies one element (up to 0xFF or NUL) into a font-name buffer.
void copy_name(const char *src, char *dst) {
  int n = 0;
  while (n < font_name_max && src[n] && static_cast<unsigned char>(src[n]) != text_sep_element) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
}

// Index of the name in font_names, added at the first free entry when absent.
uint8_t font_index(reader &rd, const char *element, uint16_t empty_index) {
  char name[font_name_max + 1];
  copy_name(element, name);
  if (!name[0]) return static_cast<uint8_t>(empty_index);
  for (int i = 0; i < pws_fonts; ++i)
    if (std::strcmp(rd.w->font_names[i], name) == 0) return static_cast<uint8_t>(i);
  for (int i = 0; i < pws_fonts; ++i)
    if (!rd.w->font_names[i][0]) {
      std::memcpy(rd.w->font_names[i], name, sizeof name);
      return static_cast<uint8_t>(i);
    }
  if (!rd.font_full_shown) msg_show(0, "Only 64 fonts may be used at once.");
  rd.font_full_shown = true;
  return 0;
}

// The system's default font name (upper case) as a cell default: its index in font_names.
uint16_t default_font_index(reader &rd, const char *system_name, uint16_t fallback) {
  char name[font_name_max + 1];
  copy_name(system_name, name);
  str_upper(name);
  if (!name[0]) return fallback;
  return font_index(rd, name, fallback);
}

void read_cell(reader &rd, prompt_cell *c, int i, const cell_fields &f, uint16_t base) {
  c->x = clamp_u16(rd.number(f.x, i));
  c->y = clamp_u16(rd.number(f.y, i));
  const auto with_default = [&](int k) {
    return sb_text_to_int64(rd.text_or_first(static_cast<int16_t>(f.width + k), i));
  };
  c->width = clamp_u16(with_default(0));
  c->height = clamp_u16(with_default(1));
  c->edge_top = clamp_u16(with_default(2));
  c->edge_bottom = clamp_u16(with_default(3));
  c->edge_left = clamp_u16(with_default(4));
  c->edge_right = clamp_u16(with_default(5));
  const int16_t font_field = static_cast<int16_t>(f.width + 6);
  if (rd.poke)
    c->font = font_index(rd, rd.text_or_first(font_field, i), *f.font_slot);
  else  // an empty element takes the system's default font, not prompt 1's
    c->font = font_index(rd, rd.text(font_field, i), *f.font_slot);
  const int64_t size = with_default(7);
  if (rd.poke)
    c->font_size = clamp_u8(size ? size : rd.gb->default_font_size);
  else  // sixteenths of the base size
    c->font_size = clamp_u8(size ? size * base / 16 : base);
  const auto colour = [&](int k) {
    const int16_t field = static_cast<int16_t>(f.width + k);
    if (rd.poke) return sb_text_to_int64(rd.text_or_first(field, i));
    const int64_t v = rd.number(field, i);
    return v ? v : rd.number(field, 1);
  };
  c->colour1 = colour(8);
  c->colour2 = colour(9);
  c->shift_x = clamp_i16(rd.number(f.shift_x, i));
  c->shift_y = clamp_i16(rd.number(static_cast<int16_t>(f.shift_x + 1), i));
  if (rd.poke) return;  // a re-read keeps the style words
  const auto style = [&](int k) {
    const int16_t field = static_cast<int16_t>(f.style + k);
    const uint32_t v = static_cast<uint32_t>(rd.number(field, i));
    return v ? v : static_cast<uint16_t>(rd.number(field, 1));
  };
  c->style = style(0);
  c->style2 = style(1);
}

// First character of the fill element; a backslash takes the escape after it.
uint8_t fill_of(const char *t) {
  const unsigned char c = static_cast<unsigned char>(t[0]);
  if (c == text_sep_element) return 0;
  if (c == '\\') return static_cast<uint8_t>(str_escape_char(t + 1));
  return c;
}

// A list of pages ("2,3", "12,4") is marked 255; its pages stay in field 39.
uint8_t page_of(const char *t) {
  const int32_t len = str_length(t);
  if (len >= 3 && (t[1] == ',' || t[2] == ',')) return 255;
  return clamp_u8(sb_text_to_int64(t));
}

// Reads prompt i from the record into p (zero-filled for a build, as it was for a re-read).
void read_prompt(reader &rd, prompt_rec *p, int i) {
  global_block *gb = rd.gb;
  PWS *w = rd.w;
  const int64_t flags = rd.number(scr_field::flags, i);
  p->flags = low_word(flags);
  p->flags2 = high_word(flags);
  if (p->flags & pr_required) w->has_required = 1;
  p->group = clamp_u16(rd.number(scr_field::group, i));

  const uint16_t base1 = gb->default_font_size;
  const uint16_t base2 = gb->default_font_size2 ? gb->default_font_size2 : base1;
  const cell_fields patch{scr_field::patch_x,       scr_field::patch_y,     scr_field::patch_width,
                          scr_field::patch_shift_x, scr_field::patch_style, &w->patch_font};
  const cell_fields mask{scr_field::mask_x,       scr_field::mask_y,     scr_field::mask_width,
                         scr_field::mask_shift_x, scr_field::mask_style, &w->mask_font};
  read_cell(rd, &p->patch, i, patch, base1);
  read_cell(rd, &p->mask, i, mask, base2);
  if (!rd.poke) {
    // The thumb's bevel insets follow its length.
    if (pr_is_hbar(p)) p->mask.edge_left = p->mask.edge_right = clamp_u16(p->mask.width - 4);
    if (pr_is_vbar(p)) p->mask.edge_top = p->mask.edge_bottom = clamp_u16(p->mask.height - 4);
  }

  p->top_line = clamp_u16(rd.number(scr_field::top_line, i));
  const char first = rd.text(scr_field::visibility, i)[0];
  if (rd.poke)
    p->shown = first == '1' ? 1 : 255;
  else
    p->shown = first == '1' ? 1 : first == '-' ? 255 : 0;
  p->page = page_of(rd.text(scr_field::page, i));
  p->input_width = clamp_u16(rd.number(scr_field::input_width, i));
  int64_t lines = rd.number(scr_field::page_lines, i);
  if (lines <= 0) lines = 1;
  if (!rd.poke && (p->flags2 & pr2_grow_lines)) {
    lines = std::max<int64_t>(1, lines * w->y_scale_pct / 100);
    p->mask.style |= pr_style_grow_lines;
    p->mask.style2 |= pr_style_grow_lines;
  }
  p->page_lines = clamp_u16(lines);
  const int64_t max_lines = rd.number(scr_field::max_lines, i);
  p->max_lines = !rd.poke && max_lines == 0 ? -1 : clamp_i16(max_lines);
  if (!rd.poke) p->order = clamp_u16(rd.number(scr_field::order, i));
  p->fill_char = fill_of(rd.text(scr_field::fill_char, i));
  const uint16_t bw = clamp_u16(rd.number(scr_field::bitmap_width, i));
  const uint16_t bh = clamp_u16(rd.number(scr_field::bitmap_height, i));
  if (!rd.poke || bw) p->bitmap_width = bw;
  if (!rd.poke || bh) p->bitmap_height = bh;
  if (!rd.poke) p->generation = static_cast<uint8_t>(w->screen_generation);
}

// Scaling.

uint16_t scale_u(uint32_t v, int s) {
  return clamp_u16(static_cast<int64_t>(v) * s / 100);
}

// An edge never scales away: one that was there stays at least 1 pixel.
uint16_t scale_edge(uint16_t e, int s, bool keep_one) {
  if (e == 0) return 0;
  if (keep_one && e == 1) return 1;
  const uint16_t r = scale_u(e, s);
  return r ? r : 1;
}

void scale_cell(prompt_cell *c, int X, int Y, bool vbar) {
  const uint32_t x = c->x, y = c->y, w = c->width, h = c->height;
  c->x = scale_u(x, X);
  c->y = scale_u(y, Y);
  // Both ends are scaled, so cells that touch before touch after.
  if (w) c->width = clamp_u16(static_cast<int64_t>(x + w) * X / 100 - c->x);
  if (h) c->height = clamp_u16(static_cast<int64_t>(y + h - 1) * Y / 100 - c->y + 1);
  c->shift_x = clamp_i16(static_cast<int64_t>(c->shift_x) * X / 100);
  c->shift_y = clamp_i16(static_cast<int64_t>(c->shift_y) * Y / 100);
  c->edge_left = scale_edge(c->edge_left, X, true);
  c->edge_right = scale_edge(c->edge_right, X, true);
  uint16_t top = c->edge_top;
  if (vbar && top) --top;
  top = scale_edge(top, Y, false);
  if (vbar && top) ++top;
  c->edge_top = top;
  c->edge_bottom = scale_edge(c->edge_bottom, Y, false);
}

void scale_prompt(PWS *w, int index) {
  prompt_rec *p = w->prompt_recs[index + 1];
  if (!p) return;
  const int X = w->x_scale_pct, Y = w->y_scale_pct;
  const bool vbar = pr_is_vbar(p);
  const int32_t gap = static_cast<int32_t>(p->mask.y) - (p->patch.y + p->patch.height);
  const bool has_patch = p->patch.height != 0;
  scale_cell(&p->patch, X, Y, vbar);
  scale_cell(&p->mask, X, Y, vbar);
  int32_t scaled_gap = static_cast<int32_t>(p->mask.y) - (p->patch.y + p->patch.height);
  if (has_patch && gap == 0 && scaled_gap == 0 && p->mask.y > 0) {
    // Overlap by one pixel so that no seam shows between text and input.
    --p->mask.y;
    p->mask.height = clamp_u16(p->mask.height + 1);
    --scaled_gap;
  }
  if (has_patch && gap >= 0 && scaled_gap > gap)
    p->patch.height = clamp_u16(p->patch.height + (scaled_gap - gap));
  p->input_width = scale_u(p->input_width, X);
}

// Prompt-record slots.

// Slot k, allocated zero-filled when missing, else cleared in place (its scroll-bar state kept
// in saved). Null when out of memory.
prompt_rec *fresh_slot(PWS *w, int k, bar_state *saved, int *nsaved) {
  prompt_rec *p = w->prompt_recs[k];
  if (!p) {
    p = w->priv_heap
            ? static_cast<prompt_rec *>(win_heap_alloc(w->priv_heap, sizeof(prompt_rec), 1))
            : nullptr;
    w->prompt_recs[k] = p;
    return p;
  }
  if (saved && pr_is_scroll_bar(p) && *nsaved < max_saved_bars)
    saved[(*nsaved)++] = {static_cast<uint16_t>(k), p->mask.scroll_value, p->patch.scroll_value};
  // The mouse-over strips saved in the record belong to the old screen: freed, never lost.
  hot_tiles_drop_all(p);
  std::memset(p, 0, sizeof *p);
  return p;
}

void out_of_memory() {
  msg_show(msg_notice, "Out of prompt memory in NULLSCREENARRAYS");
}

bool holds_data(memory_module *r) {
  return r && sb_module_check(r) == mmd_ok &&
         rec_size(r->record) > static_cast<int32_t>(rec_empty_size);
}

void build(PWS *w, memory_module *r) {
  global_block *gb = globals_block();
  if (!holds_data(r) || (w->pws_flags12 & pws12_no_arrays)) return;
  const int n = std::min<int>(scr_max_prompts, std::max(fld_text_count(r, scr_field::patch_text),
                                                        fld_text_count(r, scr_field::mask)));
  w->maxprompt = static_cast<uint16_t>(n);
  if (n == 0) return;
  if (w->x_scale_pct == 0 || w->y_scale_pct == 0) w->x_scale_pct = w->y_scale_pct = 100;

  bar_state saved[max_saved_bars];
  int nsaved = 0;
  for (int k = 1; k <= n + 1; ++k) {
    if (!fresh_slot(w, k, saved, &nsaved)) {
      out_of_memory();
      // Nothing may find a prompt without its record.
      w->maxprompt = static_cast<uint16_t>(std::min(k - 1, n));
      return;
    }
  }

  reader rd{w, r, gb, false, false};
  if (!w->font_names[0][0]) {
    copy_name(gb->default_font, w->font_names[0]);
    str_upper(w->font_names[0]);
  }
  w->patch_font = default_font_index(rd, gb->default_font, 0);
  w->mask_font = default_font_index(rd, gb->default_font2, w->patch_font);
  w->has_required = 0;
  for (int i = 1; i <= n; ++i) read_prompt(rd, w->prompt_recs[i], i);

  const uint16_t screen_flags = static_cast<uint16_t>(fld_dint(r, scr_field::screen_flags_item, 2));
  if (!w->popup_active && !(screen_flags & scr_flag_modal)) {
    prompt_rec *h = w->prompt_recs[n + 1];
    prompt_rec *v = fresh_slot(w, n + 2, saved, &nsaved);
    if (!v) {
      out_of_memory();
    } else {
      h->flags = pr_hbar | pr_hidden;
      v->flags = pr_vbar | pr_hidden;
      h->flags2 = v->flags2 = pr2_scroll_bar;
      h->page_lines = v->page_lines = 1;
      w->maxprompt = static_cast<uint16_t>(n + 2);
      // The slot after the last prompt is kept empty for readers that stop at it; with a full
      // screen there is no such slot in the table.
      if (n + 3 <= pws_prompts && !fresh_slot(w, n + 3, saved, &nsaved)) out_of_memory();
    }
  }

  // The window's own scale and the bitmaps are set up by the window layer when the screen has
  // a window; a screen without one keeps the work space's scale.
  prompt_rec *second = w->maxprompt >= 2 ? w->prompt_recs[2] : nullptr;
  if (second && second->patch.y == 2 && second->patch.height == 38) {
    second->patch.y = 0;
    second->patch.height = 40;
  }
  if (w->x_scale_pct != 100 || w->y_scale_pct != 100)
    for (int i = 0; i < w->maxprompt; ++i) scale_prompt(w, i);

  for (int s = 0; s < nsaved; ++s) {
    const bar_state &b = saved[s];
    if (b.prompt > w->maxprompt || !w->prompt_recs[b.prompt]) continue;
    w->prompt_recs[b.prompt]->mask.scroll_value = b.thumb;
    w->prompt_recs[b.prompt]->patch.scroll_value = b.range;
  }
  std::memset(w->page_prompt, 0, sizeof w->page_prompt);
  std::memset(w->page_line, 0, sizeof w->page_line);
  w->first_patch = &w->prompt_recs[1]->patch;
  w->first_mask = &w->prompt_recs[1]->mask;
}

prompt_rec *current_record(PWS *w) {
  const int k = w->cur_prompt;
  if (k == 0 || k > pws_prompts) return nullptr;
  return w->prompt_recs[k];
}

}  // namespace

extern "C" {

void nullscreenarrays(memory_module *screen_rec) {
  PWS *w = pws_preamble();
  if (!w) return;
  pws_use(w, +1);
  build(w, screen_rec);
  pws_use(w, -1);
}

void pokescreenarrays(memory_module *screen_rec) {
  PWS *w = pws_preamble();
  if (!w) return;
  prompt_rec *p = current_record(w);
  if (!p || !holds_data(screen_rec)) return;
  reader rd{w, screen_rec, globals_block(), true, false};
  read_prompt(rd, p, w->cur_prompt);
  // A scale of 0 is one not set yet, which is 100.
  const bool unset = w->x_scale_pct == 0 || w->y_scale_pct == 0;
  if (!unset && (w->x_scale_pct != 100 || w->y_scale_pct != 100))
    scale_prompt(w, w->cur_prompt - 1);
}

void peekscreenarrays(prompt_cell *patch_out, prompt_cell *mask_out) {
  PWS *w = pws_preamble();
  if (!w) return;
  const prompt_rec *p = current_record(w);
  if (!p) return;
  if (patch_out) std::memcpy(patch_out, &p->patch, sizeof p->patch);
  if (mask_out) std::memcpy(mask_out, &p->mask, sizeof p->mask);
}

void null_pageline() {
  PWS *w = pws_preamble();
  if (!w) return;
  std::memset(w->page_line, 0, sizeof w->page_line);
}

}  // extern "C"
