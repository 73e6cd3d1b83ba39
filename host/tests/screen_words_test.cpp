// The work-space words the screen run time keeps for the programs, on driven screens: a pop-up
// opened from line 3 of a list finds saved_line 3 in the work space that opened it, and starts
// with hold_override cleared though its opener had set its own (a screen started in its
// caller's work space clears the caller's: screen/tests/nav_loop_test.cpp).
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/library_ids.h"
#include "common/screen.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "pws.h"
#include "pws_flags.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "screen/run/open_screen.h"
#include "testsupport/script_guard.h"

namespace {

namespace fs = std::filesystem;

// A list of five lines; F3 on a line opens the pop-up from it, setting hold_override first, as
// a screen that passed a hold would.
const char list_screen[] = R"(screen Lister
number 9320
when (key:313) probe,open_popup
prompt ITEM
  text "Items"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
  lines 5
  max-lines 5
)";

const char popup_screen[] = R"(screen Popper
number 9321
flags popup
when (sn) probe,popup_start
prompt NOTE
  text "Note"
  patch 10 10 40 18
  picture "*****"
  mask 60 10 60 18
)";

// What the pop-up found when it started.
std::atomic<int> seen_hold{-1}, seen_saved_line{-1}, opened_from_line{-1};
std::atomic<bool> ran_in_caller{false};
std::atomic<PWS *> opener{nullptr};  // the work space whose handler opened the pop-up

int32_t open_popup(const char *) {
  PWS *w = pws_preamble();
  opened_from_line.store(w->cur_line);
  opener.store(w);
  w->hold_override = 7;
  screen(scr_open_by_name, 1, 0, "POPPER");
  return 0;
}
int32_t popup_start(const char *) {
  PWS *w = pws_preamble();
  seen_hold.store(w->hold_override);
  PWS *caller = opener.load();
  ran_in_caller.store(caller == w);
  seen_saved_line.store(caller ? caller->saved_line : -1);
  return 0;
}
const sb_export probe_exports[] = {{1, "open_popup", open_popup}, {3, "popup_start", popup_start}};

class ScreenWords : public ::testing::Test {
 protected:
  void SetUp() override {
    msg_log_clear();
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, 2), sb_ok);
    char name[] = "/tmp/vanta_words_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    const char *sources[] = {list_screen, popup_screen};
    ASSERT_EQ(session_make_company(folder_.c_str(), "ACME", sources, 2), session_ok)
        << msg_log_text(0);
    session_options o{};
    o.company = folder_.c_str();
    ASSERT_EQ(session_start(&o, &s_), session_ok) << msg_log_text(0);
    seen_hold = seen_saved_line = opened_from_line = -1;
  }
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    sb_unregister_exports(lib_probe);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void key(PWS *w, uint16_t code) {
    ASSERT_EQ(session_key(s_, w, code), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // The list with three lines typed, the cursor on line 3.
  PWS *list_on_line_3() {
    PWS *w = nullptr;
    EXPECT_EQ(session_open(s_, "LISTER", &w), session_ok) << msg_log_text(0);
    if (!w) return nullptr;
    for (const char *line : {"BOLT", "NUT"}) {
      EXPECT_EQ(session_keys(s_, w, line), session_ok);
      key(w, ui_key_down);
    }
    EXPECT_EQ(session_keys(s_, w, "WASHER"), session_ok);
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    EXPECT_EQ(w->cur_line, 3);
    return w;
  }

  std::string folder_;
  ScriptGuard guard_;
  session *s_ = nullptr;
};

TEST_F(ScreenWords, APopupFromLine3SeesTheLineAndNoHold) {
  PWS *list = list_on_line_3();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(session_key(s_, list, ui_key_f1 + 2), session_ok);
  PWS *popup = nullptr;
  for (int i = 0; i < 3000 && opened_from_line.load() < 0; ++i) usleep(1000);
  EXPECT_EQ(opened_from_line.load(), 3) << msg_log_text(msg_log_count() - 1);
  ASSERT_EQ(session_follow(s_, list, session_wait_ms, &popup), session_idle) << msg_log_text(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_STREQ(popup->screen_name, "POPPER");
  EXPECT_EQ(opened_from_line.load(), 3);
  EXPECT_EQ(seen_saved_line.load(), 3);
  EXPECT_FALSE(ran_in_caller.load());
  EXPECT_EQ(seen_hold.load(), 0);
  ASSERT_EQ(session_key(s_, popup, ui_key_escape), session_ok);
  EXPECT_EQ(session_wait(s_, popup, session_wait_ms), session_ended);
}

}  // namespace
