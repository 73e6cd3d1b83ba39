// Filing a ticket: the right, the checks of the marks the prompts left and of the lines' jobs,
// a changed ticket's old labor posting taken back, the record copied from the screen and
// posted, and then either the ticket handed back to the screen that opened this one or a new
// ticket.
#include <algorithm>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/doc_filing.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"
#include "programs/job/job_record.h"
#include "record/journal.h"
#include "timecard.h"

namespace {

// Files the ticket on the screen. tt_file tests the right and the lock, runs ticket_check, and
// then, for a new or changed ticket, has ticket_build fill and write the record inside one
// operation that can fail as a whole. They share the tt_block of the PWS: ticket_rec must be
// allocated and empty before ticket_build runs, and ticket_dma is 0 while the ticket is not
// stored. A failure returns to the same ticket; success ends in a new one or in the calling
// screen.
constexpr uint32_t rights_class = 16, rights_item = 14, right_add = 0x2, right_change = 0x4;
constexpr uint16_t job_closed_or_voided = 0x1 | 0x2;
constexpr int16_t defaults_wage_account = 21;  // System Defaults field 1

// Gives records read for a check an owner, so the early returns below need no cleanup.
// b->ticket_rec is a plain pointer instead, which tt_file frees by hand.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// A prompt of 0 means the screen lacks that label; it reads as 0, just like an empty link, so
// callers need only one test.
int64_t link_of(uint16_t prompt, uint16_t line) {
  return prompt ? fld_dint(nullptr, static_cast<int16_t>(prompt), static_cast<int16_t>(line)) : 0;
}

void put_link(memory_module *r, int16_t field, int16_t e, int64_t v) {
  fld_put_dint(r, field, e, low_word(v), high_word(v));
}

void show_status(tt_block *b, const char *text) {
  const uint16_t at = b->pmt[tt_status];
  tt_put(at, 1, text);
  if (at) prompt(0x2000, at);
}

// The result of 1 lets ticket_check return this call directly as its refusal. With prompt 0 the
// cursor stays where it is, and a line of 0 becomes 1.
int32_t refuse(PWS *w, const char *message, uint16_t p, uint16_t line) {
  if (p) {
    w->cur_prompt = p;
    w->cur_line = std::max<uint16_t>(line, 1);
  }
  w->pws_flags1 |= pws1_stay;
  msg_show(msg_plain, message);
  return 1;
}

int32_t refuse_at(PWS *w, const char *message, const tt_mark &m) {
  return refuse(w, message, m.prompt, m.line);
}

// The zeroed bytes make a null record read as having no flags. The word is little-endian: bytes 34
// 12 give 0x1234.
uint16_t flag_word_of(memory_module *r) {
  uint8_t raw[2] = {};
  if (r) fld_raw_copy(r, tt_field::flag_word, raw, 2);
  return get_u16le(raw);
}

// The highest line that holds anything in the line columns or the account's links.
uint16_t line_count(const tt_block *b) {
  int32_t n = 0;
  for (tt_label l : {tt_DT, tt_CA, tt_WC, tt_TF, tt_TT, tt_UN, tt_RT, tt_CD, tt_CW, tt_DS, tt_AD,
                     tt_GL, tt_JCS, tt_JAM}) {
    const uint16_t p = b->pmt[l];
    if (!p) continue;
    for (int32_t i = fld_text_count(nullptr, static_cast<int16_t>(p)); i > n; --i)
      if (!tt_line(p, static_cast<uint16_t>(i)).empty()) {
        n = i;
        break;
      }
  }
  // The account's links sit in six consecutive prompts starting at GL, the last of them the job. A
  // line with a link but no text still counts.
  if (const uint16_t gl = b->pmt[tt_GL])
    for (uint16_t k = 0; k < 6; ++k)
      for (int32_t i = fld_dint_count(nullptr, static_cast<int16_t>(gl + k)); i > n; --i)
        if (link_of(static_cast<uint16_t>(gl + k), static_cast<uint16_t>(i))) {
          n = i;
          break;
        }
  return static_cast<uint16_t>(n);
}

// A trailing line whose hours and rate are both 0 leaves the screen before anything is stored.
void drop_empty_last_line(tt_block *b) {
  const uint16_t n = line_count(b);
  if (!n) return;
  // Only hours and rate decide: a description alone does not keep the line. One line at most goes
  // per call.
  if (str_to_long(tt_line(b->pmt[tt_UN], n).c_str()) ||
      str_to_long(tt_line(b->pmt[tt_RT], n).c_str()))
    return;
  for (tt_label l : {tt_DT, tt_CA, tt_WC, tt_TF, tt_TT, tt_UN, tt_RT, tt_CD, tt_CW, tt_DS, tt_AD,
                     tt_GL, tt_JCS, tt_JAM}) {
    const uint16_t p = b->pmt[l];
    // A shorter column has no element n to delete. As n is the highest line in use, deleting it
    // from text and links alike shifts no other line.
    if (p && fld_text_count(nullptr, static_cast<int16_t>(p)) >= n)
      fld_del_text(nullptr, static_cast<int16_t>(p), static_cast<int16_t>(n));
  }
  if (const uint16_t gl = b->pmt[tt_GL])
    for (uint16_t k = 0; k < 6; ++k)
      if (fld_dint_count(nullptr, static_cast<int16_t>(gl + k)) >= n)
        fld_del_dint(nullptr, static_cast<int16_t>(gl + k), static_cast<int16_t>(n));
}

// The employee's default first account link: his payroll record's wage account, else System
// Defaults field 1 element 21.
int64_t default_account(tt_block *b, int16_t db) {
  const int64_t name_dma = link_of(b->pmt[tt_NM], 1);
  module_ptr name(name_dma > 0 ? rcred(db, low_word(name_dma), high_word(name_dma)) : nullptr);
  // The name record leads to the payroll record through field 3, element 1 before element 0.
  // Without a link or a payroll file, the payroll step is skipped.
  int64_t pay_dma = name ? fld_dint(name.get(), 3, 1) : 0;
  if (!pay_dma && name) pay_dma = fld_dint(name.get(), 3, 0);
  const uint16_t emp_file = dadfil(db, get_employee_table);
  module_ptr pay(pay_dma > 0 && emp_file
                     ? rcredf(db, low_word(pay_dma), high_word(pay_dma), emp_file)
                     : nullptr);
  int64_t first = pay ? emp_wage_account(pay.get()).gl_account : 0;
  // Element 1 of the wage account wins over the value from emp_wage_account, the same preference
  // tt_load_employee applies.
  if (pay && fld_dint(pay.get(), emp_field::wage_account, 1))
    first = fld_dint(pay.get(), emp_field::wage_account, 1);
  // Zero and negative links both fall through to the defaults, where the account is held as text
  // and has to be parsed.
  if (first > 0) return first;
  if (memory_module *d = b->program.defaults)
    return sb_text_to_int64(fld_text(d, 1, defaults_wage_account));
  return 0;
}

// Text element 1 of a field, up to the element's end.
std::string element_text(memory_module *r, int16_t field) {
  const char *t = fld_text(r, field, 1);
  // The cast matters where char is signed: a 0xFF byte would then compare as -1 and the end of the
  // element would be missed.
  size_t n = 0;
  while (t[n] && static_cast<unsigned char>(t[n]) != 0xFF) ++n;
  return std::string(t, n);
}

}  // namespace

// Returns 0 when the ticket may be filed and 1 when it is refused, with the message already shown.
// The first problem found ends the check.
int32_t ticket_check(PWS *w, int16_t db) {
  tt_block *b = tt_block_of(w);
  if (!b) return 1;
  if (ck_required()) {
    w->pws_flags1 |= pws1_stay;
    return 1;
  }
  // This warns without refusing. The counter keeps the message from repeating when a later check
  // sends the user back and the ticket is filed again. If the record is not in memory, a temporary
  // copy is read and freed with this block.
  if (b->ticket_dma && !b->refile_warned) {
    memory_module *r = b->ticket_rec;
    module_ptr read;
    if (!r) {
      read.reset(rcredf(db, low_word(b->ticket_dma), high_word(b->ticket_dma), tt_ticket_file(db)));
      r = read.get();
    }
    if (flag_word_of(r) & tt_flag_paid) {
      ++b->refile_warned;
      msg_show(msg_refusal, "You MUST refile the paycheck\nafter altering the timeticket");
    }
  }
  const uint16_t nm = b->pmt[tt_NM], gl = b->pmt[tt_GL];
  if (b->account_error.set) return refuse(w, "Account error", gl, b->account_error.line);
  if (b->name_error.set) return refuse(w, "Name error", nm, 1);
  if (tt_line(nm, 1).empty()) return refuse(w, "Name error", nm, 1);
  if (b->time_error.set) return refuse_at(w, "Time error", b->time_error);
  if (b->date_error.set) return refuse_at(w, "Date error", b->date_error);
  if (!gl) return 0;
  // The job link is the sixth of the GL prompts, the same one ticket_build stores.
  const uint16_t job_prompt = static_cast<uint16_t>(gl + 5);
  const int32_t lines = fld_dint_count(nullptr, static_cast<int16_t>(job_prompt));
  const uint16_t job_file = dadfil(db, get_job_table);
  for (uint16_t i = 1; i <= lines; ++i) {
    const int64_t job = link_of(job_prompt, i);
    if (!job) continue;
    module_ptr j(rcredf(db, low_word(job), high_word(job), job_file));
    // If the job can't be read, the number stays empty and the closed test is passed over, but the
    // work-in-process check below still runs.
    const std::string number = j ? element_text(j.get(), job_fld_number) : "";
    if (j && (fld_dint(j.get(), job_item_flags, 2) & job_closed_or_voided)) {
      std::string m =
          "Job " + number + " is closed or voided. You can't file or change this timeslip";
      if (m.size() > 199) m.resize(199);
      return refuse(w, m.c_str(), gl, i);
    }
    // A job line that posts needs a work-in-process account when the program uses one.
    const bool posts = sb_text_to_int64(tt_line(b->pmt[tt_JCS], i).c_str()) != 0;
    if (posts && tt_job_wip_missing(b, db, job))
      return refuse(w, ("No work-in-process account for job " + number).c_str(), gl, i);
  }
  return 0;
}

// Returns false on failure, which makes tt_file fail the whole operation, so writes made up to
// that point need no undoing here.
bool ticket_build(PWS *w, int16_t db) {
  tt_block *b = tt_block_of(w);
  memory_module *r = b ? b->ticket_rec : nullptr;
  if (!r) return false;
  drop_empty_last_line(b);
  for (uint16_t i = 0; i < b->header_map.count && i < 100; ++i) {
    const uint16_t p = b->header_map.prompts[i];
    const auto f = static_cast<int16_t>(b->header_map.fields[i]);
    if (!p || !f) continue;
    // Element 0 stands for the whole column, so all its lines are copied in one go.
    const char *column = fld_text(nullptr, static_cast<int16_t>(p), 0);
    if (column[0]) fld_put_copy(r, f, 0, column);
  }
  // Links go into fields whose names describe their text: dates also carries the employee link,
  // times_from the account links, rates the category item and hours the check.
  put_link(r, tt_field::dates, 0, link_of(b->pmt[tt_NM], 1));
  w->pws_flags1 |= pws1_new_record;
  // This first write yields the dma, so ticket_dma is set by the time ticket_post_labor runs.
  // Everything put into the record below reaches the file only through the second rcwrt, in
  // tt_file.
  const int64_t dma = rcwrt(db, r);
  if (!dma) return false;
  b->ticket_dma = dma;

  const uint16_t gl = b->pmt[tt_GL];
  bool any_job = false;
  bool have_default = false;
  int64_t fallback = 0;
  const int32_t lines = gl ? fld_dint_count(nullptr, static_cast<int16_t>(gl)) : 0;
  for (uint16_t i = 1; i <= lines; ++i) {
    const auto e = static_cast<int16_t>(i);
    int64_t first = link_of(gl, i);
    if (!first) {
      // The fallback is looked up at most once, since it can read two records. The separate flag
      // is needed because 0 is a valid outcome.
      if (!have_default) {
        fallback = default_account(b, db);
        have_default = true;
      }
      first = fallback;
    }
    if (first) {
      put_link(r, tt_field::times_from, static_cast<int16_t>(2 * i - 1), first);
      if (const int64_t second = link_of(static_cast<uint16_t>(gl + 1), i)) {
        put_link(r, tt_field::times_from, static_cast<int16_t>(2 * i), second);
        const int16_t fields[3] = {tt_field::link3, tt_field::descriptions, tt_field::ad_column};
        // These three links are stored only behind a second link, and the first gap ends the run.
        // The job below depends on the first link alone.
        for (uint16_t k = 0; k < 3; ++k) {
          const int64_t v = link_of(static_cast<uint16_t>(gl + 2 + k), i);
          if (!v) break;
          put_link(r, fields[k], e, v);
        }
      }
      if (const int64_t job = link_of(static_cast<uint16_t>(gl + 5), i)) {
        put_link(r, tt_field::jobs, e, job);
        any_job = true;
      }
    }
    if (const int64_t item = link_of(b->pmt[tt_CA], i)) put_link(r, tt_field::rates, e, item);
    if (const int64_t jbd = link_of(b->pmt[tt_JBD], i)) put_link(r, tt_field::labor_class, e, jbd);
  }
  if (const int64_t check = link_of(b->pmt[tt_CH], 1)) put_link(r, tt_field::hours, 0, check);
  for (const auto &[label, field] :
       {std::pair{tt_JCG, tt_field::job_cost_acct}, std::pair{tt_JSG, tt_field::job_sales_acct}}) {
    const uint16_t p = b->pmt[label];
    const int32_t n = p ? fld_dint_count(nullptr, static_cast<int16_t>(p)) : 0;
    for (uint16_t t = 1; t <= n; ++t)
      if (const int64_t v = link_of(p, t)) put_link(r, field, static_cast<int16_t>(t), v);
  }
  const std::pair<tt_label, int16_t> days[] = {{tt_SD, tt_field::period_start},
                                               {tt_ED, tt_field::period_end}};
  for (const auto &[label, item] : days) {
    const uint16_t day = str_to_date(tt_line(b->pmt[label], 1).c_str());
    fld_put_dint(r, item, 2, day, 0);
  }
  // The final argument is true when the FI text begins with Y, since rfind with position 0 looks
  // only at the start.
  const uint32_t flags =
      tt_flag_word(tt_bits(tt_line(b->pmt[tt_FL], 1).c_str()), b->program.flags_as_read,
                   b->rate_divisor, tt_line(b->pmt[tt_FI], 1).rfind('Y', 0) == 0);
  // The record came in new or cleared, so a word of 0 can be left out.
  if (flags) fld_put_dint(r, tt_field::flag_word, 2, flags, 0);
  if (any_job) return ticket_post_labor(w, db);
  return true;
}

// Returns 1 only when the ticket was filed and the screen stays open for a new one; a refusal, a
// failure or a return to the caller gives 0.
int32_t tt_file() {
  PWS *w = pws_preamble();
  tt_block *b = tt_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  // Taken now because ticket_build sets ticket_dma for a new ticket too, and the later branches
  // still need to know which kind this was.
  const bool exists = b->ticket_dma != 0;
  auto drop_edit = [&] {
    if (b->ticket_rec) sb_free_module(b->ticket_rec);
    b->ticket_rec = nullptr;
    b->ticket_dma = 0;
    ticket_new(w);
  };
  if (!up_has_right(rights_class, rights_item, exists ? right_change : right_add)) {
    // A ticket only shown holds nothing to lose: the screen goes on to a new one, as filing it
    // would. What was typed is said refused and stays on the screen (a changed ticket with its
    // lock), for a user with the right to file it.
    if (exists && !b->changed) {
      drop_edit();
      return 0;
    }
    msg_show(msg_plain, exists ? "You have insufficient privileges to edit this record."
                               : "You have insufficient privileges to add this record.");
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  if (b->changed && WeBrokeLock(db, low_word(b->ticket_dma), high_word(b->ticket_dma))) {
    drop_edit();
    return 0;
  }
  // Runs before any file lock or write, so a refusal leaves nothing to take back.
  if (ticket_check(w, db)) return 0;
  show_status(b, "Filing...");
  const uint16_t file = tt_ticket_file(db);
  bool filed = false;
  {
    // Destructors run in reverse order: the record operation ends first, then the file lock is
    // released, and the delayed write closes last.
    doc_delayed_write bracket;
    doc_filing_lock lock(db, file);
    if (!exists || b->changed) {
      rec_op_scope op(db);
      module_ptr before;
      bool ok = lock.held();
      // Cleared first so a new ticket does not inherit the flags of the one filed before it.
      b->program.flags_as_read = 0;
      if (ok && exists) {
        // The copy, the old flag word and the unposting all come while the record still holds the
        // stored ticket; rcclr then empties it for ticket_build. The copy also serves as the
        // earlier state for acc_doc_event.
        before.reset(rctmp());
        ok = b->ticket_rec && before && rccpy(b->ticket_rec, before.get());
        if (ok) {
          b->program.flags_as_read = flag_word_of(b->ticket_rec);
          ticket_unpost(w, db);
          rcclr(b->ticket_rec);
        }
      } else if (ok) {
        if (b->ticket_rec) sb_free_module(b->ticket_rec);
        b->ticket_rec = rcalc(db, file);
        ok = b->ticket_rec != nullptr;
      }
      ok = ok && ticket_build(w, db) && rcwrt(db, b->ticket_rec) != 0;
      if (ok && exists) acc_doc_event(b->ticket_rec, before.get(), tt_table_name, acc_event_filed);
      if (!ok) op.fail();
      filed = ok;
    } else {
      filed = true;  // shown, not changed: nothing to write
    }
    if (filed) {
      if (b->ticket_rec) sb_free_module(b->ticket_rec);
      b->ticket_rec = nullptr;
    }
  }
  if (!filed) {
    // Every write was taken back: the ticket stays on the screen as typed, to be filed again.
    b->kept_journal_number[0] = 0;
    // The record in memory may be half built, so it is discarded and an existing ticket is read
    // again from the file.
    if (b->ticket_rec) sb_free_module(b->ticket_rec);
    b->ticket_rec = nullptr;
    if (exists) {
      b->ticket_rec = rcredlf(db, low_word(b->ticket_dma), high_word(b->ticket_dma), file);
      show_status(b, "Change:");
    } else {
      // ticket_build may already have set a dma whose write was then undone; left in place, the
      // next attempt would treat the ticket as existing.
      b->ticket_dma = 0;
      show_status(b, "Add:");
    }
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  if (doc_opened_from_line(w)) {
    PWS *caller = w->parent_pws;
    // The name and the dma are used before ticket_new and tt_quit, which start the screen over and
    // leave it.
    const std::string name = tt_line(b->pmt[tt_NM], 1);
    if (doc_hand_back(w, b->ticket_dma, name)) caller->pws_flags9 |= pws9_force_changed;
    b->ticket_dma = 0;
    ticket_new(w);
    tt_quit();
    return 0;
  }
  // Copied before ticket_new starts the screen over.
  str_copy(tt_line(b->pmt[tt_bang], 1).c_str(), b->bang_text, 99);
  ticket_new(w);
  w->pws_flags1 |= pws1_stay;
  b->ticket_dma = 0;
  return 1;
}
