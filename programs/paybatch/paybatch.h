// The batch paycheck program (`paybatch`), screen program of the screen "PAYBATCH": many
// employees paid in one run through a work file of paycheck images. Its start and end, its data
// block, the prompt numbers its handlers share, and the work file.
#pragma once
#include <cstdint>
#include <string>

#include "common/get.h"
#include "common/rt/sysbase.h"
#include "pb_image.h"
#include "programs/common/tax_engine.h"

struct PWS;
struct memory_module;

// Prompts by number: the screen "PAYBATCH" keeps them there.
namespace pb_prompt {
constexpr uint16_t status = 4;  // the employee being computed, "Filing..." while filing
constexpr uint16_t work_date = 5, time_of_day = 6;
constexpr uint16_t check_date = 8;  // its 64-bit values: the tickets still to pay (computing)
constexpr uint16_t pay_end = 9;
constexpr uint16_t check_number = 10;
constexpr uint16_t department = 11;
constexpr uint16_t frequency = 12;  // first character
constexpr uint16_t state = 13;      // two characters
constexpr uint16_t cash_account = 14;
constexpr uint16_t direct_deposit = 15;
constexpr uint16_t employee = 18, final_paycheck = 19, employee_field2 = 20, memo = 21;
constexpr uint16_t wage_units = 22, wage_rate = 23, wage_flags = 24, wage_code = 25,
                   wage_description = 26;
constexpr uint16_t distribution_amount = 27, distribution_account = 28;  // links 28 to 33
constexpr uint16_t ticket_wages = 34;
constexpr uint16_t tax_2 = 36, tax_4 = 37, tax_8 = 38, tax_512 = 39, tax_32 = 40, tax_64 = 41,
                   tax_128 = 42;
constexpr uint16_t flagged_amount = 43, flagged_account = 44, flagged_code = 49, flagged_flags = 50;
constexpr uint16_t after_tax_amount = 51, after_tax_account = 52, after_tax_code = 53;
constexpr uint16_t employer_amount = 58, employer_description = 59, employer_code = 60,
                   employer_account1 = 61, employer_account2 = 67;
constexpr uint16_t list = 74;  // one line per paycheck image: the employee's name
constexpr uint16_t list_gross = 75, list_net = 82, list_bar = 83;
constexpr uint16_t total_earnings = 84, net = 85, batch_net = 86;
constexpr uint16_t last = 89;
}  // namespace pb_prompt

// The program's data block, one per work space (in its slot of the work space), zero-filled
// when made; it lives as long as the work space.
struct pb_block {
  memory_module *employee_rec;         // the employee computed, edited or filed; or none
  int64_t cursor;                      // the current employee's address
  int64_t name_dma;                    // the employee's name record
  int64_t ticket_dma;                  // the time ticket being paid
  int64_t paycheck_dma;                // the paycheck record once written
  memory_module *paycheck_rec;         // the paycheck record built while filing
  const memory_module *federal_table;  // as wh_load_table fills them
  memory_module *state_table;
  RelGL tax_512_account;
  RelGL default_accounts[21];  // System Defaults accounts, replaced by the employee's
  int64_t ytd[24];             // the employee's year-to-date quantities and limits
  int64_t regular_hours, overtime_hours, regular_amount, overtime_amount, salary_amount;
  int64_t ticket_wages;
  tax_amounts taxes;  // the cascade's results
  int64_t taxable_gross;
  int32_t rate_divisor;                                 // 1, 10 or 100 ("PAY_RATE_DECIMAL")
  uint16_t account_refused;                             // the account prompt refused an account
  char override_2[9], override_32[9], override_128[9];  // employee fields 14, 15, 16
  char pay_frequency;                                   // employee field 11
  char loaded_state[3];                                 // the state whose table is loaded
  char company_state[3];
  uint32_t status_flags;        // employee item -10 low half, item -152 high half
  uint32_t exemptions;          // derived from the status flags
  uint16_t ini_count;           // paybatch_ini runs in this work space
  uint16_t include_zero_gross;  // "PAYBATCH_INCLUDE_ZERO_GROSS"
  uint16_t only_tickets;        // "PAYBATCH ONLY TIMETICKETS"
  uint16_t focus;               // of the list
  uint16_t image_count;         // images in the work file
  uint16_t current_image;       // the image in the detail prompts (1-based), 0 none
  uint16_t list_line;           // highlighted list line
  uint16_t visible_lines;       // of the list
  uint16_t state_reminded;      // the state prompt's reminder was shown
  uint16_t changed;             // the opened paycheck was altered
  uint16_t check_used;
  uint16_t date_error;
  uint16_t month_period;            // the pay period of the month
  uint16_t check_day, pay_end_day;  // of the filing run
  uint32_t file_position;           // in the work file
  int file_handle;                  // the work file, -1 when not open
  uint32_t ytd_totals[24];          // of the paycheck being filed
  char file_name[20];               // the work file's name (its folder in file_path)
  char cash_account_text[41];
  char check_key[20];
  char wage_code[10];  // employee field 18
  char next_check[20], next_direct_check[20];
  int64_t batch_net;
  int64_t exemption_sums[8];  // exemption bases: codes 2, 4, 8, 16, 32, 64, 256, 128
  int64_t kind_sums[5];
  int64_t formula_net;
  RelGL posting_accounts[21];      // the first is the cash account
  pb_image image;                  // the one image in memory
  char file_path[4096];            // where the work file is
  memory_module *system_defaults;  // this work space's System Defaults record, or none
  // Asked of salaried employees without a time ticket: 0 not asked, 1 include all, 2 skip all;
  // whether the current employee is paid by salary after that question.
  uint16_t salaried_answer;
  uint16_t salaried_now;
  // What the tax cascade and the withholding library's callbacks read besides the above.
  int64_t ytd_base;     // year-to-date prepaid wages + wages - reimbursements
  int64_t ytd_prepaid;  // employee item -64
  int64_t hours_total, other_hours, other_amount;  // other pay: hours and amount
  int64_t net_base, prepaid_wages, regular_rate;
  int64_t custom_result;   // the first computation of the employee's own tax, for the second
  char paycheck_state[3];  // employee field 12, first two characters
  uint16_t custom_tax;     // employee field 34 element 0 is not empty
  // The paycheck being computed besides the above.
  int64_t reimbursements;
  int64_t sick_hours[2], vacation_hours[2];  // negative and positive apart
  int64_t gross;                             // the gross while it is computed
  int16_t db;                                // the database of the computation
};

// The employee's year-to-date quantities in pb_block::ytd, by item.
namespace pb_ytd {
enum : int {
  i28,
  i32,
  i36,
  i40,
  i44,
  i48,
  i52,
  i60,
  i68,
  i76,
  i80,
  i84,
  i88,
  i92,
  i96,
  i100,
  i104,
  i108,
  i120,
  i124,
  i156,
  i160,
  i164,
  i168
};
}

// The batch's seventeen tax steps: the paycheck program's, without a floor of the net, the
// second and third other taxes on the taxable gross itself.
extern const tax_step pb_tax_steps[17];
// Computes the taxes of the paycheck in the block into its result slots; db its database.
void pb_tax_cascade(PWS *w, int16_t db);
// State tables loaded by the cascade in this process.
int64_t pb_state_table_loads();
// The withholding library's callbacks: the values area asked for (its address in the work
// space's run_result) written from the block, the block's address answered; a result
// (selector in run_result, value in run_value) stored in its slots.
void *get_ttf_values_hs();
int32_t put_ttf_result_hs();

// Computing one paycheck of the employee in employee_rec into the image (cleared by the
// caller): its quantities loaded, its default lines, one unpaid time ticket, the gross, both
// passes of its deductions, its taxes and its net. false when no paycheck was computed (no
// name record, or a salaried employee without a ticket not to be paid by salary).
bool pb_compute_paycheck(PWS *w, int16_t db);
// One paycheck of the employee in employee_rec computed at the image after the current one and
// written there (the current image number then is its number), its net added to the batch's;
// or dropped (nothing written, the number as it was). false when the work file refused it.
bool pb_compute_and_write(PWS *w, pb_block *b, int16_t db);
// The paycheck's totals, exemption bases, kind totals, prepaid wages and reimbursements cleared.
void pb_clear_totals(pb_block *b);
// The time ticket's lines paid into the totals. false when it cannot be read or is paid.
bool pb_pay_ticket(pb_block *b, int16_t db, int64_t dma);
// The first unpaid time ticket of the employee of the name record; 0 none.
int64_t pb_first_unpaid_ticket(int16_t db, int64_t name_dma);
// The cascade's results, the exemption bases and the kind totals into the image.
void pb_taxes_into_image(pb_block *b);
// The employee's shares of the taxes.
int64_t pb_employee_taxes(const tax_amounts &t);
// Copies the employee's quantities, status and exemption words, overrides, pay frequency,
// state and wage code into the block.
void pb_load_employee(pb_block *b, memory_module *employee);
// One pass (1 before the taxes, 2 after them) of the employee's deduction list.
void pb_deductions(PWS *w, pb_block *b, int pass);
// The exemption word's amount added to the exemption bases and the kind totals: bit 0x1 all
// eight bases, else one base per tax-code bit; kind letters A to E (0x400 to 0x4000) their
// totals, with the exemptions their kind implies.
void pb_add_exemptions(pb_block *b, int64_t amount, uint32_t word);
// The wage line n (0-based) into the image and its prompt lines.
void pb_put_wage_line(pb_block *b, int n, int64_t units, bool units_shown, int64_t rate,
                      uint32_t flags, const char *code, const char *description,
                      const RelGL *account);
// The number of wage lines of the image (the lines up to the last with a description).
int pb_wage_line_count(const pb_image &image);
// The batch's handlers.
void pb_select();
void pb_checknumber();
void pb_enddate();
void pb_include_dirdep();
void pb_final_paycheck();
// Paints the batch list from the work file: func_arg "0" or empty all visible lines, n line n
// from the image in memory.
void pb_fill_lines();
// One list line painted from an image: the employee's name (none without an employee) and
// the columns of gross, taxes, deductions and net (0 shown empty).
void pb_paint_line(int16_t db, uint16_t line, const pb_image &image);
// List line `line` painted from the work file's image on it (past the last image: empty).
void pb_paint_from_file(PWS *w, pb_block *b, uint16_t line);
// The list's visible lines, kept in the block.
uint16_t pb_visible_lines(PWS *w, pb_block *b);
// The list and detail editor (the handlers run on the calling thread's work space).
void pb_edit();
void pb_putline();
void pb_toggle();
int32_t pb_move();
void pb_shift_line();
void pb_hilit();
void pb_lolit();
void pb_leave_hilited();
void pb_mouse_click();
void pb_stayfield();
void pb_addemp();
void pb_removeemp();
void pb_swap();
// The detail prompts' handlers.
void pb_otherded();
void pb_units();
void pb_account();
void pb_employee();
void pb_amount();
void pb_memo();
void pb_state();
// The net of an image: the earned-income credit and the gross less the employee's taxes and
// every deduction line.
int32_t pb_image_net(const pb_image &image);
// The open paycheck's list line painted again from the image in memory: its deduction totals
// and net formed again, the batch's net, the paycheck's net and the highlight.
void pb_repaint_open_line(PWS *w, pb_block *b);
// The most images a batch holds.
constexpr uint32_t pb_images_max = 50000;
// The warning about a ticket and default hours on one paycheck was shown in this process.
bool pb_ticket_warning_shown();

// The block of the work space's slot; null when none was made.
pb_block *pb_block_of(PWS *w);

// Handlers (the screen's function entries and calls by name).
void *pb_version_info();
void paybatch_ini();
void paybatch_quit();
int32_t paybatch_entry();
const sb_export *pb_export_table(uint32_t *count);

// The work file.
//
// Makes this work space's work file: "A" + the first 7 digits of acc_number_text + ".TOR" in
// the user's private run-time folder (0700), created anew (never an existing file, never
// through a link, mode 0600); a name taken is passed over for the next. false when none can
// be made.
bool pb_work_file_make(pb_block *b);
// Image n (1-based) into out: an all-zero image past the end of the file. false on a failed read.
bool pb_image_read(pb_block *b, uint32_t n, pb_image *out);
// Writes image n (1-based). false when it could not be written whole.
bool pb_image_write(pb_block *b, uint32_t n, const pb_image &image);
// Empties the work file (size 0), for a new batch.
bool pb_work_file_empty(pb_block *b);
// Cuts the work file to its first count images.
bool pb_work_file_cut(pb_block *b, uint32_t count);
// Closes and deletes the work file.
void pb_work_file_remove(pb_block *b);
// Where image n begins.
constexpr int64_t pb_image_offset(uint32_t n) {
  return n ? static_cast<int64_t>(n - 1) * static_cast<int64_t>(sizeof(pb_image)) : 0;
}

// Flag texts of wage lines and deductions: one base-36 letter a set bit, no commas.
std::string pb_flags_text(uint32_t bits);
uint32_t pb_flags_bits(const char *text);

// Filing the batch.
//
// The employee's year-to-date flagged deductions (4-byte item).
constexpr int16_t pb_ytd_flagged = -72;
// What one paycheck adds to its employee's figures, gathered while it is posted.
struct pb_paid {
  int64_t items[90];  // by 4-byte item: items[-item / 2 - 1] (item -2 to -180)
  int64_t sick_hours[2], vacation_hours[2];  // negative and positive apart
  struct limit_line {
    uint16_t element;  // the employee's deduction element
    int64_t amount;
    int64_t account;  // the line's account (link 1); 0 none
  };
  limit_line limit_lines[2 * pb_wage_lines];  // the flagged lines, then the after-tax ones
  int limit_count;
  int64_t health;  // employer-paid "DD" lines: employee item -172
  void add(int16_t item, int64_t v) { items[-item / 2 - 1] += v; }
  int64_t of(int16_t item) const { return items[-item / 2 - 1]; }
};
// The employee's 21 posting accounts of the image (element a - 1: account a).
void pb_filing_accounts(pb_block *b, memory_module *employee, const pb_image &im, RelGL out[21]);
// Account a (1 to 21) of the employee (fields 4, 7, 8, 9 and 16); *present whether he has it.
RelGL pb_employee_account(memory_module *employee, int a, bool *present);
// The paycheck of the image posted as one journal entry: its line numbers and the entry's
// address go into the paycheck record, deduction codes into the employee's code list, what it
// adds to the employee's figures into *paid. -> the entry, 0 when the journal refused it.
int64_t pb_post_paycheck(pb_block *b, int16_t db, memory_module *employee, memory_module *paycheck,
                         uint16_t check_day, pb_paid *paid);
// The posted paycheck carried into the employee record (not written here); a final paycheck
// terminates the employee when terminate is set.
void pb_update_ytd(pb_block *b, memory_module *employee, uint16_t check_day, const pb_paid &paid,
                   bool terminate);
// Asks whether the employee of a final paycheck is terminated now.
bool pb_terminate_now(int16_t db, memory_module *employee);
// The file key: every image of the work file filed as a paycheck.
void pb_file();
