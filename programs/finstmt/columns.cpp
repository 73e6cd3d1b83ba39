// The statement's columns: title and data columns from the form, the amount matrix and its
// first content (the stored balances), the account hash over the line list, the amounts of
// every data column (journal scans, copies of earlier columns, schedule records), then the
// totals: total links, line runs with their centers, and the center totals of 'W' lines.
// Amounts stay 64-bit hundredths throughout; the formulas and get_famt read them so.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "finstmt.h"
#include "walk.h"

namespace {

bool is_ff(const char *t) {
  return static_cast<unsigned char>(t[0]) == 0xFF;
}

// Per data column: its kind word and its display column.
struct data_column {
  uint32_t kind;
  int display;  // 1-based
};

// Walks the form's headings up to the first empty one. Display columns count from 1 and include
// titles; data columns get dense indexes from 0, and col_map holds index + 1, with 0 for a title.
// A title followed by two data columns gives col_map 0, 1, 2. Returns false only when the form has
// too many columns.
bool setup_columns(stmt_block *b, std::vector<data_column> *cols) {
  memory_module *form = b->form;
  b->sign_mode = b->doctype_mode = 0;
  cols->clear();
  int titles[4] = {0, 0, 0, 0};
  int c = 1;
  for (; *fld_text(form, form_fld::heading, static_cast<int16_t>(c)); ++c) {
    if (c > stmt_display_cols) {
      msg_show(msg_yes_no,
               ("This form has more than " + std::to_string(stmt_display_cols) +
                " columns; a statement shows at most " + std::to_string(stmt_display_cols) + ".")
                   .c_str());
      return false;
    }
    const auto e = static_cast<int16_t>(c);
    const std::string flag_text = stmt_form_text(form, form_fld::col_flags, e, 199);
    uint32_t kind = acc_flags_to_bits(flag_text.c_str());
    uint32_t &cf = b->col_flags[c - 1];
    const uint32_t callers = cf;
    const bool title = kind & col_kind_titles;
    if (title)
      cf = col_flag_title;
    else
      cf &= ~col_flag_title;
    // The caller's flags can turn a column into a balance or period column, balance first.
    if (cf & col_flag_balance)
      kind |= col_kind_balance;
    else if (cf & col_flag_period)
      kind |= col_kind_period;
    // A column ends up with one role: schedule beats title, and balance beats both period and
    // title. These lines must run before the title test below, which looks at what is left.
    if (kind & col_kind_schedule) kind &= ~col_kind_titles;
    if (kind & col_kind_balance) kind &= ~(col_kind_period | col_kind_titles);
    if (kind & col_kind_titles) {
      b->col_map[c] = 0;
      const std::string heading = fld_text(form, form_fld::heading, e);
      const std::string second = fld_text(form, form_fld::heading2, e);
      // Each title kind counts its own elements, so the second column of a kind lands in element 2
      // of that kind's fields. A column with two title letters is stored under both.
      for (int k = 0; k < 4; ++k) {
        if (!(kind & (1u << k))) continue;
        const auto t = static_cast<int16_t>(++titles[k]);
        fld_put(form, form_fld::title_fields[k][0], t, heading.c_str());
        fld_put(form, form_fld::title_fields[k][1], t, second.c_str());
      }
      continue;
    }
    // A title letter that a schedule or balance letter overrides leaves a data column.
    if (title) cf = callers & ~col_flag_title;
    const int d = static_cast<int>(cols->size());
    b->col_map[c] = static_cast<uint16_t>(d + 1);
    cols->push_back(data_column{kind, c});
    // Y gives 1 and Z gives 2; with both letters present Y wins.
    b->col_sign[d] = flag_text.find('Y') != std::string::npos   ? 1
                     : flag_text.find('Z') != std::string::npos ? 2
                                                                : 0;
    if (b->col_sign[d]) b->sign_mode = 1;
    b->col_doctypes[d] = 0;
    const std::string types = stmt_form_text(form, form_fld::col_doctypes, e, 79);
    // "0" takes every type, as it does in a line's field 48.
    if (!types.empty() && types.find('0') == std::string::npos) {
      // Digit n sets bit n, so "13" gives 0x0A and bit 0 stays clear. Other characters are
      // ignored, and a text without a usable digit leaves the column unfiltered.
      for (char ch : types)
        if (ch >= '1' && ch <= '7') b->col_doctypes[d] |= static_cast<uint8_t>(1u << (ch - '0'));
      if (b->col_doctypes[d]) b->doctype_mode = 1;
    }
    // Holds the number of the display column whose center text applies, not the text itself; 0
    // means no center selection.
    b->col_centers[d] = *fld_text(form, form_fld::col_centers, e) ? static_cast<uint16_t>(c) : 0;
    b->col_companies[d] = static_cast<uint16_t>(c);
  }
  b->data_cols = static_cast<uint16_t>(cols->size());
  b->display_cols = static_cast<uint16_t>(c - 1);
  // Lines that take one side or some document types only.
  const int32_t lines = stmt_form_lines(form);
  for (int16_t n = 1; n <= lines; ++n) {
    const char *f = fld_text(form, form_fld::line_flags, n);
    if (!is_ff(f) && (std::strchr(f, 'U') || std::strchr(f, 'V'))) b->sign_mode = 1;
    const char *t = fld_text(form, form_fld::line_doctypes, n);
    if (*t && !is_ff(t)) b->doctype_mode = 1;
  }
  return true;
}

// Clears the row at line_last too, one past the last entry; the matrix is allocated with line_last
// + 1 rows for it.
void zero_column(stmt_block *b, int d) {
  for (int i = 0; i <= b->line_last; ++i) stmt_cell(b, d, i) = 0;
}

// Loads the stored balances into column 0 and copies them to the other columns that select no
// centers. With a company list nothing is loaded and the matrix stays at the zeros it was
// allocated with.
void initial_content(stmt_block *b, const acct_table *t) {
  if (!b->company_count && b->data_cols) {
    if (!b->center_count) {
      std::map<int64_t, int64_t> balance;
      for (int32_t a = 0; a < t->count; ++a) balance.emplace(t->e[a].dma, t->e[a].balance);
      for (int i = 0; i < b->line_last; ++i) {
        const stmt_line &e = b->lines[i];
        if (!e.account || (e.flags & 3)) continue;
        const auto at = balance.find(e.account);
        if (at != balance.end()) stmt_cell(b, 0, i) = at->second;
      }
    }
    for (int d = 1; d < b->data_cols; ++d)
      if (!b->col_centers[d])
        for (int i = 0; i <= b->line_last; ++i) stmt_cell(b, d, i) = stmt_cell(b, 0, i);
  }
  // Must come after the copy: column 0 may itself be filtered, yet the other columns still need
  // the balances it held until now.
  for (int d = 0; d < b->data_cols; ++d)
    if (b->col_sign[d] || b->col_doctypes[d]) zero_column(b, d);
}

// Links the entries of one account bucket in line order. Bucket heads and chain fields hold index
// + 1, so 0 ends a chain: entries 2 and 7 in one bucket give a head of 3 and a chain of 8 in entry
// 2. Entries marked as broken down are left out, since line_runs fills them from their centers.
void make_hash(stmt_block *b) {
  delete[] b->acct_hash;
  b->acct_hash = new uint16_t[stmt_hash_buckets]();
  std::vector<int> tail(stmt_hash_buckets, -1);
  for (int i = 0; i <= b->line_last; ++i) b->lines[i].chain = 0;
  for (int i = 0; i < b->line_last; ++i) {
    stmt_line &e = b->lines[i];
    if (!e.account || e.second == stmt_broken_down) continue;
    const int k = stmt_hash_bucket(e.account);
    if (tail[k] < 0)
      b->acct_hash[k] = static_cast<uint16_t>(i + 1);
    else
      b->lines[tail[k]].chain = static_cast<uint16_t>(i + 1);
    tail[k] = i;
  }
}

// The first and last posting day over the companies of the statement.
void posting_days(stmt_block *b, int16_t db, uint16_t *earliest, uint16_t *latest) {
  *earliest = 0xFFFF;
  *latest = 0;
  const uint16_t companies = b->company_count ? b->company_count : 1;
  // Companies that can't be selected or have no journal are passed over. If none gives a day,
  // earliest stays 0xFFFF and latest 0.
  for (uint16_t k = 1; k <= companies; ++k) {
    if (!stmt_select_company(b, db, b->company_count ? k : 0)) continue;
    if (!stmt_open_journal(b)) continue;
    uint8_t e[300] = {};
    if (ixstep(b->tj_db, b->tj_handle, e, 0)) *earliest = std::min(*earliest, get_u16le(e));
    std::memset(e, 0, sizeof e);
    if (ixstep(b->tj_db, b->tj_handle, e, -1)) *latest = std::max(*latest, get_u16le(e));
  }
  if (!b->company_count) stmt_select_company(b, db, 0);
}

// A column that holds only part of the postings, or (on a cash basis) the paid part of them:
// neither the stored balances nor an unfiltered column is a start for it.
bool filtered(const stmt_block *b, int d) {
  return b->center_count || b->center_detail || b->col_sign[d] || b->col_doctypes[d] ||
         b->col_centers[d] || b->cash_basis;
}

// The distance in days stands for the work of a journal scan. Widening to int first keeps the
// difference of two unsigned days from wrapping.
int cost(uint16_t a, uint16_t b) {
  return std::abs(static_cast<int>(a) - static_cast<int>(b));
}

// A balance column of the current database from the cheapest start: an earlier balance
// column, the stored balances, or nothing.
void balance_column(stmt_block *b, int16_t db, const std::vector<data_column> &cols, int d,
                    uint16_t first, uint16_t last, uint16_t earliest, uint16_t latest) {
  // A filtered column is built from zero, over postings from day 0 to last.
  if (filtered(b, d)) {
    zero_column(b, d);
    tj_column(b, db, true, 0, last, d, 0);
    return;
  }
  int from = -1, best = 0;
  for (int j = 0; j < d; ++j) {
    if (!(cols[j].kind & col_kind_balance) || (cols[j].kind & col_kind_schedule)) continue;
    // A filtered column holds only part of the postings: no start for an unfiltered one.
    if (filtered(b, j)) continue;
    const int c = cost(last, b->col_to[cols[j].display - 1]);
    if (from < 0 || c < best) {
      from = j;
      best = c;
    }
  }
  // Suppose last is 90, latest is 100 and an earlier balance column ends at day 40. Starting from
  // that column costs 50 and from the stored balances 10, so the stored balances win over it and
  // only days 91 to 100 are scanned, to take them back out.
  enum { earlier, current, nothing } way = earlier;
  if (from < 0 || cost(latest, last) < best) {
    way = current;
    best = cost(latest, last);
  }
  if (cost(earliest, first) < best) way = nothing;
  if (way == nothing && earliest == latest) way = current;
  // The copied column must already be finished, which holds because columns are worked in display
  // order and only lower indexes are considered. If it ends before last, the missing days are
  // added; if it ends later, the surplus days are taken out; if both end on the same day, the copy
  // is enough.
  if (way == earlier) {
    const uint16_t last_j = b->col_to[cols[from].display - 1];
    for (int i = 0; i < b->line_last; ++i) stmt_cell(b, d, i) = stmt_cell(b, from, i);
    if (last_j < last)
      tj_column(b, db, true, static_cast<uint16_t>(last_j + 1), last, d, 0);
    else if (last < last_j)
      tj_column(b, db, false, static_cast<uint16_t>(last + 1), last_j, d, 0);
  } else if (way == current) {
    // Nothing is copied here: initial_content has already put the stored balances into this
    // column, and filtered columns returned above.
    if (last < latest) tj_column(b, db, false, static_cast<uint16_t>(last + 1), latest, d, 0);
  } else {
    zero_column(b, d);
    tj_column(b, db, true, earliest, last, d, 0);
  }
}

// Goes through the entries in ascending order, so a total that lies further down has its parts
// before it is passed on to a total of its own. A link of 0 means none, and a link to an entry of
// the same account is not followed.
void roll_up(stmt_block *b) {
  for (int i = 0; i < b->line_last; ++i) {
    const uint16_t t = b->lines[i].total;
    if (!t || t >= b->line_last || b->lines[i].account == b->lines[t].account) continue;
    for (int d = 0; d < b->data_cols; ++d) stmt_cell(b, d, t) += stmt_cell(b, d, i);
  }
}

// A run is a stretch of entries with the same form line, and the flags of its first entry decide
// whether it is summed. The last entry is overwritten with the sum of the entries exactly one
// level deeper; deeper ones are left out because they are already contained in those.
void line_runs(stmt_block *b) {
  for (int d = 0; d < b->data_cols; ++d) {
    int64_t centers = 0;
    for (int a = 0; a < b->line_last;) {
      int z = a;
      while (z + 1 < b->line_last && b->lines[z + 1].line == b->lines[a].line) ++z;
      if (z > a && (b->lines[a].flags & (4 | 8 | 0x10 | 0x20))) {
        const int target = b->lines[z].level + 1;
        int64_t line = 0;
        for (int k = a; k <= z; ++k) {
          const stmt_line &e = b->lines[k];
          // Centers come before the entry they break down. Centers of 100 and 250 put 350 into
          // that entry, and the sum starts again from zero. The cell must be filled before the
          // level test below, which may add it to the line's total.
          if (e.second == stmt_broken_down) {
            stmt_cell(b, d, k) = centers;
            centers = 0;
          } else if (e.second) {
            centers += stmt_cell(b, d, k);
          }
          if (k < z) {
            if (e.level == target) line += stmt_cell(b, d, k);
          } else {
            stmt_cell(b, d, k) = line;
          }
        }
      }
      a = z + 1;
    }
  }
}

// Works on one center, from entry e up to form line n. Amounts at level L or deeper are collected
// and cleared; a shallower entry takes the sum on top of its own amount. With L = 3, amounts of
// 100 and 50 at level 3 and 20 at level 2 become 0, 0 and 170. Without a shallower entry after
// them, the last level 3 entry holds 150.
void w_totals_of(stmt_block *b, const std::vector<data_column> &cols, int e, uint16_t n, int L) {
  const int64_t s = b->lines[e].second;
  for (int d = 0; d < b->data_cols; ++d) {
    if (cols[d].kind & col_kind_no_w) continue;
    int64_t acc = 0;
    int holder = -1;
    for (int k = e; k < b->line_last && b->lines[k].line <= n; ++k) {
      if (b->lines[k].second != s) continue;
      int64_t &cell = stmt_cell(b, d, k);
      if (b->lines[k].level >= L) {
        acc += cell;
        cell = 0;
        holder = k;
      } else {
        cell += acc;
        acc = cell;
        holder = -1;
      }
    }
    if (holder >= 0) stmt_cell(b, d, holder) = acc;
  }
}

void w_totals(stmt_block *b, const std::vector<data_column> &cols) {
  const int32_t lines = stmt_form_lines(b->form);
  for (int16_t n = 1; n <= lines; ++n) {
    const char *f = fld_text(b->form, form_fld::line_flags, n);
    if (is_ff(f) || !(acc_flags_to_bits(f) & 0x10) || !std::strchr(f, 'W')) continue;
    int e = 0;
    while (e < b->line_last && (b->lines[e].line < n || !b->lines[e].second)) ++e;
    if (e >= b->line_last) continue;
    const int L = b->lines[e].level;
    w_totals_of(b, cols, e, static_cast<uint16_t>(n), L);
    for (++e; e < b->line_last && b->lines[e].second && b->lines[e].level >= L; ++e)
      w_totals_of(b, cols, e, static_cast<uint16_t>(n), L);
  }
}

}  // namespace

// Keeps one journal index open and reuses it as long as the database stays the same. After a
// failure the handle is null, so the next call tries again.
bool stmt_open_journal(stmt_block *b) {
  if (b->tj_handle && b->tj_db == b->cur_db) return true;
  if (b->tj_handle) sb_free_module(b->tj_handle);
  b->tj_handle = nullptr;
  b->tj_db = b->cur_db;
  const uint16_t file = b->cur_db > 0 ? dadfil(b->cur_db, trn_table_name) : 0;
  if (!file) return false;
  b->tj_handle = idx_open(b->cur_db, static_cast<int16_t>(file), trn_ix_day);
  if (!b->tj_handle) {
    // A journal made before the day index gets it when the journal is next opened.
    int64_t none = 0;
    trn_balance(b->cur_db, 0, &none);
    b->tj_handle = idx_open(b->cur_db, static_cast<int16_t>(file), trn_ix_day);
  }
  return b->tj_handle != nullptr;
}

// The columns are set up first because their number sizes the matrix; if that fails, the old
// matrix is left in place.
bool stmt_columns(stmt_block *b, int16_t db, const acct_table *t) {
  std::vector<data_column> cols;
  if (!setup_columns(b, &cols)) return false;
  delete[] b->matrix;
  b->matrix =
      new int64_t[static_cast<size_t>(b->line_last + 1) * std::max<size_t>(1, cols.size())]();
  initial_content(b, t);
  make_hash(b);
  uint16_t earliest = 0, latest = 0;
  posting_days(b, db, &earliest, &latest);
  for (int c = 1; c <= b->display_cols; ++c) {
    if (!b->col_map[c]) continue;
    const int d = b->col_map[c] - 1;
    const uint32_t kind = cols[d].kind;
    // Day ranges are stored by display column, while the matrix and filters go by data column, so
    // c - 1 and d must not be mixed.
    const uint16_t first = b->col_from[c - 1], last = b->col_to[c - 1];
    if (kind & col_kind_schedule) {
      zero_column(b, d);
      schedule_column(b, db, kind, first, last, d);
    } else if (kind & col_kind_balance) {
      // With a company list the column still holds its initial zeros, so the scan adds up the
      // whole range; an empty range leaves zeros.
      if (b->company_count) {
        if (first <= last) tj_column(b, db, true, first, last, d, 0);
      } else {
        balance_column(b, db, cols, d, first, last, earliest, latest);
      }
    } else if (kind & col_kind_period) {
      zero_column(b, d);
      tj_column(b, db, true, first, last, d, 0);
    }
  }
  // The order matters: line_runs sums cells that roll_up may still add to, and w_totals clears
  // center cells that line_runs has to read.
  roll_up(b);
  line_runs(b);
  w_totals(b, cols);
  return true;
}
