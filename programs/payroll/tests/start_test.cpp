// Starting the paycheck screen: the rate decimals, the year-to-date repost check, the rights,
// the proposed check number and the check a calling screen hands over; the blank check's
// default accounts.
#include <gtest/gtest.h>

#include <string>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/prompt_record.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/sysbase.h"
#include "common/rt/userprefs.h"
#include "paycheck_record.h"
#include "paycheck_session.h"

namespace payroll_test {
namespace {

// The tests store a setting, right, number sequence or default link, open the paycheck screen
// through the fixture's session, and read what its start left in the prompts and in the program's
// block. The stores come before the opening because the values under test are those the screen
// picks up as it starts. The cases of a test share one company and session, so each case stores
// its own values and a screen that stayed open is left before the next case opens another.
class PaycheckStart : public paycheck_session_test {
 protected:
  // The escape key alone ends a screen without changes; the wait then confirms the end. A failed
  // ASSERT here returns from this helper only, so the calling test goes on.
  void leave() {
    ASSERT_EQ(session_keys(s_, w_, "\x1b"), session_ok);
    ASSERT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
  }
  // Cuts the text at its first 0xFF byte. Without one, find gives npos and the whole text is kept;
  // a null pointer gives an empty string.
  std::string text_of(const char *t) {
    std::string s = t ? t : "";
    return s.substr(0, s.find('\xFF'));
  }
};

// The divisor is ten for each decimal beyond two: 3 decimals give 10, 4 give 100. An empty setting
// and one out of range, such as 5, both fall back to two decimals and the screen's own picture.
TEST_F(PaycheckStart, RateDecimalsGiveTheRatePromptItsPictureAndTheDivisor) {
  struct Case {
    const char *setting;
    int64_t divisor;
    const char *picture;  // null: the screen's own
    uint32_t decimals;    // the rate prompt's implied-decimals flag
  };
  const Case cases[] = {{"3", 10, ">#####.###", 0x400000},
                        {"4", 100, ">####.####", 0x800000},
                        {"2", 1, nullptr, 0x200000},
                        {"", 1, nullptr, 0x200000},
                        {"5", 1, nullptr, 0x200000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    set("PAY_RATE_DECIMAL", c.setting[0] ? c.setting : nullptr);
    open();
    EXPECT_EQ(block()->rate_div, c.divisor);
    const uint16_t rt = session_prompt(s_, w_, "RT");
    // The prompt's number serves below both as the element of the pictures in field 13 and as the
    // index of its prompt record.
    ASSERT_EQ(rt, 34);
    EXPECT_EQ(text_of(fld_text(w_->screen_rec, 13, static_cast<int16_t>(rt))),
              c.picture ? c.picture : ">######.##");
    // The mask keeps the whole group of decimals flags, so the comparison also fails if the flag
    // for two decimals stayed set beside the new one.
    EXPECT_EQ(w_->prompt_recs[rt]->flags & 0x01F00000, c.decimals);
    leave();
  }
}

TEST_F(PaycheckStart, ARepostOfAnotherYearEndsTheScreenWithTheMessageNamingThisYear) {
  struct Case {
    const char *reposted;
    bool starts;
  };
  // The work date is 12/28/2026.
  const Case cases[] = {{"", true}, {"01052026", true}, {"12312025", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reposted);
    // The message is searched for in the whole log, so one left by an earlier case would count for
    // this one.
    msg_log_clear();
    set_reposted(c.reposted);
    // The opening succeeds even when the year check refuses the screen; the refusal shows only in
    // the wait below, as session_ended instead of session_idle.
    ASSERT_EQ(session_open(s_, "PJ", &w_), session_ok) << msg_log_text(0);
    const int32_t said = msg_log_find(
        "Employee YTD totals have not been reposted for 2026. Use\r"
        "Payroll Maintenance, Repost Employee YTD Totals to post\r"
        "the year 2026 now. Otherwise, withholdings based on\r"
        "cutoffs reached last year may be incorrect.");
    if (c.starts) {
      EXPECT_EQ(said, -1);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_idle);
      EXPECT_EQ(value("@"), "Add:");
      leave();
    } else {
      EXPECT_GE(said, 0);
      EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
      EXPECT_EQ(block()->program.defaults, nullptr) << "the System Defaults record released";
    }
  }
}

TEST_F(PaycheckStart, WithoutTheAccessOrTheRightTheScreenEndsSilently) {
  struct Case {
    uint32_t access, right;
  };
  // Each case lacks one of the two: the first keeps access 16 without any right, the second has
  // the right but another access.
  const Case cases[] = {{16, 0}, {0x800000, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.access);
    ASSERT_EQ(up_store_set_access("CLERK", c.access), up_ok);
    ASSERT_EQ(up_store_set_right("CLERK", 16, 17, c.right), up_ok);
    msg_log_clear();
    ASSERT_EQ(session_open(s_, "PJ", &w_), session_ok);
    EXPECT_EQ(session_wait(s_, w_, session_wait_ms), session_ended);
    EXPECT_EQ(msg_log_find("reposted"), -1);
  }
}

TEST_F(PaycheckStart, TheProposedNumberIsThePaycheckSequenceElseTheDisbursementsOne) {
  struct Case {
    const char *pj;  // null: none stored
    const char *cd;
    const char *shown;
  };
  // The last case stores both sequences and expects 1200, which shows that the paycheck's own one
  // goes first.
  const Case cases[] = {
      {nullptr, nullptr, ""}, {nullptr, "5001", "5001"}, {"1200", "5001", "1200"}};
  const char *station = globals_block()->station_id;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    ASSERT_EQ(smod_store_number(db_, "pj", "no", 0, station, c.pj), 0);
    ASSERT_EQ(smod_store_number(db_, "cd", "no", 0, station, c.cd), 0);
    open();
    EXPECT_EQ(value("NO"), c.shown);
    leave();
  }
}

TEST_F(PaycheckStart, AHandedOverCheckIsTakenAnythingElseLoadsNothingTheHandOverClearedEither) {
  uint16_t file = 0;
  ASSERT_EQ(up_define_table(db_, "SI", "1/4008/12", &file), up_ok);
  // The local variable hides the fixture's method of the same name, hence this->file. The table
  // must be defined above before a record can be filed in it.
  const int64_t invoice = this->file("SI", {{1, "7001"}});
  const int64_t check = this->file(pj_table_name, {{pj_field::number, "1500"}});
  PWS *home = pws_preamble();
  ASSERT_NE(home, nullptr);
  struct Case {
    int64_t handed;
    int64_t taken;
  };
  // The invoice is a real record of another table, so it is the record's table that decides, not
  // just a nonzero address. The zero case comes after the check to show that nothing of it is
  // handed over again.
  const Case cases[] = {{invoice, 0}, {check, check}, {0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handed);
    home->handoff_dma = c.handed;
    open();
    EXPECT_EQ(home->handoff_dma, 0);
    EXPECT_EQ(w_->parent_pws, home);
    EXPECT_EQ(block()->chk_mldma, c.taken);
    EXPECT_EQ(value("NM"), "");
    // The check taken is shown.
    EXPECT_EQ(value("@"), c.taken ? "Select:" : "Add:");
    leave();
  }
}

TEST_F(PaycheckStart, TheBlankCheckShowsTheSystemDefaultsAccounts) {
  const int64_t wages = account("6000"), fit = account("2100"), fica = account("2110"),
                match = account("2120"), sit = account("2200"), sdi = account("2300"),
                cash = account("1000"), center = account(".10");
  set_default_link(21, wages);
  set_default_link(22, center);
  set_default_link(23, fit);
  set_default_link(71, fica);
  set_default_link(25, match);
  set_default_link(29, sit);
  set_default_link(31, sdi);
  set_default_link(3, cash);
  open();
  EXPECT_EQ(value("GA"), "6000.10");
  EXPECT_EQ(link("GA", 0), wages);
  // The center has no name of its own here: its link lies in the prompt right after "GA", while
  // "GA" shows both texts joined, "6000" and ".10".
  EXPECT_EQ(
      fld_dint(session_data(s_, w_), static_cast<int16_t>(session_prompt(s_, w_, "GA") + 1), 0),
      center);
  EXPECT_EQ(link("EI", 0), wages);
  EXPECT_EQ(link("EI", 2), center);
  EXPECT_EQ(link("FI", 0), fit);
  EXPECT_EQ(link("FC", 0), fica);
  EXPECT_EQ(link("FC", 7), 0) << "the match is shown once an employee is chosen";
  // The default is already held in the block although the prompt's link is still 0.
  EXPECT_EQ(block()->def_acct[pj_acct::fica_er].gl_account, match);
  EXPECT_EQ(link("SI", 0), sit);
  EXPECT_EQ(link("SD", 0), sdi);
  EXPECT_EQ(link("SD", 7), sdi) << "the employer's side has the same default";
  EXPECT_EQ(block()->def_acct[pj_acct::net].gl_account, cash);
  EXPECT_STREQ(block()->net_acct_text, "1000");
  EXPECT_EQ(value("DT"), "12282026");
  EXPECT_EQ(value("ED"), "12282026");
  leave();
}

}  // namespace
}  // namespace payroll_test
