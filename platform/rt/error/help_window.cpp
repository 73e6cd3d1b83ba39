// The help window of a work space's current prompt: the prompt's help text (screen definition
// field 18) drawn in a box next to the prompt, over the screen, with the screen area under the
// box kept so that whoever takes the window down (the input library's unhelp) can put it back.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "error_internal.h"
#include "global_block.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/text.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/memory_module.h"

#include "platform/rt/error/upper.h"

namespace {

std::mutex entries_lock;
msg_help_entries entries{};

constexpr int16_t help_field = 18;  // screen definition field of the prompts' help texts
constexpr int margin = 6;           // pixels between the frame and the text
constexpr int gap = 4;              // pixels between the prompt and the window

// The help text's lines (0xFE or '\r' break them); braces only mark highlighting and are not
// shown.
std::vector<std::string> help_lines(const char *text) {
  std::vector<std::string> lines(1);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p && *p != 0xFF;
       ++p) {
    if (*p == text_sep_line || *p == '\r') {
      lines.emplace_back();
    } else if (*p == '\n') {
      continue;
    } else if (*p != '{' && *p != '}') {
      lines.back() += static_cast<char>(*p);
    }
  }
  return lines;
}

uint32_t colour_or(uint32_t c, uint32_t fallback) {
  return c ? c : fallback;
}

// Draws the window's face, frame and text into dc (width x height).
void draw_help(gfx_dc *dc, int width, int height, const std::vector<std::string> &lines,
               int line_height) {
  global_block *gb = globals_block();
  const uint32_t face = colour_or(gb->help_set[1], 0xE1FFFF);
  gfx_brush *fill = gfx_brush_create_solid(face);
  gfx_rect r{0, 0, width, height};
  gfx_fill_rect(dc, &r, fill);
  gfx_brush_delete(fill);
  gfx_brush *frame = gfx_brush_create_solid(0);
  gfx_frame_rect(dc, &r, frame);
  gfx_brush_delete(frame);
  gfx_set_bk_mode(dc, gfx_bk_transparent);
  gfx_set_text_color(dc, gb->help_set[3]);
  int y = margin;
  for (const std::string &line : lines) {
    gfx_text_out(dc, margin, y, line.data(), static_cast<int>(line.size()));
    y += line_height;
  }
}

void release(gfx_dc *dc, gfx_picture *pic, gfx_picture *old) {
  if (dc && pic) gfx_select_picture(dc, old, nullptr);
  if (pic) gfx_picture_destroy(pic);
  if (dc) gfx_dc_destroy(dc);
}

}  // namespace

extern "C" void msg_set_help_entries(const msg_help_entries *e) {
  std::lock_guard<std::mutex> hold(entries_lock);
  entries = e ? *e : msg_help_entries{};
}

extern "C" msg_help_entries msg_help_entries_now() {
  std::lock_guard<std::mutex> hold(entries_lock);
  return entries;
}

int32_t err_help_window() {
  PWS *w = err_thread_pws();
  const msg_help_entries up = msg_help_entries_now();
  if (!w || !w->screen_rec || !w->cur_prompt || !w->hdc_window || !up.fld_text ||
      !up.sb_alloc_module)
    return 0;
  const char *text = up.fld_text(w->screen_rec, help_field, static_cast<int16_t>(w->cur_prompt));
  if (!text || !*text || static_cast<unsigned char>(*text) == 0xFF) return 0;
  gfx_dc *window = static_cast<gfx_dc *>(w->hdc_window);
  gfx_dc *back =
      w->hdc_back && w->hdc_back != w->hdc_window ? static_cast<gfx_dc *>(w->hdc_back) : nullptr;
  const std::vector<std::string> lines = help_lines(text);

  // A window already up is drawn again in its place: its saved area stays what it was.
  if (w->help_window && w->help_window->data) {
    msg_help_window h;
    std::memcpy(&h, w->help_window->data, sizeof h);
    gfx_dc *dc = static_cast<gfx_dc *>(h.draw_dc);
    if (!dc) return 0;
    gfx_text_metrics tm{};
    gfx_get_text_metrics(dc, &tm);
    draw_help(dc, h.width, h.height, lines, tm.height > 0 ? tm.height : 16);
    gfx_bit_blt(window, h.x, h.y, h.width, h.height, dc, 0, 0, gfx_rop_srccopy);
    if (back) gfx_bit_blt(back, h.x, h.y, h.width, h.height, dc, 0, 0, gfx_rop_srccopy);
    err_log(msg_kind_box, msg_help_box, text, nullptr);
    return 1;
  }

  gfx_dc *draw = gfx_dc_create_memory(nullptr);
  if (!draw) return 0;
  gfx_text_metrics tm{};
  gfx_get_text_metrics(draw, &tm);
  const int line_height = tm.height > 0 ? tm.height : 16;
  int text_width = 0;
  for (const std::string &line : lines) {
    gfx_size sz{};
    gfx_get_text_extent(draw, line.data(), static_cast<int>(line.size()), &sz);
    if (sz.cx > text_width) text_width = sz.cx;
  }
  const int page_w = gfx_dc_width(window), page_h = gfx_dc_height(window);
  int width = text_width + 2 * margin,
      height = static_cast<int>(lines.size()) * line_height + 2 * margin;
  if (width > page_w) width = page_w;
  if (height > page_h) height = page_h;

  // Under the prompt's input cell, or above it when there is no room below.
  int x = 0, y = 0;
  if (w->cur_prompt <= pws_prompts && w->prompt_recs[w->cur_prompt]) {
    const prompt_cell &c = w->prompt_recs[w->cur_prompt]->mask;
    x = c.x;
    y = c.y + c.height + gap;
    if (y + height > page_h) y = c.y - height - gap;
  }
  if (x + width > page_w) x = page_w - width;
  if (x < 0) x = 0;
  if (y + height > page_h) y = page_h - height;
  if (y < 0) y = 0;

  gfx_picture *draw_pic = gfx_picture_create(width, height, 24, 0, nullptr);
  gfx_dc *save = gfx_dc_create_memory(nullptr);
  gfx_picture *save_pic = gfx_picture_create(width, height, 24, 0, nullptr);
  if (!draw_pic || !save || !save_pic) {
    release(save, nullptr, nullptr);
    if (save_pic) gfx_picture_destroy(save_pic);
    release(draw, nullptr, nullptr);
    if (draw_pic) gfx_picture_destroy(draw_pic);
    return 0;
  }
  gfx_picture *draw_old = gfx_select_picture(draw, draw_pic, nullptr);
  gfx_picture *save_old = gfx_select_picture(save, save_pic, nullptr);
  gfx_bit_blt(save, 0, 0, width, height, window, x, y, gfx_rop_srccopy);

  memory_module *m = up.sb_alloc_module(static_cast<int32_t>(sizeof(msg_help_window)));
  if (!m) {
    release(save, save_pic, save_old);
    release(draw, draw_pic, draw_old);
    return 0;
  }
  draw_help(draw, width, height, lines, line_height);
  gfx_bit_blt(window, x, y, width, height, draw, 0, 0, gfx_rop_srccopy);
  if (back) gfx_bit_blt(back, x, y, width, height, draw, 0, 0, gfx_rop_srccopy);

  msg_help_window h{};
  h.x = x;
  h.y = y;
  h.width = width;
  h.height = height;
  h.draw_dc = draw;
  h.save_dc = save;
  h.draw_bitmap = draw_pic;
  h.save_bitmap = save_pic;
  h.draw_old = draw_old;
  h.save_old = save_old;
  h.prompt = w->cur_prompt;
  std::memcpy(m->data, &h, sizeof h);
  w->help_window = m;
  w->help_shown = 1;
  w->help_rect[0] = x;
  w->help_rect[1] = y;
  w->help_rect[2] = width;
  w->help_rect[3] = height;
  err_log(msg_kind_box, msg_help_box, text, nullptr);
  return 1;
}
