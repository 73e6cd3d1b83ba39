// The time-ticket program (`timecard`), screen program of the screen "TIMETICKET": its handlers,
// the start and the new-ticket state, the totals and overtime split of the lines, and the wage
// codes of a line.
#pragma once
#include <cstdint>
#include <string>

#include "common/rt/sysbase.h"
#include "tt_block.h"

struct PWS;

// Handlers (the screen's function entries and calls by name).
void *tt_version_info();
void tt_ini();
void tt_clear();
void tt_quit();
int32_t tt_times();
void tt_load_wage_codes();
void tt_get_wage_rate();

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
