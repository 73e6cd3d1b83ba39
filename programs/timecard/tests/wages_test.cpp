// The wage codes of a line: the list of the wage-code prompt and the choice that fills the line,
// from the employee's codes, from his descriptions, or from the company's WAGETABLE record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/field.h"
#include "programs/common/ticket_record.h"
#include "screen/drive/drive.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

using payroll_fields = std::vector<std::pair<int16_t, std::vector<std::string>>>;

class TicketWages : public ticket_session_test {
 protected:
  void SetUp() override {
    ticket_session_test::SetUp();
    // The company's table of codes.
    memory_module *t = rcalc(db_, dadfil(db_, tt_wage_table_name));
    ASSERT_NE(t, nullptr);
    fld_put(t, 1, 1, "WAGETABLE");
    fld_put(t, 6, 1, "A");
    fld_put(t, 6, 2, "B");
    fld_put(t, 7, 1, "Alpha");
    fld_put(t, 7, 2, "Beta");
    ASSERT_NE(rcwrtd(db_, t), 0);
  }
  // The employee on the ticket's first line, the screen open.
  void open_for(const payroll_fields &payroll) {
    const int64_t name = employee("E7", "Lee Park", payroll);
    open();
    put_link("NM", 1, name);
    put("DT", 1, "12222026");
  }
  // The cursor into the wage code of line 1: entering it loads the list.
  void into_wage_code() { click("CW", 1); }
  // A wage code typed (as the list's choice leaves it) and the prompt left.
  void choose(const char *code) {
    into_wage_code();
    keys((std::string(code) + "\t").c_str());
  }
  // The wage-code list and its title, as the screen's work space holds them.
  std::pair<std::string, std::string> list() {
    scr_drive_hold hold(w_);
    PWS *home = pws_preamble();
    PutPWS(w_);
    std::pair<std::string, std::string> out{db_list_rows(tt_prompt::CW),
                                            db_list_heading_of(tt_prompt::CW, db_list_title)};
    PutPWS(home);
    return out;
  }
};

const payroll_fields with_codes = {{53, {"REG", "OT"}},
                                   {54, {"Regular", "Overtime"}},
                                   {56, {"1500", "2250"}},
                                   {75, {"800", ""}},
                                   {57, {"", "1"}}};
const payroll_fields with_descriptions = {
    {54, {"Regular", "Overtime"}}, {56, {"1500", "2250"}}, {75, {"800", "200"}}, {57, {"", "1"}}};
const payroll_fields neither = {{56, {"1000", "1100"}}};

TEST_F(TicketWages, TheListComesFromTheCodesTheDescriptionsOrTheWageTable) {
  struct Case {
    const char *what;
    const payroll_fields *payroll;
    const char *title;
    std::string rows;
  };
  const Case cases[] = {
      {"codes", &with_codes, "Wage Code - Desc", "REG; - Regular\xFFOT; - Overtime"},
      {"descriptions", &with_descriptions, "Wage Code Desc", "Regular\xFFOvertime"},
      {"neither", &neither, "Wage Code - Desc",
       "A; - Alpha\xFF"
       "B; - Beta"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    open_for(*c.payroll);
    into_wage_code();
    // Entered again, it lists each code once.
    click("DS", 1);
    into_wage_code();
    EXPECT_EQ(list().first, c.rows);
    EXPECT_EQ(list().second, c.title);
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
}

TEST_F(TicketWages, WithoutAnEmployeeTheListStaysAsItWas) {
  open();
  into_wage_code();
  EXPECT_EQ(list().first, "");
}

TEST_F(TicketWages, TheChoiceFillsTheLineByItsPosition) {
  struct Case {
    const char *what;
    const payroll_fields *payroll;
    const char *chosen;
    const char *rate, *hours, *description, *code;
  };
  const Case cases[] = {
      {"a code", &with_codes, "OT", "2250", "", "Overtime", "1"},
      {"another code", &with_codes, "REG", "1500", "800", "Regular", ""},
      {"a description", &with_descriptions, "Overtime", "2250", "200", "Overtime", "1"},
      {"a code of the table: the employee's rate at its place", &neither, "B", "1100", "", "Beta",
       ""},
      {"letter case counts", &with_codes, "ot", "", "", "", ""},
      {"no such code", &with_codes, "ZZ", "", "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    open_for(*c.payroll);
    choose(c.chosen);
    EXPECT_EQ(value("RT"), c.rate);
    EXPECT_EQ(value("UN"), c.hours);
    EXPECT_EQ(value("DS"), c.description);
    EXPECT_EQ(value("CD"), c.code);
    // The totals follow the line.
    const int64_t rate = std::stoll(std::string("0") + c.rate);
    const int64_t hours = std::stoll(std::string("0") + c.hours);
    EXPECT_EQ(value("TH"), std::to_string(hours));
    EXPECT_EQ(value("TW"), std::to_string((rate * hours + 50) / 100));
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
}

}  // namespace
}  // namespace timecard_test
