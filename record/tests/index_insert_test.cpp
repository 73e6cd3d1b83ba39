// Index element insert and delete: the split of a full root leaf at 204/205 elements, splits
// inside a block, separators rewritten when a leaf's last element goes, emptied blocks in free
// chain 7, the empty root, a missing key's messages, failed inserts, the one-level step of the
// outside index library, the index lock, and random inserts and deletes checked against a model
// and a walk of the whole tree.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "platform/win/file.h"
#include "record/index_search.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/tests/index_fixture.h"

namespace {

using namespace ix_test;

constexpr uint8_t split_key_len = 12;  // 20-byte elements: 204 fill a block
constexpr int leaf_capacity = 204;
constexpr int64_t first_ml = 0x10000;

class IndexInsert : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    db_ = open_new();
    h_.reset(new_text_index(db_, split_key_len, 5));
    root_ = ix_desc_root_dma(ix_handle_desc(h_.get()));
    msg_log_clear();
  }
  void TearDown() override {
    h_.reset();
    DbFixture::TearDown();
  }

  // The element of number i: key "K" and i in six digits, mlDMA first_ml + 2 i (ascending).
  element numbered(int i) {
    char k[16];
    std::snprintf(k, sizeof k, "K%06d", i);
    return make_element(h_.get(), k, first_ml + 2 * i);
  }
  void insert(int i) {
    element e = numbered(i);
    ASSERT_EQ(ixela(db_, h_.get(), e.data()), 1) << i;
  }
  int16_t remove(int i) {
    element e = numbered(i);
    return ixeld(db_, h_.get(), e.data(), 5, 1);
  }

  std::vector<uint8_t> block(int64_t dma) {
    std::vector<uint8_t> b(ix_block_size);
    EXPECT_TRUE(torin(db_, low_word(dma), high_word(dma), ix_block_size, b.data()));
    return b;
  }
  // The children of the root, in order.
  std::vector<int64_t> root_children() {
    auto r = block(root_);
    std::vector<int64_t> out;
    const uint32_t l = ix_element_size(split_key_len, true);
    for (uint32_t off = ix_block_first; off + l <= ix_block_used_bytes(r.data()); off += l)
      out.push_back(ix_element_child(r.data() + off, split_key_len));
    return out;
  }
  int count_in(int64_t dma) {
    auto b = block(dma);
    return static_cast<int>(ix_block_element_count(b.data(), split_key_len));
  }
  // The i-th element of a block, as text.
  std::string key_at(int64_t dma, int i) {
    auto b = block(dma);
    const uint32_t l = ix_element_size(split_key_len, ix_block_is_branch(b.data()));
    return key_text(h_.get(), b.data() + ix_block_first + i * l);
  }
  void expect_sound(int elements) {
    const tree_shape s = walk_tree(db_, h_.get());
    EXPECT_EQ(s.fault, "");
    EXPECT_EQ(static_cast<int>(s.elements.size()), elements);
    EXPECT_EQ(ix_desc_root_dma(ix_handle_desc(h_.get())), root_) << "the root keeps its DMA";
    EXPECT_EQ(test_freechains(db_), 1);
  }

  int16_t db_ = 0;
  handle_ptr h_;
  int64_t root_ = 0;
};

// Ascending inserts fill the root leaf with 204 elements; the 205th pushes the root down into
// a branch with two children: all 204 on the left, the new one alone on the right.
TEST_F(IndexInsert, RootLeafSplitsAtTheBlockBoundary) {
  const uint32_t counter = ix_block_change_counter(block(root_).data());
  for (int i = 0; i < leaf_capacity; ++i) insert(i);
  auto r = block(root_);
  EXPECT_FALSE(ix_block_is_branch(r.data()));
  EXPECT_EQ(ix_block_used_bytes(r.data()), 4084);
  EXPECT_EQ(ix_block_change_counter(r.data()), counter) << "inserts within the leaf leave it";

  insert(leaf_capacity);
  r = block(root_);
  EXPECT_TRUE(ix_block_is_branch(r.data()));
  EXPECT_EQ(ix_block_key_length(r.data()), split_key_len);
  EXPECT_EQ(ix_block_change_counter(r.data()), counter + 1) << "a root split raises the counter";
  const auto kids = root_children();
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(count_in(kids[0]), leaf_capacity);
  EXPECT_EQ(count_in(kids[1]), 1);
  EXPECT_EQ(key_at(kids[1], 0), "K000204");
  EXPECT_EQ(key_at(root_, 0), "K000203") << "the left leaf's separator is its last element";
  EXPECT_EQ(key_at(root_, 1), "K000204");
  expect_sound(leaf_capacity + 1);
}

// Inserting into the middle of a full leaf: a new block becomes the left neighbour with the
// lower part and the new element; the upper part stays in place under its old separator.
TEST_F(IndexInsert, SplitInsideABlockMovesTheLowerPartLeft) {
  for (int i = 0; i < leaf_capacity; ++i) insert(2 * i);  // even numbers: room between them
  insert(2 * 50 + 1);
  const auto kids = root_children();
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(count_in(kids[0]), 51 + 1);
  EXPECT_EQ(count_in(kids[1]), leaf_capacity - 51);
  EXPECT_EQ(key_at(kids[0], 51), "K000101") << "the new element closes the left block";
  EXPECT_EQ(key_at(kids[1], 0), "K000102");
  EXPECT_EQ(key_at(root_, 1), "K000406") << "the right block keeps the old separator";
  expect_sound(leaf_capacity + 1);
}

// Deleting a leaf's last element rewrites the separator above it; deleting a non-root leaf's
// only element puts the leaf into free chain 7 and takes its separator out; deleting the last
// element of the index leaves an empty root leaf.
TEST_F(IndexInsert, DeletesRewriteSeparatorsAndReleaseBlocks) {
  for (int i = 0; i <= leaf_capacity; ++i) insert(i);
  auto kids = root_children();
  ASSERT_EQ(kids.size(), 2u);

  ASSERT_EQ(remove(leaf_capacity - 1), 1);  // the left leaf's last
  EXPECT_EQ(key_at(root_, 0), "K000202");
  expect_sound(leaf_capacity);

  const std::vector<int64_t> chain_before = free_chain(db_, 7);
  ASSERT_EQ(remove(leaf_capacity), 1);  // the right leaf's only element
  kids = root_children();
  ASSERT_EQ(kids.size(), 1u);
  const std::vector<int64_t> chain = free_chain(db_, 7);
  ASSERT_EQ(chain.size(), chain_before.size() + 1);
  const auto freed = block(chain[0]);
  EXPECT_EQ(get_i32le(freed.data()), -1);
  EXPECT_EQ(get_u32le(freed.data() + 16), 4096u);
  EXPECT_EQ(get_i64le(freed.data() + 8), chain_before.empty() ? 0 : chain_before[0]);
  expect_sound(leaf_capacity - 1);

  for (int i = 0; i < leaf_capacity - 1; ++i) ASSERT_EQ(remove(i), 1) << i;
  auto r = block(root_);
  EXPECT_EQ(ix_block_used_bytes(r.data()), 4);
  EXPECT_FALSE(ix_block_is_branch(r.data()));
  EXPECT_EQ(free_chain(db_, 7).size(), chain.size() + 1) << "the last leaf went too";
  expect_sound(0);
  // An empty index takes elements again.
  insert(7);
  expect_sound(1);
  EXPECT_EQ(msg_log_count(), 0) << (msg_log_count() ? msg_log_text(0) : "");
}

// A key that is not there: 0 and two messages, the second listing the element in hexadecimal.
TEST_F(IndexInsert, MissingKeyGivesItsTwoMessages) {
  insert(1);
  element e = make_element(h_.get(), "AB", 0x1234);
  EXPECT_EQ(ixeld(db_, h_.get(), e.data(), 5, 3), 0);
  ASSERT_EQ(msg_log_count(), 2);
  EXPECT_STREQ(msg_log_text(0), "Can't delete index element - key not found (file 5, index 3)");
  EXPECT_EQ(msg_log_flags(0), 4u);
  EXPECT_STREQ(msg_log_text(1),
               "Key was: 41 42 00 00 00 00 00 00 00 00 00 00 34 12 00 00 00 00 00 00 ");
  EXPECT_EQ(msg_log_flags(1), 2u);
  expect_sound(1);
}

// An insert whose step fails answers 0 (so the record writer can report it); the same element
// twice is stored once.
TEST_F(IndexInsert, FailedInsertAnswersZeroAndDuplicatesAreStoredOnce) {
  insert(1);
  insert(1);
  expect_sound(1);
  uint8_t b[ix_block_size];
  ASSERT_TRUE(torin(db_, low_word(root_), high_word(root_), ix_block_size, b));
  ix_block_set_used(b, 4094);  // damage: a used count that cannot be walked
  ASSERT_EQ(torout(db_, low_word(root_), high_word(root_), ix_block_size, b), 1);
  element e = numbered(2);
  EXPECT_EQ(ixela(db_, h_.get(), e.data()), 0);
  EXPECT_TRUE(logged("Can't read index block"));

  struct refusal {
    const char *name;
    void (*spoil)(uint8_t *d);
    const char *text;
  };
  const refusal refusals[] = {
      {"no root", [](uint8_t *d) { ix_desc_set_root_dma(d, 0); }, "Index doesn't exist"},
      {"key too long", [](uint8_t *d) { d[ix_desc_key_len] = 249; }, "Index element size error"},
  };
  for (const auto &r : refusals) {
    SCOPED_TRACE(r.name);
    handle_ptr bad(same_index(h_.get()));
    r.spoil(ix_handle_desc(bad.get()));
    msg_log_clear();
    EXPECT_EQ(ixela(db_, bad.get(), e.data()), 0);
    EXPECT_TRUE(logged(r.text));
  }
  msg_log_clear();
  EXPECT_EQ(ixela(db_, nullptr, e.data()), 0);
  EXPECT_TRUE(logged("Index not open"));
}

// The one-level step of the outside index library: 0 inside a block, 1 when the element ends
// its block (carrying the block as child), 2 when the block split (carrying the new child).
TEST_F(IndexInsert, PutkeyResults) {
  for (int i = 0; i < 10; ++i) insert(2 * i);
  struct putkey_case {
    const char *name;
    int number;    // the element put
    int16_t mode;  // 2 insert, else replace
    int16_t result;
    int64_t child;  // expected child DMA in the element (0: not tested)
  };
  const putkey_case cases[] = {
      {"insert inside the block", 5, 2, 0, 0},
      {"insert above every element", 99, 2, 1, -1},
      {"replace the last element", 99, 0, 1, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    element e = numbered(c.number);
    element probe = e;
    ixbest(db_, h_.get(), probe.data());  // positions the path
    int16_t level = 0;
    EXPECT_EQ(putkey(db_, c.mode, e.data(), h_.get(), &level), c.result);
    if (c.child == -1) {
      EXPECT_EQ(ix_element_child(e.data(), split_key_len), root_);
    }
  }
  EXPECT_EQ(walk_tree(db_, h_.get()).fault, "");

  // A full root: pushed down and split; the caller inserts the returned element above.
  for (int i = 100; i < 100 + leaf_capacity - 12; ++i) insert(i);
  ASSERT_EQ(count_in(root_), leaf_capacity);
  element e = numbered(3);
  element probe = e;
  ixbest(db_, h_.get(), probe.data());
  int16_t level = 0;
  ASSERT_EQ(putkey(db_, 2, e.data(), h_.get(), &level), 2);
  EXPECT_EQ(level, 1) << "the root was pushed down";
  auto r = block(root_);
  EXPECT_TRUE(ix_block_is_branch(r.data()));
  level = 0;
  EXPECT_EQ(putkey(db_, 2, e.data(), h_.get(), &level), 0);
  const tree_shape s = walk_tree(db_, h_.get());
  EXPECT_EQ(s.fault, "");
  EXPECT_EQ(s.elements.size(), size_t(leaf_capacity + 1));
}

// ixlok holds the byte at the complement of the root's DMA against other workstations until
// ixunlok.
TEST_F(IndexInsert, IndexLockHoldsTheRootsByte) {
  int err = 0;
  win_file *other = win_file_open(path("ACME.DB").c_str(), win_open_read | win_open_write, &err);
  ASSERT_NE(other, nullptr);
  const int64_t pos = lock_high_pos(root_);
  ASSERT_GE(pos, 0);
  EXPECT_EQ(win_file_lock_test(other, pos, 1, 1), win_ok);
  EXPECT_EQ(ixlok(db_, h_.get()), 1);
  EXPECT_EQ(win_file_lock_test(other, pos, 1, 1), win_err_lock);
  EXPECT_TRUE(ix_desc_flag_bits(ix_handle_desc(h_.get())) & ix_flag_held);
  EXPECT_EQ(ixunlok(db_, h_.get()), 1);
  EXPECT_EQ(win_file_lock_test(other, pos, 1, 1), win_ok);
  EXPECT_FALSE(ix_desc_flag_bits(ix_handle_desc(h_.get())) & ix_flag_held);
  win_file_close(other);
}

// Thousands of random inserts and deletes, each run against a model of the elements; the
// whole tree is walked at intervals: order, separators, block fill, every element reachable,
// released blocks only in chain 7. Long keys make a deep tree of few elements.
TEST_F(IndexInsert, RandomInsertsAndDeletesKeepTheTreeSound) {
  struct run_case {
    uint8_t key_len;
    int ops;
    int key_range;  // keys drawn from this many texts, so equal keys are common
    int grow_pct;   // share of the operations that insert
    int min_depth;  // levels the tree must reach on the way
    int bracket;    // operations a bracket holds (0: none); each fifth bracket fails
  };
  // The longest keys (248 bytes: 15 elements a block) make a tree four levels deep. In brackets
  // the operations find the blocks the bracket already changed in its own pages.
  const run_case runs[] = {{12, 6000, 900, 60, 2, 0},
                           {248, 9000, 3000, 72, 4, 0},
                           {12, 6000, 900, 70, 2, 97},
                           {248, 6000, 3000, 72, 3, 61}};
  for (const auto &run : runs) {
    SCOPED_TRACE(std::to_string(run.key_len) + " bracket " + std::to_string(run.bracket));
    handle_ptr h(new_text_index(db_, run.key_len, 5));
    handle_ptr other(same_index(h.get()));
    std::mt19937 rng(run.key_len);
    std::multiset<std::pair<std::string, int64_t>> model;
    std::vector<std::pair<std::string, int64_t>> present;
    int64_t next_ml = 0x40000;
    int deepest = 0;
    // The model as the open bracket began, and whether that bracket is to fail.
    std::multiset<std::pair<std::string, int64_t>> model_before;
    std::vector<std::pair<std::string, int64_t>> present_before;
    int brackets = 0;
    bool doomed = false;
    for (int op = 0; op < run.ops; ++op) {
      if (run.bracket && op % run.bracket == 0) {
        ASSERT_EQ(start_delayed_write(), 0);
        model_before = model;
        present_before = present;
        doomed = ++brackets % 5 == 0;
      }
      // Both handles change the index, as two workstations would.
      memory_module *by = (op % 3 == 0) ? other.get() : h.get();
      const bool grow = present.empty() || static_cast<int>(rng() % 100) < run.grow_pct;
      if (grow) {
        const std::string key = "R" + std::to_string(rng() % run.key_range);
        const int64_t ml = next_ml += 2;
        element e = make_element(h.get(), key, ml);
        ASSERT_EQ(ixela(db_, by, e.data()), 1) << op;
        model.insert({key, ml});
        present.push_back({key, ml});
      } else if (rng() % 20 == 0 && !run.bracket) {  // a failed delete fails its bracket
        element e = make_element(h.get(), "R-missing", 0x2);
        ASSERT_EQ(ixeld(db_, by, e.data(), 5, 1), 0) << op;
      } else {
        const size_t i = rng() % present.size();
        element e = make_element(h.get(), present[i].first, present[i].second);
        ASSERT_EQ(ixeld(db_, by, e.data(), 5, 1), 1) << op;
        model.erase(model.find(present[i]));
        present[i] = present.back();
        present.pop_back();
      }
      if (run.bracket && !present.empty()) {
        // Inside the bracket a search finds what the bracket wrote.
        const auto &p = present[rng() % present.size()];
        element e = make_element(h.get(), p.first, 0);
        ASSERT_NE(ixexac(db_, by, e.data()), 0) << op;
      }
      if (run.bracket && (op % run.bracket == run.bracket - 1 || op + 1 == run.ops)) {
        if (doomed) {
          rec_op_scope failing(db_);
          failing.fail();
        }
        const int32_t ended = end_delayed_write();
        ASSERT_EQ(ended, doomed ? 1 : 0) << op;
        if (doomed) {
          // Nothing of a failed bracket stays.
          model = model_before;
          present = present_before;
        }
      }
      if ((op % 500 == 499 && !run.bracket) || op + 1 == run.ops ||
          (run.bracket && op % run.bracket == run.bracket - 1 && brackets % 4 <= 1)) {
        const tree_shape s = walk_tree(db_, h.get());
        ASSERT_EQ(s.fault, "") << op;
        ASSERT_EQ(s.elements.size(), model.size()) << op;
        size_t i = 0;
        for (const auto &m : model) {
          const auto &e = s.elements[i++];
          ASSERT_EQ(key_text(h.get(), e.data()), m.first) << op;
          ASSERT_EQ(mldma_of(h.get(), e.data()), m.second) << op;
        }
        const std::vector<int64_t> chain = free_chain(db_, 7);
        for (int64_t b : s.blocks)
          ASSERT_EQ(std::count(chain.begin(), chain.end(), b), 0) << "a tree block is free";
        ASSERT_EQ(test_freechains(db_), 1) << op;
        deepest = std::max(deepest, s.depth);
      }
    }
    EXPECT_GE(deepest, run.min_depth);
    // Stepping the whole index from either end gives the model's order.
    element buf{};
    std::vector<int64_t> seen;
    for (int64_t r = ixstep(db_, h.get(), buf.data(), 1); r;
         r = ixstep(db_, h.get(), buf.data(), 1))
      seen.push_back(r);
    std::vector<int64_t> want;
    for (const auto &m : model) want.push_back(m.second);
    EXPECT_EQ(seen, want);
    msg_log_clear();
  }
}

}  // namespace
