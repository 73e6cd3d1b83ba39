// Help windows: the current prompt's help text put up by the error library over the screen,
// taken down again by copying back the screen area saved under it; the window's area saved into
// a picture and put back around other drawing; prompt 1's help while the mouse rests on a hot
// spot; and a message passed through to the error library.
#include "input/help.h"

#include <atomic>
#include <cstring>

#include "common/screen.h"
#include "draw/draw.h"
#include "global_block.h"
#include "input/entry.h"
#include "input/key_wait.h"
#include "input/upper.h"
#include "input_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/region.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/memory_module.h"

namespace {

constexpr int16_t help_field = 18;  // screen definition field of the prompts' help texts

// Serialises taking windows down between threads (bit 0; 1 ms sleeps).
std::atomic<uint32_t> help_lock{0};

// The saved help area savehelp hands out (the data of a module of its own).
constexpr char saved_tag[] = "bitmap";
struct saved_help {
  void *bitmap;  // gfx_picture holding the window's pixels
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  char tag[8];  // "bitmap"
};

gfx_dc *as_dc(void *p) {
  return static_cast<gfx_dc *>(p);
}

// The background copy when it is a context of its own.
gfx_dc *back_of(PWS *w) {
  return w->hdc_back && w->hdc_back != w->hdc_window ? as_dc(w->hdc_back) : nullptr;
}

void remove_clips(PWS *w) {
  if (w->hdc_window) gfx_select_clip(as_dc(w->hdc_window), nullptr);
  if (gfx_dc *back = back_of(w)) gfx_select_clip(back, nullptr);
}

// Puts the screen back from the window's saved area and releases everything the window holds.
void take_down(PWS *w, memory_module *m) {
  msg_help_window h;
  std::memcpy(&h, m->data, sizeof h);
  remove_clips(w);
  gfx_dc *save = as_dc(h.save_dc);
  if (save) {
    if (w->hdc_window)
      gfx_bit_blt(as_dc(w->hdc_window), h.x, h.y, h.width, h.height, save, 0, 0, gfx_rop_srccopy);
    if (gfx_dc *back = back_of(w))
      gfx_bit_blt(back, h.x, h.y, h.width, h.height, save, 0, 0, gfx_rop_srccopy);
  }
  for (memory_module *&owned : h.owned) {
    if (owned) sb_free_module(owned);
    owned = nullptr;
  }
  if (save) {
    gfx_select_picture(save, static_cast<gfx_picture *>(h.save_old), nullptr);
    if (h.save_bitmap) gfx_picture_destroy(static_cast<gfx_picture *>(h.save_bitmap));
    gfx_dc_destroy(save);
  } else if (h.save_bitmap) {
    gfx_picture_destroy(static_cast<gfx_picture *>(h.save_bitmap));
  }
  if (gfx_dc *draw = as_dc(h.draw_dc)) {
    gfx_select_picture(draw, static_cast<gfx_picture *>(h.draw_old), nullptr);
    if (h.draw_bitmap) gfx_picture_destroy(static_cast<gfx_picture *>(h.draw_bitmap));
    gfx_dc_destroy(draw);
  } else if (h.draw_bitmap) {
    gfx_picture_destroy(static_cast<gfx_picture *>(h.draw_bitmap));
  }
}

void forget_window(PWS *w) {
  if (w->help_window) sb_free_module(w->help_window);
  w->help_window = nullptr;
  w->help_shown = 0;
  w->help_excluded = 0;
  std::memset(w->help_rect, 0, sizeof w->help_rect);
}

// The memory context copies go through: the global block's, else one made for the call.
struct copy_dc {
  gfx_dc *dc = nullptr;
  bool own = false;
  copy_dc() {
    dc = as_dc(globals_block()->mem_dc);
    if (!dc) {
      dc = gfx_dc_create_memory(nullptr);
      own = true;
    }
  }
  ~copy_dc() {
    if (own && dc) gfx_dc_destroy(dc);
  }
};

}  // namespace

extern "C" {

int32_t help() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const char *text = w->screen_rec && w->cur_prompt
                         ? fld_text(w->screen_rec, help_field, static_cast<int16_t>(w->cur_prompt))
                         : "";
  const bool none = !*text || static_cast<unsigned char>(*text) == 0xFF;
  if (none && !(w->help_shown && (w->pws_flags5 & pws5_show_again))) return 0;
  w->pws_flags2 &= ~pws2_f1_again;
  const int32_t shown = msg_box_at(msg_help_box, nullptr, 0, 0, "", "");
  input_data *d = input_block_of(w);
  if (shown) {
    w->help_prompt = w->cur_prompt;
    if (d) d->help_prompt = w->cur_prompt;
    if (w->pws_flags2 & pws2_f1_again) {
      w->pws_flags2 &= ~pws2_f1_again;
      if (d) d->f1_count = 2;
    }
  }
  w->pws_flags6 |= pws6_unhelp_on_move;
  return shown;
}

void unhelp() {
  PWS *w = pws_preamble();
  if (!w) return;
  auto *d = static_cast<input_data *>(w->lib_data[lib_slot::input]);
  if (!d || (w->pws_flags3 & pws3_link_declined)) return;
  if (w->help_window || w->help_shown) {
    for (;;) {
      win_spin_lock(&help_lock);
      memory_module *m = w->help_window;
      if (!m || !m->data) {
        forget_window(w);
        win_spin_unlock(&help_lock);
        break;
      }
      const int32_t dc = inp_screen().lock_DC(w);
      if (dc > 0) {
        // The painter holds the context: let it finish first.
        win_spin_unlock(&help_lock);
        win_sleep(1);
        continue;
      }
      take_down(w, m);
      forget_window(w);
      win_spin_unlock(&help_lock);
      if (w->hwnd) {
        remove_clips(w);
        w->pws_flags7 &= ~pws7_link_hot;
        if (w->link_block) sb_free_module(w->link_block);
        w->link_block = nullptr;
      }
      if (dc == lockdc_taken) dc_lock_release(w);
      break;
    }
  }
  w->pws_flags1 &= ~pws1_help_up;
  w->help_prompt = 0;
  d->help_prompt = 0;
}

void rehelp() {}

void *savehelp() {
  PWS *w = pws_preamble();
  if (!w || !w->help_window || !w->help_window->data || !w->hdc_window) return nullptr;
  msg_help_window h;
  std::memcpy(&h, w->help_window->data, sizeof h);
  if (h.width <= 0 || h.height <= 0) return nullptr;
  gfx_picture *pic = gfx_picture_create(h.width, h.height, 24, 0, nullptr);
  if (!pic) return nullptr;
  {
    copy_dc copy;
    if (!copy.dc) {
      gfx_picture_destroy(pic);
      return nullptr;
    }
    gfx_picture *old = gfx_select_picture(copy.dc, pic, nullptr);
    gfx_bit_blt(copy.dc, 0, 0, h.width, h.height, as_dc(w->hdc_window), h.x, h.y, gfx_rop_srccopy);
    gfx_select_picture(copy.dc, old, nullptr);
  }
  memory_module *m = sb_alloc_module(static_cast<int32_t>(sizeof(saved_help)));
  if (!m) {
    gfx_picture_destroy(pic);
    return nullptr;
  }
  saved_help s{pic, h.x, h.y, h.width, h.height, {}};
  std::memcpy(s.tag, saved_tag, sizeof saved_tag);
  std::memcpy(m->data, &s, sizeof s);
  return m;
}

void restorehelp(void *saved) {
  PWS *w = pws_preamble();
  auto *m = static_cast<memory_module *>(saved);
  if (!w || !m) return;
  // Only what savehelp handed out is taken: anything else is left alone.
  if (sb_module_check(m) != mmd_ok || m->block->capacity < sizeof(saved_help)) return;
  saved_help s;
  std::memcpy(&s, m->data, sizeof s);
  if (std::memcmp(s.tag, saved_tag, sizeof saved_tag) != 0) return;
  auto *pic = static_cast<gfx_picture *>(s.bitmap);
  if (pic) {
    copy_dc copy;
    if (copy.dc) {
      gfx_picture *old = gfx_select_picture(copy.dc, pic, nullptr);
      if (w->hdc_window)
        gfx_bit_blt(as_dc(w->hdc_window), s.x, s.y, s.width, s.height, copy.dc, 0, 0,
                    gfx_rop_srccopy);
      if (gfx_dc *back = back_of(w))
        gfx_bit_blt(back, s.x, s.y, s.width, s.height, copy.dc, 0, 0, gfx_rop_srccopy);
      gfx_select_picture(copy.dc, old, nullptr);
    }
    gfx_picture_destroy(pic);
  }
  sb_free_module(m);
  if ((w->pws_flags5 & pws5_help_up) && w->help_rect[2] > 0 && w->help_rect[3] > 0 &&
      w->hdc_window) {
    gfx_dc *window = as_dc(w->hdc_window);
    gfx_region *rgn = gfx_region_create_rect(0, 0, gfx_dc_width(window), gfx_dc_height(window));
    gfx_region *cut =
        gfx_region_create_rect(w->help_rect[0], w->help_rect[1], w->help_rect[0] + w->help_rect[2],
                               w->help_rect[1] + w->help_rect[3]);
    if (rgn && cut) {
      gfx_region_combine(rgn, rgn, cut, gfx_rgn_diff);
      gfx_select_clip(window, rgn);
    }
    if (rgn) gfx_region_delete(rgn);
    if (cut) gfx_region_delete(cut);
  }
}

int32_t mousehelp() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  const int32_t hot = inp_screen().is_hot_spot(nullptr);
  if (hot && !(w->pws_flags8 & pws8_next_tip)) {
    const uint16_t prompt = w->cur_prompt;
    w->cur_prompt = 1;
    uint8_t keep[sizeof w->help_keep];
    std::memcpy(keep, w->help_keep, sizeof keep);
    help();
    std::memcpy(w->help_keep, keep, sizeof keep);
    const uint8_t mode = w->mouse_mode;
    w->mouse_mode = 1;
    wait_for_key();
    w->mouse_mode = mode;
    unhelp();
    w->cur_prompt = prompt;
  }
  return hot;
}

void put_message(uint32_t flags, const char *text) {
  msg_show(flags, text);
}

}  // extern "C"
