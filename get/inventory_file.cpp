// The inventory and auxiliary files opened for one item lookup.
#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/index.h"
#include "get/inventory.h"

// Opens a database's inventory files for one lookup and reads single records from them. The open
// has to come first, since both readers use the file numbers it stores. Without an auxiliary file
// it still succeeds, and auxiliary reads then give null.
bool get_open_inventory(int16_t db, inventory_files *out) {
  out->db = db;
  out->items = get_table_file(db, get_item_table, -1);
  out->aux = get_table_file(db, get_aux_table, -1);
  if (!out->items) return false;
  for (int16_t k = 1; k <= 5; ++k) {
    out->item_index[k - 1].reset(idx_open(db, static_cast<int16_t>(out->items), k));
    if (out->aux) out->aux_index[k - 1].reset(idx_open(db, static_cast<int16_t>(out->aux), k));
  }
  return true;
}

namespace {
// Address 0 means no record, so callers may pass an unset link straight in.
module_ptr read_in(int16_t db, uint16_t file, int64_t dma) {
  if (dma <= 0 || !file) return nullptr;
  return module_ptr(rcredf(db, low_word(dma), high_word(dma), file));
}
}  // namespace

module_ptr get_read_item(const inventory_files &f, int64_t dma) {
  return read_in(f.db, f.items, dma);
}
module_ptr get_read_aux(const inventory_files &f, int64_t dma) {
  return read_in(f.db, f.aux, dma);
}
