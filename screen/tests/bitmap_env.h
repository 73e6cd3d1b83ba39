// Test support for the bitmap, wallpaper and button tests: a work space drawing into a headless
// window (with its background copy), a folder of its own set as the data folder, image files
// written into it (BMP, PNG, JPG), bitmap records filed into a product library, and prompts.
#pragma once
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bytes.h"
#include "global_block.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/picture.h"
#include "platform/win/heap.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/record.h"
#include "rt/field.h"
#include "rt/memory_module.h"
#include "screen/defs/screen_source.h"
#include "screen/paint/bitmaps.h"
#include "screen/run/screen_library.h"
#include "testsupport/db_fixture.h"
#include "testsupport/pws_env.h"

// A pixel colour as the tests give it: 0x00BBGGRR.
using pixel_fn = std::function<uint32_t(int x, int y)>;

inline uint32_t rgb(int r, int g, int b) {
  return gfx_rgb(r, g, b);
}
constexpr uint32_t ltgray = 0xC0C0C0;

// A 24-bit BMP file (bottom row first, rows padded to 4).
inline std::vector<uint8_t> bmp_bytes(int w, int h, const pixel_fn &px) {
  const int row = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> f(54 + static_cast<size_t>(row) * h, 0);
  f[0] = 'B';
  f[1] = 'M';
  put_u32le(&f[2], static_cast<uint32_t>(f.size()));
  put_u32le(&f[10], 54);
  put_u32le(&f[14], 40);
  put_i32le(&f[18], w);
  put_i32le(&f[22], h);
  put_u16le(&f[26], 1);
  put_u16le(&f[28], 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = px(x, y);
      uint8_t *p = &f[54 + static_cast<size_t>(h - 1 - y) * row + x * 3];
      p[0] = static_cast<uint8_t>(gfx_blue(c));
      p[1] = static_cast<uint8_t>(gfx_green(c));
      p[2] = static_cast<uint8_t>(gfx_red(c));
    }
  return f;
}

inline void write_file_bytes(const std::string &path, const std::vector<uint8_t> &b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A PNG through the drawing layer; alpha(x, y) 0..255 gives a picture with alpha when set.
inline void write_png(const std::string &path, int w, int h, const pixel_fn &px,
                      const std::function<int(int, int)> &alpha = nullptr) {
  int err = 0;
  gfx_picture *pic = gfx_picture_create(w, h, alpha ? 32 : 24, alpha ? 1 : 0, &err);
  ASSERT_NE(pic, nullptr);
  uint8_t *bits = gfx_picture_bits(pic);
  const int pitch = gfx_picture_pitch(pic), bpp = alpha ? 4 : 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = px(x, y);
      const int a = alpha ? alpha(x, y) : 255;
      uint8_t *p = bits + static_cast<size_t>(y) * pitch + x * bpp;
      p[0] = static_cast<uint8_t>(gfx_blue(c) * a / 255);
      p[1] = static_cast<uint8_t>(gfx_green(c) * a / 255);
      p[2] = static_cast<uint8_t>(gfx_red(c) * a / 255);
      if (alpha) p[3] = static_cast<uint8_t>(a);
    }
  ASSERT_EQ(gfx_picture_save_png(pic, path.c_str()), gfx_ok);
  gfx_picture_destroy(pic);
}

inline void write_jpg(const std::string &path, int w, int h, const pixel_fn &px) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t v = px(x, y);
      row[3 * x] = static_cast<uint8_t>(gfx_red(v));
      row[3 * x + 1] = static_cast<uint8_t>(gfx_green(v));
      row[3 * x + 2] = static_cast<uint8_t>(gfx_blue(v));
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

// Colours within a few steps of each other (JPEG and halftone round).
inline bool near_colour(uint32_t a, uint32_t b, int tolerance = 6) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance)
      return false;
  return true;
}

class bitmap_env : public pws_env {
 protected:
  static constexpr int page_w = 320;
  static constexpr int page_h = 200;

  void SetUp() override {
    pws_env::SetUp();
    reset_engine_tables();
    bitmap_picture_cache_reset();
    w = pws_preamble();
    ASSERT_NE(w, nullptr);
    window = gfx_dc_create_image(page_w, page_h, gfx_image_rgb24, nullptr);
    back = gfx_dc_create_image(page_w, page_h, gfx_image_rgb24, nullptr);
    ASSERT_TRUE(window && back);
    w->hdc_window = w->hdc_draw = window;
    w->hdc_back = back;
    w->x_scale_pct = w->y_scale_pct = 100;
    global_block *gb = globals_block();
    gb->named_colours[3] = ltgray;     // LtGray
    gb->named_colours[4] = 0xFFFFFF;   // White
    gb->named_colours[13] = 0x0000FF;  // Red
    std::snprintf(gb->data_dir, sizeof gb->data_dir, "%s", folder.path().c_str());
    sys = folder.file("SYS");
    std::filesystem::create_directory(sys);
    std::snprintf(gb->system_dir, sizeof gb->system_dir, "%s", sys.c_str());
  }
  void TearDown() override {
    release_bitmaps();
    bitmap_picture_cache_reset();
    for (int n = 1; n <= pws_prompts; ++n)
      if (w->prompt_recs[n]) {
        win_heap_free(w->priv_heap, w->prompt_recs[n]);
        w->prompt_recs[n] = nullptr;
      }
    w->maxprompt = 0;
    w->hdc_window = w->hdc_draw = w->hdc_back = w->hdc_report = nullptr;
    gfx_dc_destroy(window);
    gfx_dc_destroy(back);
    if (report) gfx_dc_destroy(report);
    global_block *gb = globals_block();
    gb->paint_options = 0;
    gb->version_major = gb->version_minor = 0;
    scr_output_free(&out);
    reset_engine_tables();
    pws_env::TearDown();
  }

  // A prompt of the work space (zero-filled from its heap) with its patch cell.
  prompt_rec *add_prompt(uint16_t n, uint16_t x, uint16_t y, uint16_t wd, uint16_t ht) {
    auto *p = static_cast<prompt_rec *>(win_heap_alloc(w->priv_heap, sizeof(prompt_rec), 1));
    p->patch.x = x;
    p->patch.y = y;
    p->patch.width = wd;
    p->patch.height = ht;
    w->prompt_recs[n] = p;
    if (n > w->maxprompt) w->maxprompt = n;
    return p;
  }

  // Makes the report context current (a page of its own).
  void use_report() {
    report = gfx_dc_create_image(page_w, page_h, gfx_image_rgb24, nullptr);
    w->hdc_report = w->hdc_draw = report;
  }

  uint32_t at(gfx_dc *dc, int x, int y) { return gfx_get_pixel(dc, x, y); }

  // Bitmap records: each source is compiled; file_library files them into QUINTERA.LIB in the
  // folder and opens it as the product library. patch(record) may change a record first.
  void add_bitmap_source(const std::string &text) {
    ASSERT_EQ(scr_compile_text(&out, "bitmaps.scr", text.data(), text.size(), nullptr, nullptr),
              scr_ok)
        << (out.error_count ? out.errors[out.error_count - 1] : "");
  }
  memory_module *record_named(const char *name) {
    for (uint32_t i = 0; i < out.count; ++i)
      if (std::strcmp(out.records[i].name, name) == 0) return out.records[i].mmd;
    return nullptr;
  }
  int16_t file_library() {
    const std::string build = folder.file("BUILD.DB");
    EXPECT_EQ(scr_library_create(build.c_str()), scr_lib_ok);
    int16_t db = toropen(build.c_str());
    EXPECT_GT(db, 0);
    EXPECT_EQ(scr_library_write(&out, db), scr_lib_ok) << (out.error_count ? out.errors[0] : "");
    EXPECT_NE(torclose(db), 0);
    const std::string lib = folder.file("QUINTERA.LIB");
    std::filesystem::rename(build, lib);
    db = toropen(lib.c_str());
    EXPECT_EQ(db, rec_db_product);
    return db;
  }

  DbFolder folder;
  std::string sys;
  PWS *w = nullptr;
  gfx_dc *window = nullptr;
  gfx_dc *back = nullptr;
  gfx_dc *report = nullptr;
  scr_output out{};
};
