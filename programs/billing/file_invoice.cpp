// Filing the invoice on the screen: the right, the checks, the accounting period, a record and
// a free number under the invoice file's filing lock, the stored invoice's postings undone
// before it is filed again, the posting, the next number, and what the user asked for after.
// A filing that fails part way leaves nothing half filed: the screen keeps the invoice to be
// filed again.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "billing.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/screen.h"
#include "currency.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "post_invoice.h"
#include "programs/common/doc_filing.h"
#include "programs/common/order_record.h"
#include "pws_flags.h"
#include "record/index_key.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/exchange.h"
#include "rt/field.h"
#include "rt/index.h"
#include "rt/screenmods.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "si_prompt.h"

namespace {

constexpr uint32_t prompt_reshow = 4, prompt_value = 0x2000, prompt_screen = 1;
constexpr uint16_t key_print = 320;
constexpr uint32_t rights_class = 4, invoice_item = 9, credit_item = 5;
constexpr uint32_t right_add = 0x2, right_change = 0x40, right_over_limit = 0x8000;
constexpr int32_t number_steps_max = 10000;  // a free number further off is no typing slip
constexpr size_t number_message_max = 199;
constexpr size_t last_key_max = 99;
constexpr uint16_t open_by_name_modal = 0x81;

bool box_filing() {
  return si_current_profile().features & si_feature_box_filing;
}

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

uint16_t item16(memory_module *r, int16_t item) {
  uint8_t v[2] = {};
  fld_raw_copy(r, item, v, 2);
  return get_u16le(v);
}

void show_mode(const si_block *b, const char *text) {
  si_put(b, si_mode, text);
  if (si_pmt(b, si_mode)) prompt(prompt_value, si_pmt(b, si_mode));
}

// The first failed check: its message, the cursor on its prompt and line (the box build moves
// the cursor there and lets it go on from it).
bool refuse(PWS *w, const char *message, uint16_t p, uint16_t line = 1) {
  msg_show(msg_plain, message);
  if (p) {
    w->cur_prompt = p;
    w->cur_line = line ? line : 1;
  }
  if (!box_filing()) w->pws_flags1 |= pws1_stay;
  return true;
}

bool has_right(PWS *w, uint32_t item, uint32_t bit) {
  const uint32_t quiet = w->pws_flags1 & pws1_quiet;
  w->pws_flags1 |= pws1_quiet;
  const bool yes = up_has_right(rights_class, item, bit) != 0;
  w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet;
  return yes;
}

// The stored invoice's journal entry (field 1's first link), read in the journal file.
si_module_ptr stored_entry(const si_block *b, int16_t db) {
  const int64_t entry = b->doc_rec ? fld_dint(b->doc_rec, inv_fld_number, 1) : 0;
  return entry ? si_read(db, entry, si_journal_file(db)) : nullptr;
}

// What the stored invoice's journal entry put on the customer's account: the amount of the
// receivable line its field 15 names.
int64_t posted_receivable(const si_block *b, int16_t db) {
  const si_module_ptr tj = stored_entry(b, db);
  const int64_t line = tj ? si_number(si_field_text(b->doc_rec, inv_fld_receivable, 1)) : 0;
  if (line < 1 || line > 0x7FFF) return 0;
  return si_number(si_field_text(tj.get(), trn_fld_amounts, static_cast<int16_t>(line)));
}

bool empty(const si_block *b, si_label l) {
  return si_text(b, l).empty();
}

// The box build's save of a changed voided invoice un-voids it: the void mark and its stamp go,
// and the filing posts the invoice again as the screen has it.
void unvoid_on_save(PWS *w, si_block *b) {
  uint8_t raw[2] = {};
  fld_raw_copy(b->doc_rec, inv_item_flags, raw, 2);
  put_u16le(raw, static_cast<uint16_t>(get_u16le(raw) & ~inv_flag_void));
  fld_put(b->doc_rec, inv_item_flags, 2, reinterpret_cast<const char *>(raw));
  const uint16_t letters = acc_flags_to_bits(si_text(b, si_FL).c_str()) & ~inv_flag_void;
  char text[40] = "";
  if (letters) acc_bits_to_flags(letters, text, sizeof text - 1);
  si_put(b, si_FL, text);
  b->void_shown = 0;
  b->void_painted = 0;
  if (const uint16_t bv = si_pmt(b, si_BV)) vanish(bv, 1);
  prompt(prompt_screen, 0);
  if (w->cur_prompt) prompt(0x24, w->cur_prompt);
}

// The checks before anything is written, in their order; true when filing is refused.
bool refused_by_checks(PWS *w, si_block *b, int16_t db) {
  if (ck_required()) {
    w->cur_line = 1;
    w->pws_flags1 |= pws1_stay;
    return true;
  }
  if (b->name_error) return refuse(w, "Name error", b->name_error_pmt);
  if (empty(b, si_OO) && !si_link(b, si_NM)) {
    b->name_error_pmt = si_pmt(b, si_NM);
    return refuse(w, "Name error", si_pmt(b, si_NM));
  }
  if (b->acct_error) return refuse(w, "Account error", b->acct_error_pmt, b->acct_error_line);
  if (b->inv_error) return refuse(w, "Inventory error", si_pmt(b, si_IN), b->inv_error_line);
  if (empty(b, si_SI)) return refuse(w, "Invoice number error", si_pmt(b, si_SI));
  bool stored_void = b->doc_rec && (item16(b->doc_rec, inv_item_flags) & inv_flag_void);
  if (stored_void) {
    // The box build's save request un-voids it; otherwise a voided invoice stays as it is.
    if (!box_filing() || !b->savefile_321) return refuse(w, "Can't alter voided document", 0);
    unvoid_on_save(w, b);
    stored_void = false;
  }

  if (b->credit_limit != 0) {
    // Equal to the limit counts as over it: the limit is what may not be reached.
    // The balance and the limit are home amounts.
    const __int128 balance = static_cast<__int128>(b->cust_balance) - posted_receivable(b, db) +
                             si_home_amount(b, si_TT);
    if (balance >= b->credit_limit) {
      if (!has_right(w, credit_item, right_over_limit))
        return refuse(w, "Customer exceeds credit limit. Redo as {CASH} sale", 0);
      if (!msg_ask(msg_yes_no, "Customer exceeds credit limit - file anyway", 0, 0)) {
        w->pws_flags1 |= pws1_stay;
        return true;
      }
    }
  }
  if (const int64_t so = si_link(b, si_SO)) {
    const si_module_ptr order = si_read(db, so, ord_file(db));
    if (order && fld_dint(order.get(), 1, 1) != si_link(b, si_NM))
      return refuse(w, "Sales order doesn't belong to customer", si_pmt(b, si_SO));
  }
  if ((acc_flags_to_bits(si_text(b, si_FL).c_str()) & inv_flag_void) && !stored_void)
    return refuse(w, "You must use F8 to void a document", si_pmt(b, si_FL));
  if (b->po_required && empty(b, si_PO))
    return refuse(w, "Customer requires purchase order", si_pmt(b, si_PO));
  // The exchange library says which rate is missing.
  if (si_foreign(w) && !xch_file_check(db, si_rate_day(b))) {
    w->pws_flags1 |= pws1_stay;
    return true;
  }
  if (box_filing()) return false;  // the box build files an exported entry without asking
  if (const si_module_ptr tj = stored_entry(b, db);
      tj && (item16(tj.get(), trn_item_state) & trn_state_exported) &&
      !msg_ask(msg_yes_no, "Transaction has been exported - change anyway", 0, 0)) {
    w->pws_flags1 |= pws1_stay;
    return true;
  }
  return false;
}

// The invoice's date, and a stored invoice's posted date, must lie in the accounting period;
// outside it filing is refused, or asked about where the system lets the user decide. The test
// runs for automatic keys as for typed ones. True when filing may go on.
bool in_period(PWS *w, si_block *b, int16_t db) {
  uint16_t last = 0;
  const uint16_t first = acc_period_start(&last);
  if (!last) last = 0xFFFF;
  auto inside = [&](uint16_t day) { return day >= first && day <= last; };
  const char *outside = nullptr;
  if (!inside(str_to_date(si_text(b, si_DT).c_str()))) {
    outside = "Document date is outside current period";
  } else if (const si_module_ptr tj = b->doc_rec ? stored_entry(b, db) : nullptr;
             tj && !inside(item16(tj.get(), trn_item_date))) {
    outside = "Original document date is outside current period";
  }
  if (!outside) return true;
  if (doc_period_refuses(b->any_period_right != 0)) {
    refuse(w, outside, 0);
    w->pws_flags1 |= pws1_stay;
    return false;
  }
  const std::string question = std::string(outside) + " - file anyway";
  if (msg_ask(msg_yes_no, question.c_str(), 0, 0)) return true;
  w->pws_flags1 |= pws1_stay;
  return false;
}

// A new invoice's number: one that another invoice holds is stepped to the next free one and
// the user told. False when no free number was found (said; nothing written).
bool free_invoice_number(PWS *w, si_block *b, int16_t db) {
  si_module_ptr index = si_number_index(db);
  if (!index) return true;
  const int32_t chars = std::min<int32_t>(index_sig(index.get()), 63);
  char number[64] = {};
  str_copy(si_text(b, si_SI).c_str(), number, chars);
  if (!number[0]) return true;
  const std::string typed = number;
  const auto used = [&](const char *n) {
    const int64_t holder = si_number_holder(db, index.get(), n);
    return holder != 0 && holder != b->doc_dma;
  };
  switch (doc_free_number(number, chars, used, number_steps_max)) {
    case doc_number_step::free:
      return true;
    case doc_number_step::none: {
      const std::string message =
          "Document number " + typed + " has been used, and no free number follows it.";
      refuse(w, message.c_str(), si_pmt(b, si_SI));
      return false;
    }
    case doc_number_step::assigned:
      break;
  }
  si_put(b, si_SI, number);
  prompt(prompt_value, si_pmt(b, si_SI));
  if (!(w->pws_flags7 & pws7_unattended))
    msg_show(msg_plain, doc_number_used_message(typed, number, number_message_max).c_str());
  return true;
}

// What the screen held when filing began, put back when filing fails: posting changes prompts
// (a credit invoice's amounts negated, "TR" made "CASH", the first prompt's record moved into
// the invoice), and filing again must start from what the user typed.
class screen_copy {
 public:
  screen_copy() : copy_(rctmp()) {
    if (copy_ && !rccpy(nullptr, copy_.get())) copy_.reset();
  }
  bool held() const { return copy_ != nullptr; }
  void put_back() {
    if (copy_) rccpy(copy_.get(), nullptr);
    prompt(prompt_screen, 0);
  }

 private:
  si_module_ptr copy_;
};

// A posting that failed on a new invoice: a record it wrote has no journal entry and goes, so
// that its number is free and nothing half filed stays on file.
void undo_new_record(si_block *b, int16_t db) {
  if (b->doc_rec && b->doc_dma) {
    if (rcdel(db, b->doc_rec)) b->doc_rec = nullptr;
  }
  release(&b->doc_rec);
  release(&b->tj_rec);
  b->doc_dma = 0;
  b->tj_dma = 0;
}

// What a refile that failed after the stored invoice's postings were undone puts back.
enum class put_back { reposted, marked, shown };

// The stored version goes back on file and is posted again as it stood (shown for change under
// its lock, and filed by the posting routine): its stock, its order and its journal are as they
// were, on a new entry in place of its old one. Where posting it again fails too, the stored
// version stays on file naming its old entry, which the undoing keeps in force, and the invoice
// is marked so that filing it again does not undo its postings a second time. The block is the
// user's again afterwards, with the record of the stored invoice under its lock.
put_back put_back_stored(PWS *w, si_block *b, int16_t db, memory_module *previous, int64_t dma,
                         int64_t entry) {
  auto write_previous = [&] {
    if (b->doc_rec && previous && rccpy(previous, b->doc_rec)) rcwrt(db, b->doc_rec);
  };
  write_previous();
  b->doc_dma = dma;
  b->refile_reversed_dma = dma;
  const si_block kept = *b;
  b->edit_mode = 1;
  si_show_invoice(w, static_cast<uint16_t>(db));
  const bool locked = b->doc_rec && b->doc_dma == dma && b->edit_mode;
  bool reposted = false;
  if (locked) {
    rcclr(b->doc_rec);
    b->refiling = 1;
    reposted = si_post_invoice(w, static_cast<uint16_t>(db)) && b->doc_dma == dma;
    if (reposted && entry && entry != b->tj_dma) trn_delete(db, entry);
    if (!reposted) write_previous();
  }
  memory_module *doc = b->doc_rec, *tj = b->tj_rec;
  *b = kept;
  b->doc_rec = doc;
  b->tj_rec = tj;
  b->doc_dma = dma;
  b->tj_dma = doc ? fld_dint(doc, inv_fld_number, 1) : 0;
  if (reposted) b->refile_reversed_dma = 0;
  if (!locked) {
    // Another screen took the record: the stored invoice is shown as it is, to be opened again.
    b->edit_mode = b->entered = 0;
    release(&b->doc_rec);
    release(&b->tj_rec);
    si_show_invoice(w, static_cast<uint16_t>(db));
    return put_back::shown;
  }
  if (!reposted && b->tj_dma) trn_update(db, b->tj_dma, 0);
  return reposted ? put_back::reposted : put_back::marked;
}

// The copy request: the filed invoice's lines stay on the screen as a new invoice with the
// next number and today's date.
void keep_as_new_invoice(si_block *b, int16_t db) {
  si_put(b, si_mode, "Add:");
  char next[64] = {};
  smod_next_number(db, "si", "si", 0, globals_block()->station_id, next, sizeof next - 1);
  if (next[0]) si_put(b, si_SI, next);
  char today[12] = {};
  acc_today(today);
  si_put(b, si_DT, today);
  for (si_label l : {si_OD, si_SD, si_DD, si_PD}) si_prompt_put(si_pmt(b, l), 0, "");
  if (const uint16_t pd = si_pmt(b, si_PD)) si_prompt_put(static_cast<uint16_t>(pd + 1), 0, "");
  b->paid_amount = 0;
  for (si_label l : {si_FL, si_CR}) {
    const uint16_t p = si_pmt(b, l);
    if (!p) continue;
    const int32_t lines = std::max<int32_t>(fld_dint_count(nullptr, static_cast<int16_t>(p)), 1);
    for (int16_t n = 1; n <= lines; ++n) si_prompt_put_link(p, n, 0);
    si_prompt_put(p, 0, "");
  }
  b->copy_req = 0;
  b->entered = 1;
  prompt(prompt_screen, 0);
}

// savefile_321 holds for this one filing, whichever way it ends.
struct save_request_done {
  si_block *b;
  ~save_request_done() { b->savefile_321 = 0; }
};

// The block is copied whole while a refile's stored version is posted again.
static_assert(std::is_trivially_copyable_v<si_block>);

// Lines of a line prompt's value (0 when the screen has no such prompt).
int16_t lines_of(const si_block *b, si_label l) {
  const uint16_t p = si_pmt(b, l);
  if (!p) return 0;
  const int32_t n = fld_text_count(nullptr, static_cast<int16_t>(p));
  return static_cast<int16_t>(std::min<int32_t>(n, 0x7FFF));
}

bool blank(const std::string &t) {
  return t.find_first_not_of(' ') == std::string::npos;
}

// What the invoice's own lines must hold to be filed, after the checks above: a line with a
// quantity names what it sells (an item, or a description for a line without one), and at
// least one line is priced. A filed invoice that bills nothing would use up a number and post
// an empty entry.
bool refused_by_lines(PWS *w, const si_block *b) {
  const int16_t last =
      std::max({lines_of(b, si_IN), lines_of(b, si_QO), lines_of(b, si_QS), lines_of(b, si_AM)});
  bool priced = false;
  for (int16_t l = 1; l <= last; ++l) {
    const bool quantity = !blank(si_text(b, si_QO, l)) || !blank(si_text(b, si_QS, l));
    if (quantity && blank(si_text(b, si_IN, l)) && blank(si_text(b, si_DS, l))) {
      const std::string message = "Line " + std::to_string(l) + " has a quantity but no item";
      return refuse(w, message.c_str(), si_pmt(b, si_IN), static_cast<uint16_t>(l));
    }
    if (si_number(si_text(b, si_AM, l)) != 0) priced = true;
  }
  if (!priced)
    return refuse(w, "The invoice has no priced line: nothing was filed", si_pmt(b, si_IN));
  return false;
}

// At the point of sale a card tender is money only once the processor approved it: a sale
// whose card line was refused, or never charged, is not filed as paid by card.
bool refused_by_tenders(PWS *w, const si_block *b) {
  if (!b->pos_mode || b->card_file_mode) return false;
  const int16_t last = std::max(lines_of(b, si_TEN), lines_of(b, si_BY));
  for (int16_t l = 1; l <= last; ++l) {
    const std::string code = si_text(b, si_BY, l);
    if ((code != "2" && code != "3") || si_number(si_text(b, si_TEN, l)) == 0) continue;
    const std::string reply = si_text(b, si_AN, l);
    if (str_compare_nocase(reply.c_str(), "ACCEPT") == 0) continue;
    std::string message = "Tender line " + std::to_string(l) + " is a card payment that was not ";
    message += blank(reply) ? "charged" : "approved (" + reply + ")";
    message += ": charge the card again or take another payment";
    return refuse(w, message.c_str(), si_pmt(b, si_BY), static_cast<uint16_t>(l));
  }
  return false;
}

enum class filed_as { unchanged, nothing_entered, filed };

bool refused_by_right(PWS *w, const si_block *b) {
  const bool editing = b->doc_rec && b->edit_mode;
  if (has_right(w, invoice_item, editing ? right_change : right_add)) return false;
  // What was typed stays, so that a user with the right can file it.
  return refuse(w,
                editing ? "You have insufficient privileges to edit this record."
                        : "You have insufficient privileges to add this record.",
                0);
}

// The right, the record lock, the checks and the totals: false when filing stopped.
bool may_file(PWS *w, si_block *b, int16_t db) {
  if (refused_by_right(w, b)) return false;
  // WeBrokeLock tells the user that the changes are lost; the screen starts afresh.
  if (b->edit_mode && WeBrokeLock(db, low_word(b->doc_dma), high_word(b->doc_dma))) {
    release(&b->doc_rec);
    si_new_invoice(static_cast<uint16_t>(db));
    return false;
  }
  if (refused_by_checks(w, b, db)) return false;
  si_totals(static_cast<uint16_t>(db), 1);
  if (refused_by_lines(w, b) || refused_by_tenders(w, b)) return false;
  return true;
}

// Steps 2 to 13 of filing: false when filing stopped (the screen says why). The box build has
// made its checks already and files whether or not anything was typed.
bool file_changes(PWS *w, si_block *b, int16_t db, filed_as *how) {
  const bool box = box_filing();
  if (!box) {
    if (!may_file(w, b, db)) return false;
    if (!b->entered) {
      *how = filed_as::nothing_entered;
      return true;
    }
    if (!in_period(w, b, db)) return false;
  }

  const bool stored = b->doc_rec != nullptr;
  if (stored && !b->card_file_mode && doc_refile_declined()) {
    show_mode(b, "Change:");
    w->pws_flags1 |= pws1_stay;
    return false;
  }
  show_mode(b, "Filing...");
  screen_copy typed;
  auto not_filed = [&](const char *message) {
    if (message) msg_show(msg_plain, message);
    typed.put_back();
    show_mode(b, stored ? "Change:" : "Add:");
    w->pws_flags1 |= pws1_stay;
    return false;
  };
  if (!typed.held()) return not_filed("The invoice could not be filed; it is kept on the screen.");

  // Numbering, the stored invoice's undoing, the record, its postings and the next number happen
  // under the filing lock: another workstation waits, and gives out no number twice.
  doc_delayed_write bracket;
  doc_filing_lock lock(db, si_invoice_file(db));
  if (!lock.held()) return not_filed("The invoice could not be filed; it is kept on the screen.");

  si_module_ptr previous, previous_tj;
  const int64_t stored_dma = b->doc_dma;
  int64_t stored_entry_dma = 0;
  if (stored) {
    previous.reset(rctmp());
    if (!previous || !rccpy(b->doc_rec, previous.get()))
      return not_filed("The invoice could not be filed; it is kept on the screen.");
    if (b->tj_rec) {
      previous_tj.reset(rctmp());
      if (previous_tj && !rccpy(b->tj_rec, previous_tj.get())) previous_tj.reset();
    }
    stored_entry_dma = fld_dint(b->doc_rec, inv_fld_number, 1);
  } else {
    release(&b->tj_rec);
  }
  if (!b->edit_mode && !free_invoice_number(w, b, db)) return not_filed(nullptr);

  if (stored) {
    // Undone once: a refile that failed after undoing them has nothing left to undo.
    if (b->refile_reversed_dma != stored_dma) si_reverse_invoice(w, db, si_reverse_refile, nullptr);
    b->refile_reversed_dma = stored_dma;
    rcclr(b->doc_rec);
    b->refiling = 1;
  } else {
    b->doc_rec = nullptr;
    b->refiling = 0;
  }

  if (!si_post_invoice(w, static_cast<uint16_t>(db))) {
    msg_show(msg_plain,
             "The invoice could not be filed: nothing of it was posted, and it is kept on the "
             "screen to be filed again.");
    const put_back back =
        stored ? put_back_stored(w, b, db, previous.get(), stored_dma, stored_entry_dma)
               : put_back::reposted;
    if (!stored) undo_new_record(b, db);
    b->refiling = 0;
    if (back == put_back::shown) return false;
    return not_filed(nullptr);
  }
  b->refile_reversed_dma = 0;

  if (stored) {
    // The new entry takes the place of the one the stored version posted.
    if (stored_entry_dma && stored_entry_dma != b->tj_dma) trn_delete(db, stored_entry_dma);
    acc_doc_event(b->doc_rec, previous.get(), "SI", acc_event_filed);
    if (previous_tj && b->tj_dma) {
      const si_module_ptr now = si_read(db, b->tj_dma, si_journal_file(db));
      if (now) acc_doc_event(now.get(), previous_tj.get(), "TJ of SI", acc_event_filed);
    }
  }
  release(&b->doc_rec);

  const std::string filed = si_text(b, si_SI).substr(0, last_key_max);
  doc_keep_last_key(w, filed);
  if (!stored) doc_advance_next_number(db, "si", "si", filed.c_str());
  *how = filed_as::filed;
  return true;
}

// The box build's file key. An invoice shown unchanged is checked, written nowhere, printed and
// closed like a filed one; a save request (which stays set while filing is refused) ends with
// the filed invoice shown in "Select:", or kept as a new copy, and prints nothing. The filed
// invoice is shown from its record: with the screen's lines alone the number poll would give the
// shown invoice the next number, and filing it again would file a second invoice.
int16_t box_file(PWS *w, si_block *b, int16_t db) {
  if (!may_file(w, b, db)) return 0;
  const bool shown = b->doc_rec && !b->edit_mode;
  // A save of an invoice shown unchanged writes nothing: no date of it is in question.
  if (!(b->savefile_321 == 1 && !b->edit_mode) && !in_period(w, b, db)) return 0;
  filed_as how = filed_as::unchanged;
  if (shown) {
    show_mode(b, "Filing...");
    release(&b->doc_rec);
  } else if (!file_changes(w, b, db, &how)) {
    return 0;
  }
  const bool was_new = b->refiling == 0;
  const int64_t filed = b->doc_dma;
  bool show_filed = false;
  b->entered = 0;
  b->edit_mode = 0;
  if (!b->savefile_321) {
    si_print_runs(w, false);
    if (doc_opened_from_line(w)) {
      doc_hand_back(w, b->doc_dma, si_text(b, si_SI));
      rcclr(nullptr);
      quit();
      return 0;
    }
    str_copy(si_text(b, si_title).c_str(), b->title_text, sizeof b->title_text - 1);
    const std::string date = si_text(b, si_DT);
    si_new_invoice(static_cast<uint16_t>(db));
    if (was_new && how == filed_as::filed) si_put(b, si_DT, date.c_str());
  } else if (b->copy_req) {
    keep_as_new_invoice(b, db);
    b->savefile_321 = 0;
  } else {
    show_filed = filed != 0;
    if (!show_filed) show_mode(b, "Select:");
    b->savefile_321 = 0;
  }
  release(&b->doc_rec);
  release(&b->tj_rec);
  b->doc_dma = 0;
  if (show_filed) {
    // A card void goes on with the invoice loaded.
    b->doc_dma = filed;
    w->pws_flags1 &= ~pws1_value_changed;
    si_show_invoice(w, static_cast<uint16_t>(db));
    show_mode(b, "Select:");
  }
  acc_goto_page(1);
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  if (const uint16_t si = si_pmt(b, si_SI)) w->cur_prompt = si;
  w->cur_line = 1;
  return 0;
}

}  // namespace

bool si_filing_refused(PWS *pws, si_block *b) {
  if (!pws || !b) return true;
  const auto db = static_cast<int16_t>(pws->db_number);
  return refused_by_right(pws, b) || refused_by_checks(pws, b, db) || refused_by_lines(pws, b) ||
         !in_period(pws, b, db);
}

extern "C" int16_t file() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  if (box_filing()) return box_file(w, b, static_cast<int16_t>(w->db_number));
  save_request_done done{b};
  const int16_t db = static_cast<int16_t>(w->db_number);

  filed_as how = filed_as::unchanged;
  if (b->doc_rec && !b->edit_mode) {
    // A stored invoice shown unchanged is not filed; it may still be printed, saved or copied.
    if (!b->copy_req && !b->savefile_321 && w->pmt_ctl.end_key != key_print) return 0;
  } else if (!file_changes(w, b, db, &how)) {
    return 0;
  }
  const bool was_new = b->refiling == 0;
  const bool stored_untouched = how == filed_as::nothing_entered && b->doc_dma;
  if (how == filed_as::nothing_entered) release(&b->doc_rec);

  if (b->memorize_req) {
    w->handoff_dma = b->doc_dma;
    globals_block()->open_arg = str_to_date(si_text(b, si_DT).c_str());
    screen(open_by_name_modal, 1, 0, "MEMDOCSAVE");
    b->memorize_req = 0;
  }
  b->entered = 0;
  b->edit_mode = 0;
  // An empty new invoice was never filed: there is nothing to print.
  const bool something = how != filed_as::nothing_entered || b->doc_dma;
  if (!b->copy_req && something) si_print_runs(w, false);

  if (!b->copy_req && !b->savefile_321 && doc_opened_from_line(w)) {
    doc_hand_back(w, b->doc_dma, si_text(b, si_SI));
    rcclr(nullptr);
    quit();
    return 0;
  }
  if (b->copy_req) {
    keep_as_new_invoice(b, db);
  } else if (stored_untouched) {
    // Opened for change and left as it was: shown again as stored.
    b->edit_mode = 0;
    si_show_invoice(w, static_cast<uint16_t>(db));
    if (si_pmt(b, si_mode)) prompt(prompt_value, si_pmt(b, si_mode));
    w->pws_flags1 &= ~pws1_stay;
    w->pws_flags6 |= pws6_stay_quiet;
    return 0;
  } else if (b->savefile_321) {
    release(&b->tj_rec);
    release(&b->doc_rec);
    w->pws_flags1 &= ~pws1_value_changed;
    si_show_invoice(w, static_cast<uint16_t>(db));
    w->pws_flags1 |= pws1_stay | pws1_keep_line;
    return 0;
  } else {
    str_copy(si_text(b, si_title).c_str(), b->title_text, sizeof b->title_text - 1);
    const std::string date = si_text(b, si_DT);
    si_new_invoice(static_cast<uint16_t>(db));
    if (was_new && how == filed_as::filed) si_put(b, si_DT, date.c_str());
  }
  release(&b->doc_rec);
  release(&b->tj_rec);
  b->doc_dma = 0;
  w->pws_flags1 &= ~pws1_stay;
  w->pws_flags6 |= pws6_stay_quiet;
  return 0;
}
