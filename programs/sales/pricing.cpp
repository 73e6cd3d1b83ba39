// Prices, quantities and totals of order and quotation lines: the line price routine (special
// prices, price levels and breaks, cost prices, the customer's discount and price factor, sale
// prices, kits, the line's account and taxable mark, the stock warning) and the quantity
// handler (open quantity, unit price against line amount, kits released, the document totals,
// the credit warning). The quotation differs where its screen does: line amount and cost,
// profit percent, no credit warning.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/library_ids.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "programs/common/account_mask.h"
#include "programs/common/doc_stock.h"
#include "programs/common/money.h"
#include "programs/common/pricing.h"
#include "sales.h"

namespace {

constexpr int64_t one = pricing_one;  // 1 at four implied decimals
memory_module *const running_screen = nullptr;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Item record: the flag word and its bits.
constexpr int16_t item_flags = -2;  // 2 bytes
constexpr uint32_t item_not_taxable = 0x8;
constexpr uint32_t item_no_stock_check = 0x10;
constexpr int64_t average_none = -1;
// The system flag word's bit that checks every line's stock.
constexpr uint32_t sys_check_stock = 0x10000000;

constexpr char stock_short[] = "Insufficient quantity on hand";
constexpr char over_credit[] = "Customer exceeds credit limit. Redo as CASH sale";
constexpr int max_lines = 500;
constexpr int account_width = 600;

// Events of the prompt loop.
constexpr uint16_t ev_line_emptied = 11;

// The line columns and totals of one program's screen, by prompt number (0: the screen has
// none).
struct columns {
  bool quote;
  uint16_t QO, ND, IN, DS, PC, UP, AC, TX, KT, KP, XP, NM, DT, TR, SU, SX, GT;
  uint16_t UC, LP, PP, TP, TT;
  const sales_profile *profile;  // the program's
  sales_block *block;            // its block in the work space
};
columns columns_of(const sales_profile &P, sales_block *b) {
  auto pm = [&](sales_label l) { return sales_prompt(b, P, l); };
  const bool quote = sales_is_quote(P);
  // The order extends its lines and shows its subtotal and tax; the quotation works out line
  // prices, costs and profit.
  return {quote,     pm(sl_QO), pm(sl_ND), pm(sl_IN), pm(sl_DS), pm(sl_PC), pm(sl_UP),
          pm(sl_AC), pm(sl_TX), pm(sl_KT), pm(sl_KP), pm(sl_XP), pm(sl_NM), pm(sl_DT),
          pm(sl_TR), pm(sl_SU), pm(sl_SX), pm(sl_GT), pm(sl_UC), pm(sl_LP), pm(sl_PP),
          pm(sl_TP), pm(sl_TT), &P,        b};
}

// Prompt values of the running screen by line; prompt 0 reads as empty and takes no writes.
std::string text(uint16_t p, int line) {
  if (!p || line < 1) return "";
  const char *t = fld_text(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line));
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}
void put(uint16_t p, int line, const std::string &t) {
  if (p && line >= 1)
    fld_put(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), t.c_str());
}
int64_t link(uint16_t p, int line) {
  return p ? fld_dint(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line)) : 0;
}
char kit_of(const columns &c, int line) {
  return text(c.KT, line)[0];
}
bool component(const columns &c, int line) {
  return kit_of(c, line) >= '2';
}

std::string whole(int64_t v) {
  return std::to_string(v);
}
// A decimal text ("2.5") as four implied decimals; 0 when it is none.
int64_t scaled(const std::string &t) {
  char b[64];
  str_copy(t.c_str(), b, sizeof b - 1);
  if (!b[0] || !str_to_scaled(b, 4, sizeof b - 1)) return 0;
  return sb_text_to_int64(b);
}
int64_t quantity_or_one(const std::string &t) {
  const int64_t q = scaled(t);
  return q ? q : one;
}
// Four implied decimals as a decimal text without trailing zeros ("3", "0.75").
std::string decimal(int64_t v) {
  char t[40];
  str_copy(whole(v).c_str(), t, sizeof t - 1);
  str_insert_point(t, 4, sizeof t - 1);
  str_trim_zeros(t);
  if (!t[0] || !std::strcmp(t, "-0")) return "0";
  return t;
}
// a * b / c and a sum of products divided, by the money library's rounding; 0 where it refuses
// the result (a zero divisor, or too large for 64 bits).
int64_t mul_div(int64_t a, int64_t b, int64_t c) {
  return sales_money(money_mul_div(a, b, c));
}
int64_t sum_divided(money_wide n, int64_t d) {
  return sales_money(money_div_round(n, d));
}

// An account into prompt p of line and its six links into p and the five prompts after it.
void put_account(uint16_t p, int line, const RelGL &gl, const char *text) {
  if (!p) return;
  fld_put(running_screen, static_cast<int16_t>(p), static_cast<int16_t>(line), text);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int i = 0; i < 6; ++i)
    fld_put_dint(running_screen, static_cast<int16_t>(p + i), static_cast<int16_t>(line),
                 low_word(links[i]), high_word(links[i]));
}

// Unit prices: the screen's text against four decimals.
bool two_decimals(PWS *w, const columns &c) {
  // The quotation keeps its unit prices with four decimals.
  (void)w;
  if (c.quote) return false;
  return c.block && c.block->up_decimals == 2;
}
int64_t unit_price(PWS *w, const columns &c, int line) {
  const std::string t = text(c.UP, line);
  if (t.empty()) return 0;
  const int64_t v = sb_text_to_int64(t.c_str());
  return two_decimals(w, c) ? v * 100 : v;
}
void put_unit_price(PWS *w, const columns &c, int line, int64_t price4) {
  put(c.UP, line, whole(two_decimals(w, c) ? mul_div(price4, 1, 100) : price4));
}

module_ptr read_in(int16_t db, int64_t dma, const char *table) {
  if (dma <= 0) return module_ptr(nullptr);
  const uint16_t file = dadfil(db, table);
  return module_ptr(file ? rcredf(db, low_word(dma), high_word(dma), file) : nullptr);
}
int64_t raw(memory_module *r, int16_t item, int16_t width) {
  return fld_dint(r, item, width);
}

// One pricing of one line.
struct line_pricing {
  PWS *w;
  const columns &c;
  int16_t db;
  int line;
  memory_module *item;
  int64_t item_dma;
  memory_module *R = nullptr;  // the price source: the item or its category's item
  module_ptr category{nullptr};
  char *special;       // the block's special-price text (16 bytes)
  uint16_t *discount;  // the block's customer discount
};

// The special-price rule of the document's customer. -> true when a rule gave the price code.
bool special_rule(line_pricing &p) {
  module_ptr n = read_in(p.db, link(p.c.NM, 1), get_name_table);
  if (!n) return false;
  module_ptr cust = read_in(p.db, fld_dint(n.get(), 1, 1), get_customer_table);
  if (!cust) return false;
  const uint16_t day = str_to_date(text(p.c.DT, 1).c_str());
  const pricing_rule rule = pricing_special_rule(cust.get(), p.item, p.item_dma, day);
  if (!rule.element) return false;
  if (!rule.price.empty()) {
    str_copy(rule.price.c_str(), p.special, 15);
  } else if (!rule.discount.empty() && !(pricing_options(p.item) & pricing_no_discount)) {
    int64_t pct = sb_text_to_int64(rule.discount.c_str());
    if (pct < 0) pct = 0;
    if (pct > one) pct = one;
    // A rule of 0 % leaves the price as it is, as none would.
    *p.discount = pct ? static_cast<uint16_t>(one - pct) : 0;
  }
  if (rule.code.empty()) return false;
  if (p.w->cur_prompt != p.c.PC) put(p.c.PC, p.line, rule.code.substr(0, 9));
  return true;
}

// The category's item prices an item with category pricing.
void price_source(line_pricing &p, bool category_pricing) {
  p.R = p.item;
  if (!(pricing_options(p.item) & pricing_category) && !category_pricing) return;
  char key[128];
  str_copy(pricing_text(p.item, 26, 1).c_str(), key, 99);
  str_trim(key);
  str_upper(key);
  const uint16_t file = dadfil(p.db, get_item_table);
  if (!key[0] || !file) return;
  module_ptr index(idx_open(p.db, static_cast<int16_t>(file), 1));
  if (!index) return;
  uint8_t element[128] = {};
  std::memcpy(element, key, std::strlen(key));
  const int64_t found = ixbest(p.db, index.get(), element);
  index.reset();
  if (!found) return;
  module_ptr rec(rcredf(p.db, low_word(found), high_word(found), file));
  if (!rec) return;
  char code[128];
  str_copy(pricing_text(rec.get(), 1, 1).c_str(), code, 99);
  str_trim(code);
  str_upper(code);
  if (str_compare(code, key) != 0) return;
  p.category = std::move(rec);
  p.R = p.category.get();
}

// R's sale price in force on day when it is below price.
int64_t sale_price(memory_module *R, uint16_t day, int64_t price) {
  const uint16_t first = str_to_date(pricing_text(R, 20, 1).c_str());
  const uint16_t last = str_to_date(pricing_text(R, 21, 1).c_str());
  const std::string sale = pricing_text(R, 19, 1);
  if (!first || !last || sale.empty() || day < first || day > last) return price;
  const int64_t s = sb_text_to_int64(sale.c_str());
  return s < price ? s : price;
}

// The kit line above a run of "4" lines gets the total of its components per kit.
void roll_up_kit(PWS *w, const columns &c, int line) {
  int kit = 0;
  for (int j = line - 1; j >= 1 && !kit; --j)
    if (kit_of(c, j) == '1') kit = j;
  if (!kit) return;
  money_wide total = 0;
  for (int j = kit + 1; j <= max_lines && kit_of(c, j) == '4'; ++j)
    total +=
        static_cast<money_wide>(scaled(text(c.QO, j))) * sb_text_to_int64(text(c.KP, j).c_str());
  put_unit_price(w, c, kit, sum_divided(total, quantity_or_one(text(c.QO, kit))));
}

// The line's sales account: the item's at the level, the price source's, the customer's, the
// default sales account, the line's profit center. The order masks it by the customer's mask.
void sales_account(line_pricing &p, int k, int64_t aux_center, const RelGL &customer,
                   const RelGL &defaults, const char *mask) {
  RelGL a{};
  a.gl_account = fld_dint(p.item, 4, static_cast<int16_t>(k < 1 ? 1 : k));
  a.center1 = fld_dint(p.item, 5, static_cast<int16_t>(k < 1 ? 1 : k));
  if (!a.gl_account || !a.center1) {
    a = RelGL{};
    a.gl_account = fld_dint(p.R, 1, 5);
    a.center1 = fld_dint(p.R, 1, 6);
  }
  auto rest_from = [&](const RelGL &from) {
    a.center1 = from.center1;
    a.center2 = from.center2;
    a.center3 = from.center3;
    a.center4 = from.center4;
    a.gl_job = from.gl_job;
  };
  if (!a.gl_account) a.gl_account = customer.gl_account;
  if (!a.center1) rest_from(customer);
  if (!a.gl_account) a.gl_account = defaults.gl_account;
  if (!a.center1) {
    if (aux_center)
      a.center1 = aux_center;
    else
      rest_from(defaults);
  }
  char out[account_width] = "";
  if (mask)
    apply_account_mask(&a, mask, out, account_width, mask_miss_show_account);
  else
    dspaccount(&a, out, account_width);
  put_account(p.c.AC, p.line, a, out);
}

// The quotation's cost of the line's quantity, as the stock's cost layers give it, nothing
// moved.
int64_t quote_cost(line_pricing &p, int64_t quantity) {
  // The quotation block's "price decimals" word holds the costing flags of the defaults.
  const sales_block *b = p.c.block;
  doc_stock_line l;
  l.item = p.item_dma;
  l.quantity = quantity;
  return doc_stock_cost(p.w, b && b->price_decimals ? b->price_decimals : 1, l);
}

// The stock warning: the line's quantity above what the item has on hand.
void stock_check(line_pricing &p) {
  if (!(globals_block()->system_flags & sys_check_stock)) return;
  if (raw(p.R, item_flags, 2) & item_no_stock_check) return;
  int64_t on_hand = 0;
  for (int e = 1; e <= fld_text_count(p.item, 8); ++e)
    on_hand += sb_text_to_int64(pricing_text(p.item, 8, e).c_str());
  if (quantity_or_one(text(p.c.QO, p.line)) > on_hand) {
    msg_show(msg_plain | msg_account, stock_short);
    unhelp();
  }
}

struct price_state {
  char *special;
  uint16_t *discount;
  const char *price_code;
  int64_t factor;  // 1,000,000 = unchanged, 0 = none
  bool category_pricing;
  const RelGL *customer_account, *default_account;
  const char *mask;  // null: the account as it is (the quotation)
  char taxable_default;
  bool guard;
};

void price_line(PWS *w, const columns &c, uint16_t database, memory_module *given,
                const price_state &s) {
  s.special[0] = 0;
  *s.discount = 0;
  const auto db = static_cast<int16_t>(database ? database : w->db_number);
  const int line = w->cur_line ? static_cast<int>(w->cur_line) : 1;
  put(c.UP, line, "");
  int64_t item_dma = link(c.IN, line);
  module_ptr owned(nullptr);
  memory_module *item = given;
  if (!item) {
    owned = read_in(db, item_dma, get_item_table);
    item = owned.get();
    if (!item) return;
  }
  if (!item_dma) item_dma = join_i64(item->block->dma_lo & ~mmd_lock_mark, item->block->dma_hi);
  line_pricing p{w,         c,         db, line, item, item_dma, nullptr, module_ptr(nullptr),
                 s.special, s.discount};

  // The profit center of the line's serial, lot or location record (the order's columns).
  int64_t aux_center = 0;
  if (!c.quote)
    for (int n = 1; n <= 3; ++n)
      if (const int64_t a = link(static_cast<uint16_t>(c.IN + n), line)) {
        if (module_ptr x = read_in(db, a, get_aux_table)) aux_center = fld_dint(x.get(), 3, 0);
        break;
      }

  const bool code_mark = special_rule(p);
  if (text(c.PC, line).empty()) put(c.PC, line, s.price_code);
  const std::string code = text(c.PC, line).substr(0, 9);
  if (!(w->pws_flags14 & pws14_keep_description)) {
    const std::string d = pricing_text(item, 2, 1);
    if (!d.empty()) put(c.DS, line, d);
  }

  price_source(p, s.category_pricing);
  const std::string ordered = text(c.QO, line);
  const pricing_level level = pricing_level_of(p.R, code);
  const pricing_base base = pricing_base_price(p.R, item, level);
  const pricing_break broke = pricing_break_of(p.R, level, quantity_or_one(ordered), base.price);
  int k = base.level;
  if (level.level == 0) k = broke.level ? broke.level : 1;
  int64_t price = broke.price;

  if (s.special[0])
    price = sb_text_to_int64(s.special);
  else if (*s.discount)
    price = mul_div(price, *s.discount, 1000000) * 100;  // whole cents
  if (s.factor && !(pricing_options(item) & pricing_no_discount)) {
    const bool cents = price % 100 == 0;
    price = cents ? mul_div(price, s.factor, 100000000) * 100 : mul_div(price, s.factor, 1000000);
  }
  const uint16_t day = str_to_date(text(c.DT, 1).c_str());
  price = sale_price(p.R, day, price);
  if (p.R != item) price = sale_price(item, day, price);
  if (raw(item, pricing_average_cost, 8) == average_none) {
    const int64_t m = sb_text_to_int64(pricing_text(p.R, 17, k).c_str());
    // A margin of 100 % or more on the selling price gives no price.
    price = m < one ? mul_div(raw(item, pricing_last_cost, 8), one, one - m) : 0;
  }

  // The item's prices are home amounts: a document in a foreign currency shows its own.
  price = sales_from_home(*c.profile, c.block, db, price);
  const char kit = kit_of(c, line);
  if (kit == '4') {
    put(c.KP, line, whole(price));
    roll_up_kit(w, c, line);
  } else if (kit == '1' && price == 0 && pricing_text(p.R, 9, k).empty()) {
    // Priced from its components.
  } else if (kit != '2' && (scaled(ordered) != 0 || price != 0)) {
    put_unit_price(w, c, line, price);
  }
  if (kit != '2' && kit != '4') {
    sales_account(p, k, aux_center, *s.customer_account, *s.default_account, s.mask);
    std::string tx = pricing_text(p.R, 12, k).substr(0, 1);
    if (s.taxable_default == 'N' || (raw(p.R, item_flags, 2) & item_not_taxable)) tx = "N";
    if (tx.empty()) tx = "Y";
    put(c.TX, line, tx);
  }
  if (c.quote) {
    const int64_t q = scaled(ordered);
    put(c.LP, line,
        // The line price is cut at the cent, not rounded.
        whole(sales_money(
            money_narrow(static_cast<money_wide>(q) * unit_price(w, c, line) / money_rate_one))));
    put(c.UC, line, whole(sales_from_home(*c.profile, c.block, db, quote_cost(p, q ? q : one))));
  }
  if (!s.guard) sales_quantity(*c.profile);
  stock_check(p);
  if (code_mark && !s.special[0]) str_copy("1", s.special, 15);
}

// The quantity handlers' steps
//
// A line priced again keeping its typed description.
void price_keeping_description(PWS *w, const columns &c, uint16_t db) {
  const uint32_t kept = w->pws_flags14 & pws14_keep_description;
  w->pws_flags14 |= pws14_keep_description;
  sales_price_line(*c.profile, w, db, nullptr);
  w->pws_flags14 = (w->pws_flags14 & ~pws14_keep_description) | kept;
}
void price_at(PWS *w, const columns &c, uint16_t db, int line) {
  const uint16_t here = w->cur_line;
  w->cur_line = static_cast<uint16_t>(line);
  sales_price_line(*c.profile, w, db, nullptr);
  w->cur_line = here;
}

// The line amount (cents) of a 4-decimal unit price and quantity.
int64_t amount_of(int64_t price4, int64_t quantity4) {
  return mul_div(price4, quantity4, money_rate_one);
}
void extend(PWS *w, const columns &c, int line) {
  if (!c.XP) return;
  if (text(c.UP, line).empty()) {
    put(c.XP, line, "");
    return;
  }
  put(c.XP, line, whole(amount_of(unit_price(w, c, line), quantity_or_one(text(c.QO, line)))));
}

// A component line, or a line (not the first) above a component that joins its kit.
bool joins_kit(const columns &c, int line) {
  if (component(c, line)) return true;
  if (line > 1 && component(c, line + 1)) {
    put(c.KT, line, text(c.KT, line + 1));
    return true;
  }
  return false;
}

// Step 4: a "4" line keeps its price in "KP"; the extension; a kit line without a price lets
// its components go.
void line_step(PWS *w, const columns &c, uint16_t db, int line) {
  if (kit_of(c, line) == '4' && !text(c.UP, line).empty()) {
    put(c.KP, line, text(c.UP, line));
    put(c.UP, line, "");
  }
  extend(w, c, line);
  if (kit_of(c, line) == '1' && text(c.UP, line).empty()) {
    for (int j = line + 1; j <= max_lines && kit_of(c, j) == '4'; ++j) {
      put(c.KT, j, "");
      price_at(w, c, db, j);
      extend(w, c, j);
    }
    put(c.UP, line, "");
    put(c.KT, line, "");
  }
}

struct document_totals {
  int64_t total = 0, taxable = 0, cost = 0;
};
// Step 5: every line's amount from line 1 while "QO" or "UP" is filled.
document_totals add_lines(PWS *w, const columns &c) {
  document_totals t;
  const bool on_item = w->cur_prompt == c.IN;
  // A blank line separates groups of lines and adds nothing: the lines after it still count.
  int last = 0;
  for (uint16_t p : {c.QO, c.UP})
    if (p) last = std::max(last, fld_text_count(running_screen, static_cast<int16_t>(p)));
  last = std::min(last, max_lines);
  while (last > 0 && text(c.QO, last).empty() && text(c.UP, last).empty()) --last;
  for (int i = 1; i <= last; ++i) {
    if (text(c.QO, i).empty() && text(c.UP, i).empty()) continue;
    int64_t amount = 0;
    const bool group = kit_of(c, i) == '1' && kit_of(c, i + 1) == '4';
    if (group && on_item) {
      money_wide sum = 0;
      for (int j = i + 1; j <= max_lines && kit_of(c, j) == '4'; ++j)
        sum += static_cast<money_wide>(scaled(text(c.QO, j))) *
               sb_text_to_int64(text(c.KP, j).c_str());
      amount = sum_divided(sum, money_rate_one);
      if (c.XP) put(c.XP, i, whole(amount));
      put_unit_price(w, c, i, sum_divided(sum, quantity_or_one(text(c.QO, i))));
    } else {
      amount = amount_of(unit_price(w, c, i), scaled(text(c.QO, i)));
      // The quotation's amount column is worked out, not filed: every line shows what it
      // adds, after a quantity typed later and on a quotation brought back alike.
      if (c.quote && c.LP) put(c.LP, i, whole(amount));
    }
    t.total += amount;
    const std::string tx = text(c.TX, i);
    if (c.quote ? (group || tx != "N") : tx == "Y") t.taxable += amount;
    if (c.quote)
      t.cost += amount_of(sb_text_to_int64(text(c.UC, i).c_str()), scaled(text(c.QO, i)));
  }
  return t;
}

// The order's credit warning, once per document.
void credit_check(PWS *w, sales_block *b, const columns &c, int64_t grand) {
  const bool document = b->edit_mode || (!b->doc_dma && !text(c.NM, 1).empty());
  if (!document || b->credit_warned || !b->credit_limit) return;
  acc_terms_block terms{};
  acc_terms(0, text(c.TR, 1).c_str(), &terms, nullptr, 0);
  if (terms.flags & acc_terms_cash) return;
  // The balance and the limit are home amounts.
  grand = sales_to_home(*c.profile, b, static_cast<int16_t>(w->db_number), grand);
  if (static_cast<money_wide>(b->cust_balance) + grand <= b->credit_limit) return;
  if ((w->pws_flags7 & pws7_unattended) || (w->pws_flags12 & pws12_load_only)) return;
  msg_show(msg_caution, over_credit);
  b->credit_warned = 1;
}

// The quotation's profit percent of a line: ("UP" - "UC") / "UP"; empty without a price.
void profit_percent(PWS *w, const columns &c, int line) {
  const int64_t up = unit_price(w, c, line);
  const int64_t uc = sb_text_to_int64(text(c.UC, line).c_str());
  put(c.PP, line, up ? whole(mul_div(up - uc, one, up)) : "");
}

enum class next_step { line, totals };

int16_t quantity_pass(PWS *w, const columns &c, uint16_t *guard, uint16_t db) {
  *guard = 1;
  const int line = w->cur_line ? static_cast<int>(w->cur_line) : 1;
  const uint16_t event = w->pmt_ctl.exit_code;
  const uint16_t p = w->cur_prompt;
  next_step step = next_step::totals;
  if (event == ev_line_emptied) {
    sales_did_it_change(*c.profile);
    if (c.quote) {
      put(c.UP, line, "");
      put(c.QO, line, "");
    } else {
      put(c.UP, line, "");
      put(c.XP, line, "");
      put(c.QO, line, "0");
      put(c.ND, line, "0");
    }
    if (kit_of(c, line) == '1')
      for (int j = line + 1; j <= max_lines && component(c, j); ++j) {
        put(c.KT, j, "");
        price_at(w, c, db, j);
        line_step(w, c, db, j);
      }
    price_at(w, c, db, line);
    step = next_step::line;
  } else {
    if (w->pws_flags1 & pws1_value_changed) sales_did_it_change(*c.profile);
    if (p && p == c.QO) {
      if (c.quote && line > max_lines) {
        msg_show(msg_note, c.profile->too_many_lines);
        put(c.QO, line, "");
        w->cur_line = static_cast<uint16_t>(max_lines);
        *guard = 0;
        return 0;
      }
      if (joins_kit(c, line)) price_keeping_description(w, c, db);
      if (c.ND) {
        // The open quantity moves by what the ordered quantity moved.
        const int64_t moved = scaled(text(c.QO, line)) - scaled(w->entry_value);
        put(c.ND, line, decimal(scaled(text(c.ND, line)) + moved));
      }
      step = next_step::line;
    } else if (p && p == c.ND) {
      if (joins_kit(c, line)) price_keeping_description(w, c, db);
      step = next_step::line;
    } else if (p && p == c.PC) {
      if (!text(c.PC, line).empty()) {
        sales_price_line(*c.profile, w, db, nullptr);
        extend(w, c, line);
      }
    } else if (p && p == c.UP) {
      step = next_step::line;
    } else if (p && p == c.XP) {
      const int64_t amount = sb_text_to_int64(text(c.XP, line).c_str());
      put_unit_price(w, c, line, mul_div(amount, 1000000, quantity_or_one(text(c.QO, line))));
    } else if (p && c.quote && (p == c.UC || p == c.IN)) {
      step = next_step::line;
    } else if (p && c.quote && p == c.PP) {
      const int64_t pp = sb_text_to_int64(text(c.PP, line).c_str());
      const int64_t uc = sb_text_to_int64(text(c.UC, line).c_str());
      if (!uc) {
        put(c.UC, line, whole(mul_div(unit_price(w, c, line), one - pp, one)));
      } else if (pp < one) {
        // A margin of the whole price or more gives no price: the one typed stays.
        put_unit_price(w, c, line, mul_div(uc, one, (one - pp) * 100) * 100);
      }
      step = next_step::line;
    } else if (p && p == c.DS) {
      if (!c.quote && !text(c.DS, line).empty() && !text(c.QO, line).empty() && !link(c.AC, line)) {
        sales_block *b = c.block;
        RelGL a = b->acct_cust_sales.gl_account ? b->acct_cust_sales : b->acct_default_line;
        char out[account_width] = "";
        apply_account_mask(&a, b->account_mask, out, account_width, mask_miss_show_account);
        put_account(c.AC, line, a, out);
      }
    }
  }
  if (step == next_step::line) {
    line_step(w, c, db, line);
    if (c.quote) profit_percent(w, c, line);
  }
  const document_totals t = add_lines(w, c);
  *guard = 0;
  sales_block *b = c.block;
  const int64_t rate = sales_rate6(*c.profile, b->tax_rate_doc);
  if (c.quote) {
    const int64_t tax = sales_money(money_apply_rate(t.taxable, rate, 6));
    put(c.TP, 1, t.total ? whole(mul_div(t.total - t.cost, one, t.total)) : "");
    put(c.TT, 1, whole(tax));
    put(c.GT, 1, whole(t.total + tax));
    return 0;
  }
  const int64_t tax = sales_money(money_apply_rate(t.taxable, rate, 6));
  put(c.SU, 1, whole(t.total));
  put(c.SX, 1, whole(tax));
  put(c.GT, 1, whole(t.total + tax));
  credit_check(w, b, c, t.total + tax);
  return 0;
}

}  // namespace

void sales_price_line(const sales_profile &P, PWS *pws, uint16_t database, memory_module *item) {
  sales_block *b = sales_block_of(pws, P);
  if (!b) return;
  const columns c = columns_of(P, b);
  // The quotation's lines take no customer account and no account mask.
  static const RelGL none{};
  const bool quote = sales_is_quote(P);
  const price_state s{b->special_price,
                      &b->cust_discount,
                      b->price_code,
                      b->price_multiplier,
                      b->shared.category_pricing != 0,
                      quote ? &none : &b->acct_cust_sales,
                      &b->acct_default_line,
                      quote ? nullptr : b->account_mask,
                      b->tax_letter[0],
                      b->quantity_guard != 0};
  price_line(pws, c, database, item, s);
}

int16_t sales_quantity(const sales_profile &P) {
  PWS *w = pws_preamble();
  if (!w) return 0;
  sales_block *b = sales_block_of(w, P);
  if (b && !b->quantity_guard) {
    quantity_pass(w, columns_of(P, b), &b->quantity_guard, w->db_number);
    sales_companions(P, b, static_cast<int16_t>(w->db_number));
  }
  // The order total waits for this after running it by name.
  if (sales_has(P, sales_feature_handler_done)) w->pws_flags14 |= pws14_handler_done;
  return 0;
}

namespace {

// The block of the program running in pws: the order's, else the quotation's.
sales_block *running_block(PWS *pws) {
  if (!pws) return nullptr;
  if (auto *b = static_cast<sales_block *>(pws->lib_data[lib_slot::ordering])) return b;
  return static_cast<sales_block *>(pws->lib_data[lib_slot::quote]);
}

}  // namespace

void sales_keep_reprice(PWS *pws, uint16_t decision) {
  sales_block *b = running_block(pws);
  if (!b) return;
  b->reprice = decision;
  globals_block()->shared_result = decision;
}

uint16_t sales_reprice(PWS *pws) {
  const sales_block *b = running_block(pws);
  return b ? b->reprice : 0;
}
