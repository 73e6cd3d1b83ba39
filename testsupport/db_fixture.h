// Test support for the record engine: a fresh temporary folder per test, a work space for the
// calling thread, the message log, and new databases made in that folder and opened the way
// the host opens them. The engine's tables in the global block start and end empty.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "platform/win/file.h"
#include "record/format.h"
#include "record/record.h"
#include "testsupport/script_guard.h"
#include "testsupport/thread_pws.h"

// An empty folder of its own for the scope, removed with everything in it afterwards.
class DbFolder {
 public:
  DbFolder() {
    char name[] = "/tmp/vanta_rec_XXXXXX";
    if (mkdtemp(name)) path_ = name;
    EXPECT_FALSE(path_.empty());
  }
  ~DbFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  DbFolder(const DbFolder &) = delete;
  DbFolder &operator=(const DbFolder &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Clears what the engine keeps per database, so that every test starts as a fresh process.
void reset_engine_tables();

class DbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks_before_ = rec_current_hooks();
    reset_engine_tables();
    // The temporary index library lands here; the folder goes with the test, so the earlier
    // TMPDIR comes back with it (later tests in the same process would write into nothing).
    const char *before = getenv("TMPDIR");
    had_tmpdir_ = before != nullptr;
    if (before) tmpdir_before_ = before;
    setenv("TMPDIR", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    reset_engine_tables();
    // The services the loaded libraries registered come back for the tests that follow.
    rec_set_hooks(&hooks_before_);
    if (had_tmpdir_)
      setenv("TMPDIR", tmpdir_before_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::string path(const std::string &name) const { return folder_.file(name); }

  // A new data database in the folder; its path.
  std::string make_db(const std::string &name = "ACME.DB") {
    const std::string p = path(name);
    EXPECT_EQ(rec_create_database(p.c_str()), win_ok) << p;
    return p;
  }
  // A new data database, opened; its number.
  int16_t open_new(const std::string &name = "ACME.DB") {
    const int16_t n = toropen(make_db(name).c_str());
    EXPECT_GT(n, 0) << name;
    return n;
  }

  // The bytes of a file as they lie on disk, read past the engine.
  static std::vector<uint8_t> file_bytes(const std::string &p, int64_t pos = 0, size_t n = 4096);
  static int64_t file_i64(const std::string &p, int64_t pos) {
    auto b = file_bytes(p, pos, 8);
    return b.size() == 8 ? get_i64le(b.data()) : -1;
  }
  static void write_bytes(const std::string &p, int64_t pos, const void *data, size_t n);
  static void write_i64(const std::string &p, int64_t pos, int64_t v) {
    uint8_t b[8];
    put_i64le(b, v);
    write_bytes(p, pos, b, sizeof b);
  }
  static int64_t file_size(const std::string &p) {
    std::error_code ec;
    return static_cast<int64_t>(std::filesystem::file_size(p, ec));
  }

  // Writes through the engine with header-write permission for that one call.
  bool write_header(int16_t n, int64_t pos, const void *data, uint32_t count) {
    pws_->pws_flags10 |= pws10_header_write;
    return torout(n, low_word(pos), high_word(pos), count, data) == 1;
  }

  static bool logged(const char *part) { return msg_log_find(part) >= 0; }
  static int32_t log_count() { return msg_log_count(); }
  // Messages logged whose text does not hold part.
  static int32_t messages_besides(const char *part);

  DbFolder folder_;
  rec_hooks hooks_before_{};
  bool had_tmpdir_ = false;
  std::string tmpdir_before_;
  ThreadPws pws_;
  ScriptGuard script_;
};
