// The heading of each page the report programs print (its first twelve rows as one text, a line
// feed after each), kept while a test listens: what a printed form's heading says, without a
// printer or a print server.
#pragma once
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/rptrun.h"

class page_rows {
 public:
  // A page's heading: its first twelve rows, a line feed after each.
  static std::string heading(const char *text, int32_t rows, int32_t width) {
    std::string out;
    for (int32_t r = 0; r < rows && r < 12; ++r) {
      const char *row = text + static_cast<size_t>(r) * static_cast<size_t>(width);
      out.append(row, strnlen(row, static_cast<size_t>(width)));
      out += '\n';
    }
    return out;
  }

  // Listens from now on, what was kept before forgotten; stop lets the report programs go.
  void listen() {
    clear();
    const rpt_page_sink sink{keep, this};
    rpt_set_page_sink(&sink);
  }
  static void stop() { rpt_set_page_sink(nullptr); }

  std::vector<std::string> rows() const {
    std::lock_guard<std::mutex> g(lock_);
    return rows_;
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    rows_.clear();
  }

 private:
  // Pages may come from the screen's thread or a print job's.
  static void keep(void *context, PWS *, const rpt_state *, const char *text, int32_t rows,
                   int32_t width) {
    auto *self = static_cast<page_rows *>(context);
    std::string top = heading(text, rows, width);
    std::lock_guard<std::mutex> g(self->lock_);
    self->rows_.push_back(std::move(top));
  }

  mutable std::mutex lock_;
  std::vector<std::string> rows_;
};
