// Test support for the tests that put a screen in front of a work space: a screen compiled from
// source text into the calling thread's work space, a headless window with its background copy
// to paint into, the company database and system library the host opens, and the recording
// library "probe" with the navigation test screen to run screens against.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/dc.h"
#include "platform/rt/error/tests/script_guard.h"
#include "prompt_record.h"
#include "pws.h"
#include "pws_env.h"
#include "record/record.h"
#include "record/tests/db_fixture.h"
#include "rt/memory_module.h"
#include "screen/paint/colours.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/pens_fonts.h"
#include "screen/paint/prompt_paint.h"
#include "screen/run/screen_library.h"
#include "screen/defs/screen_source.h"

// Compiling a screen

// Compiles source (as file `file`) into out and makes its first record w's screen with the
// prompt arrays built from it. out must have been set up with scr_output_init and keeps the
// record: let the screen go (screen_rec back to null) before out is freed. A failure carries the
// compiler's first error.
inline ::testing::AssertionResult compile_screen_into(PWS *w, scr_output *out, const char *file,
                                                      std::string_view source) {
  if (scr_compile_text(out, file, source.data(), source.size(), nullptr, nullptr) != scr_ok)
    return ::testing::AssertionFailure()
           << file << " does not compile: " << (out->error_count ? out->errors[0] : "");
  w->screen_rec = out->records[0].mmd;
  nullscreenarrays(w->screen_rec);
  return ::testing::AssertionSuccess();
}

// A compiled screen in the calling thread's work space w, with an empty data record. A fixture
// that paints or navigates on it installs its own hooks; TearDown lets the screen go before the
// work spaces are destroyed.
class screen_env : public pws_env {
 protected:
  void TearDown() override {
    unload_screen();
    pws_env::TearDown();
  }

  // Compiles source and makes it the screen of the calling thread's work space (w), with an
  // empty data record. Any screen loaded before is let go first.
  ::testing::AssertionResult load_screen(const char *file, std::string_view source) {
    unload_screen();
    w = pws_preamble();
    if (!w) return ::testing::AssertionFailure() << "no work space";
    scr_output_init(&out);
    ::testing::AssertionResult r = compile_screen_into(w, &out, file, source);
    if (!r) return r;
    w->screen_data = sb_alloc_module(256);
    return r;
  }
  // Lets the screen and its data record go (again harmless).
  void unload_screen() {
    if (w) {
      w->screen_rec = nullptr;
      if (w->screen_data) sb_free_module(w->screen_data);
      w->screen_data = nullptr;
    }
    scr_output_free(&out);
  }

  PWS *w = nullptr;
  scr_output out{};
};

// A window to paint into

// The calling thread's work space (w_) painting straight into a headless window of its own with
// its background copy (window_, back_), the named colours installed.
class window_env : public pws_env {
 protected:
  // Call from SetUp, after pws_env::SetUp.
  void open_window(int width, int height) {
    named_colours_install();
    w_ = pws_preamble();
    ASSERT_NE(w_, nullptr);
    window_ = gfx_dc_create_image(width, height, gfx_image_rgb24, nullptr);
    back_ = gfx_dc_create_image(width, height, gfx_image_rgb24, nullptr);
    ASSERT_TRUE(window_ && back_);
    w_->hdc_window = w_->hdc_draw = window_;
    w_->hdc_back = back_;
  }
  // Call from TearDown, before pws_env::TearDown: the pens and fonts the painting made are
  // released and no context of the work space points at the window any more.
  void close_window() {
    if (w_) {
      release_pen_caches(w_);
      if (w_->hdc_measure == window_ || w_->hdc_measure == back_) w_->hdc_measure = nullptr;
      w_->hdc_window = w_->hdc_draw = w_->hdc_back = nullptr;
    }
    if (window_) gfx_dc_destroy(window_);
    if (back_) gfx_dc_destroy(back_);
    window_ = back_ = nullptr;
  }

  PWS *w_ = nullptr;
  gfx_dc *window_ = nullptr;
  gfx_dc *back_ = nullptr;
};

// The host's databases

// The company database ACME.DB in folder opened as database 1 and an empty system library
// RVXWIN.LIB, as the host opens them. The library is made under another name and renamed:
// libraries open read-only. Call through ASSERT_NO_FATAL_FAILURE.
inline void open_company_and_system_library(const DbFolder &folder) {
  ASSERT_EQ(scr_library_create(folder.file("SYSLIB.DB").c_str()), scr_lib_ok);
  std::filesystem::rename(folder.file("SYSLIB.DB"), folder.file("RVXWIN.LIB"));
  ASSERT_EQ(scr_library_create(folder.file("ACME.DB").c_str()), scr_lib_ok);
  ASSERT_EQ(toropen(folder.file("ACME.DB").c_str()), 1);
  ASSERT_EQ(toropen(folder.file("RVXWIN.LIB").c_str()), rec_db_system);
}

// The recording library and the navigation test screen, defined with the loop's tests
// (nav_loop_test.cpp), where each is described.
namespace navtest {
extern std::vector<std::string> calls;
extern std::map<std::string, std::function<void(PWS *)>> actions;
std::string source_text();
std::string variant(const std::string &lines, const char *name, int number);
std::string navpop_text();
void begin();
void finish(PWS *top, int missed_expected);
memory_module *compile(scr_output *out, const std::string &text);
void script(std::initializer_list<seam_step> steps);
std::string seen_at(int32_t i);
std::vector<std::string> seen_all();
}  // namespace navtest

// A screen run by the real prompt input against the recording library: the calling thread's
// work space (top) and out to compile the screen into (rec, set by the fixture). Every
// question is answered from the script; TearDown expects every scripted input taken.
class real_input_screen_env : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    navtest::begin();
    nav_set_input(prompt_input);  // begin() installs the scripted input: the real one instead
    scr_output_init(&out);
    top = pws_preamble();
    ASSERT_NE(top, nullptr);
  }
  void TearDown() override {
    navtest::finish(top, 0);
    scr_output_free(&out);
    pws_env::TearDown();
  }

  ScriptGuard guard;
  scr_output out{};
  PWS *top = nullptr;
  memory_module *rec = nullptr;
};
