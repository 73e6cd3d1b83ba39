// A filed invoice of the demo company printed with F9 where the user's forms destination sends
// it, checked with readers nobody here wrote: the spreadsheet, CSV and word-processor exports
// (their pop-up answered as a user answers it) opened by LibreOffice headless, parsed by html5lib
// and by Python's csv module; and printers of a print server of the test's own that cannot print
// (the server stopped, a queue that rejects jobs) or whose name holds "PDF", each said to the
// user, nothing printed or written anywhere else.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/rt/access.h"
#include "platform/print/print_job.h"
#include "platform/ui/keys.h"
#include "report/printers/backend.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "testsupport/cups_server.h"
#include "testsupport/demo_env.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f3 = 313, key_f9 = 319, key_f10 = 320;
constexpr char prefix[] = "demo_output_by_hand_";
constexpr char user[] = "DEMO";
// The distribution's Python is the one its html5lib package is for.
constexpr char python[] = "/usr/bin/python3";

std::string file_text(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the command through the shell -> its exit status; *out gets what it printed (both
// streams).
int run(const std::string &command, std::string *out) {
  out->clear();
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// html5lib's parse errors for the file, one a line; "" when it parsed clean.
std::string html_errors(const fs::path &file) {
  std::string out;
  const int rc = run(std::string(python) +
                         " -c 'import html5lib,sys\n"
                         "p = html5lib.HTMLParser(strict=False)\n"
                         "p.parse(open(sys.argv[1], \"rb\"))\n"
                         "for e in p.errors: print(e)' '" +
                         file.string() + "'",
                     &out);
  return rc == 0 ? out : "html5lib did not run: " + out;
}

// The file's rows as Python's csv module reads them (strict: a malformed field fails), a row a
// line with its fields joined by '|'; "" with *error set when it did not read.
std::string csv_rows(const fs::path &file, std::string *error) {
  std::string out;
  const int rc = run(std::string(python) +
                         " -c 'import csv,sys\n"
                         "with open(sys.argv[1], newline=\"\", encoding=\"cp1252\") as f:\n"
                         "    for r in csv.reader(f, strict=True): print(\"|\".join(r))' '" +
                         file.string() + "'",
                     &out);
  if (rc != 0) {
    *error = out;
    return "";
  }
  return out;
}

// LibreOffice opens the HTML file as a spreadsheet and writes it as CSV -> that CSV's text; ""
// with *error set when it did not.
std::string office_csv(const fs::path &file, const fs::path &work, std::string *error) {
  const fs::path out = work / "office-out";
  fs::create_directories(out);
  std::string said;
  const int rc = run("soffice -env:UserInstallation=file://" + (work / "office-profile").string() +
                         " --headless --infilter='HTML (StarCalc)' --convert-to csv --outdir '" +
                         out.string() + "' '" + file.string() + "'",
                     &said);
  const fs::path csv = out / (file.stem().string() + ".csv");
  if (rc != 0 || !fs::exists(csv)) {
    *error = "soffice: " + said;
    return "";
  }
  return file_text(csv);
}

class OutputByHand : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    // The station's print server: one the test starts, with an office printer, a queue whose
    // name holds "PDF" and one that takes no jobs.
    config_ = own_config_folder();
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"office", "MYPDF", "closed"},
                                         std::vector<std::string>{"closed"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    work_ = dir_ / ("work-" + test);
    fs::create_directories(work_);
    stations_ = work_ / "stations";
    fs::create_directories(stations_);
    acc_set_station_folder(stations_.c_str());
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
    pdfs_ = work_ / "pdf";
    fs::create_directories(pdfs_);
    demo_env::menu_session_test<prefix>::SetUp();
    ASSERT_EQ(up_store_set(user, "PDF FOLDER", pdfs_.c_str()), up_ok);
  }
  void TearDown() override {
    for (const char *k : {"FORMS DESTINATION", "PDF FOLDER", "EXCEL FOLDER", "WORD FOLDER"})
      up_store_set(user, k, nullptr);
    demo_env::menu_session_test<prefix>::TearDown();
    acc_set_station_folder(nullptr);
    prn_set_server("");
    cups_.reset();
  }

  // The sales invoice with two boxes of bolts for ACME, filed with F10 and shown again with F3;
  // number is the number it was given. Null where it did not get that far.
  PWS *filed_invoice(std::string *number) {
    PWS *si = open_invoice();
    if (!si) return nullptr;
    *number = value(si, "SI");
    keys(si, "\tACME" + std::string(14, '\t') + "BOLT-10\t\t2\t2\t\t");
    key(si, key_f10);
    key(si, key_f3);
    return HasFatalFailure() ? nullptr : si;
  }

  // F9 on the invoice: its form prints in the report program's screen, which closes; the
  // invoice then waits for keys again.
  void print_and_wait(PWS *si) {
    ASSERT_EQ(session_key(s_, si, key_f9), session_ok);
    PWS *form = nullptr;
    const int32_t r = session_follow(s_, si, session_wait_ms, &form);
    ASSERT_TRUE(r == session_idle || r == session_ended) << r;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(demo_env::name_of(form), "ZRK115");
    EXPECT_TRUE(closes(form)) << "the program closed";
    ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
  }
  // Waits (at most 20 s) until the report program's screen has closed.
  bool closes(PWS *form) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (session_wait(s_, form, 100) != session_ended)
      if (std::chrono::steady_clock::now() > until) return false;
    return true;
  }

  // The invoice still takes keys: Tab moves its cursor on.
  void takes_keys(PWS *si) {
    const uint16_t before = si->cur_prompt.load();
    keys(si, "\t");
    EXPECT_NE(si->cur_prompt.load(), before) << "the invoice took no key";
  }

  // The files in the folder.
  static std::vector<fs::path> files_in(const fs::path &folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto &f : fs::directory_iterator(folder, ec)) out.push_back(f.path());
    return out;
  }

  std::unique_ptr<CupsServer> cups_;
  fs::path work_, stations_, config_, pdfs_;
};

// "X" and "W": the pop-up asks for the file, the user answers it (CSV chosen for one of them),
// the program closes, the invoice goes on taking keys, and the file is a whole document that
// readers nobody here wrote open: html5lib without a parse error, LibreOffice as a spreadsheet,
// Python's csv module record by record.
TEST_F(OutputByHand, TheSpreadsheetCsvAndWordExportsOfAnInvoiceAreWholeFiles) {
  struct Case {
    const char *what;
    const char *destination, *folder_key, *program_key, *popup;
    bool csv;
  };
  const Case cases[] = {
      {"spreadsheet", "X", "EXCEL FOLDER", "EXCEL PATH", "PRINTTOEXCEL", false},
      {"CSV", "X", "EXCEL FOLDER", "EXCEL PATH", "PRINTTOEXCEL", true},
      {"word processor", "W", "WORD FOLDER", "WINWORD PATH", "PRINTTOWORD", false},
  };
  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  complaints();
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = work_ / ("export-" + std::to_string(++n));
    fs::create_directories(folder);
    ASSERT_EQ(up_store_set(user, c.folder_key, folder.c_str()), up_ok);
    ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", c.destination), up_ok);
    // The program that opens the finished file: one that is there and does nothing.
    ASSERT_EQ(acc_station_set(c.program_key, "/bin/true"), 0);

    ASSERT_EQ(session_key(s_, si, key_f9), session_ok);
    PWS *form = nullptr;
    ASSERT_EQ(session_follow(s_, si, session_wait_ms, &form), session_idle);
    EXPECT_EQ(demo_env::name_of(form), "ZRK115");
    PWS *popup = nullptr;
    ASSERT_EQ(session_follow(s_, form, session_wait_ms, &popup), session_idle);
    EXPECT_EQ(demo_env::name_of(popup), c.popup);
    // The user takes his time: the program waits for him, nothing closes it meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(session_wait(s_, popup, 100), session_idle) << "the pop-up is still up";
    if (c.csv) {
      // Up to the CSV question, answered Y.
      const uint16_t csv = session_prompt(s_, popup, "CSV");
      ASSERT_NE(csv, 0);
      for (int i = 0; i < 4 && popup->cur_prompt.load() != csv; ++i) key(popup, ui_key_up);
      ASSERT_EQ(popup->cur_prompt.load(), csv);
      keys(popup, "Y\t");
      EXPECT_EQ(value(popup, "CSV"), "Y");
    }
    ASSERT_EQ(session_key(s_, popup, key_f10), session_ok);
    EXPECT_EQ(session_wait(s_, popup, session_wait_ms), session_ended);
    EXPECT_TRUE(closes(form)) << "the program closed";
    ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
    EXPECT_EQ(complaints(), std::vector<std::string>{"Report Done"});
    takes_keys(si);

    const std::vector<fs::path> made = files_in(folder);
    ASSERT_EQ(made.size(), 1u) << "the export alone";
    const fs::path file = made[0];
    EXPECT_EQ(file.extension(), c.csv ? ".csv" : ".htm") << file;
    const std::string text = file_text(file);
    ASSERT_GT(text.size(), 100u) << file;
    std::string error;
    if (c.csv) {
      const std::string rows = csv_rows(file, &error);
      EXPECT_EQ(error, "");
      for (const std::string &s : {std::string("BOLT-10"), std::string("29.90"), number})
        EXPECT_NE(rows.find(s), std::string::npos) << s << " in\n" << rows;
      continue;
    }
    EXPECT_EQ(html_errors(file), "") << text;
    EXPECT_NE(text.find("</table>\r\n</body>\r\n</html>"), std::string::npos) << "closed";
    const std::string sheet = office_csv(file, work_, &error);
    EXPECT_EQ(error, "");
    for (const std::string &s : {std::string("INVOICE"), std::string("Acme Hardware"),
                                 std::string("BOLT-10"), std::string("29.9"), number})
      EXPECT_NE(sheet.find(s), std::string::npos) << s << " in\n" << sheet;
  }
  close_screen(si);
  msg_log_clear();
}

// A printer that cannot print is said in the window with what the print server said, and
// nothing is printed or written elsewhere: no PDF, no file in the current folder, no job on
// another queue; "Report Done" is not said.
TEST_F(OutputByHand, APrintJobThatCannotBePrintedIsSaidAndGoesNowhereElse) {
  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  complaints();
  struct Case {
    const char *what;
    const char *destination;
    std::vector<std::string> said;  // parts of the message
  };
  const Case cases[] = {
      {"a queue that rejects jobs",
       "P;closed",
       {"The report was not printed on closed", "not accepting jobs"}},
      {"a printer that is not there",
       "P;nowhere",
       {"The printer nowhere is not there: the report was not printed"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", c.destination), up_ok);
    print_and_wait(si);
    const std::vector<std::string> told = complaints();
    std::string all;
    for (const std::string &t : told) all += t + "\n";
    for (const std::string &part : c.said) EXPECT_NE(all.find(part), std::string::npos) << all;
    EXPECT_EQ(all.find("Report Done"), std::string::npos) << all;
    takes_keys(si);
  }
  ASSERT_TRUE(cups_->wait_idle());
  for (const char *q : {"office", "MYPDF", "closed"})
    EXPECT_EQ(cups_->printed(q), "") << "nothing printed on " << q;

  // The server stops: the printer it had is not there.
  cups_->stop();
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "P;office"), up_ok);
  print_and_wait(si);
  std::string all;
  for (const std::string &t : complaints()) all += t + "\n";
  EXPECT_NE(all.find("office"), std::string::npos) << all;
  EXPECT_NE(all.find("No print server answers"), std::string::npos) << all;
  EXPECT_EQ(all.find("Report Done"), std::string::npos) << all;
  takes_keys(si);

  EXPECT_EQ(files_in(pdfs_), std::vector<fs::path>{}) << "no PDF made instead";
  EXPECT_FALSE(fs::exists("vanta_print.pdf")) << "nothing in the current folder";

  // No printer named: the station's default printer, of those there are without a server.
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "P"), up_ok);
  print_and_wait(si);
  all.clear();
  for (const std::string &t : complaints()) all += t + "\n";
  EXPECT_NE(all, "") << "the user is told";
  EXPECT_EQ(all.find("Report Done"), std::string::npos) << all;
  EXPECT_EQ(files_in(pdfs_), std::vector<fs::path>{}) << "no PDF made instead";
  EXPECT_FALSE(fs::exists("vanta_print.pdf")) << "nothing in the current folder";
  close_screen(si);
  msg_log_clear();
}

// A queue whose name holds "PDF" is a printer like any other: the invoice is printed there and
// the report is done; no PDF file is awaited or made.
TEST_F(OutputByHand, AQueueNamedMyPdfIsAPrinterLikeAnyOther) {
  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  complaints();
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "P;MYPDF"), up_ok);
  print_and_wait(si);
  ASSERT_TRUE(cups_->wait_idle());
  const std::string printed = cups_->printed("MYPDF");
  EXPECT_EQ(printed.rfind("%PDF", 0), 0u) << "the invoice as the queue's job";
  EXPECT_EQ(cups_->printed("office"), "");
  EXPECT_EQ(complaints(), std::vector<std::string>{"Report Done"});
  EXPECT_EQ(files_in(pdfs_), std::vector<fs::path>{}) << "no PDF file";
  close_screen(si);
  msg_log_clear();
}

// No print server from the start: the printers there are the PDF and file printers. The
// invoice printed on the station's default printer goes where the user is told, never unsaid
// into the current folder.
TEST_F(OutputByHand, WithoutAPrintServerTheUserIsToldWhereTheInvoiceWent) {
  cups_->stop();
  ptr_set_backend(nullptr);  // the printer list is made again, without the server's
  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  complaints();
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "P"), up_ok);
  print_and_wait(si);
  const std::vector<fs::path> made = files_in(pdfs_);
  ASSERT_EQ(made.size(), 1u) << "the report, where the user's PDFs go";
  EXPECT_EQ(file_text(made[0]).rfind("%PDF", 0), 0u);
  // (That no print server answers is said once, by the first list made without it.)
  std::vector<std::string> told;
  for (const std::string &t : complaints())
    if (t.find("No print server answers") == std::string::npos) told.push_back(t);
  EXPECT_EQ(told, std::vector<std::string>{"Report Done: the report is in " + made[0].string()});
  EXPECT_FALSE(fs::exists("vanta_print.pdf")) << "nothing in the current folder";
  close_screen(si);
  msg_log_clear();
}

// "A" alone, as the destinations' short form gives it: the PDF printer the station has, the
// built-in one when none is defined as "PDF". The PDF is made where the user's PDFs go.
TEST_F(OutputByHand, APdfDestinationAloneMakesThePdf) {
  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  complaints();
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "A"), up_ok);
  print_and_wait(si);
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  const std::vector<fs::path> made = files_in(pdfs_);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].filename(), "vanta_pdf_00001.pdf");
  EXPECT_EQ(file_text(made[0]).rfind("%PDF", 0), 0u);
  close_screen(si);
  msg_log_clear();
}

// The form's program opened by itself (as the Task box opens "zrk115"), the invoice's number
// typed and F3: the spreadsheet export is written whole there too.
TEST_F(OutputByHand, TheFormsProgramOpenedByItselfExportsToTheSpreadsheet) {
  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  close_screen(si);
  complaints();
  const fs::path folder = work_ / "export";
  fs::create_directories(folder);
  ASSERT_EQ(up_store_set(user, "EXCEL FOLDER", folder.c_str()), up_ok);
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "X"), up_ok);
  ASSERT_EQ(acc_station_set("EXCEL PATH", "/bin/true"), 0);
  PWS *form = nullptr;
  ASSERT_EQ(session_open(s_, "ZRK115", &form), session_ok);
  keys(form, number + "\t");
  ASSERT_EQ(session_key(s_, form, key_f3), session_ok);
  PWS *popup = nullptr;
  ASSERT_EQ(session_follow(s_, form, session_wait_ms, &popup), session_idle);
  EXPECT_EQ(demo_env::name_of(popup), "PRINTTOEXCEL");
  ASSERT_EQ(session_key(s_, popup, key_f10), session_ok);
  EXPECT_EQ(session_wait(s_, popup, session_wait_ms), session_ended);
  ASSERT_EQ(session_wait(s_, form, session_wait_ms), session_idle);
  EXPECT_EQ(value(form, "!ST"), "Printed 1 invoice.");
  const std::vector<fs::path> made = files_in(folder);
  ASSERT_EQ(made.size(), 1u);
  const std::string text = file_text(made[0]);
  EXPECT_NE(text.find("BOLT-10"), std::string::npos) << text;
  EXPECT_EQ(html_errors(made[0]), "") << text;
  // The program goes on taking keys, and F9 closes it.
  ASSERT_EQ(session_key(s_, form, key_f9), session_ok);
  EXPECT_TRUE(closes(form));
  complaints();
}

// The invoice form's screen says where its forms go, from the user's forms destination: the
// page buffer only when the setting names no destination.
TEST_F(OutputByHand, TheFormsScreenSaysWhereTheFormsGo) {
  struct Case {
    const char *destination, *shown;
  };
  const Case cases[] = {{"", "Page buffer"},
                        {"P;office", "Printer office"},
                        {"A P;Vanta PDF", "PDF file (Vanta PDF)"},
                        {"E", "Mail (PDF)"},
                        {"S", "Screen"},
                        {"F;/tmp/form.txt", "Text file /tmp/form.txt"},
                        {"X", "Spreadsheet file"},
                        {"W", "Word-processor file"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.destination);
    ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", c.destination), up_ok);
    PWS *form = nullptr;
    ASSERT_EQ(session_open(s_, "ZRK115", &form), session_ok);
    EXPECT_EQ(value(form, "!O"), c.shown);
    ASSERT_EQ(session_key(s_, form, key_f9), session_ok);
    EXPECT_TRUE(closes(form));
  }
  complaints();
}

}  // namespace
