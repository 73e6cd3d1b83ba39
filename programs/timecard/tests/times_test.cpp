// The times of a line: the hours made from the time from and the time to, a time to not after
// the time from refused, and decimal time, whose last two digits are hundredths of an hour.
#include <gtest/gtest.h>

#include <string>

#include "common/rt/error.h"
#include "common/rt/userprefs.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

class TicketTimes : public ticket_session_test {
 protected:
  void times(const char *from, const char *to) {
    click("TF", 1);
    keys((std::string(from) + "\t").c_str());
    click("TT", 1);
    keys((std::string(to) + "\t").c_str());
  }
};

TEST_F(TicketTimes, TheHoursFollowFromTheTwoTimes) {
  struct Case {
    const char *from, *to;
    const char *shown_from, *shown_to, *hours;
    bool refused;
  };
  const Case cases[] = {
      {"0900", "1730", "0900a", "0530p", "850", false},
      {"0800", "0815", "0800a", "0815a", "25", false},
      {"0900", "0900", "0900a", "0900a", "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.from) + "-" + c.to);
    msg_log_clear();
    open();
    times(c.from, c.to);
    EXPECT_EQ(value("TF"), c.shown_from);
    EXPECT_EQ(value("TT"), c.shown_to);
    EXPECT_EQ(value("UN"), c.hours);
    EXPECT_EQ(msg_log_find("Time To must be later than Time From") >= 0, c.refused);
    EXPECT_EQ(block()->time_error.set != 0, c.refused);
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
}

TEST_F(TicketTimes, DecimalTimeTakesTheLastTwoDigitsAsHundredthsOfAnHour) {
  set("TIMETICKET DECIMAL TIME", "Y");
  open();
  times("0850", "1610");
  EXPECT_EQ(value("TF"), "0830a");
  EXPECT_EQ(value("TT"), "0406p");
  EXPECT_EQ(value("UN"), "760");
}

}  // namespace
}  // namespace timecard_test
