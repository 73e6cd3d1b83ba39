// Selecting the list: the open sales orders that meet the criteria on the screen become its
// rows, one per order with the order's lines, after the empty parts of each line are completed
// from its item and the customer (prices, price levels, accounts, tax letters).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "list.h"
#include "programs/common/money.h"
#include "programs/common/order_record.h"
#include "record/index_key.h"

namespace {

constexpr int64_t one_unit = 10000;     // a quantity of 1 at four decimals
constexpr int64_t rate_one = 1000000;   // tax rates and discount factors: 1,000,000 = 100 %
constexpr int64_t percent_one = 10000;  // margins: 10,000 = 100 %
constexpr uint16_t skipped_flags = ord_flag_complete | ord_flag_quote | ord_flag_keep_open;
constexpr uint16_t item_aux_required = get_item_aux_required;
constexpr uint32_t status_paint = 0x2000;  // paint the prompt's value
constexpr char serial_warning[] =
    "There are invoices which require serial numbers.\rEnter them as you edit the invoice "
    "lines.";

// Customer record fields the list reads.
constexpr int16_t cust_price_level = 2;
constexpr int16_t cust_salesman = 3;  // 64-bit
constexpr int16_t cust_ship_to = 2;   // 64-bit
constexpr int16_t cust_tax_rate = 5;  // text; 64-bit: the tax account's links 1 and 2
constexpr int16_t cust_ship_via = 6;
constexpr int16_t cust_special_items = 7;  // 64-bit: one special price per element
constexpr int16_t cust_terms = 8;
constexpr int16_t cust_discount = 9;
constexpr int16_t cust_special_level = 25;
constexpr int16_t cust_special_price = 26;
constexpr int16_t cust_special_from = 45;
constexpr int16_t cust_special_to = 46;

// Item record fields.
constexpr int16_t item_description = 2;
constexpr int16_t item_links = 1;  // 64-bit: inventory 1, 2; cost of sales 3, 4; sales 5, 6
constexpr int16_t item_sales_link1 = 4;
constexpr int16_t item_sales_link2 = 5;
constexpr int16_t item_prices = 9;
constexpr int16_t item_breaks = 10;  // two decimals
constexpr int16_t item_levels = 11;
constexpr int16_t item_taxable = 12;
constexpr int16_t item_margins = 17;
constexpr int16_t item_sale_price = 19;
constexpr int16_t item_sale_from = 20;
constexpr int16_t item_sale_to = 21;
constexpr int16_t item_flags = -2;

// System Defaults record, field 2.
constexpr int16_t defaults_texts = 2;
constexpr int16_t default_terms = 2;
constexpr int16_t default_ship_via = 13;

// Order fields the rows copy that the record's accessor has no name for.
constexpr int16_t ord_fld_marked = 16;  // "#1": the line is marked for invoicing

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

uint32_t lo(int64_t v) {
  return static_cast<uint32_t>(static_cast<uint64_t>(v));
}
uint32_t hi(int64_t v) {
  return static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32);
}

// Element e of a text field of r or of a screen slot, up to its end (element 0 reads as the
// first).
std::string element_text(memory_module *r, int16_t field, int32_t e) {
  const char *t = fld_text(r, field, static_cast<int16_t>(e < 1 ? 1 : e));
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

// The same of a record read, "" when there is none (null is no screen slot here).
std::string text_of(memory_module *r, int16_t field, int32_t e) {
  return r ? element_text(r, field, e) : std::string();
}

std::string first(std::string t, size_t n) {
  if (t.size() > n) t.resize(n);
  return t;
}

int64_t link_of(memory_module *r, int16_t field, int32_t e) {
  return r ? fld_dint(r, field, static_cast<int16_t>(e < 1 ? 1 : e)) : 0;
}

// A decimal text as an integer with `decimals` implied decimals.
int64_t scaled(std::string t, int32_t decimals) {
  char buf[48] = {};
  str_copy(t.c_str(), buf, sizeof buf - 1);
  str_to_scaled(buf, decimals, sizeof buf - 1);
  return sb_text_to_int64(buf);
}

std::string date_text(uint16_t day) {
  char buf[12] = {};
  str_from_date8(day, buf, sizeof buf - 1);
  return buf;
}

// Line 1 of prompt p of the running screen ("" for no prompt).
std::string prompt_text(uint16_t p) {
  return p ? element_text(nullptr, static_cast<int16_t>(p), 1) : std::string();
}

void put_link(memory_module *r, int16_t field, int32_t e, int64_t v) {
  fld_put_dint(r, field, static_cast<int16_t>(e), lo(v), hi(v));
}

void put_text(memory_module *r, int16_t field, int32_t e, const std::string &t) {
  fld_put(r, field, static_cast<int16_t>(e), t.c_str());
}

// The largest of the counts that say how many lines an order has, within what an order holds.
int32_t lines_of(memory_module *r) {
  int32_t n = fld_dint_count(r, ord_link_item);
  for (int16_t f :
       {ord_fld_open_qty, ord_fld_description, ord_fld_price_code, ord_fld_unit_price, ord_fld_tax})
    n = std::max(n, fld_text_count(r, f));
  return std::min(n, ord_max_lines);
}

// The day complete_order_line prices on: the current row's invoice date, else the run's.
uint16_t pricing_day(const ordbatch_block *b) {
  const uint16_t day = str_to_date(prompt_text(b->pmt[ob_DA]).c_str());
  return day ? day : str_to_date(prompt_text(b->pmt[ob_DI]).c_str());
}

// What the run selects by, read from the screen when it starts.
struct criteria {
  uint16_t date_limit = 0;   // "ED": orders dated on or before it
  uint16_t invoice_day = 0;  // "DI"
  std::string interval;      // "IV", at most five characters
  bool marked_only = false;  // only lines marked in "#1" with an open quantity
};

// A line that still sells something: an open quantity that is not zero, or none at all (it
// then counts one) on a line with an item or a price.
bool line_open(memory_module *r, int32_t i) {
  bool empty = false;
  const int64_t q = ord_line_scaled(r, ord_fld_open_qty, i, &empty);
  if (!empty) return q != 0;
  return link_of(r, ord_link_item, i) != 0 || !text_of(r, ord_fld_unit_price, i).empty();
}

bool line_marked(memory_module *r, int32_t i) {
  const std::string mark = text_of(r, ord_fld_marked, i);
  return !mark.empty() && ord_line_scaled(r, ord_fld_open_qty, i, nullptr) != 0;
}

bool order_taken(const ordbatch_block *b, const criteria &c, memory_module *r) {
  const int64_t customer = link_of(r, ord_link_customer, 1);
  if (!customer || (b->customer_restriction && customer != b->customer_restriction)) return false;
  const std::string code = first(text_of(r, ord_fld_cycle_code, 1), 39);
  if (!ob_cycle_due(b->cycle_text, code, ord_date(r, ord_item_date_12), c.invoice_day))
    return false;
  if (!c.interval.empty() &&
      str_compare(c.interval.c_str(), text_of(r, ord_fld_interval, 1).c_str()) != 0)
    return false;
  if (ord_flags(r) & skipped_flags) return false;
  if (ord_date(r, ord_item_date) > c.date_limit) return false;
  if (b->item_restriction) {
    bool sells = false;
    for (int16_t e = 1; !sells; ++e) {
      int missing = 0;
      const int64_t item = fld_dint_chk(r, ord_link_item, e, &missing);
      if (missing) break;
      sells = item == b->item_restriction;
      if (e == ord_max_lines) break;
    }
    if (!sells) return false;
  }
  const int32_t n = lines_of(r);
  bool open = false;
  for (int32_t i = 1; i <= n && !open; ++i)
    open = c.marked_only ? line_marked(r, i) : line_open(r, i);
  // An order with nothing left to invoice would only make an empty invoice.
  return open;
}

// Whether line i gets its empty parts completed: it sells an item, is no kit line, and lacks a
// description, price level, price or account.
bool line_incomplete(memory_module *r, int32_t i) {
  if (!link_of(r, ord_link_item, i) || !text_of(r, ord_fld_line_code, i).empty()) return false;
  return text_of(r, ord_fld_description, i).empty() || text_of(r, ord_fld_price_code, i).empty() ||
         text_of(r, ord_fld_unit_price, i).empty() || ord_line_account(r, i).gl_account == 0;
}

// The texts of one row that join its lines.
struct row_lines {
  std::string quantities, descriptions, levels, prices, taxable, amounts;
  int64_t total = 0;          // cents
  int64_t taxable_total = 0;  // cents
};

// Fills line j of row r's line store from line i of the order.
void store_line(PWS *w, ordbatch_block *b, memory_module *screen, memory_module *order, int32_t r,
                int32_t j, int32_t i) {
  const int16_t db = static_cast<int16_t>(w->db_number);
  auto put = [&](int32_t k, int64_t v) {
    put_link(screen, static_cast<int16_t>(ob_row::line_store(r, k)), j, v);
  };
  const int64_t item_dma = link_of(order, ord_link_item, i);
  module_ptr item(item_dma > 0 ? rcredf(db, lo(item_dma), hi(item_dma), dadfil(db, get_item_table))
                               : nullptr);
  if (item) {
    const int64_t serial = link_of(order, ord_link_serial, i);
    const int64_t lot = link_of(order, ord_link_lot, i);
    const int64_t location = link_of(order, ord_link_location, i);
    put(1, item_dma);
    put(20, serial);
    put(21, lot);
    put(22, location);
    put(14, link_of(item.get(), item_links, 1));
    put(15, link_of(item.get(), item_links, 2));
    put(8, link_of(item.get(), item_links, 3));
    put(9, link_of(item.get(), item_links, 4));
    for (int32_t k = 10; k <= 13; ++k) put(k, 0);
    for (int32_t k = 16; k <= 19; ++k) put(k, 0);
    if (!b->serial_warned && (fld_dint(item.get(), item_flags, 4) & item_aux_required) && !serial &&
        !lot && !location) {
      b->serial_warned = 1;
      msg_show(msg_note, serial_warning);
    }
  }
  const RelGL gl = ord_line_account(order, i);
  const int64_t links[6] = {gl.gl_account, gl.center1, gl.center2,
                            gl.center3,    gl.center4, gl.gl_job};
  for (int32_t k = 2; k <= 7; ++k) put(k, links[k - 2]);
}

// The stock the rows listed so far take, by item: with "STOP NEGATIVE INVENTORY" a row's line
// ships no more than what is left on hand of its item, as the sales invoice's line does, and
// the rest stays open on the order.
struct stock_hold {
  bool stop = false;                               // the setting is 'Y'
  bool said = false;                               // the cut was said (once a selection)
  std::vector<std::pair<int64_t, int64_t>> taken;  // item, quantity (four decimals)
};

constexpr int16_t item_type = -50;
constexpr uint16_t item_no_stock_test = 0x10;  // item flags (-2)
constexpr uint32_t type_no_stock_test = 0x40;  // item type (-50)
constexpr int16_t item_on_hand = 8;            // its cost layers' quantities, four decimals
constexpr char stock_cut[] =
    "Insufficient quantity on hand\rCan't sell negative quantity\rQuantity Shipped will be "
    "adjusted";

// The open quantity of order line i as the row ships it (four decimals text as the order has it,
// or the stock left when that is less).
std::string shipped_of(PWS *w, memory_module *order, int32_t i, stock_hold *hold) {
  const std::string open = text_of(order, ord_fld_open_qty, i);
  if (!hold || !hold->stop) return open;
  const int16_t db = static_cast<int16_t>(w->db_number);
  const int64_t item_dma = link_of(order, ord_link_item, i);
  module_ptr item(item_dma > 0 ? rcredf(db, lo(item_dma), hi(item_dma), dadfil(db, get_item_table))
                               : nullptr);
  if (!item) return open;
  uint8_t flags[2] = {}, type[4] = {};
  fld_raw_copy(item.get(), item_flags, flags, 2);
  fld_raw_copy(item.get(), item_type, type, 4);
  if (((flags[0] | flags[1] << 8) & item_no_stock_test) || (type[0] & type_no_stock_test))
    return open;
  bool empty = false;
  const int64_t q = ord_line_scaled(order, ord_fld_open_qty, i, &empty);
  if (empty || q <= 0) return open;
  int64_t on_hand = 0;
  for (int32_t e = 1; e <= ord_max_lines; ++e) {
    const std::string t = text_of(item.get(), item_on_hand, e);
    if (t.empty()) break;
    on_hand += sb_text_to_int64(t.c_str());
  }
  auto it = std::find_if(hold->taken.begin(), hold->taken.end(),
                         [&](const auto &t) { return t.first == item_dma; });
  if (it == hold->taken.end()) it = hold->taken.insert(hold->taken.end(), {item_dma, 0});
  const int64_t left = std::max<int64_t>(on_hand - it->second, 0);
  const int64_t ships = std::min(q, left);
  it->second += ships;
  if (ships == q) return open;
  if (!hold->said) {
    hold->said = true;
    msg_show(msg_refusal, stock_cut);
  }
  return ob_quantity_text(ships);
}

// Row r from the order at dma (its lines completed already): the customer's values, the lines
// joined, the line store, the amounts, tax and total.
void add_row(PWS *w, ordbatch_block *b, memory_module *screen, memory_module *order, int64_t dma,
             const criteria &c, stock_hold *hold) {
  const int16_t db = static_cast<int16_t>(w->db_number);
  const int32_t r = b->row_count + 1;
  memory_module *defaults = ob_defaults();
  const int64_t name_dma = link_of(order, ord_link_customer, 1);
  module_ptr name(rcredf(db, lo(name_dma), hi(name_dma), dadfil(db, get_name_table)));
  const int64_t cust_dma = name ? link_of(name.get(), 1, 1) : 0;
  module_ptr cust(cust_dma > 0
                      ? rcredf(db, lo(cust_dma), hi(cust_dma), dadfil(db, get_customer_table))
                      : nullptr);
  memory_module *cu = cust.get();
  auto either = [](int64_t a, int64_t b2) { return a ? a : b2; };
  auto or_else = [](std::string a, const std::string &b2) { return a.empty() ? b2 : a; };

  put_link(screen, ob_row::order, r, dma);
  put_link(screen, ob_row::name, r, name_dma);
  put_link(screen, ob_row::ship_account, r,
           either(link_of(order, ord_link_salesman, 1), link_of(cu, cust_salesman, 1)));
  put_link(screen, ob_row::ship_to, r,
           either(link_of(order, ord_link_ship_to, 1), link_of(cu, cust_ship_to, 1)));
  put_text(screen, ob_row::ship_via, r,
           or_else(or_else(text_of(order, ord_fld_ship_via, 1), text_of(cu, cust_ship_via, 1)),
                   first(text_of(defaults, defaults_texts, default_ship_via), 39)));
  put_text(screen, ob_row::ordered_by, r, text_of(order, ord_fld_ordered_by, 1));
  put_text(screen, ob_row::po, r, text_of(order, ord_fld_po, 1));
  put_text(screen, ob_row::price_level, r,
           or_else(first(text_of(cu, cust_price_level, 1), 1), b->default_price_level));
  const std::string rate =
      or_else(first(text_of(cu, cust_tax_rate, 1), 9), first(b->default_tax_rate, 9));
  put_text(screen, ob_row::tax_rate, r, rate);
  str_copy(rate.c_str(), b->tax_rate, sizeof b->tax_rate - 1);
  put_text(screen, ob_row::terms, r,
           or_else(or_else(text_of(order, ord_fld_terms, 1), text_of(cu, cust_terms, 1)),
                   first(text_of(defaults, defaults_texts, default_terms), 39)));
  put_link(screen, ob_row::tax, r,
           either(link_of(cu, cust_tax_rate, 1), b->tax_account.gl_account));
  put_link(screen, ob_row::invoice_date, r,
           either(link_of(cu, cust_tax_rate, 2), b->tax_account.center1));
  put_text(screen, ob_row::invoice_date, r, date_text(c.invoice_day));
  put_text(screen, ob_row::number, r, text_of(order, ord_fld_number, 1));
  put_text(screen, ob_row::last_invoiced, r, date_text(ord_date(order, ord_item_date_12)));

  // The lines the row takes, their texts joined and their amounts.
  row_lines rl;
  const int32_t n = lines_of(order);
  int32_t j = 0;
  for (int32_t i = 1; i <= n; ++i) {
    if (c.marked_only && !line_marked(order, i)) continue;
    ++j;
    const std::string shipped = shipped_of(w, order, i, hold);
    ob_append_line(rl.quantities, shipped);
    ob_append_line(rl.descriptions, text_of(order, ord_fld_description, i));
    ob_append_line(rl.levels, text_of(order, ord_fld_price_code, i));
    ob_append_line(rl.prices, text_of(order, ord_fld_unit_price, i));
    const std::string tax_letter = text_of(order, ord_fld_tax, i);
    ob_append_line(rl.taxable, tax_letter);
    store_line(w, b, screen, order, r, j, i);
    const int64_t amount = ob_line_amount(shipped, text_of(order, ord_fld_unit_price, i));
    ob_append_line(rl.amounts, ob_number_text(amount));
    rl.total += amount;
    if (tax_letter.empty() || tax_letter[0] != 'N') rl.taxable_total += amount;
  }
  // The joined texts begin with the line break of their first line.
  auto joined = [](const std::string &t) { return t.empty() ? t : t.substr(1); };
  put_text(screen, ob_row::quantities, r, joined(rl.quantities));
  put_text(screen, ob_row::descriptions, r, joined(rl.descriptions));
  put_text(screen, ob_row::price_levels, r, joined(rl.levels));
  put_text(screen, ob_row::unit_prices, r, joined(rl.prices));
  put_text(screen, ob_row::taxable, r, joined(rl.taxable));
  put_text(screen, ob_row::amounts, r, joined(rl.amounts));
  int64_t receivable1 = 0, receivable2 = 0;
  if (rl.total != 0) {
    const int64_t tax =
        money_mul_div(rl.taxable_total, sb_text_to_int64(rate.c_str()), rate_one).value_or(0);
    put_text(screen, ob_row::tax, r, ob_number_text(tax));
    put_text(screen, ob_row::total, r, ob_number_text(rl.total + tax));
    b->grand_total += rl.total + tax;
    receivable1 = link_of(order, ord_link_receivable, 1);
    receivable2 = link_of(order, ord_link_receivable, 2);
  }
  put_link(screen, ob_row::total, r, receivable1);
  put_link(screen, ob_row::number, r, receivable2);
  b->row_count = static_cast<uint16_t>(r);

  const int32_t lines = std::max(
      {fld_text_count(order, ord_fld_description), fld_text_count(order, ord_fld_unit_price),
       fld_text_count(order, ord_fld_quantity), fld_dint_count(order, ord_link_item)});
  if (lines > b->longest_order) {
    b->longest_order = static_cast<uint16_t>(std::min(lines, ord_max_lines));
    b->current_row = static_cast<uint16_t>(r);
    ob_show_order_lines(w, b);
  }
}

// The price of line i (four decimals) by the item's levels, breaks, specials and sale, or
// 0 when none applies. level_at is the line's level among the item's (0 = none).
int64_t line_price(ordbatch_block *b, memory_module *order, memory_module *item, int32_t i,
                   int32_t level_at, const std::string &level, const std::string &special,
                   uint16_t day) {
  int64_t q = ord_line_scaled(order, ord_fld_open_qty, i, nullptr);
  if (q == 0) q = one_unit;
  const int64_t base = sb_text_to_int64(text_of(item, item_prices, level_at).c_str());
  // The cheapest break the quantity reaches, where its level is the line's or any.
  int32_t best = 0;
  int64_t best_price = base > 0 ? base : INT64_MAX;
  for (int32_t l = 1; l <= ord_max_lines; ++l) {
    const std::string at = text_of(item, item_breaks, l);
    if (at.empty()) break;
    const std::string for_level = text_of(item, item_levels, l);
    if (!for_level.empty() && static_cast<unsigned char>(for_level[0]) != 0xFF &&
        (level.empty() || for_level[0] != level[0]))
      continue;
    const int64_t reach = sb_text_to_int64(at.c_str()) * 100;  // to four decimals
    const int64_t p = sb_text_to_int64(text_of(item, item_prices, l).c_str());
    // A break without a quantity or a price of its own would sell for nothing.
    if (reach > 0 && reach <= q && p > 0 && p < best_price) {
      best = l;
      best_price = p;
    }
  }
  int64_t price = sb_text_to_int64(text_of(item, item_prices, best ? best : level_at).c_str());
  if (price == 0) price = sb_text_to_int64(text_of(item, item_prices, 1).c_str());
  if (!special.empty()) price = sb_text_to_int64(special.c_str());
  if (b->discount_factor != 0)
    price = money_mul_div(price, b->discount_factor, rate_one * 100).value_or(0) * 100;
  const uint16_t sale_from = str_to_date(text_of(item, item_sale_from, 1).c_str());
  const uint16_t sale_to = str_to_date(text_of(item, item_sale_to, 1).c_str());
  if (sale_from && sale_to && day >= sale_from && day <= sale_to) {
    const int64_t sale = sb_text_to_int64(text_of(item, item_sale_price, 1).c_str());
    if (sale > 0 && sale < price) price = sale;
  }
  if (fld_dint(item, get_item_price_mode, 8) == -1) {
    // The price follows the level's margin on the cost; a margin of 100 % or more has no
    // price to give, and the one found so far stays.
    const int64_t margin = sb_text_to_int64(text_of(item, item_margins, level_at).c_str());
    if (margin < percent_one)
      price = money_mul_div(fld_dint(item, get_item_cost, 8), percent_one, percent_one - margin)
                  .value_or(0);
  }
  return price;
}

}  // namespace

void ob_complete_order_line(memory_module *order, PWS *w, int16_t db, int32_t line) {
  ordbatch_block *b = ob_block(w);
  if (!order || !b || line < 1 || line > ord_max_lines) return;
  const auto i = static_cast<int16_t>(line);
  b->special_price[0] = 0;
  const int64_t item_dma = link_of(order, ord_link_item, i);
  module_ptr item(item_dma > 0 ? rcredf(db, lo(item_dma), hi(item_dma), dadfil(db, get_item_table))
                               : nullptr);
  if (!item) return;
  memory_module *it = item.get();
  if (text_of(order, ord_fld_description, i).empty())
    put_text(order, ord_fld_description, i, text_of(it, item_description, 1));

  // The customer's special price for the item on the day, its discount and price level.
  const uint16_t day = pricing_day(b);
  const int64_t name_dma = link_of(order, ord_link_customer, 1);
  // Read as a name and a customer record only: a link to any other record gives no customer.
  module_ptr name(name_dma > 0 ? rcredf(db, lo(name_dma), hi(name_dma), dadfil(db, get_name_table))
                               : nullptr);
  const int64_t cust_dma = name ? link_of(name.get(), 1, 1) : 0;
  module_ptr cust(cust_dma > 0
                      ? rcredf(db, lo(cust_dma), hi(cust_dma), dadfil(db, get_customer_table))
                      : nullptr);
  std::string special, customer_level;
  bool special_level = false;
  b->discount_factor = 0;
  if (memory_module *cu = cust.get()) {
    for (int16_t e = 1; e <= ord_max_lines; ++e) {
      int missing = 0;
      const int64_t v = fld_dint_chk(cu, cust_special_items, e, &missing);
      if (missing) break;
      if (v != item_dma) continue;
      const uint16_t from = str_to_date(text_of(cu, cust_special_from, e).c_str());
      const uint16_t to = str_to_date(text_of(cu, cust_special_to, e).c_str());
      if ((from && from > day) || (to && to < day)) continue;
      special = first(text_of(cu, cust_special_price, e), 15);
      if (special.empty()) {
        const std::string level = text_of(cu, cust_special_level, e);
        if (!level.empty()) put_text(order, ord_fld_price_code, i, level);
        special_level = true;
      }
      break;
    }
    const int64_t discount = scaled(text_of(cu, cust_discount, 1), 4);
    b->discount_factor = discount ? rate_one - discount : 0;
    customer_level = first(text_of(cu, cust_price_level, 1), 1);
  }
  str_copy(special.c_str(), b->special_price, sizeof b->special_price - 1);

  // The line's price level and its place among the item's levels.
  std::string level = first(text_of(order, ord_fld_price_code, i), 1);
  if (level.empty()) level = customer_level;
  if (level.empty()) level = first(b->default_price_level, 1);
  if (!level.empty()) put_text(order, ord_fld_price_code, i, level);
  str_copy(level.c_str(), b->line_price_level, sizeof b->line_price_level - 1);
  int32_t level_at = 0;
  for (int32_t e = 1; !level.empty() && e <= ord_max_lines; ++e) {
    const std::string t = text_of(it, item_levels, e);
    if (t.empty()) break;
    if (t[0] == level[0]) {
      level_at = e;
      break;
    }
  }

  if (text_of(order, ord_fld_unit_price, i).empty()) {
    const int64_t price = line_price(b, order, it, i, level_at, level, special, day);
    if (!b->price_lock) put_text(order, ord_fld_unit_price, i, ob_number_text(price));
  }

  if (ord_line_account(order, i).gl_account == 0) {
    RelGL gl{};
    gl.gl_account = link_of(it, item_sales_link1, level_at);
    gl.center1 = link_of(it, item_sales_link2, level_at);
    if (!gl.gl_account) {
      gl.gl_account = link_of(it, item_links, 5);
      gl.center1 = link_of(it, item_links, 6);
    }
    ord_set_line_account(order, i, gl.gl_account ? gl : b->sales_account);
  }

  if (text_of(order, ord_fld_tax, i).empty()) {
    const std::string t = first(text_of(it, item_taxable, level_at), 1);
    put_text(order, ord_fld_tax, i, t.empty() ? "Y" : t);
  }
  // A price level the customer's special gave marks the line as specially priced.
  if (special_level) str_copy("1", b->special_price, sizeof b->special_price - 1);
}

void ob_select() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b || b->row_count > 0) return;
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen) return;
  const int16_t db = static_cast<int16_t>(w->db_number);
  ob_put(b->pmt[ob_status], "Selecting...");
  if (b->pmt[ob_status]) prompt(status_paint, b->pmt[ob_status]);

  criteria c;
  c.date_limit = str_to_date(prompt_text(b->pmt[ob_ED]).c_str());
  c.invoice_day = str_to_date(prompt_text(b->pmt[ob_DI]).c_str());
  c.interval = first(prompt_text(b->pmt[ob_IV]), 5);
  c.marked_only = globals_block()->marked_lines != 0;
  str_copy(first(prompt_text(b->pmt[ob_CY]), 19).c_str(), b->cycle_text, sizeof b->cycle_text - 1);
  char next[40] = {};
  smod_next_number(db, "si", "si", 0, globals_block()->station_id, next, sizeof next - 1);
  if (next[0]) ob_put(b->pmt[ob_SI], next);
  b->longest_order = 0;
  reset_ctrlc();

  stock_hold hold;
  char neg[8] = "";
  up_setting(nullptr, -1, "STOP NEGATIVE INVENTORY", neg, sizeof neg - 1);
  hold.stop = neg[0] == 'Y';
  module_ptr index(ord_open_index(db, ord_ix_open));
  const uint8_t *desc = index ? ix_handle_desc(index.get()) : nullptr;
  const uint16_t order_file = ord_file(db);
  // The walk's place is kept in the block between runs: a key that would not fit in it with the
  // room the index calls need gives no list rather than a write past it.
  if (desc && ix_desc_key_length(desc) + 16 <= static_cast<int>(sizeof b->index_key)) {
    // Row r's line store ends at field (r - 1) * 22 + 106: rows stop where that leaves the
    // field numbers a record has.
    constexpr int32_t most_rows =
        (INT16_MAX - ob_row::line_store(1, ob_row::line_store_fields)) / ob_row::line_store_fields +
        1;
    while (b->row_count < most_rows) {
      const int64_t dma = ixstep(db, index.get(), b->index_key, 1);
      if (!dma || b->index_key[0] != 0) break;
      module_ptr order(rcredf(db, lo(dma), hi(dma), order_file));
      // An order that cannot be read is left out; the walk goes on.
      if (!order) continue;
      b->order = order.get();
      if (order_taken(b, c, order.get())) {
        const int32_t n = lines_of(order.get());
        for (int32_t i = 1; i <= n; ++i)
          if (line_incomplete(order.get(), i)) ob_complete_order_line(order.get(), w, db, i);
        add_row(w, b, screen, order.get(), dma, c, &hold);
      }
      b->order = nullptr;
      if (ctrlc()) break;
    }
  }

  ob_put(b->pmt[ob_GT], ob_number_text(b->grand_total).c_str());
  b->current_row = 0;
  b->display_line = 0;
  ob_show_list_page(w, b, 0);
  ob_toggle();
  w->pmt_ctl.exit_code = 1;
  ob_move();
}
