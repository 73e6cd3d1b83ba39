// The CUPS back-end against a cupsd of the test's own: its queues (then the PDF and the file
// printer) become the printer list, the server's default is the default choice, and a queue
// chosen by name is opened and measured on its paper.
#include <gtest/gtest.h>

#include <cstring>

#include "common/rt/access.h"
#include "platform/print/print_job.h"
#include "report/printers/backend.h"
#include "report/printers/device.h"
#include "report/printers/printer_list.h"
#include "report/printers/printers.h"
#include "testsupport/cups_server.h"
#include "testsupport/pws_env.h"
#include "testsupport/script_guard.h"
#include "testsupport/temp_folder.h"

namespace {

class cups_backend : public pws_env {
 protected:
  void SetUp() override {
    pws_env::SetUp();
    acc_set_station_folder(stations_.path());  // no station settings
  }
  void TearDown() override {
    // The screen lets the printer go when it ends; these tests run no screen.
    release_printer_driver();
    prn_set_server(nullptr);
    ptr_set_backend(nullptr);
    acc_set_station_folder(nullptr);
    pws_env::TearDown();
  }
  TempFolder stations_;
};

TEST_F(cups_backend, ListsTheServersQueuesAndSelectsThem) {
  CupsServer cups({"office", "receipts"});
  ASSERT_TRUE(cups.running());
  prn_set_server(cups.address().c_str());
  ptr_set_backend(nullptr);  // the list is made again from the server
  ScriptGuard script;
  std::vector<ptr_backend_printer> found;
  ASSERT_TRUE(ptr_cups_backend().printers(&found));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, "office");
  EXPECT_EQ(found[1].name, "receipts");
  EXPECT_EQ(found[2].name, prn_pdf_printer);
  EXPECT_EQ(found[3].name, prn_file_printer);
  EXPECT_EQ(ptr_cups_backend().default_printer(), "office");

  PWS *w = pws_preamble();
  auto *ps = static_cast<printer_state *>(w->lib_data[lib_slot::printers]);
  ps->want_dc = 1;
  char text[260] = "";
  ASSERT_EQ(ptr_select(text, ptr_opt_default, 0, 0), 1);
  EXPECT_STREQ(text, "office") << "the server's default";
  std::strcpy(text, "RECEIPTS");
  ASSERT_EQ(ptr_select(text, ptr_opt_by_name, 0, 0), 1);
  EXPECT_STREQ(text, "receipts");
  EXPECT_STREQ(ps->device_name, "receipts");
  EXPECT_NE(ps->printer_handle, nullptr);
  EXPECT_EQ(ps->paper_width, 850) << "measured on the queue's paper (Letter)";
  EXPECT_EQ(ps->paper_length, 1100);
  EXPECT_EQ(ps->margin_top, 0) << "a PDF page has no unprintable edge";
  {
    ptr_list_guard g;
    const printer_list &l = ptr_list_now();
    ASSERT_EQ(l.entries.size(), 4u);
    EXPECT_EQ(l.sorted, 1);
    EXPECT_STREQ(ptr_entry(l.cur_printer)->name, "receipts");
  }
  for (int i = 0; i < msg_log_count(); ++i) ADD_FAILURE() << "said: " << msg_log_text(i);
}

// The paper bins of a queue are its trays, numbered in the server's order; a bin text names one
// by its name, and the PDF printer has none.
TEST_F(cups_backend, AQueuesTraysAreItsPaperBins) {
  CupsServer cups({"office"});
  ASSERT_TRUE(cups.running());
  prn_set_server(cups.address().c_str());
  const ptr_driver *d = ptr_print_job_driver();
  ptr_bin bins[60];
  const int32_t n = d->bins("office", bins, 60);
  ASSERT_GE(n, 2) << "the queue's two input slots";
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(bins[i].number, i + 1);
    EXPECT_GT(std::strlen(bins[i].name), 0u);
  }
  const std::string second = std::string(bins[1].name) + "[[9]]";
  EXPECT_EQ(ptr_bin_number(second.c_str(), bins, n, 7), 2);
  EXPECT_EQ(ptr_bin_number("no such tray[[9]]", bins, n, 7), 9);
  EXPECT_EQ(d->bins(prn_pdf_printer, bins, 60), 0);
}

TEST_F(cups_backend, WithoutAServerThePdfAndFilePrintersRemain) {
  prn_set_server("127.0.0.1:1");  // nobody listens there
  ptr_set_backend(nullptr);
  ScriptGuard script;
  char text[260] = "Vanta PDF";
  EXPECT_EQ(ptr_select(text, ptr_opt_by_name, 0, 0), 1);
  EXPECT_STREQ(text, prn_pdf_printer);
  ptr_list_guard g;
  EXPECT_EQ(ptr_list_now().entries.size(), 2u);
}

}  // namespace
