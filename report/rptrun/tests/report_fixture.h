// A small C++ report program's surroundings for the report run time's tests: a work space with
// a report begun on it, fixed font metrics (10 pixels a visible character at 100 pixels an
// inch) and a sink that keeps every ended page as its rows.
#pragma once
#include <string>
#include <vector>

#include "common/rptrun.h"
#include "testsupport/pws_env.h"

class report_env : public pws_env {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Begins a report of length lines by width characters (text room for the statements).
  void begin(uint32_t length = 66, uint32_t width = 85, rpt_section_fn section = nullptr,
             void *data = nullptr);
  // Row r of the page being made, its trailing blanks cut.
  std::string row(int r) const;
  // Row r of ended page p, as the sink got it (up to the row's NUL).
  std::string page_row(size_t p, int r) const;
  // Messages in the log holding text.
  static int said(const char *text);
  // The report prints on the named printer (print_job.h), its PDF or file output to output.
  void print_to(const char *device, const std::string &output = "");
  // Waits (at most 10 s) until the page printer has rendered pages pages.
  bool rendered(int pages);

  rpt_state *rs = nullptr;
  printer_state *printer = nullptr;  // the selected printer, when print_to made one
  pg_env *env = nullptr;
  std::vector<std::vector<std::string>> pages;  // what the sink got, row by row
};

// A program standing in for a viewer (spreadsheet, word processor, PDF reader, xdg-open), made
// at program: it writes its arguments, one a line, to out. -> program.
std::string recording_program(const std::string &program, const std::string &out);
// What such a program wrote, once it has (at most 10 s; "" when it never did).
std::string recorded(const std::string &out);

// PATH for the scope: programs started by name are looked for in folder only.
class search_path {
 public:
  explicit search_path(const std::string &folder);
  ~search_path();
  search_path(const search_path &) = delete;
  search_path &operator=(const search_path &) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};
