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

}  // namespace
}  // namespace payroll_test
