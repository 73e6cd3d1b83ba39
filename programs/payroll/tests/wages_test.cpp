// The wage lines on the screen: hours typed into a line give its pay, the distribution line
// and the gross shown; the flags refuse the void letter.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "paycheck_session.h"
#include "platform/ui/keys.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"

namespace payroll_test {
namespace {

class WageScreen : public paycheck_session_test {
 protected:
  void choose(const char *id) {
    ASSERT_EQ(w_->cur_prompt, session_prompt(s_, w_, "NM"));
    keys((std::string(id) + "\r").c_str());
  }
  // A changed check asks before it is abandoned.
  void leave() {
    msg_script_expect("Abandon your changes", "Y");
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
};

TEST_F(WageScreen, HoursTypedIntoALineChangeTheDistributionAndTheGross) {
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1500}, {emp_item::std_hours, 8000}});
  open();
  choose("E1");
  // 80.00 hours at 15.00; the overtime line has no hours yet.
  EXPECT_EQ(block()->gross_pay, 120000);
  EXPECT_EQ(value("GP", 1), "120000");
  EXPECT_EQ(value("GW"), "120000");
  EXPECT_EQ(block()->hours_total, 8000);
  // 2.00 hours of overtime at 22.50.
  click("UN", 2);
  keys("200\r");
  EXPECT_EQ(block()->gross_pay, 124500);
  EXPECT_EQ(block()->overtime_pay, 4500);
  EXPECT_EQ(block()->hours_total, 8200);
  EXPECT_EQ(value("GP", 1), "124500");
  EXPECT_EQ(value("GW"), "124500");
  // Fewer regular hours lower it again.
  click("UN", 1);
  keys("\b\b\b\b4000\r");
  EXPECT_EQ(value("GW"), "64500");
  leave();
}

TEST_F(WageScreen, SummaryDetailGivesOneLineForRegularAndOvertime) {
  set("PJ DISB DETAIL", "s");
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  click("UN", 2);
  keys("100\r");
  EXPECT_EQ(column("GP", 2), "11500|");
  EXPECT_EQ(value("GW"), "11500");
  leave();
}

TEST_F(WageScreen, TheTicketsLinesAndChargesArePaidBesideTheWageLines) {
  const int64_t name =
      employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  memory_module *r = rcalc(db_, tt_ticket_file(db_));
  ASSERT_NE(r, nullptr);
  fld_put(r, tt_field::dates, 1, "12222026");
  fld_put_dint(r, tt_field::dates, 0, low_word(name), high_word(name));
  // 8.00 hours at 15.25 and 0.50 hours at 20.00; a charge of 0.25 an hour on the first line.
  fld_put(r, tt_field::hours, 1, "800");
  fld_put(r, tt_field::hours, 2, "50");
  fld_put(r, tt_field::rates, 1, "1525");
  fld_put(r, tt_field::rates, 2, "2000");
  fld_put(r, tt_field::link3, 1, "25");
  ASSERT_NE(rcwrt(db_, r), 0);
  sb_free_module(r);
  open();
  choose("E1");
  EXPECT_NE(block()->ticket_mldma, 0);
  EXPECT_EQ(block()->ticket_pay, 12200 + 1000 - 200);
  EXPECT_EQ(value("TT"), "13000");
  // 10.00 hours at 10.00 of the default line, and the ticket.
  EXPECT_EQ(value("GW"), "23000");
  leave();
}

TEST_F(WageScreen, OneDistributionLinePerWageLineWithTheAccountsKept) {
  set("PJ DISB DETAIL", "Y");
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  put("GA", 1, "6000");
  put("GA", 2, "6100");
  put_link("GA", 1, 61);
  put_link("GA", 2, 62);
  click("UN", 2);
  keys("100\r");
  // One line per wage line: 10.00 hours at 10.00, 1.00 hour at 15.00.
  EXPECT_EQ(column("GP", 3), "10000|1500|");
  EXPECT_EQ(column("GA", 2), "6000|6100");
  EXPECT_EQ(link("GA", 2), 62);
  leave();
}

TEST_F(WageScreen, TheVoidLetterIsRefusedInTheFlags) {
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  click("FL", 1);
  keys("0\r");
  EXPECT_EQ(value("FL"), "");
  EXPECT_NE(msg_log_find("You must use F8 to void a document"), -1);
  leave();
}

// Ctrl+Delete and Ctrl+B on a line: the line operations of the screen.
constexpr uint16_t key_delete_line = ui_key_ctrl_block + ui_kb_delete;
constexpr char key_insert_line[] = "\x02";

TEST_F(WageScreen, AWageLineDeletedOrInsertedTakesItsDistributionLineWithIt) {
  set("PJ DISB DETAIL", "Y");
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  put("GA", 1, "6000");
  put("GA", 2, "6100");
  put_link("GA", 1, 61);
  put_link("GA", 2, 62);
  click("UN", 2);
  keys("100\r");
  ASSERT_EQ(column("GP", 2), "10000|1500");
  const std::string overtime_rate = value("RT", 2), overtime_desc = value("UD", 2);
  ASSERT_FALSE(overtime_rate.empty());

  // The regular line goes: every column of it, and its distribution line.
  click("UN", 1);
  key(key_delete_line);
  EXPECT_EQ(column("UN", 2), "100|");
  EXPECT_EQ(column("RT", 2), overtime_rate + "|");
  EXPECT_EQ(value("UD", 1), overtime_desc);
  EXPECT_EQ(column("GP", 2), "1500|");
  EXPECT_EQ(column("GA", 2), "6100|");
  EXPECT_EQ(link("GA", 1), 62);
  EXPECT_EQ(block()->gross_pay, 1500);
  EXPECT_EQ(value("GW"), "1500");

  // An empty line inserted above it, and an empty distribution line with it; the pay stays.
  click("RT", 1);
  keys(key_insert_line);
  EXPECT_EQ(column("UN", 2), "|100");
  EXPECT_EQ(column("RT", 2), "|" + overtime_rate);
  EXPECT_EQ(column("GA", 2), "|6100");
  EXPECT_EQ(link("GA", 2), 62);
  EXPECT_EQ(column("GP", 2), "|1500");
  EXPECT_EQ(block()->gross_pay, 1500);

  // Any column of the line deletes the whole line: here the wage code's.
  click("CM", 1);
  key(key_delete_line);
  EXPECT_EQ(column("UN", 2), "100|");
  EXPECT_EQ(column("RT", 2), overtime_rate + "|");
  EXPECT_EQ(column("GA", 2), "6100|");
  EXPECT_EQ(block()->gross_pay, 1500);
  leave();
}

TEST_F(WageScreen, ADistributionLineDeletedOrInsertedGoesWhole) {
  set("PJ DISB DETAIL", "Y");
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  put("GA", 1, "6000");
  put("GA", 2, "6100");
  put_link("GA", 1, 61);
  put_link("GA", 2, 62);
  put_link("GA2", 2, 7);
  click("UN", 2);
  keys("100\r");
  click("GA", 1);
  key(key_delete_line);
  EXPECT_EQ(column("GP", 2), "1500|");
  EXPECT_EQ(column("GA", 2), "6100|");
  EXPECT_EQ(link("GA", 1), 62);
  EXPECT_EQ(link("GA2", 1), 7);
  click("GP", 1);
  keys(key_insert_line);
  EXPECT_EQ(column("GP", 2), "|1500");
  EXPECT_EQ(column("GA", 2), "|6100");
  EXPECT_EQ(link("GA", 2), 62);
  EXPECT_EQ(link("GA2", 2), 7);
  leave();
}

TEST_F(WageScreen, AnAmountTypedIntoTheDistributionMarksItAndTheNextLineTakesTheRest) {
  set("PJ DISB DETAIL", "Y");
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  put("GA", 1, "6000");
  put("GA", 2, "6100");
  click("UN", 2);
  keys("100\r");
  ASSERT_EQ(column("GP", 2), "10000|1500");
  // 100.00 lowered to 80.00: the 20.00 go to line 2, which is not marked.
  click("GP", 1);
  keys("\b\b\b\b\b8000\r");
  EXPECT_EQ(column("GP", 2), "8000|3500");
  EXPECT_EQ(value("LL", 1), "1");
  EXPECT_EQ(block()->dist_edited, 1);
  // The wage computation then keeps the edited lines.
  click("UN", 2);
  keys("\b\b\b200\r");
  EXPECT_EQ(block()->gross_pay, 13000);
  EXPECT_EQ(column("GP", 3), "8000|3500|1500");
  leave();
}

TEST_F(WageScreen, SummaryDetailPutsOtherLinesOfOneAccountIntoOneLine) {
  set("PJ DISB DETAIL", "S");
  const int64_t acct = account("6500");
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  // Two lines of kind Other (letter "9") charged to the same account, 50.00 and 30.00.
  for (uint16_t line : {3, 4}) {
    put("RT", line, line == 3 ? "5000" : "3000");
    put("CD", line, "9");
    put_link("UN", line, acct);
  }
  put("UN", 3, "100");
  click("UN", 4);
  keys("100\r");
  EXPECT_EQ(block()->gross_pay, 18000);
  EXPECT_EQ(column("GP", 3), "10000|8000|");
  EXPECT_EQ(link("GA", 2), acct);
  EXPECT_EQ(value("GW"), "18000");
  leave();
}

TEST_F(WageScreen, AWageCodePickedFillsItsLine) {
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}},
                 {{emp_field::wage_codes, {"C1", "C2"}},
                  {emp_field::wage_descs, {"Day", "Night"}},
                  {55, {"D", "N"}},
                  {emp_field::wage_rates, {"125000", "150099"}},
                  {emp_field::wage_pay_codes, {"", "2"}}});
  open();
  choose("E1");
  // By the code (as the list's row leaves it), and by the description in any case.
  click("WC", 2);
  keys("C2; - Night\r");
  EXPECT_EQ(value("RT", 2), "1500");
  EXPECT_EQ(value("CM", 2), "N");
  EXPECT_EQ(value("UD", 2), "Night");
  EXPECT_EQ(value("CD", 2), "2");
  click("WC", 3);
  keys("dAY\r");
  EXPECT_EQ(value("RT", 3), "1250");
  EXPECT_EQ(value("CM", 3), "D");
  EXPECT_EQ(value("UD", 3), "Day");
  // A code the employee does not have leaves the line as it is.
  click("WC", 4);
  keys("C9\r");
  EXPECT_EQ(value("RT", 4), "");
  leave();
}

TEST_F(WageScreen, WithoutCodesOfHisOwnTheCompanysWageTableFillsTheLine) {
  memory_module *t = rcalc(db_, dadfil(db_, tt_wage_table_name));
  ASSERT_NE(t, nullptr);
  fld_put(t, 1, 1, "WAGETABLE");
  fld_put(t, 6, 1, "W1");
  fld_put(t, 6, 2, "W2");
  fld_put(t, 7, 2, "Weekend");
  fld_put(t, 8, 2, "WE");
  fld_put(t, 9, 2, "2000");
  ASSERT_NE(rcwrtd(db_, t), 0);
  sb_free_module(t);
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}});
  open();
  choose("E1");
  click("WC", 3);
  keys("W2\r");
  EXPECT_EQ(value("RT", 3), "2000");
  EXPECT_EQ(value("CM", 3), "WE");
  EXPECT_EQ(value("UD", 3), "Weekend");
  EXPECT_EQ(value("CD", 3), "");
  leave();
}

TEST_F(WageScreen, AWageCodesAccountHoldsThePayOfItsLinesInAnEditedDistribution) {
  const int64_t acct = account("6700");
  employee_items("E1", "E1", {{emp_item::hourly_rate, 1000}, {emp_item::std_hours, 1000}},
                 {{emp_field::wage_codes, {"C1"}}, {emp_field::wage_descs, {"Shop"}}},
                 {{24, 1, acct}});
  open();
  choose("E1");
  put("GA", 1, "6000");
  put_link("GA", 1, 61);
  // The user sets the first distribution line: the rest goes to the next one.
  click("GP", 1);
  keys("\b\b\b\b\b6000\r");
  ASSERT_EQ(column("GP", 2), "6000|4000");
  // Both wage lines of the code: its account gets a distribution line with their pay.
  click("WC", 1);
  keys("C1\r");
  click("WC", 2);
  keys("Shop\r");
  click("UN", 2);
  keys("100\r");
  ASSERT_EQ(block()->gross_pay, 11500);
  const int32_t n = fld_text_count(session_data(s_, w_), session_prompt(s_, w_, "GA"));
  ASSERT_EQ(n, 2);
  EXPECT_EQ(link("GA", 1), 61);
  EXPECT_EQ(link("GA", n), acct);
  EXPECT_EQ(value("GP", 1), "6000");
  EXPECT_EQ(value("GP", n), "11500");
  int64_t total = 0;
  for (uint16_t l = 1; l <= n + 1; ++l) {
    const std::string v = value("GP", l);
    total += v.empty() ? 0 : std::stoll(v);
  }
  EXPECT_EQ(total, 11500) << column("GP", n + 1);
  leave();
}

}  // namespace
}  // namespace payroll_test
