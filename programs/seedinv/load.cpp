// A filed seed invoice put on the screen: read (locked for a change, with the right to edit),
// an accounts-receivable memo handed to its own screen, the header through the field map, the
// links the invoice keeps (orders, receipts, names, lots), and the amounts and accounts taken
// from its journal entry, which the invoice does not keep itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "biz/seedget.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/prompt_record.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/menu.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "invoice_record.h"
#include "platform/win/thread.h"
#include "pws_flags.h"
#include "record/lock.h"
#include "seed_held.h"
#include "seedinv.h"
#include "seedinv_header.h"
#include "seedinv_load.h"
#include "seedinv_start.h"

namespace {

constexpr uint32_t prompt_show = 0x2000;
constexpr uint32_t edit_class = 4, edit_item = 9, edit_bit = 4;
constexpr uint16_t memo_bits = 0x20 | 0x100;
constexpr int32_t account_width = 40;
constexpr int16_t lines_max = 500;
constexpr uint32_t doc_totals_kept = 0x80000;  // document flag: the totals are not figured again

// Invoice fields the loader reads (the rest reach the screen through the header map).
namespace fld {
constexpr int16_t entry = 1, items = 2, orders = 3, salesman = 4, receipts = 5, ship_to = 6,
                  to_links = 7, lots = 8, profit_center = 10, sales = 11, broker = 11, cost = 12,
                  pi_links = 12, inventory = 13, gc = 13, tax = 14, end_users = 14, receivable = 15,
                  pro = 15, cash = 16, memo = 16, terms = 18, cost_texts = 31, packages = 34,
                  vat = 116, tax_code = 122, tf_price = 125, tf_extra = 126;
}
namespace item {
constexpr int16_t terms = -4, prepaid = -12, flags = -14, order_day = -16, tax_rate = -18,
                  ship_day = -22, due_day = -24, flags2 = -26, du_day = -28;
}

uint16_t raw16(memory_module *r, int16_t field) {
  uint8_t b[2] = {};
  if (r) fld_raw_copy(r, field, b, 2);
  return get_u16le(b);
}
int64_t raw64(memory_module *r, int16_t field) {
  uint8_t b[8] = {};
  if (r) fld_raw_copy(r, field, b, 8);
  return get_i64le(b);
}

std::string text_of(memory_module *r, int16_t field, int16_t element) {
  std::string s;
  if (!r) return s;
  for (const char *t = fld_text(r, field, element); *t && static_cast<unsigned char>(*t) != 0xFF;
       ++t)
    s += *t;
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t from = 0;
  while (from < s.size() && s[from] == ' ') ++from;
  return s.substr(from);
}

int32_t number_in(memory_module *r, int16_t field, int16_t element) {
  const std::string t = trimmed(text_of(r, field, element));
  return t.empty() ? 0 : static_cast<int32_t>(sb_text_to_int64(t.c_str()));
}

std::string whole_text(int64_t v) {
  return std::to_string(static_cast<long long>(v));
}

std::string date8(uint16_t day) {
  char t[20] = "";
  if (day) str_from_date8(day, t, sizeof t - 1);
  return t;
}

memory_module *read_at(int16_t db, int64_t at) {
  return at > 0 ? rcred(db, low_word(at), high_word(at)) : nullptr;
}

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

// The journal entry's lines, numbered from 1 as the invoice names them.
struct journal {
  std::vector<trn_line> lines;
  bool has(int32_t e) const { return e >= 1 && e <= static_cast<int32_t>(lines.size()); }
  int64_t amount(int32_t e) const { return has(e) ? lines[e - 1].amount : 0; }
  RelGL account(int32_t e, char *text) const {
    RelGL gl{};
    if (has(e)) {
      const trn_line &l = lines[e - 1];
      gl = RelGL{l.account, l.center[0], l.center[1], l.center[2], l.center[3], l.job};
    }
    text[0] = 0;
    if (gl.gl_account) dspaccount(&gl, text, account_width);
    return gl;
  }
};

bool read_journal(int16_t db, int64_t at, trn_entry *head, journal *out) {
  if (at <= 0 || trn_read(db, at, head, nullptr, 0) != 0) return false;
  out->lines.resize(static_cast<size_t>(head->line_count > 0 ? head->line_count : 0));
  return trn_read(db, at, head, out->lines.data(), head->line_count) == 0;
}

// Field 1 of the record at link as text and the link into the label's line.
bool put_record(const seedinv_block *b, int16_t db, seedinv_label l, int64_t link,
                int16_t line = 1) {
  if (link <= 0 || !b->pmt_cache[l]) return false;
  held r(read_at(db, link));
  if (!r.m) return false;
  seed_put(b, l, text_of(r.m, 1, 1).c_str(), line);
  seed_put_link(b, l, link, line);
  return true;
}

// An account prompt's line: its text and first link, and where the screen follows the prompt
// with five hidden ones ("TG", "CC", "TN", "AC"), those the other links; the line accounts of
// this screen keep the account alone.
void put_account_line(const seedinv_block *b, seedinv_label l, int16_t line, const char *text,
                      const RelGL &gl) {
  const uint16_t p = b->pmt_cache[l];
  if (!p) return;
  fld_put_copy(nullptr, static_cast<int16_t>(p), line, text);
  const bool followed = l == seedinv_TG || l == seedinv_CC || l == seedinv_TN || l == seedinv_AC;
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int k = 0; k < (followed ? 6 : 1); ++k) {
    const int64_t v = (k == 0 || k == 5 || links[k - 1]) ? links[k] : 0;
    fld_put_dint(nullptr, static_cast<int16_t>(p + k), line, low_word(v), high_word(v));
  }
}

// The account prompt's line names no account yet.
bool account_empty(const seedinv_block *b, seedinv_label l, int16_t line) {
  return b->pmt_cache[l] && !seed_link(b, l, line);
}

// The one-line summary "#" of a customer: name, first address line, city, state, postal code.
std::string summary_of(memory_module *name) {
  std::string zip = trimmed(text_of(name, 7, 1));
  if (zip.size() == 9) zip.insert(5, "-");
  if (zip.size() == 6) zip.insert(3, " ");
  return text_of(name, 2, 1) + ", " + text_of(name, 3, 1) + ", " + text_of(name, 5, 1) + " " +
         text_of(name, 6, 1) + " " + zip;
}

void wait_for_filing(PWS *w, seedinv_block *b) {
  if (!b->ev_idle || win_event_wait(b->ev_idle, 1000) == win_wait_signalled) return;
  msg_box_at(msg_note | msg_ask_no, "The record is still filing...", 0, 0, nullptr, nullptr);
  w->pws_flags11 &= ~pws11_input;
  win_event_wait(b->ev_idle, 0xFFFFFFFF);
  unhelp();
}

// The receipts applied to the invoice into "CR" and their payments of it into "PA".
void show_receipts(seedinv_block *b, int16_t db) {
  if (!b->pmt_cache[seedinv_CR]) return;
  int16_t shown = 0;
  std::vector<int64_t> listed;
  const int32_t n = fld_dint_count(b->inv_rec, fld::receipts);
  for (int16_t i = 1; i <= n && i <= lines_max; ++i) {
    const int64_t link = fld_dint(b->inv_rec, fld::receipts, i);
    if (!link) break;
    bool twice = false;
    for (int64_t l : listed) twice = twice || l == link;
    if (twice) continue;
    held r(read_at(db, link));
    if (!r.m) continue;
    listed.push_back(link);
    ++shown;
    seed_put(b, seedinv_CR, text_of(r.m, 1, 1).c_str(), shown);
    seed_put_link(b, seedinv_CR, link, shown);
    // The receipt's lines that pay this invoice name the lines of its journal entry.
    trn_entry head{};
    journal j;
    const bool has_entry = read_journal(db, fld_dint(r.m, 1, 1), &head, &j);
    int64_t paid = 0;
    const int32_t m = fld_dint_count(r.m, 2);
    for (int16_t k = 1; k <= m && k <= lines_max; ++k)
      if (fld_dint(r.m, 2, k) == b->inv_dma && has_entry) paid -= j.amount(number_in(r.m, 5, k));
    if (paid) seed_put(b, seedinv_PA, whole_text(paid).c_str(), shown);
  }
}

// The customer of the journal entry: "NA", "#", and the customer's figures.
void show_customer(seedinv_block *b, int16_t db, int64_t name_link, uint16_t entry_day) {
  held name(read_at(db, name_link));
  if (!name.m) return;
  seed_put(b, seedinv_NA, text_of(name.m, 1, 1).c_str());
  seed_put_link(b, seedinv_NA, name_link);
  str_copy(text_of(name.m, 1, 1).c_str(), b->last_name_text, 39);
  seed_put(b, seedinv_hash, summary_of(name.m).c_str());
  if (PWS *w = pws_preamble()) build_ship_to_choices(name.m, w, 1);
  held cust(read_at(db, fld_dint(name.m, 1, 1)));
  if (!cust.m) return;
  b->cash_sale = 0;
  const uint16_t exempt_from = raw16(cust.m, -24);
  b->taxable = !trimmed(text_of(cust.m, 4, 1)).empty() ? 1 : 0;
  if (exempt_from && exempt_from < entry_day) b->taxable = 0;
  b->cust_balance = static_cast<double>(raw64(cust.m, -16)) / 100.0;
  b->credit_limit = static_cast<double>(number_in(cust.m, 3, 1)) / 100.0;
  b->po_required = (raw16(cust.m, -22) & 0x10) ? 1 : 0;
  seed_take_customer(b, cust.m, true);
}

// The lines' accounts and amounts from the journal, and the totals.
void show_amounts(seedinv_block *b, const journal &j, memory_module *inv) {
  char text[account_width];
  int64_t subtotal = 0, vat = 0;
  const int32_t n = fld_text_count(inv, fld::sales);
  for (int16_t i = 1; i <= n && i <= lines_max; ++i) {
    if (const int32_t e = number_in(inv, fld::sales, i)) {
      const RelGL gl = j.account(e, text);
      put_account_line(b, seedinv_LG, i, text, gl);
      if (!b->dflt_acct_13_text[0] && gl.gl_account) {
        b->dflt_acct_13 = gl;
        str_copy(text, b->dflt_acct_13_text, 39);
      }
      const int64_t amount = -j.amount(e);
      seed_put(b, seedinv_AM, whole_text(amount).c_str(), i);
      subtotal += amount;
    }
    if (const int32_t e = number_in(inv, fld::cost, i)) {
      // "UC" shows the line's cost; the account of the cost line is its links.
      const RelGL gl = j.account(e, text);
      put_account_line(b, seedinv_UC, i, text, gl);
      seed_put(b, seedinv_UC, text_of(inv, fld::cost_texts, i).c_str(), i);
    }
    if (const int32_t e = number_in(inv, fld::inventory, i)) {
      const RelGL gl = j.account(e, text);
      put_account_line(b, seedinv_HI, i, text, gl);
    }
    if (b->pmt_cache[seedinv_VX] && trimmed(seed_text(b, seedinv_VX, i)) == "Y") {
      const std::string r = trimmed(seed_text(b, seedinv_VR, i));
      const int64_t rate = r.empty() ? 0 : sb_text_to_int64(r.c_str());  // x10,000
      if (rate) {
        const int64_t line_vat = -j.amount(number_in(inv, fld::sales, i)) * rate / 10000;
        seed_put(b, seedinv_VT, whole_text(line_vat).c_str(), i);
        vat += line_vat;
      }
    }
  }
  if (b->pmt_cache[seedinv_SU]) seed_put(b, seedinv_SU, whole_text(subtotal).c_str());

  int64_t tax = 0;
  const int32_t vat_line = number_in(inv, fld::vat, 1);
  if (vat_line && vat) {
    tax += vat;
    seed_put(b, seedinv_TM, whole_text(tax).c_str());
  }
  const int32_t tax_line = number_in(inv, fld::tax, 1);
  if (tax_line) {
    tax += -j.amount(tax_line);
    seed_put(b, seedinv_TM, whole_text(tax).c_str());
  }
  if (tax_line || vat_line) {
    const RelGL gl = j.account(tax_line ? tax_line : vat_line, text);
    put_account_line(b, seedinv_TG, 1, text, gl);
  } else {
    seed_put_account(b, seedinv_TG, b->dflt_acct_51_text, b->dflt_acct_51);
  }
  seed_put(b, seedinv_GT, whole_text(subtotal + tax).c_str());
  seed_put(b, seedinv_DUE, "");

  if (const int32_t e = number_in(inv, fld::receivable, 1)) {
    seed_put(b, seedinv_TT, whole_text(j.amount(e)).c_str());
    const RelGL gl = j.account(e, text);
    put_account_line(b, seedinv_TN, 1, text, gl);
  } else {
    seed_put_account(b, seedinv_TN, b->tn_acct_text, b->tn_acct);
  }
  if (const int32_t e = number_in(inv, fld::cash, 1)) {
    if (!(b->doc_flags & 1)) {
      seed_put(b, seedinv_CA, whole_text(j.amount(e)).c_str());
      b->prepaid -= static_cast<double>(j.amount(e)) / 100.0;
    }
    const RelGL gl = j.account(e, text);
    put_account_line(b, seedinv_CC, 1, text, gl);
  } else {
    seed_put_account(b, seedinv_CC, b->dflt_acct_65_text, b->dflt_acct_65);
  }
}

// The inventory lines: the item, its lot, the lot quantity and the accounts the journal left.
void show_items(seedinv_block *b, int16_t db, memory_module *inv, const journal &j) {
  const uint16_t in = b->pmt_cache[seedinv_IN];
  if (!in) return;
  const uint16_t lot_file = seed_lot_file(db);
  char text[account_width];
  const int32_t n = fld_dint_count(inv, fld::items);
  for (int16_t m = 1; m <= n && m <= lines_max; ++m) {
    const int64_t item_link = fld_dint(inv, fld::items, m);
    if (!item_link) continue;
    held itm(read_at(db, item_link));
    if (!itm.m) continue;
    std::string line = text_of(itm.m, 1, 1);
    seed_put_link(b, seedinv_IN, item_link, m);
    const int64_t lot_link = fld_dint(inv, fld::lots, m);
    held lot(lot_link && lot_file ? rcredf(db, low_word(lot_link), high_word(lot_link), lot_file)
                                  : nullptr);
    if (lot.m) {
      fld_put_dint(nullptr, static_cast<int16_t>(in + 1), m, low_word(lot_link),
                   high_word(lot_link));
      line += "." + text_of(lot.m, 1, 1);
      // A line without its pure-live-seed factor takes the lot's (its percentage as a
      // fraction, x 10,000), the factor the lot prices below are shown with.
      if (trimmed(seed_text(b, seedinv_PS, m)).empty()) {
        const double pls = str_to_double(fld_text(lot.m, sg_fld_pls, 0));
        if (pls > 0) seed_put(b, seedinv_PS, whole_text(std::llround(pls * 100.0)).c_str(), m);
      }
    }
    // Accounts the journal left empty come from the lot (or its parent), then the item.
    auto fill = [&](seedinv_label l, memory_module *r, int16_t f1, int16_t f2, int16_t element) {
      if (!r || !account_empty(b, l, m)) return;
      RelGL gl{};
      gl.gl_account = fld_dint(r, f1, element);
      gl.center1 = fld_dint(r, f2, element);
      if (!gl.gl_account) return;
      dspaccount(&gl, text, account_width);
      // "UC" shows the line's cost: the account is its links only.
      const std::string cost = seed_text(b, l, m);
      put_account_line(b, l, m, text, gl);
      if (l == seedinv_UC) seed_put(b, l, cost.c_str(), m);
    };
    if (lot.m) {
      held parent(!fld_dint(lot.m, 5, 1) ? read_at(db, fld_dint(lot.m, 14, 1)) : nullptr);
      memory_module *src = parent.m ? parent.m : lot.m;
      fill(seedinv_UC, src, 5, 6, 2);
      fill(seedinv_HI, src, 5, 6, 1);
    }
    fill(seedinv_HI, itm.m, 4, 5, 1);
    fill(seedinv_UC, itm.m, 4, 5, 2);
    seed_put(b, seedinv_IN, line.c_str(), m);
    if (const int32_t e = number_in(inv, fld::tf_price, m)) {
      const std::string qs = trimmed(text_of(inv, 6, m));
      const double q = qs.empty() ? 0 : std::atof(qs.c_str());
      if (q != 0)
        seed_put(b, seedinv_TFP,
                 whole_text(
                     static_cast<int64_t>(static_cast<double>(j.amount(e)) / q / -100.0 * 10000.0))
                     .c_str(),
                 m);
      const RelGL gl = j.account(e, text);
      put_account_line(b, seedinv_TFG, m, text, gl);
    }
    if (const int32_t e = number_in(inv, fld::tf_extra, m)) {
      const RelGL gl = j.account(e, text);
      put_account_line(b, seedinv_TFE, m, text, gl);
    }
  }
}

// A decimal through "###,###,###,###.####" with its trailing zeros (and a bare point) left out.
std::string pounds_text(double v) {
  char t[64];
  std::snprintf(t, sizeof t, "%.4f", v < 0 ? -v : v);
  std::string s = t;
  const size_t point = s.find('.');
  std::string whole = s.substr(0, point), frac = s.substr(point + 1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
    whole.insert(static_cast<size_t>(at), ",");
  return (v < 0 ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
}

// Site HALVERSEN: each line's pounds and price per pound, and the pounds of the invoice.
void show_pounds(seedinv_block *b, int16_t db) {
  double total = 0;
  bool any = false;
  for (int16_t n = 1; n <= line_rows(b, seedinv_QS); ++n) {
    const std::string qs = trimmed(seed_text(b, seedinv_QS, n));
    double quantity = qs.empty() ? 0 : std::atof(qs.c_str());
    if (quantity == 0) continue;
    const int64_t item_link = seed_link(b, seedinv_IN, n);
    held itm(read_at(db, item_link));
    if (itm.m && trimmed(text_of(itm.m, 36, 1)) == "NSD") continue;
    const std::string up = trimmed(seed_text(b, seedinv_UP, n));
    double price = up.empty() ? 0 : static_cast<double>(sb_text_to_int64(up.c_str())) / 10000.0;
    const std::string unit = seed_text(b, seedinv_UM, n), package = seed_text(b, seedinv_PK, n);
    const double pounds =
        to_uomf(&quantity, unit.c_str(), "L", &price, low_word(item_link), high_word(item_link),
                itm.m, nullptr, package.c_str(), package.c_str(), nullptr);
    seed_put(b, seedinv_LB, pounds_text(pounds).c_str(), n);
    seed_put(b, seedinv_PP, whole_text(static_cast<int64_t>(price * 10000.0 + 0.5)).c_str(), n);
    total += pounds;
    any = true;
  }
  if (any) seed_put(b, seedinv_TP, pounds_text(total).c_str());
}

// A decimal text without trailing zeros (and without a bare point).
std::string decimal_text(double v) {
  char t[64];
  std::snprintf(t, sizeof t, "%.4f", v);
  std::string s = t;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

double decimal_of(const std::string &t) {
  const std::string s = trimmed(t);
  return s.empty() ? 0 : std::atof(s.c_str());
}

// A line's quantity and its price (x 10,000 on the screen) through the seed lookups' lot price
// adjustment with the line's pure-live-seed factor, each written back when it is not 0.
void lot_adjust(seedinv_block *b, int16_t n, int64_t lot, double factor, seedinv_label quantity,
                seedinv_label price) {
  double q = decimal_of(seed_text(b, quantity, n));
  const std::string pt = trimmed(seed_text(b, price, n));
  double p = pt.empty() ? 0 : static_cast<double>(sb_text_to_int64(pt.c_str())) / 10000.0;
  // The lookups adjust one value a call: the quantity, then the price of the pair.
  sg_lot_price(low_word(lot), high_word(lot), nullptr, &q, nullptr, factor);
  sg_lot_price(low_word(lot), high_word(lot), nullptr, &p, nullptr, factor);
  if (q != 0) seed_put(b, quantity, decimal_text(q).c_str(), n);
  if (p != 0) seed_put(b, price, whole_text(std::llround(p * 10000.0)).c_str(), n);
}

// The lines kept in pure live seed ("PL" marked, "PS" the factor x 10,000) shown again in the
// lot's own terms: the ordered quantity with the price, the shipped quantity with the cost.
void show_lot_prices(seedinv_block *b) {
  b->name_error_prompt = 0;
  const uint16_t in = b->pmt_cache[seedinv_IN];
  for (int16_t n = 1; n <= line_rows(b, seedinv_PL); ++n) {
    const std::string mark = trimmed(seed_text(b, seedinv_PL, n));
    // A line without a mark was never converted when it was filed.
    if (mark.empty() || mark == ".") continue;
    const std::string ps = trimmed(seed_text(b, seedinv_PS, n));
    const double factor =
        ps.empty() ? 0 : static_cast<double>(sb_text_to_int64(ps.c_str())) / 10000.0;
    const int64_t lot = in ? fld_dint(nullptr, static_cast<int16_t>(in + 1), n) : 0;
    if (factor != 0 && lot) {
      lot_adjust(b, n, lot, factor, seedinv_QO, seedinv_UP);
      lot_adjust(b, n, lot, factor, seedinv_QS, seedinv_UC);
    }
    seed_put(b, seedinv_PL, "{{b=checkmark,w.16,d.08}}", n);
  }
}

// The first line priced with a quantity but without an amount, 0 when none; the lines after an
// on-screen mix ("OSM") line, up to the next line without an item, have their amount on the mix
// line and are passed over.
int16_t unextended_line(const seedinv_block *b, int16_t db) {
  int state = 0;
  for (int16_t n = 1; n <= line_rows(b, seedinv_UP); ++n) {
    const int64_t item = seed_link(b, seedinv_IN, n);
    held itm(read_at(db, item));
    if (itm.m && str_list_has(text_of(itm.m, 36, 0).c_str(), "OSM"))
      state = 1;
    else if (!item)
      state = 0;
    std::string qs = trimmed(seed_text(b, seedinv_QS, n));
    qs.erase(std::remove(qs.begin(), qs.end(), '.'), qs.end());
    const std::string up = trimmed(seed_text(b, seedinv_UP, n));
    const std::string am = trimmed(seed_text(b, seedinv_AM, n));
    if (state != 2 && !up.empty() && sb_text_to_int64(up.c_str()) && !qs.empty() &&
        sb_text_to_int64(qs.c_str()) && (am.empty() || !sb_text_to_int64(am.c_str())))
      return n;
    if (state == 1) state = 2;
  }
  return 0;
}

}  // namespace

void seed_load_invoice(PWS *w, int16_t db) {
  seedinv_block *b = seedinv_of(w);
  if (!b) return;
  if (b->inv_dma <= 0) {
    b->inv_dma = 0;
    return;
  }
  if (b->inv_dma == b->filing_dma) wait_for_filing(w, b);
  const uint16_t file = dadfil(db, inv_table_name);
  release(&b->inv_rec);
  if (b->changed) {
    w->pws_flags1 |= pws1_quiet;
    const bool may = up_has_right(edit_class, edit_item, edit_bit) != 0;
    w->pws_flags1 &= ~pws1_quiet;
    if (!may) {
      msg_show(msg_plain, "You have insufficient privileges to edit this record.");
      b->changed = b->entered = 0;
      return;
    }
    // The lock test tells the user who holds the record; a free one is read locked, the lock
    // going with the record when it is released.
    if (TestLock(db, low_word(b->inv_dma), high_word(b->inv_dma), lock_test_tell, nullptr, 0,
                 nullptr) != 0) {
      b->changed = b->entered = 0;
      return;
    }
    if (file) b->inv_rec = rcredlf(db, low_word(b->inv_dma), high_word(b->inv_dma), file);
    if (!b->inv_rec) b->changed = b->entered = 0;
  } else if (file) {
    b->inv_rec = rcredf(db, low_word(b->inv_dma), high_word(b->inv_dma), file);
  }
  if (!b->inv_rec) {
    b->inv_dma = 0;
    return;
  }
  seed_show_invoice(w, db);
}

void seed_show_invoice(PWS *w, int16_t db) {
  seedinv_block *b = seedinv_of(w);
  if (!b || !b->inv_rec) return;
  global_block *gb = globals_block();
  release(&b->tj_rec);
  memory_module *inv = b->inv_rec;

  // An accounts-receivable memo has a screen of its own.
  const uint16_t flags = raw16(inv, item::flags);
  if (flags & memo_bits) {
    release(&b->inv_rec);
    const bool kept_mark = w->pws_flags4 & pws4_one_shot;
    gb->open_arg = 4;
    w->handoff_dma = b->inv_dma;
    char key[sizeof w->last_doc_key], key2[sizeof w->last_doc_key2];
    std::memcpy(key, w->last_doc_key, sizeof key);
    std::memcpy(key2, w->last_doc_key2, sizeof key2);
    screen(1, 1, 0, "ARMEMO");
    std::memcpy(w->last_doc_key, key, sizeof key);
    std::memcpy(w->last_doc_key2, key2, sizeof key2);
    w->pmt_ctl.exit_code = 0;
    w->pmt_ctl.end_key = 0;
    if (kept_mark) w->pws_flags4 |= pws4_one_shot;
    b->inv_dma = 0;
    return;
  }

  // A clean screen but for the caption texts and the stamps.
  const std::string mark = seed_text(b, seedinv_hash_M).substr(0, 39);
  const std::string stamp_t = seed_text(b, seedinv_at_T).substr(0, 19);
  const std::string stamp_d = seed_text(b, seedinv_at_D).substr(0, 19);
  const std::string heading = seed_text(b, seedinv_bang);
  rcclr(nullptr);
  seed_put(b, seedinv_hash_M, mark.c_str());
  seed_put(b, seedinv_at_T, stamp_t.c_str());
  seed_put(b, seedinv_at_D, stamp_d.c_str());
  seed_put(b, seedinv_bang, b->bang_text[0] ? b->bang_text : heading.c_str());
  unhelp();
  acc_goto_page(0);
  null_pageline();

  for (uint16_t i = 0; i < b->map_count && i < seedinv_map_max; ++i) {
    if (!b->map_field[i] || !b->map_prompt[i]) continue;
    const char *t = fld_text(inv, static_cast<int16_t>(b->map_field[i]), 0);
    if (t[0] && static_cast<unsigned char>(t[0]) != 0xFF)
      fld_put_copy(nullptr, static_cast<int16_t>(b->map_prompt[i]), 0, t);
  }

  // Line links: the sales orders of the lines, the "TO" records.
  const int16_t qo = line_rows(b, seedinv_QO), de = line_rows(b, seedinv_DE);
  for (int16_t n = 1; n <= (qo > de ? qo : de); ++n)
    if (!seed_text(b, seedinv_QO, n).empty() || !seed_text(b, seedinv_DE, n).empty())
      put_record(b, db, seedinv_SO, fld_dint(inv, fld::orders, n), n);
  for (int16_t n = 1; n <= lines_max; ++n) {
    const int64_t link = fld_dint(inv, fld::to_links, n);
    if (!link) break;
    put_record(b, db, seedinv_TO, link, n);
  }
  if (b->pmt_cache[seedinv_FP] && !seed_text(b, seedinv_FO).empty())
    seed_put(b, seedinv_FP, seed_text(b, seedinv_FO).c_str());

  // Terms.
  char code[100] = "";
  str_copy(text_of(inv, fld::terms, 1).c_str(), code, 99);
  if (!trimmed(code).size()) {
    uint8_t raw[4] = {};
    fld_raw_copy(inv, item::terms, raw, 4);
    acc_terms_code(static_cast<int32_t>(get_u32le(raw)), code, 99);
  }
  char terms[210] = "";
  acc_terms(0, code, &b->terms, terms, 200);
  seed_put(b, seedinv_TE, terms);
  b->doc_flags = terms[0] ? 0 : 1;
  b->cash_sale = 1;

  std::memset(b->tax_code, 0, sizeof b->tax_code);
  str_copy(text_of(inv, fld::tax_code, 1).c_str(), b->tax_code, 9);
  b->prepaid = static_cast<double>(raw64(inv, item::prepaid)) / 100.0;
  if (b->prepaid != 0)
    seed_put(b, seedinv_PD, whole_text(static_cast<int64_t>(b->prepaid * 100.0 + 0.5)).c_str());

  uint32_t bits = (static_cast<uint32_t>(raw16(inv, item::flags2)) << 16) + flags;
  if (bits & 0x40) bits |= 0x10000;
  if (bits) {
    char letters[60] = "";
    acc_bits_to_flags(bits, letters, 59);
    seed_put(b, seedinv_FL, letters);
  }

  if (flags & seedinv_flag_void) {
    b->voided = 1;
    // The mark stands over the invoice while it is shown: it says its prompt's default.
    if (const uint16_t bv = b->pmt_cache[seedinv_BV]; bv && w->screen_rec) {
      std::string mark = fld_text(w->screen_rec, scr_field::default_value, bv);
      mark = mark.substr(0, mark.find('\xFF'));
      seed_put(b, seedinv_BV, mark.empty() ? "VOID" : mark.c_str());
      vanish(bv, -1);
    }
    seedinv::say_void();
  } else if (b->voided) {
    seed_clear_void(w, b);
    seed_put(b, seedinv_at_D, b->date_text);
    seed_put(b, seedinv_at_T, acc_time_text());
    for (seedinv_label l : {seedinv_at_D, seedinv_at_T})
      if (b->pmt_cache[l]) prompt(prompt_show, b->pmt_cache[l]);
  }

  // Package texts: the howpak into "PK", the description into "LOC".
  const int32_t packs = fld_text_count(inv, fld::packages);
  for (int16_t j = 1; j <= packs && j <= lines_max; ++j) {
    const std::string whole = text_of(inv, fld::packages, j);
    if (whole.empty()) continue;
    char pk[200] = "", loc[100] = "";
    SeparateHowpak(whole.c_str(), pk, 199, loc, 99);
    if (pk[0]) seed_put(b, seedinv_PK, pk, j);
    if (loc[0]) seed_put(b, seedinv_LOC, loc, j);
  }
  b->memo_dma = fld_dint(inv, fld::memo, 0);

  show_receipts(b, db);

  put_record(b, db, seedinv_SA, fld_dint(inv, fld::salesman, 1));
  put_record(b, db, seedinv_BR, fld_dint(inv, fld::broker, 1));
  put_record(b, db, seedinv_ST, fld_dint(inv, fld::ship_to, 1));
  if (b->pmt_cache[seedinv_EU])
    for (int16_t n = 1; n <= lines_max; ++n) {
      const int64_t link = fld_dint(inv, fld::end_users, n);
      if (!link) break;
      put_record(b, db, seedinv_EU, link, n);
    }
  put_record(b, db, seedinv_PRO, fld_dint(inv, fld::pro, 1));
  put_record(b, db, seedinv_GC, fld_dint(inv, fld::gc, 1));

  const std::pair<int16_t, seedinv_label> dates[] = {{item::order_day, seedinv_OD},
                                                     {item::ship_day, seedinv_SD},
                                                     {item::due_day, seedinv_DD},
                                                     {item::du_day, seedinv_DU}};
  for (const auto &[it, l] : dates)
    if (const uint16_t day = raw16(inv, it)) seed_put(b, l, date8(day).c_str());

  b->cur_tax_rate = static_cast<double>(raw16(inv, item::tax_rate)) / 100000.0;
  if (b->cur_tax_rate != 0)
    seed_put(b, seedinv_XR,
             whole_text(static_cast<int64_t>(b->cur_tax_rate * 1000000.0 + 0.5)).c_str());

  for (int16_t n = 1; n <= line_rows(b, seedinv_SC); ++n) {
    char t[200] = "";
    str_copy(seed_text(b, seedinv_SC, n).c_str(), t, 199);
    if (!t[0]) continue;
    sg_rewrite_value(t, 199);
    seed_put(b, seedinv_SC, t, n);
  }

  // The journal entry: the customer, the date, the amounts and accounts.
  b->tj_dma = fld_dint(inv, fld::entry, 1);
  trn_entry head{};
  journal j;
  if (b->tj_dma) {
    const uint16_t tj_file = dadfil(db, trn_table_name);
    if (tj_file)
      b->tj_rec = b->changed ? rcredlf(db, low_word(b->tj_dma), high_word(b->tj_dma), tj_file)
                             : rcredf(db, low_word(b->tj_dma), high_word(b->tj_dma), tj_file);
    if (read_journal(db, b->tj_dma, &head, &j)) {
      show_customer(b, db, head.name, head.date);
      seed_put(b, seedinv_DT, date8(head.date).c_str());
      b->inv_day = head.date;
    }
  }
  // The invoice is in the currency its customer is billed in.
  seed_open_currency(w, db, b->tj_dma ? head.name : 0);
  show_amounts(b, j, inv);

  if (!b->pc_relgl.center1 && gb->default_profit_center) {
    RelGL pc{};
    pc.center1 = gb->default_profit_center;
    char t[101] = "";
    dspaccount(&pc, t, 100);
    seed_put(b, seedinv_DP, t);
    b->pc_relgl.center1 = gb->default_profit_center;
  }

  // Records shown in "PI": their number and the name their record leads to.
  if (b->pmt_cache[seedinv_PI])
    for (int16_t n = 1; n <= lines_max; ++n) {
      const int64_t link = fld_dint(inv, fld::pi_links, n);
      if (!link) break;
      held r(read_at(db, link));
      if (!r.m) continue;
      std::string t = text_of(r.m, 10, 1);
      held first(read_at(db, fld_dint(r.m, 1, 1)));
      held name(first.m ? read_at(db, fld_dint(first.m, 2, 1)) : nullptr);
      if (name.m) t += " - " + text_of(name.m, 2, 1);
      seed_put(b, seedinv_PI, t.c_str(), n);
      seed_put_link(b, seedinv_PI, link, n);
    }

  show_items(b, db, inv, j);

  // The totals: figured again when the invoice keeps no rate but a tax (the tax its entry gives
  // kept: a rate of 0 would figure none), or through the terms when a line's amount comes from
  // its discount text ("DS").
  bool discounted = false;
  for (int16_t n = 1; n <= line_rows(b, seedinv_DS) && !discounted; ++n)
    discounted = !trimmed(seed_text(b, seedinv_DS, n)).empty();
  if (!discounted || (b->doc_flags & doc_totals_kept)) {
    if (b->cur_tax_rate == 0 && !trimmed(seed_text(b, seedinv_TM)).empty())
      seedinv::calc_screen(static_cast<uint16_t>(db), 1);
  } else {
    b->terms_quiet = 1;
    seedinv::terms();
  }
  if (acc_site_is("HALVERSEN")) show_pounds(b, db);
  show_lot_prices(b);

  // The profit center the invoice keeps.
  if (fld_dint(inv, fld::profit_center, 0)) {
    RelGL pc{};
    pc.center1 = fld_dint(inv, fld::profit_center, 2);
    pc.center2 = fld_dint(inv, fld::profit_center, 3);
    pc.center3 = fld_dint(inv, fld::profit_center, 4);
    pc.center4 = fld_dint(inv, fld::profit_center, 5);
    char t[101] = "";
    dspaccount(&pc, t, 100);
    seed_put(b, seedinv_DP, t);
    b->pc_relgl.center1 = pc.center1;
    b->pc_relgl.center2 = pc.center2;
    b->pc_relgl.center3 = pc.center3;
    b->pc_relgl.center4 = pc.center4;
    // This screen has no hidden prompts after "DP": the center is its link, as a new invoice
    // keeps it.
    seed_put_link(b, seedinv_DP, pc.center1);
  }

  if (w->pws_flags7 & pws7_foreign_currency) seed_to_document(b, db);

  // The browse starts from this invoice.
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  const int32_t key_length = seed_number_key_length(db);
  const std::string number = trimmed(seed_text(b, seedinv_SI));
  std::memcpy(b->search.key_text, number.data(),
              number.size() < static_cast<size_t>(key_length) ? number.size()
                                                              : static_cast<size_t>(key_length));
  put_u64le(reinterpret_cast<uint8_t *>(b->search.key_text) + key_length,
            static_cast<uint64_t>(b->inv_dma));

  seed_put(b, seedinv_at, b->changed ? "Change:" : "Select:");
  str_copy(seed_text(b, seedinv_SI).c_str(), w->last_doc_key, 99);
  str_copy(seed_text(b, seedinv_SI).c_str(), w->last_doc_key2, 99);
  w->last_doc_flag = w->last_doc_key[0] ? 1 : 0;

  // A line priced with a quantity but without an amount.
  if (unextended_line(b, db)) msg_show(msg_notice, "Price extension error");

  std::string caption =
      "Sales Ivc (" + seed_text(b, seedinv_SI) + ", " + seed_text(b, seedinv_hash) + ")";
  if (caption.size() > 199) caption.resize(199);
  if (!(w->pws_flags2 & pws2_no_start_repaint)) scrndspl(7);
  menu_set_caption(caption.c_str());
}
