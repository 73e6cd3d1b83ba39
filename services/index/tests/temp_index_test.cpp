// Temporary indexes: made in the temporary index library, filled and walked with the engine's
// index calls in key order, given back whole when released, and never left as a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/index.h"
#include "record/index_key.h"
#include "testsupport/db_fixture.h"

namespace {

// A picking table's element: an item address, a 20-byte text, a signed count, then the address
// the element files.
constexpr char picking[] = "1/b/8 2/8/20 3/3/4";
constexpr uint32_t K = 32;

struct element {
  uint8_t b[K + 16] = {};
  element(int64_t item, const std::string &text, int32_t count, int64_t address) {
    put_i64le(b, item);
    std::memcpy(b + 8, text.data(), std::min<size_t>(text.size(), 20));
    put_i32le(b + 28, count);
    put_i64le(b + K, address);
  }
};

// Files of the temporary index library in a folder.
int library_files(const std::string &folder) {
  int n = 0;
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".TIX") ++n;
  return n;
}

class TempIndex : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    db_ = open_new();
    msg_log_clear();
  }

  // The elements of h from its start: (text, count, address).
  struct seen {
    int64_t item;
    std::string text;
    int32_t count;
    int64_t address;
    bool operator==(const seen &) const = default;
  };
  std::vector<seen> walk(memory_module *h) {
    std::vector<seen> out;
    uint8_t buf[K + 16] = {};
    for (int64_t r = ixstep(db_, h, buf, 0); r; r = ixstep(db_, h, buf, 1)) {
      std::string t(reinterpret_cast<const char *>(buf + 8), 20);
      t.erase(t.find_last_not_of('\0') + 1);
      out.push_back({get_i64le(buf), t, get_i32le(buf + 28), r});
      if (out.size() > 100000) break;
    }
    return out;
  }

  int16_t db_ = 0;
};

// Elements go in out of order and come back in key order: the item's address as a number, the
// text byte by byte, the count as a signed number; enough of them to split the tree.
TEST_F(TempIndex, WalksInKeyOrder) {
  memory_module *h = idx_temp_create(picking);
  ASSERT_NE(h, nullptr) << msg_log_text(0);
  std::vector<seen> want;
  const int64_t items[] = {0x1'0000'0010, 0x20, 0x10};
  for (int i = 1999; i >= 0; --i) {
    const int64_t item = items[i % 3];
    char t[21];
    std::snprintf(t, sizeof t, "S%05d", i / 2);
    const int32_t count = (i % 2) ? -5 : 7;
    element e(item, t, count, 0x1000 + 2 * i);
    ASSERT_EQ(ixela(db_, h, e.b), 1) << i << msg_log_text(0);
    want.push_back({item, t, count, 0x1000 + 2 * i});
  }
  std::sort(want.begin(), want.end(), [](const seen &a, const seen &b) {
    if (a.item != b.item) return static_cast<uint64_t>(a.item) < static_cast<uint64_t>(b.item);
    if (a.text != b.text) return a.text < b.text;
    if (a.count != b.count) return a.count < b.count;
    return a.address < b.address;
  });
  EXPECT_EQ(walk(h), want);

  // Found exactly, taken out, and put back with another count.
  const seen f = want.front();
  element e(f.item, f.text, f.count, 0);
  EXPECT_EQ(ixexac(db_, h, e.b), f.address);
  element gone(f.item, f.text, f.count, f.address);
  ASSERT_EQ(ixeld(db_, h, gone.b, 0, 0), 1) << msg_log_text(0);
  element back(f.item, f.text, 1000, f.address);
  ASSERT_EQ(ixela(db_, h, back.b), 1);
  element again(f.item, f.text, f.count, 0);
  EXPECT_EQ(ixexac(db_, h, again.b), 0);
  std::vector<seen> moved = want;
  moved.erase(moved.begin());
  const seen put_back{f.item, f.text, 1000, f.address};
  moved.insert(std::find_if(moved.begin(), moved.end(),
                            [&](const seen &x) { return x.item != f.item || x.text != f.text; }),
               put_back);
  EXPECT_EQ(walk(h), moved);
  EXPECT_EQ(idx_temp_release(h), 1);
}

// Two indexes at once keep their elements apart; an empty one walks to nothing.
TEST_F(TempIndex, IndexesKeepApart) {
  memory_module *a = idx_temp_create(picking);
  memory_module *b = idx_temp_create("1/3/4");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(walk(a).empty());
  element e(5, "LOT", 1, 0x2000);
  ASSERT_EQ(ixela(db_, a, e.b), 1);
  uint8_t n[4 + 16] = {};
  put_i32le(n, 42);
  put_i64le(n + 4, 0x3000);
  ASSERT_EQ(ixela(db_, b, n), 1);
  EXPECT_EQ(walk(a), (std::vector<seen>{{5, "LOT", 1, 0x2000}}));
  uint8_t buf[4 + 16] = {};
  EXPECT_EQ(ixstep(db_, b, buf, 0), 0x3000);
  EXPECT_EQ(get_i32le(buf), 42);
  EXPECT_EQ(ixstep(db_, b, buf, 1), 0);
  EXPECT_EQ(idx_temp_release(a), 1);
  EXPECT_EQ(idx_temp_release(b), 1);
}

// A released index gives its blocks back: the library's free chains stay sound and the next
// index of the same size is built in them, not past the end of the library.
TEST_F(TempIndex, ReleaseGivesTheBlocksBack) {
  auto fill = [&](memory_module *h) {
    for (int i = 0; i < 3000; ++i) {
      element e(i % 7, "SERIAL" + std::to_string(i), i, 0x1000 + 2 * i);
      ASSERT_EQ(ixela(db_, h, e.b), 1) << i;
    }
  };
  memory_module *h = idx_temp_create(picking);
  ASSERT_NE(h, nullptr);
  fill(h);
  EXPECT_EQ(idx_temp_release(h), 1);
  const int64_t end = globals_block()->high_water[ix_temp_database];
  EXPECT_EQ(test_freechains(ix_temp_database), 1) << msg_log_text(0);

  memory_module *next = idx_temp_create(picking);
  ASSERT_NE(next, nullptr);
  fill(next);
  EXPECT_EQ(walk(next).size(), 3000u);
  EXPECT_EQ(globals_block()->high_water[ix_temp_database], end);
  EXPECT_EQ(idx_temp_release(next), 1);
}

// Refusals: a text that is no description; releasing twice, a table's handle or none.
TEST_F(TempIndex, Refusals) {
  EXPECT_EQ(idx_temp_create("1/8/0"), nullptr);
  EXPECT_EQ(idx_temp_create(""), nullptr);
  memory_module *h = idx_temp_create(picking);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(idx_temp_release(h), 1);
  msg_log_clear();
  EXPECT_EQ(idx_temp_release(h), 0);
  EXPECT_NE(std::string(msg_log_text(0)).find("Not a temporary index"), std::string::npos);
  memory_module *table = ix_handle_new();
  EXPECT_EQ(idx_temp_release(table), 0);
  sb_free_module(table);
  EXPECT_EQ(idx_temp_release(nullptr), 0);
}

// The library's file is gone from the temporary folder while indexes live in it, after they
// are released, and after a process that made one died without releasing it.
TEST_F(TempIndex, NoFileIsLeftBehind) {
  const std::string folder = getenv("TMPDIR");
  memory_module *h = idx_temp_create(picking);
  ASSERT_NE(h, nullptr);
  element e(1, "A", 1, 0x2000);
  ASSERT_EQ(ixela(db_, h, e.b), 1);
  EXPECT_EQ(library_files(folder), 0);
  EXPECT_EQ(walk(h).size(), 1u);
  EXPECT_EQ(idx_temp_release(h), 1);
  EXPECT_EQ(library_files(folder), 0);

  const std::string crashed = "/tmp/vanta_tix_crash_" + std::to_string(getpid());
  std::filesystem::create_directory(crashed);
  const std::string style_was = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string mine = "/tmp/vanta_tix_crash_" + std::to_string(getppid());
        setenv("TMPDIR", mine.c_str(), 1);
        torclose(ix_temp_database);
        memory_module *t = idx_temp_create(picking);
        element x(1, "B", 1, 0x2000);
        const bool made = t && ixela(db_, t, x.b) == 1;
        std::error_code gone;
        // This process's own folders: it ran the test up to here too.
        std::filesystem::remove_all(folder_.path(), gone);
        std::filesystem::remove_all(crashed, gone);
        std::_Exit(made ? 3 : 1);
      },
      ::testing::ExitedWithCode(3), "");
  GTEST_FLAG_SET(death_test_style, style_was);
  EXPECT_EQ(library_files(crashed), 0);
  std::error_code ec;
  std::filesystem::remove_all(crashed, ec);
}

}  // namespace
