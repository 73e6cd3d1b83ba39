// The report frame: the page-size rules and the one page limit, the report font without and with
// a report, and text widths in position units.
#include <cstring>

#include "report_fixture.h"

namespace {

using frame = report_env;

TEST_F(frame, PageSizesInLinesHundredthsAndTenThousandthsAllGive66Lines) {
  struct Case {
    uint32_t length, width;
  };
  const Case cases[] = {{66, 85}, {6600, 8500}, {110000, 85}};
  for (const Case &c : cases) {
    begin(c.length, c.width);
    uint32_t length = 0, width = 0;
    get_pagesize(&length, &width);
    EXPECT_EQ(length, 66u) << c.length;
    EXPECT_EQ(width, 85u) << c.length;
    EXPECT_EQ(env->env_page_length, 66) << "mirrored in the page environment";
    EXPECT_EQ(env->env_page_width, 85);
    rpt_prog_release();
  }
}

TEST_F(frame, TheWidthNeverShrinks) {
  begin(66, 132);
  set_pagesize(66, 80);
  EXPECT_EQ(rs->page_width, 132);
  set_pagesize(66, 200);
  EXPECT_EQ(rs->page_width, 200) << "a wider page still widens it";
}

TEST_F(frame, APageBeyondTheLimitIsRefusedWithAMessage) {
  begin(66, 85);
  set_pagesize(12000, 85);   // 120 lines
  set_pagesize(66, 500000);  // 5000 columns
  EXPECT_EQ(rs->page_length, 66);
  EXPECT_EQ(rs->page_width, 85);
  EXPECT_EQ(said("too large"), 2);
  // The page environment asking past the limit itself gets buffers of the limit.
  env->env_page_length = 120;
  env->env_page_width = 5000;
  pagesize();
  EXPECT_EQ(rs->page_length, rpt_max_lines);
  EXPECT_EQ(rs->page_width, rpt_max_columns);
  EXPECT_EQ(said("too large"), 3);
  rpt_prog_print(std::string(4100, 'x').c_str(), 0, 0, 0);
  EXPECT_EQ(row(0).size(), size_t(rpt_max_columns)) << "the row stays inside its buffer";
}

TEST_F(frame, ReportFontDefaultsWithoutAReportAndKeepsItsFieldsOnEmptyArguments) {
  char font[32] = "x";
  uint16_t size = 0;
  EXPECT_EQ(get_report_font(font, &size), 12);
  EXPECT_STREQ(font, "ARIAL");
  begin();
  set_report_font("COURIER NEW", 10, "Screen, ");
  set_report_font("", 0, "");
  EXPECT_EQ(get_report_font(font, &size), 10);
  EXPECT_STREQ(font, "COURIER NEW");
  EXPECT_STREQ(rs->output_name, "Screen, ");
  uint8_t record[60];
  env->page_no = 3;
  env->env_flags = 0x10802;
  get_pg_env_font(record);
  int32_t page;
  uint16_t flags, points;
  std::memcpy(&page, record, 4);
  std::memcpy(&flags, record + 4, 2);
  std::memcpy(&points, record + 6, 2);
  EXPECT_EQ(page, 3);
  EXPECT_EQ(flags, 0x0802);
  EXPECT_EQ(points, 10);
  EXPECT_STREQ(reinterpret_cast<const char *>(record + 8), "COURIER NEW");
}

TEST_F(frame, TextWidthIsInPositionUnitsWithTwoDecimals) {
  begin();
  rs->dpi_x = 100;
  // Five visible characters are 50 pixels: half an inch, five characters at 10 an inch.
  struct Case {
    uint32_t flags, width;
  };
  const Case cases[] = {{0, 500}, {env_inch_units, 5000}, {env_metric_units, 12820}};
  for (const Case &c : cases) {
    env->env_flags = c.flags;
    EXPECT_EQ(len_text("{{b}}Total"), c.width) << c.flags;
  }
  rpt_prog_release();
  EXPECT_EQ(len_text("Total"), 0u) << "no report";
}

}  // namespace
