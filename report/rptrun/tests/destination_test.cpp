// The destination set-up: the destination texts with their question, file and page metrics,
// giving up a pop-up, the path asked again after an error, the output file made without
// following a link or emptying a file unasked, the ports, the buttons and page rejection. The
// pop-ups are answered by a runner of the test's (the real screens: programs/reports/tests).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "report_fixture.h"
#include "rt/access.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "screen.h"
#include "screen/paint/buttons.h"
#include "screen/upper.h"
#include "testsupport/company_db.h"
#include "testsupport/db_fixture.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What the test's pop-ups are asked and answer.
struct popup_reply {
  std::string path;  // typed over the path shown; empty keeps it
  char flag = 0, csv = 0, answer = 0;
  bool esc = false;
};
std::deque<popup_reply> replies;
std::vector<std::string> popups_run;   // screen names, in order
std::vector<std::string> popup_paths;  // the path each one started from

void test_popup(PWS *, const char *name, rpt_popup *a) {
  popups_run.push_back(name);
  popup_paths.push_back(a->path);
  if (replies.empty()) return;  // never ran: given up
  const popup_reply r = replies.front();
  replies.pop_front();
  if (!r.path.empty()) std::snprintf(a->path, sizeof a->path, "%s", r.path.c_str());
  a->flag = r.flag;
  a->csv = r.csv;
  a->answer = r.answer;
  a->esc = r.esc;
  a->done = 1;
}

// The printers library's selection, as a station with one printer "Office" has it.
std::vector<uint32_t> selections;
std::vector<std::string> selected_texts;  // the printer texts asked for
int32_t select_office(char *text, uint32_t options, uint32_t, uint32_t) {
  selections.push_back(options);
  selected_texts.push_back(text);
  PWS *w = pws_preamble();
  auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  if (!ps) return 0;
  std::snprintf(ps->printer_name, sizeof ps->printer_name, "Office");
  std::snprintf(text, 260, "Office");
  return 1;
}

int32_t select_none(char *, uint32_t options, uint32_t, uint32_t) {
  selections.push_back(options);
  return 0;
}

std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class destination : public report_env {
 protected:
  void SetUp() override {
    report_env::SetUp();
    ASSERT_EQ(up_store_load(settings_.path()), up_ok);
    acc_set_station_folder(settings_.path());
    setenv("XDG_DOCUMENTS_DIR", docs_.path(), 1);
    rpt_set_popup_runner(test_popup);
    saved_ = scr_printers();
    scr_printer_entries e = saved_;
    e.ptr_select = select_office;
    scr_set_printer_entries(&e);
    replies.clear();
    popups_run.clear();
    popup_paths.clear();
    selections.clear();
    selected_texts.clear();
    begin();
    PWS *w = pws_preamble();
    printer = new printer_state();
    w->lib_data[lib_slot::printers] = printer;
  }
  void TearDown() override {
    if (rs && rs->out_file > 0) close(rs->out_file);
    if (rs) rs->out_file = -1;
    scr_set_printer_entries(&saved_);
    rpt_set_popup_runner(nullptr);
    unsetenv("XDG_DOCUMENTS_DIR");
    acc_set_station_folder(nullptr);
    up_store_unload();
    report_env::TearDown();
  }

  TempFolder settings_, docs_, out_;
  scr_printer_entries saved_{};
  ScriptGuard guard_;
};

TEST_F(destination, EachTextGivesItsQuestionFileAndPageMetrics) {
  const std::string x_txt = out_.file("x.txt");
  const std::string sheet = std::string(docs_.path()) + "/vanta_excel_00001.htm";
  struct Case {
    std::string text;
    const char *answer;    // the letter typed to the question; null: none is asked
    const char *offered;   // the letters the question offers
    const char *popup;     // the pop-up run ("" none)
    std::string out_path;  // "" when no file is named
    int to_screen, to_printer, to_file, print_error;
    const char *shown;  // output_name
    uint16_t lines, columns, dpi_x, unit_x;
  };
  const Case cases[] = {
      {"S", nullptr, "", "", "", 1, 0, 0, 0, "Screen", 66, 85, 78, 780},
      {"FPS", "S", "FPS", "", "", 1, 0, 0, 0, "Screen", 66, 85, 78, 780},
      {"0", "P", "FPS", "", "", 0, 1, 0, 0, "Office", 66, 85, 100, 1000},
      {"PS", "P", "SP", "", "", 0, 1, 0, 0, "Office", 66, 85, 100, 1000},
      {"F;" + x_txt, nullptr, "", "", x_txt, 0, 0, 1, 0, "", 66, 85, 100, 1000},
      {"-", nullptr, "", "", "", 0, 0, 0, 0, "", 66, 85, 100, 1000},
      {"X", nullptr, "", "printtoexcel", sheet, 0, 0, 1, 0, "", 66, 85, 100, 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    rs->to_screen = rs->to_printer = rs->to_file = 0;
    rs->print_error = 0;
    rs->output_name[0] = rs->out_path[0] = rs->dest_letters[0] = 0;
    rs->dpi_x = rs->unit_x = 0;
    popups_run.clear();
    popup_paths.clear();
    msg_log_clear();
    if (c.answer) msg_script_expect("Send Report To", c.answer);
    if (*c.popup) replies.push_back({});
    rpt_setup(c.text.c_str());

    EXPECT_EQ(msg_log_find(" Send Report To: *") != -1, c.answer != nullptr);
    EXPECT_STREQ(rs->dest_letters, c.offered);
    if (*c.popup) {
      ASSERT_EQ(popups_run.size(), 1u);
      EXPECT_EQ(popups_run[0], c.popup);
      EXPECT_EQ(popup_paths[0], c.out_path) << "the pop-up starts from the name made";
    } else {
      EXPECT_TRUE(popups_run.empty());
    }
    if (!c.out_path.empty()) {
      EXPECT_EQ(rs->out_path, c.out_path);
    }
    EXPECT_EQ(rs->to_screen, c.to_screen);
    EXPECT_EQ(rs->to_printer, c.to_printer);
    EXPECT_EQ(rs->to_file, c.to_file);
    EXPECT_EQ(rs->print_error, c.print_error);
    if (*c.shown) {
      EXPECT_EQ(std::string(rs->output_name).find(c.shown), 0u) << rs->output_name;
    }
    EXPECT_EQ(rs->page_length, c.lines);
    EXPECT_EQ(rs->page_width, c.columns);
    if (c.print_error) continue;  // a refused destination sets no metrics
    EXPECT_EQ(rs->dpi_x, c.dpi_x);
    EXPECT_EQ(rs->unit_x, c.unit_x);
    ASSERT_NE(rs->page_text, nullptr) << "the buffers are there for the page";
    if (rs->out_file > 0) close(rs->out_file);
    rs->out_file = -1;
  }
  EXPECT_TRUE(fs::exists(x_txt)) << "written without a pop-up";
  EXPECT_TRUE(fs::exists(sheet)) << "the name made and kept is the export's file";
  EXPECT_EQ(selections.size(), 2u) << "a printer is selected only when chosen";
}

TEST_F(destination, APrinterOptionNamesThePrinterUpToTheNextOption) {
  const std::string sheet = out_.file("ignored.txt");
  rpt_setup(("P;office, F;" + sheet).c_str());
  EXPECT_EQ(selected_texts, (std::vector<std::string>{"office"}));
  EXPECT_EQ(selections, (std::vector<uint32_t>{4})) << "a printer named on the text";
  EXPECT_EQ(rs->to_printer, 1);
  EXPECT_EQ(rs->print_error, 0);
  EXPECT_FALSE(fs::exists(sheet)) << "the file option names no output of a printer";
}

// The station has no printer "Laser 2": the selection keeps the one it has, which is not the
// printer named. That is said, and the report prints nowhere: neither there nor on the default.
TEST_F(destination, APrinterNamedThatIsNotThereIsSaidAndNothingPrints) {
  rs->to_printer = 0;
  rpt_setup("P;Laser 2");
  EXPECT_EQ(selections, (std::vector<uint32_t>{4})) << "no second selection of the default";
  EXPECT_EQ(rs->print_error, 1);
  EXPECT_EQ(rs->to_printer, 0);
  EXPECT_EQ(said("The printer Laser 2 is not there: the report was not printed."), 1);
}

TEST_F(destination, OnlySettlingThePageSizeTakesSixtySixLinesWhenNothingIsKnown) {
  env->env_page_length = env->env_body_lines = 0;
  rs->orig_page_length = rs->orig_body_lines = 0;
  rpt_setup("-");
  EXPECT_EQ(rs->page_length, 66);
  EXPECT_EQ(rs->body_lines, 56);
  EXPECT_EQ(env->env_page_length, 66);
  EXPECT_TRUE(popups_run.empty());
}

TEST_F(destination, EscOrQuitInThePopupLeavesNothingToPrint) {
  struct Case {
    popup_reply reply;
    bool ran;
  };
  const Case cases[] = {{{"", 0, 0, 0, true}, true}, {{"", 0, 0, 'Q', false}, true}, {{}, false}};
  for (const Case &c : cases) {
    rs->print_error = 0;
    rs->section_mark = 100;
    if (c.ran) replies.push_back(c.reply);
    rpt_setup("F");
    EXPECT_EQ(rs->print_error, 1);
    EXPECT_EQ(rs->section_mark, 0);
    EXPECT_LE(rs->out_file, 0) << "no file is made";
  }
  EXPECT_EQ(popups_run, (std::vector<std::string>{"printtofile", "printtofile", "printtofile"}));
}

// The company's own settings: a printer takes its report font and size (System Defaults
// elements 50 and 51), a file named by nothing else is its report file (element 55); without
// them the printer keeps the report's font and the file is "REPORT.TXT".
TEST_F(destination, TheCompanysReportFontAndReportFileAreTaken) {
  reset_engine_tables();
  DbFolder folder;
  const std::string db_path = folder.file("ACME.DB");
  ASSERT_EQ(rec_create_database(db_path.c_str()), win_ok);
  const int16_t db = toropen(db_path.c_str());
  ASSERT_GT(db, 0);
  PWS *w = pws_preamble();
  w->db_number = uint16_t(db);
  const std::string company_file = out_.file("company.txt");
  struct Case {
    const char *font, *size, *file;
    const char *font_shown;
    uint16_t size_shown;
    std::string popup_path;
  };
  const std::string report_txt = std::string(docs_.path()) + "/REPORT.TXT";
  const Case cases[] = {
      {"TIMES NEW ROMAN", "9", company_file.c_str(), "TIMES NEW ROMAN", 9, company_file},
      {"", "0", "", "ARIAL", 11, report_txt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.font);
    ASSERT_TRUE(put_system_default(db, 50, c.font));
    ASSERT_TRUE(put_system_default(db, 51, c.size));
    ASSERT_TRUE(put_system_default(db, 55, c.file));
    std::strcpy(env->env_font_name, "ARIAL");
    env->env_font_size = 11;
    msg_script_expect("Send Report To", "P");
    rpt_setup("PS");
    EXPECT_EQ(rs->to_printer, 1);
    EXPECT_STREQ(env->env_font_name, c.font_shown);
    EXPECT_EQ(env->env_font_size, c.size_shown);

    popup_paths.clear();
    replies.push_back({});
    rpt_setup("F");
    ASSERT_EQ(popup_paths.size(), 1u);
    EXPECT_EQ(popup_paths[0], c.popup_path);
    EXPECT_EQ(rs->out_path, c.popup_path);
    if (rs->out_file > 0) close(rs->out_file);
    rs->out_file = -1;
  }
  w->db_number = 0;
  reset_engine_tables();
}

TEST_F(destination, APathErrorSaysSoAndAsksForThePathAgain) {
  const std::string bad = out_.file("missing/x.txt"), good = out_.file("y.txt");
  replies.push_back({good});
  rpt_setup(("F;" + bad).c_str());
  EXPECT_NE(msg_log_find("File path or directory error."), -1);
  ASSERT_EQ(popups_run.size(), 1u);
  EXPECT_EQ(popup_paths[0], bad) << "the pop-up shows the path that failed";
  EXPECT_EQ(rs->print_error, 0);
  EXPECT_EQ(rs->out_path, good);
  EXPECT_GT(rs->out_file, 0);
  EXPECT_TRUE(fs::exists(good));
  EXPECT_EQ(std::string(rs->output_name), good + "  ");
}

TEST_F(destination, APathTooLongToKeepIsAskedForAgainNotShortened) {
  const std::string longer = out_.file(std::string(140, 'a') + ".txt"),
                    good = out_.file("short.txt");
  replies.push_back({good});
  rpt_setup(("F;" + longer).c_str());
  EXPECT_NE(msg_log_find("This path is too long: at most 129 characters."), -1);
  ASSERT_EQ(popup_paths.size(), 1u);
  EXPECT_EQ(popup_paths[0], longer) << "shown whole, to be corrected";
  EXPECT_EQ(rs->out_path, good);
  EXPECT_TRUE(fs::exists(good));
  EXPECT_EQ(std::distance(fs::directory_iterator(out_.path()), fs::directory_iterator()), 1);
}

// A spreadsheet folder so deep that the numbered name is longer than the report keeps: the
// pop-up shows the name whole, and kept as it is it is too long, said so, and asked again;
// nothing is written under a name cut short.
TEST_F(destination, ASpreadsheetNameTooLongToKeepIsAskedForAgainNotShortened) {
  const fs::path deep = fs::path(out_.path()) / std::string(120, 'd');
  fs::create_directories(deep);
  ASSERT_EQ(up_store_set(nullptr, "EXCEL FOLDER", deep.c_str()), up_ok);
  const std::string good = out_.file("sheet.htm");
  replies.push_back({});  // the name kept
  replies.push_back({good});
  rpt_setup("X");
  ASSERT_EQ(popup_paths.size(), 2u);
  EXPECT_EQ(popup_paths[0], (deep / "vanta_excel_00001.htm").string()) << "shown whole";
  EXPECT_NE(msg_log_find("This path is too long"), -1);
  EXPECT_EQ(rs->print_error, 0);
  EXPECT_EQ(rs->out_path, good);
  EXPECT_GT(rs->out_file, 0);
  EXPECT_TRUE(fs::is_empty(deep)) << "the numbered file made for the name went again";
  up_store_set(nullptr, "EXCEL FOLDER", nullptr);
}

TEST_F(destination, ALinkAtThePathIsNeverFollowed) {
  const std::string target = out_.file("target.txt"), link = out_.file("x.txt");
  { std::ofstream(target) << "kept"; }
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  replies.push_back({"", 0, 0, 0, true});
  rpt_setup(("F;" + link).c_str());
  EXPECT_NE(msg_log_find("File path or directory error."), -1);
  EXPECT_EQ(rs->print_error, 1) << "given up in the pop-up that followed";
  EXPECT_EQ(contents(target), "kept");
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(destination, AnExistingFileIsEmptiedOnlyWhenTheUserSaysSo) {
  const std::string path = out_.file("old.txt");
  { std::ofstream(path) << "last month"; }
  // No: the path is asked again, and giving that up leaves the file.
  msg_script_expect("This file exists and will be overwritten", "N");
  replies.push_back({"", 0, 0, 0, true});
  rpt_setup(("F;" + path).c_str());
  EXPECT_EQ(popups_run.size(), 1u);
  EXPECT_EQ(rs->print_error, 1);
  EXPECT_EQ(contents(path), "last month");
  EXPECT_EQ(msg_log_find("File path or directory error."), -1) << "a refusal is no path error";
  // Yes: the report writes over it.
  rs->print_error = 0;
  msg_script_expect("This file exists and will be overwritten", "Y");
  rpt_setup(("F;" + path).c_str());
  EXPECT_EQ(rs->print_error, 0);
  EXPECT_GT(rs->out_file, 0);
  EXPECT_EQ(contents(path), "");
}

TEST_F(destination, TheExportPopupsAnswersNameTheFile) {
  // The word processor's file gets .HTM when the typed name has none; the spreadsheet's CSV
  // choice makes it .csv. The file named is opened and the numbered one made for the pop-up
  // goes again; a numbered name kept is the file written.
  struct Case {
    const char *text;
    popup_reply reply;
    std::string out_path;
    const char *popup;
  };
  const Case cases[] = {
      {"W", {out_.file("letter")}, out_.file("letter.HTM"), "printtoword"},
      {"W", {out_.file("letter.doc")}, out_.file("letter.doc"), "printtoword"},
      {"X", {out_.file("sheet.htm"), 'Y', 'Y'}, out_.file("sheet.csv"), "printtoexcel"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.out_path);
    popups_run.clear();
    rs->to_csv = 0;
    replies.push_back(c.reply);
    rpt_setup(c.text);
    ASSERT_EQ(popups_run.size(), 1u);
    EXPECT_EQ(popups_run[0], c.popup);
    EXPECT_EQ(rs->out_path, c.out_path);
    EXPECT_EQ(rs->print_error, 0);
    EXPECT_GT(rs->out_file, 0);
    EXPECT_TRUE(fs::exists(c.out_path));
    EXPECT_EQ(rs->blank_page, rs->to_csv);
    close(rs->out_file);
    rs->out_file = -1;
  }
  EXPECT_FALSE(fs::exists(std::string(docs_.path()) + "/vanta_word_00001.htm"));
  replies.push_back({});
  rpt_setup("W");
  EXPECT_EQ(rs->out_path, std::string(docs_.path()) + "/vanta_word_00001.htm");
  EXPECT_GT(rs->out_file, 0);
  // A text file after it is no export, even when the one before never reached its end.
  close(rs->out_file);
  rs->out_file = -1;
  rpt_setup(("F;" + out_.file("plain.txt")).c_str());
  EXPECT_EQ(rs->to_wordproc + rs->to_spreadsheet + rs->html_cells, 0);
  EXPECT_EQ(rs->to_file, 1);
  // A numbered name already there is passed over, never emptied.
  const std::string first = std::string(docs_.path()) + "/vanta_excel_00001.htm";
  { std::ofstream(first) << "kept"; }
  replies.push_back({"", 0, 0, 'Q'});
  popup_paths.clear();
  rpt_setup("X");
  ASSERT_EQ(popup_paths.size(), 1u);
  EXPECT_EQ(popup_paths[0], std::string(docs_.path()) + "/vanta_excel_00002.htm");
  EXPECT_EQ(contents(first), "kept");
}

TEST_F(destination, APortPrintsOnTheDeviceItsStationSettingNames) {
  // Not set up: refused with a message.
  rpt_setup("1");
  EXPECT_EQ(rs->print_error, 1);
  EXPECT_NE(msg_log_find("Port LPT1 is not set up on this workstation"), -1);
  // A device: the lines go to it as text.
  const std::string device = out_.file("lp0");
  { std::ofstream(device) << ""; }
  ASSERT_EQ(acc_station_set("PORT COM1", device.c_str()), 0);
  rs->print_error = 0;
  rpt_setup("4");
  EXPECT_EQ(rs->print_error, 0);
  EXPECT_EQ(rs->to_printer, 4);
  EXPECT_EQ(rs->to_file, 1);
  EXPECT_GT(rs->out_file, 0);
  EXPECT_STREQ(rs->output_name, "COM1");
  EXPECT_EQ(rs->dest_mask, 0x10 | 0x40);
  // A queue: the port prints on that printer.
  close(rs->out_file);
  rs->out_file = -1;
  ASSERT_EQ(acc_station_set("PORT LPT2", "receipts"), 0);
  rpt_setup("2");
  EXPECT_EQ(rs->to_printer, 2);
  EXPECT_EQ(rs->to_file, 0);
  EXPECT_STREQ(printer->device_name, "receipts");
}

TEST_F(destination, APreviewThatAsksForTheDestinationPrintsOnThePrinter) {
  rpt_setup("S");
  env->env_flags |= env_ask_on_preview;
  rpt_prog_print("first line", 0, 0, 0);
  EXPECT_EQ(selections, (std::vector<uint32_t>{8})) << "chosen without a question";
  EXPECT_EQ(rs->to_screen, 0);
  EXPECT_EQ(rs->to_printer, 1);
  EXPECT_NE(row(0).find("first line"), std::string::npos) << row(0);
  rpt_prog_print("second line", 0, 0, 0);
  EXPECT_EQ(selections.size(), 1u) << "once, before the first line";
}

TEST_F(destination, WithNoPrinterToSelectThePreviousChoiceStays) {
  scr_printer_entries e = scr_printers();
  e.ptr_select = select_none;
  scr_set_printer_entries(&e);
  rs->to_screen = 1;
  rpt_setup("P");
  EXPECT_EQ(selections, (std::vector<uint32_t>{0, 8})) << "the text's printer, then any";
  EXPECT_EQ(rs->to_screen, 1);
  EXPECT_EQ(rs->to_printer, 0);
  EXPECT_EQ(rs->print_error, 0);
}

TEST_F(destination, FromAPromptFunctionTheTextIsTheArgumentAndDPutsUpCancelPrinting) {
  PWS *w = pws_preamble();
  std::snprintf(w->func_arg, sizeof w->func_arg, "D");
  rpt_setup_pf();
  EXPECT_EQ(w->func_arg[0], 0);
  EXPECT_FALSE(w->pws_flags11 & pws11_program_p);
  EXPECT_EQ(selections, (std::vector<uint32_t>{8})) << "no question for D";
  EXPECT_EQ(printer->want_dc, 0) << "a program's P is not the user's";
  EXPECT_EQ(rs->to_printer, 1);
  button_rec *b = get_button_xyz(rs->cancel_button);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->cell.width, 200);
  EXPECT_EQ(b->code, 'C');
}

TEST_F(destination, TheDestinationButtonsFollowTheLettersOffered) {
  std::snprintf(rs->dest_letters, sizeof rs->dest_letters, "FPS");
  rs->answer_key = 'P';
  EXPECT_EQ(destination_buttons(), 0xFFFE);
  const uint16_t first[3] = {rs->button1, rs->button2, rs->button3};
  PWS *w = pws_preamble();
  const char *captions[] = {"[{F}]ile", "[{P}]rinter", "[{S}]creen"};
  for (int i = 0; i < 3; ++i) {
    button_rec *b = get_button_xyz(first[i]);
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b->cell.x, 174 + 60 * i);
    EXPECT_EQ(b->cell.y, 272);
    EXPECT_EQ(b->code, captions[i][2]);
    EXPECT_EQ((b->flags & btn_mode4) != 0, i == 1) << "the answer preset is the default";
  }
  // Called again: the old buttons go first.
  destination_buttons();
  int live = 0;
  for (button_rec *b : w->buttons) live += b != nullptr;
  EXPECT_EQ(live, 3);
  // The answer box is done with them.
  rs->button_cleanup = 1;
  destination_buttons();
  EXPECT_EQ(rs->button1 | rs->button2 | rs->button3, 0);
  EXPECT_EQ(rs->button_cleanup, 0);
  for (button_rec *b : w->buttons) EXPECT_EQ(b, nullptr);
}

TEST_F(destination, ARejectedPageIsNotPrinted) {
  rpt_prog_print("draft", 0, 0, 0);
  RejectPage(1);
  rm_rprint(0, 1);
  rpt_prog_print("final", 0, 0, 0);
  rm_rprint(0, 1);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(page_row(0, 0).find("final"), std::string::npos) << page_row(0, 0);
  RejectPage(1);
  RejectPage(0);
  EXPECT_FALSE(pws_preamble()->pws_flags8 & pws8_drop_page);
}

}  // namespace
