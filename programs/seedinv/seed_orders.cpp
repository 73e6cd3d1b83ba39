/*
 * Defines the sales-order table with its first index, then brings the further indexes in line one
 * at a time, skipping those already stored with the same layout, so that it can be run again.
 */
#include "seed_orders.h"

#include <cstring>

#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"

namespace {

bool has_index(memory_module *definition, int16_t k, const char *layout) {
  const char *t = fld_text(definition, idx_def_field, k);
  const size_t n = std::strlen(layout);
  // The stored text must also end here, at a zero or 0xFF; otherwise "1/4008/200" would pass for
  // "1/4008/20".
  return std::strncmp(t, layout, n) == 0 && (t[n] == 0 || static_cast<unsigned char>(t[n]) == 0xFF);
}

}  // namespace

int32_t seed_define_order_table(int16_t db) {
  uint16_t file = 0;
  if (int rc = up_define_table(db, seed_order_table, seed_order_indexes[0], &file); rc != up_ok)
    return rc;
  constexpr int16_t count = sizeof seed_order_indexes / sizeof seed_order_indexes[0];
  for (int16_t k = 2; k <= count; ++k) {
    // The definition is looked up and read afresh for each index, so each pass starts from what
    // the pass before wrote.
    memory_module *found = dadfilEX(db, seed_order_table, nullptr);
    const int64_t at = found ? rec_mldma(found->record) : 0;
    if (found) sb_free_module(found);
    memory_module *d = at ? rcredl(db, low_word(at), high_word(at)) : nullptr;
    if (!d) return up_io_error;
    if (has_index(d, k, seed_order_indexes[k - 1])) {
      sb_free_module(d);
      continue;
    }
    if (!idx_describe(d, k, seed_order_indexes[k - 1]) ||
        idx_setup(db, file, d, k, seed_order_table) != idx_ok) {
      sb_free_module(d);
      return up_io_error;
    }
    if (rcwrtd(db, d) == 0) return up_io_error;
  }
  return up_ok;
}
