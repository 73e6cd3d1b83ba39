// The restriction prompts and taking a row out of the list.
#include <string>

#include "common/get.h"
#include "common/global_block.h"
#include "common/input.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "list.h"

// Sets the two filters that order_taken tests orders against, and takes a row out of the list,
// then brings the grand total, list page and detail prompts up to date. The filters sit in the
// data block, so a change takes effect at the next ob_select, which does nothing while rows are
// listed.
void ob_customer() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b) return;
  b->customer_restriction = getnam(get_nam_no_fail, get_kind_customer);
  if (globals_block()->shared_result & get_ui_wrong_kind) {
    msg_show(msg_account | msg_refusal,
             "This name is not a customer.\nOnly a customer name may be used.");
    unhelp();
    ob_put(w->cur_prompt, "");
    // Zero means no restriction, so a refused name leaves the selection open to all customers.
    b->customer_restriction = 0;
  }
}

void ob_item() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b) return;
  int64_t item = 0;
  b->item_restriction = getinv(0x10002800, &item, nullptr, nullptr, nullptr, nullptr);
}

void ob_remov() {
  PWS *w = pws_preamble();
  ordbatch_block *b = ob_block(w);
  if (!b) return;
  // A screen without this label has prompt number 0, which a current prompt of 0 would match,
  // hence the second test.
  if (w->cur_prompt != b->pmt[ob_LD] || !b->pmt[ob_LD]) {
    w->pmt_ctl.exit_code = 11;
    ob_amount();
    return;
  }
  memory_module *screen = fld_slot_mmd(0, 0);
  if (!screen) return;
  // With no current row (0), the first row is taken.
  const int32_t r = b->current_row ? b->current_row : 1;
  ob_remove_row(b, screen, r);
  char total[24] = {};
  sb_int64_to_text(static_cast<uint32_t>(b->grand_total),
                   static_cast<uint32_t>(static_cast<uint64_t>(b->grand_total) >> 32), total,
                   sizeof total - 1);
  ob_put(b->pmt[ob_GT], total);
  ob_show_list_page(w, b, 0);
  ob_show_order_lines(w, b);
  ob_highlight_list_line(w, b);
  if (b->row_count == 0) {
    ob_toggle();
    b->current_row = 0;
  }
  w->pws_flags1 |= pws1_stay;
}
