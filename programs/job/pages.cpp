// The job screen's pages: stepping between them, the expanded pages of comments, labor,
// journal (inventory) lines and purchase lines with their totals, showing the job again from
// disk, and the estimate's extensions and totals.
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "job.h"

namespace {

// Fills and switches the pages of the job screen. A section opens in full by copying its data into
// the prompts of a page of its own, recording the section in the job block's expanded_prompt and
// then going to that page. That field is the shared state: the expanders close the open page
// instead when it is set, the page keys test it before stepping, and the shrinkers clear it.
// Comments are the one section copied back on closing, so they have their own way out.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr char empty_box[] = "{{c=black,bx14,12}}";
constexpr char ticked_box[] = "{{c=black,bx14,12}}{{h-13,v5,b=checkmark,w.16,d.08}}";
constexpr uint32_t prompt_hide = 0x200, prompt_unhide = 0x1000000;
constexpr uint16_t event_next_page = 23, event_previous_page = 24;
constexpr int page_job = 1, page_sections = 3, page_billing = 4, page_comments = 6, page_labor = 7,
              page_inventory = 8, page_purchases = 9;

// A zero address gives null without a read. The caller owns the record returned, which is why the
// callers wrap it in module_ptr.
memory_module *read_doc(int16_t db, int64_t dma) {
  return dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
}

// Null has to be caught here, because fld_text takes a null record to mean the running screen's
// values. The result is a copy cut before the first 0xFF, so it stays usable after the record is
// freed.
std::string text_at(memory_module *r, int16_t field, int16_t e) {
  if (!r) return "";
  const char *t = fld_text(r, field, e);
  std::string s = t ? t : "";
  const size_t cut = s.find('\xFF');
  return cut == std::string::npos ? s : s.substr(0, cut);
}

// Writes the account's display text and its link to the same element n, so the two stay paired. A
// zero prompt or link leaves the element untouched.
void put_account(uint16_t p, int n, int16_t db, int64_t link) {
  if (!p || !link) return;
  RelGL gl{};
  gl.gl_account = link;
  char out[80] = {};
  dspaccount(&gl, out, 60);
  job_put(p, out, n);
  job_put_link(p, link, n);
  (void)db;
}

void put_cursor(PWS *w, uint16_t p, uint16_t line) {
  if (!p) return;
  w->cur_prompt = p;
  w->cur_line = line;
  w->pws_flags1 |= pws1_stay;
}

// Copies nothing back, so it suits only pages whose contents are rebuilt on the next opening. The
// exit code is zeroed so that the key just handled does not linger.
void set_shrunk(PWS *w, job_block *b) {
  acc_goto_page(page_sections);
  b->expanded_prompt = 0;
  w->pmt_ctl.exit_code = 0;
}

// Works as a toggle: when any section is already open, even one of another kind, the call closes
// it and fills nothing.
void expand(PWS *w, job_doc_kind kind) {
  job_block *b = job_of(w);
  if (!b) return;
  if (b->expanded_prompt) {
    set_shrunk(w, b);
    return;
  }
  const auto db = static_cast<int16_t>(w->db_number);
  memory_module *job = b->job_rec;
  const int64_t dma = b->head.job_dma;
  struct layout {
    const char *section, *doc, *desc, *qty, *cost, *billing, *box, *cost_gl, *sales_gl, *line,
        *total_cost, *total_billing, *total_qty;
    int16_t field;
    int page;
  };
  // A null label marks a column or total the kind lacks: purchases have no quantity, and only
  // tickets have a quantity total. Code using qty or total_qty must keep to the kinds that set
  // them.
  const layout l =
      kind == job_doc_kind::ticket
          ? layout{"TT",  "TTX", "TXD", "TXH", "TXC", "TXA",           "TXB",     "TCS",
                   "TSA", "TXL", "TC",  "TA",  "TH",  job_fld_tickets, page_labor}
      : kind == job_doc_kind::journal
          ? layout{"GJ",  "GJX", "GXD", "GXQ", "GXC",   "GXA",           "GXB",         "GCS",
                   "GSA", "GXL", "GTC", "GTA", nullptr, job_fld_journal, page_inventory}
          : layout{"PI",          "PIX", "PXD", nullptr, "PXC", "PXA",   "PXB",
                   "PCS",         "PSA", "PXL", "PTC",   "PTS", nullptr, job_fld_purchases,
                   page_purchases};
  b->expanded_prompt = jp(b, l.section);
  int n = 0;
  int64_t cost = 0, billing = 0, qty_total = 0;
  // With no job record the loop is skipped, but the totals below are still written, as zeros.
  if (job)
    for (const int64_t d : job_documents(job, l.field)) {
      module_ptr doc(read_doc(db, d));
      for (const job_doc_line &line : job_doc_lines(db, doc.get(), kind, dma)) {
        // n counts rows across all documents, while e is the line's place within its own document.
        // After a document with two lines, the first line of the next goes to row 3 whatever its e
        // is.
        ++n;
        const auto e = line.line;
        const uint16_t p = jp(b, l.doc);
        switch (kind) {
          case job_doc_kind::ticket: {
            job_put(p, job_ticket_text(db, doc.get()), n);
            // The description is read from element 0, so each line of a ticket shows the same one,
            // while the hours come from the line's own element.
            job_put(jp(b, l.desc), text_at(doc.get(), ticket_fld_description, 0), n);
            const int64_t hours = job_number_value(text_at(doc.get(), ticket_fld_hours, e));
            qty_total += hours;
            job_put(jp(b, l.qty), std::to_string(hours), n);
            put_account(jp(b, l.cost_gl), n, db, fld_dint(doc.get(), 13, e));
            put_account(jp(b, l.sales_gl), n, db, fld_dint(doc.get(), 12, e));
            break;
          }
          case job_doc_kind::journal: {
            const int64_t item = fld_dint(doc.get(), journal_fld_item, e);
            module_ptr it(read_doc(db, item));
            job_put(p, text_at(it.get(), 1, 0), n);
            job_put_link(p, item, n);
            job_put(jp(b, l.desc), text_at(doc.get(), journal_fld_description, e), n);
            // The entry keeps four decimals; the page shows the units moved in with two.
            int64_t q = -job_number_value(text_at(doc.get(), journal_fld_quantity, e));
            // Divides q in place. A stored -125000, meaning -12.5000, was negated to 125000 above
            // and becomes 1250 here, which shows as 12.50.
            sb_div_round(&q, 100, 0);
            job_put(jp(b, l.qty), std::to_string(q), n);
            put_account(jp(b, l.cost_gl), n, db, fld_dint(doc.get(), 8, e));
            put_account(jp(b, l.sales_gl), n, db, fld_dint(doc.get(), 7, e));
            break;
          }
          case job_doc_kind::purchase:
            job_put(p, job_purchase_text(db, doc.get()), n);
            job_put(jp(b, l.desc), text_at(doc.get(), purchase_fld_description, e), n);
            put_account(jp(b, l.cost_gl), n, db, fld_dint(doc.get(), 12, e));
            put_account(jp(b, l.sales_gl), n, db, fld_dint(doc.get(), 11, e));
            break;
        }
        // Journal rows already carry the link of their inventory item in this prompt, and the
        // document's link would overwrite it.
        if (kind != job_doc_kind::journal) job_put_link(p, d, n);
        job_put(jp(b, l.cost), std::to_string(line.cost), n);
        job_put(jp(b, l.billing), std::to_string(line.billing), n);
        job_put(jp(b, l.box), line.billed ? ticked_box : empty_box, n);
        job_put(jp(b, l.line), std::to_string(e), n);
        cost += line.cost;
        billing += line.billing;
      }
    }
  job_put(jp(b, l.total_cost), std::to_string(cost));
  job_put(jp(b, l.total_billing), std::to_string(billing));
  if (l.total_qty) job_put(jp(b, l.total_qty), std::to_string(qty_total));
  acc_goto_page(l.page);
  // The cursor goes onto the page's list, where F7 takes the user back.
  put_cursor(w, jp(b, l.doc), 1);
}

}  // namespace

int32_t job_expand_labor() {
  PWS *w = pws_preamble();
  if (w) expand(w, job_doc_kind::ticket);
  return 0;
}
int32_t job_expand_inventory() {
  PWS *w = pws_preamble();
  if (w) expand(w, job_doc_kind::journal);
  return 0;
}
int32_t job_expand_pi() {
  PWS *w = pws_preamble();
  if (w) expand(w, job_doc_kind::purchase);
  return 0;
}
// Does not write PTX back to PT, so the comments page has to close through job_shrink_comments to
// keep what was typed there.
int32_t job_shrink() {
  PWS *w = pws_preamble();
  if (job_block *b = job_of(w)) set_shrunk(w, b);
  return 0;
}

int32_t job_shrink_comments() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const uint16_t ptx = jp(b, "PTX");
  // Only the comments come back from PTX: another section's page in full holds none.
  const auto target = static_cast<uint16_t>(b->expanded_prompt ? b->expanded_prompt : jp(b, "PT"));
  // The copy must come before expanded_prompt is cleared, since the target is derived from it.
  // When a labor, inventory or purchase page is open the target differs from PT and the comments
  // stay as they are.
  if (target && ptx && target == jp(b, "PT"))
    fld_put(nullptr, static_cast<int16_t>(target), 0, job_whole(ptx).c_str());
  if (jp(b, "@T")) prompt(prompt_unhide, jp(b, "@T"));
  acc_goto_page(page_job);
  b->expanded_prompt = 0;
  w->cur_line = 1;
  if (ptx) put_topline(ptx, 1);
  w->pmt_ctl.exit_code = 0;
  return 0;
}

int32_t job_expand_comments() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  if (b->expanded_prompt) return job_shrink_comments();
  const uint16_t pt = jp(b, "PT"), ptx = jp(b, "PTX");
  b->expanded_prompt = pt;
  const uint16_t line = w->cur_line;
  const uint16_t top = pt ? get_topline(pt) : 1;
  if (ptx) fld_put(nullptr, static_cast<int16_t>(ptx), 0, job_whole(pt).c_str());
  if (jp(b, "@T")) prompt(prompt_hide, jp(b, "@T"));
  acc_goto_page(page_comments);
  put_cursor(w, ptx, line);
  if (ptx && top > 1) put_topline(ptx, top);
  return 0;
}

int32_t job_pg_updn() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  // Page 0 serves as a query: it returns the current page, from which the step is worked out.
  const int32_t page = acc_goto_page(0);
  const uint16_t ev = w->pmt_ctl.exit_code;
  job_block *b = job_of(w);
  if (b && b->expanded_prompt && (ev == event_next_page || ev == event_previous_page)) {
    // A page in full holds only what its section put there: the page keys leave it as F7
    // does (the comments go back into their prompt), never onto another page in full.
    if (b->expanded_prompt == jp(b, "PT"))
      job_shrink_comments();
    else
      set_shrunk(w, b);
    w->pmt_ctl.exit_code = 0;
    return 0;
  }
  int32_t to;
  // Stepping wraps within pages 1 to 4: next from 4 goes to 1, and previous from 1 goes to 4.
  if (w->pmt_ctl.exit_code == event_next_page)
    to = page == page_billing ? page_job : page + 1;
  else if (w->pmt_ctl.exit_code == event_previous_page)
    to = page == page_job ? page_billing : page - 1;
  else {
    // Any other event takes its page number from the function's argument. "3" goes to the sections
    // page, and zero or a negative number falls back to page 1.
    const int32_t n = static_cast<int32_t>(job_number_value(w->func_arg));
    to = n <= 0 ? page_job : n;
  }
  if (to == page_billing) job_build_bill_page();
  acc_goto_page(to);
  w->pmt_ctl.exit_code = 0;
  return 0;
}

void job_build_bill_page() {
  // LoadBillPage shows the job again, and showing a job on the billing page builds the page.
  static thread_local bool building = false;
  // A nested call returns here at once, which ends the recursion. The flag is per thread, so a
  // build on one thread does not block another's.
  if (building) return;
  building = true;
  sb_call_export("job", "LoadBillPage", "");
  building = false;
}

int32_t job_redisplay() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (!b) return 0;
  const int32_t page = acc_goto_page(0);
  // The pages in full lie above page 4 and are left alone, with the record and the change marks
  // untouched.
  if (page < 1 || page > page_billing) return 0;
  b->changed = b->edit_mode = 0;
  if (b->job_rec) {
    sb_free_module(b->job_rec);
    // Nulled before show_job runs, so that nothing it reaches can use or free the old record
    // again.
    b->job_rec = nullptr;
  }
  return show_job(w, static_cast<int16_t>(w->db_number));
}
