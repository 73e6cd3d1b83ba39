// Rebuilding an index: the old tree's blocks go back to the free chains, the root becomes an
// empty leaf (made when the index had none), and the keys of every record of the file are
// inserted again.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "record/format.h"
#include "record/index_search.h"
#include "record/record.h"

namespace {

constexpr int32_t key_buffer = 300;  // as the record writer builds keys
constexpr int32_t word_buffer = 9999;

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

std::string num(int64_t v) {
  return std::to_string(v);
}

bool write_header_word(int16_t db, int64_t pos, int64_t v) {
  uint8_t b[8];
  put_i64le(b, v);
  if (PWS *w = rec_pws()) w->pws_flags10 |= pws10_header_write;
  return torout(db, low_word(pos), high_word(pos), sizeof b, b) == 1;
}

// A block of the old tree becomes a 4096-byte free block (rcfre files it by its size word).
void free_block(int16_t db, int64_t dma) {
  uint8_t head[16] = {};
  put_i32le(head, ix_block_size);
  if (torout(db, low_word(dma), high_word(dma), sizeof head, head) == 1) rcfre(db, dma);
}

// Every block below the root, children before their parents; a block reached twice (damage)
// is taken once.
void collect_blocks(int16_t db, int64_t dma, uint32_t K, int depth,
                    std::unordered_set<int64_t> &seen, std::vector<int64_t> &out) {
  if (depth >= static_cast<int>(ix_path_levels)) return;
  uint8_t b[ix_block_size];
  if (!torin(db, low_word(dma), high_word(dma), ix_block_size, b)) return;
  if (!ix_block_is_branch(b) || !ix_block_used_sound(ix_block_used_bytes(b))) return;
  const uint32_t l = ix_element_size(K, true);
  for (uint32_t off = ix_block_first; off + l <= ix_block_used_bytes(b); off += l) {
    const int64_t child = ix_element_child(b + off, K);
    if (child < db_header_bytes || (child & 1) || !seen.insert(child).second) continue;
    collect_blocks(db, child, K, depth + 1, seen, out);
    out.push_back(child);
  }
}

// Writes an empty root leaf at dma, its change counter raised past what steps have seen.
bool empty_root(int16_t db, int64_t dma, uint32_t K, uint32_t counter) {
  uint8_t b[ix_block_size] = {};
  ix_block_set_used(b, ix_block_first);
  ix_block_set_info(b, false, static_cast<uint16_t>(K));
  ix_block_set_change_counter(b, counter);
  return ix_write_block(db, dma, b);
}

// Inserts every key of one record.
void insert_keys(int16_t db, memory_module *h, memory_module *rec, char *words, int *failed) {
  uint8_t key[key_buffer];
  word_state_reset();
  uint16_t ordinal = 1, repeat = 0;
  for (;;) {
    const uint16_t r = bldkey(rec, key, h, &ordinal, &repeat, key_buffer, words, word_buffer);
    if (r == ix_key_built && !ixela(db, h, key)) ++*failed;
    if (word_state_get()->word_list_built) {
      if (r == ix_key_none) break;
      continue;
    }
    if (!repeat || r == ix_key_none || ++ordinal == 0) break;
  }
  word_state_reset();
}

}  // namespace

extern "C" {

int32_t idx_setup(int16_t db, int32_t file32, memory_module *definition, int16_t index,
                  const char *name) {
  // The file number is the low half: callers pass a 32-bit word of the dictionary key.
  const uint16_t file = static_cast<uint16_t>(file32 & 0xFFFF);
  const std::string what =
      "Can't rebuild index " + num(index) + " of table " + (name ? name : "") + ", file=" + num(db);
  global_block *g = globals_block();
  if (db < 1 || db > rec_db_highest || !g->db_handle[db] || file == 0) {
    msg_show(msg_engine_fault, what.c_str());
    return idx_failed;
  }
  const bool dictionary = file == 1;
  module_ptr owned;
  memory_module *h = nullptr;
  if (dictionary) {
    h = static_cast<memory_module *>(index == 1   ? g->dd_name_index[db]
                                     : index == 2 ? g->dd_number_index[db]
                                                  : nullptr);
  } else {
    owned.reset(idx_file_index(db, definition, index));
    h = owned.get();
  }
  uint8_t *d = h ? ix_handle_desc(h) : nullptr;
  if (!d || ix_desc_key_length(d) == 0 || ix_desc_key_length(d) > ix_key_max) {
    msg_show(msg_engine_fault, what.c_str());
    return idx_failed;
  }
  const uint32_t K = ix_desc_key_length(d);
  const int16_t blocks_db = ix_database(db, d);

  int64_t root = ix_desc_root_dma(d);
  if (root == 0) {
    root = bktalc(blocks_db);
    if (!root || !empty_root(blocks_db, root, K, 0)) return idx_failed;
    ix_desc_set_root_dma(d, root);
    const bool stored =
        dictionary ? write_header_word(db, (index == 1 ? hdr_dd_name : hdr_dd_number) + 8, root)
                   : fld_put_dint(definition, idx_def_field, index, low_word(root),
                                  high_word(root)) == fld_ok;
    if (!stored) {
      msg_show(msg_engine_fault, what.c_str());
      return idx_failed;
    }
  }
  // Other workstations keep off the index while it is rebuilt.
  if (!ixlok(db, h)) return idx_failed;
  uint8_t top[ix_block_size];
  uint32_t counter = 0;
  if (ix_read_block(blocks_db, root, top)) {
    counter = ix_block_change_counter(top) + 1;
    std::unordered_set<int64_t> seen{root};
    std::vector<int64_t> old;
    collect_blocks(blocks_db, root, K, 0, seen, old);
    for (int64_t b : old) free_block(blocks_db, b);
  }
  for (uint32_t i = 0; i < ix_path_levels; ++i) ix_path_put(d, i, {0, 0, 0});
  if (!empty_root(blocks_db, root, K, counter)) {
    ixunlok(db, h);
    return idx_failed;
  }
  ix_desc_set_root_counter(d, counter);

  std::vector<char> words(word_buffer);
  int failed = 0;
  std::unordered_set<int64_t> walked;
  for (int64_t ml = mlfirst(db, static_cast<int16_t>(file)); ml && walked.insert(ml).second;
       ml = mlget(db, ml, 1)) {
    module_ptr rec(rcredf(db, low_word(ml), high_word(ml), file));
    if (rec) insert_keys(db, h, rec.get(), words.data(), &failed);
  }
  ixunlok(db, h);
  if (idx_state *s = idx_state_get()) ++s->indexes_rebuilt;
  if (failed) {
    msg_show(msg_engine_fault, (what + ", keys not stored: " + num(failed)).c_str());
    return idx_failed;
  }
  return idx_ok;
}

int32_t idx_rebuild_all(int16_t db) {
  global_block *g = globals_block();
  if (db < 1 || db > rec_db_highest || !g->db_handle[db]) return idx_failed;
  int32_t rc = idx_ok;
  for (int16_t k = 1; k <= 2; ++k)
    if (idx_setup(db, 1, nullptr, k, "DD") != idx_ok) rc = idx_failed;
  if (rc != idx_ok) return rc;  // without the dictionary no table is found again
  std::unordered_set<int64_t> walked;
  for (int64_t ml = mlfirst(db, 1); ml && walked.insert(ml).second; ml = mlget(db, ml, 1)) {
    module_ptr def(rcredlf(db, low_word(ml), high_word(ml), 1));  // locked: it may be written
    uint8_t b[2] = {};
    if (!def || !fld_raw_copy(def.get(), idx_def_file_item, b, 2)) continue;
    const uint16_t file = get_u16le(b);
    if (file <= 1) continue;
    const std::string name = fld_text(def.get(), 1, 1);
    bool any = false;
    for (int16_t k = 1; k <= idx_max_indexes; ++k) {
      module_ptr probe(idx_file_index(db, def.get(), k));
      if (!probe) break;
      probe.reset();
      if (idx_setup(db, file, def.get(), k, name.c_str()) != idx_ok) rc = idx_failed;
      any = true;
    }
    // A root made for an index that had none is kept in the definition.
    if (any && !rcwrt(db, def.get())) rc = idx_failed;
  }
  return rc;
}

}  // extern "C"
