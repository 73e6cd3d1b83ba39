// Test support for the work-space tests: a clean process state before each test (no work
// spaces, an empty thread table, an empty message log, the host's words at rest) and small
// helpers to look at the list and the thread table.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <functional>
#include <thread>

#include "global_block.h"
#include "pws.h"
#include "record/lock_registry.h"
#include "rt/error.h"
#include "rt/userprefs.h"

// Runs fn on a thread of its own and waits for it.
inline void on_thread(const std::function<void()> &fn) {
  std::thread(fn).join();
}

// Work spaces in the global list.
inline int pws_count() {
  int n = 0;
  for (PWS *p = globals_block()->pws_list; p; p = p->next_pws) ++n;
  return n;
}

inline bool pws_listed(const PWS *w) {
  for (PWS *p = globals_block()->pws_list; p; p = p->next_pws)
    if (p == w) return true;
  return false;
}

// Used slots of the thread table.
inline int thread_slots() {
  global_block *gb = globals_block();
  int n = 0;
  while (n < gb_threads && gb->thread_ids[n].load() != gb_thread_end) ++n;
  return n;
}

// Destroys every work space (whatever holds it) and empties the thread table. The lock
// registry's refresh thread, started by a test's first record lock, keeps a work space of its
// own for good: it is ended first, or it could make that work space while these go.
inline void destroy_all_pws() {
  lock_registry_stop();
  global_block *gb = globals_block();
  gb->host_held_pws = nullptr;
  while (PWS *w = gb->pws_list) {
    w->use_count.store(0);
    w->parent_pws = w->child_pws = nullptr;
    ASSERT_NE(DestroyPWS(w, nullptr), 0);
    ASSERT_NE(gb->pws_list, w) << "DestroyPWS left the work space in the list";
  }
  gb->thread_ids[0].store(gb_thread_end);
}

// Every test starts with no work spaces and the host's words at rest, and its messages in an
// empty log.
class pws_env : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    destroy_all_pws();
    global_block *gb = globals_block();
    gb->host_clock.store(1000);
    gb->last_reap.store(1000);  // no pass is due until a test moves the clock
    gb->host_flags.store(0);
    gb->run_state.store(gb_running);
    gb->fresh_blocks = 1;
    gb->install_flags = 0;
    gb->printers_scratch = 0;
    for (int svc = 0; svc < pws_svc_count; ++svc) pws_register_service(svc, nullptr, 0);
    pws_rearm_live_notice();
    msg_log_clear();
    msg_script_clear();
  }

  // Moves the host clock so that the next reaping pass runs.
  static void pass_due() {
    global_block *gb = globals_block();
    gb->host_clock.store(gb->last_reap.load() + 3);
  }
  static void reaping_pass() {
    pass_due();
    CleanupPWS();
  }

  // Index of the last log entry holding text, -1 when none.
  static int logged(const char *text) { return msg_log_find(text); }
};

// A clean process state as above, with the settings store loaded from an empty folder of the
// test's own (removed afterwards).
class settings_env : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    char name[] = "/tmp/vanta_settings_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    ASSERT_EQ(up_store_load(folder_.c_str()), up_ok);
  }
  void TearDown() override {
    up_store_unload();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    pws_env::TearDown();
  }
  std::string folder_;
};
