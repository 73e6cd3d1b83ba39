// Filing journal entries with F10 and what they post: the transaction of each journal, balance
// mode, the stock moves, the reversing entry and its replacement on a refile; the checks,
// numbering, the counter, the period and a filing that fails part way.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/get.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "entry_fixture.h"
#include "host/session.h"
#include "journal_session.h"
#include "screen/drive/drive.h"
#include "testsupport/item_company.h"

namespace {

using journal_test::calls;
using journal_test::calls_mutex;
using journal_test::ev_key;
using journal_test::header;
using journal_test::journal_entry_test;
using journal_test::key_file;
using journal_test::line;
using journal_test::stock_call;

// Adds no state of its own, so what a test finds at its start comes from the fixture's SetUp:
// accounts_ 0 to 5 are 1000, 2000, 3000, 4000, 1400 and 9999, the list of recorded stock calls is
// empty, and the stock mover is the recording one.
class JournalFiling : public journal_entry_test {};

TEST_F(JournalFiling, EntriesPostAsTheirLinesSay) {
  struct Case {
    const char *name;
    header h;
    std::vector<line> lines;
    const char *posted;      // amounts of the entry's transaction
    const char *tj_numbers;  // field 6, lines 1 to 3
    // Running totals: the cases post to one company, so the second expects 10000 + 250 = 10250 on
    // account 0. Reordering the cases or adding one before the end changes the figures after it.
    std::map<int, int64_t> balances;
  };
  const Case cases[] = {
      {"a debit and a credit",
       {"1001"},
       {{0, "10000"}, {1, "", "10000"}},
       "10000 -10000",
       "1|2|",
       {{0, 10000}, {1, -10000}}},
      {"a zero debit and a credit of 250, and a line without amounts",
       {"1002"},
       {{0, "250"}, {2, "", ""}, {1, "0", "250"}},
       "250 -250",
       "1||2",
       {{0, 10250}, {1, -10250}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PWS *w = open("GJ");
    ASSERT_NE(w, nullptr);
    enter(w, c.h, c.lines);
    file(w);
    const int64_t dma = entry(c.h.number);
    ASSERT_NE(dma, 0) << msg_log_text(msg_log_count() - 1);
    memory_module *r = record(dma);
    ASSERT_NE(r, nullptr);
    // Element 1 of the number field holds the address of the entry's transaction and element 2
    // that of its reversing entry, 0 when there is none.
    const posted p = transaction(fld_dint(r, jrn_fld_number, 1));
    EXPECT_EQ(amounts(p), c.posted);
    EXPECT_EQ(p.head.flags, trn_flag_posted);
    EXPECT_EQ(p.head.type, trn_type_journal);
    // The link runs both ways: the entry record holds the transaction's address, and the
    // transaction names the entry record as its document.
    EXPECT_EQ(p.head.document, dma);
    EXPECT_EQ(field_text(r, jrn_fld_tj_line, 1) + "|" + field_text(r, jrn_fld_tj_line, 2) + "|" +
                  field_text(r, jrn_fld_tj_line, 3),
              c.tj_numbers);
    EXPECT_EQ(fld_dint(r, jrn_fld_number, 2), 0) << "no reversing entry";
    sb_free_module(r);
    balances_are(c.balances);
    EXPECT_EQ(value(w, "@"), "Add:");
    EXPECT_EQ(value(w, "AC"), "") << "the screen is ready for the next entry";
    leave(w);
  }
}

// Files an entry with a reversing date, then shows and refiles it. The entry record keeps its
// address throughout, while the two transactions it points to are replaced.
TEST_F(JournalFiling, AReversingEntryIsEqualAndOppositeAndARefileReplacesBoth) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"2001", "12282026", "01042027"}, {{0, "12345"}, {1, "", "12345"}});
  file(w);
  const int64_t dma = entry("2001");
  ASSERT_NE(dma, 0);
  memory_module *r = record(dma);
  ASSERT_NE(r, nullptr);
  // Both addresses are kept from before the refile, because the record will then point to the new
  // pair and the old ones could no longer be looked up through it.
  const int64_t first = fld_dint(r, jrn_fld_number, 1), back = fld_dint(r, jrn_fld_number, 2);
  sb_free_module(r);
  const posted p = transaction(first), q = transaction(back);
  EXPECT_EQ(amounts(p), "12345 -12345");
  EXPECT_EQ(amounts(q), "-12345 12345");
  EXPECT_EQ(q.head.flags, trn_flag_posted | trn_flag_reversing);
  EXPECT_EQ(q.head.date, str_to_date("01042027"));
  EXPECT_EQ(p.head.date, str_to_date("12282026"));
  ASSERT_EQ(p.lines.size(), q.lines.size());
  for (size_t i = 0; i < p.lines.size(); ++i) EXPECT_EQ(p.lines[i].account, q.lines[i].account);
  // An empty map expects 0 on all six accounts: 12345 from the entry and -12345 from its reversing
  // entry cancel, though they carry different dates.
  balances_are({});

  // Shown again and changed: the old entry and its reversing entry give way to new ones.
  ASSERT_EQ(session_step(s_, w, 1, 13, "2001"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(jrn_block(w)->doc_dma, dma);
  // Set by hand, as the test does not go through the screen's own step into editing; enter marks
  // the entry changed but leaves the edit mode alone.
  jrn_block(w)->edit_mode = 1;
  enter(w, {"2001", "12282026", "01052027"}, {{0, "500"}, {1, "", "500"}});
  file(w);
  // Read again at the same address, since the refile rewrites this record and the copy read before
  // still named the old transactions.
  r = record(dma);
  ASSERT_NE(r, nullptr);
  const int64_t first2 = fld_dint(r, jrn_fld_number, 1), back2 = fld_dint(r, jrn_fld_number, 2);
  EXPECT_TRUE(jrn_flags(r) & jrn_flag_refiled);
  sb_free_module(r);
  // The reader returns an empty result when the transaction cannot be read, so zero lines stand
  // for a removed transaction here.
  EXPECT_EQ(transaction(first).lines.size(), 0u) << "the old entry is gone";
  EXPECT_EQ(transaction(back).lines.size(), 0u) << "the old reversing entry is gone";
  EXPECT_EQ(amounts(transaction(first2)), "500 -500");
  EXPECT_EQ(amounts(transaction(back2)), "-500 500");
  EXPECT_EQ(transaction(back2).head.date, str_to_date("01052027"));
  balances_are({});
  leave(w);
}

// The user types just the credit side. The filing adds one debit to the job's work-in-progress
// account for the total, 10000 + 5000 = 15000, as a third line after the typed ones.
TEST_F(JournalFiling, TheJobJournalCreditsItsLinesAndDebitsWorkInProgressOnce) {
  const int64_t wip = accounts_[4];
  const int64_t j = job("J-1", wip);
  ASSERT_NE(j, 0);
  PWS *w = open("INVJOB");
  ASSERT_NE(w, nullptr);
  enter(w, {"3001"}, {{0, "", "10000", "labor", j}, {1, "", "5000", "parts", j}});
  file(w);
  const int64_t dma = entry("3001", jrn_job);
  ASSERT_NE(dma, 0) << msg_log_text(msg_log_count() - 1);
  memory_module *r = record(dma);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(jrn_flags(r) & jrn_flag_job);
  const posted p = transaction(fld_dint(r, jrn_fld_number, 1));
  sb_free_module(r);
  EXPECT_EQ(amounts(p), "-10000 -5000 15000");
  ASSERT_EQ(p.lines.size(), 3u);
  EXPECT_EQ(p.lines[2].account, wip);
  // The added line carries the job as well, not just the account taken from the job's record.
  EXPECT_EQ(p.lines[2].job, j);
  balances_are({{0, -10000}, {1, -5000}, {4, 15000}});
  memory_module *jr = rcredf(db_, low_word(j), high_word(j), dadfil(db_, get_job_table));
  ASSERT_NE(jr, nullptr);
  EXPECT_EQ(fld_dint(jr, jrn_job_fld_entries, 1), dma);
  // Both typed lines name this job, yet its record gets a single reference to the entry.
  EXPECT_EQ(fld_dint_count(jr, jrn_job_fld_entries), 1) << "listed once";
  sb_free_module(jr);
  leave(w);
}

TEST_F(JournalFiling, TheJobJournalRefusesLinesWithoutAccountOrWorkInProgress) {
  // With 0 the job helper leaves the work-in-progress field unwritten, which the second case
  // depends on.
  const int64_t plain = job("J-2", 0);
  struct Case {
    const char *name;
    std::vector<line> lines;
    const char *message;
    // The screen line the cursor must stand on after the refusal, so the user lands on the line at
    // fault.
    uint16_t at_line;
  };
  const Case cases[] = {
      {"a second line without account",
       {{0, "", "100", "", plain}, {-1, "", "200", "", plain}},
       "G/L account must be specified",
       2},
      {"no work-in-progress account anywhere", {{0, "", "100", "", plain}}, "WIP G/L", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    msg_log_clear();
    PWS *w = open("INVJOB");
    ASSERT_NE(w, nullptr);
    // Both cases can use number 3100 because neither may file it; a case that did would show up in
    // the lookup below.
    enter(w, {"3100"}, c.lines);
    file(w);
    EXPECT_GE(msg_log_find(c.message), 0);
    EXPECT_EQ(entry("3100", jrn_job), 0);
    EXPECT_EQ(w->cur_line, c.at_line);
    balances_are({});
    // The refused entry is still on the screen, so a Y is queued for the question that leaving may
    // raise.
    session_answer("Y");
    leave(w);
  }
}

// In balance mode the typed amount is the balance the account should reach. Account 0 stands at
// 60000 and 100000 is typed, so 40000 is posted to it and -40000 to the account from the defaults.
TEST_F(JournalFiling, BalanceModePostsTheDifferenceAndBalancesIntoTheDefaultsAccount) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  {
    // The System Defaults the screen read, with the account that takes the balancing line.
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    journal_block *b = jrn_block(w);
    // The screen may have found no defaults record, so an empty one is put in its place to carry
    // the account.
    if (!b->kept.defaults) b->kept.defaults = rctmp();
    ASSERT_NE(b->kept.defaults, nullptr);
    fld_put_dint(b->kept.defaults, 1, 17, low_word(accounts_[5]), high_word(accounts_[5]));
  }
  enter(w, {"4001"}, {{0, "60000"}, {1, "", "60000"}});
  file(w);
  ASSERT_NE(entry("4001"), 0);
  // Sets the starting balance that the second entry is measured against; without it the difference
  // would equal the typed amount and prove nothing.
  balances_are({{0, 60000}, {1, -60000}});

  enter(w, {"4002", "12282026", "", "X"}, {{0, "100000"}});
  // Kept on the screen as a copy: the balancing line shows there as it was posted.
  jrn_block(w)->copy_request = 1;
  file(w);
  const int64_t dma = entry("4002");
  ASSERT_NE(dma, 0) << msg_log_text(msg_log_count() - 1);
  EXPECT_EQ(link(w, "AC", 2), accounts_[5]);
  EXPECT_EQ(value(w, "AC", 2), "9999");
  EXPECT_EQ(value(w, "CR", 2), "40000");
  memory_module *r = record(dma);
  ASSERT_NE(r, nullptr);
  const posted p = transaction(fld_dint(r, jrn_fld_number, 1));
  sb_free_module(r);
  EXPECT_EQ(amounts(p), "40000 -40000");
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_EQ(p.lines[1].account, accounts_[5]);
  // Account 1 keeps its -60000, which shows that the difference went against the defaults account
  // and not against the earlier entry's other side.
  balances_are({{0, 100000}, {1, -60000}, {5, -40000}});
  session_answer("Y");
  leave(w);
}

// Quantities and unit costs have four decimals, amounts two. A quantity out of 2 is recorded as
// -20000, and 30.00 over 2 gives 15.0000 with the quantity's sign, -150000. A quantity in of 4 for
// 10.00 gives 40000 and 25000.
TEST_F(JournalFiling, StockMovesWithTheQuantitysSignAndTheUnitCost) {
  // No item is filed at this address; the recording mover just notes it and hands it back.
  const int64_t item = 77777;
  struct Case {
    const char *name;
    line l;
    const char *units;
    stock_call want;
  };
  const Case cases[] = {
      {"a quantity out of 2 at 30.00",
       {0, "", "3000", "", 0, "", "2", item},
       "",
       {0, item, -20000, -150000}},
      {"a quantity in of 4 at 10.00 in units",
       {0, "1000", "", "", 0, "4", "", item},
       "Y",
       {4, item, 40000, 25000}},
  };
  int n = 5000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> g(calls_mutex);
      // Emptied for each case, so that the single call expected below belongs to this filing.
      calls.clear();
    }
    PWS *w = open("IC");
    ASSERT_NE(w, nullptr);
    const std::string number = std::to_string(++n);
    // The second line mirrors the first one's amounts on account 1 to keep the entry in balance.
    // It has no item, so it must not cause a stock call.
    line other{1};
    other.debit = c.l.credit;
    other.credit = c.l.debit;
    enter(w, {number.c_str(), "12282026", "", "", c.units}, {c.l, other});
    file(w);
    const int64_t dma = entry(number.c_str(), jrn_inventory);
    ASSERT_NE(dma, 0) << msg_log_text(msg_log_count() - 1);
    {
      std::lock_guard<std::mutex> g(calls_mutex);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].mode, c.want.mode);
      EXPECT_EQ(calls[0].item, c.want.item);
      EXPECT_EQ(calls[0].quantity, c.want.quantity);
      EXPECT_EQ(calls[0].unit_cost, c.want.unit_cost);
    }
    memory_module *r = record(dma);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(fld_dint(r, jrn_fld_description, 1), item);
    // The record stores the quantity as signed text with the decimals implied, "-20000" for 2 out.
    EXPECT_EQ(field_text(r, jrn_fld_quantity, 1), std::to_string(c.want.quantity));
    EXPECT_TRUE(jrn_flags(r) & jrn_flag_inventory);
    sb_free_module(r);
    leave(w);
  }
}

// Makes the posting fail inside the filing and checks that the entry record, the balances and the
// number counter are all as before, then files the same screen again.
TEST_F(JournalFiling, ARefusedPostingLeavesNothingWritten) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  // The counter stands at the very number typed, so a filing that went through would move it on;
  // that makes an unmoved counter a real check.
  ASSERT_EQ(smod_store_number(db_, "gj", "no", 0, globals_block()->station_id, "6001"), 0);
  enter(w, {"6001"}, {{0, "10000", "", "rent"}, {1, "", "10000"}});
  trn_test_fail_balance_write(1);
  file(w);
  // Turned off before the second filing, which has to succeed.
  trn_test_fail_balance_write(0);
  EXPECT_EQ(entry("6001"), 0) << "no entry record";
  balances_are({});
  EXPECT_GE(msg_log_find("could not be filed"), 0);
  EXPECT_EQ(value(w, "DR"), "10000") << "the entry stays on the screen";
  EXPECT_EQ(value(w, "NO"), "6001");
  char next[40] = {};
  smod_next_number(db_, "gj", "no", 0, globals_block()->station_id, next, sizeof next - 1);
  EXPECT_STREQ(next, "6001") << "the counter did not move";
  // Filed again once the journal takes it.
  file(w);
  // Nothing is typed again in between, so this also shows that the refused filing left a complete
  // entry on the screen.
  EXPECT_NE(entry("6001"), 0);
  balances_are({{0, 10000}, {1, -10000}});
  leave(w);
}

TEST_F(JournalFiling, NumbersCountersAndChecks) {
  // A number taken meanwhile is stepped past every used one, and the user told.
  file_entry("1005", 0);
  // This number is taken by an entry flagged for another journal, and the general journal still
  // has to step past it: 1005 and 1006 are both used, so 1007 is assigned.
  file_entry("1006", jrn_flag_inventory);
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  msg_log_clear();
  enter(w, {"1005"}, {{0, "100"}, {1, "", "100"}});
  file(w);
  EXPECT_NE(entry("1007"), 0);
  const int32_t m = msg_log_find("Assigning");
  ASSERT_GE(m, 0);
  EXPECT_STREQ(msg_log_text(m), "Document number 1005 has been used.\rAssigning 1007 instead.");

  // The counter follows a number filed a little above it only.
  struct Counter {
    const char *used, *stored, *after;
  };
  // With the counter at 120, filing 121 moves it to 122, the number after the one used. Filing 250
  // is too far above to pull it along, and 50 lies below it.
  const Counter counters[] = {{"250", "120", "120"}, {"121", "120", "122"}, {"50", "120", "120"}};
  for (const Counter &c : counters) {
    SCOPED_TRACE(c.used);
    ASSERT_EQ(smod_store_number(db_, "gj", "no", 0, globals_block()->station_id, c.stored), 0);
    enter(w, {c.used}, {{0, "100"}, {1, "", "100"}});
    file(w);
    EXPECT_NE(entry(c.used), 0);
    char next[40] = {};
    smod_next_number(db_, "gj", "no", 0, globals_block()->station_id, next, sizeof next - 1);
    EXPECT_STREQ(next, c.after);
  }

  // Refusals: nothing is filed, the message says why.
  struct Refusal {
    const char *name;
    header h;
    std::vector<line> lines;
    const char *message;
  };
  const Refusal refusals[] = {
      {"out of balance", {"7001"}, {{0, "10000"}, {1, "", "9999"}}, "balance into the SUSPENSE"},
      {"no account on a line with an amount",
       {"7002"},
       {{0, "100"}, {-1, "", "100"}},
       "G/L account must be specified"},
      {"no number", {""}, {{0, "100"}, {1, "", "100"}}, "Blank control number is not allowed"},
      {"no date", {"7003", ""}, {{0, "100"}, {1, "", "100"}}, "Date error"},
  };
  for (const Refusal &c : refusals) {
    SCOPED_TRACE(c.name);
    msg_log_clear();
    // A refused entry stays on the screen and enter writes over it. That works because the cases
    // all have two lines; a shorter one would leave old lines from the case before.
    enter(w, c.h, c.lines);
    file(w);
    EXPECT_GE(msg_log_find(c.message), 0);
    // The case without a number has nothing to look up.
    if (c.h.number[0]) {
      EXPECT_EQ(entry(c.h.number), 0);
    }
  }
  session_answer("Y");
  leave(w);
}

// The entry is dated 01152027, after the period's end of 12312026. Without the override right the
// user is just told; with it the same message becomes a question, and Y files the entry.
TEST_F(JournalFiling, AClosedPeriodIsRefusedOrAskedWithTheOverrideRight) {
  ASSERT_EQ(up_store_set("", "PERIOD START", "12012026"), up_ok);
  ASSERT_EQ(up_store_set("", "PERIOD END", "12312026"), up_ok);
  // The stored dates and this flag outlast the screen, so the fixture's TearDown resets them for
  // the tests that follow.
  globals_block()->system_flags |= gb_sys_refuse_outside_period;
  struct Case {
    bool override_right;
    const char *answer;
    bool filed;
  };
  const Case cases[] = {{false, nullptr, false}, {true, "N", false}, {true, "Y", true}};
  int n = 8000;
  for (const Case &c : cases) {
    // A number of its own for each case, 8001 to 8003, so the lookup cannot find an entry from an
    // earlier case.
    const std::string number = std::to_string(++n);
    SCOPED_TRACE(number);
    PWS *w = open("GJ");
    ASSERT_NE(w, nullptr);
    jrn_block(w)->period_override = c.override_right ? 1 : 0;
    msg_log_clear();
    enter(w, {number.c_str(), "01152027"}, {{0, "100"}, {1, "", "100"}});
    file(w, c.answer);
    const int32_t m = msg_log_find("Document date is outside current period");
    ASSERT_GE(m, 0);
    // The text is the same either way, so the kind of message is what tells a question from a
    // refusal.
    EXPECT_EQ(msg_log_kind(m), c.override_right ? msg_kind_ask : msg_kind_show);
    EXPECT_EQ(entry(number.c_str()) != 0, c.filed);
    session_answer("Y");
    leave(w);
  }
}

TEST_F(JournalFiling, AnUnchangedShownEntryOnlyRunsTheAfterFilingStep) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"9001"}, {{0, "100", "", "first"}, {1, "", "100"}});
  file(w);
  const int64_t dma = entry("9001");
  ASSERT_NE(dma, 0);
  memory_module *r = record(dma);
  ASSERT_NE(r, nullptr);
  // Kept to compare after the second F10: a repost would put a new transaction's address in the
  // record.
  const int64_t tj = fld_dint(r, jrn_fld_number, 1);
  EXPECT_EQ(field_text(r, jrn_fld_description, 2), "first") << "the description above carried";
  sb_free_module(r);
  ASSERT_EQ(session_step(s_, w, 1, 13, "9001"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(jrn_block(w)->doc_dma, dma);
  EXPECT_EQ(value(w, "@"), "Select:");
  file(w);
  EXPECT_EQ(jrn_block(w)->doc_dma, 0) << "the screen was emptied";
  EXPECT_EQ(value(w, "@"), "Add:");
  r = record(dma);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint(r, jrn_fld_number, 1), tj) << "nothing was posted again";
  EXPECT_FALSE(jrn_flags(r) & jrn_flag_refiled);
  sb_free_module(r);
  leave(w);
}

// Calls unpost_entry directly on a filed entry for a void (V) and a delete (D). Both give the
// stock back unless the transaction was voided before; a void keeps the transactions marked, a
// delete removes them.
TEST_F(JournalFiling, TakingAnEntryBackGivesStockBackAndVoidsOrDeletesBothTransactions) {
  const int64_t item = file_test_item(db_, {"ROSE", "Roses"});
  ASSERT_NE(item, 0);
  {
    memory_module *r = rcredl(db_, low_word(item), high_word(item));
    ASSERT_NE(r, nullptr);
    const int64_t cost = 125000;  // 12.5000 a unit
    // Chosen to differ from the line's own cost, 30.00 / 2 = 15.0000, so the check can tell which
    // of the two the returned stock uses.
    fld_put_dint(r, jrn_item_cost, 8, low_word(cost), high_word(cost));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  struct Case {
    const char *name;
    char mode;
    bool reversing;
    bool voided_first;           // the entry's transaction was voided before
    bool stock_back;             // the quantity goes back at the item's cost
    const char *void_addresses;  // which of the two voiding addresses come back
    bool gone;                   // both transactions removed
  };
  const Case cases[] = {
      {"a void with a reversing date", 'V', true, false, true, "11", false},
      {"a void without one", 'V', false, false, true, "10", false},
      {"a delete with a reversing date", 'D', true, false, true, "00", true},
      {"a delete of a voided entry", 'D', false, true, false, "00", true},
  };
  int n = 10000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string number = std::to_string(++n);
    PWS *w = open("IC");
    ASSERT_NE(w, nullptr);
    line in{0, "3000", "", "in", 0, "2", "", item};
    enter(w, {number.c_str(), "12282026", c.reversing ? "01042027" : ""}, {in, {1, "", "3000"}});
    file(w);
    const int64_t dma = entry(number.c_str(), jrn_inventory);
    ASSERT_NE(dma, 0) << msg_log_text(msg_log_count() - 1);
    memory_module *r = record(dma);
    ASSERT_NE(r, nullptr);
    const int64_t tj = fld_dint(r, jrn_fld_number, 1), back = fld_dint(r, jrn_fld_number, 2);
    sb_free_module(r);
    // Voids the transaction behind the entry's back; the delete must then remove it without moving
    // stock a second time.
    if (c.voided_first) {
      ASSERT_NE(trn_void(db_, tj), 0);
    }
    {
      std::lock_guard<std::mutex> g(calls_mutex);
      calls.clear();
    }
    // Starting at -1 shows up an address left unset: it would read as 1 below and fail the cases
    // that expect 0.
    int64_t void1 = -1, void2 = -1;
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      journal_block *b = jrn_block(w);
      // unpost_entry works from the entry in the screen's block, so its address and record are
      // placed there as if it had been shown.
      b->doc_dma = dma;
      b->doc_rec = record(dma);
      unpost_entry(w, db_, c.mode, &void1, &void2);
    }
    {
      std::lock_guard<std::mutex> g(calls_mutex);
      if (c.stock_back) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].item, item);
        EXPECT_EQ(calls[0].quantity, -20000);
        EXPECT_EQ(calls[0].unit_cost, 125000) << "at the item's cost";
      } else {
        EXPECT_TRUE(calls.empty());
      }
    }
    EXPECT_EQ(std::string() + (void1 ? '1' : '0') + (void2 ? '1' : '0'), c.void_addresses);
    if (c.gone) {
      EXPECT_EQ(transaction(tj).lines.size(), 0u);
      // Without a reversing date this address is 0, which reads as an empty transaction, so the
      // check holds for those cases too.
      EXPECT_EQ(transaction(back).lines.size(), 0u);
    } else {
      EXPECT_EQ(transaction(tj).head.state & trn_state_voided, trn_state_voided);
    }
    // Back to zero after each case, voided or deleted, which lets the next one start from the same
    // balances.
    balances_are({});
    session_answer("Y");
    leave(w);
  }

  // An entry that was never posted: nothing changes.
  const int64_t bare = file_entry("10999", jrn_flag_inventory);
  PWS *w = open("IC");
  ASSERT_NE(w, nullptr);
  {
    std::lock_guard<std::mutex> g(calls_mutex);
    calls.clear();
  }
  int64_t void1 = -1, void2 = -1;
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    journal_block *b = jrn_block(w);
    b->doc_dma = bare;
    b->doc_rec = record(bare);
    unpost_entry(w, db_, 'D', &void1, &void2);
    EXPECT_EQ(b->old_tj, nullptr);
  }
  EXPECT_EQ(void1, 0);
  EXPECT_EQ(void2, 0);
  // The entry record survives even with mode D: unpost_entry deals with the transactions and the
  // stock, not with the record itself.
  EXPECT_NE(record(bare), nullptr);
  balances_are({});
  session_answer("Y");
  leave(w);
}

// The order of the stock calls matters here: the refile first returns the 4 units of the first
// filing, then takes in the 6 of the second.
TEST_F(JournalFiling, ARefiledEntryGivesItsStockBackAndTheJobListsItOnce) {
  const int64_t j = job("J-3", accounts_[4]);
  const int64_t item = file_test_item(db_, {"BOLT", "Bolts"});
  ASSERT_NE(item, 0);
  PWS *w = open("INVJOB");
  ASSERT_NE(w, nullptr);
  enter(w, {"12001"}, {{0, "", "2000", "bolts", j, "4", "", item}});
  file(w);
  const int64_t dma = entry("12001", jrn_job);
  ASSERT_NE(dma, 0) << msg_log_text(msg_log_count() - 1);
  ASSERT_EQ(session_step(s_, w, 1, 13, "12001"), session_ok);
  ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
  ASSERT_EQ(jrn_block(w)->doc_dma, dma);
  {
    std::lock_guard<std::mutex> g(calls_mutex);
    // Drops the first filing's own call, leaving just the two that the refile makes.
    calls.clear();
  }
  jrn_block(w)->edit_mode = 1;
  enter(w, {"12001"}, {{0, "", "3000", "bolts", j, "6", "", item}});
  file(w);
  {
    std::lock_guard<std::mutex> g(calls_mutex);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].quantity, -40000) << "the first filing's quantity given back";
    EXPECT_EQ(calls[1].quantity, 60000);
    EXPECT_EQ(calls[1].unit_cost, 50000) << "30.00 for 6";
  }
  // Only the second amount counts: -3000 and 3000, not 5000 with the first filing's 2000 added.
  balances_are({{0, -3000}, {4, 3000}});
  memory_module *jr = rcredf(db_, low_word(j), high_word(j), dadfil(db_, get_job_table));
  ASSERT_NE(jr, nullptr);
  EXPECT_EQ(fld_dint_count(jr, jrn_job_fld_entries), 1) << "listed once";
  EXPECT_EQ(fld_dint(jr, jrn_job_fld_entries, 1), dma);
  sb_free_module(jr);
  leave(w);
}

// The cases share one counter that starts at 13001. Each files the number its screen offers,
// 13001, 13002 and 13003, so the copy then shows 13003 and the emptied screen 13004.
TEST_F(JournalFiling, AfterFilingTheEntryIsShownAgainOrKeptAsACopy) {
  ASSERT_EQ(smod_store_number(db_, "gj", "no", 0, globals_block()->station_id, "13001"), 0);
  struct Case {
    const char *name;
    bool stay, copy;
    const char *mode, *number;
    bool shown;  // the filed entry is the one on the screen
    const char *debit;
  };
  const Case cases[] = {
      {"F11 shows the filed entry", true, false, "Select:", "13001", true, "100"},
      {"a copy keeps the lines as a new entry", false, true, "Add:", "13003", false, "100"},
      {"F10 empties the screen", false, false, "Add:", "13004", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PWS *w = open("GJ");
    ASSERT_NE(w, nullptr);
    const std::string number = value(w, "NO");
    enter(w, {number.c_str()}, {{0, "100", "", "x"}, {1, "", "100"}});
    // The two requests are set on the block after the entry is typed, since the test always files
    // with F10 and these decide what the screen shows afterwards.
    jrn_block(w)->stay_request = c.stay ? 1 : 0;
    jrn_block(w)->copy_request = c.copy ? 1 : 0;
    file(w);
    const int64_t dma = entry(number.c_str());
    ASSERT_NE(dma, 0);
    EXPECT_EQ(value(w, "@"), c.mode);
    EXPECT_EQ(value(w, "NO"), c.number);
    EXPECT_EQ(jrn_block(w)->doc_dma, c.shown ? dma : 0);
    EXPECT_EQ(value(w, "DR"), c.debit);
    // A copy counts as changed because it has not been filed under its new number; the other two
    // outcomes leave nothing unsaved.
    EXPECT_EQ(jrn_block(w)->changed, c.copy ? 1 : 0);
    session_answer("Y");
    leave(w);
  }
}

TEST_F(JournalFiling, WithoutTheRightToAddTheTypedEntryStays) {
  // Set before the journal is opened. The clerk keeps just the 0x1 right, which is not enough to
  // add an entry.
  ASSERT_EQ(up_store_set_right(journal_test::clerk, journal_test::general_class,
                               journal_test::general_item, 0x1),
            up_ok);
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"14001"}, {{0, "100"}, {1, "", "100"}});
  file(w);
  EXPECT_GE(msg_log_find("insufficient privileges to add"), 0);
  EXPECT_EQ(entry("14001"), 0);
  EXPECT_EQ(value(w, "DR"), "100");
  EXPECT_EQ(value(w, "NO"), "14001");
  session_answer("Y");
  leave(w);
}

// The memorized entry has been used 2 times out of 3. This filing raises the count to 3, which
// reaches the limit and sets the used-up bit, and stores the entry's date.
TEST_F(JournalFiling, AnEntryMadeFromAMemorizedOneCountsItsUse) {
  uint16_t memorized = 0;
  ASSERT_EQ(up_define_table(db_, jrn_memorized_table, "1/4008/20", &memorized), up_ok);
  memory_module *m = rcalc(db_, dadfil(db_, jrn_memorized_table));
  ASSERT_NE(m, nullptr);
  fld_put(m, 1, 1, "RENT");
  fld_put_dint(m, -6, 2, 2, 0);  // used twice
  fld_put_dint(m, -4, 2, 3, 0);  // up to three times
  const int64_t memo = rcwrt(db_, m);
  sb_free_module(m);
  ASSERT_NE(memo, 0);
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"15001", "12282026"}, {{0, "100"}, {1, "", "100"}});
  // Placed on the block directly, in place of bringing the memorized entry up through the hand-off
  // when the journal opens.
  jrn_block(w)->kept.memo_dma = memo;
  file(w);
  const int64_t dma = entry("15001");
  ASSERT_NE(dma, 0);
  memory_module *r = record(dma);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint(r, jrn_fld_memorized, 0), memo);
  sb_free_module(r);
  m = rcred(db_, low_word(memo), high_word(memo));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(fld_dint(m, -6, 2), 3);
  EXPECT_EQ(fld_dint(m, -2, 2) & 1, 1) << "used up";
  EXPECT_EQ(fld_dint(m, -10, 2), str_to_date("12282026"));
  sb_free_module(m);
  // Cleared by the filing, so the next entry typed on this screen does not count as another use.
  EXPECT_EQ(jrn_block(w)->kept.memo_dma, 0);
  leave(w);
}

}  // namespace
