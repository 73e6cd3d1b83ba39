// The generator's piece writer: program lines collected, then handed to rg2_out line by line;
// after a failed write nothing more is written and every later write gives the same result.
#pragma once
#include <cstdint>
#include <string>

#include "rptforms.h"

struct rg_program_out {
  std::string piece;
  int16_t failed = 0;

  void line(const std::string &statement) { piece += rg_code_line(statement); }
  void raw(const std::string &text) { piece += text; }
  void discard() { piece.clear(); }
  int16_t write() {
    if (failed) {
      piece.clear();
      return failed;
    }
    size_t at = 0;
    while (at < piece.size()) {
      size_t end = piece.find('\n', at);
      end = end == std::string::npos ? piece.size() : end + 1;
      if (const int32_t rc = rg2_out(piece.substr(at, end - at).c_str())) {
        failed = static_cast<int16_t>(rc);
        break;
      }
      at = end;
    }
    piece.clear();
    return failed;
  }
  int16_t section(uint16_t n) {
    if (failed) return failed;
    if (const int16_t rc = emit_freeform_section(n)) failed = rc;
    return failed;
  }
};
