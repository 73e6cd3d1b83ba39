// The short sections of the job screen: one line per time ticket, purchase invoice and journal
// entry charged to the job with its totals and billed state, the purchase orders (open ones
// first), the sales invoices made from the job and the schedule's employees and equipment.
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "job.h"

namespace {

// Fills the short sections of the job screen from the records a job links to. show_sections takes
// the three kinds of charging documents through one table, then the purchase orders, sales
// invoices and schedule lines, turning each linked record into texts and totals on one row. Loaded
// documents belong to a module_ptr and are freed at the end of their loop pass, while the job
// record stays the caller's. No old rows are cleared here, so show_job empties the screen before
// it calls. The text builders outside the namespace give the first column of their sections.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr char empty_box[] = "{{c=black,bx14,12}}";
constexpr char closed_order[] = "{{c=black,bx14,12}}{{h-13,v5,b=checkmark,w.14,d.06}}";

// A zero link means no record and gives null. The caller owns a loaded record, which is why the
// results go straight into a module_ptr.
memory_module *read_doc(int16_t db, int64_t dma) {
  return dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
}

std::string text_of(memory_module *r, int16_t field, int16_t element = 0) {
  if (!r) return "";
  const char *t = fld_text(r, field, element);
  std::string s = t ? t : "";
  // Element 0 holds all lines of a field joined by 0xFF, so the cut leaves the first line. A null
  // record or text gives "".
  const size_t cut = s.find('\xFF');
  return cut == std::string::npos ? s : s.substr(0, cut);
}

std::string name_text(int16_t db, int64_t dma, int16_t field) {
  module_ptr n(read_doc(db, dma));
  return text_of(n.get(), field);
}

// The number goes out as stored, with no decimal point: 45.00 in hundredths becomes "4500".
std::string amount(int64_t v) {
  return std::to_string(v);
}

const char *billed_state(const std::vector<job_doc_line> &lines) {
  size_t billed = 0;
  for (const job_doc_line &l : lines) billed += l.billed ? 1 : 0;
  // An empty list would read "No", but show_sections skips such documents first. One billed line
  // out of two gives "Part". may_close in status.cpp compares these words with "YES", so a change
  // here changes what may be closed.
  return billed == 0 ? "No" : billed == lines.size() ? "Yes" : "Part";
}

// A ticket's date digits shown as month/day/year.
std::string ticket_date(const std::string &digits) {
  std::string s = digits;
  // The later slash goes in first, so that it can't shift the earlier position: "122926" becomes
  // "1229/26" and then "12/29/26".
  if (s.size() > 4) s.insert(4, "/");
  if (s.size() > 2) s.insert(2, "/");
  return s;
}

void put_line(uint16_t p, int n, const std::string &text) {
  job_put(p, text, n);
}

}  // namespace

std::string job_ticket_text(int16_t db, memory_module *ticket) {
  // Without a linked employee the name is empty and the text ends at the dash, as in "12/29/26-".
  return ticket_date(text_of(ticket, ticket_fld_date)) + "-" +
         name_text(db, fld_dint(ticket, ticket_fld_employee, 0), 2);
}

std::string job_purchase_text(int16_t db, memory_module *invoice) {
  // The vendor is two links away: element 1 of the invoice's field leads to a second record, and
  // that one holds the vendor's link. If the second record can't be read, the name stays empty.
  module_ptr tj(read_doc(db, fld_dint(invoice, doc_fld_tj, 1)));
  return text_of(invoice, purchase_fld_number) + "-" +
         (tj ? name_text(db, fld_dint(tj.get(), tj_fld_vendor, 0), 2) : "");
}

std::string job_journal_text(memory_module *entry) {
  return text_of(entry, journal_fld_number) + "-Inventory allocation";
}

void show_sections(PWS *w, int16_t db, memory_module *job) {
  job_block *b = job_of(w);
  if (!b || !job) return;
  const int64_t dma = b->head.job_dma;

  struct section {
    const char *line, *desc, *cost, *billing, *state;
    int16_t field;
    job_doc_kind kind;
  };
  const section sections[] = {
      {"TT", "TTD", "TTC", "TTA", "TTB", job_fld_tickets, job_doc_kind::ticket},
      {"PI", "PID", "PIC", "PIA", "PIB", job_fld_purchases, job_doc_kind::purchase},
      {"GJ", "GJD", "GJC", "GJA", "GJB", job_fld_journal, job_doc_kind::journal},
  };
  for (const section &s : sections) {
    // A screen without the section's first prompt skips the whole section, so no document is read
    // for it.
    const uint16_t p = jp(b, s.line);
    if (!p) continue;
    int n = 0;
    for (const int64_t d : job_documents(job, s.field)) {
      module_ptr doc(read_doc(db, d));
      const std::vector<job_doc_line> lines = job_doc_lines(db, doc.get(), s.kind, dma);
      // Rows are numbered after this test, so a document with no line for the job leaves no gap.
      // may_close stops at the first empty billed state and would miss rows after a gap.
      if (lines.empty()) continue;
      ++n;
      int64_t cost = 0, billing = 0, hours = 0;
      for (const job_doc_line &l : lines) {
        cost += l.cost;
        billing += l.billing;
        // The hours are not part of job_doc_line, so they are read from the ticket at the same
        // line number. Lines of 200 and 100 show 300; another job's lines on the ticket are not in
        // the list.
        if (s.kind == job_doc_kind::ticket)
          hours += job_number_value(text_of(doc.get(), ticket_fld_hours, l.line));
      }
      switch (s.kind) {
        case job_doc_kind::ticket:
          put_line(p, n, job_ticket_text(db, doc.get()));
          put_line(jp(b, s.desc), n, text_of(doc.get(), ticket_fld_description));
          put_line(jp(b, "TTH"), n, amount(hours));
          break;
        case job_doc_kind::purchase:
          put_line(p, n, job_purchase_text(db, doc.get()));
          put_line(jp(b, s.desc), n, text_of(doc.get(), purchase_fld_description, 1));
          break;
        case job_doc_kind::journal:
          put_line(p, n, job_journal_text(doc.get()));
          put_line(jp(b, s.desc), n, text_of(doc.get(), journal_fld_description, 1));
          break;
      }
      job_put_link(p, d, n);
      put_line(jp(b, s.cost), n, amount(cost));
      put_line(jp(b, s.billing), n, amount(billing));
      put_line(jp(b, s.state), n, billed_state(lines));
    }
  }

  // Purchase orders with a line for the job: the open ones first, then the closed ones.
  if (const uint16_t p = jp(b, "PO")) {
    struct order {
      int64_t dma;
      std::string text;
      bool closed;
    };
    std::vector<order> open, closed;
    for (const int64_t d : job_documents(job, job_fld_orders)) {
      module_ptr po(read_doc(db, d));
      if (!po) continue;
      bool counts = false;
      // Elements count from 1 and the scan ends at the first match, so an order with several lines
      // for the job is listed once.
      for (int16_t l = 1, c = static_cast<int16_t>(fld_dint_count(po.get(), order_fld_job));
           l <= c && !counts; ++l)
        counts = fld_dint(po.get(), order_fld_job, l) == dma;
      if (!counts) continue;
      // Either of the two low bits closes the order, so flags 1, 2 and 3 all count as closed.
      const bool is_closed = (fld_dint(po.get(), order_item_flags, 2) & 3) != 0;
      order o{d,
              text_of(po.get(), order_fld_number) + "-" +
                  name_text(db, fld_dint(po.get(), order_fld_vendor, 0), 2),
              is_closed};
      (is_closed ? closed : open).push_back(o);
    }
    int n = 0;
    // One row counter runs through both lists: open P1 and P3 with closed P2 give rows P1, P3, P2.
    for (const auto *list : {&open, &closed})
      for (const order &o : *list) {
        ++n;
        put_line(p, n, o.text);
        job_put_link(p, o.dma, n);
        put_line(jp(b, "POR"), n, o.closed ? closed_order : empty_box);
      }
  }

  // Sales invoices made from the job, with what each billed.
  if (const uint16_t p = jp(b, "SI")) {
    int n = 0;
    for (const int64_t d : job_documents(job, job_fld_invoices)) {
      module_ptr si(read_doc(db, d));
      if (!si) continue;
      ++n;
      int64_t total = 0;
      const int32_t lines = fld_text_count(si.get(), invoice_fld_price);
      for (int16_t l = 1; l <= lines; ++l) {
        // The quantity is a decimal text ("10", "1.5"): read with four decimals.
        const std::string q = text_of(si.get(), invoice_fld_quantity, l);
        char scaled[64] = {};
        str_copy(q.c_str(), scaled, sizeof scaled - 1);
        str_trim(scaled);
        // A blank quantity counts as one, which is 10000 with four decimals; "1.5" is read as
        // 15000.
        const int64_t qty =
            scaled[0] ? sb_text_to_int64(str_to_scaled(scaled, 4, sizeof scaled - 1)) : 10000;
        total += job_number_value(text_of(si.get(), invoice_fld_price, l)) * qty;
      }
      // The sum is divided once, after the loop, so fractions of single lines are not rounded one
      // by one.
      sb_div_round(&total, 1000000, 0);
      put_line(p, n, text_of(si.get(), 1));
      job_put_link(p, d, n);
      put_line(jp(b, "BA"), n, amount(total));
    }
  }

  // Schedule lines: the first employee (and the first item of equipment) by name, " + more..."
  // when the line has another.
  const uint16_t sdt = jp(b, "SDT");
  const struct {
    const char *label;
    int16_t field;
    int per_line;
  } schedule[] = {{"SEM", job_fld_sched_emp, job_sched_emp_per_line},
                  {"SEQ", job_fld_sched_equip, job_sched_equip_per_line}};
  for (const auto &s : schedule) {
    const uint16_t p = jp(b, s.label);
    if (!p) continue;
    for (int j = 1; j <= 1000; ++j) {
      const auto first = static_cast<int16_t>(s.per_line * (j - 1) + 1);
      // The list ends where both the SDT text on the screen and the first link are missing. A line
      // with SDT text but no link is passed over below and keeps its number.
      if (job_text(sdt, j).empty() && !fld_dint(job, s.field, first)) break;
      int count = 0;
      for (int e = 0; e < s.per_line; ++e) {
        const int64_t v = fld_dint(job, s.field, static_cast<int16_t>(first + e));
        if (!v) break;
        // Links are stored by element, not by schedule line, so that every person on a line keeps
        // a link although the text names the first one.
        job_put_link(p, v, first + e);
        ++count;
      }
      if (!count) continue;
      module_ptr r(read_doc(db, fld_dint(job, s.field, first)));
      std::string text = text_of(r.get(), 1) + ", " + text_of(r.get(), 2);
      if (count > 1) text += " + more...";
      put_line(p, j, text);
    }
  }
}
