// The delete key of the seed invoice: a filed invoice voided (kept, its postings reversed by a
// voiding entry), un-voided (posted again from the screen) or deleted (its postings reversed and
// the record removed), with the use count of the memorized document it was made from.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "biz/seedget.h"
#include "common/bytes.h"
#include "common/global_block.h"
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
#include "pws_flags.h"
#include "seed_file.h"
#include "seed_post.h"
#include "seed_stock.h"
#include "seedinv_load.h"
#include "seedinv_start.h"

namespace {

constexpr uint32_t rights_class = 4, invoice_item = 9;
constexpr uint32_t right_any = 0x88, right_void = 0x8, right_delete = 0x80;
constexpr uint32_t prompt_show = 0x2000;
constexpr int16_t defaults_period_end = 25;  // System Defaults field 2: the period's last date
constexpr int16_t memo_item_uses = -6;
constexpr char do_void = 'V', do_unvoid = 'U', do_quit = 'Q';

uint16_t word_of(memory_module *r, int16_t item) {
  uint8_t v[2] = {};
  if (r) fld_raw_copy(r, item, v, 2);
  return get_u16le(v);
}

void put_word(memory_module *r, int16_t item, uint16_t value) {
  uint8_t v[2];
  put_u16le(v, value);
  fld_put(r, item, 2, reinterpret_cast<const char *>(v));
}

void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

bool has_right(PWS *w, uint32_t bits) {
  const uint32_t quiet = w->pws_flags1 & pws1_quiet;
  w->pws_flags1 |= pws1_quiet;
  const bool yes = up_has_right(rights_class, invoice_item, bits) != 0;
  w->pws_flags1 = (w->pws_flags1 & ~pws1_quiet) | quiet;
  return yes;
}

void show_status(const seedinv_block *b, const char *text) {
  seed_put(b, seedinv_at, text);
  if (const uint16_t p = b->pmt_cache[seedinv_at]) prompt(prompt_show, p);
}

// The invoice's date against the current period: true when it lies inside, or the user chose to
// go on outside it.
bool period_allows(const seedinv_block *b, char answer) {
  const uint16_t day = str_to_date(seed_text(b, seedinv_DT).c_str());
  const uint16_t first = acc_period_start(nullptr);
  const std::string last_text =
      b->sys_defaults ? fld_text(b->sys_defaults, 2, defaults_period_end) : "";
  const uint16_t last = last_text.empty() ? 0 : str_to_date(last_text.c_str());
  if (!((first && day < first) || (last && day > last))) return true;
  return doc_outside_period_allows(answer, b->may_post_outside_period != 0, msg_note);
}

void void_invoice(PWS *w, seedinv_block *b, int16_t db) {
  memory_module *inv = b->inv_rec;
  int64_t journal = 0, voiding = 0;
  seed_reverse(w, db, &journal, inv, do_void, nullptr, b->inv_dma, &voiding);
  put_word(inv, seedinv_item_flags,
           static_cast<uint16_t>(word_of(inv, seedinv_item_flags) | seedinv_flag_void));
  if (voiding) fld_put_dint(inv, seed_inv_fld_journal, 2, low_word(voiding), high_word(voiding));
  rcwrtd(db, inv);
  b->inv_rec = nullptr;
  seed_memorized_use(db, b->memo_dma, -1);
  b->memo_dma = 0;
}

void unvoid_invoice(PWS *w, seedinv_block *b, int16_t db) {
  memory_module *inv = b->inv_rec;
  seed_delete_entries(db, inv, 2);
  while (fld_dint_count(inv, seed_inv_fld_journal) >= 2) fld_del_dint(inv, seed_inv_fld_journal, 2);
  const int64_t first = fld_dint(inv, seed_inv_fld_journal, 1);
  if (first) trn_update(db, first, 0);
  // The voided invoice without its voiding entries, in case loading it again fails.
  rcwrt(db, inv);
  release(&b->inv_rec);
  release(&b->tj_rec);
  b->changed = 1;
  seed_load_invoice(w, db);
  if (!b->inv_rec) return;
  char letters[64] = {};
  str_copy(seed_text(b, seedinv_FL).c_str(), letters, sizeof letters - 1);
  acc_bits_to_flags(
      static_cast<uint16_t>(word_of(b->inv_rec, seedinv_item_flags) & ~seedinv_flag_void), letters,
      sizeof letters - 1);
  seed_put(b, seedinv_FL, letters);
  seed_pls_convert(b);
  if (seed_foreign(w)) seed_to_home(b, db);
  rcclr(b->inv_rec);
  // The posting counts the memorized document's use as it clears memo_dma.
  // The old entry is handed to the journal with the posting, which releases it.
  memory_module *previous = b->tj_rec;
  b->tj_rec = nullptr;
  seed_post(w, db, b->inv_rec, nullptr, b->inv_dma, previous);
  rcwrtd(db, b->inv_rec);
  b->inv_rec = nullptr;
  b->memo_dma = 0;
}

void delete_invoice(PWS *w, seedinv_block *b, int16_t db, char answer) {
  memory_module *inv = b->inv_rec;
  int64_t journal = 0;
  seed_reverse(w, db, &journal, inv, answer, nullptr, b->inv_dma, nullptr);
  seed_delete_entries(db, inv, 2);
  if (b->memo_dma && !str_list_has(seed_text(b, seedinv_FL).c_str(), "0"))
    seed_memorized_use(db, b->memo_dma, -1);
  b->memo_dma = 0;
  if (rcdel(db, inv)) b->inv_rec = nullptr;
}

}  // namespace

void seed_delete_entries(int16_t db, memory_module *invoice, int16_t from) {
  if (!invoice) return;
  const uint16_t file = dadfil(db, trn_table_name);
  for (int16_t e = from; e <= fld_dint_count(invoice, seed_inv_fld_journal); ++e) {
    const int64_t entry = fld_dint(invoice, seed_inv_fld_journal, e);
    if (!entry) break;
    memory_module *r = file ? rcredf(db, low_word(entry), high_word(entry), file) : nullptr;
    if (!r) continue;
    sb_free_module(r);
    trn_delete(db, entry);
  }
}

void seed_memorized_use(int16_t db, int64_t memo, int step) {
  if (memo <= 0) return;
  memory_module *m = rcredl(db, low_word(memo), high_word(memo));
  if (!m) return;
  const int uses = static_cast<int>(word_of(m, memo_item_uses)) + step;
  put_word(m, memo_item_uses, static_cast<uint16_t>(uses < 0 ? 0 : uses));
  rcwrtd(db, m);
}

namespace seedinv {

int16_t delet() {
  PWS *w = pws_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b) return 1;
  const auto db = static_cast<int16_t>(w->db_number);
  if (!has_right(w, right_any) || !b->inv_rec) return 1;
  if ((word_of(b->inv_rec, seedinv_item_flags) & seedinv_flag_paid) &&
      !msg_ask(msg_yes_no, "Document is paid. You should un-pay it first. Continue", 0, 0))
    return 1;

  const uint16_t kept_changed = b->changed, kept_entered = b->entered;
  // The question follows the invoice as the user sees it; what is done follows the record as
  // it is stored now, read again (and locked) for the change.
  const bool shown_void = b->voided != 0;
  did_it_change();
  const auto nothing_done = [&] {
    if (!kept_changed && b->changed) {
      // Opened for this alone: shown again as stored, not held from others.
      b->changed = 0;
      release(&b->inv_rec);
      seed_load_invoice(w, db);
    }
    b->changed = kept_changed;
    b->entered = kept_entered;
    if (!b->changed) show_status(b, "Select:");
    return int16_t{1};
  };
  // Another screen or workstation holds the invoice: it is not touched.
  if (!b->inv_rec || !b->changed) return nothing_done();
  const bool was_void = word_of(b->inv_rec, seedinv_item_flags) & seedinv_flag_void;
  char answer[2] = {do_quit, 0};
  const char chosen = static_cast<char>(shown_void ? acc_ask_unvoid(answer) : acc_ask_void(answer));
  if (chosen == do_quit) return nothing_done();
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
  } else if (!has_right(w, right_delete)) {
    return nothing_done();
  }

  if (act) {
    show_status(b, chosen == do_void     ? "Voiding..."
                   : chosen == do_unvoid ? "Un-Voiding..."
                                         : "Deleting...");
    doc_delayed_write bracket;
    const int32_t event = doc_void_event(chosen);
    acc_doc_event(b->inv_rec, nullptr, "SI", event);
    if (b->tj_rec) acc_doc_event(b->tj_rec, nullptr, "TJ of SI", event);
    if (chosen == do_void)
      void_invoice(w, b, db);
    else if (chosen == do_unvoid)
      unvoid_invoice(w, b, db);
    else
      delete_invoice(w, b, db, chosen);
  }
  release(&b->tj_rec);
  release(&b->inv_rec);
  seed_new_invoice(db);
  b->inv_dma = 0;
  // The empty invoice has no place in the browse: stepping back starts at its number, and so
  // reaches the invoice just disposed of.
  std::memset(b->search.key_text, 0, sizeof b->search.key_text);
  return 0;
}

}  // namespace seedinv

bool seed_pls_convert(const seedinv_block *b) {
  const uint16_t in = b->pmt_cache[seedinv_IN];
  bool converted = false;
  const int16_t rows = line_rows(b, seedinv_PL);
  for (int16_t n = 1; n <= rows; ++n) {
    const std::string pl = seed_text(b, seedinv_PL, n);
    if (pl.empty() || static_cast<unsigned char>(pl[0]) >= 0x80) continue;
    const int64_t ps = sb_text_to_int64(seed_text(b, seedinv_PS, n).c_str());
    const int64_t lot = in ? fld_dint(nullptr, static_cast<int16_t>(in + 1), n) : 0;
    if (!ps || !lot) continue;
    seed_put(b, seedinv_PL, "Y", n);
    const double factor = static_cast<double>(ps) / 10000.0;
    const auto pair = [&](seedinv_label quantity, seedinv_label price) {
      const double q = std::atof(seed_text(b, quantity, n).c_str()) / factor;
      const double p =
          static_cast<double>(sb_text_to_int64(seed_text(b, price, n).c_str())) / factor;
      if (q != 0) {
        char t[40];
        std::snprintf(t, sizeof t, "%.4f", q);
        std::string s = t;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        seed_put(b, quantity, s.c_str(), n);
      }
      if (std::llround(p) != 0) seed_put(b, price, std::to_string(std::llround(p)).c_str(), n);
    };
    pair(seedinv_QO, seedinv_UP);
    pair(seedinv_QS, seedinv_UC);
    converted = true;
  }
  return converted;
}
