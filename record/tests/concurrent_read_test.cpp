// Searches without the index lock while another process writes: a child inserts and deletes
// keys between the keys this process looks up, splitting and merging the leaves under it; every
// exact lookup must find its element and every step the next one, never the same one twice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "record/index_search.h"
#include "record/journal.h"
#include "record/page_cache.h"
#include "record/tests/engine_fixture.h"
#include "record/tests/peer_process.h"

namespace {

constexpr char reader_peer_env[] = "VANTA_CONCURRENT_READ_PEER";
constexpr uint16_t file_no = 5;
constexpr uint8_t key_len = 60;  // 60 elements a leaf: the child's keys split leaves often
constexpr int stable_keys = 120;

memory_module *name_index(int64_t root) {
  return open_test_index(file_no, 1, root, {{1, ix_kind_text, key_len}}, key_len);
}

std::string stable_name(int i) {
  char b[8];
  std::snprintf(b, sizeof b, "S%03d0", i);
  return b;
}

// The child: "path|root|stop file[|pause]". Inserts and deletes keys "S...5" beside the stable
// ones until the stop file appears; pause 0 writes at full speed (else each change stays half
// done a while).
void run_reader_peer(const char *arg) {
  char db_path[512] = "", stop[512] = "";
  long long root = 0;
  unsigned pause = 100;
  if (std::sscanf(arg, "%511[^|]|%lld|%511[^|]|%u", db_path, &root, stop, &pause) < 3) _exit(2);
  static ThreadPws pws;
  const int16_t db = toropen(db_path);
  if (db < 1) _exit(3);
  pws->db_number = static_cast<uint16_t>(db);
  memory_module *h = name_index(root);
  list_test_indexes(db, file_no, {h});
  std::mt19937 rng(3);
  std::map<int, int64_t> mine;  // key number -> mlDMA
  rec_test_pause_before_writes(pause);
  std::ofstream(std::string(stop) + ".ready").put('1');
  for (int n = 0; !std::filesystem::exists(stop); ++n) {
    // Runs of inserts, then runs of deletes: leaves fill, split, empty and go.
    const bool grow = (n / 400) % 2 == 0;
    const int k = static_cast<int>(rng() % (stable_keys * 4));
    if (grow && !mine.count(k)) {
      memory_module *m = rcalc(db, file_no);
      char name[16];
      std::snprintf(name, sizeof name, "S%03d%d5", k / 4, k % 4);
      fld_put(m, 1, 0, name);
      const int64_t ml = rcwrtd(db, m);
      if (!ml) _exit(4);
      mine[k] = ml;
    } else if (!grow && mine.count(k)) {
      memory_module *m = rcredl(db, low_word(mine[k]), high_word(mine[k]));
      if (!m || rcdel(db, m) != 1) _exit(5);
      mine.erase(k);
    }
  }
  _exit(0);
}

const bool reader_peer_started = peer_run_if_named(reader_peer_env, run_reader_peer);

class ConcurrentRead : public EngineFixture {};

TEST_F(ConcurrentRead, SearchesWithoutTheLockWhileAnotherProcessWritesAreNeverWrong) {
  constexpr int lookups = 10000;
  memory_module *h = index_file(file_no, {{{{1, ix_kind_text, key_len}}, key_len}})[0];
  std::vector<int64_t> stable;
  for (int i = 0; i < stable_keys; ++i) stable.push_back(write_new(file_no, {stable_name(i)}));
  const int64_t root = ix_desc_root_dma(ix_handle_desc(h));
  const std::string stop = path("stop");
  const pid_t pid =
      peer_spawn(reader_peer_env, path("ACME.DB") + "|" + std::to_string(root) + "|" + stop);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 3000 && !std::filesystem::exists(stop + ".ready"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));

  std::mt19937 rng(9);
  int misses = 0, repeats = 0, skips = 0, failed = 0;
  std::string first_wrong;
  for (int n = 0; n < lookups; ++n) {
    const int i = static_cast<int>(rng() % (stable_keys - 1));
    const std::string name = stable_name(i);
    uint8_t e[key_len + 8] = {};
    std::memcpy(e, name.data(), name.size());
    ix_outcome o{};
    if (n % 2 == 0) {
      const int64_t ml = ixexac_ex(db_, h, e, &o);
      if (o.status != ix_status_ok) {
        ++failed;
      } else if (ml != stable[i]) {
        ++misses;
        if (first_wrong.empty()) first_wrong = "exact lookup of " + name + " missed";
      }
      continue;
    }
    // A search, then a step from what it found: the next key above, at most the next stable one.
    ixbest_ex(db_, h, e, &o);
    if (o.status != ix_status_ok) {
      ++failed;
      continue;
    }
    const std::string at(reinterpret_cast<const char *>(e));
    ixstep_ex(db_, h, e, 1, &o);
    if (o.status != ix_status_ok) {
      ++failed;
      continue;
    }
    const std::string next(reinterpret_cast<const char *>(e));
    if (at != name) {
      ++misses;
      if (first_wrong.empty()) first_wrong = "search for " + name + " found " + at;
    } else if (next <= at) {
      ++repeats;
      if (first_wrong.empty()) first_wrong = "step from " + at + " gave " + next;
    } else if (next > stable_name(i + 1)) {
      ++skips;
      if (first_wrong.empty()) first_wrong = "step from " + at + " passed " + stable_name(i + 1);
    }
  }
  std::ofstream(stop).put('1');
  EXPECT_EQ(peer_wait(pid, 30), 0) << "the writer kept writing";
  EXPECT_EQ(misses, 0) << first_wrong;
  EXPECT_EQ(repeats, 0) << first_wrong;
  EXPECT_EQ(skips, 0) << first_wrong;
  EXPECT_LT(failed, lookups / 100) << "searches that gave up";
  EXPECT_TRUE(integrity_sound(db_));
}

// Opening the database while the other process writes: its header may be half written by an
// operation under way, and must never be taken for a damaged one.
TEST_F(ConcurrentRead, OpeningWhileAnotherProcessWritesNeverFindsTheHeaderDamaged) {
  memory_module *h = index_file(file_no, {{{{1, ix_kind_text, key_len}}, key_len}})[0];
  for (int i = 0; i < stable_keys; ++i) write_new(file_no, {stable_name(i)});
  const int64_t root = ix_desc_root_dma(ix_handle_desc(h));
  const std::string stop = path("stop"), db_path = path("ACME.DB");
  const pid_t pid =
      peer_spawn(reader_peer_env, db_path + "|" + std::to_string(root) + "|" + stop + "|0");
  ASSERT_GT(pid, 0);
  // With the page cache on, as the host runs: the header's pages are read one by one.
  const std::string inval = path("CACHE.INV"), lock = path("CACHE.LCK");
  const cache_config cache{inval.c_str(), lock.c_str(), 0, 1};
  ASSERT_EQ(cache_start(&cache), 0);
  for (int i = 0; i < 3000 && !std::filesystem::exists(stop + ".ready"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  msg_log_clear();
  int refused = 0;
  for (int n = 0; n < 2000; ++n) {
    torclose(db_);
    db_ = toropen(db_path.c_str());
    if (db_ < 1) {
      ++refused;
      break;
    }
    pws_->db_number = static_cast<uint16_t>(db_);
  }
  cache_stop();
  std::ofstream(stop).put('1');
  EXPECT_EQ(peer_wait(pid, 30), 0) << "the writer kept writing";
  EXPECT_EQ(refused, 0);
  EXPECT_LT(msg_log_find("damaged"), 0) << "a sound header was reported damaged";
  ASSERT_GT(db_, 0);
  EXPECT_TRUE(integrity_sound(db_));
}

}  // namespace
