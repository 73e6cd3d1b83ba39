// Posting an invoice: the screen into the invoice record (the record-copy table, the line
// items and their companions, the linked records, dates, rate and flag word), and the
// invoice's transaction built from its lines and totals and handed to the journal.
#include "post_invoice.h"
#include "currency.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "programs/common/doc_entry.h"
#include "programs/common/doc_order.h"
#include "programs/common/doc_stock.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "si_prompt.h"

namespace {

si_post_fault post_fault = si_post_fault::none;

constexpr int16_t lines_max = 500;           // the most lines an invoice files
constexpr int64_t no_cost_account = 10;      // a cost account of 10: the line posts no cost
constexpr uint16_t kit_costed = 0x8;         // "KT" letters: the line is costed without an item
constexpr int64_t one = 10000;               // a quantity of 1 (four decimals)
constexpr uint16_t typed_apply_memo = 0x20;  // "FL" letters: apply the memo to the "TO" invoice
constexpr uint16_t trn_cash_follows = 0x1;   // block flag: a cash transfer is posted after it

bool list_byte(const std::string &s) {
  return !s.empty() && static_cast<unsigned char>(s[0]) >= 0x80;
}

int64_t value_of(const si_block *b, si_label l, int16_t line = 1) {
  return si_number(si_prompt_value(si_pmt(b, l), line));
}

void put_raw(memory_module *r, int16_t item, int32_t width, int64_t v) {
  uint8_t bytes[8];
  put_i64le(bytes, v);
  fld_put(r, item, static_cast<int16_t>(width), reinterpret_cast<const char *>(bytes));
}

void put_link(memory_module *r, int16_t field, int16_t element, int64_t v) {
  fld_put_dint(r, field, element, low_word(v), high_word(v));
}

// An account prompt of the line: its six links, the empty ones taken from "GP" and the
// station's profit center. Centers 2 to 4 are only looked for below a center that is set.
RelGL account_of(const si_block *b, si_label label, int16_t line) {
  RelGL g{};
  const uint16_t p = si_pmt(b, label);
  if (!p) return g;
  int64_t *links = &g.gl_account;
  for (int k = 0; k < 6; ++k) links[k] = si_prompt_link(static_cast<uint16_t>(p + k), line);
  const uint16_t gp = si_pmt(b, si_GP);
  for (int k = 1; k < 6; ++k) {
    if (links[k] || (k >= 2 && k <= 4 && !links[k - 1])) continue;
    if (gp) links[k] = si_prompt_link(static_cast<uint16_t>(gp + k - 1), 1);
    if (k == 1 && !links[k]) links[k] = globals_block()->default_profit_center;
  }
  return g;
}

// Negates a prompt's line in place (the text is the decimal of its value).

void negate_credit(si_block *b) {
  const uint16_t qo = si_pmt(b, si_QO), qs = si_pmt(b, si_QS), am = si_pmt(b, si_AM);
  for (int16_t n = 1; n <= lines_max; ++n) {
    const std::string o = si_prompt_value(qo, n);
    if (o.empty() && si_prompt_value(am, n).empty()) break;
    if (!o.empty() &&
        (std::isdigit(static_cast<unsigned char>(o[0])) || o[0] == '-' || o[0] == '+'))
      si_prompt_negate_quantity(qo, n);
    si_prompt_negate_quantity(qs, n);
    si_prompt_negate(am, n);
  }
  for (si_label l : {si_TA, si_TT, si_CA}) si_prompt_negate(si_pmt(b, l), 1);
}

// A card number as the record keeps it, however it was typed: each element's last four digits,
// the digits before them masked.
std::string masked_card_numbers(std::string text) {
  int digits = 0;
  for (auto c = text.rbegin(); c != text.rend(); ++c) {
    if (*c == '\xFF') digits = 0;
    if (*c >= '0' && *c <= '9' && ++digits > 4) *c = 'X';
  }
  return text;
}

// The screen's prompts into the record through the record-copy table.
void copy_screen(si_block *b, memory_module *doc) {
  for (int i = 0; i < b->copy_count; ++i) {
    const uint16_t p = b->copy_prompts[i];
    if (!p || !b->copy_fields[i]) continue;
    std::string text = si_prompt_value(p, 0);
    if (p == si_pmt(b, si_CCN)) text = masked_card_numbers(text);
    bool empty = true;
    for (char c : text)
      if (c != '\xFF') empty = false;
    if (!empty) fld_put(doc, static_cast<int16_t>(b->copy_fields[i]), 0, text.c_str());
  }
}

// The linked records and the line items with their companions.
void copy_links(si_block *b, memory_module *doc) {
  if (const int64_t sm = si_prompt_link(si_pmt(b, si_SM), 1))
    put_link(doc, inv_fld_salesman, 1, sm);
  if (const int64_t st = si_prompt_link(si_pmt(b, si_ST), 1)) put_link(doc, inv_fld_ship_to, 1, st);
  for (int16_t n = 1; n <= lines_max; ++n) {
    const int64_t cr = si_prompt_link(si_pmt(b, si_CR), n);
    if (!cr) break;
    put_link(doc, inv_fld_line_links, n, cr);
  }
  const int64_t to = si_prompt_link(si_pmt(b, si_TO), 1);
  if (to && to != b->doc_dma) put_link(doc, inv_fld_applies_to, 1, to);

  const uint16_t in = si_pmt(b, si_IN);
  const int16_t companions[] = {inv_fld_lot, inv_fld_serial, inv_fld_sales};
  for (int16_t n = 1; n <= lines_max && in; ++n) {
    const std::string am = si_prompt_value(si_pmt(b, si_AM), n);
    const std::string ds = si_prompt_value(si_pmt(b, si_DS), n);
    if (am.empty() && ds.empty()) break;
    if (const int64_t item = si_prompt_link(in, n)) put_link(doc, inv_fld_items, n, item);
    for (int k = 0; k < 3; ++k)
      if (const int64_t c = si_prompt_link(static_cast<uint16_t>(in + 1 + k), n))
        put_link(doc, companions[k], n, c);
  }
}

uint16_t day_of(const si_block *b, si_label l) {
  const std::string t = si_prompt_value(si_pmt(b, l), 1);
  return t.empty() ? 0 : str_to_date(t.c_str());
}

// Line n ordered beyond what it ships (whole units).
bool line_short(const si_block *b, int16_t n) {
  const std::string qo = si_prompt_value(si_pmt(b, si_QO), n);
  const std::string qs = si_prompt_value(si_pmt(b, si_QS), n);
  if (list_byte(qo) || list_byte(qs) || qo.empty()) return false;
  return si_scaled_quantity(qo) / one > si_scaled_quantity(qs) / one;
}

// The lines of the invoice: until one has neither an amount nor a description.
bool line_ends(const si_block *b, int16_t n) {
  return si_prompt_value(si_pmt(b, si_AM), n).empty() &&
         si_prompt_value(si_pmt(b, si_DS), n).empty();
}

// A "UP" prompt of two decimals: its prices go into the record with the four the record keeps,
// and are shown with two again afterwards.
// The box build's box prices ("FP") are shown as the unit prices are.
void prices_for_record(PWS *w, si_block *b, bool stored) {
  if (b->up_mode != 2) return;
  const bool box = si_current_profile().features & si_feature_box_filing;
  for (si_label l : {si_UP, si_FP}) {
    const uint16_t up = si_pmt(b, l);
    if (l == si_FP && !box) break;
    for (int16_t n = 1; n <= lines_max && up && !line_ends(b, n); ++n) {
      const std::string t = si_prompt_value(up, n);
      if (t.empty() || list_byte(t)) continue;
      char buf[40];
      str_copy(t.c_str(), buf, sizeof buf - 1);
      si_prompt_put(up, n, stored ? str_to_scaled(buf, 2, sizeof buf - 1) : si_putup(w, buf));
    }
  }
}

// The box build keeps the line's three names (screen prompts 46, 48 and 47) with the invoice,
// in fields 13, 14 and 15 at the line's element.
void copy_line_names(memory_module *doc) {
  constexpr struct {
    uint16_t prompt;
    int16_t field;
  } names[] = {{46, 13}, {48, 14}, {47, 15}};
  for (const auto &c : names) {
    const int32_t lines = fld_dint_count(nullptr, static_cast<int16_t>(c.prompt));
    for (int16_t n = 1; n <= lines && n <= lines_max; ++n) {
      const int64_t v = si_prompt_link(c.prompt, n);
      fld_put_dint(doc, c.field, n, low_word(v), high_word(v));
    }
  }
}

// The line's unit price with four decimals, however "UP" shows it.
int64_t price_of(const si_block *b, int16_t n) {
  const int64_t v = value_of(b, si_UP, n);
  return b->up_mode == 2 ? v * 100 : v;
}

// Any line ordered beyond what it ships.
bool backordered(const si_block *b) {
  for (int16_t n = 1; n <= lines_max && !line_ends(b, n); ++n)
    if (line_short(b, n)) return true;
  return false;
}

int64_t raw_of(memory_module *r, int16_t item, int32_t width) {
  uint8_t bytes[8] = {};
  fld_raw_copy(r, item, bytes, width);
  return width == 2 ? get_u16le(bytes) : get_i64le(bytes);
}

// What the sales order or quote the invoice was made from says about it.
struct order_outcome {
  bool matched = false;  // an order whose lines the invoice's lines were taken off
  bool backordered = false;
  bool standing = false;
};

// The invoice's lines as its order sees them.
std::vector<doc_order_line> order_lines(const si_block *b) {
  std::vector<doc_order_line> lines;
  const uint16_t in = si_pmt(b, si_IN);
  for (int16_t n = 1; n <= lines_max && !line_ends(b, n); ++n) {
    doc_order_line l;
    const std::string qs = si_prompt_value(si_pmt(b, si_QS), n);
    l.shipped_typed = !qs.empty() && !list_byte(qs);
    l.shipped = l.shipped_typed ? si_scaled_quantity(qs) : 0;
    l.item = in ? si_prompt_link(in, n) : 0;
    l.serial = in ? si_prompt_link(static_cast<uint16_t>(in + 1), n) : 0;
    l.description = si_prompt_value(si_pmt(b, si_DS), n);
    l.short_line = line_short(b, n);
    lines.push_back(std::move(l));
  }
  return lines;
}

// The sales order or quote of "SO": a quote of the invoice's customer is accepted and lists the
// invoice; an order counts the invoice, gives up the quantities shipped and is completed when
// nothing is left to ship (or no invoice is left to make).
order_outcome update_order(si_block *b, int16_t db, memory_module *doc, bool fresh) {
  order_outcome out;
  b->so_dma = si_prompt_link(si_pmt(b, si_SO), 1);
  const uint16_t file = ord_file(db);
  if (!b->so_dma || !file) return out;
  si_module_ptr o(rcredlf(db, low_word(b->so_dma), high_word(b->so_dma), file));
  if (!o) return out;
  put_link(doc, inv_fld_order, 1, b->so_dma);
  if (ord_is_quote(o.get())) {
    if (doc_order_accept_quote(o.get(), si_prompt_link(si_pmt(b, si_NM), 1), b->doc_dma))
      rcwrtd(db, o.release());
    return out;
  }
  out.standing = !si_field_text(o.get(), ord_fld_cycle_code, 1).empty();
  doc_order_rules rules;
  rules.match = doc_order_match::spread;
  rules.invoice_day = fresh ? day_of(b, si_DT) : 0;
  // A standing order keeps its quantities: each of its invoices ships them all again.
  rules.take_off = !out.standing;
  rules.complete_clears_backordered = true;
  const doc_order_outcome done = doc_order_invoiced(db, o.get(), b->so_dma, order_lines(b), rules);
  out.matched = !out.standing;
  out.backordered = done.short_shipped;
  rcwrtd(db, o.release());
  return out;
}

// The memorized document the invoice was made from counts one more use.
void count_memorized(si_block *b, int16_t db, memory_module *doc) {
  if (!b->memo_dma) return;
  put_link(doc, inv_fld_terms, 1, b->memo_dma);
  // Only a memorized record counts uses: any other record stays as it is.
  if (ord_record_kind(db, b->memo_dma) == ord_kind_memorized)
    ord_memorized_used(db, b->memo_dma, day_of(b, si_DT));
  b->memo_dma = 0;
}

// The amounts of entries `numbers` (1 = the first) of a journal entry, added up.
int64_t entry_amounts(int16_t db, int64_t entry, const std::vector<int32_t> &numbers) {
  trn_entry head{};
  if (!entry || trn_read(db, entry, &head, nullptr, 0) != 0 || head.line_count <= 0) return 0;
  std::vector<trn_line> lines(static_cast<size_t>(head.line_count));
  if (trn_read(db, entry, &head, lines.data(), head.line_count) != 0) return 0;
  int64_t sum = 0;
  for (int32_t k : numbers)
    if (k >= 1 && k <= head.line_count) sum += lines[static_cast<size_t>(k - 1)].amount;
  return sum;
}

// A memo applied to the invoice of "TO": that invoice lists it first among the documents
// applied to it and counts its total as paid; it is paid once that covers its receivable and
// cash.
void apply_memo(si_block *b, int16_t db, uint16_t typed) {
  const int64_t to = si_prompt_link(si_pmt(b, si_TO), 1);
  if (!to || to == b->doc_dma || !(typed & typed_apply_memo)) return;
  si_module_ptr t(rcredlf(db, low_word(to), high_word(to), si_invoice_file(db)));
  if (!t) return;
  fld_ins_dint(t.get(), inv_fld_applies_to, 1, low_word(b->doc_dma), high_word(b->doc_dma));
  const int64_t paid =
      raw_of(t.get(), inv_item_paid, 8) - (value_of(b, si_CA) + value_of(b, si_TT));
  put_raw(t.get(), inv_item_paid, 8, paid);
  const int64_t owed =
      entry_amounts(db, fld_dint(t.get(), inv_fld_number, 1),
                    {std::atoi(si_field_text(t.get(), inv_fld_receivable, 1).c_str()),
                     std::atoi(si_field_text(t.get(), inv_fld_cash, 1).c_str())});
  // Paid exactly is paid.
  if (paid && paid >= owed)
    put_raw(t.get(), inv_item_flags, 2, raw_of(t.get(), inv_item_flags, 2) | inv_flag_paid);
  rcwrtd(db, t.release());
}

// Dates, tax rate and code, and the amount paid. A new invoice of a standing order is dated
// the day it is made.
void copy_dates(si_block *b, memory_module *doc, bool standing_new) {
  const uint16_t ordered = standing_new ? globals_block()->work_date : day_of(b, si_OD);
  if (ordered) put_raw(doc, inv_item_order_date, 2, ordered);
  if (const uint16_t d = day_of(b, si_SD)) put_raw(doc, inv_item_ship_date, 2, d);
  if (const uint16_t d = day_of(b, si_DD)) put_raw(doc, inv_item_due_date, 2, d);
  put_raw(doc, inv_item_tax_rate, 2, static_cast<int64_t>(b->cur_tax_rate * 100000.0 + 0.5));
  fld_put(doc, inv_fld_tax_code, 1, b->tax_code);
  if (const int64_t paid = value_of(b, si_PD)) put_raw(doc, inv_item_paid, 8, paid);
}

// The flag word: the "FL" letters, backordered, paid, refiled, and the kind and cash transfer
// of the terms.
uint16_t flag_word(si_block *b, bool is_backordered) {
  const uint16_t typed = acc_flags_to_bits(si_prompt_value(si_pmt(b, si_FL), 1).c_str());
  uint16_t flags = typed;
  if (is_backordered) {
    const uint16_t tn = si_pmt(b, si_TN);
    const uint16_t kept =
        tn ? acc_flags_to_bits(si_prompt_value(static_cast<uint16_t>(tn + 1), 1).c_str()) : 0;
    if ((typed & inv_flag_backordered) || !(kept & inv_flag_backordered))
      flags |= inv_flag_backordered;
  } else {
    flags &= ~inv_flag_backordered;
  }
  const int64_t paid = value_of(b, si_PD);
  const int64_t taken = value_of(b, si_CA) + value_of(b, si_TT);
  if (taken && taken == paid)
    flags |= inv_flag_paid;
  else
    flags &= ~inv_flag_paid;
  if (b->refiling) flags |= inv_flag_refiled;
  const uint32_t terms = si_terms_flags(b);
  if (terms & acc_terms_cash_transfer)
    flags |= inv_flag_cash_transfer;
  else
    flags &= ~inv_flag_cash_transfer;
  if (terms & acc_terms_credit)
    flags = static_cast<uint16_t>((flags | inv_flag_credit | inv_flag_paid) & ~inv_flag_memo_kind);
  else if (terms & acc_terms_invoice_kind)
    flags = static_cast<uint16_t>((flags | inv_flag_memo_kind | inv_flag_paid) & ~inv_flag_credit);
  else
    flags &= ~inv_flag_memo;
  return flags;
}

// What the profit-center spread needs of a line.
struct line_post {
  int64_t center;  // link 2 of its sales account
  int64_t sales;   // its amount
  bool taxable;
  int64_t cost;         // its cost, hundredths
  bool cost_centered;   // its cost account has its own center
  bool stock_centered;  // its inventory account has its own center
  RelGL cost_account, stock_account;
};

struct center_sum {
  int64_t center;
  int64_t sales = 0, taxable = 0, cost = 0, stock = 0;
  RelGL cost_account{}, stock_account{};
};

// The invoice's entries moved onto the profit centers of its lines: each center takes its
// cost, inventory and tax share and its part of the cash and receivable, and entries without
// a center take the same amounts back, so that the entry stays balanced.
void spread(const si_block *b, const std::vector<line_post> &posts, int64_t cash, int64_t charged,
            int64_t tax, bool tax_centered, doc_entry *lines) {
  const int64_t whole = cash + charged;
  const int64_t tax_base = tax_centered ? 0 : tax;
  const int64_t base = whole - tax_base;
  std::vector<center_sum> sums;
  for (const line_post &l : posts) {
    if (!l.center) continue;
    center_sum *s = nullptr;
    for (center_sum &c : sums)
      if (c.center == l.center) s = &c;
    if (!s) {
      sums.push_back(center_sum{l.center});
      s = &sums.back();
      s->cost_account = l.cost_account.gl_account ? l.cost_account : b->acct_def_c;
      s->stock_account = l.stock_account;
    }
    s->sales += l.sales;
    if (l.taxable) s->taxable += l.sales;
    if (!l.cost_centered) s->cost += l.cost;
    if (!l.stock_centered) s->stock += l.cost;
  }
  if (sums.empty() || !whole) return;

  std::vector<int64_t> taxable, shares;
  for (const center_sum &s : sums) taxable.push_back(s.taxable);
  std::vector<int64_t> tax_parts = si_spread(tax_base, taxable, base);
  if (tax_parts.empty()) tax_parts.assign(sums.size(), 0);
  for (size_t i = 0; i < sums.size(); ++i) shares.push_back(sums[i].sales + tax_parts[i]);
  std::vector<int64_t> cash_parts = si_spread(cash, shares, whole);

  const RelGL tc = account_of(b, si_TC, 1), cc = account_of(b, si_CC, 1);
  const RelGL tn = account_of(b, si_TN, 1);
  auto at = [](const RelGL &g, int64_t center) {
    RelGL r{};
    r.gl_account = g.gl_account;
    r.center1 = center;
    return r;
  };
  int64_t all_cost = 0, all_stock = 0, all_tax = 0, all_cash = 0, all_charged = 0;
  for (size_t i = 0; i < sums.size(); ++i) {
    const center_sum &s = sums[i];
    if (s.cost) lines->add(s.cost, at(s.cost_account, s.center));
    if (s.stock) lines->add(-s.stock, at(s.stock_account, s.center));
    if (tax_parts[i]) lines->add(-tax_parts[i], at(tc, s.center));
    all_cost += s.cost;
    all_stock += s.stock;
    all_tax += tax_parts[i];
    if (!s.sales) continue;
    // Each center's cash and receivable make up its sales and tax exactly.
    const int64_t c = charged ? cash_parts[i] : shares[i];
    const int64_t r = cash ? shares[i] - c : shares[i];
    if (cash && c) lines->add(c, at(cc, s.center));
    if (charged && r) lines->add(r, at(tn, s.center));
    all_cash += cash ? c : 0;
    all_charged += charged ? r : 0;
  }
  if (all_cost) lines->add(-all_cost, at(sums[0].cost_account, 0));
  if (all_stock) lines->add(all_stock, at(sums[0].stock_account, 0));
  if (all_tax) lines->add(all_tax, at(tc, 0));
  if (all_cash) lines->add(-all_cash, at(cc, 0));
  if (all_charged) lines->add(-all_charged, at(tn, 0));
}

// The line's unit cost ("UC") and its stock moved: the quantity shipped leaves stock (a credit
// invoice's negative one comes back), what is still owed is counted, and the unit cost becomes
// the cost of what moved. A refiled or kit-costed line keeps the cost it has.
void line_cost(si_block *b, int16_t n, int64_t *unit, int64_t quantity, const int64_t links[4],
               int64_t backorder, int64_t price, doc_stock *stock) {
  *unit = value_of(b, si_UC, n);
  if (!quantity && !backorder) return;
  const uint16_t kit = acc_flags_to_bits(si_prompt_value(si_pmt(b, si_KT), n).c_str());
  const bool keep = b->refiling || (kit & kit_costed);
  doc_stock_line l;
  l.item = links[0];
  l.serial = links[1];
  l.lot = links[2];
  l.location = links[3];
  l.quantity = quantity;
  l.owed = backorder;
  l.cost = *unit;
  l.price = price;
  stock->move_out(l, keep ? doc_stock_keep_cost : 0);
  *unit = l.cost;
}

// The transaction: its entries, their numbers stored in the record, posted to the journal. The
// lines' stock moves as the entry is built; when the entry cannot be posted the moves are taken
// back at the cost they moved at, so that the invoice stays unfiled and filing it again moves
// its stock once.
int64_t post_transaction(PWS *w, si_block *b, int16_t db, memory_module *doc, uint16_t flags) {
  doc_entry entry;
  doc_stock stock(w, b->costing_flags);
  std::vector<line_post> posts;
  bool too_large = false;
  int64_t balance = 0;
  const uint16_t in = si_pmt(b, si_IN);
  const bool box = si_current_profile().features & si_feature_box_filing;
  for (int16_t n = 1; n <= lines_max; ++n) {
    const std::string am = si_prompt_value(si_pmt(b, si_AM), n);
    if (am.empty() && si_prompt_value(si_pmt(b, si_DS), n).empty()) break;
    line_post post{};
    const int64_t amount = si_number(am);
    const RelGL sales = account_of(b, si_AC, n);
    post.center = sales.center1;
    post.sales = amount;
    post.taxable = si_prompt_value(si_pmt(b, si_TX), n) == "Y";
    if (amount) {
      entry.add_kept(doc, inv_fld_sales, n, -amount, sales);
      balance += amount;
    }
    const int64_t item = in ? si_prompt_link(in, n) : 0;
    const std::string uc = si_prompt_value(si_pmt(b, si_UC), n);
    const uint16_t kit = acc_flags_to_bits(si_prompt_value(si_pmt(b, si_KT), n).c_str());
    // The box build costs a line without an item only when its letters ask for it, whatever
    // cost it shows.
    if (!item && (uc.empty() || box) && !(kit & kit_costed)) {
      posts.push_back(post);
      continue;
    }
    const std::string qs = si_prompt_value(si_pmt(b, si_QS), n);
    const std::string qo = si_prompt_value(si_pmt(b, si_QO), n);
    int64_t quantity =
        (!qs.empty() || !qo.empty()) && !list_byte(qs) ? si_scaled_quantity(qs) : one;
    int64_t backorder = 0;
    if (flags & inv_flag_cash_transfer) {
      // Nothing leaves stock: the quantity is only counted as owed.
      backorder = quantity;
      quantity = 0;
    } else if (!b->so_flag8 && !si_prompt_link(si_pmt(b, si_SO), 1)) {
      const int64_t ordered = qo.empty() || list_byte(qo) ? one : si_scaled_quantity(qo);
      backorder = std::max<int64_t>(ordered - quantity, 0);
    }
    int64_t unit = si_number(uc);
    if (item) {
      const int64_t links[4] = {item, si_prompt_link(static_cast<uint16_t>(in + 1), n),
                                si_prompt_link(static_cast<uint16_t>(in + 2), n),
                                si_prompt_link(static_cast<uint16_t>(in + 3), n)};
      line_cost(b, n, &unit, quantity, links, backorder, price_of(b, n), &stock);
    }
    RelGL cost = account_of(b, si_HC, n);
    bool costed = quantity && unit && cost.gl_account != no_cost_account;
    if (!cost.gl_account) {
      cost = b->acct_def_c;
      if (b->refiling) costed = false;
    }
    if (costed) {
      if (unit < 0) msg_show(msg_query | msg_caution, "?Negative cost encountered (SI)");
      // Units and unit cost have four decimals each; the entry takes hundredths.
      const std::optional<int64_t> c = money_mul_div(quantity, unit, 1000000);
      if (!c) {
        too_large = true;
        break;
      }
      RelGL stock_account = account_of(b, si_HI, n);
      if (!stock_account.gl_account) stock_account = b->acct_def_b;
      entry.add_kept(doc, inv_fld_cost, n, *c, cost);
      entry.add_kept(doc, inv_fld_inventory, n, -*c, stock_account);
      post.cost = *c;
      post.cost_centered = cost.center1 != 0;
      post.stock_centered = stock_account.center1 != 0;
      post.cost_account = cost;
      post.stock_account = stock_account;
    }
    posts.push_back(post);
  }
  if (too_large) {
    // A cost past what an amount holds would post a wrapped amount: nothing is posted.
    msg_show(msg_refusal,
             "A line's cost is too large for an amount: the invoice cannot be posted.");
    stock.take_back();
    return 0;
  }

  const int64_t tax = value_of(b, si_TA);
  const RelGL tc = account_of(b, si_TC, 1);
  if (tax || tc.gl_account) {
    entry.add_kept(doc, inv_fld_tax, 1, -tax, tc);
    balance += tax;
  }
  const int64_t charged = value_of(b, si_TT);
  const uint32_t terms = si_terms_flags(b);
  if ((balance || (terms && !(terms & acc_terms_cash))) && (charged || !balance)) {
    entry.add_kept(doc, inv_fld_receivable, 1, charged, account_of(b, si_TN, 1));
    balance -= charged;
  }
  const int64_t cash = balance;
  if (cash) entry.add_kept(doc, inv_fld_cash, 1, cash, account_of(b, si_CC, 1));
  if (b->access_bit && !entry.empty() && !entry.back().center[0])
    spread(b, posts, cash, charged, tax, tc.center1 != 0, &entry);

  trn_block block{};
  block.name = si_prompt_link(si_pmt(b, si_NM), 1);
  block.document = b->doc_dma;
  block.flags = static_cast<uint16_t>(trn_flag_posted | (flags & inv_flag_paid) |
                                      ((flags & inv_flag_cash_transfer) ? trn_cash_follows : 0));
  block.date = day_of(b, si_DT);
  block.type = trn_type_sales_invoice;
  block.previous = b->tj_rec;
  b->tj_rec = nullptr;
  int64_t posted = 0;
  if (post_fault == si_post_fault::journal_refused)
    b->tj_rec = block.previous;  // not handed over
  else
    posted = entry.post(db, si_journal_file(db), block);
  if (!posted) stock.take_back();
  return posted;
}

// The cash taken on the invoice moved from the cash account to the transfer account, as an
// entry of its own. -> its address, 0 when it was not posted.
int64_t post_cash_transfer(si_block *b, int16_t db, uint16_t flags) {
  const int64_t cash = value_of(b, si_CA);
  doc_entry entry;
  entry.add(cash, account_of(b, si_CC, 1));
  entry.add(-cash, b->acct_def_f);
  trn_block block{};
  block.name = si_prompt_link(si_pmt(b, si_NM), 1);
  block.document = b->doc_dma;
  block.flags =
      static_cast<uint16_t>(trn_flag_posted | trn_flag_reversing | (flags & inv_flag_paid));
  block.date = day_of(b, si_DT);
  block.type = trn_type_sales_invoice;
  return entry.post(db, si_journal_file(db), block);
}

}  // namespace

std::vector<int64_t> si_spread(int64_t amount, const std::vector<int64_t> &weights, int64_t whole) {
  std::vector<int64_t> parts;
  if (!whole || weights.empty()) return parts;
  int64_t sum = 0, given = 0;
  for (size_t i = 0; i + 1 < weights.size(); ++i) {
    // Truncated, not rounded: the last part takes what the divisions left over. The product is
    // kept whole so that large amounts are not wrapped.
    const auto part = static_cast<int64_t>(static_cast<money_wide>(weights[i]) * amount / whole);
    parts.push_back(part);
    given += part;
    sum += weights[i];
  }
  sum += weights.back();
  parts.push_back(static_cast<int64_t>(static_cast<money_wide>(sum) * amount / whole) - given);
  return parts;
}

void si_set_post_fault(si_post_fault fault) {
  post_fault = fault;
}

bool si_post_invoice(PWS *w, uint16_t database) {
  si_block *b = si_block_of(w);
  if (!b) return false;
  const int16_t db = static_cast<int16_t>(database);
  if (b->credit_memo) negate_credit(b);
  if (b->pos_mode && value_of(b, si_TT) == 0) {
    std::string tr = si_prompt_value(si_pmt(b, si_TR), 1);
    for (char &c : tr) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tr.empty() || tr.find("NET") != std::string::npos)
      si_prompt_put(si_pmt(b, si_TR), 1, "CASH");
  }

  const bool fresh = b->doc_dma == 0;
  const bool box = si_current_profile().features & si_feature_box_filing;
  // A card void has the box invoice filed unpaid, whatever was paid on it.
  const auto flags_of = [&](bool is_backordered) {
    uint16_t f = flag_word(b, is_backordered);
    if (box && b->savefile_321 == 2) f &= static_cast<uint16_t>(~inv_flag_paid);
    return f;
  };
  memory_module *doc = b->doc_rec ? b->doc_rec : rcalc(db, si_invoice_file(db));
  if (!doc) {
    b->doc_dma = 0;
    return false;
  }
  b->doc_rec = doc;
  prices_for_record(w, b, true);
  copy_screen(b, doc);
  prices_for_record(w, b, false);
  w->pws_flags1 |= pws1_new_record;
  b->doc_dma = rcwrt(db, doc);
  if (!b->doc_dma) return false;
  // The record the screen carried at its first prompt goes with the invoice.
  put_link(doc, inv_fld_cost, 1, si_prompt_link(1, 1));
  si_prompt_put_link(1, 1, 0);
  copy_links(b, doc);
  if (box) copy_line_names(doc);
  if (post_fault == si_post_fault::before_journal) return false;

  const uint16_t typed = acc_flags_to_bits(si_prompt_value(si_pmt(b, si_FL), 1).c_str());
  uint16_t flags = flags_of(backordered(b));
  // The record keeps the invoice's own currency; the journal entry takes the home amounts.
  if (!si_to_home(b, db)) return false;
  const int64_t entry = post_transaction(w, b, db, doc, flags);
  si_to_document(b, db);
  b->tj_dma = entry;
  order_outcome order;
  // The other documents change only once the journal holds the entry: an invoice whose entry
  // failed has touched no order, quote, memorized document or applied invoice, so filing it
  // again takes nothing twice.
  if (entry) {
    put_link(doc, inv_fld_number, 1, entry);
    if (!box) count_memorized(b, db, doc);
    order = update_order(b, db, doc, fresh);
    apply_memo(b, db, typed);
    if (flags & inv_flag_cash_transfer) {
      if (const int64_t transfer = post_cash_transfer(b, db, flags)) {
        b->tj_dma = transfer;
        put_link(doc, inv_fld_number, 2, transfer);
      }
    }
  }
  if (order.matched) flags = flags_of(order.backordered);
  copy_dates(b, doc, fresh && order.standing);
  if (flags)
    put_raw(doc, inv_item_flags, 2, flags);
  else
    fld_del_dint(doc, inv_item_flags, 2);  // a refiled invoice keeps no stale flags
  if (!rcwrt(db, doc)) {
    b->doc_dma = 0;
    return false;
  }
  return entry != 0;
}
