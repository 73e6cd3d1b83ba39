// Exchange rates (`exchange`): the company's home currency, the currency each customer and vendor
// is billed in, a table of rates by date, and the amounts of a document in a foreign currency
// converted between the two. A company that keeps one currency converts nothing: every amount
// stays as it is.
//
// A document in a foreign currency shows every money prompt in the document's currency and the
// prompt after it (its companion) the same amount in home currency. Amounts convert in the one
// fixed-point rule of the programs' money (programs/common/money.h, compiled into this library):
// half away from zero, a result past 64 bits refused.
#pragma once
#include <cstdint>

struct PWS;

// Kept in the table "EXCHANGE" of the database (a keyed table of userprefs, one key part):
// - under a currency code (upper case, up to xch_code_max characters) its rates, one line per
//   date ("day=rate", 0xFF between lines, by day), each rate home units per unit of the
//   currency with 6 decimals (1250000 = 1.25 home units), in effect from its day on;
// - under xch_name_key_lead and a name's record address, the currency that name is billed in.
// The home currency's code is the System Defaults record's setting text xch_home_setting
// (field 2); none there: the company keeps one currency.
constexpr char xch_table_name[] = "EXCHANGE";
constexpr char xch_table_layout[] = "1/4008/10";  // index 1: the key
constexpr char xch_name_key_lead[] = "*N";
constexpr int16_t xch_home_setting = 60;
constexpr int32_t xch_code_max = 8;
constexpr int32_t xch_rates_max = 200;     // dated rates kept per currency
constexpr int64_t xch_rate_one = 1000000;  // the rate of the home currency

enum xch_result : int32_t {
  xch_ok = 0,
  xch_bad_argument = 1,  // null, a code too long or holding a separator, a rate not above 0
  xch_not_found = 2,     // a currency other than the home one without a rate on or before the day
  xch_no_table = 3,      // no exchange table in the database, or it could not be read or written
  xch_overflow = 4,      // the converted amount passes the 64-bit range
  xch_full = 5,          // a currency already keeps xch_rates_max dated rates
};

// The directions of a conversion.
constexpr int32_t xch_home_to_document = 0;
constexpr int32_t xch_document_to_home = 1;

extern "C" {

// The table
//
// Defines the exchange table in db (open for writing). xch_ok or xch_no_table.
int32_t xch_define_table(int32_t db);
// The home currency's code into out (xch_code_max + 1 bytes); "" with one currency.
char *xch_home(int32_t db, char *out);
// Stores currency's rate from day on (rate 0 removes that day's rate). The home currency has
// no rates.
int32_t xch_store_rate(int32_t db, const char *currency, uint16_t day, int64_t rate);
// The dated rates of currency, by day: the first max into days and rates. -> how many it has
// (more than max: the rest left out); -1 for a code that is none or a table that cannot be read.
int32_t xch_rate_list(int32_t db, const char *currency, uint16_t *days, int64_t *rates,
                      int32_t max);
// *rate := the rate of currency in effect on day: the one of the latest day on or before it.
// xch_rate_one for the home currency, a blank code, or a company with one currency.
// xch_not_found when no rate is dated on or before day.
int32_t xch_rate(int32_t db, const char *currency, uint16_t day, int64_t *rate);
// *value converted between currency and home at the rate of day, in place (left as it was on a
// refusal). direction xch_home_to_document or xch_document_to_home.
int32_t xch_convert_currency(int32_t db, const char *currency, uint16_t day, int64_t *value,
                             int32_t direction);
// The currency a customer or vendor (its name record's address) is billed in ("" or the home
// code: home; null removes it).
int32_t xch_set_name_currency(int32_t db, int64_t name, const char *currency);
// That currency into out (xch_code_max + 1 bytes); "" for home, or a name with none.
char *xch_name_currency(int32_t db, int64_t name, char *out);

// A document of a work space
//
// The document of w is billed to name (0: none yet): sets pws7_foreign_currency of w when the
// name's currency is other than home and remembers it, clears both otherwise. 1 when foreign.
int32_t xch_open_document(PWS *w, int32_t db, int64_t name);
// The foreign currency of w's document into out (xch_code_max + 1 bytes); "" when home.
char *xch_document_currency(const PWS *w, char *out);
// w ends (its screen quits): its document currency is forgotten.
void xch_close_document(PWS *w);

// The calling thread's document (its current work space), as the document programs call it:
//
// *value converted between the document's currency and home at the rate of day. 1 done (also
// with no foreign currency: nothing to convert), 0 refused (no rate, past 64 bits).
int32_t xch_convert(int32_t db, uint16_t day, int64_t *value, int32_t direction);
// Filing: 1 when the document's currency has a rate on or before day (or it is home); else the
// message "No exchange rate for CUR on MM/DD/YYYY - enter one in Exchange Rates" is said and 0.
int32_t xch_file_check(int32_t db, uint16_t day);
// The amount typed into prompt's element line is the document's: its companion (prompt + 1)
// gets it in home currency. 1 done, 0 refused (the companion is emptied).
int32_t xch_store_amount(int32_t db, uint16_t day, uint16_t prompt, int16_t line);
// prompt's element line was given a home amount: the companion keeps it and prompt shows it in
// the document's currency. 1 done, 0 refused (both left as they were).
int32_t xch_show_amount(int32_t db, uint16_t day, uint16_t prompt, int16_t line);
// Every element of the money prompts listed trades places with its companion, so that the
// posting reads home amounts (xch_to_home) and the screen shows the document's again after it
// (xch_to_document). An element whose companion is empty gets it converted first; 0 when one
// could not be (nothing is changed then), else 1.
int32_t xch_to_home(int32_t db, uint16_t day, const uint16_t *prompts, int32_t count);
int32_t xch_to_document(int32_t db, uint16_t day, const uint16_t *prompts, int32_t count);
// The same for a screen whose companions do not all follow their prompts: companions[i] is the
// companion of prompts[i] (a 0 in either leaves that pair out).
int32_t xch_pairs_to_home(int32_t db, uint16_t day, const uint16_t *prompts,
                          const uint16_t *companions, int32_t count);
int32_t xch_pairs_to_document(int32_t db, uint16_t day, const uint16_t *prompts,
                              const uint16_t *companions, int32_t count);

}  // extern "C"
