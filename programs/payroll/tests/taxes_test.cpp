// The taxes and deductions of a check on the screen: the employee's deductions within their
// limits and on their checks of the month, the net pay with the check's amount in words, the
// state's table taken once for a run of checks, and the employer share of FICA.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/biz/withhold.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "paycheck_session.h"
#include "programs/common/employee_payroll.h"
#include "screen/drive/drive.h"

namespace payroll_test {
namespace {

// Deduction fields of the employee record.
constexpr int16_t f_formula = 9, f_checks = 10, f_kind = 19, f_limit = 20, f_taken = 21,
                  f_codes = 22, f_description = 36;
constexpr int16_t item_last_check = -8, item_checks_in_month = -20;

class TaxScreen : public paycheck_session_test {
 protected:
  void SetUp() override {
    paycheck_session_test::SetUp();
    std::filesystem::copy_file(std::string(VANTA_SOURCE_DIR) + "/data/withhold/" + wh_table_file,
                               company_.folder() + "/" + wh_table_file);
  }
  void choose(const char *id) {
    ASSERT_EQ(w_->cur_prompt, session_prompt(s_, w_, "NM"));
    keys((std::string(id) + "\r").c_str());
  }
  void calc_taxes() {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    int32_t rc = -1;
    EXPECT_EQ(scr_drive_call(hold.get(), "payroll", "calc_taxes", nullptr, &rc), drive_ok);
  }
  void leave() {
    msg_script_expect("Abandon your changes", "Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  // A weekly employee of 10.00 hours at 100.00 (1,000.00) with the payroll texts given.
  int64_t weekly(const char *id, std::vector<std::pair<int16_t, std::vector<std::string>>> texts,
                 std::vector<std::pair<int16_t, int64_t>> items = {}) {
    texts.push_back({emp_field::pay_period, {"W"}});
    items.push_back({emp_item::hourly_rate, 10000});
    items.push_back({emp_item::std_hours, 1000});
    return employee_items(id, id, items, texts);
  }
};

TEST_F(TaxScreen, TheNetPayOfACheckWithItsTaxesAndDeductionsAndItsAmountInWords) {
  // FIT replaced by 100.00; no Medicare (status flag 17); no state. The pre-tax deduction is
  // exempt from FIT only (code letter 1), so FICA is 6.2 percent of the whole 1,000.00.
  weekly("E1",
         {{emp_field::fit_override, {"10000"}},
          {f_formula, std::vector<std::string>{"5000", "2000"}},
          {f_kind, std::vector<std::string>{"B", "A"}},
          {f_codes, std::vector<std::string>{"1", ""}}},
         {{emp_item::status_high, 0x2}});
  open();
  ASSERT_NE(block()->fed_table, nullptr) << msg_log_text(0);
  choose("E1");
  EXPECT_EQ(block()->gross_pay, 100000);
  EXPECT_EQ(value("BT"), "5000");
  EXPECT_EQ(value("BL"), "1");
  EXPECT_EQ(value("OD"), "2000");
  EXPECT_EQ(value("OL"), "2");
  EXPECT_EQ(value("FI"), "10000");
  EXPECT_EQ(value("FC"), "6200");
  EXPECT_EQ(value("ME"), "0");
  EXPECT_EQ(block()->net_pay, 76800);
  EXPECT_EQ(value("NP"), "76800");
  EXPECT_EQ(value("CT"), "SEVEN HUNDRED SIXTY-EIGHT AND 00/100");
  leave();
}

TEST_F(TaxScreen, DeductionsKeepToTheirLimitsAndTheirChecksOfTheMonth) {
  // The check's period ends in the month of "ED"; the employee's last check was in that month
  // (or another), with so many checks in it.
  open();
  const std::string ed = value("ED");
  ASSERT_GE(ed.size(), 2u);
  const int month = std::stoi(ed.substr(0, 2));
  const uint16_t same_month = str_date_from_ymd(2026, month, 1);
  const uint16_t other_month = str_date_from_ymd(2025, month == 12 ? 11 : month + 1, 1);
  leave();
  struct Case {
    const char *what;
    const char *limit, *taken, *checks;
    uint16_t last_check;
    int64_t count;
    const char *amount;  // "" no line
  };
  const Case cases[] = {
      {"no limit", "", "", "", 0, 0, "100"},
      {"20 left of the limit", "500", "480", "", 0, 0, "20"},
      {"the limit used up", "500", "500", "", 0, 0, ""},
      {"first check of the month", "", "", "1,3", same_month, 0, "100"},
      {"second check", "", "", "1,3", same_month, 1, ""},
      {"third check", "", "", "1,3", same_month, 2, "100"},
      {"the month changed: first again", "", "", "1,3", other_month, 1, "100"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string id = "D" + std::to_string(++n);
    weekly(id.c_str(),
           {{f_formula, {"100"}},
            {f_kind, {"A"}},
            {f_limit, {c.limit}},
            {f_taken, {c.taken}},
            {f_checks, {c.checks}}},
           {{item_last_check, c.last_check}, {item_checks_in_month, c.count}});
    open();
    choose(id.c_str());
    EXPECT_EQ(value("OD"), c.amount);
    EXPECT_EQ(value("OL"), *c.amount ? "1" : "");
    leave();
  }
}

TEST_F(TaxScreen, AFormulasDescriptionNamesTheContribution) {
  using texts = std::vector<std::string>;
  weekly("E1", {{f_formula, texts{"1250.25!Union dues", "300", "400"}},
                {f_kind, texts{"E", "H", "E"}},
                {f_description, texts{"", "", "Pension"}}});
  open();
  choose("E1");
  EXPECT_EQ(column("EA", 3), "1250|300|400");
  EXPECT_EQ(column("ES", 3), "Union dues|Health Ins|Pension");
  EXPECT_EQ(column("EO", 3), "1|2|3");
  EXPECT_EQ(block()->health_ins_amt, 300);
  EXPECT_EQ(block()->net_pay, 100000 - block()->fit_amt - block()->fica_amt -
                                  block()->medicare_amt - block()->sit_amt - block()->sdi_amt -
                                  block()->lit_amt - block()->ot1_amt)
      << "the employer pays them";
  leave();
}

TEST_F(TaxScreen, TheTaxesOfTheSampleTablesAreShownAndAStatesTableIsTakenOnce) {
  set_default(5, "MN");
  weekly("WI1", {{emp_field::state, {"WI"}}});
  weekly("HOME", {});
  open();
  const int64_t before = pj_state_table_loads();
  choose("WI1");
  EXPECT_EQ(pj_state_table_loads(), before + 1);
  // Wisconsin: 4.5 percent flat, no disability.
  EXPECT_EQ(value("SI"), "4500");
  EXPECT_EQ(value("SD"), "0");
  // The check computed again in the same state takes no table; without a state it takes the
  // home state's.
  calc_taxes();
  calc_taxes();
  EXPECT_EQ(pj_state_table_loads(), before + 1) << "the same state again";
  EXPECT_EQ(value("SI"), "4500");
  put("ST", 1, "");
  calc_taxes();
  EXPECT_EQ(pj_state_table_loads(), before + 2);
  EXPECT_EQ(value("SI"), "3606");
  leave();
  open();
  choose("HOME");
  EXPECT_EQ(value("FI"), "7615");
  EXPECT_EQ(value("FC"), "6200");
  EXPECT_EQ(value("FC", 2), "6200");
  EXPECT_EQ(value("ME"), "1450");
  EXPECT_EQ(value("SI"), "3606") << "the home state's table";
  EXPECT_EQ(value("SD"), "500");
  EXPECT_EQ(value("LI"), "1000");
  // 1,000.00 less 76.15, 62.00, 14.50, 36.06, 5.00, 1.00 and 10.00.
  EXPECT_EQ(value("NP"), "79529");
  EXPECT_EQ(value("CT"), "SEVEN HUNDRED NINETY-FIVE AND 29/100");
  leave();
}

TEST_F(TaxScreen, ATypedTaxStaysUntilTheWagesAreComputedAgain) {
  weekly("E1", {});
  open();
  choose("E1");
  // No state: 1,000.00 less 76.15, 62.00 and 14.50.
  EXPECT_EQ(value("NP"), "84735");
  click("FI", 1);
  keys("\b\b\b\b5000\r");
  EXPECT_EQ(block()->fit_amt, 5000);
  EXPECT_EQ(value("NP"), "87350");
  EXPECT_EQ(value("CT"), "EIGHT HUNDRED SEVENTY-THREE AND 50/100");
  click("OD", 1);
  keys("1000\r");
  EXPECT_EQ(value("NP"), "86350") << "an after-tax amount typed";
  // 2.00 hours of overtime at 150.00: the wages and with them the taxes are computed again.
  click("UN", 2);
  keys("200\r");
  EXPECT_EQ(block()->fit_amt, 11215) << "1,300.00 a week";
  leave();
}

TEST_F(TaxScreen, WageItemsBecomeWageLinesOnceAndAreRefreshedAfter) {
  using texts = std::vector<std::string>;
  weekly("E1", {{f_formula, texts{"2500!Tool allowance", "400"}}, {f_kind, texts{"W", "S"}}});
  open();
  choose("E1");
  // After the Regular and Overtime lines: other pay of 25.00 and 4.00 sick hours accrued.
  EXPECT_EQ(column("UD", 4), "Regular|Overtime|Tool allowance|Sick Accrual Hours");
  EXPECT_EQ(column("RT", 4), "10000|15000|2500|");
  EXPECT_EQ(column("UN", 4), "1000|0||-400");
  EXPECT_EQ(column("MW", 4), "||1|2");
  EXPECT_EQ(column("T1", 4), "||1|2");
  const int64_t gross = block()->gross_pay;
  EXPECT_EQ(gross, 100000 + 2500) << "the accrued hours pay nothing";
  // More hours: the items' lines are refreshed, not made again.
  click("UN", 2);
  keys("100\r");
  EXPECT_EQ(column("UD", 5), "Regular|Overtime|Tool allowance|Sick Accrual Hours|");
  EXPECT_EQ(block()->gross_pay, gross + 15000);
  leave();
}

TEST_F(TaxScreen, WithoutTablesTheEmployerShareOfFicaIsZero) {
  std::filesystem::remove(company_.folder() + "/" + wh_table_file);
  weekly("E1", {});
  open();
  choose("E1");
  EXPECT_EQ(value("FC"), "0");
  click("FC", 1);
  put("FC", 1, "1234");
  {
    scr_drive_hold hold(w_);
    ASSERT_TRUE(hold.held());
    int32_t rc = -1;
    EXPECT_EQ(scr_drive_call(hold.get(), "payroll", "match_fica", nullptr, &rc), drive_ok);
  }
  EXPECT_EQ(value("FC", 2), "0") << "no rate to scale by";
  msg_log_clear();
  leave();
}

TEST_F(TaxScreen, TheEmployerShareOfFicaFollowsTheEmployees) {
  weekly("E1", {});
  open();
  choose("E1");
  wh_state *s = static_cast<wh_state *>(w_->lib_data[lib_slot::withhold]);
  ASSERT_NE(s, nullptr);
  struct Case {
    const char *what;
    bool rates_loaded;
  };
  for (const Case &c : {Case{"rates known", true}, Case{"no rate loaded yet", false}}) {
    SCOPED_TRACE(c.what);
    click("FC", 1);
    put("FC", 1, "1234");
    {
      scr_drive_hold hold(w_);
      ASSERT_TRUE(hold.held());
      if (!c.rates_loaded) std::memset(s, 0, offsetof(wh_state, paycheck_words));
      ASSERT_EQ(w_->cur_prompt, session_prompt(s_, w_, "FC"));
      int32_t rc = -1;
      EXPECT_EQ(scr_drive_call(hold.get(), "payroll", "match_fica", nullptr, &rc), drive_ok);
    }
    EXPECT_EQ(value("FC", 2), "1234") << "equal rates: the same amount";
    EXPECT_EQ(s->fica_rate, 62000);
  }
  leave();
}

// Taxes the table gives as formulas of the check's values (slot 89: the regular pay), asked
// for and handed back through the paycheck's callbacks while the check is computed.
TEST_F(TaxScreen, AFormulaTaxIsComputedFromTheChecksValuesThroughItsCallbacks) {
  std::ofstream(company_.folder() + "/" + wh_table_file, std::ios::trunc)
      << "jurisdiction FED\nperiod W 52\nformula fit V89 * 0.1 + 0.5\n"
         "fica employee 6.2 employer 6.2 base 150000.00\nformula medicare V89 / 100 + 1\n";
  weekly("E1", {});
  open();
  choose("E1");
  EXPECT_EQ(block()->fit_amt, 10050);
  EXPECT_EQ(value("FI"), "10050");
  EXPECT_EQ(value("ME"), "1100");  // one formula, both shares
  EXPECT_EQ(value("ME", 2), "1100");
  EXPECT_EQ(value("FC"), "6200");  // the rate line as before
  EXPECT_EQ(w_->run_result, 0);    // the exchange words as they were
  leave();
}

}  // namespace
}  // namespace payroll_test
