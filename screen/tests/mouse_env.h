// Test support for the mouse, hot-spot and drill-down tests: a work space that paints into a
// 200 x 120 window, prompts and buttons placed by hand, the painter's calls recorded, and the
// mouse moved, pressed and released as the host and input leave it in the work space.
#pragma once
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "draw/colours.h"
#include "draw/pens_fonts.h"
#include "prompt_record.h"
#include "record/reads.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "screen/mouse/mouse.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/buttons.h"
#include "testsupport/pixels.h"
#include "testsupport/screen_env.h"

namespace mouse_test {

// display_prompt calls seen: "mode@prompt.line".
inline std::vector<std::string> &painted() {
  static std::vector<std::string> v;
  return v;
}

inline int32_t record_display_prompt(uint16_t mode) {
  PWS *w = pws_preamble();
  painted().push_back(std::to_string(mode) + "@" + std::to_string(w->cur_prompt) + "." +
                      std::to_string(w->cur_line));
  return 1;
}

class mouse_env : public window_env {
 protected:
  static constexpr int width = 200, height = 120;

  void SetUp() override {
    pws_env::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_window(width, height));
    gfx_pat_blt(window_, 0, 0, width, height, gfx_rop_whiteness);
    gfx_pat_blt(back_, 0, 0, width, height, gfx_rop_whiteness);
    w_->hdc_measure = window_;
    std::snprintf(w_->font_names[0], sizeof w_->font_names[0], "ARIAL");
    w_->screen_rec = rctmp();
    w_->screen_data = rctmp();
    w_->paint_done = 1;
    pmt_paint_hooks_now(&saved_hooks_);
    pmt_paint_hooks h = saved_hooks_;
    h.display_prompt = record_display_prompt;
    pmt_set_paint_hooks(&h);
    painted().clear();
    mouse_set_hit_test(nullptr);
  }
  void TearDown() override {
    pmt_set_paint_hooks(&saved_hooks_);
    for (int n = 1; n <= pws_prompts; ++n) w_->prompt_recs[n] = nullptr;
    for (auto &b : w_->buttons) b = nullptr;
    w_->maxprompt = 0;
    sb_free_module(w_->screen_rec);
    sb_free_module(w_->screen_data);
    w_->screen_rec = w_->screen_data = nullptr;
    close_window();
    pws_env::TearDown();
  }

  // A prompt whose mask cell is (x, y, w, h) with edges of 2 and no patch cell.
  prompt_rec *add_prompt(uint16_t n, uint16_t x, uint16_t y, uint16_t wd, uint16_t ht,
                         uint32_t flags = 0) {
    prompts_.emplace_back();
    prompt_rec *p = &prompts_.back();
    p->flags = flags;
    p->page_lines = 1;
    p->mask = prompt_cell{};
    p->mask.x = x, p->mask.y = y, p->mask.width = wd, p->mask.height = ht;
    p->mask.edge_top = p->mask.edge_bottom = p->mask.edge_left = p->mask.edge_right = 2;
    p->mask.font_size = 10;
    w_->prompt_recs[n] = p;
    if (n > w_->maxprompt) w_->maxprompt = n;
    return p;
  }
  // Button 1000 + slot at (x, y, w, h).
  button_rec *add_button(int slot, uint16_t x, uint16_t y, uint16_t wd, uint16_t ht) {
    buttons_.emplace_back();
    button_rec *b = &buttons_.back();
    b->cell.x = x, b->cell.y = y, b->cell.width = wd, b->cell.height = ht;
    b->row = 1;
    w_->buttons[slot] = b;
    return b;
  }

  // The mouse as the host and input leave it, then standard_mouse; *id and *line get its answer.
  uint16_t act(uint16_t code, int x, int y, int16_t *id = nullptr, int16_t *line = nullptr) {
    w_->mouse_x = static_cast<int16_t>(x);
    w_->mouse_y = static_cast<int16_t>(y);
    if (code == mouse_press || code == mouse_double) {
      w_->press_x = w_->mouse_x;
      w_->press_y = w_->mouse_y;
      w_->button_held = 1;
    }
    if (code == mouse_release) w_->button_held = 0;
    w_->mouse_code = code;
    int16_t p = 0, l = 0;
    const uint16_t r = standard_mouse(&p, &l);
    if (id) *id = p;
    if (line) *line = l;
    return r;
  }

  uint32_t read(int x, int y) { return gfx_get_pixel(window_, x, y); }
  // A copy of the window's pixels, to compare before and after.
  std::vector<uint32_t> snapshot() {
    std::vector<uint32_t> v;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) v.push_back(read(x, y));
    return v;
  }

  std::deque<prompt_rec> prompts_;
  std::deque<button_rec> buttons_;
  pmt_paint_hooks saved_hooks_{};
};

}  // namespace mouse_test
