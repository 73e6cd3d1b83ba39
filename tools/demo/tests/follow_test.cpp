// Following the screen a screen opened (session_follow), as the host's tour does after Enter on
// a menu line: the opened screen is held and typed into, and after its end the next one opened
// is found, not the one that ended.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/thread.h"
#include "testsupport/demo_env.h"

namespace fs = std::filesystem;

namespace {

using demo_env::name_of;

constexpr char followscreen_prefix[] = "demo_follow_";

class FollowScreen : public demo_env::menu_session_test<followscreen_prefix> {};

TEST_F(FollowScreen, EachMenuLineOpensAScreenThatIsFollowedAndEndsBackOnTheMenu) {
  struct Case {
    const char *keys, *screen, *typed;
  };
  // After the first screen ends the menu is still on its first line.
  const Case cases[] = {{"\r", "PAINTDEMO", "CASH SALE 2\t"}, {"\t\r", "STEPTEST", "ACME\t"}};
  PWS *before = nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screen);
    ASSERT_EQ(session_keys(s_, menu_, c.keys), session_ok);
    PWS *child = nullptr;
    ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &child), session_idle);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child, before) << "the screen that ended was taken for the one just opened";
    EXPECT_EQ(name_of(child), c.screen);
    // Held: the session's own calls take it.
    EXPECT_EQ(session_keys(s_, child, c.typed), session_ok);
    EXPECT_EQ(session_wait(s_, child, session_wait_ms), session_idle);
    const fs::path shot = dir_ / (std::string(c.screen) + ".png");
    EXPECT_EQ(session_screenshot(s_, child, shot.c_str()), session_ok);
    EXPECT_TRUE(fs::exists(shot));
    // Esc ends it and the menu waits for its keys again.
    ASSERT_EQ(session_keys(s_, child, "\x1b"), session_ok);
    EXPECT_EQ(session_wait(s_, child, session_wait_ms), session_ended);
    EXPECT_EQ(session_wait(s_, menu_, session_wait_ms), session_idle);
    EXPECT_FALSE(session_has_ended(s_, menu_));
    before = child;
  }
}

TEST_F(FollowScreen, WithNothingOpenedItGivesUpInTimeAndRefusesWhatItDoesNotHold) {
  PWS *child = reinterpret_cast<PWS *>(1);
  const uint32_t start = win_time_ms();
  EXPECT_EQ(session_follow(s_, menu_, 50, &child), session_timeout);
  EXPECT_LT(win_time_ms() - start, session_wait_ms);
  EXPECT_EQ(child, nullptr);

  // A screen the session does not hold is never read.
  PWS *stranger = reinterpret_cast<PWS *>(&dir_);
  EXPECT_EQ(session_follow(s_, stranger, 50, &child), session_refused);
  EXPECT_EQ(session_follow(s_, nullptr, 50, &child), session_refused);
  EXPECT_EQ(session_follow(s_, menu_, 50, nullptr), session_refused);
  EXPECT_EQ(session_follow(nullptr, menu_, 50, &child), session_refused);
}

TEST_F(FollowScreen, FollowingAgainGivesTheSameRunningScreen) {
  ASSERT_EQ(session_keys(s_, menu_, "\r"), session_ok);
  PWS *first = nullptr, *again = nullptr;
  ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &first), session_idle);
  ASSERT_EQ(session_follow(s_, menu_, session_wait_ms, &again), session_idle);
  EXPECT_EQ(first, again);
}

// The host's tour: `follow` and `back` move between the opened screen and the menu, `window`
// pictures the main window; a line that can't be done fails the tour with its line number.
class Tour : public FollowScreen {
 protected:
  void SetUp() override {}  // the host program runs in a process of its own

  // Runs vanta_host on the tour's text; -> its exit status, *said its output.
  static int run(const std::string &name, const std::string &text, std::string *said) {
    const fs::path tour = dir_ / (name + ".txt"), out = dir_ / (name + ".out");
    std::ofstream(tour) << text;
    fs::create_directories(dir_ / "shots");
    const std::string cmd = "env -u DISPLAY " + std::string(VANTA_HOST_EXE) + " --tour " +
                            tour.string() + " --shots " + (dir_ / "shots").string() + " " +
                            (dir_ / "company").string() + " > " + out.string() + " 2>&1";
    const int r = std::system(cmd.c_str());
    std::ifstream in(out);
    std::ostringstream o;
    o << in.rdbuf();
    *said = o.str();
    return r;
  }
  static std::string bytes(const std::string &shot) {
    std::ifstream in(dir_ / "shots" / (shot + ".png"), std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
  }
};

TEST_F(Tour, FollowBackAndWindowPictureTheScreenTheyName) {
  std::string said;
  ASSERT_EQ(run("moves",
                "open MENU\nwait\nshot menu\nwindow main-menu\n"
                "keys \\r\nfollow\nwait\nshot opened\nwindow main-opened\n"
                "back\nshot menu-again\n",
                &said),
            0)
      << said;
  const std::string menu = bytes("menu"), opened = bytes("opened");
  ASSERT_FALSE(menu.empty());
  ASSERT_FALSE(opened.empty());
  EXPECT_NE(menu, opened) << "the shot after follow pictured the menu";
  EXPECT_NE(bytes("main-menu"), bytes("main-opened")) << "the main window does not show it";
  EXPECT_EQ(bytes("menu-again"), menu) << "back did not make the menu current";
}

TEST_F(Tour, ALineThatCannotBeDoneFailsTheTour) {
  struct Case {
    const char *name, *text, *said;
  };
  const Case cases[] = {
      {"back-at-top", "open MENU\nwait\nback\n", ":3: back"},
      {"nameless-window", "open MENU\nwindow\n", ":2: window needs a name"},
      {"unknown", "open MENU\nfrobnicate\n", ":2: unknown command frobnicate"},
      {"setting-without-value", "setting FORMS DESTINATION A\n", ":1: setting needs KEY = VALUE"},
      {"ledger-without-processor", "ledger cards\n", "no card processor was started"},
      {"nameless-pole", "pole\n", ":1: pole needs a name"},
      {"ledger-outside", "processor\nledger ../cards\n", "must stay inside the shots folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string said;
    EXPECT_NE(run(c.name, c.text, &said), 0);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// Picture names stay inside the shots folder: a name that climbs out, an absolute one and a
// link that leads out are refused, and nothing is written outside.
TEST_F(Tour, PictureNamesOutsideTheShotsFolderAreRefused) {
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  fs::create_directories(dir_ / "shots");
  std::error_code ec;
  fs::create_directory_symlink(outside, dir_ / "shots" / "out", ec);
  struct Case {
    const char *name, *shot;
  };
  const Case cases[] = {
      {"climbs", "../outside/x"},
      {"climbs-deeper", "a/../../outside/y"},
      {"climbs-and-comes-back", "a/../inside"},  // ".." is never taken, even when it stays in
      {"absolute", "/tmp/vanta-shot-outside"},
      {"through-a-link", "out/z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string said;
    EXPECT_NE(run(c.name, std::string("open MENU\nwait\nshot ") + c.shot + "\n", &said), 0);
    EXPECT_NE(said.find("must stay inside the shots folder"), std::string::npos) << said;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists("/tmp/vanta-shot-outside.png"));
  std::string said;
  EXPECT_EQ(run("inside", "open MENU\nwait\nshot menu-inside\n", &said), 0) << said;
  EXPECT_FALSE(bytes("menu-inside").empty());
}

// Mistakes on the command line are said before anything starts, with a non-zero status.
TEST_F(Tour, CommandLineMistakesAreRefusedAtTheStart) {
  const std::string host = "env -u DISPLAY " + std::string(VANTA_HOST_EXE) + " ";
  const std::string company = (dir_ / "company").string();
  struct Case {
    const char *name;
    std::string args, said;
  };
  const Case cases[] = {
      {"no screen", company, "usage: vanta_host"},
      {"missing shots folder", "--shots " + (dir_ / "no-such").string() + " " + company + " MENU",
       "the shots folder " + (dir_ / "no-such").string() + " does not exist"},
      {"check with a screen", "--check " + company + " MENU", "usage: vanta_host"},
      {"a work date that is no date", "--work-date 13/45/2026 " + company + " MENU",
       "--work-date 13/45/2026 is not a date"},
      {"a work date left out", company + " MENU --work-date", "usage: vanta_host"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / "cmdline.out";
    const int r = std::system((host + c.args + " > " + out.string() + " 2>&1").c_str());
    std::ifstream in(out);
    std::ostringstream o;
    o << in.rdbuf();
    EXPECT_NE(r, 0);
    EXPECT_NE(o.str().find(c.said), std::string::npos) << o.str();
  }
  EXPECT_FALSE(fs::exists(dir_ / "no-such"));
}

}  // namespace

namespace {

// The company's records are read through the session: a sample name by its code, nothing for
// a code that is not filed, and a refusal for a table the company does not have.
TEST_F(FollowScreen, TheSessionReadsTheCompanysRecordsByKey) {
  char out[200];
  const char *acme[] = {"ACME"};
  ASSERT_EQ(session_record(s_, "NAMES", acme, 1, out, sizeof out), session_ok);
  EXPECT_EQ(std::string(out), "Acme Hardware");
  const char *nobody[] = {"NOBODY"};
  EXPECT_EQ(session_record(s_, "NAMES", nobody, 1, out, sizeof out), session_not_found);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(session_record(s_, "NO SUCH TABLE", acme, 1, out, sizeof out), session_refused);
  EXPECT_EQ(session_record(s_, "NAMES", acme, 0, out, sizeof out), session_refused);
  EXPECT_EQ(session_record(nullptr, "NAMES", acme, 1, out, sizeof out), session_refused);
  msg_log_clear();  // the refusals may have said why
}

}  // namespace
