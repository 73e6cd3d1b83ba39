// Selling on the demo company headless: the sales invoice opened from the menu, its customers
// each behaving as their records say (a hold refused, a credit limit warned, ship-tos offered),
// the kit spread into its parts, the serial item's serials offered, an invoice of a priced item
// filed with its stock moved and a balanced entry, and the point of sale's preferences with the
// pole display on a pty the station setting names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/transact.h"
#include "get/accounts.h"
#include "get/inv_adjust.h"
#include "programs/billing/invoice_record.h"
#include "pws_flags.h"
#include "record/integrity.h"
#include "record/reads.h"
#include "rt/error.h"
#include "rt/exchange.h"
#include "rt/field.h"
#include "rt/string.h"
#include "rt/sysbase.h"
#include "testsupport/demo_env.h"
#include "tools/demo/tests/demo_entries.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f10 = 320;
constexpr char prefix[] = "demo_selling_";

// Tab from the invoice number to the customer, and from the customer to the first line's item.
constexpr char to_customer[] = "\t";
const std::string to_item(14, '\t');

class Selling : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    demo_env::menu_session_test<prefix>::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
  }
  // Leaves the invoice without filing it.
  void abandon(PWS *w) {
    msg_script_expect("Abandon your changes", "Y");
    close_screen(w);
    msg_script_clear();  // not asked where nothing was changed
    msg_log_clear();
  }
  static std::string joined(const std::vector<std::string> &texts) {
    std::string out;
    for (const std::string &t : texts)
      for (unsigned char ch : t + "\n")
        out += ch < 0x20 && ch != '\n' ? '~' : ch >= 0x7f ? '#' : ch;
    return out;
  }
  static bool holds(const std::vector<std::string> &texts, const std::string &part) {
    for (const std::string &t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  int64_t item(const char *number) {
    return get_exact_number(db_, dadfil(db_, get_item_table), number);
  }
  // What is on hand of the item (4 decimals) and its layers.
  std::vector<inv_layer> layers(const char *number) {
    const int64_t dma = item(number);
    memory_module *r = dma ? rcred(db_, low_word(dma), high_word(dma)) : nullptr;
    if (!r) return {};
    std::vector<inv_layer> out = inv_read_layers(r);
    sb_free_module(r);
    return out;
  }
  int64_t on_hand(const char *number) {
    int64_t q = 0;
    for (const inv_layer &l : layers(number)) q += l.quantity;
    return q;
  }

  int16_t db_ = 0;
};

// Filing is refused over the limit: the demo's user may not file past it.
TEST_F(Selling, AnInvoiceOverTheCreditLimitIsNotFiled) {
  const int64_t before = on_hand("BOLT-10");
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  keys(si, std::string(to_customer) + "MAPLE" + to_item + "BOLT-10\t\t1\t1\t\t");
  said();
  ASSERT_EQ(session_key(s_, si, key_f10), session_ok);
  ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
  EXPECT_TRUE(holds(said(), "Customer exceeds credit limit. Redo as {CASH} sale"));
  EXPECT_EQ(value(si, "NM"), "MAPLE") << "the invoice stays on the screen";
  EXPECT_EQ(on_hand("BOLT-10"), before);
  abandon(si);
}

// The point of sale with the company's preferences and the pole display on a pty, named by the
// station's setting: a new sale shows the idle message, cleared first.
TEST_F(Selling, ThePointOfSaleShowsItsIdleMessageOnThePoleDisplay) {
  int master = -1, slave = -1;
  char name[128] = "";
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const fs::path stations = dir_ / "stations";
  fs::create_directories(stations);
  acc_set_station_folder(stations.c_str());
  memory_module *d = rcone(db_, rec_slot_defaults);
  ASSERT_NE(d, nullptr);
  std::string prefs = fld_text(d, 2, 45);
  sb_free_module(d);
  prefs = prefs.substr(0, prefs.find('\xFF'));
  ASSERT_NE(prefs.find("PP=Vanta PDF"), std::string::npos) << "the receipt printer";
  ASSERT_EQ(acc_station_set("POS PREFS DEMO.DB", (prefs + ",PD=" + name).c_str()), 0);

  PWS *pos = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\r", "POS");
  ASSERT_NE(pos, nullptr);
  const auto *ps = static_cast<const printer_state *>(pos->lib_data[lib_slot::printers]);
  ASSERT_NE(ps, nullptr);
  EXPECT_GE(ps->pole_port, 0);
  EXPECT_STREQ(ps->receipt_printer, "Vanta PDF");
  EXPECT_EQ(ps->receipt_invoice, 0) << "the invoice form, not the receipt, on the invoice too";
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ps->drawer_codes), ps->drawer_len),
            std::string("\x1bp\x00\x19\xfa", 5))
      << "ESC p 0 25 250";
  const std::string idle = std::string("\x0c") + "Demo Hardware       " + "Thank you!          ";
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < idle.size() && std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, idle);
  close_screen(pos);
  msg_log_clear();
  acc_set_station_folder(nullptr);
  close(master);
  close(slave);
}

struct customer_case {
  const char *customer;
  const char *said;   // a part of what the invoice says, "" for nothing
  const char *after;  // "NM" after the customer was entered
};

void PrintTo(const customer_case &c, std::ostream *os) {
  *os << c.customer;
}

class SellingTo : public Selling, public ::testing::WithParamInterface<customer_case> {};

// HOLDEN is on hold: the demo's user may not release it and no supervisor password is set, so
// the invoice clears. MAPLE owes 486.50 of its 500.00: one box of bolts with its tax takes it
// over. ACME is well within its limit.
TEST_P(SellingTo, TheCustomerBehavesAsItsRecordSays) {
  const customer_case &c = GetParam();
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  keys(si, std::string(to_customer) + c.customer + "\t");
  if (std::string(c.customer) != "HOLDEN") keys(si, to_item.substr(1) + "BOLT-10\t\t1\t1\t\t");
  const std::vector<std::string> messages = said();
  if (*c.said)
    EXPECT_TRUE(holds(messages, c.said)) << (messages.empty() ? "nothing said" : messages[0]);
  else
    EXPECT_TRUE(messages.empty()) << joined(messages);
  EXPECT_EQ(value(si, "NM"), c.after);
  abandon(si);
}

INSTANTIATE_TEST_SUITE_P(
    DemoCustomers, SellingTo,
    ::testing::Values(customer_case{"HOLDEN", "This customer has a hold on all activity!", ""},
                      customer_case{"MAPLE", "Customer exceeds credit limit", "MAPLE"},
                      customer_case{"ACME", "", "ACME"}),
    [](const ::testing::TestParamInfo<customer_case> &i) { return std::string(i.param.customer); });

TEST_F(Selling, ACustomerWithShipTosHasThemOffered) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  keys(si, std::string(to_customer) + "RIVERS\t");
  EXPECT_EQ(value(si, "NM"), "RIVERS");
  EXPECT_EQ(value(si, "ST"), "RIV-YARD") << "the first ship-to";
  const uint16_t st = session_prompt(s_, si, "ST");
  ASSERT_NE(st, 0);
  const std::string choices = fld_text(si->screen_rec, scr_field::default_value, st);
  EXPECT_NE(choices.find("RIV-YARD; - {Riverside - Main Yard}"), std::string::npos) << choices;
  EXPECT_NE(choices.find("RIV-SITE; - {Riverside - Lake Site}"), std::string::npos) << choices;
  const std::vector<std::string> messages = said();
  EXPECT_TRUE(messages.empty()) << joined(messages);
  abandon(si);
}

TEST_F(Selling, TheKitIsSpreadIntoItsParts) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  keys(si, std::string(to_customer) + "ACME" + to_item + "STARTER\t");
  struct line_is {
    uint16_t line;
    const char *item, *ordered;
  };
  const line_is lines[] = {{1, "STARTER", ""},
                           {2, "HAMMER", "1"},
                           {3, "TAPE-25", "1"},
                           {4, "GLOVE-L", "2"},
                           {5, "", ""}};
  for (const line_is &l : lines) {
    EXPECT_EQ(value(si, "IN", l.line), l.item) << "line " << l.line;
    if (l.line > 1) {
      EXPECT_EQ(value(si, "QO", l.line), l.ordered) << "line " << l.line;
    }
  }
  EXPECT_EQ(value(si, "DS", 1), "Tool starter kit");
  said();
  abandon(si);
}

TEST_F(Selling, TheSerialItemOffersItsSerials) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  msg_script_expect("Serial/Lot #", "2");
  keys(si, std::string(to_customer) + "ACME" + to_item + "MOWER-21\t");
  EXPECT_EQ(msg_script_pending(), 0) << "the serials were offered";
  std::vector<std::string> rows;
  const db_pick_block *b = &si->pick_list;
  for (int32_t r = 0; r < db_pick_rows(b); ++r) {
    char cell[200] = "";
    db_pick_cell(b, r, 1, cell, sizeof cell - 1);
    rows.push_back(cell);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"MW21-0481", "MW21-0482", "MW21-0483"}));
  said();
  // A serial typed with the item is that unit.
  abandon(si);
  si = open_from_menu("\r", "SI");  // the menu's cursor stayed on the invoice
  ASSERT_NE(si, nullptr);
  keys(si, std::string(to_customer) + "ACME" + to_item + "MOWER-21.MW21-0482\t");
  EXPECT_EQ(value(si, "IN"), "MOWER-21.MW21-0482");
  const memory_module *data = session_data(s_, si);
  ASSERT_NE(data, nullptr);
  const int64_t serial = fld_dint(const_cast<memory_module *>(data),
                                  static_cast<int16_t>(session_prompt(s_, si, "IN") + 1), 1);
  memory_module *r = serial ? rcred(db_, low_word(serial), high_word(serial)) : nullptr;
  ASSERT_NE(r, nullptr) << "the line's serial record";
  EXPECT_STREQ(fld_text(r, 1, 1), "MW21-0482");
  sb_free_module(r);
  said();
  abandon(si);
}

// Two boxes of bolts at the item's price, filed with F10: the invoice and its entry are there,
// the entry balances, the stock and its cost left the item's layer, and the company is sound.
TEST_F(Selling, AnInvoiceOfAPricedItemFilesWithItsStockAndABalancedEntry) {
  const int64_t before = on_hand("BOLT-10");
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  const std::string number = value(si, "SI");
  keys(si, std::string(to_customer) + "ACME" + to_item + "BOLT-10\t\t2\t2\t\t");
  EXPECT_EQ(value(si, "UP"), "1495") << "priced from the item";
  EXPECT_EQ(value(si, "AM"), "2990");
  EXPECT_EQ(value(si, "TA"), "217") << "7.25 % of 29.90";
  ASSERT_EQ(session_key(s_, si, key_f10), session_ok);
  ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
  const std::vector<std::string> messages = said();
  EXPECT_TRUE(messages.empty()) << joined(messages);
  EXPECT_EQ(value(si, "@"), "Add:") << "the next invoice";
  EXPECT_NE(value(si, "SI"), number);

  EXPECT_EQ(on_hand("BOLT-10"), before - 20000);
  const int64_t invoice = get_exact_number(db_, dadfil(db_, "SI"), number);
  ASSERT_NE(invoice, 0) << number;
  memory_module *r = rcred(db_, low_word(invoice), high_word(invoice));
  ASSERT_NE(r, nullptr);
  const int64_t entry = fld_dint(r, inv_fld_number, 1);
  sb_free_module(r);
  demo_env::entry_totals posted;
  ASSERT_TRUE(demo_env::read_entry(db_, entry, "5000", &posted));
  EXPECT_EQ(posted.sum, 0) << "a balanced entry";
  EXPECT_EQ(posted.to_account, 1640) << "two boxes at 8.20";

  auto report = std::make_unique<rec_integrity_report>();
  EXPECT_EQ(rec_check_integrity(db_, report.get()), 0) << report->text;
  close_screen(si);
  msg_log_clear();
}

// The demo's Canadian customer: the item's home price shows in Canadian dollars at the rate of
// the invoice's date, and the filed entry posts home amounts, balanced: the cost of the bolts
// is their stock cost, the receivable the home amounts of the lines and the tax.
TEST_F(Selling, AnInvoiceToTheCanadianCustomerPostsHomeAmounts) {
  PWS *si = open_invoice();
  ASSERT_NE(si, nullptr);
  const std::string number = value(si, "SI");
  keys(si, std::string(to_customer) + "NORDIC" + to_item + "BOLT-10\t\t2\t2\t\t");
  EXPECT_TRUE(si->pws_flags7 & pws7_foreign_currency);
  const uint16_t day = str_to_date(value(si, "DT").c_str());
  const auto convert = [&](int64_t v, int32_t direction) {
    EXPECT_EQ(xch_convert_currency(db_, "CAD", day, &v, direction), xch_ok);
    return v;
  };
  const int64_t price = convert(1495, xch_home_to_document);  // the item's 14.95 USD
  EXPECT_EQ(value(si, "UP"), std::to_string(price));
  EXPECT_EQ(value(si, "AM"), std::to_string(2 * price));
  const int64_t tax = std::stoll("0" + value(si, "TA"));
  EXPECT_EQ(value(si, "AM$"), std::to_string(convert(2 * price, xch_document_to_home)));
  const int64_t home_total =
      convert(2 * price, xch_document_to_home) + convert(tax, xch_document_to_home);
  EXPECT_EQ(value(si, "GT$"), std::to_string(home_total));

  ASSERT_EQ(session_key(s_, si, key_f10), session_ok);
  ASSERT_EQ(session_wait(s_, si, session_wait_ms), session_idle);
  const std::vector<std::string> messages = said();
  EXPECT_TRUE(messages.empty()) << joined(messages);
  const int64_t invoice = get_exact_number(db_, dadfil(db_, "SI"), number);
  ASSERT_NE(invoice, 0) << number;
  memory_module *r = rcred(db_, low_word(invoice), high_word(invoice));
  ASSERT_NE(r, nullptr);
  const int64_t entry = fld_dint(r, inv_fld_number, 1);
  sb_free_module(r);
  demo_env::entry_totals cost, owed;
  ASSERT_TRUE(demo_env::read_entry(db_, entry, "5000", &cost));
  ASSERT_TRUE(demo_env::read_entry(db_, entry, "1100", &owed));
  EXPECT_EQ(cost.sum, 0) << "a balanced entry";
  EXPECT_EQ(cost.to_account, 1640) << "two boxes at 8.20 USD";
  EXPECT_EQ(owed.to_account, home_total) << "the customer owes the home amount";
  close_screen(si);
  msg_log_clear();
}

}  // namespace
