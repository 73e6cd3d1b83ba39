// Printing a filed invoice: the print runs the "PIM" setting names after filing (the invoice
// form or the point-of-sale receipt, the picking list, the packing slip), each through its
// report program, and the `print` key, which prints the form alone.
#include <functional>
#include <string>

#include "billing.h"
#include "common/pws.h"
#include "common/report_blocks.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "programs/common/doc_print.h"
#include "rt/error.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"

namespace {

bool receipt_invoice(const PWS *w) {
  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  return ps && ps->receipt_invoice;
}

// The receipt prints as its screen starts and closes by itself: nothing is typed or waited
// for. Run modally it prints before run_program returns; typed into (the print key) it prints
// in a screen of its own.
void print_receipt(PWS *w, uint16_t modal) {
  str_copy("pos_40", w->func_arg, sizeof w->func_arg - 1);
  w->modal_flag = modal;
  sb_run_program();
  PutPWS(w);
}

}  // namespace

void si_print_runs(PWS *w, bool first_only) {
  si_block *b = si_block_of(w);
  if (!b) return;
  PutPWS(w);
  std::string kinds = "8";
  if (!first_only) {
    char pim[40] = {};
    up_setting(b->sys_defaults, -1, "PIM", pim, sizeof pim - 1);
    kinds = pim;
  }
  // Every run prints this invoice: the lists read it by its own number, as the form does
  // (the order's number would find another invoice, or none).
  const std::string number = si_prompt_value(si_pmt(b, si_SI), 1);
  if (number.empty()) return;  // no invoice on the screen
  std::function<void()> receipt;
  if (receipt_invoice(w)) receipt = [w, first_only] { print_receipt(w, first_only ? 1 : 0); };
  doc_print_invoices(w, kinds, number, number, receipt);
}

extern "C" int16_t print() {
  PWS *w = pws_preamble();
  si_block *b = w ? si_block_of(w) : nullptr;
  if (!b) return 0;
  // A new invoice is not on file yet: its number is only the next one, which the form would
  // look for in vain.
  if (!b->doc_dma) {
    msg_show(si_styled(msg_refusal), "There is nothing to print: the invoice is not filed.");
    return 0;
  }
  si_print_runs(w, true);
  return 0;
}
