// The demo company's names, customers, vendors and items filed from its sample rows into the
// lookups' tables, and the tax jurisdictions, exchange table and next numbers the sales invoice
// reads.
#include "tools/demo/demo_records.h"

#include <strings.h>

#include <cstring>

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
#include "programs/billing/invoice_record.h"

namespace demo {
namespace {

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

// "14.95" -> "149500": a decimal text with 4 implied decimals, as items keep prices, costs and
// quantities. Empty for a text that is no number.
std::string scaled4(const std::string &text) {
  if (text.empty()) return "";
  char buf[40] = {};
  std::strncpy(buf, text.c_str(), sizeof buf - 1);
  return str_to_scaled(buf, 4, static_cast<int32_t>(sizeof buf - 1));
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

// One name with its customer or vendor record: the name links to it and it to the name.
bool file_name(int16_t db, const table &t, const std::vector<std::string> &row,
               std::string *error) {
  const std::string code = column(t, row, "CODE"), kind = column(t, row, "KIND");
  const bool customer = kind == "C", vendor = kind == "V";
  module_hold n(rcalc(db, dadfil(db, get_name_table)));
  if (!n.m) return *error = "no memory for the name " + code, false;
  fld_put(n.m, 1, 1, code.c_str());
  fld_put(n.m, 2, 1, column(t, row, "NAME").c_str());
  fld_put(n.m, 4, 1, column(t, row, "ADDRESS").c_str());
  fld_put(n.m, 5, 1, column(t, row, "CITY").c_str());
  fld_put(n.m, 6, 1, column(t, row, "STATE").c_str());
  fld_put(n.m, 9, 1, column(t, row, "PHONE").c_str());
  put_raw(n.m, -2, 2, customer ? get_name_customer : vendor ? get_name_vendor : 0);
  const int64_t name = rcwrt(db, n.m);
  if (!name) return *error = "the name " + code + " could not be written", false;
  if (!customer && !vendor) return true;
  module_hold own(rcalc(db, dadfil(db, customer ? get_customer_table : get_vendor_table)));
  if (!own.m) return *error = "no memory for the record of " + code, false;
  put_link(own.m, 1, 1, name);
  if (customer) fld_put(own.m, 8, 1, column(t, row, "TERMS").c_str());
  const int64_t kept = rcwrt(db, own.m);
  memory_module *again = kept ? rcredl(db, low_word(name), high_word(name)) : nullptr;
  if (!again) return *error = "the record of " + code + " could not be written", false;
  put_link(again, customer ? 1 : 2, 1, kept);
  if (!rcwrtd(db, again)) return *error = "the name " + code + " could not be linked", false;
  return true;
}

// One item: price and cost (4 decimals), what is on hand at that cost, and its inventory,
// cost and sales accounts as the account pairs of field 1 (links 1, 3 and 5).
bool file_item(int16_t db, const table &t, const std::vector<std::string> &row,
               const int64_t accounts[3], std::string *error) {
  const std::string number = column(t, row, "ITEM");
  const std::string cost = scaled4(column(t, row, "COST"));
  module_hold r(rcalc(db, dadfil(db, get_item_table)));
  if (!r.m) return *error = "no memory for the item " + number, false;
  fld_put(r.m, 1, 1, number.c_str());
  fld_put(r.m, 2, 1, column(t, row, "DESCRIPTION").c_str());
  fld_put(r.m, 9, 1, scaled4(column(t, row, "PRICE")).c_str());
  for (int k = 0; k < 3; ++k)
    if (accounts[k]) put_link(r.m, 1, static_cast<int16_t>(2 * k + 1), accounts[k]);
  const std::string on_hand = scaled4(column(t, row, "ON HAND"));
  if (!on_hand.empty()) {
    fld_put(r.m, 7, 1, cost.c_str());
    fld_put(r.m, 8, 1, on_hand.c_str());
  }
  put_raw(r.m, get_item_cost, 8, cost.empty() ? 0 : std::stoll(cost));
  if (!rcwrt(db, r.m)) return *error = "the item " + number + " could not be written", false;
  return true;
}

}  // namespace

int64_t file_row(int16_t db, uint16_t file, const std::vector<std::string> &row) {
  module_hold m(rcalc(db, file));
  if (!m.m) return 0;
  for (size_t i = 0; i < row.size(); ++i)
    fld_put(m.m, static_cast<int16_t>(i + 1), 1, row[i].c_str());
  return rcwrt(db, m.m);
}

bool file_lookup_records(int16_t db, const company &c, const account_map &accounts,
                         std::string *error) {
  if (const table *names = table_named(c, "NAMES"))
    for (const auto &row : names->rows)
      if (!file_name(db, *names, row, error)) return false;
  // Inventory, cost of sales and sales: the System Defaults' elements 9, 11 and 13.
  const int64_t item_accounts[3] = {default_account(c, accounts, 9),
                                    default_account(c, accounts, 11),
                                    default_account(c, accounts, 13)};
  if (const table *items = table_named(c, "ITEMS"))
    for (const auto &row : items->rows)
      if (!file_item(db, *items, row, item_accounts, error)) return false;
  return true;
}

bool store_invoice_services(int16_t db, const company &c, const account_map &accounts,
                            std::string *error) {
  if (si_define_invoice_table(db) != up_ok)
    return *error = "the invoice table could not be defined", false;
  if (tax_define_table(db) != tax_ok) return *error = "the tax table could not be defined", false;
  if (ex_define_table(db) != ex_ok)
    return *error = "the exchange table could not be defined", false;
  for (const tax_jurisdiction &t : c.taxes) {
    const auto it = accounts.find(t.account);
    if (it == accounts.end())
      return *error = "the jurisdiction " + t.code + " names no G/L account " + t.account, false;
    const tax_rate period{t.rate, it->second, 0, 0};
    if (tax_store(db, t.code.c_str(), &period, 1) != tax_ok)
      return *error = "the jurisdiction " + t.code + " could not be stored", false;
  }
  for (const next_number &n : c.numbers)
    if (smod_store_number(db, n.screen.c_str(), n.label.c_str(), 0, nullptr, n.value.c_str()) !=
        up_ok)
      return *error = "the next number of " + n.screen + " could not be stored", false;
  return true;
}

}  // namespace demo
