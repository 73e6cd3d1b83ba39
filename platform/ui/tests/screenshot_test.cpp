// Screenshots: a PNG of the window's surface with what was drawn, of the window's size; the
// shown picture with the children as presented and the carets over them; files that cannot be
// written.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdio>
#include <string>

#include "platform/gfx/draw.h"
#include "platform/ui/caret.h"
#include "platform/ui/window.h"
#include "testsupport/png_image.h"

namespace {

constexpr uint32_t png_white = 0xFFFFFF, png_red = 0xFF0000, png_blue = 0x0000FF;

struct UiScreenshot : ::testing::Test {
  std::string dir;
  void SetUp() override {
    ui_shutdown();
    ASSERT_EQ(ui_init("headless"), ui_ok);
    char tmpl[] = "/tmp/ui_shot_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    ui_shutdown();
    for (const char *f : {"/a.png", "/b.png", "/c.png", "/d.png"}) std::remove((dir + f).c_str());
    rmdir(dir.c_str());
  }
  ui_window *make(int w, int h, ui_window *parent = nullptr, int x = 0, int y = 0) {
    ui_window_desc d{};
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.parent = parent;
    d.style = parent ? ui_style_child : ui_style_main;
    ui_window *out = nullptr;
    EXPECT_EQ(ui_window_create(&d, &out), ui_ok);
    return out;
  }
  static void fill(ui_window *w, gfx_rect r, gfx_color c) {
    gfx_brush *b = gfx_brush_create_solid(c);
    gfx_dc *dc = ui_surface_lock(w);
    gfx_fill_rect(dc, &r, b);
    ui_surface_unlock(w);
    gfx_brush_delete(b);
  }
};

TEST_F(UiScreenshot, IsAPngOfTheWindowWithWhatWasDrawn) {
  ui_window *w = make(40, 30);
  fill(w, {5, 6, 15, 10}, gfx_rgb(255, 0, 0));
  std::string path = dir + "/a.png";
  ASSERT_EQ(ui_screenshot(w, path.c_str()), ui_ok);
  png_image png(path);
  ASSERT_EQ(png.width, 40);
  ASSERT_EQ(png.height, 30);
  EXPECT_EQ(png.at(5, 6), png_red);
  EXPECT_EQ(png.at(14, 9), png_red);
  EXPECT_EQ(png.at(15, 9), png_white);
  EXPECT_EQ(png.at(0, 0), png_white);

  // After shrinking, only the window's part of the (larger) surface is taken.
  ui_window_resize(w, 20, 8);
  ASSERT_EQ(ui_screenshot(w, path.c_str()), ui_ok);
  png_image small(path);
  EXPECT_EQ(small.width, 20);
  EXPECT_EQ(small.height, 8);
}

TEST_F(UiScreenshot, ShownPictureHasTheChildrenAsPresented) {
  ui_window *parent = make(50, 40);
  ui_window *child = make(20, 10, parent, 10, 5);
  fill(parent, {0, 0, 50, 40}, gfx_rgb(255, 0, 0));
  fill(child, {0, 0, 20, 10}, gfx_rgb(0, 0, 255));
  std::string path = dir + "/b.png";

  // Nothing presented yet: both as they were made.
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(1, 1), png_white);

  ui_present(parent);
  ui_present(child);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  png_image shown(path);
  ASSERT_EQ(shown.width, 50);
  EXPECT_EQ(shown.at(1, 1), png_red);
  EXPECT_EQ(shown.at(10, 5), png_blue);
  EXPECT_EQ(shown.at(29, 14), png_blue);
  EXPECT_EQ(shown.at(30, 14), png_red);
  // The surface alone has no children on it.
  ASSERT_EQ(ui_screenshot(parent, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(10, 5), png_red);

  // A hidden child is not shown; one moved partly off its parent is cut at the edge.
  ui_window_show(child, 0);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(10, 5), png_red);
  ui_window_show(child, 1);
  ui_window_move(child, 40, 35);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  png_image moved(path);
  EXPECT_EQ(moved.at(49, 39), png_blue);
  EXPECT_EQ(moved.at(39, 39), png_red);
  // A pop-up it owns is a window of its own, not part of its picture.
  ui_window_desc pd{};
  pd.width = 10;
  pd.height = 10;
  pd.style = ui_style_popup;
  pd.parent = parent;
  ui_window *popup = nullptr;
  ASSERT_EQ(ui_window_create(&pd, &popup), ui_ok);
  fill(popup, {0, 0, 10, 10}, gfx_rgb(0, 0, 255));
  ui_present(popup);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(1, 1), png_red);
}

// A shown caret is in what the window shows, inverting what lies under it where its own window
// is seen (a child over it covers it), and never in a surface's picture; hidden, it leaves no
// mark.
TEST_F(UiScreenshot, AShownCaretIsOverTheShownPictureAndNotInTheSurface) {
  ui_window *parent = make(50, 40);
  ui_window *child = make(20, 10, parent, 10, 5);
  fill(parent, {0, 0, 50, 40}, gfx_rgb(255, 0, 0));
  fill(child, {0, 0, 20, 10}, gfx_rgb(0, 0, 255));
  ui_present(parent);
  ui_present(child);
  const std::string path = dir + "/d.png";
  // The parent's caret runs from x 2 under the child (rows 5 to 14) and below it.
  ASSERT_EQ(ui_caret_create(parent, 2, 20), ui_ok);
  ASSERT_EQ(ui_caret_set_pos(parent, 12, 0), ui_ok);
  ASSERT_EQ(ui_caret_create(child, 2, 4), ui_ok);
  ASSERT_EQ(ui_caret_set_pos(child, 3, 2), ui_ok);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(12, 0), png_red) << "a caret made is hidden";

  ui_caret_show(parent);
  ui_caret_show(child);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  png_image shown(path);
  const uint32_t cyan = 0x00FFFF, yellow = 0xFFFF00;
  EXPECT_EQ(shown.at(12, 0), cyan);
  EXPECT_EQ(shown.at(13, 4), cyan);
  EXPECT_EQ(shown.at(14, 4), png_red);
  EXPECT_EQ(shown.at(12, 5), png_blue) << "the child covers its parent's caret";
  EXPECT_EQ(shown.at(12, 15), cyan);
  EXPECT_EQ(shown.at(12, 20), png_red);
  EXPECT_EQ(shown.at(13, 7), yellow) << "the child's own caret";
  EXPECT_EQ(shown.at(13, 11), png_blue);
  ASSERT_EQ(ui_screenshot(parent, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(12, 0), png_red);
  ASSERT_EQ(ui_screenshot(child, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(3, 2), png_blue);

  ui_caret_hide(parent);
  ui_caret_set_pos(child, 8, 2);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  png_image moved(path);
  EXPECT_EQ(moved.at(12, 0), png_red);
  EXPECT_EQ(moved.at(13, 7), png_blue) << "the moved caret left a mark";
  EXPECT_EQ(moved.at(18, 7), yellow);
}

TEST_F(UiScreenshot, FilesThatCannotBeWrittenAreReported) {
  ui_window *w = make(10, 10);
  EXPECT_EQ(ui_screenshot(w, (dir + "/missing/x.png").c_str()), ui_err_io);
  EXPECT_EQ(ui_screenshot_shown(w, (dir + "/missing/x.png").c_str()), ui_err_io);
  EXPECT_EQ(ui_screenshot(w, ""), ui_err_invalid);
  EXPECT_EQ(ui_screenshot(w, nullptr), ui_err_invalid);
  ui_window_destroy(w);
  EXPECT_EQ(ui_screenshot(w, (dir + "/c.png").c_str()), ui_err_invalid);
}

}  // namespace

// A drawing thread that says it drew (the end of a paint batch) has the window presented at its
// next pump, once; until then the shown picture is the last presented one, while the drawn
// picture already has it.
TEST_F(UiScreenshot, ADrawnBatchIsShownAtTheDrawersNextPump) {
  ui_window *main = make(40, 30);
  ui_window *child = make(20, 10, main, 10, 10);
  ui_present(main);
  ui_present(child);
  fill(child, {0, 0, 20, 10}, gfx_rgb(0, 0, 255));
  const std::string shown = dir + "/a.png", drawn = dir + "/b.png", later = dir + "/c.png";
  ASSERT_EQ(ui_screenshot_shown(main, shown.c_str()), ui_ok);
  ASSERT_EQ(ui_screenshot_drawn(main, drawn.c_str()), ui_ok);
  EXPECT_EQ(png_image(shown).at(15, 15), png_white) << "not presented yet";
  EXPECT_EQ(png_image(drawn).at(15, 15), png_blue);
  EXPECT_EQ(png_image(drawn).at(5, 5), png_white);

  ASSERT_EQ(ui_surface_drawn(child), ui_ok);
  ASSERT_EQ(ui_surface_drawn(child), ui_ok);  // twice: presented once
  ui_pump(0);
  ASSERT_EQ(ui_screenshot_shown(main, later.c_str()), ui_ok);
  EXPECT_EQ(png_image(later).at(15, 15), png_blue);
  EXPECT_EQ(png_image(later).at(5, 5), png_white);

  ui_window_destroy(child);
  EXPECT_EQ(ui_surface_drawn(child), ui_err_invalid);
  EXPECT_EQ(ui_screenshot_drawn(child, drawn.c_str()), ui_err_invalid);
}
