// Defining tables in a company database: a table definition with one described index filed in
// the data dictionary under a file number nothing else uses, and the tables of the run-time
// stores (journal, stored defaults, preferences).
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "common/global_block.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "platform/rt/userprefs/upper.h"
#include "rt/screenmods.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "work_space_marks.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const { sb_free_module(m); }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr int16_t dictionary_file = 1;
constexpr uint16_t highest_file = 128;  // files above it have no master-list chain
constexpr char dictionary_name[] = "DD";

std::mutex define_lock;

// A new database's dictionary indexes have no root block yet: each gets an empty one (stored
// into the header), so that definitions filed now are found.
bool dictionary_rooted(int16_t db) {
  global_block *g = globals_block();
  void *handles[2] = {g->dd_name_index[db], g->dd_number_index[db]};
  for (int16_t k = 1; k <= 2; ++k) {
    const uint8_t *d = up_engine().ix_handle_desc(static_cast<memory_module *>(handles[k - 1]));
    if (!d) return false;
    if (ix_desc_root_dma(d) != 0) continue;
    if (up_index().idx_setup(db, dictionary_file, nullptr, k, dictionary_name) != idx_ok)
      return false;
  }
  return true;
}

// The highest file number that no table names and no record uses, 0 when there is none.
uint16_t free_file(int16_t db) {
  for (uint16_t f = highest_file; f > dictionary_file; --f) {
    if (up_engine().dadname(db, f, 0, 0)[0] == 0 &&
        up_engine().mlfirst(db, static_cast<int16_t>(f)) == 0)
      return f;
  }
  return 0;
}

// The description of index 1 in a definition, up to its separator.
std::string first_index_of(memory_module *def) {
  const unsigned char *t = reinterpret_cast<const unsigned char *>(fld_text(def, idx_def_field, 1));
  std::string s;
  for (; *t && *t != text_sep_element; ++t) s += static_cast<char>(*t);
  return s;
}

}  // namespace

extern "C" {

int up_define_table(int32_t db, const char *name, const char *layout, uint16_t *file) {
  if (file) *file = 0;
  if (!name || !*name || std::strlen(name) > rec_name_key_chars || !layout) return up_bad_argument;
  if (!up_engine_present()) return up_no_store;
  if (db < rec_db_first_data || db > rec_db_last_data) return up_bad_argument;
  idx_layout parsed;
  if (!up_index().idx_parse_layout(layout, &parsed)) return up_bad_argument;
  const int16_t n = static_cast<int16_t>(db);
  global_block *g = globals_block();
  if (!g->db_handle[n] || !g->dd_name_index[n] || !g->dd_number_index[n]) return up_no_store;
  char upper[rec_name_key_chars + 1];
  str_copy(name, upper, rec_name_key_chars);
  str_upper(upper);

  std::lock_guard<std::mutex> guard(define_lock);
  up_work_space_marks marks;
  // Two workstations defining at once would take the same file number.
  const int64_t key = lock_key_filing(dictionary_file);
  if (up_engine().rcdlok(n, low_word(key), high_word(key)) < lock_granted) return up_io_error;
  int rc = up_io_error;
  uint16_t have = 0;
  const bool rooted = dictionary_rooted(n);
  module_ptr existing(rooted ? up_engine().dadfilEX(n, upper, &have) : nullptr);
  if (have) {
    // The stores read fixed fields through index 1: a table made otherwise is not theirs.
    if (existing && first_index_of(existing.get()) == layout) {
      if (file) *file = have;
      rc = up_ok;
    }
  } else if (const uint16_t f = rooted ? free_file(n) : 0) {
    module_ptr def(up_engine().rcalc(n, dictionary_file));
    if (def && fld_put(def.get(), 1, 1, upper) == fld_ok &&
        up_index().idx_set_table_keys(def.get(), f, 0) &&
        up_index().idx_describe(def.get(), 1, layout) &&
        up_index().idx_setup(n, f, def.get(), 1, upper) == idx_ok &&
        up_engine().rcwrtd(n, def.release()) != 0) {
      if (file) *file = f;
      rc = up_ok;
    }
  }
  up_engine().rcdunlok(n, low_word(key), high_word(key));
  return rc;
}

int up_define_store_tables(int32_t db) {
  const struct {
    const char *name, *layout;
  } tables[] = {{trn_table_name, trn_table_layout},
                {smod_table_name, smod_table_layout},
                {up_table_name, up_table_layout}};
  for (const auto &t : tables) {
    if (int rc = up_define_table(db, t.name, t.layout, nullptr); rc != up_ok) return rc;
  }
  return up_ok;
}

}  // extern "C"
