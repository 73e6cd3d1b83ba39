// Index upkeep: finds the indexes of a record's file and changes only the elements whose keys
// differ between the record as stored (its before-image) and the record being stored, under
// the file's index lock.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record_image.h"
#include "common/rt/error.h"
#include "common/rt/index.h"
#include "common/rt/memory_module.h"
#include "record/format.h"
#include "record/index_key.h"
#include "record/index_search.h"
#include "record/lock.h"
#include "record/reads.h"
#include "record/upper.h"
#include "record/writes.h"

// The outside index library lies above the engine and fills its entry when it loads: without
// it (the engine's own tests and tools) a file that is neither the dictionary nor a standard
// file has no indexes.

namespace {

std::string num(int64_t v) {
  return std::to_string(v);
}

// Handles of index 1, 2, ... of file from its table definition, through the outside index
// library, until it has no more. The quiet mark keeps the definition read from talking about
// a file that has none.
int open_outside_indexes(int16_t db, uint16_t file, memory_module **out, int most) {
  const auto idx_open = rec_index_entries_now().idx_open;
  if (!idx_open) return 0;
  PWS *w = rec_pws();
  const uint32_t quiet_was = w ? w->pws_flags1 & pws1_quiet : 0;
  if (w) w->pws_flags1 |= pws1_quiet;
  int n = 0;
  while (n < most) {
    memory_module *h = idx_open(db, static_cast<int16_t>(file), static_cast<int16_t>(n + 1));
    if (!h) break;
    out[n++] = h;
  }
  if (w) w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet_was;
  return n;
}

memory_module *as_handle(void *p) {
  memory_module *h = static_cast<memory_module *>(p);
  return h && ix_handle_open(h) ? h : nullptr;
}

// The 300-byte buffer of a key with everything behind the element (K + 8 bytes) cleared: the
// index holds only those bytes, so keys that agree in them are one element.
void trim_key(rec_key &key, uint32_t key_len) {
  const uint32_t e = std::min<uint32_t>(key_len + ix_mldma_size, rec_key_buffer_bytes);
  std::memset(key.data() + e, 0, key.size() - e);
}

bool holds(const std::vector<rec_key> &sorted, const rec_key &k) {
  return std::binary_search(sorted.begin(), sorted.end(), k);
}

// Changes the indexes of one file for one record; the elements not inserted.
int32_t update_file(int16_t db, uint16_t file, memory_module *old_rec, memory_module *new_rec) {
  if (file == 0 || file >= db_slot_file_base) return 0;  // one-of-a-kind records have none
  rec_index_set set(db, file);
  if (set.count() == 0) return 0;
  const int64_t key = lock_key_index(file);
  if (rcdlok(db, low_word(key), high_word(key)) < 1) {
    // Changing the tree without the lock could break it for another workstation; the record
    // stays unindexed, which the user is told.
    msg_show(msg_damage,
             ("Index lock refused, indexes not updated (file " + num(file) + ")").c_str());
    return set.count();
  }
  int32_t failed = 0;
  for (int k = 1; k <= set.count(); ++k) {
    memory_module *h = set.handle(k);
    if (!h) break;
    if (ix_desc_index_no(ix_handle_desc(h)) != k) {
      msg_show(msg_engine_fault, "Index number mismatch");
      continue;
    }
    failed +=
        rcix_index(h, db, old_rec, new_rec, static_cast<int16_t>(file), static_cast<int16_t>(k));
  }
  rcdunlok(db, low_word(key), high_word(key));
  return failed;
}

}  // namespace

rec_index_set::rec_index_set(int16_t db, uint16_t file) {
  if (db < 1 || db > rec_db_highest || file == 0) return;
  global_block *g = globals_block();
  if (file == 1) {
    handles_[0] = as_handle(g->dd_name_index[db]);
    handles_[1] = handles_[0] ? as_handle(g->dd_number_index[db]) : nullptr;
    count_ = handles_[1] ? 2 : handles_[0] ? 1 : 0;
    return;
  }
  for (int grp = 0; grp < gb_std_groups; ++grp) {
    const std_file_group &s = g->std_files[grp];
    if (s.file_no[db] != file) continue;
    const int most = std::min<int>(gb_std_group_places[grp].indexes, gb_std_max_indexes);
    while (count_ < most) {
      memory_module *h = as_handle(s.index[count_][db]);
      if (!h) break;
      handles_[count_++] = h;
    }
    return;
  }
  count_ = open_outside_indexes(db, file, handles_, rec_max_file_indexes);
  owned_ = true;
}

rec_index_set::~rec_index_set() {
  if (!owned_) return;
  for (int i = 0; i < count_; ++i) sb_free_module(handles_[i]);
}

std::vector<rec_key> rec_record_keys(memory_module *rec, memory_module *h) {
  std::vector<rec_key> keys;
  uint8_t *d = ix_handle_desc(h);
  if (!rec || !d) return keys;
  const uint32_t key_len = ix_desc_key_length(d);
  ix_word_state *ws = word_state_get();
  const ix_word_state saved = *ws;
  *ws = ix_word_state{};
  // Only a word index writes here, and it builds its list afresh for each record.
  static thread_local char words[rec_word_buffer_bytes];
  uint16_t element = 1, repeat = 0;
  // A word index hands out one key per call until its list is used up; a repeating field one
  // per element until the element is missing; any other index one key.
  for (uint32_t guard = 0; guard <= 0xFFFF; ++guard) {
    rec_key key{};
    const uint16_t r = bldkey(rec, key.data(), h, &element, &repeat, rec_key_buffer_bytes, words,
                              rec_word_buffer_bytes);
    if (r == ix_key_built) {
      trim_key(key, key_len);
      keys.push_back(key);
    }
    if (r == ix_key_none) break;
    if (ws->word_list_built) continue;
    // An empty element of a repeating field gives no key but later ones may.
    if (!repeat || ++element == 0) break;
  }
  *ws = saved;
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

extern "C" {

int32_t rcix(PWS *, int16_t db, memory_module *old_rec, memory_module *new_rec) {
  // The self-checks come first: the headers of a module that fails them are not read.
  if (new_rec && sb_module_check(new_rec) == mmd_bad_handle) {
    msg_show(msg_engine_fault, "?Invalid record in rcix()");
    return 0;
  }
  if (old_rec && sb_module_check(old_rec) == mmd_bad_handle) {
    if (!new_rec) {
      msg_show(msg_engine_fault, "?Invalid original record in rcix()");
      return 0;
    }
    old_rec = nullptr;  // its keys cannot be built: the new record's are inserted
  }
  if (!old_rec && !new_rec) {
    msg_show(msg_engine_fault, "?Invalid original record in rcix()");
    return 0;
  }
  if (old_rec && new_rec && rec_mldma(old_rec->record) != rec_mldma(new_rec->record)) {
    msg_show(msg_engine_fault, "Original and new record mlDMAs aren't the same in rcix()");
    return 0;
  }
  if (old_rec && new_rec && rccmp(old_rec, new_rec) == 0) return 0;
  const uint16_t old_file = old_rec ? rec_file(old_rec->record) : 0;
  const uint16_t new_file = new_rec ? rec_file(new_rec->record) : 0;
  // A record moved to another file leaves the old file's indexes: its elements there would
  // point at a record that is no longer of that file.
  if (old_rec && new_rec && old_file != new_file)
    return update_file(db, old_file, old_rec, nullptr) +
           update_file(db, new_file, nullptr, new_rec);
  return update_file(db, new_rec ? new_file : old_file, old_rec, new_rec);
}

int32_t rcix_index(memory_module *h, int16_t db, memory_module *old_rec, memory_module *new_rec,
                   int16_t file, int16_t index) {
  const std::vector<rec_key> old_keys = rec_record_keys(old_rec, h);
  const std::vector<rec_key> new_keys = rec_record_keys(new_rec, h);
  // Keys both records give stay; comparing whole key sets (not element by element) keeps an
  // element that a repeating field gives twice, or at another element number, in the index.
  for (const rec_key &k : old_keys) {
    if (holds(new_keys, k)) continue;
    rec_key work = k;
    ixeld(db, h, work.data(), file, index);
  }
  int32_t failed = 0;
  for (const rec_key &k : new_keys) {
    if (holds(old_keys, k)) continue;
    rec_key work = k;
    if (ixela(db, h, work.data())) continue;
    ++failed;
    const int64_t ml = new_rec ? rec_mldma(new_rec->record) : 0;
    msg_show(msg_damage, ("Can't add index element (file " + num(file) + ", index " + num(index) +
                          ", mldma " + num(ml) + ")")
                             .c_str());
  }
  return failed;
}

}  // extern "C"
