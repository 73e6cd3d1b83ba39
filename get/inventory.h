// The item lookups' shared frame: the inventory and auxiliary files of a database, and the
// three displays the item lookup opens (the directory, the quantity pick and the item card).
#pragma once
#include <cstdint>

#include "common/get.h"
#include "get/name_file.h"

// The inventory file and the auxiliary file of db with handles of their indexes 1 to 5, opened
// for one lookup (a search moves a handle's path). A missing file or index stays 0 / null.
struct inventory_files {
  int16_t db = 0;
  uint16_t items = 0;
  uint16_t aux = 0;
  module_ptr item_index[5];
  module_ptr aux_index[5];
};

// Opens both files of db: false when it has no inventory file.
bool get_open_inventory(int16_t db, inventory_files *out);
// The item or auxiliary record at dma, null when none stands there in that file.
module_ptr get_read_item(const inventory_files &f, int64_t dma);
module_ptr get_read_aux(const inventory_files &f, int64_t dma);

// The inventory directory: a pick list of items (or, while get_block()->aux_mode is 1, of
// auxiliary records) matching text, filtered and laid out as flags and the settings ask. -> the
// chosen record's address, 0 = none.
int64_t get_inventory_dir(int16_t db, uint32_t flags, const char *text);
// The quantity pick of one item: when the wanted records (serial, lot, location; 0 = not
// given) do not cover *quantity (4 decimals), nor, with none given, the stock at the global
// block's default location, a pick list of the item's free combinations at every location. ->
// the chosen quantity-table element, 0 = none chosen (nothing changed); on a choice the three
// records take the chosen entry's links and *quantity is reduced to the row's total when above.
int32_t get_quantity_pick(int16_t db, uint32_t flags, int64_t item, int64_t *serial, int64_t *lot,
                          int64_t *location, int64_t *quantity);
// The item card of item with up to three auxiliary records (0 = none), in a message box.
void get_item_card(int16_t db, uint32_t flags, int64_t item, const int64_t aux[3]);
