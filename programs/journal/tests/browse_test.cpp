// Finding and showing filed entries: next, previous and group over the entry-number index (only
// the journal's own entries, the search kept at the end), the entry shown from its transaction,
// read-only while another screen holds it, and a memorized entry brought up as a new one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/database.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/search.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "entry_fixture.h"
#include "host/session.h"
#include "screen/drive/drive.h"
#include "testsupport/item_company.h"

namespace {

using journal_test::header;
using journal_test::line;
using strings = std::vector<std::string>;

class JournalBrowse : public journal_test::journal_entry_test {
 protected:
  const char *prefix() const override { return "vanta_gj_browse"; }

  // A journal with entries 1001 to 1003 in the general journal (1002 voided), 1004 in the
  // inventory journal and 2001 in the general journal.
  void fill(PWS *w) {
    for (const char *n : {"1001", "1002", "1003", "2001"}) {
      enter(w, {n}, {{0, "10000", "", (std::string("rent ") + n).c_str()}, {1, "", "10000"}});
      file(w);
      ASSERT_NE(entry(n), 0) << n;
    }
    PWS *ic = open("IC");
    ASSERT_NE(ic, nullptr);
    enter(ic, {"1004"}, {{0, "500"}, {1, "", "500"}});
    file(ic);
    ASSERT_NE(entry("1004", jrn_inventory), 0);
    leave(ic);
    memory_module *r = record(entry("1002"));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(trn_void(db_, fld_dint(r, jrn_fld_number, 1)), 0);
    jrn_set_flags(r, static_cast<uint16_t>(jrn_flags(r) | jrn_flag_void));
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  int32_t call(PWS *w, const char *handler, const char *answer = nullptr) {
    scr_drive_hold hold(w, answer);
    if (!hold.held()) return hold.result();
    int32_t rc = 0;
    return scr_drive_call(hold.get(), "journal", handler, nullptr, &rc);
  }
  // The numbers that repeated steps reach, until the end of the file.
  strings walk(PWS *w, const char *handler, int most = 10) {
    strings seen;
    for (int i = 0; i < most; ++i) {
      msg_log_clear();
      EXPECT_EQ(call(w, handler), drive_ok);
      if (msg_log_find("no more matches") >= 0) break;
      seen.push_back(value(w, "NO"));
    }
    return seen;
  }
  static std::string said() {
    std::string t;
    for (int32_t i = 0; i < msg_log_count(); ++i) t += std::string(msg_log_text(i)) + "\n";
    return t;
  }
  // The number typed into "NO", as its handler takes it.
  void type_number(PWS *w, const char *number) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    const uint16_t no = session_prompt(s_, w, "NO");
    fld_put(session_data(s_, w), static_cast<int16_t>(no), 1, number);
    str_copy(number, w->input_buf, 30);
    w->cur_prompt = no;
    w->cur_line = 1;
    int32_t rc = 0;
    ASSERT_EQ(scr_drive_call(hold.get(), "journal", "number", nullptr, &rc), drive_ok);
  }
  // The criterion key of prompt p, as setkey leaves it.
  void criterion(PWS *w, uint16_t p, const char *key) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    srch_state *s = &jrn_block(w)->search;
    srch_set_key(s, key, 0, 0);
    srch_find_key(s, p, 0, nullptr, 0, 0);
  }
};

TEST_F(JournalBrowse, StepsListAndShowOnlyTheJournalsOwnEntries) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  fill(w);
  ASSERT_FALSE(HasFatalFailure());

  // Next from a new screen: every general entry once, then the end.
  EXPECT_EQ(walk(w, "next"), (strings{"1001", "1002", "1003", "2001"}));
  EXPECT_GE(msg_log_find("At end of file - no more matches"), 0);
  EXPECT_EQ(value(w, "@"), "Add:") << "the screen is emptied";
  EXPECT_EQ(value(w, "DR"), "");

  // A criterion narrows the steps and stays after the end.
  criterion(w, 9, "100");
  EXPECT_EQ(walk(w, "next"), (strings{"1001", "1002", "1003"}));
  EXPECT_EQ(jrn_block(w)->search.crit_count, 1) << "the end keeps the criteria";
  EXPECT_EQ(walk(w, "next", 1), (strings{"1001"})) << "from the start again, still narrowed";
  ASSERT_EQ(call(w, "clear"), drive_ok);
  EXPECT_EQ(jrn_block(w)->search.crit_count, 0) << "a clear of the user's forgets them";

  // Previous from a new screen starts before the number on it.
  struct Case {
    const char *typed;
    strings reached;
  };
  const Case cases[] = {{"1003", {"1002", "1001"}}, {"", {"2001", "1003", "1002", "1001"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    {
      scr_drive_hold hold(w);
      ASSERT_TRUE(hold.held());
      fld_put(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, "NO")), 1, c.typed);
    }
    EXPECT_EQ(walk(w, "previous"), c.reached);
    EXPECT_GE(msg_log_find("At beginning of file - no more matches"), 0);
  }

  // Group lists each entry once, the voided one marked; the row chosen is shown.
  msg_log_clear();
  msg_script_clear();
  msg_script_answer("3");
  ASSERT_EQ(call(w, "group"), drive_ok);
  msg_script_clear();
  const db_pick_block &pb = w->pick_list;
  ASSERT_EQ(db_pick_rows(&pb), 4);
  auto cell = [&](int row, int column) {
    char t[100] = {};
    db_pick_cell(&pb, row, column, t, sizeof t - 1);
    return std::string(t);
  };
  EXPECT_EQ(cell(0, 0), "12/28/26");
  EXPECT_EQ(cell(0, 1), "1001");
  EXPECT_EQ(cell(0, 3), "rent 1001");
  EXPECT_EQ(cell(0, 4), "1000");
  EXPECT_EQ(cell(0, 5).substr(cell(0, 5).find_first_not_of(' ')), "100.00 ") << "room for a sign";
  EXPECT_EQ(cell(1, 5), "         **VOID**");
  EXPECT_EQ(cell(3, 1), "2001");
  EXPECT_EQ(value(w, "NO"), "1003") << "the third row is shown" << said();
  EXPECT_EQ(value(w, "@"), "Select:");

  // The inventory journal's entry is not the general journal's, even typed.
  ASSERT_EQ(call(w, "clear"), drive_ok);
  type_number(w, "1004");
  EXPECT_EQ(jrn_block(w)->doc_dma, 0);
  leave(w);
}

TEST_F(JournalBrowse, AShownEntryHasItsTransactionsAccountsAndAmounts) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"3001", "12152026", "01042027"},
        {{0, "12345", "", "first"}, {2, "", "", "no amount"}, {1, "", "12345", "second"}});
  file(w);
  const int64_t dma = entry("3001");
  ASSERT_NE(dma, 0);
  type_number(w, "3001");
  ASSERT_EQ(jrn_block(w)->doc_dma, dma);
  EXPECT_EQ(value(w, "DT"), "12152026") << "the transaction's date";
  EXPECT_EQ(value(w, "RE"), "01042027");
  EXPECT_EQ(column(w, "AC", 3), "1000||2000");
  EXPECT_EQ(link(w, "AC", 1), accounts_[0]);
  EXPECT_EQ(link(w, "AC", 3), accounts_[1]);
  EXPECT_EQ(column(w, "DR", 3), "12345||");
  EXPECT_EQ(column(w, "CR", 3), "||12345");
  EXPECT_EQ(column(w, "DS", 3), "first|no amount|second");
  EXPECT_EQ(value(w, "TD"), "12345");
  EXPECT_EQ(value(w, "TC"), "12345");
  EXPECT_EQ(value(w, "@"), "Select:");

  // Without line numbers the transaction's lines show in order.
  {
    memory_module *r = rcredl(db_, low_word(dma), high_word(dma));
    ASSERT_NE(r, nullptr);
    for (int16_t n = 3; n >= 1; --n) fld_del_text(r, jrn_fld_tj_line, n);
    ASSERT_NE(rcwrtd(db_, r), 0);
  }
  ASSERT_EQ(call(w, "clear"), drive_ok);
  type_number(w, "3001");
  EXPECT_EQ(column(w, "AC", 3), "1000|2000|") << said() << jrn_block(w)->doc_dma;
  EXPECT_EQ(column(w, "CR", 3), "|12345|");

  // A refile of the shown entry posts what it shows.
  jrn_block(w)->edit_mode = 1;
  jrn_block(w)->changed = 1;
  file(w);
  memory_module *r = record(dma);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(amounts(transaction(fld_dint(r, jrn_fld_number, 1))), "12345 -12345");
  sb_free_module(r);
  balances_are({});
  leave(w);
}

TEST_F(JournalBrowse, AnEntryHeldElsewhereOrWithoutTheChangeRightStaysAsShown) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"4001"}, {{0, "700", "", "x"}, {1, "", "700"}});
  file(w);
  type_number(w, "4001");
  PWS *other = open("GJ");
  ASSERT_NE(other, nullptr);
  type_number(other, "4001");
  {
    scr_drive_hold hold(other);
    ASSERT_TRUE(hold.held());
    other->cur_prompt = session_prompt(s_, other, "DS");
    other->cur_line = 1;
  }
  ASSERT_EQ(call(other, "did_it_change"), drive_ok);
  ASSERT_EQ(jrn_block(other)->edit_mode, 1)
      << "the other screen holds the entry" << said() << jrn_block(other)->doc_dma << " key "
      << other->pmt_ctl.end_key;
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    w->cur_prompt = session_prompt(s_, w, "DS");
    w->cur_line = 1;
  }
  ASSERT_EQ(call(w, "did_it_change"), drive_ok);
  EXPECT_EQ(jrn_block(w)->edit_mode, 0) << "shown read-only";
  EXPECT_EQ(value(w, "@"), "Select:");
  EXPECT_EQ(value(w, "DR"), "700");
  session_answer("Y");
  leave(other);

  // No change right: the entry comes back unchanged after the message.
  ASSERT_EQ(up_store_set_right(journal_test::clerk, journal_test::general_class,
                               journal_test::general_item, 0x1 | 0x2),
            up_ok);
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    fld_put(session_data(s_, w), static_cast<int16_t>(w->cur_prompt), 1, "changed");
  }
  msg_log_clear();
  ASSERT_EQ(call(w, "did_it_change"), drive_ok);
  EXPECT_GE(msg_log_find("You have insufficient privileges to edit this record."), 0);
  EXPECT_EQ(value(w, "DS"), "x");
  EXPECT_EQ(jrn_block(w)->edit_mode, 0);
  leave(w);
}

TEST_F(JournalBrowse, AMemorizedEntryComesUpAsANewOne) {
  uint16_t memorized = 0;
  ASSERT_EQ(up_define_table(db_, jrn_memorized_table, "1/4008/20", &memorized), up_ok);
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"5001", "12282026", "01042027"}, {{0, "2500", "", "rent"}, {1, "", "2500"}});
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    fld_put(session_data(s_, w), static_cast<int16_t>(session_prompt(s_, w, "FL")), 1, "3");
  }
  file(w);
  const int64_t dma = entry("5001");
  ASSERT_NE(dma, 0);
  leave(w);
  memory_module *m = rcalc(db_, dadfil(db_, jrn_memorized_table));
  ASSERT_NE(m, nullptr);
  fld_put(m, 1, 1, "RENT");
  fld_put_dint(m, 1, 0, low_word(dma), high_word(dma));
  const int64_t memo = rcwrt(db_, m);
  sb_free_module(m);
  ASSERT_EQ(smod_store_number(db_, "gj", "no", 0, globals_block()->station_id, "5002"), 0);
  PWS *main = trace_current_pws();
  ASSERT_NE(main, nullptr);
  main->handoff_dma = memo;
  w = open("GJ");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(main->handoff_dma, 0);
  EXPECT_EQ(value(w, "@"), "Add:");
  EXPECT_EQ(value(w, "NO"), "5002");
  EXPECT_EQ(value(w, "RE"), "");
  EXPECT_EQ(value(w, "FL"), "");
  EXPECT_EQ(column(w, "DR", 2), "2500|");
  EXPECT_EQ(column(w, "CR", 2), "|2500");
  EXPECT_EQ(jrn_block(w)->doc_dma, 0);
  EXPECT_EQ(jrn_block(w)->kept.memo_dma, memo);
  session_answer("Y");
  leave(w);
}

TEST_F(JournalBrowse, AnInventoryLineShowsItsItemQuantityAndUnitPrice) {
  const int64_t item = file_test_item(db_, {"ROSE", "Roses"});
  ASSERT_NE(item, 0);
  PWS *w = open("IC");
  ASSERT_NE(w, nullptr);
  enter(w, {"6001"},
        {{0, "", "3000", "roses out", 0, "", "2", item},
         {1, "2300"},
         {2, "700", "", "", 0, "0", ""}});
  file(w);
  ASSERT_NE(entry("6001", jrn_inventory), 0) << msg_log_text(msg_log_count() - 1);
  type_number(w, "6001");
  EXPECT_EQ(column(w, "QO", 3), "2||");
  EXPECT_EQ(column(w, "QU", 3), "||0");
  EXPECT_EQ(value(w, "IN"), "ROSE");
  EXPECT_EQ(link(w, "IN"), item);
  // The line's amount over its quantity, four decimals (a line without one counts one); a
  // quantity of 0 leaves it empty.
  EXPECT_EQ(column(w, "UP", 3), "150000|230000|");
  leave(w);
}

}  // namespace
