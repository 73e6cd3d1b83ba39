// The time-ticket program (`timecard`), screen program of the screen "TIMETICKET": its handlers,
// the start and the new-ticket state, the prompts and the employee's pay values, the search
// through the filed tickets and showing one, the totals and overtime split of the lines, and
// the wage codes of a line.
#pragma once
#include <cstdint>
#include <string>

#include "common/rt/sysbase.h"
#include "tt_block.h"

struct PWS;
struct memory_module;

// Handlers (the screen's function entries and calls by name).
void *tt_version_info();
void tt_ini();
void tt_clear();
void tt_quit();
int32_t tt_times();
void tt_load_wage_codes();
void tt_get_wage_rate();
int32_t tt_next();
int32_t tt_previous();
int32_t tt_group();
int32_t tt_setkey();
int32_t tt_view();
int32_t tt_delet();
int32_t tt_file();
int32_t tt_did_it_change();
memory_module *tt_mmd(int32_t restart);
int32_t tt_names();
int32_t tt_account();
int32_t tt_dates();
int32_t tt_category();
int32_t tt_cd();
int32_t tt_rate();

int32_t timecard_entry();
const sb_export *tt_export_table(uint32_t *count);

// Inside the program
//
// The screen into the new-ticket state.
void ticket_new(PWS *w);
// Reads the ticket of the block's ticket_dma and shows it (not for editing); false when it could
// not be read.
bool ticket_show(PWS *w);
// The ticket's totals into "TH" and "TW"; on the hours prompt the overtime offers of the day and
// the week, each making an overtime line when taken.
void ticket_check_overtime(PWS *w);
// Moves `hours` (hundredths) of the current line into a new line after it, at the rate times
// multiplier / 10, with the pay-code letters given.
void ticket_split_line(PWS *w, int64_t hours, int64_t multiplier, const char *letters);

// Steps through the ticket index ('N' on, 'P' back) to the next ticket the search criteria
// accept and shows it, or ('G') lists every one of them and shows the one chosen; nothing
// found starts a new ticket after saying so. 1 when a ticket is shown.
int32_t ticket_search_step(PWS *w, char letter);
// probe 0: nonzero when the ticket holds every search criterion (all do without criteria).
// probe 1: 0 when the current prompt can be a search key, 1 when not.
int32_t ticket_matches(PWS *w, memory_module *ticket, int32_t probe);
// The user begins to change the shown ticket: it is read again for change (the edit right and
// its lock), and what was typed into the current prompt put back; refused, it stays shown as
// filed without the change.
void ticket_begin_edit(PWS *w);
// Takes back a filed ticket's labor posting (its jobs' lists, its journal record and entry);
// the journal number is kept for the next posting.
void ticket_unpost(PWS *w, int16_t db);
// 1 when the ticket on the screen may not be filed (said, the cursor on the prompt and line
// that failed), else 0.
int32_t ticket_check(PWS *w, int16_t db);
// The screen into the record ticket_rec: written once (its address into ticket_dma), then its
// line values, period and flag word, and the labor posting when a line has a job. False when a
// write or the posting failed.
bool ticket_build(PWS *w, int16_t db);
// The labor of the ticket's job lines posted to the jobs: a journal record, one entry of three
// lines per job line, the ticket on each job's list. False when a write or the entry failed.
bool ticket_post_labor(PWS *w, int16_t db);
// With work in process in use: true when neither the job nor a setting gives the account.
bool tt_job_wip_missing(tt_block *b, int16_t db, int64_t job);

// The employee's pay values from his payroll record (null: none) into the block.
void tt_load_employee(tt_block *b, memory_module *pay);
// A burden text ("+v", "*v", or a rate; two decimals) as a rate over the employee's base.
int64_t tt_burden_of(const tt_block *b, const std::string &text);
// The salary as an hourly rate (salary x 100 / salary hours), 0 without hours.
int64_t tt_salary_base(const tt_block *b);
// A category item's cost rate (its unit cost, four decimals) and labor-charge rate (its price
// / 100).
int64_t tt_item_cost(memory_module *item);
int64_t tt_item_charge(memory_module *item);
// The rate multiplier of pay-code bits, in tenths: 15 overtime, 20 double, 30 premium, else 10.
int64_t tt_multiplier(uint32_t code);
// "JAM" and "JCS" of a line from its hours, pay code and the block's rates.
void tt_line_amounts(PWS *w, uint16_t line);
// After a line's times: its default account and its amounts.
void tt_time_defaults(PWS *w, uint16_t line);
// v / d rounded (sb_div_round); v when d is 0. A decimal text's value.
int64_t tt_div(int64_t v, int64_t d);
int64_t tt_number(const std::string &text);

// The three limits of the setting "OVE" ("day/double/week", hundredths of an hour; -1 never).
struct tt_limits {
  int32_t ot_day, dt_day, ot_week;
};
tt_limits tt_parse_limits(const char *setting);

// Flag letters of bits, and bits of letters, as wide as the access library keeps them.
std::string tt_letters(uint32_t bits, const char *others = "");
uint32_t tt_bits(const char *letters);

// A prompt's line as text (up to the element's end); "" when the prompt is 0.
std::string tt_line(uint16_t prompt, uint16_t line);
void tt_put(uint16_t prompt, uint16_t line, const std::string &text);
