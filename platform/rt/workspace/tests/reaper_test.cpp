// The reaper (CleanupPWS): hold counts, what keeps a work space alive, the time gate, the
// damaged use count and the notice about too many work spaces.
#include <vector>

#include "host.h"
#include "testsupport/pws_env.h"

namespace {

class reaper : public pws_env {
 protected:
  // A work space made on a thread of its own: registered, but nobody uses it.
  static PWS *idle_pws() {
    PWS *w = nullptr;
    on_thread([&] { w = CreatePWS(nullptr); });
    return w;
  }
};

TEST_F(reaper, AWorkSpaceSurvivesFourPassesAndGoesAtTheFifth) {
  PWS *w = idle_pws();
  for (int pass = 1; pass <= pws_hold_passes; ++pass) {
    reaping_pass();
    ASSERT_TRUE(pws_listed(w)) << "reaped at pass " << pass;
    EXPECT_EQ(w->hold_count, pws_hold_passes - pass);
  }
  reaping_pass();
  EXPECT_EQ(pws_count(), 0);
  EXPECT_EQ(thread_slots(), 0) << "its thread slot goes with it";
}

TEST_F(reaper, WhatKeepsAnIdleWorkSpace) {
  struct Case {
    const char *what;
    void (*hold)(PWS *w);
    bool reaped;
  };
  const Case cases[] = {
      {"nothing", [](PWS *) {}, true},
      {"a user", [](PWS *w) { pws_use(w, +1); }, false},
      {"the host", [](PWS *w) { globals_block()->host_held_pws = w; }, false},
      {"a window", [](PWS *w) { w->hwnd = w; }, false},
      {"a busy run state", [](PWS *) { globals_block()->run_state.store(1); }, false},
      {"shutting down", [](PWS *) { globals_block()->run_state.store(gb_shutting_down); }, true},
  };
  for (const Case &c : cases) {
    reset();
    PWS *w = idle_pws();
    w->hold_count = 0;
    c.hold(w);
    for (int i = 0; i < 10; ++i) reaping_pass();
    EXPECT_EQ(!pws_listed(w), c.reaped) << c.what;
    if (pws_listed(w)) {
      w->hwnd = nullptr;
      w->use_count.store(0);
    }
    globals_block()->run_state.store(gb_running);
  }
}

TEST_F(reaper, TheHostForgetsEachWorkSpaceBeforeItIsDestroyed) {
  std::vector<PWS *> made;
  for (int i = 0; i < 3; ++i) made.push_back(idle_pws());
  for (PWS *w : made) w->hold_count = 0;
  host_requests_clear();
  reaping_pass();
  EXPECT_EQ(pws_count(), 0);
  std::vector<PWS *> forgotten;
  for (int i = 0; i < host_request_count(); ++i) {
    host_request r{};
    ASSERT_EQ(host_request_at(i, &r), 0);
    if (r.service != host_svc_forget_pws) continue;
    EXPECT_EQ(r.arg, forgotten.empty() ? 0 : 1) << "0 for the first of the pass only";
    forgotten.push_back(r.pws);
  }
  EXPECT_EQ(forgotten, std::vector<PWS *>(made.rbegin(), made.rend())) << "list order";
}

TEST_F(reaper, AParentInUseKeepsItsChildAndTheChildKeepsTheParent) {
  PWS *parent = nullptr, *child = nullptr;
  on_thread([&] {
    parent = CreatePWS(nullptr);
    child = CreatePWS(parent);
  });
  parent->hold_count = child->hold_count = 0;
  pws_use(parent, +1);
  for (int i = 0; i < 3; ++i) reaping_pass();
  EXPECT_TRUE(pws_listed(child));
  EXPECT_EQ(child->parent_pws, parent);

  pws_use(parent, -1);
  reaping_pass();  // the parent is idle: the child is let go and reaped, then the parent
  reaping_pass();
  EXPECT_EQ(pws_count(), 0);
}

TEST_F(reaper, APassWithinTwoSecondsOfTheLastDoesNothing) {
  struct Case {
    int64_t after;
    bool runs;
  };
  const Case cases[] = {{0, false}, {2, false}, {3, true}, {-100, false}};
  for (const Case &c : cases) {
    reset();
    PWS *w = idle_pws();
    global_block *gb = globals_block();
    gb->host_clock.store(gb->last_reap.load() + c.after);
    CleanupPWS();
    EXPECT_EQ(w->hold_count, c.runs ? pws_hold_passes - 1 : pws_hold_passes) << c.after;
  }
}

TEST_F(reaper, CreatePwsRunsAPassWhenTheLastIsOverAMinuteOld) {
  struct Case {
    int64_t after;
    bool runs;
  };
  const Case cases[] = {{60, false}, {61, true}};
  for (const Case &c : cases) {
    reset();
    PWS *old = idle_pws();
    global_block *gb = globals_block();
    gb->host_clock.store(gb->last_reap.load() + c.after);
    on_thread([] { CreatePWS(nullptr); });
    EXPECT_EQ(old->hold_count, c.runs ? pws_hold_passes - 1 : pws_hold_passes) << c.after;
    if (c.runs) {
      EXPECT_EQ(gb->last_reap.load(), gb->host_clock.load());
    }
  }
}

TEST_F(reaper, ThePassCreatePwsRunsSparesTheParentItWasGiven) {
  PWS *parent = idle_pws();
  parent->hold_count = 0;
  global_block *gb = globals_block();
  gb->host_clock.store(gb->last_reap.load() + 61);
  PWS *c = nullptr;
  on_thread([&] { c = CreatePWS(parent); });
  ASSERT_TRUE(pws_listed(parent));
  EXPECT_EQ(c->parent_pws, parent);
}

TEST_F(reaper, ADamagedUseCountIsResetWithAMessage) {
  PWS *w = idle_pws();
  w->use_count.store(101);
  reaping_pass();
  EXPECT_EQ(w->use_count.load(), 1);
  int i = logged("PWS use count >100");
  ASSERT_GE(i, 0);
  EXPECT_EQ(msg_log_flags(i), 0x800004u);
  EXPECT_TRUE(pws_listed(w));

  msg_log_clear();
  w->use_count.store(100);
  reaping_pass();
  EXPECT_EQ(logged("PWS use count >100"), -1);
  EXPECT_EQ(w->use_count.load(), 100);
  w->use_count.store(0);
}

TEST_F(reaper, MoreThanAHundredWorkSpacesAreReportedOnce) {
  on_thread([] {
    for (int i = 0; i <= pws_live_limit; ++i) CreatePWS(nullptr);
  });
  reaping_pass();
  global_block *gb = globals_block();
  EXPECT_EQ(gb->reap_count, pws_live_limit + 1);
  const char *notice = "More than 100 active PWS structs. Exit Vanta now.";
  int i = logged(notice);
  ASSERT_GE(i, 0);
  EXPECT_EQ(msg_log_flags(i), 0x800004u);
  msg_log_clear();
  reaping_pass();
  EXPECT_EQ(logged(notice), -1) << "once per process";
}

TEST_F(reaper, TheHostsRepeatBitWalksUntilTheCountIsDown) {
  on_thread([] {
    for (int i = 0; i <= pws_live_limit; ++i) CreatePWS(nullptr);
  });
  globals_block()->host_flags.store(gb_host_repeat_reap);
  reaping_pass();  // four walks use up the hold counts, the fifth reaps
  EXPECT_EQ(pws_count(), 0);
  EXPECT_EQ(logged("More than 100 active PWS structs"), -1);
}

}  // namespace
