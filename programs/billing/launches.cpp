// Screens the invoice opens: the invoice weights and the transaction journal on the invoice's
// entry.
#include "billing.h"
#include "common/global_block.h"
#include "common/screen.h"
#include "programs/common/doc_weights.h"

extern "C" {

void launch_ship() {
  PWS *w = pws_preamble();
  if (!w) return;
  global_block *gb = globals_block();
  gb->open_arg = 1;
  if (gb->option_word & gb_opt_invoice_weight) {
    doc_weights_hand_over(doc_weights_of_screen("SI"));
    screen(1, 1, 0, "INVOICEWEIGHT");
  }
  si_totals(w->db_number, 1);
}

int16_t superedit_tj() {
  PWS *w = pws_preamble();
  si_block *b = si_current();
  if (!w || !b) return 0;
  // The journal screen finds the entry through its parent's hand-over address.
  w->handoff_dma = b->tj_dma;
  if (!w->handoff_dma) return 0;
  globals_block()->open_arg = 4;
  screen(1, 1, 0, "tj");
  return 0;
}

}  // extern "C"
