// The probe log: one line per call, kept to its bound, each line one line.
#include <gtest/gtest.h>

#include <string>

#include "rt/probe.h"

namespace {

std::string line(int32_t i) {
  char out[probe_text_max + 40];
  return probe_log_line(i, out, sizeof out - 1);
}

TEST(ProbeLog, LinesNameTheRecordAndTheText) {
  probe_log_clear();
  probe_log(4711, "2026");
  probe_log(-1, nullptr);
  probe_log(12, "two\r\nlines\xFF");
  ASSERT_EQ(probe_log_count(), 3);
  EXPECT_EQ(line(0), "4711 2026");
  EXPECT_EQ(line(1), "-1 ");
  EXPECT_EQ(line(2), "12 two  lines ");
  EXPECT_EQ(line(3), "");
  EXPECT_EQ(line(-1), "");
  char small[5];
  EXPECT_STREQ(probe_log_line(0, small, 4), "4711");
}

TEST(ProbeLog, OnlyTheNewestLinesAreKept) {
  probe_log_clear();
  for (int i = 0; i < probe_lines_max + 5; ++i) probe_log(i, "x");
  EXPECT_EQ(probe_log_count(), probe_lines_max);
  EXPECT_EQ(line(0), "5 x");
  probe_log(1, std::string(probe_text_max + 50, 'a').c_str());
  EXPECT_EQ(line(probe_lines_max - 1).size(), 2u + probe_text_max);
  probe_log_clear();
  EXPECT_EQ(probe_log_count(), 0);
}

}  // namespace
