// Writes against a killed process: a child runs one operation on a copy of a database and kills
// itself just before each of the operation's database writes in turn; the next opener must find
// the file sound, the record as it was or as written, and every other record untouched. Also a
// randomized run of two processes whose writer is killed at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "record/journal.h"
#include "record/page_cache.h"
#include "record/tests/engine_fixture.h"
#include "record/tests/peer_process.h"

namespace {

constexpr char atomic_peer_env[] = "VANTA_ATOMIC_PEER";
constexpr char atomic_sync_env[] = "VANTA_ATOMIC_SYNCED";   // set: children write synced
constexpr char atomic_cache_env[] = "VANTA_ATOMIC_CACHED";  // set: children run the page cache
constexpr uint16_t file_no = 5;
constexpr uint8_t name_len = 60;  // 60 elements fill a leaf, so splits come soon

// The three indexes of file 5 over existing roots: a unique name, repeating codes, words.
std::vector<memory_module *> file_indexes(const int64_t roots[3]) {
  return {open_test_index(file_no, 1, roots[0], {{1, ix_kind_text, name_len}}, name_len),
          open_test_index(file_no, 2, roots[1], {{3, ix_kind_text | ix_seg_repeat, 8}}, 8),
          open_test_index(file_no, 3, roots[2], {{2, ix_kind_text | ix_seg_word, 10}}, 10)};
}

// What one record holds, fields 1 to 4.
using fields = std::vector<std::string>;

fields read_fields(int16_t db, int64_t ml) {
  memory_module *m = rcred(db, low_word(ml), high_word(ml));
  if (!m) return {};
  fields f;
  for (int16_t i = 1; i <= 4; ++i) f.push_back(fld_text(m, i, 0));
  sb_free_module(m);
  return f;
}

// Every record of db through the name index: name -> fields.
std::map<std::string, fields> records_by_name(int16_t db, memory_module *by_name) {
  std::map<std::string, fields> out;
  for (const test_element &e : test_index_elements(db, by_name))
    out[e.first] = read_fields(db, e.second);
  return out;
}

int64_t find_name(int16_t db, memory_module *by_name, const std::string &name) {
  uint8_t e[name_len + 8] = {};
  std::memcpy(e, name.data(), name.size());
  return ixexac(db, by_name, e);
}

const fields new_record = {"N999", "ZEBRA YAK", "QQ\xFFRR", std::string(80, 'n')};
const fields rewritten = {"A005", "OMEGA PSI CHI", "ZZ\xFFYY\xFFXX", std::string(600, 'r')};
constexpr char rewritten_from[] = "N005";

// One operation, as the child runs it: "insert" a new record, "rewrite" one whose every key
// changes and that grows out of its space. True when it was written.
bool run_operation(int16_t db, memory_module *by_name, const std::string &what) {
  memory_module *m = nullptr;
  const fields *f = &new_record;
  if (what == "insert") {
    m = rcalc(db, file_no);
  } else {
    const int64_t ml = find_name(db, by_name, rewritten_from);
    m = ml ? rcredl(db, low_word(ml), high_word(ml)) : nullptr;
    f = &rewritten;
  }
  if (!m) return false;
  for (int16_t i = 1; i <= 4; ++i) fld_put(m, i, 0, (*f)[i - 1].c_str());
  return rcwrtd(db, m) != 0;
}

// A document filed in one bracket: the new record, the rewrite of N005 and a second new
// record, as a filing program files a document's record, its lines and a total.
const fields second_record = {"N998", "LINE ONE", "BB", std::string(40, 'l')};

bool run_document(int16_t db, memory_module *by_name) {
  start_delayed_write();
  bool ok = run_operation(db, by_name, "insert") && run_operation(db, by_name, "rewrite");
  if (ok) {
    memory_module *m = rcalc(db, file_no);
    ok = m != nullptr;
    if (m) {
      for (int16_t i = 1; i <= 4; ++i) fld_put(m, i, 0, second_record[i - 1].c_str());
      ok = rcwrtd(db, m) != 0;
    }
  }
  return end_delayed_write() == 0 && ok;
}

// A child's start: the database opened as its work space's current one (the work space lives
// for the whole child), with the test file's indexes listed.
std::vector<memory_module *> open_in_child(const char *db_path, const long long r[3], int16_t *db) {
  static ThreadPws pws;
  if (std::getenv(atomic_sync_env)) rec_journal_set_sync(1);
  if (std::getenv(atomic_cache_env)) {
    // Its locks are kept between writes, so an operation goes out in one flush.
    const std::string inval = std::string(db_path) + ".INV", lock = std::string(db_path) + ".LCK";
    const cache_config config{inval.c_str(), lock.c_str(), 0, 1};
    if (cache_start(&config) != win_ok) _exit(4);
  }
  *db = toropen(db_path);
  if (*db < 1) _exit(3);
  pws->db_number = static_cast<uint16_t>(*db);
  const int64_t roots[3] = {r[0], r[1], r[2]};
  std::vector<memory_module *> hs = file_indexes(roots);
  list_test_indexes(*db, file_no, hs);
  return hs;
}

// The child: "path|root1|root2|root3|operation|kill at|out". It writes the number of journalled
// writes the operation made to out, unless it was killed before (kill at -k: killed while it
// keeps the before-image of write k).
void run_atomic_peer(const char *arg) {
  char db_path[512] = "", what[16] = "", out[512] = "";
  long long r[3] = {};
  long long kill_at = 0;
  if (std::sscanf(arg, "%511[^|]|%lld|%lld|%lld|%15[^|]|%lld|%511[^|]", db_path, &r[0], &r[1],
                  &r[2], what, &kill_at, out) != 7)
    _exit(2);
  int16_t db = 0;
  std::vector<memory_module *> hs = open_in_child(db_path, r, &db);
  const int64_t before = rec_test_journal_writes();
  rec_test_kill_at_write(kill_at < 0 ? -kill_at : kill_at, kill_at < 0);
  const bool ok =
      std::string(what) == "document" ? run_document(db, hs[0]) : run_operation(db, hs[0], what);
  std::ofstream(out) << (rec_test_journal_writes() - before) << '\n';
  _exit(ok ? 0 : 1);
}

const bool atomic_peer_started = peer_run_if_named(atomic_peer_env, run_atomic_peer);

class AtomicWrite : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    auto hs = index_file(file_no, {{{{1, ix_kind_text, name_len}}, name_len},
                                   {{{3, ix_kind_text | ix_seg_repeat, 8}}, 8},
                                   {{{2, ix_kind_text | ix_seg_word, 10}}, 10}});
    for (int k = 0; k < 3; ++k) roots_[k] = ix_desc_root_dma(ix_handle_desc(hs[k]));
    // Names in rising order until the root is a branch and its last leaf is full: the next
    // higher name splits that leaf and changes its parent's separator.
    static const char *const words[] = {"RED", "BLUE", "GREEN", "TREE", "CAR", "SKY"};
    static const char *const codes[] = {"AA", "BB", "CC"};
    for (int i = 0; i < 400 && !last_leaf_full(hs[0]); ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "N%03d", i);
      write_new(file_no, {name, std::string(words[i % 6]) + " " + words[(i / 6) % 6],
                          std::string(codes[i % 3]) + "\xFF" + codes[(i + 1) % 3],
                          std::string(20 + i % 50, 'a' + i % 26)});
    }
    ASSERT_TRUE(last_leaf_full(hs[0]));
    ASSERT_TRUE(integrity_sound(db_));
    base_ = records_by_name(db_, hs[0]);
    db_path_ = path("ACME.DB");
    ASSERT_EQ(torclose(db_), 1);
    clear_test_indexes();
    std::filesystem::copy_file(db_path_, path("BASE.DB"));
  }

  bool last_leaf_full(memory_module *h) {
    uint8_t b[ix_block_size];
    int64_t dma = roots_[0];
    if (!torin(db_, low_word(dma), high_word(dma), sizeof b, b) || !ix_block_is_branch(b))
      return false;
    const uint32_t n = ix_block_element_count(b, name_len);
    dma =
        ix_element_child(b + ix_block_first + (n - 1) * ix_element_size(name_len, true), name_len);
    if (!torin(db_, low_word(dma), high_word(dma), sizeof b, b)) return false;
    (void)h;
    return ix_block_used_bytes(b) + ix_element_size(name_len, false) > ix_block_max_used;
  }

  // A fresh copy of the base database as WORK.DB, with no journal.
  std::string fresh_copy() {
    const std::string p = path("WORK.DB");
    std::filesystem::copy_file(path("BASE.DB"), p,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(p + ".JNL");
    return p;
  }

  // Runs the operation in a child on WORK.DB, killed before journalled write kill_at (0 = not
  // killed): the child's exit status (-1 for killed) and the writes it counted (-1 = none).
  int run_child(const std::string &what, int64_t kill_at, int64_t *writes) {
    const std::string out = path("writes.txt");
    std::filesystem::remove(out);
    const pid_t pid = peer_spawn(
        atomic_peer_env, path("WORK.DB") + "|" + std::to_string(roots_[0]) + "|" +
                             std::to_string(roots_[1]) + "|" + std::to_string(roots_[2]) + "|" +
                             what + "|" + std::to_string(kill_at) + "|" + out);
    EXPECT_GT(pid, 0);
    const int status = peer_wait(pid, 30);
    *writes = -1;
    if (std::ifstream in(out); in) in >> *writes;
    return status;
  }

  // The child killed at every write of `what`, whose unkilled run made `writes` of them: before
  // each write, and while keeping each write's before-image; after each kill, on a fresh copy,
  // seen(kill_at, where) looks at what the kill left.
  void kill_at_every_write(const std::string &what, int64_t writes,
                           const std::function<void(int64_t, const std::string &)> &seen) {
    for (int64_t k = 1; k <= writes; ++k)
      for (const int64_t kill_at : {k, -k}) {
        fresh_copy();
        int64_t reached = 0;
        const std::string where = (kill_at > 0 ? "killed before write " : "killed keeping write ") +
                                  std::to_string(k) + " of " + std::to_string(writes);
        EXPECT_EQ(run_child(what, kill_at, &reached), -1) << where;
        EXPECT_EQ(reached, -1) << where << ": the child wrote on";
        seen(kill_at, where);
      }
  }

  // Opens WORK.DB as the next process would and checks it: sound, every record but target as
  // in the base, target as before or as expected. Gives what target holds ("" = absent).
  std::string check_work(const std::string &target, const fields &expected, const char *where) {
    SCOPED_TRACE(where);
    const int16_t db = toropen(path("WORK.DB").c_str());
    EXPECT_GT(db, 0);
    std::vector<memory_module *> hs = file_indexes(roots_);
    EXPECT_TRUE(list_test_indexes(db, file_no, hs));
    EXPECT_TRUE(integrity_sound(db));
    std::map<std::string, fields> now = records_by_name(db, hs[0]);
    std::string state = "old";
    auto base = base_;
    if (now.count(expected[0]) && now[expected[0]] == expected) {
      state = "new";
      now.erase(expected[0]);
      base.erase(target);
    }
    EXPECT_EQ(now, base) << "every other record as it was";
    EXPECT_EQ(count_of_db(db), static_cast<int64_t>(records_by_name(db, hs[0]).size()));
    for (memory_module *h : hs) sb_free_module(h);
    clear_test_indexes();
    torclose(db);
    return state;
  }

  int64_t count_of_db(int16_t db) {
    uint8_t b[8] = {};
    torin(db, low_word(hdr_count(file_no)), high_word(hdr_count(file_no)), sizeof b, b);
    return get_i64le(b);
  }

  // Every kill point of one operation: the reference run counts the writes, then the child
  // dies before each one in turn. Synced, the operation commits with the journal write of its
  // last flush: a kill before one of that flush's database writes finds it whole, rolled
  // forward, a kill before an earlier one or inside a journal write finds it absent. With the
  // page cache the operation is one flush, so there are such kills (rolls_forward).
  void every_kill_point(const std::string &what, const std::string &target, const fields &expected,
                        bool synced = false, bool rolls_forward = false) {
    fresh_copy();
    int64_t writes = 0;
    ASSERT_EQ(run_child(what, 0, &writes), 0);
    ASSERT_GT(writes, 3);
    EXPECT_EQ(check_work(target, expected, "not killed"), "new");
    int rolled_forward = 0;
    kill_at_every_write(what, writes, [&](int64_t kill_at, const std::string &where) {
      const std::string state = check_work(target, expected, where.c_str());
      if (synced && kill_at > 0 && state == "new") {
        ++rolled_forward;
      } else {
        // Once committed, every later kill finds it so.
        EXPECT_EQ(state, "old") << where;
        EXPECT_TRUE(kill_at < 0 || rolled_forward == 0) << where;
      }
    });
    if (rolls_forward) {
      EXPECT_GT(rolled_forward, 0) << "a kill after the commit rolls it forward";
    }
  }

  int64_t roots_[3] = {};
  std::map<std::string, fields> base_;
  std::string db_path_;
};

TEST_F(AtomicWrite, EveryKillPointOfAnInsertThatSplitsALeafLeavesTheOldState) {
  every_kill_point("insert", "", new_record);
}

TEST_F(AtomicWrite, EveryKillPointOfARewriteOfEveryIndexLeavesTheOldState) {
  every_kill_point("rewrite", rewritten_from, rewritten);
}

// The same with the children's writes synced to the disk, through the redo log.
TEST_F(AtomicWrite, SyncedEveryKillPointOfAnInsertOrARewriteLeavesItOldOrNewWhole) {
  ASSERT_EQ(setenv(atomic_sync_env, "1", 1), 0);
  every_kill_point("insert", "", new_record, true);
  every_kill_point("rewrite", rewritten_from, rewritten, true);
  ASSERT_EQ(setenv(atomic_cache_env, "1", 1), 0);
  every_kill_point("insert", "", new_record, true, true);
  every_kill_point("rewrite", rewritten_from, rewritten, true, true);
  unsetenv(atomic_cache_env);
  unsetenv(atomic_sync_env);
}

// A power failure at every sync of a run of synced operations: each file keeps only what its
// syncs made lasting (a database as it was at its last sync, the journal as at its last sync
// with each synced write since; the one under way when the power failed half written, or not
// at all). Recovery finds every operation that returned, whole, and the later ones whole or
// absent, in their order, and the file sound; with checkpoints between them, with the page
// cache (an operation is one flush) and without (several).
TEST_F(AtomicWrite, APowerFailureAtEverySyncKeepsEveryOperationThatReturned) {
  // The run: inserts of new records, the rewrite of N005 among them, then rewrites in place of
  // one field of one of them, whose records in the log are all of one length (so that one
  // written over an older one at the log's head ends where the next older one begins).
  struct step {
    std::string from;  // the record rewritten ("" = a new one)
    fields to;
  };
  std::vector<step> steps;
  for (int i = 0; i < 6; ++i) {
    if (i == 3) steps.push_back({rewritten_from, rewritten});
    steps.push_back({"",
                     {"P00" + std::to_string(i), "RED SKY",
                      "AA\xFF"
                      "CC",
                      std::string(30 + 90 * i, 'p')}});
  }
  for (const char c : {'s', 't', 'u', 'v', 'w', 'x', 'y', 'z'})
    steps.push_back({"P001",
                     {"P001", "RED SKY",
                      "AA\xFF"
                      "CC",
                      std::string(120, c)}});
  // The records after the first m operations, for every m.
  std::vector<std::map<std::string, fields>> after(1, base_);
  for (const step &st : steps) {
    auto next = after.back();
    next.erase(st.from);
    next[st.to[0]] = st.to;
    after.push_back(next);
  }
  const struct {
    const char *what;
    bool cached;
  } runs[] = {{"without the page cache", false}, {"with the page cache", true}};
  for (const auto &run : runs) {
    SCOPED_TRACE(run.what);
    const std::string work = fresh_copy();
    const std::string inval = path("RUN.INV"), lock = path("RUN.LCK");
    const cache_config config{inval.c_str(), lock.c_str(), 0, 1};
    if (run.cached) {
      ASSERT_EQ(cache_start(&config), win_ok);
    }
    rec_journal_set_sync(1);
    rec_test_checkpoint_every(3, 0);
    int16_t db = toropen(work.c_str());
    ASSERT_GT(db, 0);
    std::vector<memory_module *> hs = file_indexes(roots_);
    ASSERT_TRUE(list_test_indexes(db, file_no, hs));
    const std::vector<uint8_t> db_start = file_bytes(work, 0, 1 << 24);
    const std::vector<uint8_t> jnl_start = file_bytes(work + ".JNL", 0, 1 << 24);
    std::vector<jnl_durable_event> log;
    std::vector<size_t> returned;  // the events before operation i returned
    jnl_test_log_durable(&log);
    for (const step &st : steps) {
      memory_module *m = nullptr;
      if (st.from.empty()) {
        m = rcalc(db, file_no);
      } else {
        const int64_t ml = find_name(db, hs[0], st.from);
        m = ml ? rcredl(db, low_word(ml), high_word(ml)) : nullptr;
      }
      ASSERT_NE(m, nullptr) << st.to[0];
      for (int16_t k = 1; k <= 4; ++k) fld_put(m, k, 0, st.to[k - 1].c_str());
      ASSERT_NE(rcwrtd(db, m), 0) << st.to[0];
      sb_free_module(m);
      returned.push_back(log.size());
    }
    jnl_test_log_durable(nullptr);
    for (memory_module *h : hs) sb_free_module(h);
    clear_test_indexes();
    if (run.cached) cache_stop();
    torclose(db);
    rec_journal_set_sync(0);
    rec_test_checkpoint_every(256, 0);
    ASSERT_GT(log.size(), steps.size());

    // The files as the disk holds them when the power fails after `events` of the log, with
    // the next one half made when torn.
    auto rebuild = [&](size_t events, bool torn) {
      std::vector<uint8_t> d = db_start, j = jnl_start;
      for (size_t k = 0; k < events + (torn ? 1 : 0); ++k) {
        const jnl_durable_event &e = log[k];
        std::vector<uint8_t> &to = e.journal ? j : d;
        if (e.whole) {
          to = e.bytes;
          continue;
        }
        const size_t n = k == events ? e.bytes.size() / 2 : e.bytes.size();
        if (to.size() < e.pos + n) to.resize(e.pos + n);
        std::copy_n(e.bytes.begin(), n, to.begin() + e.pos);
      }
      std::ofstream(work, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char *>(d.data()), static_cast<std::streamsize>(d.size()));
      std::ofstream(work + ".JNL", std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char *>(j.data()), static_cast<std::streamsize>(j.size()));
    };
    size_t last_kept = 0;
    for (size_t events = 0; events <= log.size(); ++events)
      for (const bool torn : {false, true}) {
        if (torn && (events == log.size() || log[events].whole)) continue;
        const std::string where = "power lost after " + std::to_string(events) + " of " +
                                  std::to_string(log.size()) + " syncs" +
                                  (torn ? ", the next half written" : "");
        SCOPED_TRACE(where);
        rebuild(events, torn);
        const size_t done =
            std::count_if(returned.begin(), returned.end(), [&](size_t r) { return r <= events; });
        db = toropen(work.c_str());
        ASSERT_GT(db, 0);
        hs = file_indexes(roots_);
        EXPECT_TRUE(list_test_indexes(db, file_no, hs));
        EXPECT_TRUE(integrity_sound(db));
        const std::map<std::string, fields> now = records_by_name(db, hs[0]);
        EXPECT_EQ(count_of_db(db), static_cast<int64_t>(now.size()));
        // Whole operations in their order, at least those that returned.
        size_t kept = after.size();
        for (size_t m = done; m < after.size(); ++m)
          if (now == after[m]) kept = m;
        EXPECT_LT(kept, after.size()) << "every operation that returned, each whole";
        if (kept < after.size()) {
          EXPECT_GE(kept, last_kept) << "none that stood before is gone";
          last_kept = kept;
        }
        for (memory_module *h : hs) sb_free_module(h);
        clear_test_indexes();
        torclose(db);
      }
  }
}

// A bracketed filing of three writes is one unit: killed before or inside any of its database
// writes it leaves the file as it was; not killed, all three are there.
TEST_F(AtomicWrite, EveryKillPointOfABracketedDocumentLeavesItWholeOrAbsent) {
  std::map<std::string, fields> filed = base_;
  filed.erase(rewritten_from);
  filed[rewritten[0]] = rewritten;
  filed[new_record[0]] = new_record;
  filed[second_record[0]] = second_record;
  auto state = [&](const char *where) {
    SCOPED_TRACE(where);
    const int16_t db = toropen(path("WORK.DB").c_str());
    EXPECT_GT(db, 0);
    std::vector<memory_module *> hs = file_indexes(roots_);
    EXPECT_TRUE(list_test_indexes(db, file_no, hs));
    EXPECT_TRUE(integrity_sound(db));
    const std::map<std::string, fields> now = records_by_name(db, hs[0]);
    EXPECT_EQ(count_of_db(db), static_cast<int64_t>(now.size()));
    for (memory_module *h : hs) sb_free_module(h);
    clear_test_indexes();
    torclose(db);
    return now == base_ ? std::string("absent") : now == filed ? "whole" : "torn";
  };
  // Synced, the bracket commits with its one journal write: a kill before one of its database
  // writes finds it filed whole (rolled forward), one inside that journal write absent.
  const struct {
    const char *what;
    bool synced, cached;
  } modes[] = {{"unsynced", false, false}, {"synced", true, false}, {"synced, cached", true, true}};
  for (const auto &mode : modes) {
    SCOPED_TRACE(mode.what);
    if (mode.synced) setenv(atomic_sync_env, "1", 1);
    if (mode.cached) setenv(atomic_cache_env, "1", 1);
    fresh_copy();
    int64_t writes = 0;
    ASSERT_EQ(run_child("document", 0, &writes), 0);
    ASSERT_GT(writes, 3);
    EXPECT_EQ(state("not killed"), "whole");
    int filed_whole = 0;
    kill_at_every_write("document", writes, [&](int64_t kill_at, const std::string &where) {
      const std::string now = state(where.c_str());
      if (mode.synced && kill_at > 0 && now == "whole") {
        ++filed_whole;
      } else {
        EXPECT_EQ(now, "absent") << where;
      }
    });
    if (mode.synced) {
      EXPECT_GT(filed_whole, 0) << "a kill after the commit files it whole";
    }
    unsetenv(atomic_sync_env);
    unsetenv(atomic_cache_env);
  }
}

// Random writes and deletes of the names of one process ("C" the child's, "P" the parent's),
// each begun and ended in the log (an fd opened for appending, so a kill loses no line).
struct random_writer {
  int16_t db;
  memory_module *by_name;
  char side;  // 'C' or 'P'
  int log_fd;
  std::mt19937 rng;
  int64_t seq;

  void log(const std::string &line) {
    const std::string l = line + "\n";
    if (write(log_fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) _exit(5);
  }

  // One operation; false when the engine refused it.
  bool once() {
    static const char *const words[] = {"RED", "BLUE", "GREEN", "TREE", "CAR", "SKY", "SUN"};
    char name[8];
    std::snprintf(name, sizeof name, "%c%02u", side, static_cast<unsigned>(rng() % 40));
    const int64_t ix_key = lock_key_index(file_no);
    rcdlok(db, low_word(ix_key), high_word(ix_key));
    const int64_t found = find_name(db, by_name, name);
    rcdunlok(db, low_word(ix_key), high_word(ix_key));
    const char op = !found ? 'W' : rng() % 3 == 0 ? 'D' : 'W';
    const int64_t id = ++seq;
    memory_module *m = found ? rcredl(db, low_word(found), high_word(found)) : rcalc(db, file_no);
    if (!m) return false;
    log("B " + std::to_string(id) + " " + name + " " + op);
    bool ok = true;
    if (op == 'D') {
      ok = rcdel(db, m) == 1;
    } else {
      fld_put(m, 1, 0, name);
      fld_put(m, 2, 0,
              (std::string(words[rng() % 7]) + " " + words[rng() % 7] + " " + words[rng() % 7])
                  .c_str());
      fld_put(m, 3, 0,
              rng() % 2 ? "AA\xFF"
                          "BB"
                        : "CC");
      fld_put(m, 4, 0, std::to_string(id).c_str());
      fld_put(m, 5, 0, std::string(rng() % 400, 'x').c_str());
      ok = rcwrtd(db, m) != 0;
    }
    if (ok) log("E " + std::to_string(id));
    return ok;
  }
};

// The killed child: "path|root1|root2|root3|seed|first id|log". Writes until it is killed.
constexpr char random_peer_env[] = "VANTA_ATOMIC_RANDOM_PEER";

void run_random_peer(const char *arg) {
  char db_path[512] = "", log_path[512] = "";
  long long r[3] = {}, first = 0;
  unsigned seed = 0;
  if (std::sscanf(arg, "%511[^|]|%lld|%lld|%lld|%u|%lld|%511[^|]", db_path, &r[0], &r[1], &r[2],
                  &seed, &first, log_path) != 7)
    _exit(2);
  int16_t db = 0;
  std::vector<memory_module *> hs = open_in_child(db_path, r, &db);
  const int fd = open(log_path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  random_writer w{db, hs[0], 'C', fd, std::mt19937(seed), first};
  w.log("R");  // ready
  for (int i = 0; i < 1'000'000; ++i)
    if (!w.once()) _exit(4);
  _exit(0);
}

const bool random_peer_started = peer_run_if_named(random_peer_env, run_random_peer);

// The parent and the child each unsynced or synced (through the redo log); where only one is,
// the other gives up the log the synced one leaves before it writes.
class AtomicWriteBoth : public AtomicWrite, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    AtomicWrite::SetUp();
    if (GetParam() & 1) rec_journal_set_sync(1);
    if (GetParam() & 2) setenv(atomic_sync_env, "1", 1);
  }
  void TearDown() override {
    rec_journal_set_sync(0);
    unsetenv(atomic_sync_env);
    AtomicWrite::TearDown();
  }
};
// Bit 0: the parent writes synced; bit 1: the child.
INSTANTIATE_TEST_SUITE_P(Synced, AtomicWriteBoth, ::testing::Values(0, 1, 2, 3));

TEST_P(AtomicWriteBoth, RandomKillsOfAWriterBesideAnotherLeaveEveryAcknowledgedWrite) {
  constexpr int rounds = 12;
  constexpr int parent_ops = 40;  // the parent's operations while each child runs
  const int16_t db = toropen(path("ACME.DB").c_str());
  ASSERT_GT(db, 0);
  pws_->db_number = static_cast<uint16_t>(db);
  std::vector<memory_module *> hs = file_indexes(roots_);
  handles_.insert(handles_.end(), hs.begin(), hs.end());
  ASSERT_TRUE(list_test_indexes(db, file_no, hs));
  const std::string log_path = path("random.log");
  const int parent_fd = open(path("parent.log").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
  random_writer parent{db, hs[0], 'P', parent_fd, std::mt19937(5), 0};
  std::mt19937 rng(17);
  int64_t child_first = 1'000'000;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t pid = peer_spawn(
        random_peer_env, path("ACME.DB") + "|" + std::to_string(roots_[0]) + "|" +
                             std::to_string(roots_[1]) + "|" + std::to_string(roots_[2]) + "|" +
                             std::to_string(100 + round) + "|" + std::to_string(child_first) + "|" +
                             log_path);
    ASSERT_GT(pid, 0);
    child_first += 1'000'000;
    // Both write side by side once the child is ready; it is killed at a random moment.
    for (int i = 0; i < 3000; ++i) {
      std::ifstream in(log_path);
      std::string all((std::istreambuf_iterator<char>(in)), {});
      if (std::count(all.begin(), all.end(), 'R') > round) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < parent_ops; ++i) ASSERT_TRUE(parent.once());
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFSIGNALED(st)) << "the child was still writing";
  }
  ASSERT_TRUE(parent.once());  // a writer after the last kill rolls its journal back
  close(parent_fd);

  // What each name may hold: the outcome of its last ended operation, or of any begun after it.
  std::map<std::string, std::vector<int64_t>> may;  // name -> ids (0 = deleted)
  for (const std::string &p : {log_path, path("parent.log")}) {
    std::ifstream in(p);
    std::map<int64_t, std::pair<std::string, int64_t>> begun;  // id -> name, outcome
    for (std::string line; std::getline(in, line);) {
      std::istringstream ls(line);
      char kind = 0;
      int64_t id = 0;
      std::string name;
      char op = 0;
      ls >> kind >> id >> name >> op;
      if (kind == 'B') {
        begun[id] = {name, op == 'D' ? 0 : id};
        may[name].push_back(op == 'D' ? 0 : id);  // possible from now on
      } else if (kind == 'E') {
        auto &[n, outcome] = begun[id];
        may[n] = {outcome};  // acknowledged: nothing before it stands any longer
      }
    }
  }
  std::map<std::string, int64_t> now;
  for (const test_element &e : test_index_elements(db, hs[0]))
    now[e.first] = std::atoll(read_fields(db, e.second)[3].c_str());
  int checked = 0;
  for (const auto &[name, ids] : may) {
    const int64_t actual = now.count(name) ? now[name] : 0;
    EXPECT_NE(std::find(ids.begin(), ids.end(), actual), ids.end())
        << name << " holds " << actual << ", last acknowledged " << ids.front();
    ++checked;
  }
  EXPECT_GT(checked, 40);
  EXPECT_TRUE(integrity_sound(db));
  torclose(db);
}

}  // namespace
