// Test support for the index tests: empty text indexes, a second handle of one as another
// workstation holds it, elements built from key texts, and a walk of the whole tree that
// checks its shape.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/rt/memory_module.h"
#include "record/index_search.h"
#include "record/tests/engine_fixture.h"

namespace ix_test {

using element = std::array<uint8_t, 300>;

// A new empty index of db over one text segment of width key_len (the key length), as index
// 1 of file. The handle belongs to the caller (sb_free_module).
inline memory_module *new_text_index(int16_t db, uint8_t key_len, uint16_t file) {
  return make_test_index(db, file, 1, {{1, ix_kind_text, key_len}}, key_len);
}

// A second handle of the same index with a search path of its own, as another workstation
// holds one.
inline memory_module *same_index(memory_module *h) {
  memory_module *o = ix_handle_new();
  std::memcpy(ix_handle_desc(o), ix_handle_desc(h), ix_desc_size);
  for (uint32_t i = 0; i < ix_path_levels; ++i) ix_path_put(ix_handle_desc(o), i, {0, 0, 0});
  return o;
}

inline uint32_t key_len(memory_module *h) {
  return ix_desc_key_length(ix_handle_desc(h));
}

inline element make_element(memory_module *h, const std::string &text, int64_t mldma) {
  element e{};
  const uint32_t K = key_len(h);
  for (size_t i = 0; i < text.size() && i < K; ++i) e[i] = static_cast<uint8_t>(text[i]);
  ix_element_set_mldma(e.data(), K, mldma);
  return e;
}

inline std::string key_text(memory_module *h, const uint8_t *e) {
  const uint32_t K = key_len(h);
  std::string s;
  for (uint32_t i = 0; i < K && e[i]; ++i) s += static_cast<char>(e[i]);
  return s;
}

inline int64_t mldma_of(memory_module *h, const uint8_t *e) {
  return ix_element_mldma(e, key_len(h));
}

// What a walk of the whole tree found: empty fault when the tree is sound.
struct tree_shape {
  std::string fault;
  std::vector<std::vector<uint8_t>> elements;  // every leaf element in order (K + 8 bytes)
  std::vector<size_t> leaf_start;              // index in elements of each leaf's first one
  std::vector<size_t> leaf_size;
  std::vector<int64_t> blocks;  // every block of the tree
  int depth = 0;                // levels, the root's included
};

namespace detail {

inline void visit(int16_t db, memory_module *h, int64_t dma, int depth, const uint8_t *sep,
                  tree_shape &s) {
  if (!s.fault.empty()) return;
  const uint32_t K = key_len(h);
  if (std::find(s.blocks.begin(), s.blocks.end(), dma) != s.blocks.end()) {
    s.fault = "block " + std::to_string(dma) + " reached twice";
    return;
  }
  s.blocks.push_back(dma);
  std::vector<uint8_t> b(ix_block_size);
  if (!torin(db, low_word(dma), high_word(dma), ix_block_size, b.data())) {
    s.fault = "unreadable block " + std::to_string(dma);
    return;
  }
  const uint16_t used = ix_block_used_bytes(b.data());
  const bool branch = ix_block_is_branch(b.data());
  const uint32_t l = ix_element_size(K, branch);
  if (!ix_block_used_sound(used) || (used - ix_block_first) % l != 0) {
    s.fault = "used count " + std::to_string(used) + " of block " + std::to_string(dma);
    return;
  }
  if (ix_block_key_length(b.data()) != K) {
    s.fault = "key length of block " + std::to_string(dma);
    return;
  }
  const uint32_t n = (used - ix_block_first) / l;
  if (sep && n == 0) {
    s.fault = "empty block " + std::to_string(dma) + " below the root";
    return;
  }
  if (sep && std::memcmp(b.data() + used - l, sep, K + ix_mldma_size) != 0) {
    s.fault = "separator of block " + std::to_string(dma) + " is not its last element";
    return;
  }
  if (!branch) {
    if (s.depth && s.depth != depth + 1) {
      s.fault = "leaves at different depths";
      return;
    }
    s.depth = depth + 1;
    s.leaf_start.push_back(s.elements.size());
    s.leaf_size.push_back(n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t *p = b.data() + ix_block_first + i * l;
      s.elements.emplace_back(p, p + K + ix_mldma_size);
    }
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t *p = b.data() + ix_block_first + i * l;
    visit(db, h, ix_element_child(p, K), depth + 1, p, s);
  }
}

}  // namespace detail

// Walks the tree from its root: every block sound and reached once, each separator its
// child's last element, all leaves at one depth, no block below the root empty, the elements
// in strictly ascending order.
inline tree_shape walk_tree(int16_t db, memory_module *h) {
  tree_shape s;
  detail::visit(db, h, ix_desc_root_dma(ix_handle_desc(h)), 0, nullptr, s);
  for (size_t i = 1; s.fault.empty() && i < s.elements.size(); ++i) {
    if (str_compare_key(s.elements[i - 1].data(), s.elements[i].data(), h) >= 0)
      s.fault = "elements " + std::to_string(i - 1) + " and " + std::to_string(i) + " out of order";
  }
  return s;
}

// The blocks of free chain c of db, head first.
inline std::vector<int64_t> free_chain(int16_t db, int c) {
  std::vector<int64_t> out;
  uint8_t b[32];
  if (!torin(db, low_word(hdr_free_chain(c)), 0, 8, b)) return out;
  for (int64_t at = get_i64le(b); at && out.size() < 100000; at = get_i64le(b + 8)) {
    out.push_back(at);
    if (!torin(db, low_word(at), high_word(at), 32, b)) break;
  }
  return out;
}

}  // namespace ix_test

// Frees an index handle when it goes out of scope.
struct handle_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using handle_ptr = std::unique_ptr<memory_module, handle_free>;
