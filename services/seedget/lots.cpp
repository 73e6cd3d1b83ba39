// The seed lookups' lot rules: pure live seed, lot prices, stock and its moves.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/biz/seedget.h"
#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"

namespace {

int16_t current_db() {
  PWS *w = pws_preamble();
  return w ? static_cast<int16_t>(w->db_number) : 0;
}

double record_pls(memory_module *record) {
  return record ? str_to_double(fld_text(record, sg_fld_pls, 0)) : 0;
}

// The record the call names: the given module, else the one at (lo, hi), which *owned keeps
// for the caller to free.
memory_module *named(uint32_t lo, uint32_t hi, memory_module *record, memory_module **owned) {
  *owned = nullptr;
  if (lo || hi) {
    if (int16_t db = current_db()) *owned = rcred(db, lo, hi);
    if (*owned) return *owned;
  }
  return record;
}

}  // namespace

extern "C" {

void sg_lot_pls(uint32_t, uint32_t, memory_module *record, double *value, double pls) {
  if (!value) return;
  const double p = pls > 0 ? pls : record_pls(record);
  if (p > 0) *value = *value * 100 / p;
}

void sg_lot_basis(uint32_t, uint32_t, memory_module *record, int64_t *value, int32_t pls) {
  if (!value) return;
  int64_t p = pls > 0 ? pls : 0;
  int64_t scale = 1;
  if (!p) {
    // The record's percentage may have decimals: keep four of them.
    const double r = record_pls(record);
    if (!(r > 0)) return;
    p = static_cast<int64_t>(std::llround(r * 10000));
    scale = 10000;
  }
  // value x 100 x scale / p; a product past 64 bits leaves the value as it was.
  int64_t v = 0;
  if (__builtin_mul_overflow(*value, 100 * scale, &v)) return;
  if (sb_div_round(&v, low_word(p), high_word(p)) == sb_ok) *value = v;
}

void sg_lot_price(uint32_t lo, uint32_t hi, memory_module *record, double *price, void *,
                  double factor) {
  if (!price) return;
  if (factor != 0) {
    *price *= factor;
    return;
  }
  memory_module *owned = nullptr;
  memory_module *r = named(lo, hi, record, &owned);
  const double p = record_pls(r);
  if (p > 0) *price = *price * 100 / p;
  if (owned) sb_free_module(owned);
}

double sg_lot_quantity(uint32_t lo, uint32_t hi, memory_module *record) {
  memory_module *owned = nullptr;
  memory_module *r = named(lo, hi, record, &owned);
  const double q = r ? sb_text_to_int64(fld_text(r, sg_fld_stock, 0)) / 10000.0 : 0;
  if (owned) sb_free_module(owned);
  return q;
}

int32_t sg_lot_update(int32_t update, int64_t item, int64_t lot, const sg_stock_change *change,
                      const char *, const char *, const char *) {
  const int16_t db = current_db();
  const int64_t at = lot ? lot : item;
  if (!db || !at || !change) return 0;
  memory_module *r = rcredl(db, low_word(at), high_word(at));
  if (!r) return 0;
  int64_t stock = sb_text_to_int64(fld_text(r, sg_fld_stock, 0));
  const int64_t moved = update < 0 ? -change->quantity : change->quantity;
  if (__builtin_add_overflow(stock, moved, &stock)) {
    sb_free_module(r);
    return 0;
  }
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(stock));
  if (fld_put(r, sg_fld_stock, 0, text) != fld_ok) {
    sb_free_module(r);
    return 0;
  }
  return rcwrtd(db, r) != 0 ? 1 : 0;
}

}  // extern "C"
