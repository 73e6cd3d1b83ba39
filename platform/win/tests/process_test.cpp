// Starting programs by an argument vector and waiting for them; the special folders.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/process.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder under the temporary directory and removes it with its contents
// afterwards.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "win_proc_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Folds three outcomes into one number: the exit status as it is, -1000 - rc when the start fails
// and -2000 - rc when the wait fails. The vector is taken by value because the closing null that
// win_spawn needs is added to it.
int run(std::vector<const char *> argv) {
  argv.push_back(nullptr);
  int pid = 0, status = -1;
  int rc = win_spawn(argv.data(), &pid);
  if (rc != win_ok) return -1000 - rc;
  // There is no time limit, so this is only for programs that end by themselves.
  rc = win_process_wait(pid, win_wait_infinite, &status);
  return rc == win_ok ? status : -2000 - rc;
}

TEST_F(ProcessTest, ArgumentsPassLiterallyWithoutAShell) {
  // A shell would split this at the blank and run a second command after the ';'. Passed as one
  // argument it is simply a file name.
  const std::string odd = (dir_ / "a b;touch c").string();
  const std::string subst = (dir_ / "x$(touch pwned)`touch pwned2`").string();
  ASSERT_EQ(run({"touch", odd.c_str(), subst.c_str()}), 0);
  std::vector<std::string> made;
  for (const auto &e : fs::directory_iterator(dir_)) made.push_back(e.path().filename());
  std::sort(made.begin(), made.end());
  // Exactly two entries: nothing was split, and neither substitution was run or removed from the
  // name.
  EXPECT_EQ(made, (std::vector<std::string>{"a b;touch c", "x$(touch pwned)`touch pwned2`"}));
  // A substitution run by a shell would have made its file in the working folder, not in dir_,
  // hence the relative name.
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ProcessTest, ExitStatusAndStartFailures) {
  EXPECT_EQ(run({"true"}), 0);
  EXPECT_EQ(run({"false"}), 1);
  EXPECT_EQ(run({"/usr/bin/env", "true"}), 0) << "a path is used as it stands";
  // A program that can't be found is an error of the start itself and doesn't appear as a child's
  // exit status.
  EXPECT_EQ(run({"no-such-program-anywhere"}), -1000 - win_err_not_found);
  EXPECT_EQ(run({(dir_ / "missing").c_str()}), -1000 - win_err_not_found);
  // Starts nonzero to show that a refused start sets it to 0, so no stale pid is left for a later
  // wait or kill.
  int pid = 7;
  const char *empty[] = {nullptr};
  EXPECT_EQ(win_spawn(empty, &pid), win_err_invalid);
  EXPECT_EQ(pid, 0);
  EXPECT_EQ(win_spawn(nullptr, &pid), win_err_invalid);
}

TEST_F(ProcessTest, WaitTimesOutAndSeesAKill) {
  const char *argv[] = {"sleep", "30", nullptr};
  int pid = 0, status = -1;
  ASSERT_EQ(win_spawn(argv, &pid), win_ok);
  EXPECT_GT(pid, 0);
  EXPECT_EQ(win_process_wait(pid, 0, &status), win_wait_timeout);
  // A timeout leaves the child running and still waitable, which is why the same pid can be waited
  // for again here and after the kill.
  EXPECT_EQ(win_process_wait(pid, 20, &status), win_wait_timeout);
  kill(pid, SIGKILL);
  EXPECT_EQ(win_process_wait(pid, 5000, &status), win_ok);
  // Death by a signal is given as 128 plus its number, as shells do: 137 for SIGKILL.
  EXPECT_EQ(status, 128 + SIGKILL);
  EXPECT_EQ(win_process_wait(pid, 0, &status), win_err_invalid) << "already waited for";
  // The system's waitpid takes 0 for the caller's process group and -1 for any child, so letting
  // these through could collect some unrelated child.
  EXPECT_EQ(win_process_wait(0, 0, &status), win_err_invalid);
  EXPECT_EQ(win_process_wait(-1, 0, &status), win_err_invalid);
}

TEST_F(ProcessTest, StartedProgramsDoNotInheritBlockedSignals) {
  sigset_t term, old;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // A signal mask is passed on through fork and exec, so unless the start resets it the child
  // would never react to SIGTERM.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
  const char *argv[] = {"sleep", "30", nullptr};
  int pid = 0, status = -1;
  int rc = win_spawn(argv, &pid);
  // The old mask is put back before the result is checked, since a failing ASSERT leaves the test
  // at once.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_EQ(rc, win_ok);
  kill(pid, SIGTERM);
  EXPECT_EQ(win_process_wait(pid, 5000, &status), win_ok);
  // Still -1 means the wait gave up because SIGTERM had no effect. The child is then killed and
  // collected so it doesn't outlive the test.
  if (status == -1) {
    kill(pid, SIGKILL);
    win_process_wait(pid, win_wait_infinite, &status);
  }
  EXPECT_EQ(status, 128 + SIGTERM);
}

// Sets environment variables for one test and puts the old values back.
class EnvTest : public ProcessTest {
 protected:
  void TearDown() override {
    for (auto &[name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    ProcessTest::TearDown();
  }
  void set(const char *name, const char *value) {
    // Only the first change of a name records the old value. A second one would otherwise save the
    // test's own setting and restore that.
    if (!saved_.count(name)) {
      const char *old = getenv(name);
      // An empty optional means the variable was not set, which is different from being set to an
      // empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  std::string folder(win_folder which) {
    char out[1024];
    return win_special_folder(which, out, sizeof out) == win_ok ? out : "(error)";
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(EnvTest, SpecialFoldersFollowTheEnvironment) {
  const std::string home = dir_.string();
  set("HOME", home.c_str());
  // Cleared so that the settings of the machine running the test can't hide the defaults derived
  // from HOME.
  for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "TMPDIR"})
    set(v, nullptr);
  EXPECT_EQ(folder(win_folder_home), home);
  EXPECT_EQ(folder(win_folder_app_data), home + "/.local/share");
  EXPECT_EQ(folder(win_folder_config), home + "/.config");
  EXPECT_EQ(folder(win_folder_documents), home + "/Documents");
  EXPECT_EQ(folder(win_folder_temp), "/tmp");

  set("XDG_DATA_HOME", "/srv/data/");
  set("XDG_CONFIG_HOME", "/srv/conf");
  set("XDG_DOCUMENTS_DIR", "/srv/docs");
  set("TMPDIR", "/var/tmp//");
  EXPECT_EQ(folder(win_folder_app_data), "/srv/data") << "no trailing '/'";
  EXPECT_EQ(folder(win_folder_config), "/srv/conf");
  EXPECT_EQ(folder(win_folder_documents), "/srv/docs");
  EXPECT_EQ(folder(win_folder_temp), "/var/tmp");

  set("XDG_DATA_HOME", "relative/data");  // relative values are ignored
  set("TMPDIR", "");
  // A relative XDG_DATA_HOME and an empty TMPDIR are both treated as if they were not set.
  EXPECT_EQ(folder(win_folder_app_data), home + "/.local/share");
  EXPECT_EQ(folder(win_folder_temp), "/tmp");

  set("HOME", "/");
  EXPECT_EQ(folder(win_folder_home), "/") << "the root keeps its '/'";
  set("HOME", "");
  EXPECT_NE(folder(win_folder_home), "") << "from the password database";
  // This also catches a failed call, since "(error)" would pass the check for non-empty text just
  // above.
  EXPECT_EQ(folder(win_folder_home)[0], '/');
}

TEST_F(EnvTest, DocumentsFromUserDirs) {
  const std::string home = dir_.string();
  set("HOME", home.c_str());
  set("XDG_DOCUMENTS_DIR", nullptr);
  set("XDG_CONFIG_HOME", nullptr);
  fs::create_directories(dir_ / ".config");
  {
    // The inner block closes the stream and so writes its buffer out before the folder is looked
    // up.
    std::ofstream f(dir_ / ".config/user-dirs.dirs");
    f << "# written by xdg-user-dirs-update\n"
         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  }
  // $HOME inside the file is replaced by the variable's value. The file is only consulted here
  // because XDG_DOCUMENTS_DIR itself is unset.
  EXPECT_EQ(folder(win_folder_documents), home + "/Dokumente");
  {
    std::ofstream f(dir_ / ".config/user-dirs.dirs");
    f << "XDG_DOCUMENTS_DIR=\"relative\"\n";
  }
  EXPECT_EQ(folder(win_folder_documents), home + "/Documents") << "a relative entry is ignored";
}

TEST_F(EnvTest, ShortBufferAndUnknownFolder) {
  set("HOME", "/home/someone");
  // "/home/someone" has 13 characters, so 14 bytes are an exact fit with the terminating zero, and
  // the size of 13 tried below is one too few.
  char out[14] = "junk";
  EXPECT_EQ(win_special_folder(win_folder_home, out, sizeof out), win_ok);
  EXPECT_STREQ(out, "/home/someone");
  EXPECT_EQ(win_special_folder(win_folder_home, out, 13), win_err_invalid);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(win_special_folder(static_cast<win_folder>(99), out, sizeof out), win_err_invalid);
  EXPECT_EQ(win_special_folder(win_folder_home, nullptr, 10), win_err_invalid);
}

}  // namespace
