// The demo company's records beyond its sample tables: the lookups' names, customers, vendors
// and items filed from the sample rows, the G/L accounts' addresses, and what the sales invoice
// reads of the company (tax jurisdictions, exchange table, stored next numbers).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "common/rt/sysbase.h"
#include "tools/demo/demo_company.h"

namespace demo {

// G/L account number (upper case) -> the address of its record.
using account_map = std::map<std::string, int64_t>;

// A record module the set-up made, freed when the hold goes.
struct module_hold {
  memory_module *m;
  explicit module_hold(memory_module *p) : m(p) {}
  ~module_hold() {
    if (m) sb_free_module(m);
  }
  module_hold(const module_hold &) = delete;
  module_hold &operator=(const module_hold &) = delete;
};

// Files one record of the table file with the row's values (column i is field i + 1, element
// 1), and an account type (field 20, element 4) when one is given; its address, 0 when it
// could not be written.
int64_t file_row(int16_t db, uint16_t file, const std::vector<std::string> &row,
                 uint32_t account_type = 0);

// Files the names of "NAMES" (with a customer or vendor record by their KIND, C or V) and the
// items of "ITEMS" into the lookups' tables, the items with the System Defaults' inventory,
// cost and sales accounts, and the employees of "EMPLOYEES" (a name with its payroll record:
// rate, hours, state, accounts, a deduction; data/demo/README.md). true on success; else the fault
// is in *error.
bool file_lookup_records(int16_t db, const company &c, const account_map &accounts,
                         std::string *error);

// Files the demo's quotations and sales orders (company::documents) into the order table as the
// order programs file them: the lines with their items, prices, accounts and open quantities,
// the customer's terms, the receivable account, and for an open order the back-links of its
// items and the items' quantities on sales orders. Needs the names and items filed first.
// true on success; else the fault is in *error, named by the document's source line.
bool file_documents(int16_t db, const company &c, const account_map &accounts, std::string *error);

// Defines the invoice, tax and exchange tables and stores the jurisdictions and the next
// numbers.
bool store_invoice_services(int16_t db, const company &c, const account_map &accounts,
                            std::string *error);

}  // namespace demo
