// Posting an invoice: the screen into the invoice record (the record-copy table, the line
// items and their companions, the linked records, dates, rate and flag word), and the
// invoice's transaction built from its lines and totals and handed to the journal.
#include "post_invoice.h"

#include <cctype>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"

namespace {

constexpr int16_t lines_max = 500;       // the most lines an invoice files
constexpr uint32_t msg_cost = 48;        // a warning the posting goes on after
constexpr int64_t no_cost_account = 10;  // a cost account of 10: the line posts no cost
constexpr uint16_t kit_costed = 0x8;     // "KT" letters: the line is costed without an item
constexpr int64_t one = 10000;           // a quantity of 1 (four decimals)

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

void put_number(memory_module *r, int16_t field, int16_t element, int64_t v) {
  fld_put(r, field, element, si_number_text(v).c_str());
}

trn_line line_of(int64_t amount, const RelGL &g) {
  return trn_line{amount, g.gl_account, {g.center1, g.center2, g.center3, g.center4}, g.gl_job};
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
void negate(uint16_t prompt, int16_t line) {
  const std::string v = si_prompt_value(prompt, line);
  if (!v.empty()) si_prompt_put(prompt, line, si_number_text(-si_number(v)));
}

void negate_credit(si_block *b) {
  const uint16_t qo = si_pmt(b, si_QO), qs = si_pmt(b, si_QS), am = si_pmt(b, si_AM);
  for (int16_t n = 1; n <= lines_max; ++n) {
    const std::string o = si_prompt_value(qo, n);
    if (o.empty() && si_prompt_value(am, n).empty()) break;
    if (!o.empty() &&
        (std::isdigit(static_cast<unsigned char>(o[0])) || o[0] == '-' || o[0] == '+'))
      negate(qo, n);
    negate(qs, n);
    negate(am, n);
  }
  for (si_label l : {si_TA, si_TT, si_CA}) negate(si_pmt(b, l), 1);
}

// The screen's prompts into the record through the record-copy table.
void copy_screen(si_block *b, memory_module *doc) {
  for (int i = 0; i < b->copy_count; ++i) {
    const uint16_t p = b->copy_prompts[i];
    if (!p || !b->copy_fields[i]) continue;
    const std::string text = si_prompt_value(p, 0);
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
  b->so_dma = si_prompt_link(si_pmt(b, si_SO), 1);
  if (b->so_dma) put_link(doc, inv_fld_order, 1, b->so_dma);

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

// Any line ordered beyond what it ships (whole units).
bool backordered(const si_block *b) {
  for (int16_t n = 1; n <= lines_max; ++n) {
    const std::string qo = si_prompt_value(si_pmt(b, si_QO), n);
    const std::string qs = si_prompt_value(si_pmt(b, si_QS), n);
    if (qo.empty() && qs.empty() && si_prompt_value(si_pmt(b, si_AM), n).empty() &&
        si_prompt_value(si_pmt(b, si_DS), n).empty())
      break;
    if (list_byte(qo) || list_byte(qs) || qo.empty()) continue;
    if (si_number(qo) / one > si_number(qs) / one) return true;
  }
  return false;
}

// Dates, tax rate and code, amount paid and the flag word (returned).
uint16_t copy_dates_and_flags(si_block *b, memory_module *doc) {
  if (const uint16_t d = day_of(b, si_OD)) put_raw(doc, inv_item_order_date, 2, d);
  if (const uint16_t d = day_of(b, si_SD)) put_raw(doc, inv_item_ship_date, 2, d);
  if (const uint16_t d = day_of(b, si_DD)) put_raw(doc, inv_item_due_date, 2, d);
  put_raw(doc, inv_item_tax_rate, 2, static_cast<int64_t>(b->cur_tax_rate * 100000.0 + 0.5));
  fld_put(doc, inv_fld_tax_code, 1, b->tax_code);

  const uint16_t typed = acc_flags_to_bits(si_prompt_value(si_pmt(b, si_FL), 1).c_str());
  uint16_t flags = typed;
  if (backordered(b)) {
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
  if (paid) put_raw(doc, inv_item_paid, 8, paid);
  if (b->refiling) flags |= inv_flag_refiled;
  const uint32_t terms = si_terms_flags(b);
  if (terms & acc_terms_credit)
    flags = static_cast<uint16_t>((flags | inv_flag_credit | inv_flag_paid) & ~inv_flag_memo_kind);
  else if (terms & acc_terms_invoice_kind)
    flags = static_cast<uint16_t>((flags | inv_flag_memo_kind | inv_flag_paid) & ~inv_flag_credit);
  else
    flags &= ~inv_flag_memo;
  if (flags) put_raw(doc, inv_item_flags, 2, flags);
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
            int64_t tax, bool tax_centered, std::vector<trn_line> *lines) {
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
    if (s.cost) lines->push_back(line_of(s.cost, at(s.cost_account, s.center)));
    if (s.stock) lines->push_back(line_of(-s.stock, at(s.stock_account, s.center)));
    if (tax_parts[i]) lines->push_back(line_of(-tax_parts[i], at(tc, s.center)));
    all_cost += s.cost;
    all_stock += s.stock;
    all_tax += tax_parts[i];
    if (!s.sales) continue;
    // Each center's cash and receivable make up its sales and tax exactly.
    const int64_t c = charged ? cash_parts[i] : shares[i];
    const int64_t r = cash ? shares[i] - c : shares[i];
    if (cash && c) lines->push_back(line_of(c, at(cc, s.center)));
    if (charged && r) lines->push_back(line_of(r, at(tn, s.center)));
    all_cash += cash ? c : 0;
    all_charged += charged ? r : 0;
  }
  if (all_cost) lines->push_back(line_of(-all_cost, at(sums[0].cost_account, 0)));
  if (all_stock) lines->push_back(line_of(all_stock, at(sums[0].stock_account, 0)));
  if (all_tax) lines->push_back(line_of(all_tax, at(tc, 0)));
  if (all_cash) lines->push_back(line_of(-all_cash, at(cc, 0)));
  if (all_charged) lines->push_back(line_of(-all_charged, at(tn, 0)));
}

// The transaction: its entries, their numbers stored in the record, posted to the journal.
int64_t post_transaction(PWS *w, si_block *b, int16_t db, memory_module *doc, uint16_t flags) {
  std::vector<trn_line> lines;
  std::vector<line_post> posts;
  auto add = [&](int64_t amount, const RelGL &g) {
    lines.push_back(line_of(amount, g));
    return static_cast<int64_t>(lines.size());
  };
  int64_t balance = 0;
  const uint16_t in = si_pmt(b, si_IN);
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
      put_number(doc, inv_fld_sales, n, add(-amount, sales));
      balance += amount;
    }
    const int64_t item = in ? si_prompt_link(in, n) : 0;
    const std::string uc = si_prompt_value(si_pmt(b, si_UC), n);
    const uint16_t kit = acc_flags_to_bits(si_prompt_value(si_pmt(b, si_KT), n).c_str());
    if (!item && uc.empty() && !(kit & kit_costed)) {
      posts.push_back(post);
      continue;
    }
    const std::string qs = si_prompt_value(si_pmt(b, si_QS), n);
    const std::string qo = si_prompt_value(si_pmt(b, si_QO), n);
    const int64_t quantity = (!qs.empty() || !qo.empty()) && !list_byte(qs) ? si_number(qs) : one;
    const int64_t unit = si_number(uc);
    RelGL cost = account_of(b, si_HC, n);
    bool costed = quantity && unit && cost.gl_account != no_cost_account;
    if (!cost.gl_account) {
      cost = b->acct_def_c;
      if (b->refiling) costed = false;
    }
    if (costed) {
      if (unit < 0) msg_show(msg_cost, "?Negative cost encountered (SI)");
      int64_t c = quantity * unit;
      sb_div_round(&c, 1000000, 0);
      RelGL stock = account_of(b, si_HI, n);
      if (!stock.gl_account) stock = b->acct_def_b;
      put_number(doc, inv_fld_cost, n, add(c, cost));
      put_number(doc, inv_fld_inventory, n, add(-c, stock));
      post.cost = c;
      post.cost_centered = cost.center1 != 0;
      post.stock_centered = stock.center1 != 0;
      post.cost_account = cost;
      post.stock_account = stock;
    }
    posts.push_back(post);
  }

  const int64_t tax = value_of(b, si_TA);
  const RelGL tc = account_of(b, si_TC, 1);
  if (tax || tc.gl_account) {
    put_number(doc, inv_fld_tax, 1, add(-tax, tc));
    balance += tax;
  }
  const int64_t charged = value_of(b, si_TT);
  const uint32_t terms = si_terms_flags(b);
  if ((balance || (terms && !(terms & acc_terms_cash))) && (charged || !balance)) {
    put_number(doc, inv_fld_receivable, 1, add(charged, account_of(b, si_TN, 1)));
    balance -= charged;
  }
  const int64_t cash = balance;
  if (cash) put_number(doc, inv_fld_cash, 1, add(cash, account_of(b, si_CC, 1)));
  if (b->access_bit && !lines.empty() && !lines.back().center[0])
    spread(b, posts, cash, charged, tax, tc.center1 != 0, &lines);
  lines.push_back(trn_line{0, trn_end_of_lines, {}, 0});

  trn_block block{};
  block.name = si_prompt_link(si_pmt(b, si_NM), 1);
  block.document = b->doc_dma;
  block.flags = static_cast<uint16_t>(trn_flag_posted | (flags & inv_flag_paid));
  block.date = day_of(b, si_DT);
  block.type = trn_type_sales_invoice;
  block.lines = lines.data();
  block.previous = b->tj_rec;
  b->tj_rec = nullptr;
  const int64_t entry = trn_post(db, si_journal_file(db), &block);
  (void)w;
  return entry;
}

}  // namespace

std::vector<int64_t> si_spread(int64_t amount, const std::vector<int64_t> &weights, int64_t whole) {
  std::vector<int64_t> parts;
  if (!whole || weights.empty()) return parts;
  int64_t sum = 0, given = 0;
  for (size_t i = 0; i + 1 < weights.size(); ++i) {
    const int64_t part = weights[i] * amount / whole;
    parts.push_back(part);
    given += part;
    sum += weights[i];
  }
  sum += weights.back();
  parts.push_back(sum * amount / whole - given);
  return parts;
}

namespace {
si_post_fault post_fault = si_post_fault::none;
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

  memory_module *doc = b->doc_rec ? b->doc_rec : rcalc(db, si_invoice_file(db));
  if (!doc) {
    b->doc_dma = 0;
    return false;
  }
  b->doc_rec = doc;
  copy_screen(b, doc);
  w->pws_flags1 |= pws1_new_record;
  b->doc_dma = rcwrt(db, doc);
  if (!b->doc_dma) return false;
  // The record the screen carried at its first prompt goes with the invoice.
  put_link(doc, inv_fld_cost, 1, si_prompt_link(1, 1));
  si_prompt_put_link(1, 1, 0);

  copy_links(b, doc);
  const uint16_t flags = copy_dates_and_flags(b, doc);
  if (post_fault == si_post_fault::before_journal) return false;
  const int64_t entry = post_transaction(w, b, db, doc, flags);
  if (entry) put_link(doc, inv_fld_number, 1, entry);
  b->tj_dma = entry;
  if (!rcwrt(db, doc)) {
    b->doc_dma = 0;
    return false;
  }
  return entry != 0;
}
