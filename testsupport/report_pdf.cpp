// Test support for report programs printed through the report run time: the PDF printer of the
// station, the program run to its output file and the pages read back.
#include "testsupport/report_pdf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "common/global_block.h"
#include "common/rptrun.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/userprefs.h"
#include "platform/print/print_job.h"
#include "platform/win/heap.h"
#include "report/script/engine_records.h"
#include "report/script/report_print.h"
#include "testsupport/pdf_tools.h"

namespace {

// Ten visible characters a column at 100 pixels an inch, as the run time's own tests measure.
int32_t fixed_measure(int32_t, const char *text, const char *, int32_t) {
  int32_t n = 0;
  for (const char *p = text; *p;) {
    if (p[0] == '{' && p[1] == '{') {
      if (const char *close = std::strstr(p + 2, "}}")) {
        p = close + 2;
        continue;
      }
    }
    ++n;
    ++p;
  }
  return n * 10;
}

// The PDF printer chosen as a station without any other printer has it.
int32_t select_pdf(char *text, uint32_t, uint32_t, uint32_t) {
  PWS *w = pws_preamble();
  auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  if (!ps) return 0;
  std::snprintf(ps->printer_name, sizeof ps->printer_name, "%s", prn_pdf_printer);
  std::snprintf(ps->device_name, sizeof ps->device_name, "%s", prn_pdf_printer);
  std::snprintf(text, 260, "%s", prn_pdf_printer);
  return 1;
}

// TMPDIR as the process started, before a fixture pointed it at a folder of its own.
const std::string process_tmp = [] {
  const char *t = getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp");
}();

}  // namespace

void ReportPdfStation::set_up(bool load_store) {
  if (load_store) {
    ASSERT_EQ(up_store_load(settings_.path()), up_ok);
    loaded_store_ = true;
  }
  acc_set_station_folder(settings_.path());
  setenv("XDG_DOCUMENTS_DIR", docs_.path(), 1);
  setenv("XDG_CONFIG_HOME", config_.path(), 1);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
  saved_ = scr_printers();
  scr_printer_entries e = saved_;
  e.ptr_select = select_pdf;
  scr_set_printer_entries(&e);
  // The block comes from the work space's own heap, as the printers library makes it: a child
  // work space copies its parent's block by the size that heap gives.
  PWS *w = pws_preamble();
  void *block = win_heap_alloc(w->priv_heap, sizeof(printer_state), 1);
  ASSERT_NE(block, nullptr);
  printer_ = new (block) printer_state();
  w->lib_data[lib_slot::printers] = printer_;
  const rpt_metrics metrics{fixed_measure, 100, 16};
  rpt_set_metrics(&metrics);
}

void ReportPdfStation::tear_down() {
  rpt_set_metrics(nullptr);
  PWS *w = pws_preamble();
  if (printer_ && w->lib_data[lib_slot::printers] == printer_) {
    w->lib_data[lib_slot::printers] = nullptr;
    printer_->~printer_state();
    win_heap_free(w->priv_heap, printer_);
  }
  printer_ = nullptr;
  scr_set_printer_entries(&saved_);
  unsetenv("XDG_DOCUMENTS_DIR");
  unsetenv("XDG_CONFIG_HOME");
  acc_set_station_folder(nullptr);
  if (loaded_store_) up_store_unload();
  loaded_store_ = false;
}

std::string ReportPdfStation::run(const std::vector<script::form_line> &lines, int16_t db,
                                  const std::string &destination, std::string *path,
                                  std::string *printed, script::launch_keys *keys) {
  std::vector<script::form_line> program = lines;
  if (!keys)
    for (script::form_line &l : program)
      if (l.text.find("screen(1|64,1,0L,") != std::string::npos)
        l.text = "{CODE    } call run_report";
  script::program p;
  if (!p.load("CUSTLIST", program, db)) return "load: " + p.message();
  script::engine_records records(db);
  p.set_records(&records);
  if (keys) p.set_launch_keys(keys);
  const char *was = getenv("TMPDIR");
  const std::string fixture_tmp = was ? was : "";
  const bool had_tmp = was != nullptr;
  // The print layer keeps its scratch folder for the process, made under TMPDIR when first
  // asked: not under a fixture's own folder, which goes with the test.
  setenv("TMPDIR", process_tmp.c_str(), 1);
  struct tmp_back {
    std::string v;
    bool had;
    ~tmp_back() {
      if (had)
        setenv("TMPDIR", v.c_str(), 1);
      else
        unsetenv("TMPDIR");
    }
  } back{fixture_tmp, had_tmp};
  script::rptrun_report report(destination);
  p.set_report(&report);
  if (!p.run()) return "run: " + p.message();
  if (report.failed()) {
    std::string said = "the report failed:";
    for (int32_t i = 0; i < msg_log_count(); ++i) said += std::string(" ") + msg_log_text(i);
    return said;
  }
  *path = report.output_path();
  if (printed) *printed = p.output();
  return "";
}

std::vector<script::form_line> report_lines(const std::vector<std::string> &lines) {
  std::vector<script::form_line> numbered;
  int32_t n = 0;
  for (std::string l : lines) {
    if (l.rfind("{CODE    } ", 0) != 0 && l.rfind("{        }", 0) != 0) l = "{CODE    } " + l;
    numbered.push_back({++n, l});
  }
  return numbered;
}

std::vector<std::string> pdf_page_lines(const std::string &pdf, int page) {
  std::vector<std::string> out;
  std::istringstream in(pdf_page_text(pdf, page));
  for (std::string line; std::getline(in, line);) {
    std::string squeezed;
    for (char c : line)
      if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
    while (!squeezed.empty() && (squeezed.back() == ' ' || squeezed.back() == '\f'))
      squeezed.pop_back();
    if (!squeezed.empty() && squeezed.front() == '\f') squeezed.erase(0, 1);
    if (!squeezed.empty()) out.push_back(squeezed);
  }
  return out;
}

std::string joined_lines(const std::vector<std::string> &lines) {
  std::string s;
  for (const std::string &l : lines) s += l + "\n";
  return s;
}
