// The documents that charged a job: which of their lines count for it, what each line costs,
// the totals rolled up over the job and every job below it, and the short sections of the
// job screen (one line per document).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "job.h"

namespace {

// Lets a record module free itself when its owner leaves scope, so the early returns and loop
// steps below need no release of their own.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

int64_t text_value(memory_module *r, int16_t field, int16_t element) {
  const char *t = fld_text(r, field, element);
  return t ? job_number_value(t) : 0;
}

// The distinct nonzero documents of a list field, in order.
std::vector<int64_t> documents(memory_module *job, int16_t field) {
  std::vector<int64_t> out;
  // A document may be listed more than once. job_doc_lines already returns its matching lines
  // together, so a repeat left in would be totalled twice.
  std::set<int64_t> seen;
  for (int16_t e = 1, n = static_cast<int16_t>(job_list_count(job, field)); e <= n; ++e) {
    const int64_t v = fld_dint(job, field, e);
    if (v && seen.insert(v).second) out.push_back(v);
  }
  return out;
}

memory_module *read_doc(int16_t db, int64_t dma) {
  return dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
}

}  // namespace

// Bit 4 is tested before bit 2, so a ticket with both set gets 100. load_rows in the billing page
// tests the same bits in the same order and must stay in step.
int64_t ticket_rate_divisor(memory_module *ticket) {
  const int64_t flags = fld_dint(ticket, ticket_item_flags, 2);
  if (flags & 4) return 100;
  if (flags & 2) return 10;
  return 1;
}

// A nonzero stored cost wins; zero or empty text falls through to hours times rate. With divisor
// 1, 250 (2.50 hours) times 2000 (20.00) is 500000, divided by 100 gives 5000 (50.00). With bit 2
// the hours read 2500 and the division is by 1000, again 5000.
int64_t ticket_line_cost(memory_module *ticket, int16_t line) {
  if (const int64_t cost = text_value(ticket, ticket_fld_cost, line)) return cost;
  int64_t v =
      text_value(ticket, ticket_fld_hours, line) * text_value(ticket, ticket_fld_rate, line);
  sb_div_round(&v, static_cast<uint32_t>(100 * ticket_rate_divisor(ticket)), 0);
  return v;
}

// Tickets carry the job on their own lines. The other kinds name, per line, an element of a second
// record where job and amount stand, so without that record they yield nothing.
std::vector<job_doc_line> job_doc_lines(int16_t db, memory_module *doc, job_doc_kind kind,
                                        int64_t job) {
  std::vector<job_doc_line> out;
  if (!doc) return out;
  if (kind == job_doc_kind::ticket) {
    for (int16_t l = 1, n = static_cast<int16_t>(fld_dint_count(doc, ticket_fld_job)); l <= n;
         ++l) {
      if (fld_dint(doc, ticket_fld_job, l) != job) continue;
      out.push_back({l, ticket_line_cost(doc, l), text_value(doc, ticket_fld_billing, l),
                     fld_dint(doc, ticket_fld_billed_by, l) != 0});
    }
    return out;
  }
  const bool journal = kind == job_doc_kind::journal;
  module_ptr tj(read_doc(db, fld_dint(doc, doc_fld_tj, 1)));
  if (!tj) return out;
  const int16_t billing = journal ? journal_fld_billing : purchase_fld_billing;
  const int16_t billed_by = journal ? journal_fld_billed_by : purchase_fld_billed_by;
  for (int16_t l = 1, n = static_cast<int16_t>(fld_text_count(doc, doc_fld_tj_line)); l <= n; ++l) {
    const int64_t k = text_value(doc, doc_fld_tj_line, l);
    // Checked before the cast to int16_t, which would otherwise turn a larger number into some
    // other element.
    if (k <= 0 || k > 0x7FFF) continue;
    const auto tk = static_cast<int16_t>(k);
    if (fld_dint(tj.get(), tj_fld_job, tk) != job) continue;
    const int64_t amount = text_value(tj.get(), tj_fld_amount, tk);
    out.push_back({l, journal ? -amount : amount, text_value(doc, billing, l),
                   fld_dint(doc, billed_by, l) != 0});
  }
  return out;
}

namespace {

// The seen set spans the whole recursion: a job reached by two paths counts once and a loop of
// sub-jobs ends. Past job_tree_max jobs the rest are left out of the totals.
void rollup(int16_t db, job_totals &t, int64_t dma, memory_module *job, std::set<int64_t> &seen) {
  if (!job || !seen.insert(dma).second || seen.size() > job_tree_max) return;
  const struct {
    int16_t field;
    job_doc_kind kind;
  } lists[] = {{job_fld_tickets, job_doc_kind::ticket},
               {job_fld_purchases, job_doc_kind::purchase},
               {job_fld_journal, job_doc_kind::journal}};
  for (const auto &list : lists)
    for (const int64_t d : documents(job, list.field)) {
      module_ptr doc(read_doc(db, d));
      // The job's own dma is the filter, so a document shared by several jobs adds to each just
      // the lines that name it.
      for (const job_doc_line &l : job_doc_lines(db, doc.get(), list.kind, dma)) {
        t.cost += l.cost;
        t.billable += l.billing;
        if (l.billed) t.billed += l.billing;
      }
    }
  for (const int64_t s : documents(job, job_fld_subjobs)) {
    module_ptr sub(job_read(db, s));
    rollup(db, t, s, sub.get(), seen);
  }
}

}  // namespace

// Adds to what totals already holds, so the caller sets the starting values.
void rollup_job(PWS *, int16_t db, job_totals &totals, int64_t dma, memory_module *job) {
  std::set<int64_t> seen;
  rollup(db, totals, dma, job, seen);
}

std::vector<int64_t> job_documents(memory_module *job, int16_t field) {
  return documents(job, field);
}
