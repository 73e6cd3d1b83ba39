// Lock registry and the lock-refresh thread: which locks get listed and when, the renewal that
// replaces a holder's own entry and drops the stale ones, the registry's own key, the databases
// without a registry, the thread's end, and the holder's name as another process sees it. The
// interval clock is moved forward instead of holding locks for ten real seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/lock.h"
#include "record/lock_registry.h"
#include "record/reads.h"
#include "record/tests/peer_process.h"
#include "record/writes.h"
#include "testsupport/db_fixture.h"

namespace {

// The registry's clocks as the tests set them: a calendar clock that stands still unless a
// test moves it, and the interval clock ahead of the real one by an offset.
std::atomic<int64_t> calendar{1'700'000'000};
std::atomic<uint32_t> ahead_ms{0};
int64_t test_seconds() {
  return calendar.load();
}
uint32_t test_ms() {
  return win_time_ms() + ahead_ms.load();
}

void use_test_clocks(uint32_t period_ms) {
  calendar = 1'700'000'000;
  ahead_ms = 0;
  lock_registry_set_clock(test_seconds, test_ms);
  lock_registry_set_period(period_ms);
}

void set_user(const char *name) {
  global_block *g = globals_block();
  std::snprintf(g->user_name, sizeof g->user_name, "%s", name);
}

// Waits until the thread has finished n more passes; false when it did not within 10 s.
bool wait_passes(uint32_t n) {
  const uint32_t target = lock_registry_passes() + n;
  for (int i = 0; i < 1000; ++i) {
    if (lock_registry_passes() >= target) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int16_t lk(int16_t db, int64_t key) {
  return rcdlok(db, low_word(key), high_word(key));
}
int16_t unlk(int16_t db, int64_t key) {
  return rcdunlok(db, low_word(key), high_word(key));
}

struct reg_entry {
  int64_t key;
  std::string user;
  std::string stamp;
  bool operator==(const reg_entry &) const = default;
};
std::ostream &operator<<(std::ostream &o, const reg_entry &e) {
  return o << "{" << e.key << ", " << e.user << ", " << e.stamp << "}";
}

// DMA of db's registry record, 0 while there is none.
int64_t registry_dma(int16_t db) {
  uint8_t b[8] = {};
  const int64_t at = hdr_slot(reg_slot);
  if (!torin(db, low_word(at), high_word(at), sizeof b, b)) return -1;
  return get_i64le(b);
}

// The registry's entries, newest first.
std::vector<reg_entry> registry(int16_t db) {
  std::vector<reg_entry> out;
  if (registry_dma(db) == 0) return out;
  memory_module *r = rcone(db, reg_slot);
  if (!r) return out;
  for (int16_t i = 1; i <= fld_dint_count(r, reg_field_entries); ++i)
    out.push_back({fld_dint(r, reg_field_entries, i), fld_text(r, reg_field_entries, i),
                   fld_text(r, reg_field_stamps, i)});
  for (reg_entry &e : out) {
    for (std::string *s : {&e.user, &e.stamp}) s->resize(std::strcspn(s->c_str(), "\xFF"));
  }
  sb_free_module(r);
  return out;
}

// Writes entries (oldest last) as the registry of db.
void put_registry(int16_t db, const std::vector<reg_entry> &entries) {
  memory_module *r = rconel(db, reg_slot);
  ASSERT_NE(r, nullptr);
  fld_del_dint(r, reg_field_entries, 0);
  fld_put(r, reg_field_entries, 0, "");
  fld_put(r, reg_field_stamps, 0, "");
  for (size_t i = 0; i < entries.size(); ++i) {
    const int16_t e = static_cast<int16_t>(i + 1);
    fld_put_dint(r, reg_field_entries, e, low_word(entries[i].key), high_word(entries[i].key));
    fld_put(r, reg_field_entries, e, entries[i].user.c_str());
    fld_put(r, reg_field_stamps, e, entries[i].stamp.c_str());
  }
  ASSERT_NE(rcwrtd(db, r), 0);
}

std::string holder(int16_t db, int64_t key, int32_t size = 100) {
  char name[100] = "unchanged";
  return lock_registry_holder(db, key, name, size) ? name : std::string("<none:") + name + ">";
}

// Messages that tell of a fault: shows and boxes, other than the notice of a file's growth.
int32_t complaints() {
  int32_t n = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i) {
    const msg_kind k = msg_log_kind(i);
    if ((k == msg_kind_show || k == msg_kind_box) &&
        !std::strstr(msg_log_text(i), "Expand database"))
      ++n;
  }
  return n;
}

std::string minutes(int32_t v) {
  return std::to_string(v);
}

// Each test: database 1 with an empty lock table, the user KIM, the test clocks and a thread
// that passes every 20 ms (started by the test's first lock).
class registry_env : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    lock_registry_stop();
    lock_registry_install();
    lock_table_reset();
    use_test_clocks(20);
    set_user("KIM");
    path_ = make_db();
    ASSERT_EQ(toropen(path_.c_str()), 1);
    pws_->db_number = 1;
  }
  void TearDown() override {
    lock_registry_stop();
    lock_registry_set_clock(nullptr, nullptr);
    lock_registry_set_period(0);
    rcdunlok(-1, 0, 0);
    lock_table_reset();
    set_user("");
    globals_block()->run_state.store(gb_running);
    DbFixture::TearDown();
  }
  int32_t now() const { return lock_registry_minute_stamp(); }

  std::string path_;
};

}  // namespace

TEST(registry_stamps, MinutesCountFrom1970InUtcAndNeverFallBack) {
  auto at = [](int y, int mo, int d, int h, int mi) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    return static_cast<int64_t>(timegm(&t));
  };
  EXPECT_EQ(lock_registry_stamp_of(0), 0);
  EXPECT_EQ(lock_registry_stamp_of(at(1970, 1, 2, 0, 1)), 1441);
  struct Case {
    int64_t before, after;
  };
  const Case cases[] = {
      {at(2025, 1, 31, 23, 59), at(2025, 2, 1, 0, 0)},       // into a new month
      {at(2024, 2, 28, 23, 59), at(2024, 3, 1, 0, 0)},       // over a leap day
      {at(2024, 12, 31, 23, 59), at(2025, 1, 1, 0, 0)},      // into a new year
      {at(2025, 3, 30, 0, 59) + 59, at(2025, 3, 30, 1, 0)},  // the last second of a minute
  };
  for (const Case &c : cases) {
    const int32_t b = lock_registry_stamp_of(c.before), a = lock_registry_stamp_of(c.after);
    EXPECT_EQ(a - b, (c.after - c.before + 59) / 60) << c.before;
    EXPECT_GT(a, b);
  }
}

TEST_F(registry_env, ALockHeldLongEnoughIsListedFirstWithItsHolder) {
  ASSERT_EQ(lk(1, 4096), lock_granted);
  EXPECT_TRUE(lock_registry_running()) << "started by the first lock";
  ahead_ms = 10'000;  // held for ten seconds
  ASSERT_TRUE(wait_passes(2));
  EXPECT_EQ(registry(1), (std::vector<reg_entry>{{4096, "KIM", minutes(now())}}));
  EXPECT_EQ(lock_table_find(1, 4096)->registered, 1u);
  EXPECT_EQ(holder(1, 4096), "KIM");
  EXPECT_EQ(holder(1, 4096, 3), "KI") << "at most size - 1 characters";
  EXPECT_EQ(holder(1, 8192), "<none:>") << "another key: none, and the name emptied";
  EXPECT_EQ(complaints(), 0);
}

TEST_F(registry_env, ALockReleasedWithinFourSecondsIsNeverListed) {
  ASSERT_EQ(lk(1, 4128), lock_granted);
  ASSERT_TRUE(wait_passes(5));
  ASSERT_EQ(unlk(1, 4128), 1);
  ASSERT_TRUE(wait_passes(2));
  EXPECT_EQ(registry_dma(1), 0) << "the registry was never even made";
  EXPECT_EQ(holder(1, 4128), "<none:>");
}

TEST_F(registry_env, EntriesOverAnHourOldOrAheadGoAtTheNextRenewal) {
  const int32_t t = now();
  struct Case {
    int64_t key;
    std::string stamp;
    bool kept;
  };
  const Case cases[] = {
      {5000, minutes(t - 61), false},
      {5002, minutes(t - 60), true},
      {5004, minutes(t), true},
      {5006, minutes(t + 60), true},
      {5008, minutes(t + 61), false},  // an old-style stamp lies far ahead
      {5010, "X", false},              // not a number
  };
  std::vector<reg_entry> given, kept;
  for (const Case &c : cases) {
    given.push_back({c.key, "LEE", c.stamp});
    if (c.kept) kept.push_back({c.key, "LEE", c.stamp});
  }
  put_registry(1, given);
  ASSERT_EQ(lk(1, 8192), lock_granted);
  ahead_ms = 10'000;
  ASSERT_TRUE(wait_passes(2));
  kept.insert(kept.begin(), {8192, "KIM", minutes(t)});
  EXPECT_EQ(registry(1), kept);
}

TEST_F(registry_env, TheHoldersOwnOlderEntryIsReplacedAndTheNewestNamesTheHolder) {
  const int32_t t = now();
  put_registry(1, {{4096, "LEE", minutes(t - 5)}, {4096, "KIM", minutes(t - 10)}});
  ASSERT_EQ(lk(1, 4096), lock_granted);
  ahead_ms = 10'000;
  ASSERT_TRUE(wait_passes(2));
  EXPECT_EQ(registry(1),
            (std::vector<reg_entry>{{4096, "KIM", minutes(t)}, {4096, "LEE", minutes(t - 5)}}));
  EXPECT_EQ(holder(1, 4096), "KIM");
  calendar += 120;  // every pass renews: the stamp follows the clock
  ASSERT_TRUE(wait_passes(2));
  EXPECT_EQ(registry(1),
            (std::vector<reg_entry>{{4096, "KIM", minutes(t + 2)}, {4096, "LEE", minutes(t - 5)}}));
}

TEST_F(registry_env, TheRegistrysOwnKeyIsNeverRegistered) {
  ASSERT_EQ(lk(1, lock_key_registry), lock_granted);
  ASSERT_EQ(lk(1, 4096), lock_granted);
  ahead_ms = 10'000;
  ASSERT_TRUE(wait_passes(3));
  EXPECT_EQ(registry_dma(1), 0) << "no renewal while another screen holds the registry";
  ASSERT_EQ(unlk(1, lock_key_registry), 1);
  ASSERT_TRUE(wait_passes(2));
  EXPECT_EQ(holder(1, 4096), "KIM");
  EXPECT_EQ(holder(1, lock_key_registry), "<none:>");
  for (const reg_entry &e : registry(1)) EXPECT_NE(e.key, lock_key_registry);
}

TEST_F(registry_env, TheTemporaryIndexLibraryHasNoRegistry) {
  make_tmpidx_lib();
  pws_->db_number = rec_db_tmpidx;
  ASSERT_EQ(lk(rec_db_tmpidx, 4096), lock_granted);
  ASSERT_NE(lock_table_find(rec_db_tmpidx, 4096), nullptr);
  ahead_ms = 10'000;
  ASSERT_TRUE(wait_passes(3));
  EXPECT_EQ(registry_dma(rec_db_tmpidx), 0);
  EXPECT_EQ(registry_dma(1), 0);
  EXPECT_EQ(holder(rec_db_tmpidx, 4096), "<none:>");
  ASSERT_EQ(unlk(rec_db_tmpidx, 4096), 1);
  pws_->db_number = 1;
}

TEST_F(registry_env, TheThreadEndsAtShutdownAndOnRequestAndTheNextLockStartsIt) {
  ASSERT_EQ(lk(1, 4096), lock_granted);
  ASSERT_TRUE(lock_registry_running());
  globals_block()->run_state.store(gb_shutting_down);
  for (int i = 0; i < 500 && lock_registry_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(lock_registry_running());
  globals_block()->run_state.store(gb_running);
  ASSERT_EQ(unlk(1, 4096), 1);

  lock_registry_stop();
  ASSERT_EQ(lk(1, 4096), lock_granted);
  EXPECT_TRUE(lock_registry_running());
  lock_registry_set_period(60'000);  // a long wait under way...
  lock_registry_stop();              // ...is cut short
  EXPECT_FALSE(lock_registry_running());
}

// The holder as another workstation sees it

namespace {

constexpr char registry_peer_env[] = "VANTA_REGISTRY_PEER";

// The peer: this program started again with the database's path in its environment, signed on
// as PEER. It opens the file as database 1 and answers one command per line (fd 3) with one
// number per line (fd 4) until its input ends.
void run_registry_peer(const char *path) {
  static ThreadPws pws;
  if (toropen(path) != 1) _exit(2);
  pws->db_number = 1;
  set_user("PEER");
  use_test_clocks(20);
  FILE *in, *out;
  if (!peer_open_channel(&in, &out)) _exit(3);
  char line[200];
  while (std::fgets(line, sizeof line, in)) {
    char cmd[32] = "";
    long long v = 0;
    std::sscanf(line, "%31s %lld", cmd, &v);
    long long r = -100;
    if (!std::strcmp(cmd, "lock")) r = lk(1, v);
    if (!std::strcmp(cmd, "unlock")) r = unlk(1, v);
    if (!std::strcmp(cmd, "ahead")) ahead_ms = static_cast<uint32_t>(r = v);
    if (!std::strcmp(cmd, "passes")) r = wait_passes(static_cast<uint32_t>(v));
    std::fprintf(out, "%lld\n", r);
    std::fflush(out);
  }
  _exit(0);
}

const bool registry_peer_started = peer_run_if_named(registry_peer_env, run_registry_peer);

class registry_two_processes : public registry_env {
 protected:
  void SetUp() override {
    registry_env::SetUp();
    // A reply within 20 seconds, or -999.
    peer_ = std::make_unique<peer_process>(registry_peer_env, path_, 20000, -999);
    ASSERT_TRUE(peer_->started());
  }
  void TearDown() override {
    peer_.reset();
    registry_env::TearDown();
  }
  std::unique_ptr<peer_process> peer_;
};

}  // namespace

TEST_F(registry_two_processes, ALongHeldLockIsListedWithItsHoldersNameAndAShortOneNever) {
  // Held for a moment (real time), across several passes of the peer's thread.
  ASSERT_EQ(peer_->ask_number("lock 4128"), lock_granted);
  ASSERT_EQ(peer_->ask_number("passes 5"), 1);
  ASSERT_EQ(peer_->ask_number("unlock 4128"), 1);
  // Held for ten seconds as the peer's clock has it.
  ASSERT_EQ(peer_->ask_number("ahead 10000"), 10000);
  ASSERT_EQ(peer_->ask_number("lock 4096"), lock_granted);
  ASSERT_EQ(peer_->ask_number("passes 2"), 1);

  EXPECT_EQ(holder(1, 4096), "PEER");
  EXPECT_EQ(holder(1, 4128), "<none:>");
  char name[100] = "";
  EXPECT_EQ(TestLock(1, 4096, 0, lock_test_tell, name, sizeof name, nullptr), 1);
  EXPECT_STREQ(name, "PEER");
  EXPECT_TRUE(logged("User PEER has this record locked. Try editing later."));

  // Both workstations' locks are listed, the one renewed last first.
  ASSERT_EQ(lk(1, 8192), lock_granted);
  ahead_ms = 10'000;
  ASSERT_TRUE(wait_passes(2));
  EXPECT_EQ(holder(1, 8192), "KIM");
  EXPECT_EQ(holder(1, 4096), "PEER");
  ASSERT_EQ(unlk(1, 8192), 1);
  lock_registry_stop();
  ASSERT_EQ(peer_->ask_number("passes 2"), 1);
  const std::vector<reg_entry> r = registry(1);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].key, 4096);
  EXPECT_EQ(r[0].user, "PEER");
  EXPECT_EQ(r[1].key, 8192);
  EXPECT_EQ(r[1].user, "KIM");
  EXPECT_EQ(peer_->ask_number("unlock 4096"), 1);
}
