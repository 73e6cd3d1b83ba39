// Printing by hand on the demo company as it is made: nobody sets a destination first, and the
// invoice printed with F9 on the sales invoice is a PDF in the company's "printed" folder that
// shows the customer and the line typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/rt/access.h"
#include "platform/print/print_job.h"
#include "report/rptrun/preview.h"
#include "rt/error.h"
#include "rt/userprefs.h"
#include "testsupport/cups_server.h"
#include "testsupport/demo_env.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/png_image.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f3 = 313, key_f9 = 319, key_f10 = 320;
constexpr char prefix[] = "demo_printing_";
constexpr char user[] = "DEMO";

class PrintingByHand : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    // The station's print server: one the test starts, with an office printer.
    config_ = own_config_folder();
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"office"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    stations_ = dir_ / "stations";
    fs::create_directories(stations_);
    acc_set_station_folder(stations_.c_str());
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
    demo_env::menu_session_test<prefix>::SetUp();
  }
  void TearDown() override {
    demo_env::menu_session_test<prefix>::TearDown();
    acc_set_station_folder(nullptr);
    prn_set_server("");
    cups_.reset();
  }
  // The PDFs of the folder once one is there and whole (at most 15 s).
  static std::vector<fs::path> pdfs_in(const fs::path &folder) {
    std::vector<fs::path> out;
    uintmax_t last = 0;
    for (int i = 0; i < 150; ++i) {
      out.clear();
      std::error_code ec;
      for (const auto &f : fs::directory_iterator(folder, ec))
        if (f.path().extension() == ".pdf") out.push_back(f.path());
      const uintmax_t size = out.size() == 1 ? fs::file_size(out[0], ec) : 0;
      if (size && size == last) break;
      last = size;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return out;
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

  std::unique_ptr<CupsServer> cups_;
  fs::path stations_, config_;
};

// Entered, filed with F10, shown again with F3 and printed with F9: the company's own forms
// destination makes it a PDF in the folder "printed" of the company folder.
TEST_F(PrintingByHand, AnInvoicePrintedWithItsKeyIsAPdfInTheCompanysPrintedFolder) {
  char forms[200] = {};
  up_setting(nullptr, -1, "FORMS DESTINATION", forms, sizeof forms);
  EXPECT_STREQ(forms, "A P;Vanta PDF") << "the demo company's own, nobody else's";
  const fs::path printed = dir_ / "company" / "printed";
  ASSERT_TRUE(fs::is_directory(printed));

  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(value(si, "SI"), number);
  key(si, key_f9);

  const std::vector<fs::path> made = pdfs_in(printed);
  ASSERT_EQ(made.size(), 1u) << "the print key's form, and nothing from filing";
  EXPECT_EQ(made[0].filename(), "vanta_pdf_00001.pdf");
  const std::string page = pdf_page_text(made[0].string(), 1);
  for (const char *s : {"INVOICE", "Acme Hardware", "12 Main Street", "BOLT-10",
                        "Hex bolt M10 x 50, box of 50", "29.90"})
    EXPECT_NE(page.find(s), std::string::npos) << s << " in\n" << page;
  EXPECT_NE(page.find(number), std::string::npos) << number << " in\n" << page;
  EXPECT_EQ(complaints(), std::vector<std::string>{});

  close_screen(si);
  msg_log_clear();
}

// The invoice of a customer whose names hold accented letters and who has two name lines and
// two street lines, printed to a PDF as the demo company prints it: every name and address line
// whole, the company's own block as the sender, and each line's amount, and the totals, ending
// where the "Amount" heading ends. A picture of the page is kept beside the test.
TEST_F(PrintingByHand, AnAccentedCustomersInvoiceIsAWholeBusinessForm) {
  // Only this invoice's PDF in the company's folder.
  std::error_code ec;
  for (const auto &f : fs::directory_iterator(dir_ / "company" / "printed", ec))
    if (f.path().extension() == ".pdf") fs::remove(f.path(), ec);
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  const std::string number = value(si, "SI");
  keys(si, "\tMULLER" + std::string(14, '\t') + "BOLT-10\t\t2\t2\t\t");
  for (int n = 0; n < 12 && si->cur_line == 1; ++n) keys(si, "\t");  // on to the next line
  ASSERT_EQ(si->cur_line, 2);
  keys(si, "HAMMER\t\t3\t3\t");
  key(si, key_f10);
  key(si, key_f3);
  ASSERT_EQ(value(si, "SI"), number);
  key(si, key_f9);
  const std::vector<fs::path> made = pdfs_in(dir_ / "company" / "printed");
  ASSERT_EQ(made.size(), 1u);
  const std::string pdf = made[0].string();

  const std::string page = pdf_page_text(pdf, 1);
  for (const char *s : {"M\xC3\xBCller & S\xC3\xB6hne", "Eisenwaren und Werkzeuge",
                        "Schildergasse 12", "Hinterhaus, 2. Stock", "K\xC3\xB6ln, NW 50667",
                        "Demo Hardware", "100 Commerce Way", "Suite 4", "Springfield, IL 62701",
                        "Phone 555-0000", "Bill to:", "Ship to:", "Customer MULLER",
                        "Ship via UPS GROUND", "BOLT-10", "HAMMER", "29.90", "59.97", "89.87"})
    EXPECT_NE(page.find(s), std::string::npos) << s << " in\n" << page;
  EXPECT_NE(page.find("Invoice " + number), std::string::npos) << page;
  // Every name and address line twice (billed and shipped to the same), each one whole.
  for (const char *s : {"M\xC3\xBCller & S\xC3\xB6hne", "Hinterhaus, 2. Stock"}) {
    const size_t first = page.find(s);
    ASSERT_NE(first, std::string::npos) << s;
    EXPECT_NE(page.find(s, first + 1), std::string::npos) << s << " under Ship to:\n" << page;
  }

  // The amounts end where their heading does, within 2 points; the quantities and prices where
  // theirs do.
  const std::vector<pdf_word> words = pdf_page_words(pdf, 1);
  auto word = [&](const std::string &text, int nth = 0) -> const pdf_word * {
    for (const pdf_word &w : words)
      if (w.text == text && nth-- == 0) return &w;
    return nullptr;
  };
  const pdf_word *amount = word("Amount"), *quantity = word("Quantity"), *price = word("Price");
  ASSERT_TRUE(amount && quantity && price);
  for (const char *a : {"29.90", "59.97", "89.87"}) {
    // An amount of a line (the first) and of the totals (the subtotal is the last line's
    // neighbour; "89.87" is the subtotal and, untaxed, the total).
    for (int nth = 0; const pdf_word *w = word(a, nth); ++nth) {
      if (w->x_min > price->x_max) {
        EXPECT_NEAR(w->x_max, amount->x_max, 2.0) << a << " #" << nth;
      }
    }
  }
  const pdf_word *two = word("2"), *price1 = word("14.95");
  ASSERT_TRUE(two && price1);
  EXPECT_NEAR(two->x_max, quantity->x_max, 2.0);
  EXPECT_NEAR(price1->x_max, price->x_max, 2.0);
  // Half an inch of margin: nothing nearer the paper's edges.
  double width = 0, height = 0;
  ASSERT_TRUE(pdf_page_size(pdf, 1, &width, &height));
  EXPECT_NEAR(width, 612, 1) << "Letter";
  for (const pdf_word &w : words) {
    EXPECT_GE(w.x_min, 35) << w.text;
    EXPECT_LE(w.x_max, width - 35) << w.text;
    EXPECT_GE(w.y_min, 30) << w.text;
  }
  EXPECT_GT(amount->x_max, width - 80) << "the form takes the page's width";

  const fs::path kept = fs::current_path() / "printed-forms";
  fs::create_directories(kept);
  EXPECT_NE(pdf_page_png(pdf, 1, (kept / "accented_invoice_page1").string(), 100), "");
  fs::copy_file(pdf, kept / "accented_invoice.pdf", fs::copy_options::overwrite_existing);
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  close_screen(si);
  msg_log_clear();
}

// A customer billed in Canadian dollars gets the invoice in them: the form names the currency,
// and its line amount and total are the ones the invoice screen shows in that currency.
TEST_F(PrintingByHand, AForeignCustomersInvoiceNamesItsCurrency) {
  std::error_code ec;
  for (const auto &f : fs::directory_iterator(dir_ / "company" / "printed", ec))
    if (f.path().extension() == ".pdf") fs::remove(f.path(), ec);
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  keys(si, "\tNORDIC" + std::string(14, '\t') + "BOLT-10\t\t2\t2\t\t");
  key(si, key_f10);
  key(si, key_f3);
  // The screen's amounts are hundredths ("4151"); the form writes them with their point.
  auto money = [](const std::string &hundredths) {
    return hundredths.size() > 2 ? hundredths.substr(0, hundredths.size() - 2) + "." +
                                       hundredths.substr(hundredths.size() - 2)
                                 : hundredths;
  };
  const std::string amount = money(value(si, "AM")), total = money(value(si, "GT"));
  ASSERT_GT(amount.size(), 3u);
  key(si, key_f9);
  const std::vector<fs::path> made = pdfs_in(dir_ / "company" / "printed");
  ASSERT_EQ(made.size(), 1u);
  const std::string page = pdf_page_text(made[0].string(), 1);
  for (const std::string &s : {std::string("Currency CAD"), std::string("Total CAD"),
                               std::string("Nordic Timber Ltd"), amount, total})
    EXPECT_NE(page.find(s), std::string::npos) << s << " in\n" << page;
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  close_screen(si);
  msg_log_clear();
}

// Sent to the screen (the user's forms destination "S"), the invoice printed with F9 is a
// preview the user sees in the report program's window, which takes his keys until Esc closes
// it; the program then closes and the invoice takes keys again, nothing said.
TEST_F(PrintingByHand, AnInvoicePreviewedIsShownUntilEscClosesItAndTheInvoiceGoesOn) {
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "S"), up_ok);
  std::string number;
  PWS *si = filed_invoice(&number);
  ASSERT_NE(si, nullptr);
  ASSERT_EQ(session_key(s_, si, key_f9), session_ok);

  PWS *form = nullptr;
  ASSERT_EQ(session_follow(s_, si, session_wait_ms, &form), session_idle);
  EXPECT_EQ(demo_env::name_of(form), "ZRK115");
  // The preview comes up on the program's window and stays there, the user's own time.
  rpt::preview_seen seen;
  for (int i = 0; i < 200 && !seen.running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    seen = rpt::preview_seen_of(form);
  }
  ASSERT_TRUE(seen.running) << "the preview is up";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  seen = rpt::preview_seen_of(form);
  ASSERT_TRUE(seen.running) << "the preview waits for the user";
  std::string rows;
  for (const std::string &r : seen.rows) rows += r + "\n";
  for (const char *s : {"INVOICE", "Acme Hardware", "BOLT-10"})
    EXPECT_NE(rows.find(s), std::string::npos) << s << " in\n" << rows;
  EXPECT_NE(rows.find(number), std::string::npos) << number << " in\n" << rows;
  // The page's top in plain text, down to its totals, in the program's report area.
  ASSERT_FALSE(seen.rows.empty());
  EXPECT_EQ(seen.rows[0].find_first_not_of(' '), seen.rows[0].find("Demo Hardware"))
      << "the sender first: " << seen.rows[0];
  EXPECT_NE(seen.rows[0].find("INVOICE"), std::string::npos) << seen.rows[0];
  EXPECT_EQ(rows.find("{{"), std::string::npos) << "markup shown in\n" << rows;
  for (const char *s : {"Subtotal", "Total", "32.07"})
    EXPECT_NE(rows.find(s), std::string::npos) << s << " in\n" << rows;
  // The report area's lines and its title prompt, read back from the screen: the rows as the
  // area's lines, and no locked titles over them (the form's header scrolls with its page).
  ASSERT_NE(session_prompt(s_, form, "@S"), 0) << "the program's screen has its title prompt";
  EXPECT_NE(session_prompt(s_, form, "@S"), session_prompt(s_, form, "@R"));
  EXPECT_TRUE(seen.titles.empty());
  for (uint16_t l = 1; l <= 3; ++l) EXPECT_EQ(value(form, "@S", l), "") << "title line " << l;
  for (size_t r = 0; r < 3 && r < seen.rows.size(); ++r)
    EXPECT_EQ(value(form, "@R", uint16_t(r + 1)), seen.rows[r]) << "row " << r + 1;
  const std::string picture = (dir_ / "preview.png").string();
  ASSERT_EQ(session_screenshot(s_, form, picture.c_str()), session_ok);
  const png_image shown(picture);
  // The first row's right end (the invoice's number) is drawn in the area, left of its bar.
  int right_ink = 0;
  for (int y = 4; y < 24; ++y)
    for (int x = 0; x < std::min(shown.width, 612); ++x)
      if (const uint32_t c = shown.at(x, y);
          (c & 0xFF) < 80 && (c >> 8 & 0xFF) < 80 && (c >> 16 & 0xFF) < 80)
        right_ink = std::max(right_ink, x);
  EXPECT_GT(right_ink, 480) << "the invoice's number is not shown";

  // Esc closes the preview, the program's window goes, and the invoice takes keys again.
  ASSERT_EQ(session_keys(s_, form, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, form, session_wait_ms), session_ended) << "the program closed";
  EXPECT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
  EXPECT_FALSE(rpt::preview_seen_of(form).running);
  EXPECT_EQ(value(si, "SI"), number);
  EXPECT_EQ(complaints(), std::vector<std::string>{});

  close_screen(si);
  up_store_set(user, "FORMS DESTINATION", nullptr);
  msg_log_clear();
}

}  // namespace
