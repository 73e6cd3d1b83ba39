// Sales tax rates (`taxrate`): the company's jurisdictions, each with the rates it had over time
// and the G/L account its tax is posted to. A document takes the jurisdiction of its ship-to
// address, else its customer's, and the rate in force on its date.
#pragma once
#include <cstdint>

// Kept in the table "TAXRATE" of the database (a keyed table of userprefs): one record per
// jurisdiction, field 1 its code (upper case, up to tax_code_max characters) and field 2 its
// periods, one 0xFF-separated line each: "rate;account;start;end", all decimal (the rate in
// ten-thousandths of a percent, start and end day numbers, 0 = open on that side).
constexpr char tax_table_name[] = "TAXRATE";
constexpr char tax_table_layout[] = "1/4008/20";  // index 1: the code
constexpr int32_t tax_code_max = 20;
constexpr int32_t tax_periods_max = 32;  // periods one jurisdiction keeps

// One period of a jurisdiction's rate.
struct tax_rate {
  int64_t rate;     // percent with 4 decimals: 82500 = 8.25 %
  int64_t account;  // mlDMA of the G/L account the tax is posted to
  uint16_t start;   // first day in force, 0 = from always
  uint16_t end;     // last day in force, 0 = still in force
};

enum tax_result : int32_t {
  tax_ok = 0,
  tax_bad_argument = 1,  // null, a code that is blank, too long or holds a separator
  tax_not_found = 2,     // no such jurisdiction, or none of its periods holds the date
  tax_no_table = 3,      // the database has no tax table, or it could not be read or written
  tax_overflow = 4,      // tax_amount: the tax passes the 64-bit range
};

extern "C" {

// The table
//
// Defines the tax table in db (open for writing), as a company database gets it. tax_ok or
// tax_no_table.
int32_t tax_define_table(int32_t db);
// Stores a jurisdiction's periods (count 0 removes it). Periods must not overlap and each ends
// no earlier than it starts (0 = open); refused with tax_bad_argument otherwise.
int32_t tax_store(int32_t db, const char *code, const tax_rate *periods, int32_t count);

// Choosing a rate
//
// The period of code in force on day date into *out.
int32_t tax_find(int32_t db, const char *code, uint16_t date, tax_rate *out);
// The rate of a document: the ship-to's jurisdiction when the ship-to names one (not blank),
// else the customer's. The code chosen goes into chosen (tax_code_max + 1 bytes, may be null).
int32_t tax_choose(int32_t db, const char *ship_to_code, const char *customer_code, uint16_t date,
                   tax_rate *out, char *chosen);
// *tax := base (hundredths) at rate (percent, 4 decimals), rounded half away from zero.
int32_t tax_amount(int64_t base, int64_t rate, int64_t *tax);

}  // extern "C"
