// The purchase order's filed orders: showing one, browsing and matching them against the
// search criteria, the search library's match handler, filing and deleting. Until filing and
// browsing are built here, showing keeps the order's record without putting it on the screen,
// nothing is filed or deleted and the browse finds nothing.
#include <cstring>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/search.h"
#include "common/rt/sysbase.h"
#include "purchord.h"

namespace {

// The prompts whose values the order matcher compares itself (by the screen's numbering);
// the search library answers for any other.
constexpr uint8_t matched_prompts[] = {9,  10, 11, 13, 14, 15, 20, 21, 22,
                                       23, 24, 26, 29, 30, 31, 35, 36, 38};

}  // namespace

int64_t po_load_order(PWS *w, int16_t db) {
  po_block *b = po_block_of(w);
  if (!b || !b->doc_dma) return 0;
  if (b->doc_rec) sb_free_module(b->doc_rec);
  b->doc_rec = rcredf(db, low_word(b->doc_dma), high_word(b->doc_dma), po_file(db));
  if (!b->doc_rec) {
    b->doc_dma = 0;
    b->edit_mode = 0;
  }
  return b->doc_rec ? 1 : 0;
}

int64_t po_browse_orders(PWS *, int16_t, char) {
  return 0;
}

uint16_t po_match_order(PWS *w, int16_t, int32_t mode) {
  po_block *b = po_block_of(w);
  if (!b) return 0;
  if (mode == 0) return b->search.crit_count == 0 ? 1 : 0;
  const uint16_t p = w->cur_prompt;
  for (uint8_t m : matched_prompts)
    if (p == m) return 0;
  return static_cast<uint16_t>(srch_pick(&b->search, srch_pick_prompt, p, nullptr, 0));
}

void *po_mmd(int16_t, int32_t) {
  return nullptr;
}

int32_t po_file_order() {
  return 0;
}

int32_t po_delet() {
  return 0;
}
