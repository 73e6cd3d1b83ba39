// The printer set-up screen run headless on the demo company: filled from the current printer
// when it starts, each caption and value drawn whole inside its cell, and the hot keys typed
// into it highlighting and clearing buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/rt/database.h"
#include "common/screen.h"
#include "host/session.h"
#include "platform/print/print_job.h"
#include "prompt_record.h"
#include "pws.h"
#include "report/printers/backend.h"
#include "report/printers/tests/screen_fixture.h"
#include "report_blocks.h"
#include "rt/error.h"
#include "testsupport/cups_server.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"

namespace {

namespace fs = std::filesystem;

// The company folder is made once and shared by the tests of this class, while each test starts
// and stops its own session on it. What one test stores in the folder is still there for the next.
class setup_screen_picture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = demo_env::make_company_folder("printer_setup_"); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  void SetUp() override {
    // The log is cleared first so that, if the screen does not open, message 0 belongs to this
    // start. Waiting until the session is idle lets the screen finish filling itself before a test
    // reads a prompt.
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
  // Finds the prompt's number from its label and reads its first value. The string is built before
  // v goes out of scope, so no caller holds a pointer into the buffer.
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
  // The cells below reach x 628 and y 462, so a smaller picture would be read outside its bounds.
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
    // The region is drawn in from the cell's edges to leave out the border. The pixel near the
    // lower right corner serves as the colour of an empty cell, so text must not reach it. For
    // "850" the region is 439 to 507 by 94 to 112, and that pixel is at 506, 111.
    const ink k = ink_in(p, c.x0 + 1, c.y0 + 2, c.x1 - 1, c.y1 - 2, p.at(c.x1 - 2, c.y1 - 3));
    // An empty cell has no inked rows, and a text cut off at the right would have ink up to the
    // edge. For "850" the last inked column must be left of 505.
    EXPECT_GT(k.rows, 5) << c.what;
    EXPECT_LT(k.right, c.x1 - 3) << c.what;
  }
}

TEST_F(setup_screen_picture, HotKeysHighlightAButtonAndNClearsIt) {
  struct Case {
    const char *keys;
    uint16_t lit;  // the highlighted button afterwards, 0 none
  };
  // The rows run in order in one session, each starting from the highlight the last one left. The
  // second p moves on from 11 to 24, so a repeated letter steps to another button.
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
  // The s moves the highlight from 24 to 45 before the space presses it. msg_log_find gives a
  // message's index, or -1 when no message holds the text.
  ASSERT_EQ(session_keys(s_, w_, "s "), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  EXPECT_GE(msg_log_find("Printer Settings Did Not Change"), 0);
  EXPECT_EQ(msg_log_find("SYSOP"), -1);
  EXPECT_EQ(block()->hot_button, 0);
}

// The paper bin is a drop-down list of the chosen queue's trays, each with its number after its
// name as the print job reads it back.
class setup_screen_bins : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server must be up and its address set before the session starts, because the screen
    // fills itself from the current printer as it opens.
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"office"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    ptr_set_backend(nullptr);  // the list is made from the server
    dir_ = demo_env::make_company_folder("printer_bins_");
    msg_log_clear();
    ASSERT_NE(demo_env::start_session(dir_, &s_), nullptr);
    ASSERT_EQ(session_open(s_, "PRINTERS", &w_), session_ok) << msg_log_text(0);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  }
  void TearDown() override {
    // The session stops while its server is still there, and the address is unset before the
    // server goes.
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    prn_set_server(nullptr);
    ptr_set_backend(nullptr);
    cups_.reset();
    fs::remove_all(dir_);
  }
  std::string value(const char *label) {
    char v[400] = "";
    return session_value(s_, w_, session_prompt(s_, w_, label), 1, v, sizeof v);
  }
  std::unique_ptr<CupsServer> cups_;
  fs::path dir_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
};

TEST_F(setup_screen_bins, ThePaperBinIsADropDownListOfTheQueuesTrays) {
  ASSERT_EQ(value("DEVICE"), "office") << "the server's only queue is the current printer";
  ptr_bin bins[60];
  const int32_t n = ptr_print_job_driver()->bins("office", bins, 60);
  ASSERT_GE(n, 2);
  std::string trays;
  // Builds the expected list text, rows joined by the byte 0xFF. Trays Upper 1 and Lower 2 would
  // give Upper[[1]], that byte, then Lower[[2]].
  for (int32_t i = 0; i < n; ++i)
    trays +=
        std::string(i ? "\xFF" : "") + bins[i].name + "[[" + std::to_string(bins[i].number) + "]]";
  const uint16_t bin = session_prompt(s_, w_, "BIN");
  ASSERT_EQ(bin, 39) << "the set-up's table reaches it by number";
  // A list-box prompt that opens its list as it is entered.
  const prompt_rec *p = pws_prompt_of(w_, bin);
  ASSERT_NE(p, nullptr);
  // Both bits must be set; a test against zero would pass with only one of them.
  EXPECT_EQ(p->flags & 0x2080000u, 0x2080000u) << std::hex << p->flags;
  EXPECT_GE(p->mask.edge_right, 10) << "room for its button";
  // Its rows are the queue's trays, each with its number as the print job reads it back.
  ASSERT_EQ(scr_handler_lock(w_, 5000), 1);
  PWS *home = pws_preamble();
  PutPWS(w_);
  const std::string rows = db_list_rows(bin);
  PutPWS(home);
  scr_handler_unlock(w_);
  EXPECT_EQ(rows, trays);
  const std::string second =
      std::string(bins[1].name) + "[[" + std::to_string(bins[1].number) + "]]";
  EXPECT_EQ(ptr_bin_number(second.c_str(), bins, n, 7), bins[1].number);
}

}  // namespace
