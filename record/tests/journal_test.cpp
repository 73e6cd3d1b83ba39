// The rollback journal's part of an operation kept in memory: its writes reach the file
// together when it ends, only the bytes that change are kept and written, reads inside the
// operation see them, and a lock given back in the file carries the writes made under it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/page_cache.h"
#include "record/tests/engine_fixture.h"
#include "testsupport/thread_pws.h"

namespace {

class JournalStaging : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    db_path_ = path("ACME.DB");
    at_ = bktalc(db_);  // a block of its own, which nothing else reads
    ASSERT_GE(at_, db_header_bytes);
  }

  std::vector<uint8_t> read(int64_t pos, uint32_t n) {
    std::vector<uint8_t> b(n);
    EXPECT_NE(torin(db_, low_word(pos), high_word(pos), n, b.data()), nullptr);
    return b;
  }
  void write(int64_t pos, const std::vector<uint8_t> &b) {
    ASSERT_EQ(torout(db_, low_word(pos), high_word(pos), static_cast<uint32_t>(b.size()), b.data()),
              1);
  }
  std::vector<uint8_t> on_disk(int64_t pos, uint32_t n) { return file_bytes(db_path_, pos, n); }

  // Starts the page cache over files of the test's own; a cache_stop_at_end stops it.
  int32_t start_cache() {
    const std::string inval = path("CACHE.INV"), lock = path("CACHE.LCK");
    const cache_config config{inval.c_str(), lock.c_str(), 0, 1};
    return cache_start(&config);
  }
  struct cache_stop_at_end {
    bool on = true;
    ~cache_stop_at_end() {
      if (on) cache_stop();
    }
  };
  // f(cached) with the page cache off, then on.
  template <class F>
  void with_cache_off_and_on(F f) {
    for (const bool cached : {false, true}) {
      SCOPED_TRACE(cached ? "cache on" : "cache off");
      if (cached && start_cache() != 0) {
        ADD_FAILURE() << "the page cache did not start";
        return;
      }
      const cache_stop_at_end off{cached};
      f(cached);
    }
  }

  std::string db_path_;
  int64_t at_ = 0;
};

TEST_F(JournalStaging, WritesOfAnOperationReachTheFileAtItsEndAndItsReadsSeeThemBefore) {
  const std::vector<uint8_t> before = read(at_, 4096);
  std::vector<uint8_t> block = before;
  for (int i = 0; i < 16; ++i) block[1000 + i] = static_cast<uint8_t>(0xA0 + i);
  const int64_t writes = rec_test_journal_writes();
  {
    rec_op_scope op(db_);
    write(at_, block);  // the whole block, as an index insert writes it, for 16 bytes
    EXPECT_EQ(read(at_, 4096), block) << "the operation reads what it wrote";
    EXPECT_EQ(on_disk(at_, 4096), before) << "nothing in the file yet";
  }
  EXPECT_EQ(on_disk(at_, 4096), block);
  EXPECT_EQ(rec_test_journal_writes() - writes, 1);
  // The journal kept the 16 bytes that changed, not the block.
  const std::vector<uint8_t> entry = file_bytes(db_path_ + ".JNL", 32, 16 + 16);
  ASSERT_EQ(entry.size(), 32u);
  EXPECT_EQ(get_i64le(entry.data()), at_ + 1000);
  EXPECT_EQ(get_u32le(entry.data() + 8), 16u);
  EXPECT_TRUE(std::equal(entry.begin() + 16, entry.end(), before.begin() + 1000));
}

TEST_F(JournalStaging, WritesThatChangeNothingOrTouchGoOutAsFewWrites) {
  struct Case {
    const char *what;
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> writes;  // offset from at_, bytes
    int64_t file_writes;
  };
  const std::vector<uint8_t> same = read(at_, 64);
  const Case cases[] = {
      {"the bytes already there", {{0, same}}, 0},
      {"two touching ranges",
       {{0, std::vector<uint8_t>(8, 1)}, {8, std::vector<uint8_t>(8, 2)}},
       1},
      {"one range written twice",
       {{0, std::vector<uint8_t>(8, 3)}, {0, std::vector<uint8_t>(8, 4)}},
       1},
      {"a write put back as it was",
       {{0, std::vector<uint8_t>(8, 5)}, {0, std::vector<uint8_t>(same.begin(), same.begin() + 8)}},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> expect = read(at_, 64);
    const int64_t writes = rec_test_journal_writes();
    {
      rec_op_scope op(db_);
      for (const auto &w : c.writes) {
        write(at_ + w.first, w.second);
        std::memcpy(expect.data() + w.first, w.second.data(), w.second.size());
      }
    }
    EXPECT_EQ(rec_test_journal_writes() - writes, c.file_writes);
    EXPECT_EQ(on_disk(at_, 64), expect);
  }
}

TEST_F(JournalStaging, ALockGivenBackInTheFileCarriesTheWritesMadeUnderIt) {
  const std::vector<uint8_t> bytes(32, 0x5A);
  rec_op_scope op(db_);
  ASSERT_GT(rcdlok(db_, low_word(lock_key_space), high_word(lock_key_space)), 0);
  write(at_, bytes);
  EXPECT_NE(on_disk(at_, 32), bytes);
  EXPECT_EQ(rcdunlok(db_, low_word(lock_key_space), high_word(lock_key_space)), 1);
  EXPECT_EQ(on_disk(at_, 32), bytes) << "whoever takes the lock next reads them in the file";
}

// A bracket's operations wait in memory: each reads what the earlier ones wrote, a lock given
// back inside it carries nothing to the file, and at its end all of them go out together, in
// synced mode with one synced journal write (the database is synced at a checkpoint).
TEST_F(JournalStaging, ABracketsOperationsReachTheFileTogetherAtItsEndSyncedOnce) {
  rec_journal_set_sync(1);
  const std::vector<uint8_t> before = read(at_, 80);
  std::vector<uint8_t> expect = before;
  const int64_t syncs = rec_test_journal_syncs();
  start_delayed_write();
  for (int i = 0; i < 10; ++i) {
    rec_op_scope op(db_);
    const std::vector<uint8_t> bytes(8, static_cast<uint8_t>(0x31 + i));
    write(at_ + 8 * i, bytes);
    std::memcpy(expect.data() + 8 * i, bytes.data(), bytes.size());
    if (i == 5) {
      ASSERT_GT(rcdlok(db_, low_word(lock_key_space), high_word(lock_key_space)), 0);
      EXPECT_EQ(rcdunlok(db_, low_word(lock_key_space), high_word(lock_key_space)), 1);
    }
  }
  EXPECT_EQ(read(at_, 80), expect) << "the bracket reads what it wrote";
  EXPECT_EQ(on_disk(at_, 80), before) << "nothing in the file before the bracket ends";
  // Another handle of the file (as another workstation) finds the lock given up still held.
  int err = 0;
  win_file *other = win_file_open(db_path_.c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(other, nullptr);
  const int64_t space_at = lock_record_pos(lock_key_space);
  EXPECT_EQ(win_file_lock(other, space_at, 1, 1), win_err_lock) << "free inside the bracket";
  EXPECT_EQ(end_delayed_write(), 0);
  EXPECT_EQ(on_disk(at_, 80), expect);
  EXPECT_EQ(rec_test_journal_syncs() - syncs, 1);
  EXPECT_EQ(win_file_lock(other, space_at, 1, 1), win_ok) << "still held after the bracket";
  win_file_close(other);
  rec_journal_set_sync(0);
}

// Synced, a disk that does not take the writes fails the operation, whether the journal's sync
// fails or, as on a network file system (a sync of each), the database's, in a bracket or not:
// nothing of it stands, in the file or as read. The database's sync at a checkpoint of the redo
// log comes after the commit: one that fails leaves the operation standing (the log keeps it).
TEST_F(JournalStaging, ASyncThatFailsFailsTheOperation) {
  rec_journal_set_sync(1);
  const struct {
    const char *what;
    int64_t failing;  // the failing sync: 1 the journal's, 2 the database's
    bool bracket;
    bool network;
    bool stands;
  } cases[] = {{"journal", 1, false, false, false},
               {"journal, bracket", 1, true, false, false},
               {"checkpoint", 2, false, false, true},
               {"checkpoint, bracket", 2, true, false, true},
               {"network journal", 1, false, true, false},
               {"network database", 2, false, true, false},
               {"network database, bracket", 2, true, true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(torclose(db_), 1);
    if (c.network)
      setenv("VANTA_NETWORK_FILES", "1", 1);
    else
      unsetenv("VANTA_NETWORK_FILES");
    db_ = toropen(db_path_.c_str());
    ASSERT_GT(db_, 0);
    ASSERT_EQ(rec_journal_network(db_), c.network ? 1 : 0);
    rec_test_checkpoint_every(1, 0);  // every operation ends with one
    const std::vector<uint8_t> before = read(at_, 48);
    std::vector<uint8_t> written = before;
    if (c.bracket) start_delayed_write();
    rec_test_fail_sync(c.failing);
    for (int i = 0; i < (c.bracket ? 3 : 1); ++i) {
      rec_op_scope op(db_);
      const std::vector<uint8_t> bytes(16, static_cast<uint8_t>(0x61 + i));
      write(at_ + 16 * i, bytes);
      std::memcpy(written.data() + 16 * i, bytes.data(), bytes.size());
    }
    if (c.bracket) {
      EXPECT_EQ(end_delayed_write(), c.stands ? 0 : 1);
    }
    rec_test_fail_sync(0);
    rec_test_checkpoint_every(256, 0);
    EXPECT_EQ(on_disk(at_, 48), c.stands ? written : before);
    EXPECT_EQ(read(at_, 48), c.stands ? written : before);
    {
      rec_op_scope op(db_);  // and the next one stands
      write(at_, std::vector<uint8_t>(16, 0x7A));
    }
    EXPECT_EQ(on_disk(at_, 16), std::vector<uint8_t>(16, 0x7A));
  }
  unsetenv("VANTA_NETWORK_FILES");
  rec_journal_set_sync(0);
}

// One operation of a bracket fails: none of the bracket's writes, before or after it, stands.
// The word another process marks while it waits for a lock this one keeps: our own mark does
// not count, the header writes of an operation, a failed one's rollback included, leave it as
// it was, a marked header is still sound, and a mark goes stale once no waiter renews it.
TEST_F(JournalStaging, AWaitersMarkOutlivesTheHeaderWritesAndGoesStale) {
  {
    rec_op_scope op(db_);  // the journal gets its header, and with it the shared view
    write(at_, std::vector<uint8_t>(8, 0x11));
  }
  EXPECT_FALSE(jnl_waiter_marked(db_));
  jnl_mark_waiter(db_);
  const uint32_t own = get_u32le(file_bytes(db_path_ + ".JNL", 28, 4).data());
  EXPECT_NE(own, 0u);
  EXPECT_FALSE(jnl_waiter_marked(db_)) << "our own mark is nobody's wait";
  // Another process's mark, as it writes it.
  uint32_t when = win_time_ms() - 1;
  if (when == own) --when;
  uint8_t other[4];
  put_u32le(other, when);
  write_bytes(db_path_ + ".JNL", 28, other, sizeof other);
  EXPECT_TRUE(jnl_waiter_marked(db_));
  EXPECT_TRUE(jnl_waiter_marked(-1));
  const std::vector<uint8_t> mark = file_bytes(db_path_ + ".JNL", 28, 4);
  ASSERT_EQ(mark.size(), 4u);
  {
    rec_op_scope op(db_);
    write(at_, std::vector<uint8_t>(8, 0x22));
  }
  {
    rec_op_scope op(db_);
    write(at_, std::vector<uint8_t>(8, 0x33));
    EXPECT_TRUE(op.fail());
  }
  EXPECT_EQ(file_bytes(db_path_ + ".JNL", 28, 4), mark);
  EXPECT_TRUE(jnl_waiter_marked(db_));
  EXPECT_EQ(on_disk(at_, 8), std::vector<uint8_t>(8, 0x22));
  {
    rec_op_scope op(db_);  // the marked header is taken as sound: the operation stands
    write(at_, std::vector<uint8_t>(8, 0x44));
  }
  EXPECT_EQ(read(at_, 8), std::vector<uint8_t>(8, 0x44));
  std::this_thread::sleep_for(std::chrono::milliseconds(jnl_waiter_fresh_ms + 50));
  EXPECT_FALSE(jnl_waiter_marked(db_));
}

TEST_F(JournalStaging, ABracketWithAFailedOperationLeavesNothingOfItsWrites) {
  const std::vector<uint8_t> before = read(at_, 32);
  start_delayed_write();
  for (int i = 0; i < 4; ++i) {
    rec_op_scope op(db_);
    write(at_ + 8 * i, std::vector<uint8_t>(8, static_cast<uint8_t>(0x41 + i)));
    if (i == 2) op.fail();
  }
  EXPECT_EQ(end_delayed_write(), 1);
  EXPECT_EQ(read(at_, 32), before);
  EXPECT_EQ(on_disk(at_, 32), before);
}

TEST_F(JournalStaging, AFailedOperationLeavesNothingOfItsWrites) {
  const std::vector<uint8_t> before = read(at_, 64);
  {
    rec_op_scope op(db_);
    write(at_, std::vector<uint8_t>(64, 0x77));
    EXPECT_TRUE(op.fail());
  }
  EXPECT_EQ(on_disk(at_, 64), before);
  EXPECT_EQ(read(at_, 64), before);
}

// A failed operation that took new space above the high-water mark gives the mark back in the
// process as well as in the file: the next write must not take the file for damaged.
TEST_F(JournalStaging, AFailedOperationThatTookNewSpaceLeavesTheNextWriteSound) {
  const int64_t mark = globals_block()->high_water[db_];
  {
    rec_op_scope op(db_);
    memory_module *m = record(5, {"taken back"});
    EXPECT_GE(rcwrt(db_, m), db_header_bytes);
    sb_free_module(m);
    EXPECT_GT(globals_block()->high_water[db_], mark);
    EXPECT_TRUE(op.fail());
  }
  EXPECT_EQ(globals_block()->high_water[db_], mark);
  EXPECT_EQ(test_freechains(db_), 1);
  EXPECT_GE(write_new(5, {"kept"}), db_header_bytes);
  EXPECT_EQ(test_freechains(db_), 1);
}

TEST_F(JournalStaging, AnotherThreadReadsEachWordWholeWhileOperationsWriteIt) {
  // Each operation writes one 8-byte word twice, a value of the run and then its double, and
  // ends; a reader thread meanwhile sees only whole values the operations wrote.
  constexpr uint64_t rounds = 300;
  const std::vector<uint8_t> zero(8, 0);
  write(at_, zero);
  std::atomic<bool> done{false};
  std::atomic<uint64_t> torn{0}, seen{0};
  std::thread reader([&] {
    ThreadPws own;
    while (!done.load()) {
      uint8_t b[8];
      if (!torin(db_, low_word(at_), high_word(at_), sizeof b, b)) continue;
      const uint64_t v = get_u64le(b);
      const uint64_t odd = v % 2 == 0 ? v / 2 : v;  // the value of the run it comes from
      if (v != 0 && (odd % 2 == 0 || odd > 2 * rounds)) torn.fetch_add(1);
      seen.fetch_add(1);
      std::this_thread::yield();
    }
  });
  // On a loaded machine the writer could be done before the reader ever ran.
  while (seen.load() == 0) std::this_thread::yield();
  for (uint64_t r = 1; r <= rounds; ++r) {
    rec_op_scope op(db_);
    uint8_t b[8];
    put_u64le(b, 2 * r - 1);  // odd
    write(at_, std::vector<uint8_t>(b, b + 8));
    put_u64le(b, 2 * (2 * r - 1));
    write(at_, std::vector<uint8_t>(b, b + 8));
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(torn.load(), 0u);
  EXPECT_GT(seen.load(), 0u);
  EXPECT_EQ(get_u64le(on_disk(at_, 8).data()), 2 * (2 * rounds - 1));
}

// A journal left by a writer of any format this engine has written is rolled back: version 1
// (bytewise FNV-1a), version 2 (FNV-1a by words) and version 3 (CRC32C), by an opener that
// writes synced (through the redo log) or not. The checksums are worked out here from their
// definitions, not by the engine's own code.
TEST_F(JournalStaging, AJournalLeftInEveryFormatIsStillRolledBack) {
  const std::vector<uint8_t> before = read(at_, 64);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(db_path_));
  constexpr uint64_t counter = 7;
  auto fnv_bytewise = [&] {
    uint32_t h = 2166136261u;
    for (int i = 0; i < 8; ++i) h = (h ^ static_cast<uint8_t>(counter >> (8 * i))) * 16777619u;
    for (uint8_t b : before) h = (h ^ b) * 16777619u;
    return h;
  };
  auto fnv_wordwise = [&] {
    constexpr uint64_t prime = 1099511628211ull;
    uint64_t h = (14695981039346656037ull ^ counter) * prime;
    for (size_t i = 0; i < before.size(); i += 8) h = (h ^ get_u64le(before.data() + i)) * prime;
    h = (h ^ before.size()) * prime;
    return static_cast<uint32_t>(h ^ (h >> 32));
  };
  auto crc = [&] {
    std::vector<uint8_t> all(8 + before.size() + 4);
    put_u64le(all.data(), counter);
    std::memcpy(all.data() + 8, before.data(), before.size());
    put_u32le(all.data() + 8 + before.size(), static_cast<uint32_t>(before.size()));
    return jnl_crc32c_by_table(all.data(), all.size());
  };
  const struct {
    uint32_t version;
    uint32_t sum;
    bool synced;
  } formats[] = {{1, fnv_bytewise(), false}, {2, fnv_wordwise(), false}, {3, crc(), false},
                 {1, fnv_bytewise(), true},  {2, fnv_wordwise(), true},  {3, crc(), true}};
  for (const auto &f : formats) {
    SCOPED_TRACE(f.version);
    SCOPED_TRACE(f.synced ? "opened synced" : "opened unsynced");
    rec_journal_set_sync(f.synced ? 1 : 0);
    ASSERT_EQ(torclose(db_), 1);
    // A writer of that format died with one entry kept and its write made.
    std::vector<uint8_t> j(32 + 16 + before.size());
    std::memcpy(j.data(), "VJNL", 4);
    put_u32le(j.data() + 4, f.version);
    put_u64le(j.data() + 8, counter);
    put_i64le(j.data() + 16, size);
    put_u32le(j.data() + 24, jnl_sum(j.data(), 24));
    uint8_t *e = j.data() + 32;
    put_i64le(e, at_);
    put_u32le(e + 8, static_cast<uint32_t>(before.size()));
    put_u32le(e + 12, f.sum);
    std::memcpy(e + 16, before.data(), before.size());
    write_bytes(db_path_ + ".JNL", 0, j.data(), j.size());
    const std::vector<uint8_t> torn(before.size(), 0xEE);
    write_bytes(db_path_, at_, torn.data(), torn.size());

    db_ = toropen(db_path_.c_str());
    ASSERT_GT(db_, 0);
    EXPECT_EQ(read(at_, 64), before);
    EXPECT_EQ(on_disk(at_, 64), before);
    rec_journal_set_sync(0);
  }
}

// An entry whose checksum does not match its bytes (of this operation or another) ends the
// rollback: its database write never came.
TEST_F(JournalStaging, AnEntryWithAWrongChecksumIsNotWrittenBack) {
  const std::vector<uint8_t> before = read(at_, 64);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(db_path_));
  ASSERT_EQ(torclose(db_), 1);
  constexpr uint64_t counter = 9;
  std::vector<uint8_t> j(32 + 16 + before.size());
  std::memcpy(j.data(), "VJNL", 4);
  put_u32le(j.data() + 4, 3);
  put_u64le(j.data() + 8, counter);
  put_i64le(j.data() + 16, size);
  put_u32le(j.data() + 24, jnl_sum(j.data(), 24));
  uint8_t *e = j.data() + 32;
  put_i64le(e, at_);
  put_u32le(e + 8, static_cast<uint32_t>(before.size()));
  // The sum of the previous operation's counter.
  put_u32le(e + 12, jnl_entry_sum(counter - 2, before.data(), 64, 3));
  std::memcpy(e + 16, before.data(), before.size());
  write_bytes(db_path_ + ".JNL", 0, j.data(), j.size());
  const std::vector<uint8_t> later(before.size(), 0x5A);
  write_bytes(db_path_, at_, later.data(), later.size());

  db_ = toropen(db_path_.c_str());
  ASSERT_GT(db_, 0);
  EXPECT_EQ(on_disk(at_, 64), later);
}

// CRC32C as the processor computes it and by table: the standard check value, and agreement
// on every length and alignment, also when continued.
TEST(JournalChecksum, Crc32cMatchesTheCheckValueAndTheTable) {
  const char *check = "123456789";
  const auto *p = reinterpret_cast<const uint8_t *>(check);
  EXPECT_EQ(jnl_crc32c(p, 9), 0xE3069283u);
  EXPECT_EQ(jnl_crc32c_by_table(p, 9), 0xE3069283u);
  EXPECT_EQ(jnl_crc32c(p + 4, 5, jnl_crc32c(p, 4)), 0xE3069283u);
  std::vector<uint8_t> bytes(300);
  uint32_t seed = 12345;
  for (uint8_t &b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  for (size_t off = 0; off < 9; ++off)
    for (size_t n = 0; n + off <= bytes.size(); n += 7)
      ASSERT_EQ(jnl_crc32c(bytes.data() + off, n), jnl_crc32c_by_table(bytes.data() + off, n))
          << off << " " << n;
}

// With the page cache on an operation takes its starting size from the header the cache holds:
// it must be the size an earlier operation grew the file to, so that a failed operation that
// grew it again is cut back to that size, not below it.
TEST_F(JournalStaging, WithThePageCacheOnAFailedOperationThatGrewTheFileIsCutBackToItsSizeBefore) {
  ASSERT_EQ(start_cache(), 0);
  const cache_stop_at_end off;
  const int64_t first = DbFixture::file_size(db_path_);
  int64_t grown = 0;
  {
    rec_op_scope op(db_);
    grown = torexpand(db_, 0, 0, 4096, 0);
  }
  ASSERT_GT(grown, first);
  ASSERT_EQ(DbFixture::file_size(db_path_), grown);
  ASSERT_EQ(header_i64(hdr_file_size), grown);

  const std::vector<uint8_t> before = read(at_, 64);
  {
    rec_op_scope op(db_);
    write(at_, std::vector<uint8_t>(64, 0x42));
    const int64_t again = torexpand(db_, 0, 0, 4096, 0);
    ASSERT_GT(again, grown);
    write(grown + 100, std::vector<uint8_t>(32, 0x43));
    ASSERT_TRUE(op.flush());
    // The journal names the size the operation began with.
    const std::vector<uint8_t> head = file_bytes(db_path_ + ".JNL", 0, 32);
    EXPECT_EQ(get_i64le(head.data() + 16), grown);
    EXPECT_TRUE(op.fail());
  }
  EXPECT_EQ(DbFixture::file_size(db_path_), grown);
  EXPECT_EQ(header_i64(hdr_file_size), grown);
  EXPECT_EQ(get_i64le(on_disk(hdr_file_size, 8).data()), grown);
  EXPECT_EQ(on_disk(at_, 64), before);
  EXPECT_EQ(read(at_, 64), before);
}

// Many scattered writes of one operation over a few pages, some of them the bytes already
// there, some touching or overlapping earlier ones, part of them in space the operation added
// to the file: reads inside the operation see each byte as last written, the file is untouched
// until the end and then holds them all; a failed operation leaves the file as it was. With the
// page cache off and on (the bytes compared with come from the file or from the cache).
TEST_F(JournalStaging, ScatteredWritesOfAnOperationReadBackAndLandExactly) {
  with_cache_off_and_on([&](bool cached) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(fails ? "failed" : "stands");
      const int64_t base = bktalc(db_);  // 4 KB, then as much again added inside the operation
      ASSERT_GE(base, db_header_bytes);
      const std::vector<uint8_t> before = on_disk(base, 4096);
      std::vector<uint8_t> model = read(base, 4096);
      uint32_t seed = fails ? 77u : 5u;
      auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
      };
      {
        rec_op_scope op(db_);
        const int64_t grown = torexpand(db_, 0, 0, 4096, 0);
        ASSERT_GT(grown, 0);
        const int64_t extra = grown - 4096;  // the space the operation added
        std::vector<uint8_t> extra_model(4096, 0);
        for (int k = 0; k < 200; ++k) {
          const bool high = next(4) == 0;
          std::vector<uint8_t> &m = high ? extra_model : model;
          const uint32_t at = next(4000), n = 1 + next(std::min<uint32_t>(300, 4096 - at));
          std::vector<uint8_t> bytes(n);
          if (next(3) == 0) {
            bytes.assign(m.begin() + at, m.begin() + at + n);  // as they are
            bytes[n / 2] ^= static_cast<uint8_t>(next(2));     // perhaps one changed
          } else {
            for (uint8_t &b : bytes) b = static_cast<uint8_t>(next(256));
          }
          write((high ? extra : base) + at, bytes);
          std::memcpy(m.data() + at, bytes.data(), n);
          // A read of any span, whole pages of the operation's or not, inside or across them.
          const uint32_t from = next(4096), len = 1 + next(4096 - from);
          ASSERT_EQ(read((high ? extra : base) + from, len),
                    std::vector<uint8_t>(m.begin() + from, m.begin() + from + len))
              << k;
          if (k % 20 == 0) {
            ASSERT_EQ(read(base, 4096), model) << k;
            ASSERT_EQ(read(extra, 4096), extra_model) << k;
          }
        }
        ASSERT_EQ(read(base, 4096), model);
        EXPECT_EQ(on_disk(base, 4096), before) << "nothing in the file yet";
        if (fails) {
          EXPECT_TRUE(op.fail());
        } else {
          ASSERT_TRUE(op.flush());
          EXPECT_EQ(on_disk(extra, 4096), extra_model);
        }
      }
      EXPECT_EQ(on_disk(base, 4096), fails ? before : model);
      EXPECT_EQ(read(base, 4096), fails ? before : model);
    }
  });
}

// The engine's own reads and writes that go straight to the operation's pages: only the
// operation's thread gets them, a read gives exactly what torin would, a write is staged with
// its before-image as torout stages it, and a bracket that fails at its end keeps none of them.
TEST_F(JournalStaging, OwnReadsAndWritesUseTheOperationsPagesOnlyAndLeaveAFailedBracketWhole) {
  with_cache_off_and_on([&](bool cached) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(fails ? "failed" : "stands");
      const int64_t base = bktalc(db_);
      ASSERT_GE(base, db_header_bytes);
      const std::vector<uint8_t> before = on_disk(base, 4096);
      std::vector<uint8_t> model = read(base, 4096);
      uint8_t probe[16] = {};
      // No operation: nothing is staged and nothing written.
      EXPECT_FALSE(rec_write_owned(db_, base, sizeof probe, probe));
      EXPECT_FALSE(rec_read_owned(db_, base, sizeof probe, probe));
      const uint8_t *none[6] = {};
      EXPECT_FALSE(jnl_view_staged(db_, base, sizeof probe, none, 6));
      EXPECT_FALSE(rec_insert_owned(db_, base, 8, probe, sizeof probe));
      EXPECT_EQ(on_disk(base, 4096), before);
      uint32_t seed = fails ? 31u : 7u;
      auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
      };
      start_delayed_write();
      for (int opn = 0; opn < 6; ++opn) {
        rec_op_scope op(db_);
        for (int k = 0; k < 30; ++k) {
          const uint32_t at = next(4000), n = 1 + next(std::min<uint32_t>(96, 4096 - at));
          std::vector<uint8_t> bytes(n);
          for (uint8_t &b : bytes) b = static_cast<uint8_t>(next(256));
          if (const uint32_t way = next(3); way == 0) {
            ASSERT_TRUE(rec_write_owned(db_, base + at, n, bytes.data())) << k;
          } else if (way == 1) {
            write(base + at, bytes);
          } else {
            // An element put in place: what follows it moves up (across pages too).
            const uint32_t moved = next(4096 - at - n + 1);
            std::vector<uint8_t> after(model.begin() + at, model.begin() + at + moved);
            if (!rec_insert_owned(db_, base + at, moved, bytes.data(), n)) {
              std::vector<uint8_t> whole = bytes;
              whole.insert(whole.end(), after.begin(), after.end());
              write(base + at, whole);
            }
            std::memcpy(model.data() + at + n, after.data(), after.size());
          }
          std::memcpy(model.data() + at, bytes.data(), n);
          // An own read gives the operation's bytes where its pages hold all of them, and
          // declines elsewhere; torin gives them everywhere.
          // Short reads (a chain word) as well as long ones (a block).
          for (const uint32_t most : {4096u, 48u}) {
            const uint32_t from = next(4096), len = 1 + next(std::min(most, 4096 - from));
            const std::vector<uint8_t> want(model.begin() + from, model.begin() + from + len);
            std::vector<uint8_t> got(len);
            if (rec_read_owned(db_, base + from, len, got.data())) {
              EXPECT_EQ(got, want) << k;
            }
            EXPECT_EQ(read(base + from, len), want) << k;
            // The same bytes in place, where the pages hold them all.
            const uint8_t *pages[6] = {};
            if (jnl_view_staged(db_, base + from, len, pages, 6)) {
              std::vector<uint8_t> seen;
              for (int64_t p = base + from; p < base + from + len; ++p)
                seen.push_back(pages[(p / jnl_page_bytes) - (base + from) / jnl_page_bytes]
                                    [p % jnl_page_bytes]);
              EXPECT_EQ(seen, want) << k;
              EXPECT_EQ(rec_read_owned(db_, base + from, len, got.data()), true) << k;
            }
          }
        }
        // Another thread neither reads nor writes through the operation's pages.
        bool other_read = true, other_wrote = true, other_viewed = true;
        std::thread other([&] {
          ThreadPws own;
          uint8_t b[16] = {};
          const uint8_t *pages[6] = {};
          other_read = rec_read_owned(db_, base, sizeof b, b);
          other_wrote = rec_write_owned(db_, base, sizeof b, b);
          other_viewed = jnl_view_staged(db_, base, sizeof b, pages, 6) ||
                         rec_insert_owned(db_, base, 0, b, sizeof b);
        });
        other.join();
        EXPECT_FALSE(other_read);
        EXPECT_FALSE(other_wrote);
        EXPECT_FALSE(other_viewed);
        EXPECT_EQ(read(base, 4096), model);
        EXPECT_EQ(on_disk(base, 4096), before) << "nothing in the file inside the bracket";
        if (fails && opn == 5) {
          EXPECT_TRUE(op.fail());
        }
      }
      EXPECT_EQ(end_delayed_write(), fails ? 1 : 0);
      EXPECT_EQ(on_disk(base, 4096), fails ? before : model);
      EXPECT_EQ(read(base, 4096), fails ? before : model);
    }
  });
}

// Bytes written again after part of the operation already went to the file (a lock given back
// under it) keep the before-images of the first writes: the failed operation puts back the
// bytes of before it began, the ones written on both sides of a flush and those only after.
TEST_F(JournalStaging, AFailedOperationThatWentOutHalfWayPutsBackWhatWasBeforeIt) {
  const std::vector<uint8_t> before = on_disk(at_, 2048);
  const int32_t key_lo = low_word(lock_key_space), key_hi = high_word(lock_key_space);
  {
    rec_op_scope op(db_);
    ASSERT_GT(rcdlok(db_, key_lo, key_hi), 0);
    write(at_ + 100, std::vector<uint8_t>(200, 0x11));  // [100, 300)
    write(at_ + 1500, std::vector<uint8_t>(40, 0x12));  // another page
    EXPECT_EQ(rcdunlok(db_, key_lo, key_hi), 1);
    ASSERT_NE(on_disk(at_, 2048), before) << "the first writes are in the file";
    ASSERT_GT(rcdlok(db_, key_lo, key_hi), 0);
    write(at_ + 50, std::vector<uint8_t>(300, 0x21));    // over [100, 300) and on both sides
    write(at_ + 1000, std::vector<uint8_t>(600, 0x22));  // across a page, over [1500, 1540)
    write(at_ + 120, std::vector<uint8_t>(10, 0x23));    // again inside
    EXPECT_EQ(rcdunlok(db_, key_lo, key_hi), 1);
    ASSERT_EQ(on_disk(at_ + 50, 1)[0], 0x21) << "the second writes are in the file";
    EXPECT_TRUE(op.fail());
  }
  EXPECT_EQ(on_disk(at_, 2048), before);
  EXPECT_EQ(read(at_, 2048), before);
}

}  // namespace

// Space above the high-water mark that an operation takes and writes keeps no before-image (the
// mark going back gives it back), while the bytes right below the mark, in the same page, keep
// theirs: the failed operation puts those back, and the mark, so that the next allocation gets
// the same space again.
TEST_F(JournalStaging, FreshSpaceKeepsNoBeforeImageAndAFailedOperationGivesItBack) {
  with_cache_off_and_on([&](bool cached) {
    ASSERT_GE(bktalc(db_), db_header_bytes);  // live bytes up to the mark
    const int64_t mark = get_i64le(read(hdr_high_water, 8).data());
    const std::vector<uint8_t> live = on_disk(mark - 8, 8);
    int64_t fresh = 0;
    {
      rec_op_scope op(db_);
      fresh = dbalc(db_, 1, 600);
      ASSERT_EQ(fresh, mark);
      write(fresh, std::vector<uint8_t>(600, 0x5A));
      write(mark - 8, std::vector<uint8_t>(8, 0xA5));
      EXPECT_EQ(read(mark - 8, 608), [] {
        std::vector<uint8_t> v(8, 0xA5);
        v.resize(608, 0x5A);
        return v;
      }());
      ASSERT_TRUE(op.flush());
      // The entries: below the mark only with the cache on (else every byte below the size).
      const std::vector<uint8_t> jnl = file_bytes(db_path_ + ".JNL", 0, 1 << 16);
      bool live_kept = false, fresh_kept = false;
      for (size_t at = 32; at + 16 <= jnl.size();) {
        const int64_t pos = get_i64le(jnl.data() + at);
        const uint32_t n = get_u32le(jnl.data() + at + 8);
        if (pos <= 0 || at + 16 + n > jnl.size()) break;
        if (pos < mark && pos + n > mark - 8) live_kept = true;
        if (pos + n > mark) fresh_kept = true;
        at += 16 + n;
      }
      EXPECT_TRUE(live_kept);
      EXPECT_EQ(fresh_kept, !cached);
      EXPECT_TRUE(op.fail());
    }
    EXPECT_EQ(on_disk(mark - 8, 8), live);
    EXPECT_EQ(get_i64le(on_disk(hdr_high_water, 8).data()), mark);
    EXPECT_EQ(dbalc(db_, 1, 600), fresh) << "the space is free again";
  });
}
