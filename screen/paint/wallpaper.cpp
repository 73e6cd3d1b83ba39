// Wallpaper: the host's two wallpaper images, read once from their open files into device
// bitmaps and tiled from the window's origin over the cells of wallpaper prompts, so that
// neighbouring prompts show one continuous pattern.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/record.h"
#include "global_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/picture.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/record.h"
#include "screen/paint/bitmaps.h"
#include "screen/paint/prompt_cell.h"

namespace {

constexpr uint32_t read_piece = 0xFE00;  // files are read in pieces of at most this

struct cell_rect {
  int x, y, w, h;
};

// The palette library's stand-in: the display has no palette, so realising one only hands out
// a palette byte for the image.
uint8_t palette_load(int which) {
  return static_cast<uint8_t>(which + 1);
}

// Reads wallpaper i (0 or 1) into its device bitmap: false when its file is short, or memory or
// the bitmap cannot be had (the wallpaper then stays as it was).
bool load(int i) {
  global_block *gb = globals_block();
  file_handle *f = gb->wallpaper_file[i];
  const uint32_t count = gb->wallpaper_bytes[i];
  if (!f || count < 12 || count > (64u << 20)) return false;
  if (lseek_file(f, 14, 0, rec_seek_set) < 0) return false;
  std::vector<uint8_t> dib;
  try {
    dib.resize(count);
  } catch (...) {
    return false;
  }
  for (uint32_t got = 0; got < count;) {
    const uint32_t want = std::min(read_piece, count - got);
    if (read_file(f, dib.data() + got, want) != want) return false;
    got += want;
  }
  bm_dib_info info{};
  if (!bm_dib_parse(dib.data(), dib.size(), &info)) return false;
  uint8_t palette = gb->wallpaper_palette[i];
  if (info.bpp == 8 && palette == 0) {
    palette = palette_load(i);
    gb->palette_realised = 1;
  }
  auto *bitmap = static_cast<gfx_picture *>(gb->wallpaper_bitmap[i]);
  const bool made = !bitmap;
  if (made) {
    int err = 0;
    bitmap = gfx_picture_create(static_cast<int>(info.width), static_cast<int>(info.height), 24, 0,
                                &err);
    if (!bitmap) return false;
  }
  // Wallpaper 2 is loaded first when wallpaper 1 comes before it.
  if (i == 0 && gb->wallpaper_file[1] && gb->wallpaper_bpp[1] == 0) load(1);
  int err = 0;
  gfx_dc *dc = gfx_picture_get_dc(bitmap, &err);
  const bool drawn =
      dc && gfx_stretch_dib(dc, 0, 0, static_cast<int>(info.width), static_cast<int>(info.height),
                            0, 0, static_cast<int>(info.width), static_cast<int>(info.height),
                            dib.data(), dib.size()) == gfx_ok;
  if (dc) gfx_picture_release_dc(bitmap);
  if (!drawn) {
    if (made) gfx_picture_destroy(bitmap);
    return false;
  }
  gb->wallpaper_size[i][0] = static_cast<uint16_t>(info.width);
  gb->wallpaper_size[i][1] = static_cast<uint16_t>(info.height);
  gb->wallpaper_bpp[i] = static_cast<uint8_t>(info.bpp);
  gb->wallpaper_bitmap[i] = bitmap;
  gb->wallpaper_palette[i] = palette;
  return true;
}

// Wallpaper i over the rectangle r of the drawing context, tiled from the window's origin.
void lay(PWS *w, int i, cell_rect r) {
  global_block *gb = globals_block();
  if (r.w <= 0 || r.h <= 0 || !w->hdc_draw) return;
  if (!gb->wallpaper_bitmap[i] || (gb->wallpaper_bpp[i] == 8 && !gb->palette_realised)) {
    bm_lock_take();
    const bool ok = load(i);
    bm_lock_release();
    if (!ok) return;
  }
  auto *bitmap = static_cast<gfx_picture *>(gb->wallpaper_bitmap[i]);
  int err = 0;
  gfx_dc *src = gfx_picture_get_dc(bitmap, &err);
  if (!src) return;
  auto *dst = static_cast<gfx_dc *>(w->hdc_draw);
  gb->wallpaper_erase = 1;
  const int ww = gfx_picture_width(bitmap), wh = gfx_picture_height(bitmap);
  if (ww >= r.x + r.w && wh >= r.y + r.h) {
    gfx_bit_blt(dst, r.x, r.y, r.w, r.h, src, r.x, r.y, gfx_rop_srccopy);
  } else {
    const int right = r.x + r.w, bottom = r.y + r.h;
    int px = r.x, py = r.y;
    while (py < bottom) {
      const int sx = px % ww, sy = py % wh;
      const int pw = std::min(ww - sx, right - px), ph = std::min(wh - sy, bottom - py);
      gfx_bit_blt(dst, px, py, pw, ph, src, sx, sy, gfx_rop_srccopy);
      px += pw;
      if (px >= right) {
        px = r.x;
        py += ph;
      }
    }
  }
  gfx_picture_release_dc(bitmap);
}

cell_rect whole(const prompt_cell &c) {
  return {c.x, c.y, c.width, c.height};
}

cell_rect inside(const prompt_cell &c) {
  return {static_cast<uint16_t>(c.x + c.edge_left), static_cast<uint16_t>(c.y + c.edge_top),
          static_cast<int16_t>(c.width - c.edge_left - c.edge_right),
          static_cast<int16_t>(c.height - c.edge_top - c.edge_bottom)};
}

bool empty(const prompt_cell &c) {
  return c.width == 0 || c.height == 0;
}

}  // namespace

extern "C" {

uint16_t display_wallpaper(uint16_t prompt, uint16_t flags) {
  return display_wallpaper_for(pws_preamble(), prompt, flags);
}

uint16_t display_wallpaper_for(PWS *w, uint16_t prompt, uint16_t flags) {
  if (!w || !prompt || prompt > pws_prompts) return 0xFFFE;
  prompt_rec *p = w->prompt_recs[prompt];
  if (!p) return 0xFFFE;
  const global_block *gb = globals_block();
  const bool has1 = gb->wallpaper_file[0] != nullptr, has2 = gb->wallpaper_file[1] != nullptr;
  if (flags == 8) {
    if (!has2) return 0xFFFE;
    if (!empty(p->patch)) lay(w, 1, whole(p->patch));
    if (!empty(p->mask)) lay(w, 1, whole(p->mask));
    return 0xFFFE;
  }
  const bool first = flags == 0;
  const bool patch = first ? has1 : !has2;
  const int which = patch ? 0 : 1;
  if (!(patch ? has1 : has2)) return 0xFFFE;
  const prompt_cell &c = patch ? p->patch : p->mask;
  if (!empty(c)) lay(w, which, inside(c));
  return 0xFFFE;
}

}  // extern "C"
