// Zoom and window resize: the font zoom is fitted so that a reference text is as wide, at the
// screen's horizontal scale, as it is at scale 100 times that scale; a resize rebuilds the
// prompt array at the new scale, makes a background copy of the new size and repaints.
#include "screen/paint/zoom.h"

#include "common/input.h"
#include "draw/colours.h"
#include "draw/draw.h"
#include "global_block.h"
#include "host.h"
#include "platform/gfx/dc.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "report_blocks.h"
#include "rt/access.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/big_prompt.h"
#include "screen/paint/screen_paint.h"
#include "screen/upper.h"

namespace {

constexpr uint16_t key_resize = 480;          // the field editor's resize event
constexpr uint16_t key_locked_title = 481;    // the preview's locked titles were redrawn
constexpr uint32_t measure_height = 0x10000;  // measure_text: the height
constexpr int paint_wait_ms = 100;            // a paint that runs longer drops the resize

int32_t measure_ref(PWS *w) {
  int32_t m = measure_text(1, zoom_ref_text, zoom_ref_font, 0, zoom_ref_size, 0);
  if (m == 0 && host_refresh_dc(w))
    m = measure_text(1, zoom_ref_text, zoom_ref_font, 0, zoom_ref_size, 0);
  return m;
}

// The reference width (and, when asked, height) measured once at scale and zoom 100.
void measure_reference(PWS *w, bool height) {
  if (w->zoom_ref_width && (!height || w->zoom_ref_height)) return;
  const int16_t x = w->x_scale_pct, y = w->y_scale_pct, zoom = w->font_zoom_pct;
  w->x_scale_pct = w->y_scale_pct = 100;
  w->font_zoom_pct = 100;
  if (!w->zoom_ref_width)
    w->zoom_ref_width = measure_text(1, zoom_ref_text, zoom_ref_font, 0, zoom_ref_size, 0);
  if (height && !w->zoom_ref_height)
    w->zoom_ref_height =
        measure_text(1, zoom_ref_text, zoom_ref_font, 0, zoom_ref_size, measure_height);
  w->x_scale_pct = x;
  w->y_scale_pct = y;
  w->font_zoom_pct = zoom;
}

void fit_zoom(PWS *w, bool with_height) {
  const uint32_t keep4 = w->pws_flags4 & pws4_list_box;
  w->pws_flags4 &= ~pws4_list_box;
  measure_reference(w, with_height);
  const int16_t x = w->x_scale_pct ? w->x_scale_pct : 100;
  const int16_t y = w->y_scale_pct ? w->y_scale_pct : 100;
  const int32_t target = static_cast<int16_t>(x * w->zoom_ref_width / 100);
  w->font_w_pct = w->font_h_pct = 100;
  w->font_zoom_pct = 100;
  w->char_extra = 0;
  if (w->hdc_draw) gfx_set_char_extra(static_cast<gfx_dc *>(w->hdc_draw), 0);
  if (x != 100 || y != 100) {
    int32_t zoom = 100;
    auto set = [&](int32_t z) {
      zoom = z;
      w->font_zoom_pct = static_cast<int16_t>(z);
      return measure_ref(w);
    };
    int32_t m = measure_ref(w);
    // Coarse steps down and up, then fine ones: the zoom ends one below the smallest zoom
    // whose width reaches the target.
    while (m > target) {
      if (zoom - 10 <= 0) {
        m = set(1);
        break;
      }
      m = set(zoom - 10);
    }
    while (m < target && zoom <= zoom_max_pct) m = set(zoom + 10);
    // Down to a width below the target (not only down to it): several zooms can give the
    // same width, and the next pass must start under the smallest of them.
    while (m >= target) {
      if (zoom - 1 <= 0) {
        m = set(1);
        break;
      }
      m = set(zoom - 1);
    }
    while (m < target && zoom <= zoom_max_pct) m = set(zoom + 1);
    w->font_zoom_pct = static_cast<int16_t>(zoom - 1 < 0 ? 0 : zoom - 1);
  }
  w->pws_flags4 |= keep4;
}

// The background copy made again at the window's size.
void new_back_copy(PWS *w) {
  auto *win = static_cast<gfx_dc *>(w->hdc_window);
  if (!win) return;
  gfx_dc *back =
      gfx_dc_create_image(gfx_dc_width(win), gfx_dc_height(win), gfx_image_rgb24, nullptr);
  if (!back) return;  // the old copy stays: better a copy of the old size than none
  gfx_set_bk_mode(back, gfx_bk_transparent);
  gfx_set_stretch_mode(back, 3);
  auto *old = static_cast<gfx_dc *>(w->hdc_back);
  if (w->hdc_draw == old) w->hdc_draw = back;
  w->hdc_back = back;
  // A copy the screen made is freed with the work space; the one replaced goes now.
  const bool own = old && old == w->back_bitmap;
  w->back_bitmap = back;
  if (old && old != win && own) gfx_dc_destroy(old);
}

// The report state's use word changes only under the global use-count lock.
void report_use(rpt_state *rs, int delta) {
  global_block *gb = globals_block();
  win_spin_lock(&gb->use_count_lock);
  rs->use_count.store(static_cast<uint16_t>(rs->use_count.load() + delta));
  win_spin_unlock(&gb->use_count_lock);
}

// A report preview with locked title lines draws them again over the new size.
void locked_title(PWS *w) {
  auto *rs = static_cast<rpt_state *>(w->lib_data[lib_slot::rpt_state]);
  if (!rs) return;
  report_use(rs, 1);
  if (rs->locked_titles && rs->list_prompt && rs->title_prompt && acc_goto_page(0) == 2 &&
      scr_report_present()) {
    // The report run time draws them (its entries stay empty until it exists: the title is left).
    scr_report().show_locked_title(1);
    put_auto_spec_key(w, key_locked_title);
  }
  report_use(rs, -1);
}

}  // namespace

extern "C" {

uint16_t font_adjust() {
  PWS *w = pws_preamble();
  if (w) fit_zoom(w, false);
  return 0xFFFE;
}

uint16_t resize_repaint(uint16_t mode) {
  PWS *w = pws_preamble();
  if (!w) return 0xFFFE;
  global_block *gb = globals_block();
  bool held = false;
  if (w->resizing || (w->pws_flags3 & pws3_quit_now) || (w->pws_flags8 & pws8_painting)) goto end;
  w->pws_flags9 |= pws9_resize;
  for (int k = 0; w->paint_done == 0 && k < paint_wait_ms; ++k) win_sleep(1);
  if (w->paint_done == 0) {
    win_sleep(1);
    goto end;
  }
  if (w->paint_done == -1) goto end;
  held = dc_lock_take(w) != 0;
  w->resizing = 1;
  if (w->rebuild_request || w->hdc_draw == w->hdc_window) {
    const uint32_t keep3 = w->pws_flags3, keep4 = w->pws_flags4;
    if (w->rebuild_request) {
      w->rebuild_request = 0;
      gb->resize_busy.store(1);
      unhelp();
      w->pws_flags3 |= pws3_no_caret;
      w->pws_flags2 &= ~pws2_no_start_repaint;
      w->font_w_pct = w->font_h_pct = 100;
      if (!w->resize_caret_shown) ShowCaretInput(0);
      shrink_big_prompt();
      if (!w->hdc_draw) w->hdc_draw = w->hdc_window;
      if (!w->hdc_measure) w->hdc_measure = gfx_dc_create_memory(nullptr);
      w->pws_flags3 |= pws3_popup_computed;
      if (w->pws_flags7 & pws7_unzoomed) w->x_scale_pct = w->y_scale_pct = 100;
      nullscreenarrays(w->screen_rec);
      new_back_copy(w);
      w->pws_flags10 &= ~pws10_painted;
      fit_zoom(w, true);
      gb->resize_busy.store(0);
    }
    w->pws_flags3 = keep3;
    w->pws_flags4 = keep4;
    const bool preview = w->pws_flags3 & pws3_report_view;
    if (preview) {
      w->cur_prompt = w->print_prompts[0];
      w->display_mask_set[1] = w->display_mask_set[2] = gb->named_colours[nc_ltgray];
    }
    w->pws_flags8 &= ~pws8_busy;
    w->pws_flags3 |= pws3_no_paint;
    const uint16_t p = w->cur_prompt;
    prompt(static_cast<uint32_t>(mode) | pmt_op_screen, 0);
    if (preview) {
      w->display_mask_set[1] = w->display_mask_set[2] = gb->named_colours[nc_white];
      w->prompt_mask_set[3] = gb->named_colours[nc_black];
    }
    w->caret_height = 0;
    if (p) prompt(pmt_op_current, p);
    w->pws_flags3 &= ~pws3_no_paint;
    if (!w->resize_word1) w->resize_word1 = 1;
    if (!w->resize_word2) w->resize_word2 = 1;
    w->pws_flags2 &= ~pws2_no_caret;
    ShowCaretInput(0);
  }
  w->resizing = 0;
  locked_title(w);
  {
    const uint32_t keep12 = w->pws_flags12 & pws12_self_queue;
    w->pws_flags12 |= pws12_self_queue;
    put_auto_spec_key(w, key_resize);
    w->pws_flags12 = (w->pws_flags12 & ~pws12_self_queue) | keep12;
  }
end:
  w->pws_flags6 &= ~(pws6_zoom_mark | pws6_zoom_mark2);
  w->pws_flags9 &= ~pws9_resize;
  w->pws_flags11 &= ~pws11_zoom_mark;
  if (held) dc_lock_release(w);
  return 0xFFFE;
}

}  // extern "C"
