// Test support for the sales invoice: a company with a chart of accounts, customers and items,
// and invoices filed as the invoice's filing files them: the record with its fields and items,
// and its balanced journal entry (sales, cost and inventory, tax, receivable, cash), credit
// invoices negated, cash terms paid at once, voided invoices reversed and marked.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/get.h"
#include "testsupport/item_company.h"

// One line of a test invoice. Quantities and prices have 4 decimals, amounts 2.
struct test_invoice_line {
  int64_t item = 0;  // item record, 0 = a line without item
  const char *description = "";
  int64_t ordered = 0;         // "QO", four implied decimals (shown and kept as "2.5")
  int64_t shipped = 0;         // "QS"
  int64_t price = 0;           // "UP"
  int64_t amount = 0;          // "AM": the line's sales amount
  RelGL sales{};               // "AC"
  int64_t unit_cost = 0;       // cost per unit; with cost and inventory accounts, cost entries
  RelGL cost{};                // "HC"
  RelGL inventory{};           // "HI"
  const char *taxable = "Y";   // "TX"
  int64_t companions[3] = {};  // the item's lot, serial and location records ("IN"+1 to +3)
};

// A test invoice as the screen would file it: amounts as typed (a credit invoice's positive),
// the filing negating them for a credit invoice.
struct test_invoice {
  const char *number;
  int64_t customer = 0;  // name record
  const char *terms = "NET 30";
  uint16_t date = 0;  // day number of "DT"
  std::vector<test_invoice_line> lines;
  int64_t tax = 0;  // "TA"
  RelGL tax_account{};
  RelGL receivable{};    // "TN"
  RelGL cash_account{};  // "CC"
  int64_t cash = 0;      // "CA": cash received on a charged invoice
  const char *po = "";   // "PO"
  const char *tax_code = "";
  uint16_t tax_rate = 0;              // item -18: rate x 100,000
  bool credit = false;                // a credit invoice (flag 0x20, its amounts negated)
  bool voided = false;                // voided after filing: its entry reversed, flag 0x1
  int64_t salesman = 0, ship_to = 0;  // name records
};

struct test_filed_invoice {
  int64_t invoice = 0;  // the invoice record
  int64_t entry = 0;    // its journal entry
};

// An invoice of one line without item: one unit of description at price for amount, not
// taxable, on the sales and receivable accounts given (a screen's default accounts, say).
test_invoice one_line_invoice(const char *number, const char *description, int64_t price,
                              int64_t amount, RelGL sales, RelGL receivable);

// Files the invoice and posts its entry; {0, 0} when either failed (the cause in the log).
// Cash terms (the terms' cash or card bit) take the whole total as received: the receivable
// element carries it on the cash account, and it is stored as paid.
test_filed_invoice file_test_invoice(int16_t db, const test_invoice &inv);

// The company with the invoice table, a sales-tax table, and:
//   accounts 1000 Cash, 1010 Card clearing, 1100 Receivables, 1300 Inventory, 2300 Sales tax,
//   4000 Sales, 4010-0000 Flower sales, 40-9 and 40-0-0000 (masked accounts), 5000 Cost of
//   sales; center .10 East;
//   customers BAKER (Baker Floral, 12 Elm Street, Springfield IL 62701) and CRANE (Crane
//   Gardens);
//   items R100 "Roses by the dozen", B200 "Rose box".
class InvoiceCompany : public ItemCompany {
 protected:
  void SetUp() override;

  // An account or center by its number, as a RelGL with only the account set.
  RelGL gl(const std::string &number) const;
  // The address of a record of the company by its number: an account, a customer's name
  // record, or one of ItemCompany's items and auxiliary records.
  int64_t of(const std::string &number) const;
  // A plain charged invoice of BAKER: two lines (R100 2 x 12.3456 = 24.69 with cost, B200
  // 1 x 5.00, not taxable), tax 2.04 at 8.25 % (jurisdiction "IL").
  test_invoice baker_invoice(const char *number) const;

  std::map<std::string, int64_t> records_;
};
