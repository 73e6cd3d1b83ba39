// Test support for the run-time stores: a company database of its own (a new data database
// opened and loaded as the host opens it, with the stores' tables defined) that is the calling
// thread's current database, the integrity check after every scenario, the records of a table,
// and a second process running the same test program as another workstation.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "record/integrity.h"
#include "record/record.h"
#include "record/record_block.h"
#include "rt/userprefs.h"
#include "testsupport/db_fixture.h"

extern char **environ;

// Success when the integrity check finds nothing; else the check's report.
::testing::AssertionResult store_integrity_sound(int16_t db);

// The mlDMAs of the records of table name in db, walked along its master-list chain.
std::vector<int64_t> table_records(int16_t db, const char *name);

// Opens a company database the way the host does and loads its header; its number.
int16_t open_company(const std::string &path);

// Puts text into element of the System Defaults record's settings (field 2), placing a first
// record into its slot when the database has none (a new database has none, and the writer
// takes a missing one for damage). True when written.
bool put_system_default(int16_t db, int16_t element, const char *text);

// The company keeps its books in home (System Defaults), bills name in currency and gives
// that currency rate (6 decimals, home units per unit) from day on. True when all is stored.
bool bill_in_currency(int16_t db, const char *home, int64_t name, const char *currency,
                      uint16_t day, int64_t rate);

// Each test: a new company "ACME.DB" with the stores' tables, current in the thread's work
// space. Every scenario ends with a sound database.
class CompanyDb : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    db_ = new_company("ACME.DB");
    ASSERT_GT(db_, 0);
    pws_->db_number = static_cast<uint16_t>(db_);
    msg_log_clear();
  }
  void TearDown() override {
    for (int16_t db : companies_) {
      EXPECT_TRUE(store_integrity_sound(db)) << "database " << db;
    }
    DbFixture::TearDown();
  }

  // Another company in the folder, with the tables when asked: its number.
  int16_t new_company(const std::string &name, bool tables = true) {
    const int16_t db = open_company(make_db(name));
    EXPECT_GT(db, 0) << name;
    if (db > 0 && tables) {
      EXPECT_EQ(up_define_store_tables(db), up_ok) << name;
    }
    if (db > 0) companies_.push_back(db);
    return db;
  }
  // Closes and opens the company again, as the next start of the program does.
  void reopen() {
    ASSERT_EQ(torclose(db_), 1);
    companies_.erase(std::remove(companies_.begin(), companies_.end(), db_), companies_.end());
    db_ = open_company(path("ACME.DB"));
    ASSERT_GT(db_, 0);
    companies_.push_back(db_);
    pws_->db_number = static_cast<uint16_t>(db_);
  }

  int16_t db_ = 0;
  std::vector<int16_t> companies_;
};

// A second workstation: this test program started again with one variable in its environment,
// which the test file reads before any test runs (a static initialiser) to do its part and end.
// The peer writes "<log>.ready" once its company is open and starts its work when "<log>.go"
// is there, which wait_ready makes: so both run side by side.
class store_peer {
 public:
  store_peer(const char *variable, const std::string &value, const std::string &log);
  ~store_peer() {
    if (pid_ > 0) finish(0);
  }
  store_peer(const store_peer &) = delete;
  store_peer &operator=(const store_peer &) = delete;

  bool started() const { return pid_ > 0; }
  // Waits (at most 30 seconds) until the peer is ready, then lets it begin.
  bool wait_ready();
  // The peer's exit status; -1 when it did not end within seconds (it is then killed).
  int finish(int seconds);

 private:
  std::string log_;
  pid_t pid_ = -1;
};

// When a workstation did its part, in microseconds of the wall clock (which both processes
// share), so that a test can tell the two parts ran at the same time.
struct run_span {
  int64_t start = 0, end = 0;

  static int64_t now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  std::string text() const { return std::to_string(start) + " " + std::to_string(end); }
  static run_span parse(const std::string &t) {
    long long a = 0, b = 0;
    std::sscanf(t.c_str(), "%lld %lld", &a, &b);
    return run_span{a, b};
  }
  // True when the two overlap by at least half of the shorter.
  bool overlaps(const run_span &o) const {
    const int64_t shared = std::min(end, o.end) - std::max(start, o.start);
    return shared > 0 && 2 * shared >= std::min(end - start, o.end - o.start);
  }
};

// In the peer: the company at path opened in a work space of its own; its number (0 = failed).
// Tells the parent it is ready and waits (at most 30 seconds) for the word to begin.
int16_t peer_open_company(const std::string &path, const std::string &log);
