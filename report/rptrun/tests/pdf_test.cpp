// PDF output: the numbered names, found without emptying or deleting a file already there; the
// PDF printer's settings file pointed at the report's PDF and put back; a report sent to a PDF
// file read back with pdftotext; the wait for a PDF that grows, that never comes or stays empty.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "../pdf_output.h"
#include "pdf_fixture.h"
#include "rt/error.h"
#include "testsupport/pdf_tools.h"

namespace {

namespace fs = std::filesystem;
using pdf = pdf_env;

// A missing file and an empty one both read as an empty string, so a test that must tell them
// apart also asks fs::exists.
std::string contents(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream is closed when the statement ends, so the text is on
// disk on return.
void put(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The result of ini_read is not looked at: v stays empty unless a value is filled in, so a missing
// key and an empty value look the same here.
std::string ini_value(const std::string &ini, const char *key) {
  std::string v;
  rpt::ini_read(ini, "Parameters", key, &v);
  return v;
}

TEST_F(pdf, ANewNamePassesOverFilesThereAndLeavesThemAsTheyWere) {
  put(out_.file("vanta_pdf_00001.pdf"), "another report's PDF");
  // A folder under the second name shows that anything with that name takes the number, not just a
  // regular file.
  fs::create_directory(out_.file("vanta_pdf_00002.pdf"));
  const std::string name = rpt::pdf_new_name(out_.path());
  // Numbers 1 and 2 are taken, so 3 is next. The call also creates the file, and that is what
  // makes the following call answer 4 although nothing was printed in between.
  EXPECT_EQ(name, out_.file("vanta_pdf_00003.pdf"));
  EXPECT_TRUE(fs::exists(name)) << "the number stays taken";
  EXPECT_EQ(rpt::pdf_new_name(out_.path()), out_.file("vanta_pdf_00004.pdf"));
  EXPECT_EQ(contents(out_.file("vanta_pdf_00001.pdf")), "another report's PDF");
  EXPECT_TRUE(fs::is_directory(out_.file("vanta_pdf_00002.pdf")));
  // In a folder that does not exist no number can be created, so trying the next one would go on
  // without end; an empty name is the answer for failure.
  EXPECT_EQ(rpt::pdf_new_name(out_.file("no/such/folder")), "") << "no endless search";
}

TEST_F(pdf, AReportToAPdfFileIsThePdfOfItsPagesAndThePrinterSettingGoesBack) {
  const std::string ini = out_.file("pdf995.ini");
  // A value known beforehand lets the end of the test tell a setting put back from one that was
  // merely emptied.
  ASSERT_TRUE(rpt::ini_write(ini, "Parameters", "Output File", "/elsewhere/before.pdf"));
  ASSERT_EQ(acc_station_set("PDF995 PATH", ini.c_str()), 0);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
  // Takes the first number, so the report must get vanta_pdf_00002.pdf and leave this file's text
  // alone.
  put(out_.file("vanta_pdf_00001.pdf"), "kept");
  const std::string argv = out_.file("argv");
  // The program's name holds a space, so the path has to reach the start of the reader unsplit.
  const std::string reader = recording_program(out_.file("the reader.sh"), argv);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", reader.c_str()), 0);

  rpt_setup("A");
  const std::string made = out_.file("vanta_pdf_00002.pdf");
  ASSERT_EQ(rs->print_error, 0);
  EXPECT_EQ(rs->out_path, made);
  EXPECT_EQ(rs->doc_name, made);
  EXPECT_EQ(rs->to_pdf, 1);
  EXPECT_EQ(rs->to_mail, 0);
  EXPECT_EQ(rs->to_printer, 1);
  // The settings file is changed by rpt_setup already, before a page is printed, and goes back
  // when the report ends. Both keys must carry the report's name.
  EXPECT_EQ(ini_value(ini, "Output File"), made) << "the printer is pointed at the name";
  EXPECT_EQ(ini_value(ini, "User File"), made);

  msg_log_clear();
  statement(2);
  ASSERT_EQ(pdf_pages(made), 2);
  for (int p = 1; p <= 2; ++p) {
    const std::string text = pdf_page_text(made, p);
    EXPECT_NE(text.find("Statement page " + std::to_string(p)), std::string::npos) << text;
    EXPECT_NE(text.find("Customer Alder Farms"), std::string::npos) << text;
    EXPECT_NE(text.find("Balance " + std::to_string(p * 100) + ".00"), std::string::npos);
  }
  EXPECT_EQ(ini_value(ini, "Output File"), "/elsewhere/before.pdf") << "put back";
  EXPECT_EQ(rs->to_pdf, 0);
  EXPECT_EQ(recorded(argv), made + "\n") << "the reader shows the finished PDF";
  EXPECT_EQ(said("Report Done"), 0) << "the reader's window ends the report";
  EXPECT_EQ(contents(out_.file("vanta_pdf_00001.pdf")), "kept");
  // A temporary would show as a name that goes on after .pdf, such as vanta_pdf_00002.pdf.x.
  for (const auto &f : fs::directory_iterator(out_.path()))
    EXPECT_EQ(f.path().string().find(".pdf."), std::string::npos) << "no temporary left";
}

// Every session of the user shares the printer's own settings file: another one printing a PDF
// meanwhile points it at its own file between this report's set-up and its first page.
TEST_F(pdf, APdfIsWrittenToItsOwnNameWhileAnotherSessionPointsTheSettingsFileElsewhere) {
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
  // A reader that ends at once and shows nothing, so the report can finish unattended.
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);
  TempFolder theirs;
  // pdf_new_name leaves an empty file under this name, and it must still be empty at the end.
  const std::string their_pdf = rpt::pdf_new_name(theirs.path());
  // No PDF995 PATH is set in this test, so the printer's own settings file is used. It lies under
  // XDG_CONFIG_HOME, which the fixture points at config_.
  const std::string own = std::string(config_.path()) + "/vanta/pdf_printer.ini";

  rpt_setup("A");
  const std::string made = out_.file("vanta_pdf_00001.pdf");
  ASSERT_EQ(rs->out_path, made);
  ASSERT_EQ(ini_value(own, "Output File"), made);
  // Done after rpt_setup and before the first page: if the output name were read from the settings
  // file at printing time, the pages would land in the other session's PDF.
  ASSERT_TRUE(rpt::ini_write(own, "Parameters", "Output File", their_pdf));
  ASSERT_TRUE(rpt::ini_write(own, "Parameters", "User File", their_pdf));

  msg_log_clear();
  statement(2);
  EXPECT_EQ(said("was not made"), 0);
  ASSERT_EQ(pdf_pages(made), 2);
  EXPECT_NE(pdf_page_text(made, 2).find("Statement page 2"), std::string::npos);
  EXPECT_EQ(contents(their_pdf), "") << "the other session's file is its own to write";
}

TEST_F(pdf, TheFinishedPdfGoesToTheReaderSetElseToXdgOpenElseItsPlaceIsSaid) {
  TempFolder bin;  // the folders programs are looked for in, while the report runs
  const std::string reader_argv = out_.file("reader argv"), opener_argv = out_.file("opener argv");
  const std::string reader = recording_program(out_.file("the reader.sh"), reader_argv);
  // Marked runnable, but no program: it cannot start.
  const std::string broken = out_.file("broken reader");
  put(broken, "not a program\n");
  // The execute bit lets the file pass as a program, so the failure comes when it is started and
  // not when it is looked for.
  chmod(broken.c_str(), 0755);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
  struct Case {
    const char *what;
    std::string setting;  // "ACROBAT PATH"
    bool opener;          // xdg-open on PATH
    std::string argv;     // the file the program that shows the PDF wrote ("" = none started)
    bool forgotten;       // "ACROBAT PATH" is empty afterwards
  };
  // A reader that is missing gives way to xdg-open and its setting is kept; without xdg-open the
  // setting is emptied. A reader that is there but cannot start is handled differently: xdg-open
  // is not tried although it is on PATH, and the setting is emptied too. The first row puts the
  // path in quotes because of the space in it.
  const Case cases[] = {
      {"the reader set", "\"" + reader + "\"", true, reader_argv, false},
      {"a reader no longer there", out_.file("gone/reader"), true, opener_argv, false},
      {"none set", "", true, opener_argv, false},
      {"none at all", out_.file("gone/reader"), false, "", true},
      {"a reader that does not start", broken, true, "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is shared by all the cases, so an opener left by the case before must go first.
    fs::remove(bin.file("xdg-open"));
    if (c.opener) recording_program(bin.file("xdg-open"), opener_argv);
    ASSERT_EQ(acc_station_set("ACROBAT PATH", c.setting.c_str()), 0);
    std::string made;
    {
      // The block limits the changed search path to the report; the tools that read the PDF are
      // called after it.
      search_path path(bin.path());
      rpt_setup("A");
      made = rs->out_path;
      msg_log_clear();
      statement(1);
    }
    EXPECT_EQ(pdf_pages(made), 1) << "the PDF is made either way";
    if (!c.argv.empty()) {
      EXPECT_EQ(recorded(c.argv), made + "\n");
      // Removed once checked, so that the last check of the round fails if a second program ran as
      // well.
      fs::remove(c.argv);
    }
    // Without a program to show it the user is told where the PDF is, in the status line: no
    // box asks him to print it again.
    EXPECT_EQ(said("Adobe Acrobat Reader must"), 0);
    EXPECT_EQ(said(("Report Done: the PDF is " + made).c_str()), c.argv.empty() ? 1 : 0);
    // Counts the same as the longer text above, so no other Report Done message came along with
    // it.
    EXPECT_EQ(said("Report Done"), c.argv.empty() ? 1 : 0);
    char v[260] = {};
    acc_station_get("ACROBAT PATH", v, sizeof v);
    EXPECT_EQ(std::string(v), c.forgotten ? "" : c.setting);
    EXPECT_FALSE(fs::exists(reader_argv) || fs::exists(opener_argv)) << "no other program ran";
  }
}

TEST_F(pdf, ASettingsFileThatIsNotThereIsForgottenForThePrintersOwn) {
  ASSERT_EQ(acc_station_set("PDF995 PATH", out_.file("missing/pdf995.ini").c_str()), 0);
  // Called without a report around it, so the change and the return of the setting can be looked
  // at one by one.
  ASSERT_TRUE(rpt::pdf_point_driver(out_.file("a.pdf")));
  char v[260] = {};
  acc_station_get("PDF995 PATH", v, sizeof v);
  // The path that leads nowhere is emptied in the station settings, so later reports go to the
  // printer's own file directly.
  EXPECT_STREQ(v, "");
  const std::string own = std::string(config_.path()) + "/vanta/pdf_printer.ini";
  EXPECT_EQ(ini_value(own, "Output File"), out_.file("a.pdf"));
  rpt::pdf_restore_driver();
  // There was no value before, so putting back means that nothing of a.pdf remains.
  EXPECT_EQ(ini_value(own, "Output File"), "");
  EXPECT_FALSE(fs::exists(out_.file("missing"))) << "the forgotten path is not made";
}

TEST_F(pdf, WithTheSettingsFileTurnedOffItIsNeverTouched) {
  const std::string ini = out_.file("pdf995.ini");
  put(ini, "[Parameters]\nOutput File=/x.pdf\n");
  ASSERT_EQ(acc_station_set("PDF995 PATH", ini.c_str()), 0);
  ASSERT_EQ(up_store_set(nullptr, "PDF995 INI FILE", "No"), up_ok);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
  ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);
  rpt_setup("A");
  // Checked here and again after the end, because a report normally changes the file at set-up and
  // puts it back at the end; a single check at the end would miss the first change. The whole text
  // is compared, so even a rewrite with the same values in another layout would show.
  EXPECT_EQ(contents(ini), "[Parameters]\nOutput File=/x.pdf\n");
  statement(1);
  EXPECT_EQ(pdf_pages(out_.file("vanta_pdf_00001.pdf")), 1)
      << "the report's own name, not the file the untouched setting names";
  EXPECT_EQ(contents(ini), "[Parameters]\nOutput File=/x.pdf\n");
}

TEST_F(pdf, TheWaitEndsOnTwoEqualSizesAndGivesUpOnAFileNeverThereOrEmpty) {
  const std::string grows = out_.file("grows.pdf");
  // Four parts are added with a pause of 120 ms after each. The file is opened and closed anew for
  // every part, so its size on disk grows in steps.
  std::thread writer([&] {
    for (int i = 0; i < 4; ++i) {
      std::ofstream(grows, std::ios::app) << "%PDF-1.4 part " << i << "\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
  });
  // EXPECT and not ASSERT: leaving the test before join would destroy a running thread object,
  // which ends the whole program.
  EXPECT_TRUE(rpt::pdf_wait_for(grows, 100));
  writer.join();
  EXPECT_EQ(contents(grows).size(), 4 * std::string("%PDF-1.4 part 0\n").size())
      << "awaited as long as it grew";
  EXPECT_FALSE(rpt::pdf_wait_for(out_.file("never.pdf"), 3));
  // An empty file has the same size at every look, so equal sizes alone must not count as
  // finished.
  put(out_.file("empty.pdf"), "");
  EXPECT_FALSE(rpt::pdf_wait_for(out_.file("empty.pdf"), 3)) << "an empty file is no PDF";
}

TEST_F(pdf, ACancelledPdfReportSaysNoReportDoneAndPutsTheSettingBack) {
  const std::string ini = out_.file("pdf995.ini");
  ASSERT_TRUE(rpt::ini_write(ini, "Parameters", "Output File", "/before.pdf"));
  ASSERT_EQ(acc_station_set("PDF995 PATH", ini.c_str()), 0);
  ASSERT_EQ(up_store_set(nullptr, "PDF FOLDER", out_.path()), up_ok);
  rpt_setup("A");
  ASSERT_EQ(rs->to_pdf, 1);
  msg_log_clear();
  // The page is printed by hand because statement() runs through to the end and leaves no place to
  // cancel.
  rpt_prog_print("Statement page 1", rpt_kind_row_col, 0, 0);
  rm_rprint(0, 1);
  // Cancelled after one page is out and before rpt_prog_end, which still has to be called. Once
  // both are done the settings file must be back and to_pdf cleared, as after a report that
  // finished.
  rpt_cancel();
  rpt_prog_end();
  EXPECT_EQ(said("Report Done"), 0);
  EXPECT_EQ(ini_value(ini, "Output File"), "/before.pdf");
  EXPECT_EQ(rs->to_pdf, 0);
}

}  // namespace
