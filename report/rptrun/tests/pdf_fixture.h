// The surroundings of the PDF and mail tests: a settings store and a station folder of their
// own, a documents and a configuration folder, and a printer selection that picks the
// built-in PDF printer, as a station without any other printer has it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/print/print_job.h"
#include "report_fixture.h"
#include "rt/access.h"
#include "rt/userprefs.h"
#include "screen/upper.h"
#include "testsupport/temp_folder.h"

class pdf_env : public report_env {
 protected:
  static int32_t select_pdf(char *text, uint32_t, uint32_t, uint32_t) {
    PWS *w = pws_preamble();
    auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
    if (!ps) return 0;
    std::snprintf(ps->printer_name, sizeof ps->printer_name, "%s", prn_pdf_printer);
    std::snprintf(ps->device_name, sizeof ps->device_name, "%s", prn_pdf_printer);
    std::snprintf(text, 260, "%s", prn_pdf_printer);
    return 1;
  }

  void SetUp() override {
    report_env::SetUp();
    ASSERT_EQ(up_store_load(settings_.path()), up_ok);
    acc_set_station_folder(settings_.path());
    setenv("XDG_DOCUMENTS_DIR", docs_.path(), 1);
    setenv("XDG_CONFIG_HOME", config_.path(), 1);
    saved_ = scr_printers();
    scr_printer_entries e = saved_;
    e.ptr_select = select_pdf;
    scr_set_printer_entries(&e);
    begin(66, 85);
    PWS *w = pws_preamble();
    printer = new printer_state();
    w->lib_data[lib_slot::printers] = printer;
  }
  void TearDown() override {
    scr_set_printer_entries(&saved_);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    acc_set_station_folder(nullptr);
    up_store_unload();
    report_env::TearDown();
  }

  // A statement of pages pages, each with its heading and two lines, to its end.
  static void statement(int pages) {
    for (int p = 1; p <= pages; ++p) {
      rpt_prog_print(("Statement page " + std::to_string(p)).c_str(), rpt_kind_row_col, 0, 0);
      rpt_prog_print("Customer Alder Farms", rpt_kind_row_col, 2, 4);
      rpt_prog_print(("Balance " + std::to_string(p * 100) + ".00").c_str(), rpt_kind_row_col, 3,
                     4);
      if (p < pages) rm_rprint(0, 1);
    }
    rpt_prog_end();
  }

  TempFolder settings_, docs_, config_, out_;
  scr_printer_entries saved_{};
};
