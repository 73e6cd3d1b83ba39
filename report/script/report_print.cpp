// A report program's report through the report run time: the page buffer, the page sections
// and the destination of the calling work space's report.
#include "report/script/report_print.h"

#include <algorithm>

#include "common/report_blocks.h"
#include "common/rptrun.h"
#include "pws.h"

namespace script {

namespace {

constexpr uint32_t text_room = 64 * 1024;  // the statements' texts while they are placed

pg_env *env_of(rpt_state *rs) {
  return rs ? rpt_env_of(rs) : nullptr;
}

}  // namespace

rptrun_report::rptrun_report(std::string destination) : destination_(std::move(destination)) {}

rptrun_report::~rptrun_report() {
  if (!rs_) return;
  end();
  rpt_prog_release();
}

bool rptrun_report::failed() const {
  return failed_;
}

std::string rptrun_report::output_path() const {
  return path_;
}

void rptrun_report::section(rpt_state *, int32_t section, void *data) {
  auto *self = static_cast<rptrun_report *>(data);
  if (section >= 0 && section <= 2 && self->has_[section] && self->run_section)
    self->run_section(section);
  if (section == 0)
    if (pg_env *e = env_of(self->rs_)) self->header_row_ = e->cur_row;
}

void rptrun_report::begin() {
  if (rs_ && !ended_) {
    // A second ini_report starts the same report over.
    ini_report();
    return;
  }
  ended_ = false;
  row_open_ = false;
  rs_ = rpt_prog_begin(text_room, &rptrun_report::section, this);
  if (!rs_) {
    failed_ = true;
    return;
  }
  if (!destination_.empty()) rpt_setup(destination_.c_str());
  if (rs_->print_error) failed_ = true;
  path_ = rs_->out_path;
  apply_page();
  apply_sections(true);
}

void rptrun_report::apply_page() {
  pg_env *e = env_of(rs_);
  if (!e) return;
  // A program that sets no page size prints on the one the report has, else on 66 lines of 80.
  const int32_t length = length_ > 0 ? length_ : rs_->page_length ? rs_->page_length : 66;
  const int32_t width = width_ > 0 ? width_ : rs_->page_width ? rs_->page_width : 80;
  set_pagesize(uint32_t(std::clamp<int32_t>(length, 1, rpt_max_lines)) * 100,
               uint32_t(std::clamp<int32_t>(width, 1, rpt_max_columns)) * 100);
  if (body_ > 0) {
    const uint16_t body = uint16_t(std::min<int32_t>(body_, rs_->page_length));
    e->env_body_lines = body;
    rs_->body_lines = body;
  }
  if (env_given_) e->env_flags = env_flags_;
}

void rptrun_report::apply_sections(bool finish) {
  // The run time only tests whether a section is there; the routine is the program's.
  rpt_prog_sections(has_[0] ? 1 : 0, has_[1] ? 1 : 0, has_[2] && finish ? 1 : 0);
}

int32_t rptrun_report::destination() {
  return rs_ ? rs_->dest_mask : 0;
}

void rptrun_report::page_size(int32_t length, int32_t body, int32_t width) {
  if (length > 0) length_ = length;
  if (body > 0) body_ = body;
  if (width > 0) width_ = std::max(width_, width);
  if (rs_ && !ended_) apply_page();
}

void rptrun_report::environment(uint32_t flags) {
  env_given_ = true;
  env_flags_ = flags;
  if (pg_env *e = env_of(rs_); e && !ended_) e->env_flags = flags;
}

void rptrun_report::print(const std::string &text, int kind, int32_t row, int32_t col, bool stay) {
  if (!rs_ || ended_) return;
  uint16_t mode = kind == print_at_row_col ? rpt_kind_row_col
                  : kind == print_at_col   ? rpt_kind_col
                                           : 0;
  if (stay) mode |= rpt_mode_stay;
  rpt_prog_print(text.c_str(), mode, uint16_t(std::clamp<int32_t>(row, 0, 0xFFFF)),
                 uint16_t(std::clamp<int32_t>(col, 0, 0xFFFF)));
  // A positioned statement leaves the row where it was.
  if (kind != print_at_row_col) row_open_ = stay;
  if (rs_->print_error) failed_ = true;
}

void rptrun_report::line_feed(int32_t n) {
  pg_env *e = env_of(rs_);
  if (!e || ended_ || n <= 0) return;
  // Rows below the body start the next page at its next statement.
  e->cur_row = uint16_t(std::min<int32_t>(e->cur_row + n, rs_->page_length));
  e->cur_col = 0;
  row_open_ = false;
}

void rptrun_report::form_feed(bool last) {
  if (!rs_ || ended_) return;
  if (last) {
    end();
    return;
  }
  if (row_open_) line_feed(1);
  rm_rprint(0, 1);
}

void rptrun_report::sections(bool header, bool footer, bool finish) {
  has_[0] = header;
  has_[1] = footer;
  has_[2] = finish;
  if (rs_ && !ended_) apply_sections(true);
}

int32_t rptrun_report::row() {
  pg_env *e = env_of(rs_);
  return e ? e->cur_row : 0;
}

void rptrun_report::set_row(int32_t row) {
  if (pg_env *e = env_of(rs_)) {
    e->cur_row = uint16_t(std::clamp<int32_t>(row, 0, rs_->page_length));
    e->cur_col = 0;
  }
}

int32_t rptrun_report::page() {
  pg_env *e = env_of(rs_);
  return e ? int32_t(e->page_no) : 1;
}

int32_t rptrun_report::body_length() {
  return rs_ ? rs_->body_lines : body_;
}

int32_t rptrun_report::page_length() {
  return rs_ ? rs_->page_length : length_;
}

void rptrun_report::lock_title() {
  if (rs_) rs_->locked_titles = 1;
}

void rptrun_report::printer_string(const std::string &) {
  // The printers here take no set-up strings of their own: a PDF, a file or a print queue.
}

std::string rptrun_report::hotspot(int64_t address, const std::string &name, bool ex, int32_t db,
                                   int32_t d, int32_t e) {
  char out[40] = {};
  const uint32_t low = uint32_t(uint64_t(address) & 0xFFFFFFFFu);
  const uint32_t high = uint32_t(uint64_t(address) >> 32);
  if (ex)
    get_hotspot_ex(out, low, high, name.c_str(), uint16_t(db), uint16_t(d), uint16_t(e));
  else
    get_hotspot(out, low, high, name.c_str());
  return out;
}

void rptrun_report::end() {
  if (!rs_ || ended_ || ending_) return;
  ending_ = true;
  pg_env *e = env_of(rs_);
  if (row_open_) line_feed(1);
  if (e && has_[2] && !rs_->print_error) {
    // The finish prints below the last body line of the last page, before its footer: a
    // report that printed nothing yet first begins its page (and its header), and a body
    // that is full ends its page first, as the next body line would.
    if (rs_->page_open && rs_->header_done && rs_->body_lines && e->cur_row >= rs_->body_lines)
      rm_rprint(0, 1);
    if (!rs_->page_open || !rs_->header_done) {
      header_row_ = -1;
      rpt_prog_print("", rpt_kind_row_col, e->cur_row, 0);
      if (header_row_ >= 0) e->cur_row = uint16_t(header_row_);
    }
    pt_header(2, 0);
    apply_sections(false);
  }
  // An export (the generated program's environment 1<<10, fixed pitch) ends its output at its
  // last record: the rows left on the last page are no blank records of the file.
  if (e && env_given_ && (env_flags_ & env_fixed_pitch) && !rs_->print_error) {
    if (row_open_) line_feed(1);
    if (rs_->page_open && e->cur_row < rs_->page_length) {
      e->cur_col = 0;
      rpt_prog_print_raw("^^^^", 4);
    }
  }
  // The last page's footer still prints through this report.
  rpt_prog_end();
  ended_ = true;
  ending_ = false;
  if (rs_->print_error) failed_ = true;
  path_ = rs_->out_path;
}

}  // namespace script
