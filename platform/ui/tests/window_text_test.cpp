// The texts of a window (the drawing layer's text record): as its surface holds them and as it
// last presented them, kept across a surface that grows, and with its children on it as its
// picture has them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "platform/gfx/text_record.h"
#include "platform/ui/window.h"

namespace {

struct placed {
  std::string text;
  int left, top;
  bool operator==(const placed &o) const {
    return text == o.text && left == o.left && top == o.top;
  }
};
void PrintTo(const placed &p, std::ostream *os) {
  *os << '"' << p.text << "\" at " << p.left << "," << p.top;
}

std::vector<placed> texts(gfx_text_list *l) {
  std::vector<placed> out;
  for (int i = 0; i < gfx_text_list_count(l); ++i) {
    gfx_text_run r;
    gfx_text_list_run(l, i, &r);
    out.push_back({std::string(r.text, size_t(r.length)), r.box.left, r.box.top});
  }
  gfx_text_list_free(l);
  return out;
}

struct UiWindowText : ::testing::Test {
  int was = 0;
  void SetUp() override {
    ui_shutdown();
    ASSERT_EQ(ui_init("headless"), ui_ok);
    was = gfx_text_record_enabled();
    gfx_text_record_enable(1);
  }
  void TearDown() override {
    ui_shutdown();
    gfx_text_record_enable(was);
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
  static void say(ui_window *w, int x, int y, const char *t) {
    gfx_dc *dc = ui_surface_lock(w);
    gfx_text_out(dc, x, y, t, -1);
    ui_surface_unlock(w);
  }
};

TEST_F(UiWindowText, IsWhatTheSurfaceHoldsOrWhatWasPresented) {
  ui_window *w = make(300, 100);
  say(w, 10, 10, "FIRST");
  EXPECT_EQ(texts(ui_window_text(w, 0)), (std::vector<placed>{{"FIRST", 10, 10}}));
  EXPECT_TRUE(texts(ui_window_text(w, 1)).empty()) << "nothing presented yet";
  ui_present(w);
  say(w, 10, 10, "AGAIN");
  EXPECT_EQ(texts(ui_window_text(w, 1)), (std::vector<placed>{{"FIRST", 10, 10}}));
  EXPECT_EQ(texts(ui_window_text(w, 0)), (std::vector<placed>{{"AGAIN", 10, 10}}));
  // A window grown past its surface gets a new one, which keeps what it showed.
  ui_window_resize(w, 900, 700);
  EXPECT_EQ(texts(ui_window_text(w, 0)), (std::vector<placed>{{"AGAIN", 10, 10}}));
  // Shrunk, only what lies in the window is its.
  say(w, 500, 10, "FAR");
  ui_window_resize(w, 300, 100);
  EXPECT_EQ(texts(ui_window_text(w, 0)), (std::vector<placed>{{"AGAIN", 10, 10}}));
  EXPECT_EQ(ui_window_text(nullptr, 0), nullptr);
}

TEST_F(UiWindowText, WithItsChildrenIsAsItsPictureHasThem) {
  ui_window *parent = make(400, 200);
  ui_window *child = make(200, 60, parent, 100, 50);
  say(parent, 10, 10, "TITLE");
  say(parent, 120, 60, "UNDER");  // where the child lies
  say(child, 5, 5, "SCREEN");
  ui_present(parent);
  ui_present(child);
  EXPECT_EQ(texts(ui_window_text_all(parent, 1)),
            (std::vector<placed>{{"TITLE", 10, 10}, {"SCREEN", 105, 55}}));
  EXPECT_EQ(texts(ui_window_text_all(parent, 0)),
            (std::vector<placed>{{"TITLE", 10, 10}, {"SCREEN", 105, 55}}));
  ui_window_show(child, 0);
  EXPECT_EQ(texts(ui_window_text_all(parent, 1)),
            (std::vector<placed>{{"TITLE", 10, 10}, {"UNDER", 120, 60}}));
}

}  // namespace
