// Exchange rates (`exchange`): the company's home currency and the rate of each other currency,
// converting document amounts between the two. A company that keeps one currency converts
// nothing: every amount stays as it is.
#pragma once
#include <cstdint>

// Kept in the table "EXCHANGE" of the database (a keyed table of userprefs): field 1 a currency
// code (upper case, up to ex_code_max characters), field 2 its rate as a decimal text: home
// units per unit of the currency, with 6 decimals (1250000 = 1.25 home units). The home
// currency's code is stored under the key ex_home_key.
constexpr char ex_table_name[] = "EXCHANGE";
constexpr char ex_table_layout[] = "1/4008/10";  // index 1: the currency
constexpr char ex_home_key[] = "*HOME";
constexpr int32_t ex_code_max = 8;
constexpr int64_t ex_rate_one = 1000000;  // the rate of the home currency

enum ex_result : int32_t {
  ex_ok = 0,
  ex_bad_argument = 1,  // null, a code too long or holding a separator, a rate not above 0
  ex_not_found = 2,     // a currency other than the home one without a rate
  ex_no_table = 3,      // no exchange table in the database, or it could not be read or written
  ex_overflow = 4,      // the converted amount passes the 64-bit range
};

extern "C" {

// Defines the exchange table in db (open for writing). ex_ok or ex_no_table.
int32_t ex_define_table(int32_t db);
// The home currency (code "" or null: the company keeps one currency, the default).
int32_t ex_set_home(int32_t db, const char *code);
// The home currency's code into out (ex_code_max + 1 bytes); "" with one currency.
char *ex_home(int32_t db, char *out);
// Stores currency's rate (0 removes it). The home currency's own rate cannot be stored.
int32_t ex_store_rate(int32_t db, const char *currency, int64_t rate);
// *rate := currency's rate; ex_rate_one for the home currency, a blank code, or a company
// with one currency (no table or no home currency).
int32_t ex_rate(int32_t db, const char *currency, int64_t *rate);
// *home := amount of currency in home units; *foreign := a home amount in currency. Both
// round half away from zero (hundredths stay hundredths).
int32_t ex_to_home(int32_t db, const char *currency, int64_t amount, int64_t *home);
int32_t ex_from_home(int32_t db, const char *currency, int64_t amount, int64_t *foreign);

}  // extern "C"
