// The item and lot loader of the seed invoice's postings: per line, the figures of its lot (or,
// without a lot, of its inventory item) read once and kept: the unit, a name, the quantity factor
// and the cost split into thirteen components with each one's share of the total. The table
// belongs to the work space of the invoice screen, so that one screen's filing never empties or
// overwrites another's.
#pragma once
#include <cstdint>

struct PWS;

constexpr int seed_lot_components = 13;
constexpr int seed_lot_entries = 999;
// Below this a total or a rest counts as none.
constexpr double seed_lot_threshold = 1e-11;

struct seed_lot_entry {
  int64_t dma;             // the lot or item record; 0 ends the table
  double factor;           // lot: item -8 / 10000; item: item -16 / 10000
  double line_quantity;    // set by the line postings: the line's quantity in the record's unit
  double line_unit_value;  // set by the line postings: its unit value in that unit
  double cost[seed_lot_components];    // c1 .. c13
  double amount[seed_lot_components];  // a1 .. a13, set by the line postings
  double share[seed_lot_components];   // each component's part of the total
  char unit[20];                       // lot field 156, item field 71; "L" when none
  char name[100];                      // lot field 2; item field 18, else 28
};

struct seed_lot_table {
  seed_lot_entry entry[seed_lot_entries];
  int32_t current;  // the entry of the last load; -1 none
};

// The table of work space w, made (empty) on first use; null without a work space.
seed_lot_table *seed_lots_of(PWS *w);
// Frees the table of w (quit).
void seed_lots_release(PWS *w);
// Empties the table (the file handler, before it wakes the filing thread).
void seed_lots_empty(PWS *w);
// Makes the entry of the record at dma (database db) the current one, read from the record:
// the factor, the unit and name (only while still empty), the costs with `with_costs`, the
// shares always. A full table is emptied and the entry made first. A zero address or a record
// that cannot be read leaves the entry as it was.
void seed_load_lot(PWS *w, int16_t db, int64_t dma, bool with_costs);
// The current entry, null when none.
seed_lot_entry *seed_current_lot(PWS *w);
