// The price of a seed line: the lowest quantity-break price of the lot (else of the item) that
// the line's quantity reaches for the customer's price class, a price the caller already has
// (a contract), and at the site KYV the site price file by package key and quantity band.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/record.h"
#include "common/record_image.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "price.h"
#include "seed_held.h"
#include "seedinv.h"

namespace {

namespace lot {
constexpr int16_t item = 2, parent = 14, own_a = 19, own_b = 38;
constexpr int16_t price = 43, klass = 44, quantity = 45, adjust = 51, package = 65;
}  // namespace lot
namespace item {
constexpr int16_t price = 8, klass = 9, quantity = 10, adjust = 12, package = 17, product = 36;
}  // namespace item
namespace cust {
constexpr int16_t klass = 2, item = 7, item_class = 25, price = 26, unit = 30, adjust = 47;
}  // namespace cust

constexpr int16_t elements_max = 32767;

// A field's text up to the end of its element, at most max characters.
std::string cut(const char *t, size_t max = std::string::npos) {
  std::string s;
  for (; t && *t && static_cast<unsigned char>(*t) != 0xFF && s.size() < max; ++t) s += *t;
  return s;
}

memory_module *read_at(int16_t db, int64_t at) {
  return at && db > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

// A module read here, released when it goes.
// One quantity break as the passes see it.
struct price_break {
  double price = 0;
  double quantity = 0;
  std::string klass;
  bool class_missing = false;
  std::string package;
};

// The class test: in the first pass with a price class, only that class; otherwise also a
// break without a class, and one whose class is missing when the price class is empty.
bool class_counts(const price_break &b, const std::string &price_class, bool first_pass) {
  if (first_pass && !price_class.empty()) return !b.class_missing && b.klass == price_class;
  if (b.class_missing) return price_class.empty();
  return b.klass.empty() || b.klass == price_class;
}

// The breaks of a lot: an element the lot does not have comes from its parent lot (a package
// text also when the lot's is empty).
struct lot_breaks {
  memory_module *lot, *parent;

  std::string text(int16_t field, int16_t n, bool empty_falls, bool *missing) const {
    int gone = 1;
    const char *t = fld_text_chk(lot, field, n, &gone);
    if (!gone && !(empty_falls && !*t)) {
      if (missing) *missing = false;
      return cut(t);
    }
    int parent_gone = 1;
    const char *p = parent ? fld_text_chk(parent, field, n, &parent_gone) : "";
    if (missing) *missing = gone && parent_gone;
    return parent_gone ? cut(gone ? "" : t) : cut(p);
  }
  // Element n, false past the end of the list (field 43 empty in both).
  bool get(int16_t n, price_break *b) const {
    const std::string own = cut(fld_text(lot, lot::price, n));
    const std::string from_parent = parent ? cut(fld_text(parent, lot::price, n)) : "";
    if (own.empty() && from_parent.empty()) return false;
    b->price = sb_text_to_int64(text(lot::price, n, false, nullptr).c_str()) / 10000.0;
    b->klass = text(lot::klass, n, false, &b->class_missing);
    b->quantity = sb_text_to_int64(text(lot::quantity, n, false, nullptr).c_str()) / 10000.0;
    b->package = text(lot::package, n, true, nullptr);
    return true;
  }
  bool adjusted(int16_t n) const { return !text(lot::adjust, n, false, nullptr).empty(); }
};

// The record of the lot price adjustment: the lot itself when it holds its own lot texts, else
// its parent (the lot itself without one).
memory_module *adjustment_record(memory_module *l, memory_module *parent) {
  if (!cut(fld_text(l, lot::own_a, 0)).empty() || !cut(fld_text(l, lot::own_b, 0)).empty() ||
      !parent)
    return l;
  return parent;
}

bool area_unit(const std::string &u) {
  return u == "A" || u == "H";
}

// The unit conversions of one call: the lot's record and address when there is a lot address,
// else the item's.
struct conv {
  memory_module *rec;
  uint32_t lo, hi;
  // q (and p) from one package of `from_package` into the line unit.
  double quantity(double q, double *p, const std::string &from_package, const char *line_unit,
                  const char *line_package) const {
    double pls = 0;
    to_uomf(&q, "U", line_unit, p, lo, hi, rec, nullptr, from_package.c_str(), line_package, &pls);
    return q;
  }
};

// Band of the site price file: fields 2 to 6 for below 100, 500, 1,000, 2,500 and beyond.
size_t band_field(double quantity) {
  const double q = std::fabs(quantity);
  return q < 100 ? 1 : q < 500 ? 2 : q < 1000 ? 3 : q < 2500 ? 4 : 5;
}

// The key of a line's package text: its 8 characters from the third, in capitals.
std::string package_key(const char *package) {
  const std::string p = package ? package : "";
  if (p.size() < 3) return "";
  std::string k = p.substr(2, 8);
  for (char &c : k) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  const size_t end = k.find_last_not_of(' ');
  return end == std::string::npos ? "" : k.substr(0, end + 1);
}

// The site price file's price for the line's own package key, banded by the line's quantity;
// 0 when the file or the key is not there.
double site_price(int16_t db, const char *line_package, double quantity) {
  const std::string key = package_key(line_package);
  if (key.empty()) return 0;
  std::vector<seed_price::row> rows;
  if (seed_price::read_site_file(db, &rows) != seed_price::load::ok) return 0;
  for (const seed_price::row &r : rows) {
    if (r.at(0).compare(0, 4, "CONT") == 0) continue;
    std::string k = r.at(0).substr(0, 8);
    const size_t end = k.find_last_not_of(' ');
    k = end == std::string::npos ? "" : k.substr(0, end + 1);
    if (k != key) continue;
    double v = 0;
    seed_price::read_number(r.at(band_field(quantity)), &v);
    return v;
  }
  return 0;
}

}  // namespace

void calc_price_line(memory_module *item, memory_module *lot, char *price_unit,
                     const char *line_unit, double quantity, const char *second_class,
                     double *given_price, const char *given_unit, const char *first_class,
                     int64_t *item_dma, int64_t *lot_dma, double *price_out,
                     const char *line_package, uint16_t, uint16_t, uint16_t, uint16_t) {
  PWS *w = seed_preamble();
  if (!w) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const std::string price_class = cut(first_class && *first_class ? first_class : second_class, 9);
  const char *line_pkg = line_package ? line_package : "";
  const std::string unit_of_line = line_unit ? line_unit : "";
  const int64_t lot_at = lot_dma ? *lot_dma : 0, item_at = item_dma ? *item_dma : 0;
  const conv c = lot_at ? conv{lot, low_word(lot_at), high_word(lot_at)}
                        : conv{item, low_word(item_at), high_word(item_at)};
  double best = 0;

  held parent;
  if (lot) {
    parent.m = read_at(db, fld_dint(lot, lot::parent, 0));
    const lot_breaks breaks{lot, parent.m};
    int16_t chosen = 0;
    std::string chosen_package;
    for (int pass = 1; pass <= 2 && !chosen; ++pass) {
      bool accepted = false;
      price_break b;
      for (int16_t n = 1; n < elements_max && breaks.get(n, &b); ++n) {
        if (!class_counts(b, price_class, pass == 1)) continue;
        if (b.quantity != 0) {
          const double need =
              c.quantity(b.quantity, nullptr, b.package, unit_of_line.c_str(), line_pkg);
          if (need != 0 && quantity < need) continue;
        }
        accepted = true;
        if (b.price != 0 && (best == 0 || b.price < best)) {
          best = b.price;
          chosen = n;
          chosen_package = b.package;
        }
      }
      if (accepted) break;
    }
    if (chosen) {
      if (!area_unit(unit_of_line) && breaks.adjusted(chosen))
        sg_lot_price(0, 0, adjustment_record(lot, parent.m), &best, nullptr, 0.0);
      FromLotCostf(nullptr, &best, unit_of_line.c_str(), c.lo, c.hi, c.rec, line_pkg,
                   chosen_package.c_str());
    }
  }

  if (best == 0 && item) {
    int16_t chosen = 0;
    for (int pass = 1; pass <= 2 && !chosen; ++pass) {
      bool accepted = false;
      for (int16_t n = 1; n < elements_max; ++n) {
        const std::string price_text = cut(fld_text(item, item::price, n));
        if (price_text.empty()) break;
        price_break b;
        b.price = sb_text_to_int64(price_text.c_str()) / 10000.0;
        int missing = 1;
        b.klass = cut(fld_text_chk(item, item::klass, n, &missing));
        b.class_missing = missing != 0;
        if (!class_counts(b, price_class, pass == 1)) continue;
        b.quantity = sb_text_to_int64(cut(fld_text(item, item::quantity, n)).c_str()) / 10000.0;
        b.package = cut(fld_text(item, item::package, n));
        accepted = true;
        // The price goes into the line unit with the quantity. A break without a minimum is
        // converted too when it names its unit: its price is per that package, not per the
        // line's unit.
        double p = b.price;
        if (b.quantity != 0) {
          const double need = c.quantity(b.quantity, &p, b.package, unit_of_line.c_str(), line_pkg);
          if (need != 0 && quantity < need) continue;
        } else if (!b.package.empty()) {
          c.quantity(1, &p, b.package, unit_of_line.c_str(), line_pkg);
        }
        if (p != 0 && (best == 0 || p < best)) {
          best = p;
          chosen = n;
        }
      }
      if (accepted) break;
    }
    if (chosen && lot && !area_unit(unit_of_line) &&
        !cut(fld_text(item, item::adjust, chosen)).empty())
      sg_lot_price(0, 0, adjustment_record(lot, parent.m), &best, nullptr, 0.0);
  }

  if (given_price && *given_price != 0 && *given_price != -1) {
    const std::string unit = cut(given_unit, 3);
    if (price_unit) std::memcpy(price_unit, unit.c_str(), unit.size() + 1);
    // Read after the price unit is written: one buffer as both keeps the price in its unit.
    const std::string into = line_unit ? line_unit : "";
    double pls = 0;
    to_uomf(nullptr, unit.c_str(), into.c_str(), given_price, c.lo, c.hi, c.rec, nullptr, line_pkg,
            line_pkg, &pls);
    best = *given_price;
  }

  if (price_out) *price_out = best;
  if (best != 0) return;

  if (!acc_site_is("KYV")) return;
  if (item && str_list_has("NSD,NDP", cut(fld_text(item, item::product, 0)).c_str())) return;
  best = site_price(db, line_pkg, quantity);
  if (price_out) *price_out = best;
}

double GetSeedPrice(PWS *w, int16_t db, memory_module *record, uint32_t lo, uint32_t hi,
                    memory_module *customer, uint32_t customer_lo, uint32_t customer_hi,
                    double quantity, char *unit, const char *line_package) {
  seed_block *block = seed_block_of(w);
  if (!block) return 0;
  held read_rec;
  if (!record) record = read_rec.m = read_at(db, join_i64(lo, hi));
  if (!record) return 0;
  memory_module *lot = nullptr, *item = record;
  int64_t lot_at = 0, item_at = join_i64(lo, hi);
  held read_item;
  const uint16_t lots = seed_lot_file(db);
  if (acc_rec_is(lo, hi, record, "LOT") || (lots && rec_file(record->record) == lots)) {
    lot = record;
    lot_at = join_i64(lo, hi);
    item_at = fld_dint(lot, lot::item, 0);
    item = read_item.m = read_at(db, item_at);
    if (!item) return 0;
  }

  held read_cust;
  if (!customer) customer = read_cust.m = read_at(db, join_i64(customer_lo, customer_hi));
  std::string cust_class, contract_class, contract_unit;
  double contract = 0;
  if (customer) {
    cust_class = cut(fld_text(customer, cust::klass, 0), 9);
    const int32_t lines = fld_dint_count(customer, cust::item);
    for (int32_t n = 1; item_at && n <= lines && n < elements_max; ++n) {
      const auto e = static_cast<int16_t>(n);
      if (fld_dint(customer, cust::item, e) != item_at) continue;
      contract_class = cut(fld_text(customer, cust::item_class, e), 9);
      contract_unit = cut(fld_text(customer, cust::unit, e), 39);
      if (const std::string p = cut(fld_text(customer, cust::price, e)); !p.empty()) {
        contract = sb_text_to_int64(p.c_str()) / 10000.0;
        if (lot && cut(fld_text(customer, cust::adjust, e)) == "Y")
          sg_lot_price(low_word(lot_at), high_word(lot_at), lot, &contract, nullptr, 0.0);
      }
      break;
    }
  }

  // The invoice screen's quantity, item, package and unit-price prompts, from the block's cache.
  const uint16_t *pmt = block->pmt_cache;
  double price = 0;
  calc_price_line(item, lot, unit, unit, quantity, cust_class.c_str(), &contract,
                  contract_unit.c_str(), contract_class.c_str(), &item_at, &lot_at, &price,
                  line_package, pmt[seedinv_QS], pmt[seedinv_IN], pmt[seedinv_PK], pmt[seedinv_UP]);
  return price;
}
