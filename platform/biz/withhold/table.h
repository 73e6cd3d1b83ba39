// Withholding tables inside the library: one jurisdiction's table as a plain block (copied
// whole into the module a caller gets), the reading and checking of a table file, and the
// module form of a table.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct memory_module;
struct wh_request;

constexpr int wh_max_periods = 26;   // pay-period codes of one jurisdiction
constexpr int wh_max_brackets = 40;  // brackets of one jurisdiction
constexpr int wh_max_formulas = 16;  // taxes given as formulas in one jurisdiction
constexpr int wh_formula_chars = 200;
constexpr int wh_values_count = 100;  // floats of the values area a formula reads (V0 to V99)

// A rate line: employee and employer rates (six decimals) and the annual wage base (cents).
struct wh_rate_line {
  uint8_t given;     // the table has the line
  uint8_t has_base;  // a wage base applies
  int64_t employee;  // rate
  int64_t employer;  // rate
  int64_t base;      // annual wage base, cents
};

struct wh_period {
  char code;         // pay-period letter, upper case
  int32_t per_year;  // pay periods in a year
};

// One bracket of the percentage method: on the annual wage above `over`, `rate`, plus `tax`.
struct wh_bracket {
  int64_t over;  // cents
  int64_t rate;  // six decimals
  int64_t tax;   // cents: tax of the brackets below
};

// A tax given as a formula of the computing program's values (line "formula"): computed by
// asking that program for its values and handing the result back to it (wh_compute).
struct wh_tax_formula {
  uint16_t code;      // wh_code_* of the tax
  uint16_t selector;  // which result it hands back (the employee share, or the employer's)
  char text[wh_formula_chars + 1];
};

// Income-tax method of a table.
enum wh_income_method : uint8_t {
  wh_income_none = 0,      // no income tax
  wh_income_brackets = 1,  // annualized, brackets, back per period
  wh_income_flat = 2,      // a flat rate on the wage
};

// One jurisdiction. Trivially copyable: it travels as bytes inside a memory module.
struct wh_table {
  uint32_t magic;        // wh_table_magic
  uint64_t file_serial;  // which reading of the file it came from (wh_table_serial)
  char code[4];          // "FED" or the state's two letters
  int32_t period_count;
  wh_period periods[wh_max_periods];
  wh_income_method income;
  int64_t flat_rate;  // wh_income_flat
  int64_t allowance;  // annual allowance deducted before the brackets, cents
  int32_t bracket_count;
  wh_bracket brackets[wh_max_brackets];  // ascending by `over`
  wh_rate_line fica, medicare, sdi, su, ot1, ot2, local;
  uint8_t has_eic;
  int64_t eic_rate;     // six decimals
  int64_t eic_ceiling;  // annual, cents
  int32_t formula_count;
  wh_tax_formula formulas[wh_max_formulas];
};
constexpr uint32_t wh_table_magic = 0x54485752;  // "RWHT"

// A table file as read: its jurisdictions, or the first fault.
struct wh_file {
  std::vector<wh_table> tables;
  int32_t fault_line = 0;  // 0 = sound; else the line of the fault
  std::string fault;       // what is wrong there
};

// Reads the text of a table file (lines "keyword values", '#' starts a comment) and checks it
// whole: on a fault, tables is empty and fault_line and fault say where and what.
wh_file wh_parse_tables(const std::string &text);

// The table of code in file, or null.
const wh_table *wh_find_table(const wh_file &file, const char *code);

// A module holding a copy of table (the caller releases it with sb_free_module); null when out
// of memory.
memory_module *wh_table_module(const wh_table &table);
// The table a module holds, copied out; false when the module holds none of ours.
bool wh_table_of(const memory_module *module, wh_table *out);

// Pay periods per year of code (first letter, any case) in table, 0 when not there.
int32_t wh_periods_per_year(const wh_table &table, char code);

// A name of an expression: its value at six decimals into *value; false for a name not known.
using wh_name_lookup = std::function<bool(const std::string &name, int64_t *value)>;
// Evaluates expression (the syntax of wh_formula, names by lookup) at six decimals into *value;
// false with *fault saying why not. checking: only the syntax counts (a division by zero gives
// 0), for a formula read before its values are known.
bool wh_evaluate(const std::string &expression, const wh_name_lookup &lookup, bool checking,
                 int64_t *value, std::string *fault);
// The slot of the values area a formula's name reads ("V0" to "V99", any case), or -1.
int wh_value_slot(const std::string &name);

// The tax of a request given as a formula by table: for each of its formulas of the request's
// tax code, the computing program's values are asked for (its get callback), the formula
// evaluated on them, and the result written to the request's slots and handed to the program
// (its put callback), on the calling thread. Faults are said once; the tax is then 0.
void wh_formula_taxes(const wh_table &table, wh_request &request);

// Says text (msg_show) unless the same key was said before in this process.
void wh_say_once(const std::string &key, const std::string &text);

// Test support: how many times table files were read since the process began.
int64_t wh_file_reads();
