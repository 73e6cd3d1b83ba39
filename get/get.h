// Lookups and search helps (`get`): customer, vendor, employee, account and inventory lookups
// and the search-help screens. Each work space keeps one state block of the library, with the
// lookup switches read from the settings.
#pragma once
#include <cstdint>

#include "common/get.h"

struct memory_module;

// The lookup library's state block of a work space (slot lib_slot::get). Nothing of the
// library is process-wide: what a lookup remembers between calls stays with its work space.
struct get_data {
  char inv_category_key[64];  // "INVENTORY CATEGORY KEY"
  uint8_t inv_sort_alpha;     // "INVENTORY SORT ALPHA" is 'Y'
  uint8_t dir_zero_on_hand;   // "DIR ZERO ON HAND" is 'N'
  uint8_t dir_flower;         // "DIR FLOWER" is 'Y'
  uint8_t hide_dormant;       // "HIDE DORMANT" is 'Y'
  uint8_t zero_lot_dormant;   // "ZERO LOT DORMANT" is 'Y'

  // The lookup frame.
  memory_module *cur_rec;        // record of the lookup in progress; released before it returns
  memory_module *scan_index[5];  // index handles of the scan in progress (names use three)
  int16_t kind_mode;             // get_mode_*: which names the kind filter lets through
  int16_t name_kind;             // kind of the current name lookup (get_kind_*)
  int16_t gl_mode;               // account lookups
  int16_t font_state[2];         // font picker
  int16_t inv_adjust_mode;       // inventory adjustments
  uint32_t font_list;            // font picker
  int64_t inv_dma[3];            // item lookups
  int64_t gl_nothing;            // account lookups
  uint32_t inv_extra[2];         // item lookups
  uint32_t gl_flags;             // account lookups
  int16_t aux_mode;              // 1 while an auxiliary record is looked up
  int16_t cost_check_mode;       // inventory adjustments
  int16_t employee_card;         // 1 while showname_emp runs: the card shows the employee
  int16_t card_no_wait;          // 1 while showname runs: the card never waits for a key
  char font_pattern[32];         // font picker: the name pattern of the enumeration

  // Switches of the name lookups.
  int32_t show_dormant;  // 1: dormant and inactive names are listed without a warning
  int32_t kwt_only;      // "KWT ONLY" is 'Y': the list shows only the kind asked; -1 = not read
  int32_t seed_install;  // 1 or -1 once asked (the card's flag letters), 0 = not asked
  int32_t initialised;   // 1 once ini_G_get ran for this work space
};

// Values of get_data::kind_mode.
constexpr int16_t get_mode_all = 0;    // every name
constexpr int16_t get_mode_kind = 1;   // names of the kind asked for only
constexpr int16_t get_mode_other = 2;  // names not of that kind (the list's second pass)

// The calling thread's block, made when missing; null when there is no work space.
get_data *get_block();
