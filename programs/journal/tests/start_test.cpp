// The journal screens start: the number each journal proposes from its counters, the system
// flag that leaves the general journal's number to the user, a screen that is no journal, the
// rights, the profit center of the station, and the values each screen keeps for itself.
#include <gtest/gtest.h>

#include <string>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "host/session.h"
#include "journal_session.h"

namespace {

using journal_test::journal_session_test;

// The bit of system_flags that keeps the general journal from proposing a number; IC and INVJOB
// still propose theirs with it set.
constexpr uint32_t no_general_numbers = 0x1000000;

class JournalStart : public journal_session_test {
 protected:
  // Stores the next number of a counter for the current station. It needs db_ and the station of a
  // running session, so call it after start.
  void store(const char *counter, const char *next) {
    ASSERT_EQ(smod_store_number(db_, counter, "no", 0, globals_block()->station_id, next), 0);
  }
};

TEST_F(JournalStart, EachJournalProposesTheNumberOfItsCounterOrTheOnesItFallsBackTo) {
  struct Case {
    const char *name;
    const char *gj, *ic, *invjob;  // stored next numbers, null: none
    bool no_general;               // the system proposes no general-journal number
    const char *on_gj, *on_ic, *on_invjob;
  };
  // INVJOB falls back from its own counter to ic and then to gj, and IC falls back to gj. With gj
  // 100 and ic 200 the job journal proposes 200; with gj alone, all three propose 100. The flag
  // blanks the number on GJ, yet the other two still fall back to the gj counter's 100.
  const Case cases[] = {
      {"every counter", "100", "200", "300", false, "100", "200", "300"},
      {"no job counter", "100", "200", nullptr, false, "100", "200", "200"},
      {"only the general counter", "100", nullptr, nullptr, false, "100", "100", "100"},
      {"general numbers left to the user", "100", "200", nullptr, true, "", "200", "200"},
      {"left to the user, only the general counter", "100", nullptr, nullptr, true, "", "100",
       "100"},
      {"no counter at all", nullptr, nullptr, nullptr, false, "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start("vanta_gj_start");
    // A fatal failure inside start returns from start alone, so it is tested here before the
    // session is used.
    ASSERT_FALSE(HasFatalFailure());
    if (c.gj) store("gj", c.gj);
    if (c.ic) store("ic", c.ic);
    if (c.invjob) store("invjob", c.invjob);
    // The bit is set or cleared explicitly, so a case doesn't depend on what the one before left
    // in the global block.
    if (c.no_general)
      globals_block()->system_flags |= no_general_numbers;
    else
      globals_block()->system_flags &= ~no_general_numbers;
    const std::pair<const char *, const char *> screens[] = {
        {"GJ", c.on_gj}, {"IC", c.on_ic}, {"INVJOB", c.on_invjob}};
    // The screens are opened one after another on the same counters. Where all three expect 100,
    // opening and leaving a screen must not use the number up.
    for (const auto &[screen, number] : screens) {
      SCOPED_TRACE(screen);
      PWS *w = open(screen);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(value(w, "NO"), number);
      EXPECT_EQ(value(w, "@"), "Add:");
      EXPECT_EQ(value(w, "DT"), "12282026");
      EXPECT_EQ(value(w, "@D"), "12282026");
      ASSERT_NE(jrn_block(w), nullptr);
      // The first letter G means GJ; of the other two, the second letter C picks IC and N leaves
      // INVJOB.
      EXPECT_EQ(jrn_block(w)->screen_kind, screen[0] == 'G'   ? jrn_general
                                           : screen[1] == 'C' ? jrn_inventory
                                                              : jrn_job);
      leave(w);
    }
    stop();
  }
}

TEST_F(JournalStart, AScreenOfAnotherNameIsLeftAsItIs) {
  // A screen that runs the journal's start but is none of the journals.
  const char *other =
      "screen NOTAJOURNAL\n"
      "number 9990\n"
      "start NO\n"
      "when (sn) #0,28,1\n"
      "prompt NO\n"
      "  text \"Number\"\n"
      "  patch 12 12 100 22\n"
      "  picture \"**********\"\n"
      "  mask 112 12 100 22\n"
      "prompt @\n"
      "  text \"\"\n"
      "  patch 12 40 0 0\n"
      "  picture \"**********\"\n"
      "  mask 12 40 100 22\n";
  start("vanta_gj_other", {.sources = &other, .source_count = 1});
  ASSERT_FALSE(HasFatalFailure());
  // With a gj number in store, the empty NO below shows that the start proposed nothing, not that
  // there was nothing to propose.
  store("gj", "100");
  PWS *w = open("NOTAJOURNAL");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(session_wait(s_, w, 200), session_idle) << "the screen stays";
  EXPECT_EQ(value(w, "NO"), "");
  EXPECT_EQ(value(w, "@"), "");
  ASSERT_EQ(session_keys(s_, w, "\x1b"), session_ok);
  EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
}

TEST_F(JournalStart, WithoutTheJournalsAccessOrRightTheScreenEnds) {
  struct Case {
    const char *name;
    const char *screen;
    journal_test::start_options o;
    bool opens;
  };
  // Each row changes one option and leaves the rest at their defaults. Access 0x1 is the general
  // class and 0x8 the inventory class, the values void.cpp uses for its rights; the job journal
  // goes by the inventory class.
  const Case cases[] = {
      {"general journal without its right", "GJ", {.general_rights = 0}, false},
      {"general journal without its access", "GJ", {.access = 0x8}, false},
      {"inventory journal without its right", "IC", {.inventory_rights = 0}, false},
      {"job journal without the inventory access", "INVJOB", {.access = 0x1}, false},
      {"inventory journal with only its own rights", "IC", {.general_rights = 0}, true},
      {"general journal with only its own rights", "GJ", {.inventory_rights = 0}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    start("vanta_gj_rights", c.o);
    ASSERT_FALSE(HasFatalFailure());
    PWS *w = nullptr;
    // Opening succeeds even when the right is missing. The refusal shows at the wait that follows,
    // as session_ended instead of session_idle, so that result is what tells the cases apart.
    ASSERT_EQ(session_open(s_, c.screen, &w), session_ok) << msg_log_text(0);
    ASSERT_NE(w, nullptr);
    if (c.opens) {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
      leave(w);
    } else {
      EXPECT_EQ(session_wait(s_, w, session_wait_ms), session_ended);
    }
    stop();
  }
}

TEST_F(JournalStart, TheStationsProfitCenterShowsOnEveryNewEntry) {
  start("vanta_gj_center");
  const int64_t center = account("100", "Store");
  ASSERT_NE(center, 0);
  // Set before the screen opens, because the new entry takes its profit center as it starts. The
  // prompt then shows the account number, while its link holds the record address.
  globals_block()->default_profit_center = center;
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(value(w, "PC"), "100");
  EXPECT_EQ(link(w, "PC"), center);
  leave(w);
}

TEST_F(JournalStart, TwoJournalsOpenAtOnceKeepTheirOwnKind) {
  start("vanta_gj_two");
  store("gj", "100");
  store("invjob", "300");
  PWS *job = open("INVJOB");
  ASSERT_NE(job, nullptr);
  PWS *general = open("GJ");
  ASSERT_NE(general, nullptr);
  ASSERT_NE(job, general);
  // Both screens stay open through the checks. If they shared a block, opening GJ second would
  // overwrite the kind and the job_screen mark of INVJOB.
  ASSERT_NE(jrn_block(job), jrn_block(general));
  EXPECT_EQ(jrn_block(job)->screen_kind, jrn_job);
  EXPECT_EQ(jrn_block(job)->kept.job_screen, 1);
  EXPECT_EQ(jrn_block(general)->screen_kind, jrn_general);
  EXPECT_EQ(jrn_block(general)->kept.job_screen, 0);
  EXPECT_EQ(value(job, "NO"), "300");
  EXPECT_EQ(value(general, "NO"), "100");
  leave(general);
  leave(job);
}

}  // namespace
