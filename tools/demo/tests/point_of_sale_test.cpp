// A sale at the point of sale of the demo company, end to end and headless: the screen opened
// from the menu and typed into with automatic keystrokes, the customer chosen from its list and
// the questions answered from the script, the card charged at the test processor, the receipt
// printed as a PDF and as a text file, and the drawer opened. Checked where each shows: the
// bytes the pole display gets on a pty, the drawer's codes at the receipt printer (a raw queue of
// a cupsd of the test's own), the processor's ledger, the filed invoice, its journal entry, the
// item's cost layers, the receipt's text and the text file against its golden copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/biz/cardpay.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/transact.h"
#include "get/accounts.h"
#include "get/inv_adjust.h"
#include "platform/biz/cardpay/test_processor.h"
#include "platform/print/print_job.h"
#include "programs/billing/invoice_record.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "report/rptrun/preview.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/sysbase.h"
#include "rt/userprefs.h"
#include "testsupport/cups_server.h"
#include "testsupport/demo_env.h"
#include "testsupport/pdf_tools.h"
#include "testsupport/screen_text.h"
#include "tools/demo/tests/demo_entries.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f3 = 313, key_f9 = 319, key_f12 = 322, key_card_sale = 343;
constexpr char prefix[] = "demo_point_of_sale_";
constexpr char user[] = "DEMO";

// The display's frames: a form feed, then two lines of 20.
std::string frame(const std::string &line1, const std::string &line2, bool right = true) {
  auto fit = [](std::string s, bool right_aligned) {
    s = s.substr(0, 20);
    return right_aligned ? std::string(20 - s.size(), ' ') + s
                         : s + std::string(20 - s.size(), ' ');
  };
  return "\x0c" + fit(line1, false) + fit(line2, right);
}
const std::string idle = frame("Demo Hardware", "Thank you!", false);

std::string file_text(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PointOfSale : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    // The receipt printer and its drawer: a raw queue of a print server of the test's own.
    config_ = own_config_folder();
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"receipts"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    ASSERT_EQ(openpty(&master_, &slave_, pole_, nullptr, nullptr), 0);
    stations_ =
        dir_ / ("stations-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(stations_);
    pdfs_ = dir_ /
            ("pdf-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(pdfs_);
    acc_set_station_folder(stations_.c_str());
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
    ASSERT_EQ(acc_station_set("CARD PROCESSOR", processor_.address().c_str()), 0);
    // The company's preferences with this station's receipt printer, receipts as the
    // receipt form, and the display's port.
    ASSERT_EQ(acc_station_set("POS PREFS DEMO.DB",
                              (std::string("PP=receipts,IS=S,OD=27\xFE"
                                           "112\xFE"
                                           "0\xFE"
                                           "25\xFE"
                                           "250,PD1=12,PD6=2,PD7=20,PDI=Demo Hardware\xFE"
                                           "Thank you!,PD=") +
                               pole_)
                                  .c_str()),
              0);
    demo_env::menu_session_test<prefix>::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
    ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "A P;Vanta PDF"), up_ok);
    ASSERT_EQ(up_store_set(user, "PDF FOLDER", pdfs_.c_str()), up_ok);
  }
  void TearDown() override {
    up_store_set(user, "FORMS DESTINATION", nullptr);
    up_store_set(user, "PDF FOLDER", nullptr);
    demo_env::menu_session_test<prefix>::TearDown();
    card_set_processor(nullptr, 0);
    acc_set_station_folder(nullptr);
    prn_set_server("");
    cups_.reset();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // What the display got since the last call, waiting until n bytes came (at most 5 s).
  std::string pole_bytes(size_t n) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < n && std::chrono::steady_clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t r = read(master_, buf, sizeof buf);
      if (r > 0) got.append(buf, static_cast<size_t>(r));
    }
    return got;
  }
  void auto_keys(PWS *w, const std::string &k) {
    ASSERT_EQ(session_auto_keys(s_, w, k.c_str()), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  // F9: the receipt prints in a screen of its own, which closes by itself once it printed.
  void print(PWS *w) {
    key(w, key_f9);
    PWS *receipt = nullptr;
    const int32_t r = session_follow(s_, w, session_wait_ms, &receipt);
    ASSERT_TRUE(r == session_idle || r == session_ended) << r;
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(demo_env::name_of(receipt), "POS_40");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (session_wait(s_, receipt, 100) != session_ended &&
           std::chrono::steady_clock::now() < until) {
    }
    ASSERT_EQ(session_wait(s_, receipt, 100), session_ended) << "the receipt's screen closed";
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  }
  std::vector<inv_layer> layers(const char *number) {
    const int64_t dma = get_exact_number(db_, dadfil(db_, get_item_table), number);
    memory_module *r = dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr;
    if (!r) return {};
    std::vector<inv_layer> out = inv_read_layers(r);
    sb_free_module(r);
    return out;
  }
  std::vector<fs::path> pdfs() {
    std::vector<fs::path> out;
    for (const auto &f : fs::directory_iterator(pdfs_))
      if (f.path().extension() == ".pdf") out.push_back(f.path());
    return out;
  }

  std::unique_ptr<CupsServer> cups_;
  card_test_processor processor_;
  int master_ = -1, slave_ = -1;
  char pole_[128] = "";
  fs::path stations_, pdfs_, config_;
  int16_t db_ = 0;
};

TEST_F(PointOfSale, ACardSaleIsChargedFiledPostedPrintedAndShownAtTheCounter) {
  const std::vector<inv_layer> before = layers("DRILL-18");
  ASSERT_EQ(before.size(), 2u) << "6 @ 50.00 and 8 @ 54.20";

  PWS *pos = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pole_bytes(idle.size()), idle) << "a new sale shows the idle message";
  const std::string number = value(pos, "SI");

  // The customer from its list (the cash customer is its third row), then down the header to
  // the first line: seven drills. The number is left with a key of the window: an automatic
  // key leaving it takes its text for a filed invoice to look up, and none is.
  msg_script_expect("Pick list", "3");
  ASSERT_EQ(session_keys(s_, pos, "\t"), session_ok);
  ASSERT_EQ(session_wait(s_, pos, session_wait_ms), session_idle);
  auto_keys(pos, "*");
  EXPECT_EQ(msg_script_pending(), 0) << "the list was offered";
  EXPECT_EQ(value(pos, "NM"), "CASH");
  auto_keys(pos, std::string(13, '\t') + "DRILL-18\t\t7\t");
  EXPECT_EQ(value(pos, "UP"), "8900") << "priced from the item";
  EXPECT_EQ(value(pos, "AM"), "62300");
  EXPECT_EQ(value(pos, "TA"), "4517") << "7.25 % of 623.00";
  const std::string shown =
      frame("Cordless drill 18 V", "$89.00") + frame("Cordless drill 18 V", "7 @ $89.00");
  EXPECT_EQ(pole_bytes(shown.size()), shown);
  complaints();

  // Ctrl+F1: the amount due charged to a card, and the sale filed.
  key(pos, key_card_sale);
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  const auto ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 1u) << "one request";
  EXPECT_EQ(ledger[0].transaction, "PURCHASE");
  EXPECT_EQ(ledger[0].status, "ACCEPT");
  EXPECT_EQ(ledger[0].amount, "668.17");
  EXPECT_EQ(ledger[0].invoice, number);
  // The customer sees the tax and the amount charged, then the next sale's idle message.
  const std::string totals = "\x0c" + std::string("    Sales Tax $45.17") + "       Total $668.17";
  EXPECT_EQ(pole_bytes(totals.size() + idle.size()), totals + idle)
      << "the tax and the amount due, then the next sale";

  const int64_t invoice = get_exact_number(db_, dadfil(db_, "SI"), number);
  ASSERT_NE(invoice, 0) << number;
  memory_module *r = rcred(db_, low_word(invoice), high_word(invoice));
  ASSERT_NE(r, nullptr);
  auto text = [&](int16_t f, int16_t e = 1) {
    std::string t = fld_text(r, f, e);
    return t.substr(0, t.find('\xFF'));
  };
  EXPECT_EQ(text(24), "66817") << "the tender: the amount charged";
  EXPECT_EQ(text(22), "2") << "by card";
  EXPECT_EQ(text(27), "ACCEPT");
  EXPECT_EQ(text(23), ledger[0].reference);
  const int64_t entry = fld_dint(r, inv_fld_number, 1);
  sb_free_module(r);

  // The entry balances; the company costs at the average (System Defaults text 42), so the two
  // layers (6 @ 50.00, 8 @ 54.20) are one at 52.40 and seven of them are the cost of sales.
  demo_env::entry_totals posted;
  ASSERT_TRUE(demo_env::read_entry(db_, entry, "5000", &posted));
  EXPECT_EQ(posted.sum, 0) << "a balanced entry";
  EXPECT_EQ(posted.to_account, 36680) << "7 @ 52.40";
  inv_layer left;
  left.cost = 524000;
  left.quantity = 70000;
  EXPECT_EQ(layers("DRILL-18"), std::vector<inv_layer>{left}) << "seven left at the average";

  // F3 shows the sale filed; F9 prints its receipt as a PDF, then into a text file.
  key(pos, key_f3);
  EXPECT_EQ(value(pos, "SI"), number);
  print(pos);
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  // The receipt prints where the user's forms go: a PDF in his PDF folder.
  const std::vector<fs::path> made = pdfs();
  ASSERT_EQ(made.size(), 1u);
  const std::string receipt = pdf_page_text(made[0].string(), 1);
  const std::vector<std::string> printed = {
      "RECEIPT", "Invoice " + number, "Cordless drill 18 V", "7 @ 89.00", "623.00", "45.17",
      "668.17"};
  for (const std::string &s : printed)
    EXPECT_NE(receipt.find(s), std::string::npos) << s << " in\n" << receipt;
  // On the receipt printer's roll: 80 mm wide, no longer than the receipt; its picture is kept.
  double width = 0, height = 0;
  ASSERT_TRUE(pdf_page_size(made[0].string(), 1, &width, &height));
  EXPECT_NEAR(width, 80 / 25.4 * 72, 0.5) << "points";
  EXPECT_LT(height, 6 * 72) << "points";
  for (const pdf_word &w : pdf_page_words(made[0].string(), 1)) EXPECT_LE(w.x_max, width) << w.text;
  const fs::path kept = fs::current_path() / "printed-forms";
  fs::create_directories(kept);
  EXPECT_NE(pdf_page_png(made[0].string(), 1, (kept / "pos_receipt_page1").string(), 150), "");
  fs::copy_file(made[0], kept / "pos_receipt.pdf", fs::copy_options::overwrite_existing);

  const fs::path export_file = pdfs_ / "receipt.txt";
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", ("F;" + export_file.string()).c_str()), up_ok);
  print(pos);
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  std::string exported = file_text(export_file);
  // The day of the sale and its number are the run's own.
  exported = std::regex_replace(exported, std::regex("[0-9]{2}/[0-9]{2}/[0-9]{4}"), "<date>");
  exported = std::regex_replace(exported, std::regex("Invoice " + number), "Invoice <number>");
  const std::string golden = file_text(fs::path(DEMO_TESTS) / "golden" / "pos_receipt.txt");
  EXPECT_EQ(exported, golden) << "the export as it came:\n" << exported;

  // To the screen: the receipt is previewed alone in its screen's report area, legible and
  // whole, until Esc closes it and the counter goes on.
  ASSERT_EQ(up_store_set(user, "FORMS DESTINATION", "S"), up_ok);
  key(pos, key_f9);
  PWS *screen = nullptr;
  ASSERT_EQ(session_follow(s_, pos, session_wait_ms, &screen), session_idle);
  EXPECT_EQ(demo_env::name_of(screen), "POS_40");
  rpt::preview_seen seen;
  for (int i = 0; i < 200 && !seen.running; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    seen = rpt::preview_seen_of(screen);
  }
  ASSERT_TRUE(seen.running) << "the preview is up";
  ASSERT_EQ(session_wait(s_, screen, session_wait_ms), session_idle);
  screen_text t;
  ASSERT_EQ(screen_text_read(screen, &t), 0);
  const std::string dump = screen_text_dump(t);
  // The reader places what is drawn by the cells of every page's prompts: page 1's cells lie
  // under the report area and take some of its rows, so the rows are looked for in the whole text
  // read, and page 1 must show nothing of its own (its captions).
  ASSERT_NE(screen_text_find(t, "@R"), nullptr) << dump;
  EXPECT_EQ(screen->cur_page, 2) << "the screen shows its report area's page";
  for (const std::string &s :
       {std::string("RECEIPT"), "Invoice " + number, std::string("Cordless drill 18 V"),
        std::string("7 @ 89.00"), std::string("668.17")})
    EXPECT_NE(dump.find(s), std::string::npos) << s << " in\n" << dump;
  EXPECT_TRUE(std::regex_search(dump, std::regex("Total +668\\.17"))) << dump;
  for (const char *caption : {"Invoice", "Status"})
    EXPECT_EQ(dump.find(std::string("caption: ") + caption), std::string::npos)
        << caption << " of page 1 under the receipt:\n"
        << dump;
  ASSERT_FALSE(seen.rows.empty());
  // The receipt's top first: the sender's name, then under its address the receipt's title.
  EXPECT_NE(seen.rows[0].find("Demo Hardware"), std::string::npos) << seen.rows[0];
  EXPECT_TRUE(
      std::any_of(seen.rows.begin(), seen.rows.begin() + std::min<size_t>(seen.rows.size(), 8),
                  [](const std::string &r) { return r.find("RECEIPT") != std::string::npos; }));
  EXPECT_EQ(dump.find(" cut"), std::string::npos) << dump;
  ASSERT_EQ(session_keys(s_, screen, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, screen, session_wait_ms), session_ended)
      << "the receipt's screen closed";
  EXPECT_EQ(session_wait(s_, pos, session_wait_ms), session_idle);
  EXPECT_FALSE(rpt::preview_seen_of(screen).running);
  EXPECT_EQ(value(pos, "SI"), number);
  EXPECT_EQ(complaints(), std::vector<std::string>{});

  // F12 opens the drawer: its codes at the receipt printer, byte for byte.
  fs::remove(cups_->output("receipts"));
  key(pos, key_f12);
  ASSERT_TRUE(cups_->wait_idle());
  EXPECT_EQ(cups_->printed("receipts"), std::string("\x1bp\x00\x19\xfa", 5)) << "ESC p 0 25 250";
  EXPECT_EQ(complaints(), std::vector<std::string>{});

  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db_, report.get()), 0) << report->text;
  close_screen(pos);
  msg_log_clear();
}

// A cash sale: the customer's display shows the item, then, once cash is tendered, the total and
// the change; F10 files the sale and the display goes back to its idle message.
TEST_F(PointOfSale, ACashSaleShowsTheItemThenTheTotalAndTheChange) {
  PWS *pos = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS");
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(pole_bytes(idle.size()), idle) << "a new sale shows the idle message";
  msg_script_expect("Pick list", "3");
  ASSERT_EQ(session_keys(s_, pos, "\t"), session_ok);
  ASSERT_EQ(session_wait(s_, pos, session_wait_ms), session_idle);
  auto_keys(pos, "*");
  EXPECT_EQ(value(pos, "NM"), "CASH");
  auto_keys(pos, std::string(13, '\t') + "DRILL-18\t\t7\t");
  const std::string shown =
      frame("Cordless drill 18 V", "$89.00") + frame("Cordless drill 18 V", "7 @ $89.00");
  EXPECT_EQ(pole_bytes(shown.size()), shown);
  complaints();

  // On through the empty next line to the tenders: the cash tendered, more than the total.
  const uint16_t tendered = session_prompt(s_, pos, "TEN");
  ASSERT_NE(tendered, 0);
  const uint16_t description = session_prompt(s_, pos, "DS");
  for (int i = 0; i < 12 && !(pos->cur_prompt.load() == description && pos->cur_line == 2); ++i)
    keys(pos, "\t");
  keys(pos, "x\b\r");  // the next line's description left empty ends the lines
  ASSERT_EQ(pos->cur_prompt.load(), tendered) << "at the tenders";
  keys(pos, std::string(12, '\b') + "700.00\t");
  EXPECT_EQ(value(pos, "CD"), "3183") << "700.00 for 668.17";
  const std::string change = "\x0c" + std::string("       Total $668.17") + "       Change $31.83";
  EXPECT_EQ(pole_bytes(change.size()), change) << "the total and the change";
  complaints();
  leave(pos);
  msg_script_clear();
  msg_log_clear();
}

// The card page (Ctrl+PgDn twice) is reached by Tab from the customer down the header, and Tab
// goes on through it and round again, each key taken at once: a test card typed there, shown as
// stars, is the one Ctrl+F1 charges, and the processor and the screen keep its last four digits.
TEST_F(PointOfSale, TabGoesThroughTheCardPageToATypedCardThatIsChargedAndNeverShown) {
  PWS *pos = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS");
  ASSERT_NE(pos, nullptr);
  const std::string number = value(pos, "SI");
  ASSERT_EQ(session_keys(s_, pos, ("\rCASH" + std::string(14, '\t') + "BOLT-10\t\t2\t").c_str()),
            session_ok);
  ASSERT_EQ(session_wait(s_, pos, session_wait_ms), session_idle);
  constexpr uint16_t key_ctrl_pgdn = 451 + 8;
  key(pos, key_ctrl_pgdn);
  key(pos, key_ctrl_pgdn);
  ASSERT_EQ(pos->cur_page, 3);

  // Round the page twice, a Tab at a time: never a wait, and every card prompt on the way.
  const uint16_t card_type = session_prompt(s_, pos, "CCT");
  const uint16_t card_address = session_prompt(s_, pos, "AD");
  ASSERT_NE(card_type, 0);
  std::vector<uint16_t> visited;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(session_keys(s_, pos, "\t"), session_ok);
    ASSERT_EQ(session_wait(s_, pos, 2000), session_idle)
        << "Tab " << i + 1 << " from prompt " << (visited.empty() ? 0 : visited.back());
    visited.push_back(pos->cur_prompt.load());
    EXPECT_EQ(pos->cur_page, 3) << "the page stays";
  }
  for (uint16_t p = card_type; p <= card_address; ++p)
    EXPECT_GE(std::count(visited.begin(), visited.end(), p), 2) << "card prompt " << p;

  // To the card type, then the card typed, and on through the page.
  while (pos->cur_prompt.load() != card_type) {
    ASSERT_EQ(session_keys(s_, pos, "\t"), session_ok);
    ASSERT_EQ(session_wait(s_, pos, 2000), session_idle);
  }
  ASSERT_EQ(session_keys(s_, pos, "VISA\t4111111111111111\tTEST HOLDER\t1230\t\t\t\t"), session_ok);
  ASSERT_EQ(session_wait(s_, pos, session_wait_ms), session_idle);
  EXPECT_EQ(value(pos, "CCN"), "4111111111111111") << "kept for the charge";
  EXPECT_EQ(value(pos, "EX"), "1230");
  // Nothing said on the way names the card.
  auto no_card_in_log = [] {
    for (int32_t i = 0; i < msg_log_count(); ++i)
      EXPECT_EQ(std::string(msg_log_text(i)).find("4111111111"), std::string::npos)
          << msg_log_text(i);
  };
  no_card_in_log();
  complaints();

  key(pos, key_card_sale);
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  const auto ledger = processor_.ledger();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_EQ(ledger[0].transaction, "PURCHASE");
  EXPECT_EQ(ledger[0].status, "ACCEPT");
  EXPECT_EQ(ledger[0].card, "1111") << "the card typed, its last four digits alone";
  EXPECT_EQ(ledger[0].amount, "32.07");
  EXPECT_EQ(ledger[0].invoice, number);
  // Shown again, the sale keeps no more of the card than its last four digits.
  key(pos, key_f3);
  EXPECT_EQ(value(pos, "SI"), number);
  const std::string kept = value(pos, "CCN");
  EXPECT_EQ(kept.find("4111111111"), std::string::npos) << kept;
  no_card_in_log();
  complaints();
  ASSERT_EQ(session_keys(s_, pos, "\x1b"), session_ok);
  session_wait(s_, pos, session_wait_ms);
  msg_log_clear();
}

}  // namespace
