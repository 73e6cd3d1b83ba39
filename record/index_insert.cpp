// Index element insert and delete: one element at a time, splitting full blocks (the root
// pushes its contents one level down and keeps its DMA), replacing the separators above a
// block whose last element changed, and returning emptied blocks to free chain 7; the one-level
// step of the outside index library and the workstation-wide index lock.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/rt/error.h"
#include "platform/win/thread.h"
#include "record/format.h"
#include "record/index_search.h"
#include "record/journal.h"
#include "record/lock.h"
#include "record/record.h"

namespace {

constexpr char msg_not_open[] = "Index not open";
constexpr char msg_no_index[] = "Index doesn't exist";
constexpr char msg_read_error[] = "Can't read index block";
constexpr char msg_size_error[] = "Index element size error";
constexpr char msg_pointer_error[] = "Index element pointer error";
constexpr char msg_too_large[] = "Block size too large";
constexpr char msg_no_block[] = "Can't allocate index block";

constexpr uint32_t work_size = 300;  // element buffers: K + 16 bytes at most
constexpr int32_t mode_insert = 2;   // putkey: insert; any other mode replaces

// The tests' count of element changes per index, kept once rec_test_index_changes was called.
struct index_changes {
  int16_t db;
  int64_t root;
  int64_t n;
};
std::atomic<bool> counting{false};
std::atomic<uint32_t> counts_word{0};
std::vector<index_changes> counts;

int64_t &count_of(int16_t db, int64_t root) {
  for (index_changes &c : counts)
    if (c.db == db && c.root == root) return c.n;
  counts.push_back({db, root, 0});
  return counts.back().n;
}

void count_change(int16_t db, const uint8_t *d) {
  if (!counting.load(std::memory_order_relaxed)) return;
  win_spin_lock(&counts_word);
  ++count_of(db, ix_desc_root_dma(d));
  win_spin_unlock(&counts_word);
}

// One change of one index: the handle, its descriptor and the database its blocks are in.
struct tree {
  int16_t db;
  memory_module *h;
  uint8_t *d;
  uint32_t K;
  mutable bool reshaped = false;  // a block was split, added or given back
};

void report(const tree &t, const char *text, int64_t dma = ix_report_no_block,
            const char *detail = "") {
  ix_report(msg_damage, t.db, t.h, text, dma, detail);
}

// The refusals shared by the changing calls: the descriptor, or null after the message.
uint8_t *checked_desc(int16_t db, memory_module *h, uint32_t key_max) {
  uint8_t *d = h && h->valid ? ix_handle_desc(h) : nullptr;
  if (!d) {
    ix_report(msg_damage, db, nullptr, msg_not_open, ix_report_no_block, "");
    return nullptr;
  }
  if (ix_desc_root_dma(d) == 0) {
    ix_report(msg_damage, db, h, msg_no_index, ix_report_no_block, "");
    return nullptr;
  }
  if (ix_desc_key_length(d) > key_max) {
    ix_report(msg_damage, db, h, msg_size_error, ix_report_no_block, "");
    return nullptr;
  }
  return d;
}

// An insert or delete that changed the tree's shape (a block split, added or given back)
// raises the root's change counter, so that steps in other handles find their place again. One
// that stayed within its leaf leaves it: a step finds such a change by the leaf's used bytes
// and the element at its place.
bool bump_counter(const tree &t) {
  const int64_t pos = ix_desc_root_dma(t.d) + ix_block_counter;
  uint8_t b[4];
  if (!torin(t.db, low_word(pos), high_word(pos), sizeof b, b)) {
    report(t, msg_read_error, ix_desc_root_dma(t.d), ", torin() err");
    return false;
  }
  const uint32_t n = get_u32le(b) + 1;
  ix_desc_set_root_counter(t.d, n);
  put_u32le(b, n);
  return torout(t.db, low_word(pos), high_word(pos), sizeof b, b) == 1;
}

int deepest_level(const uint8_t *d) {
  int level = -1;
  for (uint32_t i = 0; i < ix_path_levels; ++i) {
    if (ix_path_get(d, i).dma == 0) break;
    level = static_cast<int>(i);
  }
  return level;
}

void set_used(uint8_t *block, uint32_t used) {
  ix_block_set_used(block, static_cast<uint16_t>(used));
}

// An emptied block becomes a 4096-byte free block at the head of chain 7. rcfre files it
// under the allocator lock and lock key 4, so that no allocation of this process or another
// workstation is in the middle of the same chain.
void release_block(const tree &t, int64_t dma, const uint8_t *block) {
  uint8_t head[16];
  std::memcpy(head, block, sizeof head);
  put_i32le(head, ix_block_size);  // its size, as rcfre files it
  std::memset(head + 8, 0, 8);     // no record used the space
  if (torout(t.db, low_word(dma), high_word(dma), sizeof head, head) == 1) rcfre(t.db, dma);
}

// A block that a failed split took but never linked into the tree goes back as well.
void release_unlinked(const tree &t, int64_t dma) {
  if (!dma) return;
  uint8_t zero[ix_block_size] = {};
  release_block(t, dma, zero);
}

// A key element is at most 256 bytes (K <= 248); a branch element carries its child behind
// that, so it may take 264.
bool element_fits(const tree &t, uint32_t l) {
  if (t.K <= ix_key_max && l <= ix_element_max + ix_child_size) return true;
  report(t, msg_size_error);
  return false;
}

// count bytes of a block at pos (past the header): inside this thread's operation straight
// into its pages.
bool write_at(const tree &t, int64_t pos, const uint8_t *bytes, uint32_t count) {
  return rec_write_owned(t.db, pos, count, bytes) ||
         torout(t.db, low_word(pos), high_word(pos), count, bytes) == 1;
}

bool write_block(const tree &t, int64_t dma, const uint8_t *block) {
  return ix_write_block(t.db, dma, block);
}

// A block changed in place, within its used bytes (the new count, or the old where it shrank):
// what lies behind them is still as the block was read, so only the used part is written.
bool write_used(const tree &t, int64_t dma, const uint8_t *block, uint32_t used) {
  if (dma < db_header_bytes || used > ix_block_size) return false;
  return write_at(t, dma, block, used);
}

// A block changed only in [from, to) and, when used_changed, in its count of used bytes: only
// those are written. An insert near the block's end writes its element and the count, not the
// unchanged elements in front of it. A change close to the head goes out as one write.
bool write_changed(const tree &t, int64_t dma, const uint8_t *block, uint32_t from, uint32_t to,
                   bool used_changed) {
  constexpr uint32_t one_write_below = 64;
  if (dma < db_header_bytes || from > to || to > ix_block_size) return false;
  if (used_changed && from < one_write_below) return write_used(t, dma, block, to);
  if (used_changed && !write_at(t, dma, block, ix_block_info)) return false;
  return from == to || write_at(t, dma + from, block + from, to - from);
}

bool read_block(const tree &t, int64_t dma, uint8_t *block) {
  if (ix_read_block(t.db, dma, block)) return true;
  report(t, msg_read_error, dma, ", torin() err");
  return false;
}

// Growing the tree by one level: the root keeps its DMA and holds one branch element, a copy
// of last (the old root's last element) whose child is d_dma, where the old root's contents
// moved. root is a zeroed block image; its change counter is the caller's.
void root_over(const tree &t, uint8_t *root, const uint8_t *last, int64_t d_dma) {
  set_used(root, ix_block_first + ix_element_size(t.K, true));
  ix_block_set_info(root, true, static_cast<uint16_t>(t.K));
  std::memcpy(root + ix_block_first, last, t.K + ix_mldma_size);
  ix_element_set_child(root + ix_block_first, t.K, d_dma);
}

// The path after the tree grew: every level moves down one, level 0 is the new root's one
// element and level 1 (*at) is d_dma at the old root's offset.
void path_grown(const tree &t, ix_path_level *at, int64_t d_dma) {
  const uint32_t bl = ix_element_size(t.K, true);
  for (int i = ix_path_levels - 1; i > 0; --i) ix_path_put(t.d, i, ix_path_get(t.d, i - 1));
  ix_path_put(t.d, 0, {at->dma, ix_block_first, static_cast<uint16_t>(ix_block_first + bl)});
  at->dma = d_dma;
  ix_path_put(t.d, 1, *at);
}

bool step(const tree &t, int level, uint8_t *element, bool insert, uint8_t *read = nullptr);

// Splits the full block of level (image blk, used bytes, element size l) to take element at
// the path offset.
bool split(const tree &t, int level, uint8_t *blk, uint32_t used, uint32_t l, uint8_t *element) {
  t.reshaped = true;
  ix_path_level at = ix_path_get(t.d, level);
  const int64_t n_dma = bktalc(t.db);
  if (!n_dma) {
    report(t, msg_no_block);
    return false;
  }
  if (level == 0) {
    // The root keeps its DMA: its contents move to a new block D one level down.
    if (ix_path_get(t.d, ix_path_levels - 1).dma != 0) {  // the path has no level to spare
      release_unlinked(t, n_dma);
      report(t, msg_no_block);
      return false;
    }
    const int64_t d_dma = bktalc(t.db);
    if (!d_dma) {
      release_unlinked(t, n_dma);
      report(t, msg_no_block);
      return false;
    }
    // The root's counter stays with the root (the insert raises it once it is done).
    const uint32_t counter = ix_block_change_counter(blk);
    ix_block_set_change_counter(blk, 0);
    if (!write_block(t, d_dma, blk)) return false;
    uint8_t root[ix_block_size] = {};
    root_over(t, root, blk + used - l, d_dma);
    ix_block_set_change_counter(root, counter);
    if (!write_block(t, at.dma, root)) return false;
    path_grown(t, &at, d_dma);
    level = 1;
  }
  const uint32_t off = at.offset;
  // N, the new left neighbour, takes the header and every element before the insertion point.
  uint8_t left[ix_block_size] = {};
  std::memcpy(left, blk, off);
  set_used(left, off);
  ix_block_set_change_counter(left, 0);
  if (off == used) {
    // Inserting above every element: N takes them all, the block keeps only the new one.
    if (!write_block(t, n_dma, left)) return false;
    set_used(blk, ix_block_first + l);
    std::memcpy(blk + ix_block_first, element, l);
    if (!write_block(t, at.dma, blk)) return false;
    ix_element_set_child(element, t.K, at.dma);
    if (!step(t, level - 1, element, false)) return false;
    uint8_t sep[work_size] = {};
    std::memcpy(sep, left + off - l, t.K + ix_mldma_size);
    ix_element_set_child(sep, t.K, n_dma);
    return step(t, level - 1, sep, true);
  }
  // Inserting inside: N gets the new element as its last, the block keeps the rest in place
  // under its old separator.
  std::memcpy(left + off, element, l);
  set_used(left, off + l);
  std::memmove(blk + ix_block_first, blk + off, used - off);
  set_used(blk, used - (off - ix_block_first));
  if (!write_block(t, n_dma, left) || !write_block(t, at.dma, blk)) return false;
  uint8_t sep[work_size] = {};
  std::memcpy(sep, element, t.K + ix_mldma_size);
  ix_element_set_child(sep, t.K, n_dma);
  return step(t, level - 1, sep, true);
}

// Inserts element at, or puts it over the element at, the path offset of level; a change of
// the block's last element is carried into the parent's separator. read: the level's block as
// it is in the file, already read (changed here), or null to read it.
bool step(const tree &t, int level, uint8_t *element, bool insert, uint8_t *read) {
  if (level < 0) return false;
  const ix_path_level at = ix_path_get(t.d, level);
  uint8_t own[ix_block_size];
  uint8_t *blk = read ? read : own;
  if (!read && !read_block(t, at.dma, blk)) return false;
  const uint32_t l = ix_element_size(t.K, ix_block_is_branch(blk));
  if (!element_fits(t, l)) return false;
  const uint32_t used = ix_block_used_bytes(blk);
  const uint32_t off = at.offset;
  if (!ix_block_used_sound(static_cast<uint16_t>(used)) || off < ix_block_first || off > used ||
      (off - ix_block_first) % l != 0) {
    report(t, msg_pointer_error);
    return false;
  }
  uint32_t now_used = used;
  if (!insert) {
    if (off + l > used) {
      report(t, msg_pointer_error);
      return false;
    }
    std::memcpy(blk + off, element, l);
  } else if (used + l <= ix_block_max_used) {
    if (used - off > ix_block_size) {
      report(t, msg_too_large);
      return false;
    }
    std::memmove(blk + off + l, blk + off, used - off);
    std::memcpy(blk + off, element, l);
    now_used = used + l;
    set_used(blk, now_used);
  } else {
    return split(t, level, blk, used, l, element);
  }
  if (!write_changed(t, at.dma, blk, off, insert ? now_used : off + l, insert)) return false;
  if (level > 0 && off + l == now_used) {
    ix_element_set_child(element, t.K, at.dma);
    return step(t, level - 1, element, false);
  }
  return true;
}

// step's insert into the leaf of level where the operation's pages hold it whole: the elements
// from the insertion point on move up in place and element goes in front of them, without the
// block being copied out and written back. 1 when done, 0 when it is to go through step (a
// block to split, or bytes the pages do not hold: nothing was changed), -1 on failure
// (reported).
int insert_in_pages(const tree &t, int level, uint8_t *element) {
  const ix_path_level at = ix_path_get(t.d, level);
  uint8_t head[ix_block_first];
  if (at.dma < db_header_bytes || !rec_read_owned(t.db, at.dma, sizeof head, head)) return 0;
  if (ix_block_is_branch(head)) return 0;
  const uint32_t l = ix_element_size(t.K, false);
  if (!element_fits(t, l)) return -1;
  const uint32_t used = ix_block_used_bytes(head);
  const uint32_t off = at.offset;
  if (!ix_block_used_sound(static_cast<uint16_t>(used)) || off < ix_block_first || off > used ||
      (off - ix_block_first) % l != 0) {
    report(t, msg_pointer_error);
    return -1;
  }
  if (used + l > ix_block_max_used) return 0;  // a split
  if (!rec_insert_owned(t.db, at.dma + off, used - off, element, l)) return 0;
  const uint32_t now_used = used + l;
  set_used(head, now_used);
  if (!write_at(t, at.dma + ix_block_used, head + ix_block_used, sizeof(uint16_t))) return -1;
  if (level > 0 && off + l == now_used) {
    ix_element_set_child(element, t.K, at.dma);
    return step(t, level - 1, element, false) ? 1 : -1;
  }
  return 1;
}

std::string hex_bytes(const uint8_t *p, uint32_t n) {
  std::string s;
  char b[4];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x ", p[i]);
    s += b;
  }
  return s;
}

}  // namespace

extern "C" {

// The insert and delete themselves; the exports below make each one operation.
static int16_t insert_element(int16_t db, memory_module *h, void *element) {
  uint8_t *d = checked_desc(db, h, ix_key_max);
  if (!d || !element) return 0;
  const tree t{ix_database(db, d), h, d, ix_desc_key_length(d)};
  const uint32_t e = t.K + ix_mldma_size;
  const bool counted = !(ix_desc_flag_bits(d) & ix_flag_temp_lib) && ix_desc_file_no(d) != 0;
  // The first search runs on a copy: the caller's element stays as it was.
  uint8_t found[work_size] = {};
  std::memcpy(found, element, e);
  ix_outcome o;
  ix_leaf leaf;
  ix_search(t.db, h, found, &o, &leaf);
  if (o.status != ix_status_ok) return 0;
  if (o.exact && o.mldma != 0 && std::memcmp(found, element, e) == 0) return 1;  // stored already
  const int level = deepest_level(d);
  if (level < 0) return 0;
  uint8_t work[work_size] = {};
  std::memcpy(work, element, e);
  // The leaf the search ended in is the block the element goes into: nothing was written since
  // it was read, and the operation keeps other writers out.
  const bool have_leaf = leaf.dma != 0 && leaf.dma == ix_path_get(d, level).dma;
  if (have_leaf && leaf.in_pages) {
    const int done = insert_in_pages(t, level, work);
    if (done < 0) return 0;
    if (done == 0 && !step(t, level, work, true)) return 0;
  } else if (!step(t, level, work, true, have_leaf ? leaf.image : nullptr)) {
    return 0;
  }
  return !t.reshaped || !counted || bump_counter(t) ? 1 : 0;
}

static int16_t delete_element(int16_t db, memory_module *h, void *element, int16_t file,
                              int16_t index) {
  uint8_t *d = checked_desc(db, h, 0xFF);
  if (!d || !element) return 0;
  const tree t{ix_database(db, d), h, d, ix_desc_key_length(d)};
  const uint32_t e = t.K + ix_mldma_size;
  const bool counted = !(ix_desc_flag_bits(d) & ix_flag_temp_lib);
  uint8_t *buf = static_cast<uint8_t *>(element);
  uint8_t kept[work_size];
  std::memcpy(kept, buf, e);
  // The element's own place (an exact search); the leaf it ends in is the first block changed.
  ix_outcome o;
  ix_leaf leaf;
  ix_search(t.db, h, buf, &o, &leaf);
  if (!o.exact || o.status != ix_status_ok) {
    std::memcpy(buf, kept, e);
    o.mldma = 0;
  }
  if (o.status != ix_status_ok) return 0;
  if (!o.mldma) {
    msg_show(msg_notice, ("Can't delete index element - key not found (file " +
                          std::to_string(file) + ", index " + std::to_string(index) + ")")
                             .c_str());
    msg_show(msg_code2, ("Key was: " + hex_bytes(kept, e)).c_str());
    return 0;
  }
  const int deepest = deepest_level(d);
  for (int level = deepest; level >= 0; --level) {
    const ix_path_level at = ix_path_get(d, level);
    // The leaf as the search read it: nothing was written since, and the operation keeps
    // other writers out.
    uint8_t own[ix_block_size];
    uint8_t *blk = level == deepest && leaf.dma != 0 && !leaf.in_pages && leaf.dma == at.dma
                       ? leaf.image
                       : own;
    if (blk == own && !read_block(t, at.dma, blk)) return 0;
    const uint32_t l = ix_element_size(t.K, ix_block_is_branch(blk));
    if (!element_fits(t, l)) return 0;
    const int64_t used = ix_block_used_bytes(blk);
    const int64_t behind = used - static_cast<int64_t>(l) - at.offset;
    if (behind < 0 || behind > ix_block_max_used || at.offset < ix_block_first) {
      report(t, msg_pointer_error);
      return 0;
    }
    std::memmove(blk + at.offset, blk + at.offset + l, static_cast<size_t>(behind));
    const uint32_t now_used = static_cast<uint32_t>(used) - l;
    set_used(blk, now_used);
    if (now_used > ix_block_first) {
      if (!write_used(t, at.dma, blk, now_used)) return 0;
      if (level > 0 && at.offset == now_used) {
        // The block's greatest element went: the parent's separator becomes the new last one.
        std::memcpy(buf, blk + now_used - l, l);
        ix_element_set_child(buf, t.K, at.dma);
        if (!step(t, level - 1, buf, false)) return 0;
      }
      return !t.reshaped || !counted || bump_counter(t) ? 1 : 0;
    }
    if (level > 0) {
      release_block(t, at.dma, blk);
      t.reshaped = true;
      ix_path_put(d, level, {0, 0, 0});
      continue;
    }
    // The root stays, as an empty leaf.
    uint8_t head[ix_block_first];
    put_u16le(head, ix_block_first);
    put_u16le(head + 2, static_cast<uint16_t>(ix_block_key_length(blk) & ix_block_key_mask));
    if (torout(t.db, low_word(at.dma), high_word(at.dma), sizeof head, head) != 1) return 0;
    return !t.reshaped || !counted || bump_counter(t) ? 1 : 0;
  }
  return !t.reshaped || !counted || bump_counter(t) ? 1 : 0;
}

int16_t putkey(int16_t db, int16_t mode, void *element, memory_module *h, int16_t *level) {
  uint8_t *d = checked_desc(db, h, ix_key_max);
  if (!d || !element || !level || *level < 0 || *level >= static_cast<int16_t>(ix_path_levels))
    return 0;
  const tree t{ix_database(db, d), h, d, ix_desc_key_length(d)};
  uint8_t *e = static_cast<uint8_t *>(element);
  ix_path_level at = ix_path_get(d, *level);
  uint8_t blk[ix_block_size];
  if (!read_block(t, at.dma, blk)) return 0;
  const uint32_t l = ix_element_size(t.K, ix_block_is_branch(blk));
  if (!element_fits(t, l)) return 0;
  const uint32_t used = ix_block_used_bytes(blk);
  uint32_t off = at.offset;
  if (!ix_block_used_sound(static_cast<uint16_t>(used)) || off < ix_block_first) {
    report(t, msg_pointer_error);
    return 0;
  }
  if (off > used) off = used;
  if (off + l <= used && str_compare_key(blk + off, e, h) < 0) off += l;

  if (mode != mode_insert || used + l <= ix_block_max_used) {
    uint32_t now_used = used;
    if (mode != mode_insert) {
      if (used < ix_block_first + l) {
        report(t, msg_pointer_error);
        return 0;
      }
      if (off + l > used) off = used - l;  // past the end: the last element
      std::memcpy(blk + off, e, l);
    } else {
      if (used - off > ix_block_size) {
        report(t, msg_too_large);
        return 0;
      }
      std::memmove(blk + off + l, blk + off, used - off);
      std::memcpy(blk + off, e, l);
      now_used = used + l;
      set_used(blk, now_used);
    }
    if (!write_used(t, at.dma, blk, now_used)) return 0;
    if (off + l != now_used) return 0;
    ix_element_set_child(e, t.K, at.dma);
    return 1;
  }

  // A full block: N takes what lies behind the insertion point.
  const int64_t n_dma = bktalc(t.db);
  if (!n_dma) {
    report(t, msg_no_block);
    return 0;
  }
  uint8_t right[ix_block_size] = {};
  set_used(right, ix_block_first);
  put_u16le(right + ix_block_info, get_u16le(blk + ix_block_info));
  if (*level == 0) {
    const int64_t d_dma = bktalc(t.db);
    if (!d_dma || ix_path_get(d, ix_path_levels - 1).dma != 0) {
      release_unlinked(t, n_dma);
      release_unlinked(t, d_dma);
      report(t, msg_no_block);
      return 0;
    }
    uint8_t root[ix_block_size] = {};
    root_over(t, root, blk + used - l, d_dma);
    ix_block_set_change_counter(root, ix_block_change_counter(blk));  // the counter stays
    if (!write_block(t, d_dma, blk) || !write_block(t, at.dma, root)) return 0;
    path_grown(t, &at, d_dma);
    *level = 1;
  }
  const ix_path_level up = ix_path_get(d, *level - 1);
  uint8_t parent[ix_block_size];
  if (up.dma == 0 || !ix_read_block(t.db, up.dma, parent)) {
    release_unlinked(t, n_dma);
    report(t, msg_no_block);
    return 0;
  }
  if (off < used) {
    // The elements behind the insertion point move to N, which takes over the block's old
    // separator; the new element becomes the block's last.
    std::memcpy(right + ix_block_first, blk + off, used - off);
    set_used(right, ix_block_first + (used - off));
    std::memset(blk + off, 0, used - off);
    std::memcpy(blk + off, e, l);
    set_used(blk, off + l);
    const uint32_t poff = up.offset;
    const uint32_t pused = ix_block_used_bytes(parent);
    const uint32_t pl = ix_element_size(t.K, true);
    if (poff < ix_block_first || poff + pl > pused) {
      release_unlinked(t, n_dma);
      report(t, msg_pointer_error);
      return 0;
    }
    ix_element_set_child(parent + poff, t.K, n_dma);
    ix_element_set_child(e, t.K, at.dma);
    if (!write_block(t, up.dma, parent) || !write_block(t, at.dma, blk) ||
        !write_block(t, n_dma, right))
      return 0;
    return 2;
  }
  std::memcpy(right + ix_block_first, e, l);
  set_used(right, ix_block_first + l);
  ix_element_set_child(e, t.K, n_dma);
  if (!write_block(t, at.dma, blk) || !write_block(t, n_dma, right)) return 0;
  return 2;
}

int16_t ixlok(int16_t db, memory_module *h) {
  uint8_t *d = checked_desc(db, h, ix_key_max);
  if (!d || db < 1 || db > rec_db_highest) return 0;
  const int64_t root = ix_desc_root_dma(d);
  if (!LockWait(globals_block()->db_handle[db], low_word(root), high_word(root), 1, 0, 1)) return 0;
  d[ix_desc_flags] |= ix_flag_held;
  return 1;
}

int16_t ixunlok(int16_t db, memory_module *h) {
  uint8_t *d = checked_desc(db, h, ix_key_max);
  if (!d || db < 1 || db > rec_db_highest) return 0;
  const int64_t root = ix_desc_root_dma(d);
  UnlockWait(globals_block()->db_handle[db], low_word(root), high_word(root), 1, 0);
  d[ix_desc_flags] &= static_cast<uint8_t>(~ix_flag_held);
  return 1;
}

int16_t ixela(int16_t db, memory_module *h, void *element) {
  uint8_t *d = checked_desc(db, h, ix_key_max);
  if (!d || !element) return 0;
  rec_op_scope op(ix_database(db, d));
  int16_t done = insert_element(db, h, element);
  if (done && !op.flush()) done = 0;
  if (!done) op.fail();
  if (done) count_change(ix_database(db, d), d);
  return done;
}

int16_t ixeld(int16_t db, memory_module *h, void *element, int16_t file, int16_t index) {
  uint8_t *d = checked_desc(db, h, 0xFF);
  if (!d || !element) return 0;
  rec_op_scope op(ix_database(db, d));
  int16_t done = delete_element(db, h, element, file, index);
  if (done && !op.flush()) done = 0;
  if (!done) op.fail();
  if (done) count_change(ix_database(db, d), d);
  return done;
}

int64_t rec_test_index_changes(int16_t db, int64_t root) {
  counting.store(true);
  win_spin_lock(&counts_word);
  const int64_t n = count_of(db, root);
  win_spin_unlock(&counts_word);
  return n;
}

}  // extern "C"
