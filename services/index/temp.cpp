// Temporary indexes: indexes of this workstation alone, kept in the temporary index library
// (database 23) for as long as a program needs them, filled and walked with the engine's index
// calls and given back whole when released.
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/index.h"
#include "record/format.h"
#include "record/index_search.h"
#include "record/record.h"

namespace {

// The temporary indexes alive in the process, each with the library file it was made in: a
// library closed or made again since holds other blocks at its places.
std::mutex live_lock;
std::unordered_map<const memory_module *, const win_file *> live;

bool write_block(int64_t dma, const uint8_t *b) {
  return ix_write_block(ix_temp_database, dma, b);
}

// Opens the library when nobody has yet. Its file is this process's alone and no one opens
// it by name again, so its name goes at once: the blocks live on in the open file, and a
// process that dies leaves no file behind.
bool library_open() {
  global_block *g = globals_block();
  if (g->db_handle[ix_temp_database]) return true;
  make_tmpidx_lib();
  if (!g->db_handle[ix_temp_database]) return false;
  const char *path = rec_db_path(ix_temp_database);
  if (path && *path) delete_file(path);
  return true;
}

// Every block of the tree under dma, children before their parents, dma last; a block reached
// twice (damage) is taken once.
void collect(int64_t dma, uint32_t K, int depth, std::unordered_set<int64_t> &seen,
             std::vector<int64_t> &out) {
  if (depth >= static_cast<int>(ix_path_levels)) return;
  uint8_t b[ix_block_size];
  if (ix_read_block(ix_temp_database, dma, b) && ix_block_is_branch(b) &&
      ix_block_used_sound(ix_block_used_bytes(b))) {
    const uint32_t l = ix_element_size(K, true);
    for (uint32_t off = ix_block_first; off + l <= ix_block_used_bytes(b); off += l) {
      const int64_t child = ix_element_child(b + off, K);
      if (child < db_header_bytes || (child & 1) || !seen.insert(child).second) continue;
      collect(child, K, depth + 1, seen, out);
    }
  }
  out.push_back(dma);
}

// A block becomes a 4096-byte free block of the library (rcfre files it by its size word).
void free_block(int64_t dma) {
  uint8_t head[16] = {};
  put_i32le(head, ix_block_size);
  if (torout(ix_temp_database, low_word(dma), high_word(dma), sizeof head, head) == 1)
    rcfre(ix_temp_database, dma);
}

}  // namespace

extern "C" {

memory_module *idx_temp_create(const char *layout) {
  idx_layout parsed;
  if (!idx_parse_layout(layout, &parsed)) {
    msg_show(msg_engine_fault, "Temporary index has an invalid description");
    return nullptr;
  }
  if (!library_open()) return nullptr;
  const int64_t root = bktalc(ix_temp_database);
  if (!root) return nullptr;
  uint8_t b[ix_block_size] = {};
  ix_block_set_used(b, ix_block_first);
  ix_block_set_info(b, false, static_cast<uint16_t>(parsed.key_length));
  if (!write_block(root, b)) {
    free_block(root);
    return nullptr;
  }
  memory_module *h = ix_handle_new();
  if (!h) {
    free_block(root);
    return nullptr;
  }
  uint8_t *d = h->data;
  ix_desc_set_root_dma(d, root);
  d[ix_desc_key_len] = static_cast<uint8_t>(parsed.key_length);
  for (uint32_t i = 0; i < parsed.count; ++i) ix_segment_put(d, i, parsed.segments[i]);
  d[ix_desc_flags] |= ix_flag_temp_lib;
  std::lock_guard<std::mutex> hold(live_lock);
  live[h] = globals_block()->db_handle[ix_temp_database];
  return h;
}

int32_t idx_temp_release(memory_module *h) {
  if (!h) return 0;
  const win_file *made_in = nullptr;
  {
    std::lock_guard<std::mutex> hold(live_lock);
    const auto it = live.find(h);
    if (it == live.end()) {
      // Not one of ours: a table's index is never taken apart here.
      msg_show(msg_engine_fault, "Not a temporary index");
      return 0;
    }
    made_in = it->second;
    live.erase(it);
  }
  uint8_t *d = ix_handle_desc(h);
  const int64_t root = d ? ix_desc_root_dma(d) : 0;
  if (root && made_in && globals_block()->db_handle[ix_temp_database] == made_in) {
    std::unordered_set<int64_t> seen{root};
    std::vector<int64_t> blocks;
    collect(root, ix_desc_key_length(d), 0, seen, blocks);
    for (int64_t dma : blocks) free_block(dma);
  }
  if (d) ix_desc_set_root_dma(d, 0);
  sb_free_module(h);
  return 1;
}

}  // extern "C"
