// Customer allocations: per customer and item, the quantity of an allocation taken up in the
// current fiscal year, kept on the customer's account record.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/seedinv.h"
#include "seed_held.h"
#include "seed_stock.h"
#include "seedinv.h"
#include "seedinv_start.h"

namespace {

// Set once and shared by every work space.
std::atomic<uint16_t> year_end{0}, year_start{0};

constexpr int16_t acct_fld_items = 7;   // 64-bit list: the items with an allocation
constexpr int16_t acct_fld_taken = 29;  // text per element: quantity taken x10000
constexpr int16_t acct_fld_unit = 30;   // text per element: the allocation's unit ("L")
// The fiscal year end is read as text from element 41 of field 2 in the record of this slot.
constexpr int16_t sysdef_slot = 10;
constexpr int16_t sysdef_fld_dates = 2;
constexpr int16_t sysdef_year_end = 41;

std::string text_of(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  std::string s = t ? t : "";
  if (const size_t ff = s.find('\xFF'); ff != std::string::npos) s.resize(ff);
  return s;
}

// Gives 0 for a missing link or an unreadable record, so document_date can move on to its next
// source.
uint16_t date_item(int16_t db, int64_t at, int16_t item) {
  if (at <= 0) return 0;
  held r(rcred(db, low_word(at), high_word(at)));
  return r.m ? static_cast<uint16_t>(fld_dint(r.m, item, 2)) : 0;
}

// The document's date: its own (-16), its sales order's, its journal entry's, else (a record
// passed by the screen) the screen's date prompt.
uint16_t document_date(PWS *w, int16_t db, memory_module *doc, bool passed) {
  // The first source that gives a date wins. The screen's prompt comes last and only for a record
  // the caller passed, since a document read by address need not be the one on the screen.
  if (const uint16_t d = static_cast<uint16_t>(fld_dint(doc, -16, 2))) return d;
  if (const uint16_t d = date_item(db, fld_dint(doc, 3, 1), -2)) return d;
  if (const uint16_t d = date_item(db, fld_dint(doc, 1, 1), -2)) return d;
  if (!passed) return 0;
  const seedinv_block *b = seedinv_of(w);
  return b && b->pmt_cache[seedinv_DT] ? acc_check_date(seed_text(b, seedinv_DT).c_str()) : 0;
}

}  // namespace

void seed_fiscal_year(uint16_t *start, uint16_t *end) {
  // Zero means not yet known. Once found, the end is kept until seed_forget_fiscal_year clears it.
  if (!year_end.load()) {
    PWS *w = seed_preamble();
    const int16_t db = w ? static_cast<int16_t>(w->db_number) : 0;
    memory_module *defaults = db ? rcone(db, sysdef_slot) : nullptr;
    uint16_t e =
        defaults ? acc_check_date(text_of(defaults, sysdef_fld_dates, sysdef_year_end).c_str()) : 0;
    if (!e) {
      char today[9] = "";
      acc_today(today);
      if (std::strlen(today) == 8) {
        // Without a usable setting the year ends on 31 December of the current year: the first
        // four of the eight characters are month and day, so 06152026 becomes 12312026.
        std::memcpy(today, "1231", 4);
        e = str_to_date(today);
      }
    }
    year_end = e;
  }
  if (!year_start.load() && year_end.load()) {
    char first[9] = "";
    // Going back 360 days lands in the first month of the year whatever its length, and the day is
    // then set to 01. From 12/31/2026 this gives 01/05/2026, then 01/01/2026.
    str_from_date8(static_cast<uint16_t>(year_end.load() - 360), first, sizeof first);
    if (std::strlen(first) == 8) {
      std::memcpy(first + 2, "01", 2);
      year_start = str_to_date(first);
    }
  }
  if (start) *start = year_start.load();
  if (end) *end = year_end.load();
}

// Both must go: a start left standing would not be worked out again for a new end.
void seed_forget_fiscal_year() {
  year_end = 0;
  year_start = 0;
}

extern "C" void CustAllocation(uint32_t item_lo, uint32_t item_hi, uint32_t cust_lo,
                               uint32_t cust_hi, double quantity, memory_module *document,
                               uint32_t doc_lo, uint32_t doc_hi, const char *unit) {
  PWS *w = seed_preamble();
  const int64_t item = join_i64(item_lo, item_hi), customer = join_i64(cust_lo, cust_hi),
                doc_at = join_i64(doc_lo, doc_hi);
  if (!w || quantity == 0 || (!document && !doc_at) || !item || !customer) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  uint16_t start = 0, end = 0;
  seed_fiscal_year(&start, &end);
  if (!end) return;
  // Owns only a document read here; one passed in stays the caller's.
  held read_doc(document ? nullptr : rcred(db, doc_lo, doc_hi));
  memory_module *doc = document ? document : read_doc.m;
  if (!doc) return;
  held name(rcred(db, cust_lo, cust_hi));
  const int64_t account = name.m ? fld_dint(name.m, 1, 1) : 0;
  // Read locked, because the total is read, added to and written back.
  held acct(account > 0 ? rcredl(db, low_word(account), high_word(account)) : nullptr);
  if (!acct.m) return;
  const int32_t count = fld_dint_count(acct.m, acct_fld_items);
  int16_t k = 1;
  while (k <= count && fld_dint(acct.m, acct_fld_items, k) != item) ++k;
  // An item without an allocation on the account is ignored; nothing is added to the list.
  if (k > count) return;
  const uint16_t date = document_date(w, db, doc, document != nullptr);
  if (!date || date < start || date > end) return;
  std::string kept = text_of(acct.m, acct_fld_unit, k);
  if (kept.empty()) kept.push_back('L');
  const std::string given = unit ? unit : "";
  double q = quantity;
  // Only the first two characters of the units are compared, and equal ones skip the conversion.
  if (kept.compare(0, 2, given, 0, 2) != 0)
    to_uomf(&q, given.c_str(), kept.c_str(), nullptr, item_lo, item_hi, nullptr, nullptr, nullptr,
            nullptr, nullptr);
  const double taken = std::strtod(text_of(acct.m, acct_fld_taken, k).c_str(), nullptr) / 10000.0;
  char out[32];
  // A stored 125000 is 12.5; adding 2.25 gives 14.75, written as 147500. Rounding keeps a binary
  // fraction just below the value from losing a unit.
  std::snprintf(out, sizeof out, "%lld",
                static_cast<long long>(std::llround((taken + q) * 10000.0)));
  fld_put(acct.m, acct_fld_taken, k, out);
  // The write takes over the record, so the holder gives it up first.
  rcwrtd(db, acct.release());
}
