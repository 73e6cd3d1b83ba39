// Voiding, un-voiding and deleting the stored invoice shown (the delete key, also typed by the
// card functions as automatic keys), the use counts of the memorized document it was made from,
// and the void mark painted over a voided invoice.
#include <string>
#include <vector>

#include "billing.h"
#include "common/bytes.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/screen.h"
#include "common/trace_frame.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "invoice_record.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "post_invoice.h"
#include "programs/common/doc_filing.h"
#include "programs/common/doc_void.h"
#include "programs/common/order_record.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/transact.h"
#include "rt/userprefs.h"
#include "si_prompt.h"

namespace {

constexpr uint32_t rights_class = 4, invoice_item = 9;
constexpr uint32_t right_void = 0x8, right_delete = 0x80;
constexpr uint32_t prompt_value = 0x2000, prompt_mark = 0x1000000;
constexpr int16_t defaults_period_end = 25;  // System Defaults field 2: the period's last date
constexpr uint16_t trace_say_void = 598;
// Painting of the void mark by the newer host: the mark is due (0x4000), painted into the
// background as the screen is painted (0x2000).
constexpr uint32_t pws1_mark_due = 0x4000, pws1_mark_back = 0x2000;

// The box build's invoice keeps the names of its lines in these fields (their links).
constexpr int16_t name_fields[] = {13, 14, 15};

bool box_build() {
  return si_current_profile().features & si_feature_box_show;
}

// The disposals the questions answer.
constexpr char do_void = 'V', do_unvoid = 'U', do_quit = 'Q';

uint16_t flags_of(memory_module *r) {
  uint8_t v[2] = {};
  if (r) fld_raw_copy(r, inv_item_flags, v, 2);
  return get_u16le(v);
}

void set_flags(memory_module *r, uint16_t flags) {
  uint8_t v[2];
  put_u16le(v, flags);
  fld_put(r, inv_item_flags, 2, reinterpret_cast<const char *>(v));
}

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

void show_mode(const si_block *b, const char *text) {
  si_put(b, si_mode, text);
  if (si_pmt(b, si_mode)) prompt(prompt_value, si_pmt(b, si_mode));
}

bool has_right(PWS *w, uint32_t bit) {
  const uint32_t quiet = w->pws_flags1 & pws1_quiet;
  w->pws_flags1 |= pws1_quiet;
  const bool yes = up_has_right(rights_class, invoice_item, bit) != 0;
  w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet;
  return yes;
}

// The invoice's transaction links of field 1 from element `from` on, until one is missing.
std::vector<int64_t> further_entries(memory_module *doc, int16_t from) {
  std::vector<int64_t> out;
  for (int16_t e = from; e <= fld_dint_count(doc, inv_fld_number); ++e) {
    const int64_t entry = fld_dint(doc, inv_fld_number, e);
    if (!entry) break;
    out.push_back(entry);
  }
  return out;
}

// Deletes the journal entries (each read locked first; one that cannot be read is skipped).
void delete_entries(int16_t db, const std::vector<int64_t> &entries) {
  const uint16_t journal = si_journal_file(db);
  for (int64_t entry : entries) {
    si_module_ptr r(rcredlf(db, low_word(entry), high_word(entry), journal));
    if (r) trn_delete(db, entry);
  }
}

// The use count of the memorized document the invoice was made from, one up or one down (never
// below 0). Only a memorized record keeps a count: any other record the link names stays as it is.
void count_use(int16_t db, int64_t memo, bool up, uint16_t day) {
  if (!memo || ord_record_kind(db, memo) != ord_kind_memorized) return;
  if (up)
    ord_memorized_used(db, memo, day);
  else
    ord_memorized_unused(db, memo);
}

// The invoice's date lies in the accounting period: not before the period's first day, and not
// after the last date of the System Defaults. False when the user may not, or chose not to, go on.
bool period_allows(si_block *b, char answer) {
  const uint16_t day = str_to_date(si_text(b, si_DT).c_str());
  const uint16_t first = acc_period_start(nullptr);
  const char *last_text = si_defaults_text(b, defaults_period_end);
  const uint16_t last = last_text[0] ? str_to_date(last_text) : 0;
  if (!((first && day < first) || (last && day > last))) return true;
  return doc_outside_period_allows(answer, b->any_period_right != 0, si_styled(msg_refusal));
}

// Void: the invoice stays on file flagged void, its journal entry voided by a negated one (kept
// in field 1 element 2), its stock and order quantities given back.
void void_invoice(PWS *w, si_block *b, int16_t db) {
  int64_t voiding = 0;
  si_reverse_invoice(w, static_cast<uint16_t>(db), si_reverse_void, &voiding);
  memory_module *doc = b->doc_rec;
  set_flags(doc, static_cast<uint16_t>(flags_of(doc) | inv_flag_void));
  // The further entries were deleted with the reversal; the voiding entry takes their place.
  while (fld_dint_count(doc, inv_fld_number) > 2) fld_del_dint(doc, inv_fld_number, 3);
  if (voiding)
    fld_put_dint(doc, inv_fld_number, 2, low_word(voiding), high_word(voiding));
  else if (fld_dint_count(doc, inv_fld_number) >= 2)
    fld_del_dint(doc, inv_fld_number, 2);
  rcwrtd(db, doc);
  b->doc_rec = nullptr;
  count_use(db, b->memo_dma, false, 0);
  b->memo_dma = 0;
}

// Un-void: the voiding entries go, and the invoice is posted again from the screen, where it
// stands for change under its lock. Its first entry, re-applied meanwhile, gives way to the new
// one as a refile's does, so that the journal holds the invoice once. A posting that fails puts
// the voided invoice back as it was.
void unvoid_invoice(PWS *w, si_block *b, int16_t db) {
  memory_module *doc = b->doc_rec;
  si_module_ptr stored(rctmp());
  if (!stored || !rccpy(doc, stored.get())) {
    msg_show(msg_plain, "The invoice could not be un-voided; it stays voided.");
    return;
  }
  delete_entries(db, further_entries(doc, 2));
  const int64_t first = fld_dint(doc, inv_fld_number, 1);
  if (first) trn_update(db, first, 0);

  char letters[64] = {};
  str_copy(si_text(b, si_FL).c_str(), letters, sizeof letters - 1);
  acc_bits_to_flags(static_cast<uint16_t>(flags_of(doc) & ~inv_flag_void), letters,
                    sizeof letters - 1);
  si_put(b, si_FL, letters);

  const int64_t memo = b->memo_dma;
  const int64_t dma = b->doc_dma;
  const uint16_t refiling = b->refiling;
  // Posted again as it was first posted: its costs as the lines carry them.
  b->refiling = 0;
  rcclr(doc);
  const bool posted = si_post_invoice(w, static_cast<uint16_t>(db)) && b->doc_dma == dma;
  b->refiling = refiling;
  doc = b->doc_rec;
  if (posted && box_build()) {
    // The names of the lines are no part of the posting: they stay as the voided invoice had
    // them.
    for (int16_t f : name_fields) {
      if (fld_dint_count(doc, f)) continue;
      for (int16_t e = 1; e <= fld_dint_count(stored.get(), f); ++e) {
        const int64_t v = fld_dint(stored.get(), f, e);
        fld_put_dint(doc, f, e, low_word(v), high_word(v));
      }
    }
  }
  if (!posted) {
    // Back as it stood: voided, with a new voiding entry in place of the one deleted above.
    msg_show(msg_plain, "The invoice could not be un-voided; it stays voided.");
    if (b->tj_dma && b->tj_dma != first) trn_delete(db, b->tj_dma);
    b->doc_dma = dma;
    if (!doc || !rccpy(stored.get(), doc)) return;
    if (const int64_t again = first ? trn_void(db, first) : 0)
      fld_put_dint(doc, inv_fld_number, 2, low_word(again), high_word(again));
    rcwrt(db, doc);
    return;
  }
  if (first && first != b->tj_dma) {
    si_module_ptr old(rcredlf(db, low_word(first), high_word(first), si_journal_file(db)));
    if (old) trn_delete(db, first);
  }
  // The posting counts the memorized document and clears memo_dma when it does; where it did
  // not, the invoice keeps its link and the count rises here.
  if (b->memo_dma && memo) {
    if (!fld_dint(doc, inv_fld_terms, 1))
      fld_put_dint(doc, inv_fld_terms, 1, low_word(memo), high_word(memo));
    count_use(db, memo, true, str_to_date(si_text(b, si_DT).c_str()));
  }
  b->memo_dma = 0;
  rcwrtd(db, doc);
  b->doc_rec = nullptr;
}

// Delete: the invoice's postings undone (stock, order, links, its journal entries deleted) and
// the record removed.
void delete_invoice(PWS *w, si_block *b, int16_t db) {
  si_reverse_invoice(w, static_cast<uint16_t>(db), si_reverse_delete, nullptr);
  memory_module *doc = b->doc_rec;
  // Without a readable first entry the reversal reached no further ones.
  delete_entries(db, further_entries(doc, 2));
  // A voided invoice gave its use back when it was voided.
  if (b->memo_dma && !str_list_has(si_text(b, si_FL).c_str(), "0"))
    count_use(db, b->memo_dma, false, 0);
  b->memo_dma = 0;
  if (rcdel(db, doc)) b->doc_rec = nullptr;
}

}  // namespace

extern "C" int16_t delet() {
  PWS *w = pws_preamble();
  si_block *b = si_block_of(w);
  if (!b) return 0;
  const auto db = static_cast<int16_t>(w->db_number);
  const bool box = box_build();
  if (!w->auto_mode && !b->order_automation && !has_right(w, right_void)) return 0;
  if (!b->doc_rec) return 0;
  if (b->refile_reversed_dma && b->refile_reversed_dma == b->doc_dma) {
    // A refile that failed has given its stock and order back already, with its entry still in
    // force: undoing its postings once more would give them back twice.
    msg_show(msg_plain,
             "The invoice's last filing did not finish: file it again before voiding or deleting "
             "it.");
    return 0;
  }
  // A card void has refunded the payment: the invoice is voided, never deleted, so that the
  // record of the payment and of its refund stays.
  const bool card_void = b->card_file_mode == 2;
  if ((flags_of(b->doc_rec) & inv_flag_paid) && !card_void &&
      !msg_ask(msg_yes_no, "Document is paid. You should un-pay it first. Continue", 0, 0))
    return 0;

  const uint16_t kept_mode = b->edit_mode;
  auto nothing_done = [&] {
    // The box build leaves the invoice as did_it_change opened it.
    if (box) return int16_t{0};
    if (!kept_mode && b->edit_mode) {
      // Shown again as it was, unlocked: opened for this alone, it is not held from others.
      b->edit_mode = 0;
      release(&b->doc_rec);
      si_show_invoice(w, w->db_number);
    }
    b->edit_mode = kept_mode;
    if (!b->edit_mode) show_mode(b, "Select:");
    return int16_t{0};
  };
  did_it_change();
  // Another screen holds the invoice, or the user may not change it: nothing is touched.
  if (!b->doc_rec || !b->edit_mode) return nothing_done();
  const bool was_void = flags_of(b->doc_rec) & inv_flag_void;
  char answer[2] = {do_quit, 0};
  const char chosen = card_void && !was_void ? do_void
                                             : static_cast<char>(was_void ? acc_ask_unvoid(answer)
                                                                          : acc_ask_void(answer));
  if (chosen == do_quit) return nothing_done();
  if (box) {
    // The screen no longer ends, nor quits, on a key that came before the answer.
    w->pws_flags1 &= ~pws1_end_screen;
    w->pws_flags3 &= ~pws3_quit_now;
  }
  if (!period_allows(b, chosen)) return nothing_done();

  bool act = true;
  if (chosen == do_void || chosen == do_unvoid) {
    if (!has_right(w, right_void)) return nothing_done();
    if (chosen == do_void && was_void) {
      msg_show(msg_plain, "Document already voided");
      act = false;
    } else if (chosen == do_unvoid && !was_void) {
      msg_show(msg_plain, "Document isn't voided");
      act = false;
    }
  } else if (!has_right(w, right_delete) && !b->order_automation) {
    // The delete right holds for automatic keys too: a card function deletes only as its user
    // may. The nursery link's order automation alone deletes without it.
    return nothing_done();
  }

  if (act) {
    show_mode(b, chosen == do_void     ? "Voiding..."
                 : chosen == do_unvoid ? "Un-Voiding..."
                                       : "Deleting...");
    doc_delayed_write bracket;
    // Another workstation's filing (numbering, its postings) waits while this one posts.
    doc_filing_lock lock(db, si_invoice_file(db));
    const int32_t event = doc_void_event(chosen);
    acc_doc_event(b->doc_rec, nullptr, "SI", event);
    if (b->tj_rec) acc_doc_event(b->tj_rec, nullptr, "TJ of SI", event);
    if (chosen == do_void)
      void_invoice(w, b, db);
    else if (chosen == do_unvoid)
      unvoid_invoice(w, b, db);
    else
      delete_invoice(w, b, db);
  }
  release(&b->tj_rec);
  release(&b->doc_rec);
  str_copy(si_text(b, si_title).c_str(), b->title_text, sizeof b->title_text - 1);
  si_put(b, si_page, std::to_string(acc_goto_page(0)).c_str());
  b->search.key_text[0] = 0;
  si_new_invoice(static_cast<uint16_t>(db));
  b->doc_dma = 0;
  if (box) {
    // The box build's new invoice leaves the cursor where it was: it goes to the number here,
    // and a driver waiting on the screen is let go.
    w->pws_flags1 &= ~pws1_stay;
    w->pws_flags6 |= pws6_stay_quiet;
    w->pws_flags3 &= ~pws3_driven_busy;
    w->cur_prompt = si_pmt(b, si_SI);
    w->cur_line = 1;
  }
  return 0;
}

extern "C" int16_t say_void() {
  trace_scope trace(trace_say_void);
  trace.step(1);
  PWS *w = pws_preamble();
  si_block *b = w ? si_block_of(w) : nullptr;
  if (!b || !b->doc_rec || !b->void_shown) return static_cast<int16_t>(0xFFFE);
  const global_block *gb = globals_block();
  if (gb->version_major > 5 && gb->version_minor != 0) {
    if (w->pws_flags1 & pws1_mark_due) {
      w->pws_flags1 |= pws1_mark_back;
      prompt(prompt_mark, si_pmt(b, si_BV));
      w->pws_flags1 &= ~(pws1_mark_due | pws1_mark_back);
    }
  } else if (w->hdc_back && w->hdc_window && gb->mem_dc) {
    // The older host paints the mark into a copy of the background, shown in one piece.
    auto *window = static_cast<gfx_dc *>(w->hdc_window);
    auto *draw = static_cast<gfx_dc *>(gb->mem_dc);
    const int width = gfx_dc_width(window), height = gfx_dc_height(window);
    w->hdc_draw = gb->mem_dc;
    gfx_bit_blt(draw, 0, 0, width, height, static_cast<gfx_dc *>(w->hdc_back), 0, 0,
                gfx_rop_srccopy);
    prompt(prompt_mark, si_pmt(b, si_BV));
    gfx_bit_blt(window, 0, 0, width, height, draw, 0, 0, gfx_rop_srccopy);
    w->hdc_draw = w->hdc_window;
  }
  b->void_painted = 1;
  return static_cast<int16_t>(0xFFFE);
}
