// Where a running report program's report goes: its report statements (ini_report, the page
// settings, "??", linefeed, formfeed, the page sections, the hot spots) as calls. The report
// run time's own target (report_print.h) prints through rptrun; a run without one only keeps
// what "??" printed as text (program::output).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace script {

// Position kinds of a print statement: "??", "??[col]", "??[row,col]".
constexpr int print_at_row = 0;
constexpr int print_at_col = 1;
constexpr int print_at_row_col = 2;

// Page sections a program registers (header(label), footer(label), finish(label)).
constexpr int section_header = 0;
constexpr int section_footer = 1;
constexpr int section_finish = 2;

class report_target {
 public:
  virtual ~report_target() = default;
  // ini_report: the report begins; page settings given before hold.
  virtual void begin() = 0;
  // rpt_dest: the destination's bits (1 the screen; 2 and above printers and files).
  virtual int32_t destination() = 0;
  // pagelength, bodylength, pagewidth (0 leaves that one as it is).
  virtual void page_size(int32_t length, int32_t body, int32_t width) = 0;
  // _ENVIRONMENT: the page environment's flag bits.
  virtual void environment(uint32_t flags) = 0;
  // One print statement's text; stay: the row stays open for the next statement.
  virtual void print(const std::string &text, int kind, int32_t row, int32_t col, bool stay) = 0;
  // linefeed(n): n rows down (an open row ends first).
  virtual void line_feed(int32_t n) = 0;
  // formfeed: the page ends; last: the report ends with it.
  virtual void form_feed(bool last) = 0;
  // The page sections that have a routine.
  virtual void sections(bool header, bool footer, bool finish) = 0;
  // The current row (from 0) and page (from 1); set_row moves the row where the body goes on.
  virtual int32_t row() = 0;
  virtual void set_row(int32_t row) = 0;
  virtual int32_t page() = 0;
  virtual int32_t body_length() = 0;
  virtual int32_t page_length() = 0;
  // lock_title(text, n): the page header's rows stay in sight in the preview.
  virtual void lock_title() = 0;
  // ptr_set_string: a printer's set-up string (nothing for a printer without one).
  virtual void printer_string(const std::string &text) = 0;
  // The hot-spot code of the record at address (get_hotspot; ex: get_hotspot_ex, with its
  // database and two further words).
  virtual std::string hotspot(int64_t address, const std::string &name, bool ex, int32_t db,
                              int32_t d, int32_t e) = 0;
  // The report ends: its finish, its last page and the end of the job. Safe to call twice.
  virtual void end() = 0;

  // Set by the run while it lasts: runs the routine of a page section.
  std::function<void(int section)> run_section;
};

}  // namespace script
