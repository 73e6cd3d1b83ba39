// Inventory adjustments: stock moved into and out of an item's quantity table (its cost layers),
// the cost of the units moved, the item's counters and the quantities of its serial, lot and
// location records. The exports invmod, invadd and compose read the work space's flag bits and
// call these with the options spelled out.
#pragma once
#include <cstdint>
#include <vector>

#include "common/get.h"

struct memory_module;

// What the exports take from the work space's flag words.
struct inv_options {
  bool cost_only = false;         // nothing is written: only the cost is worked out
  bool item_cost = false;         // the item's cost replaces the cost passed in
  bool keep_cost_in = false;      // a nonzero cost passed in is also the cost given back
  bool first_entry_cost = false;  // a removal costs at the first entry's cost
};
// The options of the calling work space's flag words (pws_flags2, pws_flags8).
inv_options inv_options_of_work_space();

// One entry of the quantity table (element k of fields 7 to 10).
struct inv_layer {
  int64_t cost = 0;      // unit cost, 4 decimals
  int64_t quantity = 0;  // 4 decimals; negative for stock owed
  int64_t serial = 0, lot = 0, location = 0, source = 0;
  bool operator==(const inv_layer &) const = default;
};
std::vector<inv_layer> inv_read_layers(memory_module *item);
// Rewrites fields 7 and 8 (texts) and 7 to 10 (64-bit lists) from layers; the prices of field 9
// and anything else of the record are kept.
bool inv_write_layers(memory_module *item, const std::vector<inv_layer> &layers);

// One stock movement of one item.
struct inv_move {
  uint32_t flags = 0;  // get_adj_* call flags
  int64_t item = 0;
  int64_t serial = 0, lot = 0;
  int64_t location = 0;      // 0 takes the global block's default location
  bool has_quantity = true;  // false: only the records' counters and the cost
  int64_t quantity = 0;      // signed, 4 decimals
  int64_t counter1 = 0, counter2 = 0;
  bool has_cost = false;
  int64_t cost = 0;  // in: the cost of stock in (or the caller's cost); out: the cost
  int64_t extra_cost = 0;
  bool has_factor = false;
  int64_t factor = 0;  // reversed items and by-factor records, 4 decimals
  int64_t source = 0;  // the calling document's link
};
// Moves the stock (invmod's work): -> the item's new address, 0 when nothing was written (refused,
// the item not read or locked, costing only, or a write that failed: then nothing of it stays).
// m.cost, m.location and m.quantity get their outputs.
int64_t inv_modify(int16_t db, const inv_options &o, inv_move &m);

// Test support: with n >= 0 the adjustment fails as if the record engine refused its write
// after n of its record writes succeeded; -1 (the default) turns it off.
void inv_test_fail_after_writes(int32_t n);
