// The paycheck record: one record of the table "PJ" per filed check, keyed by its check number.
// It keeps the texts of the screen's header and line prompts as they stood when the check was
// filed, the period-end date, a flag word and the link to the time ticket the check was made
// from; no dollar amount. Each amount of the check is one line of the check's transaction-
// journal entry, and the record keeps, per amount, the number of that line (a decimal text, 1
// for the first line; empty or 0: the amount had no line).
#pragma once
#include <cstdint>

struct memory_module;

constexpr char pj_table_name[] = "PJ";
// Index 1: the check number (field 1), blanks trimmed at both ends.
constexpr char pj_number_layout[] = "1/4008/12";
constexpr uint32_t pj_number_length = 10;  // a typed check number is cut to this

namespace pj_field {
// Texts copied from the screen's prompts (element n = line n of a multi-line prompt).
constexpr int16_t number = 1;       // "NO"; 64-bit element 1: the check's transaction-journal entry
constexpr int16_t units = 2;        // "UN": hours or units of the wage lines, hundredths
constexpr int16_t wage_descs = 3;   // "UD"
constexpr int16_t rates = 4;        // "RT": cents times the rate scale of the flag word
constexpr int16_t ticket = 2;       // 64-bit first element: the time ticket, absent when none
constexpr int16_t department = 24;  // "DP"
constexpr int16_t job_text = 25;    // "JB"
constexpr int16_t state = 26;       // "ST"
constexpr int16_t pay_period = 27;  // "PE"
constexpr int16_t pretax_numbers = 32;    // "BL"
constexpr int16_t aftertax_numbers = 33;  // "OL"
constexpr int16_t wage_letters = 35;      // "CD"
constexpr int16_t wage_codes = 36;        // "CM"
constexpr int16_t pretax_letters = 37;    // "PC"
constexpr int16_t contrib_descs = 38;     // "ES"
constexpr int16_t contrib_numbers = 40;   // "EO"
constexpr int16_t accrual_numbers = 41;   // "MW"
constexpr int16_t user0 = 44;             // "#0" to "#9": fields 44 to 53
constexpr int16_t memo = 54;              // "MM"
constexpr int16_t wage_code_list = 55;    // "WC"
constexpr int16_t pretax_w2 = 60;         // "W21"
constexpr int16_t contrib_w2 = 61;        // "W22"
constexpr int16_t aftertax_w2 = 62;       // "W23"

// Line numbers of the transaction-journal entry.
constexpr int16_t wage_lines = 12;    // element n: wage line n
constexpr int16_t fica_line = 13;     // employee FICA
constexpr int16_t fica_er_line = 14;  // employer match, liability
constexpr int16_t sdi_line = 15;
constexpr int16_t fit_line = 16;
constexpr int16_t sit_line = 17;
constexpr int16_t lit_line = 18;
constexpr int16_t aftertax_lines = 19;  // element n: after-tax deduction n
constexpr int16_t tax16_line = 20;
constexpr int16_t su_line = 21;
constexpr int16_t expense_lines = 22;  // elements 1 FICA, 2 Medicare, 3 tax 16, 5 SU, 6 SDI,
                                       // 7 other tax 1, 8 other tax 2 (4 unused)
constexpr int16_t net_line = 23;
constexpr int16_t pretax_lines = 29;  // element n: pre-tax deduction n
constexpr int16_t medicare_line = 30;
constexpr int16_t medicare_er_line = 31;
constexpr int16_t su_er_line = 34;
constexpr int16_t contrib_lines = 39;  // 2n-1 expense, 2n liability of contribution n
constexpr int16_t sdi_er_line = 42;
constexpr int16_t eic_line = 43;
constexpr int16_t ot1_line = 56;
constexpr int16_t ot1_er_line = 57;
constexpr int16_t ot2_line = 58;
constexpr int16_t ot2_er_line = 59;

// The older layout's wage information, turned into wage lines when such a record is shown.
constexpr int16_t old_rate = 5, old_desc = 6, old_rate2 = 7, old_desc2 = 8, old_salary = 9,
                  old_rates = 10, old_descs = 11;

// Raw items.
constexpr int16_t period_end = -2;  // 2 bytes: day number of "ED"
constexpr int16_t flag_word = -4;   // 2 bytes, stored only when nonzero
}  // namespace pj_field

// Bits of the flag word; the others are the "FL" letters' (acc_flags_to_bits).
constexpr uint16_t pj_flag_void = 0x1;
constexpr uint16_t pj_flag_refiled = 0x4;
constexpr uint16_t pj_flag_rate3 = 0x10;  // rates stored with scale 10
constexpr uint16_t pj_flag_rate4 = 0x20;  // rates stored with scale 100
constexpr uint16_t pj_flag_final = 0x100;

// The prompt table: the prompts whose texts a check keeps, with their fields, in the order
// they are copied. All 31 are copied ("#8" and "#9" too).
constexpr int pj_prompt_pairs = 31;

// Defines "PJ" in db (open for writing); kept when already defined. up_ok or the failure.
int32_t pj_define_table(int16_t db);
// The paycheck file of db; 0 when the table is not defined.
uint16_t pj_file(int16_t db);
// The check number index of db (the caller frees it), or null.
memory_module *pj_open_number_index(int16_t db);
// The check filed under number (trimmed, cut to pj_number_length); 0 when none.
int64_t pj_find_number(int16_t db, const char *number);
// The record of a number in index 1 of file, keyed as the checks keep their numbers; 0 none.
int64_t pj_find_in(int16_t db, uint16_t file, const char *number);
// The rate scale a flag word says (1, 10 or 100) and the bits that say a scale.
int64_t pj_rate_scale(uint16_t flags);
uint16_t pj_rate_bits(int64_t scale);
