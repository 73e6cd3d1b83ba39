// The caret in the field being typed into on the sales invoice: it stands behind the text typed,
// moves with the editing keys, goes with the field when Tab leaves it, and lies over what the
// window shows, never in the screen's own picture.
#include <gtest/gtest.h>

#include <string>

#include "host/host_window.h"
#include "platform/ui/caret.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "testsupport/demo_env.h"
#include "testsupport/png_image.h"

namespace {

constexpr char prefix[] = "demo_caret_";

class Caret : public demo_env::menu_session_test<prefix> {
 protected:
  ui_caret caret_of(PWS *w) {
    ui_caret c{};
    EXPECT_EQ(ui_caret_get(host_window_of(w), &c), ui_ok);
    return c;
  }
  const prompt_cell &cell(PWS *w, const char *label) {
    static const prompt_cell none{};
    const prompt_rec *r = pws_prompt_slot(w, session_prompt(s_, w, label));
    EXPECT_NE(r, nullptr) << label;
    return r ? r->mask : none;
  }
  png_image picture(PWS *w, const std::string &name) {
    const std::string p = (dir_ / (name + ".png")).string();
    EXPECT_EQ(session_screenshot(s_, w, p.c_str()), session_ok);
    return png_image(p);
  }
};

// Where the typed text (red, as a field being typed into shows it) runs in the cell, on the
// caret's rows of the screen's picture: its first and last columns, -1 when there is none.
struct text_span {
  int left = -1, right = -1;
};
text_span typed_text(const png_image &p, const prompt_cell &c, const ui_caret &k) {
  text_span t;
  for (int y = k.y; y < k.y + k.height; ++y)
    for (int x = c.x; x < c.x + c.width; ++x) {
      const uint32_t px = p.at(x, y);
      if ((px >> 16 & 0xFF) > 200 && ((px >> 8 & 0xFF) < 200 || (px & 0xFF) < 200)) {
        if (t.left < 0 || x < t.left) t.left = x;
        if (x > t.right) t.right = x;
      }
    }
  return t;
}

TEST_F(Caret, FollowsTheTypedTextAndTheEditingKeys) {
  PWS *inv = open_invoice();
  ASSERT_NE(inv, nullptr);
  keys(inv, "\t");
  const prompt_cell &nm = cell(inv, "NM");
  ASSERT_EQ(inv->cur_prompt, session_prompt(s_, inv, "NM"));

  // In the empty field: shown, on the field's rows, at its left.
  ui_caret c = caret_of(inv);
  EXPECT_TRUE(c.exists && c.shown);
  EXPECT_EQ(c.width, 2);
  EXPECT_GE(c.y, nm.y);
  EXPECT_LE(c.y + c.height, nm.y + nm.height);
  EXPECT_GE(c.x, nm.x);
  EXPECT_LE(c.x, nm.x + nm.edge_left + nm.shift_x + 2);
  const int empty_x = c.x;

  // Behind the text as it is typed.
  struct typed {
    int caret, text_right;
  };
  auto type = [&](const std::string &k, const char *name) {
    keys(inv, k);
    const ui_caret now = caret_of(inv);
    EXPECT_TRUE(now.shown) << name;
    const text_span t = typed_text(picture(inv, name), nm, now);
    EXPECT_GE(now.x, t.right - 1) << name << ": the caret stands in the text";
    EXPECT_LE(now.x, t.right + 3) << name << ": the caret stands off the text's end";
    return typed{now.x, t.right};
  };
  const typed ac = type("AC", "ac");
  EXPECT_GT(ac.caret, empty_x);
  const typed acme = type("ME", "acme");
  EXPECT_GT(acme.caret, ac.caret);

  // Left, Home, End and Backspace: the caret goes where the key puts the insertion point.
  key(inv, ui_key_left);
  const int before_e = caret_of(inv).x;
  EXPECT_LT(before_e, acme.caret);
  EXPECT_GT(before_e, ac.caret);
  key(inv, ui_key_left);
  EXPECT_EQ(caret_of(inv).x, ac.caret) << "between C and M, where it stood after AC";
  key(inv, ui_key_home);
  c = caret_of(inv);
  EXPECT_TRUE(c.shown);
  EXPECT_LE(c.x, typed_text(picture(inv, "home"), nm, c).left) << "Home: before the A";
  EXPECT_GE(c.x, nm.x);
  key(inv, ui_key_end);
  EXPECT_EQ(caret_of(inv).x, acme.caret);
  const typed acm = type("\b", "acm");
  EXPECT_EQ(acm.caret, before_e) << "Backspace: behind the M";
  EXPECT_LT(acm.text_right, acme.text_right);

  // What the window shows has the caret inverting the field there; the screen's picture has
  // none of it.
  c = caret_of(inv);
  ui_rect at{};
  ASSERT_EQ(ui_window_geometry(host_window_of(inv), &at), ui_ok);
  const std::string shown = (dir_ / "shown.png").string();
  ASSERT_EQ(session_screenshot(s_, nullptr, shown.c_str()), session_ok);
  const png_image window(shown), screen = picture(inv, "screen");
  const int x = c.x + 1, y = c.y + c.height / 2;
  EXPECT_EQ(screen.at(x, y), 0xFFFFFFu) << "the caret is in the screen's picture";
  EXPECT_EQ(window.at(at.x + x, at.y + y), 0x000000u) << "the window shows no caret";

  // Tab leaves the field: the caret goes to the next one, none is left behind.
  keys(inv, "\t");
  c = caret_of(inv);
  EXPECT_TRUE(c.shown);
  EXPECT_NE(inv->cur_prompt, session_prompt(s_, inv, "NM"));
  EXPECT_FALSE(c.y >= nm.y && c.y < nm.y + nm.height && c.x >= nm.x && c.x < nm.x + nm.width)
      << "the caret stayed in the field left";
  leave(inv);
}

}  // namespace
