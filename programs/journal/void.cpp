// Voiding, un-voiding and deleting the entry shown (its transactions taken back, voided,
// re-posted or removed, the use count of its memorized entry kept), the entry's transaction
// opened in the transaction screen, and the banner of a voided entry.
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
#include "journal.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_void.h"
#include "record/journal.h"

namespace {

constexpr uint32_t right_void = 0x8, right_delete = 0x80;
constexpr uint32_t gj_class = 1, gj_item = 7, ic_class = 8, ic_item = 41;
constexpr uint32_t pws1_banner_due = 0x4000, pws1_banner_back = 0x2000;
constexpr int16_t defaults_fld_dates = 2, defaults_period_end = 25;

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
  if (b->pmt[jl_mode]) prompt(0x2000, b->pmt[jl_mode]);
}

// Whether the entry may be changed in its period: said or asked as the user's right says.
bool period_allows(journal_block *b, char answer) {
  uint16_t last = 0;
  const uint16_t first = acc_period_start(&last);
  if (!first) return true;
  const uint16_t day = str_to_date(jrn_text(b->pmt[jl_DT]).c_str());
  uint16_t closes = 0;
  if (b->kept.defaults) {
    const char *t = fld_text(b->kept.defaults, defaults_fld_dates, defaults_period_end);
    const std::string end(t, std::strcspn(t, "\xFF"));
    if (!end.empty()) closes = str_to_date(end.c_str());
  }
  if (day >= first && (!closes || day <= closes)) return true;
  return doc_outside_period_allows(answer, b->period_override != 0, msg_refusal);
}

// The further transactions of the entry (field 1 from element 2 on) that are still there,
// removed.
void delete_further(int16_t db, memory_module *doc) {
  for (int16_t e = 2, last = static_cast<int16_t>(fld_dint_count(doc, jrn_fld_number)); e <= last;
       ++e) {
    const int64_t tj = fld_dint(doc, jrn_fld_number, e);
    if (!tj) continue;
    module_ptr r(rcredf(db, low_word(tj), high_word(tj), jrn_journal_file(db)));
    if (r) trn_delete(db, tj);
  }
}

// Void: the entry's transactions voided, their voiding entries listed behind its own.
bool void_entry(PWS *w, journal_block *b, int16_t db) {
  memory_module *doc = b->doc_rec;
  const bool posted = fld_dint(doc, jrn_fld_number, 1) != 0;
  int64_t v1 = 0, v2 = 0;
  unpost_entry(w, db, 'V', &v1, &v2);
  if (posted && !v1) return false;
  jrn_set_flags(doc, static_cast<uint16_t>(jrn_flags(doc) | jrn_flag_void));
  int16_t e = static_cast<int16_t>(fld_dint_count(doc, jrn_fld_number));
  if (e < 1) e = 1;
  for (int64_t v : {v1, v2})
    if (v) fld_put_dint(doc, jrn_fld_number, ++e, low_word(v), high_word(v));
  b->doc_rec = nullptr;
  if (!rcwrtd(db, doc)) return false;
  doc_count_memorized(db, b->kept.memo_dma, -1);
  return true;
}

// Un-void: the reversing and voiding entries removed, the entry's own re-applied, then the
// entry shown again and posted anew.
bool unvoid_entry(PWS *w, journal_block *b, int16_t db) {
  delete_further(db, b->doc_rec);
  if (const int64_t tj = fld_dint(b->doc_rec, jrn_fld_number, 1)) {
    if (trn_update(db, tj, 0) != 0) return false;
  }
  free_module(b->doc_rec);
  free_module(b->old_tj);
  b->edit_mode = 1;
  if (!load_entry(w, db) || !b->doc_rec) return false;
  char letters[40] = {};
  acc_bits_to_flags(static_cast<uint16_t>(jrn_flags(b->doc_rec) & ~jrn_flag_void), letters,
                    sizeof letters - 1);
  jrn_put(b->pmt[jl_FL], letters);
  b->void_shown = 0;
  rcclr(b->doc_rec);
  b->refiled = 0;
  // The void took the memorized entry's use back: this filing counts it again.
  b->memo_counted = 0;
  if (!write_entry(w, db) || !post_entry(w, db)) return false;
  memory_module *doc = b->doc_rec;
  b->doc_rec = nullptr;
  return rcwrtd(db, doc) != 0;
}

// Delete: every transaction of the entry, then its record.
bool delete_entry(PWS *w, journal_block *b, int16_t db) {
  unpost_entry(w, db, 'D', nullptr, nullptr);
  delete_further(db, b->doc_rec);
  const std::string letters = jrn_text(b->pmt[jl_FL]);
  if (!str_list_has(letters.c_str(), "0")) doc_count_memorized(db, b->kept.memo_dma, -1);
  memory_module *doc = b->doc_rec;
  if (!rcdel(db, doc)) return false;
  b->doc_rec = nullptr;
  return true;
}

}  // namespace

int32_t gj_delet() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const bool general = b->screen_kind == jrn_general;
  const uint32_t cls = general ? gj_class : ic_class, item = general ? gj_item : ic_item;
  if (!b->doc_dma || !up_has_right(cls, item, right_void)) return 0;
  const uint16_t kept_edit = b->edit_mode, kept_changed = b->changed;
  auto give_up = [&]() {
    // Refused or quit: the entry stays as it was shown.
    b->edit_mode = kept_edit;
    b->changed = kept_changed;
    if (!kept_edit) {
      free_module(b->doc_rec);
      w->pws_flags2 |= pws2_no_start_repaint;
      load_entry(w, db);
      w->pws_flags2 &= ~pws2_no_start_repaint;
      show_mode(b, "Select:");
    }
    return 0;
  };
  // The question follows the entry as the user sees it; what is done follows the entry as
  // locked, which another screen may have voided or un-voided meanwhile.
  const bool shown_voided = b->void_shown != 0;
  gj_did_it_change();
  // Another screen holds the entry (said by the lock test), or the change was refused.
  if (!b->edit_mode || !b->doc_rec) return give_up();
  const bool voided = (jrn_flags(b->doc_rec) & jrn_flag_void) != 0;
  char answer[4] = "Q";
  const char chosen =
      static_cast<char>(shown_voided ? acc_ask_unvoid(answer) : acc_ask_void(answer));
  if (chosen != 'V' && chosen != 'U' && chosen != 'D') return give_up();
  if (!period_allows(b, chosen)) return give_up();
  if (chosen == 'D' && !up_has_right(cls, item, right_delete)) {
    msg_show(msg_plain, "You have insufficient privileges to delete this record.");
    return give_up();
  }
  bool done = false;
  if ((chosen == 'V' && voided) || (chosen == 'U' && !voided)) {
    msg_show(msg_plain, voided ? "Document already voided" : "Document isn't voided");
  } else {
    show_mode(b, chosen == 'V' ? "Voiding..." : chosen == 'U' ? "Un-Voiding..." : "Deleting...");
    const int32_t event = doc_void_event(chosen);
    doc_delayed_write bracket;
    // One operation of the record engine: a failure part way leaves the entry as it was.
    rec_op_scope op(db);
    acc_doc_event(b->doc_rec, nullptr, "GJ", event);
    if (b->old_tj) acc_doc_event(b->old_tj, nullptr, "TJ of GJ", event);
    done = chosen == 'V'   ? void_entry(w, b, db)
           : chosen == 'U' ? unvoid_entry(w, b, db)
                           : delete_entry(w, b, db);
    if (!done) op.fail();
    b->kept.memo_dma = 0;
    free_module(b->old_tj);
    free_module(b->doc_rec);
  }
  if (!done && !((chosen == 'V' && voided) || (chosen == 'U' && !voided)))
    msg_show(msg_plain, "The entry could not be changed: it was left as it was.");
  str_copy(jrn_text(b->pmt[jl_bang]).c_str(), b->heading, 99);
  reset_entry_screen(w, db);
  b->doc_dma = 0;
  return 1;
}

int32_t gj_superedit_tj() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  return doc_open_transaction(w, b->tj_dma);
}

int32_t gj_say_void() {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  constexpr int32_t done = 0xFFFE;
  if (!b || !b->doc_dma || !b->void_shown) return done;
  const uint16_t bv = b->pmt[jl_BV];
  if (!bv) return done;
  // The banner says what its prompt's default says: an entry keeps no text for it.
  doc_void_banner_text(w, bv);
  const global_block *gb = globals_block();
  if (gb->version_major > 5 && gb->version_minor != 0) {
    if (!(w->pws_flags1 & pws1_banner_due)) return done;
    w->pws_flags1 |= pws1_banner_back;
    vanish(bv, -1);
    prompt(doc_show_banner, bv);
    w->pws_flags1 &= ~(pws1_banner_due | pws1_banner_back);
  } else {
    doc_paint_banner(w, bv, true);
  }
  b->void_banner = 1;
  return done;
}
