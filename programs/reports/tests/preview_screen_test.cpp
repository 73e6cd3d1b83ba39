// The preview of a screen report in the host, headless: a function key of a screen runs a
// report to the screen; the preview takes the screen's keys through its key queue, as the
// window gives them, and its pictures show what it moved to.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/global_block.h"
#include "common/rptrun.h"
#include "host/session.h"
#include "platform/ui/keys.h"
#include "programs/reports/tests/launcher_screen.h"
#include "pws.h"
#include "report/rptrun/preview.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/run.h"
#include "rt/scriptfn.h"
#include "rt/sysbase.h"
#include "testsupport/png_image.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"

namespace {

namespace fs = std::filesystem;

const std::string launcher = launcher_screen(9392, {"short_report", "long_report"});

// A report to the screen of pages pages of lines lines ("p<page> l<line>", filled up to the
// page's 40 columns when wide), rows rows shown; it ends when the preview is left.
std::atomic<std::thread::id> report_thread;  // the thread the last report ran on
void run_report(int pages, int lines, int rows, bool wide = false, uint32_t flags = 0) {
  report_thread = std::this_thread::get_id();
  rpt_state *rs = rpt_prog_begin(64 * 1024, nullptr, nullptr);
  if (!rs) return;
  set_pagesize(uint32_t(lines), 40);
  rpt_env_of(rs)->env_flags = env_no_col0_code | env_fixed_pitch | flags;
  rs->to_screen = 1;
  rs->preview_rows = uint8_t(rows);
  for (int p = 1; p <= pages; ++p) {
    for (int l = 0; l < lines; ++l) {
      std::string text = "p" + std::to_string(p) + " l" + std::to_string(l);
      if (wide) text.resize(40, '=');
      rpt_prog_print(text.c_str(), rpt_kind_row_col, uint16_t(l), 0);
    }
    if (p < pages) rm_rprint(0, 1);
  }
  rpt_prog_end();
  rpt_prog_release();
}
int32_t short_report(const char *) {
  run_report(1, 4, 8);
  return 0;
}
int32_t long_report(const char *) {
  run_report(3, 10, 6);
  return 0;
}
int32_t wide_report(const char *) {
  run_report(1, 10, 6, true);
  return 0;
}
// A report whose output may not go anywhere else (env_flags 0x4).
int32_t kept_report(const char *) {
  run_report(3, 10, 6, false, 0x4);
  return 0;
}
// A report whose page header's two lines are locked above the rows: three pages of 10 lines.
void two_titles(rpt_state *, int32_t section, void *) {
  if (section != 0) return;
  rpt_prog_print("Title one", rpt_kind_col, 0, 0);
  rpt_prog_print("Title two", rpt_kind_col, 0, 0);
}
int32_t titled_report(const char *) {
  rpt_state *rs = rpt_prog_begin(64 * 1024, two_titles, nullptr);
  if (!rs) return 1;
  set_pagesize(10, 40);
  rpt_env_of(rs)->env_flags = env_no_col0_code | env_fixed_pitch;
  rpt_prog_sections(1, 0, 0);
  rs->to_screen = 1;
  rs->locked_titles = 1;
  for (int p = 1; p <= 3; ++p) {
    for (int l = 2; l < 10; ++l) {
      const std::string text = "p" + std::to_string(p) + " l" + std::to_string(l);
      rpt_prog_print(text.c_str(), rpt_kind_row_col, uint16_t(l), 0);
    }
    if (p < 3) rm_rprint(0, 1);
  }
  rpt_prog_end();
  rpt_prog_release();
  return 0;
}
// A global function key's function: where it ran, and the preview's list prompt then.
std::atomic<int> global_runs{0};
std::atomic<std::thread::id> global_thread;
int32_t global_key(const char *) {
  global_thread = std::this_thread::get_id();
  ++global_runs;
  return 1;
}
const sb_export probe_exports[] = {
    {1, "short_report", short_report},   {2, "long_report", long_report},
    {3, "wide_report", wide_report},     {4, "kept_report", kept_report},
    {5, "titled_report", titled_report}, {6, "global_key", global_key}};

// A report program that F2 of its screen runs by name; to the screen unless a destination was
// set up before it ran (the spreadsheet export runs it so).
int32_t sheet_report(const char *) {
  rpt_state *rs = rpt_prog_begin(64 * 1024, nullptr, nullptr);
  if (!rs) return 1;
  set_pagesize(10, 40);
  rpt_env_of(rs)->env_flags = env_no_col0_code | env_fixed_pitch;
  if (!rs->to_file) rs->to_screen = 1;
  rs->preview_rows = 6;
  for (int p = 1; p <= 2; ++p) {
    for (int l = 0; l < 10; ++l) {
      const std::string text = "p" + std::to_string(p) + " l" + std::to_string(l);
      rpt_prog_print(text.c_str(), rpt_kind_row_col, uint16_t(l), 0);
    }
    if (p < 2) rm_rprint(0, 1);
  }
  rpt_prog_end();
  rpt_prog_release();
  return 0;
}
// The screen whose F2 entry runs sheet_report, as report screens run their report.
const std::string sheet_launcher = R"(screen Launcher
number 9393
libraries probe
when (key:312) #1,73,0 "sheet_report"
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
)";

std::string export_path;  // the file the "printtoexcel" pop-up names
void name_export(PWS *, const char *, rpt_popup *a) {
  std::snprintf(a->path, sizeof a->path, "%s", export_path.c_str());
  a->done = 1;
}

class preview_screen : public ::testing::Test {
 protected:
  void SetUp() override {
    msg_log_clear();
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", probe_exports, 6), sb_ok);
    char name[] = "/tmp/vanta_preview_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    const char *sources[] = {screen_source().c_str()};
    ASSERT_EQ(session_make_company(folder_.c_str(), "ACME", sources, 1), session_ok)
        << msg_log_text(0);
    session_options o{};
    o.company = folder_.c_str();
    ASSERT_EQ(session_start(&o, &s_), session_ok) << msg_log_text(0);
    ASSERT_EQ(session_open(s_, "Launcher", &w_), session_ok) << msg_log_text(0);
  }
  void TearDown() override {
    if (s_) {
      EXPECT_EQ(session_stop(s_), 0);
    }
    sb_unregister_exports(lib_probe);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  virtual const std::string &screen_source() const { return launcher; }
  // A key, then the picture of the screen once it waits again.
  png_image key(uint16_t code, const char *shot) {
    EXPECT_EQ(session_key(s_, w_, code), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
    const std::string path = folder_ + "/" + shot + ".png";
    EXPECT_EQ(session_screenshot(s_, w_, path.c_str()), session_ok);
    return png_image(path);
  }
  // Rows of the picture's first text band that are not white.
  static int inked(const png_image &p, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom && y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.at(x, y) != 0xFFFFFF) {
          ++n;
          break;
        }
    return n;
  }

  std::string folder_;
  session *s_ = nullptr;
  PWS *w_ = nullptr;
  ScriptGuard guard_;
};

TEST_F(preview_screen, AShortReportDoesNotScroll) {
  const png_image shown = key(ui_key_f1 + 2, "shown");
  ASSERT_GT(shown.width, 0);
  rpt::preview_seen s = rpt::preview_seen_of(w_);
  ASSERT_TRUE(s.running);
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.rows[0], "p1 l0");
  EXPECT_GT(inked(shown, 0, shown.height / 8), 0) << "the first row is drawn";
  for (uint16_t code : {ui_key_down, ui_key_page_down, ui_key_end}) {
    const png_image after = key(code, "after");
    EXPECT_EQ(after.px, shown.px) << "key " << code << " moved a report that fits";
  }
  key(ui_key_escape, "left");
  EXPECT_FALSE(rpt::preview_seen_of(w_).running);
}

TEST_F(preview_screen, EndShowsTheLastRows) {
  const png_image first = key(ui_key_f1 + 3, "first");
  const png_image end = key(ui_key_end, "end");
  rpt::preview_seen s = rpt::preview_seen_of(w_);
  EXPECT_EQ(s.top_line, 24);
  ASSERT_EQ(s.rows.size(), 6u);
  EXPECT_EQ(s.rows.back(), "p3 l9");
  EXPECT_EQ(s.status, "Page 3");
  EXPECT_NE(end.px, first.px);
  const png_image home = key(ui_key_home, "home");
  EXPECT_EQ(home.px, first.px) << "Home draws the first rows as they were first drawn";
  key(ui_key_escape, "left");
}

TEST_F(preview_screen, TabMovesTheViewSidewaysAndBack) {
  const png_image first = key(ui_key_f1 + 3, "first");
  const png_image right = key(ui_key_tab, "right");
  EXPECT_NE(right.px, first.px) << "the rows' first columns are gone";
  const png_image back = key(443, "back");
  EXPECT_EQ(back.px, first.px);
  const png_image left = key(ui_key_left, "left_at_0");
  EXPECT_EQ(left.px, first.px) << "nothing left of the first column";
  key(ui_key_escape, "left");
}

class preview_sheet : public preview_screen {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_register_program("sheet_report", sheet_report), run_ok);
    preview_screen::SetUp();
    rpt_set_popup_runner(name_export);
    export_path = folder_ + "/sheet.htm";
    // The numbered file the export names first is made there, not among the user's documents.
    setenv("XDG_DOCUMENTS_DIR", folder_.c_str(), 1);
    // The finished export is shown by a program that does nothing.
    ASSERT_EQ(acc_station_set("EXCEL PATH", "/bin/true"), 0);
  }
  void TearDown() override {
    preview_screen::TearDown();
    unsetenv("XDG_DOCUMENTS_DIR");
    rpt_set_popup_runner(nullptr);
    run_unregister_program("sheet_report");
  }
  const std::string &screen_source() const override { return sheet_launcher; }
};

TEST_F(preview_sheet, F10ExportsTheReportTheScreenRanAndThePreviewStays) {
  key(ui_key_f1 + 1, "shown");  // F2 runs the report
  rpt::preview_seen s = rpt::preview_seen_of(w_);
  ASSERT_TRUE(s.running);
  for (int i = 0; i < 2500 && !s.spooled; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    s = rpt::preview_seen_of(w_);
  }
  ASSERT_TRUE(s.spooled);
  const png_image down = key(ui_key_page_down, "down");
  const png_image after = key(ui_key_f1 + 9, "after");
  std::ifstream in(export_path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("p1 l0"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("p2 l9"), std::string::npos) << text.str();
  s = rpt::preview_seen_of(w_);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.top_line, 6);
  EXPECT_EQ(after.px, down.px) << "the preview shows what it showed before";
  key(ui_key_escape, "left");
}

// A screen with a report area ("@r") and its two scroll bars after it.
const std::string area_launcher = R"(screen Launcher
number 9394
libraries probe
when (key:314) probe,long_report
when (key:315) probe,wide_report
when (key:316) probe,kept_report
when (key:317) probe,titled_report
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
prompt @R
  patch 10 40 150 160
  mask 10 40 150 160
prompt HBAR
  text " "
  picture " "
  patch 10 200 150 16
  patch-edges 16 0 16 0
  mask 26 200 20 16
  mask-colours 0x80004C000000
  flags hscroll
prompt VBAR
  text " "
  picture " "
  patch 160 40 16 160
  patch-edges 16 16 0 0
  mask 160 56 16 20
  mask-colours 0x80004C000000
  flags vscroll
prompt @S
  patch 10 230 150 16
  mask 10 230 150 16
)";

class preview_area : public preview_screen {
 protected:
  const std::string &screen_source() const override { return area_launcher; }
  png_image shot(const char *name) {
    const std::string path = folder_ + "/" + name + ".png";
    EXPECT_EQ(session_screenshot(s_, w_, path.c_str()), session_ok);
    return png_image(path);
  }
  // The preview once the whole report is spooled and its rows are the area's lines (from then
  // on they are).
  rpt::preview_seen spooled_preview() {
    rpt::preview_seen s = rpt::preview_seen_of(w_);
    for (int i = 0; i < 5000 && !(s.running && s.spooled && s.list_prompt); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      s = rpt::preview_seen_of(w_);
    }
    return s;
  }
  // The pixels of a box of the picture, row by row.
  static std::vector<uint32_t> box(const png_image &p, int left, int top, int right, int bottom) {
    std::vector<uint32_t> px;
    for (int y = top; y < bottom && y < p.height; ++y)
      for (int x = left; x < right && x < p.width; ++x) px.push_back(p.at(x, y));
    return px;
  }
};

TEST_F(preview_area, TheRowsStayInTheReportAreaAndTheBarFollowsThem) {
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  const png_image before = shot("before");
  ASSERT_GT(before.width, 330);
  const png_image first = key(ui_key_f1 + 3, "first");
  ASSERT_TRUE(rpt::preview_seen_of(w_).running);
  EXPECT_EQ(box(first, 0, 0, first.width, 40), box(before, 0, 0, before.width, 40))
      << "the screen above the report area stays";
  EXPECT_EQ(box(first, 0, 216, first.width, first.height),
            box(before, 0, 216, before.width, before.height))
      << "the screen below the bars stays";
  EXPECT_GT(inked(first, 40, 60), 0) << "the first row is drawn in the area";
  EXPECT_EQ(box(first, 176, 40, first.width, 216), box(before, 176, 40, before.width, 216))
      << "nothing is drawn right of the vertical bar";
  const std::vector<uint32_t> bar_first = box(first, 160, 56, 176, 184);
  const png_image end = key(ui_key_end, "end");
  EXPECT_NE(box(end, 160, 56, 176, 184), bar_first) << "the thumb went down";
  const png_image home = key(ui_key_home, "home");
  EXPECT_EQ(box(home, 160, 56, 176, 184), bar_first) << "the thumb came back";
  EXPECT_EQ(box(home, 10, 40, 160, 200), box(first, 10, 40, 160, 200));
  const std::vector<uint32_t> hbar_first = box(home, 26, 200, 160, 216);
  const png_image right = key(ui_key_tab, "right");
  EXPECT_NE(box(right, 26, 200, 160, 216), hbar_first) << "the sideways thumb moved";
  const png_image back = key(443, "back");
  EXPECT_EQ(box(back, 26, 200, 160, 216), hbar_first);
  key(ui_key_escape, "left");
}

TEST_F(preview_area, AWideRowStopsAtTheAreasEdge) {
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  const png_image before = shot("before");
  const png_image first = key(ui_key_f1 + 4, "first");
  ASSERT_TRUE(rpt::preview_seen_of(w_).running);
  EXPECT_GT(inked(first, 40, 60), 0);
  EXPECT_EQ(box(first, 176, 40, first.width, 216), box(before, 176, 40, before.width, 216))
      << "the row is cut at the area's edge";
  key(ui_key_escape, "left");
}

// The report's rows become the lines of the report area once the whole report is spooled, as
// many as its depth holds; a line the user changes there goes into the report.
TEST_F(preview_area, TheRowsAreTheAreasLinesAndAChangedLineGoesIntoTheReport) {
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  key(ui_key_f1 + 3, "first");
  rpt::preview_seen s = spooled_preview();
  ASSERT_TRUE(s.running);
  EXPECT_EQ(s.preview_rows, 9) << "160 pixels deep at 16 a line, less the inset";
  ASSERT_EQ(s.rows.size(), 9u);
  key(ui_key_down, "down");
  s = rpt::preview_seen_of(w_);
  ASSERT_NE(s.list_prompt, 0);
  const auto line = [&](int16_t n) {
    const char *t = fld_text(w_->screen_data, int16_t(s.list_prompt), n);
    return std::string(t, std::strcspn(t, "\xFF"));
  };
  EXPECT_EQ(line(1), "p1 l1");
  EXPECT_EQ(line(9), "p1 l9");
  char title[64];
  EXPECT_STREQ(session_value(s_, w_, session_prompt(s_, w_, "@S"), 1, title, sizeof title), "")
      << "a report without title lines leaves the title prompt empty";
  ASSERT_EQ(fld_put(w_->screen_data, int16_t(s.list_prompt), 2, "p1 l2 changed"), fld_ok);
  w_->pws_flags1 |= pws1_value_changed;
  key(ui_key_down, "taken");
  s = rpt::preview_seen_of(w_);
  EXPECT_EQ(s.edits, 1);
  EXPECT_EQ(s.rows[0], "p1 l2 changed") << "read again from the report";
  EXPECT_EQ(s.rows[1], "p1 l3");
  key(ui_key_home, "home");
  s = rpt::preview_seen_of(w_);
  EXPECT_EQ(s.rows[2], "p1 l2 changed");
  key(ui_key_escape, "left");
}

TEST_F(preview_area, ADocumentThatMayNotBeRedirectedIsNotChanged) {
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  key(ui_key_f1 + 5, "first");
  rpt::preview_seen s = spooled_preview();
  ASSERT_NE(s.list_prompt, 0) << "running " << s.running << ", spooled " << s.spooled
                              << ", repaints " << s.repaints << ", keys " << s.keys;
  ASSERT_EQ(fld_put(w_->screen_data, int16_t(s.list_prompt), 1, "p1 l0 changed"), fld_ok);
  w_->pws_flags1 |= pws1_value_changed;
  key(ui_key_down, "refused");
  key(ui_key_up, "back");
  s = rpt::preview_seen_of(w_);
  EXPECT_EQ(s.edits, 0);
  EXPECT_EQ(s.rows[0], "p1 l0");
  EXPECT_GE(msg_log_find("This document can't be changed."), 0);
  key(ui_key_escape, "left");
}

// A screen whose report area stands on its second page: the preview shows that page.
const std::string paged_launcher = R"(screen Launcher
number 9395
libraries probe
when (key:314) probe,long_report
prompt NAME
  text "Name"
  patch 10 10 60 18
  picture "**********"
  mask 70 10 120 18
prompt @R
  page 2
  patch 10 40 150 160
  mask 10 40 150 160
)";

class preview_paged : public preview_area {
 protected:
  const std::string &screen_source() const override { return paged_launcher; }
};

TEST_F(preview_paged, TheReportAreasPageIsShown) {
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  EXPECT_EQ(w_->cur_page, 1);
  const png_image before = shot("before");
  const png_image first = key(ui_key_f1 + 3, "first");
  const rpt::preview_seen s = rpt::preview_seen_of(w_);
  ASSERT_TRUE(s.running);
  EXPECT_EQ(w_->cur_page, 2);
  EXPECT_EQ(s.preview_rows, 9);
  EXPECT_GT(inked(first, 40, 60), 0) << "the first row is drawn in the area";
  EXPECT_NE(box(first, 70, 10, 190, 28), box(before, 70, 10, 190, 28))
      << "the first page's prompt is gone";
  key(ui_key_escape, "left");
}

// The page header's lines locked above the report's rows: they stay while the rows move.
TEST_F(preview_area, LockedTitleLinesStayAboveTheRows) {
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  const png_image first = key(ui_key_f1 + 6, "first");
  rpt::preview_seen s = rpt::preview_seen_of(w_);
  ASSERT_TRUE(s.running);
  EXPECT_EQ(s.titles, (std::vector<std::string>{"Title one", "Title two"}));
  EXPECT_EQ(s.preview_rows, 7) << "the area's depth less two title lines of 16 pixels";
  EXPECT_GT(inked(first, 40, 56), 0) << "the first title line";
  const png_image down = key(ui_key_page_down, "down");
  s = rpt::preview_seen_of(w_);
  EXPECT_EQ(s.top_line, 7);
  EXPECT_EQ(s.titles.size(), 2u);
  EXPECT_EQ(box(down, 10, 40, 150, 72), box(first, 10, 40, 150, 72)) << "the titles stay";
  EXPECT_NE(box(down, 10, 72, 150, 200), box(first, 10, 72, 150, 200)) << "the rows moved";
  // Once the report is spooled the "@s" prompt's lines are the title lines, and "@r"'s the rows.
  s = spooled_preview();
  key(ui_key_page_up, "up");
  char line[64];
  const uint16_t titles = session_prompt(s_, w_, "@S"), rows = session_prompt(s_, w_, "@R");
  ASSERT_NE(titles, 0);
  EXPECT_STREQ(session_value(s_, w_, titles, 1, line, sizeof line), "Title one");
  EXPECT_STREQ(session_value(s_, w_, titles, 2, line, sizeof line), "Title two");
  s = rpt::preview_seen_of(w_);
  ASSERT_FALSE(s.rows.empty());
  EXPECT_EQ(session_value(s_, w_, rows, 1, line, sizeof line), s.rows[0]);
  key(ui_key_escape, "left");
}

// The view sideways moves by the report's pixels a column (dpi_x / 10): 96 pixels an inch at the
// preview's 78 percent are 74, so 7 pixels for one column and 14 for two.
TEST_F(preview_area, TheViewSidewaysMovesByTheReportsPixelsAColumn) {
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
  const auto right_edge = [](const png_image &p) {
    int edge = -1;
    for (int y = 40; y < 56; ++y)
      for (int x = 16; x < 140; ++x)
        if (p.at(x, y) != 0xFFFFFF) edge = std::max(edge, x);
    return edge;
  };
  const int first = right_edge(key(ui_key_f1 + 3, "first"));
  ASSERT_GT(first, 20);
  EXPECT_EQ(right_edge(key(ui_key_right, "one")), first - 7);
  EXPECT_EQ(right_edge(key(ui_key_left, "back")), first);
  key(ui_key_right, "one again");
  EXPECT_EQ(right_edge(key(ui_key_right, "two")), first - 14);
  key(ui_key_escape, "left");
}

}  // namespace

// F12 is a global function key of the process; the task box is 327.
class preview_keys : public preview_area {
 protected:
  void SetUp() override {
    preview_area::SetUp();
    ASSERT_NO_FATAL_FAILURE(set_global_function_keys("when (key:322) probe,global_key"));
    global_runs = 0;
  }
  void TearDown() override {
    clear_global_function_keys();
    preview_area::TearDown();
  }
};

TEST_F(preview_keys, AGlobalFunctionKeyRunsOnTheReportsThreadAndThePreviewGoesOn) {
  key(ui_key_f1 + 3, "shown");
  ASSERT_TRUE(spooled_preview().running);
  const png_image down = key(ui_key_page_down, "down");
  const int32_t rows = rpt::preview_seen_of(w_).preview_rows;
  ASSERT_GT(rows, 0);
  const png_image after = key(ui_key_f1 + 11, "after");
  EXPECT_EQ(global_runs, 1);
  EXPECT_EQ(global_thread.load(), report_thread.load())
      << "the screen's function and handler locks are the report's thread's";
  rpt::preview_seen s = rpt::preview_seen_of(w_);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.top_line, rows);
  EXPECT_EQ(after.px, down.px) << "the rows are shown again as they were";
  key(ui_key_end, "end");
  EXPECT_EQ(rpt::preview_seen_of(w_).top_line, 30 - rows) << "the preview takes keys again";
  key(ui_key_escape, "left");
  EXPECT_FALSE(rpt::preview_seen_of(w_).running);
}

TEST_F(preview_keys, TheTaskBoxOpensOverThePreviewAndEscReturnsToIt) {
  key(ui_key_f1 + 3, "shown");
  ASSERT_TRUE(spooled_preview().running);
  const png_image down = key(ui_key_page_down, "down");
  const int32_t rows = rpt::preview_seen_of(w_).preview_rows;
  ASSERT_GT(rows, 0);
  const png_image box = key(327, "box");
  EXPECT_NE(box.px, down.px) << "the task box is drawn";
  const png_image back = key(ui_key_escape, "back");
  EXPECT_EQ(back.px, down.px) << "the rows are shown again where the box stood";
  rpt::preview_seen s = rpt::preview_seen_of(w_);
  ASSERT_TRUE(s.running) << "Esc left the task box, not the preview";
  EXPECT_EQ(s.top_line, rows);
  EXPECT_EQ(global_runs, 0);
  key(ui_key_end, "end");
  EXPECT_EQ(rpt::preview_seen_of(w_).top_line, 30 - rows);
  key(ui_key_escape, "left");
  EXPECT_FALSE(rpt::preview_seen_of(w_).running);
}
