// Line output snapshots from a small report program: position markup and its end code, the
// item kinds, centring, raw items, the page sections over several pages, the file layout with
// its export cell and CSV marks, and the line that is too long.
#include <string>

#include "report_fixture.h"

namespace {

using line_output = report_env;

TEST_F(line_output, ItemsGetTheirPositionCodeAndEndCode) {
  begin();
  struct Case {
    uint32_t flags;
    uint16_t col;
    const char *text;
    const char *row;
  };
  const Case cases[] = {
      {0, 5, "Hello", "{{x5.00}}Hello{{z}}"},   {0, 0, "Hi", "{{x0}}Hi{{z}}"},
      {env_no_col0_code, 0, "Hi", "Hi"},        {env_no_col0_code, 3, "Hi", "{{x3.00}}Hi"},
      {0, 0, "Name{{x0}}", "{{x0}}Name{{x0}}"},
  };
  for (const Case &c : cases) {
    rm_rprint(0, 0xFFFE);  // a fresh page
    env->env_flags = c.flags;
    rpt_prog_print(c.text, rpt_kind_col, 0, c.col);
    EXPECT_EQ(row(0), c.row) << c.text << " at " << c.col;
  }
}

TEST_F(line_output, KindsMoveTheRowAsTheyShould) {
  begin();
  rpt_prog_print("one", 0, 0, 0);
  EXPECT_EQ(env->cur_row, 1);
  rpt_prog_print("at 10", rpt_kind_row_col, 10, 4);
  EXPECT_EQ(env->cur_row, 1) << "a positioned row item leaves the row where it was";
  EXPECT_EQ(row(10), "{{x4.00}}at 10{{z}}");
  rpt_prog_print("left", rpt_mode_stay, 0, 0);
  rpt_prog_print("right", rpt_kind_col | rpt_mode_stay, 0, 30);
  EXPECT_EQ(env->cur_row, 1) << "stay keeps the row";
  EXPECT_EQ(row(1), "{{x0}}left{{z}}{{x30.00}}right{{z}}");
  EXPECT_EQ(env->cur_col, row(1).size()) << "and goes on after its last character";
}

TEST_F(line_output, FixedPitchRowsStayCharacterGrids) {
  begin();
  env->env_flags = env_fixed_pitch;
  rm_rprint(0, 0xFFFE);
  rpt_prog_print("{{b}}Bold", rpt_kind_col | rpt_mode_stay, 0, 2);
  rpt_prog_print("Next", rpt_kind_col, 0, 8);
  // Column 8 is counted in visible characters: the group before it takes no room.
  EXPECT_EQ(row(0), "  {{b}}Bold  Next");
  rpt_prog_print("{{i}}", rpt_kind_row_col, 0, 2);
  EXPECT_EQ(row(0), "  {{i}}{{b}}Bold  Next") << "markup pushes the row, never covers it";
}

TEST_F(line_output, RawItemsCopyExactlyTheirLength) {
  begin();
  const char text[] = "{{x9}}ab";
  rpt_prog_print_raw(text, 6);
  EXPECT_EQ(row(0), "{{x9}}");
  const char short_text[5] = {'a', 'b'};  // the rest of the length is NUL bytes
  rpt_prog_print_raw(short_text, 5);
  EXPECT_EQ(row(1), "ab") << "padded with blanks, no code, no end code";
}

TEST_F(line_output, CentredItemsMeasureInTheReportFont) {
  begin();
  env->centre_col = 40;
  rpt_prog_print("  Invoice  ", rpt_kind_centre, 0, 0);
  // Seven characters are 70 pixels, 7 columns at 10 an inch: the text starts half of them
  // left of column 40.
  EXPECT_EQ(row(0), "{{x36.50}}Invoice{{z}}");
  rpt_prog_print("Terms", rpt_kind_row_centre, 5, 0);
  EXPECT_EQ(row(5), "{{x37.50}}Terms{{z}}");
  EXPECT_EQ(env->cur_row, 1);
  env->env_flags = env_fixed_pitch;
  rm_rprint(0, 0xFFFE);
  rpt_prog_print("Invoice", rpt_kind_centre, 0, 0);
  EXPECT_EQ(row(0), std::string(37, ' ') + "Invoice") << "fixed pitch counts characters";
}

// Header two rows, footer one; the body ends at row 4 of a 6-row page.
struct sections_data {
  int headers = 0, footers = 0;
};
void sections(rpt_state *rs, int32_t section, void *data) {
  auto *d = static_cast<sections_data *>(data);
  pg_env *e = rpt_env_of(rs);
  if (section == 0) {
    ++d->headers;
    rpt_prog_print(("Page " + std::to_string(e->page_no)).c_str(), rpt_kind_col, 0, 1);
    rpt_prog_print("----", rpt_kind_col, 0, 1);
  } else if (section == 1) {
    ++d->footers;
    rpt_prog_print("Continued", rpt_kind_col, 0, 1);
  }
}

TEST_F(line_output, SectionsFrameEveryPage) {
  sections_data d;
  begin(6, 40, sections, &d);
  rs->body_lines = env->env_body_lines = 5;
  env->env_flags = env_no_col0_code | env_fixed_pitch;
  rpt_prog_sections(1, 2, 0);
  for (int i = 1; i <= 5; ++i) rpt_prog_print(("line " + std::to_string(i)).c_str(), 0, 0, 0);
  rpt_prog_end();
  ASSERT_EQ(pages.size(), 2u);
  const char *first[] = {" Page 1", " ----", "line 1", "line 2", "line 3", " Continued"};
  const char *second[] = {" Page 2", " ----", "line 4", "line 5", "", " Continued"};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(page_row(0, r), first[r]) << r;
    EXPECT_EQ(page_row(1, r), second[r]) << r;
  }
  EXPECT_EQ(d.headers, 2);
  EXPECT_EQ(d.footers, 2);
  EXPECT_EQ(env->page_no, 1u) << "the report's end starts the page count again";
  EXPECT_EQ(rs->lines_spooled, 12);
}

// A page header of more statements than the body printed before the page was full: the item
// that begins the next page keeps its own text.
void four_row_header(rpt_state *, int32_t section, void *) {
  if (section != 0) return;
  for (const char *t : {"Title", "Sub one", "Sub two", "Columns"}) rpt_prog_print(t, 0, 0, 0);
}

TEST_F(line_output, ALongHeaderLeavesTheItemThatBeganItsPage) {
  begin(8, 40, four_row_header, nullptr);
  rs->body_lines = env->env_body_lines = 6;
  env->env_flags = env_no_col0_code | env_fixed_pitch;
  rpt_prog_sections(1, 0, 0);
  for (int i = 1; i <= 3; ++i) rpt_prog_print(("line " + std::to_string(i)).c_str(), 0, 0, 0);
  rpt_prog_end();
  ASSERT_EQ(pages.size(), 2u);
  const char *second[] = {"Title", "Sub one", "Sub two", "Columns", "line 3", ""};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(page_row(0, r), r < 4 ? second[r] : "line " + std::to_string(r - 3)) << r;
    EXPECT_EQ(page_row(1, r), second[r]) << r;
  }
}

TEST_F(line_output, FileLayoutRegistersExportColumnsAsCellMarksOfAnExport) {
  begin();
  // An export: the groups become cell marks.
  rs->to_file = rs->to_spreadsheet = 1;
  rm_rprint(0, 0xFFFE);
  rpt_prog_print("{{X12,L5}}Totals due", 0, 0, 0);
  EXPECT_EQ(rs->col_pos[1], 13);
  EXPECT_EQ(rs->col_width[1], 5);
  EXPECT_EQ(rs->col_flags[1], rpt_col_left);
  EXPECT_EQ(row(0), std::string(12, ' ') + "[[\x01]]Total");
  // Markup that means nothing in a file goes; a right-aligned number lands by its end.
  rpt_prog_print("{{f=arial,s10,b}}Due{{R30}}12.50", 0, 0, 0);
  // The text follows its cell mark.
  EXPECT_EQ(row(1), "Due" + std::string(22, ' ') + "[[\x02]]12.50");
  EXPECT_EQ(rs->col_flags[2], rpt_col_right | rpt_col_number);
  rpt_prog_print("{{X13,L5}}Again", 0, 0, 0);
  EXPECT_EQ(rs->col_pos[3], 0) << "a column within one of a registered one is that one";
  EXPECT_EQ(row(2), std::string(13, ' ') + "[[\x01]]Again");
  // A plain text file: the items lay the text out in its columns, no cell marks among them.
  rs->to_spreadsheet = 0;
  rpt_prog_print("{{X4}}Due{{R30}}12.50", 0, 0, 0);
  EXPECT_EQ(row(3), "    Due" + std::string(18, ' ') + "12.50");
}

TEST_F(line_output, CsvCellsAreMarkedAndNoColumnPastTheHundredth) {
  begin(66, 400);
  rs->to_file = rs->to_csv = 1;
  rm_rprint(0, 0xFFFE);
  rpt_prog_print("{{X2}}  Widget", 0, 0, 0);
  EXPECT_EQ(row(0), "  [[\x01]]\xFEWidget\xFD");
  for (int n = 1; n < rpt_export_columns; ++n)
    rpt_prog_print(("{{X" + std::to_string(3 + 3 * n) + "}}c").c_str(), 0, 0, 0);
  EXPECT_EQ(rs->col_pos[rpt_export_columns], 3 + 3 * (rpt_export_columns - 1) + 1);
  rm_rprint(0, 0xFFFE);
  rpt_prog_print("{{X390}}last", 0, 0, 0);
  EXPECT_EQ(rs->col_pos[rpt_export_columns + 1], 0) << "no 101st column";
  EXPECT_EQ(row(0), std::string(390, ' ') + "\xFElast\xFD") << "no cell mark";
}

TEST_F(line_output, ALineTooLongIsCutAndSaidOncePerReport) {
  begin(66, 20);
  env->env_flags = env_fixed_pitch;
  rm_rprint(0, 0xFFFE);
  rpt_prog_print("abcdefghijklmnopqrstuvwxyz", 0, 0, 0);
  rpt_prog_print("ABCDEFGHIJKLMNOPQRSTUVWXYZ", rpt_kind_col, 0, 10);
  EXPECT_EQ(row(0), "abcdefghijklmnopqrst");
  EXPECT_EQ(row(1), "          ABCDEFGHIJ");
  EXPECT_EQ(said("Report line too long for page buffer!"), 1);
  ini_report();
  rpt_prog_print("abcdefghijklmnopqrstuvwxyz", 0, 0, 0);
  EXPECT_EQ(said("Report line too long for page buffer!"), 2) << "once for each report";
}

}  // namespace
