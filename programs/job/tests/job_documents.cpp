// The job tests' documents charged to a job, filed straight into the company's files.
#include "job_documents.h"

#include <functional>

#include "common/bytes.h"
#include "common/get.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "job_record.h"

namespace job_docs {

namespace {

// A 64-bit record address goes into a field as two halves, low one first.
void put_link(memory_module *r, int16_t f, int16_t e, int64_t v) {
  fld_put_dint(r, f, e, low_word(v), high_word(v));
}

// Makes a new record for the table's file, lets fill set its fields, writes it and answers its
// address. fill is called before this returns, so the callers' lambdas may hold their arguments by
// reference. The record in memory is freed whether or not the write worked.
int64_t file(int16_t db, const char *table, const std::function<void(memory_module *)> &fill) {
  memory_module *r = rcalc(db, dadfil(db, table));
  if (!r) return 0;
  fill(r);
  const int64_t dma = rcwrt(db, r);
  sb_free_module(r);
  return dma;
}

// The one-line transaction of a journal entry or a purchase invoice.
int64_t transaction(int16_t db, int64_t job, const char *amount, int64_t vendor) {
  // Amount and job share element 1, the line that journal and purchase point to with "1". The
  // vendor belongs to the whole transaction and sits in element 0.
  return file(db, get_journal_table, [&](memory_module *r) {
    fld_put(r, tj_fld_amount, 1, amount);
    put_link(r, tj_fld_job, 1, job);
    if (vendor) put_link(r, tj_fld_vendor, 0, vendor);
  });
}

}  // namespace

// A bare name, enough for an employee or a vendor. It has no customer flag and no customer record,
// unlike the one the session fixture's customer makes.
int64_t name(int16_t db, const char *id, const char *full_name) {
  return file(db, get_name_table, [&](memory_module *r) {
    fld_put(r, 1, 1, id);
    fld_put(r, 2, 1, full_name);
  });
}

int64_t account(int16_t db, const char *number, const char *name, uint32_t flags) {
  return file(db, get_gl_table, [&](memory_module *r) {
    fld_put(r, 1, 1, number);
    fld_put(r, 2, 1, name);
    // The 32-bit flag word is split into 16-bit halves: 0x30004 goes in as 4 and 3.
    if (flags) fld_put_dint(r, -20, 4, flags & 0xFFFF, flags >> 16);
  });
}

int64_t item(int16_t db, const char *number, const char *description, uint16_t flags) {
  return file(db, get_item_table, [&](memory_module *r) {
    // The item's number is in element 0, while names and accounts keep theirs in element 1.
    fld_put(r, 1, 0, number);
    fld_put(r, 2, 1, description);
    fld_put_dint(r, -2, 2, flags, 0);
  });
}

// The header fields go in element 0 and the lines from element 1. An employee of 0 or a null
// description leaves its field empty.
int64_t ticket(int16_t db, const std::vector<ticket_line> &lines, uint16_t flags, const char *date,
               int64_t employee, const char *description) {
  return file(db, get_journal_table, [&](memory_module *r) {
    fld_put(r, ticket_fld_date, 0, date);
    fld_put_dint(r, ticket_item_flags, 2, flags, 0);
    if (employee) put_link(r, ticket_fld_employee, 0, employee);
    if (description) fld_put(r, ticket_fld_description, 0, description);
    for (size_t i = 0; i < lines.size(); ++i) {
      const auto l = static_cast<int16_t>(i + 1);
      put_link(r, ticket_fld_job, l, lines[i].job);
      fld_put(r, ticket_fld_hours, l, lines[i].hours);
      fld_put(r, ticket_fld_rate, l, lines[i].rate);
      // Of a line's texts only cost is tested for null, so the caller must give hours, rate and
      // billing.
      if (lines[i].cost) fld_put(r, ticket_fld_cost, l, lines[i].cost);
      fld_put(r, ticket_fld_billing, l, lines[i].billing);
      // Address 1 names no real document; a link that isn't 0 is what marks the line as billed.
      if (lines[i].billed) put_link(r, ticket_fld_billed_by, l, 1);
    }
  });
}

// Files two records, the transaction first because the entry needs its address. An answer of 0 can
// therefore also mean that the transaction is on file without its entry.
int64_t journal(int16_t db, int64_t job, const char *amount, const char *number, int64_t item,
                const char *quantity, const char *description, const char *billing) {
  const int64_t tj = transaction(db, job, amount, 0);
  if (!tj) return 0;
  return file(db, get_journal_table, [&](memory_module *r) {
    fld_put(r, journal_fld_number, 0, number);
    fld_put(r, journal_fld_description, 1, description);
    fld_put(r, journal_fld_quantity, 1, quantity);
    if (item) put_link(r, journal_fld_item, 1, item);
    if (billing) fld_put(r, journal_fld_billing, 1, billing);
    fld_put(r, doc_fld_tj_line, 1, "1");
    put_link(r, doc_fld_tj, 1, tj);
  });
}

// Works as journal does, but the vendor is kept on the transaction and not on the invoice. Another
// table moves the invoice alone; its transaction stays in the journal's file.
int64_t purchase(int16_t db, int64_t job, const char *amount, const char *number, int64_t vendor,
                 const char *description, const char *billing, const char *table) {
  const int64_t tj = transaction(db, job, amount, vendor);
  if (!tj) return 0;
  return file(db, table ? table : get_journal_table, [&](memory_module *r) {
    fld_put(r, purchase_fld_number, 0, number);
    fld_put(r, purchase_fld_description, 1, description);
    if (billing) fld_put(r, purchase_fld_billing, 1, billing);
    fld_put(r, doc_fld_tj_line, 1, "1");
    put_link(r, doc_fld_tj, 1, tj);
  });
}

int64_t order(int16_t db, int64_t job, const char *number, uint16_t flags, int64_t vendor) {
  return file(db, get_journal_table, [&](memory_module *r) {
    fld_put(r, order_fld_number, 0, number);
    put_link(r, order_fld_job, 1, job);
    if (vendor) put_link(r, order_fld_vendor, 0, vendor);
    fld_put_dint(r, order_item_flags, 2, flags, 0);
  });
}

// Writes elements 1 to docs.size() and leaves later ones as they are, so a shorter list does not
// cut off a longer one already there. The job is read locked and written back in one go.
bool attach(int16_t db, int64_t job, int16_t field, const std::vector<int64_t> &docs) {
  memory_module *j = job_read_locked(db, job);
  if (!j) return false;
  for (size_t i = 0; i < docs.size(); ++i) put_link(j, field, static_cast<int16_t>(i + 1), docs[i]);
  return rcwrtd(db, j) != 0;
}

}  // namespace job_docs
