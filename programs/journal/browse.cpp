// Finding journal entries: the browse behind next, previous and group over the entry-number
// index (only this journal's entries, told apart by the flag bytes of the key), the match of an
// entry against the search criteria, and gj_mmd, which hands a caller the next matching entry.
#include <cstring>
#include <memory>
#include <string>

#include "common/bytes.h"
#include "common/get.h"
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
#include "journal.h"
#include "programs/common/browse.h"

namespace {

constexpr uint16_t event_keys_handed_on = 14;
constexpr char void_amount[] = "         **VOID**";

// Lets module_ptr release a record or an index on every way out of a function, early returns
// included.
struct module_free {
  void operator()(memory_module *m) const {
    if (m) sb_free_module(m);
  }
};
using module_ptr = std::unique_ptr<memory_module, module_free>;

// Takes the pointer by reference and sets it to null, so b->doc_rec can be freed at several places
// in a row without being released twice.
void free_module(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

std::string element(memory_module *r, int16_t field, int16_t e) {
  const char *t = fld_text(r, field, e);
  // The element ends at the first 0xFF or at the end of the string: "ABC\xFFxyz" gives "ABC". The
  // result is a copy of its own.
  return std::string(t, std::strcspn(t, "\xFF"));
}

// Every text element of a field, 0xFF between them.
std::string all_lines(memory_module *r, int16_t field) {
  std::string out;
  for (int n = 1, last = fld_text_count(r, field); n <= last; ++n) {
    if (n > 1) out += '\xFF';
    out += element(r, field, static_cast<int16_t>(n));
  }
  return out;
}

module_ptr first_transaction(int16_t db, memory_module *entry) {
  // The number field holds two things: its text is the entry number, and its element 1 is the id
  // of the first transaction. The result is null without an entry, without an id, or when the read
  // fails, and the callers have to allow for that.
  const int64_t tj = entry ? fld_dint(entry, jrn_fld_number, 1) : 0;
  return module_ptr(tj ? rcredf(db, low_word(tj), high_word(tj), jrn_journal_file(db)) : nullptr);
}

// One criterion of the search on the entry r (its transaction tj may be null): srch_step's
// answer, 0 when the search library leaves it undecided.
int16_t compare(int16_t db, srch_state *s, uint8_t p, memory_module *r, memory_module *tj) {
  switch (p) {
    case 9: {
      const std::string t = element(r, jrn_fld_number, 0);
      // The search state only borrows this pointer, so the step must run while t is still alive.
      // The other text criteria below follow the same rule.
      s->val_text = t.c_str();
      return srch_step(s, srch_text);
    }
    case 10:
      return browse_compare_name(db, s, tj ? fld_dint(tj, trn_fld_name, 0) : 0);
    case 11:
      s->val_num = tj ? static_cast<int32_t>(fld_dint(tj, trn_item_date, trn_item_width)) : 0;
      return srch_step(s, srch_number);
    case 12: {
      const std::string t = element(r, jrn_fld_reversing, 0);
      // An entry without a reversing date is compared as 0.
      s->val_num = t.empty() ? 0 : str_to_date(t.c_str());
      return srch_step(s, srch_number);
    }
    case 13:
      s->val_flags = jrn_flags(r);
      return srch_step(s, srch_flags);
    case 20:
      return srch_match_lines(db, s, r, srch_lines_accounts, 0);
    case 26:
    case 27: {
      // Debits (26) and credits (27): the entry matches when one of its lines does.
      if (!tj) return srch_fails;
      // The first empty amount ends the lines. The upper limit keeps h from overflowing its 16
      // bits.
      for (int16_t h = 1; h < 0x7FFF; ++h) {
        const std::string t = element(tj, trn_fld_amounts, h);
        if (t.empty()) break;
        const int64_t v = sb_text_to_int64(t.c_str());
        // The sign decides the side, and 0 counts as a debit. An amount of -500 is passed over for
        // 26; for 27 it is compared as 500, because the criterion is matched without a sign.
        if ((p == 26) != (v >= 0)) continue;
        s->val_amount = v < 0 ? -v : v;
        if (srch_step(s, srch_amount) == srch_matches) return srch_matches;
      }
      return srch_fails;
    }
    case 28: {
      const std::string t = all_lines(r, jrn_fld_description);
      s->val_text = t.c_str();
      return srch_step(s, srch_text);
    }
    case 29: {
      // Quantities are kept with four implied decimals: compared as decimals.
      std::string t;
      for (int n = 1, last = fld_text_count(r, jrn_fld_quantity); n <= last; ++n) {
        char q[48] = {};
        // At most 30 characters go into the 48-byte buffer, which leaves room for the decimal
        // point inserted below.
        str_copy(element(r, jrn_fld_quantity, static_cast<int16_t>(n)).c_str(), q, 30);
        // Empty quantities are left out, so the joined text has no empty parts between its 0xFF
        // marks.
        if (!q[0]) continue;
        str_insert_point(q, 4, sizeof q - 1);
        if (!t.empty()) t += '\xFF';
        t += q;
      }
      s->val_mode = 16;
      s->val_text_mode = 1;
      s->val_text = t.c_str();
      return srch_step(s, srch_amount);
    }
    case 30:
      return srch_match_links(db, s, r, jrn_fld_description, 3);
    default:
      return static_cast<int16_t>(srch_pick(s, srch_pick_prompt, p, nullptr, 29));
  }
}

// The row of a 'G' list for the entry r.
void list_row(int16_t db, memory_module *r, std::string texts[6]) {
  module_ptr tj = first_transaction(db, r);
  // The same six strings serve every row. Without this, an entry that lacks a transaction or a
  // name would show the values of the row before.
  for (int i = 0; i < 6; ++i) texts[i].clear();
  texts[1] = element(r, jrn_fld_number, 0);
  texts[3] = element(r, jrn_fld_description, 1);
  // Number and description come from the entry itself and are shown even when its transaction
  // can't be read; the other columns need the transaction.
  if (!tj) return;
  char digits[20] = {}, date[20] = {};
  str_from_date6(static_cast<uint16_t>(fld_dint(tj.get(), trn_item_date, trn_item_width)), digits,
                 sizeof digits - 1);
  // Only a date with digits goes through the mask, so an entry without one gets an empty cell.
  if (digits[0])
    using_format(sizeof date - 1, "' /  / '", date, digits, static_cast<const char *>(nullptr));
  texts[0] = date;
  if (const int64_t name = fld_dint(tj.get(), trn_fld_name, 0)) {
    module_ptr n(rcred(db, low_word(name), high_word(name)));
    if (n) texts[2] = element(n.get(), 2, 1).substr(0, 59);
  }
  RelGL gl{};
  char links[48] = {}, account[80] = {};
  // Fills either the account or the links text. The formatted account is preferred, and the links
  // are shown when it is empty.
  GetRelGL(get_relgl_all, tj.get(), trn_fld_accounts, 1, &gl, links);
  if (gl.gl_account) dspaccount(&gl, account, 60);
  texts[4] = account[0] ? account : links;
  // A voided entry shows the mark in place of its amount. Otherwise the amount is that of the
  // transaction's first line, not a total.
  if (fld_dint(tj.get(), trn_item_state, trn_item_width) & trn_state_voided) {
    texts[5] = void_amount;
  } else {
    char amount[40] = {};
    const std::string cents = element(tj.get(), trn_fld_amounts, 1);
    if (!cents.empty())
      using_format(sizeof amount - 1, "###,###,###,###^##-", amount, cents.c_str(),
                   static_cast<const char *>(nullptr));
    texts[5] = amount;
  }
}

void show_mode(journal_block *b, const char *mode) {
  jrn_put(b->pmt[jl_mode], mode);
  if (b->pmt[jl_mode]) prompt(0x2000, b->pmt[jl_mode]);
}

}  // namespace

// Has two uses. With prompt_mode it answers for the current prompt whether the entry must be
// looked at: 0 for the prompts compare handles, otherwise according to srch_pick. Without it, the
// entry in b->doc_rec is tested against the criteria. The prompt numbers listed here are the cases
// of compare, so a new case there has to be added here too.
int32_t match_entry(PWS *w, int16_t db, bool prompt_mode) {
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  srch_state *s = &b->search;
  if (prompt_mode) {
    switch (w->cur_prompt) {
      case 9:
      case 10:
      case 11:
      case 12:
      case 13:
      case 20:
      case 26:
      case 27:
      case 28:
      case 29:
      case 30:
        return 0;
      default:
        return srch_pick(s, srch_pick_prompt, w->cur_prompt, nullptr, 0) ? 0 : 1;
    }
  }
  // Without criteria every entry matches, and this is decided before a record is needed.
  if (!s->crit_count) return 1;
  // The entry to test is passed through the block and not as an argument, so the caller has to
  // load it into doc_rec first.
  memory_module *r = b->doc_rec;
  if (!r) return 0;
  // Read once for all criteria of this entry. compare copes with a null transaction.
  module_ptr tj = first_transaction(db, r);
  // 0: a prompt the search library leaves undecided; -1 and 1 end the walk unmatched.
  return browse_match_criteria(s, [&](uint8_t p) { return compare(db, s, p, r, tj.get()); });
}

memory_module *gj_mmd(uint16_t database, uint16_t restart) {
  PWS *w = pws_preamble();
  journal_block *b = jrn_block(w);
  if (!b) return nullptr;
  const auto db = static_cast<int16_t>(database);
  // A restart begins again at the front of the index; otherwise the walk goes on from the key the
  // last call left in b->key. That key is shared with browse_entries, which moves it as well.
  if (restart) {
    std::memset(b->key, 0, sizeof b->key);
    reset_ctrlc();
  }
  module_ptr index(jrn_open_number_index(db));
  if (!index) return nullptr;
  const int32_t n = index_sig(index.get());
  for (;;) {
    // A key that carries a record id stands on an entry already handled, so the walk moves on by
    // one. A zeroed key has none and starts with step 0.
    const int16_t step = browse_key_dma(b->key, n) ? 1 : 0;
    const int64_t dma = ixstep(db, index.get(), b->key, step);
    if (!dma || ctrlc()) return nullptr;
    // The flags are the last two bytes of the key proper, low byte first: 0x34 0x12 gives 0x1234.
    const uint16_t flags = static_cast<uint16_t>(b->key[n - 2] | (b->key[n - 1] << 8));
    // Tested on the key alone, so entries of the other journals are passed over without reading
    // their records.
    if (!jrn_flags_belong(flags, b->screen_kind)) continue;
    free_module(b->doc_rec);
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), jrn_file(db));
    if (!b->doc_rec) continue;
    b->doc_dma = dma;
    if (match_entry(w, db, false)) {
      memory_module *r = b->doc_rec;
      // The record now belongs to the caller, who has to free it. Clearing doc_rec keeps the next
      // call from freeing it a second time.
      b->doc_rec = nullptr;
      return r;
    }
    free_module(b->doc_rec);
  }
}

int32_t browse_entries(PWS *w, int16_t db, char mode) {
  journal_block *b = jrn_block(w);
  if (!b) return 0;
  // Nothing has been touched yet at this point, so a user who keeps the changes finds the screen
  // as it was.
  if (!browse_changes_given_up(b->edit_mode || b->changed)) return 0;
  if (b->edit_mode) free_module(b->doc_rec);
  b->changed = b->edit_mode = 0;
  show_mode(b, "Searching...");
  module_ptr index(jrn_open_number_index(db));
  if (!index) return 0;
  const int32_t n = index_sig(index.get());
  // The key needs at least one byte of number before its two flag bytes, and the buffer must hold
  // eight more bytes behind the key.
  if (n < 3 || n + 8 > jrn_key_room) return 0;
  free_module(b->doc_rec);
  // With criteria set, previous goes on from the key of the last step and not from the number on
  // the screen.
  if (mode == browse_previous && !b->search.crit_count) {
    // Back from the number on the screen: the entries before it.
    std::memset(b->key, 0, sizeof b->key);
    char number[jrn_key_room] = {};
    // n - 2 keeps the number clear of the two flag bytes, which stay zero. The number is trimmed
    // and put in upper case before it becomes part of the key.
    str_copy(jrn_text(b->pmt[jl_NO]).c_str(), number, n - 2);
    str_trim(number);
    str_upper(number);
    if (number[0]) {
      std::memcpy(b->key, number, std::strlen(number));
      browse_set_key_dma(b->key, n, 1);
    } else {
      // With no number on the screen the key is filled with the highest bytes, so that previous
      // starts from the end of the index.
      std::memset(b->key, 0xFF, static_cast<size_t>(n));
      browse_set_key_dma(b->key, n, -1);
    }
  }
  std::string texts[6];
  browse_walk wk;
  wk.db = db;
  wk.index = index.get();
  wk.key = b->key;
  wk.key_length = n;
  wk.letter = mode;
  wk.key_ok = [&](const uint8_t *k) {
    return jrn_flags_belong(static_cast<uint16_t>(k[n - 2] | (k[n - 1] << 8)), b->screen_kind);
  };
  wk.accept = [&](int64_t dma) {
    // Each candidate replaces the one before it. The accepted one stays in doc_rec, where the row
    // callback below picks it up.
    free_module(b->doc_rec);
    b->doc_rec = rcredf(db, low_word(dma), high_word(dma), jrn_file(db));
    if (!b->doc_rec) return false;
    // The candidate's id stands in doc_dma only while it is being matched. It is then put back, so
    // that walking over entries does not change which one counts as shown.
    const int64_t shown = b->doc_dma;
    b->doc_dma = dma;
    const bool ok = match_entry(w, db, false) != 0;
    b->doc_dma = shown;
    return ok;
  };
  static const browse_column columns[6] = {{"Date", 60, 0x1022}, {"No.", 70, 0x812},
                                           {"Name", 110, 18},    {"Description", 150, 18},
                                           {"Account", 80, 18},  {"Amount", 120, 0x4882}};
  // Relies on accept having just loaded this row's entry into doc_rec, and frees it once the texts
  // are made.
  browse_list_rows(w, wk, columns, 6, texts, [&](int64_t) {
    list_row(db, b->doc_rec, texts);
    free_module(b->doc_rec);
  });
  const browse_result res = browse_run(wk);
  // Needed on both outcomes, since accept may have left its last candidate here.
  free_module(b->doc_rec);
  browse_hand_on_interrupt(w, res, event_keys_handed_on);
  if (res.dma) {
    // Only now does the found entry become the shown one, because accept restored the old id. This
    // has to come before load_entry.
    b->doc_dma = res.dma;
    b->edit_mode = 0;
    w->pws_flags1 &= ~pws1_value_changed;
    return load_entry(w, db);
  }
  // Nothing more: said, the screen emptied, the search kept for the next step.
  browse_no_more(w, mode, [] { gj_clear(); });
  // The zeroed key makes the next step start afresh instead of going on from where this walk
  // ended.
  std::memset(b->key, 0, sizeof b->key);
  return 0;
}

// The three commands share browse_entries and differ only in the mode they hand it.
int32_t gj_next() {
  return browse_answer<int32_t>(browse_entries, browse_next);
}
int32_t gj_previous() {
  return browse_answer<int32_t>(browse_entries, browse_previous);
}
int32_t gj_group() {
  return browse_answer<int32_t>(browse_entries, browse_group);
}
