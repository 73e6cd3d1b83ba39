// Choosing the employee of a check: the default wage lines from the salary and the hourly rate,
// none for an employee paid from time tickets, the accounts of the tax lines and their System
// Defaults fall-backs, termination and rehire, the check number of a direct-deposit employee,
// and the year-to-date figures.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "paycheck_session.h"
#include "programs/common/employee_payroll.h"
#include "programs/common/ticket_record.h"

namespace payroll_test {
namespace {

// Chooses employees on a new check and looks at what the screen fills in from their payroll
// records. Each case files an employee, opens the screen, types the ID and reads the prompts and
// the screen's block. It then leaves, so that the next case starts on a fresh check. Settings,
// default accounts and number sequences are stored before the screen opens. A second fixture at
// the end changes the check number sequences by function key and reads them back from where they
// were stored.
class ChooseEmployee : public paycheck_session_test {
 protected:
  // Waits for the session to end, not just for the key to be taken, so that a loop can open the
  // next one.
  void leave() {
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  // Types the employee's ID into "NM" (the prompt the screen starts on) and leaves it.
  void choose(const char *id) {
    // Fails at once if the screen is elsewhere, since the ID would otherwise be typed into another
    // prompt. The return at the end leaves the prompt and so starts the employee's checks and
    // defaults.
    ASSERT_EQ(w_->cur_prompt, session_prompt(s_, w_, "NM"));
    keys((std::string(id) + "\r").c_str());
  }
  // A ticket of the employee, filed as the time-ticket program files one.
  int64_t ticket(int64_t name) {
    // Returns the filed ticket's address, or 0 when no record could be made. Callers test for 0
    // before they rely on the ticket.
    memory_module *r = rcalc(db_, tt_ticket_file(db_));
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, tt_field::dates, 1, "12222026");
    fld_put(r, tt_field::hours, 1, "800");
    // Element 0 of the same field carries the link to the employee, split into two words; the date
    // sits in element 1.
    fld_put_dint(r, tt_field::dates, 0, low_word(name), high_word(name));
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
  static uint16_t day(int y, int m, int d) { return str_date_from_ymd(y, m, d); }
};

TEST_F(ChooseEmployee, SalaryAndHourlyRateGiveTheDefaultLines) {
  struct Case {
    const char *id;
    int64_t salary, rate;
    const char *descs, *rates, *hours;
  };
  // Each text joins the four lines of a column with bars, so an empty line shows as nothing
  // between two bars. Overtime is one and a half times the rate, 1500 giving 2250, and is proposed
  // with 0 hours. A salary line comes first when there is a salary, and a zero rate gives no
  // hourly lines at all.
  const Case cases[] = {
      {"E1", 120000, 1500, "Salary|Regular|Overtime|", "120000|1500|2250|", "8000|8000|0|"},
      {"E2", 0, 1500, "Regular|Overtime||", "1500|2250||", "8000|0||"},
      {"E3", 120000, 0, "Salary|||", "120000|||", "8000|||"},
      {"E4", 0, 1333, "Regular|Overtime||", "1333|2000||", "8000|0||"},  // 19.995 rounds up
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    employee_items(c.id, c.id,
                   {{emp_item::salary, c.salary},
                    {emp_item::hourly_rate, c.rate},
                    {emp_item::std_hours, 8000}},
                   {{emp_field::wage_code, {"REG"}},
                    {emp_field::state, {"CA"}},
                    {emp_field::department, {"SHOP"}}});
    open();
    choose(c.id);
    EXPECT_EQ(block()->name_err, 0);
    EXPECT_EQ(column("UD", 4) + "|", std::string(c.descs) + "|");
    EXPECT_EQ(column("RT", 4) + "|", std::string(c.rates) + "|");
    EXPECT_EQ(column("UN", 4) + "|", std::string(c.hours) + "|");
    EXPECT_EQ(value("CM", 1), "REG");
    EXPECT_EQ(value("ST"), "CA");
    EXPECT_EQ(value("DP"), "SHOP");
    // Salary: the salary; the regular line: the standard hours at the rate.
    EXPECT_EQ(block()->posted_gross, c.salary + 8000 * c.rate / 100);
    EXPECT_EQ(block()->gross_pay, block()->posted_gross);
    leave();
  }
}

TEST_F(ChooseEmployee, TheLetterCodesMarkTheSalaryAndOvertimeLinesOnly) {
  employee_items("E1", "E1", {{emp_item::salary, 100000}, {emp_item::hourly_rate, 1000}});
  open();
  choose("E1");
  char salary[40] = {}, overtime[40] = {};
  // The expected letters come from the same conversion, bit 1 for the salary line and bit 2 for
  // overtime, so the test does not depend on which letters they are.
  acc_bits_to_flags(1u, salary, static_cast<int32_t>(sizeof salary));
  acc_bits_to_flags(2u, overtime, static_cast<int32_t>(sizeof overtime));
  // The two bars together are the regular line, which has no code.
  EXPECT_EQ(column("CD", 3), std::string(salary) + "||" + overtime);
  leave();
}

TEST_F(ChooseEmployee, AnEmployeePaidFromTicketsGetsNoDefaultLinesWhenHeHasOne) {
  struct Case {
    const char *setting;
    bool has_ticket;
    const char *descs;
  };
  // The lines are left out only when the setting is Y and the employee has a ticket; either one
  // alone still gives them.
  const Case cases[] = {
      {"Y", true, "|"}, {"Y", false, "Regular|Overtime"}, {"N", true, "Regular|Overtime"}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.setting) + (c.has_ticket ? " ticket" : ""));
    set("PAYBATCH ONLY TIMETICKETS", c.setting);
    // A new employee for each case, T1 to T3, so that the ticket filed for the first is not found
    // for the second.
    const std::string id = "T" + std::to_string(++n);
    const int64_t name = employee_items(
        id.c_str(), id.c_str(), {{emp_item::hourly_rate, 2000}, {emp_item::std_hours, 4000}});
    if (c.has_ticket) {
      ASSERT_NE(ticket(name), 0);
    }
    open();
    choose(id.c_str());
    EXPECT_EQ(column("UD", 2), c.descs);
    // The ticket is found whatever the setting says; the setting decides only about the default
    // lines.
    EXPECT_EQ(block()->ticket_mldma != 0, c.has_ticket);
    leave();
  }
}

TEST_F(ChooseEmployee, TaxLinesTakeTheEmployeesGroupsElseTheSystemDefaults) {
  const int64_t fit = account("2100"), fica = account("2110"), match = account("2120"),
                expense = account("6100"), sdi = account("2300"), own_fica = account("2111"),
                own_sdi = account("2301"), center = account(".10"), job = account("J1");
  // These links are what an employee without tax accounts of his own falls back on. The FICA line
  // takes two of them, an account and a center.
  set_default_link(23, fit);
  set_default_link(71, fica);
  set_default_link(72, center);
  set_default_link(25, match);
  set_default_link(39, expense);
  set_default_link(31, sdi);
  // Group 2 (FICA): his own account without a center; group 5 (state disability): his own with
  // the job link.
  employee_items("OWN", "OWN", {{emp_item::hourly_rate, 1000}}, {},
                 {{emp_field::tax_accounts, 3, own_fica},
                  {emp_field::tax_accounts, 9, own_sdi},
                  {emp_field::group_link5, 5, job}});
  // Has no accounts of his own, so the defaults show through on every tax line.
  employee_items("NONE", "NONE", {{emp_item::hourly_rate, 1000}});
  struct Case {
    const char *id;
    int64_t fica, fica_center, sdi, sdi_job;
  };
  // OWN expects a center of 0 although the defaults have one: a group is taken whole from one
  // source, never mixed. Otherwise his own account would be posted with a center that belongs to
  // the default one.
  const Case cases[] = {{"NONE", fica, center, sdi, 0}, {"OWN", own_fica, 0, own_sdi, job}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    open();
    choose(c.id);
    EXPECT_EQ(link("FI", 0), fit);
    EXPECT_EQ(link("EI", 0), fit);
    EXPECT_EQ(link("FC", 0), c.fica);
    EXPECT_EQ(link("FC", 2), c.fica_center) << "his own account replaces the whole group";
    // Elements 7 and 13 keep the default accounts for both employees; his own FICA account changes
    // only the first part of the line.
    EXPECT_EQ(link("FC", 7), match);
    EXPECT_EQ(link("FC", 13), expense);
    EXPECT_EQ(link("SD", 0), c.sdi);
    EXPECT_EQ(link("SD", 6), c.sdi_job);
    EXPECT_EQ(link("SD", 7), c.sdi) << "the employer's side of his group";
    // The block's default account must agree with the one shown in the prompt.
    EXPECT_EQ(block()->def_acct[pj_acct::sdi].gl_account, c.sdi);
    leave();
  }
}

TEST_F(ChooseEmployee, ATerminatedEmployeeIsRefusedUnlessRehiredSinceOrOnTheDate) {
  struct Case {
    const char *id;
    uint16_t terminated, rehired;
    bool refused;
  };
  // An employee is refused when he has a termination date and his rehire date is earlier or
  // missing. A2 was rehired on 1 March, before 30 June, and is refused; A3, rehired on 30 June
  // itself, is accepted. A5 has neither date and passes.
  const Case cases[] = {
      {"A1", day(2026, 6, 30), 0, true},
      {"A2", day(2026, 6, 30), day(2026, 3, 1), true},
      {"A3", day(2026, 6, 30), day(2026, 6, 30), false},
      {"A4", day(2026, 6, 30), day(2026, 9, 1), false},
      {"A5", 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    employee_items(c.id, c.id,
                   {{emp_item::hourly_rate, 1000},
                    {emp_item::termination, c.terminated},
                    {emp_item::rehire, c.rehired}});
    // Without this the message from A1 would still be found in the cases that expect none.
    msg_log_clear();
    open();
    choose(c.id);
    EXPECT_EQ(msg_log_find("Employee is terminated") >= 0, c.refused);
    EXPECT_EQ(block()->name_err, c.refused ? 1 : 0);
    // A refused employee must not stay in the block, or the check could go on with him.
    EXPECT_EQ(block()->emp_mldma == 0, c.refused);
    if (c.refused) {
      EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, "NM")) << "stays on the employee";
      EXPECT_EQ(value("UD"), "");
    } else {
      EXPECT_EQ(value("UD"), "Regular");
    }
    leave();
  }
}

TEST_F(ChooseEmployee, AlreadyPaidOnTheWorkDateWarnsAndGoesOn) {
  employee_items("P1", "P1",
                 {{emp_item::hourly_rate, 1000}, {emp_item::last_paid, day(2026, 12, 28)}});
  msg_log_clear();
  open();
  choose("P1");
  EXPECT_GE(msg_log_find("Employee already paid this period"), 0);
  // Unlike a termination, this is only a warning: no error is set and the default lines follow.
  EXPECT_EQ(block()->name_err, 0);
  EXPECT_EQ(value("UD"), "Regular");
  leave();
}

TEST_F(ChooseEmployee, ADirectDepositEmployeeTakesTheDepositSequence) {
  const char *station = globals_block()->station_id;
  // The paycheck sequence is kept for each workstation; the deposit sequence, number 2, is stored
  // below with an empty station.
  ASSERT_EQ(smod_store_number(db_, "pj", "no", 0, station, "1200"), 0);
  employee_items("DD", "DD", {{emp_item::hourly_rate, 1000}},
                 {{emp_field::direct_deposit, {"Y"}},
                  {emp_field::deposit_bank, {"BANK"}},
                  {emp_field::deposit_account, {"991"}}});
  // Marked for direct deposit and given a bank but no account, so he is treated as paid by check.
  employee_items("HALF", "HALF", {{emp_item::hourly_rate, 1000}},
                 {{emp_field::direct_deposit, {"Y"}}, {emp_field::deposit_bank, {"BANK"}}});
  struct Case {
    const char *id;
    const char *sequence2;  // null: none stored
    const char *number;
  };
  const Case cases[] = {{"DD", "D500", "D500"}, {"DD", nullptr, "1200"}, {"HALF", "D500", "1200"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + (c.sequence2 ? c.sequence2 : "-"));
    // A null number leaves the deposit sequence empty, the case in which the paycheck sequence
    // steps in.
    ASSERT_EQ(smod_store_number(db_, "pj", "no", 2, "", c.sequence2), 0);
    open();
    // Typed before the employee is chosen, so that the test can tell a number that is kept from
    // one that is replaced. DD turns 777 into D500, or into 1200 without a deposit sequence.
    put("NO", 1, "777");
    choose(c.id);
    // Without direct deposit a number already there stays; with it the deposit sequence, or
    // the paycheck sequence when that has none, replaces it.
    EXPECT_EQ(value("NO"), std::string(c.id) == "HALF" ? "777" : c.number);
    leave();
  }
}

TEST_F(ChooseEmployee, YearToDateFiguresBelowZeroReadAsBelowZero) {
  employee_items("Y1", "Y1",
                 {{emp_item::hourly_rate, 1000},
                  {emp_item::ytd_gross, 500000},
                  {emp_item::ytd_prepaid, 2000},
                  {emp_item::ytd_reimbursed, 1000},
                  {emp_item::ytd_fica, -1250},
                  {emp_item::ytd_net, -300}});
  open();
  choose("Y1");
  // Wages to date are the gross plus the prepaid less the reimbursed amount: 500000 + 2000 - 1000
  // = 501000.
  EXPECT_EQ(block()->ytd_wages, 500000 + 2000 - 1000);
  // The stored items are 32 bits wide and must keep their sign when widened. Read as unsigned,
  // -1250 would become 4294966046.
  EXPECT_EQ(block()->ytd_fica, -1250);
  EXPECT_EQ(block()->ytd_net, -300);
  leave();
}

TEST_F(ChooseEmployee, ANameThatIsNoEmployeeIsRefused) {
  // The name exists but has no payroll record, so the refusal comes from what the name is, not
  // from an ID that can't be found.
  file(get_name_table, {{1, "PLAIN"}, {2, "Plain Supply"}});
  msg_log_clear();
  open();
  choose("PLAIN");
  EXPECT_GE(msg_log_find("Must be an employee"), 0) << msg_log_text(0);
  EXPECT_EQ(w_->cur_prompt, session_prompt(s_, w_, "NM"));
  EXPECT_EQ(block()->name_err, 1);
  EXPECT_EQ(block()->emp_mldma, 0);
  EXPECT_EQ(value("UD"), "");
  leave();
}

}  // namespace
}  // namespace payroll_test

namespace payroll_test {
namespace {

class CheckNumbers : public paycheck_session_test {
 protected:
  static constexpr uint16_t key_f6 = 316, key_shift_f6 = 332;
  // set_checkno with the sequence argument, the question answered with answer.
  void set_checkno(const char *sequence, const char *answer) {
    // The answer is queued before the key that asks for it, and the number prompt is made current
    // first. Sequence "1" goes by F6, any other by Shift+F6.
    msg_script_answer(answer);
    click("NO", 1);
    key(std::string(sequence) == "1" ? key_f6 : key_shift_f6);
    EXPECT_EQ(msg_script_pending(), 0);
  }
  // Reading does not use the number up: the last check in the test is still offered 1450 after
  // this has read it. One byte of the buffer is kept for the terminator.
  std::string stored(const char *screen, int32_t sequence, const char *station) {
    char out[40] = {};
    smod_next_number(db_, screen, "no", sequence, station, out, sizeof out - 1);
    return out;
  }
};

TEST_F(CheckNumbers, TheAnswerIsStoredInTheSequenceItNames) {
  // A copy, so that the pointers in the table stay valid while screens open and close.
  const std::string station = globals_block()->station_id;
  struct Case {
    const char *sequence, *sam, *answer;
    const char *screen;  // where the answer is stored
    int32_t variant;
    const char *at;  // the workstation it is stored for
  };
  // With SAM set to Y the F6 answer goes to the sequence of "cd" instead of "pj". The Shift+F6
  // answer belongs to no workstation.
  const Case cases[] = {{"1", "N", "1450", "pj", 0, station.c_str()},
                        {"1", "Y", "1460", "cd", 0, station.c_str()},
                        {"2", "N", "D77", "pj", 2, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.sequence) + c.sam);
    set("SAM", c.sam);
    open();
    set_checkno(c.sequence, c.answer);
    EXPECT_EQ(stored(c.screen, c.variant, c.at), c.answer);
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  // The paycheck sequence is what a new check proposes.
  open();
  // The last case leaves SAM at N, so the number comes from "pj", not the 1460 stored under "cd".
  // The deposit number D77 is not proposed, as no employee has been chosen yet.
  EXPECT_EQ(value("NO"), "1450");
  ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
  ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
}

}  // namespace
}  // namespace payroll_test
