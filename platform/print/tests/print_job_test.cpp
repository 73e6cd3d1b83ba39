// Print jobs end to end: documents of the PDF and file printers read back with pdftotext, and
// jobs to a cupsd of the test's own whose printers print into files: a PDF job arrives as a
// valid PDF of its pages, a raw job byte for byte; without a server only the file and PDF
// printers are listed, said once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/gfx/dc.h"
#include "platform/gfx/text.h"
#include "platform/print/print_job.h"
#include "testsupport/cups_server.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/temp_folder.h"

namespace {

// A document of pages, each with its one line of text.
void print_pages(gfx_dc *dc, const char *title, const char *output, int pages) {
  // A null output is fine for a CUPS queue, which does not use it; a local printer would fall back
  // to the default output.
  const prn_doc_info doc{title, output};
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_GT(prn_start_doc(dc, &doc), 0);
  gfx_logfont lf{};
  lf.height = -100;  // 12 points at 600 dpi
  std::strcpy(lf.face, "Arial");
  gfx_font *font = gfx_font_create(&lf);
  gfx_select_font(dc, font);
  for (int p = 1; p <= pages; ++p) {
    ASSERT_EQ(prn_start_page(dc), prn_ok);
    const std::string text = "Page number " + std::to_string(p);
    // At 600 dpi, 600 units are one inch.
    gfx_text_out(dc, 600, 600, text.c_str(), int(text.size()));
    ASSERT_EQ(prn_end_page(dc), prn_ok);
  }
  ASSERT_EQ(prn_end_doc(dc), prn_ok);
  gfx_font_delete(font);
}

TEST(print_job, WithoutAServerOnlyTheFileAndPdfPrintersAreListedSaidOnce) {
  prn_set_server("127.0.0.1:1");  // nobody listens there
  prn_printer list[8];
  // Starts at -1, a value prn_list never stores, so an untouched variable would show.
  int32_t no_server = -1;
  ASSERT_EQ(prn_list(list, 8, &no_server), 2);
  EXPECT_STREQ(list[0].name, prn_pdf_printer);
  EXPECT_STREQ(list[1].name, prn_file_printer);
  EXPECT_EQ(no_server, 1);
  // Same server and same failure, but the flag is kept for the whole process, so only the first
  // prn_list that finds no server reports 1.
  prn_list(list, 8, &no_server);
  EXPECT_EQ(no_server, 0) << "the missing server is said once";
  int32_t err = 0;
  // An unknown name needs the server's list, so with no server the context is refused as having no
  // printer.
  EXPECT_EQ(prn_create_dc("nosuchqueue", &err), nullptr);
  EXPECT_EQ(err, prn_err_no_printer);
  // The server name is process-wide; putting it back keeps it out of the tests that follow.
  prn_set_server(nullptr);
}

TEST(print_job, ThePdfPrinterWritesEachDocumentWithItsPages) {
  TempFolder folder;
  int32_t err = -1;
  // Lower case on purpose: the local printers are found in any case.
  gfx_dc *dc = prn_create_dc("vanta pdf", &err);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(gfx_dc_caps(dc, gfx_cap_logpixelsx), prn_dpi);
  // 612 points / 72 x 600 = 5100 pixels.
  EXPECT_EQ(gfx_dc_caps(dc, gfx_cap_physicalwidth), 5100) << "Letter at 600 dpi";
  const std::string first = folder.file("first.pdf"), second = folder.file("second.pdf");
  print_pages(dc, "first", first.c_str(), 3);
  // Each start moves the context to a fresh scratch file, so the three pages of the first document
  // must not turn up in the second.
  print_pages(dc, "second", second.c_str(), 1);
  ASSERT_EQ(pdf_pages(first), 3);
  for (int p = 1; p <= 3; ++p)
    EXPECT_NE(pdf_page_text(first, p).find("Page number " + std::to_string(p)), std::string::npos)
        << p;
  EXPECT_EQ(pdf_pages(second), 1) << "the same context prints the next document on its own";
  // An aborted document writes nothing.
  const std::string dropped = folder.file("dropped.pdf");
  const prn_doc_info doc{"dropped", dropped.c_str()};
  ASSERT_GT(prn_start_doc(dc, &doc), 0);
  ASSERT_EQ(prn_start_page(dc), prn_ok);
  // Called with a page still open, which prn_abort_doc accepts.
  EXPECT_EQ(prn_abort_doc(dc), prn_ok);
  EXPECT_FALSE(std::filesystem::exists(dropped));
  EXPECT_EQ(prn_end_doc(dc), prn_err_invalid) << "no document is open";
  EXPECT_EQ(prn_delete_dc(dc), prn_ok);
}

TEST(print_job, ACupsQueueGetsPdfJobsAndRawJobsAsSent) {
  CupsServer cups({"office", "receipts"});
  ASSERT_TRUE(cups.running());
  prn_set_server(cups.address().c_str());
  prn_printer list[8];
  int32_t no_server = -1;
  // The two queues of the test's server, then the PDF and the file printer.
  ASSERT_EQ(prn_list(list, 8, &no_server), 4);
  EXPECT_EQ(no_server, 0);
  EXPECT_STREQ(list[0].name, "office");
  EXPECT_EQ(list[0].is_default, 1);
  EXPECT_EQ(list[0].is_cups, 1);

  gfx_dc *dc = prn_create_dc("office", nullptr);
  ASSERT_NE(dc, nullptr);
  print_pages(dc, "three pages", nullptr, 3);
  // prn_end_doc returns once the server has taken the job; the output can be compared only when
  // the queue has finished it.
  ASSERT_TRUE(cups.wait_idle());
  TempFolder folder;
  const std::string got = folder.file("got.pdf");
  {
    // The PDF tools read from a path, so the printed bytes are saved to a file first.
    const std::string bytes = cups.printed("office");
    ASSERT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
    FILE *f = std::fopen(got.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(pdf_pages(got), 3);
  EXPECT_NE(pdf_page_text(got, 2).find("Page number 2"), std::string::npos);
  prn_delete_dc(dc);

  // The escape \x1b ends at the @, which is no hex digit. These 11 bytes and the 256 below make
  // 267.
  std::string raw = "\x1b@receipt\r\n";
  // Every byte value, NUL and line ends among them, so any text conversion or stop at a NUL on the
  // way would show.
  for (int b = 0; b < 256; ++b) raw += char(b);
  const prn_doc_info doc{"drawer", nullptr};
  EXPECT_GT(prn_raw_job("receipts", &doc, raw.data(), raw.size()), 0);
  ASSERT_TRUE(cups.wait_idle());
  EXPECT_EQ(cups.printed("receipts"), raw) << "a raw job arrives byte for byte";
  prn_set_server(nullptr);
}

// The job's options reach the server with the job: the paper by its PWG name, the orientation,
// the copies and the tray; each page is sent once (the server makes the copies), laid across
// the paper in landscape. The PDF printer lays its pages the same way.
TEST(print_job, TheJobCarriesPaperOrientationCopiesAndTray) {
  CupsServer cups({"office"});
  ASSERT_TRUE(cups.running());
  prn_set_server(cups.address().c_str());
  char trays[4][64] = {};
  // The rows of trays lie one after another, so with a name_room of 64 name i lands in trays[i].
  const int32_t n = prn_media_sources("office", trays[0], 64, 4);
  // Must stop the test here, because the first case below uses trays[1].
  ASSERT_GE(n, 2) << "the queue's two input slots";
  // Sizes are upright hundredths of a point. cups_submit turns 61200 x 100800 into 21590 x 35560
  // hundredths of a millimetre, which is Legal, and 59528 x 84189 into 21000 x 29700, which is A4.
  struct {
    int32_t width, length, landscape, copies;
    const char *tray, *media, *orientation;
  } cases[] = {
      {61200, 100800, 1, 3, trays[1], "na_legal_8.5x14in", "landscape"},
      {59528, 84189, 0, 1, "", "iso_a4_210x297mm", "portrait"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.media);
    prn_job_options o{};
    o.copies = c.copies;
    o.landscape = c.landscape;
    std::snprintf(o.media_source, sizeof o.media_source, "%s", c.tray);
    gfx_dc *dc = prn_create_dc_job("office", c.width, c.length, &o, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(prn_dc_makes_copies(dc), 1);
    const int32_t across = gfx_dc_caps(dc, gfx_cap_physicalwidth);
    const int32_t down = gfx_dc_caps(dc, gfx_cap_physicalheight);
    // Legal in landscape is 8400 x 5100 pixels; A4 upright is higher than wide.
    EXPECT_EQ(across > down, c.landscape == 1) << across << " x " << down;
    print_pages(dc, "options", nullptr, 2);
    ASSERT_TRUE(cups.wait_idle());
    const auto job = cups.last_job("office");
    ASSERT_FALSE(job.empty());
    // The lookup falls back to "", so a missing attribute fails as a mismatch instead of throwing
    // from at.
    EXPECT_EQ(job.count("media") ? job.at("media") : "", c.media);
    EXPECT_EQ(job.count("orientation-requested") ? job.at("orientation-requested") : "",
              c.orientation);
    EXPECT_EQ(job.count("copies") ? job.at("copies") : "", std::to_string(c.copies));
    // With an empty tray cups_submit sends no media-source, so there is nothing to compare.
    if (*c.tray) {
      EXPECT_EQ(job.count("media-source") ? job.at("media-source") : "", c.tray);
    }
    prn_delete_dc(dc);
  }
  TempFolder folder;
  const std::string out = folder.file("across.pdf");
  prn_job_options o{};
  o.landscape = 1;
  o.copies = 2;
  gfx_dc *dc = prn_create_dc_job(prn_pdf_printer, 61200, 100800, &o, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(prn_dc_makes_copies(dc), 0) << "the PDF printer makes no copies of its own";
  print_pages(dc, "across", out.c_str(), 1);
  double w = 0, h = 0;
  ASSERT_TRUE(pdf_page_size(out, 1, &w, &h));
  // The length, 100800 / 100 = 1008 points, is now the width; the tolerance of one point allows
  // for rounding.
  EXPECT_NEAR(w, 1008, 1);
  EXPECT_NEAR(h, 612, 1);
  prn_delete_dc(dc);
  // Answered as 0 for a local printer before any request for trays.
  EXPECT_EQ(prn_media_sources(prn_pdf_printer, trays[0], 64, 4), 0);
  prn_set_server(nullptr);
}

// A job the server does not take says why, in the server's words: a queue that rejects jobs, a
// queue that is not there, and then the server gone.
TEST(print_job, AJobNotTakenSaysWhyInTheServersWords) {
  // The second list names the queues that reject jobs.
  CupsServer cups({"office", "closed"}, {"closed"});
  ASSERT_TRUE(cups.running());
  prn_set_server(cups.address().c_str());
  const prn_doc_info doc{"job", nullptr};
  const std::string bytes = "text";
  // The queue is in the server's list, so prn_find succeeds and the refusal comes when the job is
  // created.
  EXPECT_EQ(prn_raw_job("closed", &doc, bytes.data(), bytes.size()), -prn_err_server);
  EXPECT_NE(std::string(prn_last_error()).find("not accepting jobs"), std::string::npos)
      << prn_last_error();
  // This queue is not in the list, so the call fails in prn_find and the text is this layer's own,
  // which allows an exact comparison.
  EXPECT_EQ(prn_raw_job("elsewhere", &doc, bytes.data(), bytes.size()), -prn_err_no_printer);
  EXPECT_STREQ(prn_last_error(), "the print server has no printer elsewhere");
  EXPECT_GT(prn_raw_job("office", &doc, bytes.data(), bytes.size()), 0);
  EXPECT_STREQ(prn_last_error(), "") << "a job taken leaves nothing said";
  gfx_dc *dc = prn_create_dc("office", nullptr);
  ASSERT_NE(dc, nullptr);
  // Stopped once the context exists: starting the document and ending its page work on the local
  // scratch file, so they must still succeed.
  cups.stop();
  const prn_doc_info one{"one page", nullptr};
  ASSERT_GT(prn_start_doc(dc, &one), 0);
  ASSERT_EQ(prn_start_page(dc), prn_ok);
  ASSERT_EQ(prn_end_page(dc), prn_ok);
  // cups_submit cannot connect and returns -prn_err_no_printer, which prn_end_doc hands on as a
  // positive code.
  EXPECT_EQ(prn_end_doc(dc), prn_err_no_printer) << "ended: the server is gone";
  EXPECT_EQ(std::string(prn_last_error()),
            "the print server " + cups.address() + " does not answer");
  prn_delete_dc(dc);
  EXPECT_EQ(prn_server_answers(), 0);
  prn_set_server(nullptr);
}

TEST(print_job, TheFilePrinterWritesARawJobAsItIs) {
  TempFolder folder;
  const std::string out = folder.file("raw.bin");
  // Five bytes with a NUL in the middle and no terminator, so sizeof gives the exact length.
  const char bytes[] = {'A', 0, '\x1b', 'Z', '\xff'};
  const prn_doc_info doc{"raw", out.c_str()};
  EXPECT_GT(prn_raw_job(prn_file_printer, &doc, bytes, sizeof bytes), 0);
  std::string got;
  if (FILE *f = std::fopen(out.c_str(), "rb")) {
    // Larger than the five bytes expected, so extra output would be read and fail the comparison.
    char buf[16];
    got.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  // Built with a length, since a plain C string would end at the NUL after 'A'.
  EXPECT_EQ(got, std::string(bytes, sizeof bytes));
}

}  // namespace
