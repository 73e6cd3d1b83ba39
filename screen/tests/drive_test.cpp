// Driving a screen from another thread: a print run whose report screen never comes ends with
// its message at the deadline, and one whose screen comes takes its keys and answers its
// question; a driven `order` call by name marks its screen done and clears the busy mark with a
// bad number too; the screen's idle task and its own handlers never run beside a driven handler;
// the key wait lets the handler lock go; every wait ends at its deadline saying what did not
// happen; and the hold gives the work space back on every path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/input.h"
#include "common/pws_atomic.h"
#include "common/screen.h"
#include "global_block.h"
#include "input/auto_keys.h"
#include "input/key_wait.h"
#include "platform/ui/keys.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "screen/drive/drive.h"
#include "screen/run/functions.h"
#include "screen/run/open_screen.h"
#include "screen/tests/drive_module/section.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uint16_t key_stop = 27;  // ends a stand-in screen's thread (never typed by a driver)
constexpr uint16_t key_print = 313;
constexpr uint16_t key_leave = 319;

int64_t ms_since(steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// A screen that a thread of its own runs, as a pooled screen thread runs one: a work space
// under parent, a window, and its key wait. Each key it takes runs a handler of the stand-in
// program through the function runner (`print` for the print key, else `note`); the leave key
// takes the window down. The keys are kept in the order taken.
class screen_stub {
 public:
  ~screen_stub() { stop(); }

  void start(PWS *parent, const char *name, bool window = true, kw_idle_fn idle = nullptr) {
    thread_ = std::thread([this, parent, name = std::string(name), window, idle] {
      run(parent, name, window, idle);
    });
    while (!w_.load()) std::this_thread::sleep_for(milliseconds(1));
  }
  // Ends the thread once the keys queued before have been taken; its idle task has ended then.
  void stop() {
    if (!thread_.joinable()) return;
    inp_queue_key(w_.load(), key_stop, 0);
    thread_.join();
  }

  PWS *w() const { return w_.load(); }
  int own_runs() const { return own_runs_.load(); }
  std::vector<uint16_t> keys() {
    std::lock_guard<std::mutex> g(lock_);
    return keys_;
  }

 private:
  void run(PWS *parent, const std::string &name, bool window, kw_idle_fn idle) {
    PWS *me = CreatePWS(parent);
    std::snprintf(me->screen_name, sizeof me->screen_name, "%s", name.c_str());
    if (idle) me->lib_data[lib_slot::deferred_fn] = reinterpret_cast<void *>(idle);
    // Any handle will do: nothing here draws in the window.
    if (window) me->hwnd.store(this);
    w_.store(me);
    for (;;) {
      const uint16_t key = getachar(nullptr);
      if (key == key_stop) break;
      if (!key) continue;
      {
        std::lock_guard<std::mutex> g(lock_);
        keys_.push_back(key);
      }
      if (key == key_leave) {
        me->hwnd.store(nullptr);
        continue;
      }
      me->pmt_ctl.exit_code = me->run_event = 1;
      pmtfunc("0", "21", key == key_print ? "3" : "2", "", "1", fn_type_normal, nullptr);
      ++own_runs_;
    }
    // No task starts again once this thread left its key wait; the one running reads the slot
    // before it marks itself ended, and lets go of the work space just after.
    while (globals_block()->host_flags.load() & gb_host_idle_task) win_sleep(1);
    win_sleep(50);
    me->lib_data[lib_slot::deferred_fn] = nullptr;
    me->hwnd.store(nullptr);
  }

  std::thread thread_;
  std::atomic<PWS *> w_{nullptr};
  std::atomic<int> own_runs_{0};
  std::mutex lock_;
  std::vector<uint16_t> keys_;
};

// The run service of these tests: opens the report screen as the test says, or nothing.
struct report_plan {
  bool opens;
  const char *name;
  bool window;
};
report_plan plan{};
std::unique_ptr<screen_stub> report;
std::string program_run;  // func_arg as the service found it
int16_t modal_seen = -1;

void run_report_program() {
  PWS *w = pws_preamble();
  program_run = w->func_arg;
  modal_seen = w->modal_flag;
  if (!plan.opens) return;
  report = std::make_unique<screen_stub>();
  report->start(w, plan.name, plan.window);
}

// The idle task of the interleaving test.
std::atomic<int> ticks{0};
void ticking_idle() {
  drive_section(pws_preamble(), 1, 5);
  ++ticks;
}

class drive : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    home = pws_preamble();
    ASSERT_NE(home, nullptr);
    sb_set_module_folder(DRIVE_MODULE_DIR);
    scr_services s{};
    s.run_program = run_report_program;
    scr_set_services(&s);
    plan = {};
    program_run.clear();
    modal_seen = -1;
  }
  void TearDown() override {
    if (report) report->stop();
    report.reset();
    scr_set_services(nullptr);
    sb_set_module_folder(nullptr);
    pws_env::TearDown();
  }
  // A work space that no thread runs: nothing it is waited for ever comes.
  PWS *idle_pws() {
    PWS *t = CreatePWS(nullptr);
    PutPWS(home);
    return t;
  }

  ScriptGuard guard;
  PWS *home = nullptr;
};

TEST_F(drive, APrintRunWhoseReportScreenNeverComesEndsWithItsMessageAtTheDeadline) {
  struct Case {
    report_plan plan;
    const char *what;
  };
  const Case cases[] = {{{false, "", false}, "never opens"},
                        {{true, "ZRK115", false}, "opens without a window"},
                        {{true, "ZRK155", true}, "opens under another name"}};
  for (const Case &c : cases) {
    plan = c.plan;
    msg_log_clear();
    scr_drive_hold child;
    const auto start = steady_clock::now();
    EXPECT_EQ(scr_drive_run_program("zrk115", "ZRK115", "Y", 150, child.get()), drive_not_started)
        << c.what;
    EXPECT_GE(ms_since(start), 150) << c.what;
    EXPECT_FALSE(child.held()) << c.what;
    EXPECT_GE(logged("Report program zrk115 did not start."), 0) << c.what;
    EXPECT_EQ(program_run, "zrk115") << c.what;
    EXPECT_EQ(modal_seen, 1) << c.what;
    EXPECT_EQ(pws_preamble(), home) << c.what;
    if (report) report->stop();
    report.reset();
  }
}

TEST_F(drive, APrintRunTypesIntoTheReportScreenAndAnswersItsQuestion) {
  plan = {true, "zrk115", true};
  {
    scr_drive_hold child;
    ASSERT_EQ(scr_drive_run_program("zrk115", "ZRK115", "Y", 5000, child.get()), drive_ok);
    ASSERT_EQ(child.target(), report->w());
    EXPECT_TRUE(msg_driven(child.target()));
    EXPECT_EQ(scr_drive_key(child.get(), key_print), drive_ok);
    EXPECT_EQ(scr_drive_key(child.get(), key_leave), drive_ok);
    EXPECT_EQ(scr_drive_wait_closed(child.get()), drive_ok);
    // Read after the window went: the screen answered before it took the leave key.
    EXPECT_EQ(child.target()->last_doc_flag, 1);
  }
  EXPECT_FALSE(msg_driven(report->w()));
  const int asked = logged("Print the document");
  ASSERT_GE(asked, 0);
  EXPECT_EQ(msg_log_kind(asked), msg_kind_driven);
  EXPECT_STREQ(msg_log_answer(asked), "Y");
  EXPECT_LT(logged("did not start"), 0);
  report->stop();
  EXPECT_EQ(report->keys(), (std::vector<uint16_t>{key_print, key_leave}));
}

TEST_F(drive, ADrivenOrderCallWithABadNumberSetsItsDoneMarkAndClearsItsBusyMark) {
  struct Case {
    const char *number;
    int32_t result;       // the handler's
    const char *message;  // null: none
  };
  const Case cases[] = {
      {"1001", 1, nullptr}, {"12x", 0, "Order 12x not found."}, {"", 0, "Order  not found."}};
  screen_stub invoice;
  invoice.start(home, "SI");
  PWS *t = invoice.w();
  scr_drive_hold d(t, nullptr, 5000);
  ASSERT_EQ(scr_drive_wait_key(d.get()), drive_ok);
  for (const Case &c : cases) {
    msg_log_clear();
    pws_flag_clear(t->pws_flags11, pws11_painted);
    pws_flag_set(t->pws_flags3, pws3_driven_busy);
    int32_t result = -1;
    ASSERT_EQ(scr_drive_call(d.get(), "_boxinv", "order", c.number, &result), drive_ok);
    EXPECT_EQ(result, c.result) << c.number;
    EXPECT_EQ(scr_drive_wait_flag(d.get(), 11, pws11_painted, 1), drive_ok) << c.number;
    EXPECT_EQ(scr_drive_wait_flag(d.get(), 3, pws3_driven_busy, 0), drive_ok) << c.number;
    // The handler worked in the driven work space, and the driver has its own back.
    EXPECT_STREQ(t->last_doc_key, c.number);
    EXPECT_EQ(pws_preamble(), home);
    if (c.message)
      EXPECT_GE(logged(c.message), 0) << c.number;
    else
      EXPECT_LT(logged("not found"), 0) << c.number;
  }
}

TEST_F(drive, KeysAndTextsReachTheScreenThroughItsKeyWait) {
  screen_stub s;
  s.start(home, "SO");
  {
    scr_drive_hold d(s.w(), nullptr, 5000);
    ASSERT_EQ(scr_drive_type(d.get(), "AB"), drive_ok);
    ASSERT_EQ(scr_drive_key(d.get(), ui_key_f1), drive_ok);
    // A cursor request: the screen moves to prompt 5 and takes it as Enter.
    ASSERT_EQ(scr_drive_key(d.get(), ak_goto_prompt + 5), drive_ok);
    EXPECT_EQ(s.w()->cur_prompt.load(), 5);
    EXPECT_EQ(pws_preamble(), home);
  }
  s.stop();
  EXPECT_EQ(s.keys(), (std::vector<uint16_t>{'A', 'B', ui_key_f1, ui_key_enter}));
}

TEST_F(drive, AnIdleTaskTickingDuringADriveNeverInterleavesWithTheDrivenHandler) {
  ticks = 0;
  screen_stub s;
  s.start(home, "SI", true, ticking_idle);
  PWS *t = s.w();
  scr_drive_hold d(t, nullptr, 5000);
  // The screen's own handlers run too, for keys typed at its keyboard.
  std::thread keyboard([t] {
    for (int i = 0; i < 20; ++i) {
      inp_queue_key(t, 'a', 0);
      std::this_thread::sleep_for(milliseconds(15));
    }
  });
  int calls = 0;
  const auto start = steady_clock::now();
  while (ms_since(start) < 600 || ticks.load() < 3) {
    ASSERT_EQ(scr_drive_call(d.get(), "_boxinv", "note", nullptr, nullptr), drive_ok);
    ++calls;
    std::this_thread::sleep_for(milliseconds(2));
    ASSERT_LT(ms_since(start), 10000) << "the idle task stopped ticking";
  }
  keyboard.join();
  s.stop();
  EXPECT_GE(ticks.load(), 3);
  EXPECT_GE(s.own_runs(), 1);
  EXPECT_GT(calls, 10);
  EXPECT_EQ(t->launch_prompt, 0) << "overlapping stretches of work";
}

TEST_F(drive, TheKeyWaitLetsGoOfTheHandlerLockAndTakesItBackBeforeTheKeyGoesOut) {
  std::atomic<PWS *> screen_w{nullptr};
  std::atomic<uint16_t> got{0};
  std::atomic<uint32_t> levels_after{0};
  std::thread screen([&] {
    PWS *me = CreatePWS(home);
    // A handler that runs another, which waits for a key.
    scr_handler_lock(me, pws_wait_forever);
    scr_handler_lock(me, pws_wait_forever);
    screen_w = me;
    got = getachar(nullptr);
    levels_after = me->handler_owner.load() == win_thread_id() ? me->handler_depth : 0;
    scr_handler_unlock(me);
    scr_handler_unlock(me);
  });
  while (!screen_w.load()) std::this_thread::sleep_for(milliseconds(1));
  PWS *t = screen_w.load();
  ASSERT_EQ(scr_handler_lock(t, 5000), 1);
  inp_queue_key(t, 'k', 0);
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(got.load(), 0) << "the key went out while a driver held the lock";
  scr_handler_unlock(t);
  screen.join();
  EXPECT_EQ(got.load(), 'k');
  EXPECT_EQ(levels_after.load(), 2u);
  EXPECT_EQ(t->handler_owner.load(), 0u);
}

TEST_F(drive, EveryWaitEndsAtItsDeadlineSayingWhatDidNotHappen) {
  PWS *t = idle_pws();
  constexpr uint32_t deadline = 60;
  scr_drive_hold d(t, nullptr, deadline);
  ASSERT_EQ(d.result(), drive_ok);
  // Another thread's handler of the work space that does not end in time.
  std::atomic<bool> held{false}, release{false};
  std::thread handler([&] {
    scr_handler_lock(t, pws_wait_forever);
    held = true;
    while (!release.load()) std::this_thread::sleep_for(milliseconds(1));
    scr_handler_unlock(t);
  });
  while (!held.load()) std::this_thread::sleep_for(milliseconds(1));
  struct Case {
    const char *what;
    int32_t (*call)(scr_drive *);
    int32_t result;
  };
  const Case cases[] = {
      {"window", scr_drive_wait_window, drive_no_window},
      {"key wait", scr_drive_wait_key, drive_no_key_wait},
      {"flag", [](scr_drive *x) { return scr_drive_wait_flag(x, 11, pws11_painted, 1); },
       drive_no_flag},
      {"text", [](scr_drive *x) { return scr_drive_type(x, "A"); }, drive_no_key_wait},
      {"key", [](scr_drive *x) { return scr_drive_key(x, 13); }, drive_no_key_wait},
      {"child",
       [](scr_drive *x) {
         scr_drive c;
         return scr_drive_child(x, "ZRK115", &c);
       },
       drive_not_started},
      {"handler", [](scr_drive *x) { return scr_drive_call(x, "_boxinv", "note", "", nullptr); },
       drive_locked},
  };
  for (const Case &c : cases) {
    const auto start = steady_clock::now();
    EXPECT_EQ(c.call(d.get()), c.result) << c.what;
    EXPECT_GE(ms_since(start), deadline) << c.what;
  }
  release = true;
  handler.join();
  t->hwnd.store(this);
  EXPECT_EQ(scr_drive_wait_closed(d.get()), drive_not_closed);
  t->hwnd.store(nullptr);
  EXPECT_EQ(scr_drive_wait_flag(d.get(), 15, pws11_painted, 1), drive_no_flag);
  EXPECT_EQ(scr_drive_call(d.get(), "_boxinv", "no_such_handler", "", nullptr), drive_no_handler);
  EXPECT_EQ(t->handler_owner.load(), 0u);
  // Each result says what it is that did not happen.
  std::vector<std::string> texts;
  for (int32_t r = drive_ok; r <= drive_not_closed; ++r) {
    const std::string text = scr_drive_text(r);
    EXPECT_FALSE(text.empty() || text == "unknown") << r;
    for (const std::string &seen : texts) EXPECT_NE(text, seen) << r;
    texts.push_back(text);
  }
  EXPECT_EQ(texts[drive_not_started], "the report program did not start");
}

TEST_F(drive, TheHoldGivesTheWorkSpaceBackOnEveryPath) {
  PWS *t = idle_pws();
  const int16_t before = t->use_count.load();
  {
    scr_drive_hold d(t, nullptr, 10);
    ASSERT_EQ(d.result(), drive_ok);
    EXPECT_EQ(t->use_count.load(), before + 1);
    EXPECT_TRUE(msg_driven(t));
    EXPECT_EQ(scr_drive_wait_window(d.get()), drive_no_window);
    EXPECT_EQ(t->use_count.load(), before + 1);  // a failed wait keeps the hold
    PutPWS(t);
    EXPECT_EQ(msg_ask(0, "Asked while driven", 0, 0), 0);
    PutPWS(home);
    EXPECT_EQ(msg_log_kind(logged("Asked while driven")), msg_kind_driven);
  }
  EXPECT_EQ(t->use_count.load(), before);
  EXPECT_FALSE(msg_driven(t));
  EXPECT_EQ(pws_preamble(), home);
  // Nothing is held of a work space that is going, or of none.
  t->pws_flags11 |= pws11_destroying;
  {
    scr_drive_hold going(t);
    EXPECT_EQ(going.result(), drive_no_target);
    EXPECT_FALSE(going.held());
    scr_drive_hold none(nullptr);
    EXPECT_EQ(none.result(), drive_no_target);
    EXPECT_EQ(scr_drive_wait_window(none.get()), drive_no_target);
  }
  t->pws_flags11 &= ~pws11_destroying;
  EXPECT_EQ(t->use_count.load(), before);
}

}  // namespace
