/*
 * Keeps one table per work space in a process-wide map and fills it from lot or item records.
 * seed_load_lot finds or makes the entry for an address, marks it current, reads the record and
 * works out the shares from the costs; seed_current_lot then hands out that entry. The entries in
 * use are the run before the first zero address, so emptying and adding both depend on that end
 * mark. The mutex covers the map alone; work on a table's entries runs without it.
 */
#include "seed_lots.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"

namespace {

// The lot fields of c1 .. c13.
constexpr int16_t lot_cost_fields[seed_lot_components] = {9,   10,  11,  12,  13,  14, 127,
                                                          123, 124, 126, 125, 128, 15};
constexpr int16_t lot_factor_item = -8, item_factor_item = -16;
constexpr double scale = 10000.0;

std::mutex tables_lock;
// A work space's table lives until the invoice screen quits; one whose screen never quit (the
// process ended first) is freed with the map.
std::unordered_map<PWS *, std::unique_ptr<seed_lot_table>> &tables() {
  static std::unordered_map<PWS *, std::unique_ptr<seed_lot_table>> t;
  return t;
}

std::string text_of(memory_module *r, int16_t field) {
  std::string s = fld_text(r, field, 0);
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The item holds a 64-bit little-endian integer with four implied decimals: 25000 stored gives
// 2.5.
double raw_factor(memory_module *r, int16_t item) {
  const char *t = fld_text(r, item, 8);
  return static_cast<double>(get_i64le(reinterpret_cast<const uint8_t *>(t))) / scale;
}

double number(const std::string &t) {
  return std::strtod(t.c_str(), nullptr);
}

void keep_once(char *out, size_t size, const std::string &value) {
  if (out[0]) return;
  str_copy(value.c_str(), out, static_cast<int32_t>(size - 1));
}

}  // namespace

seed_lot_table *seed_lots_of(PWS *w) {
  if (!w) return nullptr;
  std::lock_guard<std::mutex> hold(tables_lock);
  // The lookup inserts an empty slot for a new work space. If the allocation fails the slot stays
  // null, and the next call tries again.
  std::unique_ptr<seed_lot_table> &t = tables()[w];
  if (!t) {
    t.reset(new (std::nothrow) seed_lot_table{});
    if (t) t->current = -1;
  }
  return t.get();
}

void seed_lots_release(PWS *w) {
  std::lock_guard<std::mutex> hold(tables_lock);
  auto it = tables().find(w);
  if (it != tables().end()) tables().erase(it);
}

void seed_lots_empty(PWS *w) {
  if (seed_lot_table *t = seed_lots_of(w)) {
    // Clearing the first address is enough, because searches stop there; the stale entries behind
    // it are reset when they are reused.
    t->entry[0].dma = 0;
    t->current = -1;
  }
}

seed_lot_entry *seed_current_lot(PWS *w) {
  seed_lot_table *t = seed_lots_of(w);
  return t && t->current >= 0 && t->current < seed_lot_entries ? &t->entry[t->current] : nullptr;
}

void seed_load_lot(PWS *w, int16_t db, int64_t dma, bool with_costs) {
  seed_lot_table *t = seed_lots_of(w);
  if (!t) return;
  int32_t at = 0;
  while (at < seed_lot_entries && t->entry[at].dma != 0 && t->entry[at].dma != dma) ++at;
  if (at == seed_lot_entries) {
    // Full: emptied, the entry made first.
    at = 0;
    t->entry[0].dma = 0;
  }
  seed_lot_entry &e = t->entry[at];
  if (e.dma == 0) {
    // Wipes what an earlier use left, above all the unit and name, which keep_once would otherwise
    // not replace.
    e = seed_lot_entry{};
    e.dma = dma;
    // Moves the end mark behind the new entry, so that a later search cannot run on into stale
    // addresses.
    if (at + 1 < seed_lot_entries) t->entry[at + 1].dma = 0;
  }
  // Set before the read: when the record cannot be read, the entry is still the current one.
  t->current = at;
  memory_module *r = dma > 0 ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
  if (!r) return;
  const uint16_t items = dadfil(db, get_item_table);
  const bool item = acc_rec_is(low_word(dma), high_word(dma), r, get_item_table) ||
                    (items && rec_file(r->record) == items);
  if (!item) {
    e.factor = raw_factor(r, lot_factor_item);
    std::string unit = text_of(r, 156).substr(0, 19);
    keep_once(e.unit, sizeof e.unit, unit.empty() ? "L" : unit);
    keep_once(e.name, sizeof e.name, text_of(r, 2).substr(0, 99));
    // For the costs a factor of 0 counts as 1 (10000 stored).
    const double f = e.factor == 0 ? 1.0 : e.factor;
    if (with_costs) {
      for (double &c : e.cost) c = 0;
      for (int k = 0; k < seed_lot_components; ++k)
        if (const std::string v = text_of(r, lot_cost_fields[k]); !v.empty())
          e.cost[k] = number(v) * f;
    }
  } else {
    e.factor = raw_factor(r, item_factor_item);
    std::string unit = text_of(r, 71).substr(0, 19);
    keep_once(e.unit, sizeof e.unit, unit.empty() ? "L" : unit);
    std::string name = text_of(r, 18);
    if (name.empty()) name = text_of(r, 28);
    keep_once(e.name, sizeof e.name, name.substr(0, 99));
    if (with_costs) {
      for (double &c : e.cost) c = 0;
      const std::string classes = text_of(r, 36);
      // An item's whole cost goes into one component, and the first matching class wins: PAK gives
      // c10, CHM or TRT c7, TST c9, anything else c1.
      int k = 0;  // c1
      if (str_list_has(classes.c_str(), "PAK"))
        k = 9;
      else if (str_list_has(classes.c_str(), "CHM") || str_list_has(classes.c_str(), "TRT"))
        k = 6;
      else if (str_list_has(classes.c_str(), "TST"))
        k = 8;
      e.cost[k] = number(text_of(r, 5)) * e.factor;
    }
  }
  sb_free_module(r);
  double total = 0;
  for (double c : e.cost) total += c;
  for (double &s : e.share) s = 0;
  if (std::fabs(total) >= seed_lot_threshold) {
    // c1 takes what the others leave: costs of 60, 30 and 10 give shares 0.3 and 0.1, and 0.6 for
    // c1. A rest within the threshold is rounding and stays 0.
    double rest = 1.0;
    for (int k = 1; k < seed_lot_components; ++k)
      if (e.cost[k] != 0) {
        e.share[k] = e.cost[k] / total;
        rest -= e.share[k];
      }
    if (std::fabs(rest) > seed_lot_threshold) e.share[0] = rest;
  }
  // Done after the shares, so a lot with factor 0 keeps its cost split although its costs become
  // 0.
  if (e.factor == 0)
    for (double &c : e.cost) c = 0;
}
