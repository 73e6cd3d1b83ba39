// Starting the time-ticket screen: the limits of "OVE", the year-to-date repost check, the
// rights, and the ticket a calling screen hands over.
#include <gtest/gtest.h>

#include <cstring>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "programs/common/ticket_record.h"
#include "ticket_session.h"

namespace timecard_test {
namespace {

// Starts the screen under one stored setting, right or handed-over record at a time and reads back
// its block and prompts. Both helpers work on the base fixture's s_, w_ and db_: leave() has to
// end one screen before a loop opens the next, because w_ holds a single screen.
class TicketStart : public ticket_session_test {
 protected:
  // Esc ends the screen (nothing typed: nothing to abandon).
  void leave() {
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  // A ticket of two lines for the employee, filed as the program files one.
  int64_t ticket(int64_t name) {
    memory_module *r = rcalc(db_, tt_ticket_file(db_));
    // A function that returns a value cannot use ASSERT_NE, so the failure is recorded here and
    // the 0 returned below tells the caller that nothing was filed.
    EXPECT_NE(r, nullptr);
    if (!r) return 0;
    fld_put(r, tt_field::dates, 1, "12222026");
    fld_put(r, tt_field::dates, 2, "12232026");
    fld_put(r, tt_field::hours, 1, "800");
    fld_put(r, tt_field::hours, 2, "900");
    fld_put(r, tt_field::rates, 1, "2000");
    fld_put(r, tt_field::rates, 2, "2000");
    fld_put(r, tt_field::descriptions, 1, "Framing");
    // Element 0 of the dates field links the ticket to its employee: the 64-bit address of the
    // name record, passed as two words. The lines' own dates start at element 1.
    fld_put_dint(r, tt_field::dates, 0, low_word(name), high_word(name));
    uint8_t day[2];
    // The period dates go in as two-byte little-endian day numbers, not as text like the line
    // dates. Monday 12/21 to Sunday 12/27 holds both lines.
    put_u16le(day, str_date_from_ymd(2026, 12, 21));
    fld_put(r, tt_field::period_start, 2, reinterpret_cast<const char *>(day));
    put_u16le(day, str_date_from_ymd(2026, 12, 27));
    fld_put(r, tt_field::period_end, 2, reinterpret_cast<const char *>(day));
    // Writing does not free the record in memory, so it is released here once its address in the
    // file is known.
    const int64_t dma = rcwrt(db_, r);
    sb_free_module(r);
    return dma;
  }
};

TEST(TicketLimits, OveGivesThreeLimitsAZeroOrMissingOneNeverReached) {
  struct Case {
    const char *setting;
    tt_limits want;
  };
  // Limits are in hundredths of an hour, 800 being 8.00, and -1 stands for a limit that is never
  // reached. The defaults come only as a whole set, for a null, empty or blank setting. Once one
  // number is given, nothing is filled in: "900" leaves the other two at -1, and so do the gap in
  // "800//4000" and the negative in "-5/1200" for their own places.
  const Case cases[] = {
      {nullptr, {800, 1200, 4000}},
      {"", {800, 1200, 4000}},
      {"  ", {800, 1200, 4000}},
      {"900", {900, -1, -1}},
      {"0", {-1, -1, -1}},
      {"0/1000/0", {-1, 1000, -1}},
      {"750/1150/3800", {750, 1150, 3800}},
      {"800//4000", {800, -1, 4000}},
      {"-5/1200", {-1, 1200, -1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(null)");
    const tt_limits l = tt_parse_limits(c.setting);
    EXPECT_EQ(l.ot_day, c.want.ot_day);
    EXPECT_EQ(l.dt_day, c.want.dt_day);
    EXPECT_EQ(l.ot_week, c.want.ot_week);
  }
}

TEST_F(TicketStart, TheSettingOfTheCompanyGivesTheLimitsOfTheScreen) {
  struct Case {
    const char *setting;  // null: none
    int32_t day, double_time, week;
  };
  const Case cases[] = {
      {nullptr, 800, 1200, 4000}, {"900", 900, -1, -1}, {"0/1000/0", -1, 1000, -1}};
  // The setting is stored before the screen opens, since the limits are expected in the block as
  // soon as open() returns.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(none)");
    ASSERT_EQ(up_store_set(nullptr, "OVE", c.setting), up_ok);
    open();
    EXPECT_EQ(block()->ot_day_limit, c.day);
    EXPECT_EQ(block()->dt_day_limit, c.double_time);
    EXPECT_EQ(block()->ot_week_limit, c.week);
    // No rate decimals are set in this test, so the divisor stays at 1, the value for two
    // decimals.
    EXPECT_EQ(block()->rate_divisor, 1);
    EXPECT_EQ(block()->header_map.count, tt_header_pairs);
    leave();
  }
}

// "OVE" "900": 13.00 hours on a day offer daily overtime above 9.00 only; no double time and
// no weekly overtime (the script guard fails any other question).
TEST_F(TicketStart, OveOf900OffersOnlyDailyOvertimeAboveNineHours) {
  set("OVE", "900");
  open();
  put("RT", 1, "2000");
  msg_script_expect("Overtime this date", "Y");
  click("UN", 1);
  keys("13.00\t");
  EXPECT_EQ(column("UN", 3), "900|400|");
  EXPECT_EQ(column("RT", 2), "2000|3000");
  EXPECT_EQ(value("CD", 2), "1");
  EXPECT_EQ(msg_log_find("Doubletime"), -1);
  EXPECT_EQ(msg_log_find("this week"), -1);
}

TEST_F(TicketStart, ThreeOrFourRateDecimalsGiveTheRatePromptItsPicture) {
  struct Case {
    const char *setting;
    int64_t divisor;
    const char *picture;  // null: the screen's own
  };
  // The divisor is the number of rate units in a cent: 10 with three decimals, 100 with four, 1
  // with two.
  const Case cases[] = {{"3", 10, ">######.###"}, {"4", 100, ">#####.####"}, {"2", 1, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    set("PAY_RATE_DECIMAL", c.setting);
    open();
    EXPECT_EQ(block()->rate_divisor, c.divisor);
    const uint16_t rt = session_prompt(s_, w_, "RT");
    ASSERT_EQ(rt, tt_prompt::RT);
    const std::string picture = fld_text(w_->screen_rec, 13, static_cast<int16_t>(rt));
    // The picture ends at the first 0xFF byte. Without one, find gives npos and substr keeps the
    // whole text.
    EXPECT_EQ(picture.substr(0, picture.find('\xFF')), c.picture ? c.picture : ">######.##");
    const uint32_t decimals = w_->prompt_recs[rt]->flags & 0x01F00000;
    // Of the masked bits 20 to 24, two decimals set bit 21, three set bit 22 and four set bit 23.
    EXPECT_EQ(decimals, c.divisor == 10 ? 0x400000u : c.divisor == 100 ? 0x800000u : 0x200000u);
    leave();
  }
}

TEST_F(TicketStart, ARepostOfAnotherYearRefusesTheStartWithTheMessage) {
  struct Case {
    const char *reposted;
    bool starts;
  };
  // The work date is 12/28/2026.
  const Case cases[] = {{"", true}, {"06302026", true}, {"12312025", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reposted);
    // The log is emptied for each case, so that a message from an earlier start cannot be found
    // again.
    msg_log_clear();
    set_reposted(c.reposted);
    // Opening answers session_ok even when the start is refused. The refusal shows only in the
    // logged message and in the session_ended that the wait gives.
    ASSERT_EQ(session_open(s_, "TIMETICKET", &w_), session_ok) << msg_log_text(0);
    const int32_t said = msg_log_find(
        "Employee YTD totals have not been reposted for 2026. Use\r"
        "Payroll Maintenance, Repost Employee YTD Totals to post\r"
        "the year 2026 now.");
    if (c.starts) {
      EXPECT_EQ(said, -1);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
      EXPECT_EQ(value("@"), "Add:");
      leave();
    } else {
      EXPECT_GE(said, 0);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
      // The block can still be read after the screen has ended, which is how the release is
      // checked.
      EXPECT_EQ(block()->program.defaults, nullptr) << "the System Defaults record released";
    }
  }
}

TEST_F(TicketStart, WithoutTheRightTheScreenEndsSilently) {
  // SetUp signs the clerk on with this right, so it is set to 0 before the screen opens.
  ASSERT_EQ(up_store_set_right("CLERK", 16, 14, 0), up_ok);
  msg_log_clear();
  ASSERT_EQ(session_open(s_, "TIMETICKET", &w_), session_ok);
  EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  EXPECT_EQ(msg_log_find("reposted"), -1);
}

TEST_F(TicketStart, AHandedOverTicketIsShownAnythingElseIgnoredTheHandOverTakenEither) {
  const int64_t name = employee("E100", "Dana Fields");
  const int64_t filed = ticket(name);
  ASSERT_NE(filed, 0);
  // The hand-over goes through the work space of the calling side: the new screen takes the
  // address from it and keeps it as its parent.
  PWS *home = pws_preamble();
  ASSERT_NE(home, nullptr);
  struct Case {
    int64_t handed;
    bool shown;
  };
  // The name record is a real address of the wrong kind, so this case shows that the kind of
  // record is checked and not just that the address is nonzero.
  const Case cases[] = {{name, false}, {filed, true}, {0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handed);
    home->handoff_dma = c.handed;
    open();
    EXPECT_EQ(home->handoff_dma, 0);
    EXPECT_EQ(w_->parent_pws, home);
    if (c.shown) {
      EXPECT_EQ(block()->ticket_dma, filed);
      EXPECT_EQ(value("NM"), "E100");
      EXPECT_EQ(link("NM"), name);
      EXPECT_EQ(column("DT", 2), "122226|122326");
      EXPECT_EQ(column("UN", 2), "800|900");
      EXPECT_EQ(column("DS", 2), "Framing|");
      EXPECT_EQ(value("SD"), "12212026");
      EXPECT_EQ(value("ED"), "12272026");
      // The totals come from the two lines: 800 + 900 = 1700 hours, and 8.00 x 20.00 + 9.00 x
      // 20.00 = 340.00, held as 34000.
      EXPECT_EQ(value("TH"), "1700");
      EXPECT_EQ(value("TW"), "34000");
      EXPECT_EQ(value("@"), "Select:");
      EXPECT_TRUE(block()->program.saved_keys);
    } else {
      EXPECT_EQ(block()->ticket_dma, 0);
      EXPECT_EQ(value("NM"), "");
      EXPECT_EQ(value("@"), "Add:");
    }
    leave();
  }
}

}  // namespace
}  // namespace timecard_test
