// The demo company's financial statements printed from their screen (FINRPT) on a ledger the
// test posts: the balance sheet and the income statement are PDFs in the company's "printed"
// folder, and every amount on them, read back with pdftotext, is the test's own sum of the
// journal lines of its accounts and days; the assets equal the liabilities, the equity and the
// earnings of the period.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/get.h"
#include "common/global_block.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/string.h"
#include "common/rt/transact.h"
#include "get/accounts.h"
#include "platform/print/print_job.h"
#include "programs/reports/documents.h"
#include "testsupport/cups_server.h"
#include "testsupport/demo_env.h"
#include "testsupport/pdf_tools.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t key_f3 = 313, key_f9 = 319;
constexpr char prefix[] = "demo_statements_";

uint16_t day(int y, int m, int d) {
  return str_date_from_ymd(y, m, d);
}

struct posting {
  uint16_t day;
  std::vector<std::pair<const char *, int64_t>> lines;  // account, hundredths (debit +)
};

// A ledger of two months and a day after them: capital, sales, their cost, an expense, a
// discount and a purchase.
const std::vector<posting> ledger = {
    {day(2026, 11, 15), {{"1000", 1000000}, {"3000", -1000000}}},
    {day(2026, 11, 20), {{"1100", 250000}, {"4000", -250000}}},
    {day(2026, 12, 3), {{"1000", 120000}, {"4000", -120000}}},
    {day(2026, 12, 5), {{"5000", 70000}, {"1200", -70000}}},
    {day(2026, 12, 10), {{"6000", 45025}, {"2000", -45025}}},
    {day(2026, 12, 12), {{"4100", 5000}, {"1100", -5000}}},
    {day(2026, 12, 20), {{"1200", 300000}, {"2000", -300000}}},
    {day(2027, 1, 5), {{"1000", 10000}, {"4000", -10000}}},
};

// The test's own sum of the lines of the accounts from..to (by number) of the days.
int64_t sum(const std::string &from, const std::string &to, uint16_t first, uint16_t last) {
  int64_t s = 0;
  for (const posting &p : ledger)
    if (p.day >= first && p.day <= last)
      for (const auto &[account, amount] : p.lines)
        if (account >= from && account <= to) s += amount;
  return s;
}

std::string money(int64_t v) {
  char t[32];
  rpg_money(v, t, sizeof t);
  return t;
}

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

class Statements : public demo_env::menu_session_test<prefix> {
 protected:
  void SetUp() override {
    config_ = own_config_folder();
    cups_ = std::make_unique<CupsServer>(std::vector<std::string>{"office"});
    ASSERT_TRUE(cups_->running());
    prn_set_server(cups_->address().c_str());
    stations_ = dir_ / "stations";
    fs::create_directories(stations_);
    acc_set_station_folder(stations_.c_str());
    ASSERT_EQ(acc_station_set("ACROBAT PATH", "/bin/true"), 0);  // the PDF is not shown
    demo_env::menu_session_test<prefix>::SetUp();
    db_ = static_cast<int16_t>(globals_block()->current_db);
  }
  void TearDown() override {
    demo_env::menu_session_test<prefix>::TearDown();
    acc_set_station_folder(nullptr);
    prn_set_server("");
    cups_.reset();
  }

  void post_ledger() {
    const uint16_t gl = dadfil(db_, get_gl_table);
    for (const posting &p : ledger) {
      std::vector<trn_line> lines;
      for (const auto &[account, amount] : p.lines) {
        const int64_t at = get_exact_number(db_, gl, account);
        ASSERT_NE(at, 0) << account;
        lines.push_back(trn_line{amount, at, {0, 0, 0, 0}, 0});
      }
      lines.push_back(trn_line{0, trn_end_of_lines, {}, 0});
      trn_block b{0, 0, trn_flag_posted, p.day, trn_type_journal, 0, lines.data(), nullptr};
      ASSERT_NE(trn_post(db_, dadfil(db_, trn_table_name), &b), 0);
    }
  }

  // The PDFs of the company's folder once there are count and the last is whole (at most 15 s).
  std::vector<fs::path> pdfs(size_t count) {
    std::vector<fs::path> out;
    uintmax_t last = 0;
    for (int i = 0; i < 150; ++i) {
      out.clear();
      std::error_code ec;
      for (const auto &f : fs::directory_iterator(dir_ / "company" / "printed", ec))
        if (f.path().extension() == ".pdf") out.push_back(f.path());
      std::sort(out.begin(), out.end());
      const uintmax_t size = out.size() == count ? fs::file_size(out.back(), ec) : 0;
      if (size && size == last) break;
      last = size;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return out;
  }

  // Opens FINRPT, types the keys and prints with F3 -> the screen's status; the screen closes.
  std::string print(const std::string &keys_typed) {
    PWS *w = nullptr;
    EXPECT_EQ(session_open(s_, "FINRPT", &w), session_ok);
    if (!w) return "";
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    keys(w, keys_typed);
    key(w, key_f3);
    const std::string status = value(w, "!ST");
    EXPECT_EQ(session_key(s_, w, key_f9), session_ok);
    EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    return status;
  }

  // A picture of the page is kept beside the test, with the PDF.
  static void keep(const fs::path &pdf, const std::string &name) {
    const fs::path kept = fs::current_path() / "printed-forms";
    fs::create_directories(kept);
    EXPECT_NE(pdf_page_png(pdf.string(), 1, (kept / (name + "_page1")).string(), 100), "");
    fs::copy_file(pdf, kept / (name + ".pdf"), fs::copy_options::overwrite_existing);
  }

  std::unique_ptr<CupsServer> cups_;
  fs::path stations_, config_;
  int16_t db_ = 0;
};

TEST_F(Statements, TheBalanceSheetAndTheIncomeStatementAreTheLedgersSums) {
  ASSERT_NO_FATAL_FAILURE(post_ledger());
  const uint16_t dec1 = day(2026, 12, 1), dec31 = day(2026, 12, 31), jan1 = day(2026, 1, 1);

  // The balance sheet at the end of December.
  EXPECT_EQ(print("BALANCE\t\t12312026"), "Printed Balance sheet: 19 lines.");
  std::vector<fs::path> made = pdfs(1);
  ASSERT_EQ(made.size(), 1u);
  const std::string sheet = pdf_page_text(made[0].string(), 1);
  keep(made[0], "statement_balance");
  const int64_t assets = sum("1000", "1999", 0, dec31);
  const int64_t liabilities = -sum("2000", "2999", 0, dec31);
  const int64_t equity = -sum("3000", "3999", 0, dec31);
  const int64_t earnings = -sum("4000", "9999", 0, dec31);
  EXPECT_EQ(assets, liabilities + equity + earnings);
  const std::map<std::string, int64_t> sheet_rows = {
      {"Cash in bank", sum("1000", "1000", 0, dec31)},
      {"Accounts receivable", sum("1100", "1100", 0, dec31)},
      {"Inventory", sum("1200", "1200", 0, dec31)},
      {"Total assets", assets},
      {"Accounts payable", -sum("2000", "2000", 0, dec31)},
      {"Total liabilities", liabilities},
      {"Owner's equity", -sum("3000", "3000", 0, dec31)},
      {"Current earnings", -sum("3900", "3900", 0, dec31)},
      {"Total equity", equity},
      {"Earnings of the period", earnings},
      {"Total liabilities and equity", liabilities + equity + earnings},
  };
  for (const auto &[label, amount] : sheet_rows)
    EXPECT_EQ(amounts_on(sheet, label), std::vector<std::string>{money(amount)}) << label << " in\n"
                                                                                 << sheet;
  for (const char *s : {"Balance sheet", "ASSETS", "LIABILITIES AND EQUITY", "Balance"})
    EXPECT_NE(sheet.find(s), std::string::npos) << s << " in\n" << sheet;
  for (const char *s : {"Cost of goods sold", "Total revenue"})
    EXPECT_EQ(sheet.find(s), std::string::npos) << s << ": the earnings show their total alone";

  // The income statement of December beside the year to date.
  EXPECT_EQ(print("INCOME\t12012026\t12312026\t\t01012026\t12312026"),
            "Printed Income statement: 12 lines.");
  made = pdfs(2);
  ASSERT_EQ(made.size(), 2u);
  const std::string income = pdf_page_text(made[1].string(), 1);
  keep(made[1], "statement_income");
  const auto both = [&](const std::string &from, const std::string &to, int sign) {
    return std::vector<std::string>{money(sign * sum(from, to, dec1, dec31)),
                                    money(sign * sum(from, to, jan1, dec31))};
  };
  const std::map<std::string, std::vector<std::string>> income_rows = {
      {"Sales ", both("4000", "4000", -1)},
      {"Sales discounts", both("4100", "4100", -1)},
      {"Total revenue", both("4000", "4999", -1)},
      {"Cost of goods sold", both("5000", "5000", 1)},
      {"Operating expenses", both("6000", "6000", 1)},
      {"Total expenses", both("5000", "9999", 1)},
      {"Net income", both("4000", "9999", -1)},
  };
  for (const auto &[label, amounts] : income_rows)
    EXPECT_EQ(amounts_on(income, label), amounts) << label << " in\n" << income;
  EXPECT_EQ(money(-sum("4000", "9999", jan1, dec31)), money(earnings))
      << "the year's net income is the balance sheet's earnings";
  EXPECT_EQ(complaints(), std::vector<std::string>{});
}

// What the screen refuses, said in its status line; nothing is printed.
TEST_F(Statements, TheScreenSaysWhatItCannotPrint) {
  struct Case {
    const char *keys, *status;
  };
  const Case cases[] = {
      {"\t\t12312026", "Type the name of the form to print."},
      {"NOSUCH\t\t12312026", "There is no form NOSUCH."},
      {"BALANCE", "Type the last day of column 1."},
      {"BALANCE\t\t13452026", "Column 1: 13452026 is no date (MMDDYYYY)."},
      {"INCOME\t12312026\t12012026", "Column 1 ends before it begins."},
      {"INCOME\t12012026\t12312026", "Type the last day of column 2."},
  };
  const auto made = [&] {
    size_t n = 0;
    std::error_code ec;
    for (const auto &f : fs::directory_iterator(dir_ / "company" / "printed", ec))
      n += f.path().extension() == ".pdf";
    return n;
  };
  const size_t before = made();
  for (const Case &c : cases) EXPECT_EQ(print(c.keys), c.status) << c.keys;
  EXPECT_EQ(made(), before) << "nothing printed";
  EXPECT_EQ(complaints(), std::vector<std::string>{});
}

}  // namespace
