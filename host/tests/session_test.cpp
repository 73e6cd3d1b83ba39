// The session harness against the real host headless: a company made from screen sources,
// screens opened by name in screen threads and typed into (two at once), values read back,
// a question answered from the script, a PNG taken, the faults of a bad company or screen, a
// host that stops answering, and a shutdown that joins every thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/library_ids.h"
#include "global_block.h"
#include "host.h"
#include "host/host_window.h"
#include "host/session.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/window.h"
#include "platform/win/thread.h"
#include "pws.h"
#include "rt/error.h"
#include "rt/sysbase.h"
#include "screen/run/screen_thread.h"
#include "testsupport/script_guard.h"

namespace {

namespace fs = std::filesystem;

// The desk screen: a name and a city, and a start handler of the test's library that asks.
const char desk_screen[] = R"(screen Desk
number 9300
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
prompt CTY
  text "City"
  patch 10 30 60 18
  picture "**********"
  mask 70 30 120 18
)";

const char asking_screen[] = R"(screen Asking
number 9301
libraries probe
when (sn) probe,ask
prompt ANSWER
  text "Answer"
  patch 10 10 60 18
  picture "X"
  mask 70 10 20 18
)";

// The test's screen program: asks at the start and keeps the answer in the prompt.
std::atomic<int32_t> asked{-1};
int32_t ask(const char *) {
  asked.store(msg_ask(0, "Print the list now?", 0, 0));
  return 0;
}
const sb_export probe_exports[] = {{1, "ask", ask}};

constexpr uint16_t ev_enter = 1, ev_esc = 6;

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/vanta_session_XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

std::string value(session *s, PWS *w, uint16_t prompt) {
  char buf[100];
  return session_value(s, w, prompt, 1, buf, sizeof buf);
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    msg_log_clear();
    msg_script_clear();
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, 1), sb_ok);
    setenv("TMPDIR", company.path().c_str(), 1);
    const char *sources[] = {desk_screen, asking_screen};
    ASSERT_EQ(session_make_company(company.path().c_str(), "ACME", sources, 2), session_ok)
        << msg_log_text(0);
  }
  void TearDown() override {
    if (s) {
      EXPECT_EQ(session_stop(s), 0);
    }
    s = nullptr;
    host_set_answer_limit(0);
    sb_unregister_exports(lib_probe);
    msg_script_clear();
  }

  void start(int32_t input = session_input_keys) {
    session_options o{};
    o.company = company.path().c_str();
    o.input = input;
    ASSERT_EQ(session_start(&o, &s), session_ok) << msg_log_text(0);
  }

  Folder company;
  ScriptGuard guard;
  session *s = nullptr;
};

TEST_F(Session, TwoScreensAreTypedIntoAtOnceAndShutDownCleanly) {
  // Steps: the test gives one screen a whole prompt input while the other is typed into, which
  // only the session's own input takes; keys mode for two screens is in the test below.
  start(session_input_steps);
  PWS *a = nullptr, *b = nullptr;
  ASSERT_EQ(session_open(s, "desk", &a), session_ok);
  ASSERT_EQ(session_open(s, "DESK", &b), session_ok);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  scr_pool_counts c{};
  scr_pool_state(&c);
  EXPECT_EQ(c.threads, 2);
  EXPECT_EQ(c.running, 2);
  EXPECT_NE(host_window_of(a), nullptr);
  EXPECT_NE(host_window_of(a), host_window_of(b));

  // Keys as a person types them: characters, Backspace, Enter. Each screen keeps its own.
  const uint16_t first = a->cur_prompt;
  ASSERT_NE(first, 0);
  ASSERT_EQ(session_keys(s, a, "ACMF\bE\r"), session_ok);
  ASSERT_EQ(session_step(s, b, ev_enter, 13, "BOLT"), session_ok);
  EXPECT_EQ(session_wait(s, a, session_wait_ms), session_idle);
  EXPECT_EQ(session_wait(s, b, session_wait_ms), session_idle);
  EXPECT_EQ(value(s, a, first), "ACME");
  EXPECT_EQ(value(s, b, first), "BOLT");
  const uint16_t next = a->cur_prompt;
  EXPECT_NE(next, first);
  EXPECT_TRUE(next == session_prompt(s, a, "cty") || next == session_prompt(s, a, "NAME"));
  ASSERT_EQ(session_keys(s, a, "Bern\n"), session_ok);
  EXPECT_EQ(session_wait(s, a, session_wait_ms), session_idle);
  EXPECT_EQ(value(s, a, next), "Bern");
  EXPECT_EQ(value(s, b, next), "");
  // A screen that waits for input holds no paint lock: the window may paint it meanwhile.
  EXPECT_EQ(a->dc_lock.load(), 0u);
  EXPECT_EQ(b->dc_lock.load(), 0u);

  // A picture of each screen's window and of the main window.
  const std::string shot = company.path() + "/desk.png";
  ASSERT_EQ(session_screenshot(s, a, shot.c_str()), session_ok);
  std::ifstream png(shot, std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_EQ(session_screenshot(s, nullptr, (company.path() + "/all.png").c_str()), session_ok);

  ASSERT_EQ(session_keys(s, a, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s, a, session_wait_ms), session_ended);
  EXPECT_EQ(host_window_of(a), nullptr);  // the host closed its window
  EXPECT_EQ(session_wait(s, b, 10), session_idle);

  // b still waits for input: shutting down ends it and joins both threads.
  EXPECT_EQ(session_stop(s), 0);
  s = nullptr;
  scr_pool_state(&c);
  EXPECT_EQ(c.threads, 0);
  global_block *gb = globals_block();
  EXPECT_EQ(gb->use_count_lock.load(), 0u);
  EXPECT_EQ(gb->reap_lock.load(), 0u);
  EXPECT_EQ(gb->run_state.load(), gb_running);
  EXPECT_EQ(msg_log_find("did not"), -1) << msg_log_text(0);
}

TEST_F(Session, AQuestionIsAnsweredFromTheScript) {
  start();
  session_answer("N");
  PWS *w = nullptr;
  asked.store(-1);
  ASSERT_EQ(session_open(s, "ASKING", &w), session_ok);
  EXPECT_EQ(asked.load(), 0);
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_NE(msg_log_find("Print the list now?"), -1);
}

// The screen programs are modules of the build's own modules folder: a handler a screen names
// is found once the session runs, the module loaded by its name from the library table; the
// user given is the one signed on.
TEST_F(Session, ScreenProgramModulesLoadFromTheBuildsFolderAndTheUserIsSignedOn) {
  uint16_t ordinal = 0;
  sb_set_module_folder(nullptr);
  ASSERT_EQ(sb_export_ordinal(lib_billing, "ini", &ordinal), sb_no_library)
      << "not loaded before the session";
  session_options o{};
  o.company = company.path().c_str();
  o.user = "CLERK";
  ASSERT_EQ(session_start(&o, &s), session_ok) << msg_log_text(0);
  EXPECT_STREQ(globals_block()->user_name, "CLERK");
  ASSERT_EQ(sb_export_ordinal(lib_billing, "ini", &ordinal), sb_ok);
  EXPECT_EQ(ordinal, 1);
  EXPECT_EQ(sb_export_ordinal(lib_billing, "no_such_handler", &ordinal), sb_no_export);
  EXPECT_EQ(session_stop(s), 0);
  s = nullptr;
  EXPECT_STREQ(globals_block()->user_name, "") << "signed off at the end";
}

TEST_F(Session, FaultsOfTheCompanyAndOfTheScreenAreSaid) {
  // No database in the folder.
  Folder empty;
  session_options o{};
  o.company = empty.path().c_str();
  EXPECT_EQ(session_start(&o, &s), session_no_company);
  EXPECT_EQ(s, nullptr);
  // No libraries where they are said to be.
  o.company = company.path().c_str();
  o.libraries = empty.path().c_str();
  EXPECT_EQ(session_start(&o, &s), session_no_library);
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(host_window_running());

  start();
  PWS *w = nullptr;
  msg_log_clear();
  EXPECT_EQ(session_open(s, "NO SUCH SCREEN", &w), session_not_found);
  EXPECT_EQ(w, nullptr);
  EXPECT_NE(msg_log_find("?Can't find screen NO SUCH SCREEN"), -1);
  // Calls about a screen the session did not open are refused.
  PWS stranger{};
  EXPECT_EQ(session_step(s, &stranger, ev_esc, 27, nullptr), session_refused);
  EXPECT_EQ(session_wait(s, &stranger, 1), session_refused);
  // A second session while one runs is refused.
  session *other = nullptr;
  EXPECT_EQ(session_start(&o, &other), session_refused);
}

// Holds the host thread inside its handling of a key until released.
std::atomic<int> host_blocked{0};
std::atomic<bool> release_host{false};
int32_t blocking_hook(PWS *, uint16_t, uint16_t, int32_t, int32_t) {
  host_blocked.store(1);
  for (int i = 0; i < 10000 && !release_host.load(); ++i) win_sleep(1);
  return 1;
}

TEST_F(Session, AHostThatStopsAnsweringNeverHoldsAScreenThread) {
  // Steps: the screen must be ended while the host thread is stuck, and typed keys would wait
  // in that very host thread; a step reaches the screen past it.
  start(session_input_steps);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s, "DESK", &w), session_ok);
  host_set_answer_limit(50);
  host_blocked.store(0);
  release_host.store(false);
  host_set_key_hook(blocking_hook);
  ASSERT_EQ(ui_queue_key(host_window_of(w), 'x', 0), ui_ok);
  for (int i = 0; i < 10000 && !host_blocked.load(); ++i) win_sleep(1);
  ASSERT_EQ(host_blocked.load(), 1);

  // The screen ends while the host is stuck: its sync and window hand-shakes are let go.
  ASSERT_EQ(session_step(s, w, ev_esc, 27, nullptr), session_ok);
  EXPECT_EQ(session_wait(s, w, session_wait_ms), session_ended);
  EXPECT_GE(host_unanswered(), 1);
  EXPECT_NE(msg_log_find("did not answer in time"), -1);
  release_host.store(true);
  host_set_key_hook(nullptr);
}

TEST_F(Session, TheHostProgramRunsATourHeadless) {
  const std::string tour = company.path() + "/tour.txt";
  std::ofstream(tour) << "# the desk, typed into\nkeys ACME\\r\nwait\nshot desk\nkeys \\e\nwait\n";
  const std::string shots = company.path() + "/shots";
  fs::create_directories(shots);
  const std::string cmd = std::string(VANTA_HOST_EXE) + " --tour " + tour + " --shots " + shots +
                          " " + company.path() + " DESK > " + company.path() + "/out.txt 2>&1";
  unsetenv("DISPLAY");
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(fs::exists(shots + "/desk.png"));
  // A bad command line says how to call it.
  EXPECT_NE(std::system((std::string(VANTA_HOST_EXE) + " > /dev/null 2>&1").c_str()), 0);
}

}  // namespace

namespace {

TEST_F(Session, KeysGoThroughTheScreensWindowToItsKeyWait) {
  start(session_input_keys);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s, "DESK", &w), session_ok);
  ASSERT_EQ(session_wait(s, w, session_wait_ms), session_idle);
  const uint16_t first = w->cur_prompt;
  // The way of the keys: window, host thread, key queue, key wait, field editor, data record.
  ASSERT_EQ(session_keys(s, w, "ACME\r"), session_ok);
  EXPECT_EQ(session_wait(s, w, session_wait_ms), session_idle);
  EXPECT_EQ(value(s, w, first), "ACME");
  EXPECT_NE(w->cur_prompt, first);  // Enter moved the cursor on
  EXPECT_EQ(w->dc_lock.load(), 0u) << "the key wait holds the paint lock";
  ASSERT_EQ(session_key(s, w, ui_key_escape), session_ok);
  EXPECT_EQ(session_wait(s, w, session_wait_ms), session_ended);
}

// What a person types into two screens at once, Backspace and both kinds of Enter among it,
// comes through each one's field editor whole and into its own screen only.
TEST_F(Session, KeysTypedIntoTwoScreensAtOnceAreAllKept) {
  start();
  PWS *a = nullptr, *b = nullptr;
  ASSERT_EQ(session_open(s, "DESK", &a), session_ok);
  ASSERT_EQ(session_open(s, "DESK", &b), session_ok);
  ASSERT_EQ(session_wait(s, a, session_wait_ms), session_idle);
  ASSERT_EQ(session_wait(s, b, session_wait_ms), session_idle);
  const uint16_t first = a->cur_prompt;
  ASSERT_EQ(session_keys(s, a, "ACMF\bE\r"), session_ok);
  ASSERT_EQ(session_keys(s, b, "BOLT\r"), session_ok);
  EXPECT_EQ(session_wait(s, a, session_wait_ms), session_idle);
  EXPECT_EQ(session_wait(s, b, session_wait_ms), session_idle);
  EXPECT_EQ(value(s, a, first), "ACME");
  EXPECT_EQ(value(s, b, first), "BOLT");
  const uint16_t next = a->cur_prompt;
  EXPECT_NE(next, first);
  ASSERT_EQ(session_keys(s, a, "Bern\n"), session_ok);
  EXPECT_EQ(session_wait(s, a, session_wait_ms), session_idle);
  EXPECT_EQ(value(s, a, next), "Bern");
  EXPECT_EQ(value(s, b, next), "");
  ASSERT_EQ(session_keys(s, a, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s, a, session_wait_ms), session_ended);
  EXPECT_EQ(session_wait(s, b, 10), session_idle);
}

// Holds the host thread while it hands a key over, then lets the key go on to the key queue.
int32_t holding_hook(PWS *, uint16_t, uint16_t, int32_t, int32_t) {
  host_blocked.store(1);
  for (int i = 0; i < 10000 && !release_host.load(); ++i) win_sleep(1);
  return 0;
}

TEST_F(Session, AKeyOnItsWayToTheKeyWaitIsNotIdle) {
  start(session_input_keys);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s, "DESK", &w), session_ok);
  host_blocked.store(0);
  release_host.store(false);
  host_set_key_hook(holding_hook);
  // Esc taken out of the window and not yet in the key queue: the screen waits for a key, the
  // window's queue and the key queue are empty, and still it is not idle.
  ASSERT_EQ(session_key(s, w, ui_key_escape), session_ok);
  for (int i = 0; i < 10000 && !host_blocked.load(); ++i) win_sleep(1);
  ASSERT_EQ(host_blocked.load(), 1);
  EXPECT_EQ(session_wait(s, w, 20), session_timeout);
  release_host.store(true);
  EXPECT_EQ(session_wait(s, w, session_wait_ms), session_ended);
  host_set_key_hook(nullptr);
}

}  // namespace

namespace {

// Automatic keystrokes take the same way into the field editor as typed ones, special keys
// (Enter, Esc) included; a screen the session does not hold takes none.
TEST_F(Session, AutomaticKeysFillTheScreenAsTypedKeysDo) {
  start(session_input_keys);
  PWS *w = nullptr;
  ASSERT_EQ(session_open(s, "DESK", &w), session_ok);
  ASSERT_EQ(session_wait(s, w, session_wait_ms), session_idle);
  const uint16_t first = w->cur_prompt;
  ASSERT_EQ(session_auto_keys(s, w, "ACME\r"), session_ok);
  EXPECT_EQ(session_wait(s, w, session_wait_ms), session_idle);
  const uint16_t second = w->cur_prompt;
  EXPECT_NE(second, first);
  ASSERT_EQ(session_auto_keys(s, w, "OSLO\r"), session_ok);
  EXPECT_EQ(session_wait(s, w, session_wait_ms), session_idle);
  EXPECT_EQ(value(s, w, first), "ACME");
  EXPECT_EQ(value(s, w, second), "OSLO");

  PWS *stranger = reinterpret_cast<PWS *>(&asked);
  EXPECT_EQ(session_auto_keys(s, stranger, "X"), session_refused);
  EXPECT_EQ(session_auto_keys(s, w, nullptr), session_refused);

  ASSERT_EQ(session_auto_keys(s, w, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s, w, session_wait_ms), session_ended);
}

}  // namespace
