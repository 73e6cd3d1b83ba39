// Test support for record writes and the indexes they keep: empty indexes made in a database and
// listed in the standard-file cache as a file's indexes, records built from field texts, the
// elements of an index read straight from its blocks, and the integrity check as an assertion.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/integrity.h"
#include "record/lock.h"
#include "record/reads.h"
#include "record/writes.h"
#include "testsupport/db_fixture.h"

// One key segment of a test index.
struct test_segment {
  int16_t field;   // field number
  uint16_t flags;  // kind and ix_seg_* bits
  uint16_t width;  // bytes in the key
};

// A handle over an index that already exists (another process's view of it).
inline memory_module *open_test_index(uint16_t file, uint16_t index, int64_t root,
                                      const std::vector<test_segment> &segments, uint8_t key_len) {
  memory_module *h = ix_handle_new();
  uint8_t *d = ix_handle_desc(h);
  put_u16le(d + ix_desc_file, file);
  put_u16le(d + ix_desc_index, index);
  ix_desc_set_root_dma(d, root);
  d[ix_desc_key_len] = key_len;
  uint32_t k = 0;
  for (const test_segment &s : segments)
    ix_segment_put(d, k++, ix_segment{s.field, s.flags, s.width, {}});
  return h;
}

// A new empty index (its root an empty leaf) of file, index number index, in db. The handle
// belongs to the caller.
inline memory_module *make_test_index(int16_t db, uint16_t file, uint16_t index,
                                      const std::vector<test_segment> &segments, uint8_t key_len) {
  const int64_t root = bktalc(db);
  EXPECT_NE(root, 0);
  uint8_t block[ix_block_size] = {};
  ix_block_set_used(block, ix_block_first);
  ix_block_set_info(block, false, key_len);
  EXPECT_EQ(torout(db, low_word(root), high_word(root), ix_block_size, block), 1);
  return open_test_index(file, index, root, segments, key_len);
}

// Lists handles as indexes 1, 2, ... of file in db through the first free standard-file group
// that keeps that many; false when none is free.
inline bool list_test_indexes(int16_t db, uint16_t file, const std::vector<memory_module *> &hs) {
  global_block *g = globals_block();
  for (int grp = 0; grp < gb_std_groups; ++grp) {
    std_file_group &s = g->std_files[grp];
    if (s.file_no[db] != 0 || gb_std_group_places[grp].indexes < hs.size()) continue;
    s.file_no[db] = file;
    for (size_t k = 0; k < hs.size(); ++k) s.index[k][db] = hs[k];
    return true;
  }
  return false;
}

inline void clear_test_indexes() {
  global_block *g = globals_block();
  std::memset(static_cast<void *>(g->std_files), 0, sizeof g->std_files);
}

// One leaf element: the key's text up to its first zero byte (within K) and the mlDMA.
using test_element = std::pair<std::string, int64_t>;

// Every leaf element of h in tree order, read straight from the blocks.
inline std::vector<test_element> test_index_elements(int16_t db, memory_module *h) {
  std::vector<test_element> out;
  const uint8_t *d = ix_handle_desc(h);
  const uint32_t K = ix_desc_key_length(d);
  auto visit = [&](auto &&self, int64_t dma, int depth) -> void {
    uint8_t b[ix_block_size];
    if (depth > 15 || !torin(db, low_word(dma), high_word(dma), ix_block_size, b)) return;
    const bool branch = ix_block_is_branch(b);
    const uint32_t l = ix_element_size(K, branch);
    const uint16_t used = ix_block_used_bytes(b);
    if (!ix_block_used_sound(used)) return;
    for (uint32_t at = ix_block_first; at + l <= used; at += l) {
      if (branch) {
        self(self, ix_element_child(b + at, K), depth + 1);
        continue;
      }
      std::string key;
      for (uint32_t i = 0; i < K && b[at + i]; ++i) key += static_cast<char>(b[at + i]);
      out.emplace_back(key, ix_element_mldma(b + at, K));
    }
  };
  visit(visit, ix_desc_root_dma(d), 0);
  return out;
}

// The element inserts and deletes made in h's index so far (counted from the first look).
inline int64_t test_index_changes(int16_t db, memory_module *h) {
  return rec_test_index_changes(db, ix_desc_root_dma(ix_handle_desc(h)));
}

// Success when the integrity check finds nothing; else the check's report.
inline ::testing::AssertionResult integrity_sound(int16_t db) {
  auto r = std::make_unique<rec_integrity_report>();
  if (rec_check_integrity(db, r.get()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << r->problems << " problem(s):\n" << r->text;
}

// A database of its own with the engine's tables, the lock table, the word-list state and the
// standard-file cache starting and ending empty; handles made by index() are released.
class EngineFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    clear_test_indexes();
    lock_table_reset();
    word_state_reset();
    db_ = open_new();
    pws_->db_number = static_cast<uint16_t>(db_);
  }
  void TearDown() override {
    clear_test_indexes();
    for (memory_module *h : handles_) sb_free_module(h);
    handles_.clear();
    lock_table_reset();
    DbFixture::TearDown();
  }

  // Makes the indexes of file and lists them; their handles, index 1 first.
  std::vector<memory_module *> index_file(
      uint16_t file, std::initializer_list<std::pair<std::vector<test_segment>, uint8_t>> layouts) {
    std::vector<memory_module *> hs;
    uint16_t k = 1;
    for (const auto &l : layouts) {
      memory_module *h = make_test_index(db_, file, k++, l.first, l.second);
      hs.push_back(h);
      handles_.push_back(h);
    }
    EXPECT_TRUE(list_test_indexes(db_, file, hs));
    return hs;
  }

  // A new record of file (rcalc) with the texts as fields 1, 2, ...
  memory_module *record(uint16_t file, std::initializer_list<std::string> fields) {
    memory_module *m = rcalc(db_, file);
    EXPECT_NE(m, nullptr);
    int16_t f = 1;
    for (const std::string &t : fields) EXPECT_EQ(fld_put(m, f++, 0, t.c_str()), fld_ok);
    return m;
  }
  // Writes a new record and releases its module: the mlDMA.
  int64_t write_new(uint16_t file, std::initializer_list<std::string> fields) {
    memory_module *m = record(file, fields);
    const int64_t ml = rcwrt(db_, m);
    EXPECT_GE(ml, db_header_bytes);
    sb_free_module(m);
    return ml;
  }
  memory_module *read_locked(int64_t ml) {
    memory_module *m = rcredl(db_, low_word(ml), high_word(ml));
    EXPECT_NE(m, nullptr) << ml;
    return m;
  }
  std::string field(memory_module *m, int16_t f) { return fld_text(m, f, 0); }

  int64_t header_i64(int64_t pos) {
    uint8_t b[8] = {};
    torin(db_, low_word(pos), high_word(pos), sizeof b, b);
    return get_i64le(b);
  }
  int64_t count_of(int file) { return header_i64(hdr_count(file)); }
  db_mle mle_at(int64_t ml) {
    uint8_t b[db_mle_bytes] = {};
    torin(db_, low_word(ml), high_word(ml), sizeof b, b);
    db_mle e{};
    fmt_mle_decode(b, &e);
    return e;
  }
  // True when a free chain starts with the block at dma.
  bool heads_a_free_chain(int64_t dma) {
    for (int i = 0; i < db_free_chains; ++i)
      if (header_i64(hdr_free_chain(i)) == dma) return true;
    return false;
  }
  std::vector<test_element> elements(memory_module *h) { return test_index_elements(db_, h); }

  int16_t db_ = 0;
  std::vector<memory_module *> handles_;
};
