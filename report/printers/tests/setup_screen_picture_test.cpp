// The printer set-up screen run headless on the demo company: filled from the current printer
// when it starts, each caption and value drawn whole inside its cell, and the hot keys typed
// into it highlighting and clearing buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/session.h"
#include "pws.h"
#include "report/printers/tests/screen_fixture.h"
#include "report_blocks.h"
#include "rt/error.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"

namespace {

namespace fs = std::filesystem;

class setup_screen_picture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = demo_env::make_company_folder("printer_setup_"); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    msg_log_clear();
    ASSERT_NE(demo_env::start_session(dir_, &s_), nullptr);
    ASSERT_EQ(session_open(s_, "PRINTERS", &w_), session_ok) << msg_log_text(0);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
  }
  std::string value(const char *label) {
    char v[400] = "";
    return session_value(s_, w_, session_prompt(s_, w_, label), 1, v, sizeof v);
  }
  printer_state *block() { return static_cast<printer_state *>(w_->lib_data[lib_slot::printers]); }

  static fs::path dir_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
};

fs::path setup_screen_picture::dir_;

TEST_F(setup_screen_picture, StartsFilledFromTheCurrentPrinter) {
  EXPECT_FALSE(value("DEVICE").empty()) << "the printer the selection chose";
  EXPECT_EQ(value("PWIDTH"), "850");
  EXPECT_EQ(value("PLENGTH"), "1100");
  EXPECT_EQ(value("PITCH"), "10");
  EXPECT_EQ(value("LPI"), "6");
  EXPECT_EQ(value("COPIES"), "1");
  EXPECT_EQ(value("TOP"), "25") << "a printer without a definition";
  EXPECT_EQ(value("QUALITY"), "3");
  ASSERT_NE(block(), nullptr);
  EXPECT_EQ(block()->setup_loaded, 1);
}

TEST_F(setup_screen_picture, EveryCaptionAndValueIsDrawnWhole) {
  const std::string shot = (dir_ / "printers.png").string();
  ASSERT_EQ(session_screenshot(s_, w_, shot.c_str()), session_ok);
  const png_image p(shot);
  ASSERT_GE(p.width, 640);
  ASSERT_GE(p.height, 470);
  struct cell {
    int x0, y0, x1, y1;
    const char *what;
  };
  const cell cells[] = {
      {12, 8, 628, 40, "title"},
      {12, 118, 108, 140, "Description"},
      {38, 92, 188, 114, "Show all printers"},
      {196, 92, 306, 118, "Printers..."},
      {330, 92, 434, 114, "Paper width"},
      {438, 92, 508, 114, "850"},
      {438, 118, 508, 140, "1100"},
      {156, 222, 256, 244, "Landscape"},
      {38, 274, 208, 296, "Hide this printer"},
      {136, 326, 218, 348, "Underline"},
      {246, 352, 312, 374, "Option B"},
      {12, 400, 156, 426, "Device settings"},
      {178, 400, 242, 426, "Save"},
      {338, 400, 402, 426, "Apply"},
      {178, 436, 242, 462, "Delete"},
  };
  for (const cell &c : cells) {
    const ink k = ink_in(p, c.x0 + 1, c.y0 + 2, c.x1 - 1, c.y1 - 2, p.at(c.x1 - 2, c.y1 - 3));
    EXPECT_GT(k.rows, 5) << c.what;
    EXPECT_LT(k.right, c.x1 - 3) << c.what;
  }
}

TEST_F(setup_screen_picture, HotKeysHighlightAButtonAndNClearsIt) {
  struct Case {
    const char *keys;
    uint16_t lit;  // the highlighted button afterwards, 0 none
  };
  const Case cases[] = {{"s", 45}, {"r", 49}, {"d", 51}, {"n", 0}, {"p", 11}, {"p", 24}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_EQ(session_keys(s_, w_, c.keys), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
    EXPECT_EQ(block()->hot_button, c.lit);
    EXPECT_EQ(value("HOTKEY"), "") << "the typed key is taken";
  }
  // Space presses the highlighted button: a SAVE with nothing changed.
  msg_log_clear();
  ASSERT_EQ(session_keys(s_, w_, "s "), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  EXPECT_GE(msg_log_find("Printer Settings Did Not Change"), 0);
  EXPECT_EQ(msg_log_find("SYSOP"), -1);
  EXPECT_EQ(block()->hot_button, 0);
}

}  // namespace
