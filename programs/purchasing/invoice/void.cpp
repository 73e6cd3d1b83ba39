// Voiding, un-voiding and deleting the invoice shown (its stock, order and journal effects
// taken back, the voiding entries removed or the invoice filed again, the use count of its
// memorized invoice kept), the banner of a voided invoice and its journal entry opened in the
// transaction screen.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_void.h"
#include "purchinv.h"
#include "record/journal.h"

namespace {

// up_has_right is asked with this class, item and one right bit. pi_show_invoice asks for the same
// class and item when it checks the right to edit.
constexpr uint32_t pi_class = 2, pi_item = 20, right_void = 0x8, right_delete = 0x80;
constexpr uint32_t pws1_banner_due = 0x4000, pws1_banner_back = 0x2000;
constexpr int16_t defaults_texts = 2, defaults_period_end = 25;

// Takes the pointer by reference and clears it, so it can be called again on the same slot, or on
// an empty one, without a second free.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

uint16_t journal_file(int16_t db) {
  if (db < 1 || db >= gb_databases) return 0;
  if (uint16_t f = globals_block()->std_files[gb_std_journal].file_no[db]) return f;
  return dadfil(db, trn_table_name);
}

void show_mode(pi_block *b, const char *mode) {
  pi_put(b->pmt[pl_mode], mode);
  if (b->pmt[pl_mode]) prompt(0x2000, b->pmt[pl_mode]);
}

// Whether the invoice's date lets it be changed: said or asked as the settings say.
bool period_allows(pi_block *b, char answer) {
  // A bound of 0 means no limit on that side, and closes stays 0 without a defaults record or a
  // period end in it. With first = 100 and closes = 200, days 100 and 200 pass at once, while 99
  // and 201 go on to the outside-period check with the chosen answer.
  uint16_t last = 0;
  const uint16_t first = acc_period_start(&last);
  const uint16_t day = str_to_date(pi_text(b->pmt[pl_DT]).c_str());
  uint16_t closes = 0;
  if (b->kept.defaults) {
    const char *t = fld_text(b->kept.defaults, defaults_texts, defaults_period_end);
    const std::string end(t ? t : "", t ? std::strcspn(t, "\xFF") : 0);
    if (!end.empty()) closes = str_to_date(end.c_str());
  }
  if (!((first && day < first) || (closes && day > closes))) return true;
  return doc_outside_period_allows(answer, b->period_override != 0, msg_refusal);
}

// The voiding entries of the invoice (field 1 from element 2 on) removed.
void delete_voiding(int16_t db, memory_module *doc) {
  for (int16_t e = 2, last = static_cast<int16_t>(fld_dint_count(doc, pi_link_tj)); e <= last;
       ++e) {
    // A zero link ends the list, while an entry that cannot be read is merely passed over.
    const int64_t tj = fld_dint(doc, pi_link_tj, e);
    if (!tj) break;
    memory_module *r = rcredlf(db, low_word(tj), high_word(tj), journal_file(db));
    if (!r) continue;
    // The record is needed only to see that the entry can be read. It is freed before the delete,
    // which works by the link.
    sb_free_module(r);
    trn_delete(db, tj);
  }
}

// Takes back the invoice's effects, then files it with the void flag and a link to the voiding
// entry. A false result makes pi_delet fail the whole operation.
bool void_invoice(PWS *w, pi_block *b, int16_t db) {
  int64_t voiding = 0;
  pi_take_back(w, db, 'V', &voiding);
  memory_module *doc = b->doc_rec;
  // An invoice that has a transaction must have got a voiding entry from pi_take_back. One without
  // a transaction needs none and goes on with a link of 0.
  if (!doc || (fld_dint(doc, pi_link_tj, 1) && !voiding)) return false;
  fld_put_dint(doc, pi_item_flags, 2,
               static_cast<uint16_t>(fld_dint(doc, pi_item_flags, 2)) | pi_flag_void, 0);
  // Element 2 is where delete_voiding starts looking, so un-voiding or deleting later finds this
  // entry.
  fld_put_dint(doc, pi_link_tj, 2, low_word(voiding), high_word(voiding));
  // doc_rec is let go before the write. The module has been handed to rcwrtd, and pi_delet frees
  // whatever doc_rec still points to, whether the write succeeds or not.
  b->doc_rec = nullptr;
  if (!rcwrtd(db, doc)) return false;
  doc_count_memorized(db, b->kept.memo_dma, -1);
  return true;
}

// The voiding entries go first, while doc_rec still holds their links. The invoice's own
// transaction is then filed again, and a nonzero result from that ends the attempt.
bool unvoid_invoice(PWS *w, pi_block *b, int16_t db) {
  delete_voiding(db, b->doc_rec);
  if (const int64_t tj = fld_dint(b->doc_rec, pi_link_tj, 1))
    if (trn_update(db, tj, 0) != 0) return false;
  // The invoice shown again from what is now filed, its record locked, and written anew.
  free_module(b->doc_rec);
  free_module(b->tj_rec);
  // Change mode is what makes pi_show_invoice lock the record as it reads it.
  b->edit_mode = 1;
  if (!pi_show_invoice(w, db) || !b->doc_rec) return false;
  // The filed record still carries the void flag, so the screen has just been filled as voided.
  // The flag is taken out of the shown letters and void_shown is cleared before pi_write_again
  // runs. When no other flag is left, the letters are written as empty text.
  const auto flags = static_cast<uint16_t>(fld_dint(b->doc_rec, pi_item_flags, 2) & ~pi_flag_void);
  char letters[40] = {};
  if (flags) acc_bits_to_flags(flags, letters, sizeof letters - 1);
  pi_put(b->pmt[pl_FL], letters);
  b->void_shown = 0;
  return pi_write_again(w, db);
}

bool delete_invoice(PWS *w, pi_block *b, int16_t db, char letter) {
  pi_take_back(w, db, letter, nullptr);
  delete_voiding(db, b->doc_rec);
  if (!str_list_has(pi_text(b->pmt[pl_FL]).c_str(), "0"))
    doc_count_memorized(db, b->kept.memo_dma, -1);
  // On failure doc_rec still points to the record, and pi_delet frees it. On success it is cleared
  // so that it is not freed there.
  if (!rcdel(db, b->doc_rec)) return false;
  b->doc_rec = nullptr;
  return true;
}

}  // namespace

// Voids, un-voids or deletes the invoice on screen as the user chooses. Returns 0 when nothing was
// done and the invoice stays on screen, and 1 once the screen has been reset, which also happens
// after a mismatch or a failed operation.
int32_t pi_delet() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  // The rights and the period hold for played keys too: a played key is no one's right.
  if (!b->doc_dma || !up_has_right(pi_class, pi_item, right_void)) return 0;
  // The paid flag is taken from a fresh read and not from the copy on screen, so a payment filed
  // since the invoice was shown is noticed.
  if (memory_module *r = rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), pi_file(db))) {
    const bool paid = static_cast<uint16_t>(fld_dint(r, pi_item_flags, 2)) & pi_flag_paid;
    sb_free_module(r);
    if (paid &&
        !msg_ask(msg_yes_no, "Document is paid. You should un-pay it first. Continue", 0, 0))
      return 0;
  }
  const uint16_t kept_edit = b->edit_mode, kept_changed = b->changed;
  auto give_up = [&]() {
    // Refused or quit: the invoice stays on screen in the mode it had.
    if (!kept_edit && b->edit_mode) {
      free_module(b->doc_rec);
      w->pws_flags2 |= pws2_no_start_repaint;
      b->edit_mode = 0;
      pi_show_invoice(w, db);
      w->pws_flags2 &= ~pws2_no_start_repaint;
    }
    b->edit_mode = kept_edit;
    b->changed = kept_changed;
    if (!kept_edit) show_mode(b, "Select:");
    return 0;
  };
  // Taken before the invoice is shown again, because pi_show_invoice sets void_shown anew. The
  // question then fits what the user was looking at.
  const bool shown_voided = b->void_shown != 0;
  if (!b->edit_mode) {
    b->edit_mode = 1;
    b->changed = 0;
    free_module(b->doc_rec);
    pi_show_invoice(w, db);
  }
  // Another screen holds the invoice (said by the lock test), or the change was refused.
  if (!b->edit_mode || !b->doc_rec) return give_up();
  // Read from the locked record, so it can differ from shown_voided. If the invoice was voided
  // elsewhere after it was shown here, the user is still asked about voiding, answers 'V', and the
  // mismatch check below stops a second voiding.
  const bool voided = static_cast<uint16_t>(fld_dint(b->doc_rec, pi_item_flags, 2)) & pi_flag_void;
  char answer[4] = "Q";
  const auto chosen =
      static_cast<char>(shown_voided ? acc_ask_unvoid(answer) : acc_ask_void(answer));
  if (chosen == 'Q' || !chosen) return give_up();
  if (!period_allows(b, chosen)) return give_up();
  // An answer other than 'V', 'U' or 'Q' deletes, and the letter itself is passed on to
  // pi_take_back.
  const bool deleting = chosen != 'V' && chosen != 'U';
  if (!deleting && !up_has_right(pi_class, pi_item, right_void)) return give_up();
  const bool mismatch = (chosen == 'V' && voided) || (chosen == 'U' && !voided);
  if (!mismatch && deleting && !up_has_right(pi_class, pi_item, right_delete)) {
    msg_show(msg_plain, "You have insufficient privileges to delete this record.");
    return give_up();
  }
  bool done = false;
  if (mismatch) {
    msg_show(msg_plain, voided ? "Document already voided" : "Document isn't voided");
    free_module(b->doc_rec);
  } else {
    show_mode(b, w->auto_mode    ? ""
                 : chosen == 'V' ? "Voiding..."
                 : chosen == 'U' ? "Un-Voiding..."
                                 : "Deleting...");
    const int32_t event = doc_void_event(chosen);
    // The two scopes end in reverse order: op closes first, then the bracket. Both are closed
    // before the failure message below is shown.
    doc_delayed_write bracket;
    // One operation of the record engine: a failure part way leaves the invoice as it was.
    rec_op_scope op(db);
    acc_doc_event(b->doc_rec, nullptr, "PI", event);
    if (b->tj_rec) acc_doc_event(b->tj_rec, nullptr, "TJ of PI", event);
    done = chosen == 'V'   ? void_invoice(w, b, db)
           : chosen == 'U' ? unvoid_invoice(w, b, db)
                           : delete_invoice(w, b, db, chosen);
    // Must come before op goes out of scope, since that is where the operation ends.
    if (!done) op.fail();
    b->kept.memo_dma = 0;
    free_module(b->tj_rec);
    free_module(b->doc_rec);
  }
  if (!done && !mismatch)
    msg_show(msg_plain, "The invoice could not be changed: it was left as it was.");
  // The mark is read from its prompt before pi_reset_screen runs.
  str_copy(pi_text(b->pmt[pl_bang]).c_str(), b->saved_mark, 99);
  std::memset(b->key_buffer, 0, sizeof b->key_buffer);
  b->edit_mode = b->changed = 0;
  // doc_dma is cleared on both sides of the reset, so that neither the reset nor what follows it
  // works on the finished invoice.
  b->doc_dma = 0;
  pi_reset_screen(w, db);
  b->doc_dma = 0;
  return 1;
}

// tj_dma is left by pi_show_invoice and is the invoice's own transaction, not a voiding entry.
int32_t pi_superedit_tj() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  if (!b) return 0;
  return doc_open_transaction(w, b->tj_dma);
}

// Gives the same result on every path. The banner needs an invoice that void_shown marks as voided
// and a banner prompt on the screen, and it is called at the end of pi_show_invoice, after the
// repaint.
int32_t pi_say_void() {
  PWS *w = pws_preamble();
  pi_block *b = pi_block_of(w);
  constexpr int32_t done = 0xFFFE;
  if (!b || !b->doc_dma || !b->void_shown) return done;
  const uint16_t bv = b->pmt[pl_BV];
  if (!bv) return done;
  doc_void_banner_text(w, bv);
  const global_block *gb = globals_block();
  if (gb->version_major > 5 && gb->version_minor != 0) {
    // A banner that was due is marked as coming back while the prompt is drawn. Both flags are
    // lowered afterwards so that the mark does not outlast this drawing.
    if (w->pws_flags1 & pws1_banner_due) w->pws_flags1 |= pws1_banner_back;
    vanish(bv, -1);
    prompt(doc_show_banner, bv);
    w->pws_flags1 &= ~(pws1_banner_due | pws1_banner_back);
  } else {
    doc_paint_banner(w, bv, true);
  }
  // Tells pi_show_invoice that there is a banner to erase when the next invoice is not voided.
  b->void_painted = 1;
  return done;
}
