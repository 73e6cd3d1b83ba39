// Windows: what creation refuses, the new window's surface, resizing that keeps the drawing,
// destruction (children with the parent, the handler on the owner thread, stale handles).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gfx/draw.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "testsupport/pump_thread.h"

namespace {

// Messages a handler saw, with the thread it ran on.
struct Seen {
  uint32_t msg;
  uintptr_t wparam;
  intptr_t lparam;
  uint32_t tid;
  ui_window *window;
  gfx_rect paint;  // ui_msg_paint: the part to draw
};
struct Log {
  // The lock matters because a handler runs on its window's owner thread, which need not be the
  // test's thread.
  std::mutex m;
  std::vector<Seen> seen;
  std::vector<uint32_t> msgs() {
    std::lock_guard<std::mutex> lock(m);
    std::vector<uint32_t> out;
    for (auto &s : seen) out.push_back(s.msg);
    return out;
  }
};

intptr_t logging_handler(ui_window *w, uint32_t msg, uintptr_t wp, intptr_t lp, void *user) {
  auto *log = static_cast<Log *>(user);
  std::lock_guard<std::mutex> lock(log->m);
  gfx_rect r{};
  // lp points to a rectangle for ui_msg_paint only; other messages carry plain numbers there, so r
  // stays zero for them. The rectangle is copied by value because the test looks at it after the
  // handler has returned.
  if (msg == ui_msg_paint) r = *reinterpret_cast<const gfx_rect *>(lp);
  log->seen.push_back({msg, wp, lp, win_thread_id(), w, r});
  return 0;
}

// Every test starts the layer headless; the log outlives the windows whose handler it is.
struct UiWindow : ::testing::Test {
  Log log;
  void SetUp() override {
    // A shutdown first gives the test an empty layer even when an earlier user in the same process
    // left one running.
    ui_shutdown();
    ASSERT_EQ(ui_init("headless"), ui_ok);
  }
  void TearDown() override { ui_shutdown(); }
};

// Creates a window with defaults a test can override: owner 0 is the calling thread, and without a
// log there is no handler. A failed create is reported but does not stop the test; the caller then
// gets null.
ui_window *make(int w, int h, Log *log = nullptr, ui_window *parent = nullptr,
                int style = ui_style_main, uint32_t owner = 0) {
  ui_window_desc d{};
  d.owner = owner;
  d.width = w;
  d.height = h;
  d.style = style;
  d.parent = parent;
  d.title = "Test \xE9";
  d.handler = log ? logging_handler : nullptr;
  d.user = log;
  ui_window *out = nullptr;
  EXPECT_EQ(ui_window_create(&d, &out), ui_ok);
  return out;
}

TEST_F(UiWindow, CreateRefusesBadDescriptions) {
  // A destroyed window's handle serves below as a parent. It is only looked up in the registry,
  // never followed, so it can be passed on.
  ui_window *gone = make(10, 10);
  ASSERT_EQ(ui_window_destroy(gone), ui_ok);
  struct Case {
    const char *what;
    int width, height, style;
    ui_window *parent;
  };
  // Each row breaks one rule and keeps the rest valid, so a refusal points to that rule. Style 7
  // lies outside the known values 0 to 2.
  const Case cases[] = {
      {"zero width", 0, 10, ui_style_main, nullptr},
      {"negative height", 10, -1, ui_style_main, nullptr},
      {"too wide", gfx_max_size + 1, 10, ui_style_main, nullptr},
      {"unknown style", 10, 10, 7, nullptr},
      {"child without parent", 10, 10, ui_style_child, nullptr},
      {"destroyed parent", 10, 10, ui_style_child, gone},
  };
  for (const auto &c : cases) {
    ui_window_desc d{};
    d.width = c.width;
    d.height = c.height;
    d.style = c.style;
    d.parent = c.parent;
    // A non-null start value shows that a refused create clears out itself, rather than leaving it
    // as it was.
    ui_window *out = reinterpret_cast<ui_window *>(1);
    EXPECT_EQ(ui_window_create(&d, &out), ui_err_invalid) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  ui_window *out = nullptr;
  EXPECT_EQ(ui_window_create(nullptr, &out), ui_err_invalid);
}

// The zeroed description also covers the defaults: style 0 is ui_style_main and owner 0 becomes
// the calling thread. The negative x must come back unchanged.
TEST_F(UiWindow, NewWindowIsAWhiteSurfaceOfItsSize) {
  ui_window_desc d{};
  d.x = -20;
  d.y = 15;
  d.width = 120;
  d.height = 80;
  ui_window *w = nullptr;
  ASSERT_EQ(ui_window_create(&d, &w), ui_ok);
  gfx_dc *dc = ui_window_dc(w);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(gfx_dc_width(dc), 120);
  EXPECT_EQ(gfx_dc_height(dc), 80);
  // The last pixel of a 120 by 80 surface, so the white reaches the far corner.
  EXPECT_EQ(gfx_get_pixel(dc, 119, 79), 0xFFFFFFu);
  ui_rect g{};
  ASSERT_EQ(ui_window_geometry(w, &g), ui_ok);
  EXPECT_EQ(g.x, -20);
  EXPECT_EQ(g.y, 15);
  EXPECT_EQ(g.width, 120);
  EXPECT_EQ(g.height, 80);
  EXPECT_EQ(ui_window_owner(w), win_thread_id());
  EXPECT_EQ(ui_window_native_id(w), 0u);
  EXPECT_EQ(ui_backend(), ui_backend_headless);
}

TEST_F(UiWindow, ResizeKeepsTheDrawingAndTellsTheOwner) {
  ui_window *w = make(30, 20, &log);
  gfx_dc *small = ui_window_dc(w);
  // The bottom right pixel of the 30 by 20 window. It falls outside the window once that shrinks
  // to 10 by 10, yet must still be there after the growth to 200 by 150.
  gfx_set_pixel(small, 29, 19, 0x0000FF);

  // Shrinking keeps the context; growing past it gives a new one holding the old pixels.
  ASSERT_EQ(ui_window_resize(w, 10, 10), ui_ok);
  EXPECT_EQ(ui_window_dc(w), small);
  ASSERT_EQ(ui_window_resize(w, 200, 150), ui_ok);
  gfx_dc *big = ui_window_dc(w);
  ASSERT_NE(big, small);
  // At least, not exactly: a surface may be larger than its window.
  EXPECT_GE(gfx_dc_width(big), 200);
  EXPECT_GE(gfx_dc_height(big), 150);
  EXPECT_EQ(gfx_get_pixel(big, 29, 19), 0x0000FFu);
  EXPECT_EQ(gfx_get_pixel(big, 199, 149), 0xFFFFFFu);
  // Whoever still holds the old context draws harmlessly into it.
  EXPECT_EQ(gfx_set_pixel(small, 1, 1, 0), 0u);

  // Size messages are posted and paints wait for the pump, so the log is filled only here. The
  // owner is this thread, so the log can be read without its lock afterwards.
  ui_pump(0);
  std::vector<Seen> sizes, paints;
  for (auto &s : log.seen) {
    if (s.msg == ui_msg_size) sizes.push_back(s);
    if (s.msg == ui_msg_paint) paints.push_back(s);
  }
  // Each resize sends its own message, the shrink to 10 by 10 first and the growth second;
  // sizes[1] is therefore the growth.
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[1].wparam, 200u);
  EXPECT_EQ(sizes[1].lparam, 150);
  // One paint for both, over the whole new size.
  ASSERT_EQ(paints.size(), 1u);
  EXPECT_EQ(paints[0].paint.right, 200);
  EXPECT_EQ(paints[0].paint.bottom, 150);
  ui_rect g{};
  ui_window_geometry(w, &g);
  EXPECT_EQ(g.width, 200);
  EXPECT_EQ(g.height, 150);

  // Zero and one above gfx_max_size are the nearest values outside the allowed range.
  EXPECT_EQ(ui_window_resize(w, 0, 10), ui_err_invalid);
  EXPECT_EQ(ui_window_resize(w, 10, gfx_max_size + 1), ui_err_invalid);
}

TEST_F(UiWindow, MoveTellsTheOwnerTheNewPlace) {
  ui_window *w = make(10, 10, &log);
  ASSERT_EQ(ui_window_move(w, -5, 7), ui_ok);
  ui_pump(0);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].msg, ui_msg_move);
  // x travels in an unsigned wparam: -5 becomes a huge number there, and the cast to int32_t
  // brings the -5 back.
  EXPECT_EQ(static_cast<int32_t>(log.seen[0].wparam), -5);
  EXPECT_EQ(log.seen[0].lparam, 7);
}

// Destruction goes depth first and, among siblings, in the order of the parent's list: the child
// with its grandchild, then the pop-up, then the parent. No pump is needed, since the handlers run
// inside ui_window_destroy.
TEST_F(UiWindow, DestroyTakesTheChildrenAndRefusesTheHandlesAfter) {
  ui_window *parent = make(100, 100, &log);
  ui_window *child = make(20, 20, &log, parent, ui_style_child);
  ui_window *grandchild = make(5, 5, &log, child, ui_style_child);
  ui_window *popup = make(5, 5, &log, parent, ui_style_popup);  // owned by parent
  // The focus sits on the deepest window, so the null at the end shows that it is cleared even
  // when an ancestor was the one destroyed.
  ASSERT_EQ(ui_set_focus(grandchild), ui_ok);

  ASSERT_EQ(ui_window_destroy(parent), ui_ok);
  // Children go first, each seeing its destruction with the window still whole.
  ASSERT_EQ(log.seen.size(), 4u);
  EXPECT_EQ(log.seen[0].window, grandchild);
  EXPECT_EQ(log.seen[1].window, child);
  EXPECT_EQ(log.seen[2].window, popup);
  EXPECT_EQ(log.seen[3].window, parent);
  for (auto &s : log.seen) EXPECT_EQ(s.msg, ui_msg_destroy);

  for (ui_window *w : {parent, child, grandchild, popup}) {
    EXPECT_FALSE(ui_window_valid(w));
    EXPECT_EQ(ui_window_dc(w), nullptr);
    EXPECT_EQ(ui_post(w, ui_msg_user, 0, 0), ui_err_invalid);
    EXPECT_EQ(ui_window_destroy(w), ui_err_invalid);
  }
  EXPECT_EQ(ui_focus(), nullptr);
}

// The window belongs to the pumping thread, so the destroy becomes a send that this thread waits
// for. Once it returns, the handler has finished and its single entry must carry the owner's
// thread id.
TEST_F(UiWindow, DestroyFromAnotherThreadRunsTheHandlerOnTheOwner) {
  pump_thread owner;
  ui_window *w = make(10, 10, &log, nullptr, ui_style_main, owner.tid());
  ASSERT_EQ(ui_window_owner(w), owner.tid());
  ASSERT_EQ(ui_window_destroy(w), ui_ok);
  EXPECT_FALSE(ui_window_valid(w));
  auto msgs = log.msgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], ui_msg_destroy);
  EXPECT_EQ(log.seen[0].tid, owner.tid());
}

TEST_F(UiWindow, ShutdownDestroysEveryWindow) {
  ui_window *a = make(10, 10);
  ui_window *b = make(10, 10, nullptr, a, ui_style_child);
  ui_shutdown();
  // The layer is started anew before the old handles are tried, so they are refused by a running
  // layer and not for want of one.
  ASSERT_EQ(ui_init("headless"), ui_ok);
  EXPECT_FALSE(ui_window_valid(a));
  EXPECT_FALSE(ui_window_valid(b));
}

// Asking again for the running back-end succeeds, asking for another is busy, and an unknown name
// is invalid whether or not the layer runs. A refused start leaves the back-end at none.
TEST_F(UiWindow, InitRefusesAnUnknownOrSecondBackEnd) {
  EXPECT_EQ(ui_init("headless"), ui_ok);
  EXPECT_EQ(ui_init("sdl"), ui_err_busy);
  EXPECT_EQ(ui_init("x11"), ui_err_invalid);
  ui_shutdown();
  EXPECT_EQ(ui_init("x11"), ui_err_invalid);
  EXPECT_EQ(ui_backend(), ui_backend_none);
  // Without a display SDL2 is not tried: the layer runs headless and says so.
  const char *display = getenv("DISPLAY");
  // The value is copied because unsetenv may invalidate the pointer getenv returned; afterwards
  // display only tells whether the variable was set.
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(ui_init("sdl"), ui_err_no_display);
  EXPECT_EQ(ui_backend(), ui_backend_headless);
  // Puts the variable back for the tests that follow in this process; if it was unset before, it
  // stays unset.
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
