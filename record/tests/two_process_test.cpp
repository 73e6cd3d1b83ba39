// Two workstations in two real processes on one database, each with its page cache on as the
// host runs it: a lock waiter whose holder dies gets the lock, a randomized run of writes from
// both sides keeps every write that was acknowledged and leaves a sound file, and a write by
// one is what the other's next locked read gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/trace_frame.h"
#include "platform/win/file.h"
#include "record/format.h"
#include "record/index_key.h"
#include "record/index_search.h"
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
#include "testsupport/use_pws.h"

namespace {

constexpr char peer_env[] = "VANTA_TWO_PROCESS_PEER";
constexpr char peer_synced_env[] = "VANTA_TWO_PROCESS_SYNCED";  // set: the peer writes synced
using namespace cached_records;

// Turns the page cache on with its shared files in folder (entries 0: full size).
int32_t start_cache(const std::string &folder) {
  const std::string inval = folder + "/CACHE.INV", lock = folder + "/CACHE.LCK";
  cache_config c{inval.c_str(), lock.c_str(), 0, 1};
  return cache_start(&c);
}

// A read under the record's lock, the way a screen reads what it is about to change.
std::string get_locked(int64_t ml) {
  memory_module *m = rcredl(1, low_word(ml), high_word(ml));
  if (!m) return "<none>";
  std::string s = fld_text(m, 1, 0);
  sb_free_module(m);
  finish_change();
  return s;
}
// The integrity check's result and the records it counted, as "result records", then its
// report's first line. Run under a lock, as the cache is brought up to date when a lock is
// taken: the other side is done writing when it is asked.
std::string check_text() {
  auto r = std::make_unique<rec_integrity_report>();
  constexpr int64_t key = lock_key_first_record;
  if (rcdlok(1, low_word(key), high_word(key)) != lock_granted) return "not locked";
  const int32_t result = rec_check_integrity(1, r.get());
  finish_change();
  return std::to_string(result) + " " + std::to_string(r->records) +
         (result ? " " + std::string(r->text, std::strcspn(r->text, "\n")) : "");
}

// An index over the text of field 1 of file 5, listed as that file's one index in the
// standard-file cache, where the record writer keeps it current; root 0 makes a new empty tree.
// Each side lists the same tree under its own handle. Null when it could not be made.
constexpr uint8_t step_key_width = 12;
memory_module *key_index(int64_t root) {
  if (root == 0) {
    root = bktalc(1);
    if (root == 0) return nullptr;
    uint8_t block[ix_block_size] = {};
    ix_block_set_used(block, ix_block_first);
    ix_block_set_info(block, false, step_key_width);
    if (torout(1, low_word(root), high_word(root), ix_block_size, block) != 1) return nullptr;
    finish_change();
  }
  memory_module *h = ix_handle_new();
  uint8_t *d = h ? ix_handle_desc(h) : nullptr;
  if (!d) return nullptr;
  put_u16le(d + ix_desc_file, record_file);
  put_u16le(d + ix_desc_index, 1);
  ix_desc_set_root_dma(d, root);
  d[ix_desc_key_len] = step_key_width;
  ix_segment_put(d, 0, ix_segment{1, ix_kind_text, step_key_width, {}});
  std_file_group &g = globals_block()->std_files[0];
  g.file_no[1] = record_file;
  g.index[0][1] = h;
  return h;
}
void drop_key_index(memory_module *h) {
  std_file_group &g = globals_block()->std_files[0];
  g.file_no[1] = 0;
  g.index[0][1] = nullptr;
  sb_free_module(h);
}
// The next key of a step by one from element e (K + 8 bytes, the rest zero), "" at the end.
std::string step_key(memory_module *h, uint8_t *e) {
  if (ixstep(1, h, e, 1) == 0) return "";
  std::string k(reinterpret_cast<const char *>(e), step_key_width);
  return k.substr(0, k.find('\0'));
}

// Rewrites record ml without a pause until record flag reads "OURS" (the other side's write, read
// without a lock) or 20 seconds have gone: "seen" with the rewrites made by then, else "never".
std::string burst(int64_t ml, int64_t flag) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (long n = 1; std::chrono::steady_clock::now() < until; ++n) {
    if (put_record(ml, "BURST-" + std::to_string(n)) != ml) return "failed";
    if (get_record(flag) == "OURS") return "seen " + std::to_string(n);
  }
  return "never";
}

// The peer: this program started again with the test folder in its environment. It turns the
// cache on over the same shared files, opens the database as number 1 and answers one command
// per line (fd 3) with one line (fd 4) until its input ends.
void run_peer(const char *value) {
  static ThreadPws pws;
  // "folder" or "folder|cache folder": a page cache of its own, as on another machine.
  const std::string v = value, folder = v.substr(0, v.find('|'));
  const std::string cache = v.find('|') == std::string::npos ? folder : v.substr(v.find('|') + 1);
  if (start_cache(cache) != win_ok) _exit(2);
  if (std::getenv(peer_synced_env)) rec_journal_set_sync(1);
  if (toropen((folder + "/ACME.DB").c_str()) != 1) _exit(3);
  pws->db_number = 1;
  FILE *in, *out;
  if (!peer_open_channel(&in, &out)) _exit(4);
  serve_peer_commands(
      in, out,
      [](const std::string &cmd, long long a, const std::string &rest, std::string *reply) {
        if (cmd == "lock") *reply = std::to_string(rcdlok(1, low_word(a), high_word(a)));
        if (cmd == "test")
          *reply = std::to_string(TestLock(1, low_word(a), high_word(a), 0, nullptr, 0, nullptr));
        if (cmd == "getlocked") *reply = get_locked(a);
        if (cmd == "check") *reply = check_text();
        if (cmd == "index") *reply = key_index(a) ? "1" : "0";
        if (cmd == "network") *reply = std::to_string(rec_journal_network(1));
        if (cmd == "burst") *reply = burst(a, std::atoll(rest.c_str()));
      });
  cache_stop();
  _exit(0);
}

const bool peer_started = peer_run_if_named(peer_env, run_peer);

// Each test: the cache on, a new database opened as database 1, and a peer process on it.
class two_processes : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    lock_table_reset();
    global_block *g = globals_block();
    g->cache_flags = 0;
    g->cache_batch_state = 0;
    g->rec_locks_taken = 0;
    g->db_locks_held = 0;
    ASSERT_EQ(start_cache(folder_.path()), win_ok);
    make_db();
    ASSERT_EQ(toropen(path("ACME.DB").c_str()), 1);
    pws_->db_number = 1;
    end_cache_batch();  // the open stamp written into the header
    msg_log_clear();
    peer_ = start_peer();
    ASSERT_TRUE(peer_->started());
  }
  void TearDown() override {
    peer_.reset();
    use_thread_pws(pws_.get());
    cache_stop();
    lock_registry_stop();  // started by the tests' locks
    lock_table_reset();
    DbFixture::TearDown();
  }
  // A reply within 20 seconds, else peer_no_reply (a number then reads as 0).
  std::unique_ptr<peer_process> start_peer() {
    return std::make_unique<peer_process>(
        peer_env, peer_value_.empty() ? folder_.path() : peer_value_, 20000, 0);
  }
  std::unique_ptr<peer_process> peer_;
  std::string peer_value_;  // the peer's folder and cache folder; empty: the test's folder
};

// The two as workstations on two machines sharing the database over a network file system:
// each its own page cache (no announcement of one reaches the other), no shared view of the
// journal's header (forced by the environment, which the peer inherits).
class two_machines : public two_processes {
 protected:
  void SetUp() override {
    setenv("VANTA_NETWORK_FILES", "1", 1);
    const std::string other = std::string(folder_.path()) + "/OTHER";
    std::filesystem::create_directory(other);
    peer_value_ = std::string(folder_.path()) + "|" + other;
    two_processes::SetUp();
  }
  void TearDown() override {
    two_processes::TearDown();
    unsetenv("VANTA_NETWORK_FILES");
  }
};

// Polls the message log for a text; an upper bound for a fault, not a pace the test needs.
bool wait_for_log(const char *part) {
  for (int waited = 0; waited < 30000; waited += 10) {
    if (msg_log_find(part) >= 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(two_processes, ALockWaiterWhoseHolderIsKilledGetsTheLock) {
  const int64_t ml = add_record("HELD");
  ASSERT_GT(ml, 0);
  ASSERT_EQ(peer_->ask_number("lock " + std::to_string(ml)), lock_granted);
  std::atomic<int> result{-99};
  std::thread waiter([&] {
    use_thread_pws(pws_.get());
    result = rcdlok(1, low_word(ml), high_word(ml));
  });
  // The waiter is in its wait (it said so), not merely not yet started.
  const std::string waiting = "The record you need (" + std::to_string(ml) + ") is locked by";
  EXPECT_TRUE(wait_for_log(waiting.c_str()));
  EXPECT_EQ(result.load(), -99);
  peer_->kill_now();  // the holder dies inside its lock: the system frees its byte range
  waiter.join();
  EXPECT_EQ(result.load(), lock_granted);

  // The lock is really ours now: another workstation finds it held, then free once we let go.
  peer_ = start_peer();
  ASSERT_TRUE(peer_->started());
  EXPECT_EQ(peer_->ask_number("test " + std::to_string(ml)), 1);
  finish_change();
  EXPECT_EQ(peer_->ask_number("lock " + std::to_string(ml)), lock_granted);
  EXPECT_EQ(get_record(ml), "HELD");
}

// A seeded run (the seed in the failure) of adds, rewrites that grow, shrink or stay, and
// deletes, from either side on either side's records, in bounded rounds. Every write that was
// acknowledged reads back from both, and both find the file sound with every record in it.
TEST_F(two_processes, RandomizedWritesFromBothKeepEveryAcknowledgedWrite) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    std::map<int64_t, std::string> acked;  // record place -> last acknowledged text
    for (int round = 0; round < 60; ++round) {
      const bool ours = pick(2) == 0;
      const std::string text = "S" + std::to_string(seed) + "R" + std::to_string(round) +
                               std::string(static_cast<size_t>(1 + pick(1200)), 'a' + pick(26));
      const int action = acked.size() < 4 ? 0 : pick(4);  // add, put, put, del
      auto target = acked.begin();
      std::advance(target, acked.empty() ? 0 : pick(static_cast<int>(acked.size())));
      if (action == 0) {
        const int64_t ml = ours ? add_record(text) : peer_->ask_number("add " + text);
        ASSERT_GE(ml, db_header_bytes) << "round " << round;
        ASSERT_EQ(acked.count(ml), 0u) << "a new record in a live record's place";
        acked[ml] = text;
      } else if (action < 3) {
        const int64_t ml = target->first;
        const int64_t r = ours ? put_record(ml, text)
                               : peer_->ask_number("put " + std::to_string(ml) + " " + text);
        ASSERT_NE(r, 0) << "round " << round;
        target->second = text;
      } else {
        const int64_t ml = target->first;
        const int64_t r = ours ? delete_record(ml) : peer_->ask_number("del " + std::to_string(ml));
        ASSERT_EQ(r, 1) << "round " << round;
        acked.erase(target);
      }
    }
    for (const auto &[ml, t] : acked) {
      EXPECT_EQ(get_record(ml), t) << "ours, " << ml;
      EXPECT_EQ(peer_->ask("get " + std::to_string(ml)), t) << "theirs, " << ml;
    }
    auto report = std::make_unique<rec_integrity_report>();
    EXPECT_EQ(rec_check_integrity(1, report.get()), 0) << report->text;
    finish_change();  // the check's own locks go, as at the end of a screen's change
    const std::string sound = "0 " + std::to_string(report->records);
    EXPECT_EQ(peer_->ask("check"), sound);
    // Every record of the file is one of the run's (earlier seeds' records were deleted).
    EXPECT_EQ(report->records, static_cast<int32_t>(acked.size()));
    for (const auto &[ml, t] : acked) ASSERT_EQ(delete_record(ml), 1);
  }
}

// Both sides keep the record's pages cached; each rewrite is the same size, so it stays in
// place and only the cache's refresh can tell the other side that those pages changed.
TEST_F(two_processes, AWriteByOneIsSeenByTheOthersNextLockedRead) {
  const std::string first = "ROUND-00";
  const int64_t ml = add_record(first);
  ASSERT_GT(ml, 0);
  ASSERT_EQ(get_record(ml), first);
  ASSERT_EQ(peer_->ask("get " + std::to_string(ml)), first);
  for (int round = 1; round <= 20; ++round) {
    char text[16];
    std::snprintf(text, sizeof text, "ROUND-%02d", round);
    if (round % 2) {
      ASSERT_EQ(peer_->ask_number("put " + std::to_string(ml) + " " + text), ml) << text;
      EXPECT_EQ(get_locked(ml), text) << "ours after theirs";
    } else {
      ASSERT_EQ(put_record(ml, text), ml) << text;
      EXPECT_EQ(peer_->ask("getlocked " + std::to_string(ml)), text) << "theirs after ours";
    }
  }
  EXPECT_EQ(peer_->ask("check"), "0 1");
}

// A step keeps its place between calls (the leaf it read last, the tree's counter): whatever
// changed the tree since, the other side's insert and delete, our own insert made while our
// cache batch still keeps the locks, the next step finds the tree as it is now.
TEST_F(two_processes, AStepFindsTheTreeAsItIsAfterWritesBetweenSteps) {
  memory_module *h = key_index(0);
  ASSERT_NE(h, nullptr);
  const int64_t root = ix_desc_root_dma(ix_handle_desc(h));
  ASSERT_EQ(peer_->ask("index " + std::to_string(root)), "1");
  std::map<std::string, int64_t> ml;
  for (int k = 10; k <= 200; k += 10) {
    const std::string key = "K" + std::to_string(1000 + k);
    ml[key] = add_record(key);
    ASSERT_GT(ml[key], 0) << key;
  }
  uint8_t e[step_key_width + 16] = {};
  for (const char *want : {"K1010", "K1020", "K1030", "K1040", "K1050"})
    ASSERT_EQ(step_key(h, e), want);

  // The other workstation puts one in right behind our place and takes away the one after.
  EXPECT_GT(peer_->ask_number("add K1055"), 0);
  EXPECT_EQ(peer_->ask_number("del " + std::to_string(ml["K1060"])), 1);
  EXPECT_EQ(step_key(h, e), "K1055");
  EXPECT_EQ(step_key(h, e), "K1070");

  // Ours, with the record's and the index's locks released but kept for the open batch.
  memory_module *m = rcalc(1, record_file);
  ASSERT_NE(m, nullptr);
  fld_put(m, 1, 0, "K1075");
  EXPECT_GT(rcwrt(1, m), 0);
  sb_free_module(m);
  rcdunlok(-1, 0, 0);
  EXPECT_EQ(step_key(h, e), "K1075");
  EXPECT_EQ(step_key(h, e), "K1080");
  end_cache_batch();

  // The other side deletes the rest behind our place: the step ends there.
  for (int k = 90; k <= 200; k += 10)
    EXPECT_EQ(peer_->ask_number("del " + std::to_string(ml["K" + std::to_string(1000 + k)])), 1);
  EXPECT_EQ(step_key(h, e), "");
  drop_key_index(h);
  EXPECT_EQ(peer_->ask("check"), "0 9");
}

// A record's lock given up inside a bracket (each rewrite ends as a screen's change does: its
// locks let go of, its batch announced) stays in the file until the bracket ends: the other
// workstation finds the record locked, so it cannot read what the bracket wrote before the
// bracket is filed; once it is, the lock is free and the other reads the last rewrite.
TEST_F(two_processes, ALockGivenUpInsideABracketIsHeldUntilTheBracketEnds) {
  const int64_t ml = add_record("BEFORE");
  ASSERT_GT(ml, 0);
  const std::string at = std::to_string(ml);
  start_delayed_write();
  ASSERT_EQ(put_record(ml, "FIRST"), ml);
  EXPECT_EQ(peer_->ask_number("test " + at), 1) << "free inside the bracket";
  // Taken again by us and given up again: still ours in the file.
  ASSERT_EQ(put_record(ml, "SECOND"), ml);
  EXPECT_EQ(peer_->ask_number("test " + at), 1) << "free after it was taken again";
  ASSERT_EQ(end_delayed_write(), 0);
  EXPECT_EQ(peer_->ask_number("test " + at), 0) << "still held after the bracket";
  EXPECT_EQ(peer_->ask("getlocked " + at), "SECOND");
  EXPECT_EQ(peer_->ask("check"), "0 1");
  EXPECT_EQ(get_locked(ml), "SECOND");  // and ours again
}

// The journal lock stays with the workstation that wrote last, for its next operation, until
// another asks for it: then it goes at once, whether its keeper is idle or writing again.
TEST_F(two_processes, TheJournalLockKeptBetweenOperationsGoesToTheNextWriter) {
  const int64_t ml = add_record("OURS-0");
  ASSERT_GT(ml, 0);
  const std::string at = std::to_string(ml);
  int err = 0;
  win_file *jnl = win_file_open(path("ACME.DB.JNL").c_str(), win_open_read, &err);
  ASSERT_NE(jnl, nullptr);
  constexpr int64_t journal_lock = int64_t(1) << 40;
  for (int round = 1; round <= 4; ++round) {
    const std::string theirs = "THEIRS-" + std::to_string(round);
    ASSERT_EQ(peer_->ask_number("put " + at + " " + theirs), ml);
    EXPECT_EQ(win_file_lock_test(jnl, journal_lock, 1, 1), win_err_lock)
        << "kept by the other after its write, round " << round;
    const std::string ours = "OURS-" + std::to_string(round);
    ASSERT_EQ(put_record(ml, ours), ml) << "the other gave it up, round " << round;
    EXPECT_EQ(win_file_lock_test(jnl, journal_lock, 1, 1), win_err_lock)
        << "kept by us after our write, round " << round;
    EXPECT_EQ(peer_->ask("getlocked " + at), ours);
  }
  win_file_close(jnl);
  EXPECT_EQ(peer_->ask("check"), "0 1");
}

// A workstation that writes without a pause keeps the journal lock for a moment against a
// waiter, but never shuts it out: the waiter's write goes in while the other is still writing.
TEST_F(two_processes, AWriterThatNeverPausesStillLetsAWaiterIn) {
  const int64_t theirs = add_record("THEIRS"), flag = add_record("FLAG");
  ASSERT_GT(theirs, 0);
  ASSERT_GT(flag, 0);
  std::string reply;
  std::thread writer(
      [&] { reply = peer_->ask("burst " + std::to_string(theirs) + " " + std::to_string(flag)); });
  bool writing = false;
  for (int waited = 0; waited < 10000 && !writing; waited += 1) {
    writing = get_record(theirs).rfind("BURST-", 0) == 0;
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(writing) << "the other never began writing";
  EXPECT_EQ(put_record(flag, "OURS"), flag);
  writer.join();
  EXPECT_EQ(reply.rfind("seen ", 0), 0u) << reply;
  EXPECT_EQ(peer_->ask("check"), "0 2");
}

// Both write synced (through the redo log, whose records name the pages an operation changed).
class two_processes_synced : public two_processes {
 protected:
  void SetUp() override {
    setenv(peer_synced_env, "1", 1);
    rec_journal_set_sync(1);
    two_processes::SetUp();
  }
  void TearDown() override {
    two_processes::TearDown();
    rec_journal_set_sync(0);
    unsetenv(peer_synced_env);
  }
};

// A record the other side rewrote is read anew, without a lock and before any announcement of
// its batch; the pages its operation did not change stay cached. When more than one operation of
// the other's came between two looks, none of the database's pages is trusted any more.
void only_the_changed_pages_go_stale(peer_process &peer) {
  // Our reads through the cache, as where the file is not mapped.
  rec_test_map_reads(0);
  struct map_back {
    ~map_back() { rec_test_map_reads(1); }
  } back;
  const int64_t kept = add_record("KEPT");
  ASSERT_GT(kept, 0);
  int64_t theirs = 0;
  int records = 1;
  for (; records < 40 && theirs / cache_page_bytes <= kept / cache_page_bytes + 1; ++records)
    theirs = add_record("FILLER-" + std::to_string(records) + std::string(200, 'f'));
  theirs = add_record("THEIRS-0");
  ++records;
  ASSERT_GT(theirs / cache_page_bytes, kept / cache_page_bytes + 1);
  const uint32_t kept_page = static_cast<uint32_t>(kept / cache_page_bytes);
  const std::string at = std::to_string(theirs);
  struct Case {
    int their_writes;  // operations of the other's between our two looks
    bool kept_cached;  // the page of the record nobody rewrote is still cached after
  };
  const Case cases[] = {{1, true}, {1, true}, {2, false}, {1, true}};
  int round = 0;
  for (const Case &c : cases) {
    ASSERT_EQ(get_record(kept), "KEPT");
    ASSERT_NE(get_record(theirs), "<none>");
    ASSERT_NE(cache_peek(1, kept_page), nullptr) << "round " << round;
    std::string text;
    for (int w = 0; w < c.their_writes; ++w) {
      text = "THEIRS-" + std::to_string(++round);
      ASSERT_EQ(peer.ask_number("put " + at + " " + text), theirs) << text;
    }
    EXPECT_EQ(get_record(theirs), text) << "round " << round;
    EXPECT_EQ(cache_peek(1, kept_page) != nullptr, c.kept_cached) << "round " << round;
    EXPECT_EQ(get_record(kept), "KEPT") << "round " << round;
  }
  EXPECT_EQ(peer.ask("check"), "0 " + std::to_string(records));
}

TEST_F(two_processes, AnotherProcesssOperationMakesOnlyThePagesItChangedStale) {
  only_the_changed_pages_go_stale(*peer_);
}

TEST_F(two_processes_synced, AnotherProcesssOperationMakesOnlyThePagesItChangedStale) {
  only_the_changed_pages_go_stale(*peer_);
}

// Both keep the record's pages cached and rewrite it in place; nothing but the journal's
// change counter, read as each lock is granted, tells either that the other changed it.
TEST_F(two_machines, EachSeesTheOthersCommittedWritesAtItsNextLockGrant) {
  ASSERT_EQ(rec_journal_network(1), 1);
  ASSERT_EQ(peer_->ask("network"), "1");
  const int64_t ml = add_record("ROUND-00");
  ASSERT_GT(ml, 0);
  const std::string at = std::to_string(ml);
  ASSERT_EQ(get_record(ml), "ROUND-00");
  ASSERT_EQ(peer_->ask("get " + at), "ROUND-00");
  for (int round = 1; round <= 6; ++round) {
    char text[16];
    std::snprintf(text, sizeof text, "ROUND-%02d", round);
    if (round % 2) {
      ASSERT_EQ(peer_->ask_number("put " + at + " " + text), ml) << text;
      EXPECT_EQ(get_locked(ml), text) << "ours after theirs";
    } else {
      ASSERT_EQ(put_record(ml, text), ml) << text;
      EXPECT_EQ(peer_->ask("getlocked " + at), text) << "theirs after ours";
    }
  }
  EXPECT_EQ(peer_->ask("check"), "0 1");
}

}  // namespace
