// The demo company from its menu, end to end: a purchase order for a vendor's item typed and
// filed on the demo's own accounts, terms and next numbers, received on the receiving screen as
// the vendor's invoice, that invoice shown on the purchase invoice, the vendor's invoice number
// and freight typed on it, the freight spread and the invoice filed again, then paid, an accrual
// filed on the general journal with its reversing date, a paycheck filed and printed for the
// demo's employee (his year-to-date figures follow it), stock taken into the demo's job on the
// job journal, a purchase-invoice line charged to the job (its cost in the job's work in
// progress, the invoice listed by the job), the freight of an unfiled invoice of two items
// spread by their weights, the stock billed from the job's billing page as a
// sales invoice, and the balance sheet and
// the income statement printed (pdftotext), whose amounts are what the flow posted. After each step
// every account's balance is the test's own sum of the journal, and the records pass the integrity
// check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "common/rt/index.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "get/accounts.h"
#include "platform/print/print_job.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"
#include "programs/common/employee_payroll.h"
#include "record/integrity.h"
#include "testsupport/cups_server.h"
#include "testsupport/demo_env.h"
#include "testsupport/pdf_tools.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f3 = 313, key_f6 = 316, key_f10 = 320;
constexpr char prefix[] = "demo_purchase_";

// The amounts printed on the row of the page that holds label.
std::vector<std::string> amounts_on(const std::string &page, const std::string &label) {
  std::istringstream in(page);
  std::string row;
  const std::regex amount("-?[0-9][0-9,]*\\.[0-9][0-9]");
  while (std::getline(in, row)) {
    const size_t at = row.find(label);
    if (at == std::string::npos) continue;
    std::vector<std::string> out;
    const std::string rest = row.substr(at + label.size());
    for (std::sregex_iterator i(rest.begin(), rest.end(), amount), e; i != e; ++i)
      out.push_back(i->str());
    return out;
  }
  return {"(no row " + label + ")"};
}

// The statements print as PDFs into the company's folder "printed", on a print server of the
// test's own.
class PurchaseFlow : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    own_config_folder();
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"office"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    fs::create_directories(dir_ / "stations");
    acc_set_station_folder((dir_ / "stations").c_str());
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);
    demo_env::menu_session_test<prefix>::SetUp();
    // The documents are dated the work date, whatever day the test runs on.
    globals_block()->work_date = str_date_from_ymd(2026, 12, 30);
  }
  void TearDown() override {
    demo_env::menu_session_test<prefix>::TearDown();
    acc_set_station_folder(nullptr);
    prn_set_server("");
    cups_.reset();
  }
  // The text of the nth statement, printed on the menu's line the menu keys open with the keys
  // typed, once its PDF is whole.
  std::string statement(const char *menu_keys, const std::string &typed, size_t nth) {
    PWS *w = open_from_menu(menu_keys, "FINRPT");
    if (!w) return "";
    keys(w, typed);
    key(w, 313);  // F3
    EXPECT_EQ(value(w, "!ST").rfind("Printed ", 0), 0u) << value(w, "!ST");
    EXPECT_EQ(session_key(s_, w, 319), session_ok);  // F9 closes it
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    return printed(nth);
  }
  // The first page of the nth PDF of the company's folder "printed", once it is whole; "" when
  // there are not n.
  std::string printed(size_t nth) {
    std::vector<fs::path> out;
    uintmax_t last = 0;
    for (int i = 0; i < 150; ++i) {
      out.clear();
      std::error_code ec;
      for (const auto &f : fs::directory_iterator(dir_ / "company" / "printed", ec))
        if (f.path().extension() == ".pdf") out.push_back(f.path());
      std::sort(out.begin(), out.end());
      const uintmax_t size = out.size() == nth ? fs::file_size(out.back(), ec) : 0;
      if (size && size == last) break;
      last = size;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return out.size() == nth ? pdf_page_text(out.back().string(), 1) : "";
  }
  // Raw item `item` of the payroll record of the employee whose name's code is code (-1 when
  // there is none), as the signed figure it holds.
  int64_t payroll_item(const char *code, int16_t item) {
    const auto db = static_cast<int16_t>(globals_block()->current_db);
    int64_t out = -1;
    for_each(db, get_name_table, [&](memory_module *n, int64_t) {
      const std::string id = fld_text(n, 1, 1);
      if (id.substr(0, id.find('\xFF')) != code) return;
      const int64_t pay = fld_dint(n, 3, 1);
      memory_module *p = pay ? rcred(db, low_word(pay), high_word(pay)) : nullptr;
      if (!p) return;
      out = item == emp_item::last_paid ? emp_u16(p, item) : emp_i32(p, item);
      sb_free_module(p);
    });
    return out;
  }
  // The ledger summed by the test itself: every entry of the journal that counts (voided and
  // voiding ones do not), its lines by account number, up to the day `through` (0: all).
  std::map<std::string, int64_t> ledger(uint16_t through = 0) {
    const auto db = static_cast<int16_t>(globals_block()->current_db);
    std::map<int64_t, std::string> numbers;
    std::map<std::string, int64_t> sum;
    for_each(db, get_gl_table, [&](memory_module *r, int64_t dma) {
      const std::string n = fld_text(r, 1, 1);
      numbers[dma] = n.substr(0, n.find('\xFF'));
    });
    for_each(db, trn_table_name, [&](memory_module *, int64_t dma) {
      trn_entry head{};
      std::vector<trn_line> lines(trn_max_lines + 1);
      if (trn_read(db, dma, &head, lines.data(), trn_max_lines) != 0) return;
      if (head.state & trn_state_voided || (through && head.date > through)) return;
      for (int32_t i = 0; i < head.line_count; ++i) {
        const auto a = numbers.find(lines[static_cast<size_t>(i)].account);
        sum[a == numbers.end() ? "?" : a->second] += lines[static_cast<size_t>(i)].amount;
      }
    });
    return sum;
  }
  // Every account's balance (the G/L record's balance item, and the journal's own sum) is the
  // test's sum of the ledger, the ledger balances, the accounts with an amount are the wanted
  // ones, and the records pass the integrity check.
  void ledger_ties(const std::map<std::string, int64_t> &want) {
    const auto db = static_cast<int16_t>(globals_block()->current_db);
    const std::map<std::string, int64_t> sum = ledger();
    std::map<std::string, int64_t> nonzero;
    int64_t total = 0;
    for (const auto &[number, amount] : sum) {
      total += amount;
      if (amount) nonzero[number] = amount;
    }
    EXPECT_EQ(total, 0) << "the ledger balances";
    EXPECT_EQ(nonzero, want);
    for_each(db, get_gl_table, [&](memory_module *r, int64_t dma) {
      std::string n = fld_text(r, 1, 1);
      n = n.substr(0, n.find('\xFF'));
      const auto s = sum.find(n);
      const int64_t of_ledger = s == sum.end() ? 0 : s->second;
      EXPECT_EQ(fld_dint(r, trn_gl_item_balance, trn_gl_balance_width), of_ledger) << n;
      int64_t journal = -1;
      EXPECT_EQ(trn_balance(db, dma, &journal), 0) << n;
      EXPECT_EQ(journal, of_ledger) << n;
    });
    auto report = std::make_unique<rec_integrity_report>();
    EXPECT_EQ(rec_check_integrity(db, report.get()), 0) << report->text;
  }
  // Each record of the table, through its first index.
  template <typename F>
  static void for_each(int16_t db, const char *table, F f) {
    const int16_t file = static_cast<int16_t>(dadfil(db, table));
    memory_module *index = file ? idx_open(db, file, 1) : nullptr;
    ASSERT_NE(index, nullptr) << table;
    uint8_t key[256] = {};
    for (int64_t dma = ixbest(db, index, key); dma; dma = ixstep(db, index, key, 1)) {
      memory_module *r = rcred(db, low_word(dma), high_word(dma));
      if (!r) continue;
      f(r, dma);
      sb_free_module(r);
    }
    sb_free_module(index);
  }
  std::unique_ptr<CupsServer> cups_;
};

TEST_F(PurchaseFlow, OrderedReceivedAccruedAndTheStatementsShowTheLedger) {
  PWS *po = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "PO");
  ASSERT_NE(po, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(po, "PIONEER\t"));
  // The vendor's terms, the payable account of System Defaults and the next number.
  EXPECT_EQ(value(po, "PO"), "3001");
  EXPECT_EQ(value(po, "TR"), "NET30");
  EXPECT_EQ(value(po, "TA"), "2000");
  ASSERT_NO_FATAL_FAILURE(keys(po, "\t\t\t\t\t\t\t\t\t\t\t\t\t\t4\t\tBOLT-10\r"));
  EXPECT_EQ(value(po, "GT"), "3280");  // hundredths
  ASSERT_NO_FATAL_FAILURE(key(po, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(po, "PO"), "3002") << "the next order comes up once 3001 is filed";
  ASSERT_NO_FATAL_FAILURE(key(po, key_f3));
  EXPECT_EQ(value(po, "PO"), "3001");
  EXPECT_EQ(value(po, "NM"), "PIONEER");
  EXPECT_EQ(value(po, "IN"), "BOLT-10");
  EXPECT_EQ(value(po, "QO"), "4");
  EXPECT_EQ(value(po, "GT"), "3280");  // hundredths
  leave(po);
  ASSERT_NO_FATAL_FAILURE(ledger_ties({})) << "an order posts nothing";

  // Receiving (the menu's line 23, five lines above the purchase order's, where the menu stays):
  // the order pulled in by its number, then filed as the vendor's invoice.
  PWS *rc = open_from_menu("\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\r", "RECEIVER");
  ASSERT_NE(rc, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(rc, "\tPIONEER\t\t3001\r"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(rc, "PI"), "8001");
  EXPECT_EQ(value(rc, "PO"), "3001");
  EXPECT_EQ(value(rc, "IN"), "BOLT-10");
  EXPECT_EQ(value(rc, "QO"), "4");
  ASSERT_NO_FATAL_FAILURE(key(rc, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(rc, "PI"), "8002") << "the next invoice comes up once 8001 is filed";
  leave(rc);
  ASSERT_NO_FATAL_FAILURE(ledger_ties({{"1200", 3280}, {"2000", -3280}}));

  // The purchase invoice, a line down: F3 steps back to the invoice receiving filed.
  PWS *pi = open_from_menu("\t\r", "PI");
  ASSERT_NE(pi, nullptr);
  ASSERT_NO_FATAL_FAILURE(key(pi, key_f3));
  EXPECT_EQ(value(pi, "PI"), "8001");
  EXPECT_EQ(value(pi, "NM"), "PIONEER");
  EXPECT_EQ(value(pi, "PO"), "3001");
  EXPECT_EQ(value(pi, "IN"), "BOLT-10");
  EXPECT_EQ(value(pi, "QR"), "4");
  EXPECT_EQ(value(pi, "TN"), "2000");
  EXPECT_EQ(said(), std::vector<std::string>{});
  // The vendor's invoice number typed (two prompts on), the freight (twenty more, past the
  // line) spread over the bolts by their weight with F6, and the invoice filed again.
  ASSERT_NO_FATAL_FAILURE(keys(pi, "\t\tV-5521\t" + std::string(20, '\t') + "500\t"));
  EXPECT_EQ(value(pi, "FA"), "500");
  ASSERT_NO_FATAL_FAILURE(key(pi, key_f6));
  EXPECT_EQ(value(pi, "FA"), "") << "the freight lies in the line";
  EXPECT_EQ(value(pi, "AD"), "500");
  EXPECT_EQ(value(pi, "AM"), "3780");
  EXPECT_EQ(value(pi, "TT"), "3780");
  ASSERT_NO_FATAL_FAILURE(key(pi, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  ASSERT_NO_FATAL_FAILURE(key(pi, key_f3));
  EXPECT_EQ(value(pi, "PI"), "8001");
  EXPECT_EQ(value(pi, "VI"), "V-5521");
  EXPECT_EQ(value(pi, "AD"), "500");
  EXPECT_EQ(value(pi, "AM"), "3780");
  EXPECT_EQ(value(pi, "TT"), "3780");
  ASSERT_NO_FATAL_FAILURE(ledger_ties({{"1200", 3780}, {"2000", -3780}}))
      << "the old entry gave way to the landed cost";
  // Then its paid amount (three prompts past the freight), filed again: paid.
  ASSERT_NO_FATAL_FAILURE(keys(pi, std::string(26, '\t') + "3780\t"));
  EXPECT_EQ(value(pi, "PD"), "3780");
  EXPECT_EQ(said(), std::vector<std::string>{"Computed Paid Amount is $0.00."})
      << "no check pays it yet";
  ASSERT_NO_FATAL_FAILURE(key(pi, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(pi, "PI"), "8002");
  ASSERT_NO_FATAL_FAILURE(ledger_ties({{"1200", 3780}, {"2000", -3780}}))
      << "paid here, the check that pays it is another document";
  // The number typed shows it again, paid.
  ASSERT_NO_FATAL_FAILURE(keys(pi, "8001\t"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(pi, "PI"), "8001");
  EXPECT_EQ(value(pi, "PD"), "3780");
  EXPECT_EQ(value(pi, "TT"), "3780");
  leave(pi);

  // The general journal, four lines up: an accrual reversed on the first of next year.
  PWS *gj = open_from_menu(std::string(26, '\t').append("\r").c_str(), "GJ");
  ASSERT_NE(gj, nullptr);
  EXPECT_EQ(value(gj, "NO"), "101");
  ASSERT_NO_FATAL_FAILURE(keys(gj,
                               "\t\t12302026\t01012027\t\t\t\t\t\t\t6000\t250.00\t\tUtilities "
                               "accrued\r2050\t\t250.00\tUtilities accrued\r"));
  EXPECT_EQ(value(gj, "TD"), "25000");  // hundredths
  EXPECT_EQ(value(gj, "TC"), "25000");
  ASSERT_NO_FATAL_FAILURE(key(gj, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(gj, "NO"), "102") << "the next entry comes up once 101 is filed";
  ASSERT_NO_FATAL_FAILURE(key(gj, key_f3));
  EXPECT_EQ(value(gj, "NO"), "101");
  EXPECT_EQ(value(gj, "RE"), "01012027");
  EXPECT_EQ(value(gj, "AC", 1), "6000");
  EXPECT_EQ(value(gj, "AC", 2), "2050");
  leave(gj);
  ASSERT_NO_FATAL_FAILURE(ledger_ties({{"1200", 3780}, {"2000", -3780}}))
      << "the accrual and its reversal";
  EXPECT_EQ(ledger(str_to_date("12312026")),
            (std::map<std::string, int64_t>{
                {"1200", 3780}, {"2000", -3780}, {"2050", -25000}, {"6000", 25000}}));

  // The paycheck, six lines down: Dana Fields (data/demo/employees.txt) paid his 80 hours at
  // 18.50, less his pre-tax deduction (5 % of the gross, owed to the plan) and the taxes of the
  // sample tables of his state (WI). Filing prints it ("PIM" names the paychecks).
  PWS *pj = open_from_menu("\t\t\t\t\t\t\r", "PJ");
  ASSERT_NE(pj, nullptr);
  EXPECT_EQ(value(pj, "NO"), "2001");
  ASSERT_NO_FATAL_FAILURE(keys(pj, "E100\r"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  // Amounts in cents, hours in hundredths.
  const std::vector<std::pair<const char *, const char *>> check = {
      {"ST", "WI"},   {"PE", "B"},      {"NA", "1000"}, {"UN", "8000"}, {"RT", "1850"},
      {"GA", "6100"}, {"GW", "148000"}, {"BT", "7400"}, {"BA", "2200"}, {"PC", "15A"},
      {"FI", "8675"}, {"FC", "9176"},   {"ME", "2146"}, {"SI", "6327"}, {"NP", "114276"}};
  for (const auto &[label, want] : check) EXPECT_EQ(value(pj, label), want) << label;
  EXPECT_EQ(value(pj, "SU", 2), "4440") << "the employer's unemployment tax";
  ASSERT_NO_FATAL_FAILURE(key(pj, key_f10));
  EXPECT_EQ(complaints(), std::vector<std::string>{});
  EXPECT_EQ(value(pj, "NO"), "2002") << "the next check comes up once 2001 is filed";
  const std::string paycheck = printed(1);
  for (const char *part : {"PAYCHECK", "Check 2001", "Dana Fields", "Employee E100", "Regular",
                           "1,480.00", "$1,142.76"})
    EXPECT_NE(paycheck.find(part), std::string::npos) << part << " in\n" << paycheck;
  ASSERT_NO_FATAL_FAILURE(key(pj, key_f3));
  EXPECT_EQ(value(pj, "NO"), "2001");
  EXPECT_EQ(value(pj, "NM"), "E100");
  EXPECT_EQ(value(pj, "NP"), "114276");
  ASSERT_NO_FATAL_FAILURE(close_screen(pj)) << "nothing changed on the check shown";
  EXPECT_EQ(said(), std::vector<std::string>{});
  // His year to date is this check.
  for (const auto &[item, want] :
       std::vector<std::pair<int16_t, int64_t>>{{emp_item::ytd_gross, 148000},
                                                {emp_item::ytd_net, 114276},
                                                {emp_item::ytd_fit, 8675},
                                                {emp_item::ytd_sit, 6327},
                                                {emp_item::ytd_fica, 9176},
                                                {emp_item::ytd_medicare, 2146},
                                                {emp_item::ytd_su_er, 4440},
                                                {emp_item::ytd_pretax_a, 7400},
                                                {emp_item::last_paid, str_to_date("12302026")}})
    EXPECT_EQ(payroll_item("E100", item), want) << "item " << item;
  // Wages and the employer's taxes (FICA, Medicare and unemployment: 91.76 + 21.46 + 44.40)
  // charged, the net paid from the bank and the rest owed: the withholdings, both shares of
  // FICA and Medicare, the unemployment tax and the deduction.
  const std::map<std::string, int64_t> after_pay = {{"1000", -114276}, {"1200", 3780},
                                                    {"2000", -3780},   {"2200", -49486},
                                                    {"6100", 148000},  {"6200", 15762}};
  ASSERT_NO_FATAL_FAILURE(ledger_ties(after_pay));

  // The job journal, four lines up: ten boxes of bolts taken out of stock into job 90 (the
  // shelving for RIVERS, data/demo/jobs.txt), the account typed with the job after a "+".
  // The item brings its cost (8.20 a box) and its price (14.95): the inventory credited 82.00
  // and the job's work in progress charged, its amount at price 149.50 kept for the billing.
  PWS *ij = open_from_menu(std::string(26, '\t').append("\r").c_str(), "INVJOB");
  ASSERT_NE(ij, nullptr);
  EXPECT_EQ(value(ij, "NO"), "701");
  ASSERT_NO_FATAL_FAILURE(keys(ij, std::string(10, '\t') + "1200+90\t\t\t\t10\tBOLT-10\t"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  for (const auto &[label, want] :
       std::vector<std::pair<const char *, const char *>>{{"AC", "1200"},
                                                          {"QU", "10"},
                                                          {"IN", "BOLT-10"},
                                                          {"CR", "8200"},
                                                          {"UP", "82000"},
                                                          {"JAM", "-14950"},
                                                          {"TC", "8200"}})
    EXPECT_EQ(value(ij, label), want) << label;
  ASSERT_NO_FATAL_FAILURE(key(ij, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(ij, "NO"), "702") << "the next entry comes up once 701 is filed";
  leave(ij);
  std::map<std::string, int64_t> after_job = after_pay;
  after_job["1200"] -= 8200;
  after_job["1300"] += 8200;
  ASSERT_NO_FATAL_FAILURE(ledger_ties(after_job));

  // The purchase invoice, two lines down, on a new invoice (8002): a delivery to the job's yard
  // billed by PIONEER, a line without an item, its amount typed (60.00, in cents) and its
  // account typed with the job after a "+" (5100+90). Filed, its cost goes to the job's work in
  // progress (the job's own account, 1300) in place of the account typed, owed to the vendor.
  PWS *jp = open_from_menu("\t\t\r", "PI");
  ASSERT_NE(jp, nullptr);
  EXPECT_EQ(value(jp, "PI"), "8002");
  ASSERT_NO_FATAL_FAILURE(keys(jp, "\tPIONEER" + std::string(14, '\t') +
                                       "1\t1\t\tDelivery to Riverside yard\t\t\t6000\t5100+90\t"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  for (const auto &[label, want] :
       std::vector<std::pair<const char *, const char *>>{{"NM", "PIONEER"},
                                                          {"DS", "Delivery to Riverside yard"},
                                                          {"AM", "6000"},
                                                          {"AC", "5100+90"},
                                                          {"TT", "6000"}})
    EXPECT_EQ(value(jp, label), want) << label;
  int64_t job90 = 0;
  for_each(static_cast<int16_t>(globals_block()->current_db), get_job_table,
           [&](memory_module *j, int64_t dma) {
             if (std::string(fld_text(j, 1, 1)).starts_with("90")) job90 = dma;
           });
  ASSERT_NE(job90, 0);
  EXPECT_EQ(
      fld_dint(session_data(s_, jp), static_cast<int16_t>(session_prompt(s_, jp, "AC") + 5), 1),
      job90)
      << "the line's job";
  ASSERT_NO_FATAL_FAILURE(key(jp, key_f10));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(jp, "PI"), "8003");
  ASSERT_NO_FATAL_FAILURE(key(jp, key_f3));
  EXPECT_EQ(value(jp, "PI"), "8002");
  EXPECT_EQ(value(jp, "AC"), "1300+90") << "the job's work in progress, the job kept";
  EXPECT_EQ(value(jp, "AM"), "6000");
  leave(jp);
  after_job["1300"] += 6000;
  after_job["2000"] -= 6000;
  ASSERT_NO_FATAL_FAILURE(ledger_ties(after_job));

  // The freight of a new invoice spread by the items' weights (item fields 22 to 24: a unit's
  // weight, its pack's weight and the units a pack holds): four boxes of bolts weigh
  // 4 x (2.25 + 1.50 / 10) = 9.6000, two hammers 2 x (1.25 + 2.00 / 12) = 2.8334, so of 10.00
  // the bolts take 7.72 and the hammers 2.28 (by units alone it would be 6.67 and 3.33, by the
  // units' weights alone 7.83 and 2.17). The second line: Down from the first line's
  // description, three Shift+Tabs back to its "Ordered"; five Tabs on from its description to
  // the freight. Left unfiled.
  jp = open_from_menu("\r", "PI");
  ASSERT_NE(jp, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(jp, "\tPIONEER" + std::string(14, '\t') + "4\t4\tBOLT-10\t"));
  ASSERT_NO_FATAL_FAILURE(key(jp, ui_key_down));
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(key(jp, ui_key_shift_block + ui_kb_tab));
  ASSERT_NO_FATAL_FAILURE(keys(jp, "2\t2\tHAMMER\t\t\t\t\t\t1000\t"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  for (const auto &[label, line, want] :
       std::vector<std::tuple<const char *, uint16_t, const char *>>{{"IN", 1, "BOLT-10"},
                                                                     {"QR", 1, "4"},
                                                                     {"AM", 1, "3280"},
                                                                     {"IN", 2, "HAMMER"},
                                                                     {"QR", 2, "2"},
                                                                     {"AM", 2, "2220"},
                                                                     {"FA", 1, "1000"}})
    EXPECT_EQ(value(jp, label, line), want) << label << " " << line;
  ASSERT_NO_FATAL_FAILURE(key(jp, key_f6));
  for (const auto &[label, line, want] :
       std::vector<std::tuple<const char *, uint16_t, const char *>>{{"AD", 1, "772"},
                                                                     {"AM", 1, "4052"},
                                                                     {"AD", 2, "228"},
                                                                     {"AM", 2, "2448"},
                                                                     {"FA", 1, ""},
                                                                     {"TT", 1, "6500"}})
    EXPECT_EQ(value(jp, label, line), want) << label << " " << line;
  leave(jp);
  ASSERT_NO_FATAL_FAILURE(ledger_ties(after_job)) << "nothing filed";

  // The job, fourteen lines up (the menu's "Jobs" line): job 90 typed, Ctrl+PgDn twice to the
  // documents charged to it, where the delivery's invoice is listed, and once more to its
  // billing page, where the bolts and the delivery are rows to bill; a click ticks the bolts,
  // F9 makes the sales invoice for the job's customer (Enter keeps the billing amount) and
  // opens it on the invoice screen. The delivery stays in work in progress, unbilled.
  PWS *jb = open_from_menu(std::string(14, '\t').append("\r").c_str(), "JOB");
  ASSERT_NE(jb, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(jb, "90\t"));
  EXPECT_EQ(value(jb, "TI"), "Riverside yard shelving");
  constexpr uint16_t key_next_page = 459;
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(key(jb, key_next_page));
  EXPECT_EQ(jb->cur_page, 3);
  for (const auto &[label, want] :
       std::vector<std::pair<const char *, const char *>>{{"PI", "8002-Pioneer Tools Ltd"},
                                                          {"PID", "Delivery to Riverside yard"},
                                                          {"PIC", "6000"},
                                                          {"PIB", "No"}})
    EXPECT_EQ(value(jb, label), want) << label;
  EXPECT_EQ(value(jb, "PI", 2), "") << "one invoice charged to the job";
  ASSERT_NO_FATAL_FAILURE(key(jb, key_next_page));
  EXPECT_EQ(jb->cur_page, 4);
  for (const auto &[label, want] :
       std::vector<std::pair<const char *, const char *>>{{"BDT", "Invt"},
                                                          {"BDC", "701-Inventory allocation"},
                                                          {"BHR", "100000"},
                                                          {"BCS", "8200"},
                                                          {"BBA", "14950"}})
    EXPECT_EQ(value(jb, label), want) << label;
  for (const auto &[label, want] :
       std::vector<std::pair<const char *, const char *>>{{"BDT", "Prch"},
                                                          {"BDC", "8002-Pioneer Tools Ltd"},
                                                          {"BDS", "Delivery to Riverside yard"},
                                                          {"BHR", "10000"},
                                                          {"BCS", "6000"},
                                                          {"BBA", "0"}})
    EXPECT_EQ(value(jb, label, 2), want) << label << " 2";
  EXPECT_EQ(value(jb, "BDT", 3), "") << "two rows";
  {
    const uint16_t n = session_prompt(s_, jb, "BBL");
    ASSERT_NE(n, 0);
    const prompt_rec *p = jb->prompt_recs[n];
    const int32_t lines = p->page_lines ? p->page_lines : 1;
    const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
    auto *window = static_cast<ui_window *>(jb->hwnd.load());
    const int32_t x = p->mask.x + p->mask.width / 2,
                  y = p->mask.y + p->mask.edge_top + inner / lines / 2;
    ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_down, x, y, 0), ui_ok);
    ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_up, x, y, 0), ui_ok);
    ASSERT_EQ(session_wait(s_, jb, session_wait_ms), session_idle);
  }
  EXPECT_NE(value(jb, "BBL").find("b=checkmark,"), std::string::npos) << value(jb, "BBL");
  msg_script_expect("[Q]uit, Enter new billing amount", "");
  ASSERT_EQ(session_key(s_, jb, 319), session_ok);  // F9
  PWS *si = nullptr;
  ASSERT_EQ(session_follow(s_, jb, session_wait_ms, &si), session_ok);
  ASSERT_EQ(demo_env::name_of(si), "SI");
  for (const auto &[label, line, want] :
       std::vector<std::tuple<const char *, uint16_t, std::string>>{
           {"SI", 1, "1001"},
           {"NM", 1, "RIVERS"},
           {"DS", 1, "Job Number: 90, Riverside yard shelving"},
           {"DS", 2, "Hex bolt M10 x 50, box of 50"},
           {"QS", 2, "10"},
           {"UP", 2, "1495"},
           {"AM", 2, "14950"},
           {"GT", 1, "14950"}})
    EXPECT_EQ(value(si, label, line), want) << label << " " << line;
  leave(si);
  EXPECT_NE(value(jb, "BBL").find("checkmark_lightgray"), std::string::npos)
      << "billed: " << value(jb, "BBL");
  leave(jb);
  // The sale owed by the customer, the work in progress taken out into the cost of sales.
  std::map<std::string, int64_t> after_billing = after_job;
  after_billing["1100"] += 14950;
  after_billing["4000"] -= 14950;
  after_billing["1300"] -= 8200;
  after_billing["5000"] += 8200;
  std::erase_if(after_billing, [](const auto &a) { return a.second == 0; });
  ASSERT_NO_FATAL_FAILURE(ledger_ties(after_billing));

  // The statements, eight lines up: the ledger the flow posted is the received stock and its
  // freight owed to the vendor (37.80; the check that pays it is not written here), the accrual
  // (250.00), reversed only next year, the paycheck (the bank paid out its net, the payroll
  // liabilities owed, the wages and the employer's taxes spent) and the job: its bolts out of
  // stock at cost and billed to the customer, the delivery charged to it owed to the vendor and
  // still in work in progress (60.00). The company has no opening balances: its cash
  // is what the paycheck took out, its stock (on hand before the flow) what the flow moved.
  const std::map<std::string, int64_t> this_year = ledger(str_to_date("12312026"));
  EXPECT_EQ(this_year.at("2050"), -25000);
  EXPECT_EQ(this_year.at("6000"), 25000);
  const std::string sheet =
      statement(std::string(22, '\t').append("\r").c_str(), "BALANCE\t\t12312026", 2);
  const std::map<std::string, std::string> sheet_rows = {
      {"Cash in bank", "-1,142.76"},
      {"Accounts receivable", "149.50"},
      {"Inventory", "-44.20"},
      {"Work in progress", "60.00"},
      {"Total assets", "-977.46"},
      {"Accounts payable", "97.80"},
      {"Accrued expenses", "250.00"},
      {"Payroll liabilities", "494.86"},
      {"Total liabilities", "842.66"},
      {"Earnings of the period", "-1,820.12"},
      {"Total liabilities and equity", "-977.46"},
  };
  for (const auto &[label, amount] : sheet_rows)
    EXPECT_EQ(amounts_on(sheet, label), std::vector<std::string>{amount}) << label << " in\n"
                                                                          << sheet;
  // And they are the test's own sum of this year's ledger.
  auto money = [](int64_t cents) {
    std::string whole = std::to_string(std::llabs(cents) / 100);
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, ",");
    char t[8];
    std::snprintf(t, sizeof t, ".%02lld", std::llabs(cents) % 100);
    return (cents < 0 ? "-" : "") + whole + t;
  };
  for (const auto &[label, number, sign] :
       std::vector<std::tuple<std::string, std::string, int>>{{"Cash in bank", "1000", 1},
                                                              {"Accounts receivable", "1100", 1},
                                                              {"Inventory", "1200", 1},
                                                              {"Work in progress", "1300", 1},
                                                              {"Accounts payable", "2000", -1},
                                                              {"Accrued expenses", "2050", -1},
                                                              {"Payroll liabilities", "2200", -1}})
    EXPECT_EQ(amounts_on(sheet, label),
              std::vector<std::string>{money(sign * this_year.at(number))})
        << label;
  int64_t earnings = 0;
  for (const auto &[number, cents] : this_year)
    if (number >= "4000") earnings -= cents;
  EXPECT_EQ(amounts_on(sheet, "Earnings of the period"), std::vector<std::string>{money(earnings)});
  // The income statement's net income is the balance sheet's earnings, in December and the year.
  const std::string income = statement("\r", "INCOME\t12012026\t12312026\t\t01012026\t12312026", 3);
  for (const auto &[label, amounts] : std::map<std::string, std::vector<std::string>>{
           {"Sales", {"149.50", "149.50"}},
           {"Cost of goods sold", {"82.00", "82.00"}},
           {"Operating expenses", {"250.00", "250.00"}},
           {"Wages", {"1,480.00", "1,480.00"}},
           {"Payroll taxes", {"157.62", "157.62"}},
           {"Total expenses", {"1,969.62", "1,969.62"}},
           {"Net income", {money(earnings), money(earnings)}}})
    EXPECT_EQ(amounts_on(income, label), amounts) << label << " in\n" << income;
  EXPECT_EQ(complaints(), std::vector<std::string>{});
}

// A purchase invoice opened from the job's purchases (the screen's double-click key on the
// list's first empty line) charges its new lines to the job it was opened from: the vendor's
// line account comes up with the job after a "+", filing posts the line to the job's work in
// progress and hands the invoice back to the job's line.
TEST_F(PurchaseFlow, AnInvoiceOpenedFromTheJobChargesItsLinesToTheJob) {
  PWS *jb = open_from_menu(std::string(7, '\t').append("\r").c_str(), "JOB");
  ASSERT_NE(jb, nullptr);
  ASSERT_NO_FATAL_FAILURE(keys(jb, "90\t"));
  constexpr uint16_t key_next_page = 459, key_double_click = 342;
  for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(key(jb, key_next_page));
  uint16_t line = 1;
  while (!value(jb, "PI", line).empty()) ++line;
  const uint16_t n = session_prompt(s_, jb, "PI");
  ASSERT_NE(n, 0);
  const prompt_rec *p = jb->prompt_recs[n];
  ASSERT_LE(line, p->page_lines);
  const int32_t inner = p->mask.height - p->mask.edge_top - p->mask.edge_bottom;
  auto *window = static_cast<ui_window *>(jb->hwnd.load());
  const int32_t x = p->mask.x + p->mask.width / 2, y = p->mask.y + p->mask.edge_top +
                                                       inner * (line - 1) / p->page_lines +
                                                       inner / p->page_lines / 2;
  ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_down, x, y, 0), ui_ok);
  ASSERT_EQ(ui_queue_mouse(window, ui_mouse_left_up, x, y, 0), ui_ok);
  ASSERT_EQ(session_wait(s_, jb, session_wait_ms), session_idle);
  ASSERT_EQ(jb->cur_line, line);
  ASSERT_EQ(session_key(s_, jb, key_double_click), session_ok);
  PWS *pi = nullptr;
  ASSERT_EQ(session_follow(s_, jb, session_wait_ms, &pi), session_ok);
  ASSERT_EQ(demo_env::name_of(pi), "PI");
  const std::string number = value(pi, "PI");
  ASSERT_NO_FATAL_FAILURE(keys(
      pi, "\tPIONEER" + std::string(14, '\t') + "1\t1\t\tFasteners for the racks\t\t\t4500\t"));
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(pi, "AC"), "6000+90") << "the vendor's line account and the job";
  const std::map<std::string, int64_t> before = ledger();
  ASSERT_EQ(session_key(s_, pi, key_f10), session_ok);
  EXPECT_EQ(session_wait(s_, pi, session_wait_ms), session_ended) << "handed back";
  ASSERT_EQ(session_wait(s_, jb, session_wait_ms), session_idle);
  EXPECT_EQ(said(), std::vector<std::string>{});
  EXPECT_EQ(value(jb, "PI", line), number) << "the job's line";
  std::map<std::string, int64_t> want = before;
  want["1300"] += 4500;
  want["2000"] -= 4500;
  std::erase_if(want, [](const auto &a) { return a.second == 0; });
  ASSERT_NO_FATAL_FAILURE(ledger_ties(want)) << "the job's work in progress, not 6000";
  // The job lists the invoice.
  const auto db = static_cast<int16_t>(globals_block()->current_db);
  bool listed = false;
  for_each(db, get_job_table, [&](memory_module *j, int64_t) {
    if (!std::string(fld_text(j, 1, 1)).starts_with("90")) return;
    const int64_t invoice = fld_dint(j, 9, line);
    memory_module *r = invoice ? rcred(db, low_word(invoice), high_word(invoice)) : nullptr;
    listed = r != nullptr;
    if (r) sb_free_module(r);
  });
  EXPECT_TRUE(listed);
  leave(jb);
}

}  // namespace
