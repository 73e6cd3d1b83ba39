// The job record: one record of the job file "JOB" of a company (the table the lookups define,
// common/get.h). Text fields hold what was typed, 64-bit elements the links to names, accounts,
// the master job, sub-jobs, the class and the documents that charged or billed the job, fixed
// numeric items the dates, amounts and the flag word.
#pragma once
#include <cstdint>
#include <string>

#include "common/rt/memory_module.h"

// Text fields (element 0 holds a prompt's whole value).
constexpr int16_t job_fld_number = 1;         // "NU": the number-index key
constexpr int16_t job_fld_title = 2;          // "TI"
constexpr int16_t job_fld_description = 3;    // "DE"
constexpr int16_t job_fld_class_number = 28;  // "CL": number of the class job

// 64-bit elements.
constexpr int16_t job_fld_customer = 1;      // 0: the customer's name record ("OW")
constexpr int16_t job_fld_location = 2;      // 0: "LO"
constexpr int16_t job_fld_name3 = 3;         // 0: "AR"
constexpr int16_t job_fld_name4 = 4;         // 0: "GC"
constexpr int16_t job_fld_master = 6;        // 0: the master job
constexpr int16_t job_fld_tickets = 7;       // 1..: time tickets charged to the job
constexpr int16_t job_fld_journal = 8;       // 1..: journal entries
constexpr int16_t job_fld_purchases = 9;     // 1..: purchase invoices
constexpr int16_t job_fld_wip = 10;          // 0: work-in-progress account ("GL")
constexpr int16_t job_fld_labor_wip = 11;    // 0: labor work-in-progress account ("LG")
constexpr int16_t job_fld_items = 15;        // 1..: estimate items ("IN")
constexpr int16_t job_fld_orders = 16;       // 1..: purchase orders
constexpr int16_t job_fld_invoices = 17;     // 1..: sales invoices made from the job
constexpr int16_t job_fld_subjobs = 18;      // 1..: sub-jobs
constexpr int16_t job_fld_name19 = 19;       // 0: "ST"
constexpr int16_t job_fld_centers = 20;      // 0, 2, 3, 4: centers of the job's account
constexpr int16_t job_fld_sched_emp = 21;    // 50 per schedule line
constexpr int16_t job_fld_sched_equip = 22;  // 25 per schedule line
constexpr int16_t job_fld_class = 23;        // 0: the class the job was made from

constexpr int job_sched_emp_per_line = 50;
constexpr int job_sched_equip_per_line = 25;

// Fixed numeric items (field, width).
constexpr int16_t job_item_flags = -2;  // 2 bytes
constexpr int16_t job_item_cost = -10, job_item_billed = -18, job_item_contract = -32,
                  job_item_further = -40, job_item_change = -48, job_item_further2 = -56,
                  job_item_estimate = -84;  // 8 bytes each
constexpr int16_t job_item_date_b = -20, job_item_date_s = -22, job_item_date_c = -24,
                  job_item_date_p = -86;  // 2 bytes each
constexpr int16_t job_item_whole = -60;   // 4 bytes, signed

// Bits of the flag word (flag codes "1" and "5").
constexpr uint16_t job_flag_closed = 0x2;
constexpr uint16_t job_flag_class = 0x20;

// The job number as the index keeps it: blanks trimmed at both ends, at most 20 characters.
constexpr size_t job_number_max = 20;

// The longest walk over masters or sub-jobs: a damaged loop of links ends here.
constexpr int job_tree_max = 1000;

// The job file of db (the dictionary's "JOB"), 0 when none.
uint16_t job_file_no(int16_t db);
// The number-index key of a typed number ("" when nothing is left of it).
std::string job_key_text(const std::string &number);
// The job numbered `number`, 0 when none.
int64_t job_find(int16_t db, const std::string &number);
// Reads the job at dma (job file checked): null when it is none.
memory_module *job_read(int16_t db, int64_t dma);
memory_module *job_read_locked(int16_t db, int64_t dma);
// The record's own address.
int64_t job_dma_of(memory_module *r);
uint16_t job_flags(memory_module *r);
bool job_is_class(memory_module *r);
// The job's master, 0 when none.
int64_t job_master(memory_module *r);
// Text element 0 of a field up to the first line break.
std::string job_field_text(memory_module *r, int16_t field);
// The 64-bit elements 1.. of a list field (stopping at the first missing element).
int32_t job_list_count(memory_module *r, int16_t field);
// Appends v to the list unless it is there; true when appended.
bool job_list_add_once(memory_module *r, int16_t field, int64_t v);

// Fields of the documents that charge a job (line n = element n).
constexpr int16_t ticket_fld_date = 1;         // text: month, day and year digits
constexpr int16_t ticket_fld_employee = 1;     // 64-bit 0 or 1: the employee's name record
constexpr int16_t ticket_fld_hours = 4;        // text at n: hours in hundredths
constexpr int16_t ticket_fld_rate = 5;         // text at n: rate, scaled by the rate divisor
constexpr int16_t ticket_fld_job = 6;          // 64-bit at n: the job of line n
constexpr int16_t ticket_fld_description = 8;  // text
constexpr int16_t ticket_fld_billed_by = 11;   // 64-bit at n: the sales invoice that billed it
constexpr int16_t ticket_fld_cost = 23;        // text at n: cost (0 = hours x rate)
constexpr int16_t ticket_fld_billing = 24;     // text at n: billing amount
constexpr int16_t ticket_item_flags = -6;      // bit 2: rates in tenths, bit 4: in hundredths

constexpr int16_t doc_fld_tj = 1;                // 64-bit 1: the document's transaction
constexpr int16_t doc_fld_tj_line = 6;           // text at n: its transaction line number
constexpr int16_t journal_fld_number = 1;        // text
constexpr int16_t journal_fld_description = 2;   // text at n
constexpr int16_t journal_fld_quantity = 3;      // text at n, four decimals
constexpr int16_t journal_fld_item = 2;          // 64-bit at n
constexpr int16_t journal_fld_billed_by = 6;     // 64-bit at n
constexpr int16_t journal_fld_billing = 17;      // text at n
constexpr int16_t purchase_fld_description = 4;  // text at n
constexpr int16_t purchase_fld_number = 10;      // text: the vendor's invoice number
constexpr int16_t purchase_fld_billed_by = 10;   // 64-bit at n
constexpr int16_t purchase_fld_billing = 26;     // text at n
constexpr int16_t tj_fld_amount = 1;             // text at k: hundredths, debit positive
constexpr int16_t tj_fld_vendor = 2;             // 64-bit 0: the name record
constexpr int16_t tj_fld_job = 8;                // 64-bit at k: the job of line k
constexpr int16_t order_fld_number = 1;          // text
constexpr int16_t order_fld_vendor = 1;          // 64-bit 0
constexpr int16_t order_fld_job = 6;             // 64-bit at n
constexpr int16_t order_item_flags = -14;        // bit values 1 or 2: closed
constexpr int16_t invoice_fld_quantity = 6;      // text at n, four decimals
constexpr int16_t invoice_fld_price = 9;         // text at n, four decimals
