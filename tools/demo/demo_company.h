// The demo company: its text sources (data/demo, see data/demo/README.md) read and checked, and
// a company folder made from them: one data database with the store tables, the System
// Defaults, the colour scheme, the company's settings and the sample tables.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// One sample table: its name, the layout of index 1 and its rows (column i is field i + 1).
// The table "GL" holds the company's G/L accounts (columns NUMBER and DESCRIPTION); the rows of
// "NAMES" and "ITEMS" are also filed as the lookups' names, customers, vendors and items
// (data/demo/README.md names the columns read).
struct table {
  std::string name;
  std::string layout;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::string origin;  // "file" of the source, for messages
};

// A sales-tax jurisdiction: its code, rate (percent with 4 decimals: 72500 = 7.25 %) and the
// number of the G/L account its tax is posted to.
struct tax_jurisdiction {
  std::string code;
  int64_t rate = 0;
  std::string account;
};

// A stored next number of a screen (the invoice's "si"): screen, label, the number.
struct next_number {
  std::string screen, label, value;
  std::string origin;  // "file:line" of its source line, for messages
};

// What a user of the company may do: his access mask, rights entries (class, item, bits) and
// option entries (class, bits).
struct user_rights {
  std::string name;
  uint32_t access = 0;
  std::vector<std::array<uint32_t, 3>> rights;
  std::vector<std::array<uint32_t, 2>> options;
};

// One line of a demo order or quotation (orders.txt): the item, the quantity ordered and what
// of it has shipped already (an order's; the rest is open), with four implied decimals, and the
// unit price with four (-1: the item's own).
struct document_line {
  std::string item;
  int64_t ordered = 0, shipped = 0;
  int64_t price = -1;
  std::string origin;  // "file:line" of its source line, for messages
};

// A sales order or quotation of the demo (orders.txt). Dates are day numbers (0 = none).
// `expires` is a quotation's, the rest of the header an order's: the ship date, the day it was
// last invoiced, its cycle code and the invoices it still has to make (-1: no end).
struct document {
  bool quote = false;
  std::string number, customer, po, cycle;
  uint16_t date = 0, expires = 0, ship_date = 0, last_invoiced = 0;
  int64_t cycles = -1;
  std::vector<document_line> lines;
  std::string origin;  // "file:line" of its first line
};

// A dated exchange rate: home units per unit of the currency, 6 decimals, from day on.
struct exchange_rate {
  std::string currency;
  uint16_t day = 0;
  int64_t rate = 0;
};

// A financial statement form (finforms.txt), filed into the table "FINFORM": its name, title and
// flag letters, its columns (heading, kind "2" balance or "4" period, flag letters, formula), its
// lines (accounts (one or a range), text, level, flag letters, row formula) and its conditional
// formulas (target, condition letters, formula).
struct statement_form {
  std::string name, title, flags;
  std::vector<std::array<std::string, 4>> columns;
  std::vector<std::array<std::string, 5>> lines;
  std::vector<std::array<std::string, 3>> conditions;
  std::string origin;  // "file:line" of its `form` line
};

// A time ticket of the demo (tickets.txt): the employee's code, the pay period (day numbers)
// and its lines: the day, hours (hundredths), rate (cents; -1: the employee's own times the
// code's factor), pay-code letters, wage code, labor category, G/L account and description.
struct ticket_line {
  uint16_t day = 0;
  int64_t hours = 0, rate = -1;
  std::string code, wage_code, category, account, description;
  std::string origin;  // "file:line" of its source line, for messages
};
struct time_ticket {
  std::string employee;
  uint16_t start = 0, end = 0;
  std::vector<ticket_line> lines;
  std::string origin;  // "file:line" of its `ticket` line
};

struct company {
  std::string name;  // the database is name + ".DB"
  // The product library the company carries in its folder ("seed": the seed installation's,
  // whose "SI" and "POS" are the seed invoice's); empty: the one beside the program.
  std::string library;
  std::string library_origin;  // "file:line" of its `library` line
  // Where the built product libraries of `library` are (QUINTERA.LIB and RVXWIN.LIB), given on
  // the builder's command line.
  std::string library_folder;
  std::vector<std::pair<std::string, std::string>> settings;  // key, value
  std::vector<tax_jurisdiction> taxes;
  std::vector<exchange_rate> rates;
  std::vector<std::pair<std::string, std::string>> name_currencies;  // name code, currency
  std::vector<next_number> numbers;
  std::vector<user_rights> users;
  std::vector<std::pair<int, std::string>> defaults_texts;     // element of field 2, text
  std::vector<std::pair<int, int64_t>> defaults_links;         // element of field 1, value
  std::vector<std::pair<int, std::string>> defaults_accounts;  // element of field 1, the
                                                               //   address of this G/L account
  std::string scheme_name;
  std::vector<std::string> scheme_colours;  // one per scheme element, in the elements' order
  std::vector<table> tables;
  std::vector<document> documents;  // in the order of their sources
  std::vector<statement_form> forms;
  std::vector<time_ticket> tickets;  // tickets.txt, in their order
  // Files copied into the company folder: the name there, the source's path (relative to the
  // sources' folder until read_sources resolves it) and where it was given; a report form has
  // "{folder}" in it made the company folder.
  struct copied_file {
    std::string name, source, origin;
    bool form = false;
  };
  std::vector<copied_file> files;
};

// Most elements a System Defaults field takes from the sources.
constexpr int max_defaults_element = 999;
// Longest company name: it becomes a file name.
constexpr size_t max_company_name = 8;

// A decimal text ("7.25", "-3", ".5") as a whole number with `decimals` implied (72500 for 4);
// false for a text that is no such number or has more decimals.
bool parse_decimal(const std::string &s, int decimals, int64_t *out);

// Reads the sources of folder (company.txt, defaults.txt, scheme.txt, orders.txt and every
// other *.txt that starts with a `table` line), then checks what the orders name against the
// rest: customers, items and the stored next numbers. Every fault is added to errors as
// "file:line: text"; true when there is none.
bool read_sources(const std::string &folder, company *out, std::vector<std::string> *errors);

// The same for one source's text (name is used in the messages and says which kind it is:
// "company.txt", "defaults.txt", "scheme.txt", "orders.txt", else a table), without the checks
// across sources.
bool read_source(const std::string &name, const std::string &text, company *out,
                 std::vector<std::string> *errors);

// The checks across sources of read_sources: each order's customer is a customer of "NAMES",
// each line's item an item of "ITEMS" that is neither a kit nor a serial item, and the stored
// next numbers of the orders ("so so") and quotations ("quote qn") come after every number
// the documents use. true when every one holds.
bool check_documents(const company &c, std::vector<std::string> *errors);

// Makes the company folder `folder` from c. The folder is built whole under a temporary name
// beside it and renamed at the end, so a failed build leaves nothing half-made; an existing
// folder is refused unless replace is set (it is then swapped out only once the new one is
// whole). true on success; else the fault is in *error.
bool make_company(const company &c, const std::string &folder, bool replace, std::string *error);

}  // namespace demo
