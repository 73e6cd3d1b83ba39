// Voiding, un-voiding and deleting a shown entry with F8: the transactions voided, re-posted or
// removed with the entry, the stock taken out and in again, the memorized entry's use count, the
// wrong void state, the closed period, and the transaction screen of a new entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/global_block.h"
#include "common/pws.h"
#include "common/record.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "entry_fixture.h"
#include "host/session.h"
#include "screen/drive/drive.h"
#include "testsupport/item_company.h"

namespace {

using journal_test::calls;
using journal_test::calls_mutex;
using journal_test::ev_key;
using journal_test::line;

constexpr uint16_t key_void = 318;

class JournalVoid : public journal_test::journal_entry_test {
 protected:
  const char *prefix() const override { return "vanta_gj_void"; }
  void TearDown() override {
    globals_block()->system_flags &= ~gb_sys_refuse_outside_period;
    up_store_set("", "PERIOD START", "");
    up_store_set("", "PERIOD END", "");
    journal_entry_test::TearDown();
  }
  void show(PWS *w, const char *number) {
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
  // F8 on the shown entry, the questions answered as given.
  void f8(PWS *w, std::vector<const char *> answers) {
    msg_script_clear();
    msg_log_clear();
    for (const char *a : answers) session_answer(a);
    ASSERT_EQ(session_step(s_, w, ev_key, key_void, nullptr), session_ok);
    ASSERT_EQ(session_wait(s_, w, session_wait_ms), session_idle);
    msg_script_clear();
  }
  std::vector<int64_t> addresses(int64_t dma) {
    std::vector<int64_t> out;
    memory_module *r = record(dma);
    if (!r) return out;
    for (int16_t e = 1, n = static_cast<int16_t>(fld_dint_count(r, jrn_fld_number)); e <= n; ++e)
      out.push_back(fld_dint(r, jrn_fld_number, e));
    sb_free_module(r);
    return out;
  }
  uint16_t flags_of(int64_t dma) {
    memory_module *r = record(dma);
    const uint16_t f = jrn_flags(r);
    if (r) sb_free_module(r);
    return f;
  }
  int64_t memorized(int used) {
    uint16_t file = 0;
    up_define_table(db_, jrn_memorized_table, "1/4008/20", &file);
    memory_module *m = rcalc(db_, dadfil(db_, jrn_memorized_table));
    EXPECT_NE(m, nullptr);
    fld_put(m, 1, 1, "M");
    fld_put_dint(m, -6, 2, static_cast<uint32_t>(used), 0);
    const int64_t dma = rcwrt(db_, m);
    sb_free_module(m);
    return dma;
  }
  int64_t used(int64_t memo) {
    memory_module *m = rcred(db_, low_word(memo), high_word(memo));
    const int64_t n = m ? fld_dint(m, -6, 2) : -1;
    if (m) sb_free_module(m);
    return n;
  }
  // The entry shown as it stood before another screen changed its void state.
  void shown_as(PWS *w, uint16_t voided) {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    jrn_block(w)->void_shown = voided;
  }
  void clear_calls() {
    std::lock_guard<std::mutex> g(calls_mutex);
    calls.clear();
  }
  std::vector<int64_t> quantities() {
    std::lock_guard<std::mutex> g(calls_mutex);
    std::vector<int64_t> q;
    for (const auto &c : calls) q.push_back(c.quantity);
    return q;
  }
};

TEST_F(JournalVoid, AVoidTakesTheEntryBackAndAnUnvoidPostsItAgain) {
  const int64_t item = file_test_item(db_, {"ROSE", "Roses"});
  ASSERT_NE(item, 0);
  PWS *w = open("IC");
  ASSERT_NE(w, nullptr);
  const int64_t memo = memorized(1);
  line in{0, "3000", "", "roses in", 0, "2", "", item};
  enter(w, {"1001", "12282026", "01042027"}, {in, {1, "", "3000"}});
  jrn_block(w)->kept.memo_dma = memo;
  file(w);
  const int64_t dma = entry("1001", jrn_inventory);
  ASSERT_NE(dma, 0);
  EXPECT_EQ(used(memo), 2);
  const std::vector<int64_t> posted = addresses(dma);
  ASSERT_EQ(posted.size(), 2u);
  trn_test_fail_balance_write(0);

  // Void: four addresses, no balance moved, the stock taken out, the use given back.
  show(w, "1001");
  clear_calls();
  f8(w, {"V"});
  EXPECT_EQ(flags_of(dma) & jrn_flag_void, jrn_flag_void);
  const std::vector<int64_t> voided = addresses(dma);
  ASSERT_EQ(voided.size(), 4u);
  EXPECT_EQ(voided[0], posted[0]);
  EXPECT_EQ(voided[1], posted[1]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(transaction(voided[i]).head.state & trn_state_voided, trn_state_voided);
    EXPECT_EQ(transaction(voided[2 + i]).head.state & trn_state_voiding, trn_state_voiding);
  }
  balances_are({});
  int64_t stock = 0;
  for (int64_t q : quantities()) stock += q;
  EXPECT_EQ(stock, -20000) << "the quantity went back out";
  EXPECT_EQ(used(memo), 1);
  EXPECT_EQ(value(w, "@"), "Add:") << "the screen is ready for a new entry";

  // Shown live on a screen before another screen voided it: a void is said and changes
  // nothing.
  show(w, "1001");
  shown_as(w, 0);
  f8(w, {"V"});
  EXPECT_GE(msg_log_find("Document already voided"), 0);
  EXPECT_EQ(addresses(dma), voided);
  balances_are({});

  // Un-void: the voiding and reversing entries go, the entry is posted anew, stock comes in.
  show(w, "1001");
  clear_calls();
  f8(w, {"U"});
  EXPECT_EQ(flags_of(dma) & jrn_flag_void, 0);
  const std::vector<int64_t> again = addresses(dma);
  ASSERT_EQ(again.size(), 2u);
  for (int64_t v : voided) EXPECT_EQ(transaction(v).lines.size(), 0u) << "gone";
  EXPECT_EQ(amounts(transaction(again[0])), "3000 -3000");
  EXPECT_EQ(amounts(transaction(again[1])), "-3000 3000");
  EXPECT_EQ(quantities(), (std::vector<int64_t>{20000}));
  EXPECT_EQ(used(memo), 2);
  balances_are({});

  // Shown voided while it is live again: un-voiding it is said and changes nothing.
  show(w, "1001");
  shown_as(w, 1);
  f8(w, {"U"});
  EXPECT_GE(msg_log_find("Document isn't voided"), 0);
  EXPECT_EQ(addresses(dma), again);
  balances_are({});

  // Delete: the record and every transaction; the use given back once.
  show(w, "1001");
  f8(w, {"D"});
  EXPECT_EQ(entry("1001", jrn_inventory), 0);
  EXPECT_EQ(record(dma), nullptr);
  for (int64_t v : again) EXPECT_EQ(transaction(v).lines.size(), 0u);
  EXPECT_EQ(used(memo), 1);
  balances_are({});
  leave(w);
}

TEST_F(JournalVoid, TheMemorizedCountGoesDownOnceAndNeverBelowZero) {
  struct Case {
    const char *name;
    int used_before;
    std::vector<const char *> steps;  // F8 answers, one F8 each
    int used_after;
  };
  const Case cases[] = {
      {"a delete", 3, {"D"}, 2},
      {"a void, then a delete of the voided entry", 3, {"V", "D"}, 2},
      {"a void at 0", 0, {"V"}, 0},
  };
  int n = 2000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string number = std::to_string(++n);
    PWS *w = open("GJ");
    ASSERT_NE(w, nullptr);
    const int64_t memo = memorized(c.used_before);
    enter(w, {number.c_str()}, {{0, "100"}, {1, "", "100"}});
    jrn_block(w)->kept.memo_dma = memo;
    jrn_block(w)->memo_counted = 1;  // counted already: the filing leaves the count alone
    file(w);
    ASSERT_NE(entry(number.c_str()), 0);
    EXPECT_EQ(used(memo), c.used_before);
    for (const char *a : c.steps) {
      show(w, number.c_str());
      f8(w, {a});
    }
    EXPECT_EQ(used(memo), c.used_after);
    balances_are({});
    leave(w);
  }
}

TEST_F(JournalVoid, AClosedPeriodIsRefusedOrAskedAndANewEntryOpensNoTransaction) {
  PWS *w = open("GJ");
  ASSERT_NE(w, nullptr);
  enter(w, {"3001", "11152026"}, {{0, "100"}, {1, "", "100"}});
  file(w, "Y");
  const int64_t dma = entry("3001");
  ASSERT_NE(dma, 0);
  ASSERT_EQ(up_store_set("", "PERIOD START", "12012026"), up_ok);
  ASSERT_EQ(up_store_set("", "PERIOD END", "12312026"), up_ok);
  globals_block()->system_flags |= gb_sys_refuse_outside_period;
  struct Case {
    bool override_right;
    std::vector<const char *> answers;
    bool voided;
    int32_t kind;
  };
  const Case cases[] = {
      {false, {"V"}, false, msg_kind_show},
      {true, {"V", "N"}, false, msg_kind_ask},
      {true, {"V", "Y"}, true, msg_kind_ask},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answers.size());
    show(w, "3001");
    jrn_block(w)->period_override = c.override_right ? 1 : 0;
    f8(w, c.answers);
    const int32_t m = msg_log_find("Date is outside current period");
    ASSERT_GE(m, 0);
    EXPECT_EQ(msg_log_kind(m), c.kind);
    EXPECT_EQ((flags_of(dma) & jrn_flag_void) != 0, c.voided);
  }
  // A new entry has no transaction to open.
  {
    scr_drive_hold hold(w);
    ASSERT_TRUE(hold.held());
    int32_t rc = -1;
    ASSERT_EQ(scr_drive_call(hold.get(), "journal", "clear", nullptr, &rc), drive_ok);
    ASSERT_EQ(scr_drive_call(hold.get(), "journal", "superedit_tj", nullptr, &rc), drive_ok);
    EXPECT_EQ(rc, 0);
  }
  leave(w);
}

}  // namespace
