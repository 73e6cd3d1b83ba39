// Screenshots: a PNG of the window's surface with what was drawn, of the window's size; the
// shown picture with the children as presented; files that cannot be written.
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
  // Headless carets are state only.
  ui_caret_create(parent, 2, 10);
  ui_caret_show(parent);
  ASSERT_EQ(ui_screenshot_shown(parent, path.c_str()), ui_ok);
  EXPECT_EQ(png_image(path).at(0, 0), png_red);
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
