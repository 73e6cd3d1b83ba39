// Composing the layout page without a device: the header-item table, the body lines kept in
// rg_big for the generator, the row of the data line, the texts drawn per row and the pan of a
// drag step.
#include <gtest/gtest.h>

#include "layout.h"
#include "rptforms.h"

namespace {

rg_view wide_view() {
  rg_view v;
  v.cols = 120;
  v.rows = 35;
  return v;
}

std::string visible_marks(std::string s) {
  for (char &c : s)
    if (c == '\xFE') c = '|';
  return s;
}

// A form of header rows (row, column, data, mask) and body columns (column, mask, title).
struct column {
  const char *col, *mask, *title;
};
rg_form_lines form_of(const char *width, std::vector<std::array<const char *, 4>> header,
                      std::vector<column> body) {
  rg_form_lines f;
  f.prompts[18] = {width};
  for (const auto &h : header) {
    f.prompts[34].push_back(h[0]);
    f.prompts[35].push_back(h[1]);
    f.prompts[36].push_back(h[2]);
    f.prompts[38].push_back(h[3]);
  }
  for (const column &c : body) {
    f.prompts[40].push_back(c.col);
    f.prompts[46].push_back(c.mask);
    f.prompts[49].push_back(c.title);
  }
  return f;
}

std::vector<std::string> texts_of(const rg_layout &l) {
  std::vector<std::string> out;
  for (const rg_row_text &t : l.texts)
    out.push_back(std::to_string(t.row) + "@" + std::to_string(t.x) + " " + t.text);
  return out;
}

TEST(LayoutCompose, FixtureFormsGiveTheirBodyLinesHeaderTablesAndRows) {
  struct Case {
    const char *what;
    rg_form_lines form;
    std::string big;
    std::vector<rg_header_item> header;
    int16_t title_row, title_col, data_row;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"a column with column text 0 is left out",
       form_of("80", {{"1", "1", "TITLE BAR", ""}},
               {{"1", "######", "Item"}, {"0", "xx", "Gone"}, {"10", "~", "Name"}}),
       "{{x0}}######{{x9,l0}}~|{{x0}}Item{{x9}}Name||",
       {},
       1,
       1,
       3,
       {"2@20 {{x0}}Item{{x72}}Name", "3@20 {{x0}}1xxxxx{{x72,l0}}2"}},
      {"a column without title but with a mask is shown",
       form_of("80", {{"2", "5", "title bar", ""}}, {{"3", "'    '", ""}}),
       "{{x2}}'    '|||",
       {},
       2,
       5,
       3,
       {"3@52 {{x16}}1xxxxx"}},
      {"without a title bar no titles are drawn; the data line follows the last header row",
       form_of("80", {{"1", "1", "", "Weekly"}, {"4", "L", "", "Sales"}}, {{"1", "###", "Qty"}}),
       "{{x0}}###|||",
       {{1, 1, 'A', 1}, {4, 1, 'L', 2}},
       5,
       1,
       5,
       {"1@20 {{x0}}Weekly", "4@20 {{x0}}Sales", "5@20 {{x0}}1xx"}},
      {"L, L and C at one row give two texts",
       form_of("80", {{"1", "L", "", "Acme"}, {"1", "L", "", "Co"}, {"1", "C", "", "REPORT"}}, {}),
       "|||",
       {{1, 1, 'L', 1}, {1, 1, 'L', 2}, {1, 1, 'C', 3}},
       2,
       1,
       2,
       {"1@20 {{x0}}Acme Co", "1@20 {{cn324}}REPORT"}},
      {"a 200-column page whose title bar starts at column 400 starts at 314",
       form_of("200", {{"1", "400", "TITLE BAR", ""}}, {{"1", "##", "No"}}),
       "{{x0}}##|{{x0}}No||",
       {},
       1,
       314,
       3,
       {}},
  };
  for (const Case &c : cases) {
    const rg_layout l = rg_compose(c.form, wide_view(), false);
    EXPECT_EQ(visible_marks(l.big), c.big) << c.what;
    EXPECT_EQ(l.header, c.header) << c.what;
    EXPECT_EQ(l.title_row, c.title_row) << c.what;
    EXPECT_EQ(l.title_col, c.title_col) << c.what;
    EXPECT_EQ(l.data_row, c.data_row) << c.what;
    if (!c.texts.empty()) {
      EXPECT_EQ(texts_of(l), c.texts) << c.what;
    }
  }
}

// The header routine prints on a page of W = the page width, at least 80, columns: a centred
// text on the middle, a right one ending with column W, a centred line of N columns from
// (W - N) / 2, a right one ending with column W. The page shows them there.
TEST(LayoutCompose, HeaderItemsPlacedByALetterStandWhereTheProgramPrintsThem) {
  struct Case {
    const char *width, *col, *mask;
    int16_t col_offset;
    const char *text;
  };
  const Case cases[] = {
      {"80", "C", "Sales by region", 0, "{{cn324}}Sales by region"},
      {"", "C", "Sales by region", 0, "{{cn324}}Sales by region"},
      {"60", "C", "REPORT", 0, "{{cn324}}REPORT"},
      {"120", "C", "REPORT", 0, "{{cn484}}REPORT"},
      {"80", "C", "REPORT", 10, "{{cn244}}REPORT"},
      {"", "R", "Page ###", 0, "{{r640}}Page xxx"},
      {"120", "R", "Page ###", 0, "{{r960}}Page xxx"},
      {"", "L", "Acme", 0, "{{x0}}Acme"},
      {"80", "C", "LINE(20)", 0, "{{x240}}{{v6,hl160,.05}}"},
      {"80", "C", "LINE(20)", 10, "{{x160}}{{v6,hl160,.05}}"},
      {"80", "R", "doubleline(10)", 0, "{{x560}}{{v5,hl80,.05}}{{x0,v2,hl80,.05}}"},
  };
  for (const Case &c : cases) {
    rg_view v = wide_view();
    v.col_offset = c.col_offset;
    const rg_layout l = rg_compose(form_of(c.width, {{"1", c.col, "", c.mask}}, {}), v, false);
    EXPECT_EQ(texts_of(l), std::vector<std::string>{std::string("1@20 ") + c.text})
        << c.width << " " << c.col << " " << c.mask << " " << c.col_offset;
  }
}

TEST(LayoutCompose, PositionBlocksFollowJustificationAndHotSpots) {
  rg_form_lines f = form_of("80", {{"1", "1", "TITLE BAR", ""}},
                            {{"12", "##/##/####", "Date"}, {"30", "'      '", ""}});
  f.prompts[47] = {"R", "C"};
  f.prompts[48] = {"", "Y"};
  f.prompts[50] = {"C", ""};
  const rg_layout l = rg_compose(f, wide_view(), false);
  // Right: every field ends at column + width - 2; centred on the mask's middle; the hot spot
  // opens a brace after the block and closes it at the end of the column.
  EXPECT_EQ(l.data_line, "{{r19}}##/{{r19}}##/{{r19}}####{{cn32}}~{'      '}");
  EXPECT_EQ(l.titles[0], "{{cn15}}Date");
}

TEST(LayoutCompose, HeaderMarkupIsInPixelsAndLinesBecomeRules) {
  EXPECT_EQ(rg_markup_pixels("{{x2.5,hl10,v1,bx1,2,3,4,vl2}}ab", 1),
            "{{x12,hl80,.05,v14,bx0,28,24,56,vl28,.1}}ab");
  // A given thickness stays; lengths do not move with the scroll, positions do.
  EXPECT_EQ(rg_markup_pixels("{{h=3,hl2,.2}}", 2), "{{h=8,hl16,.2}}");
  EXPECT_EQ(rg_line_mask("  doubleline(10) ", 2), "{{v5,hl64,.05}}{{x0,v2,hl64,.05}}");
  EXPECT_EQ(rg_line_mask("Line(4)", 0), "{{v6,hl32,.05}}");
  EXPECT_EQ(rg_line_mask("singleline(3)", 9), "{{v6,hl0,.05}}");
  EXPECT_EQ(rg_line_mask("Total", 0), "");
  EXPECT_EQ(rg_hundredths(1150), "11.5");
  EXPECT_EQ(rg_hundredths(-205), "-2.05");
  EXPECT_EQ(rg_visible_width("<<s=12>>####<<s=>>"), 4);
}

TEST(LayoutCompose, ScrolledViewsShowOnlyTheirRowsAndAPageLeftOfTheViewComposesNothing) {
  rg_form_lines f =
      form_of("40", {{"1", "1", "TITLE BAR", ""}, {"9", "L", "", "Far"}}, {{"1", "###", "Qty"}});
  rg_view v = wide_view();
  v.rows = 5;
  v.row_offset = 1;
  rg_layout l = rg_compose(f, v, false);
  // Rows 2 to 5 show: the title on row 2; the header item of row 9 and the data line after it
  // (row 10) lie below the view.
  EXPECT_EQ(texts_of(l), (std::vector<std::string>{"2@20 {{x0}}Qty"}));
  EXPECT_EQ(l.data_row, 10);
  v = wide_view();
  v.col_offset = 100;
  l = rg_compose(f, v, false);
  EXPECT_FALSE(l.body_composed);
  EXPECT_EQ(l.big, "");
  // A title bar at column 314 under a scroll of 310 columns: the body box starts at column 4 of
  // the view and the lines inside it are not moved by the scroll a second time; scrolled past
  // the title bar the box stays at the view's first column and the lines move by the rest.
  f = form_of("200", {{"1", "400", "TITLE BAR", ""}}, {{"1", "##", "No"}, {"5", "###", "Qty"}});
  v = wide_view();
  v.col_offset = 310;
  EXPECT_EQ(texts_of(rg_compose(f, v, false)),
            (std::vector<std::string>{"2@44 {{x0}}No{{x32}}Qty", "3@44 {{x0}}1x{{x32}}2xx"}));
  v.col_offset = 320;
  EXPECT_EQ(texts_of(rg_compose(f, v, false)),
            (std::vector<std::string>{"2@20 {{x-56}}No{{x-24}}Qty", "3@20 {{x-56}}1x{{x-24}}2xx"}));
}

TEST(LayoutCompose, SubtotalsTakeTheirRowsAndOnlyTheShownOneDrawsItsItems) {
  rg_form_lines f = form_of("80", {{"1", "1", "TITLE BAR", ""}}, {{"1", "####", "Qty"}});
  // Subtotal 1 is shown (prompt 53) with one item one row below its separator; subtotal 2 is
  // packed in the store with an item two rows below.
  f.prompts[53] = {"1"};
  f.prompts[54] = {"1\xFE...",
                   "2\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE"
                   "2\xFE"
                   "5\xFE\xFE\xFE\xFE\xFE$$###\xFE\xFE"};
  f.prompts[70] = {"1"};
  f.prompts[71] = {"5"};
  f.prompts[76] = {"####"};
  const rg_layout l = rg_compose(f, wide_view(), false);
  EXPECT_EQ(l.data_row, 3);
  // Separator 4 with the shown item on row 5; separator 6 with its item two rows below.
  EXPECT_EQ(l.last_row, 8);
  EXPECT_EQ(texts_of(l), (std::vector<std::string>{
                             "2@20 {{x0}}Qty", "3@20 {{x0}}1xxx",
                             "4@20 {{v6,hl112,.05}}{{v-6}}Subtotal 1{{v6,hl4480,.05}}{{v-6}}",
                             "5@20 {{x32}}1xxx",
                             "6@20 {{v6,hl112,.05}}{{v-6}}Subtotal 2{{v6,hl4480,.05}}{{v-6}}"}));
}

TEST(LayoutPan, DraggingStopsAtTheRightLimitAndAtRowZero) {
  struct Case {
    int16_t mouse_x, mouse_y, col, row;
    int16_t want_col, want_row;
    bool moved;
  };
  const Case cases[] = {
      {100 - 80, 100, 4915, 0, 4920, 0, true},  // 10 columns right of the origin's left: held
      {100 + 16, 100 + 28, 5, 1, 3, 0, true},   // down past the top: row 0
      {100 + 7, 100 + 13, 5, 5, 5, 5, false},   // less than a cell: nothing moves
      {100 - 8, 100, 0, 0, 1, 0, true},
  };
  for (const Case &c : cases) {
    int16_t dx = 100, dy = 100, col = c.col, row = c.row;
    EXPECT_EQ(rg_pan_step(c.mouse_x, c.mouse_y, &dx, &dy, &col, &row), c.moved);
    EXPECT_EQ(col, c.want_col);
    EXPECT_EQ(row, c.want_row);
  }
}

}  // namespace
