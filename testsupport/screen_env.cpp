// Test support for the tests that put a screen in front of a work space: compiling it, its
// window, and the host's databases.
#include "testsupport/screen_env.h"

#include <cstdio>

#include "common/global_block.h"
#include "common/screen.h"
#include "rt/scriptfn.h"

::testing::AssertionResult compile_screen_into(PWS *w, scr_output *out, const char *file,
                                               std::string_view source) {
  // A failed compile ends here, before w is touched. The error text is read only when error_count
  // is not zero, so a failure without a recorded error still names the file.
  if (scr_compile_text(out, file, source.data(), source.size(), nullptr, nullptr) != scr_ok)
    return ::testing::AssertionFailure()
           << file << " does not compile: " << (out->error_count ? out->errors[0] : "");
  w->screen_rec = out->records[0].mmd;
  nullscreenarrays(w->screen_rec);
  return ::testing::AssertionSuccess();
}

void open_company_and_system_library(const DbFolder &folder) {
  ASSERT_EQ(scr_library_create(folder.file("SYSLIB.DB").c_str()), scr_lib_ok);
  std::filesystem::rename(folder.file("SYSLIB.DB"), folder.file("RVXWIN.LIB"));
  ASSERT_EQ(scr_library_create(folder.file("ACME.DB").c_str()), scr_lib_ok);
  ASSERT_EQ(toropen(folder.file("ACME.DB").c_str()), 1);
  // The result of toropen is the database number: the company must come back as 1 and the library
  // as rec_db_system.
  ASSERT_EQ(toropen(folder.file("RVXWIN.LIB").c_str()), rec_db_system);
}

::testing::AssertionResult screen_env::load_screen(const char *file, std::string_view source) {
  // Must come before scr_output_init, which would otherwise overwrite an output still holding the
  // last screen's record. On the first load w is null and out is zeroed.
  unload_screen();
  w = pws_preamble();
  if (!w) return ::testing::AssertionFailure() << "no work space";
  scr_output_init(&out);
  ::testing::AssertionResult r = compile_screen_into(w, &out, file, source);
  // On failure no data record is made; out stays set up, and the next unload_screen frees it.
  if (!r) return r;
  w->screen_data = sb_alloc_module(256);
  return r;
}

void screen_env::unload_screen() {
  if (w) {
    // The record belongs to out, so the pointer is dropped before out is freed below.
    w->screen_rec = nullptr;
    if (w->screen_data) sb_free_module(w->screen_data);
    w->screen_data = nullptr;
  }
  scr_output_free(&out);
}

void window_env::open_window(int width, int height) {
  named_colours_install();
  w_ = pws_preamble();
  ASSERT_NE(w_, nullptr);
  window_ = gfx_dc_create_image(width, height, gfx_image_rgb24, nullptr);
  back_ = gfx_dc_create_image(width, height, gfx_image_rgb24, nullptr);
  ASSERT_TRUE(window_ && back_);
  w_->hdc_window = w_->hdc_draw = window_;
  w_->hdc_back = back_;
}

void window_env::close_window() {
  if (w_) {
    // Pens and fonts go while the contexts they were made for still exist.
    release_pen_caches(w_);
    // Measuring may have been pointed at either context; one from elsewhere is left alone.
    if (w_->hdc_measure == window_ || w_->hdc_measure == back_) w_->hdc_measure = nullptr;
    w_->hdc_window = w_->hdc_draw = w_->hdc_back = nullptr;
  }
  if (window_) gfx_dc_destroy(window_);
  if (back_) gfx_dc_destroy(back_);
  window_ = back_ = nullptr;
}

void set_global_function_keys(const char *entry) {
  sfn_entry e{};
  // An entry that is not found returns here, with the global keys unchanged.
  ASSERT_EQ(sfn_find(entry, &e), 1) << entry;
  global_block *gb = globals_block();
  // The block holds numbers as decimal text: 12 is stored as "12".
  std::snprintf(gb->global_funcs1, sizeof gb->global_funcs1, "%d", e.numbers[0]);
  std::snprintf(gb->global_funcs2, sizeof gb->global_funcs2, "%d", e.numbers[1]);
  std::snprintf(gb->global_funcs3, sizeof gb->global_funcs3, "%d", e.numbers[2]);
  gb->global_funcs4[0] = 0;
  std::snprintf(gb->global_funcs5, sizeof gb->global_funcs5, "%d", e.mask);
}

void clear_global_function_keys() {
  global_block *gb = globals_block();
  // A zero first byte makes each text empty; the bytes after it stay.
  gb->global_funcs1[0] = gb->global_funcs2[0] = gb->global_funcs3[0] = gb->global_funcs4[0] =
      gb->global_funcs5[0] = 0;
}
