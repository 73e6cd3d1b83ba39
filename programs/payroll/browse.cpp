// Finding checks: the browse behind next, previous and group over the check-number index, and
// the test of one check against the search criteria typed into the screen (also what `setkey`
// and the search library's match handler use). A check whose employee the user may not see is
// never reached.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/using.h"
#include "common/screen.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/browse.h"

namespace {

constexpr uint16_t event_keys_handed_on = 14;
constexpr uint16_t tj_voided = 0x1;

struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Takes the pointer by reference and nulls it, so the browse can free the block's record on every
// path without freeing it twice.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

std::string element(memory_module *r, int16_t field, int16_t e) {
  return pj_text_of(fld_text(r, field, e));
}

// Empty text, or text that begins with a byte of 0x80 or more such as the 0xFF separator, counts
// as 0. The cast is needed because plain char may be signed.
int64_t value_of(const std::string &s) {
  if (s.empty() || static_cast<unsigned char>(s[0]) >= 0x80) return 0;
  return sb_text_to_int64(s.c_str());
}

// Every text element of a field from element 1 on, 0xFF between them (at most max characters).
std::string all_lines(memory_module *r, int16_t field, size_t max = 1999) {
  std::string out;
  for (int n = 1, last = fld_text_count(r, field); n <= last; ++n) {
    if (n > 1) out += '\xFF';
    out += element(r, field, static_cast<int16_t>(n));
  }
  // The limit applies to the joined text, separators included, so the cut may fall inside an
  // element.
  if (out.size() > max) out.resize(max);
  return out;
}

// Element 1 of the number field is read here as the link to the check's transaction; list_row
// reads the same element as text for the check number. The result is null without a check, a link
// or the table, so callers must test it.
module_ptr transaction_of(int16_t db, memory_module *check) {
  const int64_t tj = check ? fld_dint(check, pj_field::number, 1) : 0;
  const uint16_t file = dadfil(db, trn_table_name);
  return module_ptr(tj && file ? rcredf(db, low_word(tj), high_word(tj), file) : nullptr);
}

// The TJ amount of the line a field's element names; 0 without the line or the entry.
int64_t line_amount(memory_module *tj, memory_module *r, int16_t field, int16_t e) {
  // The check holds only the line's number, the transaction holds the amount. If the element reads
  // "5", the answer is element 5 of trn_fld_amounts. Numbers outside 1 to trn_max_lines give 0.
  const int64_t n = value_of(element(r, field, e));
  if (!tj || n <= 0 || n > trn_max_lines) return 0;
  return value_of(element(tj, trn_fld_amounts, static_cast<int16_t>(n)));
}

// val_text borrows the buffer of t, which lives only as long as the call; it has to be set anew
// before each text step.
int16_t text(srch_state *s, const std::string &t) {
  s->val_text = t.c_str();
  s->val_text_mode = 1;
  return srch_step(s, srch_text);
}

int16_t amount(srch_state *s, int64_t v) {
  s->val_amount = v;
  return srch_step(s, srch_amount);
}

// Each line's amount (the lines a field lists, from element 1): the check matches when one does.
int16_t line_amounts(srch_state *s, memory_module *tj, memory_module *r, int16_t field, int sign) {
  // The list ends at its first empty element. A sign of -1 turns deduction amounts around, so a
  // line of -1500 is compared as 1500. A check without such lines fails the criterion.
  for (int16_t e = 1; e < trn_max_lines; ++e) {
    if (element(r, field, e).empty()) break;
    if (amount(s, sign * line_amount(tj, r, field, e)) == srch_matches) return srch_matches;
  }
  return srch_fails;
}

// Each line's number texts, as amounts.
int16_t line_numbers(srch_state *s, memory_module *r, int16_t field) {
  for (int16_t e = 1; e < trn_max_lines; ++e) {
    const std::string t = element(r, field, e);
    if (t.empty()) break;
    if (amount(s, value_of(t)) == srch_matches) return srch_matches;
  }
  return srch_fails;
}

// Each line's code letters, as bits.
int16_t line_codes(srch_state *s, memory_module *r, int16_t field) {
  for (int16_t e = 1; e < trn_max_lines; ++e) {
    const std::string t = element(r, field, e);
    if (t.empty()) break;
    s->val_flags = static_cast<uint16_t>(acc_flags_to_bits(t.substr(0, 199).c_str()));
    if (srch_step(s, srch_flags) == srch_matches) return srch_matches;
  }
  return srch_fails;
}

// One criterion on the check r (its entry tj may be null): srch_step's answer.
int16_t compare(PWS *w, pj_block *b, int16_t db, srch_state *s, uint8_t p, memory_module *r,
                memory_module *tj) {
  // These case numbers are the same set as in table_prompt. Keep the two in step: match_paycheck
  // in mode 1 uses that table to tell the prompts compared here from those it offers to srch_pick.
  switch (p) {
    case 9:
      return text(s, all_lines(r, pj_field::number));
    case 10:
      // Without a transaction the date is compared as 0 instead of being skipped, so the criterion
      // still decides.
      s->val_num = tj ? static_cast<int32_t>(fld_dint(tj, trn_item_date, trn_item_width)) : 0;
      return srch_step(s, srch_number);
    case 11:
      s->val_num = static_cast<int32_t>(fld_dint(r, pj_field::period_end, 2));
      return srch_step(s, srch_number);
    case 12: {
      const int64_t name = tj ? fld_dint(tj, trn_fld_name, 1) : 0;
      // A link criterion compares the record number itself, so the name record is read only for
      // typed text.
      if (s->key_type == srch_type_link || s->key_type == srch_type_link2) {
        s->val_link = name;
        return srch_step(s, srch_link);
      }
      module_ptr n(name ? rcred(db, low_word(name), high_word(name)) : nullptr);
      const std::string t2 = n ? element(n.get(), 2, 1) : "",
                        t3 = n ? element(n.get(), 3, 1).substr(0, 99) : "";
      const int16_t a = text(s, t2);
      // Either text of the name record is enough: the second is tried only when the first does not
      // match.
      return a == srch_matches ? a : text(s, t3);
    }
    case 16:
      return text(s, all_lines(r, pj_field::pay_period));
    case 17:
      return text(s, all_lines(r, pj_field::state));
    case 23:
      return srch_match_lines(db, s, r, srch_lines_accounts, pj_field::net_line);
    case 28:
      return text(s, all_lines(r, pj_field::department));
    case 29:
      return text(s, all_lines(r, pj_field::job_text));
    case 30:
      s->val_flags = static_cast<uint16_t>(fld_dint(r, pj_field::flag_word, 2));
      return srch_step(s, srch_flags);
    case 33:
      return line_numbers(s, r, pj_field::units);
    case 34:
      return line_numbers(s, r, pj_field::rates);
    case 35:
      return line_codes(s, r, pj_field::wage_letters);
    case 36:
      return text(s, all_lines(r, pj_field::wage_code_list));
    case 38:
      return text(s, all_lines(r, pj_field::wage_codes));
    case 39:
      return text(s, all_lines(r, pj_field::wage_descs));
    case 43:
      return line_amounts(s, tj, r, pj_field::wage_lines, 1);
    case 44:
      return srch_match_lines(db, s, r, srch_lines_accounts, pj_field::wage_lines);
    case 51:
      // Withheld amounts are compared with their sign reversed, so a transaction line of -15000 is
      // found by 15000. Prompt 54 below is the one tax line here that keeps its sign.
      return amount(s, -line_amount(tj, r, pj_field::fit_line, 0));
    case 52:
      return amount(s, -line_amount(tj, r, pj_field::fica_line, 0));
    case 53:
      return amount(s, -line_amount(tj, r, pj_field::medicare_line, 0));
    case 54:
      return amount(s, line_amount(tj, r, pj_field::eic_line, 0));
    case 55:
      return amount(s, -line_amount(tj, r, pj_field::sit_line, 0));
    case 56:
      return amount(s, -line_amount(tj, r, pj_field::sdi_line, 0));
    case 57:
      return amount(s, -line_amount(tj, r, pj_field::su_line, 0));
    case 58:
      return amount(s, -line_amount(tj, r, pj_field::lit_line, 0));
    case 59:
      return amount(s, -line_amount(tj, r, pj_field::ot1_line, 0));
    case 60:
      return amount(s, -line_amount(tj, r, pj_field::ot2_line, 0));
    case 62:
      return line_amounts(s, tj, r, pj_field::pretax_lines, -1);
    case 63:
      return srch_match_lines(db, s, r, srch_lines_accounts, pj_field::pretax_lines);
    case 70:
      return text(s, all_lines(r, pj_field::pretax_w2));
    case 71:
      return line_codes(s, r, pj_field::pretax_letters);
    case 74:
      return line_amounts(s, tj, r, pj_field::aftertax_lines, -1);
    case 75:
      return srch_match_lines(db, s, r, srch_lines_accounts, pj_field::aftertax_lines);
    case 82:
      return text(s, all_lines(r, pj_field::aftertax_w2));
    case 84: {
      // The ticket's pay as the ticket computes it, the screen's own ticket kept.
      const int64_t kept_ticket = b->ticket_mldma, kept_pay = b->ticket_pay;
      // get_tt works on the block: it takes the ticket from ticket_mldma and leaves the pay in
      // ticket_pay. Both are therefore lent to this check and put back before the comparison. No
      // ticket, or a failed get_tt, compares as 0.
      b->ticket_mldma = fld_dint(r, pj_field::ticket, 1);
      int64_t pay = 0;
      if (b->ticket_mldma && get_tt(w, db, 1)) pay = b->ticket_pay;
      b->ticket_mldma = kept_ticket;
      b->ticket_pay = kept_pay;
      return amount(s, pay);
    }
    case 86:
      return amount(s, -line_amount(tj, r, pj_field::net_line, 0));
    case 88:
      return line_amounts(s, tj, r, pj_field::expense_lines, 1);
    case 89:
      return text(s, all_lines(r, pj_field::contrib_descs));
    case 90:
      return text(s, all_lines(r, pj_field::contrib_w2));
    case 91:
    case 97:
      return srch_match_lines(db, s, r, srch_lines_accounts, pj_field::contrib_lines);
    default: {
      char buffer[48] = {};
      // A prompt without a case of its own is left to srch_pick, and any nonzero answer counts as
      // a match.
      return srch_pick(s, srch_pick_prompt, p, buffer, 44) ? srch_matches : srch_fails;
    }
  }
}

bool table_prompt(uint16_t p) {
  static constexpr uint8_t prompts[] = {9,  10, 11, 12, 16, 17, 23, 28, 29, 30, 33, 34, 35, 36,
                                        38, 39, 43, 44, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60,
                                        62, 63, 70, 71, 74, 75, 82, 84, 86, 88, 89, 90, 91, 97};
  for (uint8_t q : prompts)
    if (q == p) return true;
  return false;
}

// The employee of a check may be shown to the user (always, without the restriction).
bool employee_allowed(int16_t db, memory_module *check) {
  // Without the restriction no record is read, which keeps an ordinary browse from fetching
  // transaction and name for each check.
  if (!(globals_block()->privacy_flags & gb_privacy_employees)) return true;
  module_ptr tj = transaction_of(db, check);
  const int64_t name = tj ? fld_dint(tj.get(), trn_fld_name, 1) : 0;
  module_ptr n(name ? rcred(db, low_word(name), high_word(name)) : nullptr);
  const int64_t employee = n ? fld_dint(n.get(), 3, 1) : 0;
  // The employee is reached from check to transaction to name; a name that links to no employee
  // gives 0 and is not restricted.
  return !employee || acc_employee_visible(employee);
}

// The row of a 'G' list for the check r: Date, Check, Name, Net.
void list_row(PWS *w, int16_t db, memory_module *r, std::string texts[4]) {
  // The same four strings serve row after row. They are cleared first because the early returns
  // below would otherwise leave columns of the row before.
  for (int i = 0; i < 4; ++i) texts[i].clear();
  texts[1] = element(r, pj_field::number, 1).substr(0, 11);
  module_ptr tj = transaction_of(db, r);
  if (!tj) return;
  char digits[20] = {}, date[20] = {};
  str_from_date6(static_cast<uint16_t>(fld_dint(tj.get(), trn_item_date, trn_item_width)), digits,
                 sizeof digits - 1);
  // Formatted only when there are digits, so a missing date leaves the column empty rather than
  // showing bare slashes.
  if (digits[0]) using_format(11, "' /  / '", date, digits, static_cast<const char *>(nullptr));
  texts[0] = date;
  if (const int64_t name = fld_dint(tj.get(), trn_fld_name, 1)) {
    module_ptr n(rcred(db, low_word(name), high_word(name)));
    if (n) texts[2] = element(n.get(), 2, 1).substr(0, 31);
  }
  if (w->pws_flags4 & pws4_one_shot) return;  // the list leaves the net pay out
  if (fld_dint(tj.get(), trn_item_state, trn_item_width) & tj_voided) {
    texts[3] = "**VOID**";
  } else {
    char net[40] = {};
    // The net line is negative in the transaction, so it is negated for show: -95000 becomes
    // 95000, in cents.
    const std::string cents = std::to_string(-line_amount(tj.get(), r, pj_field::net_line, 0));
    using_format(19, "#,###,###^##", net, cents.c_str(), static_cast<const char *>(nullptr));
    texts[3] = net;
  }
}

void show_mode(pj_block *b, const char *mode) {
  pj_put(b->pmt[pl_mode], 1, mode);
  if (b->pmt[pl_mode]) prompt(0x2000, b->pmt[pl_mode]);
}

}  // namespace

int32_t pj_match_paycheck(PWS *w, int16_t db) {
  return match_paycheck(w, db, 0);
}

// The answer depends on the mode. In mode 1 it concerns the current prompt: 0 when compare has a
// case for it or srch_pick takes it, otherwise 1. In mode 0 it concerns the check in chk_rec: 1
// when it matches, 0 when not.
int32_t match_paycheck(PWS *w, int16_t db, int mode) {
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  srch_state *s = &b->search;
  if (mode == 1) {
    if (table_prompt(w->cur_prompt)) return 0;
    return srch_pick(s, srch_pick_prompt, w->cur_prompt, nullptr, 0) ? 0 : 1;
  }
  // Without criteria the answer is 1, even with no record in the block, so a plain next or
  // previous stops at any check the user may see.
  if (!s->crit_count) return 1;
  memory_module *r = b->chk_rec;
  if (!r) return 0;
  module_ptr tj = transaction_of(db, r);
  srch_step(s, srch_begin);
  bool compared = false;
  uint8_t last = 0;
  for (uint16_t k = 1; k <= s->crit_count && k <= srch_criteria_max; ++k) {
    const uint8_t p = s->crit_prompt[k];
    if (!p) break;
    // Criteria of one prompt standing side by side are compared once: prompts 9, 9, 43 give one
    // comparison for 9 and one for 43. Only neighbours are merged, so 9, 43, 9 compares 9 twice.
    if (p == last) continue;  // the prompt was just tested
    last = p;
    browse_criterion_start(s, k);
    // Different prompts must all match; the first that fails settles the check and spares the
    // record reads of the rest.
    if (compare(w, b, db, s, p, r, tj.get()) != srch_matches) return 0;
    compared = true;
  }
  // A list whose first prompt is 0 compares nothing and gives 0, unlike an empty list, which gives
  // 1 above.
  return compared ? 1 : 0;
}

// Walks the check-number index and loads the check it stops at, returning load_paycheck's answer,
// or 0 when nothing was found or the walk could not start. The key stays in the block's search
// state between calls.
int64_t browse_paychecks(PWS *w, int16_t db, char letter) {
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  // The user is asked before anything is freed, so keeping the changes leaves the record and its
  // flags as they were.
  if (!browse_changes_given_up(b->for_change || b->changed)) return 0;
  if (b->for_change) free_module(b->chk_rec);
  b->for_change = b->changed = 0;
  show_mode(b, "Searching...");
  module_ptr index(pj_open_number_index(db));
  if (!index) return 0;
  const int32_t n = index_sig(index.get());
  // The buffer must hold the n key bytes and eight more behind them; an index with a longer key is
  // refused before the key is touched.
  if (n < 1 || n + 8 > static_cast<int32_t>(sizeof b->search.key_text)) return 0;
  auto *key = reinterpret_cast<uint8_t *>(b->search.key_text);
  free_module(b->chk_rec);
  // Only previous without criteria starts from the number on the screen. Every other walk goes on
  // with the key already in the block.
  if (letter == browse_previous && !b->search.crit_count) {
    // Back from the number on the screen: the checks before it.
    std::memset(key, 0, sizeof b->search.key_text);
    char number[64] = {};
    // The copy is held to the key's length and to 60 characters, so it fits both the 64-byte array
    // and the n key bytes filled below.
    str_copy(pj_line(b->pmt[pl_NO], 1).c_str(), number, std::min<int32_t>(n, 60));
    str_trim(number);
    if (number[0]) {
      std::memcpy(key, number, std::strlen(number));
      browse_set_key_dma(key, n, 1);
    } else {
      // With no number on the screen the key is filled with the highest byte value, so the walk
      // back begins at the end of the index.
      std::memset(key, 0xFF, static_cast<size_t>(n));
      browse_set_key_dma(key, n, -1);
    }
  }
  const uint16_t file = pj_file(db);
  std::string texts[4];
  browse_walk wk;
  wk.db = db;
  wk.index = index.get();
  wk.key = key;
  wk.key_length = n;
  wk.letter = letter;
  // Called for each candidate. It drops the one before and leaves an accepted check in chk_rec,
  // because match_paycheck and the list row callback both read the record from there. A refused
  // one is freed at once.
  wk.accept = [&](int64_t dma) {
    free_module(b->chk_rec);
    b->chk_rec = rcredf(db, low_word(dma), high_word(dma), file);
    if (!b->chk_rec) return false;
    // The criteria come first, so the records needed for the employee test are read only for
    // checks that match.
    const bool ok = match_paycheck(w, db, 0) && employee_allowed(db, b->chk_rec);
    if (!ok) free_module(b->chk_rec);
    return ok;
  };
  static const browse_column columns[4] = {
      {"Date", 70, 0x1022}, {"Check", 90, 0x12}, {"Name", 180, 0x12}, {"Net", 90, 0x4882}};
  // The row callback relies on the record accept has just left in chk_rec, and frees it once the
  // texts are made. The texts and wk are used by reference and must outlive browse_run.
  browse_list_rows(w, wk, columns, 4, texts, [&](int64_t) {
    list_row(w, db, b->chk_rec, texts);
    free_module(b->chk_rec);
  });
  const browse_result res = browse_run(wk);
  // The record accept kept served only the test; the check found is loaded afresh by its number
  // below.
  free_module(b->chk_rec);
  browse_hand_on_interrupt(w, res, event_keys_handed_on);
  if (res.dma) {
    // load_paycheck is not passed the record number, so it has to stand in the block before the
    // call.
    b->chk_mldma = res.dma;
    b->for_change = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    return load_paycheck(w, db);
  }
  browse_no_more(w, letter, [] { pj_clear(); });
  // Clearing the key makes the next walk start afresh instead of going on from where this one ran
  // out.
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  return 0;
}

// The three entry points differ only in their letter. browse_paychecks itself looks at it just to
// single out previous, and otherwise hands it to the walk and to browse_no_more.
int64_t pj_next() {
  return browse_answer<int64_t>(browse_paychecks, browse_next);
}
int64_t pj_previous() {
  return browse_answer<int64_t>(browse_paychecks, browse_previous);
}
int64_t pj_group() {
  return browse_answer<int64_t>(browse_paychecks, browse_group);
}
