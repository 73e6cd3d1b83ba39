// The labor posting of a filed ticket: its lines with a job charged to the jobs through a
// journal record and one transaction-journal entry (job cost, labor, overhead per line), the
// ticket listed on each of its jobs; and taking such a posting back.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "programs/common/doc_filing.h"
#include "programs/common/ticket_record.h"
#include "programs/job/job_record.h"
#include "programs/journal/entry_record.h"
#include "timecard.h"

namespace {

// A posting runs in a fixed order: a free number is chosen, the journal record is written to get
// its address, the job lines become entry lines, and trn_post files them. The entry's address then
// goes into the journal record and the journal's address into the ticket record, and that chain is
// what ticket_unpost follows back. Taking a posting back leaves its number in the ticket block, so
// that the next posting uses it again instead of drawing on the counter. Both ways change the
// ticket record in memory alone; filing or deleting it is left to the caller.
constexpr char counter_screen[] = "gj", counter_label[] = "no";
constexpr uint16_t posting_flags = trn_flag_posted, journal_code = trn_type_journal;
constexpr int number_steps_max = 100000;
constexpr int16_t defaults_overhead = 11;  // System Defaults field 1: overhead links 1 and 2

// Lets module_ptr free a record or index handle on each early return; the raw pointers in
// ticket_unpost have to be freed by hand.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Prompt 0 stands for a prompt the screen does not have and reads as 0, so callers need no test of
// their own.
int64_t link_of(uint16_t prompt, uint16_t line) {
  return prompt ? fld_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line)) : 0;
}

void put_link(memory_module *r, int16_t field, int16_t e, int64_t v) {
  fld_put_dint(r, field, e, low_word(v), high_word(v));
}

uint16_t journal_file(int16_t db) {
  if (db > 0 && db < gb_databases)
    if (uint16_t f = globals_block()->std_files[gb_std_journal_entry].file_no[db]) return f;
  return dadfil(db, jrn_table_name);
}

uint16_t transactions_file(int16_t db) {
  if (db > 0 && db < gb_databases)
    if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

// Whether the journal's number index holds a key beginning with the number's first n
// characters.
bool number_used(int16_t db, memory_module *index, int32_t n, const char *number) {
  // The caller keeps n between 1 and 255, which is what lets the text and its closing zero fit in
  // want.
  uint8_t key[300] = {};
  char want[256] = {};
  str_copy(number, want, n);
  str_upper(want);
  const size_t len = std::strlen(want);
  std::memcpy(key, want, len);
  if (!ixbest(db, index, key)) return false;
  // A number shorter than n must also end where the key's does: with n at 8, "12" is not taken as
  // used because "123" is.
  return std::memcmp(key, want, len) == 0 && (len >= static_cast<size_t>(n) || key[len] == 0);
}

// The first non-empty of the settings, parsed as an account; false when none is set.
bool account_setting(std::initializer_list<const char *> keys, RelGL *out) {
  for (const char *k : keys) {
    char text[100] = {};
    up_setting(nullptr, 0, k, text, sizeof text - 1);
    // The first setting with any text decides, even when it parses to no account, so callers still
    // test gl_account.
    if (!text[0]) continue;
    RelGL gl{};
    defaccount(text, &gl);
    *out = gl;
    return true;
  }
  return false;
}

void load_accounts(tt_block *b) {
  // A WIP account of -1 means not yet found. It stays -1 when no setting names one, so the next
  // call looks again.
  if (b->wip_acct.gl_account == -1) {
    RelGL gl{};
    if (account_setting({"WIP LABOR G/L", "WIP LABOR GL", "WIP G/L", "WIP GL"}, &gl) &&
        gl.gl_account)
      b->wip_acct = gl;
  }
  // For overhead the unset value is 0, and the System Defaults record is the fallback when no
  // setting gives an account.
  if (!b->ovh_acct.gl_account) {
    RelGL gl{};
    if (account_setting({"OVERHEAD G/L", "OVERHEAD GL"}, &gl) && gl.gl_account) {
      b->ovh_acct = gl;
    } else if (memory_module *d = b->program.defaults) {
      b->ovh_acct = RelGL{};
      b->ovh_acct.gl_account = sb_text_to_int64(fld_text(d, 1, defaults_overhead));
      b->ovh_acct.center1 = sb_text_to_int64(fld_text(d, 1, defaults_overhead + 1));
    }
  }
}

// Links after the first only while the one before is set; the job link is never carried.
trn_line account_line(int64_t amount, const int64_t links[5]) {
  trn_line l{amount, links[0], {0, 0, 0, 0}, 0};
  // Links {500, 7, 0, 9, 0} give account 500 with centers 7, 0, 0, 0: the walk stops at the empty
  // third link and the 9 is dropped.
  for (int k = 0; k < 4 && links[k]; ++k) l.center[k] = links[k + 1];
  return l;
}

// The jobs of the ticket's lines, each once, in line order.
std::vector<int64_t> jobs_of(memory_module *ticket) {
  std::vector<int64_t> jobs;
  const int32_t n = ticket ? fld_dint_count(ticket, tt_field::jobs) : 0;
  for (int16_t i = 1; i <= n; ++i) {
    const int64_t j = fld_dint(ticket, tt_field::jobs, i);
    // A line without a job starts out as seen, so 0 never enters the list.
    bool seen = !j;
    for (int64_t k : jobs) seen = seen || k == j;
    if (!seen) jobs.push_back(j);
  }
  return jobs;
}

std::string slashed_date(const std::string &d) {
  if (d.size() < 5) return d;
  // "010524" becomes "01/05/24"; a text under five characters comes back as it is.
  return d.substr(0, 2) + "/" + d.substr(2, 2) + "/" + d.substr(4);
}

}  // namespace

bool tt_job_wip_missing(tt_block *b, int16_t db, int64_t job) {
  if (!b->program.use_wip || !job) return false;
  load_accounts(b);
  // One WIP account for the whole program serves every job, so the job record is read only when
  // there is none; a job that cannot be read counts as missing its account.
  if (b->wip_acct.gl_account > 0) return false;
  module_ptr j(rcredf(db, low_word(job), high_word(job), dadfil(db, get_job_table)));
  return !j || !fld_dint(j.get(), job_fld_labor_wip, 0);
}

bool ticket_post_labor(PWS *w, int16_t db) {
  tt_block *b = tt_block_of(w);
  memory_module *ticket = b ? b->ticket_rec : nullptr;
  const uint16_t jfile = journal_file(db);
  if (!ticket) return false;
  if (!jfile) {
    msg_show(msg_plain, "The company has no journal file: the ticket's labor cannot be posted.");
    return false;
  }

  // The journal number: the one of the posting just taken back, else the station's counter.
  char number[40] = {};
  bool from_counter = false;
  // A kept number still goes through the search for a free one below, but the station's counter is
  // not moved for it.
  if (b->kept_journal_number[0]) {
    str_copy(b->kept_journal_number, number, 39);
  } else {
    smod_next_number(db, counter_screen, counter_label, 0, globals_block()->station_id, number, 39);
    if (!number[0]) str_copy("1", number, 39);
    from_counter = true;
  }
  {
    // The inner block closes the index handle before the new journal record is written.
    module_ptr index(idx_open(db, static_cast<int16_t>(jfile), 1));
    const int32_t n = index ? index_sig(index.get()) - 2 : 0;
    if (n > 0 && n < 256)
      doc_free_number(
          number, 39, [&](const char *t) { return number_used(db, index.get(), n, t); },
          number_steps_max);
  }

  module_ptr journal(rcalc(db, jfile));
  if (!journal) return false;
  fld_put(journal.get(), jrn_fld_number, 1, number);
  w->pws_flags1 |= pws1_new_record;
  // This first write is needed for the address alone: the entry names the journal record as its
  // document, and the entry does not exist yet.
  const int64_t journal_dma = rcwrt(db, journal.get());
  if (!journal_dma) return false;

  load_accounts(b);
  const uint16_t gl = b->pmt[tt_GL], jcs = b->pmt[tt_JCS];
  const std::string first_date = slashed_date(tt_line(b->pmt[tt_DT], 1));
  const int64_t divisor = b->rate_divisor > 0 ? b->rate_divisor : 1;
  std::vector<trn_line> lines;
  int k = 0;
  // Every line of the ticket: a line without a job cost (empty or 0) is passed over, never the
  // end of the walk, so that the job lines below it are still charged.
  const int32_t line_count =
      jcs ? std::max(fld_text_count(nullptr, static_cast<int16_t>(jcs)),
                     gl ? fld_dint_count(nullptr, static_cast<int16_t>(gl + 5)) : 0)
          : 0;
  for (uint16_t i = 1; i <= line_count; ++i) {
    const int64_t cost_scaled = sb_text_to_int64(tt_line(jcs, i).c_str());
    const int64_t job = gl ? link_of(static_cast<uint16_t>(gl + 5), i) : 0;
    if (!cost_scaled || !job) continue;
    // Job cost and labor in cents: the rates carry the program's decimals.
    const int64_t cost = tt_div(cost_scaled, divisor);
    // Hours are in hundredths. With a divisor of 1, a rate of 1500 and hours of 800 give 1500 *
    // 800 / 100 = 12000 cents.
    const int64_t labor = tt_div(
        tt_number(tt_line(b->pmt[tt_RT], i)) * tt_number(tt_line(b->pmt[tt_UN], i)), 100 * divisor);
    // Taking overhead as the difference keeps each job line in balance whatever the rounding: cost
    // 15000 and labor 12000 leave 3000, posted as 15000, -12000 and -3000.
    const int64_t overhead = cost - labor;
    module_ptr j(rcredf(db, low_word(job), high_word(job), dadfil(db, get_job_table)));
    const int64_t job_wip = j ? fld_dint(j.get(), job_fld_labor_wip, 0) : 0;

    const int64_t labor_links[5] = {b->labor_acct.gl_account, b->labor_acct.center1,
                                    b->labor_acct.center2, b->labor_acct.center3,
                                    b->labor_acct.center4};
    int64_t line_links[5];
    // Each link falls back by itself, so a line that has an account but no centers takes the
    // centers of the default labor account.
    for (int m = 0; m < 5; ++m) {
      const int64_t v = gl ? link_of(static_cast<uint16_t>(gl + m), i) : 0;
      line_links[m] = v ? v : labor_links[m];
    }
    // With WIP the cost goes to the job's own WIP account, or else the program's, without centers.
    // Otherwise it goes to the account that labor is taken from, which is left with the overhead
    // as its net charge.
    if (b->program.use_wip) {
      const int64_t wip[5] = {job_wip ? job_wip : b->wip_acct.gl_account, 0, 0, 0, 0};
      lines.push_back(account_line(cost, wip));
    } else {
      lines.push_back(account_line(cost, line_links));
    }
    lines.push_back(account_line(-labor, line_links));
    const int64_t ovh[5] = {b->ovh_acct.gl_account, b->ovh_acct.center1, b->ovh_acct.center2,
                            b->ovh_acct.center3, b->ovh_acct.center4};
    lines.push_back(account_line(-overhead, ovh));
    // Three elements for each charged line, numbered from 1: the second charged line (k = 1) fills
    // 4, 5 and 6. Since k counts charged lines, a line passed over leaves no gap.
    for (int m = 1; m <= 3; ++m)
      fld_put(journal.get(), jrn_fld_tj_line, static_cast<int16_t>(3 * k + m),
              std::to_string(3 * k + m).c_str());
    fld_put(journal.get(), jrn_fld_description, static_cast<int16_t>(3 * k + 1),
            ("From timeticket dated:" + first_date).c_str());
    ++k;
  }
  // trn_post is given no count, so this marker has to be the last line. Nothing may be added to
  // the vector after head.lines is taken, as growth could move it.
  trn_line end{};
  end.account = trn_end_of_lines;
  lines.push_back(end);

  trn_block head{};
  head.name = link_of(b->pmt[tt_NM], 1);
  head.document = journal_dma;
  head.flags = posting_flags;
  head.date = static_cast<uint16_t>(fld_dint(ticket, tt_field::period_start, 2));
  head.type = journal_code;
  head.lines = lines.data();
  head.previous = nullptr;
  str_copy(number, head.reference, trn_reference_size - 1);
  const int64_t entry = trn_post(db, transactions_file(db), &head);
  if (!entry) return false;
  // The second write of the journal record stores the entry's address beside the number, where
  // ticket_unpost looks for it.
  put_link(journal.get(), jrn_fld_number, 1, entry);
  if (!rcwrt(db, journal.get())) return false;
  put_link(ticket, tt_field::pay_codes, 0, journal_dma);

  // The counter moves only once the posting is filed, and from the number really used: if the
  // search ended at 1043, what follows 1043 is stored.
  if (from_counter) {
    char next[40] = {};
    str_copy(number, next, 39);
    acc_next_number(next, 39);
    smod_store_number(db, counter_screen, counter_label, 0, globals_block()->station_id, next);
  }
  b->kept_journal_number[0] = 0;

  // The ticket on the list of each of its jobs.
  const uint16_t job_file = dadfil(db, get_job_table);
  for (int64_t job : jobs_of(ticket)) {
    module_ptr j(rcredlf(db, low_word(job), high_word(job), job_file));
    if (!j) continue;
    int16_t e = 1;
    const int32_t n = fld_dint_count(j.get(), job_fld_tickets);
    bool listed = false;
    // Leaves e at the first empty element, or one past the end: a list of 70 and 85 gives 3.
    for (; e <= n; ++e) {
      const int64_t v = fld_dint(j.get(), job_fld_tickets, e);
      if (!v) break;
      if (v == b->ticket_dma) listed = true;
    }
    if (listed) continue;
    put_link(j.get(), job_fld_tickets, e, b->ticket_dma);
    if (!rcwrt(db, j.get())) return false;
  }
  return true;
}

void ticket_unpost(PWS *w, int16_t db) {
  tt_block *b = tt_block_of(w);
  memory_module *ticket = b ? b->ticket_rec : nullptr;
  if (!ticket) return;
  const uint16_t job_file = dadfil(db, get_job_table);
  // The jobs come from the ticket record as it stands at the call, so this has to run while the
  // record still holds the lines that were posted.
  for (int64_t job : jobs_of(ticket)) {
    memory_module *j = rcredlf(db, low_word(job), high_word(job), job_file);
    if (!j) continue;
    bool gone = false;
    // After a removal e stays, since the next element has moved into its place; the count is read
    // again on each pass for the same reason.
    for (int16_t e = 1; e <= fld_dint_count(j, job_fld_tickets);) {
      if (fld_dint(j, job_fld_tickets, e) == b->ticket_dma) {
        fld_del_dint(j, job_fld_tickets, e);
        gone = true;
      } else {
        ++e;
      }
    }
    if (gone)
      rcwrtd(db, j);
    else
      sb_free_module(j);
  }
  const int64_t journal_dma = fld_dint(ticket, tt_field::pay_codes, 0);
  // A ticket that was never posted has no journal link and ends here.
  if (journal_dma <= 0) return;
  memory_module *journal =
      rcredlf(db, low_word(journal_dma), high_word(journal_dma), journal_file(db));
  if (journal) {
    const char *t = fld_text(journal, jrn_fld_number, 1);
    // The number and the entry's address must be taken before rcdel, which consumes the record
    // when it succeeds; only a refused delete leaves it to be freed here.
    size_t n = 0;
    while (n < 39 && t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
    std::memcpy(b->kept_journal_number, t, n);
    b->kept_journal_number[n] = 0;
    if (const int64_t entry = fld_dint(journal, jrn_fld_number, 1)) trn_delete(db, entry);
    if (!rcdel(db, journal)) sb_free_module(journal);
  }
  // Cleared even when the journal record could not be read, so that the ticket no longer points to
  // a posting.
  put_link(ticket, tt_field::pay_codes, 0, 0);
}
