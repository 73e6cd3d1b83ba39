// Rendering spooled pages: a three-page report printed to the PDF printer read back page by
// page with pdftotext and turned into PNG with pdftoppm, copies, fit to page, the printer's
// control codes, the text-file conversion of position codes, and a report to a CUPS queue.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/print/print_job.h"
#include "report_fixture.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "testsupport/cups_server.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/temp_folder.h"

namespace {

using render = report_env;

// A report of pages pages, each with its heading and two lines.
void three_line_pages(int pages) {
  for (int p = 1; p <= pages; ++p) {
    rpt_prog_print(("Statement page " + std::to_string(p)).c_str(), rpt_kind_row_col, 0, 0);
    rpt_prog_print("Customer Alder Farms", rpt_kind_row_col, 2, 4);
    rpt_prog_print(("Balance " + std::to_string(p * 100) + ".00").c_str(), rpt_kind_row_col, 3, 4);
    if (p < pages) rm_rprint(0, 1);
  }
  rpt_prog_end();
}

std::string squeeze(const std::string &s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\f') out += c;
  return out;
}

TEST_F(render, AThreePageReportPrintsPageByPageToThePdfPrinter) {
  TempFolder folder;
  const std::string pdf = folder.file("statement.pdf");
  begin(66, 85);
  print_to(prn_pdf_printer, pdf);
  three_line_pages(3);
  ASSERT_EQ(pdf_pages(pdf), 3);
  for (int p = 1; p <= 3; ++p) {
    const std::string text = pdf_page_text(pdf, p);
    EXPECT_NE(text.find("Statement page " + std::to_string(p)), std::string::npos) << text;
    EXPECT_NE(text.find("Customer Alder Farms"), std::string::npos) << text;
    EXPECT_NE(text.find("Balance " + std::to_string(p * 100) + ".00"), std::string::npos);
  }
  // The heading stands above the customer line, which is indented.
  const std::string first = pdf_page_text(pdf, 1);
  EXPECT_LT(first.find("Statement"), first.find("Customer"));
  EXPECT_EQ(rs->doc_started, 0);
  EXPECT_GE(said("Report Done"), 1);
  const std::string png = pdf_page_png(pdf, 2, folder.file("page2"), 50);
  ASSERT_FALSE(png.empty());
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  if (const char *keep = getenv("VANTA_KEEP_PNG"))
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(render, ThreeCopiesPrintEachPageThreeTimesBeforeTheNext) {
  TempFolder folder;
  const std::string pdf = folder.file("copies.pdf");
  begin(66, 85);
  print_to(prn_pdf_printer, pdf);
  printer->copies_wanted = 3;
  three_line_pages(2);
  ASSERT_EQ(pdf_pages(pdf), 6);
  for (int p = 1; p <= 6; ++p)
    EXPECT_NE(pdf_page_text(pdf, p).find("Statement page " + std::to_string((p + 2) / 3)),
              std::string::npos)
        << "sheet " << p;
  EXPECT_EQ(rs->pages_printed, 6);
}

TEST_F(render, FitToPageNarrowsTheTextToTheWidestLine) {
  TempFolder folder;
  struct Case {
    int characters;  // of the widest line: 10 pixels each against 5,100 printable
    int cpi;         // while the report prints
  };
  const Case cases[] = {{765, 15}, {300, 10}};
  for (const Case &c : cases) {
    const std::string pdf = folder.file("fit" + std::to_string(c.characters) + ".pdf");
    begin(20, 800);
    print_to(prn_pdf_printer, pdf);
    set_fit_to_page(1);
    rpt_prog_print(std::string(size_t(c.characters), 'W').c_str(), rpt_kind_row_col, 0, 0);
    rpt_prog_print("short", rpt_kind_row_col, 1, 0);
    rm_rprint(0, 1);
    ASSERT_TRUE(rendered(1));
    {
      std::lock_guard<std::mutex> g(rs->layout_lock);
      EXPECT_EQ(rs->cpi, c.cpi) << c.characters;
    }
    rpt_prog_print("second", rpt_kind_row_col, 0, 0);
    rpt_prog_end();
    EXPECT_EQ(rs->cpi, 10) << "the pitch comes back at the end";
    EXPECT_EQ(pdf_pages(pdf), 2);
    rpt_prog_release();
  }
}

TEST_F(render, PrinterControlCodesBecomeThePrintersBytes) {
  TempFolder folder;
  const std::string pdf = folder.file("codes.pdf");
  begin(66, 85);
  print_to(prn_pdf_printer, pdf);
  printer->page_record = sb_alloc_module(512);
  ASSERT_NE(printer->page_record, nullptr);
  fld_put(printer->page_record, 9, 1, "88,89");  // "XY"
  fld_put(printer->page_record, 9, 11, "90");    // {<B} is element 11
  env->env_flags = env_no_col0_code;  // a code ends the search for them when none came before
  rpt_prog_print("A{<1}B{<B}C{<2}D", rpt_kind_row_col, 0, 0);
  rpt_prog_end();
  EXPECT_NE(squeeze(pdf_page_text(pdf, 1)).find("AXYBZCD"), std::string::npos)
      << "an empty element prints nothing: " << pdf_page_text(pdf, 1);
  sb_free_module(printer->page_record);
  printer->page_record = nullptr;
}

TEST_F(render, PositionCodesLayATextFileOut) {
  TempFolder folder;
  struct Case {
    const char *item;  // a raw item, codes and all
    const char *line;  // the text-file line
  };
  const Case cases[] = {
      {"{{cn10}}abc", "         abc"},                   // centred, the last text: from column 9
      {"{{cn10}}abc{{x20}}z", "        abc         z"},  // another code follows: column 8
      {"{{r20}}12.34", "                12.34"},         // right-aligned: columns 16 to 20
      {"{{d20}}12.34", "                  12.34"},       // the point at column 20
      {"{{dd=CUST,42}}Alder", "Alder"},                  // a hot spot means nothing in a file
      {"{{x3,b,c=red}}Bold", "   Bold"},                 // nor do bold and colour
  };
  for (const Case &c : cases) {
    const std::string path = folder.file("report.txt");
    begin(10, 85);
    env->env_flags = env_no_col0_code | env_fixed_pitch;
    rpt_prog_print_raw(c.item, uint32_t(std::strlen(c.item)));
    rs->to_file = 1;
    rs->out_file = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GT(rs->out_file, 0);
    rpt_prog_end();
    std::ifstream f(path, std::ios::binary);
    std::string first;
    std::getline(f, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    EXPECT_EQ(first, c.line) << c.item;
    rpt_prog_release();
  }
}

TEST_F(render, AReportToACupsQueueArrivesAsAPdfOfItsPages) {
  CupsServer cups({"office"});
  ASSERT_TRUE(cups.running());
  prn_set_server(cups.address().c_str());
  begin(66, 85);
  print_to("office");
  three_line_pages(2);
  ASSERT_TRUE(cups.wait_idle());
  TempFolder folder;
  const std::string got = folder.file("got.pdf");
  { std::ofstream(got, std::ios::binary) << cups.printed("office"); }
  EXPECT_EQ(pdf_pages(got), 2);
  EXPECT_NE(pdf_page_text(got, 2).find("Statement page 2"), std::string::npos);
  prn_set_server(nullptr);
}

// The printer definition's paper, orientation, copies and tray go with the job to the print
// server, which makes the copies: each page is sent once. A report after another printer was
// chosen prints there, not on the context of the report before.
TEST_F(render, TheDefinitionsSettingsGoWithTheJobAndANewChoiceIsTaken) {
  CupsServer cups({"office", "annex"});
  ASSERT_TRUE(cups.running());
  prn_set_server(cups.address().c_str());
  char trays[4][64] = {};
  ASSERT_GE(prn_media_sources("office", trays[0], 64, 4), 2);
  begin(66, 85);
  print_to("office");
  printer->paper_width = 850;
  printer->paper_length = 1400;
  printer->attributes |= ptr_attr_landscape;
  printer->copies_wanted = 2;
  std::snprintf(printer->paper_bin, sizeof printer->paper_bin, "%.40s[[2]]", trays[1]);
  three_line_pages(2);
  ASSERT_TRUE(cups.wait_idle());
  auto job = cups.last_job("office");
  EXPECT_EQ(job["media"], "na_legal_8.5x14in");
  EXPECT_EQ(job["orientation-requested"], "landscape");
  EXPECT_EQ(job["copies"], "2");
  EXPECT_EQ(job["media-source"], trays[1]);
  EXPECT_EQ(rs->pages_printed, 2) << "the server makes the copies";
  TempFolder folder;
  const std::string got = folder.file("got.pdf");
  { std::ofstream(got, std::ios::binary) << cups.printed("office"); }
  EXPECT_EQ(pdf_pages(got), 2);
  double width = 0, height = 0;
  ASSERT_TRUE(pdf_page_size(got, 1, &width, &height));
  EXPECT_NEAR(width, 1008, 1) << "laid across the legal paper";
  EXPECT_NEAR(height, 612, 1);

  // Another printer, portrait, one copy, no tray, for the next report of the work space.
  const size_t before = cups.printed("office").size();
  begin(66, 85);
  print_to("annex");
  printer->attributes &= ~ptr_attr_landscape;
  printer->copies_wanted = 1;
  printer->paper_bin[0] = 0;
  printer->paper_length = 1100;
  three_line_pages(1);
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.printed("office").size(), before) << "nothing more on the printer before";
  job = cups.last_job("annex");
  EXPECT_EQ(job["media"], "na_letter_8.5x11in");
  EXPECT_EQ(job["orientation-requested"], "portrait");
  EXPECT_EQ(job["copies"], "1");
  prn_set_server(nullptr);
}

TEST_F(render, EndPrintBeforeTheLastPageLeavesTheJobOpen) {
  TempFolder folder;
  const std::string pdf = folder.file("open.pdf");
  begin(66, 85);
  print_to(prn_pdf_printer, pdf);
  rpt_prog_print("first", rpt_kind_row_col, 0, 0);
  rm_rprint(0, 1);
  ASSERT_TRUE(rendered(1));
  end_print();
  EXPECT_EQ(rs->doc_started, 1) << "no page queued and no last page: the job stays open";
  EXPECT_FALSE(std::filesystem::exists(pdf));
  rpt_prog_print("second", rpt_kind_row_col, 0, 0);
  rpt_prog_end();
  EXPECT_EQ(rs->doc_started, 0);
  ASSERT_EQ(pdf_pages(pdf), 2);
  EXPECT_NE(pdf_page_text(pdf, 2).find("second"), std::string::npos);
}

TEST_F(render, NewPaperEndsTheOpenJobWithThePagesSoFar) {
  TempFolder folder;
  const std::string pdf = folder.file("paper.pdf");
  begin(66, 85);
  print_to(prn_pdf_printer, pdf);
  rpt_prog_print("on letter", rpt_kind_row_col, 0, 0);
  rm_rprint(0, 1);
  ASSERT_TRUE(rendered(1));
  set_pagesize(40, 85);
  {
    std::lock_guard<std::mutex> g(rs->layout_lock);
    EXPECT_EQ(rs->doc_started, 0);
  }
  ASSERT_EQ(pdf_pages(pdf), 1);
  EXPECT_NE(pdf_page_text(pdf, 1).find("on letter"), std::string::npos);
  rpt_prog_end();
}

TEST_F(render, PrintJobAnswers) {
  char code[40];
  get_hotspot(code, 42, 0, "CUST");
  EXPECT_STREQ(code, "{{dd=CUST,42}}");
  get_hotspot_ex(code, 7, 1, "INV", 1, 2, 3);
  EXPECT_STREQ(code, "{{ddx=INV,4294967303,1,2,3}}");
  begin(66, 85);
  print_to(prn_pdf_printer);
  rpt_prog_print("x", 0, 0, 0);  // the page set-up makes the printer's context
  struct Case {
    int32_t mode;
    uint16_t pixels;
  };
  for (const Case &c : {Case{1, 600}, Case{2, 23}, Case{0, 60}})
    EXPECT_EQ(get_pix_per_unit(c.mode), c.pixels) << c.mode;
  EXPECT_EQ(is_printer_selected(), 1);
}

TEST_F(render, WithoutAPrintServerTheMissingServerIsSaidOnce) {
  prn_set_server("127.0.0.1:1");
  prn_printer list[8];
  EXPECT_EQ(rpt_list_printers(list, 8), 2);
  EXPECT_EQ(rpt_list_printers(list, 8), 2);
  EXPECT_EQ(said("No print server answers"), 1);
  prn_set_server(nullptr);
}

TEST_F(render, NoPrinterNamedIsSaid) {
  begin(66, 85);
  print_to("");
  rpt_prog_print("x", 0, 0, 0);
  rpt_prog_end();
  EXPECT_GE(said("No printer selected"), 1);
}

}  // namespace
