// The report tests' surroundings (report_fixture.h).
#include "report_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "rt/error.h"

namespace {

// Each visible character is 10 wide: "{{B}}ab" measures 20. A "{{" that is never closed counts as
// plain text, so "{{ab" measures 40.
int32_t fixed_measure(int32_t, const char *text, const char *, int32_t) {
  // Visible characters only: brace groups are markup.
  int32_t n = 0;
  for (const char *p = text; *p;) {
    if (p[0] == '{' && p[1] == '{') {
      const char *close = std::strstr(p + 2, "}}");
      if (close) {
        p = close + 2;
        continue;
      }
    }
    ++n;
    ++p;
  }
  return n * 10;
}

void keep_page(void *context, PWS *, const rpt_state *, const char *text, int32_t rows,
               int32_t width) {
  auto *pages = static_cast<std::vector<std::vector<std::string>> *>(context);
  std::vector<std::string> page;
  for (int32_t r = 0; r < rows; ++r) {
    // Rows lie back to back, width bytes each: at width 85, row 2 starts at byte 170.
    const char *row = text + static_cast<size_t>(r) * width;
    // A row that fills its width has no NUL, so the length is capped at width.
    page.emplace_back(row, strnlen(row, static_cast<size_t>(width)));
  }
  pages->push_back(page);
}

}  // namespace

void report_env::SetUp() {
  pws_env::SetUp();
  const rpt_metrics metrics{fixed_measure, 100, 16};
  rpt_set_metrics(&metrics);
  const rpt_page_sink sink{keep_page, &pages};
  rpt_set_page_sink(&sink);
}

void report_env::TearDown() {
  // The report goes first, while its printer, sink and metrics are still in place.
  rpt_prog_release();
  if (printer) {
    PWS *w = pws_preamble();
    // The slot is cleared only if it still holds the printer made here, so no pointer to freed
    // memory stays behind.
    if (w->lib_data[lib_slot::printers] == printer) w->lib_data[lib_slot::printers] = nullptr;
    delete printer;
    printer = nullptr;
  }
  rpt_set_page_sink(nullptr);
  rpt_set_metrics(nullptr);
  pws_env::TearDown();
}

void report_env::begin(uint32_t length, uint32_t width, rpt_section_fn section, void *data) {
  rs = rpt_prog_begin(64 * 1024, section, data);
  ASSERT_NE(rs, nullptr);
  env = rpt_env_of(rs);
  ASSERT_NE(env, nullptr);
  set_pagesize(length, width);
}

void report_env::print_to(const char *device, const std::string &output) {
  PWS *w = pws_preamble();
  // A printer already in the slot is reused; the member then stays null and TearDown deletes
  // nothing. Call begin first, as rs is written below.
  if (!w->lib_data[lib_slot::printers]) {
    printer = new printer_state();
    w->lib_data[lib_slot::printers] = printer;
  }
  auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  std::snprintf(ps->device_name, sizeof ps->device_name, "%s", device);
  rs->to_printer = 1;
  std::snprintf(rs->out_path, sizeof rs->out_path, "%s", output.c_str());
}

bool report_env::rendered(int pages) {
  for (int i = 0; i < 10000; ++i) {
    {
      // Rendering counts its pages under the layout lock.
      std::lock_guard<std::mutex> g(rs->layout_lock);
      // Both are needed: enough pages counted, and none still queued.
      if (rs->pages_printed >= pages && rs->pages_queued.load() == 0) return true;
    }
    // The lock is released by now, so the page printer can go on counting during the sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::string report_env::row(int r) const {
  // The rows start one byte into page_text: at width 85, row 2 starts at byte 171. r isn't checked
  // and must lie on the page.
  std::string s(rs->page_text + 1 + static_cast<size_t>(r) * rs->page_width, rs->page_width);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string report_env::page_row(size_t p, int r) const {
  // The marker tells a missing row from an empty one.
  if (p >= pages.size() || r < 0 || size_t(r) >= pages[p].size()) return "<none>";
  return pages[p][static_cast<size_t>(r)];
}

// Counts messages, not occurrences: one holding text twice adds one.
int report_env::said(const char *text) {
  int n = 0;
  for (int32_t i = 0; i < msg_log_count(); ++i)
    if (std::strstr(msg_log_text(i), text)) ++n;
  return n;
}

// out stands between single quotes in the script, so it may hold blanks but no single quote.
std::string recording_program(const std::string &program, const std::string &out) {
  // Written whole, then renamed: a reader of out never sees half of it. It finds mv whatever
  // PATH the test gave the report.
  std::ofstream(program)
      << "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out
      << ".part' && mv '" << out << ".part' '" << out << "'\n";
  chmod(program.c_str(), 0755);
  return program;
}

std::string recorded(const std::string &out) {
  // Existence is enough to wait for, as the rename brings a complete file.
  for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

search_path::search_path(const std::string &folder) {
  // The value is copied because setenv may invalidate the pointer; had_ tells an empty PATH from
  // an unset one.
  if (const char *p = getenv("PATH")) {
    saved_ = p;
    had_ = true;
  }
  setenv("PATH", folder.c_str(), 1);
}

search_path::~search_path() {
  if (had_)
    setenv("PATH", saved_.c_str(), 1);
  else
    unsetenv("PATH");
}
