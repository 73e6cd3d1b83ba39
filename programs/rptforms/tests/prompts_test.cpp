// The designer's prompt handlers and the launch-screen sample on the designer screen opened
// headless: the action codes, page stepping, header-item defaults, the database dot, the
// painted layout page against its golden picture, and the sample built from the form.
#include <filesystem>

#include "designer_fixture.h"
#include "testsupport/png_image.h"

namespace {

using namespace rg_test;

constexpr uint16_t key_f5 = 315, key_f7 = 317;

// 10 pixels per character outside markup.
int ten_per_char(const char *text, int n) {
  int w = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i] == '{' && i + 1 < n && text[i + 1] == '{') {
      const char *e = std::strstr(text + i + 2, "}}");
      if (e && e - text < n) {
        i = static_cast<int>(e - text) + 1;
        continue;
      }
    }
    w += 10;
  }
  return w;
}

TEST(PromptActions, CodesFoundAnywhereInTheTextSetTheirBits) {
  struct Case {
    const char *text;
    uint32_t mask;
  };
  const Case cases[] = {
      {"UCS,UNI,DC2", 0x200408}, {"NCR", 0x20000000}, {"DTEX", 0x80}, {"", 0}, {"ucs", 0},
      {"YN REQ", 0x240}};
  for (const Case &c : cases) EXPECT_EQ(rg_action_mask(c.text), c.mask) << c.text;
}

TEST(LaunchSample, DefaultsFramesAndTitles) {
  EXPECT_EQ(rg_sample_default("\"1500\""), "1500");
  EXPECT_EQ(rg_sample_default("LM SDATE 8 OF SYSTEM"), "") << "an expression shows no default";
  EXPECT_EQ(rg_sample_default("\""), "");
  // Three prompts: patches at rows 225, 250, 275, column 292, 140 x 25; masks at column 432,
  // 80 x 25.
  std::vector<rg_sample_box> boxes;
  for (int32_t row : {225, 250, 275}) {
    boxes.push_back({row, 292, 140, 25});
    boxes.push_back({row, 432, 80, 25});
  }
  const rg_sample_box f = rg_sample_frame(boxes);
  EXPECT_EQ(f.row, 200);
  EXPECT_EQ(f.col, 267);
  EXPECT_EQ(f.width, 270);
  EXPECT_EQ(f.depth, 125);
  // A title of exactly 200 pixels stays on one line under "Print Report".
  const std::string twenty(20, 'T');
  EXPECT_EQ(rg_title_patch(twenty, ten_per_char),
            "{{a=17A,c=black}}Print Report{{0,14,s=16,a=0127A,c=base}}{{s=16,a=0127A}}" + twenty);
  const std::string longer = "Monthly Sales By Region";
  const std::string two = rg_title_patch(longer, ten_per_char);
  EXPECT_EQ(two.find("{{a=17A,c=black}}Print Report{{76,-1,c=base,"), 0u) << two;
  EXPECT_NE(two.find("Region"), std::string::npos) << two;
}

class Prompts : public Designer {
 protected:
  int32_t call(const char *handler, uint16_t event = 0, uint16_t end_key = 0,
               PWS *target = nullptr) {
    PWS *t = target ? target : w_;
    scr_drive_hold hold(t);
    EXPECT_TRUE(hold.held());
    if (!hold.held()) return -1;
    t->pmt_ctl.exit_code = event;
    t->pmt_ctl.end_key = end_key;
    int32_t rc = 0;
    EXPECT_EQ(scr_drive_call(hold.get(), "rptforms", handler, nullptr, &rc), drive_ok) << handler;
    return rc;
  }
  void to_page(int page) {
    for (int k = 0; k < 8 && w_->cur_page != page; ++k) key(key_next_page);
    ASSERT_EQ(w_->cur_page, page);
  }
};

TEST_F(Prompts, NextPageOnTheLastLayoutPageAndOnTheFirstPaintsNothing) {
  open();
  to_page(4);
  rg().painted = 0;
  call("nextpage", 23);
  EXPECT_EQ(w_->cur_page, 4);
  EXPECT_EQ(rg().painted, 0) << "nothing painted";
  to_page(2);
  rg().painted = 0;
  call("nextpage", 24);
  EXPECT_EQ(w_->cur_page, 2);
  EXPECT_EQ(rg().painted, 0);
  // Within the layout pages the handler steps itself and paints.
  call("nextpage", 23);
  EXPECT_EQ(w_->cur_page, 3);
  EXPECT_EQ(rg().painted, 1);
  EXPECT_EQ(w_->pmt_ctl.exit_code, 1);
  leave();
}

TEST_F(Prompts, HeaderItemDataFillsAnEmptyRowAndColumnAndTheDotToggles) {
  open();
  to_page(2);
  put(36, 1, "$CUSTOMER NAME");
  {
    scr_drive_hold hold(w_);
    w_->cur_prompt = 36;
    w_->cur_line = 1;
  }
  {
    scr_drive_hold hold(w_);
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "rptforms", "chk_row_col", "x", &rc), drive_ok);
  }
  EXPECT_EQ(value(34), "1");
  EXPECT_EQ(value(35), "1");
  // The dot: green becomes gray and back.
  {
    scr_drive_hold hold(w_);
    w_->cur_prompt = 12;
    w_->cur_line = 1;
  }
  call("green_dot");
  EXPECT_EQ(value(12), "{{b=dot_gray,h1,v1,w=.115}}");
  {
    scr_drive_hold hold(w_);
    w_->cur_prompt = 12;
  }
  call("green_dot");
  EXPECT_EQ(value(12), rg_green_dot);
  EXPECT_EQ(w_->cur_prompt, 13);
  msg_script_answer("Y");
  leave();
}

// "titlebar" typed as a header item's data and Tab: the layout painted as the line is left
// already has its title bar there, and no header item drawn from its mask.
TEST_F(Prompts, ATypedTitleBarIsTheTitleBarOfThePaintThatLeavesIt) {
  open();
  to_page(2);
  put(34, 1, "3");
  put(35, 1, "1");
  click("D1", 1);
  keys("titlebar\t");
  EXPECT_EQ(value(36), "TITLE BAR");
  EXPECT_EQ(value(38), "TITLE BAR");
  EXPECT_EQ(rg().title_row, 3);
  EXPECT_TRUE(rg().header.empty());
  msg_script_answer("Y");
  leave();
}

TEST_F(Prompts, TheFileNameOpensAFormCreatesANewOneOrRefusesAPath) {
  std::filesystem::copy_file(std::string(RPTFORMS_GOLDEN) + "/plain.R$G", forms_ + "/plain.R$G");
  open();
  directory(forms_);
  auto name = [&](const char *text) {
    put(rg_pmt::file_name, 1, text);
    {
      scr_drive_hold hold(w_);
      w_->cur_prompt = rg_pmt::file_name;
      w_->cur_line = 1;
    }
    call("filename");
  };
  // An unchanged screen loads the form of that name (the extension typed is dropped).
  name("plain.old");
  EXPECT_EQ(value(rg_pmt::title), "Monthly Sales");
  // A name with a folder is refused before any path is made of it.
  name("../plain");
  EXPECT_GE(msg_log_find("The File Name must be a name alone"), 0);
  // No such file: the user is asked, and yes starts a new form.
  msg_script_expect("File does not exist - Create it", "Y");
  name("fresh");
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_EQ(value(rg_pmt::mode), "Add:");
  // Changed, and the file exists: no keeps the screen and says the file will be replaced.
  rg().changed = 1;
  msg_script_expect("That file exists. Retrieve it", "N");
  name("plain");
  EXPECT_EQ(msg_script_pending(), 0);
  EXPECT_GE(msg_log_find("This report will replace existing one."), 0);
  msg_script_answer("Y");
  leave();
}

// The fixture forms of the layout page, each painted headless and compared with its golden
// picture inside the view's rectangle (the clock above it changes).
struct painted_form {
  const char *golden;  // file under tests/golden
  int page;            // 2 and 3 show the view "W1", 4 "W2"
  std::vector<std::pair<uint16_t, const char *>> values;
  int16_t col_offset, row_offset;
  int16_t data_row;
};

const painted_form painted_forms[] = {
    // Header items left and right, a title bar at row 3, three body columns with split titles.
    {"layout_page.png",
     2,
     {{18, "80"},
      {34,
       "1\xFF"
       "1\xFF"
       "3"},
      {35,
       "L\xFF"
       "R\xFF"
       "1"},
      {36, "\xFF\xFFTITLE BAR"},
      {38, "ACME SEED CO.\xFFPage ###\xFF"},
      {40,
       "1\xFF"
       "12\xFF"
       "40"},
      {46, "######\xFF'                    '\xFF$$###.##"},
      {47, "\xFF\xFFR"},
      {49,
       "Item\\Number\xFF"
       "Description\xFF"
       "Amount"}},
     0,
     0,
     6},
    // No title bar: no titles, the data line after the last header row; L, L and C at one row
    // (two texts), an item at a numeric column, a double line; a column with column text 0 is
    // left out and a column without title shows its mask.
    {"layout_no_title_bar.png",
     3,
     {{18, "60"},
      {34,
       "1\xFF"
       "1\xFF"
       "1\xFF"
       "2\xFF"
       "3"},
      {35,
       "L\xFF"
       "L\xFF"
       "C\xFF"
       "20\xFF"
       "1"},
      {36, "\xFF\xFF\xFF\xFF"},
      {38,
       "Weekly\xFFSales\xFFREPORT\xFF"
       "Dated ##/##/####\xFF"
       "DOUBLELINE(60)"},
      {40,
       "1\xFF"
       "0\xFF"
       "20"},
      {46,
       "'          '\xFF"
       "xx\xFF"
       "###,###.##"},
      {49, "Name\xFFGone\xFF"}},
     0,
     0,
     4},
    // A 200-column page whose title bar stands at column 400 starts at 314; the view scrolled
    // right to it and two rows down.
    {"layout_wide_scrolled.png",
     2,
     {{18, "200"},
      {34,
       "1\xFF"
       "4"},
      {35,
       "1\xFF"
       "400"},
      {36, "\xFFTITLE BAR"},
      {38, "Far left\xFF"},
      {40,
       "1\xFF"
       "30"},
      {46, "####\xFF'        '"},
      {49, "No\xFFName"}},
     310,
     2,
     6},
    // The subtotal page: subtotal 1 shown with an item one row below its separator, subtotal 2
    // taking its rows only.
    {"layout_subtotals.png",
     4,
     {{18, "80"},
      {34, "1"},
      {35, "1"},
      {36, "TITLE BAR"},
      {40, "1"},
      {46, "####"},
      {49, "Qty"},
      {53, "1"},
      {54,
       "1\xFE...\xFF"
       "2\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE"
       "2\xFE"
       "5\xFE\xFE\xFE\xFE\xFE$$###\xFE\xFE"},
      {70, "1"},
      {71, "5"},
      {76, "####"}},
     0,
     0,
     3},
};

TEST_F(Prompts, ThePaintedLayoutPageOfEachFixtureFormMatchesItsGoldenPicture) {
  for (const painted_form &form : painted_forms) {
    SCOPED_TRACE(form.golden);
    open();
    for (const auto &[p, v] : form.values) {
      scr_drive_hold hold(w_);
      fld_put(session_data(s_, w_), static_cast<int16_t>(p), 0, v);
    }
    to_page(form.page);
    {
      scr_drive_hold hold(w_);
      rg().col_offset = form.col_offset;
      rg().row_offset = form.row_offset;
    }
    call("paint_page");
    EXPECT_EQ(rg().data_row, form.data_row);
    const rg_view view = rg_current_view();
    EXPECT_EQ(view.cols, 120);
    EXPECT_EQ(view.col_offset, form.col_offset);
    const std::string shot = folder_ + "/" + form.golden;
    ASSERT_EQ(session_screenshot(s_, w_, shot.c_str()), session_ok);
    const std::string golden = std::string(RPTFORMS_GOLDEN) + "/" + form.golden;
    if (getenv("RPTFORMS_UPDATE_GOLDEN"))
      std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    const png_image got(shot), want(golden);
    ASSERT_GT(want.width, 0) << golden;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // The view's rectangle holds the page.
    int differ = 0;
    for (int y = view.top; y < view.top + 14 * view.rows && y < got.height; ++y)
      for (int x = view.left; x < view.left + 8 * view.cols && x < got.width; ++x)
        differ += got.at(x, y) != want.at(x, y);
    EXPECT_EQ(differ, 0);
    // The grid is there: the ruler's background.
    EXPECT_EQ(got.at(view.left + 280, view.top + 5), 0xDCECFFu);
    msg_script_answer("Y");
    leave();
  }
}

TEST_F(Prompts, TheSampleScreenShowsTheLaunchPromptsAndArrowKeysMoveThem) {
  open();
  put(8, 1, "Sales by discount");
  to_page(6);
  key(key_f7);
  EXPECT_EQ(value(105, 3), "275");
  EXPECT_EQ(value(118, 3), "UCS,UNI,DC2");
  EXPECT_EQ(value(121, 3), "\"1500\"");
  // The prompt-action text of the third prompt gives its mask.
  {
    scr_drive_hold hold(w_);
    w_->cur_prompt = 118;
    w_->cur_line = 3;
  }
  {
    scr_drive_hold hold(w_);
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "rptforms", "prompt_action", "UCS,UNI,DC2", &rc),
              drive_ok);
  }
  EXPECT_EQ(value(119, 3), std::to_string(0x200408));

  ASSERT_EQ(session_key(s_, w_, key_f5), session_ok);
  PWS *sample = nullptr;
  ASSERT_EQ(session_follow(s_, w_, session_wait_ms, &sample), session_ok);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(rg().sample_loaded, 1);
  memory_module *rec = sample->screen_rec;
  auto field = [&](int16_t f, int16_t e) { return std::string(rg_text_of(fld_text(rec, f, e))); };
  EXPECT_EQ(field(32, 35), "1500") << "the quoted default";
  EXPECT_EQ(field(32, 33), "") << "an expression shows no default";
  EXPECT_EQ(field(9, 32), "200");
  EXPECT_EQ(field(10, 32), "267");
  EXPECT_EQ(field(48, 32), "270");
  EXPECT_EQ(field(49, 32), "150");  // four prompts: rows 225 to 300
  EXPECT_NE(field(8, 3).find("Sales by discount"), std::string::npos);
  // The keys typed on the sample: its prompts take the arrow keys themselves. Ctrl-right moves
  // the current prompt's patch and mask one column; the form's patch and mask columns follow.
  auto typed = [&](uint16_t code) {
    ASSERT_EQ(session_key(s_, sample, code), session_ok);
    ASSERT_EQ(session_wait(s_, sample, session_wait_ms), session_idle);
  };
  ASSERT_EQ(session_wait(s_, sample, session_wait_ms), session_idle);
  const uint16_t first = sample->cur_prompt;
  ASSERT_GE(first, 33);
  const uint16_t line = static_cast<uint16_t>(first - 32);
  const std::string col = value(106, line), mask_col = value(111, line);
  typed(452);
  EXPECT_EQ(sample->cur_prompt, first) << "the prompt moved, the cursor stays";
  EXPECT_EQ(field(10, static_cast<int16_t>(first)), std::to_string(std::stoi(col) + 1));
  EXPECT_EQ(value(106, line), std::to_string(std::stoi(col) + 1));
  EXPECT_EQ(value(111, line), std::to_string(std::stoi(mask_col) + 1));
  const int32_t row0 = std::stoi(value(105, line)), mask_row0 = std::stoi(value(110, line));
  typed(453);  // Ctrl-up: patch and mask one row higher
  EXPECT_EQ(value(105, line), std::to_string(row0 - 1));
  EXPECT_EQ(value(110, line), std::to_string(mask_row0 - 1));
  const std::string row = value(105, line);
  typed(466);  // Alt-down: the mask alone one row lower
  EXPECT_EQ(value(110, line), std::to_string(std::stoi(row) + 1));
  EXPECT_EQ(value(105, line), row);
  // A plain arrow goes to the next prompt; what the editor would do with it is not done.
  typed(303);
  EXPECT_NE(sample->cur_prompt, first);
  // Esc ends the sample through its own entry (popscreen).
  ASSERT_EQ(session_keys(s_, sample, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, sample, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  EXPECT_EQ(rg().sample_wanted, 0);
  msg_script_answer("Y");
  leave();
}

}  // namespace
