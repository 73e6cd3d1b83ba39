// The calls between the printers library and the report run time: both libraries lie on one
// layer, so this library, which links both, hands each the other's entries when it loads.
#include "common/printers.h"
#include "common/rptrun.h"

namespace {

struct printer_calls_at_load {
  printer_calls_at_load() {
    ptr_report_calls calls{};
    calls.set_report_font = set_report_font;
    calls.get_report_font = get_report_font;
    calls.set_orig_pagesize = set_orig_pagesize;
    calls.set_pagesize = set_pagesize;
    calls.rpt_setup = rpt_setup;
    calls.get_pagesize = get_pagesize;
    calls.setup_printer = setup_printer;
    ptr_set_report_calls(&calls);
    rpt_printer_calls printers{};
    printers.ptr_setup = ptr_setup;
    rpt_set_printer_calls(&printers);
  }
  ~printer_calls_at_load() {
    rpt_set_printer_calls(nullptr);
    ptr_set_report_calls(nullptr);
  }
};
const printer_calls_at_load at_load;

}  // namespace
