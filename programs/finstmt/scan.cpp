// The journal scan of a data column: the transactions of a range of posting days, read through
// the journal's day index, put into the cells of the line entries that carry their accounts,
// under the statement's filters (profit centers of the form and of the column, debits or
// credits only, document types, 'X' accounts, the journal rule of the report screen,
// consolidation) and, on a cash basis, in the paid share of each invoice.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/runtime.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "finstmt.h"
#include "walk.h"

namespace {

struct module_holder {
  explicit module_holder(memory_module *m) : m(m) {}
  ~module_holder() {
    if (m) sb_free_module(m);
  }
  module_holder(const module_holder &) = delete;
  module_holder &operator=(const module_holder &) = delete;
  memory_module *m;
};

memory_module *read_at(int16_t db, int64_t at) {
  return at ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

uint16_t item16(memory_module *r, int16_t item) {
  return static_cast<uint16_t>(fld_dint(r, item, 2));
}

bool voided(memory_module *tj) {
  return item16(tj, trn_item_state) & trn_state_voided;
}

// The amount of transaction line n (a line number as text), 0 when there is none.
int64_t line_amount(memory_module *tj, const char *number) {
  const int n = str_to_int(number);
  return n > 0 && n < 0x8000
             ? sb_text_to_int64(fld_text(tj, trn_fld_amounts, static_cast<int16_t>(n)))
             : 0;
}

bool credit(const char *amount) {
  while (*amount == ' ') ++amount;
  return *amount == '-';
}

// What one call of tj_column works by.
struct scan {
  stmt_block *b = nullptr;
  int16_t db = 0;  // the database of the call
  bool add = true;
  uint16_t first = 0, last = 0;
  int d = 0;
  bool journal_rule = false;
  std::vector<uint8_t> sign, mask;  // per form line (index line - 1)
  bool signs = false, masks = false;
  std::vector<int64_t> centers;  // the column's centers; empty: no selection
  bool has_centers = false;
  std::set<int64_t> brought;  // invoices brought in by payments
  uint32_t polls = 0;
};

// The journal entry of a type 6 transaction: its flag word, or -1 when it cannot be read.
int32_t entry_flags(const scan &s, memory_module *tj) {
  memory_module *je = read_at(s.b->cur_db, fld_dint(tj, trn_fld_document, 1));
  if (!je) return -1;
  const int32_t f = item16(je, -2);
  sb_free_module(je);
  return f;
}

bool x_account_of(const stmt_block *b, int64_t account) {
  for (int k = 0; k < b->x_count; ++k)
    if (b->x_account[k] == account && b->x_company[k] == b->cur_company) return true;
  return false;
}

bool center_listed(const stmt_block *b, const int64_t c[4]) {
  for (int q = 0; q < 4; ++q) {
    if (!c[q]) continue;
    for (int i = 1; i <= b->center_count; ++i)
      if (b->centers[i].dma == c[q] && b->centers[i].company == b->cur_company) return true;
  }
  return false;
}

void handle(scan &s, memory_module *tj, uint16_t paid_from);

// Cash basis: the invoices a payment pays that are dated outside the scan's days bring the
// share this payment's days paid of them.
void payment_invoices(scan &s, memory_module *tj) {
  stmt_block *b = s.b;
  module_holder doc(read_at(b->cur_db, fld_dint(tj, trn_fld_document, 1)));
  if (!doc.m) return;
  for (int16_t j = 1; j < 0x7FFF; ++j) {
    int missing = 0;
    const int64_t inv = fld_dint_chk(doc.m, 2, j, &missing);
    if (missing) break;
    if (!inv) continue;
    module_holder invoice(read_at(b->cur_db, inv));
    if (!invoice.m || (item16(invoice.m, -2) & 1)) continue;
    const int64_t at = fld_dint(invoice.m, 1, 1);
    module_holder itj(read_at(b->cur_db, at));
    if (!itj.m) continue;
    const uint16_t day = item16(itj.m, trn_item_date);
    if (day >= s.first && day <= s.last) continue;
    // An invoice that several payments of the days pay comes once, with what they all paid.
    if (!s.brought.insert(at).second) continue;
    handle(s, itj.m, s.first);
  }
}

void handle(scan &s, memory_module *tj, uint16_t paid_from) {
  stmt_block *b = s.b;
  if (voided(tj)) return;
  if (b->form_flags & stmt_form_x_only) {
    bool touches = false;
    for (int16_t k = 1; !touches; ++k) {
      int missing = 0;
      fld_text_chk(tj, trn_fld_amounts, k, &missing);
      if (missing) break;
      touches = x_account_of(b, fld_dint(tj, trn_fld_accounts, k) & ~int64_t{1});
    }
    if (!touches) return;
  }
  const uint16_t type = item16(tj, trn_item_type);
  if (s.journal_rule && type == trn_type_journal) {
    const int32_t f = entry_flags(s, tj);
    if (f >= 0 && (f & 8)) return;
  }
  if (!*fld_text(tj, trn_fld_amounts, 1)) return;
  int32_t inventory = -2;  // the journal entry's inventory mark, read when first needed
  for (int16_t k = 1; k < 0x7FFF; ++k) {
    int missing = 0;
    const char *text = fld_text_chk(tj, trn_fld_amounts, k, &missing);
    if (missing || !*text) break;
    const std::string amount_text = text;
    const int64_t account = fld_dint(tj, trn_fld_accounts, k) & ~int64_t{1};
    int64_t c[4];
    for (int q = 0; q < 4; ++q)
      c[q] = fld_dint(tj, static_cast<int16_t>(trn_fld_centers + q), k) & ~int64_t{1};
    if (b->center_count && !center_listed(b, c)) continue;
    if (s.has_centers) {
      bool in = false;
      for (int q = 0; q < 4 && !in; ++q)
        in = c[q] && std::find(s.centers.begin(), s.centers.end(), c[q]) != s.centers.end();
      if (!in) continue;
    }
    if (!account) continue;
    for (uint16_t at = b->acct_hash[stmt_hash_bucket(account)]; at; at = b->lines[at - 1].chain) {
      const int i = at - 1;
      const stmt_line &e = b->lines[i];
      if (e.account != account) continue;
      // An entry of a center takes the lines of its center; the other entries of a statement
      // with broken-down lines take every line.
      if (b->center_detail && e.second) {
        if (b->cash_basis) continue;
        bool mine = false;
        for (int q = 0; q < 4 && !mine; ++q) mine = c[q] && c[q] == e.second;
        if (!mine) continue;
      }
      const size_t n = e.line ? e.line - 1u : 0u;
      if (s.signs && n < s.sign.size()) {
        if (s.sign[n] == 1 && credit(amount_text.c_str())) continue;
        if (s.sign[n] == 2 && !credit(amount_text.c_str())) continue;
      }
      if (s.masks && n < s.mask.size() && s.mask[n]) {
        const uint8_t m = s.mask[n];
        if (type < 8 && (m & (1u << type))) {
        } else if ((m & 0x80) && type == trn_type_journal) {
          if (inventory == -2) inventory = entry_flags(s, tj);
          if (inventory >= 0 && !(inventory & 0x10)) continue;
        } else {
          continue;
        }
      }
      if (b->company_count && e.company != b->cur_company) continue;
      int64_t amount = sb_text_to_int64(amount_text.c_str());
      if (b->cash_basis && (type == trn_type_sales_invoice || type == trn_type_purchase_invoice))
        amount = paid_share(b->cur_db, tj, amount, type, paid_from, s.last);
      if (s.add)
        stmt_cell(b, s.d, i) += amount;
      else
        stmt_cell(b, s.d, i) -= amount;
    }
  }
  if (b->cash_basis && (type == 1 || type == 2)) payment_invoices(s, tj);
}

// The column's own center list: the centers its selection names, and their relatives.
void column_centers(scan &s) {
  stmt_block *b = s.b;
  s.centers.clear();
  s.has_centers = b->col_centers[s.d] != 0;
  if (!s.has_centers) return;
  const std::string text = stmt_form_text(b->form, form_fld::col_centers, b->col_centers[s.d], 79);
  std::set<int64_t> listed;
  for (const center_pick &p : stmt_pick_centers(b, text, true))
    if (!p.removed) listed.insert(p.dma);
  // Every center of the index, with its parent.
  std::vector<std::pair<int64_t, int64_t>> all;
  const uint16_t file = stmt_gl_file(b->cur_db);
  gl_walk walk(b->cur_db, b->gl_handle, nullptr);
  for (int64_t at = walk.first(); at; at = walk.next()) {
    const char *key = walk.key();
    if (b->gl_index != 2 && key[0] != '.') break;
    module_holder r(rcredf(b->cur_db, low_word(at), high_word(at), file));
    if (!r.m || fld_text(r.m, 1, 1)[0] != '.') continue;
    if (b->gl_index == 2 && !stmt_second_key_fits(b, r.m, key)) continue;
    all.emplace_back(at, fld_dint(r.m, 1, 0));
  }
  if (!b->center_total) b->center_total = static_cast<uint16_t>(all.size() + 1);
  auto parent_of = [&](int64_t c) {
    for (const auto &[at, parent] : all)
      if (at == c) return parent;
    return int64_t{0};
  };
  // The ancestors of the listed centers, and the centers below a listed one.
  std::set<int64_t> above;
  for (int64_t c : listed)
    for (int64_t p = parent_of(c), guard = 0; p && guard < 1000; p = parent_of(p), ++guard)
      above.insert(p);
  std::set<int64_t> chosen = listed;
  for (const auto &[at, parent] : all) {
    if (chosen.count(at)) continue;
    bool related = above.count(at) != 0;
    for (int64_t p = parent, guard = 0; p && !related && guard < 1000; p = parent_of(p), ++guard)
      related = listed.count(p) != 0;
    if (related) chosen.insert(at);
  }
  s.centers.assign(chosen.begin(), chosen.end());
}

// True when the user asked to stop: the scan of this company ends.
bool progress(scan &s) {
  stmt_block *b = s.b;
  bool stop = false;
  if (++b->progress_step > 99) {
    b->progress_step = 0;
    b->progress_total += 100;
    rt_status(std::to_string(b->progress_total).c_str());
    stop = ctrlc() != 0;
  }
  if (++s.polls % 5 == 0 && !stop) stop = ctrlc() != 0;
  return stop;
}

void scan_days(scan &s) {
  stmt_block *b = s.b;
  if (!stmt_open_journal(b)) return;
  const uint16_t file = dadfil(b->cur_db, trn_table_name);
  uint8_t e[300] = {};
  put_u16le(e, s.first);
  for (int64_t at = ixbest(b->tj_db, b->tj_handle, e); at && get_u16le(e) <= s.last;
       at = ixstep(b->tj_db, b->tj_handle, e, 1)) {
    if (progress(s)) {
      // The interrupt ends this scan only: the key is taken, the run goes on.
      reset_ctrlc();
      return;
    }
    module_holder tj(rcredf(b->cur_db, low_word(at), high_word(at), file));
    if (tj.m) handle(s, tj.m, 0);
  }
}

}  // namespace

int64_t paid_share(int16_t db, memory_module *tj, int64_t amount, uint16_t type, uint16_t from,
                   uint16_t last) {
  const int64_t document = fld_dint(tj, trn_fld_document, 1);
  module_holder doc(read_at(db, document));
  __int128 total = 0, paid = 0;
  int16_t payments = 0;
  if (doc.m && type == trn_type_sales_invoice) {
    const int64_t first = line_amount(tj, fld_text(doc.m, 15, 1));
    const int64_t second = line_amount(tj, fld_text(doc.m, 16, 1));
    total = static_cast<__int128>(first) + second;
    // What was paid with the invoice belongs to the invoice's day.
    if (!from) paid = -static_cast<__int128>(second);
    payments = 5;
  } else if (doc.m && type == trn_type_purchase_invoice) {
    total = -static_cast<__int128>(line_amount(tj, fld_text(doc.m, 8, 1)));
    payments = 4;
  }
  for (int16_t e = 1; payments && e < 0x7FFF; ++e) {
    const int64_t p = fld_dint(doc.m, payments, e);
    if (!p) break;
    module_holder pay(read_at(db, p));
    if (!pay.m || (item16(pay.m, -2) & 1)) continue;
    module_holder ptj(read_at(db, fld_dint(pay.m, 1, 1)));
    if (!ptj.m || voided(ptj.m)) continue;
    const uint16_t day = item16(ptj.m, trn_item_date);
    if (day > last || day < from) continue;
    for (int16_t j = 1; j < 0x7FFF; ++j) {
      int missing = 0;
      const int64_t v = fld_dint_chk(pay.m, 2, j, &missing);
      if (missing) break;
      if (v == document) {
        paid += line_amount(ptj.m, fld_text(pay.m, 5, j));
        break;
      }
    }
  }
  const __int128 ratio = total ? paid * 10000 / total : 10000;
  return static_cast<int64_t>(amount * ratio / 10000);
}

void tj_column(stmt_block *b, int16_t db, bool add, uint16_t first, uint16_t last, int d,
               int64_t single) {
  if (!b->matrix || !b->acct_hash || d < 0 || d >= b->data_cols) return;
  scan s;
  s.b = b;
  s.db = db;
  s.add = add;
  s.first = first;
  s.last = last;
  s.d = d;
  s.journal_rule = fld_text(nullptr, 37, 0)[0] == 'Y';
  const int32_t lines = stmt_form_lines(b->form);
  if (b->col_sign[d] || b->sign_mode) {
    s.signs = true;
    s.sign.assign(static_cast<size_t>(std::max(lines, 0)), b->col_sign[d]);
    for (int16_t n = 1; n <= lines; ++n) {
      const char *f = fld_text(b->form, form_fld::line_flags, n);
      if (static_cast<unsigned char>(f[0]) == 0xFF) continue;
      uint8_t &r = s.sign[n - 1];
      if (std::strchr(f, 'U')) r = 1;
      if (std::strchr(f, 'V')) r = r == 1 ? 0 : 2;
    }
  }
  if (b->col_doctypes[d] || b->doctype_mode) {
    s.masks = true;
    s.mask.assign(static_cast<size_t>(std::max(lines, 0)), b->col_doctypes[d]);
    for (int16_t n = 1; n <= lines; ++n) {
      const char *t = fld_text(b->form, form_fld::line_doctypes, n);
      const auto c0 = static_cast<unsigned char>(t[0]);
      if (c0 < 1 || c0 > 127) continue;
      uint8_t &m = s.mask[n - 1];
      m = 0;
      if (std::strchr(t, '0')) continue;
      for (const char *p = t; *p && static_cast<unsigned char>(*p) != 0xFF; ++p)
        if (*p >= '1' && *p <= '7') m |= static_cast<uint8_t>(1u << (*p - '0'));
    }
  }
  if (single) {
    module_holder tj(read_at(b->cur_db, single));
    if (tj.m) handle(s, tj.m, first);
    return;
  }
  for (uint16_t k : stmt_company_list(b, form_fld::col_companies, b->col_companies[d])) {
    if (!stmt_select_company(b, db, k)) continue;
    if (b->company_count) b->center_total = 0;
    column_centers(s);
    scan_days(s);
  }
}
