// The seed company's records: seed items and their lots (package texts, units, costs, stock and
// quantity-break prices), customer status codes, contracts and allocations, seed sales orders;
// and the seed product library copied into the company folder.
#include "tools/demo/demo_seed.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "programs/seedinv/seed_orders.h"

namespace fs = std::filesystem;

namespace demo {
namespace {

// file_lots defines the table under this name and file_orders looks lots up under it, so both must
// go on using the one constant.
constexpr char lot_table[] = "LOT";
constexpr char lot_layout[] = "1/4008/20";  // index 1: the lot number

// Item fields the seed programs read.
namespace item_fld {
// Field 1 does double duty: its text is the item number, while its address elements list the
// item's lots, filled in later by file_lots.
constexpr int16_t number = 1, description = 2, accounts = 4, cost = 5, seed_count = 6, price = 8,
                  quantity = 10, price_package = 17, package = 18, codes = 36, unit = 71;
}
// Lot fields.
namespace lot_fld {
// cost_unit and unit are separate fields, but file_lots fills both from the one UNIT cell.
constexpr int16_t number = 1, item = 2, cost = 8, treatment = 31, package = 39, coating = 40,
                  price = 43, quantity = 45, price_package = 65, cost_unit = 66, stock = 90,
                  unit = 156, seed_count = 157;
}
// Customer record fields: the status code, and per contract or allocation the item, its price
// class, price, quantity taken, unit and whether the lot adjusts the price.
namespace cust_fld {
// All of these except status are parallel lists: the same element number in each describes one
// contract, so a new entry has to use one element number throughout.
constexpr int16_t item = 7, item_class = 25, price = 26, taken = 29, unit = 30, adjust = 47,
                  status = 63;
}
// Seed sales-order fields.
namespace so_fld {
// number and item each carry both a text and an address: the order number with the customer's name
// record, and the package text with the item's record.
constexpr int16_t number = 1, item = 5, lot = 6, left = 9, description = 10, unit = 22,
                  ordered = 29, status = 83;
}

// The name is compared without regard to case and the first match wins. The pointer goes into
// c.tables, so it holds only while that list is left unchanged.
const table *named(const company &c, const char *name) {
  for (const table &t : c.tables)
    if (strcasecmp(t.name.c_str(), name) == 0) return &t;
  return nullptr;
}

// Finds the cell by its column heading, ignoring case. A missing column, a row too short to reach
// it and a blank cell all give "", so callers treat the three alike as not given.
std::string value(const table &t, const std::vector<std::string> &row, const char *name) {
  for (size_t i = 0; i < t.columns.size() && i < row.size(); ++i)
    if (strcasecmp(t.columns[i].c_str(), name) == 0) return row[i];
  return "";
}

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// above 127 can be.
std::string upper(std::string s) {
  for (char &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Only blanks and tabs are cut, and a text of nothing else becomes empty. For "  12 " the first
// kept position is 2 and the last is 3, so two characters remain.
std::string trimmed(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A record address is 64 bits wide but is stored as a pair of words, low word first in the call;
// readers join them again with fld_dint.
void link(memory_module *r, int16_t field, int16_t element, int64_t dma) {
  fld_put_dint(r, field, element, low_word(dma), high_word(dma));
}

// The record of table whose index 1 key (field 1) is key, 0 when there is none.
int64_t find_key(int16_t db, const char *table_name, const std::string &key) {
  const uint16_t file = dadfil(db, table_name);
  // An unknown table or an empty key counts as not found, so callers can pass a blank cell and
  // need to test only for 0.
  if (!file || key.empty()) return 0;
  memory_module *index = idx_open(db, static_cast<int16_t>(file), 1);
  if (!index) return 0;
  // The buffer starts as zeros and at most 20 bytes of key are copied in, so the key is followed
  // by zero bytes whatever its length.
  uint8_t element[300] = {};
  const std::string k = upper(key).substr(0, 20);
  std::memcpy(element, k.data(), k.size());
  // The index hit is only a candidate. The record is read back and its own number compared below,
  // so that an entry which merely lies near the key is not taken for a match.
  const int64_t found = ixbest(db, index, element);
  sb_free_module(index);
  memory_module *r = found > 0 ? rcred(db, low_word(found), high_word(found)) : nullptr;
  if (!r) return 0;
  std::string number;
  // The stored text ends at a zero byte or at a 0xFF byte, whichever comes first.
  for (const char *t = fld_text(r, 1, 1); *t && static_cast<unsigned char>(*t) != 0xFF; ++t)
    number += *t;
  sb_free_module(r);
  return upper(trimmed(number)) == k ? found : 0;
}

// A decimal text scaled by 10,000 as the seed records keep quantities, costs and prices.
bool scaled(const std::string &text, int64_t *out) {
  // Negative amounts are refused along with unreadable ones. "0.50" gives 5000 and "1000" gives
  // 10000000.
  return parse_decimal(text, 4, out) && *out >= 0;
}

// "1000 @ 0.50; 0 @ 0.60": the breaks, each the quantity it starts at and the price from there.
bool breaks_of(const std::string &text, std::vector<std::pair<int64_t, int64_t>> *out) {
  // The example above splits at position 11: the first part gives (10000000, 5000), the second,
  // from position 12, gives (0, 6000). Empty text is valid and gives no breaks. A closing `;` is
  // refused, because the loop then meets an empty part without an `@`.
  size_t at = 0;
  while (at <= text.size() && !text.empty()) {
    const size_t semi = text.find(';', at);
    const std::string part =
        trimmed(text.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
    const size_t sign = part.find('@');
    int64_t q = 0, p = 0;
    if (sign == std::string::npos || !scaled(trimmed(part.substr(0, sign)), &q) ||
        !scaled(trimmed(part.substr(sign + 1)), &p))
      return false;
    // Pairs are appended in the order written, without sorting, and the ones already read stay in
    // *out when a later part fails.
    out->emplace_back(q, p);
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  return true;
}

// The breaks into the record: prices and the quantities they start at, each priced per
// `per` (a package text, "1LB").
void put_breaks(memory_module *r, const std::vector<std::pair<int64_t, int64_t>> &breaks,
                int16_t price, int16_t quantity, int16_t package, const std::string &per) {
  for (size_t k = 0; k < breaks.size(); ++k) {
    // Elements count from 1, so pair k goes to element k + 1 of all three fields. That shared
    // number is what ties a price to its quantity and package.
    const auto e = static_cast<int16_t>(k + 1);
    fld_put(r, price, e, std::to_string(breaks[k].second).c_str());
    fld_put(r, quantity, e, std::to_string(breaks[k].first).c_str());
    fld_put(r, package, e, per.c_str());
  }
}

// The seeds in one unit (a pound) into the field, a whole number above 0; nothing when empty.
bool put_seed_count(memory_module *r, int16_t field, const std::string &text) {
  // An empty text succeeds without touching the field, so false always means a bad number and not
  // an absent one.
  if (text.empty()) return true;
  int64_t n = 0;
  if (!parse_decimal(text, 0, &n) || n <= 0) return false;
  fld_put(r, field, 1, std::to_string(n).c_str());
  return true;
}

// Gives 0 when the map has no such number. The keys are upper case, hence the conversion before
// the search.
int64_t account_of(const account_map &accounts, const std::string &number) {
  const auto it = accounts.find(upper(number));
  return it == accounts.end() ? 0 : it->second;
}

// Writes one record a row and notes its address in *items under the upper-case number, which is
// how lots, contracts and orders find their item afterwards. A fault stops at its row; records
// written for earlier rows stay.
bool file_items(int16_t db, const table &t, const account_map &accounts,
                std::map<std::string, int64_t> *items, std::string *error) {
  const uint16_t file = dadfil(db, get_item_table);
  for (const auto &row : t.rows) {
    // The first column is the item number whatever its heading, so a row must have at least one
    // cell. The text in `at` opens the fault messages of this row.
    const std::string number = upper(row[0]), at = t.origin + ": " + number;
    int64_t cost = 0;
    const std::string cost_text = value(t, row, "COST");
    // The comma operator sets *error first and then yields false as the return value; the other
    // fault returns use the same form.
    if (!cost_text.empty() && !scaled(cost_text, &cost))
      return *error = at + ": the cost is no amount: " + cost_text, false;
    std::vector<std::pair<int64_t, int64_t>> breaks;
    if (!breaks_of(value(t, row, "BREAKS"), &breaks))
      return *error = at + ": the breaks are `QUANTITY @ PRICE` with `;` between them", false;
    const std::string per = value(t, row, "PRICE PER");
    // Break prices mean nothing without the package they are priced per, so a row with breaks must
    // name it; a row without breaks may leave it blank.
    if (!breaks.empty() && per.empty()) return *error = at + ": breaks need their PRICE PER", false;
    // The hold frees the record on every way out of the loop body, including the fault returns
    // further down.
    module_hold r(rcalc(db, file));
    if (!r.m) return *error = at + ": no memory", false;
    fld_put(r.m, item_fld::number, 1, number.c_str());
    fld_put(r.m, item_fld::description, 1, value(t, row, "DESCRIPTION").c_str());
    fld_put(r.m, item_fld::package, 1, value(t, row, "PACKAGE").c_str());
    const std::string unit = upper(value(t, row, "UNIT"));
    fld_put(r.m, item_fld::unit, 1, unit.empty() ? "L" : unit.c_str());
    // A blank cost leaves the field unwritten, while a cost of 0 is stored as "0".
    if (!cost_text.empty()) fld_put(r.m, item_fld::cost, 1, std::to_string(cost).c_str());
    if (const std::string codes = upper(value(t, row, "CODES")); !codes.empty())
      fld_put(r.m, item_fld::codes, 1, codes.c_str());
    if (!put_seed_count(r.m, item_fld::seed_count, value(t, row, "SEED COUNT")))
      return *error = at + ": the SEED COUNT is a whole number of seeds a unit", false;
    // The order fixes the elements of the accounts field: 1 inventory, 2 cost of sales, 3 sales.
    const char *const kinds[] = {"INVENTORY", "COST OF SALES", "SALES"};
    for (int16_t e = 1; e <= 3; ++e) {
      const std::string n = value(t, row, kinds[e - 1]);
      const int64_t a = account_of(accounts, n);
      // Only a number that was given and cannot be found is a fault; a blank cell passes.
      if (!n.empty() && !a) return *error = at + ": " + n + " is no account of the table GL", false;
      link(r.m, item_fld::accounts, e, a);
    }
    put_breaks(r.m, breaks, item_fld::price, item_fld::quantity, item_fld::price_package, per);
    const int64_t dma = rcwrt(db, r.m);
    if (!dma) return *error = at + ": the item could not be written", false;
    (*items)[number] = dma;
  }
  return true;
}

// Files each lot with a link to its item, then adds the lot to the item's own list, so the two
// records point at each other. The items must have been written before, since their addresses come
// from the map.
bool file_lots(int16_t db, const table &t, const std::map<std::string, int64_t> &items,
               std::string *error) {
  uint16_t file = 0;
  if (up_define_table(db, lot_table, lot_layout, &file) != up_ok)
    return *error = "the table of the lots could not be defined", false;
  std::map<int64_t, int16_t> lots_of;  // lots an item lists so far
  for (const auto &row : t.rows) {
    const std::string number = upper(row[0]), at = t.origin + ": " + number;
    const auto item = items.find(upper(value(t, row, "ITEM")));
    if (item == items.end())
      return *error = at + ": " + value(t, row, "ITEM") + " is no item of SEEDITEMS", false;
    int64_t cost = 0, stock = 0;
    // Unlike an item's cost, a blank COST or STOCK here counts as 0 and is stored as "0".
    if (!scaled(value(t, row, "COST").empty() ? "0" : value(t, row, "COST"), &cost) ||
        !scaled(value(t, row, "STOCK").empty() ? "0" : value(t, row, "STOCK"), &stock))
      return *error = at + ": COST and STOCK are numbers of at most 4 decimals", false;
    std::vector<std::pair<int64_t, int64_t>> breaks;
    if (!breaks_of(value(t, row, "BREAKS"), &breaks))
      return *error = at + ": the breaks are `QUANTITY @ PRICE` with `;` between them", false;
    const std::string per = value(t, row, "PRICE PER");
    if (!breaks.empty() && per.empty()) return *error = at + ": breaks need their PRICE PER", false;
    const std::string unit =
        upper(value(t, row, "UNIT")).empty() ? "L" : upper(value(t, row, "UNIT"));
    module_hold r(rcalc(db, file));
    if (!r.m) return *error = at + ": no memory", false;
    fld_put(r.m, lot_fld::number, 1, number.c_str());
    link(r.m, lot_fld::item, 0, item->second);
    fld_put(r.m, lot_fld::cost, 1, std::to_string(cost).c_str());
    fld_put(r.m, lot_fld::package, 1, value(t, row, "PACKAGE").c_str());
    fld_put(r.m, lot_fld::cost_unit, 1, unit.c_str());
    fld_put(r.m, lot_fld::unit, 1, unit.c_str());
    fld_put(r.m, lot_fld::stock, 1, std::to_string(stock).c_str());
    if (const std::string c = value(t, row, "COATING"); !c.empty())
      fld_put(r.m, lot_fld::coating, 1, upper(c).c_str());
    if (const std::string tr = value(t, row, "TREATMENT"); !tr.empty())
      fld_put(r.m, lot_fld::treatment, 1, upper(tr).c_str());
    if (!put_seed_count(r.m, lot_fld::seed_count, value(t, row, "SEED COUNT")))
      return *error = at + ": the SEED COUNT is a whole number of seeds a unit", false;
    put_breaks(r.m, breaks, lot_fld::price, lot_fld::quantity, lot_fld::price_package, per);
    const int64_t dma = rcwrt(db, r.m);
    // The lot has to be written before its item is updated, because the item's list needs the
    // address that this write returns.
    if (!dma) return *error = at + ": the lot could not be written", false;
    // The item lists its lots (the invoice finds "ITEM.LOT" through that list).
    memory_module *i = rcredl(db, low_word(item->second), high_word(item->second));
    if (!i) return *error = at + ": its item could not be read", false;
    // The count is raised before use: an item's first lot goes to element 1, its second to element
    // 2. The item is read afresh for each lot, so the links written for earlier rows are kept.
    link(i, item_fld::number, ++lots_of[item->second], dma);
    if (!rcwrtd(db, i)) return *error = at + ": its item could not be written", false;
  }
  return true;
}

// The customer record of a customer's name, read locked; null when it has none.
memory_module *customer_of(int16_t db, int64_t name) {
  // Goes from the name record to the customer record through the address in field 1, element 1. A
  // name of 0 gives null, so the result of find_key can be passed in untested.
  memory_module *n = name ? rcred(db, low_word(name), high_word(name)) : nullptr;
  if (!n) return nullptr;
  const int64_t own = fld_dint(n, 1, 1);
  sb_free_module(n);
  return own > 0 ? rcredl(db, low_word(own), high_word(own)) : nullptr;
}

// Takes the NAMES table, whose names must already be filed. Rows with a blank STATUS are skipped,
// so names that are not customers may stand in the table as long as they have none.
bool file_statuses(int16_t db, const table &t, std::string *error) {
  for (const auto &row : t.rows) {
    const std::string status = value(t, row, "STATUS");
    if (status.empty()) continue;
    memory_module *c = customer_of(db, find_key(db, get_name_table, row[0]));
    if (!c) return *error = t.origin + ": " + row[0] + " has a STATUS but is no customer", false;
    fld_put(c, cust_fld::status, 1, status.c_str());
    if (!rcwrtd(db, c)) return *error = t.origin + ": " + row[0] + " could not be written", false;
  }
  return true;
}

// Appends each row to the lists in its customer's record instead of writing a record of its own. A
// contract therefore needs a name with a customer record behind it.
bool file_contracts(int16_t db, const table &t, const std::map<std::string, int64_t> &items,
                    std::string *error) {
  for (const auto &row : t.rows) {
    const std::string at = t.origin + ": " + row[0];
    const auto item = items.find(upper(value(t, row, "ITEM")));
    if (item == items.end())
      return *error = at + ": " + value(t, row, "ITEM") + " is no item of SEEDITEMS", false;
    int64_t price = 0, taken = 0;
    const std::string price_text = value(t, row, "PRICE"), taken_text = value(t, row, "TAKEN");
    if ((!price_text.empty() && !scaled(price_text, &price)) ||
        (!taken_text.empty() && !scaled(taken_text, &taken)))
      return *error = at + ": PRICE and TAKEN are numbers of at most 4 decimals", false;
    memory_module *c = customer_of(db, find_key(db, get_name_table, value(t, row, "CUSTOMER")));
    if (!c) return *error = at + ": " + value(t, row, "CUSTOMER") + " is no customer", false;
    // The number of item links already there decides the next element: a customer with two entries
    // gets element 3. Every entry must therefore carry an item link, or the next one would land on
    // its elements.
    const int32_t n = fld_dint_count(c, cust_fld::item);
    const auto e = static_cast<int16_t>(n + 1);
    link(c, cust_fld::item, e, item->second);
    // A blank price leaves this element unwritten, which keeps it apart from a price of 0; a blank
    // TAKEN is stored as "0".
    if (!price_text.empty()) fld_put(c, cust_fld::price, e, std::to_string(price).c_str());
    fld_put(c, cust_fld::taken, e, std::to_string(taken).c_str());
    fld_put(c, cust_fld::unit, e, upper(value(t, row, "UNIT")).c_str());
    fld_put(c, cust_fld::item_class, e, upper(value(t, row, "CLASS")).c_str());
    fld_put(c, cust_fld::adjust, e, upper(value(t, row, "ADJUST")).c_str());
    if (!rcwrtd(db, c)) return *error = at + ": the customer could not be written", false;
  }
  return true;
}

// The customer here is looked up as a name only, without asking for a customer record. Lots are
// searched in their table, so file_lots must have run before an order names one.
bool file_orders(int16_t db, const table &t, const std::map<std::string, int64_t> &items,
                 std::string *error) {
  if (seed_define_order_table(db) != up_ok)
    return *error = "the table of the seed orders could not be defined", false;
  const uint16_t file = dadfil(db, seed_order_table);
  for (const auto &row : t.rows) {
    const std::string number = upper(row[0]), at = t.origin + ": " + number;
    const int64_t customer = find_key(db, get_name_table, value(t, row, "CUSTOMER"));
    if (!customer) return *error = at + ": " + value(t, row, "CUSTOMER") + " is no name", false;
    const auto item = items.find(upper(value(t, row, "ITEM")));
    if (item == items.end())
      return *error = at + ": " + value(t, row, "ITEM") + " is no item of SEEDITEMS", false;
    int64_t lot = 0;
    // The lot is optional: a blank cell leaves it at 0 and no link is written, but a lot that is
    // named must exist.
    if (const std::string l = value(t, row, "LOT"); !l.empty()) {
      lot = find_key(db, lot_table, l);
      if (!lot) return *error = at + ": " + l + " is no lot of LOTS", false;
    }
    int64_t ordered = 0, left = 0;
    const std::string ordered_text = value(t, row, "ORDERED"), left_text = value(t, row, "LEFT");
    // The scaled values serve only to check and compare. The record gets the texts as given, so
    // "100.5" is compared as 1005000 but stored as "100.5", unlike the scaled amounts of items and
    // lots.
    if (!scaled(ordered_text, &ordered) || !scaled(left_text, &left) || left > ordered)
      return *error = at + ": ORDERED and LEFT are quantities, LEFT not above ORDERED", false;
    const std::string d = value(t, row, "DATE");
    // The month is taken from the first two characters, the day from positions 3 and 4, the year
    // from position 6 on. Any length other than 10 gives 0, which is refused below just like a 0
    // from the conversion.
    const uint16_t day = d.size() == 10 ? str_date_from_ymd(std::atoi(d.substr(6).c_str()),
                                                            std::atoi(d.substr(0, 2).c_str()),
                                                            std::atoi(d.substr(3, 2).c_str()))
                                        : 0;
    if (!day) return *error = at + ": the DATE is MM/DD/YYYY", false;
    module_hold o(rcalc(db, file));
    if (!o.m) return *error = at + ": no memory", false;
    fld_put(o.m, so_fld::number, 1, number.c_str());
    link(o.m, so_fld::number, 1, customer);
    uint8_t word[2];
    // The day goes in as two raw bytes, low byte first, and not as digits: 0x1234 is stored as 34
    // 12.
    put_u16le(word, day);
    fld_put(o.m, -2, 2, reinterpret_cast<const char *>(word));
    link(o.m, so_fld::item, 1, item->second);
    const std::string package = value(t, row, "PACKAGE"),
                      description = value(t, row, "DESCRIPTION");
    // The text beside the item's address is package and description joined by a colon, as in
    // "50LB:CORN"; the description is also filed alone in its own field.
    fld_put(o.m, so_fld::item, 1, (package + ":" + description).c_str());
    fld_put(o.m, so_fld::description, 1, description.c_str());
    if (lot) link(o.m, so_fld::lot, 1, lot);
    fld_put(o.m, so_fld::ordered, 1, ordered_text.c_str());
    fld_put(o.m, so_fld::left, 1, left_text.c_str());
    fld_put(o.m, so_fld::unit, 1, upper(value(t, row, "UNIT")).c_str());
    fld_put(o.m, so_fld::status, 1, value(t, row, "STATUS").c_str());
    if (!rcwrt(db, o.m)) return *error = at + ": the order could not be written", false;
  }
  return true;
}

}  // namespace

// Ignores case. NAMES is not among these tables although file_seed_records reads its STATUS column
// too.
bool seed_table(const std::string &name) {
  for (const char *t : {"SEEDITEMS", "LOTS", "CONTRACTS", "SEEDORDERS"})
    if (strcasecmp(name.c_str(), t) == 0) return true;
  return false;
}

bool copy_library(const company &c, const fs::path &building, std::string *error) {
  // A company without a product library needs no copy, so this is a success and the folder is not
  // asked for.
  if (c.library.empty()) return true;
  if (c.library_folder.empty())
    return *error = c.library_origin + ": the company carries the " + c.library +
                    " product library: give the folder of its QUINTERA.LIB and RVXWIN.LIB "
                    "(--lib)",
           false;
  for (const char *lib : {"QUINTERA.LIB", "RVXWIN.LIB"}) {
    std::error_code ec;
    const fs::path from = fs::path(c.library_folder) / lib;
    // Overwriting lets the set-up run again on a folder that already has the libraries. With the
    // error code passed in, a failed copy comes back as false with its reason instead of as an
    // exception.
    if (!fs::copy_file(from, building / lib, fs::copy_options::overwrite_existing, ec))
      return *error = from.string() + ": " + ec.message(), false;
  }
  return true;
}

// Runs the steps in the order of their dependencies: items first, as they fill item_at, and lots
// before the orders that may name them. The names must already be in the database, because
// customers are found through their table. Each table is optional, and the first fault ends the
// run.
bool file_seed_records(int16_t db, const company &c, const account_map &accounts,
                       std::string *error) {
  const table *items = named(c, "SEEDITEMS"), *lots = named(c, "LOTS"),
              *contracts = named(c, "CONTRACTS"), *orders = named(c, "SEEDORDERS"),
              *names = named(c, "NAMES");
  // Lots, contracts and orders all refer to items by address, so any of them without SEEDITEMS is
  // refused before anything is written.
  if ((lots || contracts || orders) && !items)
    return *error = "the seed tables need their items (SEEDITEMS)", false;
  std::map<std::string, int64_t> item_at;
  if (items && !file_items(db, *items, accounts, &item_at, error)) return false;
  if (lots && !file_lots(db, *lots, item_at, error)) return false;
  // Depends on NAMES alone, so the status codes are filed even for a company that has no seed
  // tables.
  if (names && !file_statuses(db, *names, error)) return false;
  if (contracts && !file_contracts(db, *contracts, item_at, error)) return false;
  if (orders && !file_orders(db, *orders, item_at, error)) return false;
  return true;
}

}  // namespace demo
