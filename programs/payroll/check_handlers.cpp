// The check's smaller handlers: the check date, the search's match handler over the check
// number index, taking a filed check back for change when one of its values is edited, opening
// the check's journal entry and painting the void banner.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "paycheck_record.h"
#include "payroll.h"
#include "programs/common/doc_void.h"

namespace {

constexpr uint32_t pws1_banner_due = 0x4000, pws1_banner_back = 0x2000;
constexpr int32_t say_void_done = 0xFFFE;
constexpr size_t saved_text_max = 9999;

// The caller's pointer is cleared as well, so releasing it twice frees the module once; a null
// pointer is left alone.
void release(memory_module *&m) {
  if (m) sb_free_module(m);
  m = nullptr;
}

int16_t fnum(uint16_t p) {
  return static_cast<int16_t>(p);
}

// The prompts whose line carries an account in the five prompts after it.
bool account_prompt(const pj_block *b, uint16_t p) {
  // A label without a prompt holds 0 and is passed over, otherwise a p of 0 would count as an
  // account prompt.
  for (pj_label l : {pl_GA, pl_OA, pl_BA})
    if (b->pmt[l] && b->pmt[l] == p) return true;
  return false;
}

}  // namespace

int32_t pj_date() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  // The length is bounded by the buffer's size, so a full buffer without a terminator is not read
  // past its end.
  const std::string typed(w->input_buf, strnlen(w->input_buf, sizeof w->input_buf));
  if (!acc_check_date(typed.c_str())) acc_entry_note(typed.c_str());
  // The typed text is stored whether or not the date check above passed.
  str_copy(typed.c_str(), b->work_date_text, sizeof b->work_date_text - 1);
  if (b->chk_mldma && !(globals_block()->option_word & gb_opt_ask_outside_period))
    acc_prompt_check();
  return 1;
}

// Walks the number index until a check matches, and hands that record to the caller, who must free
// it. The place reached is kept in the search's key text: restart clears it to begin again,
// otherwise the walk goes on from the last call. Null means the end, an interrupt, or no index to
// open.
memory_module *pj_mmd(uint16_t database, uint16_t restart) {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return nullptr;
  const auto db = static_cast<int16_t>(database);
  if (restart) {
    std::memset(b->search.key_text, 0, sizeof b->search.key_text);
    reset_ctrlc();
  }
  const uint16_t file = pj_file(db);
  memory_module *index = file ? pj_open_number_index(db) : nullptr;
  if (!index) return nullptr;
  memory_module *found = nullptr;
  for (;;) {
    const int64_t dma = ixstep(db, index, b->search.key_text, 1);
    b->chk_mldma = dma;
    if (!dma || ctrlc()) break;
    release(b->chk_rec);
    b->chk_rec = rcredf(db, low_word(dma), high_word(dma), file);
    // An entry whose record can't be read is passed over, and the walk goes on with the next one.
    if (!b->chk_rec) continue;
    if (pj_match_paycheck(w, db)) {
      found = b->chk_rec;  // the caller's now
      b->chk_rec = nullptr;
      break;
    }
    release(b->chk_rec);
  }
  sb_free_module(index);
  return found;
}

void pj_did_it_change() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return;
  const uint16_t key = w->pmt_ctl.end_key;
  if (key == 312 || key == 313 || key == 314) return;
  // A new check is only marked changed. A filed check goes on to be read again for change, and
  // for_change then keeps later edits from doing it twice.
  b->changed = 1;
  if (!b->chk_rec || b->for_change) return;

  // What the user typed, kept over the check read again for change.
  const uint16_t p = w->cur_prompt, line = std::max<uint16_t>(w->cur_line, 1);
  std::string text = p ? pj_text_of(fld_text(nullptr, fnum(p), 0)) : std::string();
  if (text.size() > saved_text_max) text.resize(saved_text_max);
  const int64_t value = pj_link(p, line);
  const bool links_after = account_prompt(b, p);
  const bool centers = p && p == b->pmt[pl_GB];
  int64_t links[5] = {};
  for (uint16_t i = 0; i < 5 && (links_after || centers); ++i)
    links[i] = pj_link(static_cast<uint16_t>(p + 1 + i), links_after ? line : 0);

  const auto db = static_cast<int16_t>(w->db_number);
  // Set before loading, because the load reads it to take the check for change and may clear it
  // when that fails.
  b->for_change = 1;
  release(b->chk_rec);
  load_paycheck(w, db);

  if (p) {
    fld_put(nullptr, fnum(p), 0, text.c_str());
    pj_put_link(p, line, value);
  }
  if (links_after)
    for (uint16_t i = 0; i < 5; ++i) pj_put_link(static_cast<uint16_t>(p + 1 + i), line, links[i]);
  if (centers) {
    b->def_centers[0] = value;
    for (uint16_t i = 0; i < 4; ++i) {
      pj_put_link(static_cast<uint16_t>(p + 1 + i), 0, links[i]);
      b->def_centers[i + 1] = links[i];
    }
  }
  // The check could not be taken for change, so it is loaded once more as filed, which drops the
  // typing just put back.
  if (!b->for_change) load_paycheck(w, db);
}

int32_t pj_superedit_tj() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b) return 0;
  return doc_open_transaction(w, b->tj_mldma);
}

int32_t pj_say_void() {
  PWS *w = pws_preamble();
  pj_block *b = pj_block_of(w);
  if (!b || !b->chk_rec || !b->void_shown) return say_void_done;
  const uint16_t bv = b->pmt[pl_BV];
  if (!bv) return say_void_done;
  const global_block *gb = globals_block();
  if (gb->version_major > 5 && gb->version_minor != 0) {
    if (!(w->pws_flags1 & pws1_banner_due)) return say_void_done;
    // This bit is up only while the prompt call runs. Both bits are cleared afterwards, so one
    // request draws the banner once.
    w->pws_flags1 |= pws1_banner_back;
    prompt(doc_show_banner, bv);
    w->pws_flags1 &= ~(pws1_banner_due | pws1_banner_back);
  } else {
    doc_paint_banner(w, bv, false);
  }
  b->void_drawn = 1;
  return say_void_done;
}
