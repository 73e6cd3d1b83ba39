// Record and database locks: the byte ranges in the file, the process lock table shared by the
// screens of one workstation, the wait with its message and its cancelling, whole-database
// locks, lock tests, deferred release and index locks. Inside one test a second handle on the
// file stands in for another workstation; the last tests run a real second process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/memory_module.h"
#include "common/trace_frame.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/lock.h"
#include "record/record.h"
#include "record/tests/peer_process.h"
#include "testsupport/db_fixture.h"
#include "testsupport/use_pws.h"

namespace {

// Sets just the database number. The new work space does not become any thread's current one until
// use_thread_pws is called, so callers decide when it takes part in locking.
std::unique_ptr<PWS> make_pws(uint16_t db) {
  auto w = std::make_unique<PWS>();
  w->db_number = db;
  return w;
}

// Polls the message log for a text.
bool wait_for_log(const char *part, int ms) {
  // The count adds up the sleeps, not the clock, so ms is a lower bound: 15000 means up to 1500
  // looks with 10 ms between them. The text is looked for before the first sleep, so a message
  // already logged returns at once.
  for (int waited = 0; waited < ms; waited += 10) {
    if (msg_log_find(part) >= 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Each test: a new database opened as database 1, a second handle on its file standing in for
// another workstation, an empty lock table and two work spaces of database 1 (the first one the
// thread's own).
class lock_env : public DbFixture {
 protected:
  // The lock table and the counters live in the process-wide global block, so they are put back to
  // a known state here before the database is opened. A fatal assertion in this method skips the
  // test body, but TearDown still runs, which is why it checks other_ for null.
  void SetUp() override {
    DbFixture::SetUp();
    lock_table_reset();
    global_block *g = globals_block();
    g->rec_locks_taken = 0;
    g->db_locks_held = 0;
    g->cache_flags = 0;
    g->cache_batch_state = 0;
    path_ = make_db();
    // The tests pass 1 as the database number to the lock calls, so any other number from the open
    // has to stop the test here.
    ASSERT_EQ(toropen(path_.c_str()), 1);
    int err = 0;
    // Byte-range locks belong to the file handle, so this second handle in the same process
    // conflicts with the engine's handle just as one of another workstation would.
    other_ = win_file_open(path_.c_str(), win_open_read | win_open_write, &err);
    ASSERT_NE(other_, nullptr) << err;
    pws_->db_number = 1;
    b_ = make_pws(1);
  }

  void TearDown() override {
    // The hooks point at functions and counters belonging to one test, so they are taken out
    // before the next test can wait for a lock.
    lock_set_cancel_check(nullptr);
    lock_set_services(nullptr);
    // A test may end with this thread on the second work space, which is destroyed together with
    // the fixture object. The thread must not keep pointing at it.
    use_thread_pws(pws_a());
    if (other_) win_file_close(other_);
    // other_ is static and outlives the test. Without the null, a later SetUp that fails before
    // its open would make TearDown close the old handle a second time.
    other_ = nullptr;
    lock_table_reset();
    DbFixture::TearDown();
  }

  PWS *pws_a() { return pws_.get(); }
  PWS *pws_b() { return b_.get(); }

  // Whether the other workstation would be refused a lock of the range.
  static bool other_holds(int64_t pos, int64_t len, int exclusive = 1) {
    // An exclusive probe collides with shared and exclusive locks alike; a shared probe, exclusive
    // = 0, collides with exclusive ones only. A result other than win_err_lock counts as not held.
    return win_file_lock_test(other_, pos, len, exclusive) == win_err_lock;
  }
  static bool other_lock(int64_t pos, int64_t len) {
    return win_file_lock(other_, pos, len, 1) == win_ok;
  }
  static void other_unlock(int64_t pos, int64_t len) {
    // The range must be exactly one locked with other_lock. A failure here leaves this helper
    // only, and the calling test runs on.
    ASSERT_EQ(win_file_unlock(other_, pos, len), win_ok);
  }
  // Whether the table has an entry of key, looked at under the cache lock as the engine does,
  // for while other threads of the test lock and unlock.
  static bool in_table(int64_t key, int16_t db = 1) {
    win_owned_lock(lock_cache_lock());
    // Only the yes or no is carried out of the locked section. The entry itself may be freed or
    // reused by another thread as soon as the cache lock is given up.
    const bool found = lock_table_find(db, key) != nullptr;
    win_owned_unlock(lock_cache_lock());
    return found;
  }

  // Static so that the static helpers above can reach it without a fixture object.
  static inline win_file *other_ = nullptr;
  std::string path_;
  std::unique_ptr<PWS> b_;
};

// The three keys are below 2^32, so their high word is 0; that is why several tests pass a plain 0
// for it.
constexpr int64_t rec_a = 4096;
constexpr int64_t rec_b = 4128;
constexpr int64_t rec_c = 8192;

// Splits the 64-bit key into the two words rcdlok takes and locks for the calling thread's current
// work space. In these tests a first hold gives 1, the same value as lock_granted, and a hold
// shared through the process table gives 2.
int16_t lk(int64_t key, int16_t db = 1) {
  return rcdlok(db, low_word(key), high_word(key));
}
int16_t unlk(int64_t key, int16_t db = 1) {
  return rcdunlok(db, low_word(key), high_word(key));
}

// Where the keys lie in the file

TEST(lock_places, KeysMapToFixedBytes) {
  struct Case {
    int64_t key;
    int64_t record_pos;
    int64_t high_pos;
  };
  // A record byte lies at 100'000'000'000'000 plus the key, and a high byte at lock_high_top minus
  // the key, so the high range fills downward. A result of -1 means the key has no place. The last
  // key would land at lock_high_top - (lock_high_top - lock_high_floor + 1) = lock_high_floor - 1,
  // one below the floor, and is therefore refused.
  const Case cases[] = {
      {2, 100'000'000'000'002, lock_high_top - 2},
      {4096, 100'000'000'004'096, lock_high_top - 4096},
      {16'000'000'000, 100'016'000'000'000, lock_high_top - 16'000'000'000},
      {0, -1, lock_high_top},  // the batch byte: the complement of 0
      {-4, -1, -1},
      {lock_record_base, -1, lock_high_top - lock_record_base},
      {lock_high_top - lock_high_floor + 1, -1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(lock_record_pos(c.key), c.record_pos) << c.key;
    EXPECT_EQ(lock_high_pos(c.key), c.high_pos) << c.key;
  }
  EXPECT_EQ(lock_batch_pos, lock_high_top);
  // The whole-database range covers every record and area byte and ends below the high range.
  EXPECT_EQ(lock_database_pos, lock_record_pos(2));
  // The + 1 turns the position of the last byte into the end of a half-open range, so the database
  // range has to include the byte of key 16'000'000'000 itself.
  EXPECT_GE(lock_database_pos + lock_database_len, lock_record_pos(16'000'000'000) + 1);
  EXPECT_LT(lock_database_pos + lock_database_len, lock_high_floor);
  // Even the longest high lock placed at the topmost position has to stay within what the platform
  // accepts as a lock range.
  EXPECT_LE(lock_high_top + lock_high_max_len, win_lock_limit);
}

TEST_F(lock_env, RecordLockTakesOneByteAtItsPlace) {
  ASSERT_EQ(lk(rec_a), lock_granted);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1));
  // The neighbours on both sides are probed so that a lock that is too long or one byte off is
  // noticed.
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a) - 1, 1));
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a) + 1, 1));
  EXPECT_EQ(globals_block()->rec_locks_taken, 1);
  ASSERT_EQ(unlk(rec_a), 1);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_EQ(globals_block()->rec_locks_taken, 0);
}

// Argument errors

TEST_F(lock_env, BadArgumentsAreRefusedWithTheirMessage) {
  struct Case {
    int16_t db;
    int64_t key;
    const char *text;
  };
  // The first two rows fail on the key, the other three on the database number. Key 0 is an error
  // here because a database is named; the same key with database -1 asks rcdunlok to release
  // everything the caller holds.
  const Case cases[] = {
      {1, 0, "DMA size is invalid"},      {1, -4096, "DMA size is invalid"},
      {0, rec_a, "Invalid file handle"},  {7, rec_a, "Invalid file handle"},  // not open
      {26, rec_a, "Invalid file handle"},
  };
  for (const Case &c : cases) {
    msg_log_clear();
    EXPECT_EQ(lk(c.key, c.db), lock_refused) << c.db << "/" << c.key;
    EXPECT_GE(msg_log_find(c.text), 0) << c.text;
    EXPECT_EQ(msg_log_flags(msg_log_find(c.text)), 0x800004u);
    // Cleared again so that the message found after the unlock cannot be the one left by the lock.
    msg_log_clear();
    EXPECT_EQ(unlk(c.key, c.db), 1) << "unlock reports and goes on";
    EXPECT_GE(msg_log_find(c.text), 0) << c.text;
  }
  EXPECT_EQ(lock_entry_count(), 0);
}

TEST_F(lock_env, UnlockOfAKeyNotHeldReportsBoth) {
  // A well-formed key that is not held gives 0, while the bad arguments in the test above give 1.
  // Callers cannot treat the two failures alike.
  EXPECT_EQ(unlk(rec_a), 0);
  EXPECT_GE(msg_log_find("Record lock absent from lock table, record 4096"), 0);
  EXPECT_GE(msg_log_find("Record unlocking failed, record 4096"), 0);
  msg_log_clear();
  // The flag silences the messages only; the result stays 0.
  pws_a()->pws_flags3 |= pws3_quit_now;
  EXPECT_EQ(unlk(rec_a), 0);
  EXPECT_EQ(msg_log_count(), 0) << "a quiet work space is not told";
}

TEST_F(lock_env, CurrentDatabaseIsTheWorkSpaces) {
  // Database -1 is resolved through the work space's db_number, set to 1 in SetUp. The table
  // stores the real number, so the lookup has to ask for 1.
  ASSERT_EQ(rcdlok(-1, low_word(rec_a), 0), lock_granted);
  EXPECT_NE(lock_table_find(1, rec_a), nullptr);
  EXPECT_EQ(rcdunlok(-1, low_word(rec_a), 0), 1);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
}

// The process lock table

TEST_F(lock_env, SecondScreenGetsTheHoldAndTheFirstLearnsOfIt) {
  ASSERT_EQ(lk(rec_a), 1);
  EXPECT_EQ(WeBrokeLock(1, low_word(rec_a), 0), 0);
  use_thread_pws(pws_b());
  // The result is the number of holds the process now has on the key. The first screen's hold is
  // marked as broken by this call, which is what WeBrokeLock reports below.
  EXPECT_EQ(lk(rec_a), 2) << "no file call: the process holds it";
  use_thread_pws(pws_a());
  EXPECT_EQ(WeBrokeLock(1, low_word(rec_a), 0), 1);
  EXPECT_GE(msg_log_find("You changed this record on another screen. The current changes will "
                         "not be saved. Re-edit now."),
            0);
  use_thread_pws(pws_b());
  // This takes the count from 2 to 1. The byte in the file is released only when the last hold
  // goes, so the other workstation stays shut out in between.
  EXPECT_EQ(unlk(rec_a), 1);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1)) << "the first screen still holds it";
  use_thread_pws(pws_a());
  EXPECT_EQ(unlk(rec_a), 1);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
}

TEST_F(lock_env, SameScreenTwiceCountsWithoutBreakingItsOwnLock) {
  ASSERT_EQ(lk(rec_a), 1);
  ASSERT_EQ(lk(rec_a), 2);
  // Holds are also counted per work space. A second hold by the same one raises the count without
  // marking the lock as broken.
  EXPECT_EQ(lock_table_holds_of(1, rec_a, pws_a()), 2);
  EXPECT_EQ(WeBrokeLock(1, low_word(rec_a), 0), 0) << "nobody else took it";
  EXPECT_EQ(unlk(rec_a), 1);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_EQ(unlk(rec_a), 1);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a), 1));
}

TEST_F(lock_env, EntryRemembersItsMaking) {
  // Read before the lock, so made_ms cannot be earlier, and the unsigned difference stays right
  // even if the millisecond clock wraps between the two readings.
  uint32_t before = win_time_ms();
  ASSERT_EQ(lk(rec_a), 1);
  const lock_entry *e = lock_table_find(1, rec_a);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->pws, pws_a());
  EXPECT_EQ(e->holds, 1);
  EXPECT_EQ(e->deferred, lock_in_use);
  EXPECT_EQ(e->registered, 0u);
  EXPECT_LE(e->made_ms - before, 1000u);
}

TEST_F(lock_env, FreedEntriesAreReusedAndTheEndMarkMovesBack) {
  // As the global block starts: only the first entry is the end mark, the rest is zero.
  lock_entry *t = globals_block()->locks;
  // With everything after the first entry zeroed, the end mark expected at t[3] must have been
  // written by the locking itself as it moved along the table.
  for (int i = 1; i < gb_lock_entries; ++i) t[i] = lock_entry{};
  ASSERT_EQ(lk(rec_a), 1);
  ASSERT_EQ(lk(rec_b), 1);
  ASSERT_EQ(lk(rec_c), 1);
  EXPECT_EQ(t[3].key, lock_key_end);
  EXPECT_EQ(lock_entry_count(), 3);
  ASSERT_EQ(unlk(rec_a), 1);
  // An entry in front of others still in use becomes free, not the end mark; an end mark here
  // would hide the entries behind it from a search.
  EXPECT_EQ(t[0].key, lock_key_free);
  ASSERT_EQ(lk(rec_a + 64), 1);
  EXPECT_EQ(t[0].key, rec_a + 64) << "the free entry is taken first";
  ASSERT_EQ(unlk(rec_c), 1);
  // The freed entry was the last one in use, so the end mark moves back onto it and later searches
  // stop sooner.
  EXPECT_EQ(t[2].key, lock_key_end);
  ASSERT_EQ(unlk(rec_b), 1);
  // Entry 1 was given up first and entry 0 last, so the end mark is expected to go all the way
  // back to the start.
  ASSERT_EQ(unlk(rec_a + 64), 1);
  EXPECT_EQ(t[0].key, lock_key_end) << "an empty table starts with the end mark";
}

TEST_F(lock_env, FullTableRefusesTheLockAndLeavesTheFileAlone) {
  // The keys are two apart, so each takes an entry of its own, and gb_lock_entries of them fill
  // the table exactly. The next key in the row is the one that finds no room.
  for (int i = 0; i < gb_lock_entries; ++i) ASSERT_EQ(lk(rec_a + 2 * i), 1) << i;
  const int64_t extra = rec_a + 2 * gb_lock_entries;
  EXPECT_EQ(lk(extra), lock_refused);
  EXPECT_GE(msg_log_find("Lock table is full"), 0);
  EXPECT_EQ(msg_log_flags(msg_log_find("Lock table is full")), 0x2800000u);
  EXPECT_FALSE(other_holds(lock_record_pos(extra), 1)) << "refused, so not locked in the file";
  // A key already in the table still counts its holds.
  use_thread_pws(pws_b());
  // Another hold on a key that is present needs only its count raised, so a full table does not
  // stand in the way.
  EXPECT_EQ(lk(rec_a), 2);
}

TEST_F(lock_env, ReleasingEverythingReleasesOnlyTheCallersLocks) {
  ASSERT_EQ(lk(rec_a), 1);
  ASSERT_EQ(lk(rec_b), 1);
  use_thread_pws(pws_b());
  ASSERT_EQ(lk(rec_c), 1);
  ASSERT_EQ(lk(rec_a), 2);  // shared with the first screen

  use_thread_pws(pws_a());
  // Database -1 with key 0 releases what the current work space holds. For rec_a that is one of
  // two holds, so its entry and its file byte stay; rec_b had no other holder and goes completely.
  ASSERT_EQ(rcdunlok(-1, 0, 0), 1);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_b), 1));
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1)) << "the second screen still holds it";
  EXPECT_TRUE(other_holds(lock_record_pos(rec_c), 1));
  ASSERT_NE(lock_table_find(1, rec_a), nullptr);
  EXPECT_EQ(lock_table_find(1, rec_a)->holds, 1);
  EXPECT_EQ(lock_table_holds_of(1, rec_a, pws_b()), 1);

  use_thread_pws(pws_b());
  ASSERT_EQ(rcdunlok(-1, 0, 0), 1);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_FALSE(other_holds(lock_record_pos(rec_c), 1));
  EXPECT_EQ(globals_block()->locks[0].key, lock_key_end);
  EXPECT_EQ(globals_block()->rec_locks_taken, 0);
}

// The whole database

TEST_F(lock_env, WholeDatabaseHolderLocksRecordsWithoutFileCalls) {
  // Returns 0 for success and 1 for refusal, the other way round from rcdlok, where lock_granted
  // is 1.
  ASSERT_EQ(lock_database(1, "month end"), 0);
  EXPECT_TRUE(pws_a()->pws_flags5 & pws5_whole_db);
  EXPECT_EQ(globals_block()->db_locks_held, 1);
  EXPECT_TRUE(other_holds(lock_database_pos, lock_database_len));
  // The database range already covers the record's byte, so the holder is granted the record
  // without a table entry. The unlock must then accept a key that is not in the table and still
  // return 1.
  EXPECT_EQ(lk(rec_a), lock_granted);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
  EXPECT_EQ(unlk(rec_a), 1);
  unlock_database(1);
  EXPECT_FALSE(other_holds(lock_database_pos, lock_database_len));
  EXPECT_EQ(globals_block()->db_locks_held, 0);
  EXPECT_FALSE(pws_a()->pws_flags5 & pws5_whole_db);
}

TEST_F(lock_env, WholeDatabaseAndRecordLocksExcludeEachOtherBetweenScreens) {
  ASSERT_EQ(lock_database(1, ""), 0);
  use_thread_pws(pws_b());
  // Without the flag this call would wait for a lock that the same thread is supposed to release
  // further down, and the test would hang.
  pws_b()->pws_flags5 |= pws5_no_wait;
  EXPECT_EQ(lk(rec_a), lock_held_elsewhere);
  EXPECT_TRUE(pws_b()->pws_flags5 & pws5_refused);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr) << "the refused hold is given back";
  // The request comes from a work space without pws5_whole_db, so the file lock belonging to the
  // other screen must survive it.
  unlock_database(1);  // not this screen's: nothing happens
  EXPECT_TRUE(other_holds(lock_database_pos, lock_database_len));

  use_thread_pws(pws_a());
  unlock_database(1);
  use_thread_pws(pws_b());
  ASSERT_EQ(lk(rec_a), lock_granted);
  use_thread_pws(pws_a());
  pws_a()->pws_flags5 |= pws5_no_wait;
  // The second screen's record byte lies inside the database range. Both requests use the
  // process's one handle, where overlapping locks collide too.
  EXPECT_EQ(lock_database(1, ""), 1) << "a screen of this process holds a record";
  EXPECT_FALSE(pws_a()->pws_flags5 & pws5_whole_db);
  EXPECT_EQ(globals_block()->db_locks_held, 0);
}

TEST_F(lock_env, WholeDatabaseStampsTheSystemDefaultsOfDatabaseOne) {
  // Static because the hook is a plain function pointer: a lambda can only convert to one if it
  // captures nothing.
  static std::string stamped;
  lock_services s{};
  s.stamp_exclusive = [](int16_t db, const char *user, const char *reason) {
    stamped = std::to_string(db) + ":" + user + ":" + reason;
  };
  lock_set_services(&s);
  std::strcpy(globals_block()->user_name, "KIM");
  ASSERT_EQ(lock_database(1, "year end"), 0);
  EXPECT_EQ(stamped, "1:KIM:year end");
  // The release calls the same hook with an empty user and an empty reason, which clears the
  // stamp.
  unlock_database(1);
  EXPECT_EQ(stamped, "1::");
}

// Testing a lock

TEST_F(lock_env, TestLockOfAFreeRecordLeavesNothing) {
  // TestLock gives 0 when the record could be locked and 1 when it could not. Without
  // lock_test_keep the trial lock is released again before it returns.
  EXPECT_EQ(TestLock(1, low_word(rec_a), 0, 0, nullptr, 0, nullptr), 0);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
  // The test borrows the no-wait flag so that it cannot block. Were the flag left set, later locks
  // of this work space would be refused instead of waiting.
  EXPECT_FALSE(pws_a()->pws_flags5 & pws5_no_wait) << "the flags are given back";
  EXPECT_FALSE(pws_a()->pws_flags11 & pws11_testing);
}

TEST_F(lock_env, TestLockKeepsTheLockAndMarksTheRecord) {
  memory_module *rec = sb_alloc_module(64);
  ASSERT_NE(rec, nullptr);
  rec->db = 1;
  // With lock_test_keep a free record stays locked, and the caller owes the matching unlock. The
  // marks go in two places: on the low word of the address in the block, and in the flags of the
  // module itself.
  EXPECT_EQ(TestLock(1, low_word(rec_a), 0, lock_test_keep, nullptr, 0, &rec), 0);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_TRUE(rec->block->dma_lo & mmd_lock_mark);
  EXPECT_TRUE(rec->flags & mmd_flag_locked_copy);
  EXPECT_EQ(unlk(rec_a), 1);
  sb_free_module(rec);
}

TEST_F(lock_env, TestLockOfARecordHeldElsewhereNamesTheHolder) {
  lock_services s{};
  s.holder_name = [](int16_t, int64_t key, char *name, int32_t size) -> int32_t {
    std::snprintf(name, size, "%s", key == rec_a ? "PAT LONGNAME" : "");
    return key == rec_a;
  };
  lock_set_services(&s);
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  // Five bytes hold four characters and the terminator, so the caller's copy becomes "PAT " while
  // the message in the log carries the whole name.
  char name[5] = "????";
  EXPECT_EQ(TestLock(1, low_word(rec_a), 0, lock_test_tell, name, sizeof name, nullptr), 1);
  EXPECT_STREQ(name, "PAT ") << "cut to the buffer";
  EXPECT_GE(msg_log_find("User PAT LONGNAME has this record locked. Try editing later."), 0);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
}

TEST_F(lock_env, TestLockOfARecordOfAnotherScreenGivesItsHoldBack) {
  use_thread_pws(pws_b());
  ASSERT_EQ(lk(rec_a), 1);
  use_thread_pws(pws_a());
  // Asking through the process table takes a hold for a moment, which has to be given back: the
  // count is 1 afterwards, not 2. A real lock by a second screen would have set lock_entry_broken;
  // a test must not.
  EXPECT_EQ(TestLock(1, low_word(rec_a), 0, 0, nullptr, 0, nullptr), 1);
  ASSERT_NE(lock_table_find(1, rec_a), nullptr);
  EXPECT_EQ(lock_table_find(1, rec_a)->holds, 1);
  EXPECT_EQ(lock_table_find(1, rec_a)->flags & lock_entry_broken, 0u)
      << "a test does not break the other screen's lock";
}

// Waiting for a lock held elsewhere

TEST_F(lock_env, WaitShowsTheMessageAndEndsWhenTheLockIsFreed) {
  lock_services s{};
  s.holder_name = [](int16_t, int64_t, char *name, int32_t size) -> int32_t {
    std::snprintf(name, size, "LEE");
    return 1;
  };
  lock_set_services(&s);
  static std::atomic<int> removed{0};
  removed = 0;
  // Its holder_name is null. Setting services must fill in the functions offered and keep the
  // earlier ones, or the message below would lose the name LEE.
  lock_services input{};  // offered by another library: the holder lookup stays
  input.remove_message = [] { ++removed; };
  lock_set_services(&input);
  ASSERT_EQ(lk(rec_b), 1);  // one of our own locks, listed in the message
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  // -99 is not a result the tests expect from a lock call, so it stands for "has not returned
  // yet".
  std::atomic<int> result{-99};
  std::thread waiter([&] {
    // The current work space belongs to the thread, so the new thread has to choose one before it
    // locks. It shares the one of the main thread, which can then look at the wait flag.
    use_thread_pws(pws_a());
    result = lk(rec_a);
  });
  ASSERT_TRUE(wait_for_log("The record you need (4096) is locked by LEE, - please wait", 15000));
  EXPECT_EQ(result.load(), -99);
  EXPECT_TRUE(pws_a()->pws_flags2 & pws2_wait_shown);
  int i = msg_log_find("The record you need (4096)");
  EXPECT_EQ(msg_log_kind(i), msg_kind_box);
  EXPECT_EQ(msg_log_flags(i), 0x300c00u);
  EXPECT_NE(std::string(msg_log_text(i)).find("Our locks: 4128"), std::string::npos);
  other_unlock(lock_record_pos(rec_a), 1);
  // The join comes before the final checks: only then have the result, the flags and the taking
  // down of the message settled.
  waiter.join();
  EXPECT_EQ(result.load(), lock_granted);
  EXPECT_FALSE(pws_a()->pws_flags2 & pws2_wait_shown);
  EXPECT_EQ(removed.load(), 2) << "before the first display and when the lock came";
  EXPECT_NE(lock_table_find(1, rec_a), nullptr);
}

TEST_F(lock_env, WaitGivesUpTheRequestLockWhileItSleeps) {
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  std::atomic<int> result{-99}, other{-99};
  std::thread waiter([&] {
    use_thread_pws(pws_a());
    result = lk(rec_a);
  });
  // Gives the first thread time to reach its wait before the second one asks for its lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Another screen locks another record meanwhile, and takes no hold of the one waited for.
  std::thread second([&] {
    use_thread_pws(pws_b());
    other = lk(rec_b);
  });
  bool done = false;
  // A bounded poll of about 2 seconds. Joining here instead would hang the test if the second
  // screen were stuck behind the first.
  for (int i = 0; i < 200 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    done = other.load() != -99;
  }
  EXPECT_TRUE(done) << "the second screen waited behind the first one's wait";
  EXPECT_EQ(result.load(), -99);
  // Looked up under the cache lock, since the waiter is still running and retrying.
  EXPECT_FALSE(in_table(rec_a)) << "the wait keeps no hold while it sleeps";
  other_unlock(lock_record_pos(rec_a), 1);
  waiter.join();
  second.join();
  EXPECT_EQ(other.load(), lock_granted);
  EXPECT_EQ(result.load(), lock_granted);
}

TEST_F(lock_env, ScreenOfThisProcessTakingTheKeyDuringAWaitEndsIt) {
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  std::atomic<int> first{-99}, second{-99};
  std::thread w1([&] {
    use_thread_pws(pws_a());
    first = lk(rec_a);
  });
  std::thread w2([&] {
    use_thread_pws(pws_b());
    second = lk(rec_a);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  other_unlock(lock_record_pos(rec_a), 1);
  w1.join();
  w2.join();
  // One got it from the file, the other found it held by this process.
  EXPECT_EQ(first + second, 3) << first << " " << second;
  EXPECT_EQ(lock_table_find(1, rec_a)->holds, 2);
}

TEST_F(lock_env, EscCancelsAWait) {
  static std::atomic<int> calls{0};
  static std::atomic<bool> pressed{false};
  calls = 0;
  pressed = false;
  lock_set_cancel_check([]() -> int {
    ++calls;
    // The exchange uses up the key press, so one press cancels one wait and is not seen again by
    // the next check.
    return pressed.exchange(false) ? 1 : 0;
  });
  static std::atomic<int> removed{0};
  removed = 0;
  lock_services s{};
  s.remove_message = [] { ++removed; };
  lock_set_services(&s);
  // The wait has to drain this press at its start. If it did not, the lock would be cancelled
  // before its message appeared, and the result would no longer be -99 below.
  pressed = true;  // pressed before the wait: does not count
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  std::atomic<int> result{-99};
  std::thread waiter([&] {
    use_thread_pws(pws_a());
    result = lk(rec_a);
  });
  ASSERT_TRUE(wait_for_log("The record you need (4096)", 15000));
  EXPECT_EQ(result.load(), -99);
  pressed = true;
  waiter.join();
  // A cancelled wait gives lock_refused, whereas a work space that does not wait gives
  // lock_held_elsewhere.
  EXPECT_EQ(result.load(), lock_refused);
  EXPECT_GT(removed.load(), 0) << "the message is taken down";
  EXPECT_FALSE(pws_a()->pws_flags2 & pws2_wait_shown);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr) << "no hold is left behind";
  EXPECT_EQ(globals_block()->rec_locks_taken, 0);
}

TEST_F(lock_env, NoWaitWorkSpaceAndNoWaitThreadAreRefusedAtOnce) {
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  pws_a()->pws_flags5 |= pws5_no_wait;
  EXPECT_EQ(lk(rec_a), lock_held_elsewhere);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
  // Cleared so that the second refusal can come only from the thread number. The two ways of not
  // waiting also return different codes.
  pws_a()->pws_flags5 &= ~pws5_no_wait;
  globals_block()->no_wait_thread = win_thread_id();
  EXPECT_EQ(lk(rec_a), lock_refused);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
  EXPECT_EQ(msg_log_count(), 0);
}

TEST_F(lock_env, WaitKeepsTheQuietMarkAside) {
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  pws_a()->pws_flags1 |= pws1_quiet;
  pws_a()->pws_flags5 |= pws5_no_wait;
  EXPECT_EQ(lk(rec_a), lock_held_elsewhere);
  EXPECT_TRUE(pws_a()->pws_flags1 & pws1_quiet) << "given back on the way out";
}

TEST_F(lock_env, WaiterForKeyEightMarksTheHeader) {
  static std::atomic<bool> stop{false};
  stop = false;
  // Unlike a key press this stays set once it is true, so the waiter ends whenever it looks next.
  // The lock it waits for is never freed in this test.
  lock_set_cancel_check([]() -> int { return stop.load(); });
  ASSERT_TRUE(other_lock(lock_record_pos(lock_key_header_mark), 1));
  std::thread waiter([&] {
    use_thread_pws(pws_a());
    lk(lock_key_header_mark);
  });
  bool marked = false;
  for (int i = 0; i < 200 && !marked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Reads the word back through the path, so the mark must have reached the file. The size is
    // checked first because a short read would leave get_u16le without its two bytes.
    auto word = file_bytes(path_, 540, 2);
    marked = word.size() == 2 && get_u16le(word.data()) == 1;
  }
  stop = true;
  waiter.join();
  EXPECT_TRUE(marked);
  EXPECT_FALSE(pws_a()->pws_flags10 & pws10_header_write) << "the permission was for one write";
  EXPECT_EQ(log_count(), 0);
}

// Locking off and deferred release while the page cache is on

TEST_F(lock_env, OpenCacheBatchSwitchesLockingOff) {
  global_block *g = globals_block();
  g->cache_mode = 1;
  g->cache_flags = cache_flag_batch;
  // Granted without touching the file or the table. It takes both a cache mode other than -1 and
  // the batch flag: further down the flag is still set, but mode -1 brings real locking back.
  EXPECT_EQ(lk(rec_a), lock_granted);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_EQ(lock_entry_count(), 0);
  EXPECT_EQ(unlk(rec_a), 1);
  g->cache_mode = -1;  // direct mode: locking stays on
  EXPECT_EQ(lk(rec_a), lock_granted);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1));
}

TEST_F(lock_env, DeferredReleaseKeepsTheFileLockForTheBatch) {
  global_block *g = globals_block();
  g->cache_mode = 1;
  ASSERT_EQ(lk(rec_a), lock_granted);
  EXPECT_TRUE(g->cache_flags & cache_flag_deferred);
  // With release deferred, the unlock only changes the entry's mark to lock_deferred_record; the
  // entry and the byte in the file both stay.
  EXPECT_EQ(unlk(rec_a), 1);
  const lock_entry *e = lock_table_find(1, rec_a);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->deferred, lock_deferred_record);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1));
  EXPECT_EQ(lk(rec_a), lock_granted) << "taken again from the table: a new hold, not a second";
  EXPECT_EQ(e->deferred, lock_in_use);
  EXPECT_EQ(e->holds, 1);
  // A key taken and let go of over and over (the space lock of every write) keeps one hold:
  // its count once grew with each round until it wrapped and the lock waited for itself.
  for (int round = 0; round < 40000; ++round) {
    ASSERT_EQ(unlk(rec_a), 1) << round;
    ASSERT_EQ(lk(rec_a), lock_granted) << round;
  }
  EXPECT_EQ(e->holds, 1);
  EXPECT_EQ(lk(rec_a), 2) << "a second hold of this process";
  // Releasing everything also ends the deferral: both holds go, and the byte in the file with
  // them.
  ASSERT_EQ(rcdunlok(-1, 0, 0), 1);
  EXPECT_FALSE(other_holds(lock_record_pos(rec_a), 1));
}

// A lock not granted in the file leaves no entry behind, deferred release or not: one left
// standing would make the next lock of the key a hold "from the table" with no file lock.
TEST_F(lock_env, ALockRefusedDuringACacheBatchLeavesNoEntry) {
  globals_block()->cache_mode = 1;
  ASSERT_TRUE(other_lock(lock_record_pos(rec_a), 1));
  pws_a()->pws_flags5 |= pws5_no_wait;
  EXPECT_EQ(lk(rec_a), lock_held_elsewhere);
  EXPECT_EQ(lock_table_find(1, rec_a), nullptr);
  // An entry left by the first refusal would let this call succeed from the table although the
  // file lock belongs to someone else.
  EXPECT_EQ(lk(rec_a), lock_held_elsewhere) << "still refused, not counted as held";
  other_unlock(lock_record_pos(rec_a), 1);
  EXPECT_EQ(lk(rec_a), lock_granted);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1));
  ASSERT_EQ(rcdunlok(-1, 0, 0), 1);
}

// Raw and index locks

TEST_F(lock_env, RawLocksFollowTheFileHandleRules) {
  win_file *f = globals_block()->db_handle[1];
  // Far below the record range at 100'000'000'000'000. Adding 5 does not carry into the high word,
  // so the overlapping request can reuse high_word(p).
  const int64_t p = 123'456'789;
  // The raw calls return 1 for success and 0 for failure, and do not wait.
  EXPECT_EQ(lock(f, low_word(p), high_word(p), 10, 0), 1);
  EXPECT_EQ(lock(f, low_word(p + 5), high_word(p), 1, 0), 0) << "overlaps our own lock";
  EXPECT_TRUE(other_holds(p, 10));
  // The platform releases a range only as it was locked, with the same start and length, so half
  // of it cannot be given back.
  EXPECT_EQ(unlock(f, low_word(p), high_word(p), 5, 0), 0) << "not the range that was locked";
  EXPECT_EQ(unlock(f, low_word(p), high_word(p), 10, 0), 1);
  EXPECT_FALSE(other_holds(p, 10));
  EXPECT_EQ(lock(nullptr, 0, 0, 1, 0), 0);
}

TEST_F(lock_env, IndexLockLiesInTheHighRangeAndIsWaitedFor) {
  win_file *f = globals_block()->db_handle[1];
  const int64_t root = 1'052'672;
  // The last argument chooses an exclusive lock, 1, or a shared one, 0. The byte is found by
  // lock_high_pos, counting down from lock_high_top, so index locks stay clear of the record
  // bytes.
  ASSERT_EQ(LockWait(f, low_word(root), high_word(root), 1, 0, 1), 1);
  EXPECT_TRUE(other_holds(lock_high_pos(root), 1));
  std::atomic<int> second{-99};
  std::thread t([&] {
    use_thread_pws(pws_b());
    second = LockWait(f, low_word(root), high_word(root), 1, 0, 1);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(second.load(), -99) << "another screen waits for the index";
  EXPECT_NE(UnlockWait(f, low_word(root), high_word(root), 1, 0), 0);
  t.join();
  EXPECT_EQ(second.load(), 1);
  // The lock was taken in the name of the second work space, so the main thread switches to it
  // before releasing.
  use_thread_pws(pws_b());
  EXPECT_NE(UnlockWait(f, low_word(root), high_word(root), 1, 0), 0);
  EXPECT_FALSE(other_holds(lock_high_pos(root), 1));
}

TEST_F(lock_env, SharedIndexLocksOverlap) {
  win_file *f = globals_block()->db_handle[1];
  const int64_t root = 4096 * 3;
  ASSERT_EQ(LockWait(f, low_word(root), 0, 1, 0, 0), 1);
  // Two shared locks of the same byte stand side by side, and each needs its own unlock. An
  // exclusive request is refused until the second one has gone.
  ASSERT_EQ(LockWait(f, low_word(root), 0, 1, 0, 0), 1);
  EXPECT_FALSE(other_holds(lock_high_pos(root), 1, /*exclusive=*/0));
  EXPECT_TRUE(other_holds(lock_high_pos(root), 1, /*exclusive=*/1));
  EXPECT_NE(UnlockWait(f, low_word(root), 0, 1, 0), 0);
  EXPECT_TRUE(other_holds(lock_high_pos(root), 1, 1)) << "the second shared lock stays";
  EXPECT_NE(UnlockWait(f, low_word(root), 0, 1, 0), 0);
  EXPECT_FALSE(other_holds(lock_high_pos(root), 1, 1));
}

TEST_F(lock_env, IndexLocksWithoutAPlaceAreRefused) {
  win_file *f = globals_block()->db_handle[1];
  const int64_t far_key = lock_high_top;  // would fall below the high range
  // The place would be lock_high_top - lock_high_top = 0, so the key is refused with a message and
  // not locked somewhere else in the file.
  EXPECT_EQ(LockWait(f, low_word(far_key), high_word(far_key), 1, 0, 1), 0);
  EXPECT_GE(msg_log_find("DMA size is invalid"), 0);
  EXPECT_EQ(LockWait(nullptr, 4096, 0, 1, 0, 1), 0);
  EXPECT_GE(msg_log_find("Invalid file handle"), 0);
}

TEST_F(lock_env, DeferredIndexUnlockKeepsTheLockUntilItIsTakenAgainOrReleased) {
  global_block *g = globals_block();
  win_file *f = g->db_handle[1];
  g->cache_mode = 1;
  const int64_t root = 4096 * 5;
  ASSERT_EQ(LockWait(f, low_word(root), 0, 1, 0, 1), 1);
  ASSERT_TRUE(g->cache_flags & cache_flag_deferred);
  EXPECT_NE(UnlockWait(f, low_word(root), 0, 1, 0), 0);
  EXPECT_TRUE(other_holds(lock_high_pos(root), 1));
  // The kept index lock must not turn up in a search for record locks, or a record with the same
  // key would seem to be held already.
  EXPECT_EQ(lock_table_find(1, root), nullptr) << "not a record lock";
  EXPECT_EQ(LockWait(f, low_word(root), 0, 1, 0, 1), 1) << "still held: taken back";
  EXPECT_NE(UnlockWait(f, low_word(root), 0, 1, 0), 0);
  // The one call that releases a caller's record locks also has to let go of index locks whose
  // unlock was deferred; otherwise other workstations would stay shut out of the index.
  ASSERT_EQ(rcdunlok(-1, 0, 0), 1);
  EXPECT_FALSE(other_holds(lock_high_pos(root), 1));
  EXPECT_EQ(g->locks[0].key, lock_key_end);
}

// The wait message's texts

TEST(lock_texts, EachKindOfWaitInBothColours) {
  const std::string fe = "\xFE";
  struct Case {
    lock_wait_view view;
    int display;
    std::string text;
  };
  // A user name in the second field selects the exclusive-use text whatever the key is. Without
  // one, key 2 selects the whole-database text and the other key the record text. Displays 0 and 2
  // give black, 1 and 3 white. The last two rows cover braces in names: single ones are dropped,
  // so "K{I}M" becomes KIM and "a{b" becomes ab, while doubled ones stay.
  const Case cases[] = {
      {{4096, "", "", "LEE", ""},
       0,
       " " + fe + "  {{c=BLACK}}The record you need (4096) is locked by LEE, - please wait   " +
           fe + " "},
      {{4096, "", "", "", "Our locks: 20, 8192"},
       1,
       " " + fe + "  {{c=WHITE}}The record you need (4096) is locked by , - please wait   " + fe +
           " {{c=WHITE}}Our locks: 20, 8192" + fe + " "},
      {{2, "", "", "", ""},
       0,
       " " + fe + " {{c=BLACK}}You are attempting to lock the entire database,  " + fe +
           " {{c=BLACK}}but other users already have records locked.  " + fe +
           " {{c=BLACK}}Press [{{c=IRED}}F9{{c=BLACK}}] or [{{c=IRED}}Esc{{c=BLACK}}] to stop "
           "trying. " +
           fe + " "},
      {{2, "", "", "", ""},
       3,
       " " + fe + " {{c=WHITE}}You are attempting to lock the entire database,  " + fe +
           " {{c=WHITE}}but other users already have records locked.  " + fe +
           " {{c=WHITE}}Press [{{c=WHITE}}F9{{c=WHITE}}] or [{{c=WHITE}}Esc{{c=WHITE}}] to stop "
           "trying. " +
           fe + " "},
      {{4096, "KIM", "month end", "LEE", "Our locks: 20"},
       2,
       " " + fe + " {{c=BLACK}}The database is locked for exclusive use by KIM " + fe +
           " {{c=BLACK}}month end" + fe + " Please Wait " + fe + " "},
      {{2, "K{I}M", "", "", ""},
       1,
       " " + fe + " {{c=WHITE}}The database is locked for exclusive use by KIM" + fe +
           " {{c=white}}Please Wait " + fe + " {{c=white}}"},
      {{2, "K{{I}}M", "a{b", "", ""},
       1,
       " " + fe + " {{c=WHITE}}The database is locked for exclusive use by K{{I}}M " + fe +
           " {{c=WHITE}}ab" + fe + " {{c=white}}Please Wait " + fe + " {{c=white}}"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(lock_wait_text(c.view, c.display), c.text) << c.view.key << "/" << c.display;
}

TEST_F(lock_env, OurLocksListsTheOtherKeysWithinNinetyNineCharacters) {
  // With nothing else held the list is empty, without even its heading.
  EXPECT_EQ(lock_our_locks(rec_a), "");
  ASSERT_EQ(lk(rec_a), 1);
  ASSERT_EQ(lk(lock_key_growth), 1);
  ASSERT_EQ(lk(rec_c), 1);
  EXPECT_EQ(lock_our_locks(rec_a), "Our locks: 20, 8192");
  // "Our locks: 20, 8192" has 19 characters and each further key adds 12 with its separator. Six
  // more make 91 and a seventh would make 103, so the twenty keys cannot all fit within 99.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(lk(1'000'000'000 + 2 * i), 1);
  std::string list = lock_our_locks(rec_a);
  EXPECT_LE(list.size(), 99u);
  // The cut has to fall between keys, with no separator left hanging at the end.
  EXPECT_NE(list.substr(list.size() - 2), ", ");
  EXPECT_EQ(list.rfind("Our locks: 20, 8192, 1000000000, ", 0), 0u);
}

// Another workstation in a process of its own: this test program started again with the
// database's path in its environment. Before any test runs it opens the file as database 1 and
// answers one command per line (fd 3) with one result per line (fd 4); it ends when the input
// ends, so a test that dies takes its peers with it.
constexpr char peer_env[] = "VANTA_LOCK_PEER_DB";

void run_peer(const char *path) {
  // The database is opened before the number is known, so the work space starts with 0 and gets 1
  // once toropen has confirmed it. From then on the commands act in the name of this work space.
  static std::unique_ptr<PWS> w = make_pws(0);
  use_thread_pws(w.get());
  // _exit skips the exit handlers and static destructors, which matters because this runs while
  // the program's own statics are still being set up. Codes 2 and 3 tell a failed open from a
  // failed channel.
  if (toropen(path) != 1) _exit(2);
  w->db_number = 1;
  FILE *in, *out;
  if (!peer_open_channel(&in, &out)) _exit(3);
  char line[200];
  while (std::fgets(line, sizeof line, in)) {
    char cmd[32] = "";
    long long key = 0;
    // The width of 31 leaves room for the terminator in cmd. Commands without a number, such as
    // lockdb, leave key at 0.
    std::sscanf(line, "%31s %lld", cmd, &key);
    // Stays at -100 for a command that is not known, which differs from the -999 the parent sees
    // when no reply comes.
    int r = -100;
    // The peer does not set the no-wait flag, so locking a key that is held blocks here and no
    // answer is sent until the lock comes. Tests that want an immediate answer send "test".
    if (!std::strcmp(cmd, "lock")) r = rcdlok(1, low_word(key), high_word(key));
    if (!std::strcmp(cmd, "unlock")) r = rcdunlok(1, low_word(key), high_word(key));
    if (!std::strcmp(cmd, "test"))
      r = TestLock(1, low_word(key), high_word(key), 0, nullptr, 0, nullptr);
    if (!std::strcmp(cmd, "lockdb")) r = lock_database(1, "peer");
    if (!std::strcmp(cmd, "unlockdb")) {
      unlock_database(1);
      r = 0;
    }
    std::fprintf(out, "%d\n", r);
    // Without the flush the number could sit in the output buffer while the parent waits for it.
    std::fflush(out);
  }
  _exit(0);
}

// Declared for the call in its initialiser, which runs before main and so before the test runner.
// In a started peer, run_peer ends in _exit and no tests are run there.
const bool peer_started = peer_run_if_named(peer_env, run_peer);

class lock_peer : public lock_env {
 protected:
  void SetUp() override {
    lock_env::SetUp();
    // A reply within 10 seconds, or -999.
    peer_ = std::make_unique<peer_process>(peer_env, path_, 10000, -999);
    ASSERT_TRUE(peer_->started());
  }
  void TearDown() override {
    // The peer goes first, so that its handle and its locks on the database are gone before the
    // base class clears up.
    peer_.reset();
    lock_env::TearDown();
  }
  std::unique_ptr<peer_process> peer_;
};

TEST_F(lock_peer, WaiterSeesTheMessageAndGetsTheLockWhenTheHolderReleases) {
  ASSERT_EQ(peer_->ask_number("lock 4096"), lock_granted);
  EXPECT_TRUE(other_holds(lock_record_pos(rec_a), 1));
  std::atomic<int> result{-99};
  std::thread waiter([&] {
    use_thread_pws(pws_a());
    result = lk(rec_a);
  });
  EXPECT_TRUE(wait_for_log("The record you need (4096) is locked by", 15000));
  EXPECT_EQ(result.load(), -99) << "still waiting while the other process holds it";
  EXPECT_EQ(peer_->ask_number("unlock 4096"), 1);
  waiter.join();
  EXPECT_EQ(result.load(), lock_granted);
  // Asked from the other side, this shows that the lock came from the file itself and not just
  // from this process's table.
  EXPECT_EQ(peer_->ask_number("test 4096"), 1) << "now the other process finds it locked";
}

TEST_F(lock_peer, KillingTheHolderFreesItsLocks) {
  ASSERT_EQ(peer_->ask_number("lock 4096"), lock_granted);
  std::atomic<int> result{-99};
  std::thread waiter([&] {
    use_thread_pws(pws_a());
    result = lk(rec_a);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(result.load(), -99);
  // The dead process cannot unlock anything. The system drops its byte ranges when its handles
  // close, and the waiter gets the lock on a later try.
  peer_->kill_now();
  waiter.join();
  EXPECT_EQ(result.load(), lock_granted);
}

TEST_F(lock_peer, WholeDatabaseLockKeepsRecordLocksOut) {
  ASSERT_EQ(peer_->ask_number("lockdb"), 0);
  // Returns at once although the no-wait flag is not set yet, since TestLock does not wait by
  // itself. The two direct requests after it need the flag to avoid blocking.
  EXPECT_EQ(TestLock(1, low_word(rec_a), 0, 0, nullptr, 0, nullptr), 1);
  pws_a()->pws_flags5 |= pws5_no_wait;
  EXPECT_EQ(lk(rec_c), lock_held_elsewhere);
  EXPECT_EQ(lock_database(1, ""), 1);
  ASSERT_EQ(peer_->ask_number("unlockdb"), 0);
  EXPECT_EQ(TestLock(1, low_word(rec_a), 0, 0, nullptr, 0, nullptr), 0);
}

TEST_F(lock_peer, RecordLocksKeepTheWholeDatabaseWaitingUntilEscIsPressed) {
  static std::atomic<bool> esc{false};
  esc = false;
  lock_set_cancel_check([]() -> int { return esc.exchange(false) ? 1 : 0; });
  ASSERT_EQ(peer_->ask_number("lock 4096"), lock_granted);
  std::atomic<int> result{-99};
  std::thread waiter([&] {
    use_thread_pws(pws_a());
    result = lock_database(1, "");
  });
  // The press has to come after this message: one made before the wait begins does not count.
  EXPECT_TRUE(wait_for_log("You are attempting to lock the entire database,", 15000));
  EXPECT_GE(msg_log_find("Press [{{c=IRED}}F9{{c=BLACK}}] or [{{c=IRED}}Esc{{c=BLACK}}]"), 0);
  EXPECT_EQ(result.load(), -99);
  esc = true;
  waiter.join();
  EXPECT_EQ(result.load(), 1) << "not locked";
  EXPECT_FALSE(pws_a()->pws_flags5 & pws5_whole_db);
  EXPECT_EQ(globals_block()->db_locks_held, 0);
  // Key 8192 lies inside the database range and is not locked by the peer, so a range left in the
  // file by the cancelled attempt would make this test return 1.
  EXPECT_EQ(peer_->ask_number("test 8192"), 0)
      << "nothing of the whole-database lock stayed behind";

  ASSERT_EQ(peer_->ask_number("unlock 4096"), 1);
  // With the record released, the same request succeeds, and the peer then finds its old record
  // covered by the database range.
  EXPECT_EQ(lock_database(1, ""), 0);
  EXPECT_EQ(peer_->ask_number("test 4096"), 1);
}

}  // namespace
