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

#include "draw/colours.h"
#include "draw/pens_fonts.h"
#include "platform/gfx/dc.h"
#include "prompt_record.h"
#include "pws.h"
#include "record/record.h"
#include "rt/memory_module.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/prompt_paint.h"
#include "screen/run/screen_library.h"
#include "testsupport/db_fixture.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"

// Compiling a screen

// Compiles source (as file `file`) into out and makes its first record w's screen with the
// prompt arrays built from it. out must have been set up with scr_output_init and keeps the
// record: let the screen go (screen_rec back to null) before out is freed. A failure carries the
// compiler's first error.
::testing::AssertionResult compile_screen_into(PWS *w, scr_output *out, const char *file,
                                               std::string_view source);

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
  ::testing::AssertionResult load_screen(const char *file, std::string_view source);
  // Lets the screen and its data record go (again harmless).
  void unload_screen();

  PWS *w = nullptr;
  scr_output out{};
};

// A window to paint into

// The calling thread's work space (w_) painting straight into a headless window of its own with
// its background copy (window_, back_), the named colours installed.
class window_env : public pws_env {
 protected:
  // Call from SetUp, after pws_env::SetUp.
  void open_window(int width, int height);
  // Call from TearDown, before pws_env::TearDown: the pens and fonts the painting made are
  // released and no context of the work space points at the window any more.
  void close_window();

  PWS *w_ = nullptr;
  gfx_dc *window_ = nullptr;
  gfx_dc *back_ = nullptr;
};

// The host's databases

// The company database ACME.DB in folder opened as database 1 and an empty system library
// RVXWIN.LIB, as the host opens them. The library is made under another name and renamed:
// libraries open read-only. Call through ASSERT_NO_FATAL_FAILURE.
void open_company_and_system_library(const DbFolder &folder);

// Global function keys

// Makes the function entry `entry` (as a screen's list names it, "when (key:322) lib,fn") the
// process's global function keys. Call through ASSERT_NO_FATAL_FAILURE.
void set_global_function_keys(const char *entry);
// Leaves the process with no global function keys.
void clear_global_function_keys();
