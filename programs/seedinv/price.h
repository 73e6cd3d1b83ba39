// Seed prices: a line's price from a contract price, the quantity breaks of its lot or item and,
// at the site KYV, the site price file; and the price of a variety, coating and treatment from a
// price table in CSV form. Both files live in the company's folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/pws.h"

struct memory_module;

// The price of a seed line into *price_out (0 = none found). The price unit (at most 3
// characters and a NUL written) receives the unit of a given price; the line unit is read after
// that, so a caller that passes one buffer as both gets a given price back in its own unit. A
// given price of 0 or -1 is none; any other is converted in place into the line unit.
void calc_price_line(memory_module *item, memory_module *lot, char *price_unit,
                     const char *line_unit, double quantity, const char *second_class,
                     double *given_price, const char *given_unit, const char *first_class,
                     int64_t *item_dma, int64_t *lot_dma, double *price_out,
                     const char *line_package, uint16_t quantity_prompt, uint16_t item_prompt,
                     uint16_t package_prompt, uint16_t price_prompt);

// The price of the item (its field 1 the variety) with the lot's coating (field 40) and
// treatment (field 31) from the price table `table` + ".CSV"; the unit of the table's prices
// into unit_out (at most 9 characters and a NUL; may be null). The last five arguments are the
// caller's price class, terms, treatment text, day and zone: not read.
void GetPriceFromTable(const char *table, memory_module *item, memory_module *lot,
                       double *price_out, char *unit_out, const char *price_class,
                       const void *terms, const char *treatment, int32_t day, int32_t zone);

// The price of a lot or item for a customer: the customer's contract for the item, else the
// breaks, else the site price file, through calc_price_line with the prompts of w's seed
// invoice block. unit (in/out, 4 bytes at least) receives the unit of a contract price.
double GetSeedPrice(PWS *w, int16_t db, memory_module *record, uint32_t lo, uint32_t hi,
                    memory_module *customer, uint32_t customer_lo, uint32_t customer_hi,
                    double quantity, char *unit, const char *line_package);

// The price files as read and checked whole.
namespace seed_price {

constexpr char site_file_name[] = "prices-kyv.csv";
constexpr int32_t table_line_max = 2000;
constexpr int32_t site_line_max = 499;

// One line of a file: its number (from 1) and its fields, unquoted, trimmed and upper-cased.
struct row {
  int32_t number;
  std::vector<std::string> fields;
  // Field i (from 0), "" past the end.
  const std::string &at(size_t i) const;
  bool blank() const;
  // The line is the marker alone ("COATINGS:"), a spreadsheet's empty cells after it allowed.
  bool is(const char *marker) const;
};

enum class load { ok, missing, refused };

// The fields of one line of CSV: quoted fields may hold commas and doubled quotes; blanks
// around a field go. False with the reason when the line is malformed.
bool split_line(const std::string &line, std::vector<std::string> *fields, std::string *why);

// A plain decimal number ("3.40", "-2", ".5"); an empty text is 0.
bool read_number(const std::string &text, double *value);

// The path of file `name` in database db's company folder, matched without regard to case when
// the exact name is not there; "" when there is no folder or no such file.
std::string company_file(int16_t db, const std::string &name);

// Reads the file at path whole, each line at most max characters: its rows, or the reason the
// file is refused ("row 4: ..." or "cannot be read").
load read_rows(const std::string &path, int32_t max, std::vector<row> *rows, std::string *why);

// A price table: its rows checked (every cell after the first of a line below the header that is
// no marker is a number), else refused with a message naming the table and the row.
load read_table(int16_t db, const std::string &table, std::vector<row> *rows);
// The site price file: its rows checked (fields 2 to 6 of every line not begun with "CONT" are
// numbers), else refused with a message.
load read_site_file(int16_t db, std::vector<row> *rows);

}  // namespace seed_price
