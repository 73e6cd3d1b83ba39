// The fixture report with a launch screen: invoices (SI) of the memory company printed between
// a start date and an end date typed on the launch screen, each run a report of its own. The
// start date's default is computed (loaded once, counted in `loads`), the end date's is given;
// leaving the start date counts in `left1`. Shared by the launch screen's tests and its real-window
// demo.
#pragma once
#include <string>
#include <vector>

#include "report/script/runner.h"

inline std::vector<std::string> launch_fixture_lines() {
  return {
      "screen(screen)",
      "void screen(),repaint(),put_scr_title(),put_scr_pmt(),put_status(),fdput(),ini_report()",
      "word sel_handle,prompts_loaded,data_selected,loads,left1",
      "unsigned datefunc(),from_date,to_date",
      "string stodt()",
      "sel_handle = open_select(SI)",
      "prompts_loaded = 0",
      "screen(1|64,1,0L,\"RG_REPORT\")",
      "end",
      "",
      "run_report:",
      "ini_report()",
      "from_date = datefunc($prompt 01 of rg_report$)",
      "to_date = datefunc($prompt 02 of rg_report$)",
      "data_selected = 0",
      "restart(sel_handle)",
      "while select(sel_handle) # 0",
      "if $INVOICE DATE OF SI$ >= from_date and $INVOICE DATE OF SI$ <= to_date call print_data",
      "endwhile",
      "_DONE = 1",
      "if #data_selected put_status(\"Nothing to print\") else put_status(\"Done\")",
      "formfeed(1)",
      "repaint($prompt 01 of rg_report$)",
      "return",
      "",
      "print_data:",
      "?? \"Invoice \";$INVOICE NO OF SI$;\" \";$CUSTOMER OF SI$",
      "data_selected = 1",
      "return",
      "",
      "build_screen:",
      "put_scr_title(\"Invoices by date\")",
      "put_scr_pmt($prompt 01 of rg_report$,\"40\",\"20\",\"100\",\"20\",\"Start date\",\"40\","
      "\"130\",\"90\",\"20\",\"##/##/##\",\"8\",\"B\",\"BU\",\"N\",\"0-9\",\"\",\"240\",\"20\","
      "\"The first date printed\")",
      "put_scr_pmt(-$prompt 02 of rg_report$,\"70\",\"20\",\"100\",\"20\",\"End date\",\"70\","
      "\"130\",\"90\",\"20\",\"##/##/##\",\"8\",\"B\",\"BU\",\"N\",\"0-9\",\"12/31/26\",\"240\","
      "\"20\",\"The last date printed\")",
      "call preload_pmts",
      "return",
      "",
      "preload_pmts:",
      "if prompts_loaded = 1 return",
      "loads = loads + 1",
      "fdput(0L,$prompt 01 of rg_report$,0,str(stodt(\" 01/01/26 \")))",
      "prompts_loaded = 1",
      "return",
      "",
      "screen:",
      "goto build_screen",
      "goto preload_pmts",
      "goto run_report",
      "goto scr_pmt1",
      "goto scr_pmt2",
      "",
      "scr_pmt1:",
      "left1 = left1 + 1",
      "return",
      "",
      "scr_pmt2:",
      "return",
  };
}

inline std::vector<script::form_line> numbered_lines(const std::vector<std::string> &lines) {
  std::vector<script::form_line> numbered;
  int32_t n = 0;
  for (const std::string &l : lines) numbered.push_back({++n, l});
  return numbered;
}
