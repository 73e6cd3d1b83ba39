// Printing a filed invoice: the print runs the "PIM" setting names after filing (the invoice
// form or the point-of-sale receipt, the picking list, the packing slip), each through its
// report program, and the `print` key, which prints the form alone.
#include <iterator>
#include <string>

#include "billing.h"
#include "common/pws.h"
#include "common/report_blocks.h"
#include "filing.h"
#include "invoice_prompts.h"
#include "programs/common/doc_print.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"

namespace {

constexpr uint16_t key_down = 303;
constexpr uint32_t settle_ms = 250;  // the program's screen lets go of the report after its window

// The lists: Down to the kind ("I", invoices), Down to the variant.
constexpr doc_print_step picking_list[] = {
    {key_down, nullptr}, {key_down, nullptr}, {0, "I"}, {key_down, nullptr}, {0, "1"}};
constexpr doc_print_step packing_slip[] = {
    {key_down, nullptr}, {key_down, nullptr}, {0, "I"}, {key_down, nullptr}, {0, "2"}};

void keep_number(PWS *w, const std::string &number) {
  str_copy(number.c_str(), w->last_doc_key, sizeof w->last_doc_key - 1);
  str_copy(number.c_str(), w->last_doc_key2, sizeof w->last_doc_key2 - 1);
}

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

void print_lists(PWS *w, const doc_print_step *steps, size_t count) {
  doc_print_run run;
  run.program = "zrk155";
  run.screen = "ZRK155";
  run.steps = steps;
  run.step_count = count;
  run.settle_ms = settle_ms;
  doc_print_through(run);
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
  if (kinds.find('8') != std::string::npos) {
    keep_number(w, number);
    if (receipt_invoice(w)) {
      print_receipt(w, first_only ? 1 : 0);
    } else {
      doc_print_run run;
      run.program = "zrk115";
      run.screen = "ZRK115";
      run.settle_ms = settle_ms;
      doc_print_through(run);
      PutPWS(w);
    }
  }
  if (first_only) return;
  if (kinds.find('9') != std::string::npos) {
    keep_number(w, number);
    print_lists(w, picking_list, std::size(picking_list));
  }
  if (kinds.find('A') != std::string::npos) {
    keep_number(w, number);
    print_lists(w, packing_slip, std::size(packing_slip));
  }
}

extern "C" int16_t print() {
  PWS *w = pws_preamble();
  if (!w || !si_block_of(w)) return 0;
  si_print_runs(w, true);
  return 0;
}
