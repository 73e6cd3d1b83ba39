// The quantity pick: when the serial, lot and location asked for do not cover the quantity
// wanted, a pick list of the item's combinations with what is still free of each on the
// current document; the chosen one's records replace those asked for.
#include <algorithm>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "get/accounts.h"
#include "get/item_dir.h"
#include "get/items.h"

namespace {

const pick_column columns[] = {
    {"Serial#", 100, 0x12}, {"Lot#", 100, 0x12}, {"Location", 100, 0x12}, {"On Hand", 90, 0x4882}};
constexpr int most_tracked = 800;         // entries the pick keeps track of
constexpr uint32_t element_bits = 0xFFF;  // the row address: the entry, the row above it
constexpr uint32_t element_shift = 12;
constexpr int32_t most_lines = 32767;

bool same(const item_links &a, const item_links &b) {
  return a.serial == b.serial && a.lot == b.lot && a.location == b.location;
}

// Whether the entry's links hold every record given (0 = not given).
bool holds(const item_links &l, const int64_t want[3]) {
  return (!want[0] || l.serial == want[0]) && (!want[1] || l.lot == want[1]) &&
         (!want[2] || l.location == want[2]);
}

// Whether one of the entry's links is one of the records given.
bool touches(const item_links &l, const int64_t want[3]) {
  for (int i = 0; i < 3; ++i)
    if (want[i] && (l.serial == want[i] || l.lot == want[i] || l.location == want[i])) return true;
  return false;
}

// What the entries linked to one of the records given hold.
int64_t covered(memory_module *item, int32_t entries, const int64_t want[3]) {
  int64_t total = 0;
  for (int32_t e = 1; e <= entries; ++e)
    if (touches(get_item_entry_links(item, e), want)) total += get_item_entry_qty(item, e);
  return total;
}

// The label of the document's quantity prompt on the running screen, null when it has none.
const char *quantity_label(PWS *w) {
  if (get_on_screen(w, {"SI"})) return "QS";
  if (get_on_screen(w, {"SO"})) return "ND";
  if (get_on_screen(w, {"ARMEMO", "APMEMO"})) return "QA";
  if (get_on_screen(w, {"IC"})) return nullptr;
  return "QU";
}

// What the lines of the running document already take of the combination: the item in the
// current prompt, its serial, lot and location in the three prompts after it.
int64_t entered(PWS *w, int64_t item, const item_links &l) {
  const char *label = quantity_label(w);
  if (!label) return 0;
  const uint32_t quiet = w->pws_flags6 & pws6_quiet_labels;
  w->pws_flags6 |= pws6_quiet_labels;
  const uint16_t qp = pmtlbl(label);
  if (!quiet) w->pws_flags6 &= ~pws6_quiet_labels;
  if (!qp) return 0;
  const auto p = static_cast<int16_t>(w->cur_prompt.load());
  int64_t total = 0;
  const int32_t lines = std::min(fld_dint_count(nullptr, p), most_lines);
  for (int32_t n = 1; n <= lines; ++n) {
    const auto e = static_cast<int16_t>(n);
    if (fld_dint(nullptr, p, e) != item) continue;
    const item_links on = {fld_dint(nullptr, static_cast<int16_t>(p + 1), e),
                           fld_dint(nullptr, static_cast<int16_t>(p + 2), e),
                           fld_dint(nullptr, static_cast<int16_t>(p + 3), e)};
    if (!same(on, l)) continue;
    char text[48];
    str_copy(get_element(nullptr, static_cast<int16_t>(qp), e).c_str(), text, sizeof text - 1);
    str_to_scaled(text, 4, sizeof text - 1);
    total += sb_text_to_int64(text);
  }
  return total;
}

std::string number_of(const inventory_files &f, int64_t dma) {
  module_ptr a = get_read_aux(f, dma);
  return a ? get_element(a.get(), 1, 1) : "";
}

}  // namespace

int32_t get_quantity_pick(int16_t db, uint32_t flags, int64_t item_dma, int64_t *serial,
                          int64_t *lot, int64_t *location, int64_t *quantity) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  trace_scope t(get_trace::quantity_pick);
  inventory_files f;
  if (!get_open_inventory(db, &f)) return 0;
  module_ptr item = get_read_item(f, item_dma);
  if (!item) return 0;
  int64_t want[3] = {serial ? *serial : 0, lot ? *lot : 0, location ? *location : 0};
  const bool none_given = !want[0] && !want[1] && !want[2];
  const int32_t entries = get_item_entries(item.get());
  if (none_given) {
    if (flags & get_nam_no_fail_hold) return 0;
    bool linked = false;
    for (int32_t e = 1; e <= entries && !linked; ++e) {
      const item_links l = get_item_entry_links(item.get(), e);
      linked = l.serial || l.lot || l.location;
    }
    if (!linked) return 0;  // nothing to choose between
  }
  const int64_t wanted = quantity ? *quantity : 0;
  if (wanted <= covered(item.get(), entries, want)) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!want[i]) continue;
    module_ptr first = get_read_aux(f, want[i]);
    if (first && (fld_dint(first.get(), -2, 2) & get_aux_by_factor)) return 0;
    break;
  }
  // Nothing asked for: the stock at the default location, where the line would take it from,
  // may do. Otherwise the list offers every location.
  if (none_given && globals_block()->default_location) {
    want[2] = globals_block()->default_location;
    if (wanted <= covered(item.get(), entries, want)) return 0;
  }
  want[2] = 0;

  if (!get_pick_begin(w, columns, 4)) return 0;
  const int32_t tracked = std::min(entries, most_tracked);
  std::vector<bool> listed(static_cast<size_t>(tracked) + 1, false);
  std::vector<int64_t> row_totals;
  for (int32_t e = 1; e <= tracked; ++e) {
    if (listed[e]) continue;
    const item_links l = get_item_entry_links(item.get(), e);
    if (!holds(l, want)) continue;
    int64_t sum = 0;
    for (int32_t later = e; later <= tracked; ++later) {
      if (listed[later] || !same(get_item_entry_links(item.get(), later), l)) continue;
      listed[later] = true;
      sum += get_item_entry_qty(item.get(), later);
    }
    sum -= entered(w, item_dma, l);
    if (sum <= 0) continue;
    row_totals.push_back(sum);
    const std::string cells[4] = {number_of(f, l.serial), number_of(f, l.lot),
                                  number_of(f, l.location), get_item_qty_text(sum)};
    const int64_t row =
        static_cast<int64_t>(e) | (static_cast<int64_t>(row_totals.size()) << element_shift);
    if (!get_pick_row(w, cells, 4, row)) break;
  }
  const int64_t chosen = get_pick_end(w);
  const auto e = static_cast<int32_t>(chosen & element_bits);
  const auto row = static_cast<size_t>(chosen >> element_shift);
  if (!chosen || e < 1 || e > tracked || row < 1 || row > row_totals.size()) return 0;
  const item_links l = get_item_entry_links(item.get(), e);
  if (serial) *serial = l.serial;
  if (lot) *lot = l.lot;
  if (location) *location = l.location;
  if (quantity && *quantity > row_totals[row - 1]) {
    *quantity = row_totals[row - 1];
    msg_show(msg_refusal, "Insufficient quantity");
  }
  return e;
}
