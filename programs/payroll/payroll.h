// The paycheck program (`payroll`), screen program of the screen "PJ": its handlers, the start
// and the blank check, choosing the employee, and the check-number sequences.
#pragma once
#include <cstdint>
#include <string>

#include "common/rt/sysbase.h"
#include "pj_block.h"

struct PWS;
struct memory_module;

// Handlers (the screen's function entries and calls by name).
void *pj_version_info();
void pj_ini();
int32_t pj_setkey();
void pj_clear();
int32_t pj_savefile();
int32_t pj_view();
void pj_quit();
void pj_name();
int64_t pj_number();
void pj_set_checkno();
void pj_wages();
void pj_disbursements();
void pj_flag();
// The flags of a pre-tax deduction line: a deduction kind adds the exemptions it implies.
void pj_pretax_ded_flag();
// The withholding library's callbacks: the values area asked for (its address in the work
// space's run_result) written from the check, the block's address answered; a result
// (selector in run_result, value in run_value) stored in its slots and shown in its tax prompt.
void *pj_get_ttf_values();
int32_t pj_put_ttf_result();
void pj_did_it_change();
void pj_account();
void pj_pick_wage_code();
int32_t pj_date();
memory_module *pj_mmd(uint16_t database, uint16_t restart);
int32_t pj_superedit_tj();
int32_t pj_say_void();

int32_t payroll_entry();
const sb_export *pj_export_table(uint32_t *count);

// Inside the program
//
// The screen blanked for a new check.
void reset_paycheck(PWS *w, int16_t db);
// Filing: refused while the employee or an account was refused; 0 = not filed.
int32_t pj_file(PWS *w);
// The check on the screen posted as one journal entry (the previous one, tj_rec, replaced): the
// entry's line numbers and its address go into chk_rec, the amounts into the block. -> the
// entry, 0 when nothing was posted (said).
int64_t post_paycheck(PWS *w, int16_t db);
// Most lines a check's entry takes (its end marker not counted).
constexpr int32_t pj_max_entry_lines = 2999;
// Shows the check of chk_mldma; 0 when it could not be read.
int64_t load_paycheck(PWS *w, int16_t db);
// The employee's time ticket not yet paid (mode 0: find it; ticket_mldma, ticket_pay).
// Result 0 when there is no ticket. The ticket's pay and kinds go into the block's totals.
int32_t get_tt(PWS *w, int16_t db, int mode);
// The deduction passes and the wage computation of a check whose employee was just chosen.
void pj_compute(PWS *w, int16_t db);
// The wage computation (the handler `wages` without its event part).
void pj_compute_wages(PWS *w, int16_t db);
// The taxes of the check into the block (the cascade), and shown in their prompts with the net
// pay (calc_taxes).
void pj_tax_cascade(PWS *w, int16_t db);
void pj_calc_taxes(PWS *w, int16_t db);
// The deduction lines of one pass: 0 pre-tax, 1 after-tax, 2 wage items, 3 employer
// contributions.
void pj_deduction_setup(PWS *w, int16_t db, int pass);
// A typed tax amount into its slot, and the net pay with the check's amount in words.
void pj_deductions(PWS *w, int16_t db);
// The handlers `calc_taxes`, `match_fica` and `deductions`.
void pj_calc_taxes_handler();
void pj_match_fica();
void pj_deductions_handler();
// How many times the check's state took another table (test support).
int64_t pj_state_table_loads();
// The check in chk_rec against the search typed into the screen: nonzero when it matches. Until
// the search criteria of checks are compared, only a search without criteria matches.
int32_t pj_match_paycheck(PWS *w, int16_t db);
// The company's "WAGETABLE" record (the caller frees it), or null.
memory_module *pj_wage_table(int16_t db);

// The check-number sequences: the paycheck sequence ("pj", then "cd", sequence 0 at this
// workstation) and an alternate sequence v of "pj" (2 = direct deposit), kept for all
// workstations.
std::string pj_paycheck_number(int16_t db);
std::string pj_sequence_number(int16_t db, int32_t v);

// A record text up to its element's end.
std::string pj_text_of(const char *t);
// A prompt's line as text (up to the element's end); "" when the prompt is 0.
std::string pj_line(uint16_t prompt, uint16_t line = 1);
void pj_put(uint16_t prompt, uint16_t line, const std::string &text);
int64_t pj_link(uint16_t prompt, uint16_t element = 0);
void pj_put_link(uint16_t prompt, uint16_t element, int64_t v);
// An account shown in six places: element 0 and elements 2 to 6 of prompt (six = false), or
// elements first to first + 5 (six = true); the rule of showing: the account always, center 1
// when nonzero, centers 2 to 4 while the center before was nonzero, the job when nonzero.
void pj_show_account(uint16_t prompt, int first, const RelGL &g);
// An account into an account prompt and its companions (one link per prompt, element 0): the
// account and its centers and job, count prompts in all. The net-pay account has four
// companions (its centers; the department follows them on the screen), the others five.
constexpr int pj_net_companions = 5;
void pj_put_companions(uint16_t prompt, const RelGL &g, int count = 6);
