// Files: positioned I/O at large positions, growing and truncating, access, sharing between
// handles, delete-on-close and case-blind names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/file.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with everything in it afterwards.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string that outlives the call, and
    // dir_ is taken from that string only afterwards.
    std::string tmpl = (fs::temp_directory_path() / "win_file_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char *name) const { return (dir_ / name).string(); }
  // The temporary string from path() lives until the whole call expression ends, so its c_str() is
  // good for the open. A null err is for callers that don't ask for the reason of a failure.
  win_file *open(const char *name, uint32_t mode, int *err = nullptr) {
    return win_file_open(path(name).c_str(), mode, err);
  }
  fs::path dir_;
};

// Without a create flag this opens existing files only; tests that need a new file add
// win_open_create or win_open_new.
constexpr uint32_t rw = win_open_read | win_open_write;

// The far position is 5 GiB + 12345. Cut to 32 bits it would become 1 GiB + 12345, and the size
// check below would then see a file that is 4 GiB too short.
TEST_F(FileTest, PositionedIoPastFourGigabytesIsSparse) {
  win_file *f = open("big.dat", rw | win_open_create);
  ASSERT_NE(f, nullptr);
  const int64_t far = (int64_t(5) << 30) + 12345;  // above every 32-bit position
  const char text[] = "far away";
  // sizeof text counts the terminating zero, so 9 bytes are written and the string compare after
  // reading back finds its end in the file's own data.
  ASSERT_EQ(win_file_write_at(f, far, text, sizeof text), win_ok);
  // This write comes after the far one, so it also shows that writing at a low position leaves the
  // end of the file where it was.
  ASSERT_EQ(win_file_write_at(f, 10, "near", 4), win_ok);

  int64_t size = 0;
  ASSERT_EQ(win_file_size(f, &size), win_ok);
  EXPECT_EQ(size, far + int64_t(sizeof text));
  char back[sizeof text] = {};
  size_t got = 0;
  ASSERT_EQ(win_file_read_at(f, far, back, sizeof back, &got), win_ok);
  EXPECT_EQ(got, sizeof back);
  EXPECT_STREQ(back, text);
  char hole[8];
  // 4 GiB lies in the gap between the two writes. hole is left uninitialized, so the zeros
  // compared next have to come from the read.
  ASSERT_EQ(win_file_read_at(f, int64_t(4) << 30, hole, sizeof hole, &got), win_ok);
  EXPECT_EQ(std::vector<char>(hole, hole + 8), std::vector<char>(8, 0));
  struct stat st;
  ASSERT_EQ(stat(path("big.dat").c_str(), &st), 0);
  // st_blocks counts units of 512 bytes whatever block size the file system uses. The limit is 16
  // MiB, while a written-out gap would take more than 5 GiB.
  EXPECT_LT(st.st_blocks * 512, int64_t(1) << 24) << "the gap must not be written out";
  EXPECT_EQ(win_file_close(f), win_ok);
}

TEST_F(FileTest, SetSizeGrowsWithZerosAndTruncates) {
  win_file *f = open("s.dat", rw | win_open_create);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(win_file_write_at(f, 0, "abcdefghij", 10), win_ok);
  ASSERT_EQ(win_file_set_size(f, 4), win_ok);
  char buf[16];
  // Starts at a value no read here can give, so the 4 below proves that the count is set even when
  // the call reports a short read.
  size_t got = 99;
  EXPECT_EQ(win_file_read_at(f, 0, buf, 10, &got), win_err_short);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(memcmp(buf, "abcd", 4), 0);

  // Growing happens after the cut from 10 bytes to 4, so the file once held "efghij" in the range
  // that now has to read as zeros.
  ASSERT_EQ(win_file_set_size(f, 2000), win_ok);
  int64_t size = 0;
  ASSERT_EQ(win_file_size(f, &size), win_ok);
  EXPECT_EQ(size, 2000);
  // Positions 2 to 9 cover the two kept bytes "cd" and then exactly the six places where "efghij"
  // stood before the cut.
  ASSERT_EQ(win_file_read_at(f, 2, buf, 8, &got), win_ok);
  EXPECT_EQ(memcmp(buf, "cd\0\0\0\0\0\0", 8), 0) << "old bytes kept, new ones zero";
  EXPECT_EQ(win_file_set_size(f, -1), win_err_invalid);
  win_file_close(f);
}

// The file has 10 bytes in all cases. A read that can't be filled gives win_err_short together
// with the number of bytes it did find, so callers can still use that part.
TEST_F(FileTest, ShortReadAtEndReportsWhatWasFound) {
  win_file *f = open("short.dat", rw | win_open_create);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(win_file_write_at(f, 0, "0123456789", 10), win_ok);
  struct Case {
    int64_t pos;
    size_t n;
    int rc;
    size_t got;
  };
  // From position 5 only 5 of 20 bytes are left. A start at the end (10) or beyond it (100) is a
  // short read of nothing and not an invalid argument, and asking for no bytes succeeds with a
  // count of 0.
  const Case cases[] = {
      {0, 10, win_ok, 10},        {5, 20, win_err_short, 5}, {10, 1, win_err_short, 0},
      {100, 4, win_err_short, 0}, {3, 0, win_ok, 0},
  };
  for (const Case &c : cases) {
    char buf[32];
    // Set anew for each case to a count none of them expects, so a call that leaves it alone is
    // noticed.
    size_t got = 77;
    EXPECT_EQ(win_file_read_at(f, c.pos, buf, c.n, &got), c.rc) << c.pos << "+" << c.n;
    EXPECT_EQ(got, c.got) << c.pos << "+" << c.n;
  }
  char b;
  EXPECT_EQ(win_file_read_at(f, 9, &b, 1, nullptr), win_ok) << "got may be null";
  EXPECT_EQ(b, '9');
  win_file_close(f);
}

// A synced write lands as a plain one does: over the file's bytes, past its end (the gap
// reading as zeros), and nothing for no bytes.
TEST_F(FileTest, ASyncedWriteLandsAsAPlainOne) {
  win_file *f = open("s.dat", rw | win_open_create);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(win_file_write_at(f, 0, "0123456789", 10), win_ok);
  EXPECT_EQ(win_file_write_at_synced(f, 2, "ab", 2), win_ok);
  // The file ends at 10 and this starts at 12, so bytes 10 and 11 become the gap and the new size
  // is 15.
  EXPECT_EQ(win_file_write_at_synced(f, 12, "end", 3), win_ok);
  // A null buffer is accepted here because the count is 0; with a count of 4 a read refuses it as
  // invalid.
  EXPECT_EQ(win_file_write_at_synced(f, 0, nullptr, 0), win_ok);
  char buf[15] = {};
  size_t got = 0;
  ASSERT_EQ(win_file_read_at(f, 0, buf, sizeof buf, &got), win_ok);
  // Both strings get an explicit length, since the two zero bytes of the gap would otherwise end
  // the expected text after "01ab456789".
  EXPECT_EQ(std::string(buf, got), std::string("01ab456789\0\0end", 15));
  win_file_close(f);
}

// Two kinds of refusal are kept apart: win_err_invalid for arguments that are wrong for any
// handle, and win_err_access for a sound request that the handle's open mode doesn't allow.
TEST_F(FileTest, BadArgumentsAndAccessAreRefused) {
  win_file *f = open("a.dat", rw | win_open_create);
  ASSERT_NE(f, nullptr);
  char buf[4];
  size_t got;
  EXPECT_EQ(win_file_read_at(nullptr, 0, buf, 4, &got), win_err_invalid);
  EXPECT_EQ(win_file_read_at(f, -1, buf, 4, &got), win_err_invalid);
  // The position alone is valid, but position plus count passes INT64_MAX. The range has to be
  // checked without letting that sum overflow.
  EXPECT_EQ(win_file_read_at(f, INT64_MAX - 1, buf, 4, &got), win_err_invalid);
  EXPECT_EQ(win_file_read_at(f, 0, nullptr, 4, &got), win_err_invalid);
  EXPECT_EQ(win_file_write_at(f, -5, "x", 1), win_err_invalid);
  EXPECT_EQ(win_file_write_at(nullptr, 0, "x", 1), win_err_invalid);
  EXPECT_EQ(win_file_write_at_synced(f, -5, "x", 1), win_err_invalid);
  EXPECT_EQ(win_file_write_at_synced(nullptr, 0, "x", 1), win_err_invalid);
  EXPECT_EQ(win_file_close(nullptr), win_err_invalid);
  // Puts known bytes in place before the handles with less access are tried, so the last read of
  // the test can tell whether a refused call changed them.
  ASSERT_EQ(win_file_write_at(f, 0, "data", 4), win_ok);
  win_file_close(f);

  win_file *ro = open("a.dat", win_open_read);
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(win_file_write_at(ro, 0, "XX", 2), win_err_access);
  EXPECT_EQ(win_file_write_at_synced(ro, 0, "XX", 2), win_err_access);
  // Size 0 would empty the file if it got through, which the final compare with "data" would show.
  EXPECT_EQ(win_file_set_size(ro, 0), win_err_access);
  win_file_close(ro);
  win_file *wo = open("a.dat", win_open_write);
  ASSERT_NE(wo, nullptr);
  EXPECT_EQ(win_file_read_at(wo, 0, buf, 4, &got), win_err_access);
  win_file_close(wo);

  // A new read handle is needed because the earlier one is closed and the write-only one can't
  // read.
  ro = open("a.dat", win_open_read);
  ASSERT_NE(ro, nullptr);
  ASSERT_EQ(win_file_read_at(ro, 0, buf, 4, &got), win_ok);
  EXPECT_EQ(memcmp(buf, "data", 4), 0) << "the refused writes changed nothing";
  win_file_close(ro);
}

TEST_F(FileTest, OpenModes) {
  // Starts at -1 so that a code seen below must have been set by the open. The open sets it on
  // success too, as the win_ok check further down shows.
  int err = -1;
  EXPECT_EQ(open("missing.dat", rw, &err), nullptr);
  EXPECT_EQ(err, win_err_not_found);
  // win_open_create makes a missing file but not the folders leading to it, so the result is the
  // same code as for a missing file.
  EXPECT_EQ(win_file_open((dir_ / "no/such/dir/x").c_str(), rw | win_open_create, &err), nullptr);
  EXPECT_EQ(err, win_err_not_found);

  win_file *f = open("m.dat", rw | win_open_new, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(err, win_ok);
  EXPECT_EQ(std::string(win_file_path(f)), path("m.dat"));
  ASSERT_EQ(win_file_write_at(f, 0, "keep", 4), win_ok);
  win_file_close(f);
  EXPECT_TRUE(win_file_exists(path("m.dat").c_str()));

  // win_open_new insists on making the file itself, so the same call that worked above now fails
  // because the name is taken.
  EXPECT_EQ(open("m.dat", rw | win_open_new, &err), nullptr);
  EXPECT_EQ(err, win_err_exists);
  EXPECT_EQ(open("m.dat", win_open_read | win_open_truncate, &err), nullptr);
  EXPECT_EQ(err, win_err_invalid) << "emptying a file needs write access";
  EXPECT_EQ(win_file_open(dir_.c_str(), win_open_read, &err), nullptr);
  EXPECT_EQ(err, win_err_access) << "a folder is not a file";
  // The folder does exist, but the question is whether there is a file by that name.
  EXPECT_FALSE(win_file_exists(dir_.c_str()));

  f = open("m.dat", rw | win_open_create);  // create when missing keeps what is there
  ASSERT_NE(f, nullptr);
  int64_t size = 0;
  win_file_size(f, &size);
  EXPECT_EQ(size, 4);
  win_file_close(f);
  // Together the two flags mean an empty file either way: made when missing, cut to 0 bytes when
  // present. The 4 bytes of "keep" seen just above are gone afterwards.
  f = open("m.dat", rw | win_open_create | win_open_truncate);
  ASSERT_NE(f, nullptr);
  win_file_size(f, &size);
  EXPECT_EQ(size, 0);
  win_file_close(f);

  EXPECT_EQ(win_file_delete(path("m.dat").c_str()), win_ok);
  EXPECT_FALSE(win_file_exists(path("m.dat").c_str()));
  EXPECT_EQ(win_file_delete(path("m.dat").c_str()), win_err_not_found);
  // These look at the error left by the failed delete just above, so they have to stay directly
  // behind it.
  EXPECT_NE(win_last_errno(), 0);
  EXPECT_STRNE(win_last_error_text(), "");
}

// A handle opened with win_open_exclusive tolerates no other handle, whichever of the two comes
// first. Both opens happen in one process, so a lock owned by the process as a whole, like a
// classic fcntl record lock, could not tell them apart.
TEST_F(FileTest, SharingBetweenHandles) {
  struct Case {
    uint32_t first, second;
    int err;
  };
  const uint32_t sh = rw, ex = rw | win_open_exclusive;
  const uint32_t ro_ex = win_open_read | win_open_exclusive;
  // The pairs are tried in both orders, because a plain open must notice an exclusive holder and
  // an exclusive open must notice plain holders, including those that only read or only write.
  const Case cases[] = {
      {sh, sh, win_ok},
      {sh, win_open_read, win_ok},
      {ex, sh, win_err_sharing},
      {sh, ex, win_err_sharing},
      {ex, ex, win_err_sharing},
      {ro_ex, win_open_read, win_err_sharing},  // a read-only handle can hold a file too
      {win_open_read, ro_ex, win_err_sharing},
      {win_open_write, ex, win_err_sharing},
  };
  // The modes in the table have no create flag, so the file has to exist first. One check covers
  // both calls: a failed open gives null, and closing null is not win_ok.
  ASSERT_EQ(win_file_close(open("s.dat", rw | win_open_create)), win_ok);
  for (const Case &c : cases) {
    win_file *a = open("s.dat", c.first);
    ASSERT_NE(a, nullptr) << c.first;
    int err = -1;
    win_file *b = open("s.dat", c.second, &err);
    EXPECT_EQ(err, c.err) << c.first << " then " << c.second;
    // The handle and the code have to agree: null comes back exactly when an error is reported.
    EXPECT_EQ(b != nullptr, c.err == win_ok);
    if (b) win_file_close(b);
    win_file_close(a);
    // Once the first handle is gone, the second open works.
    b = open("s.dat", c.second, &err);
    // A refused open must leave nothing behind that still counts as a holder, or this one would
    // fail too.
    EXPECT_NE(b, nullptr) << c.second;
    if (b) win_file_close(b);
  }
}

// The sharing check has to come before the truncation. Emptying the file as part of the system's
// open call would destroy the 8 bytes before the refusal is known.
TEST_F(FileTest, TruncatingOpenOfAHeldFileLeavesItAlone) {
  win_file *a = open("held.dat", rw | win_open_create | win_open_exclusive);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(win_file_write_at(a, 0, "precious", 8), win_ok);
  int err = -1;
  EXPECT_EQ(open("held.dat", rw | win_open_create | win_open_truncate, &err), nullptr);
  EXPECT_EQ(err, win_err_sharing);
  int64_t size = 0;
  // Asked through the holder's own handle, which stays usable after the refused open.
  ASSERT_EQ(win_file_size(a, &size), win_ok);
  EXPECT_EQ(size, 8);
  win_file_close(a);
}

TEST_F(FileTest, DeleteOnCloseRemovesTheFileWhenThisHandleCloses) {
  const uint32_t mode = rw | win_open_create | win_open_truncate | win_open_delete_on_close;
  win_file *a = open("TIX7.TIX", mode);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(win_file_write_at(a, 0, "header", 6), win_ok);
  // A second handle by the name (the page cache's own handle) works while the first is open.
  win_file *b = open("TIX7.TIX", rw);
  ASSERT_NE(b, nullptr);
  // The name goes as soon as the handle with the delete flag closes; it doesn't wait for b, which
  // is still open.
  EXPECT_EQ(win_file_close(a), win_ok);
  EXPECT_FALSE(win_file_exists(path("TIX7.TIX").c_str()));
  char buf[6];
  size_t got = 0;
  // On POSIX systems a file without a name lives on until its last descriptor is closed, so b
  // still reaches the 6 bytes.
  EXPECT_EQ(win_file_read_at(b, 0, buf, 6, &got), win_ok) << "other handles keep the data";
  EXPECT_EQ(memcmp(buf, "header", 6), 0);
  win_file_close(b);

  // A file put in its place under the same name is not the one to delete.
  a = open("tmp.dat", mode);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(win_file_close(open("other.dat", rw | win_open_create)), win_ok);
  // rename puts the other file under the name tmp.dat while a still refers to the first one. The
  // close therefore has to compare the file behind the name with its own before deleting; going by
  // the name alone would remove the newcomer.
  ASSERT_EQ(rename(path("other.dat").c_str(), path("tmp.dat").c_str()), 0);
  win_file_close(a);
  EXPECT_TRUE(win_file_exists(path("tmp.dat").c_str()));
}

TEST_F(FileTest, DeleteOnCloseWithARelativePath) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  // The name has to be tied to the current folder at this moment. Resolved only at close,
  // "rel.tmp" would be looked for in the wrong place and the file would stay.
  win_file *a = win_file_open("rel.tmp", rw | win_open_create | win_open_delete_on_close, nullptr);
  // Done before the handle is checked, so a failed open can't leave later tests running inside a
  // folder that TearDown removes.
  ASSERT_EQ(chdir(cwd), 0);  // the working folder changes while the file is open
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(win_file_exists(path("rel.tmp").c_str()));
  win_file_close(a);
  EXPECT_FALSE(win_file_exists(path("rel.tmp").c_str()));
}

// All threads share one handle. If a write were a seek followed by a plain write, another thread
// could move the shared position in between and blocks would land in the wrong place.
TEST_F(FileTest, ParallelPositionedWritesDoNotMix) {
  win_file *f = open("par.dat", rw | win_open_create);
  ASSERT_NE(f, nullptr);
  constexpr int threads = 4, blocks = 64, block = 512;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([f, t] {
      std::vector<char> data(block, static_cast<char>('A' + t));
      // Thread t takes blocks t, t + 4, t + 8 and so on, 16 each, so neighbouring blocks come from
      // different threads and no two threads write the same one.
      for (int i = t; i < blocks; i += threads)
        EXPECT_EQ(win_file_write_at(f, int64_t(i) * block, data.data(), block), win_ok);
    });
  }
  // All writes have to be finished before the file is read back.
  for (auto &th : pool) th.join();
  std::vector<char> all(blocks * block);
  size_t got = 0;
  ASSERT_EQ(win_file_read_at(f, 0, all.data(), all.size(), &got), win_ok);
  for (int i = 0; i < blocks; ++i)
    for (int j = 0; j < block; ++j)
      ASSERT_EQ(all[i * block + j], 'A' + i % threads) << "block " << i;
  win_file_close(f);
}

// A writable view: stores are what reads of the file give, and a store past the end of the
// file is refused instead of ending the process, while other faults still end it.
TEST_F(FileTest, StoresThroughAWritableView) {
  win_file *f = open("view.dat", rw | win_open_create);
  ASSERT_NE(f, nullptr);
  // With 4096-byte pages the last page of a 10000-byte file ends at 12288. Touching the view from
  // there on faults, while the rest of the last page can be touched although it is past the file's
  // end.
  ASSERT_EQ(win_file_set_size(f, 10000), win_ok);
  constexpr size_t span = size_t(1) << 20;  // more than the file: its pages past the end fault
  // volatile matters for the death check below: the compiler could drop a plain read whose value
  // is thrown away, and then nothing would fault.
  volatile uint8_t *v = win_file_map_view_writable(f, span);
  ASSERT_NE(v, nullptr);
  win_file *other = open("view.dat", win_open_read);
  ASSERT_NE(other, nullptr);
  // Reads through a second handle with positioned I/O, so what was stored in the view is seen the
  // way other users of the file see it. The string is cut to the count found, so a short read
  // can't pass as a match.
  auto read_back = [&](int64_t pos, size_t n) {
    std::string s(n, '?');
    size_t got = 0;
    EXPECT_EQ(win_file_read_at(other, pos, s.data(), n, &got), win_ok);
    s.resize(got);
    return s;
  };

  EXPECT_TRUE(win_file_store(v, 5000, "hello", 5));
  EXPECT_EQ(read_back(5000, 5), "hello");
  // A store that runs off the file's last page stops there; it is refused, and every store
  // after it works as before (the fault is not left blocked). Which of its bytes before that
  // page were stored is the copy's own order (memcpy may store its head last), so only the
  // bytes outside it are looked at.
  for (int round = 0; round < 2; ++round) {
    const std::string past(8000, char('a' + round));
    // Covers 8000 to 15999 and so runs from the file's pages into those that fault, while the
    // store at 20000 below starts beyond them altogether.
    EXPECT_FALSE(win_file_store(v, 8000, past.data(), past.size())) << round;
    EXPECT_EQ(read_back(5000, 5), "hello") << round;
    EXPECT_FALSE(win_file_store(v, 20000, "x", 1)) << round;
    EXPECT_TRUE(win_file_store(v, 100, "again", 5)) << round;
    EXPECT_EQ(read_back(100, 5), "again") << round;
  }
  int64_t size = 0;
  ASSERT_EQ(win_file_size(f, &size), win_ok);
  EXPECT_EQ(size, 10000) << "a store never grows the file";
  // A fault outside a store still ends the process (a sanitizer reports it and exits instead of
  // dying of the signal itself).
  EXPECT_DEATH((void)v[20000], "");

  // The length has to be the span given when mapping, not the size of the file.
  win_file_unmap_view(v, span);
  win_file_close(other);
  win_file_close(f);
}

// Case-blind names

TEST_F(FileTest, FindNoCase) {
  // readme.txt and README.TXT can only both exist where the file system tells case apart;
  // elsewhere the second open would just find the first file. The \xE9 name is a single byte
  // outside ASCII, so names are handled as bytes.
  for (const char *n : {"Customer.DAT", "readme.txt", "README.TXT", "Caf\xE9.dat"})
    ASSERT_EQ(win_file_close(open(n, rw | win_open_create)), win_ok);
  struct Case {
    const char *name;
    int rc;
    const char *real;
  };
  // README.TXT sorts before readme.txt because 'R' (0x52) is less than 'r' (0x72), yet an exact
  // match is preferred to it. 0xE9 and 0xC9 differ by 0x20 just like an ASCII letter pair, but
  // must not be folded.
  const Case cases[] = {
      {"customer.dat", win_ok, "Customer.DAT"},  {"CUSTOMER.DAT", win_ok, "Customer.DAT"},
      {"readme.txt", win_ok, "readme.txt"},    // the exact name wins
      {"Readme.Txt", win_ok, "README.TXT"},    // else the first in byte order
      {"caf\xE9.DAT", win_ok, "Caf\xE9.dat"},  // only ASCII letters fold
      {"CAF\xC9.DAT", win_err_not_found, ""},    {"customer.da", win_err_not_found, ""},
      {"customer.dat2", win_err_not_found, ""},  {"..", win_err_invalid, ""},
      {"sub/customer.dat", win_err_invalid, ""},
  };
  for (const Case &c : cases) {
    // Filled beforehand so that the empty text expected on failure shows the call cleared the
    // buffer.
    char out[64] = "junk";
    EXPECT_EQ(win_find_file_nocase(dir_.c_str(), c.name, out, sizeof out), c.rc) << c.name;
    EXPECT_STREQ(out, c.real) << c.name;
  }
  // "Customer.DAT" needs 13 bytes with its end. The name that doesn't fit is refused as a whole,
  // never handed back cut short.
  char tiny[5] = "junk";
  EXPECT_EQ(win_find_file_nocase(dir_.c_str(), "customer.dat", tiny, sizeof tiny), win_err_invalid);
  EXPECT_STREQ(tiny, "");
  char out[64];
  EXPECT_EQ(win_find_file_nocase((dir_ / "nowhere").c_str(), "x", out, sizeof out),
            win_err_not_found);
}

TEST_F(FileTest, ResolveNoCase) {
  ASSERT_EQ(win_file_close(open("Orders.DAT", rw | win_open_create)), win_ok);
  const std::string folder = dir_.string();
  char out[512];
  EXPECT_EQ(win_resolve_nocase(folder.c_str(), "ORDERS.dat", out, sizeof out), win_ok);
  EXPECT_EQ(std::string(out), folder + "/Orders.DAT");
  EXPECT_EQ(win_resolve_nocase((folder + "/").c_str(), "orders.dat", out, sizeof out), win_ok);
  EXPECT_EQ(std::string(out), folder + "/Orders.DAT") << "no doubled '/'";
  // The code says not found, yet the buffer holds a usable path. Callers have to look at the code
  // to know whether the file exists.
  EXPECT_EQ(win_resolve_nocase(folder.c_str(), "New.dat", out, sizeof out), win_err_not_found);
  EXPECT_EQ(std::string(out), folder + "/New.dat") << "the name as given, for creating it";

  // The name must be a single plain component, so the result can't leave the folder. That holds
  // even for "../Orders.DAT", whose last part matches a real name.
  for (const char *bad : {"..", ".", "", "../Orders.DAT", "a/b", "/etc/passwd"}) {
    // Refilled in each round, since the refusal before it left the buffer empty and the check
    // below would then prove nothing.
    strcpy(out, "junk");
    EXPECT_EQ(win_resolve_nocase(folder.c_str(), bad, out, sizeof out), win_err_invalid) << bad;
    EXPECT_STREQ(out, "") << bad;
  }
  // Too small even for the folder's own name, so no match could fit.
  char tiny[8];
  EXPECT_EQ(win_resolve_nocase(folder.c_str(), "orders.dat", tiny, sizeof tiny), win_err_invalid);
  EXPECT_STREQ(tiny, "");
}

}  // namespace
