// Keyed tables: one record per key in a table of a company database, found through the table's
// index 1 and checked part by part, and changed under the table's filing lock and the record's
// own lock so that two workstations never make two records of one key or lose a change.
#include <cstring>
#include <memory>
#include <mutex>

#include "common/bytes.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "platform/rt/userprefs/upper.h"
#include "rt/userprefs.h"
#include "work_space_marks.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr int32_t element_bytes = rec_key_buffer_bytes;  // a key element with a search's room
constexpr int32_t most_steps = 100000;  // records of one index key looked at (a damage guard)

// One thread of the process at a time: the record locks of a process are shared by its threads,
// so they keep other workstations out but not the process's other threads. Re-entrant, since a
// lock wait's message may read a setting on the same thread.
std::recursive_mutex keyed_lock;

// The calling thread's work space, made before keyed_lock is taken: making one runs the
// libraries' initialisers under the work-space lock, and they read settings. A thread making its
// own while holding keyed_lock would wait for another's initialisers, and they for keyed_lock.
void own_work_space() {
  if (auto made = up_engine().rec_pws) made();
}

bool part_usable(const char *s) {
  if (!s) return false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) {
    if (*p < 0x20 || *p == text_sep_element) return false;
  }
  return true;
}

bool arguments_usable(const char *table, const char *const *key, int32_t parts) {
  if (!table || !*table || !key || parts < 1 || parts > up_key_parts_max) return false;
  for (int32_t i = 0; i < parts; ++i) {
    if (!part_usable(key[i])) return false;
  }
  return true;
}

// Case-blind, every byte up to the end.
bool same_text(const char *a, const char *b) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
  for (; *p && *q; ++p, ++q) {
    if (str_upper_char(*p) != str_upper_char(*q)) return false;
  }
  return *p == *q;
}

bool holds_key(memory_module *rec, const char *const *key, int32_t parts) {
  for (int32_t i = 0; i < parts; ++i) {
    if (!same_text(fld_text(rec, static_cast<int16_t>(i + 1), 0), key[i])) return false;
  }
  return true;
}

// A table of one database for one call: its file number and a handle of its index 1 of its own
// (a search moves a handle's path, so handles are not shared between threads).
struct table_view {
  int16_t db = 0;
  uint16_t file = 0;
  module_ptr index;
  uint32_t key_len = 0;
};

int open_table(int32_t db, const char *name, table_view *t) {
  if (!up_engine_present()) return up_no_store;
  if (db < rec_db_first_data || db > rec_db_last_data) return up_no_store;
  t->db = static_cast<int16_t>(db);
  t->file = up_engine().dadfil(t->db, name);
  if (t->file == 0) return up_no_store;
  t->index.reset(up_index().idx_open(t->db, static_cast<int16_t>(t->file), 1));
  const uint8_t *d = t->index ? up_engine().ix_handle_desc(t->index.get()) : nullptr;
  if (!d || ix_desc_root_dma(d) == 0) return up_no_store;
  t->key_len = ix_desc_key_length(d);
  return up_ok;
}

// The key element (key, then mlDMA 0) that a record holding the parts gets in index 1.
bool key_element(const table_view &t, const char *const *key, int32_t parts, uint8_t *element) {
  module_ptr m(up_engine().rcalc(t.db, t.file));
  if (!m) return false;
  for (int32_t i = 0; i < parts; ++i) {
    if (fld_put(m.get(), static_cast<int16_t>(i + 1), 0, key[i]) != fld_ok) return false;
  }
  std::memset(element, 0, element_bytes);
  uint16_t n = 1, repeat = 0;
  char words[64];  // only a word index uses it
  return up_engine().bldkey(m.get(), element, t.index.get(), &n, &repeat, element_bytes, words,
                            sizeof words) == ix_key_built;
}

// The record stored under key: its mlDMA (0 = none) and, when rec is given, the record as read.
// False when the index could not be searched. Records that the index offers under the same key
// bytes but that hold other parts (blanks and the width make keys alike) are stepped over, and
// so is one deleted by another workstation since the search.
bool find(const table_view &t, const char *const *key, int32_t parts, int64_t *found,
          module_ptr *rec) {
  *found = 0;
  uint8_t want[element_bytes], e[element_bytes];
  if (!key_element(t, key, parts, want)) return false;
  std::memcpy(e, want, sizeof e);
  ix_outcome o{};
  int64_t ml = up_engine().ixbest_ex(t.db, t.index.get(), e, &o);
  for (int32_t steps = 0; ml && o.status == ix_status_ok && steps < most_steps; ++steps) {
    if (std::memcmp(e, want, t.key_len) != 0) break;  // past the key
    module_ptr r(up_engine().rcredf(t.db, low_word(ml), high_word(ml), t.file));
    if (r && holds_key(r.get(), key, parts)) {
      *found = ml;
      if (rec) *rec = std::move(r);
      return true;
    }
    ml = up_engine().ixstep_ex(t.db, t.index.get(), e, 1, &o);
  }
  return o.status == ix_status_ok;
}

// Holds the filing lock of a table's file while it lives.
class filing_lock {
 public:
  filing_lock(int16_t db, uint16_t file) : db_(db), key_(lock_key_filing(file)) {
    held_ = up_engine().rcdlok(db_, low_word(key_), high_word(key_)) >= lock_granted;
  }
  ~filing_lock() {
    if (held_) up_engine().rcdunlok(db_, low_word(key_), high_word(key_));
  }
  filing_lock(const filing_lock &) = delete;
  filing_lock &operator=(const filing_lock &) = delete;
  bool held() const { return held_; }

 private:
  int16_t db_;
  int64_t key_;
  bool held_ = false;
};

int store_new(const table_view &t, const char *const *key, int32_t parts, const char *value) {
  memory_module *m = up_engine().rcalc(t.db, t.file);
  if (!m) return up_io_error;
  bool ok = true;
  for (int32_t i = 0; i < parts && ok; ++i)
    ok = fld_put(m, static_cast<int16_t>(i + 1), 0, key[i]) == fld_ok;
  if (ok) ok = fld_put(m, static_cast<int16_t>(parts + 1), 0, value) == fld_ok;
  if (!ok) {
    sb_free_module(m);
    return up_io_error;
  }
  return up_engine().rcwrtd(t.db, m) ? up_ok : up_io_error;
}

// Changes or deletes the record at ml through a locked read.
int store_over(const table_view &t, int64_t ml, const char *const *key, int32_t parts,
               const char *value) {
  memory_module *m = up_engine().rcredlf(t.db, low_word(ml), high_word(ml), t.file);
  if (!m) return up_io_error;
  if (!holds_key(m, key, parts)) {  // cannot happen under the filing lock, unless by damage
    sb_free_module(m);
    return up_io_error;
  }
  const int16_t field = static_cast<int16_t>(parts + 1);
  if (!value) {
    if (up_engine().rcdel(t.db, m) == 1) return up_ok;
    sb_free_module(m);
    return up_io_error;
  }
  if (std::strcmp(fld_text(m, field, 0), value) == 0) {
    sb_free_module(m);  // stored as it is
    return up_ok;
  }
  if (fld_put(m, field, 0, value) != fld_ok) {
    sb_free_module(m);
    return up_io_error;
  }
  return up_engine().rcwrtd(t.db, m) ? up_ok : up_io_error;
}

}  // namespace

extern "C" {

int up_keyed_get(int32_t db, const char *table, const char *const *key, int32_t parts, char *out,
                 int32_t max) {
  if (!out || max < 0) return up_bad_argument;
  out[0] = 0;
  if (!arguments_usable(table, key, parts)) return up_bad_argument;
  own_work_space();
  std::lock_guard<std::recursive_mutex> g(keyed_lock);
  up_work_space_marks marks;
  table_view t;
  if (int rc = open_table(db, table, &t); rc != up_ok) return rc;
  int64_t ml = 0;
  module_ptr rec;
  if (!find(t, key, parts, &ml, &rec)) return up_io_error;
  if (!ml) return up_not_found;
  str_copy_lines(fld_text(rec.get(), static_cast<int16_t>(parts + 1), 0), out, max);
  return up_ok;
}

int up_keyed_set(int32_t db, const char *table, const char *const *key, int32_t parts,
                 const char *value) {
  if (!arguments_usable(table, key, parts)) return up_bad_argument;
  own_work_space();
  std::lock_guard<std::recursive_mutex> g(keyed_lock);
  up_work_space_marks marks;
  table_view t;
  if (int rc = open_table(db, table, &t); rc != up_ok) return rc;
  // Looking up and making the record are one step for every workstation.
  filing_lock held(t.db, t.file);
  if (!held.held()) return up_io_error;
  int64_t ml = 0;
  if (!find(t, key, parts, &ml, nullptr)) return up_io_error;
  if (!ml) return value ? store_new(t, key, parts, value) : up_ok;
  return store_over(t, ml, key, parts, value);
}

}  // extern "C"
