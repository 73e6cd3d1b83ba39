// Filing a document: the filing lock, the delayed-write bracket, free numbers, the stored next
// number, the last document key and the hand-back to the calling screen.
#include "doc_filing.h"

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"

// Supplies the steps around filing a document, which callers combine themselves: the lock and the
// delayed write are scope objects whose destructors undo them, the number helpers step and store
// document numbers, and a refile copy holds the earlier state for rollback or for reporting
// changes. Control passes between screens through the work space and its parent, whose cursor,
// buffers and flags the refusal and hand-back helpers change. A caller has to check held(),
// because the constructor only records a failed lock attempt.
doc_filing_lock::doc_filing_lock(int16_t db, uint16_t file)
    : db_(db), key_(doc_filing_lock_key(file)) {
  held_ = rcdlok(db_, key_, 0) > 0;
}

void doc_filing_lock::release() {
  // Clearing held_ makes a second call do nothing, so an early release followed by the destructor
  // unlocks once.
  if (held_) rcdunlok(db_, key_, 0);
  held_ = false;
}

doc_delayed_write::doc_delayed_write() {
  start_delayed_write();
}

doc_delayed_write::~doc_delayed_write() {
  end_delayed_write();
}

doc_number_step doc_free_number(char *number, int32_t chars,
                                const std::function<bool(const char *)> &used, int32_t max_steps) {
  if (!used(number)) return doc_number_step::free;
  // Stepping overwrites number in place, so the typed text is saved to be put back when no free
  // number turns up.
  std::string typed = number;
  for (int32_t step = 0; step < max_steps; ++step) {
    if (acc_next_number(number, chars) != 0) break;
    if (!used(number)) return doc_number_step::assigned;
  }
  str_copy(typed.c_str(), number, chars);
  return doc_number_step::none;
}

std::string doc_number_used_message(const std::string &typed, const std::string &assigned,
                                    size_t max) {
  return ("Document number " + typed + " has been used.\rAssigning " + assigned + " instead.")
      .substr(0, max);
}

void doc_advance_next_number(int16_t db, const char *screen, const char *label, const char *filed) {
  char stored[40] = {};
  smod_next_number(db, screen, label, 0, globals_block()->station_id, stored, sizeof stored - 1);
  // Unsigned subtraction covers both directions in one test: stored 1000 and filed 1005 give 5 and
  // go on, while filed 990 wraps to 4294967286 and returns like any number 100 or more ahead.
  const uint32_t step = str_doc_number_value(filed) - str_doc_number_value(stored);
  if (step >= 100) return;
  char next[64];
  str_copy(filed, next, sizeof next - 1);
  if (acc_next_number(next, sizeof next - 1) == 0)
    smod_store_number(db, screen, label, 0, globals_block()->station_id, next);
}

void doc_keep_last_key(PWS *w, const std::string &number) {
  str_copy(number.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);
  str_copy(number.c_str(), w->last_doc_key2, sizeof w->last_doc_key2 - 1);
  w->last_doc_flag = number.empty() ? 0 : 1;
}

bool doc_opened_from_line(PWS *w) {
  const PWS *caller = w ? w->parent_pws : nullptr;
  // A launch_prompt of 0 marks no launch, so it must not match a cur_prompt that is also 0.
  return caller && caller->launch_prompt > 0 && caller->launch_prompt == caller->cur_prompt &&
         caller->launch_line == caller->cur_line;
}

bool doc_hand_back(PWS *w, int64_t dma, const std::string &number) {
  if (!doc_opened_from_line(w)) return false;
  PWS *caller = w->parent_pws;
  const int16_t p = static_cast<int16_t>(caller->launch_prompt);
  const int16_t line = static_cast<int16_t>(caller->launch_line);
  // A line that already links a record is left alone, and the caller's buffers have not been
  // touched yet.
  if (fld_dint(caller->screen_data, p, line)) return false;
  str_copy(number.c_str(), caller->input_buf, sizeof caller->input_buf - 1);
  // A help that opened this screen writes the key text it finds in the caller's argument
  // into the prompt once the screen has ended.
  str_copy(number.c_str(), caller->func_arg, sizeof caller->func_arg - 1);
  fld_put(caller->screen_data, p, line, number.c_str());
  fld_put_dint(caller->screen_data, p, line, low_word(dma), high_word(dma));
  caller->handoff_dma = dma;
  // prompt takes no work space, so the caller's is made current for the redraw and w is put back
  // afterwards.
  PutPWS(caller);
  prompt(4, static_cast<uint16_t>(p));
  PutPWS(w);
  caller->pws_flags1 |= pws1_value_changed;
  return true;
}

int32_t doc_refuse(PWS *w, const char *message, uint16_t p, int line) {
  msg_show(msg_plain, message);
  if (p) {
    w->cur_prompt = p;
    // Lines count from 1, so 0 or a negative line becomes 1.
    w->cur_line = static_cast<uint16_t>(line < 1 ? 1 : line);
  }
  w->pws_flags1 |= pws1_stay;
  return 1;
}

bool doc_refile_copy::take(int16_t db, memory_module *doc, int16_t tj_field, uint16_t journal) {
  // Copies from an earlier take are freed first, so one object can serve several filings.
  release();
  before_ = rctmp();
  if (!doc || !before_ || !rccpy(doc, before_)) return false;
  if (const int64_t tj = fld_dint(doc, tj_field, 1)) {
    if (memory_module *now = rcredf(db, low_word(tj), high_word(tj), journal)) {
      tj_before_ = rctmp();
      // A journal copy that failed is dropped, which makes report_filed skip the entry; take still
      // succeeds because the record itself was copied.
      if (tj_before_ && !rccpy(now, tj_before_)) {
        sb_free_module(tj_before_);
        tj_before_ = nullptr;
      }
      sb_free_module(now);
    }
  }
  return true;
}

void doc_refile_copy::put_back(memory_module *&doc, bool shown) const {
  if (shown && before_ && doc) {
    // Copying into the existing module keeps the caller's pointer valid.
    rccpy(before_, doc);
    return;
  }
  if (doc) sb_free_module(doc);
  // doc is a reference, so the caller sees null instead of a freed pointer.
  doc = nullptr;
}

void doc_refile_copy::report_filed(int16_t db, memory_module *doc, int16_t tj_field,
                                   uint16_t journal, const char *kind) const {
  acc_doc_event(doc, before_, kind, acc_event_filed);
  const int64_t tj = fld_dint(doc, tj_field, 1);
  if (!tj_before_ || !tj) return;
  if (memory_module *now = rcredf(db, low_word(tj), high_word(tj), journal)) {
    acc_doc_event(now, tj_before_, (std::string("TJ of ") + kind).c_str(), acc_event_filed);
    sb_free_module(now);
  }
}

void doc_refile_copy::release() {
  if (before_) sb_free_module(before_);
  if (tj_before_) sb_free_module(tj_before_);
  before_ = tj_before_ = nullptr;
}

bool doc_period_refuses(bool period_override) {
  const global_block *gb = globals_block();
  return (gb->system_flags & gb_sys_refuse_outside_period) &&
         !(gb->option_word & gb_opt_ask_outside_period) && !period_override;
}

bool doc_outside_period_files(const char *outside, bool period_override) {
  if (doc_period_refuses(period_override)) {
    msg_show(msg_plain, outside);
    return false;
  }
  return msg_ask(msg_yes_no, (std::string(outside) + " - file anyway").c_str(), 0, 0) != 0;
}

bool doc_refile_declined() {
  constexpr uint32_t sys_ask_refile = 0x800;  // the system asks before a change is filed again
  // The flag is tested first, so without it no question appears and the refile goes ahead.
  return (globals_block()->system_flags & sys_ask_refile) &&
         !msg_ask(msg_default_no | msg_note | msg_yes_no,
                  "You've altered this record - refile anyway", 0, 0);
}

void doc_put_columns(memory_module *doc, const uint16_t *prompts, const uint16_t *fields,
                     int count) {
  for (int i = 0; i < count; ++i) {
    if (!prompts[i] || !fields[i]) continue;
    // An empty prompt writes nothing, so the field keeps what it held.
    const char *t = fld_text(nullptr, static_cast<int16_t>(prompts[i]), 0);
    if (t && t[0]) fld_put(doc, static_cast<int16_t>(fields[i]), 0, t);
  }
}
