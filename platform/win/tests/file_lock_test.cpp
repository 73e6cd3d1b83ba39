// Byte-range locks: conflicts between handles of one process and of two processes, the record
// engine's ranges far past the end of the file, the Windows rules for a handle's own locks,
// and release on unlock, on close and when the holding process dies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win/file.h"
#include "platform/win/process.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t rw = win_open_read | win_open_write;
constexpr int64_t record_base = 100000000000000;   // record and area locks: base + key
constexpr int64_t whole_db_pos = 100000000000002;  // the whole database: this many bytes
constexpr int64_t whole_db_len = 100000000000000;

// A database file in a fresh folder, and two handles on it.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "win_lock_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "data.db").string();
    a_ = open();
    b_ = open();
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    if (a_) win_file_close(a_);
    if (b_) win_file_close(b_);
    fs::remove_all(dir_);
  }
  win_file *open(uint32_t mode = rw) {
    return win_file_open(path_.c_str(), mode | win_open_create, nullptr);
  }
  fs::path dir_;
  std::string path_;
  win_file *a_ = nullptr;
  win_file *b_ = nullptr;
};

TEST_F(FileLockTest, TwoHandlesOfOneProcessConflict) {
  struct Case {
    int first_exclusive;
    int64_t first_pos, first_len;
    int second_exclusive;
    int64_t second_pos, second_len;
    int rc;
  };
  const Case cases[] = {
      {1, 100, 10, 1, 100, 10, win_err_lock},
      {1, 100, 10, 0, 105, 1, win_err_lock},
      {0, 100, 10, 1, 109, 5, win_err_lock},
      {0, 100, 10, 0, 100, 10, win_ok},  // shared with shared
      {1, 100, 10, 1, 110, 1, win_ok},   // touching, not overlapping
      {1, 100, 10, 1, 99, 1, win_ok},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_pos << "+" << c.first_len << " then " << c.second_pos
                                    << "+" << c.second_len);
    ASSERT_EQ(win_file_lock(a_, c.first_pos, c.first_len, c.first_exclusive), win_ok);
    EXPECT_EQ(win_file_lock_test(b_, c.second_pos, c.second_len, c.second_exclusive), c.rc);
    EXPECT_EQ(win_file_lock(b_, c.second_pos, c.second_len, c.second_exclusive), c.rc);
    if (c.rc == win_ok) {
      EXPECT_EQ(win_file_unlock(b_, c.second_pos, c.second_len), win_ok);
    }
    ASSERT_EQ(win_file_unlock(a_, c.first_pos, c.first_len), win_ok);
    EXPECT_EQ(win_file_lock(b_, c.second_pos, c.second_len, 1), win_ok) << "unlock frees";
    EXPECT_EQ(win_file_unlock(b_, c.second_pos, c.second_len), win_ok);
  }
}

TEST_F(FileLockTest, RecordEngineRangesFarPastTheEnd) {
  const int64_t key = 4096 * 7;
  ASSERT_EQ(win_file_lock(a_, record_base + key, 1, 1), win_ok);
  EXPECT_EQ(win_file_lock(b_, record_base + key, 1, 1), win_err_lock);
  EXPECT_EQ(win_file_lock(b_, record_base + key + 2, 1, 1), win_ok);
  // The whole-database lock covers every record and area key.
  EXPECT_EQ(win_file_lock(b_, whole_db_pos, whole_db_len, 1), win_err_lock);
  ASSERT_EQ(win_file_unlock(a_, record_base + key, 1), win_ok);
  EXPECT_EQ(win_file_unlock(b_, record_base + key + 2, 1), win_ok);
  ASSERT_EQ(win_file_lock(b_, whole_db_pos, whole_db_len, 1), win_ok);

  struct Probe {
    int64_t pos;
    int rc;
  };
  const Probe probes[] = {
      {record_base + 1, win_ok},  // below the range (key 1 is no key, but shows the edge)
      {whole_db_pos, win_err_lock},
      {record_base + 4, win_err_lock},       // the space allocator's key
      {record_base + 123456, win_err_lock},  // a record
      {whole_db_pos + whole_db_len - 1, win_err_lock},
      {whole_db_pos + whole_db_len, win_ok},
  };
  for (const Probe &p : probes) {
    EXPECT_EQ(win_file_lock(a_, p.pos, 1, 1), p.rc) << p.pos;
    if (p.rc == win_ok) win_file_unlock(a_, p.pos, 1);
  }
  int64_t size = -1;
  ASSERT_EQ(win_file_size(b_, &size), win_ok);
  EXPECT_EQ(size, 0) << "locks far past the end do not grow the file";
  EXPECT_EQ(win_file_unlock(b_, whole_db_pos, whole_db_len), win_ok);
  EXPECT_EQ(win_file_lock(a_, record_base + key, 1, 1), win_ok);
}

TEST_F(FileLockTest, BadRangesAreRefused) {
  struct Case {
    int64_t pos, len;
    int rc;
  };
  const Case cases[] = {
      {0, 0, win_err_invalid},  // fcntl would take this as "to the end of all positions"
      {-1, 1, win_err_invalid},
      {10, -1, win_err_invalid},
      {win_lock_limit, 1, win_err_invalid},  // the sharing mark lies there
      {win_lock_limit - 1, 2, win_err_invalid},
      {INT64_MAX, INT64_MAX, win_err_invalid},
      {win_lock_limit - 1, 1, win_ok},
      {0, win_lock_limit, win_ok},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(win_file_lock_test(a_, c.pos, c.len, 1), c.rc) << c.pos << "+" << c.len;
    EXPECT_EQ(win_file_lock(a_, c.pos, c.len, 1), c.rc) << c.pos << "+" << c.len;
    if (c.rc == win_ok) {
      EXPECT_EQ(win_file_unlock(a_, c.pos, c.len), win_ok);
    } else {
      EXPECT_EQ(win_file_unlock(a_, c.pos, c.len), win_err_invalid);
    }
  }
  EXPECT_EQ(win_file_lock(nullptr, 0, 1, 1), win_err_invalid);
  // A lock over every allowed byte does not keep other handles from opening the file.
  ASSERT_EQ(win_file_lock(a_, 0, win_lock_limit, 1), win_ok);
  win_file *c = open();
  EXPECT_NE(c, nullptr);
  win_file_close(c);
}

TEST_F(FileLockTest, OwnLocksFollowWindowsRules) {
  // An exclusive lock may not overlap one of the same handle.
  ASSERT_EQ(win_file_lock(a_, 10, 5, 1), win_ok);
  EXPECT_EQ(win_file_lock(a_, 10, 5, 1), win_err_lock);
  EXPECT_EQ(win_file_lock_test(a_, 12, 1, 0), win_err_lock);
  // A shared lock over it would turn the kernel's lock into a shared one.
  EXPECT_EQ(win_file_lock(a_, 12, 1, 0), win_err_lock);
  EXPECT_EQ(win_file_lock(b_, 12, 1, 0), win_err_lock) << "still exclusive";
  ASSERT_EQ(win_file_unlock(a_, 10, 5), win_ok);

  // Shared locks stack: each is unlocked on its own.
  ASSERT_EQ(win_file_lock(a_, 20, 10, 0), win_ok);
  ASSERT_EQ(win_file_lock(a_, 25, 10, 0), win_ok);
  EXPECT_EQ(win_file_lock(a_, 22, 1, 1), win_err_lock);
  ASSERT_EQ(win_file_unlock(a_, 20, 10), win_ok);
  EXPECT_EQ(win_file_lock(b_, 20, 5, 1), win_ok) << "bytes only the first lock held are free";
  EXPECT_EQ(win_file_lock(b_, 25, 1, 1), win_err_lock) << "the second lock still holds these";
  EXPECT_EQ(win_file_lock(b_, 34, 1, 1), win_err_lock);
  ASSERT_EQ(win_file_unlock(a_, 25, 10), win_ok);
  EXPECT_EQ(win_file_lock(b_, 25, 10, 1), win_ok);
}

TEST_F(FileLockTest, UnlockNamesExactlyOneLock) {
  ASSERT_EQ(win_file_lock(a_, 100, 10, 1), win_ok);
  EXPECT_EQ(win_file_unlock(a_, 100, 5), win_err_not_locked);
  EXPECT_EQ(win_file_unlock(a_, 101, 9), win_err_not_locked);
  EXPECT_EQ(win_file_unlock(b_, 100, 10), win_err_not_locked) << "another handle's lock";
  EXPECT_EQ(win_file_lock(b_, 100, 1, 0), win_err_lock) << "nothing was released";
  EXPECT_EQ(win_file_unlock(a_, 100, 10), win_ok);
  EXPECT_EQ(win_file_unlock(a_, 100, 10), win_err_not_locked);
}

TEST_F(FileLockTest, LockTestTakesNothing) {
  EXPECT_EQ(win_file_lock_test(a_, record_base + 8, 1, 1), win_ok);
  EXPECT_EQ(win_file_lock(b_, record_base + 8, 1, 1), win_ok);
  EXPECT_EQ(win_file_lock_test(a_, record_base + 8, 1, 0), win_err_lock);
  EXPECT_EQ(win_file_lock_test(b_, record_base + 8, 1, 1), win_err_lock) << "own lock counts";
  EXPECT_EQ(win_file_unlock(b_, record_base + 8, 1), win_ok);
  EXPECT_EQ(win_file_lock_test(a_, record_base + 8, 1, 1), win_ok);
}

TEST_F(FileLockTest, ReadOnlyHandleLocksExclusively) {
  win_file *ro = open(win_open_read);
  ASSERT_NE(ro, nullptr);
  ASSERT_EQ(win_file_lock(ro, record_base + 102, 1, 1), win_ok);
  EXPECT_EQ(win_file_lock(a_, record_base + 102, 1, 0), win_err_lock);
  win_file_close(ro);
}

// A waiting lock blocks while another handle holds the range: granted as soon as that handle
// lets go, refused once its deadline passes, and never waited for against its own handle.
TEST_F(FileLockTest, WaitingLockIsGrantedAtTheReleaseOrRefusedAtItsDeadline) {
  using clock = std::chrono::steady_clock;
  ASSERT_EQ(win_file_lock(a_, record_base, 1, 1), win_ok);
  auto t0 = clock::now();
  EXPECT_EQ(win_file_lock_wait(b_, record_base, 1, 1, 150), win_err_lock);
  const auto waited = clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(140));
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(win_file_lock_test(b_, record_base, 1, 1), win_err_lock) << "nothing was taken";

  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    win_file_unlock(a_, record_base, 1);
  });
  t0 = clock::now();
  EXPECT_EQ(win_file_lock_wait(b_, record_base, 1, 1, 10000), win_ok);
  EXPECT_LT(clock::now() - t0, std::chrono::seconds(5)) << "granted at the release";
  releaser.join();
  EXPECT_EQ(win_file_lock(a_, record_base, 1, 0), win_err_lock) << "b holds it now";
  // Its own lock: refused at once, as win_file_lock refuses it.
  t0 = clock::now();
  EXPECT_EQ(win_file_lock_wait(b_, record_base, 1, 1, 10000), win_err_lock);
  EXPECT_LT(clock::now() - t0, std::chrono::seconds(1));
  EXPECT_EQ(win_file_unlock(b_, record_base, 1), win_ok);
  EXPECT_EQ(win_file_lock_wait(a_, record_base, 1, 1, 10), win_ok) << "free: at once";
  EXPECT_EQ(win_file_unlock(a_, record_base, 1), win_ok);
}

// Waits of a millisecond, whose deadline signal can come before the wait has begun, all end
// refused: none waits on for the holder.
TEST_F(FileLockTest, AWaitWhoseDeadlineComesFirstStillEnds) {
  ASSERT_EQ(win_file_lock(a_, record_base, 1, 1), win_ok);
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(win_file_lock_wait(b_, record_base, 1, 1, 1), win_err_lock) << i;
  EXPECT_EQ(win_file_unlock(a_, record_base, 1), win_ok);
}

TEST_F(FileLockTest, ClosingAHandleFreesItsLocks) {
  ASSERT_EQ(win_file_lock(a_, record_base + 4096, 1, 1), win_ok);
  ASSERT_EQ(win_file_lock(a_, whole_db_pos + whole_db_len + 10, 5, 0), win_ok);
  win_file_close(a_);
  a_ = nullptr;
  EXPECT_EQ(win_file_lock(b_, record_base + 4096, 1, 1), win_ok);
  EXPECT_EQ(win_file_lock(b_, whole_db_pos + whole_db_len + 10, 5, 1), win_ok);
}

TEST_F(FileLockTest, StartedProgramsDoNotInheritHandlesOrLocks) {
  ASSERT_EQ(win_file_lock(a_, record_base + 4096, 1, 1), win_ok);
  const char *argv[] = {"sleep", "30", nullptr};
  int pid = 0;
  ASSERT_EQ(win_spawn(argv, &pid), win_ok);
  win_file_close(a_);
  a_ = nullptr;
  EXPECT_EQ(win_file_lock(b_, record_base + 4096, 1, 1), win_ok);
  kill(pid, SIGKILL);
  int status = 0;
  EXPECT_EQ(win_process_wait(pid, win_wait_infinite, &status), win_ok);
}

// Another process (a workstation) holding a lock or the file.
class OtherProcess {
 public:
  // The child opens path with mode and, when len > 0, locks pos/len; then it waits to be killed.
  OtherProcess(const std::string &path, uint32_t mode, int64_t pos, int64_t len, int exclusive) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test run that is killed
      close(fds[0]);
      win_file *f = win_file_open(path.c_str(), mode, nullptr);
      char ok = f && (len == 0 || win_file_lock(f, pos, len, exclusive) == win_ok) ? 'y' : 'n';
      if (write(fds[1], &ok, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(fds[1]);
    char c = 0;
    ready_ = pid_ > 0 && read(fds[0], &c, 1) == 1 && c == 'y';
    close(fds[0]);
  }
  ~OtherProcess() { kill_now(); }
  bool ready() const { return ready_; }
  void kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

TEST_F(FileLockTest, AnotherProcessHoldingALockIsSeenUntilItDies) {
  win_file_close(a_);  // the child must not inherit our handles
  win_file_close(b_);
  a_ = b_ = nullptr;
  const int64_t key = 4096 * 3;
  OtherProcess other(path_, rw, record_base + key, 1, 1);
  ASSERT_TRUE(other.ready());
  a_ = open();
  ASSERT_NE(a_, nullptr);
  EXPECT_EQ(win_file_lock_test(a_, record_base + key, 1, 0), win_err_lock);
  EXPECT_EQ(win_file_lock(a_, record_base + key, 1, 0), win_err_lock);
  EXPECT_EQ(win_file_lock(a_, whole_db_pos, whole_db_len, 1), win_err_lock);
  EXPECT_EQ(win_file_lock(a_, record_base + key + 2, 1, 1), win_ok);
  other.kill_now();
  EXPECT_EQ(win_file_lock(a_, record_base + key, 1, 1), win_ok) << "its locks died with it";
}

TEST_F(FileLockTest, AnotherProcessSharingTheFile) {
  win_file_close(a_);
  win_file_close(b_);
  a_ = b_ = nullptr;
  {
    OtherProcess other(path_, rw | win_open_exclusive, 0, 0, 0);
    ASSERT_TRUE(other.ready());
    int err = -1;
    EXPECT_EQ(win_file_open(path_.c_str(), win_open_read, &err), nullptr);
    EXPECT_EQ(err, win_err_sharing);
    other.kill_now();
    a_ = open();
    EXPECT_NE(a_, nullptr);
  }
  win_file_close(a_);
  a_ = nullptr;
  {
    OtherProcess other(path_, win_open_read, 0, 0, 0);
    ASSERT_TRUE(other.ready());
    int err = -1;
    EXPECT_EQ(win_file_open(path_.c_str(), rw | win_open_exclusive, &err), nullptr);
    EXPECT_EQ(err, win_err_sharing);
    a_ = open();
    EXPECT_NE(a_, nullptr) << "shared with shared";
  }
}

}  // namespace
