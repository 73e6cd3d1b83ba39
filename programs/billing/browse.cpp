// Browsing the filed invoices: clearing the screen for a new invoice and forgetting the search.
#include <cstring>

#include "billing.h"
#include "common/pws.h"
#include "pws_flags.h"
#include "rt/access.h"
#include "rt/database.h"
#include "rt/search.h"
#include "rt/sysbase.h"

extern "C" {

int16_t clear() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  // A clear asked to keep the browse search (a refiled or voided invoice) keeps it once.
  if (!(w->pws_flags9 & pws9_keep_search)) {
    srch_reset(&b->search);
    w->pick_list.flags &= ~db_pick_running;
  }
  w->pws_flags9 &= ~pws9_keep_search;
  if (b->doc_rec) sb_free_module(b->doc_rec);
  if (b->tj_rec) sb_free_module(b->tj_rec);
  b->doc_rec = b->tj_rec = nullptr;
  b->doc_dma = 0;
  acc_goto_page(1);
  si_new_invoice(static_cast<uint16_t>(w->db_number));
  w->last_doc_key[0] = 0;
  w->last_doc_key2[0] = 0;
  w->last_doc_flag = 0;
  return 0;
}

}  // extern "C"
