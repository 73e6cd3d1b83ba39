// The file handlers of both programs: the right to file and the lock on a changed document
// come first; a refused filing keeps the screen as it is.
#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/sysbase.h"
#include "sales.h"

namespace {

template <typename Block>
bool may_file(PWS *w, Block *b, uint32_t rights_item, void (*new_document)(uint16_t)) {
  // A stored document shown for looking at is not filed.
  if (b->doc_dma && !b->edit_mode) return false;
  if (!sales_may_file(w, rights_item, b->edit_mode != 0)) return false;
  // WeBrokeLock tells the user that the changes are lost; the screen starts afresh.
  if (b->edit_mode && WeBrokeLock(static_cast<int16_t>(w->db_number), low_word(b->doc_dma),
                                  high_word(b->doc_dma))) {
    if (b->doc_rec) sb_free_module(b->doc_rec);
    b->doc_rec = nullptr;
    new_document(w->db_number);
    return false;
  }
  return true;
}

}  // namespace

int16_t so_file() {
  PWS *w = pws_preamble();
  so_block *b = w ? so_current() : nullptr;
  if (!b || !may_file(w, b, 27, so_new_document)) return 0;
  return 0;  // numbering and writing the order are not built yet
}

int16_t quote_file() {
  PWS *w = pws_preamble();
  quote_block *b = w ? quote_current() : nullptr;
  if (!b || !may_file(w, b, 42, quote_new_document)) return 0;
  return 0;  // numbering and writing the quotation are not built yet
}
