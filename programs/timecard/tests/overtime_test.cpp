// The overtime offers of the hours prompt, typed as a user types them: the day's double time,
// the day's and the week's overtime, each answered as the case says (the script guard fails a
// question not expected), and the lines the split leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "screen/drive/drive.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

class TicketOvertime : public ticket_session_test {
 protected:
  // The screen open on a period from Monday 12/21/2026, line rates of 20.00.
  void open_period() {
    open();
    put("SD", 1, "12212026");
    put("ED", 1, "12272026");
  }
  // Line `line` dated day (MMDDYYYY) at 20.00 an hour, and its hours typed.
  void hours(uint16_t line, const char *day, const char *typed) {
    put("DT", line, day);
    put("RT", line, "2000");
    click("UN", line);
    keys((std::string(typed) + "\t").c_str());
  }
};

TEST_F(TicketOvertime, ThirteenHoursMakeDoubleTimeThenEnteredAgainDailyOvertime) {
  open_period();
  msg_script_expect("Doubletime this date - make O/T line", "Y");
  hours(1, "12222026", "13.00");
  // One hour at twice the rate; the line keeps twelve and no daily overtime follows.
  EXPECT_EQ(column("UN", 3), "1200|100|");
  EXPECT_EQ(column("RT", 2), "2000|4000");
  EXPECT_EQ(column("CD", 2), "|2");
  EXPECT_EQ(column("DT", 2), "12222026|12222026");
  EXPECT_EQ(value("TH"), "1300");
  EXPECT_EQ(value("TW"), "28000");
  EXPECT_EQ(msg_script_pending(), 0);
  // The twelve-hour line entered again: four hours over eight.
  msg_script_expect("Overtime this date - make O/T line", "Y");
  click("UN", 1);
  keys("\t");
  EXPECT_EQ(column("UN", 4), "800|400|100|");
  EXPECT_EQ(column("RT", 3), "2000|3000|4000");
  EXPECT_EQ(column("CD", 3), "|1|2");
  EXPECT_EQ(value("TH"), "1300");
}

TEST_F(TicketOvertime, NineHoursMakeOneHourAtTimeAndAHalf) {
  open_period();
  msg_script_expect("Overtime this date - make O/T line", "Y");
  hours(1, "12222026", "9.00");
  EXPECT_EQ(column("UN", 3), "800|100|");
  EXPECT_EQ(column("RT", 2), "2000|3000");
  EXPECT_EQ(column("CD", 2), "|1");
}

TEST_F(TicketOvertime, DeclinedOffersSplitNothingAndAPlainLineTakesTheBaseLetters) {
  open_period();
  {
    scr_drive_hold hold(w_);
    block()->base_code_bits = 0x2000;  // the employee's regular lines: letter D
  }
  const char *days[] = {"12212026", "12222026", "12232026", "12242026", "12252026"};
  for (uint16_t l = 1; l <= 5; ++l) {
    SCOPED_TRACE(l);
    msg_script_expect("Overtime this date - make O/T line", "N");
    // The fifth day brings the week to 45 hours.
    if (l == 5) msg_script_expect("Overtime this week - make O/T line", "N");
    hours(l, days[l - 1], "9.00");
    EXPECT_EQ(msg_script_pending(), 0);
  }
  EXPECT_EQ(column("UN", 6), "900|900|900|900|900|");
  EXPECT_EQ(column("CD", 5), "D|D|D|D|D");
  EXPECT_EQ(value("TH"), "4500");
}

TEST_F(TicketOvertime, ExactlyTheLimitsOfferNothing) {
  open_period();
  const char *days[] = {"12212026", "12222026", "12232026", "12242026", "12252026"};
  for (uint16_t l = 1; l <= 5; ++l) hours(l, days[l - 1], "8.00");
  EXPECT_EQ(column("UN", 6), "800|800|800|800|800|");
  EXPECT_EQ(value("TH"), "4000");
  EXPECT_EQ(msg_log_find("make O/T line"), -1);
}

TEST_F(TicketOvertime, ALimitOfNeverIsNeverOffered) {
  set("OVE", "0");
  open_period();
  hours(1, "12222026", "13.00");
  hours(2, "12232026", "40.00");
  EXPECT_EQ(column("UN", 3), "1300|4000|");
  EXPECT_EQ(msg_log_find("make O/T line"), -1);
}

TEST_F(TicketOvertime, MovingEveryHourReplacesTheLineWhichKeepsItsTimes) {
  set("OVE", "0/0/100");  // weekly overtime above one hour only
  open_period();
  hours(1, "12212026", "1.00");
  put("TF", 2, "0800a");
  put("TT", 2, "1000a");
  put("DS", 2, "Roofing");
  msg_script_expect("Overtime this week - make O/T line", "Y");
  hours(2, "12222026", "2.00");
  EXPECT_EQ(column("UN", 3), "100|200|");
  EXPECT_EQ(column("RT", 2), "2000|3000");
  EXPECT_EQ(column("CD", 2), "|1");
  EXPECT_EQ(column("TF", 2), "|0800a");
  EXPECT_EQ(column("TT", 2), "|1000a");
  EXPECT_EQ(column("DS", 3), "|Roofing|");
  EXPECT_EQ(column("DT", 3), "12212026|12222026|");
}

// A day's excess left there by lines above whose offers were declined is more than the line
// entered holds: no more than the line's hours move, and no line is left with negative hours.
TEST_F(TicketOvertime, NoMoreThanTheLineHoldsMoves) {
  open_period();
  msg_script_expect("Overtime this date - make O/T line", "N");
  hours(1, "12222026", "10.00");
  msg_script_expect("Overtime this date - make O/T line", "Y");
  hours(2, "12222026", "1.00");
  EXPECT_EQ(column("UN", 3), "1000|100|");
  EXPECT_EQ(column("CD", 2), "|1");
}

// After a split every column stays with its line: the new line's own columns are empty (but
// for the date, hours, rate, code, wage code, description and account the split gives it, and
// the job cost and labor charge of its hours) and the line below it keeps all of its values.
TEST_F(TicketOvertime, AfterASplitEveryColumnStaysWithItsLine) {
  open_period();
  {
    // The employee's 15.00 an hour costs 18.00; his labor charges 40.00.
    scr_drive_hold hold(w_);
    block()->pay_rate = 1500;
    block()->cost_rate = 1800;
    block()->program.charge_in_use = 4000;
  }
  const std::vector<std::string> texts = {"WC", "CA",  "AD", "JBD", "TF", "TT", "CW",
                                          "DS", "JCS", "GL", "JAM", "#0", "#5", "#9"};
  const std::vector<std::string> links = {"CA",  "JBD", "GL",  "GL1", "GL2",
                                          "GL3", "GL4", "GL5", "JCG", "JSG"};
  for (uint16_t l = 1; l <= 2; ++l) {
    for (const std::string &t : texts) put(t.c_str(), l, t + "-" + std::to_string(l));
    for (size_t k = 0; k < links.size(); ++k)
      put_link(links[k].c_str(), l, static_cast<int64_t>(1000 * l + 10 * k + 2));
  }
  put("DT", 2, "12232026");
  put("UN", 2, "500");
  put("RT", 2, "1500");
  msg_script_expect("Doubletime this date - make O/T line", "Y");
  hours(1, "12222026", "13.00");
  // Line 3 is the line that was line 2.
  for (const std::string &t : texts) EXPECT_EQ(value(t.c_str(), 3), t + "-2") << t;
  for (size_t k = 0; k < links.size(); ++k)
    EXPECT_EQ(link(links[k].c_str(), 3), static_cast<int64_t>(2000 + 10 * k + 2)) << links[k];
  EXPECT_EQ(column("UN", 3), "1200|100|500");
  EXPECT_EQ(column("DT", 3), "12222026|12222026|12232026");
  // The new line: copies of the line's wage code, description, account and links.
  for (const char *copied : {"CW", "DS", "GL"})
    EXPECT_EQ(value(copied, 2), std::string(copied) + "-1");
  for (const char *own : {"WC", "CA", "AD", "JBD", "TF", "TT", "#0", "#5", "#9"})
    EXPECT_EQ(value(own, 2), "") << own;
  // The double-time hour costs twice 15.00 and the 3.00 over it; both lines' charges are their
  // own hours'.
  EXPECT_EQ(column("JCS", 2), "21600|3300");
  EXPECT_EQ(column("JAM", 2), "48000|4000");
  for (size_t k = 0; k < links.size(); ++k) {
    const bool account = links[k].rfind("GL", 0) == 0;
    EXPECT_EQ(link(links[k].c_str(), 2), account ? static_cast<int64_t>(1000 + 10 * k + 2) : 0)
        << links[k];
  }
}

}  // namespace
}  // namespace timecard_test
