// The demo company's names, customers, vendors and items filed from its sample rows into the
// lookups' tables, and the tax jurisdictions, exchange table and next numbers the sales invoice
// reads.
#include "tools/demo/demo_records.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/exchange.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/taxrate.h"
#include "common/rt/userprefs.h"
#include "get/accounts.h"
#include "programs/billing/invoice_record.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/order_record.h"

namespace demo {
namespace {

// What the sales invoice reads of these records: a customer on hold (flag of raw item -22), a
// kit (flag of the item's raw item -2) and one unit at four implied decimals.
constexpr uint16_t customer_on_hold = 0x4;
constexpr uint16_t item_kit = 0x800;
constexpr int64_t one_unit = 10000;
// The inventory record's category (the box invoice's boxes are the category "BOX", and an item
// whose category is its own number stands for the items of that category) and its weight (4
// decimals), which the box list shows.
constexpr int16_t item_category = 26;
constexpr int16_t item_weight = 22;
// The weight of the packing a number of units ships in (4 decimals) and that number: the
// purchase invoice spreads freight by each unit's weight and its share of the packing's.
constexpr int16_t item_pack_weight = 23;
constexpr int16_t item_per_pack = 24;
// The inventory record's quantity on sales orders (a decimal text), which invoicing from an
// order takes down again.
constexpr int16_t item_on_sales_orders = 35;
// The sales account of an item is its third account pair (link 5 of field 1).
constexpr int16_t item_sales_account = 5;
// System Defaults: text 13 the default ship via, link 7 the receivables account.
constexpr int defaults_ship_via = 13;
constexpr int defaults_receivables = 7;

const table *table_named(const company &c, const char *name) {
  for (const table &t : c.tables)
    if (strcasecmp(t.name.c_str(), name) == 0) return &t;
  return nullptr;
}

// The row's value of the column named name ("" when the table has no such column).
std::string column(const table &t, const std::vector<std::string> &row, const char *name) {
  for (size_t i = 0; i < t.columns.size() && i < row.size(); ++i)
    if (strcasecmp(t.columns[i].c_str(), name) == 0) return row[i];
  return "";
}

void put_link(memory_module *r, int16_t field, int16_t element, int64_t dma) {
  fld_put_dint(r, field, element, low_word(dma), high_word(dma));
}

void put_raw(memory_module *r, int16_t item, int16_t width, int64_t value) {
  uint8_t bytes[8];
  put_i64le(bytes, value);
  fld_put(r, item, width, reinterpret_cast<const char *>(bytes));
}

// The address of the account a System Defaults element names, 0 when none does.
int64_t default_account(const company &c, const account_map &accounts, int element) {
  for (const auto &[e, number] : c.defaults_accounts) {
    if (e != element) continue;
    const auto it = accounts.find(number);
    return it == accounts.end() ? 0 : it->second;
  }
  return 0;
}

std::string upper(std::string s) {
  for (char &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

std::string trimmed(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// "A; B ; C" -> {"A", "B", "C"}; an empty text gives none.
std::vector<std::string> list_of(const std::string &text) {
  std::vector<std::string> out;
  if (trimmed(text).empty()) return out;
  size_t at = 0;
  for (;;) {
    const size_t semi = text.find(';', at);
    out.push_back(trimmed(text.substr(at, semi == std::string::npos ? semi : semi - at)));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return out;
}

// Record addresses by their upper-cased codes.
using code_map = std::map<std::string, int64_t>;

// One name with its customer or vendor record: the name links to it and it to the name. A
// ship-to (kind S) is a name of its own that customers list. A customer's credit limit and
// balance are kept in cents, its hold as flag 0x4 of raw item -22 and its ship-tos as the
// 64-bit elements of field 2.
bool file_name(int16_t db, const table &t, const std::vector<std::string> &row, code_map *ship_tos,
               code_map *names, std::string *error) {
  const std::string code = column(t, row, "CODE"), kind = upper(column(t, row, "KIND"));
  if (kind != "C" && kind != "V" && kind != "S" && !kind.empty())
    return *error = "the name " + code + " is of kind " + kind + " (C, V or S)", false;
  const bool customer = kind == "C", vendor = kind == "V";
  int64_t limit = 0, balance = 0;
  const std::string limit_text = column(t, row, "LIMIT"), balance_text = column(t, row, "BALANCE");
  const std::string hold = upper(column(t, row, "HOLD"));
  const std::vector<std::string> ships = list_of(column(t, row, "SHIP TO"));
  if (!customer &&
      (!limit_text.empty() || !balance_text.empty() || !hold.empty() || !ships.empty()))
    return *error = "only a customer has a credit limit, balance, hold or ship-tos (" + code + ")",
           false;
  if (!limit_text.empty() && (!parse_decimal(limit_text, 2, &limit) || limit < 0))
    return *error = "the credit limit of " + code + " is no amount: " + limit_text, false;
  if (!balance_text.empty() && !parse_decimal(balance_text, 2, &balance))
    return *error = "the balance of " + code + " is no amount: " + balance_text, false;
  if (hold != "" && hold != "Y" && hold != "N")
    return *error = "the hold of " + code + " is Y or N, not " + hold, false;
  std::vector<int64_t> ship_dmas;
  for (const std::string &s : ships) {
    const auto it = ship_tos->find(upper(s));
    if (it == ship_tos->end())
      return *error = "the ship-to " + s + " of " + code + " is no name of kind S", false;
    ship_dmas.push_back(it->second);
  }

  module_hold n(rcalc(db, dadfil(db, get_name_table)));
  if (!n.m) return *error = "no memory for the name " + code, false;
  fld_put(n.m, 1, 1, code.c_str());
  fld_put(n.m, 2, 1, column(t, row, "NAME").c_str());
  if (const std::string second = column(t, row, "NAME 2"); !second.empty())
    fld_put(n.m, 2, 2, second.c_str());
  fld_put(n.m, 4, 1, column(t, row, "ADDRESS").c_str());
  if (const std::string second = column(t, row, "ADDRESS 2"); !second.empty())
    fld_put(n.m, 4, 2, second.c_str());
  fld_put(n.m, 5, 1, column(t, row, "CITY").c_str());
  fld_put(n.m, 6, 1, column(t, row, "STATE").c_str());
  if (const std::string zip = column(t, row, "ZIP"); !zip.empty()) fld_put(n.m, 7, 1, zip.c_str());
  fld_put(n.m, 9, 1, column(t, row, "PHONE").c_str());
  put_raw(n.m, -2, 2, customer ? get_name_customer : vendor ? get_name_vendor : 0);
  const int64_t name = rcwrt(db, n.m);
  if (!name) return *error = "the name " + code + " could not be written", false;
  if (kind == "S") (*ship_tos)[upper(code)] = name;
  (*names)[upper(code)] = name;
  if (!customer && !vendor) return true;
  module_hold own(rcalc(db, dadfil(db, customer ? get_customer_table : get_vendor_table)));
  if (!own.m) return *error = "no memory for the record of " + code, false;
  put_link(own.m, 1, 1, name);
  if (customer) {
    fld_put(own.m, 8, 1, column(t, row, "TERMS").c_str());
    if (!limit_text.empty()) fld_put(own.m, 3, 1, std::to_string(limit).c_str());
    if (balance) put_raw(own.m, -16, 8, balance);
    if (hold == "Y") put_raw(own.m, -22, 2, customer_on_hold);
    for (size_t i = 0; i < ship_dmas.size(); ++i)
      put_link(own.m, 2, static_cast<int16_t>(i + 1), ship_dmas[i]);
  }
  const int64_t kept = rcwrt(db, own.m);
  memory_module *again = kept ? rcredl(db, low_word(name), high_word(name)) : nullptr;
  if (!again) return *error = "the record of " + code + " could not be written", false;
  put_link(again, customer ? 1 : 2, 1, kept);
  if (!rcwrtd(db, again)) return *error = "the name " + code + " could not be linked", false;
  return true;
}

// One cost layer of an item: its quantity and unit cost, scaled texts with 4 decimals.
struct layer {
  std::string quantity, cost;
};

// What is on hand of an item: "120" is one layer at the item's cost, "6 @ 50.00; 8 @ 54.80"
// layers of their own, oldest first. false (with *error) for a text that is neither.
bool layers_of(const std::string &item, const std::string &on_hand, const std::string &cost,
               std::vector<layer> *out, std::string *error) {
  for (const std::string &part : list_of(on_hand)) {
    const size_t at = part.find('@');
    const std::string q = trimmed(part.substr(0, at));
    const std::string c = at == std::string::npos ? cost : trimmed(part.substr(at + 1));
    int64_t quantity = 0, unit = 0;
    if (!parse_decimal(q, 4, &quantity) || quantity <= 0 || !parse_decimal(c, 4, &unit) || unit < 0)
      return *error =
                 "the stock of " + item + " is `quantity` or `quantity @ cost; ...`: " + on_hand,
             false;
    out->push_back({std::to_string(quantity), std::to_string(unit)});
  }
  return true;
}

// An item's stock entry: quantity at cost, with its serial record (0 = none).
void add_layer(memory_module *r, const layer &l, int64_t serial) {
  const auto e = static_cast<int16_t>(fld_text_count(r, 8) + 1);
  fld_put(r, 7, e, l.cost.c_str());
  fld_put(r, 8, e, l.quantity.c_str());
  if (serial) put_link(r, 7, e, serial);
}

std::string quantity_text(int64_t q);

// What the open orders of the demo hold of an item: how many orders sell it and the quantity
// they have open.
struct on_orders {
  int16_t orders = 0;
  int64_t quantity = 0;
};

// The open orders' items by their upper-cased codes.
std::map<std::string, on_orders> ordered_items(const company &c) {
  std::map<std::string, on_orders> out;
  for (const document &d : c.documents) {
    if (d.quote) continue;
    std::set<std::string> counted;
    for (const document_line &l : d.lines) {
      on_orders &o = out[upper(l.item)];
      if (counted.insert(upper(l.item)).second) ++o.orders;
      o.quantity += l.ordered - l.shipped;
    }
  }
  return out;
}

// One item: price and cost (4 decimals), its cost layers, and its inventory, cost and sales
// accounts as the account pairs of field 1 (links 1, 3 and 5). A kit (KIND KIT) names its
// components and their quantity per kit in PARTS ("HAMMER * 1; BOLT-10 * 2"); a serial item
// (KIND SERIAL) needs a serial record on every line and has the stock of its serials. CATEGORY
// and WEIGHT go into the record as they are (the weight with 4 decimals), as do PACK WEIGHT (4
// decimals) and PER PACK (whole units), which come together.
bool file_item(int16_t db, const table &t, const std::vector<std::string> &row,
               const int64_t accounts[3], const std::map<std::string, on_orders> &ordered,
               code_map *items, std::string *error) {
  const std::string number = column(t, row, "ITEM"), kind = upper(column(t, row, "KIND"));
  const std::string cost_text = column(t, row, "COST"), on_hand = column(t, row, "ON HAND");
  int64_t cost = 0;
  if (!cost_text.empty() && (!parse_decimal(cost_text, 4, &cost) || cost < 0))
    return *error = "the cost of " + number + " is no amount: " + cost_text, false;
  int64_t price = 0;
  const std::string price_text = column(t, row, "PRICE");
  if (!price_text.empty() && (!parse_decimal(price_text, 4, &price) || price < 0))
    return *error = "the price of " + number + " is no amount: " + price_text, false;
  if (kind != "" && kind != "KIT" && kind != "SERIAL")
    return *error = "the item " + number + " is of kind " + kind + " (KIT or SERIAL)", false;
  const std::vector<std::string> parts = list_of(column(t, row, "PARTS"));
  if ((kind == "KIT") != !parts.empty())
    return *error = "a kit and only a kit names its PARTS (" + number + ")", false;
  if (kind == "SERIAL" && !on_hand.empty())
    return *error = "the serial item " + number +
                    " has the stock of its serials (serials.txt), not ON HAND",
           false;
  std::vector<layer> layers;
  if (!layers_of(number, on_hand, cost_text.empty() ? "0" : cost_text, &layers, error))
    return false;
  const std::string category = column(t, row, "CATEGORY"), weight_text = column(t, row, "WEIGHT");
  int64_t weight = 0;
  if (!weight_text.empty() && (!parse_decimal(weight_text, 4, &weight) || weight < 0))
    return *error = "the weight of " + number + " is no number: " + weight_text, false;
  const std::string pack_text = column(t, row, "PACK WEIGHT"),
                    per_text = column(t, row, "PER PACK");
  int64_t pack = 0, per = 0;
  if (!pack_text.empty() && (!parse_decimal(pack_text, 4, &pack) || pack < 0))
    return *error = "the packing weight of " + number + " is no number: " + pack_text, false;
  if (!per_text.empty() && (!parse_decimal(per_text, 0, &per) || per <= 0))
    return *error = "the units per pack of " + number + " are no whole number: " + per_text, false;
  if (pack_text.empty() != per_text.empty())
    return *error = "PACK WEIGHT and PER PACK of " + number + " come together", false;
  // A labor item (the category LABOR) is the category of a time-ticket line: no stock of its own.
  const bool labor = upper(category) == "LABOR";
  if (labor && (!kind.empty() || !on_hand.empty()))
    return *error = "the labor item " + number + " has no KIND and no ON HAND", false;

  module_hold r(rcalc(db, dadfil(db, get_item_table)));
  if (!r.m) return *error = "no memory for the item " + number, false;
  fld_put(r.m, 1, 1, number.c_str());
  fld_put(r.m, 2, 1, column(t, row, "DESCRIPTION").c_str());
  if (!price_text.empty()) fld_put(r.m, 9, 1, std::to_string(price).c_str());
  if (!weight_text.empty()) fld_put(r.m, item_weight, 1, std::to_string(weight).c_str());
  if (!pack_text.empty()) {
    fld_put(r.m, item_pack_weight, 1, std::to_string(pack).c_str());
    fld_put(r.m, item_per_pack, 1, std::to_string(per).c_str());
  }
  if (!category.empty()) fld_put(r.m, item_category, 1, upper(category).c_str());
  for (int k = 0; k < 3; ++k)
    if (accounts[k]) put_link(r.m, 1, static_cast<int16_t>(2 * k + 1), accounts[k]);
  for (const layer &l : layers) add_layer(r.m, l, 0);
  // What the demo's open orders hold of the item. The record keeps a place for each order's
  // back-link, which the order takes once it is filed: the record keeps its size and its
  // place in the file.
  if (const auto o = ordered.find(upper(number)); o != ordered.end()) {
    fld_put(r.m, item_on_sales_orders, 1, quantity_text(o->second.quantity).c_str());
    for (int16_t e = 1; e <= o->second.orders; ++e) put_link(r.m, ord_item_backlinks, e, 0);
  }
  put_raw(r.m, get_item_cost, 8, cost);
  if (kind == "KIT") put_raw(r.m, -2, 2, item_kit);
  if (kind == "SERIAL") put_raw(r.m, -2, 2, get_item_aux_required);
  if (labor) put_raw(r.m, -2, 2, get_item_labor);
  for (size_t i = 0; i < parts.size(); ++i) {
    const size_t star = parts[i].find('*');
    const std::string part = upper(trimmed(parts[i].substr(0, star)));
    int64_t per_kit = 0;
    if (star == std::string::npos ||
        !parse_decimal(trimmed(parts[i].substr(star + 1)), 4, &per_kit) || per_kit <= 0)
      return *error = "a part of the kit " + number + " is `ITEM * quantity`: " + parts[i], false;
    const auto it = items->find(part);
    if (it == items->end())
      return *error = "the kit " + number + " names " + part + ", no item above it", false;
    put_link(r.m, 3, static_cast<int16_t>(i + 1), it->second);
    fld_put(r.m, 13, static_cast<int16_t>(i + 1), std::to_string(per_kit).c_str());
  }
  const int64_t dma = rcwrt(db, r.m);
  if (!dma) return *error = "the item " + number + " could not be written", false;
  (*items)[upper(number)] = dma;
  return true;
}

// One serial number of a serial item: its record (one unit on hand) and the item's stock entry
// of that unit at the item's cost.
bool file_serial(int16_t db, const table &t, const std::vector<std::string> &row,
                 const code_map &items, std::string *error) {
  const std::string serial = column(t, row, "SERIAL"), of = upper(column(t, row, "ITEM"));
  const auto it = items.find(of);
  if (it == items.end()) return *error = "the serial " + serial + " names no item " + of, false;
  module_hold item(rcredl(db, low_word(it->second), high_word(it->second)));
  if (!item.m) return *error = "the item " + of + " could not be read", false;
  uint8_t flags[2] = {};
  fld_raw_copy(item.m, -2, flags, sizeof flags);
  if (!(get_u16le(flags) & get_item_aux_required))
    return *error = "the serial " + serial + " names " + of + ", which is no serial item", false;
  module_hold a(rcalc(db, dadfil(db, get_aux_table)));
  if (!a.m) return *error = "no memory for the serial " + serial, false;
  fld_put(a.m, 1, 1, serial.c_str());
  fld_put(a.m, 5, 1, column(t, row, "DESCRIPTION").c_str());
  put_link(a.m, 2, 1, it->second);
  put_raw(a.m, -2, 2, get_aux_serial);
  put_raw(a.m, -6, 4, one_unit);
  const int64_t dma = rcwrt(db, a.m);
  if (!dma) return *error = "the serial " + serial + " could not be written", false;
  uint8_t cost[8] = {};
  fld_raw_copy(item.m, get_item_cost, cost, sizeof cost);
  add_layer(item.m, {std::to_string(one_unit), std::to_string(get_i64le(cost))}, dma);
  if (!rcwrt(db, item.m)) return *error = "the stock of " + of + " could not be written", false;
  return true;
}

// One employee of "EMPLOYEES": a name (flagged an employee) whose field 3 links the payroll
// record, which links it back. The payroll record holds the tax state, the pay period, the
// wage code, the hourly rate or salary (cents) and the standard hours (hundredths), the wage
// account, the accounts of every tax line (groups 1 to 10 the withholdings and the employer's
// shares owed, 11 to 15 the employer's tax expense) and one deduction: its description,
// formula, kind ("B" pre-tax), code letters and the account it is owed to.
bool file_employee(int16_t db, const table &t, const std::vector<std::string> &row,
                   const account_map &accounts, std::string *error) {
  const std::string code = column(t, row, "CODE");
  const auto amount = [&](const char *col, int decimals, int64_t *out) {
    const std::string v = column(t, row, col);
    *out = 0;
    if (v.empty() || (parse_decimal(v, decimals, out) && *out >= 0)) return true;
    *error = "the " + upper(col) + " of " + code + " is no amount: " + v;
    return false;
  };
  int64_t hourly = 0, salary = 0, hours = 0;
  if (!amount("HOURLY", 2, &hourly) || !amount("SALARY", 2, &salary) || !amount("HOURS", 2, &hours))
    return false;
  if ((hourly == 0) == (salary == 0))
    return *error = "the employee " + code + " has an HOURLY rate or a SALARY (one of them)", false;
  if (hours > 0xFFFF) return *error = "the HOURS of " + code + " are too many", false;
  const auto account = [&](const char *col, int64_t *out) {
    const std::string n = column(t, row, col);
    *out = 0;
    if (n.empty()) return true;
    const auto it = accounts.find(upper(n));
    if (it != accounts.end()) return *out = it->second, true;
    *error = "the " + upper(col) + " account of " + code + " is no G/L account: " + n;
    return false;
  };
  int64_t wages = 0, withheld = 0, expense = 0, owed = 0, charged = 0;
  if (!account("WAGES", &wages) || !account("WITHHELD", &withheld) ||
      !account("TAX EXPENSE", &expense) || !account("DEDUCTION ACCOUNT", &owed) ||
      !account("DEDUCTION EXPENSE", &charged))
    return false;
  const std::string formula = column(t, row, "FORMULA");
  if (formula.empty() != column(t, row, "DEDUCTION").empty())
    return *error = "a deduction of " + code + " has its DEDUCTION and its FORMULA", false;
  // The kinds the paychecks know: B pre-tax, A and H after-tax, E paid by the employer (charged
  // to its expense, owed on its account), P prepaid wages, S and V sick and vacation hours, W pay.
  const std::string deduction_kind = upper(column(t, row, "DEDUCTION KIND"));
  if (!formula.empty() && (deduction_kind.size() != 1 ||
                           std::string("BAHEPSVW").find(deduction_kind) == std::string::npos))
    return *error = "the DEDUCTION KIND of " + code +
                    " is one of B, A, H, E, P, S, V, W: " + deduction_kind,
           false;
  if ((deduction_kind == "E" && !formula.empty()) != (charged != 0))
    return *error = "a deduction of " + code +
                    " paid by the employer (kind E) and only it has its DEDUCTION EXPENSE",
           false;

  module_hold p(rcalc(db, dadfil(db, get_employee_table)));
  if (!p.m) return *error = "no memory for the employee " + code, false;
  fld_put(p.m, emp_field::state, 1, upper(column(t, row, "STATE")).c_str());
  fld_put(p.m, emp_field::pay_period, 1, upper(column(t, row, "PERIOD")).c_str());
  fld_put(p.m, emp_field::wage_code, 1, upper(column(t, row, "WAGE CODE")).c_str());
  if (const std::string d = column(t, row, "DEPARTMENT"); !d.empty())
    fld_put(p.m, emp_field::department, 1, d.c_str());
  if (hourly) emp_put_i32(p.m, emp_item::hourly_rate, hourly);
  if (salary) emp_put_i32(p.m, emp_item::salary, salary);
  emp_put_u16(p.m, emp_item::std_hours, static_cast<uint16_t>(hours));
  if (wages) put_link(p.m, emp_field::wage_account, 0, wages);
  for (int16_t k = 1; k <= 15; ++k)
    if (const int64_t a = k <= 10 ? withheld : expense)
      put_link(p.m, emp_field::tax_accounts, static_cast<int16_t>(2 * k - 1), a);
  if (!formula.empty()) {
    fld_put(p.m, 36, 1, column(t, row, "DEDUCTION").c_str());
    fld_put(p.m, 9, 1, formula.c_str());
    fld_put(p.m, 19, 1, deduction_kind.c_str());
    fld_put(p.m, 22, 1, upper(column(t, row, "DEDUCTION CODES")).c_str());
    if (owed) put_link(p.m, 5, 1, owed);
    // An employer's deduction posts to two accounts: its expense first (field 3).
    if (charged) put_link(p.m, 3, 1, charged);
  }
  const int64_t pay = rcwrt(db, p.m);
  if (!pay) return *error = "the payroll record of " + code + " could not be written", false;

  module_hold n(rcalc(db, dadfil(db, get_name_table)));
  if (!n.m) return *error = "no memory for the name " + code, false;
  fld_put(n.m, 1, 1, code.c_str());
  fld_put(n.m, 2, 1, column(t, row, "NAME").c_str());
  fld_put(n.m, 4, 1, column(t, row, "ADDRESS").c_str());
  fld_put(n.m, 5, 1, column(t, row, "CITY").c_str());
  fld_put(n.m, 6, 1, upper(column(t, row, "STATE")).c_str());
  if (const std::string zip = column(t, row, "ZIP"); !zip.empty()) fld_put(n.m, 7, 1, zip.c_str());
  fld_put(n.m, 9, 1, column(t, row, "PHONE").c_str());
  put_raw(n.m, -2, 2, get_name_employee);
  put_link(n.m, 3, 1, pay);
  const int64_t name = rcwrt(db, n.m);
  module_hold again(name ? rcredl(db, low_word(pay), high_word(pay)) : nullptr);
  if (!again.m) return *error = "the employee " + code + " could not be written", false;
  put_link(again.m, 1, 1, name);
  if (!rcwrtd(db, again.m)) return *error = "the employee " + code + " could not be linked", false;
  return true;
}

// One job of "JOBS" into the lookups' job file: its number and title (text fields 1 and 2),
// the customer it is done for (64-bit field 1: the customer's name) and its work-in-progress
// account (64-bit field 10), which the job journal and the billing of the job post to.
bool file_job(int16_t db, const table &t, const std::vector<std::string> &row,
              const code_map &names, const account_map &accounts, std::string *error) {
  const std::string number = column(t, row, "NUMBER"), customer = column(t, row, "CUSTOMER");
  const auto name = names.find(upper(customer));
  if (!customer.empty() && name == names.end())
    return *error = "the job " + number + " is for " + customer + ", no name of names.txt", false;
  const std::string wip = column(t, row, "WIP");
  const auto account = accounts.find(upper(wip));
  if (!wip.empty() && account == accounts.end())
    return *error = "the WIP account of the job " + number + " is no G/L account: " + wip, false;
  module_hold j(rcalc(db, dadfil(db, get_job_table)));
  if (!j.m) return *error = "no memory for the job " + number, false;
  fld_put(j.m, 1, 0, number.c_str());
  if (const std::string title = column(t, row, "TITLE"); !title.empty())
    fld_put(j.m, 2, 0, title.c_str());
  if (name != names.end()) put_link(j.m, 1, 0, name->second);
  if (account != accounts.end()) put_link(j.m, 10, 0, account->second);
  if (!rcwrt(db, j.m)) return *error = "the job " + number + " could not be written", false;
  return true;
}

// A quantity of four implied decimals as the order keeps it: "2.5", "10".
std::string quantity_text(int64_t q) {
  std::string t = std::to_string(q / one_unit);
  std::string fraction = std::to_string(q % one_unit + one_unit).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? t : t + "." + fraction;
}

// The 8-byte value of raw item `item` (0 when the record has none).
int64_t raw_value(memory_module *r, int16_t item) {
  uint8_t bytes[8] = {};
  fld_raw_copy(r, item, bytes, sizeof bytes);
  return get_i64le(bytes);
}

std::string field_text(memory_module *r, int16_t field, int16_t element) {
  std::string s;
  for (const char *t = fld_text(r, field, element); *t && static_cast<unsigned char>(*t) != 0xFF;
       ++t)
    s += *t;
  return s;
}

// One document into its record: 0 when it could not be written (*error says why).
int64_t file_document(int16_t db, const company &c, const account_map &accounts, const document &d,
                      std::string *error) {
  const auto fail = [&](const std::string &origin, const std::string &text) {
    *error = origin + ": " + text;
    return int64_t{0};
  };
  const table *names = table_named(c, "NAMES");
  const int64_t customer = get_exact_number(db, dadfil(db, get_name_table), d.customer);
  if (!customer || !names) return fail(d.origin, d.customer + " is no customer of the demo");
  std::string terms;
  for (const auto &row : names->rows)
    if (strcasecmp(row[0].c_str(), d.customer.c_str()) == 0) terms = column(*names, row, "TERMS");

  module_hold r(rcalc(db, ord_file(db)));
  if (!r.m) return fail(d.origin, "no memory for the document " + d.number);
  fld_put(r.m, ord_fld_number, 1, d.number.c_str());
  fld_put(r.m, ord_fld_terms, 1, terms.c_str());
  for (const auto &[e, text] : c.defaults_texts)
    if (e == defaults_ship_via) fld_put(r.m, ord_fld_ship_via, 1, text.c_str());
  ord_set_link(r.m, ord_link_customer, 1, customer);
  ord_set_date(r.m, ord_item_date, d.date);
  uint16_t flags = 0;
  if (d.quote) {
    flags |= ord_flag_quote;
    ord_set_date(r.m, ord_item_date_10, d.expires);
  } else {
    fld_put(r.m, ord_fld_cycles, 1, std::to_string(d.cycles).c_str());
    if (!d.cycle.empty()) fld_put(r.m, ord_fld_cycle_code, 1, d.cycle.c_str());
    if (!d.po.empty()) fld_put(r.m, ord_fld_po, 1, d.po.c_str());
    ord_set_date(r.m, ord_item_ship_date, d.ship_date);
    ord_set_date(r.m, ord_item_date_12, d.last_invoiced);
  }
  if (const int64_t ar = default_account(c, accounts, defaults_receivables))
    ord_set_receivable(r.m, RelGL{ar, 0, 0, 0, 0, 0});

  const uint16_t item_file = dadfil(db, get_item_table);
  std::vector<int64_t> line_items;
  for (size_t i = 0; i < d.lines.size(); ++i) {
    const document_line &l = d.lines[i];
    const auto line = static_cast<int16_t>(i + 1);
    const int64_t item = get_exact_number(db, item_file, l.item);
    module_hold it(item ? rcredl(db, low_word(item), high_word(item)) : nullptr);
    if (!it.m) return fail(l.origin, l.item + " is no item of the demo");
    const int64_t price = l.price >= 0 ? l.price : sb_text_to_int64(field_text(it.m, 9, 1).c_str());
    fld_put(r.m, ord_fld_quantity, line, quantity_text(l.ordered).c_str());
    fld_put(r.m, ord_fld_open_qty, line, quantity_text(l.ordered - l.shipped).c_str());
    fld_put(r.m, ord_fld_description, line, field_text(it.m, 2, 1).c_str());
    fld_put(r.m, ord_fld_unit_price, line, std::to_string(price).c_str());
    fld_put(r.m, ord_fld_unit_cost, line, std::to_string(raw_value(it.m, get_item_cost)).c_str());
    fld_put(r.m, ord_fld_tax, line, "Y");
    ord_set_link(r.m, ord_link_item, line, item);
    if (const int64_t sales = fld_dint(it.m, 1, item_sales_account))
      ord_set_line_account(r.m, line, RelGL{sales, 0, 0, 0, 0, 0});
    // Something shipped and the rest still open: the invoice that shipped it left the order
    // backordered.
    if (l.shipped > 0) flags |= ord_flag_backordered;
    line_items.push_back(item);
  }
  ord_set_flags(r.m, flags);
  const int64_t dma = rcwrt(db, r.m);
  if (!dma) return fail(d.origin, "the document " + d.number + " could not be written");
  if (d.quote) return dma;
  // An open order sells its items: they list it (in the place their records keep for it; their
  // quantity on sales orders counts it already).
  for (size_t i = 0; i < d.lines.size(); ++i)
    if (ord_add_backlink(db, line_items[i], item_file, ord_item_backlinks, dma) < 0)
      return fail(d.lines[i].origin, "the item " + d.lines[i].item + " could not be linked");
  return dma;
}

}  // namespace

bool file_documents(int16_t db, const company &c, const account_map &accounts, std::string *error) {
  for (const document &d : c.documents)
    if (!file_document(db, c, accounts, d, error)) return false;
  return true;
}

int64_t file_row(int16_t db, uint16_t file, const std::vector<std::string> &row,
                 uint32_t account_type) {
  module_hold m(rcalc(db, file));
  if (!m.m) return 0;
  for (size_t i = 0; i < row.size(); ++i)
    fld_put(m.m, static_cast<int16_t>(i + 1), 1, row[i].c_str());
  // The whole 32-bit word: an inventory account's flag is its bit 0x20000000.
  if (account_type) fld_put_dint(m.m, -20, 4, account_type, 0);
  return rcwrt(db, m.m);
}

bool file_lookup_records(int16_t db, const company &c, const account_map &accounts,
                         std::string *error) {
  // The ship-tos first: the customers link them.
  code_map ship_tos, all_names;
  if (const table *names = table_named(c, "NAMES")) {
    for (const bool ship_to : {true, false})
      for (const auto &row : names->rows)
        if ((upper(column(*names, row, "KIND")) == "S") == ship_to &&
            !file_name(db, *names, row, &ship_tos, &all_names, error))
          return false;
  }

  // Inventory, cost of sales and sales: the System Defaults' elements 9, 11 and 13.
  const int64_t item_accounts[3] = {default_account(c, accounts, 9),
                                    default_account(c, accounts, 11),
                                    default_account(c, accounts, 13)};
  // A labor item's first account is where a time-ticket line of it charges the wages: the wage
  // account of System Defaults (link 21).
  const int64_t labor_accounts[3] = {default_account(c, accounts, 21),
                                     default_account(c, accounts, 11),
                                     default_account(c, accounts, 13)};
  // The kits after the items they are made of.
  const std::map<std::string, on_orders> ordered = ordered_items(c);
  code_map items;
  if (const table *t = table_named(c, "ITEMS")) {
    for (const bool kit : {false, true})
      for (const auto &row : t->rows)
        if ((upper(column(*t, row, "KIND")) == "KIT") == kit &&
            !file_item(
                db, *t, row,
                upper(column(*t, row, "CATEGORY")) == "LABOR" ? labor_accounts : item_accounts,
                ordered, &items, error))
          return false;
  }
  if (const table *t = table_named(c, "SERIALS"))
    for (const auto &row : t->rows)
      if (!file_serial(db, *t, row, items, error)) return false;
  if (const table *t = table_named(c, "EMPLOYEES"))
    for (const auto &row : t->rows)
      if (!file_employee(db, *t, row, accounts, error)) return false;
  if (const table *t = table_named(c, "JOBS"))
    for (const auto &row : t->rows)
      if (!file_job(db, *t, row, all_names, accounts, error)) return false;
  return true;
}

bool store_invoice_services(int16_t db, const company &c, const account_map &accounts,
                            std::string *error) {
  if (si_define_invoice_table(db) != up_ok)
    return *error = "the invoice table could not be defined", false;
  if (tax_define_table(db) != tax_ok) return *error = "the tax table could not be defined", false;
  if (xch_define_table(db) != xch_ok)
    return *error = "the exchange table could not be defined", false;
  for (const tax_jurisdiction &t : c.taxes) {
    const auto it = accounts.find(t.account);
    if (it == accounts.end())
      return *error = "the jurisdiction " + t.code + " names no G/L account " + t.account, false;
    const tax_rate period{t.rate, it->second, 0, 0};
    if (tax_store(db, t.code.c_str(), &period, 1) != tax_ok)
      return *error = "the jurisdiction " + t.code + " could not be stored", false;
  }
  // The names billed in a currency of their own, and the rates of the currencies.
  for (const auto &[code, currency] : c.name_currencies) {
    const int64_t name = get_exact_number(db, dadfil(db, get_name_table), code);
    if (!name) return *error = "the currency of " + code + " names no name of the demo", false;
    if (xch_set_name_currency(db, name, currency.c_str()) != xch_ok)
      return *error = "the currency " + currency + " of " + code + " could not be stored", false;
  }
  for (const exchange_rate &r : c.rates)
    if (xch_store_rate(db, r.currency.c_str(), r.day, r.rate) != xch_ok)
      return *error = "the rate of " + r.currency + " could not be stored", false;
  for (const next_number &n : c.numbers)
    if (smod_store_number(db, n.screen.c_str(), n.label.c_str(), 0, nullptr, n.value.c_str()) !=
        up_ok)
      return *error = "the next number of " + n.screen + " could not be stored", false;
  return true;
}

}  // namespace demo
