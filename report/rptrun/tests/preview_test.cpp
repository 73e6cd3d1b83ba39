// The preview of a report sent to the screen, driven by keys queued into the report's work
// space as the window would queue them: the page-printer thread runs it while the test goes
// on spooling pages.
#include "report/rptrun/preview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/global_block.h"
#include "common/library_ids.h"
#include "common/texts.h"
#include "input/entry.h"
#include "input/key_wait.h"
#include "platform/print/print_job.h"
#include "platform/ui/keys.h"
#include "pws.h"
#include "report_fixture.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/run.h"
#include "rt/scriptfn.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "screen/upper.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/screen_env.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"

namespace {

std::string popup_path;  // the file the test's "printtofile" pop-up names

void name_file(PWS *, const char *, rpt_popup *a) {
  std::snprintf(a->path, sizeof a->path, "%s", popup_path.c_str());
  a->done = 1;
}

// The report that the screen's F2 entry runs, run again by the spreadsheet export: three pages
// of 10 lines as spool() makes them, to the destination in force.
int sheet_runs = 0;
int32_t sheet_probe(const char *) {
  ++sheet_runs;
  rpt_state *rs = rpt_prog_begin(64 * 1024, nullptr, nullptr);
  if (!rs) return 1;
  set_pagesize(10, 40);
  rpt_env_of(rs)->env_flags = env_no_col0_code | env_fixed_pitch;
  for (int p = 1; p <= 3; ++p) {
    for (int l = 0; l < 10; ++l) {
      const std::string text = "p" + std::to_string(p) + " l" + std::to_string(l);
      rpt_prog_print(text.c_str(), rpt_kind_row_col, uint16_t(l), 0);
    }
    if (p < 3) rm_rprint(0, 1);
  }
  rpt_prog_end();
  rpt_prog_release();
  return 0;
}

// The printer set-up as the printers library makes it: it counts its calls and sets the page
// size of its printer (66 by 80) on the report, as its filing does.
int setups = 0;
int32_t fake_setup() {
  ++setups;
  set_pagesize(66, 80);
  return 1;
}

std::string file_text(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class preview : public report_env {
 protected:
  void SetUp() override {
    report_env::SetUp();
    ASSERT_EQ(up_store_load(settings_.path()), up_ok);
    acc_set_station_folder(settings_.path());
    rpt_set_popup_runner(name_file);
    popup_path = out_.file("pages.txt");
    // The numbered file an export names first is made there, not among the user's documents.
    setenv("XDG_DOCUMENTS_DIR", out_.path(), 1);
  }
  void TearDown() override {
    PWS *w = pws_preamble();
    if (rpt::preview_seen_of(w).running) inp_queue_key(w, ui_key_escape, 0);
    if (ender_.joinable()) {
      ender_.join();
      rs = nullptr;
    }
    if (rs) rpt_prog_end();
    w->scr_funcs = {};
    kw_set_mouse_services(nullptr);
    rpt_set_printer_calls(nullptr);
    run_unregister_program("sheet_probe");
    rpt_set_popup_runner(nullptr);
    unsetenv("XDG_DOCUMENTS_DIR");
    acc_set_station_folder(nullptr);
    up_store_unload();
    report_env::TearDown();
  }

  // A screen report of pages pages of 10 lines ("p<page> l<line>" on each), rows rows shown.
  void spool(int pages, int rows, int lines_per_page = 10) {
    begin(uint32_t(lines_per_page), 40);
    env->env_flags = env_no_col0_code | env_fixed_pitch;
    rs->to_screen = 1;
    rs->preview_rows = uint8_t(rows);
    for (int p = 1; p <= pages; ++p) add_page(p, lines_per_page);
  }
  void add_page(int p, int lines) {
    for (int l = 0; l < lines; ++l) {
      const std::string text = "p" + std::to_string(p) + " l" + std::to_string(l) +
                               (text_on.first == p && text_on.second == l ? " Walnut" : "");
      rpt_prog_print(text.c_str(), rpt_kind_row_col, uint16_t(l), 0);
    }
    rm_rprint(0, 1);
  }
  // Waits until the preview took every key so far and shows lines lines.
  rpt::preview_seen seen(int lines = -1) {
    PWS *w = pws_preamble();
    rpt::preview_seen s;
    for (int i = 0; i < 5000; ++i) {
      s = rpt::preview_seen_of(w);
      if (s.running && s.keys == keys_ && (lines < 0 || s.lines == lines)) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the preview did not take its keys: " << s.keys << " of " << keys_ << ", "
                  << s.lines << " lines";
    return s;
  }
  rpt::preview_seen press(uint16_t key) {
    EXPECT_EQ(inp_queue_key(pws_preamble(), key, 0), 0);
    ++keys_;
    return seen();
  }

  // Esc: the preview of a report still spooling is left.
  void press_to_leave() {
    PWS *w = pws_preamble();
    EXPECT_EQ(inp_queue_key(w, ui_key_escape, 0), 0);
    for (int i = 0; i < 5000 && rpt::preview_seen_of(w).running; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(rpt::preview_seen_of(w).running);
  }
  void pages_seen_reset() { pages.clear(); }

  // The screen's function entries: one F2 entry whose argument is command.
  static void report_entry(const char *command) {
    scr_func_lists &l = pws_preamble()->scr_funcs;
    l = {};
    std::snprintf(l.list1, sizeof l.list1, "1");
    std::snprintf(l.list2, sizeof l.list2, "0");
    std::snprintf(l.list3, sizeof l.list3, "0");
    std::snprintf(l.list4, sizeof l.list4, "%s", command);
    std::snprintf(l.list5, sizeof l.list5, "33562624");
  }
  // The report's end, on a thread of its own: it waits there until the preview is left.
  void end_report() {
    PWS *w = pws_preamble();
    ender_ = std::thread([w] {
      PutPWS(w);
      rpt_prog_end();
    });
    for (int i = 0; i < 5000 && !rpt::preview_seen_of(w).spooled; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(rpt::preview_seen_of(w).spooled);
  }
  // Leaves the preview of a report that ended.
  void leave_ended() {
    press_to_leave();
    if (ender_.joinable()) ender_.join();
    rpt_prog_release();
    rs = nullptr;
  }
  std::thread ender_;

  std::pair<int, int> text_on{0, 0};  // page and line that get " Walnut"
  int keys_ = 0;
  TempFolder settings_, out_;
  ScriptGuard guard_;
};

TEST_F(preview, AShortReportDoesNotScroll) {
  spool(1, 20, 5);
  rpt::preview_seen s = seen(5);
  ASSERT_EQ(s.rows.size(), 5u);
  EXPECT_EQ(s.rows[0], "p1 l0");
  EXPECT_EQ(s.status, "Page 1");
  for (uint16_t key : {ui_key_down, ui_key_page_down, uint16_t(ui_key_enter), ui_key_end}) {
    s = press(key);
    EXPECT_EQ(s.top_line, 0) << key;
    EXPECT_EQ(s.rows.front(), "p1 l0") << key;
  }
}

TEST_F(preview, MovesByLineScreenAndToEitherEnd) {
  spool(3, 4);
  rpt::preview_seen s = seen();
  struct Case {
    uint16_t key;
    int32_t top;        // first line shown afterwards
    const char *first;  // its text
    const char *status;
  };
  const Case cases[] = {
      {ui_key_down, 1, "p1 l1", "Page 1"},       {ui_key_page_down, 5, "p1 l5", "Page 1"},
      {ui_key_page_down, 9, "p1 l9", "Page 2"},  {ui_key_up, 8, "p1 l8", "Page 2"},
      {ui_key_end, 26, "p3 l6", "Page 3"},  // the last rows of what was spooled
      {ui_key_page_down, 26, "p3 l6", "Page 3"}, {ui_key_page_up, 22, "p3 l2", "Page 3"},
      {ui_key_home, 0, "p1 l0", "Page 1"},       {ui_key_up, 0, "p1 l0", "Page 1"},
  };
  for (const Case &c : cases) {
    s = press(c.key);
    EXPECT_EQ(s.top_line, c.top) << c.key;
    ASSERT_EQ(s.rows.size(), 4u) << c.key;
    EXPECT_EQ(s.rows[0], c.first) << c.key;
    EXPECT_EQ(s.status, c.status) << c.key;
  }
  EXPECT_EQ(s.rows[3], "p1 l3");
}

TEST_F(preview, EndReachesPagesSpooledWhileItRuns) {
  spool(1, 4);
  seen(10);
  add_page(2, 10);
  add_page(3, 10);
  rpt::preview_seen s = press(ui_key_end);
  EXPECT_EQ(s.lines, 30);
  EXPECT_EQ(s.top_line, 26);
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.rows.back(), "p3 l9");
}

TEST_F(preview, SearchBackFindsThePreviousPageSearchOnDoesNot) {
  text_on = {2, 4};
  spool(4, 4);
  seen();
  press(ui_key_page_down);
  press(ui_key_page_down);
  press(ui_key_page_down);
  press(ui_key_page_down);
  press(ui_key_page_down);
  press(ui_key_page_down);
  press(ui_key_page_down);  // line 28: page 3
  msg_script_answer("walnut");
  rpt::preview_seen s = press(ui_key_f1 + 5);  // F6 from here on: not found
  EXPECT_EQ(s.status, "Page 3: No match!");
  EXPECT_EQ(s.top_line, 28);
  s = press(ui_key_f1 + 6);  // F7
  EXPECT_EQ(s.status, "Page 3: No match!");
  EXPECT_EQ(s.top_line, 28);
  s = press(ui_key_f1 + 7);  // F8
  EXPECT_EQ(s.status, "Page 2: Match found!");
  ASSERT_GE(s.match_row, 1);
  ASSERT_LE(size_t(s.match_row), s.rows.size());
  EXPECT_EQ(s.rows[size_t(s.match_row) - 1], "p2 l4 Walnut");
}

TEST_F(preview, WithoutASearchKeyF7Says) {
  spool(1, 4);
  seen(10);
  press(ui_key_f1 + 6);
  EXPECT_GE(said("No search key set."), 1);
}

TEST_F(preview, ChosenPagesGoToTheFileInTheirOrder) {
  struct Case {
    bool to_end;       // End pressed first: every page was shown
    const char *list;  // the answer to "Page(s) to Print"
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {true, "3-5,7", {"p3", "p4", "p5", "p7"}},
      {true, "(ALL)", {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"}},
      {false, "(ALL)", {"p1"}},  // only the first page was shown until then
      {false, "1,2", {"p1"}},    // a page not shown yet ends the output
  };
  int n = 0;
  for (const Case &c : cases) {
    popup_path = out_.file("pages" + std::to_string(++n) + ".txt");  // a new file each time
    spool(8, 4);
    seen();
    if (c.to_end) press(ui_key_end);
    msg_script_answer(c.list);
    press(ui_key_f1 + 3);  // F4: a text file
    std::ifstream in(popup_path);
    std::vector<std::string> pages;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 3 && line.compare(line.size() - 3, 3, " l0") == 0)
        pages.push_back(line.substr(0, line.size() - 3));
    }
    EXPECT_EQ(pages, c.pages) << c.list << (c.to_end ? " after End" : "");
    // The preview goes on afterwards, at the first line.
    const rpt::preview_seen s = seen();
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.top_line, 0);
    // The next case is a report of its own.
    press_to_leave();
    rpt_prog_end();
    rpt_prog_release();
    rs = nullptr;
    keys_ = 0;
    pages_seen_reset();
  }
}

TEST_F(preview, ChosenPagesGoOutWhileTheReportGoesOnSpooling) {
  spool(1, 4);
  seen(10);
  PWS *w = pws_preamble();
  msg_script_answer("(ALL)");
  ASSERT_EQ(inp_queue_key(w, ui_key_f1 + 3, 0), 0);  // F4: a text file
  ++keys_;
  // The report keeps making pages while the pages shown go out, and some after.
  int made = 1;
  while (made < 5000 && rpt::preview_seen_of(w).keys < keys_) add_page(++made, 10);
  for (int i = 0; i < 3; ++i) add_page(++made, 10);
  seen();
  const std::string text = file_text(popup_path);
  EXPECT_NE(text.find("p1 l0"), std::string::npos) << text;
  EXPECT_EQ(text.find("p2 l0"), std::string::npos) << "only page 1 was shown";
  // Every page made meanwhile is whole, and the report still goes to the screen.
  ASSERT_EQ(pages.size(), size_t(made));
  for (int p = 1; p <= made; ++p)
    for (int l = 0; l < 10; ++l)
      ASSERT_EQ(page_row(size_t(p - 1), l), "p" + std::to_string(p) + " l" + std::to_string(l))
          << "page " << p;
  EXPECT_EQ(rs->to_screen, 1);
  EXPECT_EQ(rs->page_length, 10);
  EXPECT_EQ(rs->page_width, 40);
  const rpt::preview_seen s = press(ui_key_end);
  EXPECT_EQ(s.lines, made * 10);
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.rows.back(), "p" + std::to_string(made) + " l9");
}

// Pages sent on to the PDF printer: each on a sheet of its own, but while the report rejects
// its pages every page is drawn on the sheet still open.
TEST_F(preview, ChosenPagesGoToThePdfPrinterAndARejectedPageEndsNoSheet) {
  const scr_printer_entries kept = scr_printers();
  scr_printer_entries e = kept;
  e.ptr_select = [](char *text, uint32_t, uint32_t, uint32_t) -> int32_t {
    auto *ps = static_cast<printer_state *>(pws_preamble()->lib_data[lib_slot::printers]);
    if (!ps) return 0;
    std::snprintf(ps->printer_name, sizeof ps->printer_name, "%s", prn_pdf_printer);
    std::snprintf(ps->device_name, sizeof ps->device_name, "%s", prn_pdf_printer);
    std::snprintf(text, 260, "%s", prn_pdf_printer);
    return 1;
  };
  scr_set_printer_entries(&e);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);
  struct Case {
    bool rejected;
    int sheets;
  };
  const Case cases[] = {{false, 3}, {true, 1}};
  int n = 0;
  for (const Case &c : cases) {
    spool(3, 4);
    PWS *w = pws_preamble();
    if (!w->lib_data[lib_slot::printers]) {
      printer = new printer_state();
      w->lib_data[lib_slot::printers] = printer;
    }
    seen();
    press(ui_key_end);
    RejectPage(c.rejected ? 1 : 0);
    msg_script_answer("(ALL)");
    const rpt::preview_seen s = press(ui_key_f1 + 10);  // F11: the PDF printer
    RejectPage(0);
    EXPECT_TRUE(s.running);
    char name[32];
    std::snprintf(name, sizeof name, "vanta_pdf_%05d.pdf", ++n);
    const std::string pdf = out_.file(name);
    ASSERT_EQ(pdf_pages(pdf), c.sheets) << (c.rejected ? "rejected" : "kept");
    std::string all;
    for (int p = 1; p <= c.sheets; ++p) all += pdf_page_text(pdf, p);
    // On one sheet the pages' lines stand over each other.
    for (const char *t : {"p1 l0", "p2", "p3", "l9"})
      EXPECT_NE(all.find(t), std::string::npos) << t << " in " << all;
    if (!c.rejected) {
      EXPECT_NE(pdf_page_text(pdf, 3).find("p3 l9"), std::string::npos);
    }
    press_to_leave();
    rpt_prog_end();
    rpt_prog_release();
    rs = nullptr;
    keys_ = 0;
    pages_seen_reset();
  }
  scr_set_printer_entries(&kept);
}

TEST_F(preview, ARepaintAskedFromOutsidePaintsThePageAgain) {
  spool(2, 4);
  const rpt::preview_seen before = press(ui_key_page_down);
  PWS *w = pws_preamble();
  print_page(0, -1, nullptr);
  rpt::preview_seen s = before;
  for (int i = 0; i < 5000 && s.repaints == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    s = rpt::preview_seen_of(w);
  }
  EXPECT_EQ(s.repaints, 1);
  EXPECT_EQ(s.keys, before.keys) << "no key of the user's";
  EXPECT_EQ(s.top_line, 4);
  EXPECT_EQ(s.rows, before.rows);
  s = press(ui_key_down);
  EXPECT_EQ(s.top_line, 5);
}

TEST_F(preview, TheTitlesShownAgainAreThePreviewsToPaint) {
  begin(10, 40);
  env->env_flags = env_no_col0_code | env_fixed_pitch;
  rs->to_screen = 1;
  rs->preview_rows = 4;
  rs->locked_titles = 1;
  add_page(1, 10);
  const rpt::preview_seen before = seen(10);
  show_locked_title(1);
  rpt::preview_seen s = before;
  for (int i = 0; i < 5000 && s.repaints == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    s = rpt::preview_seen_of(pws_preamble());
  }
  EXPECT_EQ(s.repaints, 1);
  EXPECT_EQ(s.keys, before.keys);
  EXPECT_EQ(s.rows, before.rows);
}

// The screen run time's mouse handling as it meets a press on the report area's vertical bar:
// on the preview's own thread it leaves the scroll event in pmt_event.
std::atomic<uint16_t> bar_event{0};
uint16_t press_on_bar(int16_t *, int16_t *) {
  PWS *w = pws_preamble();
  w->pmt_ctl.exit_code = bar_event.load();
  w->last_scroll_bar = 0;
  w->button_held = 0;
  return 0;
}

TEST_F(preview, PressesOnTheBarsArrowsAndTracksStepAsTheirKeys) {
  const kw_mouse_services bar{press_on_bar, nullptr};
  kw_set_mouse_services(&bar);
  spool(3, 4);
  seen();
  struct Case {
    uint16_t event;
    int32_t top;  // first line shown afterwards
    uint16_t column;
  };
  const Case cases[] = {
      {42, 1, 0}, {42, 2, 0}, {46, 6, 0}, {41, 5, 0}, {45, 1, 0},
      {48, 1, 8}, {44, 1, 9}, {43, 1, 8}, {47, 1, 0},
  };
  int steps = 0;
  for (const Case &c : cases) {
    bar_event = c.event;
    const rpt::preview_seen s = press(ui_mouse_left_up);
    EXPECT_EQ(s.top_line, c.top) << c.event;
    EXPECT_EQ(rs->hscroll_col, c.column) << c.event;
    EXPECT_EQ(s.bar_steps, ++steps) << c.event;
  }
}

TEST_F(preview, TheLitLinkGoesWithTheReport) {
  spool(1, 4);
  seen(10);
  PWS *w = pws_preamble();
  w->link_x = 12;
  w->link_y = 40;
  w->link_width = 30;
  w->link_prompt = 3;
  w->pws_flags3 |= pws3_link_armed;
  press_to_leave();
  EXPECT_EQ(w->link_x, 0);
  EXPECT_EQ(w->link_y, 0);
  EXPECT_EQ(w->link_width, 0);
  EXPECT_EQ(w->link_prompt, 0);
  EXPECT_FALSE(w->pws_flags3 & pws3_link_armed);
}

TEST_F(preview, RowsLoseTheirPrinterCodes) {
  begin(10, 40);
  env->env_flags = env_no_col0_code;
  rs->to_screen = 1;
  rs->preview_rows = 4;
  rpt_prog_print("A{<1}B{<B}C{<2}D", rpt_kind_row_col, 0, 0);
  rm_rprint(0, 1);
  const rpt::preview_seen s = seen();
  ASSERT_FALSE(s.rows.empty());
  EXPECT_EQ(s.rows[0], "AB{<B}CD") << "only a digit's code is the printer's";
}

TEST_F(preview, PageLists) {
  struct Case {
    const char *list;
    int32_t shown;
    std::vector<int32_t> pages;
  };
  const Case cases[] = {
      {"(ALL)", 3, {1, 2, 3}}, {"(all)", 0, {}},  {"3-5,7", 9, {3, 4, 5, 7}},
      {"3-5,7", 6, {3, 4, 5}},                     // above the pages shown: the output ends
      {" 2 , 4 ", 9, {2, 4}},  {"2,0,4", 9, {2}},  // page 0 ends it
      {"2,x", 9, {2}},         {"", 9, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(rpt::preview_pages(c.list, c.shown), c.pages) << c.list;
}

TEST_F(preview, ADocumentThatMayNotBeRedirectedSaysSo) {
  begin(10, 40);
  env->env_flags = env_no_col0_code | 0x4;
  rs->to_screen = 1;
  rs->preview_rows = 4;
  add_page(1, 10);
  seen();
  for (uint16_t key : {uint16_t(ui_key_f1 + 2), uint16_t(ui_key_f1 + 9), uint16_t(ui_key_f1 + 10),
                       uint16_t(336), uint16_t(352)})
    press(key);
  EXPECT_EQ(said("This document can't be redirected."), 5);
}

TEST_F(preview, EscCancelsAReportStillSpooling) {
  spool(1, 4);
  seen(10);
  EXPECT_EQ(inp_queue_key(pws_preamble(), ui_key_escape, 0), 0);
  for (int i = 0; i < 5000 && rpt::preview_seen_of(pws_preamble()).running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(rpt::preview_seen_of(pws_preamble()).running);
  EXPECT_EQ(rs->print_error, 3);
  // The report goes on to its end, spooling nothing more.
  const size_t before = pages.size();
  add_page(2, 10);
  EXPECT_EQ(pages.size(), before);
}

TEST_F(preview, F10ExportsTheWholeReportAndThePreviewGoesOn) {
  sheet_runs = 0;
  ASSERT_EQ(run_register_program("sheet_probe", sheet_probe), run_ok);
  report_entry("sheet_probe");
  popup_path = out_.file("sheet.htm");
  // The finished export is shown by a program that does nothing.
  ASSERT_EQ(acc_station_set("EXCEL PATH", "/bin/true"), 0);
  spool(3, 4);
  seen();
  press(ui_key_page_down);
  end_report();
  const rpt::preview_seen s = press(ui_key_f1 + 9);
  const std::string sheet = file_text(popup_path);
  EXPECT_NE(sheet.find("p1 l0"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("p3 l9"), std::string::npos) << sheet;
  EXPECT_LT(sheet.find("p1 l0"), sheet.find("p3 l9"));
  EXPECT_EQ(sheet_runs, 1);
  // The preview stays where it was, on its own report.
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.top_line, 4);
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.rows[0], "p1 l4");
  EXPECT_EQ(rpt_state_of(pws_preamble()), rs);
  const rpt::preview_seen end = press(ui_key_end);
  EXPECT_GE(end.lines, 30);
  EXPECT_EQ(end.top_line, end.lines - 4);
  leave_ended();
}

TEST_F(preview, F10RunsNothingWhileTheReportIsMadeWithoutItsCommandOrItsFile) {
  sheet_runs = 0;
  ASSERT_EQ(run_register_program("sheet_probe", sheet_probe), run_ok);
  popup_path = out_.file("sheet.htm");
  spool(2, 4);
  seen();
  report_entry("sheet_probe");
  press(ui_key_f1 + 9);  // the report goes on spooling
  EXPECT_EQ(said("The report is still being made."), 1);
  pws_preamble()->scr_funcs = {};  // a screen without the report's entry
  end_report();
  press(ui_key_page_down);
  rpt::preview_seen s = press(ui_key_f1 + 9);
  EXPECT_EQ(said("The report is still being made."), 1);
  EXPECT_TRUE(s.running);
  // The export's pop-up given up: the report is not run again.
  report_entry("sheet_probe");
  rpt_set_popup_runner([](PWS *, const char *, rpt_popup *a) { a->esc = 1; });
  s = press(ui_key_f1 + 9);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.top_line, 4);
  EXPECT_EQ(rpt_state_of(pws_preamble()), rs);
  EXPECT_EQ(sheet_runs, 0);
  EXPECT_FALSE(std::ifstream(popup_path).good()) << "no export was made";
  for (const auto &f : std::filesystem::directory_iterator(out_.path()))
    EXPECT_EQ(f.path().filename().string().rfind("vanta_excel_", 0), std::string::npos)
        << "the numbered file went again";
  leave_ended();
}

TEST_F(preview, TheReportCommandIsTheArgumentOfTheF2Entry) {
  scr_func_lists &l = pws_preamble()->scr_funcs;
  const std::string sep(1, char(text_sep_element));
  std::snprintf(l.list1, sizeof l.list1, "%s", ("1" + sep + "1" + sep + "1").c_str());
  std::snprintf(l.list4, sizeof l.list4, "%s", ("other" + sep + "sales 7" + sep + "last").c_str());
  std::snprintf(l.list5, sizeof l.list5, "%s",
                ("33570816" + sep + "33562624" + sep + "33562624").c_str());
  EXPECT_EQ(rpt::preview_report_command(pws_preamble()), "sales 7");
  l.list1[1] = 0;  // the lists end after the first entry
  EXPECT_EQ(rpt::preview_report_command(pws_preamble()), "");
  l = {};
}

TEST_F(preview, F5SetsThePrinterUpAndKeepsThePagesAsSpooled) {
  setups = 0;
  spool(2, 4);
  seen();
  press(ui_key_f1 + 4);  // no printers library
  EXPECT_EQ(said("The printer set-up is not available."), 1);
  const rpt_printer_calls calls{fake_setup};
  rpt_set_printer_calls(&calls);
  press(ui_key_page_down);
  press(ui_key_f1 + 4);  // the report goes on spooling
  EXPECT_EQ(setups, 0);
  EXPECT_EQ(said("The report is still being made."), 1);
  end_report();
  rpt::preview_seen s = press(ui_key_f1 + 4);
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(rs->page_length, 10);
  EXPECT_EQ(rs->page_width, 40);
  EXPECT_EQ(rs->to_screen, 1);
  EXPECT_EQ(s.top_line, 4);
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.rows[0], "p1 l4");
  s = press(ui_key_end);
  EXPECT_GE(s.lines, 20);
  EXPECT_EQ(s.top_line, s.lines - 4);
  // Chosen pages still go out as they were spooled.
  popup_path = out_.file("after_setup.txt");
  msg_script_answer("2");
  press(ui_key_f1 + 3);
  const std::string text = file_text(popup_path);
  EXPECT_NE(text.find("p2 l0"), std::string::npos) << text;
  EXPECT_EQ(text.find("p1 l0"), std::string::npos) << text;
  leave_ended();
}

}  // namespace

namespace {

// A global function key's function: the thread it ran on.
std::atomic<int> global_runs{0};
std::atomic<std::thread::id> global_thread;
int32_t global_key(const char *) {
  global_thread = std::this_thread::get_id();
  ++global_runs;
  return 1;
}
const sb_export global_exports[] = {{1, "global_key", global_key}};

}  // namespace

// F12 a global function key of the process.
class preview_global_key : public preview {
 protected:
  void SetUp() override {
    preview::SetUp();
    ASSERT_EQ(sb_register_exports(lib_probe, "probe", global_exports, 1), sb_ok);
    ASSERT_NO_FATAL_FAILURE(set_global_function_keys("when (key:322) probe,global_key"));
    global_runs = 0;
  }
  void TearDown() override {
    clear_global_function_keys();
    sb_unregister_exports(lib_probe);
    preview::TearDown();
  }
};

TEST_F(preview_global_key, RunsOnTheReportsThreadBetweenPagesWhileItSpools) {
  spool(2, 4);
  seen();
  PWS *w = pws_preamble();
  ASSERT_EQ(press(ui_key_page_down).top_line, 4);
  ASSERT_EQ(inp_queue_key(w, ui_key_f1 + 11, 0), 0);
  ++keys_;
  // The key waits for the report's thread: it is taken when the next page is spooled.
  int made = 2;
  while (made < 2000 && rpt::preview_seen_of(w).keys < keys_) {
    add_page(++made, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const rpt::preview_seen s = seen();
  EXPECT_EQ(global_runs, 1);
  EXPECT_EQ(global_thread.load(), std::this_thread::get_id());
  EXPECT_EQ(s.top_line, 4) << "the preview stays where it was";
  EXPECT_EQ(press(ui_key_end).lines, made * 10) << "and takes keys again";
}

TEST_F(preview_global_key, RunsOnTheReportsThreadWhileItWaitsAfterItsLastPage) {
  spool(2, 4);
  end_report();
  const std::thread::id ender = ender_.get_id();
  press(ui_key_f1 + 11);
  EXPECT_EQ(global_runs, 1);
  EXPECT_EQ(global_thread.load(), ender);
  leave_ended();
}

TEST_F(preview_global_key, AKeyTheReportsThreadDoesNotTakeInTimeIsDroppedWithAMessage) {
  spool(2, 4);
  seen();
  msg_log_clear();
  ASSERT_EQ(inp_queue_key(pws_preamble(), ui_key_f1 + 11, 0), 0);
  ++keys_;
  seen();  // no page is spooled meanwhile
  EXPECT_GE(msg_log_find("The report is busy"), 0);
  add_page(3, 10);
  EXPECT_EQ(global_runs, 0) << "the key is not run later";
  EXPECT_EQ(press(ui_key_end).lines, 30) << "the preview goes on";
}

TEST_F(preview, Key460TogglesTheMarkupViewOfTheInputState) {
  PWS *w = pws_preamble();
  ASSERT_NE(input_block_of(w), nullptr);  // the input state a screen's work space has
  spool(2, 4);
  seen();
  const uint32_t before = w->pws_flags4 & pws4_markup_view;
  press(460);
  EXPECT_NE(w->pws_flags4 & pws4_markup_view, before);
  const rpt::preview_seen s = press(460);
  EXPECT_EQ(w->pws_flags4 & pws4_markup_view, before);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.rows.front(), "p1 l0");
}
