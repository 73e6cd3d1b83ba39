// Page cache: reads through 1 KB pages, write-through and the batch list, the refresh from the
// invalidation file, eviction, the batch lock and the writer that keeps a write-through from
// ever waiting; the last tests run a second real process with the cache on against the same
// database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "platform/win/file.h"
#include "platform/win/thread.h"
#include "record/integrity.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/lock_registry.h"
#include "record/page_cache.h"
#include "record/reads.h"
#include "record/record.h"
#include "record/tests/cached_records.h"
#include "record/tests/peer_process.h"
#include "record/writes.h"
#include "testsupport/db_fixture.h"

namespace {

constexpr int64_t kb = cache_page_bytes;

std::string inval_path(const std::string &folder) {
  return folder + "/CACHE.INV";
}
std::string lock_path(const std::string &folder) {
  return folder + "/CACHE.LCK";
}

// Turns the cache on with its shared files in folder.
int32_t start_cache(const std::string &folder, uint32_t entries) {
  const std::string inval = inval_path(folder), lock = lock_path(folder);
  cache_config c{inval.c_str(), lock.c_str(), entries, 1};
  return cache_start(&c);
}

// The page numbers in the invalidation file, in the order written.
std::vector<uint32_t> announced(const std::string &folder) {
  std::vector<uint32_t> out;
  int err = 0;
  win_file *f = win_file_open(inval_path(folder).c_str(), win_open_read, &err);
  if (!f) return out;
  int64_t size = 0;
  win_file_size(f, &size);
  std::vector<uint8_t> b(static_cast<size_t>(size));
  size_t got = 0;
  win_file_read_at(f, 0, b.data(), b.size(), &got);
  win_file_close(f);
  for (size_t i = 0; i + 4 <= got; i += 4) out.push_back(get_u32le(&b[i]));
  return out;
}

// Appends raw bytes to the invalidation file, as another workstation's writer would.
void append_raw(const std::string &folder, const std::vector<uint8_t> &bytes) {
  int err = 0;
  win_file *f = win_file_open(inval_path(folder).c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(f, nullptr);
  int64_t size = 0;
  win_file_size(f, &size);
  ASSERT_EQ(win_file_write_at(f, size, bytes.data(), bytes.size()), win_ok);
  win_file_close(f);
}
void announce(const std::string &folder, std::initializer_list<uint32_t> pages) {
  std::vector<uint8_t> b;
  for (uint32_t p : pages) {
    uint8_t v[4];
    put_u32le(v, p);
    b.insert(b.end(), v, v + 4);
  }
  append_raw(folder, b);
}

// Whether another workstation could take the batch lock now.
bool batch_byte_free(const std::string &folder) {
  int err = 0;
  win_file *f = win_file_open(lock_path(folder).c_str(), win_open_read | win_open_write, &err);
  if (!f) return false;
  const bool free = win_file_lock_test(f, lock_batch_pos, 1, 1) == win_ok;
  win_file_close(f);
  return free;
}

// Messages that tell of a fault (shows and boxes).
int32_t complaints() {
  int32_t n = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    n += msg_log_kind(i) == msg_kind_show || msg_log_kind(i) == msg_kind_box;
  return n;
}

// The byte the test pattern has at file position p.
uint8_t pattern_at(int64_t p) {
  return static_cast<uint8_t>((p * 7 + p / kb) % 251);
}

std::string read_text(int16_t db, int64_t pos, uint32_t n) {
  std::string s(n, '\0');
  if (!torin(db, low_word(pos), high_word(pos), n, s.data())) return "<failed>";
  return s;
}
bool write_text(int16_t db, int64_t pos, const std::string &s) {
  return torout(db, low_word(pos), high_word(pos), static_cast<uint32_t>(s.size()), s.data()) == 1;
}

// Each test: the cache on (small unless a test asks for more) and serving the reads as it does
// where the file is not mapped (a network file system), then a new database as database 1
// whose bytes from 4096 on hold the test pattern for pages 4 to 39 and half of 40.
class cache_env : public DbFixture {
 protected:
  static constexpr uint32_t last_page = 40;  // only half there
  static constexpr int64_t pattern_end = last_page * kb + 512;

  void SetUp() override {
    DbFixture::SetUp();
    rec_test_map_reads(0);
    lock_table_reset();
    global_block *g = globals_block();
    g->cache_flags = 0;
    g->cache_batch_state = 0;
    ASSERT_EQ(start_cache(folder_.path(), entries()), win_ok);
    path_ = make_db();
    if (with_pattern()) {
      std::vector<uint8_t> bytes;
      for (int64_t p = db_header_bytes; p < pattern_end; ++p) bytes.push_back(pattern_at(p));
      write_bytes(path_, db_header_bytes, bytes.data(), bytes.size());
    }
    ASSERT_EQ(toropen(path_.c_str()), 1);
    pws_->db_number = 1;
    end_cache_batch();  // the open stamp written into the header
    ASSERT_TRUE(batch_byte_free(folder()));
    before_ = announced(folder()).size();
    msg_log_clear();
  }
  void TearDown() override {
    cache_writer_pause(0);
    cache_set_clock(nullptr);
    cache_stop();
    lock_registry_stop();  // started by the tests' locks
    lock_table_reset();
    rec_test_map_reads(1);
    DbFixture::TearDown();
  }
  virtual uint32_t entries() const { return 256; }
  // The pattern lies behind the engine's back: a database for records goes without it.
  virtual bool with_pattern() const { return true; }

  static bool pattern_read(int64_t pos, uint32_t n) {
    std::vector<uint8_t> b(n);
    if (!torin(1, low_word(pos), high_word(pos), n, b.data())) return false;
    for (uint32_t i = 0; i < n; ++i)
      if (b[i] != pattern_at(pos + i)) return false;
    return true;
  }
  static bool cached(uint32_t page) { return cache_peek(1, page) != nullptr; }
  static void forget_pages() {
    for (uint32_t page = 0; page <= last_page; ++page) cache_drop(1, page * kb);
  }
  // Read under the cache lock: the writer thread empties the list when it ends a quiet batch.
  static std::set<uint32_t> batch_list() {
    const global_block *g = globals_block();
    win_owned_lock(lock_cache_lock());
    std::set<uint32_t> pages(g->cache_batch, g->cache_batch + g->cache_batch_count);
    win_owned_unlock(lock_cache_lock());
    return pages;
  }
  std::string folder() const { return folder_.path(); }
  // The page numbers announced since the test began.
  std::vector<uint32_t> news() const {
    const std::vector<uint32_t> all = announced(folder());
    return std::vector<uint32_t>(all.begin() + static_cast<ptrdiff_t>(before_), all.end());
  }

  std::string path_;
  size_t before_ = 0;
};

}  // namespace

// Reads

TEST_F(cache_env, ReadsTouchEveryPageOfTheirRangeAndGiveTheFilesBytes) {
  struct Case {
    int64_t pos;
    uint32_t count;
    std::vector<uint32_t> pages;  // pages cached by the read
  };
  const Case cases[] = {
      {4 * kb + 10, 20, {4}},
      {5 * kb - 3, 6, {4, 5}},          // across one boundary
      {6 * kb - 1, kb + 2, {5, 6, 7}},  // a whole page and a byte either side
      {8 * kb, kb, {8}},                // exactly one page
      {39 * kb + 1000, 20, {39}},       // in the last whole page
  };
  global_block *g = globals_block();
  for (const Case &c : cases) {
    forget_pages();
    const uint32_t loads = g->cache_loads;
    EXPECT_TRUE(pattern_read(c.pos, c.count)) << c.pos;
    for (uint32_t p : c.pages) EXPECT_TRUE(cached(p)) << c.pos << " page " << p;
    EXPECT_EQ(g->cache_loads - loads, c.pages.size()) << c.pos;
    EXPECT_TRUE(pattern_read(c.pos, c.count)) << c.pos << ", from the cache";
    EXPECT_EQ(g->cache_loads - loads, c.pages.size()) << c.pos << ": nothing loaded again";
  }
  EXPECT_EQ(complaints(), 0);
}

TEST_F(cache_env, APageThatEndsPastTheFileIsReadDirectlyAndNeverKept) {
  EXPECT_TRUE(pattern_read(last_page * kb - 100, 300));
  EXPECT_TRUE(cached(last_page - 1));
  EXPECT_FALSE(cached(last_page));
  std::string out(8, 'q');
  EXPECT_EQ(torin(1, low_word(last_page * kb + 508), 0, 8, out.data()), nullptr) << "past the end";
  EXPECT_EQ(out, std::string(8, ' '));
  EXPECT_FALSE(cached(last_page));
  EXPECT_EQ(complaints(), 0);
}

namespace {

// The cache on as the host runs it on a local file system: reads are copied out of a map of
// the file.
class mapped_env : public cache_env {
 protected:
  void SetUp() override {
    cache_env::SetUp();
    rec_test_map_reads(1);
  }
  void TearDown() override {
    unsetenv("VANTA_NETWORK_FILES");
    cache_env::TearDown();
  }
  void reopen() {
    ASSERT_NE(torclose(1), 0);
    ASSERT_EQ(toropen(path_.c_str()), 1);
    end_cache_batch();
  }
};

}  // namespace

TEST_F(mapped_env, ReadsGiveTheFilesBytesAsTheyAreNowAndKeepNoPage) {
  global_block *g = globals_block();
  const uint32_t loads = g->cache_loads;
  EXPECT_TRUE(pattern_read(5 * kb - 3, 6));           // across a page boundary
  EXPECT_TRUE(pattern_read(6 * kb - 1, 4 * kb + 2));  // across several 4 KB pages
  EXPECT_TRUE(pattern_read(39 * kb + 1000, 20));
  ASSERT_TRUE(pattern_read(12 * kb, 6));
  // Written behind the engine's back and announced nowhere: the next read has it.
  write_bytes(path_, 12 * kb, "BEHIND", 6);
  EXPECT_EQ(read_text(1, 12 * kb, 6), "BEHIND");
  EXPECT_EQ(g->cache_loads, loads) << "no page loaded";
  for (uint32_t page : {4u, 5u, 6u, 12u, 39u}) EXPECT_FALSE(cached(page)) << page;
  // Past the end of the file: failed and blanked, as a read of the file itself.
  std::string out(8, 'q');
  EXPECT_EQ(torin(1, low_word(last_page * kb + 508), 0, 8, out.data()), nullptr);
  EXPECT_EQ(out, std::string(8, ' '));
  EXPECT_EQ(complaints(), 0);
}

TEST_F(mapped_env, AFileCutShorterUnderTheMapFailsTheReadInsteadOfEndingTheProcess) {
  ASSERT_TRUE(pattern_read(30 * kb, 100));  // the map now reaches past page 30
  // As another process's roll-back cuts the file back to its size before an operation.
  std::filesystem::resize_file(path_, 8 * kb);
  std::string out(100, 'q');
  EXPECT_EQ(torin(1, low_word(30 * kb), 0, 100, out.data()), nullptr) << "wholly past the end";
  EXPECT_EQ(out, std::string(100, ' '));
  EXPECT_TRUE(pattern_read(5 * kb, 100)) << "below the new end";
  // Grown again: the bytes there are read once more.
  write_bytes(path_, 30 * kb, "AGAIN", 5);
  EXPECT_EQ(read_text(1, 30 * kb, 5), "AGAIN");
  EXPECT_EQ(complaints(), 0);
}

TEST_F(mapped_env, WhereTheMapCannotBeTrustedThePageCacheServesTheReads) {
  struct Case {
    bool network;  // VANTA_NETWORK_FILES=1 when the database is opened
    bool cached;   // the page read is then kept
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    if (c.network)
      setenv("VANTA_NETWORK_FILES", "1", 1);
    else
      unsetenv("VANTA_NETWORK_FILES");
    reopen();
    forget_pages();
    EXPECT_TRUE(pattern_read(7 * kb + 5, 10)) << c.network;
    EXPECT_EQ(cached(7), c.cached) << c.network;
  }
}

// A lock still held as the database closes goes with its handle, as a close lets it go
// without the map the reads went through (which holds the file's open description).
TEST_F(mapped_env, ALockHeldAtTheCloseGoesWithTheHandle) {
  ASSERT_TRUE(pattern_read(9 * kb, 16));  // the map is made
  const int64_t at = int64_t(1) << 45;
  ASSERT_EQ(win_file_lock(globals_block()->db_handle[1], at, 1, 1), win_ok);
  ASSERT_EQ(torclose(1), 1);
  int err = 0;
  win_file *other = win_file_open(path_.c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(win_file_lock(other, at, 1, 1), win_ok) << "the closed handle's lock is gone";
  win_file_close(other);
  ASSERT_EQ(toropen(path_.c_str()), 1);
  end_cache_batch();
  EXPECT_TRUE(pattern_read(9 * kb, 16));
}

TEST_F(mapped_env, ALockHeldAsTheFileIsReopenedGoesWithTheOldHandle) {
  ASSERT_TRUE(pattern_read(9 * kb, 16));  // the map is made
  const int64_t at = int64_t(1) << 45;
  ASSERT_EQ(win_file_lock(globals_block()->db_handle[1], at, 1, 1), win_ok);
  reopen_file(1);  // as after an I/O error
  ASSERT_NE(globals_block()->db_handle[1], nullptr);
  int err = 0;
  win_file *other = win_file_open(path_.c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(win_file_lock(other, at, 1, 1), win_ok) << "the old handle's lock is gone";
  win_file_close(other);
  EXPECT_TRUE(pattern_read(9 * kb, 16)) << "read through the new handle's map";
}

TEST_F(cache_env, ABrokenSecondHandleIsReopenedAndThePageStillComesRight) {
  global_block *g = globals_block();
  ASSERT_NE(g->db_cache_handle[1], nullptr) << "opened while the cache was on";
  int err = 0;
  win_file *write_only = win_file_open(path_.c_str(), win_open_write, &err);
  ASSERT_NE(write_only, nullptr);
  win_file_close(g->db_cache_handle[1]);
  g->db_cache_handle[1] = write_only;
  EXPECT_TRUE(pattern_read(7 * kb + 5, 100));
  EXPECT_TRUE(logged("Reopen database or library, file=1"));
  EXPECT_TRUE(cached(7));
  uint8_t b[4];
  EXPECT_EQ(win_file_read_at(g->db_cache_handle[1], 0, b, 4, nullptr), win_ok) << "reads again";
}

TEST_F(cache_env, AClosedDatabasesPagesAreNeverServedForTheNextFileOfItsNumber) {
  ASSERT_TRUE(pattern_read(4 * kb, 64));
  ASSERT_TRUE(cached(4));
  ASSERT_EQ(torclose(1), 1);
  EXPECT_FALSE(cached(4));
  EXPECT_EQ(globals_block()->db_cache_handle[1], nullptr) << "the second handle goes with it";
  const std::string other = make_db("OTHER.DB");
  const std::string zeros(64, '\0');
  write_bytes(other, 4 * kb, zeros.data(), zeros.size());
  ASSERT_EQ(toropen(other.c_str()), 1);
  EXPECT_EQ(read_text(1, 4 * kb, 64), zeros);
}

// Eviction

class small_cache : public cache_env {
 protected:
  uint32_t entries() const override { return 16; }
};

TEST_F(small_cache, EvictionKeepsTheRecentPagesAndTheTablesConsistent) {
  global_block *g = globals_block();
  const cache_entry *t = reinterpret_cast<const cache_entry *>(g->cache_entries);
  // Every page counted as in use can be found and has a use stamp, and no other page is found.
  auto consistent = [&]() {
    uint32_t found = 0;
    for (uint32_t page = 0; page <= last_page; ++page) found += cached(page);
    for (uint32_t e = 1; e <= 16; ++e)
      if (t[e].db && t[e].stamp == 0) return false;
    return found == g->cache_used && g->cache_used <= 16;
  };
  // Many more pages than entries, once with the use counter about to wrap.
  for (uint32_t start_counter : {1u, 0xFFFFFFF0u}) {
    forget_pages();
    g->cache_use_counter = start_counter;
    g->cache_lowest_stamp = 0;
    for (int round = 0; round < 3; ++round) {
      for (int64_t page = 4; page < last_page; ++page) {
        ASSERT_TRUE(pattern_read(page * kb + 3, 50)) << page;
        ASSERT_TRUE(cached(static_cast<uint32_t>(page))) << "just used";
        ASSERT_TRUE(consistent()) << start_counter << ", page " << page;
      }
    }
    // The header's pages, read through the cache as well.
    for (int64_t page = 0; page < 4; ++page) ASSERT_NE(read_text(1, page * kb, 8), "<failed>");
    EXPECT_TRUE(consistent()) << start_counter;
  }
}

// Write-through and the batch list

TEST_F(cache_env, WriteThroughUpdatesCachedPagesAndListsOnlyRealChanges) {
  ASSERT_TRUE(pattern_read(4 * kb, 2 * kb));  // pages 4 and 5 cached
  const std::string same = read_text(1, 4 * kb + 100, 10);
  struct Case {
    const char *what;
    int64_t pos;
    std::string bytes;
    std::set<uint32_t> listed;  // the batch list afterwards
  };
  const Case cases[] = {
      {"the same bytes", 4 * kb + 100, same, {}},
      {"new bytes", 4 * kb + 100, "NEWBYTES", {4}},
      {"again", 4 * kb + 200, "MORE", {4}},
      {"across into page 5", 5 * kb - 2, "EDGE", {4, 5}},
      {"an uncached page", 9 * kb, "FAR", {4, 5, 9}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(write_text(1, c.pos, c.bytes)) << c.what;
    EXPECT_EQ(batch_list(), c.listed) << c.what;
    EXPECT_EQ(read_text(1, c.pos, static_cast<uint32_t>(c.bytes.size())), c.bytes) << c.what;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(cache_peek(1, 5)), 2), "GE");
  ASSERT_TRUE(write_text(1, 20 * kb, "Z"));
  EXPECT_FALSE(cached(20)) << "a write loads nothing";
  EXPECT_TRUE(batch_list().count(20));
  EXPECT_EQ(globals_block()->cache_batch_state.load(), cache_batch_open);
  EXPECT_FALSE(batch_byte_free(folder()));
}

// More pages than the batch list holds, written in two rounds in different orders, the second
// after the first was announced: the list never holds a page twice, and each round announces
// every page it wrote.
TEST_F(cache_env, TheBatchListHoldsEachWrittenPageOnceAcrossHandOvers) {
  constexpr uint32_t first = 100, pages = 1700;
  auto list_now = [] {
    const global_block *g = globals_block();
    win_owned_lock(lock_cache_lock());
    std::vector<uint32_t> v(g->cache_batch, g->cache_batch + g->cache_batch_count);
    win_owned_unlock(lock_cache_lock());
    return v;
  };
  size_t told_before = 0;
  for (const int round : {0, 1}) {
    SCOPED_TRACE(round);
    for (uint32_t k = 0; k < pages; ++k) {
      // Forwards, then by a stride that visits every page once; each page twice in a row.
      const uint32_t page = first + (round == 0 ? k : (k * 7u) % pages);
      for (const char *text : {"A", "B"}) {
        ASSERT_TRUE(write_text(1, int64_t(page) * kb + 3 + round, text)) << page;
        const std::vector<uint32_t> v = list_now();
        ASSERT_EQ(std::set<uint32_t>(v.begin(), v.end()).size(), v.size()) << "page " << page;
      }
    }
    end_cache_batch();
    const std::vector<uint32_t> seen = news();
    const std::set<uint32_t> told(seen.begin() + static_cast<ptrdiff_t>(told_before), seen.end());
    told_before = seen.size();
    for (uint32_t k = 0; k < pages; ++k) EXPECT_TRUE(told.count(first + k)) << first + k;
  }
}

TEST_F(cache_env, TheTemporaryIndexLibraryIsNeverAnnounced) {
  make_tmpidx_lib();
  ASSERT_TRUE(globals_block()->db_handle[rec_db_tmpidx]);
  const std::string b = "TIXDATA";
  ASSERT_EQ(torout(rec_db_tmpidx, low_word(5 * kb), 0, 7, b.data()), 1);
  EXPECT_EQ(read_text(rec_db_tmpidx, 5 * kb, 7), b);
  EXPECT_TRUE(batch_list().empty());
  EXPECT_EQ(globals_block()->cache_batch_state.load(), cache_batch_none) << "no batch lock for it";
  EXPECT_TRUE(batch_byte_free(folder()));
}

TEST_F(cache_env, EndingTheBatchAnnouncesItsPagesAndFreesTheLock) {
  ASSERT_TRUE(write_text(1, 6 * kb, "A"));
  ASSERT_TRUE(write_text(1, 8 * kb + 5, "B"));
  global_block *g = globals_block();
  g->cache_flags |= cache_flag_deferred;
  end_cache_batch();
  EXPECT_EQ(g->cache_batch_state.load(), cache_batch_none);
  EXPECT_EQ(g->cache_batch_count, 0);
  EXPECT_EQ(g->cache_flags & (cache_flag_deferred | cache_flag_batch), 0);
  EXPECT_TRUE(batch_byte_free(folder()));
  const std::vector<uint32_t> pages = news();
  EXPECT_EQ(std::set<uint32_t>(pages.begin(), pages.end()), (std::set<uint32_t>{6, 8}));
}

TEST_F(cache_env, AnExplicitBatchKeepsTheLockAndSwitchesLockingOffUntilItEnds) {
  global_block *g = globals_block();
  start_cache_batch();
  EXPECT_TRUE(g->cache_flags & cache_flag_batch);
  EXPECT_FALSE(batch_byte_free(folder()));
  ASSERT_TRUE(write_text(1, 7 * kb, "X"));
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * cache_writer_idle_ms));
  EXPECT_EQ(g->cache_batch_state.load(), cache_batch_open)
      << "the writer never ends an explicit one";
  EXPECT_TRUE(news().empty());
  end_cache_batch();
  EXPECT_TRUE(batch_byte_free(folder()));
  EXPECT_EQ(news(), (std::vector<uint32_t>{7}));
}

TEST_F(cache_env, AQuietImplicitBatchIsEndedByTheWriter) {
  ASSERT_TRUE(write_text(1, 10 * kb, "QUIET"));
  global_block *g = globals_block();
  for (int i = 0; i < 400 && g->cache_batch_state != cache_batch_none; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(g->cache_batch_state.load(), cache_batch_none);
  EXPECT_TRUE(batch_byte_free(folder()));
  EXPECT_EQ(news(), (std::vector<uint32_t>{10}));
}

TEST_F(cache_env, ALockWaitsForAnotherWorkstationsBatch) {
  int err = 0;
  win_file *other =
      win_file_open(lock_path(folder()).c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(win_file_lock(other, lock_batch_pos, 1, 1), win_ok);
  std::atomic<int> result{-99};
  std::thread locker([&] {
    ThreadPws w;
    w->db_number = 1;
    result = rcdlok(1, 4096, 0);
    rcdunlok(-1, 0, 0);
    end_cache_batch();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(result.load(), -99) << "the batch lock is still elsewhere";
  ASSERT_EQ(win_file_unlock(other, lock_batch_pos, 1), win_ok);
  locker.join();
  EXPECT_EQ(result.load(), lock_granted);
  win_file_close(other);
}

TEST_F(cache_env, MoreThan780PagesOfWriteThroughNeverWait) {
  // The writer thread stands still, so that its queue fills up as well.
  cache_writer_pause(1);
  constexpr uint32_t pages = 20'000;  // the list handed over past the writer's full queue
  auto writes = std::async(std::launch::async, [&] {
    ThreadPws w;
    w->db_number = 1;
    for (uint32_t p = 16; p < 16 + pages; ++p) {
      uint8_t v[4];
      put_u32le(v, p);
      if (torout(1, low_word(p * kb), high_word(p * kb), 4, v) != 1) return false;
    }
    return true;
  });
  // A write-through that waits for the paused writer would wait for ever: the bound only
  // tells that fault apart, and the writer then runs again so that the writes can end.
  const bool ended = writes.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!ended) cache_writer_pause(0);
  ASSERT_TRUE(ended) << "a write-through waited";
  EXPECT_TRUE(writes.get());
  EXPECT_EQ(cache_writer_queued(), 16) << "the queue is full; the rest went straight to the file";
  EXPECT_LE(globals_block()->cache_batch_count, cache_batch_long);
  end_cache_batch();
  const std::vector<uint32_t> got = news();
  const std::set<uint32_t> unique(got.begin(), got.end());
  EXPECT_EQ(unique.size(), pages) << "every page announced";
  EXPECT_EQ(got.size(), pages) << "each once";
  EXPECT_EQ(*unique.begin(), 16u);
  EXPECT_EQ(*unique.rbegin(), 16 + pages - 1);
}

// Refresh

TEST_F(cache_env, RefreshDropsTheAnnouncedPagesAndKeepsAnIncompleteValueForLater) {
  ASSERT_TRUE(pattern_read(4 * kb, 3 * kb));  // pages 4, 5, 6
  cache_refresh_now();                        // past what the set-up announced
  const int64_t start = cache_inval_position();
  // Two whole page numbers and half of a third: 10 bytes.
  append_raw(folder(), {4, 0, 0, 0, 5, 0, 0, 0, 6, 0});
  cache_refresh_now();
  EXPECT_FALSE(cached(4));
  EXPECT_FALSE(cached(5));
  EXPECT_TRUE(cached(6));
  EXPECT_EQ(cache_inval_position(), start + 8) << "moved back by the 2 bytes of the third";
  append_raw(folder(), {0, 0});
  cache_refresh_now();
  EXPECT_FALSE(cached(6));
  EXPECT_EQ(cache_inval_position(), start + 12);
}

TEST_F(cache_env, OurOwnAnnouncementReadBackKeepsThePagesAnotherWorkstationsDropsThem) {
  ASSERT_TRUE(pattern_read(4 * kb, 2 * kb));  // pages 4 and 5
  ASSERT_TRUE(write_text(1, 4 * kb + 10, "OURS"));
  ASSERT_TRUE(write_text(1, 5 * kb + 10, "OURS"));
  end_cache_batch();
  ASSERT_EQ(news(), (std::vector<uint32_t>{4, 5}));
  cache_refresh_now();
  EXPECT_TRUE(cached(4)) << "it holds what we wrote";
  EXPECT_TRUE(cached(5));
  EXPECT_EQ(read_text(1, 4 * kb + 10, 4), "OURS");
  append_raw(folder(), {5, 0, 0, 0});  // another workstation's, after ours
  cache_refresh_now();
  EXPECT_TRUE(cached(4));
  EXPECT_FALSE(cached(5));
}

// Our lists and other workstations' alternate, and the reading takes the file in several
// pieces: each value is told apart by where it lies, not by the piece it is read in.
TEST_F(cache_env, OurListsAmongOthersOverSeveralPiecesKeepOnlyOurPages) {
  ASSERT_TRUE(pattern_read(4 * kb, 4 * kb));  // pages 4 to 7
  cache_refresh_now();
  auto theirs = [&](uint32_t page, size_t times) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < times; ++i) b.insert(b.end(), {uint8_t(page), 0, 0, 0});
    append_raw(folder(), b);
  };
  auto ours = [&](uint32_t page) {
    ASSERT_TRUE(write_text(1, page * kb + 10, "OURS"));
    end_cache_batch();
  };
  theirs(last_page + 50, 200);  // more than one piece of values naming no cached page
  ours(4);
  theirs(5, 1);
  ours(6);
  theirs(last_page + 50, 200);
  theirs(7, 1);
  ASSERT_EQ(news().size(), 404u);
  cache_refresh_now();
  EXPECT_TRUE(cached(4)) << "ours, after a piece boundary";
  EXPECT_FALSE(cached(5)) << "theirs, between two of ours";
  EXPECT_TRUE(cached(6)) << "ours, after theirs";
  EXPECT_FALSE(cached(7)) << "theirs, pieces later";
  EXPECT_EQ(read_text(1, 4 * kb + 10, 4), "OURS");
  EXPECT_EQ(read_text(1, 6 * kb + 10, 4), "OURS");
}

TEST_F(cache_env, AChangeAnotherWorkstationAnnouncedIsSeenByTheNextReadUnderALock) {
  ASSERT_TRUE(pattern_read(4 * kb, 2 * kb));
  // The other workstation writes both pages but announces only page 4.
  write_bytes(path_, 4 * kb, "THEIRS", 6);
  write_bytes(path_, 5 * kb, "UNSEEN", 6);
  EXPECT_NE(read_text(1, 4 * kb, 6), "THEIRS") << "cached until announced";
  announce(folder(), {4});
  EXPECT_NE(read_text(1, 4 * kb, 6), "THEIRS") << "a read alone asks the kernel nothing";
  // A granted lock reads the announcements first.
  ASSERT_EQ(rcdlok(1, 4096, 0), lock_granted);
  EXPECT_EQ(read_text(1, 4 * kb, 6), "THEIRS");
  EXPECT_NE(read_text(1, 5 * kb, 6), "UNSEEN") << "page 5 was not announced: still cached";
  cached_records::finish_change();
}

TEST_F(cache_env, AnOperationOfAnotherWorkstationIsSeenByTheNextRead) {
  // An operation of the engine in another process changes the journal's counter: no page of
  // the database is trusted after it, announced or not.
  ASSERT_TRUE(pattern_read(4 * kb, 2 * kb));
  int err = 0;
  win_file *j = win_file_open((path_ + ".JNL").c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(j, nullptr);
  uint8_t header[32];
  size_t got = 0;
  ASSERT_EQ(win_file_read_at(j, 0, header, sizeof header, &got), win_ok);
  write_bytes(path_, 5 * kb, "THEIRS", 6);
  EXPECT_NE(read_text(1, 5 * kb, 6), "THEIRS") << "nothing tells of it yet";
  put_u64le(header + 8, get_u64le(header + 8) + 2);  // one whole operation later
  put_u32le(header + 24, jnl_sum(header, 24));
  ASSERT_EQ(win_file_write_at(j, 0, header, sizeof header), win_ok);
  win_file_close(j);
  EXPECT_EQ(read_text(1, 5 * kb, 6), "THEIRS");
}

TEST_F(cache_env, TurningTheCacheOffAnnouncesTheBatchAndForgetsThePages) {
  ASSERT_TRUE(pattern_read(4 * kb, 64));
  ASSERT_TRUE(write_text(1, 9 * kb, "OFF"));
  EXPECT_EQ(setup_cache(123), 0);
  global_block *g = globals_block();
  EXPECT_EQ(g->cache_mode.load(), 0);
  EXPECT_TRUE(batch_byte_free(folder()));
  EXPECT_EQ(news(), (std::vector<uint32_t>{9}));
  EXPECT_EQ(g->cache_used, 0u) << "pages would go stale while it is off";
  write_bytes(path_, 4 * kb, "DIRECT", 6);
  EXPECT_EQ(read_text(1, 4 * kb, 6), "DIRECT");
}

// Two processes with the cache on

namespace {

constexpr char cache_peer_env[] = "VANTA_CACHE_PEER";
using namespace cached_records;

std::string record_text(const std::string &tag, int len) {
  return tag + std::string(static_cast<size_t>(len), 'x');
}

// The peer: this program started again with the test folder in its environment. It turns the
// cache on over the same shared files (serving its reads, as the test's side does), opens the
// database as number 1 and answers one command per line (fd 3) with one line (fd 4) until its
// input ends.
void run_cache_peer(const char *folder) {
  static ThreadPws pws;
  rec_test_map_reads(0);
  if (start_cache(folder, 0) != win_ok) _exit(2);
  if (toropen((std::string(folder) + "/ACME.DB").c_str()) != 1) _exit(3);
  pws->db_number = 1;
  FILE *in, *out;
  if (!peer_open_channel(&in, &out)) _exit(4);
  serve_peer_commands(
      in, out,
      [](const std::string &cmd, long long a, const std::string &rest, std::string *reply) {
        if (cmd == "read") *reply = read_text(1, a, static_cast<uint32_t>(std::atoi(rest.c_str())));
        if (cmd == "lockedread") {
          rcdlok(1, 4096, 0);
          *reply = read_text(1, a, static_cast<uint32_t>(std::atoi(rest.c_str())));
          finish_change();
        }
        if (cmd == "write") *reply = std::to_string(write_text(1, a, rest));
        if (cmd == "end") {
          end_cache_batch();
          *reply = "0";
        }
        if (cmd == "check") *reply = std::to_string(rec_check_integrity(1, nullptr));
      });
  cache_stop();
  _exit(0);
}

const bool cache_peer_started = peer_run_if_named(cache_peer_env, run_cache_peer);

class cache_two_processes : public cache_env {
 protected:
  uint32_t entries() const override { return 0; }  // full size, as the host has it
  bool with_pattern() const override { return false; }
  void SetUp() override {
    cache_env::SetUp();
    // A reply within 20 seconds, else peer_no_reply; a number then reads as 0.
    peer_ = std::make_unique<peer_process>(cache_peer_env, folder(), 20000, 0);
    ASSERT_TRUE(peer_->started());
  }
  void TearDown() override {
    peer_.reset();
    cache_env::TearDown();
  }
  // Pages 4 to 11 filled through the engine, so that both sides cache them whole.
  static void fill_pages() {
    const std::string dots(8 * kb, '.');
    ASSERT_TRUE(write_text(1, 4 * kb, dots));
    end_cache_batch();
  }
  std::unique_ptr<peer_process> peer_;
};

}  // namespace

TEST_F(cache_two_processes, AWriteByOneIsSeenByTheOthersNextReadUnderALock) {
  const int64_t at = 6 * kb - 3;  // across a page boundary
  fill_pages();
  ASSERT_TRUE(write_text(1, at, "ORIGINAL"));
  end_cache_batch();
  ASSERT_EQ(read_text(1, at, 8), "ORIGINAL");
  ASSERT_EQ(peer_->ask("read " + std::to_string(at) + " 8"), "ORIGINAL");
  ASSERT_TRUE(cached(5) && cached(6)) << "both sides have it cached";

  ASSERT_EQ(peer_->ask("write " + std::to_string(at) + " PEERSIDE"), "1");
  ASSERT_EQ(peer_->ask("end"), "0");
  ASSERT_EQ(rcdlok(1, 4096, 0), lock_granted);  // a granted lock reads the announcements
  EXPECT_EQ(read_text(1, at, 8), "PEERSIDE");
  finish_change();

  // The other way round, with the batch ended by our writer when it went quiet.
  ASSERT_TRUE(write_text(1, at, "OURSIDE!"));
  for (int i = 0; i < 400 && globals_block()->cache_batch_state != cache_batch_none; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(peer_->ask("lockedread " + std::to_string(at) + " 8"), "OURSIDE!");
}

TEST_F(cache_two_processes, ALockBringsTheCacheUpToDateBeforeTheRead) {
  fill_pages();
  ASSERT_TRUE(write_text(1, 9 * kb, "BEFORE"));
  end_cache_batch();
  ASSERT_EQ(read_text(1, 9 * kb, 6), "BEFORE");
  ASSERT_TRUE(cached(9));
  // The peer's batch stays open: its change is not announced yet.
  ASSERT_EQ(peer_->ask("write " + std::to_string(9 * kb) + " LOCKED"), "1");
  // Our lock waits for the peer's batch lock, then reads the invalidation file.
  ASSERT_EQ(rcdlok(1, 4096, 0), lock_granted);
  EXPECT_EQ(read_text(1, 9 * kb, 6), "LOCKED");
  finish_change();
}

TEST_F(cache_two_processes, MixedRunLeavesASoundDatabaseThatReadsTheSameFromBoth) {
  std::map<int64_t, std::string> live;
  auto ours = [&](const std::string &tag, int len) {
    const std::string t = record_text(tag, len);
    const int64_t ml = add_record(t);
    EXPECT_GE(ml, db_header_bytes) << tag;
    live[ml] = t;
    return ml;
  };
  auto theirs = [&](const std::string &tag, int len) {
    const std::string t = record_text(tag, len);
    const int64_t ml = peer_->ask_number("add " + t);
    EXPECT_GE(ml, db_header_bytes) << tag;
    live[ml] = t;
    return ml;
  };
  std::vector<int64_t> a, b;
  for (int i = 0; i < 6; ++i) {
    a.push_back(ours("A" + std::to_string(i), 10 + 37 * i));
    b.push_back(theirs("B" + std::to_string(i), 200 - 30 * i));
  }
  for (const auto &[ml, t] : live) EXPECT_EQ(get_record(ml), t) << ml;

  // Rewrites that grow (moved to new space) and shrink, deletes, and new records in the space
  // freed, each side working on the other's records too.
  const std::string grown = record_text("A1+", 900);
  ASSERT_NE(peer_->ask_number("put " + std::to_string(a[1]) + " " + grown), 0);
  live[a[1]] = grown;
  const std::string moved = record_text("B2+", 700);
  ASSERT_NE(put_record(b[2], moved), 0);
  live[b[2]] = moved;
  const std::string shrunk = record_text("B0-", 3);
  ASSERT_NE(put_record(b[0], shrunk), 0);
  live[b[0]] = shrunk;
  ASSERT_EQ(peer_->ask_number("del " + std::to_string(a[3])), 1);
  live.erase(a[3]);
  ASSERT_EQ(delete_record(b[4]), 1);
  live.erase(b[4]);
  theirs("B6", 120);
  ours("A6", 150);
  ASSERT_EQ(peer_->ask_number("del " + std::to_string(b[5])), 1);
  live.erase(b[5]);
  theirs("B7", 40);

  for (const auto &[ml, t] : live) {
    EXPECT_EQ(get_record(ml), t) << "ours, " << ml;
    EXPECT_EQ(peer_->ask("get " + std::to_string(ml)), t) << "theirs, " << ml;
  }
  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(1, report.get()), 0) << report->text;
  // The check's locks were released inside a cache batch: they stay in the file until the
  // work space lets go of everything, and the peer's check needs them.
  finish_change();
  EXPECT_EQ(report->records, static_cast<int32_t>(live.size()));
  EXPECT_EQ(peer_->ask("check"), "0");
}

// Locks with the cache on

namespace {

class cache_locks : public cache_env {
 protected:
  // What locking complained of ("Lock table is full", "Record unlocking failed", ...).
  static std::string lock_faults() {
    std::string out;
    for (int32_t i = 0; i < msg_log_count(); ++i)
      if (std::strstr(msg_log_text(i), "ock") && out.size() < 500)
        out += std::string(msg_log_text(i)) + "\n";
    return out;
  }
  bool with_pattern() const override { return false; }
  // Whether another workstation could lock key of database 1 now.
  bool free_elsewhere(int64_t key) const {
    int err = 0;
    win_file *f = win_file_open(path_.c_str(), win_open_read | win_open_write, &err);
    if (!f) return false;
    const bool free = win_file_lock_test(f, lock_record_pos(key), 1, 1) == win_ok;
    win_file_close(f);
    return free;
  }
};

}  // namespace

TEST_F(cache_locks, ManyRecordsLockedAndReleasedOneAtATimeNeverFillTheTable) {
  // Far more records than the table has entries, each written and rewritten under its own lock
  // with no release of everything in between, as a program that works through a file does.
  constexpr int records = 3 * gb_lock_entries;
  std::vector<int64_t> ml;
  for (int i = 0; i < records; ++i) {
    memory_module *m = rcalc(1, cached_records::record_file);
    ASSERT_NE(m, nullptr);
    fld_put(m, 1, 0, ("R" + std::to_string(i)).c_str());
    ml.push_back(rcwrtd(1, m));
    ASSERT_GE(ml.back(), db_header_bytes) << i;
  }
  for (int i = 0; i < records; ++i) {
    memory_module *m = rcredl(1, low_word(ml[i]), high_word(ml[i]));
    ASSERT_NE(m, nullptr) << i;
    fld_put(m, 1, 0, ("S" + std::to_string(i)).c_str());
    ASSERT_EQ(rcwrtd(1, m), ml[i]) << i;
  }
  EXPECT_EQ(lock_faults(), "");
  for (int i = 0; i < records; i += 37)
    EXPECT_EQ(cached_records::get_record(ml[i]), "S" + std::to_string(i));

  // Released locks stay in the file while the batch is open, and go when it is announced.
  EXPECT_FALSE(free_elsewhere(ml[records - 1])) << "kept until the batch is announced";
  end_cache_batch();
  for (int i = 0; i < records; i += 37) EXPECT_TRUE(free_elsewhere(ml[i])) << i;
  EXPECT_TRUE(free_elsewhere(lock_key_space));
  EXPECT_EQ(lock_entry_count(), 0);
  EXPECT_EQ(lock_faults(), "");
}
