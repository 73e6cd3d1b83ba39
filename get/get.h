// Lookups and search helps (`get`): customer, vendor, employee, account and inventory lookups
// and the search-help screens. Each work space keeps one state block of the library, with the
// lookup switches read from the settings.
#pragma once
#include <cstdint>

#include "common/get.h"

// The lookup library's state block of a work space (slot lib_slot::get).
struct get_data {
  char inv_category_key[64];  // "INVENTORY CATEGORY KEY"
  uint8_t inv_sort_alpha;     // "INVENTORY SORT ALPHA" is 'Y'
  uint8_t dir_zero_on_hand;   // "DIR ZERO ON HAND" is 'N'
  uint8_t dir_flower;         // "DIR FLOWER" is 'Y'
  uint8_t hide_dormant;       // "HIDE DORMANT" is 'Y'
  uint8_t zero_lot_dormant;   // "ZERO LOT DORMANT" is 'Y'
};
