// The job tests' documents: time tickets, journal entries, purchase invoices and purchase
// orders that charge a job, with the names, items and transaction lines they link to, filed
// straight into the company's files, and the job's lists that name them. Each answers the
// record's address, 0 when it could not be filed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace job_docs {

struct ticket_line {
  int64_t job;
  const char *hours, *rate, *cost, *billing;
  bool billed;
};

// A name record with its ID (text 1) and name (text 2).
int64_t name(int16_t db, const char *id, const char *full_name);
// A G/L account (flags: its flag word, get_acct_*).
int64_t account(int16_t db, const char *number, const char *name, uint32_t flags = 0);
// An inventory item: its number, its description (text 2) and its flag word (item -2).
int64_t item(int16_t db, const char *number, const char *description, uint16_t flags = 0);
// A time ticket of `date` (month, day and year digits) for employee with its lines; flags are
// the ticket's flag word (rate divisor bits 2 and 4).
int64_t ticket(int16_t db, const std::vector<ticket_line> &lines, uint16_t flags = 0,
               const char *date = "122926", int64_t employee = 0,
               const char *description = nullptr);
// A journal entry of one line whose transaction line 1 carries amount for job: item moved,
// quantity with four decimals (minus: into the job), billing amount.
int64_t journal(int16_t db, int64_t job, const char *amount, const char *number = "J1",
                int64_t item = 0, const char *quantity = "-30000",
                const char *description = "Moved in", const char *billing = nullptr);
// A purchase invoice of one line whose transaction line 1 carries amount for job, filed in
// table (null: the journal's file, as the job's pages read it wherever it is filed).
int64_t purchase(int16_t db, int64_t job, const char *amount, const char *number, int64_t vendor,
                 const char *description, const char *billing, const char *table = nullptr);
// A purchase order with one line for job; flags 1 or 2 close it.
int64_t order(int16_t db, int64_t job, const char *number, uint16_t flags, int64_t vendor = 0);
// The job's list field set to docs (elements 1..), the job written back. -> true when written.
bool attach(int16_t db, int64_t job, int16_t field, const std::vector<int64_t> &docs);

}  // namespace job_docs
