// Schedule columns: the dated elements of each G/L account of the statement point to schedule
// records, whose dated amounts are spread evenly over their days; the part that falls into the
// column's days is added to the account's line entries.
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/runtime.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "finstmt.h"
#include "walk.h"

namespace {

bool is_ff(const char *t) {
  return static_cast<unsigned char>(t[0]) == 0xFF;
}

// a * b / c rounded half away from zero (c > 0), without overflow on the way.
int64_t mul_div(int64_t a, int64_t b, int64_t c) {
  const __int128 v = static_cast<__int128>(a) * b;
  // Division truncates toward zero and the remainder takes the sign of v, so its magnitude is
  // doubled and held against c. For a * b = -5 and c = 2, q is -2 and r is -1; twice is 2, which
  // reaches c, and the result is -3.
  const __int128 q = v / c, r = v % c;
  const __int128 twice = (r < 0 ? -r : r) * 2;
  return static_cast<int64_t>(twice >= c ? q + (v < 0 ? -1 : 1) : q);
}

// Chain links are line numbers from 1, and 0 ends the chain. A bucket may hold several accounts,
// so the account is compared as well; in a consolidation the entry must also belong to the current
// company.
bool in_statement(const stmt_block *b, int64_t account) {
  for (uint16_t at = b->acct_hash[stmt_hash_bucket(account)]; at; at = b->lines[at - 1].chain) {
    const stmt_line &e = b->lines[at - 1];
    if (e.account == account && (!b->company_count || e.company == b->cur_company)) return true;
  }
  return false;
}

// The name of element i's profit center.
std::string center_name(int16_t db, memory_module *r, int16_t i) {
  // An address that cannot be read gives an empty name, which center_selected turns down. The text
  // of the element itself counts only when there is no address.
  const int64_t at = fld_dint(r, 4, i);
  if (at) {
    memory_module *c = rcred(db, low_word(at), high_word(at));
    if (!c) return "";
    std::string name = fld_text(c, 1, 1);
    sb_free_module(c);
    return name;
  }
  return stmt_form_text(r, 5, i, 19);
}

bool center_selected(stmt_block *b, const std::string &name) {
  if (name.empty()) return false;
  for (int k = 1; k <= b->center_count; ++k) {
    // Record addresses belong to one company's database, so entries of other companies must not be
    // read through cur_db.
    if (b->centers[k].company != b->cur_company) continue;
    memory_module *c = rcred(b->cur_db, low_word(b->centers[k].dma), high_word(b->centers[k].dma));
    if (!c) continue;
    const bool same = str_collate(name.c_str(), fld_text(c, 1, 1)) == 0;
    sb_free_module(c);
    if (same) return true;
  }
  return false;
}

}  // namespace

void schedule_column(stmt_block *b, int16_t db, uint32_t kind, uint16_t first, uint16_t last,
                     int d) {
  if (!b->matrix || !b->acct_hash || d < 0 || d >= b->data_cols) return;
  const bool balance = kind & col_kind_balance;
  // Set by the first element that passes all filters, so the journal part of a balance column is
  // added once per call, not once per element or company.
  bool balance_started = false;
  uint32_t polls = 0;
  for (uint16_t k : stmt_company_list(b, form_fld::col_companies, b->col_companies[d])) {
    if (!stmt_select_company(b, db, k)) continue;
    if (b->company_count) {
      stmt_open_journal(b);
      b->center_total = 0;
    }
    // Without a name in the form, the first schedule that is reached sets the name for the rest of
    // this company; it is therefore read anew for each company.
    std::string filter = stmt_form_text(b->form, form_fld::schedule_name, 1, 39);
    // The accounts of the statement, in key order (read before any scan changes the handles).
    std::vector<int64_t> accounts;
    gl_walk walk(b->cur_db, b->gl_handle, nullptr);
    for (int64_t at = walk.first(); at; at = walk.next())
      if (in_statement(b, at)) accounts.push_back(at);
    for (int64_t account : accounts) {
      // tj_column below may leave another company selected, so the company is chosen again before
      // each account is read.
      if (b->company_count && !stmt_select_company(b, db, k)) break;
      const int16_t cdb = b->cur_db;
      memory_module *r = rcred(cdb, low_word(account), high_word(account));
      if (!r) continue;
      int64_t total = 0;
      for (int16_t i = 1; i < 0x7FFF; ++i) {
        const char *from_text = fld_text(r, 3, i);
        if (!*from_text) break;
        if (++b->progress_step > 99) {
          b->progress_step = 0;
          b->progress_total += 100;
          rt_status(std::to_string(b->progress_total).c_str());
          ctrlc();
        }
        if (++polls % 5 == 0 && ctrlc()) {
          // The interrupt shortens this account's elements only.
          reset_ctrlc();
          break;
        }
        if (is_ff(from_text)) continue;
        const uint16_t start = str_to_date(from_text);
        const uint16_t end = str_to_date(fld_text(r, 4, i));
        // While no schedule name is set, a balance column passes over elements that end before its
        // last day, so they cannot set the name.
        if (start > last || end < first || (balance && filter.empty() && end < last)) continue;
        if (b->center_count && !center_selected(b, center_name(cdb, r, i))) continue;
        const int64_t at = fld_dint(r, 5, i);
        // sr is owned here: each way out of this element after a successful read has to free it.
        memory_module *sr = at ? rcred(cdb, low_word(at), high_word(at)) : nullptr;
        if (!sr) continue;
        if (filter.empty()) filter = stmt_form_text(sr, 1, 0, 39);
        if (str_compare(stmt_form_text(sr, 1, 0, 39).c_str(), filter.c_str()) != 0) {
          sb_free_module(sr);
          continue;
        }
        if (balance && !balance_started) {
          balance_started = true;
          tj_column(b, db, true, 0, start, d, 0);
          if (b->company_count) stmt_select_company(b, db, k);
        }
        for (int16_t e = 1; e < 0x7FFF; ++e) {
          const char *s_text = fld_text(sr, 2, e);
          if (!*s_text) break;
          if (is_ff(s_text)) continue;
          const int s = str_to_date(s_text);
          const int z = str_to_date(fld_text(sr, 3, e));
          if (s > last || z < first || z < s) continue;
          // Both end days count. With s = 100, z = 109, first = 105 and last = 120, days is 10 and
          // overlap is 10 - 5 = 5, so share is 5000 ten-thousandths; a change of 300 then adds 150
          // to total.
          const int64_t days = z - s + 1;
          int64_t overlap = days;
          if (s < first) overlap -= first - s;
          if (z > last) overlap -= z - last;
          const int64_t share = mul_div(overlap, 10000, days);
          const int64_t change =
              sb_text_to_int64(fld_text(sr, 5, e)) - sb_text_to_int64(fld_text(sr, 4, e));
          total += mul_div(share, change, 10000);
        }
        sb_free_module(sr);
      }
      sb_free_module(r);
      if (!total) continue;
      // An account can stand in several lines, so the whole chain is walked and each matching
      // entry gets the full total.
      for (uint16_t at = b->acct_hash[stmt_hash_bucket(account)]; at; at = b->lines[at - 1].chain) {
        const stmt_line &e = b->lines[at - 1];
        if (e.account == account && (!b->company_count || e.company == b->cur_company))
          stmt_cell(b, d, at - 1) += total * 100;
      }
    }
  }
}
