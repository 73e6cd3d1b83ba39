// A station whose forms print as PDFs ("FORMS DESTINATION" "A") into a folder of the test's
// own: the station of testsupport/report_pdf.h with its forms sent there, and what a compiled
// report printed read back from there. set_up() before the run, tear_down() after it; the
// calling work space is the one that prints.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/rt/userprefs.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/report_pdf.h"

class pdf_station {
 public:
  // print_tmp: a folder that lasts for the process (the print layer keeps its scratch folder
  // there, made when first asked).
  void set_up(const std::string &print_tmp) {
    print_tmp_ = print_tmp;
    station_.set_up();
    ASSERT_EQ(up_store_set(nullptr, "FORMS DESTINATION", "A"), up_ok);
    up_ = true;
  }
  void tear_down() {
    if (!up_) return;
    up_ = false;
    station_.tear_down();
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
    for (const auto &f : std::filesystem::directory_iterator(station_.pdf_folder(), ec))
      if (f.path().extension() == ".pdf") out.push_back(f.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // A page's text lines as pdftotext lays them out, their runs of blanks made one.
  static std::vector<std::string> page_lines(const std::string &pdf, int page) {
    return pdf_page_lines(pdf, page);
  }

 private:
  ReportPdfStation station_;
  std::string print_tmp_;
  bool up_ = false;
};
