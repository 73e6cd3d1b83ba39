// The company store: settings by scope, rights and options of the signed-on user, round trips
// through the file, and rewrites that neither tear nor lose a concurrent writer's entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rt/userprefs/tests/temp_folder.h"
#include "rt/userprefs.h"

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A company folder with its store loaded and ALICE signed on.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(up_store_load(folder.path()), up_ok);
    up_sign_on("ALICE");
  }
  void TearDown() override {
    up_store_unload();
    up_sign_on("");
  }
  std::string setting(int32_t scope, const char *key, int32_t max = 99) {
    char out[100];
    return up_setting(nullptr, scope, key, out, max);
  }
  TempFolder folder;
};

}  // namespace

TEST_F(Store, SettingsByScope) {
  ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", "4"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "89"), up_ok);
  ASSERT_EQ(up_store_set("alice", "PIM", "8A"), up_ok);
  ASSERT_EQ(up_store_set("BOB", "LSV", "Y"), up_ok);
  struct Case {
    int32_t scope;
    const char *key, *value;
  };
  const Case cases[] = {
      {0, "UNIT PRICE DECIMALS", "4"},
      {-1, "unit price decimals", "4"},
      {0, "PIM", "89"},
      {-1, "PIM", "8A"},  // the user's own wins
      {-1, "LSV", ""},    // BOB's, not ALICE's
      {0, "NOT SET", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(setting(c.scope, c.key), c.value) << c.key;
  EXPECT_EQ(setting(0, "UNIT PRICE DECIMALS", 0), "");
  ASSERT_EQ(up_store_set(nullptr, "PIM", nullptr), up_ok);  // removed
  EXPECT_EQ(setting(0, "PIM"), "");
}

TEST_F(Store, RoundTripThroughTheFileKeepsEveryByte) {
  struct Case {
    const char *key, *value;
  };
  const Case cases[] = {
      {"PLAIN", "Y"},
      {"WITH=EQUALS", "a=b"},
      {"#HASH", "not a comment"},
      {"[BRACKET", "not a section"},
      {"LINES", "one\ntwo\rthree\\four"},
      {"ELEMENTS",
       "A\xFF"
       "B\xFE"
       "C"},
      {"BLANKS", "  kept  "},
      {"EMPTY", ""},
  };
  for (const auto &c : cases) ASSERT_EQ(up_store_set(nullptr, c.key, c.value), up_ok) << c.key;
  up_store_unload();
  ASSERT_EQ(up_store_load(folder.path()), up_ok);
  for (const auto &c : cases) EXPECT_EQ(setting(0, c.key), c.value) << c.key;
  up_file *f = up_file_open(folder.file(up_store_file_name).c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(up_file_get(f, "SETTINGS", "#hash"), "not a comment");
  EXPECT_EQ(up_file_get(f, "settings", "MISSING"), nullptr);
  up_file_close(f);
}

TEST_F(Store, RightsAccessAndOptionsOfTheSignedOnUser) {
  ASSERT_EQ(up_store_set_right("ALICE", 4, 27, 0x0104), up_ok);
  ASSERT_EQ(up_store_set_right("BOB", 4, 9, 0x42), up_ok);
  ASSERT_EQ(up_store_set_access("ALICE", 0x70000), up_ok);
  ASSERT_EQ(up_store_set_option("ALICE", 1, 0x100), up_ok);
  struct Case {
    uint32_t cls, item, bit;
    int32_t has;
  };
  const Case rights[] = {{4, 27, 0x0100, 1},
                         {4, 27, 0x0004, 1},
                         {4, 27, 0x0001, 0},
                         {4, 9, 0x40, 0},  // BOB's
                         {0x10000000, 0, 0x8000, 0}};
  for (const auto &c : rights)
    EXPECT_EQ(up_has_right(c.cls, c.item, c.bit), c.has) << c.cls << "/" << c.item;
  EXPECT_EQ(up_has_access(0x10000), 1);
  EXPECT_EQ(up_has_access(0x8000000), 0);
  EXPECT_EQ(up_option(1, 0x100), 1);
  EXPECT_EQ(up_option(2, 0x100), 0);
  up_sign_on("bob");
  EXPECT_EQ(up_has_right(4, 9, 0x40), 1);
  EXPECT_EQ(up_has_access(0x10000), 0);
  up_sign_on("");
  EXPECT_EQ(up_has_right(4, 27, 0x0100), 0);  // nobody signed on holds nothing
}

TEST_F(Store, BadArgumentsChangeNothing) {
  EXPECT_EQ(up_store_set(nullptr, "", "x"), up_bad_argument);
  EXPECT_EQ(up_store_set(nullptr, nullptr, "x"), up_bad_argument);
  EXPECT_EQ(up_store_set(nullptr, "A\nB", "x"), up_bad_argument);
  EXPECT_EQ(up_store_set_right("", 1, 1, 1), up_bad_argument);
  EXPECT_EQ(up_store_load(nullptr), up_bad_argument);
  EXPECT_FALSE(std::filesystem::exists(folder.file(up_store_file_name)));
}

TEST(StoreUnloaded, NothingLoadedReadsEmpty) {
  up_store_unload();
  char out[8] = "x";
  EXPECT_STREQ(up_setting(nullptr, 0, "PIM", out, 7), "");
  EXPECT_EQ(up_store_set(nullptr, "PIM", "8"), up_no_store);
  EXPECT_EQ(up_has_access(0xFFFFFFFF), 0);
}

TEST(StoreFile, AFailedRewriteLeavesTheFileAsItWas) {
  TempFolder folder;
  std::string path = folder.file("S.TXT");
  up_file *f = up_file_open(path.c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(up_file_set(f, "a", "K", "1"), up_ok);
  std::string before = read_all(path);
  std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be made
  EXPECT_EQ(up_file_set(f, "a", "K", "2"), up_io_error);
  EXPECT_EQ(read_all(path), before);
  EXPECT_STREQ(up_file_get(f, "a", "K"), "1");
  std::filesystem::remove(path + ".tmp");
  up_file_close(f);
}

TEST(StoreFile, ConcurrentWritersLoseNothing) {
  TempFolder folder;
  std::string path = folder.file("S.TXT");
  constexpr int writers = 4, keys = 25;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      // Each writer its own handle, as another workstation would have.
      up_file *f = up_file_open(path.c_str());
      ASSERT_NE(f, nullptr);
      for (int k = 0; k < keys; ++k) {
        std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
        EXPECT_EQ(up_file_set(f, "s", key.c_str(), "v"), up_ok);
      }
      up_file_close(f);
    });
  }
  for (auto &t : threads) t.join();
  up_file *f = up_file_open(path.c_str());
  ASSERT_NE(f, nullptr);
  int found = 0;
  up_file_each(
      f, "s", [](const char *, const char *, void *n) { return ++*static_cast<int *>(n), 0; },
      &found);
  EXPECT_EQ(found, writers * keys);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  up_file_close(f);
}

TEST(StoreFile, ReadsWhatAnotherWriterLeft) {
  TempFolder folder;
  std::string path = folder.file("S.TXT");
  {
    std::ofstream out(path, std::ios::binary);
    out << "# made by hand\r\n[Settings]\r\nPDF FOLDER=C:\\\\out\r\nnot an entry\r\n\r\n";
  }
  up_file *f = up_file_open(path.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(up_file_get(f, "settings", "pdf folder"), "C:\\out");
  up_file *g = up_file_open(path.c_str());
  ASSERT_EQ(up_file_set(g, "settings", "EXCEL FOLDER", "x"), up_ok);
  EXPECT_EQ(up_file_get(f, "settings", "EXCEL FOLDER"), nullptr);  // read once
  ASSERT_EQ(up_file_reload(f), up_ok);
  EXPECT_STREQ(up_file_get(f, "settings", "EXCEL FOLDER"), "x");
  up_file_close(f);
  up_file_close(g);
}
