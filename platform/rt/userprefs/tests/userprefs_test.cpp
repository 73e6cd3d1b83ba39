// The company store: settings by scope, rights and options of the signed-on user, round trips
// through the records of the company database, keys that the index makes alike, the store of a
// folder where the database has none, two workstations writing at once, and the sectioned
// files that rewrites neither tear nor lose a concurrent writer's entries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/pws.h"
#include "record/record.h"
#include "rt/userprefs.h"
#include "testsupport/company_db.h"
#include "testsupport/temp_folder.h"

namespace {

std::string read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string setting(int32_t scope, const char *key, int32_t max = 99) {
  char out[100];
  return up_setting(nullptr, scope, key, out, max);
}

// A company with its store and ALICE signed on.
class Store : public CompanyDb {
 protected:
  void SetUp() override {
    CompanyDb::SetUp();
    up_sign_on("ALICE");
  }
  void TearDown() override {
    up_sign_on("");
    CompanyDb::TearDown();
  }
  size_t entries() { return table_records(db_, up_table_name).size(); }
};

}  // namespace

TEST_F(Store, SettingsByScope) {
  ASSERT_EQ(up_store_set(nullptr, "UNIT PRICE DECIMALS", "4"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "89"), up_ok);
  ASSERT_EQ(up_store_set("alice", "PIM", "8A"), up_ok);
  ASSERT_EQ(up_store_set("BOB", "LSV", "Y"), up_ok);
  ASSERT_EQ(up_store_set("ALICE", "EMPTY OWN", ""), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "EMPTY OWN", "company"), up_ok);
  struct Case {
    int32_t scope;
    const char *key, *value;
  };
  const Case cases[] = {
      {0, "UNIT PRICE DECIMALS", "4"},
      {-1, "unit price decimals", "4"},
      {0, "PIM", "89"},
      {-1, "PIM", "8A"},      // the user's own wins
      {-1, "EMPTY OWN", ""},  // even when empty
      {0, "EMPTY OWN", "company"},
      {-1, "LSV", ""},  // BOB's, not ALICE's
      {0, "NOT SET", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(setting(c.scope, c.key), c.value) << c.key;
  EXPECT_EQ(setting(0, "UNIT PRICE DECIMALS", 0), "");
  EXPECT_EQ(entries(), 6u);
  ASSERT_EQ(up_store_set(nullptr, "pim", "90"), up_ok);  // the same entry, any case
  EXPECT_EQ(entries(), 6u);
  EXPECT_EQ(setting(0, "PIM"), "90");
  ASSERT_EQ(up_store_set(nullptr, "PIM", nullptr), up_ok);  // removed with its record
  EXPECT_EQ(setting(0, "PIM"), "");
  EXPECT_EQ(entries(), 5u);
  EXPECT_EQ(up_store_set(nullptr, "PIM", nullptr), up_ok);  // removing nothing is no fault
}

TEST_F(Store, RoundTripThroughTheRecordsKeepsEveryByte) {
  struct Case {
    const char *key, *value;
  };
  const std::string big(20000, 'x');
  const Case cases[] = {
      {"PLAIN", "Y"},
      {"WITH=EQUALS", "a=b"},
      {"#HASH", "not a comment"},
      {"[BRACKET", "not a section"},
      {"LINES", "one\ntwo\rthree\\four"},
      {"ELEMENTS",
       "A\xFF"
       "B\xFE"
       "C\xFF\xFF"},
      {"BLANKS", "  kept  "},
      {"EMPTY", ""},
      {"BIG", big.c_str()},
  };
  for (const auto &c : cases) ASSERT_EQ(up_store_set(nullptr, c.key, c.value), up_ok) << c.key;
  reopen();  // as the next program start finds them
  char out[20001];
  for (const auto &c : cases)
    EXPECT_STREQ(up_setting(nullptr, 0, c.key, out, 20000), c.value) << c.key;
  EXPECT_EQ(entries(), std::size(cases));
}

// Index keys drop blanks and are cut at their width: keys alike there stay entries of their own.
TEST_F(Store, KeysAlikeInTheIndexStayApart) {
  const std::string long_a = std::string(80, 'K') + "A", long_b = std::string(80, 'K') + "B";
  struct Case {
    const char *user, *key, *value;
  };
  const Case cases[] = {
      {"", "AB", "1"},           {"", "A B", "2"},      {"", long_a.c_str(), "3"},
      {"", long_b.c_str(), "4"}, {"AL ICE", "AB", "5"}, {"ALICE", "AB", "6"},
  };
  for (const auto &c : cases) ASSERT_EQ(up_store_set(c.user, c.key, c.value), up_ok) << c.key;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    up_sign_on(*c.user ? c.user : "NOBODY");
    EXPECT_EQ(setting(*c.user ? -1 : 0, c.key), c.value);
  }
  EXPECT_EQ(entries(), std::size(cases));
  ASSERT_EQ(up_store_set(nullptr, "A B", nullptr), up_ok);
  up_sign_on("");
  EXPECT_EQ(setting(0, "AB"), "1");  // its twin in the index stays
  EXPECT_EQ(setting(0, "A B"), "");
}

TEST_F(Store, RightsAccessAndOptionsOfTheSignedOnUser) {
  ASSERT_EQ(up_store_set_right("ALICE", 4, 27, 0x0104), up_ok);
  ASSERT_EQ(up_store_set_right("BOB", 4, 9, 0x42), up_ok);
  ASSERT_EQ(up_store_set_right("ALICE", 42, 7, 0x1), up_ok);  // "42 7", not "4 27"
  ASSERT_EQ(up_store_set_access("ALICE", 0x70000), up_ok);
  ASSERT_EQ(up_store_set_option("ALICE", 1, 0x100), up_ok);
  struct Case {
    uint32_t cls, item, bit;
    int32_t has;
  };
  const Case rights[] = {{4, 27, 0x0100, 1},        {4, 27, 0x0004, 1}, {4, 27, 0x0001, 0},
                         {42, 7, 0x0001, 1},        {4, 9, 0x40, 0},  // BOB's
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
  EXPECT_EQ(up_store_set(nullptr,
                         "A\xFF"
                         "B",
                         "x"),
            up_bad_argument);
  EXPECT_EQ(up_store_set("AL\tICE", "K", "x"), up_bad_argument);
  EXPECT_EQ(up_store_set_right("", 1, 1, 1), up_bad_argument);
  EXPECT_EQ(up_store_load(nullptr), up_bad_argument);
  const char *key[] = {"S", "", "K"};
  char out[8];
  EXPECT_EQ(up_keyed_get(db_, up_table_name, key, 0, out, 7), up_bad_argument);
  EXPECT_EQ(up_keyed_get(db_, up_table_name, key, up_key_parts_max + 1, out, 7), up_bad_argument);
  EXPECT_EQ(up_keyed_set(db_, "", key, 3, "x"), up_bad_argument);
  EXPECT_EQ(up_keyed_set(db_, "NO SUCH TABLE", key, 3, "x"), up_no_store);
  EXPECT_EQ(up_keyed_get(db_, up_table_name, key, 3, out, 7), up_not_found);
  EXPECT_EQ(entries(), 0u);
}

// A database without the table (an older company, a tool) keeps using a folder's store; with
// the table, the folder's file is never written.
TEST_F(Store, TheFolderStoreServesADatabaseWithoutTheTable) {
  TempFolder folder;
  ASSERT_EQ(up_store_load(folder.path()), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "PIM", "in the table"), up_ok);
  EXPECT_FALSE(std::filesystem::exists(folder.file(up_store_file_name)));
  pws_->db_number = static_cast<uint16_t>(new_company("OLD.DB", false));
  EXPECT_EQ(setting(0, "PIM"), "");
  ASSERT_EQ(up_store_set(nullptr, "PIM", "in the folder"), up_ok);
  ASSERT_EQ(up_store_set_right("ALICE", 4, 27, 0x4), up_ok);
  EXPECT_EQ(setting(0, "PIM"), "in the folder");
  EXPECT_EQ(up_has_right(4, 27, 0x4), 1);
  EXPECT_NE(read_all(folder.file(up_store_file_name)).find("in the folder"), std::string::npos);
  up_store_unload();
  EXPECT_EQ(up_store_set(nullptr, "PIM", "x"), up_no_store);
  pws_->db_number = static_cast<uint16_t>(db_);
  EXPECT_EQ(setting(0, "PIM"), "in the table");
}

TEST(StoreUnloaded, NothingLoadedReadsEmpty) {
  ThreadPws pws;
  up_store_unload();
  char out[8] = "x";
  EXPECT_STREQ(up_setting(nullptr, 0, "PIM", out, 7), "");
  EXPECT_EQ(up_store_set(nullptr, "PIM", "8"), up_no_store);
  EXPECT_EQ(up_has_access(0xFFFFFFFF), 0);
}

// Two workstations: this program again as a peer that sets its own settings and, between them,
// the one both set. The variable holds the company's path, the log's and the number of rounds.
namespace {

constexpr char peer_variable[] = "VANTA_USERPREFS_PEER";
constexpr int rounds = 400;

// One workstation's part. Each round: its own key of the round, the round's shared key, which
// both make at about the same time, and "LAST", which both store over. Empty, or what failed.
std::string set_in_turns(const char *who, run_span *span) {
  span->start = run_span::now();
  for (int i = 0; i < rounds; ++i) {
    const std::string own = std::string(who) + " " + std::to_string(i);
    if (up_store_set(nullptr, own.c_str(), std::to_string(i).c_str()) != up_ok) return own;
    const std::string shared = "SHARED " + std::to_string(i);
    if (up_store_set(nullptr, shared.c_str(), who) != up_ok) return shared;
    if (up_store_set(nullptr, "LAST", who) != up_ok) return "LAST";
  }
  span->end = run_span::now();
  return "";
}

const bool peer_ran = [] {
  const char *arg = std::getenv(peer_variable);
  if (!arg) return false;
  const std::string text = arg;
  const size_t bar = text.find('|');
  const std::string log = text.substr(bar + 1);
  if (peer_open_company(text.substr(0, bar), log) < 1) _exit(3);
  run_span span;
  const std::string fault = set_in_turns("PEER", &span);
  std::ofstream(log) << span.text() << "\n" << fault;
  _exit(fault.empty() ? 0 : 1);
}();

}  // namespace

TEST_F(Store, TwoWorkstationsSettingAtOnceLoseNothing) {
  const std::string log = path("peer.log");
  store_peer peer(peer_variable, path("ACME.DB") + "|" + log, log);
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(peer.wait_ready());
  run_span ours;
  EXPECT_EQ(set_in_turns("HERE", &ours), "");
  ASSERT_EQ(peer.finish(120), 0) << read_all(log);
  EXPECT_TRUE(ours.overlaps(run_span::parse(read_all(log)))) << "the two ran side by side";
  for (const char *who : {"HERE", "PEER"}) {
    for (int i = 0; i < rounds; ++i) {
      const std::string own = std::string(who) + " " + std::to_string(i);
      ASSERT_EQ(setting(0, own.c_str()), std::to_string(i)) << own;
    }
  }
  for (int i = 0; i < rounds; ++i) {
    const std::string shared = setting(0, ("SHARED " + std::to_string(i)).c_str());
    EXPECT_TRUE(shared == "HERE" || shared == "PEER") << i << ": " << shared;
  }
  const std::string last = setting(0, "LAST");
  EXPECT_TRUE(last == "HERE" || last == "PEER") << last;
  EXPECT_EQ(entries(), static_cast<size_t>(3 * rounds + 1)) << "one record per key";
}

// A new work space runs the libraries' initialisers holding the work-space lock, and they read
// settings. A thread whose first call reads a setting then must neither wait on them for ever
// nor they on it.
TEST_F(Store, AThreadsFirstSettingAndAnotherThreadsInitialisersDoNotWaitOnEachOther) {
  static std::atomic<int> step;
  static int16_t db;
  step = 0;
  db = db_;
  // The second thread's initialiser, once it holds the lock, gives the first time to start its
  // read, then reads a setting itself.
  pws_register_service(
      pws_svc_ledger,
      [] {
        if (step.load() != 1) return;
        step = 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const char *key[] = {"S", "ALICE", "LATE"};
        char out[64];
        up_keyed_get(db, up_table_name, key, 3, out, sizeof out);
        step = 3;
      },
      0);
  std::atomic<int> done{0};
  std::thread second([&] {
    step = 1;
    rec_pws();
    ++done;
  });
  std::thread first([&] {
    while (step.load() < 2) std::this_thread::yield();
    const char *key[] = {"S", "ALICE", "FIRST"};
    char out[64];
    up_keyed_get(db, up_table_name, key, 3, out, sizeof out);
    ++done;
  });
  for (int i = 0; i < 2000 && done.load() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pws_register_service(pws_svc_ledger, nullptr, 0);
  if (done.load() < 2) {
    first.detach();
    second.detach();
    FAIL() << "the two threads wait on each other";
  }
  first.join();
  second.join();
  EXPECT_EQ(step.load(), 3);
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

TEST(StoreFile, KeysAndValuesRoundTripThroughTheFile) {
  TempFolder folder;
  std::string path = folder.file("S.TXT");
  struct Case {
    const char *key, *value;
  };
  const Case cases[] = {{"WITH=EQUALS", "a=b"},
                        {"#HASH", "not a comment"},
                        {"[BRACKET", "not a section"},
                        {"LINES", "one\ntwo\rthree\\four"},
                        {"ELEMENTS",
                         "A\xFF"
                         "B\xFE"
                         "C"}};
  up_file *f = up_file_open(path.c_str());
  ASSERT_NE(f, nullptr);
  for (const auto &c : cases) ASSERT_EQ(up_file_set(f, "s]x", c.key, c.value), up_ok) << c.key;
  up_file_close(f);
  f = up_file_open(path.c_str());
  for (const auto &c : cases) EXPECT_STREQ(up_file_get(f, "S]X", c.key), c.value) << c.key;
  up_file_close(f);
}
