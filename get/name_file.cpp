// The tables of the lookups: their definitions with every index, as each company database
// gets them, and the name file opened for one lookup.
#include "get/name_file.h"

#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/userprefs.h"
#include "get/get.h"

namespace {

// Drives the creation of tables from one list: get_define_tables walks it and stops at the first
// failure, and define adds to each table the indexes its definition lacks. Index layouts already
// in place are passed over, so a repeated run does not build them again. At lookup time
// get_open_names finds the file number and opens the handles, and get_read_name uses that number
// to read records.
struct table_def {
  const char *name;
  const char *const *indexes;
  int count;
};

// N is taken from the array itself, so the count can't differ from the number of layouts listed.
template <int N>
constexpr table_def def(const char *name, const char *const (&indexes)[N]) {
  return table_def{name, indexes, N};
}

const table_def tables[] = {
    def(get_name_table, get_name_indexes),       def(get_customer_table, get_link_indexes),
    def(get_vendor_table, get_link_indexes),     def(get_employee_table, get_link_indexes),
    def(get_receipt_table, get_receipt_indexes), def(get_journal_table, get_journal_indexes),
    def(get_gl_table, get_gl_indexes),           def(get_job_table, get_job_indexes),
    def(get_item_table, get_item_indexes),       def(get_aux_table, get_aux_indexes),
};

// The description of index k in a definition, "" when it has none.
bool has_index(memory_module *definition, int16_t k, const char *layout) {
  const char *t = fld_text(definition, idx_def_field, k);
  const size_t n = std::strlen(layout);
  // The layout must match to its end: "AB" on file does not match "A", because a zero or the 0xFF
  // separator has to follow.
  return std::strncmp(t, layout, n) == 0 && (t[n] == 0 || static_cast<unsigned char>(t[n]) == 0xFF);
}

// Index 1 comes with the table; the others are described into its definition and built.
int32_t define(int16_t db, const table_def &t) {
  uint16_t file = 0;
  if (int rc = up_define_table(db, t.name, t.indexes[0], &file); rc != up_ok) return rc;
  for (int16_t k = 2; k <= t.count; ++k) {
    // Read again for each index, because the module of an earlier round was given away when it was
    // written.
    module_ptr found(dadfilEX(db, t.name, nullptr));
    const int64_t at = found ? rec_mldma(found->record) : 0;
    module_ptr d(at ? rcredl(db, low_word(at), high_word(at)) : nullptr);
    if (!d) return up_io_error;
    if (has_index(d.get(), k, t.indexes[k - 1])) continue;
    // The definition is written back after the index is described and built, so a failure in
    // either leaves it unwritten.
    if (!idx_describe(d.get(), k, t.indexes[k - 1]) ||
        idx_setup(db, file, d.get(), k, t.name) != idx_ok)
      return up_io_error;
    if (rcwrtd(db, d.release()) == 0) return up_io_error;
  }
  return up_ok;
}

}  // namespace

uint16_t get_table_file(int16_t db, const char *table, int group) {
  // Checked first, because db is used below as a subscript of the cache.
  if (db < 1 || db > gb_databases - 1) return 0;
  if (group >= 0) {
    // A zero in the cache is no answer; the dictionary is asked instead.
    if (uint16_t f = globals_block()->std_files[group].file_no[db]) return f;
  }
  return dadfil(db, table);
}

bool get_open_names(int16_t db, name_file *out) {
  out->db = db;
  out->file = get_table_file(db, get_name_table, gb_std_names);
  if (!out->file) return false;
  // Index numbers start at 1 and the array at 0, so index 2 stands in index[1].
  for (int16_t k = 1; k <= 3; ++k)
    out->index[k - 1].reset(idx_open(db, static_cast<int16_t>(out->file), k));
  return true;
}

module_ptr get_read_name(const name_file &f, int64_t dma) {
  // Lets a caller pass on a lookup's zero result without testing it.
  if (dma <= 0) return nullptr;
  return module_ptr(rcredf(f.db, low_word(dma), high_word(dma), f.file));
}

std::string get_element(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

bool get_name_is(memory_module *name, int32_t kind) {
  // The kind is used as a field number below, so values outside the four kinds must stop here.
  if (kind < get_kind_customer || kind > get_kind_fourth) return false;
  return fld_dint(name, static_cast<int16_t>(kind), 1) != 0;
}

extern "C" int32_t get_define_tables(int32_t db) {
  if (db < 1 || db > gb_databases - 1) return up_bad_argument;
  for (const table_def &t : tables) {
    if (int32_t rc = define(static_cast<int16_t>(db), t); rc != up_ok) return rc;
  }
  return up_ok;
}
