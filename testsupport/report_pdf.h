// Test support for report programs printed through the report run time: the station's PDF
// printer chosen for the calling thread's work space, text measured at ten pixels a character,
// the program run to its report's output file, and a PDF page read back as its lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/printers.h"
#include "report/script/runner.h"
#include "screen/upper.h"
#include "testsupport/temp_folder.h"

// The station a report prints from. set_up() (after the company is open and, where it has
// none, the user-settings store loaded) sends "A" reports to PDF files in pdf_folder(); it
// fails the test through gtest's assertions. tear_down() puts back what set_up() changed.
class ReportPdfStation {
 public:
  // load_store: a user-settings store of a folder of its own is loaded (up_store_load), for a
  // company without a store; false keeps the store the process has.
  void set_up(bool load_store = true);
  void tear_down();

  const char *pdf_folder() const { return out_.path(); }
  std::string file(const std::string &name) const { return out_.file(name); }

  // Runs the program lines (each as the form file numbers it) on the records of database db
  // through the report run time to destination ("A" a PDF, "F;path" a text file). keys, when
  // given, are the launch screen's keys; without them a line that opens the launch screen is
  // run as a call of the report routine. "" or the fault; *path the report's output file,
  // *printed (when given) the text the program printed.
  std::string run(const std::vector<script::form_line> &lines, int16_t db,
                  const std::string &destination, std::string *path, std::string *printed = nullptr,
                  script::launch_keys *keys = nullptr);

 private:
  TempFolder settings_, docs_, config_, out_;
  scr_printer_entries saved_{};
  printer_state *printer_ = nullptr;
  bool loaded_store_ = false;
};

// Program lines numbered from 1 as a form file's would be: a line without a tag gets the
// program tag "{CODE    } ".
std::vector<script::form_line> report_lines(const std::vector<std::string> &lines);

// A page's text lines as pdftotext lays them out, their runs of blanks made one and empty
// lines left out.
std::vector<std::string> pdf_page_lines(const std::string &pdf, int page);
// Lines joined, each ended by a line feed (what a failed comparison shows best).
std::string joined_lines(const std::vector<std::string> &lines);
