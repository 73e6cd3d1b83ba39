// The billing page of the job screen (page 4): the billable lines of the job and, on request,
// of its sub-jobs (inventory moved in by journal entries, purchase-invoice lines, time-ticket
// lines), the ticks and options of the page, un-billing a billed line, and the sales invoice
// made of the ticked lines with its posting and the billing marks on the source documents.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "job.h"
#include "platform/ui/keys.h"
#include "programs/common/doc_entry.h"
#include "programs/common/doc_filing.h"

namespace {

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// The page's state lives in these texts and is read back by searching them: "checkmark" for a
// tick, "lightgray" for a billed line, "dot" for an option that is on. A changed picture name must
// keep those words or the tests below change their answer.
constexpr char bill_empty[] = "{{c=black,bx14,12}}";
constexpr char bill_ticked[] = "{{c=black,bx14,12}}{{h-13,v5,b=checkmark,w.14,d.07}}";
constexpr char bill_gray[] = "{{c=black,bx14,12}}{{h-13,v5,b=checkmark_lightgray,w.14,d.07}}";
constexpr char option_on[] = "{{b=circle,w.14,d.14}}{{v3,h-10.5,b=dot_green,w.08,d.08}}";
constexpr char option_off[] = "{{b=circle,w.14,d.14}}";
constexpr char box_off[] = "{{c=black,bx16,14}}";
constexpr char box_on[] = "{{c=black,bx16,14}}{{h-15,v7,b=checkmark,w.16,d.08}}";
constexpr char schedule_on[] = "{{v3,b=checkmark,w.16,d.08}}";
constexpr char kind_inventory[] = "Invt", kind_purchase[] = "Prch", kind_labor[] = "Labr";

constexpr uint32_t right_unbill = 0x8000, right_bill = 2;
constexpr uint32_t sys_ask_refile = 0x800;
constexpr uint32_t paint_value = 0x2000, paint_option = 0x12000;
constexpr int page_billing = 4;
constexpr int number_chars = 20, number_steps_max = 1000;
constexpr int64_t money_one_unit = 10000;  // a quantity of 1 at four decimals

// The columns of a row, in the order the page is emptied.
constexpr const char *row_columns[] = {"BDT", "BDC", "BDS", "BHR", "BCS",
                                       "BBA", "BBL", "BLN", "CGL", "SGL"};

memory_module *read_doc(int16_t db, int64_t dma) {
  return dma ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
}
memory_module *read_doc_locked(int16_t db, int64_t dma) {
  return dma ? rcredl(db, low_word(dma), high_word(dma)) : nullptr;
}

// A missing record gives empty text, and text ends at the first 0xFF byte, so what follows that
// byte does not reach the page or the invoice.
std::string text_at(memory_module *r, int16_t field, int16_t e) {
  if (!r) return "";
  const char *t = fld_text(r, field, e);
  std::string s = t ? t : "";
  const size_t cut = s.find('\xFF');
  return cut == std::string::npos ? s : s.substr(0, cut);
}

void put_link(memory_module *r, int16_t f, int16_t e, int64_t v) {
  fld_put_dint(r, f, e, low_word(v), high_word(v));
}

std::string number_text(int64_t v) {
  char t[32] = {};
  sb_int64_to_text(low_word(v), high_word(v), t, sizeof t - 1);
  return t;
}

// A scaled whole number as a plain decimal text, `decimals` digits after the point, fraction
// zeros dropped ("15000", 4: "1.5").
std::string decimal_text(int64_t v, int decimals) {
  char t[48] = {};
  str_copy(number_text(v).c_str(), t, 40);
  // The point goes in before the zeros come off, because only then can the zeros of the fraction
  // be told from those of the whole part.
  str_insert_point(t, decimals, 46);
  str_trim_zeros(t);
  return t;
}

// A decimal text read with `decimals` decimals (empty or no number: 0).
int64_t scaled(const std::string &text, int decimals) {
  // "2.5" read with 4 decimals gives 25000, the reverse of decimal_text.
  char t[64] = {};
  str_copy(text.c_str(), t, 40);
  str_to_scaled(t, decimals, 62);
  return job_number_value(t);
}

bool option_set(job_block *b, const char *label) {
  return job_text(jp(b, label)).find("dot") != std::string::npos;
}
bool box_set(job_block *b, const char *label) {
  return job_text(jp(b, label)).find("check") != std::string::npos;
}
bool is_gray(const std::string &mark) {
  return mark.find("lightgray") != std::string::npos;
}
// The gray mark contains "checkmark" too, so it has to be ruled out first; otherwise a billed line
// would count as ticked and be billed again.
bool is_ticked(const std::string &mark) {
  return !mark.empty() && !is_gray(mark) && mark.find("checkmark") != std::string::npos;
}

// The billed-by and billing-date fields of a source document, by the row's kind.
struct bill_fields {
  int16_t billed_by, date;
};
// The kind comes back from the page's text, so it must match the constants put_row was given.
// Whatever is neither labor nor inventory is handled as a purchase.
bill_fields fields_of(const std::string &kind) {
  if (kind == kind_labor) return {ticket_fld_billed_by, 25};
  if (kind == kind_inventory) return {journal_fld_billed_by, 18};
  return {purchase_fld_billed_by, 27};
}

// One row of the page as its prompts hold it.
struct bill_row {
  int line;  // the row's line on the page
  std::string kind, description, quantity, mark;
  int64_t doc, job, cost, billing, cost_gl, sales_gl;
  int16_t doc_line;
};

// The prompts are the one store of the rows: this reads back what put_row wrote, and both must
// change together. The job comes from the link behind the description, which is how a sub-job's
// line keeps its own job when billed from the parent's page.
bill_row row_at(job_block *b, int r) {
  bill_row row{};
  row.line = r;
  row.kind = job_text(jp(b, "BDT"), r);
  row.doc = job_link(jp(b, "BDC"), r);
  row.description = job_text(jp(b, "BDS"), r);
  row.job = job_link(jp(b, "BDS"), r);
  row.quantity = job_text(jp(b, "BHR"), r);
  row.cost = job_number_value(job_text(jp(b, "BCS"), r));
  row.billing = job_number_value(job_text(jp(b, "BBA"), r));
  row.mark = job_text(jp(b, "BBL"), r);
  row.doc_line = static_cast<int16_t>(job_number_value(job_text(jp(b, "BLN"), r)));
  row.cost_gl = job_link(jp(b, "CGL"), r);
  row.sales_gl = job_link(jp(b, "SGL"), r);
  return row;
}

// Finds the last line with a kind instead of stopping at the first blank one, so callers must
// expect blank rows inside the range.
int row_count(job_block *b) {
  const uint16_t p = jp(b, "BDT");
  int n = 0;
  for (int r = 1, lines = job_lines(p); r <= lines; ++r)
    if (!job_text(p, r).empty()) n = r;
  return n;
}

// Made on first use and owned by the block until job_free_bill_selection. It holds document and
// line pairs, not row numbers, because each load of the page can put a line on another row.
std::vector<job_bill_entry> &selection(job_block *b) {
  if (!b->kept.bill_selection) b->kept.bill_selection = new std::vector<job_bill_entry>();
  return *b->kept.bill_selection;
}

bool selected(job_block *b, int64_t doc, int16_t line) {
  const auto &s = selection(b);
  return std::any_of(s.begin(), s.end(),
                     [&](const job_bill_entry &e) { return e.doc == doc && e.line == line; });
}
// A row without a document is not kept, and a pair already present is not added again.
void select(job_block *b, int64_t doc, int16_t line) {
  if (doc && !selected(b, doc, line)) selection(b).push_back({doc, line});
}
void unselect(job_block *b, int64_t doc, int16_t line) {
  auto &s = selection(b);
  s.erase(std::remove_if(s.begin(), s.end(),
                         [&](const job_bill_entry &e) { return e.doc == doc && e.line == line; }),
          s.end());
}

// The text is for display; the link stored beside it is what row_at reads back as the account. A
// zero link writes nothing.
void put_account(uint16_t p, int r, int64_t link) {
  if (!p || !link) return;
  RelGL gl{};
  gl.gl_account = link;
  char out[80] = {};
  dspaccount(&gl, out, 60);
  job_put(p, out, r);
  job_put_link(p, link, r);
}

// The columns every row shares.
void put_row(job_block *b, int r, const char *kind, int64_t doc, const std::string &doc_text,
             int16_t line, const std::string &description, const std::string &quantity,
             int64_t cost, int64_t billing, int64_t cost_gl, int64_t sales_gl, bool billed,
             int64_t job) {
  // Cost and billing go in as whole hundredths without a point, since row_at reads them back as
  // plain numbers. An unbilled line starts with an empty box here; load_page adds the ticks
  // afterwards.
  job_put(jp(b, "BDT"), kind, r);
  job_put(jp(b, "BDC"), doc_text, r);
  job_put_link(jp(b, "BDC"), doc, r);
  job_put(jp(b, "BLN"), std::to_string(line), r);
  job_put(jp(b, "BDS"), description, r);
  job_put_link(jp(b, "BDS"), job, r);
  job_put(jp(b, "BHR"), quantity, r);
  job_put(jp(b, "BCS"), number_text(cost), r);
  job_put(jp(b, "BBA"), number_text(billing), r);
  put_account(jp(b, "CGL"), r, cost_gl);
  put_account(jp(b, "SGL"), r, sales_gl);
  job_put(jp(b, "BBL"), billed ? bill_gray : bill_empty, r);
}

// made is the number of rows already on the page and the result is the new number, so rows run on
// through the sub-jobs: after 3 rows of the parent, the first line of a sub-job becomes row 4.
int load_rows(job_block *b, int16_t db, int made, bool billed_too, bool subjobs, int64_t job_dma,
              memory_module *job, std::set<int64_t> &seen) {
  // The same set goes down the recursion, so a job that is listed twice or lists its own parent is
  // shown once. The job past job_tree_max returns the count unchanged.
  if (!job || !seen.insert(job_dma).second || static_cast<int>(seen.size()) > job_tree_max)
    return made;
  if (option_set(b, "INR"))
    for (const int64_t d : job_documents(job, job_fld_journal)) {
      module_ptr doc(read_doc(db, d));
      for (const job_doc_line &l : job_doc_lines(db, doc.get(), job_doc_kind::journal, job_dma)) {
        if (l.billed && !billed_too) continue;
        // The job journal files a quantity taken into the job as it was typed ("Qty in", above
        // zero) with its amount at price as a credit, below zero, as the line's amount is: it
        // bills as that quantity at that amount turned round. A quantity stored below zero
        // bills as it stands, at its amount.
        const int64_t stored = job_number_value(text_at(doc.get(), journal_fld_quantity, l.line));
        const bool taken_in = stored > 0;
        // Stored 25000 with billing -7500 gives quantity 25000 and billing 7500; stored -25000
        // with billing 7500 gives the same. The cost is passed on as it is because job_doc_lines
        // has already reversed the sign of a journal amount.
        put_row(b, ++made, kind_inventory, d, job_journal_text(doc.get()), l.line,
                text_at(doc.get(), journal_fld_description, l.line),
                number_text(taken_in ? stored : -stored), l.cost, taken_in ? -l.billing : l.billing,
                fld_dint(doc.get(), 8, l.line), fld_dint(doc.get(), 7, l.line), l.billed, job_dma);
      }
    }
  if (option_set(b, "PUR"))
    for (const int64_t d : job_documents(job, job_fld_purchases)) {
      module_ptr doc(read_doc(db, d));
      for (const job_doc_line &l : job_doc_lines(db, doc.get(), job_doc_kind::purchase, job_dma)) {
        if (l.billed && !billed_too) continue;
        // The invoice keeps the quantity received as it was typed ("2.5"); the page keeps it
        // with four decimals, as it does the journal's.
        const std::string received = text_at(doc.get(), 3, l.line);
        // A quantity never entered stays blank on the page, and make_invoice then bills the line
        // as a quantity of 1.
        put_row(b, ++made, kind_purchase, d, job_purchase_text(db, doc.get()), l.line,
                text_at(doc.get(), purchase_fld_description, l.line),
                received.empty() ? "" : number_text(scaled(received, 4)), l.cost, l.billing,
                fld_dint(doc.get(), 12, l.line), fld_dint(doc.get(), 11, l.line), l.billed,
                job_dma);
      }
    }
  if (option_set(b, "LAR"))
    for (const int64_t d : job_documents(job, job_fld_tickets)) {
      module_ptr doc(read_doc(db, d));
      // The other two loops can leave a missing document to job_doc_lines, which returns no lines
      // for it. Here the flags are read from the record first, so it must be skipped.
      if (!doc) continue;
      int64_t flags = 0;
      fld_raw_copy(doc.get(), ticket_item_flags, &flags, 2);
      // Hours carry two decimals (three or four with the ticket's rate bits); the page keeps
      // quantities with four, as the invoice does.
      const int64_t to_four = (flags & 4) ? 1 : (flags & 2) ? 10 : 100;
      for (const job_doc_line &l : job_doc_lines(db, doc.get(), job_doc_kind::ticket, job_dma)) {
        if (l.billed && !billed_too) continue;
        // For 2.5 hours the stored number is 250, 2500 or 25000 depending on the bits; times 100,
        // 10 or 1 it becomes 25000 each time.
        const int64_t hours = job_number_value(text_at(doc.get(), ticket_fld_hours, l.line));
        put_row(b, ++made, kind_labor, d, job_ticket_text(db, doc.get()), l.line,
                text_at(doc.get(), ticket_fld_description, 0), number_text(hours * to_four), l.cost,
                l.billing, fld_dint(doc.get(), 13, l.line), fld_dint(doc.get(), 12, l.line),
                l.billed, job_dma);
      }
    }
  if (subjobs)
    for (const int64_t s : job_documents(job, job_fld_subjobs)) {
      module_ptr sub(job_read(db, s));
      // The returned count must be taken over, or the next sub-job would write over these rows.
      if (sub) made = load_rows(b, db, made, billed_too, subjobs, s, sub.get(), seen);
    }
  // An order counts as open while both low bits of its flags are clear. The break limits this to
  // one message for a job, but a sub-job visited above can bring its own.
  for (const int64_t o : job_documents(job, job_fld_orders)) {
    module_ptr po(read_doc(db, o));
    if (!po) continue;
    int64_t flags = 0;
    fld_raw_copy(po.get(), order_item_flags, &flags, 2);
    if (!(flags & 3)) {
      msg_show(msg_refusal,
               ("Job " + job_field_text(job, job_fld_number) + " has open POs").c_str());
      break;
    }
  }
  return made;
}

// The job shown again from disk (the billing page it builds is left to the caller).
void reshow(PWS *w, job_block *b, int16_t db) {
  // The pointer is cleared along with the free, so show_job does not find a record that is gone.
  if (b->job_rec) {
    sb_free_module(b->job_rec);
    b->job_rec = nullptr;
  }
  show_job(w, db);
}

// Set for the length of load_page: filing or showing the job may ask for the page again, and that
// inner call then returns at once instead of building rows inside the outer one. A return added to
// load_page after the flag is set has to clear it, or the page would not load again on this
// thread.
thread_local bool loading = false;

void load_page(PWS *w, job_block *b, int16_t db) {
  if (loading) return;
  loading = true;
  if (b->changed && w->cur_prompt != jp(b, "GP")) {
    // The changed job is filed first, without the refile question.
    global_block *gb = globals_block();
    const uint32_t kept_flags = gb->system_flags;
    const int64_t kept_dma = b->head.job_dma;
    gb->system_flags &= ~sys_ask_refile;
    job_file();
    // Puts back just the one bit as it was before, so other system flags that job_file may have
    // changed keep their new values.
    gb->system_flags = (gb->system_flags & ~sys_ask_refile) | (kept_flags & sys_ask_refile);
    // Filing can leave the block without a job; the rows below are loaded by this dma, so the
    // earlier one is put back.
    if (!b->head.job_dma) b->head.job_dma = kept_dma;
    // The job is read anew only if filing cleared the changed mark. Otherwise the edits are still
    // unfiled and showing the job from disk would lose them.
    if (b->head.job_dma && !b->changed) reshow(w, b, db);
  }
  for (const char *c : row_columns) {
    job_put(jp(b, c), "", 0);
    if (std::strcmp(c, "BDC") == 0 || std::strcmp(c, "BDS") == 0) job_put_link(jp(b, c), 0, 0);
  }
  // An option holds a circle whether on or off, so no circle means the page has not been set up
  // yet. Only then do the options go on and the selection start empty; options the user turned off
  // survive later loads.
  if (job_text(jp(b, "BIR")).find("circle") == std::string::npos) {
    for (const char *l : {"BIR", "INR", "LAR", "PUR"}) job_put(jp(b, l), option_on);
    job_put(jp(b, "SA"), box_off);
    selection(b).clear();
  }
  std::set<int64_t> seen;
  const int rows = load_rows(b, db, 0, option_set(b, "BIR"), box_set(b, "IS"), b->head.job_dma,
                             b->job_rec, seen);
  // The rows are new, so the ticks come back from the selection by document and line. A line
  // billed in the meantime is gray and stays gray, even if it is still in the selection.
  for (int r = 1; r <= rows; ++r) {
    const bill_row row = row_at(b, r);
    if (!is_gray(row.mark) && selected(b, row.doc, row.doc_line))
      job_put(jp(b, "BBL"), bill_ticked, r);
  }
  loading = false;
}

// Un-bills a billed row: the right, both questions, then the document's marks at its line.
void unbill(PWS *w, job_block *b, int16_t db, const bill_row &row) {
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_right(4, 35, right_unbill) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  if (!may) {
    msg_show(msg_plain, "You must have full privileges to un-bill a line");
    return;
  }
  if (!msg_ask(msg_default_no | msg_yes_no, "Do you want to un-bill this line", 10, 20)) return;
  if (!msg_ask(msg_default_no | msg_yes_no, "This line will be un-billed immediately! Continue", 10,
               20))
    return;
  // The lock is taken after both questions, so the document is not held while the user thinks.
  module_ptr doc(read_doc_locked(db, row.doc));
  if (!doc) return;
  const bill_fields f = fields_of(row.kind);
  if (row.doc_line) {
    fld_put(doc.get(), f.date, row.doc_line, "");
    put_link(doc.get(), f.billed_by, row.doc_line, 0);
  }
  // The box changes only once the write has succeeded. The line then stands unticked and can be
  // selected like any other unbilled line.
  if (rcwrt(db, doc.get())) job_put(jp(b, "BBL"), bill_empty, row.line);
}

void toggle(PWS *w, job_block *b, int16_t db) {
  // The entry runs on the prompt's keys: only a press of the left button toggles.
  if (w->pmt_ctl.end_key != ui_mouse_left_down) return;
  uint16_t p = w->click_prompt;
  if (p > 999) p = static_cast<uint16_t>(p - 1000);
  const int line = w->click_line ? w->click_line : 1;
  if (!p) return;
  if (p == jp(b, "BBL")) {
    const bill_row row = row_at(b, line);
    // An empty mark means there is no row on this line, as put_row gives each row a box.
    if (row.mark.empty()) return;
    if (is_gray(row.mark)) {
      unbill(w, b, db, row);
    } else if (is_ticked(row.mark)) {
      job_put(p, bill_empty, line);
      unselect(b, row.doc, row.doc_line);
    } else {
      job_put(p, bill_ticked, line);
      select(b, row.doc, row.doc_line);
    }
  } else if (p == jp(b, "SCM")) {
    job_did_it_change();
    job_put(p, job_text(p, line).empty() ? schedule_on : "", line);
    return;
  } else if (p == jp(b, "IS")) {
    job_put(p, box_set(b, "IS") ? box_off : box_on);
    // The selection is not cleared here, so ticks on sub-job lines return when those lines are
    // shown again.
    load_page(w, b, db);
    return;
  } else if (p == jp(b, "BIR") || p == jp(b, "INR") || p == jp(b, "LAR") || p == jp(b, "PUR")) {
    const bool on = job_text(p).find("dot") != std::string::npos;
    job_put(p, on ? option_off : option_on);
    prompt(paint_option, p);
    // The reload can bring in lines that are not selected, so the select-all box no longer holds.
    // The ticks themselves are kept in the selection.
    job_put(jp(b, "SA"), box_off);
    load_page(w, b, db);
    return;
  } else if (p == jp(b, "SA")) {
    const bool on = box_set(b, "SA");
    job_put(p, on ? box_off : box_on);
    // Runs over the rows on the page, skipping blank and billed ones, and changes mark and
    // selection together so that the next load shows the same ticks.
    for (int r = 1, rows = row_count(b); r <= rows; ++r) {
      const bill_row row = row_at(b, r);
      if (row.mark.empty() || is_gray(row.mark)) continue;
      job_put(jp(b, "BBL"), on ? bill_empty : bill_ticked, r);
      if (on)
        unselect(b, row.doc, row.doc_line);
      else
        select(b, row.doc, row.doc_line);
    }
  } else {
    return;
  }
  prompt(paint_value, p);
  w->pws_flags1 |= pws1_stay;
}

std::string money_text(int64_t v) {
  char out[64] = {};
  using_format(60, "$$###,###,###,###^##", out, number_text(v).c_str(), static_cast<char *>(0));
  std::string s = out;
  // The format fills on the left, so the leading blanks are cut to let the amount sit inside a
  // sentence.
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// The first link of an account setting (the first of keys that is set), 0 when none.
RelGL setting_account(job_block *b, std::initializer_list<const char *> keys) {
  RelGL gl{};
  for (const char *k : keys) {
    char text[120] = {};
    up_setting(b->kept.defaults_rec, 0, k, text, sizeof text - 1);
    // The first key with any text settles the matter, even if defaccount finds no account for it;
    // the later keys are then not tried.
    if (text[0]) {
      defaccount(text, &gl);
      break;
    }
  }
  return gl;
}

void default_accounts(job_block *b, int16_t db) {
  // The System Defaults as they stand now: set up after the screen was opened, they count.
  module_ptr fresh(rcone(db, 10));
  memory_module *d = fresh ? fresh.get() : b->kept.defaults_rec;
  const struct {
    RelGL *gl;
    int16_t first;
  } defaults[] = {{&b->sales_gl, 13}, {&b->cost_gl, 11}, {&b->receivable_gl, 7}};
  // An account already set is left alone, center included. The center stands one element after its
  // account: sales is read from 13 with its center in 14.
  for (const auto &x : defaults)
    if (!x.gl->gl_account && d) {
      x.gl->gl_account = fld_dint(d, 1, x.first);
      x.gl->center1 = fld_dint(d, 1, static_cast<int16_t>(x.first + 1));
    }
  // Here -1 means not looked up yet, while 0 means looked up and not set, so the setting is read
  // once. This has to come before the labor account, which falls back on it.
  if (b->wip_gl.gl_account == -1) b->wip_gl = setting_account(b, {"WIP G/L", "WIP GL"});
  if (!b->wip_labor_gl.gl_account) {
    b->wip_labor_gl = setting_account(b, {"WIP LABOR G/L", "WIP LABOR GL"});
    if (!b->wip_labor_gl.gl_account) b->wip_labor_gl.gl_account = b->wip_gl.gl_account;
  }
}

// The centers of the job's account (each only while the one before is set), the job given.
RelGL posting(int64_t account, const RelGL &centers, int64_t job) {
  // Centers 5, 0, 7 give just 5: the chain ends at the first gap.
  RelGL g{};
  g.gl_account = account;
  g.center1 = centers.center1;
  if (g.center1) g.center2 = centers.center2;
  if (g.center2) g.center3 = centers.center3;
  if (g.center3) g.center4 = centers.center4;
  g.gl_job = job;
  return g;
}

std::string date_text(int32_t day) {
  char t[12] = {};
  str_from_date8(static_cast<uint16_t>(day), t, sizeof t - 1);
  return t;
}

// Runs in a fixed order: questions and account checks first, which can still stop with nothing
// written; then the lock, the number and a first write of the invoice; then its lines with the
// marks on their documents, the posting, the final write and the next number; last the link on the
// job. Amounts are in hundredths throughout, quantities and prices have four decimals.
void make_invoice(PWS *w, job_block *b, int16_t db) {
  w->pws_flags1 |= pws1_quiet;
  const bool may = up_has_right(4, 9, right_bill) != 0;
  w->pws_flags1 &= ~pws1_quiet;
  if (!may) return;
  const int64_t customer = job_link(jp(b, "OW"));
  if (!customer) {
    msg_show(msg_plain, "Customer is required");
    return;
  }
  std::vector<bill_row> rows;
  // Billing goes by the marks on the page, not by the kept selection, so a line selected earlier
  // but hidden by the options is not billed.
  for (int r = 1, n = row_count(b); r <= n; ++r) {
    bill_row row = row_at(b, r);
    if (is_ticked(row.mark)) rows.push_back(row);
  }
  // With nothing ticked the user may still go on, for instance to bill a typed contract amount
  // alone.
  if (rows.empty() && !msg_ask(msg_default_no | msg_yes_no,
                               "You haven't selected anything to bill. Continue anyway", 10, 20))
    return;
  int64_t selected_total = 0;
  for (const bill_row &r : rows) selected_total += r.billing;
  std::string question;
  const int64_t estimate = job_number_value(job_text(jp(b, "PE")));
  const int64_t contract = job_number_value(job_text(jp(b, "PA")));
  if (estimate) question += " Estimate: " + money_text(estimate);
  if (contract) question += ", {{c=ired}}Contract: " + money_text(contract) + "{{c=}}";
  if (selected_total) question += ", Selected for this billing: " + money_text(selected_total);
  // Without an estimate the text would begin with the comma meant to separate it from the next
  // part.
  if (!question.empty() && question[0] == ',') question.erase(0, 1);
  if (!question.empty()) question += "\r\r";
  question += "[Q]uit, Enter new billing amount or [Enter] without changing";
  char answer[40] = {};
  msg_input(msg_typed | msg_ask_no, question.c_str(), 10, 20, answer, "Q0123456789.", 30);
  if (answer[0] == 'Q' || answer[0] == 'q') return;
  // The typed amount is read in hundredths, as every amount of the invoice is.
  const int64_t typed = scaled(answer, 2);

  // Every line needs its account before anything is written.
  default_accounts(b, db);
  const RelGL &centers = b->kept.job_gl;
  for (const bill_row &r : rows) {
    // Labor lines credit their own work-in-progress account, the other kinds the general one. The
    // loop that builds the invoice makes the same choice, so the two must agree for this check to
    // cover it.
    const int64_t wip = r.kind == kind_labor ? b->wip_labor_gl.gl_account : b->wip_gl.gl_account;
    const char *missing = !(r.sales_gl ? r.sales_gl : b->sales_gl.gl_account) ? "sales"
                          : !(r.cost_gl ? r.cost_gl : b->cost_gl.gl_account)  ? "cost of sales"
                          : (wip == 0 || wip == -1)                           ? "work in progress"
                                                                              : nullptr;
    if (missing) {
      msg_show(msg_plain, ("No " + std::string(missing) + " account is set for the line " +
                           r.description + ": nothing was billed.")
                              .c_str());
      return;
    }
  }
  const int64_t adjust_sales =
      job_link(jp(b, "SGL")) ? job_link(jp(b, "SGL")) : b->sales_gl.gl_account;
  if (typed && !adjust_sales) {
    msg_show(msg_plain, "No sales account is set for the contract amount: nothing was billed.");
    return;
  }
  // A typed amount replaces the selected total, and 0 or plain Enter keeps it. The receivable
  // account is needed only when something is due.
  const int64_t credits_due = typed ? typed : selected_total;
  if (credits_due && !b->receivable_gl.gl_account) {
    msg_show(msg_plain, "No receivable account is set: nothing was billed.");
    return;
  }

  job_put(jp(b, "@"), "Filing...");
  prompt(paint_value, jp(b, "@"));
  const std::string billed_on = date_text(b->job_date);
  const uint16_t file = si_invoice_file(db);
  // Held from before the number is chosen until the next one is stored, so that another station
  // filing under the same lock cannot take the same number.
  doc_filing_lock lock(db, file);
  si_module_ptr index = si_number_index(db);
  module_ptr inv(file ? rcalc(db, file) : nullptr);
  if (!lock.held() || !index || !inv) {
    msg_show(msg_plain, "The invoice could not be made: the invoice file is not available.");
    return;
  }
  global_block *gb = globals_block();
  char number[40] = {};
  smod_next_number(db, "si", "si", 0, gb->station_id, number, number_chars);
  // No invoice series stored yet: the invoices made here start it at 1.
  if (!number[0]) str_copy("1", number, number_chars);
  // doc_free_number changes number in place, so the stored one is kept to tell the user what was
  // replaced.
  const std::string stored = number;
  const auto used = [&](const char *n) { return si_number_holder(db, index.get(), n) != 0; };
  if (doc_free_number(number, number_chars, used, number_steps_max) == doc_number_step::none) {
    msg_show(msg_plain, ("Document number " + stored + " has been used, and no free number " +
                         "follows it: nothing was billed.")
                            .c_str());
    return;
  }
  if (stored != number)
    msg_show(msg_plain, ("Document number " + stored + " has been used.\rAssigning " +
                         std::string(number) + " instead.")
                            .c_str());
  fld_put(inv.get(), inv_fld_number, 0, number);
  w->pws_flags1 |= pws1_new_record;
  // Written early because the source documents and the posting need the invoice's dma. The module
  // stays in use and is written again once it is complete.
  const int64_t inv_dma = rcwrt(db, inv.get());
  if (!inv_dma) {
    msg_show(msg_plain, "The invoice could not be made.");
    return;
  }
  {
    // The job's customer link leads to a name record, whose field 1 leads to the customer record
    // that holds the terms. If either is missing, text_at gives empty terms.
    module_ptr name(read_doc(db, customer));
    module_ptr cust(name ? read_doc(db, fld_dint(name.get(), 1, 0)) : nullptr);
    fld_put(inv.get(), inv_fld_terms, 0, text_at(cust.get(), 8, 0).c_str());
  }
  fld_put(inv.get(), inv_fld_describe, 1,
          ("Job Number: " + job_text(jp(b, "NU")) + ", " + job_text(jp(b, "TI"))).c_str());
  int16_t n = 2;
  for (int i = 1, lines = job_lines(jp(b, "DE")); i <= lines; ++i) {
    const std::string l = job_text(jp(b, "DE"), i);
    if (l.empty()) break;
    fld_put(inv.get(), inv_fld_describe, n++, l.c_str());
  }

  doc_entry entry;
  int64_t credits = 0;
  for (const bill_row &r : rows) {
    int64_t qty = job_number_value(r.quantity);
    // A line without a quantity bills its amounts once.
    if (qty == 0) qty = money_one_unit;
    // The invoice keeps its quantities as plain decimals.
    const std::string q = decimal_text(qty, 4);
    fld_put(inv.get(), inv_fld_ordered, n, q.c_str());
    fld_put(inv.get(), inv_fld_shipped, n, q.c_str());
    fld_put(inv.get(), inv_fld_describe, n, r.description.c_str());
    // Hundredths times 1000000 over a quantity with four decimals gives a price with four
    // decimals: 5000 (50.00) for 25000 (2.5) is 5000000000 / 25000 = 200000, or 20.0000 each.
    int64_t price = r.billing * 1000000, unit_cost = r.cost * 1000000;
    sb_div_round(&price, low_word(qty), high_word(qty));
    sb_div_round(&unit_cost, low_word(qty), high_word(qty));
    fld_put(inv.get(), inv_fld_price, n, number_text(price).c_str());
    fld_put(inv.get(), 31, n, number_text(unit_cost).c_str());
    const int64_t wip = r.kind == kind_labor ? b->wip_labor_gl.gl_account : b->wip_gl.gl_account;
    // Credits are negative. With billing 5000 and cost 3000 the three lines are -5000, -3000 and
    // 3000, which leaves -5000 for the receivable line below to balance.
    entry.add_kept(inv.get(), inv_fld_sales, n, -r.billing,
                   posting(r.sales_gl ? r.sales_gl : b->sales_gl.gl_account, centers, r.job));
    entry.add_kept(inv.get(), inv_fld_inventory, n, -r.cost, posting(wip, centers, r.job));
    entry.add_kept(inv.get(), inv_fld_cost, n, r.cost,
                   posting(r.cost_gl ? r.cost_gl : b->cost_gl.gl_account, centers, r.job));
    credits += r.billing;
    // Each row reads and writes its document by itself. Two rows may come from one document, and
    // the second must start from the marks the first has just stored.
    if (module_ptr doc{read_doc_locked(db, r.doc)}) {
      const bill_fields f = fields_of(r.kind);
      if (r.doc_line) {
        put_link(doc.get(), f.billed_by, r.doc_line, inv_dma);
        fld_put(doc.get(), f.date, r.doc_line, billed_on.c_str());
      }
      // The invoice points back to the source only when the marks were really written.
      if (rcwrt(db, doc.get())) put_link(inv.get(), 16, n, r.doc);
    }
    ++n;
  }
  if (typed) {
    // One extra line makes up the difference: selected 5000 and typed 8000 add 3000 to sales,
    // while a typed 4000 takes 1000 off. Times 100 turns hundredths into the four decimals of a
    // price.
    const int64_t adjust = typed - selected_total;
    fld_put(inv.get(), inv_fld_price, n, number_text(adjust * 100).c_str());
    fld_put(inv.get(), inv_fld_describe, n, "Contract amount");
    entry.add_kept(inv.get(), inv_fld_sales, n, -adjust,
                   posting(adjust_sales, centers, b->head.job_dma));
    credits += adjust;
  }
  if (credits) {
    RelGL ar{};
    ar.gl_account = b->receivable_gl.gl_account;
    ar.center1 = b->receivable_gl.center1;
    // By now credits equals the typed amount, or the selected total if none was typed. Filed as a
    // debit, it brings the entry to zero.
    entry.add_kept(inv.get(), inv_fld_receivable, 0, credits, ar);
  }
  trn_block head{};
  head.name = customer;
  head.document = inv_dma;
  head.flags = 10;
  head.date = static_cast<uint16_t>(b->job_date);
  head.type = trn_type_sales_invoice;
  // An entry without lines is not posted, and the link stored in the invoice is then 0.
  const int64_t posted = entry.empty() ? 0 : entry.post(db, si_journal_file(db), head);
  put_link(inv.get(), inv_fld_number, 1, posted);
  // Saves what was filled in since the first write, the posting link included. The module is
  // released to the call, so inv must not be used after this.
  rcwrtd(db, inv.release());
  char next[40] = {};
  // Counts on from the number really used, not from the stored one, so numbers found taken are not
  // tried again next time. The work is done on a copy, and if no next number can be formed the
  // stored one stays as it is.
  str_copy(number, next, number_chars);
  if (acc_next_number(next, number_chars) == 0)
    smod_store_number(db, "si", "si", 0, gb->station_id, next);
  lock.release();

  if (b->job_rec) {
    sb_free_module(b->job_rec);
    b->job_rec = nullptr;
  }
  if (module_ptr job{job_read_locked(db, b->head.job_dma)}) {
    // Appends after the last entry: with 2 invoices listed, the new one becomes element 3.
    const auto at = static_cast<int16_t>(job_list_count(job.get(), job_fld_invoices) + 1);
    put_link(job.get(), job_fld_invoices, at, inv_dma);
    rcwrtd(db, job.release());
  }
  b->edit_mode = b->changed = 0;
  selection(b).clear();
  show_job(w, db);
  // Set before the change of screen, so that the invoice's dma is already in place when "si"
  // starts.
  w->handoff_dma = inv_dma;
  screen(1, 1, 0, "si");
}

}  // namespace

// Without a job block this does nothing, as do the two entry points below; the result is 0 in
// either case.
int32_t job_load_bill_page() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (b) load_page(w, b, static_cast<int16_t>(w->db_number));
  return 0;
}

int32_t job_toggle_bill() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  if (b) toggle(w, b, static_cast<int16_t>(w->db_number));
  return 0;
}

int32_t job_make_si() {
  PWS *w = pws_preamble();
  job_block *b = job_of(w);
  // The request counts only while the billing page is showing, since the rows are read from its
  // prompts.
  if (b && acc_goto_page(0) == page_billing) make_invoice(w, b, static_cast<int16_t>(w->db_number));
  return 0;
}

void job_free_bill_selection(job_block *b) {
  if (!b) return;
  delete b->kept.bill_selection;
  // Cleared so that selection() makes a new list if it is called after this, and a second call
  // here does no harm.
  b->kept.bill_selection = nullptr;
}

// Empties the list but keeps it, and does not create one where none exists.
void job_clear_bill_selection(job_block *b) {
  if (b && b->kept.bill_selection) b->kept.bill_selection->clear();
}
