// The job program (`job`): the job screen "JOB". One job at a time with its master job, its
// sub-jobs, its class, its customer, its accounts, amounts, estimate, activity and schedule.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/get.h"
#include "common/pws.h"
#include "common/rt/search.h"
#include "job_record.h"
#include "programs/common/job_block.h"

// The prompt labels the program works with; ini caches their prompt numbers in this order.
constexpr int job_label_count = 127;
extern const char *const job_labels[job_label_count];

constexpr int job_field_map_max = 100;
constexpr int job_key_room = 260;

// A line ticked on the billing page: its document and the document's line number.
struct job_bill_entry {
  int64_t doc;
  int16_t line;
};

// What the program keeps once per work space (two job screens never share them: one screen's
// delete does not skip the other's edit-right test, nor does its account reach the other).
struct job_kept {
  RelGL job_gl;             // the job's account as last loaded or typed at "GP"
  char saved_doc_key[100];  // the caller's last-document keys, put back by quit
  char saved_doc_key2[100];
  int16_t saved_doc_flag;
  memory_module *defaults_rec;  // System Defaults, read by ini
  uint16_t deleting;            // delet runs: the loader skips the edit-right test
  // The lines ticked on the billing page (made on the first tick, grown as needed).
  std::vector<job_bill_entry> *bill_selection;
};

struct job_block {
  job_block_header head;  // what the purchase documents and the journal read: job_dma
  uint16_t pmt[job_label_count];
  memory_module *job_rec;
  RelGL sales_gl, receivable_gl, cost_gl, wip_labor_gl, wip_gl, overhead_gl;
  int32_t field_map_count;
  int32_t field_map_prompt[job_field_map_max];
  int32_t field_map_field[job_field_map_max];
  int32_t edit_mode, job_date, changed, name_error, reshow_mark, copy_mark, refiled, account_error;
  uint16_t account_error_prompt;
  int32_t job_error;
  uint16_t name_error_prompt;
  int32_t expanded_prompt;
  char saved_key_text[100];
  srch_state search;
  memory_module *search_tmp;
  uint8_t key[job_key_room];
  job_kept kept;
};

// The block of w's job slot, null when ini made none.
job_block *job_of(PWS *w);
// The cached prompt number of a label of job_labels (0 when the screen lacks it).
uint16_t jp(const job_block *b, const char *label);

// Prompt values of the running screen (prompt 0 = none: reads "", writes nothing).
std::string job_text(uint16_t p, int line = 1);
// The whole value of a prompt (all lines, 0xFF between them).
std::string job_whole(uint16_t p);
void job_put(uint16_t p, const std::string &text, int line = 1);
int64_t job_link(uint16_t p, int line = 1);
void job_put_link(uint16_t p, int64_t v, int line = 1);
int32_t job_lines(uint16_t p);
// A text read as a whole number (amounts in hundredths): empty or no number gives 0.
int64_t job_number_value(const std::string &t);

// The screen reset for a new job.
void blank_job(PWS *w, int16_t db);
// Shows the job of job_dma: reads it (locked in edit mode) and puts its fields into the prompts.
int32_t show_job(PWS *w, int16_t db);

// What the documents charged to the job: cost, billing amount, billed amount (hundredths).
struct job_totals {
  int64_t cost = 0, billable = 0, billed = 0;
};
enum class job_doc_kind { ticket, purchase, journal };
// A document line that counts for a job.
struct job_doc_line {
  int16_t line;
  int64_t cost, billing;
  bool billed;
};
// The rate divisor of a time ticket (1, 10 or 100) and the cost of its line: text 23, or hours
// (hundredths) x rate / 100 / divisor when that is zero.
int64_t ticket_rate_divisor(memory_module *ticket);
int64_t ticket_line_cost(memory_module *ticket, int16_t line);
// The lines of doc charged to job: a ticket by its line's job link, a purchase invoice or journal
// entry through the transaction line its line names.
std::vector<job_doc_line> job_doc_lines(int16_t db, memory_module *doc, job_doc_kind kind,
                                        int64_t job);
// Adds the job's and all its sub-jobs' amounts (each document once per job) to totals.
void rollup_job(PWS *w, int16_t db, job_totals &totals, int64_t dma, memory_module *job);
// The distinct nonzero elements 1.. of a list field, in order.
std::vector<int64_t> job_documents(memory_module *job, int16_t field);
// The short sections, purchase orders, sales invoices and schedule lines of the shown job.
void show_sections(PWS *w, int16_t db, memory_module *job);

// The texts a document is listed by: a ticket's date and employee, a purchase invoice's number
// and vendor, a journal entry's number.
std::string job_ticket_text(int16_t db, memory_module *ticket);
std::string job_purchase_text(int16_t db, memory_module *invoice);
std::string job_journal_text(memory_module *entry);
// The window caption of a shown job: "Job (number - description" cut to 40, then ")".
std::string job_caption(const std::string &number, const std::string &description);

// Browsing: 'N' next, 'P' previous, 'G' the list of matching jobs; the job reached is shown.
int64_t browse_jobs(PWS *w, int16_t db, char letter);
// 1 when the job matches the search key (mode 0); mode 1: 1 when setkey leaves the current
// prompt's key to the search library.
int32_t match_job(memory_module *r, PWS *w, int16_t db, int32_t mode);

// Filing and deleting.
int32_t check_job(PWS *w, int16_t db);
void write_job(PWS *w, int16_t db);
int64_t copy_class_job(PWS *w, int16_t db, int64_t class_dma, memory_module *class_rec,
                       int64_t master_dma, const std::string &master_number);
int32_t job_has_activity(PWS *w, int16_t db, memory_module *job);
void delete_job_tree(PWS *w, int16_t db, int64_t job_dma);

// The module's export table (exports.cpp), for a program that registers it with exports of its
// own added.
struct sb_export;
const sb_export *job_export_table(uint32_t *count);

// Handlers (by ordinal, see exports.cpp)
int32_t job_entry();
void *job_version_info();
int32_t job_ini();
int32_t job_next();
int32_t job_previous();
int32_t job_group();
int32_t job_setkey();
int32_t job_clear();
int32_t job_view();
int32_t job_delet();
int32_t job_quit();
int32_t job_file();
int32_t job_names();
int32_t job_number();
int32_t job_amount();
int32_t job_account();
int32_t job_savefile();
int32_t job_did_it_change();
int32_t job_get_job_pac();
int32_t job_expand_comments();
int32_t job_shrink_comments();
int32_t job_pg_updn();
int32_t job_expand_labor();
int32_t job_expand_inventory();
int32_t job_expand_pi();
int32_t job_shrink();
int32_t job_redisplay();
int32_t job_inventory();
// The billing page of the shown job built through the module's "LoadBillPage" export (nothing
// while the page is already being built on this thread).
void job_build_bill_page();
// The billing page: built from the job's documents, a click on its ticks and options, and the
// sales invoice made of the ticked lines.
int32_t job_load_bill_page();
int32_t job_toggle_bill();
int32_t job_make_si();
void job_clear_bill_selection(job_block *b);
void job_free_bill_selection(job_block *b);
// A sales order's center made a job (the work space's input: a dot and the order's number):
// the new job gets the tickets, purchase-invoice lines and purchase-order lines charged to the
// center, each moved ticket's work in progress posted again. "Can't find the job" without order
// or center.
void convert_order_to_job(PWS *w, int16_t db);
// Posts the ticket's work-in-progress entry (numbered `number`, or the next journal number when
// empty) and lists the ticket on each of its jobs; the ticket (read locked) gets the entry and is
// left to the caller to write. False when nothing was posted.
bool post_ticket_wip(const std::string &number, PWS *w, int16_t db, int64_t ticket_dma,
                     memory_module *ticket);
// The estimate's extensions and its parts, labor, other and whole totals.
void show_estimate(PWS *w, int16_t db);
// Where the job's picture or PDF file is looked for and what shows it: the PDF reader of the
// station setting "ACROBAT PATH", the folder of "PDF FOLDER", the station's "PICTURE FOLDER".
struct job_paths {
  std::string pdf_program, pdf_folder, picture_folder, base_path, system_folder;
  std::string picture_viewer = "xdg-open";  // also the PDF reader when none is set
};
job_paths job_paths_now();
// The file a picture line names opened in its viewer (started, not waited for); the message
// says what went wrong ("PDF file not found": nothing was started).
struct job_open_result {
  bool started = false;
  std::string file, program, message;
};
job_open_result job_open_file(const job_paths &paths, const std::string &text);
// The flag codes typed ("1" closes, refused with open sub-jobs), the picture prompt's file
// pick and opening, the double click on a listed document.
int32_t job_status();
int32_t job_graphic();
int32_t job_double_click();
// A click on a schedule line opens its pop-up; the pop-ups' handlers run in the pop-up's work
// space and read or write the line of the job screen that opened them.
int32_t job_schedule_popup();
int32_t job_load_schedule_emp();
int32_t job_save_schedule_emp();
int32_t job_load_schedule_eq();
int32_t job_save_schedule_eq();
int32_t job_load_schedule_desc();
int32_t job_save_schedule_desc();
// Handlers of the job's pages, activity, billing and schedules that this build answers
// without doing anything.
int32_t job_later();
