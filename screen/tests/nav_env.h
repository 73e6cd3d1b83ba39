// Test support for the screen tests that run screens against the recording library "probe"
// with the navigation test screen: its declarations (defined with the loop's tests) and a
// fixture running the real prompt input over it.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "pws.h"
#include "rt/memory_module.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/input_seam.h"
#include "screen/nav/nav_loop.h"
#include "screen/paint/prompt_paint.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"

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
