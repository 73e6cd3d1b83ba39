// A sales order's account made a job: typing a dot and a sales-order number at "NU" makes a job
// of the order and moves to it the time-ticket lines, purchase-invoice transaction lines and
// purchase-order lines charged to the order's center; each moved ticket's work-in-progress
// journal entry is posted again.
#include <algorithm>
#include <cstring>
#include <memory>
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
#include "common/rt/index.h"
#include "common/rt/runtime.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "job.h"
#include "programs/common/doc_filing.h"
#include "programs/common/order_record.h"
#include "programs/common/ticket_record.h"

namespace {

// Builds a job from a sales order and reposts labor cost to work in progress. convert_order_to_job
// files the new job first, because its address is needed for the links, then goes through tickets,
// purchases and purchase orders and links the lines charged to the order's center. The job record
// stays in memory meanwhile, collects the document addresses and is written again at the end. For
// each moved ticket it calls post_ticket_wip, which checks the accounts, files a journal entry and
// posts three transaction lines per ticket line. The accounts found are kept in the job block
// between calls.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

constexpr int number_chars = 30, number_steps_max = 1000;
constexpr char entry_table[] = "GJ", purchase_table[] = "PI", order_table[] = "PO";
constexpr int16_t ticket_fld_accounts = 2;  // 64-bit 2n-1 labor account, 2n center 1
// Text and 64-bit elements are numbered apart: field 5 is the item link here and the rate as text
// in ticket_fld_rate.
constexpr int16_t ticket_fld_item = 5;      // 64-bit at n: the line's item record
constexpr int16_t ticket_fld_entry = 10;    // 64-bit 0: the work-in-progress journal entry
constexpr int16_t ticket_item_date = -2;
constexpr int16_t tj_fld_accounts = 3, tj_fld_center1 = 4;
constexpr int16_t po_fld_accounts = 3, po_fld_center2 = 10;
constexpr int16_t entry_fld_number = 1, entry_fld_text = 2, entry_fld_lines = 6;

// The file of the record is not checked, unlike job_read; addresses of 0 or less give null.
memory_module *read_doc(int16_t db, int64_t dma) {
  return dma > 0 ? rcred(db, low_word(dma), high_word(dma)) : nullptr;
}
memory_module *read_locked(int16_t db, int64_t dma) {
  return dma > 0 ? rcredl(db, low_word(dma), high_word(dma)) : nullptr;
}
void put_link(memory_module *r, int16_t f, int16_t e, int64_t v) {
  fld_put_dint(r, f, e, low_word(v), high_word(v));
}
std::string text_at(memory_module *r, int16_t field, int16_t e) {
  if (!r) return "";
  std::string s = fld_text(r, field, e);
  return s.substr(0, s.find('\xFF'));
}
int64_t raw2(memory_module *r, int16_t item) {
  uint16_t v = 0;
  fld_raw_copy(r, item, &v, 2);
  return v;
}

// The records of a file in the order of its first index.
std::vector<int64_t> records_of(int16_t db, uint16_t file) {
  std::vector<int64_t> out;
  if (!file) return out;
  module_ptr h(idx_open(db, static_cast<int16_t>(file), 1));
  if (!h) return out;
  uint8_t key[600] = {};
  // ixstep carries its position in key, which starts as zeros. A record reached under several keys
  // is listed once, at its first place. The list is complete before a caller rewrites any record,
  // so those writes can't disturb the walk.
  for (int64_t dma = ixstep(db, h.get(), key, 1); dma; dma = ixstep(db, h.get(), key, 1))
    if (std::find(out.begin(), out.end(), dma) == out.end()) out.push_back(dma);
  return out;
}

// The record whose key in the text index h equals text (letter case ignored), 0 when none.
int64_t find_text_key(int16_t db, memory_module *h, const std::string &text, int32_t width) {
  // The limit of 240 keeps the text inside want, and key leaves zeros behind it.
  if (!h || text.empty() || width <= 0 || width > 240) return 0;
  uint8_t key[600] = {};
  char want[256] = {};
  str_copy(text.c_str(), want, width);
  str_upper(want);
  const size_t len = std::strlen(want);
  std::memcpy(key, want, len);
  const int64_t dma = ixbest(db, h, key);
  // ixbest may stop at a neighboring key and leaves that key in the buffer, so the match is
  // checked here. Searching "AB12" and landing on "AB123" fails because the byte after the text is
  // not 0. Text that fills the whole width has no such byte to test.
  if (!dma || std::memcmp(key, want, len) != 0 ||
      (len < static_cast<size_t>(width) && key[len] != 0))
    return 0;
  return dma;
}

int64_t find_account(int16_t db, const std::string &number) {
  const uint16_t file = dadfil(db, get_gl_table);
  module_ptr h(file ? idx_open(db, static_cast<int16_t>(file), 1) : nullptr);
  return h ? find_text_key(db, h.get(), number, 29) : 0;
}

bool ticket_line_charged(memory_module *t, int16_t n, int64_t center) {
  if (fld_dint(t, ticket_fld_accounts, static_cast<int16_t>(2 * n)) == center) return true;
  for (int16_t f = 7; f <= 9; ++f)
    if (fld_dint(t, f, n) == center) return true;
  return false;
}
bool tj_line_charged(memory_module *tj, int16_t n, int64_t center) {
  // A transaction line has its four centers in fields 4 to 7, all at the line number.
  for (int16_t f = tj_fld_center1; f < tj_fld_center1 + 4; ++f)
    if (fld_dint(tj, f, n) == center) return true;
  return false;
}
bool order_line_charged(memory_module *po, int16_t n, int64_t center) {
  // Same layout as a ticket: center 1 in the even elements of the account field, centers 2 to 4 in
  // fields 10 to 12.
  if (fld_dint(po, po_fld_accounts, static_cast<int16_t>(2 * n)) == center) return true;
  for (int16_t f = po_fld_center2; f < po_fld_center2 + 3; ++f)
    if (fld_dint(po, f, n) == center) return true;
  return false;
}

bool has(memory_module *job, int16_t field, int64_t dma) {
  const std::vector<int64_t> l = job_documents(job, field);
  return std::find(l.begin(), l.end(), dma) != l.end();
}
// Adds without looking for duplicates, so callers ask has() first.
void append(memory_module *job, int16_t field, int64_t dma) {
  put_link(job, field, static_cast<int16_t>(job_list_count(job, field) + 1), dma);
}

RelGL setting_account(job_block *b, std::initializer_list<const char *> keys) {
  RelGL gl{};
  // The first key with a value decides and later ones are not read. Without any, the returned
  // account is 0.
  for (const char *k : keys) {
    char text[120] = {};
    up_setting(b->kept.defaults_rec, 0, k, text, sizeof text - 1);
    if (text[0]) {
      defaccount(text, &gl);
      break;
    }
  }
  return gl;
}

void wip_accounts(job_block *b) {
  // For wip_gl, -1 marks an account not looked up yet, so 0 is kept as a result. overhead_gl uses
  // 0 for the same purpose and is tried again at the next call.
  if (b->wip_gl.gl_account == -1)
    b->wip_gl = setting_account(b, {"WIP LABOR G/L", "WIP LABOR GL", "WIP G/L", "WIP GL"});
  if (!b->overhead_gl.gl_account) {
    b->overhead_gl = setting_account(b, {"OVERHEAD G/L", "OVERHEAD GL"});
    // Without a setting, elements 11 and 12 of the defaults record supply the overhead account and
    // its first center.
    if (!b->overhead_gl.gl_account && b->kept.defaults_rec) {
      b->overhead_gl.gl_account = fld_dint(b->kept.defaults_rec, 1, 11);
      b->overhead_gl.center1 = fld_dint(b->kept.defaults_rec, 1, 12);
    }
  }
}

// A ticket line that is posted: a cost and a job.
struct wip_line {
  int16_t n;
  // cost and labor are amounts, wip and labor_account are account addresses.
  int64_t cost, labor, wip, labor_account;
  int64_t centers[4];
};

std::vector<wip_line> wip_lines(job_block *b, int16_t db, memory_module *t) {
  std::vector<wip_line> out;
  const int64_t divisor = ticket_rate_divisor(t);
  for (int16_t n = 1, c = static_cast<int16_t>(fld_dint_count(t, ticket_fld_job)); n <= c; ++n) {
    const std::string cost_text = text_at(t, ticket_fld_cost, n);
    const int64_t job = fld_dint(t, ticket_fld_job, n);
    const int64_t cost = job_number_value(cost_text);
    // Lines without a cost or a job are left out, so n can skip numbers and differ from the
    // position in the result.
    if (cost_text.empty() || !cost || !job) continue;
    wip_line l{};
    l.n = n;
    l.cost = cost;
    int64_t labor = job_number_value(text_at(t, ticket_fld_rate, n)) *
                    job_number_value(text_at(t, ticket_fld_hours, n));
    // Hours are in hundredths and the rate is scaled by the divisor, so both scales are divided
    // out in one rounded step. Hours of 250 and a rate of 20000 with divisor 10 give 5000000 /
    // 1000 = 5000.
    sb_div_round(&labor, static_cast<uint32_t>(100 * divisor), 0);
    l.labor = labor;
    module_ptr j(job_read(db, job));
    l.wip = j ? fld_dint(j.get(), job_fld_labor_wip, 0) : 0;
    // The job's own labor account comes first and the general one second. wip_accounts has to run
    // beforehand, or -1 could end up here.
    if (!l.wip) l.wip = b->wip_gl.gl_account;
    l.labor_account = fld_dint(t, ticket_fld_accounts, static_cast<int16_t>(2 * n - 1));
    l.centers[0] = fld_dint(t, ticket_fld_accounts, static_cast<int16_t>(2 * n));
    // Stops at the first empty center, and the ones after it stay 0.
    for (int k = 1; k < 4 && l.centers[k - 1]; ++k)
      l.centers[k] = fld_dint(t, static_cast<int16_t>(6 + k), n);
    out.push_back(l);
  }
  return out;
}

// The account the ticket's entry lacks, null when each line has its accounts.
const char *missing_account(job_block *b, int16_t db, memory_module *t) {
  // Fills the accounts that wip_lines relies on. A ticket without postable lines lacks nothing and
  // gives null.
  wip_accounts(b);
  for (const wip_line &l : wip_lines(b, db, t)) {
    if (!l.wip || l.wip == -1) return "work in progress";
    if (!l.labor_account) return "labor";
    if (!b->overhead_gl.gl_account) return "overhead";
  }
  return nullptr;
}

std::string slashed_date(uint16_t day) {
  char t[12] = {};
  str_from_date8(day, t, sizeof t - 1);
  const std::string s = t;
  // "03152024" becomes "03/15/2024"; text of another length is returned unchanged.
  return s.size() == 8 ? s.substr(0, 2) + "/" + s.substr(2, 2) + "/" + s.substr(4) : s;
}

}  // namespace

// An empty number_in draws the next stored number, any other is used as the entry's starting
// number. True means a transaction was posted. The entry link is set in the ticket in memory only,
// so the caller has to write the ticket.
bool post_ticket_wip(const std::string &number_in, PWS *w, int16_t db, int64_t ticket_dma,
                     memory_module *ticket) {
  job_block *b = job_of(w);
  if (!b || !ticket) return false;
  // Checked before anything is written, so a missing account leaves no entry and no used number
  // behind.
  if (const char *missing = missing_account(b, db, ticket)) {
    msg_show(msg_plain, ("The time ticket is not posted to work in progress: no " +
                         std::string(missing) + " account is set.")
                            .c_str());
    return false;
  }
  const uint16_t file = dadfil(db, entry_table);
  const uint16_t journal =
      static_cast<uint16_t>(globals_block()->std_files[gb_std_journal].file_no[db]
                                ? globals_block()->std_files[gb_std_journal].file_no[db]
                                : dadfil(db, trn_table_name));
  if (!file) return false;
  global_block *gb = globals_block();
  // Held from choosing the number until the next one is stored, so that another holder of this
  // lock can't draw the same number in between.
  doc_filing_lock lock(db, file);
  module_ptr h(idx_open(db, static_cast<int16_t>(file), 1));
  if (!lock.held() || !h) return false;
  char number[40] = {};
  const bool stored = number_in.empty();
  if (stored)
    smod_next_number(db, "gj", "no", 0, gb->station_id, number, number_chars);
  else
    str_copy(number_in.c_str(), number, number_chars);
  const int32_t width = index_sig(h.get()) - 2;
  const auto used = [&](const char *n) { return find_text_key(db, h.get(), n, width) != 0; };
  doc_free_number(number, number_chars, used, number_steps_max);

  module_ptr entry(rcalc(db, file));
  if (!entry) return false;
  fld_put(entry.get(), entry_fld_number, 0, number);
  w->pws_flags1 |= pws1_new_record;
  // Written once now to obtain an address, which the transaction head needs, and again after
  // posting with the link to the transaction.
  const int64_t entry_dma = rcwrt(db, entry.get());
  if (!entry_dma) return false;

  // The date item is used when set, else the date typed on the ticket.
  uint16_t day = static_cast<uint16_t>(raw2(ticket, ticket_item_date));
  if (!day) day = str_to_date(text_at(ticket, ticket_fld_date, 0).c_str());
  std::vector<trn_line> lines;
  int k = 0;
  for (const wip_line &l : wip_lines(b, db, ticket)) {
    // The three lines add up to zero: with cost 7000 and labor 5000 they are 7000, -5000 and
    // -2000. The labor line keeps the centers of the work-in-progress line, while overhead has its
    // own.
    trn_line wip{l.cost, l.wip, {l.centers[0], l.centers[1], l.centers[2], l.centers[3]}, 0};
    trn_line labor = wip;
    labor.amount = -l.labor;
    labor.account = l.labor_account;
    trn_line overhead{-(l.cost - l.labor), b->overhead_gl.gl_account, {}, 0};
    const int64_t oc[4] = {b->overhead_gl.center1, b->overhead_gl.center2, b->overhead_gl.center3,
                           b->overhead_gl.center4};
    for (int c = 0; c < 4 && oc[c]; ++c) overhead.center[c] = oc[c];
    lines.insert(lines.end(), {wip, labor, overhead});
    // Each entry line stores the number of its transaction line: the second ticket line, with k at
    // 1, fills 4, 5 and 6.
    for (int i = 1; i <= 3; ++i)
      fld_put(entry.get(), entry_fld_lines, static_cast<int16_t>(3 * k + i),
              std::to_string(3 * k + i).c_str());
    fld_put(entry.get(), entry_fld_text, static_cast<int16_t>(3 * k + 1),
            ("From timeticket dated:" + slashed_date(day)).c_str());
    ++k;
  }
  // trn_post gets a pointer without a count, so this marker ends the list. It is added last,
  // before the pointer is taken, because growing the vector could move the lines.
  lines.push_back(trn_line{0, trn_end_of_lines, {}, 0});
  trn_block head{};
  head.name = fld_dint(ticket, ticket_fld_employee, 0);
  head.document = entry_dma;
  head.flags = trn_flag_posted;
  head.date = day;
  head.type = trn_type_journal;
  head.lines = lines.data();
  // Without postable lines nothing is posted; the link is then 0 and the function returns false.
  const int64_t posted = k ? trn_post(db, journal, &head) : 0;
  put_link(entry.get(), doc_fld_tj, 1, posted);
  // release() gives the record up to rcwrtd, so entry must not be used after this.
  rcwrtd(db, entry.release());
  put_link(ticket, ticket_fld_entry, 0, entry_dma);
  // A number passed in by the caller leaves the stored counter alone.
  if (stored) {
    char next[40] = {};
    str_copy(number, next, number_chars);
    if (acc_next_number(next, number_chars) == 0)
      smod_store_number(db, "gj", "no", 0, gb->station_id, next);
  }
  lock.release();
  std::vector<int64_t> jobs;
  for (int16_t n = 1, c = static_cast<int16_t>(fld_dint_count(ticket, ticket_fld_job)); n <= c;
       ++n) {
    const int64_t j = fld_dint(ticket, ticket_fld_job, n);
    // Several lines can name the same job; each job is locked and read once.
    if (!j || std::find(jobs.begin(), jobs.end(), j) != jobs.end()) continue;
    jobs.push_back(j);
    module_ptr job(job_read_locked(db, j));
    if (job && !has(job.get(), job_fld_tickets, ticket_dma)) {
      append(job.get(), job_fld_tickets, ticket_dma);
      rcwrt(db, job.get());
    }
  }
  return posted != 0;
}

void convert_order_to_job(PWS *w, int16_t db) {
  job_block *b = job_of(w);
  if (!b) return;
  std::string typed(w->input_buf, strnlen(w->input_buf, sizeof w->input_buf));
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  // ".4711" gives the order number "4711", and a lone dot gives nothing, which ends in the message
  // below. typed keeps its dot for the account search.
  const std::string number = typed.size() > 1 && typed[0] == '.' ? typed.substr(1) : "";
  const int64_t order_dma =
      number.empty() ? 0 : ord_find_number(db, number.c_str(), ord_find_orders, 0, nullptr);
  module_ptr order(read_doc(db, order_dma));
  int64_t center = find_account(db, typed);
  // When no account carries the typed number, the center comes from the order itself.
  if (!center && order) center = fld_dint(order.get(), 3, 2);
  if (!order || !center) {
    msg_show(msg_plain, "Can't find the job");
    return;
  }
  module_ptr job(rcalc(db, job_file_no(db)));
  if (!job) return;
  fld_put(job.get(), job_fld_number, 0, number.c_str());
  put_link(job.get(), job_fld_customer, 0, fld_dint(order.get(), ord_link_customer, 0));
  fld_put(job.get(), job_fld_title, 0, text_at(order.get(), ord_fld_description, 1).c_str());
  const int64_t day = raw2(order.get(), -2);
  fld_put_dint(job.get(), job_item_date_b, 2, static_cast<uint32_t>(day), 0);
  fld_put_dint(job.get(), job_item_date_s, 2, static_cast<uint32_t>(day), 0);
  w->pws_flags1 |= pws1_new_record;
  // Filed early so that job_dma exists for the links. The documents added later are only in memory
  // until the last write.
  const int64_t job_dma = rcwrt(db, job.get());
  if (!job_dma) return;

  rt_status("Finding timeslips...");
  for (const int64_t t : records_of(db, tt_ticket_file(db))) {
    {
      // A first read without a lock, so only tickets that will change get locked. The inner block
      // frees this copy before the locked read.
      module_ptr peek(read_doc(db, t));
      if (!peek || has(job.get(), job_fld_tickets, t)) continue;
      bool charged = false;
      for (int16_t n = 1, c = static_cast<int16_t>(fld_dint_count(peek.get(), ticket_fld_accounts));
           n <= c && !charged; ++n)
        charged = ticket_line_charged(peek.get(), n, center);
      if (!charged) continue;
    }
    module_ptr ticket(read_locked(db, t));
    if (!ticket) continue;
    append(job.get(), job_fld_tickets, t);
    for (int16_t n = 1, c = static_cast<int16_t>(fld_dint_count(ticket.get(), ticket_fld_accounts));
         n <= c; ++n) {
      if (!ticket_line_charged(ticket.get(), n, center)) continue;
      put_link(ticket.get(), ticket_fld_job, n, job_dma);
      if (module_ptr item{read_doc(db, fld_dint(ticket.get(), ticket_fld_item, n))}) {
        if (const int64_t s = fld_dint(item.get(), 1, 3)) put_link(ticket.get(), 13, n, s);
        if (const int64_t s = fld_dint(item.get(), 1, 5)) put_link(ticket.get(), 12, n, s);
        // For a line with an item the cost is set by the same formula wip_lines uses for labor, so
        // its overhead share comes out as 0.
        int64_t cost = job_number_value(text_at(ticket.get(), ticket_fld_hours, n)) *
                       job_number_value(text_at(ticket.get(), ticket_fld_rate, n));
        sb_div_round(&cost, static_cast<uint32_t>(100 * ticket_rate_divisor(ticket.get())), 0);
        fld_put(ticket.get(), ticket_fld_cost, n, std::to_string(cost).c_str());
      }
    }
    // The old entry goes only when the new one can be posted.
    std::string old_number;
    // Asked after the job links are set, since wip_lines skips lines without a job.
    if (!missing_account(b, db, ticket.get()))
      if (module_ptr old{read_locked(db, fld_dint(ticket.get(), ticket_fld_entry, 0))}) {
        // The number and the transaction's address are read before the record is deleted. With the
        // old entry gone its number is free again, and the new entry can take it over.
        old_number = text_at(old.get(), entry_fld_number, 0);
        if (const int64_t tj = fld_dint(old.get(), doc_fld_tj, 1)) trn_delete(db, tj);
        rcdel(db, old.get());
        put_link(ticket.get(), ticket_fld_entry, 0, 0);
      }
    post_ticket_wip(old_number, w, db, t, ticket.get());
    // Written whether or not posting succeeded, because the job links and costs have changed
    // either way.
    rcwrtd(db, ticket.release());
  }

  rt_status("Finding purchases...");
  for (const int64_t p : records_of(db, dadfil(db, purchase_table))) {
    module_ptr pi(read_doc(db, p));
    if (!pi || has(job.get(), job_fld_purchases, p)) continue;
    const int64_t tj_dma = fld_dint(pi.get(), doc_fld_tj, 1);
    // An invoice's centers are in its transaction, so that record is locked, tested and rewritten.
    // The invoice stays as it is, and the job lists the invoice's address, not the transaction's.
    module_ptr tj(read_locked(db, tj_dma));
    if (!tj) continue;
    bool charged = false;
    for (int16_t n = 1, c = static_cast<int16_t>(fld_dint_count(tj.get(), tj_fld_accounts)); n <= c;
         ++n)
      if (tj_line_charged(tj.get(), n, center)) {
        put_link(tj.get(), tj_fld_job, n, job_dma);
        charged = true;
      }
    // An unmatched transaction has not been altered and is freed without a write.
    if (!charged) continue;
    append(job.get(), job_fld_purchases, p);
    rcwrt(db, tj.get());
  }

  rt_status("Finding purchase orders...");
  for (const int64_t o : records_of(db, dadfil(db, order_table))) {
    {
      module_ptr peek(read_doc(db, o));
      if (!peek || has(job.get(), job_fld_orders, o)) continue;
      bool charged = false;
      for (int16_t n = 1, c = static_cast<int16_t>(fld_dint_count(peek.get(), po_fld_accounts));
           n <= c && !charged; ++n)
        charged = order_line_charged(peek.get(), n, center);
      if (!charged) continue;
    }
    // The order is read again under lock and its lines are tested afresh, because the first copy
    // was read without one.
    module_ptr po(read_locked(db, o));
    if (!po) continue;
    append(job.get(), job_fld_orders, o);
    for (int16_t n = 1, c = static_cast<int16_t>(fld_dint_count(po.get(), po_fld_accounts)); n <= c;
         ++n)
      if (order_line_charged(po.get(), n, center)) put_link(po.get(), order_fld_job, n, job_dma);
    rcwrt(db, po.get());
  }
  rt_status("");
  // Stores the ticket, purchase and order lists gathered since the first write, and gives the
  // record up.
  rcwrtd(db, job.release());
}
