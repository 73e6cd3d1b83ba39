// A station whose forms print as PDFs ("FORMS DESTINATION" "A") into a folder of the test's
// own, with the PDF printer chosen as a station without any other printer has it and nothing
// opening the PDF; what a compiled report printed read back from there. set_up() before the
// run, tear_down() after it; the calling work space is the one that prints.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/printers.h"
#include "common/pws.h"
#include "common/rptrun.h"
#include "common/rt/access.h"
#include "common/rt/userprefs.h"
#include "platform/print/print_job.h"
#include "screen/upper.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/temp_folder.h"

class pdf_station {
 public:
  // print_tmp: a folder that lasts for the process (the print layer keeps its scratch folder
  // there, made when first asked).
  void set_up(const std::string &print_tmp) {
    print_tmp_ = print_tmp;
    ASSERT_EQ(up_store_load(settings_.path()), up_ok);
    acc_set_station_folder(settings_.path());
    setenv("XDG_DOCUMENTS_DIR", docs_.path(), 1);
    setenv("XDG_CONFIG_HOME", config_.path(), 1);
    ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
    ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", "A"), up_ok);
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
    saved_ = scr_printers();
    scr_printer_entries e = saved_;
    e.ptr_select = select_pdf;
    scr_set_printer_entries(&e);
    PWS *w = pws_preamble();
    printer_ = new printer_state();
    w->lib_data[lib_slot::printers] = printer_;
    const rpt_metrics metrics{fixed_measure, 100, 16};
    rpt_set_metrics(&metrics);
    up_ = true;
  }
  void tear_down() {
    if (!up_) return;
    up_ = false;
    rpt_set_metrics(nullptr);
    PWS *w = pws_preamble();
    if (w->lib_data[lib_slot::printers] == printer_) w->lib_data[lib_slot::printers] = nullptr;
    delete printer_;
    printer_ = nullptr;
    scr_set_printer_entries(&saved_);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_CONFIG_HOME");
    acc_set_station_folder(nullptr);
    up_store_unload();
  }

  // While it lasts, TMPDIR is the folder that outlives the test.
  class printing {
   public:
    explicit printing(const pdf_station &s) {
      const char *t = getenv("TMPDIR");
      had_ = t != nullptr;
      if (t) before_ = t;
      setenv("TMPDIR", s.print_tmp_.c_str(), 1);
    }
    ~printing() {
      if (had_)
        setenv("TMPDIR", before_.c_str(), 1);
      else
        unsetenv("TMPDIR");
    }
    printing(const printing &) = delete;
    printing &operator=(const printing &) = delete;

   private:
    bool had_ = false;
    std::string before_;
  };

  // The PDFs printed so far, by name.
  std::vector<std::string> pdfs() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &f : std::filesystem::directory_iterator(out_.path(), ec))
      if (f.path().extension() == ".pdf") out.push_back(f.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // A page's text lines as pdftotext lays them out, their runs of blanks made one.
  static std::vector<std::string> page_lines(const std::string &pdf, int page) {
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

 private:
  // Ten visible characters a column at 100 pixels an inch, as the run time's own tests measure.
  static int32_t fixed_measure(int32_t, const char *text, const char *, int32_t) {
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
  static int32_t select_pdf(char *text, uint32_t, uint32_t, uint32_t) {
    PWS *w = pws_preamble();
    auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
    if (!ps) return 0;
    std::snprintf(ps->printer_name, sizeof ps->printer_name, "%s", prn_pdf_printer);
    std::snprintf(ps->device_name, sizeof ps->device_name, "%s", prn_pdf_printer);
    std::snprintf(text, 260, "%s", prn_pdf_printer);
    return 1;
  }

  TempFolder settings_, docs_, config_, out_;
  scr_printer_entries saved_{};
  printer_state *printer_ = nullptr;
  std::string print_tmp_;
  bool up_ = false;
};
