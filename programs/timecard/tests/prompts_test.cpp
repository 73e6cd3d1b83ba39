// The prompts of a ticket, typed as a user types them on a company with an employee who has a
// payroll record, a labor category and an item of another kind: the employee's pay values and
// his filed ticket, the period and line dates, decimal time, the category, the pay code with
// the job cost and labor charge of a line, and the sick-pay accrual.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/biz/withhold.h"
#include "common/bytes.h"
#include "common/get.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/sysbase.h"
#include "programs/common/job_block.h"
#include "screen/drive/drive.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

// Payroll record fields and items the prompts read.
constexpr int16_t emp_rate = -14, emp_deductions = 9, emp_burden = 68, emp_charge = 69,
                  emp_desc = 5;

class TicketPrompts : public ticket_session_test {
 protected:
  void SetUp() override {
    ticket_session_test::SetUp();
    grant(0x1 | 0x4 | 0x10);
  }
  // Dana: 20.00 an hour, burden 5.00 over her rate, labor charged at 40.00, sick leave accrued.
  int64_t dana() {
    const int64_t n = employee("E100", "Dana Fields",
                               {{emp_desc, {"Framing"}},
                                {emp_deductions, {"FIT", "ca-sick1"}},
                                {emp_burden, {"+5.00"}},
                                {emp_charge, {"4000"}}});
    set_rate(n, 2000);
    return n;
  }
  // The employee's payroll record's hourly rate (cents).
  void set_rate(int64_t name, int32_t cents) {
    memory_module *n = rcred(db_, low_word(name), high_word(name));
    ASSERT_NE(n, nullptr);
    const int64_t pay = fld_dint(n, 3, 1);
    sb_free_module(n);
    memory_module *p = rcredl(db_, low_word(pay), high_word(pay));
    ASSERT_NE(p, nullptr);
    fld_put_dint(p, emp_rate, 4, static_cast<uint32_t>(cents), 0);
    ASSERT_NE(rcwrtd(db_, p), 0);
  }
  void leave_abandoning() {
    msg_script_expect("Abandon your changes", "Y");
    leave();
  }
  void type_at(const char *label, uint16_t line, const char *text) {
    click(label, line);
    keys((std::string(text) + "\t").c_str());
  }
  // The screen open on the employee and the period from Monday 12/21/2026 to Sunday 12/27.
  void open_for(const char *id) {
    open();
    type_at("NM", 1, id);
    type_at("SD", 1, "12212026");
    type_at("ED", 1, "12272026");
  }
};

TEST(TicketBurden, PlusTimesOrARateOverTheEmployeesBase) {
  struct Case {
    const char *text;
    int64_t rate, salary, salary_hours;
    int64_t burden;
  };
  const Case cases[] = {
      {"+1.50", 2000, 0, 0, 2150},
      {"*1.25", 2000, 0, 0, 2500},
      {"30.00", 2000, 0, 0, 3000},
      {"", 2000, 0, 0, 0},
      {"+1.00", 0, 80000, 8000, 1100},
      {"*1.50", 0, 0, 0, 0},  // no rate and no salary hours: nothing to add to
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    tt_block b{};
    b.pay_rate = c.rate;
    std::snprintf(b.employee_salary, sizeof b.employee_salary, "%lld",
                  static_cast<long long>(c.salary));
    std::snprintf(b.salary_hours, sizeof b.salary_hours, "%lld",
                  static_cast<long long>(c.salary_hours));
    EXPECT_EQ(tt_burden_of(&b, c.text), c.burden);
  }
}

TEST_F(TicketPrompts, TheEmployeeGivesThePayValuesAndTheNameBlock) {
  const int64_t n = dana();
  open();
  keys("E100\t");
  EXPECT_EQ(link("NM"), n);
  EXPECT_EQ(value("#").rfind("Dana Fields, ", 0), 0u) << value("#");
  EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, "SD"));
  const tt_block *b = block();
  EXPECT_EQ(b->pay_rate, 2000);
  EXPECT_EQ(b->burden_rate, 2500);
  EXPECT_EQ(b->cost_rate, 2500);
  EXPECT_EQ(b->charge_rate, 4000);
  EXPECT_EQ(b->program.charge_in_use, 4000);
  EXPECT_STREQ(b->default_desc, "Framing");
  EXPECT_EQ(b->name_error.set, 0);
  // A name that is nobody's leaves the name error for filing.
  msg_script_expect("Pick list", "0");
  msg_script_expect("Name not found - add it now", "N");
  type_at("NM", 1, "NOBODY");
  EXPECT_NE(block()->name_error.set, 0);
}

TEST_F(TicketPrompts, DatesStayInThePeriodAndAnEmptyLineDateTakesTheLineAbovesDate) {
  dana();
  open_for("E100");
  struct Case {
    uint16_t line;
    const char *typed, *shown, *message;
  };
  const Case cases[] = {
      {1, "122926", "122926", "Date must be within the Period Start and End Dates"},
      {1, "121926", "121926", "Date must be within the Period Start and End Dates"},
      {1, "122226", "122226", nullptr},
      {2, "", "122226", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " on line " + std::to_string(c.line));
    msg_log_clear();
    type_at("DT", c.line, c.typed);
    EXPECT_EQ(value("DT", c.line), c.shown);
    if (c.message) {
      EXPECT_GE(msg_log_find(c.message), 0);
      EXPECT_NE(block()->date_error.set, 0);
    } else {
      EXPECT_EQ(msg_log_find("Date must be within"), -1);
      EXPECT_EQ(block()->date_error.set, 0);
      // A new line takes the employee's description.
      EXPECT_EQ(value("DS", c.line), "Framing");
    }
  }
  // An end before the start is refused.
  msg_log_clear();
  type_at("ED", 1, "12202026");
  EXPECT_GE(msg_log_find("End Date can't be less than Start Date"), 0);
  EXPECT_NE(block()->date_error.set, 0);
}

TEST_F(TicketPrompts, DecimalTimeReadsTheLastTwoDigitsAsHundredths) {
  set("TIMETICKET DECIMAL TIME", "Y");
  dana();
  struct Case {
    const char *from, *to, *shown_from, *shown_to, *hours;
  };
  const Case cases[] = {
      {"0850", "1700", "0830a", "0500p", "850"},
      {"0810", "1200", "0806a", "1200p", "390"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    open_for("E100");
    type_at("TF", 1, c.from);
    type_at("TT", 1, c.to);
    EXPECT_EQ(value("TF"), c.shown_from);
    EXPECT_EQ(value("TT"), c.shown_to);
    EXPECT_EQ(value("UN"), c.hours);
    EXPECT_EQ(value("TH"), c.hours);
    msg_script_expect("Abandon your changes", "Y");
    leave();
  }
}

TEST_F(TicketPrompts, ACategoryMustBeALaborItem) {
  dana();
  item("LAB1", "Carpentry", 0x110, 250000, "350000", {"LABOR", "CARP"});
  item("NAILS", "Box of nails", 0, 10000, "20000", {"HARDWARE"});
  open_for("E100");
  // Not a labor item: refused, the category and the class emptied.
  put("WC", 1, "OLD");
  msg_log_clear();
  type_at("CA", 1, "NAILS");
  EXPECT_GE(msg_log_find("Category must have type of LABOR"), 0);
  EXPECT_EQ(value("CA"), "");
  EXPECT_EQ(link("CA"), 0);
  EXPECT_EQ(value("WC"), "");
  // The labor item: its class, the employee's rate, its charge rate.
  type_at("CA", 1, "LAB1");
  EXPECT_EQ(value("CA"), "LAB1");
  EXPECT_NE(link("CA"), 0);
  EXPECT_EQ(value("WC"), "CARP");
  EXPECT_EQ(value("RT"), "2000");
  EXPECT_EQ(block()->program.charge_in_use, 3500);
  EXPECT_EQ(block()->cost_rate, 2500);
}

TEST_F(TicketPrompts, JobCostAndLaborChargeOfEightHoursAtPayCodeTwo) {
  dana();
  open_for("E100");
  type_at("UN", 1, "8.00");
  EXPECT_EQ(value("RT"), "2000");
  // Straight time: 8 h at 20.00 plus 8 h of the 5.00 burden; charged at 40.00.
  EXPECT_EQ(value("JCS"), "20000");
  EXPECT_EQ(value("JAM"), "32000");
  // Pay code "2" is double time: the rate doubles, and the job cost with it.
  type_at("CD", 1, "2");
  EXPECT_EQ(value("RT"), "4000");
  EXPECT_EQ(value("JCS"), "36000");
  EXPECT_EQ(value("JAM"), "32000");
  EXPECT_EQ(value("TW"), "32000");
}

TEST_F(TicketPrompts, APayCodeOfSickPayAccruesTheEmployeesSickLeave) {
  dana();
  open_for("E100");
  type_at("CD", 1, "4");
  const auto *s = static_cast<const wh_state *>(w_->lib_data[lib_slot::withhold]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->accruals, 1u);
  EXPECT_STREQ(s->accrual_code, "ca-sick1");
  // Another code accrues nothing more.
  type_at("CD", 1, "1");
  EXPECT_EQ(s->accruals, 1u);
}

TEST_F(TicketPrompts, TheLinesAccountAndAnAccountErrorForFiling) {
  dana();
  const int64_t wages = file(get_gl_table, {{1, "6000"}, {2, "Wages"}});
  open_for("E100");
  type_at("GL", 1, "6000");
  EXPECT_EQ(link("GL", 1), wages);
  EXPECT_EQ(block()->account_error.set, 0);
  msg_script_expect("Account not found - add it now", "N");
  type_at("GL", 1, "9999");
  EXPECT_NE(block()->account_error.set, 0);
  EXPECT_EQ(block()->account_error.line, 1);
  leave_abandoning();
}

TEST_F(TicketPrompts, ALineWrittenFromAJobScreenChargesThatJob) {
  dana();
  // The ticket opened from a "JOB" screen that shows a job.
  PWS *home = pws_preamble();
  ASSERT_NE(home, nullptr);
  char kept_name[sizeof home->screen_name];
  std::memcpy(kept_name, home->screen_name, sizeof kept_name);
  void *kept_block = home->lib_data[lib_slot::job];
  job_block_header job{};
  job.job_dma = 0x123456;
  std::snprintf(home->screen_name, sizeof home->screen_name, "JOB");
  home->lib_data[lib_slot::job] = &job;
  open_for("E100");
  type_at("DT", 1, "122226");
  EXPECT_EQ(link("GL5", 1), job.job_dma);
  leave_abandoning();
  std::memcpy(home->screen_name, kept_name, sizeof kept_name);
  home->lib_data[lib_slot::job] = kept_block;
}

TEST_F(TicketPrompts, AnEmployeeWithATicketGetsItForChangeAtANewLine) {
  const int64_t n = dana();
  const int64_t filed = file_ticket(
      n, {{"12222026", "800", "2000", "", "Framing"}, {"12232026", "900", "2000", "", ""}});
  open();
  keys("E100\t");
  EXPECT_EQ(block()->ticket_dma, filed);
  EXPECT_EQ(block()->changed, 1);
  EXPECT_EQ(value("@"), "Change:");
  EXPECT_EQ(column("UN", 2), "800|900");
  EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, "DT"));
  EXPECT_EQ(w_->cur_line, 3);
  EXPECT_EQ(value("DT", 3), "122826");
  msg_script_expect("Abandon your changes", "Y");
  leave();
}

}  // namespace
}  // namespace timecard_test
