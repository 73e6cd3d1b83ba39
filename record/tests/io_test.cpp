// Positioned I/O and growth: the position range, the header guard and its one-call
// permission, databases that are not open, reopening, the page-cache hooks and torexpand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "record/record.h"
#include "testsupport/db_fixture.h"

namespace {

class IoTest : public DbFixture {};

bool filled_with_blanks(const uint8_t *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (b[i] != ' ') return false;
  return true;
}

}  // namespace

TEST_F(IoTest, ReadPositionsAndBelievedPosition) {
  global_block *g = globals_block();
  const int16_t n = open_new();
  uint8_t b[16];
  ASSERT_EQ(torin(n, 1, 0, 8, b), b);  // position 1 is taken as 0
  EXPECT_EQ(get_i64le(b), 4096);
  EXPECT_EQ(g->db_pos[n], 8);
  ASSERT_EQ(torin(n, 8, 0, 8, b), b);  // follows on: the believed position moves with it
  EXPECT_EQ(get_i64le(b), 4096);
  EXPECT_EQ(g->db_pos[n], 16);

  struct Case {
    int64_t pos;
    const char *refusal;  // null: the position is allowed (past the end: no bytes, no message)
  };
  const Case cases[] = {
      {16'000'000'000, nullptr},
      {16'000'000'001, "Attempt to read from position greater than 16 GBytes, file=1"},
      {-2, "Attempt to read from negative file position, file=1"},
  };
  for (const auto &c : cases) {
    msg_log_clear();
    std::memset(b, 0, sizeof b);
    EXPECT_EQ(torin(n, low_word(c.pos), high_word(c.pos), 8, b), nullptr) << c.pos;
    EXPECT_TRUE(filled_with_blanks(b, 8)) << c.pos;
    if (c.refusal)
      EXPECT_TRUE(logged(c.refusal)) << c.pos;
    else
      EXPECT_EQ(log_count(), 0) << c.pos;
  }
}

TEST_F(IoTest, InvalidOrClosedDatabaseIsNeverReadFromAnother) {
  const int16_t n = open_new();
  globals_block()->current_db = n;
  uint8_t b[8] = {};
  EXPECT_EQ(torin(0, 0, 0, 8, b), nullptr);
  EXPECT_TRUE(logged("Database number (handle) is invalid"));
  EXPECT_EQ(torin(26, 0, 0, 8, b), nullptr);
  msg_log_clear();
  EXPECT_EQ(torin(5, 0, 0, 8, b), nullptr);  // not open: not the current database's bytes
  EXPECT_TRUE(logged("Database is not open.\nFile=5"));
  EXPECT_TRUE(filled_with_blanks(b, 8));
}

TEST_F(IoTest, HeaderWritesNeedTheirOneCallPermission) {
  const std::string p = path("ACME.DB");
  const int16_t n = open_new();
  const uint8_t data[4] = {9, 8, 7, 6};
  struct Case {
    int64_t pos;
    bool permission;
    int16_t result;
  };
  const Case cases[] = {{4095, false, 0}, {4096, false, 1}, {2048, true, 1}, {0, false, 0}};
  for (const auto &c : cases) {
    msg_log_clear();
    if (c.permission) pws_->pws_flags10 |= pws10_header_write;
    EXPECT_EQ(torout(n, low_word(c.pos), 0, 4, data), c.result) << c.pos;
    EXPECT_EQ(pws_->pws_flags10 & pws10_header_write, 0u) << "permission kept after " << c.pos;
    EXPECT_EQ(logged("Unauhorized attempt to write to database header"), c.result == 0) << c.pos;
    EXPECT_EQ(file_bytes(p, c.pos, 4) == std::vector<uint8_t>(data, data + 4), c.result == 1)
        << c.pos;
  }
  // The permission goes with a refused call too.
  pws_->pws_flags10 |= pws10_header_write;
  EXPECT_EQ(torout(n, 0, 0, 4, nullptr), 0);
  EXPECT_EQ(pws_->pws_flags10 & pws10_header_write, 0u);
}

TEST_F(IoTest, WriteRangeAndNumbers) {
  const int16_t n = open_new();
  const uint8_t data[2] = {1, 2};
  struct Case {
    int16_t db;
    int64_t pos;
    const char *message;
  };
  const Case cases[] = {
      {n, 16'000'000'001, "Attempt to write to position greater than 16 GBytes"},
      {n, -4, "Attempt to write to negative file position"},
      {24, 8192, "Database number (handle) is invalid"},
      {0, 8192, "Database number (handle) is invalid"},
      {5, 8192, "Attempt to write to .LIB file!\nFile=5"},  // not open: no writable flag
  };
  for (const auto &c : cases) {
    msg_log_clear();
    EXPECT_EQ(torout(c.db, low_word(c.pos), high_word(c.pos), 2, data), 0) << c.message;
    EXPECT_TRUE(logged(c.message)) << c.message;
  }
  make_tmpidx_lib();  // the temporary index library needs no permission
  EXPECT_EQ(torout(rec_db_tmpidx, 8192, 0, 2, data), 1);
}

// Another process of the same workstation keeps its own temporary index database: making ours
// leaves its file as it was.
TEST_F(IoTest, TheTemporaryIndexLibraryLeavesAnotherProcesssOneAlone) {
  const std::string other = path("TIX" + std::to_string(globals_block()->client_id) + ".TIX");
  {
    FILE *f = std::fopen(other.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("another session's indexes", f);
    std::fclose(f);
  }
  make_tmpidx_lib();
  ASSERT_NE(globals_block()->db_handle[rec_db_tmpidx], nullptr);
  const uint8_t data[2] = {1, 2};
  EXPECT_EQ(torout(rec_db_tmpidx, 8192, 0, 2, data), 1);
  FILE *f = std::fopen(other.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char back[64] = {};
  EXPECT_NE(std::fgets(back, sizeof back, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(back, "another session's indexes");
}

TEST_F(IoTest, LibraryWritesNeedLibraryPermission) {
  const std::string p = make_db("DATA.LIB");  // a library under a data number
  const int16_t n = toropen(p.c_str());
  ASSERT_EQ(n, 1);
  ASSERT_EQ(toropen(make_db("B.LIB").c_str()), 2);
  const uint8_t data[2] = {1, 2};
  // Database 1 is written whatever its flag says; any other library needs the permission.
  EXPECT_EQ(torout(1, 8192, 0, 2, data), 1);
  EXPECT_EQ(torout(2, 8192, 0, 2, data), 0);
  EXPECT_TRUE(logged("Attempt to write to .LIB file!\nFile=2, "));
  pws_->pws_flags7 |= pws7_lib_write;  // the lasting permission
  EXPECT_EQ(torout(2, 8192, 0, 2, data), 1);
  EXPECT_EQ(torout(2, 8194, 0, 2, data), 1);
  pws_->pws_flags7 &= ~pws7_lib_write;
}

TEST_F(IoTest, ReopenUsesThePathAsOpened) {
  global_block *g = globals_block();
  const std::string p = path("MixedCase.Db");
  ASSERT_EQ(rec_create_database(p.c_str()), win_ok);
  const int16_t n = toropen(p.c_str());
  ASSERT_EQ(n, 1);
  win_file *before = g->db_handle[n];
  reopen_file(n);
  EXPECT_NE(g->db_handle[n], nullptr);
  EXPECT_EQ(g->db_pos[n], 0);
  EXPECT_EQ(log_count(), 0);
  (void)before;
  uint8_t b[8];
  ASSERT_EQ(torin(n, 8, 0, 8, b), b);
  EXPECT_EQ(get_i64le(b), 4096);

  // Its file gone: told, and the run is asked to end.
  std::filesystem::remove(p);
  reopen_file(n);
  EXPECT_TRUE(logged("reopen_file() failed for "));
  EXPECT_TRUE(logged("Vanta can't continue. Press [Enter] to exit now."));
  EXPECT_EQ(g->run_state.load(), 1);
  EXPECT_EQ(g->db_handle[n], nullptr);
}

namespace {
int cache_reads = 0, cache_writes = 0;
int32_t serve_from_cache(int16_t, int64_t pos, uint32_t count, void *buf) {
  ++cache_reads;
  if (pos != 8192) return 0;
  std::memset(buf, 'C', count);
  return 1;
}
void take_write(int16_t, int64_t, uint32_t, const void *) {
  ++cache_writes;
}
}  // namespace

TEST_F(IoTest, PageCacheIsAskedFirstAndToldOfWrites) {
  const int16_t n = open_new();
  rec_hooks h{};
  h.cache_read = serve_from_cache;
  h.cache_write = take_write;
  rec_set_hooks(&h);
  globals_block()->cache_mode = 1;
  rec_test_map_reads(0);  // as where the file is not mapped
  cache_reads = cache_writes = 0;
  uint8_t b[4];
  ASSERT_EQ(torin(n, 8192, 0, 4, b), b);
  EXPECT_EQ(b[0], 'C');
  ASSERT_EQ(torin(n, 0, 0, 4, b), b);  // not in the cache: from the file
  EXPECT_EQ(get_u32le(b), 4096u);
  EXPECT_EQ(cache_reads, 2);
  EXPECT_EQ(torout(n, 8192, 0, 4, b), 1);
  EXPECT_EQ(cache_writes, 1);
  rec_test_map_reads(1);
  globals_block()->cache_mode = 0;
}

// A database file larger than the page cache can hold is read through a map of the file:
// the cache is not asked, and what is read is the file's bytes after every write to it, ours
// through torout and another workstation's behind our back; past its end a read fails as
// before; a file that grew is mapped again; the next file opened under the number is read,
// never the old one's map.
TEST_F(IoTest, ReadsOfAFileLargerThanTheCacheFollowEveryWriteWithoutAskingTheCache) {
  constexpr int64_t big = 72 * 1024 * 1024;  // more than a full-size cache of 65533 pages
  auto make_big = [&](const std::string &name, int64_t size, const std::string &mark) {
    const std::string p = make_db(name);
    int err = 0;
    win_file *f = win_file_open(p.c_str(), win_open_read | win_open_write, &err);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(win_file_set_size(f, size), win_ok);
    EXPECT_EQ(win_file_write_at(f, size - 64, mark.data(), mark.size()), win_ok);
    win_file_close(f);
    return p;
  };
  auto raw_write = [](const std::string &p, int64_t pos, const std::string &text) {
    int err = 0;
    win_file *f = win_file_open(p.c_str(), win_open_read | win_open_write, &err);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(win_file_write_at(f, pos, text.data(), text.size()), win_ok);
    win_file_close(f);
  };
  auto read4 = [](int16_t n, int64_t pos) {
    std::string s(4, 'q');
    return torin(n, low_word(pos), high_word(pos), 4, s.data()) ? s : "<failed> " + s;
  };
  const std::string p = make_big("ACME.DB", big, "MINE");
  const int16_t n = toropen(p.c_str());
  ASSERT_GT(n, 0);
  rec_hooks h{};
  h.cache_read = serve_from_cache;
  h.cache_write = take_write;
  rec_set_hooks(&h);
  globals_block()->cache_mode = 1;
  cache_reads = cache_writes = 0;
  msg_log_clear();

  EXPECT_EQ(read4(n, big - 64), "MINE");
  EXPECT_EQ(read4(n, 8192), std::string(4, '\0')) << "not the hook's 'C's";
  raw_write(p, big / 2, "THRS");
  EXPECT_EQ(read4(n, big / 2), "THRS");
  raw_write(p, big / 2, "AGAN");
  EXPECT_EQ(read4(n, big / 2), "AGAN") << "the other side's second write";
  EXPECT_EQ(torout(n, low_word(big / 2 + 8), high_word(big / 2 + 8), 4, "OURS"), 1);
  EXPECT_EQ(read4(n, big / 2 + 8), "OURS");
  EXPECT_EQ(cache_writes, 1) << "our write still reaches the cache";
  EXPECT_EQ(cache_reads, 0);

  EXPECT_EQ(read4(n, big - 2), "<failed>     ") << "past the end";
  EXPECT_EQ(log_count(), 0);

  // Grown behind our back: its new end is read at once, and soon from a new map.
  raw_write(p, big + 4096, "GREW");
  EXPECT_EQ(read4(n, big + 4096), "GREW");
  for (int i = 0; i < 1100; ++i) read4(n, big + 4096);
  const int asked = cache_reads;
  EXPECT_EQ(read4(n, big + 4096), "GREW");
  EXPECT_EQ(cache_reads, asked) << "mapped again";

  ASSERT_EQ(torclose(n), 1);
  const std::string other = make_big("OTHER.DB", big, "THEM");
  ASSERT_EQ(toropen(other.c_str()), n);
  EXPECT_EQ(read4(n, big - 64), "THEM");
  EXPECT_EQ(read4(n, big / 2), std::string(4, '\0'));
  globals_block()->cache_mode = 0;
  rec_set_hooks(nullptr);
}

TEST_F(IoTest, GrowthSteps) {
  struct Case {
    int64_t size;    // file size before
    int64_t needed;  // bytes asked for
    int64_t added;   // bytes the file grows by
  };
  const Case cases[] = {
      {1'000'000, 100, 1'125'376},       // size / 8 more, plus twice the need, in KiB
      {4096, 10, 1'049'600},             // at least 1 MiB
      {200'000'000, 1000, 104'859'648},  // at most 100 MiB
  };
  for (const auto &c : cases) {
    reset_engine_tables();
    msg_log_clear();
    const std::string p = path("G" + std::to_string(c.size));
    ASSERT_EQ(rec_create_database(p.c_str()), win_ok);
    std::filesystem::resize_file(p, c.size);
    write_i64(p, 0, c.size);
    const int16_t n = toropen(p.c_str());
    ASSERT_EQ(n, 1);
    const int64_t got = torexpand(n, low_word(c.size), high_word(c.size), low_word(c.needed), 0);
    EXPECT_EQ(got, c.size + c.added) << c.size;
    EXPECT_EQ(file_size(p), c.size + c.added) << c.size;
    EXPECT_EQ(file_i64(p, 0), c.size + c.added) << c.size;
    EXPECT_TRUE(logged(("Expand database, file=1: \rOrig size=" + std::to_string(c.size) +
                        ", Add bytes=" + std::to_string(c.added))
                           .c_str()))
        << c.size;
    EXPECT_EQ(same_size(n), 1);
  }
}

TEST_F(IoTest, GrowthRefusals) {
  const int16_t n = open_new();
  EXPECT_EQ(torexpand(n, 5000, 0, 10, 0), 0);
  EXPECT_TRUE(logged("Database size error, DB size:5000, measured size:4096"));
  EXPECT_EQ(torexpand(0, 0, 0, 10, 0), 0);
  EXPECT_TRUE(logged("Invalid TORVAL file handle"));
  EXPECT_EQ(torexpand(7, 0, 0, 10, 0), 0);
  EXPECT_TRUE(logged("Database file (7) not open"));
  ASSERT_EQ(toropen(make_db("RVXWIN.LIB").c_str()), rec_db_system);
  EXPECT_EQ(torexpand(rec_db_system, 0, 0, 10, 0), 0);
  EXPECT_TRUE(logged("Attempt to expand system library!\nFile=25, RVXWIN.LIB"));
  EXPECT_EQ(file_size(path("RVXWIN.LIB")), 4096);
  // A size of 0 takes the measured one.
  EXPECT_EQ(torexpand(n, 0, 0, 10, 0), 4096 + 1'049'600);
}

TEST_F(IoTest, FileWrappersKeepTheirOwnPointer) {
  const std::string p = path("spool.txt");
  file_handle *h = open_file(p.c_str(), rec_open_create);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(write_file(h, "abcdef", 6), 6u);
  EXPECT_EQ(lseek_file(h, 2, 0, rec_seek_set), 2);
  char b[8] = {};
  EXPECT_EQ(read_file(h, b, 3), 3u);
  EXPECT_STREQ(b, "cde");
  EXPECT_EQ(lseek_file(h, uint32_t(-1), 0xFFFFFFFF, rec_seek_cur), 4);  // back one
  EXPECT_EQ(lseek_file(h, 0, 0, 2), 6);                                 // to the end
  EXPECT_EQ(read_file(h, b, 3), 0u);
  EXPECT_EQ(lseek_file(h, uint32_t(-10), 0xFFFFFFFF, rec_seek_set), -1);  // before the start
  file_handle *d = dup_file(h);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(lseek_file(d, 0, 0, rec_seek_cur), 6);
  EXPECT_EQ(close_handle(d), 1);
  EXPECT_EQ(truncate_file(h), 1);
  EXPECT_EQ(file_size(p), 0);
  EXPECT_EQ(close_handle(h), 1);

  h = open_file(p.c_str(), rec_open_append);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(write_file(h, "12", 2), 2u);
  EXPECT_EQ(lseek_file(h, 0, 0, rec_seek_set), 0);
  EXPECT_EQ(write_file(h, "34", 2), 2u);  // still at the end
  EXPECT_EQ(close_handle(h), 1);
  EXPECT_EQ(file_bytes(p, 0, 8), (std::vector<uint8_t>{'1', '2', '3', '4'}));
  EXPECT_EQ(delete_file(p.c_str()), 1);
  EXPECT_EQ(delete_file(p.c_str()), 0);
  EXPECT_EQ(open_file(p.c_str(), 0), nullptr);  // not there, and not made without mode 4
}

TEST_F(IoTest, LibraryPathsNeverGetWriteAccess) {
  const std::string p = make_db("Product.Lib");
  for (uint32_t mode : {0u, rec_open_create, rec_open_exclusive}) {
    file_handle *h = open_file(p.c_str(), mode);
    ASSERT_NE(h, nullptr) << mode;
    EXPECT_EQ(write_file(h, "x", 1), 0u) << mode;
    char b[8];
    EXPECT_EQ(read_file(h, b, 8), 8u) << mode;
    EXPECT_EQ(close_handle(h), 1);
  }
  EXPECT_EQ(file_size(p), 4096);  // not emptied by the create bit either
}

TEST_F(IoTest, FileSearchIsCaseBlindAndOrdered) {
  for (const char *n : {"B.TXT", "a.txt", "c.dat", "D.Txt"}) {
    std::ofstream(path(n)) << "x";
  }
  char name[260] = "junk";
  std::vector<std::string> found;
  for (char *r = find_file((folder_.path() + "/*.txt").c_str(), name); r;
       r = next_file(nullptr, name))
    found.push_back(name);
  EXPECT_EQ(found, (std::vector<std::string>{"B.TXT", "D.Txt", "a.txt"}));
  EXPECT_STREQ(name, "");  // emptied at the end
  EXPECT_EQ(next_file(nullptr, name), nullptr);
  EXPECT_NE(find_file((folder_.path() + "/?.DAT").c_str(), name), nullptr);
  EXPECT_STREQ(name, "c.dat");
  EXPECT_EQ(find_file((folder_.path() + "/none*").c_str(), name), nullptr);  // ends the last one
  EXPECT_STREQ(globals_block()->find_name, "");
  EXPECT_EQ(globals_block()->find_handle, nullptr);
  EXPECT_NE(find_file((folder_.path() + "/*.*").c_str(), name), nullptr);
  while (next_file(nullptr, name)) {
  }
}
