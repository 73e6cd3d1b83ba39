// Index search and stepping: first element not below a key, exact lookups, steps across leaves
// and off either end, steps after another workstation's handle changed the tree, wildcard
// searches, the per-thread exact flag and the index lock's time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "common/rt/memory_module.h"
#include "record/damage.h"
#include "record/index_search.h"
#include "record/record.h"
#include "record/tests/index_fixture.h"
#include "testsupport/thread_pws.h"

namespace {

using namespace ix_test;

// The keys of the search cases, with their mlDMAs, among 500 filler keys F0000..F0499 that
// spread the index over several leaves.
struct named_key {
  const char *key;
  int64_t ml;
};
constexpr named_key named_keys[] = {
    {"ADAMS", 0x10000},      {"BAKER", 0x10002},  {"SETH", 0x10004},    {"SITH", 0x10006},
    {"SMITH", 0x10010},      {"SMITH", 0x10012},  {"SOTHEBY", 0x10014}, {"STONE", 0x10016},
    {"SUTHERLAND", 0x10018}, {"TAYLOR", 0x1001A},
};
constexpr int fillers = 500;
constexpr int64_t filler_ml = 0x20000;
constexpr int64_t inserted_ml = 0x30000;  // what the other handle inserts
constexpr uint8_t search_key_len = 12;

class IndexSearch : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    db_ = open_new();
  }
  void TearDown() override {
    a_.reset();
    b_.reset();
    DbFixture::TearDown();
  }

  // A fresh index holding the named keys and the fillers, inserted in a shuffled order, and
  // a second handle of it.
  void build(bool empty) {
    a_.reset(new_text_index(db_, search_key_len, 5));
    b_.reset(same_index(a_.get()));
    msg_log_clear();
    if (empty) return;
    std::vector<element> all;
    for (const auto &n : named_keys) all.push_back(make_element(a_.get(), n.key, n.ml));
    for (int i = 0; i < fillers; ++i) {
      char k[8];
      std::snprintf(k, sizeof k, "F%04d", i);
      all.push_back(make_element(a_.get(), k, filler_ml + 2 * i));
    }
    std::mt19937 rng(7);
    std::shuffle(all.begin(), all.end(), rng);
    for (auto &e : all) ASSERT_EQ(ixela(db_, a_.get(), e.data()), 1);
    msg_log_clear();  // growing the file is announced
  }

  int16_t db_ = 0;
  handle_ptr a_, b_;
};

enum class op { best, exact, step, wild };

// One search case. The buffer holds key (with mlDMA ml) or, with a null key, the element at
// index of leaf (a negative index counts from the leaf's end); an empty key is an all-zero
// buffer. A step is preceded by an exact lookup that positions the handle, and change is made
// by the other handle in between: "+KEY" inserts KEY with inserted_ml, "-KEY@ml" deletes; a
// leading '~' makes the change through a handle that leaves the root's counter alone.
struct search_case {
  const char *name;
  op what;
  bool empty_index;
  const char *key;
  int64_t ml;
  int leaf;
  int index;
  int16_t step;
  const char *change;
  // Expected: the result and the buffer's key and mlDMA afterwards; for a positional case the
  // element step places away in index order ("" key: all zero). exact -1: not tested. For a
  // wildcard search, the keys found, comma-separated.
  int64_t result;
  const char *buf_key;
  int64_t buf_ml;
  int exact;
};

constexpr int64_t positional = -1;

const search_case search_cases[] = {
    {"empty index: best gives 0 and zeroes the buffer", op::best, true, "SMITH", 0x10010, 0, 0, 0,
     nullptr, 0, "", 0, 0},
    {"empty index: a zero buffer steps to nothing", op::step, true, "", 0, 0, 0, 1, nullptr, 0, "",
     0, -1},
    {"best between two keys lands on the next, not exact", op::best, false, "SL", 0, 0, 0, 0,
     nullptr, 0x10010, "SMITH", 0x10010, 0},
    {"best of a key with mlDMA 0 finds the first of equal keys", op::best, false, "SMITH", 0, 0, 0,
     0, nullptr, 0x10010, "SMITH", 0x10010, 1},
    {"best with the second one's mlDMA finds it", op::best, false, "SMITH", 0x10012, 0, 0, 0,
     nullptr, 0x10012, "SMITH", 0x10012, 1},
    {"best above every key gives 0 and zeroes the buffer", op::best, false, "ZZ", 0, 0, 0, 0,
     nullptr, 0, "", 0, 0},
    {"exact miss leaves the buffer", op::exact, false, "SMIT", 0x1234, 0, 0, 0, nullptr, 0, "SMIT",
     0x1234, 0},
    {"exact with mlDMA 0 finds the first of equal keys", op::exact, false, "SMITH", 0, 0, 0, 0,
     nullptr, 0x10010, "SMITH", 0x10010, 1},
    {"exact misses a key with another mlDMA", op::exact, false, "SMITH", 0x10016, 0, 0, 0, nullptr,
     0, "SMITH", 0x10016, 0},
    {"zero buffer, step 1: the first element", op::step, false, "", 0, 0, 0, 1, nullptr, 0x10000,
     "ADAMS", 0x10000, -1},
    {"zero buffer, step -1: the last element", op::step, false, "", 0, 0, 0, -1, nullptr, 0x1001A,
     "TAYLOR", 0x1001A, -1},
    {"zero buffer, step 0 counts as 1", op::step, false, "", 0, 0, 0, 0, nullptr, 0x10000, "ADAMS",
     0x10000, -1},
    {"step 0 reads the element again", op::step, false, "SETH", 0x10004, 0, 0, 0, nullptr, 0x10004,
     "SETH", 0x10004, -1},
    {"step 1 between equal keys goes by mlDMA", op::step, false, "SMITH", 0x10010, 0, 0, 1, nullptr,
     0x10012, "SMITH", 0x10012, -1},
    {"forward off the end: 0, the key kept with mlDMA 0", op::step, false, "TAYLOR", 0x1001A, 0, 0,
     1, nullptr, 0, "TAYLOR", 0, -1},
    {"backward off the start: 0, the first key with mlDMA 0", op::step, false, "ADAMS", 0x10000, 0,
     0, -1, nullptr, 0, "ADAMS", 0, -1},
    {"backward off the start from the second", op::step, false, "BAKER", 0x10002, 0, 0, -2, nullptr,
     0, "ADAMS", 0, -1},
    {"+3 from a leaf's second-to-last element crosses into the next leaf", op::step, false, nullptr,
     0, 0, -2, 3, nullptr, positional, nullptr, 0, -1},
    {"-3 from a leaf's second element crosses back", op::step, false, nullptr, 0, 1, 1, -3, nullptr,
     positional, nullptr, 0, -1},
    {"+1 from a leaf's last element", op::step, false, nullptr, 0, 1, -1, 1, nullptr, positional,
     nullptr, 0, -1},
    {"a long step over several leaves", op::step, false, nullptr, 0, 0, 0, 300, nullptr, positional,
     nullptr, 0, -1},
    {"after another handle inserted above, +1 gives the new element", op::step, false, "SETH",
     0x10004, 0, 0, 1, "+SETHA", inserted_ml, "SETHA", inserted_ml, -1},
    {"after another handle inserted below, -1 gives the new element", op::step, false, "SITH",
     0x10006, 0, 0, -1, "+SETHA", inserted_ml, "SETHA", inserted_ml, -1},
    {"an insert that left the counter alone is found by the path checks", op::step, false, "SETH",
     0x10004, 0, 0, 1, "~+SETHA", inserted_ml, "SETHA", inserted_ml, -1},
    {"the same, stepping backward", op::step, false, "SITH", 0x10006, 0, 0, -1, "~+SETHA",
     inserted_ml, "SETHA", inserted_ml, -1},
    {"the element deleted meanwhile: +1 gives the second one above", op::step, false, "SITH",
     0x10006, 0, 0, 1, "-SITH@65542", 0x10012, "SMITH", 0x10012, -1},
    {"the element deleted meanwhile: -1 gives the one below", op::step, false, "SITH", 0x10006, 0,
     0, -1, "-SITH@65542", 0x10004, "SETH", 0x10004, -1},
    {"another element of the leaf deleted meanwhile", op::step, false, "F0100", filler_ml + 200, 0,
     0, 1, "-F0099@131270", filler_ml + 202, "F0101", filler_ml + 202, -1},
    {"the element deleted meanwhile, step 0 gives the one above", op::step, false, "SITH", 0x10006,
     0, 0, 0, "-SITH@65542", 0x10010, "SMITH", 0x10010, -1},
    {"wildcard S?TH", op::wild, false, "S?TH", 0, 0, 0, 0, nullptr, 0,
     "SETH,SITH,SOTHEBY,SUTHERLAND", 0, -1},
    {"wildcard ending in *", op::wild, false, "SM*", 0, 0, 0, 0, nullptr, 0, "SMITH,SMITH", 0, -1},
    {"wildcard without wildcards matches the key itself", op::wild, false, "SETH", 0, 0, 0, 0,
     nullptr, 0, "SETH", 0, -1},
    {"wildcard that matches nothing ends at once", op::wild, false, "Q?X", 0, 0, 0, 0, nullptr, 0,
     "", 0, -1},
};

// Runs a wildcard search to its end: the keys found.
std::string wild_keys(int16_t db, memory_module *h, const char *pattern) {
  ix_wild_block b{};
  b.handle = h;
  std::strncpy(reinterpret_cast<char *>(b.pattern), pattern, sizeof b.pattern - 1);
  std::string found;
  for (int i = 0; i < 50; ++i) {
    const int64_t r = idxwld(db, &b);
    if (!r) {
      EXPECT_EQ(b.done, 1) << pattern;
      return found;
    }
    EXPECT_EQ(r, mldma_of(h, b.key)) << pattern;
    if (!found.empty()) found += ",";
    found += key_text(h, b.key);
  }
  ADD_FAILURE() << pattern << ": no end";
  return found;
}

TEST_F(IndexSearch, Cases) {
  bool clean = false;
  for (const search_case &c : search_cases) {
    SCOPED_TRACE(c.name);
    if (!clean || c.empty_index || c.change) build(c.empty_index);
    clean = !c.empty_index && !c.change;
    memory_module *h = a_.get();
    const tree_shape shape = walk_tree(db_, h);
    ASSERT_EQ(shape.fault, "");
    if (!c.empty_index) {
      ASSERT_GE(shape.leaf_start.size(), 3u) << "the index spans leaves";
    }

    if (c.what == op::wild) {
      EXPECT_EQ(wild_keys(db_, h, c.key), c.buf_key);
      continue;
    }
    element buf{};
    size_t from = 0;
    if (c.key) {
      buf = make_element(h, c.key, c.ml);
    } else {
      const size_t leaf = static_cast<size_t>(c.leaf);
      from = shape.leaf_start[leaf] +
             (c.index < 0 ? shape.leaf_size[leaf] + c.index : static_cast<size_t>(c.index));
      std::memcpy(buf.data(), shape.elements[from].data(), shape.elements[from].size());
    }
    const element before = buf;
    ix_outcome o{};
    int64_t r = 0;
    if (c.what == op::best) {
      r = ixbest_ex(db_, h, buf.data(), &o);
    } else if (c.what == op::exact) {
      r = ixexac_ex(db_, h, buf.data(), &o);
    } else {
      if (!c.key || *c.key) {  // a search positions the handle on the element first
        element probe = buf;
        ASSERT_NE(ixexac(db_, h, probe.data()), 0);
      }
      if (c.change) {
        std::string ch = c.change;
        if (ch[0] == '~') {
          // An index without a file number: its inserts leave the root's counter alone, and
          // only the path checks tell the step that the tree changed.
          put_u16le(ix_handle_desc(b_.get()) + ix_desc_file, 0);
          ch.erase(0, 1);
        }
        if (ch[0] == '+') {
          element e = make_element(b_.get(), ch.substr(1), inserted_ml);
          ASSERT_EQ(ixela(db_, b_.get(), e.data()), 1);
        } else {
          const size_t at = ch.find('@');
          element e = make_element(b_.get(), ch.substr(1, at - 1), std::stoll(ch.substr(at + 1)));
          ASSERT_EQ(ixeld(db_, b_.get(), e.data(), 5, 1), 1);
        }
      }
      r = ixstep_ex(db_, h, buf.data(), c.step, &o);
    }
    EXPECT_EQ(o.status, ix_status_ok);
    EXPECT_EQ(o.mldma, r);
    if (c.result == positional) {
      const int64_t to = static_cast<int64_t>(from) + c.step;
      ASSERT_GE(to, 0);
      ASSERT_LT(to, static_cast<int64_t>(shape.elements.size()));
      const auto &want = shape.elements[static_cast<size_t>(to)];
      EXPECT_EQ(r, ix_element_mldma(want.data(), key_len(h)));
      EXPECT_EQ(std::memcmp(buf.data(), want.data(), want.size()), 0);
    } else {
      EXPECT_EQ(r, c.result);
      EXPECT_EQ(key_text(h, buf.data()), c.buf_key);
      EXPECT_EQ(mldma_of(h, buf.data()), c.buf_ml);
    }
    if (c.exact >= 0) {
      EXPECT_EQ(o.exact, c.exact);
      EXPECT_EQ(ix_exact_match(), c.exact);
      EXPECT_EQ((globals_block()->shared_result & ix_exact_bit) != 0, c.exact == 1);
    }
    if (c.what == op::exact && !r) {
      EXPECT_EQ(buf, before) << "a miss keeps the buffer";
    }
    EXPECT_EQ(msg_log_count(), 0) << (msg_log_count() ? msg_log_text(0) : "");
    msg_log_clear();
  }
}

// A wildcard search over an index whose text follows a fixed segment: the pattern's fixed
// bytes must match exactly, and the search ends at the first key past them.
TEST_F(IndexSearch, WildcardAfterAFixedSegment) {
  a_.reset(new_text_index(db_, search_key_len, 5));
  uint8_t *d = ix_handle_desc(a_.get());
  ix_segment group{};
  group.field = -2;
  group.flags = ix_kind_int16;
  group.width = 2;
  ix_segment name{};
  name.field = 1;
  name.flags = ix_kind_text;
  name.width = 10;
  ix_segment_put(d, 0, group);
  ix_segment_put(d, 1, name);
  struct entry {
    uint16_t group;
    const char *name;
  };
  const entry entries[] = {{1, "SETH"}, {1, "SMITH"}, {1, "SOTH"},    {2, "SETH"},
                           {2, "SITH"}, {3, "SATH"},  {0x100, "SETH"}};
  int64_t ml = 0x10000;
  for (const auto &e : entries) {
    element el{};
    put_u16le(el.data(), e.group);
    std::memcpy(el.data() + 2, e.name, std::strlen(e.name));
    ix_element_set_mldma(el.data(), search_key_len, ml += 2);
    ASSERT_EQ(ixela(db_, a_.get(), el.data()), 1);
  }
  struct wild_case {
    uint16_t group;
    const char *text;
    const char *found;
  };
  const wild_case cases[] = {{1, "S?TH", "SETH,SOTH"},
                             {2, "S?TH", "SETH,SITH"},
                             {2, "S*", "SETH,SITH"},
                             {3, "S?TH", "SATH"},
                             {4, "S*", ""},
                             {0x100, "S?TH", "SETH"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + " " + c.text);
    ix_wild_block b{};
    b.handle = a_.get();
    put_u16le(b.pattern, c.group);
    std::memcpy(b.pattern + 2, c.text, std::strlen(c.text));
    std::string found;
    while (int64_t r = idxwld(db_, &b)) {
      EXPECT_EQ(get_u16le(b.key), c.group);
      EXPECT_EQ(r, ix_element_mldma(b.key, search_key_len));
      if (!found.empty()) found += ",";
      found += reinterpret_cast<const char *>(b.key + 2);
      if (found.size() > 100) break;
    }
    EXPECT_EQ(b.done, 1);
    EXPECT_EQ(found, c.found);
  }
}

// Walking the whole index either way visits every element once, in order, whatever the steps
// are, and the first and last requests of the work space go to the ends.
TEST_F(IndexSearch, FullWalksAndWorkSpaceRequests) {
  build(false);
  memory_module *h = a_.get();
  const tree_shape shape = walk_tree(db_, h);
  ASSERT_EQ(shape.fault, "");
  for (int16_t step : {1, 7, -1, -5}) {
    SCOPED_TRACE(step);
    element buf{};
    std::vector<int64_t> seen;
    int64_t r = ixstep(db_, h, buf.data(), step > 0 ? 1 : -1);
    while (r) {
      seen.push_back(r);
      r = ixstep(db_, h, buf.data(), step);
    }
    std::vector<int64_t> want;
    for (const auto &e : shape.elements) want.push_back(ix_element_mldma(e.data(), key_len(h)));
    if (step < 0) std::reverse(want.begin(), want.end());
    std::vector<int64_t> every;
    for (size_t i = 0; i < want.size(); i += static_cast<size_t>(std::abs(step)))
      every.push_back(want[i]);
    EXPECT_EQ(seen, every);
  }
  // The work space's requests are taken by the next search and cleared.
  element buf = make_element(h, "SMITH", 0);
  pws_->pws_flags6 |= pws6_last;
  EXPECT_EQ(ixbest(db_, h, buf.data()), 0x1001A);
  EXPECT_EQ(pws_->pws_flags6 & (pws6_first | pws6_last), 0u);
  pws_->pws_flags6 |= pws6_first;
  EXPECT_EQ(ixbest(db_, h, buf.data()), 0x10000);
  EXPECT_EQ(ixbest(db_, h, buf.data()), 0x10000) << "an ordinary search of ADAMS again";
}

// Another handle puts an equal key in below the element a step stands on and deletes one above
// it, in the one leaf: the leaf's used bytes are as they were, and the root's counter too (no
// block was split or given back), yet the next step goes on from the caller's element.
TEST_F(IndexSearch, AnInsertAndADeleteInTheLeafSinceTheLastStepAreFound) {
  build(true);
  memory_module *a = a_.get(), *b = b_.get();
  for (const named_key &n : named_keys) {
    element e = make_element(a, n.key, n.ml);
    ASSERT_EQ(ixela(db_, a, e.data()), 1);
  }
  element buf = make_element(a, "SMITH", 0x10012);
  ASSERT_NE(ixexac(db_, a, buf.data()), 0);
  element in = make_element(b, "SMITH", 0x1000E), out = make_element(b, "SOTHEBY", 0x10014);
  ASSERT_EQ(ixela(db_, b, in.data()), 1);
  ASSERT_EQ(ixeld(db_, b, out.data(), 5, 1), 1);
  ix_outcome o{};
  EXPECT_EQ(ixstep_ex(db_, a, buf.data(), 1, &o), 0x10016);
  EXPECT_EQ(key_text(a, buf.data()), "STONE");
}

// Steps of one answered from the leaf the last step kept: an insert behind the cursor and a
// delete ahead of it, made by another thread through another handle between two steps, are
// both found, forwards and back; and a step that leaves the kept leaf still arrives.
TEST_F(IndexSearch, StepsFromTheKeptLeafFindWritesMadeSinceByAnotherThread) {
  build(false);
  memory_module *a = a_.get(), *b = b_.get();
  element buf = make_element(a, "SITH", 0x10006);
  ASSERT_NE(ixexac(db_, a, buf.data()), 0);
  ASSERT_EQ(ixstep(db_, a, buf.data(), 1), 0x10010);  // the leaf is kept from here on
  ASSERT_EQ(ixstep(db_, a, buf.data(), 1), 0x10012);
  std::thread writer([&] {
    ThreadPws own;
    element in = make_element(b, "SMITH", 0x1000E), out = make_element(b, "SOTHEBY", 0x10014);
    EXPECT_EQ(ixela(db_, b, in.data()), 1);
    EXPECT_EQ(ixeld(db_, b, out.data(), 5, 1), 1);
  });
  writer.join();
  struct Case {
    int16_t step;
    int64_t ml;
    const char *key;
  };
  const Case cases[] = {
      {1, 0x10016, "STONE"},                           // past the deleted one
      {-1, 0x10012, "SMITH"},                          // back again
      {-1, 0x10010, "SMITH"}, {-1, 0x1000E, "SMITH"},  // the inserted one
      {-1, 0x10006, "SITH"},  {1, 0x1000E, "SMITH"},
  };
  for (const Case &c : cases) {
    ix_outcome o{};
    EXPECT_EQ(ixstep_ex(db_, a, buf.data(), c.step, &o), c.ml) << c.key << " " << c.step;
    EXPECT_EQ(key_text(a, buf.data()), c.key);
    EXPECT_EQ(o.exact, 0) << c.key;
  }
  // A full walk from the first element through every leaf gives the index in order.
  element walk = make_element(a, "", 0);
  std::memset(walk.data(), 0, walk.size());
  int count = 0;
  std::string last;
  for (int64_t ml = ixstep(db_, a, walk.data(), 1); ml; ml = ixstep(db_, a, walk.data(), 1)) {
    const std::string k = key_text(a, walk.data());
    EXPECT_LE(last, k);
    last = k;
    ++count;
  }
  EXPECT_EQ(count, fillers + static_cast<int>(std::size(named_keys)));
}

// Each thread keeps its own exact flag: a thread that keeps finding its key exactly is never
// told otherwise by a thread that keeps missing.
TEST_F(IndexSearch, ExactFlagIsPerThread) {
  build(false);
  std::atomic<int> wrong{0};
  auto run = [&](const char *key, int64_t ml, int exact) {
    for (int i = 0; i < 300; ++i) {
      element buf = make_element(a_.get(), key, ml);
      ix_outcome o{};
      ixbest_ex(db_, a_.get(), buf.data(), &o);
      if (o.exact != exact || ix_exact_match() != exact) ++wrong;
    }
  };
  std::thread t1(run, "SMITH", 0, 1);
  std::thread t2(run, "SMIT", 0, 0);
  t1.join();
  t2.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A search that cannot have the index lock gives up after about a second with a message and a
// status its caller can tell from "not found".
// The stalled read holds the lock until the other search has given up (at most 10 s), so a
// loaded machine cannot let the lock go before the time-out is reached.
std::atomic<int> slow_reads{0};
std::atomic<bool> stall{false};
std::atomic<bool> release_stall{false};
int32_t stalling_read(int16_t, int64_t, uint32_t, void *) {
  if (stall.exchange(false)) {
    slow_reads++;
    for (int i = 0; i < 10000 && !release_stall.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;  // read from the file
}

TEST_F(IndexSearch, LockTimeOutIsReportedAsFailure) {
  build(false);
  rec_hooks hooks{};
  hooks.cache_read = stalling_read;
  rec_set_hooks(&hooks);
  globals_block()->cache_mode = 1;
  rec_test_map_reads(0);  // the reads go to the cache, as where the file is not mapped
  release_stall = false;
  stall = true;
  std::thread slow([&] {
    element buf = make_element(a_.get(), "SETH", 0);
    EXPECT_EQ(ixbest(db_, a_.get(), buf.data()), 0x10004);
  });
  while (stall.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  element buf = make_element(b_.get(), "SMITH", 0);
  const element before = buf;
  ix_outcome o{};
  EXPECT_EQ(ixbest_ex(db_, b_.get(), buf.data(), &o), 0);
  release_stall = true;
  slow.join();
  rec_test_map_reads(1);
  globals_block()->cache_mode = 0;
  rec_set_hooks(nullptr);
  EXPECT_EQ(o.status, ix_status_busy);
  EXPECT_EQ(ix_search_status(), ix_status_busy);
  EXPECT_EQ(buf, before);
  EXPECT_TRUE(logged("Index is busy"));
  EXPECT_EQ(slow_reads.load(), 1);
}

// Damage found by a search is reported and gives a failure, not an empty answer.
TEST_F(IndexSearch, DamageIsReported) {
  struct damage_case {
    const char *name;
    int block;      // 0: the root, 1: the first leaf
    uint16_t used;  // written as the block's used count
    const char *text;
  };
  const damage_case cases[] = {
      {"a root with a used count past the block", 0, 5000, "Can't read index block"},
      {"the first leaf lost its last element", 1, 0, "Index sort error"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    build(false);
    memory_module *h = a_.get();
    const int64_t at = c.block ? walk_tree(db_, h).blocks[1] : ix_desc_root_dma(ix_handle_desc(h));
    uint8_t b[ix_block_size];
    ASSERT_TRUE(torin(db_, low_word(at), high_word(at), ix_block_size, b));
    const uint16_t used = c.used ? c.used
                                 : static_cast<uint16_t>(ix_block_used_bytes(b) -
                                                         ix_element_size(search_key_len, false));
    ix_block_set_used(b, used);
    ASSERT_EQ(torout(db_, low_word(at), high_word(at), ix_block_size, b), 1);
    msg_log_clear();
    // ADAMS, the first key, leads into the first leaf.
    element buf = make_element(h, "ADAMS", 0);
    ix_outcome o{};
    EXPECT_EQ(ixbest_ex(db_, h, buf.data(), &o), 0);
    EXPECT_EQ(o.status, ix_status_failed);
    EXPECT_TRUE(logged(c.text)) << (msg_log_count() ? msg_log_text(0) : "no message");
    EXPECT_TRUE(logged("index= 1"));
  }
}

// A search, exact lookup or step without an open handle (none, or one no longer valid) fails,
// says so, and leaves the caller's element as it was; the handle made valid again finds the key.
TEST_F(IndexSearch, ASearchWithoutAnOpenHandleFailsAndSaysSo) {
  build(false);
  memory_module *h = a_.get();
  enum class how { best, exact, step };
  struct no_handle_case {
    const char *name;
    how op;
    bool none;  // no handle at all, else h marked not valid
  };
  const no_handle_case cases[] = {
      {"search, no handle", how::best, true}, {"search, handle not valid", how::best, false},
      {"exact, no handle", how::exact, true}, {"exact, handle not valid", how::exact, false},
      {"step, no handle", how::step, true},   {"step, handle not valid", how::step, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    element buf = make_element(h, "ADAMS", 0x10000);
    const element before = buf;
    const uint32_t valid = h->valid;
    if (!c.none) h->valid = 0;
    memory_module *used = c.none ? nullptr : h;
    msg_log_clear();
    ix_outcome o{};
    const int64_t found = c.op == how::best    ? ixbest_ex(db_, used, buf.data(), &o)
                          : c.op == how::exact ? ixexac_ex(db_, used, buf.data(), &o)
                                               : ixstep_ex(db_, used, buf.data(), 0, &o);
    h->valid = valid;
    EXPECT_EQ(found, 0);
    EXPECT_EQ(o.status, ix_status_failed);
    EXPECT_TRUE(logged("Index not open")) << (msg_log_count() ? msg_log_text(0) : "no message");
    EXPECT_EQ(buf, before);
    EXPECT_EQ(ixbest_ex(db_, h, buf.data(), &o), 0x10000);
    EXPECT_EQ(o.status, ix_status_ok);
  }
}

// A damaged block is told once, in plain words naming the file as it was opened, however often
// it is met; each such block counts once towards the damage the host ends with.
TEST_F(IndexSearch, DamageIsToldOncePerBlockAndCounted) {
  build(false);
  memory_module *h = a_.get();
  const int64_t at = ix_desc_root_dma(ix_handle_desc(h));
  uint8_t b[ix_block_size];
  ASSERT_TRUE(torin(db_, low_word(at), high_word(at), ix_block_size, b));
  ix_block_set_used(b, 5000);
  ASSERT_EQ(torout(db_, low_word(at), high_word(at), ix_block_size, b), 1);
  msg_log_clear();
  const int32_t counted = rec_damage_count();
  for (int i = 0; i < 3; ++i) {
    element buf = make_element(h, "ADAMS", 0);
    ix_outcome o{};
    EXPECT_EQ(ixbest_ex(db_, h, buf.data(), &o), 0);
    EXPECT_EQ(o.status, ix_status_failed);
  }
  int told = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    told += std::string(msg_log_text(i)).find("is damaged") != std::string::npos;
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(logged(
      ("The database " + std::string(rec_db_path(db_)) + " is damaged: the index 1").c_str()));
  EXPECT_TRUE(logged(("its block at byte " + std::to_string(at) + ")").c_str()));
  EXPECT_TRUE(logged("Restore the database from a backup"));
  EXPECT_EQ(rec_damage_count(), counted + 1);
}

}  // namespace
