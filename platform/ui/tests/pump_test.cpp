// The message pump: posted messages in order on the owner thread, sends that run on the owner
// and never hang (owner gone, owner busy, two threads sending to each other), pump waits,
// quit, thread messages, and paints gathered into one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gfx/draw.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "testsupport/pump_thread.h"

namespace {

struct Seen {
  uint32_t msg;
  uintptr_t wparam;
  uint32_t tid;
};

struct Log {
  std::mutex m;
  std::vector<Seen> seen;
  ui_window *peer = nullptr;  // sent to from inside the handler (ui_msg_user + 9)
  intptr_t peer_answer = 0;
  int peer_result = -1;
  size_t size() {
    std::lock_guard<std::mutex> lock(m);
    return seen.size();
  }
  std::vector<Seen> copy() {
    std::lock_guard<std::mutex> lock(m);
    return seen;
  }
};

// Logs every message and answers ui_msg_user with twice its wparam.
intptr_t handler(ui_window *, uint32_t msg, uintptr_t wp, intptr_t, void *user) {
  auto *log = static_cast<Log *>(user);
  {
    std::lock_guard<std::mutex> lock(log->m);
    log->seen.push_back({msg, wp, win_thread_id()});
  }
  if (msg == ui_msg_user + 9 && log->peer) {
    intptr_t answer = 0;
    log->peer_result = ui_send(log->peer, ui_msg_user, 21, 0, &answer);
    log->peer_answer = answer;
  }
  return msg == ui_msg_user ? static_cast<intptr_t>(wp * 2) : 0;
}

struct UiPump : ::testing::Test {
  Log log;
  void SetUp() override {
    ui_shutdown();
    ASSERT_EQ(ui_init("headless"), ui_ok);
  }
  void TearDown() override { ui_shutdown(); }
  ui_window *make(uint32_t owner = 0, Log *l = nullptr) {
    ui_window_desc d{};
    d.owner = owner;
    d.width = 20;
    d.height = 20;
    d.handler = handler;
    d.user = l ? l : &log;
    ui_window *w = nullptr;
    EXPECT_EQ(ui_window_create(&d, &w), ui_ok);
    return w;
  }
};

// Waits (bounded) until the log holds n messages.
bool wait_for(Log &log, size_t n) {
  for (int i = 0; i < 500 && log.size() < n; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return log.size() >= n;
}

TEST_F(UiPump, PostedMessagesArriveInOrderOnTheOwnerThread) {
  pump_thread owner;
  ui_window *w = make(owner.tid());
  for (uintptr_t i = 1; i <= 5; i++) ASSERT_EQ(ui_post(w, ui_msg_user + 1, i, 0), ui_ok);
  ASSERT_TRUE(wait_for(log, 5));
  auto seen = log.copy();
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(seen[i].wparam, i + 1);
    EXPECT_EQ(seen[i].tid, owner.tid());
  }
  // This layer's own message numbers are not for posting.
  EXPECT_EQ(ui_post(w, ui_msg_private + 1, 0, 0), ui_err_invalid);
}

TEST_F(UiPump, SendRunsOnTheOwnerAndReturnsItsAnswer) {
  pump_thread owner;
  ui_window *theirs = make(owner.tid());
  intptr_t answer = 0;
  ASSERT_EQ(ui_send(theirs, ui_msg_user, 21, 0, &answer), ui_ok);
  EXPECT_EQ(answer, 42);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.copy()[0].tid, owner.tid());

  // A send to a window of the calling thread runs at once, on it.
  ui_window *mine = make();
  ASSERT_EQ(ui_send(mine, ui_msg_user, 5, 0, &answer), ui_ok);
  EXPECT_EQ(answer, 10);
  EXPECT_EQ(log.copy()[1].tid, win_thread_id());
}

TEST_F(UiPump, SendToAWindowWhoseOwnerEndedFails) {
  ui_window *w = nullptr;
  std::thread([&] { w = make(); }).join();
  ASSERT_NE(w, nullptr);
  intptr_t answer = 7;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ui_send(w, ui_msg_user, 1, 0, &answer), ui_err_gone);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(ui_send_default_ms));
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ui_post(w, ui_msg_user, 1, 0), ui_err_gone);
  EXPECT_EQ(log.size(), 0u);
  // The window can still be taken down, from anywhere.
  EXPECT_EQ(ui_window_destroy(w), ui_ok);
  EXPECT_FALSE(ui_window_valid(w));
}

TEST_F(UiPump, SendQueuedWhileTheOwnerEndsFailsAtOnce) {
  win_event *go = win_event_create(1, 0);
  std::atomic<uint32_t> tid{0};
  std::thread owner([&] {
    ui_pump(0);
    tid = win_thread_id();
    win_event_wait(go, 5000);  // ends without pumping again
  });
  while (!tid) std::this_thread::yield();
  ui_window *w = make(tid);
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    win_event_set(go);
  });
  EXPECT_EQ(ui_send_timeout(w, ui_msg_user, 1, 0, 4000, nullptr), ui_err_gone);
  owner.join();
  ender.join();
  win_event_destroy(go);
  EXPECT_EQ(log.size(), 0u);
}

TEST_F(UiPump, SendToABusyOwnerTimesOutAndNeverRuns) {
  win_event *go = win_event_create(1, 0);
  std::atomic<uint32_t> tid{0};
  std::atomic<int> later{-1};
  std::thread owner([&] {
    ui_pump(0);
    tid = win_thread_id();
    win_event_wait(go, 5000);  // busy: not pumping
    later = ui_pump(50);
  });
  while (!tid) std::this_thread::yield();
  ui_window *w = make(tid);
  intptr_t answer = 9;
  EXPECT_EQ(ui_send_timeout(w, ui_msg_user, 1, 0, 100, &answer), ui_err_timeout);
  EXPECT_EQ(answer, 0);
  win_event_set(go);
  owner.join();
  win_event_destroy(go);
  // The caller was told it failed: the owner does not run it afterwards.
  EXPECT_EQ(later.load(), 0);
  EXPECT_EQ(log.size(), 0u);
}

TEST_F(UiPump, TwoThreadsSendingToEachOtherDoNotLockUp) {
  pump_thread owner;
  Log theirs_log;
  ui_window *mine = make();
  ui_window *theirs = make(owner.tid(), &theirs_log);
  // Their handler sends back to our window while we wait for it.
  theirs_log.peer = mine;
  intptr_t answer = 0;
  ASSERT_EQ(ui_send(theirs, ui_msg_user + 9, 0, 0, &answer), ui_ok);
  EXPECT_EQ(theirs_log.peer_result, ui_ok);
  EXPECT_EQ(theirs_log.peer_answer, 42);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.copy()[0].tid, win_thread_id());
  ui_window_destroy(theirs);
}

TEST_F(UiPump, PumpWaitsItsTimeUnlessSomethingArrives) {
  make();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ui_pump(100), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
  EXPECT_EQ(ui_pump(0), 0);

  // A post from another thread ends a long wait.
  ui_window *w = make();
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ui_post(w, ui_msg_user + 2, 0, 0);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(ui_pump(10000), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
  poster.join();
}

TEST_F(UiPump, QuitEndsThePumpAndKeepsWhatFollows) {
  ui_set_thread_handler(handler, &log);
  uint32_t me = win_thread_id();
  ASSERT_EQ(ui_post_thread(me, ui_msg_user + 1, 1, 0), ui_ok);
  ASSERT_EQ(ui_post_thread(me, ui_msg_quit, 0, 0), ui_ok);
  ASSERT_EQ(ui_post_thread(me, ui_msg_user + 1, 2, 0), ui_ok);
  EXPECT_EQ(ui_pump(0), ui_pump_quit);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(ui_pump(0), 1);
  auto seen = log.copy();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].wparam, 2u);
  ui_set_thread_handler(nullptr, nullptr);
  // Without a handler thread messages are dropped.
  ui_post_thread(me, ui_msg_user, 3, 0);
  ui_pump(0);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(ui_post_thread(0, ui_msg_user, 0, 0), ui_err_invalid);
}

// Paints: what was drawn in the handler is presented after it.
intptr_t painter(ui_window *w, uint32_t msg, uintptr_t, intptr_t lp, void *user) {
  if (msg != ui_msg_paint) return 0;
  auto *rects = static_cast<std::vector<gfx_rect> *>(user);
  rects->push_back(*reinterpret_cast<const gfx_rect *>(lp));
  gfx_set_pixel(ui_window_dc(w), 3, 4, 0x00FF00);
  return 0;
}

TEST_F(UiPump, InvalidatedPartsArePaintedOnceAndPresented) {
  std::vector<gfx_rect> rects;
  ui_window_desc d{};
  d.width = 50;
  d.height = 40;
  d.handler = painter;
  d.user = &rects;
  ui_window *w = nullptr;
  ASSERT_EQ(ui_window_create(&d, &w), ui_ok);
  gfx_rect a = {2, 3, 10, 10}, b = {20, 5, 80, 12};  // b runs off the window
  ASSERT_EQ(ui_invalidate(w, &a), ui_ok);
  ASSERT_EQ(ui_invalidate(w, &b), ui_ok);
  EXPECT_EQ(ui_pump(0), 1);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].left, 2);
  EXPECT_EQ(rects[0].top, 3);
  EXPECT_EQ(rects[0].right, 50);
  EXPECT_EQ(rects[0].bottom, 12);
  EXPECT_EQ(ui_pump(0), 0);
  // Outside the window there is nothing to paint.
  gfx_rect off = {60, 60, 70, 70};
  ASSERT_EQ(ui_invalidate(w, &off), ui_ok);
  EXPECT_EQ(ui_pump(0), 0);
  ui_window_destroy(w);
}

}  // namespace
