// Pooled screen threads: two screens typed into at once, each in a thread of its own; idle
// threads reused lowest slot first; the cap of 100 with the queue beyond it; a modal caller
// held until its screen ends; a hand-over that the caller waits for however long it takes;
// and a shutdown that ends and joins every thread and leaves no lock set.
#include <gtest/gtest.h>
#include <algorithm>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "common/record.h"
#include "global_block.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/field.h"
#include "screen/defs/screen_source.h"
#include "screen/nav/nav_loop.h"
#include "screen/run/open_screen.h"
#include "screen/run/screen_library.h"
#include "screen/run/screen_thread.h"
#include "testsupport/db_fixture.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"

namespace {

constexpr uint16_t ev_enter = 1, ev_esc = 6, key_enter = 13, key_esc = 27;

// A screen of two prompts and no handlers: what runs is the pool, not a screen program.
const char pool_screen[] = R"(screen PoolTest
number 9200
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
prompt CITY
  text "City"
  patch 10 30 60 18
  picture "**********"
  mask 70 30 120 18
)";

// The prompt input of these tests: each work space takes its own steps and, with none, waits
// for the test (idle) until it gives one or the pool shuts down.
struct step {
  uint16_t event, key;
  std::string text;
};
struct desk_state {
  std::mutex m;
  std::condition_variable cv;
  std::map<PWS *, std::deque<step>> steps;
  std::map<PWS *, int> waiting;  // inputs each work space is waiting in now (0 or 1)
  std::map<PWS *, int> ended;    // 1 once its screen asked for no more input
} desk;

int32_t desk_input(PWS *w, uint16_t) {
  std::unique_lock<std::mutex> g(desk.m);
  desk.waiting[w] = 1;
  desk.cv.notify_all();
  // In slices: the run state that ends the wait wakes nobody.
  while (desk.steps[w].empty() && globals_block()->run_state.load() != gb_shutting_down)
    desk.cv.wait_for(g, std::chrono::milliseconds(20));
  desk.waiting[w] = 0;
  desk.cv.notify_all();
  if (desk.steps[w].empty()) {
    w->pws_flags3 |= pws3_quit_now;  // shut down while waiting: the screen ends at once
    w->pmt_ctl.exit_code = 0;
    desk.ended[w] = 1;
    return 0;
  }
  const step s = desk.steps[w].front();
  desk.steps[w].pop_front();
  w->pmt_ctl.exit_code = s.event;
  w->pmt_ctl.end_key = s.key;
  if (s.event == ev_esc) desk.ended[w] = 1;
  if (!s.text.empty() && w->screen_data && w->cur_prompt) {
    fld_put_copy(w->screen_data, static_cast<int16_t>(w->cur_prompt),
                 static_cast<int16_t>(std::max<uint16_t>(w->cur_line, 1)), s.text.c_str());
    w->pws_flags1 |= pws1_value_changed;
  }
  return 1;
}

void give(PWS *w, uint16_t event, uint16_t key, const char *text = "") {
  std::lock_guard<std::mutex> g(desk.m);
  desk.steps[w].push_back(step{event, key, text});
  desk.cv.notify_all();
}

// Waits until w waits for input with nothing given (bounded, so a fault fails, never hangs).
bool until_waiting(PWS *w) {
  std::unique_lock<std::mutex> g(desk.m);
  return desk.cv.wait_for(g, std::chrono::seconds(10),
                          [&] { return desk.waiting[w] == 1 && desk.steps[w].empty(); });
}

bool until_ended(PWS *w) {
  std::unique_lock<std::mutex> g(desk.m);
  return desk.cv.wait_for(g, std::chrono::seconds(10), [&] { return desk.ended[w] == 1; });
}

std::string value_of(PWS *w, int16_t prompt) {
  const char *t = fld_text(w->screen_data, prompt, 1);
  return std::string(t, std::strcspn(t, "\xFF"));
}

// A work space waiting for input, looked for over about ten seconds; null when none waits.
PWS *some_waiting() {
  PWS *w = nullptr;
  for (int i = 0; i < 10000 && !w; ++i) {
    {
      std::lock_guard<std::mutex> g(desk.m);
      for (auto &[p, waiting] : desk.waiting)
        if (waiting) w = p;
    }
    if (!w) win_sleep(1);
  }
  return w;
}

scr_pool_counts counts() {
  scr_pool_counts c{};
  scr_pool_state(&c);
  return c;
}

class screen_thread : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    reset_engine_tables();
    setenv("TMPDIR", folder.path().c_str(), 1);
    {
      std::lock_guard<std::mutex> g(desk.m);
      desk.steps.clear();
      desk.waiting.clear();
      desk.ended.clear();
    }
    nav_set_input(desk_input);
    nav_set_services(nullptr);
    scr_pool_install(nullptr);
    top = pws_preamble();
    ASSERT_NE(top, nullptr);
    ASSERT_NO_FATAL_FAILURE(open_company_and_system_library(folder));
    scr_output_init(&filed);
    ASSERT_EQ(scr_compile_text(&filed, "pool.scr", pool_screen, std::strlen(pool_screen), nullptr,
                               nullptr),
              scr_ok);
    ASSERT_EQ(scr_library_write(&filed, 1), scr_lib_ok);
    msg_log_clear();
  }
  void TearDown() override {
    EXPECT_EQ(scr_pool_shutdown(), 0);
    globals_block()->run_state.store(gb_running);
    scr_set_services(nullptr);
    nav_set_input(nullptr);
    scr_release_screen(top);
    scr_output_free(&filed);
    reset_engine_tables();
    pws_env::TearDown();
  }

  // Opens the pool screen without waiting for it; its work space once it asks for input.
  PWS *open() {
    screen(scr_open_by_name, 1, 0, "PoolTest");
    PWS *w = top->child_pws;  // the newest child: the hand-over made it before screen returned
    EXPECT_NE(w, nullptr);
    if (w) {
      EXPECT_TRUE(until_waiting(w));
    }
    return w;
  }

  // Ends w's screen and waits until its thread is idle again.
  void end(PWS *w) {
    const int32_t idle = counts().idle;
    give(w, ev_esc, key_esc);
    ASSERT_TRUE(until_ended(w));
    for (int i = 0; i < 10000 && counts().idle == idle; ++i) win_sleep(1);
    ASSERT_EQ(counts().idle, idle + 1);
  }

  static bool no_lock_set() {
    global_block *gb = globals_block();
    return gb->use_count_lock.load() == 0 && gb->reap_lock.load() == 0 &&
           gb->font_cache_lock.load() == 0;
  }

  DbFolder folder;
  ScriptGuard guard;
  scr_output filed{};
  PWS *top = nullptr;
};

TEST_F(screen_thread, TwoScreensRunAtOnceEachInItsOwnThreadAndTakeTheirOwnInput) {
  PWS *a = open();
  PWS *b = open();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(counts().threads, 2);
  EXPECT_EQ(counts().running, 2);
  EXPECT_EQ(a->parent_pws, top);
  EXPECT_EQ(b->parent_pws, top);

  // Typed into both while both stay open: each value lands in its own screen's data record.
  const uint16_t first = a->cur_prompt;
  ASSERT_NE(first, 0);
  EXPECT_EQ(b->cur_prompt, first);
  give(a, ev_enter, key_enter, "ALPHA");
  give(b, ev_enter, key_enter, "BRAVO");
  ASSERT_TRUE(until_waiting(a));
  ASSERT_TRUE(until_waiting(b));
  EXPECT_EQ(value_of(a, first), "ALPHA");
  EXPECT_EQ(value_of(b, first), "BRAVO");
  const uint16_t second = a->cur_prompt;
  EXPECT_NE(second, first);
  EXPECT_EQ(b->cur_prompt, second);
  give(b, ev_enter, key_enter, "BERN");
  ASSERT_TRUE(until_waiting(b));
  EXPECT_EQ(value_of(b, second), "BERN");
  EXPECT_EQ(value_of(a, second), "");

  end(a);
  end(b);
  EXPECT_EQ(counts().idle, 2);
  EXPECT_EQ(scr_pool_shutdown(), 0);
  EXPECT_EQ(counts().threads, 0);
  EXPECT_EQ(counts().idle, 0);
  EXPECT_TRUE(no_lock_set());
  EXPECT_EQ(msg_log_find("did not end"), -1);
}

TEST_F(screen_thread, AnIdleThreadIsReusedLowestSlotFirst) {
  PWS *s0 = open();
  PWS *s1 = open();
  PWS *s2 = open();
  ASSERT_TRUE(s0 && s1 && s2);
  global_block *gb = globals_block();
  end(s2);
  end(s0);
  EXPECT_EQ(gb->thread_idle[0], 1);
  EXPECT_EQ(gb->thread_idle[1], 0);
  EXPECT_EQ(gb->thread_idle[2], 1);
  EXPECT_EQ(gb->idle_threads, 2);

  PWS *next = open();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(gb->thread_idle[0], 0);  // slot 0 took it, slot 2 still waits
  EXPECT_EQ(gb->thread_idle[2], 1);
  EXPECT_EQ(counts().threads, 3);  // no thread was started for it
  end(next);
  end(s1);
  EXPECT_EQ(gb->idle_threads, 3);
}

TEST_F(screen_thread, TheHundredAndFirstScreenWaitsInTheQueueForAFreeThread) {
  std::vector<PWS *> open_now;
  for (int i = 0; i < gb_screen_threads; ++i) {
    PWS *w = open();
    ASSERT_NE(w, nullptr) << i;
    open_now.push_back(w);
  }
  EXPECT_EQ(counts().threads, gb_screen_threads);
  EXPECT_EQ(counts().idle, 0);

  // Every slot busy: the request is queued and screen() returns; nothing is overwritten.
  PWS *before = top->child_pws;
  screen(scr_open_by_name, 1, 0, "PoolTest");
  EXPECT_EQ(counts().queued, 1);
  EXPECT_EQ(counts().threads, gb_screen_threads);
  EXPECT_EQ(top->child_pws, before);

  // The first thread to come free runs it.
  give(open_now[7], ev_esc, key_esc);
  ASSERT_TRUE(until_ended(open_now[7]));
  PWS *queued = nullptr;
  for (int i = 0; i < 10000 && !queued; ++i) {
    if (top->child_pws != before && top->child_pws != nullptr) queued = top->child_pws;
    win_sleep(1);
  }
  ASSERT_NE(queued, nullptr);
  ASSERT_TRUE(until_waiting(queued));
  EXPECT_EQ(counts().queued, 0);
  EXPECT_EQ(counts().threads, gb_screen_threads);
  EXPECT_EQ(counts().idle, 0);
  for (PWS *w : open_now)
    if (w != open_now[7]) give(w, ev_esc, key_esc);
  give(queued, ev_esc, key_esc);
  EXPECT_TRUE(scr_pool_wait_quiet(30000));
  EXPECT_EQ(counts().idle, gb_screen_threads);
}

TEST_F(screen_thread, AModalCallerWaitsUntilItsScreenHasEnded) {
  std::atomic<bool> returned{false};
  PWS *caller_pws = nullptr;
  std::thread caller([&] {
    caller_pws = pws_preamble();
    screen(scr_open_by_name | scr_open_modal, 1, 0, "PoolTest");
    returned.store(true);
  });
  PWS *w = some_waiting();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->parent_pws, nullptr);
  EXPECT_EQ(w->parent_pws->modal_wait, 1);
  give(w, ev_enter, key_enter, "MODAL");
  ASSERT_TRUE(until_waiting(w));
  EXPECT_FALSE(returned.load());  // its screen still runs
  give(w, ev_esc, key_esc);
  caller.join();
  EXPECT_TRUE(returned.load());
  EXPECT_TRUE(scr_pool_wait_quiet(10000));
  scr_release_screen(caller_pws);
}

TEST_F(screen_thread, TheCallerWaitsForTheHandOverHoweverLongTheThreadTakes) {
  // The thread cannot take its copies while the use-count lock is held (its new work space is
  // counted in under it); the lock is taken as the caller announces the screen.
  global_block *gb = globals_block();
  scr_services s{};
  s.screen_note = [](int32_t what, const void *) {
    if (what == 0) win_spin_lock(&globals_block()->use_count_lock);
  };
  scr_pool_install(&s);
  std::atomic<bool> returned{false};
  PWS *caller_pws = nullptr;
  std::thread caller([&] {
    caller_pws = pws_preamble();
    screen(scr_open_by_name, 1, 0, "PoolTest");
    returned.store(true);
  });
  // Well past the 99 ms a caller used to give the thread before it went on regardless.
  for (int i = 0; i < 150 && !returned.load(); ++i) win_sleep(1);
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(counts().running, 1);
  win_spin_unlock(&gb->use_count_lock);
  caller.join();
  EXPECT_TRUE(returned.load());
  PWS *w = some_waiting();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->screen_name, "POOLTEST");
  give(w, ev_esc, key_esc);
  EXPECT_TRUE(scr_pool_wait_quiet(10000));
  scr_release_screen(caller_pws);
}

TEST_F(screen_thread, ShutdownEndsIdleAndBusyThreadsAndRefusesNewScreens) {
  PWS *busy = open();
  PWS *idle = open();
  ASSERT_TRUE(busy && idle);
  end(idle);
  EXPECT_EQ(counts().idle, 1);
  EXPECT_EQ(scr_pool_shutdown(), 0);  // the busy screen's wait ends with the run state
  EXPECT_EQ(counts().threads, 0);
  EXPECT_EQ(counts().idle, 0);
  EXPECT_EQ(globals_block()->run_state.load(), gb_shutting_down);
  EXPECT_TRUE(no_lock_set());
  for (int i = 0; i < gb_screen_threads; ++i) EXPECT_EQ(globals_block()->thread_events[i], nullptr);

  // While shutting down a new screen is dropped, never run, and the caller is not held.
  PWS *before = top->child_pws;
  screen(scr_open_by_name | scr_open_modal, 1, 0, "PoolTest");
  EXPECT_EQ(top->child_pws, before);
  EXPECT_EQ(counts().threads, 0);
}

}  // namespace
