// Inventory adjustments: stock in and out of an item's cost layers with FIFO, LIFO, average,
// item or fixed cost, kits consuming their components, and the item's serial, lot and location
// records. One adjustment is one operation of the record engine: every record it changes is read
// with its lock first, worked on in memory, and written at the end in one order (components,
// auxiliary records, the item) before any lock is let go; a write that fails rolls all of them
// back.
#include "get/inv_adjust.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/memory_module.h"
#include "common/trace_frame.h"
#include "get/get.h"
#include "get/name_file.h"
#include "record/journal.h"

namespace {

// Negative switches this off. With 2, write_all lets two records through and treats the third as
// failed, which exercises the rollback; the count starts anew in each write_all.
int32_t fail_after_writes = -1;

// A quantity of 2.5 is held as 25000, and a product of two such values must be divided by this
// once.
constexpr int64_t one = 10000;  // 1 in four implied decimals
// Kits may contain kits. At this depth compose_kit moves nothing more, which ends the recursion
// when kits contain each other in a circle.
constexpr int max_kit_depth = 8;
// net_layers starts its pair search again after each merge, so it leaves tables of this many
// entries or more alone.
constexpr size_t netting_limit = 20;

using wide = __int128;

// A stock routine's letter on the global block's activity trail while it runs.
class trail_mark {
 public:
  // fetch_add gives the slot before the increment. Past the end of the trail the letter is dropped
  // but the count stays raised, because the destructor lowers it in either case.
  explicit trail_mark(char letter) {
    global_block *gb = globals_block();
    const int32_t at = gb->trail_ptr.fetch_add(1);
    if (at >= 0 && at < gb_trail_max) gb->activity_trail[at].store(letter);
  }
  ~trail_mark() { globals_block()->trail_ptr.fetch_sub(1); }
  // A copy would lower the count a second time.
  trail_mark(const trail_mark &) = delete;
  trail_mark &operator=(const trail_mark &) = delete;
};

// v * mul / div with the product in 128 bits, so that it cannot overflow before the division. The
// result is cut toward zero, and a zero divisor gives 0. Three units times a factor of 1.25 is
// scaled(30000, 12500, 10000) = 37500.
int64_t scaled(int64_t v, int64_t mul, int64_t div) {
  return div ? static_cast<int64_t>(static_cast<wide>(v) * mul / div) : 0;
}

// Four-byte values are signed and two-byte values are not: FFFFFFFF reads as -1, but FFFF as
// 65535, as a flag word needs.
int64_t raw(memory_module *r, int16_t item, int16_t width) {
  const int64_t v = fld_dint(r, item, width);
  if (width == 4) return static_cast<int32_t>(v);
  if (width == 2) return static_cast<uint16_t>(v);
  return v;
}
// The bytes are laid out low first, so a width of 2 or 4 takes the low part of the value and drops
// the rest.
void put_raw(memory_module *r, int16_t item, int16_t width, int64_t value) {
  uint8_t bytes[8];
  put_i64le(bytes, value);
  fld_put(r, item, width, reinterpret_cast<const char *>(bytes));
}
// strtoll stops at the first character that is no digit, so a text without a leading number counts
// as 0.
int64_t text_value(memory_module *r, int16_t field, int16_t element) {
  return std::strtoll(fld_text(r, field, element), nullptr, 10);
}

// An item being adjusted: its buffer and its table in memory.
struct item_state {
  // Not owned here: the adjustment frees the records it locked, and a record passed in by a caller
  // stays the caller's.
  memory_module *r = nullptr;
  int64_t dma = 0;
  // A working copy; changes reach the record only through inv_write_layers.
  std::vector<inv_layer> layers;
  uint32_t flags = 0;  // the call's flags with the item's flag word
  bool fixed = false;
  // Read from the record at each call, so it shows a cost that put_raw stored a moment ago.
  int64_t cost() const { return raw(r, get_item_cost, 8); }
};

// One adjustment: the records it holds locked, in the order they are written.
class adjustment {
 public:
  adjustment(int16_t db, const inv_options &o) : db_(db), o_(o), g_(get_block()) {
    items_ = get_table_file(db, get_item_table, -1);
    aux_ = get_table_file(db, get_aux_table, -1);
  }
  ~adjustment() {
    // Only buffers read through lock are in held_. The records that invadd and compose are given
    // are not among them and must not be freed here.
    for (memory_module *m : held_) sb_free_module(m);
  }
  adjustment(const adjustment &) = delete;
  adjustment &operator=(const adjustment &) = delete;

  const inv_options &options() const { return o_; }
  get_data *block() const { return g_; }
  int16_t db() const { return db_; }

  // The record at dma of file, read with its lock once per adjustment; null when none.
  memory_module *lock(int64_t dma, uint16_t file) {
    if (dma <= 0 || !file) return nullptr;
    // A record met twice must give the same buffer. If a kit lists one component in two places,
    // both moves then add up in one copy, where two copies would overwrite each other when
    // written.
    if (const auto it = by_dma_.find(dma); it != by_dma_.end()) return it->second;
    memory_module *m = rcredlf(db_, low_word(dma), high_word(dma), file);
    if (!m) return nullptr;
    by_dma_[dma] = m;
    held_.push_back(m);
    return m;
  }
  memory_module *lock_item(int64_t dma) { return lock(dma, items_); }
  memory_module *lock_aux(int64_t dma) { return lock(dma, aux_); }
  // An unlocked look at an auxiliary record's kind.
  uint16_t aux_kind(int64_t dma) {
    // A record already held is read from its buffer, which may carry changes not yet written;
    // otherwise a copy is read and freed at once. No record gives 0.
    if (const auto it = by_dma_.find(dma); it != by_dma_.end())
      return static_cast<uint16_t>(raw(it->second, -2, 2));
    module_ptr m(dma > 0 && aux_ ? rcredf(db_, low_word(dma), high_word(dma), aux_) : nullptr);
    return m ? static_cast<uint16_t>(raw(m.get(), -2, 2)) : 0;
  }
  // A record to be written at the end; items go after the auxiliary records, the main item
  // last of all.
  void mark(memory_module *m, int rank) {
    // Each buffer is listed once and keeps its highest rank, so it is written a single time, after
    // everything that must precede it.
    for (auto &[r, k] : dirty_)
      if (r == m) {
        k = std::max(k, rank);
        return;
      }
    dirty_.push_back({m, rank});
  }
  // Writes the marked records; false (and nothing of them kept) when one fails.
  bool write_all(rec_op_scope &op, int64_t main_dma, int64_t *main_out) {
    // Stable, so records of equal rank are written in the order they were first marked.
    std::stable_sort(dirty_.begin(), dirty_.end(),
                     [](const auto &a, const auto &b) { return a.second < b.second; });
    int32_t written = 0;
    for (const auto &[m, rank] : dirty_) {
      const bool injected = fail_after_writes >= 0 && written >= fail_after_writes;
      const int64_t dma = injected ? 0 : rcwrt(db_, m);
      // rcwrt gives the address of the record written, and 0 stands for failure. Failing the scope
      // here undoes the writes that went before.
      if (!dma) {
        op.fail();
        return false;
      }
      ++written;
      // The buffer is traced back to the address it was locked under; the main item's caller then
      // gets the address the write returned. A main_dma of -1 matches nothing, since lock takes
      // positive addresses only.
      for (const auto &[d, held] : by_dma_)
        if (held == m && d == main_dma) *main_out = dma;
    }
    return true;
  }

 private:
  int16_t db_;
  inv_options o_;
  get_data *g_;
  uint16_t items_ = 0, aux_ = 0;
  // Finds a buffer by address without owning it; held_ is the owner.
  std::map<int64_t, memory_module *> by_dma_;
  std::vector<memory_module *> held_;
  std::vector<std::pair<memory_module *, int>> dirty_;
};

// The numbers are the sort key of write_all, so their order is the order of writing.
constexpr int rank_component = 0, rank_aux = 1, rank_item = 2;

item_state load_item(memory_module *r, int64_t dma, uint32_t call_flags) {
  item_state it;
  it.r = r;
  it.dma = dma;
  it.layers = inv_read_layers(r);
  // The divisor bit of the item's own word is masked out: only the caller can ask for a conversion
  // by the divisor.
  it.flags = call_flags | (static_cast<uint32_t>(raw(r, -2, 2)) & ~get_adj_divisor);
  it.fixed = static_cast<uint32_t>(raw(r, get_item_type, 4)) & get_type_fixed_cost;
  return it;
}

// Gives all layers the weighted average cost. With 2 units at 100 and 1 at 400, the sum is 20000 *
// 100 + 10000 * 400 = 6000000, or 600 after dividing by one; 600 * 10000 / 30000 makes 200 for
// each layer.
void average_layers(std::vector<inv_layer> &layers, int64_t cost) {
  wide value = 0;
  int64_t quantity = 0;
  for (const inv_layer &l : layers) {
    value += static_cast<wide>(l.quantity) * l.cost;
    quantity += l.quantity;
  }
  if (quantity <= 0)
    value = cost, quantity = 1;
  else
    value /= one;
  const int64_t average = static_cast<int64_t>(value * one / quantity);
  for (inv_layer &l : layers) l.cost = average;
}

// The source is left out on purpose of the comparison's scope: net_layers checks it separately,
// while tidy_layers nets entries across sources.
bool same_links(const inv_layer &a, const inv_layer &b) {
  return a.serial == b.serial && a.lot == b.lot && a.location == b.location;
}

// Entries of one cost and the same four links with opposite signs are one entry.
void net_layers(std::vector<inv_layer> &t) {
  // Each merge erases entries and shifts the indexes, so the search begins again until a full pass
  // finds no pair. Quantities 5 and -2 become one entry of 3; 5 and -5 leave nothing.
  for (bool merged = true; merged && t.size() < netting_limit;) {
    merged = false;
    for (size_t i = 0; i < t.size() && !merged; ++i)
      for (size_t j = i + 1; j < t.size() && !merged; ++j) {
        if (t[i].cost != t[j].cost || !same_links(t[i], t[j]) || t[i].source != t[j].source)
          continue;
        if (!((t[i].quantity < 0 && t[j].quantity > 0) || (t[i].quantity > 0 && t[j].quantity < 0)))
          continue;
        t[i].quantity += t[j].quantity;
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(j));
        // The entry at j went first; as j is greater than i, the index i still points at the
        // merged entry.
        if (t[i].quantity == 0) t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
      }
  }
}

// After a removal: no empty entries, and stock owed goes against stock of the same records.
void tidy_layers(std::vector<inv_layer> &t) {
  std::erase_if(t, [](const inv_layer &l) { return l.quantity == 0; });
  for (size_t i = 0; i < t.size();) {
    // The table size stands for "no partner found".
    size_t other = t.size();
    if (t[i].quantity < 0)
      for (size_t j = 0; j < t.size(); ++j)
        if (j != i && t[j].quantity > 0 && same_links(t[i], t[j])) {
          other = j;
          break;
        }
    if (other == t.size()) {
      ++i;
      continue;
    }
    // The stock entry keeps its cost and absorbs the debt: 5 against -3 leaves 2. With 2 against
    // -3 it becomes -1 itself and may be matched with further stock on the next round.
    t[other].quantity += t[i].quantity;
    const bool drop_other = t[other].quantity == 0;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing entry i moved everything behind it down by one, so a partner that lay behind it is
    // now at other - 1.
    if (drop_other) t.erase(t.begin() + static_cast<std::ptrdiff_t>(other < i ? other : other - 1));
    // The indexes have shifted and the sum may still be negative, so the scan starts over. It ends
    // because each round removes an entry.
    i = 0;
  }
}

// Applies the markup text in field 18 to a cost. "*15" adds 15 percent, so 2000 becomes 2300; a
// plain "5" adds 5 * 100, so 2000 becomes 2500. A text that starts with anything unknown leaves
// the cost as it is.
int64_t apply_formula(memory_module *r, int64_t cost) {
  const char *f = fld_text(r, 18, 1);
  while (*f == ' ') ++f;
  if (*f == '*') return cost + scaled(cost, std::strtoll(f + 1, nullptr, 10), 100);
  if (*f == '/') {
    const int64_t n = std::strtoll(f + 1, nullptr, 10);
    return n ? cost + scaled(cost, 100, n) : cost;
  }
  if (*f >= '0' && *f <= '9') return cost + std::strtoll(f, nullptr, 10) * 100;
  return cost;
}

void set_margin_prices(memory_module *r, int64_t cost) {
  // Prices follow the cost only for items whose price mode holds -1; the prices of other items are
  // left alone.
  if (raw(r, get_item_price_mode, 8) != -1) return;
  const int32_t n = fld_text_count(r, 17);
  for (int16_t b = 1; b <= n; ++b) {
    const unsigned char first = static_cast<unsigned char>(*fld_text(r, 17, b));
    if (first == 0 || first == 0xFF) continue;  // an empty element
    const int64_t margin = text_value(r, 17, b);
    if (margin >= one) continue;  // no price gives a margin of 100 % or more
    // The margin is a share of the price, not of the cost: at 2500 (25 %) a cost of 300 gives 300
    // * 10000 / 7500 = 400. Margin b in field 17 sets price b in field 9.
    fld_put(r, 9, b, std::to_string(scaled(cost, one, one - margin)).c_str());
  }
}

// The auxiliary records a move names, by address; 0 means none.
struct records {
  int64_t serial = 0, lot = 0, location = 0;
};

// Declared ahead because the two stock routines call it for kits and it calls them back for the
// components.
void compose_kit(adjustment &a, item_state &kit, int64_t &quantity, int64_t &cost,
                 const records &rec, int16_t component, int depth);

// Stock in. cost is the unit cost of what comes in (the extra cost is added to it).
void add_stock(adjustment &a, item_state &it, int64_t quantity, int64_t cost, int64_t extra,
               const records &rec, int64_t source, int depth) {
  const trail_mark trail('L');
  const bool cost_only = a.options().cost_only;
  // Stored before the extra cost is added, so the extra counts in the new layer but not in the
  // item's own cost.
  if (!(it.flags & get_adj_keep_cost) && (it.flags & get_adj_divisor) && !cost_only)
    put_raw(it.r, get_item_cost, 8, cost);
  cost += extra;
  // A kit gets no layer of its own, since its components carry the stock. The quantity and cost
  // changed by compose_kit are local here; the caller finds the kit's cost in the record.
  if ((it.flags & get_adj_kit) || cost_only) {
    if ((it.flags & get_adj_kit) && fld_dint_count(it.r, 3) > 0 && !cost_only)
      compose_kit(a, it, quantity, cost, rec, 0, depth);
    return;
  }
  inv_layer l{cost, quantity, 0, 0, 0, source};
  bool serial_taken = false, lot_taken = false, location_taken = false;
  // Each address is placed by the kind its record has, not by the parameter it came in, and the
  // first of a kind wins. A kind with neither the serial nor the location bit counts as a lot.
  for (const int64_t dma : {rec.location, rec.serial, rec.lot}) {
    if (!dma) continue;
    const uint16_t kind = a.aux_kind(dma);
    if ((kind & get_aux_serial) && !serial_taken)
      l.serial = dma, serial_taken = true;
    else if ((kind & get_aux_location) && !location_taken)
      l.location = dma, location_taken = true;
    else if (!(kind & (get_aux_serial | get_aux_location)) && !lot_taken)
      l.lot = dma, lot_taken = true;
  }
  // A blank last entry is filled instead of being left between real ones.
  if (!it.layers.empty() && it.layers.back() == inv_layer{})
    it.layers.back() = l;
  else
    it.layers.push_back(l);
  if (it.flags & get_adj_average) average_layers(it.layers, cost);
  // The prices follow the cost of what just came in, extra included, even where the layers now
  // carry the average.
  set_margin_prices(it.r, cost);
}

// Stock out: quantity is negative; cost comes in as the working cost and goes out as the cost
// of the units taken.
void remove_stock(adjustment &a, item_state &it, int64_t quantity, int64_t &cost,
                  const records &rec, int64_t source, int depth) {
  const trail_mark trail('M');
  const inv_options &o = a.options();
  std::vector<inv_layer> &t = it.layers;
  const int64_t item_cost = it.cost();
  if (o.first_entry_cost && !t.empty()) cost = t.front().cost;
  int64_t average = 0;
  // Only layers with stock on hand count, not stock owed: 2 at 100 and 2 at 300 give 200, which
  // every layer then takes. With nothing on hand the average stays 0 and the layers keep their
  // costs.
  if (it.flags & get_adj_average) {
    wide value = 0;
    int64_t on_hand = 0;
    for (const inv_layer &l : t)
      if (l.quantity > 0) value += static_cast<wide>(l.quantity) * l.cost, on_hand += l.quantity;
    if (on_hand > 0) average = static_cast<int64_t>(value / on_hand);
    if (average > 0)
      for (inv_layer &l : t) l.cost = average;
  }
  const bool kit = it.flags & get_adj_kit;
  const int64_t wanted = -quantity;
  int64_t left = wanted;
  wide value = 0;
  if (!kit) {
    // The match loosens with each pass: first serial, lot and location must agree, then serial and
    // lot, then the serial alone. The serial, and a source when one is given, are required in all
    // three.
    for (int pass = 0; pass < 3 && left > 0; ++pass) {
      for (size_t n = 0; n < t.size() && left > 0; ++n) {
        // add_stock appends, so walking from the back takes the newest layers first and walking
        // from the front the oldest.
        inv_layer &l = (it.flags & get_adj_newest_first) ? t[t.size() - 1 - n] : t[n];
        if (l.quantity <= 0 || l.serial != rec.serial) continue;
        if (pass < 2 && l.lot != rec.lot) continue;
        if (pass < 1 && l.location != rec.location) continue;
        if (source && l.source != source) continue;
        const int64_t take = std::min(left, l.quantity);
        // The later lines win: a fixed cost overrides the item's cost, that overrides the average,
        // and the average overrides the layer's. A layer without a positive cost falls back on the
        // item's.
        int64_t unit = l.cost > 0 ? l.cost : item_cost;
        if (it.flags & get_adj_average) unit = average;
        if (it.flags & (get_adj_item_cost | get_adj_keep_cost)) unit = item_cost;
        if (it.fixed) unit = cost;
        value += static_cast<wide>(unit) * take;
        // Emptied layers stay in the table until tidy_layers runs, so the indexes hold during the
        // passes.
        l.quantity -= take;
        left -= take;
      }
    }
    if (left > 0) {
      // Stock owed, at the item's cost; its value counts in the cost of the units moved.
      t.push_back({item_cost, -left, rec.serial, rec.lot, rec.location, source});
      value += static_cast<wide>(it.fixed ? cost : item_cost) * left;
    }
  }
  if (kit) {
    if (!o.cost_only && fld_dint_count(it.r, 3) > 0) {
      // compose_kit empties the quantity it is given, so it gets a copy.
      int64_t q = quantity;
      compose_kit(a, it, q, cost, rec, 0, depth);
    }
  } else if (!it.fixed) {
    // The cost per unit over all layers touched: 2 units at 100 and 1 at 400 come to 600 / 3 =
    // 200.
    cost = wanted ? static_cast<int64_t>(value / wanted) : cost;
  }
  if (cost < 0) cost = item_cost;
  // compose_kit sets cost_check_mode while it works, so components go into a kit at plain cost and
  // a markup is applied to the outer item only.
  if ((it.flags & get_adj_formula) && !a.block()->cost_check_mode) cost = apply_formula(it.r, cost);
  tidy_layers(t);
}

// Moves an auxiliary record's quantity and sets its dormant bit.
void raise_aux(adjustment &a, int64_t dma, int64_t quantity, bool has_factor, int64_t factor,
               bool first) {
  memory_module *m = a.lock_aux(dma);
  if (!m) return;
  uint16_t flags = static_cast<uint16_t>(raw(m, -2, 2));
  // A record kept by factor moves against the item: -2 units with a factor of 1.5 raise it by 3.
  // Without a factor it does not move.
  const int64_t by =
      (flags & get_aux_by_factor) ? (has_factor ? -scaled(quantity, factor, one) : 0) : quantity;
  const int64_t now = raw(m, -6, 4) + by;
  // A serial is used up at zero or below, a lot only when the work space's switch says so. Records
  // with neither bit do not go dormant.
  const bool empty = now <= 0 && ((flags & get_aux_serial) ||
                                  ((flags & get_aux_lot) && a.block()->zero_lot_dormant));
  if (empty && first && globals_block()->location_mode) {
    // a record at a location keeps its dormancy as it was
  } else if (empty) {
    flags |= get_aux_dormant;
  } else {
    flags &= static_cast<uint16_t>(~get_aux_dormant);
  }
  put_raw(m, -2, 2, flags);
  put_raw(m, -6, 4, static_cast<int32_t>(now));
  a.mark(m, rank_aux);
}

void raise_aux_records(adjustment &a, const records &rec, int64_t quantity, bool has_factor,
                       int64_t factor) {
  bool first = true;
  // The first address that is set, in the order serial, lot, location, is the one raise_aux treats
  // as first.
  for (const int64_t dma : {rec.serial, rec.lot, rec.location}) {
    if (!dma) continue;
    raise_aux(a, dma, quantity, has_factor, factor, first);
    first = false;
  }
}

// A kit's components move with it (sold kits take them out of stock, kits coming back put them
// back), each at its own cost; the kit's cost is their value per kit. The kit's own records are
// raised here, once, and quantity is emptied: nothing of the kit is left to move.
void compose_kit(adjustment &a, item_state &kit, int64_t &quantity, int64_t &cost,
                 const records &rec, int16_t component, int depth) {
  const trail_mark trail('N');
  get_data *g = a.block();
  // Restored at the end rather than cleared, because a kit inside a kit must hand the mode back
  // still set.
  const int16_t was = g->cost_check_mode;
  g->cost_check_mode = 1;
  // A zero quantity is turned away here, which also keeps the division by the number of kits below
  // from dividing by zero.
  if (!(kit.flags & get_adj_no_compose) && quantity && depth < max_kit_depth) {
    wide total = 0;
    const int32_t n = fld_dint_count(kit.r, 3);
    for (int16_t e = component > 0 ? component : 1; e <= n; ++e) {
      const int64_t dma = fld_dint(kit.r, 3, e);
      // A kit that lists itself would otherwise be moved as its own component.
      if (dma == kit.dma) continue;
      memory_module *r = a.lock_item(dma);
      if (!r) continue;
      item_state c = load_item(r, dma, get_adj_component);
      const int64_t per_kit = text_value(kit.r, 13, e);
      // 2 per kit and 3 kits sold: 20000 * -30000 / 10000 = -60000, so 6 units leave stock.
      const int64_t moved = scaled(per_kit, quantity, one);
      int64_t unit = !c.layers.empty() ? c.layers.front().cost : c.cost();
      // remove_stock replaces unit with the cost of the units taken, while add_stock leaves it
      // alone. Components coming back receive the kit's location but not its serial or lot.
      if (moved < 0)
        remove_stock(a, c, moved, unit, rec, 0, depth + 1);
      else if (moved > 0)
        add_stock(a, c, moved, unit, 0, {0, 0, rec.location}, 0, depth + 1);
      net_layers(c.layers);
      inv_write_layers(r, c.layers);
      put_raw(r, get_item_component_cost, 8, unit);
      if (c.cost() == 0) put_raw(r, get_item_cost, 8, unit);
      a.mark(r, rank_component);
      // Value counts as positive in both directions.
      total += static_cast<wide>(unit) * (moved < 0 ? -moved : moved);
    }
    raise_aux_records(a, rec, quantity, false, 0);
    const int64_t kits = quantity < 0 ? -quantity : quantity;
    // The quantity scale cancels out: 6 units at 50 are 60000 * 50 = 3000000, and divided by 30000
    // for 3 kits that is 100 per kit.
    cost = static_cast<int64_t>(total / kits);
    put_raw(kit.r, get_item_cost, 8, cost);
    quantity = 0;
  }
  g->cost_check_mode = was;
}

bool seed_install(get_data *g) {
  // Asked once per work space, then remembered. The quiet bit is set during the question and
  // cleared afterwards only if it was not set before.
  if (!g->seed_install) {
    PWS *w = trace_current_pws();
    const bool had = w && (w->pws_flags1 & pws1_quiet);
    if (w) w->pws_flags1 |= pws1_quiet;
    g->seed_install = acc_is_seed_install(0) ? 1 : -1;
    if (w && !had) w->pws_flags1 &= ~pws1_quiet;
  }
  return g->seed_install == 1;
}

}  // namespace

void inv_test_fail_after_writes(int32_t n) {
  fail_after_writes = n;
}

inv_options inv_options_of_work_space() {
  inv_options o;
  if (PWS *w = trace_current_pws()) {
    const uint32_t f2 = w->pws_flags2, f8 = w->pws_flags8;
    o.cost_only = f2 & pws2_cost_only;
    o.keep_cost_in = f2 & pws2_keep_cost_in;
    o.first_entry_cost = f8 & pws8_first_entry_cost;
  }
  return o;
}

// Element k of six lists makes one layer. Fields 7 and 8 hold two lists each: as text the cost and
// quantity, as binary the serial and lot. Fields 9 and 10 add the location and source.
std::vector<inv_layer> inv_read_layers(memory_module *item) {
  std::vector<inv_layer> t;
  const int32_t n = std::max(fld_text_count(item, 8), fld_text_count(item, 7));
  for (int16_t k = 1; k <= n; ++k)
    t.push_back({text_value(item, 7, k), text_value(item, 8, k), fld_dint(item, 7, k),
                 fld_dint(item, 8, k), fld_dint(item, 9, k), fld_dint(item, 10, k)});
  return t;
}

bool inv_write_layers(memory_module *item, const std::vector<inv_layer> &t) {
  // Deleted from the last element down, so the numbers of those still to go do not shift. All old
  // entries must leave first, as the new table may be shorter.
  for (int16_t f : {7, 8})
    for (int32_t k = fld_text_count(item, f); k >= 1; --k)
      if (fld_del_text(item, f, static_cast<int16_t>(k)) < 0) return false;
  for (int16_t f : {7, 8, 9, 10})
    for (int32_t k = fld_dint_count(item, f); k >= 1; --k)
      if (fld_del_dint(item, f, static_cast<int16_t>(k)) < 0) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const auto k = static_cast<int16_t>(i + 1);
    const inv_layer &l = t[i];
    bool ok = fld_put(item, 7, k, std::to_string(l.cost).c_str()) == fld_ok &&
              fld_put(item, 8, k, std::to_string(l.quantity).c_str()) == fld_ok;
    for (const auto &[f, v] :
         {std::pair<int16_t, int64_t>{7, l.serial}, {8, l.lot}, {9, l.location}, {10, l.source}})
      ok = ok && fld_put_dint(item, f, k, low_word(v), high_word(v)) == fld_ok;
    if (!ok) return false;
  }
  return true;
}

// Carries out one adjustment: locks the item, settles the working cost, moves the stock in memory,
// then writes everything at the end. Location, quantity and cost in m are updated for the caller.
// The result is the item's address after the write; 0 comes back on failure, and also for a
// cost-only call, which writes nothing.
int64_t inv_modify(int16_t db, const inv_options &o, inv_move &m) {
  const trail_mark trail('K');
  if (!db) db = static_cast<int16_t>(db_current());
  get_data *g = get_block();
  if (!g) return 0;
  if (seed_install(g)) {
    msg_show(msg_notice,
             "Attempt to adjust a seed variety record with invmod(). Please report this to "
             "Quintera Research now.");
    m.cost = 0;
    return 0;
  }
  const int64_t cost_in = m.has_cost ? m.cost : 0;
  int64_t work = cost_in;
  rec_op_scope op(db);
  adjustment a(db, o);
  memory_module *r = a.lock_item(m.item);
  if (!r) return 0;
  if (!m.location) m.location = globals_block()->default_location;
  item_state it = load_item(r, m.item, m.flags);
  const uint32_t type = static_cast<uint32_t>(raw(r, get_item_type, 4));
  g->inv_adjust_mode = it.fixed ? 1 : 0;
  // Such an item's cost comes from the upper bits of its type word times the factor, not from the
  // caller or the layers; without a factor it is 0.
  if (it.fixed) work = scaled(type >> get_type_factor_shift, m.has_factor ? m.factor : 0, 100);
  const int64_t divisor = (m.flags & get_adj_divisor) ? raw(r, get_item_divisor, 4) : 0;
  // The caller's cost counts only when it is positive and no option sets it aside; otherwise the
  // item's stored cost is used.
  if ((o.cost_only || o.keep_cost_in || work <= 0) && !it.fixed) work = it.cost();
  const records rec{m.serial, m.lot, m.location};
  int64_t quantity = m.quantity;
  bool composed = false;
  if (m.has_quantity && quantity == 0 && !it.fixed) work = it.cost();
  if (m.has_quantity && quantity != 0) {
    int direction = quantity < 0 ? -1 : 1;
    int64_t extra = m.extra_cost;
    // Converts to stock units: with a divisor of 12, 2 packs at 1200 become 24 units at 100, since
    // 1200 * 10000 / 120000 = 100.
    if (divisor > 0) {
      quantity = scaled(quantity, divisor, one);
      work = scaled(work, one, divisor);
      extra = scaled(extra, one, divisor);
    }
    int64_t moved = quantity;
    // A reversed item moves by the factor and the other way, so a sale raises it. Without a factor
    // no stock moves.
    if (static_cast<uint32_t>(type) & get_type_reversed) {
      moved = m.has_factor ? -scaled(quantity, m.factor, one) : 0;
      direction = -direction;
    }
    composed = (it.flags & get_adj_kit) && fld_dint_count(r, 3) > 0 && !o.cost_only &&
               !(it.flags & get_adj_no_compose);
    if (moved && direction < 0) {
      const int64_t before = work;
      int64_t c = work + extra;
      remove_stock(a, it, moved, c, rec, m.source, 0);
      if (it.cost() == 0 && !o.cost_only) put_raw(r, get_item_cost, 8, before);
      // The cost per stock unit is turned back into the caller's unit.
      work = divisor > 0 ? scaled(c, divisor, one) : c;
    } else if (moved) {
      int64_t c = work;
      add_stock(a, it, moved, c, extra, rec, m.source, 0);
      // add_stock took the cost by value, so the kit's new cost is read from the record, where
      // compose_kit stored it.
      if (composed) work = it.cost();
    }
  }
  m.quantity = quantity;
  m.cost = (o.keep_cost_in && cost_in) ? cost_in : work;
  if (work < 0) {
    const std::string text = "?Item " + std::string(fld_text(r, 1, 1)) + " has a negative cost";
    msg_show(msg_engine | msg_query | msg_caution, text.c_str());
  }
  if (o.cost_only) return 0;
  net_layers(it.layers);
  if (!inv_write_layers(r, it.layers)) {
    op.fail();
    return 0;
  }
  // compose_kit already raised the records of a kit it moved; doing it again would count the move
  // twice.
  if (!composed) raise_aux_records(a, rec, quantity, m.has_factor, m.factor);
  put_raw(
      r, get_item_counter1, 4,
      raw(r, get_item_counter1, 4) + (divisor > 0 ? scaled(m.counter1, divisor, one) : m.counter1));
  put_raw(
      r, get_item_counter2, 4,
      raw(r, get_item_counter2, 4) + (divisor > 0 ? scaled(m.counter2, divisor, one) : m.counter2));
  // The highest rank, so the item is written after its components and auxiliary records.
  a.mark(r, rank_item);
  int64_t address = 0;
  if (!a.write_all(op, m.item, &address)) return 0;
  return address;
}

extern "C" {

int64_t invmod(uint32_t flags, int64_t *item, int64_t *serial, int64_t *lot, int64_t *location,
               int64_t *quantity, int64_t *counter1, int64_t *counter2, int64_t *cost,
               int64_t *extra_cost, int64_t *factor, uint32_t source_lo, uint32_t source_hi) {
  inv_move m;
  m.flags = flags;
  m.item = item ? *item : 0;
  m.serial = serial ? *serial : 0;
  m.lot = lot ? *lot : 0;
  m.location = location ? *location : 0;
  // Whether a quantity, cost or factor was passed is kept apart from its value, because a given 0
  // is handled differently from none.
  m.has_quantity = quantity != nullptr;
  m.quantity = quantity ? *quantity : 0;
  m.counter1 = counter1 ? *counter1 : 0;
  m.counter2 = counter2 ? *counter2 : 0;
  m.has_cost = cost != nullptr;
  m.cost = cost ? *cost : 0;
  m.extra_cost = extra_cost ? *extra_cost : 0;
  m.has_factor = factor != nullptr;
  m.factor = factor ? *factor : 0;
  // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
  m.source = static_cast<int64_t>((static_cast<uint64_t>(source_hi) << 32) | source_lo);
  const int64_t result = inv_modify(0, inv_options_of_work_space(), m);
  if (location) *location = m.location;
  if (cost) *cost = m.cost;
  return result;
}

void invadd(uint16_t db, uint32_t flags, int64_t *quantity, int64_t *cost, int64_t *extra_cost,
            memory_module *item_record, int64_t *item, int64_t *serial, int64_t *lot,
            int64_t *location, uint32_t source_lo, uint32_t source_hi) {
  // Works on the caller's item buffer: the new layers are put into it, but the item itself is
  // neither locked nor written here.
  if (!item_record || !quantity || !cost) return;
  const auto d = static_cast<int16_t>(db ? db : db_current());
  rec_op_scope op(d);
  adjustment a(d, inv_options_of_work_space());
  item_state it = load_item(item_record, item ? *item : 0, flags);
  const records rec{serial ? *serial : 0, lot ? *lot : 0, location ? *location : 0};
  const int64_t source = static_cast<int64_t>((static_cast<uint64_t>(source_hi) << 32) | source_lo);
  add_stock(a, it, *quantity, *cost, extra_cost ? *extra_cost : 0, rec, source, 0);
  if (a.options().cost_only) return;
  inv_write_layers(item_record, it.layers);
  int64_t unused = 0;
  // Writes only what a kit's components and auxiliary records marked; -1 asks for no address.
  a.write_all(op, -1, &unused);
}

void compose(uint16_t db, int64_t *quantity, int64_t *cost, memory_module *kit_record,
             int64_t *item, int64_t *serial, int64_t *lot, int64_t *location, int16_t component) {
  if (!kit_record || !quantity) return;
  const auto d = static_cast<int16_t>(db ? db : db_current());
  rec_op_scope op(d);
  adjustment a(d, inv_options_of_work_space());
  item_state kit = load_item(kit_record, item ? *item : 0, 0);
  const records rec{serial ? *serial : 0, lot ? *lot : 0, location ? *location : 0};
  int64_t c = cost ? *cost : 0;
  // Empties the caller's quantity when the kit was moved and leaves the cost per kit in c, which
  // goes back if a cost was passed.
  compose_kit(a, kit, *quantity, c, rec, component, 0);
  if (cost) *cost = c;
  int64_t unused = 0;
  a.write_all(op, -1, &unused);
}

}  // extern "C"
