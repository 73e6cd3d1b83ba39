// The host's services headless: every request recorded as made, the hand-shakes answered at
// once, and a back-end taking over when the host installs one.
#include <gtest/gtest.h>

#include <thread>

#include "global_block.h"
#include "host.h"
#include "pws.h"
#include "testsupport/thread_pws.h"

namespace {
host_request at(int32_t i) {
  host_request r{};
  EXPECT_EQ(host_request_at(i, &r), 0) << i;
  return r;
}
}  // namespace

TEST(HostServices, EveryRequestIsRecordedAsMade) {
  host_requests_clear();
  ThreadPws pws;
  void *window = reinterpret_cast<void *>(0x1234);
  host_screen_busy(1);
  host_post(window, pws.get(), host_msg_command, host_cmd_activate, pws.get());
  EXPECT_EQ(host_send(window, pws.get(), host_msg_command, host_cmd_cursor, 77), 0);
  host_paint_background(reinterpret_cast<void *>(0x55));
  EXPECT_NE(host_refresh_dc(pws.get()), 0);
  host_forget_pws(pws.get(), 1);
  host_screen_busy(0);
  ASSERT_EQ(host_request_count(), 7);
  struct Case {
    host_service service;
    uint32_t id;
    intptr_t value;
    int32_t arg;
  };
  const Case cases[] = {
      {host_svc_screen_busy, 0, 0, 1},
      {host_svc_post, host_cmd_activate, reinterpret_cast<intptr_t>(pws.get()), 0},
      {host_svc_send, host_cmd_cursor, 77, 0},
      {host_svc_paint_background, 0, 0, 0},
      {host_svc_refresh_dc, 0, 0, 0},
      {host_svc_forget_pws, 0, 0, 1},
      {host_svc_screen_busy, 0, 0, 0},
  };
  for (int i = 0; i < 7; ++i) {
    host_request r = at(i);
    EXPECT_EQ(r.service, cases[i].service) << i;
    EXPECT_EQ(r.id, cases[i].id) << i;
    EXPECT_EQ(r.value, cases[i].value) << i;
    EXPECT_EQ(r.arg, cases[i].arg) << i;
  }
  EXPECT_EQ(at(1).window, window);
  EXPECT_EQ(at(1).message, host_msg_command);
  EXPECT_EQ(at(3).dc, reinterpret_cast<void *>(0x55));
  EXPECT_EQ(host_is_screen_busy(), 0);
  host_request none;
  EXPECT_NE(host_request_at(7, &none), 0);
  host_requests_clear();
}

TEST(HostServices, SyncClearsTheCallersWaitBit) {
  host_requests_clear();
  ThreadPws pws;
  pws->pws_flags9 = pws9_host_sync | pws9_next_popup;
  host_sync();
  EXPECT_EQ(pws->pws_flags9, pws9_next_popup);  // the caller's 1 ms wait ends at once
  EXPECT_EQ(at(0).pws, pws.get());
  std::thread([] { host_sync(); }).join();  // a thread without a work space: nothing to clear
  EXPECT_EQ(host_request_count(), 2);
  host_requests_clear();
}

TEST(HostServices, AWindowAskedForIsSaidMadeAtOnce) {
  // The painter waits for this bit: headless there is no window to make, and no wait either.
  host_requests_clear();
  ThreadPws pws;
  pws->pws_flags3 = pws3_input_changed;
  host_send(nullptr, pws.get(), host_msg_command, host_cmd_make_window,
            reinterpret_cast<intptr_t>(pws.get()));
  EXPECT_EQ(pws->pws_flags3, pws3_input_changed | pws3_window_made);
  // Other commands leave the work space alone.
  pws->pws_flags3 = 0;
  host_send(nullptr, pws.get(), host_msg_command, host_cmd_display,
            reinterpret_cast<intptr_t>(pws.get()));
  EXPECT_EQ(pws->pws_flags3, 0u);
  host_requests_clear();
}

TEST(HostServices, CaretRequestOfTheGlobalBlockIsCarriedOut) {
  host_requests_clear();
  ThreadPws pws;
  global_block *gb = globals_block();
  gb->caret_pws = pws.get();
  gb->caret_show = 2;
  gb->caret_pending = 1;
  host_caret();
  EXPECT_EQ(gb->caret_pending, 0);
  EXPECT_EQ(at(0).service, host_svc_caret);
  EXPECT_EQ(at(0).pws, pws.get());
  EXPECT_EQ(at(0).arg, 2);
  gb->caret_pws = nullptr;
  gb->caret_show = 0;
  host_requests_clear();
}

namespace {
int posts = 0;
PWS *synced = nullptr;
}  // namespace

TEST(HostServices, AnInstalledBackEndTakesOver) {
  host_requests_clear();
  host_backend b{};
  b.post = [](void *, PWS *, uint32_t, uint32_t, PWS *) { ++posts; };
  b.sync = [](PWS *p) { synced = p; };
  b.send = [](void *, PWS *, uint32_t, uint32_t id, intptr_t) -> intptr_t { return id + 1; };
  host_set_backend(&b);
  ThreadPws pws;
  pws->pws_flags9 = pws9_host_sync;
  host_post(nullptr, pws.get(), host_msg_command, host_cmd_display, pws.get());
  host_sync();
  EXPECT_EQ(host_send(nullptr, nullptr, host_msg_command, 206, 0), 207);
  host_paint_background(nullptr);  // not in the back-end: recorded headless
  host_set_backend(nullptr);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(synced, pws.get());
  EXPECT_EQ(pws->pws_flags9, pws9_host_sync);  // the back-end clears it when its work is done
  EXPECT_EQ(host_request_count(), 1);
  host_requests_clear();
}
