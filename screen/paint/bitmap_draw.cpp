// Drawing bitmaps: prompt bitmaps, named bitmaps, frame and background bitmaps, and the scaled
// copies of pictures (area-averaging reduction, halftone stretch, translucency). Whatever is
// drawn into the window is brought into the background copy too.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/input.h"
#include "draw/draw.h"
#include "draw/pens_fonts.h"
#include "global_block.h"
#include "host.h"
#include "input/markup.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/region.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/memory_module.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "screen/paint/bitmaps.h"
#include "screen/upper.h"

namespace {

constexpr uint32_t lock_scaling = 0x2;  // bitmap_lock bit 1: a scaling under way
// This counts attempts, not pauses: the sleep falls between attempts, so a draw that keeps failing
// waits twice.
constexpr int draw_tries = 3;

// A percentage of zero means that none was set and counts as 100; without this the size products
// built from it would come out as zero.
int pct(int32_t v) {
  return v ? v : 100;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// The picture drawn stretched into dc, tried three times 1 ms apart.
bool draw_picture(gfx_picture *pic, void *dc, int x, int y, int w, int h) {
  // A null picture or context counts as a failed draw at once, without the retries.
  if (!pic || !dc) return false;
  for (int i = 0; i < draw_tries; ++i) {
    if (gfx_picture_draw(pic, static_cast<gfx_dc *>(dc), x, y, w, h) == gfx_ok) return true;
    if (i + 1 < draw_tries) sb_sleep(1);
  }
  return false;
}

// The same x and y serve for source and target, so both contexts must share one coordinate origin.
bool copy_rect(void *dst, void *src, int x, int y, int w, int h) {
  for (int i = 0; i < draw_tries; ++i) {
    if (gfx_bit_blt(static_cast<gfx_dc *>(dst), x, y, w, h, static_cast<gfx_dc *>(src), x, y,
                    gfx_rop_srccopy) == gfx_ok)
      return true;
    if (i + 1 < draw_tries) sb_sleep(1);
  }
  return false;
}

// The version pair of the host that lets the background copy be brought up to date by copying.
bool copy_qualifies(const PWS *w) {
  const global_block *gb = globals_block();
  // Major and minor are each tested against their own minimum: 6.1 qualifies and 6.0 does not.
  return gb->version_major >= 6 && gb->version_minor >= 1 && !(w->pws_flags11 & pws11_no_back_copy);
}

void warn_metafile() {
  static std::atomic<bool> warned{false};
  // The atomic exchange lets one thread alone see false, so the message appears once per process
  // however many painters meet a metafile.
  if (!warned.exchange(true))
    std::fprintf(stderr, "screen: enhanced metafiles cannot be shown on this platform\n");
}

// The name of a painter's request with its suffixes cut off: "/T=" (value), "[" kind, "(" type.
struct painter_name {
  std::string name;
  std::string option;  // the "/T=" value ("" none)
  bool has_option = false;
  int32_t kind = 0;
  int32_t type = 1;
};
// Cuts from the right, so the suffixes must stand in the order (type)[kind]/T=value.
// "logo(2)[1]/T=50" gives option "50", then kind 1, then type 2 and the name "LOGO". In
// "logo[1](2)" the cut at "[" removes "(2)" as well, and the type stays 1.
painter_name split_name(const char *raw, size_t max, bool with_option) {
  painter_name p;
  // The text is read up to max bytes, so it need not end before that. Raising it to capitals first
  // lets "/t=" match too.
  p.name = upper(std::string(raw, strnlen(raw, max)));
  if (with_option) {
    const size_t at = p.name.find("/T=");
    if (at != std::string::npos) {
      p.option = p.name.substr(at + 3, 19);
      p.has_option = true;
      p.name.erase(at);
    }
  }
  size_t at = p.name.find('[');
  if (at != std::string::npos) {
    p.kind = static_cast<int32_t>(sb_text_to_int64(p.name.c_str() + at + 1));
    p.name.erase(at);
  }
  at = p.name.find('(');
  if (at != std::string::npos) {
    p.type = static_cast<int32_t>(sb_text_to_int64(p.name.c_str() + at + 1));
    p.name.erase(at);
  }
  return p;
}

// Pictures need their loaded image; every other kind, metafiles included, needs a pixel module
// that passes its check and is marked valid.
bool drawable(const bitmap_entry *e) {
  if (!e) return false;
  if ((e->kind & bmk_mask) == bmk_picture) return e->picture != nullptr;
  return e->bits && sb_module_check(e->bits) == mmd_ok && e->bits->valid;
}

// Makes the scaled copy when it is missing or of another size (the caller holds the lock).
void ensure_scaled(bitmap_entry *e, int w, int h) {
  // Sizes below 1 become 1 just as in scale_bitmap, so the comparison with the stored size matches
  // and a degenerate size is not scaled anew on each call.
  const uint32_t sw = w > 0 ? static_cast<uint32_t>(w) : 1,
                 sh = h > 0 ? static_cast<uint32_t>(h) : 1;
  if (e->scaled_image && e->scaled_width == sw && e->scaled_height == sh) return;
  // Bit 1 tells scale_bitmap that bit 0 is already held, so it leaves taking and releasing the
  // lock to this caller.
  bitmap_lock.fetch_or(lock_scaling);
  scale_bitmap(e, w, h);
  bitmap_lock.fetch_and(~lock_scaling);
}

// After a picture was drawn into the window: the background copy brought up to date.
bool update_back(PWS *w, bitmap_entry *e, int x, int y, int wd, int ht) {
  // Drawing into some other context than the window leaves the background copy as it is, and that
  // counts as success.
  if (w->hdc_draw != w->hdc_window) return true;
  if (copy_qualifies(w)) {
    if (!w->hdc_back) return true;
    auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
    // The copy reads pixels back from the window, so both corners are tested for visibility first.
    // When a test or the copy fails, control falls through to drawing the scaled picture a second
    // time, into the background copy.
    if (strncasecmp(e->name, "MAGNIFY", 7) != 0 && gfx_pt_visible(dc, x, y) &&
        gfx_pt_visible(dc, x + wd, y + ht) && copy_rect(w->hdc_back, w->hdc_draw, x, y, wd, ht))
      return true;
  }
  return !w->hdc_back || draw_picture(e->scaled_image, w->hdc_back, x, y, wd, ht);
}

// A DIB's prepared pixels onto the drawing context (and the background copy with it).
void draw_dib(PWS *w, bitmap_entry *e, int x, int y, int wd, int ht) {
  const uint8_t *px = e->bits->data;
  sb_draw_bitmap(w->hdc_draw, x, y, wd, ht, px, e->trans_colour);
  // When both contexts are the same one, the pixels are already there and a second draw is
  // skipped.
  if (w->hdc_draw == w->hdc_window && w->hdc_back && w->hdc_back != w->hdc_draw)
    sb_draw_bitmap(w->hdc_back, x, y, wd, ht, px, e->trans_colour);
}

// A picture of a prompt drawn by display_bitmap: false when a draw failed three times.
bool show_prompt_picture(PWS *w, bitmap_entry *e, int x, int y, int wd, int ht) {
  // Everything below draws scaled_image, so it must have the asked size before the first draw.
  ensure_scaled(e, wd, ht);
  const global_block *gb = globals_block();
  if (!gb->spare_dc || (e->kind & bmk_own_alpha)) {
    if (w->pws_flags11 & pws11_bands) {
      // The picture appears from the top in bands of 4 rows over the background copy.
      auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
      const int cw = gfx_dc_width(dc), ch = gfx_dc_height(dc);
      // Each round narrows the clip to 4 rows, restores the background there and draws the whole
      // picture through it. A context 10 rows high takes three rounds, at 0, 4 and 8. Restoring
      // first keeps a picture with alpha from blending over an earlier drawing of itself.
      for (int top = 0; top < ch; top += 4) {
        gfx_region *band = gfx_region_create_rect(0, top, cw, top + 4);
        gfx_select_clip(dc, band);
        if (w->hdc_back)
          gfx_bit_blt(dc, 0, 0, cw, ch, static_cast<gfx_dc *>(w->hdc_back), 0, 0, gfx_rop_srccopy);
        gfx_picture_draw(e->scaled_image, dc, x, y, wd, ht);
        gfx_region_delete(band);
      }
      // The clip is lifted again, or later drawing in this context would stay confined to the last
      // band.
      gfx_select_clip(dc, nullptr);
      return true;
    }
    if (!draw_picture(e->scaled_image, w->hdc_draw, x, y, wd, ht)) return false;
    if (w->hdc_draw == w->hdc_window && w->hdc_back) {
      // A failed copy counts as a failed draw here and leads the caller to a reload, whereas
      // update_back falls back to drawing.
      if (copy_qualifies(w)) return copy_rect(w->hdc_back, w->hdc_draw, x, y, wd, ht);
      return draw_picture(e->scaled_image, w->hdc_back, x, y, wd, ht);
    }
    return true;
  }
  // An empty size is reported as done, so that the caller does not reload a picture that merely
  // has nothing to show.
  if (wd <= 0 || ht <= 0) return true;
  if (!draw_picture(e->scaled_image, w->hdc_draw, x, y, wd, ht)) return false;
  return update_back(w, e, x, y, wd, ht);
}

// The reload after failed draws: the picture-cache entry of that name and type is removed and
// loaded again. The new entry, null when there was none or it could not be loaded.
bitmap_entry *reload_picture(PWS *w, bitmap_entry *e, int slot) {
  global_block *gb = globals_block();
  // The name is copied because e may be the very entry freed below, and the load afterwards still
  // needs it.
  const std::string name = e->name;
  int at = -1;
  for (int i = 0; i < gb->picture_count && at < 0; ++i)
    if (gb->picture_cache[i] && gb->picture_cache[i]->type == slot &&
        strcasecmp(gb->picture_cache[i]->name, name.c_str()) == 0)
      at = i;
  if (at < 0) return nullptr;
  bitmap_entry *old = gb->picture_cache[at];
  // The entries behind the gap move down by one, so the used part of the cache stays contiguous.
  // With 5 entries and the match at 2, entries 3 and 4 become 2 and 3, slot 4 becomes null and the
  // count 4.
  for (int j = at; j + 1 < gb->picture_count; ++j) gb->picture_cache[j] = gb->picture_cache[j + 1];
  gb->picture_cache[--gb->picture_count] = nullptr;
  // The cache is shared: prompts of every work space may still refer to the entry, and lose
  // their reference with it (their painters hold the bitmap lock, as this caller does).
  for (PWS *o = gb->pws_list; o; o = o->next_pws)
    for (int p = 1; p <= pws_prompts; ++p)
      if (prompt_rec *r = o->prompt_recs[p])
        for (void *&ref : r->bitmaps)
          if (ref == old) ref = nullptr;
  (void)w;
  // The entry is freed after it has left the cache and the prompts, so none of them is left
  // pointing at released memory.
  if (!bm_free_entry(old, gb->process_heap)) msg_show(msg_notice, "HeapFree memory error.");
  return bitmap_cache_load(w, name.c_str(), 1, slot, 0, 0, 0, 0, 0);
}

}  // namespace

extern "C" {

// Every path returns 0xFFFE, so a caller cannot tell from the result whether something was drawn.
// The bitmap lock is released by hand, so each new exit after bm_lock_take needs its own release.
uint16_t display_bitmap(uint16_t prompt, uint16_t which) {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  dc_guard lock(w);
  bm_lock_take();
  const global_block *gb = globals_block();
  // Prompt numbers start at 1 and pws_prompts itself is a valid index; 0 means no prompt.
  prompt_rec *p = prompt && prompt <= pws_prompts ? w->prompt_recs[prompt] : nullptr;
  if (gb->run_state.load() != gb_running || (w->pws_flags10 & pws10_screen_ended) || !p ||
      !w->hdc_draw) {
    bm_lock_release();
    return 0xFFFE;
  }
  // Bit 0x1000 moves the bitmap one pixel right and down; the remaining bits choose the slot.
  const int pressed = (which & 0x1000) ? 1 : 0;
  // Slots above 3 count as 3, and an empty slot gives way to the next lower filled one. With slot
  // 1 alone filled, 0x1003 yields pressed 1 and slot 1.
  int s = which & 0xEFFF;
  if (s > 3) s = 3;
  while (s > 0 && !p->bitmaps[s - 1]) --s;
  if (s == 0) {
    bm_lock_release();
    return 0xFFFE;
  }
  auto *e = static_cast<bitmap_entry *>(p->bitmaps[s - 1]);
  if ((e->kind & bmk_mask) != bmk_picture && !drawable(e)) {
    e->bits = nullptr;
    bm_lock_release();
    return 0xFFFE;
  }
  // The record's offset is stored unsigned and cast back to signed, so 0xFFFFFFFB moves the bitmap
  // 5 pixels to the left.
  const int x = static_cast<int16_t>(p->patch.x + p->patch.edge_left + p->bitmap_x +
                                     static_cast<int32_t>(e->x_offset) + pressed);
  const int y = static_cast<int16_t>(p->patch.y + p->patch.edge_top + p->bitmap_y +
                                     static_cast<int32_t>(e->y_offset) + pressed);
  // The second round runs only after a reload. It reads the kind afresh, because the new entry
  // need not be of the old kind, and a null entry ends the loop.
  for (int attempt = 0; attempt < 2 && e; ++attempt) {
    const uint8_t k = e->kind & bmk_mask;
    if (k == bmk_picture) {
      if (!e->picture) break;
      // A width set on the prompt wins outright. Otherwise two percentages apply, hence the
      // division by 10000: work space 150, entry 50 and a natural width of 200 give 150 pixels.
      // The 64-bit product keeps large images from overflowing.
      const int wd = p->bitmap_width ? p->bitmap_width
                                     : static_cast<int>(int64_t(pct(w->x_scale_pct)) *
                                                        pct(static_cast<int32_t>(e->width_pct)) *
                                                        e->natural_width / 10000);
      const int ht = p->bitmap_height ? p->bitmap_height
                                      : static_cast<int>(int64_t(pct(w->y_scale_pct)) *
                                                         pct(static_cast<int32_t>(e->height_pct)) *
                                                         e->natural_height / 10000);
      if (show_prompt_picture(w, e, x, y, wd, ht)) break;
      if (attempt == 1) break;
      // The slot number doubles as the type under which the cache holds a prompt's picture.
      e = reload_picture(w, e, s);
      // The old entry is gone, so the slot must take the new one, or null when the reload failed.
      p->bitmaps[s - 1] = e;
    } else if (k == bmk_metafile) {
      warn_metafile();
      break;
    } else {
      if ((e->load_flags & bme_loaded) && e->bits)
        draw_dib(w, e, x, y, static_cast<int>(e->width), static_cast<int>(e->height));
      break;
    }
  }
  bm_lock_release();
  return 0xFFFE;
}

// Returns the width drawn, or just measured, and 0 when nothing was shown. The report path returns
// 0 even after drawing.
uint16_t paint_bitmap(const char *raw, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t flags) {
  PWS *w = pws_preamble();
  if (!w || !raw) return 0;
  dc_guard lock(w);
  bm_lock_take();
  // Releases the bitmap lock on every return below. Being declared after the dc_guard, it is
  // destroyed first, so the two are given back in the reverse order of taking.
  struct release_at_end {
    ~release_at_end() { bm_lock_release(); }
  } release;
  painter_name n = split_name(raw, 259, true);
  if (n.name.empty()) return 0;
  // A dot or a slash could make the name a file name, which this work space flag forbids.
  if ((w->pws_flags10 & pws10_no_files) && n.name.find_first_of(".\\/") != std::string::npos)
    return 0;
  const bool report = bm_is_report(w);
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);

  // The report draws straight through the resolver.
  if (report && !n.has_option) {
    const int old = dc ? gfx_set_stretch_mode(dc, gfx_stretch_halftone) : 0;
    // Flag bit 4 asks for the natural size and the value 3 for inches; masking bit 4 out of the
    // test lets 7 mean both.
    bitmap_cache_load(w, n.name.c_str(), n.kind, n.type | ((flags & 4) ? bm_type_natural : 0), x, y,
                      width, height,
                      (flags & ~4) == 3 ? bm_mode_draw | bm_mode_inches : bm_mode_draw);
    if (dc) gfx_set_stretch_mode(dc, old);
    return 0;
  }

  bitmap_entry *e = nullptr;
  uint32_t nw = 0, nh = 0;
  // Centring replaces the caller's position and size with ones worked out from the current
  // prompt's mask.
  const bool centring = w->pws_flags7 & pws7_centre;
  if (centring) {
    prompt_rec *cp =
        w->cur_prompt && w->cur_prompt <= pws_prompts ? w->prompt_recs[w->cur_prompt] : nullptr;
    e = bitmap_wd(n.name.c_str(), n.kind, n.type, &nw, &nh);
    if (!drawable(e) || !cp) return 0;
    // With flag 0x10 the width and height are percentages, not a size. They are written into the
    // entry itself, where sizing reads them.
    if (flags & 0x10) {
      e->width_pct = static_cast<uint32_t>(width);
      e->height_pct = static_cast<uint32_t>(height);
    }
    if (e->width_pct == 0) e->width_pct = 100;
    if (e->height_pct == 0) e->height_pct = 100;
    const int64_t xs = pct(w->x_scale_pct), ys = pct(w->y_scale_pct);
    const prompt_cell &m = cp->mask;
    // Dividing by 20000 instead of 10000 gives half the scaled width. For a mask at x 10, 200
    // wide, and an image 80 wide at 50 percent, x is 100 + 10 - 20 = 90 and the width 40, so both
    // centres lie at 110.
    x = static_cast<int16_t>(m.width / 2 + m.x - xs * e->width_pct * nw / 20000);
    y = static_cast<int16_t>(m.height / 2 + m.y - ys * e->height_pct * nh / 20000);
    width = static_cast<int32_t>(xs * e->width_pct * nw / 10000);
    height = static_cast<int32_t>(ys * e->height_pct * nh / 10000);
  }
  int32_t type = n.type;
  // Names with the first two prefixes keep their natural size whatever the flags say. BIGVOID has
  // an empty branch so that flag bit 4 does not make it natural.
  if (n.name.rfind("ARRW_", 0) == 0 || n.name.rfind("RSCROL", 0) == 0) {
    type |= bm_type_natural;
  } else if (n.name.rfind("BIGVOID", 0) == 0) {
  } else if (flags & 4) {
    type |= bm_type_natural;
    // With bit 4 taken out, the later tests for flags == 3 still recognise inches: 7 becomes 3.
    flags &= ~4;
  }
  // Small percentages can round both sizes down to 0; the natural size is used then.
  if (!width && !height && centring) {
    width = static_cast<int32_t>(nw);
    height = static_cast<int32_t>(nh);
  }
  // A centred picture found above is used as it is, since it is scaled when drawn. A DIB is
  // resolved again, because its pixels have to be prepared for the size just worked out.
  if (!(centring && e && e->kind != 0))
    e = bitmap_cache_load(w, n.name.c_str(), n.kind, type, 0, 0, width, height,
                          flags == 3 ? bm_mode_inches : 0);
  if (!drawable(e)) return 0;
  // A value that starts with a digit is a translucency level, capped at 100; other text names a
  // colour to leave out. Clearing has_option keeps a level out of the colour branch below.
  if (n.has_option && !n.option.empty() && std::isdigit(static_cast<unsigned char>(n.option[0]))) {
    e->alpha_level =
        static_cast<uint8_t>(std::min<int64_t>(100, sb_text_to_int64(n.option.c_str())));
    n.has_option = false;
  }
  // The entry's own size takes precedence over the asked one.
  const int wd = e->width ? static_cast<int>(e->width) : width;
  const int ht = e->height ? static_cast<int>(e->height) : height;
  // Measuring ends here with the width, before the context is tested, so it works without one.
  if (w->pws_flags3 & pws3_measuring) return static_cast<uint16_t>(wd);
  if (!dc) return 0;

  const uint8_t k = e->kind & bmk_mask;
  if (k == bmk_picture) {
    ensure_scaled(e, wd, ht);
    const bool window = w->hdc_draw == w->hdc_window;
    // The stretch mode is changed only for window drawing in inches. The old modes of both
    // contexts are kept and put back after the draw.
    const bool halftone = window && flags == 3;
    auto *back = static_cast<gfx_dc *>(w->hdc_back);
    const int old_draw = halftone ? gfx_set_stretch_mode(dc, gfx_stretch_halftone) : 0;
    const int old_back = halftone && back ? gfx_set_stretch_mode(back, gfx_stretch_halftone) : 0;
    // A picture with its own alpha is drawn into each context separately, and a colour option is
    // ignored for it.
    if (e->kind & bmk_own_alpha) {
      draw_picture(e->scaled_image, dc, x, y, wd, ht);
      if (window && back) draw_picture(e->scaled_image, back, x, y, wd, ht);
    } else if (wd > 0 && ht > 0) {
      if (n.has_option) {
        // A colour left out: the scaled picture goes through prepared pixels.
        int err = 0;
        gfx_picture *sect = gfx_picture_create(wd, ht, 24, 0, &err);
        if (sect) {
          if (gfx_dc *sdc = gfx_picture_get_dc(sect, &err)) {
            if (halftone) gfx_set_stretch_mode(sdc, gfx_stretch_halftone);
            gfx_picture_draw(e->scaled_image, sdc, 0, 0, wd, ht);
            gfx_picture_release_dc(sect);
          }
          // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and occupy 16.
          const size_t row = (static_cast<size_t>(wd) * 3 + 3) / 4 * 4;
          std::vector<uint8_t> rows(row * ht);
          const uint8_t *src = gfx_picture_bits(sect);
          const int pitch = gfx_picture_pitch(sect);
          // The section's rows run from the top while prepared rows start at the bottom, so row 0
          // goes to row ht - 1.
          for (int r = 0; r < ht; ++r)
            std::memcpy(&rows[static_cast<size_t>(ht - 1 - r) * row],
                        src + static_cast<size_t>(r) * pitch, static_cast<size_t>(wd) * 3);
          const uint32_t key = trans_color(n.option.c_str());
          sb_draw_bitmap(dc, x, y, wd, ht, rows.data(), key);
          if (window && back) sb_draw_bitmap(back, x, y, wd, ht, rows.data(), key);
          gfx_picture_destroy(sect);
        }
      } else if (draw_picture(e->scaled_image, dc, x, y, wd, ht)) {
        update_back(w, e, x, y, wd, ht);
      }
    }
    if (halftone) {
      gfx_set_stretch_mode(dc, old_draw);
      if (back) gfx_set_stretch_mode(back, old_back);
    }
    return static_cast<uint16_t>(wd);
  }
  if (k == bmk_metafile) {
    warn_metafile();
    return 0;
  }
  // A DIB measuring 2000 pixels or more either way is not drawn, and the answer is 0.
  if ((e->load_flags & bme_loaded) && wd < 2000 && ht < 2000) {
    draw_dib(w, e, x, y, wd, ht);
    return static_cast<uint16_t>(wd);
  }
  return 0;
}

void scale_bitmap(bitmap_entry *e, int32_t w, int32_t h) {
  if (!e || !e->picture) return;
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
  // When bit 1 is set the caller already holds bit 0. Otherwise the lock is taken here while the
  // old copy is destroyed and the new one created.
  const bool own_lock = !(bitmap_lock.load() & lock_scaling);
  if (own_lock) bm_lock_take();
  if (e->scaled_image) gfx_picture_destroy(e->scaled_image);
  // Nulled at once, so that a failed creation leaves no pointer to the destroyed copy.
  // draw_picture then fails on the null, and ensure_scaled tries again next time.
  e->scaled_image = nullptr;
  gfx_picture *src = e->picture;
  const bool alpha = gfx_picture_bpp(src) == 32 || e->alpha_level;
  // The level is applied only at the end of the halftone path, so a translucent picture must not
  // take the averaging branch, which returns early.
  if (e->alpha_level) e->load_flags |= bme_halftone;
  int err = 0;
  gfx_picture *dst = gfx_picture_create(w, h, alpha ? 32 : 24, alpha ? 1 : 0, &err);
  if (own_lock) bm_lock_release();
  if (!dst) return;
  e->scaled_image = dst;
  e->scaled_width = static_cast<uint32_t>(w);
  e->scaled_height = static_cast<uint32_t>(h);
  const int pw = gfx_picture_width(src), ph = gfx_picture_height(src);
  const int sbpp = gfx_picture_bpp(src) / 8, dbpp = alpha ? 4 : 3;

  // Averaging needs a target no larger than the source in both directions; if one side grows, the
  // halftone stretch does the whole job.
  if (!(e->load_flags & bme_halftone) && pw >= w && ph >= h) {
    // Area averaging: each source pixel is spread over the one to four target pixels it
    // overlaps, a target pixel measuring 8192 units each way. The shares are summed with their
    // weights and rounded once per target pixel over the weight it received, so that neither
    // white nor any level in between drifts however large the reduction.
    const uint8_t *s = gfx_picture_bits(src);
    const int spitch = gfx_picture_pitch(src);
    // fx and fy are the units one source pixel covers, at most 8192, so it touches at most two
    // targets each way. Reducing 3 pixels to 2 gives fx 5461: the middle pixel spans 5461 to 10922
    // and gives 2731 units to target 0 and 2730 to target 1.
    const int64_t fx = int64_t(w) * 8192 / pw, fy = int64_t(h) * 8192 / ph;
    // A full target pixel weighs 8192 * 8192, and 255 times that exceeds 32 bits, hence the 64-bit
    // sums.
    std::vector<uint64_t> acc(static_cast<size_t>(w) * h * dbpp, 0);
    std::vector<uint64_t> weights(static_cast<size_t>(w) * h, 0);
    const bool src_alpha = sbpp == 4;
    for (int sy = 0; sy < ph; ++sy) {
      const int64_t y0 = sy * fy, y1 = y0 + fy;
      const int ty = static_cast<int>(std::min<int64_t>(y0 / 8192, h - 1));
      const int64_t yedge = int64_t(ty + 1) * 8192;
      // The first share falls in row ty, the second in the row below. The second is zero at the
      // last source or target row, which keeps the index at inside the arrays; hx does the same
      // for columns.
      const int64_t vy[2] = {std::min(y1, yedge) - y0,
                             sy + 1 < ph && ty + 1 < h ? std::max<int64_t>(0, y1 - yedge) : 0};
      for (int sx = 0; sx < pw; ++sx) {
        const uint8_t *px = s + static_cast<size_t>(sy) * spitch + static_cast<size_t>(sx) * sbpp;
        // A transparent pixel (premultiplied: all zero) adds nothing but its share of the area.
        const uint32_t v[4] = {px[0], px[1], px[2], src_alpha ? px[3] : 255u};
        const int64_t x0 = sx * fx, x1 = x0 + fx;
        const int tx = static_cast<int>(std::min<int64_t>(x0 / 8192, w - 1));
        const int64_t xedge = int64_t(tx + 1) * 8192;
        const int64_t hx[2] = {std::min(x1, xedge) - x0,
                               sx + 1 < pw && tx + 1 < w ? std::max<int64_t>(0, x1 - xedge) : 0};
        for (int j = 0; j < 2; ++j) {
          if (vy[j] <= 0) continue;
          for (int i = 0; i < 2; ++i) {
            if (hx[i] <= 0) continue;
            const uint64_t weight = static_cast<uint64_t>(hx[i] * vy[j]);
            const size_t at = static_cast<size_t>(ty + j) * w + tx + i;
            weights[at] += weight;
            uint64_t *t = &acc[at * dbpp];
            for (int c = 0; c < dbpp; ++c) t[c] += v[c] * weight;
          }
        }
      }
    }
    uint8_t *d = gfx_picture_bits(dst);
    const int dpitch = gfx_picture_pitch(dst);
    for (int ty = 0; ty < h; ++ty)
      for (int tx = 0; tx < w; ++tx) {
        const size_t at = static_cast<size_t>(ty) * w + tx;
        const uint64_t *a = &acc[at * dbpp];
        // Truncating fx and fy can leave a target short of its full weight: in the 3 to 2 example
        // target 1 receives 8191 units, not 8192. Dividing by the weight received still gives 255
        // for white. The 1 guards against dividing by zero.
        const uint64_t sum = weights[at] ? weights[at] : 1;
        uint8_t *o = d + static_cast<size_t>(ty) * dpitch + static_cast<size_t>(tx) * dbpp;
        for (int c = 0; c < dbpp; ++c)
          o[c] = static_cast<uint8_t>(std::min<uint64_t>(255, (a[c] + sum / 2) / sum));
        // Premultiplied pixels never carry more colour than alpha.
        if (dbpp == 4)
          for (int c = 0; c < 3; ++c) o[c] = std::min(o[c], o[3]);
      }
    return;
  }

  // An enlargement (or a picture marked for it): the halftone stretch.
  if (gfx_dc *ddc = gfx_picture_get_dc(dst, &err)) {
    gfx_set_stretch_mode(ddc, gfx_stretch_halftone);
    gfx_select_clip(ddc, nullptr);
    gfx_picture_draw(src, ddc, 0, 0, w, h);
    // The context is released before the code below changes the pixels directly.
    gfx_picture_release_dc(dst);
  }
  if (!e->alpha_level) return;
  // Translucency: the level as every pixel's alpha; the report cannot blend, so there the
  // picture is lightened towards white instead and stays opaque.
  PWS *ws = pws_preamble();
  const bool report = bm_is_report(ws);
  const uint32_t level = std::min<uint32_t>(100, e->alpha_level);
  // Level 40 gives alpha 102, and a straight colour of 200 is stored as 80. In a report alpha
  // stays 255 and the colour moves towards white instead: 100 becomes 100 + 155 * 60 / 100 = 193.
  const uint32_t a = report ? 255 : level * 255 / 100;
  uint8_t *d = gfx_picture_bits(dst);
  const int dpitch = gfx_picture_pitch(dst);
  for (int ty = 0; ty < h; ++ty)
    for (int tx = 0; tx < w; ++tx) {
      uint8_t *o = d + static_cast<size_t>(ty) * dpitch + static_cast<size_t>(tx) * 4;
      // Read before o[3] is overwritten, since the stored colours are still multiplied by the old
      // alpha.
      const uint32_t old_a = o[3];
      for (int c = 0; c < 3; ++c) {
        // Back to straight colour, then the new alpha applied.
        uint32_t straight = old_a ? std::min<uint32_t>(255, (o[c] * 255 + old_a / 2) / old_a) : 0;
        if (report) straight = straight + (255 - straight) * (100 - level) / 100;
        o[c] = static_cast<uint8_t>(straight * a / 255);
      }
      o[3] = static_cast<uint8_t>(a);
    }
}

uint16_t paint_frame_bitmap(const char *raw, int32_t x, int32_t y, int32_t width, int32_t height) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  if (!raw || !*raw) return 0;
  global_block *gb = globals_block();
  void *saved_draw = w->hdc_draw, *saved_spare = gb->spare_dc, *saved_mem = gb->mem_dc;
  const uint32_t saved_flags5 = w->pws_flags5;
  // The frame's contexts stand in for the work space's own while the bitmap is resolved and drawn.
  // The early returns lie above this point, so the restoring lines at the end are always reached.
  w->hdc_draw = gb->frame_dc;
  gb->spare_dc = gb->frame_mem_dc;
  gb->mem_dc = gb->frame_spare;
  w->pws_flags5 |= pws5_pixels;
  uint16_t answer = 0;
  painter_name n = split_name(raw, 199, false);
  bm_lock_take();
  bitmap_entry *e = bitmap_cache_load(w, n.name.c_str(), n.kind, n.type, 0, 0, width, height, 0);
  if (e) {
    // The answer is the asked width as soon as an entry is found, even if its kind is not drawn
    // here.
    answer = static_cast<uint16_t>(width);
    const uint8_t k = e->kind & bmk_mask;
    if (k == bmk_metafile) {
      warn_metafile();
    } else if (k == bmk_dib && (e->load_flags & bme_loaded) && drawable(e) && w->hdc_draw) {
      sb_draw_bitmap(w->hdc_draw, x, y, static_cast<int32_t>(e->width),
                     static_cast<int32_t>(e->height), e->bits->data, e->trans_colour);
    }
  }
  bm_lock_release();
  w->hdc_draw = saved_draw;
  gb->spare_dc = saved_spare;
  gb->mem_dc = saved_mem;
  // Just the pws5_pixels bit goes back to its old state; changes to other flags made during the
  // load are kept.
  w->pws_flags5 = (w->pws_flags5 & ~pws5_pixels) | (saved_flags5 & pws5_pixels);
  return answer;
}

uint16_t paint_background_bitmap(const char *raw, int32_t x, int32_t y, int32_t width,
                                 int32_t height) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw);
  if (dc) gfx_select_clip(dc, nullptr);
  // The host paints first, so its background remains when there is no name or the bitmap cannot be
  // loaded.
  host_paint_background(w->hdc_draw);
  global_block *gb = globals_block();
  void *saved_spare = gb->spare_dc, *saved_mem = gb->mem_dc;
  const uint32_t saved_flags5 = w->pws_flags5;
  gb->spare_dc = gb->frame_mem_dc;
  gb->mem_dc = gb->frame_spare;
  w->pws_flags5 |= pws5_pixels;
  uint16_t answer = 0;
  painter_name n = split_name(raw ? raw : "", 199, false);
  bm_lock_take();
  bitmap_entry *e = n.name.empty() ? nullptr
                                   : bitmap_cache_load(w, n.name.c_str(), n.kind, n.type, 0, 0,
                                                       width + 1, height + 1, 0);
  if (e) {
    const uint8_t k = e->kind & bmk_mask;
    if (k == bmk_metafile) {
      warn_metafile();
    } else if (k == bmk_dib && (e->load_flags & bme_loaded) && drawable(e) && dc) {
      // The entry's rows into a section of the asked size, copied from its second row.
      int err = 0;
      gfx_picture *sect = gfx_picture_create(width + 1, height + 1, 24, 0, &err);
      if (sect) {
        const int ew = static_cast<int>(e->width), eh = static_cast<int>(e->height);
        const size_t row = (static_cast<size_t>(ew) * 3 + 3) / 4 * 4;
        uint8_t *d = gfx_picture_bits(sect);
        const int pitch = gfx_picture_pitch(sect);
        // Turns the bottom-first rows of the entry into the section's top-first order: with 3
        // rows, r 0 reads row 2. Both minima keep the copy within the smaller of the two images.
        for (int r = 0; r < std::min(eh, height + 1); ++r)
          std::memcpy(d + static_cast<size_t>(r) * pitch,
                      e->bits->data + static_cast<size_t>(eh - 1 - r) * row,
                      static_cast<size_t>(std::min(ew, width + 1)) * 3);
        if (gfx_dc *sdc = gfx_picture_get_dc(sect, &err)) {
          gfx_bit_blt(dc, x, y, width, height + 1, sdc, 0, 1, gfx_rop_srccopy);
          gfx_picture_release_dc(sect);
          // Set only once the copy has been issued, so 0 means that no bitmap was drawn over the
          // host's background.
          answer = static_cast<uint16_t>(width + 1);
        }
        gfx_picture_destroy(sect);
      }
    }
  }
  bm_lock_release();
  gb->spare_dc = saved_spare;
  gb->mem_dc = saved_mem;
  w->pws_flags5 = (w->pws_flags5 & ~pws5_pixels) | (saved_flags5 & pws5_pixels);
  return answer;
}

int32_t metafile_record_player(int32_t, uint32_t, uint32_t, const uint8_t *, void *) {
  warn_metafile();
  return 1;
}

}  // extern "C"

// The markup renderer's "B" items. Their names come from texts that users and imports fill,
// so a file must lie in the system or data folder.
int bm_markup_bitmap(PWS *pws, void *dc, const char *name, int x, int y, int width, int depth,
                     int mode) {
  // The name is checked before any state changes, so a refused one returns 0 with nothing to undo.
  if (!pws || !name || !bm_name_confined(name)) return 0;
  void *saved = pws->hdc_draw;
  // paint_bitmap draws into hdc_draw, so the renderer's context is put there for the call; a null
  // dc keeps the current one.
  if (dc) pws->hdc_draw = dc;
  // Raised only around the call, so that names resolved later on this thread are not held to the
  // outside rule.
  bm_outside_name = true;
  const int drawn = paint_bitmap(name, x, y, width, depth, mode);
  bm_outside_name = false;
  pws->hdc_draw = saved;
  return drawn;
}

extern "C" void bitmaps_install() {
  // Zero-initialised, so every hook other than paint_bitmap is handed over empty.
  markup_hooks h{};
  h.paint_bitmap = bm_markup_bitmap;
  markup_set_hooks(&h);
}
