// The main menu's lines as the keys leave them: Down and Up move a line, Enter opens the line
// the cursor is on, and a line the cursor left is drawn as one it never stood on, whichever way
// it was left.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/keys.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"

namespace {

constexpr uint16_t key_back = 443;
constexpr char prefix[] = "demo_menu_keys_";

class MenuKeys : public demo_env::menu_session_test<prefix> {
 protected:
  void keys(const std::string &k) {
    ASSERT_EQ(session_keys(s_, menu_, k.c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, menu_, session_wait_ms), session_idle);
  }
  void key(uint16_t code) {
    ASSERT_EQ(session_key(s_, menu_, code), session_ok);
    ASSERT_EQ(session_wait(s_, menu_, session_wait_ms), session_idle);
  }
  png_image shot(const std::string &name) {
    const std::string p = (dir_ / (name + ".png")).string();
    EXPECT_EQ(session_screenshot(s_, menu_, p.c_str()), session_ok);
    return png_image(p);
  }
  // Pixels of the line's cell (its frame included) that differ between the two pictures.
  int differing(const png_image &a, const png_image &b, const char *label) {
    const prompt_rec *r = pws_prompt_slot(menu_, session_prompt(s_, menu_, label));
    EXPECT_NE(r, nullptr) << label;
    if (!r) return -1;
    const prompt_cell &c = r->mask;
    int n = 0;
    for (int y = c.y; y < c.y + c.height; ++y)
      for (int x = c.x; x < c.x + c.width; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
  }
};

// Tab, Tab, Shift+Tab: the cursor back on line 2, line 3 drawn as after a single Tab, when the
// cursor never stood on it.
TEST_F(MenuKeys, ALineLeftByShiftTabIsDrawnAsOneNeverEntered) {
  keys("\t");
  const png_image once = shot("tab");
  keys("\t");
  key(key_back);
  EXPECT_EQ(menu_->cur_prompt, session_prompt(s_, menu_, "STEP"));
  const png_image back = shot("tab-tab-back");
  EXPECT_EQ(differing(once, back, "ADDAR"), 0) << "line 3 is left highlighted";
  EXPECT_EQ(differing(once, back, "STEP"), 0) << "line 2 is drawn as the current one";
}

// Down and Up move the cursor a line of the menu as its footer says, round from the last line
// to the first and back, and the line left is drawn as one the cursor never stood on.
TEST_F(MenuKeys, DownAndUpMoveALine) {
  const png_image first = shot("first");
  struct Step {
    uint16_t key;
    const char *to;
  };
  const Step walk[] = {{ui_key_down, "STEP"}, {ui_key_down, "ADDAR"}, {ui_key_up, "STEP"},
                       {ui_key_up, "PAINT"},  {ui_key_up, "FINRPT"},  {ui_key_down, "PAINT"}};
  for (const Step &s : walk) {
    key(s.key);
    EXPECT_EQ(menu_->cur_prompt, session_prompt(s_, menu_, s.to))
        << (s.key == ui_key_down ? "Down" : "Up") << " to " << s.to;
    EXPECT_EQ(menu_->cur_line, 1);
  }
  // Back on the first line as at the start: drawn as it was, the lines passed over as before.
  const png_image again = shot("walked");
  for (const char *label : {"PAINT", "STEP", "ADDAR", "TICKET"})
    EXPECT_EQ(differing(first, again, label), 0) << label;
  key(ui_key_down);
  const png_image down = shot("down");
  EXPECT_GT(differing(first, down, "STEP"), 0) << "the line under the cursor looks the same";
  EXPECT_GT(differing(first, down, "PAINT"), 0) << "the line left looks the same";
}

// Enter opens the line Down went to: eleven lines down from the first, the sales invoice.
TEST_F(MenuKeys, EnterOpensTheLineDownWentTo) {
  for (int i = 0; i < 11; ++i) key(ui_key_down);
  EXPECT_EQ(menu_->cur_prompt, session_prompt(s_, menu_, "SI"));
  ASSERT_EQ(session_keys(s_, menu_, "\r"), session_ok);
  PWS *opened = nullptr;
  ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &opened), session_idle);
  EXPECT_EQ(demo_env::name_of(opened), "SI");
  leave(opened);
}

}  // namespace
