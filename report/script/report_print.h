// A report program's report through the report run time (rptrun): the calling work space's
// report begun with the program's page settings, its print statements placed in the page
// buffer, its header, footer and finish routines run as the page sections, the destination
// set up and the job ended.
#pragma once
#include <string>

#include "report/script/report_target.h"

struct rpt_state;

namespace script {

class rptrun_report : public report_target {
 public:
  // destination: the text the destination set-up takes ("A" a PDF, "F;path" a text file, "S"
  // the screen, ...), set up when the report begins; empty keeps the one the work space's
  // report has. The calling thread's work space must stay while the report runs.
  explicit rptrun_report(std::string destination = {});
  // Ends the report when the program did not, and frees its buffers.
  ~rptrun_report() override;
  rptrun_report(const rptrun_report &) = delete;
  rptrun_report &operator=(const rptrun_report &) = delete;

  // The report could not go where it was sent (the set-up was refused, an output failed).
  bool failed() const;
  // The path of the file output (text file, export, PDF), "" for none.
  std::string output_path() const;

  void begin() override;
  int32_t destination() override;
  void page_size(int32_t length, int32_t body, int32_t width) override;
  void environment(uint32_t flags) override;
  void print(const std::string &text, int kind, int32_t row, int32_t col, bool stay) override;
  void line_feed(int32_t n) override;
  void form_feed(bool last) override;
  void sections(bool header, bool footer, bool finish) override;
  int32_t row() override;
  void set_row(int32_t row) override;
  int32_t page() override;
  int32_t body_length() override;
  int32_t page_length() override;
  void lock_title() override;
  void printer_string(const std::string &text) override;
  std::string hotspot(int64_t address, const std::string &name, bool ex, int32_t db, int32_t d,
                      int32_t e) override;
  void end() override;

 private:
  static void section(rpt_state *state, int32_t section, void *data);
  void apply_page();
  void apply_sections(bool finish);

  std::string destination_;
  rpt_state *rs_ = nullptr;
  bool ended_ = false;
  bool ending_ = false;  // end() runs: the finish and the last footer print
  bool failed_ = false;
  bool row_open_ = false;  // the last statement stayed on its row
  int32_t length_ = 0, body_ = 0, width_ = 0;
  bool env_given_ = false;
  uint32_t env_flags_ = 0;
  bool has_[3] = {false, false, false};
  int32_t header_row_ = -1;  // the row the page header left for the body
  std::string path_;
};

}  // namespace script
