// Test support for the screen painter's tests: a work space with a compiled screen, its prompt
// arrays and data record, the default colours and a headless window context to paint into,
// and the painters registered as a running screen has them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "draw/colours.h"
#include "global_block.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "prompt_record.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "screen/defs/screen_source.h"
#include "screen/mouse/hot_spots.h"
#include "screen/nav/prompt_ops.h"
#include "screen/paint/prompt_paint.h"
#include "screen/paint/screen_paint.h"
#include "testsupport/pws_env.h"

class paint_env : public pws_env {
 protected:
  // Compiles source into the calling thread's work space and gives it a window context of
  // width x height pixels. Fails the test when the source does not compile.
  void load(const char *source, int width = 640, int height = 400) {
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    named_colours_install();
    // A test may load one source after another: the last one's records go first.
    if (loaded) scr_output_free(&out);
    scr_output_init(&out);
    loaded = true;
    ASSERT_EQ(scr_compile_text(&out, "test.scr", source, std::char_traits<char>::length(source),
                               nullptr, nullptr),
              scr_ok)
        << (out.error_count ? out.errors[0] : "");
    w->screen_rec = out.records[0].mmd;
    use_record(w->screen_rec, width, height);
  }
  // The same for a record made by the test (owned by the test).
  void use_record(memory_module *rec, int width = 640, int height = 400) {
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    named_colours_install();
    w->screen_rec = rec;
    std::snprintf(w->screen_name, sizeof w->screen_name, "%s", "TEST");
    nullscreenarrays(w->screen_rec);
    if (w->screen_data) sb_free_module(w->screen_data);
    w->screen_data = sb_alloc_module(256);
    w->cur_page = 1;
    w->paint_done = 1;
    color_scheme();
    if (window) {
      w->hdc_window = w->hdc_draw = nullptr;
      gfx_dc_destroy(window);
    }
    window = gfx_dc_create_image(width, height, gfx_image_rgb24, nullptr);
    ASSERT_NE(window, nullptr);
    w->hdc_window = w->hdc_draw = window;
    install();
  }
  // The painters as a running screen has them (other tests may have cleared the hooks).
  static void install() {
    prompt_paint_install();
    hot_spots_install();
    scr_paint_install();
  }
  void TearDown() override {
    if (w) {
      w->hdc_window = w->hdc_draw = nullptr;
      if (w->hdc_back) gfx_dc_destroy(static_cast<gfx_dc *>(w->hdc_back));
      if (w->hdc_measure) gfx_dc_destroy(static_cast<gfx_dc *>(w->hdc_measure));
      w->hdc_back = w->hdc_measure = nullptr;
      w->screen_rec = nullptr;
      if (w->screen_data) sb_free_module(w->screen_data);
      w->screen_data = nullptr;
    }
    if (window) gfx_dc_destroy(window);
    window = nullptr;
    if (loaded) scr_output_free(&out);
    pws_env::TearDown();
  }

  // Value line `line` of prompt n.
  void put_value(uint16_t n, uint16_t line, const char *text) {
    fld_put_copy(w->screen_data, static_cast<int16_t>(n), static_cast<int16_t>(line), text);
  }
  prompt_rec *rec(uint16_t n) const { return w->prompt_recs[n]; }
  // Pixel (x, y) of the window context as 0xRRGGBB.
  uint32_t pixel(int x, int y) const {
    int stride = 0;
    const uint8_t *p = gfx_dc_pixels(window, &stride);
    if (!p) return 0xFFFFFFFF;
    const uint8_t *px = p + y * stride + x * 4;
    return static_cast<uint32_t>(px[2]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[0];
  }
  // The bytes of the window's pixels, for comparing two states.
  std::string snapshot() const {
    int stride = 0;
    const uint8_t *p = gfx_dc_pixels(window, &stride);
    if (!p) return {};
    std::string s;
    for (int y = 0; y < gfx_dc_height(window); ++y)
      for (int x = 0; x < gfx_dc_width(window); ++x)
        s.append(reinterpret_cast<const char *>(p + y * stride + x * 4), 3);  // no alpha
    return s;
  }

  PWS *w = nullptr;
  gfx_dc *window = nullptr;
  scr_output out{};
  bool loaded = false;
};
