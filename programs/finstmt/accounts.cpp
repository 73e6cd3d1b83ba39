// The account table of a statement run: every G/L account (not the profit centers) of each
// company, in key order, with its parent link, type flags and balance.
#include <cstring>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/runtime.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "finstmt.h"
#include "walk.h"

namespace {

// The table owns this array. It starts at 100 entries and then grows by 50 (100, 150, 200), so a
// pointer into t->e is stale after an add that grows it.
void add(acct_table *t, const acct_entry &e) {
  if (t->count >= t->room) {
    const int32_t room = t->room ? t->room + 50 : 100;
    auto *grown = new acct_entry[room]();
    if (t->e) std::memcpy(grown, t->e, sizeof(acct_entry) * t->count);
    delete[] t->e;
    t->e = grown;
    t->room = room;
  }
  t->e[t->count++] = e;
}

}  // namespace

// Without a company list the loop still goes round once, with company 0. An array left from an
// earlier build is kept and refilled from the start.
void acct_build(stmt_block *b, int16_t db, acct_table *t) {
  t->count = 0;
  b->acct_last = -1;
  t->consolidating = b->company_count > 1;
  const uint16_t companies = b->company_count ? b->company_count : 1;
  for (uint16_t k = 1; k <= companies; ++k) {
    if (!stmt_select_company(b, db, b->company_count ? k : 0)) continue;
    const int16_t cdb = b->cur_db;
    gl_walk walk(cdb, b->gl_handle, ".ZZZZZZ");
    for (int64_t at = walk.first(); at; at = walk.next()) {
      const char *key = walk.key();
      // With index 2 the leading dot is tested on field 1 of the record instead, so the record
      // must be read before it can be dropped.
      if (b->gl_index != 2 && key[0] == '.') continue;
      memory_module *r = rcred(cdb, low_word(at), high_word(at));
      if (!r) continue;
      if (b->gl_index == 2 && (fld_text(r, 1, 1)[0] == '.' || !stmt_second_key_fits(b, r, key))) {
        sb_free_module(r);
        continue;
      }
      acct_entry e{};
      str_copy(key, e.key, 19);
      e.dma = at;
      e.parent = fld_dint(r, 2, 1);
      if (!e.parent) e.parent = fld_dint(r, 1, 1);
      e.type = static_cast<uint32_t>(fld_dint(r, -20, 4));
      e.balance = fld_dint(r, trn_gl_item_balance, trn_gl_balance_width);
      e.company = b->cur_company;
      sb_free_module(r);
      add(t, e);
      rt_status(key);
    }
  }
  // The walks leave the entries grouped by company. Swapping only on a strictly greater key keeps
  // equal accounts in company order.
  if (b->company_count > 1) {
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (int32_t i = 0; i + 1 < t->count; ++i) {
        if (str_compare_n(t->e[i].key, t->e[i + 1].key, 20) > 0) {
          std::swap(t->e[i], t->e[i + 1]);
          swapped = true;
        }
      }
    }
  }
  b->acct_last = static_cast<int16_t>(t->count - 1);
}

// Returns one less than the index found, so -1 stands for entry 0 and -2 for none. With keys A, C,
// E, looking for B finds index 1 and returns 0; looking for F returns -2.
int32_t find_account(const stmt_block *b, const acct_table *t, const char *key) {
  // The first entry at or after key (a halving search, then a linear finish).
  int32_t lo = 0, hi = t->count;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    if (str_compare_n(t->e[mid].key, key, 20) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The same key can stand once for each company. The current company's entry counts only if its
  // key equals that of the first entry found.
  if (t->consolidating) {
    int32_t i = lo;
    while (i < t->count && t->e[i].company != b->cur_company) ++i;
    if (i >= t->count) return -2;
    if (i != lo && str_compare_n(t->e[i].key, t->e[lo].key, 20) != 0) return -2;
    lo = i;
  }
  if (lo >= t->count) return -2;
  return lo - 1;
}
