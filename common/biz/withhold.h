// Payroll withholding (`withhold`): the tax tables of a company, read from its text file
// "WITHHOLD.TXT" (data/withhold/README.md gives the format), the computation of one tax per
// request for the paycheck program, the deduction formulas, and the library's state block in
// the work space (slot lib_slot::withhold). No tax figure lives in the code: every rate,
// bracket and wage base comes from the file.
//
// Amounts are 64-bit cents; rates are fractions with six decimals (wh_rate_one = 100 percent);
// every division rounds half away from zero (rt/rounding.h). No floating point, but for the
// values area of a formula tax, which the paycheck programs fill with floats (taken back to
// whole cents at once).
#pragma once
#include <cstdint>

struct memory_module;
struct PWS;

constexpr int64_t wh_rate_one = 1000000;          // a rate of 1 (100 percent)
constexpr char wh_table_file[] = "WITHHOLD.TXT";  // in the company's folder (db_folder)

// Tax codes of a request, one per call of wh_compute.
constexpr uint16_t wh_code_fit = 2;        // federal income tax: brackets of the table in use
constexpr uint16_t wh_code_fica = 4;       // social security, employee and employer
constexpr uint16_t wh_code_medicare = 8;   // Medicare, employee and employer
constexpr uint16_t wh_code_tax16 = 16;     // no table line: always 0
constexpr uint16_t wh_code_sit = 32;       // state income tax: brackets or flat rate
constexpr uint16_t wh_code_sdi = 64;       // state disability
constexpr uint16_t wh_code_lit = 128;      // local income tax
constexpr uint16_t wh_code_su = 256;       // state unemployment
constexpr uint16_t wh_code_eic = 512;      // earned-income credit
constexpr uint16_t wh_code_custom = 1024;  // the employee's own computation: always 0
constexpr uint16_t wh_code_ot1 = 2048;     // other state tax 1
constexpr uint16_t wh_code_ot2 = 4096;     // other state tax 2

// The request of one tax (the paycheck program's tax_request), in the order of its documented
// layout; the original offsets in the comments. The caller fills it once per paycheck and then
// changes it field by field; wh_compute reads it and writes the result slots of its tax code.
struct wh_request {
  const memory_module *cur_table;  // 0: the table in use: federal, or the state's from code 32
  const memory_module *fed_table;  // 4: the federal table
  uint32_t tax_flags;              // 8: the employee's status flags
  uint16_t tax_code;               // 12: wh_code_* of this call
  int64_t wage;                    // 16: wage of this tax for this paycheck
  int64_t current;                 // 24: in: the employee amount now; code 1024: its result
  int64_t current_er;              // 32: in: the employer amount now
  int64_t ytd_wage;                // 40: year-to-date wage of this tax (before this paycheck)
  int64_t ytd_eic;                 // 48
  int64_t ytd_fica;                // 56
  int64_t ytd_medicare;            // 64
  int64_t ytd_tax16;               // 72
  int64_t ytd_su;                  // 80
  int64_t ytd_ot1;                 // 88
  int64_t ytd_ot2;                 // 96
  int64_t ytd_su_er;               // 104
  int64_t ytd_ot1_er;              // 112
  int64_t ytd_ot2_er;              // 120
  int64_t ytd_sdi;                 // 128
  // 136, 140, 144: links 0 of the caller's default accounts 13, 14 and 15 (the SD line's). They
  // are entries of one row of 26 accounts of six 64-bit links each; OT1 takes its three
  // accounts from entries 19 to 21 of that row and OT2 from entries 22 to 24 (wh_state).
  int64_t *sdi_account;
  int64_t *sdi_er_account;
  int64_t *sdi_expense_account;
  // Result slots, loaded by the caller with its current amounts; wh_compute writes those of
  // the request's tax code.
  int64_t fica_amt;         // 152: code 4
  int64_t fica_er_amt;      // 160: code 4
  int64_t medicare_amt;     // 168: code 8
  int64_t medicare_er_amt;  // 176: code 8
  int64_t tax16_amt;        // 184: code 16
  int64_t sdi_amt;          // 192: code 64
  int64_t sdi_er_amt;       // 200: code 64
  int64_t su_amt;           // 208: code 256
  int64_t ot1_amt;          // 216: code 2048
  int64_t ot2_amt;          // 224: code 4096
  int64_t su_er_amt;        // 232: code 256
  int64_t ot1_er_amt;       // 240: code 2048
  int64_t ot2_er_amt;       // 248: code 4096
  int64_t fit_amt;          // 256: code 2
  int64_t sit_amt;          // 264: code 32
  int64_t lit_amt;          // 272: code 128
  int64_t eic_amt;          // 280: code 512
  const char *pay_period;   // 288: pay-period code (its first letter counts)
  char *wage_codes;         // 292: 100 bytes: prompt "CD" (filled for code 64)
  char *units;              // 296: 200 bytes: prompt "UN"
  char *rates;              // 300: 200 bytes: prompt "RT"
  char *wage_code_names;    // 304: 200 bytes: prompt "CM"
  uint16_t std_hours;       // 308: standard hours per pay period (hundredths)
  int64_t ticket_mldma;     // 312: the time ticket the paycheck is made from, 0 = none
  uint16_t one;             // 320: always 1
  void *module_data;        // 324: the caller's module data block (not read)
};

// Three accounts of six links (account, centers 1 to 4, job): an OT line's employee, employer
// and expense accounts.
struct wh_accounts {
  int64_t links[18];
};

// The library's state block in the work space's slot lib_slot::withhold, made zero-filled from
// the work space's heap the first time the library runs there.
struct wh_state {
  int64_t fica_rate;               // 1840: FICA employee rate; 0 = no table computed yet
  int64_t fica_er_rate;            // 1848: FICA employer rate
  int64_t medicare_rate;           // 1856: Medicare employee rate
  int64_t medicare_er_rate;        // 1864: Medicare employer rate
  uint32_t paycheck_words[105];    // 1872: cleared by the caller for each paycheck; unused here
  const wh_accounts *ot_accounts;  // 2480: the accounts of the last OT1 or OT2 computed
  wh_accounts ot_block;            // what ot_accounts points at once set
  uint32_t accruals;               // wh_accrual calls made for this work space
  char accrual_code[16];           // the deduction code of the last of them
};

// Quantities of a deduction formula, in the order of wh_formula's array; amounts in cents,
// hours in hundredths. The names a formula uses are those of wh_quantity_names.
enum wh_quantity : int {
  wh_q_reg,          // REG: regular pay
  wh_q_ot,           // OT: overtime pay
  wh_q_salary,       // SALARY: salary pay
  wh_q_gross,        // GROSS: gross pay
  wh_q_pretax,       // PRETAX: pre-tax deductions
  wh_q_hours,        // HOURS: regular and overtime hours
  wh_q_ytd_gross,    // YTDGROSS: year-to-date gross with this paycheck
  wh_q_net,          // NET: net pay before deductions
  wh_q_reg_hours,    // REGHRS: regular hours
  wh_q_ot_hours,     // OTHRS: overtime hours
  wh_q_other_hours,  // OTHHRS: sick, vacation, holiday and other hours
  wh_quantity_count,
};
extern const char *const wh_quantity_names[wh_quantity_count];

extern "C" {

// Tables
//
// Loads the tables of jurisdiction ("FED" or a two-letter state) of database db from its
// company's "WITHHOLD.TXT", checked whole (a fault is said as "file:line: text" and nothing of
// that file is used). Every call sets *federal to the federal table (null when there is none);
// it stays the library's, for as long as the process runs. For a state, *state gets that
// state's table, a module the caller releases with sb_free_module, or null when the file has
// no such state (said once); when *state already holds that state's table from the same file
// it is kept as it is (*state must be null or a module the caller still holds). "FED" leaves
// *state as it was. A file that has not changed since it was last read is not read again; a
// database without a company folder has no tables (said once). 1 = the jurisdiction's table
// was found, 0 = not.
int32_t wh_load_table(int32_t db, const char *jurisdiction, const memory_module **federal,
                      memory_module **state);

// Computes the tax of request->tax_code on request->wage with request->cur_table (a null
// table computes 0) and writes the code's result slots; codes the table has no line for give
// 0. A tax the table gives as a formula is computed from the values of the program computing
// the paycheck (the work space's prog_name: "PJ" or "PAYBATCH"), asked for through its get
// callback and handed back through its put callback, on the calling thread (run_result and
// run_value of its work space). Also keeps the federal table's FICA and Medicare rates in the
// calling work space's wh_state, and for OT1 and OT2 the line's accounts
// (wh_state::ot_accounts). 1 = computed, 0 = nothing to compute from (no request, an unknown
// code), the slots then untouched.
int32_t wh_compute(int32_t db, wh_request *request);

// Evaluates a deduction formula: decimal numbers, the names of wh_quantity_names (any case),
// + - * / and brackets, each step at six decimals rounded half away from zero. A "!" ends the
// formula; the text after it is a description and follows the value into the result. The
// value goes into result (at most max characters) as cents with up to six decimals
// ("1250.25", "25", "-3.5"). formula and result may be the same buffer (copy, then, holds the
// formula). The employee record is not read. A formula that does not read (an unknown name, a
// division by zero, a value past 64 bits, bad syntax) gives an empty result and a message
// naming the formula; so does an empty formula, without the message. The state sick-leave
// accruals ("CA-SICK", "AZ-SICK"), which the caller works out itself, give an empty result
// without a message. 1 = a value, 0 = an empty result.
int32_t wh_formula(const memory_module *employee, const int32_t quantities[wh_quantity_count],
                   const char *formula, const char *copy, char *result, int32_t max);

// The calling thread's work space's state block, made when it has none; null when there is no
// work space.
wh_state *wh_state_here();
// The state block of work space w (made when it has none); null without w.
wh_state *wh_state_of(PWS *w);

// Accrues leave of the deduction code (a state sick-leave code such as "CA-SICK1") for the
// employee's payroll record, on work space w: the time ticket asks for it when a line's pay
// code is sick pay, with hours and amount 0 (the accrual works from the employee's record).
// The accrual itself is outside this stand-in: it keeps the call (wh_state::accruals and
// accrual_code) and changes nothing. 1 = taken, 0 = no work space or no code.
int32_t wh_accrual(PWS *w, const memory_module *employee, int64_t hours, int64_t amount,
                   const char *code);

}  // extern "C"
