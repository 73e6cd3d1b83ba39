// The time-ticket program's data block (one per work space, in the program's slot, made by
// `ini_G_tt`), its prompt labels and the header map of the columns it files and shows.
#pragma once
#include <cstdint>

#include "common/get.h"
#include "common/rt/search.h"

struct PWS;
struct memory_module;

// The screen's labels in lookup order; tt_block::pmt holds their prompt numbers (0 when the
// screen lacks one).
enum tt_label : uint16_t {
  tt_c0,  // "#0" .. "#9": carried line columns
  tt_c1,
  tt_c2,
  tt_c3,
  tt_c4,
  tt_c5,
  tt_c6,
  tt_c7,
  tt_c8,
  tt_c9,
  tt_bang,        // "!": its start value is put back for every new ticket
  tt_date,        // "@D": work date
  tt_time,        // "@T": time of day
  tt_status,      // "@": mode text
  tt_block_name,  // "#": the employee's name block
  tt_M,           // "#M"
  tt_SD,
  tt_ED,
  tt_DT,
  tt_UN,
  tt_RT,
  tt_TH,
  tt_NM,
  tt_CA,
  tt_FL,
  tt_GL,
  tt_TF,
  tt_TT,
  tt_DS,
  tt_CH,
  tt_CD,
  tt_WC,
  tt_TW,
  tt_CW,
  tt_FI,
  tt_JCS,
  tt_JAM,
  tt_GJ,
  tt_JBD,
  tt_JCG,
  tt_JSG,
  tt_AD,
  tt_label_count
};
static_assert(tt_label_count == 42);
extern const char *const tt_labels[tt_label_count];

// Prompts that handlers address by number: the screen keeps them there.
namespace tt_prompt {
constexpr uint16_t NM = 9, SD = 10, ED = 11, FI = 12, CH = 14, DT = 16, WC = 17, TF = 21, TT = 22,
                   UN = 23, RT = 24, CD = 25, CW = 26, DS = 27, GL = 29, TH = 38, FL = 40;
constexpr uint16_t choice_first = 52, choice_last = 61;  // choice-dependent search flags
}  // namespace tt_prompt

// One pair of the header map: a column of the screen and the record field it is filed in.
struct tt_column {
  tt_label label;
  int16_t field;
};
constexpr uint16_t tt_header_pairs = 23;
extern const tt_column tt_header_map[tt_header_pairs];

// An error mark a prompt leaves for filing to refuse: set, and where.
struct tt_mark {
  int16_t set;
  uint16_t prompt;
  uint16_t line;
};

struct tt_block {
  uint16_t pmt[tt_label_count];          // "#0".."#9", then "!" .. "AD" as tt_label
  int64_t ticket_dma;                    // 0 = a new ticket
  memory_module *ticket_rec;             // the ticket as read, or none
  srch_state search;                     // the search library's state (srch_init)
  memory_module *scratch;                // rctmp
  RelGL labor_acct, wip_acct, ovh_acct;  // wip_acct's first link -1: not loaded
  int64_t rate_divisor;                  // 1, 10 or 100 (two, three or four rate decimals)
  int64_t pay_rate, cost_rate, burden_rate, charge_rate;  // cents per hour, scaled as rate texts
  int32_t ot_day_limit, dt_day_limit, ot_week_limit;      // hundredths of an hour; -1 = never
  uint32_t base_code_bits;  // the pay-code bits of the employee's regular lines
  struct {
    uint16_t count;
    uint16_t prompts[100];
    uint16_t fields[100];
  } header_map;
  tt_mark name_error, account_error, time_error, date_error;
  uint16_t changed;                       // the shown ticket is being edited
  uint16_t reset_count;                   // new tickets made
  uint16_t work_day;                      // the work date (day number)
  uint16_t refile_warned;                 // the paycheck warning of filing was shown
  char period_start[12], period_end[12];  // last period start and end typed
  char default_line_date[12];
  char bang_text[100];  // start value of "!"
  char employee_rate[20];
  char employee_salary[20];
  char labor_acct_text[42];
  char default_desc[40];
  char salary_hours[20];
  char work_date[10];  // MMDDYYYY
  char default_category[20];
  char kept_journal_number[40];

  // What the program keeps while the screen runs: its settings (read at each start), the
  // System Defaults record (held from start to quit), the labor-charge rate the prompts use, and
  // the work space's last-document keys while a ticket handed over by another screen is shown.
  struct {
    char burden[40];
    int64_t labor_charge;  // "LABORCHARGE", cents (two decimals); 0 when empty
    bool use_wip;          // "USEWIP": anything but "N"
    bool decimal_time;     // "TIMETICKET DECIMAL TIME" = "Y"
    memory_module *defaults;
    int64_t charge_in_use;
    bool saved_keys;
    char saved_doc_key[100];
    char saved_doc_key2[100];
    int16_t saved_doc_flag;
    bool leaving;            // the user let the changes go: the end's quit asks nothing more
    uint16_t flags_as_read;  // the flag word of the ticket being filed again, as it was read
  } program;
};

// The block of the work space's slot; null when none was made.
tt_block *tt_block_of(PWS *w);
