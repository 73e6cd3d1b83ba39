// Caret and cursor state: a created caret starts hidden, follows show, hide and position, and a
// new one hides it again; cursor shapes by the system's handle numbers.
#include <gtest/gtest.h>

#include "platform/ui/caret.h"

namespace {

struct UiCaret : ::testing::Test {
  ui_window *w = nullptr;
  void SetUp() override {
    ui_shutdown();
    ASSERT_EQ(ui_init("headless"), ui_ok);
    ui_window_desc d{};
    d.width = 200;
    d.height = 100;
    ASSERT_EQ(ui_window_create(&d, &w), ui_ok);
  }
  void TearDown() override { ui_shutdown(); }
  ui_caret caret() {
    ui_caret c{};
    EXPECT_EQ(ui_caret_get(w, &c), ui_ok);
    return c;
  }
};

TEST_F(UiCaret, FollowsCreateShowHideAndPosition) {
  EXPECT_FALSE(caret().exists);
  EXPECT_EQ(ui_caret_show(w), ui_err_invalid);  // nothing to show yet

  ASSERT_EQ(ui_caret_create(w, 2, 16), ui_ok);
  ASSERT_EQ(ui_caret_set_pos(w, 40, 12), ui_ok);
  ui_caret c = caret();
  EXPECT_TRUE(c.exists);
  EXPECT_FALSE(c.shown);
  EXPECT_EQ(c.width, 2);
  EXPECT_EQ(c.height, 16);
  EXPECT_EQ(c.x, 40);
  EXPECT_EQ(c.y, 12);

  ASSERT_EQ(ui_caret_show(w), ui_ok);
  ASSERT_EQ(ui_caret_show(w), ui_ok);
  EXPECT_TRUE(caret().shown);
  ASSERT_EQ(ui_caret_hide(w), ui_ok);  // not counted: one hide after two shows hides
  EXPECT_FALSE(caret().shown);

  // A new caret replaces the old one hidden, where the old one stood.
  ui_caret_show(w);
  ASSERT_EQ(ui_caret_create(w, 3, 20), ui_ok);
  c = caret();
  EXPECT_FALSE(c.shown);
  EXPECT_EQ(c.height, 20);
  EXPECT_EQ(c.x, 40);

  ASSERT_EQ(ui_caret_destroy(w), ui_ok);
  EXPECT_FALSE(caret().exists);
  EXPECT_EQ(ui_caret_hide(w), ui_err_invalid);
  EXPECT_EQ(ui_caret_create(w, 0, 10), ui_err_invalid);
  EXPECT_EQ(ui_caret_create(w, 2, -1), ui_err_invalid);
}

TEST_F(UiCaret, CursorShapes) {
  EXPECT_EQ(ui_cursor_get(w), ui_cursor_arrow);
  for (int32_t shape : {ui_cursor_ibeam, ui_cursor_wait, ui_cursor_hand, ui_cursor_arrow}) {
    ASSERT_EQ(ui_cursor_set(w, shape), ui_ok) << shape;
    EXPECT_EQ(ui_cursor_get(w), shape);
  }
  ui_cursor_set(w, ui_cursor_wait);
  EXPECT_EQ(ui_cursor_set(w, 12345), ui_err_invalid);
  EXPECT_EQ(ui_cursor_get(w), ui_cursor_wait);
}

TEST_F(UiCaret, AGoneWindowHasNoCaretOrCursor) {
  ui_caret_create(w, 2, 10);
  ui_window_destroy(w);
  ui_caret c;
  EXPECT_EQ(ui_caret_get(w, &c), ui_err_invalid);
  EXPECT_EQ(ui_caret_show(w), ui_err_invalid);
  EXPECT_EQ(ui_cursor_set(w, ui_cursor_hand), ui_err_invalid);
  EXPECT_EQ(ui_cursor_get(w), 0);
}

}  // namespace
