// Voiding a filed document: the memorized document's use count, the out-of-period rule, the
// banner of a voided document and the transaction screen.
#include "doc_void.h"

#include "doc_filing.h"

#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "common/screen.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"

namespace {

// The memorized documents' table: the record kinds of the access library do not name it.
constexpr char memorized_table[] = "MEMORIZE";

}  // namespace

memory_module *doc_memorized_locked(int16_t db, int64_t memo) {
  return rcredlf(db, low_word(memo), high_word(memo), dadfil(db, memorized_table));
}

// The limit is compared with the count after this use is added: with a limit of 3 and 2 uses
// stored, this filing stores 3 and sets the mark. A limit of 0 means no limit. The mark is OR-ed
// in, so the other bits of that field stay as they were.
void doc_memorized_used(int16_t db, memory_module *m, uint16_t day) {
  const int64_t used = fld_dint(m, -6, 2) + 1;
  fld_put_dint(m, -6, 2, static_cast<uint32_t>(used), 0);
  const int64_t limit = fld_dint(m, -4, 2);
  if (limit && used >= limit)
    fld_put_dint(m, -2, 2, static_cast<uint32_t>(fld_dint(m, -2, 2) | 1), 0);
  fld_put_dint(m, -10, 2, day, 0);
  rcwrtd(db, m);
}

void doc_count_memorized(int16_t db, int64_t memo, int delta) {
  if (!memo) return;
  memory_module *m = doc_memorized_locked(db, memo);
  if (!m) return;
  // The count is signed until it has been clamped, because it is stored unsigned: a delta of -1 on
  // a count of 0 stores 0 instead of wrapping. The limit, the mark and the last-use day are not
  // touched here.
  int64_t used = fld_dint(m, -6, 2) + delta;
  if (used < 0) used = 0;
  fld_put_dint(m, -6, 2, static_cast<uint32_t>(used), 0);
  rcwrtd(db, m);
}

// A refusal shows its message and returns without asking. Otherwise the answer picks the verb of
// the question, and a nonzero reply lets the change go ahead.
bool doc_outside_period_allows(char answer, bool period_override, uint32_t style) {
  if (doc_period_refuses(period_override)) {
    msg_show(style, "Date is outside current period");
    return false;
  }
  const char *what = answer == 'V' ? "void" : answer == 'U' ? "unvoid" : "delete";
  return msg_ask(msg_yes_no,
                 (std::string("Date is outside current period - ") + what + " anyway").c_str(), 0,
                 0) != 0;
}

int32_t doc_void_event(char answer) {
  return answer == 'V' ? acc_event_voided : answer == 'U' ? acc_event_unvoided : acc_event_deleted;
}

void doc_void_banner_text(PWS *w, uint16_t bv) {
  if (!bv || !w->screen_rec) return;
  const char *shown = fld_text(nullptr, static_cast<int16_t>(bv), 1);
  // A first byte of 0xFF ends the text at once, so it counts as empty; a banner that already has
  // text keeps it.
  if (shown && shown[0] && static_cast<unsigned char>(shown[0]) != 0xFF) return;
  const char *t = fld_text(w->screen_rec, scr_field::default_value, static_cast<int16_t>(bv));
  const std::string mark(t ? t : "", t ? std::strcspn(t, "\xFF") : 0);
  fld_put(nullptr, static_cast<int16_t>(bv), 1, mark.empty() ? "VOID" : mark.c_str());
}

void doc_paint_banner(PWS *w, uint16_t bv, bool vanish_first) {
  const global_block *gb = globals_block();
  if (w->hdc_back && w->hdc_window && gb->mem_dc) {
    // The banner painted into a copy of the background, shown in one piece.
    auto *window = static_cast<gfx_dc *>(w->hdc_window);
    auto *draw = static_cast<gfx_dc *>(gb->mem_dc);
    const int width = gfx_dc_width(window), height = gfx_dc_height(window);
    void *kept = w->hdc_draw;
    // Drawing is redirected to the shared memory context so that the erase and the prompt both
    // land on the background copy. The work space's own context must be put back before returning,
    // or later drawing would miss the window.
    w->hdc_draw = gb->mem_dc;
    gfx_bit_blt(draw, 0, 0, width, height, static_cast<gfx_dc *>(w->hdc_back), 0, 0,
                gfx_rop_srccopy);
    if (vanish_first) vanish(bv, -1);
    prompt(doc_show_banner, bv);
    gfx_bit_blt(window, 0, 0, width, height, draw, 0, 0, gfx_rop_srccopy);
    w->hdc_draw = kept;
  } else {
    if (vanish_first) vanish(bv, -1);
    prompt(doc_show_banner, bv);
  }
}

int32_t doc_open_transaction(PWS *w, int64_t tj) {
  // Stored before the zero check, so a document without an entry also clears an address left by an
  // earlier call.
  w->handoff_dma = tj;
  if (!tj) return 0;
  globals_block()->open_arg = 4;
  screen(1, 1, 0, "tj");
  return 1;
}
