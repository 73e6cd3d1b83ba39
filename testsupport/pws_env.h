// Test support for the work-space tests: a clean process state before each test (no work
// spaces, an empty thread table, an empty message log, the host's words at rest) and small
// helpers to look at the list and the thread table.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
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
int pws_count();

bool pws_listed(const PWS *w);

// Used slots of the thread table.
int thread_slots();

// Destroys every work space (whatever holds it) and empties the thread table. The lock
// registry's refresh thread, started by a test's first record lock, keeps a work space of its
// own for good: it is ended first, or it could make that work space while these go.
void destroy_all_pws();

// Every test starts with no work spaces and the host's words at rest, and its messages in an
// empty log.
class pws_env : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset();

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
