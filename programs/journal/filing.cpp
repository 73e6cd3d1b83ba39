// Filing a journal entry: the right, the entry's checks, the accounting period, the number
// (stepped to a free one under the journal-entry file's filing lock), the entry record copied
// from the screen, its posting and what the screen does after it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/bytes.h"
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
#include "common/screen.h"
#include "journal.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_void.h"
#include "programs/common/money.h"
#include "record/journal.h"

namespace {

constexpr uint32_t sys_no_journal_numbers = 0x1000000;
constexpr uint16_t key_file = 320;
constexpr uint32_t right_add = 2, right_change = 0x40;
constexpr uint32_t gj_class = 1, gj_item = 7, ic_class = 8, ic_item = 41;
constexpr int number_steps_max = 100000;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

void show_mode(journal_block *b, const char *mode) {
  jrn_put(b->pmt[jl_mode], mode);
  if (b->pmt[jl_mode]) prompt(8192, b->pmt[jl_mode]);
}

// Turns a typed quantity into the text form with four decimals that the record keeps. At most 40
// characters are taken, and blanks are trimmed before the conversion.
std::string scaled(const std::string &typed) {
  char buf[48] = {};
  str_copy(typed.c_str(), buf, 40);
  str_trim(buf);
  str_to_scaled(buf, 4, sizeof buf - 1);
  return buf;
}

// Whether any entry other than `except` holds the number, whichever journal it belongs to: the
// three journals share one series of numbers.
bool number_taken(int16_t db, const char *number, int64_t except) {
  // jrn_find_number sees one journal at a time, so it is asked once per kind. An entry with
  // neither kind bit turns up under general, and one with a kind bit under that bit's journal.
  for (uint16_t kind : {jrn_general, jrn_inventory, jrn_job})
    if (jrn_find_number(db, number, kind, except)) return true;
  return false;
}

// The date of the transaction that the entry links to, or 0 when there is no link or its record
// can't be read. in_period skips its second check on 0.
uint16_t tj_day(int16_t db, memory_module *doc) {
  const int64_t tj = doc ? fld_dint(doc, jrn_fld_number, 1) : 0;
  module_ptr r(tj ? rcred(db, low_word(tj), high_word(tj)) : nullptr);
  return r ? static_cast<uint16_t>(fld_dint(r.get(), trn_item_date, trn_item_width)) : 0;
}

// Takes the state from the old transaction already held in the block when there is one. Otherwise
// it reads the transaction through the entry's link, giving 0 when that leads nowhere.
uint16_t tj_state(int16_t db, journal_block *b) {
  if (b->old_tj) return static_cast<uint16_t>(fld_dint(b->old_tj, trn_item_state, trn_item_width));
  const int64_t tj = b->doc_rec ? fld_dint(b->doc_rec, jrn_fld_number, 1) : 0;
  module_ptr r(tj ? rcredf(db, low_word(tj), high_word(tj), jrn_journal_file(db)) : nullptr);
  return r ? static_cast<uint16_t>(fld_dint(r.get(), trn_item_state, trn_item_width)) : 0;
}

// Period check of filing: true when the entry may be filed.
bool in_period(PWS *w, journal_block *b, int16_t db) {
  uint16_t last = 0;
  const uint16_t first = acc_period_start(&last);
  // An end of 0 means the period is open-ended. The largest 16-bit day takes its place, so only
  // the start still limits the date.
  if (!last) last = 0xFFFF;
  auto inside = [&](uint16_t day) { return day >= first && day <= last; };
  const char *outside = nullptr;
  if (!inside(str_to_date(jrn_text(b->pmt[jl_DT]).c_str()))) {
    outside = "Document date is outside current period";
  } else if (b->doc_dma && b->doc_rec) {
    // A changed entry must also have had its old date inside the period, since refiling it takes
    // back the old posting. This is looked at only when the typed date has passed, so one message
    // at most is raised.
    const uint16_t day = tj_day(db, b->doc_rec);
    if (day && !inside(day)) outside = "Original document date is outside current period";
  }
  if (!outside || doc_outside_period_files(outside, b->period_override != 0)) return true;
  b->stay_request = 0;
  w->pws_flags1 |= pws1_stay;
  return false;
}

// The counter the journal's numbers come from: "invjob", "ic" or "gj", whichever is kept.
std::string counter_of(journal_block *b, int16_t db) {
  // A counter counts as kept when asking for its next number fills the buffer. The order tried
  // below matches jrn_proposed_number, so the counter advanced after filing is the one the
  // proposal came from.
  auto kept = [db](const char *counter) {
    char out[40] = {};
    smod_next_number(db, counter, "no", 0, globals_block()->station_id, out, sizeof out - 1);
    return out[0] != 0;
  };
  if (b->screen_kind == jrn_job && kept("invjob")) return "invjob";
  if (b->screen_kind != jrn_general && kept("ic")) return "ic";
  return "gj";
}

// What the filed entry's screen does next: memorized, handed back, shown again, copied as a new
// entry, or emptied for the next one.
int32_t after_filing(PWS *w, journal_block *b, int16_t db) {
  global_block *gb = globals_block();
  // The entry's dma and date are put where the opened screen can pick them up before that screen
  // starts.
  if (b->memorize_request) {
    w->handoff_dma = b->doc_dma;
    gb->open_arg = str_to_date(jrn_text(b->pmt[jl_DT]).c_str());
    b->memorize_request = 0;
    screen(129, 1, 0, "MEMDOCSAVE");
  }
  // Cleared before gj_quit can run below, because gj_quit asks for confirmation when either of
  // them is set.
  b->changed = b->edit_mode = 0;
  if (!b->copy_request && !b->stay_request) {
    if (doc_opened_from_line(w)) {
      doc_hand_back(w, b->doc_dma, jrn_text(b->pmt[jl_NO]));
      rcclr(nullptr);
      gj_quit();
    } else {
      reset_entry_screen(w, db);
    }
  }
  // The held records are let go and the entry is loaded again from doc_dma, which this path,
  // unlike the ones below, leaves in place.
  if (b->stay_request) {
    free_module(b->doc_rec);
    free_module(b->old_tj);
    w->pws_flags1 &= ~pws1_value_changed;
    load_entry(w, db);
    w->pws_flags1 |= pws1_stay | pws1_keep_line;
    b->stay_request = 0;
    return 1;
  }
  // The lines stay on the screen, while the number, date, RE and flags start afresh. Setting
  // changed matters: with it at 0, the next gj_file would take the unchanged way out and write
  // nothing.
  if (b->copy_request) {
    jrn_put(b->pmt[jl_mode], "Add:");
    jrn_put(b->pmt[jl_NO], jrn_proposed_number(b, db));
    jrn_put(b->pmt[jl_DT], b->default_date_text);
    jrn_put(b->pmt[jl_RE], "");
    jrn_put(b->pmt[jl_FL], "");
    b->copy_request = 0;
    b->changed = 1;
  }
  free_module(b->doc_rec);
  free_module(b->old_tj);
  // With doc_dma at 0 the next gj_file treats the screen as a new entry. After gj_quit the records
  // above are already null, so freeing them again does nothing.
  b->doc_dma = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  b->stay_request = 0;
  return 1;
}

}  // namespace

// The longest of the seven line columns decides, since a line may have, say, a description but no
// amount. With 3 accounts, 2 debits and 5 descriptions the count is 5. The cap bounds the loops
// that run over it.
int32_t jrn_line_count(journal_block *b) {
  int32_t h = 0;
  for (jrn_label l : {jl_AC, jl_DR, jl_CR, jl_DS, jl_QU, jl_QO, jl_IN})
    h = std::max(h, jrn_lines(b->pmt[l]));
  return std::min(h, jrn_max_lines + 3);
}

// Returns 0 when the entry may be filed and 1 at the first check that refuses it. Nothing is
// written here, so gj_file can simply return. Each refusal also drops stay_request, so that a
// later filing doesn't act on an old request.
int32_t check_entry(PWS *w, int16_t db) {
  journal_block *b = jrn_block(w);
  if (!b) return 1;
  auto refused = [&](const char *message, uint16_t p, int line = 1) {
    b->stay_request = 0;
    return doc_refuse(w, message, p, line);
  };
  if (ck_required()) {
    b->stay_request = 0;
    return 1;
  }
  if (b->name_error) return refused("Name error", b->pmt[jl_NM]);
  if (b->account_error) return refused("Account error", b->pmt[jl_AC]);
  if (b->inventory_error) return refused("Inventory error", b->pmt[jl_IN]);
  const std::string number = jrn_text(b->pmt[jl_NO]);
  if (number.empty()) return refused("Blank control number is not allowed", b->pmt[jl_NO]);
  const uint16_t ac = b->pmt[jl_AC], dr = b->pmt[jl_DR], cr = b->pmt[jl_CR];
  auto has_account = [&](int n) { return jrn_link(ac, n) != 0; };
  if (!has_account(1) && !jrn_link(b->pmt[jl_IN], 1) &&
      (!jrn_text(dr, 1).empty() || !jrn_text(cr, 1).empty()))
    return refused("Account error", ac);
  if (jrn_text(b->pmt[jl_DT]).empty()) return refused("Date error", b->pmt[jl_DT]);
  if (b->doc_dma && b->doc_rec && (jrn_flags(b->doc_rec) & jrn_flag_void))
    return refused("Can't alter voided document", 0);
  if (b->screen_kind != jrn_job) {
    // The first line with neither debit nor credit ends the walk. Up to there, each line with an
    // amount in either column must be linked to an account, and the refusal points at that line.
    for (int n = 1;; ++n) {
      const std::string d = jrn_text(dr, n), c = jrn_text(cr, n);
      if (d.empty() && c.empty()) break;
      if (!has_account(n)) return refused("G/L account must be specified", ac, n);
    }
  } else {
    // Every amount the job journal posts needs its account: the posting would meet none.
    for (int n = 1; n <= 500; ++n) {
      const std::string c = jrn_text(cr, n);
      if (c.empty()) break;
      // Only the credit column is looked at for the job journal, and an amount of zero needs no
      // account.
      if (jrn_amount(c) && !has_account(n)) return refused("G/L account must be specified", ac, n);
    }
  }
  // Under this system flag a used number is refused outright. Without it, a duplicate passes here
  // and gj_file steps it to a free number. The number is cut to the 30 characters the index holds,
  // so the comparison matches what would be stored.
  if (!b->doc_dma && (globals_block()->system_flags & sys_no_journal_numbers) &&
      number_taken(db, number.substr(0, jrn_number_width).c_str(), 0))
    return refused("Document number has been used", b->pmt[jl_NO]);
  if (b->screen_kind == jrn_job) {
    // A line with an item also needs a job, whose link is read from the prompt five after the
    // account prompt. Without an account prompt on the screen, any item line is refused.
    for (int n = 1, last = jrn_line_count(b); n <= last; ++n)
      if (jrn_link(b->pmt[jl_IN], n) && !(ac && jrn_link(static_cast<uint16_t>(ac + 5), n)))
        return refused("Job must be specified", ac, n);
    if (!jrn_wip_account(b, db))
      return refused(
          "No work-in-progress account: give the job one, or name one in the setting WIP G/L", 0);
  } else if (jrn_text(b->pmt[jl_BB]).substr(0, 1) != "X") {
    // In balance mode the lines are the accounts' new balances: the posting balances itself.
    int64_t debits = 0, credits = 0;
    // Totals are whole numbers of the amount's smallest unit, so the comparison is exact and
    // allows no tolerance: debits of 100.00 and 50.00 need credits of exactly 150.00.
    for (int n = 1, last = jrn_lines(dr); n <= last; ++n)
      debits = money_add(debits, jrn_amount(jrn_text(dr, n))).value_or(debits);
    for (int n = 1, last = jrn_lines(cr); n <= last; ++n)
      credits = money_add(credits, jrn_amount(jrn_text(cr, n))).value_or(credits);
    if (debits != credits)
      return refused(
          "Entry is out of balance. If this is intentional,\rbalance into the SUSPENSE account", 0);
  }
  // The void flag typed into the flag prompt is refused unless the void banner is already showing.
  if (b->pmt[jl_FL] &&
      (acc_flags_to_bits(jrn_text(b->pmt[jl_FL]).substr(0, 19).c_str()) & jrn_flag_void) &&
      !b->void_shown)
    return refused("You must use F8 to void a document", b->pmt[jl_FL]);
  // Asked last, so that the user gets the question only for an entry that passed every other
  // check. Answering no refuses the filing without a further message.
  if (b->doc_dma && b->doc_rec && (tj_state(db, b) & trn_state_exported) &&
      !msg_ask(msg_yes_no, "Transaction has been exported - change anyway", 0, 0)) {
    b->stay_request = 0;
    return 1;
  }
  return 0;
}

// Copies the screen into doc_rec, which gj_file has made ready as a new or an emptied record. The
// record is written once early to get its dma. What is put in after that write stays in memory
// until gj_file writes the record again after posting.
bool write_entry(PWS *w, int16_t db) {
  journal_block *b = jrn_block(w);
  if (!b || !b->doc_rec) return false;
  memory_module *doc = b->doc_rec;
  for (int i = 0; i < b->column_count; ++i) {
    if (!b->column_prompt[i] || !b->column_field[i]) continue;
    const std::string t = jrn_text(b->column_prompt[i]);
    // Blank columns store nothing. On a refile the record was emptied first, so a column the user
    // blanked leaves no old value behind.
    if (!t.empty()) fld_put(doc, static_cast<int16_t>(b->column_field[i]), 0, t.c_str());
  }
  const int32_t lines = jrn_line_count(b);
  for (int n = 1, last = jrn_lines(b->pmt[jl_QU]); n <= last; ++n) {
    const std::string q = jrn_text(b->pmt[jl_QU], n);
    if (!q.empty()) fld_put(doc, jrn_fld_quantity, static_cast<int16_t>(n), scaled(q).c_str());
  }
  w->pws_flags1 |= pws1_new_record;
  // A dma of 0 means the write was refused, and gj_file then undoes the whole operation. On
  // success doc_dma is set at once.
  const int64_t dma = rcwrt(db, doc);
  if (!dma) return false;
  b->doc_dma = dma;

  if (const int64_t memo = b->kept.memo_dma) {
    // A refile keeps the link; only a new use of the memorized entry counts.
    fld_put_dint(doc, jrn_fld_memorized, 0, low_word(memo), high_word(memo));
    if (memory_module *m = b->memo_counted ? nullptr : doc_memorized_locked(db, memo))
      doc_memorized_used(db, m, str_to_date(jrn_text(b->pmt[jl_DT]).c_str()));
    // Cleared so that filing again from this screen doesn't count the memorized entry a second
    // time.
    b->kept.memo_dma = 0;
  }
  // QO shares the quantity field with QU and is stored with a leading minus. It is put in later,
  // so on a line that has both, the QO value is the one that remains.
  if (const uint16_t qo = b->pmt[jl_QO]) {
    for (int n = 1, last = jrn_lines(qo); n <= last; ++n) {
      const std::string q = jrn_text(qo, n);
      if (!q.empty())
        fld_put(doc, jrn_fld_quantity, static_cast<int16_t>(n), ("-" + scaled(q)).c_str());
    }
  }
  // Each line's description, or the one above it when it has none.
  std::string above;
  // Stops at the first line without account text. Descriptions "Rent", "" and "Fuel" are stored as
  // "Rent", "Rent" and "Fuel"; a blank first line stores an empty text.
  for (int n = 1; n <= lines && !jrn_text(b->pmt[jl_AC], n).empty(); ++n) {
    const std::string d = jrn_text(b->pmt[jl_DS], n);
    if (!d.empty()) above = d;
    fld_put(doc, jrn_fld_description, static_cast<int16_t>(n), above.c_str());
    if (const int64_t v = jrn_link(b->pmt[jl_JBD], n))
      fld_put_dint(doc, jrn_fld_tj_line, static_cast<int16_t>(n), low_word(v), high_word(v));
  }
  if (b->screen_kind == jrn_job) {
    for (auto [label, field] : {std::pair{jl_JCS, jrn_fld_jcs}, std::pair{jl_JSA, jrn_fld_jsa}}) {
      const uint16_t p = b->pmt[label];
      if (!p) continue;
      // The links under these prompts may run further than the visible lines, so the larger of the
      // two counts is used.
      const int32_t last = std::max(fld_dint_count(nullptr, static_cast<int16_t>(p)), lines);
      for (int n = 1; n <= last; ++n)
        if (const int64_t v = jrn_link(p, n))
          fld_put_dint(doc, field, static_cast<int16_t>(n), low_word(v), high_word(v));
    }
  }
  // The flags are built anew on each filing, from the flag prompt's first 19 characters plus the
  // bits for refiling and kind. A refiled job entry with no typed flags gets 0x4 | 0x100 = 0x104.
  // The kind bit is what lets jrn_find_number tell the journals apart.
  uint16_t flags =
      static_cast<uint16_t>(acc_flags_to_bits(jrn_text(b->pmt[jl_FL]).substr(0, 19).c_str()));
  if (b->refiled) flags |= jrn_flag_refiled;
  if (b->screen_kind == jrn_inventory) flags |= jrn_flag_inventory;
  if (b->screen_kind == jrn_job) flags |= jrn_flag_job;
  if (flags) jrn_set_flags(doc, flags);
  return true;
}

// Files the entry on the screen, new or changed. Rights, checks, period and confirmation come
// first and write nothing. Then one locked operation unposts the old version if there is one,
// writes the record and posts it. Either all of that holds and after_filing takes over, or the
// screen is put back as typed.
int32_t gj_file() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const bool shown = b->doc_dma != 0;
  // A shown entry that isn't being edited has nothing to write. Only a copy or stay request or the
  // filing key itself goes on to after_filing; otherwise the key is handed back to the caller.
  if (shown && !b->edit_mode) {
    if (b->copy_request || b->stay_request || w->pmt_ctl.end_key == key_file)
      return after_filing(w, b, db);
    b->stay_request = 0;
    return key_file;
  }
  const bool general = b->screen_kind == jrn_general;
  const bool changing = shown && b->edit_mode;
  if (!up_has_right(general ? gj_class : ic_class, general ? gj_item : ic_item,
                    changing ? right_change : right_add)) {
    // What was typed stays on the screen, for a user with the right to file.
    msg_show(msg_plain, changing ? "You have insufficient privileges to edit this record."
                                 : "You have insufficient privileges to add this record.");
    b->stay_request = 0;
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  // When the lock on the entry being changed has been broken, the edits are dropped and the screen
  // is blanked rather than written over the record.
  if (changing && WeBrokeLock(db, low_word(b->doc_dma), high_word(b->doc_dma))) {
    free_module(b->doc_rec);
    reset_entry_screen(w, db);
    return 0;
  }
  if (check_entry(w, db)) return 0;
  // An unchanged entry has passed the checks but is not written or posted again.
  if (!b->changed) return after_filing(w, b, db);
  if (!in_period(w, b, db)) return 0;
  show_mode(b, "Filing...");
  if (shown && doc_refile_declined()) {
    show_mode(b, "Change:");
    b->stay_request = 0;
    w->pws_flags1 |= pws1_stay;
    return 0;
  }

  // Kept because the steps below change both: stepping may replace the number on the screen, and
  // write_entry sets doc_dma. The failure path puts them back.
  const std::string typed_number = jrn_text(b->pmt[jl_NO]);
  const int64_t shown_dma = b->doc_dma;
  doc_refile_copy before;
  std::string renumbered;
  bool filed = false;
  {
    doc_delayed_write bracket;
    // Objects declared later are destroyed first, so the record operation ends before the filing
    // lock is released, and the lock is released before the delayed-write bracket closes.
    doc_filing_lock lock(db, jrn_file(db));
    if (lock.held()) {
      // One operation of the record engine: a refusal part way puts back all it wrote.
      rec_op_scope op(db);
      bool ok = true;
      if (shown) {
        if (!b->doc_rec)
          b->doc_rec = rcredf(db, low_word(shown_dma), high_word(shown_dma), jrn_file(db));
        // The copy must be taken while the record and its transaction are still whole. Unposting
        // and rcclr then change them, and both the failure path and the final report depend on
        // this copy.
        ok = before.take(db, b->doc_rec, jrn_fld_number, jrn_journal_file(db));
        if (ok) {
          unpost_entry(w, db, 'E', nullptr, nullptr);
          rcclr(b->doc_rec);
          b->refiled = 1;
        }
      } else {
        free_module(b->doc_rec);
        b->doc_rec = rcalc(db, jrn_file(db));
        free_module(b->old_tj);
        b->refiled = 0;
        ok = b->doc_rec != nullptr;
        if (ok) {
          char number[64] = {};
          module_ptr index(jrn_open_number_index(db));
          // The length comes from the index key less its two flag bytes, or is 30 when the index
          // can't be opened. The upper limit of 63 leaves room for the terminator in number[64].
          const int32_t chars =
              std::clamp<int32_t>(index ? index_sig(index.get()) - 2 : jrn_number_width, 1, 63);
          str_copy(typed_number.c_str(), number, chars);
          // A blank number is not stepped. The search for a free number runs under the filing
          // lock, so the number found stays free until the entry is written. The screen and the
          // message change only when a new number was assigned.
          if (number[0] &&
              doc_free_number(
                  number, chars, [db](const char *n) { return number_taken(db, n, 0); },
                  number_steps_max) == doc_number_step::assigned) {
            jrn_put(b->pmt[jl_NO], number);
            renumbered = doc_number_used_message(typed_number, number, 200);
          }
        }
      }
      // Zeroed before this attempt, so a nonzero value on the failure path names a line that
      // belongs to it and has to be blanked again.
      b->balance_line = 0;
      // The order counts: the entry needs its dma before posting, and the last write saves the
      // fields added since the first one. Any step that fails skips the rest.
      ok = ok && write_entry(w, db) && post_entry(w, db) && rcwrt(db, b->doc_rec) != 0;
      if (ok) {
        std::string counter = counter_of(b, db);
        const std::string filed_number = jrn_text(b->pmt[jl_NO]);
        doc_keep_last_key(w, filed_number);
        // Only a new entry moves the counter on. A refiled one leaves it alone.
        if (!shown && !filed_number.empty())
          doc_advance_next_number(db, counter.c_str(), "no", filed_number.c_str());
        filed = true;
      } else {
        op.fail();
      }
    }
  }
  // The record engine has undone the writes by now; this part brings the screen and the block back
  // in line with it. Keeping shown_dma as the entry's dma makes the next try a change again, or a
  // new entry when it was 0.
  if (!filed) {
    // Nothing of it stays written: the screen keeps what was typed, to be filed again.
    free_module(b->old_tj);
    before.put_back(b->doc_rec, shown);
    b->doc_dma = shown_dma;
    if (const uint16_t n = b->balance_line) {
      jrn_put_link(b->pmt[jl_AC], 0, n);
      jrn_put(b->pmt[jl_AC], "", n);
      jrn_put(b->pmt[jl_DR], "", n);
      jrn_put(b->pmt[jl_CR], "", n);
      b->balance_line = 0;
    }
    // Stepping may have put another number on the screen that was never filed.
    jrn_put(b->pmt[jl_NO], typed_number);
    b->refiled = 0;
    b->stay_request = 0;
    msg_show(msg_plain,
             "The entry could not be filed: nothing of it was written, and it is "
             "kept on the screen to be filed again.");
    show_mode(b, shown ? "Change:" : "Add:");
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  // Messages wait until the lock and the bracket are gone, so an unanswered message box doesn't
  // hold up filing elsewhere.
  if (!renumbered.empty()) msg_show(msg_plain, renumbered.c_str());
  if (b->refiled) before.report_filed(db, b->doc_rec, jrn_fld_number, jrn_journal_file(db), "GJ");
  before.release();
  free_module(b->doc_rec);
  return after_filing(w, b, db);
}
