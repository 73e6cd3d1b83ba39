// The printers library reaches the report run time through the calls this library hands it
// when it loads: the page size, the report font, the report's printer set-up and the
// destination set-up of a printer looked up. The report run time's preview reaches the printer
// set-up the same way.
#include <gtest/gtest.h>

#include "common/printers.h"
#include "common/rptrun.h"
#include "report/printers/printers.h"
#include "report/rptrun/preview.h"

namespace {

TEST(printer_calls, TheReportRunTimesEntriesAreHandedToThePrintersLibrary) {
  const ptr_report_calls calls = ptr_report();
  EXPECT_EQ(calls.set_report_font, set_report_font);
  EXPECT_EQ(calls.get_report_font, get_report_font);
  EXPECT_EQ(calls.set_orig_pagesize, set_orig_pagesize);
  EXPECT_EQ(calls.set_pagesize, set_pagesize);
  EXPECT_EQ(calls.get_pagesize, get_pagesize);
  EXPECT_EQ(calls.setup_printer, setup_printer);
  EXPECT_EQ(calls.rpt_setup, rpt_setup);
}

TEST(printer_calls, ThePreviewReachesThePrinterSetUp) {
  EXPECT_EQ(rpt::preview_printer_calls().ptr_setup, ptr_setup);
}

}  // namespace
